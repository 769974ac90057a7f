// The editing commands on fixture records: refusals and results by command, the clipboard
// texts of the record formats, undo and redo across commands, the template merge.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/editor/template_merge.h"
#include "apps/registrar/editor/tests/editor_support.h"
#include "client/transport/server_connection.h"

namespace {

// Six columns of head: the script code L and the five characters of kContinuation, shown as "L1  1
// ". The subfield code that a fixture adds next falls on column 6 and its text starts at column 7,
// the same columns as in a line that begins a field, such as "L24510aTitle".
const std::u16string kMore = u"L" + RecordDocument::kContinuation;

// Builds one row of codes.ENG by column position: the tag from column 0, then single letters at
// columns 6, 8, 10 and 30 of a 40-character blank line. The positions carry the meaning, so a
// letter moved by one column is another setting or none. Rows are joined by their line ends, and
// their order is the order of the tags in the list of the new-tag dialog.
std::string Codes(const std::string &tag, char fixed, char noSubfields) {
    std::string line(40, ' ');
    line.replace(0, tag.size(), tag);
    line[6] = 'Y';
    line[8] = fixed;
    line[10] = noSubfields;
    line[30] = 'L';
    return line + "\n";
}

// Compares by address, so held has to be set again after each Open, which may put another document
// in doc. A record that is not held has its commands switched off, and a test would then see
// refusals that have nothing to do with its case.
struct Panes : EditorPanes {
    const RecordDocument *held = nullptr;
    bool HoldsRecord(const RecordDocument *record) const override { return record == held; }
};

/// A line as text, the continuation marker U+0001 shown as "1".
std::string Shown(const std::u16string &line) {
    std::string out;
    for (char16_t c : line) out += c == 1 ? '1' : char(c);
    return out;
}

class EditorEditTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        RegistrarSettings::RegisterClipboardFormats();
        // The table files have to exist before LoadLibrary reads them. The row for 500 in
        // marc_exp.dat names the codes a and b, which the new-tag and open-form tests later expect
        // as added subfields.
        WriteTab("L-BIB", "codes.ENG",
                 Codes("008", 'Y', 'N') + Codes("245", 'N', 'N') + Codes("500", 'N', 'N') +
                     Codes("520", 'N', 'N') + Codes("650", 'N', 'N'));
        WriteTab("L-BIB", "marc_exp.dat", "! tag ind fmt codes\n500 ## XX ab\n");
        LoadLibrary("L-BIB");
        LibraryTables &t = settings->Current();
        t.permissionSource = PermissionSource::Lines;
        t.permissionUser = CurrentLogin().userName;
        t.permissions = {{"#####", 'Y'}, {"650##", 'N'}};
    }
    // 0 leader, 1 fixed-length 008, 2-3 245 $a $b, 4 protected 650, 5 500, 6 520.
    RecordEditor &Record() {
        // Opens a fresh record with seven lines, so nothing a former table row did to the record
        // is carried on. The line numbers in the comment above are used as literals throughout the
        // tests; a line added here shifts them, and kStart has to follow.
        RecordEditor &e = Open({u"LLDR   00000nam", u"L008   fixeddata", u"L24510aTitle",
                                kMore + u"bSub", u"L650 0aSubject", u"L500  aNote",
                                u"L520  aSummary"},
                               600, 320);
        doc->libraryCode = "L-BIB";
        doc->localFileName = "R1.MRC";
        settings->SelectLibrary("L-BIB");
        panes.held = doc.get();
        e.SetPaneManager(&panes);
        app->SetFocus(&e.Canvas());
        // Column 8 is the second character of the text: in "L24510aTitle" the code a is at 6, T at
        // 7 and i at 8.
        Caret(2, 8);
        return e;
    }
    // Sets the caret and both ends of the selection to one point, which is how a document without
    // a selection looks. Setting the cursor fields alone would leave an older selection for the
    // next command to work on.
    void Caret(int line, int column) {
        doc->cursorLine = doc->selectionStartLine = doc->selectionEndLine = line;
        doc->cursorColumn = doc->selectionStartColumn = doc->selectionEndColumn = column;
    }
    /// A selection from the anchor to the end, the caret at the end.
    void Select(int fromLine, int fromColumn, int toLine, int toColumn) {
        // The ends are stored as given and not sorted, so a start after the end stands for a
        // selection made upwards or right to left, as in Select(5, 10, 5, 8).
        doc->selectionStartLine = fromLine;
        doc->selectionStartColumn = fromColumn;
        doc->cursorLine = doc->selectionEndLine = toLine;
        doc->cursorColumn = doc->selectionEndColumn = toColumn;
    }
    // Places the same string as the named item and as plain text, so a command that looks for its
    // own format can be told from one that takes any text. ASSERT_TRUE needs a function that
    // returns void, hence no result here.
    void Clip(const std::string &format, const std::string &text) {
        ASSERT_TRUE(app->SetClipboardItems({{format, text}}, text));
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 0; i < doc->LineCount(); ++i) out.push_back(Shown(doc->Line(i)));
        return out;
    }
    // The word "(none)" keeps an absent item apart from one that is there but empty.
    std::string Item(const std::string &format) const {
        std::string data;
        return app->ClipboardItem(format, &data) ? data : "(none)";
    }
    // Counts over the whole list of sounds played so far, so callers take the number before a
    // command and compare the difference. The cast relies on the tests running on the headless
    // backend.
    size_t Beeps() const {
        size_t n = 0;
        for (const std::string &s : static_cast<HeadlessBackend &>(app->Backend()).Sounds())
            n += s == "beep:0";
        return n;
    }
    void Run(int id) {
        editor->OnEditCommand(id);
        app->AdvanceClock(1000); // the next change is an undo step of its own
    }
    Panes panes;
};

// What Lines() gives directly after Record(). Refused commands and copies are compared with it.
const std::vector<std::string> kStart = {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle",
                                         "L1  1 bSub",     "L650 0aSubject",   "L500  aNote",
                                         "L520  aSummary"};

TEST_F(EditorEditTest, CommandTable) {
    using Setup = std::function<void(EditorEditTest &)>;
    struct Case {
        const char *name;
        int command;
        Setup setUp;
        // Kept apart from the lines because a command may do both: the paste that reaches the
        // field limit changes the record and beeps as well.
        bool beep;
        std::vector<std::string> lines; // empty: unchanged
        // A caretLine of -1 leaves the caret unchecked, as in the rows of refused commands.
        int caretLine = -1, caretColumn = -1;
    } cases[] = {
        {"DEL_TAG takes the caret's field", RecordEditor::kDelTag,
         [this](EditorEditTest &) { Caret(3, 8); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L650 0aSubject", "L500  aNote",
          "L520  aSummary"},
         2, 7},
        {"DEL_TAG keeps the leader and protected fields", RecordEditor::kDelTag,
         [this](EditorEditTest &) { Select(0, 8, 5, 8); }, false,
         {"LLDR   00000nam", "L650 0aSubject", "L520  aSummary"}, 2, 7},
        {"DEL_TAG at the end goes to the last field", RecordEditor::kDelTag,
         [this](EditorEditTest &) { Caret(6, 8); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNote"},
         5, 7},
        {"DEL_TAG refused on a protected field", RecordEditor::kDelTag,
         [this](EditorEditTest &) { Caret(4, 8); }, true, {}},
        {"CUT_TAG takes the field its selection ends on", RecordEditor::kCutTag,
         [this](EditorEditTest &) { Select(2, 9, 5, 7); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L650 0aSubject", "L520  aSummary"}, 3, 7},
        {"DEL_SUB leaves out a later line at column 7", RecordEditor::kDelSub,
         [this](EditorEditTest &) { Select(2, 8, 3, 7); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510bSub", "L650 0aSubject", "L500  aNote",
          "L520  aSummary"},
         2, 7},
        {"DEL_SUB of both subfields", RecordEditor::kDelSub,
         [this](EditorEditTest &) { Select(3, 8, 2, 8); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510  ", "L650 0aSubject", "L500  aNote",
          "L520  aSummary"},
         2, 6},
        {"DEL_SUB of a continuation line", RecordEditor::kDelSub,
         [this](EditorEditTest &) { Caret(3, 9); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L650 0aSubject", "L500  aNote",
          "L520  aSummary"},
         2, 7},
        {"DEL_SUB on the only subfield keeps the field", RecordEditor::kDelSub,
         [this](EditorEditTest &) { Caret(5, 8); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500    ", "L520  aSummary"},
         5, 6},
        {"DEL_SUB refused on a fixed-length field", RecordEditor::kDelSub,
         [this](EditorEditTest &) { Caret(1, 8); }, true, {}},
        {"DEL_SUB refused in the head columns", RecordEditor::kDelSub,
         [this](EditorEditTest &) { Caret(5, 2); }, true, {}},
        {"NEW_SUB in the text adds an empty $a", RecordEditor::kNewSub,
         [this](EditorEditTest &) { Caret(2, 9); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 a", "L1  1 bSub",
          "L650 0aSubject", "L500  aNote", "L520  aSummary"},
         3, 6},
        {"NEW_SUB in the head opens the field with $a", RecordEditor::kNewSub,
         [this](EditorEditTest &) { Caret(2, 4); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510a", "L1  1 aTitle", "L1  1 bSub",
          "L650 0aSubject", "L500  aNote", "L520  aSummary"},
         2, 6},
        {"NEW_SUB refused on a protected field", RecordEditor::kNewSub,
         [this](EditorEditTest &) { Caret(4, 8); }, true, {}},
        {"NEW_EMPTY_TAG after the caret's field", RecordEditor::kNewEmptyTag,
         [this](EditorEditTest &) { Caret(2, 8); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L---    ",
          "L650 0aSubject", "L500  aNote", "L520  aSummary"},
         4, 1},
        {"NEW_EMPTY_TAG refused without tag editing", RecordEditor::kNewEmptyTag,
         [this](EditorEditTest &) { editor->editTag = 0; }, true, {}},
        {"PASTE_SUB: a line without $$ gets a blank code", RecordEditor::kPasteSub,
         [this](EditorEditTest &) {
             Caret(5, 8);
             // Each clipboard line becomes a continuation line after the caret's line. "plain" has
             // no code, so column 6 stays blank and the text still starts at column 7: "L1  1
             // plain". The caret ends on the last pasted line, 7.
             Clip("VEMBA_SUB_FIELD", "plain\r\n$$cCoded\r\n");
         },
         false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNote", "L1  1  plain", "L1  1 cCoded", "L520  aSummary"},
         7, 7},
        {"PASTE_SUB: invalid bytes and control characters become blanks", RecordEditor::kPasteSub,
         [this](EditorEditTest &) {
             Caret(5, 8);
             // The bytes 0xFF and 0x01 each give one blank, so "a", two blanks and "z" remain.
             // U+0001 is also the marker of continuation lines and must not enter a line as text.
             // A hexadecimal escape in C++ takes in all hex digits that follow, so the letter
             // after \x01 has to be one like z.
             Clip("VEMBA_SUB_FIELD", "$$da\xff\x01z\r\n");
         },
         false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNote", "L1  1 da  z", "L520  aSummary"},
         6, 7},
        {"PASTE_SUB stops below the field limit", RecordEditor::kPasteSub,
         [this](EditorEditTest &) {
             Caret(5, 8);
             // The first line fits beside "Note" and stays. The second would bring the pasted text
             // alone to 2000 characters, so the paste stops before it with a beep and keeps what
             // is already in.
             Clip("VEMBA_SUB_FIELD", "$$a" + std::string(1000, 'x') + "\r\n$$b" +
                                           std::string(1000, 'y') + "\r\n");
         },
         true,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNote", "L1  1 a" + std::string(1000, 'x'), "L520  aSummary"},
         6, 7},
        {"PASTE_SUB refused without its item", RecordEditor::kPasteSub,
         [this](EditorEditTest &) { Clip("VEMBA_TAG", "500   L $$aX\r\n"); }, true, {}},
        {"PASTE_TAG after the caret's field, a protected tag refused", RecordEditor::kPasteTag,
         [this](EditorEditTest &) {
             Caret(2, 8);
             Clip("VEMBA_TAG", "24500 L $$aNew$$bMore\r\nFMT   L BK\r\n650 0 L $$aNo\r\n"
                                 "500   L Plain\r\n");
             // The answer has to be queued before the command runs, since the box is modal and is
             // answered from this queue.
             driver->ExpectBox("650 0 is protected", IDOK);
         },
         false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L24500aNew",
          "L1  1 bMore", "L500   Plain", "L650 0aSubject", "L500  aNote", "L520  aSummary"},
         6, 7},
        {"PASTE_TAG cuts a field text at 1999 bytes", RecordEditor::kPasteTag,
         [this](EditorEditTest &) {
             Caret(6, 8);
             Clip("VEMBA_TAG", "500   L $$a" + std::string(2100, 'x') + "\r\n");
             driver->ExpectBox("passes the field length", IDOK);
         },
         false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNote", "L520  aSummary", "L500  a" + std::string(1993, 'x')},
         7, 7},
        {"PASTE_DOC refused without its item", RecordEditor::kPasteDoc,
         [this](EditorEditTest &) { app->SetClipboardText("500   L $$aX\r\n"); }, true, {}},
        {"EDIT_CUT on one line", RecordEditor::kEditCut,
         [this](EditorEditTest &) { Select(5, 8, 5, 10); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNe", "L520  aSummary"},
         5, 8},
        {"EDIT_CUT on one line made right to left", RecordEditor::kEditCut,
         [this](EditorEditTest &) { Select(5, 10, 5, 8); }, false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNe", "L520  aSummary"},
         5, 8},
        {"EDIT_CUT refused on a protected field", RecordEditor::kEditCut,
         [this](EditorEditTest &) { Select(4, 8, 4, 10); }, true, {}},
        {"EDIT_CUT refused without a selection", RecordEditor::kEditCut,
         [this](EditorEditTest &) { Caret(5, 8); }, true, {}},
        {"EDIT_PASTE types the text over the line, a control character a blank",
         RecordEditor::kEditPaste,
         [this](EditorEditTest &) {
             Caret(5, 8);
             // The text overwrites from column 8: "ab" and the blank for the tab replace "ote",
             // and c extends the line, which gives "Nab c". The caret stops after the last typed
             // character, 8 + 4 = 12.
             app->SetClipboardText("ab\tc");
         },
         false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNab c", "L520  aSummary"},
         5, 12},
        {"EDIT_PASTE prefers VEMBA_TEXT", RecordEditor::kEditPaste,
         [this](EditorEditTest &) {
             Caret(5, 8);
             // One character replaces the o at column 8 and moves the caret to 9; the rest of the
             // line stays in place.
             Clip("VEMBA_TEXT", "Z");
         },
         false,
         {"LLDR   00000nam", "L008   fixeddata", "L24510aTitle", "L1  1 bSub", "L650 0aSubject",
          "L500  aNZte", "L520  aSummary"},
         5, 9},
        {"EDIT_PASTE refused while a field item is there", RecordEditor::kEditPaste,
         [this](EditorEditTest &) {
             Caret(5, 8);
             // Clip also places this string as plain text, which EDIT_PASTE would otherwise take.
             // The refusal therefore comes from the field item being there, not from a lack of
             // text.
             Clip("VEMBA_TAG", "500   L $$aX\r\n");
         },
         true, {}},
        {"EDIT_PASTE refused in a protected field", RecordEditor::kEditPaste,
         [this](EditorEditTest &) {
             Caret(4, 8);
             app->SetClipboardText("x");
         },
         true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Record();
        c.setUp(*this);
        // Taken after the row's set-up, so the difference below counts the sounds of the command
        // alone.
        const size_t beeps = Beeps();
        editor->OnEditCommand(c.command);
        EXPECT_EQ(Beeps() - beeps, c.beep ? 1u : 0u);
        EXPECT_EQ(Lines(), c.lines.empty() ? kStart : c.lines);
        if (c.caretLine >= 0) {
            EXPECT_EQ(doc->cursorLine, c.caretLine);
            EXPECT_EQ(doc->cursorColumn, c.caretColumn);
            // The selection collapsed at the caret.
            EXPECT_EQ(doc->selectionStartLine, doc->selectionEndLine);
        }
        // A row without expected lines also expects a record that still counts as saved: a refused
        // command must not mark it as changed.
        EXPECT_EQ(doc->IsSaved(), c.lines.empty() ? 1 : 0);
        // The message after << is evaluated when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(driver->Unexpected().empty()) << driver->Unexpected().front();
        EXPECT_TRUE(driver->Unmet().empty());
    }
}

TEST_F(EditorEditTest, CopiesPlaceTheirFormatAndTheText) {
    struct Case {
        const char *name;
        int command;
        int fromLine, fromColumn, toLine, toColumn;
        const char *format;
        std::string text;
    } cases[] = {
        {"COPY_TAG of the caret's field", RecordEditor::kCopyTag, 3, 8, 3, 8, "VEMBA_TAG",
         "24510 L $$aTitle$$bSub\r\n"},
        {"COPY_TAG of a range, protected fields too", RecordEditor::kCopyTag, 3, 8, 5, 7,
         "VEMBA_TAG", "24510 L $$aTitle$$bSub\r\n650 0 L $$aSubject\r\n500   L $$aNote\r\n"},
        {"COPY_SUB of two lines", RecordEditor::kCopySub, 2, 8, 3, 7, "VEMBA_SUB_FIELD",
         "$$aTitle\r\n$$bSub\r\n"},
        {"EDIT_COPY runs three lines together", RecordEditor::kEditCopy, 2, 8, 4, 9, "VEMBA_TEXT",
         "itleSubSu"},
        {"EDIT_COPY made upwards", RecordEditor::kEditCopy, 4, 9, 2, 8, "VEMBA_TEXT",
         "itleSubSu"},
        {"EDIT_COPY on one line", RecordEditor::kEditCopy, 6, 12, 6, 8, "VEMBA_TEXT", "umma"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Record();
        // Known text from before the copy, so the check below shows that the command replaced it.
        app->SetClipboardText("old");
        Select(c.fromLine, c.fromColumn, c.toLine, c.toColumn);
        editor->OnEditCommand(c.command);
        EXPECT_EQ(Item(c.format), c.text);
        EXPECT_EQ(app->ClipboardText(), c.text);
        EXPECT_EQ(Lines(), kStart);
        EXPECT_EQ(doc->IsSaved(), 1);
        // A copy leaves its own format and no other. An item left from an earlier copy would steer
        // a later paste, as EDIT_PASTE is refused while a field item is present.
        for (const char *other : RegistrarSettings::kClipboardFormats)
            if (std::string(other) != c.format) EXPECT_FALSE(app->HasClipboardItem(other)) << other;
    }

    // A field range of any size is copied whole.
    std::vector<std::u16string> big = {u"LLDR   00000nam"};
    // Each field takes 11 + 1500 + 3 + 400 characters and a line end, 1916 in all, so the 300
    // fields make 574,800 bytes. A fixed buffer or a limit on the item would show as a shorter
    // text.
    for (int i = 0; i < 300; ++i) {
        big.push_back(u"L500  a" + std::u16string(1500, u'n'));
        big.push_back(kMore + u"b" + std::u16string(400, u'm'));
    }
    // Opened without Record(), so the library, the held record and the pane manager have to be set
    // here before a command can run.
    Open(big, 600, 320);
    doc->libraryCode = "L-BIB";
    panes.held = doc.get();
    editor->SetPaneManager(&panes);
    // Ends on a continuation line, the $b of the last field, which still has to be copied from its
    // head.
    Select(1, 8, doc->LineCount() - 1, 8);
    editor->OnEditCommand(RecordEditor::kCopyTag);
    const std::string field =
        "500   L $$a" + std::string(1500, 'n') + "$$b" + std::string(400, 'm');
    std::string want;
    for (int i = 0; i < 300; ++i) want += field + "\r\n";
    EXPECT_EQ(Item("VEMBA_TAG"), want);
}

TEST_F(EditorEditTest, CopyDocAndPasteDocThroughTheLocalFile) {
    Record();
    editor->OnEditCommand(RecordEditor::kCopyDoc);
    const std::string text = Item("VEMBA_DOC");
    // The 20 characters are 13 for the library line, 2 for its line end and 5 for "SYSID". The
    // library line has the layout of a field: the tag filled up to five columns, a blank, the
    // script code, a blank and the text.
    EXPECT_EQ(text.substr(0, 20), "DB    L L-BIB\r\nSYSID");
    EXPECT_NE(text.find("24510 L $$aTitle$$bSub\r\n"), std::string::npos);

    // A bad local name cannot be written: the clipboard stays as it was.
    app->SetClipboardText("kept");
    // The copy goes by way of the record's local file, so a name that cannot be written has to
    // stop it before the clipboard is touched.
    doc->localFileName = "../escape.MRC";
    driver->ExpectBox("cannot be opened", IDOK);
    editor->OnEditCommand(RecordEditor::kCopyDoc);
    EXPECT_EQ(app->ClipboardText(), "kept");
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(EditorEditTest, NewTagExpandsTheFieldAndUndoRedoRestoreEachState) {
    Record();
    // Set by hand so that a command that wrongly marks the record as changed is noticed.
    doc->savedFlag = true;
    // Nothing to undo: the record stays saved.
    editor->OnEditCommand(RecordEditor::kUndo);
    editor->OnEditCommand(RecordEditor::kRedo);
    EXPECT_EQ(doc->IsSaved(), 1);
    EXPECT_EQ(Lines(), kStart);

    // states[0] is the untouched record and states[k] the record after step k. Undo walks back
    // through the list and redo forward, and both must give exactly these lines.
    std::vector<std::vector<std::string>> states = {Lines()};
    Caret(5, 8);
    driver->OnNextModal([](UiTestDriver &d) {
        // List lines count from 0: 008, 245, 500.
        d.ClickListLine(OpenTag::kList, 2); // the tags in the code table's order: 500
        d.Press(IDOK);
    });
    Run(RecordEditor::kNewTag);
    // The placeholder gave way to the expansion's $a and $b.
    EXPECT_EQ(Lines()[6], "L500  a ");
    EXPECT_EQ(Lines()[7], "L1  1 b ");
    EXPECT_EQ(doc->cursorLine, 6);
    EXPECT_EQ(doc->cursorColumn, 4);
    states.push_back(Lines());

    Caret(2, 8);
    Run(RecordEditor::kDelSub);
    states.push_back(Lines());
    Caret(5, 8);
    Clip("VEMBA_SUB_FIELD", "$$xPasted\r\n");
    Run(RecordEditor::kPasteSub);
    states.push_back(Lines());
    ASSERT_EQ(states.size(), 4u);
    // Neighbouring states must differ, or an undo that does nothing could pass for a correct one.
    for (size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]);

    // The counter is signed because the loop ends at -1; an unsigned one would wrap round and
    // never end.
    for (int k = 2; k >= 0; --k) {
        // Set before each undo so that the check below shows that the undo itself marks the record
        // as changed.
        doc->savedFlag = true;
        Run(RecordEditor::kUndo);
        EXPECT_EQ(Lines(), states[size_t(k)]) << "undo to " << k;
        EXPECT_EQ(doc->IsSaved(), 0);
    }
    doc->savedFlag = true;
    Run(RecordEditor::kUndo); // nothing left
    EXPECT_EQ(doc->IsSaved(), 1);
    for (size_t k = 1; k < states.size(); ++k) {
        Run(RecordEditor::kRedo);
        EXPECT_EQ(Lines(), states[k]) << "redo to " << k;
    }
    EXPECT_TRUE(driver->Unexpected().empty());
}

TEST_F(EditorEditTest, TemplateMergeKeepsTheTemplatesOrder) {
    // Widens the head byte by byte, which is enough for ASCII, and leaves the text as UTF-16.
    auto field = [](const std::string &head, const std::u16string &text) {
        std::u16string line;
        for (char c : head) line += char16_t(c);
        return line + text;
    };
    // Covers the cases of a merge. Field 245 takes the record's indicators and $a, keeps the
    // template's $b and $c where the record has a blank one or none, and gets the unknown $x at
    // its end. Fields 100 and 300 stay as the template has them, and 650, which the template
    // lacks, is appended with its $z.
    const std::vector<std::u16string> templ = {
        field("LLDR   ", u"template"), field("L1001 a", u"Author"), field("L24510a", u""),
        kMore + u"b" + u"Sub of template", kMore + u"c" + u"Resp", field("L300  a", u"pages")};
    const std::vector<std::u16string> record = {
        field("LLDR   ", u"record"),  field("L24500a", u"Title"), kMore + u"b  ",
        kMore + u"x" + u"Extra",       field("L650 0a", u"Subject"), kMore + u"z" + u"Place"};
    std::vector<std::string> merged;
    for (const std::u16string &l : MergeRecordIntoTemplate(record, templ)) merged.push_back(Shown(l));
    EXPECT_EQ(merged, (std::vector<std::string>{
                          "LLDR   record", "L1001 aAuthor", "L24500aTitle",
                          "L1  1 bSub of template", // the record's blank $b leaves it
                          "L1  1 cResp", "L1  1 xExtra", "L300  apages", "L650 0aSubject",
                          "L1  1 zPlace"}));

    // Two fields of one tag go into the template's two in order; a third is appended.
    const std::vector<std::u16string> two = {field("L500  a", u"one"), field("L500  a", u"two")};
    const std::vector<std::u16string> three = {field("L500  a", u"A"), field("L500  a", u"B"),
                                               field("L500  a", u"C")};
    // The list is filled by push_back, so the lines of the first merge have to go first.
    merged.clear();
    for (const std::u16string &l : MergeRecordIntoTemplate(three, two)) merged.push_back(Shown(l));
    EXPECT_EQ(merged, (std::vector<std::string>{"L500  aA", "L500  aB", "L500  aC"}));
}

TEST_F(EditorEditTest, PanelCommandsAndTheLocalOwnerSeam) {
    // Records the calls in order. Notify adds its letter to the same list, so a notification from
    // either command would break the comparison with "help" and "holdings".
    struct Panel : RecordEditorExpand {
        std::vector<std::string> calls;
        void Notify(char what, RecordDocument *, int) override { calls.push_back(std::string(1, what)); }
        void ShowHoldingsPage(RecordDocument *) override { calls.push_back("holdings"); }
        void ShowHelpPage(RecordDocument *) override { calls.push_back("help"); }
    } panel;
    RecordEditor &e = Record();
    e.SetSidePanel(&panel);
    e.OnEditCommand(RecordEditor::kHelpOnField);
    const size_t beeps = Beeps();
    e.OnEditCommand(RecordEditor::kSelectHol); // state 58: a record on Server only
    EXPECT_EQ(Beeps() - beeps, 1u);
    // With a document number the record counts as one on the server, and the command that was just
    // refused now reaches the panel.
    doc->documentNumber = 7;
    e.OnEditCommand(RecordEditor::kSelectHol);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"help", "holdings"}));

    // Without the item views' dialog nothing is shown; with it, only when it could be made.
    EXPECT_EQ(MakeLocalOwnerList(&e, "L-BIB", 7), nullptr);
    // The dialog is handed over as a unique_ptr and may be gone after the command, so the count of
    // runs is kept outside it and reached through a pointer.
    struct Owners : LocalOwnerListDialog {
        int status;
        int *runs;
        int Status() const override { return status; }
        int RunModal() override { return ++*runs; }
    };
    int runs = 0;
    std::vector<std::pair<std::string, int>> asked;
    // The factory is asked in both rounds, but the dialog runs once: status 0 stands for a dialog
    // that could not be made, 3 for one that could.
    for (int status : {0, 3}) {
        SetLocalOwnerListFactory([&, status](UiWindow *, const std::string &library, int32_t number) {
            asked.push_back({library, int(number)});
            auto d = std::make_unique<Owners>();
            d->status = status;
            d->runs = &runs;
            return d;
        });
        e.OnEditCommand(RecordEditor::kShowLow);
    }
    // The factory holds references to runs and asked, which end with this test, so it must be
    // taken out before they do.
    SetLocalOwnerListFactory(nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{"L-BIB", 7}, {"L-BIB", 7}}));

    // UNICODE_VALUE switches hexadecimal input on and off.
    e.OnEditCommand(RecordEditor::kUnicodeValue);
    EXPECT_TRUE(doc->hexInput);
    e.OnEditCommand(RecordEditor::kUnicodeValue);
    EXPECT_FALSE(doc->hexInput);
}

TEST_F(EditorEditTest, DialogCommandsChangeTheRecordOnOk) {
    struct Panel : RecordEditorExpand {
        std::string notes;
        void Notify(char what, RecordDocument *, int) override { notes += what; }
    } panel;
    WriteTab("L-BIB", "tag_text.dat", "245 ## # a Title proper\n245 ## # a Title other\n");
    WriteTab("L-BIB", "formats.ENG", "BK L Books\nSE L Serials\n");
    // SetUp has already loaded the library, so it is loaded again to bring in the two tables
    // written above.
    LoadLibrary("L-BIB");
    settings->alphabets = {{'L', 'L', "Latin"}, {'C', 'C', "Cyrillic"}};
    settings->currentAlphabet = 0;
    RecordEditor &e = Record();
    e.SetSidePanel(&panel);
    // Queues the answer for the next dialog. The line and the button are captured by value because
    // the handler runs later, when choose has returned.
    auto choose = [this](int line, int button) {
        driver->OnNextModal([line, button](UiTestDriver &d) {
            d.ClickListLine(CatalogueListDialog::kList, line);
            d.Press(button);
        });
    };

    // The script code of every line of the caret's field; new fields take it too.
    Caret(3, 8);
    choose(1, IDOK);
    Run(RecordEditor::kScriptCode);
    EXPECT_EQ(Lines()[2], "C24510aTitle");
    EXPECT_EQ(Lines()[3], "C1  1 bSub");
    EXPECT_EQ(Lines()[5], "L500  aNote");
    Run(RecordEditor::kNewEmptyTag);
    EXPECT_EQ(Lines()[4], "C---    ");
    Run(RecordEditor::kUndo);

    // The value list replaces the caret line's text; Cancel changes nothing.
    Caret(2, 9);
    choose(1, IDCANCEL);
    Run(RecordEditor::kTagText);
    EXPECT_EQ(Lines()[2], "C24510aTitle");
    choose(1, IDOK);
    Run(RecordEditor::kTagText);
    // The text from column 7 on is replaced by the second value and the head "C24510a" stays; the
    // caret goes to the start of the new text.
    EXPECT_EQ(Lines()[2], "C24510aTitle other");
    EXPECT_EQ(doc->cursorColumn, 7);

    // The format code: the local file written, the panel told.
    doc->formatCode = "BK";
    choose(1, IDOK);
    Run(RecordEditor::kChangeFormat);
    EXPECT_EQ(doc->formatCode, "SE");
    EXPECT_TRUE(std::filesystem::exists(doc->LocalPath()));

    // Without a field form the expansion of the caret's field.
    Caret(5, 8);
    Run(RecordEditor::kOpenForm);
    // The subfield already there keeps its text, and the expansion adds just the missing $b below
    // it.
    EXPECT_EQ(Lines()[5], "L500  aNote");
    EXPECT_EQ(Lines()[6], "L1  1 b ");
    // The letters are gathered over all the commands of this test, so a notification too many or
    // too few from any of them shows here.
    EXPECT_EQ(panel.notes, "TT");
    EXPECT_EQ(doc->IsSaved(), 0);
    EXPECT_TRUE(driver->Unexpected().empty());
}

} // namespace
