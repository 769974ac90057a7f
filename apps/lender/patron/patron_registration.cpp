// The patron registration and the picture choice (patron_registration.h).
#include "apps/lender/patron/patron_registration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/request_fields.h"
#include "client/controls/masked_edit.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/picture.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/text/messages.h"
#include "client/ui/message_box.h"

namespace {

// A fixed-width field without its trailing blanks.
std::string FieldValue(const char *field) {
    std::string text = field ? field : "";
    size_t end = text.find_last_not_of(" \t");
    // Only the tail is cut: in "AB  " the last non-blank is at index 1, so two characters stay. A
    // field of blanks alone has none and gives an empty string.
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// N is deduced from the array, so snprintf gets the field's real size: longer text is cut to N - 1
// characters and the field stays terminated.
template <size_t N>
void PutField(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.c_str());
}

// A text edit of the dialog and the record field it shows.
struct TextField {
    int id;
    // The edit's limit in the constructor, and the cut ReadRecord makes before it copies the text.
    int length;
    // Handed to SetControlPosition; -1 means the control is given no position.
    int position;
    char *(*field)(C0468Message &);
    // Size of the record's array with its terminator. It has to be kept here because the function
    // above returns a bare pointer.
    size_t size;
};

// Supplies the last two members of a TextField: a lambda without captures, which converts to the
// function pointer, and the size of the array it points to.
#define KV_FIELD(name) [](C0468Message &m) { return m.name; }, sizeof(C0468Message::name)

// Verifications, birth date and the expand edits are handled on their own.
const TextField kTextFields[] = {
    {PatronRegDlg::kBarcode, 20, 2, KV_FIELD(f100)},
    {PatronRegDlg::kSurname, 100, 9, KV_FIELD(f102)},
    {PatronRegDlg::kFirstName, 100, -1, KV_FIELD(ffna)},
    {PatronRegDlg::kAddress1, 50, 10, KV_FIELD(addr_101)},
    {PatronRegDlg::kAddress2, 50, 11, KV_FIELD(addr_102)},
    {PatronRegDlg::kAddress3, 50, 19, KV_FIELD(addr_103)},
    {PatronRegDlg::kAddress4, 50, 20, KV_FIELD(addr_104)},
    {PatronRegDlg::kEmail, 60, -1, KV_FIELD(email_address)},
    {PatronRegDlg::kZip, 9, 12, KV_FIELD(addr_105)},
    {PatronRegDlg::kTelephone1, 30, 13, KV_FIELD(addr_107)},
    {PatronRegDlg::kTelephone2, 30, 14, KV_FIELD(addr_111)},
    // The notes take what the wire carries, so that nothing is cut on the way.
    {PatronRegDlg::kNote1, 100, 16, KV_FIELD(f121)},
    {PatronRegDlg::kNote2, 100, 17, KV_FIELD(f122)},
    {PatronRegDlg::kNote3, 100, 18, KV_FIELD(f123)},
    {PatronRegDlg::kSublibrary, 5, 7, KV_FIELD(sub_library)},
    {PatronRegDlg::kLanguage, 3, 21, KV_FIELD(f111)},
    // The home library keeps the position the global record gives it.
    {PatronRegDlg::kHomeLibrary, 5, 28, KV_FIELD(fsub)},
};

#undef KV_FIELD

// The verification edits: shown and taken in plain only while the last reply said so;
// otherwise a value that is set shows "****" and that text leaves the value alone.
void ShowVerification(UiWindow *edit, const char *value, bool plain) {
    if (!edit) return;
    const std::string text = FieldValue(value);
    edit->SetText(plain || text.empty() ? (plain ? text : std::string()) : PatronRegDlg::kMasked);
}

template <size_t N>
void ReadVerification(UiWindow *edit, char (&value)[N], bool plain) {
    if (!edit) return;
    const std::string text = edit->Text();
    // With a stored "1234" not shown in plain, the untouched "****" keeps "1234", a typed "77"
    // replaces it, and an emptied edit clears it.
    if (!plain && text == PatronRegDlg::kMasked) return;
    PutField(value, text.substr(0, 20));
}

// A write may take fewer bytes than asked: after 1000 of 3247 the next round asks for the other
// 2247. An interrupted call is repeated; a result of 0 counts as failure, so the loop cannot spin
// without progress.
bool WriteAll(int fd, const char *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// ---- PatronRegDlg ----

PatronRegDlg::PatronRegDlg(UiWindow *parent, const std::string &library, std::string *patronId,
                           std::string *barcode, std::string *name)
    : AScreenDialog(parent, "PatronRegDlg", 0, kTemplate), library_(library),
      patronId_(patronId), barcode_(barcode), name_(name) {
    // Points into the member, not the argument, so it stays valid while the dialog lives and
    // library_ is unchanged.
    const char *lib = library_.c_str();
    ControlTable &c = Controls();
    c.AddStatic(kMessage, 0);
    for (const TextField &f : kTextFields) {
        if (f.id == kSublibrary)
            c.AddExpandEdit(f.id, lib, f.length, kExpandTemplateM, "SUB-LIBRARY", lib, 1);
        else if (f.id == kLanguage)
            c.AddExpandEdit(f.id, lib, f.length, kExpandTemplateM, "PATRON-LANGUAGE", "", 1);
        else if (f.id == kHomeLibrary)
            c.AddExpandEdit(f.id, lib, f.length, kExpandTemplateM, "HOME-LIB", "", 1);
        else if (f.id == kEmail)
            c.AddMailerEdit(f.id, f.length);
        else
            c.AddEdit(f.id, f.length);
        if (f.position >= 0) SetControlPosition(f.id, f.position);
    }
    c.AddEdit(kVerification1, 20);
    c.AddEdit(kVerification2, 20);
    c.AddDateEdit(kBirthDate);
    // The status list starts without a sublibrary; OnSublibraryChange supplies it once the
    // sublibrary edit has its text.
    c.AddExpandEdit(kStatus, lib, 2, kExpandTemplateM, "BOR-STATUS", "", 1);
    SetControlPosition(kVerification1, 3);
    SetControlPosition(kVerification2, 5);
    SetControlPosition(kBirthDate, 8);
    SetControlPosition(kStatus, 6);
    for (int id : {int(IDOK), int(kSaveDefaults), int(IDCANCEL), kHelpButton}) c.AddButton(id);
    SetMessageControl(kMessage, 1);
}

std::string PatronRegDlg::DefaultsPath() { return BuildDataProgramPath({"tab", "patrndef.dmp"}); }

bool PatronRegDlg::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    RequestC0468Record &record = RequestC0468::Instance()->Record();
    // The record belongs to the shared request instance, so values of an earlier registration are
    // dropped before the defaults go in.
    record.Reset();
    LoadDefaults(record);
    ShowRecord();
    // Must follow ShowRecord: it reads the sublibrary from the edit, which holds the default only
    // from then on.
    OnSublibraryChange();
    return true;
}

// The desk's defaults for new patrons: sublibrary, language, field "120" and home library.
// A file shorter than the request is no defaults file and is removed.
void PatronRegDlg::LoadDefaults(RequestC0468Record &record) {
    const std::string path = DefaultsPath();
    std::vector<char> bytes;
    // A negative result ends the loading without touching the file, and the dialog opens with the
    // record as Reset left it.
    if (ReadDefaultsFile(path, kDefaultsSize, bytes) < 0) return;
    // The removal is tried only when TakeDefaults refuses the bytes. If it fails too, that is
    // merely logged and the registration goes on.
    if (!TakeDefaults(std::string(bytes.begin(), bytes.end()), record) && std::remove(path.c_str()) != 0)
        std::fprintf(stderr, "lender: %s cannot be removed (%s)\n", path.c_str(), std::strerror(errno));
}

bool PatronRegDlg::TakeDefaults(const std::string &bytes, RequestC0468Record &record) {
    if (bytes.size() < kDefaultsSize) return false;
    // The record's own code stays in front; the rest is the file's.
    record.Pack();
    // Copies 3247 - 10 = 3237 bytes, leaving the first ten as Pack has just written them. Without
    // that Pack they would be whatever the wire buffer held before.
    std::memcpy(record.Wire() + 10, bytes.data() + 10, kDefaultsSize - 10);
    // Brings the copied bytes into the message fields. The clearing below works on those fields,
    // so it has to come after this.
    record.Unpack();
    C0468Message &m = record.Msg();
    ClearPatronFields(m);
    // The file's header names no user; the next send fills it.
    std::memset(m.header.user_password, 0, sizeof m.header.user_password);
    return true;
}

void PatronRegDlg::ClearPatronFields(C0468Message &m) {
    m.id = 0;
    // The arrays decay to char pointers in this list, so sizeof would give a pointer's size;
    // strlen is used instead, which needs every field to be terminated.
    for (char *field : {m.f100, m.f108, m.f101, m.f102, m.ffna, m.f121, m.f122, m.f123,
                        m.f105, m.bor_status, m.addr_100, m.addr_101, m.addr_102, m.addr_103,
                        m.addr_104, m.addr_107, m.addr_111, m.addr_105, m.email_address, m.f119})
        std::memset(field, 0, std::strlen(field));
    PutField(m.spare_22, "N");
}

void PatronRegDlg::ShowRecord() {
    RequestC0468 &request = *RequestC0468::Instance();
    C0468Message &m = request.Record().Msg();
    for (const TextField &f : kTextFields)
        if (UiWindow *w = Item(f.id)) w->SetText(FieldValue(f.field(m)));
    if (UiWindow *w = Item(kStatus)) w->SetText(FieldValue(m.bor_status));
    const bool plain = request.PlainVerification();
    ShowVerification(Item(kVerification1), m.f108, plain);
    ShowVerification(Item(kVerification2), m.f101, plain);
    // The field holds the date as digits, so "19800531" becomes the number 19800531; an empty
    // field gives 0.
    if (ADateEdit *d = GetDateEdit(kBirthDate)) d->SetDateValue(std::atol(m.f105));
}

void PatronRegDlg::ReadRecord() {
    RequestC0468 &request = *RequestC0468::Instance();
    C0468Message &m = request.Record().Msg();
    for (const TextField &f : kTextFields)
        if (UiWindow *w = Item(f.id))
            std::snprintf(f.field(m), f.size, "%s", w->Text().substr(0, size_t(f.length)).c_str());
    if (UiWindow *w = Item(kStatus)) PutField(m.bor_status, CollapsedBlanks(w->Text()).substr(0, 2));
    const bool plain = request.PlainVerification();
    ReadVerification(Item(kVerification1), m.f108, plain);
    ReadVerification(Item(kVerification2), m.f101, plain);
    if (ADateEdit *d = GetDateEdit(kBirthDate)) {
        long date = d->GetDateValue();
        // Stored as eight digits, padded with zeros in front. A date of 0 or one with more than
        // eight digits empties the field instead.
        if (date > 0 && date <= 99999999) std::snprintf(m.f105, sizeof m.f105, "%08ld", date);
        else m.f105[0] = '\0';
    }
}

int64_t PatronRegDlg::OnMessage(const UiEvent &event) {
    // The edits tell of a change with message 1344 (their id in wparam).
    if (event.message == kMsgEditChanged && int(event.wparam) == kSublibrary) {
        // The base class handles the change first and its answer is passed on; the status list
        // follows afterwards.
        int64_t answer = AScreenDialog::OnMessage(event);
        OnSublibraryChange();
        return answer;
    }
    return AScreenDialog::OnMessage(event);
}

bool PatronRegDlg::OnCommand(int id, int code) {
    if (id == kSublibrary && code == UI_EN_CHANGE) {
        OnSublibraryChange();
        return true;
    }
    if (id == kSaveDefaults && code == UI_BN_CLICKED) {
        OnSaveDefaults();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void PatronRegDlg::OnSublibraryChange() {
    UiWindow *sub = Item(kSublibrary);
    // Cut to five characters, the length the sublibrary edit has in kTextFields. The text is kept
    // in a member and handed on to the status edit, whose choices depend on it.
    sublibrary_ = sub ? sub->Text().substr(0, 5) : std::string();
    if (auto *status = dynamic_cast<AExpandEdit *>(GetControl(kStatus, BDLG_NONE)))
        status->SetExpandTexts(sublibrary_.c_str(), library_.c_str());
}

void PatronRegDlg::OnOK() {
    UiWindow *button = Item(IDOK);
    // The button's state guards the method itself, so a call that does not come from a click does
    // nothing while OK is disabled or hidden.
    if (!button || !button->Enabled() || !button->Visible()) return;
    ReadRecord();
    RequestC0468 &request = *RequestC0468::Instance();
    RequestResult out;
    BeginServerCall();
    ServerWaitScope wait;
    request.New(out, library_, "");
    // Ended by hand rather than at the end of the scope, so that the wait is over before an error
    // is shown or the dialog closes.
    wait.End();
    LastRequestResult = out;
    // Code 20 puts the record back into the edits before the error is shown, so they match what
    // the request now holds, the verifications masked or plain as the last reply decided. Other
    // errors leave the edits as typed. In both cases the dialog stays open.
    if (out.error_code == 20) {
        ShowRecord();
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    C0468Message &m = request.Record().Msg();
    char id[16];
    // The number is padded to twelve digits, the form in which the id is handed out: 57 becomes
    // "000000000057".
    std::snprintf(id, sizeof id, "%012ld", long(m.id));
    if (patronId_) *patronId_ = id;
    if (barcode_) *barcode_ = FieldValue(m.f100).substr(0, 20);
    if (name_) *name_ = FieldValue(m.f102).substr(0, 100);
    EndDialog(IDOK);
}

void PatronRegDlg::OnSaveDefaults() {
    UiWindow *button = Item(kSaveDefaults);
    if (!button || !button->Enabled() || !button->Visible()) return;
    const std::string path = DefaultsPath();
    ReadRecord();
    // Asked before the file is opened, because opening truncates it: any answer but 1 leaves the
    // old defaults as they were. The edits have already been read into the shared record by then.
    if (::ShowMessage(this, "SaveDefConfirmation", "") != 1) return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::ShowMessage(this, "SaveDefCanNotOpenFile", "s", {path});
        return;
    }
    // A file made earlier under a wider mode is narrowed too: it names the desk's user.
    ::fchmod(fd, 0600);
    // The file keeps the desk's values only: nothing of the patron typed, no password.
    RequestC0468Record record;
    // Works on a copy: clearing the patron's fields in the shared record would lose what the desk
    // has typed for the registration still open.
    record.Msg() = RequestC0468::Instance()->Record().Msg();
    ClearPatronFields(record.Msg());
    std::memset(record.Header().user_password, 0, sizeof record.Header().user_password);
    std::memset(record.Header().user_password, '*', 10);
    const bool packed = record.Pack() == 0;
    // Nothing is written unless Pack succeeded. The length is the one TakeDefaults demands, so a
    // file cut short here is refused at the next load.
    const bool written = packed && WriteAll(fd, record.Wire(), kDefaultsSize);
    // close stands first in the condition so that it runs whatever the write gave; a write error
    // reported only at closing is shown as well.
    if (::close(fd) != 0 || !written) ::ShowMessage(this, "SaveDefCanNotWriteFile", "s", {path});
}

int RunPatronRegDlg(UiWindow *parent, const std::string &library, std::string *patronId,
                    std::string *barcode, std::string *name) {
    PatronRegDlg dialog(parent, library, patronId, barcode, name);
    return dialog.DoModal(parent);
}

// ---- PictureBrowse ----

PictureBrowse::PictureBrowse(UiWindow *parent, const std::string &picturePath,
                             const std::string &serverAddress)
    : ABaseDialog(parent, "PictureBrowse", kTemplate), current_(picturePath),
      server_(serverAddress) {
    ControlTable &c = Controls();
    for (int id : {int(kBrowse), int(IDOK), int(kDelete), int(IDCANCEL), kHelpButton})
        c.AddButton(id);
    // The control is created with a default image; OnInitDialog replaces it when the patron
    // already has a picture.
    c.AddControl(kPicture, std::make_unique<APictureStatic>("DefBor.gif"), BDLG_PICTURE);
}

bool PictureBrowse::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    char folder[260] = "";
    ReadProgramSetting("Patron", "PictureDirectory", "", folder, sizeof folder, 0, false);
    directory_ = folder;
    // OK stays disabled until OnBrowse has loaded a picture, so the dialog cannot end with IDOK
    // and an empty path.
    if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
    auto *picture = dynamic_cast<APictureStatic *>(GetControl(kPicture, BDLG_NONE));
    if (picture && !current_.empty()) picture->SetPicture(current_, server_, 1);
    else if (picture) picture->Reload();
    return true;
}

bool PictureBrowse::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kBrowse) {
        OnBrowse();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kDelete) {
        OnDelete();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void PictureBrowse::OnBrowse() {
    UiWindow *button = Item(kBrowse);
    if (!button || !button->Enabled() || !button->Visible()) return;
    std::string path = directory_;
    // Cancelling the file choice returns before anything changes: an earlier chosen picture and
    // the state of OK are kept.
    if (!ChooseFile(this, "", kFilter, false, &path)) return;
    chosen_ = path;
    auto *picture = dynamic_cast<APictureStatic *>(GetControl(kPicture, BDLG_NONE));
    // Only a file the control could load counts as chosen. Otherwise the path is cleared and OK
    // disabled, even if an earlier choice had been good.
    const bool shown = !chosen_.empty() && picture && picture->LoadPicture(chosen_) == 1;
    if (!shown) chosen_.clear();
    if (UiWindow *ok = Item(IDOK)) ok->Enable(shown);
}

void PictureBrowse::OnOK() {
    UiWindow *ok = Item(IDOK);
    if (!ok || !ok->Enabled() || !ok->Visible()) return;
    EndDialog(IDOK);
}

void PictureBrowse::OnDelete() {
    UiWindow *button = Item(kDelete);
    if (!button || !button->Enabled() || !button->Visible()) return;
    // Nothing is deleted here: the answer differs from IDOK, and the caller has to act on it.
    EndDialog(kDeleteAnswer);
}
