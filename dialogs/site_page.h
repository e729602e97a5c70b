// Page "站台選項" (dialog 390, CSitePage), bound to one SiteSettings: keep-alive text, reconnection,
// paste wrapping, ESC replacement, screen size and scroll-back, terminal type, key map, the double-byte
// switches, and the fields kept beside the site file (text encoding, WebSocket Origin, mouse browsing, SSH
// public keys). The options sheet binds it to defaultSite, the current connection's sheet and the site
// list to a site's own record.
#pragma once

#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmo {

struct SiteSettings;
class KeyMapControls;

// The help text of button 1097 (the notation of control characters).
QString notationHelpText();

class CSitePage : public QWidget {
    Q_OBJECT
public:
    explicit CSitePage(std::string keyboardDir, QWidget* parent = nullptr);

    void load(const SiteSettings& s);
    // Numbers are clamped into their ranges; the key map name is cut at 11 bytes on a character
    // boundary (a name the list does not show keeps the stored one).
    void store(SiteSettings& s) const;

    // Per-site fields kept beside the site file (how the site is reached, its text encoding) go in this
    // group, one row each; it stays hidden while it has none. The caller loads and stores them.
    void addSiteFieldRow(const QString& label, QWidget* field);
    QGroupBox* siteFieldGroup() const { return siteFields_; }

    QLineEdit* idleStringEdit() const { return idleString_; }  // 1003
    QComboBox* escCombo() const { return esc_; }               // 1009
    QComboBox* terminalTypeCombo() const { return terminal_; } // 1006
    QComboBox* encodingCombo() const { return encoding_; }     // "Big5-UAO" or "Big5"
    QLineEdit* originEdit() const { return origin_; }          // the WebSocket Origin; empty: none sent
    QCheckBox* publicKeyCheck() const { return publicKey_; }   // SSH keys may be offered
    KeyMapControls* keyMapControls() const { return keyMaps_; }
    QCheckBox* mouseBrowseCheck() const { return mouseBrowse_; }
    QSpinBox* number(int id) const;
    QCheckBox* check(int id) const;

private:
    QGroupBox* siteFields_ = nullptr;
    QFormLayout* siteFieldRows_ = nullptr;
    QLineEdit* idleString_ = nullptr;
    QComboBox* esc_ = nullptr;
    QComboBox* terminal_ = nullptr;
    QComboBox* encoding_ = nullptr;
    QLineEdit* origin_ = nullptr;
    QCheckBox* publicKey_ = nullptr;
    QCheckBox* mouseBrowse_ = nullptr;
    bool mouseBrowseStored_ = false;
    KeyMapControls* keyMaps_ = nullptr;
    std::string storedKeyMap_;
};

} // namespace velmo
