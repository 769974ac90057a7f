// The main frame through the headless interface: the process-wide objects in their orders, the
// creation's failures, the title and icons, the client area's colour, the stop file, the close
// sequence, the saved defaults, the login steps without a server and the sibling commands.
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>

#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/frame/base_dialog.h"
#include "client/frame/command_table.h"
#include "client/frame/form_view.h"
#include "client/frame/main_frame.h"
#include "client/frame/tests/main_frame_support.h"
#include "client/requests/request_base.h"
#include "client/startup/siblings.h"
#include "client/text/accelerators.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/painter.h"

namespace fs = std::filesystem;

namespace {

class CountingPanes : public FrameSearchPanes {
public:
    explicit CountingPanes(int *saved) : saved_(saved) {}
    void SaveHeights() override { ++*saved_; }

private:
    int *saved_;
};

// A form view that may refuse to close.
class ClosingView : public ABaseFormView {
public:
    explicit ClosingView(bool agree) : ABaseFormView("Closing", 7160), agree_(agree) {}
    bool CanClose() override { return agree_; }

private:
    bool agree_;
};

// Sets the file's modification time to the given second.
void Touch(const std::string &path, time_t second) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "stop\n";
    timeval times[2] = {{second, 0}, {second, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// A dialog with one edit of 200 characters (the edits' test template).
class EditOf200 : public ABaseDialog {
public:
    static constexpr int kEdit = 7178;
    EditOf200() : ABaseDialog(nullptr, "EditsDlg", 7170) { Controls().AddEdit(kEdit, 200); }
};

} // namespace

TEST_F(ShellTest, TheProcessWideObjectsComeAndGoInTheirOrders) {
    SetFrameKeyboardMode(1);
    int saved = 0;
    SetPrintUtilityFactory([](AMDIMainFrame &) { return std::make_unique<FakePrint>(0); });
    SetSearchPanesFactory([&](AMDIMainFrame &) { return std::make_unique<CountingPanes>(&saved); });
    auto frame = Make();
    EXPECT_EQ(FrameObjectTrace(),
              (std::vector<std::string>{"+AcceleratorTable", "+FontTable", "+LanguageTable", "+TextResources",
                                        "+ACommandTable", "+CommonAccelerators", "+DateFormat",
                                        "+LibraryDirectory", "+PrintUtility", "+ServerConnection",
                                        "+StationId", "+SearchPanes", "+StatusBar"}));
    // Each is reachable through its process-wide pointer.
    EXPECT_NE(CurrentFontTable(), nullptr);
    EXPECT_NE(CurrentLanguageTable(), nullptr);
    EXPECT_NE(CurrentTextResources(), nullptr);
    EXPECT_NE(CurrentCommandTable(), nullptr);
    EXPECT_NE(CommonAccelerators(), nullptr);
    EXPECT_NE(RequestDirectory(), nullptr);
    EXPECT_NE(CurrentFramePrintUtility(), nullptr);
    EXPECT_NE(TheServerConnection(), nullptr);
    EXPECT_EQ(CurrentStatusBar(), frame->StatusBar());
    EXPECT_NE(frame->Rebar(), nullptr);
    EXPECT_EQ(&CurrentFrameServices(), static_cast<FrameServices *>(frame.get()));

    size_t made = FrameObjectTrace().size();
    frame.reset();
    std::vector<std::string> gone(FrameObjectTrace().begin() + long(made), FrameObjectTrace().end());
    EXPECT_EQ(gone, (std::vector<std::string>{"-ServerConnection", "-AcceleratorTable", "-ACommandTable",
                                              "-TextResources", "-DateFormat", "-LibraryDirectory",
                                              "-PrintUtility", "-FontTable", "-LanguageTable",
                                              "-CommonAccelerators", "-StatusBar", "-SocketLayer",
                                              "-SearchPanes"}));
    EXPECT_EQ(saved, 1);  // the search panes saved their heights first
    EXPECT_EQ(CurrentFontTable(), nullptr);
    EXPECT_EQ(CurrentTextResources(), nullptr);
    EXPECT_EQ(CurrentCommandTable(), nullptr);
    EXPECT_EQ(RequestDirectory(), nullptr);
    EXPECT_EQ(TheServerConnection(), nullptr);
    EXPECT_EQ(CurrentStatusBar(), nullptr);
    EXPECT_EQ(CurrentFramePrintUtility(), nullptr);
    EXPECT_EQ(CurrentFrameServices().ExpandTextLength(), 0);  // the stand-in again
}

TEST_F(ShellTest, AFailedStatusBarOrRebarFailsTheFrame) {
    struct Case {
        int mode;
        bool status, rebar;
        bool created;
    } cases[] = {{0, false, false, true}, {0, true, false, false}, {1, false, true, false},
                 {0, false, true, true} /* simple mode has no rebar */};
    for (const Case &c : cases) {
        SetFrameKeyboardMode(c.mode);
        TestFrame frame;
        frame.fail_status = c.status;
        frame.fail_rebar = c.rebar;
        EXPECT_EQ(frame.CreateFrame({0, 0, 800, 600}), c.created) << c.mode << c.status << c.rebar;
        EXPECT_EQ(frame.Exists(), c.created);
    }
}

TEST_F(ShellTest, TitleAndIconsByProgram) {
    struct Case {
        int program;
        const char *title;
        int icon;
    } cases[] = {{1, "Purveyor 5.0", 206}, {2, "Registrar 5.0", 203}, {3, "Lender 5.0", 207},
                 {5, "Spooler 5.0", 0},    {6, "Overseer 5.0", 201}};
    for (const Case &c : cases) {
        SetProgramNumber(c.program);
        auto frame = Make();
        EXPECT_EQ(frame->Text(), c.title);
        EXPECT_EQ(frame->IconId(false), c.icon) << c.program;
        EXPECT_EQ(frame->IconId(true), c.icon) << c.program;
        frame->UpdateTitle("Library one", "Connected to library L-BIB");
        std::string blanks(10, ' ');
        EXPECT_EQ(frame->Text(), c.program == 6 ? std::string(c.title)
                                                : c.title + blanks + "Library one" + blanks +
                                                      "Connected to library L-BIB");
        frame->UpdateTitle(nullptr, "only");
        EXPECT_EQ(frame->Text(), c.program == 6 ? std::string(c.title) : c.title + blanks + "only");
    }
}

TEST_F(ShellTest, TheClientAreaPaintsItsColour) {
    struct Case {
        const char *ini;
        uint32_t colour;
    } cases[] = {{"", 0xFFFFFF}, {"[Main]\nApplicationBgColor=000,128,255\n", 0xFF8000},
                 {"[Main]\nApplicationBgColor=12,3\n", 0xFFFFFF} /* shorter than 11: the default */};
    for (const Case &c : cases) {
        Ini(c.ini);
        auto frame = Make();
        app->Paint(&frame->ClientWnd());
        const auto &ops = PainterOf(frame->ClientWnd()).Ops();
        ASSERT_FALSE(ops.empty()) << c.ini;
        EXPECT_EQ(ops.back().what, "fill");
        EXPECT_EQ(ops.back().colour, c.colour) << c.ini;
        EXPECT_EQ(ops.back().rect, frame->ClientWnd().ClientRect());
        // Between the top and the status bar.
        EXPECT_EQ(frame->ClientWnd().Rect().bottom, frame->StatusBar()->Rect().top);
    }
}

TEST_F(ShellTest, TheExpandTextLengthReachesTheControls) {
    // An edit of 200 characters gets its long-text button only from the length on.
    struct Case {
        const char *value;
        int length;
        bool button;
    } cases[] = {{"0", 100, true}, {"250", 250, false}, {"", 100, true}, {"200", 200, true}};
    for (const Case &c : cases) {
        Ini(std::string("[Edit]\nExpandTextLength=") + c.value + "\n");
        auto frame = Make(false);
        EXPECT_EQ(CurrentFrameServices().ExpandTextLength(), c.length) << c.value;
        EditOf200 dlg;
        ASSERT_TRUE(driver->Open(dlg));
        auto *edit = dynamic_cast<VembaEdit *>(dlg.GetControl(EditOf200::kEdit, BDLG_EDIT));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->LongText() != nullptr, c.button) << c.value;
        dlg.Destroy();
    }
}

TEST_F(ShellTest, ANewStopFileTimeEndsTheFrameWithinOneTick) {
    std::string path = AMDIMainFrame::StopFilePath();
    Touch(path, 1700000000);
    auto frame = Make();
    EXPECT_NE(frame->StopFileTime(), 0);
    app->AdvanceClock(15000);  // the file present at start does not stop it
    EXPECT_FALSE(frame->Ended());
    EXPECT_TRUE(frame->Exists());
    Touch(path, 1700000100);
    app->AdvanceClock(4999);
    EXPECT_FALSE(frame->Ended());
    app->AdvanceClock(1);
    EXPECT_TRUE(frame->Ended());
    EXPECT_FALSE(frame->Exists());

    // Without a file at start, a written one stops the frame; a file removed does not.
    fs::remove(path);
    auto second = Make();
    EXPECT_EQ(second->StopFileTime(), 0);
    app->AdvanceClock(5000);
    EXPECT_TRUE(second->Exists());
    Touch(path, 1700000200);
    app->AdvanceClock(5000);
    EXPECT_FALSE(second->Exists());
}

TEST_F(ShellTest, TheCloseSequence) {
    // NeverClose "Y" blocks the close box and the exit command: no question is asked.
    Ini("[Main]\nNeverClose=Y\nActivateSplashWindow=N\n");
    SetLoginState([] { LoginState l; l.program = 3; l.userName = "SYS"; l.password = "PW"; return l; }());
    auto frame = Make();
    ASSERT_EQ(frame->StartSession(), 1);
    EXPECT_TRUE(frame->NeverClose());
    app->Send(frame.get(), UI_COMMAND, MakeCommandParam(kCmdExit, 0), 0);
    app->Send(frame.get(), UI_COMMAND, MakeCommandParam(IDCANCEL, 0), 0);
    EXPECT_TRUE(frame->Exists());
    EXPECT_TRUE(driver->Boxes().empty());

    // A small y is not "Y"; "ExitApp" answered No keeps the frame, Yes closes it.
    Ini("[Main]\nNeverClose=y\nActivateSplashWindow=N\n");
    auto simple = Make();
    ASSERT_EQ(simple->StartSession(), 1);
    EXPECT_FALSE(simple->NeverClose());
    driver->ExpectBox("Close the program", IDNO);
    app->Send(simple.get(), UI_COMMAND, MakeCommandParam(kCmdExit, 0), 0);
    EXPECT_TRUE(simple->Exists());
    driver->ExpectBox("Close the program", IDYES);
    app->Send(simple.get(), UI_COMMAND, MakeCommandParam(IDCANCEL, 0), 0);
    EXPECT_FALSE(simple->Exists());

    // Connected, the question is the plain one: nothing of a server that cannot be reached.
    auto connected = Make();
    ASSERT_EQ(connected->StartSession(), 1);
    connected->StatusBar()->SetConnected(true);
    driver->ExpectBox("Close the program?", IDYES);
    app->Send(connected.get(), UI_COMMAND, MakeCommandParam(kCmdExit, 0), 0);
    EXPECT_FALSE(connected->Exists());
    ASSERT_FALSE(driver->Boxes().empty());
    EXPECT_EQ(driver->Boxes().back().title, "Exit");
    EXPECT_EQ(driver->Boxes().back().text, "Close the program?");
    EXPECT_NE(driver->Boxes().front().text.find("cannot be reached"), std::string::npos);  // not connected

    // Full mode: both view panes must agree, then the program's veto (1337) decides.
    SetFrameKeyboardMode(1);
    auto full = Make();
    ASSERT_EQ(full->StartSession(), 1);
    ClosingView upper(true), lower(false);
    ASSERT_TRUE(upper.CreateForm(full.get(), {0, 0, 200, 200}));
    ASSERT_TRUE(lower.CreateForm(full.get(), {0, 200, 200, 400}));
    EXPECT_EQ(full->CanCloseViewPanes(), 0);  // none registered yet
    full->SetViewPanes(&upper, &lower);
    EXPECT_EQ(full->CanCloseViewPanes(), 0);  // the lower form refuses
    driver->ExpectBox("Close the program", IDYES);
    full->Close();
    EXPECT_TRUE(full->Exists());
    EXPECT_TRUE(full->own.empty());  // the veto is not asked once a pane refused
    UiView plain;
    ASSERT_TRUE(plain.Create(full.get(), 9, {0, 0, 10, 10}));
    full->SetViewPanes(&upper, &plain);
    EXPECT_EQ(full->CanCloseViewPanes(), 1);
    full->veto = 1;
    driver->ExpectBox("Close the program", IDYES);
    full->Close();
    EXPECT_TRUE(full->Exists());
    EXPECT_EQ(full->own, std::vector<int>{kMsgCloseVeto});
    full->veto = 0;
    driver->ExpectBox("Close the program", IDYES);
    full->Close();
    EXPECT_FALSE(full->Exists());
}

TEST_F(ShellTest, SavedDefaultsAreDeletedWhileTheyExist) {
    auto frame = Make();
    for (int command : {kCmdDelItemDefaults, kCmdDelCopyDefaults, kCmdDelOrderDefaults}) {
        std::string path = AMDIMainFrame::DefaultsPath(command);
        EXPECT_FALSE(frame->IsCommandEnabled(command)) << path;
        std::ofstream(path) << "defaults";
        EXPECT_TRUE(frame->IsCommandEnabled(command)) << path;
        app->Send(frame.get(), UI_COMMAND, MakeCommandParam(command, 0), 0);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(frame->IsCommandEnabled(command));
    }
    EXPECT_EQ(fs::path(AMDIMainFrame::DefaultsPath(kCmdDelCopyDefaults)).filename(), "copydef.dmp");
    // The order defaults also empty their keys in the program's ZadIvi.ini.
    std::ifstream zadivi(root + "/data/lender/tab/ZadIvi.ini");
    std::string all((std::istreambuf_iterator<char>(zadivi)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("[OrderDefaults]"), std::string::npos) << all;
    EXPECT_NE(all.find("BudgetCode"), std::string::npos) << all;

    // A file that cannot be deleted (here a folder with content in its place) is named.
    std::string stuck = AMDIMainFrame::DefaultsPath(kCmdDelItemDefaults);
    fs::create_directories(stuck + "/inside");
    driver->ExpectBox("itemdef.dmp cannot be deleted", IDOK);
    app->Send(frame.get(), UI_COMMAND, MakeCommandParam(kCmdDelItemDefaults, 0), 0);
    EXPECT_TRUE(fs::exists(stuck));
}

TEST_F(ShellTest, LoginStepsWithoutAServer) {
    Ini("[Main]\nActivateSplashWindow=N\nDataBaseAutoSelect=n\n");
    // A sibling's login wins: no dialog, no box.
    LoginState sibling;
    sibling.program = 3;
    sibling.userName = "SIB";
    sibling.password = "SIBPW";
    SetLoginState(sibling);
    {
        auto frame = Make();
        EXPECT_EQ(frame->StartSession(), 1);  // a small n still selects the first library
        EXPECT_TRUE(frame->Visible());
        EXPECT_EQ(CurrentLogin().userName, "SIB");
    }
    // Else password.dat.
    SaveLogin();
    SetLoginState(LoginState{});
    {
        auto frame = Make();
        EXPECT_EQ(frame->Login(), 1);
        EXPECT_EQ(CurrentLogin().userName, "SIB");
        EXPECT_EQ(CurrentLogin().password, "SIBPW");
    }
    DeleteSavedLogin();

    // Else the dialog; Cancel, then "NoVembaLogin": No ends the program.
    SetLoginState(LoginState{});
    {
        auto frame = Make();
        driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
        driver->ExpectBox("not logged in", IDNO);
        EXPECT_EQ(frame->StartSession(), -1);
        EXPECT_FALSE(frame->Exists());
        EXPECT_EQ(CurrentLogin().userName, "");
    }
    // Yes goes on without a login: nothing made up is kept.
    Ini("[Main]\nActivateSplashWindow=N\nDataBaseAutoSelect=N\n");
    {
        auto frame = Make();
        driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
        driver->ExpectBox("not logged in", IDYES);
        EXPECT_EQ(frame->StartSession(), 0);
        EXPECT_TRUE(frame->Exists());
        EXPECT_TRUE(frame->Visible());
        EXPECT_EQ(CurrentLogin().userName, "");
        EXPECT_EQ(CurrentLogin().password, "");
    }
}

TEST_F(ShellTest, AlwaysMaximizedIgnoresRestoreMoveAndSize) {
    Ini("[Main]\nActivateSplashWindow=N\n");  // AlwaysMaximized "Y" by default
    LoginState login;
    login.userName = "U";
    login.password = "P";
    SetLoginState(login);
    auto frame = Make();
    ASSERT_EQ(frame->StartSession(), 1);
    EXPECT_TRUE(frame->AlwaysMaximized());
    int heard = 0;
    frame->On(UI_SYSCOMMAND, [&](const UiEvent &) { ++heard; return int64_t(0); });
    for (int code : {0xF120, 0xF010, 0xF000}) app->Send(frame.get(), UI_SYSCOMMAND, code, 0);
    EXPECT_EQ(heard, 0);
    app->Send(frame.get(), UI_SYSCOMMAND, 0xF020, 0);  // minimise goes on
    EXPECT_EQ(heard, 1);
}

TEST_F(ShellTest, PumpWindowTreeAndAbout) {
    auto frame = Make();
    EXPECT_EQ(app->Send(frame.get(), kMsgPumpStatus), 1);

    // The broadcast stops at the first window that answers 1, depth first in z-order.
    std::vector<int> asked;
    UiWindow *a = frame->AddChild(UiKind::Static, 901, {});
    UiWindow *b = frame->AddChild(UiKind::Static, 902, {});
    UiWindow *inner = a->AddChild(UiKind::Static, 903, {});
    for (UiWindow *w : {a, b, inner})
        w->On(5000, [&asked, w](const UiEvent &) { asked.push_back(w->Id()); return int64_t(w->Id() == 903); });
    EXPECT_EQ(frame->SendToWindowTree(frame.get(), 5000, 0, 0), 1);
    EXPECT_EQ(asked, (std::vector<int>{901, 903}));
    asked.clear();
    EXPECT_EQ(frame->SendToWindowTree(b, 5000, 0, 0), 0);  // b has no children
    EXPECT_TRUE(asked.empty());

    AboutDlg about(frame.get());
    driver->RunModal(about, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(AboutDlg::kVersion), "Version " + AboutDlg::VersionLine() + ", server  - ");
        EXPECT_EQ(AboutDlg::VersionLine().rfind("5.00 Patch 3 (", 0), 0u);
        EXPECT_EQ(about.Item(AboutDlg::kPicture)->Rect().left, 5);
        d.Press(AboutDlg::kOk);
    });
    EXPECT_TRUE(about.Ended());

    // Connected, the server's line names the server and the library.
    std::string line = "Some library";
    line.resize(31, ' ');
    Write("install/vembacom/tab/library.ini", line + "L-AAA " + "one.example:2170\n");
    auto connected = Make();
    connected->SetCurrentLibrary("L-AAA");
    connected->StatusBar()->SetConnected(true);
    AboutDlg shown(connected.get());
    driver->RunModal(shown, connected.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(AboutDlg::kVersion),
                  "Version " + AboutDlg::VersionLine() + ", server one.example:2170 (L-AAA Some library)");
        d.Press(AboutDlg::kOk);
    });
}

TEST_F(ShellTest, SiblingCommandsThroughTheReceiver) {
    auto frame = Make();
    SiblingReceiver receiver(3);
    EXPECT_TRUE(receiver.Listening());
    frame->AttachReceiver(receiver);
    std::string answer;
    EXPECT_EQ(receiver.Handle(2, "", &answer), 0);
    EXPECT_EQ(receiver.Handle(9, "text", &answer), 42);  // the program's own (1324)
    EXPECT_EQ(frame->own, std::vector<int>{9});
    frame->SetBusy(1);
    EXPECT_EQ(receiver.Handle(2, "", &answer), kSiblingBusy);
    EXPECT_EQ(receiver.Handle(9, "", &answer), kSiblingBusy);
    EXPECT_EQ(receiver.Handle(1, "", &answer), 0);
    frame->SetBusy(0);
    EXPECT_EQ(receiver.Handle(5, "", &answer), 0);  // the login query of the login screens
    frame->Show(false);
    EXPECT_EQ(receiver.Handle(0, "", &answer), 0);
    EXPECT_TRUE(frame->Visible());
    driver->ExpectBox("Close the program", IDNO);
    EXPECT_EQ(receiver.Handle(3, "", &answer), 0);
    EXPECT_TRUE(frame->Exists());
    driver->ExpectBox("Close the program", IDYES);
    EXPECT_EQ(receiver.Handle(3, "", &answer), 0);
    EXPECT_TRUE(frame->Ended());
    EXPECT_FALSE(frame->Exists());
}

TEST_F(ShellTest, TheMenuAndItsKeysAfterEachLanguageSwitch) {
    auto frame = Make();
    EXPECT_EQ(app->Send(frame.get(), 1125, 0, 0), 1);
    int keys = CommonAccelerators()->Count();
    EXPECT_GT(keys, 0);
    EXPECT_EQ(app->Send(frame.get(), 1125, 0, 0), 1);
    EXPECT_EQ(CommonAccelerators()->Count(), keys);  // registered once, not twice
    ASSERT_FALSE(frame->Menu().items.empty());
    EXPECT_EQ(frame->Menu().items[0].text, "&File");
    EXPECT_EQ(app->Send(frame.get(), 1125, 9, 0), 0);  // no such language
    // A key of the menu's commands through the frame's services, as a dialog hands it on.
    frame->keep_commands = true;
    UiKey ctrl_d{'D', 0, UI_MOD_CTRL, 4};
    EXPECT_TRUE(CurrentFrameServices().TranslateFrameKey(ctrl_d));
    EXPECT_EQ(frame->commands, std::vector<int>{33853});
}
