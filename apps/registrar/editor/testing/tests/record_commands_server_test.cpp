// The record editor's record and server commands against the real Server on the demo runtime
// (with the samples and the serial title), as the demo cataloguer: SEND with and without a
// level, LOCK between two users, FIX_NEW, a deletion done, one refused by the check and one
// stored anyway that Server refuses, the serials preview, the remote-record dialog against the
// stand-in and against Server, the trigger dialog.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/doc_trigger_dialog.h"
#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/editor/record_commands.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/editor/record_preview.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/cataloguing/catalogue_records.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/trigger_views.h"
#include "client/startup/siblings.h"
#include "client/transport/library_directory.h"
#include "client/ui/dialog.h"
#include "client/ui/html_view.h"
#include "server/requests/wire/demo_runtime.h"

namespace fs = std::filesystem;
extern char **environ;

namespace {

ClientServerFixture fixture;
constexpr int32_t kSerialTitle = int32_t(WIRE_SERIAL_TITLE);

struct HeldPanes : EditorPanes {
    const RecordDocument *held = nullptr;
    int navigations = 0;
    bool HoldsRecord(const RecordDocument *record) const override { return record == held; }
    void RefreshNavigationTree() override { ++navigations; }
};

struct RecordingPanel : RecordEditorExpand {
    std::vector<std::string> calls;
    void Notify(char what, RecordDocument *, int) override { calls.push_back(std::string(1, what)); }
    void ShowMessagesPage(RecordDocument *) override { calls.push_back("messages"); }
};

/// The list's lines as the list keeps them.
std::vector<std::string> Lines(UiTestDriver &d, int id) {
    std::vector<std::string> out;
    auto *list = dynamic_cast<AListBox *>(d.Control(id));
    for (int i = 0; list && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        out.push_back(line);
    }
    return out;
}

/// A folder of its own as XDG_RUNTIME_DIR (where the sibling sockets are) while it lives.
struct RuntimeFolder {
    RuntimeFolder() {
        folder = (fs::temp_directory_path() / "kv-siblings-XXXXXX").string();
        if (!::mkdtemp(folder.data())) folder.clear();
        const char *old = std::getenv("XDG_RUNTIME_DIR");
        had = old != nullptr;
        kept = old ? old : "";
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (had) setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
    std::string folder, kept;
    bool had = false;
};

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecordCommandsServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_commands_", nullptr, true));
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        settings->currentLibrary = "L-BIB";
        frame.Create(nullptr, 0, {0, 0, 1000, 700}, "frame");
        editor = std::make_unique<RecordEditor>();
        editor->Create(&frame, 100, {0, 0, 900, 600});
        doc = std::make_unique<RecordDocument>(editor.get());
        editor->SetDocument(doc.get());
        CheckDocErrorsStandIn() = CheckDialogStandIn{};
        OpenLocalRecordStandInCalls().clear();
        OpenRecordStandInCalls().clear();
    }
    void TearDown() override {
        SetLocateListRunner(nullptr);
        SetObjectBrowseRunner(nullptr);
        WriteProgramSetting("Locate", "MergeRecord", "");
        WriteProgramSetting("Library", "DuplicateRecord", "");
        editor->Destroy();
        frame.Destroy();
        DialogsServerTest::TearDown();
    }
    bool Load(int32_t number) {
        if (editor->LoadDocument(4, "", "L-BIB", number) != 1) return false;
        panes.held = doc.get();
        editor->SetPaneManager(&panes);
        editor->SetSidePanel(&panel);
        return true;
    }
    void Command(int id) { app->Send(editor.get(), UI_COMMAND, MakeCommandParam(id, 0), 0); }
    static int Count(const RecordDocument &record, const std::u16string &key) {
        int n = 0;
        for (int i = 0; i < record.LineCount(); ++i)
            if (record.Line(i).compare(1, key.size(), key) == 0) ++n;
        return n;
    }
    int LineOf(const std::u16string &key) const {
        for (int i = 0; i < doc->LineCount(); ++i)
            if (doc->Line(i).compare(1, key.size(), key) == 0) return i;
        return -1;
    }
    /// SEND with the level typed into "SendDoc" (nothing typed: no level).
    void Send(const std::string &level) {
        driver->OnNextModal([level](UiTestDriver &d) {
            if (!level.empty()) d.TypeInto(SendDoc::kEdit, level);
            d.Press(IDOK);
        });
        Command(RecordEditor::kSend);
    }
    /// The record as Server holds it now.
    std::unique_ptr<RecordDocument> Stored(int32_t number) {
        auto stored = std::make_unique<RecordDocument>(editor.get());
        EXPECT_EQ(stored->OpenFromServer("L-BIB", number), 1);
        return stored;
    }

    UiFrameWindow frame;
    std::unique_ptr<RecordEditor> editor;
    std::unique_ptr<RecordDocument> doc;
    HeldPanes panes;
    RecordingPanel panel;
};

// SEND: no level sends no LVL field; a level rides to Server and is taken out again; an LVLXX
// field of the record goes too; a stored record counts as saved and the trees refresh.
TEST_F(RecordCommandsServer, SendStoresWithItsLevelFieldTakenOutAgain) {
    ASSERT_TRUE(Load(2));
    doc->savedFlag = false;
    // The demo title has check messages: the cataloguer stores it anyway.
    CheckDocErrorsStandIn().answer = 1;
    Send("");
    EXPECT_EQ(Count(*doc, u"LVL"), 0);
    EXPECT_EQ(doc->IsSaved(), 1) << LastRequestResult.error_text;
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"M", "H"}));
    EXPECT_EQ(panes.navigations, 1);

    EXPECT_EQ(Count(*Stored(2), u"LVL"), 0);

    // Level 5: the field goes to Server, whose check names it (a tag the catalogue does not
    // define), and is gone from the editor's record afterwards.
    CheckDocErrorsStandIn().answer = 2;
    Send("5");
    EXPECT_EQ(Count(*doc, u"LVL"), 0);
    // The check's "not defined" line names the position of the entry the level field was.
    int32_t position = 0;
    {
        auto packed = std::make_unique<FlatRecordBuffer>();
        doc->cursorLine = doc->LineCount() - 1;
        ASSERT_EQ(doc->PackRecordForRequest(*packed, position, 0), 1);
    }
    std::vector<int> named;
    for (int i = 1; i < doc->checkMessages.LineCount(); ++i) {
        const std::string key = ScreenLineKey(doc->checkMessages.Line(i));
        if (key.size() >= 4) named.push_back(std::atoi(key.substr(0, 4).c_str()));
    }
    EXPECT_NE(std::find(named.begin(), named.end(), position + 1), named.end()) << position;
    CheckDocErrorsStandIn().answer = 1;

    // A record that held a level field loses it, whatever the level.
    doc->InsertLine(u"LLVLXX 03", doc->LineCount());
    Send("");
    EXPECT_EQ(Count(*doc, u"LVL"), 0);
    EXPECT_TRUE(fs::exists(doc->LocalPath()));
    RecordDocument local;
    ASSERT_EQ(local.ReadLocalRecordFile(doc->LocalPath(), doc->localFileName), 1);
    EXPECT_EQ(Count(local, u"LVL"), 0);
    EXPECT_TRUE(driver->Unexpected().empty());
}

// A check that reports messages and a cataloguer who does not store anyway: result 2 shows the
// messages page; the level field is gone all the same.
TEST_F(RecordCommandsServer, SendRefusedByTheCheckShowsTheMessagesPage) {
    ASSERT_TRUE(Load(3));
    doc->InsertLine(u"L999  aodd", doc->LineCount());
    doc->savedFlag = false;
    Send("7");
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"messages", "M", "H"}));
    EXPECT_EQ(Count(*doc, u"LVL"), 0);
    EXPECT_EQ(doc->IsSaved(), 0);
    EXPECT_EQ(CheckDocErrorsStandIn().calls.size(), 1u);
}

// LOCK between two users: the second gets Server's lock message; UNLOCK frees it. A local
// record refuses LOCK before any request.
TEST_F(RecordCommandsServer, LockBetweenTwoUsers) {
    ASSERT_TRUE(Load(4));
    Command(RecordEditor::kLock);
    EXPECT_TRUE(driver->Boxes().empty()) << LastRequestResult.error_text;
    ASSERT_NE(fixture.LogIn(2, "SYS", "DEMO-ADMIN"), nullptr);
    driver->ExpectBox("", IDOK);
    Command(RecordEditor::kLock);
    EXPECT_NE(LastRequestResult.error_code, 0);
    ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);
    Command(RecordEditor::kUnlock);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    ASSERT_NE(fixture.LogIn(2, "SYS", "DEMO-ADMIN"), nullptr);
    Command(RecordEditor::kLock);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    Command(RecordEditor::kUnlock);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);

    StandInReplies standIn(fixture);
    doc->ClearDocNumber();
    Command(RecordEditor::kLock);
    EXPECT_TRUE(standIn.Codes().empty());
}

// FIX_NEW runs the routine on a copy: the open record stays as it was, the copy is a new local
// record (number 0, no CAT lines) opened from its file in mode 1.
TEST_F(RecordCommandsServer, FixNewOpensALocalCopyAndLeavesTheRecord) {
    ASSERT_TRUE(Load(1));
    settings->Current().fixRoutines = {{"COMPL", 'Y', 'L', "Complete the record"}};
    for (int at = LineOf(u"040  "); at >= 0; at = LineOf(u"040  ")) doc->RemoveLine(at);
    doc->SaveLocal();
    const std::vector<std::u16string> before = [&] {
        std::vector<std::u16string> lines;
        for (int i = 0; i < doc->LineCount(); ++i) lines.push_back(doc->Line(i));
        return lines;
    }();
    ASSERT_EQ(doc->AddCatLine("CAT   L $$aCATALOGUER$$b01$$c20260101"), 1);
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    Command(RecordEditor::kFixNew);
    ASSERT_EQ(doc->LineCount(), int(before.size()));
    for (int i = 0; i < doc->LineCount(); ++i) EXPECT_EQ(doc->Line(i), before[size_t(i)]) << i;
    EXPECT_EQ(doc->documentNumber, 1);
    EXPECT_EQ(doc->CatCount(), 1);
    ASSERT_EQ(OpenLocalRecordStandInCalls().size(), 1u);
    const OpenLocalRecordCall call = OpenLocalRecordStandInCalls()[0];
    EXPECT_EQ(call.mode, 1);
    RecordDocument copy;
    ASSERT_EQ(copy.ReadLocalRecordFile(call.path, "COPY.MRC"), 1);
    EXPECT_EQ(copy.documentNumber, 0);
    EXPECT_EQ(copy.CatCount(), 0);
    EXPECT_EQ(Count(copy, u"040  "), 1) << "COMPL ran on the copy";
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"M"}));
    EXPECT_TRUE(driver->Unexpected().empty());
}

// A deletion the check refuses leaves no deletion mark in the record: other records link to
// demo record 5, so Server's deletion check answers message 140 and deletes nothing.
TEST_F(RecordCommandsServer, AFailedDeleteLeavesNoDelField) {
    ASSERT_TRUE(Load(5));
    doc->InsertLine(u"L999  aodd", doc->LineCount());
    driver->ExpectBox("Delete record 5", IDYES);
    EXPECT_FALSE(editor->DeleteRecordOnServer());
    EXPECT_EQ(Count(*doc, u"DEL"), 0);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"messages", "M"}));
    ASSERT_EQ(CheckDocErrorsStandIn().calls.size(), 1u);
    EXPECT_EQ(CheckDocErrorsStandIn().calls[0].numbers, (std::vector<int32_t>{140}));
    EXPECT_EQ(Stored(5)->documentNumber, 5);
    driver->ExpectBox("Delete record 5", IDNO);
    EXPECT_FALSE(editor->DeleteRecordOnServer());
    EXPECT_TRUE(driver->Unmet().empty());
}

// DEL_DOC stored anyway past the deletion check's message: the editor sends UPDATE without the
// check, which keeps the mark an update that the catalogue's check refuses (tag DEL not
// defined). Server deletes and stores nothing, so the command answers false with that reply's
// messages shown, and record 5 stays as it was.
TEST_F(RecordCommandsServer, AStoreAnywayServerRefusesIsNoSuccess) {
    ASSERT_TRUE(Load(5));
    const int lines = Stored(5)->LineCount();
    CheckDocErrorsStandIn().answer = 1;
    driver->ExpectBox("Delete record 5", IDYES);
    EXPECT_FALSE(editor->DeleteRecordOnServer());
    ASSERT_EQ(CheckDocErrorsStandIn().calls.size(), 1u);
    EXPECT_EQ(CheckDocErrorsStandIn().calls[0].numbers, (std::vector<int32_t>{140}));
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"messages", "M"}));
    const RequestC0203 &update = *RequestC0203::Instance();
    EXPECT_EQ(std::vector<int32_t>(update.Numbers(), update.Numbers() + update.NumberCount()),
              (std::vector<int32_t>{141}));
    bool named = false;
    for (int i = 0; i < doc->checkMessages.LineCount(); ++i)
        named = named || std::string(doc->checkMessages.Line(i)).find("This tag is not defined") !=
                             std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(Count(*doc, u"DEL"), 0);
    std::unique_ptr<RecordDocument> stored = Stored(5);
    EXPECT_EQ(stored->documentNumber, 5);
    EXPECT_EQ(Count(*stored, u"DEL"), 0);
    EXPECT_EQ(stored->LineCount(), lines);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
}

// DEL_DOC on a record nothing links to: the deletion mark turns Server's checked update into
// its deletion, the command answers true and the record is gone from Server. The record is a
// copy stored for the test, so the demo's own records stay.
TEST_F(RecordCommandsServer, DeleteOnServerRemovesTheRecord) {
    ASSERT_TRUE(Load(1));
    doc->ClearDocNumber();
    doc->ClearCatLines();
    // The copy is a possible duplicate of record 1: the cataloguer stores it anyway.
    CheckDocErrorsStandIn().answer = 1;
    ASSERT_EQ(doc->UpdateOnServer(), 1) << LastRequestResult.error_text;
    const int32_t copy = doc->documentNumber;
    ASSERT_GT(copy, 1);
    CheckDocErrorsStandIn() = CheckDialogStandIn{};

    driver->ExpectBox("Delete record " + std::to_string(copy), IDYES);
    EXPECT_TRUE(editor->DeleteRecordOnServer()) << LastRequestResult.error_text;
    EXPECT_TRUE(CheckDocErrorsStandIn().calls.empty());
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"M"}));
    RequestResult out;
    RequestC0202::Instance()->Send(out, "L-BIB", copy, false);
    EXPECT_NE(out.error_code, 0);
    EXPECT_STREQ(out.error_text, "No such record or entry");
    // Record 1 itself is still there.
    EXPECT_EQ(Stored(1)->documentNumber, 1);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
}

// PRINT offers Server's print formats ("DocPrint"): Cancel sends no print request; the demo's
// catalogue card ("P,001") prints the record by Server's form, the print file fetched and
// printed on the "DocPrint" row's queue, and the local file is written.
TEST_F(RecordCommandsServer, PrintByAServerFormatReachesTheQueue) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("records")) << cups.Errors();
    CupsDeskPrinting desk(cups, "records", "DocPrint");
    ASSERT_TRUE(desk.Ready());
    PrintUtility utility;
    utility.SetLibraryDirectory(RequestDirectory());
    SetRecordPrintUtility(&utility);
    ASSERT_TRUE(Load(1));
    const int title = LineOf(u"245");
    ASSERT_GE(title, 0);
    const std::string words = NarrowUnits(doc->Line(title).substr(7, 8));
    StandInReplies standIn(fixture);
    auto printRequests = [&] {
        return std::count(standIn.Codes().begin(), standIn.Codes().end(), std::string("C0204"));
    };

    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    Command(RecordEditor::kPrint);
    EXPECT_EQ(printRequests(), 0);
    EXPECT_EQ(desk.Windows(), 0);

    std::error_code ec;
    fs::remove(doc->LocalPath(), ec);
    std::vector<std::string> formats;
    driver->OnNextModal([&](UiTestDriver &d) {
        formats = Lines(d, CatalogueListDialog::kList);
        d.DoubleClickListLine(CatalogueListDialog::kList, 0);
    });
    Command(RecordEditor::kPrint);
    SetRecordPrintUtility(nullptr);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(printRequests(), 1);
    EXPECT_EQ(desk.Windows(), 1) << LastRequestResult.error_text;
    const std::string text = desk.PdfText(words);
    EXPECT_NE(text.find(words), std::string::npos) << text << cups.Errors();
    EXPECT_TRUE(fs::exists(doc->LocalPath()));
    EXPECT_TRUE(driver->Unexpected().empty());
}

// RECORD_PREVIEW pages Server's predicted issues for the 853 field; the link is $8 cut at its
// ".", 0 without $8; an 852 field opens nothing.
TEST_F(RecordCommandsServer, RecordPreviewOfTheSerialPattern) {
    // The preview is a serials request: the cataloguer may not send it, the administrator may.
    ASSERT_NE(fixture.LogIn(2, "SYS", "DEMO-ADMIN"), nullptr);
    ASSERT_TRUE(Load(kSerialTitle));
    const int pattern = LineOf(u"85320");
    ASSERT_GE(pattern, 0);
    doc->cursorLine = pattern;
    int lines = -1;
    driver->OnNextModal([&](UiTestDriver &d) {
        lines = int(Lines(d, RecordPreview::kList).size());
        d.Press(IDCANCEL);
    });
    Command(RecordEditor::kRecordPreview);
    EXPECT_GT(lines, 0) << LastRequestResult.error_text;
    EXPECT_EQ(RequestC0324::Instance()->Record().Msg().spare_number, 1);
    EXPECT_EQ(std::string(RequestC0324::Instance()->Record().Msg().spare_flag), "2");

    // The issue level's $8 "1.2" gives link 1 and its $9 the second number; no $8 gives 0.
    auto packedWith = [&](int line, int32_t *position) {
        doc->cursorLine = line;
        auto packed = std::make_unique<FlatRecordBuffer>();
        EXPECT_EQ(doc->PackRecordForRequest(*packed, *position, 0), 1);
        return packed;
    };
    int level = -1;
    for (int i = 0, field = 0; i < doc->LineCount(); ++i) {
        if (!RecordDocument::IsContinuation(doc->Line(i))) field = i;
        if (doc->Line(field).compare(1, 3, u"863") == 0 && doc->Line(i).substr(6) == u"81.2") level = field;
    }
    ASSERT_GE(level, 0);
    int32_t position = 0;
    auto packed = packedWith(level, &position);
    int32_t status = -1;
    RecordPreview issue(editor.get(), "L-BIB", *packed, position, "4", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(issue.Link(), 1);
    EXPECT_EQ(issue.Second(), 2);
    EXPECT_EQ(RequestC0324::Instance()->Record().Msg().copy_sequence, 2);
    doc->InsertLine(u"L85320a(year)", doc->LineCount());
    packed = packedWith(doc->LineCount() - 1, &position);
    RecordPreview bare(editor.get(), "L-BIB", *packed, position, "2", &status);
    EXPECT_EQ(bare.Link(), 0);
    EXPECT_EQ(RequestC0324::Instance()->Record().Msg().spare_number, 0);

    StandInReplies standIn(fixture);
    doc->InsertLine(u"L852  aShelf", doc->LineCount());
    doc->cursorLine = doc->LineCount() - 1;
    Command(RecordEditor::kRecordPreview);
    EXPECT_TRUE(standIn.Codes().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
    ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);
}

/// A C0214 list reply of the stand-in with the text.
std::string RemoteListReply(const std::string &text) {
    RequestC0214Record reply;
    reply.Msg().mode = 1;
    std::snprintf(reply.Msg().list_text, sizeof reply.Msg().list_text, "%s", text.c_str());
    reply.Pack();
    return std::string(reply.Wire(), size_t(reply.Size()));
}

// ADD_RECORD with one remote catalogue: its list step answered by the stand-in, the dialog in
// mode 1 with the list disabled; the converted text is shown as text in a page tidy accepts.
TEST_F(RecordCommandsServer, AddRecordShowsTheConvertedTextAsText) {
    ASSERT_TRUE(Load(1));
    settings->Current().remoteCatalogs = {{"Union catalogue", "UNION"}};
    StandInReplies standIn(fixture);
    const std::string text = "<script>alert(1)</script> & \"more\"\nsecond line";
    standIn.Add(RemoteListReply(text));
    std::string page, shownFile;
    bool listEnabled = true, okEnabled = false;
    std::vector<std::string> lines;
    driver->OnNextModal([&](UiTestDriver &d) {
        listEnabled = d.Enabled(RemoteRecord::kList);
        okEnabled = d.Enabled(IDOK);
        lines = Lines(d, RemoteRecord::kList);
        if (auto *browser = dynamic_cast<AWebBrowser2 *>(d.Control(RemoteRecord::kBrowser))) {
            shownFile = browser->ShownFile();
            page = Slurp(shownFile);
        }
        d.Press(IDCANCEL);
    });
    Command(RecordEditor::kAddRecord);
    ASSERT_EQ(standIn.Requests("C0214").size(), 1u);
    EXPECT_FALSE(listEnabled);
    EXPECT_TRUE(okEnabled);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Union catalogue"), std::string::npos) << lines[0];
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;more&quot;<br>second line"),
              std::string::npos)
        << page;
    ASSERT_FALSE(shownFile.empty());
    const std::string tidy = "tidy -errors -quiet " + shownFile + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(tidy.c_str()), 0) << page;
    EXPECT_TRUE(driver->Unexpected().empty());
}

// Mode 2 with a code no row has shows the code; against Server the conversion is refused
// (no handler) and OK stays disabled.
TEST_F(RecordCommandsServer, RemoteRecordModesAndServersRefusal) {
    ASSERT_TRUE(Load(1));
    settings->Current().remoteCatalogs = {{"Union catalogue", "UNION"}, {"Other", "OTHER"}};
    RemoteRecord given(editor.get(), 2, 1, "L-BIB", "text", "ZZZ");
    std::vector<std::string> lines;
    bool listEnabled = true;
    driver->RunModal(given, editor.get(), [&](UiTestDriver &d) {
        lines = Lines(d, RemoteRecord::kList);
        listEnabled = d.Enabled(RemoteRecord::kList);
        d.Press(IDCANCEL);
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ZZZ"), std::string::npos) << lines[0];
    EXPECT_FALSE(listEnabled);

    RemoteRecord choose(editor.get(), 1, 1, "L-BIB", "", "");
    bool okBefore = true, okAfter = true, listOn = false;
    driver->RunModal(choose, editor.get(), [&](UiTestDriver &d) {
        okBefore = d.Enabled(IDOK);
        listOn = d.Enabled(RemoteRecord::kList);
        d.ExpectBox("", IDOK);
        d.ClickListLine(RemoteRecord::kList, 1);
        okAfter = d.Enabled(IDOK);
        d.Press(IDCANCEL);
    });
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(listOn);
    EXPECT_FALSE(okAfter);
    EXPECT_EQ(choose.RemoteCode(), "OTHER");
    EXPECT_FALSE(choose.HasConvertedText());
    char field[8] = {'.', '.', '.', '.', '.', '.', '.', '.'};
    choose.CopyRemoteCode(field, 7);
    EXPECT_EQ(std::string(field, 8), "OTHER...");

    // The record editor's own remote commands need a stored record.
    doc->savedFlag = false;
    settings->Current().remoteCatalogs = {{"Union catalogue", "UNION"}};
    StandInReplies standIn(fixture);
    standIn.Add(RemoteListReply("x"));
    driver->ExpectBox("store it first", IDOK);
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    Command(RecordEditor::kAddRecord);
    EXPECT_EQ(standIn.Requests("C0214").size(), 1u) << "nothing sent after the refusal";
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
}

// The trigger dialog of a record with a trigger: the list two thirds of the height (a height
// not divisible by 3), the form the rest down to the bottom; the list's first focus after
// 1000 ms of the virtual clock.
TEST_F(RecordCommandsServer, TheTriggerDialogOfARecord) {
    RequestC0134 &trigger = *RequestC0134::Instance();
    RequestResult out;
    trigger.Record().Blank();
    std::snprintf(trigger.Trigger().dtm, sizeof trigger.Trigger().dtm, "%s", "20300101");
    std::snprintf(trigger.Trigger().dep, sizeof trigger.Trigger().dep, "%s", "CAT");
    std::snprintf(trigger.Trigger().txt, sizeof trigger.Trigger().txt, "%s", "Check the record");
    trigger.New(out, "L-BIB", 6);
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    DocTriggerListDialog dialog(editor.get(), "L-BIB", 6);
    int lines = -1, listHeight = -1, formHeight = -1, height = -1;
    int formTop = -1, formBottom = -1, listBottom = -1, splitterBottom = -2;
    bool focusedBefore = true, focusedAfter = false;
    driver->RunModal(dialog, editor.get(), [&](UiTestDriver &d) {
        ASSERT_NE(dialog.ListView(), nullptr);
        ASSERT_NE(dialog.FormView(), nullptr);
        EXPECT_EQ(dialog.ListView()->Library(), "L-BIB");
        EXPECT_EQ(dialog.ListView()->Document(), 6);
        if (AListBox *list = dialog.ListView()->GetAListBox(DocTriggerList::kList)) lines = list->Count();
        height = dialog.Rect().Height();
        listHeight = dialog.ListView()->Rect().Height();
        formHeight = dialog.FormView()->Rect().Height();
        formTop = dialog.FormView()->Rect().top;
        formBottom = dialog.FormView()->Rect().bottom;
        listBottom = dialog.ListView()->Rect().bottom;
        splitterBottom = dialog.Splitter().ClientRect().bottom;
        auto inList = [&] {
            UiWindow *focus = app->Focus();
            while (focus && focus != dialog.ListView()) focus = focus->Parent();
            return focus == dialog.ListView();
        };
        focusedBefore = inList();
        app->AdvanceClock(999);
        app->RunUntilIdle();
        focusedBefore = focusedBefore || inList();
        app->AdvanceClock(1);
        app->RunUntilIdle();
        focusedAfter = inList();
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(DocTriggerListDialog::ListHeight(height), height / 3 * 2);
    EXPECT_EQ(listHeight, DocTriggerListDialog::ListHeight(height)) << height;
    EXPECT_NE(height % 3, 0) << "a height not divisible by 3";
    EXPECT_GT(formHeight, 0);
    // The form takes the rest: from below the list (and the splitter's bar) to the bottom.
    EXPECT_GE(formTop, listBottom);
    EXPECT_EQ(formBottom, splitterBottom);
    EXPECT_FALSE(focusedBefore);
    EXPECT_TRUE(focusedAfter);
}

// LOCATE: two chosen records open two editors whatever MergeRecord says; one record is merged
// without a question for "Y", after one for "Q", and the merged record runs Server's LOCAT.
TEST_F(RecordCommandsServer, LocateOpensOrMergesTheFoundRecords) {
    ASSERT_TRUE(Load(7));
    std::vector<int32_t> chosen;
    int runs = 0;
    SetLocateListRunner([&](UiWindow *, const std::string &library, int32_t number,
                            const FlatRecordBuffer &packed, const std::string &, LocateChoice *choice,
                            int flag) {
        ++runs;
        EXPECT_EQ(library, "L-BIB");
        EXPECT_EQ(number, 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(packed.doc_number, 7);
        choice->library = "L-BIB";
        choice->numbers = chosen;
        return int(IDOK);
    });
    const int lines = doc->LineCount();
    for (const char *merge : {"Y", "Q", "N"}) {
        ASSERT_EQ(WriteProgramSetting("Locate", "MergeRecord", merge), 1);
        chosen = {8, 9};
        OpenRecordStandInCalls().clear();
        Command(RecordEditor::kLocate);
        ASSERT_EQ(OpenRecordStandInCalls().size(), 2u) << merge;
        EXPECT_EQ(OpenRecordStandInCalls()[1].number, 9);
        EXPECT_EQ(OpenRecordStandInCalls()[0].mode, 4);
        EXPECT_EQ(doc->LineCount(), lines);
    }
    // "Q" answered No: the one record opens in an editor of its own.
    ASSERT_EQ(WriteProgramSetting("Locate", "MergeRecord", "q"), 1);
    chosen = {8};
    OpenRecordStandInCalls().clear();
    driver->ExpectBox("Merge the found record", IDNO);
    Command(RecordEditor::kLocate);
    EXPECT_EQ(OpenRecordStandInCalls().size(), 1u);
    EXPECT_EQ(doc->LineCount(), lines);
    // "Q" answered Yes, then "Y" without a question: record 8's lines follow, LOCAT ran.
    std::unique_ptr<RecordDocument> found = Stored(8);
    for (int round = 0; round < 2; ++round) {
        OpenRecordStandInCalls().clear();
        panel.calls.clear();
        if (round == 0) driver->ExpectBox("Merge the found record", IDYES);
        else ASSERT_EQ(WriteProgramSetting("Locate", "MergeRecord", "Y"), 1);
        const int before = doc->LineCount();
        doc->savedFlag = true;
        Command(RecordEditor::kLocate);
        EXPECT_TRUE(OpenRecordStandInCalls().empty());
        EXPECT_GE(doc->LineCount(), before + found->LineCount() - 1) << round;
        EXPECT_EQ(panel.calls, (std::vector<std::string>{"M"})) << LastRequestResult.error_text;
        EXPECT_EQ(doc->IsSaved(), 0);
    }
    EXPECT_EQ(runs, 6);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
}

// OBJECT: a dialog that changed objects refreshes the trees; without the dialog nothing runs.
TEST_F(RecordCommandsServer, ObjectRefreshesTheTreesAfterAChange) {
    ASSERT_TRUE(Load(1));
    Command(RecordEditor::kObject);
    EXPECT_EQ(panes.navigations, 0);
    int answer = 0;
    SetObjectBrowseRunner([&](UiWindow *, int32_t number, const std::string &library) {
        EXPECT_EQ(number, 1);
        EXPECT_EQ(library, "L-BIB");
        return answer;
    });
    Command(RecordEditor::kObject);
    EXPECT_EQ(panes.navigations, 0);
    answer = 1;
    Command(RecordEditor::kObject);
    EXPECT_EQ(panes.navigations, 1);
}

// SORT with SortDeleteEmptyFields: Server sorts the fields, the empty subfield is not sent.
TEST_F(RecordCommandsServer, SortDropsEmptySubfieldsAndOrdersTheFields) {
    ASSERT_TRUE(Load(1));
    const int title = LineOf(u"245");
    ASSERT_GT(title, 1);
    doc->InsertLine(u"L500  aA note", 1);
    doc->InsertLine(u"L590  a", 1);
    editor->sortDeleteEmptyFields = 1;
    Command(RecordEditor::kSort);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"M"})) << LastRequestResult.error_text;
    // The field whose only subfield was empty goes to Server without it.
    const int empty = LineOf(u"590");
    if (empty >= 0) EXPECT_NE(doc->Line(empty).substr(6, 1), u"a") << "empty $a sent";
    ASSERT_GE(LineOf(u"500"), 0);
    EXPECT_GT(LineOf(u"500"), LineOf(u"245"));
    EXPECT_EQ(doc->selectionStartLine, doc->selectionEndLine);
}

// The copy into another library follows [Library] DuplicateRecord: a code of library.ini, a
// list to choose from, ALL with Cancel, a code library.ini does not have.
TEST_F(RecordCommandsServer, DuplicateToLibraryByTheSetting) {
    ASSERT_TRUE(Load(1));
    ASSERT_EQ(doc->SaveLocal(), 1);
    RecordDocument copy(editor.get());
    editor->SetDocument(&copy);
    ASSERT_EQ(WriteProgramSetting("Library", "DuplicateRecord", "l-itm"), 1);
    EXPECT_TRUE(editor->DuplicateToLibrary(doc.get()));
    EXPECT_EQ(copy.libraryCode, "L-ITM");
    EXPECT_EQ(copy.LineCount(), doc->LineCount());

    ASSERT_EQ(WriteProgramSetting("Library", "DuplicateRecord", "L-BIB,L-ITM"), 1);
    size_t offered = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        offered = Lines(d, Connect::kList).size();
        d.ClickListLine(Connect::kList, 0);
        d.Press(IDOK);
    });
    EXPECT_TRUE(editor->DuplicateToLibrary(doc.get()));
    EXPECT_EQ(offered, 2u);
    EXPECT_EQ(copy.libraryCode, "L-BIB");

    ASSERT_EQ(WriteProgramSetting("Library", "DuplicateRecord", "all"), 1);
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    EXPECT_FALSE(editor->DuplicateToLibrary(doc.get()));

    ASSERT_EQ(WriteProgramSetting("Library", "DuplicateRecord", "L-XYZ"), 1);
    driver->ExpectBox("The library L-XYZ is not in library.ini.", IDOK);
    EXPECT_FALSE(editor->DuplicateToLibrary(doc.get()));
    editor->SetDocument(doc.get());
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
}

// Without an EXTDB field UPDATE_RECORD and DELETE_RECORD send nothing; OPAC on a record with
// unstored changes asks first and stops on No.
TEST_F(RecordCommandsServer, RemoteCommandsNeedAnExtDbFieldAndOpacAsksFirst) {
    ASSERT_TRUE(Load(1));
    StandInReplies standIn(fixture);
    Command(RecordEditor::kUpdateRecord);
    Command(RecordEditor::kDeleteRecord);
    EXPECT_TRUE(standIn.Codes().empty());
    doc->savedFlag = false;
    driver->ExpectBox("has changes not stored on the server", IDNO);
    Command(RecordEditor::kOpac);
    EXPECT_TRUE(standIn.Codes().empty());
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
}

// OK in the remote-record dialog sends the performing step; the record of its reply is loaded
// into the document and written to the local file.
TEST_F(RecordCommandsServer, AddRecordLoadsTheRecordOfTheReply) {
    ASSERT_TRUE(Load(1));
    settings->Current().remoteCatalogs = {{"Union catalogue", "UNION"}};
    StandInReplies standIn(fixture);
    standIn.Add(RemoteListReply("converted"));
    RecordDocument changed(editor.get());
    changed = *doc;
    changed.InsertLine(u"L035  a(UNION)42", changed.LineCount());
    auto flat = std::make_unique<FlatRecordBuffer>();
    int32_t position = 0;
    ASSERT_EQ(changed.PackRecordForRequest(*flat, position, 0), 1);
    RequestC0214Record reply;
    reply.Msg().mode = 2;
    FlatToRecord(*flat, reply.Msg().record);
    reply.Pack();
    standIn.Add(std::string(reply.Wire(), size_t(reply.Size())));
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    Command(RecordEditor::kAddRecord);
    ASSERT_EQ(standIn.Requests("C0214").size(), 2u);
    EXPECT_EQ(standIn.Pending(), 0u);
    ASSERT_GE(LineOf(u"035"), 0) << LastRequestResult.error_text;
    EXPECT_EQ(doc->Line(LineOf(u"035")).substr(7), u"(UNION)42");
    RecordDocument local;
    ASSERT_EQ(local.ReadLocalRecordFile(doc->LocalPath(), doc->localFileName), 1);
    EXPECT_EQ(Count(local, u"035"), 1);

    // A success without a record leaves the record as it is.
    const int lines = doc->LineCount();
    standIn.Add(RemoteListReply("converted"));
    RequestC0214Record empty;
    empty.Msg().mode = 2;
    empty.Pack();
    standIn.Add(std::string(empty.Wire(), size_t(empty.Size())));
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    Command(RecordEditor::kAddRecord);
    EXPECT_EQ(standIn.Pending(), 0u);
    EXPECT_EQ(doc->LineCount(), lines);
    EXPECT_TRUE(driver->Unexpected().empty());
}

// From a holdings library the hand-over first asks C0206 for the title: Server has no handler,
// so its refusal is shown and nothing is handed over; the stand-in's answer goes on to the
// acquisitions client.
TEST_F(RecordCommandsServer, HoldingsRecordsGoOverAsTheirTitle) {
    ASSERT_TRUE(Load(1));
    settings->Current().documentType = "HOL";
    driver->ExpectBox("", IDOK);
    Command(RecordEditor::kPurveyor);
    EXPECT_NE(LastRequestResult.error_code, 0);
    EXPECT_EQ(driver->Boxes().size(), 1u);

    StandInReplies standIn(fixture);
    RequestC0206Record reply;
    reply.Msg().doc_number = 1;
    std::snprintf(reply.Msg().link_library, sizeof reply.Msg().link_library, "%s", "L-BIB");
    reply.Msg().link_doc_number = 3;
    reply.Pack();
    standIn.Add(std::string(reply.Wire(), size_t(reply.Size())));
    {
        RuntimeFolder runtime;
        driver->ExpectBox("was not found", IDOK);
        driver->ExpectBox("is not running", IDOK);
        Command(RecordEditor::kSerial);
    }
    EXPECT_EQ(standIn.Requests("C0206").size(), 1u);
    EXPECT_EQ(RequestC0206::Instance()->LinkRecordNumber(), 3);
    settings->Current().documentType.clear();
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
}

// PURVEYOR and SERIAL hand "library,nnnnnnnnn" over the sibling socket to the acquisitions
// client (its stand-in, a second process), with their two commands.
TEST_F(RecordCommandsServer, PurveyorAndSerialReachTheAcquisitionsClient) {
    ASSERT_TRUE(Load(3));
    RuntimeFolder runtime;
    const std::string log = runtime.folder + "/peer.log";
    setenv("KV_PEER_LOG", log.c_str(), 1);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = KV_PURVEYOR_PEER;
    char *args[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("KV_PEER_LOG");
    ::close(out[1]);
    ASSERT_EQ(spawned, 0);
    // The peer writes its line once it listens (nothing when it could not).
    char line[16] = {};
    const bool listening = ::read(out[0], line, sizeof line - 1) > 0;
    ::close(out[0]);
    if (listening) {
        Command(RecordEditor::kPurveyor);
        Command(RecordEditor::kSerial);
    }
    if (SendToSibling(1, 3) != 0) ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(listening);
    EXPECT_EQ(Slurp(log), "52 L-BIB,000000003\n62 L-BIB,000000003\n3 \n");
    EXPECT_TRUE(driver->Unexpected().empty());
}

// PURVEYOR with no acquisitions client to reach: the hand-over's own message.
TEST_F(RecordCommandsServer, PurveyorNotRunning) {
    ASSERT_TRUE(Load(1));
    RuntimeFolder runtime;
    driver->ExpectBox("was not found", IDOK);
    driver->ExpectBox("is not running", IDOK);
    Command(RecordEditor::kPurveyor);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
}

} // namespace
