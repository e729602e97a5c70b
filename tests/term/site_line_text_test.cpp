// Site lines read into name, host, port and kind.
#include "term/site_line_text.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(SiteLineText, ParsesNameHostAndPort) {
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        const char* host;
        const char* port;
    };
    const Case cases[] = {
        {"sMoon\t192.0.2.7", true, "Moon", "192.0.2.7", "23"},
        {"sLocal\t127.0.0.1:3000", true, "Local", "127.0.0.1", "3000"},
        {"sV6\t[::1]", true, "V6", "::1", "23"}, // not host "[:" and port "1]"
        {"sV6\t[::1]:3000", true, "V6", "::1", "3000"},
        {"sPtt\tssh://bbs@ptt.cc", true, "Ptt", "bbs@ptt.cc", "22"},
        {"sNoTab", false, "", "", ""},
        {"s\thost", false, "", "", ""}, // no name
        {"s", false, "", "", ""},
        {"dFolder\thost", false, "", "", ""}, // a folder line of a tree file is no site
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SiteLine s;
        ASSERT_EQ(parseSiteLine(c.line, s), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.port, c.port);
    }
}

} // namespace
} // namespace velmo
