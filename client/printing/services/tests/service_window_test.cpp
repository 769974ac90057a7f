// The batch-service dialog's window through the headless back end against a loopback peer of
// recorded replies: the rows and run-time options made, the layout, "OnLine", a field error
// shown in the bubble on the hour edit, the library switch and the submission it sends.
#include "client/printing/services/service_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/buttons.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/masked_edit.h"
#include "client/frame/frame_services.h"
#include "client/frame/main_frame.h"
#include "client/frame/services_history.h"
#include "client/printing/services/service_history_dialog.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/printing/services/tests/service_replies.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

namespace {

const char *kDefinition =
    "<?xml version=\"1.0\"?>\n<service>\n<title>Loans</title>\n<proc>p_loans</proc>\n"
    "<allow_online>\n"
    "<control>\n<label>Code</label>\n<edit>\n<argname>a1</argname>\n<char_case>L</char_case>\n</edit>\n</control>\n"
    "<control>\n<radio>\n<label>Kind</label>\n<argname>a2</argname>\n<source>explicit</source>\n"
    "<ritem>\n<value>A</value>\n<display>All</display>\n</ritem>\n"
    "<ritem>\n<value>O</value>\n<display>Open</display>\n</ritem>\n</radio>\n</control>\n"
    "<control>\n<budget_code>\n<label>Budget</label>\n<argname>a5</argname>\n</budget_code>\n</control>\n"
    "<control>\n<expand_drop_down>\n<label>Unit</label>\n<argname>a6</argname>\n<source>SUB-LIBRARY</source>\n"
    "</expand_drop_down>\n</control>\n"
    "<control>\n<u_edit>\n<label>Note</label>\n<argname>a7</argname>\n<default>Grüße</default>\n</u_edit>\n</control>\n"
    "</service>\n";

TEST(ServiceWindow, BuiltLaidOutOnlineFieldErrorAndLibrarySwitch) {
    ReplayedSession session({CodeListReply("L-BIB", "SUB-LIBRARY", {{"MAIN", "Main"}}),
                             CodeListReply("L-BIB", "RUN-TIME-OPTIONS", {{"1", "Now"}, {"2", "At night"}}),
                             CodeListReply("L-BIB", "PASS-LIBRARY", {{"L-BIB", "Library"}, {"L-TWO", "Branch"}}),
                             SubmissionReply("p_loans", 20, 102, "Hour out of range", {"one", "O", "", "", "B7"}),
                             CodeListReply("L-TWO", "SUB-LIBRARY", {{"BR1", "Branch one"}, {"BR2", "Branch two"}}),
                             CodeListReply("L-TWO", "RUN-TIME-OPTIONS", {{"1", "Now"}}),
                             SubmissionReply("p_loans", 0, 0, "", {"one", "O", "", "", "B7"})});
    ASSERT_TRUE(session.Ready());
    PrintRoots roots;
    UseWindowFiles(roots, KV_SOURCE_DIR, "[General]\nTargets=PRN-A, PRN B ,,PRN-C\n");
    const std::string path = roots.path() + "/loans.xml";
    WriteText(path, kDefinition);
    // Both libraries at the peer.
    std::string address;
    ASSERT_TRUE(RequestDirectory()->GetServerAddress("L-BIB", address));
    auto name = [](const std::string &text) { return text + std::string(31 - text.size(), ' '); };
    WriteText(roots.path() + "/install/vembacom/tab/library.ini",
              name("Library") + "L-BIB " + address + "\n" + name("Branch") + "L-TWO " + address + "\n");
    LibraryDirectory directory;
    SetRequestDirectory(&directory);
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    AServiceDlg dlg(nullptr, "L-BIB", "", path, "", "/srv/services/loans.xml", "", false);
    ASSERT_TRUE(driver.Open(dlg));
    EXPECT_EQ(dlg.Text(), "Loans - L-BIB");

    // Rows: a label and its controls; the budget edit with its picker button 731 beside it.
    ASSERT_NE(dlg.RowLabel(0), nullptr);
    EXPECT_EQ(dlg.RowLabel(0)->Text(), "Code");
    const UiWindow *code = dlg.WindowsOf(0, 0).input;
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Rect().left, 110 + 15);
    EXPECT_EQ(dlg.RowLabel(0)->Rect().left, 10);
    EXPECT_EQ(code->Rect().top, 24 + 15);
    const ServiceWindows &radio = dlg.WindowsOf(1, 0);
    ASSERT_EQ(radio.items.size(), 2u);
    EXPECT_TRUE(radio.items[0]->Style() & UI_GROUP);
    EXPECT_EQ(radio.items[0]->Check(), 1);  // no default: the first
    const ServiceWindows &budget = dlg.WindowsOf(2, 0);
    ASSERT_NE(budget.button, nullptr);
    EXPECT_EQ(budget.button->Id(), 731);
    EXPECT_EQ(budget.button->Rect().left, budget.input->Rect().right + 1);

    // Run-time options below the rows: the lists as Server listed them, the print targets of
    // [General] Targets after an empty first entry.
    ASSERT_NE(dlg.RunTimeList(), nullptr);
    EXPECT_GT(dlg.RunTimeList()->Rect().top, budget.input->Rect().bottom);
    EXPECT_EQ(dlg.RunTimeList()->Items().size(), 2u);
    ASSERT_NE(dlg.PrintTargets(), nullptr);
    EXPECT_EQ(dlg.PrintTargets()->Items(), (std::vector<std::string>{"", "PRN-A", "PRNB", "PRN-C"}));
    EXPECT_EQ(dlg.LibraryList()->Id(), 8001);

    // The right-hand column: OK, ViewHistory, Cancel, Help, the two checks, 5 apart.
    const UiWindow *ok = dlg.Item(IDOK), *view = dlg.Item(AServiceDlg::kViewHistory);
    EXPECT_EQ(view->Rect().top, ok->Rect().bottom + 5);
    EXPECT_EQ(view->Rect().left, ok->Rect().left);
    EXPECT_TRUE(driver.Checked(AServiceDlg::kAddToHistory));
    EXPECT_FALSE(driver.Enabled(AServiceDlg::kViewHistory));  // no history file
    EXPECT_FALSE(driver.Enabled(AServiceDlg::kHelpButton));    // no help page
    EXPECT_TRUE(dlg.Item(AServiceDlg::kOnLine)->Visible());

    // Made smaller than its buttons' column and two labels, it keeps that width and five
    // buttons' height.
    const UiRect before = dlg.Rect();
    dlg.Move({before.left, before.top, before.left + 50, before.top + 50});
    const int bw = dlg.Item(IDCANCEL)->Rect().Width(), bh = dlg.Item(IDCANCEL)->Rect().Height();
    EXPECT_EQ(dlg.Rect().Width(), bw + 2 * 110 + 16 + 35);
    EXPECT_EQ(dlg.Rect().Height(), 5 * (bh + 5) + 16 + 24 + 20);
    dlg.Move(before);
    EXPECT_EQ(code->Rect().left, 110 + 15);

    // The first slot's control takes the focus after half a second.
    app.AdvanceClock(500);
    EXPECT_EQ(app.Focus(), code);

    // OnLine disables the run-time list and the hour edit, and enables them again.
    driver.Press(AServiceDlg::kOnLine);
    EXPECT_FALSE(dlg.RunTimeList()->Enabled());
    EXPECT_FALSE(dlg.HourEdit()->Enabled());
    driver.Press(AServiceDlg::kOnLine);
    EXPECT_TRUE(dlg.HourEdit()->Enabled());

    // A rejected hour: the reply's values in the controls, the hour edit focused with the text
    // in the bubble beside it; Escape hides only the bubble.
    driver.TypeInto(code->Id(), "oNE");
    EXPECT_EQ(code->Text(), "one");  // the edit's lower case
    driver.Press(radio.items[1]->Id());
    driver.TypeInto(budget.input->Id(), "B7");
    driver.TypeInto(dlg.HourEdit()->Id(), "9x");
    EXPECT_EQ(dlg.HourEdit()->Text(), "9");  // digits only
    driver.TypeInto(dlg.HourEdit()->Id(), "99");
    driver.Press(IDOK);
    EXPECT_EQ(app.Focus(), dlg.HourEdit());
    EXPECT_TRUE(dlg.Bubble().Visible());
    EXPECT_EQ(dlg.Bubble().Message(), "Hour out of range");
    EXPECT_EQ(radio.items[1]->Check(), 1);
    driver.PressKey(VK_ESCAPE);
    EXPECT_FALSE(dlg.Bubble().Visible());
    EXPECT_TRUE(dlg.Exists() && dlg.Visible());

    // Another library in 8001: the caption's code, the run-time options reloaded for it, and
    // the submission goes there.
    driver.ClickListLine(AServiceDlg::kLibraryList, 1);
    EXPECT_EQ(dlg.Text(), "Loans - L-TWO");
    EXPECT_EQ(dlg.Library(), "L-TWO");
    EXPECT_EQ(dlg.RunTimeList()->Items().size(), 1u);
    const UiWindow *unit = dlg.WindowsOf(3, 0).input;
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Items().size(), 3u);  // the empty line and the new library's two units
    driver.TypeInto(dlg.HourEdit()->Id(), "");
    // Accepted; without a main frame there is no history to add to: the box, and the dialog
    // closes all the same.
    driver.ExpectBox("The submission in L-TWO of p_loans cannot be added to the history.", IDOK);
    driver.Press(IDOK);
    EXPECT_FALSE(dlg.Visible());
    SetRequestDirectory(nullptr);
    session.Close();

    const std::vector<std::string> &requests = session.Requests();
    ASSERT_EQ(requests.size(), 7u);
    // The library-bound list and the run-time options asked for again, of the new library.
    for (size_t i : {4, 5}) EXPECT_NE(requests[i].substr(0, 2255).find("L-TWO"), std::string::npos) << i;
    EXPECT_NE(requests[4].find("SUB-LIBRARY"), std::string::npos);
    EXPECT_NE(requests[4].substr(2255 + 40, 100).find("L-TWO"), std::string::npos);  // its sub-library
    EXPECT_NE(requests[5].find("RUN-TIME-OPTIONS"), std::string::npos);
    EXPECT_NE(requests[6].substr(0, 2255).find("L-TWO"), std::string::npos);
    // The parameters by position: 1, 2 and 5, the empty 3 and 4, the checked radio's value.
    const std::string values = Pad("one", 1000) + Pad("O", 1000) + Pad("", 2000) + Pad("B7", 1000);
    EXPECT_EQ(requests[3].substr(2255 + 30 + 100 + 4 + 20, 5000), values);
    EXPECT_EQ(requests[3].substr(2255 + 30 + 100 + 4 + 20 + 6000, 1000), Pad("Grüße", 1000));  // the Unicode edit
    // Run-time option 1 (the list's first entry, selected), hour 99, no online run.
    EXPECT_EQ(requests[3].substr(2255 + 30 + 100, 4), "N199");
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    EXPECT_EQ(requests[6].size(), 52409u);
}

} // namespace

namespace {

// The dialog as the main frame opens it through the maker the services layer installs: the
// caption, the local files gone when it closes, message 1330 ending it, and an accepted
// submission recorded in the frame's history of the library.
TEST(ServiceWindow, OpenedByTheFrameClosedByMessage1330AndRecorded) {
    ReplayedSession session({CodeListReply("L-BIB", "SUB-LIBRARY", {{"MAIN", "Main"}}),
                             CodeListReply("L-BIB", "RUN-TIME-OPTIONS", {{"1", "Now"}}),
                             CodeListReply("L-BIB", "PASS-LIBRARY", {{"L-BIB", "Library"}}),
                             SubmissionReply("p_loans", 0, 0, "", {"one", "A", "", "", "B7", "", "Grüße"}),
                             CodeListReply("L-BIB", "SUB-LIBRARY", {{"MAIN", "Main"}}),
                             CodeListReply("L-BIB", "RUN-TIME-OPTIONS", {{"1", "Now"}}),
                             CodeListReply("L-BIB", "PASS-LIBRARY", {{"L-BIB", "Library"}}),
                             CodeListReply("L-BIB", "SUB-LIBRARY", {{"MAIN", "Main"}}),
                             CodeListReply("L-BIB", "RUN-TIME-OPTIONS", {{"1", "Now"}}),
                             CodeListReply("L-BIB", "PASS-LIBRARY", {{"L-BIB", "Library"}})});
    ASSERT_TRUE(session.Ready());
    PrintRoots roots;
    UseWindowFiles(roots, KV_SOURCE_DIR);
    std::string address;
    ASSERT_TRUE(RequestDirectory()->GetServerAddress("L-BIB", address));
    WriteText(roots.path() + "/install/vembacom/tab/library.ini",
              "Library" + std::string(24, ' ') + "L-BIB " + address + "\n");
    LibraryDirectory directory;
    SetRequestDirectory(&directory);
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    AMDIMainFrame frame(nullptr, 7101);
    ASSERT_TRUE(frame.CreateFrame({0, 0, 1000, 700}));
    app.SetMainWindow(&frame);
    InstallServiceDialog();

    int made = 0;
    auto files = [&](bool from_history) {
        FrameServiceFiles f;
        f.library = "L-BIB";
        ++made;
        f.xml_path = roots.path() + "/loans" + std::to_string(made) + ".xml";
        f.page_path = roots.path() + "/loans" + std::to_string(made) + ".htm";
        WriteText(f.xml_path, kDefinition);
        WriteText(f.page_path, "<html><body>Loans</body></html>\n");
        f.server_xml = "/srv/services/loans.xml";
        f.server_page = "/srv/services/loans.htm";
        f.from_history = from_history;
        return f;
    };
    const FrameServiceFiles first = files(false);
    auto *dlg = dynamic_cast<AServiceDlg *>(frame.OpenServiceDialog(first));
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->Visible());
    EXPECT_EQ(dlg->Text(), "Loans - L-BIB");
    EXPECT_TRUE(dlg->Item(AServiceDlg::kHelpButton)->Enabled());
    EXPECT_EQ(dlg->Item(AServiceDlg::kAddToHistory)->Check(), 1);

    // OK: accepted, recorded in the library's history, closed; the frame forgets it on 1330.
    dlg->WindowsOf(0, 0).input->SetText("one");
    app.Click(dlg->Item(IDOK));
    app.RunUntilIdle();
    EXPECT_EQ(frame.ServiceDialog(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(first.xml_path));
    EXPECT_FALSE(std::filesystem::exists(first.page_path));
    ASSERT_NE(frame.History(), nullptr);
    const std::string text = ReadText(frame.History()->Path());
    EXPECT_NE(text.find("<param>one,A,,,B7,,Gr"), std::string::npos) << text;
    // The frame's history shows through the runner the services layer installed.
    size_t lines = 0;
    driver.OnNextModal([&](UiTestDriver &d) {
        lines = d.ListLines(SrvHistoryDlg::kList).size();
        d.Press(IDCANCEL);
    });
    frame.History()->ShowHistory(&frame, "");
    EXPECT_EQ(lines, 1u);

    // From the history: "AddToHistory" unchecked. It replaces an open dialog, which the frame
    // closes and deletes itself; Cancel closes it as the others.
    FrameServiceDialog *replaced = frame.OpenServiceDialog(files(false));
    ASSERT_NE(replaced, nullptr);
    replaced->Close();  // as the frame closes the dialog it replaces: no 1330 for it
    app.RunUntilIdle();
    EXPECT_EQ(frame.ServiceDialog(), replaced);
    dlg = dynamic_cast<AServiceDlg *>(frame.OpenServiceDialog(files(true)));
    ASSERT_NE(dlg, nullptr);
    app.RunUntilIdle();
    EXPECT_EQ(frame.ServiceDialog(), dlg);
    EXPECT_EQ(dlg->Item(AServiceDlg::kAddToHistory)->Check(), 0);
    app.Click(dlg->Item(IDCANCEL));
    app.RunUntilIdle();
    EXPECT_EQ(frame.ServiceDialog(), nullptr);
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    EXPECT_TRUE(app.ShownBoxes().empty());
    UninstallServiceDialog();
    frame.Destroy();
    SetRequestDirectory(nullptr);
    session.Close();
}

} // namespace

namespace {

// A definition taller than the screen: the dialog takes the work area's height and scrolls;
// a field error on the last row scrolls that row into view before the bubble shows.
TEST(ServiceWindow, ATallDefinitionScrollsAndAFieldErrorIsScrolledIntoView) {
    std::string rows;
    for (int i = 1; i <= 40; ++i)
        rows += "<control>\n<label>Field " + std::to_string(i) + "</label>\n<edit>\n<argname>a" +
                std::to_string(i) + "</argname>\n</edit>\n</control>\n";
    ReplayedSession session({CodeListReply("L-BIB", "RUN-TIME-OPTIONS", {{"1", "Now"}}),
                             CodeListReply("L-BIB", "PASS-LIBRARY", {{"L-BIB", "Library"}}),
                             SubmissionReply("p_tall", 20, 40, "Not so", {})});
    ASSERT_TRUE(session.Ready());
    PrintRoots roots;
    UseWindowFiles(roots, KV_SOURCE_DIR);
    const std::string path = roots.path() + "/tall.xml";
    WriteText(path, "<?xml version=\"1.0\"?>\n<service>\n<title>Tall</title>\n<proc>p_tall</proc>\n" + rows +
                        "</service>\n");
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    AServiceDlg dlg(nullptr, "L-BIB", "", path, "", "/srv/services/tall.xml", "", false);
    ASSERT_TRUE(driver.Open(dlg));
    const UiRect work = app.Backend().WorkAreaOf(dlg);
    EXPECT_GT(dlg.NeededRect().Height(), work.Height());
    EXPECT_EQ(dlg.Rect().top, work.top);
    EXPECT_EQ(dlg.Rect().Height(), work.Height());
    EXPECT_GT(dlg.VerticalMaximum(), 0);
    EXPECT_EQ(dlg.VerticalPosition(), 0);
    const UiWindow *last = dlg.WindowsOf(39, 0).input;
    ASSERT_NE(last, nullptr);
    EXPECT_GT(last->Rect().bottom, dlg.ClientRect().bottom);

    driver.Press(IDOK);
    EXPECT_GT(dlg.VerticalPosition(), 0);
    EXPECT_LE(last->Rect().bottom, dlg.ClientRect().bottom - 15);
    EXPECT_EQ(app.Focus(), last);
    EXPECT_TRUE(dlg.Bubble().Visible());
    EXPECT_EQ(dlg.Bubble().Message(), "Not so");
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    session.Close();
}

} // namespace

namespace {

// A definition that fails to load: the box names the file and the line, the dialog closes and
// its local copy goes; nothing is asked of the server.
TEST(ServiceWindow, ADefinitionThatFailsShowsItsLineAndCloses) {
    PrintRoots roots;
    UseWindowFiles(roots, KV_SOURCE_DIR);
    const std::string path = roots.path() + "/bad.xml";
    WriteText(path, "<?xml version=\"1.0\"?>\n<service>\n<control>\n<edit>\n<argname>a60</argname>\n</edit>\n"
                    "</control>\n</service>\n");
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    driver.ExpectBox(path + " cannot be read at the line: <argname>a60</argname>", IDOK);
    AServiceDlg dlg(nullptr, "L-BIB", "", path, "", "/srv/services/bad.xml", "", false);
    driver.Open(dlg);
    EXPECT_FALSE(dlg.Visible());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(dlg.RunTimeList(), nullptr);
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    for (const auto &t : driver.Unmet()) ADD_FAILURE() << "box not shown: " << t;
}

} // namespace

namespace {

// A definition of the administration library that ignores the print id: the dialog's library
// is the administration library; three run-time lines, no print-target list; a rejected print
// target (103) then names nothing and shows nothing.
TEST(ServiceWindow, IgnoredPrintIdHasNoTargetListAndIgnores103) {
    ReplayedSession session({CodeListReply("L-BIB", "RUN-TIME-OPTIONS", {{"1", "Now"}}),
                             CodeListReply("L-BIB", "PASS-LIBRARY", {{"L-BIB", "Library"}}),
                             SubmissionReply("p_plain", 20, 103, "No printer", {"x"})});
    ASSERT_TRUE(session.Ready());
    PrintRoots roots;
    UseWindowFiles(roots, KV_SOURCE_DIR);
    const std::string path = roots.path() + "/plain.xml";
    WriteText(path, "<?xml version=\"1.0\"?>\n<service>\n<title>Plain</title>\n<proc>p_plain</proc>\n"
                    "<admin_library>Y</admin_library>\n"
                    "<ignore_print_id>\n<control>\n<edit>\n<argname>a1</argname>\n</edit>\n</control>\n"
                    "<control>\n<date_time>\n<argname>a2</argname>\n<value>CURRENT-D1</value>\n</date_time>\n"
                    "<date_time>\n<argname>a3</argname>\n<time_style>Y</time_style>\n<value>1230</value>\n"
                    "</date_time>\n</control>\n"
                    "<control>\n<expand_checkbox>\n<argname>a4</argname>\n<source>explicit</source>\n"
                    "<cbitem>\n<value>X</value>\n<display>Ex</display>\n</cbitem>\n"
                    "<cbitem>\n<value>Y</value>\n<display>Why</display>\n</cbitem>\n"
                    "</expand_checkbox>\n</control>\n"
                    "</service>\n");
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    // The definition asks for the administration library: the service runs there.
    AServiceDlg dlg(nullptr, "L-OLD", "L-BIB", path, "", "/srv/services/plain.xml", "", false);
    ASSERT_TRUE(driver.Open(dlg));
    EXPECT_EQ(dlg.Text(), "Plain - L-BIB");
    EXPECT_EQ(dlg.PrintTargets(), nullptr);
    EXPECT_FALSE(dlg.Item(AServiceDlg::kOnLine)->Visible());  // no <allow_online>
    // The date edit (with its calendar button) and the time edit show the definition's values.
    auto *date = dynamic_cast<ADateEdit *>(dlg.WindowsOf(1, 0).input);
    ASSERT_NE(date, nullptr);
    EXPECT_NE(date->Button(), nullptr);
    const std::string yesterday = dlg.Rows()[1].controls[0].initial;
    EXPECT_EQ(yesterday.size(), 8u);
    EXPECT_EQ(date->GetDate(), yesterday);
    // The check list of explicit entries after its "All" line: with "All" unticked the ticked
    // entry's code is the value.
    auto *checks = dynamic_cast<AExp_ListCtrl *>(dlg.WindowsOf(2, 0).input);
    ASSERT_NE(checks, nullptr);
    const int why = checks->LineCount() - 1;
    EXPECT_EQ(checks->Items().at(static_cast<size_t>(why)), "Why");
    EXPECT_TRUE(checks->IsTicked(0));
    checks->SetTicked(0, false);
    checks->SetTicked(why, true);
    driver.Press(IDOK);
    EXPECT_EQ(dlg.FieldError().target, ServiceFieldError::None);
    EXPECT_FALSE(dlg.Bubble().Visible());
    EXPECT_TRUE(dlg.Visible());
    EXPECT_TRUE(app.ShownBoxes().empty());
    session.Close();
    ASSERT_EQ(session.Requests().size(), 3u);
    const std::string values = session.Requests()[2].substr(2255 + 30 + 100 + 4 + 20, 4000);
    EXPECT_EQ(values, Pad("", 1000) + Pad(yesterday, 1000) + Pad("1230", 1000) + Pad("Y", 1000));
}

} // namespace
