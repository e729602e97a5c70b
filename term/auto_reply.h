// Automatic replies: host text that triggers a reply, the list's stored form (replies optionally
// AES-128 protected under the program password), the scan over received data and pause-aware sending.
#pragma once

#include "sites/byte_io.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Only referred to here, so that the settings record can hold the list without an include cycle.
struct TermConnection;

inline constexpr char kProtectedMarker = '*';
inline constexpr char kPlainMarker = ' ';
// The program password is at most this many Big5 bytes: it is the cipher key, padded with zeros.
inline constexpr size_t kMasterPasswordMaxBytes = 16;
inline constexpr size_t kAesBlockBytes = 16;

struct AutoReply {
    std::string trigger;     // raw bytes to look for
    std::string reply;       // marker ('*' protected, ' ' not), then the text in control-character notation
    uint16_t startAfter = 1; // reply from this occurrence on; counts down at run time
    uint16_t stopAfter = 0;  // replies left before the entry is removed; 0 = never

    bool operator==(const AutoReply&) const = default;
};

using AutoReplyList = std::vector<AutoReply>;

bool isProtected(const AutoReply& r);
bool hasProtectedReply(const AutoReplyList& list);
// Site files holding replies carry account names and passwords, protected or not: owner only.
inline constexpr unsigned kReplyFileMode = 0600;

// Stands for the password dialog: fills `password` and returns true, or returns false on cancel.
// `confirm` asks for the text twice (used before encrypting under a new password).
using PasswordPrompt = std::function<bool(std::string& password, bool confirm)>;

// Triggers are stored as typed, in control-character notation. A connection looks for their bytes; the
// reply page edits the typed text, which must not be converted again when it is written back.
enum class TriggerForm : uint8_t { Bytes, Notation };

// Reads the list from a reader positioned after the settings block; the list is emptied first. No count
// at all reads as an empty list. An entry cut short by the end of the data is dropped, the complete ones
// before it are kept. Fails (list left empty) when the prompt is cancelled, when a protected reply does
// not decrypt under `masterPassword` (which is then emptied), or when a protected record is malformed.
bool readAutoReplies(ByteReader& in, AutoReplyList& list, std::string& masterPassword,
                     const PasswordPrompt& prompt, TriggerForm form = TriggerForm::Bytes);
// A list read (or edited) in notation, as a connection holds it.
AutoReplyList withTriggerBytes(AutoReplyList list);
// Appends the list; triggers are written as they are held (the page holds them in notation). When it holds a
// protected reply and no password is known, asks for one first (with confirmation); a cancel returns false
// and appends nothing.
bool writeAutoReplies(ByteWriter& out, const AutoReplyList& list, std::string& masterPassword,
                      const PasswordPrompt& prompt);

// AES-128 in ECB mode over whole blocks (size a multiple of 16); `key` is the first 16 bytes of the
// password, padded with zeros.
std::string aesEncryptEcb(std::string_view password, std::string_view plain);
std::string aesDecryptEcb(std::string_view password, std::string_view cipher);

// A protected reply's cipher text, for any secret kept under the program password: the text (up to its
// first 0 byte), 0, the password, zeros to whole blocks, encrypted as above. Unprotecting gives nothing
// when the cipher is not whole blocks or the password is not the one inside.
std::string protectText(std::string_view text, std::string_view password);
std::optional<std::string> unprotectText(std::string_view cipher, std::string_view password);

// The Enter text for the present Shift/Ctrl state, asked only when a reply is sent; null means CR.
using EnterTextFn = std::function<std::string()>;

// The trigger scan uses the widest vector unit the processor has; false keeps it to the portable one
// (for tests of both on one machine).
void useWidestTriggerScan(bool widest);

// Once per receive call, over the whole chunk it delivered. Counts `startAfter` down, sends replies
// and removes entries whose `stopAfter` runs out (from `list` only; no file changes).
void scanAutoReplies(TermConnection& c, AutoReplyList& list, std::string_view chunk,
                     const EnterTextFn& enterText = {});
// Texts that may wait behind pauses at once. A host repeating a trigger faster than the pauses run out
// would otherwise grow the queue without end; beyond this a new text is dropped.
inline constexpr size_t kMaxPendingSends = 64;

// Sends `text`, obeying "#p<seconds>" pauses (the rest goes to c.pendingSends) and "##" escapes.
void sendWithPauses(TermConnection& c, std::string_view text);
// The one-second tick's part: sends the texts whose pause has run out, counts the others down.
void tickPendingSends(TermConnection& c);

} // namespace velmo
