// A camera's two tap-balance tables: fetched from and written to camera flash
// through "tb" text commands, kept in per-user and master files, turned into
// one LUT per tap for the bit depth and gain, and applied to images.
#pragma once

#include "legacy_sdk/tap_balance/flash_layout.h"
#include "legacy_sdk/tap_balance/table.h"
#include "unified_sdk_kernel/logger_record.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace oru {

class TextProtocol;

// Called with each downloaded row: (context, row index, number of rows).
using PercentCompleteCallback = void (*)(void* context, int row, int rows);

// Thread contract: loads, writes, files and flash commands run on one thread
// at a time (the camera's connecting or application thread). SetGain,
// SetBitsPerPixel, Enable and TranslatePixels may run on other threads at the
// same time: m_Lock guards the tables, their LUTs and the flags they read, so
// a LUT is never recalculated while an image goes through it.
class TapBalance {
public:
    // group_id is the camera's instance name.
    explicit TapBalance(const char* group_id);
    TapBalance(const TapBalance&) = delete;
    TapBalance& operator=(const TapBalance&) = delete;

    // Not owned; set by the camera control before the first flash command.
    void SetTextProtocol(TextProtocol* text_protocol) { m_TextProtocol = text_protocol; }

    // The operations in their fixed order.
    virtual bool Enable(bool enable);
    virtual bool IsEnabled();
    virtual bool ReservedTrueA();
    // 1 to 16 bits; LUTs get 2^bits entries.
    virtual bool SetBitsPerPixel(int bits);
    // TAP_BALANCE_SELECT_20MHZ or _40MHZ; fetches the flash geometry the first time.
    virtual bool SelectTable(int selection);
    virtual bool SetTableConfig(int rows, int taps);
    // Writes a row of the selected table into the camera's memory page.
    virtual bool SetTableData(int row, float mV, float gain1, float gain2, float gain3, float gain4);
    virtual bool SetTableData(int row, float mV, float gain1, float gain2);
    virtual bool ReservedTrueB();
    virtual bool WriteTableConfigToCamera();
    // Reads the flash's table directory: the selected table's rows and taps.
    virtual bool GetTableConfig(int* rows, int* taps);
    // Reads a row of the selected table from flash; every out may be null.
    virtual bool GetTableData(int row, float* mV, float* gain1, float* gain2, float* gain3, float* gain4);
    virtual bool GetTableData(int row, float* mV, float* gain1, float* gain2);
    virtual bool ClearPageInMemory();
    virtual bool ReadPageFromFlash(int page);
    virtual bool WritePageToFlash(int page);
    virtual int GetCurrentPage();
    virtual bool SaveCurrentPage();
    // 0 on failure.
    virtual int GetPageSizeFromCamera();
    virtual int GetNumPagesFromCamera();
    // A per-user file (a bare file name in the per-user folder); with verify,
    // used only when its hash, its rows' hash and the camera's hash agree.
    virtual bool LoadDataFromFile(const char* file_name, bool verify);
    // The selected table to its per-user file.
    virtual bool WriteDataToFile();
    virtual bool LoadDataFromMasterFile(const char* path);
    // Both tables from flash.
    virtual bool LoadDataFromCamera();
    // Both held tables to flash.
    virtual bool WriteDataToCamera();
    // One table from flash, reporting each row to the progress callback.
    virtual bool LoadDataTableFromCamera(int selection);
    virtual bool SetGain(float gain);
    // 16-bit pixels in place through the LUTs of a table, by tap layout.
    virtual bool TranslatePixels(int width, int height, int taps, int selection, std::uint16_t* pixels);
    virtual bool SetCameraModel(const char* model);
    virtual bool SetSerialNumber(const char* serial_number);
    virtual bool ReservedTrueC();
    // The 20 hash bytes the flash directory holds for a table.
    virtual bool GetTableHashFromCamera(int selection, std::uint8_t* hash);
    // Rows of a table as configured from flash into the held table.
    virtual bool ReadTableFromCamera(int selection);
    // Destructive: writes and reads back every flash page.
    virtual bool FlashTest();
    virtual bool PrintTable(int selection);
    virtual bool GetDataFault();
    virtual bool SetPercentCompleteCallback(PercentCompleteCallback callback, void* context);
    virtual ~TapBalance();

    // The per-user file name of a table: "oru_<model>_<serial>_20MHz.txt" or
    // "..._40MHz.txt", with characters that cannot stand in a file name replaced.
    std::string UserFileName(int selection) const;
    // Whether the last download of the table was refused because its rows do
    // not give the hash of the flash directory (the other table may be sound).
    bool TableRefused(int selection) const;
    // Flash exchanges given up, counted since construction: after every try
    // no reply came, or none that could be read. A load that failed with
    // this count unchanged failed on what the camera holds, not on its link.
    int FailedExchanges() const { return m_FailedExchanges; }
    // For a camera connected again: which page its memory holds is not
    // known, and the marks of invalid or faulty data that the last connection
    // left go (this one's load sets them anew). Tables held stay.
    void Reconnected();
    // Reconnected, and back to a new object's tables and flash geometry,
    // keeping the text protocol, model, serial number, bit depth and gain:
    // for a camera whose last connection could not tell or load its tables.
    void StartOver();
    // The camera left the bus or came back: it may have powered up with its
    // memory cleared, so the next flash command finds no page known there.
    // Any thread.
    void MemoryLost() { m_MemoryLost = true; }

private:
    using Table = tap_balance::TapBalanceTable;

    // Flash exchanges.
    bool Exchange(const char* command, char (&reply)[256]);
    bool ReadData(std::uint32_t offset, std::uint8_t* bytes, int count);
    bool ReadGroup(std::uint32_t offset, std::uint8_t* bytes, int count, bool whole_group);
    bool WriteData(std::uint32_t offset, const std::uint8_t* bytes, int count);
    bool WriteGroup(std::uint32_t offset, const std::uint8_t* bytes);
    bool WriteByte(std::uint32_t offset, std::uint8_t byte, int bytes_left);
    bool PageExists(int page) const;
    bool PageCommand(const char* verb, int page, int attempts);
    bool LoadPage(int page);
    void ForgetPage();
    // m_CurrPage, forgotten first when the memory was lost since.
    int KnownPage();
    int QueryNumber(const char* command);
    bool FlashTestPage(int page, int bytes);

    // Rows and the directory in flash.
    bool FetchDirectory(tap_balance::Table_directory& directory);
    bool ReadDirectory(tap_balance::Table_directory& directory);
    void TakeDirectory(const tap_balance::Table_directory& directory);
    bool CheckRowAccess(int row, int columns, bool writing) const;
    bool RowAddress(int selection, int row, int& page, std::uint32_t& offset) const;
    bool ReadRow(int selection, int row, float* values);
    bool ReadRowChecked(int selection, int row, float* values);
    bool WriteRow(int row, const float* values, int columns);
    void KeepRow(int selection, int row, const float* values);
    bool DownloadTable(int selection, bool report_progress);

    // Tables held; the Locked helpers need m_Lock.
    void AllocateTableLocked(int selection, int rows, int columns, int pixel_values);
    void ReleaseTableLocked(int selection);
    bool CalculateLUTLocked(float gain, Table& table);
    void CommitTable(int selection, Table table);
    void MarkDataInvalid(bool fault);
    bool TranslateLocked(int width, int height, int taps, int selection, std::uint16_t* pixels);

    // Files.
    std::string UserFolder(bool create) const;
    bool LoadTableFile(const char* operation, const char* name, const std::string& path, bool master, bool verify);
    bool VerifyWithCamera(const char* file_name, int selection, const Table& table);

    TextProtocol* m_TextProtocol = nullptr;
    bool m_Enabled = true;    // guarded by m_Lock
    bool m_DataValid = true;  // guarded by m_Lock
    bool m_DataFault = false; // guarded by m_Lock
    int m_BitsPerPixel = 0;   // guarded by m_Lock
    int m_MaxNumPixelValues = 0;  // guarded by m_Lock
    int m_NumRows[tap_balance::table_count] = {};
    int m_NumCols[tap_balance::table_count] = {};
    int m_TableSizeInBytes[tap_balance::table_count] = {};
    bool m_TableConfigured[tap_balance::table_count] = {};
    bool m_TableRefused[tap_balance::table_count] = {};
    std::string m_CameraModel;
    std::string m_SerialNumber;
    std::uint32_t m_TableOffset[tap_balance::table_count] = {};
    int m_TableSelect = -1;
    int m_PageSize = 0;
    int m_NumPages = 0;
    // The flash page camera memory holds, -1 when none is known: a page
    // exchange that failed may have been carried out, so it forgets the page
    // until an answered load or save tells it again.
    int m_CurrPage = -1;
    bool m_CurrPageChanged = false;  // the memory page holds writes not yet saved to m_CurrPage
    std::atomic<bool> m_MemoryLost{false};
    int m_FailedExchanges = 0;
    float m_Gain = 1.0f;  // guarded by m_Lock
    PercentCompleteCallback m_PercentCompleteCallback = nullptr;
    void* m_PercentCompleteContext = nullptr;
    std::unique_ptr<Table> m_TapBalanceData[tap_balance::table_count];  // guarded by m_Lock
    mutable std::mutex m_Lock;
    kx::Logger_record m_Logger;
};

}  // namespace oru
