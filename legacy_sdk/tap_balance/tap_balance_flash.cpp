// The camera's flash through "tb" text commands: the page in camera memory,
// its bytes, and the flash geometry.
#include "legacy_sdk/tap_balance/tap_balance.h"

#include "legacy_sdk/tap_balance/flash_reply.h"
#include "logging/oru_log.h"
#include "text_protocol/text_protocol.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace oru {

namespace {

constexpr int group_bytes = 8;
constexpr int flash_test_bytes = 4096;

}  // namespace

bool TapBalance::Exchange(const char* command, char (&reply)[256])
{
    reply[0] = '\0';
    if (m_TextProtocol && m_TextProtocol->HasCamera()) {
        // The reply is ours only while no other exchange shares the link.
        std::lock_guard<std::mutex> hold(m_TextProtocol->LinkLock());
        const bool sent = m_TextProtocol->Send(command);
        if (sent && m_TextProtocol->Recv(reply, sizeof reply))
            return true;
        if (sent)
            return false;
    }
    ORU_LOG(m_Logger, log_error, "***ERROR***: m_TextProtocol->Send(\"%s\") failed", command);
    return false;
}

bool TapBalance::PageExists(int page) const
{
    return page >= 0 && (m_NumPages == 0 || page < m_NumPages);
}

bool TapBalance::ReadData(std::uint32_t offset, std::uint8_t* bytes, int count)
{
    const int groups = count / group_bytes;
    for (int group = 0; group < groups; ++group) {
        const int at = group * group_bytes;
        if (!ReadGroup(offset + static_cast<std::uint32_t>(at), bytes + at, group_bytes, true))
            return false;
    }
    const int at = groups * group_bytes;
    return ReadGroup(offset + static_cast<std::uint32_t>(at), bytes + at, count - at, false);
}

// One "tb r" exchange, tried twice; a reply with other than count bytes counts as a lost one.
bool TapBalance::ReadGroup(std::uint32_t offset, std::uint8_t* bytes, int count, bool whole_group)
{
    char command[32];
    std::snprintf(command, sizeof command, whole_group ? "tb r %x 8" : "tb r %x %x", offset, count);
    char reply[256];
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (Exchange(command, reply) && tap_balance::parse_read_reply(reply, offset, count, bytes))
            return true;
        if (whole_group && attempt == 1)
            ORU_LOG(m_Logger, log_error, "***ERROR***: m_TextProtocol->Recv(rx_buffer, 5000) failed - retrying");
        else if (whole_group)
            ORU_LOG(m_Logger, log_error, "***ERROR***: m_TextProtocol->Recv(rx_buffer, 5000) retry failed");
        else if (attempt == 1)
            ORU_LOG(m_Logger, log_error, "***ERROR***: \"tb r %x %x\" failed, attempting retry.", offset, count);
        else
            ORU_LOG(m_Logger, log_error, "***ERROR***: \"tb r %x %x\" retry failed. Giving up", offset, count);
    }
    ++m_FailedExchanges;
    return false;
}

// False when any group or byte found no reply after its retries; the others
// are still written. Memory then holds bytes of which some may not have been
// taken: no page is known to be there.
bool TapBalance::WriteData(std::uint32_t offset, const std::uint8_t* bytes, int count)
{
    bool written = true;
    const int groups = count / group_bytes;
    for (int group = 0; group < groups; ++group) {
        const int at = group * group_bytes;
        if (!WriteGroup(offset + static_cast<std::uint32_t>(at), bytes + at)) {
            ORU_LOG(m_Logger, log_error,
                    "*** CRITICAL ERROR*** TapBalance::WriteData(offset:%d, num_bytes:%d i:%d (8 byte seq) - "
                    "m_TextProtocol->Recv() timedout #2\n",
                    static_cast<int>(offset), count, at);
            written = false;
        }
    }
    for (int at = groups * group_bytes; at < count; ++at)
        written = WriteByte(offset + static_cast<std::uint32_t>(at), bytes[at], count - at) && written;
    if (!written)
        ForgetPage();
    else if (KnownPage() >= 0)
        m_CurrPageChanged = true;
    return written;
}

bool TapBalance::WriteGroup(std::uint32_t offset, const std::uint8_t* bytes)
{
    char command[64];
    std::snprintf(command, sizeof command, "tb w %x %x %x %x %x %x %x %x %x", offset, bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    char reply[256];
    for (int attempt = 0; attempt < 3; ++attempt) {
        ORU_LOG(m_Logger, log_trace, "tx:%s", command);
        if (Exchange(command, reply)) {
            ORU_LOG(m_Logger, log_trace, "rx:%s", reply);
            return true;
        }
    }
    ORU_LOG(m_Logger, log_error, "rx: TOTALLY FAILED\n");
    ++m_FailedExchanges;
    return false;
}

bool TapBalance::WriteByte(std::uint32_t offset, std::uint8_t byte, int bytes_left)
{
    char command[32];
    std::snprintf(command, sizeof command, "tb w %x %x", offset, byte);
    char reply[256];
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (Exchange(command, reply))
            return true;
        ORU_LOG(m_Logger, log_error,
                "**ERROR*** TapBalance::WriteData(offset:%d, num_bytes:%d i (bytes left):%d - m_TextProtocol->Recv() "
                "timedout #%d\n",
                static_cast<int>(offset), 1, bytes_left, attempt);
    }
    ++m_FailedExchanges;
    return false;
}

bool TapBalance::ClearPageInMemory()
{
    // Answered or not, no flash page is known to be in memory afterwards.
    ForgetPage();
    char reply[256];
    if (!Exchange("tb p c", reply)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***:TapBalance::ClearPageInMemory() - failed\n");
        ++m_FailedExchanges;
        return false;
    }
    return true;
}

bool TapBalance::ReadPageFromFlash(int page) { return PageCommand("g", page, 1); }

bool TapBalance::WritePageToFlash(int page) { return PageCommand("s", page, 2); }

// "tb g" (load) or "tb s" (save) of an existing page, tried attempts times;
// answered, camera memory holds that page as it is in flash. Unanswered, the
// camera may still have loaded or saved it: no page is known to be in memory.
bool TapBalance::PageCommand(const char* verb, int page, int attempts)
{
    if (!PageExists(page)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: page out of bounds. page:%d  m_NumPages:%d", page, m_NumPages);
        return false;
    }
    char command[32];
    std::snprintf(command, sizeof command, "tb %s %x", verb, page);
    char reply[256];
    for (int attempt = 0; attempt < attempts; ++attempt) {
        ORU_LOG(m_Logger, log_trace, "tx:%s", command);
        if (Exchange(command, reply)) {
            ORU_LOG(m_Logger, log_trace, "rx:%s", reply);
            m_CurrPage = page;
            m_CurrPageChanged = false;
            return true;
        }
        ORU_LOG(m_Logger, log_error, "***ERROR***: m_TextProtocol->Recv(rx_buffer) failed");
        ORU_LOG(m_Logger, log_error, "             rx_buffer:%s", reply);
    }
    ForgetPage();
    ++m_FailedExchanges;
    return false;
}

void TapBalance::ForgetPage()
{
    m_CurrPage = -1;
    m_CurrPageChanged = false;
}

int TapBalance::KnownPage()
{
    if (m_MemoryLost.exchange(false))
        ForgetPage();
    return m_CurrPage;
}

int TapBalance::GetCurrentPage() { return KnownPage(); }

bool TapBalance::SaveCurrentPage() { return WritePageToFlash(KnownPage()); }

// The number in the reply to "tb p s" or "tb p n"; 0, with the data marked
// faulty, when none came, none could be read from the reply or it is no count.
int TapBalance::QueryNumber(const char* command)
{
    char reply[256];
    std::optional<std::uint32_t> number;
    if (Exchange(command, reply))
        number = tap_balance::parse_number_reply(reply, command);
    if (number && *number > 0 && *number <= INT_MAX)
        return static_cast<int>(*number);
    // A reply cut short or garbled counts as one that did not come.
    if (!number)
        ++m_FailedExchanges;
    ORU_LOG(m_Logger, log_error, "***ERROR***: m_TextProtocol->Recv(rx_buffer, 5000) failed");
    ORU_LOG(m_Logger, log_error, "             rx_buffer:%s", reply);
    MarkDataInvalid(true);
    return 0;
}

int TapBalance::GetPageSizeFromCamera()
{
    char reply[256];
    if (!Exchange("tb f s", reply)) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: m_TextProtocol->Recv(rx_buffer, 5000) failed");
        ++m_FailedExchanges;
        MarkDataInvalid(true);
        return 0;
    }
    int page_size = QueryNumber("tb p s");
    ORU_LOG(m_Logger, log_trace, "EXIT - page size: %d", page_size);
    return page_size;
}

int TapBalance::GetNumPagesFromCamera()
{
    int pages = QueryNumber("tb p n");
    ORU_LOG(m_Logger, log_trace, "num pages: %d", pages);
    return pages;
}

bool TapBalance::SelectTable(int selection)
{
    if (!tap_balance::valid_selection(selection))
        return false;
    ORU_LOG(m_Logger, log_trace, "select:%d m_PageSize:%d  m_NumPages:%d", selection, m_PageSize, m_NumPages);
    if (m_PageSize == 0)
        m_PageSize = GetPageSizeFromCamera();
    if (m_NumPages == 0)
        m_NumPages = GetNumPagesFromCamera();
    m_TableSelect = selection;
    if (m_PageSize == 0 || m_NumPages == 0) {
        ORU_LOG(m_Logger, log_error, "***ERROR***: select:%d m_PageSize:%d  m_NumPages:%d", selection, m_PageSize,
                m_NumPages);
        return false;
    }
    return true;
}

bool TapBalance::FlashTest()
{
    if ((m_PageSize == 0 && (m_PageSize = GetPageSizeFromCamera()) == 0) ||
        (m_NumPages == 0 && (m_NumPages = GetNumPagesFromCamera()) == 0))
        return false;
    const int bytes = std::min(m_PageSize, flash_test_bytes);
    bool passed = true;
    for (int page = 0; page < m_NumPages; ++page)
        passed = FlashTestPage(page, bytes) && passed;
    ORU_LOG(m_Logger, log_trace, "\nFlashTest done\n");
    return passed;
}

// Writes 0xAA into the memory page and saves it, then zeros without saving:
// each read back must show what was written, and the page reloaded 0xAA.
bool TapBalance::FlashTestPage(int page, int bytes)
{
    const std::vector<std::uint8_t> pattern(static_cast<std::size_t>(bytes), 0xAA);
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(bytes), 0);
    std::vector<std::uint8_t> read(static_cast<std::size_t>(bytes));
    auto count_mismatches = [&](const std::vector<std::uint8_t>& expected, const char* format) {
        int mismatches = 0;
        for (int i = 0; i < bytes; ++i) {
            if (read[i] != expected[i]) {
                ORU_LOG(m_Logger, log_error, format, i, expected[i], i, read[i]);
                ++mismatches;
            }
        }
        return mismatches;
    };
    bool passed = WriteData(0, pattern.data(), bytes) && ReadData(0, read.data(), bytes);
    passed = count_mismatches(pattern, "TapBalance::FlashTest() - 1 mismatch  tx_buffer[%d]:%d != rx_buffer[%d]:%d\n") == 0 && passed;
    passed = WritePageToFlash(page) && passed;
    passed = WriteData(0, zeros.data(), bytes) && ReadData(0, read.data(), bytes) && passed;
    passed = count_mismatches(zeros, "TapBalance::FlashTest() - 2 mismatch  tx_buffer[%d]:%d != rx_buffer[%d]:%d\n") == 0 && passed;
    if (!ReadPageFromFlash(page) || !ReadData(0, read.data(), bytes))
        return false;
    for (int i = 0; i < bytes; ++i) {
        if (read[i] != 0xAA) {
            ORU_LOG(m_Logger, log_error, "TapBalance::FlashTest() - flash page:%d flash write fail rx_buffer[%d] != %d\n",
                    page, i, 0xAA);
            passed = false;
        }
    }
    return passed;
}

}  // namespace oru
