// A connection list wired to fake network services and a window side that behaves like the frame (its
// screen and list events in one fake): tabs in a row, closing a tab selects the one that takes its place
// (the one before it when it was the last) and hands the connection back to the engine.
#pragma once

#include "sites/options.h"
#include "term/auto_reply.h"
#include "term/connection_list.h"
#include "tests/term/fake_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace velmo::test {

struct FrameEvents final : ScreenEvents, ListEvents {
    ConnectionList* list = nullptr;
    std::vector<TermConnection*> tabs;
    std::vector<std::string> addresses; // address history, in the order given
    std::vector<std::string> recent;    // the last list reported
    int invalidateAllCount = 0, resizedCount = 0, scrolledCount = 0, closeTabCalls = 0;
    uint8_t held = 0;
    std::function<void(TermConnection&)> onCloseTab; // inspects the connection as the frame sees it
    std::function<void(TermConnection&)> onBell;

    bool isCurrent(const TermConnection& c) const override { return list->currentConnection == &c; }
    void addTab(TermConnection& c) override { tabs.push_back(&c); }
    void closeTab(TermConnection& c) override {
        ++closeTabCalls;
        if (onCloseTab) onCloseTab(c);
        auto it = std::find(tabs.begin(), tabs.end(), &c);
        if (it == tabs.end()) return;
        size_t index = static_cast<size_t>(it - tabs.begin());
        tabs.erase(it);
        if (index == tabs.size() && index > 0) --index;
        if (list->currentConnection == &c) makeCurrent(*list, tabs.empty() ? nullptr : tabs[index]);
        closeConnection(*list, c);
    }
    void bell(TermConnection& c) override {
        if (onBell) onBell(c);
    }
    void invalidateAll(TermConnection&) override { ++invalidateAllCount; }
    void bufferResized(TermConnection&) override { ++resizedCount; }
    void viewScrolled(TermConnection&) override { ++scrolledCount; }
    void addressConnected(const std::string& a) override { addresses.push_back(a); }
    void recentConnectionsChanged(const std::vector<std::string>& e) override { recent = e; }
    uint8_t shiftCtrlState() const override { return held; }
};

struct ConnectionFixture : ::testing::Test {
    AppOptions options;
    FakeNetwork net;
    FrameEvents frame;
    ConnectionList list;
    std::filesystem::path dir;

    ConnectionFixture() {
        dir = std::filesystem::temp_directory_path() /
              ("velmo_conn_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "keyboard");
        frame.list = &list;
        list.network = &net;
        list.options = &options;
        list.events = &frame;
        list.screenEvents = &frame;
        list.keyboardDir = (dir / "keyboard").string() + "/";
    }
    ~ConnectionFixture() override {
        destroyAllConnections(list);
        std::filesystem::remove_all(dir);
    }

    std::string sitePath(const std::string& name) const { return (dir / name).string(); }
    void writeSite(const std::string& path, const SiteSettings& s) {
        ASSERT_TRUE(saveSiteSettings(s, path, options.defaultSite));
    }
    // A site file "Locked" whose one reply is protected under "secret"; returns its path.
    std::string writeProtectedSite(SiteSettings s = {}) {
        ByteWriter w;
        std::string password = "secret";
        EXPECT_TRUE(writeAutoReplies(w, {{"login:", "*guest", 1, 0}}, password, {}));
        s.autoReplyBytes = w.bytes;
        const std::string path = sitePath("Locked");
        writeSite(path, s);
        return path;
    }

    TermConnection& open(const std::string& address, const std::string& port = "23",
                         const std::string& name = "site", const std::string& path = "") {
        TermConnection* c = openConnection(list, address, name, port, path);
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // A connection to a numeric address that the host has accepted.
    TermConnection& openConnected(const std::string& name = "site", const std::string& path = "") {
        TermConnection& c = open("127.0.0.1", "23", name, path);
        net.last()->connected(0);
        EXPECT_EQ(c.state(), ConnectionState::Connected);
        return c;
    }
    bool alive(const TermConnection* c) { return findLive(list, c) != nullptr; }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick(list);
    }
    std::string topLine(const TermConnection& c) const { return lineText(c, c.screen.firstScreenLine); }
    std::string lineText(const TermConnection& c, int index) const {
        LineRef l = c.screen.line(index);
        std::string s(reinterpret_cast<const char*>(l.chars()), static_cast<size_t>(c.screen.columns));
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

} // namespace velmo::test
