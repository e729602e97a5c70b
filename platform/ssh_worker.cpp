// The worker's SSH session: one libssh session over a socket connected here,
// blocking during the handshake and log-in (each step bounded by the site's
// time-out, the user's answers not), then non-blocking in an event loop that
// also watches the mailbox's wake-up descriptor.
#include "platform/ssh_worker.h"

#include "platform/socket_errors.h"
#include "platform/ssh_mailbox.h"
#include "platform/wipe_secret.h"
#include "sites/file_io.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace velmo {
namespace {

using Clock = std::chrono::steady_clock;
using Question = SshMailbox::Question;

constexpr int kMaxAnswerRounds = 3; // refused passwords before giving up, as OpenSSH does

std::string methodNames(int methods) {
    std::string names;
    auto add = [&](int bit, const char* name) {
        if (!(methods & bit)) return;
        if (!names.empty()) names += ",";
        names += name;
    };
    add(SSH_AUTH_METHOD_PUBLICKEY, "publickey");
    add(SSH_AUTH_METHOD_INTERACTIVE, "keyboard-interactive");
    add(SSH_AUTH_METHOD_PASSWORD, "password");
    add(SSH_AUTH_METHOD_HOSTBASED, "hostbased");
    return names.empty() ? std::string("none") : names;
}

// Why the connection broke under a running session. libssh reports every socket failure as SSH_FATAL
// with the system's message, which follows the user's locale, and closes its descriptor; the kernel
// says it without words, through the descriptor kept beside libssh's. A socket the host tore down
// (TCP_CLOSE: a reset) is an error; one whose host sent its FIN, or its disconnect message, ended in order.
int brokenConnectionError(int socket) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
    return info.tcpi_state == TCP_CLOSE ? kErrorConnectionReset : 0;
}

// A log-in method's outcome: nothing when it did not log in and the next method
// is tried, else the connect's result (0: logged in).
using LoginResult = std::optional<int>;

// What the GUI thread handed over for one turn of the data loop.
struct FromGui {
    int columns = 0;
    int rows = 0;
    bool resize = false;
    bool shutdown = false;
    bool inboxFull = false;
    size_t received = 0; // the inbox's size, to see whether the poll brought data
};

// Received data is taken by a channel callback as libssh decodes it, so nothing
// buffered is lost when the host's close comes in the same read.
struct ChannelWatch {
    SshMailbox* s;
    bool ended = false;

    static int onData(ssh_session, ssh_channel, void* data, uint32_t len, int, void* userdata) {
        SshMailbox& s = *static_cast<ChannelWatch*>(userdata)->s;
        std::lock_guard lock(s.m);
        if (s.toGui.inboxHead > 0 && s.inboxWaiting() == 0) {
            s.toGui.inbox.clear();
            s.toGui.inboxHead = 0;
        }
        s.toGui.inbox.append(static_cast<const char*>(data), len);
        s.postLocked();
        return static_cast<int>(len);
    }
    static void onEnd(ssh_session, ssh_channel, void* userdata) {
        static_cast<ChannelWatch*>(userdata)->ended = true;
    }
};

// libssh's event loop over the session and the mailbox's wake-up descriptor.
// ssh_event_free does not free what ssh_event_add_fd allocated for the wake-up
// descriptor: it is removed first.
class SessionEvents {
public:
    SessionEvents(ssh_session session, socket_t wake)
        : session_(session), wake_(wake), event_(ssh_event_new()) {
        ssh_event_add_session(event_, session_);
        ssh_event_add_fd(
            event_, wake_, POLLIN,
            [](socket_t fd, int, void*) -> int {
                uint64_t drain;
                [[maybe_unused]] ssize_t n = ::read(fd, &drain, sizeof drain);
                return 0;
            },
            nullptr);
    }
    ~SessionEvents() {
        ssh_event_remove_fd(event_, wake_);
        ssh_event_remove_session(event_, session_);
        ssh_event_free(event_);
    }
    SessionEvents(const SessionEvents&) = delete;
    SessionEvents& operator=(const SessionEvents&) = delete;

    int poll(int milliseconds) { return ssh_event_dopoll(event_, milliseconds); }

private:
    ssh_session session_;
    socket_t wake_;
    ssh_event event_;
};

class Session {
public:
    explicit Session(SshMailbox& s) : s_(s) {}
    ~Session() {
        release();
        wipeSecret(keepCandidate_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    void run();

private:
    bool closing() {
        std::lock_guard lock(s_.m);
        return s_.closing;
    }
    int tcpConnect();
    void setOptions(int fd);
    int handshake();
    int checkHostKey();
    bool askHostKey(ssh_key key, SshHostKeyAnswer& answer);
    void saveHostKey();
    int logIn();
    LoginResult logInWithNone();
    LoginResult logInWithPublicKey();
    LoginResult logInKeyboardInteractive(std::string& kept);
    std::optional<std::vector<std::string>> keyboardInteractiveAnswers(std::string& kept, bool retry,
                                                                       bool& passwordGiven);
    LoginResult logInWithPassword(std::string& kept);
    int loginRefused(const char* why);
    int loginError();
    int openChannel();
    void dataLoop();
    std::optional<FromGui> takeFromGui(std::string& out);
    void waitForInboxRoom();
    void finishConnect(int error);
    void finishClose(int error);
    bool ask(Question::Kind kind);
    std::optional<std::vector<std::string>> askPrompts(SshPromptQuestion q);
    void release();
    static int passphraseCallback(const char* prompt, char* buf, size_t len, int echo, int verify,
                                  void* userdata);

    SshMailbox& s_;
    ssh_session session_ = nullptr;
    ssh_channel channel_ = nullptr;
    ssh_callbacks_struct callbacks_{};
    int socket_ = -1; // the connected socket; libssh works on a duplicate of it, closed by ssh_free
    std::string detail_;
    std::string offered_;
    std::string methodsOffered_; // the host's log-in methods, once asked
    // The kept password: sent in the attempt now running, refused by the host.
    bool keptInUse_ = false;
    bool keptRefused_ = false;
    // The last typed password that may be kept, and whether the user asked to keep it.
    std::string keepCandidate_;
    bool keepWanted_ = false;
};

void Session::release() {
    if (channel_) {
        ssh_channel_free(channel_);
        channel_ = nullptr;
    }
    bool closed;
    {
        // The socket is about to close: close must not shut down whatever reuses
        // its number.
        std::lock_guard lock(s_.m);
        s_.fd = -1;
        closed = s_.closing;
    }
    if (session_) {
        // A session ended by close has its socket shut down already: nothing more
        // is sent on it.
        if (!closed) ssh_disconnect(session_);
        ssh_free(session_);
        session_ = nullptr;
    }
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

// A connected socket, or minus the error of the last address tried.
int Session::tcpConnect() {
    int error = kErrorHostUnreachable;
    for (const SocketAddress& peer : s_.addresses) {
        int fd = ::socket(peer.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = socketErrorCode(errno);
            continue;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer.storage), peer.length) < 0 &&
            errno != EINPROGRESS) {
            error = socketErrorCode(errno);
            ::close(fd);
            continue;
        }
        auto deadline = Clock::now() + std::chrono::seconds(s_.params.timeoutSeconds);
        bool ready = false;
        for (;;) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {s_.wake, POLLIN, 0}};
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                error = kErrorTimedOut;
                break;
            }
            if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
                error = socketErrorCode(errno);
                break;
            }
            if (closing()) {
                ::close(fd);
                return -kErrorConnectionAborted;
            }
            if (fds[0].revents) {
                ready = true;
                break;
            }
            s_.drainWake();
        }
        if (ready) {
            int soError = 0;
            socklen_t length = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            if (soError == 0)
                return fd; // non-blocking, as libssh keeps its sockets; its blocking
                           // mode waits in poll
            error = socketErrorCode(soError);
        }
        ::close(fd);
    }
    return -error;
}

void Session::finishConnect(int error) {
    std::lock_guard lock(s_.m);
    s_.toGui.connectPending = true;
    s_.toGui.connectError = error;
    s_.toGui.connected = error == 0;
    s_.toGui.detail = detail_;
    s_.toGui.offered = offered_;
    if (error == 0 && keepWanted_ && !keepCandidate_.empty()) s_.toGui.keep = keepCandidate_;
    s_.toGui.forgetKept = keptRefused_ && s_.toGui.keep.empty();
    wipeSecret(keepCandidate_);
    s_.postLocked();
}

void Session::finishClose(int error) {
    std::lock_guard lock(s_.m);
    s_.toGui.closePending = true;
    s_.toGui.closeError = error;
    s_.toGui.detail = detail_;
    s_.postLocked();
}

// Waits for the user, as long as it takes; false when the transport let go
// meanwhile.
bool Session::ask(Question::Kind kind) {
    std::unique_lock lock(s_.m);
    s_.question.kind = kind;
    s_.question.asked = false;
    s_.question.answered = false;
    s_.postLocked();
    s_.answered.wait(lock, [&] { return s_.closing || s_.question.answered; });
    s_.question.kind = Question::Kind::None;
    return !s_.closing;
}

std::optional<std::vector<std::string>> Session::askPrompts(SshPromptQuestion q) {
    q.host = s_.params.host;
    q.user = s_.params.user;
    q.keptRefused = keptRefused_;
    const bool canKeep = q.canKeep;
    {
        std::lock_guard lock(s_.m);
        s_.question.prompts = std::move(q);
        s_.question.promptAnswer.reset();
    }
    if (!ask(Question::Kind::Prompts)) return std::nullopt;
    std::lock_guard lock(s_.m);
    std::optional<std::vector<std::string>> answer = std::move(s_.question.promptAnswer);
    s_.question.promptAnswer.reset();
    if (answer && answer->size() != s_.question.prompts.prompts.size()) {
        wipeSecrets(*answer);
        answer.reset();
    }
    if (canKeep && answer) {
        keepCandidate_ = answer->front();
        keepWanted_ = s_.question.keepAnswer;
    }
    return answer;
}

int Session::passphraseCallback(const char* prompt, char* buf, size_t len, int echo, int, void* userdata) {
    auto* self = static_cast<Session*>(userdata);
    SshPromptQuestion q;
    q.instruction = prompt ? prompt : "";
    q.prompts.push_back({"Passphrase: ", echo != 0});
    std::optional<std::vector<std::string>> answer = self->askPrompts(std::move(q));
    if (!answer) return -1;
    std::string& secret = answer->front();
    int result = -1;
    if (secret.size() < len) {
        std::memcpy(buf, secret.c_str(), secret.size() + 1);
        result = 0;
    }
    wipeSecrets(*answer);
    return result;
}

int Session::checkHostKey() {
    ssh_known_hosts_e state = ssh_session_is_known_server(session_);
    if (state == SSH_KNOWN_HOSTS_OK) return 0;
    if (state == SSH_KNOWN_HOSTS_CHANGED || state == SSH_KNOWN_HOSTS_OTHER) {
        detail_ = "host key changed";
        return kErrorSshHostKeyChanged;
    }
    if (state == SSH_KNOWN_HOSTS_ERROR) {
        detail_ = ssh_get_error(session_);
        return kErrorSshProtocol;
    }
    // Unknown: the user decides.
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session_, &key) != SSH_OK) {
        detail_ = ssh_get_error(session_);
        return kErrorSshProtocol;
    }
    SshHostKeyAnswer answer;
    bool asked = askHostKey(key, answer);
    ssh_key_free(key);
    if (!asked) return kErrorConnectionAborted;
    if (answer == SshHostKeyAnswer::Reject) {
        detail_ = "host key not accepted";
        return kErrorSshHostKeyRejected;
    }
    if (answer == SshHostKeyAnswer::AcceptAndSave) saveHostKey();
    return 0;
}

bool Session::askHostKey(ssh_key key, SshHostKeyAnswer& answer) {
    SshHostKeyQuestion q;
    q.host = s_.params.host;
    q.port = s_.params.port;
    q.keyType = ssh_key_type_to_char(ssh_key_type(key));
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == SSH_OK) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
        if (text) q.fingerprint = text;
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    {
        std::lock_guard lock(s_.m);
        s_.question.hostKey = std::move(q);
    }
    if (!ask(Question::Kind::HostKey)) return false;
    std::lock_guard lock(s_.m);
    answer = s_.question.hostKeyAnswer;
    return true;
}

void Session::saveHostKey() {
    if (s_.params.ownKnownHosts.empty()) return;
    char* entry = nullptr;
    if (ssh_session_export_known_hosts_entry(session_, &entry) != SSH_OK) return;
    std::string line(entry);
    ssh_string_free_char(entry);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Rewritten whole like every settings file, so a crash never leaves half a line, and the user's only.
    std::string all = readWholeFile(s_.params.ownKnownHosts).value_or(std::string());
    if (!all.empty() && all.back() != '\n') all += '\n';
    all += line + "\n";
    writeFileAtomically(s_.params.ownKnownHosts, all, 0600);
}

// Every method the host offers and the site allows, in OpenSSH's order; a kept
// password answers the first password prompt, once.
int Session::logIn() {
    std::string kept = std::move(s_.params.password);
    s_.params.password.clear();
    struct Wipe {
        std::string& s;
        ~Wipe() { wipeSecret(s); }
    } wipeKept{kept};

    if (LoginResult r = logInWithNone()) return *r;
    int methods = ssh_userauth_list(session_, nullptr);
    methodsOffered_ = methodNames(methods);
    if ((methods & SSH_AUTH_METHOD_PUBLICKEY) && s_.params.publicKey)
        if (LoginResult r = logInWithPublicKey()) return *r;
    if (methods & SSH_AUTH_METHOD_INTERACTIVE)
        if (LoginResult r = logInKeyboardInteractive(kept)) return *r;
    if (methods & SSH_AUTH_METHOD_PASSWORD)
        if (LoginResult r = logInWithPassword(kept)) return *r;
    return loginRefused("no method succeeded");
}

int Session::loginRefused(const char* why) {
    detail_ = std::string(why) + " (offered: " + methodsOffered_ + ")";
    offered_ = methodsOffered_;
    return kErrorSshAuthFailed;
}

// SSH_AUTH_ERROR: the connection or the protocol broke, not the user's answer.
int Session::loginError() {
    detail_ = ssh_get_error(session_);
    return closing() ? kErrorConnectionAborted : kErrorSshProtocol;
}

// Some BBS hosts take anyone as their guest user; the answer also lists the
// host's methods.
LoginResult Session::logInWithNone() {
    int rc = ssh_userauth_none(session_, nullptr);
    if (rc == SSH_AUTH_SUCCESS) return 0;
    if (rc == SSH_AUTH_ERROR) {
        detail_ = ssh_get_error(session_);
        return kErrorSshProtocol;
    }
    return std::nullopt;
}

// The agent, then the keys in sshDir; a passphrase is asked through
// passphraseCallback.
LoginResult Session::logInWithPublicKey() {
    int rc = ssh_userauth_publickey_auto(session_, nullptr, nullptr);
    if (rc == SSH_AUTH_SUCCESS) return 0;
    if (closing()) return kErrorConnectionAborted;
    if (rc == SSH_AUTH_ERROR) return loginError();
    return std::nullopt;
}

LoginResult Session::logInKeyboardInteractive(std::string& kept) {
    for (int round = 0; round < kMaxAnswerRounds; ++round) {
        int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
        bool passwordGiven = false;
        while (rc == SSH_AUTH_INFO) {
            std::optional<std::vector<std::string>> answers =
                keyboardInteractiveAnswers(kept, round > 0 && !passwordGiven, passwordGiven);
            if (!answers) return closing() ? kErrorConnectionAborted : loginRefused("cancelled");
            for (size_t i = 0; i < answers->size(); ++i)
                ssh_userauth_kbdint_setanswer(session_, static_cast<unsigned>(i), (*answers)[i].c_str());
            wipeSecrets(*answers);
            rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
        }
        if (rc == SSH_AUTH_SUCCESS) return 0;
        if (keptInUse_) keptRefused_ = true;
        keptInUse_ = false;
        if (rc == SSH_AUTH_ERROR) return loginError();
    }
    return std::nullopt;
}

// The answers to one round of prompts (none for a round without prompts);
// nothing when the user cancelled. The first single hidden prompt of an attempt
// is the password: it takes the kept one if there is one, and only it may be
// kept. Later rounds (a one-time code) are neither.
std::optional<std::vector<std::string>> Session::keyboardInteractiveAnswers(std::string& kept, bool retry,
                                                                            bool& passwordGiven) {
    int count = ssh_userauth_kbdint_getnprompts(session_);
    if (count <= 0) return std::vector<std::string>();
    SshPromptQuestion q;
    const char* name = ssh_userauth_kbdint_getname(session_);
    const char* instruction = ssh_userauth_kbdint_getinstruction(session_);
    q.name = name ? name : "";
    q.instruction = instruction ? instruction : "";
    for (int i = 0; i < count; ++i) {
        char echo = 0;
        const char* text = ssh_userauth_kbdint_getprompt(session_, static_cast<unsigned>(i), &echo);
        q.prompts.push_back({text ? text : "", echo != 0});
    }
    q.retry = retry;
    q.canKeep = !passwordGiven && count == 1 && !q.prompts[0].echo;
    if (q.canKeep) passwordGiven = true;
    if (!kept.empty() && q.canKeep) {
        std::vector<std::string> answers{kept};
        wipeSecret(kept);
        keptInUse_ = true;
        return answers;
    }
    // The host took the kept password's round and asks more: a refusal after this may be of the later
    // answers (a mistyped code), and must not make the kept password forgotten.
    if (!q.canKeep) keptInUse_ = false;
    return askPrompts(std::move(q));
}

LoginResult Session::logInWithPassword(std::string& kept) {
    for (int round = 0; round < kMaxAnswerRounds; ++round) {
        std::string password;
        const bool usesKept = !kept.empty();
        if (usesKept) {
            password = std::move(kept);
            wipeSecret(kept);
        } else {
            SshPromptQuestion q;
            q.password = true;
            q.canKeep = true;
            q.prompts.push_back({"Password: ", false});
            q.retry = round > 0;
            std::optional<std::vector<std::string>> a = askPrompts(std::move(q));
            if (!a) return closing() ? kErrorConnectionAborted : loginRefused("cancelled");
            password = std::move(a->front());
            wipeSecrets(*a);
        }
        int rc = ssh_userauth_password(session_, nullptr, password.c_str());
        wipeSecret(password);
        if (rc == SSH_AUTH_SUCCESS) return 0;
        if (usesKept) keptRefused_ = true;
        if (rc == SSH_AUTH_ERROR) return loginError();
    }
    return std::nullopt;
}

int Session::openChannel() {
    channel_ = ssh_channel_new(session_);
    if (!channel_ || ssh_channel_open_session(channel_) != SSH_OK) {
        detail_ = std::string("session channel refused: ") + ssh_get_error(session_);
        return kErrorSshChannel;
    }
    int columns, rows;
    {
        std::lock_guard lock(s_.m);
        columns = s_.toWorker.columns;
        rows = s_.toWorker.rows;
        s_.toWorker.resized = false;
    }
    if (ssh_channel_request_pty_size(channel_, s_.params.terminalType.c_str(), columns, rows) != SSH_OK) {
        detail_ = std::string("PTY refused: ") + ssh_get_error(session_);
        return kErrorSshChannel;
    }
    if (ssh_channel_request_shell(channel_) != SSH_OK) {
        detail_ = std::string("shell refused: ") + ssh_get_error(session_);
        return kErrorSshChannel;
    }
    return 0;
}

void Session::setOptions(int fd) {
    const SshParams& p = s_.params;
    unsigned int port = p.port;
    long timeout = p.timeoutSeconds;
    bool no = false;
    ssh_options_set(session_, SSH_OPTIONS_HOST, p.host.c_str());
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session_, SSH_OPTIONS_USER, p.user.c_str());
    ssh_options_set(session_, SSH_OPTIONS_FD, &fd);
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
    // The site decides; ~/.ssh/config is not read, so a test or a user's host
    // aliases change nothing here.
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    if (!p.knownHosts.empty()) ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, p.knownHosts.c_str());
    ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS,
                    p.ownKnownHosts.empty() ? "/dev/null" : p.ownKnownHosts.c_str());
    if (!p.sshDir.empty()) ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, p.sshDir.c_str());
    callbacks_.userdata = this;
    callbacks_.auth_function = passphraseCallback;
    ssh_callbacks_init(&callbacks_);
    ssh_set_callbacks(session_, &callbacks_);
}

// The version exchange and key exchange. libssh words a time-out only in its
// message (SSH_FATAL like any other failure), so the clock tells it: the
// handshake has one deadline, and it has passed.
int Session::handshake() {
    const auto started = Clock::now();
    if (ssh_connect(session_) == SSH_OK) return 0;
    detail_ = ssh_get_error(session_);
    return Clock::now() - started >= std::chrono::seconds(s_.params.timeoutSeconds) ? kErrorTimedOut
                                                                                    : kErrorSshProtocol;
}

void Session::run() {
    int fd = tcpConnect();
    if (fd < 0) {
        if (!closing()) finishConnect(-fd);
        return;
    }
    socket_ = fd;
    {
        std::lock_guard lock(s_.m);
        s_.fd = fd;
    }
    int forLibssh = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (forLibssh < 0) {
        if (!closing()) finishConnect(socketErrorCode(errno));
        return;
    }
    session_ = ssh_new();
    setOptions(forLibssh);
    ssh_set_blocking(session_, 1);

    int error = handshake();
    if (!error && !closing()) error = checkHostKey();
    if (!error && !closing()) error = logIn();
    if (!error && !closing()) error = openChannel();
    if (closing()) return;
    finishConnect(error);
    if (error) return;
    dataLoop();
}

// Takes what the GUI thread sent since the last turn; nothing once it let go.
std::optional<FromGui> Session::takeFromGui(std::string& out) {
    std::lock_guard lock(s_.m);
    if (s_.closing) return std::nullopt;
    FromGui gui;
    out += s_.toWorker.outbox;
    wipeSecret(s_.toWorker.outbox);
    gui.resize = s_.toWorker.resized;
    s_.toWorker.resized = false;
    gui.columns = s_.toWorker.columns;
    gui.rows = s_.toWorker.rows;
    gui.shutdown = s_.toWorker.shutdownSending;
    gui.received = s_.toGui.inbox.size();
    gui.inboxFull = s_.inboxFull();
    return gui;
}

// While the GUI thread is behind the socket is not read: only its taking data
// (or closing) is waited for.
void Session::waitForInboxRoom() {
    pollfd wake{s_.wake, POLLIN, 0};
    ::poll(&wake, 1, 1000);
    s_.drainWake();
}

void Session::dataLoop() {
    ChannelWatch watch{&s_};
    ssh_channel_callbacks_struct channelCallbacks{};
    channelCallbacks.userdata = &watch;
    channelCallbacks.channel_data_function = ChannelWatch::onData;
    channelCallbacks.channel_eof_function = ChannelWatch::onEnd;
    channelCallbacks.channel_close_function = ChannelWatch::onEnd;
    ssh_callbacks_init(&channelCallbacks);
    ssh_set_channel_callbacks(channel_, &channelCallbacks);
    ssh_set_blocking(session_, 0);
    SessionEvents events(session_, s_.wake);

    std::string out; // taken from the outbox, not yet written to the channel
    bool eofSent = false;
    auto lastTraffic = Clock::now();
    for (;;) {
        std::optional<FromGui> gui = takeFromGui(out);
        if (!gui) return;
        if (gui->resize) ssh_channel_change_pty_size(channel_, gui->columns, gui->rows);
        if (!out.empty() && !watch.ended) {
            int n = ssh_channel_write(channel_, out.data(), static_cast<uint32_t>(out.size()));
            if (n == SSH_ERROR) {
                detail_ = ssh_get_error(session_);
                finishClose(kErrorConnectionReset);
                return;
            }
            out.erase(0, static_cast<size_t>(n));
            lastTraffic = Clock::now();
        }
        if (gui->shutdown && out.empty() && !eofSent) {
            ssh_channel_send_eof(channel_);
            eofSent = true;
        }
        if (watch.ended) {
            detail_ = "closed by the host";
            finishClose(0);
            return;
        }
        if (!ssh_is_connected(session_)) {
            detail_ = ssh_get_error(session_);
            finishClose(brokenConnectionError(socket_));
            return;
        }
        int keepAlive = s_.params.keepAliveSeconds;
        if (keepAlive > 0 && Clock::now() - lastTraffic >= std::chrono::seconds(keepAlive)) {
            ssh_send_ignore(session_, "");
            lastTraffic = Clock::now();
        }
        if (gui->inboxFull) {
            waitForInboxRoom();
            continue;
        }
        if (events.poll(1000) == SSH_ERROR && !watch.ended) {
            detail_ = ssh_get_error(session_);
            finishClose(brokenConnectionError(socket_));
            return;
        }
        std::lock_guard lock(s_.m);
        if (s_.toGui.inbox.size() != gui->received) lastTraffic = Clock::now();
    }
}

} // namespace

void runSshSession(SshMailbox& mailbox) {
    Session(mailbox).run();
}

} // namespace velmo
