// Kept SSH passwords end to end: the transport over the test host's password mode with the store behind
// it, where no keyring answers (the file under the program password) and with a real Secret Service
// (gnome-keyring in a private D-Bus session, started here).
#include "dialogs/site_sheet.h"
#include "platform/ssh_password_store.h"
#include "platform/ssh_transport.h"
#include "sites/file_io.h"
#include "term/kept_passwords.h"
#include "tests/platform/transport_recorder.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/ssh_front.h"
#include "tools/testhost/test_host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

// The test host asking for a password, and a client whose questions go to the store; the login
// dialog is played by `typed` (one answer per question, "記住密碼" ticked by `keep`).
struct PasswordHost {
    testhost::TestHost host;
    std::shared_ptr<testhost::SshFront> front;
    QTemporaryDir dir;
    std::shared_ptr<SshPasswordStore> store = std::make_shared<SshPasswordStore>();
    std::string programPassword;
    std::vector<std::string> programPasswordAnswers; // what the program password dialog is given
    int programPasswordAsked = 0;
    std::vector<SshPromptQuestion> asked;
    std::vector<std::string> typed;
    bool keep = true;

    explicit PasswordHost(const std::string& secret, testhost::SshAuth auth = testhost::SshAuth::Password) {
        testhost::SshOptions options;
        options.auth = auth;
        options.secret = secret;
        front = std::make_shared<testhost::SshFront>(options);
        std::string error;
        EXPECT_TRUE(
            host.start(test::script("send in\n"), 0, &error, nullptr, testhost::Loopback::Ipv4, front))
            << error;
        store->service = "velmo-test-" + std::to_string(::getpid());
        store->file = dir.filePath(kKeptPasswordsFileName).toStdString();
        store->programPassword = &programPassword;
        store->prompt = [this](std::string& password, bool) {
            if (programPasswordAsked >= static_cast<int>(programPasswordAnswers.size())) return false;
            password = programPasswordAnswers[static_cast<size_t>(programPasswordAsked++)];
            return true;
        };
    }
    std::string address() const { return keptPasswordAddress("bbs", "127.0.0.1", host.port()); }

    // One connection; the connect event's error.
    int connect() {
        test::TransportRecorder events;
        SshParams p;
        p.knownHosts = dir.filePath("user_known_hosts").toStdString();
        p.ownKnownHosts = dir.filePath("own_known_hosts").toStdString();
        p.sshDir = dir.path().toStdString();
        p.timeoutSeconds = 5;
        SshQuestions q;
        q.hostKey = [](const SshHostKeyQuestion&, std::function<void(SshHostKeyAnswer)> a) {
            a(SshHostKeyAnswer::AcceptOnce);
        };
        q.prompts = [this](const SshPromptQuestion& question,
                           std::function<void(std::optional<std::vector<std::string>>, bool)> answer) {
            const size_t i = asked.size();
            asked.push_back(question);
            if (i >= typed.size()) return answer(std::nullopt, false);
            answer(std::vector<std::string>{typed[i]}, keep);
        };
        addPasswordStore(q, store);
        SshTransport transport(events, p, q);
        Endpoint e;
        e.kind = TransportKind::Ssh;
        e.host = "127.0.0.1";
        e.port = host.port();
        transport.connect(e);
        if (!waitFor([&] { return !events.connected.empty(); }, 15s)) return -1;
        test::runEventsFor(300ms); // keeping or forgetting follows the connect event
        return events.connected[0];
    }

    // What the store answers for this host now.
    std::optional<std::string> lookUp() {
        std::optional<std::string> found;
        lookUpSshPassword(store, address(), [&](std::string p) { found = std::move(p); });
        if (!waitFor([&] { return found.has_value(); }, 30s)) return std::nullopt;
        return found;
    }
};

std::string fileText(const PasswordHost& h) {
    return readWholeFile(h.store->file).value_or("");
}

// Kept, then the next connection logs in without asking; a changed password asks again (the box ticked),
// and the new one replaces the kept one. Runs against whatever keyring the session has.
void keptPasswordLogsInWithoutAsking(PasswordHost& h) {
    h.typed = {"bbs"};
    ASSERT_EQ(h.connect(), 0);
    ASSERT_EQ(h.asked.size(), 1u);
    EXPECT_TRUE(h.asked[0].canKeep);
    EXPECT_FALSE(h.asked[0].keptRefused);
    ASSERT_TRUE(waitFor([&] { return h.lookUp() == std::optional<std::string>("bbs"); }, 30s));

    h.asked.clear();
    h.typed.clear();
    EXPECT_EQ(h.connect(), 0);
    EXPECT_TRUE(h.asked.empty()) << "the kept password was asked for again";
    EXPECT_EQ(h.host.session(1).authMethod, "password");
}

TEST(KeptSshPassword, WithoutAKeyringItIsKeptUnderTheProgramPassword) {
    // A session bus nobody listens on: no keyring answers.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmo-no-bus", 1);
    PasswordHost h("bbs");
    h.programPasswordAnswers = {"program"};
    keptPasswordLogsInWithoutAsking(h);
    EXPECT_EQ(h.programPasswordAsked, 1); // asked once, then known for the session
    const std::string text = fileText(h);
    EXPECT_NE(text.find(h.address()), std::string::npos) << text;
    EXPECT_EQ(text.find("\tbbs"), std::string::npos);
    EXPECT_FALSE(findKeptPassword(parseKeptPasswords(text), h.address(), "bbs"));
    EXPECT_EQ(findKeptPassword(parseKeptPasswords(text), h.address(), "program"), "bbs");

    // A later start that is given the wrong program password gets nothing, and the dialog asks.
    h.programPassword.clear();
    h.programPasswordAnswers = {"wrong"};
    h.programPasswordAsked = 0;
    EXPECT_EQ(h.lookUp(), std::optional<std::string>(""));
    EXPECT_TRUE(h.programPassword.empty());
    h.asked.clear();
    h.typed = {"bbs"};
    h.keep = false;
    h.programPasswordAnswers = {"wrong", "wrong"};
    EXPECT_EQ(h.connect(), 0);
    EXPECT_EQ(h.asked.size(), 1u);
}

TEST(KeptSshPassword, ARefusedKeptPasswordAsksAgainAndIsReplacedOrForgotten) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmo-no-bus", 1);
    PasswordHost h("new-pass");
    h.programPassword = "program";
    KeptPasswords stale;
    ASSERT_TRUE(keepPassword(stale, h.address(), "old-pass", "program"));
    ASSERT_TRUE(writeKeptPasswords(h.store->file, stale));

    h.typed = {"new-pass"};
    ASSERT_EQ(h.connect(), 0);
    ASSERT_EQ(h.asked.size(), 1u);
    EXPECT_TRUE(h.asked[0].keptRefused);
    EXPECT_EQ(h.lookUp(), std::optional<std::string>("new-pass"));

    // Refused again, and this time the user does not keep what was typed: nothing stays kept.
    ASSERT_TRUE(keepPassword(stale, h.address(), "old-pass", "program"));
    ASSERT_TRUE(writeKeptPasswords(h.store->file, stale));
    h.asked.clear();
    h.keep = false;
    ASSERT_EQ(h.connect(), 0);
    ASSERT_EQ(h.asked.size(), 1u);
    EXPECT_TRUE(h.asked[0].keptRefused);
    EXPECT_EQ(h.lookUp(), std::optional<std::string>(""));
    EXPECT_EQ(fileText(h), "");
}

// A host that asks a one-time code after the password: only the password is offered for keeping and
// kept, and a mistyped code does not make the kept password forgotten.
TEST(KeptSshPassword, AfterAOneTimeCodeOnlyThePasswordIsKeptAndAWrongCodeForgetsNothing) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmo-no-bus", 1);
    PasswordHost h("bbs", testhost::SshAuth::PasswordThenCode);
    h.programPassword = "program";
    h.typed = {"bbs", "123456"};
    ASSERT_EQ(h.connect(), 0);
    ASSERT_EQ(h.asked.size(), 2u);
    EXPECT_TRUE(h.asked[0].canKeep);
    EXPECT_FALSE(h.asked[1].canKeep) << "the code was offered for keeping";
    EXPECT_EQ(h.lookUp(), std::optional<std::string>("bbs"));

    // The kept password answers, the code is mistyped, and the password asked again is cancelled.
    h.asked.clear();
    h.typed = {"000000"};
    EXPECT_EQ(h.connect(), kErrorSshAuthFailed);
    ASSERT_EQ(h.asked.size(), 2u);
    EXPECT_EQ(h.asked[0].prompts.at(0).text, "Verification code: ");
    EXPECT_FALSE(h.asked[0].retry);
    EXPECT_FALSE(h.asked[1].keptRefused) << "the wrong code counted against the kept password";
    EXPECT_TRUE(h.asked[1].retry);
    EXPECT_EQ(h.lookUp(), std::optional<std::string>("bbs"));

    h.asked.clear();
    h.typed = {"123456"};
    EXPECT_EQ(h.connect(), 0);
    EXPECT_EQ(h.asked.size(), 1u) << "the kept password was asked for again";
}

// The site sheet's button forgets the kept password of the address on the page, for SSH addresses only.
TEST(KeptSshPassword, TheSiteSheetForgetsIt) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmo-no-bus", 1);
    QTemporaryDir dir;
    auto store = std::make_shared<SshPasswordStore>();
    store->file = dir.filePath(kKeptPasswordsFileName).toStdString();
    KeptPasswords kept;
    ASSERT_TRUE(keepPassword(kept, "ssh://bbs@bbs.example.org:2222", "pw", "program"));
    ASSERT_TRUE(keepPassword(kept, "ssh://bbs@other.example.org", "pw", "program"));
    ASSERT_TRUE(writeKeptPasswords(store->file, kept));

    CConnectPage page(ConnectData{"ssh://bbs@bbs.example.org", "2222", "site"}, {});
    EXPECT_FALSE(page.forgetPasswordButton()->isEnabled()) << "enabled without a store";
    setProgramPasswordStore(store);
    struct Case {
        const char* host;
        const char* port;
        const char* address; // "" : the button is off
    };
    for (const Case& c : {Case{"bbs.example.org", "23", ""}, Case{"ws://bbs.example.org/bbs", "", ""},
                          Case{"ssh://bbs.example.org", "", "ssh://bbs@bbs.example.org"},
                          Case{"ssh://bbs@bbs.example.org", "2222", "ssh://bbs@bbs.example.org:2222"}}) {
        SCOPED_TRACE(c.host);
        page.hostBox()->setEditText(c.host);
        page.portEdit()->setText(c.port);
        EXPECT_EQ(page.keptPasswordAddress(), c.address);
        EXPECT_EQ(page.forgetPasswordButton()->isEnabled(), *c.address != 0);
    }
    page.forgetPasswordButton()->click();
    ASSERT_TRUE(waitFor([&] { return !page.forgetPasswordNote()->text().isEmpty(); }, 30s));
    const KeptPasswords left = readKeptPasswords(store->file);
    EXPECT_FALSE(hasKeptPassword(left, "ssh://bbs@bbs.example.org:2222"));
    EXPECT_TRUE(hasKeptPassword(left, "ssh://bbs@other.example.org"));
    setProgramPasswordStore(nullptr);
}

// A private session bus and gnome-keyring's Secret Service on it, with an unlocked login collection.
struct PrivateKeyring {
    QTemporaryDir dir;
    QProcess bus;
    std::string skipped; // why there is none

    PrivateKeyring() {
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbus.isEmpty() || keyring.isEmpty()) {
            skipped = "dbus-daemon or gnome-keyring-daemon is not installed";
            return;
        }
        // The keyring files and sockets stay in the temporary folder.
        ::setenv("HOME", dir.path().toLocal8Bit().constData(), 1);
        ::setenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit().constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit().constData(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP"); // not KDE: the Secret Service, not KWallet
        bus.start(dbus, {"--session", "--print-address", "--nofork"});
        if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) {
            skipped = "dbus-daemon did not start: " + bus.errorString().toStdString();
            return;
        }
        const QByteArray address = bus.readLine().trimmed();
        if (address.isEmpty()) {
            skipped = "dbus-daemon printed no address";
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
        QProcess unlock;
        unlock.start(keyring, {"--unlock", "--components=secrets"});
        if (!unlock.waitForStarted(5000)) {
            skipped = "gnome-keyring-daemon did not start";
            return;
        }
        unlock.write("pass");
        unlock.closeWriteChannel();
        if (!unlock.waitForFinished(10000) || unlock.exitCode() != 0) {
            skipped = "gnome-keyring-daemon --unlock failed: " + unlock.readAllStandardError().toStdString();
            return;
        }
    }
    ~PrivateKeyring() {
        // gnome-keyring-daemon leaves with the bus it serves.
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished(5000);
        }
    }
};

TEST(KeptSshPassword, TheKeyringKeepsItAndNothingGoesToTheFile) {
    PrivateKeyring keyring;
    if (!keyring.skipped.empty()) GTEST_SKIP() << keyring.skipped;
    PasswordHost h("bbs");
    // A program password dialog here would mean the file was used.
    keptPasswordLogsInWithoutAsking(h);
    EXPECT_EQ(h.programPasswordAsked, 0);
    EXPECT_FALSE(readWholeFile(h.store->file)) << "kept in the file beside a keyring that answers";

    bool forgotten = false;
    forgetSshPassword(h.store, h.address(), [&] { forgotten = true; });
    ASSERT_TRUE(waitFor([&] { return forgotten; }, 30s));
    EXPECT_EQ(h.lookUp(), std::optional<std::string>(""));
}

} // namespace
} // namespace velmo
