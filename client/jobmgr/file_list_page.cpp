// The job manager's file-list page.
#include "client/jobmgr/file_list_page.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "client/controls/buttons.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/server_wait.h"
#include "client/frame/transfer_dialog.h"
#include "client/jobmgr/job_dialogs.h"
#include "client/printing/print_utility.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"

namespace {

// Copies print files from the server to the local folder, prints files of either side, and deletes
// or renames local ones. The lists show the process-wide LocalPrintFileList and
// RemotePrintFileList: the constructor and Refresh load both, ReloadLocal the local one, and the
// Fill methods only sort and draw what is loaded. Each line carries its entry's source line as
// key, and the actions parse the file name back out of it. Selecting in one list clears the other,
// and the buttons follow the side selected. OnCommand leads from a control's notification to these
// methods.
constexpr const char *kLocalColumns = "JOBMGR_LCL_FILE_LIST";
constexpr const char *kRemoteColumns = "JOBMGR_RMT_FILE_LIST";

// The page's lists: a double click tells the page, as the selection change does.
class FileListBox : public AListBox {
public:
    explicit FileListBox(UiWindow *owner) : AListBox(owner, -1, false, true) {}
    int64_t OnMessage(const UiEvent &event) override {
        // The list box goes first, so that a selection it makes on the double click already stands
        // when the page reads it.
        int64_t r = AListBox::OnMessage(event);
        if (event.message == UI_LBUTTONDBLCLK && Parent() && CurrentUi()) {
            CurrentUi()->Send(Parent(), UI_COMMAND,
                              MakeCommandParam(Id(), JobMgrFileList::kListDoubleClick), Handle());
            return 1;  // told: the interface does not tell the page a second time
        }
        return r;
    }
};

std::string WindowText(const std::string &key) {
    if (TextResources *texts = CurrentTextResources()) return texts->GetWindowText("JobMgrFileList", key, "");
    TextResources texts;  // none of the process's: one for the call
    return texts.GetWindowText("JobMgrFileList", key, "");
}

std::string Setting(const char *key, const char *fallback) {
    // Room for seven characters and the closing zero, enough for the short codes kept under these
    // keys. The array starts zeroed, so it is a valid string from the outset.
    char value[8] = {};
    ReadCommonZadIviSetting("JobMgr", key, fallback, value, sizeof value, 1, false);
    return value;
}

void FillCombo(VembaComboBox *combo, const char *prefix, int count) {
    if (!combo) return;
    combo->ClearEntries();
    // The text keys count from 1 and the codes from 0: with prefix "Sort" and count 6, the texts
    // Sort1 to Sort6 get the codes "0" to "5".
    for (int i = 0; i < count; ++i)
        combo->AddEntry(WindowText(prefix + std::to_string(i + 1)), std::to_string(i), nullptr, 0);
}

// Empty when there is no combo or no selection. Callers turn that into their default: SortKind
// gets 0 from atoi, ConfigCode returns PRINT_CONF_NORMAL.
std::string SelectedCode(VembaComboBox *combo) {
    std::string code;
    if (combo && combo->Selection() >= 0) combo->GetSelectedText(&code);
    return code;
}

void SelectCode(VembaComboBox *combo, const std::string &code) {
    if (!combo) return;
    // A stored code that matches no entry selects the first one, so a stray setting still leaves a
    // usable choice.
    int at = combo->FindByText(code);
    combo->SetSelection(at >= 0 ? at : 0);
}

// The line numbers in rising order, copied out before an action starts, so the action does not
// depend on the selection staying as it was. A null list gives none.
std::vector<int> SelectedLines(AListBox *list) {
    std::vector<int> lines;
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsSelected(i)) lines.push_back(i);
    return lines;
}

// Clears line by line because several lines of the remote list can be selected at once. Lines that
// are not selected are left untouched.
void Deselect(AListBox *list) {
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i)
        if (list->IsSelected(i)) list->SetSelected(i, false);
}

} // namespace

JobMgrFileList::JobMgrFileList(void *sheet, PrintUtility &print, const std::string &library)
    : ABasePropertyPage(sheet, "JobMgrFileList", kTemplate), print_(print),
      sheetLibrary_(library), library_(library) {
    AddControl(kLocalList, std::make_unique<FileListBox>(this), BDLG_ALISTBOX);
    AddControl(kRemoteList, std::make_unique<FileListBox>(this), BDLG_ALISTBOX);
    Controls().AddBitmapButton(kCopy, kCopyBitmap);
    Controls().AddCombo(kSort);
    Controls().AddCombo(kConfig);
    Controls().AddCombo(kMailSetup);
    for (int id : {int(kPrint), int(kDelete), int(kRename), int(kRefresh), int(kHelpButton)}) Controls().AddButton(id);
    for (int id : {kSortLabel, kConfigLabel, kMailSetupLabel}) Controls().AddStatic(id, 0);
    // Both lists are loaded before the page has a window. OnInitDialog later only draws them.
    ServerWaitScope wait;
    LocalPrintFileList::Instance()->Load(library_);
    RequestResult result;
    RemotePrintFileList::Instance()->Load(result, library_);
}

bool JobMgrFileList::OnInitDialog() {
    std::string sort = Setting("SortFileList", "3");
    std::string mail = Setting("MailSetupFileList", "0");
    if (!ABasePropertyPage::OnInitDialog()) return false;
    Resizer &r = PageResizer();
    r.AddToResizer(this, kLocalList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    // The remote list is tied to top and bottom and so takes the extra height; the local list
    // above keeps its own.
    r.AddToResizer(this, kRemoteList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kCopy, ANCHOR_TOP);
    r.AddToResizer(this, kSort, ANCHOR_LEFT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kConfig, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kMailSetup, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (int id : {kPrint, kDelete, kRename}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kRefresh), int(kHelpButton)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (int id : {kSortLabel, kConfigLabel, kMailSetupLabel})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_BOTTOM);

    FillCombo(GetComboBox(kSort), "Sort", 6);
    // The sort choice has to stand before the lists are filled, since both Fill methods read it
    // from the combo. The default "3" is the fourth entry, Sort4.
    SelectCode(GetComboBox(kSort), sort);
    FillCombo(GetComboBox(kConfig), "Config", 3);
    // The print utility's configuration by index; a configuration without an entry (3, the
    // XML browse) leaves the combo without a selection and prints with configuration 0.
    if (VembaComboBox *c = GetComboBox(kConfig)) {
        int current = print_.PrintConfiguration();
        c->SetSelection(current >= 0 && current < 3 ? current : -1);
    }
    FillCombo(GetComboBox(kMailSetup), "MailSetup", 3);
    SelectCode(GetComboBox(kMailSetup), mail);
    // Sets the mail choice's state for the configuration just selected; no notification is relied
    // on here.
    OnConfigChanged();
    FillLocalList();
    FillRemoteList();
    for (int id : {kPrint, kDelete, kRename}) EnableControl(id, false);
    // Has to come after FillRemoteList, which turns Copy off.
    EnableControl(kCopy, true);
    return true;
}

bool JobMgrFileList::OnCommand(int id, int code) {
    // Each control's notification and what it runs; a double click on a list prints the local
    // file or copies the remote one.
    struct Handler {
        int id;
        int code;
        void (JobMgrFileList::*run)();
    };
    static const Handler kHandlers[] = {
        {kRefresh, UI_BN_CLICKED, &JobMgrFileList::Refresh},
        {kCopy, UI_BN_CLICKED, &JobMgrFileList::OnCopy},
        {kPrint, UI_BN_CLICKED, &JobMgrFileList::OnPrint},
        {kDelete, UI_BN_CLICKED, &JobMgrFileList::OnDelete},
        {kRename, UI_BN_CLICKED, &JobMgrFileList::OnRename},
        {kSort, UI_CBN_SELCHANGE, &JobMgrFileList::OnSortChanged},
        {kConfig, UI_CBN_SELCHANGE, &JobMgrFileList::OnConfigChanged},
        {kLocalList, UI_LBN_SELCHANGE, &JobMgrFileList::OnLocalSelChange},
        {kLocalList, kListDoubleClick, &JobMgrFileList::OnPrint},
        {kRemoteList, UI_LBN_SELCHANGE, &JobMgrFileList::OnRemoteSelChange},
        {kRemoteList, kListDoubleClick, &JobMgrFileList::OnCopy},
    };
    bool ours = false;
    for (const Handler &h : kHandlers) {
        if (h.id != id) continue;
        // An id found in the table counts as handled even when the code matches no row: another
        // notification from the sort combo runs nothing and does not reach the base page. The help
        // button has no row and goes there.
        ours = true;
        if (h.code == code) {
            (this->*h.run)();
            break;
        }
    }
    return ours || ABasePropertyPage::OnCommand(id, code);
}

void JobMgrFileList::EnableControl(int id, bool on) {
    if (UiWindow *w = Item(id)) w->Enable(on);
}

int JobMgrFileList::SortKind() { return std::atoi(SelectedCode(GetComboBox(kSort)).c_str()); }

int JobMgrFileList::ConfigCode() {
    std::string code = SelectedCode(GetComboBox(kConfig));
    // Without a selection the page prints with the normal configuration.
    return code.empty() ? PRINT_CONF_NORMAL : std::atoi(code.c_str());
}

std::string JobMgrFileList::SortCode() { return SelectedCode(GetComboBox(kSort)); }
std::string JobMgrFileList::MailSetupCode() { return SelectedCode(GetComboBox(kMailSetup)); }

void JobMgrFileList::FillLocalList() {
    int kind = SortKind();
    AListBox *list = GetAListBox(kLocalList);
    ServerWaitScope wait;
    LocalPrintFileList *files = LocalPrintFileList::Instance();
    // Sorts the shared list itself, so the entries keep this order until they are sorted or loaded
    // again.
    files->Sort(kind);
    if (list) list->SetSelection(-1);
    EnableControl(kDelete, false);
    EnableControl(kRename, false);
    if (list) {
        list->ClearLines();
        TabColLine line;
        list->SetCaptionLine(line.BuildHeaderLine(kLocalColumns, 'L'));
        DateFormat &dates = ControlDates();
        // Enough for the longest 64-bit number: 19 digits, a sign and the closing zero make 21.
        char size[24];
        for (const JobFileEntry &e : files->Entries()) {
            line.Clear();
            line.AddField('L', e.name);
            line.AddField('L', dates.FormatDateNumber(e.date));
            line.AddField('L', dates.FormatTimeNumber(e.time));
            std::snprintf(size, sizeof size, "%lld", static_cast<long long>(e.size));
            line.AddField('L', size);
            // The key is what OnPrint, OnDelete and OnRename later parse. The visible columns are
            // formatted for reading and are not read back.
            line.SetKey(e.line);
            list->AddLine(line.BuildLine(kLocalColumns, 'L'));
        }
    }
}

void JobMgrFileList::FillRemoteList() {
    int kind = SortKind();
    AListBox *list = GetAListBox(kRemoteList);
    ServerWaitScope wait;
    RemotePrintFileList *files = RemotePrintFileList::Instance();
    files->Sort(kind);
    if (list) Deselect(list);
    // The new lines have no selection, so the buttons that act on a remote file go off; callers
    // turn them on again where needed.
    EnableControl(kPrint, false);
    EnableControl(kCopy, false);
    if (list) {
        list->EnableWindow(true);
        list->ClearLines();
        TabColLine line;
        list->SetCaptionLine(line.BuildHeaderLine(kRemoteColumns, 'L'));
        DateFormat &dates = ControlDates();
        char size[24];
        for (const RemoteFileEntry &e : files->Entries()) {
            line.Clear();
            line.AddField('L', e.name);
            line.AddField('L', dates.FormatDate(e.date.c_str()));
            line.AddField('L', dates.FormatTime(e.time.c_str()));
            // The size arrives as text and goes through a number, which drops padding: "000512" is
            // shown as "512", and text without digits as "0".
            std::snprintf(size, sizeof size, "%ld", std::atol(e.size.c_str()));
            line.AddField('L', size);
            line.SetKey(e.line);
            list->AddLine(line.BuildLine(kRemoteColumns, 'L'));
        }
    }
}

void JobMgrFileList::ReloadLocal() {
    ServerWaitScope wait;
    // Uses the library now shown and not sheetLibrary_, so after a switch of the sheet the page
    // stays with its library until Refresh.
    LocalPrintFileList::Instance()->Load(library_);
    wait.End();
    FillLocalList();
}

void JobMgrFileList::Refresh() {
    // This is where a library switched on the sheet takes effect for the page; the loads and the
    // later file actions use library_.
    library_ = sheetLibrary_;
    ServerWaitScope wait;
    LocalPrintFileList::Instance()->Load(library_);
    RequestResult result;
    RemotePrintFileList::Instance()->Load(result, library_);
    wait.End();
    // The server's answer decides for both sides: when the remote list could not be loaded, the
    // local lines are taken away too.
    if (result.error_code != 0) {
        for (int id : {kLocalList, kRemoteList})
            if (AListBox *list = GetAListBox(id)) list->ClearLines();
        return;
    }
    OnSortChanged();
    OnLocalSelChange();
}

void JobMgrFileList::OnSortChanged() {
    FillLocalList();
    FillRemoteList();
    // The fills have dropped both selections, so this call turns Print, Delete, Rename and Copy
    // off.
    OnLocalSelChange();
}

void JobMgrFileList::OnLocalSelChange() {
    AListBox *local = GetAListBox(kLocalList);
    bool selected = local && local->Selection() >= 0;
    for (int id : {kPrint, kDelete, kRename}) EnableControl(id, selected);
    // Copy works on server files only, so a local selection rules it out.
    EnableControl(kCopy, false);
    // OnPrint looks at the remote selection first. A line left selected there would be printed
    // instead of the local file.
    Deselect(GetAListBox(kRemoteList));
}

void JobMgrFileList::OnRemoteSelChange() {
    // Delete and Rename act on local files only, so they go off while a remote line is selected.
    EnableControl(kDelete, false);
    EnableControl(kRename, false);
    EnableControl(kPrint, true);
    EnableControl(kCopy, true);
    if (AListBox *local = GetAListBox(kLocalList)) local->SetSelection(-1);
}

void JobMgrFileList::OnConfigChanged() {
    // The mail setup is used only when a local file is printed with the normal configuration. A
    // combo without a selection gives an empty code and disables it as well.
    EnableControl(kMailSetup, SelectedCode(GetComboBox(kConfig)) == "0");
}

// Fetches one server file into the library's local folder. The caller must have set printDir_.
// False means that a name was refused and nothing was transferred; true only means that the
// transfer was run, since its dialog reports a failure itself.
bool JobMgrFileList::Fetch(const std::string &address, const std::string &remote,
                           const std::string &local) {
    std::string path = JobMgrLocalPath(library_, local);
    // A server name is fetched only under one plain local file name.
    if (path.empty() || !JobMgrLocalNameAllowed(remote)) {
        // The message shows the name at fault: the local one when it gives no path, otherwise the
        // server's.
        ShowMessage(this, "BadLclFileName", "s", {path.empty() ? local : remote});
        return false;
    }
    TransferFileWithProgress(this, address, path, printDir_ + "/" + remote, false, 1);
    return true;
}

void JobMgrFileList::OnCopy() {
    AListBox *list = GetAListBox(kRemoteList);
    if (!list || list->Count() == 0) return;
    std::vector<int> lines = SelectedLines(list);
    std::string address;
    if (LibraryDirectory *directory = RequestDirectory()) directory->GetServerAddress(library_, address);
    // Set before any Fetch, which puts it in front of the file name.
    printDir_ = RemotePrintFileList::Instance()->PrintDirectory();
    std::string key;
    if (lines.size() == 1) {
        list->GetLineKey(&key, lines[0]);
        RemotePrintFileList::ParseLine(key, &remote_.name, &remote_.type, nullptr, nullptr, nullptr);
        // Checked before the dialog opens, so the user is not asked for a target for a file that
        // Fetch would refuse.
        if (!JobMgrLocalNameAllowed(remote_.name)) {
            ShowMessage(this, "BadLclFileName", "s", {remote_.name});
        } else {
            // With a single file the user may choose the local name, which the dialog writes here;
            // several files are fetched under their server names without asking.
            std::string local;
            JobMgrRmtLclDialog dialog(this, library_, remote_.name, &local);
            if (dialog.Run() == IDOK) Fetch(address, remote_.name, local);
        }
    } else {
        for (int index : lines) {
            list->GetLineKey(&key, index);
            RemotePrintFileList::ParseLine(key, &remote_.name, &remote_.type, nullptr, nullptr, nullptr);
            // A refused name shows its message and the loop goes on with the next file.
            Fetch(address, remote_.name, remote_.name);
        }
    }
    // Shows the new files. The remote list and its selection are not touched by this.
    ReloadLocal();
    EnableControl(kPrint, true);
}

void JobMgrFileList::OnPrint() {
    AListBox *remote = GetAListBox(kRemoteList);
    std::vector<int> lines = SelectedLines(remote);
    std::string key;
    // A remote selection takes precedence; the local list is looked at only when no remote line is
    // selected.
    if (!lines.empty()) {
        printDir_ = RemotePrintFileList::Instance()->PrintDirectory();
        for (int index : lines) {
            remote->GetLineKey(&key, index);
            RemotePrintFileList::ParseLine(key, &remote_.name, &remote_.type, nullptr, nullptr, nullptr);
            // The print utility belongs to the caller and is shared, so its configuration is
            // changed for one file and then put back.
            int previous = print_.PrintConfiguration();
            print_.SetPrintConfiguration(ConfigCode());
            print_.FetchAndPrint(library_, printDir_ + "/" + remote_.name, false);
            print_.SetPrintConfiguration(previous);
            EnableControl(kPrint, true);
        }
    } else {
        AListBox *local = GetAListBox(kLocalList);
        int index = local ? local->Selection() : -1;
        // Nothing is selected on either side, so there is nothing to print or reload.
        if (index < 0) return;
        local->GetLineKey(&key, index);
        LocalPrintFileList::ParseLine(key, &local_.name, &local_.date, &local_.time, nullptr);
        int previous = print_.PrintConfiguration();
        int config = ConfigCode();
        print_.SetPrintConfiguration(config);
        // Stored before the file is processed, and only for the normal configuration; with another
        // one the earlier value stays.
        if (config == PRINT_CONF_NORMAL) mailSetup_ = SelectedCode(GetComboBox(kMailSetup));
        print_.ProcessPrintoutFile(library_, local_.name);
        print_.SetPrintConfiguration(previous);
        // The reload below drops the local selection, and with it the file that Print would act
        // on.
        EnableControl(kPrint, false);
    }
    ReloadLocal();
    if (CurrentUi()) CurrentUi()->SetFocus(this);
}

void JobMgrFileList::OnDelete() {
    AListBox *local = GetAListBox(kLocalList);
    int index = local ? local->Selection() : -1;
    if (index < 0) return;
    std::string key;
    local->GetLineKey(&key, index);
    LocalPrintFileList::ParseLine(key, &local_.name, nullptr, nullptr, nullptr);
    std::string path = JobMgrLocalPath(library_, local_.name);
    // An empty path means the name is not accepted as a local file of this library, so there is no
    // question and no deletion.
    if (path.empty()) {
        ShowMessage(this, "BadLclFileName", "s", {local_.name});
    } else if (ShowMessage(this, "ConfirmDeleteLclFile", "s", {path}) == 1) {
        if (unlink(path.c_str()) != 0) {
            // unlink leaves its reason in errno, which is read before any message box can run
            // other calls that change it. A file that is already gone gets its own message, and
            // the reload then removes its line.
            if (errno == ENOENT) ShowMessage(this, "NotFoundLclFile", "s", {path});
            else if (errno == EACCES || errno == EPERM) ShowMessage(this, "PermissionDeniedLclFile", "s", {path});
        }
    } else {
        // The user declined, so list, selection and buttons stay as they are. The other outcomes
        // go on to the reload.
        return;
    }
    ReloadLocal();
    // Reloading cleared the local selection, so no button has a file to act on.
    for (int id : {kDelete, kRename, kPrint, kCopy}) EnableControl(id, false);
}

void JobMgrFileList::OnRename() {
    AListBox *local = GetAListBox(kLocalList);
    int index = local ? local->Selection() : -1;
    if (index < 0) return;
    std::string key;
    local->GetLineKey(&key, index);
    LocalPrintFileList::ParseLine(key, &local_.name, nullptr, nullptr, nullptr);
    // The dialog gets a copy to work on, so local_.name keeps the name that was selected.
    std::string name = local_.name;
    JobMgrRenameFile dialog(this, library_, &name);
    dialog.Run();
    // The folder is read again whatever the dialog's outcome, so the list shows what is really
    // there.
    ReloadLocal();
    // The reload has already turned Delete and Rename off; these two lines do the same for the
    // remaining buttons.
    EnableControl(kPrint, false);
    EnableControl(kCopy, false);
}
