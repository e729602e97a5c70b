/*
 * Checks phrases from file bytes to sent text. Parser and writer are held against a hex fixture,
 * phrases with keys are gathered into a shortcut table, and sendPhrase is run against a test
 * terminal to see which bytes leave. phraseFixture and fixturePages are the same data in encoded
 * and decoded form, so a change to one needs the matching change to the other.
 */
#include "term/phrases.h"

#include "tests/sites/sites_fixture.h"
#include "tests/term/term_fixture.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::readHexFixture;

std::string phraseFixture() {
    return readHexFixture("../../term/fixtures/phrases.hex");
}

// A word of 0 means no shortcut key, and makePhraseWord packs modifiers, key and flags in that
// order. The second page, with a Big5 name and no phrases, covers an empty page.
std::vector<PhrasePage> fixturePages() {
    return {
        {"Hi",
         {{"hello", 0},
          {"^[[1;33mhi^[[m", makePhraseWord(0x08, 0x70, kPhraseAnsi)},
          {"bye^M", makePhraseWord(0x10, 0x4A, kPhraseNotation)}}},
        {"\xb1\x60\xa5\xce", {}},
    };
}

void expectSamePages(const std::vector<PhrasePage>& got, const std::vector<PhrasePage>& want) {
    // The sizes are asserted first because the loops index want by the positions of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t p = 0; p < got.size(); ++p) {
        EXPECT_EQ(got[p].name, want[p].name);
        ASSERT_EQ(got[p].phrases.size(), want[p].phrases.size()) << "page " << p;
        for (size_t i = 0; i < got[p].phrases.size(); ++i) {
            EXPECT_EQ(got[p].phrases[i].text, want[p].phrases[i].text);
            EXPECT_EQ(got[p].phrases[i].word, want[p].phrases[i].word);
        }
    }
}

TEST(PhraseFile, ReadsAndWritesTheFixtureByteForByte) {
    const std::string bytes = phraseFixture();
    expectSamePages(parsePhraseFile(bytes), fixturePages());
    EXPECT_EQ(phraseFileBytes(fixturePages()), bytes);

    test::ScratchDir dir;
    const std::string path = dir.path + kPhraseFileName;
    ASSERT_TRUE(writePhraseFile(path, fixturePages()));
    EXPECT_EQ(test::readRawFile(path), bytes);
    expectSamePages(readPhraseFile(path), fixturePages());
    EXPECT_TRUE(readPhraseFile(dir.path + "missing").empty());
}

TEST(PhraseFile, DamagedFilesKeepWhatWasReadWhole) {
    const std::string bytes = phraseFixture();
    // Cut at every length: never more than the whole file, phrases only when read whole.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // Cutting at every length puts the end inside each count, length and text once. A phrase
        // with an empty text would mean a partly read one was kept.
        std::vector<PhrasePage> pages = parsePhraseFile(std::string_view(bytes).substr(0, n));
        ASSERT_LE(pages.size(), 2u) << n;
        for (const PhrasePage& p : pages)
            for (const Phrase& ph : p.phrases) EXPECT_FALSE(ph.text.empty()) << n;
    }
    // Cut inside the third phrase: the page keeps the first two.
    std::vector<PhrasePage> cut = parsePhraseFile(std::string_view(bytes).substr(0, 52));
    // The page being read at the cut is returned with its whole phrases, and the page after it is
    // lost.
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].phrases.size(), 2u);

    // Numbers are little-endian: two bytes of page count, then for each page a four-byte name
    // length, the name and a two-byte phrase count. The first case claims 65535 pages but holds
    // one, with a one-byte name and no phrases, so one page comes back. In the third the name
    // itself cannot be read, so there is no page at all.
    struct Case {
        const char* name;
        std::string bytes;
        size_t pages;
    } cases[] = {
        // Counts the rest of the file cannot hold are not believed (no huge reservation, no over-read).
        {"65535 pages in 9 bytes", std::string("\xff\xff\x01\x00\x00\x00\x00\x00\x00", 9), 1},
        {"65535 phrases in one page", std::string("\x01\x00\x01\x00\x00\x00\x00\xff\xff", 9), 1},
        {"a name longer than the file",
         std::string("\x01\x00\xff\xff\xff\x7f"
                     "ab",
                     8),
         0},
        {"a phrase text longer than the file",
         std::string("\x01\x00\x01\x00\x00\x00\x00\x01\x00"
                     "\x00\x00\x00\x00\xff\xff\xff\xff"
                     "abc",
                     20),
         1},
    };
    for (const Case& k : cases) {
        std::vector<PhrasePage> pages = parsePhraseFile(k.bytes);
        EXPECT_EQ(pages.size(), k.pages) << k.name;
        for (const PhrasePage& p : pages) EXPECT_TRUE(p.phrases.empty()) << k.name;
    }
}

TEST(PhraseFile, CountsBeyondSixteenBitsAreNotWritten) {
    std::vector<PhrasePage> tooManyPhrases(1);
    // One more than the two-byte count can hold. The same limit applies to pages, and the pop_back
    // below lands exactly on it, which must still be written.
    tooManyPhrases[0].phrases.resize(kMaxPhraseCount + 1);
    EXPECT_FALSE(phraseFileBytes(tooManyPhrases));
    std::vector<PhrasePage> tooManyPages(kMaxPhraseCount + 1);
    EXPECT_FALSE(phraseFileBytes(tooManyPages));
    tooManyPages.pop_back();
    EXPECT_TRUE(phraseFileBytes(tooManyPages));

    test::ScratchDir dir;
    const std::string path = dir.path + kPhraseFileName;
    ASSERT_TRUE(writePhraseFile(path, fixturePages()));
    EXPECT_FALSE(writePhraseFile(path, tooManyPhrases));
    EXPECT_EQ(test::readRawFile(path), phraseFixture()); // the old file stays
}

// The position in the table decides the command number, 6001 plus the index. "hello" has no key
// and takes no place, so the second phrase gets index 0.
TEST(PhraseShortcuts, OnlyPhrasesWithKeysInFileOrderUpToCommand8000) {
    std::vector<PhraseShortcut> table = buildPhraseShortcuts(fixturePages());
    ASSERT_EQ(table.size(), 2u); // the second and third phrase: commands 6001 and 6002
    EXPECT_EQ(table[0].key, 0x70);
    EXPECT_EQ(table[0].modifiers, 0x08);
    EXPECT_EQ(table[0].flags, kPhraseAnsi);
    EXPECT_EQ(table[1].text, "bye^M");
    EXPECT_EQ(findPhraseShortcut(table, 0x08, 0x70), 0);
    EXPECT_EQ(findPhraseShortcut(table, 0x10, 0x4A), 1);
    // Modifiers must match as well as the key: 0x70 without 0x08 is not found.
    EXPECT_EQ(findPhraseShortcut(table, 0x00, 0x70), -1);

    // Two pages of keyed phrases, more than the commands that exist.
    std::vector<PhrasePage> many(2);
    // Makes 3000 phrases with the same key. Equal keys are not merged, so the table fills to its
    // limit and the last entry is command 8000, which makes the limit 2000.
    for (PhrasePage& p : many)
        for (int i = 0; i < 1500; ++i) p.phrases.push_back({"x", makePhraseWord(0x08, 0x41, 0)});
    table = buildPhraseShortcuts(many);
    EXPECT_EQ(table.size(), kMaxPhraseShortcuts);
    EXPECT_EQ(6001 + static_cast<int>(table.size()) - 1, 8000);
}

TEST(SendPhrase, NotationAndColourPaths) {
    // With kPhraseAnsi each "^[" becomes an escape byte, or escReplacement when that is not empty.
    // With kPhraseNotation "^M" becomes a carriage return. With both flags the result for colour
    // text is the same as with kPhraseAnsi alone.
    struct Case {
        const char* text;
        uint8_t flags;
        const char* escReplacement;
        const char* sent;
    } cases[] = {
        {"^[[1;33mword^[[m", kPhraseAnsi, "", "\x1b[1;33mword\x1b[m"},
        {"^[[1;33mword^[[m", kPhraseAnsi, "\x15", "\x15[1;33mword\x15[m"},
        {"^[[1;33mword^[[m", kPhraseAnsi | kPhraseNotation, "\x15", "\x15[1;33mword\x15[m"},
        {"bye^M", kPhraseNotation, "", "bye\r"},
        {"bye^M", 0, "", "bye^M"},
        {"^[[m", 0, "", "^[[m"}, // a plain phrase is sent as written
    };
    for (const Case& k : cases) {
        // A new terminal for each case keeps the replacement setting and the sent bytes of one
        // case out of the next.
        test::TermFixture f;
        f.c.settings.escReplacement = k.escReplacement;
        sendPhrase(f.c, k.text, k.flags, TextSendOptions{});
        EXPECT_EQ(f.takeSent(), k.sent) << k.text << " flags " << int(k.flags);
    }
}

} // namespace
} // namespace velmo
