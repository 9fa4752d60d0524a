// The monochrome road: every image the application takes is unpacked, put in
// tap order and balanced, cut to the region of interest, binned and averaged
// in place before it is handed out.
#include <memory>
#include <mutex>
#include <span>

#include "camera_control/interface_types.h"
#include "camera_control/oru_camera_control.h"
#include "legacy_sdk/post_processing/binning.h"
#include "legacy_sdk/post_processing/sub_image.h"
#include "legacy_sdk/post_processing/tap_reorder.h"
#include "legacy_sdk/post_processing/unpack_12bit.h"
#include "logging/oru_log.h"
#include "logging/scoped_timer.h"

namespace oru {
namespace {

// Only width and height are carried; the byte and pixel counts stay on the image.
post_processing::Geometry geometry_of(const OruImage& image) { return {image.width, image.height}; }

constexpr const char* separator = "-------------------------------------------------------------------\n";

void log_separator_lines(const kx::Logger_record& logger)
{
    ORU_LOG(logger, log_trace, "\n%s", separator);
    ORU_LOG(logger, log_trace, "%s", separator);
}

void recount(OruImage& image)
{
    // The counts are recomputed from the new size; for example 640 x 480 at 2 bytes per pixel
    // gives 307200 pixels and 614400 bytes.
    image.pixel_count = image.width * image.height;
    image.byte_count = image.pixel_count * image.bytes_per_pixel;
}

}  // namespace

bool OruCameraControlImpl::PostProcessImage(OruImage* image)
{
    ORU_SCOPED_TIMER("PostProcessImage", m_ImplLogger);
    // The geometry recorded when this image was filled is used, not the current settings, so a
    // change made meanwhile cannot reshape it.
    const std::shared_ptr<const Capture_geometry> geometry = m_CaptureGeometries.take(image);
    const Tap_scratch_pool::Lease scratch = m_TapScratches.take();
    // A tap-balance failure is only logged: the sub-image, binning and averaging steps still run,
    // and the call answers true.
    if (!PostProcessTapBalance(image, *geometry, *scratch))
        ORU_LOG(m_ImplLogger, log_error, "Failed to tap balance the image!");
    PostProcessSubImage(image, geometry->x0, geometry->y0, geometry->x1, geometry->y1);
    PostProcessBinning(image, geometry->vertical_factor, geometry->horizontal_factor);
    if (m_ImageAvgFrameCountMax > 0) PostProcessAverageImage(image, *geometry);
    return true;
}

bool OruCameraControlImpl::PostProcessTapBalance(OruImage* image, const Capture_geometry& geometry,
                                                 Tap_scratch& scratch)
{
    ORU_SCOPED_TIMER("PostProcessTapBalance", m_ImplLogger);
    const std::uint32_t taps = geometry.taps;
    // A null image fails. One tap or fewer leaves nothing to reorder or balance, so the call
    // answers true.
    if (image == nullptr || taps <= 1) return image != nullptr;
    // Cameras other than Camera Link and USB send packed 12-bit samples, which are unpacked before
    // the taps are reordered.
    if (!is_link_or_usb(m_Camera->GetInterfaceType()) && !Unpack12BitImage(image, scratch.samples)) return false;
    if (!ReorderTapPixels(image, taps, scratch)) return false;
    const std::uint32_t clock = geometry.readout_rate_mhz;
    // Balancing runs only at 20 or 40 MHz, using table 0 or 1 respectively. Other clocks keep the
    // reordered pixels unbalanced.
    if (clock == 20 || clock == 40)
        m_TapBalance.TranslatePixels(static_cast<int>(image->width), static_cast<int>(image->height),
                                     static_cast<int>(taps), clock == 20 ? 0 : 1, image->pixel_buffer);
    return true;
}

bool OruCameraControlImpl::Unpack12BitImage(OruImage* image, Sample_scratch& scratch)
{
    const std::size_t samples = geometry_of(*image).samples();
    // Unpacked samples take 2 bytes each; for example 1024 x 1024 needs 2097152 bytes. They must
    // fit buffer_size because the scratch trades places with the image's buffer.
    const std::uint64_t bytes = std::uint64_t{samples} * 2;
    if (bytes > image->buffer_size || !scratch.reserve(static_cast<std::uint32_t>(bytes), *image)) {
        ORU_LOG(m_ImplLogger, log_error, "***ERROR***: no room to unpack %d samples", static_cast<int>(samples));
        return false;
    }
    post_processing::unpack_12bit(reinterpret_cast<const std::uint8_t*>(image->pixel_buffer), scratch.samples(),
                                  samples, platform::cpu_features());
    scratch.trade_with(*image);
    // byte_count now counts the 2-byte unpacked samples instead of the packed ones.
    image->byte_count = static_cast<std::uint32_t>(bytes);
    return true;
}

bool OruCameraControlImpl::ReorderTapPixels(OruImage* image, std::uint32_t taps, Tap_scratch& scratch)
{
    const post_processing::Geometry geometry = geometry_of(*image);
    if (taps == 2) {
        // Two taps are reordered in place with a single row of scratch, which only ever grows.
        if (scratch.row.size() < image->width) scratch.row.resize(image->width);
        return post_processing::reorder_two_taps(image->pixel_buffer, geometry, scratch.row, platform::cpu_features());
    }
    // Tap counts other than 2 and 4 are left in the order they came.
    if (taps != 4) return true;
    const std::uint64_t bytes = std::uint64_t{geometry.samples()} * 2;
    // Four taps need a whole frame of scratch samples, which then becomes the image's buffer.
    if (bytes > image->buffer_size || !scratch.samples.reserve(static_cast<std::uint32_t>(bytes), *image)) return false;
    post_processing::reorder_four_taps(image->pixel_buffer, geometry,
                                       std::span<std::uint16_t>(scratch.samples.samples(), geometry.samples()),
                                       platform::cpu_features());
    scratch.samples.trade_with(*image);
    return true;
}

bool OruCameraControlImpl::PostProcessSubImage(OruImage* image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                               std::int32_t y1)
{
    ORU_SCOPED_TIMER("PostProcessSubImage", m_ImplLogger);
    if (image == nullptr) return false;
    const std::uint32_t type = m_Camera->GetInterfaceType();
    const post_processing::Geometry geometry = geometry_of(*image);
    post_processing::Sub_image_plan plan;
    if (is_link_or_usb(type)) {
        ORU_LOG(m_ImplLogger, log_trace,
                "PostProcessSubImage(): image_w:%d image_h:%d, [%d:%d, %d:%d] roi_width:%d  roi_height:%d\n",
                static_cast<int>(image->width), static_cast<int>(image->height), x0, x1, y0, y1,
                static_cast<int>(static_cast<std::uint32_t>(x1 - x0)), static_cast<int>(static_cast<std::uint32_t>(y1 - y0)));
        // Camera Link and USB cameras read the region's lines themselves, so their plan is built
        // from the readout window.
        plan = post_processing::readout_window_plan(geometry, x0, y0, x1, y1);
    } else if (type == CAMERA_TYPE_ORU_ETHERNET) {
        plan = post_processing::ethernet_window_plan(geometry, x0, y0, x1, y1);
    }
    // Without a region there is nothing to cut, and the plan's own result is returned. The other
    // interface types build no plan here.
    if (!plan.region) return plan.result;
    const post_processing::Region region = *plan.region;
    if (region.height < image->height) {
        ORU_LOG(m_ImplLogger, log_trace, "PostProcessImage(): roi_height:%d != image->h:%d",
                static_cast<int>(region.height), static_cast<int>(image->height));
        ORU_LOG(m_ImplLogger, log_trace, "PostProcessImage(): memcpy(dst, src, num_bytes:%d)  image(size_in_bytes:%d)",
                static_cast<int>(image->width * region.height * 2), static_cast<int>(image->byte_count));
    }
    post_processing::cut_region(image->pixel_buffer, image->width, region);
    image->width = region.width;
    image->height = region.height;
    // Only non-Link, non-USB images get their pixel and byte counts recomputed after the cut.
    if (!is_link_or_usb(type)) recount(*image);
    return true;
}

bool OruCameraControlImpl::PostProcessBinning(OruImage* image, std::int32_t vertical, std::int32_t horizontal)
{
    if (image == nullptr) return false;
    // Factors of 1 or less in both directions mean no binning.
    if (vertical <= 1 && horizontal <= 1) return true;
    // Binning works only on 2-byte pixels.
    if (image->bytes_per_pixel != 2) return false;
    const std::optional<post_processing::Geometry> binned =
        post_processing::bin(image->pixel_buffer, geometry_of(*image), vertical, horizontal, image->bits_per_pixel,
                             platform::cpu_features());
    if (!binned) return false;
    image->width = binned->width;
    image->height = binned->height;
    if (!is_link_or_usb(m_Camera->GetInterfaceType())) recount(*image);
    return true;
}

bool OruCameraControlImpl::PostProcessAverageImage(OruImage* image, const Capture_geometry& geometry)
{
    ORU_SCOPED_TIMER("PostProcessAverageImage", m_ImplLogger);
    if (image == nullptr) return false;
    std::lock_guard<std::mutex> hold(m_AverageLock);
    // With averaging off, or no ring made yet, the image passes through unaveraged and the call
    // answers true.
    if (m_ImageAvgFrameCountMax == 0 || !m_FrameAverage.has_ring()) return true;
    // The mean is of one view: frames of another region, binning or taps
    // would blend two scenes, even where the sizes agree.
    if (m_AveragedGeometry != geometry) {
        m_FrameAverage.restart();
        m_AveragedGeometry = geometry;
    }
    log_separator_lines(m_ImplLogger);
    // The image is added to the ring, and the running mean is written back into its pixels.
    m_FrameAverage.add(image->pixel_buffer, geometry_of(*image), platform::cpu_features());
    ORU_LOG(m_ImplLogger, log_trace, "m_ImageAvgFrameCount:%4d  m_ImageAvgFrameIndex:%4d ",
            static_cast<int>(m_FrameAverage.count()), static_cast<int>(m_FrameAverage.index()));
    log_separator_lines(m_ImplLogger);
    return true;
}

std::uint32_t OruCameraControlImpl::UpdateImageAvgBuffer()
{
    log_separator_lines(m_ImplLogger);
    ORU_LOG(m_ImplLogger, log_trace, " ENTER");
    std::lock_guard<std::mutex> hold(m_AverageLock);
    if (m_ImageAvgFrameCountMax == 0) {
        ORU_LOG(m_ImplLogger, log_trace, "m_ImageAvgFrameCountMax == 0");
        return 0;
    }
    // The ring is made once, holding up to m_ImageAvgFrameCountMax frames of sensor_width x
    // sensor_height samples, for example 8 frames of 2048 x 2048 samples each. An existing ring is
    // kept as it is.
    if (!m_FrameAverage.has_ring() &&
        !m_FrameAverage.make_ring(m_ImageAvgFrameCountMax,
                                  std::size_t{m_CameraState.sensor_width} * m_CameraState.sensor_height)) {
        // A failed allocation turns averaging off, so later images skip the averaging step.
        m_ImageAvgFrameCountMax = 0;
        ORU_LOG(m_ImplLogger, log_error, "malloc() failed");
        return 1;
    }
    ORU_LOG(m_ImplLogger, log_trace, "returning true");
    return 0;
}

}  // namespace oru
