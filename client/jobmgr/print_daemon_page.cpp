// The job manager's print-daemon page and its target setup dialog.
#include "client/jobmgr/print_daemon_page.h"

#include <cstdio>
#include <cstdlib>

#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "client/startup/siblings.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/ui/ui.h"

namespace {

// Lets the user pick the targets and libraries Spooler serves, and start, stop or reload it. The
// page reads its lists from the common ini through known_ and settings_, shows them as ticked
// rows, and turns the ticks back into settings in Store. Rows are matched by position, so the fill
// methods and Store must agree on the row order. The target setup dialog edits known_ directly and
// writes nothing to the ini itself; the page's next Store does that. putting_back_ marks the
// moments when the page, not the user, changes the interval text.
constexpr int kReload = 31, kEnd = 32;

// Uses the program's loaded text resources when there are some, and otherwise a temporary set that
// lives for this one lookup.
std::string ControlText(const std::string &control, const std::string &item) {
    if (TextResources *texts = CurrentTextResources())
        return texts->GetControlText("JobMgrPrintDaemon", control, item, "");
    TextResources texts;
    return texts.GetControlText("JobMgrPrintDaemon", control, item, "");
}

// Returns the names of the Targets key of the given section. A missing or empty key gives an empty
// list, which LoadTargets takes as nothing known.
std::vector<std::string> ReadTargetKey(const char *section) {
    char value[1001] = {};
    ReadCommonSetting(section, "Targets", "", value, sizeof value, 0, false);
    if (value[0] == 0) return {};
    return ReadSettingList(value, JobMgrPrintDeamon::kMaxKnownTargets,
                           PrintDaemonSettings::kMaxTargetLength, true);
}

bool Contains(const std::vector<std::string> &names, const std::string &name) {
    for (const std::string &n : names)
        if (n == name) return true;
    return false;
}

bool HasMainWindow() { return CurrentUi() && CurrentUi()->MainWindow(); }

} // namespace

// Only the controls are registered here; lists, interval and button states are filled in
// OnInitDialog, once the windows exist. The print utility is kept by reference and must outlive
// the page.
JobMgrPrintDeamon::JobMgrPrintDeamon(void *sheet, PrintUtility &print)
    : ABasePropertyPage(sheet, "JobMgrPrintDaemon", kTemplate), print_(print),
      settings_(std::make_unique<PrintDaemonSettings>()) {
    Controls().AddCheckListCtrl(kTargets, kTargets);
    Controls().AddCheckListCtrl(kLibraries, kLibraries);
    Controls().AddStatic(kIntervalLabel, 0);
    Controls().AddEdit(kInterval, 3);
    for (int id : {int(kActivate), int(kViewLog), int(kClearLog), int(kSetup), int(kHelpButton), int(kApply)})
        Controls().AddButton(id);
}

std::string JobMgrPrintDeamon::LogPath() { return BuildDataCommonPath({"files", "spooler.log"}); }

bool JobMgrPrintDeamon::OnInitDialog() {
    if (!ABasePropertyPage::OnInitDialog()) return false;
    Resizer &r = PageResizer();
    // The target list grows only in width, while the library list below is anchored on all four
    // sides and takes up the extra height.
    r.AddToResizer(this, kTargets, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kLibraries, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kIntervalLabel, ANCHOR_LEFT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kInterval, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (int id : {kActivate, kViewLog, kClearLog, kSetup}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kHelpButton), int(kApply)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    // The known targets must be loaded before the list is filled, because FillTargetList makes one
    // row for each entry of known_.
    LoadTargets();
    FillTargetList();
    FillLibraryList();
    SetButtonText(HasMainWindow() && FindProgramWindow(kSpooler));
    settings_->ReadSleepTime();
    interval_ = settings_->SleepTime();
    if (UiWindow *w = Item(kInterval)) {
        // The flag keeps OnIntervalChange from taking this SetText for an edit by the user, which
        // would mark the page as changed.
        putting_back_ = true;
        w->SetText(std::to_string(interval_));
        putting_back_ = false;
    }
    // Done last, so that a change notice from filling the lists above cannot leave Apply enabled
    // on a page nobody has touched.
    EnableApply(false);
    saved_ = 1;
    return true;
}

bool JobMgrPrintDeamon::OnCommand(int id, int code) {
    switch (id) {
    case kActivate: if (code == UI_BN_CLICKED) OnActivate(); return true;
    case kViewLog: if (code == UI_BN_CLICKED) OnViewLog(); return true;
    case kClearLog: if (code == UI_BN_CLICKED) OnClearLog(); return true;
    case kSetup: if (code == UI_BN_CLICKED) OnSetup(); return true;
    case kApply: if (code == UI_BN_CLICKED) OnApplyButton(); return true;
    case kInterval: return true;  // its change comes as kMsgEditChanged
    case kTargets:
    case kLibraries:
        // Both check lists report a changed tick this way. The ticks stay in the controls until
        // Store reads them; here the page is only marked as changed.
        if (code == UI_EN_CHANGE) MarkChanged();
        return true;
    default:
        return ABasePropertyPage::OnCommand(id, code);
    }
}

int64_t JobMgrPrintDeamon::OnMessage(const UiEvent &event) {
    // The interval edit tells of a change; the check lists' second notice is left alone.
    if (event.message == kMsgEditChanged) {
        if (event.wparam == kInterval) OnIntervalChange();
        return 0;
    }
    return ABasePropertyPage::OnMessage(event);
}

void JobMgrPrintDeamon::SetButtonText(bool running) {
    if (UiWindow *w = Item(kActivate)) w->SetText(ControlText("Btn", running ? "Deactivate" : "Activate"));
}

void JobMgrPrintDeamon::EnableApply(bool on) {
    if (UiWindow *w = Item(kApply)) w->Enable(on);
}

// Merges the targets of [PrintDaemon] into the known ones, up to kMaxKnownTargets. With "A,B" in
// [General] and "B,C" in [PrintDaemon], known_ becomes A, B, C and is written back. An empty
// [General] list ends the method before the merge.
void JobMgrPrintDeamon::LoadTargets() {
    known_ = ReadTargetKey("General");
    if (known_.empty()) return;
    bool added = false;
    for (const std::string &name : ReadTargetKey("PrintDaemon"))
        if (!Contains(known_, name) && known_.size() < kMaxKnownTargets) {
            known_.push_back(name);
            added = true;
        }
    if (added) SaveTargets();
}

// Writes known_ and drops from Spooler's own targets those that are no longer known, so that
// Spooler's list stays a subset of the known one.
void JobMgrPrintDeamon::SaveTargets() {
    WriteCommonSetting("General", "Targets", JoinSettingList(known_, "General Targets").c_str());
    std::vector<std::string> &targets = settings_->MutableTargets();
    // Runs from the end, because erasing an entry shifts only those after it, which have already
    // been checked.
    for (size_t i = targets.size(); i-- > 0;)
        if (!Contains(known_, targets[i])) targets.erase(targets.begin() + static_cast<long>(i));
    settings_->WriteTargets();
}

// Row i shows known_[i], and Store relies on that to turn ticks back into names. The ticks come
// from settings_, not from what the rows showed before.
void JobMgrPrintDeamon::FillTargetList() {
    ACheckListCtrl *list = GetCheckList(kTargets);
    if (!list) return;
    list->ClearLines();
    for (const std::string &name : known_) {
        int line = list->AddItem(name);
        if (line >= 0 && settings_->HasTarget(name)) list->SetTicked(line, true);
    }
    if (list->LineCount() > 0) list->SetSelection(0);
}

void JobMgrPrintDeamon::FillLibraryList() {
    ACheckListCtrl *list = GetCheckList(kLibraries);
    if (!list) return;
    list->ClearLines();
    // Cleared before the directory is asked for, so that without a directory no old row numbers
    // remain for Store to use.
    libraryRows_.clear();
    LibraryDirectory *directory = RequestDirectory();
    if (!directory) return;
    const std::vector<LibraryEntry> &entries = directory->Libraries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string &code = entries[i].code;
        // Skipped entries make row numbers differ from directory indexes. For the codes VEMBA,
        // L-BIB, EXT1, L-TWO the list gets two rows and libraryRows_ holds 1 and 3.
        if (code == "VEMBA" || code == "PCVER" || code.compare(0, 3, "EXT") == 0) continue;
        int line = list->AddItem(entries[i].name);
        if (line < 0) continue;
        libraryRows_.push_back(static_cast<int>(i));
        if (settings_->HasLibrary(code)) list->SetTicked(line, true);
    }
    if (list->LineCount() > 0) list->SetSelection(0);
}

// Works in two stages: the interval and the known targets are written in any case, the ticked
// lists only when at least one target and one library are ticked. After a refusal Spooler's stored
// lists stay as they were.
void JobMgrPrintDeamon::Store() {
    UiWindow *edit = Item(kInterval);
    // Only the first three characters count, enough for the largest interval, 300. Without the
    // edit control the last accepted value is stored.
    settings_->SetSleepTime(edit ? std::atoi(edit->Text().substr(0, 3).c_str()) : interval_);
    settings_->WriteSleepTime();
    WriteCommonSetting("General", "Targets", JoinSettingList(known_, "General Targets").c_str());
    ACheckListCtrl *targets = GetCheckList(kTargets);
    ACheckListCtrl *libraries = GetCheckList(kLibraries);
    if (!targets || targets->TickedCount() == 0) {
        ShowMessage(this, "SpoolerNoTargets", "");
        return;
    }
    if (!libraries || libraries->TickedCount() == 0) {
        ShowMessage(this, "SpoolerNoLibs", "");
        return;
    }
    // Both lists are rebuilt from the ticks. This comes after the two checks, so a refused store
    // does not lose the old choice.
    settings_->ClearTargets();
    settings_->ClearLibraries();
    for (int i = 0; i < targets->LineCount() && i < static_cast<int>(known_.size()); ++i)
        if (targets->IsTicked(i)) settings_->AddTarget(known_[static_cast<size_t>(i)]);
    const std::vector<LibraryEntry> *entries = RequestDirectory() ? &RequestDirectory()->Libraries() : nullptr;
    // Goes from row to directory entry through libraryRows_: with 1 and 3 in it, a tick in row 1
    // stores the code of entry 3. The directory must therefore still have the order it had in
    // FillLibraryList.
    for (int i = 0; i < libraries->LineCount() && i < static_cast<int>(libraryRows_.size()); ++i)
        if (libraries->IsTicked(i) && entries)
            settings_->AddLibrary((*entries)[static_cast<size_t>(libraryRows_[static_cast<size_t>(i)])].code);
    settings_->WriteLibraries();
    settings_->WriteTargets();
    saved_ = 1;
    EnableApply(false);
}

void JobMgrPrintDeamon::MarkChanged() {
    saved_ = 0;
    EnableApply(true);
}

// A toggle that goes by whether Spooler's window is found, not by the button's label. The settings
// are stored first, so that a Spooler started here finds them already written.
void JobMgrPrintDeamon::OnActivate() {
    Store();
    if (!HasMainWindow()) return;
    if (FindProgramWindow(kSpooler)) {
        SendToSibling(kSpooler, kEnd);
        // The label changes as soon as the end command has been sent, without waiting for Spooler
        // to close.
        SetButtonText(false);
    } else if (StartSiblingProgram(this, kSpooler) == 2) {
        SetButtonText(true);
    }
}

void JobMgrPrintDeamon::OnApplyButton() {
    Store();
    EnableApply(false);
    saved_ = 1;
    // A running Spooler reads the stored settings again; only when it cannot be told does the
    // user hear that they apply from its next start.
    if (FindProgramWindow(kSpooler) && SendToSibling(kSpooler, kReload) < 0)
        ShowMessage(this, "SpoolerRunning", "");
    // Apply has just been disabled, so the focus goes to the page itself.
    if (CurrentUi()) CurrentUi()->SetFocus(this);
}

void JobMgrPrintDeamon::OnViewLog() {
    print_.PrintPrintout("", LogPath(), "", PRINT_CONF_VIEW, 0, "", false);
}

void JobMgrPrintDeamon::OnClearLog() {
    // Opening for writing empties the log, and creates an empty one if there was none, so a
    // missing log alone is no failure.
    FILE *log = std::fopen(LogPath().c_str(), "w");
    if (!log) {
        ShowMessage(this, "LogFileClearFail", "");
        return;
    }
    std::fclose(log);
}

void JobMgrPrintDeamon::OnSetup() {
    JobMgrTargetSetup setup(this);
    // The dialog has already changed known_ when it returns IDOK, so only the rows need
    // rebuilding. Any other result means known_ is untouched.
    if (setup.Run() == IDOK) {
        FillTargetList();
        MarkChanged();
    }
}

// Accepts 1 to 300 and puts the last accepted value back otherwise. Typing 4, 5, 0 gives 4, then
// 45, and at 450 the text returns to 45. An emptied field reads as 0 and is put back too.
void JobMgrPrintDeamon::OnIntervalChange() {
    if (putting_back_) return;
    UiWindow *edit = Item(kInterval);
    if (!edit) return;
    int value = std::atoi(edit->Text().c_str());
    if (value > 300 || value < 1) {
        // SetText may send another change notice; the flag makes the nested call return at once.
        putting_back_ = true;
        edit->SetText(std::to_string(interval_));
        putting_back_ = false;
        return;
    }
    interval_ = value;
    MarkChanged();
}

// ---- Target setup ----

namespace {

constexpr const char *kSetupColumns = "JOBMGR_SETUP_TARGETS";

// The name is stored as the line's key as well, so that UpdateButtons and OnOK can read it back
// without taking the formatted columns apart.
std::string SetupLine(const std::string &name) {
    TabColLine line;
    line.AddField('L', name);
    line.SetKey(name);
    return line.BuildLine(kSetupColumns, 'L');
}

} // namespace

// The page is kept as a plain pointer and must outlive the dialog, which holds while OnSetup runs
// it as a local object.
JobMgrTargetSetup::JobMgrTargetSetup(JobMgrPrintDeamon *page)
    : ABaseDialog(page, "JobMgrTargetSetup", kTemplate), page_(page) {
    AddControl(kList, std::make_unique<AListBox>(this, -1, false, true), BDLG_ALISTBOX);
    Controls().AddStatic(kNameLabel, 0);
    Controls().AddEdit(kName, 10);
    for (int id : {int(kAdd), int(kDelete), int(IDOK), int(kHelpButton)}) Controls().AddButton(id);
}

bool JobMgrTargetSetup::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    FillList();
    UpdateButtons();
    return true;
}

void JobMgrTargetSetup::FillList() {
    auto *list = dynamic_cast<AListBox *>(GetControl(kList, BDLG_ALISTBOX));
    if (!list) return;
    list->ClearLines();
    for (const std::string &name : page_->KnownTargets()) list->AddLine(SetupLine(name));
}

// Delete needs a selected line; Add needs a name that is not yet in the list. Only the first ten
// characters count: "FRONTDESK01" is compared as "FRONTDESK0". Called after each change of the
// list, its selection or the name.
void JobMgrTargetSetup::UpdateButtons() {
    auto *list = dynamic_cast<AListBox *>(GetControl(kList, BDLG_ALISTBOX));
    UiWindow *edit = Item(kName);
    std::string text = edit ? edit->Text().substr(0, 10) : std::string();
    bool known = false;
    if (list)
        for (int i = 0; i < list->Count(); ++i) {
            std::string key;
            list->GetLineKey(&key, i);
            if (key == text) known = true;
        }
    if (UiWindow *w = Item(kDelete)) w->Enable(list && list->Selection() >= 0);
    if (UiWindow *w = Item(kAdd)) w->Enable(!text.empty() && !known);
}

void JobMgrTargetSetup::OnAdd() {
    UiWindow *add = Item(kAdd);
    auto *list = dynamic_cast<AListBox *>(GetControl(kList, BDLG_ALISTBOX));
    UiWindow *edit = Item(kName);
    // Checking the button's state here makes the rules of UpdateButtons hold for a direct call as
    // well.
    if (!add || !add->Enabled() || !add->Visible() || !list || !edit) return;
    changed_ = true;
    std::string name = CollapsedBlanks(edit->Text().substr(0, 10));
    int selected = list->Selection();
    list->AddLine(SetupLine(name));
    edit->SetText("");
    // Keeps the user's selection, or selects the last line when there was none.
    list->SetSelection(selected >= 0 ? selected : list->Count() - 1);
    UpdateButtons();
}

void JobMgrTargetSetup::OnDelete() {
    UiWindow *del = Item(kDelete);
    auto *list = dynamic_cast<AListBox *>(GetControl(kList, BDLG_ALISTBOX));
    if (!del || !del->Enabled() || !del->Visible() || !list) return;
    int at = list->Selection();
    if (at < 0) return;
    changed_ = true;
    list->DeleteLine(at);
    list->SetSelection(at < list->Count() ? at : list->Count() - 1);
    UpdateButtons();
}

bool JobMgrTargetSetup::OnCommand(int id, int code) {
    switch (id) {
    case kAdd: if (code == UI_BN_CLICKED) OnAdd(); return true;
    case kDelete: if (code == UI_BN_CLICKED) OnDelete(); return true;
    case kList: if (code == UI_LBN_SELCHANGE) UpdateButtons(); return true;
    case kName: if (code == UI_EN_CHANGE) UpdateButtons(); return true;
    default: return ABaseDialog::OnCommand(id, code);
    }
}

int64_t JobMgrTargetSetup::OnMessage(const UiEvent &event) {
    if (event.message == kMsgEditChanged && event.wparam == kName) {
        UpdateButtons();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

void JobMgrTargetSetup::OnOK() {
    // Closing without a change counts as a cancel, so OnSetup neither refills its list nor marks
    // the page as changed.
    if (!changed_) {
        EndDialog(IDCANCEL);
        return;
    }
    auto *list = dynamic_cast<AListBox *>(GetControl(kList, BDLG_ALISTBOX));
    // A reference to the page's own list: it is replaced in place, in the order of the lines, and
    // lines past kMaxKnownTargets are left out.
    std::vector<std::string> &known = page_->KnownTargets();
    known.clear();
    for (int i = 0; list && i < list->Count() && known.size() < JobMgrPrintDeamon::kMaxKnownTargets; ++i) {
        std::string key;
        list->GetLineKey(&key, i);
        known.push_back(key);
    }
    EndDialog(IDOK);
}
