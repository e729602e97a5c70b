#include "common/big5_codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmo {
namespace {

TEST(Big5CodecTest, DecodesPairsAndAscii) {
    struct Case {
        std::string big5;
        std::string utf8;
    } cases[] = {
        {"abc", "abc"},
        {"\xa4\xa4\xa4\xe5", "中文"},
        {"\xb9\x77\xb3\x5d", "預設"},
        {"\xa1\x40", "\u3000"},       // full-width space
        {"\xa3\xe1", "€"},            // the code page's euro sign
        {"\xf9\xfe", "▓"},            // an extension row of the code page
        {"\xa5\x5c\xaf\xe0", "功能"}, // trail byte 0x5C is not a backslash here
    };
    for (const Case& c : cases) EXPECT_EQ(big5ToUtf8(c.big5), c.utf8) << c.utf8;
}

TEST(Big5CodecTest, UndecodableBytesBecomeReplacementCharacters) {
    struct Case {
        std::string big5;
        std::u32string expect;
    } cases[] = {
        {"\x80", U"\uFFFD"}, // not a lead byte
        {"\xff", U"\uFFFD"},
        {"\xa4", U"\uFFFD"},      // lead at the end
        {"\xa4\x20", U"\uFFFD "}, // invalid trail: the trail is read on its own
        {"\xa3\xfe", U"\uFFFD"},  // unassigned pair: one replacement for the pair
        {"\xa4\xa4\x80z", U"中\uFFFDz"},
    };
    for (const Case& c : cases) EXPECT_EQ(big5ToUnicode(c.big5), c.expect);
}

TEST(Big5CodecTest, EncodesAndReplacesWhatHasNoBig5Form) {
    EXPECT_EQ(utf8ToBig5("中文 ok"), "\xa4\xa4\xa4\xe5 ok");
    EXPECT_EQ(utf8ToBig5("日本한국"), "\xa4\xe9\xa5\xbb??");
    EXPECT_EQ(utf8ToBig5("😀"), "?");
    EXPECT_EQ(utf8ToBig5("\xff"), "?") << "invalid UTF-8 has no Big5 form either";
}

TEST(Big5CodecTest, EveryDecodablePairRoundTripsToItsCharacter) {
    const Big5Table& t = cp950Table();
    int pairs = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            char32_t c = decodeBig5Pair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail), t);
            if (c == kReplacementChar) continue;
            ++pairs;
            std::string back = unicodeToBig5(std::u32string(1, c), t);
            ASSERT_EQ(back.size(), 2u);
            EXPECT_EQ(decodeBig5Pair(static_cast<uint8_t>(back[0]), static_cast<uint8_t>(back[1]), t), c);
        }
    }
    EXPECT_GT(pairs, 13000) << "the table is the full code page";
}

TEST(Big5CodecTest, ATableWithoutAnEntryDecodesAndEncodesNothing) {
    // A swapped-in table may be shorter than the code page; missing entries count as absent.
    const Big5Table empty;
    Big5Table partial;
    partial.decode.assign(10, U'x');
    partial.encode.assign(0x80, 0);
    for (const Big5Table* t : std::vector<const Big5Table*>{&empty, &partial}) {
        EXPECT_EQ(big5ToUnicode("a\xa4\xa4", *t), U"a\uFFFD");
        EXPECT_EQ(decodeBig5Pair(0xFE, 0xFE, *t), kReplacementChar);
        EXPECT_EQ(unicodeToBig5(U"a中", *t), "a?");
    }
}

TEST(Big5CodecTest, Utf8DecoderRejectsMalformedInput) {
    EXPECT_EQ(utf8ToUnicode("\xc0\x80"), U"\uFFFD\uFFFD") << "overlong";
    EXPECT_EQ(utf8ToUnicode("\xed\xa0\x80"), U"\uFFFD\uFFFD\uFFFD") << "surrogate";
    EXPECT_EQ(utf8ToUnicode("a\xe4\xb8"), U"a\uFFFD\uFFFD") << "cut short";
    EXPECT_EQ(unicodeToUtf8(utf8ToUnicode("中\U0001F600")), "中\U0001F600");
}

} // namespace
} // namespace velmo
