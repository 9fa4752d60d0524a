// The colour road: a colour camera's Bayer mosaic goes through the first
// monochrome steps, the demosaic, the scratchpad pipeline when the
// application asks for it, and the camera pipeline to its output format.
#include <algorithm>

#include "camera_control/log_address.h"
#include "camera_control/oru_camera_control.h"
#include "image_pool/page_buffer.h"
#include "legacy_sdk/colour/color_transform_dispatch.h"
#include "legacy_sdk/demosaic/demosaic.h"
#include "logging/oru_log.h"
#include "logging/scoped_timer.h"

namespace oru {
namespace {

constexpr std::uint32_t colour_steps_skipped = 19;

// Output formats whose samples are packed bytes rather than 16-bit triples.
bool packs_bytes(std::uint32_t output_format) { return output_format == 1 || output_format == 2; }

std::uint32_t pixels_of(const OruImage& image) { return image.width * image.height; }

// Sample v of channel c becomes the low 16 bits of entry v x 3 + c; samples
// beyond the table take its last entry.
void look_up(std::uint16_t* samples, std::size_t count, std::size_t stride, std::uint32_t channel,
             const Channel_table& table)
{
    const std::uint32_t last = table.entries - 1;
    const std::uint32_t* entries = table.values.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t& sample = samples[i * stride];
        const std::uint32_t index = std::min<std::uint32_t>(sample, last) * channel_table_channels + channel;
        sample = static_cast<std::uint16_t>(entries[index]);
    }
}

void look_up_interleaved(std::uint16_t* colour, std::uint32_t pixels, const Channel_table& table)
{
    for (std::uint32_t channel = 0; channel < channel_table_channels; ++channel)
        look_up(colour + channel, pixels, channel_table_channels, channel, table);
}

void look_up_planes(const OruColorImage::Planes& planes, std::uint32_t pixels, const Channel_table& table)
{
    std::uint16_t* const plane[channel_table_channels] = {planes.plane0, planes.plane1, planes.plane2};
    for (std::uint32_t channel = 0; channel < channel_table_channels; ++channel)
        look_up(plane[channel], pixels, 1, channel, table);
}

}  // namespace

OruColorImage* OruCameraControlImpl::PostProcessColorImage(std::uint32_t mode, OruColorImage* image)
{
    ORU_SCOPED_TIMER("PostProcessColorImage", m_ImplLogger);
    // A pool record keeps the count of the last image it carried: this one
    // has no colour output until a colour step makes it.
    image->color_byte_count = 0;
    const std::shared_ptr<const Capture_geometry> geometry = m_CaptureGeometries.take(image);
    {
        const Tap_scratch_pool::Lease scratch = m_TapScratches.take();
        PostProcessTapBalance(image, *geometry, *scratch);
    }
    const bool colour_steps = geometry->x_bin == 1 && geometry->y_bin == 1;
    if (!PostProcessSubImage(image, geometry->x0, geometry->y0, geometry->x1, geometry->y1))
        ORU_LOG(m_ImplLogger, log_information, "ROI processing was not done!");
    if (m_ImageAvgFrameCountMax > 0) PostProcessAverageImage(image, *geometry);
    if (!EnsureColorBuffer(image)) {
        ORU_LOG(m_ImplLogger, log_error, "***ERROR***: no memory for the colour buffer");
        return image;
    }
    if (!colour_steps) {
        ORU_LOG(m_ImplLogger, log_trace,
                "The color pipeline has been deactivated because xbin > 1 and/or ybin > 1 with a single sensor camera!");
        m_LastError = colour_steps_skipped;
        return image;
    }
    // Without demosaiced samples the pipelines would read planes never
    // written; the image goes out with no colour output.
    if (!DemosaicColorImage(image, mode, *geometry) || mode != ORU_COLOR_IMAGE_FULL) return image;
    if (m_Callbacks.current().scratch_pad != nullptr && !RunScratchPad(image, mode, *geometry)) return image;
    m_CameraPipeline.CommitPending();
    const Active_color_stage stage = m_CameraPipeline.ActiveStage();
    if (!ApplyInputLinearization(image, stage.input_table.get()))
        ORU_LOG(m_ImplLogger, log_error, "Color input linearization step failed!");
    if (!ApplyColorTransform(image, stage.transform))
        ORU_LOG(m_ImplLogger, log_error, "Color transform step failed!");
    if (!ApplyOutputNonLinearization(image, stage.output_table.get(), stage.transform.output_format))
        ORU_LOG(m_ImplLogger, log_error, "Color output non-linearization step failed!");
    return image;
}

bool OruCameraControlImpl::RunScratchPad(OruColorImage* image, std::uint32_t mode, const Capture_geometry& geometry)
{
    m_ScratchPadPipeline.CommitPending();
    Colour_takes::Take take(m_ColourTakes, image);
    m_Callbacks.call([image](const Application_callback_set& set) {
        if (set.scratch_pad != nullptr) set.scratch_pad(image, set.scratch_pad_context);
    });
    if (!take.scratch_pad_ran()) return true;
    const bool demosaiced = DemosaicColorImage(image, mode, geometry);
    ORU_LOG(m_ImplLogger, log_trace, "Demosaic again because of scratchpad pipeline invocation!");
    return demosaiced;
}

bool OruCameraControlImpl::DemosaicColorImage(OruColorImage* image, std::uint32_t mode,
                                              const Capture_geometry& geometry)
{
    const demosaic::Mosaic mosaic{image->pixel_buffer, image->width, image->height, static_cast<int>(m_CfaPhase),
                                  {geometry.x_origin, geometry.y_origin}};
    bool demosaiced = false;
    // The planar demosaic leaves the colour buffer to the transform.
    const bool planar = m_UseAvx2 && mode == ORU_COLOR_IMAGE_FULL;
    if (planar) {
        const OruColorImage::Planes& planes = image->planes;
        demosaiced = AllocatePlanes(image->planes, pixels_of(*image)) &&
                     demosaic::demosaic_planar(mosaic, {{planes.plane0, planes.plane1, planes.plane2}},
                                               platform::cpu_features());
    } else {
        demosaiced = demosaic::demosaic_interleaved(mosaic, image->color_buffer);
    }
    if (!demosaiced) {
        ORU_LOG(m_ImplLogger, log_error, "Failed to demosaic the color image!");
        image->color_byte_count = 0;
    } else if (!planar) {
        image->color_byte_count = pixels_of(*image) * 3 * sizeof(std::uint16_t);
    }
    return demosaiced;
}

bool OruCameraControlImpl::EnsureColorBuffer(OruColorImage* image)
{
    // Three 16-bit samples a pixel. The capacity is kept apart from the
    // output's size, so a smaller 8-bit output does not make the next image
    // allocate again.
    const std::uint64_t bytes = std::uint64_t{image->pixel_count} * 3 * sizeof(std::uint16_t);
    if (image->color_buffer == nullptr || image->color_buffer_capacity < bytes) {
        release_page_buffer(image->color_buffer);
        image->color_buffer = static_cast<std::uint16_t*>(allocate_page_buffer(bytes));
        image->color_buffer_capacity = image->color_buffer != nullptr ? static_cast<std::uint32_t>(bytes) : 0;
    }
    return image->color_buffer != nullptr;
}

bool OruCameraControlImpl::ApplyInputLinearization(OruColorImage* image, const Channel_table* table)
{
    ORU_SCOPED_TIMER("ApplyInputLinearization", m_ImplLogger);
    if (table == nullptr) return true;
    if (table->channels != channel_table_channels) return false;
    // The table acts on what the transform reads: the planes on the vector road.
    if (m_UseAvx2)
        look_up_planes(image->planes, pixels_of(*image), *table);
    else
        look_up_interleaved(image->color_buffer, pixels_of(*image), *table);
    return true;
}

bool OruCameraControlImpl::ApplyColorTransform(OruColorImage* image, const Color_transform_settings& transform)
{
    ORU_SCOPED_TIMER("ApplyColorTransform", m_ImplLogger);
    ORU_LOG(m_ImplLogger, log_trace, "ApplyColorTransform called for pipeline: %x", log_address(&transform));
    const std::uint32_t pixels = pixels_of(*image);
    if (transform.output_table_flag)
        ApplyColorTransformLut(transform, image->color_buffer, image->planes, pixels);
    else
        ApplyColorTransformLinear(transform, image->color_buffer, image->planes, pixels);
    image->color_byte_count = pixels * (transform.output_format == 1   ? 3
                                        : transform.output_format == 2 ? 4
                                                                       : 3 * sizeof(std::uint16_t));
    return true;
}

bool OruCameraControlImpl::ApplyOutputNonLinearization(OruColorImage* image, const Channel_table* table,
                                                       std::uint32_t output_format)
{
    ORU_SCOPED_TIMER("ApplyOutputNonLinearization", m_ImplLogger);
    if (table == nullptr) return true;
    if (table->channels != channel_table_channels) return false;
    // Packed 8-bit output holds no 16-bit triples to look up.
    if (packs_bytes(output_format)) return true;
    look_up_interleaved(image->color_buffer, pixels_of(*image), *table);
    return true;
}

bool OruCameraControl::ScratchPadPostProcessImage(OruColorImage* image)
{
    const Frame frame(*this);
    return ScratchPadPostProcessImageImpl(image);
}

bool OruCameraControlImpl::ScratchPadPostProcessImageImpl(OruColorImage* image)
{
    // Only the image of a scratchpad callback holds the samples the pipeline
    // reads, and only until the pipeline rewrote them: a demosaic-only image
    // has no planes on the vector road, and an image handed out holds the
    // output format. On another thread the call could outlast the callback
    // and rewrite the image under the camera pipeline. The claim also has the
    // camera pipeline start again from a fresh demosaic.
    if (image == nullptr || !m_ColourTakes.claim_for_scratch_pad(image)) {
        ORU_LOG(m_ImplLogger, log_error,
                "Scratchpad post-processing refused: the image is not a freshly demosaiced one in a scratchpad "
                "callback on this thread");
        return false;
    }
    const Active_color_stage stage = m_ScratchPadPipeline.ActiveStage();
    if (!ApplyInputLinearization(image, stage.input_table.get())) {
        ORU_LOG(m_ImplLogger, log_error, "Scratchpad input linearization computation failed!");
        return false;
    }
    if (!ApplyColorTransform(image, stage.transform)) {
        ORU_LOG(m_ImplLogger, log_error, "Scratchpad color transform computation failed!");
        return false;
    }
    if (!ApplyOutputNonLinearization(image, stage.output_table.get(), stage.transform.output_format)) {
        ORU_LOG(m_ImplLogger, log_error, "Scratchpad output non-linearization computation failed!");
        return false;
    }
    return true;
}

}  // namespace oru
