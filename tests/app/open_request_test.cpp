/*
 * Runs performOpenRequest and handOverText over tables of texts and checks what each text leads
 * to. A Recorder supplies the callbacks; each of its recording callbacks appends one string to a
 * shared list, so a case passes only if the right calls came with the right arguments in the right
 * order. The source of the text, Local or Host, decides whether a path is tried at all and whether
 * the user is asked first. handOverText is checked by its return value alone, but its result
 * depends on the process's working folder, which that test changes and puts back.
 */
#include "app/open_request.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

// Readable failures.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmo {
namespace {

// The callbacks capture this, so the recorder has to stay alive and in place while the actions are
// in use. openerTakes is read when the opener runs, not when actions() is called.
struct Recorder {
    std::vector<QString> steps;
    bool openerTakes = true;
    OpenRequestActions actions() {
        OpenRequestActions a;
        a.addToAddressList = [this](const QString& t) { steps.push_back("list " + t); };
        a.openAnsiFile = [this](const QString& p) {
            steps.push_back("file " + p);
            return openerTakes;
        };
        // The kind becomes a word after "connect": Ssh on port 22 gives "connect ssh bbs@host 22",
        // while a kind that is neither Ssh nor WebSocket adds no word and gives "connect host 23".
        a.openAddress = [this](const std::string& h, const std::string& p, TransportKind kind) {
            const char* k = kind == TransportKind::Ssh         ? "ssh "
                            : kind == TransportKind::WebSocket ? "ws "
                                                               : "";
            steps.push_back(QString::fromStdString("connect " + std::string(k) + h + " " + p));
        };
        a.bringToTop = [this] { steps.push_back("top"); };
        // Says yes without recording a step, so requests from a host run through in tests that are
        // not about the question.
        a.confirmFromHost = [](const QString&) { return true; };
        return a;
    }
};

TEST(OpenRequest, ExistingRegularFilesGoToTheAnsiOpener) {
    QTemporaryDir dir;
    const QString file = dir.filePath("art.txt");
    {
        // The block ends the QFile's life, which closes the file and flushes the byte before a
        // case uses the path.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A folder exists but is no regular file, so its text has to go on as an address, as /dev/null
    // does.
    const QString folder = dir.filePath("folder");
    QDir().mkdir(folder);

    struct Case {
        QString text;
        OpenSource source;
        bool openerTakes;
        std::vector<QString> steps;
    };
    // A text without a port connects to 23. In the telnet case the slash after the scheme is
    // dropped: "telnet:/tmp/d/art.txt" is listed and connected as "tmp/d/art.txt", which is what
    // mid(1) builds.
    const Case cases[] = {
        {file, OpenSource::Local, true, {"list " + file, "file " + file}},
        // The opener refuses: the text is an address after all.
        {file, OpenSource::Local, false, {"list " + file, "file " + file, "connect " + file + " 23", "top"}},
        // Text from a host is never tried as a path.
        {file, OpenSource::Host, true, {"list " + file, "connect " + file + " 23", "top"}},
        // An address goes into the list in its written form.
        {"telnet:" + file,
         OpenSource::Local,
         true,
         {"list " + file.mid(1), "connect " + file.mid(1) + " 23", "top"}},
        {folder, OpenSource::Local, true, {"list " + folder, "connect " + folder + " 23", "top"}},
        {"/dev/null", OpenSource::Local, true, {"list /dev/null", "connect /dev/null 23", "top"}},
        {dir.filePath("missing"),
         OpenSource::Local,
         true,
         {"list " + dir.filePath("missing"), "connect " + dir.filePath("missing") + " 23", "top"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A fresh recorder for each case, since steps only grows.
        Recorder r;
        r.openerTakes = c.openerTakes;
        performOpenRequest(c.text, c.source, r.actions());
        EXPECT_EQ(r.steps, c.steps);
    }
}

TEST(OpenRequest, FileUrisOpenTheirFileOrNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("my art.ans");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The space in the name forces an escape into the URI, so the expected path is reached only if
    // the escape is decoded again.
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded); // "my%20art.ans"
    const QString missing = QUrl::fromLocalFile(dir.filePath("missing.ans")).toString();
    QDir().mkdir(dir.filePath("folder"));
    const QString folder = QUrl::fromLocalFile(dir.filePath("folder")).toString();
    struct Case {
        QString text;
        OpenSource source;
        bool openerTakes;
        std::vector<QString> steps;
    };
    // No case expects a "connect": a plain path that the opener refuses goes on as an address, a
    // file URI stops there. A URI that names no regular file leaves no step, not even an entry in
    // the list. mid(5) cuts off "file:", so the second case differs from the first only in the
    // scheme's capitals.
    const Case cases[] = {
        // Remembered as the path it names, as a typed path is.
        {uri, OpenSource::Local, true, {"list " + file, "file " + file}},
        {"FILE:" + uri.mid(5), OpenSource::Local, true, {"list " + file, "file " + file}},
        {uri, OpenSource::Local, false, {"list " + file, "file " + file}}, // refused: still no host
        {missing, OpenSource::Local, true, {}},
        {folder, OpenSource::Local, true, {}},
        {"file:", OpenSource::Local, true, {}},
        {uri, OpenSource::Host, true, {}}, // a host's text is never a path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Recorder r;
        r.openerTakes = c.openerTakes;
        performOpenRequest(c.text, c.source, r.actions());
        EXPECT_EQ(r.steps, c.steps);
    }
}

TEST(OpenRequest, SshAndWebSocketAddressesOpenConnectionsOfTheirKind) {
    struct Case {
        QString text;
        QString listed; // the written form
        QString connect;
    };
    const Case cases[] = {
        {"ssh://bbs@127.0.0.1:2222", "ssh://bbs@127.0.0.1:2222", "connect ssh bbs@127.0.0.1 2222"},
        {"ssh://host", "ssh://bbs@host", "connect ssh bbs@host 22"},
        {"ws://127.0.0.1:8080/bbs", "ws://127.0.0.1:8080/bbs", "connect ws ws://127.0.0.1/bbs 8080"},
        {"wss://host", "wss://host/", "connect ws wss://host/ 443"},
        {"bbs:host:23", "host", "connect host 23"},
        {"host 3000", "host:3000", "connect host 3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Recorder r;
        performOpenRequest(c.text, OpenSource::Local, r.actions());
        EXPECT_EQ(r.steps, (std::vector<QString>{"list " + c.listed, c.connect, "top"}));
    }
}

// A link on a host's screen may name any host and port: the user is shown the address and decides;
// nothing is opened or remembered before a yes. Text typed or handed over is not asked about.
TEST(OpenRequest, ARequestFromAHostsScreenAsksFirst) {
    struct Case {
        QString text;
        OpenSource source;
        bool answer;
        QString asked; // empty: no question
        std::vector<QString> steps;
    };
    // The question shows the text with its scheme, while the list gets the written form,
    // "evil.example:2323". The last case would answer no, yet it opens, because a local request
    // does not ask.
    const Case cases[] = {
        {"telnet://evil.example:2323", OpenSource::Host, false, "telnet://evil.example:2323", {}},
        {"telnet://evil.example:2323",
         OpenSource::Host,
         true,
         "telnet://evil.example:2323",
         {"list evil.example:2323", "connect evil.example 2323", "top"}},
        {"ssh://root@10.0.0.1", OpenSource::Host, false, "ssh://root@10.0.0.1", {}},
        {"telnet://bbs.tw", OpenSource::Local, false, "", {"list bbs.tw", "connect bbs.tw 23", "top"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Recorder r;
        // A copy whose question is replaced; its other callbacks still write to r.
        OpenRequestActions a = r.actions();
        // Stays empty unless the question is put, so comparing it with an empty string proves that
        // nobody was asked.
        QString asked;
        a.confirmFromHost = [&](const QString& address) {
            asked = address;
            return c.answer;
        };
        performOpenRequest(c.text, c.source, a);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(r.steps, c.steps);
    }
    Recorder unasked; // a frame that cannot ask opens nothing from a host
    OpenRequestActions cannotAsk = unasked.actions();
    cannotAsk.confirmFromHost = nullptr;
    performOpenRequest("telnet://evil.example", OpenSource::Host, cannotAsk);
    EXPECT_TRUE(unasked.steps.empty());
}

TEST(OpenRequest, HandOverMakesRelativeFilePathsAbsolute) {
    // The running instance has its own working folder: a relative file name must not reach it as such.
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("art.ans"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir().mkdir(dir.filePath("folder"));
    // The working folder belongs to the whole process. It is put back at the end, before dir
    // removes the folder, so that later tests do not run in a folder that is gone.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // dir.path() may lead through a symbolic link, while currentPath() gives the resolved name, so
    // the expected path is built from the latter.
    const QString here = QDir::currentPath() + "/art.ans"; // as the system names the folder
    const struct {
        QString text, expected;
    } cases[] = {
        {"art.ans", here},
        {"./art.ans", here},
        {dir.filePath("art.ans"), dir.filePath("art.ans")},
        {"folder", "folder"},           // a folder is an address
        {"missing.ans", "missing.ans"}, // so is a name of no file
        {"ptt.cc 23", "ptt.cc 23"},
        {"telnet:art.ans", "telnet:art.ans"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(handOverText(c.text), c.expected) << c.text.toStdString();
    QDir::setCurrent(before);
}

// The slash after the port is dropped, and a port other than 23 stays in the listed form.
TEST(OpenRequest, AddressesOpenWithTheirPort) {
    Recorder r;
    performOpenRequest("telnet://bbs.example.org:3000/", OpenSource::Local, r.actions());
    EXPECT_EQ(r.steps,
              (std::vector<QString>{"list bbs.example.org:3000", "connect bbs.example.org 3000", "top"}));
}

} // namespace
} // namespace velmo
