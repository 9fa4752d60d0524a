// Frames through the camera device module from a simulated camera streaming as
// fast as the reader takes them, beside memcpy of the same frame bytes.
#include "kx_module_interface.h"
#include "memcpy_baseline.h"
#include "platform/dynamic_library.h"
#include "sim/camera_api/kx_sim_camera.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Two bytes a pixel for both benchmarks, packed 12-bit included: 2048 x 2048 = 4,194,304 pixels,
// so frame_bytes is 8,388,608. That figure feeds both the frame rate's byte count and the memcpy
// baseline.
constexpr int side = 2048;
constexpr std::size_t pixels = static_cast<std::size_t>(side) * side;
constexpr std::size_t frame_bytes = 2 * pixels;

// Looks the name up through the module's exported kx_get_function and casts the returned pointer
// to Function, so the caller must name the type that matches the function looked up.
template <class Function>
Function module_function(const platform::Library& module, const char* name)
{
    return reinterpret_cast<Function>(module.symbol<kx_get_function_fn>("kx_get_function")(name));
}

// One simulated camera opened and armed through the module; frames are taken with "image_wait_per_frame".
class Streaming_camera {
public:
    explicit Streaming_camera(bool packed)
    {
        kx_sim_camera_config config;
        kx_sim_camera_default_config(&config);
        config.bit_depth = packed ? 12 : 16;
        config.packed_12bit = packed ? 1 : 0;
        camera_ = kx_sim_camera_create(&config, nullptr, 0);
        kx_sim_camera_plug(camera_);
        module_ = platform::Library(platform::module_file_name("kexon_oru_vn_camera_device"));
        module_.symbol<kx_module_initialize_fn>("kx_module_initialize")();
        char ids[256];
        module_function<kx_device_get_device_ids_fn>(module_, "get_device_ids")(ids, sizeof ids);
        module_function<kx_device_create_fn>(module_, "create")(config.id, &device_);
        get_data_ = module_function<kx_device_get_data_fn>(module_, "get_data");
        set_data_ = module_function<kx_device_get_data_fn>(module_, "set_data");
        // The length 3 covers the two letters and the terminating null. The cast is needed because
        // set_data_ has the get_data signature, which takes a non-const pointer.
        set_data_(device_, "image_metadata", const_cast<char*>("on"), 3);
        // Room for four frames of 8,388,608 bytes plus 16,384 each, 33,619,968 bytes, handed over
        // with "arm". buffer_ is a member destroyed after the destructor body, so it outlives
        // "stop" and "destroy".
        buffer_.resize(4 * (frame_bytes + 16384));
        set_data_(device_, "arm", buffer_.data(), static_cast<int>(buffer_.size()));
    }

    // Undoes the constructor in reverse: the device is stopped and destroyed while the module is
    // initialized, the module is uninitialized before its library is unloaded, and the simulated
    // camera goes last.
    ~Streaming_camera()
    {
        char reply[128];
        set_data_(device_, "stop", reply, sizeof reply);
        module_function<kx_device_destroy_fn>(module_, "destroy")(device_);
        module_.symbol<kx_module_uninitialize_fn>("kx_module_uninitialize")();
        module_.reset();
        kx_sim_camera_destroy(camera_);
    }

    // A frame counts only when the call returns KX_OK and writes a non-zero slot.
    bool next_frame()
    {
        std::uint64_t slot = 0;
        return get_data_(device_, "image_wait_per_frame", &slot, 0) == KX_OK && slot != 0;
    }

private:
    kx_sim_camera* camera_ = nullptr;
    platform::Library module_;
    void* device_ = nullptr;
    kx_device_get_data_fn get_data_ = nullptr;
    kx_device_get_data_fn set_data_ = nullptr;
    std::vector<std::uint8_t> buffer_;
};

// Iterations in which no frame came are run but not counted, so bytes are frames times frame_bytes
// and fps divides frames by the run's time.
void frames_through_module(benchmark::State& state, bool packed)
{
    Streaming_camera camera(packed);
    std::int64_t frames = 0;
    for (auto _ : state)
        if (camera.next_frame())
            ++frames;
    state.SetBytesProcessed(frames * static_cast<std::int64_t>(frame_bytes));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_frames_2048_16bit(benchmark::State& state) { frames_through_module(state, false); }
void BM_frames_2048_12bit_packed(benchmark::State& state) { frames_through_module(state, true); }

void BM_memcpy_frame(benchmark::State& state)
{
    bench::copy_each_iteration(state, frame_bytes);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_frames_2048_16bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_frames_2048_12bit_packed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_memcpy_frame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
