// The record editor's load of a server record (mode 4) against the real Server on the demo
// runtime, as the demo cataloguer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "apps/registrar/editor/testing/pack_stamp.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

// One server instance serves a whole suite. The derived RecordEditorServerEdit inherits the static
// set-up and tear-down, and gtest runs them once per suite, so this object goes through Make,
// Start and Close once for each of the two suites. Records and program settings changed by one
// test stay visible to the later tests of its suite.
ClientServerFixture fixture;

class RecordEditorServer : public testing::Test {
public:
    // The order matters: the runtime must exist before it is started, and the log-in needs the
    // running server.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_registrar_editor_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
        fixture.LogIn(2, "CATALOGUER", "DEMO-CAT");
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
        StampDemoPackFiles(fixture.Runtime().dir(), "L-BIB");
        const std::string tab = GetRootFolder(2, 3) + "/tab/eng/";
        // copy_file does not create folders, so the path must exist first; overwrite_existing
        // keeps it from throwing when the files are already there.
        fs::create_directories(tab);
        for (const char *f : {"message.dat", "window.dat"})
            fs::copy_file(std::string(KV_SOURCE_DIR) +
                              "/client/resources/install/registrar/tab/eng/" + f,
                          tab + f, fs::copy_options::overwrite_existing);
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    // The settings are new for each test, so no library's tables are carried over from an earlier
    // one. The current texts and settings are handed over as plain pointers before the editor is
    // created.
    void SetUp() override {
        SetCurrentTextResources(&texts);
        SetCurrentRegistrarSettings(settings.get());
        settings->currentLibrary = "L-BIB";
        frame.Create(nullptr, 0, {0, 0, 1000, 700}, "frame");
        editor.Create(&frame, 100, {0, 0, 900, 600});
        editor.SetDocument(&doc);
    }
    // The editor goes before the frame that is its parent. The two current pointers refer to
    // members of this fixture and are cleared before those members die.
    void TearDown() override {
        editor.Destroy();
        frame.Destroy();
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
    }

    // Declaration order counts here: the driver is built on app, and doc, built on the editor,
    // comes last and is therefore destroyed first.
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    TextResources texts;
    std::unique_ptr<RegistrarSettings> settings = std::make_unique<RegistrarSettings>();
    UiFrameWindow frame;
    RecordEditor editor;
    RecordDocument doc{&editor};
};

TEST_F(RecordEditorServer, LoadsADemoTitle) {
    ASSERT_EQ(editor.LoadDocument(4, "", "L-BIB", 1), 1)
        << LastRequestResult.error_code << " " << LastRequestResult.error_text;
    EXPECT_TRUE(doc.loaded);
    EXPECT_EQ(doc.documentNumber, 1);
    ASSERT_GT(doc.LineCount(), 1);
    // Position 0 of a line stands before the tag, which fills positions 1 to 3. Two indicators
    // follow at 4 and 5 and the subfield code at 6, so in "L999  aodd" the tag is 999, the code is
    // a and the text starts at 7.
    EXPECT_EQ(doc.Line(0).substr(1, 3), u"LDR");
    EXPECT_FALSE(doc.formatCode.empty());
    EXPECT_TRUE(fs::exists(doc.LocalPath())) << doc.LocalPath();
    EXPECT_GE(settings->FindLibrary("L-BIB"), 0) << "the library's tables loaded on first use";

    // The local copy reads back as the lines shown.
    RecordDocument back;
    // This document has no editor and is filled from disk alone, so its line count depends on what
    // the load wrote there.
    ASSERT_EQ(back.ReadLocalRecordFile(doc.LocalPath(), doc.localFileName), 1);
    EXPECT_EQ(back.LineCount(), doc.LineCount());
    editor.ViewHook();
    editor.Refresh();
    int rows = 0;
    for (int i = 0; i < doc.LineCount(); ++i) rows += editor.RowsOfLine(i);
    // One line may take several rows, so the line count is only a lower bound.
    EXPECT_GE(rows, doc.LineCount());
    EXPECT_EQ(editor.CurrentRows()[0].headChars[1], u'L');
    EXPECT_EQ(editor.CurrentRows()[0].headChars[2], u'D');
}

TEST_F(RecordEditorServer, ANumberNotStoredIsRefused) {
    // The answer has to be in place before the load, because the box comes up inside that call.
    driver.ExpectBox("", IDOK);
    EXPECT_EQ(editor.LoadDocument(4, "", "L-BIB", 999999), 0);
    EXPECT_FALSE(doc.loaded);
    EXPECT_TRUE(driver.Unexpected().empty());
}

// Text mode's fix runs the Server's fix routine on the record: COMPL puts the library's
// cataloguing source back.
TEST_F(RecordEditorServer, TextModeFixRunsTheServersRoutine) {
    ASSERT_EQ(editor.LoadDocument(4, "", "L-BIB", 1), 1);
    // Gives the index of the first 040 with two blank indicators, or -1 when there is none.
    auto source = [&] {
        for (int i = 0; i < doc.LineCount(); ++i)
            if (doc.Line(i).substr(1, 5) == u"040  ") return i;
        return -1;
    };
    // Removing a line shifts those after it, so the search starts again each time until it returns
    // -1. With every such line gone, a match after the command must come from the fix.
    for (int at = source(); at >= 0; at = source()) doc.RemoveLine(at);
    doc.cursorLine = doc.LineCount() - 1;
    doc.textModeBuffer = "fix proc=COMPL";
    EXPECT_EQ(editor.RunTextModeCommand(), 1);
    ASSERT_GE(source(), 0);
    EXPECT_EQ(doc.Line(source()).substr(6), u"aKORV");
    // The cursor was on the last line before the fix changed the record; it must still point at an
    // existing line.
    EXPECT_LT(doc.cursorLine, doc.LineCount());
    EXPECT_TRUE(driver.Unexpected().empty());
}

// ---- The editing commands that reach Server ----

struct HeldPanes : EditorPanes {
    // Compared by address, so an equal copy of the record does not count as held.
    const RecordDocument *held = nullptr;
    bool HoldsRecord(const RecordDocument *record) const override { return record == held; }
};

// Both kinds of call go into one vector, a notification as its single letter and the messages page
// as a word, so a test can compare their order as well as their number.
struct RecordingPanel : RecordEditorExpand {
    std::vector<std::string> calls;
    void Notify(char what, RecordDocument *, int) override { calls.push_back(std::string(1, what)); }
    void ShowMessagesPage(RecordDocument *) override { calls.push_back("messages"); }
};

class RecordEditorServerEdit : public RecordEditorServer {
protected:
    // Call it again after giving the editor another document, since only one record is held at a
    // time. It does not empty panel.calls, which gathers everything since the test began.
    void Hold(RecordDocument &record) {
        panes.held = &record;
        editor.SetPaneManager(&panes);
        editor.SetSidePanel(&panel);
    }
    /// The fields as their field line texts, the leader left out.
    static std::vector<std::string> Fields(const RecordDocument &record) {
        std::vector<std::string> out;
        for (int i = 1; i < record.LineCount(); ++i)
            if (!RecordDocument::IsContinuation(record.Line(i))) {
                int last = i;
                // Extends the field over its continuation lines: a head at 4 with continuations at
                // 5 and 6 gives one entry for 4 to 6, and the outer loop then passes over 5 and 6.
                while (last + 1 < record.LineCount() &&
                       RecordDocument::IsContinuation(record.Line(last + 1)))
                    ++last;
                out.push_back(FieldLinesText(record, i, last));
            }
        return out;
    }
    HeldPanes panes;
    RecordingPanel panel;
};

// A field the catalogue does not define is an error of the check: the messages page shows
// Server's lines.
TEST_F(RecordEditorServerEdit, CheckDocShowsServersMessages) {
    ASSERT_EQ(editor.LoadDocument(4, "", "L-BIB", 1), 1);
    Hold(doc);
    doc.InsertLine(u"L999  aodd", doc.LineCount());
    editor.OnEditCommand(RecordEditor::kCheckDoc);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"messages", "M"}));
    bool named = false;
    for (int i = 0; i < doc.checkMessages.LineCount(); ++i)
        named = named || std::string(doc.checkMessages.Line(i)).find("This tag is not defined") !=
                             std::string::npos;
    EXPECT_TRUE(named) << doc.checkMessages.LineCount() << " lines";
    EXPECT_TRUE(driver.Unexpected().empty());
}

// A demo record copied whole and pasted into a new record gives the same fields once Server's
// MERGE has run on it.
TEST_F(RecordEditorServerEdit, CopyDocPastedIntoANewRecordKeepsItsFieldsAfterMerge) {
    ASSERT_EQ(editor.LoadDocument(4, "", "L-BIB", 1), 1);
    Hold(doc);
    editor.OnEditCommand(RecordEditor::kCopyDoc);
    ASSERT_TRUE(app.HasClipboardItem("VEMBA_DOC"));
    // Taken before the editor is given the other document, as the reference for the pasted fields.
    const std::vector<std::string> source = Fields(doc);

    RecordDocument fresh{&editor};
    fresh.NewBlank();
    fresh.formatCode = doc.formatCode;
    // Set by hand, because this record does not go through LoadDocument.
    fresh.loaded = true;
    editor.SetDocument(&fresh);
    Hold(fresh);
    editor.OnEditCommand(RecordEditor::kPasteDoc);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"M"})) << LastRequestResult.error_text;
    std::vector<std::string> pasted = Fields(fresh);
    EXPECT_EQ(pasted, source);
    EXPECT_EQ(fresh.IsSaved(), 0);
    EXPECT_TRUE(driver.Unexpected().empty());
    // fresh is a local that dies before TearDown runs, so the editor must be given back the
    // fixture's document first.
    editor.SetDocument(&doc);
}

// The template of the record's format: its fields merged with the record's, then sorted by
// Server.
TEST_F(RecordEditorServerEdit, ExpandTemplateMergesAndSortsOnServer) {
    ASSERT_EQ(editor.LoadDocument(4, "", "L-BIB", 1), 1);
    Hold(doc);
    ASSERT_FALSE(doc.formatCode.empty());
    {
        // The inner block closes the stream, so the template is fully written before the command
        // needs it. Its 500 stands ahead of its 245, the reverse of the order expected afterwards,
        // and its 245 has an empty $$a for the record's title to fill.
        std::ofstream out(settings->templateFolder + "MERGE.MRC", std::ios::binary);
        out << "DB    L LOCAL\r\nSYSID L 0\r\nFMT   L " << doc.formatCode
            << "\r\n500   L $$aTemplate note\r\n24510 L $$a$$cTemplate responsibility\r\n";
    }
    ASSERT_EQ(WriteProgramSetting("ExpandTemplate", doc.formatCode.c_str(), "MERGE.MRC"), 1);
    std::u16string title;
    // Skips position 0, tag, indicators and subfield code: "L24510aTitle" gives "Title".
    for (int i = 0; i < doc.LineCount(); ++i)
        if (doc.Line(i).substr(1, 3) == u"245") title = doc.Line(i).substr(7);
    editor.OnEditCommand(RecordEditor::kExpandTemplate);
    // Reset ahead of the checks, so that a failing ASSERT cannot leave the template set for later
    // tests.
    WriteProgramSetting("ExpandTemplate", doc.formatCode.c_str(), "");
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"M"})) << LastRequestResult.error_text;
    // One 245: the record's title in the template's field, the template's $c kept.
    std::vector<int> titles, notes;
    for (int i = 0; i < doc.LineCount(); ++i) {
        if (doc.Line(i).substr(1, 3) == u"245") titles.push_back(i);
        if (doc.Line(i).substr(1, 3) == u"500") notes.push_back(i);
    }
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(doc.Line(titles[0]).substr(7), title);
    ASSERT_FALSE(notes.empty());
    // Sorted by tag on Server: the template's 500 now follows its 245.
    EXPECT_GT(notes[0], titles[0]);
    bool responsibility = false;
    // Searches from the 245 onwards rather than in that line alone, since $c may stand on a line
    // of its own below it.
    for (int i = titles[0]; i < doc.LineCount(); ++i)
        responsibility = responsibility || doc.Line(i).find(u"Template responsibility") != std::u16string::npos;
    EXPECT_TRUE(responsibility);
    EXPECT_EQ(doc.cursorLine, 0);
    EXPECT_TRUE(driver.Unexpected().empty());
}

} // namespace
