// Opening devices and the command channel through the simulated bus.
#include "sim_bus_fixture.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using DeviceIo = SimBus;

namespace {

// Copies the index-th recorded command into a 2048-byte buffer and trims it to the reported
// length. A zero or negative length gives an empty vector.
std::vector<std::uint8_t> command_at(int device, int index)
{
    std::vector<std::uint8_t> bytes(2048);
    int length = kx_sim_scripted_command_at(device, index, bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return bytes;
}

}  // namespace

TEST_F(DeviceIo, APathOpensForOneDeviceRecordAtATime)
{
    int device = plug();
    // Two device records for one path: only one of them can hold it open at a time.
    t_dev* first = create(device);
    t_dev* second = create(device);
    ASSERT_EQ(t_dev_open(first), 1);
    EXPECT_EQ(t_dev_open(first), 1) << "opening an open device changes nothing";
    testing::internal::CaptureStdout();
    // The refused open reports its error on standard output, which is captured so that the message
    // can be checked.
    EXPECT_EQ(t_dev_open(second), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[USB.DLL] - ***ERROR*** t_dev_open() - CreateFile(\""), std::string::npos) << out;
    EXPECT_EQ(t_dev_close(first), 1);
    // The path becomes free once the first record is closed.
    EXPECT_EQ(t_dev_open(second), 1);
    t_driver_device_destroy(first);
    t_driver_device_destroy(second);
}

TEST_F(DeviceIo, CommandGoesOutAsOneTransferAndItsReplyIsReadBack)
{
    int device = plug();
    t_dev* dev = create(device);
    ASSERT_EQ(t_dev_open(dev), 1);
    const char reply[] = "12345";
    // The reply is queued before the command goes out. sizeof includes the terminator, so the
    // answer arrives NUL-terminated.
    kx_sim_scripted_queue_reply(device, reply, sizeof reply);
    const char command[] = "exp";
    ASSERT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, sizeof command, command), 1);
    char answer[256] = {};
    ASSERT_EQ(t_dev_read(dev, DEV_CHANNEL_COMM, sizeof answer, answer, 200), 1);
    EXPECT_STREQ(answer, "12345");
    ASSERT_EQ(kx_sim_scripted_command_count(device), 1);
    std::vector<std::uint8_t> sent = command_at(device, 0);
    // The recorded command is the whole 1024-byte transfer, not only the four bytes the caller
    // passed.
    ASSERT_EQ(sent.size(), 1024u);
    EXPECT_STREQ(reinterpret_cast<const char*>(sent.data()), "exp");
    t_driver_device_destroy(dev);
}

TEST_F(DeviceIo, AReadIssuedBeforeTheReplyStillGetsIt)
{
    int device = plug();
    t_dev* dev = create(device);
    ASSERT_EQ(t_dev_open(dev), 1);
    char answer[256] = {};
    int read = 0;
    std::thread reader([&] { read = t_dev_read(dev, DEV_CHANNEL_COMM, sizeof answer, answer, 100); });
    bool pending = eventually([&] { return kx_sim_usb_bus_pending_requests(device, 0x82) == 1; });
    // The reply is queued only after more time than the read's 100 timeout has passed, yet the
    // read must still return 1 with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // the claim: past several wait steps
    kx_sim_scripted_queue_reply(device, "late", 5);
    int written = t_dev_write(dev, DEV_CHANNEL_COMM, 3, "id");
    reader.join();
    EXPECT_TRUE(pending) << "the read never reached the device";
    EXPECT_EQ(written, 1);
    EXPECT_EQ(read, 1);
    EXPECT_STREQ(answer, "late");
    t_driver_device_destroy(dev);
}

TEST_F(DeviceIo, WritesFillTheTransferWithZerosFirstAndEEOnceUsed)
{
    int device = plug();
    t_dev* dev = create(device);
    ASSERT_EQ(t_dev_open(dev), 1);
    // Write 4 goes out through the same transfer as write 0, which makes command index 4 the
    // reused one.
    for (int i = 0; i < 5; ++i)  // four COMM transfers: the fifth write reuses the first
        ASSERT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, 5, "abcde"), 1);
    std::vector<std::uint8_t> first = command_at(device, 0), reused = command_at(device, 4);
    ASSERT_EQ(first.size(), 1024u);
    ASSERT_EQ(reused.size(), 1024u);
    EXPECT_EQ(std::memcmp(first.data(), "abcde", 5), 0);
    EXPECT_EQ(std::memcmp(reused.data(), "abcde", 5), 0);
    // Past the five payload bytes, a first-use transfer holds zeros and a reused one holds 0xEE.
    for (std::size_t i = 5; i < 1024; ++i) {
        ASSERT_EQ(first[i], 0x00) << i;
        ASSERT_EQ(reused[i], 0xEE) << i;
    }
    t_driver_device_destroy(dev);
}

// Lengths a caller gives are bounded by the transfer: failure, never an overflow.
TEST_F(DeviceIo, LengthsBeyondATransferAreRefused)
{
    int device = plug();
    t_dev* dev = create(device);
    ASSERT_EQ(t_dev_open(dev), 1);
    std::vector<char> big(4096, 'x');
    testing::internal::CaptureStdout();
    // A length of 1025 and a negative length are both refused, and nothing reaches the device.
    EXPECT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, 1025, big.data()), 0);
    EXPECT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, -1, big.data()), 0);
    EXPECT_EQ(t_dev_read(dev, DEV_CHANNEL_COMM, 1025, big.data(), 10), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("t_dev_write() - length:1025 is out of range 1024"), std::string::npos) << out;
    EXPECT_NE(out.find("t_dev_read() - length:1025 is out of range 1024"), std::string::npos) << out;
    // None of the refused calls produced a command.
    EXPECT_EQ(kx_sim_scripted_command_count(device), 0);

    // A read copies no more than the caller's length, even when the read length is larger.
    std::vector<char> reply(1024, 'r');
    kx_sim_scripted_queue_reply(device, reply.data(), static_cast<int>(reply.size()));
    ASSERT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, 3, "id"), 1);
    std::vector<char> answer(300, '\0');
    // The reply holds 1024 'r' bytes but the caller asks for 256. answer[255] is the last byte
    // copied and answer[256] keeps its NUL.
    ASSERT_EQ(t_dev_read(dev, DEV_CHANNEL_COMM, 256, answer.data(), 200), 1);
    EXPECT_EQ(answer[255], 'r');
    EXPECT_EQ(answer[256], '\0');
    t_driver_device_destroy(dev);
}

TEST_F(DeviceIo, BadDeviceOrChannelIsRefused)
{
    int device = plug();
    t_dev* dev = create(device);
    char buffer[16] = {};
    // Channels -1 and 4 lie outside the accepted range for writes, reads and ioctls alike.
    for (int channel : {-1, 4}) {
        EXPECT_EQ(t_dev_write(dev, channel, 1, buffer), 0);
        EXPECT_EQ(t_dev_read(dev, channel, 1, buffer, 0), 0);
        EXPECT_EQ(t_dev_ioctl(dev, channel, DEV_IOCTL_CHANNEL_ENABLE, nullptr, 0, nullptr, 0), 0);
    }
    // A null device is refused by every call, including destroy.
    EXPECT_EQ(t_dev_write(nullptr, 0, 1, buffer), 0);
    EXPECT_EQ(t_dev_read(nullptr, 0, 1, buffer, 0), 0);
    EXPECT_EQ(t_dev_open(nullptr), 0);
    EXPECT_EQ(t_driver_device_destroy(nullptr), 0);
    // A record that was created but never opened cannot write.
    EXPECT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, 1, buffer), 0) << "not open";
    t_driver_device_destroy(dev);
}

TEST_F(DeviceIo, SettingsThatShapeThePoolsAreRefusedWhileOpen)
{
    t_dev* dev = create(plug());
    int value = 8;
    // Before open, the transfer count can still be changed.
    ASSERT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_DATA, DEV_IOCTL_TRANSFER_COUNT, &value, 4, nullptr, 0), 1);
    ASSERT_EQ(t_dev_open(dev), 1);
    // Once open, transfer count, transfer size and async mode are all refused.
    for (int code : {DEV_IOCTL_TRANSFER_COUNT, DEV_IOCTL_TRANSFER_SIZE, DEV_IOCTL_CHANNEL_ASYNC})
        EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_DATA, code, &value, 4, nullptr, 0), 0) << code;
    // A read length of 2048 is refused because it exceeds the 1024-byte COMM transfer.
    int read_length = 2048;
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_READ_LENGTH, &read_length, 4, nullptr, 0), 0)
        << "above the transfer size";
    int offset = 1000;
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_READ_OFFSET, &offset, 4, nullptr, 0), 1);
    int now = 0;
    // A query passes only an out buffer. The read length now reads 24, which is 1024 - 1000, so
    // setting the offset shortened the read length to what remains of the transfer.
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_READ_LENGTH, nullptr, 0, &now, 4), 1);
    EXPECT_EQ(now, 24);
    t_driver_device_destroy(dev);
}

TEST_F(DeviceIo, BusSpeedIsReportedAsText)
{
    struct Case {
        std::uint32_t speed;
        const char* text;
        int answer;
    };
    // Speed codes 1, 2 and 4 map to text, and 3 reads "UNKNOWN" while the call still succeeds.
    // Speed 0 also reads "UNKNOWN" but the call returns 0.
    for (Case c : {Case{1, "USB 1.0", 1}, Case{2, "USB 2.0", 1}, Case{4, "USB 3.0", 1}, Case{3, "UNKNOWN", 1},
                   Case{0, "UNKNOWN", 0}}) {
        int device = plug(test_vendor_id, test_product_id, c.speed);
        t_dev* dev = create(device);
        ASSERT_EQ(t_dev_open(dev), 1);
        char text[32] = {};
        EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_USB_SPEED, nullptr, 0, text, sizeof text), c.answer);
        EXPECT_STREQ(text, c.text) << c.speed;
        t_driver_device_destroy(dev);
        // Removing the device lets the next case plug one with a different speed.
        kx_sim_usb_bus_remove(device);
    }
}

// Channel queries and the endpoint setting, each with what it writes to out.
TEST_F(DeviceIo, ChannelQueriesAnswerAndFillOutAsDocumented)
{
    int device = plug();
    t_dev* dev = create(device);
    struct Case {
        const char* what;
        int code;
        std::uint64_t in;
        int in_size;
        int out_size;
        int answer;
        std::uint64_t out;
    };
    // The cases run in order and share the device's state. The endpoint starts at 2. A 3-byte out
    // buffer is refused while 1 and 8 bytes are accepted. Setting from 0x1205 keeps only the low
    // byte 0x05, and the later set to 0x06 is what both following reads see.
    const Case cases[] = {
        {"size check within", DEV_IOCTL_SIZE_CHECK, 1024, 4, 0, 1, 0},
        {"size check above", DEV_IOCTL_SIZE_CHECK, 1025, 4, 0, 0, 0},
        {"endpoint read, 1 byte", DEV_IOCTL_CHANNEL_ENDPT, 0, 0, 1, 1, 2},
        {"endpoint read, 8 bytes", DEV_IOCTL_CHANNEL_ENDPT, 0, 0, 8, 1, 2},
        {"endpoint read, 3 bytes", DEV_IOCTL_CHANNEL_ENDPT, 0, 0, 3, 0, 0},
        {"endpoint set from the low byte", DEV_IOCTL_CHANNEL_ENDPT, 0x1205, 2, 0, 1, 0},
        {"endpoint set and read back", DEV_IOCTL_CHANNEL_ENDPT, 0x06, 4, 4, 1, 0x06},
        {"endpoint read after setting", DEV_IOCTL_CHANNEL_ENDPT, 0, 0, 4, 1, 0x06},
        {"unknown code", 8, 0, 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // out is reset for each case, so a call that writes nothing leaves 0 to compare.
        std::uint64_t in = c.in, out = 0;
        EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, c.code, c.in_size ? &in : nullptr, c.in_size,
                              c.out_size ? &out : nullptr, c.out_size),
                  c.answer);
        EXPECT_EQ(out, c.out);
    }
    testing::internal::CaptureStdout();
    std::uint8_t endpoint = 0x07;
    // Setting the EVENT channel's endpoint logs the new value in two hexadecimal digits.
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_EVENT, DEV_IOCTL_CHANNEL_ENDPT, &endpoint, 1, nullptr, 0), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("t_dev_ioctl(DEV_CHANNEL_EVENT, DEV_IOCTL_CHANNEL_ENDPT) - endpoint set to 0x07\n"),
              std::string::npos)
        << out;

    // A buffer of T_DEV_MAX_PATH + 1 bytes receives the full path, while 8 bytes are refused.
    char path[T_DEV_MAX_PATH + 1] = {};
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_DEVICE_PATH, nullptr, 0, path, sizeof path), 1);
    EXPECT_EQ(path, path_of(device));
    char small[8] = {};
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_DEVICE_PATH, nullptr, 0, small, sizeof small), 0);
    t_driver_device_destroy(dev);
}

TEST_F(DeviceIo, IoAbortEndsTheReadWaitingOnTheChannel)
{
    int device = plug();
    t_dev* dev = create(device);
    ASSERT_EQ(t_dev_open(dev), 1);
    testing::internal::CaptureStdout();
    // With no read active on the channel, the abort has nothing to act on and returns 0.
    EXPECT_EQ(t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_IO_ABORT, nullptr, 0, nullptr, 0), 0) << "nothing to abort";
    std::atomic<int> read = -1;
    std::thread reader([&] {
        char answer[256];
        read = t_dev_read(dev, DEV_CHANNEL_COMM, sizeof answer, answer, 0xFFFFFFFF);
    });
    bool pending = eventually([&] { return kx_sim_usb_bus_pending_requests(device, 0x82) == 1; });
    // The read becomes the channel's active one just after its request is submitted.
    bool aborted = pending && eventually([&] {
        return t_dev_ioctl(dev, DEV_CHANNEL_COMM, DEV_IOCTL_IO_ABORT, nullptr, 0, nullptr, 0) == 1;
    });
    if (!aborted)
        t_dev_close(dev);  // ends the read, so that the reader can be joined
    reader.join();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(pending) << "the read never reached the device";
    EXPECT_TRUE(aborted);
    EXPECT_EQ(read, 0);
    // The abort logs the channel's active transfer and then the cancel call.
    EXPECT_NE(out.find("DEV_IOCTL_IO_ABORT COMM - active_transfer:0x00000000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DEV_IOCTL_IO_ABORT - calling CancelIoEx()\n"), std::string::npos) << out;
    // The channel still works afterwards.
    kx_sim_scripted_queue_reply(device, "ok", 3);
    ASSERT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, 3, "id"), 1);
    char answer[256] = {};
    EXPECT_EQ(t_dev_read(dev, DEV_CHANNEL_COMM, sizeof answer, answer, 200), 1);
    EXPECT_STREQ(answer, "ok");
    t_driver_device_destroy(dev);
}

TEST_F(DeviceIo, APollThatTimesOutWaitsForTheSameTransferNextTime)
{
    int device = plug();
    t_dev* dev = create(device);
    ASSERT_EQ(t_dev_open(dev), 1);
    char answer[1024] = {};
    // A poll that times out leaves its request pending on the endpoint.
    EXPECT_EQ(t_dev_read_poll(dev, DEV_CHANNEL_COMM, 0, answer, 10), 0);
    EXPECT_EQ(kx_sim_usb_bus_pending_requests(device, 0x82), 1);
    // The second poll waits on the same pending request instead of submitting another one.
    EXPECT_EQ(t_dev_read_poll(dev, DEV_CHANNEL_COMM, 0, answer, 10), 0);
    EXPECT_EQ(kx_sim_usb_bus_pending_requests(device, 0x82), 1) << "no second request";
    kx_sim_scripted_queue_reply(device, "polled", 7);
    ASSERT_EQ(t_dev_write(dev, DEV_CHANNEL_COMM, 3, "id"), 1);
    // Polls are repeated until one returns 1 with the reply, because the reply arrives
    // asynchronously.
    EXPECT_TRUE(eventually([&] { return t_dev_read_poll(dev, DEV_CHANNEL_COMM, 0, answer, 10) == 1; }));
    EXPECT_STREQ(answer, "polled");
    t_driver_device_destroy(dev);
}
