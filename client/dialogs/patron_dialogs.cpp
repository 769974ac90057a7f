/*
 * Lets a user look through a patron's addresses and add, change, duplicate or delete them, with
 * every change going to Server before the list shows it. Both dialogs make their first request in
 * the constructor and report failure through a status, so the two Show functions run a dialog
 * modally only when that status is 0. The list opens the form for new, changed and duplicated
 * addresses, and after an IDOK it fetches the rows again instead of patching them. Form data
 * travels through the record of the shared C0125 request: it is filled by Init or Get, copied to
 * the controls, then copied back and sent on OK. Deletion uses the same request object but needs
 * no form.
 */
#include "client/dialogs/patron_dialogs.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/dialogs/reply_rows.h"
#include "client/dialogs/dialog_text.h"
#include "client/dialogs/server_call.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/patron_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

using dialogtext::Put;

namespace {

// Fills only the first "%s" of the dialog's title text, by plain replacement, so a percent sign
// inside the value stays as it is. A title without "%s" comes back unchanged and the value is not
// shown. The local resources serve when no current ones are set.
std::string TitleWith(const std::string &dialog, const std::string &value) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    std::string format = text->GetWindowText(dialog, "Title", "s");
    size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, value);
    return format;
}

}  // namespace

// ---- The list ----

AddrList::AddrList(UiWindow *parent, const std::string &library, const std::string &patron, int *status)
    : ABaseDialog(parent, "AddrList", kTemplate), library_(library), patron_(patron) {
    int rc = CallServer(parent, [&](RequestResult &out) { RequestC0124::Instance()->Send(out, library_, patron_); });
    if (status) *status = rc;
    // After a failed read the dialog has no controls, so a caller must check status before running
    // it.
    if (rc != 0) return;
    for (int id : {kNew, int(IDOK), kDuplicate, kDelete, int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
}

bool AddrList::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {kDelete, kNew, kDuplicate, int(IDOK)}) r.AddToResizer(this, id, 6);
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, 10);
    r.AddToResizer(this, kList, 15);
    r.AddToResizer(this, 98, 14);
    if (!ABaseDialog::OnInitDialog()) return false;
    SetTitle(TitleWith("AddrList", patron_));
    ShowRows();
    if (AListBox *list = GetAListBox(kList))
        if (list->Count() > 0) list->SetSelection(0);
    return true;
}

// Also sets which buttons can act. The row count is treated as one more than the number of
// addresses: five addresses count as 6, which disables New, and a count of 1 leaves nothing to
// change, duplicate or delete.
void AddrList::ShowRows() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const RequestC0124 &request = *RequestC0124::Instance();
    ShowReplyRows(*list, request);
    int rows = request.RowCount();
    for (int id : {int(IDOK), kDuplicate, kDelete})
        if (UiWindow *w = Item(id)) w->Enable(rows > 1);
    if (UiWindow *w = Item(kNew)) w->Enable(rows < 6);
}

// On failure returns false before touching the list, so the earlier rows and button states stay;
// callers then leave the selection alone.
bool AddrList::Reload() {
    if (CallServer(this, [&](RequestResult &out) { RequestC0124::Instance()->Send(out, library_, patron_); }))
        return false;
    ShowRows();
    return true;
}

void AddrList::SelectLast() {
    if (AListBox *list = GetAListBox(kList))
        if (list->Count() > 0) list->SetSelection(list->Count() - 1);
}

// The handlers ask this themselves because a command can arrive without its button: Enter in the
// list calls OnOK directly.
bool AddrList::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

// Returns false with both outputs untouched when no line is selected.
bool AddrList::SelectedKey(std::string *patron, int *sequence) {
    AListBox *list = GetAListBox(kList);
    int index = list ? list->Selection() : -1;
    if (index < 0) return false;
    std::string line;
    list->GetLine(&line, index);
    // The key: the patron id and the two-digit sequence after a "!". Server's rows do not keep
    // the id's width, so the patron is the list's own (every line is one of its addresses);
    // without a sequence the lines' order gives it.
    std::string key = ScreenLineKey(line.c_str());
    size_t mark = key.find('!');
    *patron = patron_;
    // The size test requires at least one character after the mark: "X!2" gives 2 and "X!03" gives
    // 3, while a key ending in "!" falls through. Without a usable mark, a key of 14 or more
    // characters is read at offsets 12 and 13, and a shorter one takes the line's position, so
    // index 0 becomes sequence 1.
    if (mark != std::string::npos && mark + 2 < key.size() + 1 && std::isdigit(static_cast<unsigned char>(key[mark + 1])))
        *sequence = std::atoi(key.substr(mark + 1, 2).c_str());
    else if (key.size() >= 14)
        *sequence = std::atoi(key.substr(12, 2).c_str());
    else
        *sequence = index + 1;
    return true;
}

// OK opens the selected address for editing and leaves the list open.
void AddrList::OnOK() {
    if (!Usable(IDOK)) return;
    std::string patron;
    int sequence = 0;
    if (!SelectedKey(&patron, &sequence)) return;
    AListBox *list = GetAListBox(kList);
    // The index is taken before the form opens because the reload shows the rows anew; it is
    // checked against the new count, as the list may have become shorter.
    int index = list->Selection();
    if (ShowAddressForm(this, AddressForm::Edit, library_, patron, sequence) == IDCANCEL) return;
    if (Reload() && index < list->Count()) list->SetSelection(index);
}

void AddrList::OnNew() {
    if (!Usable(kNew)) return;
    // Sequence 0 is only a filler here: the form reads no address in New mode.
    if (ShowAddressForm(this, AddressForm::New, library_, patron_, 0) == IDCANCEL) return;
    if (Reload()) SelectLast();
}

void AddrList::OnDuplicate() {
    if (!Usable(kDuplicate)) return;
    std::string patron;
    int sequence = 0;
    if (!SelectedKey(&patron, &sequence)) return;
    if (ShowAddressForm(this, AddressForm::Duplicate, library_, patron, sequence) == IDCANCEL) return;
    if (Reload()) SelectLast();
}

void AddrList::OnDelete() {
    if (!Usable(kDelete)) return;
    std::string patron;
    int sequence = 0;
    if (!SelectedKey(&patron, &sequence)) return;
    // Both Cancel (2) and No leave the address alone.
    int answer = ShowMessage(this, "DeleteAddressConfirmation", "");
    if (answer == 2 || answer == IDNO) return;
    if (CallServer(this, [&](RequestResult &out) {
            RequestC0125::Instance()->Delete(out, library_, patron, sequence);
        }))
        return;
    if (!Reload()) return;
    AListBox *list = GetAListBox(kList);
    if (list && list->Count() >= 2) SelectLast();
    else if (list && list->Count() == 1) list->SetSelection(0);
}

bool AddrList::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew: OnNew(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

void ShowAddressList(UiWindow *parent, const std::string &library, const std::string &patron) {
    int status = 0;
    AddrList dlg(parent, library, patron, &status);
    if (status == 0) dlg.DoModal(parent);
}

// ---- The form ----

AddressForm::AddressForm(UiWindow *parent, const std::string &library, int mode, const std::string &patron,
                         int sequence, int *status)
    : AScreenDialog(parent, "AddressForm", 0, kTemplate), library_(library), patron_(patron), sequence_(sequence),
      mode_(mode) {
    RequestC0125 &request = *RequestC0125::Instance();
    if (status) *status = 0;
    // A new address starts from an initialised record with today as its valid-from date, and
    // Server is not asked until OK. Edit and Duplicate both read the existing address first.
    if (mode == New) {
        request.Init();
        Put(request.Record().Msg().f108, std::to_string(ControlDates().TodayNumber()));
    } else {
        HideMessage();
        if (CallServer(parent, status, [&](RequestResult &out) { request.Get(out, library_, patron_, sequence_); }))
            return;
    }
    for (int id : kLines) Controls().AddEdit(id, 50);
    Controls().AddEdit(kZip, 9);
    Controls().AddMailerEdit(kMail, 60);
    for (int id : kPhones) Controls().AddEdit(id, 30);
    Controls().AddDateEdit(kValidFrom);
    Controls().AddDateEdit(kValidTo);
    // Server's field positions of the dates; its other address fields name no position.
    SetControlPosition(kValidFrom, 2);
    SetControlPosition(kValidTo, 3);
    Controls().AddExpandEdit(kType, library.c_str(), 2, 1010, "USER_ADDRESS_TYPE", library.c_str(), 0);
    for (int id : {6417, 6647, 6425, 6652, 6418, 6419, 6420, 6421, 6662, 6677, 6423}) Controls().AddStatic(id, 0);
    Controls().AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool AddressForm::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    LoadFields();
    SetTitle(TitleWith("AddressForm", patron_));
    return true;
}

// Runs on opening and again after error 20. StoreFields must keep the same pairing of controls and
// fields; note that the phones use f107 and then f111 to f113.
void AddressForm::LoadFields() {
    C0125Message &m = RequestC0125::Instance()->Record().Msg();
    const char *lines[5] = {m.f100, m.f101, m.f102, m.f103, m.f104};
    for (int i = 0; i < 5; ++i)
        if (UiWindow *w = Item(kLines[i])) w->SetText(lines[i]);
    if (UiWindow *w = Item(kZip)) w->SetText(m.f105);
    if (UiWindow *w = Item(kMail)) w->SetText(m.f106);
    const char *phones[4] = {m.f107, m.f111, m.f112, m.f113};
    for (int i = 0; i < 4; ++i)
        if (UiWindow *w = Item(kPhones[i])) w->SetText(phones[i]);
    if (ADateEdit *d = GetDateEdit(kValidFrom)) d->SetDateValue(std::atol(m.f108));
    if (ADateEdit *d = GetDateEdit(kValidTo)) d->SetDateValue(std::atol(m.f109));
    char type[16] = "";
    // Type 3 is shown as "03" and type 0 as an empty field; StoreFields turns these back into 3
    // and 0.
    if (m.f110 != 0) std::snprintf(type, sizeof type, "%02ld", long(m.f110));
    if (UiWindow *w = Item(kType)) w->SetText(type);
}

void AddressForm::StoreFields() {
    C0125Message &m = RequestC0125::Instance()->Record().Msg();
    auto text = [this](int id) { return Item(id) ? Item(id)->Text() : std::string(); };
    Put(m.f100, text(kLines[0]));
    Put(m.f101, text(kLines[1]));
    Put(m.f102, text(kLines[2]));
    Put(m.f103, text(kLines[3]));
    Put(m.f104, text(kLines[4]));
    Put(m.f105, text(kZip));
    Put(m.f106, text(kMail));
    Put(m.f107, text(kPhones[0]));
    Put(m.f111, text(kPhones[1]));
    Put(m.f112, text(kPhones[2]));
    Put(m.f113, text(kPhones[3]));
    long from = GetDateEdit(kValidFrom) ? GetDateEdit(kValidFrom)->GetDateValue() : 0;
    long to = GetDateEdit(kValidTo) ? GetDateEdit(kValidTo)->GetDateValue() : 0;
    // A date value of zero or less is stored as an empty string, which LoadFields reads back as 0.
    Put(m.f108, from > 0 ? std::to_string(from) : std::string());
    Put(m.f109, to > 0 ? std::to_string(to) : std::string());
    m.f110 = int32_t(std::atol(text(kType).c_str()));
}

void AddressForm::OnOK() {
    StoreFields();
    ServerWaitScope wait = ServerCallWait();
    RequestC0125 &request = *RequestC0125::Instance();
    RequestResult out;
    if (mode_ == Edit) request.Replace(out, library_, patron_, sequence_);
    else request.New(out, library_, patron_, 0);  // a duplicate is a new address
    // The wait ends before any message is shown to the user.
    wait.End();
    LastRequestResult = out;
    ShowServerMessages(this, out);
    // For this code the controls are refilled from the record as it stands after the call,
    // replacing what they showed. Any nonzero code keeps the form open, so the user can correct
    // the entry or cancel.
    if (out.error_code == 20) {
        LoadFields();
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

// A failed read gives the same answer as a cancel, so the list skips its reload in both cases.
int ShowAddressForm(UiWindow *parent, int mode, const std::string &library, const std::string &patron,
                    int sequence) {
    int status = 0;
    AddressForm dlg(parent, library, mode, patron, sequence, &status);
    if (status != 0) return IDCANCEL;
    return dlg.DoModal(parent) == IDOK ? IDOK : IDCANCEL;
}
