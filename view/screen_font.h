// The terminal font: the options' LOGFONT mapped to a QFont, the measured cell, and a cache (per code
// table for pairs) that gives each cell character its glyph, the face that has it (after font fallback)
// and its place in its cells.
#pragma once

#include "common/big5_codec.h"
#include "sites/options.h"

#include <QFont>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <vector>

namespace velmo {

// Installed faces that stand in for a missing screen face such as "細明體" (both exactly 2:1).
inline constexpr const char* kFallbackScreenFaces[] = {"AR PL UMing TW MBE", "WenQuanYi Zen Hei Mono"};

// A block element drawn as a rectangle of its cells, in eighths, with a coverage for the shades.
struct BlockShape {
    uint8_t left = 0, right = 8, top = 0, bottom = 8;
    uint8_t alpha = 255;
};

inline constexpr uint8_t kNoFace = 255;

struct GlyphSlot {
    uint32_t glyph = 0;
    float xOffset = 0;      // from the left edge of the character's cells, in pixels
    float scaleX = 1;       // horizontal scale the glyph is drawn with
    uint8_t face = kNoFace; // index into ScreenFont::faces; kNoFace: nothing to draw
    bool isBlock = false;
    bool filled = false;
    BlockShape block;
};

struct ScreenFont {
    QFont font;
    std::vector<QRawFont> faces; // [0] the font itself, then the faces fallback supplied
    int cellWidth = 6;
    int cellHeight = 12;
    int ascent = 10;
    float scaleX = 1;               // a LOGFONT width stretches every glyph
    std::vector<GlyphSlot> singles; // by byte
    // By pairIndex, one cache per code table (a pair is another character in another table); each is
    // made on its first use.
    std::vector<GlyphSlot> pairs[kTextEncodingCount];
};

// The face to ask Qt for: the stored one when installed, else the first installed stand-in.
QString resolveScreenFace(const QString& storedFace);
// Face, pixel height, weight and style of a LOGFONT (heights: negative = character height, positive =
// cell height, 0 = default).
QFont fontFromLogFont(const LogFont& f);
// Builds the font and measures the cell from "　" (Big5 A1 40): cellWidth = its width / 2.
void loadScreenFont(ScreenFont& s, const LogFont& f);

// Two-byte characters are keyed by lead byte (0x00 or 0x7F..0xFF) and trail byte.
int pairIndex(uint8_t lead, uint8_t trail);
// The slot of a one-cell byte or a two-cell pair (decoded with the table of `encoding`), filled on first use.
const GlyphSlot& singleSlot(ScreenFont& s, uint8_t byte);
const GlyphSlot& pairSlot(ScreenFont& s, TextEncoding encoding, uint8_t lead, uint8_t trail);

// Block elements U+2580..U+2595 that are drawn as rectangles; false for every other character.
bool blockShapeOf(char32_t c, BlockShape& out);

} // namespace velmo
