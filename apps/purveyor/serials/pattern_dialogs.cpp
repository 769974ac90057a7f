// The pattern link and template choices.
#include "apps/purveyor/serials/pattern_dialogs.h"

#include <memory>

#include "apps/purveyor/serials/serial_view_support.h"
#include "client/controls/list_box.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/shared/key_parsers.h"

namespace {

using serial_views::Usable;

// The lines of a reply into a list: the first as its caption line, the others in order.
template <class Request>
void FillList(AListBox *list, Request &request) {
    // A reply of four rows gives the caption line and three list lines. The old lines are cleared
    // before the row count is looked at, so an empty reply leaves no entries of an earlier one
    // behind.
    if (!list) return;
    list->ClearLines();
    if (request.RowCount() > 0) {
        list->SetCaptionLine(request.Row(0));
        for (int32_t i = 1; i < request.RowCount(); ++i) list->AddLine(request.Row(i));
    }
}

// True only when the selection is the index of an existing line. A missing list, an empty list and
// a selection of -1 all give false, so callers can pass what GetAListBox returned without a check
// of their own.
bool HasSelection(AListBox *list) {
    return list && list->Count() > 0 && list->Selection() >= 0 && list->Selection() < list->Count();
}

// The key is empty when nothing is selected. The callers below test HasSelection first, so they
// parse the key of a real line.
std::string SelectedKey(AListBox *list) {
    std::string key;
    if (HasSelection(list)) list->GetLineKey(&key, list->Selection());
    return key;
}

void EnableOk(ABaseDialog &dialog, bool on) {
    if (UiWindow *ok = dialog.Item(IDOK)) ok->Enable(on);
}

}  // namespace

// ---- GetPatternLink ----

GetPatternLink::GetPatternLink(UiWindow *parent, const std::string &library, int32_t docNumber, bool check,
                               std::string *outLibrary, int32_t *outDocNumber, int *status)
    : ABaseDialog(parent, "GetPatternLink", kTemplate), outLibrary_(outLibrary), outDocNumber_(outDocNumber) {
    // The request runs while the dialog object is being made, before any window of it is shown.
    // Its rows stay in the shared RequestC0343 instance, where finish and later OnInitDialog read
    // them, so no other use of that request may come between making the dialog and showing it.
    RequestResult out;
    ServerWaitScope wait;
    RequestC0343::Instance()->CheckAll(out, library, docNumber, check);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        // On a failure the controls are not added, so the caller has to look at the status before
        // it calls DoModal. The out fields are left as the caller set them.
        if (status) *status = out.error_code;
        return;
    }
    finish(status);
}

GetPatternLink::GetPatternLink(UiWindow *parent, const std::string &library, int32_t docNumber,
                               int32_t copySequence, int32_t sequence, bool check, std::string *outLibrary,
                               int32_t *outDocNumber, int *status)
    : ABaseDialog(parent, "GetPatternLink", kTemplate), outLibrary_(outLibrary), outDocNumber_(outDocNumber) {
    RequestResult out;
    ServerWaitScope wait;
    // Differs from the title's constructor only in the request sent: the copy sequence and the
    // sequence narrow it to one subscription. Failure and success then go the same way through
    // finish.
    RequestC0343::Instance()->Subsc(out, library, docNumber, copySequence, sequence, check);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        if (status) *status = out.error_code;
        return;
    }
    finish(status);
}

void GetPatternLink::finish(int *status) {
    RequestC0343 &link = *RequestC0343::Instance();
    // Only exactly two rows skip the dialog. With three or more the user chooses; with none or
    // only the caption line the status is 0 as well, and the dialog opens with an empty list and
    // OK disabled.
    if (link.RowCount() == 2) {
        // The caption line and one record: taken without asking.
        if (outLibrary_) *outLibrary_ = link.Library();
        if (outDocNumber_) *outDocNumber_ = link.RecordNumber();
        if (status) *status = kTakenWithoutDialog;
        return;
    }
    if (status) *status = 0;
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

// Fills the list from the reply the constructor left in the shared request; nothing is sent here.
// OK is disabled first and enabled again by OnSelChange once a line is selected.
bool GetPatternLink::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    EnableOk(*this, false);
    AListBox *list = GetAListBox(kList);
    RequestC0343 &link = *RequestC0343::Instance();
    FillList(list, link);
    if (list && list->Count() > 0) {
        // Number() counts from 1 and the list from 0: 3 selects index 2. Zero or less selects the
        // first line, and so does a number past the end, such as 9 in a list of four.
        const int line = link.Number() > 0 ? link.Number() - 1 : 0;
        list->SetSelection(line < list->Count() ? line : 0);
    }
    // Called directly so that the state of OK follows the selection just set, without relying on a
    // notification from the list.
    OnSelChange();
    return true;
}

void GetPatternLink::OnSelChange() { EnableOk(*this, HasSelection(GetAListBox(kList))); }

bool GetPatternLink::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    // A double click accepts the line as OK does. It does not pass through the OK button, so OnOK
    // tests the selection itself.
    if (id == kList && code == UI_LBN_DBLCLK) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void GetPatternLink::OnOK() {
    AListBox *list = GetAListBox(kList);
    // Without a selected line the dialog stays open and the out fields are not touched. They are
    // written only just before EndDialog, so Cancel leaves them unchanged too.
    if (!HasSelection(list)) return;
    LinkChoiceKey key;
    ParseLinkKey(&key, SelectedKey(list).c_str());
    if (outLibrary_) *outLibrary_ = key.library;
    if (outDocNumber_) *outDocNumber_ = key.record_number;
    EndDialog(IDOK);
}

// ---- GetPatternTemplate ----

GetPatternTemplate::GetPatternTemplate(UiWindow *parent, const std::string &library, int kind,
                                       std::string *outCode, std::string *outText, int *status)
    : ABaseDialog(parent, "GetPatternTemplate", kTemplate), library_(library), kind_(kind), outCode_(outCode),
      outText_(outText) {
    RequestResult out;
    ServerWaitScope wait;
    // List asks for the templates of the library. The rows wait in the shared RequestC0344
    // instance until OnInitDialog puts them into the template list.
    RequestC0344::Instance()->List(out, library);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        if (status) *status = out.error_code;
        return;
    }
    if (status) *status = 0;
    Controls().AddControl(kTemplates, std::make_unique<AListBox>(this, kTemplates), BDLG_ALISTBOX);
    Controls().AddControl(kEntries, std::make_unique<AListBox>(this, kEntries), BDLG_ALISTBOX);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool GetPatternTemplate::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kTemplates, 7);
    r.AddToResizer(this, kEntries, 7);
    r.AddToResizer(this, IDOK, 6);
    r.AddToResizer(this, IDCANCEL, 10);
    r.AddToResizer(this, kHelpButton, 10);
    r.AddToResizer(this, kLine, 14);
    if (!ABaseDialog::OnInitDialog()) return false;
    EnableOk(*this, false);
    AListBox *list = GetAListBox(kTemplates);
    // The templates must be in their list before OnTemplateSelChange runs, because that call sends
    // FileList through the same request instance and then reads the entries from it.
    FillList(list, *RequestC0344::Instance());
    if (list && list->Count() > 0) list->SetSelection(0);
    OnTemplateSelChange();
    return true;
}

// Empties the entry list together with the code and text kept for it, so that OnOK cannot hand out
// an entry of a template that is no longer selected.
void GetPatternTemplate::clearEntries() {
    if (AListBox *entries = GetAListBox(kEntries)) entries->ClearLines();
    entryCode_.clear();
    entryText_.clear();
}

void GetPatternTemplate::OnTemplateSelChange() {
    // OK is disabled before the request goes out and is enabled again only by OnEntrySelChange. A
    // failed request or a template without entries therefore leaves it disabled.
    EnableOk(*this, false);
    AListBox *list = GetAListBox(kTemplates);
    if (!HasSelection(list)) {
        templateKey_.clear();
        clearEntries();
        return;
    }
    // One more than the key width, for the terminating null that the assignment to templateKey_
    // needs.
    char key[kTemplateKeyWidth + 1];
    ParseTemplateKey(key, SelectedKey(list).c_str());
    templateKey_ = key;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0344::Instance()->FileList(out, library_, kind_ == 1 ? "LVLX" : "CAPT", templateKey_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // The failed template stays selected and templateKey_ keeps its key, but the entries of
        // the template before it are removed.
        clearEntries();
        return;
    }
    AListBox *entries = GetAListBox(kEntries);
    FillList(entries, *RequestC0344::Instance());
    // The first entry is preselected, so choosing a template that has entries is enough to enable
    // OK. With no entries OnEntrySelChange finds no selection and clears the code and text.
    if (entries && entries->Count() > 0) entries->SetSelection(0);
    OnEntrySelChange();
}

void GetPatternTemplate::OnEntrySelChange() {
    AListBox *entries = GetAListBox(kEntries);
    if (!HasSelection(entries)) {
        entryCode_.clear();
        entryText_.clear();
        EnableOk(*this, false);
        return;
    }
    const std::string key = SelectedKey(entries);
    char code[6];
    // The text is a part of the key, so a buffer of the key's length plus a terminator holds it: a
    // key of 40 characters gives 41 bytes.
    std::string text(key.size() + 1, '\0');
    ParseTemplateEntryKey(code, text.data(), text.size(), key.c_str());
    entryCode_ = code;
    // Taken through c_str() so that the string ends at the first null. Assigning text itself would
    // carry the unused rest of the buffer along.
    entryText_ = text.c_str();
    EnableOk(*this, true);
}

bool GetPatternTemplate::OnCommand(int id, int code) {
    if (id == kTemplates && code == UI_LBN_SELCHANGE) {
        OnTemplateSelChange();
        return true;
    }
    if (id == kEntries && code == UI_LBN_SELCHANGE) {
        OnEntrySelChange();
        return true;
    }
    if (id == kTemplates && code == UI_LBN_DBLCLK) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void GetPatternTemplate::OnOK() {
    // A double click reaches this method without the button, so the button's state is tested here.
    // It is enabled only while an entry is selected, which means that entryCode_ and entryText_
    // belong to that entry.
    if (!Usable(Item(IDOK))) return;
    if (outCode_) *outCode_ = entryCode_;
    if (outText_) *outText_ = entryText_;
    EndDialog(IDOK);
}

TrackingSize GetPatternTemplate::MinimumTrackingSize() {
    UiWindow *cancel = Item(IDCANCEL);
    if (!cancel) return {};
    // A Cancel button of 80 by 25 gives a smallest size of 180 by 105.
    const UiRect &r = cancel->Rect();
    return {r.Width() + 100, 3 * r.Height() + 30};
}
