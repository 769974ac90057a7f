// Client application start-up: session, profile, the program's sibling entry.
#include "client/startup/application.h"

#include "client/controls/custom_control.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/server_connection.h"
#include "client/ui/message_box.h"
#include "client/ui/ui.h"

namespace {

// stat follows symbolic links, so a link to a folder counts as one. An empty path is never a
// folder.
bool IsFolder(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The result of the creation is not looked at; the second test decides, so a folder that another
// process made in the meantime counts as well.
bool MadeFolder(const std::string &path) {
    if (!IsFolder(path) && !path.empty()) CreateFolderPath(path.c_str());
    return IsFolder(path);
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Removes '\r' too, so a table with CRLF line ends does not yield folder names ending in a
// carriage return.
std::string TrimRightBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    return s;
}

// Start-up messages can come before there is a user interface; they then go to stderr.
void Box(const std::string &title, const std::string &text) {
    if (UiApp *ui = CurrentUi())
        ui->MessageBox(nullptr, title, text, UiBoxStyle{});
    else
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

// Copies the whole login state, changes one field and writes it back, so that program, user and
// version survive.
void SetProfile(const std::string &profile) {
    LoginState login = CurrentLogin();
    login.profile = profile;
    SetLoginState(login);
}

std::string ProfileFile() { return BuildPathFor(ProgramNumber(), 4, {"tab"}) + "/profile.dat"; }

std::string ParentOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

bool IsProfile(const std::string &name) { return CurrentLogin().profile == name; }

// Turns the profile name into a data root. "default" is settled from the common settings without
// the table; other names are looked up in profile.dat, where columns 0 to 39 hold the name and the
// folder starts at column 41.
bool LoadProfile() {
    std::string profile = CurrentLogin().profile;
    if (Lower(profile) == "default") {
        SetProfile("default");
        char root[256] = {};
        ReadCommonSetting("General", "DataRoot", InstallRoot().c_str(), root, sizeof root, 1, false);
        std::string data = root;
        if (!MadeFolder(data)) {
            Box("Korvella Profile", "Path " + data + " for default profile does not exist.");
            // The default profile does not fail here: if its folder cannot be made, the
            // installation root serves instead.
            data = InstallRoot();
        }
        SetDataRoot(data);
        return true;
    }
    std::ifstream in(ProfileFile());
    if (!in) return false;
    // Brings the wanted name to the table's form, lower case and 40 columns wide, so that both
    // sides compare whole and "main" does not match "main2".
    std::string padded = Lower(profile);
    padded.resize(40, ' ');
    for (std::string line; std::getline(in, line);) {
        line = TrimRightBlanks(line);
        // Trimming comes first, so a line with a name but no folder falls below 41 characters and
        // is skipped like one starting with '!'.
        if (line.size() < 41 || line[0] == '!') continue;
        if (Lower(line.substr(0, 40)) != padded) continue;
        // Takes over the table's spelling: after typing "main" for an entry "MAIN" the login holds
        // "MAIN", which matters to IsProfile because it compares case.
        SetProfile(TrimRightBlanks(line.substr(0, 40)));
        std::string data = line.substr(41);
        if (!MadeFolder(data)) {
            Box("VEMBA Profile", "Path " + data + " for profile " + CurrentLogin().profile +
                                     " does not exist.");
            // The empty data root is what makes ChooseProfile ask again.
            SetDataRoot("");
            return false;
        }
        SetDataRoot(data);
        return true;
    }
    Box("VEMBA Profile", "Profile " + profile + " does not exist.");
    return false;
}

bool ChooseProfile() {
    struct stat st;
    if (stat(ProfileFile().c_str(), &st) != 0) SetProfile("default");
    if (!CurrentLogin().profile.empty()) LoadProfile();
    // The loop looks at the data root and not at LoadProfile's result; InitSession empties it
    // beforehand, so a root left from earlier cannot end the loop at once.
    while (DataRoot().empty()) {
        std::string text = CurrentLogin().profile;
        if (text.empty()) {
            // getpwuid returns null for a user without a passwd entry; the box then starts empty.
            const passwd *user = getpwuid(getuid());
            text = user ? std::string(user->pw_name).substr(0, 40) : "";
        }
        if (InputLineDialog(nullptr, "ProfileControl", "Please enter your profile:", &text, 40) !=
            IDOK)
            return false;
        SetProfile(text);
        LoadProfile();
    }
    return true;
}

bool InitSession(int program, const std::string &executable) {
    LoginState login = CurrentLogin();
    login.program = program;
    SetLoginState(login);
    SetProgramNumber(program);
    // The executable lives in <root>/apps/<program folder>/bin.
    std::string working = ParentOf(executable);
    // Going there and asking for the current folder turns a relative path into an absolute one. If
    // that fails, the path stays as given.
    if (!working.empty() && chdir(working.c_str()) == 0) {
        char here[4096];
        if (getcwd(here, sizeof here)) working = here;
    }
    std::string root = ParentOf(ParentOf(working));
    // "/opt/v/apps/cat/bin" becomes "/opt/v/apps" after two steps up, and cutting the five letters
    // of "/apps" leaves "/opt/v". In another layout the folder two levels up is the root.
    if (root.size() >= 5 && root.compare(root.size() - 5, 5, "/apps") == 0) root.resize(root.size() - 5);
    SetInstallRoot(root);
    SetDataRoot("");
    // Asks the other programs in turn for their login. A reply with all three parts ends the
    // search; a partial one is stored but replaced by the next sibling that answers.
    for (int p = 1; p <= 6; ++p) {
        if (p == program) continue;
        std::string text;
        if (SendToSibling(p, 5, &text) != kSiblingDone) continue;
        login = CurrentLogin();
        login.profile.clear();
        login.userName.clear();
        std::fill(login.password.begin(), login.password.end(), '\0');
        login.password.clear();
        // The reply is "profile/user/password". For "LIB/ANNA/x" the slashes are at 3 and 8,
        // giving "LIB", "ANNA" and "x". Missing parts become empty, and further slashes stay in
        // the third part.
        size_t first = text.find('/');
        size_t second = first == std::string::npos ? first : text.find('/', first + 1);
        std::string parts[3] = {text.substr(0, first),
                                first == std::string::npos ? "" : text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1),
                                second == std::string::npos ? "" : text.substr(second + 1)};
        std::fill(text.begin(), text.end(), '\0');
        bool complete = false;
        if (!parts[0].empty()) {
            login.profile = parts[0].substr(0, 40);
            if (!parts[1].empty()) {
                login.userName = parts[1].substr(0, 10);
                if (!parts[2].empty()) {
                    login.password = parts[2].substr(0, 10);
                    complete = true;
                }
            }
        }
        std::fill(parts[2].begin(), parts[2].end(), '\0');
        SetLoginState(login);
        if (complete) break;
    }
    // The stored profile counts only when no sibling supplied one.
    if (CurrentLogin().profile.empty()) {
        char stored[41] = {};
        ReadCommonSetting("Vemba", "Profile", "", stored, sizeof stored, 1, false);
        SetProfile(stored);
    }
    if (!ChooseProfile()) return false;
    char version[7] = {};
    ReadCommonSetting("Main", "Version", "??.?", version, sizeof version, 1, false);
    // Read afresh because ChooseProfile may have changed the profile; writing back the older copy
    // would undo that.
    login = CurrentLogin();
    login.version = version;
    SetLoginState(login);
    return true;
}

// The receiver goes first, so no sibling's command can come in while the requests are being
// deleted. The class test is needed because StartFramework can fail before registering it.
ABaseApp::~ABaseApp() {
    receiver_.reset();
    RequestRegistry::DeleteAll();
    if (CustomControl::WindowClassRegistered()) CustomControl::UnregisterWindowClass();
}

bool ABaseApp::StartFramework(int program, const std::string &executable) {
    program_ = program;
    // Comes before InitSession, so a second copy hands over to the running one without asking for
    // a profile. Any answer other than "not running" ends the start.
    if (SendToSibling(program, 0) != kSiblingNotRunning) return false;
    if (!InitSession(program, executable)) return false;
    // The screens' self-drawn controls and the control kinds of their fields.
    CustomControl::RegisterWindowClass();
    // Created last, so siblings reach this program only after its session and profile are settled.
    receiver_ = std::make_unique<SiblingReceiver>(program);
    return receiver_->Listening();
}

bool ABaseApp::PumpMessages() {
    UiApp *ui = CurrentUi();
    bool any = false;
    while (ui && ui->Pump()) any = true;
    return any;
}

// The window is merely tested for null; the events pumped are those of the whole application.
bool ABaseApp::PumpWindowMessages(UiWindow *window) { return window && PumpMessages(); }
