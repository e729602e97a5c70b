/*
 * Puts an SSH server between accepted sockets and the test host's script. Each session gets a
 * thread of its own, which does the key exchange, the log-in and the channel requests up to the
 * shell. Then it hands one end of a socket pair to the host and copies bytes between the other end
 * and the SSH channel, so the script sees a plain stream. What happened is noted through
 * updateSession under the connection's record number. A mutex guards the worker list, and stop
 * shuts the live sockets down to wake their threads and then joins them.
 */
#include "tools/testhost/ssh_front.h"

#include <libssh/callbacks.h>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The message API is deprecated in favour of server callbacks, but it states the handshake of a test
// host in a straight line, which is what matters here.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace velmo::testhost {

namespace {

// A client that stops talking in the middle of the handshake gives up its thread after this.
constexpr long kHandshakeSeconds = 60;
// Counts rejected requests only; the twentieth ends the log-in. A client's opening none request
// counts when it is refused.
constexpr int kMaxAuthAttempts = 20;

// The methods named to the client when a request is rejected. PasswordThenCode is
// keyboard-interactive with two rounds. Refuse names two methods, but serve accepts neither, so a
// client can try both and fail.
int offeredMethods(SshAuth auth) {
    switch (auth) {
    case SshAuth::None:
        return SSH_AUTH_METHOD_NONE;
    case SshAuth::Password:
        return SSH_AUTH_METHOD_PASSWORD;
    case SshAuth::KeyboardInteractive:
    case SshAuth::PasswordThenCode:
        return SSH_AUTH_METHOD_INTERACTIVE;
    case SshAuth::Refuse:
        return SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE;
    case SshAuth::PublicKey:
        return SSH_AUTH_METHOD_PUBLICKEY;
    }
    return SSH_AUTH_METHOD_PASSWORD;
}

// Window changes arrive while the channel is read; they come as messages to this callback.
struct ChannelWatch {
    TestHost* host;
    size_t record;
};

// Notes a window change, as columns and rows, and answers it. serve calls this itself before the
// shell starts; after that libssh calls it. Returns 0 when the message has been answered.
int onMessage(ssh_session, ssh_message message, void* data) {
    auto* watch = static_cast<ChannelWatch*>(data);
    if (ssh_message_type(message) == SSH_REQUEST_CHANNEL &&
        ssh_message_subtype(message) == SSH_CHANNEL_REQUEST_WINDOW_CHANGE) {
        int columns = ssh_message_channel_request_pty_width(message);
        int rows = ssh_message_channel_request_pty_height(message);
        watch->host->updateSession(watch->record,
                                   [&](Session& s) { s.windowChanges.emplace_back(columns, rows); });
        ssh_message_channel_request_reply_success(message);
        return 0;
    }
    return 1; // the default answer (refused)
}

// Sends as much of out as the socket takes and removes it from the front, so the rest is still in
// order for the next call. A full socket counts as success with out not empty; false means the
// stream is broken. MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
bool sendAll(int fd, std::string& out) {
    while (!out.empty()) {
        ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

} // namespace

// Makes a fresh host key for each object. A failure leaves its reason in error_, and accepted
// closes the sockets it gets while bind_ is null.
SshFront::SshFront(SshOptions options) : options_(std::move(options)) {
    ssh_key key = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
        error_ = "cannot generate an ed25519 host key";
        return;
    }
    char* base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &base64) == SSH_OK) {
        keyBase64_ = base64;
        ssh_string_free_char(base64);
    }
    keyType_ = ssh_key_type_to_char(ssh_key_type(key));
    bind_ = ssh_bind_new();
    // The bind owns the key from here on.
    if (ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
        error_ = ssh_get_error(bind_);
        // A refused key still belongs to this code, so it is freed here; after a success the bind
        // frees it, which is why the next failure frees only the bind.
        ssh_key_free(key);
        ssh_bind_free(bind_);
        bind_ = nullptr;
        return;
    }
    if (!options_.keyExchange.empty() &&
        ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_KEY_EXCHANGE, options_.keyExchange.c_str()) != SSH_OK) {
        error_ = ssh_get_error(bind_);
        ssh_bind_free(bind_);
        bind_ = nullptr;
    }
}

SshFront::~SshFront() {
    stop();
    if (bind_) ssh_bind_free(bind_);
}

// Gives one known_hosts line in the bracketed form that carries a port. The key is new with each
// object, so an old line does not match a later run.
std::string SshFront::knownHostsLine(uint16_t port) const {
    return "[127.0.0.1]:" + std::to_string(port) + " " + keyType_ + " " + keyBase64_ + "\n";
}

// Takes over fd: closes it when the session cannot start, and otherwise leaves it to a new worker
// thread.
void SshFront::accepted(TestHost& host, int fd, size_t record) {
    if (!bind_ || stopping_) {
        ::close(fd);
        return;
    }
    ssh_session session = ssh_new();
    long timeout = kHandshakeSeconds;
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout);
    if (ssh_bind_accept_fd(bind_, session, fd) != SSH_OK) {
        host.updateSession(record, [&](Session& s) { s.failure = ssh_get_error(bind_); });
        ssh_free(session);
        ::close(fd);
        return;
    }
    std::lock_guard lock(mutex_);
    // Threads that are done are joined here, so a long run does not collect them.
    for (auto it = workers_.begin(); it != workers_.end();) {
        // finished is set by serve under this lock, and serve does not take the lock again after
        // that, so joining while holding it cannot deadlock.
        if (it->finished) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    // List elements do not move, neither here nor when stop swaps the list, so the reference given
    // to the thread stays valid until the join.
    Worker& worker = workers_.emplace_back();
    worker.session = session;
    worker.fd = fd;
    // Started under the lock: serve needs the lock to set finished, so a finished worker is never
    // seen before its thread is assigned.
    worker.thread = std::thread(&SshFront::serve, this, std::ref(host), std::ref(worker), record);
}

// Ends the sessions and waits for their threads. A later call finds an empty list, so the
// destructor may call it after an explicit stop.
void SshFront::stop() {
    // Set before the sockets are shut down, so a woken thread finds it and leaves its loop.
    stopping_ = true;
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        // Blocking libssh calls return once their socket is shut down.
        for (Worker& w : workers_) {
            if (!w.finished) ::shutdown(w.fd, SHUT_RDWR);
        }
        workers.swap(workers_);
    }
    // Joined without the lock, because a running thread still has to take it to set finished.
    for (Worker& w : workers) w.thread.join();
}

// Runs one session in three stages: log-in until a shell is requested, the relay between channel
// and script, and the farewell. A failure in the first skips the relay but still goes through the
// clean-up at the end, which frees the session.
void SshFront::serve(TestHost& host, Worker& worker, size_t record) {
    ssh_session session = worker.session;
    std::string name = "connection " + std::to_string(record + 1);
    auto fail = [&](const std::string& why) {
        host.updateSession(record, [&](Session& s) { s.failure = why; });
        host.logLine(name + " ssh: " + why);
    };
    ssh_channel channel = nullptr;
    bool reset = false;
    int local = -1;
    // libssh is given a pointer to this later, so it has to live as long as the session; both end
    // with this function.
    ChannelWatch watch{&host, record};

    if (ssh_handle_key_exchange(session) != SSH_OK) {
        fail(std::string("key exchange failed: ") + ssh_get_error(session));
    } else {
        bool in = false;
        bool shell = false;
        int attempts = 0;
        bool passwordTaken = false; // PasswordThenCode: the first round was answered right
        while (!shell && !stopping_) {
            ssh_message m = ssh_message_get(session);
            if (!m) {
                fail(std::string("client left during log-in: ") + ssh_get_error(session));
                break;
            }
            int type = ssh_message_type(m);
            int subtype = ssh_message_subtype(m);
            if (!in && type == SSH_REQUEST_AUTH) {
                std::string user = ssh_message_auth_user(m) ? ssh_message_auth_user(m) : "";
                const char* method = nullptr;
                if (subtype == SSH_AUTH_METHOD_NONE && options_.auth == SshAuth::None) {
                    method = "none";
                } else if (subtype == SSH_AUTH_METHOD_PUBLICKEY) {
                    std::string offered;
                    char* b64 = nullptr;
                    if (ssh_pki_export_pubkey_base64(ssh_message_auth_pubkey(m), &b64) == SSH_OK)
                        offered = b64;
                    ssh_string_free_char(b64);
                    const int state = ssh_message_auth_publickey_state(m);
                    // The empty test keeps a key that could not be exported from matching an
                    // authorizedKey that was never set.
                    const bool known = options_.auth == SshAuth::PublicKey && !offered.empty() &&
                                       offered == options_.authorizedKey;
                    // Without a signature yet, the client only asks whether the key would do. A
                    // known key gets a go-ahead that is not counted as an attempt; an unknown one
                    // falls through to the rejection. The signed request that follows is accepted
                    // only in the VALID state.
                    if (state == SSH_PUBLICKEY_STATE_NONE) {
                        host.updateSession(record,
                                           [&](Session& s) { s.publicKeysOffered.push_back(offered); });
                        if (known) {
                            ssh_message_auth_reply_pk_ok_simple(m);
                            ssh_message_free(m);
                            continue;
                        }
                    } else if (state == SSH_PUBLICKEY_STATE_VALID && known) {
                        method = "publickey";
                    }
                } else if (subtype == SSH_AUTH_METHOD_PASSWORD && options_.auth == SshAuth::Password) {
                    const char* p = ssh_message_auth_password(m);
                    if (p && options_.secret == p) method = "password";
                } else if (subtype == SSH_AUTH_METHOD_INTERACTIVE &&
                           (options_.auth == SshAuth::KeyboardInteractive ||
                            options_.auth == SshAuth::PasswordThenCode || options_.auth == SshAuth::Refuse)) {
                    // Sends one prompt with echo off and frees m, so a caller must continue
                    // afterwards; falling through to the end of the loop would free it twice.
                    auto ask = [&](const char* prompt) {
                        const char* prompts[] = {prompt};
                        char echo[] = {0};
                        ssh_message_auth_interactive_request(m, "", "", 1, prompts, echo);
                        ssh_message_free(m);
                    };
                    if (!ssh_message_auth_kbdint_is_response(m)) {
                        // A new exchange starts over, so a password accepted earlier cannot be
                        // combined with a code sent now.
                        passwordTaken = false;
                        ask("Password: ");
                        continue;
                    }
                    const char* answer = ssh_userauth_kbdint_getnanswers(session) == 1
                                             ? ssh_userauth_kbdint_getanswer(session, 0)
                                             : nullptr;
                    // Right password in the first round: ask for the code and wait for the next
                    // message. With the right code the log-in then succeeds; a wrong code clears
                    // passwordTaken and is rejected, and the client begins at the password again.
                    if (options_.auth == SshAuth::PasswordThenCode && !passwordTaken && answer &&
                        options_.secret == answer) {
                        passwordTaken = true;
                        ask("Verification code: ");
                        continue;
                    }
                    // Refuse takes the second branch, which is false for any answer.
                    const bool right = answer && (options_.auth == SshAuth::PasswordThenCode
                                                      ? passwordTaken && options_.code == answer
                                                      : options_.auth == SshAuth::KeyboardInteractive &&
                                                            options_.secret == answer);
                    if (right) method = "keyboard-interactive";
                    passwordTaken = false;
                }
                if (method) {
                    in = true;
                    host.updateSession(record, [&](Session& s) {
                        s.user = user;
                        s.authMethod = method;
                    });
                    ssh_message_auth_reply_success(m, 0);
                } else {
                    // Set first, because the default reply carries this list.
                    ssh_message_auth_set_methods(m, offeredMethods(options_.auth));
                    ssh_message_reply_default(m);
                    if (++attempts >= kMaxAuthAttempts) {
                        ssh_message_free(m);
                        fail("too many log-in attempts");
                        break;
                    }
                }
            } else if (in && type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION && !channel) {
                // One session channel for each connection; a second request gets the default
                // answer.
                channel = ssh_message_channel_request_open_reply_accept(m);
            } else if (channel && type == SSH_REQUEST_CHANNEL && subtype == SSH_CHANNEL_REQUEST_PTY) {
                std::string term =
                    ssh_message_channel_request_pty_term(m) ? ssh_message_channel_request_pty_term(m) : "";
                int columns = ssh_message_channel_request_pty_width(m);
                int rows = ssh_message_channel_request_pty_height(m);
                host.updateSession(record, [&](Session& s) {
                    s.terminalType = term;
                    s.columns = columns;
                    s.rows = rows;
                });
                ssh_message_channel_request_reply_success(m);
            } else if (channel && type == SSH_REQUEST_CHANNEL &&
                       subtype == SSH_CHANNEL_REQUEST_WINDOW_CHANGE) {
                onMessage(session, m, &watch);
            } else if (channel && type == SSH_REQUEST_CHANNEL && subtype == SSH_CHANNEL_REQUEST_SHELL) {
                ssh_message_channel_request_reply_success(m);
                shell = true;
            } else {
                ssh_message_reply_default(m);
            }
            ssh_message_free(m);
        }

        int pair[2];
        // The ends are non-blocking, so a script that does not read cannot hold this thread in
        // send.
        if (shell && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) == 0) {
            ssh_set_message_callback(session, onMessage, &watch);
            auto link = std::make_shared<Link>();
            local = pair[1];
            host.attach(record, pair[0], link);

            std::string toLocal;
            bool clientEnded = false; // channel EOF or the session is gone
            bool scriptEnded = false; // the script ended its sending side
            char buffer[16384];
            while (!stopping_) {
                // Stops reading the channel at 1 MiB of waiting data, so a stalled script makes
                // the client's window fill up instead of this buffer. The test comes before the
                // read, so the limit can be passed by less than one buffer.
                while (!clientEnded && toLocal.size() < (1u << 20)) {
                    int n = ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        toLocal.append(buffer, static_cast<size_t>(n));
                        continue;
                    }
                    if (n == SSH_ERROR || ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel) ||
                        !ssh_is_connected(session))
                        clientEnded = true;
                    break;
                }
                if (!sendAll(local, toLocal)) break;
                if (clientEnded && toLocal.empty()) {
                    ::shutdown(local, SHUT_WR); // the script sees the client's end
                    if (scriptEnded) break;
                }
                // POLLOUT is asked for only while bytes wait; an idle socket is usually writable,
                // and poll would return at once.
                pollfd fds[2] = {
                    {ssh_get_fd(session), POLLIN, 0},
                    {local, static_cast<short>((scriptEnded ? 0 : POLLIN) | (toLocal.empty() ? 0 : POLLOUT)),
                     0}};
                // poll skips a negative descriptor. A closed socket would stay readable and make
                // the loop spin.
                if (clientEnded) fds[0].fd = -1;
                // The 50 ms limit lets the loop notice stopping_, and channel data that libssh has
                // already taken from the socket, for which poll gives no sign.
                if (::poll(fds, 2, 50) < 0 && errno != EINTR) break;
                if (fds[1].revents & POLLIN) {
                    ssize_t n = ::recv(local, buffer, sizeof buffer, 0);
                    if (n > 0) {
                        // A blocking write still returns short when the client's window stays shut past
                        // libssh's time-out (a slow reader): the rest goes in the next writes.
                        const char* rest = buffer;
                        size_t left = static_cast<size_t>(n);
                        while (left > 0 && !clientEnded && !stopping_) {
                            // The count may be short: 10000 of 16384 moves rest on and leaves 6384
                            // for the next round.
                            int w = ssh_channel_write(channel, rest, static_cast<uint32_t>(left));
                            if (w == SSH_ERROR ||
                                (w == 0 && (!ssh_is_connected(session) || ssh_channel_is_closed(channel))))
                                clientEnded = true;
                            if (w > 0) {
                                rest += w;
                                left -= static_cast<size_t>(w);
                            }
                        }
                        // The script's end is looked at only once recv has no more data, so its
                        // last bytes go out first.
                        continue;
                    }
                    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                    scriptEnded = true;
                    // recv does not tell the kinds of end apart, so the link does. Reset leaves at
                    // once with nothing more sent. HalfClosed sends EOF but keeps the channel
                    // open, so the client's bytes still reach the script. The others close the
                    // channel, and Gone also ends the relay.
                    LinkEnding how = link->ending.load();
                    if (how == LinkEnding::Reset) {
                        reset = true;
                        break;
                    }
                    if (!clientEnded) {
                        // What libssh still holds for a slow reader goes out before the end.
                        ssh_blocking_flush(session, 30000);
                        ssh_channel_send_eof(channel);
                        if (how != LinkEnding::HalfClosed) ssh_channel_close(channel);
                    }
                    if (how == LinkEnding::Gone) break;
                    continue;
                }
                if (fds[1].revents & (POLLHUP | POLLERR)) {
                    // The script let go of the stream altogether.
                    if (link->ending.load() == LinkEnding::Reset) reset = true;
                    break;
                }
            }
        }
    }

    if (local >= 0) ::close(local);
    {
        // From here on the socket may close, so stop must not touch its number any more.
        std::lock_guard lock(mutex_);
        worker.finished = true;
    }
    if (reset) {
        // Linger on with zero seconds makes closing the socket send RST and drop unsent data
        // instead of ending in order.
        linger abortive{1, 0};
        ::setsockopt(ssh_get_fd(session), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        // Nothing more goes out: freeing the channel here would send its close; ssh_free drops it.
    } else {
        // The channel goes before the disconnect, which frees the session's channels itself.
        if (channel) {
            ssh_blocking_flush(session, 30000);
            if (!ssh_channel_is_closed(channel)) ssh_channel_close(channel);
            ssh_channel_free(channel);
            // This flush carries the close message that was just queued.
            ssh_blocking_flush(session, 30000);
        }
        // Closing a socket that still holds unread bytes (the client's window adjustments) sends a reset,
        // and the reset makes the client's system drop what it has received but not yet read: end our
        // side, and read until the client has gone too.
        const int fd = ssh_get_fd(session);
        if (fd >= 0 && ::shutdown(fd, SHUT_WR) == 0) {
            char drain[16384];
            // Counts only silent rounds: 100 of 100 ms make ten seconds of silence in all, while
            // rounds with data cost nothing. stopping_ is noticed within about one round.
            for (int waited = 0; waited < 100 && !stopping_;) {
                pollfd in{fd, POLLIN, 0};
                if (::poll(&in, 1, 100) <= 0) {
                    ++waited;
                    continue;
                }
                if (::recv(fd, drain, sizeof drain, 0) <= 0) break;
            }
        }
        ssh_disconnect(session);
    }
    host.logLine(name + " ssh: " + (reset ? "reset" : "ended"));
    ssh_free(session);
}

} // namespace velmo::testhost
