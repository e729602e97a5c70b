// The interface through which the connection list reaches the window's tab row and its connect
// histories, and asks for the held Shift and Ctrl keys. The list holds one; the frame implements it;
// tests record calls. Defaults do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

struct TermConnection;

// Images of a connection's tab (the frame's image list).
enum TabImage : uint8_t {
    kTabConnected = 0,
    kTabDisconnected = 1,
    kTabNewData = 2,
    kTabBell = 5,
    kTabDocument = 6,
    kTabConnecting = 7,
};

struct ListEvents {
    virtual ~ListEvents() = default;

    // Tabs. The engine calls these from term/connection_list.cpp, never from inside a transport's call.
    // A new tab at the end of the row, titled with the connection's name and showing c.tabImage.
    virtual void addTab(TermConnection&) {}
    // The connection became current (makeCurrent): select its tab, show it. Re-entering makeCurrent
    // with the same connection from here is harmless.
    virtual void tabSelected(TermConnection&) {}
    virtual void tabImageChanged(TermConnection&) {}
    // The frame's close-tab command: removes the tab, picks the next current one and calls
    // closeConnection. Asked only after the socket or timer handler that wants it has returned.
    virtual void closeTab(TermConnection&) {}

    // A connection succeeded: its address text (host, or host:port when the port is not 23) goes to the
    // address bar history; the recent-connections list (newest first, at most 10) has changed.
    virtual void addressConnected(const std::string& /*address*/) {}
    virtual void recentConnectionsChanged(const std::vector<std::string>& /*entries*/) {}

    // Shift (4) and Ctrl (8) as held right now: they pick the key map's Enter entry for sent text.
    virtual uint8_t shiftCtrlState() const { return 0; }
};

} // namespace velmo
