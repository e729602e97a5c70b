// velmo-testhost: serves a script on a loopback port until interrupted; see README.md.
#include "tools/testhost/script.h"
#include "tools/testhost/ssh_front.h"
#include "tools/testhost/test_host.h"
#ifdef VELMO_TESTHOST_WEBSOCKET
#include "tools/testhost/websocket_front.h"

#include <QCoreApplication>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

using namespace velmo::testhost;

namespace {

int usage() {
    std::cerr << "usage: velmo-testhost [--ipv6] [--port N] [--seconds N] [--record DIR]\n"
                 "                      [--ssh [--ssh-auth none|password|keyboard-interactive|refuse|\n"
                 "                                     password-then-code (code 123456)]\n"
                 "                       [--ssh-secret TEXT] [--ssh-kex LIST] | --websocket] SCRIPT\n";
    return 2;
}

// Accepts a whole decimal number from 0 to max. The end pointer catches what strtol lets through:
// empty text leaves end at text, and "80x" leaves it on the x. A number too big for long comes
// back as LONG_MAX, which is above both limits used here, so it is refused too. On failure value
// may already be overwritten.
bool parseNumber(const char* text, long max, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == 0 && end != text && value >= 0 && value <= max;
}

} // namespace

// The order is fixed: options, script, signal mask, front, host, then a wait, and last the
// recordings. Returns 2 for bad usage, 1 for a failure while setting up or writing a recording,
// and 0 otherwise.
int main(int argc, char** argv) {
    long port = 0, seconds = 0;
    bool ipv6 = false;
    std::string recordDir, scriptPath;
    bool ssh = false, websocket = false, tls = false;
    std::string tlsExtraPath;
    SshOptions sshOptions;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value matches only when another argument follows. As the last
        // argument it falls through to the dash test below and ends in usage.
        bool hasValue = i + 1 < argc;
        if (a == "--ipv6") {
            ipv6 = true;
        } else if (a == "--port" && hasValue) {
            if (!parseNumber(argv[++i], 65535, port)) return usage();
        } else if (a == "--seconds" && hasValue) {
            if (!parseNumber(argv[++i], 86400, seconds)) return usage();
        } else if (a == "--record" && hasValue) {
            recordDir = argv[++i];
        } else if (a == "--ssh") {
            ssh = true;
        } else if (a == "--ssh-auth" && hasValue) {
            std::string m = argv[++i];
            if (m == "none")
                sshOptions.auth = SshAuth::None;
            else if (m == "password")
                sshOptions.auth = SshAuth::Password;
            else if (m == "keyboard-interactive")
                sshOptions.auth = SshAuth::KeyboardInteractive;
            else if (m == "password-then-code")
                sshOptions.auth = SshAuth::PasswordThenCode;
            else if (m == "refuse")
                sshOptions.auth = SshAuth::Refuse;
            else
                return usage();
        } else if (a == "--ssh-secret" && hasValue) {
            sshOptions.secret = argv[++i];
        } else if (a == "--ssh-kex" && hasValue) {
            sshOptions.keyExchange = argv[++i];
        } else if (a == "--websocket") {
            websocket = true;
        } else if (a == "--tls") {
            tls = true;
        } else if (a == "--tls-extra" && hasValue) {
            tlsExtraPath = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone dash is one character long and does not come here; it counts as the script
            // path.
            return usage();
        } else if (scriptPath.empty()) {
            scriptPath = a;
        } else {
            return usage();
        }
    }
    // The script is required, the two fronts exclude each other, and TLS applies only to
    // WebSocket, so --tls-extra needs --tls and through it --websocket.
    if (scriptPath.empty() || (ssh && websocket) || (tls && !websocket) || (!tlsExtraPath.empty() && !tls))
        return usage();
#ifdef VELMO_TESTHOST_WEBSOCKET
    // The WebSocket server's thread needs an application object; its own event loop does the work.
    std::unique_ptr<QCoreApplication> app;
    if (websocket) app = std::make_unique<QCoreApplication>(argc, argv);
#else
    if (websocket) {
        std::cerr << "velmo-testhost: built without WebSocket support\n";
        return 1;
    }
#endif

    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::cerr << "velmo-testhost: cannot read " << scriptPath << "\n";
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t slash = scriptPath.rfind('/');
    // Relative send-file paths start from the script's own directory: tests/a.txt gives tests, and
    // a bare a.txt gives the current directory. For /a.txt this is empty, and the slash that
    // parseScript adds makes it the root again.
    std::string baseDir = slash == std::string::npos ? "." : scriptPath.substr(0, slash);
    Script script;
    std::string error;
    if (!parseScript(text, script, error, baseDir)) {
        std::cerr << "velmo-testhost: " << scriptPath << ": " << error << "\n";
        return 1;
    }

    // Blocked before the host's thread starts, so only sigtimedwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // A new thread inherits the mask of the thread that creates it, and sigwait needs the signals
    // blocked in its caller too.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared before front and host, so it is destroyed after them; the log callback holds a
    // reference to it.
    std::mutex out;
    auto log = [&out](const std::string& line) {
        std::lock_guard lock(out);
        std::cout << line << std::endl;
    };
    // Read now, because script is moved into the host below.
    bool refusing = script.refuse;
    std::shared_ptr<Front> front;
    if (ssh) {
        auto s = std::make_shared<SshFront>(sshOptions);
        if (!s->ready()) {
            std::cerr << "velmo-testhost: " << s->error() << "\n";
            return 1;
        }
        front = s;
    }
#ifdef VELMO_TESTHOST_WEBSOCKET
    if (websocket) {
        WebSocketTls options;
        options.enabled = tls;
        if (!tlsExtraPath.empty()) {
            std::ifstream pem(tlsExtraPath, std::ios::binary);
            if (!pem) {
                std::cerr << "velmo-testhost: cannot read " << tlsExtraPath << "\n";
                return 1;
            }
            options.extraCertificatePem.assign(std::istreambuf_iterator<char>(pem),
                                               std::istreambuf_iterator<char>());
        }
        auto w = std::make_shared<WebSocketFront>(options);
        if (!w->ready()) {
            std::cerr << "velmo-testhost: " << w->error() << "\n";
            return 1;
        }
        front = w;
    }
#endif
    TestHost host;
    if (!host.start(std::move(script), static_cast<uint16_t>(port), &error, log,
                    ipv6 ? Loopback::Ipv6 : Loopback::Ipv4, front)) {
        std::cerr << "velmo-testhost: " << error << "\n";
        return 1;
    }
    {
        // The host is running already and may log, so these lines take the same lock to stay
        // together. The port comes from the host because the option is 0 when --port was not
        // given.
        std::lock_guard lock(out);
        std::cout << (refusing ? "refusing on" : "listening on") << (ipv6 ? " [::1]:" : " 127.0.0.1:")
                  << host.port() << std::endl;
        if (auto* s = dynamic_cast<SshFront*>(front.get()))
            std::cout << "host key " << s->keyType() << " " << s->keyBase64() << std::endl;
#ifdef VELMO_TESTHOST_WEBSOCKET
        if (auto* w = dynamic_cast<WebSocketFront*>(front.get()); w && !w->fingerprint().empty())
            std::cout << "certificate sha256 " << w->fingerprint() << std::endl;
#endif
    }

    // Zero seconds means no limit. Whether a signal or the time-out ends the wait makes no
    // difference to what follows.
    timespec limit{seconds, 0};
    if (seconds > 0) {
        sigtimedwait(&stopSignals, nullptr, &limit);
    } else {
        int received = 0;
        sigwait(&stopSignals, &received);
    }
    host.stop();

    int status = 0;
    if (!recordDir.empty()) {
        // Files are numbered from 1, so index 0 becomes connection-1.bin, the same number the SSH
        // front uses in its log lines. A file of that name from an earlier run is replaced.
        for (size_t i = 0; i < host.connectionCount(); ++i) {
            std::string path = recordDir + "/connection-" + std::to_string(i + 1) + ".bin";
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            std::string bytes = host.received(i);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // A failed open leaves the stream in a failed state, so this test catches that as well
            // as a failed write. The loop goes on, so one bad file does not cost the others.
            if (!file) {
                std::cerr << "velmo-testhost: cannot write " << path << "\n";
                status = 1;
            }
        }
    }
    return status;
}
