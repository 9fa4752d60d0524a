#include "camera_device/camera.h"

#include "camera_device/frame_assembler.h"
#include "camera_device/module_log.h"
#include "camera_device/transport.h"
#include "platform/event.h"

namespace camera_device {

// Reads the DATA stream unit by unit until a read fails (the device was
// closed or left the bus); a frame being gathered then is dropped.
void acq_function(std::uint64_t argument)
{
    auto& camera = *reinterpret_cast<t_camera*>(argument);
    const Transport* t = transport();
    Frame_assembler assembler;
    Unit unit(camera.unit.data(), unit_words);
    std::optional<Frame_run> run;  // the run of the frame being gathered, fixed at its start
    while (t && t->dev_read(camera.device, DEV_CHANNEL_DATA, static_cast<int>(unit_bytes), camera.unit.data(),
                            platform::infinite_wait)) {
        if (Frame_assembler::starts_frame(unit)) {
            auto block = read_metadata_block(unit);
            run = block ? camera.slots.frame_started(block->frame_count) : std::nullopt;
        }
        auto frame = assembler.feed(unit, run ? std::optional(run->geometry) : std::nullopt);
        if (frame)
            camera.slots.deliver(*run, *frame);
    }
    MODULE_LOG("acq_function() - drv->read() failed\n");
    camera.acquiring = false;
    // A camera that left sends no frame any more: polls must not wait for one.
    // A device being closed (which ended the read) is not asked.
    platform::Gate_call asking(camera.calls);
    if (asking && !camera_on_bus(camera))
        camera.slots.camera_left();
}

}  // namespace camera_device
