#include "app/site_lines.h"

#include "app/paths.h"
#include "common/big5_codec.h"
#include "sites/file_io.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "tests/term/fake_network.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace velmo {
namespace {

TEST(SiteLines, SplitsTreeFileLines) {
    EXPECT_EQ(treeFileLines("sA\t1\r\nsB\t2\n\r\nsC\t3"),
              (std::vector<std::string>{"sA\t1", "sB\t2", "sC\t3"}));
    EXPECT_EQ(treeFileLines("a\rxb\r\n"), (std::vector<std::string>{"a", "b"})); // after a CR one byte goes
    EXPECT_TRUE(treeFileLines("\r\n\r\n").empty());
}

struct Sites : ::testing::Test {
    QTemporaryDir dir;
    std::string configDir = dir.path().toStdString() + "/";
    AppOptions options;
    test::FakeNetwork net;
    ConnectionList list;
    Sites() {
        list.network = &net;
        list.options = &options;
        list.keyboardDir = configDir;
    }
    std::string homepage() const { return readWholeFile(configDir + kHomepageFileName).value_or("(none)"); }
};

TEST_F(Sites, HomepageSitesOpenInFileOrderWithTheirSettingsFiles) {
    writeFileAtomically(configDir + kHomepageFileName,
                        "sMoon\t192.0.2.7\r\ndFolder\r\nsSun\thost:222\r\n\r\n");
    openHomepageSites(list, configDir);
    ASSERT_EQ(list.connections.size(), 2u);
    EXPECT_EQ(list.connections[0]->name, "Moon");
    EXPECT_EQ(list.connections[0]->settingsPath, configDir + "首頁;Moon");
    EXPECT_EQ(list.connections[1]->address, "host");
    EXPECT_EQ(list.connections[1]->port, "222");
}

TEST_F(Sites, AHomepageOpensAtMostItsLimitOfSites) {
    std::string file;
    for (size_t i = 0; i < kMaxHomepageSites + 50; ++i) file += "dF\r\nsS" + std::to_string(i) + "\th\r\n";
    writeFileAtomically(configDir + kHomepageFileName, file);
    openHomepageSites(list, configDir);
    ASSERT_EQ(list.connections.size(), kMaxHomepageSites)
        << "folder lines open nothing and count for nothing";
    EXPECT_EQ(list.connections.back()->name, "S" + std::to_string(kMaxHomepageSites - 1));
}

TEST_F(Sites, MissingHomepageOpensNothing) {
    openHomepageSites(list, configDir);
    EXPECT_TRUE(list.connections.empty());
}

TEST_F(Sites, AddToHomepageWritesTheLineOnce) {
    EXPECT_FALSE(addToHomepage(list, configDir)); // no current connection
    openConnection(list, "192.0.2.9", utf8ToBig5("太陽"), "23", "");
    EXPECT_TRUE(addToHomepage(list, configDir));
    EXPECT_EQ(homepage(), utf8ToBig5("s太陽\t192.0.2.9\r\n"));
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
    std::mt19937 random(99);
    for (int i = 0; i < 300; ++i) {
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes) {
            const unsigned r = random() % 8;
            c = r == 0 ? '\t' : r == 1 ? '\r' : r == 2 ? '\n' : r == 3 ? 's' : static_cast<char>(random());
        }
        writeFileAtomically(configDir + kHomepageFileName, bytes);
        openHomepageSites(list, configDir);
        for (const std::string& line : treeFileLines(bytes)) {
            EXPECT_FALSE(line.empty());
            EXPECT_EQ(line.find('\n'), std::string::npos);
        }
    }
    destroyAllConnections(list);
}

} // namespace
} // namespace velmo
