// The station id dialog and the override login (station.h).
#include "client/frame/station.h"

#include <unistd.h>

#include <cstring>

#include "client/core/fields.h"
#include "client/frame/login.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/common_requests.h"
#include "client/startup/siblings.h"
#include "client/text/messages.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/ui.h"

// Both dialogs change the shared login state by copying CurrentLogin, editing the copy and storing
// it with SetLoginState, so nothing takes effect before that last call. For the station id,
// RunStationIdDialog asks the server first and opens the dialog only on error code 0. For the
// override, the replaced user and password stay in the saved fields while overrideLogin is set.
// The sibling functions read the same flag to choose which pair of fields they report or change.
StationIdDialog::StationIdDialog(UiWindow *parent) : ABaseDialog(parent, "SetStationID", kTemplate) {}

bool StationIdDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    for (int id : {kCurrent, kNew})
        if (UiWindow *e = Item(id)) e->SetTextLimit(20);
    if (UiWindow *current = Item(kCurrent)) current->SetText(CurrentLogin().stationId);
    if (UiWindow *fresh = Item(kNew)) fresh->SetText("");
    UpdateOk();
    return true;
}

void StationIdDialog::UpdateOk() {
    // Either field is enough: with an id shown in kCurrent, the user can confirm an empty kNew,
    // which is how the id is removed. With both empty there is nothing to change.
    bool any = !EditField(*this, kCurrent, std::string::npos).empty() ||
               !EditField(*this, kNew, std::string::npos).empty();
    if (UiWindow *ok = Item(IDOK)) ok->Enable(any);
}

bool StationIdDialog::OnCommand(int id, int code) {
    if (id == kNew && code == UI_EN_CHANGE) {
        CapitaliseEdit(*this, kNew);
        UpdateOk();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void StationIdDialog::OnOK() {
    if (!OkUsable(*this)) return;
    UiWindow *fresh = Item(kNew);
    std::string id = fresh ? fresh->Text().substr(0, 20) : "";
    DeleteStationIdFile();
    // SaveStationId takes no argument, so the new id must be in the login state before it runs.
    // The broadcast comes last because the clients answer it by reading the id again.
    LoginState login = CurrentLogin();
    login.stationId = id;
    SetLoginState(login);
    SaveStationId();
    BroadcastStationId();
    EndDialog(IDOK);
}

int RunStationIdDialog(UiWindow *parent, const std::string &library) {
    ServerWaitScope wait;
    RequestResult result;
    RequestC0111::Instance()->Login(result, library, library, "", "GUI-ADMIN", "STATION-ID");
    // The wait ends before the error or the dialog appears, so neither comes up inside it.
    wait.End();
    LastRequestResult = result;
    if (result.error_code != 0) {
        ShowRequestResult(parent, result);
        return 2;
    }
    StationIdDialog dialog(parent);
    return dialog.DoModal(parent);
}

OverrideDialog::OverrideDialog(UiWindow *main) : ABaseDialog(main, "Override", kTemplate), main_(main) {}

bool OverrideDialog::Open() { return ShowModeless(nullptr); }

bool OverrideDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    LoginState login = CurrentLogin();
    // Saves the login only when no override runs. Otherwise opening the window again would put the
    // override login into the saved fields, and OnCancel could no longer bring back the replaced
    // one.
    if (!login.overrideLogin) {
        login.savedUserName = login.userName;
        login.savedPassword = login.password;
        SetLoginState(login);
    }
    if (UiWindow *user = Item(kUser)) {
        user->SetText("");
        user->SetTextLimit(10);
    }
    if (UiWindow *password = Item(kPassword)) {
        password->SetText("");
        password->SetTextLimit(20);
    }
    SetIconId(215, false);
    UpdateOk();
    // The focus is set from a timer, once initialisation has returned. OnMessage kills the timer
    // on its first tick, so later ticks don't pull the focus back to the user field.
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kFocusTimer, 1);
    return true;
}

int64_t OverrideDialog::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && event.wparam == kFocusTimer) {
        if (UiApp *app = CurrentUi()) {
            app->KillTimer(this, kFocusTimer);
            if (UiWindow *user = Item(kUser)) app->SetFocus(user);
        }
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

std::string OverrideDialog::Collapsed(int id, size_t max) {
    UiWindow *w = Item(id);
    std::string text = w ? w->Text() : "";
    // CollapseBlanks edits a terminated buffer in place, so a terminator is added by hand, and the
    // resize then drops it with whatever the collapse freed. The cut to max comes after that, so
    // removed blanks don't count towards it.
    text.push_back('\0');
    CollapseBlanks(text.data());
    text.resize(std::strlen(text.c_str()));
    return text.substr(0, max);
}

void OverrideDialog::UpdateOk() {
    // Both fields must hold more than blanks, unlike the station id dialog, where one is enough.
    bool filled = !Collapsed(kUser, std::string::npos).empty() &&
                  !Collapsed(kPassword, std::string::npos).empty();
    if (UiWindow *ok = Item(IDOK)) ok->Enable(filled);
}

bool OverrideDialog::OnCommand(int id, int code) {
    if ((id == kUser || id == kPassword) && code == UI_EN_CHANGE) {
        // Encryption type 4 keeps the case of the override login.
        CapitaliseEdit(*this, id);
        UpdateOk();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void OverrideDialog::SendToMain(int message, int64_t wparam) {
    UiApp *app = CurrentUi();
    UiWindow *main = main_ ? main_ : app ? app->MainWindow() : nullptr;
    if (app && main) app->Send(main, message, wparam);
}

void OverrideDialog::OnOK() {
    if (!OkUsable(*this)) return;
    LoginState login = CurrentLogin();
    login.userName = Collapsed(kUser, 10);
    login.password = Collapsed(kPassword, 10);
    login.overrideLogin = true;
    // The state is stored before the messages go out, so a receiver that asks for CurrentLogin
    // gets the new login. The saved fields are left alone, so a second OK replaces just the
    // override. The window stays open.
    SetLoginState(login);
    ::explicit_bzero(login.password.data(), login.password.size());
    SendToMain(kMsgShowConnection, 1);
    SendToMain(kMsgLoginChanged);
}

void OverrideDialog::OnCancel() {
    LoginState login = CurrentLogin();
    // Without a running override the login never changed, so the main window is told only that the
    // window closed.
    if (login.overrideLogin) {
        login.overrideLogin = false;
        login.userName = login.savedUserName;
        login.password = login.savedPassword;
        SetLoginState(login);
        ::explicit_bzero(login.password.data(), login.password.size());
        SendToMain(kMsgShowConnection, 1);
        SendToMain(kMsgOverrideClosed);
        SendToMain(kMsgLoginChanged);
    } else {
        SendToMain(kMsgOverrideClosed);
    }
}

// The answer has three parts while TakeLoginFromSibling expects two. Passed on unchanged, its
// profile would be taken for the user.
std::string LoginForSibling() {
    const LoginState &login = CurrentLogin();
    const std::string &user = login.overrideLogin ? login.savedUserName : login.userName;
    const std::string &password = login.overrideLogin ? login.savedPassword : login.password;
    return login.profile + "/" + user + "/" + password;
}

bool TakeLoginFromSibling(const std::string &text) {
    // Splits at the first slash, so a password may contain one: "A/B/C" gives user "A" and
    // password "B/C". Each part is then cut to 10 characters, and an empty part is accepted.
    size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    LoginState login = CurrentLogin();
    std::string user = text.substr(0, slash).substr(0, 10);
    std::string password = text.substr(slash + 1).substr(0, 10);
    (login.overrideLogin ? login.savedUserName : login.userName) = user;
    (login.overrideLogin ? login.savedPassword : login.password) = password;
    SetLoginState(login);
    ::explicit_bzero(login.password.data(), login.password.size());
    ::explicit_bzero(login.savedPassword.data(), login.savedPassword.size());
    ::explicit_bzero(password.data(), password.size());
    return true;
}

void InstallLoginHandlers(SiblingReceiver &receiver) {
    receiver.SetHandler(4, [](int, const std::string &text, std::string *) {
        return TakeLoginFromSibling(text) ? kSiblingDone : kSiblingFailed;
    });
    receiver.SetHandler(5, [](int, const std::string &, std::string *answer) {
        *answer = LoginForSibling();
        return kSiblingDone;
    });
    receiver.SetHandler(6, [](int, const std::string &, std::string *) {
        LoadStationId();
        return kSiblingDone;
    });
}
