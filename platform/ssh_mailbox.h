// What an SSH transport on the GUI thread and its session on a worker thread hand each other, under one
// mutex, grouped by who writes it. Each side wakes the other after writing: the GUI side through the
// eventfd the worker polls beside its socket, the worker through `post`, a queued call of the
// transport's deliver. Both hold the mailbox, so a worker left running after close finishes on its own.
#pragma once

#include "platform/resolver.h"
#include "platform/ssh_transport.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

struct SshMailbox {
    SshMailbox() = default;
    SshMailbox(const SshMailbox&) = delete;
    SshMailbox& operator=(const SshMailbox&) = delete;
    ~SshMailbox() {
        if (wake >= 0) ::close(wake);
    }

    // Set before the worker starts, then left alone (the worker takes the kept password out).
    SshParams params;
    std::vector<SocketAddress> addresses;
    int wake = -1;              // eventfd
    std::function<void()> post; // called under m, and only until `closing`
    std::thread worker;

    std::mutex m;
    std::condition_variable answered; // the worker waits on it for the user

    // Everything below is under m.

    // GUI thread to worker.
    bool closing = false; // the transport let go: the worker posts nothing more and ends
    struct ToWorker {
        std::string outbox;
        bool shutdownSending = false;
        int columns = 80;
        int rows = 24;
        bool resized = false;
    } toWorker;

    // Worker to GUI thread.
    int fd = -1; // the worker's socket while it has one; close shuts it down to end blocking calls
    struct ToGui {
        bool deliverPosted = false;
        bool connected = false;
        bool connectPending = false;
        int connectError = 0;
        bool closePending = false;
        int closeError = 0;
        std::string detail;
        std::string offered;     // log-in methods of a host that accepted none of ours
        std::string keep;        // a typed password that logged in and that the user asked to keep
        bool forgetKept = false; // the kept password was refused and nothing replaces it
        std::string inbox;
        size_t inboxHead = 0;
    } toGui;

    // A question for the user: put by the worker, asked by the GUI thread, answered whenever.
    struct Question {
        enum class Kind : uint8_t { None, HostKey, Prompts } kind = Kind::None;
        bool asked = false;
        bool answered = false;
        SshHostKeyQuestion hostKey;
        SshPromptQuestion prompts;
        SshHostKeyAnswer hostKeyAnswer = SshHostKeyAnswer::Reject;
        std::optional<std::vector<std::string>> promptAnswer;
        bool keepAnswer = false;
    } question;

    size_t inboxWaiting() const { return toGui.inbox.size() - toGui.inboxHead; }
    // Moves up to `max` waiting bytes out. The taken front is dropped once it reaches the limit and is no
    // smaller than what waits (so the move costs no more than the taking did): a reader that never quite
    // catches up would otherwise keep the whole stream.
    size_t takeInbox(uint8_t* out, size_t max) {
        size_t n = std::min(inboxWaiting(), max);
        std::memcpy(out, toGui.inbox.data() + toGui.inboxHead, n);
        toGui.inboxHead += n;
        if (toGui.inboxHead == toGui.inbox.size()) {
            toGui.inbox.clear();
            toGui.inboxHead = 0;
        } else if (toGui.inboxHead >= SshTransport::kReceiveQueueLimit && toGui.inboxHead >= inboxWaiting()) {
            toGui.inbox.erase(0, toGui.inboxHead);
            toGui.inboxHead = 0;
        }
        return n;
    }
    bool inboxFull() const { return inboxWaiting() >= SshTransport::kReceiveQueueLimit; }
    // Something the GUI thread has not taken yet.
    bool forGui() const {
        return (question.kind != Question::Kind::None && !question.asked) || toGui.connectPending ||
               inboxWaiting() > 0 || toGui.closePending;
    }
    void postLocked() {
        if (toGui.deliverPosted || closing) return;
        toGui.deliverPosted = true;
        post();
    }
    void kick() const {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }
    void drainWake() const {
        uint64_t drain;
        [[maybe_unused]] ssize_t n = ::read(wake, &drain, sizeof drain);
    }
};

} // namespace velmo
