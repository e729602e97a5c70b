/*
 * Lets the user pick a foreground, a background and blink, and sends them to the current
 * connection as an ANSI colour sequence. Button clicks and send-menu items leave as command ids
 * through the frame's runCommand, and command() turns such ids into the bar's actions. A choice
 * updates the bar's state first, then applies the resulting attribute to the current connection's
 * document. Sending builds text from that same state and needs a live connection. Both paths hand
 * the keyboard back to the terminal view.
 */
#include "app/color_bar.h"

#include "app/command_ids.h"
#include "app/main_frame.h"
#include "sites/options.h"
#include "term/ansi_document.h"
#include "term/ansi_export.h"
#include "term/connection_list.h"
#include "term/sender.h"
#include "view/term_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QWidgetAction>

namespace velmo {

namespace {

// The red channel sits in the lowest byte, then green, then blue: 0x0000FF is pure red and
// 0xFF0000 pure blue.
QColor qColour(uint32_t ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

constexpr int kColourItemWidth = 50, kColourItemHeight = 16;
constexpr int kColourItemMargin = 2; // room for the highlight around the item
// Added to the table index to make an item's data and subtracted again after the choice: index 3
// travels as 13.
constexpr int kFirstColourItem = 10;

// One item of a colour pop-up: the colour filling 50 x 16 pixels inside a black frame, so that white
// shows on a white menu. The menu keeps the mouse (the item is transparent to it), so hovering, clicking
// and the keys choose as with any menu item; the item only paints.
class ColourItem : public QWidget {
public:
    ColourItem(QMenu* menu, QAction* action, uint32_t ref)
        : QWidget(menu), menu_(menu), action_(action), colour_(qColour(ref)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kColourItemWidth + 2 * kColourItemMargin, kColourItemHeight + 2 * kColourItemMargin);
        // The item gets no mouse events of its own, so the menu's signal drives the repaint. Each
        // item listens, because the one losing the highlight has to redraw as well as the one
        // gaining it.
        connect(menu, &QMenu::hovered, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect item(kColourItemMargin, kColourItemMargin, kColourItemWidth, kColourItemHeight);
        if (menu_->activeAction() == action_) p.fillRect(rect(), palette().color(QPalette::Highlight));
        // Painted from the outside in: the black covers the highlight inside the margin, then the
        // colour covers the black except for a one-pixel edge, leaving 48 x 14 of colour.
        p.fillRect(item, Qt::black);
        p.fillRect(item.adjusted(1, 1, -1, -1), colour_);
    }

private:
    QMenu* menu_;
    QAction* action_;
    QColor colour_;
};

} // namespace

std::string colourSendText(ColorSend kind, int foreground, int background, bool blink,
                           std::string_view escReplacement) {
    // A connection may have its own text standing for ESC; an empty one means the real ESC byte.
    std::string out = escReplacement.empty() ? std::string("\x1b") : std::string(escReplacement);
    out += '[';
    // Out-of-range values are treated differently: a foreground of 20 is held at 15, while a
    // background of 9 wraps to 1.
    const int fg = std::clamp(foreground, 0, 15), bg = background & 7;
    switch (kind) {
    case ColorSend::Full: {
        const uint8_t to = colourBarAttribute(fg, bg, blink);
        // An invented previous attribute with the opposite of every foreground and background bit
        // in `to`, so neither colour can look unchanged to the delta.
        const auto from = static_cast<uint8_t>(~to & (kAttrForegroundMask | kAttrBackgroundMask));
        // The prefix is already in `out`, possibly with the replacement text, so the delta's own
        // would double it.
        out += sgrDelta(from, to).substr(2); // without its ESC "["
        break;
    }
    case ColorSend::ForegroundOnly:
        // Bright colours are the dark ones plus the bold parameter. Foreground 12 with blink gives
        // "5;1;34m": 12 is at least 8, and 12 & 7 is 4.
        if (blink) out += "5;";
        if (fg >= 8) out += "1;";
        out += std::to_string(30 + (fg & 7)) + "m";
        break;
    case ColorSend::BackgroundOnly:
        out += std::to_string(40 + bg) + "m";
        break;
    case ColorSend::Reset:
        // An SGR sequence without parameters counts as 0, which resets the attributes.
        out += "m";
        break;
    }
    return out;
}

// One channel above 128 is enough for a black caption, so pure red gets black; a channel of
// exactly 128 does not count.
bool captionIsBlack(uint32_t ref) {
    return (ref & 0xFF) > 128 || ((ref >> 8) & 0xFF) > 128 || ((ref >> 16) & 0xFF) > 128;
}

ColorBarButton::ColorBarButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
}

void ColorBarButton::setColour(uint32_t colorRef) {
    colour_ = colorRef;
    update();
}

QSize ColorBarButton::sizeHint() const {
    // Measures the same two characters that paintEvent draws; a longer caption is cut, not given
    // more room.
    return {std::max(fontMetrics().horizontalAdvance(text().left(2)) + 16, 40), 22};
}

void ColorBarButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    p.fillRect(rect(), qColour(colour_));
    p.drawPrimitive(QStyle::PE_Frame, opt);
    if (isDown()) {
        p.setPen(palette().color(QPalette::Dark));
        // drawRect's outline reaches one pixel past the given size, so the rectangle is shrunk to
        // keep the right and bottom edges visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.setPen(captionIsBlack(colour_) ? Qt::black : Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text().left(2));
}

ColorBar::ColorBar(MainFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setObjectName(QStringLiteral("143"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    foregroundButton_ = new ColorBarButton(QStringLiteral("前景"), this);
    foregroundButton_->setObjectName(QStringLiteral("328"));
    backgroundButton_ = new ColorBarButton(QStringLiteral("背景"), this);
    backgroundButton_->setObjectName(QStringLiteral("329"));
    blinkBox_ = new QCheckBox(QStringLiteral("閃爍"), this);
    blinkBox_->setObjectName(QStringLiteral("330"));
    blinkBox_->setFocusPolicy(Qt::NoFocus);
    sendButton_ = new QPushButton(QStringLiteral("送出"), this);
    sendButton_->setObjectName(QStringLiteral("331"));
    sendButton_->setFocusPolicy(Qt::NoFocus);
    arrowButton_ = new QPushButton(QStringLiteral("▼"), this);
    arrowButton_->setObjectName(QStringLiteral("332"));
    arrowButton_->setFocusPolicy(Qt::NoFocus);
    arrowButton_->setFixedWidth(16);
    for (QWidget* w : std::initializer_list<QWidget*>{foregroundButton_, backgroundButton_, blinkBox_,
                                                      sendButton_, arrowButton_})
        row->addWidget(w);

    auto route = [this](QAbstractButton* b, int id) {
        connect(b, &QAbstractButton::clicked, this, [this, id] { frame_.runCommand(id); });
    };
    route(foregroundButton_, cmd::ColourForeground);
    route(backgroundButton_, cmd::ColourBackground);
    // The box has already flipped its own tick when this arrives; toggleBlink flips blink_ and
    // sets the tick to match. setChecked does not emit clicked, so this cannot loop.
    route(blinkBox_, cmd::ColourBlink);
    route(sendButton_, cmd::ColourSend);
    route(arrowButton_, cmd::ColourSendMenu);

    sendMenu_ = new QMenu(this);
    auto addSend = [this](const QString& text, int id) {
        QAction* a = sendMenu_->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { frame_.runCommand(id); });
    };
    addSend(QStringLiteral("只送出前景色彩"), cmd::ColourSendForeground);
    addSend(QStringLiteral("只送出背景色彩"), cmd::ColourSendBackground);
    addSend(QStringLiteral("送出色彩還原碼"), cmd::ColourSendReset);
    connect(sendMenu_, &QMenu::aboutToShow, this, [this] { frame_.updateMenu(sendMenu_); });

    const uint32_t* table = frame_.options().colorTable;
    foregroundButton_->setColour(table[foreground_]);
    backgroundButton_->setColour(table[background_]);
    updateControls();
}

uint8_t ColorBar::attribute() const {
    return colourBarAttribute(foreground_, background_, blink_);
}

// With `run` false this only tells whether the id belongs to the bar. True means the id was
// recognised, not that something happened: a send without a connection still returns true.
bool ColorBar::command(int id, bool run) {
    switch (id) {
    case cmd::ColourForeground:
        if (run) popupColours(true);
        return true;
    case cmd::ColourBackground:
        if (run) popupColours(false);
        return true;
    case cmd::ColourBlink:
        if (run) toggleBlink();
        return true;
    case cmd::ColourSend:
        if (run) send(ColorSend::Full);
        return true;
    case cmd::ColourSendMenu:
        if (run) popupSendMenu();
        return true;
    case cmd::ColourSendForeground:
        if (run) send(ColorSend::ForegroundOnly);
        return true;
    case cmd::ColourSendBackground:
        if (run) send(ColorSend::BackgroundOnly);
        return true;
    case cmd::ColourSendReset:
        if (run) send(ColorSend::Reset);
        return true;
    default:
        return false;
    }
}

void ColorBar::popupColours(bool foreground) {
    QMenu menu(this);
    // The foreground offers the whole table, the background only the first 8 entries, matching the
    // range chooseBackground accepts.
    const int count = foreground ? kColorTableSize : 8;
    const uint32_t* table = frame_.options().colorTable;
    for (int i = 0; i < count; ++i) {
        auto* a = new QWidgetAction(&menu);
        a->setDefaultWidget(new ColourItem(&menu, a, table[i]));
        a->setData(kFirstColourItem + i);
        menu.addAction(a);
    }
    QWidget* under = foreground ? static_cast<QWidget*>(foregroundButton_) : backgroundButton_;
    // exec blocks until the menu closes, and `chosen` belongs to that menu, so it must be read
    // before this function returns.
    QAction* chosen = menu.exec(under->mapToGlobal(QPoint(0, under->height())));
    // Closed without a choice: colours, document and focus are left as they are.
    if (!chosen) return;
    const int index = chosen->data().toInt() - kFirstColourItem;
    if (foreground)
        chooseForeground(index);
    else
        chooseBackground(index);
}

void ColorBar::afterChoice() {
    frame_.activateWindow();
    frame_.view()->setFocus();
}

void ColorBar::chooseForeground(int index) {
    // The new index must be stored before attribute() is called below, since that reads the
    // members.
    foreground_ = std::clamp(index, 0, kColorTableSize - 1);
    foregroundButton_->setColour(frame_.options().colorTable[foreground_]);
    afterChoice();
    if (TermConnection* c = frame_.connections().currentConnection)
        applyColourToDocument(*c, ColourPart::Foreground, attribute());
}

void ColorBar::chooseBackground(int index) {
    background_ = std::clamp(index, 0, 7);
    backgroundButton_->setColour(frame_.options().colorTable[background_]);
    afterChoice();
    if (TermConnection* c = frame_.connections().currentConnection)
        applyColourToDocument(*c, ColourPart::Background, attribute());
}

void ColorBar::toggleBlink() {
    blink_ = !blink_;
    blinkBox_->setChecked(blink_);
    frame_.view()->setFocus();
    if (TermConnection* c = frame_.connections().currentConnection)
        applyColourToDocument(*c, ColourPart::Blink, attribute());
}

void ColorBar::popupSendMenu() {
    sendMenu_->exec(sendButton_->mapToGlobal(QPoint(0, sendButton_->height())));
    // Runs after a dismissed menu too, so the view gets the keyboard back either way.
    afterChoice();
}

void ColorBar::send(ColorSend kind) {
    TermConnection* c = frame_.connections().currentConnection;
    // Checked here as well as through the disabled buttons, because the command can also arrive by
    // id.
    if (!c || !c->isConnected()) return;
    afterChoice();
    sendData(*c, colourSendText(kind, foreground_, background_, blink_, c->settings.escReplacement));
}

// Only the sending controls depend on the connection; colours and blink stay usable because they
// also act on the document. The bar calls this itself only while being built, so a later change of
// tab or connection shows after another call.
void ColorBar::updateControls() {
    const TermConnection* c = frame_.connections().currentConnection;
    const bool connected = c && c->isConnected();
    sendButton_->setEnabled(connected);
    arrowButton_->setEnabled(connected);
    blinkBox_->setChecked(blink_);
}

} // namespace velmo
