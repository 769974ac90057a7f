// The EDI error list (edi_error_list.h).
#include "apps/purveyor/admin/edi_error_list.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/shared/record_info_views.h"

namespace {

// The key as the Part spells it.
constexpr const char *kSection = "EDIErrorList", *kFilterKey = "Fiter";
constexpr size_t kNumberWidth = 10;
// Ten typed digits can exceed int32_t, so OnNumberChanged caps the value here, which still fits.
constexpr int32_t kMaxNumber = 999999999;

bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

// Without settings the result is empty, which Refresh treats as having nothing to list.
std::string CurrentLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

}  // namespace

EDIErrorList::EDIErrorList() : ABaseFormView("EDIErrorList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    Controls().AddReturnEdit(kNumber, int(kNumberWidth));
    Controls().AddStatic(kNumberLabel, 0);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kOrder, kInvoice}) Controls().AddButton(id);
    Controls().AddExpandCombo(kFilter, nullptr, "PURVEYOR-EDI-TYPE", nullptr, 1, 2);
    Controls().AddStatic(kFilterLabel, 0);
    char value[4] = {};
    // The last filter is restored before the first load, which uses filter_ directly. The combo
    // shows it only when Refresh has given it a source.
    ReadProgramZadIviSetting(kSection, kFilterKey, "", value, 2, 0, false);
    filter_ = value;
}

// Saves the filter under the same section and key that the constructor reads. The spelling must
// stay equal in both places, or the stored choice is not found.
EDIErrorList::~EDIErrorList() { WriteProgramZadIviSetting(kSection, kFilterKey, filter_.c_str()); }

AListBox *EDIErrorList::List() { return GetAListBox(kList); }

void EDIErrorList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = List()) list->SetLineSource(RequestC0534::Instance());
}

void EDIErrorList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kOrder, kInvoice}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kNumber, kNumberLabel, kFilter, kFilterLabel}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
}

void EDIErrorList::Refresh() {
    EnableForm(1);
    const std::string library = CurrentLibrary();
    if (library.empty()) {
        ClearList();
        return;
    }
    if (library == loaded_) {
        // A list that failed for this library stays cleared until Return or a filter reloads it.
        if (load_failed_) EnableForm(0);
        else SetOverviewText(library, &key_.docNumber, 1);
        return;
    }
    LoadList();
    // Set after a failed load too, so that Refresh does not repeat the request each time it runs.
    loaded_ = library;
    if (AExpand_Combo *combo = GetExpandCombo(kFilter)) {
        // The entries depend on the library, so the source must be set before the code can be
        // selected.
        combo->SetSource(nullptr, library.c_str());
        combo->SelectCode(filter_);
    }
}

void EDIErrorList::LoadList() {
    RequestC0534 &request = *RequestC0534::Instance();
    request.SetFilter(CurrentLibrary(), number_, filter_);
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    wait.End();
    // An error counts as a failure only when no page was taken. If a page did arrive, its lines
    // are shown.
    load_failed_ = out.error_code != 0 && !request.PageTaken();
    if (load_failed_) {
        KeepAndShowRequestResult(this, out);
        ClearList();
        return;
    }
    // A failed load leaves the form disabled through ClearList, so a successful one has to enable
    // it again.
    EnableForm(1);
    AListBox *list = List();
    if (!list) return;
    list->AttachLineSource(&request);
    if (request.first_line) list->SetCaptionLine(request.first_line);
    // The request's search number replaces the typed one, in the member and in the edit, so both
    // show what the list stands on.
    number_ = request.SearchNumber();
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(number_));
    if (UiWindow *edit = Item(kNumber)) edit->SetText(text);
    int line = request.LineNumber() - 1;
    if (line < 0 || line >= list->Count()) line = 0;
    if (list->Count() > 0) list->SetSelection(line);
    OnSelChange();
}

void EDIErrorList::OnSelChange() {
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    // Emptied first, so without a real line the buttons go off and the overview and the expanded
    // view receive zeros instead of the previous order.
    key_ = EDIErrorKey{};
    if (list && selected >= 0 && selected < list->Count() && !list->IsEmptyLine(selected)) {
        std::string text;
        list->GetLineKey(&text, selected);
        key_ = EDIErrorKey::Parse(text.c_str());
    }
    UpdateButtons();
    const std::string library = CurrentLibrary();
    SetOverviewText(library, &key_.docNumber, 1);
    if (expand_) expand_->ShowOrder(library, key_.docNumber, key_.sequence);
}

void EDIErrorList::UpdateButtons() {
    // An empty list, no selection and a placeholder line all leave an empty key.
    if (UiWindow *w = Item(kOrder)) w->Enable(key_.docNumber != 0 && key_.sequence != 0);
    if (UiWindow *w = Item(kInvoice)) w->Enable(!key_.vendor.empty() && !key_.invoiceNumber.empty());
}

void EDIErrorList::OnOrder() {
    if (!Usable(Item(kOrder))) return;
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->ShowOrder(key_.docNumber, key_.sequence);
}

void EDIErrorList::OnInvoice() {
    if (!Usable(Item(kInvoice))) return;
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->OpenInvoice(key_.vendor, key_.invoiceNumber);
}

void EDIErrorList::OnNumberChanged() {
    std::string text = Item(kNumber) ? Item(kNumber)->Text() : "";
    if (text.size() > kNumberWidth) text.resize(kNumberWidth);
    // Negative input and text without leading digits become 0. "1234567890" is over the cap and
    // becomes 999999999.
    long long value = text.empty() ? 0 : std::atoll(text.c_str());
    number_ = int32_t(value < 0 ? 0 : value > kMaxNumber ? kMaxNumber : value);
}

void EDIErrorList::OnFilterChanged() {
    // Without the combo the old filter stays. The list is loaded at once, with the current number_
    // still applied.
    if (AExpand_Combo *combo = GetExpandCombo(kFilter)) combo->GetSelectedText(&filter_);
    LoadList();
}

void EDIErrorList::ClearList() {
    if (UiWindow *edit = Item(kNumber)) edit->SetText("");
    number_ = 0;
    if (AListBox *list = List()) list->ClearLines();
    // Must come before the calls below: it writes the library into the overview and calls
    // ShowOrder, and both are then cleared.
    OnSelChange();
    EnableForm(0);
    SetOverviewText("", nullptr, 1);
    if (expand_) expand_->Clear();
}

bool EDIErrorList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kNumber && code == UI_EN_CHANGE) {
        OnNumberChanged();
        // Typing only stores the number, and false leaves the notification open for further
        // handling. Loading waits for Return.
        return false;
    }
    if (id == kNumber && code == kNotifyEditReturn) {
        // Read again here, so the load does not depend on an earlier change notification.
        OnNumberChanged();
        LoadList();
        return true;
    }
    if (id == kFilter && code == UI_CBN_SELCHANGE) {
        OnFilterChanged();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kOrder: OnOrder(); return true;
        case kInvoice: OnInvoice(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
