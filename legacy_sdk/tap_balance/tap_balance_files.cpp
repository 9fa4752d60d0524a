// The tables in files: master files named by the caller, and per-user files in
// the folder "ORU" of the user's local application-data folder.
#include "legacy_sdk/tap_balance/tap_balance.h"

#include "legacy_sdk/tap_balance/table_file.h"
#include "legacy_sdk/tap_balance/text_file.h"
#include "logging/oru_log.h"
#include "platform/directory.h"

#include <cstring>

namespace oru {

namespace {

// The table a file holds by its name, -1 (logged) for neither.
int selection_of(const kx::Logger_record& logger, const char* operation, const char* name)
{
    // The table comes from the file name alone, before any parsing, so a file whose name picks
    // neither table is refused without its contents being looked at.
    int selection = tap_balance::selection_of_file(name);
    if (selection < 0)
        ORU_LOG(logger, log_error, "TapBalance::%s(filename:%s) ERROR", operation, name);
    else
        ORU_LOG(logger, log_trace, "TapBalance::%s(filename:%s) select is %dMhz", operation, name,
                selection == tap_balance::TAP_BALANCE_SELECT_20MHZ ? 20 : 40);
    return selection;
}

// Whether a file parsed; logs what was wrong with it when not.
bool parsed(const kx::Logger_record& logger, const char* operation, const char* name,
            const tap_balance::Parsed_file& file)
{
    // Only File_fault::none returns true; each other fault logs its own message, using file.values
    // (the count actually found where one is reported), and then falls out of the switch to return
    // false.
    switch (file.fault) {
    case tap_balance::File_fault::none:
        return true;
    case tap_balance::File_fault::hash_values:
        ORU_LOG(logger, log_error, "TapBalance::%s(filename:%s) ***HASH PARSE ERROR***. Expected 20 bytes data and got %d",
                operation, name, file.values);
        break;
    case tap_balance::File_fault::size_values:
        ORU_LOG(logger, log_error,
                "TapBalance::%s(filename:%s) ***PARSE ERROR***. Row:0 Expected 2 cols of data and got %d\n", operation,
                name, file.values);
        break;
    case tap_balance::File_fault::shape:
        ORU_LOG(logger, log_error, "TapBalance::%s(filename:%s) ***ERROR***. rows not 4 to 1000 or taps not 2 or 4",
                operation, name);
        break;
    case tap_balance::File_fault::row_values:
        ORU_LOG(logger, log_error, "TapBalance::%s(filename:%s) ***PARSE ERROR***. Expected 5 cols of data and got %d",
                operation, name, file.values);
        break;
    }
    return false;
}

}  // namespace

// Empty when the folder is unknown or (create) cannot be made: the file operations then fail.
std::string TapBalance::UserFolder(bool create) const
{
    // An empty base folder means no per-user folder is known, and returning an empty string makes
    // both LoadDataFromFile and WriteDataToFile fail on their empty check.
    std::string base = platform::local_app_data_folder();
    if (base.empty())
        return {};
    std::string folder = platform::join_path(base, "ORU");
    // Only writing asks to create the folder; a load passes create false, so the path comes back
    // even when the folder does not exist and the file read then fails instead.
    if (create && !platform::create_directories(folder))
        return {};
    return folder;
}

bool TapBalance::LoadDataFromMasterFile(const char* path)
{
    ORU_LOG(m_Logger, log_trace, "filename:%s", path ? path : "");
    // The trace above prints an empty name for a null path, but the load itself needs a real path
    // and stops here.
    if (!path) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: TapBalance::LoadDataFromMasterFile() filename is 0");
        return false;
    }
    // A master file is loaded without verification against the camera, and the path itself serves
    // as the name that is logged and that picks the table.
    if (!LoadTableFile("LoadDataFromMasterFile", path, path, true, false))
        return false;
    ORU_LOG(m_Logger, log_trace, "TapBalance::LoadDataFromMasterFile(filename:%s) returning success\n", path);
    return true;
}

bool TapBalance::LoadDataFromFile(const char* file_name, bool verify)
{
    ORU_LOG(m_Logger, log_trace, "TapBalance::LoadDataFromFile(filename:%s)", file_name ? file_name : "");
    if (!file_name) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: TapBalance::LoadDataFromFile() filename is 0");
        return false;
    }
    // Any slash, backslash or colon refuses the name, so "sub/x.txt" or "C:x.txt" is rejected and
    // the name can only be joined as a file directly in the per-user folder.
    if (std::strpbrk(file_name, "/\\:")) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: TapBalance::LoadDataFromFile(filename:%s) is not a bare file name",
                file_name);
        return false;
    }
    const std::string folder = UserFolder(false);
    if (folder.empty()) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: TapBalance::LoadDataFromFile(filename:%s) no per-user folder",
                file_name);
        return false;
    }
    const std::string path = platform::join_path(folder, file_name);
    ORU_LOG(m_Logger, log_trace, "file_path:%s", path.c_str());
    if (!LoadTableFile("LoadDataFromFile", file_name, path, false, verify))
        return false;
    ORU_LOG(m_Logger, log_trace, "EXIT");
    return true;
}

// Reads, parses (into a table of its own) and, when asked, verifies a file;
// only a file that passes all of that replaces the table its name selects.
bool TapBalance::LoadTableFile(const char* operation, const char* name, const std::string& path, bool master,
                               bool verify)
{
    // Any failure to read the file is logged as an fopen failure, whatever the cause.
    std::optional<std::string> text = tap_balance::read_table_file(path);
    if (!text) {
        ORU_LOG(m_Logger, log_error, "TapBalance::%s(filename:%s) fopen() failed", operation, name);
        return false;
    }
    const int selection = selection_of(m_Logger, operation, name);
    if (selection < 0)
        return false;
    // Parsing fills a Parsed_file of its own, so the held table stays as it was until CommitTable
    // below.
    tap_balance::Parsed_file file =
        master ? tap_balance::parse_master_file(*text, 0) : tap_balance::parse_user_file(*text, 0);
    // Parsing is checked before verifying, so a file that does not parse costs no hash exchange
    // with the camera.
    if (!parsed(m_Logger, operation, name, file) || (verify && !VerifyWithCamera(name, selection, file.table)))
        return false;
    ORU_LOG(m_Logger, log_trace, "num_taps:%d ", file.table.num_taps);
    // The parsed table is moved into CommitTable, which replaces the held table for this
    // selection.
    CommitTable(selection, std::move(file.table));
    return true;
}

// The camera's hash for the table, the file's hash and the hash of the file's rows must all agree.
bool TapBalance::VerifyWithCamera(const char* file_name, int selection, const Table& table)
{
    std::uint8_t camera[20];
    // A failed hash fetch marks the data invalid and faulty, whereas a hash mismatch further down
    // only returns false without marking anything.
    if (!GetTableHashFromCamera(selection, camera)) {
        ORU_LOG(m_Logger, log_error,
                "TapBalance::LoadDataFromFile(filename:%s) ***ERROR***. GetTableHashFromCamera(select:%d) failed",
                file_name, selection);
        ORU_LOG(m_Logger, log_error, "**** DATA FAULT ****");
        MarkDataInvalid(true);
        return false;
    }
    tap_balance::Sha1_digest camera_hash;
    std::copy(std::begin(camera), std::end(camera), camera_hash.begin());
    const tap_balance::Sha1_digest rows_hash = tap_balance::table_hash(table);
    // Both comparisons are needed: the camera can agree with the hash stored in the file while the
    // rows were edited afterwards, and then rows_hash differs from it.
    if (camera_hash == table.hash && rows_hash == table.hash)
        return true;
    ORU_LOG(m_Logger, log_error, "***ERROR***. hash values do not match");
    ORU_LOG(m_Logger, log_error, "camera_hash: %s", tap_balance::hash_text(camera_hash).c_str());
    ORU_LOG(m_Logger, log_error, "data_hash  : %s", tap_balance::hash_text(rows_hash).c_str());
    ORU_LOG(m_Logger, log_error, "hash       : %s", tap_balance::hash_text(table.hash).c_str());
    return false;
}

bool TapBalance::WriteDataToFile()
{
    // m_TableSelect starts at -1, so SelectTable must have succeeded in choosing a table before
    // anything can be written.
    const int selection = m_TableSelect;
    if (!tap_balance::valid_selection(selection)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: select is not set to valid value");
        return false;
    }
    // The folder is created before the table is checked, so a write refused for lack of rows may
    // still leave the folder behind.
    const std::string folder = UserFolder(true);
    if (folder.empty()) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: the per-user folder cannot be made");
        return false;
    }
    const std::string path = platform::join_path(folder, UserFileName(selection));
    ORU_LOG(m_Logger, log_trace, "file_path:%s", path.c_str());
    std::string text;
    {
        // m_Lock is held only while the text is formatted, so the file write below runs without
        // blocking TranslatePixels or SetGain.
        std::lock_guard<std::mutex> hold(m_Lock);
        const Table* table = m_TapBalanceData[selection].get();
        // A missing table or one whose download did not complete is never written to the per-user
        // file.
        if (!table || !table->complete) {
            ORU_LOG(m_Logger, log_error, "***ERROR***: table %d holds no rows to write", selection);
            return false;
        }
        text = tap_balance::format_user_file(*table);
    }
    // A failed write returns false, and the held table stays unchanged.
    if (!tap_balance::write_table_file(path, text)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: writing %s failed", path.c_str());
        return false;
    }
    return true;
}

}  // namespace oru
