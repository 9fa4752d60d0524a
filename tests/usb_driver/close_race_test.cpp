// A close that cancels the requests in flight while a reader is still
// submitting its own: that late request must end too, or close never returns.
#include "kx_usb_transport.h"
#include "platform/usb_driver.h"
#include "usb_driver/driver_backend.h"

#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

// A driver whose COMM read submit reaches the device only after a close has
// cancelled: the window between taking a transfer and submitting it, held open.
struct Late_driver {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline std::set<platform::Usb_request*> pending;
    static inline std::set<platform::Usb_request*> failed;
    static inline bool submitting = false;
    static inline int cancels = 0;
    static inline int device_token = 0;

    static bool enumerate(const platform::Usb_guid&, void (*)(void*, const char*), void*) { return true; }
    static platform::Usb_device* open(const char*) { return reinterpret_cast<platform::Usb_device*>(&device_token); }
    static bool submit(platform::Usb_device*, platform::Usb_request& request)
    {
        std::unique_lock lock(mutex);
        failed.erase(&request);
        auto* header = static_cast<platform::Usb_transfer_header*>(request.buffer);
        if (header->endpoint != (0x80 | 2)) {
            request.event->set();  // everything else ends at once
            return true;
        }
        submitting = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [] { return cancels > 0; });
        pending.insert(&request);
        return true;
    }
    static platform::Usb_outcome result(platform::Usb_device*, platform::Usb_request& request, std::uint32_t& bytes)
    {
        std::lock_guard lock(mutex);
        if (pending.count(&request))
            return platform::Usb_outcome::pending;
        bytes = request.length;
        return failed.count(&request) ? platform::Usb_outcome::failed : platform::Usb_outcome::succeeded;
    }
    static void cancel(platform::Usb_device*, platform::Usb_request& request)
    {
        std::lock_guard lock(mutex);
        ++cancels;
        changed.notify_all();
        if (pending.erase(&request)) {
            failed.insert(&request);
            request.event->set();
        }
    }
    // Ends what is still pending, so that a failed test can still join its threads.
    static void end_all()
    {
        std::lock_guard lock(mutex);
        for (platform::Usb_request* request : pending) {
            failed.insert(request);
            request->event->set();
        }
        pending.clear();
    }
    static std::uint32_t bus_speed(platform::Usb_device*) { return 4; }
    static void close(platform::Usb_device*) {}

    static constexpr platform::Usb_driver table{enumerate, open, submit, result, cancel, bus_speed, close};
};

}  // namespace

TEST(CloseRace, AReadSubmittedWhileCloseCancelsIsEndedAndCloseReturns)
{
    t_driver_set_backend(&Late_driver::table);
    t_dev* dev = t_driver_device_create_path("\\\\?\\usb#vid_1a2b&pid_4001#late");
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(t_dev_open(dev), 1);

    std::atomic<int> read = -1;
    std::thread reader([&] {
        char reply[256];
        read = t_dev_read(dev, DEV_CHANNEL_COMM, sizeof reply, reply, 0xFFFFFFFF);
    });
    bool submitting = eventually([] {
        std::lock_guard lock(Late_driver::mutex);
        return Late_driver::submitting;
    });
    // The close goes ahead either way: its cancel is what lets the reader end.
    std::atomic<int> closed = -1;
    std::thread closer([&] { closed = t_dev_close(dev); });
    bool returned = eventually([&] { return closed != -1; }, std::chrono::seconds(10));
    if (!returned)
        Late_driver::end_all();
    closer.join();
    reader.join();
    EXPECT_TRUE(submitting) << "the reader never reached its submit";
    EXPECT_TRUE(returned) << "close waits forever for a request it never cancelled";
    EXPECT_EQ(read, 0);
    EXPECT_EQ(closed, 1);
    t_driver_device_destroy(dev);
    t_driver_set_backend(nullptr);
}
