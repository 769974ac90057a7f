#include "apps/registrar/items/owner_dialogs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "client/controls/check_lists.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/file_transfer.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"

namespace {

constexpr int kLibraryListKind = 1011;

bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

bool blank(const std::string &text) { return IsBlank(text.c_str()) != 0; }

std::string cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

bool sameIgnoringCase(const std::string &a, const char *b) {
    return a.size() == std::strlen(b) && ::strncasecmp(a.c_str(), b, a.size()) == 0;
}

} // namespace

void ComposeOwnerText(const std::string &library, const std::string &sub_library,
                      const std::string &note, std::string *text) {
    if (!blank(library)) *text = "$$a" + library;
    if (!blank(sub_library)) *text = "$$a" + sub_library;
    if (!blank(note)) *text += "$$n" + note;
}

// ---- HolOwnTextDlg ----

HolOwnTextDlg::HolOwnTextDlg(UiWindow *parent, const std::string &library, std::string *text)
    : AScreenDialog(parent, "HolOwnText", 1, kTemplate), library_(cut(library, 5)), text_(text) {
    Controls().AddExpandEdit(kLibrary, library_.c_str(), 5, kLibraryListKind, "ADM-LIBRARY-BY-BIB", nullptr, 1);
    Controls().AddExpandEdit(kSubLibrary, library_.c_str(), 5, kLibraryListKind, "SUB-LIBRARY", nullptr, 0);
    Controls().AddEdit(kNote, 30);
    for (int id : {kLibraryLabel, kSubLibraryLabel, kNoteLabel})
        Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), int(kSaveDefaults), int(IDCANCEL), int(kHelpButton)})
        Controls().AddButton(id);
}

std::string HolOwnTextDlg::Value(int id) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (w == nullptr) return "";
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) return edit->Value();
    return w->Text();
}

bool HolOwnTextDlg::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog())
        return false;
    const struct {
        int id;
        const char *key;
        int width;
    } defaults[] = {{kLibrary, "Library", 5}, {kSubLibrary, "SubLibrary", 5}, {kNote, "Note", 30}};
    for (const auto &d : defaults) {
        char value[32] = "";
        ReadProgramZadIviSetting(kSection, d.key, "", value, d.width + 1, 0, false);
        if (UiWindow *w = GetControl(d.id, BDLG_NONE)) w->SetText(value);
    }
    for (int id : {kLibrary, kLibraryLabel})
        if (UiWindow *w = Item(id)) w->Show(false);
    return true;
}

bool HolOwnTextDlg::OnCommand(int id, int code) {
    if (id == kSaveDefaults && code == UI_BN_CLICKED) {
        WriteProgramZadIviSetting(kSection, "Library", cut(Value(kLibrary), 5).c_str());
        WriteProgramZadIviSetting(kSection, "SubLibrary", cut(Value(kSubLibrary), 5).c_str());
        WriteProgramZadIviSetting(kSection, "Note", cut(Value(kNote), 30).c_str());
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void HolOwnTextDlg::OnOK() {
    ComposeOwnerText(cut(Value(kLibrary), 5), cut(Value(kSubLibrary), 5), cut(Value(kNote), 30), text_);
    EndDialog(IDOK);
}

// ---- LocalOwnerList ----

LocalOwnerList::LocalOwnerList(UiWindow *parent, const std::string &library, int32_t document, int32_t *status)
    : ABaseDialog(parent, "LocalOwnerList", kTemplate), library_(cut(library, 5)), document_(document) {
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(kAdd), int(kDelete), int(IDCANCEL), int(kHelpButton)})
        Controls().AddButton(id);
    Controls().AddStatic(kSeparator, 0);
    const int answer = Query();
    if (status != nullptr) *status = answer;
}

int LocalOwnerList::Query() {
    RequestC0218 &owners = *RequestC0218::Instance();
    owners.SetParams(library_, document_);
    RequestResult out;
    ServerWaitScope wait;
    owners.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return out.error_code;
    }
    return 0;
}

bool LocalOwnerList::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog())
        return false;
    Resizer &r = DialogResizer();
    for (int id : {kAdd, kDelete})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), int(kHelpButton)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (AListBox *list = GetAListBox(kList))
        list->SetLineSource(RequestC0218::Instance());
    Show();
    return true;
}

void LocalOwnerList::Show() {
    RequestC0218 &owners = *RequestC0218::Instance();
    const C0218Message &m = owners.Record().Msg();
    if (AListBox *list = GetAListBox(kList)) {
        list->ClearLines();
        list->SetLineSource(&owners);
        list->FillEmptyLines(m.total_lines);
        if (owners.first_line != nullptr && *owners.first_line != '\0')
            list->SetCaptionLine(owners.first_line);
        // The reply's position is the line's index as it stands.
        if (m.current_line >= 0 && m.current_line < list->Count())
            list->SetSelection(m.current_line);
    }
    if (UiWindow *b = Item(kAdd)) b->Enable(std::strcmp(m.add_enabled, "Y") == 0);
    if (UiWindow *b = Item(kDelete)) b->Enable(std::strcmp(m.delete_enabled, "Y") == 0);
}

void LocalOwnerList::RunOwnerDialog(const char *mode) {
    LocalOwnerDlg dialog(this, library_, document_, mode);
    if (dialog.DoModal(this) != IDOK)
        return;
    if (Query() == 0)
        Show();
}

bool LocalOwnerList::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kAdd) {
        if (usable(Item(kAdd))) RunOwnerDialog("ADD");
        return true;
    }
    if (code == UI_BN_CLICKED && id == kDelete) {
        if (usable(Item(kDelete))) RunOwnerDialog("DEL");
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int RunLocalOwnerList(UiWindow *parent, const std::string &library, int32_t document) {
    int32_t status = 0;
    LocalOwnerList dialog(parent, library, document, &status);
    if (status != 0)
        return 0;
    return dialog.DoModal(parent);
}

// ---- LocalOwnerDlg ----

LocalOwnerDlg::LocalOwnerDlg(UiWindow *parent, const std::string &library, int32_t document, const std::string &mode)
    : ABaseDialog(parent, "LocalOwnerDlg", kTemplate), library_(cut(library, 5)), mode_(cut(mode, 3)),
      document_(document) {
    Controls().AddCheckListCtrl(kList, kList);
    for (int id : {int(IDOK), int(IDCANCEL), int(kHelpButton)})
        Controls().AddButton(id);
    Controls().AddStatic(kSeparator, 0);
}

std::string LocalOwnerDlg::OutputFolder() {
    char value[101] = "";
    ReadProgramSetting(kSection, kOutputKey, "", value, sizeof value, 0, false);
    std::string folder = value;
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '/')) folder.pop_back();
    if (!folder.empty())
        return folder;
    // The user's own folder: nobody else reads what the server sends for the user.
    folder = BuildDataProgramPath({"low"});
    if (folder.empty())
        return folder;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        std::fprintf(stderr, "local owners: %s cannot be made (%s)\n", folder.c_str(), std::strerror(errno));
    ::chmod(folder.c_str(), 0700);
    return folder;
}

std::string LocalOwnerDlg::LocalFileName(const std::string &reply_name, int32_t document) {
    if (reply_name.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "low%d.dat", document);
        return name;
    }
    if (reply_name.find('/') != std::string::npos || reply_name.find('\\') != std::string::npos ||
        reply_name.find("..") != std::string::npos)
        return "";
    return reply_name;
}

bool LocalOwnerDlg::OnInitDialog() {
    folder_ = OutputFolder();
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), int(kHelpButton)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog())
        return false;
    if (TextResources *texts = CurrentTextResources())
        if (UiWindow *apply = Item(IDOK))
            apply->SetText(texts->GetControlText(Name(), "Btn", sameIgnoringCase(mode_, "DEL") ? "Delete" : "Add", ""));
    RequestC0212 &owners = *RequestC0212::Instance();
    RequestResult out;
    ServerWaitScope wait;
    owners.Get(out, library_, document_, mode_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        EndDialog(IDCANCEL);
        return true;
    }
    ACheckListCtrl *list = GetCheckListCtrl(kList);
    if (list == nullptr)
        return true;
    const C0212Message &m = owners.Record().Msg();
    const int rows = std::min(m.owner_count, 500);
    for (int i = 0; i < rows; ++i) {
        const int line = list->AddItem(m.owner_code[i]);
        if (line >= 0) list->SetTicked(line, true);
    }
    return true;
}

void LocalOwnerDlg::OnOK() {
    ACheckListCtrl *list = GetCheckListCtrl(kList);
    RequestC0212 &owners = *RequestC0212::Instance();
    C0212Message &m = owners.Record().Msg();
    bool any = false;
    for (int i = 0; list != nullptr && i < list->LineCount(); ++i)
        any = any || list->IsTicked(i);
    if (!any) {
        EndDialog(IDCANCEL);
        return;
    }
    std::string address;
    if (LibraryDirectory *directory = RequestDirectory()) directory->GetServerAddress(library_, address);
    const int rows = std::min(m.owner_count, 500);
    for (int i = 0; i < rows; ++i)
        std::snprintf(m.owner_selected[i], sizeof m.owner_selected[i], "%s",
                      i < list->LineCount() && list->IsTicked(i) ? "Y" : "N");
    RequestResult out;
    ServerWaitScope wait;
    owners.Put(out, library_, document_, mode_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (sameIgnoringCase(mode_, "ADD") && m.server_file[0] != '\0') {
        const std::string name = LocalFileName(m.local_file, document_);
        if (name.empty()) {
            // The server names the file to write: only a plain name inside the folder is taken.
            std::fprintf(stderr, "local owners: the file name \"%s\" is refused\n", m.local_file);
            ShowMessage(this, "LocalOwnerFileRefused", "s", {std::string(m.local_file)});
            return;
        }
        const std::string path = folder_ + "/" + name;
        TransferFile(out, address, path, m.server_file, false, false, 1);
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ignored);
    }
    EndDialog(IDOK);
}
