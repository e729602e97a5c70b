// The side file beside a site file (settings path + "\ext"; the default site's is configDir +
// "Config\ext"): the per-site fields the fixed binary format has no room for, as "key=value" lines. The
// text encoding lives here; transport fields can join it without a format change. Read defensively, and
// fields this version does not know are written back unchanged, in their order.
#pragma once

#include "common/big5_codec.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// A site file name never holds "\" (sites/site_tree.h replaces it), so no side file can be the site
// file of another site; with ".ext", a site named "Moon.ext" would be the side file of its sibling "Moon".
inline constexpr std::string_view kSiteExtrasSuffix = "\\ext";
inline constexpr size_t kMaxSiteExtrasFileBytes = 256u << 10; // larger files are not read
inline constexpr size_t kMaxExtraKeyBytes = 64;

struct SiteExtraField {
    std::string key;
    std::string value; // bytes as stored (ASCII or Big5); never CR, LF or NUL
};

struct SiteExtras {
    std::vector<SiteExtraField> fields; // file order; each key once
};

// Keys: 1..64 ASCII letters, digits, ".", "_" or "-". Values: any bytes except CR, LF and NUL.
bool isValidExtraKey(std::string_view key);
bool isValidExtraValue(std::string_view value);

std::optional<std::string_view> findExtra(const SiteExtras& e, std::string_view key);
// Replaces the value where the key stands, or appends the field. Refuses (changing nothing) an invalid
// key or value.
bool setExtra(SiteExtras& e, std::string_view key, std::string_view value);
void removeExtra(SiteExtras& e, std::string_view key);

// Lines end at LF (a CR before it is dropped). A line without "=" or with an invalid key is dropped; the
// key ends at the first "=". A key given twice keeps the first one's place and the last one's value.
SiteExtras parseSiteExtras(std::string_view bytes);
std::string siteExtrasBytes(const SiteExtras& e); // "key=value" LF per field

// settingsPath + "\ext"; empty for an empty path (a site without a file has no side file either).
std::string siteExtrasPath(const std::string& settingsPath);
// A missing, unreadable or oversized file, or an empty path, gives no fields.
SiteExtras loadSiteExtras(const std::string& path);
// Writes the file atomically (0600: later fields name users and keep host keys), or deletes it when
// there are no fields. False when it could not be written (or the path is empty).
bool saveSiteExtras(const SiteExtras& e, const std::string& path);

// The Origin header a WebSocket site sends (any text; missing or empty: none is sent). A site's kind and
// SSH user are in its address ("ssh://user@host", "ws://host/path"), which the tree files keep.
inline constexpr std::string_view kWebSocketOriginKey = "websocket.origin";

// "ssh.publickey=1": an SSH log-in may offer the user's keys (the agent's, then those in ~/.ssh). Off
// without it, so a host never learns the user's keys unless the user chose so for that site.
inline constexpr std::string_view kSshPublicKeyKey = "ssh.publickey";
bool sshPublicKeyAllowed(const SiteExtras& e);
void allowSshPublicKey(SiteExtras& e, bool allowed);

// Mouse browsing (clicks and the wheel send keys on the host's lists and reader): "mouse.browse=1" or
// "=0". A site without the field follows the default site, and that is on without it, so new sites have it.
inline constexpr std::string_view kMouseBrowseKey = "mouse.browse";
std::optional<bool> storedMouseBrowsing(const SiteExtras& e);
bool mouseBrowsing(const SiteExtras& site, const SiteExtras& defaultSite);
void storeMouseBrowsing(SiteExtras& e, bool on);

// The text encoding: "encoding=Big5" (code page 950) or "encoding=Big5-UAO".
inline constexpr std::string_view kEncodingKey = "encoding";
// New sites and the default site.
inline constexpr TextEncoding kDefaultTextEncoding = TextEncoding::Big5Uao;
std::string_view encodingName(TextEncoding encoding); // "Big5", "Big5-UAO"
std::optional<TextEncoding> encodingFromName(std::string_view name);
// The stored encoding; none when the key is missing or names an encoding this version does not know
// (the site then follows the default site).
std::optional<TextEncoding> storedEncoding(const SiteExtras& e);
// The field for saving `encoding` when a site without the field would use `followed`: written when it
// was stored before or differs from `followed`; an unknown stored name stays when nothing was chosen.
void storeEncoding(SiteExtras& e, TextEncoding encoding, TextEncoding followed);

} // namespace velmo
