/*
 * Runs small modal prompts for numbers, amounts, texts, dates and ids, and hands the answers back
 * through the caller's pointers. Each runner builds a dialog that registers its controls in the
 * constructor, fills them in OnInitDialog and writes the caller's values in OnOK. AskDialogBase
 * routes edit changes: it capitalises the registered fields, then calls OnFieldChanged, where
 * several prompts tie the OK button to a non-empty field. Text buffers must hold one byte more
 * than the length given for them.
 */
#include "client/dialogs/input_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "client/controls/combo_box.h"
#include "client/controls/custom_control.h"
#include "client/controls/edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/fields.h"
#include "client/dialogs/dialog_text.h"
#include "client/dialogs/user_list.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"

namespace {

// The same values as the standard IDOK and IDCANCEL.
constexpr int kOk = 1, kCancel = 2;
constexpr int kNumberTemplate = 3046, kAmountTemplate = 3139, kCodeTemplate = 3048, kTwoTemplate = 3042;
constexpr int kTextAmountTemplate = 3047, kDateTemplate = 3044, kDateTimeTemplate = 3045;
constexpr int kLibraryTemplate = 3043, kUserIdTemplate = 3049;
// An id may serve several templates: kValue is the amount, the date or the user id, depending on
// the dialog.
constexpr int kTextEdit = 6036, kCodeEdit = 6037, kFirst = 6378, kSecond = 6379, kValue = 6401, kTime = 6402;
constexpr int kPairText = 6889, kPairAmount = 6891, kLibNumber = 6038, kLibCombo = 6177, kListButton = 6470;


// The prompt's text edit; a password prompt's shows "*" for every character.
class PromptEdit : public VembaEdit {
public:
    using VembaEdit::VembaEdit;
    // Makes the style request available to AskTextDlg, which calls it before handing the edit to
    // the control table.
    void MaskCharacters() { RequireStyle(UI_PASSWORD); }
};

// Registers OK, Cancel and Help and the labels of a prompt.
void AddCommon(ControlTable &t, std::initializer_list<int> labels) {
    for (int id : labels) t.AddStatic(id, 0);
    t.AddButton(kOk);
    t.AddButton(kCancel);
    t.AddButton(ABaseDialog::kHelpButton);
}

// The text into buf, at most length bytes plus the terminator.
void CopyOut(const std::string &text, char *buf, int length) {
    // The negative length must be caught before the cast, which would turn -1 into a huge size and
    // let the copy run past the buffer.
    if (!buf || length < 0) return;
    size_t n = std::min(text.size(), size_t(length));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

// A missing control reads as an empty text. The result is UTF-8, so the length cuts made on it
// count bytes, not characters.
std::string TextOf(VembaEdit *edit) {
    std::string s;
    if (edit) edit->GetTextUtf8(&s);
    return s;
}

}  // namespace

// Reads the leading digits and stops at the first other character: "12a" gives 12 and an empty
// text gives 0, both with true. *out is written only on success.
bool AskParseNumber(const std::string &text, long *out) {
    int64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // 2147483647 passes; 2147483648 is refused.
        if (value > INT32_MAX) return false;
    }
    *out = long(value);
    return true;
}

// ---- the shared behaviour ----

int64_t AskDialogBase::OnMessage(const UiEvent &event) {
    if (event.message == kMsgEditChanged) {
        int id = int(event.wparam);
        // Capitals come first, so OnFieldChanged sees the text in its final form.
        for (int u : upper_)
            if (u == id) UpperCaseEditText(Item(id));
        OnFieldChanged(id);
        // The change message ends here and does not reach ABaseDialog. A prompt that wants more
        // from it overrides OnMessage, as AskAmountDlg does, or OnFieldChanged.
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

// Lets OnOK ignore a confirmation that arrives while the button is disabled or hidden, for
// instance through the Enter key.
bool AskDialogBase::OkAvailable() {
    UiWindow *ok = Item(kOk);
    return ok && ok->Enabled() && ok->Visible();
}

void AskDialogBase::EnableOkByText(int id) {
    UiWindow *field = Item(id), *ok = Item(kOk);
    // Blanks count as text here: a single space enables OK.
    if (field && ok) ok->Enable(!field->Text().empty());
}

void AskDialogBase::SetUpperCase(int id, bool on) {
    // Removing the id first keeps it listed at most once, however often it is switched on.
    std::erase(upper_, id);
    if (on) upper_.push_back(id);
}

VembaEdit *AskDialogBase::Edit(int id) { return GetEdit(id); }

// ---- AskNumber ----

AskNumberDlg::AskNumberDlg(UiWindow *parent, const std::string &name, long *number, int length)
    : AskDialogBase(parent, name, kNumberTemplate), number_(number), length_(length) {
    Controls().AddEdit(kTextEdit, length);
    AddCommon(Controls(), {6342});
}

bool AskNumberDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    VembaEdit *edit = Edit(kTextEdit);
    if (!edit) return true;
    edit->SetInputType(2);
    edit->SetupControl();
    edit->SetTextLimit(length_);
    char text[24] = "";
    // Zero and negative start values are shown as an empty field, which leaves OK disabled until
    // something is typed.
    if (number_ && *number_ > 0) std::snprintf(text, sizeof text, "%ld", *number_);
    edit->SetText(text);
    // Called directly so that the state of OK fits the start text whether or not SetText reports a
    // change.
    OnFieldChanged(kTextEdit);
    return true;
}

void AskNumberDlg::OnFieldChanged(int id) {
    if (id == kTextEdit) EnableOkByText(id);
}

void AskNumberDlg::OnOK() {
    if (!OkAvailable()) return;
    std::string text = TextOf(Edit(kTextEdit));
    // A length of 0 or less means no cut here; the 32-bit limit of AskParseNumber still applies.
    if (length_ > 0 && int(text.size()) > length_) text.resize(size_t(length_));
    long value = 0;
    // A number beyond the 32-bit range is refused: the field keeps its text.
    if (!AskParseNumber(text, &value)) {
        RefusedBeep();
        return;
    }
    if (number_) *number_ = value;
    EndDialog(IDOK);
}

// ---- AskAmount ----

AskAmountDlg::AskAmountDlg(UiWindow *parent, const std::string &name, double *amount, int digits, int decimals)
    : AskDialogBase(parent, name, kAmountTemplate), amount_(amount) {
    Controls().AddFloatEdit(kValue, digits, decimals);
    AddCommon(Controls(), {6340});
}

bool AskAmountDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    // OK is not tied to the content here, unlike in the text prompts, so the amount can be
    // confirmed unchanged.
    if (ANumberEdit *e = GetFloatEdit(kValue); e && amount_) e->SetValue(*amount_);
    return true;
}

int64_t AskAmountDlg::OnMessage(const UiEvent &event) {
    // Every change of the amount enables OK again.
    if (event.message == kMsgEditChanged && int(event.wparam) == kValue)
        if (UiWindow *ok = Item(kOk)) ok->Enable(true);
    return AskDialogBase::OnMessage(event);
}

void AskAmountDlg::OnOK() {
    if (!OkAvailable()) return;
    if (ANumberEdit *e = GetFloatEdit(kValue); e && amount_) *amount_ = e->GetValue();
    EndDialog(IDOK);
}

// ---- AskText, AskTextAutoInput ----

AskTextDlg::AskTextDlg(UiWindow *parent, const std::string &name, char *text, int length, bool password,
                       bool upper, const char *auto_key, const char *library, int auto_kind)
    : AskDialogBase(parent, name, kNumberTemplate), text_(text), length_(length), upper_(upper) {
    // Built by hand instead of through AddEdit, because the masking belongs to PromptEdit. Mask
    // and auto input are set while this function still owns the edit; after the move below the
    // pointer is empty.
    auto edit = std::make_unique<PromptEdit>(this, kTextEdit, length);
    if (password) edit->MaskCharacters();
    if (auto_key && *auto_key && library && *library) edit->ApplyAutoInput(auto_key, library, auto_kind);
    Controls().AddControl(kTextEdit, std::move(edit), BDLG_EDIT);
    AddCommon(Controls(), {6342});
}

bool AskTextDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    // This upper_ is the dialog's own flag and hides the base class's list of the same name;
    // SetUpperCase carries the flag over into that list.
    SetUpperCase(kTextEdit, upper_);
    if (VembaEdit *edit = Edit(kTextEdit)) edit->SetText(text_ ? text_ : "");
    OnFieldChanged(kTextEdit);
    return true;
}

void AskTextDlg::OnFieldChanged(int id) {
    if (id == kTextEdit) EnableOkByText(id);
}

void AskTextDlg::OnOK() {
    if (!OkAvailable()) return;
    // The buffer size passed includes the terminator, so a length of 10 needs a buffer of 11
    // bytes. With a null text_ the prompt still closes with IDOK, but the entry is dropped.
    if (VembaEdit *edit = Edit(kTextEdit); edit && text_) edit->GetTextBuffer(text_, length_ + 1);
    EndDialog(IDOK);
}

// ---- AskTypedText ----

AskTypedTextDlg::AskTypedTextDlg(UiWindow *parent, const std::string &name, char *text, int length, int input_type)
    : AskDialogBase(parent, name, kNumberTemplate), text_(text), length_(length) {
    int index = Controls().AddEdit(kTextEdit, length);
    // AddEdit answers with a table index, negative when nothing was added. The table holds its
    // objects by a general type, hence the cast before the input type can be set.
    if (index >= 0)
        if (auto *edit = dynamic_cast<VembaEdit *>(Controls().Entry(index).object)) edit->SetInputType(input_type);
    AddCommon(Controls(), {6342});
}

bool AskTypedTextDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    // Capitals are fixed for this prompt, while AskTextDlg leaves them to its caller.
    SetUpperCase(kTextEdit, true);
    if (VembaEdit *edit = Edit(kTextEdit)) edit->SetText(text_ ? text_ : "");
    OnFieldChanged(kTextEdit);
    return true;
}

void AskTypedTextDlg::OnFieldChanged(int id) {
    if (id == kTextEdit) EnableOkByText(id);
}

void AskTypedTextDlg::OnOK() {
    if (!OkAvailable()) return;
    if (VembaEdit *edit = Edit(kTextEdit); edit && text_) edit->GetTextBuffer(text_, length_ + 1);
    EndDialog(IDOK);
}

// ---- AskCode ----

AskCodeDlg::AskCodeDlg(UiWindow *parent, const std::string &name, char *code, int length)
    : AskDialogBase(parent, name, kCodeTemplate), code_(code), length_(length) {
    Controls().AddEdit(kCodeEdit, length);
    AddCommon(Controls(), {6342});
}

bool AskCodeDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    // Works like the typed text prompt, with its own template and edit id; capitals are fixed here
    // too.
    SetUpperCase(kCodeEdit, true);
    if (VembaEdit *edit = Edit(kCodeEdit)) edit->SetText(code_ ? code_ : "");
    OnFieldChanged(kCodeEdit);
    return true;
}

void AskCodeDlg::OnFieldChanged(int id) {
    if (id == kCodeEdit) EnableOkByText(id);
}

void AskCodeDlg::OnOK() {
    if (!OkAvailable()) return;
    if (VembaEdit *edit = Edit(kCodeEdit); edit && code_) edit->GetTextBuffer(code_, length_ + 1);
    EndDialog(IDOK);
}

// ---- AskTwoTexts ----

AskTwoTextsDlg::AskTwoTextsDlg(UiWindow *parent, const std::string &name, char *text1, int length1, char *text2,
                               int length2)
    : AskDialogBase(parent, name, kTwoTemplate), text1_(text1), text2_(text2), length1_(length1), length2_(length2) {
    // A display-only field is limited to its text's current length.
    if (length1_ < 0) length1_ = text1_ ? int(std::strlen(text1_)) : 0;
    // The start text is measured once, in the constructor, so it must already be in the buffer by
    // then and be terminated.
    if (length2_ < 0) length2_ = text2_ ? int(std::strlen(text2_)) : 0;
    Controls().AddEdit(kFirst, length1_);
    Controls().AddEdit(kSecond, length2_);
    AddCommon(Controls(), {6340, 6341});
    // Taken from the parameters, because the members have lost the negative marker by now: a
    // length1 of -1 with the text "ABC" leaves length1_ at 3 and read_only1_ true.
    read_only1_ = length1 < 0;
    read_only2_ = length2 < 0;
}

bool AskTwoTextsDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    if (VembaEdit *e = Edit(kFirst)) {
        e->SetText(text1_ ? text1_ : "");
        if (read_only1_) e->SetReadOnly(true);
    }
    if (VembaEdit *e = Edit(kSecond)) {
        e->SetText(text2_ ? text2_ : "");
        if (read_only2_) e->SetReadOnly(true);
    }
    return true;
}

void AskTwoTextsDlg::OnOK() {
    // There is no test of the OK button, so either text may come back empty. A display-only field
    // is copied back as well, limited to the length its text had at the start.
    CopyOut(TextOf(Edit(kFirst)), text1_, length1_);
    CopyOut(TextOf(Edit(kSecond)), text2_, length2_);
    EndDialog(IDOK);
}

// ---- AskTextAndAmount ----

AskTextAndAmountDlg::AskTextAndAmountDlg(UiWindow *parent, const std::string &name, char *text, int length,
                                         double *amount, int digits, int decimals)
    : AskDialogBase(parent, name, kTextAmountTemplate), text_(text), length_(length), amount_(amount) {
    Controls().AddEdit(kPairText, length);
    Controls().AddFloatEdit(kPairAmount, digits, decimals);
    AddCommon(Controls(), {6888, 6890});
}

bool AskTextAndAmountDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    // The amount is both input and output: the caller's variable must hold a start value before
    // the prompt runs.
    if (ANumberEdit *e = GetFloatEdit(kPairAmount); e && amount_) e->SetValue(*amount_);
    return true;  // the text field starts empty
}

void AskTextAndAmountDlg::OnOK() {
    if (!OkAvailable()) return;
    if (ANumberEdit *e = GetFloatEdit(kPairAmount); e && amount_) *amount_ = e->GetValue();
    // Nothing in this dialog ties OK to the text, so the caller must be ready for an empty one.
    CopyOut(TextOf(Edit(kPairText)), text_, length_);
    EndDialog(IDOK);
}

// ---- AskDate, AskDateTime ----

AskDateDlg::AskDateDlg(UiWindow *parent, const std::string &name, long *date)
    : AskDialogBase(parent, name, kDateTemplate), date_(date) {
    Controls().AddDateEdit(kValue);
    AddCommon(Controls(), {6340});
}

bool AskDateDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    // The caller's date is the start value, so it has to be set before the prompt runs; a null
    // pointer leaves the field as created.
    if (ADateEdit *e = GetDateEdit(kValue); e && date_) e->SetDateValue(*date_);
    return true;
}

void AskDateDlg::OnOK() {
    if (ADateEdit *e = GetDateEdit(kValue); e && date_) *date_ = e->GetDateValue();
    EndDialog(IDOK);
}

AskDateTimeDlg::AskDateTimeDlg(UiWindow *parent, const std::string &name, long *date, long *time)
    : AskDialogBase(parent, name, kDateTimeTemplate), date_(date), time_(time) {
    Controls().AddDateEdit(kValue);
    Controls().AddTimeEdit(kTime);
    AddCommon(Controls(), {6340});
}

bool AskDateTimeDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    // Date and time are handled separately: a null pointer for one leaves its field without a
    // start value and its result unwritten, while the other still works.
    if (ADateEdit *e = GetDateEdit(kValue); e && date_) e->SetDateValue(*date_);
    if (ATimeEdit *t = GetTimeEdit(kTime); t && time_) t->SetTimeValue(*time_);
    return true;
}

void AskDateTimeDlg::OnOK() {
    if (ADateEdit *e = GetDateEdit(kValue); e && date_) *date_ = e->GetDateValue();
    if (ATimeEdit *t = GetTimeEdit(kTime); t && time_) *time_ = t->GetTimeValue();
    EndDialog(IDOK);
}

// ---- AskNumberAndLibrary ----

AskNumberAndLibraryDlg::AskNumberAndLibraryDlg(UiWindow *parent, const std::string &name, const char *codes,
                                               int count, long *number, char *library)
    : AskDialogBase(parent, name, kLibraryTemplate), number_(number), library_(library) {
    // Clamped before the loop, so a negative count reads nothing and a large one stops at
    // kMaxCodes records.
    count = std::clamp(count, 0, kMaxCodes);
    // codes is a run of 6-byte records, each a code of up to five characters and its terminator,
    // so the third one starts at byte 12. The length search stops after five characters even when
    // no terminator is found.
    for (int i = 0; codes && i < count; ++i) codes_.emplace_back(codes + 6 * i, ::strnlen(codes + 6 * i, 5));
    Controls().AddEdit(kLibNumber, 7);
    Controls().AddCombo(kLibCombo);
    AddCommon(Controls(), {6016, 6264});
}

bool AskNumberAndLibraryDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    VembaComboBox *combo = GetComboBox(kLibCombo);
    LibraryDirectory *dir = RequestDirectory();
    std::vector<std::string> listed;
    for (const std::string &code : codes_) {
        std::string name;
        // Without a directory each code counts as unknown and is reported in its own message; the
        // prompt still opens with whatever remains.
        if (!dir || !dir->GetLibraryName(code, name)) {
            ShowMessage(this, "NoLibraryInLibraryIni", "s", {code});
            continue;
        }
        if (combo) combo->AddEntry(name, code, nullptr, 0);
        listed.push_back(code);
    }
    // Drops the unknown codes so that a combo position indexes codes_ directly in OnOK. With A, B
    // and C given and B unknown, the second entry is C, not B.
    codes_ = listed;
    if (combo && !listed.empty()) combo->SetSelection(0);
    // The number field starts empty; OnFieldChanged enables OK once something is typed.
    if (UiWindow *ok = Item(kOk)) ok->Enable(false);
    return true;
}

void AskNumberAndLibraryDlg::OnFieldChanged(int id) {
    if (id == kLibNumber) EnableOkByText(id);
}

void AskNumberAndLibraryDlg::OnOK() {
    if (!OkAvailable()) return;
    std::string text = TextOf(Edit(kLibNumber));
    if (text.size() > 100) text.resize(100);
    long value = 0;
    if (!AskParseNumber(text, &value)) {
        RefusedBeep();
        return;
    }
    if (number_) *number_ = value;
    VembaComboBox *combo = GetComboBox(kLibCombo);
    int sel = combo ? combo->Selection() : -1;
    // The library buffer must hold six bytes. With no selection, as when no code was known, it
    // keeps its content although the answer is still IDOK.
    if (library_ && sel >= 0 && sel < int(codes_.size())) CopyOut(codes_[size_t(sel)], library_, 5);
    EndDialog(IDOK);
}

// ---- AskUserId ----

AskUserIdDlg::AskUserIdDlg(UiWindow *parent, const std::string &name, const char *library, char *id)
    : AskDialogBase(parent, name, kUserIdTemplate), library_(library ? library : ""), id_(id) {
    int index = Controls().AddEdit(kValue, kIdLength);
    // Auto input is given the dialog's own copy of the library, not the constructor's argument, so
    // the text lasts as long as the dialog does.
    if (index >= 0)
        if (auto *edit = dynamic_cast<VembaEdit *>(Controls().Entry(index).object))
            edit->ApplyAutoInput("AutoInputUserId", library_.c_str(), 0);
    Controls().AddBitmapButton(kListButton, 0);
    AddCommon(Controls(), {6340});
}

bool AskUserIdDlg::OnInitDialog() {
    if (!AskDialogBase::OnInitDialog()) return false;
    SetUpperCase(kValue, true);
    // The field starts empty even when the caller's id buffer holds something; that content is not
    // shown.
    if (UiWindow *ok = Item(kOk)) ok->Enable(false);
    return true;
}

void AskUserIdDlg::OnFieldChanged(int id) {
    if (id == kValue) EnableOkByText(id);
}

// Has the server check the typed key and returns the record id from its answer, which need not
// equal the typed text. On a non-zero error code the result is shown, the dialog stays open and
// id_ is not written.
void AskUserIdDlg::OnOK() {
    if (!OkAvailable()) return;
    std::string text = TextOf(Edit(kValue));
    if (text.size() > size_t(kIdLength)) text.resize(size_t(kIdLength));
    // CollapseBlanks works in place on a terminated text, so the key is copied into a writable
    // buffer first.
    std::vector<char> key(text.begin(), text.end());
    key.push_back('\0');
    CollapseBlanks(key.data());
    ServerWaitScope wait;
    RequestResult result;
    RequestC0106 *request = RequestC0106::Instance();
    request->CheckId(result, library_, key.data());
    // Ended before the result is looked at, so an error message does not come up while the wait is
    // still on.
    wait.End();
    // Stored on success too, so that readers of the shared result see the outcome of this request
    // and not an older one.
    LastRequestResult = result;
    if (result.error_code != 0) {
        ShowRequestResult(this, result);
        return;
    }
    CopyOut(request->RecordId(), id_, kIdLength);
    EndDialog(IDOK);
}

bool AskUserIdDlg::OnCommand(int id, int code) {
    if (id != kListButton || code != UI_BN_CLICKED) return AskDialogBase::OnCommand(id, code);
    // The list opens at 0, 0 when the button or the language table is missing.
    int x = 0, y = 0;
    if (UiWindow *button = Item(kListButton))
        if (LanguageTable *lang = CurrentLanguageTable()) lang->GetPopupOrigin(*button, &x, &y);
    // The list gets id_ itself. Its IDOK closes this prompt directly, without passing through OnOK
    // and the server check there.
    if (ShowUserList(this, library_, false, false, x, y, id_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     false) == IDOK)
        EndDialog(IDOK);
    // The click counts as handled even when the list was cancelled; the prompt then stays open.
    return true;
}

// ---- the runners ----

int AskNumber(UiWindow *parent, const std::string &name, long *number, int length) {
    // The dialog lives on the stack and DoModal returns only when it has ended, so the caller's
    // pointers need to stay valid just for this call. The runners below work the same way.
    AskNumberDlg d(parent, name, number, length);
    return d.DoModal(parent);
}
int AskAmount(UiWindow *parent, const std::string &name, double *amount, int digits, int decimals) {
    AskAmountDlg d(parent, name, amount, digits, decimals);
    return d.DoModal(parent);
}
int AskText(UiWindow *parent, const std::string &name, char *text, int length, bool password, bool upper) {
    // Relies on the constructor's defaults for the auto-input arguments; AskTextAutoInput supplies
    // them.
    AskTextDlg d(parent, name, text, length, password, upper);
    return d.DoModal(parent);
}
int AskTextAutoInput(UiWindow *parent, const std::string &name, char *text, int length, const char *key,
                     const char *library, int kind, bool password, bool upper) {
    // The constructor takes key, library and kind last, in another order than this function's
    // parameters.
    AskTextDlg d(parent, name, text, length, password, upper, key, library, kind);
    return d.DoModal(parent);
}
int AskTypedText(UiWindow *parent, const std::string &name, char *text, int length, int input_type) {
    AskTypedTextDlg d(parent, name, text, length, input_type);
    return d.DoModal(parent);
}
int AskCode(UiWindow *parent, const std::string &name, char *code, int length) {
    AskCodeDlg d(parent, name, code, length);
    return d.DoModal(parent);
}
int AskTwoTexts(UiWindow *parent, const std::string &name, char *text1, int length1, char *text2, int length2) {
    AskTwoTextsDlg d(parent, name, text1, length1, text2, length2);
    return d.DoModal(parent);
}
int AskTextAndAmount(UiWindow *parent, const std::string &name, char *text, int length, double *amount,
                     int digits, int decimals) {
    AskTextAndAmountDlg d(parent, name, text, length, amount, digits, decimals);
    return d.DoModal(parent);
}
int AskDate(UiWindow *parent, const std::string &name, long *date) {
    AskDateDlg d(parent, name, date);
    return d.DoModal(parent);
}
int AskDateTime(UiWindow *parent, const std::string &name, long *date, long *time) {
    AskDateTimeDlg d(parent, name, date, time);
    return d.DoModal(parent);
}
int AskNumberAndLibrary(UiWindow *parent, const std::string &name, const char *codes, int count, long *number,
                        char *library) {
    AskNumberAndLibraryDlg d(parent, name, codes, count, number, library);
    return d.DoModal(parent);
}
int AskUserId(UiWindow *parent, const std::string &name, const std::string &library, char *id) {
    AskUserIdDlg d(parent, name, library.c_str(), id);
    return d.DoModal(parent);
}

// ---- FlyingMsgDlg ----

FlyingMsgDlg::FlyingMsgDlg(UiWindow *parent) : ABaseDialog(parent, "FlyingMsgDlg", kTemplate) {
    // SetTexts addresses these labels by offset from 6848, so the ids must stay consecutive.
    for (int id = 6848; id <= 6852; ++id) Controls().AddStatic(id, 0);
}

void FlyingMsgDlg::SetTexts(const std::string &line1, const std::string &line2, const std::string &line3,
                            const std::string &line4, const std::string &line5) {
    const std::string *lines[] = {&line1, &line2, &line3, &line4, &line5};
    // Text i goes to label 6848 + i, so line3 lands in 6850. All five are set on each call: an
    // empty string blanks its label, and a missing label is skipped.
    for (int i = 0; i < 5; ++i)
        if (AStaticText *s = GetStatic(6848 + i)) s->SetText(*lines[i]);
}
