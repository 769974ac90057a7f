// The login and change-password dialogs (login.h).
#include "client/frame/login.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/requests/common_requests.h"
#include "client/startup/siblings.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/ui.h"

namespace {

constexpr size_t kServersMax = 200;
constexpr size_t kAddressMax = 60;
constexpr int kRepaint = 1128;

std::string ControlText(const std::string &dialog, const std::string &control,
                        const std::string &item) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return Utf8ToAnsi(text->GetControlText(dialog, control, item, "").c_str());
}

void Repaint() {
    if (UiApp *app = CurrentUi())
        if (UiWindow *main = app->MainWindow()) app->Send(main, kRepaint);
}

// The error text ShowRequestError prepares for the row, without showing it.
std::string RowError(UiWindow *window, const RequestResult &r) {
    RequestErrorFields f = RequestErrorFieldsOf(r);
    ShowRequestError(window, f, false);
    return f.error_text.empty() ? std::to_string(r.error_code) : f.error_text;
}

void ShowResult(UiWindow *window, const RequestResult &r) {
    RequestErrorFields f = RequestErrorFieldsOf(r);
    ShowRequestError(window, f, true);
}

std::vector<std::string> Addresses(const std::vector<LoginServer> &servers) {
    std::vector<std::string> out;
    for (const auto &s : servers) out.push_back(s.address);
    return out;
}

void SetLogin(const std::string &user, const std::string &password) {
    LoginState login = CurrentLogin();
    login.userName = user;
    login.password = password;
    SetLoginState(login);
    ::explicit_bzero(login.password.data(), login.password.size());
}

} // namespace

std::vector<LoginServer> ReadLoginServers() {
    std::vector<LoginServer> out;
    std::ifstream in(InstallRoot() + "/vembacom/tab/library.ini", std::ios::binary);
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line) && out.size() < kServersMax;) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                                 line.back() == '\t'))
            line.pop_back();
        if (line.size() < 38 || line[0] == '!') continue;
        std::string code = line.substr(31, 5);
        while (!code.empty() && code.back() == ' ') code.pop_back();
        std::string address = line.substr(37, kAddressMax);
        if (!seen.insert(address).second) continue;
        out.push_back({code, address});
    }
    return out;
}

std::string EditField(UiDialog &dialog, int id, size_t max) {
    UiWindow *w = dialog.Item(id);
    std::string text = w ? w->Text().substr(0, max) : "";
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

void CapitaliseEdit(UiDialog &dialog, int id) {
    if (GetEncryptionType() == 4) return;
    UiWindow *w = dialog.Item(id);
    if (!w) return;
    std::string text = w->Text();
    bool changed = false;
    for (char &c : text)
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
            changed = true;
        }
    if (!changed) return;
    // The caret and the selection stay where the user had them: upper-casing keeps every
    // byte in place.
    int start = w->SelStart(), end = w->SelEnd();
    w->SetText(text);
    w->SetEditSelection(start, end);
}

void EnableOkWhileFilled(UiDialog &dialog, std::initializer_list<int> edits) {
    bool filled = true;
    for (int id : edits) filled = filled && !EditField(dialog, id, std::string::npos).empty();
    if (UiWindow *ok = dialog.Item(IDOK)) ok->Enable(filled);
}

bool OkUsable(UiDialog &dialog) {
    UiWindow *ok = dialog.Item(IDOK);
    return ok && ok->Enabled() && ok->Visible();
}

void SetSaveBox(UiDialog &dialog, int id) {
    char value[8];
    ReadCommonSetting("Main", "SavePassword", "Y", value, sizeof value, 1, false);
    UiWindow *box = dialog.Item(id);
    if (!box) return;
    box->SetCheck(value[0] == 'N' || value[0] == 'X' ? 0 : 1);
    box->Enable(value[0] != 'X');
}

bool SaveBoxChecked(UiDialog &dialog, int id) {
    char value[8];
    ReadCommonSetting("Main", "SavePassword", "Y", value, sizeof value, 1, false);
    UiWindow *box = dialog.Item(id);
    return value[0] != 'X' && box && box->Check() == 1;
}

CheckPasswordDialog::CheckPasswordDialog(UiWindow *parent, const std::vector<std::string> &addresses)
    : ABaseDialog(parent, "CheckPassword", kTemplate), addresses_(addresses) {}

CheckPasswordDialog::~CheckPasswordDialog() {
    if (busy_)
        if (UiApp *app = CurrentUi()) app->EndBusy();
    Destroy();
}

bool CheckPasswordDialog::Open() { return ShowModeless(ParentWindow()); }

bool CheckPasswordDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    if (UiWindow *ok = Item(IDOK)) ok->Show(false);
    if (UiWindow *m = Item(kMessage)) m->SetText(ControlText("CheckPassword", "Static", "Message"));
    if (UiWindow *list = Item(kServers))
        for (const auto &a : addresses_) list->AddItem(a);
    if (UiApp *app = CurrentUi()) {
        app->BeginBusy();
        busy_ = true;
        // The window holds the user's input while the servers are asked.
        if (UiWindow *list = Item(kServers)) app->SetFocus(list);
    }
    return true;
}

bool CheckPasswordDialog::PreTranslateKey(const UiKey &key) {
    if (key.vk == VK_RETURN && key.modifiers == 0) {
        OnOK();
        return true;
    }
    return ABaseDialog::PreTranslateKey(key);
}

void CheckPasswordDialog::OnOK() {
    CancelServerCall();
    if (!busy_)
        if (UiApp *app = CurrentUi()) {
            app->BeginBusy();
            busy_ = true;
        }
}

void CheckPasswordDialog::SelectRow(int index) {
    if (UiWindow *list = Item(kServers)) list->SetSelection(index);
}

void CheckPasswordDialog::MarkRow(int index, const std::string &error_text) {
    UiWindow *list = Item(kServers);
    if (!list || index < 0 || index >= static_cast<int>(addresses_.size())) return;
    std::vector<std::string> rows = list->Items();
    rows[static_cast<size_t>(index)] = addresses_[static_cast<size_t>(index)] + " - " + error_text;
    list->ClearItems();
    for (const auto &r : rows) list->AddItem(r);
    list->SetSelection(index);
}

LoginDialog::LoginDialog(UiWindow *parent, const std::string &user)
    : ABaseDialog(parent, "PasswordControl", kTemplate), servers_(ReadLoginServers()), user_(user.substr(0, 10)) {}

bool LoginDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    for (int id : {kUser, kPassword})
        if (UiWindow *e = Item(id)) e->SetTextLimit(10);
    SetSaveBox(*this, kSave);
    if (UiWindow *e = Item(kUser); e && !user_.empty()) {
        // The refused user's name, selected: typing replaces it, Tab keeps it for a new password.
        e->SetText(user_);
        if (UiApp *app = CurrentUi()) app->SetFocus(e);
        e->SetEditSelection(0, int(user_.size()));
    }
    EnableOkWhileFilled(*this, {kUser, kPassword});
    return true;
}

bool LoginDialog::OnCommand(int id, int code) {
    if ((id == kUser || id == kPassword) && code == UI_EN_CHANGE) {
        CapitaliseEdit(*this, id);
        EnableOkWhileFilled(*this, {kUser, kPassword});
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void LoginDialog::OnOK() {
    // Not again while the servers are asked (the pump runs this dialog's events meanwhile).
    if (OkUsable(*this) && !progress_) CheckLogin();
}

int LoginDialog::CheckLogin() {
    if (progress_) return kCallBusy;
    SetLogin(EditField(*this, kUser, 10), EditField(*this, kPassword, 10));
    DeleteSavedLogin();
    progress_ = std::make_unique<CheckPasswordDialog>(this, Addresses(servers_));
    progress_->Open();
    RequestResult result;
    result.error_code = -1;
    bool accepted = false;
    for (size_t i = 0; i < servers_.size(); ++i) {
        progress_->SelectRow(static_cast<int>(i));
        RequestC0111::Instance()->Login(result, servers_[i].library, "", "", "", "");
        LastRequestResult = result;
        if (result.error_code == 0) {
            accepted = true;
            break;
        }
        if (result.error_code == kSocketCancelled) break;
        progress_->MarkRow(static_cast<int>(i), RowError(this, result));
        Repaint();
    }
    if (result.error_code == kSocketCancelled) {
        ShowResult(this, result);
        progress_.reset();
        return kSocketCancelled;
    }
    if (!accepted) {
        ShowMessage(this, "PasswordError", "");
        // Kept here only: the siblings keep the sessions they have.
        SetLogin("NONE", "NONE");
        progress_.reset();
        return result.error_code;
    }
    progress_.reset();
    BroadcastLogin();
    if (SaveBoxChecked(*this, kSave)) SaveLogin();
    EndDialog(IDOK);
    return IDOK;
}

ChangePasswordDialog::ChangePasswordDialog(UiWindow *parent)
    : ABaseDialog(parent, "ChangePassword", kTemplate), servers_(ReadLoginServers()) {}

bool ChangePasswordDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    for (int id : {kOld, kNew, kAgain})
        if (UiWindow *e = Item(id)) e->SetTextLimit(10);
    SetSaveBox(*this, kSave);
    EnableOkWhileFilled(*this, {kOld, kNew, kAgain});
    return true;
}

bool ChangePasswordDialog::OnCommand(int id, int code) {
    if ((id == kOld || id == kNew || id == kAgain) && code == UI_EN_CHANGE) {
        CapitaliseEdit(*this, id);
        EnableOkWhileFilled(*this, {kOld, kNew, kAgain});
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void ChangePasswordDialog::OnOK() {
    if (!OkUsable(*this) || progress_) return;
    auto typed = [&](int id) {
        UiWindow *w = Item(id);
        return w ? w->Text().substr(0, 10) : std::string();
    };
    auto empty = [&](int id) {
        if (UiWindow *w = Item(id)) w->SetText("");
    };
    auto focus = [&](int id) {
        if (UiApp *app = CurrentUi())
            if (UiWindow *w = Item(id)) app->SetFocus(w);
    };
    std::string old_password = typed(kOld), new_password = typed(kNew), again = typed(kAgain);
    if (old_password != CurrentLogin().password) {
        ShowMessage(this, "ChangePasswordOldFail", "");
        empty(kOld);
        focus(kOld);
        return;
    }
    if (new_password != again) {
        ShowMessage(this, "ChangePasswordNewFail", "");
        empty(kNew);
        empty(kAgain);
        focus(kNew);
        return;
    }
    progress_ = std::make_unique<CheckPasswordDialog>(this, Addresses(servers_));
    progress_->Open();
    int changed = 0;
    RequestResult result;
    for (size_t i = 0; i < servers_.size(); ++i) {
        progress_->SelectRow(static_cast<int>(i));
        RequestC0150::Instance()->Send(result, new_password, servers_[i].library);
        LastRequestResult = result;
        if (result.error_code == kSocketCancelled) break;
        if (result.error_code != 0) {
            progress_->MarkRow(static_cast<int>(i), RowError(this, result));
            Repaint();
            continue;
        }
        ++changed;
    }
    if (result.error_code == kSocketCancelled) {
        ShowResult(this, result);
        progress_.reset();
        return;
    }
    if (changed == 0) {
        ShowMessage(this, "ChangePasswordError", "");
        progress_.reset();
        return;
    }
    progress_.reset();
    DeleteSavedLogin();
    SetLogin(CurrentLogin().userName, new_password);
    BroadcastLogin();
    if (SaveBoxChecked(*this, kSave)) SaveLogin();
    EndDialog(IDOK);
}

int RunLoginDialog(UiWindow *parent, const std::string &user) {
    LoginDialog dialog(parent, user);
    return dialog.DoModal(parent);
}

int RunChangePasswordDialog(UiWindow *parent) {
    ChangePasswordDialog dialog(parent);
    return dialog.DoModal(parent);
}
