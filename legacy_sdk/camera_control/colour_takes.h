// What belongs to one colour image while it is taken: whether the scratchpad
// pipeline ran on it, and so the camera pipeline must start again from a
// fresh demosaic. It lives with the take, not with the camera, so a run made
// for one image never counts for another image taken at the same time on
// another thread. A take is listed while its freshly demosaiced image is in
// the scratchpad callback: the only images the scratchpad pipeline can
// process, once, and only on the taking thread, where the callback holds the
// take until the call has returned.
#pragma once

#include <mutex>
#include <thread>

#include "oru_sdk.h"

namespace oru {

// Thread-safe.
class Colour_takes {
public:
    // One image being taken, listed for as long as it lives.
    class Take {
    public:
        Take(Colour_takes& takes, const OruImage* image);
        ~Take();
        Take(const Take&) = delete;
        Take& operator=(const Take&) = delete;

        // Whether the scratchpad pipeline ran on the image.
        bool scratch_pad_ran();

    private:
        friend class Colour_takes;
        Colour_takes& m_Takes;
        const OruImage* m_Image;
        std::thread::id m_Thread = std::this_thread::get_id();
        bool m_ScratchPadRan = false;  // guarded by the takes' lock
        Take* m_Next = nullptr;
    };

    // Whether image is the one of a take listed on this thread, in its
    // scratchpad callback, that the scratchpad pipeline has not run on yet;
    // when it is, the pipeline is counted as run on it from now on.
    bool claim_for_scratch_pad(const OruImage* image);

private:
    // The take of image listed on this thread; under the lock.
    Take* listed(const OruImage* image) const;

    std::mutex m_Lock;
    Take* m_First = nullptr;  // linked through the takes themselves: listing one allocates nothing
};

}  // namespace oru
