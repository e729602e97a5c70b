// Quick-send phrases: pages of texts with optional shortcuts, their file configDir + "FUS", the shortcut
// table that commands 6001 onward send from, and sending one phrase.
#pragma once

#include "term/sender.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct TermConnection;

inline constexpr const char* kPhraseFileName = "FUS";

// The phrase word: bits 0-15 the shortcut's virtual-key code (0: none), bits 16-23 its modifiers in the
// accelerator form (Shift 0x04, Ctrl 0x08, Alt 0x10), bits 24-31 the flag byte.
inline constexpr uint8_t kPhraseNotation = 0x40; // flag byte: control characters written in notation
inline constexpr uint8_t kPhraseAnsi = 0x80;     // flag byte: holds ANSI colour codes
inline constexpr uint32_t kPhraseNotationBit = 1u << 30, kPhraseAnsiBit = 1u << 31;

// The file counts pages and phrases in 16 bits.
inline constexpr size_t kMaxPhraseCount = 65535;
// Commands 6001-8000 are the only ones phrases have: later shortcuts get none.
inline constexpr size_t kMaxPhraseShortcuts = 2000;

struct Phrase {
    std::string text; // Big5
    uint32_t word = 0;
};

struct PhrasePage {
    std::string name; // Big5
    std::vector<Phrase> phrases;
};

inline uint16_t phraseKey(uint32_t word) {
    return static_cast<uint16_t>(word & 0xFFFF);
}
inline uint8_t phraseModifiers(uint32_t word) {
    return static_cast<uint8_t>((word >> 16) & 0xFF);
}
inline uint8_t phraseFlags(uint32_t word) {
    return static_cast<uint8_t>(word >> 24);
}
inline uint32_t makePhraseWord(uint8_t modifiers, uint16_t key, uint8_t flags) {
    return uint32_t{key} | (uint32_t{modifiers} << 16) | (uint32_t{flags} << 24);
}

// The pages the bytes hold. Counts are trusted only as far as the bytes can hold that many entries; a
// file cut short keeps the pages and phrases read whole before the cut.
std::vector<PhrasePage> parsePhraseFile(std::string_view bytes);
// Empty when a count does not fit in the file's 16 bits (nothing is then written).
std::optional<std::string> phraseFileBytes(const std::vector<PhrasePage>& pages);
// A missing or unreadable file gives no pages.
std::vector<PhrasePage> readPhraseFile(const std::string& path);
// Written through a temporary file, so a failed write leaves the old file whole. False on failure.
bool writePhraseFile(const std::string& path, const std::vector<PhrasePage>& pages);

struct PhraseShortcut {
    uint8_t modifiers = 0;
    uint16_t key = 0;
    uint8_t flags = 0;
    std::string text;
};

// Every phrase with a key, in file order, at most kMaxPhraseShortcuts; entry k is command 6001 + k.
std::vector<PhraseShortcut> buildPhraseShortcuts(const std::vector<PhrasePage>& pages);
// The first entry for the combination, or -1.
int findPhraseShortcut(const std::vector<PhraseShortcut>& table, uint8_t modifiers, uint16_t key);

// The bytes a phrase goes out as (notation converted; "^[[" of a colour phrase without notation
// becomes ESC "["), and whether they take the colour path.
std::string phraseBytes(std::string_view text, uint8_t flags);
// Sends a phrase to `c`: colour phrases through sendColoredText, the others through sendText.
ptrdiff_t sendPhrase(TermConnection& c, std::string_view text, uint8_t flags, const TextSendOptions& options);

} // namespace velmo
