// The rename and copy-target dialogs of the job manager's file-list page.
#include "client/jobmgr/job_dialogs.h"

#include <sys/stat.h>

#include <cerrno>

#include "client/controls/edit.h"
#include "client/frame/server_wait.h"
#include "client/printing/job_file_lists.h"
#include "client/text/messages.h"

namespace {

constexpr size_t kNameMax = 100;

std::string Field(UiDialog &dialog, int id) {
    UiWindow *w = dialog.Item(id);
    return w ? w->Text().substr(0, kNameMax) : std::string();
}

// A control that acts: enabled and visible.
bool Usable(UiDialog &dialog, int id) {
    UiWindow *w = dialog.Item(id);
    return w && w->Enabled() && w->Visible();
}

void EnableItem(UiDialog &dialog, int id, bool on) {
    if (UiWindow *w = dialog.Item(id)) w->Enable(on);
}

} // namespace

// ---- Rename ----

JobMgrRenameFile::JobMgrRenameFile(UiWindow *parent, const std::string &library, std::string *name)
    : ABaseDialog(parent, "JobMgrRenameFile", kTemplate), library_(library), name_(name) {
    Controls().AddEdit(kLibrary, 5);
    Controls().AddEdit(kOldName, 100);
    Controls().AddEdit(kNewName, 100);
    Controls().AddButton(kOk);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
    Controls().AddStatic(kLibraryLabel, 0);
    Controls().AddStatic(kFromLabel, 0);
    Controls().AddStatic(kToLabel, 0);
}

bool JobMgrRenameFile::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    if (UiWindow *w = Item(kLibrary)) w->SetText(library_);
    if (UiWindow *w = Item(kOldName)) w->SetText(name_ ? *name_ : "");
    OnNewNameChanged();
    return true;
}

void JobMgrRenameFile::OnNewNameChanged() { EnableItem(*this, kOk, !Field(*this, kNewName).empty()); }

bool JobMgrRenameFile::OnCommand(int id, int code) {
    if (id == kNewName && code == UI_EN_CHANGE) {
        OnNewNameChanged();
        return true;
    }
    if (id == kOk && code == UI_BN_CLICKED) {
        OnOk();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t JobMgrRenameFile::OnMessage(const UiEvent &event) {
    // The edits tell their owner of every change.
    if (event.message == kMsgEditChanged && event.wparam == kNewName) {
        OnNewNameChanged();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

void JobMgrRenameFile::OnOK() { OnOk(); }

void JobMgrRenameFile::OnOk() {
    if (!Usable(*this, kOk) || name_ == nullptr) return;
    std::string fresh = Field(*this, kNewName);
    std::string from = JobMgrLocalPath(library_, *name_);
    std::string to = JobMgrLocalPath(library_, fresh);
    if (to.empty()) {
        ShowMessage(this, "BadLclFileName", "s", {fresh});
        return;
    }
    if (from.empty()) {
        ShowMessage(this, "NotFoundLclFile", "s", {*name_});
        return;
    }
    int e = JobMgrRenameNoReplace(from, to);
    if (e == 0) {
        *name_ = fresh;
        EndDialog(IDOK);
    } else if (e == ENOENT) {
        ShowMessage(this, "NotFoundLclFile", "s", {from});
    } else if (e == EACCES || e == EPERM) {
        ShowMessage(this, "PermissionDeniedLclFile", "s", {to});
    } else if (e == EEXIST) {
        ShowMessage(this, "AlreadyExistsLclFile", "s", {to});
    }
}

// ---- Copy target ----

JobMgrRmtLclDialog::JobMgrRmtLclDialog(UiWindow *parent, const std::string &library,
                                       const std::string &remote, std::string *local)
    : ABaseDialog(parent, "JobMgrRmtLclDialog", kTemplate), library_(library), remote_(remote),
      local_(local) {
    Controls().AddEdit(kRemoteName, 100);
    Controls().AddEdit(kLocalName, 100);
    Controls().AddButton(kOk);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
    Controls().AddStatic(kRemoteLabel, 0);
    Controls().AddStatic(kLocalLabel, 0);
    ServerWaitScope wait;
    LocalPrintFileList::Instance()->Load(library_);
    wait.End();
    if (local_ && local_->empty() && !remote_.empty()) *local_ = remote_;
}

bool JobMgrRmtLclDialog::OnInitDialog() {
    DialogResizer().AddToResizer(this, kRemoteName, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    DialogResizer().AddToResizer(this, kLocalName, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    DialogResizer().AddToResizer(this, kOk, ANCHOR_RIGHT | ANCHOR_TOP);
    DialogResizer().AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    DialogResizer().AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    DialogResizer().AddToResizer(this, kRemoteLabel, ANCHOR_LEFT | ANCHOR_TOP);
    DialogResizer().AddToResizer(this, kLocalLabel, ANCHOR_LEFT | ANCHOR_TOP);
    if (!ABaseDialog::OnInitDialog()) return false;
    EnableItem(*this, kOk, false);
    if (UiWindow *w = Item(kRemoteName)) w->SetText(remote_);
    if (UiWindow *w = Item(kLocalName)) w->SetText(local_ ? *local_ : "");
    OnLocalNameChanged();
    return true;
}

void JobMgrRmtLclDialog::OnLocalNameChanged() {
    EnableItem(*this, kOk, !Field(*this, kRemoteName).empty() && !Field(*this, kLocalName).empty());
}

bool JobMgrRmtLclDialog::OnCommand(int id, int code) {
    if (id == kLocalName && code == UI_EN_CHANGE) {
        OnLocalNameChanged();
        return true;
    }
    if (id == kOk && code == UI_BN_CLICKED) {
        OnOk();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t JobMgrRmtLclDialog::OnMessage(const UiEvent &event) {
    if (event.message == kMsgEditChanged && event.wparam == kLocalName) {
        OnLocalNameChanged();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

void JobMgrRmtLclDialog::OnOK() { OnOk(); }

void JobMgrRmtLclDialog::OnOk() {
    if (!Usable(*this, kOk) || local_ == nullptr) return;
    *local_ = Field(*this, kLocalName);
    std::string path = JobMgrLocalPath(library_, *local_);
    if (path.empty()) {
        ShowMessage(this, "BadLclFileName", "s", {*local_});
        return;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        EndDialog(IDOK);
        return;
    }
    if (ShowMessage(this, "ConfirmOverwriteLclFile", "s", {path}) == 1) EndDialog(IDOK);
}
