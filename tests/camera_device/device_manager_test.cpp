// The whole stack below the camera API: the device manager finds the camera
// module in its own directory and reaches simulated cameras through it.
#include "camera_stack.h"

#include "kexon_unified_sdk_main.h"

#include <future>

namespace camera_test {
namespace {

// The device SDK loaded by file name and opened, as the camera API does.
class Device_sdk {
public:
    // Loads the device SDK by its module file name and calls kx_open_sdk, but only if the library
    // loaded; opened_ is true only when that call returns KX_OK.
    Device_sdk()
    {
        library_ = platform::Library(platform::module_file_name("kexon_unified_sdk_main"));
        opened_ = library_ && entry<kx_open_sdk_fn>("kx_open_sdk")() == KX_OK;
    }
    // kx_close_sdk is called only when the open succeeded, so a failed load or open is never
    // paired with a close.
    ~Device_sdk()
    {
        if (opened_)
            entry<kx_close_sdk_fn>("kx_close_sdk")();
    }

    bool opened() const { return opened_; }

    // Looks up an exported symbol by name and returns it as Function; the caller must name the
    // matching function type for the call to be valid.
    template <class Function>
    Function entry(const char* name) const
    {
        return library_.symbol<Function>(name);
    }

private:
    platform::Library library_;
    bool opened_ = false;
};

class Through_device_manager : public testing::Test {
protected:
    // Clearing the simulated cameras after each test destroys them, so no camera from one test is
    // seen by the next.
    void TearDown() override { cameras_.clear(); }

    void plug(const char* id)
    {
        cameras_.push_back(std::make_unique<Sim_camera>(camera_config(id, 128, 64)));
        // A 1 from kx_sim_camera_plug means the plug succeeded; the ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_EQ(kx_sim_camera_plug(cameras_.back()->get()), 1);
    }

    std::vector<std::unique_ptr<Sim_camera>> cameras_;
};

TEST_F(Through_device_manager, cameras_are_listed_opened_commanded_and_stream)
{
    plug("DM1");
    plug("DM2");
    Device_sdk sdk;
    ASSERT_TRUE(sdk.opened());
    char ids[512] = {};
    ASSERT_EQ(sdk.entry<kx_get_device_ids_fn>("kx_get_device_ids")(ids, sizeof ids), KX_OK);
    // Every listed id follows the module name and a colon, in plug order.
    EXPECT_EQ(std::string(ids), std::string(module_name) + ":DM1,DM2,..");

    Device_handle* camera = nullptr;
    ASSERT_EQ(sdk.entry<kx_open_device_fn>("kx_open_device")(module_name, "DM2", &camera), KX_OK);
    auto get = sdk.entry<kx_get_data_fn>("kx_get_data");
    auto set = sdk.entry<kx_get_data_fn>("kx_set_data");
    char reply[256] = {};
    EXPECT_EQ(get(camera, "id", reply, sizeof reply), KX_OK);
    EXPECT_STREQ(reply, "DM2");

    Frame_buffer buffer(128, 64, 2);
    // The length of 3 counts the terminating null of "on".
    ASSERT_EQ(set(camera, "image_metadata", const_cast<char*>("on"), 3), KX_OK);
    ASSERT_EQ(set(camera, "arm", buffer.data(), buffer.size()), KX_OK);
    std::uint64_t slot = 0;
    // The wait writes the address of the filled slot into the 64-bit value; the size argument is
    // 0.
    ASSERT_EQ(get(camera, "image_wait_per_frame", &slot, 0), KX_OK);
    EXPECT_TRUE(buffer.holds(slot));
    EXPECT_TRUE(frame_is_whole(slot, 128, 64, 16));
    EXPECT_EQ(set(camera, "stop", reply, sizeof reply), KX_OK);
    EXPECT_EQ(sdk.entry<kx_close_device_fn>("kx_close_device")(camera), KX_OK);
}

TEST_F(Through_device_manager, hot_plug_events_reach_the_module_data_call)
{
    Device_sdk sdk;
    ASSERT_TRUE(sdk.opened());
    auto get_module_data = sdk.entry<kx_device_module_get_data_fn>("kx_device_module_get_data");
    // The listener runs on its own thread and blocks in "connect_disconnect" until the plug below
    // reports "1,DM3" as an arrival.
    auto arrival = std::async(std::launch::async, [&] {
        char reply[1024] = {};
        EXPECT_EQ(get_module_data(module_name, "connect_disconnect", reply, sizeof reply), KX_OK);
        return std::string(reply);
    });
    plug("DM3");
    EXPECT_EQ(arrival.get(), "1,DM3");

    auto release = std::async(std::launch::async, [&] {
        char reply[1024] = {};
        EXPECT_EQ(get_module_data(module_name, "connect_disconnect", reply, sizeof reply), KX_OK);
        return std::string(reply);
    });
    auto set_module_data = sdk.entry<kx_device_module_get_data_fn>("kx_device_module_set_data");
    // This release wakes the second listener, which answers with an empty reply rather than an
    // event.
    EXPECT_EQ(set_module_data(module_name, "connect_disconnect_release", nullptr, 0), KX_OK);
    EXPECT_EQ(release.get(), "") << "a release is no event";
}

}  // namespace
}  // namespace camera_test
