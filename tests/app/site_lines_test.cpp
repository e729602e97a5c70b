/*
 * Checks how lines of the site tree files become connections and how a connection becomes a
 * homepage line again. Each fixture test works in its own temporary config folder: it writes or
 * installs files there, opens sites through one ConnectionList, then looks at the list, at the
 * endpoint that reached the fake network, or at the homepage file read back. File bytes are Big5,
 * so Chinese names are converted before they are compared or stored. Side files must be in place
 * before the site they belong to is opened.
 */
#include "app/site_lines.h"

#include "app/paths.h"
#include "common/big5_codec.h"
#include "sites/file_io.h"
#include "sites/options.h"
#include "sites/site_tree.h"
#include "term/connection_list.h"
#include "tests/term/fake_network.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace velmo {
namespace {

TEST(SiteLines, SplitsTreeFileLines) {
    // A lone LF ends a line as CR LF does, the empty line before sC is dropped, and the last line
    // needs no ending.
    EXPECT_EQ(treeFileLines("sA\t1\r\nsB\t2\n\r\nsC\t3"),
              (std::vector<std::string>{"sA\t1", "sB\t2", "sC\t3"}));
    EXPECT_EQ(treeFileLines("a\rxb\r\n"), (std::vector<std::string>{"a", "b"})); // after a CR one byte goes
    EXPECT_TRUE(treeFileLines("\r\n\r\n").empty());
}

// The list keeps pointers to net and options, so both are declared before it and outlive it;
// configDir likewise needs dir first.
struct Sites : ::testing::Test {
    QTemporaryDir dir;
    // File names are appended directly, hence the closing slash.
    std::string configDir = dir.path().toStdString() + "/";
    AppOptions options;
    test::FakeNetwork net;
    ConnectionList list;
    Sites() {
        list.network = &net;
        list.options = &options;
        list.keyboardDir = configDir;
    }
    // "(none)" tells a missing file from an empty one.
    std::string homepage() const { return readWholeFile(configDir + kHomepageFileName).value_or("(none)"); }
};

TEST_F(Sites, HomepageSitesOpenInFileOrderWithTheirSettingsFiles) {
    writeFileAtomically(configDir + kHomepageFileName,
                        "sMoon\t192.0.2.7\r\ndFolder\r\nsSun\thost:222\r\n\r\n");
    openHomepageSites(list, configDir);
    ASSERT_EQ(list.connections.size(), 2u);
    EXPECT_EQ(list.connections[0]->name, "Moon");
    // The settings path is the config folder plus the site's tree path, root and name joined by a
    // semicolon.
    EXPECT_EQ(list.connections[0]->settingsPath, configDir + "首頁;Moon");
    EXPECT_EQ(list.connections[1]->address, "host");
    EXPECT_EQ(list.connections[1]->port, "222");
}

TEST_F(Sites, AHomepageOpensAtMostItsLimitOfSites) {
    std::string file;
    // Each round adds a folder line and a site line. Sites count from 0, so the last one opened is
    // numbered one below the limit; were folders counted, only about half as many would open.
    for (size_t i = 0; i < kMaxHomepageSites + 50; ++i) file += "dF\r\nsS" + std::to_string(i) + "\th\r\n";
    writeFileAtomically(configDir + kHomepageFileName, file);
    openHomepageSites(list, configDir);
    ASSERT_EQ(list.connections.size(), kMaxHomepageSites)
        << "folder lines open nothing and count for nothing";
    EXPECT_EQ(list.connections.back()->name, "S" + std::to_string(kMaxHomepageSites - 1));
}

// Returns the first value under the key, or "(none)", so that an absent option differs from one
// set to "0" or left empty.
std::string endpointOption(const Endpoint& e, std::string_view key) {
    for (const auto& [k, v] : e.options)
        if (k == key) return v;
    return "(none)";
}

// A new user's folder seeded from the shipped data: picking a WebSocket site of the list sends the Origin
// its host takes, and the largest host is reached over SSH.
TEST_F(Sites, ShippedSitesPickedFromTheListSendWhatTheirHostsNeed) {
    const AppPaths p = installedPaths("/usr/bin", VELMO_TEST_DATA_DIR "/../data", configDir);
    installMissingConfigFiles(p);
    const std::string bytes = readWholeFile(configDir + kSiteListFileName).value_or("");
    const std::string prefix = std::string(kSiteListRootText) + ";" + utf8ToBig5("熱門站台") + ";";
    struct Case {
        const char* name;
        TransportKind kind;
        const char* host;
        const char* origin;
    } cases[] = {
        {"批踢踢實業坊", TransportKind::Ssh, "ptt.cc", "(none)"},
        {"批踢踢實業坊 WebSocket", TransportKind::WebSocket, "ws.ptt.cc", "https://term.ptt.cc"},
        {"批踢踢兔 WebSocket", TransportKind::WebSocket, "ws.ptt2.cc", "https://term.ptt2.cc"},
    };
    for (const Case& c : cases) {
        // The tab closes the name: without it the plain SSH entry would also match the line of its
        // " WebSocket" namesake.
        const std::string wanted = "s" + utf8ToBig5(c.name) + "\t";
        std::string line;
        for (const std::string& l : treeFileLines(bytes))
            if (l.rfind(wanted, 0) == 0) line = l;
        ASSERT_FALSE(line.empty()) << c.name << " is not in the shipped list";
        ASSERT_NE(openSiteLine(list, line, configDir, prefix), nullptr) << c.name;
        ASSERT_NE(net.last(), nullptr);
        const Endpoint& e = net.last()->endpoint;
        EXPECT_EQ(e.kind, c.kind) << c.name;
        EXPECT_EQ(e.host, c.host) << c.name;
        if (c.kind == TransportKind::Ssh) {
            EXPECT_EQ(e.user, "bbs");
        }
        if (c.kind == TransportKind::WebSocket) {
            EXPECT_EQ(endpointOption(e, "origin"), c.origin) << c.name;
        }
    }
}

// SSH keys go to a host only when its site chose so in its side file; a new site has no such field.
TEST_F(Sites, AnSshSiteOffersKeysOnlyWhenItsSideFileAllowsIt) {
    SiteExtras allowed;
    allowSshPublicKey(allowed, true);
    // The side file's path comes from the same tree path that opening "sMine" under the homepage
    // prefix gives, which is how the site finds it.
    ASSERT_TRUE(saveSiteExtras(allowed, siteExtrasPath(configDir + "首頁;Mine")));
    openSiteLine(list, "sMine\tssh://bbs@host", configDir, kHomepageTreePrefix);
    ASSERT_NE(net.last(), nullptr);
    EXPECT_EQ(endpointOption(net.last()->endpoint, "publickey"), "1");
    openSiteLine(list, "sNew\tssh://bbs@host", configDir, kHomepageTreePrefix);
    // Without a side file the option is still sent, as an explicit "0".
    EXPECT_EQ(endpointOption(net.last()->endpoint, "publickey"), "0");
}

TEST_F(Sites, MissingHomepageOpensNothing) {
    openHomepageSites(list, configDir);
    EXPECT_TRUE(list.connections.empty());
}

TEST_F(Sites, AddToHomepageWritesTheLineOnce) {
    EXPECT_FALSE(addToHomepage(list, configDir)); // no current connection
    openConnection(list, "192.0.2.9", utf8ToBig5("太陽"), "23", "");
    EXPECT_TRUE(addToHomepage(list, configDir));
    // Port 23 is left out of the line, while 3000 below is written as "h:3000".
    EXPECT_EQ(homepage(), utf8ToBig5("s太陽\t192.0.2.9\r\n"));
    // The same site a second time is refused and the file stays as it was.
    EXPECT_FALSE(addToHomepage(list, configDir));
    EXPECT_EQ(homepage(), utf8ToBig5("s太陽\t192.0.2.9\r\n"));

    // An existing list loses its closing empty line; the new line comes last, with its port.
    writeFileAtomically(configDir + kHomepageFileName, "sA\t1\r\n\r\nsB\t2\r\n\r\n");
    openConnection(list, "h", "C", "3000", "");
    EXPECT_TRUE(addToHomepage(list, configDir));
    EXPECT_EQ(homepage(), "sA\t1\r\nsB\t2\r\nsC\th:3000\r\n");

    openConnection(list, "", "doc", "", "");
    EXPECT_FALSE(addToHomepage(list, configDir)); // documents are no sites
}

TEST_F(Sites, RandomHomepageFilesNeverCrash) {
    // A fixed seed gives the same 300 files on every run, so a failure can be repeated.
    std::mt19937 random(99);
    for (int i = 0; i < 300; ++i) {
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes) {
            const unsigned r = random() % 8;
            // Of eight equally likely draws, four give a tab, CR, LF or 's' and the rest a random
            // byte, so that line ends and site lines turn up often among the noise.
            c = r == 0 ? '\t' : r == 1 ? '\r' : r == 2 ? '\n' : r == 3 ? 's' : static_cast<char>(random());
        }
        writeFileAtomically(configDir + kHomepageFileName, bytes);
        openHomepageSites(list, configDir);
        for (const std::string& line : treeFileLines(bytes)) {
            EXPECT_FALSE(line.empty());
            EXPECT_EQ(line.find('\n'), std::string::npos);
        }
    }
    // The rounds share one list, and the test itself empties it only here.
    destroyAllConnections(list);
}

} // namespace
} // namespace velmo
