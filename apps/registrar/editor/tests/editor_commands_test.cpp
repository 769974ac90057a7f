// The command states over a local record, a server record, a protected field, a fixed-length
// field and hexadecimal input; the local saves and renames; the address of a field.
#include <filesystem>

#include <gtest/gtest.h>

#include "apps/registrar/editor/tests/editor_support.h"
#include "client/transport/server_connection.h"

namespace {

namespace fs = std::filesystem;

std::string Codes(const std::string &tag, char fixed, char noSubfields) {
    std::string line(40, ' ');
    line.replace(0, tag.size(), tag);
    line[8] = fixed;
    line[10] = noSubfields;
    line[30] = 'L';
    return line + "\n";
}

struct Panes : EditorPanes {
    const RecordDocument *held = nullptr;
    bool HoldsRecord(const RecordDocument *record) const override { return record == held; }
};

class EditorCommandsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        WriteTab("L-BIB", "codes.ENG", Codes("245", 'N', 'N') + Codes("008", 'Y', 'N'));
        LoadLibrary("L-BIB");
        LibraryTables &t = settings->Current();
        t.permissionSource = PermissionSource::Lines;
        t.permissionUser = CurrentLogin().userName;
        t.permissions = {{"#####", 'Y'}, {"650##", 'N'}};
    }
    RecordEditor &Record() {
        RecordEditor &e = Open({u"LLDR   00000nam", u"L008   fixeddata", u"L24510aTitle",
                                u"L650 0aSubject"},
                               600, 320);
        doc->libraryCode = "L-BIB";
        doc->localFileName = "R1.MRC";
        settings->SelectLibrary("L-BIB");
        panes.held = doc.get();
        e.SetPaneManager(&panes);
        Caret(2, 8);
        return e;
    }
    void Caret(int line, int column) {
        doc->cursorLine = doc->selectionStartLine = doc->selectionEndLine = line;
        doc->cursorColumn = doc->selectionStartColumn = doc->selectionEndColumn = column;
    }
    std::string States(RecordEditor &e) {
        std::string out;
        for (int code = 1; code <= 60; ++code) out += e.IsCommandEnabled(code) ? '1' : '0';
        return out;
    }
    Panes panes;
};

TEST_F(EditorCommandsTest, CommandStateMatrix) {
    // Codes 1 to 60, ten to a group.
    struct Case {
        const char *name;
        std::function<void(RecordEditor &, RecordDocument &)> setUp;
        const char *states;
    } cases[] = {
        {"local record", [](RecordEditor &, RecordDocument &) {},
         "0011010001"
         "1110011110"
         "1111111110"
         "1000001011"
         "0101111010"
         "0000100010"},
        {"server record", [](RecordEditor &, RecordDocument &d) { d.documentNumber = 42; },
         "0011011111"
         "1110011110"
         "1111111110"
         "1101011111"
         "0101111110"
         "1000100111"},
        {"protected field", [this](RecordEditor &, RecordDocument &) { Caret(3, 8); },
         "0011010001"
         "1100011000"
         "1001111110"
         "1000001011"
         "0101110010"
         "0000100010"},
        {"fixed-length field", [this](RecordEditor &, RecordDocument &) { Caret(1, 8); },
         "0011010001"
         "1100011100"
         "1001111110"
         "1000001011"
         "0101111010"
         "0000100010"},
        {"hexadecimal input",
         [](RecordEditor &, RecordDocument &d) { d.hexInput = true; },
         "0010000000"
         "1110011110"
         "0111000110"
         "0000000001"
         "0001111000"
         "0000100000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordEditor &e = Record();
        c.setUp(e, *doc);
        EXPECT_EQ(States(e), c.states);
    }
}

TEST_F(EditorCommandsTest, PreconditionsAndCombinedStates) {
    RecordEditor &e = Record();
    EXPECT_EQ(e.IsCommandEnabled(28), 1);
    EXPECT_EQ(e.IsCommandEnabled(0), 0);
    EXPECT_EQ(e.IsCommandEnabled(61), 0);
    // A record its pane manager no longer holds (being closed) answers 0 to all.
    panes.held = nullptr;
    EXPECT_EQ(States(e), std::string(60, '0'));
    panes.held = doc.get();

    // EDIT_PASTE with text on the clipboard, from the text column on.
    EXPECT_EQ(e.IsCommandEnabled(1), 0);
    app->SetClipboardText("pasted");
    EXPECT_EQ(e.IsCommandEnabled(1), 1);
    Caret(2, 6);
    EXPECT_EQ(e.IsCommandEnabled(1), 0);
    // The structured paste commands stay off: the record formats never reach the clipboard.
    EXPECT_EQ(e.IsCommandEnabled(14) + e.IsCommandEnabled(15) + e.IsCommandEnabled(30), 0);

    // DEL_SUB over a selection ending at the start of the next line's text leaves that line
    // out: from the fixed-length 008 to column 7 of 245 nothing may be deleted.
    Caret(1, 8);
    doc->selectionEndLine = 2;
    doc->selectionEndColumn = 7;
    EXPECT_EQ(e.IsCommandEnabled(19), 0);
    doc->selectionEndColumn = 9;
    EXPECT_EQ(e.IsCommandEnabled(19), 1);
    // DEL_TAG counts every field of the selection but line 0.
    EXPECT_EQ(e.IsCommandEnabled(18), 1);
    Caret(0, 8);
    EXPECT_EQ(e.IsCommandEnabled(18), 0);

    // EXTDB lines decide the external record commands.
    doc->InsertLine(u"LEXTDBa", doc->LineCount());
    EXPECT_EQ(e.IsCommandEnabled(55), 0);
    EXPECT_EQ(e.IsCommandEnabled(56), 0);
    doc->LineAt(doc->LineCount() - 1) = u"LEXTDBaBASE01";
    EXPECT_EQ(e.IsCommandEnabled(57), 1);
}

class EditorSaveTest : public EditorCommandsTest {
protected:
    std::string Local(const std::string &name) { return settings->documentFolder + name; }
    void AnswerName(const std::string &name) {
        driver->OnNextModal([name](UiTestDriver &d) {
            d.TypeInto(6037, name);
            d.Press(1);
        });
    }
};

TEST_F(EditorSaveTest, RenameAsksBeforeReplacingAndKeepsTheOldFileOnFailure) {
    RecordEditor &e = Record();
    doc->SaveLocal();
    ASSERT_TRUE(fs::exists(Local("R1.MRC")));
    WriteText(Local("TAKEN.MRC"), "old");

    // Onto an existing name: No keeps everything as it was.
    AnswerName("taken");
    driver->ExpectBox("TAKEN.MRC exists", IDNO);
    e.RenameOrSaveTemplate(0);
    EXPECT_EQ(doc->localFileName, "R1.MRC");
    EXPECT_EQ(ReadText(Local("TAKEN.MRC")), "old");

    // A write that fails (the name is a folder) keeps the old file and the old name.
    fs::create_directories(Local("DIR.MRC"));
    AnswerName("dir");
    driver->ExpectBox("DIR.MRC exists", IDYES);
    driver->ExpectBox("DIR.MRC cannot be opened", IDOK);
    e.RenameOrSaveTemplate(0);
    EXPECT_EQ(doc->localFileName, "R1.MRC");
    EXPECT_TRUE(fs::exists(Local("R1.MRC")));

    // A rename: the new file written, the old one gone.
    AnswerName("new1");
    e.RenameOrSaveTemplate(0);
    EXPECT_EQ(doc->localFileName, "NEW1.MRC");
    EXPECT_TRUE(fs::exists(Local("NEW1.MRC")));
    EXPECT_FALSE(fs::exists(Local("R1.MRC")));

    // Onto its own name: the file stays.
    AnswerName("new1");
    driver->ExpectBox("NEW1.MRC exists", IDYES);
    e.RenameOrSaveTemplate(0);
    EXPECT_TRUE(fs::exists(Local("NEW1.MRC")));
}

TEST_F(EditorSaveTest, TemplateSaveAndNamesThatWouldLeaveTheFolder) {
    RecordEditor &e = Record();
    AnswerName("tpl");
    driver->ExpectBox("saved as the template TPL.MRC", IDOK);
    e.RenameOrSaveTemplate(1);
    EXPECT_TRUE(fs::exists(settings->templateFolder + "TPL.MRC"));

    for (const char *name : {"..", "a/b", "a\\b"}) {
        SCOPED_TRACE(name);
        AnswerName(name);
        driver->ExpectBox("is not a name for a local record file", IDOK);
        e.RenameOrSaveTemplate(0);
        EXPECT_EQ(doc->localFileName, "TPL.MRC");
    }
}

TEST_F(EditorSaveTest, OnlyWebAddressesAreOpened) {
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x"}) {
        SCOPED_TRACE(address);
        RecordEditor &e = Record();
        doc->InsertLine(u"L85640u" + U16(address), 4);
        Caret(4, 8);
        driver->ExpectBox("Only web addresses", IDOK);
        e.OnUrl();
        EXPECT_EQ(doc->LineCount(), 5);
        EXPECT_EQ(doc->Line(4), u"L85640u" + U16(address));
    }
}

} // namespace
