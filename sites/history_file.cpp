/*
 * Keeps the three remembered lists of AddressHistories and turns them into and out of a byte
 * format of counted strings. New texts enter at the front and lists are cut at the back, so
 * position stands for age. parseHistory appends to the address and drop-down lists without
 * applying a history limit; trimHistories makes that cut. The drop-down list is not written to the
 * file, and fillDropDownFromAddresses rebuilds it from the addresses. The matching, host and port
 * functions only derive results from stored entries and change no list.
 */
#include "sites/history_file.h"

#include "common/big5_text.h"
#include "sites/counted_string.h"
#include "sites/file_io.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr size_t kMaxHistoryFileBytes = 16u << 20;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes are compared first because std::equal takes its length from a alone and would read
// past a shorter b.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// A negative limit counts as 0; cast directly, -1 would become the largest size_t and the lists
// would never be cut.
size_t limitOf(int limit) {
    return limit < 0 ? 0 : static_cast<size_t>(limit);
}

// Reads up to `count` strings, never more than the data can hold (each takes at least four bytes).
void readStrings(ByteReader& in, size_t count, std::vector<std::string>& out) {
    // A damaged count cannot make the loop long: 4000000000 with 40 bytes left becomes 10.
    count = std::min(count, in.remaining() / 4);
    for (size_t i = 0; i < count; ++i) {
        std::string s;
        if (!readCountedString(in, s)) return;
        out.push_back(std::move(s));
    }
}

} // namespace

void addToDropDown(AddressHistories& h, std::string_view text, int limit) {
    if (text.empty()) return;
    auto& list = h.dropDown;
    if (std::any_of(list.begin(), list.end(),
                    [&](const std::string& e) { return sameIgnoringCase(e, text); }))
        return;
    list.insert(list.begin(), std::string(text));
    if (list.size() > limitOf(limit)) list.resize(limitOf(limit));
}

// Addresses are compared by exact bytes, the drop-down list without ASCII case: after "Host",
// adding "host" gives a second address but no second drop-down entry.
void addToAddressHistory(AddressHistories& h, std::string_view text, int limit) {
    if (text.empty()) return;
    auto& list = h.addresses;
    if (std::find(list.begin(), list.end(), text) == list.end()) {
        list.insert(list.begin(), std::string(text));
        if (list.size() > limitOf(limit)) list.resize(limitOf(limit));
    }
    addToDropDown(h, text, limit);
}

void trimHistories(AddressHistories& h, int limit) {
    if (h.addresses.size() > limitOf(limit)) h.addresses.resize(limitOf(limit));
    if (h.dropDown.size() > limitOf(limit)) h.dropDown.resize(limitOf(limit));
}

// With addresses c, b, a and limit 2, an empty drop-down list becomes a, then b a, then c b.
void fillDropDownFromAddresses(AddressHistories& h, int limit) {
    // From the oldest, each going in front, so the newest ends up first.
    for (auto it = h.addresses.rbegin(); it != h.addresses.rend(); ++it) addToDropDown(h, *it, limit);
}

std::string historyBytes(const AddressHistories& h) {
    ByteWriter out;
    out.writeU32(0);
    const size_t k2 = std::min(h.connections.size(), kMaxConnectionHistory);
    out.writeU16(static_cast<uint16_t>(k2));
    for (size_t i = 0; i < k2; ++i) writeCountedString(out, h.connections[i]);
    out.writeU32(static_cast<uint32_t>(h.addresses.size()));
    for (const std::string& a : h.addresses) writeCountedString(out, a);
    return out.bytes;
}

void parseHistory(std::string_view bytes, AddressHistories& h) {
    ByteReader in(bytes);
    uint32_t k1 = 0;
    if (!in.readU32(k1)) return;
    readStrings(in, k1, h.dropDown);
    uint16_t k2 = 0;
    if (!in.readU16(k2)) return;
    // Collected apart, so the old connection history stays until the new count has been read; from
    // then on it is replaced, even by a shorter or empty list.
    std::vector<std::string> connections;
    readStrings(in, k2, connections);
    if (connections.size() > kMaxConnectionHistory) connections.resize(kMaxConnectionHistory);
    h.connections = std::move(connections);
    uint32_t k3 = 0;
    if (!in.readU32(k3)) return;
    readStrings(in, k3, h.addresses);
}

void readHistoryFile(const std::string& path, AddressHistories& h) {
    if (std::optional<std::string> bytes = readWholeFile(path, kMaxHistoryFileBytes)) parseHistory(*bytes, h);
}

bool writeHistoryFile(const std::string& path, const AddressHistories& h) {
    return writeFileAtomically(path, historyBytes(h));
}

std::vector<AddressMatch> autocompleteMatches(const std::vector<std::string>& addresses,
                                              std::string_view typed) {
    std::vector<AddressMatch> matches;
    if (typed.empty()) return matches;
    for (const std::string& entry : addresses) {
        // Without this test the unsigned subtraction below would wrap for an entry shorter than
        // the typed text.
        if (entry.size() < typed.size()) continue;
        // Goes from the last possible position down, testing before it decrements so that 0 is
        // still tried. For "banana" and "an" it starts at 4 and stops at 3.
        for (size_t at = entry.size() - typed.size() + 1; at-- > 0;) {
            if (sameIgnoringCase(std::string_view(entry).substr(at, typed.size()), typed)) {
                matches.push_back({entry, at});
                break;
            }
        }
    }
    std::stable_sort(matches.begin(), matches.end(), [](const AddressMatch& a, const AddressMatch& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.entry < b.entry;
    });
    return matches;
}

ConnectionHistoryEntry splitConnectionEntry(std::string_view entry) {
    const size_t first = entry.find('\t');
    // The second TAB ends the site line; any later TAB stays in the folder.
    const size_t second = first == std::string_view::npos ? first : entry.find('\t', first + 1);
    if (second == std::string_view::npos) return {std::string(entry), {}};
    return {std::string(entry.substr(0, second)), std::string(entry.substr(second + 1))};
}

// "Host:23" and "host:4000" become the one entry "Host": the first spelling met is kept.
std::vector<std::string> quickConnectHosts(const std::vector<std::string>& addresses) {
    std::vector<std::string> hosts;
    for (const std::string& a : addresses) {
        std::string host = splitPort(a).host;
        if (std::none_of(hosts.begin(), hosts.end(),
                         [&](const std::string& h) { return sameIgnoringCase(h, host); }))
            hosts.push_back(std::move(host));
    }
    return hosts;
}

HostAndPort splitPort(std::string_view address) {
    // Only digits after the last ":" make a port: the ":" of "ws://host" is not one.
    const size_t colon = address.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == address.size() ||
        address.find_first_not_of("0123456789", colon + 1) != std::string_view::npos)
        return {std::string(address), "23"};
    return {std::string(address.substr(0, colon)), std::string(address.substr(colon + 1))};
}

} // namespace velmo
