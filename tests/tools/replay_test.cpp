// velmo-replay as a black box: its output form is what regression fixtures and benchmarks depend on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The directories are macros set by the build, so the tests do not depend on the working
// directory.
const std::string kTool = std::string(VELMO_BIN_DIR) + "/velmo-replay";
const std::string kFixtures = std::string(VELMO_TEST_DATA_DIR) + "/tools/fixtures/replay/";
const std::string kSamples = std::string(VELMO_TEST_DATA_DIR) + "/../data/samples/";

// A status of -1 means that the tool could not be started or did not exit normally.
struct Result {
    int status = -1;
    std::string out, err;
};

// Read as binary to keep every byte. A file that cannot be opened gives an empty string, not an
// error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The arguments go through a shell unquoted, so a string may hold several, split at spaces. popen
// delivers only standard output; standard error takes a detour through a file.
Result run(const std::string& args) {
    // Tests run in parallel processes: every file gets the test's own name.
    std::string errPath = ::testing::TempDir() + "/" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_stderr";
    Result r;
    FILE* p = ::popen((kTool + " " + args + " 2>" + errPath).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads to the end before pclose, so the tool can write all its output even when it exceeds
    // the pipe's capacity.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int raw = ::pclose(p);
    // pclose returns a wait status, and the exit code in it means something only after a normal
    // exit.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = readFile(errPath);
    return r;
}

std::string writeTemp(const std::string& name, const std::string& bytes) {
    std::string path = ::testing::TempDir() + "/" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to the tool.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A blank screen row is printed as an empty line, so n rows are n newlines.
std::string blankRows(int n) {
    return std::string(static_cast<size_t>(n), '\n');
}

TEST(ReplayTool, SampleScreensMatchTheirFixtures) {
    struct Case {
        std::string args, expected;
    } cases[] = {
        {"--attrs " + kSamples + "menu.ans", "menu.expected"},
        {"--autowrap --scrollback 30 " + kSamples + "article.ans", "article_autowrap.expected"},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, readFile(kFixtures + c.expected)) << c.args;
    }
}

TEST(ReplayTool, EachFileIsItsOwnReceiveCall) {
    // ESC | [1;3 | 1mX: a sequence split over three receive calls still makes X bright red.
    std::string a = writeTemp("split_a", "\x1b"), b = writeTemp("split_b", "[1;3"),
                c = writeTemp("split_c", "1mX");
    Result r = run("--columns 40 --rows 24 --attrs " + a + " " + b + " " + c);
    ASSERT_EQ(r.status, 0);
    // Attributes are printed as two hexadecimal digits per cell without separators: 09 for the X,
    // then 39 times 07.
    std::string firstAttrs = "09" + [] {
        std::string s;
        for (int i = 1; i < 40; ++i) s += "07";
        return s;
    }();
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string l; std::getline(lines, l);) rows.push_back(l);
    // 24 rows of text, 24 rows of attributes and the cursor line make 49, so index 24 is the
    // attribute row of the first screen row.
    ASSERT_EQ(rows.size(), 24u * 2 + 1);
    EXPECT_EQ(rows[0], "X");
    EXPECT_EQ(rows[24], firstAttrs);
    EXPECT_EQ(rows.back(), "cursor: 1 0");
}

TEST(ReplayTool, SentBytesAndTerminalType) {
    // A DO for option 24 followed by a request for the terminal type: both replies land on one
    // "sent:" line, with ANSI as 41 4e 53 49.
    std::string neg = writeTemp("neg", "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0");
    Result r = run("--sent --terminal-type ANSI " + neg);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, blankRows(24) + "sent: ff fb 18 ff fa 18 00 41 4e 53 49 ff f0\ncursor: 0 0\n");

    std::string plain = writeTemp("plain", "hi");
    // When nothing was sent the label stays, with no space after it. The hi row and 23 blank ones
    // make up the 24 rows.
    EXPECT_EQ(run("--sent " + plain).out, "hi\n" + blankRows(23) + "sent:\ncursor: 2 0\n");
}

TEST(ReplayTool, RawBypassesTheTelnetLayer) {
    // The literal is split because B is a hexadecimal digit and would otherwise become part of the
    // \x18 escape.
    std::string data = writeTemp("raw", "A\xff\xfd\x18"
                                        "B");
    // Without telnet, 0xFF is skipped and the rest are ordinary bytes; with it, IAC DO 24 is answered.
    Result raw = run("--raw --sent " + data);
    // Five bytes went in but the cursor moved only three columns. If "sent:" were missing, substr
    // would throw and fail the test.
    EXPECT_EQ(raw.out.substr(raw.out.find("sent:")), "sent:\ncursor: 3 0\n");
    Result telnet = run("--sent " + data);
    EXPECT_EQ(telnet.out, "AB\n" + blankRows(23) + "sent: ff fb 18\ncursor: 2 0\n");
}

TEST(ReplayTool, RepeatPrintsOnlyTheThroughput) {
    Result r = run("--repeat 3 " + kSamples + "menu.ans");
    ASSERT_EQ(r.status, 0);
    size_t size = readFile(kSamples + "menu.ans").size();
    // regex_match must cover the whole output, so a single printed screen row would fail it. The
    // byte count is the file size times the three repeats.
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex("bytes: " + std::to_string(3 * size) + " seconds: [0-9.]+ MB/s: [0-9.]+\n")))
        << r.out;
}

// Simplified characters, kana, a circled digit and Cyrillic that only Big5-UAO has (or has elsewhere),
// beside common characters both tables share.
TEST(ReplayTool, EncodingChoosesTheTableOfThePrintedRows) {
    struct Case {
        std::string args;
        std::string row0, row1;
    } cases[] = {
        {"--encoding uao", "们这简体 中文", "ぁのア ① Л"},
        {"--encoding big5", "\uFFFD\uFFFD\uFFFD体 中文", "ゃソヤ ヾ \uFFFD"},
        {"", "\uFFFD\uFFFD\uFFFD体 中文", "ゃソヤ ヾ \uFFFD"}, // the plain code page unless asked
    };
    for (const Case& c : cases) {
        Result r = run("--columns 40 " + c.args + " " + kFixtures + "uao_screen.ans");
        ASSERT_EQ(r.status, 0) << c.args;
        // The first empty line ends the part compared, which is the two text rows; the third row
        // of the fixture is blank.
        EXPECT_EQ(r.out.substr(0, r.out.find("\n\n")), c.row0 + "\n" + c.row1) << c.args;
    }
    // In the second case the fixture's path stands where the encoding name belongs, so it is
    // rejected as well.
    for (const char* bad : {"--encoding utf8", "--encoding"}) {
        Result r = run(std::string(bad) + " " + kFixtures + "uao_screen.ans");
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("usage"), std::string::npos) << bad;
    }
}

TEST(ReplayTool, UnreadableFileIsAnErrorNamingIt) {
    // One path does not exist, the other is a directory. The readable file in front must not be
    // printed either: output stays empty when a later file fails.
    for (std::string bad : {std::string("/nonexistent/velmo.ans"), ::testing::TempDir()}) {
        Result r = run(kSamples + "menu.ans " + bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
        EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

} // namespace
