// The SDK destroyed while another thread's call waits for the camera's
// reply: a register read, a text command, or a text command whose link first
// settles with a register read after a text reply went astray. The destroy
// waits for the call to return; AddressSanitizer runs of this file catch a
// call reading the camera-interface object or the control freed under it.
#include <atomic>
#include <string>
#include <thread>

#include "tests/legacy_sdk/acquisition/acquisition_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/finishes_within.h"
#include "tests/support/named_case.h"

namespace {

constexpr int reply_delay_ms = 1500;
constexpr std::chrono::seconds bound{20};

enum class Waiting_call { read, text_command, settling_text_command };

struct Exchange_case {
    const char* name;
    Waiting_call call;
    friend void PrintTo(const Exchange_case& row, std::ostream* out) { *out << row.name; }
};

class Sdk_destroyed_during_exchange : public Acquisition_fixture,
                                      public testing::WithParamInterface<Exchange_case> {
protected:
    // The index of the camera's last request once it is one that starts with
    // begins and came after the first skipped requests.
    bool request_arrives(int skipped, const std::string& begins)
    {
        return eventually([&] {
            const std::vector<std::string> received = requests(sim_);
            return static_cast<int>(received.size()) > skipped &&
                   received.back().rfind(begins, 0) == 0;
        });
    }

    kx_sim_legacy_camera* sim_ = nullptr;
};

TEST_P(Sdk_destroyed_during_exchange, TheDestroyWaitsForTheCallToReturn)
{
    const Waiting_call call = GetParam().call;
    sim_ = add_camera(small_config(KX_SIM_LEGACY_USB, "DX1"));
    const Sdk_destroyed_last destroying;
    OruSDK* sdk = oru::OruSDKImpl::CreateOruSDK();
    ASSERT_NE(sdk, nullptr);
    ASSERT_TRUE(sdk->Open());
    ASSERT_EQ(sdk->GetNumberOfCameras(), 1);
    OruCamera* camera = sdk->GetCamera(0);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->Open());
    if (call == Waiting_call::settling_text_command) {
        // A reply too long for any text datagram: the exchange fails and the
        // link settles before the next text command.
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim_, 9, KX_SIM_LEGACY_FAULT_OVERSIZE, 0, 1), 1);
        ASSERT_FALSE(camera->SetTextCommand("name\r\n"));
    }
    const int datagram_id = call == Waiting_call::text_command ? 9 : 0;
    ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim_, datagram_id, KX_SIM_LEGACY_FAULT_DELAY, reply_delay_ms, 1), 1);

    const int before = static_cast<int>(requests(sim_).size());
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        if (call == Waiting_call::read)
            camera->GetParameterU32(ORU_PARAM_EXPOSURE_TIME);
        else
            camera->SetTextCommand("name\r\n");
        returned = true;
    });
    const bool waiting = request_arrives(before, call == Waiting_call::text_command ? "name" : "GET ");
    bool returned_first = false;
    finishes_within(bound, "oru_destroy_sdk", [&] {
        EXPECT_TRUE(oru::OruSDKImpl::DestroyOruSDK(sdk));
        returned_first = returned;
    });
    caller.join();
    ASSERT_TRUE(waiting) << "the call's request never reached the camera";
    EXPECT_TRUE(returned_first) << "the destroy returned while the call still waited for its reply";
}

INSTANTIATE_TEST_SUITE_P(Calls, Sdk_destroyed_during_exchange,
                         testing::Values(Exchange_case{"Read", Waiting_call::read},
                                         Exchange_case{"TextCommand", Waiting_call::text_command},
                                         Exchange_case{"SettlingTextCommand", Waiting_call::settling_text_command}),
                         Case_name());

}  // namespace
