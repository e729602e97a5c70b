#include "app/address_bar.h"

#include "tests/app/modal_driver.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmo {
namespace {

struct AddressBarTest : ::testing::Test {
    int limit = 40;
    QTemporaryDir dir; // of its own: tests of other builds may run at the same time
    std::string path = dir.filePath("History").toStdString();
    std::vector<QString> opened;
    std::vector<int> commands;
    QString current;
    bool viewFocused = false;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    AddressBar* bar = nullptr;

    AddressBarTest() {
        AddressBarActions a;
        a.openRequest = [this](const QString& t) { opened.push_back(t); };
        a.focusView = [this] { viewFocused = true; };
        a.currentAddress = [this] { return current; };
        a.runCommand = [this](int c) { commands.push_back(c); };
        bar = new AddressBar(&limit, path, std::move(a), window.get());
        window->show();
    }
    void key(int k, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(bar->box(), &e); // the box has the focus and passes keys on
    }
    void type(const QString& text) {
        for (QChar c : text) key(0, QString(c));
    }
};

TEST_F(AddressBarTest, EnterOpensTheTypedTextAndEscGoesBackToTheView) {
    bar->focusBox();
    type(QStringLiteral("127.0.0.1:4000"));
    EXPECT_EQ(bar->edit()->text(), QStringLiteral("127.0.0.1:4000"));
    key(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("127.0.0.1:4000"));
    current = QStringLiteral("moon.org");
    key(Qt::Key_Escape);
    EXPECT_TRUE(viewFocused);
    EXPECT_EQ(bar->edit()->text(), QStringLiteral("moon.org"));
}

TEST_F(AddressBarTest, TypingListsMatchesArrowsPickAndDeletingAllHides) {
    for (const char* a : {"alpha", "mybbs", "bbs1:222"}) bar->addressConnected(a);
    bar->focusBox();
    type(QStringLiteral("BBS"));
    ASSERT_TRUE(bar->popup()->isVisible());
    ASSERT_EQ(bar->popup()->count(), 2);
    EXPECT_EQ(bar->popup()->item(0)->text(), QStringLiteral("bbs1:222"));
    EXPECT_EQ(bar->popup()->item(1)->text(), QStringLiteral("mybbs"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(bar->edit()->text(), QStringLiteral("mybbs"));
    key(Qt::Key_Return);
    EXPECT_FALSE(bar->popup()->isVisible());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("mybbs"));

    bar->edit()->clear();
    type(QStringLiteral("m"));
    EXPECT_TRUE(bar->popup()->isVisible());
    key(Qt::Key_Backspace);
    EXPECT_FALSE(bar->popup()->isVisible());
}

TEST_F(AddressBarTest, HistoryMenuFollowsTheListAndTheFileKeepsItAll) {
    QMenu* menu = bar->buildHistoryMenu(window.get());
    bar->addressConnected("127.0.0.1:4000");
    bar->recentConnectionsChanged({"sLocal\t127.0.0.1:4000\t", "sMoon\tmoon.org\t/c/BBS;"});
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Local"));
    EXPECT_EQ(menu->actions()[1]->data().toInt(), 8024);
    menu->actions()[1]->trigger();
    EXPECT_EQ(commands, std::vector<int>{8024});
    ASSERT_TRUE(bar->writeHistory());

    AddressBarActions none;
    AddressBar again(&limit, path, none, window.get());
    again.readHistory();
    EXPECT_EQ(again.histories().addresses, std::vector<std::string>{"127.0.0.1:4000"});
    EXPECT_EQ(again.histories().connections.size(), 2u);
    EXPECT_EQ(again.box()->count(), 1);
}

TEST_F(AddressBarTest, ClearingAsksTwiceAndWritesTheFileEitherWay) {
    QMenu* menu = bar->buildHistoryMenu(window.get());
    bar->addressConnected("a");
    bar->recentConnectionsChanged({"sA\ta\t"});
    test::ModalDriver driver({test::pressButton(QMessageBox::No), test::pressButton(QMessageBox::Yes)});
    bar->clearHistories();
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(driver.seen[0].text, QStringLiteral("清除位址列所有紀錄?"));
    EXPECT_EQ(driver.seen[1].text, QStringLiteral("清除連線紀錄選單?"));
    EXPECT_EQ(driver.seen[1].title, QStringLiteral("確認"));
    EXPECT_EQ(bar->histories().addresses, std::vector<std::string>{"a"});
    EXPECT_TRUE(menu->actions().isEmpty());
    AddressHistories file;
    readHistoryFile(path, file);
    EXPECT_EQ(file.addresses, std::vector<std::string>{"a"});
    EXPECT_TRUE(file.connections.empty());
}

} // namespace
} // namespace velmo
