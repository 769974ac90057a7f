/*
 * Creates, edits, copies and deletes a patron record. The record lives in the shared RequestC0121
 * instance, not in the form: the constructor fills it, LoadFields shows it, and StoreFields writes
 * the controls back before a server call. OnOK and OnRefresh make that call and let Answered sort
 * the reply. ShowUserForm is the entry point and sends a delete to DeletePatron, which needs no
 * form.
 */
#include "client/dialogs/user_form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/dialogs/dialog_text.h"
#include "client/dialogs/server_call.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/patron_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

using dialogtext::Get;
using dialogtext::Put;

namespace {

// Server's refusals of a patron's delete, checked or done.
constexpr int kHasCash = -907, kHasLoans = -908, kIsRoutingLeader = -916;

// A null buffer means the caller does not want the value. Longer text is cut to size - 1
// characters and always ends in a null character.
void CopyOut(char *buffer, size_t size, const std::string &text) {
    if (buffer) std::snprintf(buffer, size, "%s", text.c_str());
}

// Both a cancelled box (2, the Windows value of IDCANCEL) and a No count as a refusal.
bool Refused(int answer) { return answer == 2 || answer == IDNO; }

}  // namespace

// Loads or initialises the record before registering a control. When the load fails it returns
// early and leaves the form without controls, so the caller must look at status before running the
// dialog.
UserForm::UserForm(UiWindow *parent, int mode, const std::string &library, const std::string &id, char *id_out,
                   char *barcode_out, char *name_out, int *shown, int *status)
    : AScreenDialog(parent, "UserForm", 2, kTemplate), library_(library), mode_(mode), id_out_(id_out),
      barcode_out_(barcode_out), name_out_(name_out), shown_(shown) {
    RequestC0121 &request = *RequestC0121::Instance();
    if (status) *status = 0;
    // A reference into the shared record: the Put calls below change what the next request sends.
    C0121Message &m = request.Record().Msg();
    if (mode != New) {
        HideMessage();
        if (CallServer(parent, status, [&](RequestResult &out) { request.Get(out, library_, id); })) return;
        // Server never hands a verification back: both start empty in every mode.
        Put(m.f108, "");
        // A copy keeps the loaded data but drops what identifies the source record. With f001 at 0
        // the id below becomes empty, and OnOK later sends the record as a new one.
        if (mode == Copy) {
            m.f001 = 0;
            Put(m.f100, "");
            Put(m.f101, "");
            std::string today = std::to_string(ControlDates().TodayNumber());
            Put(m.f002, today);
            Put(m.f003, today);
        }
    } else {
        // The record is shared between forms, so Init has to clear what an earlier one left before
        // the defaults go in.
        request.Init();
        std::string today = std::to_string(ControlDates().TodayNumber());
        Put(m.f002, today);
        Put(m.f003, today);
        Put(m.f124, "Y");
    }
    id_ = m.f001 != 0 ? PatronRecordId(m.f001) : std::string();

    static const FormEdit edits[] = {
        {kId, 0, 4, 12, nullptr},           {kBarcode, 0, 14, 20, nullptr},
        {kVerification1, 0, 5, 20, nullptr}, {kVerification2, 0, 17, 20, nullptr},
        {kName, 0, 7, 200, nullptr},        {kTitle, 0, -1, 10, "USER-TITLE"},
        {kLanguage, 0, 10, 3, "PATRON-LANGUAGE"}, {kHomeLibrary, 0, 28, 5, "HOME-LIB"},
        {kDelinquencies[0], 1, 11, 2, "USER-DELINQ"}, {kNotes[0], 1, -1, 200, nullptr},
        {kDelinquencies[1], 1, 13, 2, "USER-DELINQ"}, {kNotes[1], 1, -1, 200, nullptr},
        {kDelinquencies[2], 1, 15, 2, "USER-DELINQ"}, {kNotes[2], 1, -1, 200, nullptr},
        {kFields[0], 1, -1, 100, "FIELD1"},  {kFields[1], 1, -1, 100, "FIELD2"},
        {kFields[2], 1, -1, 100, "FIELD3"},
    };
    Controls().AddDateDisplay(kOpenDate);
    SetControlScreen(kOpenDate, 0);
    // The position is the number by which a server reply names a field. Birth date has position 3,
    // so error code 20 with error_control_id 3 leads the user to that control.
    SetControlPosition(kOpenDate, 1);
    Controls().AddDateDisplay(kUpdateDate);
    SetControlScreen(kUpdateDate, 0);
    SetControlPosition(kUpdateDate, 2);
    AddFormEdits(library_, edits);
    Controls().AddDateEdit(kBirthDate);
    SetControlScreen(kBirthDate, 0);
    SetControlPosition(kBirthDate, 3);
    // Labels are tied to a screen as well, so that they disappear together with the fields they
    // belong to.
    for (int label : {6435, 6454, 6452, 6433, 6448, 6450, 6456, 6458, 6402, 6431, 6446}) {
        Controls().AddStatic(label, 0);
        SetControlScreen(label, 0);
    }
    for (int label : {6640, 6658, 6679, 6418, 6062, 6421}) {
        Controls().AddStatic(label, 0);
        SetControlScreen(label, 1);
    }
    // The casts give the braced list a single element type, which the range loop needs to deduce
    // it.
    for (int button : {int(IDOK), kRefresh, kUpdateId, int(IDCANCEL), kHelpButton}) Controls().AddButton(button);
    // UpdateID shows only while editing: it stays hidden on every screen otherwise.
    if (mode_ != Edit) SetControlScreen(kUpdateId, kNoScreen);
    Controls().AddStatic(kMessage, 0);
    // This also marks the message control as untouched by screen changes, so a message stays
    // visible when the user switches tabs.
    SetMessageControl(kMessage, 1);
}

bool UserForm::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    if (VembaEdit *id = GetEdit(kId)) id->SetReadOnly(true);
    if (VembaEdit *barcode = GetEdit(kBarcode)) barcode->ApplyAutoInput("AutoInputNewUserBarcode", library_.c_str(), 1);
    // Kind 0 looks a control up without a mismatch diagnostic; the cast then checks the class.
    for (int id : kDelinquencies)
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(id, 0))) e->SetInputType(2);
    // The title uses id_, which LoadFields may set from the record, so the fields are loaded
    // first.
    LoadFields();
    ShowTitle();
    // Set only once the dialog has initialised, so the caller can tell that it was opened.
    if (shown_) *shown_ = 1;
    return true;
}

void UserForm::ShowTitle() {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    std::string format = text->GetWindowText("UserForm", "Title", "s s s");
    const C0121Message &m = RequestC0121::Instance()->Record().Msg();
    std::string title;
    // If the arguments do not fit the format, the raw format text serves as the title.
    if (!FormatArguments(format, {id_, Get(m.f100), Get(m.f102)}, &title)) title = format;
    SetTitle(title);
}

// Copies the shared record into the controls, overwriting what the user typed. Callers that want
// to keep the input run StoreFields first.
void UserForm::LoadFields() {
    C0121Message &m = RequestC0121::Instance()->Record().Msg();
    auto set = [this](int id, const std::string &text) {
        if (UiWindow *w = Item(id)) w->SetText(text);
    };
    if (auto *d = dynamic_cast<ADateDisplay *>(GetControl(kOpenDate, 0))) d->SetDateValue(std::atol(m.f002));
    if (auto *d = dynamic_cast<ADateDisplay *>(GetControl(kUpdateDate, 0))) d->SetDateValue(std::atol(m.f003));
    // A record without a number yet keeps the id the form already has.
    if (m.f001 != 0) id_ = PatronRecordId(m.f001);
    set(kId, id_);
    set(kBarcode, Get(m.f100));
    // The verifications are never shown: Server does not return them.
    set(kVerification1, "");
    set(kVerification2, "");
    set(kName, Get(m.f102));
    set(kTitle, Get(m.f104));
    if (ADateEdit *d = GetDateEdit(kBirthDate)) d->SetDateValue(std::atol(m.f105));
    set(kLanguage, Get(m.f111));
    set(kHomeLibrary, Get(m.sub_library));
    const int32_t codes[3] = {m.f112, m.f114, m.f116};
    const std::string notes[3] = {Get(m.f113), Get(m.f115), Get(m.f117)};
    for (int i = 0; i < 3; ++i) {
        char code[8] = "";
        // Codes are shown with two digits: 5 becomes "05". A code of 0 leaves the box empty, and
        // StoreFields reads an empty box back as 0.
        if (codes[i] != 0) std::snprintf(code, sizeof code, "%02d", int(codes[i] % 100));
        set(kDelinquencies[i], code);
        set(kNotes[i], notes[i]);
    }
    set(kFields[0], Get(m.f121));
    set(kFields[1], Get(m.f122));
    set(kFields[2], Get(m.f123));
}

// Copies the controls into the shared record. It must run before a request is sent, as the
// requests take their data from there.
void UserForm::StoreFields() {
    C0121Message &m = RequestC0121::Instance()->Record().Msg();
    auto text = [this](int id) { return Item(id) ? Item(id)->Text() : std::string(); };
    id_ = text(kId);
    Put(m.f100, text(kBarcode));
    // A verification goes to Server only when one was typed; an empty one changes nothing
    // there (Server keeps the stored one for an empty field).
    std::string v1 = text(kVerification1), v2 = text(kVerification2);
    Put(m.f108, v1);
    // An empty second box leaves f101 as it was, while f108 above is overwritten even with an
    // empty text.
    if (!v2.empty()) Put(m.f101, v2);
    // The edit takes up to 200 characters, but the record gets the first 100, which also fit the
    // 101-byte name buffer in OnOK.
    Put(m.f102, text(kName).substr(0, 100));
    Put(m.f104, text(kTitle));
    long birth = GetDateEdit(kBirthDate) ? GetDateEdit(kBirthDate)->GetDateValue() : 0;
    // No date is stored as an empty text rather than as "0".
    Put(m.f105, birth > 0 ? std::to_string(birth) : std::string());
    Put(m.f111, text(kLanguage));
    Put(m.sub_library, text(kHomeLibrary));
    int32_t *codes[3] = {&m.f112, &m.f114, &m.f116};
    for (int i = 0; i < 3; ++i) *codes[i] = int32_t(std::atol(text(kDelinquencies[i]).c_str()));
    Put(m.f113, text(kNotes[0]));
    Put(m.f115, text(kNotes[1]));
    Put(m.f117, text(kNotes[2]));
    Put(m.f121, text(kFields[0]));
    Put(m.f122, text(kFields[1]));
    Put(m.f123, text(kFields[2]));
}

// Answers true only for error code 0. Code 20 concerns a field: the record is shown again first,
// and then the error, so that reloading cannot disturb the focus or message it sets. Other codes
// go to the general result display.
bool UserForm::Answered(const RequestResult &out) {
    if (out.error_code == 20) {
        LoadFields();
        ShowRequestError(out);
        return false;
    }
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return false;
    }
    return true;
}

void UserForm::OnOK() {
    StoreFields();
    ServerWaitScope wait = ServerCallWait();
    RequestC0121 &request = *RequestC0121::Instance();
    RequestResult out;
    // Only Edit replaces an existing record; New and Copy both create one.
    if (mode_ == Edit) request.Replace(out, library_, id_);
    else request.New(out, library_, "");
    LastRequestResult = out;
    ShowServerMessages(this, out);
    // The typed verifications are not kept in the record after the call.
    Put(request.Record().Msg().f108, "");
    // On an error the dialog stays open, so the user can correct the input and try again.
    if (!Answered(out)) return;
    const C0121Message &m = request.Record().Msg();
    // The sizes include the closing null character: 12, 20 and 100 characters of text. The
    // caller's buffers must be at least 13, 21 and 101 bytes.
    CopyOut(id_out_, 13, m.f001 != 0 ? PatronRecordId(m.f001) : id_);
    CopyOut(barcode_out_, 21, Get(m.f100));
    CopyOut(name_out_, 101, Get(m.f102));
    EndDialog(IDOK);
}

void UserForm::OnRefresh() {
    StoreFields();
    ServerWaitScope wait = ServerCallWait();
    RequestC0121 &request = *RequestC0121::Instance();
    RequestResult out;
    request.Correct(out, library_, id_);
    LastRequestResult = out;
    ShowServerMessages(this, out);
    Put(request.Record().Msg().f108, "");
    // The record may have been changed by the call, so it is shown again whatever the reply;
    // Answered then only reports errors, as the form stays open either way.
    LoadFields();
    Answered(out);
}

bool UserForm::OnCommand(int id, int code) {
    if (id == kRefresh && code == UI_BN_CLICKED) {
        OnRefresh();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

namespace {

// Answers 1 when the patron was deleted and 2 when the user declined or the server refused. The
// server is asked to check first, and the delete is sent only if nothing in that check blocks it.
int DeletePatron(UiWindow *parent, const std::string &library, const std::string &id) {
    if (Refused(ShowMessage(parent, "DeleteUserConfirm", ""))) return 2;
    RequestC0121 &request = *RequestC0121::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.CheckDelete(out, library, id);
    LastRequestResult = out;
    ShowServerMessages(parent, out);
    // Server refuses a blocked delete already at the check (the message number in the
    // control id): its refusals count as the flags.
    int refusal = out.error_code != 0 ? -std::abs(out.error_control_id) : 0;
    bool cash = request.HasCash() || refusal == kHasCash;
    bool loans = request.HasLoans() || refusal == kHasLoans;
    bool leader = request.IsRoutingLeader() || refusal == kIsRoutingLeader;
    // An error that is none of the three known refusals has no message of its own here, so the
    // general result is shown.
    if (out.error_code != 0 && !cash && !loans && !leader) {
        ShowRequestResult(parent, out);
        return 2;
    }
    if (cash) {
        ShowMessage(parent, "DeleteUserHasCash", "");
        return 2;
    }
    if (loans) {
        ShowMessage(parent, "DeleteUserHasLoans", "");
        return 2;
    }
    // Open requests do not block the delete; they only need a second confirmation, unlike cash,
    // loans and routing leadership.
    if (request.HasRequests() && Refused(ShowMessage(parent, "DeleteUserHasRequests", ""))) return 2;
    if (leader) {
        ShowMessage(parent, "DeleteUserIsRoutLeader", "");
        return 2;
    }
    // The check deleted nothing: the delete itself follows.
    ServerWaitScope wait2;
    request.Delete(out, library, id);
    LastRequestResult = out;
    ShowServerMessages(parent, out);
    if (out.error_code != 0) {
        ShowRequestResult(parent, out);
        return 2;
    }
    return 1;
}

}  // namespace

int ShowUserForm(UiWindow *parent, int mode, const std::string &library, const std::string &id, char *id_out,
                 char *barcode_out, char *name_out, int *shown) {
    if (mode == UserForm::Delete) return DeletePatron(parent, library, id);
    int status = 0;
    UserForm form(parent, mode, library, id, id_out, barcode_out, name_out, shown, &status);
    // A failed load has left the form without controls, so it must not be run.
    if (status != 0) return 2;
    return form.DoModal(parent);
}
