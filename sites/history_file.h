// The History file (configDir + "History") and the three remembered lists it holds: the address
// history (addresses of successful connections, newest first), the address box's drop-down list and
// the connection history (the last sites connected to, as "s" name TAB address TAB settings folder).
// No Qt here; app/address_bar.h shows the lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr size_t kMaxConnectionHistory = 10;

struct AddressHistories {
    std::vector<std::string> addresses;   // newest first, at most historyLimit
    std::vector<std::string> dropDown;    // newest first, at most historyLimit
    std::vector<std::string> connections; // newest first, at most kMaxConnectionHistory
};

// The drop-down list: an empty text or one already listed (ASCII case ignored) changes nothing; a new
// one goes in front and the oldest entry (the last) goes when the list is longer than `limit`.
void addToDropDown(AddressHistories& h, std::string_view text, int limit);
// A successful connection's address: a new text goes in front (the oldest goes past `limit`), one
// already there keeps its place; the text then goes to the drop-down list as well.
void addToAddressHistory(AddressHistories& h, std::string_view text, int limit);
// After the limit changed: both lists lose their oldest entries until they fit.
void trimHistories(AddressHistories& h, int limit);
// The drop-down list as the start fills it: every address history entry, newest first.
void fillDropDownFromAddresses(AddressHistories& h, int limit);

// File bytes: u32 0, u16 k2 and the connection history, u32 k3 and the address history.
std::string historyBytes(const AddressHistories& h);
// Section 1 strings join the drop-down list, section 2 replaces the connection history (at most ten
// kept), section 3 strings are appended to the address history. Counts are believed only as far as the
// data holds strings; a damaged tail stops the reading there.
void parseHistory(std::string_view bytes, AddressHistories& h);
// A missing or unreadable file changes nothing.
void readHistoryFile(const std::string& path, AddressHistories& h);
bool writeHistoryFile(const std::string& path, const AddressHistories& h);

// Autocomplete: the address history entries holding `typed` (ASCII case ignored), by the offset of its
// last occurrence, then by bytes. Nothing for an empty text.
struct AddressMatch {
    std::string entry;
    size_t offset = 0;
};
std::vector<AddressMatch> autocompleteMatches(const std::vector<std::string>& addresses,
                                              std::string_view typed);

// A connection history entry split for opening: the site line ("s" name TAB address) and the settings
// folder after the second TAB (empty without one).
struct ConnectionHistoryEntry {
    std::string siteLine;
    std::string folder;
};
ConnectionHistoryEntry splitConnectionEntry(std::string_view entry);
// The host list of the quick connect dialog: each address history entry without its port, once.
std::vector<std::string> quickConnectHosts(const std::vector<std::string>& addresses);
// An address history entry cut before its last ":" when digits (a port) follow it; port "23" otherwise.
struct HostAndPort {
    std::string host;
    std::string port;
};
HostAndPort splitPort(std::string_view address);

} // namespace velmo
