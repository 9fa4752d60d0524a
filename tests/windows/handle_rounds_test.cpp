// A session gives back every system object it took: over rounds of opening and
// closing either stack, the process's handles of each kind (threads, events,
// semaphores, ...) do not grow. Alone in its executable: it measures the whole
// process.
#include "tests/windows/process_handles.h"
#include "tests/support/eventually.h"

#include "kx_camera_sdk.h"
#include "oru_sdk.h"
#include "sim/camera_api/kx_sim_camera.h"
#include "sim/legacy_camera/kx_sim_legacy_camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

using Handle_counts = std::map<std::string, std::size_t>;

constexpr int rounds = 20;

// A leak takes handles in every round; a lock first contended makes its event
// once, in whichever round that happens.
bool none_leaked(const Handle_counts& now, const Handle_counts& earlier)
{
    for (const auto& [kind, count] : now) {
        auto then = earlier.find(kind);
        if (count >= (then == earlier.end() ? 0 : then->second) + rounds / 4)
            return false;
    }
    return true;
}

std::string listed(const Handle_counts& counts)
{
    std::ostringstream text;
    for (const auto& [kind, count] : counts)
        text << kind << '=' << count << ' ';
    return text.str();
}

void current_stack_round()
{
    ASSERT_EQ(kx_camera_open_sdk(), 0);
    char serials[256] = {};
    EXPECT_TRUE(eventually([&] {
        return kx_camera_discover_available_cameras(serials, sizeof serials) == 0 && std::strstr(serials, "ROUNDS");
    }));
    ASSERT_EQ(kx_camera_close_sdk(), 0);
}

void legacy_stack_round()
{
    OruSDK* sdk = oru_create_sdk();
    ASSERT_NE(sdk, nullptr);
    EXPECT_TRUE(sdk->Open());
    EXPECT_EQ(sdk->GetNumberOfCameras(), 1);
    oru_destroy_sdk(sdk);
}

struct Rounds_case {
    const char* label;
    void (*round)();
};

const Rounds_case rounds_cases[] = {
    {"current_stack", current_stack_round},
    {"legacy_stack", legacy_stack_round},
};

// A simulated camera of either stack, plugged for the whole case.
class HandleRounds : public testing::TestWithParam<Rounds_case> {
protected:
    void SetUp() override
    {
        kx_sim_camera_config config;
        kx_sim_camera_default_config(&config);
        std::strcpy(config.serial_number, "ROUNDS");
        current_ = kx_sim_camera_create(&config, nullptr, 0);
        kx_sim_legacy_camera_config legacy_config;
        kx_sim_legacy_camera_default_config(&legacy_config, KX_SIM_LEGACY_USB);
        legacy_ = kx_sim_legacy_camera_create(&legacy_config, nullptr, 0);
        ASSERT_TRUE(current_ && legacy_);
        ASSERT_TRUE(kx_sim_camera_plug(current_) && kx_sim_legacy_camera_plug(legacy_));
    }
    void TearDown() override
    {
        kx_sim_camera_destroy(current_);
        kx_sim_legacy_camera_destroy(legacy_);
    }

    kx_sim_camera* current_ = nullptr;
    kx_sim_legacy_camera* legacy_ = nullptr;
};

TEST_P(HandleRounds, OpenCloseRoundsLeakNoHandleOfAnyKind)
{
    GetParam().round();  // the first round makes what lives as long as the process
    const Handle_counts before = windows_test::process_handle_counts();
    ASSERT_FALSE(before.empty()) << "the system's handle table cannot be read";
    for (int round = 0; round < rounds && !HasFailure(); ++round)
        GetParam().round();
    Handle_counts after;
    // Threads of the last round may still be on their way out.
    EXPECT_TRUE(eventually([&] { return none_leaked(after = windows_test::process_handle_counts(), before); }))
        << "before: " << listed(before) << "\nafter:  " << listed(after);
}

INSTANTIATE_TEST_SUITE_P(Stacks, HandleRounds, testing::ValuesIn(rounds_cases),
                         [](const testing::TestParamInfo<Rounds_case>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
