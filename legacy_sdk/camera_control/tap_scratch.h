// Scratch buffers of the tap steps. Each image being taken has a set of its
// own, so images taken on several threads at once never share one; sets are
// kept from image to image.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "camera_control/sample_scratch.h"

namespace oru {

struct Tap_scratch {
    Sample_scratch samples;           // a whole image: unpacking, the 4-tap reorder
    std::vector<std::uint16_t> row;  // one row: the 2-tap reorder
};

// Thread-safe.
class Tap_scratch_pool {
public:
    // A set for one image, back to the pool when the lease ends.
    class Lease {
    public:
        Lease(Tap_scratch_pool& pool, std::unique_ptr<Tap_scratch> scratch) : m_Pool(pool), m_Scratch(std::move(scratch)) {}
        ~Lease() { m_Pool.give_back(std::move(m_Scratch)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        Tap_scratch& operator*() const { return *m_Scratch; }

    private:
        Tap_scratch_pool& m_Pool;
        std::unique_ptr<Tap_scratch> m_Scratch;
    };

    Lease take()
    {
        std::unique_ptr<Tap_scratch> scratch;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            if (!m_Free.empty()) {
                scratch = std::move(m_Free.back());
                m_Free.pop_back();
            }
        }
        return {*this, scratch ? std::move(scratch) : std::make_unique<Tap_scratch>()};
    }

private:
    void give_back(std::unique_ptr<Tap_scratch> scratch)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Free.push_back(std::move(scratch));
    }

    std::mutex m_Lock;
    std::vector<std::unique_ptr<Tap_scratch>> m_Free;
};

}  // namespace oru
