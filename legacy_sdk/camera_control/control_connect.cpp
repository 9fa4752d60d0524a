// What a control learns while its camera connects: model, colour and firmware
// facts, and the tap-balance tables.
#include <cctype>
#include <charconv>
#include <cstring>

#include "camera_control/oru_camera_control.h"
#include "legacy_sdk/colour/camera_colour_facts.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

// Pairs a model code with six clock values; -1 fills the slots a model leaves empty.
// SelectModelClockValues copies the whole array.
struct Model_clocks {
    const char* code;
    std::int64_t values[6];
};

// Tried in order; the first code found anywhere in the model text wins.
constexpr Model_clocks model_clocks[] = {
    {"Q27", {35000000, 63400000, -1, 68900000, 123000000, -1}},
    {"Z906", {34700000, -1, -1, 66500000, -1, -1}},
    {"M613", {34300000, 62000000, 124000000, 64500000, 109000000, 216000000}},
    {"P288", {37000000, 72300000, 144050000, 74900000, 138600000, 278000000}},
};

// Copies a register text into a 64-byte field, always terminated.
void copy_text(char (&field)[64], const char* text)
{
    // Length is capped at 63, so byte 63 stays zero after the memset and longer text is cut.
    const std::size_t length = strnlen(text, sizeof field - 1);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text, length);
}

}  // namespace

// Runs under m_FlashLock and returns 0 on every path. The steps are: tap-balance reset, model and
// colour facts, early-camera fix-up, clocks, then tap tables.
std::uint32_t OruCameraControl::ConnectCommon()
{
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    // What the link broke last time says nothing of the camera's tables.
    if (m_TablesLost.exchange(false))
        m_TapBalance.StartOver();
    else
        m_TapBalance.Reconnected();
    std::uint32_t bits = 0;
    if (m_SyncTable.Get(BITS_PER_PIXEL, &bits)) m_TapBalance.SetBitsPerPixel(static_cast<int>(bits));
    SyncTableAttribute unused;
    // Only the call is made; the attribute it reads is not used.
    m_SyncTable.GetAttribute(V_BIN, &unused);

    char buffer[64] = {};
    if (m_SyncTable.Get(SVN_REVISION, buffer)) copy_text(m_CameraState.firmware_revision, buffer);
    // Cleared between reads so the model text cannot carry revision bytes; ReadColourFacts clears
    // the buffer again.
    std::memset(buffer, 0, sizeof buffer);
    if (m_SyncTable.Get(HW_MODEL, buffer)) copy_text(m_CameraState.model, buffer);
    ReadColourFacts(buffer);

    const std::uint32_t phase = oru::GetCfaPhase(m_SyncTable);
    m_CfaPhase = phase;
    ORU_LOG(m_Logger, log_trace, "CFA Phase: %d", static_cast<int>(phase));
    m_CameraState.bits_per_pixel = 14;
    for (ColorPipeline* pipeline : {&m_CameraPipeline, &m_ScratchPadPipeline}) pipeline->SetInputBitDepth(14);

    // Must follow the revision copy, because the fix-up tests the revision's first character.
    FixUpEarlyCamera();
    // Adds the cached-while-running flag and keeps the flags already set.
    m_SyncTable.SetFlags(BITS_PER_PIXEL, m_SyncTable.GetFlags(BITS_PER_PIXEL) | SYNC_TABLE_FLAG_CACHED_WHILE_RUNNING);

    ORU_LOG(m_Logger, log_trace, "Checking for Interface type\n");
    if (m_Camera->GetInterfaceType() == CAMERA_TYPE_USB) SelectModelClockValues();

    // With tap balance disabled, the connect ends before any tap work.
    if (m_CameraState.tap_balance_enabled == 0) {
        ORU_LOG(m_Logger, log_error, "EXIT");
        return 0;
    }
    SyncTableAttribute taps;
    const bool taps_read = m_SyncTable.GetAttribute(SENSOR_TAPS_IDX, &taps);
    // A camera that has no tap attribute, or one whose max is 0, is taken as single-tap. Only a
    // failure other than a bad index marks the tables lost, so the next connect starts over.
    if (!taps_read || taps.max == 0) {
        // A camera without the register has one tap; one that did not answer may have more.
        if (!taps_read && m_SyncTable.LastExceptionCode() != SYNC_TABLE_EXCEPTION_BAD_INDEX) m_TablesLost = true;
        ORU_LOG(m_Logger, log_information, "EXIT");
        return 0;
    }
    // Writes 0 to CAMERA_STATE before the serial number, FPGA version and tables are read.
    m_SyncTable.Set(CAMERA_STATE, 0u);
    ReadSerialNumber();
    // Stays disabled on the skip path; only LoadTapBalanceTables enables it again.
    m_TapBalance.Enable(false);
    m_TapBalance.SetCameraModel(m_CameraState.model);
    m_TapBalance.SetSerialNumber(m_CameraState.serial_number);

    m_CameraState.fpga_version = ReadFpgaVersion();
    const std::uint32_t type = m_Camera->GetInterfaceType();
    // Skips on framegrabber or USB when the model starts with "Q27v" or the FPGA version is in
    // 1..4095. Version 0, which is what a reply without "FPGA:" gives, does not skip.
    const bool skips_tables = (type == CAMERA_TYPE_ORU_FRAMEGRABBER || type == CAMERA_TYPE_USB) &&
                              (std::strncmp(m_CameraState.model, "Q27v", 4) == 0 ||
                               (m_CameraState.fpga_version >= 1 && m_CameraState.fpga_version <= 4095));
    if (skips_tables) {
        m_CameraState.tap_table_mode = 2;
        return 0;
    }
    // A failed load marks the tables lost, so the next ConnectCommon calls StartOver.
    if (!LoadTapBalanceTables()) m_TablesLost = true;
    return 0;
}

void OruCameraControl::ReadColourFacts(char (&buffer)[64])
{
    std::memset(m_CameraState.color_filter_type, 0, sizeof m_CameraState.color_filter_type);
    std::memset(buffer, 0, sizeof buffer);
    // With no CFA_TYPE the camera is recorded as "mono" and no matrix or colour space is set.
    if (!m_SyncTable.Get(CFA_TYPE, buffer)) {
        copy_text(m_CameraState.color_filter_type, "mono");
        return;
    }
    copy_text(m_CameraState.color_filter_type, buffer);
    double matrix[9];
    GetCameraCorrectionMatrix(m_SyncTable, m_ImplLogger, matrix);
    m_CameraPipeline.SetCameraCorrectionMatrix(matrix);
    m_ScratchPadPipeline.SetCameraCorrectionMatrix(matrix);
    GetDefaultWhiteBalanceMatrix(m_SyncTable, m_ImplLogger, matrix);
    m_CameraPipeline.SetDefaultWhiteBalanceMatrix(matrix);
    m_ScratchPadPipeline.SetDefaultWhiteBalanceMatrix(matrix);
    ConfigureColorPipelineOutputColorSpace(m_SyncTable, m_ImplLogger, m_CameraPipeline, m_ScratchPadPipeline);
}

// Early cameras (firmware revision below 2) start with a window and binning of
// their own: open the whole sensor unbinned.
void OruCameraControl::FixUpEarlyCamera()
{
    // Compares a single character: "1.5" and "10" are both fixed up, while an empty revision or
    // "2.0" returns at once.
    const char first = m_CameraState.firmware_revision[0];
    if (first == '\0' || first >= '2') return;
    const auto use_target = [this](int index) {
        m_SyncTable.SetFlags(index, m_SyncTable.GetFlags(index) | SYNC_TABLE_FLAG_USE_TARGET_VALUE);
    };
    const auto write_and_read = [this](int index, std::uint32_t value) {
        std::uint32_t read_back = 0;
        m_SyncTable.Set(index, value);
        // The read-back value is discarded.
        m_SyncTable.Get(index, &read_back);
    };
    const auto maximum = [this](int index) {
        SyncTableAttribute attribute;
        m_SyncTable.GetAttribute(index, &attribute);
        return static_cast<std::uint32_t>(attribute.max);
    };
    for (int index : {H_SIZE, V_SIZE}) {
        // Reads each maximum before the use-target flag is added, then writes it back.
        const std::uint32_t max = maximum(index);
        use_target(index);
        write_and_read(index, max);
    }
    write_and_read(H_ROI_ORIGIN, 0);
    write_and_read(V_ROI_ORIGIN, 0);
    write_and_read(H_ROI_PIXELS, maximum(H_ROI_PIXELS));
    const std::uint32_t rows = maximum(V_ROI_PIXELS);
    use_target(V_ROI_PIXELS);
    write_and_read(V_ROI_PIXELS, rows);
    write_and_read(V_BIN, 1);
    write_and_read(H_BIN, 1);

    SyncTableAttribute h_bin, v_bin;
    // Only when H_BIN's attribute has flag bit 2u set does H_BIN take V_BIN's min, max and
    // default; it is then set to 1 using the target value.
    if (m_SyncTable.GetAttribute(H_BIN, &h_bin) && (h_bin.flags & 2u) != 0 && m_SyncTable.GetAttribute(V_BIN, &v_bin)) {
        h_bin.min = v_bin.min;
        h_bin.max = v_bin.max;
        h_bin.def = v_bin.def;
        m_SyncTable.OverloadAttr(H_BIN, &h_bin);
        use_target(H_BIN);
        m_SyncTable.Set(H_BIN, 1u);
    }
}

void OruCameraControl::SelectModelClockValues()
{
    ORU_LOG(m_Logger, log_trace, "CameraModelStr:%s\n", m_CameraState.model);
    // Tries the codes in table order, and the first one found anywhere in the model text wins.
    // When none matches, m_ModelClockValues is left unchanged.
    for (const Model_clocks& clocks : model_clocks) {
        if (std::strstr(m_CameraState.model, clocks.code) == nullptr) continue;
        ORU_LOG(m_Logger, log_trace, "%s\n", clocks.code);
        std::memcpy(m_ModelClockValues, clocks.values, sizeof m_ModelClockValues);
        return;
    }
    ORU_LOG(m_Logger, log_error, "***ERROR****: uknown camera type\n");
}

void OruCameraControl::ReadSerialNumber()
{
    char serial[sync_table_buffer_size + 1] = {};
    // A failed read keeps the previous serial number.
    if (!m_SyncTable.Get(SERIAL_NUMBER, serial)) return;
    const char* text = serial;
    std::size_t length = strnlen(serial, sync_table_buffer_size);
    // "{...}" loses its braces.
    if (length > 0 && serial[0] == '{') {
        ++text;
        // Drops the first and last characters: "{A12}" gives "A12", and "{" or "{A" gives an empty
        // serial.
        length = length >= 2 ? length - 2 : 0;
    }
    std::memset(m_CameraState.serial_number, 0, sizeof m_CameraState.serial_number);
    std::memcpy(m_CameraState.serial_number, text, length);
}

std::uint32_t OruCameraControl::ReadFpgaVersion()
{
    char reply[text_reply_max + 1] = {};
    // A failed exchange leaves the reply all zeros, so the version comes out 0.
    m_TextProtocol.Exchange("info\r\n", reply, sizeof reply);
    ORU_LOG(m_Logger, log_trace, "1.-------------------------");
    ORU_LOG(m_Logger, log_trace, "info returned :%s \n", reply);

    char digits[64] = {};
    const char* at = std::strstr(reply, "FPGA:");
    if (at != nullptr) {
        at += 5;
        // Skips spaces after "FPGA:" and logs each one.
        for (; *at == ' '; ++at) ORU_LOG(m_Logger, log_trace, "c+0: %c (0x%02x)\n", *at, *at);
        std::size_t length = 0;
        while (length < sizeof digits - 1 && std::isalnum(static_cast<unsigned char>(at[length]))) ++length;
        std::memcpy(digits, at, length);
    }
    std::uint32_t version = 0;
    // Parses the text as hex and stops at the first non-hex character: "1A3" gives 419. Text that
    // does not start with a hex digit, such as "v12", leaves 0.
    std::from_chars(digits, digits + std::strlen(digits), version, 16);
    ORU_LOG(m_Logger, log_trace, "fpga version str:%s\n", digits);
    ORU_LOG(m_Logger, log_trace, "fpga version    :%d\n", static_cast<int>(version));
    return version;
}

void OruCameraControl::ReportDownloadProgress(void* context, int done, int total)
{
    auto* control = static_cast<OruCameraControl*>(context);
    if (control == nullptr || control->m_ProgressWindow == nullptr || total <= 0) return;
    // Integer percent: 3 of 8 gives 37. A null control, no window or a total of 0 or less reports
    // nothing.
    control->m_ProgressWindow->SetPercent(done * 100 / total);
}

bool OruCameraControl::LoadTapBalanceTables()
{
    const int failed_exchanges = m_TapBalance.FailedExchanges();
    // Tries the master files first, then the user files. Any table still missing is downloaded
    // from the camera, unless the tap balance reports a data fault.
    bool primary = m_TapBalance.LoadDataFromMasterFile("CameraTable_20MHz.txt");
    bool secondary = m_TapBalance.LoadDataFromMasterFile("CameraTable_40MHz.txt");
    if (!primary && !m_TapBalance.GetDataFault())
        primary = m_TapBalance.LoadDataFromFile(m_TapBalance.UserFileName(TAP_BALANCE_SELECT_20MHZ).c_str(), true);
    if (!secondary && !m_TapBalance.GetDataFault())
        secondary = m_TapBalance.LoadDataFromFile(m_TapBalance.UserFileName(TAP_BALANCE_SELECT_40MHZ).c_str(), true);

    std::unique_ptr<platform::ProgressWindow> window;
    if ((!primary || !secondary) && !m_TapBalance.GetDataFault()) {
        window = platform::ProgressWindow::Create();
        m_ProgressWindow = window.get();
        if (window != nullptr) window->SetText(0, "Stopping camera...");
        m_TapBalance.SetPercentCompleteCallback(&OruCameraControl::ReportDownloadProgress, this);
    }
    bool primary_failed = false;
    if (!primary && !m_TapBalance.GetDataFault()) {
        if (window != nullptr) window->SetText(0, "Loading primary data...");
        primary = m_TapBalance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_20MHZ);
        // A primary refused for its own rows says nothing about the secondary's.
        primary_failed = !primary && !m_TapBalance.TableRefused(TAP_BALANCE_SELECT_20MHZ);
        if (primary) {
            m_TapBalance.SelectTable(TAP_BALANCE_SELECT_20MHZ);
            m_TapBalance.WriteDataToFile();
        }
    }
    // The secondary is skipped when the primary failed for a reason other than a refusal of its
    // own rows.
    if (!secondary && !m_TapBalance.GetDataFault() && !primary_failed) {
        if (window != nullptr) window->SetText(1, "Loading secondary data...");
        secondary = m_TapBalance.LoadDataTableFromCamera(TAP_BALANCE_SELECT_40MHZ);
        if (secondary) {
            m_TapBalance.SelectTable(TAP_BALANCE_SELECT_40MHZ);
            m_TapBalance.WriteDataToFile();
        }
    }
    m_ProgressWindow = nullptr;
    m_TapBalance.SetPercentCompleteCallback(nullptr, nullptr);
    window.reset();
    // Enabled only when there is no data fault.
    m_TapBalance.Enable(!m_TapBalance.GetDataFault());
    // Returns false only when a table is still missing and the failed-exchange count grew during
    // this call.
    return (primary && secondary) || m_TapBalance.FailedExchanges() == failed_exchanges;
}

}  // namespace oru
