// The print-form designer dialog through the headless back end: the form named from the
// sample's header (the question, the format number and the sample's rewritten format), the
// ".orig" backup, the section screens mirroring the model, Preview through the print
// utility's view, Cancel restoring or removing the form, and Save stopping where the server
// step fails or the user says no.
#include "client/printing/designer/xsl_creator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/controls/edit.h"
#include "client/controls/float_editors.h"
#include "client/controls/grid_list.h"
#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/tests/printing_support.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string &name) {
    return ReadText(std::string(KV_SOURCE_DIR) + "/client/printing/tests/forms/designer/" + name);
}

class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        UseWindowFiles(roots, KV_SOURCE_DIR);
        PrintHooks hooks;
        hooks.report = [this](std::FILE *, const std::string &id, const std::string &, const MessageArgs &) {
            reported.push_back(id);
        };
        utility = std::make_unique<PrintUtility>(hooks);
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        sample = roots.path() + "/history/letter.prn";
        WriteText(sample, Fixture("letter.prn"));
        forms = utility->TemplateFolder("KVL01") + "/eng";
        WriteText(forms + "/funcs.xsl", Fixture("funcs.xsl"));
    }
    void TearDown() override {
        for (const auto &t : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &t : driver->Unmet()) ADD_FAILURE() << "box not shown: " << t;
        driver.reset();
        app.reset();
    }
    /// Runs the designer on the sample (two sections, a sub-library address).
    /// ask, when given, answers the format number's dialog first.
    int Run(std::function<void(XslCreator &, UiTestDriver &)> steps,
            std::function<void(UiTestDriver &)> ask = nullptr) {
        XslCreator dlg(nullptr, *utility, sample, 2, true, false, false, false, "KVL01");
        int stage = ask ? 0 : 1;
        app->SetIdleHook([&]() {
            if (stage == 0) {
                stage = 1;
                UiWindow *focus = app->Focus();
                if (focus) driver->ActIn(*focus->TopLevel());
                ask(*driver);
                return true;
            }
            if (stage == 1) {
                stage = 2;
                driver->ActIn(dlg);
                steps(dlg, *driver);
                return true;
            }
            return false;
        });
        int end = dlg.DoModal(nullptr);
        app->SetIdleHook(nullptr);
        formPath = dlg.FormPath();
        return end;
    }

    PrintRoots roots{3};
    std::unique_ptr<PrintUtility> utility;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::vector<std::string> reported;
    std::string sample, forms, formPath;
};

TEST_F(Designer, ANewFormWithItsOwnFormatNumber) {
    driver->ExpectBox("There is no form letter-00.xsl", IDYES);
    auto five = [](UiTestDriver &d) {
        d.TypeInto(6036, "5");
        d.Press(IDOK);
    };
    bool ran = false;
    int end = Run([&](XslCreator &dlg, UiTestDriver &d) {
        ran = true;
        EXPECT_EQ(dlg.FormPath(), forms + "/letter-05.xsl");
        EXPECT_FALSE(dlg.BackupMade());
        EXPECT_EQ(dlg.ScreenCount(), 3);
        // Screen 0: the sections' captions and layouts; no lists, no row buttons.
        EXPECT_TRUE(d.Control(XslCreator::kFirstCombo)->Visible());
        EXPECT_FALSE(d.Control(XslCreator::kFirstCombo + 2)->Visible());  // no third section
        EXPECT_FALSE(d.Control(XslCreator::kFirstList)->Visible());
        EXPECT_FALSE(d.Control(XslCreator::kUp)->Visible());
        EXPECT_TRUE(d.Control(XslCreator::kSublibBox)->Visible());
        EXPECT_FALSE(d.Control(XslCreator::kPatronBox)->Visible());
        // With an address in the sample, section 1 offers no grid.
        EXPECT_EQ(d.ListLines(XslCreator::kFirstCombo), (std::vector<std::string>{"Free", "Split"}));
        EXPECT_EQ(d.ListLines(XslCreator::kFirstCombo + 1),
                  (std::vector<std::string>{"Free", "Grid", "Split"}));
        d.Press(IDCANCEL);
    }, five);
    EXPECT_TRUE(ran);
    EXPECT_EQ(end, IDCANCEL);
    std::string text = ReadText(sample);
    EXPECT_NE(text.find("<form-format>05</form-format>\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("<form-format>00"), std::string::npos);
    EXPECT_FALSE(fs::exists(forms + "/letter-05.xsl"));

    // Twelve: a two-digit format.
    WriteText(sample, Fixture("letter.prn"));
    driver->ExpectBox("There is no form letter-00.xsl", IDYES);
    Run([](XslCreator &, UiTestDriver &d) { d.Press(IDCANCEL); },
        [](UiTestDriver &d) {
            d.TypeInto(6036, "12");
            d.Press(IDOK);
        });
    EXPECT_EQ(formPath, forms + "/letter-12.xsl");
    EXPECT_NE(ReadText(sample).find("<form-format>12</form-format>"), std::string::npos);
}

TEST_F(Designer, NoGivesTheFormWithoutFormatAndCancelEndsAtOnce) {
    driver->ExpectBox("There is no form letter-00.xsl", IDNO);
    Run([](XslCreator &dlg, UiTestDriver &d) {
        EXPECT_EQ(dlg.FormPath(), dlg.FormPath().substr(0, dlg.FormPath().rfind('/')) + "/letter.xsl");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(formPath, forms + "/letter.xsl");
    EXPECT_EQ(ReadText(sample), Fixture("letter.prn"));

    // Cancel on the question, or on the format number: the designer does not open.
    driver->ExpectBox("There is no form letter-00.xsl", IDCANCEL);
    bool opened = false;
    EXPECT_EQ(Run([&](XslCreator &, UiTestDriver &) { opened = true; }), IDCANCEL);
    driver->ExpectBox("There is no form letter-00.xsl", IDYES);
    EXPECT_EQ(Run([&](XslCreator &, UiTestDriver &) { opened = true; },
                  [](UiTestDriver &d) { d.Press(IDCANCEL); }),
              IDCANCEL);
    EXPECT_FALSE(opened);
    EXPECT_EQ(ReadText(sample), Fixture("letter.prn"));
}

TEST_F(Designer, AnExistingFormIsBackedUpPreviewedAndRestoredOnCancel) {
    RecordingOutput output;
    WriteText(forms + "/letter-00.xsl", "<old/>\n");
    Run([&](XslCreator &dlg, UiTestDriver &d) {
        EXPECT_TRUE(dlg.BackupMade());
        EXPECT_EQ(dlg.BackupPath(), forms + "/letter-00.xsl.orig");
        EXPECT_EQ(ReadText(dlg.BackupPath()), "<old/>\n");
        // Section 1 on its screen: the sample's rows with their check boxes.
        dlg.GoToScreen(1, 1, 0);
        ASSERT_EQ(dlg.CurrentSection(), 1);
        AGridListCtrl *list = dlg.List(1);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->Visible());
        EXPECT_TRUE(d.Control(XslCreator::kUp)->Visible());
        EXPECT_EQ(list->ColumnCount(), 4);
        ASSERT_EQ(list->RowCount(), 16);
        EXPECT_EQ(list->CellText(0, 0), "Sub Library Address");
        EXPECT_EQ(list->RowData(0), kXslAddressData);
        // Title and Item Barcode included by their check boxes: they lead, in that order.
        list->ToggleRowCheck(2);
        list->ToggleRowCheck(2);
        EXPECT_EQ(list->CellText(0, 0), "Title");
        EXPECT_EQ(list->CellText(1, 0), "Item Barcode");
        EXPECT_TRUE(list->RowChecked(0) && list->RowChecked(1) && !list->RowChecked(2));
        EXPECT_TRUE(d.Enabled(XslCreator::kUp));  // row 1 selected: it may go up
        EXPECT_FALSE(d.Enabled(XslCreator::kDown));
        d.Press(XslCreator::kUp);
        EXPECT_EQ(list->CellText(0, 0), "Item Barcode");
        // The title loses its apostrophe as it is typed.
        dlg.GoToScreen(0, 1, 0);
        d.TypeInto(XslCreator::kTitle, "Reader's notice");
        EXPECT_EQ(d.Text(XslCreator::kTitle), "Readers notice");

        d.Press(XslCreator::kPreview);
        std::string form = ReadText(dlg.FormPath());
        EXPECT_NE(form.find("select=\"./z30-item-barcode\""), std::string::npos) << form;
        d.Press(IDCANCEL);
    });
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(output.calls[0].what, "preview");
    EXPECT_NE(output.calls[0].content.find("<h1>Readers notice</h1>"), std::string::npos)
        << output.calls[0].content;
    EXPECT_NE(output.calls[0].content.find("39000123"), std::string::npos);
    EXPECT_EQ(ReadText(forms + "/letter-00.xsl"), "<old/>\n");  // restored from the backup
    EXPECT_TRUE(fs::exists(forms + "/letter-00.xsl.orig"));
}

TEST_F(Designer, CancelAfterPreviewRemovesANewForm) {
    RecordingOutput output;
    driver->ExpectBox("There is no form letter-00.xsl", IDNO);
    Run([&](XslCreator &dlg, UiTestDriver &d) {
        d.Press(XslCreator::kPreview);
        EXPECT_TRUE(fs::exists(dlg.FormPath()));
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(output.calls.size(), 1u);
    EXPECT_FALSE(fs::exists(forms + "/letter.xsl"));
    EXPECT_FALSE(fs::exists(forms + "/letter.xsl.orig"));
}

TEST_F(Designer, SaveStopsOnNoAndOnAFailedServerStep) {
    WriteText(forms + "/letter-00.xsl", "<old/>\n");
    Run([&](XslCreator &dlg, UiTestDriver &d) {
        driver->ExpectBox("Store the form letter-00.xsl on the server?", IDNO);
        d.Press(XslCreator::kSave);
        EXPECT_TRUE(dlg.Visible());  // still open
        EXPECT_NE(ReadText(dlg.FormPath()).find("<xsl:stylesheet"), std::string::npos);
        // Yes, but the library has no server: the request error is shown and the dialog
        // stays.
        driver->ExpectBox("Store the form letter-00.xsl on the server?", IDYES);
        driver->ExpectBox("not in the library directory", IDOK);
        d.Press(XslCreator::kSave);
        EXPECT_TRUE(dlg.Visible());
        EXPECT_FALSE(dlg.Model().Settings().signature);
        d.Press(IDCANCEL);
    });
    for (const UiShownBox &box : driver->Boxes())
        EXPECT_EQ(box.text.find("stored"), std::string::npos) << box.text;
}

TEST_F(Designer, AFormFileThatCannotBeWrittenIsReported) {
    WriteText(forms + "/letter-00.xsl", "<old/>\n");
    Run([&](XslCreator &dlg, UiTestDriver &d) {
        fs::remove(dlg.FormPath());
        fs::create_directories(dlg.FormPath());  // a folder in the form's place
        driver->ExpectBox("cannot be written", IDOK);
        d.Press(XslCreator::kSave);
        driver->ExpectBox("cannot be written", IDOK);
        d.Press(XslCreator::kPreview);
        EXPECT_TRUE(dlg.Visible());
        fs::remove(dlg.FormPath());
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(ReadText(forms + "/letter-00.xsl"), "<old/>\n");
}

TEST_F(Designer, TheFloatingEditorsOverTheCells) {
    WriteText(forms + "/letter-00.xsl", "<old/>\n");
    Run([&](XslCreator &dlg, UiTestDriver &d) {
        dlg.GoToScreen(1, 1, 0);
        AGridListCtrl *list = dlg.List(1);
        ASSERT_NE(list, nullptr);
        list->ToggleRowCheck(2);  // Title leads
        // A second click on the label cell opens the floating edit; an apostrophe typed has
        // no effect.
        list->ClickCell(0, 0);
        list->ClickCell(0, 0);
        ASSERT_TRUE(dlg.FloatingEdit()->Visible());
        d.FocusOn(XslCreator::kFloatEdit);
        d.PressKey(VK_END);
        d.TypeInto(XslCreator::kFloatEdit, " o'f");
        d.PressKey(VK_RETURN);
        EXPECT_FALSE(dlg.FloatingEdit()->Visible());
        EXPECT_EQ(dlg.Model().Section(1).rows[0].Label(), "Title of");
        EXPECT_EQ(list->CellText(0, 0), "Title of");
        // The Field Type cell opens the combo of the free layout's kinds.
        list->ClickCell(0, 2);
        list->ClickCell(0, 2);
        ASSERT_TRUE(dlg.FloatingCombo()->Visible());
        EXPECT_EQ(dlg.FloatingCombo()->Entries(),
                  (std::vector<std::string>{"left", "right", "barcode", "index", "check"}));
        d.Press(IDCANCEL);
    });
}

TEST(XslCreatorSample, TheFormatLineIsRewrittenWhole) {
    PrintRoots roots(3);
    WriteText(GetSettingsFilePath(ProgramNumber(), 2), "[Print]\nTempDir=" + roots.path() + "/tmp\n");
    PrintUtility utility;
    std::string sample = roots.path() + "/s.prn";
    WriteText(sample, "## - XML_XSL\n<printout>\n<form-format>7</form-format>\r\n<section-01>\n");
    EXPECT_TRUE(XslCreator::SetSampleFormFormat(utility, sample, "05"));
    EXPECT_EQ(ReadText(sample), "## - XML_XSL\n<printout>\n<form-format>05</form-format>\r\n<section-01>\n");
    EXPECT_FALSE(XslCreator::SetSampleFormFormat(utility, roots.path() + "/none.prn", "05"));
    EXPECT_FALSE(fs::exists(roots.path() + "/none.prn"));
}

} // namespace
