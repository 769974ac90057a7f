/*
 * Shows a loan history list that is loaded through the shared RequestC0146 object. SetRecord
 * stores the key and Refresh does the loading: it sends the request, puts the total in the tab
 * caption and attaches the same object to the list as its line source. Total, caption and lines
 * are therefore read from that one object, and another use of it changes what this view reads.
 */
#include "client/shared/item_views.h"

#include <memory>

#include "client/controls/list_box.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/shared/item_view_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

TextResources &texts(TextResources &local) {
    // The caller's own object serves when no text resources are current; it has to outlive the
    // returned reference.
    return CurrentTextResources() ? *CurrentTextResources() : local;
}

} // namespace

// ---- The loan history ----

ItemHistoryList::ItemHistoryList() : ABaseFormView("ItemHistory", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
}

void ItemHistoryList::SetRecord(const std::string &library, int32_t document,
                                int32_t itemSequence, int allItems) {
    library_ = library.substr(0, 5);
    document_ = document;
    itemSequence_ = itemSequence;
    allItems_ = allItems;
}

void ItemHistoryList::OnInitialUpdate() {
    // Read before the base call, so that the one-time setup below depends on the state before this
    // update.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    if (AListBox *list = GetAListBox(kList))
        list->SetLineSource(RequestC0146::Instance());
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetFormControlsState(0, {kList});
        tabs->SelectTab(FirstScreen());
    }
    // The tab's caption holds the count: filled before the first refresh too.
    UpdateTabCaption();
}

void ItemHistoryList::OnFormInitialized() {
    for (int id : {kTabs, kList})
        FormResizer().AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
}

void ItemHistoryList::UpdateTabCaption() {
    TextResources local;
    std::string format = texts(local).GetControlText(Name(), "Tab", "Screen0", "d");
    std::string caption;
    if (!FormatArguments(format, {static_cast<int>(RequestC0146::Instance()->Total())}, &caption))
        caption = format;
    if (AScreenTabCtrl *tabs = ScreenTabs())
        tabs->SetTabText(0, caption);
}

void ItemHistoryList::Refresh() {
    EnableForm(1);
    AListBox *list = GetAListBox(kList);
    if (document_ == 0 || (allItems_ == 0 && itemSequence_ == 0)) {
        UpdateTabCaption();
        if (list != nullptr)
            list->ClearLines();
        EnableForm(0);
        return;
    }
    RequestC0146 &history = *RequestC0146::Instance();
    // The all-items flag is not sent: item sequence 0 alone asks for every item, and the flag only
    // lets that 0 pass the check above.
    history.SetParams(library_, document_, itemSequence_);
    RequestResult out;
    ServerWaitScope wait;
    history.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    UpdateTabCaption();
    if (list == nullptr)
        return;
    list->AttachLineSource(&history);
    list->SetCaptionLine(history.Caption());
    // LineNumber counts from 1 and the list from 0, so 7 selects row 6. With 0 or a number past
    // the list nothing is selected here.
    if (history.LineNumber() > 0 && history.LineNumber() <= list->Count())
        list->SetSelection(history.LineNumber() - 1);
}
