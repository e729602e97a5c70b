// A loopback HTTP/1.0 server for tests, answering each path from a table (a status, headers, a body, or
// silence), and the pictures it serves.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <map>

namespace velmo::test {

inline QByteArray pngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline uint32_t crc32(const QByteArray& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= static_cast<uint8_t>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void appendBigEndian(QByteArray& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

// A real PNG's start with an IHDR that claims w x h pixels (valid checksum), then a little data.
inline QByteArray pngClaiming(uint32_t w, uint32_t h) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray chunk("IHDR");
    appendBigEndian(chunk, w);
    appendBigEndian(chunk, h);
    chunk.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    appendBigEndian(out, 13);
    out += chunk;
    appendBigEndian(out, crc32(chunk));
    out += pngBytes(8, 8).mid(33); // the rest of a small picture: its IDAT and IEND
    return out;
}

// A 1x1 GIF of two frames that loops: the smallest animation.
inline QByteArray twoFrameGif() {
    QByteArray g("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff", 19);
    g.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int frame = 0; frame < 2; ++frame) {
        g.append("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);
        g.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        g.append(frame == 0 ? QByteArray("\x02\x02\x44\x01\x00", 5) : QByteArray("\x02\x02\x4c\x01\x00", 5));
    }
    g.append('\x3b');
    return g;
}

struct Route {
    int status = 200;
    QByteArray contentType = "image/png";
    QByteArray body;
    QByteArray location;       // a redirect's target
    bool sendLength = true;    // Content-Length header
    qint64 claimedLength = -1; // a Content-Length other than the body's
    bool silent = false;       // accept and never answer
};

inline Route serve(QByteArray contentType, QByteArray body, int status = 200) {
    Route r;
    r.status = status;
    r.contentType = std::move(contentType);
    r.body = std::move(body);
    return r;
}
inline Route redirect(int status, QByteArray to) {
    Route r = serve("text/html", "", status);
    r.location = std::move(to);
    return r;
}
inline Route silence() {
    Route r;
    r.silent = true;
    return r;
}

// An HTTP/1.0 server on loopback answering each path from a table.
class TinyHttpServer {
public:
    std::map<QByteArray, Route> routes;
    int requests = 0;

    TinyHttpServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const char* path) const {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path)));
    }

private:
    void answer(QTcpSocket* s) {
        QByteArray& request = pending_[s];
        request += s->readAll();
        if (!request.contains("\r\n\r\n")) return;
        ++requests;
        const QByteArray path = request.split(' ').value(1);
        pending_.erase(s);
        auto it = routes.find(path);
        Route r = it == routes.end() ? serve("text/plain", "no such file", 404) : it->second;
        if (r.silent) return;
        QByteArray head =
            "HTTP/1.0 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.contentType + "\r\n";
        if (!r.location.isEmpty()) head += "Location: " + url(r.location.constData()).toEncoded() + "\r\n";
        if (r.sendLength)
            head += "Content-Length: " +
                    QByteArray::number(r.claimedLength >= 0 ? r.claimedLength : r.body.size()) + "\r\n";
        s->write(head + "Connection: close\r\n\r\n" + r.body);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

} // namespace velmo::test
