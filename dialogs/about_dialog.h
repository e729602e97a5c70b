// Dialog 100 "關於 Velmo" (cmd::About): the program icon, the product line, the credits and the mail,
// web page and help buttons. The addresses are this build's settings.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QPushButton;

namespace velmo {

inline constexpr int kAboutDialogId = 100;
inline constexpr const char* kAuthorMailUrl = "mailto:velmo@example.org";
inline constexpr const char* kAuthorWebUrl = "https://velmo.example.org/";
inline constexpr const char* kOnlineHelpUrl = "https://velmo.example.org/help/";
inline constexpr const char* kHelpFileName = "velmo.html";

// The program's version line: name, version and build date.
QString productLine();

// The help page: the local velmo.html of the data folder when it is there, else the online page.
QUrl helpPageUrl(const std::string& dataDir);

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // `openUrl` asks the desktop to open an address; false when it could not.
    AboutDialog(std::string dataDir, std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);

    QPushButton* mailButton() const { return mail_; } // 1025
    QPushButton* webButton() const { return web_; }   // 1026
    QPushButton* helpButton() const { return help_; } // 17

private:
    std::string dataDir_;
    std::function<bool(const QUrl&)> openUrl_;
    QPushButton* mail_ = nullptr;
    QPushButton* web_ = nullptr;
    QPushButton* help_ = nullptr;
};

} // namespace velmo
