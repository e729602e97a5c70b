// An SSH stream (libssh) to a BBS host: one session channel with a PTY of the site's terminal type and
// size, a shell, window changes on resize and SSH_MSG_IGNORE as keep-alive. Each session runs on a
// worker thread of its own, so a slow or silent host never holds the GUI thread; events are posted back
// to the GUI thread one chunk at a time. Host keys are checked against known_hosts files; questions for
// the user (an unknown host key, passwords, keyboard-interactive prompts) go to callbacks on the GUI
// thread, which answer whenever the user has; the session waits for them without a time limit.
// This class is the GUI thread's side; the worker's is platform/ssh_worker.h, and all they share is in
// platform/ssh_mailbox.h.
#pragma once

#include "platform/resolver.h"
#include "platform/wipe_secret.h" // what answers hold is wiped by whoever drops it
#include "term/transport.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct SshMailbox;

struct SshHostKeyQuestion {
    std::string host;
    uint16_t port = 22;
    std::string keyType;     // "ssh-ed25519"
    std::string fingerprint; // "SHA256:..." as OpenSSH shows it
};

enum class SshHostKeyAnswer : uint8_t { Reject, AcceptOnce, AcceptAndSave };

// A password question (one prompt, not echoed) or the prompts of a keyboard-interactive round.
struct SshPromptQuestion {
    std::string host;
    std::string user;
    bool password = false; // the plain password method
    std::string name;
    std::string instruction;
    struct Prompt {
        std::string text;
        bool echo = false;
    };
    std::vector<Prompt> prompts;
    bool retry = false;       // an earlier answer was refused
    bool canKeep = false;     // the one answer is a password the user may keep ("記住密碼")
    bool keptRefused = false; // the kept password was tried and refused
};

// Answers come on the GUI thread, now or later; calling an answer after the transport is gone is safe.
struct SshQuestions {
    std::function<void(const SshHostKeyQuestion&, std::function<void(SshHostKeyAnswer)>)> hostKey;
    // nullopt: the user cancelled. `keep`: keep the answer of a canKeep question once it logs in.
    std::function<void(const SshPromptQuestion&,
                       std::function<void(std::optional<std::vector<std::string>>, bool keep)>)>
        prompts;
    // Kept passwords by address ("ssh://user@host[:port]"); any may be empty. keptPassword answers ""
    // for none. A password is kept only after it logged in, and a refused kept one is forgotten
    // unless the user keeps the one typed instead.
    std::function<void(const std::string& address, std::function<void(std::string)>)> keptPassword;
    std::function<void(const std::string& address, std::string password)> keepPassword;
    std::function<void(const std::string& address)> forgetPassword;
};

// What a session needs besides its endpoint. The endpoint gives host, port and user ("bbs" when it has
// none) and, among its options, "terminal", "columns", "rows", "keepalive" (seconds), "publickey" ("1":
// keys may be offered) and "password" (a kept one), which override the fields here.
struct SshParams {
    std::string host; // as typed: known_hosts entries are looked up by it
    uint16_t port = 22;
    std::string user = "bbs";
    std::string terminalType = "VT100";
    int columns = 80;
    int rows = 24;
    std::string knownHosts;    // the user's file; empty: ~/.ssh/known_hosts
    std::string ownKnownHosts; // the program's own file, checked second; accepted keys are saved here
    std::string sshDir;        // where public keys are looked for; empty: ~/.ssh
    bool publicKey = false;    // try the agent and the keys in sshDir (the site's choice)
    int timeoutSeconds = 20;   // for the TCP connect and each handshake step
    int keepAliveSeconds = 0;  // SSH_MSG_IGNORE after this long without traffic; 0: none
    std::string password;      // a kept password, tried once before asking; wiped after use
};

class SshTransport final : public Transport {
public:
    // Bytes kept for a host that does not read; a send beyond this takes only what fits.
    static constexpr size_t kSendQueueLimit = 1 << 20;
    // Received bytes waiting for the GUI thread; beyond this the worker stops reading the channel.
    static constexpr size_t kReceiveQueueLimit = 256 * 1024;

    SshTransport(TransportEvents& events, SshParams params, SshQuestions questions);
    ~SshTransport() override;
    SshTransport(const SshTransport&) = delete;
    SshTransport& operator=(const SshTransport&) = delete;

    // Looks a host name up first (numeric addresses need none) and the kept password (unless the
    // endpoint brings one), then the worker takes over.
    ConnectStart connect(const Endpoint& endpoint) override;
    size_t send(const uint8_t* data, size_t size) override;
    void shutdownSending() override;
    void close() override;
    // Sends a window change (or sizes the PTY when it is not yet asked for).
    void resize(int columns, int rows) override;
    void setNameLookup(NameLookup lookUp) { nameLookup_ = std::move(lookUp); }

    // What went wrong, in words, after a failed connect or an error close: the libssh message, the
    // methods the host offered.
    const std::string& errorDetail() const { return errorDetail_; }
    // The memory the received bytes not yet delivered take, taken front included.
    size_t receiveBufferBytes() const;
    std::string offeredLogins() const override { return offeredLogins_; }

private:
    void start(std::vector<SocketAddress> addresses);
    void startWorker(std::vector<SocketAddress> addresses);
    std::string keptAddress() const;
    void deliver();
    void askHostKey(std::unique_lock<std::mutex>& lock);
    void askPrompts(std::unique_lock<std::mutex>& lock);
    void deliverConnect(std::unique_lock<std::mutex>& lock);
    void deliverReceived(std::unique_lock<std::mutex>& lock);
    void deliverClose(std::unique_lock<std::mutex>& lock);

    TransportEvents& events_;
    SshParams params_;
    SshQuestions questions_;
    std::shared_ptr<SshMailbox> mailbox_;
    std::string errorDetail_;
    std::string offeredLogins_;
    NameLookup nameLookup_ = systemNameLookup;
    std::unique_ptr<HostLookup> lookup_;
    uint32_t generation_ = 0; // a look-up's result for an earlier connect is dropped
    uint8_t chunk_[kReceiveBufferSize];
    // Receives the worker's posts; destroyed only after the worker has ended.
    QObject context_;
};

} // namespace velmo
