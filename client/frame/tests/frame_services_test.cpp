// The main frame's services through the headless interface: the library menu and selection,
// the connection texts, the language switch, the sibling commands, the Spooler, the service
// page and dialog, the print history and the job manager.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "client/core/settings.h"
#include "client/frame/form_view.h"
#include "client/frame/frame_services.h"
#include "client/frame/main_frame.h"
#include "client/frame/services_history.h"
#include "client/frame/tests/main_frame_support.h"
#include "client/requests/request_base.h"
#include "client/startup/siblings.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"

namespace fs = std::filesystem;

namespace {

int64_t Text(const char *text) { return reinterpret_cast<int64_t>(text); }

// A program's frame with the library menu (menu 7102), recording its hooks.
class LibraryFrame : public AMDIMainFrame {
public:
    LibraryFrame() : AMDIMainFrame(nullptr, 7102) {}
    int answer = 1;                      // of OnLibrarySelect
    std::vector<std::string> selected;   // the codes the hook got
    std::function<void()> during;        // runs inside the hook
    std::string template_library;
    int changed = 0, reloaded = 0;
    int OnLibrarySelect(const std::string &code) override {
        selected.push_back(code);
        if (during) during();
        return answer;
    }
    void OnLibraryChanged() override { ++changed; }
    void OnMenusReloaded() override { ++reloaded; }
    std::string GetTemplateLibrary() override { return template_library; }
};

std::string Library(const std::string &name, const std::string &code, const std::string &address) {
    std::string line = name;
    line.resize(31, ' ');
    std::string c = code;
    c.resize(6, ' ');
    return line + c + address + "\n";
}

// A form of the test template with its title static.
class TitleForm : public ABaseFormView {
public:
    TitleForm() : ABaseFormView("TestForm", 7160) { Controls().AddStatic(kTitle, 0); }
    static constexpr int kTitle = 201;
};

std::vector<int> Ids(const UiMenu &menu) {
    std::vector<int> ids;
    for (const auto &item : menu.items) ids.push_back(item.id);
    return ids;
}

class FrameServicesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        FrameDialogRequests().clear();
        SetServiceDialogFactory(nullptr);
        SetPrintHistoryFactory(nullptr);
        SetJobManagerFactory(nullptr);
    }
    void Libraries() const {
        Write("install/vembacom/tab/library.ini", Library("Library one", "L-ONE", "127.0.0.1:9") +
                                                      Library("", "L-TWO", "127.0.0.1:9") +
                                                      Library("Library three", "L-THR", "127.0.0.2:7"));
    }
    std::unique_ptr<LibraryFrame> Frame() {
        auto frame = std::make_unique<LibraryFrame>();
        EXPECT_TRUE(frame->CreateFrame({0, 0, 1000, 700}));
        app->SetMainWindow(frame.get());
        EXPECT_EQ(app->Send(frame.get(), 1125, 0, 0), 1);  // the menu, as the session start loads it
        return frame;
    }
};

TEST_F(FrameServicesTest, TheLibraryMenuKeepsEachLibrarysNumberAndMarksTheCurrentOne) {
    Libraries();
    auto frame = Frame();
    UiMenu *menu = frame->LibraryMenu();
    ASSERT_NE(menu, nullptr);
    // The nameless second library has no item; the third keeps 33500 + 2.
    EXPECT_EQ(Ids(*menu), (std::vector<int>{33500, 33502}));
    EXPECT_EQ(menu->items[1].text, "Library three");
    EXPECT_TRUE(frame->IsCommandEnabled(33500));
    for (const auto &item : menu->items) EXPECT_FALSE(item.flags & MF_CHECKED);

    // The menu choice: 1140 with the code, the status bar's current library, the mark.
    app->Send(frame.get(), UI_COMMAND, 33502, 0);
    EXPECT_EQ(frame->selected, std::vector<std::string>{"L-THR"});
    EXPECT_EQ(frame->StatusBar()->LibraryIndex(), 2);
    EXPECT_TRUE(frame->StatusBar()->Connected());
    frame->RebuildLibraryMenu();
    menu = frame->LibraryMenu();
    EXPECT_FALSE(menu->items[0].flags & MF_CHECKED);
    EXPECT_TRUE(menu->items[1].flags & MF_CHECKED);

    // A refused choice leaves the current library as it was.
    frame->answer = -1;
    app->Send(frame.get(), UI_COMMAND, 33500, 0);
    EXPECT_EQ(frame->StatusBar()->LibraryIndex(), 2);
}

TEST_F(FrameServicesTest, AnEmptyDirectoryLeavesTheMenuEmptyAndDisabled) {
    Write("install/vembacom/tab/library.ini", "");
    auto frame = Frame();
    ASSERT_NE(frame->LibraryMenu(), nullptr);
    EXPECT_TRUE(frame->LibraryMenu()->items.empty());
    EXPECT_FALSE(frame->IsCommandEnabled(33500));
    app->Send(frame.get(), UI_COMMAND, 33500, 0);
    EXPECT_TRUE(frame->selected.empty());
}

TEST_F(FrameServicesTest, TheSelectionTellsTheDescendantsUnlessRefused) {
    Libraries();
    auto frame = Frame();
    UiWindow *child = frame->AddChild(UiKind::Window, 4711, {0, 0, 10, 10});
    UiWindow *grandchild = child->AddChild(UiKind::Window, 4712, {0, 0, 5, 5});
    std::vector<std::string> heard;
    for (UiWindow *w : {child, grandchild})
        w->On(1142, [&heard](const UiEvent &e) {
            heard.push_back(e.wparam ? reinterpret_cast<const char *>(e.wparam) : "(null)");
            return int64_t(0);
        });

    EXPECT_EQ(app->Send(frame.get(), 1140, 0, 0), 0);  // a null code: nothing happens
    EXPECT_TRUE(frame->selected.empty());
    EXPECT_TRUE(heard.empty());

    struct Case {
        int answer;
        size_t told;      // descendants told with 1142
        bool history;     // the services history still there
    } cases[] = {{-1, 0, true}, {0, 2, true}, {2, 2, false}};
    for (const Case &c : cases) {
        heard.clear();
        frame->answer = c.answer;
        frame->ResetServicesHistory("L-ONE", false);
        EXPECT_EQ(app->Send(frame.get(), 1140, Text("L-ONE"), 0), c.answer);
        EXPECT_EQ(heard.size(), c.told) << c.answer;
        for (const auto &code : heard) EXPECT_EQ(code, "L-ONE");
        EXPECT_EQ(frame->History() != nullptr, c.history) << c.answer;
        EXPECT_EQ(frame->Busy(), 0);
    }
    EXPECT_EQ(frame->reloaded, 2);  // the session's menu load, then only the positive answer
}

TEST_F(FrameServicesTest, TheConnectionTextsUseTheCodeBeforeTheComma) {
    Libraries();
    LoginState login = CurrentLogin();
    login.userName = "SYS";
    login.profile = "desk";
    SetLoginState(login);
    auto frame = Frame();
    AStatusBar &bar = *frame->StatusBar();
    EXPECT_EQ(app->Send(frame.get(), 1129, 0, Text("L-THR,and more")), 1);
    EXPECT_EQ(frame->CurrentLibrary(), "L-THR");
    EXPECT_EQ(bar.LibraryText(), "Connected to library Library three (L-THR)");
    EXPECT_EQ(bar.ConnectionText(), "Connected to 127.0.0.2:7, server 5.0");
    EXPECT_EQ(bar.UserText(), "desk: SYS");
    EXPECT_NE(frame->Text().find("Library three (L-THR)"), std::string::npos);
    EXPECT_NE(frame->Text().find("127.0.0.2:7"), std::string::npos);
    // wparam 1: the current library again.
    EXPECT_EQ(app->Send(frame.get(), 1129, 1, 0), 1);
    EXPECT_EQ(frame->CurrentLibrary(), "L-THR");

    // No library: not connected, the services popup greyed.
    EXPECT_EQ(app->Send(frame.get(), 1129, 0, 0), 1);
    EXPECT_EQ(frame->CurrentLibrary(), "");
    EXPECT_EQ(bar.ConnectionText(), "Not connected");
    EXPECT_FALSE(bar.Connected());
    EXPECT_TRUE(frame->Menu().items[1].flags & MF_GRAYED);
}

TEST_F(FrameServicesTest, TheLanguageSwitchRunsItsStepsAndTellsEveryDescendant) {
    Libraries();
    Write("install/vembacom/tab/conv_lng.dat", "ENG L English\nDEU L Deutsch\n");
    Write("install/vembacom/tab/deu/statusbr.dat",
          IdLine("CONNECTED_TO_LIBRARY", "Verbunden mit %s (%s)") + IdLine("CONNECTED", "Mit %s, Server %s") +
              IdLine("CONNECTED_PROFILE_USER", "%s: %s"));
    Write("install/vembacom/tab/deu/window.dat", IdLine("CirculationNuv.Title", "Ausleihe %s"));
    Write("install/vembacom/tab/deu/menu.dat", IdLine("FILE", "&Datei") + IdLine("EXIT", "&Beenden"));
    Write("install/lender/tab/deu/window.dat", IdLine("TestForm.Static.Title", "Titel"));
    auto frame = Frame();
    TitleForm form;  // opened before the switch
    ASSERT_TRUE(form.CreateForm(frame.get(), {0, 0, 400, 300}));
    form.Show(true);
    frame->template_library.clear();
    app->Send(frame.get(), 1129, 0, Text("L-ONE"));
    UiWindow *child = frame->AddChild(UiKind::Window, 4711, {0, 0, 10, 10});
    UiWindow *grandchild = child->AddChild(UiKind::Window, 4712, {0, 0, 5, 5});
    std::vector<int64_t> told;
    for (UiWindow *w : {child, grandchild})
        w->On(1125, [&told](const UiEvent &e) {
            told.push_back(e.wparam * 1000 + e.lparam);
            return int64_t(0);
        });
    TextResources *before = CurrentTextResources();

    EXPECT_EQ(app->Send(frame.get(), 1125, 2, 0), 0);  // equal to the count
    EXPECT_EQ(frame->LanguageSteps(), std::vector<std::string>{"select"});
    EXPECT_TRUE(told.empty());

    EXPECT_EQ(app->Send(frame.get(), 1125, 1, 0), 1);
    EXPECT_EQ(frame->LanguageSteps(),
              (std::vector<std::string>{"select", "menu", "texts", "commands", "accelerators", "keys", "toolbar",
                                        "language", "translate", "show", "title", "connection", "library",
                                        "library menu", "layout", "descendants", "help item", "done"}));
    EXPECT_EQ(told, (std::vector<int64_t>{1000 + 'L', 1000 + 'L'}));
    EXPECT_EQ(frame->Busy(), 0);
    EXPECT_EQ(frame->changed, 2);  // the session's load and this switch
    // The process-wide objects are new ones, reached through their accessors.
    EXPECT_NE(CurrentTextResources(), before);
    EXPECT_EQ(frame->Menu().items[0].text, "&Datei");
    EXPECT_EQ(form.Item(TitleForm::kTitle)->Text(), "Titel");
    EXPECT_EQ(frame->StatusBar()->LibraryText(), "Verbunden mit Library one (L-ONE)");
    EXPECT_EQ(frame->Text().rfind("Ausleihe 5.0", 0), 0u) << frame->Text();
    ASSERT_NE(frame->LibraryMenu(), nullptr);
    EXPECT_EQ(Ids(*frame->LibraryMenu()), (std::vector<int>{33500, 33502}));
}

TEST_F(FrameServicesTest, SiblingCommandsWhileALibrarySelectionRuns) {
    Libraries();
    auto frame = Frame();
    SiblingReceiver receiver(3);
    ASSERT_TRUE(receiver.Listening());
    frame->AttachReceiver(receiver);
    LoginState login = CurrentLogin();
    login.userName = "SYS";
    login.password = "PW";
    SetLoginState(login);
    int ready = 99, query = 99;
    std::string answer;
    frame->during = [&] {
        std::string none;
        ready = receiver.Handle(2, "", &none);
        query = receiver.Handle(5, "", &answer);
    };
    app->Send(frame.get(), 1140, Text("L-ONE"), 0);
    EXPECT_EQ(ready, kSiblingBusy);
    EXPECT_EQ(query, 0);
    EXPECT_NE(answer.find("/SYS/PW"), std::string::npos);

    // Command 4: "user/" sets an empty password; no "/" or a part past its field changes nothing.
    struct Case {
        std::string text;
        int result;
        const char *user, *password;
    } cases[] = {{"ANNA/", 0, "ANNA", ""},
                 {"NOSLASH", kSiblingFailed, "ANNA", ""},
                 {"ELEVENCHARS/pw", kSiblingFailed, "ANNA", ""},
                 {"BERT/ELEVENCHARS", kSiblingFailed, "ANNA", ""},
                 {"BERT/TENCHARS10X", kSiblingFailed, "ANNA", ""},
                 {"BERT/TENCHARS10", 0, "BERT", "TENCHARS10"}};
    for (const Case &c : cases) {
        std::string none;
        EXPECT_EQ(receiver.Handle(4, c.text, &none), c.result) << c.text;
        EXPECT_EQ(CurrentLogin().userName, c.user) << c.text;
        EXPECT_EQ(CurrentLogin().password, c.password) << c.text;
    }
    // Commands from 7 on reach 1324; a program that does not handle it answers 0.
    std::string none;
    EXPECT_EQ(receiver.Handle(7, "x", &none), 0);
}

TEST_F(FrameServicesTest, TheSpoolerStartsOnceAndClosesWithTheLastClient) {
    Ini("[PrintDaemon]\nSpoolerAutoDeactivate=Y\n");
    std::vector<int> spooler;
    auto frame = std::make_unique<LibraryFrame>();
    ASSERT_TRUE(frame->CreateFrame({0, 0, 1000, 700}));
    ASSERT_TRUE(frame->SpoolerAutoDeactivate());
    {
        SiblingReceiver running(5);
        ASSERT_TRUE(running.Listening());
        running.SetHandler(32, [&](int c, const std::string &, std::string *) { spooler.push_back(c); return 0; });
        EXPECT_TRUE(frame->FindSpoolerWindow());
        EXPECT_EQ(frame->StartSpooler(), -1);  // runs already: nothing is started
        // Another client (program 1) runs: the Spooler stays.
        {
            SiblingReceiver other(1);
            frame->StopSpoolerWhenLast();
            EXPECT_TRUE(spooler.empty());
        }
        // The last client goes: command 32.
        frame.reset();
        EXPECT_EQ(spooler, std::vector<int>{32});
    }
}

TEST_F(FrameServicesTest, TheServicePageGetsTheLibraryEverywhere) {
    auto frame = Frame();
    frame->template_library = "L-ONE";
    std::string page = root + "/page.htm";
    std::ofstream(page) << "<img src=\"PCB_ICON_PATH/a.bmp\"> &library and &library\r\nsecond PCB_ICON_PATH/b\n";
    frame->RewriteServicePage(page);
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    std::string icons = InstallRoot() + "/vembacom/bmp/";
    EXPECT_EQ(text.str(), "<img src=\"" + icons + "a.bmp\"> L-ONE and L-ONE\r\nsecond " + icons + "b\n");
    // A page that is not there stays not there.
    frame->RewriteServicePage(root + "/missing.htm");
    EXPECT_FALSE(fs::exists(root + "/missing.htm"));
}

TEST_F(FrameServicesTest, ASecondServiceClosesTheFirstDialog) {
    auto frame = Frame();
    FrameServiceFiles files{"L-ONE", "/x/a.xml", "", "a.xml", ""};
    FrameServiceDialog *first = frame->OpenServiceDialog(files);
    ASSERT_NE(first, nullptr);
    files.xml_path = "/x/b.xml";
    files.page_path = "/x/b.htm";
    EXPECT_NE(frame->OpenServiceDialog(files), nullptr);
    EXPECT_EQ(FrameDialogRequests(), (std::vector<std::string>{"Service L-ONE /x/a.xml ", "ServiceClosed",
                                                                "Service L-ONE /x/b.xml /x/b.htm"}));
    app->Send(frame.get(), kMsgServiceClosed, 0, 0);
    EXPECT_EQ(frame->ServiceDialog(), nullptr);
}

TEST_F(FrameServicesTest, PrintHistoryAndJobManagerNeedATemplateLibrary) {
    auto frame = Frame();
    frame->template_library.clear();
    for (int command : {kCmdPrintHistory, kCmdJobManager}) {
        EXPECT_FALSE(frame->IsCommandEnabled(command));
        app->Send(frame.get(), UI_COMMAND, command, 0);
    }
    EXPECT_TRUE(FrameDialogRequests().empty());

    frame->template_library = "L-ONE";
    Common("window.dat", IdLine("JobMgrSheet.Caption.Text", "Jobs"));
    for (int command : {kCmdPrintHistory, kCmdJobManager}) {
        EXPECT_TRUE(frame->IsCommandEnabled(command));
        app->Send(frame.get(), UI_COMMAND, command, 0);
    }
    EXPECT_EQ(FrameDialogRequests().size(), 2u);
    EXPECT_EQ(FrameDialogRequests()[0], "PrintHistory L-ONE");
    EXPECT_EQ(FrameDialogRequests()[1].rfind("JobManager L-ONE", 0), 0u);

    // A registered maker gets the frame and the library.
    std::string asked;
    SetPrintHistoryFactory([&](AMDIMainFrame &, const std::string &library, const std::string &) {
        asked = library;
        return 1;
    });
    app->Send(frame.get(), UI_COMMAND, kCmdPrintHistory, 0);
    EXPECT_EQ(asked, "L-ONE");
    SetPrintHistoryFactory(nullptr);
}

// Command 32777 follows the history file's access; it opens the history without creating the
// file and without a filter.
TEST_F(FrameServicesTest, TheServicesHistoryCommandNeedsAFileItMayReadAndWrite) {
    auto frame = Frame();
    frame->template_library = "L-ONE";
    const std::string path = ServicesHistory::PathOf("L-ONE");
    EXPECT_EQ(path, root + "/data/vembacom/files/L-ONE/Services/History/ServicesHistory.xml");
    std::vector<std::string> shown;
    SetServicesHistoryRunner([&](UiWindow *parent, ServicesHistory &history, const std::string &filter) {
        shown.push_back(history.Library() + " [" + filter + "] " + (history.Loaded() ? "loaded" : "not loaded") +
                        (parent == frame.get() ? " on the frame" : ""));
        return 2;
    });
    struct Case {
        const char *name;
        fs::perms perms;  // none: no file
        bool enabled;
    };
    // The superuser may write a read-only file: for it the command is enabled.
    const Case cases[] = {
        {"missing", fs::perms::none, false},
        {"read-only", fs::perms::owner_read, ::geteuid() == 0},
        {"read-write", fs::perms::owner_read | fs::perms::owner_write, true},
    };
    for (const Case &c : cases) {
        shown.clear();
        std::error_code ignored;
        fs::remove(path, ignored);
        if (c.perms != fs::perms::none) {
            Write("data/vembacom/files/L-ONE/Services/History/ServicesHistory.xml",
                  "<?xml version=\"1.0\"?>\n<ServicesHistory>\n</ServicesHistory>\n");
            fs::permissions(path, c.perms);
        }
        EXPECT_EQ(frame->IsCommandEnabled(kCmdServicesHistory), c.enabled) << c.name;
        app->Send(frame.get(), UI_COMMAND, kCmdServicesHistory, 0);
        EXPECT_EQ(shown, c.enabled ? std::vector<std::string>{"L-ONE [] loaded on the frame"}
                                   : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(fs::exists(path), c.perms != fs::perms::none) << c.name;
        if (fs::exists(path)) fs::permissions(path, fs::perms::owner_all);
    }
    frame->template_library.clear();
    EXPECT_FALSE(frame->IsCommandEnabled(kCmdServicesHistory));
    SetServicesHistoryRunner(nullptr);
}

// The services popup's items name their files by their texts as loaded; a text that is no
// plain file name names none. A service the program does not enable is not started.
TEST_F(FrameServicesTest, ServiceCommandsNameTheirFilesByTheirItems) {
    auto frame = Frame();
    frame->template_library = "L-ONE";
    struct Case {
        int command;
        const char *name;
    };
    for (const Case &c : {Case{33200, "p_export"}, Case{33201, "p_none"}, Case{33202, ""}, Case{33203, ""},
                          Case{kCmdPrintHistory, ""}})
        EXPECT_EQ(frame->ServiceEntryName(c.command), c.name) << c.command;
    EXPECT_FALSE(frame->IsCommandEnabled(33200));
    app->Send(frame.get(), UI_COMMAND, 33200, 0);
    EXPECT_TRUE(FrameDialogRequests().empty());
    EXPECT_FALSE(fs::exists(root + "/data/lender/files"));
}

TEST_F(FrameServicesTest, ProgramSwitchCommandsByProgram) {
    struct Case {
        int program;
        std::vector<int> disabled;
    } cases[] = {{1, {33900}}, {2, {33902}}, {3, {33903}}, {4, {33904}}, {6, {33901}}};
    for (const Case &c : cases) {
        SetProgramNumber(c.program);
        auto frame = Frame();
        for (int command = 33900; command <= 33904; ++command) {
            bool off = std::find(c.disabled.begin(), c.disabled.end(), command) != c.disabled.end();
            EXPECT_EQ(frame->IsCommandEnabled(command), !off) << c.program << " " << command;
        }
    }
    SetProgramNumber(3);
    Ini("[Main]\nExternalFARLEND=Y\n");
    auto frame = Frame();
    EXPECT_FALSE(frame->IsCommandEnabled(33904));
    // 33901's tooltip text.
    EXPECT_EQ(CurrentTextResources()->GetControlText("Overseer", "Switch", "Title", ""), "Overseer");
}

} // namespace
