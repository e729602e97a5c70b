// velmo-testhost: serves a script on a loopback port until interrupted; see README.md.
#include "tools/testhost/script.h"
#include "tools/testhost/test_host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>

using namespace velmo::testhost;

namespace {

int usage() {
    std::cerr << "usage: velmo-testhost [--ipv6] [--port N] [--seconds N] [--record DIR] SCRIPT\n";
    return 2;
}

bool parseNumber(const char* text, long max, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == 0 && end != text && value >= 0 && value <= max;
}

} // namespace

int main(int argc, char** argv) {
    long port = 0, seconds = 0;
    bool ipv6 = false;
    std::string recordDir, scriptPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--ipv6") {
            ipv6 = true;
        } else if (a == "--port" && hasValue) {
            if (!parseNumber(argv[++i], 65535, port)) return usage();
        } else if (a == "--seconds" && hasValue) {
            if (!parseNumber(argv[++i], 86400, seconds)) return usage();
        } else if (a == "--record" && hasValue) {
            recordDir = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return usage();
        } else if (scriptPath.empty()) {
            scriptPath = a;
        } else {
            return usage();
        }
    }
    if (scriptPath.empty()) return usage();

    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::cerr << "velmo-testhost: cannot read " << scriptPath << "\n";
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t slash = scriptPath.rfind('/');
    std::string baseDir = slash == std::string::npos ? "." : scriptPath.substr(0, slash);
    Script script;
    std::string error;
    if (!parseScript(text, script, error, baseDir)) {
        std::cerr << "velmo-testhost: " << scriptPath << ": " << error << "\n";
        return 1;
    }

    // Blocked before the host's thread starts, so only sigtimedwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::mutex out;
    auto log = [&out](const std::string& line) {
        std::lock_guard lock(out);
        std::cout << line << std::endl;
    };
    bool refusing = script.refuse;
    TestHost host;
    if (!host.start(std::move(script), static_cast<uint16_t>(port), &error, log,
                    ipv6 ? Loopback::Ipv6 : Loopback::Ipv4)) {
        std::cerr << "velmo-testhost: " << error << "\n";
        return 1;
    }
    {
        std::lock_guard lock(out);
        std::cout << (refusing ? "refusing on" : "listening on") << (ipv6 ? " [::1]:" : " 127.0.0.1:")
                  << host.port() << std::endl;
    }

    timespec limit{seconds, 0};
    if (seconds > 0) {
        sigtimedwait(&signals, nullptr, &limit);
    } else {
        int received = 0;
        sigwait(&signals, &received);
    }
    host.stop();

    int status = 0;
    if (!recordDir.empty()) {
        for (size_t i = 0; i < host.connectionCount(); ++i) {
            std::string path = recordDir + "/connection-" + std::to_string(i + 1) + ".bin";
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            std::string bytes = host.received(i);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!file) {
                std::cerr << "velmo-testhost: cannot write " << path << "\n";
                status = 1;
            }
        }
    }
    return status;
}
