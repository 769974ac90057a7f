/*
 * Hosts a tab browser in a resizable modal dialog and loads the caller's text into it once the
 * base dialog is initialised.
 */
#include "client/dialogs/html_text_dialog.h"

#include <memory>

#include "client/controls/tab_browser.h"

HtmlTextDialog::HtmlTextDialog(UiWindow *parent, const std::string &name, const std::string *text)
    : ABaseDialog(parent, name, kTemplate), text_(text) {
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
    auto browser = std::make_unique<ATabBrowser>(this);
    // The control table takes ownership below, so this plain pointer is kept for later calls and
    // must not be deleted here.
    browser_ = browser.get();
    Controls().AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
}

bool HtmlTextDialog::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kBrowser, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    // The strip is created before ShowText, whose text may be split into tabs.
    if (browser_) browser_->CreateTabStrip();
    ShowText();
    return true;
}

void HtmlTextDialog::ShowText() {
    if (!browser_) return;
    if (!text_ || text_->empty()) browser_->Clear();
    else browser_->LoadTabFile(*text_);
}
