// The shipped site list: its side-file fields, and the list and fields as shipped in data/.
#include "sites/shipped_site_extras.h"

#include "common/big5_codec.h"
#include "sites/file_io.h"
#include "sites/site_extras.h"
#include "sites/site_tree.h"
#include "term/endpoint.h"
#include "term/site_line_text.h"
#include "tests/sites/sites_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace velmo {
namespace {

using test::ScratchDir;

// A line is a tree path, a tab, then key=value. One that breaks the form is dropped by itself. The
// NUL case passes its length of 10 because a plain literal would end at the 0 byte.
TEST(ShippedSiteExtras, ParsesDefensively) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t fields;
    } cases[] = {
        {"empty", "", 0},
        {"one, CR LF", "A;B\twebsocket.origin=https://x\r\n", 1},
        {"comment and blank", "# note\r\n\r\nA;B\tk=v", 1},
        {"no tab", "A;B websocket.origin=x\n", 0},
        {"empty path", "\tk=v\n", 0},
        {"no =", "A;B\tkey\n", 0},
        {"bad key", "A;B\tk y=v\n", 0},
        {"empty value kept", "A;B\tk=\n", 1},
        {"NUL in value", std::string("A;B\tk=a\0b\n", 10), 0},
        {"no final LF", "A\tk=v\nB\tk=w", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(parseShippedSiteExtras(c.bytes).size(), c.fields) << c.what;
    // Only the first "=" separates, so "ws=a=b" gives the value "a=b", and the CR before the line
    // break is not part of it.
    const std::vector<ShippedSiteField> f = parseShippedSiteExtras("Hot;Moon\tws=a=b\r\n");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].treePath, "Hot;Moon");
    EXPECT_EQ(f[0].key, "ws");
    EXPECT_EQ(f[0].value, "a=b");
}

TEST(ShippedSiteExtras, InstallFillsSideFilesAndKeepsWhatTheUserSet) {
    ScratchDir dir;
    const std::string root(kSiteListRootText);
    // Shipped paths start below the site list root, so the root text is put in front to find the
    // same side file that the installer writes.
    const std::string moon = siteExtrasPath(siteFilePathOf(dir.path, root + ";Hot;Moon"));
    const std::string sun = siteExtrasPath(siteFilePathOf(dir.path, root + ";Hot;Sun"));
    SiteExtras mine;
    setExtra(mine, kWebSocketOriginKey, "https://mine");
    setExtra(mine, kEncodingKey, "Big5");
    ASSERT_TRUE(saveSiteExtras(mine, sun));

    // The result is 1 because only Moon lacked an origin. Sun already has one, and its file is
    // compared whole afterwards, so its encoding and field order must survive too.
    EXPECT_EQ(installShippedSiteExtras("Hot;Moon\twebsocket.origin=https://moon\n"
                                       "Hot;Sun\twebsocket.origin=https://shipped\n",
                                       dir.path),
              1);
    EXPECT_EQ(findExtra(loadSiteExtras(moon), kWebSocketOriginKey).value_or(""), "https://moon");
    EXPECT_EQ(siteExtrasBytes(loadSiteExtras(sun)), "websocket.origin=https://mine\nencoding=Big5\n");
}

// A file that cannot be read comes back as empty text; the checks for children and for origins
// then fail.
std::string shippedFile(const char* name) {
    return readWholeFile(std::string(VELMO_TEST_DATA_DIR) + "/../data/" + name).value_or("");
}

// Every shipped site reaches its host in the form the host takes, and every WebSocket site has the
// Origin its host accepts.
TEST(ShippedSiteList, SitesParseAndWebSocketSitesCarryTheirOrigin) {
    SiteTree tree;
    parseTreeText(*tree.roots[kSiteListRoot], shippedFile("BBSList"));
    std::map<std::string, std::string> origins; // tree path below the root -> Origin
    for (const ShippedSiteField& f : parseShippedSiteExtras(shippedFile("BBSList.ext")))
        if (f.key == kWebSocketOriginKey) origins[f.treePath] = f.value;

    std::map<std::string, TransportKind> kinds; // UTF-8 name -> kind
    size_t websocketSites = 0;
    ASSERT_FALSE(tree.roots[kSiteListRoot]->children.empty());
    for (const auto& folder : tree.roots[kSiteListRoot]->children) {
        // Sites are looked for exactly one level down, so an entry directly under the root has to
        // be a folder or it would go unchecked.
        ASSERT_EQ(folder->kind, SiteNodeKind::Folder) << big5ToUtf8(folder->text);
        for (const auto& site : folder->children) {
            SiteLine line;
            ASSERT_TRUE(parseSiteLine("s" + site->text, line)) << big5ToUtf8(site->text);
            EXPECT_TRUE(makeEndpoint(line.kind, line.host, line.port)) << big5ToUtf8(site->text);
            // The key is the name alone: if two folders list the same name, the later one's kind
            // remains.
            kinds[big5ToUtf8(line.name)] = line.kind;
            const std::string below = folder->text + ";" + line.name;
            if (line.kind == TransportKind::WebSocket) {
                ++websocketSites;
                // count is used because origins[below] would insert a missing path and so spoil
                // the size comparison after the loop.
                EXPECT_TRUE(origins.count(below)) << big5ToUtf8(below) << " has no Origin";
            }
        }
    }
    // Each WebSocket site was found in the map above, so a surplus here means a path that is
    // misspelt or no longer listed.
    EXPECT_EQ(websocketSites, origins.size()) << "an Origin for a site the list does not have";
    EXPECT_EQ(kinds["批踢踢實業坊"], TransportKind::Ssh); // its telnet service is off since 2022
    EXPECT_EQ(kinds["批踢踢實業坊 WebSocket"], TransportKind::WebSocket);
}

} // namespace
} // namespace velmo
