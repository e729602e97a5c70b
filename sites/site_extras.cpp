/*
 * Keeps optional per-site settings as "key=value" lines in a side file next to the settings file.
 * Parsing and editing both go through setExtra, which checks the text and keeps keys unique, so
 * what is written can be read back. Fields with unfamiliar keys are carried along unchanged, and
 * the typed helpers at the end give meaning to the encoding, public key and mouse fields.
 */
#include "sites/site_extras.h"

#include "sites/file_io.h"

#include <algorithm>

namespace velmo {

namespace {

// The pointer goes stale when fields are added or removed.
SiteExtraField* fieldOf(SiteExtras& e, std::string_view key) {
    for (SiteExtraField& f : e.fields)
        if (f.key == key) return &f;
    return nullptr;
}

} // namespace

// "=" is not among the allowed characters, which is why the first "=" in a line always ends the
// key.
bool isValidExtraKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxExtraKeyBytes) return false;
    return std::all_of(key.begin(), key.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               ch == '.' || ch == '_' || ch == '-';
    });
}

bool isValidExtraValue(std::string_view value) {
    // The explicit length 3 is needed: without it the literal would end at its 0 byte and that
    // byte would go unchecked.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The view points into the field, so do not use it after that field is changed or removed.
std::optional<std::string_view> findExtra(const SiteExtras& e, std::string_view key) {
    for (const SiteExtraField& f : e.fields)
        if (f.key == key) return std::string_view(f.value);
    return std::nullopt;
}

// An existing key keeps its position. Invalid input changes nothing and returns false.
bool setExtra(SiteExtras& e, std::string_view key, std::string_view value) {
    if (!isValidExtraKey(key) || !isValidExtraValue(value)) return false;
    if (SiteExtraField* f = fieldOf(e, key))
        f->value = value;
    else
        e.fields.push_back({std::string(key), std::string(value)});
    return true;
}

void removeExtra(SiteExtras& e, std::string_view key) {
    std::erase_if(e.fields, [key](const SiteExtraField& f) { return f.key == key; });
}

// Lines without "=" or with an invalid key are dropped and so vanish at the next save. For a
// repeated key the last value wins in the first one's place: a=1, b=2, a=3 gives a=3, b=2.
SiteExtras parseSiteExtras(std::string_view bytes) {
    SiteExtras e;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        setExtra(e, line.substr(0, equals), line.substr(equals + 1));
    }
    return e;
}

std::string siteExtrasBytes(const SiteExtras& e) {
    std::string out;
    for (const SiteExtraField& f : e.fields) {
        out += f.key;
        out += '=';
        out += f.value;
        out += '\n';
    }
    return out;
}

std::string siteExtrasPath(const std::string& settingsPath) {
    if (settingsPath.empty()) return std::string();
    return settingsPath + std::string(kSiteExtrasSuffix);
}

SiteExtras loadSiteExtras(const std::string& path) {
    if (path.empty()) return SiteExtras{};
    std::optional<std::string> bytes = readWholeFile(path, kMaxSiteExtrasFileBytes);
    return bytes ? parseSiteExtras(*bytes) : SiteExtras{};
}

bool saveSiteExtras(const SiteExtras& e, const std::string& path) {
    if (path.empty()) return false;
    // No fields means no file, which loads back as the same empty set.
    if (e.fields.empty()) return removeFileIfExists(path);
    return writeFileAtomically(path, siteExtrasBytes(e), 0600);
}

std::string_view encodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Big5 ? "Big5" : "Big5-UAO";
}

std::optional<TextEncoding> encodingFromName(std::string_view name) {
    if (name == "Big5") return TextEncoding::Big5;
    if (name == "Big5-UAO") return TextEncoding::Big5Uao;
    return std::nullopt;
}

std::optional<TextEncoding> storedEncoding(const SiteExtras& e) {
    std::optional<std::string_view> name = findExtra(e, kEncodingKey);
    return name ? encodingFromName(*name) : std::nullopt;
}

void storeEncoding(SiteExtras& e, TextEncoding encoding, TextEncoding followed) {
    const std::optional<std::string_view> stored = findExtra(e, kEncodingKey);
    const bool known = stored && encodingFromName(*stored);
    // Nothing is written when the choice equals the followed encoding and no known name is stored,
    // so the site keeps following and an unknown name survives. A stored known name is updated
    // even then.
    if (encoding == followed && (!stored || !known)) return;
    setExtra(e, kEncodingKey, encodingName(encoding));
}

bool sshPublicKeyAllowed(const SiteExtras& e) {
    return findExtra(e, kSshPublicKeyKey).value_or("") == "1";
}

void allowSshPublicKey(SiteExtras& e, bool allowed) {
    if (allowed)
        setExtra(e, kSshPublicKeyKey, "1");
    else
        removeExtra(e, kSshPublicKeyKey);
}

std::optional<bool> storedMouseBrowsing(const SiteExtras& e) {
    const std::optional<std::string_view> value = findExtra(e, kMouseBrowseKey);
    // An empty optional equals neither text, so a missing field falls through to nullopt, as other
    // values do.
    if (value == "0") return false;
    if (value == "1") return true;
    return std::nullopt;
}

// The site's own choice comes first, then the default site's, then on.
bool mouseBrowsing(const SiteExtras& site, const SiteExtras& defaultSite) {
    return storedMouseBrowsing(site).value_or(storedMouseBrowsing(defaultSite).value_or(true));
}

// Writes "1" too instead of removing the field, since a missing field would follow a default site
// that may be off.
void storeMouseBrowsing(SiteExtras& e, bool on) {
    setExtra(e, kMouseBrowseKey, on ? "1" : "0");
}

} // namespace velmo
