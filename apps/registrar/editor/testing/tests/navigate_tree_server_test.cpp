// The navigation tree against the real Server on the demo runtime with the bibliographic
// samples, as the demo cataloguer: the tree of a linked demo title from C1506, the filters of
// the ADM and HOL lists on rows Server's demo does not send (a real reply with rows put in),
// the nodes opened by their kind (the administrative record made by C0102, the holdings
// record by C0103), the deletion of a title at the first C1505 call or, after Server's check
// messages and the person's OK, blanked by the second, and the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/navigate_tree.h"
#include "apps/registrar/editor/testing/pack_stamp.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/editor/side_panel.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/trees/testing/tests/linked_titles_support.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/requests/request_base.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"

namespace {

ClientServerFixture fixture;
int32_t host = 0, part = 0, loose = 0;

// A row of a C1506 reply.
void SetRow(C1506Message &m, int at, int level, const std::string &key, const std::string &kind,
            const std::string &text, bool leaf = true, bool visible = false) {
    auto &row = m.lines[at];
    row = {};
    row.rep_level = level;
    std::snprintf(row.node_key, sizeof row.node_key, "%s", key.c_str());
    std::snprintf(row.rep_type, sizeof row.rep_type, "%s", kind.c_str());
    std::snprintf(row.rep_display, sizeof row.rep_display, "%s", text.c_str());
    std::snprintf(row.rep_leaf, sizeof row.rep_leaf, "%s", leaf ? "Y" : "N");
    row.rep_icon_ind = 1;
    std::snprintf(row.rep_expand, sizeof row.rep_expand, "%s", visible ? "Y" : "N");
}

class NavigateTreeServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        // The catalogue dialogs' set-up, with the items and holdings libraries of the demo's
        // titles (on the same Server) in library.ini before the login reads it.
        ASSERT_TRUE(fixture.Make("kv_navigate_tree_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
        std::ofstream ini(fixture.Runtime().dir() + "/client/install/vembacom/tab/library.ini", std::ios::app);
        for (const char *code : {"L-ITM", "L-HOL"}) {
            std::string line = std::string("Demo ") + code;
            line.resize(31, ' ');
            ini << line << code << " " << fixture.Address() << "\n";
        }
        ini.close();
        ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);
        ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
        // The client holds the demo's packages already: opening a title fetches no tables.
        StampDemoPackFiles(fixture.Runtime().dir(), "L-BIB");
        const std::string source = std::string(KV_SOURCE_DIR) + "/client/resources/install/";
        for (const char *name : {"tab_col.dat", "message.dat", "window.dat", "error.dat"}) {
            std::ifstream in(source + "vembacom/tab/eng/" + name);
            if (in) std::ofstream(BuildInstallCommonPath({"tab", "eng", name})) << in.rdbuf();
        }
        for (const char *name : {"message.dat", "window.dat"}) {
            std::ifstream in(source + "registrar/tab/eng/" + name);
            std::ofstream(BuildInstallProgramPath({"tab", "eng", name})) << in.rdbuf();
        }
        host = NewDemoTitle("Navigation host");
        part = NewDemoTitle("Navigation part");
        loose = NewDemoTitle("Navigation loose title");
        ASSERT_EQ(LinkDemoTitles(part, host), 0);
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
        // The record tree loads the stack's entries.
        records = std::make_unique<OpenRecordTree>(panes.get());
        ASSERT_TRUE(records->CreateTree(&main, 7166, {0, 0, 200, 600}));
        records->AddTopItems();
        ASSERT_TRUE(tree.Create(&main, 7170, {0, 0, 300, 600}));
        tree.SetPanes(panes.get());
        SetOpenRecordHandler([this](UiWindow *, const std::string &library, int32_t number, int mode) {
            opened.push_back({library, number, mode});
            return 1;
        });
        tree.SetShowItemsHandler([this](const std::string &library, int32_t number, int32_t sequence) {
            shownItems.push_back({library, number, sequence});
            itemsTreeSize.push_back(tree.TreeItems().size());
            return 0;
        });
    }
    void TearDown() override {
        SetOpenRecordHandler(nullptr);
        tree.Destroy();
        records->Destroy();
        records.reset();
        panes.reset();
        main.Destroy();
        DialogsServerTest::TearDown();
    }
    RecordDocument *Open(int32_t number) {
        if (!panes->OpenDocument(4, "", "L-BIB", number)) return nullptr;
        return panes->Records().back().get();
    }
    int Find(const std::string &kind, const std::string &keyStart = "") const {
        for (size_t i = 0; i < tree.TreeItems().size(); ++i) {
            NavigationNode n = tree.NodeOf(int(i));
            if (n.kind == kind && n.key.compare(0, keyStart.size(), keyStart) == 0) return int(i);
        }
        return -1;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const UiTreeItem &item : tree.TreeItems()) out.push_back(item.text);
        return out;
    }
    // The stored title read back: its 245 and its leader, "" when Server has none.
    static std::string StoredTitle(int32_t number, std::string *leader = nullptr) {
        RequestResult out;
        RequestC0202 &read = *RequestC0202::Instance();
        read.Send(out, "L-BIB", number, false);
        if (out.error_code != 0) return "";
        const FlatRecordBuffer &flat = read.Flat();
        std::string text(flat.doc_data, size_t(flat.doc_dlen)), title;
        for (size_t at = 0; at + 4 <= text.size();) {
            size_t n = std::stoul(text.substr(at, 4));
            if (n < 3 || at + 4 + n > text.size()) break;
            std::string e = text.substr(at + 4, n);
            if (e.compare(0, 3, "245") == 0) title = e;
            if (e.compare(0, 3, "LDR") == 0 && leader) *leader = e;
            at += 4 + n;
        }
        return title.empty() ? "(none)" : title;
    }

    UiFrameWindow main;
    std::unique_ptr<EditorPaneStack> panes;
    std::unique_ptr<OpenRecordTree> records;
    NavigateTree tree;
    std::vector<OpenRecordCall> opened;
    std::vector<NavigateTree::ShowItemsCall> shownItems;
    std::vector<size_t> itemsTreeSize;
};

TEST_F(NavigateTreeServer, TheTreeOfALinkedTitleAsServerSendsIt) {
    // No record, and a new record without number: an empty tree, nothing asked.
    tree.Rebuild();
    EXPECT_TRUE(tree.TreeItems().empty());
    ASSERT_TRUE(panes->OpenDocument(6, "", "L-BIB", 0));
    tree.Rebuild();
    EXPECT_TRUE(tree.TreeItems().empty());
    EXPECT_EQ(tree.CanRunCommand(1), 0);

    ASSERT_NE(Open(host), nullptr) << LastRequestResult.error_text;
    tree.Refresh();
    const auto &items = tree.TreeItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].text, "L-BIB - " + std::to_string(host));
    EXPECT_EQ(items[0].parent, -1);
    EXPECT_TRUE(items[0].expanded);  // its links are marked to be shown
    NavigationNode root = tree.NodeOf(0);
    EXPECT_EQ(root.kind, "BIB:BIB");
    EXPECT_TRUE(root.IsTitle());
    EXPECT_EQ(root.Library(), "L-BIB");
    EXPECT_EQ(root.Number(), host);
    int parts = Find("PARTS"), linked = Find("BIB:BIB", DemoTitleKey(part));
    ASSERT_GE(parts, 0);
    ASSERT_GE(linked, 0);
    EXPECT_EQ(items[size_t(parts)].parent, 0);
    EXPECT_EQ(items[size_t(linked)].parent, parts);
    EXPECT_EQ(items[size_t(linked)].text, "L-BIB - " + std::to_string(part));
    EXPECT_FALSE(items[size_t(linked)].has_children);  // a leaf row
    EXPECT_EQ(items[size_t(linked)].image, 1);
    // Row to select 0: nothing selected, so neither command runs.
    EXPECT_EQ(tree.TreeSelection(), -1);
    EXPECT_EQ(tree.CanRunCommand(1), 0);
    EXPECT_EQ(tree.CanRunCommand(2), 0);
    // Every item keeps its node, the slot's text empty.
    EXPECT_EQ(ATreeView::kSlots - tree.FreeSlots(), int(items.size()));
    std::string key = "x";
    ASSERT_TRUE(tree.GetItemKey(0, &key));
    EXPECT_EQ(key, "");

    // Another rebuild starts from an empty tree.
    const size_t before = items.size();
    tree.Rebuild();
    EXPECT_EQ(tree.TreeItems().size(), before);
    EXPECT_EQ(ATreeView::kSlots - tree.FreeSlots(), int(before));
    EXPECT_TRUE(opened.empty());

    // Closing the record rebuilds the tree of the pane stack's navigation tree: no record of
    // Server is left, so it is empty.
    panes->SetNavigationTree(&tree);
    ASSERT_EQ(records->CloseRecordItem(panes->Records().back().get(), true), 1);
    EXPECT_TRUE(tree.TreeItems().empty());
    // The editor's view of the pane stack rebuilds it too (after SEND, LOCATE, OBJECT).
    ASSERT_NE(Open(part), nullptr);
    tree.Clear();
    EditorPanes &asTheEditorSeesIt = *panes;
    asTheEditorSeesIt.RefreshNavigationTree();
    ASSERT_FALSE(tree.TreeItems().empty());
    EXPECT_EQ(tree.NodeOf(0).Number(), part);
}

TEST_F(NavigateTreeServer, TheAdmAndHolListsOfTheTopLibraryFilterTheRows) {
    WriteProgramZadIviSetting("ADMLibraries", "L-BIB", "L-ADM");
    WriteProgramZadIviSetting("HOLLibraries", "L-BIB", "L-HOL");
    ASSERT_NE(Open(1), nullptr) << LastRequestResult.error_text;
    settings->SelectLibrary("L-BIB");
    settings->Current().LoadLinkedLibraries();
    ASSERT_EQ(settings->Current().admLibraries, std::vector<std::string>{"L-ADM"});
    tree.Rebuild();
    ASSERT_GE(tree.TreeItems().size(), 4u);
    // Title 1's real reply with the rows of an administrative library put in.
    auto reply = std::make_unique<C1506Message>(RequestC1506::Instance()->Record().Msg());
    C1506Message &m = *reply;
    const std::string title = "L-BIB000000001";
    int n = 0;
    SetRow(m, n++, 0, title, "BIB:BIB", "L-BIB - 1", false, true);
    SetRow(m, n++, 1, "X-ADM000000007" + title, "ADM", "X-ADM - 7", false);  // not listed: hidden
    SetRow(m, n++, 2, "X-ADM000000007", "ITEMS", "hidden items");           // keeps the decision
    SetRow(m, n++, 1, title, "HOLDINGS", "hidden holdings", false);         // keeps it too
    SetRow(m, n++, 1, "L-ADM000000008" + title, "ADM", "L-ADM - 8", false);  // listed: shown again
    SetRow(m, n++, 2, "L-ADM000000008", "ITEMS", "Items of 8", true, true);
    SetRow(m, n++, 1, "Y-HOLL-BIB000000001", "HOL-LIB", "new holdings in Y-HOL");  // not listed
    SetRow(m, n++, 1, "L-HOLL-BIB000000001", "HOL-LIB", "new holdings in L-HOL");  // listed
    SetRow(m, n++, 0, "L-BIB000000002", "BIB:BIB", "L-BIB - 2", false);  // a top row decides anew
    SetRow(m, n++, 1, "Z-ADM000000009", "ADM", "Z-ADM - 9");  // L-BIB's list once more: hidden
    SetRow(m, n++, 1, "L-BIB000000002", "ITEMS", "Items of 2");  // hidden with it
    m.reply_no_lines = n;
    m.selected_line = 5;
    tree.Build(m);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"L-BIB - 1", "L-ADM - 8", "Items of 8", "new holdings in L-HOL",
                                                 "L-BIB - 2"}));
    const auto &items = tree.TreeItems();
    EXPECT_EQ(items[1].parent, 0);
    EXPECT_EQ(items[2].parent, 1);
    EXPECT_EQ(items[3].parent, 0);
    EXPECT_EQ(items[4].parent, -1);
    EXPECT_TRUE(items[1].expanded);  // the visible row's parents opened
    EXPECT_EQ(tree.TreeSelection(), 1);
    EXPECT_EQ(tree.CanRunCommand(1), 1);
    EXPECT_EQ(tree.CanRunCommand(2), 0);
    EXPECT_EQ(tree.CanRunCommand(3), 0);
    // The row to select is hidden: nothing is selected.
    m.selected_line = 2;
    tree.Build(m);
    EXPECT_EQ(tree.TreeSelection(), -1);

    // Without lists every row is shown.
    WriteProgramZadIviSetting("ADMLibraries", "L-BIB", "");
    WriteProgramZadIviSetting("HOLLibraries", "L-BIB", "");
    settings->Current().LoadLinkedLibraries();
    tree.Build(m);
    EXPECT_EQ(tree.TreeItems().size(), size_t(n));
}

TEST_F(NavigateTreeServer, NodesOpenByTheirKind) {
    ASSERT_NE(Open(3), nullptr) << LastRequestResult.error_text;
    tree.Rebuild();
    auto select = [&](int item) {
        ASSERT_GE(item, 0);
        tree.SetTreeSelection(item);
    };
    // The title and a holdings record open in the editor, the items link shows the items.
    select(0);
    EXPECT_EQ(tree.CanRunCommand(2), 1);
    EXPECT_EQ(tree.OpenNode(), 1);
    select(Find("HOL:BIB"));
    EXPECT_EQ(tree.OpenNode(), 1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].library, "L-BIB");
    EXPECT_EQ(opened[0].number, 3);
    EXPECT_EQ(opened[0].mode, 4);
    EXPECT_EQ(opened[1].library, "L-HOL");
    EXPECT_EQ(opened[1].number, 2);
    select(Find("ITEMS"));
    EXPECT_EQ(tree.CanRunCommand(2), 0);
    EXPECT_EQ(tree.OpenNode(), 1);
    ASSERT_EQ(shownItems.size(), 1u);
    EXPECT_EQ(shownItems[0].library, "L-BIB");
    EXPECT_EQ(shownItems[0].number, 3);
    EXPECT_EQ(shownItems[0].sequence, 0);
    // A link of another kind opens nothing.
    select(Find("ORDERS"));
    EXPECT_EQ(tree.OpenNode(), 0);

    // Items of an administrative record not made yet: C0102 makes it (Server answers the
    // title's own number), the tree is rebuilt, then the items of the new record are shown.
    const size_t real = tree.TreeItems().size();
    auto reply = std::make_unique<C1506Message>(RequestC1506::Instance()->Record().Msg());
    SetRow(*reply, 0, 0, "L-BIB000000003", "BIB:BIB", "L-BIB - 3", false);
    SetRow(*reply, 1, 1, "L-BIB000000000L-BIB000000003", "ITEMS", "Items to come");
    SetRow(*reply, 2, 1, "L-BIB000000000L-BIB000000003", "ADM", "ADM to come");
    reply->reply_no_lines = 3;
    tree.Build(*reply);
    select(1);
    EXPECT_EQ(tree.OpenNode(), 1) << LastRequestResult.error_text;
    ASSERT_EQ(shownItems.size(), 2u);
    EXPECT_EQ(shownItems[1].library, "L-BIB");
    EXPECT_EQ(shownItems[1].number, 3);
    EXPECT_EQ(itemsTreeSize[1], real);  // rebuilt from Server before the items were shown
    tree.Build(*reply);
    select(2);
    EXPECT_EQ(tree.OpenNode(), 1);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].library, "L-BIB");
    EXPECT_EQ(opened[2].number, 3);

    // A holdings record to make: EDIT_NODE sends C0103 and opens the new record in its
    // library; a double click on it makes nothing.
    SetRow(*reply, 1, 1, "L-HOLL-BIB000000003", "HOL-LIB", "New holdings", true, true);
    reply->reply_no_lines = 2;
    tree.Build(*reply);
    select(1);
    const UiRect text = tree.TextRect(1);
    ASSERT_FALSE(text.Empty());
    app->Send(&tree, UI_LBUTTONDBLCLK, 0, MakePointParam(text.left + 2, text.top + 2));
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(app->Focus(), &tree);
    EXPECT_EQ(tree.OpenNode(), 1) << LastRequestResult.error_text;
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[3].library, "L-HOL");
    EXPECT_GT(opened[3].number, 0);
    EXPECT_EQ(opened[3].mode, 4);

    // With [HolOwnTextDefaults] Activate "Y" the owner text is asked first; Cancel makes nothing.
    ASSERT_EQ(WriteProgramSetting("HolOwnTextDefaults", "Activate", "y"), 1);
    std::vector<std::string> asked;
    tree.SetOwnerTextAsk([&](UiWindow *, const std::string &library, std::string *) {
        asked.push_back(library);
        return false;
    });
    EXPECT_EQ(tree.OpenNode(), 0);
    EXPECT_EQ(asked, std::vector<std::string>{"L-BIB"});
    EXPECT_EQ(opened.size(), 4u);
    ASSERT_EQ(WriteProgramSetting("HolOwnTextDefaults", "Activate", "N"), 1);
}

TEST_F(NavigateTreeServer, ADoubleClickOpensOnlyOnTheText) {
    ASSERT_NE(Open(host), nullptr);
    tree.Rebuild();
    tree.SetTreeSelection(0);
    const UiRect text = tree.TextRect(0);
    ASSERT_FALSE(text.Empty());
    // Left of the text (the button and icon columns), and below the row: the focus only.
    app->Send(&tree, UI_LBUTTONDBLCLK, 0, MakePointParam(text.left - 3, text.top + 2));
    app->Send(&tree, UI_LBUTTONDBLCLK, 0, MakePointParam(text.left + 2, text.bottom + 1));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(app->Focus(), &tree);
    app->Send(&tree, UI_LBUTTONDBLCLK, 0, MakePointParam(text.left + 2, text.top + 2));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].number, host);
}

TEST_F(NavigateTreeServer, AnUnlinkedTitleIsGoneAfterOneCall) {
    ASSERT_NE(StoredTitle(loose), "");
    ASSERT_NE(Open(loose), nullptr);
    tree.Rebuild();
    tree.SetTreeSelection(0);
    driver->ExpectBox("Delete title " + std::to_string(loose), IDYES);
    EXPECT_EQ(tree.DeleteBibRecord(), 1) << LastRequestResult.error_text;
    RequestC1505 &request = *RequestC1505::Instance();
    ASSERT_EQ(request.AffectedCount(), 1);
    EXPECT_EQ(request.AffectedRecord(0).record_number, loose);
    EXPECT_STREQ(request.AffectedRecord(0).library, "L-BIB");
    // Gone, not blanked: a second call would have had nothing to blank and failed.
    EXPECT_EQ(StoredTitle(loose), "");
}

TEST_F(NavigateTreeServer, ATitleWithHoldingsShowsTheCheckAndIsBlankedOnlyOnOk) {
    ASSERT_NE(Open(1), nullptr);
    tree.Rebuild();
    // Not a title: no question, nothing sent. Server's C1505 deletes from the title file
    // whatever the library, so the holdings record 1 would have taken title 1 with it.
    tree.SetTreeSelection(Find("HOL:BIB"));
    EXPECT_EQ(tree.CanRunCommand(2), 0);
    EXPECT_EQ(tree.DeleteBibRecord(), 0);
    // A holdings record at the top: the same.
    auto reply = std::make_unique<C1506Message>(RequestC1506::Instance()->Record().Msg());
    SetRow(*reply, 0, 0, "L-HOL000000002", "HOL:BIB", "L-HOL - 2", false);
    reply->reply_no_lines = 1;
    tree.Build(*reply);
    tree.SetTreeSelection(0);
    EXPECT_EQ(tree.CanRunCommand(2), 0);
    EXPECT_EQ(tree.DeleteBibRecord(), 0);
    tree.Rebuild();
    tree.SetTreeSelection(0);
    // No to the question: nothing sent.
    driver->ExpectBox("Delete title 1", IDNO);
    EXPECT_EQ(tree.DeleteBibRecord(), 0);
    const std::string title = StoredTitle(1);
    ASSERT_NE(title, "(none)");
    // Server's check messages, and Cancel: the title stays as it was.
    std::vector<std::string> lines;
    driver->ExpectBox("Delete title 1", IDYES);
    driver->OnNextModal([&](UiTestDriver &d) {
        lines = d.ListLines(CheckDeleteErrors::kList);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(tree.DeleteBibRecord(), 0);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(StoredTitle(1), title);
    // The demo's "still linked" message is an error, so the dialog has no OK button: its
    // ViewRelated (the check concerns the title's base) ends it with OK, and the second call
    // blanks the title to its numbers and the mark.
    driver->ExpectBox("Delete title 1", IDYES);
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_FALSE(d.Control(IDOK)->Visible());
        d.Press(CheckDeleteErrors::kViewRelated);
    });
    EXPECT_EQ(tree.DeleteBibRecord(), 1) << LastRequestResult.error_text;
    std::string leader;
    EXPECT_EQ(StoredTitle(1, &leader), "(none)");
    EXPECT_NE(leader.find("DELETED"), std::string::npos) << leader;
    RequestC1505 &request = *RequestC1505::Instance();
    ASSERT_EQ(request.AffectedCount(), 1);
    EXPECT_EQ(request.AffectedRecord(0).record_number, 1);
}

TEST_F(NavigateTreeServer, TheRightClickShowsTheNavigatePopup) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(fixture.Runtime().dir()) / "navigate_menus";
    fs::create_directories(folder);
    std::ofstream(folder / "menus.txt") << "MENU 100\n"
                                           "  POPUP \"EDIT\"\n    ITEM 40002 \"CUT\"\n  END\n"
                                           "  POPUP \"NAVIGATE\"\n    ITEM 34063 \"EDIT_NODE\"\n  END\n"
                                           "END\n";
    SetProgramResourceFolder(folder.string());
    std::vector<int> commands;
    main.On(UI_COMMAND, [&](const UiEvent &ev) {
        commands.push_back(int(ev.wparam & 0xFFFF));
        return int64_t(1);
    });
    ASSERT_NE(Open(host), nullptr);
    tree.Rebuild();
    ASSERT_GE(tree.TreeItems().size(), 2u);
    app->QueuePopupMenuAnswer(34063);
    // The second row is selected first.
    app->Send(&tree, UI_RBUTTONDOWN, 0, MakePointParam(40, ATreeView::kRowHeight + 3));
    EXPECT_EQ(tree.TreeSelection(), 1);
    ASSERT_EQ(app->ShownPopupMenus().size(), 1u);
    EXPECT_EQ(app->ShownPopupMenus()[0].items[0].id, 34063);
    EXPECT_EQ(commands, std::vector<int>{34063});
    // A menu without the entry shows nothing.
    std::ofstream(folder / "menus.txt") << "MENU 100\n  POPUP \"EDIT\"\n    ITEM 40002 \"CUT\"\n  END\nEND\n";
    app->Send(&tree, UI_RBUTTONDOWN, 0, MakePointParam(40, 3));
    EXPECT_EQ(app->ShownPopupMenus().size(), 1u);
    EXPECT_EQ(tree.TreeSelection(), 0);
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
}

// The side panel's AddHol makes a holdings record of the title: the navigation tree is rebuilt.
TEST_F(NavigateTreeServer, AHoldingsRecordAddedInTheSidePanelRebuildsTheTree) {
    ASSERT_NE(Open(3), nullptr) << LastRequestResult.error_text;
    panes->SetNavigationTree(&tree);
    RecordEditorSidePanel &panel = *panes->SidePanel();
    panes->ShowHoldingsPage();
    panel.Notify('H', panes->GetActiveDocument(), 0);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    ASSERT_TRUE(panel.AddHolEnabled()) << LastRequestResult.error_text;
    tree.Clear();
    ASSERT_TRUE(panel.AddHoldings()) << LastRequestResult.error_text;
    ASSERT_FALSE(tree.TreeItems().empty());
    EXPECT_EQ(tree.NodeOf(0).Number(), 3);
}

TEST_F(NavigateTreeServer, APressMovesTheFocusMarkToTheTreesSplitter) {
    // The main frame's column: an outer splitter with the left column, the tree below.
    TreeSplitter outer(1, 2), column(2, 1);
    ASSERT_TRUE(outer.CreateStatic(&main, ASplitterWnd::PaneId(0, 0), {0, 0, 800, 600}));
    ASSERT_TRUE(column.CreateStatic(&outer, ASplitterWnd::PaneId(0, 0), {}));
    NavigateTree lower;
    ASSERT_TRUE(column.CreateView(1, 0, lower));
    UiWindow upper;
    ASSERT_TRUE(column.CreateView(0, 0, upper));
    std::vector<const UiWindow *> told;
    for (UiWindow *w : {static_cast<UiWindow *>(&upper), static_cast<UiWindow *>(&lower)})
        w->On(kMsgOtherPaneDeactivated, [&told, w](const UiEvent &) {
            told.push_back(w);
            return int64_t(0);
        });
    outer.SetFocusFlag(true);
    app->Send(&lower, UI_LBUTTONDOWN, 0, MakePointParam(5, 5));
    EXPECT_FALSE(outer.HasFocus());
    EXPECT_TRUE(column.HasFocus());
    int row = -1, col = -1;
    EXPECT_EQ(column.GetActivePane(&row, &col), &lower);
    EXPECT_EQ(row, 1);
    // Both splitters' descendants hear 1346: the tree's neighbour and the tree itself twice.
    EXPECT_EQ(std::count(told.begin(), told.end(), &upper), 2);
    EXPECT_EQ(std::count(told.begin(), told.end(), &lower), 2);
}

TEST(NavigationNodeTest, KindsAndKeys) {
    struct Case {
        std::string kind, key;
        bool title;
        std::string library;
        int32_t number;
        std::string second;
        int32_t secondNumber;
    } cases[] = {
        {"BIB", "L-BIB000000012", true, "L-BIB", 12, "", 0},
        {"BIB:BIB", "L-BIB000000012", true, "L-BIB", 12, "", 0},
        {"AUT:BIB", "L-AUT000000003", false, "L-AUT", 3, "", 0},
        {"HOL:BIB", "L-HOL000000002", false, "L-HOL", 2, "", 0},
        {"BIB:BIBX", "L-BIB000000012", false, "L-BIB", 12, "", 0},
        {"BIB:BI", "L-BIB000000012", false, "L-BIB", 12, "", 0},
        {"ITEMS", "L-ADM000000000L-BIB000000044", false, "L-ADM", 0, "L-BIB", 44},
        {"ADM", "L-ADM00000abcdL-BIB00000004x", false, "L-ADM", 0, "L-BIB", 0},
        {"MEX", "L", false, "L", 0, "", 0},
        {"", "", false, "", 0, "", 0},
    };
    for (const Case &c : cases) {
        NavigationNode node = NavigateTree::NodeOfBlock(NavigateTree::NodeBlock({c.kind, c.key}));
        EXPECT_EQ(node.kind, c.kind);
        EXPECT_EQ(node.key, c.key);
        EXPECT_EQ(node.IsTitle(), c.title) << c.kind;
        EXPECT_EQ(node.Library(), c.library) << c.key;
        EXPECT_EQ(node.Number(), c.number) << c.key;
        EXPECT_EQ(node.SecondLibrary(), c.second) << c.key;
        EXPECT_EQ(node.SecondNumber(), c.secondNumber) << c.key;
    }
    // A kind of 10 and a key of 50 characters at most.
    NavigationNode cut = NavigateTree::NodeOfBlock(NavigateTree::NodeBlock({std::string(12, 'K'), std::string(60, '1')}));
    EXPECT_EQ(cut.kind.size(), 10u);
    EXPECT_EQ(cut.key.size(), 50u);
}

}  // namespace
