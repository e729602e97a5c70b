// The ANSI colour bar (dialog bar 143): foreground (328), background (329), blink (330), send (331) and
// the drop-down of send choices (332: cmd::ColourSendForeground foreground only, cmd::ColourSendBackground
// background only, cmd::ColourSendReset reset). It colours the current document's new text and selection, or
// sends colour codes to a connected host.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>

class QCheckBox;
class QPushButton;
class QMenu;

namespace velmo {

class MainFrame;

enum class ColorSend : uint8_t { Full, ForegroundOnly, BackgroundOnly, Reset };

// What a send writes: the ESC replacement (ESC itself when it is empty), "[" and the codes.
std::string colourSendText(ColorSend kind, int foreground, int background, bool blink,
                           std::string_view escReplacement);
// Captions on a colour are black when any of its red, green or blue values is above 128.
bool captionIsBlack(uint32_t colorRef);

// Foreground and background buttons: filled with their colour, the first two characters of the caption.
class ColorBarButton : public QAbstractButton {
    Q_OBJECT
public:
    ColorBarButton(const QString& caption, QWidget* parent);
    void setColour(uint32_t colorRef);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t colour_ = 0;
};

class ColorBar : public QWidget {
    Q_OBJECT
public:
    explicit ColorBar(MainFrame& frame, QWidget* parent = nullptr);

    int foreground() const { return foreground_; }
    int background() const { return background_; }
    bool blink() const { return blink_; }
    uint8_t attribute() const;

    // Commands 328-332 and cmd::ColourSendForeground-cmd::ColourSendReset; true when the command is the
    // bar's. Runs only when `run`.
    bool command(int id, bool run);
    // Choices made in the pop-ups (the tests choose without them).
    void chooseForeground(int index);
    void chooseBackground(int index);
    void toggleBlink();
    void send(ColorSend kind);
    // Enabled state of the send buttons and the blink mark, from the frame's rules.
    void updateControls();

private:
    void popupColours(bool foreground);
    void popupSendMenu();
    void afterChoice();

    MainFrame& frame_;
    int foreground_ = 7;
    int background_ = 0;
    bool blink_ = false;
    ColorBarButton* foregroundButton_ = nullptr;
    ColorBarButton* backgroundButton_ = nullptr;
    QCheckBox* blinkBox_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPushButton* arrowButton_ = nullptr;
    QMenu* sendMenu_ = nullptr;
};

} // namespace velmo
