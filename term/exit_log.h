// The ExitLog file (configDir + "ExitLog"): the connection tabs to reopen at the next start, one counted
// string per tab in tab order, each "s" name TAB address (term/endpoint.h formatAddress) TAB settings path.
#pragma once

#include "term/endpoint.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct ExitLogRecord {
    std::string name;
    std::string address;
    std::string port = "23";
    std::string settingsPath; // empty: opened with the default settings
    // SSH and WebSocket tabs keep their whole address form ("ssh://bbs@host:22") in the middle field.
    TransportKind kind = TransportKind::Telnet;
};

// The record text; the port is left out when it is "23" and the host holds no ":".
std::string exitLogRecordText(const ExitLogRecord& r);
std::string exitLogBytes(const std::vector<ExitLogRecord>& records);

// Tabs the last exit's file reopens at most: each is a connection with its screen, so a damaged file
// never opens thousands.
inline constexpr size_t kMaxExitLogRecords = 256;

// Records up to the first empty string, the end of the data or kMaxExitLogRecords. Records that are not
// "s" records, that lack the TAB after the name or were cut short are skipped.
std::vector<ExitLogRecord> parseExitLog(std::string_view bytes);
// Nothing when the file cannot be read.
std::vector<ExitLogRecord> readExitLog(const std::string& path);
bool writeExitLog(const std::string& path, const std::vector<ExitLogRecord>& records);

} // namespace velmo
