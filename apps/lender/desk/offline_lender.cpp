// The offline desk dialog (offline_lender.h).
#include "apps/lender/desk/offline_lender.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_settings.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/fields.h"
#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/ui/message_box.h"

namespace {

// Runs the desk without Server: loans and returns are written to the chosen library's offline
// store and later sent to Server in blocks. OnLibraryChange creates store_ for the library; while
// it is null, OnOk, OnSend, OnImport and the clear commands do nothing. loanMode_ decides whether
// a patron is needed, and SetMode, ShowPatronFields and UpdateButtons bring the controls in line
// with it. Screen 0 holds the entry and the transfer commands, screen 1 the log. Handlers that
// change the edits or the stored data call UpdateButtons afterwards, since the buttons are enabled
// from both.
bool usable(UiWindow *w) { return w != nullptr && w->Enabled() && w->Visible(); }

// Cuts or pads to exactly 80 bytes, so that IsPatronCode can compare a fixed length and trailing
// blanks make no difference: "A1" and "A1 " come out the same.
std::string Padded80(const std::string &text) {
    std::string s = text.substr(0, 80);
    s.resize(80, ' ');
    return s;
}

// Cuts to width before the blanks are collapsed, so blanks count toward the limit. CollapseBlanks
// works in place and needs a writable, zero-terminated copy.
std::string Collapsed(const std::string &text, size_t width) {
    std::vector<char> buffer(text.begin(), text.begin() + long(std::min(text.size(), width)));
    buffer.push_back('\0');
    CollapseBlanks(buffer.data());
    return buffer.data();
}

std::string Setting(const char *key, const char *fallback) {
    char value[32] = "";
    ReadProgramSetting(OfflineLender::kSection, key, fallback, value, sizeof value, 0, false);
    return value;
}

// A text that begins with "Unable to" is taken as a failed lookup and replaced by the fallback,
// like an empty one, so no error message ends up as a button caption.
std::string WindowText(const std::string &key, const std::string &fallback) {
    TextResources *texts = CurrentTextResources();
    std::string text = texts ? texts->GetWindowText(OfflineLender::kSection, key, "") : "";
    return text.empty() || text.rfind("Unable to", 0) == 0 ? fallback : text;
}

}  // namespace

// A bound of "-1" is not set; with neither set, no code counts as a patron's. The bounds are
// inclusive and compared byte by byte, not as numbers. With "1000" and "1999", "1500" is inside
// and so is "15", because its second character lies between "0" and "9"; "1999A" is outside, since
// "A" sorts after the padding blank.
bool OfflineLender::IsPatronCode(const std::string &code, const std::string &lower, const std::string &upper) {
    const bool hasLower = lower != "-1", hasUpper = upper != "-1";
    if (!hasLower && !hasUpper) return false;
    const std::string c = Padded80(code);
    if (hasLower && std::memcmp(c.data(), Padded80(lower).data(), 80) < 0) return false;
    if (hasUpper && std::memcmp(c.data(), Padded80(upper).data(), 80) > 0) return false;
    return true;
}

// Every control is assigned to a screen: 0 for entry and transfer, 1 for the log, kAllScreens for
// cancel and help. A control added later needs its screen too. The -1 ends each SetControlsScreen
// list.
OfflineLender::OfflineLender(UiWindow *parent) : AScreenDialog(parent, kSection, 2, kTemplate) {
    ControlTable &c = Controls();
    for (int id : {int(kLibraryLabel), int(kPatronLabel), int(kItemLabel)}) {
        c.AddStatic(id, 0);
        SetControlScreen(id, 0);
    }
    c.AddCombo(kLibrary);
    c.AddReturnEdit(kPatron, kPatronLength);
    c.AddReturnEdit(kItem, kItemLength);
    c.AddGroup(kModeGroup);
    c.AddRadio(kLoanMode);
    c.AddRadio(kReturnMode);
    for (int id : {int(kOk), int(kSend), int(kClear), int(kImport)}) c.AddButton(id);
    SetControlsScreen(0, int(kLibrary), int(kPatron), int(kItem), int(kModeGroup), int(kLoanMode), int(kReturnMode),
                      int(kOk), int(kSend), int(kClear), int(kImport), -1);
    AddControl(kLogList, std::make_unique<AListBox>(this, kLogList), BDLG_ALISTBOX);
    c.AddButton(kLogClear);
    c.AddButton(kLogPrint);
    SetControlsScreen(1, int(kLogList), int(kLogClear), int(kLogPrint), -1);
    for (int id : {int(IDCANCEL), kHelpButton}) {
        c.AddButton(id);
        SetControlScreen(id, kAllScreens);
    }
    AcceleratorTable &keys = Accelerators();
    // The three keys are defaults that can be overridden by name. Their commands reach OnCommand
    // under ids of their own and work whichever button or edit has the focus.
    keys.AddKeyWithOverride(kCmdItemLoan, "ITEMLOAN", "VK_F5", false);
    keys.AddKeyWithOverride(kCmdItemReturn, "ITEMRETURN", "VK_F6", false);
    keys.AddKeyWithOverride(kCmdEndSession, "END_SESSION", "VK_F7", false);
    keys.Create();
    std::string start = Setting("StartMode", "L");
    // Only "L" or "l" alone starts in loan mode; any other value starts in return mode.
    loanMode_ = start == "L" || start == "l";
}

OfflineLender::~OfflineLender() = default;

// The mode is already set by the constructor, so the controls only have to show it. The library is
// chosen before the buttons are updated, because their state depends on the store it creates.
bool OfflineLender::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    if (UiWindow *loan = Item(kLoanMode)) loan->SetCheck(loanMode_ ? 1 : 0);
    if (UiWindow *ret = Item(kReturnMode)) ret->SetCheck(loanMode_ ? 0 : 1);
    if (VembaComboBox *combo = GetComboBox(kLibrary)) {
        combo->ClearEntries();
        if (LibraryDirectory *directory = RequestDirectory())
            for (const LibraryEntry &e : directory->Libraries()) combo->AddEntry(e.code, e.code, nullptr, 0);
        if (!combo->Entries().empty()) {
            combo->SetSelection(0);
            // Called directly so that the first library has its store and log before the dialog is
            // used. With no library in the list store_ stays null.
            OnLibraryChange();
        }
    }
    ShowPatronFields();
    if (UiWindow *ok = Item(kOk)) ok->SetText(WindowText(loanMode_ ? "Loan" : "Return", loanMode_ ? "Loan" : "Return"));
    SetEditText(kPatron, "");
    SetEditText(kItem, "");
    UpdateButtons();
    FillLog();
    // The focus is set from a timer, after this method has returned, so that the dialog's own
    // start-up does not decide it. OnMessage kills the timer at its first tick.
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kFocusTimer, 1);
    return true;
}

int64_t OfflineLender::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && event.wparam == kFocusTimer) {
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kFocusTimer);
        FocusOn(loanMode_ ? kPatron : kItem);
        return 0;
    }
    // The buttons follow each keystroke; OK becomes available as soon as the needed edits hold
    // text.
    if (event.message == kMsgEditChanged) {
        int64_t handled = AScreenDialog::OnMessage(event);
        UpdateButtons();
        return handled;
    }
    return AScreenDialog::OnMessage(event);
}

// The patron fields belong to screen 0 but are hidden in return mode, so their visibility is set
// again after each change of screen.
void OfflineLender::GoToScreen(int screen, int focus, int force) {
    AScreenDialog::GoToScreen(screen, focus, force);
    ShowPatronFields();
}

// Return in the patron edit moves on to the item, and Return in the item edit books it. The key
// commands are taken whatever the notification code is, the buttons only on a click.
bool OfflineLender::OnCommand(int id, int code) {
    if (id == kPatron && code == kNotifyEditReturn) {
        OnPatronEnter();
        return true;
    }
    if (id == kItem && code == kNotifyEditReturn) {
        OnOk();
        return true;
    }
    if (id == kLibrary && code == UI_CBN_SELCHANGE) {
        OnLibraryChange();
        return true;
    }
    switch (id) {
    case kCmdItemLoan: SetMode(true); return true;
    case kCmdItemReturn: SetMode(false); return true;
    case kCmdEndSession: OnEndSession(); return true;
    default: break;
    }
    if (code == UI_BN_CLICKED || code == kNotifyButtonClicked) {
        switch (id) {
        case kLoanMode: SetMode(true); return true;
        case kReturnMode: SetMode(false); return true;
        // Checked again here, so a click that arrives for a disabled or hidden button does
        // nothing. The same holds for the buttons below.
        case kOk: if (usable(Item(kOk))) OnOk(); return true;
        case kSend: if (usable(Item(kSend))) OnSend(); return true;
        case kClear: if (usable(Item(kClear))) OnClearData(); return true;
        case kImport: if (usable(Item(kImport))) OnImport(); return true;
        case kLogClear: if (usable(Item(kLogClear))) OnClearLog(); return true;
        case kLogPrint: if (usable(Item(kLogPrint))) OnPrintLog(); return true;
        default: break;
        }
    }
    return AScreenDialog::OnCommand(id, code);
}

// ---- Library, mode, buttons ----

void OfflineLender::OnLibraryChange() {
    std::string code;
    if (VembaComboBox *combo = GetComboBox(kLibrary)) combo->GetSelectedText(&code);
    // The code is cut to 5 characters; this form names the files and is compared with the
    // connected library before an upload.
    library_ = TrimmedEnd(code, " ").substr(0, 5);
    libraryName_.clear();
    if (LibraryDirectory *directory = RequestDirectory()) directory->GetLibraryName(library_, libraryName_);
    // Dropped before the paths are checked, so that no entry can go to the previous library's
    // files if this one has none.
    store_.reset();
    std::string dataPath, logPath;
    if (!OfflinePaths(library_, &dataPath, &logPath)) {
        // A code that cannot name a folder of files/ has no offline files.
        std::fprintf(stderr, "lender: the library code \"%s\" names no folder; no offline files\n", library_.c_str());
        library_.clear();
        UpdateButtons();
        FillLog();
        return;
    }
    if (AReturnEdit *patron = GetReturnEdit(kPatron))
        patron->ApplyAutoInput("AutoInputOfflineLenderUserId", library_.c_str(), 0);
    store_ = std::make_unique<OfflineStore>(dataPath, logPath, library_);
    // Lines left from an earlier session are kept unless the user answers 1. This comes before
    // ReloadLog and UpdateButtons, so that both see the result.
    if (store_->HasData() && ::ShowMessage(this, "OfflineNotEmpty", "") == 1) store_->ClearData();
    ReloadLog();
    UpdateButtons();
}

void OfflineLender::ReloadLog() {
    if (!store_) return;
    ServerWaitScope wait;
    RequestResult out = store_->LoadLog();
    // The wait ends before the error box opens, so the box is not shown under a wait state.
    wait.End();
    if (out.error_code != 0) {
        ShowFileError(out);
        return;
    }
    FillLog();
}

// Reached from the radio buttons and from the keys, so both radios are set here in any case. The
// edits keep their texts: a patron entered before a switch to returns is there again after
// switching back.
void OfflineLender::SetMode(bool loan) {
    loanMode_ = loan;
    if (UiWindow *l = Item(kLoanMode)) l->SetCheck(loan ? 1 : 0);
    if (UiWindow *r = Item(kReturnMode)) r->SetCheck(loan ? 0 : 1);
    if (UiWindow *ok = Item(kOk)) ok->SetText(WindowText(loan ? "Loan" : "Return", loan ? "Loan" : "Return"));
    ShowPatronFields();
    UpdateButtons();
}

void OfflineLender::ShowPatronFields() {
    // Both conditions are needed: the mode alone would show the fields on the log screen, the
    // screen alone would show them for returns.
    const bool show = loanMode_ && CurrentScreen() == 0;
    for (int id : {int(kPatronLabel), int(kPatron)})
        if (UiWindow *w = Item(id)) w->Show(show);
}

void OfflineLender::UpdateButtons() {
    LenderContext *context = CurrentLenderContext();
    const bool data = store_ && store_->HasData();
    // Only the library the client is connected to may take the upload: its lines are booked
    // under the chosen library's code.
    const bool connected = context && context->connected && !library_.empty() && context->library == library_;
    // Sending needs stored lines and the matching connection; clearing needs only the lines, and
    // importing only a store, since it brings its own lines.
    if (UiWindow *b = Item(kSend)) b->Enable(data && connected);
    if (UiWindow *b = Item(kClear)) b->Enable(data);
    if (UiWindow *b = Item(kImport)) b->Enable(store_ != nullptr);
    const bool item = !EditText(kItem).empty();
    // A return needs just the item. Text left in the hidden patron edit plays no part there.
    if (UiWindow *b = Item(kOk)) b->Enable(store_ && item && (!loanMode_ || !EditText(kPatron).empty()));
}

void OfflineLender::UpdateLogButtons() {
    AListBox *list = GetAListBox(kLogList);
    const bool lines = list && list->Count() > 0;
    if (UiWindow *b = Item(kLogClear)) b->Enable(lines);
    if (UiWindow *b = Item(kLogPrint)) b->Enable(lines);
}

// Rebuilds the list from the entries the store holds in memory and does not read the file;
// ReloadLog does that first. Without a store only the caption line remains.
void OfflineLender::FillLog() {
    AListBox *list = GetAListBox(kLogList);
    if (!list) return;
    list->ClearLines();
    TabColLine caption;
    caption.EnsureColumnTable();
    list->SetCaptionLine(caption.BuildHeaderLine(kLogColumns, 'L'));
    if (store_)
        for (const OfflineLogEntry &e : store_->LogEntries()) {
            TabColLine line;
            line.EnsureColumnTable();
            line.AddField('L', TrimmedEnd(e.barcode, " "));
            line.AddField('L', TrimmedEnd(e.patronId, " "));
            // The entry's kind selects the field type of the text column, while the other two
            // columns use 'L'.
            line.AddField(e.kind, TrimmedEnd(e.text, " "));
            list->AddLine(line.BuildLine(kLogColumns, 'L'));
        }
    UpdateLogButtons();
}

// ---- Edits ----

std::string OfflineLender::EditText(int id) const {
    UiWindow *w = const_cast<OfflineLender *>(this)->Item(id);
    return w ? w->Text() : std::string();
}

void OfflineLender::SetEditText(int id, const std::string &text) {
    if (UiWindow *w = Item(id)) w->SetText(text);
}

// A hidden control is passed over, so asking for the patron edit in return mode leaves the focus
// where it is.
void OfflineLender::FocusOn(int id) {
    UiWindow *w = Item(id);
    if (UiApp *app = CurrentUi(); app && w && w->Visible()) app->SetFocus(w);
}

// Ends the current patron's loans. Meant for loan mode, as the patron edit cannot take the focus
// in return mode.
void OfflineLender::StartOver() {
    SetEditText(kPatron, "");
    SetEditText(kItem, "");
    FocusOn(kPatron);
    UpdateButtons();
}

void OfflineLender::ShowFileError(const RequestResult &result) { KeepAndShowRequestResult(this, result); }

// Books one item and makes the dialog ready for the next. In loan mode the patron stays in his
// edit, so several items can be scanned one after another. The checks repeat those of the OK
// button because Return in the item edit comes here without asking whether the button is enabled.
void OfflineLender::OnOk() {
    if (!store_) return;
    if (loanMode_ && EditText(kPatron).empty()) {
        StartOver();
        return;
    }
    if (EditText(kItem).empty()) return;
    // Cut to the record's field lengths, so the stored values fit; a return carries no patron.
    std::string patron = loanMode_ ? Collapsed(EditText(kPatron), OfflineLenderRecord::kPatron) : std::string();
    std::string barcode = Collapsed(EditText(kItem), OfflineLenderRecord::kBarcode);
    if (loanMode_) {
        LenderSettings *settings = CurrentLenderSettings();
        // Checked only for loans and before anything is stored; otherwise the card's number would
        // be booked as an item on loan to the previous patron. Without settings or bounds each
        // code is taken as an item.
        if (settings && IsPatronCode(barcode, settings->lowerBoundary, settings->upperBoundary)) {
            // A patron card scanned into the item edit: the next loans are his.
            SetEditText(kPatron, barcode);
            SetEditText(kItem, "");
            FocusOn(kItem);
            UpdateButtons();
            return;
        }
    }
    RequestResult out = loanMode_ ? store_->AddLoan(patron, barcode) : store_->AddReturn(barcode);
    if (out.error_code != 0) ShowFileError(out);
    SetEditText(kItem, "");
    FocusOn(kItem);
    UpdateButtons();
}

// In loan mode the next patron starts with empty edits; in return mode there is only the item to
// clear.
void OfflineLender::OnEndSession() {
    if (loanMode_) {
        StartOver();
        return;
    }
    SetEditText(kItem, "");
    FocusOn(kItem);
    UpdateButtons();
}

// Clears the item as well, so that a leftover barcode is not booked for the newly entered patron.
void OfflineLender::OnPatronEnter() {
    if (EditText(kPatron).empty()) return;
    SetEditText(kItem, "");
    FocusOn(kItem);
    UpdateButtons();
}

// ---- Send, import, clear, print ----

void OfflineLender::OnSend() {
    // These conditions match those of the Send button and are needed here because OnImport calls
    // this method directly. When they are not met the lines stay stored and nothing is shown.
    if (!store_ || !store_->HasData()) return;
    LenderContext *context = CurrentLenderContext();
    if (!context || !context->connected || context->library != library_) return;
    // PrepareUpload must succeed before the first block goes out; BlockSizeOf turns the setting's
    // text into the block size.
    RequestResult out = store_->PrepareUpload(OfflineStore::BlockSizeOf(Setting("BlockSize", "100")));
    if (out.error_code != 0) {
        ShowFileError(out);
        return;
    }
    // Runs at least once and goes on while the store reports more to send. Each block has its own
    // wait, ended before a possible error box.
    do {
        ServerWaitScope wait;
        out = store_->SendNextBlock(library_);
        wait.End();
        if (out.error_code != 0) {
            ShowFileError(out);
            // An error leaves before ClearData, so the upload is not treated as finished. The data
            // state is checked again because the buttons depend on it.
            store_->CheckData();
            UpdateButtons();
            return;
        }
    } while (store_->Sending());
    // Reached only after the last block has gone through without an error; clearing earlier would
    // lose lines not yet sent.
    store_->ClearData();
    OnEndSession();
    UpdateButtons();
    ReloadLog();
}

void OfflineLender::OnImport() {
    if (!store_ || library_.empty()) return;
    std::string source;
    if (!ChooseFile(this, WindowText("Import", "Import"), kImportFilter, false, &source)) return;
    // Asked only when lines would be replaced; answer 2 keeps them and ends the import before the
    // copy.
    if (store_->HasData() && ::ShowMessage(this, "OfflineOverwrite", "") == 2) return;
    // The copy replaces the data file only when it is whole: a failed one keeps the old lines.
    if (CopyFileData(source.c_str(), store_->DataPath().c_str()) != 1) {
        ::ShowMessage(this, "OfflineErrorCopy", "s", {source});
        return;
    }
    // The lines of another station begin a new upload.
    store_->TakeImported();
    // The source is deleted only on answer 1, and only after the copy has succeeded, so the lines
    // exist in at least one file throughout.
    if (::ShowMessage(this, "OfflineImportClear", "") == 1) ::unlink(source.c_str());
    // The data file was replaced outside the store's own add methods, so its state must be checked
    // again before UpdateButtons and HasData rely on it.
    store_->CheckData();
    UpdateButtons();
    // Any answer but 2 starts the upload at once; OnSend still decides whether the connection
    // allows it.
    if (store_->HasData() && ::ShowMessage(this, "OfflineSendImport", "") != 2) OnSend();
}

void OfflineLender::OnClearData() {
    if (!store_) return;
    // Only answer 1 clears; closing the box with any other answer keeps the lines.
    if (::ShowMessage(this, "ConfirmOfflineFile", "") != 1) return;
    store_->ClearData();
    UpdateButtons();
}

void OfflineLender::OnClearLog() {
    if (!store_) return;
    if (::ShowMessage(this, "ConfirmOfflineLogFile", "") != 1) return;
    store_->ClearLog();
    // The list is refilled from the store after it was emptied, which also disables the log's
    // clear and print buttons.
    FillLog();
}

void OfflineLender::OnPrintLog() {
    if (AListBox *list = GetAListBox(kLogList)) list->PrintHtml();
}

// Without libraries no store could be created, so the dialog is not opened and the answer is 2;
// otherwise the result is that of the modal dialog.
int RunOfflineLender(UiWindow *owner) {
    LibraryDirectory *directory = RequestDirectory();
    if (!directory || directory->Libraries().empty()) {
        ::ShowMessage(owner, "NoLibraries", "");
        return 2;
    }
    OfflineLender dialog(nullptr);
    return dialog.DoModal(nullptr);
}
