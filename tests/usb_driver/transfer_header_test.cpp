// The bytes of the 38-byte transfer header as the driver receives them.
#include "kx_usb_transport.h"
#include "platform/usb_driver.h"
#include "usb_driver/driver_backend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A driver that completes every request at once and keeps a copy of its header.
struct Recording_driver {
    // Headers are kept in submission order; SetUp clears them, so index 0 is always the test's
    // first request.
    static inline std::vector<std::vector<std::uint8_t>> headers;
    // Only this field's address is used, as the non-null handle that open returns for any path.
    static inline int device_token = 0;

    // Exactly one path is reported, and it contains vid_1a2b. This matches the vendor id that
    // SetUp configures, so the count comes to 1.
    static bool enumerate(const platform::Usb_guid&, void (*visit)(void*, const char*), void* context)
    {
        visit(context, "\\\\?\\usb#vid_1a2b&pid_4001#rec#{ae18aa60-7f6a-11d4-97dd-00010229b959}");
        return true;
    }
    static platform::Usb_device* open(const char*) { return reinterpret_cast<platform::Usb_device*>(&device_token); }
    // The first usb_transfer_header_size bytes of the buffer are copied, because the header sits
    // at its start. The request's event is set before returning, so the transport's wait ends at
    // once.
    static bool submit(platform::Usb_device*, platform::Usb_request& request)
    {
        auto* bytes = static_cast<std::uint8_t*>(request.buffer);
        headers.emplace_back(bytes, bytes + platform::usb_transfer_header_size);
        request.event->set();
        return true;
    }
    // Every request reports its full length as transferred, with success.
    static platform::Usb_outcome result(platform::Usb_device*, platform::Usb_request& request, std::uint32_t& bytes)
    {
        bytes = request.length;
        return platform::Usb_outcome::succeeded;
    }
    static void cancel(platform::Usb_device*, platform::Usb_request&) {}
    static std::uint32_t bus_speed(platform::Usb_device*) { return 4; }
    static void close(platform::Usb_device*) {}

    // Positional aggregate initialisation means the order must follow the member order of
    // platform::Usb_driver.
    static constexpr platform::Usb_driver table{enumerate, open, submit, result, cancel, bus_speed, close};
};

// This gives one header field: its byte offset, width and expected value.
struct Field {
    int offset;
    int size;
    std::uint32_t value;
};

// The bytes are read little-endian, from the highest byte down, shifting each time. For bytes 0x34
// 0x12 at offset 2 and size 2: i=1 gives 0x12, then i=0 gives 0x1234.
std::uint32_t read_le(const std::vector<std::uint8_t>& bytes, const Field& field)
{
    std::uint32_t value = 0;
    for (int i = field.size - 1; i >= 0; --i)
        value = value << 8 | bytes[static_cast<std::size_t>(field.offset + i)];
    return value;
}

// The header must be 38 bytes, and the fields must tile it from 0 to 38 with no gap or overlap.
void expect_layout(const std::vector<std::uint8_t>& header, const std::vector<Field>& table)
{
    ASSERT_EQ(header.size(), 38u);
    int covered = 0;
    for (const Field& field : table) {
        // A field that does not start where the previous one ended shows a gap or overlap in the
        // table.
        EXPECT_EQ(field.offset, covered) << "the table must cover every byte in order";
        EXPECT_EQ(read_le(header, field), field.value) << "field at offset " << field.offset;
        covered = field.offset + field.size;
    }
    EXPECT_EQ(covered, 38);
}

class TransferHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        Recording_driver::headers.clear();
        // The recording backend replaces the driver; TearDown restores the default by passing
        // nullptr.
        t_driver_set_backend(&Recording_driver::table);
        std::uint32_t vendor = 0x1A2B;
        t_driver_config(T_DRIVER_CONFIG_VENDOR_ID, 0, &vendor);
        // Only the vendor filter is set here; the one reported path must pass it.
        ASSERT_EQ(t_driver_get_num_devices(), 1);
        dev = t_driver_device_create(0);
        ASSERT_NE(dev, nullptr);
        // Open succeeds because the recording driver's open hands back its token for any path.
        ASSERT_EQ(t_dev_open(dev), 1);
    }
    void TearDown() override
    {
        t_driver_device_destroy(dev);
        t_driver_set_backend(nullptr);
    }
    t_dev* dev = nullptr;
};

}  // namespace

TEST_F(TransferHeader, ControlRequestFieldsSitAtTheDriversOffsets)
{
    std::uint8_t data[10] = {};
    // The call passes request 0xB5, value 0x1234, index 0x5678 and a 10-byte buffer. The header
    // records 10 in both wLength and buffer length, and buffer offset 38 equals the header size,
    // so the payload follows the header.
    ASSERT_EQ(t_dev_vendor_cmd(dev, 1, 1, 0xB5, 0x1234, 0x5678, 0, 0, data, sizeof data, nullptr), 1);
    // One control request must produce exactly one submission.
    ASSERT_EQ(Recording_driver::headers.size(), 1u);
    expect_layout(Recording_driver::headers[0], {
                                                    {0, 1, 0xC1},   // IN, vendor, interface
                                                    {1, 1, 0xB5},   // request
                                                    {2, 2, 0x1234}, // value
                                                    {4, 2, 0x5678}, // index
                                                    {6, 2, 10},     // wLength
                                                    {8, 4, 1},      // time-out
                                                    {12, 1, 0},     // reserved
                                                    {13, 1, 0},     // endpoint
                                                    {14, 4, 0},     // status
                                                    {18, 4, 0},     // USB status
                                                    {22, 4, 0},     // iso packet offset
                                                    {26, 4, 0},     // iso packet length
                                                    {30, 4, 38},    // buffer offset
                                                    {34, 4, 10},    // buffer length
                                                });
}

TEST_F(TransferHeader, BulkRequestsCarryOnlyEndpointAndPayloadLength)
{
    char command[] = "exp";
    // "exp" with its terminator is 4 bytes.
    ASSERT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, sizeof command, command), 1);
    char reply[256];
    // The read succeeds because result reports the full request length with success.
    ASSERT_EQ(t_dev_read(dev, DEV_CHANNEL_COMM, sizeof reply, reply, 100), 1);
    ASSERT_EQ(Recording_driver::headers.size(), 2u);
    // The write went first and the read second, so headers[0] carries out endpoint 0x02 and
    // headers[1] carries in endpoint 0x82. Both report a buffer length of 1024, which does not
    // follow the caller's 4 or 256 bytes; every control field stays zero.
    for (std::uint32_t endpoint : {0x02u, 0x82u}) {
        SCOPED_TRACE(endpoint);
        expect_layout(Recording_driver::headers[endpoint == 0x02 ? 0 : 1], {
                                                                                {0, 1, 0},
                                                                                {1, 1, 0},
                                                                                {2, 2, 0},
                                                                                {4, 2, 0},
                                                                                {6, 2, 0},
                                                                                {8, 4, 0},
                                                                                {12, 1, 0},
                                                                                {13, 1, endpoint},
                                                                                {14, 4, 0},
                                                                                {18, 4, 0},
                                                                                {22, 4, 0},
                                                                                {26, 4, 0},
                                                                                {30, 4, 38},
                                                                                {34, 4, 1024},
                                                                            });
    }
}
