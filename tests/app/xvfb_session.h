// What every test of the real program on a virtual X display needs: Xvfb on a display number it picks
// itself (-displayfd, so tests running at the same time never share one), and the program copied into
// a folder of its own so that its Config/ starts empty.
#pragma once

#include "app/paths.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <iostream>

namespace velmo::test {

// The X client program of these tests (tests/xvfb_client): screenshots and typed keys.
inline QString xvfbClientPath() {
    return QStringLiteral(VELMO_BIN_DIR) + QStringLiteral("/velmo-xvfb-client");
}

// Runs an X client (xdotool, xclip, this test binary as a screenshot taker) to its end, at most 15 s;
// its standard output. `ok`: it finished and exited with 0.
inline QString runClient(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                         bool* ok = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool finished = p.waitForFinished(15000);
    if (!finished) p.kill(), p.waitForFinished();
    if (ok) *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

class XvfbServer {
public:
    // Empty display() when Xvfb is missing or did not start; the caller skips.
    XvfbServer() {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) return;
        // A server that named its display may still have died or not take clients: it has to take one first.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QString display = start(xvfb);
            if (!display.isEmpty() && takesAClient(display)) {
                display_ = display;
                return;
            }
            std::cerr << "Xvfb " << display.toStdString()
                      << " is not usable: " << server_.readAllStandardError().toStdString() << '\n';
            stop();
        }
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const QString& display() const { return display_; }
    // The environment of an X client on this display: xcb, and a runtime folder of the test's own, so
    // that the program's single-instance socket never meets another test's.
    QProcessEnvironment clientEnvironment(const QString& runtimeDir) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        return env;
    }

private:
    // The display a new server names once it listens; empty when it did not start.
    QString start(const QString& xvfb) {
        // -noreset: by default the server starts over when its last client leaves, and a client connecting
        // meanwhile is refused; xdotool's short visits do that while the program is still starting.
        server_.start(xvfb,
                      {"-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(5000)) return {};
        QByteArray number;
        while (!number.endsWith('\n') && server_.state() == QProcess::Running &&
               server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput();
        bool ok = false;
        const int n = number.trimmed().toInt(&ok);
        return ok ? QStringLiteral(":%1").arg(n) : QString();
    }
    bool takesAClient(const QString& display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        bool ok = false;
        runClient(xvfbClientPath(), {QStringLiteral("ping")}, env, &ok);
        return ok && server_.state() == QProcess::Running;
    }
    void stop() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill(), server_.waitForFinished();
    }

    QProcess server_;
    QString display_;
};

// A screenshot of the whole display into `file`; false when none was written.
inline bool grabDisplay(const QProcessEnvironment& env, const QString& file) {
    bool ok = false;
    runClient(xvfbClientPath(), {QStringLiteral("shot"), file}, env, &ok);
    return ok;
}

// Copies the built program and the data files it needs at start into `dir`; false when one is missing.
inline bool copyProgramInto(const QTemporaryDir& dir, const QString& binDir) {
    for (const char* f : {"velmo", kUiFileName, kIconsFileName, kToolbarFileName})
        if (!QFile::copy(binDir + "/" + f, dir.filePath(f))) return false;
    return QFile(dir.filePath("velmo")).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
}

} // namespace velmo::test
