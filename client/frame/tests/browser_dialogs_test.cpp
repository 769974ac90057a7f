// The print browser and the browser dialog through the headless back end: a list's printout
// printed through the print browser (its PDF read by pdftotext, the print command's arguments
// recorded by a script), a document that never loads, the browser dialog's two modes, its
// address rules and the stop button following the download events; the picture control's
// local names and its default image.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/controls/list_box.h"
#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/picture.h"
#include "client/frame/tests/frame_support.h"
#include "client/ui/backend.h"
#include "client/ui/print.h"

namespace fs = std::filesystem;

namespace {

// Prints, browses and previews small pages written to the test folder, with the print command
// replaced by a script whose recorded arguments show whether and how a print ran. The fixture sets
// up the script, the settings and a main window before a test makes its browser, and afterwards
// takes back the loading hold, the installed printer and the print browser. Answers to boxes and
// file choosers are queued before the call that needs them, because that call waits for the
// answer. List rows are built from segments that carry their own length.
std::string Segment(const std::string &text) {
    char head[16];
    // The length counts the 13 characters of the head as well as the text. "Row 1" has 5, so the
    // segment is "0018050L01C01Row 1". The 16 bytes hold the head and its terminator as long as
    // the length needs no more than six digits.
    std::snprintf(head, sizeof head, "%04zu050L01C01", text.size() + 13);
    return head + text;
}

// Gives each test a recording print command, a temporary folder setting and a main window of 800
// by 600.
class Browsers : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        CopySourceInstall();
        log = root + "/lp.args";
        std::string script = root + "/lp.sh";
        // The shell repeats the printf format for each argument, so every argument gets its own
        // line. The file is rewritten on each run and therefore holds the last print only.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log << "'\n";
        ::chmod(script.c_str(), 0755);
        WriteCommonSetting("Print", "LpCommand", script.c_str());
        WriteCommonSetting("Main", "TempDir", (root + "/tmp").c_str());
        main.Create(nullptr, 1, {100, 50, 900, 650}, "Main");
        app->SetMainWindow(&main);
    }
    // The loading hold and the HTML printer outlast a single test and are reset here. The print
    // browser and main window go before the base fixture takes down its part.
    void TearDown() override {
        AWebBrowser2::HoldLoading(false);
        SetHtmlPrinter(nullptr);
        DropPrintBrowser();
        main.Destroy();
        FrameTest::TearDown();
    }
    std::string Page(const std::string &name, const std::string &body) {
        std::string path = root + "/" + name;
        std::ofstream(path) << "<html><body>" << body << "</body></html>";
        return path;
    }
    std::string log;
    UiWindow main;
};

TEST_F(Browsers, AListPrintoutReachesThePrinterThroughThePrintBrowser) {
    WriteCommonSetting("Print", "Printer", "LASER");
    // Must be done before PrintHtml, which reaches the print browser through the printer installed
    // here.
    InstallPrintBrowserPrinting();
    UiWindow host;
    host.Create(nullptr, 2, {0, 0, 600, 400});
    AListBox list(&host, 100, false, true);
    list.DisableCaption();
    list.Create(&host, 100, {0, 0, 500, 300});
    list.SetupControl();
    // The closing "B" keeps "Cell 1B" from matching "Cell 10B". In the search below, the blank
    // after "Row 1" does the same for "Row 10".
    for (int i = 1; i <= 100; ++i)
        list.AddLine("002L" + Segment("Row " + std::to_string(i)) + Segment("Cell " + std::to_string(i) + "B"));
    ASSERT_TRUE(list.PrintHtml());
    std::string args = ReadAll(log);
    ASSERT_EQ(args.substr(0, 9), "-d\nLASER\n");
    // Skips the 9 characters of "-d\nLASER\n" and leaves out the final newline, hence size minus
    // 10. What remains is the path of the PDF.
    std::string pdf = args.substr(9, args.size() - 10);
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + root + "/list.txt'").c_str()), 0);
    std::string text = ReadAll(root + "/list.txt");
    for (const char *cell : {"Row 1 ", "Cell 1B", "Row 50", "Cell 100B"})
        EXPECT_NE(text.find(cell), std::string::npos) << cell;

    // The same printer keeps its print browser; another printer gets a new one.
    APrintBrowserDlg *first = PrintBrowserFor("LASER");
    EXPECT_EQ(PrintBrowserFor("LASER"), first);
    APrintBrowserDlg *other = PrintBrowserFor("INKJET");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->SelectedPrinter(), "INKJET");
    EXPECT_FALSE(other->Visible());
    fs::remove(list.LastPrintout());
    host.Destroy();
}

TEST_F(Browsers, ADocumentThatNeverLoadsShowsTheFailureAfterTheTimeoutAndPrintsNothing) {
    WriteCommonSetting("Print", "LoadTimeout", "5");
    APrintBrowserDlg *browser = PrintBrowserFor("");
    ASSERT_NE(browser, nullptr);
    int64_t start = app->Now();
    driver->ExpectBox("The page http://127.0.0.1:1/never did not load", IDOK);
    EXPECT_FALSE(browser->PrintUrl("http://127.0.0.1:1/never", 0, 0, "LASER"));
    // The setting is in seconds and the clock in milliseconds, so 5 becomes exactly 5000.
    EXPECT_EQ(app->Now() - start, 5000);
    // Only the script creates the log, so its absence shows that the print command never ran.
    EXPECT_FALSE(fs::exists(log));
    // The printer passed to PrintUrl does not replace the one the browser was made for.
    EXPECT_EQ(browser->SelectedPrinter(), "");
}

TEST_F(Browsers, ThePrintWaitsOnThePumpUntilTheDocumentHasLoaded) {
    std::string page = Page("late.html", "Late page");
    APrintBrowserDlg *browser = PrintBrowserFor("");
    // The hold is static and must be on before PrintUrl; otherwise the local page could finish
    // loading before the timer matters.
    AWebBrowser2::HoldLoading(true);
    // The document loads three seconds on, through a timer the wait lets run.
    UiWindow timer_owner;
    timer_owner.Create(nullptr, 3, {0, 0, 1, 1});
    timer_owner.On(UI_TIMER, [&](const UiEvent &) {
        // Stops the timer at its first tick, so loading is completed once.
        app->KillTimer(&timer_owner, 1);
        browser->Browser()->CompleteLoading();
        return 0;
    });
    app->SetTimer(&timer_owner, 1, 3000);
    int64_t start = app->Now();
    EXPECT_TRUE(browser->PrintUrl(page, 0, 0, "LASER"));
    // The wait ends at the tick that completes the loading, not at the load timeout.
    EXPECT_EQ(app->Now() - start, 3000);
    EXPECT_EQ(ReadAll(log), "-d\nLASER\n" + browser->Browser()->LastPdf() + "\n");
    // Kind 4 saves instead of printing.
    AWebBrowser2::HoldLoading(false);
    // Removes the log of the first print, so that finding none below proves that saving printed
    // nothing.
    fs::remove(log);
    app->QueueChooserAnswer(root + "/saved.html");
    EXPECT_TRUE(browser->PrintUrl(page, 0, APrintBrowserDlg::kSaveAs, "LASER"));
    EXPECT_EQ(ReadAll(root + "/saved.html"), "<html><body>Late page</body></html>");
    EXPECT_FALSE(fs::exists(log));
    timer_owner.Destroy();
}

TEST_F(Browsers, BrowserModeKeepsTheAddressAndItsToolbarFollowsTheBrowser) {
    std::string a = Page("a.html", "A"), b = Page("b.html", "B");
    ABrowserDlg dlg(&main, "file://" + a, 0);
    int end = driver->RunModal(dlg, &main, [&](UiTestDriver &d) {
        EXPECT_EQ(dlg.Text(), "Browser");
        EXPECT_EQ(dlg.Rect(), main.Rect());  // "Center": the main window's area
        EXPECT_EQ(d.Text(ABrowserDlg::kAddress), "file://" + a);
        EXPECT_FALSE(d.Control(ABrowserDlg::kCloseAll)->Visible());
        ASSERT_NE(dlg.Toolbar(), nullptr);
        UiWindow *stop = dlg.Toolbar()->FindChild(ABrowserDlg::kStop);
        UiWindow *back = dlg.Toolbar()->FindChild(ABrowserDlg::kBack);
        EXPECT_FALSE(stop->Enabled());
        EXPECT_FALSE(back->Enabled());

        // Emptied and Go: the current address comes back.
        d.TypeInto(ABrowserDlg::kAddress, "");
        static_cast<VembaEdit *>(d.Control(ABrowserDlg::kAddress))->SetText("");
        d.Press(ABrowserDlg::kGo);
        EXPECT_EQ(d.Text(ABrowserDlg::kAddress), "file://" + a);
        // A typed address and Enter in the field navigates.
        static_cast<VembaEdit *>(d.Control(ABrowserDlg::kAddress))->SetText("");
        d.TypeInto(ABrowserDlg::kAddress, b);
        d.PressKey(VK_RETURN);
        EXPECT_EQ(dlg.Browser()->DocumentPath(), b);
        EXPECT_EQ(dlg.Address(), b);
        EXPECT_TRUE(back->Enabled());
        d.Press(ABrowserDlg::kBack);
        EXPECT_EQ(dlg.Browser()->DocumentPath(), a);
        EXPECT_TRUE(dlg.Toolbar()->FindChild(ABrowserDlg::kForward)->Enabled());

        // The stop button follows the download events.
        AWebBrowser2::HoldLoading(true);
        d.Press(ABrowserDlg::kRefresh);
        EXPECT_TRUE(stop->Enabled());
        dlg.Browser()->CompleteLoading();
        EXPECT_FALSE(stop->Enabled());
        // A second pending load, this time ended by the stop button instead of by completion.
        d.Press(ABrowserDlg::kRefresh);
        EXPECT_TRUE(stop->Enabled());
        d.Press(ABrowserDlg::kStop);
        EXPECT_FALSE(stop->Enabled());
        AWebBrowser2::HoldLoading(false);
        d.Press(IDOK);
    });
    EXPECT_EQ(end, IDOK);
}

TEST_F(Browsers, DownloadCompleteShowsTheLocationByTheAddressRules) {
    std::string a = Page("a.html", "A");
    ABrowserDlg dlg(&main, a, 0);
    ASSERT_TRUE(driver->Open(dlg, &main));
    struct Case {
        const char *url, *name;
        int state;
        const char *shown;
    } cases[] = {
        {"http:///", "Start", 4, "http://"},
        {"http://library.example/", "Catalogue", 4, "http://library.example"},
        {"http://library.example/a", "Catalogue", 4, "http://library.example/a"},
        {"http://other.example/", "Cannot find server", 4, "http://library.example/a"},  // kept
        {"http://other.example/", "Other", 1, "http://library.example/a"},               // not loaded
    };
    UiWindow *stop = dlg.Toolbar()->FindChild(ABrowserDlg::kStop);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // Enabled by hand for each row, so the check below shows that the handler turns it off
        // even when the address is refused.
        stop->Enable(true);
        dlg.Browser()->SetLocation(c.url, c.name);
        dlg.Browser()->SetReadyState(c.state);
        dlg.OnDownloadComplete();
        EXPECT_EQ(driver->Text(ABrowserDlg::kAddress), c.shown);
        EXPECT_EQ(dlg.Address(), c.shown);
        EXPECT_FALSE(stop->Enabled());
    }
    // The dialog was opened without a modal run, so the test ends it itself.
    dlg.EndDialog(IDCANCEL);
}

TEST_F(Browsers, PreviewModePrintsStaysOpenAndClosesAllWithEight) {
    std::string page = Page("preview.html", "Preview text");
    ABrowserDlg dlg(&main, "file://" + page, 1);
    int end = driver->RunModal(dlg, &main, [&](UiTestDriver &d) {
        EXPECT_EQ(dlg.Text(), "Preview");
        EXPECT_EQ(dlg.Toolbar(), nullptr);
        for (int id : {ABrowserDlg::kAddressLabel, 9, ABrowserDlg::kAddress, ABrowserDlg::kGo, ABrowserDlg::kSeparator})
            EXPECT_FALSE(d.Control(id)->Visible()) << id;
        EXPECT_EQ(d.Text(IDOK), "Print");
        EXPECT_EQ(d.Text(IDCANCEL), "Close");
        EXPECT_EQ(d.Text(ABrowserDlg::kCloseAll), "Close all");
        // The buttons below the browser: Print at a quarter, Close in the middle, Close all at
        // three quarters.
        UiRect w = dlg.ClientRect(), r = dlg.Browser()->Rect(), close = d.Control(IDCANCEL)->Rect();
        // In a client area 800 wide, Print starts at 200 and Close all ends at 600. A Close button
        // 80 wide starts at 800 - 400 - 40 = 360, which centres it.
        EXPECT_EQ(d.Control(IDOK)->Rect().left, w.Width() / 4);
        EXPECT_EQ(close.left, w.right - w.Width() / 2 - close.Width() / 2);
        EXPECT_EQ(close.top, r.bottom + 10);
        EXPECT_EQ(d.Control(ABrowserDlg::kCloseAll)->Rect().right, w.right - w.Width() / 4);
        d.ExpectBox("Print the document on the default printer?", IDOK);
        d.Press(IDOK);
        EXPECT_TRUE(fs::exists(log));
        // Here IDOK prints and leaves the dialog open, while in browser mode it ends the dialog.
        EXPECT_FALSE(dlg.Ended());
        d.Press(ABrowserDlg::kCloseAll);
    });
    EXPECT_EQ(end, ABrowserDlg::kEndCloseAll);
    // A fresh dialog, as the first has ended. Close gives IDCANCEL, which lets a caller tell it
    // from Close all.
    ABrowserDlg closed(&main, "file://" + page, 1);
    EXPECT_EQ(driver->RunModal(closed, &main, [](UiTestDriver &d) { d.Press(IDCANCEL); }), IDCANCEL);
}

TEST_F(Browsers, ABrowserWithoutItsToolbarEndsAtOnceWithTwo) {
    // The resource files without the toolbar's template.
    std::string folder = root + "/resources";
    fs::create_directories(folder);
    std::string dialogs = ReadAll(std::string(KV_SOURCE_DIR) + "/client/resources/dialogs.txt");
    // The blank after the number keeps a longer number that starts with 160 from matching.
    size_t at = dialogs.find("DIALOG 160 ");
    ASSERT_NE(at, std::string::npos);
    // Cuts from the template's header through the first "END" after it; the 3 is the length of
    // that word.
    dialogs.erase(at, dialogs.find("END", at) + 3 - at);
    std::ofstream(folder + "/dialogs.txt") << dialogs;
    SetResourceFolder(folder);
    ABrowserDlg dlg(&main, Page("a.html", "A"), 0);
    EXPECT_EQ(dlg.DoModal(&main), IDCANCEL);
    // The resource folder is shared, so later tests need it back. The assertion above can leave
    // the test early only before the folder is switched.
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
}

TEST_F(Browsers, TheScreenHostsMakeTheBrowserAndPictureKinds) {
    ABrowserDlg dlg(&main, "", 1);  // any base dialog registers the picture kind
    struct Case {
        int id, kind;
    } cases[] = {{6601, BDLG_BROWSER}, {6602, BDLG_TAB_BROWSER}, {6603, BDLG_PICTURE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // The test takes a result of zero or more as success.
        ASSERT_GE(dlg.Controls().AddOfKind(c.id, c.kind), 0);
        UiWindow *made = dlg.Controls().GetControl(c.id, c.kind);
        ASSERT_NE(made, nullptr);
        // Both browser kinds yield the same class; only the picture kind gives a different one.
        if (c.kind == BDLG_PICTURE) EXPECT_NE(dynamic_cast<APictureStatic *>(made), nullptr);
        else EXPECT_NE(dynamic_cast<AWebBrowser2 *>(made), nullptr);
    }
}

TEST_F(Browsers, PictureNamesStayPlainAndTheDefaultImageShows) {
    // Only the part after the last slash or backslash counts, so the drive colon in
    // "C:\\pictures\\cover.jpg" does no harm while the one in "a:b.png" empties the name. An empty
    // last part, ".." and a control character give an empty name too.
    struct Case {
        const char *server_path, *name;
    } cases[] = {
        {"/srv/pictures/cover.png", "cover.png"},
        {"/srv/pictures/../../x", "x"},
        {"C:\\pictures\\cover.jpg", "cover.jpg"},
        {"/srv/pictures/..", ""},
        {"/srv/pictures/", ""},
        {"/srv/a:b.png", ""},
        {"/srv/a\x01.png", ""},
        {"cover.gif", "cover.gif"},
    };
    for (const Case &c : cases) EXPECT_EQ(APictureStatic::PlainName(c.server_path), c.name) << c.server_path;

    ASSERT_EQ(std::system(("mkdir -p '" + root + "/install/vembacom/bmp' && convert -size 4x4 xc:blue '" + root +
                           "/install/vembacom/bmp/nopic.bmp'").c_str()), 0);
    APictureStatic picture("nopic.bmp");
    picture.Create(&main, 300, {0, 0, 8, 6});
    // With empty names there is no picture to show, so the default takes its place, and HasPicture
    // counts it as a picture.
    picture.SetPicture("", "", 0);
    ASSERT_TRUE(picture.HasPicture());
    EXPECT_TRUE(picture.DefaultShown());
    app->Paint(&picture);
    const auto &ops = PainterOf(picture).Ops();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().what, "image");
    ASSERT_NE(ops.back().image, nullptr);
    // The 4 by 4 image fills the 8 by 6 control, so its proportions are not kept.
    EXPECT_EQ(ops.back().image->width, 8);  // stretched over the control
    EXPECT_EQ(ops.back().image->height, 6);
    // Clear removes the default image too and does not bring it back.
    picture.Clear();
    EXPECT_FALSE(picture.HasPicture());
    picture.Destroy();
}

}  // namespace
