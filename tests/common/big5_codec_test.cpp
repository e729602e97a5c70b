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
    struct Case {
        const char* name;
        const Big5Table& table;
        int minPairs;
    } cases[] = {
        {"CP950", cp950Table(), 13000}, // the full code page
        {"UAO", uaoTable(), 19000},     // about 6000 more
    };
    for (const Case& k : cases) {
        int pairs = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                char32_t c = decodeBig5Pair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail), k.table);
                if (c == kReplacementChar) continue;
                ++pairs;
                std::string back = unicodeToBig5(std::u32string(1, c), k.table);
                ASSERT_EQ(back.size(), 2u) << k.name;
                EXPECT_EQ(
                    decodeBig5Pair(static_cast<uint8_t>(back[0]), static_cast<uint8_t>(back[1]), k.table), c)
                    << k.name << " " << std::hex << lead << trail;
            }
        }
        EXPECT_GT(pairs, k.minPairs) << k.name;
    }
}

TEST(Big5CodecTest, UaoDecodesWhatCp950Lacks) {
    struct Case {
        std::string big5;
        std::string uao;   // Big5-UAO
        std::string cp950; // plain code page
    } cases[] = {
        {"\x83\xa8\x84\xb1", "们这", "\uFFFD\uFFFD"},   // simplified characters in lead rows 0x81..0xA0
        {"\x81\x40", "丗", "\uFFFD"},                   // the first UAO pair
        {"\xc8\x40", "Л", "\uFFFD"},                    // Cyrillic continued in row 0xC8
        {"\xa3\xc0", "\u2400", "\uFFFD"},               // control pictures after the code page's euro
        {"\xc6\xe7\xc7\x55", "ぁの", "ゃソ"},           // kana: the code page's table has them shifted
        {"\xc6\xa1", "①", "ヾ"},                        // circled digits open the C6A1 block
        {"\xa4\xa4\xa4\xe5\xa3\xe1", "中文€", "中文€"}, // the common pairs decode alike
        {"\xf9\xfe", "▓", "▓"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(big5ToUtf8(c.big5, uaoTable()), c.uao) << c.uao;
        EXPECT_EQ(big5ToUtf8(c.big5, cp950Table()), c.cp950) << c.uao;
    }
}

TEST(Big5CodecTest, UaoEncodesItsCharactersAndBestFits) {
    struct Case {
        std::string utf8, uao, cp950;
    } cases[] = {
        {"们ぁ", "\x83\xa8\xc6\xe7", "?\xc6\xa5"},
        {"①", "\xc6\xa1", "\xc7\xe9"},
        {"中十兀", "\xa4\xa4\xa4\x51\xa4\x61", "\xa4\xa4\xa4\x51\xa4\x61"},
        {"\u2780", "\xc6\xa1", "?"}, // an encode-only best fit: dingbat circled one
        {"\uE024", "\xfa\x64", "?"}, // a private-use code point of the user-defined area
        {"\u00a9", "?", "?"},        // u2b's two-ASCII-byte fallbacks ("c ") are left out
        {"한", "?", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToBig5(c.utf8, uaoTable()), c.uao) << c.utf8;
        EXPECT_EQ(utf8ToBig5(c.utf8, cp950Table()), c.cp950) << c.utf8;
    }
    EXPECT_EQ(&tableFor(TextEncoding::Big5), &cp950Table());
    EXPECT_EQ(&tableFor(TextEncoding::Big5Uao), &uaoTable());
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
