// The main frame's library menu, the library selection (1140, 1142) and the connection texts
// (1129) (main_frame.h).
#include <cstdio>
#include <string>

#include "client/frame/form_view.h"
#include "client/frame/login.h"
#include "client/frame/main_frame.h"
#include "client/frame/services_history.h"
#include "client/frame/station.h"
#include "client/requests/request_base.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"
#include "client/ui/menu.h"

namespace {

// The library n takes part in the menu when it has a name; n past 199 never does.
bool NamedLibrary(const LibraryDirectory &directory, size_t n) {
    if (n > size_t(kCmdLibraryLast - kCmdLibraryFirst)) return false;
    std::string name;
    return directory.GetLibraryName(directory.Libraries()[n].code, name) && !name.empty();
}

std::string StatusText(const char *id, const std::vector<std::string> &args) {
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    std::string types;
    for (size_t i = 0; i < args.size(); ++i) types += i ? " s" : "s";
    std::string format = texts->GetStatusText(id, types), out;
    if (args.empty()) return format;
    MessageArgs values(args.begin(), args.end());
    if (!FormatArguments(format, values, &out)) out = format;
    return out;
}

} // namespace

UiMenu *AMDIMainFrame::LibraryMenu() {
    if (menu_.items.empty() || !menu_.items[0].popup) return nullptr;
    UiMenu &first = *menu_.items[0].popup;
    if (first.items.empty() || !first.items[0].popup) return nullptr;
    return first.items[0].popup.get();
}

int AMDIMainFrame::BuildLibraryMenu(UiMenu *popup) {
    const LibraryDirectory *directory = RequestDirectory();
    if (!popup || !directory || directory->Libraries().empty()) return 0;
    for (size_t n = 0; n < directory->Libraries().size(); ++n) {
        if (!NamedLibrary(*directory, n)) continue;  // no item, but the number stays n
        std::string name;
        directory->GetLibraryName(directory->Libraries()[n].code, name);
        AppendMenuUtf8(popup, MF_STRING, kCmdLibraryFirst + int(n), name.c_str());
    }
    SplitLongMenu(popup);
    return 1;
}

bool AMDIMainFrame::OnUpdateLibraryMenu(int command, bool *checked) {
    const LibraryDirectory *directory = RequestDirectory();
    bool enabled = directory && !directory->Libraries().empty();
    int index = status_bar_ ? status_bar_->LibraryIndex() : -1;
    if (checked)
        *checked = status_bar_ && status_bar_->Connected() && index != -1 && command == kCmdLibraryFirst + index;
    return enabled;
}

void AMDIMainFrame::RebuildLibraryMenu() {
    UiMenu *popup = LibraryMenu();
    if (!popup) return;
    while (!popup->items.empty()) popup->items.pop_back();
    if (BuildLibraryMenu(popup) == 0) return;
    for (UiMenu::Item &item : popup->items) {
        if (item.id < kCmdLibraryFirst || item.id > kCmdLibraryLast) continue;
        bool checked = false;
        bool enabled = OnUpdateLibraryMenu(item.id, &checked);
        item.flags = (item.flags & ~unsigned(MF_CHECKED | MF_GRAYED)) | (checked ? MF_CHECKED : 0u) |
                     (enabled ? 0u : MF_GRAYED);
    }
    if (UiApp *app = CurrentUi()) app->Backend().SetMenuBar(*this, menu_);
}

int AMDIMainFrame::OnLibraryMenu(int command) {
    const LibraryDirectory *directory = RequestDirectory();
    size_t index = size_t(command - kCmdLibraryFirst);
    UiApp *app = CurrentUi();
    if (!directory || !app || command < kCmdLibraryFirst || index >= directory->Libraries().size()) return 0;
    std::string code = directory->Libraries()[index].code;
    int64_t answer = app->Send(this, kMsgSelectLibrary, reinterpret_cast<int64_t>(code.c_str()), 0);
    if (answer != -1 && status_bar_) {
        status_bar_->SetLibraryIndex(int(index));
        status_bar_->SetConnected(true);
    }
    return int(answer);
}

bool AMDIMainFrame::LoginRefused(const RequestResult &result) {
    // The status field is two digits wide: the message number travels as the control id.
    const int n = result.error_control_id;
    return result.error_code != 0 && (n == 124 || n == 125 || n == 129);
}

int AMDIMainFrame::ConnectLibrary(const std::string &code) {
    for (;;) {
        LastRequestResult = RequestResult{};
        int answer = OnLibrarySelect(code);
        if (answer != -1 || !LoginRefused(LastRequestResult)) return answer;
        // The refusal was shown; a new login (checked by the dialog, saved only when the box
        // is ticked) replaces the refused one, which the dialog deleted from password.dat.
        if (RunLoginDialog(this, CurrentLogin().userName) != IDOK) return -1;
    }
}

int64_t AMDIMainFrame::OnSelectLibrary(const char *code) {
    if (!code) return 0;
    std::string library = code;  // the sender's text may go while the hook runs
    busy_ = 1;
    int answer = ConnectLibrary(library);
    if (answer != -1) {
        if (UiApp *app = CurrentUi()) app->Send(this, kMsgLibrarySelected, reinterpret_cast<int64_t>(library.c_str()), 0);
        BroadcastToDescendants(this, kMsgLibrarySelected, reinterpret_cast<int64_t>(library.c_str()), 0);
    }
    busy_ = 0;
    if (answer > 0) {
        OnMenusReloaded();
        RefreshPrintTemplates();
        history_.reset();
    }
    return answer;
}

int64_t AMDIMainFrame::OnConnectionTexts(int64_t wparam, int64_t lparam) {
    UiApp *app = CurrentUi();
    if (!status_bar_ || !status_bar_->Exists() || !app) return 0;
    std::string library = library_;
    if (wparam != 1) {
        const char *text = reinterpret_cast<const char *>(lparam);
        library = text ? std::string(text) : "";
    }
    library = library.substr(0, library.find(','));
    const LoginState &login = CurrentLogin();
    std::string profile = login.profile.empty() ? "default" : login.profile;
    const LibraryDirectory *directory = RequestDirectory();
    std::string name, address;
    if (directory && !library.empty()) {
        directory->GetLibraryName(library, name);
        directory->GetServerAddress(library, address);
    }
    auto send = [&](int message, int64_t flag, const std::string &text) {
        app->Send(status_bar_.get(), message, flag, reinterpret_cast<int64_t>(text.c_str()));
    };
    if (!library.empty()) {
        if (wparam != 1) library_ = library;
        std::string library_text = StatusText("CONNECTED_TO_LIBRARY", {name, library});
        std::string user_text = StatusText(
            login.overrideLogin ? "CONNECTED_PROFILE_USER_OVERRIDE" : "CONNECTED_PROFILE_USER",
            {profile, login.userName});
        std::string connection = StatusText("CONNECTED", {address, login.version});
        send(kMsgConnectionText, 1, connection);
        send(kMsgUserText, login.overrideLogin ? 0 : 1, user_text);
        send(kMsgLibraryText, 1, library_text);
        UpdateTitle(library_text.c_str(), connection.c_str());
        return 1;
    }
    library_.clear();
    std::string connection = StatusText("NOT_CONNECTED_TO_LIBRARY", {});
    std::string user_text = StatusText("CONNECTED_PROFILE_USER", {profile, login.userName});
    send(kMsgConnectionText, 0, connection);
    send(kMsgUserText, 1, user_text);
    send(kMsgLibraryText, 1, connection);
    UpdateTitle(connection.c_str(), nullptr);
    // The services need a library: their top-level popup is greyed.
    UiMenu resource;
    if (LoadMenu(menu_id_, &resource))
        for (size_t i = 0; i < resource.items.size() && i < menu_.items.size(); ++i)
            if (resource.items[i].text.substr(0, 40) == "XML_SERVICES") menu_.items[i].flags |= MF_GRAYED;
    return 1;
}
