// SSH public-key log-in against the test host's SSH mode: keys are offered only when the site allows it,
// and without a folder of its own the session finds the user's key in the home folder that the password
// database names, as OpenSSH does (HOME is not asked).
#include "platform/ssh_transport.h"
#include "tests/platform/transport_recorder.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/ssh_front.h"
#include "tools/testhost/test_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <libssh/libssh.h>
#include <unistd.h>

#include <fstream>
#include <memory>

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

// An ed25519 key pair written as ~/.ssh/id_ed25519 would be; the public half in base64.
std::string writeKeyPair(const std::string& file) {
    ssh_key key = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) return {};
    std::string b64;
    char* text = nullptr;
    if (ssh_pki_export_privkey_file(key, nullptr, nullptr, nullptr, file.c_str()) == SSH_OK &&
        ssh_pki_export_pubkey_base64(key, &text) == SSH_OK)
        b64 = text;
    ssh_string_free_char(text);
    ssh_key_free(key);
    return b64;
}

struct KeyLogIn {
    testhost::TestHost host;
    test::TransportRecorder events;
    std::unique_ptr<SshTransport> transport;

    explicit KeyLogIn(const std::string& authorized) {
        testhost::SshOptions options;
        options.auth = testhost::SshAuth::PublicKey;
        options.authorizedKey = authorized;
        auto front = std::make_shared<testhost::SshFront>(options);
        EXPECT_TRUE(front->ready()) << front->error();
        std::string error;
        EXPECT_TRUE(
            host.start(test::script("send in\n"), 0, &error, nullptr, testhost::Loopback::Ipv4, front))
            << error;
    }
    // The site's choice as the connection hands it over; the host key is taken once.
    int connect(SshParams p, const char* publicKeyOption, const std::string& knownHostsDir) {
        p.host = "127.0.0.1";
        p.knownHosts = knownHostsDir + "/user_known_hosts";
        p.ownKnownHosts = knownHostsDir + "/own_known_hosts";
        p.timeoutSeconds = 5;
        SshQuestions q;
        q.hostKey = [](const SshHostKeyQuestion&, std::function<void(SshHostKeyAnswer)> a) {
            a(SshHostKeyAnswer::AcceptOnce);
        };
        q.prompts = [](const SshPromptQuestion&,
                       std::function<void(std::optional<std::vector<std::string>>, bool)> a) {
            a(std::nullopt, false);
        };
        transport = std::make_unique<SshTransport>(events, std::move(p), std::move(q));
        Endpoint e;
        e.kind = TransportKind::Ssh;
        e.host = "127.0.0.1";
        e.port = host.port();
        if (publicKeyOption) e.options.emplace_back("publickey", publicKeyOption);
        transport->connect(e);
        if (!waitFor([&] { return !events.connected.empty(); }, 15s)) return -1;
        return events.connected[0];
    }
};

// The agent would offer keys of its own.
struct NoAgent {
    QByteArray saved = qgetenv("SSH_AUTH_SOCK");
    NoAgent() { qunsetenv("SSH_AUTH_SOCK"); }
    ~NoAgent() {
        if (!saved.isEmpty()) qputenv("SSH_AUTH_SOCK", saved);
    }
};

TEST(SshPublicKey, KeysAreOfferedOnlyWhenTheSiteAllowsIt) {
    NoAgent noAgent;
    QTemporaryDir dir;
    const std::string sshDir = dir.path().toStdString();
    const std::string key = writeKeyPair(sshDir + "/id_ed25519");
    ASSERT_FALSE(key.empty());
    struct Case {
        const char* what;
        const char* option; // the endpoint's "publickey", null: none given
        bool in;
    } cases[] = {
        {"allowed", "1", true},
        {"not allowed", "0", false},
        {"a site that never chose", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyLogIn k(key);
        SshParams p;
        p.sshDir = sshDir;
        const int result = k.connect(p, c.option, sshDir);
        const testhost::Session s = k.host.session(0);
        if (c.in) {
            EXPECT_EQ(result, 0) << k.transport->errorDetail();
            EXPECT_EQ(s.authMethod, "publickey");
            EXPECT_EQ(s.publicKeysOffered, std::vector<std::string>{key});
            EXPECT_TRUE(waitFor([&] { return k.events.data == "in"; }));
        } else {
            EXPECT_EQ(result, kErrorSshAuthFailed);
            EXPECT_TRUE(s.publicKeysOffered.empty()) << "a key went to a host the site did not allow";
            EXPECT_EQ(k.transport->offeredLogins(), "publickey");
        }
    }
}

std::string nssWrapperLibrary() {
    for (const QString& dir : {QStringLiteral("/usr/lib/x86_64-linux-gnu"), QStringLiteral("/usr/lib64"),
                               QStringLiteral("/usr/lib")}) {
        for (const QString& name : QDir(dir).entryList({QStringLiteral("libnss_wrapper.so*")}, QDir::Files))
            return (dir + QLatin1Char('/') + name).toStdString();
        for (const QString& sub : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QStringList found = QDir(dir + QLatin1Char('/') + sub)
                                          .entryList({QStringLiteral("libnss_wrapper.so*")}, QDir::Files);
            if (!found.isEmpty())
                return (dir + QLatin1Char('/') + sub + QLatin1Char('/') + found[0]).toStdString();
        }
    }
    return {};
}

// The parent gives the user a home of its own through a password database of its own (nss_wrapper),
// puts the key in its .ssh and a HOME without any key in the environment; the child (this same test
// binary) logs in with no folder given.
TEST(SshPublicKey, WithoutAFolderTheKeyIsFoundInTheHomeOfThePasswordDatabase) {
    if (qEnvironmentVariableIsSet("VELMO_PWDB_CHILD")) {
        NoAgent noAgent;
        KeyLogIn k(qEnvironmentVariable("VELMO_PWDB_KEY").toStdString());
        SshParams p; // sshDir empty: ~/.ssh
        QTemporaryDir hosts;
        EXPECT_EQ(k.connect(p, "1", hosts.path().toStdString()), 0) << k.transport->errorDetail();
        EXPECT_EQ(k.host.session(0).authMethod, "publickey");
        return;
    }
    const std::string wrapper = nssWrapperLibrary();
    if (wrapper.empty()) GTEST_SKIP() << "nss_wrapper (Debian libnss-wrapper) is not installed";
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home")), decoy = dir.filePath(QStringLiteral("decoy"));
    ASSERT_TRUE(QDir().mkpath(home + "/.ssh") && QDir().mkpath(decoy + "/.ssh"));
    const std::string key = writeKeyPair((home + "/.ssh/id_ed25519").toStdString());
    ASSERT_FALSE(key.empty());
    ASSERT_FALSE(writeKeyPair((decoy + "/.ssh/id_ed25519").toStdString()).empty()); // a key the host refuses
    {
        std::ofstream passwd(dir.filePath("passwd").toStdString());
        passwd << "tester:x:" << getuid() << ":" << getgid() << ":Tester:" << home.toStdString()
               << ":/bin/sh\n";
        std::ofstream group(dir.filePath("group").toStdString());
        group << "tester:x:" << getgid() << ":\n";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMO_PWDB_CHILD", "1");
    env.insert("VELMO_PWDB_KEY", QString::fromStdString(key));
    env.insert("LD_PRELOAD", QString::fromStdString(wrapper));
    // Under AddressSanitizer the preloaded wrapper comes before its runtime, which it would refuse, and the
    // wrapper's RTLD_DEEPBIND loading cannot run under the sanitizers at all.
    env.insert("NSS_WRAPPER_DISABLE_DEEPBIND", "1");
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0");
    env.insert("NSS_WRAPPER_PASSWD", dir.filePath("passwd"));
    env.insert("NSS_WRAPPER_GROUP", dir.filePath("group"));
    env.insert("HOME", decoy);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral(
            "--gtest_filter=SshPublicKey.WithoutAFolderTheKeyIsFoundInTheHomeOfThePasswordDatabase")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

} // namespace
} // namespace velmo
