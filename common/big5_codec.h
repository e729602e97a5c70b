// Big5 <-> Unicode: code page 950 and Big5-UAO 2.50, the extension most large hosts use (kana,
// simplified and rare characters, symbols). The one place in the program that converts encodings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// A two-byte code table. Swappable so that an extended Big5 (for example Big5-UAO) can sit beside CP950.
struct Big5Table {
    // Unicode of each pair, indexed by (lead - 0x81) * 191 + (trail - 0x40); 0 = undecodable.
    std::vector<char32_t> decode;
    // Big5 pair of each BMP code point (lead << 8 | trail); 0 = no Big5 form.
    std::vector<uint16_t> encode;
    // Either vector may be shorter than its index range: entries beyond its end count as 0.
};

// Program texts (menus, file formats, names) are always CP950.
const Big5Table& cp950Table();
// Big5-UAO 2.50 (common/big5_uao_table.inc; licence beside it). A superset of CP950's pairs, except that
// C6A1..C7FC hold the circled numbers, radicals, kana and Cyrillic in the layout hosts send.
const Big5Table& uaoTable();

// What a site's host speaks; selects the table for its screen, keys, pasted and copied text.
enum class TextEncoding : uint8_t { Big5 = 0, Big5Uao = 1 };
inline constexpr int kTextEncodingCount = 2;
const Big5Table& tableFor(TextEncoding encoding);

bool isBig5Lead(uint8_t b);
// The character of one pair, U+FFFD when the pair has none.
char32_t decodeBig5Pair(uint8_t lead, uint8_t trail, const Big5Table& table = cp950Table());

// Bytes below 0x80 are themselves; a lead byte with a valid trail is one character; every other byte,
// or a pair the table lacks, is U+FFFD (one per byte for a lone byte, one per pair for an unknown pair).
std::u32string big5ToUnicode(std::string_view bytes, const Big5Table& table = cp950Table());
std::string big5ToUtf8(std::string_view bytes, const Big5Table& table = cp950Table());

// Characters without a Big5 form become "?".
std::string unicodeToBig5(std::u32string_view text, const Big5Table& table = cp950Table());
std::string utf8ToBig5(std::string_view utf8, const Big5Table& table = cp950Table());

// UTF-8 helpers used at the file-name boundary and by tools; invalid UTF-8 bytes become U+FFFD.
std::u32string utf8ToUnicode(std::string_view utf8);
std::string unicodeToUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

} // namespace velmo
