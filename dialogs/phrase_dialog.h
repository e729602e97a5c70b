// Dialog 159, the quick-send phrases: pages on tabs, the phrases of a page with their shortcuts, editing
// in place, and the file configDir + "FUS" written when the dialog closes after a change.
#pragma once

#include "sites/options.h"
#include "term/phrases.h"

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolButton;
class QTreeWidget;

namespace velmo {

class HotkeyEdit;

inline constexpr int kPhraseDialogId = 159;
inline constexpr int kPhrasePageNameMaxChars = 64;

class CPhraseDlg : public QDialog {
    Q_OBJECT
public:
    // Reads `fusPath` now; `placement` is restored on opening and written back on closing.
    CPhraseDlg(std::string fusPath, SavedPlacement& placement, QWidget* parent = nullptr);

    // After "送出 (&O)": the phrase that was selected (an empty text when none was).
    const std::optional<Phrase>& chosen() const { return chosen_; }
    // Anything was changed (the file was then written on closing).
    bool changed() const { return changed_; }
    const std::vector<PhrasePage>& pages() const { return pages_; }

    QTabBar* pageTabs() const { return tabs_; }                   // 1014
    QTreeWidget* phraseList() const { return list_; }             // 1017
    QPlainTextEdit* textEdit() const { return text_; }            // 1116
    QCheckBox* notationBox() const { return notation_; }          // 1096
    QCheckBox* ansiBox() const { return ansi_; }                  // 1095
    HotkeyEdit* keyField() const { return key_; }                 // 1090
    QPushButton* addButton() const { return add_; }               // 3, 112 while saving
    QPushButton* modifyButton() const { return modify_; }         // 1100, 112 while saving
    QPushButton* deleteButton() const { return delete_; }         // 1072, 113 while editing
    QPushButton* newPageButton() const { return newPage_; }       // 1099
    QPushButton* renamePageButton() const { return renamePage_; } // 1101
    QPushButton* deletePageButton() const { return deletePage_; } // 1098
    QToolButton* pageLeftButton() const { return pageLeft_; }     // spin 1109
    QToolButton* pageRightButton() const { return pageRight_; }
    QToolButton* phraseUpButton() const { return phraseUp_; } // spin 1135
    QToolButton* phraseDownButton() const { return phraseDown_; }
    QPushButton* sendButton() const { return send_; }   // 1
    QPushButton* closeButton() const { return close_; } // 2
    bool editing() const { return mode_ != Mode::Browse; }
    int currentPage() const;
    int selectedPhrase() const; // -1: none

    // Esc while editing cancels the edit and keeps the dialog open.
    void reject() override;
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { Browse, Adding, Modifying };

    void showPage(int page, int select = 0);
    void fillList();
    void showSelected();
    void updateButtons();
    void enterEditing(Mode mode);
    void leaveEditing();
    void onAddOrSave(bool modifyButton);
    void onDeleteOrCancel();
    void save();
    void onNewPage();
    void onRenamePage();
    void onDeletePage();
    void movePage(int by);
    void movePhrase(int by);
    void sendSelected();
    void sizeColumns();

    std::string path_;
    SavedPlacement& placement_;
    std::vector<PhrasePage> pages_;
    std::optional<Phrase> chosen_;
    bool changed_ = false;
    Mode mode_ = Mode::Browse;

    QTabBar* tabs_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QCheckBox* notation_ = nullptr;
    QCheckBox* ansi_ = nullptr;
    HotkeyEdit* key_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* modify_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* newPage_ = nullptr;
    QPushButton* renamePage_ = nullptr;
    QPushButton* deletePage_ = nullptr;
    QToolButton* pageLeft_ = nullptr;
    QToolButton* pageRight_ = nullptr;
    QToolButton* phraseUp_ = nullptr;
    QToolButton* phraseDown_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace velmo
