// A TapBalance speaking to a simulated legacy camera over its text protocol,
// and what the tests compare it with: the camera's flash and requests, and
// images put through reference LUTs.
#pragma once

#include "legacy_sdk/tap_balance/tap_balance.h"
#include "tests/legacy_sdk/support/link_camera.h"
#include "tests/legacy_sdk/tap_balance/reference_translation.h"
#include "tests/legacy_sdk/tap_balance/table_maker.h"
#include "text_protocol/text_protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A 4-tap camera whose flash has pages of 64 bytes: rows of 20 bytes after
// the 57-byte directory cross page ends.
inline kx_sim_legacy_camera_config small_page_camera(int taps = 4, int rows = 10, int pages = 64)
{
    kx_sim_legacy_camera_config config = Simulated_camera::usb_config();
    config.sensor_width = 64;
    config.sensor_height = 32;
    config.bit_depth = 12;
    config.taps = taps;
    config.tap_table_rows = rows;
    config.flash_page_size = 64;
    config.flash_pages = pages;
    return config;
}

// Levels 0 to 1800 mV and gains around 1 that differ per tap, row and table.
inline tap_balance::TapBalanceTable measured_table(int rows, int taps, int selection)
{
    std::vector<float> mV;
    for (int row = 0; row < rows; ++row)
        mV.push_back(1800.0f * row / (rows - 1));
    std::vector<Gain_line> lines;
    for (int tap = 0; tap < taps; ++tap)
        lines.push_back({0.9f + 0.05f * tap + 0.02f * selection, (tap % 2 ? 1.0f : -1.0f) * 0.00004f * (tap + 1)});
    return table_of(mV, lines);
}

class Tap_balance_camera : public ::testing::Test {
protected:
    void start(const kx_sim_legacy_camera_config& config)
    {
        sim = std::make_unique<Simulated_camera>(config);
        interface = std::make_unique<Link_camera>(sim->link(), &time);
        protocol.SetCamera(interface.get());
        tap_balance.SetTextProtocol(&protocol);
        ASSERT_TRUE(tap_balance.SetBitsPerPixel(12));
    }

    // Replaces a table in the camera's flash (directory and hashes laid out anew).
    void set_camera_table(int selection, const tap_balance::TapBalanceTable& table)
    {
        std::vector<float> gains;
        for (int tap = 0; tap < table.num_taps; ++tap)
            gains.insert(gains.end(), table.gain[tap].begin(), table.gain[tap].end());
        ASSERT_EQ(kx_sim_legacy_camera_set_tap_table(sim->camera(), selection, table.num_rows, table.num_taps,
                                                    table.mV.data(), gains.data()),
                  1);
    }

    std::vector<std::uint8_t> flash(int address, int count)
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        EXPECT_EQ(kx_sim_legacy_camera_flash_read(sim->camera(), address, bytes.data(), count), 1);
        return bytes;
    }

    // Text requests the camera received from the index-th on.
    std::vector<std::string> requests_from(std::size_t first) const
    {
        std::vector<std::string> all = sim->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
    }

    ::testing::AssertionResult translates_like(int selection, const tap_balance::TapBalanceTable& table, int taps = 4)
    {
        return ::translates_like(tap_balance, selection, table, taps);
    }

    std::unique_ptr<Simulated_camera> sim;
    Fake_time time;
    std::unique_ptr<Link_camera> interface;
    oru::TextProtocol protocol{"camera 0", time};
    oru::TapBalance tap_balance{"camera 0"};
};
