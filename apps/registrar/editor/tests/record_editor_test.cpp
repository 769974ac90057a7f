// The editor's settings, the loading of a record in each local mode, the first load of a
// library's tables, the timers on the virtual clock and the field length.
#include <filesystem>

#include <gtest/gtest.h>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/editor/tests/editor_support.h"
#include "client/core/settings.h"

namespace {

namespace fs = std::filesystem;

// Builds one line in fixed columns: the tag from column 0, an L in column 30 and the description
// from column 32. The tag overwrites blanks without moving what follows, so it must stay shorter
// than 30 characters.
std::string CodesLine(const std::string &tag, const std::string &description) {
    std::string line(32, ' ');
    line.replace(0, tag.size(), tag);
    line[30] = 'L';
    return line + description + "\n";
}

// A local record file: the header lines, then one line per field.
const char *kRecord =
    "DB    L L-BIB\r\n"
    "SYSID L 0\r\n"
    "FMT   L BK\r\n"
    "LDR   L 00000nam\r\n"
    "24510 L $$aTitle   with    blanks$$bmore\r\n";

// SetUp puts the tables of L-BIB on disk without loading them, so a test can watch the first load
// do it. Editors read their settings when constructed, which is why tests write settings before
// calling Fresh() or Open().
class RecordEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        WriteTab("L-BIB", "codes.ENG", CodesLine("245", "Title statement"));
        WriteTab("L-BIB", "formats.ENG", "BK L Books\nSE L Serials\n");
        settings->currentLibrary = "L-BIB";
    }
    /// A fresh editor with an empty document attached.
    RecordEditor &Fresh() {
        // The window is destroyed before its object is replaced. The new editor must exist before
        // the document, which is built with a pointer to it. A reference returned by an earlier
        // call is dead after this one.
        if (editor) editor->Destroy();
        editor = std::make_unique<RecordEditor>();
        editor->Create(&frame, 100, {0, 0, 600, 320});
        doc = std::make_unique<RecordDocument>(editor.get());
        editor->SetDocument(doc.get());
        return *editor;
    }
    std::string Local(const std::string &name) { return settings->documentFolder + name; }
};

TEST_F(RecordEditorTest, SettingsOfTheWrongLengthTakeTheirDefaults) {
    // A value counts only at its expected length. "10" has two characters where one is expected,
    // so the default 1 is used, and "NO" for HighLightTag falls back in the same way. The colour
    // "255,255,0" is short of the eleven characters that "010,020,030" has.
    WriteProgramSetting("Editor", "AutoSaveTimeout", "10");
    WriteProgramSetting("Editor", "TagColor", "255,255,0");
    WriteProgramSetting("Editor", "FieldColor", "010,020,030");
    WriteProgramSetting("Editor", "FontSizeX", "12");
    WriteProgramSetting("Editor", "HighLightTag", "NO");
    WriteProgramSetting("Editor", "EditTag", "N");
    WriteCommonSetting("Main", "CtrlShiftReverseScreen", "N");
    RecordEditor e;
    EXPECT_EQ(e.autoSaveMinutes, 1);
    // The countdown starts at the full number of minutes.
    EXPECT_EQ(e.autoSaveCountdown, 1);
    EXPECT_EQ(e.tagColour, 0x000000u);
    // Red is the lowest byte: 10, 20, 30 become 0x0A, 0x14 and 0x1E, read from the right.
    EXPECT_EQ(e.fieldColour, 0x1E140Au);
    EXPECT_EQ(e.cellWidth, 12);
    EXPECT_EQ(e.cellHeight, 16);
    EXPECT_EQ(e.highlightTag, 1);
    EXPECT_EQ(e.editTag, 0);
    EXPECT_EQ(e.ctrlShiftReverseScreen, 0);
    // These two colours are not set above, so they show the built-in defaults.
    EXPECT_EQ(e.background2, 0x00C000u);
    EXPECT_EQ(e.tagHighlightBackground, 0x000080u);

    WriteProgramSetting("Editor", "AutoSaveTimeout", "0");
    // A second editor is needed because the first has already read its settings. "0" has the right
    // length and is kept as 0, not replaced by the default.
    RecordEditor off;
    EXPECT_EQ(off.autoSaveMinutes, 0);
}

TEST_F(RecordEditorTest, LoadsEachLocalMode) {
    // Modes 3 and 7 are given a bare name and find the file in the document folder. Modes 1 and 8
    // are given a full path outside it.
    WriteText(Local("R1.MRC"), kRecord);
    WriteText(dir.File("outside.mrc"), kRecord);
    const std::string noLeader = "DB    L L-BIB\r\nSYSID L 0\r\nFMT   L BK\r\n24510 L $$aTitle\r\n";
    WriteText(Local("T1.MRC"), noLeader);
    struct Case {
        const char *name;
        int mode;
        std::string path, library;
        // A line is the script letter, five characters of tag and indicators, the subfield code
        // and the text. "24510 L $$aTitle   with    blanks$$bmore" therefore gives "L24510aTitle
        // with blanks": runs of blanks shrink to one, and $$b does not stay on this line.
        std::string lineOne; // line 1 after the load
        std::string libraryAfter;
        bool formOnLoad;
    };
    const Case cases[] = {
        {"local file by name", 3, "R1.MRC", "", "L24510aTitle with blanks", "L-BIB", false},
        {"template without leader: one inserted, the field form asked", 7, "T1.MRC", "",
         "L24510aTitle", "L-BIB", true},
        {"record file from elsewhere", 1, dir.File("outside.mrc"), "", "L24510aTitle with blanks",
         "L-BIB", false},
        {"copy for another library", 8, dir.File("outside.mrc"), "L-OTH",
         "L24510aTitle with blanks", "L-OTH", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordEditor &e = Fresh();
        ASSERT_EQ(e.LoadDocument(c.mode, c.path, c.library, 0), 1);
        EXPECT_TRUE(doc->loaded);
        ASSERT_GE(doc->LineCount(), 2);
        // Position 0 is the script letter, so the tag starts at 1. DB, SYSID and FMT do not become
        // document lines, which puts the leader first, also in the template that came without one.
        EXPECT_EQ(NarrowUnits(doc->Line(0).substr(1, 3)), "LDR");
        EXPECT_EQ(NarrowUnits(doc->Line(1)), c.lineOne);
        EXPECT_EQ(doc->libraryCode, c.libraryAfter);
        EXPECT_EQ(doc->openFormOnLoad, c.formOnLoad);
        EXPECT_FALSE(doc->newFieldsPending);
        // Whatever the source, the loaded record has a file of its own in the document folder.
        // Records from elsewhere get a new name beginning with NEW.
        EXPECT_TRUE(fs::exists(Local(doc->localFileName))) << doc->localFileName;
        if (c.mode == 1 || c.mode == 8) EXPECT_EQ(doc->localFileName.substr(0, 3), "NEW");
        if (c.mode == 8) EXPECT_EQ(doc->documentNumber, 0);
    }
}

TEST_F(RecordEditorTest, NewRecordAsksTheFormat) {
    RecordEditor &e = Fresh();
    // The answer is queued before the load, because the format dialog runs modally inside
    // LoadDocument.
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    // Cancelling the dialog abandons the load, and the document stays unloaded.
    EXPECT_EQ(e.LoadDocument(6, "", "", 0), 0);
    EXPECT_FALSE(doc->loaded);

    RecordEditor &again = Fresh();
    driver->OnNextModal([](UiTestDriver &d) {
        d.ClickListLine(CatalogueListDialog::kList, 1);
        d.Press(IDOK);
    });
    ASSERT_EQ(again.LoadDocument(6, "", "", 0), 1);
    EXPECT_EQ(doc->formatCode, "SE");
    EXPECT_TRUE(doc->newFieldsPending);
    EXPECT_TRUE(doc->openFormOnLoad);
    // The call names no library and reads no record, and the new record still belongs to the
    // library set as current in SetUp.
    EXPECT_EQ(doc->libraryCode, "L-BIB");
}

TEST_F(RecordEditorTest, RecordWithoutLinesIsRefused) {
    RecordEditor &e = Fresh();
    // Each refusal shows a box during the load and returns 0, so the box has to be announced
    // first.
    driver->ExpectBox("no lines", IDOK);
    EXPECT_EQ(e.LoadDocument(5, "", "", 0), 0);
    EXPECT_FALSE(doc->loaded);
    driver->ExpectBox("cannot be opened", IDOK);
    EXPECT_EQ(Fresh().LoadDocument(3, "missing.MRC", "", 0), 0);
    EXPECT_FALSE(doc->loaded);
}

TEST_F(RecordEditorTest, FirstLoadOfALibraryLoadsItsTablesOnce) {
    WriteText(Local("R1.MRC"), kRecord);
    // A negative index means that the library's tables are not loaded yet. Without this check the
    // test could not tell that the load below brought them in.
    ASSERT_LT(settings->FindLibrary("L-BIB"), 0);
    ASSERT_EQ(Fresh().LoadDocument(3, "R1.MRC", "", 0), 1);
    ASSERT_GE(settings->FindLibrary("L-BIB"), 0);
    // The lookup takes the tag with its indicators and finds the table entry for 245.
    EXPECT_EQ(settings->FindCodesEntry("24510", "L-BIB").description, "Title statement");
    // A second load does not read the tables again.
    WriteTab("L-BIB", "codes.ENG", CodesLine("245", "Changed"));
    ASSERT_EQ(Fresh().LoadDocument(3, "R1.MRC", "", 0), 1);
    EXPECT_EQ(settings->LoadedCount(), size_t(1));
    // The file now says "Changed", so the old description proves that the tables in memory were
    // used again.
    EXPECT_EQ(settings->FindCodesEntry("24510", "L-BIB").description, "Title statement");
}

TEST_F(RecordEditorTest, AutoSaveWritesTheLocalFileAfterItsMinutes) {
    WriteProgramSetting("Editor", "AutoSaveTimeout", "2");
    WriteText(Local("R1.MRC"), kRecord);
    RecordEditor &e = Fresh();
    ASSERT_EQ(e.LoadDocument(3, "R1.MRC", "", 0), 1);
    // The change is made in memory alone, so the word can reach the file just through a save.
    doc->LineAt(1) += u" changed";
    // With a setting of 2, the first minute brings the countdown from 2 to 1 and writes nothing.
    // The second minute brings it to 0 and saves.
    app->AdvanceClock(60000);
    EXPECT_EQ(ReadText(Local("R1.MRC")).find("changed"), std::string::npos);
    app->AdvanceClock(60000);
    EXPECT_NE(ReadText(Local("R1.MRC")).find("changed"), std::string::npos);

    // Without a document a tick stops the timer.
    e.SetDocument(nullptr);
    app->AdvanceClock(60000);
    e.SetDocument(doc.get());
    doc->LineAt(1) += u" again";
    // Three minutes exceed the two-minute period, so a timer still running would have saved.
    // Attaching the document again does not restart it.
    app->AdvanceClock(3 * 60000);
    EXPECT_EQ(ReadText(Local("R1.MRC")).find("again"), std::string::npos);
}

TEST_F(RecordEditorTest, UnicodeTipAfterTwoSeconds) {
    WriteProgramSetting("Editor", "ShowUnicodeValue", "Y");
    // In "L245  aé" the script is at column 0, the tag and indicators fill 1 to 5, the code is at
    // 6 and é is at 7, the column given to the tip.
    RecordEditor &e = Open({U16("L245  aé")}, 600, 320);
    ASSERT_EQ(e.showUnicodeValue, 1);
    struct Case {
        const char *name;
        int x, y;
        bool shown;
    } cases[] = {{"inside the window", 120, 5, true}, {"the pointer left", 700, 5, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        e.tipColumn = 7;
        e.tipLine = 0;
        // The window is 600 wide, so x = 700 lies outside it and the tip must stay hidden although
        // the timer fires.
        e.tipPointX = c.x;
        e.tipPointY = c.y;
        app->SetTimer(&e, RecordEditor::kTipTimer, RecordEditor::kTipMs);
        // Stopping one millisecond short and then adding the last one pins the delay to exactly
        // 2000 ms.
        app->AdvanceClock(1999);
        EXPECT_FALSE(e.TipShown());
        app->AdvanceClock(1);
        EXPECT_EQ(e.TipShown(), c.shown);
        if (c.shown) EXPECT_EQ(e.TipText(), "U+00E9");
        // Losing the focus hides the tip, so the next case starts without one.
        e.OnKillFocus();
        EXPECT_FALSE(e.TipShown());
    }
}

TEST_F(RecordEditorTest, FieldLengthCountsUtf8AndContinuationLines) {
    RecordEditor &e = Open({U16("LLDR   00000nam"), U16("L24510aTitlé"),
                            U16("L" "\x01" "  " "\x01" " bmore"), U16("L500  anote")},
                           600, 320);
    doc->cursorLine = 2;
    // With the caret on the continuation line the whole field is counted: 6 bytes of text plus 8,
    // then 4 bytes for "more" plus 3, together 21. Field 500 below has one line and gives 4 + 8 =
    // 12.
    EXPECT_EQ(e.FieldLength(), 6 + 8 + 4 + 3); // "Titlé" is 6 bytes
    doc->cursorLine = 3;
    EXPECT_EQ(e.FieldLength(), 4 + 8);
}

// Each notice adds its letter to one string, so a single comparison checks both which notices came
// and in what order.
struct PanelRecorder : RecordEditorExpand {
    std::string notices;
    void Notify(char what, RecordDocument *, int) override { notices += what; }
};

TEST_F(RecordEditorTest, WiringNoticesStatusAndFocus) {
    PanelRecorder panel;
    std::vector<std::string> status;
    int afterLoad = 0;
    app->SetMainWindow(&frame);
    frame.On(RecordEditor::kStatusMessage, [&](const UiEvent &e) {
        // The message carries a pointer to C text, which is copied into a string at once so that
        // it can be compared after the sender has finished.
        status.push_back(reinterpret_cast<const char *>(intptr_t(e.lparam)));
        return int64_t(1);
    });
    RecordEditor &e = Open({U16("LLDR   00000nam"), U16("L24510aTitle")}, 600, 320);
    e.On(RecordEditor::kAfterLoadMessage, [&](const UiEvent &) { return int64_t(++afterLoad); });
    e.SetSidePanel(&panel);
    // Set beforehand so that the clearing done by ViewHook can be seen.
    doc->checkShown = true;
    e.ViewHook();
    EXPECT_EQ(panel.notices, "AW");
    EXPECT_FALSE(doc->checkShown);
    EXPECT_EQ(afterLoad, 1);

    doc->hexInput = true;
    doc->hexDigits = "0e";
    doc->textMode = true;
    doc->textModeBuffer = "ins";
    e.UpdateStatusText();
    ASSERT_FALSE(status.empty());
    // The pending hex digits and the text mode buffer are two separate parts, joined by two
    // blanks.
    EXPECT_EQ(status.back(), "Unicode 0e  Text mode ins");
    EXPECT_EQ(e.StatusText(), status.back());

    // A passive caret ends when the view takes the focus; leaving hides the caret.
    e.grayCaret = 1;
    e.OnSetFocus();
    EXPECT_EQ(e.grayCaret, 0);
    EXPECT_TRUE(e.Caret().shown);
    EXPECT_FALSE(e.Caret().gray);
    e.OnKillFocus();
    EXPECT_FALSE(e.Caret().shown);
}

TEST_F(RecordEditorTest, SelectionFollowsTheCaret) {
    PanelRecorder panel;
    RecordEditor &e = Open({U16("LLDR   00000nam"), U16("L24510aone two three")}, 600, 320);
    e.SetSidePanel(&panel);
    doc->cursorLine = 1;
    // In "L24510aone two three" the text starts at column 7, so column 9 is the last letter of
    // "one".
    doc->cursorColumn = 9;
    e.AfterCaretMove();
    EXPECT_EQ(panel.notices, "T");
    EXPECT_EQ(doc->selectionStartColumn, 9);
    EXPECT_EQ(doc->selectionEndColumn, 9);
    // With Shift held only the end moves; the cells between are drawn selected.
    app->SetModifiers(UI_MOD_SHIFT);
    doc->cursorColumn = 12;
    e.AfterCaretMove();
    app->SetModifiers(0);
    EXPECT_EQ(doc->selectionStartColumn, 9);
    EXPECT_EQ(doc->selectionEndColumn, 12);
    const ScreenRow &row = e.CurrentRows()[size_t(e.RowOfLine(1))];
    std::string selected;
    for (size_t k = 0; k < row.pieceText.size(); ++k) selected += row.cellSelected[k] ? '1' : '0';
    // The selection covers columns 9 to 11, since its end, 12, is not included. The row's text
    // begins at column 7, so the marked cells are 2, 3 and 4.
    EXPECT_EQ(selected, "0011100000000");

    // The word under the caret: "two".
    doc->cursorColumn = 13;
    e.SelectWordAtCaret();
    EXPECT_EQ(doc->selectionStartColumn, 11);
    EXPECT_EQ(doc->selectionEndColumn, 14);

    // The field form applied: changed, tidied, the selection collapsed.
    doc->LineAt(1) = U16("L24510aone   two");
    doc->cursorColumn = 8;
    e.AfterFieldForm(1);
    // Applying the form marks the record as unsaved, and the run of three blanks shrinks to one.
    EXPECT_FALSE(doc->savedFlag);
    EXPECT_EQ(doc->Line(1), U16("L24510aone two"));
    EXPECT_EQ(doc->selectionStartColumn, doc->selectionEndColumn);
    EXPECT_FALSE(doc->openFormOnLoad);
}

} // namespace
