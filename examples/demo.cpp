// How an application uses the camera API: open the SDK, find cameras by serial
// number (plugging simulated cameras when none is attached), print what each
// tells of itself, receive frames from the first by callback and then by
// polling, notice it leaving, close. Exits with 0 only when frames came both
// ways and none was lost.
#include "kx_camera_sdk.h"
#include "print_camera.h"
#include "simulated_cameras.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Frames counted as they come; a gap in the frame counts is frames lost.
// Thread contract: count() runs on one thread at a time (the acquisition
// thread, or the polling one); the totals are read once it has stopped.
struct Frame_counter {
    std::atomic<long> received{0};
    std::atomic<long> lost{0};
    int last_count = 0;

    void count(int frame_count)
    {
        if (last_count != 0 && frame_count > last_count + 1)
            lost += frame_count - last_count - 1;
        last_count = frame_count;
        ++received;
    }
    bool whole() const { return received > 0 && lost == 0; }
};

void on_frame(void*, unsigned short*, int frame_count, unsigned char*, int, void* context)
{
    static_cast<Frame_counter*>(context)->count(frame_count);
}

void on_connect(const char* serial_number, int usb_port_type, void*)
{
    std::printf("  camera %s arrived on %s\n", serial_number, usb_port_name(usb_port_type));
}

// The departure of a camera, reported on the SDK's hot-plug thread.
struct Departure {
    std::mutex mutex;
    std::condition_variable changed;
    std::string serial_number;
};

void on_disconnect(const char* serial_number, void* context)
{
    auto* departure = static_cast<Departure*>(context);
    std::lock_guard lock(departure->mutex);
    departure->serial_number = serial_number;
    departure->changed.notify_all();
}

// The serial numbers of the attached cameras, waiting a little for `expected` cameras just plugged in.
std::vector<std::string> discover(std::size_t expected)
{
    std::vector<std::string> found;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    do {
        char text[1024] = {};
        if (!ok(kx_camera_discover_available_cameras(text, sizeof text), "discover"))
            return {};
        found.clear();
        for (char* word = std::strtok(text, " "); word; word = std::strtok(nullptr, " "))
            found.emplace_back(word);
        if (found.size() >= expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    return found;
}

void report(const char* how, const Frame_counter& counter)
{
    std::printf("  frames received %ld, lost %ld (%s)\n", counter.received.load(), counter.lost.load(), how);
}

bool receive_by_callback(void* camera, int seconds)
{
    Frame_counter counter;
    if (!ok(kx_camera_set_frame_available_callback(camera, on_frame, &counter), "set callback") ||
        !ok(kx_camera_arm(camera, 8), "arm"))
        return false;
    std::printf("\nreceiving frames by callback for %d seconds...\n", seconds);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double rate = 0;
    ok(kx_camera_get_measured_frame_rate(camera, &rate), "frame rate");
    bool disarmed = ok(kx_camera_disarm(camera), "disarm");
    report("callback", counter);
    std::printf("  measured frame rate %.1f frames/s\n", rate);
    kx_camera_set_frame_available_callback(camera, nullptr, nullptr);
    return disarmed && counter.whole();
}

bool receive_by_polling(void* camera, int seconds)
{
    if (!ok(kx_camera_arm(camera, 8), "arm"))
        return false;
    std::printf("\nreceiving frames by polling for %d seconds...\n", seconds);
    Frame_counter counter;
    unsigned short first_pixel = 0;
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
        unsigned short* image = nullptr;
        unsigned char* metadata = nullptr;
        int frame_count = 0, metadata_size = 0;
        if (!ok(kx_camera_get_pending_frame_or_null(camera, &image, &frame_count, &metadata, &metadata_size), "poll"))
            break;
        if (image) {
            counter.count(frame_count);
            first_pixel = image[0];
        }
    }
    bool disarmed = ok(kx_camera_disarm(camera), "disarm");
    report("polling", counter);
    std::printf("  first pixel of the last frame %u\n", first_pixel);
    return disarmed && counter.whole();
}

// Unplugs a simulated camera (a real one is pulled out by hand) and waits for the SDK to report it.
void await_departure(kx_sim_camera* simulated)
{
    Departure departure;
    kx_camera_set_camera_disconnect_callback(on_disconnect, &departure);
    std::printf("\nlistening for the camera to leave...\n");
    if (simulated)
        kx_sim_camera_unplug(simulated);
    std::unique_lock lock(departure.mutex);
    if (departure.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !departure.serial_number.empty(); }))
        std::printf("  camera %s left\n", departure.serial_number.c_str());
    else
        std::printf("  no camera left within 10 seconds\n");
    lock.unlock();
    kx_camera_set_camera_disconnect_callback(nullptr, nullptr);
}

kx_sim_camera* simulated_of(const std::vector<Simulated_camera>& simulated, const std::string& serial_number)
{
    auto found = std::find_if(simulated.begin(), simulated.end(),
                              [&](const Simulated_camera& s) { return s.serial_number == serial_number; });
    return found == simulated.end() ? nullptr : found->camera;
}

// Prints every camera; streams from the first. True when frames came both ways, whole.
bool run(const std::vector<std::string>& serial_numbers, const std::vector<Simulated_camera>& simulated)
{
    bool streamed = false;
    for (const std::string& serial_number : serial_numbers) {
        void* camera = nullptr;
        if (!ok(kx_camera_open_camera(serial_number.c_str(), &camera), "open camera"))
            return false;
        std::printf("\ncamera %s:\n", serial_number.c_str());
        print_camera(camera);
        if (&serial_number == &serial_numbers.front()) {
            bool by_callback = receive_by_callback(camera, 3);
            bool by_polling = receive_by_polling(camera, 1);
            streamed = by_callback && by_polling;
            await_departure(simulated_of(simulated, serial_number));
        }
        if (!ok(kx_camera_close_camera(camera), "close camera"))
            return false;
    }
    return streamed;
}

}  // namespace

int main()
{
    std::printf("opening the SDK\n");
    if (!ok(kx_camera_open_sdk(), "open SDK"))
        return 1;
    kx_camera_set_camera_connect_callback(on_connect, nullptr);

    std::vector<Simulated_camera> simulated;
    std::vector<std::string> serial_numbers = discover(0);
    if (serial_numbers.empty()) {
        std::printf("no camera attached: plugging simulated cameras\n");
        simulated = plug_simulated_cameras();
        serial_numbers = discover(simulated.size());
    }
    std::printf("cameras:");
    for (const std::string& serial_number : serial_numbers)
        std::printf(" %s", serial_number.c_str());
    std::printf("%s\n", serial_numbers.empty() ? " (none)" : "");

    bool passed = !serial_numbers.empty() && run(serial_numbers, simulated);
    kx_camera_set_camera_connect_callback(nullptr, nullptr);
    bool closed = ok(kx_camera_close_sdk(), "close SDK");
    unplug_simulated_cameras(simulated);
    std::printf("\n%s\n", passed && closed ? "demo passed" : "demo failed");
    return passed && closed ? 0 : 1;
}
