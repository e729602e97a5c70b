// A main frame over a folder of its own (Config/ with the shipped UI file and icons), real sockets and the
// test host, for tests of tabs, commands and exit.
#pragma once

#include "app/main_frame.h"
#include "app/paths.h"
#include "app/site_features.h"
#include "app/wire_features.h"
#include "platform/network.h"
#include "sites/options.h"
#include "term/connection_list.h"
#include "tests/platform/wait_for.h"
#include "tools/testhost/test_host.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmo::test {

inline std::string shippedDataFile(const char* name) {
    return std::string(VELMO_TEST_DATA_DIR) + "/../data/" + name;
}

struct FrameSetup {
    QTemporaryDir dir;
    AppPaths paths = pathsForExeDir(dir.path().toStdString());
    AppOptions options;
    PlatformNetwork network;
    testhost::TestHost host;
    ConnectionList list;
    SiteFeatures site; // the frame's address bar and favourites: outlive it
    std::unique_ptr<MainFrame> frame;

    explicit FrameSetup(bool withUi = true) {
        QDir().mkpath(QString::fromStdString(paths.configDir));
        if (withUi) {
            for (const char* f : {kUiFileName, kIconsFileName, kToolbarFileName})
                QFile::copy(QString::fromStdString(shippedDataFile(f)),
                            QString::fromStdString(paths.configDir + f));
        }
        applyResetOptions(options);
        list.network = &network;
        list.options = &options;
        list.keyboardDir = paths.keyboardDir;
    }
    ~FrameSetup() {
        frame.reset();
        destroyAllConnections(list);
    }

    // Builds the frame with the program's wiring and runs the view's start-up duties (UI file, timer).
    void makeFrame() {
        frame = std::make_unique<MainFrame>(options, paths, list);
        wireFeatures(*frame, site); // the program's wiring; tests replace what must not show a dialog
        frame->features().enterPassword = [] { return std::optional<std::string>(); };
        frame->resize(800, 600);
        frame->startViewDuties();
        frame->show();
    }
    void serve(testhost::Script script = {}) {
        std::string error;
        ASSERT_TRUE(host.start(std::move(script), 0, &error)) << error;
    }
    TermConnection* open(const std::string& name) {
        return openConnection(list, "127.0.0.1", name, std::to_string(host.port()), "");
    }
    // Opens connections to the test host and waits until all are connected.
    std::vector<TermConnection*> openConnected(std::initializer_list<const char*> names) {
        std::vector<TermConnection*> out;
        for (const char* n : names) out.push_back(open(n));
        EXPECT_TRUE(waitFor([&] {
            for (TermConnection* c : out)
                if (!c || !c->isConnected()) return false;
            return true;
        }));
        return out;
    }
    std::vector<QString> tabTexts() const {
        std::vector<QString> t;
        for (int i = 0; i < frame->tabCount(); ++i) t.push_back(frame->tabText(i));
        return t;
    }
    std::vector<TermConnection*> tabOrder() const {
        std::vector<TermConnection*> t;
        for (int i = 0; i < frame->tabCount(); ++i) t.push_back(frame->connectionAt(i));
        return t;
    }
};

struct FrameFixture : ::testing::Test, FrameSetup {
    explicit FrameFixture(bool withUi = true) : FrameSetup(withUi) {}
};

} // namespace velmo::test
