// Replies that come late, one to three in a row, behind the next request:
// whatever the camera was asked meanwhile (reads, writes, text commands, the
// reads of Open), every read answers its own register or fails, and once the
// late replies are spent every read answers again.
#include <string>

#include "tests/legacy_sdk/camera_control/parameter_fixture.h"

namespace {

using namespace oru;

struct Read_case {
    std::uint32_t id;
    std::uint32_t value;
};

// Values that differ from register to register, so a reply taken for the
// wrong request shows.
const Read_case reads[] = {
    {ORU_PARAM_EXPOSURE_TIME, 12345},
    {ORU_PARAM_GAIN, 77},
    {ORU_PARAM_OPTICAL_BLACK_LEVEL, 33},
    {ORU_PARAM_HSIZE, 640},
};

struct Late_case {
    const char* name;
    int datagram_id;  // whose replies come late: 0 register, 9 text
    void (*during)(OruCamera& camera);
};

void nothing_more(OruCamera&) {}

void write_the_values_again(OruCamera& camera)
{
    for (const Read_case& read : reads)
        if (read.id != ORU_PARAM_HSIZE) camera.SetParameterU32(read.id, read.value);
}

struct Text_reply {
    std::string text;
    static void heard(const char* reply, void* context) { static_cast<Text_reply*>(context)->text = reply; }
};

void send_text_commands(OruCamera& camera)
{
    struct Command {
        const char* text;
        const char* reply_begins;
    };
    const Command commands[] = {{"name\r\n", "name \""}, {"stop\r\n", "stop"}, {"info\r\n", "Model: "}};
    Text_reply reply;
    ASSERT_TRUE(camera.SetTextCommandCallback(&Text_reply::heard, &reply));
    for (const Command& command : commands) {
        reply.text.clear();
        if (camera.SetTextCommand(command.text)) {
            EXPECT_EQ(reply.text.rfind(command.reply_begins, 0), 0u) << command.text << " got " << reply.text;
        }
    }
    ASSERT_TRUE(camera.SetTextCommandCallback(nullptr, nullptr));
}

void open_again(OruCamera& camera)
{
    ASSERT_TRUE(camera.Close());
    camera.Open();
}

class LateReplies : public Parameter_fixture, public testing::WithParamInterface<Late_case> {
protected:
    // Each read answers its own register's value or fails; answers whether all answered.
    bool read_each_own_value()
    {
        bool all = true;
        for (const Read_case& read : reads) {
            const std::optional<std::uint32_t> value = get(read.id);
            all = all && value.has_value();
            if (value) {
                EXPECT_EQ(*value, read.value) << "parameter " << read.id;
            }
        }
        return all;
    }
};

TEST_P(LateReplies, LeaveEachReadItsOwnRegister)
{
    write_the_values_again(*camera_);
    for (int late = 1; late <= 3; ++late) {
        SCOPED_TRACE(testing::Message() << late << " late in a row");
        ASSERT_EQ(kx_sim_legacy_camera_inject_fault(sim_, GetParam().datagram_id, KX_SIM_LEGACY_FAULT_LATE, 0, late),
                  1);
        GetParam().during(*camera_);
        read_each_own_value();
        // The late replies are spent by now.
        EXPECT_TRUE(read_each_own_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LateReplies,
                         testing::Values(Late_case{"during_reads", 0, &nothing_more},
                                         Late_case{"during_writes", 0, &write_the_values_again},
                                         Late_case{"during_text_commands", 9, &send_text_commands},
                                         Late_case{"during_open", 0, &open_again}),
                         case_name<Late_case>);

}  // namespace
