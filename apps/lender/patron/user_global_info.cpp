// The patron's global record (user_global_info.h).
#include "apps/lender/patron/user_global_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/patron/bor_print.h"
#include "apps/lender/patron/patron_registration.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/frame/picture.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/dialogs/mailer_dialog.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/circulation/circulation_support.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/file_transfer.h"
#include "client/requests/request_base.h"
#include "client/requests/patron_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"

namespace {

// Shows a patron's global record on two screens for editing, checking, saving, printing and
// mailing, and replaces its picture. The working copy is the record inside the shared C0121
// request: ShowRecord copies it to the controls and ReadRecord copies the controls back. Refresh
// fetches it, Save and the refresh button send it, and TakeReply sorts the reply into success, a
// field to correct or another error. ReadRecord must run before a send, or edits would be lost.
// Patron, library and picture path come from the lender context, which Save and OnUpdatePicture
// update.
bool usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

LenderContext *context() { return CurrentLenderContext(); }

std::string library() {
    const LenderContext *c = context();
    return c ? c->library : "";
}

bool patronAndLibrary() {
    const LenderContext *c = context();
    return c && c->IsPatronLoaded() && c->IsLibrarySet();
}

// Stays empty when there is no request directory; the picture control and the file transfer are
// handed the address as it is.
std::string serverAddress() {
    std::string address;
    if (const LibraryDirectory *directory = RequestDirectory())
        directory->GetServerAddress(library(), address);
    return address;
}

// A fixed-width reply text without its trailing blanks.
std::string fieldValue(const char *field) {
    // A null field reads as empty, and so does one of blanks or tabs alone, where no last
    // character is found. "AB  " gives "AB", and blanks inside the text stay.
    std::string text = field ? field : "";
    size_t end = text.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Takes the array by reference, so its size is known at compile time. Text that is too long is cut
// to leave room for the terminator: nine bytes keep eight characters.
template <size_t N> void put(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.substr(0, N - 1).c_str());
}

// Ties a control to its text in the record. The texts are arrays of different sizes, so member
// pointers would differ in type; a function that returns the start of the array lets one table
// hold them all.
struct TextField {
    int id;
    int length;
    char *(*field)(C0121Message &);
};

#define KV_FIELD(name) [](C0121Message &m) { return m.name; }

// ShowRecord and ReadRecord both walk this table, so a new text field needs an entry here and a
// control of the same length. ReadRecord writes up to length + 1 bytes, so the array in the record
// must be at least that large.
const TextField kTextFields[] = {
    {UserGlobalInfo::kBarcode, 20, KV_FIELD(f100)},
    {UserGlobalInfo::kName, 100, KV_FIELD(f102)},
    {UserGlobalInfo::kTitle, 10, KV_FIELD(f104)},
    {UserGlobalInfo::kLanguage, 3, KV_FIELD(f111)},
    {UserGlobalInfo::kHomeLibrary, 5, KV_FIELD(sub_library)},
    {UserGlobalInfo::kDelinquencyNote1, 200, KV_FIELD(f113)},
    {UserGlobalInfo::kDelinquencyNote2, 200, KV_FIELD(f115)},
    {UserGlobalInfo::kDelinquencyNote3, 200, KV_FIELD(f117)},
    {UserGlobalInfo::kField1, 100, KV_FIELD(f121)},
    {UserGlobalInfo::kField2, 100, KV_FIELD(f122)},
    {UserGlobalInfo::kField3, 100, KV_FIELD(f123)},
};

#undef KV_FIELD

// The codes share one integer type, so a plain member pointer is enough here, unlike in TextField.
struct CodeField {
    int id;
    int32_t C0121Message::*code;
};
const CodeField kCodes[] = {{UserGlobalInfo::kDelinquency1, &C0121Message::f112},
                            {UserGlobalInfo::kDelinquency2, &C0121Message::f114},
                            {UserGlobalInfo::kDelinquency3, &C0121Message::f116}};

// Server's field positions of the controls.
const std::pair<int, int> kPositions[] = {
    {UserGlobalInfo::kOpenDate, 1},      {UserGlobalInfo::kUpdateDate, 2},
    {UserGlobalInfo::kId, 4},            {UserGlobalInfo::kBarcode, 14},
    {UserGlobalInfo::kVerification1, 5}, {UserGlobalInfo::kVerification2, 17},
    {UserGlobalInfo::kName, 7},          {UserGlobalInfo::kBirthDate, 3},
    {UserGlobalInfo::kLanguage, 10},     {UserGlobalInfo::kHomeLibrary, 28},
    {UserGlobalInfo::kDelinquency1, 11}, {UserGlobalInfo::kDelinquency2, 13},
    {UserGlobalInfo::kDelinquency3, 15},
};

// Controls of the first screen. OnInitialUpdate assigns them by this list, so a control added to
// the form must also be entered here or in kScreen1 to be tied to a screen.
const int kScreen0[] = {UserGlobalInfo::kOpenDate,      UserGlobalInfo::kUpdateDate,
                        UserGlobalInfo::kId,            UserGlobalInfo::kBarcode,
                        UserGlobalInfo::kVerification1, UserGlobalInfo::kVerification2,
                        UserGlobalInfo::kName,          UserGlobalInfo::kTitle,
                        UserGlobalInfo::kBirthDate,     UserGlobalInfo::kLanguage,
                        UserGlobalInfo::kHomeLibrary,   UserGlobalInfo::kPicture,
                        UserGlobalInfo::kMail};
const int kScreen1[] = {UserGlobalInfo::kDelinquency1, UserGlobalInfo::kDelinquencyNote1,
                        UserGlobalInfo::kDelinquency2, UserGlobalInfo::kDelinquencyNote2,
                        UserGlobalInfo::kDelinquency3, UserGlobalInfo::kDelinquencyNote3,
                        UserGlobalInfo::kField1,       UserGlobalInfo::kField2,
                        UserGlobalInfo::kField3};
// These belong to neither screen list, so they are not tied to a screen. OnShowScreen separately
// turns the picture button off on the second one.
const int kButtons[] = {IDOK, UserGlobalInfo::kRefreshButton, UserGlobalInfo::kPrint,
                        UserGlobalInfo::kCheck, UserGlobalInfo::kUpdatePicture, IDCANCEL};

// Labels of the template, on the screen of the field beside them.
const int kLabels0[] = {6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008, 6009, 6010, 6011};
const int kLabels1[] = {6012, 6013, 6014, 6015, 6016, 6017};

// A verification is never shown: a value that is set shows "****", and that text read back
// leaves the value as it is (a new text replaces it, an empty edit empties it).
void showVerification(UiWindow *edit, const char *value) {
    // The control receives the mask and not the value, so the length of the stored text does not
    // show either.
    if (edit) edit->SetText(fieldValue(value).empty() ? std::string() : UserGlobalInfo::kMasked);
}
template <size_t N> void readVerification(UiWindow *edit, char (&value)[N]) {
    if (!edit) return;
    const std::string text = edit->Text();
    // The untouched mask must not reach the record, or the four stars would be saved as the new
    // verification.
    if (text == UserGlobalInfo::kMasked) return;
    put(value, text.substr(0, 20));
}

} // namespace

UserGlobalInfo::UserGlobalInfo() : ABaseFormView("UserGlobalInfo", kTemplate) {
    AddScreenTabCtrl(kTabs, 2);
    ControlTable &c = Controls();
    c.AddDateDisplay(kOpenDate);
    c.AddDateDisplay(kUpdateDate);
    c.AddEdit(kId, 12);
    c.AddEdit(kBarcode, 20);
    c.AddEdit(kVerification1, 20);
    c.AddEdit(kVerification2, 20);
    c.AddEdit(kName, 100);
    c.AddExpandEdit(kTitle, "", 10, kExpandTemplateM, "USER-TITLE", nullptr, 0);
    c.AddDateEdit(kBirthDate);
    c.AddExpandEdit(kLanguage, "", 3, kExpandTemplateM, "PATRON-LANGUAGE", nullptr, 0);
    c.AddExpandEdit(kHomeLibrary, "", 5, kExpandTemplateM, "HOME-LIB", nullptr, 0);
    c.AddControl(kPicture, std::make_unique<APictureStatic>("DefBor.gif"), BDLG_PICTURE);
    c.AddBitmapButton(kMail, kMailBitmap);
    for (int id : {int(kDelinquency1), int(kDelinquency2), int(kDelinquency3)})
        c.AddExpandEdit(id, "", 2, kExpandTemplateM, "USER-DELINQ", nullptr, 0);
    for (int id : {int(kDelinquencyNote1), int(kDelinquencyNote2), int(kDelinquencyNote3)})
        c.AddEdit(id, 200);
    c.AddExpandEdit(kField1, "", 100, kExpandTemplateM, "FIELD1", nullptr, 0);
    c.AddExpandEdit(kField2, "", 100, kExpandTemplateM, "FIELD2", nullptr, 0);
    c.AddExpandEdit(kField3, "", 100, kExpandTemplateM, "FIELD3", nullptr, 0);
    for (int id : kLabels0) c.AddStatic(id, 0);
    for (int id : kLabels1) c.AddStatic(id, 0);
    for (int id : kButtons) c.AddButton(id);
    SetUpdateCaption(IDOK);
    // Update and Cancel follow a change on either screen.
    for (int screen : {0, 1}) {
        // Both buttons are linked once for each screen, so an edit on the second screen counts as
        // much as one on the first.
        LinkControls(screen, IDOK, -1);
        LinkControls(screen, IDCANCEL, -1);
    }
}

void UserGlobalInfo::OnInitialUpdate() {
    // Read before the base call, which may change it, so the assignment of controls to screens
    // runs once.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : kScreen0) SetControlState(id, 0);
    for (int id : kLabels0) SetControlState(id, 0);
    for (int id : kScreen1) SetControlState(id, 1);
    for (int id : kLabels1) SetControlState(id, 1);
    ShowScreen(FirstScreen());
    // Called directly as well, so that the picture button fits the first screen without relying on
    // a message.
    OnShowScreen(FirstScreen());
}

void UserGlobalInfo::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : kButtons) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // Stores Server's position with each control. TakeReply passes a position from the reply to
    // GoPosition, so a control without an entry in kPositions has no position to be found by.
    for (const auto &[id, position] : kPositions) SetSlotData(id, position);
}

void UserGlobalInfo::ShowPicture(bool reset) {
    auto *picture = dynamic_cast<APictureStatic *>(GetControl(kPicture, BDLG_NONE));
    if (!picture) return;
    const LenderContext *c = context();
    const std::string path = c ? c->patronPicture : std::string();
    // Without a path the old picture is cleared and the control reloaded, so the previous patron's
    // picture does not stay on view.
    if (path.empty()) {
        picture->Clear();
        picture->Reload();
        return;
    }
    picture->SetPicture(path, serverAddress(), reset ? 1 : 0);
}

void UserGlobalInfo::ShowRecord() {
    // A reference into the shared request, not a copy: what is shown is whatever the last C0121
    // call or Init left there.
    C0121Message &m = RequestC0121::Instance()->Record().Msg();
    for (const TextField &f : kTextFields)
        if (UiWindow *w = Item(f.id)) w->SetText(fieldValue(f.field(m)));
    // A record number of 0, as after Init, shows an empty id instead of a formatted zero.
    if (UiWindow *w = Item(kId))
        w->SetText(m.f001 > 0 ? PatronRecordId(m.f001) : std::string());
    showVerification(Item(kVerification1), m.f108);
    showVerification(Item(kVerification2), m.f101);
    for (const CodeField &f : kCodes) {
        char code[16] = "";
        // Two digits with a leading zero: 5 shows as 05 and 0 as 00. The remainder keeps a larger
        // number within the two characters of the edit.
        std::snprintf(code, sizeof code, "%02ld", long(m.*f.code) % 100);
        if (UiWindow *w = Item(f.id)) w->SetText(code);
    }
    // Dates are digits in the record and numbers in the control; atol gives 0 for an empty one.
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kBirthDate, BDLG_NONE))) d->SetDateValue(std::atol(m.f105));
    for (auto [id, date] : {std::pair<int, const char *>{kOpenDate, m.f002}, {kUpdateDate, m.f003}})
        if (auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE)))
            d->SetDateValue(std::atol(date));
    ShowPicture(false);
}

// Overwrites the editable fields of the shared record and leaves the rest as Server sent them. The
// id is not read here; the callers pass it as a separate key.
void UserGlobalInfo::ReadRecord() {
    C0121Message &m = RequestC0121::Instance()->Record().Msg();
    for (const TextField &f : kTextFields)
        if (UiWindow *w = Item(f.id))
            std::snprintf(f.field(m), size_t(f.length) + 1, "%s",
                          w->Text().substr(0, size_t(f.length)).c_str());
    readVerification(Item(kVerification1), m.f108);
    readVerification(Item(kVerification2), m.f101);
    // An empty code is saved as 0.
    for (const CodeField &f : kCodes)
        if (UiWindow *w = Item(f.id)) m.*f.code = int32_t(std::labs(std::atol(w->Text().c_str())) % 100);
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kBirthDate, BDLG_NONE))) {
        long date = d->GetDateValue();
        // A date must be positive and have at most eight digits; anything else is saved as an
        // empty text.
        put(m.f105, date > 0 && date <= 99999999 ? std::to_string(date) : std::string());
    }
}

// Gives the lower-case extension, or an empty text when it is not a picture's. "photo.JPEG" is
// tested as "jpeg", and a name without a dot counts as "gif". Directories are cut off first, so
// the dot in "a.b/photo" is not taken for an extension.
std::string UserGlobalInfo::PictureExtensionOf(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "gif" : name.substr(dot + 1, 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    return RequestC0464::PictureExtension(extension) ? extension : std::string();
}

void UserGlobalInfo::Refresh() {
    EnableForm(1);
    if (!patronAndLibrary()) {
        Clear();
        return;
    }
    const std::string lib = library();
    // The expand fields offer values of a library, so they are given the current one before the
    // record is shown.
    for (int id : {int(kTitle), int(kLanguage), int(kHomeLibrary), int(kDelinquency1),
                   int(kDelinquency2), int(kDelinquency3), int(kField1), int(kField2), int(kField3)})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE)))
            e->SetExpandTexts("", lib.c_str());
    // The linked buttons are reset before the fetch and armed after ShowRecord, so filling the
    // fields comes before the desk's own changes are watched.
    EnableLinkedControls(0);
    RequestC0121 &request = *RequestC0121::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Init();
    // The context exists here because patronAndLibrary was true above. The id is reduced to its
    // number and formatted again, the form in which ShowRecord shows it.
    request.Get(out, lib, PatronRecordId(BorrowerNumber(context()->patronId)));
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ShowRecord();
    if (UiWindow *id = Item(kId)) id->SetReadOnlyStyle(true);
    ArmLinkedControls();
}

void UserGlobalInfo::Clear() {
    // An emptied record is shown through the normal path, so the fields need no clearing code of
    // their own. The shared record goes too, so nothing of the last patron remains in it.
    RequestC0121::Instance()->Init();
    ShowRecord();
    if (auto *picture = dynamic_cast<APictureStatic *>(GetControl(kPicture, BDLG_NONE))) {
        picture->Clear();
        picture->Reload();
    }
    EnableForm(0);
}

bool UserGlobalInfo::TakeReply(const RequestResult &out) {
    // Code 20 comes with a field position: the returned record is shown and the cursor sent to
    // that field. Other errors leave the controls, and with them the desk's input, untouched.
    if (out.error_code == 20) {
        ShowRecord();
        LastRequestResult = out;
        GoPosition(out.error_control_id, out.error_text);
        return false;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    return true;
}

void UserGlobalInfo::Save() {
    if (!usable(Item(IDOK))) return;
    HideBubble();
    ReadRecord();
    // Cut to the 12 characters that the id edit accepts; a missing control gives an empty key.
    const std::string key = Item(kId) ? Item(kId)->Text().substr(0, 12) : std::string();
    RequestC0121 &request = *RequestC0121::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Replace(out, library(), key);
    ShowServerMessages(this, out);
    // A refused save ends here, with the linked buttons as they were, so the desk can correct the
    // record and try again.
    if (!TakeReply(out)) return;
    C0121Message &m = request.Record().Msg();
    LenderContext *c = context();
    // Name and barcode are also held in the context and shown in the user bar. If either differs
    // after the save, the patron is loaded again, and the bar changes when that load succeeds.
    if (c && (fieldValue(m.f102) != c->patronName || fieldValue(m.f100) != c->patronBarcode)) {
        if (c->LoadPatronById(this, c->library, std::to_string(m.f001)) == 0) {
            if (auto *frame = dynamic_cast<LenderMainFrame *>(CurrentUi()->MainWindow()))
                frame->UserBar().SetInfoText(c->patronBarText);
        }
    }
    ShowRecord();
    // The fields now match what was saved, so Update and Cancel wait for the next change.
    DisableLinkedControls();
}

void UserGlobalInfo::OnRefreshButton() {
    if (!usable(Item(kRefreshButton))) return;
    ReadRecord();
    const std::string key = Item(kId) ? Item(kId)->Text().substr(0, 12) : std::string();
    RequestResult out;
    ServerWaitScope wait;
    // Sends the edited record through Correct and not Replace. The linked buttons are left alone
    // afterwards, so Update stays available for the pending changes.
    RequestC0121::Instance()->Correct(out, library(), key);
    ShowServerMessages(this, out);
    if (TakeReply(out)) ShowRecord();
}

void UserGlobalInfo::OnCheck() {
    if (!usable(Item(kCheck))) return;
    ReadRecord();
    const std::string key = Item(kId) ? Item(kId)->Text() : std::string();
    RequestC0404 &check = *RequestC0404::Instance();
    RequestResult out;
    ServerWaitScope wait;
    check.ClearOverrides();
    check.Check(out, library(), key);
    wait.End();
    // Code 20 does not stop a check: the lines that came with it are still shown below.
    if (out.error_code != 0 && out.error_code != 20) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    const std::vector<std::string> &lines = check.Lines();
    // A single line counts as no finding and leads to the message at the end; with two or more,
    // all lines go to the dialog.
    if (lines.size() > 1) {
        std::vector<const char *> texts;
        // The pointers refer to strings inside the shared request, which must stay unchanged while
        // the dialog runs.
        for (const std::string &line : lines) texts.push_back(line.c_str());
        RunErrorListDialog(this, "BorrowerCheck", texts.data(), int(texts.size()), true, true,
                           false, false, true);
        return;
    }
    ::ShowMessage(this, "NoBorrowerErrors", "");
}

void UserGlobalInfo::OnUpdatePicture() {
    if (!usable(Item(kUpdatePicture))) return;
    UiWindow *idEdit = Item(kId);
    // A picture is stored under the patron's id, so without one there is nothing to attach it to.
    if (!idEdit || idEdit->Text().empty()) return;
    LenderContext *c = context();
    if (!c) return;
    const std::string lib = library(), address = serverAddress();
    const std::string patron = idEdit->Text().substr(0, 12);
    PictureBrowse browse(this, c->patronPicture, address);
    const int answer = browse.DoModal(this);
    RequestC0464 &picture = *RequestC0464::Instance();
    RequestResult out;
    if (answer == IDOK) {
        const std::string local = browse.GetPicturePath();
        // Only a picture's extension goes to Server: another is refused before anything moves.
        const std::string extension = PictureExtensionOf(local);
        if (extension.empty()) {
            picture.SetResult(out, 1, 0, "L", "The picture's extension is not one of a picture");
            LastRequestResult = out;
            KeepAndShowRequestResult(this, out);
            return;
        }
        RequestC0173 &temporary = *RequestC0173::Instance();
        ServerWaitScope wait;
        // Three steps build on each other: Server names a temporary file, the local picture is
        // sent to that name, and Update attaches it to the patron. A failed step skips the rest
        // and its error is reported below.
        temporary.Send(out, lib, patron);
        if (out.error_code == 0)
            TransferFile(out, address, local, temporary.FileName(), true, false,
                         SilentFileTransfer::kPut);
        if (out.error_code == 0) picture.Update(out, lib, patron, temporary.FileName(), extension);
    } else if (answer == PictureBrowse::kDeleteAnswer) {
        ServerWaitScope wait;
        picture.Delete(out, lib, patron);
    } else {
        // Any answer other than OK or delete leaves before the context is touched.
        return;
    }
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Reached after an update or a deletion that succeeded. Context and settings take the same new
    // name, so both agree on the current picture.
    c->patronPicture = picture.PictureFileName();
    c->pictureChanged = true;
    if (LenderSettings *settings = CurrentLenderSettings()) {
        settings->returnPicture = c->patronPicture;
        settings->returnPictureChanged = true;
    }
    // Asks for a reset, unlike ShowRecord, because the picture on display has just been replaced.
    ShowPicture(true);
}

void UserGlobalInfo::OnPrint() {
    if (!usable(Item(kPrint)) || !patronAndLibrary()) return;
    int status = 0;
    BorPrint letters(this, context()->patronId, &status);
    // The dialog runs only if its constructor reported status 0.
    if (status == 0) letters.DoModal(this);
}

void UserGlobalInfo::OnMailPatron() {
    if (!usable(Item(kMail))) return;
    PrintUtility *print = LenderPrintUtility();
    const LenderContext *c = context();
    // The mail dialog takes the print utility by reference, so both it and the context must exist
    // before the dialog is built.
    if (!print || !c) {
        std::fprintf(stderr, "lender: UserGlobalInfo without a print utility, no mail\n");
        return;
    }
    MailerDlg mail(this, c->patronEmail, *print);
    mail.DoModal(this);
}

void UserGlobalInfo::OnCancel() {
    if (!usable(Item(IDCANCEL))) return;
    // Fetches the record from Server again, which discards the edits on both screens.
    Refresh();
}

void UserGlobalInfo::OnShowScreen(int screen) {
    // -1 names no screen and leaves the button as it is. The picture sits on the first screen, so
    // its button is off on the second.
    if (screen == -1) return;
    if (UiWindow *w = Item(kUpdatePicture)) w->Enable(screen != 1);
}

int64_t UserGlobalInfo::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        OnShowScreen(int(event.wparam));
        return 1;
    }
    return ABaseFormView::OnMessage(event);
}

// True means the click was handled; other ids and codes go on to the base class.
bool UserGlobalInfo::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case IDOK: Save(); return true;
        case IDCANCEL: OnCancel(); return true;
        case kRefreshButton: OnRefreshButton(); return true;
        case kCheck: OnCheck(); return true;
        case kUpdatePicture: OnUpdatePicture(); return true;
        case kPrint: OnPrint(); return true;
        case kMail: OnMailPatron(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
