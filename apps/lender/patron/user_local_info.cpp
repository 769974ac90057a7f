// The patron's local records (user_local_info.h).
#include "apps/lender/patron/user_local_info.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/fields.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/text/messages.h"

namespace {

// A handler asks this again before acting, so a command sent for a missing, disabled or hidden
// button does nothing.
bool usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

// Gives an empty string without a lender context; callers that must tell this from a real library
// ask patronAndLibrary first.
std::string library() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : "";
}

std::string patronId() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->patronId : "";
}

// True when the context exists and has both a loaded patron and a library. Refresh and LoadRecord
// clear their view instead of calling Server when this fails.
bool patronAndLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c && c->IsPatronLoaded() && c->IsLibrarySet();
}

// Does nothing without a running UI or when the main window is not an AMDIMainFrame: the cast then
// gives null.
void activatePaneRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(true, row);
}

void focus(UiWindow *w) {
    if (UiApp *app = CurrentUi(); app && w) app->SetFocus(w);
}

// Turns a record field into display text: trailing blanks and tabs go, leading ones stay, so "AB
// " becomes "AB". A null or wholly blank field becomes an empty string.
std::string fieldValue(const char *field) {
    std::string text = field ? field : "";
    size_t end = text.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// CollapseBlanks changes a C string in place, so the text is copied into a writable, terminated
// buffer first. The result ends at the first terminator in that buffer.
std::string collapsed(const std::string &text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    CollapseBlanks(buffer.data());
    return buffer.data();
}

// Takes the field's size from its array type, so it cannot be used on a plain char pointer. Text
// longer than N - 1 characters is cut, and the field stays terminated.
template <size_t N> void put(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.substr(0, N - 1).c_str());
}

// Ties an edit to its place in the C0439 record. The length is both the input limit given to the
// edit and the bound used when the text is read back, so the field behind it must hold length + 1
// bytes. Read-only fields are shown but skipped by ReadRecord.
struct TextField {
    int id;
    int length;
    char *(*field)(C0439Message &);
    bool readOnly;
};

// A lambda without captures converts to a plain function pointer, and the returned array decays to
// char *, so fields of different sizes fit in one table column.
#define KV_FIELD(name) [](C0439Message &m) { return m.name; }

// The constructor, ShowRecord and ReadRecord all walk this table, so a text field added here is
// created, shown and saved without further code. It still needs its id in kScreen0 or kScreen1 to
// be placed on a tab.
const TextField kTextFields[] = {
    {UserLocalExpand::kSublibrary, 5, KV_FIELD(sub_library), true},
    {UserLocalExpand::kBarcode, 20, KV_FIELD(f100), true},
    {UserLocalExpand::kName, 100, KV_FIELD(f102), true},
    {UserLocalExpand::kTitle, 10, KV_FIELD(f104), true},
    {UserLocalExpand::kNote, 80, KV_FIELD(f203), false},
    {UserLocalExpand::kDelinquencyNote1, 200, KV_FIELD(f224), false},
    {UserLocalExpand::kDelinquencyNote2, 200, KV_FIELD(f226), false},
    {UserLocalExpand::kDelinquencyNote3, 200, KV_FIELD(f228), false},
    {UserLocalExpand::kNote1, 200, KV_FIELD(f230), false},
    {UserLocalExpand::kNote2, 200, KV_FIELD(f231), false},
    {UserLocalExpand::kNote3, 200, KV_FIELD(f232), false},
};

// The numeric counterpart of TextField: the code is an int32_t in the record but two digits on the
// form, converted in ShowRecord and ReadRecord.
struct CodeField {
    int id;
    int32_t C0439Message::*code;
};
const CodeField kCodes[] = {{UserLocalExpand::kDelinquency1, &C0439Message::f223},
                            {UserLocalExpand::kDelinquency2, &C0439Message::f225},
                            {UserLocalExpand::kDelinquency3, &C0439Message::f227}};

// The controls of the first tab. OnInitialUpdate assigns them to screen 0; the second list does
// the same for screen 1, while the third tab takes its radio buttons from kPermissions.
const int kScreen0[] = {UserLocalExpand::kId,       UserLocalExpand::kSublibrary,
                        UserLocalExpand::kBarcode,  UserLocalExpand::kName,
                        UserLocalExpand::kTitle,    UserLocalExpand::kNote,
                        UserLocalExpand::kStatus,   UserLocalExpand::kType,
                        UserLocalExpand::kExpiryDate, UserLocalExpand::kCashLimit};
const int kScreen1[] = {UserLocalExpand::kDelinquency1, UserLocalExpand::kDelinquencyNote1,
                        UserLocalExpand::kDelinquency2, UserLocalExpand::kDelinquencyNote2,
                        UserLocalExpand::kDelinquency3, UserLocalExpand::kDelinquencyNote3,
                        UserLocalExpand::kBlockDate,    UserLocalExpand::kNote1,
                        UserLocalExpand::kNote2,        UserLocalExpand::kNote3};
const int kLabels0[] = {6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008, 6009, 6010};
const int kLabels1[] = {6011, 6012, 6013, 6014, 6015, 6016, 6017};
const int kLabels2[] = {6018, 6019, 6020, 6021, 6022, 6023, 6024, 6025, 6026, 6027};

// Null when the control is missing or of another class, so callers test the result before using
// it.
ADateEdit *dateEdit(ABaseFormView &form, int id) {
    return dynamic_cast<ADateEdit *>(form.GetControl(id, BDLG_NONE));
}
ANumberEdit *numberEdit(ABaseFormView &form, int id) {
    return dynamic_cast<ANumberEdit *>(form.GetControl(id, BDLG_NONE));
}

} // namespace

// Each entry joins a group, its yes and no buttons and a flag field of the record. ShowFlags
// checks "yes" for a field starting with 'Y' and "no" for anything else, blank included;
// ReadRecord then writes 'Y' or 'N', so a blank flag becomes 'N' on saving.
const UserLocalExpand::Permission UserLocalExpand::kPermissions[10] = {
    {7069, 7045, 6438, KV_FIELD(f204)}, {7076, 7056, 6459, KV_FIELD(f209)},
    {7063, 7036, 6408, KV_FIELD(f207)}, {7071, 7048, 6444, KV_FIELD(f208)},
    {7074, 7053, 6454, KV_FIELD(f205)}, {7059, 7017, 6363, KV_FIELD(f210)},
    {7073, 7050, 6449, KV_FIELD(f206)}, {7067, 7042, 6429, KV_FIELD(f211)},
    {7065, 7039, 6420, KV_FIELD(f219)}, {7091, 7079, 6470, KV_FIELD(f214)},
};

#undef KV_FIELD

// ---- The list ----

UserLocalInfo::UserLocalInfo() : ABaseFormView("UserLocalInfo", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(kDeleteBor), int(kRenewBor)}) Controls().AddButton(id);
}

// The first-call test is taken before the base class runs, so the buttons are switched off once at
// the start and a later call leaves their state to OnSelChange.
void UserLocalInfo::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {int(kDeleteBor), int(kRenewBor)})
        if (UiWindow *w = Item(id)) w->Enable(false);
}

void UserLocalInfo::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kList)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kDeleteBor), int(kRenewBor)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// Row 0 of the C0438 reply is the caption and the rest are records: four rows give a caption and
// three lines. An empty reply leaves an empty list. Nothing is selected here; the callers choose a
// line and then run OnSelChange.
void UserLocalInfo::ShowLines() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const std::vector<std::string> &lines = RequestC0438::Instance()->Lines();
    list->ClearLines();
    if (lines.empty()) return;
    list->SetCaptionLine(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) list->AddLine(lines[i]);
}

// Loads the list for the context's patron and selects the first record. The form is enabled first
// because an earlier Clear may have disabled it; a missing patron or library, or a failed call,
// disables it again through Clear.
void UserLocalInfo::Refresh() {
    EnableForm(1);
    if (!patronAndLibrary()) {
        Clear();
        return;
    }
    RequestResult out;
    ServerWaitScope wait;
    RequestC0438::Instance()->Send(out, library(), patronId(), "", false);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ShowLines();
    AListBox *list = GetAListBox(kList);
    if (list && list->Count() > 0) list->SetSelection(0);
    // Run even when the list came back empty, so that the buttons and the detail view do not keep
    // the state of the previous patron.
    OnSelChange();
}

// Derives everything that depends on the selection: the flag, the sublibrary, the two buttons and
// the detail view. Code that refills the list must call it afterwards.
void UserLocalInfo::OnSelChange() {
    AListBox *list = GetAListBox(kList);
    // Reset before the key is read, so a line without a key, or no line at all, leaves no trace of
    // the former selection.
    flag_ = 0;
    sublibrary_.clear();
    const int index = list ? list->Selection() : -1;
    if (index >= 0) {
        std::string key;
        list->GetLineKey(&key, index);
        if (!key.empty()) {
            flag_ = key[0];
            // The key is one flag character followed by a sublibrary of up to five characters:
            // "YMAIN " gives the flag 'Y' and "MAIN". The empty-key test above is what makes
            // substr(1, 5) valid, since it throws when the start lies past the end.
            sublibrary_ = fieldValue(key.substr(1, 5).c_str());
        }
    }
    // A line flagged 'N' cannot be deleted or renewed, but its record is still loaded into the
    // detail view below.
    const bool allowed = index >= 0 && flag_ != 0 && flag_ != 'N';
    for (int id : {int(kDeleteBor), int(kRenewBor)})
        if (UiWindow *w = Item(id)) w->Enable(allowed);
    if (expand_) expand_->LoadRecord(sublibrary_);
}

// Empties the list, the remembered selection and the detail view together, so that neither half of
// the page shows a record the other has dropped.
void UserLocalInfo::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    flag_ = 0;
    sublibrary_.clear();
    for (int id : {int(kDeleteBor), int(kRenewBor)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    EnableForm(0);
    if (expand_) expand_->Clear();
}

// Fetches the list again after a change and tries to keep the given position. On failure the error
// is shown, both views are cleared and the answer is false, so a caller should not go on to use
// the list.
bool UserLocalInfo::ListAgain(int index) {
    RequestResult out;
    ServerWaitScope wait;
    RequestC0438::Instance()->Send(out, library(), patronId(), "", false);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return false;
    }
    ShowLines();
    AListBox *list = GetAListBox(kList);
    if (list && list->Count() > 0) list->SetSelection(index < list->Count() ? index : 0);
    OnSelChange();
    SetOverviewText("", nullptr, 0);
    return true;
}

void UserLocalInfo::Reload() {
    activatePaneRow(0);
    EnableForm(1);
    AListBox *list = GetAListBox(kList);
    const int index = list && list->Selection() >= 0 ? list->Selection() : 0;
    ListAgain(index);
}

void UserLocalInfo::OnDeleteBor() {
    AListBox *list = GetAListBox(kList);
    if (!usable(Item(kDeleteBor)) || !list || list->Selection() < 0) return;
    if (::ShowMessage(this, "ConfirmBorDelete", "") == 2) return;
    RequestC0439 &request = *RequestC0439::Instance();
    // Copied once, so the trial and the forced call name the same record whatever happens to the
    // selection while a question is open.
    const std::string lib = library(), patron = patronId(), sub = sublibrary_;
    RequestResult out;
    ServerWaitScope wait;
    request.DeleteTrial(out, lib, patron, sub);
    ShowServerMessages(this, out);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Cash and loans each end the deletion with a message. Holds are tested last because they
    // merely raise a question, and DeleteForced is sent when the desk does not decline it.
    if (request.HasCash()) {
        ::ShowMessage(this, "DeleteBorHasCash", "");
        return;
    }
    if (request.HasLoans()) {
        ::ShowMessage(this, "DeleteBorHasLoans", "");
        return;
    }
    if (request.HasHolds()) {
        if (::ShowMessage(this, "DeleteBorHasRequests", "") == 2) return;
        ServerWaitScope wait;
        request.DeleteForced(out, lib, patron, sub);
        ShowServerMessages(this, out);
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
    }
    Reload();
    focus(GetAListBox(kList));
}

// Renews in two steps on the shared C0439 record: RenewGet fills in the expiry date, the desk may
// change it, and RenewPut sends the record back. Leaving the date dialog without OK sends nothing.
void UserLocalInfo::OnRenewBor() {
    AListBox *list = GetAListBox(kList);
    if (!usable(Item(kRenewBor)) || !list || list->Selection() < 0) return;
    // Kept from before the dialog, so that the list comes back on the same line after the renewal.
    const int index = list->Selection();
    RequestC0439 &request = *RequestC0439::Instance();
    const std::string lib = library(), patron = patronId(), sub = sublibrary_;
    RequestResult out;
    ServerWaitScope wait;
    request.RenewGet(out, lib, patron, sub);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    C0439Message &m = request.Record().Msg();
    long date = std::atol(m.f202);
    if (AskDate(this, "RenewBorrower", &date) != IDOK) return;
    // A date of zero, below zero or above eight digits is stored as an empty field; 20301231 is
    // stored as "20301231".
    put(m.f202, date > 0 && date <= 99999999 ? std::to_string(date) : std::string());
    ServerWaitScope wait2;
    request.RenewPut(out, lib, patron, sub);
    ShowServerMessages(this, out);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (ListAgain(index)) focus(GetAListBox(kList));
}

bool UserLocalInfo::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kDeleteBor) {
        OnDeleteBor();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kRenewBor) {
        OnRenewBor();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- One local record ----

UserLocalExpand::UserLocalExpand() : ABaseFormView("UserLocalExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 3);
    ControlTable &c = Controls();
    c.AddEdit(kId, 12);
    // The table's length also limits typing, so the desk cannot normally enter more than
    // ReadRecord will keep.
    for (const TextField &f : kTextFields) c.AddEdit(f.id, f.length);
    c.AddExpandEdit(kStatus, "", 2, kExpandTemplateM, "BOR-STATUS", nullptr, 0);
    c.AddExpandEdit(kType, "", 2, kExpandTemplateM, "BOR-TYPE", nullptr, 0);
    for (const CodeField &f : kCodes)
        c.AddExpandEdit(f.id, "", 2, kExpandTemplateM, "BOR-DELINQ", nullptr, 0);
    c.AddDateEdit(kExpiryDate);
    c.AddDateEdit(kBlockDate);
    c.AddFloatEdit(kCashLimit, 8, 2);
    for (const Permission &p : kPermissions) {
        c.AddGroup(p.group);
        c.AddRadio(p.yes);
        c.AddRadio(p.no);
    }
    for (int id : kLabels0) c.AddStatic(id, 0);
    for (int id : kLabels1) c.AddStatic(id, 0);
    for (int id : kLabels2) c.AddStatic(id, 0);
    for (int id : {int(kUpdate), int(kDefaults), int(IDCANCEL)}) c.AddButton(id);
    SetUpdateCaption(kUpdate);
    // Update and Cancel follow a change on any of the three screens.
    for (int screen : {0, 1, 2}) {
        LinkControls(screen, kUpdate, -1);
        LinkControls(screen, IDCANCEL, -1);
    }
}

// Assigns the controls to the three tabs, once. A control added to the form has to appear in one
// of the screen or label lists, or in kPermissions, to be assigned here.
void UserLocalExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : kScreen0) SetControlState(id, 0);
    for (int id : kLabels0) SetControlState(id, 0);
    for (int id : kScreen1) SetControlState(id, 1);
    for (int id : kLabels1) SetControlState(id, 1);
    for (const Permission &p : kPermissions) {
        SetControlState(p.yes, 2);
        SetControlState(p.no, 2);
        SetControlState(p.group, -3);
    }
    for (int id : kLabels2) SetControlState(id, 2);
    ShowScreen(FirstScreen());
    // These are the id and the four fields marked readOnly in kTextFields. ReadRecord takes none
    // of them back, so the two places must change together.
    for (int id : {int(kId), int(kSublibrary), int(kBarcode), int(kName), int(kTitle)})
        if (UiWindow *w = Item(id)) w->SetReadOnlyStyle(true);
}

void UserLocalExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the fields: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kUpdate), int(kDefaults), int(IDCANCEL)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    SetSlotData(kSublibrary, 2);
    SetSlotData(kStatus, 1);
    SetSlotData(kExpiryDate, 3);
    SetSlotData(kCashLimit, 6);
    SetSlotData(kBlockDate, 7);
}

// Shows the expiry date, cash limit and permissions apart from the rest, because OnDefaults
// refreshes just these and must leave text typed in the other fields alone.
void UserLocalExpand::ShowFlags() {
    C0439Message &m = RequestC0439::Instance()->Record().Msg();
    if (ADateEdit *d = dateEdit(*this, kExpiryDate)) d->SetDateValue(std::atol(m.f202));
    if (ANumberEdit *n = numberEdit(*this, kCashLimit)) n->SetValue(m.f218);
    for (const Permission &p : kPermissions) {
        const bool yes = p.field(m)[0] == 'Y';
        if (UiWindow *w = Item(p.yes)) w->SetCheck(yes ? 1 : 0);
        if (UiWindow *w = Item(p.no)) w->SetCheck(yes ? 0 : 1);
    }
}

// Fills the form from the shared C0439 record. Clear uses it too, on a record just reset, so it
// must cope with blank fields.
void UserLocalExpand::ShowRecord() {
    RequestC0439 &request = *RequestC0439::Instance();
    C0439Message &m = request.Record().Msg();
    for (const TextField &f : kTextFields)
        if (UiWindow *w = Item(f.id)) w->SetText(fieldValue(f.field(m)));
    if (UiWindow *w = Item(kId)) {
        char id[16] = "";
        // Padded to twelve digits: 123 shows as 000000000123. Without a positive id the field
        // stays blank.
        if (request.Id() > 0) std::snprintf(id, sizeof id, "%012ld", long(request.Id()));
        w->SetText(id);
    }
    if (UiWindow *w = Item(kStatus)) w->SetText(fieldValue(m.bor_status));
    if (UiWindow *w = Item(kType)) w->SetText(fieldValue(m.f220));
    for (const CodeField &f : kCodes) {
        char code[16];
        // The last two digits with a leading zero: 7 shows as 07.
        std::snprintf(code, sizeof code, "%02ld", long(m.*f.code) % 100);
        if (UiWindow *w = Item(f.id)) w->SetText(code);
    }
    if (ADateEdit *d = dateEdit(*this, kBlockDate)) d->SetDateValue(std::atol(m.f229));
    ShowFlags();
}

// The way back from the form to the record, run by Save before sending. Text, status, type, limit
// and codes keep the record's value if their control is missing; permissions and dates do not, and
// become 'N' and blank.
void UserLocalExpand::ReadRecord() {
    C0439Message &m = RequestC0439::Instance()->Record().Msg();
    for (const TextField &f : kTextFields) {
        if (f.readOnly) continue;
        // Copies at most the table's length plus the terminator: 85 characters in the 80-character
        // note are stored as the first 80.
        if (UiWindow *w = Item(f.id))
            std::snprintf(f.field(m), size_t(f.length) + 1, "%s",
                          w->Text().substr(0, size_t(f.length)).c_str());
    }
    if (UiWindow *w = Item(kStatus)) put(m.bor_status, collapsed(w->Text()));
    if (UiWindow *w = Item(kType)) put(m.f220, collapsed(w->Text()));
    if (ANumberEdit *n = numberEdit(*this, kCashLimit)) m.f218 = n->GetValue();
    // Kept within 0 to 99 whatever was typed: text that is not a number gives 0.
    for (const CodeField &f : kCodes)
        if (UiWindow *w = Item(f.id)) m.*f.code = int32_t(std::labs(std::atol(w->Text().c_str())) % 100);
    for (const Permission &p : kPermissions) {
        UiWindow *yes = Item(p.yes);
        p.field(m)[0] = yes && yes->Check() == 1 ? 'Y' : 'N';
        // The flag is stored as a string of one character, so its field needs two bytes.
        p.field(m)[1] = '\0';
    }
    for (auto [id, field] : {std::pair<int, char *>{kExpiryDate, m.f202}, {kBlockDate, m.f229}}) {
        ADateEdit *d = dateEdit(*this, id);
        const long date = d ? d->GetDateValue() : 0;
        // Eight digits and the terminator fill the nine bytes. An empty date control gives 0 and
        // so an empty field, not "00000000".
        if (date > 0 && date <= 99999999) std::snprintf(field, 9, "%08ld", date);
        else field[0] = '\0';
    }
}

// Fetches the record of one sublibrary and shows it; returns 1 when it is loaded and 0 when the
// view was cleared instead. An empty sublibrary, as OnSelChange passes for no selection, clears
// the view without a call.
int UserLocalExpand::LoadRecord(const std::string &sublibrary) {
    EnableForm(1);
    // Remembered before the checks, because OnCancel loads the record again from it.
    sublibrary_ = sublibrary;
    if (!patronAndLibrary() || sublibrary.empty()) {
        Clear();
        return 0;
    }
    DisableLinkedControls();
    RequestC0439 &request = *RequestC0439::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Get(out, library(), patronId(), sublibrary);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return 0;
    }
    const std::string lib = library();
    for (int id : {int(kStatus), int(kType), int(kDelinquency1), int(kDelinquency2), int(kDelinquency3)})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE)))
            e->SetExpandTexts(sublibrary.c_str(), lib.c_str());
    ShowRecord();
    OnStatusChange();
    // Comes after ShowRecord and OnStatusChange, so that filling the form is over before Update
    // and Cancel start to follow changes.
    ArmLinkedControls();
    loaded_ = true;
    return 1;
}

// Resets the shared record and shows it, so the fields are emptied by the same code that fills
// them. With loaded_ off, OnCancel does nothing until a record is loaded again.
void UserLocalExpand::Clear() {
    RequestC0439::Instance()->Record().Reset();
    ShowRecord();
    loaded_ = false;
    EnableForm(0);
}

// Sends the form to Server and acts on its answer: 15 asks the desk whether to force the update,
// 20 points to a field, another error is shown, and success reloads the list.
void UserLocalExpand::Save() {
    if (!usable(Item(kUpdate))) return;
    HideBubble();
    ReadRecord();
    RequestC0439 &request = *RequestC0439::Instance();
    // Taken from the record, not from sublibrary_; the sublibrary edit is read-only, so ReadRecord
    // has not altered it.
    const std::string lib = library(), patron = patronId(), sub = request.Sublibrary();
    RequestResult out;
    ServerWaitScope wait;
    request.Put(out, lib, patron, sub, 0);
    ShowServerMessages(this, out);
    if (out.error_code == 15) {
        if (::ShowMessage(this, "ForceUpdateBorrower", "") == 2) return;
        ServerWaitScope wait;
        // The last argument turns from 0 to 1 to force the update. The answer replaces the first
        // one in out, so the tests below judge the forced call: 15 followed by 0 goes on as a
        // success.
        request.Put(out, lib, patron, sub, 1);
        ShowServerMessages(this, out);
    }
    if (out.error_code == 20) {
        // The record is shown again before GoPosition moves to the field Server named. The list is
        // not reloaded, so the desk can correct the entry and save again.
        ShowRecord();
        LastRequestResult = out;
        GoPosition(out.error_control_id, out.error_text);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    ShowRecord();
    // Reads the list afresh and, through its selection, this record as well, so the form ends up
    // with what Server now holds.
    if (list_) list_->Reload();
}

// Asks Server for the default values that go with the status on the form. Nothing is saved until
// the desk presses Update.
void UserLocalExpand::OnDefaults() {
    if (!usable(Item(kDefaults))) return;
    RequestC0439 &request = *RequestC0439::Instance();
    C0439Message &m = request.Record().Msg();
    // The status is the one value copied from the form before the call; other typed text stays in
    // its control until Save reads it.
    if (UiWindow *w = Item(kStatus)) put(m.bor_status, collapsed(w->Text()));
    RequestResult out;
    ServerWaitScope wait;
    request.PutDefault(out, library(), patronId(), request.Sublibrary());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    ShowFlags();
    // The defaults were set by the program, not typed, so Update and Cancel are enabled here
    // explicitly.
    EnableLinkedControls(1);
}

// Defaults can be asked for once the status holds something other than spaces. Run after each load
// and after each change of the status field.
void UserLocalExpand::OnStatusChange() {
    HideBubble();
    UiWindow *status = Item(kStatus);
    const bool typed = status && status->Text().find_first_not_of(' ') != std::string::npos;
    if (UiWindow *w = Item(kDefaults)) w->Enable(typed);
}

// Drops the desk's changes by fetching the record again. The argument is the member itself, passed
// by reference, so LoadRecord must not empty sublibrary_ before it has used the argument.
void UserLocalExpand::OnCancel() {
    if (!usable(Item(IDCANCEL)) || !loaded_) return;
    LoadRecord(sublibrary_);
}

int64_t UserLocalExpand::OnMessage(const UiEvent &event) {
    // The edits tell of a change with message 1344 (their id in wparam).
    if (event.message == kMsgControlChanged && int(event.wparam) == kStatus) {
        // The base class handles the change first and its answer is returned unchanged; the
        // Defaults button is then set from the new text.
        int64_t answer = ABaseFormView::OnMessage(event);
        OnStatusChange();
        return answer;
    }
    return ABaseFormView::OnMessage(event);
}

bool UserLocalExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kUpdate: Save(); return true;
        case kDefaults: OnDefaults(); return true;
        // Cancel is answered here and never reaches the base class, even when OnCancel finds
        // nothing to undo.
        case IDCANCEL: OnCancel(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
