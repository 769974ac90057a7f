// The editor's own keyboard tables and its context menu on the wx back end under Xvfb: the X
// keyboard switched with setxkbmap, real keys pressed by xdotool (X keycode = scan code + 8).
// Every entry of the Armenian and Northern Sami tables inserts the table's character; what the
// X layout itself would give for the key is printed beside it where they differ. A right click
// opens the main menu's EDIT pop-up at the pointer.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/text/text_resources.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/xtest_input.h"
#include "client/ui/wx/wx_backend.h"

// Last: Xlib defines names (Status) that the project's headers use.
#include <X11/XKBlib.h>

namespace fs = std::filesystem;

namespace {

bool RunProgram(const std::vector<std::string> &args) {
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the X layout gives for the keycode (shift level 0 or 1), as a code point; 0 unknown.
char32_t XLayoutChar(int keycode, bool shift) {
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) return 0;
    KeySym sym = XkbKeycodeToKeysym(dpy, KeyCode(keycode), 0, shift ? 1 : 0);
    XCloseDisplay(dpy);
    if (sym >= 0x1000100 && sym <= 0x110FFFF) return char32_t(sym - 0x1000000);
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return char32_t(sym);
    // The Latin-2 and Latin-4 keysyms the Sami layout uses.
    static const std::pair<KeySym, char32_t> legacy[] = {
        {0x1b9, 0x161}, {0x1a9, 0x160}, {0x3bf, 0x14b}, {0x3bd, 0x14a}, {0x1f0, 0x111},
        {0x1d0, 0x110}, {0x1e8, 0x10d}, {0x1c8, 0x10c}, {0x1be, 0x17e}, {0x1ae, 0x17d}};
    for (const auto &[s, c] : legacy)
        if (s == sym) return c;
    return 0;
}

class EditorKeysWx : public testing::Test {
protected:
    void SetUp() override {
        SetCurrentTextResources(&texts);
        SetCurrentRegistrarSettings(settings.get());
        settings->currentLibrary = "L-BIB";
        ASSERT_TRUE(frame.Create(nullptr, 0, {20, 20, 720, 420}, "Record editor"));
        ASSERT_TRUE(editor.Create(&frame, 100, {0, 0, 700, 400}));
        frame.Show(true);
        doc.InsertLine(u"LLDR   00000nam", 0);
        doc.InsertLine(u"L24510a", 1);
        doc.loaded = true;
        doc.cursorLine = 1;
        doc.cursorColumn = 7;
        editor.SetDocument(&doc);
        editor.ViewHook();
        editor.Refresh();
        if (!app.InsertToggled()) app.ToggleInsert();
    }
    void TearDown() override {
        editor.Destroy();
        frame.Destroy();
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
        RunProgram({"setxkbmap", "us"});
    }
    /// Presses every key of the layout's table (plain and shifted); the keys whose character
    /// did not arrive as the table has it.
    std::vector<std::string> PressTable(const std::string &layout) {
        std::vector<std::string> wrong;
        for (bool shift : {false, true})
            for (int scan = 1; scan < 256 - 8; ++scan) {
                const char16_t want = editor.PrivateKeyChar(scan, shift, false, false);
                if (!want) continue;
                doc.LineAt(1) = u"L24510a";
                doc.cursorColumn = 7;
                const std::string key = (shift ? "shift+" : "") + std::to_string(scan + 8);
                if (!XKey(key)) {
                    wrong.push_back(key + ": xdotool failed");
                    continue;
                }
                WaitNativeUntil(app, [&] { return doc.Line(1).size() > 7; }, 40);
                const std::u16string got = doc.Line(1).substr(7);
                if (got != std::u16string(1, want))
                    wrong.push_back(layout + " " + key + ": got " +
                                    (got.empty() ? "nothing" : std::to_string(int(got[0]))));
                const char32_t x = XLayoutChar(scan + 8, shift);
                if (x != want)
                    std::printf("%s scan %d%s: table U+%04X, X layout U+%04X\n", layout.c_str(), scan,
                                shift ? " shifted" : "", unsigned(want), unsigned(x));
            }
        return wrong;
    }

    UiApp app{MakeWxBackend(true)};
    UiTestDriver driver{app};
    TextResources texts;
    std::unique_ptr<RegistrarSettings> settings = std::make_unique<RegistrarSettings>();
    UiFrameWindow frame;
    RecordEditor editor;
    RecordDocument doc{&editor};
};

TEST_F(EditorKeysWx, ArmenianAndSamiTablesTakeRealKeys) {
    if (!RunProgram({"setxkbmap", "am"})) GTEST_SKIP() << "setxkbmap cannot set the layout";
    ASSERT_TRUE(WaitNativeUntil(app, [&] { return app.Backend().KeyboardLayout() == "am"; }));
    ASSERT_TRUE(XClick(app, editor.Canvas()));
    ASSERT_TRUE(WaitNativeUntil(app, [&] { return app.Focus() == &editor.Canvas(); }));
    std::vector<std::string> wrong = PressTable("am");
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " keys, first " << wrong.front();

    ASSERT_TRUE(RunProgram({"setxkbmap", "no", "-variant", "smi"}));
    ASSERT_TRUE(WaitNativeUntil(app, [&] { return app.Backend().KeyboardLayout() == "no(smi)"; }));
    wrong = PressTable("no(smi)");
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " keys, first " << wrong.front();
}

TEST_F(EditorKeysWx, RightClickOpensTheEditPopupAtThePointer) {
    const fs::path folder = fs::temp_directory_path() / ("kv_editor_menus_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "menus.txt") << "MENU 100\n  POPUP \"EDIT\"\n    ITEM 40002 \"CUT\"\n  END\nEND\n";
    SetProgramResourceFolder(folder.string());
    UiRect r;
    ASSERT_TRUE(WaitNativeUntil(app, [&] { return WxScreenRect(editor.Canvas(), &r); }));
    const int x = r.left + 40, y = r.top + 30;
    // The menu waits for the user: Escape closes it a moment after it opened.
    pid_t closer = ::fork();
    if (closer == 0) {
        ::execlp("xdotool", "xdotool", "sleep", "1.5", "key", "Escape", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(RunXdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "3"}));
    WaitNativeUntil(app, [&] { return !app.ShownPopupMenus().empty(); }, 100);
    int status = 0;
    if (closer > 0) ::waitpid(closer, &status, 0);
    SetProgramResourceFolder("");
    fs::remove_all(folder);
    ASSERT_EQ(app.ShownPopupMenus().size(), 1u);
    EXPECT_EQ(app.ShownPopupMenus()[0].items[0].id, 40002);
    // The model's screen point of the pointer: within a few pixels of where X put it.
    EXPECT_NEAR(app.ShownPopupPoints()[0].first, x, 4);
    EXPECT_NEAR(app.ShownPopupPoints()[0].second, y, 4);
}

} // namespace
