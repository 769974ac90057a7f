// The new messages (new_messages.h).
#include "apps/purveyor/admin/new_messages.h"

#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/list_box.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/order_log_requests.h"
#include "client/shared/record_info_views.h"

namespace {

// Shows the reminder lines fetched by the shared RequestC0535 and acts on the selected one.
// Refresh sets the library on that request and calls Load when the library differs from loaded_;
// the Refresh button and a successful dismissal call Load again with the library already set
// there. Each load ends in OnSelChange, which rebuilds key_ from the selected row and passes it on
// to the buttons, the overview text and the order display. OnOrder and OnDismiss then work from
// key_ alone and don't read the list again.
constexpr int kResetReminder = 2;  // "RESET-TRIG"

bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

std::string CurrentLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

}  // namespace

NewMessages::NewMessages() : ABaseFormView("NewMessages", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kOrder, kRefresh, kDismiss}) Controls().AddButton(id);
}

AListBox *NewMessages::List() { return GetAListBox(kList); }

void NewMessages::OnInitialUpdate() {
    // Read before the base call, which may change it; the setup below must run once only, since it
    // empties the list.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = List()) {
        list->SetLineSource(RequestC0535::Instance());
        list->ClearLines();
    }
}

void NewMessages::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kOrder, kRefresh, kDismiss}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// Does a server request only for a new library. With the same one it just sets the overview text
// again, so moving back to the page keeps rows and selection.
void NewMessages::Refresh() {
    EnableForm(1);
    const std::string library = CurrentLibrary();
    if (library.empty()) {
        ClearAll();
        return;
    }
    if (library == loaded_) {
        SetOverviewText(library, &key_.docNumber, 1);
        return;
    }
    RequestC0535::Instance()->SetLibrary(library);
    if (!Load()) {
        // The next refresh tries again: the library is not remembered.
        if (AListBox *list = List()) list->ClearLines();
        // With the rows gone this resets key_, switches off Order and Dismiss and clears the order
        // display, which would otherwise still show an order of the previous library.
        OnSelChange();
        return;
    }
    // Reached only after a successful load, which is what lets a failed one be repeated.
    loaded_ = library;
}

bool NewMessages::Load() {
    RequestC0535 &request = *RequestC0535::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    wait.End();
    // An error counts as failure only when no page was taken; lines that did arrive are shown all
    // the same.
    if (out.error_code != 0 && !request.PageTaken()) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    AListBox *list = List();
    if (list) {
        list->AttachLineSource(&request);
        if (request.first_line) list->SetCaptionLine(request.first_line);
        int line = request.LineNumber() - 1;
        if (line < 0 || line >= list->Count()) line = 0;
        if (list->Count() > 0) list->SetSelection(line);
    }
    OnSelChange();
    return true;
}

void NewMessages::ClearAll() {
    if (AListBox *list = List()) list->ClearLines();
    key_ = MessageLineKey{};
    UpdateButtons();
    // Comes after UpdateButtons, which enables the Refresh button whether or not there is a
    // library.
    EnableForm(0);
    SetOverviewText("", nullptr, 1);
    if (expand_) expand_->Clear();
}

void NewMessages::OnRefresh() {
    if (!Usable(Item(kRefresh))) return;
    Load();
}

void NewMessages::OnSelChange() {
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    key_ = MessageLineKey{};
    if (list && selected >= 0 && selected < list->Count() && !list->IsEmptyLine(selected)) {
        std::string text;
        list->GetLineKey(&text, selected);
        key_ = MessageLineKey::Parse(text.c_str());
    }
    // A placeholder not fetched yet has no key: its buttons go off with it, so that Dismiss
    // never sends an empty key.
    UpdateButtons();
    const std::string library = CurrentLibrary();
    SetOverviewText(library, &key_.docNumber, 1);
    if (!expand_) return;
    // Messages of another kind also carry a document number but are no orders, so the display is
    // emptied rather than left on the order shown before.
    if (key_.docNumber != 0 && key_.IsOrder()) expand_->ShowOrder(library, key_.docNumber, key_.sequence);
    else expand_->Clear();
}

void NewMessages::UpdateButtons() {
    if (UiWindow *w = Item(kRefresh)) w->Enable(true);
    // Order needs an order line, while Dismiss takes a line of either kind as long as it has a
    // document number. OnOrder relies on this state and doesn't check the key again.
    if (UiWindow *w = Item(kOrder)) w->Enable(key_.docNumber != 0 && key_.IsOrder());
    if (UiWindow *w = Item(kDismiss)) w->Enable(key_.docNumber != 0);
}

void NewMessages::OnOrder() {
    if (!Usable(Item(kOrder))) return;
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->ShowOrder(key_.docNumber, key_.sequence);
}

// Sends the selected line's key with its log record unchanged. After an error the list and the
// selection stay, so the user can try again; after success the list is loaded anew rather than the
// row removed here.
void NewMessages::OnDismiss() {
    if (!Usable(Item(kDismiss)) || key_.docNumber == 0) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0526::Instance()->ResetReminder(out, CurrentLibrary(), key_.docNumber, key_.sequence, key_.logRecord,
                                            key_.kind, kResetReminder);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    OnRefresh();
}

bool NewMessages::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kOrder: OnOrder(); return true;
        case kRefresh: OnRefresh(); return true;
        case kDismiss: OnDismiss(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
