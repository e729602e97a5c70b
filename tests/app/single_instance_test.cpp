#include "app/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velmo {
namespace {

struct Running {
    int allowMultiple = 0;
    int locked = 0;
    std::vector<QString> opened;
    int fronts = 0;
    InstanceServer server{InstanceHandlers{
        [this](int which) {
            return which == kQueryAllowsMultiple ? allowMultiple : which == kQueryLocked ? locked : 0;
        },
        [this](const QString& t) { opened.push_back(t); },
        [this] { ++fronts; },
    }};
};

// A second start on its own thread while this one runs the first instance's event loop.
HandOver secondStart(const QString& name, const QString& commandLine, int timeoutMs = kInstanceTimeoutMs) {
    std::atomic<bool> done = false;
    HandOver result = HandOver::NoTarget;
    std::thread t([&] {
        result = handToRunningInstance(name, commandLine, timeoutMs);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.join();
    QCoreApplication::processEvents();
    return result;
}

struct SingleInstance : ::testing::Test {
    QTemporaryDir dir;
    QString name = dir.filePath("Velmo");
};

TEST_F(SingleInstance, HandsTheCommandLineToTheRunningInstance) {
    Running first;
    ASSERT_TRUE(first.server.listen(name));
    EXPECT_EQ(secondStart(name, "telnet://host:222/"), HandOver::HandedOver);
    EXPECT_EQ(first.opened, std::vector<QString>{"telnet://host:222/"});
    EXPECT_EQ(first.fronts, 1);

    // Text is passed as it stands: quotes, spaces and Chinese included.
    const QString odd = QStringLiteral("\"C:\\a b\\站台.ans\"");
    EXPECT_EQ(secondStart(name, odd), HandOver::HandedOver);
    EXPECT_EQ(first.opened.back(), odd);
}

TEST_F(SingleInstance, EmptyCommandLineOnlyBringsTheWindowForward) {
    Running first;
    ASSERT_TRUE(first.server.listen(name));
    EXPECT_EQ(secondStart(name, ""), HandOver::HandedOver);
    EXPECT_TRUE(first.opened.empty());
    EXPECT_EQ(first.fronts, 1);
}

TEST_F(SingleInstance, AllowingSeveralOrBeingLockedStartsASeparateInstance) {
    for (int which : {kQueryAllowsMultiple, kQueryLocked}) {
        SCOPED_TRACE(which);
        Running first;
        (which == kQueryAllowsMultiple ? first.allowMultiple : first.locked) = 1;
        ASSERT_TRUE(first.server.listen(name));
        EXPECT_EQ(secondStart(name, "host"), HandOver::NoTarget);
        EXPECT_TRUE(first.opened.empty());
        EXPECT_EQ(first.fronts, 0);
    }
}

TEST_F(SingleInstance, NoOrHungInstanceIsNoTarget) {
    EXPECT_EQ(handToRunningInstance(name, "host", 300), HandOver::NoTarget);

    // Accepts at the socket level but never answers: this thread does not run its event loop.
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(name));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(handToRunningInstance(name, "host", 300), HandOver::NoTarget);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(SingleInstance, TheNameIsTakenOverOnlyFromAGoneInstance) {
    Running first;
    ASSERT_TRUE(first.server.listen(name));
    Running second;
    EXPECT_FALSE(second.server.listen(name));

    const QString stale = dir.filePath("Stale");
    {
        QFile f(stale); // what a crashed instance leaves behind
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Running third;
    EXPECT_TRUE(third.server.listen(stale));
    EXPECT_EQ(secondStart(stale, "x"), HandOver::HandedOver);
    EXPECT_EQ(third.opened, std::vector<QString>{"x"});
}

TEST_F(SingleInstance, OnlyTheUserCanReachTheSocket) {
    Running first;
    ASSERT_TRUE(first.server.listen(name));
    const QFileDevice::Permissions p = QFileInfo(name).permissions();
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther));
}

TEST_F(SingleInstance, MalformedRequestsAreDroppedWithoutOpeningAnything) {
    Running first;
    ASSERT_TRUE(first.server.listen(name));
    const QByteArray requests[] = {
        QByteArray("O\xff\xff\xff\xff", 5) + "telnet://x", // longer than any hand-over
        QByteArray("Z"), QByteArray("O\x05\0\0\0abc", 8),  // cut short, then the peer goes
    };
    for (const QByteArray& r : requests) {
        QLocalSocket s;
        s.connectToServer(name);
        ASSERT_TRUE(s.waitForConnected(1000));
        s.write(r);
        s.waitForBytesWritten(1000);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        s.abort();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(first.opened.empty());
    EXPECT_EQ(first.fronts, 0);
    // And it still answers afterwards.
    EXPECT_EQ(secondStart(name, "ok"), HandOver::HandedOver);
    EXPECT_EQ(first.opened, std::vector<QString>{"ok"});
}

// When no runtime folder can be had (XDG_RUNTIME_DIR unset and its stand-in in the shared temporary folder
// taken by something else), the name must not fall back to a folder that every user can write to, where
// someone else could be listening under it first.
TEST(SingleInstanceName, StaysInAFolderOnlyTheUserCanWriteAndLeavesTheUsersFolderAlone) {
    // The cache folder missing (made here, the user's alone) or already there as the user had it.
    for (const int existing : {0, 0755}) {
        SCOPED_TRACE(existing);
        QTemporaryDir shared, home;
        ASSERT_EQ(chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
        const passwd* user = getpwuid(getuid());
        ASSERT_NE(user, nullptr);
        QFile squatter(shared.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name)));
        ASSERT_TRUE(squatter.open(QIODevice::WriteOnly)); // a file where the runtime folder would go
        const QByteArray cache = QFile::encodeName(home.filePath(".cache"));
        if (existing) {
            ASSERT_EQ(::mkdir(cache.constData(), 0700), 0);
            ASSERT_EQ(chmod(cache.constData(), static_cast<mode_t>(existing)), 0);
        }

        const char* variables[] = {"XDG_RUNTIME_DIR", "TMPDIR", "HOME", "XDG_CACHE_HOME"};
        std::vector<QByteArray> saved;
        for (const char* v : variables) saved.push_back(qgetenv(v));
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString name = defaultInstanceName();
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved[i].isNull())
                qunsetenv(variables[i]);
            else
                qputenv(variables[i], saved[i]);

        const QFileInfo folder(QFileInfo(name).absolutePath());
        EXPECT_TRUE(folder.isDir()) << name.toStdString();
        EXPECT_EQ(folder.ownerId(), getuid()) << name.toStdString();
        EXPECT_FALSE(folder.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
            << name.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(cache.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, existing ? static_cast<mode_t>(existing) : 0700u);
    }
}

} // namespace
} // namespace velmo
