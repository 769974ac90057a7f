// Text mode: the switch, the command's parsing with its slot and buffer limits, the searches
// by tag, subfield code and text, the refusals with their messages, and a local print.
#include <filesystem>

#include <gtest/gtest.h>

#include "apps/registrar/editor/tests/editor_support.h"
#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/ui/backend.h"

namespace {

const std::vector<std::u16string> kLines = {
    u"LLDR   00000nam",           // 0
    u"L100  aAuthor",             // 1
    u"L24510aCasa",               // 2
    u"L\x0001  \x0001 bde la mar", // 3
    u"L\x0001  \x0001 cby someone", // 4
    u"L24500aSecond",             // 5
    u"L650 0aSubject",            // 6
};

class EditorTextModeTest : public EditorTest {
protected:
    struct Panes : EditorPanes {
        bool HoldsRecord(const RecordDocument *) const override { return true; }
    } panes;

    // Open makes a new editor and record on each call, so the pane manager has to be set again
    // each time.
    RecordEditor &Record() {
        RecordEditor &e = Open(kLines, 600, 320);
        e.SetPaneManager(&panes);
        return e;
    }
    // Both ends of the selection are put at the caret, which leaves it empty. A selection found
    // after a text search is therefore the work of that search.
    void Caret(int line, int column) {
        doc->cursorLine = line;
        doc->cursorColumn = column;
        doc->selectionStartLine = doc->selectionEndLine = line;
        doc->selectionStartColumn = doc->selectionEndColumn = column;
    }
    /// The command typed in text mode and run by the switch; the message shown, if any.
    std::string Run(const std::string &command) {
        // The count taken beforehand tells a box of this command from those of earlier ones. A
        // test that provokes a box has to announce it to the driver before calling Run.
        const size_t boxes = app->ShownBoxes().size();
        app->Send(editor.get(), UI_COMMAND, MakeCommandParam(RecordEditor::kTextModeCommand, 0), 0);
        EXPECT_TRUE(doc->textMode);
        for (char c : command) app->Send(&editor->Canvas(), UI_CHAR, c, 0);
        app->Send(editor.get(), UI_COMMAND, MakeCommandParam(RecordEditor::kTextModeCommand, 0), 0);
        EXPECT_FALSE(doc->textMode);
        return app->ShownBoxes().size() > boxes ? app->ShownBoxes().back().text : "";
    }
};

TEST_F(EditorTextModeTest, Searches) {
    struct Case {
        const char *command;
        int line, column;     // the caret before
        int toLine, toColumn; // after
        const char *message;  // the start of the message shown, "" none
    } cases[] = {
        {"search tag=245", 0, 7, 2, 1, ""},
        {"search tag=245", 3, 8, 5, 1, ""},          // continuation lines are skipped
        {"search tag=245", 2, 9, 2, 1, ""},          // the caret's own field first
        {"search tag=24500", 1, 7, 5, 1, ""},        // the indicators too
        {"search tag=245#0", 6, 7, 2, 1, ""},        // wraps from the last line
        {"search tag=1", 2, 7, 1, 1, ""},
        {"SEARCH TAG=245", 1, 7, 2, 1, ""},
        {"search   tag=650  ", 0, 7, 6, 1, ""},      // blanks tidied by the switch
        {"search tag=L24", 0, 7, 0, 7, "Nothing matches tag=L24."},
        {"search tag=245100", 0, 7, 0, 7, "245100 is not a value for the parameter tag."},
        {"search sf=b", 2, 9, 3, 6, ""},             // on the first line: only below
        {"search sf=a", 2, 9, 2, 9, "Nothing matches sf=a."},
        {"search sf=a", 2, 6, 2, 6, ""},             // the caret's own code from the code column
        {"search sf=c", 3, 9, 4, 6, ""},
        {"search sf=ab", 2, 9, 2, 9, "ab is not a value for the parameter sf."},
        {"search text=de^la", 0, 7, 3, 7, ""},
        {"search text=BY^SOME", 0, 7, 4, 7, ""},
        {"search colour=red", 0, 7, 0, 7, "colour is not a parameter of the command search."},
        {"find tag=245", 0, 7, 0, 7, "find is not a text-mode command."},
        {"search", 0, 7, 0, 7, "The command is not of the form"},
        {"", 0, 7, 0, 7, "The command is not of the form"},
        {"search tag", 0, 7, 0, 7, "The command is not of the form"},
        {"print style=x", 0, 7, 0, 7, "style is not a parameter of the command print."},
        {"fix routine=x", 0, 7, 0, 7, "routine is not a parameter of the command fix."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Record();
        Caret(c.line, c.column);
        if (*c.message) driver->ExpectBox(c.message, IDOK);
        const std::string shown = Run(c.command);
        EXPECT_EQ(shown.substr(0, std::string(c.message).size()), c.message);
        // An empty expected message matches any text in the prefix comparison above, so this check
        // is what catches an unexpected box.
        EXPECT_EQ(shown.empty(), std::string(c.message).empty()) << shown;
        EXPECT_EQ(doc->cursorLine, c.toLine);
        if (!std::string(c.command).starts_with("search text"))
            EXPECT_EQ(doc->cursorColumn, c.toColumn);
        else
            EXPECT_EQ(doc->selectionStartColumn, c.toColumn);
        // The command was typed on the same canvas that edits the record, so this shows that no
        // character of it landed in a line.
        for (int i = 0; i < doc->LineCount(); ++i) EXPECT_EQ(doc->Line(i), kLines[size_t(i)]);
    }
}

TEST_F(EditorTextModeTest, SlotsAndTheBufferAreCutAtTheirSizes) {
    RecordEditor &e = Record();
    const std::string longName(80, 'n'), longValue(300, 'v');
    // The boxes are announced in the order of the two direct runs below: first the overlong name,
    // then the parameter without "=".
    driver->ExpectBox("is not a parameter of the command search", IDOK);
    driver->ExpectBox("The command is not of the form", IDOK);
    doc->textModeBuffer = "Search " + longName + "=" + longValue + " b=x^y c=3 d=4 e=5 f=6";
    EXPECT_EQ(e.RunTextModeCommand(), 0); // the name is no parameter of search
    // The verb was written as "Search" and is kept in lower case, even though the command itself
    // was refused.
    EXPECT_EQ(doc->textModeVerb, "search");
    const auto &slots = e.TextModeSlots();
    // The 80 characters of the name are cut to 49 and the 300 of the value to 199, and the
    // parameters after them are still read into their own slots.
    EXPECT_EQ(slots[0].name, std::string(49, 'n'));
    EXPECT_EQ(slots[0].value, std::string(199, 'v'));
    EXPECT_EQ(slots[1].name, "b");
    EXPECT_EQ(slots[1].value, "x y");
    EXPECT_EQ(slots[4].name, "e");

    // Typing stops at 1000 characters of command.
    app->Send(&e, UI_COMMAND, MakeCommandParam(RecordEditor::kTextModeCommand, 0), 0);
    // 1100 characters are sent, 100 more than fit, and the status text shows what was typed.
    for (int i = 0; i < 1100; ++i) app->Send(&e.Canvas(), UI_CHAR, 'x', 0);
    EXPECT_EQ(doc->textModeBuffer.size(), RecordEditor::kTextModeBufferChars);
    EXPECT_NE(e.StatusText().find(std::string(20, 'x')), std::string::npos);

    // A parameter without "=" ends the command; the switch in hexadecimal input is refused.
    doc->textModeBuffer = "search tag=245 broken";
    EXPECT_EQ(e.RunTextModeCommand(), 0);
    // The direct run bypassed the switch, so text mode is turned off by hand. Left on, the next
    // switch would be leaving the mode, and the check after it would not show that entering is
    // refused.
    doc->textMode = false;
    doc->hexInput = true;
    app->Send(&e, UI_COMMAND, MakeCommandParam(RecordEditor::kTextModeCommand, 0), 0);
    EXPECT_FALSE(doc->textMode);
}

TEST_F(EditorTextModeTest, PrintInternalPrintsAndWritesTheLocalFile) {
    std::string printed;
    HtmlOutputHooks hooks;
    hooks.replacePrintBrowser = [](const std::string &) { return true; };
    // The hook receives the name of the file to print, not its content, which is why the text is
    // read through ReadText further down.
    hooks.printFile = [&](const std::string &html, bool, int, const std::string &) {
        printed = html;
        return true;
    };
    SetHtmlOutputHooks(hooks);
    PrintUtility utility;
    PrintoutParams row;
    row.name = "DocPrint";
    row.method = PRINT_METHOD_PRINT;
    utility.AddPrintoutParams(row);
    SetRecordPrintUtility(&utility);
    Record();
    doc->localFileName = "textmode";
    EXPECT_EQ(Run("print format=INTERNAL"), "");
    // The utility and the string captured by the hooks are locals of this test. Both registrations
    // are dropped before the first ASSERT, since a failing ASSERT returns at once and would leave
    // them pointing at destroyed objects.
    SetRecordPrintUtility(nullptr);
    SetHtmlOutputHooks({});
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(ReadText(printed).find("Casa"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(doc->LocalPath())) << doc->LocalPath();
}

} // namespace
