/*
 * Keeps a list of address and cipher pairs in memory and turns it to and from lines of text. A
 * caller reads the file into a list, looks up, adds or drops entries there and writes the list
 * back; a change to the list alone does not reach the disk. Passwords are encrypted when kept and
 * decrypted when looked up, so the list holds cipher bytes and the file their hex. Entries are
 * matched by exact address, and both parsing and keeping hold an address to one entry.
 */
#include "term/kept_passwords.h"

#include "sites/file_io.h"
#include "term/auto_reply.h"
#include "term/endpoint.h"

#include <algorithm>
#include <cstdint>

namespace velmo {

namespace {

constexpr size_t kMaxFileBytes = 1u << 20;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out(hex.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Without the cast, a byte of 0x80 or more could be a negative char and give an index
        // outside the table.
        const auto b = static_cast<uint8_t>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

auto findEntry(KeptPasswords& kept, std::string_view address) {
    return std::find_if(kept.entries.begin(), kept.entries.end(),
                        [&](const auto& e) { return e.first == address; });
}

} // namespace

std::string keptPasswordAddress(std::string_view user, std::string_view host, uint16_t port) {
    // An empty user and "bbs" give the same address, so they share one kept password.
    std::string address = user.empty() ? std::string("bbs") : std::string(user);
    address += '@';
    // formatAddress brackets an IPv6 host that comes bare.
    address += host;
    return formatAddress(TransportKind::Ssh, address, std::to_string(port));
}

KeptPasswords parseKeptPasswords(std::string_view bytes) {
    KeptPasswords kept;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // A last line without a newline runs to the end of the text; start then passes the size
        // and the loop stops.
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab == 0 || tab == std::string_view::npos) continue;
        std::optional<std::string> cipher = fromHex(line.substr(tab + 1));
        // An empty cipher needs its own test, since 0 bytes would pass as a multiple of the block
        // size.
        if (!cipher || cipher->empty() || cipher->size() % kAesBlockBytes != 0) continue;
        std::string address(line.substr(0, tab));
        if (hasKeptPassword(kept, address)) continue; // the first one counts
        kept.entries.emplace_back(std::move(address), std::move(*cipher));
    }
    return kept;
}

std::string formatKeptPasswords(const KeptPasswords& kept) {
    std::string out;
    for (const auto& [address, cipher] : kept.entries) out += address + "\t" + toHex(cipher) + "\n";
    return out;
}

bool hasKeptPassword(const KeptPasswords& kept, std::string_view address) {
    return std::any_of(kept.entries.begin(), kept.entries.end(),
                       [&](const auto& e) { return e.first == address; });
}

std::optional<std::string> findKeptPassword(const KeptPasswords& kept, std::string_view address,
                                            std::string_view programPassword) {
    for (const auto& [a, cipher] : kept.entries)
        if (a == address) return unprotectText(cipher, programPassword);
    return std::nullopt;
}

bool keepPassword(KeptPasswords& kept, std::string_view address, std::string_view password,
                  std::string_view programPassword) {
    // The address goes into the file unescaped: a tab in it would cut it short on reading, and a
    // newline would split the entry into two lines.
    if (programPassword.empty() || address.empty() || address.find_first_of("\t\n") != std::string_view::npos)
        return false;
    std::string cipher = protectText(password, programPassword);
    auto at = findEntry(kept, address);
    if (at != kept.entries.end()) {
        at->second = std::move(cipher);
    } else {
        kept.entries.emplace_back(std::string(address), std::move(cipher));
    }
    return true;
}

bool forgetKeptPassword(KeptPasswords& kept, std::string_view address) {
    auto at = findEntry(kept, address);
    if (at == kept.entries.end()) return false;
    kept.entries.erase(at);
    return true;
}

KeptPasswords readKeptPasswords(const std::string& path) {
    std::optional<std::string> bytes = readWholeFile(path, kMaxFileBytes);
    return bytes ? parseKeptPasswords(*bytes) : KeptPasswords{};
}

bool writeKeptPasswords(const std::string& path, const KeptPasswords& kept) {
    // With no entries the file is removed rather than left empty; readKeptPasswords gives an empty
    // list for a missing file.
    if (kept.entries.empty()) return removeFileIfExists(path);
    return writeFileAtomically(path, formatKeptPasswords(kept), 0600);
}

} // namespace velmo
