// The record commands without Server: 1144 marking a field (caret, side panel notice only on a
// change), 1125's direction, 1158's title and status text, and the commands refused by their
// state before any request.
#include <gtest/gtest.h>

#include <fstream>

#include "apps/registrar/editor/record_commands.h"
#include "apps/registrar/editor/tests/editor_support.h"
#include "client/controls/buttons.h"
#include "client/frame/toolbar.h"
#include "client/text/fonts.h"
#include "client/ui/backend.h"

namespace {

const std::vector<std::u16string> kLines = {
    u"LLDR   00000nam",            // 0: entry 2 (the format entry is 1)
    u"L100  aAuthor",              // 1: entry 3
    u"L24510aCasa",                // 2: entry 4
    u"L\x0001  \x0001 bde la mar", // 3
    u"L650 0aSubject",             // 4: entry 5
};

class RecordCommandsTest : public EditorTest {
protected:
    struct Panes : EditorPanes {
        bool HoldsRecord(const RecordDocument *) const override { return true; }
    } panes;
    struct Panel : RecordEditorExpand {
        std::vector<std::string> calls;
        void Notify(char what, RecordDocument *, int) override { calls.push_back(std::string(1, what)); }
    } panel;
    RecordEditor &Record() {
        RecordEditor &e = Open(kLines, 600, 320);
        e.SetPaneManager(&panes);
        e.SetSidePanel(&panel);
        return e;
    }
};

TEST_F(RecordCommandsTest, MarkFieldMessage) {
    RecordEditor &e = Record();
    struct Case {
        int kind, position;
        int marked, markKind, caretLine;
        bool notified;
    } cases[] = {
        {1, 4, 2, 1, 2, true},    // the 245: its first line, the caret at column 7
        {1, 4, 2, 1, 2, false},   // the same mark again: nothing to tell
        {2, 4, 2, 2, 2, true},    // another mark type
        {1, 5, 4, 1, 4, true},    // the 650
        {1, 0, -1, 0, 4, true},   // position 0 clears the mark
        {1, 99, -1, 0, 4, false}, // no such field: still none
    };
    for (const Case &c : cases) {
        panel.calls.clear();
        EXPECT_EQ(app->Send(&e, RecordEditor::kMarkFieldMessage, c.kind, c.position), 0);
        EXPECT_EQ(doc->markedLine, c.marked) << c.position;
        EXPECT_EQ(doc->markKind, c.markKind) << c.position;
        EXPECT_EQ(doc->cursorLine, c.caretLine) << c.position;
        if (c.marked >= 0) EXPECT_EQ(doc->cursorColumn, RecordDocument::kTextStart);
        EXPECT_EQ(panel.calls, c.notified ? std::vector<std::string>{"T"} : std::vector<std::string>{})
            << c.position;
    }
    // Without a record only the view is drawn again.
    e.SetDocument(nullptr);
    app->Send(&e, RecordEditor::kMarkFieldMessage, 1, 4);
    e.SetDocument(doc.get());
}

// Message 1125: the screen direction follows the current language again.
TEST_F(RecordCommandsTest, LibraryChangedTakesTheLanguagesDirection) {
    RecordEditor &e = Record();
    ASSERT_EQ(e.layoutDirection, 'L');
    std::ofstream(dir.File("install") + "/vembacom/tab/conv_lng.dat")
        << "ENG L English\nARA R Arabic\n";
    LanguageTable languages;
    ASSERT_EQ(languages.Count(), 2);
    languages.Select(1);
    SetCurrentLanguageTable(&languages);
    app->Send(&e, RecordEditor::kLibraryChangedMessage, 0, 0);
    EXPECT_EQ(e.layoutDirection, 'R');
    languages.Select(0);
    app->Send(&e, RecordEditor::kLibraryChangedMessage, 0, 0);
    EXPECT_EQ(e.layoutDirection, 'L');
    SetCurrentLanguageTable(nullptr);
}

// Message 1158: the record tool bar's info field takes the record's title again, the status
// text is made again and the rows are drawn.
TEST_F(RecordCommandsTest, RefreshTitleMessageShowsTitleAndStatus) {
    struct InfoBar : AToolBar {
        InfoBar() : AToolBar("RecordInfoBar", false) {}
        void FillButtons(std::vector<ToolBarButton> *list) override {
            ToolBarButton b;
            b.command = kInfoFieldId;
            b.style = 8;
            list->push_back(b);
        }
    } bar;
    ASSERT_TRUE(bar.Create(&frame, 59410));
    bar.ResizeButtons(0);
    ASSERT_TRUE(bar.CreateInfoField());
    SetEditorRecordToolBar(&bar);
    RecordEditor &e = Record();
    doc->titleText = "L-BIB 7: Casa de la mar";
    doc->textMode = true;
    doc->textModeBuffer = "search tag=650";
    ASSERT_NE(bar.InfoField()->InfoText(), doc->titleText);
    ASSERT_EQ(e.StatusText().find("search tag=650"), std::string::npos);
    PainterOf(e.Canvas()).ClearOps();
    EXPECT_EQ(app->Send(&e, RecordEditor::kRefreshTitleMessage, 0, 0), 0);
    EXPECT_EQ(bar.InfoField()->InfoText(), "L-BIB 7: Casa de la mar");
    EXPECT_NE(e.StatusText().find("search tag=650"), std::string::npos) << e.StatusText();
    EXPECT_FALSE(TextOps().empty());
    SetEditorRecordToolBar(nullptr);
}

// Commands on a record never stored, or without a field they need, end before a request (a
// request would fail here with a message: no Server is reachable).
TEST_F(RecordCommandsTest, StatesRefuseBeforeAnyRequest) {
    RecordEditor &e = Record();
    doc->documentNumber = 0;
    for (int id : {int(RecordEditor::kLock), int(RecordEditor::kUnlock), int(RecordEditor::kPurveyor),
                   int(RecordEditor::kSerial), int(RecordEditor::kOpac), int(RecordEditor::kDocTriggers),
                   int(RecordEditor::kUpdateRecord), int(RecordEditor::kDeleteRecord),
                   int(RecordEditor::kRecordPreview)})
        EXPECT_EQ(app->Send(&e, UI_COMMAND, MakeCommandParam(id, 0), 0), 1) << id;
    EXPECT_FALSE(e.DeleteRecordOnServer());
    EXPECT_TRUE(app->ShownBoxes().empty());
    EXPECT_EQ(doc->LineCount(), int(kLines.size()));
}

} // namespace
