#include "client/search/tab_browser_form.h"

#include <memory>

#include "client/controls/tab_browser.h"

TabBrowserForm::TabBrowserForm() : ABaseFormView("TabBrowserForm", kTemplate) {
    AddScreenTabCtrl(kScreenTab, 1);
    auto browser = std::make_unique<ATabBrowser>(this);
    browser_ = browser.get();
    browser_->SetFocusFirst(true);
    AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
}

void TabBrowserForm::OnFormInitialized() {
    for (int id : {kScreenTab, kBrowser})
        FormResizer().AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (browser_) browser_->CreateTabStrip();
}

void TabBrowserForm::ShowText(const std::string *text) {
    if (!browser_) return;
    if (!text || text->empty()) browser_->Clear();
    else browser_->LoadTabFile(*text);
}
