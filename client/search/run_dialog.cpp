#include "client/search/run_dialog.h"
#include "client/core/fields.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/frame/transfer_dialog.h"
#include "client/requests/request_base.h"
#include "client/search/run_external.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"
#include "client/ui/message_box.h"

namespace fs = std::filesystem;

namespace {

const char kProgramFilter[] = "Programs|*.exe;*.pif;*.com;*.bat|All Files (*.*)|*.*|";

// The command line as the messages show it: the arguments joined by blanks.
std::string Shown(const std::vector<std::string> &argv, const std::string &fallback) {
    if (argv.empty()) return fallback;
    std::string text;
    for (const std::string &a : argv) text += (text.empty() ? "" : " ") + a;
    return text;
}

// The outside programs started and not reaped yet.
std::vector<pid_t> &Started() {
    static std::vector<pid_t> pids;
    return pids;
}

}  // namespace

int ReapExternalPrograms(bool wait) {
    int reaped = 0;
    std::vector<pid_t> &pids = Started();
    for (size_t i = 0; i < pids.size();) {
        int status = 0;
        pid_t rc;
        do rc = ::waitpid(pids[i], &status, wait ? 0 : WNOHANG);
        while (rc < 0 && errno == EINTR);
        if (rc == 0) {
            ++i;
            continue;
        }
        pids.erase(pids.begin() + long(i));  // ended, or no longer a child of ours
        ++reaped;
    }
    return reaped;
}

std::string MakeExternalDownloadFile() {
    std::string folder = BuildDataProgramPath({"files", "external"});
    if (folder.empty()) return {};
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    std::string name = folder + "/rmtXXXXXX.rmt";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    int fd = ::mkstemps(buffer.data(), 4);  // mode 0600; a name no earlier start has used
    if (fd < 0) return {};
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    return buffer.data();
}

bool IsKnownLibraryServer(const std::string &address) {
    LibraryDirectory *directory = RequestDirectory();
    if (!directory || address.empty()) return false;
    for (const LibraryEntry &e : directory->Libraries()) {
        if (e.host.empty()) continue;
        std::string known = e.host + ":" + (e.port.empty() ? "0" : e.port);
        if (address == known || (e.port.empty() && address == e.host)) return true;
    }
    return false;
}

// ---- RunDlg ----

RunDlg::RunDlg(UiWindow *parent, std::string *command) : ABaseDialog(parent, "RunDlg", kTemplate), command_(command) {
    Controls().AddEdit(kEdit, int(kMaxTemplate));
    Controls().AddButton(kBrowse);
    Controls().AddButton(IDOK);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
    Controls().AddStatic(kLabel, 0);
}

bool RunDlg::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    if (VembaEdit *edit = GetEdit(kEdit)) edit->SetText(command_ ? *command_ : "");
    UpdateOk();
    return true;
}

void RunDlg::UpdateOk() {
    std::string text;
    if (VembaEdit *edit = GetEdit(kEdit)) edit->GetTextUtf8(&text);
    if (UiWindow *ok = Item(IDOK)) ok->Enable(!text.empty());
}

void RunDlg::Browse() {
    std::string path;
    if (ChooseFile(this, "RunDlg", kProgramFilter, false, &path)) {
        if (VembaEdit *edit = GetEdit(kEdit)) edit->SetText(fs::path(path).filename().string());
        UpdateOk();
    }
    if (UiApp *app = CurrentUi()) app->SetFocus(Item(kEdit));
}

bool RunDlg::OnCommand(int id, int code) {
    if (id == kEdit && code == UI_EN_CHANGE) {
        UpdateOk();
        return true;
    }
    if (id == kBrowse && code == UI_BN_CLICKED) {
        Browse();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t RunDlg::OnMessage(const UiEvent &event) {
    // The edit tells its owner of each change with its id.
    if (event.message == kMsgEditChanged && int(event.wparam) == kEdit) {
        UpdateOk();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

void RunDlg::OnOK() {
    UiWindow *ok = Item(IDOK);
    if (!ok || !ok->Enabled() || !ok->Visible()) return;
    std::string text;
    if (VembaEdit *edit = GetEdit(kEdit)) edit->GetTextUtf8(&text);
    if (text.size() > kMaxTemplate) text.resize(kMaxTemplate);
    if (command_) *command_ = text;
    EndDialog(IDOK);
}

void RunDlg::RunExternal(UiWindow *owner, const std::string &text, int no_question) {
    ExternalLink link = SplitExternalLink(text);
    char setting[1006];
    ReadCommonSetting("External", link.key.c_str(), "B X ", setting, sizeof setting, 5, false);
    std::string program = setting;
    bool binary = !program.empty() && program[0] == 'B';
    std::string command = program.size() > 4 ? TrimmedEnd(program.substr(4)) : "";
    char popup[2] = "Y";
    if (no_question) popup[0] = 'N';
    else ReadCommonSetting("External", "PopupRunQuery", "Y", popup, sizeof popup, 1, false);
    if (popup[0] == 'Y') {
        RunDlg dialog(owner, &command);
        if (dialog.DoModal(owner) != IDOK) return;
    }
    std::string inserted;
    if (command.find("%s") != std::string::npos) {
        if (!link.server.empty()) {
            // Only a server of library.ini is asked for the file.
            if (!IsKnownLibraryServer(link.server)) {
                ShowMessage(owner, "CanNotFindLibrary", "s", {link.server});
                return;
            }
            std::string local = MakeExternalDownloadFile();
            if (local.empty()) {
                ShowMessage(owner, "WinExecGeneral", "s", {command});
                return;
            }
            if (DownloadFileWithProgress(owner, link.server, local, link.argument, binary) != IDOK) {
                std::error_code ignored;
                fs::remove(local, ignored);
                return;
            }
            ::chmod(local.c_str(), S_IRUSR | S_IWUSR);  // the transfer replaced the file
            inserted = local;
        } else {
            inserted = link.argument;
        }
    }
    std::vector<std::string> argv;
    if (ExternalCommandArgs(command, inserted, &argv) != 0) {
        ShowMessage(owner, "WinExecBadFormat", "s", {command});
        return;
    }
    std::string message;
    pid_t pid = StartExternalProgram(argv, InstallRoot(), &message);
    if (pid < 0) {
        ShowMessage(owner, message, "s", {Shown(argv, command)});
        return;
    }
    ReapExternalPrograms(false);  // the ones that ended since the last start
    Started().push_back(pid);
}
