// UpdateListDialog and UpdaterApp (update_list_dialog.h).
#include "apps/updater/dialog/update_list_dialog.h"

#include <unistd.h>

#include <cstring>

#include "apps/updater/download.h"
#include "apps/updater/local_files.h"
#include "apps/updater/update_list_request.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/login.h"
#include "client/frame/request_errors.h"
#include "client/frame/transfer_dialog.h"
#include "client/startup/application.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/helpers.h"
#include "client/ui/placement.h"
#include "client/ui/ui.h"

namespace {

// Lists the client files that Server has newer and fetches all of them or the selected ones.
// UpdaterApp first installs the shared tables, the library directory and the connection; its
// InitInstance then settles the login and runs the dialog modally. A one-shot timer fetches the
// list after the dialog opens, and both download buttons end in Download. Row i of the list box
// stands for lines_[i], so the two must keep the same order.
constexpr size_t kKeyField = 500;

// Pads with blanks to 500 characters and cuts anything longer: "../../bin/x.so" has 14 characters
// and gets 486 blanks.
std::string Padded(std::string text) {
    text.resize(kKeyField, ' ');
    return text;
}

// Gives "/a" for "/a/b", and an empty string both for "/a" and for a path without a slash.
std::string ParentOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

// ---- The dialog ----

UpdateListDialog::UpdateListDialog() : ABaseDialog(nullptr, "Version", kTemplate) {
    // The library's address is looked up once here and reused by each transfer, so the request
    // directory must be set before the dialog is constructed.
    settings_ = ReadUpdateSettings();
    if (LibraryDirectory *directory = RequestDirectory())
        directory->GetServerAddress(settings_.library, address_);
    // The dialog restores its own placement (OnInitDialog), not the base's.
    SetUseDialogLocation(0);
    for (int id : {int(IDOK), int(IDCANCEL), int(kHelpButton), int(kSelective)}) Controls().AddButton(id);
    Controls().AddOfKind(kList, BDLG_ALISTBOX);
}

bool UpdateListDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    RestoreWindowPlacement(this, "Version", "DialogLocation");
    if (TextResources *texts = CurrentTextResources()) {
        if (settings_.type.empty()) {
            SetTitle(texts->GetWindowText("Version", "Title", ""));
        } else {
            // The type replaces the first "%s" of the text by plain substitution; a text without
            // that mark is used unchanged.
            std::string title = texts->GetControlText("Version", "Title", "Type", "s");
            size_t at = title.find("%s");
            if (at != std::string::npos) title.replace(at, 2, settings_.type);
            SetTitle(title);
        }
    }
    SetIconId(1, false);
    SetIconId(1, true);
    if (auto *list = dynamic_cast<AListBox *>(Controls().GetControl(kList, BDLG_ALISTBOX))) {
        TabColLine header;
        header.EnsureColumnTable();
        list->SetCaptionLine(header.BuildHeaderLine("VERSION", 'L'));
    }
    // The list is still empty at this point, so this disables Selective.
    OnSelectionChange();
    // Fetching is left to a timer so that the dialog can open before the request blocks; OnTimer
    // does the rest.
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kListTimer, 1);
    return true;
}

int64_t UpdateListDialog::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && event.wparam == kListTimer) {
        OnTimer();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

bool UpdateListDialog::OnCommand(int id, int code) {
    if (id == kSelective && code == UI_BN_CLICKED) {
        OnSelective();
        return true;
    }
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelectionChange();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// Selective is enabled exactly while at least one row is selected. The scan stops at the first one
// found, and a missing list counts as no selection.
void UpdateListDialog::OnSelectionChange() {
    UiWindow *list = Item(kList);
    bool any = false;
    for (size_t i = 0; list && i < list->Items().size() && !any; ++i) any = list->IsSelected(int(i));
    if (UiWindow *selective = Item(kSelective)) selective->Enable(any);
}

void UpdateListDialog::OnTimer() {
    UiApp *app = CurrentUi();
    // Stopped before the request, since events are pumped while Send waits and another tick would
    // start a second listing.
    if (app) app->KillTimer(this, kListTimer);
    if (settings_.minimize) {
        SetMinimised(true);
        minimised_while_listing_ = true;
    }
    RequestResult result;
    UpdateListRequest::Instance()->Send(result, settings_.library, settings_.type);
    if (result.error_code != 0) {
        // Restored before the message, so that its owner is not a minimised window.
        if (settings_.minimize) SetMinimised(false);
        ShowRequestResult(this, result);  // Server's own text, else the transport's line of error.dat
        EndDialog(IDCANCEL);
        return;
    }
    lines_ = PlanUpdate(UpdateListRequest::Instance()->Rows(), settings_.type);
    auto *list = dynamic_cast<AListBox *>(Controls().GetControl(kList, BDLG_ALISTBOX));
    // An empty plan ends the dialog with IDCANCEL and no message, the same code as a failed list.
    if (lines_.empty() || !list) {
        EndDialog(IDCANCEL);
        return;
    }
    TabColLine builder;
    builder.EnsureColumnTable();
    for (const UpdateLine &line : lines_) {
        builder.Clear();
        // A refused path is shown with the server's path, never fetched.
        builder.AddField('L', line.refused ? line.serverPath : line.localPath);
        builder.AddField('L', line.refused ? std::string("REFUSED") : line.localTimeText);
        builder.AddField('L', line.serverTimeText);
        // The key holds both paths at fixed places, the server path from offset 0 and the local
        // path from offset 500, whatever columns the row shows.
        builder.SetKey(Padded(line.serverPath) + Padded(line.localPath));
        list->AddLine(builder.BuildLine("VERSION", 'L'));
    }
    if (settings_.minimize) SetMinimised(false);
    if (app) app->SetFocus(this);
    OnSelectionChange();
}

// Takes indexes into lines_, where an empty vector stands for the whole list. Each file is first
// transferred to a temporary name chosen by DownloadClientFile, and any end code but IDOK counts
// as a failed transfer. Only complete success closes the dialog; after a failure it stays open
// with its list, so the user can try again or cancel.
void UpdateListDialog::Download(const std::vector<size_t> &which) {
    const std::string root = InstallRoot();
    DownloadOutcome outcome = DownloadLines(lines_, which, [&](const UpdateLine &line) {
        return DownloadClientFile(
            [&](const std::string &temporary) {
                return TransferFileWithProgress(this, address_, temporary, line.serverPath, true,
                                                1) == IDOK;
            },
            LocalFileTarget(root, line.localPath), line.size,
            line.localPath.rfind("../../bin/", 0) == 0);
    });
    if (outcome.code == 0) {
        EndDialog(IDOK);
        return;
    }
    // A failed transfer has been shown by its own window; the size and the local faults here.
    const UpdateLine &line = lines_[outcome.failed];
    if (outcome.code == kDownloadWrongSize)
        ShowErrorText(this, line.serverPath + ": the size received is not the size Server listed (" +
                                std::to_string(line.size) + " bytes); the file was not installed.");
    else if (outcome.code == kDownloadLocal)
        ShowErrorText(this, LocalFileTarget(root, line.localPath) + ": the file could not be replaced.");
}

void UpdateListDialog::OnOK() { Download({}); }

void UpdateListDialog::OnSelective() {
    UiWindow *list = Item(kList);
    std::vector<size_t> which;
    for (size_t i = 0; list && i < list->Items().size() && which.size() < kMaxSelected; ++i)
        if (list->IsSelected(int(i))) which.push_back(i);
    // An empty selection must not reach Download, which would take it as a request for every line.
    if (!which.empty()) Download(which);
}

// ---- The application ----

UpdaterApp::UpdaterApp(const std::string &executable, std::function<void()> pump) {
    // With an empty executable path this block is skipped, and the program number, login and roots
    // stay as the caller set them; RunUpdater depends on that.
    if (!executable.empty()) {
        SetProgramNumber(7);
        LoginState login = CurrentLogin();
        login.program = 7;
        login.profile = "default";
        SetLoginState(login);
        std::string working = ParentOf(executable);
        // After the change of folder, getcwd turns a relative path into an absolute one whose
        // parents can be taken. If either call fails, the path stays as it was given.
        if (!working.empty() && chdir(working.c_str()) == 0) {
            char here[4096];
            if (getcwd(here, sizeof here)) working = here;
        }
        // The program lives in <root>/apps/<folder>/bin, as every client program.
        std::string root = ParentOf(ParentOf(working));
        // For "/opt/x/apps/updater/bin/prog" the working folder is "/opt/x/apps/updater/bin", two
        // parents up is "/opt/x/apps", and dropping the last 5 characters leaves "/opt/x".
        if (root.size() >= 5 && root.compare(root.size() - 5, 5, "/apps") == 0) root.resize(root.size() - 5);
        SetInstallRoot(root);
        SetDataRoot("");
        LoadProfile();
    }
    // Each object is owned by a member, while the rest of the program reaches it through the raw
    // pointer registered right after. The destructor must therefore undo each of these pairs.
    fonts_ = std::make_unique<FontTable>(0);
    SetCurrentFontTable(fonts_.get());
    languages_ = std::make_unique<LanguageTable>();
    SetCurrentLanguageTable(languages_.get());
    texts_ = std::make_unique<TextResources>();
    SetCurrentTextResources(texts_.get());
    dates_ = std::make_unique<DateFormat>();
    SetControlDates(dates_.get());
    directory_ = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory_.get());
    // The pump is captured by value because the connection keeps calling it after this constructor
    // returns. A true result from UiPumpForTransport raises the socket's cancel flag.
    CreateServerConnection([pump] {
        if (UiPumpForTransport()) SetSocketCancel(true);
        if (pump) pump();
    });
}

// The connection goes first, so no request is under way while the tables disappear. Each shared
// pointer is then cleared before its object is freed, which leaves no moment when it dangles.
UpdaterApp::~UpdaterApp() {
    DestroyServerConnection();
    TabColLine::FreeColumnTable();
    RequestRegistry::DeleteAll();
    SetCurrentTextResources(nullptr);
    texts_.reset();
    SetControlDates(nullptr);
    dates_.reset();
    SetRequestDirectory(nullptr);
    directory_.reset();
    SetCurrentFontTable(nullptr);
    fonts_.reset();
    SetCurrentLanguageTable(nullptr);
    languages_.reset();
    // The class may never have been registered, since InitInstance returns earlier when the login
    // is cancelled.
    if (CustomControl::WindowClassRegistered()) CustomControl::UnregisterWindowClass();
    SocketCleanup();
}

int UpdaterApp::InitInstance() {
    // Room for six characters and the terminating null.
    char version[7] = {};
    ReadCommonSetting("Main", "Version", "??.?", version, sizeof version, 1, false);
    // The login is copied, changed and stored back, so its other fields survive.
    LoginState login = CurrentLogin();
    login.version = version;
    SetLoginState(login);
    // The saved login; without one the user is asked, since Server serves the transfers only
    // after a login check. A login not given ends the program.
    LoadSavedLogin();
    if (CurrentLogin().userName.empty() && RunLoginDialog(nullptr) != IDOK) return IDCANCEL;
    if (!CustomControl::WindowClassRegistered()) CustomControl::RegisterWindowClass();
    RegisterListBoxKind();  // the dialog's list 101
    // Constructed only now, because its constructor already reads the settings and the library
    // directory. The code given to EndDialog becomes the program's result.
    UpdateListDialog dialog;
    return dialog.DoModal(nullptr);
}
