#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace velmo {

namespace {

constexpr char kQuery = 'Q', kOpen = 'O', kActivate = 'A';

uint32_t readLength(const QByteArray& b, int at) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<uint8_t>(b[at + i]);
    return n;
}

// Sends a request and waits for its reply byte; -1 on time-out or a broken connection.
int ask(QLocalSocket& s, const QByteArray& request, int timeoutMs) {
    s.write(request);
    if (!s.waitForBytesWritten(timeoutMs)) return -1;
    while (s.bytesAvailable() < 1)
        if (!s.waitForReadyRead(timeoutMs)) return -1;
    char reply = 0;
    s.getChar(&reply);
    return static_cast<uint8_t>(reply);
}

} // namespace

QString defaultInstanceName() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return runtime + QStringLiteral("/Velmo");
    // Not the shared temporary folder: another user could be listening there under the name first.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (dir.isEmpty()) dir = QDir::homePath();
    // A folder of the user's that is already there is left as the user has it; one made here is theirs alone.
    if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir + QStringLiteral("/Velmo-instance");
}

InstanceServer::InstanceServer(InstanceHandlers handlers, QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& name) {
    delete server_;
    server_ = nullptr;
    // Listening with user-only access renames the new socket over the name, so a live instance must be
    // asked first; a name that nobody answers on is left over from an instance that ended without
    // removing it.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(200)) return false;
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
    return server_->listen(name);
}

bool InstanceServer::isListening() const {
    return server_ && server_->isListening();
}

void InstanceServer::accept() {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        connect(s, &QLocalSocket::readyRead, this, [this, s] { readFrom(s); });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        readFrom(s);
    }
}

void InstanceServer::readFrom(QLocalSocket* s) {
    // A handler may run a nested event loop; data arriving meanwhile waits for this call to take it.
    if (s->property("velmoBusy").toBool()) return;
    s->setProperty("velmoBusy", true);
    QByteArray buffer = s->property("velmoPending").toByteArray();
    bool broken = false;
    while (!broken) {
        buffer += s->readAll();
        if (buffer.isEmpty()) break;
        const char type = buffer[0];
        int used = 0;
        if (type == kQuery) {
            if (buffer.size() < 2) break;
            const int which = static_cast<uint8_t>(buffer[1]);
            used = 2;
            const int answer = handlers_.query ? handlers_.query(which) : 0;
            s->putChar(static_cast<char>(answer ? 1 : 0));
        } else if (type == kOpen) {
            if (buffer.size() < 5) break;
            const uint32_t length = readLength(buffer, 1);
            if (length > kMaxHandOverBytes) {
                broken = true;
                break;
            }
            if (static_cast<uint32_t>(buffer.size() - 5) < length) break;
            const QString text = QString::fromUtf8(buffer.constData() + 5, static_cast<qsizetype>(length));
            buffer.remove(0, 5 + static_cast<int>(length));
            if (handlers_.openRequest) handlers_.openRequest(text);
            s->putChar(0);
        } else if (type == kActivate) {
            used = 1;
            if (handlers_.bringToFront) handlers_.bringToFront();
            s->putChar(0);
        } else {
            broken = true;
        }
        buffer.remove(0, used);
    }
    s->setProperty("velmoBusy", false);
    if (broken) {
        s->setProperty("velmoPending", QByteArray());
        s->abort();
        return;
    }
    s->setProperty("velmoPending", buffer);
    s->flush();
}

HandOver handToRunningInstance(const QString& name, const QString& commandLine, int timeoutMs) {
    QLocalSocket s;
    s.connectToServer(name);
    if (!s.waitForConnected(timeoutMs)) return HandOver::NoTarget;
    for (char which : {char(kQueryAllowsMultiple), char(kQueryLocked)}) {
        const int answer = ask(s, QByteArray(1, kQuery) + QByteArray(1, which), timeoutMs);
        if (answer != 0) return HandOver::NoTarget; // yes, or no answer in time
    }
    if (!commandLine.isEmpty()) {
        const QByteArray text = commandLine.toUtf8().left(kMaxHandOverBytes);
        QByteArray request(1, kOpen);
        const uint32_t n = static_cast<uint32_t>(text.size());
        for (int i = 0; i < 4; ++i) request.append(static_cast<char>((n >> (8 * i)) & 0xFF));
        request += text;
        ask(s, request, timeoutMs);
    }
    ask(s, QByteArray(1, kActivate), timeoutMs);
    s.disconnectFromServer();
    return HandOver::HandedOver;
}

} // namespace velmo
