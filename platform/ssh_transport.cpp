#include "platform/ssh_transport.h"

#include "platform/socket_errors.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmo {

namespace {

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

} // namespace

struct SshTransport::Shared {
    std::mutex m;
    std::condition_variable cv;
    SshTransport* owner = nullptr; // posts go to its context_, and only until close sets `closing`
    SshParams params;
    std::vector<SocketAddress> addresses;
    int wake = -1; // eventfd the worker polls beside its socket
    ~Shared() {
        if (wake >= 0) ::close(wake);
    }
    int fd = -1; // the worker's socket while it has one; close shuts it down to end blocking calls
    bool closing = false;
    std::thread worker;

    // GUI thread to worker.
    std::string outbox;
    bool shutdownSending = false;
    int columns = 80;
    int rows = 24;
    bool resized = false;

    // Worker to GUI thread.
    bool deliverPosted = false;
    bool connected = false;
    bool connectPending = false;
    int connectError = 0;
    bool closePending = false;
    int closeError = 0;
    std::string detail;
    std::string offered; // log-in methods of a host that accepted none of ours
    std::string inbox;
    size_t inboxHead = 0;

    // A question for the user: posted by the worker, asked by the GUI thread, answered whenever.
    enum class Question : uint8_t { None, HostKey, Prompts } question = Question::None;
    bool questionAsked = false;
    bool answered = false;
    SshHostKeyQuestion hostKeyQuestion;
    SshPromptQuestion promptQuestion;
    SshHostKeyAnswer hostKeyAnswer = SshHostKeyAnswer::Reject;
    std::optional<std::vector<std::string>> promptAnswer;

    // Under m.
    void postLocked() {
        if (deliverPosted || closing) return;
        deliverPosted = true;
        SshTransport* o = owner;
        QMetaObject::invokeMethod(
            &o->context_, [o] { o->deliver(); }, Qt::QueuedConnection);
    }
    void kick() const {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }
};

namespace {

using Shared = SshTransport::Shared;

// The worker's side of one session.
class Session {
public:
    explicit Session(Shared& s) : s_(s) {}
    ~Session() { release(); }
    void run();

private:
    bool closing() {
        std::lock_guard lock(s_.m);
        return s_.closing;
    }
    int tcpConnect();
    int checkHostKey();
    int authenticate();
    int openChannel();
    void dataLoop();
    void finishConnect(int error);
    void finishClose(int error);
    bool ask(Shared::Question kind);
    std::optional<std::vector<std::string>> askPrompts(SshPromptQuestion q);
    void release();
    static int passphraseCallback(const char* prompt, char* buf, size_t len, int echo, int verify,
                                  void* userdata);

    Shared& s_;
    ssh_session session_ = nullptr;
    ssh_channel channel_ = nullptr;
    ssh_callbacks_struct callbacks_{};
    std::string detail_;
    std::string offered_;
};

void Session::release() {
    if (channel_) {
        ssh_channel_free(channel_);
        channel_ = nullptr;
    }
    bool closed;
    {
        // The socket is about to close: close must not shut down whatever reuses its number.
        std::lock_guard lock(s_.m);
        s_.fd = -1;
        closed = s_.closing;
    }
    if (session_) {
        // A session ended by close has its socket shut down already: nothing more is sent on it.
        if (!closed) ssh_disconnect(session_);
        ssh_free(session_); // closes the socket it was given
        session_ = nullptr;
    }
}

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
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(s_.params.timeoutSeconds);
        bool ready = false;
        for (;;) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {s_.wake, POLLIN, 0}};
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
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
            uint64_t drain;
            [[maybe_unused]] ssize_t n = ::read(s_.wake, &drain, sizeof drain);
        }
        if (ready) {
            int soError = 0;
            socklen_t length = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            if (soError == 0)
                return fd; // non-blocking, as libssh keeps its sockets; its blocking mode waits in poll
            error = socketErrorCode(soError);
        }
        ::close(fd);
    }
    return -error;
}

void Session::finishConnect(int error) {
    std::lock_guard lock(s_.m);
    s_.connectPending = true;
    s_.connectError = error;
    s_.connected = error == 0;
    s_.detail = detail_;
    s_.offered = offered_;
    s_.postLocked();
}

void Session::finishClose(int error) {
    std::lock_guard lock(s_.m);
    s_.closePending = true;
    s_.closeError = error;
    s_.detail = detail_;
    s_.postLocked();
}

bool Session::ask(Shared::Question kind) {
    std::unique_lock lock(s_.m);
    s_.question = kind;
    s_.questionAsked = false;
    s_.answered = false;
    s_.postLocked();
    s_.cv.wait(lock, [&] { return s_.closing || s_.answered; });
    s_.question = Shared::Question::None;
    return !s_.closing;
}

std::optional<std::vector<std::string>> Session::askPrompts(SshPromptQuestion q) {
    q.host = s_.params.host;
    q.user = s_.params.user;
    {
        std::lock_guard lock(s_.m);
        s_.promptQuestion = std::move(q);
        s_.promptAnswer.reset();
    }
    if (!ask(Shared::Question::Prompts)) return std::nullopt;
    std::lock_guard lock(s_.m);
    std::optional<std::vector<std::string>> answer = std::move(s_.promptAnswer);
    s_.promptAnswer.reset();
    if (answer && answer->size() != s_.promptQuestion.prompts.size()) {
        wipeSecrets(*answer);
        answer.reset();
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
    ssh_key_free(key);
    {
        std::lock_guard lock(s_.m);
        s_.hostKeyQuestion = q;
    }
    if (!ask(Shared::Question::HostKey)) return kErrorConnectionAborted;
    SshHostKeyAnswer answer;
    {
        std::lock_guard lock(s_.m);
        answer = s_.hostKeyAnswer;
    }
    if (answer == SshHostKeyAnswer::Reject) {
        detail_ = "host key not accepted";
        return kErrorSshHostKeyRejected;
    }
    if (answer == SshHostKeyAnswer::AcceptAndSave && !s_.params.ownKnownHosts.empty()) {
        char* entry = nullptr;
        if (ssh_session_export_known_hosts_entry(session_, &entry) == SSH_OK) {
            std::ofstream file(s_.params.ownKnownHosts, std::ios::binary | std::ios::app);
            file << entry << "\n";
            ssh_string_free_char(entry);
        }
    }
    return 0;
}

int Session::authenticate() {
    std::string kept = std::move(s_.params.password);
    s_.params.password.clear();
    struct Wipe {
        std::string& s;
        ~Wipe() { wipeSecret(s); }
    } wipeKept{kept};

    int rc = ssh_userauth_none(session_, nullptr);
    if (rc == SSH_AUTH_SUCCESS) return 0;
    if (rc == SSH_AUTH_ERROR) {
        detail_ = ssh_get_error(session_);
        return kErrorSshProtocol;
    }
    int methods = ssh_userauth_list(session_, nullptr);
    std::string offered = methodNames(methods);
    auto failed = [&](const char* why) {
        detail_ = std::string(why) + " (offered: " + offered + ")";
        offered_ = offered;
        return kErrorSshAuthFailed;
    };

    if ((methods & SSH_AUTH_METHOD_PUBLICKEY) && s_.params.publicKey) {
        rc = ssh_userauth_publickey_auto(session_, nullptr, nullptr);
        if (rc == SSH_AUTH_SUCCESS) return 0;
        if (closing()) return kErrorConnectionAborted;
        if (rc == SSH_AUTH_ERROR) {
            detail_ = ssh_get_error(session_);
            return kErrorSshProtocol;
        }
    }

    if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
        for (int round = 0; round < kMaxAnswerRounds; ++round) {
            rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
            while (rc == SSH_AUTH_INFO) {
                int count = ssh_userauth_kbdint_getnprompts(session_);
                std::vector<std::string> answers;
                if (count > 0) {
                    SshPromptQuestion q;
                    q.name =
                        ssh_userauth_kbdint_getname(session_) ? ssh_userauth_kbdint_getname(session_) : "";
                    q.instruction = ssh_userauth_kbdint_getinstruction(session_)
                                        ? ssh_userauth_kbdint_getinstruction(session_)
                                        : "";
                    for (int i = 0; i < count; ++i) {
                        char echo = 0;
                        const char* text =
                            ssh_userauth_kbdint_getprompt(session_, static_cast<unsigned>(i), &echo);
                        q.prompts.push_back({text ? text : "", echo != 0});
                    }
                    q.retry = round > 0;
                    if (!kept.empty() && count == 1 && !q.prompts[0].echo) {
                        answers.push_back(kept);
                        wipeSecret(kept);
                    } else {
                        std::optional<std::vector<std::string>> a = askPrompts(std::move(q));
                        if (!a) return closing() ? kErrorConnectionAborted : failed("cancelled");
                        answers = std::move(*a);
                    }
                }
                for (size_t i = 0; i < answers.size(); ++i)
                    ssh_userauth_kbdint_setanswer(session_, static_cast<unsigned>(i), answers[i].c_str());
                wipeSecrets(answers);
                rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
            }
            if (rc == SSH_AUTH_SUCCESS) return 0;
            if (rc == SSH_AUTH_ERROR) {
                detail_ = ssh_get_error(session_);
                return closing() ? kErrorConnectionAborted : kErrorSshProtocol;
            }
        }
    }

    if (methods & SSH_AUTH_METHOD_PASSWORD) {
        for (int round = 0; round < kMaxAnswerRounds; ++round) {
            std::string password;
            if (!kept.empty()) {
                password = std::move(kept);
                wipeSecret(kept);
            } else {
                SshPromptQuestion q;
                q.password = true;
                q.prompts.push_back({"Password: ", false});
                q.retry = round > 0;
                std::optional<std::vector<std::string>> a = askPrompts(std::move(q));
                if (!a) return closing() ? kErrorConnectionAborted : failed("cancelled");
                password = std::move(a->front());
                wipeSecrets(*a);
            }
            rc = ssh_userauth_password(session_, nullptr, password.c_str());
            wipeSecret(password);
            if (rc == SSH_AUTH_SUCCESS) return 0;
            if (rc == SSH_AUTH_ERROR) {
                detail_ = ssh_get_error(session_);
                return closing() ? kErrorConnectionAborted : kErrorSshProtocol;
            }
        }
    }
    return failed("no method succeeded");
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
        columns = s_.columns;
        rows = s_.rows;
        s_.resized = false;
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

void Session::run() {
    int fd = tcpConnect();
    if (fd < 0) {
        if (!closing()) finishConnect(-fd);
        return;
    }
    session_ = ssh_new();
    {
        std::lock_guard lock(s_.m);
        s_.fd = fd;
    }
    const SshParams& p = s_.params;
    unsigned int port = p.port;
    long timeout = p.timeoutSeconds;
    bool no = false;
    ssh_options_set(session_, SSH_OPTIONS_HOST, p.host.c_str());
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session_, SSH_OPTIONS_USER, p.user.c_str());
    ssh_options_set(session_, SSH_OPTIONS_FD, &fd);
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
    // The site decides; ~/.ssh/config is not read, so a test or a user's host aliases change nothing here.
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    if (!p.knownHosts.empty()) ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, p.knownHosts.c_str());
    ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS,
                    p.ownKnownHosts.empty() ? "/dev/null" : p.ownKnownHosts.c_str());
    if (!p.sshDir.empty()) ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, p.sshDir.c_str());
    callbacks_.userdata = this;
    callbacks_.auth_function = passphraseCallback;
    ssh_callbacks_init(&callbacks_);
    ssh_set_callbacks(session_, &callbacks_);
    ssh_set_blocking(session_, 1);

    int error = 0;
    if (ssh_connect(session_) != SSH_OK) {
        detail_ = ssh_get_error(session_);
        error = detail_.find("imeout") != std::string::npos ? kErrorTimedOut : kErrorSshProtocol;
    }
    if (!error && !closing()) error = checkHostKey();
    if (!error && !closing()) error = authenticate();
    if (!error && !closing()) error = openChannel();
    if (closing()) return;
    finishConnect(error);
    if (error) return;
    dataLoop();
}

void Session::dataLoop() {
    // Received data is taken by a channel callback as libssh decodes it, so nothing buffered is lost when
    // the host's close comes in the same read; while the GUI thread is behind, the socket is not read.
    struct Watch {
        Shared* s;
        bool ended = false;
    } watch{&s_};
    ssh_channel_callbacks_struct channelCallbacks{};
    channelCallbacks.userdata = &watch;
    channelCallbacks.channel_data_function = [](ssh_session, ssh_channel, void* data, uint32_t len, int,
                                                void* userdata) -> int {
        auto* w = static_cast<Watch*>(userdata);
        std::lock_guard lock(w->s->m);
        if (w->s->inboxHead > 0 && w->s->inboxHead == w->s->inbox.size()) {
            w->s->inbox.clear();
            w->s->inboxHead = 0;
        }
        w->s->inbox.append(static_cast<const char*>(data), len);
        w->s->postLocked();
        return static_cast<int>(len);
    };
    channelCallbacks.channel_eof_function = [](ssh_session, ssh_channel, void* userdata) {
        static_cast<Watch*>(userdata)->ended = true;
    };
    channelCallbacks.channel_close_function = [](ssh_session, ssh_channel, void* userdata) {
        static_cast<Watch*>(userdata)->ended = true;
    };
    ssh_callbacks_init(&channelCallbacks);
    ssh_set_channel_callbacks(channel_, &channelCallbacks);
    ssh_set_blocking(session_, 0);

    ssh_event event = ssh_event_new();
    ssh_event_add_session(event, session_);
    ssh_event_add_fd(
        event, s_.wake, POLLIN,
        [](socket_t fd, int, void*) -> int {
            uint64_t drain;
            [[maybe_unused]] ssize_t n = ::read(fd, &drain, sizeof drain);
            return 0;
        },
        nullptr);
    // ssh_event_free does not free what ssh_event_add_fd allocated for the wake-up descriptor.
    struct EventGuard {
        ssh_event e;
        ssh_session s;
        socket_t wake;
        ~EventGuard() {
            ssh_event_remove_fd(e, wake);
            ssh_event_remove_session(e, s);
            ssh_event_free(e);
        }
    } guard{event, session_, s_.wake};

    std::string out; // taken from the outbox, not yet written to the channel
    bool eofSent = false;
    auto lastTraffic = std::chrono::steady_clock::now();
    for (;;) {
        int columns = 0, rows = 0;
        bool resize = false, shutdown = false, inboxFull = false;
        size_t received = 0;
        {
            std::lock_guard lock(s_.m);
            if (s_.closing) return;
            out += s_.outbox;
            wipeSecret(s_.outbox);
            resize = s_.resized;
            s_.resized = false;
            columns = s_.columns;
            rows = s_.rows;
            shutdown = s_.shutdownSending;
            received = s_.inbox.size();
            inboxFull = s_.inbox.size() - s_.inboxHead >= SshTransport::kReceiveQueueLimit;
        }
        if (resize) ssh_channel_change_pty_size(channel_, columns, rows);
        if (!out.empty() && !watch.ended) {
            int n = ssh_channel_write(channel_, out.data(), static_cast<uint32_t>(out.size()));
            if (n == SSH_ERROR) {
                detail_ = ssh_get_error(session_);
                finishClose(kErrorConnectionReset);
                return;
            }
            out.erase(0, static_cast<size_t>(n));
            lastTraffic = std::chrono::steady_clock::now();
        }
        if (shutdown && out.empty() && !eofSent) {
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
            finishClose(detail_.find("reset") != std::string::npos ? kErrorConnectionReset : 0);
            return;
        }
        int keepAlive = s_.params.keepAliveSeconds;
        if (keepAlive > 0 &&
            std::chrono::steady_clock::now() - lastTraffic >= std::chrono::seconds(keepAlive)) {
            ssh_send_ignore(session_, "");
            lastTraffic = std::chrono::steady_clock::now();
        }
        if (inboxFull) {
            // Only the wake-up from the GUI thread taking data (or closing) is waited for.
            pollfd wake{s_.wake, POLLIN, 0};
            ::poll(&wake, 1, 1000);
            uint64_t drain;
            [[maybe_unused]] ssize_t n = ::read(s_.wake, &drain, sizeof drain);
            continue;
        }
        if (ssh_event_dopoll(event, 1000) == SSH_ERROR && !watch.ended) {
            detail_ = ssh_get_error(session_);
            finishClose(detail_.find("reset") != std::string::npos ? kErrorConnectionReset : 0);
            return;
        }
        {
            std::lock_guard lock(s_.m);
            if (s_.inbox.size() != received) lastTraffic = std::chrono::steady_clock::now();
        }
    }
}

} // namespace

SshTransport::SshTransport(TransportEvents& events, SshParams params, SshQuestions questions)
    : events_(events), params_(std::move(params)), questions_(std::move(questions)) {}

SshTransport::~SshTransport() {
    close();
    wipeSecret(params_.password);
}

namespace {

int intOption(const Endpoint& e, std::string_view key, int fallback) {
    for (const auto& [k, v] : e.options) {
        if (k != key) continue;
        try {
            return std::stoi(v);
        } catch (...) {
            return fallback;
        }
    }
    return fallback;
}

const std::string* textOption(const Endpoint& e, std::string_view key) {
    for (const auto& [k, v] : e.options)
        if (k == key) return &v;
    return nullptr;
}

} // namespace

ConnectStart SshTransport::connect(const Endpoint& endpoint) {
    close();
    ++generation_;
    params_.host = endpoint.host;
    params_.port = endpoint.port;
    if (!endpoint.user.empty()) params_.user = endpoint.user;
    if (const std::string* t = textOption(endpoint, "terminal")) params_.terminalType = *t;
    params_.columns = intOption(endpoint, "columns", params_.columns);
    params_.rows = intOption(endpoint, "rows", params_.rows);
    params_.keepAliveSeconds = intOption(endpoint, "keepalive", params_.keepAliveSeconds);
    if (const std::string* p = textOption(endpoint, "password")) params_.password = *p;
    if (std::optional<SocketAddress> numeric = numericAddress(endpoint.host, endpoint.port)) {
        start({*numeric});
        return ConnectStart::Connecting;
    }
    const uint32_t generation = generation_;
    lookup_ = lookUpHost(
        endpoint.host, endpoint.port, &context_,
        [this, generation](int error, std::vector<SocketAddress> found) {
            if (generation != generation_) return;
            lookup_.reset();
            if (error != 0 || found.empty()) {
                wipeSecret(params_.password);
                events_.onConnected(error ? error : kErrorLookupFailed); // last: the owner may destroy this
                return;
            }
            start(std::move(found));
            events_.onResolved(); // last
        },
        nameLookup_);
    return ConnectStart::LookingUp;
}

void SshTransport::start(std::vector<SocketAddress> addresses) {
    shared_ = std::make_shared<Shared>();
    Shared& s = *shared_;
    s.owner = this;
    s.params = params_;
    s.addresses = std::move(addresses);
    s.columns = params_.columns;
    s.rows = params_.rows;
    wipeSecret(params_.password); // one try per connect: the worker holds it now
    s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wake < 0) {
        std::lock_guard lock(s.m);
        s.connectPending = true;
        s.connectError = socketErrorCode(errno);
        s.postLocked();
        return;
    }
    // The worker holds the state too: after close it finishes on its own (a polite disconnect, freeing
    // libssh's session) without the GUI thread waiting for it.
    std::shared_ptr<Shared> held = shared_;
    s.worker = std::thread([held] { Session(*held).run(); });
}

size_t SshTransport::send(const uint8_t* data, size_t size) {
    if (!shared_) return 0;
    std::lock_guard lock(shared_->m);
    if (!shared_->connected || shared_->closing || shared_->shutdownSending) return 0;
    size_t room = kSendQueueLimit > shared_->outbox.size() ? kSendQueueLimit - shared_->outbox.size() : 0;
    size_t taken = std::min(room, size);
    if (taken == 0) return 0;
    shared_->outbox.append(reinterpret_cast<const char*>(data), taken);
    shared_->kick();
    return taken;
}

void SshTransport::shutdownSending() {
    if (!shared_) return;
    std::lock_guard lock(shared_->m);
    shared_->shutdownSending = true;
    shared_->kick();
}

void SshTransport::resize(int columns, int rows) {
    params_.columns = columns;
    params_.rows = rows;
    if (!shared_) return;
    std::lock_guard lock(shared_->m);
    shared_->columns = columns;
    shared_->rows = rows;
    shared_->resized = true;
    shared_->kick();
}

void SshTransport::close() {
    ++generation_;
    lookup_.reset();
    if (!shared_) return;
    {
        std::lock_guard lock(shared_->m);
        shared_->closing = true;
        if (shared_->fd >= 0) ::shutdown(shared_->fd, SHUT_RDWR);
        if (shared_->wake >= 0) shared_->kick();
    }
    shared_->cv.notify_all();
    // Once closing is set the worker posts nothing more and touches nothing of this object.
    if (shared_->worker.joinable()) shared_->worker.detach();
    // Unread received bytes are dropped with the rest.
    wipeSecret(shared_->outbox);
    shared_.reset();
}

void SshTransport::deliver() {
    if (!shared_) return;
    Shared& s = *shared_;
    std::unique_lock lock(s.m);
    s.deliverPosted = false;
    if (s.closing) return;

    auto more = [&s] {
        return (s.question != Shared::Question::None && !s.questionAsked) || s.connectPending ||
               s.inboxHead < s.inbox.size() || s.closePending;
    };

    if (s.question != Shared::Question::None && !s.questionAsked) {
        s.questionAsked = true;
        std::weak_ptr<Shared> weak = shared_;
        if (s.question == Shared::Question::HostKey) {
            SshHostKeyQuestion q = s.hostKeyQuestion;
            if (more()) s.postLocked();
            lock.unlock();
            auto answer = [weak](SshHostKeyAnswer a) {
                if (auto s = weak.lock()) {
                    {
                        std::lock_guard l(s->m);
                        s->hostKeyAnswer = a;
                        s->answered = true;
                    }
                    s->cv.notify_all();
                }
            };
            if (questions_.hostKey) {
                questions_.hostKey(q, answer);
            } else {
                answer(SshHostKeyAnswer::Reject);
            }
        } else {
            SshPromptQuestion q = s.promptQuestion;
            if (more()) s.postLocked();
            lock.unlock();
            auto answer = [weak](std::optional<std::vector<std::string>> a) {
                auto s = weak.lock();
                if (!s) {
                    if (a) wipeSecrets(*a);
                    return;
                }
                {
                    std::lock_guard l(s->m);
                    s->promptAnswer = std::move(a);
                    s->answered = true;
                }
                s->cv.notify_all();
            };
            if (questions_.prompts) {
                questions_.prompts(q, answer);
            } else {
                answer(std::nullopt);
            }
        }
        return;
    }

    if (s.connectPending) {
        s.connectPending = false;
        int error = s.connectError;
        errorDetail_ = s.detail;
        offeredLogins_ = error == kErrorSshAuthFailed ? s.offered : std::string();
        if (more()) s.postLocked();
        lock.unlock();
        events_.onConnected(error); // last: the owner may destroy this transport
        return;
    }

    if (s.inboxHead < s.inbox.size()) {
        size_t waiting = s.inbox.size() - s.inboxHead;
        size_t n = std::min(waiting, sizeof chunk_);
        std::memcpy(chunk_, s.inbox.data() + s.inboxHead, n);
        s.inboxHead += n;
        bool wasFull = waiting >= kReceiveQueueLimit;
        if (s.inboxHead == s.inbox.size()) {
            s.inbox.clear();
            s.inboxHead = 0;
        }
        if (wasFull && s.inbox.size() - s.inboxHead < kReceiveQueueLimit) s.kick();
        if (more()) s.postLocked();
        lock.unlock();
        events_.onReceived(chunk_, n);
        return;
    }

    if (s.closePending) {
        s.closePending = false;
        s.connected = false;
        int error = s.closeError;
        errorDetail_ = s.detail;
        lock.unlock();
        events_.onClosed(error);
    }
}

} // namespace velmo
