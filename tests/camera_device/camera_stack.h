// The camera device module bound as the device manager binds it, over
// simulated cameras on the simulated USB bus (transport and hot-plug monitor
// as installed), and what the tests read from the frames it delivers.
#pragma once

#include "kx_module_interface.h"
#include "platform/dynamic_library.h"
#include "sim/camera/test_pattern.h"
#include "sim/camera_api/kx_sim_camera.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace camera_test {

constexpr const char* module_name = "KEXON_ORU_VN_CAMERA_DEVICE";
constexpr std::size_t metadata_room = 16384;
constexpr std::size_t arm_reply_room = 128;  // the buffer's first bytes: the reply to "arm"

// Starts from the simulator's default configuration and overrides only the id, the sensor size,
// the bit depth and the packing flag; snprintf cuts an id longer than config.id and always
// terminates it.
inline kx_sim_camera_config camera_config(const char* id, int width, int height, int bit_depth = 16,
                                          bool packed = false)
{
    kx_sim_camera_config config;
    kx_sim_camera_default_config(&config);
    std::snprintf(config.id, sizeof config.id, "%s", id);
    config.sensor_width = width;
    config.sensor_height = height;
    config.bit_depth = bit_depth;
    config.packed_12bit = packed ? 1 : 0;
    return config;
}

// A simulated camera, unplugged and released at the end.
class Sim_camera {
public:
    // A failed create is recorded as a test failure carrying the simulator's reason, but the test
    // goes on with a null camera_; reason is zeroed so it is terminated even when the call writes
    // nothing.
    explicit Sim_camera(const kx_sim_camera_config& config)
    {
        char reason[256] = {};
        camera_ = kx_sim_camera_create(&config, reason, sizeof reason);
        EXPECT_NE(camera_, nullptr) << reason;
    }
    ~Sim_camera() { kx_sim_camera_destroy(camera_); }
    // Not copyable, so each simulated camera is destroyed by one owner only.
    Sim_camera(const Sim_camera&) = delete;
    Sim_camera& operator=(const Sim_camera&) = delete;

    kx_sim_camera* get() const { return camera_; }

    // Asks for the logged commands by index from 0 up until the call answers a negative value, so
    // the vector keeps the simulator's order; each command is read through a 1024-byte buffer.
    std::vector<std::string> commands() const
    {
        std::vector<std::string> received;
        char text[1024];
        for (int i = 0; kx_sim_camera_command_at(camera_, i, text, sizeof text) >= 0; ++i)
            received.emplace_back(text);
        return received;
    }

private:
    kx_sim_camera* camera_ = nullptr;
};

// The module loaded by file name, initialised and its device functions fetched by name.
class Device_module {
public:
    // When the library does not load, the constructor returns with initialized_ false and every
    // function pointer null, so ready() is false. Initialisation succeeds only when
    // kx_module_initialize answers 0. The device functions are then fetched through
    // kx_get_function by name and cast to their types; set_data and set_module_data reuse the get
    // types, so they take the same arguments.
    Device_module()
    {
        library_ = platform::Library(platform::module_file_name("kexon_oru_vn_camera_device"));
        if (!library_)
            return;
        initialized_ = symbol<kx_module_initialize_fn>("kx_module_initialize")() == 0;
        auto get_function = symbol<kx_get_function_fn>("kx_get_function");
        get_device_ids = reinterpret_cast<kx_device_get_device_ids_fn>(get_function("get_device_ids"));
        create = reinterpret_cast<kx_device_create_fn>(get_function("create"));
        destroy = reinterpret_cast<kx_device_destroy_fn>(get_function("destroy"));
        get_data = reinterpret_cast<kx_device_get_data_fn>(get_function("get_data"));
        set_data = reinterpret_cast<kx_device_get_data_fn>(get_function("set_data"));
        get_module_data = reinterpret_cast<kx_device_get_module_data_fn>(get_function("get_module_data"));
        set_module_data = reinterpret_cast<kx_device_get_module_data_fn>(get_function("set_module_data"));
    }
    // Uninitialises only a module whose initialisation succeeded; the body runs before library_ is
    // destroyed, so the module is still loaded when kx_module_uninitialize is called.
    ~Device_module()
    {
        if (initialized_)
            symbol<kx_module_uninitialize_fn>("kx_module_uninitialize")();
    }
    Device_module(const Device_module&) = delete;
    Device_module& operator=(const Device_module&) = delete;

    bool ready() const { return initialized_; }

    template <class Function>
    Function symbol(const char* name) const
    {
        return library_.symbol<Function>(name);
    }

    std::string device_ids() const
    {
        // The list is read up to its first null, so only what the module terminated within the 256
        // bytes is returned.
        char list[256];
        EXPECT_EQ(get_device_ids(list, sizeof list), KX_OK);
        return list;
    }

    // A text data call's reply.
    std::string get(void* camera, const char* name, int size = 256) const
    {
        // The reply is filled with 'x' and read with strnlen, so an unterminated reply gives all
        // size bytes and nothing past the buffer is read. For example, get(camera, "usb_speed", 4)
        // answers "USB" when the module writes "USB\0".
        std::vector<char> reply(static_cast<std::size_t>(size), 'x');
        EXPECT_EQ(get_data(camera, name, reply.data(), size), KX_OK) << name;
        return std::string(reply.data(), strnlen(reply.data(), reply.size()));
    }
    std::string set(void* camera, const char* command, int size = 256) const
    {
        std::vector<char> reply(static_cast<std::size_t>(size), 'x');
        EXPECT_EQ(set_data(camera, command, reply.data(), size), KX_OK) << command;
        return std::string(reply.data(), strnlen(reply.data(), reply.size()));
    }

    std::uint64_t wait_frame(void* camera) const
    {
        // The module writes the address of a filled slot into slot; a value still 0 on return
        // means no frame, which the poller's loop and frame_is_whole both test for.
        std::uint64_t slot = 0;
        EXPECT_EQ(get_data(camera, "image_wait_per_frame", &slot, 0), KX_OK);
        return slot;
    }
    std::uint64_t poll_frame(void* camera) const
    {
        std::uint64_t slot = 0;
        EXPECT_EQ(get_data(camera, "image_poll", &slot, 1), KX_OK);
        return slot;
    }

    // Public and null until the constructor fetches them, so tests can call the raw functions to
    // check their error codes.
    kx_device_get_device_ids_fn get_device_ids = nullptr;
    kx_device_create_fn create = nullptr;
    kx_device_destroy_fn destroy = nullptr;
    kx_device_get_data_fn get_data = nullptr;
    kx_device_get_data_fn set_data = nullptr;
    kx_device_get_module_data_fn get_module_data = nullptr;
    kx_device_get_module_data_fn set_module_data = nullptr;

private:
    platform::Library library_;
    bool initialized_ = false;
};

// The caller's frame memory: whole slots of a frame geometry, plus extra bytes.
struct Frame_buffer {
    // For a 64 x 48 frame a slot is 2 * 3072 + 16384 = 22528 bytes, and two slots take 45056 bytes
    // plus extra. Every byte starts as 0xAB, so untouched() can tell whether anything was written.
    Frame_buffer(int width, int height, int slots, std::size_t extra = 0)
        : slot_bytes(2 * static_cast<std::size_t>(width) * height + metadata_room),
          bytes(slot_bytes * slots + extra, 0xAB)
    {
    }
    void* data() { return bytes.data(); }
    int size() const { return static_cast<int>(bytes.size()); }
    // Slot addresses start arm_reply_room bytes into the buffer and step by slot_bytes, so each
    // slot is 128 bytes short. For the last of n slots, at + slot_bytes - 128 is exactly data + n
    // * slot_bytes, so a buffer without extra bytes still holds it.
    bool holds(std::uint64_t slot) const
    {
        // The slots lie behind the reply to "arm", each short of its bytes.
        auto at = reinterpret_cast<const std::uint8_t*>(slot);
        const std::uint8_t* first = bytes.data() + arm_reply_room;
        return at >= first && at + slot_bytes - arm_reply_room <= bytes.data() + bytes.size() &&
               (at - first) % slot_bytes == 0;
    }
    bool untouched() const
    {
        for (std::uint8_t b : bytes)
            if (b != 0xAB)
                return false;
        return true;
    }

    std::size_t slot_bytes;
    std::vector<std::uint8_t> bytes;
};

// What a slot holds: the metadata block, then width x height 16-bit pixels.
struct Slot_contents {
    // block_bytes is the offset just past the block's end entry, which is where the pixels begin.
    bool block_found = false;
    std::size_t block_bytes = 0;
    std::uint32_t frame_count = 0;
};

// memcpy reads the four bytes without an aligned load and gives them in host byte order.
inline std::uint32_t word32(const std::uint8_t* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline Slot_contents read_slot(std::uint64_t slot)
{
    // The slot must start with the four bytes "ORU" and its null. After that the block is scanned
    // as 8-byte entries from offset 8, each a 4-byte tag and a 4-byte value, within the first 4096
    // bytes. If ENDT sits at offset 24, then block_bytes is 32. A block with no ENDT in that range
    // is reported as not found, and an FCNT after ENDT is never read.
    auto* bytes = reinterpret_cast<const std::uint8_t*>(slot);
    Slot_contents contents;
    if (std::memcmp(bytes, "ORU", 4) != 0)
        return contents;
    for (std::size_t at = 8; at + 8 <= 4096; at += 8) {
        if (std::memcmp(bytes + at, "FCNT", 4) == 0)
            contents.frame_count = word32(bytes + at + 4);
        if (std::memcmp(bytes + at, "ENDT", 4) == 0) {
            contents.block_found = true;
            contents.block_bytes = at + 8;
            break;
        }
    }
    return contents;
}

// The slot holds a whole frame: its block, and every pixel of the test pattern for its frame count.
inline testing::AssertionResult frame_is_whole(std::uint64_t slot, int width, int height, int bit_depth)
{
    if (!slot)
        return testing::AssertionFailure() << "no frame";
    Slot_contents contents = read_slot(slot);
    if (!contents.block_found)
        return testing::AssertionFailure() << "no metadata block at the slot's head";
    auto* pixels = reinterpret_cast<const std::uint8_t*>(slot) + contents.block_bytes;
    // The cast comes before the multiply, so the pixel count is worked out in 64 bits. Each 16-bit
    // pixel is compared with the test pattern for the slot's frame count, which is 0 when the
    // block has no FCNT entry, and the first pixel that differs is reported.
    std::uint64_t count = static_cast<std::uint64_t>(width) * height;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint16_t pixel;
        std::memcpy(&pixel, pixels + 2 * i, sizeof pixel);
        std::uint16_t expected = sim::test_pixel(i, contents.frame_count, bit_depth);
        if (pixel != expected)
            return testing::AssertionFailure() << "frame " << contents.frame_count << " pixel " << i << " is "
                                               << pixel << ", not " << expected;
    }
    return testing::AssertionSuccess();
}

// Cameras plugged in, then the module bound and the cameras listed.
class Camera_stack : public testing::Test {
protected:
    // Each Sim_camera is kept behind a unique_ptr, so the returned reference stays valid as
    // cameras_ grows.
    Sim_camera& plug(const kx_sim_camera_config& config)
    {
        cameras_.push_back(std::make_unique<Sim_camera>(config));
        EXPECT_EQ(kx_sim_camera_plug(cameras_.back()->get()), 1);
        return *cameras_.back();
    }

    Device_module& bind_module()
    {
        // The new module is loaded and initialised before the assignment destroys the one bound
        // before it.
        module_ = std::make_unique<Device_module>();
        EXPECT_TRUE(module_->ready());
        return *module_;
    }

    // Plugs one camera, binds the module and opens the camera through it.
    void* open_camera(const kx_sim_camera_config& config)
    {
        plug(config);
        bind_module();
        // Every id is followed by a comma and the list ends with ".", so this check requires that
        // the plugged camera is the only one listed.
        EXPECT_EQ(module_->device_ids(), std::string(config.id) + ",.");
        return open(config.id);
    }

    void* open(const char* id)
    {
        void* camera = nullptr;
        EXPECT_EQ(module_->create(id, &camera), KX_OK);
        opened_.push_back(camera);
        return camera;
    }

    // Taking the camera out of opened_ keeps TearDown from destroying it a second time.
    void close(void* camera)
    {
        EXPECT_EQ(module_->destroy(camera), KX_OK);
        std::erase(opened_, camera);
    }

    // Frame memory that outlives every camera of the test.
    Frame_buffer& frame_buffer(int width, int height, int slots, std::size_t extra = 0)
    {
        // Held by the fixture and cleared last in TearDown, so frame memory a camera was armed
        // with is still there while the camera is destroyed.
        buffers_.push_back(std::make_unique<Frame_buffer>(width, height, slots, extra));
        return *buffers_.back();
    }

    void arm(void* camera, Frame_buffer& buffer)
    {
        // Metadata is turned on before each arm, so every slot starts with the block that
        // read_slot looks for. A failing ASSERT here returns only from this helper, not from the
        // test that called it.
        ASSERT_EQ(module_->set_data(camera, "image_metadata", const_cast<char*>("on"), 3), KX_OK);
        ASSERT_EQ(module_->set_data(camera, "arm", buffer.data(), buffer.size()), KX_OK);
    }

    void stop(void* camera)
    {
        char reply[128];
        EXPECT_EQ(module_->set_data(camera, "stop", reply, sizeof reply), KX_OK);
    }

    // Teardown runs in this order: open cameras are destroyed (their results are not checked),
    // then the module is uninitialised, then the simulated cameras are released, and the buffers
    // go last.
    void TearDown() override
    {
        for (void* camera : opened_)
            module_->destroy(camera);
        module_.reset();
        cameras_.clear();
        buffers_.clear();
    }

    std::unique_ptr<Device_module> module_;
    std::vector<std::unique_ptr<Sim_camera>> cameras_;
    std::vector<void*> opened_;
    std::vector<std::unique_ptr<Frame_buffer>> buffers_;
};

}  // namespace camera_test
