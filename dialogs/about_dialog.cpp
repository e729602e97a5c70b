/*
 * Builds the about dialog and decides which help page to open. The dialog opens no address itself:
 * the mail, web and help buttons hand a URL to the callback given at construction. Help prefers
 * the page in the data folder and falls back to the online one.
 */
#include "dialogs/about_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velmo {

namespace {

#include "about_notices.inc"

// Ends with the heading for the Big5-UAO licence notice, which the constructor appends directly
// after it.
const char* const kCredits =
    "Velmo：Big5 (繁體中文) BBS 連線程式，以 telnet、SSH 與 WebSocket (ws://、wss://) 連線，"
    "有 ANSI 彩色畫面與編輯、常用文字、自動回訊、站台列表與我的最愛。\n"
    "\n"
    "以 C++20 寫成，使用下列元件：\n"
    "・Qt 6 (https://www.qt.io/)：GNU LGPL 第 3 版授權。\n"
    "・libssh (https://www.libssh.org/)：GNU LGPL 2.1 版授權。\n"
    "・Nettle (https://www.lysator.liu.se/~nisse/nettle/)：GNU LGPL 第 3 版或 GNU GPL 第 2 版授權 "
    "(兩者擇一)。\n"
    "・Big5-UAO 2.50 對照表 (取自 uao-js 1.0.1)：MIT 授權，其授權聲明附於下方。\n"
    "・字型：AR PL UMing、文泉驛正黑 (由系統提供)。\n"
    "\n"
    "這些函式庫以動態連結方式使用，可自行替換為相容的版本；各授權全文見系統的 /usr/share/doc 下各套件的 "
    "copyright 檔案。\n"
    "\n"
    "—— Big5-UAO 對照表的授權聲明 ——\n";

} // namespace

QString productLine() {
#ifdef VELMO_VERSION
    // VELMO_VERSION must expand to a quoted string literal, since QStringLiteral accepts nothing
    // else.
    const QString version = QStringLiteral(VELMO_VERSION);
#else
    const QString version = QStringLiteral("0.1");
#endif
    // __DATE__ is the day this source was compiled, so an incremental build that skips it keeps
    // the older date. Passing both values to one arg() call keeps a percent sign in the version
    // from being taken as a placeholder.
    return QStringLiteral("Velmo %1  (%2)").arg(version, QStringLiteral(__DATE__));
}

QUrl helpPageUrl(const std::string& dataDir) {
    // The name is joined as it stands, so dataDir must end with a path separator.
    const QString local = QString::fromStdString(dataDir) + QLatin1String(kHelpFileName);
    if (QFileInfo(local).isFile()) return QUrl::fromLocalFile(local);
    return QUrl(QString::fromLatin1(kOnlineHelpUrl));
}

// The callback is kept and called on later clicks, so it must not be empty and whatever it
// captures must outlive the dialog.
AboutDialog::AboutDialog(std::string dataDir, std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent), dataDir_(std::move(dataDir)), openUrl_(std::move(openUrl)) {
    setObjectName(QString::number(kAboutDialogId));
    setWindowTitle(QStringLiteral("關於 Velmo"));
    auto* icon = new QLabel(this);
    // Without a parent, or with a parent that has no icon, the label stays blank but keeps its
    // grid cell.
    if (parent && !parent->windowIcon().isNull()) icon->setPixmap(parent->windowIcon().pixmap(32, 32));
    auto* product = new QLabel(productLine(), this);
    product->setObjectName(QStringLiteral("product"));
    auto* credits = new QPlainTextEdit(QString::fromUtf8(kCredits) + QString::fromUtf8(kBig5UaoNotice), this);
    credits->setObjectName(QStringLiteral("credits"));
    credits->setReadOnly(true);
    credits->setMinimumSize(440, 220);
    mail_ = new QPushButton(QStringLiteral("寄信給作者"), this);
    mail_->setObjectName(QStringLiteral("1025"));
    web_ = new QPushButton(QStringLiteral("參觀作者網頁"), this);
    web_->setObjectName(QStringLiteral("1026"));
    help_ = new QPushButton(QStringLiteral("軟體說明"), this);
    help_->setObjectName(QStringLiteral("17"));
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addWidget(product, 0, 1);
    grid->addWidget(credits, 1, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok, mail_, web_, help_}) buttons->addWidget(b);
    buttons->addStretch();
    // Spans both rows, so the button column runs beside the product line and the credits.
    grid->addLayout(buttons, 0, 2, 2, 1);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(mail_, &QPushButton::clicked, this,
            [this] { openUrl_(QUrl(QString::fromLatin1(kAuthorMailUrl))); });
    connect(web_, &QPushButton::clicked, this,
            [this] { openUrl_(QUrl(QString::fromLatin1(kAuthorWebUrl))); });
    connect(help_, &QPushButton::clicked, this, [this] {
        // The local page first; when the desktop cannot open it, the online page.
        const QUrl local = helpPageUrl(dataDir_);
        // The page is looked up again on each click. If no local file exists, this test fails at
        // once and the online address is tried once, not twice.
        if (local.isLocalFile() && openUrl_(local)) return;
        openUrl_(QUrl(QString::fromLatin1(kOnlineHelpUrl)));
    });
}

} // namespace velmo
