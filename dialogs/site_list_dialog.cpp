/*
 * Shows the site tree in a dialog and carries out changes on the model first, then on the screen.
 * A command takes the selected node, alters tree_ and the settings files through helper functions,
 * sets modified_ and calls rebuildItems, which makes the tree items anew. Items point to their
 * nodes and items_ maps nodes to items, so a rebuild has to follow a change in the tree before
 * either is relied on again. commandEnabled decides what the selection allows, for buttons and
 * menu alike. Leaving the dialog passes through closeSteps, which writes a changed tree once.
 */
#include "dialogs/site_list_dialog.h"

#include "dialogs/drag_tree.h"
#include "dialogs/keymap_dialog.h"
#include "dialogs/site_sheet.h"
#include "platform/qt_text.h"
#include "sites/site_line.h"
#include "sites/site_tree_edit.h"
#include "term/endpoint.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <unordered_set>

namespace velmo {

namespace {

// Role under which an item keeps the address of its SiteNode: rebuildItems stores it and nodeOf
// reads it back.
constexpr int kNodeRole = Qt::UserRole;
constexpr int kItemHeight = 20;

// The ids serve as object names of the controls, as keys of buttons_ and as the argument of
// commandEnabled, so a button and its menu item share one rule. kPasteInto has a menu item but no
// button.
enum Control : int {
    kTree = 1016,
    kConnect = 1127,
    kClose = 2,
    kAddSite = 100,
    kDelete = 101,
    kAddFolder = 102,
    kEdit = 103,
    kAddFavourite = 104,
    kSearchEdit = 107,
    kCopy = 109,
    kAddHomepage = 110,
    kCut = 111,
    kPaste = 122,
    kPasteInto = 123,
    kFind = 1097,
    kSearchLabel = 1107,
    kHelpText = 1108,
};

// A folder's text is its name, while a site's text is name, tab, address, as editSite composes it.
// Name Board with address bbs.example is shown as both with two spaces between; without an address
// the name stands alone.
QString shownText(const SiteNode& node) {
    if (node.kind == SiteNodeKind::Folder) return big5ToQString(node.text);
    const QString address = big5ToQString(siteAddressOf(node.text));
    const QString name = big5ToQString(siteNameOf(node.text));
    return address.isEmpty() ? name : name + QStringLiteral("  ") + address;
}

} // namespace

QString nameProblem(const std::string& nameBig5) {
    switch (checkNodeName(nameBig5)) {
    case NameCheck::Ok:
        return {};
    case NameCheck::Empty:
        return QStringLiteral("名稱不可以是空白的。");
    case NameCheck::BadCharacter:
        return QStringLiteral("名稱不可以包含 /、\\、; 、跳格或換行字元，請換一個名稱。");
    case NameCheck::Reserved:
        return QStringLiteral("名稱不可以是「.」或「..」，請換一個名稱。");
    }
    return {};
}

SiteListDialog::SiteListDialog(SiteListContext context, const std::string& initialSelection, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    setWindowTitle(QStringLiteral("站台列表"));
    setObjectName(QString::number(kSiteListDialogId));
    setSizeGripEnabled(true);

    view_ = new DragTree(this);
    view_->setObjectName(QString::number(kTree));
    // Matches the one second that the help text below tells the user to wait over a folder.
    view_->setHoverDelay(1000);
    view_->canDrag = [this](QTreeWidgetItem* item) {
        const SiteNode* n = nodeOf(item);
        return n && !isRoot(*n);
    };
    view_->drop = [this](QTreeWidgetItem* s, QTreeWidgetItem* t, bool upward, bool copy) {
        SiteNode* source = nodeOf(s);
        SiteNode* target = nodeOf(t);
        if (source && target) drop(source, target, upward, copy);
    };
    // The Delete key does not pass through the button, so its enabled state has to be asked for
    // here.
    connect(view_, &DragTree::deletePressed, this, [this] {
        if (commandEnabled(kDelete)) deleteSelected();
    });
    connect(view_, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(view_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The command test and connectSelected both work on the current item, so the clicked one
        // is made current first.
        view_->setCurrentItem(item);
        if (commandEnabled(kConnect)) connectSelected();
    });

    // Creates a button and enters it in buttons_, where updateButtons and button() find it.
    // Auto-default is off so that Enter on a focused button is not taken as a click and reaches
    // keyPressEvent instead.
    auto makeButton = [this](int id, const QString& text, std::function<void()> run) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(run));
        buttons_[id] = b;
        return b;
    };
    search_ = new QLineEdit(this);
    search_->setObjectName(QString::number(kSearchEdit));
    auto* searchLabel = new QLabel(QStringLiteral("輸入關鍵字： (&N)"), this);
    searchLabel->setObjectName(QString::number(kSearchLabel));
    searchLabel->setBuddy(search_);

    auto* grid = new QGridLayout(this);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    grid->addLayout(searchRow, 0, 0);
    grid->addWidget(makeButton(kFind, QStringLiteral("尋找站台 (&F)"), [this] { search(); }), 0, 1);
    grid->addWidget(view_, 1, 0, 2, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(makeButton(kAddSite, QStringLiteral("新增站台 (&A)"), [this] { addSite(); }));
    side->addWidget(makeButton(kAddFolder, QStringLiteral("新增資料夾 (&L)"), [this] { addFolder(); }));
    side->addWidget(makeButton(kEdit, QStringLiteral("設定 (&E)"), [this] { editSelected(); }));
    side->addWidget(makeButton(kDelete, QStringLiteral("刪除 (&D)"), [this] { deleteSelected(); }));
    side->addSpacing(8);
    side->addWidget(makeButton(kCut, QStringLiteral("剪下 (&T)"), [this] { cutSelected(); }));
    side->addWidget(makeButton(kCopy, QStringLiteral("複製 (&O)"), [this] { copySelected(); }));
    side->addWidget(makeButton(kPaste, QStringLiteral("貼上 (&P)"), [this] { paste(false); }));
    side->addSpacing(8);
    side->addWidget(makeButton(kAddFavourite, QStringLiteral("加到我的最愛 (&F)"),
                               [this] { addToRoot(kFavouritesRoot); }));
    side->addWidget(
        makeButton(kAddHomepage, QStringLiteral("加到首頁 (&H)"), [this] { addToRoot(kHomepageRoot); }));
    auto* help =
        new QLabel(QStringLiteral("用滑鼠直接拖曳改變順序，按住 Ctrl 拖曳可以複製，右鍵選單尚有功能。 "
                                  "要將某站台或資料夾移到其他資料夾內，只要拖曳到目標資料夾上停留一秒，"
                                  "資料夾就會自動展開"),
                   this);
    help->setObjectName(QString::number(kHelpText));
    help->setWordWrap(true);
    help->setMaximumWidth(170);
    help->setMinimumHeight(help->fontMetrics().lineSpacing() * 7);
    side->addWidget(help);
    side->addStretch();
    grid->addLayout(side, 1, 1);

    auto* bottom = new QVBoxLayout;
    bottom->addWidget(makeButton(kConnect, QStringLiteral("連線 (&C)"), [this] { connectSelected(); }));
    bottom->addWidget(makeButton(kClose, QStringLiteral("關閉 (&X)"), [this] { reject(); }));
    grid->addLayout(bottom, 2, 1, Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    if (context_.icons && !context_.icons->empty()) setWindowIcon(QIcon(context_.icons->front()));
    buildTree();
    // The path comes from outside and may name a node that no longer exists; the favourites root
    // is then selected. rebuildItems opens the folders above the start node, and the line after it
    // opens the node itself.
    SiteNode* start = findByTreePath(tree_, initialSelection);
    if (!start) start = tree_.roots[kFavouritesRoot].get();
    rebuildItems(start);
    if (QTreeWidgetItem* item = itemOf(start)) item->setExpanded(true);
    view_->setFocus();

    resize(600, 500);
    openingSize_ = size();
    setMinimumSize(openingSize_); // never smaller than it opened
    if (const SavedPlacement* p = context_.placement) {
        // right and bottom lie one past the window, as closeSteps stores them. A saved 100 to 700
        // gives width 600. A placement smaller than the opening size or beyond 16384 either way is
        // passed over and the default size stays.
        const int w = p->right - p->left, h = p->bottom - p->top;
        if (w >= openingSize_.width() && h >= openingSize_.height() && w <= 16384 && h <= 16384)
            setGeometry(p->left, p->top, w, h);
    }
}

SiteListDialog::~SiteListDialog() = default;

void SiteListDialog::buildTree() {
    readSiteTree(tree_, context_.exeDir, context_.configDir);
}

QTreeWidgetItem* SiteListDialog::itemOf(const SiteNode* node) const {
    auto it = items_.find(node);
    return it == items_.end() ? nullptr : it->second;
}

// The pointer is good as long as the node lives. After a node is deleted its item must not be
// asked until rebuildItems has run.
SiteNode* SiteListDialog::nodeOf(const QTreeWidgetItem* item) const {
    return item ? static_cast<SiteNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

SiteNode* SiteListDialog::selectedNode() const {
    return nodeOf(view_->currentItem());
}

void SiteListDialog::selectNode(SiteNode* node) {
    // A node without an item leaves the selection as it was.
    if (QTreeWidgetItem* item = itemOf(node)) {
        view_->setCurrentItem(item);
        view_->scrollToItem(item);
    }
    updateButtons();
}

QPushButton* SiteListDialog::button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// The items follow the model after every change; folders stay open or closed as they were.
void SiteListDialog::rebuildItems(SiteNode* select) {
    // Must be read before view_->clear() destroys the items. The old keys may belong to nodes just
    // deleted, so they are compared as addresses here and not followed.
    std::unordered_set<const SiteNode*> expanded;
    for (const auto& [node, item] : items_)
        if (item->isExpanded()) expanded.insert(node);
    // Taken before items_ is emptied: the first build opens the roots, later ones restore what was
    // open.
    const bool first = items_.empty();
    // Clearing and refilling would otherwise fire currentItemChanged and run updateButtons on a
    // half-built tree. The buttons are brought up to date once, at the end.
    const QSignalBlocker block(view_);
    view_->clear();
    items_.clear();
    const std::vector<QPixmap>* icons = context_.icons;
    struct Pending {
        SiteNode* node;
        QTreeWidgetItem* parent;
    };
    // A stack replaces recursion. Entries are pushed last to first because the last one pushed is
    // taken first: children A, B go on as B, A, so A and what lies below it are built before B and
    // the order on screen is that of the model.
    std::vector<Pending> pending;
    for (int r = kSiteRootCount - 1; r >= 0; --r) pending.push_back({tree_.roots[r].get(), nullptr});
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(view_);
        item->setText(0, shownText(*node));
        item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
        item->setSizeHint(0, QSize(0, kItemHeight));
        const int image = nodeImage(*node);
        // An icon list shorter than the image number leaves the item without an icon.
        if (icons && static_cast<int>(icons->size()) > image) item->setIcon(0, QIcon((*icons)[image]));
        // A cut node is drawn greyed until it is pasted or the mark is removed, which is why
        // cutting and copying rebuild the items although the model is unchanged.
        if (node == clipboard_ && clipboardCut_)
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        items_[node] = item;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            pending.push_back({it->get(), item});
    }
    for (const auto& [node, item] : items_)
        if (first ? isRoot(*node) : expanded.count(node) > 0) item->setExpanded(true);
    // The folders above the selected node are opened even if they were closed before, so a node
    // just pasted or dropped is visible.
    if (select)
        for (const SiteNode* p = select->parent; p; p = p->parent)
            if (QTreeWidgetItem* item = itemOf(p)) item->setExpanded(true);
    if (QTreeWidgetItem* item = itemOf(select)) {
        view_->setCurrentItem(item);
        view_->scrollToItem(item);
    }
    updateButtons();
}

// Answers from the current selection and clipboard, and follows no state of its own. PH and PF
// hold for a direct child of the homepage or favourites root, not for nodes deeper down. Ids
// without a case, such as kAddSite and kFind, are allowed.
bool SiteListDialog::commandEnabled(int id) const {
    const SiteNode* sel = selectedNode();
    const SiteNode* home = tree_.roots[kHomepageRoot].get();
    const SiteNode* favs = tree_.roots[kFavouritesRoot].get();
    const bool R = sel && isRoot(*sel);
    const bool F = sel && sel->kind == SiteNodeKind::Folder;
    const bool PH = sel && sel->parent == home;
    const bool PF = sel && sel->parent == favs;
    switch (id) {
    case kConnect:
        return sel && !R && !F;
    case kAddFolder: // a folder past the depth the reader keeps would be lost at the next read
        // The depth tested is that of the folder which would receive the new one: the selected
        // folder, or the parent of a selected site. The homepage root takes no new folders.
        return sel && !PH && sel != home && folderDepth(F ? *sel : *sel->parent) < kMaxTreeDepth;
    case kAddFavourite:
        return sel && !R && !PF;
    case kAddHomepage:
        // Folders are refused here, unlike for the favourites above.
        return sel && !R && !PH && !F;
    case kEdit:
    case kDelete:
    case kCut:
    case kCopy:
        return sel && !R;
    case kPaste:
        return sel && clipboard_ &&
               !(clipboard_->kind == SiteNodeKind::Folder &&
                 (clipboard_ == home || clipboard_->parent == home));
    case kPasteInto:
        return commandEnabled(kPaste) && F;
    default:
        return true;
    }
}

void SiteListDialog::updateButtons() {
    for (auto& [id, b] : buttons_) b->setEnabled(commandEnabled(id));
}

void SiteListDialog::showMessage(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Information, caption.isEmpty() ? QStringLiteral("Velmo") : caption, text,
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText); // names of sites and files
    box.exec();
}

// Asks again after a refused name, offering what was typed so that it can be corrected. The checks
// run on the Big5 form because that is what the node will hold. `except` is the node being
// renamed, so keeping its own name is no clash; nullptr is for a new node.
std::optional<std::string> SiteListDialog::askNodeName(const QString& text, const SiteNode& parent,
                                                       const SiteNode* except) {
    QString typed = text;
    for (;;) {
        std::optional<QString> name = askName(typed, 0, this);
        if (!name) return std::nullopt;
        typed = *name;
        const std::string big5 = qStringToBig5(typed);
        QString problem = nameProblem(big5);
        if (problem.isEmpty() && nameTaken(parent, big5, except))
            problem = QStringLiteral("這裡已經有名為「%1」的項目，請換一個名稱。").arg(typed);
        if (problem.isEmpty()) return big5;
        showMessage(problem);
    }
}

void SiteListDialog::connectSelected() {
    // Enter arrives here from the search field as well, and there it means search, not connect.
    if (search_->hasFocus()) {
        search();
        return;
    }
    SiteNode* sel = selectedNode();
    if (!sel || sel->kind != SiteNodeKind::Site || !sel->parent) return;
    // The line and prefix are taken before closing. closeSteps then writes the tree ahead of
    // openSite, so the opened site meets files that are up to date; accept() comes last and its
    // own closeSteps call does nothing.
    const std::string line = siteLine(sel->text);
    const std::string prefix = treePath(*sel->parent) + ";";
    closeSteps();
    if (context_.openSite) context_.openSite(line, prefix);
    accept();
}

void SiteListDialog::addSite() {
    SiteNode* sel = selectedNode();
    if (!sel) sel = tree_.roots[kFavouritesRoot].get();
    SiteNode* parent = sel->kind == SiteNodeKind::Folder ? sel : sel->parent;
    // With a site at index 2 selected, the new one goes to index 3 of the same folder. With a
    // folder selected it goes inside, and SIZE_MAX is passed in place of an index.
    const size_t index = sel == parent ? SIZE_MAX : indexInParent(*sel) + 1;
    // A lone tab is a site with neither name nor address, a placeholder until the sheet is
    // accepted.
    SiteNode& added = addChild(*parent, SiteNodeKind::Site, "\t", index);
    rebuildItems(&added);
    // A cancelled or empty new site is taken out again and the earlier selection restored.
    // modified_ is set in editSite on success, so a cancelled attempt does not cause the tree to
    // be written.
    if (!editSite(added, true) || added.text == "\t") {
        deleteNodeWithFiles(added, false, context_.configDir);
        rebuildItems(sel);
    }
}

void SiteListDialog::addFolder() {
    SiteNode* sel = selectedNode();
    if (!sel || !commandEnabled(kAddFolder)) return;
    SiteNode* parent = sel->kind == SiteNodeKind::Folder ? sel : sel->parent;
    // The name is asked for before the node is made, so Cancel leaves the tree untouched.
    std::optional<std::string> name = askNodeName(QString(), *parent, nullptr);
    if (!name) return;
    const size_t index = sel == parent ? SIZE_MAX : indexInParent(*sel) + 1;
    SiteNode& added = addChild(*parent, SiteNodeKind::Folder, *name, index);
    markModified();
    rebuildItems(&added);
}

void SiteListDialog::editSelected() {
    SiteNode* sel = selectedNode();
    if (!sel || isRoot(*sel)) return;
    if (sel->kind == SiteNodeKind::Folder) {
        std::optional<std::string> name = askNodeName(big5ToQString(sel->text), *sel->parent, sel);
        if (!name) return;
        renameNodeWithFiles(*sel, *name, context_.configDir); // the sites below keep their settings
        markModified();
        rebuildItems(sel);
        return;
    }
    editSite(*sel, false);
}

// Runs the sheet on local copies and changes the node after OK. Returns false when the settings
// could not be loaded, the extra pages were refused, the sheet was cancelled or a new site was
// left empty; the node and its file are then as before.
bool SiteListDialog::editSite(SiteNode& node, bool isNew) {
    static const SiteSettings kBuiltInDefaults;
    const SiteSettings& defaults = context_.defaults ? *context_.defaults : kBuiltInDefaults;
    SiteSettings settings;
    copySettingsFrom(settings, defaults);
    // A new site starts from the defaults: a file left at its place belongs to no site.
    if (!isNew && !loadSiteSettings(settings, siteFilePath(node, context_.configDir), defaults)) return false;

    const AddressFields fields = addressFields(siteAddressOf(node.text));
    ConnectData data{big5ToQString(fields.address), big5ToQString(fields.port),
                     big5ToQString(siteNameOf(node.text))};
    CSiteSheet sheet(data, context_.hosts, this);
    SiteNode* parent = node.parent;
    // Installed on the sheet as its check; an empty text means the entries are acceptable. It
    // captures locals by reference, which holds because the sheet lives and runs inside this call.
    sheet.check = [&](const ConnectData& d) -> QString {
        if (d.name.isEmpty() && d.host.isEmpty()) return {}; // an empty new site is dropped again
        const std::string name = qStringToBig5(d.name);
        QString problem = nameProblem(name);
        if (!problem.isEmpty()) return problem;
        if (!addressIsAcceptable(qStringToBig5(d.host)) || !addressIsAcceptable(qStringToBig5(d.port)))
            return QStringLiteral("位址不可以包含跳格或換行字元。");
        if (nameTaken(*parent, name, &node))
            return QStringLiteral("這裡已經有名為「%1」的站台，請換一個名稱。").arg(d.name);
        return {};
    };
    // The pages are bound to the local `settings`, so what the user sets there is in it when the
    // sheet ends and is saved below.
    if (context_.addSitePages && !context_.addSitePages(sheet, settings)) return false;
    const int result = context_.runSheet ? context_.runSheet(sheet) : sheet.exec();
    if (result != QDialog::Accepted) return false;

    const ConnectData d = sheet.connectPage()->data();
    std::string text =
        d.name.isEmpty() && d.host.isEmpty()
            ? std::string("\t")
            : qStringToBig5(d.name) + "\t" + addressFromFields(qStringToBig5(d.host), qStringToBig5(d.port));
    if (isNew && text == "\t") return false;
    // A new node has no settings file yet, so its text is simply set; a renamed one has a file to
    // take along.
    if (isNew)
        node.text = std::move(text);
    else
        renameNodeWithFiles(node, std::move(text), context_.configDir);
    // The path is asked for after the text has changed, so the settings go to the place that
    // belongs to the new name.
    saveSiteSettings(settings, siteFilePath(node, context_.configDir), defaults);
    markModified();
    rebuildItems(&node);
    return true;
}

void SiteListDialog::deleteSelected() {
    SiteNode* sel = selectedNode();
    if (!sel || isRoot(*sel)) return;
    if (QMessageBox::question(this, QStringLiteral("確認"),
                              QStringLiteral("您是否確定要刪除此項目?\n(此動作無法復原!)"),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Has to come before the deletion, while both nodes can still be read. It also covers a
    // clipboard node lying somewhere below the deleted folder.
    if (clipboard_ && isInside(*clipboard_, *sel)) clipboard_ = nullptr; // a node that is gone
    SiteNode* parent = sel->parent;
    const size_t index = indexInParent(*sel);
    deleteNodeWithFiles(*sel, true, context_.configDir);
    markModified();
    // Selects what moved into the gap, or the new last child. Of A, B, C, deleting B (index 1)
    // selects C, now at 1; deleting C (index 2) leaves two children and min(2, 1) selects B. An
    // emptied folder is selected itself.
    SiteNode* next = parent->children.empty()
                         ? parent
                         : parent->children[std::min(index, parent->children.size() - 1)].get();
    rebuildItems(next);
}

void SiteListDialog::removeCutMark() {
    clipboard_ = nullptr;
    clipboardCut_ = false;
}

// The node stays in the tree until it is pasted; cutting marks it and nothing more, so closing the
// dialog first loses nothing.
void SiteListDialog::cutSelected() {
    SiteNode* sel = selectedNode();
    if (!sel || isRoot(*sel)) return;
    removeCutMark();
    clipboard_ = sel;
    clipboardCut_ = true;
    rebuildItems(sel);
}

// Remembers the node, not its contents: the copy is made at paste time, with changes made to the
// node in between.
void SiteListDialog::copySelected() {
    SiteNode* sel = selectedNode();
    if (!sel || isRoot(*sel)) return;
    removeCutMark();
    clipboard_ = sel;
    rebuildItems(sel);
}

void SiteListDialog::paste(bool intoFolder) {
    SiteNode* target = selectedNode();
    if (!target || !clipboard_ || !commandEnabled(intoFolder ? kPasteInto : kPaste)) return;
    SiteNode* parent = target;
    // Pasting on a root, or into a folder, makes the target the parent. Otherwise the node goes
    // behind the target as its sibling: target at index 2 gives index 3.
    size_t index = SIZE_MAX;
    if (!isRoot(*target) && !intoFolder) {
        parent = target->parent;
        index = indexInParent(*target) + 1;
    }
    SiteNode* source = clipboard_;
    if (clipboardCut_ && source == target) { // pasting a cut node onto itself leaves it where it is
        removeCutMark();
        rebuildItems(target);
        return;
    }
    // Stops a folder from becoming its own descendant, which would cut it off from the tree. The
    // clipboard is kept, so another target can be tried.
    if (isInside(*parent, *source)) {
        showMessage(QStringLiteral("無法將資料夾貼到它自己裡面。"));
        return;
    }
    // A cut node moves with its settings files.
    SiteNode* placed = clipboardCut_ ? moveNodeWithFiles(*source, *parent, index, context_.configDir)
                                     : copyNodeWithFiles(*source, *parent, index, context_.configDir);
    // A paste uses up the clipboard, for a copy as well as a cut; a second copy needs a new copy
    // command.
    removeCutMark();
    markModified();
    // If no node came back, the selection stays on the target.
    rebuildItems(placed ? placed : target);
}

void SiteListDialog::addToRoot(SiteRoot root) {
    SiteNode* sel = selectedNode();
    if (!sel || !commandEnabled(root == kFavouritesRoot ? kAddFavourite : kAddHomepage)) return;
    // The copy goes to the end of the root's list while the selection stays on the original.
    if (copyNodeWithFiles(*sel, *tree_.roots[root], SIZE_MAX, context_.configDir)) markModified();
    rebuildItems(sel);
}

void SiteListDialog::search() {
    const std::string keyword = qStringToBig5(search_->text());
    // The search is given the selected node as its starting point, so the selection made by one
    // hit feeds the next search. The const_cast is sound because the nodes belong to this dialog's
    // own non-const tree_.
    if (const SiteNode* found = searchTree(tree_, selectedNode(), keyword)) {
        selectNode(const_cast<SiteNode*>(found));
        return;
    }
    showMessage(QStringLiteral("找不到 ") + search_->text(), QStringLiteral("搜尋結果"));
}

void SiteListDialog::drop(SiteNode* source, SiteNode* target, bool upward, bool copy) {
    if (isRoot(*source)) return;
    SiteNode* parent = target->parent;
    if (target->kind == SiteNodeKind::Folder) {
        // Over a folder a drop can mean inside it or beside it, so the user is asked; dismissing
        // the menu gives 0 and cancels the drop. Over a site there is no question.
        const int choice = context_.chooseDropPlace ? context_.chooseDropPlace(QCursor::pos()) : [&] {
            QMenu menu(this);
            menu.addAction(QStringLiteral("到此資料夾下 (&F)"))->setData(kDropIntoFolder);
            menu.addAction(QStringLiteral("到此位置 (&P)"))->setData(kDropAtPlace);
            QAction* chosen = menu.exec(QCursor::pos());
            return chosen ? chosen->data().toInt() : 0;
        }();
        if (choice == 0) return;
        // A root has no parent to place something beside it, so both answers mean into the root.
        parent = choice == kDropIntoFolder || isRoot(*target) ? target : target->parent;
    }
    // Dragging upward places the node before the target, downward behind it. A target at index 2
    // gives 2 or 3. Inside a folder upward means the first place, index 0.
    size_t index;
    if (upward)
        index = target == parent ? 0 : indexInParent(*target);
    else
        index = target == parent ? SIZE_MAX : indexInParent(*target) + 1;
    if (isInside(*parent, *source)) {
        showMessage(QStringLiteral("無法將資料夾移到它自己裡面。"));
        return;
    }
    SiteNode* placed = copy ? copyNodeWithFiles(*source, *parent, index, context_.configDir)
                            : moveNodeWithFiles(*source, *parent, index, context_.configDir);
    if (!placed) return;
    markModified();
    rebuildItems(placed);
}

void SiteListDialog::contextMenuEvent(QContextMenuEvent* e) {
    // The event's position is relative to the dialog, while itemAt expects viewport coordinates.
    // Off the items no menu appears.
    QTreeWidgetItem* item = view_->itemAt(view_->viewport()->mapFromGlobal(e->globalPos()));
    if (!item) return;
    // Must precede the menu: the enabling of its entries and the commands they run go by the
    // current item.
    view_->setCurrentItem(item);
    QMenu menu(this);
    auto add = [&](int id, const QString& text, std::function<void()> run) {
        QAction* a = menu.addAction(text);
        a->setEnabled(id == kAddSite || commandEnabled(id));
        connect(a, &QAction::triggered, this, std::move(run));
    };
    add(kAddSite, QStringLiteral("新增站台到目前位置 (&N)"), [this] { addSite(); });
    add(kAddFolder, QStringLiteral("新增資料夾到目前位置 (&U)"), [this] { addFolder(); });
    add(kEdit, QStringLiteral("設定 (&M)"), [this] { editSelected(); });
    menu.addSeparator();
    add(kCut, QStringLiteral("剪下 (&T)"), [this] { cutSelected(); });
    add(kCopy, QStringLiteral("複製 (&C)"), [this] { copySelected(); });
    add(kPaste, QStringLiteral("貼上到此位置 (&P)"), [this] { paste(false); });
    add(kPasteInto, QStringLiteral("貼上到此資料夾內 (&F)"), [this] { paste(true); });
    add(kDelete, QStringLiteral("刪除 (&D)"), [this] { deleteSelected(); });
    menu.addSeparator();
    add(kAddFavourite, QStringLiteral("加到我的最愛 (&F)"), [this] { addToRoot(kFavouritesRoot); });
    add(kAddHomepage, QStringLiteral("加到首頁 (&H)"), [this] { addToRoot(kHomepageRoot); });
    menu.exec(e->globalPos());
}

// No button here is a default one, so Enter is handled by hand; connectSelected decides between
// connecting and searching. Other keys, Escape among them, keep QDialog's handling.
void SiteListDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        connectSelected();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Runs once, guarded by closed_, because connectSelected calls it early and done() calls it again.
// Changes made to the tree after the first run would not be written.
void SiteListDialog::closeSteps() {
    if (closed_) return;
    closed_ = true;
    if (modified_) {
        writeSiteTree(tree_, context_.exeDir, context_.configDir);
        // Told after the write, so a listener that reads the files finds the new tree.
        if (context_.treeSaved) context_.treeSaved();
    }
    const SiteNode* sel = selectedNode();
    closingSelection_ = sel ? treePath(*sel) : std::string();
    if (SavedPlacement* p = context_.placement) {
        const QRect g = geometry();
        p->showState = 1;
        p->left = g.left();
        p->top = g.top();
        // QRect::right() would be one less than left plus width. For left 100 and width 600 it
        // gives 699, which the constructor would read as width 599 and reject as below a 600 wide
        // opening size; the sum gives 700.
        p->right = g.left() + g.width();
        p->bottom = g.top() + g.height();
    }
}

// accept() and reject() both end here, and so do Escape and the window's close through reject(),
// so the tree is written whichever way the dialog is left. The steps come before the base call,
// while the window still has its selection and geometry.
void SiteListDialog::done(int result) {
    closeSteps();
    QDialog::done(result);
}

} // namespace velmo
