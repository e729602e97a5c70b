// A TermView in a small offscreen window showing one connection, with a record of what it paints.
#pragma once

#include "term/connection_list.h"
#include "term/interpreter.h"
#include "term/term_connection.h"
#include "tests/view/view_fixture.h"
#include "view/term_view.h"
#include "view/view_events.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <memory>
#include <string_view>

namespace velmo::test {

// Records the regions of the viewport's paint events.
struct PaintSpy : QObject {
    // Union of the regions of the paint events since the last clear(), in viewport coordinates.
    // Repeated painting of one cell shows up only in paints.
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        // Returning true would swallow the event, and the viewport would never paint.
        return false;
    }
    void clear() {
        painted = QRegion();
        paints = 0;
    }
};

// Takes the full size on each call, so no caller sees a short write. Bytes pile up in sent until a
// test clears it.
struct RecordingTransport : Transport {
    std::string sent;
    size_t send(const uint8_t* data, size_t size) override {
        sent.append(reinterpret_cast<const char*>(data), size);
        return size;
    }
};

struct ViewFixture {
    // Declared before the view because the view reads and writes this very object: tests change it
    // after construction and read fitted font sizes back from it. Members die in reverse order, so
    // it outlives the view.
    AppOptions options = defaultOptions();
    std::unique_ptr<TermView> view;
    std::unique_ptr<TermViewEvents> events;
    TermConnection connection;
    RecordingTransport transport;
    PaintSpy spy;

    explicit ViewFixture(int columns = 40, int rows = 24, int scrollback = 72,
                         ConnectionState state = ConnectionState::Connected) {
        options.defaultSite.showScrollbar = 0;
        view = std::make_unique<TermView>(options);
        events = std::make_unique<TermViewEvents>(*view);
        enterState(connection, state);
        connection.settings.columns = static_cast<uint16_t>(columns);
        connection.settings.rows = static_cast<uint16_t>(rows);
        // Counts the lines of the whole buffer, the visible rows included: 72 lines with 24 rows
        // leave 48 lines above the live screen. Like columns and rows, it has to be set before the
        // screen is allocated.
        connection.settings.scrollbackLines = scrollback;
        connection.settings.showScrollbar = 0;
        connection.events = events.get();
        connection.transport = &transport;
        allocateConnectionScreen(connection);
        view->viewport()->installEventFilter(&spy);
    }

    // Shows the view with a client area of exactly `client` (default: the text block) and lets it paint.
    void show(QSize client = QSize()) {
        view->showConnection(&connection);
        // A default QSize is -1 by -1 and counts as empty, and so does one with a zero side. Such
        // a size becomes columns times cell width by rows times cell height, which leaves no
        // margins.
        if (client.isEmpty())
            client = QSize(connection.screen.columns * view->metrics().cellWidth,
                           connection.screen.rows * view->metrics().cellHeight);
        resizeClient(client);
        view->show();
        settle();
    }

    void resizeClient(QSize client) {
        // The frame takes its width on both sides, so it is added twice for the viewport to get
        // the requested size.
        const int frame = 2 * view->frameWidth();
        view->resize(client + QSize(frame, frame));
        settle();
    }

    void focus() {
        view->activateWindow();
        view->setFocus();
        settle();
    }

    static void settle() {
        // Handling one event can post another, such as a paint after a resize, so a single pass
        // may not be enough.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // Received bytes, interpreted as the telnet layer would hand them over.
    void feed(std::string_view bytes) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        interpret(connection, p, p + bytes.size());
    }

    QImage client() { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Column and row count from 0 within the view, while cursor sequences count from 1: ESC[2;3H
    // addresses cell(2, 1). A larger `cells` widens the rectangle to the right only.
    QRect cell(int column, int row, int cells = 1) const {
        QRect r = view->cellRect(column, row);
        r.setWidth(cells * r.width());
        return r;
    }
};

} // namespace velmo::test
