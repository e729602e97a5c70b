#include "dialogs/about_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velmo {

namespace {

const char* const kCredits =
    "Velmo：Big5 (繁體中文) BBS 連線程式。\n"
    "\n"
    "以 C++20 與 Qt 6 寫成，支援 telnet 連線、ANSI 彩色畫面、常用文字、站台列表與我的最愛。\n"
    "\n"
    "字型：AR PL UMing、文泉驛正黑。";

} // namespace

QString productLine() {
#ifdef VELMO_VERSION
    const QString version = QStringLiteral(VELMO_VERSION);
#else
    const QString version = QStringLiteral("0.1");
#endif
    return QStringLiteral("Velmo %1  (%2)").arg(version, QStringLiteral(__DATE__));
}

QUrl helpPageUrl(const std::string& dataDir) {
    const QString local = QString::fromStdString(dataDir) + QLatin1String(kHelpFileName);
    if (QFileInfo(local).isFile()) return QUrl::fromLocalFile(local);
    return QUrl(QString::fromLatin1(kOnlineHelpUrl));
}

AboutDialog::AboutDialog(std::string dataDir, std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent), dataDir_(std::move(dataDir)), openUrl_(std::move(openUrl)) {
    setObjectName(QString::number(kAboutDialogId));
    setWindowTitle(QStringLiteral("關於 Velmo"));
    auto* icon = new QLabel(this);
    if (parent && !parent->windowIcon().isNull()) icon->setPixmap(parent->windowIcon().pixmap(32, 32));
    auto* product = new QLabel(productLine(), this);
    product->setObjectName(QStringLiteral("product"));
    auto* credits = new QPlainTextEdit(QString::fromUtf8(kCredits), this);
    credits->setReadOnly(true);
    credits->setMinimumSize(360, 140);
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
    grid->addLayout(buttons, 0, 2, 2, 1);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(mail_, &QPushButton::clicked, this,
            [this] { openUrl_(QUrl(QString::fromLatin1(kAuthorMailUrl))); });
    connect(web_, &QPushButton::clicked, this,
            [this] { openUrl_(QUrl(QString::fromLatin1(kAuthorWebUrl))); });
    connect(help_, &QPushButton::clicked, this, [this] {
        // The local page first; when the desktop cannot open it, the online page.
        const QUrl local = helpPageUrl(dataDir_);
        if (local.isLocalFile() && openUrl_(local)) return;
        openUrl_(QUrl(QString::fromLatin1(kOnlineHelpUrl)));
    });
}

} // namespace velmo
