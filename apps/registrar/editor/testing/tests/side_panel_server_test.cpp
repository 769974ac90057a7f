// The editor's pane stack and side panel against the real Server on the demo runtime, as the
// demo cataloguer: the messages page after a check, the holdings page of a demo title with
// EditHol and AddHol, the cataloguing state of an open record, and SHOW_LOW through the items'
// local owner list.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/items/owner_dialogs.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "apps/registrar/editor/testing/pack_stamp.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/catalogue_records.h"
#include "client/requests/request_base.h"
#include "client/ui/dialog.h"

namespace {

// One Server serves the whole suite, so a record stored by one test, such as the holdings record
// added below, is still there for the tests after it.
ClientServerFixture fixture;

// The Server, the login and the installed tables are made once for the suite; windows, pane stack
// and tree are made new for each test, so no open record carries over from one test to the next.
class SidePanelServer : public DialogsServerTest {
public:
    // The catalogue dialogs' set-up, with the holdings library Server names for L-BIB's
    // titles (L-HOL, on the same Server) in library.ini before the login reads it.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_side_panel_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
        // The order matters: the Server must run before its address can be written here, and the
        // lines must be in the file before LogIn reads it. Append mode keeps the libraries already
        // listed.
        std::ofstream ini(fixture.Runtime().dir() + "/client/install/vembacom/tab/library.ini", std::ios::app);
        for (const char *code : {"L-ITM", "L-HOL"}) {
            std::string line = std::string("Demo ") + code;
            // The code has to begin at offset 31: "Demo L-HOL" is 10 characters, so 21 blanks are
            // added, and the address then starts at offset 37.
            line.resize(31, ' ');
            ini << line << code << " " << fixture.Address() << "\n";
        }
        // Closing flushes the buffered lines; left to the destructor, they could reach the disk
        // only after the login.
        ini.close();
        ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
        StampDemoPackFiles(fixture.Runtime().dir(), "L-BIB");
        const std::string source = std::string(KV_SOURCE_DIR) + "/client/resources/install/";
        // Each output stream is a temporary that truncates its target and closes at the end of the
        // statement, so the installed table is replaced as a whole.
        for (const char *name : {"tab_col.dat", "message.dat", "window.dat"}) {
            std::ifstream in(source + "vembacom/tab/eng/" + name);
            std::ofstream(BuildInstallCommonPath({"tab", "eng", name})) << in.rdbuf();
        }
        // These share their names with two of the common tables but go to the program's own
        // folder, so neither set overwrites the other.
        for (const char *name : {"message.dat", "window.dat"}) {
            std::ifstream in(source + "registrar/tab/eng/" + name);
            std::ofstream(BuildInstallProgramPath({"tab", "eng", name})) << in.rdbuf();
        }
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        settings->currentLibrary = "L-BIB";
        main.Create(nullptr, 0, {0, 0, 1200, 900}, "main");
        app->SetMainWindow(&main);
        panes = std::make_unique<EditorPaneStack>();
        panes->SetParentWindow(&main);
        tree = std::make_unique<OpenRecordTree>(panes.get());
        ASSERT_TRUE(tree->CreateTree(&main, 7166, {0, 0, 200, 600}));
        tree->AddTopItems();
        // Records a request to open a record instead of carrying it out, so a test can check
        // library, number and mode. The lambda holds this, which is why TearDown removes it before
        // anything is destroyed.
        SetOpenRecordHandler([this](UiWindow *, const std::string &library, int32_t number, int mode) {
            opened.push_back({library, number, mode});
            return 1;
        });
    }
    void TearDown() override {
        SetOpenRecordHandler(nullptr);
        SetLocalOwnerListFactory(nullptr);
        // The tree was built on a plain pointer to the pane stack, so it goes first, then the
        // panes, and last the window that is parent to both.
        tree->Destroy();
        tree.reset();
        panes.reset();
        main.Destroy();
        DialogsServerTest::TearDown();
    }
    // The result is owned by the pane stack and is valid only while the record stays open there.
    // On null, LastRequestResult tells the reason.
    RecordDocument *Open(int32_t number) {
        if (!panes->OpenDocument(4, "", "L-BIB", number)) return nullptr;
        return panes->Records().back().get();
    }
    // Moves the test clock on by one refresh interval, so that a panel page whose refresh was put
    // off gets filled. Page contents are read only after this.
    void Settle() { app->AdvanceClock(RecordEditorSidePanel::kRefreshMs); }

    UiFrameWindow main;
    std::unique_ptr<EditorPaneStack> panes;
    std::unique_ptr<OpenRecordTree> tree;
    std::vector<OpenRecordCall> opened;
};

TEST_F(SidePanelServer, MessagesOfACheckMarkTheFieldTheySelect) {
    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
    // Position 0 is the L, 1 to 3 the tag, 4 and 5 the indicators, 6 the subfield code and the
    // text follows: tag 999, blank indicators, subfield a with "odd".
    record->InsertLine(u"L999  aodd", record->LineCount());
    RecordEditorSidePanel &panel = *panes->SidePanel();
    panes->GetActiveEditor()->OnEditCommand(RecordEditor::kCheckDoc);
    EXPECT_EQ(panel.SelectedTab(), RecordEditorSidePanel::kMessagesTab);
    Settle();
    ASSERT_FALSE(panel.MessageCaption().empty());
    ASSERT_FALSE(panel.MessageLines().empty());
    // Stays -1 when no message matches, which the assertion after the loop catches before the
    // value is used as an index.
    int line = -1;
    for (size_t i = 0; i < panel.MessageLines().size(); ++i)
        if (panel.MessageLines()[i].find("This tag is not defined") != std::string::npos) line = int(i);
    ASSERT_GE(line, 0);
    // The person chooses the line in the page's list.
    AListBox *list = panel.GetAListBox(RecordEditorSidePanel::kMessageList);
    // With equal counts, an index into MessageLines can serve as the index of the list line.
    ASSERT_EQ(list->Count(), int(panel.MessageLines().size()));
    list->SetSelection(line);
    // The panel learns of the choice through this command, which carries the list's id and the
    // change code as a user's click would.
    app->Send(&panel, UI_COMMAND, MakeCommandParam(RecordEditorSidePanel::kMessageList, UI_LBN_SELCHANGE),
              list->Handle());
    EXPECT_EQ(panel.SelectedMessage(), line);
    // The key's position is the 999 field's: the editor marks it.
    ASSERT_GE(record->markedLine, 0);
    EXPECT_EQ(record->Line(record->markedLine).substr(1, 3), u"999");
    EXPECT_NE(record->markKind, 0);
    EXPECT_TRUE(driver->Unexpected().empty());
}

TEST_F(SidePanelServer, HoldingsOfADemoTitleOpenedAndAdded) {
    RecordDocument *record = Open(3);
    ASSERT_NE(record, nullptr) << LastRequestResult.error_text;
    RecordEditorSidePanel &panel = *panes->SidePanel();
    panes->ShowHoldingsPage();
    EXPECT_EQ(panel.SelectedTab(), RecordEditorSidePanel::kHoldingsTab);
    panel.Notify('H', record, 0);
    Settle();
    ASSERT_FALSE(panel.HoldingsLibraries().empty()) << LastRequestResult.error_text;
    EXPECT_EQ(panel.HoldingsLibraryIndex(), 0);
    EXPECT_EQ(panel.HoldingsLibraries(), std::vector<std::string>{"L-HOL"});
    ASSERT_TRUE(panel.AddHolEnabled()) << LastRequestResult.error_code << LastRequestResult.error_text;
    const size_t before = panel.HoldingsLines().size();
    // A title without holdings skips the edit part; adding is tested either way.
    if (before > 0) {
        AListBox *list = panel.GetAListBox(RecordEditorSidePanel::kHoldingsList);
        ASSERT_EQ(list->Count(), int(before));
        list->SetSelection(0);
        app->Send(&panel, UI_COMMAND, MakeCommandParam(RecordEditorSidePanel::kHoldingsList, UI_LBN_SELCHANGE),
                  list->Handle());
        ASSERT_TRUE(panel.EditHolEnabled());
        UiWindow *edit = panel.GetButton(RecordEditorSidePanel::kEditHol);
        ASSERT_TRUE(edit->Enabled());
        app->Click(edit);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].library, panel.HoldingsLibraries()[0]);
        EXPECT_EQ(opened[0].mode, 4);
        EXPECT_GT(opened[0].number, 0);
    }
    ASSERT_TRUE(panel.AddHoldings()) << LastRequestResult.error_text;
    EXPECT_GT(panel.CreatedHoldings(), 0);
    // The page is built again with the same library and its last line selected. Server's
    // list does not name the new record yet (its C0103 stores the record without the title's
    // HOL link), so the line count stays.
    EXPECT_EQ(panel.HoldingsLibraryIndex(), 0);
    ASSERT_GE(panel.HoldingsLines().size(), before);
    // Guards the next check: with 3 lines the selection must be {2}, with none it would be
    // compared with -1.
    ASSERT_FALSE(panel.HoldingsLines().empty());
    EXPECT_EQ(panel.HoldingsSelection(), std::vector<int>{int(panel.HoldingsLines().size()) - 1});
    EXPECT_TRUE(panel.EditHolEnabled());
    EXPECT_TRUE(driver->Unexpected().empty());
}

TEST_F(SidePanelServer, AnOpenServerRecordCountsAsNotCataloguedSince) {
    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr);
    RecordDocument *found = nullptr;
    // Server's cataloguing check never sets the status: the record is shown again (1).
    EXPECT_EQ(panes->FindDocument("L-BIB", 1, &found), 1);
    EXPECT_EQ(found, record);
    // Title 2 was not opened in this test's pane stack, so nothing is found.
    EXPECT_EQ(panes->FindDocument("L-BIB", 2, &found), 0);
}

TEST_F(SidePanelServer, ShowLowOpensTheItemsLocalOwnerList) {
    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr);
    UseItemsLocalOwnerList();
    // Server answers no owner list: a stand-in reply for C0218, every other request goes on.
    StandInReplies standIn(fixture);
    RequestC0218Record reply;
    reply.Msg().doc_number = 1;
    reply.Msg().current_line = 0;
    std::snprintf(reply.Msg().add_enabled, sizeof reply.Msg().add_enabled, "%s", "Y");
    std::snprintf(reply.Msg().delete_enabled, sizeof reply.Msg().delete_enabled, "%s", "N");
    reply.Msg().total_lines = 0;
    reply.Pack();
    // The size is passed along because the packed reply may contain zero bytes, which would cut a
    // plain C string short.
    standIn.Add(std::string(reply.Wire(), size_t(reply.Size())));
    bool shown = false;
    // Must be set before the command, since the dialog runs inside it; Cancel lets the command
    // return.
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = d.Control(LocalOwnerList::kList) != nullptr;
        d.Press(IDCANCEL);
    });
    panes->GetActiveEditor()->OnEditCommand(RecordEditor::kShowLow);
    EXPECT_TRUE(shown);
    EXPECT_EQ(standIn.Requests("C0218").size(), 1u);
    // Nothing pending means the prepared reply was really used.
    EXPECT_EQ(standIn.Pending(), 0u);
    EXPECT_TRUE(driver->Unexpected().empty());
}

TEST_F(SidePanelServer, ALocalANewAndAServerRecordListedNewestFirst) {
    std::ofstream(settings->documentFolder + "LOCAL1.MRC") << "LDR   00000nam\n24510$$aLocal title\n";
    // Mode 3 opens a file of the document folder by name, mode 6 starts a new record and needs
    // neither name nor number.
    ASSERT_EQ(panes->OpenDocument(3, "LOCAL1.MRC", "", 0), 1);
    RecordDocument *local = panes->Records().back().get();
    ASSERT_EQ(panes->OpenDocument(6, "", "", 0), 1);
    RecordDocument *fresh = panes->Records().back().get();
    RecordDocument *server = Open(1);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(tree->ListedRecords(), (std::vector<RecordDocument *>{server, fresh, local}));
    EXPECT_EQ(tree->SelectedRecord(), server);
    EXPECT_EQ(panes->GetActiveDocument(), server);
    // Marked as saved, the records give CloseAllDocuments no changes to ask about; an unplanned
    // box would show up in Unexpected. The three pointers must not be used after the close.
    for (RecordDocument *r : {local, fresh, server}) r->savedFlag = true;
    ASSERT_EQ(panes->CloseAllDocuments(), 1);
    EXPECT_TRUE(panes->Records().empty());
    EXPECT_EQ(tree->GetSelectedData(), OpenRecordTree::kNavigate);
    EXPECT_TRUE(driver->Unexpected().empty());
}

} // namespace
