// Dialog 167 on its own (the host list, the port an entry brings, the address it hands on) and through
// its command in the frame: 連線 sends the open request, 取消 nothing.
#include "dialogs/quick_connect_dialog.h"

#include "app/address_bar.h"
#include "app/command_ids.h"
#include "tests/app/frame_fixture.h"
#include "tests/app/modal_driver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace velmo::test {
namespace {

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

TEST(QuickConnectDialog, ListsEachHostOncePickingFillsThePortAndTheAddressDropsPort23) {
    // Newest first: a.org's newest port is 3000; B.ORG is the same host as b.org (case ignored).
    const std::vector<std::string> history = {"a.org:3000", "b.org",      "a.org:4000",
                                              "B.ORG:99",   "[::1]:2323", "host:"};
    struct Case {
        int pick;          // -1: nothing picked
        QString typedHost; // typed after picking, when not empty
        QString typedPort; // typed after picking, when not empty
        QString port;      // the port field then
        QString address;   // what 連線 hands on
    };
    const std::vector<Case> cases = {
        {0, {}, {}, "3000", "a.org:3000"},     {1, {}, {}, "23", "b.org"},
        {1, {}, "2000", "2000", "b.org:2000"}, {2, {}, {}, "2323", "[::1]:2323"},
        {-1, "c.org", {}, "23", "c.org"},      {-1, " c.org ", " ", " ", "c.org"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address.toStdString());
        CQuickConnectDlg d(history);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("快速連線"));
        EXPECT_EQ(items(d.hostBox()), (QStringList{"a.org", "b.org", "[::1]", "host:"}));
        EXPECT_EQ(d.hostBox()->currentText(), QString()) << "opens empty";
        EXPECT_EQ(d.portEdit()->text(), QStringLiteral("23"));
        if (k.pick >= 0) {
            d.hostBox()->setCurrentIndex(k.pick);
            emit d.hostBox()->activated(k.pick); // as the user's pick reports it
        }
        if (!k.typedHost.isEmpty()) d.hostBox()->setEditText(k.typedHost);
        if (!k.typedPort.isEmpty()) d.portEdit()->setText(k.typedPort);
        EXPECT_EQ(d.portEdit()->text(), k.port);
        EXPECT_EQ(d.address(), k.address);
    }
}

TEST(QuickConnectDialog, ConnectWithoutAHostKeepsTheDialogOpen) {
    CQuickConnectDlg d({});
    d.show();
    d.hostBox()->setEditText(QStringLiteral("   "));
    d.connectButton()->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    d.hostBox()->setEditText(QStringLiteral("x.org"));
    d.connectButton()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

struct QuickConnectCommand : FrameFixture {
    void SetUp() override {
        serve();
        makeFrame();
    }
};

TEST_F(QuickConnectCommand, ConnectOpensThePickedEntryAndCancelOpensNothing) {
    const std::string entry = "127.0.0.1:" + std::to_string(host.port());
    site.addressBar->addressConnected(entry);
    for (bool connect : {false, true}) {
        SCOPED_TRACE(connect ? "連線" : "取消");
        ModalDriver driver({[&](QWidget* w) {
            auto* d = qobject_cast<CQuickConnectDlg*>(w);
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(items(d->hostBox()), QStringList{"127.0.0.1"});
            d->hostBox()->setCurrentIndex(0);
            emit d->hostBox()->activated(0);
            EXPECT_EQ(d->portEdit()->text(), QString::number(host.port()));
            (connect ? d->connectButton() : d->cancelButton())->click();
        }});
        frame->runCommand(cmd::QuickConnect);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(list.connections.size(), connect ? 1u : 0u);
    }
    EXPECT_TRUE(host.waitForConnections(1, std::chrono::seconds(5)));
    ASSERT_NE(list.currentConnection, nullptr);
    EXPECT_EQ(list.currentConnection->address, "127.0.0.1");
    EXPECT_EQ(list.currentConnection->port, std::to_string(host.port()));
    EXPECT_EQ(host.connectionCount(), 1u);
}

} // namespace
} // namespace velmo::test
