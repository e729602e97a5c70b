// The test host's SSH mode: libssh's server API in front of the script. Every accepted socket gets a
// thread that runs the key exchange with a throwaway ed25519 host key, the log-in, the session channel
// with its PTY and shell requests, and then carries the channel's bytes to and from the script. The user,
// method, terminal type, size and every window change are recorded in the connection's Session.
#pragma once

#include "tools/testhost/test_host.h"

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace velmo::testhost {

enum class SshAuth : uint8_t {
    None,                // "none" lets everyone in
    Password,            // only the password `SshOptions::secret`
    KeyboardInteractive, // one prompt, answered with `SshOptions::secret`
    Refuse,              // offers password and keyboard-interactive, accepts nothing
    PasswordThenCode,    // keyboard-interactive in two rounds: `secret`, then the one-time `code`
    PublicKey,           // only the key `SshOptions::authorizedKey`, with a valid signature
};

struct SshOptions {
    SshAuth auth = SshAuth::None;
    std::string secret = "secret";
    std::string code = "123456";
    std::string authorizedKey; // base64 of the public key PublicKey lets in
    // Key exchange methods offered; empty: libssh's defaults. One a client does not accept makes the
    // handshake fail.
    std::string keyExchange;
};

class SshFront final : public Front {
public:
    explicit SshFront(SshOptions options = {});
    ~SshFront() override;
    SshFront(const SshFront&) = delete;
    SshFront& operator=(const SshFront&) = delete;

    // False when the host key could not be made; `error` says why.
    bool ready() const { return bind_ != nullptr; }
    const std::string& error() const { return error_; }
    // The host key as a known_hosts file names it: "ssh-ed25519" and the base64 of the public key.
    const std::string& keyType() const { return keyType_; }
    const std::string& keyBase64() const { return keyBase64_; }
    // A known_hosts line for this host on 127.0.0.1:port.
    std::string knownHostsLine(uint16_t port) const;

    void accepted(TestHost& host, int fd, size_t record) override;
    void stop() override;

private:
    struct Worker {
        ssh_session session = nullptr;
        int fd = -1;
        bool finished = false; // guarded by SshFront::mutex_
        std::thread thread;
    };
    void serve(TestHost& host, Worker& worker, size_t record);

    SshOptions options_;
    ssh_bind bind_ = nullptr;
    std::string error_;
    std::string keyType_;
    std::string keyBase64_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::list<Worker> workers_;
};

} // namespace velmo::testhost
