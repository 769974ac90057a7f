// The serials page's tests' shared set-up (serials_test_support.h).
#include "apps/purveyor/serials/testing/tests/serials_test_support.h"

#include <fstream>

#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/controls/list_box.h"
#include "client/requests/request_base.h"

// Sets up and tears down a real server for the serials page's tests and gives them small helpers
// for reading requests and driving the page. A test starts the server first and stops it last with
// the matching pair of functions. In between it can turn captured request buffers into short texts
// and count them by prefix. The log catcher must be armed before the step that opens the dialog.
bool StartSerialsServer(ClientServerFixture &server, const std::string &tag,
                        const std::function<void(DemoRuntime &)> &records) {
    UsePurveyorRuntimeFolder(tag);
    const bool made = server.Make("kv_purveyor_" + tag + "_", true, [&](DemoRuntime &demo) {
        if (records) records(demo);
        // The temporary stream closes at the end of this statement, so the clock file is complete
        // before the server is started with its path.
        std::ofstream(demo.dir() + "/clock") << "20260315 1000\n";
    });
    // The function returns a bool, so it uses EXPECT with an early return; gtest's ASSERT macros
    // need a void function.
    EXPECT_TRUE(made);
    if (!made) return false;
    ClientServerSetup setup = PurveyorServerSetup();
    setup.serverConfig = "(Test)\nClock = " + server.Runtime().dir() + "/clock\n";
    const bool started = server.Start(setup, 1);
    EXPECT_TRUE(started) << server.Errors();
    if (!started) return false;
    InstallPurveyorClientFiles();
    RegisterPurveyorSerials();
    return true;
}

void StopSerialsServer(ClientServerFixture &server) {
    UnregisterPurveyorSerials();
    // Requests are deleted while the server is still up; it is stopped before it is removed.
    RequestRegistry::DeleteAll();
    server.Stop();
    server.Remove();
    RemovePurveyorClientFiles();
}

std::string SentRequest(const char *buffer) {
    std::string code(buffer, 5), action(buffer + 10, 10);
    // An action of blanks only gives npos, and npos + 1 is 0, so the whole text is erased.
    // "CHK-ALL" followed by three blanks becomes "CHK-ALL".
    action.erase(action.find_last_not_of(' ') + 1);
    return code + " " + action;
}

int CountSent(const std::vector<std::string> &sent, const std::string &prefix) {
    int n = 0;
    for (const std::string &s : sent) n += s.rfind(prefix, 0) == 0;
    return n;
}

void PressButton(UiApp &app, ABaseFormView &view, int id) {
    app.Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0);
}

void CatchSerialLog(UiTestDriver &driver, std::vector<std::string> *caught) {
    // The callback runs later, when the dialog opens, so the vector must outlive this call. A list
    // of n lines gives n + 1 entries, the caption first; without the list box the vector is left
    // empty.
    driver.OnNextModal([caught](UiTestDriver &d) {
        auto *box = dynamic_cast<AListBox *>(d.Control(SerialArriveLogDlg::kList));
        caught->clear();
        if (box) {
            caught->push_back(box->CaptionLine());
            for (int i = 0; i < box->Count(); ++i) {
                std::string line;
                box->GetLine(&line, i);
                caught->push_back(line);
            }
        }
        d.Press(IDCANCEL);
    });
}
