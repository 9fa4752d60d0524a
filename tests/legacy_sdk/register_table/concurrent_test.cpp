// Exchanges of one table from several threads never interleave on the wire,
// and tables of different cameras run side by side.
#include "register_table/sync_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/legacy_sdk/support/link_camera.h"

namespace {

constexpr int rounds = 200;

// Holds a register and the value the simulated camera holds for it.
struct Expected_read {
    int index;
    std::uint32_t value;
};

// Each thread reads its own register over and over; a wrong answer means
// another thread's reply was taken.
int wrong_answers(oru::SyncTable& table, const std::vector<Expected_read>& reads)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (const Expected_read& read : reads)
        readers.emplace_back([&table, &wrong, read] {
            for (int i = 0; i < rounds; ++i) {
                std::uint32_t value = 0;
                if (!table.Get(read.index, &value) || value != read.value)
                    ++wrong;
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    // The count is returned only after every reader has joined.
    return wrong;
}

TEST(ConcurrentTable, ReadsFromFourThreadsEachGetTheirOwnReply)
{
    Simulated_camera sim(Simulated_camera::usb_config());
    Fake_time time;
    Link_camera interface(sim.link(), &time);
    oru::SyncTable table("camera 0", time);
    table.SetCamera(&interface);
    // The four registers hold distinct values, so a reply taken by another thread shows as wrong.
    EXPECT_EQ(wrong_answers(table, {{oru::H_SIZE, 640}, {oru::V_SIZE, 480}, {oru::BITS_PER_PIXEL, 14},
                                    {oru::SENSOR_TAPS_IDX, 0}}),
              0);
    // Each Get makes one request: 4 threads x 200 rounds = 800 requests, with no reply served from
    // a held copy.
    EXPECT_EQ(sim.requests().size(), 4u * rounds);
}

TEST(ConcurrentTable, TablesOfTwoCamerasExchangeAtTheSameTime)
{
    kx_sim_legacy_camera_config wide = Simulated_camera::usb_config();
    // The second camera's width of 1024 tells its replies apart from the first camera's 640.
    wide.sensor_width = 1024;
    Simulated_camera first(Simulated_camera::usb_config());
    Simulated_camera second(wide);
    Fake_time time;
    Link_camera first_interface(first.link(), &time);
    Link_camera second_interface(second.link(), &time);
    oru::SyncTable first_table("camera 0", time);
    oru::SyncTable second_table("camera 1", time);
    first_table.SetCamera(&first_interface);
    second_table.SetCamera(&second_interface);
    std::atomic<int> wrong{0};
    // Both tables run their readers at once, each adding into wrong.
    std::thread other([&] { wrong += wrong_answers(second_table, {{oru::H_SIZE, 1024}}); });
    wrong += wrong_answers(first_table, {{oru::H_SIZE, 640}});
    other.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
