// Talks to a simulated legacy camera through its C faces, as a camera-interface
// library would: datagrams written by hand, replies read back whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/legacy_camera/kx_sim_legacy_camera.h"
#include "sim/legacy_camera/kx_sim_legacy_link.h"

namespace legacy_test {

using Bytes = std::vector<std::uint8_t>;

// Splits value into four bytes, lowest first, which is how indexes and values travel in requests:
// 640 gives 80 02 00 00.
inline Bytes le32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

inline std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
    // Rebuilds four little-endian bytes starting at at. The caller must make sure four bytes exist
    // there, since operator[] does not check. The top byte is widened to uint32 before its shift
    // by 24, so a byte of 0x80 or more does not land in int's sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

inline Bytes concat(Bytes a, const Bytes& b) {
    // a is taken by value, so the joined bytes are returned without touching the caller's vector.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The register requests, byte for byte.
inline Bytes get_request(std::uint32_t index) { return concat({0x00, 0x00, 0x07, 77, 0x00, 0x04}, le32(index)); }
// Each request is one datagram: id 0, a big-endian length of 7, then the command byte (81 here, 77
// for a read), a big-endian data length of 4 and the index as le32.
inline Bytes attribute_request(std::uint32_t index) { return concat({0x00, 0x00, 0x07, 81, 0x00, 0x04}, le32(index)); }
// A write carries both index and value, so both lengths grow by four: 11 (0x0B) for the datagram
// and 8 for the command's data.
inline Bytes set_request(std::uint32_t index, std::uint32_t value) {
    return concat(concat({0x00, 0x00, 0x0B, 78, 0x00, 0x08}, le32(index)), le32(value));
}
inline Bytes set_bytes_request(std::uint32_t index, const Bytes& data) {
    const std::size_t n = data.size();
    // Both lengths are big-endian and follow the data size. With 2 data bytes, the datagram length
    // is 2 + 7 = 9 (command byte, two length bytes, four index bytes) and the inner length is 2 +
    // 4 = 6. Only the low 16 bits of each length fit in their two bytes.
    return concat(concat({0x00, static_cast<std::uint8_t>((n + 7) >> 8), static_cast<std::uint8_t>(n + 7), 78,
                          static_cast<std::uint8_t>((n + 4) >> 8), static_cast<std::uint8_t>(n + 4)},
                         le32(index)),
                  data);
}
inline Bytes text_request(const std::string& text) {
    // Text goes in a datagram with id 9, a big-endian length and the characters as given. No CR,
    // LF or NUL is added, so callers include the line ending they want.
    Bytes bytes{0x09, static_cast<std::uint8_t>(text.size() >> 8), static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Exactly count bytes, or what came before a 500 ms pause.
inline Bytes receive(kx_sim_legacy_link* link, std::size_t count, unsigned timeout_ms = 500) {
    Bytes bytes(count);
    std::size_t got = 0;
    while (got < count) {
        // The link may hand over fewer bytes than asked, so the loop asks again for the rest. Each
        // call waits up to timeout_ms on its own, so a slow trickle can take longer than one
        // timeout in total.
        const unsigned n = kx_sim_legacy_link_receive(link, bytes.data() + got, static_cast<unsigned>(count - got), timeout_ms);
        // A return of 0 means nothing came within the wait. The bytes so far are kept and the
        // vector shrinks to them, so a short result tells the caller the count was not reached.
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

// One whole datagram: its id and payload; nullopt when it did not come whole.
struct Datagram {
    std::uint8_t id = 0;
    Bytes payload;
};
inline std::optional<Datagram> receive_datagram(kx_sim_legacy_link* link, unsigned timeout_ms = 500) {
    const Bytes header = receive(link, 3, timeout_ms);
    if (header.size() != 3) return std::nullopt;
    // The header is the id, then a big-endian length: 00 00 07 gives id 0 and 7 payload bytes. A
    // length of 0 gives an empty payload without a wait.
    const std::size_t length = std::size_t{header[1]} << 8 | header[2];
    Bytes payload = receive(link, length, timeout_ms);
    if (payload.size() != length) return std::nullopt;
    return Datagram{header[0], payload};
}

struct Register_reply {
    std::uint8_t echo = 0;
    Bytes data;
    int exception = 0;  // 0: none
};
inline std::optional<Register_reply> receive_register_reply(kx_sim_legacy_link* link, unsigned timeout_ms = 500) {
    // Every register request is answered by two id-0 datagrams, the reply and then an exception
    // datagram. Both are read before any check, so a malformed reply still takes its exception
    // datagram off the link.
    const auto reply = receive_datagram(link, timeout_ms);
    const auto exception = receive_datagram(link, timeout_ms);
    if (!reply || !exception || reply->id != 0 || exception->id != 0 || reply->payload.size() < 3) return std::nullopt;
    Register_reply out;
    out.echo = reply->payload[0];
    // The reply payload is the echoed command, a big-endian data length and the data. A declared
    // length that disagrees with the bytes present, such as FF FF over four bytes, is refused.
    const std::size_t length = std::size_t{reply->payload[1]} << 8 | reply->payload[2];
    if (length != reply->payload.size() - 3) return std::nullopt;
    out.data.assign(reply->payload.begin() + 3, reply->payload.end());
    // An empty exception payload means none. Otherwise its third byte is the code, so 77, 0, 17
    // gives 17; a payload too short to hold a code gives -1.
    if (!exception->payload.empty()) out.exception = exception->payload.size() >= 3 ? exception->payload[2] : -1;
    return out;
}

// The reply text without its CR, LF and NUL; nullopt when it did not come whole.
inline std::optional<std::string> receive_text(kx_sim_legacy_link* link) {
    const auto reply = receive_datagram(link);
    // Text replies use id 9 and must end in CR, LF, NUL. Those three bytes are cut off, so a
    // payload of arm CR LF NUL becomes arm.
    if (!reply || reply->id != 9 || reply->payload.size() < 3) return std::nullopt;
    const Bytes& p = reply->payload;
    if (p[p.size() - 3] != '\r' || p[p.size() - 2] != '\n' || p.back() != 0) return std::nullopt;
    return std::string(p.begin(), p.end() - 3);
}

// One camera, plugged in, with a link as its library would open it. The
// camera is unplugged and released after the test.
class Camera_test : public ::testing::Test {
protected:
    // Runs after every test, so tests that never call finish still release their camera.
    void TearDown() override { finish(); }

    // Lets go of the camera, so that a case of a table can start another.
    void finish() {
        // The link is closed before the camera it talks to is destroyed. Both pointers are then
        // nulled, so TearDown running after a table test's own last finish closes nothing twice.
        if (link) kx_sim_legacy_link_close(link);
        if (camera) kx_sim_legacy_camera_destroy(camera);
        link = nullptr;
        camera = nullptr;
        // Zeroes the forced camera counts for each type value from FRAMEGRABBER through USB, so a
        // later start does not see counts left by an earlier case.
        for (int type = KX_SIM_LEGACY_FRAMEGRABBER; type <= KX_SIM_LEGACY_USB; ++type)
            kx_sim_legacy_force_camera_count(type, 0, 0);
    }

    // Static, so a test can build and edit a config before or between starts. The simulator fills
    // in its defaults for the chosen interface, which is USB unless another is given.
    static kx_sim_legacy_camera_config config_for(int interface_type = KX_SIM_LEGACY_USB) {
        kx_sim_legacy_camera_config config;
        kx_sim_legacy_camera_default_config(&config, interface_type);
        return config;
    }

    // Makes, plugs and links the camera.
    void start(const kx_sim_legacy_camera_config& config) {
        // reason receives the simulator's explanation when creation fails, and the assertion
        // prints it. A failing ASSERT here returns from start only, not from the test that called
        // it.
        char reason[256] = "";
        camera = kx_sim_legacy_camera_create(&config, reason, sizeof reason);
        ASSERT_NE(camera, nullptr) << reason;
        ASSERT_EQ(kx_sim_legacy_camera_plug(camera), 1);
        // The link is found the way a library would find it: by interface type and the port the
        // plugged camera reports.
        link = kx_sim_legacy_link_open(config.interface_type, kx_sim_legacy_camera_port(camera));
        ASSERT_NE(link, nullptr);
    }
    void start() { start(config_for()); }

    void send(const Bytes& bytes) {
        // The whole request must be accepted in one call; a partial send fails the test instead of
        // being retried.
        ASSERT_EQ(kx_sim_legacy_link_send(link, bytes.data(), static_cast<unsigned>(bytes.size())), bytes.size());
    }
    std::optional<Register_reply> exchange(const Bytes& request) {
        send(request);
        return receive_register_reply(link);
    }
    std::optional<std::string> ask(const std::string& text) {
        send(text_request(text));
        return receive_text(link);
    }
    std::uint32_t camera_register(int index) {
        unsigned value = 0;
        // Reads the register straight from the simulated camera rather than over the link, so it
        // shows what a request really changed. On failure it records a non-fatal error and returns
        // 0.
        EXPECT_EQ(kx_sim_legacy_camera_register(camera, index, &value), 1) << "register " << index;
        return value;
    }
    std::vector<std::string> requests() {
        std::vector<std::string> out;
        char text[512];
        // The simulator's log of received requests, oldest first, each copied out through a
        // 512-byte buffer.
        for (int i = 0; i < kx_sim_legacy_camera_request_count(camera); ++i) {
            kx_sim_legacy_camera_request_at(camera, i, text, sizeof text);
            out.emplace_back(text);
        }
        return out;
    }

    kx_sim_legacy_camera* camera = nullptr;
    kx_sim_legacy_link* link = nullptr;
};

}  // namespace legacy_test
