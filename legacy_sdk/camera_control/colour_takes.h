// What belongs to one colour image while it is taken: the scratchpad's request
// that the camera pipeline start again from a fresh demosaic. It lives with the
// take, not with the camera, so a request made for one image never reaches
// another image taken at the same time on another thread. A take is listed
// while its freshly demosaiced image is in the scratchpad callback: the only
// images the scratchpad pipeline can process, and only on the taking thread,
// where the callback holds the take until the call has returned.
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

        // Whether a fresh demosaic was asked for the image; clears the request.
        bool demosaic_again_requested();

    private:
        friend class Colour_takes;
        Colour_takes& m_Takes;
        const OruImage* m_Image;
        std::thread::id m_Thread = std::this_thread::get_id();
        bool m_DemosaicAgain = false;  // guarded by the takes' lock
        Take* m_Next = nullptr;
    };

    // Whether image is the one of a take listed on this thread, in its
    // scratchpad callback.
    bool in_scratch_pad(const OruImage* image);
    // That take asks for a fresh demosaic; nothing when there is none.
    void request_demosaic_again(const OruImage* image);

private:
    // The take of image listed on this thread; under the lock.
    Take* listed(const OruImage* image) const;

    std::mutex m_Lock;
    Take* m_First = nullptr;  // linked through the takes themselves: listing one allocates nothing
};

}  // namespace oru
