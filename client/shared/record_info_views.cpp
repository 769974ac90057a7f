/*
 * Fills form views with one information text from Server, shown in a tab browser. The three
 * Refresh methods and ShowOrder run the same path: enable the form, check the key, send the
 * request through its shared instance inside a wait scope, then hand the instance's info text to
 * the browser. An incomplete key clears and disables the form without sending anything. The views
 * differ in how a failed request ends: BibInfo and ItemInfo empty the browser silently, while
 * OrderShowExpand and ItemLenderSummaryList report the error. SetRecord just stores the key, so
 * Refresh has to follow it.
 */
#include "client/shared/record_info_views.h"

#include <cstdlib>
#include <memory>

#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/record_requests.h"
#include "client/text/messages.h"
#include "client/ui/painter.h"

namespace {

// Borrowed, never deleted here; null until a program registers its record.
const CurrentItemRecord *currentRecord = nullptr;

constexpr uint32_t kButtonFace = 0xC0C0C0;

} // namespace

// The object must outlive its registration, because ItemInfo reads through the pointer at each
// Refresh; pass null before destroying it.
void SetCurrentItemRecord(const CurrentItemRecord *record) { currentRecord = record; }

// ---- The common part ----

RecordInfoView::RecordInfoView(const std::string &name, int templateId, int tabId, int browserId)
    : ABaseFormView(name, templateId), tab_id_(tabId), browser_id_(browserId) {
    AddScreenTabCtrl(tabId, 1);
    auto browser = std::make_unique<ATabBrowser>(this);
    // The raw pointer is taken before the move below empties the unique_ptr; from then on the form
    // holds the control and browser_ just refers to it.
    browser_ = browser.get();
    browser_->SetFocusFirst(true);
    AddControl(browserId, std::move(browser), BDLG_TAB_BROWSER);
}

void RecordInfoView::OnFormInitialized() {
    for (int id : {tab_id_, browser_id_})
        FormResizer().AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (browser_ != nullptr)
        browser_->CreateTabStrip();
}

void RecordInfoView::ClearBrowser() {
    if (browser_ != nullptr)
        browser_->Clear();
}

void RecordInfoView::ClearAndDisable() {
    ClearBrowser();
    EnableForm(0);
}

void RecordInfoView::ShowText(const std::string &text) {
    if (browser_ != nullptr)
        browser_->LoadTabFile(text);
}

// ---- A title ----

BibInfo::BibInfo() : RecordInfoView("BibInfo", kTemplate, kTabs, kBrowser) {
    char value[16] = "";
    // The default is passed as text because the setting is read as text; atoi below turns a value
    // that doesn't start with a number into 0, not into 999.
    ReadAnySetting("General", "BibInfoFormat", "999", value, 10, 0, false);
    format_ = std::atoi(value);
}

void BibInfo::SetRecord(const std::string &library, int32_t document) {
    // At most five characters are kept, so "ABCDE01" becomes "ABCDE"; a shorter or empty library
    // passes unchanged, and Refresh checks for the empty one.
    library_ = library.substr(0, 5);
    document_ = document;
}

void BibInfo::Refresh() {
    // An earlier call with an incomplete key may have left the form disabled, so it is enabled
    // before the check.
    EnableForm(1);
    if (document_ == 0 || library_.empty()) {
        ClearAndDisable();
        return;
    }
    RequestResult out;
    ServerWaitScope wait;
    RequestC0169::Instance()->SendBib(out, library_, document_, format_);
    wait.End();
    if (out.error_code != 0) {
        ClearBrowser();
        return;
    }
    // The request object is shared and keeps its last successful text, so info is read only after
    // the error check; otherwise a failed request would show another record's text.
    ShowText(RequestC0169::Instance()->info);
}

// ---- The program's current item ----

ItemInfo::ItemInfo() : RecordInfoView("ItemInfo", kTemplate, kTabs, kBrowser) {}

void ItemInfo::Refresh() {
    EnableForm(1);
    if (currentRecord == nullptr || currentRecord->CurrentDocNumber() == 0 ||
        currentRecord->CurrentItemSequence() == 0) {
        ClearAndDisable();
        return;
    }
    RequestResult out;
    ServerWaitScope wait;
    RequestC0152::Instance()->Send(out, currentRecord->CurrentLibrary(), currentRecord->CurrentDocNumber(),
                                   currentRecord->CurrentItemSequence());
    wait.End();
    if (out.error_code != 0) {
        ClearBrowser();
        return;
    }
    ShowText(RequestC0152::Instance()->info);
}

// ---- An order ----

OrderShowExpand::OrderShowExpand() : RecordInfoView("OrderShowExpand", kTemplate, kTabs, kBrowser) {}

int OrderShowExpand::ShowOrder(const std::string &library, int32_t document, int32_t sequence) {
    EnableForm(1);
    // Unlike in the item views, sequence 0 is accepted here; -1 marks the missing order.
    if (library.empty() || document == 0 || sequence == -1) {
        ClearAndDisable();
        return 0;
    }
    RequestResult out;
    ServerWaitScope wait;
    RequestC0504::Instance()->Html(out, library, document, sequence);
    // The wait ends before the error is shown, so the message does not appear inside the wait
    // scope.
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearAndDisable();
        return 0;
    }
    ShowText(RequestC0504::Instance()->info);
    mode_ = 1;
    return 1;
}

// ---- An item's circulation summary ----

ItemLenderSummaryList::ItemLenderSummaryList()
    : RecordInfoView("ItemSummary", kTemplate, kTabs, kBrowser) {}

void ItemLenderSummaryList::SetRecord(const std::string &library, int32_t document, int32_t itemSequence) {
    library_ = library.substr(0, 5);
    document_ = document;
    item_sequence_ = itemSequence;
}

void ItemLenderSummaryList::OnInitialUpdate() {
    // Read before the base call, so it tells whether the form was initialised on entry; a repeated
    // call then leaves the selected tab alone.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetFormControlsState(0, {kBrowser});
        tabs->SelectTab(FirstScreen());
    }
}

void ItemLenderSummaryList::Refresh() {
    EnableForm(1);
    if (document_ == 0 || item_sequence_ == 0 || library_.empty()) {
        ClearAndDisable();
        return;
    }
    RequestResult out;
    ServerWaitScope wait;
    RequestC0149::Instance()->Send(out, library_, document_, item_sequence_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out); // the summary shown before stays
        return;
    }
    ShowText(RequestC0149::Instance()->info);
}

// ---- The placeholder ----

int64_t AGenView::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_PAINT:
        // For UI_PAINT wparam carries the painter's address; with a null one nothing is drawn, but
        // the message still counts as handled.
        if (auto *painter = reinterpret_cast<UiPainter *>(event.wparam))
            painter->FillRect(ClientRect(), kButtonFace);
        return 0;
    case UI_LBUTTONDOWN:
    case UI_LBUTTONUP:
    case UI_LBUTTONDBLCLK:
        return 0; // no focus taken: the active view stays
    default:
        return UiWindow::OnMessage(event);
    }
}
