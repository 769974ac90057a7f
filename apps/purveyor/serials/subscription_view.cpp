// The subscription view (subscription_view.h).
#include "apps/purveyor/serials/subscription_view.h"

#include <memory>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/tab_browser.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/shared/record_requests.h"

// Shows the information document of the settings' current subscription copy in a tabbed browser.
// The constructor and the two form hooks only set up the controls; Refresh alone sends the
// request, reading the copy's keys anew from the settings at each call.
Subscription::Subscription() : ABaseFormView("Subscription", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    {
        auto browser = std::make_unique<ATabBrowser>(this);
        browser->SetFocusFirst(true);  // the form's first focus may stop at it
        AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
    }
}

void Subscription::OnFormInitialized() {
    FormResizer().AddToResizer(this, kTabs, 15);
    FormResizer().AddToResizer(this, kBrowser, 15);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

void Subscription::OnInitialUpdate() {
    // Sampled before the base call, so that the browser's state is set on the first pass only and
    // left alone on later updates.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (first) SetControlState(kBrowser, 0);
}

void Subscription::Refresh() {
    EnableForm(1);
    auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE));
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (s && s->HasLibrary() && s->serialDocument != 0 && s->serialKey1 > 0) {
        RequestC0153 &info = *RequestC0153::Instance();
        RequestResult out;
        ServerWaitScope wait;
        info.Send(out, s->library, s->serialDocument, s->serialKey1, s->serialKey2);
        wait.End();
        if (out.error_code == 0) {
            if (browser) browser->LoadTabFile(info.info);
            return;
        }
        KeepAndShowRequestResult(this, out);
    }
    // Reached without a current copy and also after a failed request, so an earlier copy's
    // document does not stay on show beside the error.
    if (browser) browser->Clear();
    EnableForm(0);
}
