// The GUI thread's side of an SSH session: hands sends, resizes and close to the worker through the
// mailbox and turns what the worker posts (questions, the connect outcome, data, the end) into events.
#include "platform/ssh_transport.h"

#include "platform/socket_errors.h"
#include "platform/ssh_mailbox.h"
#include "platform/ssh_worker.h"
#include "term/kept_passwords.h"

#include <QCoreApplication>
#include <QPointer>

#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace velmo {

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
    if (const std::string* k = textOption(endpoint, "publickey")) params_.publicKey = *k == "1";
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

std::string SshTransport::keptAddress() const {
    return keptPasswordAddress(params_.user, params_.host, params_.port);
}

// The kept password is looked up from the event loop, never inside connect: the keyring answers
// later, and the program password's dialog must not open in the middle of the caller's connect.
void SshTransport::start(std::vector<SocketAddress> addresses) {
    if (!params_.password.empty() || !questions_.keptPassword) {
        startWorker(std::move(addresses));
        return;
    }
    const uint32_t generation = generation_;
    QPointer<QObject> alive(&context_);
    QMetaObject::invokeMethod(
        &context_,
        [this, generation, alive, addresses = std::move(addresses)]() mutable {
            if (generation != generation_) return;
            // A copy: a dialog the store opens may outlive this transport.
            auto lookUp = questions_.keptPassword;
            lookUp(keptAddress(),
                   [this, generation, alive, addresses = std::move(addresses)](std::string kept) mutable {
                       if (alive && generation == generation_) {
                           params_.password = std::move(kept);
                           startWorker(std::move(addresses));
                       }
                       wipeSecret(kept);
                   });
        },
        Qt::QueuedConnection);
}

void SshTransport::startWorker(std::vector<SocketAddress> addresses) {
    mailbox_ = std::make_shared<SshMailbox>();
    SshMailbox& s = *mailbox_;
    s.post = [this] {
        QMetaObject::invokeMethod(
            &context_, [this] { deliver(); }, Qt::QueuedConnection);
    };
    s.params = params_;
    s.addresses = std::move(addresses);
    s.toWorker.columns = params_.columns;
    s.toWorker.rows = params_.rows;
    wipeSecret(params_.password); // one try per connect: the worker holds it now
    s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wake < 0) {
        std::lock_guard lock(s.m);
        s.toGui.connectPending = true;
        s.toGui.connectError = socketErrorCode(errno);
        s.postLocked();
        return;
    }
    // The worker holds the mailbox too: after close it finishes on its own (a polite disconnect,
    // freeing libssh's session) without the GUI thread waiting for it.
    std::shared_ptr<SshMailbox> held = mailbox_;
    s.worker = std::thread([held] { runSshSession(*held); });
}

size_t SshTransport::send(const uint8_t* data, size_t size) {
    if (!mailbox_) return 0;
    SshMailbox& s = *mailbox_;
    std::lock_guard lock(s.m);
    if (!s.toGui.connected || s.closing || s.toWorker.shutdownSending) return 0;
    std::string& outbox = s.toWorker.outbox;
    size_t room = kSendQueueLimit > outbox.size() ? kSendQueueLimit - outbox.size() : 0;
    size_t taken = std::min(room, size);
    if (taken == 0) return 0;
    outbox.append(reinterpret_cast<const char*>(data), taken);
    s.kick();
    return taken;
}

void SshTransport::shutdownSending() {
    if (!mailbox_) return;
    std::lock_guard lock(mailbox_->m);
    mailbox_->toWorker.shutdownSending = true;
    mailbox_->kick();
}

void SshTransport::resize(int columns, int rows) {
    params_.columns = columns;
    params_.rows = rows;
    if (!mailbox_) return;
    std::lock_guard lock(mailbox_->m);
    mailbox_->toWorker.columns = columns;
    mailbox_->toWorker.rows = rows;
    mailbox_->toWorker.resized = true;
    mailbox_->kick();
}

void SshTransport::close() {
    ++generation_;
    lookup_.reset();
    if (!mailbox_) return;
    SshMailbox& s = *mailbox_;
    {
        std::lock_guard lock(s.m);
        s.closing = true;
        if (s.fd >= 0) ::shutdown(s.fd, SHUT_RDWR);
        if (s.wake >= 0) s.kick();
    }
    s.answered.notify_all();
    // Once closing is set the worker posts nothing more and touches nothing of this object.
    if (s.worker.joinable()) s.worker.detach();
    // Unread received bytes are dropped with the rest.
    wipeSecret(s.toWorker.outbox);
    mailbox_.reset();
}

// One event a call, a question first; the rest is posted again, since the owner may destroy this
// transport from inside any event.
void SshTransport::deliver() {
    if (!mailbox_) return;
    SshMailbox& s = *mailbox_;
    std::unique_lock lock(s.m);
    s.toGui.deliverPosted = false;
    if (s.closing) return;
    if (s.question.kind != SshMailbox::Question::Kind::None && !s.question.asked) {
        s.question.asked = true;
        if (s.question.kind == SshMailbox::Question::Kind::HostKey) {
            askHostKey(lock);
        } else {
            askPrompts(lock);
        }
    } else if (s.toGui.connectPending) {
        deliverConnect(lock);
    } else if (s.inboxWaiting() > 0) {
        deliverReceived(lock);
    } else if (s.toGui.closePending) {
        deliverClose(lock);
    }
}

void SshTransport::askHostKey(std::unique_lock<std::mutex>& lock) {
    SshMailbox& s = *mailbox_;
    SshHostKeyQuestion q = s.question.hostKey;
    if (s.forGui()) s.postLocked();
    lock.unlock();
    std::weak_ptr<SshMailbox> weak = mailbox_;
    auto answer = [weak](SshHostKeyAnswer a) {
        if (std::shared_ptr<SshMailbox> s = weak.lock()) {
            {
                std::lock_guard l(s->m);
                s->question.hostKeyAnswer = a;
                s->question.answered = true;
            }
            s->answered.notify_all();
        }
    };
    if (questions_.hostKey) {
        questions_.hostKey(q, answer);
    } else {
        answer(SshHostKeyAnswer::Reject);
    }
}

void SshTransport::askPrompts(std::unique_lock<std::mutex>& lock) {
    SshMailbox& s = *mailbox_;
    SshPromptQuestion q = s.question.prompts;
    if (s.forGui()) s.postLocked();
    lock.unlock();
    std::weak_ptr<SshMailbox> weak = mailbox_;
    auto answer = [weak](std::optional<std::vector<std::string>> a, bool keep) {
        std::shared_ptr<SshMailbox> s = weak.lock();
        if (!s) {
            if (a) wipeSecrets(*a);
            return;
        }
        {
            std::lock_guard l(s->m);
            s->question.promptAnswer = std::move(a);
            s->question.keepAnswer = keep;
            s->question.answered = true;
        }
        s->answered.notify_all();
    };
    if (!questions_.keepPassword) q.canKeep = false;
    if (questions_.prompts) {
        questions_.prompts(q, answer);
    } else {
        answer(std::nullopt, false);
    }
}

void SshTransport::deliverConnect(std::unique_lock<std::mutex>& lock) {
    SshMailbox& s = *mailbox_;
    s.toGui.connectPending = false;
    int error = s.toGui.connectError;
    errorDetail_ = s.toGui.detail;
    offeredLogins_ = error == kErrorSshAuthFailed ? s.toGui.offered : std::string();
    std::string keep = std::move(s.toGui.keep);
    wipeSecret(s.toGui.keep);
    const bool forget = s.toGui.forgetKept;
    if (s.forGui()) s.postLocked();
    lock.unlock();
    // Later, from the event loop: keeping may ask for the program password, and nothing of this
    // transport may be delivered before its connect event.
    if (!keep.empty() || forget) {
        auto held = std::make_shared<std::string>(std::move(keep));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [held, address = keptAddress(), keepPassword = questions_.keepPassword,
             forgetPassword = questions_.forgetPassword] {
                if (!held->empty() && keepPassword) {
                    keepPassword(address, *held);
                } else if (held->empty() && forgetPassword) {
                    forgetPassword(address);
                }
                wipeSecret(*held);
            },
            Qt::QueuedConnection);
    }
    wipeSecret(keep);
    events_.onConnected(error); // last: the owner may destroy this transport
}

void SshTransport::deliverReceived(std::unique_lock<std::mutex>& lock) {
    SshMailbox& s = *mailbox_;
    bool wasFull = s.inboxFull();
    size_t n = s.takeInbox(chunk_, sizeof chunk_);
    if (wasFull && !s.inboxFull()) s.kick(); // the worker reads the socket again
    if (s.forGui()) s.postLocked();
    lock.unlock();
    events_.onReceived(chunk_, n);
}

size_t SshTransport::receiveBufferBytes() const {
    if (!mailbox_) return 0;
    std::lock_guard lock(mailbox_->m);
    return mailbox_->toGui.inbox.capacity();
}

void SshTransport::deliverClose(std::unique_lock<std::mutex>& lock) {
    SshMailbox& s = *mailbox_;
    s.toGui.closePending = false;
    s.toGui.connected = false;
    int error = s.toGui.closeError;
    errorDetail_ = s.toGui.detail;
    lock.unlock();
    events_.onClosed(error);
}

} // namespace velmo
