// The two sheets of the options commands: "Velmo 所有選項設定" (pages 102, 390 on defaultSite, 401,
// 404) and "修改目前連線的設定值" (page 390 and the automatic-reply page), and those two pages as any
// sheet that edits one site shows them (the site list's "站台設定" too). All edit records the caller
// owns and copies back on OK; Cancel leaves the caller's records alone.
#pragma once

#include "dialogs/property_sheet.h"
#include "term/auto_reply.h"

#include <functional>
#include <string>

namespace velmo {

struct AppOptions;
struct SiteSettings;
class CAutoReplyPage;
class CGeneralPage;
class CHyperLinkPage;
class COtherBbsPage;
class CSitePage;

QString optionsSheetCaption();    // "Velmo 所有選項設定"
QString connectionSheetCaption(); // "修改目前連線的設定值"

class COptionsSheet : public CPropertySheet {
    Q_OBJECT
public:
    // Loads the pages from `edited`; OK stores them into it.
    COptionsSheet(AppOptions& edited, const std::string& keyboardDir, QWidget* parent = nullptr);

    CGeneralPage* generalPage() const { return general_; }
    CSitePage* sitePage() const { return site_; }
    COtherBbsPage* otherPage() const { return other_; }
    CHyperLinkPage* hyperLinkPage() const { return links_; }

private:
    AppOptions& edited_;
    CGeneralPage* general_ = nullptr;
    CSitePage* site_ = nullptr;
    COtherBbsPage* other_ = nullptr;
    CHyperLinkPage* links_ = nullptr;
};

// Page 390 and the automatic-reply page of one site, added to `sheet` (which they lock while a reply
// is being edited). `replies` in notation (readRepliesForEditing).
struct SiteSettingsPages {
    CSitePage* site = nullptr;
    CAutoReplyPage* replies = nullptr;
    // OK: page 390 and the re-encoded list into `edited`. False, with `edited` untouched, when a
    // protected reply needed the program password and it was refused.
    std::function<bool()> store;
    // Cancel: the program password goes back to what it was.
    std::function<void()> cancel;
};
SiteSettingsPages addSiteSettingsPages(CPropertySheet& sheet, SiteSettings& edited,
                                       const AutoReplyList& replies, std::string& masterPassword,
                                       PasswordPrompt prompt, const std::string& keyboardDir);

class CConnectionSettingsSheet : public CPropertySheet {
    Q_OBJECT
public:
    // `replies` in notation (readRepliesForEditing). OK stores page 390 into `edited` and the list into
    // its stored bytes; a refused password keeps the sheet open. Cancel puts the password back.
    CConnectionSettingsSheet(SiteSettings& edited, const AutoReplyList& replies, std::string& masterPassword,
                             PasswordPrompt prompt, const std::string& keyboardDir,
                             QWidget* parent = nullptr);

    CSitePage* sitePage() const { return pages_.site; }
    CAutoReplyPage* autoReplyPage() const { return pages_.replies; }

private:
    SiteSettingsPages pages_;
};

} // namespace velmo
