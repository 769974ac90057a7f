// The registration of a patron of another library into the current one (lender_frame.h): the
// libraries of rmt_reg.ini, the override login into the remote library and the copy of the
// patron's global record, local record and addresses.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <string.h>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/tmp_password.h"
#include "client/controls/request_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/dialogs/user_list.h"
#include "client/frame/server_wait.h"
#include "client/frame/station.h"
#include "client/requests/circulation/circulation_support.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/patron_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/menu.h"

namespace {

// Registers a patron of another library in the current one. ReadRemoteLibraries and
// BuildRemoteMenu turn rmt_reg.ini into menu commands, and RegisterRemotePatron runs the chosen
// one. It reads from the remote library between BeginOverrideLogin and EndOverrideLogin, which
// swap the shared login state and context_->library, and writes to the local library after the
// swap is undone. The global record comes first, because its new number is the key for the local
// record and the addresses. A failure before that number exists ends the registration; a later one
// is collected and the copying goes on.
constexpr const char *kLocalSublibrary = "VEMBA";

// explicit_bzero is used because a compiler may drop a plain memset on a text that is not read
// again. The bytes go before clear(), which only sets the length to 0.
void Wipe(std::string &text) {
    ::explicit_bzero(text.data(), text.size());
    text.clear();
}

// A longer text is cut to size - 1 characters, and the field is always terminated.
void CopyField(char *to, size_t size, const std::string &text) {
    std::snprintf(to, size, "%s", text.c_str());
}

// A request's result kept as the last one; a failure shown over window. True on success.
bool Succeeded(UiWindow *window, RequestResult &out) {
    LastRequestResult = out;
    if (out.error_code == 0) return true;
    ShowRequestResult(window, out);
    return false;
}

// The sequence of an address line: the two digits after the key's "!", else at 12.
int AddressSequence(const char *line, int fallback) {
    std::string key = ScreenLineKey(line);
    // "00000000123!02" gives 2 by the mark, "00000000012303" gives 3 by position 12. A mark
    // without a digit after it falls through to the position, and a key under 14 characters gives
    // the fallback.
    size_t mark = key.find('!');
    if (mark != std::string::npos && mark + 1 < key.size() && std::isdigit(static_cast<unsigned char>(key[mark + 1])))
        return std::atoi(key.substr(mark + 1, 2).c_str());
    if (key.size() >= 14) return std::atoi(key.substr(12, 2).c_str());
    return fallback;
}

// A list line of one column over the whole width (the screen line form of the lists).
std::string OneColumnLine(const std::string &text) {
    char head[24];
    // The length in the head is the text's plus 13: "Not copied", 10 characters, becomes
    // "001L0023100L01C01Not copied".
    std::snprintf(head, sizeof head, "001L%04zu100L01C01", text.size() + 13);
    return head + text;
}

}  // namespace

// Keeps the first five characters of a line as the library code: "LIB01 Main library" gives
// "LIB01". Empty lines and those starting with "!" are skipped and do not count towards the limit,
// which is the number of menu commands reserved. A missing file leaves the list empty.
void LenderMainFrame::ReadRemoteLibraries() {
    remote_.clear();
    std::ifstream in(BuildInstallProgramPath({"rmt_reg.ini"}));
    std::string line;
    while (std::getline(in, line) && remote_.size() < size_t(kCmdRemoteLast - kCmdRemoteFirst + 1)) {
        line = line.substr(0, 199);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '!') continue;
        remote_.push_back(line.substr(0, 5));
    }
}

void LenderMainFrame::BuildRemoteMenu() {
    remote_popup_.reset();
    if (remote_.empty()) return;
    auto popup = std::make_shared<UiMenu>();
    const LibraryDirectory *directory = RequestDirectory();
    for (size_t i = 0; i < remote_.size(); ++i) {
        std::string name;
        if (!directory || !directory->GetLibraryName(remote_[i], name)) continue;
        // The command comes from the index in remote_, not from the place in the menu. If the
        // second library has no name in the directory, the third still gets kCmdRemoteFirst + 2,
        // and RegisterRemotePatron finds it by that offset.
        AppendMenuUtf8(popup.get(), MF_STRING, kCmdRemoteFirst + int(i), name.c_str());
    }
    SplitLongMenu(popup.get());
    remote_popup_ = popup;
}

void LenderMainFrame::BeginOverrideLogin(const std::string &library, const std::string &user,
                                         const std::string &password) {
    LoginState login = CurrentLogin();
    // The session's login is saved on the first switch only; saving again during an override would
    // put the remote login in its place.
    if (!login.overrideLogin) {
        login.savedUserName = login.userName;
        login.savedPassword = login.password;
    }
    login.userName = user;
    login.password = password;
    login.overrideLogin = true;
    SetLoginState(login);
    // login is a local copy holding both passwords, so they are overwritten before it goes out of
    // scope.
    Wipe(login.password);
    Wipe(login.savedPassword);
    saved_library_ = context_->library;
    context_->library = library.substr(0, 5);
    override_active_ = true;
}

// Returns false and changes nothing when no override is active.
bool LenderMainFrame::EndOverrideLogin() {
    if (!override_active_) return false;
    override_active_ = false;
    // The remote login goes; the session's own comes back.
    LoginState login = CurrentLogin();
    login.userName = login.savedUserName;
    login.password = login.savedPassword;
    login.overrideLogin = false;
    Wipe(login.savedPassword);
    login.savedUserName.clear();
    SetLoginState(login);
    Wipe(login.password);
    context_->library = saved_library_;
    // The messages go out last, when login and library are the session's own again, so that a
    // handler finds the restored state.
    if (UiApp *app = CurrentUi()) {
        app->Send(this, kMsgShowConnection, 1);
        app->Send(this, kMsgOverrideClosed);
    }
    return true;
}

// Runs from the menu command to the display of the new patron. Nothing is written to the local
// library before the duplicate check has passed, so each return up to there leaves it unchanged.
void LenderMainFrame::RegisterRemotePatron(int command) {
    if (override_active_ || !context_ || !context_->IsLibrarySet()) return;
    // A command below kCmdRemoteFirst turns into a huge position here; the next line refuses it
    // before remote_ is indexed.
    size_t position = size_t(command - kCmdRemoteFirst);
    if (command < kCmdRemoteFirst || position >= remote_.size()) return;
    const std::string remote = remote_[position];
    // Copied, because BeginOverrideLogin replaces context_->library with the remote code.
    const std::string local = context_->library;

    // The login for the remote library: the session's own only where the remote library is
    // served at the current library's address, else asked for.
    std::string user, password;
    char global[4] = {};
    ReadProgramSetting("RemoteRegistration", "UseGlobalPassword", "N", global, sizeof global, 1, true);
    // Any value but "N" allows the reuse. The address test below can still refuse it, also when
    // the directory is missing or an address is unknown or empty.
    bool reuse = std::strcmp(global, "N") != 0;
    if (reuse) {
        const LibraryDirectory *directory = RequestDirectory();
        std::string here, there;
        reuse = directory && directory->GetServerAddress(local, here) && directory->GetServerAddress(remote, there) &&
                !here.empty() && here == there;
    }
    if (reuse) {
        user = CurrentLogin().userName;
        password = CurrentLogin().password;
    } else {
        TmpPasswordControl dialog(this, &user, &password);
        if (dialog.DoModal(this) != IDOK) return;
    }

    // The remote login is wiped whichever way the registration ends.
    struct WipeLogin {
        // Holds references, so it must be declared after user and password: it is then destroyed
        // first, while both still exist. They have to keep their values until the last address is
        // read, as each override starts from them.
        std::string &user, &password;
        ~WipeLogin() {
            Wipe(user);
            Wipe(password);
        }
    } wipe{user, password};
    BeginOverrideLogin(remote, user, password);
    char id[101] = {}, barcode[101] = {}, name[201] = {}, fourth[201] = {};
    // Besides a result of 1 an id is required, since the requests below are all built from it.
    if (ShowRemoteUserList(this, remote, false, false, -1, -1, id, barcode, name, fourth) != 1 || !id[0]) {
        EndOverrideLogin();
        FocusEdit(user_bar_);
        return;
    }
    // The global record and the addresses name a patron by his 12-digit record id, the desk's
    // requests by "n!".
    const std::string remote_id = id;
    const std::string remote_record = PatronRecordId(BorrowerNumber(remote_id));
    RequestC0121 &global_record = *RequestC0121::Instance();
    RequestC0404 &check = *RequestC0404::Instance();
    RequestResult out;
    ServerWaitScope wait;
    global_record.Get(out, remote, remote_record);
    // The wait ends before Succeeded, which may open an error window.
    wait.End();
    if (!Succeeded(this, out)) {
        EndOverrideLogin();
        FocusEdit(user_bar_);
        return;
    }
    // A copy is needed: the request object is a single instance, and Init below prepares the same
    // one for the new record.
    C0121Message taken = global_record.Record().Msg();
    ServerWaitScope wait2;
    check.CheckDuplicates(out, remote, remote_id);
    wait2.End();
    if (!Succeeded(this, out)) {
        EndOverrideLogin();
        FocusEdit(user_bar_);
        return;
    }
    // The first line serves as the caption, so a duplicate is named from two lines on. Any answer
    // but 1 gives up the registration.
    if (check.Lines().size() >= 2) {
        std::vector<const char *> lines;
        for (const std::string &l : check.Lines()) lines.push_back(l.c_str());
        if (RunErrorListDialog(this, "DuplicateRemotePatron", lines.data(), int(lines.size()), true, true, false, true,
                               false) != 1) {
            EndOverrideLogin();
            return;
        }
    }
    // From here the session's own login is back, as the new record belongs to the local library.
    EndOverrideLogin();

    // The new record: the language and four identity fields of the remote one, the current
    // library as home library, and a note of where the patron came from.
    global_record.Init();
    C0121Message &m = global_record.Record().Msg();
    std::memcpy(m.f111, taken.f111, sizeof m.f111);
    std::memcpy(m.f102, taken.f102, sizeof m.f102);
    std::memcpy(m.f104, taken.f104, sizeof m.f104);
    std::memcpy(m.f105, taken.f105, sizeof m.f105);
    std::memcpy(m.f124, taken.f124, sizeof m.f124);
    CopyField(m.f120, sizeof m.f120, local);
    // strnlen stops at the end of the field, so a home library code without a terminator is not
    // read past it.
    std::string from_library(taken.f120, strnlen(taken.f120, sizeof taken.f120));
    std::string note;
    TextResources *texts = CurrentTextResources();
    std::string format = texts ? texts->GetWindowText("RemoteRegistration", "Field3", "s s") : "";
    // Without a usable text format the note is the two codes with a blank between, as "LIB01
    // LIB02": the record's home library, then the library it was read from.
    if (format.empty() || !FormatArguments(format, {from_library, remote}, &note)) note = from_library + " " + remote;
    CopyField(m.f117, sizeof m.f117, note);

    ServerWaitScope wait3;
    global_record.New(out, local, "");
    wait3.End();
    ShowServerMessages(this, out);
    // On error 20 the request is repeated once, this time with the record id made from the number
    // the record now holds instead of an empty one. The check after it judges the second result.
    if (out.error_code == 20) {
        ServerWaitScope wait;
        global_record.New(out, local, PatronRecordId(global_record.Record().Msg().f001));
        wait.End();
        ShowServerMessages(this, out);
    }
    if (!Succeeded(this, out)) {
        FocusEdit(user_bar_);
        return;
    }
    const int32_t new_number = global_record.Record().Msg().f001;
    char new_id[24];
    // Number 42 gives "00000000042!". The local record and the patron field take this form, the
    // address requests take new_record.
    std::snprintf(new_id, sizeof new_id, "%011ld!", long(new_number));
    const std::string new_record = PatronRecordId(new_number);

    // Every failed copy step is kept and shown at the end; the steps after it still run.
    std::vector<std::string> failures;
    // The error is turned into text at once, because out is overwritten by the next step.
    auto note_failure = [&](const std::string &step, const RequestResult &result) {
        failures.push_back(OneColumnLine(step + ": " + std::string(result.error_text) + " (" +
                                         std::to_string(result.error_code) + ")"));
    };

    // The local record of the remote library's desk.
    RequestC0439 &local_record = *RequestC0439::Instance();
    BeginOverrideLogin(remote, user, password);
    ServerWaitScope wait4;
    local_record.Get(out, remote, remote_id, kLocalSublibrary);
    wait4.End();
    EndOverrideLogin();
    if (out.error_code == 0) {
        BeginServerWait();
        // Put uses the same request object that Get filled, so no other use of RequestC0439 may
        // come between them. PutDefault follows only when Put succeeded; the check after both
        // reports whichever failed.
        local_record.Put(out, local, new_id, kLocalSublibrary, 1);
        if (out.error_code == 0) {
            EndServerWait();
            BeginServerWait();
            local_record.PutDefault(out, local, new_id, kLocalSublibrary);
        }
        EndServerWait();
        if (out.error_code != 0) note_failure("local record", out);
    } else {
        note_failure("local record", out);
    }

    // The addresses, as the remote library lists them.
    RequestC0124 &addresses = *RequestC0124::Instance();
    RequestC0125 &address = *RequestC0125::Instance();
    BeginOverrideLogin(remote, user, password);
    ServerWaitScope wait5;
    addresses.Send(out, remote, remote_record);
    wait5.End();
    std::vector<int> sequences;
    // Row 0 is passed over. A row whose key gives no sequence takes its row number instead, so row
    // 3 becomes sequence 3.
    if (out.error_code == 0)
        for (int32_t i = 1; i < addresses.RowCount(); ++i) sequences.push_back(AddressSequence(addresses.Row(i), i));
    EndOverrideLogin();
    if (out.error_code != 0) note_failure("addresses", out);
    // Each address needs its own switch: read under the remote login, written under the session's.
    // One that cannot be read is noted and skipped, and the next is tried.
    for (int sequence : sequences) {
        BeginOverrideLogin(remote, user, password);
        ServerWaitScope wait;
        address.Get(out, remote, remote_record, sequence);
        wait.End();
        EndOverrideLogin();
        if (out.error_code != 0) {
            note_failure("address " + std::to_string(sequence) + " read", out);
            continue;
        }
        ServerWaitScope wait2;
        address.New(out, local, new_record, sequence);
            // If New fails, the address of that sequence is replaced instead, and only the result
            // of Replace decides whether a failure is noted.
            if (out.error_code != 0) address.Replace(out, local, new_record, sequence);
        wait2.End();
        if (out.error_code != 0) note_failure("address " + std::to_string(sequence), out);
    }
    ShowServerMessages(this, out);
    if (!failures.empty()) {
        // The list's first line is its caption.
        const std::string caption = OneColumnLine("Not copied");
        // The pointers refer to caption and failures, so neither may change before the dialog has
        // returned.
        std::vector<const char *> lines{caption.c_str()};
        for (const std::string &f : failures) lines.push_back(f.c_str());
        RunErrorListDialog(this, "RemoteRegistrationFailures", lines.data(), int(lines.size()), true, true, false,
                           false, false);
        }
    // The new patron is opened even when parts were not copied, as the global record exists by
    // now.
    SetEditText(user_bar_, new_id);
    RunCommand(kCmdPatronGo);
}
