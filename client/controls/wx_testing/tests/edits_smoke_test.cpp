// The edits on the wx back end under Xvfb: native characters through the typing rules, the X
// clipboard written and read by xclip around a native paste and a copy, the long-text popup,
// and a screenshot of the edits' test dialog kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/textctrl.h>

#include "client/controls/control_table.h"
#include "client/controls/edit.h"
#include "client/controls/long_text.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

extern char **environ;
namespace fs = std::filesystem;

namespace {

constexpr int kEdits = 7170, kLimited = 7171, kLong = 7178;

class EditsHost : public UiDialog {
public:
    EditsHost() : UiDialog(kEdits), table("EditsDlg") {
        table.BeginBinding(this);
        table.AddEdit(kLimited, 10);
        table.AddEdit(kLong, 120);
    }
    ControlTable table;
    int64_t OnMessage(const UiEvent &e) override {
        if (table.ReflectCommand(e)) return 0;
        return UiDialog::OnMessage(e);
    }

protected:
    bool OnInitDialog() override {
        table.EndBinding();
        table.RunSetup();
        return true;
    }
};

// Runs xclip with the arguments, its input from in_path and output to out_path (empty: none),
// pumping the interface until it ends, since it may talk to this process's clipboard.
int RunXclip(UiApp &app, const std::vector<std::string> &args, const std::string &in_path,
             const std::string &out_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.empty() ? "/dev/null" : in_path.c_str(), O_RDONLY, 0);
    if (!out_path.empty())
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv_s = {"xclip"};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, "xclip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        app.Pump();
        app.Backend().WaitNative();
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// What xclip reads from the X clipboard now; empty when it reads nothing.
std::string XclipOutput(UiApp &app, const std::string &root) {
    const std::string path = root + "/out.txt";
    if (RunXclip(app, {"-selection", "clipboard", "-o"}, "", path) != 0) return "";
    std::ifstream out(path, std::ios::binary);
    std::stringstream got;
    got << out.rdbuf();
    return got.str();
}

// Reads the X clipboard until it holds text, or 30 s have passed; what it read last. A new
// owner takes the clipboard some time after the step that asked for it: "xclip -i" exits as
// soon as its background child runs, and the child's claim reaches the X server with its first
// request; this process's own claim goes out when the interface is pumped.
std::string ClipboardOnceItHolds(UiApp &app, const std::string &root, const std::string &text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string got;
    do {
        got = XclipOutput(app, root);
    } while (got != text && std::chrono::steady_clock::now() < until);
    return got;
}

void NativeChar(wxTextCtrl *t, wxChar c) {
    wxKeyEvent e(wxEVT_CHAR);
    e.m_keyCode = c;
    e.m_uniChar = c;
    e.SetEventObject(t);
    t->GetEventHandler()->ProcessEvent(e);
}

TEST(ControlsWxSmoke, EditsWithTheXClipboard) {
    std::string pattern = (fs::temp_directory_path() / "kv-controls-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    {
        std::ofstream(root + "/clip.txt", std::ios::binary) << "ab\r\ncd efghijkl";
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        EditsHost dlg;
        std::string png = Artifact("controls_wx_edits.png");
        bool captured = false;
        int code = driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            auto *edit = static_cast<VembaEdit *>(d.Control(kLimited));
            auto *native = dynamic_cast<wxTextCtrl *>(static_cast<wxWindow *>(edit->peer));
            ASSERT_NE(native, nullptr);
            // Native characters go through the edit's rules: the eleventh byte is refused.
            for (wxChar c : wxString("abcdefghijk")) NativeChar(native, c);
            EXPECT_EQ(native->GetValue().utf8_string(), "abcdefghij");
            EXPECT_EQ(edit->Value(), "abcdefghij");
            // xclip's text pasted natively: the line end cleaned, cut at the limit.
            EXPECT_EQ(RunXclip(app, {"-selection", "clipboard", "-i"}, root + "/clip.txt", ""), 0);
            EXPECT_EQ(ClipboardOnceItHolds(app, root, "ab\r\ncd efghijkl"), "ab\r\ncd efghijkl");
            edit->SetText("");
            native->SetFocus();
            native->Paste();
            app.RunUntilIdle();
            EXPECT_EQ(native->GetValue().utf8_string(), "ab cd efgh");
            EXPECT_EQ(edit->Value(), "ab cd efgh");

            // A copy of the selection reaches the X clipboard.
            native->SetSelection(3, 5);
            NativeChar(native, 3);  // Ctrl+C
            EXPECT_EQ(ClipboardOnceItHolds(app, root, "cd"), "cd");

            // F3 in the long edit opens its popup below it.
            d.FocusOn(kLong);
            d.PressKey(VK_F3);
            auto *longer = static_cast<VembaEdit *>(d.Control(kLong));
            ASSERT_NE(longer->LongText(), nullptr);
            EXPECT_NE(longer->LongText()->Popup(), nullptr);
            longer->LongText()->Popup()->Edit().SetText("popup text");
            d.FocusOn(kLimited);  // the popup loses the focus: closed, the text kept
            EXPECT_EQ(longer->LongText()->Popup(), nullptr);
            captured = app.Backend().Capture(dlg, png);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_TRUE(captured);
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
