/*
 * Prints every parameter an opened camera reports, one labelled line each, in seven sections that
 * print_camera runs in a fixed order. Each getter's status goes through ok, which prints a failure
 * with the thread's last error text; that line is then skipped and the rest still print.
 * Enumeration values are turned into text through small value-to-name tables read by name_in. Some
 * sections first check a capability (data rate, EEP, gain range, black level, sensor type), so a
 * feature the camera lacks prints nothing at all instead of an error.
 */
#include "print_camera.h"

#include "kx_camera_sdk.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

using Names = std::initializer_list<std::pair<int, const char*>>;

// Linear search where the first matching number wins; a value missing from the table gives
// "(unknown)", so a status of 2 looked up in on_off prints "(unknown)".
const char* name_in(Names names, int value)
{
    for (const auto& [number, name] : names)
        if (number == value)
            return name;
    return "(unknown)";
}

const Names on_off = {{0, "off"}, {1, "on"}};
const Names yes_no = {{0, "no"}, {1, "yes"}};
// Lists KX_CAMERA_USB_UNKNOWN on purpose, so port type 3 prints "unknown", while a value outside
// 0..3 prints the fallback "(unknown)".
const Names usb_ports = {{KX_CAMERA_USB_1_0, "USB 1.0"}, {KX_CAMERA_USB_2_0, "USB 2.0"},
                         {KX_CAMERA_USB_3_0, "USB 3.0"}, {KX_CAMERA_USB_UNKNOWN, "unknown"}};
const Names operation_modes = {{KX_CAMERA_OPERATION_MODE_SOFTWARE_TRIGGERED, "software-triggered"},
                               {KX_CAMERA_OPERATION_MODE_HARDWARE_TRIGGERED, "hardware-triggered"},
                               {KX_CAMERA_OPERATION_MODE_BULB, "bulb"}};
const Names polarities = {{KX_CAMERA_TRIGGER_POLARITY_ACTIVE_HIGH, "active high"},
                          {KX_CAMERA_TRIGGER_POLARITY_ACTIVE_LOW, "active low"}};
// Only the two rates the camera can offer; the reserved values 0 and 1 print as "(unknown)".
const Names data_rates = {{KX_CAMERA_DATA_RATE_FPS_30, "30 frames/s"}, {KX_CAMERA_DATA_RATE_FPS_50, "50 frames/s"}};
const Names eep_states = {{KX_CAMERA_EEP_OFF, "off"}, {KX_CAMERA_EEP_ON_ACTIVE, "on, active"},
                          {KX_CAMERA_EEP_ON_INACTIVE, "on, inactive"}, {KX_CAMERA_EEP_ON_BULB, "on, bulb"}};
const Names interfaces = {{KX_CAMERA_COMMUNICATION_USB, "USB"}};
const Names sensor_types = {{KX_CAMERA_SENSOR_MONOCHROME, "monochrome"}, {KX_CAMERA_SENSOR_BAYER, "Bayer colour"},
                            {KX_CAMERA_SENSOR_MONOCHROME_POLARIZED, "monochrome, polarised"}};
const Names filter_phases = {{KX_CAMERA_CFA_RED, "red"}, {KX_CAMERA_CFA_BLUE, "blue"},
                             {KX_CAMERA_CFA_GREEN_LEFT_OF_RED, "green left of red"},
                             {KX_CAMERA_CFA_GREEN_LEFT_OF_BLUE, "green left of blue"}};
const Names polar_phases = {{KX_CAMERA_POLAR_0, "0 degrees"}, {KX_CAMERA_POLAR_45, "45 degrees"},
                            {KX_CAMERA_POLAR_90, "90 degrees"}, {KX_CAMERA_POLAR_135, "135 degrees"}};

// Two-space indent and the label padded to 30 columns; every printer here uses the same layout, so
// the values line up in one column.
void line(const char* what, const char* text) { std::printf("  %-30s %s\n", what, text); }

// A text getter that cuts its text answers 1, not 0, so ok reports it as status 1 and the cut text
// is not printed.
void print_text(void* camera, const char* what, int (*get)(void*, char*, int))
{
    char text[256];
    if (ok(get(camera, text, sizeof text), what))
        line(what, text);
}

// A number with its unit ("" for a count).
void print_number(void* camera, const char* what, int (*get)(void*, int*), const char* unit = "")
{
    int value = 0;
    // A space goes between value and unit only when there is a unit: 12 with "bits" prints "12
    // bits", 12 with "" prints "12".
    if (ok(get(camera, &value), what))
        std::printf("  %-30s %d%s%s\n", what, value, *unit ? " " : "", unit);
}

void print_range(void* camera, const char* what, int (*get)(void*, int*, int*), const char* unit = "")
{
    int min = 0, max = 0;
    if (ok(get(camera, &min, &max), what))
        std::printf("  %-30s %d .. %d%s%s\n", what, min, max, *unit ? " " : "", unit);
}

// An enumeration value by its name.
void print_named(void* camera, const char* what, int (*get)(void*, int*), Names names)
{
    int value = 0;
    if (ok(get(camera, &value), what))
        line(what, name_in(names, value));
}

// Zero-filled first, so entries the camera leaves unwritten print as 0.000; the nine values print
// as three row-major rows separated by "/".
void print_matrix(void* camera, const char* what, int (*get)(void*, float*))
{
    float m[KX_CAMERA_MATRIX_SIZE] = {};
    if (ok(get(camera, m), what))
        std::printf("  %-30s %6.3f %6.3f %6.3f / %6.3f %6.3f %6.3f / %6.3f %6.3f %6.3f\n", what, m[0], m[1], m[2],
                    m[3], m[4], m[5], m[6], m[7], m[8]);
}

// True only when the query answers 0 and a non-zero value; unlike ok, a failing query prints
// nothing.
bool supported(int (*query)(void*, int*), void* camera)
{
    int answer = 0;
    return query(camera, &answer) == 0 && answer;
}

void print_identity(void* camera)
{
    print_text(camera, "model", kx_camera_get_model);
    print_text(camera, "name", kx_camera_get_name);
    print_text(camera, "serial number", kx_camera_get_serial_number);
    print_text(camera, "firmware version", kx_camera_get_firmware_version);
    // The getter answers 1002 rather than UNKNOWN when the bus speed is unknown, so that case
    // shows as a failure line.
    print_named(camera, "USB port", kx_camera_get_usb_port_type, usb_ports);
    print_named(camera, "communication interface", kx_camera_get_communication_interface, interfaces);
}

void print_timing(void* camera)
{
    long long exposure = 0, min = 0, max = 0;
    // Short-circuit: the range is asked for only if the exposure was read, and the line needs
    // both; long long matches the exposure getters.
    if (ok(kx_camera_get_exposure_time(camera, &exposure), "exposure") &&
        ok(kx_camera_get_exposure_time_range(camera, &min, &max), "exposure range"))
        std::printf("  %-30s %lld us (%lld .. %lld us)\n", "exposure time", exposure, min, max);
    print_number(camera, "frame time", kx_camera_get_frame_time, "us");
    print_number(camera, "sensor readout time", kx_camera_get_sensor_readout_time, "us");
}

void print_geometry(void* camera)
{
    print_number(camera, "sensor width", kx_camera_get_sensor_width, "pixels");
    print_number(camera, "sensor height", kx_camera_get_sensor_height, "pixels");
    double width = 0, height = 0;
    if (ok(kx_camera_get_sensor_pixel_width(camera, &width), "pixel width") &&
        ok(kx_camera_get_sensor_pixel_height(camera, &height), "pixel height"))
        std::printf("  %-30s %.2f x %.2f um\n", "sensor pixel size", width, height);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Both corners are inclusive, so a region of 0..1439 across is 1440 pixels wide.
    if (ok(kx_camera_get_roi(camera, &x1, &y1, &x2, &y2), "roi"))
        std::printf("  %-30s (%d, %d) .. (%d, %d), corners inclusive\n", "region of interest", x1, y1, x2, y2);
    print_number(camera, "bin x", kx_camera_get_binx);
    print_number(camera, "bin y", kx_camera_get_biny);
    print_number(camera, "image width", kx_camera_get_image_width, "pixels");
    print_number(camera, "image height", kx_camera_get_image_height, "pixels");
    print_number(camera, "bytes per pixel", kx_camera_get_sensor_pixel_size_bytes, "bytes");
    print_number(camera, "bit depth", kx_camera_get_bit_depth, "bits");
}

void print_triggering(void* camera)
{
    int frames = 0;
    // Zero means frames run until disarmed, so it is printed as text and not as 0.
    if (ok(kx_camera_get_frames_per_trigger_zero_for_unlimited(camera, &frames), "frames per trigger")) {
        if (frames == 0)
            line("frames per trigger", "unlimited");
        else
            std::printf("  %-30s %d\n", "frames per trigger", frames);
    }
    print_named(camera, "operation mode", kx_camera_get_operation_mode, operation_modes);
    print_named(camera, "trigger polarity", kx_camera_get_trigger_polarity, polarities);
}

void print_switches(void* camera)
{
    print_named(camera, "status LED", kx_camera_get_is_led_on, on_off);
    int rate_supported = 0;
    // Support is asked for FPS_50 only, which answers 1 exactly when the camera has the "fps"
    // feature; without it the rate getter would answer 1002. A failing query is reported, while an
    // answer of 0 skips the line silently.
    if (ok(kx_camera_get_is_data_rate_supported(camera, KX_CAMERA_DATA_RATE_FPS_50, &rate_supported), "data rate") &&
        rate_supported)
        print_named(camera, "data rate", kx_camera_get_data_rate, data_rates);
    // The EEP getter answers 1002 without the "eep" feature; gating it keeps that error out of the
    // output.
    if (supported(kx_camera_get_is_eep_supported, camera))
        print_named(camera, "EEP", kx_camera_get_eep_status, eep_states);
    print_named(camera, "hot-pixel correction", kx_camera_get_is_hot_pixel_correction_enabled, on_off);
    print_number(camera, "hot-pixel threshold", kx_camera_get_hot_pixel_correction_threshold, "counts");
    // This getter is a fixed answer of 0, so this line always prints "no".
    print_named(camera, "cooling", kx_camera_get_is_cooling_supported, yes_no);
}

void print_levels(void* camera)
{
    int min = 0, max = 0;
    // Without the "gain" feature the range comes back as 0 and 0 with status 0, so max > 0 is the
    // test; the range is then read a second time by print_range.
    if (ok(kx_camera_get_gain_range(camera, &min, &max), "gain range") && max > 0) {
        print_number(camera, "gain", kx_camera_get_gain, "steps");
        print_range(camera, "gain range", kx_camera_get_gain_range, "steps");
    }
    int black_level = 0;
    // Checked directly rather than through ok, so a camera without black level (1002) prints
    // neither the value nor an error.
    if (kx_camera_get_black_level(camera, &black_level) == 0) {
        std::printf("  %-30s %d counts\n", "black level", black_level);
        print_range(camera, "black level range", kx_camera_get_black_level_range, "counts");
    }
}

void print_colour(void* camera)
{
    int sensor_type = 0;
    // Without the sensor type, none of the colour facts can be chosen, so the whole section ends
    // here.
    if (!ok(kx_camera_get_camera_sensor_type(camera, &sensor_type), "sensor type"))
        return;
    line("sensor type", name_in(sensor_types, sensor_type));
    if (sensor_type == KX_CAMERA_SENSOR_BAYER) {
        print_named(camera, "colour filter phase", kx_camera_get_color_filter_array_phase, filter_phases);
        print_matrix(camera, "white balance matrix", kx_camera_get_default_white_balance_matrix);
        print_matrix(camera, "colour correction matrix", kx_camera_get_color_correction_matrix);
        // The getter takes no size and writes at most KX_CAMERA_COLOR_SPACE_SIZE bytes; a cut text
        // answers 1 and is not printed.
        char space[KX_CAMERA_COLOR_SPACE_SIZE] = {};
        if (ok(kx_camera_get_camera_color_correction_matrix_output_color_space(camera, space), "colour space"))
            line("output colour space", space);
    }
    if (sensor_type == KX_CAMERA_SENSOR_MONOCHROME_POLARIZED)
        print_named(camera, "polarisation phase", kx_camera_get_polar_phase, polar_phases);
}

}  // namespace

// The last error text is valid only until the thread's next API call; because ok is evaluated
// right after the getter returns, the text printed belongs to that getter.
bool ok(int status, const char* what)
{
    if (status != 0)
        std::printf("  %s: status %d, %s\n", what, status, kx_camera_get_last_error());
    return status == 0;
}

// Uses the same table as the USB port line, so 3 gives "unknown".
const char* usb_port_name(int port_type) { return name_in(usb_ports, port_type); }

// Sections are independent: a failed getter only drops its own line (or, for the sensor type, the
// colour section), never the sections after it.
void print_camera(void* camera)
{
    print_identity(camera);
    print_timing(camera);
    print_geometry(camera);
    print_triggering(camera);
    print_switches(camera);
    print_levels(camera);
    print_colour(camera);
}
