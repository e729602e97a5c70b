/*
 * Saves a list of records as counted strings, one site line each, and reads it back. Writing runs
 * from exitLogRecordText through exitLogBytes to an atomic file write; reading goes through
 * parseExitLog and parseRecord. The kind is not stored apart: formatAddress puts it in the address
 * text and parseAddress recovers it.
 */
#include "term/exit_log.h"

#include "sites/counted_string.h"
#include "sites/file_io.h"
#include "sites/site_line.h"

namespace velmo {

namespace {

// A few hundred tabs at most; a larger file is no ExitLog.
constexpr size_t kMaxExitLogBytes = 4u << 20;

bool parseRecord(std::string_view text, ExitLogRecord& r) {
    SiteLineParts parts;
    if (!splitSiteLine(text, parts, true)) return false;
    r.name.assign(parts.name);
    r.settingsPath.assign(parts.extra);
    KindAddress k = parseAddress(parts.address);
    r.kind = k.kind;
    r.address = std::move(k.address);
    r.port = std::move(k.port);
    return true;
}

} // namespace

std::string exitLogRecordText(const ExitLogRecord& r) {
    return siteLine(r.name, formatAddress(r.kind, r.address, r.port), r.settingsPath);
}

std::string exitLogBytes(const std::vector<ExitLogRecord>& records) {
    ByteWriter w;
    for (const ExitLogRecord& r : records) writeCountedString(w, exitLogRecordText(r));
    return std::move(w.bytes);
}

std::vector<ExitLogRecord> parseExitLog(std::string_view bytes) {
    std::vector<ExitLogRecord> out;
    ByteReader in(bytes);
    while (!in.atEnd() && out.size() < kMaxExitLogRecords) {
        std::string text;
        // An unreadable or empty string ends the list, keeping the records before it.
        if (!readCountedString(in, text) || text.empty()) break;
        ExitLogRecord r;
        // A line that does not split is skipped, and later records still load.
        if (parseRecord(text, r)) out.push_back(std::move(r));
    }
    return out;
}

std::vector<ExitLogRecord> readExitLog(const std::string& path) {
    // A failed read looks like an empty log to the caller.
    std::optional<std::string> bytes = readWholeFile(path, kMaxExitLogBytes);
    return bytes ? parseExitLog(*bytes) : std::vector<ExitLogRecord>{};
}

bool writeExitLog(const std::string& path, const std::vector<ExitLogRecord>& records) {
    return writeFileAtomically(path, exitLogBytes(records));
}

} // namespace velmo
