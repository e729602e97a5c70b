/*
 * Assembles property sheets from option pages and ties them to records the caller owns. Pages are
 * filled by load when a sheet is built and written back by store when it is confirmed, so the
 * records have to outlive the sheet. COptionsSheet does this for the program's options;
 * addSiteSettingsPages does it for one site on a given sheet, and CConnectionSettingsSheet is such
 * a sheet with nothing added.
 */
#include "dialogs/options_sheet.h"

#include "dialogs/auto_reply_page.h"
#include "dialogs/general_page.h"
#include "dialogs/hyperlink_page.h"
#include "dialogs/other_bbs_page.h"
#include "dialogs/site_page.h"
#include "sites/options.h"

namespace velmo {

QString optionsSheetCaption() {
    return QStringLiteral("Velmo 所有選項設定");
}

QString connectionSheetCaption() {
    return QStringLiteral("修改目前連線的設定值");
}

COptionsSheet::COptionsSheet(AppOptions& edited, const std::string& keyboardDir, QWidget* parent)
    : CPropertySheet(optionsSheetCaption(), parent), edited_(edited) {
    setObjectName(QStringLiteral("optionsSheet"));
    general_ = new CGeneralPage(this);
    site_ = new CSitePage(keyboardDir, this);
    other_ = new COtherBbsPage(this);
    links_ = new CHyperLinkPage(this);
    addPage(general_, QStringLiteral("一般"));
    addPage(site_, QStringLiteral("站台選項"));
    addPage(other_, QStringLiteral("其他BBS設定"));
    addPage(links_, QStringLiteral("超連結"));
    general_->load(edited_);
    site_->load(edited_.defaultSite);
    other_->load(edited_);
    links_->load(edited_);
    // Locks the sheet while a link is being edited, so that it follows the page's own edit state.
    connect(links_, &CHyperLinkPage::editingChanged, this, &CPropertySheet::setLocked);
    // The site page gets only the defaultSite part of the options. Nothing here can refuse, hence
    // the constant true.
    onConfirm = [this] {
        general_->store(edited_);
        site_->store(edited_.defaultSite);
        other_->store(edited_);
        links_->store(edited_);
        return true;
    };
}

SiteSettingsPages addSiteSettingsPages(CPropertySheet& sheet, SiteSettings& edited,
                                       const AutoReplyList& replies, std::string& masterPassword,
                                       PasswordPrompt prompt, const std::string& keyboardDir) {
    SiteSettingsPages pages;
    CSitePage* site = pages.site = new CSitePage(keyboardDir, &sheet);
    CAutoReplyPage* list = pages.replies = new CAutoReplyPage(masterPassword, &sheet);
    sheet.addPage(site, QStringLiteral("站台選項"));
    sheet.addPage(list, QStringLiteral("BBS自動回訊"));
    site->load(edited);
    list->load(replies);
    QObject::connect(list, &CAutoReplyPage::editingChanged, &sheet, &CPropertySheet::setLocked);
    // The pages are the sheet's children, so they live as long as anyone can press its buttons.
    pages.store = [site, list, &edited, prompt = std::move(prompt)] {
        // Both pages write to a copy, which replaces the record only when the reply page has
        // succeeded too. Storing directly would leave the site page's changes behind after a
        // refusal.
        SiteSettings stored = edited;
        site->store(stored);
        if (!list->store(stored, prompt)) return false;
        edited = std::move(stored);
        return true;
    };
    pages.cancel = [list] { list->cancel(); };
    return pages;
}

CConnectionSettingsSheet::CConnectionSettingsSheet(SiteSettings& edited, const AutoReplyList& replies,
                                                   std::string& masterPassword, PasswordPrompt prompt,
                                                   const std::string& keyboardDir, QWidget* parent)
    : CPropertySheet(connectionSheetCaption(), parent) {
    setObjectName(QStringLiteral("connectionSheet"));
    pages_ = addSiteSettingsPages(*this, edited, replies, masterPassword, std::move(prompt), keyboardDir);
    // addSiteSettingsPages only returns its two functions; a sheet must install them itself, or
    // its buttons would not reach the pages.
    onConfirm = pages_.store;
    onCancel = pages_.cancel;
}

} // namespace velmo
