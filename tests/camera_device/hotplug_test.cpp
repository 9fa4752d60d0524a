// Arrivals and departures reported by the hot-plug monitor, answered through "connect_disconnect".
#include "camera_stack.h"
#include "tests/support/eventually.h"

#include <future>

namespace camera_test {
namespace {

class Hotplug : public Camera_stack {
protected:
    // Starts a waiter in "connect_disconnect"; the future holds its reply.
    std::future<std::string> wait_for_event()
    {
        return std::async(std::launch::async, [this] {
            char reply[1024] = {};
            EXPECT_EQ(module_->get_module_data("connect_disconnect", reply, sizeof reply), KX_OK);
            return std::string(reply);
        });
    }
};

TEST_F(Hotplug, arrival_and_departure_reach_connect_disconnect)
{
    bind_module();
    auto arrival = wait_for_event();
    Sim_camera& camera = plug(camera_config("HOT1", 64, 64));
    EXPECT_EQ(arrival.get(), "1,HOT1");

    void* opened = open("HOT1");  // the arrival stored the camera's path
    EXPECT_EQ(module_->get(opened, "id"), "HOT1");
    close(opened);

    auto departure = wait_for_event();
    ASSERT_EQ(kx_sim_camera_unplug(camera.get()), 1);
    EXPECT_EQ(departure.get(), "0,HOT1");

    auto replug = wait_for_event();
    ASSERT_EQ(kx_sim_camera_plug(camera.get()), 1);
    EXPECT_EQ(replug.get(), "1,HOT1");
}

TEST_F(Hotplug, arrival_asks_a_starting_camera_for_its_id_until_it_answers)
{
    bind_module();
    Sim_camera camera(camera_config("X9", 64, 64));
    ASSERT_EQ(kx_sim_camera_fail_command(camera.get(), "id", "error - not ready", 2), 1);
    auto arrival = wait_for_event();
    ASSERT_EQ(kx_sim_camera_plug(camera.get()), 1);
    EXPECT_EQ(arrival.get(), "1,X9");
}

// A release only wakes the listener: it is never read as the last event again.
TEST_F(Hotplug, release_after_a_departure_reports_no_event)
{
    Sim_camera& camera = plug(camera_config("HOT2", 64, 64));
    bind_module();
    EXPECT_EQ(module_->device_ids(), "HOT2,.");
    auto departure = wait_for_event();
    ASSERT_EQ(kx_sim_camera_unplug(camera.get()), 1);
    EXPECT_EQ(departure.get(), "0,HOT2");

    auto released = wait_for_event();
    EXPECT_EQ(module_->set_module_data("connect_disconnect_release", nullptr, 0), KX_OK);
    EXPECT_EQ(released.get(), "");
}

// A release sent while no one listens wakes the next listener, without an event;
// the listener after it gets the next arrival.
TEST_F(Hotplug, release_with_no_listener_wakes_the_next_one_without_an_event)
{
    bind_module();
    EXPECT_EQ(module_->set_module_data("connect_disconnect_release", nullptr, 0), KX_OK);
    EXPECT_EQ(wait_for_event().get(), "");
    auto arrival = wait_for_event();
    plug(camera_config("HOT4", 64, 64));
    EXPECT_EQ(arrival.get(), "1,HOT4");
}

// Arrivals reported while the listener is busy elsewhere wait for it, in order.
TEST_F(Hotplug, arrivals_close_together_are_each_reported_in_order)
{
    bind_module();
    plug(camera_config("NEAR1", 64, 64));
    plug(camera_config("NEAR2", 64, 64));
    // The module knows the second camera's path once its arrival is handled.
    ASSERT_TRUE(eventually([&] {
        void* opened = nullptr;
        if (module_->create("NEAR2", &opened) != KX_OK)
            return false;
        close(opened);
        return true;
    }));
    EXPECT_EQ(wait_for_event().get(), "1,NEAR1");
    EXPECT_EQ(wait_for_event().get(), "1,NEAR2");
}

TEST_F(Hotplug, a_removed_camera_can_no_longer_be_opened)
{
    Sim_camera& camera = plug(camera_config("HOT3", 64, 64));
    bind_module();
    EXPECT_EQ(module_->device_ids(), "HOT3,.");
    auto departure = wait_for_event();
    ASSERT_EQ(kx_sim_camera_unplug(camera.get()), 1);
    EXPECT_EQ(departure.get(), "0,HOT3");
    void* opened = nullptr;
    EXPECT_EQ(module_->create("HOT3", &opened), KX_ERROR_MEMORY_DEALLOCATE);
}

TEST_F(Hotplug, removal_of_a_camera_never_seen_logs_the_error_and_wakes_no_one)
{
    Log_capture log(Log_capture::Standard_error::silent);
    Sim_camera& camera = plug(camera_config("UNSEEN", 64, 64));
    bind_module();  // not listed: the module knows no path of it
    auto departure = wait_for_event();
    ASSERT_EQ(kx_sim_camera_unplug(camera.get()), 1);
    ASSERT_TRUE(log.wait_for(module_name, "***ERROR***: usb_hotplug_callback(DISCONNECT) - camera_get_id() failed"));
    EXPECT_EQ(module_->set_module_data("connect_disconnect_release", nullptr, 0), KX_OK);
    EXPECT_EQ(departure.get(), "") << "the removal was reported";
}

TEST_F(Hotplug, arrival_of_a_known_id_at_a_new_path_takes_that_path)
{
    kx_sim_camera_config first = camera_config("TWIN", 64, 64);
    std::snprintf(first.serial_number, sizeof first.serial_number, "%s", "SN-FIRST");
    kx_sim_camera_config second = first;
    std::snprintf(second.serial_number, sizeof second.serial_number, "%s", "SN-SECOND");
    plug(first);
    bind_module();
    ASSERT_EQ(module_->device_ids(), "TWIN,.");
    auto arrival = wait_for_event();
    plug(second);
    EXPECT_EQ(arrival.get(), "1,TWIN");
    void* opened = open("TWIN");
    EXPECT_EQ(module_->get(opened, "sernum"), "SN-SECOND");
}

// A camera arriving while a listing waits for another that does not answer
// keeps the row its arrival stored: the listing, which looked before it came,
// drops no row stored since, and the camera opens.
TEST_F(Hotplug, a_camera_arriving_while_a_listing_waits_keeps_its_row)
{
    Sim_camera& silent = plug(camera_config("SLOW", 64, 64));
    bind_module();
    ASSERT_EQ(kx_sim_camera_ignore_command(silent.get(), "id", 1), 1);
    auto listing = std::async(std::launch::async, [this] { return module_->device_ids(); });
    ASSERT_TRUE(eventually([&] { return !silent.commands().empty(); })) << "the listing asked nothing";
    auto arrival = wait_for_event();
    plug(camera_config("LATE", 64, 64));
    EXPECT_EQ(arrival.get(), "1,LATE");
    EXPECT_EQ(listing.get(), ".");
    void* opened = open("LATE");
    EXPECT_EQ(module_->get(opened, "id"), "LATE");
}

// The arrival asks the camera its id at the path the monitor reports, which
// the listing spells in other letters: a listing meanwhile waits for the
// arrival to let the camera go instead of finding it held and leaving it out.
TEST_F(Hotplug, a_listing_during_an_arrivals_question_waits_for_it)
{
    bind_module();
    Sim_camera camera(camera_config("CASE", 64, 64));
    ASSERT_EQ(kx_sim_camera_ignore_command(camera.get(), "id", 1), 1);
    ASSERT_EQ(kx_sim_camera_plug(camera.get()), 1);
    ASSERT_TRUE(eventually([&] { return !camera.commands().empty(); })) << "the arrival asked nothing";
    EXPECT_EQ(module_->device_ids(), "CASE,.");
}

}  // namespace
}  // namespace camera_test
