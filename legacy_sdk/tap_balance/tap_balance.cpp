/*
 * TapBalance holds up to two tap-balance tables, one per readout selection, and applies their LUTs
 * to camera images. Methods that touch the tables, gain, bit depth, or the enable and fault flags
 * take m_Lock; methods ending in Locked expect the caller to hold it. A table arrives through
 * CommitTable, which sizes its storage, moves the rows in, marks it complete and computes its
 * LUTs. SetGain and SetBitsPerPixel recompute the LUTs of complete tables, and TranslatePixels
 * applies them only while enabled and free of a fault.
 */
#include "legacy_sdk/tap_balance/tap_balance.h"

#include "legacy_sdk/tap_balance/lut.h"
#include "legacy_sdk/tap_balance/table_file.h"
#include "legacy_sdk/post_processing/tap_luts.h"
#include "logging/oru_log.h"
#include "platform/cpu_features.h"

#include <chrono>
#include <cstring>

namespace oru {

namespace {

constexpr int max_bits_per_pixel = 16;
constexpr std::size_t max_name_length = 64;

std::string bounded_text(const char* text)
{
    // Copies at most 64 characters and stops at a null; a null pointer gives an empty string.
    return text ? std::string(text, strnlen(text, max_name_length)) : std::string();
}

}  // namespace

TapBalance::TapBalance(const char* group_id) : m_Logger("TapBalance", group_id) {}

TapBalance::~TapBalance() = default;

bool TapBalance::Enable(bool enable)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    ORU_LOG(m_Logger, log_trace, "enable:%d  m_DataValid:%d m_DataFault:%d", enable, m_DataValid, m_DataFault);
    // While data is invalid or faulted, enabling is refused and the flag is forced off.
    if (!m_DataValid || m_DataFault) {
        m_Enabled = false;
        return false;
    }
    m_Enabled = enable;
    return true;
}

bool TapBalance::IsEnabled()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // A fault raised after enabling turns the flag off at the next query.
    if (m_DataFault)
        m_Enabled = false;
    return m_Enabled;
}

bool TapBalance::ReservedTrueA() { return true; }
bool TapBalance::ReservedTrueB() { return true; }
bool TapBalance::ReservedTrueC() { return true; }

bool TapBalance::SetBitsPerPixel(int bits)
{
    // The value is checked before locking. A LUT has 1 << bits entries, and for 16 bits its values
    // up to 65535 still fit uint16_t.
    if (bits < 1 || bits > max_bits_per_pixel) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: bits_per_pixel:%d is not 1 to 16", bits);
        return false;
    }
    std::lock_guard<std::mutex> hold(m_Lock);
    // An unchanged depth keeps the existing LUTs. On a change, each held table gets zeroed LUTs of
    // the new size, and complete tables are recalculated. For example, 12 bits gives 4096 entries
    // per tap.
    if (bits != m_BitsPerPixel) {
        m_BitsPerPixel = bits;
        m_MaxNumPixelValues = 1 << bits;
        for (auto& table : m_TapBalanceData) {
            if (!table)
                continue;
            table->num_pixel_values = m_MaxNumPixelValues;
            for (auto& lut : table->lut)
                lut.assign(static_cast<std::size_t>(m_MaxNumPixelValues), 0);
            if (table->complete)
                CalculateLUTLocked(m_Gain, *table);
        }
    }
    ORU_LOG(m_Logger, log_trace, "TapBalance::SetBitsPerPixel(bits_per_pixel:%d) m_MaxNumPixelValues:%d", bits,
            m_MaxNumPixelValues);
    return true;
}

bool TapBalance::SetGain(float gain)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    ORU_LOG(m_Logger, log_trace, "SetGain - gain:%f", gain);
    // The float comparison is exact, so only a repeated identical gain skips recalculation.
    if (gain == m_Gain) {
        ORU_LOG(m_Logger, log_trace, "TapBalance::SetGain(gain:%f) is equal to m_Gain:%f", gain, m_Gain);
        return true;
    }
    m_Gain = gain;
    bool calculated = true;
    for (int i = 0; i < tap_balance::table_count; ++i) {
        Table* table = m_TapBalanceData[i].get();
        ORU_LOG(m_Logger, log_trace, "m_TapBalanceData[i:%d]:%d  m_TableConfigured[i:%d]:%d", i, table != nullptr, i,
                m_TableConfigured[i]);
        if (table && table->complete)
            calculated = CalculateLUTLocked(m_Gain, *table);
    }
    return calculated;
}

bool TapBalance::TranslatePixels(int width, int height, int taps, int selection, std::uint16_t* pixels)
{
    // The measured time includes waiting for the lock.
    auto start = std::chrono::steady_clock::now();
    bool translated;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        translated = TranslateLocked(width, height, taps, selection, pixels);
    }
    if (translated) {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ORU_LOG(m_Logger, log_trace, "PostProcessTapBalance() took %d ms\n", static_cast<int>(elapsed.count()));
    }
    return translated;
}

bool TapBalance::TranslateLocked(int width, int height, int taps, int selection, std::uint16_t* pixels)
{
    // While disabled, the call succeeds and leaves the pixels untouched.
    if (!m_Enabled) {
        ORU_LOG(m_Logger, log_trace, "TapBalance::TranslatePixels() - m_Enabled is false\n");
        return true;
    }
    const Table* table = tap_balance::valid_selection(selection) ? m_TapBalanceData[selection].get() : nullptr;
    if (!table || !table->complete) {
        ORU_LOG(m_Logger, log_error, "TapBalance::TranslatePixels() - m_TapBalanceData[select:%d] is 0\n", selection);
        return false;
    }
    if (m_DataFault) {
        ORU_LOG(m_Logger, log_error, "m_DataFault == true");
        return false;
    }
    // The LUT size must match the current depth, so no pixel value indexes past a LUT; fewer than
    // two entries is refused.
    if (table->num_pixel_values != m_MaxNumPixelValues || m_MaxNumPixelValues < 2) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: LUTs of %d entries do not fit %d bits per pixel",
                table->num_pixel_values, m_BitsPerPixel);
        return false;
    }
    // A 2-tap table cannot serve a 4-tap image, while a 4-tap table used for a 2-tap image lends
    // it only its first two LUTs.
    if (!pixels || width < 0 || height < 0 || (taps == 4 && table->num_taps != 4)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: cannot translate w:%d h:%d num_taps:%d with a %d-tap table",
                width, height, taps, table->num_taps);
        return false;
    }
    ORU_LOG(m_Logger, log_trace, "TapBalance::TranslatePixels(w:%d h:%d num_taps:%d select:%d)\n", width, height, taps,
            selection);
    // Unused slots stay null. Only taps pointers are passed, with the largest pixel value as the
    // limit, for example 4095 at 12 bits.
    const std::uint16_t* luts[4] = {};
    for (int tap = 0; tap < table->num_taps; ++tap)
        luts[tap] = table->lut[tap].data();
    // Other tap counts leave the image as it is.
    if (taps == 2 || taps == 4)
        post_processing::apply_tap_luts(pixels, {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)},
                                        std::span<const std::uint16_t* const>(luts, static_cast<std::size_t>(taps)),
                                        static_cast<std::uint32_t>(m_MaxNumPixelValues - 1), platform::cpu_features());
    return true;
}

bool TapBalance::SetCameraModel(const char* model)
{
    m_CameraModel = bounded_text(model);
    return true;
}

bool TapBalance::SetSerialNumber(const char* serial_number)
{
    m_SerialNumber = bounded_text(serial_number);
    return true;
}

std::string TapBalance::UserFileName(int selection) const
{
    return tap_balance::user_file_name(m_CameraModel, m_SerialNumber, selection);
}

bool TapBalance::PrintTable(int selection)
{
    if (!tap_balance::valid_selection(selection))
        return false;
    std::lock_guard<std::mutex> hold(m_Lock);
    const Table* table = m_TapBalanceData[selection].get();
    if (!table)
        return false;
    // Only 2-tap tables log their rows; any other table returns true with nothing logged.
    if (table->num_taps == 2) {
        for (int row = 0; row < table->num_rows; ++row)
            ORU_LOG(m_Logger, log_trace, "mV:%f  gain1:%f  gain2:%f \n", table->mV[row], table->gain[0][row],
                    table->gain[1][row]);
    }
    return true;
}

bool TapBalance::GetDataFault()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_DataFault;
}

bool TapBalance::SetPercentCompleteCallback(PercentCompleteCallback callback, void* context)
{
    // The callback and context are stored without taking m_Lock.
    m_PercentCompleteCallback = callback;
    m_PercentCompleteContext = context;
    return true;
}

void TapBalance::AllocateTableLocked(int selection, int rows, int columns, int pixel_values)
{
    ORU_LOG(m_Logger, log_trace, "select:%d num_rows:%d num_cols:%d num_pixel_values:%d", selection, rows, columns,
            pixel_values);
    // A held table whose rows, taps and LUT size match is kept. Otherwise it is released, which
    // also clears m_TableConfigured, and a zero table of the new shape is made. columns counts mV
    // plus the taps, so taps = columns - 1.
    const Table* held = m_TapBalanceData[selection].get();
    if (!held || held->num_taps != columns - 1 || held->num_rows != rows || held->num_pixel_values != pixel_values) {
        ReleaseTableLocked(selection);
        m_TapBalanceData[selection] = std::make_unique<Table>(tap_balance::make_table(rows, columns - 1, pixel_values));
    }
    m_NumRows[selection] = rows;
    m_NumCols[selection] = columns;
    // The size is the bytes the rows take in flash: 100 rows of 3 columns give 100 * 12 = 1200.
    m_TableSizeInBytes[selection] = rows * tap_balance::row_bytes(columns);
}

void TapBalance::ReleaseTableLocked(int selection)
{
    m_TapBalanceData[selection].reset();
    m_NumRows[selection] = 0;
    m_NumCols[selection] = 0;
    m_TableSizeInBytes[selection] = 0;
    m_TableConfigured[selection] = false;
}

bool TapBalance::CalculateLUTLocked(float gain, Table& table)
{
    ORU_LOG(m_Logger, log_trace, "CalculateLUT() gain:%f  num_entries:%d  num_taps:%d m_MaxNumPixelValues:%d", gain,
            table.num_rows, table.num_taps, m_MaxNumPixelValues);
    if (!tap_balance::calculate_lut(gain, table)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: CalculateLUT() refused a table of %d rows", table.num_rows);
        return false;
    }
    return true;
}

void TapBalance::CommitTable(int selection, Table table)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    const int columns = table.num_taps + 1;
    // The LUTs are sized with the current m_MaxNumPixelValues, not the incoming table's count, so
    // they fit the active depth.
    AllocateTableLocked(selection, table.num_rows, columns, m_MaxNumPixelValues);
    Table& held = *m_TapBalanceData[selection];
    held.hash = table.hash;
    // Only the hash and the row columns come from the argument; the counts come from the
    // allocation, and the LUTs are computed below.
    held.mV = std::move(table.mV);
    held.gain = std::move(table.gain);
    held.complete = true;
    m_TableConfigured[selection] = true;
    // complete and configured are set before the calculation; a refused calculation leaves the
    // LUTs as they were allocated, and the result is not returned.
    CalculateLUTLocked(m_Gain, held);
}

void TapBalance::Reconnected()
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_DataValid = true;
        m_DataFault = false;
    }
    // ForgetPage runs after the lock is released.
    ForgetPage();
}

void TapBalance::StartOver()
{
    // Reconnected clears the fault first. m_Enabled is then set directly, without the validity
    // check that Enable makes.
    Reconnected();
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        for (int selection = 0; selection < tap_balance::table_count; ++selection)
            ReleaseTableLocked(selection);
        m_Enabled = true;
    }
    for (int selection = 0; selection < tap_balance::table_count; ++selection) {
        // These download fields are reset outside m_Lock.
        m_TableRefused[selection] = false;
        m_TableOffset[selection] = 0;
    }
    m_TableSelect = -1;
    m_PageSize = 0;
    m_NumPages = 0;
}

void TapBalance::MarkDataInvalid(bool fault)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_DataValid = false;
    // In this code a fault is set only here and cleared only by Reconnected; a call with fault
    // false leaves an earlier fault in place.
    if (fault)
        m_DataFault = true;
}

}  // namespace oru
