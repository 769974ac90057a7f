// The print history browser through the headless back end: the tree of an empty and of a
// filled history, the hour selected at the start, a day emptying the list, Refresh, the
// preview with its address, the option rules through the lists, the designer button and a
// re-print through the recording delivery hooks.
#include "client/printing/history/print_history_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/printing/html_output.h"
#include "client/printing/tests/printing_support.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

// Fixture of all the tests here: a test writes printout files below the history folder of library
// KVL01, opens the dialog on the headless back end and works it through the driver. Files that the
// opening is to find must be stored before Open, because the dialog reads an hour's files once and
// then again only on Refresh. A message box that a test did not announce, or announced in vain,
// fails it in TearDown.
class HistoryDialog : public ::testing::Test {
protected:
    // The order follows the dependencies: the folder is computed from the utility, and the driver
    // is built over the application.
    void SetUp() override {
        UseWindowFiles(roots, KV_SOURCE_DIR);
        PrintHooks hooks;
        hooks.libraryAddress = [](const std::string &, std::string &a) {
            a = "127.0.0.1:1";
            return true;
        };
        utility = std::make_unique<PrintUtility>(hooks);
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        folder = PrintHistoryFolder(*utility, "KVL01");
    }
    // The driver is asked for its box records before it is released, and it goes before the
    // application it refers to. The utility stays until the fixture itself is destroyed, so it
    // outlives both.
    void TearDown() override {
        for (const auto &t : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &t : driver->Unmet()) ADD_FAILURE() << "box not shown: " << t;
        driver.reset();
        app.reset();
    }
    // Day and hour are folder names, eight and two digits, and become the texts of the tree items.
    // The path is returned so that a test can compare it with the path the dialog reports.
    std::string Stored(const std::string &day, const std::string &hour, const std::string &name,
                       const std::string &text) {
        std::string path = folder + "/" + day + "/" + hour + "/" + name;
        WriteText(path, text);
        return path;
    }
    // The items come flattened in tree order, each day directly followed by its hours; the nesting
    // itself is not in the result.
    std::vector<std::string> TreeTexts(const PrintHistory &dlg) const {
        std::vector<std::string> out;
        for (const UiTreeItem &item : dlg.Tree()->TreeItems()) out.push_back(item.text);
        return out;
    }
    // The parent is part of the search because the same hour text can stand under several days.
    // The answer is the item's index, which serves both as a selection and as the parent of a
    // further search; -1 when nothing matches.
    int Item(const PrintHistory &dlg, const std::string &text, int parentItem) const {
        const auto &items = dlg.Tree()->TreeItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == text && items[i].parent == parentItem) return int(i);
        return -1;
    }
    PrintRoots roots{3};
    std::unique_ptr<PrintUtility> utility;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::string folder;
};

std::string Lines(int n) {
    std::string text = "## - PLAIN\n";
    for (int i = 2; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST_F(HistoryDialog, AnEmptyHistoryShowsOnlyItsRoot) {
    PrintHistory dlg(nullptr, *utility, "KVL01");
    ASSERT_TRUE(driver->Open(dlg));
    EXPECT_EQ(TreeTexts(dlg), (std::vector<std::string>{"History"}));
    EXPECT_FALSE(driver->Enabled(PrintHistory::kGo));
    EXPECT_FALSE(driver->Enabled(PrintHistory::kXslCreator));
    EXPECT_EQ(dlg.Text(), "Print history KVL01");
    dlg.Destroy();
}

// One long session on purpose: the later steps depend on the selection and on the hour already
// read by the earlier ones.
TEST_F(HistoryDialog, NewestHourSelectedDaysEmptyTheListAndRefreshRereads) {
    Stored("20261229", "17", "old.plain", "x\n");
    Stored("20261230", "09", "morning.plain", "x\n");
    Stored("20261230", "14", "a.plain", Lines(3));
    Stored("20261230", "14", "b.plain", Lines(25));
    PrintHistory dlg(nullptr, *utility, "KVL01");
    ASSERT_TRUE(driver->Open(dlg));
    // Indices that follow from this order: root 0, day 20261230 is 1, its hours 14 and 09 are 2
    // and 3, day 20261229 is 4 and its hour 17 is 5.
    EXPECT_EQ(TreeTexts(dlg), (std::vector<std::string>{"History", "20261230", "14", "09", "20261229", "17"}));
    int later = Item(dlg, "20261230", PrintHistory::kRoot);
    // The root bold and open; the day of the selection open; the rest closed folders.
    EXPECT_EQ(dlg.Tree()->TreeIcons(), (std::vector<std::string>{"folder", "folder-open"}));
    // Each tuple is bold, expanded and the image index into the two icons above, so 1 is the open
    // folder and 0 the closed one.
    std::vector<std::tuple<bool, bool, int>> looks;
    for (const UiTreeItem &item : dlg.Tree()->TreeItems()) looks.emplace_back(item.bold, item.expanded, item.image);
    EXPECT_EQ(looks, (std::vector<std::tuple<bool, bool, int>>{
                         {true, true, 1}, {false, true, 1}, {false, false, 0}, {false, false, 0},
                         {false, false, 0}, {false, false, 0}}));
    EXPECT_EQ(dlg.Tree()->TreeSelection(), Item(dlg, "14", later));
    ASSERT_EQ(dlg.ShownFiles().size(), 2u);
    EXPECT_EQ(dlg.ShownFiles()[0].name, "b.plain");  // newest first, and selected
    EXPECT_EQ(dlg.CurrentFile(), dlg.ShownFiles()[0].path);
    EXPECT_TRUE(driver->Enabled(PrintHistory::kGo));
    EXPECT_FALSE(driver->Enabled(PrintHistory::kXslCreator));  // a plain printout
    // The preview: ten lines and the dots; three lines and an empty one.
    EXPECT_EQ(dlg.Preview()->Lines().size(), 11u);
    EXPECT_EQ(dlg.Preview()->Lines().back(), "...........");
    dlg.SelectFiles({1});
    EXPECT_EQ(dlg.Preview()->Lines(), (std::vector<std::string>{"## - PLAIN", "line 2", "line 3", ""}));

    // A day: no files, no re-print.
    dlg.SelectTreeItem(later);
    EXPECT_TRUE(dlg.Files()->Items().empty());
    EXPECT_FALSE(driver->Enabled(PrintHistory::kGo));

    // A file added after the hour was shown: there after Refresh.
    int hour = Item(dlg, "14", later);
    // The hour is selected again first, so that its list is filled before c.plain is written.
    dlg.SelectTreeItem(hour);
    Stored("20261230", "14", "c.plain", "## - PLAIN\n## - EMAIL_ADDRESS reader@example.org\nDear reader\n");
    // Leaving for another hour and coming back must not read the folder again; only Refresh does
    // that.
    dlg.SelectTreeItem(Item(dlg, "09", later));
    dlg.SelectTreeItem(hour);
    EXPECT_EQ(dlg.ShownFiles().size(), 2u);  // the hour's files are read once
    driver->Press(PrintHistory::kRefresh);
    ASSERT_EQ(dlg.ShownFiles().size(), 3u);
    // The new file is also the selected one after Refresh, so its header, not that of the file
    // selected before, supplies the address checked next.
    EXPECT_EQ(dlg.ShownFiles()[0].name, "c.plain");
    // Its header's address fills the address field.
    EXPECT_EQ(driver->Text(PrintHistory::kAddress), "reader@example.org");
    EXPECT_EQ(dlg.Options().Address(), "reader@example.org");
    // Refresh on a day reads its hours again.
    Stored("20261230", "16", "d.plain", "x\n");
    dlg.SelectTreeItem(later);
    driver->Press(PrintHistory::kRefresh);
    // Refresh has rebuilt the tree, so indices are looked up anew: hour 16 now takes index 2 and
    // pushes hour 14 to 3.
    later = Item(dlg, "20261230", PrintHistory::kRoot);
    EXPECT_EQ(dlg.Tree()->TreeSelection(), Item(dlg, "16", later));
    dlg.Destroy();
}

// The enabled state of the mail setup and the address depends on two things, the chosen output and
// the number of selected files; the steps change one of them at a time.
TEST_F(HistoryDialog, OptionRulesThroughTheLists) {
    Stored("20261230", "14", "a.plain", "## - PLAIN\n## - EMAIL_ADDRESS reader@example.org\nx\n");
    Stored("20261230", "14", "b.plain", "x\n");
    PrintHistory dlg(nullptr, *utility, "KVL01");
    ASSERT_TRUE(driver->Open(dlg));
    EXPECT_TRUE(driver->Enabled(PrintHistory::kMailSetup));
    EXPECT_TRUE(driver->Enabled(PrintHistory::kAddress));
    EXPECT_EQ(driver->ListLines(PrintHistory::kConfig),
              (std::vector<std::string>{"Print", "Print preview", "Raw XML"}));
    driver->ClickListLine(PrintHistory::kConfig, 1);  // preview
    EXPECT_FALSE(driver->Enabled(PrintHistory::kMailSetup));
    EXPECT_FALSE(driver->Enabled(PrintHistory::kAddress));
    // Back to printing, so that the next check sees the effect of the file count alone.
    driver->ClickListLine(PrintHistory::kConfig, 0);
    dlg.SelectFiles({0, 1});  // two files: the mail setup only
    EXPECT_TRUE(driver->Enabled(PrintHistory::kMailSetup));
    EXPECT_FALSE(driver->Enabled(PrintHistory::kAddress));
    dlg.SelectFiles({0});
    driver->ClickListLine(PrintHistory::kMailSetup, 2);
    EXPECT_EQ(dlg.Options().MailSetup(), MAIL_SETUP_BOTH);
    // Clearing the address selects print.
    driver->FocusOn(PrintHistory::kAddress);
    // Backspace deletes to the left of the caret, so the caret goes to the end first. The loop
    // then presses it 18 times, once for each character of the address.
    driver->PressKey(VK_END);
    for (size_t i = 0; i < std::string("reader@example.org").size(); ++i) driver->PressKey(VK_BACK);
    EXPECT_EQ(driver->Text(PrintHistory::kAddress), "");
    // The rule must reach both the stored option and the line shown in the list, hence the two
    // checks.
    EXPECT_EQ(dlg.Options().MailSetup(), MAIL_SETUP_PRINT);
    EXPECT_EQ(driver->Control(PrintHistory::kMailSetup)->Selection(), 0);
    dlg.Destroy();
}

// The recorder takes the deliveries in place of real output, and its call count shows whether Go
// delivered anything.
TEST_F(HistoryDialog, ReprintAndTheDesignerButton) {
    RecordingOutput output;
    Stored("20261230", "14", "a.plain", "## - PLAIN\nFor the desk\n");
    // The two section elements in this XML are what the scan counts, giving the 2 expected below.
    std::string xml = Stored("20261230", "14", "b.xmlxsl",
                             "## - XML_XSL\n<?xml version=\"1.0\"?>\n<printout>\n<section-01>\n<a>1</a>\n"
                             "</section-01>\n<section-02>\n<b>2</b>\n</section-02>\n</printout>\n");
    PrintHistory dlg(nullptr, *utility, "KVL01");
    std::string designed;
    int sections = 0;
    // Set before the button is pressed, since the default would run the designer modally.
    dlg.runDesigner = [&](const std::string &path, const PrintHistoryXslScan &scan) {
        designed = path;
        sections = scan.sections;
    };
    ASSERT_TRUE(driver->Open(dlg));
    ASSERT_EQ(dlg.ShownFiles()[0].path, xml);
    EXPECT_TRUE(driver->Enabled(PrintHistory::kXslCreator));
    driver->Press(PrintHistory::kXslCreator);
    EXPECT_EQ(designed, xml);
    EXPECT_EQ(sections, 2);
    dlg.SelectFiles({1});
    EXPECT_FALSE(driver->Enabled(PrintHistory::kXslCreator));
    // Preview chosen: Go previews the stored printout; the dialog stays.
    driver->ClickListLine(PrintHistory::kConfig, 1);
    driver->Press(PrintHistory::kGo);
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(output.calls[0].what, "preview");
    EXPECT_NE(output.calls[0].content.find("For the desk"), std::string::npos);
    EXPECT_TRUE(dlg.Visible());
    // Mail without an address asks first; No does nothing.
    driver->ClickListLine(PrintHistory::kConfig, 0);
    driver->ClickListLine(PrintHistory::kMailSetup, 1);
    // Announced before the press, because the box is raised and answered while Press is still
    // running.
    driver->ExpectBox("", IDNO);
    driver->Press(PrintHistory::kGo);
    // The one call is still the preview from before, so answering No delivered nothing.
    EXPECT_EQ(output.calls.size(), 1u);
    dlg.Destroy();
}

// A program's frame whose current library the test names.
class LibraryFrame : public AMDIMainFrame {
public:
    LibraryFrame() : AMDIMainFrame(nullptr, 7101) {}
    std::string library;
    // The test changes the field between checks, so the frame has to ask for the library anew each
    // time.
    std::string GetTemplateLibrary() override { return library; }
};

TEST_F(HistoryDialog, TheFramesCommandOpensTheHistoryOfItsLibrary) {
    Stored("20261230", "14", "a.plain", "## - PLAIN\nFor the desk\n");
    // The slot works on the fixture's utility, which outlives the frame below; the slot is emptied
    // again before the fixture ends.
    InstallPrintHistory(*utility);
    {
        LibraryFrame frame;
        ASSERT_TRUE(frame.CreateFrame({0, 0, 1000, 700}));
        app->SetMainWindow(&frame);
        // No library: the command is disabled and opens nothing.
        EXPECT_FALSE(frame.IsCommandEnabled(kCmdPrintHistory));
        app->Send(&frame, UI_COMMAND, kCmdPrintHistory, 0);
        frame.library = "KVL01";
        ASSERT_TRUE(frame.IsCommandEnabled(kCmdPrintHistory));
        std::string title;
        std::vector<std::string> files;
        int opened = 0;
        // Registered before the command is sent: Send returns only when the modal dialog has
        // ended, so the callback must inspect and close it from inside.
        driver->OnNextModal([&](UiTestDriver &d) {
            ++opened;
            UiWindow *cancel = d.Control(IDCANCEL);
            ASSERT_NE(cancel, nullptr);
            // The command creates the dialog itself and the test holds no pointer to it, so it is
            // reached as the parent of its Cancel button.
            title = cancel->Parent()->Text();
            files = d.ListLines(PrintHistory::kFiles);
            d.Press(IDCANCEL);
        });
        app->Send(&frame, UI_COMMAND, kCmdPrintHistory, 0);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(title, "Print history KVL01");
        ASSERT_EQ(files.size(), 1u);
        // A prefix test: the name is the first tab-separated column, and what follows it is not
        // compared.
        EXPECT_EQ(files[0].rfind("a.plain\t", 0), 0u);
        // The application holds a pointer to the frame, so it is cleared before the frame is
        // destroyed.
        app->SetMainWindow(nullptr);
        frame.Destroy();
    }
    UninstallPrintHistory();
}

} // namespace
