// The favourites menu in the frame: built from the favourites file with the UI file's four fixed items,
// the typed-letter rule, adding the current site, opening one site or all of a folder, and editing a
// folder in the site list.
#include "app/favourites_menu.h"

#include "app/command_ids.h"
#include "app/paths.h"
#include "dialogs/site_list_dialog.h"
#include "platform/qt_text.h"
#include "sites/file_io.h"
#include "sites/site_tree.h"
#include "term/site_line_text.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"

#include <QKeyEvent>
#include <QMenu>

namespace velmo::test {
namespace {

const std::string kFav(kFavouritesRootText);

struct Favourites : FrameFixture {
    std::string site; // "\t127.0.0.1:port", the test host
    std::string favouritesPath;

    void SetUp() override {
        serve();
        site = "\t127.0.0.1:" + std::to_string(host.port());
        favouritesPath = paths.configDir + kFavouritesFileName;
        ASSERT_TRUE(writeFileAtomically(favouritesPath, "dGames\r\nsMoon" + site + "\r\n\r\nsLocal" + site +
                                                            "\r\nsLake" + site + "\r\nsBy &Xanadu" + site +
                                                            "\r\n\r\n"));
        makeFrame();
    }
    QMenu* top() const { return frame->uiPopup(3); }
    static QStringList texts(const QMenu* m) {
        QStringList out;
        for (const QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    static QAction* item(const QMenu* m, const QString& text) {
        for (QAction* a : m->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    QMenu* games() const {
        QAction* a = item(top(), QStringLiteral("Games"));
        return a ? a->menu() : nullptr;
    }
    std::vector<std::string> openedNames() const {
        std::vector<std::string> out;
        for (const auto& c : list.connections) out.push_back(c->name);
        return out;
    }
};

TEST_F(Favourites, FileAndFixedItemsMakeTheMenuAndFolderItemsAreCutAtTheTab) {
    ASSERT_NE(top(), nullptr);
    const QStringList t = texts(top());
    ASSERT_EQ(t.size(), 9);
    EXPECT_EQ(t.mid(0, 5), (QStringList{"Games", "Local", "Lake", "By &Xanadu", "-"}));
    const QList<QAction*> a = top()->actions();
    EXPECT_EQ(a[5]->data().toInt(), kTopLevelAddId);
    EXPECT_EQ(a[8]->data().toInt(), kTopLevelHomepageId);
    EXPECT_FALSE(a[0]->icon().isNull()) << "folder icon";
    EXPECT_FALSE(a[1]->icon().isNull()) << "site icon";
    EXPECT_TRUE(a[5]->icon().isNull());

    ASSERT_NE(games(), nullptr);
    const QStringList g = texts(games());
    ASSERT_EQ(g.size(), 5);
    EXPECT_EQ(g.mid(0, 2), (QStringList{"Moon", "-"}));
    for (int i = 0; i < 3; ++i) {
        // The folder's add, open-all and edit items: the top-level texts up to any TAB.
        EXPECT_EQ(g[2 + i], t[5 + i].section(QLatin1Char('\t'), 0, 0)) << i;
        EXPECT_FALSE(g[2 + i].contains(QLatin1Char('\t')));
    }
}

TEST_F(Favourites, LongNamesAreMeasuredAtFortyBytesAndCutWithAnEllipsis) {
    // 85 sites of 300-byte names (ASCII, and Big5 double-byte ones), so the menu needs columns.
    const std::string big5Name = [] {
        std::string n;
        for (int i = 0; i < 150; ++i) n += "\xa4\xa4"; // "中"
        return n;
    }();
    auto write = [&](size_t nameBytes) {
        std::string file;
        for (int i = 0; i < 85; ++i) {
            const std::string name = i % 2 ? std::string(300, 'x') : big5Name;
            file += "s" + name.substr(0, nameBytes) + site + "\r\n";
        }
        ASSERT_TRUE(writeFileAtomically(favouritesPath, file + "\r\n"));
        frame->features().rebuildFavouritesMenu();
    };
    write(40);
    const int fortyBytesWide = top()->sizeHint().width();
    write(300);
    const QMenu* menu = top();
    EXPECT_LE(menu->sizeHint().width(), fortyBytesWide) << "the names widen the menu";
    const QList<QAction*> a = menu->actions();
    ASSERT_GE(a.size(), 2);
    const QFontMetrics m = menu->fontMetrics();
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(a[i]->text().endsWith(QChar(0x2026))) << a[i]->text().toStdString();
        const QString forty = i % 2 ? QString(40, QLatin1Char('x')) : QString(20, QChar(0x4e2d));
        EXPECT_LE(m.horizontalAdvance(a[i]->text()), m.horizontalAdvance(forty));
        // The typed-letter rule still reads the whole string.
        EXPECT_EQ(a[i]->property("velmoString").toString().size(), 1 + (i % 2 ? 300 : 150) + site.size());
    }
}

TEST_F(Favourites, TypedLettersRunOneMatchAndHighlightTheFirstOfSeveral) {
    struct Case {
        QString keys;
        QString highlighted;             // the top popup's active item afterwards
        std::vector<std::string> opened; // connections afterwards
        bool gamesOpen = false;
    };
    const std::vector<Case> cases = {
        {"l", "Local", {}},       {"ll", "Lake", {}},
        {"lll", "Local", {}},                                // the scan wraps around
        {"L", "Local", {}},       {"x", {}, {"By &Xanadu"}}, // the "&" letter counts, not the first one
        {"g", "Games", {}, true}, {"q", {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys.toStdString());
        QMenu* m = top();
        m->popup(QPoint(10, 10));
        for (QChar ch : k.keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(m, &press);
        }
        EXPECT_EQ(m->activeAction() ? m->activeAction()->text() : QString(), k.highlighted);
        EXPECT_EQ(openedNames(), k.opened);
        EXPECT_EQ(games()->isVisible(), k.gamesOpen);
        games()->hide();
        m->hide();
        destroyAllConnections(list);
    }
}

TEST_F(Favourites, ChoosingASiteConnectsWithItsFolderPathAndOpenAllTakesTheFolder) {
    item(games(), QStringLiteral("Moon"))->trigger();
    ASSERT_EQ(openedNames(), std::vector<std::string>{"Moon"});
    EXPECT_EQ(list.connections[0]->settingsPath, siteSettingsPath(paths.configDir, kFav + ";Games;Moon"));
    EXPECT_TRUE(host.waitForConnections(1, std::chrono::seconds(5)));
    destroyAllConnections(list);

    // Open all at the top level: the sites lying there, not those of Games.
    top()->actions()[6]->trigger();
    EXPECT_EQ(openedNames(), (std::vector<std::string>{"Local", "Lake", "By &Xanadu"}));
    EXPECT_EQ(list.connections[0]->settingsPath, siteSettingsPath(paths.configDir, kFav + ";Local"));
}

TEST_F(Favourites, AddItemsPutTheCurrentSiteIntoTheirFolderAndEditOpensTheSiteList) {
    const std::string before = readWholeFile(favouritesPath).value_or("");
    // Without a connection the add items do nothing.
    games()->actions()[2]->trigger();
    EXPECT_EQ(readWholeFile(favouritesPath).value_or(""), before);

    ASSERT_NE(openConnection(list, "127.0.0.1", "Sun", "23", ""), nullptr);
    games()->actions()[2]->trigger(); // the folder's add item
    EXPECT_EQ(texts(games()).mid(0, 3), (QStringList{"Moon", "Sun", "-"})) << "rebuilt at once";
    frame->runCommand(kTopLevelAddId);
    EXPECT_EQ(readWholeFile(favouritesPath).value_or(""),
              "dGames\r\nsMoon" + site + "\r\nsSun\t127.0.0.1\r\n\r\nsLocal" + site + "\r\nsLake" + site +
                  "\r\nsBy &Xanadu" + site + "\r\nsSun\t127.0.0.1\r\n\r\n");

    top()->actions().back()->trigger(); // the home page item
    EXPECT_EQ(readWholeFile(paths.configDir + kHomepageFileName).value_or(""), "sSun\t127.0.0.1\r\n");

    // The folder's edit item: the site list on that folder.
    std::string shown;
    ModalDriver driver({[&](QWidget* w) {
        auto* d = qobject_cast<SiteListDialog*>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->selectedNode(), nullptr);
        shown = treePath(*d->selectedNode());
        d->reject();
    }});
    games()->actions().back()->trigger();
    EXPECT_EQ(shown, kFav + ";Games");
}

} // namespace
} // namespace velmo::test
