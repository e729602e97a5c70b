// Dialog 131 "站台列表": the three roots of the site tree to browse, search, add to, edit, rearrange by
// dragging, cut, copy and paste in, and to connect from. The tree is read when the dialog opens and the
// three files are written when it closes after a change; settings files follow their sites at once.
#pragma once

#include "sites/options.h"
#include "sites/site_tree.h"

#include <QDialog>
#include <QPixmap>
#include <QStringList>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace velmo {

class CSiteSheet;
class DragTree;

inline constexpr int kSiteListDialogId = 131;
// Commands of the drop menu offered over a folder.
inline constexpr int kDropIntoFolder = 32898, kDropAtPlace = 32899;

struct SiteListContext {
    std::string exeDir;
    std::string configDir;
    const SiteSettings* defaults = nullptr; // the options' default site
    QStringList hosts;                      // the address history without ports, for the sheet
    const std::vector<QPixmap>* icons = nullptr;
    SavedPlacement* placement = nullptr; // applied on opening, captured on closing
    // Connecting: the site line ("s" + text) and its folder's tree path followed by ";".
    std::function<void(const std::string& line, const std::string& treePrefix)> openSite;
    // After the files were written.
    std::function<void()> treeSaved;
    // The pages after "連線" in the sheet of a site (its options, its automatic replies), bound to the
    // settings that OK then writes to the site's file. False: the site is not edited (the program
    // password its replies need was refused).
    std::function<bool(CSiteSheet& sheet, SiteSettings& settings)> addSitePages;
    // The drop menu over a folder: kDropIntoFolder, kDropAtPlace or 0 (dismissed). Empty: a popup menu.
    std::function<int(const QPoint& globalPos)> chooseDropPlace;
    // Runs the sheet; empty: exec(). Tests answer it here.
    std::function<int(CSiteSheet& sheet)> runSheet;
};

class SiteListDialog : public QDialog {
    Q_OBJECT
public:
    SiteListDialog(SiteListContext context, const std::string& initialSelection, QWidget* parent = nullptr);
    ~SiteListDialog() override;

    // The tree path of the node selected when the dialog closed (empty when none).
    const std::string& closingSelection() const { return closingSelection_; }
    bool treeModified() const { return modified_; }

    SiteTree& tree() { return tree_; }
    DragTree* treeView() const { return view_; }
    QTreeWidgetItem* itemOf(const SiteNode* node) const;
    SiteNode* nodeOf(const QTreeWidgetItem* item) const;
    SiteNode* selectedNode() const;
    void selectNode(SiteNode* node);
    const SiteNode* clipboardNode() const { return clipboard_; }

    QPushButton* button(int id) const; // 1127, 2, 100, 102, 103, 101, 111, 109, 122, 104, 110, 1097
    QLineEdit* searchEdit() const { return search_; }

    // The commands of the buttons and the menu.
    void connectSelected();
    void addSite();
    void addFolder();
    void editSelected();
    void deleteSelected();
    void cutSelected();
    void copySelected();
    void paste(bool intoFolder);
    void addToRoot(SiteRoot root);
    void search();
    void drop(SiteNode* source, SiteNode* target, bool upward, bool copy);
    // The enabling of buttons and menu items for the selection.
    bool commandEnabled(int id) const;

    void done(int result) override;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildTree();
    void rebuildItems(SiteNode* select);
    void updateButtons();
    void closeSteps();
    void markModified() { modified_ = true; }
    // The name dialog until the name is one a node may have, or Cancel.
    std::optional<std::string> askNodeName(const QString& text, const SiteNode& parent,
                                           const SiteNode* except);
    bool editSite(SiteNode& node, bool isNew);
    void removeCutMark();
    void showMessage(const QString& text, const QString& caption = {});

    SiteListContext context_;
    SiteTree tree_;
    DragTree* view_ = nullptr;
    QLineEdit* search_ = nullptr;
    std::unordered_map<int, QPushButton*> buttons_;
    std::unordered_map<const SiteNode*, QTreeWidgetItem*> items_;
    SiteNode* clipboard_ = nullptr;
    bool clipboardCut_ = false;
    bool modified_ = false;
    bool closed_ = false;
    std::string closingSelection_;
    QSize openingSize_;
};

// Why a typed name is refused, or an empty text.
QString nameProblem(const std::string& nameBig5);

} // namespace velmo
