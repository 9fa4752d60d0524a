// The module-name and device-id texts at exact and too-small sizes, and the
// device-id lists the modules write.
#include "device_sdk_fixture.h"
#include "tests/support/named_case.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// The status a listing call answered and the text left in its buffer, which is empty whenever size
// gave no room to read from.
struct Written {
    int status;
    std::string text;
};

// Calls list with a buffer of size bytes followed by guard bytes that must stay untouched.
Written write_into(const std::function<int(char*, int)>& list, int size)
{
    constexpr int guard = 16;
    // A size of -1 yields a buffer of only the 16 guard bytes, so the call gets a pointer it may
    // not write through at all; every '#' from max(size, 0) on must survive the call.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(size, 0) + guard), '#');
    int status = list(buffer.data(), size);
    for (std::size_t i = static_cast<std::size_t>(std::max(size, 0)); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '#') << "written past size " << size;
    // Text is read back only when size is positive, the cases where the call must have ended its
    // text within the buffer; at 0 or below the expected text is empty.
    std::string text = size > 0 ? std::string(buffer.data()) : std::string();
    return {status, text};
}

// The text as the fixture's modules write it, in discovery order.
std::string device_id_list(const std::string& module_ids)
{
    std::string list;
    for (std::string::size_type start = 0; start < module_ids.size();) {
        // The last name has no comma after it: find answers npos, which min clamps to the end, and
        // start then moves one past the end and stops the loop.
        auto comma = std::min(module_ids.find(',', start), module_ids.size());
        std::string name = module_ids.substr(start, comma - start);
        // Each module's own text ends in '.', and the manager closes the entry with one more, so
        // TEST_DEVICE_A,TEST_DEVICE_B gives TEST_DEVICE_A:A-0001,A-0002,..TEST_DEVICE_B:B-0001,..
        list += name + ":" + (name == "TEST_DEVICE_A" ? "A-0001,A-0002,." : "B-0001,.") + ".";
        start = comma + 1;
    }
    return list;
}

// A listing entry point, its whole text (in discovery order, which the
// directory listing decides) and its answer when the text is cut.
struct Listing {
    const char* name;
    // A pointer to the Device_sdk member holding the entry point, so one test body drives either
    // listing.
    int (*Device_sdk::*call)(char*, int);
    std::string (*whole_text)(const Device_sdk& sdk);
    // Used only for its length, which is the same whichever order the modules are discovered in.
    const char* whole_text_in_one_order;
    // The status answered when the text does not fit, which differs between the two entry points.
    int cut_status;

    friend void PrintTo(const Listing& c, std::ostream* out) { *out << c.name; }
};

const Listing listings[] = {
    {"module_ids", &Device_sdk::get_device_module_ids, [](const Device_sdk& sdk) { return sdk.module_ids(); },
     "TEST_DEVICE_A,TEST_DEVICE_B", KX_ERROR_INSUFFICIENT_BUFFER},
    {"device_ids", &Device_sdk::get_device_ids,
     [](const Device_sdk& sdk) { return device_id_list(sdk.module_ids()); },
     "TEST_DEVICE_A:A-0001,A-0002,..TEST_DEVICE_B:B-0001,..", KX_ERROR_INITIALIZATION},
};

class ListingText : public OpenDeviceSdkTest, public testing::WithParamInterface<Listing> {};

TEST_P(ListingText, IsCutAndTerminatedWithinTheGivenSize)
{
    const std::string whole = GetParam().whole_text(sdk);
    ASSERT_EQ(whole.size(), std::strlen(GetParam().whole_text_in_one_order));
    auto list = [&](char* buffer, int size) { return (sdk.*GetParam().call)(buffer, size); };
    // One byte more than the text, for its terminator: the module_ids text has 27 characters, so
    // exact is 28.
    const int exact = static_cast<int>(whole.size()) + 1;
    const int cut = GetParam().cut_status;
    struct Case {
        int size;
        int status;
        std::string text;
    };
    // A cut keeps size - 1 characters and a terminator: at 27 bytes module_ids gives
    // TEST_DEVICE_A,TEST_DEVICE_ (26 characters), at 5 the first 4, and at 1 only the terminator,
    // while 0 and -1 leave nothing to read.
    for (const Case& expected : {Case{exact + 10, KX_OK, whole}, Case{exact, KX_OK, whole},
                                 Case{exact - 1, cut, whole.substr(0, exact - 2)}, Case{5, cut, whole.substr(0, 4)},
                                 Case{1, cut, ""}, Case{0, cut, ""}, Case{-1, cut, ""}}) {
        Written written = write_into(list, expected.size);
        EXPECT_EQ(written.status, expected.status) << "size " << expected.size;
        EXPECT_EQ(written.text, expected.text) << "size " << expected.size;
    }
    // A null buffer is refused even when 64 bytes of room are claimed.
    EXPECT_EQ(list(nullptr, 64), KX_ERROR_INVALID_POINTER);
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingText, testing::ValuesIn(listings), Case_name());

class DeviceIdTextTest : public OpenDeviceSdkTest {};

TEST_F(DeviceIdTextTest, ModuleGetsRoomForEightFullDeviceIds)
{
    std::string eight;
    for (char c = 'a'; c < 'a' + 8; ++c)
        eight += std::string(128, c) + ",";
    eight += ".";
    // Eight ids of 128 characters, each with its comma, plus the closing '.', make 1033 characters
    // that the module writes out as its list.
    std::strcpy(module("test_device_a").state().device_ids, eight.c_str());

    std::vector<char> buffer(4096);
    ASSERT_EQ(sdk.get_device_ids(buffer.data(), static_cast<int>(buffer.size())), KX_OK);
    EXPECT_NE(std::string(buffer.data()).find("TEST_DEVICE_A:" + eight + "."), std::string::npos);
    // The room the manager offered must be larger than the whole text, leaving space beyond it for
    // the terminator.
    EXPECT_GT(module("test_device_a").state().device_ids_room, static_cast<int>(eight.size()));
}

TEST_F(DeviceIdTextTest, ModuleFillingItsWholeBufferIsReadOnlyThatFar)
{
    Test_module_state& state = module("test_device_b").state();
    // The module's buffer is filled up to its last byte but one with 'x', with no closing '.'.
    std::string endless(sizeof state.device_ids - 1, 'x');
    std::strcpy(state.device_ids, endless.c_str());

    std::vector<char> buffer(8192);
    ASSERT_EQ(sdk.get_device_ids(buffer.data(), static_cast<int>(buffer.size())), KX_OK);
    int room = state.device_ids_room;
    ASSERT_GT(room, 0);
    // The room offered is smaller than the text, so the entry must hold exactly room 'x'
    // characters followed by the manager's '.': nothing past what the module was given is read.
    ASSERT_LT(room, static_cast<int>(endless.size()));
    EXPECT_NE(std::string(buffer.data()).find("TEST_DEVICE_B:" + std::string(room, 'x') + "."), std::string::npos);
}

TEST_F(DeviceIdTextTest, ModuleFailingToListIsNotReportedAsNoDevices)
{
    module("test_device_b").state().device_ids_answer = KX_ERROR_COMMUNICATION;
    char buffer[1024];
    // buffer starts uninitialised, so the empty string shows the manager terminated it even while
    // answering an error.
    EXPECT_EQ(sdk.get_device_ids(buffer, sizeof buffer), KX_ERROR_GET_DATA);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
