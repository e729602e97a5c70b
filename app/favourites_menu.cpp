/*
 * Turns the favourites file into nested popups in the menu bar and carries out what is picked
 * there. rebuild() reads the file into model_, makeMenus() builds the popups from it, and choose()
 * turns a command id back into an index into the same model_, so an id holds only until the next
 * rebuild. Adding a site writes the file and then rebuilds, which keeps menu and model in step.
 * Typed letters are matched against the strings stored on the actions, kind letter included, not
 * against the visible text.
 */
#include "app/favourites_menu.h"

#include "app/menus.h"
#include "common/big5_text.h"
#include "platform/qt_text.h"
#include "sites/file_io.h"
#include "sites/site_tree.h"

#include <QKeyEvent>
#include <QMenuBar>

namespace velmo {

namespace {

constexpr int kFavouritesPosition = 3;
constexpr size_t kMeasuredBytes = 40;

// An item is never wider than the first 40 bytes of its text (before any TAB): a longer one is cut with
// an ellipsis, so a long name cannot push the menu's columns off the screen.
QString cappedItemText(const std::string& big5, const QFontMetrics& metrics) {
    // Without a TAB, find() gives npos; the min turns that into the full length, so the head is
    // the whole text and the tail appended below is empty.
    const size_t tab = std::min(big5.find('\t'), big5.size());
    const std::string_view head = std::string_view(big5).substr(0, tab);
    if (head.size() <= kMeasuredBytes) return big5ToQString(big5);
    // The limit is a pixel width in this menu's font, measured on the head's first 40 bytes. The
    // ellipsis has to fit into it too, so somewhat less than those 40 bytes stays visible; the
    // part from the TAB on is added back uncut.
    const int width =
        metrics.horizontalAdvance(big5ToQString(head.substr(0, big5PrefixLength(head, kMeasuredBytes))));
    return metrics.elidedText(big5ToQString(head), Qt::ElideRight, width, Qt::TextShowMnemonic) +
           big5ToQString(big5.substr(tab));
}

} // namespace

// "sNews &Site" gives S and "aAdd" gives A. An "&" after the TAB or at the very end does not
// count, and a string with nothing after its kind letter gives a null character.
QChar menuCharacterOf(const QString& text) {
    const QString body = text.mid(1);
    const int tab = body.indexOf(QLatin1Char('\t'));
    const int amp = body.indexOf(QLatin1Char('&'));
    if (amp >= 0 && (tab < 0 || amp < tab) && amp + 1 < body.size()) return body[amp + 1];
    return body.isEmpty() ? QChar() : body[0];
}

// With 5 strings and 3 highlighted the order is 4, 0, 1, 2, 3, so the highlighted item itself
// comes last; with -1 it starts at 0. An empty list skips the loop, and with it the division by n.
std::vector<int> menuCharacterMatches(const QStringList& strings, int highlighted, QChar typed) {
    std::vector<int> matches;
    const int n = static_cast<int>(strings.size());
    for (int k = 1; k <= n; ++k) {
        const int i = (highlighted + k + n) % n;
        if (strings[i].isEmpty()) continue;
        const QChar c = menuCharacterOf(strings[i]);
        if (!c.isNull() && c.toCaseFolded() == typed.toCaseFolded()) matches.push_back(i);
    }
    return matches;
}

void FavouritesPopup::keyPressEvent(QKeyEvent* e) {
    const QString typed = e->text();
    if (typed.size() != 1 || !typed[0].isPrint() ||
        (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QMenu::keyPressEvent(e);
        return;
    }
    const QList<QAction*> items = actions();
    QStringList strings;
    for (QAction* a : items)
        strings << (a->isSeparator() ? QString() : a->property("velmoString").toString());
    const std::vector<int> matches =
        menuCharacterMatches(strings, static_cast<int>(items.indexOf(activeAction())), typed[0]);
    // A letter that matches nothing is swallowed here and does not reach QMenu's own key handling.
    if (matches.empty()) return;
    QAction* first = items[matches.front()];
    if (matches.size() == 1) {
        if (first->menu()) {
            setActiveAction(first);
            // The folder is made the active item first, because the Right key handed to QMenu
            // opens the submenu of whichever item is active.
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QMenu::keyPressEvent(&right);
        } else {
            first->trigger();
            close();
        }
    } else {
        // Since the scan starts after the highlighted item, pressing the same letter again moves
        // on to the next match and finally wraps around.
        setActiveAction(first);
    }
}

FavouritesMenuBuilder::FavouritesMenuBuilder(std::string favouritesPath, const std::vector<QPixmap>* icons,
                                             FavouritesActions actions)
    : path_(std::move(favouritesPath)), icons_(icons), actions_(std::move(actions)) {}

void FavouritesMenuBuilder::rebuild(QMenuBar* bar) {
    QMenu* current = topLevelPopup(bar, kFavouritesPosition);
    if (!current) return;
    // The fixed items' texts come from the UI file's menu the first time, and are kept from then on.
    if (!fixed_ || bar != bar_) {
        std::vector<std::string> texts;
        for (QAction* a : current->actions())
            if (!a->isSeparator() && !a->menu()) texts.push_back(qStringToBig5(a->text()));
        // When the popup in the bar is the one built here, its texts are not the UI file's and are
        // not read. On the first call menu_ is still null, so fixed_ is filled before it is
        // dereferenced below.
        if (current != menu_) fixed_ = fixedFavouriteStrings(texts);
    }
    bar_ = bar;
    model_ = buildFavouritesMenu(readWholeFile(path_, kMaxTreeFileBytes), *fixed_);
    menu_ = makeMenus(bar);
    replaceTopLevelPopup(bar, kFavouritesPosition, menu_);
    if (actions_.built) actions_.built(menu_);
}

// Walks the folders with a stack instead of recursion. The stack points into model_, which must
// not change meanwhile. Folders are filled in a different order than they are listed, but each
// submenu is already in its place in the parent by then.
QMenu* FavouritesMenuBuilder::makeMenus(QWidget* parent) {
    auto* top = new FavouritesPopup(parent);
    struct Pending {
        const FavouritesMenuNode* node;
        QMenu* menu;
    };
    std::vector<Pending> pending{{&model_.top, top}};
    auto icon = [this](int image) {
        return icons_ && static_cast<int>(icons_->size()) > image ? QIcon((*icons_)[image]) : QIcon();
    };
    while (!pending.empty()) {
        auto [node, menu] = pending.back();
        pending.pop_back();
        for (const FavouritesMenuNode& child : node->children) {
            if (child.kind == FavouritesMenuNode::Kind::Separator) {
                menu->addSeparator();
                continue;
            }
            const std::string& s = model_.strings[child.index];
            const QString text = cappedItemText(favouriteItemText(s), menu->fontMetrics());
            QAction* a = nullptr;
            if (child.kind == FavouritesMenuNode::Kind::Folder) {
                auto* sub = new FavouritesPopup(menu);
                sub->setTitle(text);
                sub->setIcon(icon(3));
                a = menu->addMenu(sub);
                pending.push_back({&child, sub});
            } else {
                a = menu->addAction(text);
                if (s[0] == 's') a->setIcon(icon(4));
                const int id = child.id;
                a->setData(id);
                // The popup is the context object, so the connection ends with it; the lambda
                // reaches actions_ through the builder, which must therefore outlive its popups.
                QObject::connect(a, &QAction::triggered, menu, [this, id] {
                    if (actions_.runCommand) actions_.runCommand(id);
                });
            }
            // Keeps the full string with its kind letter, which keyPressEvent() needs for
            // menuCharacterOf().
            a->setProperty("velmoString", big5ToQString(s));
            a->setData(a->menu() ? QVariant() : QVariant(child.id));
            a->setProperty("velmoIndex", child.index);
        }
    }
    return top;
}

void FavouritesMenuBuilder::addSite(int index) {
    if (!actions_.currentSiteLine) return;
    const std::optional<std::string> line = actions_.currentSiteLine();
    if (!line) return;
    // A file the reader would refuse is not written; neither that nor a failure is reported.
    const std::string bytes = favouritesFileWithAdded(model_, index, *line);
    if (bytes.size() <= kMaxTreeFileBytes) writeFileAtomically(path_, bytes);
    // Runs even when nothing was written, so the menu shows what the file really holds.
    if (bar_) rebuild(bar_);
}

// An id in the favourites range counts as handled even if no string belongs to it, so a stale id
// does nothing and is not offered elsewhere.
bool FavouritesMenuBuilder::choose(int id) {
    if (id == kTopLevelAddId) {
        if (const int i = topLevelAddIndex(model_); i >= 0) addSite(i);
        return true;
    }
    if (id < kFavouritesFirstId || id > kFavouritesLastId) return false;
    const int i = id - kFavouritesFirstId;
    if (i >= static_cast<int>(model_.strings.size()) || model_.strings[i].empty()) return true;
    const std::string prefix = favouritesTreePrefix(model_, i);
    switch (model_.strings[i][0]) {
    case 's':
        if (actions_.openSiteLine) actions_.openSiteLine(model_.strings[i], prefix);
        break;
    case 'a':
        addSite(i);
        break;
    // Passes the prefix without its last character. For an empty prefix the length wraps to npos,
    // and substr() still yields an empty string.
    case 'e':
        if (actions_.openSiteList) actions_.openSiteList(prefix.substr(0, prefix.size() - 1));
        break;
    case 'o':
        if (actions_.openSiteLine)
            for (int s : sitesBeside(model_, i)) actions_.openSiteLine(model_.strings[s], prefix);
        break;
    default:
        break;
    }
    return true;
}

} // namespace velmo
