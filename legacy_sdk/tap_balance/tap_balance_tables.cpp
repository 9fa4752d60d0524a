// The tables in flash: the directory at address 0 and the rows after it.
#include "legacy_sdk/tap_balance/tap_balance.h"

#include "logging/oru_log.h"

#include <array>

namespace oru {

namespace {

using tap_balance::Table_directory;
using tap_balance::Table_entry;

// Upper bounds for plausible_row: a measured level may reach 5000 mV and a gain 2.0, and both
// lower bounds are 0.
constexpr float max_row_mV = 5000.0f;
constexpr float max_row_gain = 2.0f;

// A row as measured: a level from 0 to 5000 mV and gains from 0 to 2.
bool plausible_row(const float* values, int columns)
{
    // The test is negated rather than written as two comparisons joined by or, so a NaN level,
    // which fails every comparison, is refused as well.
    if (!(values[0] >= 0.0f && values[0] <= max_row_mV))
        return false;
    // Column 0 holds the level, so the gains are columns 1 to columns - 1; with 5 columns that is
    // four gains.
    for (int column = 1; column < columns; ++column) {
        if (!(values[column] >= 0.0f && values[column] <= max_row_gain))
            return false;
    }
    return true;
}

// Traces one directory entry, each count in both decimal and hex, then its hash as text;
// ReadDirectory calls it only for logging.
void log_entry(const kx::Logger_record& logger, int table, const Table_entry& entry)
{
    ORU_LOG(logger, log_trace, "table %d - num_rows:%d 0x%08x", table, entry.rows, static_cast<unsigned>(entry.rows));
    ORU_LOG(logger, log_trace, "table %d - num_cols:%d 0x%08x", table, entry.columns,
            static_cast<unsigned>(entry.columns));
    ORU_LOG(logger, log_trace, "table %d - offset  :%d 0x%08x", table, static_cast<int>(entry.offset), entry.offset);
    ORU_LOG(logger, log_trace, "hash - %s", tap_balance::hash_text(entry.hash).c_str());
}

}  // namespace

// Loads flash page 0 and decodes its first table_directory_bytes without checking the result.
// ReadDirectory adds the checks, while GetTableHashFromCamera uses this unchecked form. Because
// the load goes through LoadPage, a changed page held in camera memory is written to flash first.
bool TapBalance::FetchDirectory(Table_directory& directory)
{
    tap_balance::Directory_bytes bytes{};
    // ReadData reads from the page held in camera memory, so page 0 must be loaded before the
    // directory bytes at offset 0 can be read.
    if (!LoadPage(0) || !ReadData(0, bytes.data(), tap_balance::table_directory_bytes))
        return false;
    directory = tap_balance::decode_directory(bytes);
    return true;
}

// The directory, checked against the flash geometry before anything is taken from it.
bool TapBalance::ReadDirectory(Table_directory& directory)
{
    ORU_LOG(m_Logger, log_trace, "PAGE_TABLE_DIR   size:%d", tap_balance::table_directory_bytes);
    ORU_LOG(m_Logger, log_trace, "PAGE_TABLE_ENTRY size:%d", tap_balance::table_entry_bytes);
    // The directory is read from page 0 alone, so a page smaller than the directory is refused
    // before any read.
    if (m_PageSize < tap_balance::table_directory_bytes || !FetchDirectory(directory))
        return false;
    ORU_LOG(m_Logger, log_trace, "num tables:%d", directory.count);
    // Every entry is traced, whatever count the directory gives.
    for (int table = 0; table < tap_balance::table_count; ++table)
        log_entry(m_Logger, table, directory.entries[table]);
    // The flash size is a 64-bit product, so page size times page count cannot overflow int. A
    // non-null result is the reason the directory was refused.
    const char* fault = tap_balance::directory_fault(directory, std::uint64_t(m_PageSize) * std::uint64_t(m_NumPages));
    if (fault) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: Invalid table data.");
        ORU_LOG(m_Logger, log_trace, "table directory refused: %s", fault);
        return false;
    }
    return true;
}

// Copies each entry's rows, columns and offset into the per-table arrays, sets the byte size to
// rows × row_bytes(columns) and marks every table configured. Nothing is checked here, so callers
// pass a directory that ReadDirectory accepted.
void TapBalance::TakeDirectory(const Table_directory& directory)
{
    for (int table = 0; table < tap_balance::table_count; ++table) {
        const Table_entry& entry = directory.entries[table];
        m_NumRows[table] = entry.rows;
        m_NumCols[table] = entry.columns;
        m_TableSizeInBytes[table] = entry.rows * tap_balance::row_bytes(entry.columns);
        m_TableOffset[table] = entry.offset;
        m_TableConfigured[table] = true;
    }
}

// Reads and checks the directory, resizes both held tables to its shapes, takes its geometry, then
// reports the selected table's rows and taps. Taps is columns - 1 because column 0 is the level,
// so 3 columns report 2 taps. A null rows or taps pointer is skipped.
bool TapBalance::GetTableConfig(int* rows, int* taps)
{
    if (!tap_balance::valid_selection(m_TableSelect)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: TapBalance::GetTableConfig() - m_TableSelect is invalid");
        return false;
    }
    Table_directory directory;
    if (!ReadDirectory(directory))
        return false;
    {
        // AllocateTableLocked runs with m_Lock held; the lock is released before TakeDirectory
        // writes the geometry arrays.
        std::lock_guard<std::mutex> hold(m_Lock);
        for (int table = 0; table < tap_balance::table_count; ++table) {
            const Table_entry& entry = directory.entries[table];
            AllocateTableLocked(table, entry.rows, entry.columns, m_MaxNumPixelValues);
        }
    }
    TakeDirectory(directory);
    if (rows)
        *rows = m_NumRows[m_TableSelect];
    if (taps)
        *taps = m_NumCols[m_TableSelect] - 1;
    return true;
}

// Copies the selected table's hash from the directory as stored in flash, without the geometry
// checks of ReadDirectory. hash must have room for a whole Sha1_digest.
bool TapBalance::GetTableHashFromCamera(int selection, std::uint8_t* hash)
{
    if (!tap_balance::valid_selection(selection) || !hash) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: TapBalance::GetTableHashFromCamera() - select is invalid");
        return false;
    }
    Table_directory directory;
    if (!FetchDirectory(directory)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: Failed to read data from camera");
        return false;
    }
    // The trace shows table 0's hash whatever the selection; the copy below takes the selected
    // table's hash.
    ORU_LOG(m_Logger, log_trace, "camera hash - %s", tap_balance::hash_text(directory.entries[0].hash).c_str());
    const tap_balance::Sha1_digest& held = directory.entries[selection].hash;
    std::copy(held.begin(), held.end(), hash);
    return true;
}

// Sets the selected table's geometry from the caller without touching flash: the column count is
// taps + 1 and the byte size is rows × row_bytes(taps + 1). Table 0 starts right after the
// directory and table 1 right after table 0, so table 0's size must be set before table 1's offset
// comes out right.
bool TapBalance::SetTableConfig(int rows, int taps)
{
    const int selection = m_TableSelect;
    if (!tap_balance::valid_selection(selection) || !tap_balance::valid_table_shape(rows, taps)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: table:%d cannot have rows:%d num_taps:%d", selection, rows, taps);
        return false;
    }
    ORU_LOG(m_Logger, log_trace, "table:%d, rows:%d num_taps:%d", selection, rows, taps);
    m_NumRows[selection] = rows;
    m_NumCols[selection] = taps + 1;
    m_TableSizeInBytes[selection] = rows * tap_balance::row_bytes(taps + 1);
    m_TableConfigured[selection] = true;
    ORU_LOG(m_Logger, log_trace, "rows:%d num_taps:%d m_TableSizeInBytes:%d  ", rows, taps,
            m_TableSizeInBytes[selection]);
    ORU_LOG(m_Logger, log_trace, "m_NumRows[%d]:%d  m_NumCols[%d]:%d   ", selection, rows, selection, taps + 1);
    // Configuring the 20MHz selection sets both offsets; any other selection recomputes only table
    // 1's offset, from table 0's current offset and size. Example: a directory of D bytes and a
    // table 0 of S bytes put table 1 at D + S.
    if (selection == tap_balance::TAP_BALANCE_SELECT_20MHZ) {
        m_TableOffset[0] = tap_balance::table_directory_bytes;
        m_TableOffset[1] = tap_balance::table_directory_bytes + static_cast<std::uint32_t>(m_TableSizeInBytes[0]);
    } else {
        m_TableOffset[1] = m_TableOffset[0] + static_cast<std::uint32_t>(m_TableSizeInBytes[0]);
    }
    return true;
}

// Whether a row of the selected table may be read or written with this many columns; logs why not.
bool TapBalance::CheckRowAccess(int row, int columns, bool writing) const
{
    const int selection = m_TableSelect;
    const char* operation = writing ? "SetTableData" : "GetTableData";
    if (!tap_balance::valid_selection(selection)) {
        ORU_LOG(m_Logger, log_error, "TapBalance::%s() m_TableSelect:%d is bad\n", operation, selection);
        return false;
    }
    if (!m_TableConfigured[selection]) {
        ORU_LOG(m_Logger, log_error, "TapBalance::%s() m_TableConfigured[m_TableSelect:%d] == false\n", operation,
                selection);
        return false;
    }
    if (row < 0 || row >= m_NumRows[selection]) {
        ORU_LOG(m_Logger, log_error, "TapBalance::%s() - error row:%d >= m_NumRows:%d", operation, row,
                m_NumRows[selection]);
        return false;
    }
    if (m_NumCols[selection] != columns) {
        ORU_LOG(m_Logger, log_error, "TapBalance::%s() m_NumCols[m_TableSelect]:%d != %d\n", operation,
                m_NumCols[selection], columns);
        return false;
    }
    return true;
}

// Where a row lies: its page and the offset in it. False for a row that does not lie wholly in the flash.
bool TapBalance::RowAddress(int selection, int row, int& page, std::uint32_t& offset) const
{
    // A zero page size would divide by zero below, and with no pages there is no flash to address.
    if (m_PageSize <= 0 || m_NumPages <= 0)
        return false;
    const int bytes = tap_balance::row_bytes(m_NumCols[selection]);
    const std::uint64_t address = m_TableOffset[selection] + std::uint64_t(row) * std::uint64_t(bytes);
    const std::uint64_t page_size = static_cast<std::uint64_t>(m_PageSize);
    // The row's end, not only its start, must lie within page size × page count; the 64-bit
    // arithmetic keeps the product from overflowing.
    if (address + static_cast<std::uint64_t>(bytes) > page_size * static_cast<std::uint64_t>(m_NumPages)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: page out of bounds. page:%d  m_NumPages:%d",
                static_cast<int>(address / page_size), m_NumPages);
        return false;
    }
    page = static_cast<int>(address / page_size);
    offset = static_cast<std::uint32_t>(address % page_size);
    return true;
}

// Loads a page into camera memory unless it is there, saving writes to the page it replaces.
bool TapBalance::LoadPage(int page)
{
    // When KnownPage() already names this page, the held copy is used and nothing is read.
    if (page == KnownPage())
        return true;
    // Changes to the held page are written to flash before it is replaced, so they are not lost;
    // if that write fails, the new page is not read.
    if (m_CurrPageChanged && !WritePageToFlash(m_CurrPage))
        return false;
    return ReadPageFromFlash(page);
}

// Reads the row into a raw buffer of max_row_bytes, then decodes it into the table's column count
// of floats.
bool TapBalance::ReadRow(int selection, int row, float* values)
{
    int page;
    std::uint32_t offset;
    if (!RowAddress(selection, row, page, offset) || !LoadPage(page))
        return false;
    const int columns = m_NumCols[selection];
    const int bytes = tap_balance::row_bytes(columns);
    std::uint8_t raw[tap_balance::max_row_bytes];
    // Fast path: the whole row lies in the loaded page. Example with 256-byte pages: a 20-byte row
    // at offset 250 does not fit, so 6 bytes come from this page and 14 from offset 0 of the next.
    if (offset + static_cast<std::uint32_t>(bytes) <= static_cast<std::uint32_t>(m_PageSize)) {
        if (!ReadData(offset, raw, bytes))
            return false;
    } else {
        // Across the page end, byte by byte.
        for (int i = 0; i < bytes; ++i, ++offset) {
            // At the page end the next page is loaded, which first saves the current one if it
            // changed, and the read goes on at offset 0.
            if (offset == static_cast<std::uint32_t>(m_PageSize)) {
                if (!LoadPage(++page))
                    return false;
                offset = 0;
            }
            if (!ReadData(offset, raw + i, 1))
                return false;
        }
    }
    tap_balance::decode_row(raw, columns, values);
    return true;
}

// Encodes the values and writes them at the row's address in the selected table. columns must
// equal m_NumCols, which CheckRowAccess ensures for the SetTableData overloads. The bytes go to
// the page in camera memory; they reach flash when a later LoadPage or SaveCurrentPage writes that
// page.
bool TapBalance::WriteRow(int row, const float* values, int columns)
{
    int page;
    std::uint32_t offset;
    if (!RowAddress(m_TableSelect, row, page, offset) || !LoadPage(page))
        return false;
    const int bytes = tap_balance::row_bytes(columns);
    std::uint8_t raw[tap_balance::max_row_bytes];
    tap_balance::encode_row(values, columns, raw);
    if (offset + static_cast<std::uint32_t>(bytes) <= static_cast<std::uint32_t>(m_PageSize))
        return WriteData(offset, raw, bytes);
    // Across the page end, byte by byte; the full page is saved before the next is loaded.
    for (int i = 0; i < bytes; ++i, ++offset) {
        if (offset == static_cast<std::uint32_t>(m_PageSize)) {
            if (!LoadPage(++page))
                return false;
            offset = 0;
        }
        if (!WriteData(offset, raw + i, 1))
            return false;
    }
    return true;
}

// Five columns: the level and four tap gains.
bool TapBalance::SetTableData(int row, float mV, float gain1, float gain2, float gain3, float gain4)
{
    if (!CheckRowAccess(row, 5, true))
        return false;
    const float values[5] = {mV, gain1, gain2, gain3, gain4};
    return WriteRow(row, values, 5);
}

// Three columns: the level and two tap gains.
bool TapBalance::SetTableData(int row, float mV, float gain1, float gain2)
{
    if (!CheckRowAccess(row, 3, true))
        return false;
    ORU_LOG(m_Logger, log_trace,
            "TapBalance::SetTableData(m_TableSelect:%d) - row:%d mV: %f   tap1_gain: %f   tap2_gain: %f\n",
            m_TableSelect, row, mV, gain1, gain2);
    const float values[3] = {mV, gain1, gain2};
    return WriteRow(row, values, 3);
}

// Reads the row from flash, stores each value through its pointer when that pointer is not null,
// and copies the row into the held table through KeepRow.
bool TapBalance::GetTableData(int row, float* mV, float* gain1, float* gain2, float* gain3, float* gain4)
{
    float values[5];
    if (!CheckRowAccess(row, 5, false) || !ReadRow(m_TableSelect, row, values))
        return false;
    float* outs[5] = {mV, gain1, gain2, gain3, gain4};
    for (int column = 0; column < 5; ++column) {
        if (outs[column])
            *outs[column] = values[column];
    }
    KeepRow(m_TableSelect, row, values);
    return true;
}

bool TapBalance::GetTableData(int row, float* mV, float* gain1, float* gain2)
{
    float values[3];
    if (!CheckRowAccess(row, 3, false) || !ReadRow(m_TableSelect, row, values))
        return false;
    float* outs[3] = {mV, gain1, gain2};
    for (int column = 0; column < 3; ++column) {
        if (outs[column])
            *outs[column] = values[column];
    }
    KeepRow(m_TableSelect, row, values);
    return true;
}

// A row read from flash also goes into the held table, when it has that row.
void TapBalance::KeepRow(int selection, int row, const float* values)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Table* table = m_TapBalanceData[selection].get();
    if (!table || row >= table->num_rows || table->num_taps + 1 != m_NumCols[selection])
        return;
    table->mV[row] = values[0];
    for (int tap = 0; tap < table->num_taps; ++tap)
        table->gain[tap][row] = values[1 + tap];
}

// A row, read again once when it holds values no measurement gives.
bool TapBalance::ReadRowChecked(int selection, int row, float* values)
{
    const int columns = m_NumCols[selection];
    if (!ReadRow(selection, row, values))
        return false;
    if (plausible_row(values, columns))
        return true;
    if (columns == 5)
        ORU_LOG(m_Logger, log_error,
                "***ERROR***: BAD DATA - mV:%f  tap1_gain:%f  tap2_gain:%f  tap3_gain:%f  tap4_gain:%f\n", values[0],
                values[1], values[2], values[3], values[4]);
    else
        ORU_LOG(m_Logger, log_error, "***ERROR***: BAD DATA - mV:%f  tap1_gain:%f  tap2_gain:%f\n", values[0],
                values[1], values[2]);
    ORU_LOG(m_Logger, log_error, "             Re-reading the data\n");
    return ReadRow(selection, row, values);
}

// A whole table from flash: the directory is checked first, the rows must give
// the directory's hash, and only then is the table held and its LUTs calculated.
bool TapBalance::DownloadTable(int selection, bool report_progress)
{
    if (!SelectTable(selection))
        return false;
    m_TableRefused[selection] = false;
    Table_directory directory;
    if (!ReadDirectory(directory)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: GetTableConfig()");
        MarkDataInvalid(false);
        return false;
    }
    TakeDirectory(directory);
    const Table_entry& entry = directory.entries[selection];
    Table table = tap_balance::make_table(entry.rows, entry.columns - 1, 0);
    table.hash = entry.hash;
    for (int row = 0; row < entry.rows; ++row) {
        // Five floats hold the widest row; a 3-column row fills only the first three.
        float values[5];
        if (!ReadRowChecked(selection, row, values)) {
            ORU_LOG(m_Logger, log_error, "***ERROR***: GetTableData(i:%d ) failed", row);
            return false;
        }
        table.mV[row] = values[0];
        for (int tap = 0; tap < table.num_taps; ++tap)
            table.gain[tap][row] = values[1 + tap];
        if (report_progress && m_PercentCompleteCallback) {
            if (table.num_taps == 4)
                ORU_LOG(m_Logger, log_trace, "Calling m_PercentCompleteCallback() ");
            m_PercentCompleteCallback(m_PercentCompleteContext, row, entry.rows);
            if (table.num_taps == 4)
                ORU_LOG(m_Logger, log_trace, "Returned from m_PercentCompleteCallback() ");
        }
    }
    // The hash is computed over the table built from the rows just read and compared with the hash
    // stored in the directory.
    const tap_balance::Sha1_digest rows_hash = tap_balance::table_hash(table);
    if (rows_hash != entry.hash) {
        // Only this table is refused: the other one has its own rows and hash.
        ORU_LOG(m_Logger, log_error, "***ERROR***. hash values do not match");
        ORU_LOG(m_Logger, log_error, "camera_hash: %s", tap_balance::hash_text(entry.hash).c_str());
        ORU_LOG(m_Logger, log_error, "data_hash  : %s", tap_balance::hash_text(rows_hash).c_str());
        ORU_LOG(m_Logger, log_error,
                "***ERROR***: %dMHz table refused: its rows in camera flash do not give the hash of the flash "
                "directory; tap balance goes on without it",
                selection == tap_balance::TAP_BALANCE_SELECT_20MHZ ? 20 : 40);
        m_TableRefused[selection] = true;
        return false;
    }
    CommitTable(selection, std::move(table));
    return true;
}

// Returns false for a selection out of range, so any int may be passed.
bool TapBalance::TableRefused(int selection) const
{
    return selection >= 0 && selection < tap_balance::table_count && m_TableRefused[selection];
}

bool TapBalance::LoadDataTableFromCamera(int selection)
{
    ORU_LOG(m_Logger, log_trace, " ENTER");
    return DownloadTable(selection, true);
}

// Downloads each table in index order without progress reports and stops at the first failure, so
// a refused table leaves the later tables undownloaded. It returns true only when every table was
// committed.
bool TapBalance::LoadDataFromCamera()
{
    for (int selection = 0; selection < tap_balance::table_count; ++selection) {
        if (!DownloadTable(selection, false))
            return false;
        ORU_LOG(m_Logger, log_trace, "TapBalance::LoadDataFromCamera() - %dMHz rows:%d  num_taps:%d\n",
                selection == tap_balance::TAP_BALANCE_SELECT_20MHZ ? 20 : 40, m_NumRows[selection],
                m_NumCols[selection] - 1);
    }
    return true;
}

// Rereads the selected table's rows using the geometry already taken, without reading the
// directory or checking hash or ranges, and copies each row into the held table through KeepRow.
bool TapBalance::ReadTableFromCamera(int selection)
{
    if (!SelectTable(selection) || !m_TableConfigured[selection])
        return false;
    for (int row = 0; row < m_NumRows[selection]; ++row) {
        float values[5];
        if (!ReadRow(selection, row, values))
            return false;
        KeepRow(selection, row, values);
    }
    return true;
}

// Builds a directory from the held tables and the geometry set by SetTableConfig, each entry
// carrying its held table's hash. Every table must be configured, held and of the configured
// shape; one that is not fails the whole write, though the loop goes on so every table is logged.
// The directory must pass the same fit check as on reading. Then page 0 is cleared in camera
// memory, the directory is written at offset 0 and page 0 is saved to flash.
bool TapBalance::WriteTableConfigToCamera()
{
    Table_directory directory;
    directory.count = tap_balance::written_table_count;
    bool configured = true;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        for (int table = 0; table < tap_balance::table_count; ++table) {
            const Table* held = m_TapBalanceData[table].get();
            const bool ready = m_TableConfigured[table] && held && held->num_rows == m_NumRows[table] &&
                               held->num_taps + 1 == m_NumCols[table];
            ORU_LOG(m_Logger, log_trace,
                    ready ? "TapBalance::WriteTableConfgToCamera() - Table[%d] is configured\n"
                          : "TapBalance::WriteTableConfgToCamera() - Table[%d] is NOT configured\n",
                    table);
            configured = configured && ready;
            if (ready)
                directory.entries[table] = {m_NumRows[table], m_NumCols[table], m_TableOffset[table],
                                            tap_balance::table_hash(*held)};
        }
    }
    if (!configured) {
        ORU_LOG(m_Logger, log_error, "TapBalance::WriteTableConfigToCamera() - all tables are not configured\n");
        return false;
    }
    const char* fault = tap_balance::directory_fault(directory, std::uint64_t(m_PageSize) * std::uint64_t(m_NumPages));
    if (fault) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: the tables do not fit the flash: %s", fault);
        return false;
    }
    const tap_balance::Directory_bytes bytes = tap_balance::encode_directory(directory);
    // The && chain stops at the first step that fails.
    return ClearPageInMemory() && WriteData(0, bytes.data(), tap_balance::table_directory_bytes) &&
           WritePageToFlash(0);
}

// Copies the held tables under m_Lock, so the flash writes run with the lock released. It then
// sets each table's geometry in index order, which SetTableConfig needs for table 1's offset,
// writes the directory and every row, and saves the current page. WriteTableConfigToCamera reads
// the held tables again to take their hashes.
bool TapBalance::WriteDataToCamera()
{
    ORU_LOG(m_Logger, log_trace, "entry");
    std::array<Table, tap_balance::table_count> tables;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        for (int table = 0; table < tap_balance::table_count; ++table) {
            if (!m_TapBalanceData[table]) {
                ORU_LOG(m_Logger, log_error, "***ERROR***: table %d is not held", table);
                return false;
            }
            tables[table] = *m_TapBalanceData[table];
        }
    }
    for (int table = 0; table < tap_balance::table_count; ++table) {
        if (!SelectTable(table) || !SetTableConfig(tables[table].num_rows, tables[table].num_taps))
            return false;
    }
    if (!WriteTableConfigToCamera())
        return false;
    for (int table = 0; table < tap_balance::table_count; ++table) {
        const Table& rows = tables[table];
        if (!SelectTable(table))
            return false;
        for (int row = 0; row < rows.num_rows; ++row) {
            // Two taps use the 3-column overload and any other count the 5-column one;
            // CheckRowAccess refuses the row if the configured column count differs.
            const bool written =
                rows.num_taps == 2
                    ? SetTableData(row, rows.mV[row], rows.gain[0][row], rows.gain[1][row])
                    : SetTableData(row, rows.mV[row], rows.gain[0][row], rows.gain[1][row], rows.gain[2][row],
                                   rows.gain[3][row]);
            if (!written)
                return false;
        }
    }
    return SaveCurrentPage();
}

}  // namespace oru
