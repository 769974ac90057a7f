// The editor's keyboard and mouse: the key map by column area and field kind, Tab completion
// from tag_text.dat, right-to-left lines and the reversed screen, the editor's own keyboard
// tables, the left button's drag and double click, the wheel, the scroll bar, the context menu
// and the pane's small operations.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/editor/tests/editor_support.h"
#include "client/core/settings.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

// Starts from 40 blanks and writes the tag over the beginning, so the flag columns stay put
// whatever the tag's length. Column 8 says whether the field is fixed-length and column 10 whether
// it has no subfields. Codes("008", 'Y', 'N') thus makes 008 a fixed-length field, and
// Codes("001", 'N', 'Y') a field without subfields.
std::string Codes(const std::string &tag, char fixed, char noSubfields) {
    std::string line(40, ' ');
    line.replace(0, tag.size(), tag);
    line[8] = fixed;
    line[10] = noSubfields;
    line[30] = 'L';
    return line + "\n";
}

// Character 0 of a line is its script letter, 1 to 3 the tag, 4 and 5 the indicators, 6 the
// subfield code, and the text begins at 7. "L24510aTitle" therefore has its T at column 7 and ends
// at column 12. A continuation line holds \x0001 at columns 1 and 4. The blank after each escape
// matters: a hex digit there, such as b, would be read as part of the escape.
const std::vector<std::u16string> kLines = {
    u"LLDR   00000nam",          // 0 the leader
    u"L24510aTitle",             // 1
    u"L\x0001  \x0001 bmore",    // 2 a continuation line of 245
    u"L008   fixeddata",         // 3 fixed-length
    u"L001   123",               // 4
    u"L650 0aSubject",           // 5 protected
};

// The fixture prepares a library whose tables give the tags of kLines their kinds, and helpers
// that place the caret and press keys or find pixels. Tests call Record first, because it opens
// the editor and document the other helpers work on.
class EditorKeysTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        WriteTab("L-BIB", "codes.ENG",
                 Codes("245", 'N', 'N') + Codes("008", 'Y', 'N') + Codes("001", 'N', 'Y') +
                     Codes("650", 'N', 'N') + Codes("500", 'N', 'N'));
        // Each row is a tag, two indicators, a script, a subfield code and a value. A # fits any
        // indicator: the "245 ##" rows serve a line with indicators 10, and "245 1#" one with a 1
        // and a blank. Keep "Title one" before "Title two" and "Other one" before "Other two",
        // since the completion test picks dialog lines by index.
        WriteTab("L-BIB", "tag_text.dat",
                 "500 ## L a General note\n"
                 "245 1# L b Other one\n"
                 "245 1# L b Other two\n"
                 "245 ## L c Proper title\n"
                 "245 ## L a Title one\n"
                 "245 ## L a Title two\n"
                 "245 ## L a Tablet\n"
                 "650 ## L a Subheading\n");
        LoadLibrary("L-BIB");
        LibraryTables &t = settings->Current();
        t.permissionSource = PermissionSource::Lines;
        t.permissionUser = CurrentLogin().userName;
        t.permissions = {{"#####", 'Y'}, {"650##", 'N'}};
    }
    // Opens a new document on each call, so an edit made in one case of a loop does not reach the
    // next. The default 320 pixels hold 20 rows of 16, more than the six lines of kLines; tests
    // that need scrolling pass 64 for four rows. The canvas takes the focus so that key presses go
    // to it.
    RecordEditor &Record(std::vector<std::u16string> lines = kLines, int height = 320) {
        RecordEditor &e = Open(lines, 600, height);
        doc->libraryCode = "L-BIB";
        settings->SelectLibrary("L-BIB");
        app->SetFocus(&e.Canvas());
        return e;
    }
    // Writes the document's fields directly, without a redraw, and collapses the selection onto
    // the caret. Start and end being equal means nothing is selected, so a following Delete or
    // Backspace takes one character. A test that reads the drawn caret must call PlaceCaret
    // itself.
    void Caret(int line, int column) {
        doc->cursorLine = line;
        doc->cursorColumn = column;
        doc->selectionStartLine = doc->selectionEndLine = line;
        doc->selectionStartColumn = doc->selectionEndColumn = column;
    }
    // The argument order differs from the event's: here the modifiers come before the scan code,
    // in the braces after it. The modifiers are cleared afterwards so that a Shift or Ctrl held
    // for one key does not linger into the next.
    void Key(int vk, unsigned mods = 0, int scan = 0, char32_t ch = 0) {
        app->KeyDown({vk, scan, mods, ch});
        app->SetModifiers(0);
    }
    // Counts from the start of the back end's sound list, which also holds beeps of earlier cases.
    // Callers therefore take the count before a key and compare the difference.
    size_t Beeps() const {
        size_t n = 0;
        for (const std::string &s : static_cast<HeadlessBackend &>(app->Backend()).Sounds())
            n += s == "beep:0";
        return n;
    }
    // The client point of the text character k of a left-to-right line shown on screen row r.
    int TextX(int k) const { return (editor->TextColumn() + k) * editor->cellWidth + 2; }
    // Two pixels inside the cell rather than on its edge, so the point belongs clearly to row r.
    // TextX does the same across: TextX(3) hits the cell of line column 10, because the text
    // starts at column 7.
    int RowY(int r) const { return r * editor->cellHeight + 2; }
};

TEST_F(EditorKeysTest, KeyMapByAreaAndFieldKind) {
    struct Case {
        const char *name;
        int vk;
        unsigned mods;
        int editTag;
        int line, column;
        int toLine, toColumn;
        // A refused key beeps once and leaves caret and text as they were. Moves that wrap, such
        // as Tab on the last line, are not refusals and stay silent.
        bool beep;
        const char16_t *changed = nullptr; // the start line's text after the key, when it changes
    } cases[] = {
        {"Backspace at the text's start", VK_BACK, 0, 1, 1, 7, 1, 7, true},
        {"Backspace in the text", VK_BACK, 0, 1, 1, 9, 1, 8, false, u"L24510aTtle"},
        {"Backspace in the indicators", VK_BACK, 0, 1, 1, 4, 1, 4, true},
        {"Backspace in a fixed-length field", VK_BACK, 0, 1, 3, 9, 3, 9, true},
        {"Backspace in a protected field", VK_BACK, 0, 1, 5, 9, 5, 9, true},
        {"Backspace on a continuation line's start", VK_BACK, 0, 1, 2, 7, 2, 7, true},
        {"Delete in the text", VK_DELETE, 0, 1, 1, 7, 1, 7, false, u"L24510aitle"},
        {"Delete after the text", VK_DELETE, 0, 1, 1, 12, 1, 12, true},
        {"Delete in the tag", VK_DELETE, 0, 1, 1, 2, 1, 2, true},
        {"Delete in a protected field", VK_DELETE, 0, 1, 5, 8, 5, 8, true},
        {"Tab from the tag", VK_TAB, 0, 1, 1, 1, 1, 4, false},
        {"Tab from the indicators", VK_TAB, 0, 1, 1, 4, 1, 6, false},
        {"Tab from the subfield code", VK_TAB, 0, 1, 1, 6, 1, 7, false},
        {"Tab from fixed-length indicators", VK_TAB, 0, 1, 3, 4, 3, 7, false},
        {"Tab inside the text", VK_TAB, 0, 1, 1, 9, 2, 6, false},
        {"Tab to a first line", VK_TAB, 0, 1, 2, 8, 3, 1, false},
        {"Tab to a first line without EditTag", VK_TAB, 0, 0, 2, 8, 3, 4, false},
        {"Tab on the last line wraps to line 1", VK_TAB, 0, 1, 5, 9, 1, 1, false},
        {"Shift+Tab from the text", VK_TAB, UI_MOD_SHIFT, 1, 1, 9, 1, 6, false},
        {"Shift+Tab from the subfield code", VK_TAB, UI_MOD_SHIFT, 1, 1, 6, 1, 4, false},
        {"Shift+Tab from the indicators", VK_TAB, UI_MOD_SHIFT, 1, 1, 4, 1, 1, false},
        {"Shift+Tab from the indicators without EditTag", VK_TAB, UI_MOD_SHIFT, 0, 1, 4, 0, 7, false},
        {"Shift+Tab from the tag", VK_TAB, UI_MOD_SHIFT, 1, 1, 1, 0, 7, false},
        {"Shift+Tab on line 0 wraps to the last line", VK_TAB, UI_MOD_SHIFT, 1, 0, 1, 5, 7, false},
        {"Shift+Tab in a fixed-length text", VK_TAB, UI_MOD_SHIFT, 1, 3, 9, 3, 4, false},
        {"Shift+Tab from a continuation's text", VK_TAB, UI_MOD_SHIFT, 1, 2, 9, 2, 6, false},
        {"Shift+Tab from a continuation's code", VK_TAB, UI_MOD_SHIFT, 1, 2, 6, 1, 7, false},
        {"Home", VK_HOME, 0, 1, 1, 10, 1, 7, false},
        {"Ctrl+Home", VK_HOME, UI_MOD_CTRL, 1, 3, 9, 0, 7, false},
        {"End", VK_END, 0, 1, 1, 7, 1, 12, false},
        {"Ctrl+End", VK_END, UI_MOD_CTRL, 1, 1, 7, 5, 14, false},
        {"Left in the text", VK_LEFT, 0, 1, 1, 7, 1, 6, false},
        {"Left at the tag's start", VK_LEFT, 0, 1, 1, 1, 1, 1, true},
        {"Left at the indicators without EditTag", VK_LEFT, 0, 0, 1, 4, 1, 4, true},
        {"Left at a continuation's code", VK_LEFT, 0, 1, 2, 6, 2, 6, true},
        {"Right in the text", VK_RIGHT, 0, 1, 1, 7, 1, 8, false},
        {"Right after the text", VK_RIGHT, 0, 1, 1, 12, 1, 12, true},
        {"Up from a subfield code", VK_UP, 0, 1, 2, 6, 1, 6, false},
        {"Up from line 0's code", VK_UP, 0, 1, 0, 6, 0, 6, true},
        {"Up from the indicators: the previous field", VK_UP, 0, 1, 3, 4, 1, 4, false},
        {"Up from line 0's tag", VK_UP, 0, 1, 0, 2, 0, 2, true},
        {"Up in the text: one screen row", VK_UP, 0, 1, 2, 9, 1, 9, false},
        {"Up in the first row", VK_UP, 0, 1, 0, 9, 0, 9, true},
        {"Down from a subfield code", VK_DOWN, 0, 1, 1, 6, 2, 6, false},
        {"Down from the last line's code", VK_DOWN, 0, 1, 5, 6, 5, 6, true},
        {"Down from the tag skips continuations", VK_DOWN, 0, 1, 1, 2, 3, 2, false},
        {"Down from the last field's tag", VK_DOWN, 0, 1, 5, 2, 5, 2, true},
        {"Down in the text", VK_DOWN, 0, 1, 1, 9, 2, 9, false},
        {"Down in the last row", VK_DOWN, 0, 1, 5, 9, 5, 9, true},
        {"Page Up", VK_PRIOR, 0, 1, 5, 9, 0, 9, false},
        {"Page Up in the first row", VK_PRIOR, 0, 1, 0, 9, 0, 9, true},
        {"Page Down", VK_NEXT, 0, 1, 0, 8, 5, 8, false},
        {"Page Down in the last row", VK_NEXT, 0, 1, 5, 9, 5, 9, true},
        {"Page Down from the tag starts in the text", VK_NEXT, 0, 1, 4, 2, 5, 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordEditor &e = Record();
        e.editTag = c.editTag;
        Caret(c.line, c.column);
        // A copy taken before the key, since the line in the document may be edited in place.
        const std::u16string before = doc->Line(c.line);
        const size_t beeps = Beeps();
        Key(c.vk, c.mods);
        EXPECT_EQ(doc->cursorLine, c.toLine);
        EXPECT_EQ(doc->cursorColumn, c.toColumn);
        EXPECT_EQ(Beeps() - beeps, c.beep ? 1u : 0u);
        EXPECT_EQ(doc->LineCount(), int(kLines.size()));
        // This looks at the line the key was pressed on, not the one the caret moved to. Together
        // with the line count it shows that Backspace at a continuation line's start does not join
        // it to the line above.
        EXPECT_EQ(doc->Line(c.line), c.changed ? std::u16string(c.changed) : before);
        // The saved flag must drop exactly when the text changed; a caret move or a refused key
        // leaves the record saved.
        EXPECT_EQ(doc->IsSaved(), c.changed == nullptr);
        EXPECT_TRUE(e.Caret().shown);
    }
}

TEST_F(EditorKeysTest, ShiftExtendsTheSelectionAndDeleteTakesIt) {
    Record();
    Caret(1, 7);
    // The first Shift+Right anchors the selection at the old caret and later ones move its end.
    // The end column is exclusive: 7 to 9 covers columns 7 and 8, so the Backspace below removes
    // "Ti" and leaves "tle", with the caret back at 7.
    Key(VK_RIGHT, UI_MOD_SHIFT);
    Key(VK_RIGHT, UI_MOD_SHIFT);
    EXPECT_EQ(doc->selectionStartColumn, 7);
    EXPECT_EQ(doc->selectionEndColumn, 9);
    Key(VK_BACK);
    EXPECT_EQ(doc->Line(1), u"L24510atle");
    EXPECT_EQ(doc->cursorColumn, 7);
    EXPECT_EQ(doc->selectionStartColumn, doc->selectionEndColumn);

    // A selection from an earlier line: only the caret line's part up to the caret goes.
    Caret(2, 9);
    doc->selectionStartLine = 1;
    doc->selectionStartColumn = 8;
    Key(VK_DELETE);
    EXPECT_EQ(doc->Line(1), u"L24510atle");
    EXPECT_EQ(doc->Line(2), u"L\x0001  \x0001 bre");
    EXPECT_EQ(doc->cursorColumn, 7);
}

TEST_F(EditorKeysTest, BlanksAreCollapsedAfterADelete) {
    // The x at column 10 stands between two pairs of blanks. Removing it leaves four blanks in a
    // row, which shrink to one, so the text "a  x  b" ends as "a b".
    Record({u"LLDR   00000nam", u"L24510aa  x  b"});
    Caret(1, 10);
    Key(VK_DELETE);
    EXPECT_EQ(doc->Line(1), u"L24510aa b");
}

TEST_F(EditorKeysTest, TextModeBackspaceTakesTheCommandBuffer) {
    Record();
    Caret(1, 9);
    doc->textMode = true;
    // In text mode Backspace shortens this buffer and not the line. Two presses take "se" to "s"
    // and then to nothing; the third finds it empty and beeps. The caret stands inside Title, so a
    // Backspace that reached the line would show in the last check.
    doc->textModeBuffer = "se";
    Key(VK_BACK);
    EXPECT_EQ(doc->textModeBuffer, "s");
    Key(VK_BACK);
    const size_t beeps = Beeps();
    Key(VK_BACK);
    EXPECT_EQ(Beeps() - beeps, 1u);
    EXPECT_EQ(doc->Line(1), u"L24510aTitle");
}

TEST_F(EditorKeysTest, TabCompletionFromTheValueList) {
    struct Case {
        const char *name;
        const char16_t *line; // line 1 of the record, the caret after its text
        // Indexes count from 0: choice 1 after "Ti" gives "Title two". The -2 is kept apart from
        // Cancel because a case without a dialog must also prove that none was shown.
        int dialogChoice;      // -2 no dialog expected, -1 Cancel, else the line chosen
        const char16_t *after;
        int toLine;
        // The beep goes with the dialog: the cases that open it expect one, and those that replace
        // the text outright or move on expect none.
        size_t beeps;
    } cases[] = {
        {"no value for the key: the next line", u"L10010aName", -2, u"L10010aName", 2, 0},
        {"a protected field counts as no value", u"L650 0aSub", -2, u"L650 0aSub", 2, 0},
        {"none begins so: the dialog with an empty text", u"L24510cStatement", 0,
         u"L24510cProper title", 1, 1},
        {"none begins so, cancelled", u"L24510cStatement", -1, u"L24510cStatement", 1, 1},
        {"one: replaced", u"L24510aTab", -2, u"L24510aTablet", 1, 0},
        {"one, already whole: the next line", u"L24510aTablet  ", -2, u"L24510aTablet  ", 2, 0},
        {"several: the shared beginning, then the dialog", u"L24510aTi", 1, u"L24510aTitle two",
         1, 1},
        {"several, cancelled: the shared beginning stays", u"L24510aTi", -1, u"L24510aTitle ", 1,
         1},
        {"indicators choose the key", u"L2451 bOther", 0, u"L2451 bOther one", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Record({u"LLDR   00000nam", c.line, u"L500  aNext"});
        std::u16string text = c.line;
        // The caret goes after the last character that is not a blank. For "L24510aTablet  " that
        // is column 13, with two blanks still behind it; they do not count as text after the
        // caret, so the value is taken as already whole.
        const int end = int(text.find_last_not_of(u' ')) + 1;
        Caret(1, end);
        bool shown = false;
        // The answer is queued before the key because the dialog runs inside the Tab's handling;
        // Key returns after it has closed. The lambda captures by reference, which holds as both
        // shown and c outlive that call.
        if (c.dialogChoice != -2)
            driver->OnNextModal([&](UiTestDriver &d) {
                shown = true;
                if (c.dialogChoice < 0) {
                    d.Press(IDCANCEL);
                    return;
                }
                d.ClickListLine(CatalogueListDialog::kList, c.dialogChoice);
                d.Press(IDOK);
            });
        const size_t beeps = Beeps();
        Key(VK_TAB);
        EXPECT_EQ(shown, c.dialogChoice != -2);
        // For "Ti" the two matching values share "Title ", blank included, and that much is
        // written before the dialog opens. Cancel therefore leaves "Title " and not the "Ti" that
        // was typed.
        EXPECT_EQ(doc->Line(1), c.after);
        EXPECT_EQ(doc->cursorLine, c.toLine);
        // When the caret stays on the line it must stand after the completed text, ready for more
        // typing. When it moved on, its column belongs to the next line and is not compared.
        if (c.toLine == 1) EXPECT_EQ(doc->cursorColumn, int(doc->Line(1).size()));
        EXPECT_EQ(Beeps() - beeps, c.beeps);
        // Drops the queued answer, so that one left over from a case whose dialog failed to open
        // cannot answer the next case's dialog.
        driver->OnNextModal(nullptr);
    }
}

TEST_F(EditorKeysTest, TabCompletionOffOrTextAfterTheCaretGoesToTheNextLine) {
    RecordEditor &e = Record({u"LLDR   00000nam", u"L24510aTab", u"L500  aNext"});
    e.tabCompletion = 0;
    // Column 10 is the end of "Tab", where completion to "Tablet" would happen if it were on. The
    // second half turns it on but puts the caret at 9, before the b, and the text behind the caret
    // rules completion out.
    Caret(1, 10);
    Key(VK_TAB);
    EXPECT_EQ(doc->Line(1), u"L24510aTab");
    EXPECT_EQ(doc->cursorLine, 2);
    e.tabCompletion = 1;
    Caret(1, 9);
    Key(VK_TAB);
    EXPECT_EQ(doc->Line(1), u"L24510aTab");
    EXPECT_EQ(doc->cursorLine, 2);
}

TEST_F(EditorKeysTest, RightToLeftLinesAndTheReversedScreen) {
    RecordEditor &e = Record({u"LLDR   00000nam", u"H24510aabcdef", u"L500  aNext"});
    // On a right-to-left line Left moves on in the text and Right back.
    Caret(1, 9);
    Key(VK_LEFT);
    EXPECT_EQ(doc->cursorColumn, 10);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(doc->cursorColumn, 8);
    // In the tag area only the screen's direction counts.
    Caret(1, 4);
    Key(VK_LEFT);
    EXPECT_EQ(doc->cursorColumn, 3);
    // The field is set directly and the same key is pressed again from column 3: Left went 4 to 3
    // before and now goes 3 to 4.
    e.layoutDirection = 'R';
    Key(VK_LEFT);
    EXPECT_EQ(doc->cursorColumn, 4);
    // A left-to-right line's text does not swap, whatever the screen.
    Caret(2, 9);
    Key(VK_LEFT);
    EXPECT_EQ(doc->cursorColumn, 8);

    // Ctrl+Shift flips the screen on every key-down while both are held.
    e.layoutDirection = 'L';
    Key(VK_SHIFT, UI_MOD_CTRL | UI_MOD_SHIFT);
    EXPECT_EQ(e.layoutDirection, 'R');
    // Which of the two keys comes down last does not matter, as long as both modifiers are held.
    // Each such key-down flips once, so this second one returns the screen to L. Shift alone,
    // below, does nothing.
    Key(VK_CONTROL, UI_MOD_CTRL | UI_MOD_SHIFT);
    EXPECT_EQ(e.layoutDirection, 'L');
    Key(VK_SHIFT, UI_MOD_SHIFT);
    EXPECT_EQ(e.layoutDirection, 'L');
    // Switches the shortcut off; the same key-down that flipped the screen above must now leave it
    // at L.
    e.ctrlShiftReverseScreen = 0;
    Key(VK_SHIFT, UI_MOD_CTRL | UI_MOD_SHIFT);
    EXPECT_EQ(e.layoutDirection, 'L');
}

TEST_F(EditorKeysTest, OwnKeyboardTablesByScanCode) {
    // A row names the layout, the hardware scan code and the modifiers, and the character the
    // editor's own table should give. Caps Lock and Shift cancel each other: scan 30 in "am" gives
    // the small letter 0x057B alone, the capital 0x054B with either, and the small one again with
    // both.
    struct Case {
        const char *layout;
        int scan;
        unsigned mods;
        char16_t typed; // 0: the table has none, the key map goes on
    } cases[] = {
        {"am", 30, 0, 0x057B},
        {"am", 30, UI_MOD_SHIFT, 0x054B},
        {"am", 30, UI_MOD_CAPS, 0x054B},
        {"am", 30, UI_MOD_SHIFT | UI_MOD_CAPS, 0x057B},
        {"am", 4, 0, 0x002D},
        {"am", 4, UI_MOD_SHIFT, 0x2014},
        {"am", 43, UI_MOD_SHIFT, 0x00AB},
        {"am", 57, 0, 0},
        {"no(smi)", 16, 0, 0x00E1},
        {"no(smi)", 16, UI_MOD_SHIFT, 0x00C1},
        {"no(smi)", 3, UI_MOD_SHIFT, 0x0022},
        {"no(smi)", 86, 0, 0x017E},
        {"no(smi)", 111, 0, 0x00E5},
        {"no(smi)", 111, UI_MOD_SHIFT, 0},
        {"no(smi)", 20, UI_MOD_ALTGR, 0x0167},
        {"no(smi)", 20, UI_MOD_ALTGR | UI_MOD_SHIFT, 0x0166},
        {"no(smi)", 21, UI_MOD_ALTGR, 0},
        {"us", 30, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " scan " + std::to_string(c.scan));
        static_cast<HeadlessBackend &>(app->Backend()).SetKeyboardLayout(c.layout);
        Record();
        // Insert mode is an application-wide toggle that survives a new record, so it is switched
        // only when off. An unconditional toggle would alternate from case to case.
        if (!app->InsertToggled()) app->ToggleInsert();
        Caret(1, 12);
        // The key's own character (the system's layout) follows and is ignored after a mapped key.
        Key(0x41, c.mods, c.scan, U'q');
        const std::u16string expected =
            std::u16string(u"L24510aTitle") + (c.typed ? std::u16string(1, c.typed) : u"q");
        // With a table character the line gains that and not the q that came with the key. Where
        // the table has none, as for scan 57 in "am" or any key in "us", the q arrives instead.
        // keyMapped tells the two apart.
        EXPECT_EQ(doc->Line(1), expected);
        EXPECT_EQ(editor->keyMapped, c.typed ? 1 : 0);
    }
    // [Main] KeyboardLayout chooses before the system's layout.
    static_cast<HeadlessBackend &>(app->Backend()).SetKeyboardLayout("us");
    // The system layout is "us", which has no table of its own, so the character 0x0561 can come
    // only through this setting. It is written before Record opens the editor that is to use it.
    WriteCommonSetting("Main", "KeyboardLayout", "am");
    Record();
    Caret(1, 12);
    Key(0x41, 0, 34, U'a');
    EXPECT_EQ(doc->Line(1), u"L24510aTitle\x0561");
    EXPECT_EQ(editor->PrivateKeyChar(34, false, false, false), u'\x0561');
}

TEST_F(EditorKeysTest, InsertKeyFlipsTheInterfacesToggleAndTheCaret) {
    RecordEditor &e = Record();
    if (app->InsertToggled()) app->ToggleInsert();
    Caret(1, 9);
    // Caret only writes the document's fields; the drawn caret gets its new place and width here.
    // The width and status text are kept as the baseline that the second Insert press must
    // restore.
    e.PlaceCaret();
    const int overwriteWidth = e.Caret().width;
    const std::string overwriteStatus = e.StatusText();
    Key(VK_INSERT);
    EXPECT_TRUE(app->InsertToggled());
    EXPECT_EQ(e.Caret().width, 1);
    EXPECT_NE(e.StatusText().find("Insert"), std::string::npos) << e.StatusText();
    EXPECT_EQ(overwriteStatus.find("Insert"), std::string::npos);
    EXPECT_GT(overwriteWidth, 1);
    Key(VK_INSERT);
    EXPECT_FALSE(app->InsertToggled());
    EXPECT_EQ(e.Caret().width, overwriteWidth);
    EXPECT_EQ(e.StatusText(), overwriteStatus);
    EXPECT_EQ(doc->Line(1), u"L24510aTitle");
}

TEST_F(EditorKeysTest, DragSelectsWithTheMouseCaptured) {
    RecordEditor &e = Record();
    Caret(5, 9);
    app->MouseDown(&e.Canvas(), TextX(0), RowY(1));
    EXPECT_EQ(doc->cursorLine, 1);
    EXPECT_EQ(doc->cursorColumn, 7);
    EXPECT_EQ(app->Captured(), &e.Canvas());
    EXPECT_EQ(e.mouseSelecting, 1);
    app->MouseMove(&e.Canvas(), TextX(3), RowY(1));
    EXPECT_EQ(doc->cursorColumn, 10);
    // Keys wait while the button is held.
    Key(VK_RIGHT);
    EXPECT_EQ(doc->cursorColumn, 10);
    app->MouseMove(&e.Canvas(), TextX(2), RowY(2));
    app->MouseUp(&e.Canvas(), TextX(2), RowY(2));
    EXPECT_EQ(app->Captured(), nullptr);
    EXPECT_EQ(e.mouseSelecting, 0);
    EXPECT_EQ(doc->selectionStartLine, 1);
    EXPECT_EQ(doc->selectionStartColumn, 7);
    EXPECT_EQ(doc->selectionEndLine, 2);
    EXPECT_EQ(doc->selectionEndColumn, 9);
    EXPECT_EQ(doc->cursorLine, 2);
}

TEST_F(EditorKeysTest, DoubleClickWithin300Milliseconds) {
    // The limit is exclusive: 299 ms still pairs two clicks and 300 ms does not. The word expected
    // is "two" at columns 11 to 14, end exclusive; TextX(5) hits its w at column 12, so a plain
    // click leaves the selection empty at 12.
    struct Case {
        int gap;
        bool word;
    } cases[] = {{299, true}, {300, false}, {0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gap);
        RecordEditor &e = Record({u"LLDR   00000nam", u"L24510aone two three"});
        // The interface's clock may stand below 300 ms: a first release is never a double click.
        app->MouseDown(&e.Canvas(), TextX(5), RowY(1));
        app->MouseUp(&e.Canvas(), TextX(5), RowY(1));
        EXPECT_EQ(doc->selectionStartColumn, doc->selectionEndColumn);
        app->AdvanceClock(c.gap);
        app->MouseDown(&e.Canvas(), TextX(5), RowY(1));
        app->MouseUp(&e.Canvas(), TextX(5), RowY(1));
        EXPECT_EQ(doc->selectionStartColumn, c.word ? 11 : 12);
        EXPECT_EQ(doc->selectionEndColumn, c.word ? 14 : 12);
        // After a double click a third release starts a new pair.
        app->MouseDown(&e.Canvas(), TextX(5), RowY(1));
        app->MouseUp(&e.Canvas(), TextX(5), RowY(1));
        // The third click comes 0 ms after the second. If those two made a double click, it starts
        // over and selects nothing. After the 300 ms gap the second click was itself a first one,
        // so the third completes a pair and selects the word.
        EXPECT_EQ(doc->selectionStartColumn == doc->selectionEndColumn, c.word);
        // Moves well past the limit, so that the last click here cannot pair with the first click
        // of the next case.
        app->AdvanceClock(1000);
    }
}

TEST_F(EditorKeysTest, WheelScrollsOneRowPerMessage) {
    RecordEditor &e = Record(kLines, 64); // 4 rows of 6: the range is 0 to 2
    ASSERT_EQ(e.ScrollMax(), 2);
    std::vector<int64_t> results;
    // Each message adds two numbers: its return value, 1 if the view moved and 0 if it was at the
    // limit, and the position after it. A delta of -240 moves one row just as -120 does, and -1 at
    // position 2 returns 0 and stays.
    for (int delta : {-240, -120, -1, 240, 120, 120})
        results.push_back(app->Send(&e.Canvas(), UI_MOUSEWHEEL, delta, 0)), results.push_back(e.ScrollPosition());
    EXPECT_EQ(results, (std::vector<int64_t>{1, 1, 1, 2, 0, 2, 1, 1, 1, 0, 0, 0}));
    app->MouseWheel(&e.Canvas(), -120, 5, 5);
    EXPECT_EQ(e.ScrollPosition(), 1);
    EXPECT_EQ(doc->savedScrollPosition, 1);
}

TEST_F(EditorKeysTest, ScrollBarCodesAndTheThumbDrag) {
    RecordEditor &e = Record(kLines, 64);
    auto scroll = [&](int code, int position = 0) {
        app->Send(&e.Canvas(), UI_VSCROLL, code, position);
        return e.ScrollPosition();
    };
    // A drag that ends where it began leaves the view.
    scroll(UI_SB_THUMBTRACK, 1);
    scroll(UI_SB_THUMBTRACK, 2);
    EXPECT_EQ(scroll(UI_SB_THUMBPOSITION, 1), 0);
    EXPECT_EQ(doc->thumbTrackStart, -1);
    // Otherwise the view moves by the drag's length.
    scroll(UI_SB_THUMBTRACK, 0);
    EXPECT_EQ(doc->thumbTrackStart, 0);
    EXPECT_EQ(e.ScrollPosition(), 0);
    EXPECT_EQ(scroll(UI_SB_THUMBPOSITION, 2), 2);
    EXPECT_EQ(doc->savedScrollPosition, 2);
    // From here the position is 2, the maximum. Line down at the bottom and line up at the top
    // beep, which makes two in total; the page moves that still change the position stop at 0 and
    // 2 without one.
    const size_t beeps = Beeps();
    EXPECT_EQ(scroll(UI_SB_LINEDOWN), 2);
    EXPECT_EQ(Beeps() - beeps, 1u);
    EXPECT_EQ(scroll(UI_SB_LINEUP), 1);
    EXPECT_EQ(scroll(UI_SB_PAGEUP), 0);
    EXPECT_EQ(scroll(UI_SB_LINEUP), 0);
    EXPECT_EQ(Beeps() - beeps, 2u);
    EXPECT_EQ(scroll(UI_SB_PAGEDOWN), 2);
}

TEST_F(EditorKeysTest, ContextMenuIsTheMainMenusEditPopupAtThePointer) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(dir.path()) / "menus";
    fs::create_directories(folder);
    // A small menu with three popups, each holding one item with its own number, so the first
    // item's id tells which popup was shown. The popup is taken by its place in the main menu, so
    // the order here matters.
    std::ofstream(folder / "menus.txt") << "MENU 100\n"
                                           "  POPUP \"VIEW\"\n    ITEM 40001 \"ONE\"\n  END\n"
                                           "  POPUP \"EDIT\"\n    ITEM 40002 \"CUT\"\n  END\n"
                                           "  POPUP \"SEARCH\"\n    ITEM 40003 \"FIND\"\n  END\n"
                                           "END\n";
    SetProgramResourceFolder(folder.string());
    UiFrameWindow main;
    main.Create(nullptr, 0, {100, 50, 900, 700}, "main");
    app->SetMainWindow(&main);
    std::vector<int> commands;
    main.On(UI_COMMAND, [&](const UiEvent &ev) {
        // The command number sits in the low 16 bits of wparam; the rest is masked off before
        // comparing.
        commands.push_back(int(ev.wparam & 0xFFFF));
        return int64_t(1);
    });
    RecordEditor &e = Record();
    // Queued before the right click, because the menu is shown and answered while that message is
    // being handled. The chosen id then reaches the main window as a command.
    app->QueuePopupMenuAnswer(40002);
    app->Send(&e.Canvas(), UI_RBUTTONDOWN, 0, MakePointParam(30, 40));
    ASSERT_EQ(app->ShownPopupMenus().size(), 1u);
    EXPECT_EQ(app->ShownPopupMenus()[0].items[0].id, 40002);
    // The click is given in the canvas's own coordinates and the menu opens at screen coordinates,
    // so the frame's left and top are added to 30 and 40.
    EXPECT_EQ(app->ShownPopupPoints()[0], std::make_pair(30 + frame.Rect().left, 40 + frame.Rect().top));
    EXPECT_EQ(commands, std::vector<int>{40002});
    EXPECT_EQ(app->Focus(), &e.Canvas());

    // With the editor maximised the popup one place further along is used, which in this file is
    // SEARCH with 40003 instead of EDIT with 40002.
    e.editorMaximised = true;
    app->Send(&e.Canvas(), UI_RBUTTONDOWN, 0, MakePointParam(30, 40));
    ASSERT_EQ(app->ShownPopupMenus().size(), 2u);
    EXPECT_EQ(app->ShownPopupMenus()[1].items[0].id, 40003);

    // Not while dragging.
    e.mouseSelecting = 1;
    app->Send(&e.Canvas(), UI_RBUTTONDOWN, 0, MakePointParam(30, 40));
    EXPECT_EQ(app->ShownPopupMenus().size(), 2u);
    e.mouseSelecting = 0;
    SetProgramResourceFolder("");
    // The application holds a pointer to main, a local variable, so it is detached before the
    // window is destroyed and goes out of scope.
    app->SetMainWindow(nullptr);
    main.Destroy();
}

TEST_F(EditorKeysTest, PaneOperations) {
    RecordEditor &e = Record();
    e.backgroundActive = 0x111111;
    e.backgroundNonActive = 0x222222;
    // With 0 the non-active colour takes on the active one, and with 1 it gets its own back. The
    // editor must therefore remember 0x222222 while it is overwritten.
    e.UseActiveBackground(0);
    EXPECT_EQ(e.backgroundNonActive, 0x111111u);
    e.UseActiveBackground(1);
    EXPECT_EQ(e.backgroundNonActive, 0x222222u);
    e.SetActive(1);
    EXPECT_EQ(e.paneActive, 1);

    EXPECT_EQ(app->Send(&e, RecordEditor::kGrayCaretMessage, 1, 0), 1);
    EXPECT_TRUE(e.Caret().gray);
    EXPECT_TRUE(e.Caret().shown);
    // A 0 hides the caret altogether rather than turning a gray one back to normal; both messages
    // answer 1.
    EXPECT_EQ(app->Send(&e, RecordEditor::kGrayCaretMessage, 0, 0), 1);
    EXPECT_FALSE(e.Caret().shown);

    e.SetSaved(0);
    EXPECT_FALSE(doc->IsSaved());
    e.SetSaved(1);
    EXPECT_TRUE(doc->IsSaved());

    // A minimal pane manager that lists at most one view, compared by address. It shows the three
    // ways to be unlisted: no manager set, a manager that lists another view or none, and a view
    // without a document even when the manager lists it.
    struct Panes : EditorPanes {
        const RecordEditor *listed = nullptr;
        bool HoldsRecord(const RecordDocument *) const override { return true; }
        bool ListsView(const RecordEditor *view) const override { return view == listed; }
    } panes;
    EXPECT_FALSE(e.IsListedInPaneManager());
    e.SetPaneManager(&panes);
    EXPECT_FALSE(e.IsListedInPaneManager());
    panes.listed = &e;
    EXPECT_TRUE(e.IsListedInPaneManager());
    e.SetDocument(nullptr);
    EXPECT_FALSE(e.IsListedInPaneManager());
    // Gives the editor its document back. The fixture's doc still owns it; the editor works with
    // the bare pointer.
    e.SetDocument(doc.get());
}

} // namespace
