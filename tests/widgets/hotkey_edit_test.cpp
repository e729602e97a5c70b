/*
 * Drives a HotkeyEdit with synthetic Qt events and checks the combination it shows and stores. Key
 * presses and releases are written as Step lists, which a Field sends straight to its widget while
 * counting the keyCaptured signals and noting the text shown at each one. The main test is a
 * table, one row per key sequence. The other two cover losing focus and text that arrives by
 * routes other than key presses, such as an input method or the clipboard.
 */
#include "widgets/hotkey_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <vector>

// Readable failures.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace velmo {
namespace {

// One key event to send. The defaults let a plain press be written with just its type and key.
struct Step {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool autoRepeat = false;
};

// The modifiers here are what Qt reports along with the event. Most rows press Ctrl, Shift or Alt
// as a step of its own and leave m empty, so the field has to remember what is held.
Step down(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return {QEvent::KeyPress, key, m};
}
Step up(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return {QEvent::KeyRelease, key, m};
}
// A press flagged as auto-repeat, as Qt delivers while a key stays down. The field must not count
// it as a new capture.
Step repeat(int key) {
    return {QEvent::KeyPress, key, Qt::NoModifier, true};
}
const Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

// A widget under test with a recorder on its signal. The connected lambda holds this, so a Field
// has to stay where it was built.
struct Field {
    HotkeyEdit edit;
    int captured = 0;
    QString textWhenCaptured;

    explicit Field(uint8_t mask = kDefaultAcceptedKeys) {
        edit.setAcceptedKeys(mask);
        QObject::connect(&edit, &HotkeyEdit::keyCaptured, [this] {
            ++captured;
            textWhenCaptured = edit.text();
        });
    }
    // sendEvent delivers the event before it returns, so the field's state can be checked right
    // after without an event loop. The text argument stays empty, so a shown letter must come from
    // the key code. Acceptance is checked even for keys the field has no use for, such as
    // VolumeUp.
    void send(const Step& s) {
        QKeyEvent e(s.type, s.key, s.modifiers, QString(), s.autoRepeat);
        QApplication::sendEvent(&edit, &e);
        EXPECT_TRUE(e.isAccepted());
    }
    void send(const std::vector<Step>& steps) {
        for (const Step& s : steps) send(s);
    }
};

// The expected modifier bits are 0x04 Shift, 0x08 Ctrl, 0x10 Alt and 0x40 keypad. The mask decides
// which of them may be part of a combination, and 0x80 in it lets Backspace alone be a key instead
// of clearing the field.
TEST(HotkeyEdit, CapturesCombinationsByTheMaskAndItsRules) {
    struct Case {
        const char* what;
        uint8_t mask;
        std::vector<Step> steps;
        const char* text; // UTF-8
        uint8_t modifiers;
        uint16_t key;
        int captured;
    };
    // 0xCC is 0x80 + 0x40 + 0x08 + 0x04. Alt (0x10) is missing, so Alt+A is captured as plain A.
    const uint8_t keyMapMask = 0xCC;
    const Case cases[] = {
        {"nothing yet", 0x1C, {}, "無", 0, 0, 0},
        {"Ctrl+Shift+F5",
         0x1C,
         {down(Qt::Key_Control), down(Qt::Key_Shift), down(Qt::Key_F5)},
         "Ctrl+Shift+F5",
         0x0C,
         116,
         1},
        {"a held modifier shows", 0x1C, {down(Qt::Key_Control)}, "Ctrl+", 0x08, 0, 0},
        {"releasing it goes back to empty",
         0x1C,
         {down(Qt::Key_Control), up(Qt::Key_Control)},
         "無",
         0,
         0,
         0},
        {"releasing after the capture keeps it",
         0x1C,
         {down(Qt::Key_Control), down(Qt::Key_F5), up(Qt::Key_F5), up(Qt::Key_Control)},
         "Ctrl+F5",
         0x08,
         116,
         1},
        {"the next key starts over",
         0x1C,
         {down(Qt::Key_Control), down(Qt::Key_F5), up(Qt::Key_F5), up(Qt::Key_Control), down(Qt::Key_F6)},
         "F6",
         0,
         117,
         2},
        {"a repeating key keeps its combination",
         0x1C,
         {down(Qt::Key_Control), down(Qt::Key_F5), repeat(Qt::Key_F5), repeat(Qt::Key_Control)},
         "Ctrl+F5",
         0x08,
         116,
         1},
        {"Alt with the default mask", 0x1C, {down(Qt::Key_Alt), down(Qt::Key_A)}, "Alt+A", 0x10, 65, 1},
        {"Alt not taken by the key map mask",
         keyMapMask,
         {down(Qt::Key_Alt), down(Qt::Key_A)},
         "A",
         0,
         65,
         1},
        {"Shift not taken", 0x18, {down(Qt::Key_Shift), down(Qt::Key_A)}, "A", 0, 65, 1},
        {"Backspace alone clears", 0x1C, {down(Qt::Key_Backspace)}, "無", 0, 0, 0},
        {"Backspace clears a captured key", 0x1C, {down(Qt::Key_F2), down(Qt::Key_Backspace)}, "無", 0, 0, 1},
        {"Ctrl+Backspace is a key",
         0x1C,
         {down(Qt::Key_Control), down(Qt::Key_Backspace)},
         "Ctrl+Backspace",
         0x08,
         8,
         1},
        {"Backspace alone is a key with 0x80", keyMapMask, {down(Qt::Key_Backspace)}, "Backspace", 0, 8, 1},
        {"keypad Up without the keypad bit in the mask", 0x1C, {down(Qt::Key_Up, kKeypad)}, "Up", 0, 38, 1},
        {"keypad Up with it", keyMapMask, {down(Qt::Key_Up, kKeypad)}, "Num Up", 0x40, 38, 1},
        {"arrow-block Up with it", keyMapMask, {down(Qt::Key_Up)}, "Up", 0, 38, 1},
        {"keypad Delete with Shift",
         keyMapMask,
         {down(Qt::Key_Shift), down(Qt::Key_Delete, kKeypad | Qt::ShiftModifier)},
         "Shift+Num Del",
         0x44,
         46,
         1},
        {"keypad digit", 0x1C, {down(Qt::Key_3, kKeypad)}, "Num 3", 0, 99, 1},
        {"shifted symbol is its key",
         0x1C,
         {down(Qt::Key_Shift), down(Qt::Key_Exclam, Qt::ShiftModifier)},
         "Shift+1",
         0x04,
         0x31,
         1},
        {"Tab", 0x1C, {down(Qt::Key_Tab)}, "Tab", 0, 9, 1},
        {"Shift+Tab",
         0x1C,
         {down(Qt::Key_Shift), down(Qt::Key_Backtab, Qt::ShiftModifier)},
         "Shift+Tab",
         4,
         9,
         1},
        {"Enter", 0x1C, {down(Qt::Key_Return)}, "Enter", 0, 13, 1},
        {"Esc", 0x1C, {down(Qt::Key_Escape)}, "Esc", 0, 27, 1},
        {"a letter shows as the key, not as typed text", 0x1C, {down(Qt::Key_A)}, "A", 0, 65, 1},
        {"a key with no code changes nothing",
         0x1C,
         {down(Qt::Key_Shift), down(Qt::Key_VolumeUp)},
         "Shift+",
         4,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new field for each row, so that a modifier left held by one sequence can't leak into
        // the next.
        Field f(c.mask);
        f.send(c.steps);
        EXPECT_EQ(f.edit.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(f.edit.modifiers(), c.modifiers);
        EXPECT_EQ(f.edit.key(), c.key);
        EXPECT_EQ(f.captured, c.captured);
        // A row that ends cleared has no final key to compare with: F2 then Backspace counts one
        // capture, but its text was F2 while the field now shows the empty text.
        if (c.captured && c.key) {
            EXPECT_EQ(f.textWhenCaptured, QString::fromUtf8(c.text))
                << "the text is shown before the owner hears";
        }
    }
}

TEST(HotkeyEdit, LosingFocusWithoutAKeyEmptiesTheField) {
    Field held;
    held.send(down(Qt::Key_Control));
    // Once the focus is gone, the release of Ctrl goes to another widget. The field therefore has
    // to forget held modifiers here, or the F3 below would read Ctrl+F3.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&held.edit, &out);
    EXPECT_EQ(held.edit.text(), QString::fromUtf8("無"));
    EXPECT_EQ(held.edit.modifiers(), 0);
    // Ctrl is no longer counted when a key follows.
    held.send(down(Qt::Key_F3));
    EXPECT_EQ(held.edit.text(), "F3");

    // A finished combination outlives the loss of focus, even though neither of its keys was
    // released.
    Field captured;
    captured.send({down(Qt::Key_Control), down(Qt::Key_F5)});
    QApplication::sendEvent(&captured.edit, &out);
    EXPECT_EQ(captured.edit.text(), "Ctrl+F5");
}

TEST(HotkeyEdit, TypedPastedAndComposedTextNeverStays) {
    Field f;
    // Setting a combination from code shows it but is no capture, so the owner gets no signal for
    // its own change.
    f.edit.setCombination(0x08, 116);
    EXPECT_EQ(f.edit.text(), "Ctrl+F5");
    EXPECT_EQ(f.captured, 0);

    // Committed input method text comes in an event of its own, not as a key press, so ignoring
    // typed characters is not enough to keep it out.
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("中"));
    QApplication::sendEvent(&f.edit, &composed);
    EXPECT_EQ(f.edit.text(), "Ctrl+F5");

    QApplication::clipboard()->setText("pasted");
    // With everything selected, a paste that got through would replace the whole text and be
    // noticed.
    f.edit.selectAll();
    f.edit.paste();
    EXPECT_EQ(f.edit.text(), "Ctrl+F5");

    // The field claims every key, so no shortcut of its window fires.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_S, Qt::AltModifier);
    // The event starts out as not accepted, so the check below passes only when the field accepts
    // it.
    override.ignore();
    QApplication::sendEvent(&f.edit, &override);
    EXPECT_TRUE(override.isAccepted());

    f.edit.clearCombination();
    EXPECT_EQ(f.edit.text(), QString::fromUtf8("無"));
    EXPECT_FALSE(f.edit.hasKey());
}

} // namespace
} // namespace velmo
