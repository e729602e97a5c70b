/*
 * Turns a LOGFONT into a measured cell size and, character by character, into cached instructions
 * for drawing a glyph or a block rectangle. loadScreenFont must run first: it sets the font, the
 * first face, the scale and the cell that later slots are computed from. A slot lookup then
 * decodes its byte or pair, and on first use fills the slot, trying block shapes before the font
 * and the font before Qt's fallback faces. Slots refer to faces by index, so the face list only
 * grows between loads.
 */
#include "view/screen_font.h"

#include "common/big5_codec.h"
#include "platform/qt_text.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace velmo {
namespace {

constexpr int kPairLeads = 130; // 0x00 and 0x7F..0xFF
constexpr char32_t kBoxDrawingFirst = 0x2500, kBoxDrawingLast = 0x257F;
constexpr char32_t kIdeographicSpace = 0x3000;

// Finds the glyph of `c` in the font itself, else in the face Qt's fallback picks for it.
bool findGlyph(ScreenFont& s, char32_t c, uint32_t& glyph, uint8_t& face) {
    QChar units[2];
    int n = 0;
    if (QChar::requiresSurrogates(c)) {
        units[n++] = QChar(QChar::highSurrogate(c));
        units[n++] = QChar(QChar::lowSurrogate(c));
    } else {
        units[n++] = QChar(static_cast<char16_t>(c));
    }
    quint32 indexes[2] = {0, 0};
    int count = 2;
    // Glyph index 0 is the font's "missing glyph", so it counts as not found and leads on to the
    // fallback.
    if (s.faces[0].glyphIndexesForChars(units, n, indexes, &count) && count >= 1 && indexes[0] != 0) {
        glyph = indexes[0];
        face = 0;
        return true;
    }
    // Laying out the one character makes Qt choose a fallback face, which the resulting glyph run
    // then reveals.
    QTextLayout layout(QString(units, n), s.font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty() || runs[0].glyphIndexes().isEmpty() || runs[0].glyphIndexes()[0] == 0) return false;
    const QRawFont raw = runs[0].rawFont();
    auto it = std::find(s.faces.begin(), s.faces.end(), raw);
    if (it == s.faces.end()) {
        // The index must fit a uint8_t and never equal kNoFace, so the last usable face is number
        // 254.
        if (s.faces.size() >= kNoFace) return false;
        s.faces.push_back(raw);
        it = s.faces.end() - 1;
    }
    glyph = runs[0].glyphIndexes()[0];
    face = static_cast<uint8_t>(it - s.faces.begin());
    return true;
}

void fillSlot(ScreenFont& s, GlyphSlot& slot, char32_t c, int cells) {
    // Marked before any early return, so a character with nothing to draw is not searched for
    // again; its face stays kNoFace.
    slot.filled = true;
    if (c == kReplacementChar || c == U' ' || c == kIdeographicSpace || s.faces.empty()) return;
    if (blockShapeOf(c, slot.block)) {
        slot.isBlock = true;
        return;
    }
    uint32_t glyph = 0;
    uint8_t face = kNoFace;
    if (!findGlyph(s, c, glyph, face)) return;
    // Taken only after findGlyph, which may append to the faces and so move them in memory.
    const QRawFont& raw = s.faces[face];
    if (raw.boundingRect(glyph).isEmpty()) return; // a blank glyph
    quint32 index = glyph;
    QPointF advance;
    raw.advancesForGlyphIndexes(&index, &advance, 1);
    const float width = static_cast<float>(cells * s.cellWidth);
    float scale = s.scaleX;
    const float drawn = static_cast<float>(advance.x()) * scale;
    // Line drawing must join its neighbours, so it fills its cells whatever width the face gives it.
    if (c >= kBoxDrawingFirst && c <= kBoxDrawingLast && advance.x() > 0 && std::fabs(drawn - width) > 1.0f)
        scale = width / static_cast<float>(advance.x());
    slot.glyph = glyph;
    slot.face = face;
    slot.scaleX = scale;
    // Centres the glyph in its cells: two 8-pixel cells and a drawn advance of 14 give (16 - 14) /
    // 2 = 1. A glyph wider than its cells gets a negative offset and overhangs both sides equally.
    slot.xOffset = (width - static_cast<float>(advance.x()) * scale) / 2;
}

} // namespace

QString resolveScreenFace(const QString& storedFace) {
    if (!storedFace.isEmpty() && QFontDatabase::hasFamily(storedFace)) return storedFace;
    for (const char* face : kFallbackScreenFaces)
        if (QFontDatabase::hasFamily(QString::fromLatin1(face))) return QString::fromLatin1(face);
    return storedFace;
}

QFont fontFromLogFont(const LogFont& f) {
    QFont q(resolveScreenFace(big5ToQString(faceNameOf(f))));
    q.setKerning(false);
    const int pixels = usableFontHeight(f);
    q.setPixelSize(pixels);
    if (f.height > 0) {
        // A positive height is the cell height: shrink the character until ascent + descent fit.
        int size = pixels;
        const int measured = QFontMetrics(q).height();
        // A first estimate by proportion: 16 wanted and 20 measured give 16 * 16 / 20 = 12. The
        // loop below then takes off single pixels if rounding or hinting still leaves the font too
        // high.
        if (measured > pixels) size = std::max(kMinFontPixels, pixels * pixels / measured);
        q.setPixelSize(size);
        while (size > kMinFontPixels && QFontMetrics(q).height() > pixels) q.setPixelSize(--size);
    }
    if (f.weight > 0) q.setWeight(static_cast<QFont::Weight>(std::clamp<int32_t>(f.weight, 1, 1000)));
    q.setItalic(f.italic != 0);
    return q;
}

void loadScreenFont(ScreenFont& s, const LogFont& f) {
    s.font = fontFromLogFont(f);
    s.faces.clear();
    s.faces.push_back(QRawFont::fromFont(s.font));
    const QFontMetrics metrics(s.font);
    const qreal full = QFontMetricsF(s.font).horizontalAdvance(big5ToQString("\xa1\x40"));
    const int width = usableFontWidth(f);
    // A LOGFONT width is that of one cell, hence the factor 2 against a full-width character:
    // width 7 and a measured 16 give 14 / 16 = 0.875, and the cell becomes 14 / 2 = 7.
    s.scaleX = width > 0 && full > 0 ? static_cast<float>(2 * width / full) : 1.0f;
    const int measuredFull = static_cast<int>(std::lround(full * s.scaleX));
    s.cellWidth = std::max(1, measuredFull / 2);
    s.cellHeight = std::max(1, metrics.height());
    s.ascent = metrics.ascent();
    // Old slots hold glyph and face indexes of the previous font, so both caches go; pairSlot
    // sizes its own again on demand.
    s.singles.assign(256, GlyphSlot{});
    for (std::vector<GlyphSlot>& cache : s.pairs) cache.clear();
}

// Row 0 is lead 0x00 and rows 1 to 129 are leads 0x7F to 0xFF, so A1 40 gives 35 * 256 + 64 =
// 9024. The highest index, 33279, just fits the kPairLeads * 256 slots.
int pairIndex(uint8_t lead, uint8_t trail) {
    const int row = lead == 0 ? 0 : lead >= 0x7F ? lead - 0x7E : 0;
    return row * 256 + trail;
}

const GlyphSlot& singleSlot(ScreenFont& s, uint8_t byte) {
    if (s.singles.size() != 256) s.singles.assign(256, GlyphSlot{});
    GlyphSlot& slot = s.singles[byte];
    // Control bytes and bytes from 0x7F up become the replacement character, which fillSlot leaves
    // blank.
    if (!slot.filled) fillSlot(s, slot, byte >= 0x20 && byte < 0x7F ? char32_t{byte} : kReplacementChar, 1);
    return slot;
}

const GlyphSlot& pairSlot(ScreenFont& s, TextEncoding encoding, uint8_t lead, uint8_t trail) {
    const size_t table = encoding == TextEncoding::Big5Uao ? 1 : 0;
    std::vector<GlyphSlot>& cache = s.pairs[table];
    if (cache.size() != static_cast<size_t>(kPairLeads) * 256)
        cache.assign(static_cast<size_t>(kPairLeads) * 256, GlyphSlot{});
    GlyphSlot& slot = cache[static_cast<size_t>(pairIndex(lead, trail))];
    if (!slot.filled) fillSlot(s, slot, decodeBig5Pair(lead, trail, tableFor(encoding)), 2);
    return slot;
}

bool blockShapeOf(char32_t c, BlockShape& out) {
    if (c >= 0x2581 && c <= 0x2588) { // lower eighths up to the full block
        // The top edge moves up as the code rises: U+2581 gives 8 - 1 = 7, the lowest eighth, and
        // U+2588 gives 0, the full cell.
        out = {0, 8, static_cast<uint8_t>(8 - (c - 0x2580)), 8, 255};
        return true;
    }
    if (c >= 0x2589 && c <= 0x258F) { // left seven eighths down to one eighth
        // Here the right edge shrinks as the code rises, from 7 at U+2589 to 1 at U+258F.
        out = {0, static_cast<uint8_t>(8 - (c - 0x2588)), 0, 8, 255};
        return true;
    }
    switch (c) {
    case 0x2580:
        out = {0, 8, 0, 4, 255};
        return true;
    case 0x2590:
        out = {4, 8, 0, 8, 255};
        return true;
    case 0x2591:
        out = {0, 8, 0, 8, 64};
        return true;
    case 0x2592:
        out = {0, 8, 0, 8, 128};
        return true;
    case 0x2593:
        out = {0, 8, 0, 8, 192};
        return true;
    case 0x2594:
        out = {0, 8, 0, 1, 255};
        return true;
    case 0x2595:
        out = {7, 8, 0, 8, 255};
        return true;
    default:
        return false;
    }
}

} // namespace velmo
