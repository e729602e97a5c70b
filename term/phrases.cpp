/*
 * Converts phrase pages to and from their file form, builds the shortcut table and sends single
 * phrases. The file is a 16-bit page count, then for each page a counted name, a 16-bit phrase
 * count and the phrases, each a 32-bit word and a counted text. Reader and writer must keep the
 * same field order. Shortcuts copy their text, so the table does not depend on the pages
 * afterwards.
 */
#include "term/phrases.h"

#include "sites/byte_io.h"
#include "sites/counted_string.h"
#include "sites/file_io.h"
#include "sites/notation.h"

namespace velmo {

namespace {

// The fewest bytes an entry takes: a page is an empty name's count and a phrase count, a phrase its
// word and a count. A count larger than the rest of the file can hold is no more than that.
constexpr size_t kMinPageBytes = 4 + 2, kMinPhraseBytes = 4 + 4;

// Keeps a damaged count from causing a huge reserve: a page count of 65535 with 60 bytes left
// becomes 60 / 6 = 10.
size_t boundedCount(uint16_t count, const ByteReader& in, size_t minBytes) {
    return std::min<size_t>(count, in.remaining() / minBytes);
}

} // namespace

std::vector<PhrasePage> parsePhraseFile(std::string_view bytes) {
    ByteReader in(bytes);
    std::vector<PhrasePage> pages;
    uint16_t pageCount = 0;
    if (!in.readU16(pageCount)) return pages;
    const size_t pagesToRead = boundedCount(pageCount, in, kMinPageBytes);
    pages.reserve(pagesToRead);
    for (size_t p = 0; p < pagesToRead; ++p) {
        PhrasePage page;
        uint16_t phraseCount = 0;
        // A page whose name or phrase count is incomplete is dropped; the pages before it stay.
        if (!readCountedString(in, page.name) || !in.readU16(phraseCount)) break;
        const size_t phrasesToRead = boundedCount(phraseCount, in, kMinPhraseBytes);
        page.phrases.reserve(phrasesToRead);
        bool cut = false;
        for (size_t i = 0; i < phrasesToRead; ++i) {
            Phrase phrase;
            if (!in.readU32(phrase.word) || !readCountedString(in, phrase.text)) {
                cut = true;
                break;
            }
            page.phrases.push_back(std::move(phrase));
        }
        // Reached after a cut as well, so the phrases already read are kept with their page.
        pages.push_back(std::move(page));
        if (cut) break;
    }
    return pages;
}

std::optional<std::string> phraseFileBytes(const std::vector<PhrasePage>& pages) {
    // Checked before the cast below, which would turn 65536 into 0.
    if (pages.size() > kMaxPhraseCount) return std::nullopt;
    ByteWriter out;
    out.writeU16(static_cast<uint16_t>(pages.size()));
    for (const PhrasePage& page : pages) {
        if (page.phrases.size() > kMaxPhraseCount) return std::nullopt;
        writeCountedString(out, page.name);
        out.writeU16(static_cast<uint16_t>(page.phrases.size()));
        for (const Phrase& phrase : page.phrases) {
            out.writeU32(phrase.word);
            writeCountedString(out, phrase.text);
        }
    }
    return std::move(out.bytes);
}

std::vector<PhrasePage> readPhraseFile(const std::string& path) {
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) return {};
    return parsePhraseFile(*bytes);
}

bool writePhraseFile(const std::string& path, const std::vector<PhrasePage>& pages) {
    std::optional<std::string> bytes = phraseFileBytes(pages);
    return bytes && writeFileAtomically(path, *bytes);
}

std::vector<PhraseShortcut> buildPhraseShortcuts(const std::vector<PhrasePage>& pages) {
    std::vector<PhraseShortcut> table;
    for (const PhrasePage& page : pages)
        for (const Phrase& phrase : page.phrases) {
            // Phrases without a key take no entry and so use up no command number.
            if (phraseKey(phrase.word) == 0) continue;
            if (table.size() == kMaxPhraseShortcuts) return table;
            table.push_back({phraseModifiers(phrase.word), phraseKey(phrase.word), phraseFlags(phrase.word),
                             phrase.text});
        }
    return table;
}

int findPhraseShortcut(const std::vector<PhraseShortcut>& table, uint8_t modifiers, uint16_t key) {
    // Two phrases may share a combination; the one earlier in the file answers.
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k].key == key && table[k].modifiers == modifiers) return static_cast<int>(k);
    return -1;
}

std::string phraseBytes(std::string_view text, uint8_t flags) {
    // Notation takes precedence: with both flags set, the "^[[" replacement below is not run.
    if (flags & kPhraseNotation) return notationToBytes(text);
    std::string out(text);
    if (!(flags & kPhraseAnsi)) return out;
    // Three characters become two, so "^[[1m" shrinks from 5 bytes to 4, and at + 2 resumes just
    // behind the new pair.
    for (size_t at = out.find("^[["); at != std::string::npos; at = out.find("^[[", at + 2))
        out.replace(at, 3, "\x1b[");
    return out;
}

ptrdiff_t sendPhrase(TermConnection& c, std::string_view text, uint8_t flags,
                     const TextSendOptions& options) {
    const std::string bytes = phraseBytes(text, flags);
    // The colour flag alone picks the path, even for text already converted from notation.
    if (flags & kPhraseAnsi) return sendColoredText(c, bytes, options);
    return sendText(c, bytes, options);
}

} // namespace velmo
