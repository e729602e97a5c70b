#include "dialogs/message_box.h"

#include "tests/app/modal_driver.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using test::ModalDriver;
using test::pressButton;

// Every box the program shows has Chinese buttons, whether Qt's translation is loaded or not.
TEST(MessageBox, ButtonsReadInChinese) {
    struct Case {
        std::function<bool()> show;
        QMessageBox::StandardButton press;
        QStringList texts;
        bool result;
        const char* caption;
    };
    const Case cases[] = {
        {[] { return askOkCancel(nullptr, "q"); }, QMessageBox::Ok, {"確定", "取消"}, true, "確認"},
        {[] { return askOkCancel(nullptr, "q"); }, QMessageBox::Cancel, {"確定", "取消"}, false, "確認"},
        {[] { return askYesNo(nullptr, "q", "問"); }, QMessageBox::Yes, {"是", "否"}, true, "問"},
        {[] { return askYesNo(nullptr, "q"); }, QMessageBox::No, {"是", "否"}, false, "確認"},
        {[] {
             showErrorMessage(nullptr, "e");
             return true;
         },
         QMessageBox::Ok,
         {"確定"},
         true,
         "Velmo"},
        {[] {
             showInformationMessage(nullptr, "i", "訊息");
             return true;
         },
         QMessageBox::Ok,
         {"確定"},
         true,
         "訊息"},
    };
    for (const Case& c : cases) {
        ModalDriver driver({pressButton(c.press)});
        EXPECT_EQ(c.show(), c.result);
        ASSERT_EQ(driver.seen.size(), 1u);
        QStringList texts = driver.seen[0].buttonTexts;
        texts.sort();
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(texts, expected) << texts.join(',').toStdString();
        EXPECT_EQ(driver.seen[0].title, QString::fromUtf8(c.caption));
    }
}

} // namespace
} // namespace velmo
