// A plain printout previewed on the wx back end under Xvfb: the print utility hands the HTML it
// made to the browser dialog in preview mode, as the main frame installs it; the dialog shows
// the page and a screenshot of it is kept among the build's test artifacts. Its Close all ends
// the preview with code 8, which cancels the rest of the print file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/controls/grid_list.h"
#include "client/core/settings.h"
#include "client/frame/browser_dialogs.h"
#include "client/printing/designer/xsl_creator.h"
#include "client/printing/history/print_history_dialog.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

TEST(PrintingWxSmoke, PreviewOfAPlainPrintoutShowsThePage) {
    PrintRoots roots(3);
    UseWindowFiles(roots, KV_SOURCE_DIR,
                   "[PlainTextPrintout]\n"
                   "FontL01=14DejaVu Sans\nCharsetL=utf-8\n");
    std::string png = Artifact("printing_wx_preview.png");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        UiWindow main;
        main.Create(nullptr, 1, {40, 40, 1000, 760}, "Main");
        app.SetMainWindow(&main);

        // The browser dialog as the main frame installs it for the print utility.
        std::string shown, previewed;
        int previews = 0;
        bool captured = false;
        HtmlOutputHooks hooks;
        hooks.browserDialog = [&](const std::string &path, bool preview) {
            ABrowserDlg dlg(&main, "file://" + path, preview ? 1 : 0);
            previewed = path;
            ++previews;
            driver.OnNextModal([&](UiTestDriver &d) {
                EXPECT_TRUE(dlg.Preview());
                EXPECT_TRUE(d.Control(ABrowserDlg::kCloseAll)->Visible());
                EXPECT_FALSE(d.Control(ABrowserDlg::kAddress)->Visible());
                shown = dlg.Browser()->DocumentPath();
                captured = app.Backend().Capture(dlg, png);
                d.Press(ABrowserDlg::kCloseAll);
            });
            return dlg.DoModal(&main);
        };
        SetHtmlOutputHooks(hooks);

        std::string prn;
        for (int i = 1; i <= 2; ++i)
            prn += "## - PLAIN,L01\n## - PREVIEW\nOverdue notice " + std::to_string(i) +
                   "\nReader: Jürgen Ødegård\nDer Zauberberg, due 2026-12-01\n";
        WriteText(roots.Data("files/kvl01/print/in.prn"), prn);
        PrintHooks print;
        print.libraryAddress = [](const std::string &, std::string &a) {
            a = "127.0.0.1:1";
            return true;
        };
        PrintUtility utility(print);
        EXPECT_EQ(utility.ProcessPrintoutFile("KVL01", "in.prn"), 1);
        // One preview: Close all cancelled the second printout.
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(shown, previewed);
        EXPECT_TRUE(captured);
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 2000u);
        EXPECT_FALSE(fs::exists(previewed));  // the preview's HTML is gone afterwards
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &t : driver.Unmet()) ADD_FAILURE() << "box not shown: " << t;
        SetHtmlOutputHooks({});
        main.Destroy();
    }
}

// The designer on a two-section sample: section 1's screen with two rows included, one of them
// moved up; the screenshot shows the list with its check boxes and the address row's colour.
TEST(PrintingWxSmoke, TheFormDesignerShowsASection) {
    PrintRoots roots(3);
    UseWindowFiles(roots, KV_SOURCE_DIR);
    std::string fixtures = std::string(KV_SOURCE_DIR) + "/client/printing/tests/forms/designer/";
    std::string sample = roots.path() + "/history/letter.prn";
    WriteText(sample, ReadText(fixtures + "letter.prn"));
    PrintUtility utility;
    std::string forms = utility.TemplateFolder("KVL01") + "/eng";
    WriteText(forms + "/letter-00.xsl", "<old/>\n");
    std::string png = Artifact("printing_wx_form_designer.png");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        XslCreator dlg(nullptr, utility, sample, 2, true, false, false, false, "KVL01");
        bool captured = false;
        int end = driver.RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            dlg.GoToScreen(1, 1, 0);
            AGridListCtrl *list = dlg.List(1);
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(list->Visible());
            list->ToggleRowCheck(2);  // Title
            list->ToggleRowCheck(2);  // Item Barcode
            EXPECT_EQ(list->CellText(0, 0), "Title");
            EXPECT_TRUE(d.Enabled(XslCreator::kUp));
            d.Press(XslCreator::kUp);
            EXPECT_EQ(list->CellText(0, 0), "Item Barcode");
            captured = app.Backend().Capture(dlg, png);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(end, IDCANCEL);
        EXPECT_TRUE(captured);
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 2000u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    EXPECT_EQ(ReadText(forms + "/letter-00.xsl"), "<old/>\n");
}

// The print history with two hours of one day, an Arabic and a Hebrew printout among the
// files, the Hebrew one selected; the screenshot shows the tree, the list, the preview in
// visual order and the options.
TEST(PrintingWxSmoke, ThePrintHistoryWithASelectedPrintout) {
    PrintRoots roots(3);
    UseWindowFiles(roots, KV_SOURCE_DIR,
                   "[PlainTextPrintout]\nCharsetL=utf-8\n");
    PrintHooks hooks;
    hooks.libraryAddress = [](const std::string &, std::string &a) {
        a = "127.0.0.1:1";
        return true;
    };
    PrintUtility utility(hooks);
    std::string history = PrintHistoryFolder(utility, "KVL01");
    WriteText(history + "/20261230/09/morning.plain", "## - PLAIN,L01\nOpening hours\n");
    WriteText(history + "/20261230/14/arabic.plain", "## - PLAIN,L01\nمكتبة المدينة 2026\n");
    WriteText(history + "/20261230/14/hebrew.plain",
              "## - PLAIN,L01\n## - EMAIL_ADDRESS reader@example.org\nשלום לקורא 12\nReader: כהן\n");
    std::string png = Artifact("printing_wx_print_history.png");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        UiWindow main;
        main.Create(nullptr, 1, {20, 20, 1100, 860}, "Main");
        app.SetMainWindow(&main);
        PrintHistory dlg(&main, utility, "KVL01");
        bool captured = false;
        driver.RunModal(dlg, &main, [&](UiTestDriver &d) {
            ASSERT_EQ(dlg.ShownFiles().size(), 2u);
            int hebrew = dlg.ShownFiles()[0].name == "hebrew.plain" ? 0 : 1;
            dlg.SelectFiles({hebrew});
            EXPECT_EQ(d.Text(PrintHistory::kAddress), "reader@example.org");
            EXPECT_EQ(dlg.Preview()->VisualLines()[2], PreviewVisualLine("שלום לקורא 12", true));
            captured = app.Backend().Capture(dlg, png);
            d.Press(IDCANCEL);
        });
        EXPECT_TRUE(captured);
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 2000u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        main.Destroy();
    }
}

}  // namespace
