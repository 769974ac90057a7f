// Registrar on the wx back end under Xvfb, as the demo cataloguer works: title 1 opened from the
// record bar, field 300 changed with real keys (xdotool through XTest) and the record stored on
// Server three ways: the main menu's Record > Store on Server (F10, Right to Record, Down to its first item, Return), the editor's right-click
// pop-up (its Store item, by the arrow keys) and the Ctrl+S key. After each, C1001 reads the record from Server and
// shows the change. Help > Contents (F10, Left to Help, Down, Return) opens Registrar's help contents in the HTML view.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/registrar_wiring.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/edit.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/html_view.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/xtest_input.h"
#include "client/ui/wx/wx_backend.h"

namespace {

// The full display of the record on Server (format 001), its lines joined.
std::string ServerDisplay(int32_t number) {
    RequestC1001 full;
    full.Select("L-BIB", number, 1);
    RequestResult out;
    full.ClearParams(out, 0, RequestC1001::kLines);
    if (out.error_code != 0) return "error " + std::to_string(out.error_code) + ": " + out.error_text;
    std::string text;
    for (int i = 0; i < full.line_count; ++i)
        if (full.lines[i]) text += std::string(full.lines[i]) + "\n";
    return text;
}

// The first line of field 300 in the document; -1 without one.
int Field300(const RecordDocument &doc) {
    for (int i = 1; i < doc.LineCount(); ++i) {
        const std::u16string &line = doc.Line(i);
        if (line.size() > 3 && line[1] != 1 && line.substr(1, 3) == u"300") return i;
    }
    return -1;
}

// xdotool runs the keys a moment from now, while the program waits in a menu's own loop.
pid_t KeysLater(const std::vector<std::string> &keys) {
    std::vector<std::string> args = {"xdotool", "sleep", "1.5", "key", "--delay", "200"};
    args.insert(args.end(), keys.begin(), keys.end());
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp("xdotool", argv.data());
        ::_exit(127);
    }
    return pid;
}

void Reap(pid_t pid) {
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
}

}  // namespace

TEST(RegistrarStoreWx, TitleOneIsStoredThroughTheMenuThePopupAndCtrlS) {
    UseRegistrarRuntimeFolder("wxstore");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_wxstore_", true));
    ASSERT_TRUE(server.Start(RegistrarServerSetup(), 2)) << server.Errors();
    InstallRegistrarClientFiles();
    WriteRegistrarIni("N");
    PrepareWxCataloguingClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireRegistrarServices();
        RegistrarMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerCataloguerLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        ASSERT_EQ(frame.Settings().currentLibrary, "L-BIB");
        app.RunUntilIdle();
        UiWindow *number = frame.RecordToolBar()->NumberField();
        app.SetFocus(number);
        app.TypeChar(U'1');
        app.RunUntilIdle();
        driver.PressKey(VK_RETURN);
        app.RunUntilIdle();
        ASSERT_EQ(frame.Records()->ListedRecords().size(), 1u) << LastRequestResult.error_text;
        RecordEditor *editor = frame.RecordPanes()->GetActiveEditor();
        ASSERT_NE(editor, nullptr);
        RecordDocument *doc = editor->Document();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->documentNumber, 1);

        // The menu bar shows the record's commands with their keys.
        std::vector<std::string> texts = app.Backend().NativeMenuTexts(frame);
        auto shows = [&](const std::string &label) {
            for (const std::string &t : texts)
                if (t.find(label) != std::string::npos) return true;
            return false;
        };
        EXPECT_TRUE(shows("Store on Server...")) << "no Store item in the menu bar";
        EXPECT_TRUE(shows("Ctrl+S")) << "no Ctrl+S beside it";

        // Each change: the caret at the end of field 300's first subfield, the words typed.
        auto change = [&](const std::string &words) {
            const int line = Field300(*doc);
            if (line < 0) return false;
            if (!XClick(app, editor->Canvas())) return false;
            if (!WaitNativeUntil(app, [&] { return app.Focus() == &editor->Canvas(); })) return false;
            doc->cursorLine = line;
            doc->cursorColumn = int32_t(doc->Line(line).size());
            editor->AfterCaretMove();
            if (!XType(words)) return false;
            return WaitNativeUntil(app, [&] {
                return RecordUtf8(doc->Line(Field300(*doc)), 100000).find(words) != std::string::npos;
            });
        };
        // The level dialog of the store is answered with OK (no level), then Server's check of
        // the demo title, which names its messages, with OK: stored anyway.
        auto expectLevelDialog = [&] {
            driver.OnNextModal([](UiTestDriver &d) {
                d.OnNextModal([](UiTestDriver &check) { check.Press(IDOK); });
                d.Press(IDOK);
            });
        };
        int sent = 0;
        RecordRequests();
        auto stored = [&] {
            return WaitNativeUntil(app, [&] { return CountSent("C0203") > sent; }, 200);
        };

        // 1. The main menu: F10 opens the first menu, Right the Record menu, whose first item is
        //    Store on Server.
        ASSERT_TRUE(change(" MENU STORE"));
        expectLevelDialog();
        sent = CountSent("C0203");
        ASSERT_TRUE(XKey("F10"));
        WxWaitNative(300);
        ASSERT_TRUE(RunXdotool({"key", "--delay", "150", "Right", "Down", "Return"}));
        ASSERT_TRUE(stored()) << "the menu's Store sent nothing";
        WaitNativeUntil(app, [&] { return doc->IsSaved(); }, 100);
        EXPECT_TRUE(doc->IsSaved());
        EXPECT_NE(ServerDisplay(1).find("MENU STORE"), std::string::npos) << ServerDisplay(1);

        // 2. The editor's right click: its pop-up's Store item.
        ASSERT_TRUE(change(" POPUP STORE"));
        EXPECT_FALSE(doc->IsSaved());
        expectLevelDialog();
        sent = CountSent("C0203");
        UiRect r;
        ASSERT_TRUE(WxScreenRect(editor->Canvas(), &r));
        // Up from nothing chosen goes to the last item (Save local copy), once more to Store.
        pid_t chooser = KeysLater({"Up", "Up", "Return"});
        ASSERT_TRUE(RunXdotool({"mousemove", "--sync", std::to_string(r.left + 60), std::to_string(r.top + 40),
                                "click", "3"}));
        ASSERT_TRUE(stored()) << "the pop-up's Store sent nothing";
        Reap(chooser);
        ASSERT_FALSE(app.ShownPopupMenus().empty());
        // The pop-up was the live EDIT menu: translated, its Store item enabled.
        bool offered = false;
        for (const UiMenu::Item &item : app.ShownPopupMenus().back().items)
            if (item.id == 34010) offered = !(item.flags & MF_GRAYED) && item.text.find("Store") != std::string::npos;
        EXPECT_TRUE(offered);
        EXPECT_NE(ServerDisplay(1).find("POPUP STORE"), std::string::npos) << ServerDisplay(1);

        // 3. Ctrl+S in the editor.
        ASSERT_TRUE(change(" KEY STORE"));
        expectLevelDialog();
        sent = CountSent("C0203");
        ASSERT_TRUE(XKey("ctrl+s"));
        ASSERT_TRUE(stored()) << "Ctrl+S sent nothing";
        EXPECT_NE(ServerDisplay(1).find("KEY STORE"), std::string::npos) << ServerDisplay(1);
        StopRecordingRequests();

        // Help > Contents through the menu bar's keys: Registrar's help contents in the HTML view.
        std::string location;
        driver.OnNextModal([&](UiTestDriver &d) {
            if (auto *browser = dynamic_cast<AWebBrowser2 *>(d.Control(ABrowserDlg::kBrowser)))
                location = browser->LocationURL();
            d.PressKey(VK_ESCAPE);
        });
        ASSERT_TRUE(XKey("F10"));
        WxWaitNative(300);
        ASSERT_TRUE(RunXdotool({"key", "--delay", "150", "Left", "Down", "Return"}));
        EXPECT_TRUE(WaitNativeUntil(app, [&] { return !location.empty(); })) << "no help shown";
        EXPECT_NE(location.find("CatHlp/index.html"), std::string::npos) << location;

        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &record : frame.RecordPanes()->Records()) record->savedFlag = true;
        frame.Destroy();
    }
    UnwireRegistrarServices();
    EndWxClient(server);
}
