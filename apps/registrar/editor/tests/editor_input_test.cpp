// Typing at the caret in each column, the field-length limit, hexadecimal input, the input
// method's text, the special-character keyboard's text, and find and replace.
#include <gtest/gtest.h>

#include "apps/registrar/editor/find_dialog.h"
#include "apps/registrar/editor/tests/editor_support.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"

namespace {

// A codes.ENG line: tag and indicators, the fixed-length flag (8), the no-subfield flag (10).
std::string Codes(const std::string &tag, char fixed, char noSubfields) {
    // The line starts as 40 blanks and replace() swaps out as many as the tag has characters, so
    // the length stays 40 and the flags keep their offsets: "008" leaves indexes 3 to 7 blank
    // before the 'Y' at 8.
    std::string line(40, ' ');
    line.replace(0, tag.size(), tag);
    line[8] = fixed;
    line[10] = noSubfields;
    line[30] = 'L';
    return line + "\n";
}

// Shared ground for the typing tests and, by inheritance, the find tests. SetUp provides the field
// table and the change permissions, Record() opens a fresh six-line record, and the helpers set
// the caret and insert mode or read back beeps and boxes. In a record line column 0 is the leading
// L, 1 to 3 the tag, 4 and 5 the indicators, 6 the subfield code, and the text runs from column 7.
class EditorInputTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The table is written before LoadLibrary so that the load finds it. 245 and 650 are
        // ordinary fields, 008 is fixed-length and 001 has no subfields; the cases below rely on
        // these three kinds.
        WriteTab("L-BIB", "codes.ENG",
                 Codes("245", 'N', 'N') + Codes("008", 'Y', 'N') + Codes("001", 'N', 'Y') +
                     Codes("650", 'N', 'N'));
        LoadLibrary("L-BIB");
        LibraryTables &t = settings->Current();
        t.permissionSource = PermissionSource::Lines;
        t.permissionUser = CurrentLogin().userName;
        // The first pattern allows every field and the second denies 650 with whatever indicators.
        // Both match 65010, and the tests expect the denial to win.
        t.permissions = {{"#####", 'Y'}, {"650##", 'N'}};
    }
    RecordEditor &Record() {
        RecordEditor &e = Open({u"LLDR   00000nam", u"L24510aTitle", u"L\x0001  \x0001 bmore",
                                u"L008   fixeddata", u"L001   123", u"L650 0aSubject"},
                               600, 320);
        doc->libraryCode = "L-BIB";
        settings->SelectLibrary("L-BIB");
        return e;
    }
    // Places the caret with an empty selection on it, so that typing replaces nothing. A test that
    // wants a selection moves one end afterwards.
    void Caret(int line, int column) {
        doc->cursorLine = line;
        doc->cursorColumn = column;
        doc->selectionStartLine = doc->selectionEndLine = line;
        doc->selectionStartColumn = doc->selectionEndColumn = column;
    }
    void SetInsert(bool on) {
        // The Insert key only flips the state, so it is pressed just when the state differs. The
        // state belongs to the application and not to the record, which is why tests set it
        // explicitly instead of relying on a new record.
        if (app->InsertToggled() != on) app->KeyDown({VK_INSERT, 0, 0, 0});
    }
    size_t Beeps() const {
        size_t n = 0;
        // The backend's sound log keeps growing through a test, so callers take the count before
        // an action and compare it with the count after.
        for (const std::string &s : static_cast<HeadlessBackend &>(app->Backend()).Sounds()) n += s == "beep:0";
        return n;
    }
    std::string LastBox() const {
        // Gives the empty string when no box was shown, but also still gives an older box's text;
        // a loop over cases has to check that the number of boxes grew.
        return app->ShownBoxes().empty() ? "" : app->ShownBoxes().back().text;
    }
};

TEST_F(EditorInputTest, TypeCharByColumnFieldKindAndInsertToggle) {
    // One keystroke per row, judged by the column it falls in. Overwriting the T in column 7 with
    // S gives aSitle, inserting gives aSTitle, and both leave the caret at 8. "L24510aTitle" is 12
    // long, so the tab typed at column 12 is appended as a blank and the caret goes to 13.
    struct Case {
        const char *name;
        int line, column;
        int editTag;
        bool insert;
        char16_t ch;
        int result;
        const char16_t *after; // the line after typing
        int caret;             // caret column after
        bool beep;
    } cases[] = {
        {"tag upper-cased", 1, 2, 1, false, u'x', 1, u"L2X510aTitle", 3, false},
        {"tag without EditTag", 1, 2, 0, false, u'4', 0, u"L24510aTitle", 2, true},
        {"tag of line 0", 0, 1, 1, false, u'X', 0, u"LLDR   00000nam", 1, true},
        {"indicator", 1, 4, 1, false, u'2', 1, u"L24520aTitle", 5, false},
        {"indicator of a fixed-length field", 3, 4, 1, false, u'1', 0, u"L008   fixeddata", 4, true},
        {"subfield code", 1, 6, 1, false, u'c', 1, u"L24510cTitle", 7, false},
        {"blank subfield code", 1, 6, 1, false, u' ', 0, u"L24510aTitle", 6, true},
        {"code of a field without subfields", 4, 6, 1, false, u'a', 0, u"L001   123", 6, true},
        {"overwrite in text", 1, 7, 1, false, u'S', 1, u"L24510aSitle", 8, false},
        {"insert in text", 1, 7, 1, true, u'S', 1, u"L24510aSTitle", 8, false},
        {"text of a fixed-length field", 3, 7, 1, true, u'x', 0, u"L008   fixeddata", 7, true},
        {"control character as a blank", 1, 12, 1, true, u'\t', 1, u"L24510aTitle ", 13, false},
        {"text of a field without subfields", 4, 10, 1, false, u'4', 1, u"L001   1234", 11, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordEditor &e = Record();
        // Must be set after Record(), which hands out the editor for this case; only the tag rows
        // depend on it.
        e.editTag = c.editTag;
        SetInsert(c.insert);
        Caret(c.line, c.column);
        const size_t beeps = Beeps();
        EXPECT_EQ(e.TypeChar(c.ch), c.result);
        EXPECT_EQ(RecordUtf8(doc->Line(c.line), 0), RecordUtf8(c.after, 0));
        EXPECT_EQ(doc->cursorColumn, c.caret);
        EXPECT_EQ(Beeps() > beeps, c.beep);
        // An accepted character marks the record as unsaved, while a refused one must leave it as
        // saved as it was on opening.
        EXPECT_EQ(doc->savedFlag, !c.result);
    }
}

TEST_F(EditorInputTest, BlankOverBlankOnlyMovesAndSelectionIsReplaced) {
    RecordEditor &e = Record();
    SetInsert(true);
    doc->LineAt(1) = u"L24510aTwo words";
    Caret(1, 10);
    // Column 10 already holds the blank between the two words. Even in insert mode no second blank
    // is added; the caret just steps to 11.
    EXPECT_EQ(e.TypeChar(u' '), 1);
    EXPECT_EQ(doc->Line(1), u"L24510aTwo words");
    EXPECT_EQ(doc->cursorColumn, 11);

    // The selected "wo" of "words" is replaced by the character typed.
    Caret(1, 13);
    // The end of a selection is exclusive: 11 to 13 covers columns 11 and 12, "wo". W takes their
    // place at 11, and caret and selection close up at 12.
    doc->selectionStartColumn = 11;
    EXPECT_EQ(e.TypeChar(u'W'), 1);
    EXPECT_EQ(doc->Line(1), u"L24510aTwo Wrds");
    EXPECT_EQ(doc->cursorColumn, 12);
    EXPECT_EQ(doc->selectionStartColumn, 12);
    EXPECT_EQ(doc->selectionEndColumn, 12);
}

TEST_F(EditorInputTest, DeniedTagIsRestored) {
    RecordEditor &e = Record();
    Caret(1, 1);
    // The permission check looks at the tag as it would become. 550 may be changed, but a 6 in
    // column 1 makes 65010, which the pattern 650## denies, so the old 5 has to come back.
    doc->LineAt(1) = u"L55010aTitle";
    driver->ExpectBox("You may not change fields 65010.", IDOK);
    EXPECT_EQ(e.TypeChar(u'6'), 0);
    EXPECT_EQ(doc->Line(1), u"L55010aTitle");
    EXPECT_EQ(LastBox(), "You may not change fields 65010.");
}

TEST_F(EditorInputTest, FieldOfExactly2000Bytes) {
    RecordEditor &e = Record();
    // 8 bytes for the first line's head and 1992 of text: 2000.
    doc->LineAt(1) = u"L24510a" + std::u16string(1992, u'a');
    // The continuation line counts towards the same field and would push it past 2000 before
    // anything is typed.
    doc->RemoveLine(2);
    Caret(1, 10);
    ASSERT_EQ(e.FieldLength(), 2000);
    SetInsert(true);
    EXPECT_EQ(e.TypeChar(u'b'), 0);
    EXPECT_EQ(e.FieldLength(), 2000);
    SetInsert(false);
    // Overwriting one single-byte character with another leaves the length at 2000, so a full
    // field can still be corrected.
    EXPECT_EQ(e.TypeChar(u'b'), 1);
    EXPECT_EQ(doc->Line(1)[10], u'b');
    // Appending at the end counts as growing the field.
    Caret(1, int(doc->Line(1).size()));
    // Insert mode is still off here, yet there is no character under the caret to replace, so the
    // field would grow to 2001 bytes.
    EXPECT_EQ(e.TypeChar(u'b'), 0);

    // One byte short: a two-byte character would pass the limit, a one-byte one fits.
    doc->LineAt(1) = u"L24510a" + std::u16string(1991, u'a');
    Caret(1, 10);
    SetInsert(true);
    // 8 and 1991 make 1999 bytes. The é takes two in UTF-8 and would give 2001; the c takes one
    // and lands exactly on 2000. The refusal leaves the caret at 10 for the second try.
    EXPECT_EQ(e.TypeChar(u'\u00e9'), 0);
    EXPECT_EQ(e.TypeChar(u'c'), 1);
    EXPECT_EQ(e.FieldLength(), 2000);
}

TEST_F(EditorInputTest, HexadecimalInput) {
    // Four digits make one character: 0041 becomes A. A tab, which TypeChar turns into a blank, is
    // refused in this mode, as are D800 and DFFF, the two ends of the surrogate range. A refused
    // code keeps hexadecimal mode on for another try, but a character that is no digit, as in 0G,
    // switches it off. The collected digits are cleared either way.
    struct Case {
        const char *digits;
        const char16_t *after;
        const char *box;
        bool stillHex;
    } cases[] = {
        {"0041", u"L24510aATitle", "", true},
        {"00e9", u"L24510a\u00e9Title", "", true},
        {"0009", u"L24510aTitle", "0009 is a control character and cannot be entered.", true},
        {"D800", u"L24510aTitle", "D800 is a control character and cannot be entered.", true},
        {"DFFF", u"L24510aTitle", "DFFF is a control character and cannot be entered.", true},
        {"0G", u"L24510aTitle", "0G is not a hexadecimal number.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digits);
        RecordEditor &e = Record();
        SetInsert(true);
        Caret(1, 7);
        doc->hexInput = true;
        // LastBox() would still return the box of the row before, so a row without a box is
        // recognised by the count not having grown.
        const size_t boxes = app->ShownBoxes().size();
        if (*c.box) driver->ExpectBox(c.box, IDOK);
        // The digits go in one by one through OnChar, the path of real key presses, since
        // collecting them is part of what is tested.
        for (const char *p = c.digits; *p; ++p) e.OnChar(uint32_t(*p));
        EXPECT_EQ(RecordUtf8(doc->Line(1), 0), RecordUtf8(c.after, 0));
        EXPECT_EQ(app->ShownBoxes().size() > boxes ? LastBox() : "", c.box);
        EXPECT_EQ(doc->hexInput, c.stillHex);
        EXPECT_EQ(doc->hexDigits, "");
    }
}

TEST_F(EditorInputTest, InputMethodTextFillsTheColumnsItReaches) {
    RecordEditor &e = Record();
    Caret(1, 1);
    // ComposeText names no window; the text goes to the one with the focus.
    app->SetFocus(&e);
    driver->ExpectBox("You may not change fields 65010.", IDOK);
    // The tag passes through 645 and 655 on its way to 650. The box says 65010 because the
    // indicators 1 and 0 of this line are part of what is checked.
    app->ComposeText("650");
    // Three characters from the tag's first column fill the whole tag; 650 is denied, so the
    // last is put back: the first two went in.
    EXPECT_EQ(doc->Line(1), u"L65510aTitle");
    Caret(1, 1);
    app->ComposeText("1x2");
    // The x is upper-cased just as when typed at the keyboard, and the caret ends on the first
    // indicator.
    EXPECT_EQ(doc->Line(1), u"L1X210aTitle");
    EXPECT_EQ(doc->cursorColumn, 4);
    // Into the text, in insert mode: the whole string.
    SetInsert(true);
    Caret(1, 7);
    app->ComposeText("日本");
    EXPECT_EQ(doc->Line(1), u"L1X210a日本Title");
    // Nothing on a denied field.
    Caret(5, 7);
    const size_t beeps = Beeps();
    app->ComposeText("x");
    EXPECT_EQ(doc->Line(5), u"L650 0aSubject");
    EXPECT_GT(Beeps(), beeps);
}

TEST_F(EditorInputTest, InsertedKeyTypesEveryCodeUnit) {
    RecordEditor &e = Record();
    SetInsert(true);
    Caret(1, 7);
    // A surrogate pair and a letter with a combining mark.
    const char16_t key[] = u"\U0001D11Ee\u0301";
    // The message carries a pointer to the zero-terminated text as a number. The array is local to
    // this test, so the handler has to use it before Send returns.
    EXPECT_EQ(app->Send(&e, RecordEditor::kInsertCharMessage, int64_t(intptr_t(key)), 0), 1);
    EXPECT_EQ(doc->Line(1), u"L24510a\U0001D11Ee\u0301Title");
    // Four code units were typed, two for the surrogate pair, one for the letter and one for the
    // mark, so the caret moves from 7 to 11. It counts code units, not visible characters.
    EXPECT_EQ(doc->cursorColumn, 11);
}

TEST_F(EditorInputTest, KeyboardCharactersGoThroughTheCodePage) {
    RecordEditor &e = Record();
    SetInsert(true);
    Caret(1, 7);
    e.inputCodePage = 0;
    e.OnChar(0xE9); // Latin-1 without a code page
    EXPECT_EQ(doc->Line(1), u"L24510a\u00e9Title");
    e.OnChar(0x263A); // not a keyboard character: left to the keys
    EXPECT_EQ(doc->Line(1), u"L24510a\u00e9Title");
    EXPECT_EQ(e.OnInputLangChange(0x11, 1), 1);
    EXPECT_EQ(e.inputCodePage, 932);
    e.OnInputLangChange(0x04, 2);
    EXPECT_EQ(e.inputCodePage, 936);
    e.OnInputLangChange(0x07, 1);
    // The last call brings no code page of its own, so the 936 set by the call before stays.
    EXPECT_EQ(e.inputCodePage, 936);
}

// ---- Find and replace ----

class EditorFindTest : public EditorInputTest {
protected:
    // Builds a find-next request. Tests that replace start from it, clear findNext and set
    // replaceCurrent or replaceAll instead.
    FindReplaceRecord Find(const std::string &text, bool whole = false, bool down = true) {
        FindReplaceRecord r;
        r.findNext = true;
        r.findText = text;
        r.wholeWord = whole;
        r.searchDown = down;
        return r;
    }
};

TEST_F(EditorFindTest, WholeWords) {
    // The text begins at column 7, so in "x ab," the match starts at 9 and ends at 11. In "xab ab"
    // the first ab is passed over because a letter precedes it, and the one at 11 is taken. Comma
    // and hyphen end a word.
    struct Case {
        const char16_t *text;
        bool found;
        int start;
    } cases[] = {
        {u"x ab,", true, 9}, {u"ab", true, 7}, {u"xab", false, 0}, {u"xab ab", true, 11},
        {u"ab-x", true, 7},  {u"abx", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(RecordUtf8(c.text, 0));
        RecordEditor &e = Open({u"LLDR   x", u"L24510a" + std::u16string(c.text)}, 600, 320);
        Caret(0, 7);
        if (!c.found) driver->ExpectBox("The search for AB has reached its end.", IDOK);
        // The pattern is given in capitals and the text is in small letters: the search ignores
        // case, and the closing box shows the pattern upper-cased.
        e.OnFindReplace(Find("AB", true));
        if (c.found) {
            EXPECT_EQ(doc->selectionStartLine, 1);
            EXPECT_EQ(doc->selectionStartColumn, c.start);
            EXPECT_EQ(doc->selectionEndColumn, c.start + 2);
            EXPECT_EQ(doc->cursorColumn, c.start + 2);
        } else {
            EXPECT_EQ(LastBox(), "The search for AB has reached its end.");
            // A search without a match leaves the caret where it was.
            EXPECT_EQ(doc->cursorLine, 0);
        }
    }
}

TEST_F(EditorFindTest, WrapsToTheFirstMatchThenFinishes) {
    RecordEditor &e = Open({u"LLDR   x", u"L24510aone two", u"L650 0atwo"}, 600, 320);
    Caret(2, 10);
    e.OnFindReplace(Find("two"));
    // Past the last line the search goes on at the first.
    EXPECT_EQ(doc->cursorLine, 1);
    EXPECT_EQ(doc->selectionStartColumn, 11);
    EXPECT_EQ(e.FindNext(), 1);
    EXPECT_EQ(doc->cursorLine, 2);
    const size_t boxes = app->ShownBoxes().size();
    driver->ExpectBox("The search for TWO has reached its end.", IDOK);
    EXPECT_EQ(e.FindNext(), 0); // back at the first match of the run
    EXPECT_EQ(app->ShownBoxes().size(), boxes + 1);
    EXPECT_EQ(LastBox(), "The search for TWO has reached its end.");

    // Upwards: the caret stands at the match's start.
    Caret(2, 7);
    e.OnFindReplace(Find("two", false, false));
    EXPECT_EQ(doc->cursorLine, 1);
    EXPECT_EQ(doc->cursorColumn, 11);
    EXPECT_EQ(doc->selectionEndColumn, 14);
}

TEST_F(EditorFindTest, ReplaceAllWithThePatternInTheReplacementStops) {
    RecordEditor &e = Open({u"LLDR   x", u"L24510aab cab", u"L650 0aab"}, 600, 320);
    Caret(0, 7);
    FindReplaceRecord r = Find("ab");
    // The helper sets findNext, which has to be cleared so that the request asks for the
    // replacement alone.
    r.findNext = false;
    r.replaceAll = true;
    r.replaceText = "xab";
    driver->ExpectBox("The search for AB has reached its end.", IDOK);
    EXPECT_EQ(e.OnFindReplace(r), 1);
    // Every ab is replaced once. The search has to go on behind the inserted "xab"; starting
    // inside it would find its ab again and never end.
    EXPECT_EQ(doc->Line(1), u"L24510axab cxab");
    EXPECT_EQ(doc->Line(2), u"L650 0axab");
}

TEST_F(EditorFindTest, ReplaceUpwardsAndReplaceAllUpwards) {
    RecordEditor &e = Open({u"LLDR   x", u"L24510aone two one"}, 600, 320);
    Caret(1, 18);
    e.OnFindReplace(Find("one", false, false));
    // The caret at 18 is the end of the last "one", which fills 15 to 17, so the upward search
    // selects that one before the one at 7.
    ASSERT_EQ(doc->selectionStartColumn, 15);
    FindReplaceRecord r = Find("one", false, false);
    r.findNext = false;
    r.replaceCurrent = true;
    r.replaceText = "1";
    // Replaces the selected match and moves on by itself: the same call leaves the next "one"
    // upwards selected.
    e.OnFindReplace(r);
    EXPECT_EQ(doc->Line(1), u"L24510aone two 1");
    // The next match upwards is selected.
    EXPECT_EQ(doc->selectionStartColumn, 7);

    RecordEditor &f = Open({u"LLDR   x", u"L24510aone two one", u"L650 0aone"}, 600, 320);
    Caret(2, 10);
    // The record r is used again with its upward direction, so the single replacement must be
    // switched off before replaceAll is set.
    r.replaceCurrent = false;
    r.replaceAll = true;
    r.replaceText = "one one";
    driver->ExpectBox("The search for ONE has reached its end.", IDOK);
    f.OnFindReplace(r);
    // The replacement holds the pattern twice. Going upwards, the search has to continue before
    // the start of the inserted text, or the new "one"s would be replaced as well.
    EXPECT_EQ(doc->Line(1), u"L24510aone one two one one");
    EXPECT_EQ(doc->Line(2), u"L650 0aone one");
}

TEST_F(EditorFindTest, TheDialogDrivesTheView) {
    RecordEditor &e = Open({u"LLDR   x", u"L24510aone two"}, 600, 320);
    Caret(0, 7);
    // With 1 the dialog comes up with its replace controls; with 0, as further down, Replace All
    // is hidden.
    e.OpenFindDialog(1);
    FindReplaceDialog *dialog = e.FindDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Visible());
    dialog->Item(FindReplaceDialog::kFindText)->SetText("two");
    dialog->Item(FindReplaceDialog::kReplaceText)->SetText("2");
    driver->ExpectBox("The search for TWO has reached its end.", IDOK);
    app->Click(dialog->Item(FindReplaceDialog::kReplaceAll));
    EXPECT_EQ(doc->Line(1), u"L24510aone 2");
    app->Click(dialog->Item(IDCANCEL));
    // After Cancel the editor no longer has a dialog, so the old pointer is not used again and the
    // reopened dialog is fetched anew from FindDialog().
    EXPECT_EQ(e.FindDialog(), nullptr);
    e.OpenFindDialog(0);
    ASSERT_NE(e.FindDialog(), nullptr);
    EXPECT_FALSE(e.FindDialog()->Item(FindReplaceDialog::kReplaceAll)->Visible());
}

} // namespace
