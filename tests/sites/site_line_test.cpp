// Site lines: the bytes each writer gives and the fields the reader takes back out of them.
#include "sites/site_line.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(SiteLine, WrittenFieldsComeBackOut) {
    struct Case {
        const char* name;
        const char* address;
        const char* extra; // nullptr: a line without the extra field
        const char* line;
    };
    const Case cases[] = {
        {"Moon", "192.0.2.7", nullptr, "sMoon\t192.0.2.7"},
        {"Local", "127.0.0.1:3000", nullptr, "sLocal\t127.0.0.1:3000"},
        {"", "host", nullptr, "s\thost"},
        {"Moon", "", nullptr, "sMoon\t"},
        {"Moon", "192.0.2.7", "/config/Moon", "sMoon\t192.0.2.7\t/config/Moon"},
        {"Moon", "192.0.2.7", "", "sMoon\t192.0.2.7\t"},
        {"Key", "ssh://bbs@[::1]:2222", "", "sKey\tssh://bbs@[::1]:2222\t"},
        {"\xb7\xc8\xb6\xa9", "ws://host/bbs", "\xa4\xa4", "s\xb7\xc8\xb6\xa9\tws://host/bbs\t\xa4\xa4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const bool withExtra = c.extra != nullptr;
        const std::string line =
            withExtra ? siteLine(c.name, c.address, c.extra) : siteLine(c.name, c.address);
        EXPECT_EQ(line, c.line);
        SiteLineParts parts;
        ASSERT_TRUE(splitSiteLine(line, parts, withExtra));
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.address, c.address);
        EXPECT_EQ(parts.extra, withExtra ? c.extra : "");
    }
    EXPECT_EQ(siteLine("Moon\t192.0.2.7"), "sMoon\t192.0.2.7"); // a node's site text, taken as it is
    EXPECT_EQ(siteLine("Moon"), "sMoon");
}

TEST(SiteLine, ReaderTakesTheLastTabForTheExtraFieldAndRefusesOtherLines) {
    SiteLineParts parts;
    ASSERT_TRUE(splitSiteLine("sA\tb\tc\td", parts, true));
    EXPECT_EQ(parts.address, "b\tc");
    EXPECT_EQ(parts.extra, "d");
    ASSERT_TRUE(splitSiteLine("sA\tb\tc", parts));
    EXPECT_EQ(parts.address, "b\tc"); // without the extra field a TAB is part of the address
    EXPECT_EQ(parts.extra, "");
    for (const char* line : {"", "s", "sNoTab", "dFolder\thost", "\tMoon\thost", "SMoon\thost"})
        EXPECT_FALSE(splitSiteLine(line, parts, true)) << line;
}

} // namespace
} // namespace velmo
