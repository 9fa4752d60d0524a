#include "camera_device/camera.h"

#include "camera_device/frame_assembler.h"
#include "camera_device/module_log.h"
#include "camera_device/transport.h"

#include <chrono>
#include <optional>

namespace camera_device {

namespace {

// The count of the frame a unit starts; none when its block cannot be read.
std::optional<std::uint32_t> frame_count(Unit unit)
{
    auto block = read_metadata_block(unit);
    return block ? block->frame_count : std::nullopt;
}

}  // namespace

// Reads the DATA stream unit by unit until a read fails (the device was
// closed or left the bus); a frame being gathered then is dropped. After a
// stop the units are discarded until the stream has been quiet. Every frame
// start is counted, discarded or not: the counts tell the runs apart.
void acq_function(std::uint64_t argument)
{
    auto& camera = *reinterpret_cast<t_camera*>(argument);
    const Transport* t = transport();
    Frame_assembler assembler;
    Unit unit(camera.unit.data(), unit_words);
    std::optional<Frame_run> run;  // the run of the frame being gathered, fixed at its start
    while (t) {
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(camera.drain.read_wait());
        int sent = t->dev_read_counted(camera.device, DEV_CHANNEL_DATA, static_cast<int>(unit_bytes),
                                       camera.unit.data(), static_cast<std::uint32_t>(wait.count()));
        if (sent == T_DEV_READ_TIMED_OUT) {
            camera.drain.read_timed_out();
            continue;
        }
        if (sent == T_DEV_READ_NOT_ASKED) {
            camera.drain.read_not_asked();
            continue;
        }
        if (sent < 0)
            break;
        if (Frame_assembler::starts_frame(unit))
            run = camera.slots.frame_started(frame_count(unit));
        if (camera.drain.discards_unit()) {
            assembler.drop();
            continue;
        }
        auto geometry = run ? std::optional(run->geometry) : std::nullopt;
        auto frame = assembler.feed(unit, static_cast<std::size_t>(sent), geometry);
        if (assembler.unrecognised_start())
            camera.slots.frame_unrecognised();
        if (frame)
            camera.slots.deliver(*run, *frame);
    }
    MODULE_LOG("acq_function() - drv->read() failed\n");
    camera.drain.run_ended();
    // A camera that left sends no frame any more: polls must not wait for one.
    // A device being closed (which ended the read) is not asked.
    platform::Gate_call asking(camera.calls);
    if (asking && !camera_on_bus(camera))
        camera.slots.camera_left();
}

}  // namespace camera_device
