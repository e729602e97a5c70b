// The favourites menu (top-level position 3): the favourites file as popups of sites and folders with
// their icons, each folder ending with its add, open-all and edit items, and the menu character rule
// (the "&" letter, else the first letter) that also serves the connection history menu.
#pragma once

#include "sites/favourites_strings.h"

#include <QMenu>
#include <QPixmap>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenuBar;

namespace velmo {

// The mnemonic of a menu string (its kind letter first): the character after the first "&" before a
// TAB, else the first character after the letter.
QChar menuCharacterOf(const QString& text);
// Items whose mnemonic is `typed` (case ignored), scanned once starting after `highlighted` (-1: none)
// and wrapping around; separators are left out by the caller as empty strings.
std::vector<int> menuCharacterMatches(const QStringList& strings, int highlighted, QChar typed);

// A popup whose typed letters follow the rule above: one match runs its item, several highlight the
// first of them.
class FavouritesPopup : public QMenu {
    Q_OBJECT
public:
    explicit FavouritesPopup(QWidget* parent = nullptr) : QMenu(parent) {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

struct FavouritesActions {
    std::function<void(const std::string& line, const std::string& treePrefix)> openSiteLine;
    // "s" name TAB host[":" port] of the current connection; nothing without one or for a document.
    std::function<std::optional<std::string>()> currentSiteLine;
    // The site list opened on a tree path.
    std::function<void(const std::string& selection)> openSiteList;
    std::function<void(int command)> runCommand;
    // Each new popup, once it is in the bar.
    std::function<void(QMenu* menu)> built;
};

class FavouritesMenuBuilder {
public:
    FavouritesMenuBuilder(std::string favouritesPath, const std::vector<QPixmap>* icons,
                          FavouritesActions actions);

    // Rebuilds the popup at position 3 of the bar from the file.
    void rebuild(QMenuBar* bar);
    // Commands 500-6000 and cmd::AddFavourite; false for any other id.
    bool choose(int id);
    const FavouritesMenu& model() const { return model_; }
    QMenu* menu() const { return menu_; }

private:
    QMenu* makeMenus(QWidget* parent);
    void addSite(int index);

    std::string path_;
    const std::vector<QPixmap>* icons_;
    FavouritesActions actions_;
    std::optional<std::array<std::string, 4>> fixed_;
    FavouritesMenu model_;
    QMenuBar* bar_ = nullptr;
    QMenu* menu_ = nullptr;
};

} // namespace velmo
