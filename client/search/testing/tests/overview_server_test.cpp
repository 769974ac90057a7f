// The record overview against the real Server on the demo runtime: the tree of a record with
// holdings and items, its children read once, node texts into the overview view, the buttons
// by the service parameter, and the pushes reaching stand-ins of the sibling programs on the
// per-user socket (this program runs from the apps folder of the build folder's installation).
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/requests/tree_requests.h"
#include "client/search/overview.h"
#include "client/search/testing/tests/search_server_support.h"
#include "client/startup/siblings.h"
#include "client/transport/library_directory.h"
#include "client/transport/testing/client_fixture.h"
#include "client/transport/transaction_log.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;

TEST(OverviewRows, EachRowGoesUnderTheRowLastPlacedOneLevelUp) {
    struct Case { std::vector<int> levels, parents; };
    const Case cases[] = {
        {{0, 1, 1, 1}, {-1, 0, 0, 0}},
        {{0, 1, 3}, {-1, 0, -1}},           // no row of level 2 yet: at the top
        {{0, 1, 2, 1, 3}, {-1, 0, 1, 0, 2}},  // under the earlier branch's level-2 row
        {{0, 1, 0, 1}, {-1, 0, -1, 2}},
    };
    for (const Case &c : cases) EXPECT_EQ(OverviewParentRows(c.levels), c.parents);
}

class OverviewServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_overview_", true));
        directory = StartCataloguing(fixture);
        ASSERT_NE(directory, nullptr);
        InstallShippedTexts({"message.dat"});
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        frame.Create(nullptr, 0, {0, 0, 900, 800}, "frame");
        splitter = std::make_unique<MultiViewSplitter>(2, 1);
        splitter->CreateStatic(&frame, 1, {0, 0, 700, 702});
        int upper = splitter->CreatePaneView(0, 0, std::make_unique<UiWindow>());
        int lower = splitter->CreatePaneView(1, 0, std::make_unique<UiWindow>());
        stack.SetSplitter(splitter.get());
        stack.SetUpperPane(splitter->GetView(upper), upper);
        stack.SetLowerPane(splitter->GetView(lower), lower);
        ASSERT_TRUE(tree.Create(&frame, 50, {0, 0, 200, 700}));
        tree.SetPaneStack(&stack);
        stack.SetTree(&tree);
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        tree.Destroy();
        splitter.reset();
        frame.Destroy();
        driver.reset();
        app.reset();
    }
    size_t Sent() { return directory->Transactions().Count(); }
    int ItemOfType(const std::string &type) {
        for (int i = 0; i < int(tree.TreeItems().size()); ++i) {
            OverviewNodeKey key;
            if (tree.NodeKey(i, &key) && type == key.type) return i;
        }
        return -1;
    }
    // The view of the node texts, shown by choosing the item.
    OverviewExpand *Choose(int item) {
        tree.SelectItem(item);
        app->RunUntilIdle();
        return stack.Expand();
    }

    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    UiWindow frame;
    std::unique_ptr<MultiViewSplitter> splitter;
    OverviewPaneStack stack;
    OverviewTreeCtrl tree;
};

TEST_F(OverviewServer, TheTreeOfARecordWithHoldingsAndItemsNestsItsRowsAndReadsChildrenOnce) {
    tree.SetRoot("L-BIB", 1, 0);
    tree.RefreshItems();
    EXPECT_TRUE(tree.Visible());
    const auto &items = tree.TreeItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].parent, -1);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(items[size_t(i)].parent, 0) << i;
    EXPECT_TRUE(items[0].expanded);
    OverviewNodeKey root;
    ASSERT_TRUE(tree.NodeKey(0, &root));
    EXPECT_STREQ(root.type, "BIB");
    EXPECT_EQ(root.Library(), "L-BIB");
    EXPECT_EQ(root.Number(), 1);
    EXPECT_EQ(root.leaf, 0);
    EXPECT_TRUE(tree.ChildIndicator(0));

    // The items node's children come with its first expansion only: the user opens it by
    // its plus sign.
    int node = ItemOfType("ITEMS");
    ASSERT_GE(node, 0);
    EXPECT_TRUE(tree.TreeItems()[size_t(node)].has_children);
    EXPECT_FALSE(tree.TreeItems()[size_t(node)].expanded);
    driver->ActIn(frame);
    size_t before = Sent();
    driver->ExpandTreeItem(50, node);
    EXPECT_EQ(Sent(), before + 1);
    EXPECT_TRUE(tree.TreeItems()[size_t(node)].expanded);
    size_t children = 0;
    for (const UiTreeItem &t : tree.TreeItems()) children += t.parent == node;
    EXPECT_EQ(children, 2u) << "Items (2)";
    driver->ExpandTreeItem(50, node);
    EXPECT_EQ(Sent(), before + 1) << "a second expansion sends nothing";
    int last = int(tree.TreeItems().size()) - 1;
    OverviewNodeKey leaf;
    ASSERT_TRUE(tree.NodeKey(last, &leaf));
    if (leaf.leaf) {
        EXPECT_FALSE(tree.TreeItems()[size_t(last)].has_children) << "no plus sign";
        driver->ExpandTreeItem(50, last);
        EXPECT_EQ(Sent(), before + 1) << "a leaf sends nothing";
    }
    // A root without a library or without a number empties the tree.
    tree.SetRoot(nullptr, 1, 0);
    tree.RefreshItems();
    EXPECT_TRUE(tree.TreeItems().empty());
    tree.SetRoot("L-BIB", 0, 0);
    tree.RefreshItems();
    EXPECT_TRUE(tree.TreeItems().empty());
}

TEST_F(OverviewServer, ANodesTextGoesToTheViewAndTheServiceParameterDecidesTheButtons) {
    tree.SetRoot("L-BIB", 1, 0);
    tree.RefreshItems();
    OverviewExpand *view = Choose(0);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->Text().empty());
    // Choosing again with another service parameter: the record's library is not it.
    view->SetServiceParameter("L-ITM");
    tree.SelectItem(1);
    tree.SelectItem(0);
    app->RunUntilIdle();
    for (int id : {int(OverviewExpand::kItems), int(OverviewExpand::kPurveyor), int(OverviewExpand::kLender),
                   int(OverviewExpand::kSerial)})
        EXPECT_FALSE(view->Item(id)->Enabled()) << id;
    for (int id : {int(OverviewExpand::kRegistrar), int(OverviewExpand::kSearch)})
        EXPECT_TRUE(view->Item(id)->Enabled()) << id;
    view->SetServiceParameter("L-BIB");
    tree.SelectItem(1);
    tree.SelectItem(0);
    app->RunUntilIdle();
    EXPECT_TRUE(view->Item(OverviewExpand::kLender)->Enabled());
    // An item of the items node: its library is the items file's.
    int node = ItemOfType("ITEMS");
    ASSERT_GE(node, 0);
    driver->ActIn(frame);
    driver->ExpandTreeItem(50, node);
    int child = int(tree.TreeItems().size()) - 1;
    OverviewNodeKey key;
    ASSERT_TRUE(tree.NodeKey(child, &key));
    ASSERT_NE(key.Library(), "L-BIB") << key.type;
    // (Server has no text for the link node: the text a node of it would have.)
    tree.SetTreeSelection(child);
    view->ShowNode("Item 1");
    EXPECT_FALSE(view->Item(OverviewExpand::kLender)->Enabled()) << key.Library();
    EXPECT_TRUE(view->Item(OverviewExpand::kRegistrar)->Enabled());
    EXPECT_TRUE(view->Item(OverviewExpand::kSearch)->Enabled());

    // A node without a text clears the view and sends nothing.
    OverviewNodeKey none;
    std::snprintf(none.type, sizeof none.type, "NONE");
    std::snprintf(none.key, sizeof none.key, "L-BIB000000001");
    int item = tree.AddNode("nothing", 0, none, 0);
    size_t before = Sent();
    tree.SelectItem(item);
    app->RunUntilIdle();
    EXPECT_EQ(Sent(), before);
    EXPECT_TRUE(view->Text().empty());
}

// The stand-ins of the acquisitions, cataloguing and circulation clients, started from this
// build folder's installation with their sockets in a folder of the test's own.
class Pushes : public OverviewServer {
protected:
    void SetUp() override {
        OverviewServer::SetUp();
        std::string pattern = (fs::temp_directory_path() / "kv-overview-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
        log = tmp + "/pushes.log";
        setenv("KV_PEER_LOG", log.c_str(), 1);
        std::string install = InstallRoot();
        SetInstallRoot(KV_SIBLING_DIR);
        for (int program : {1, 2, 3}) ASSERT_EQ(StartSiblingProgram(nullptr, program), 2) << program;
        SetInstallRoot(install);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int program : {1, 2, 3})
            while (!FindProgramWindow(program) && std::chrono::steady_clock::now() < end) poll(nullptr, 0, 20);
        for (int program : {1, 2, 3}) ASSERT_TRUE(FindProgramWindow(program)) << program;
    }
    void TearDown() override {
        for (int program : {1, 2, 3})
            if (FindProgramWindow(program)) SendToSibling(program, 3);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int program : {1, 2, 3})
            while (FindProgramWindow(program) && std::chrono::steady_clock::now() < end) poll(nullptr, 0, 20);
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
        OverviewServer::TearDown();
    }
    // The pushes the stand-ins wrote ("program command text"), their ends (command 3) left out.
    std::vector<std::string> Received() {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.find(" 3 ") == std::string::npos || line.find(" 3 ") != 1) lines.push_back(line);
        return lines;
    }
    std::string tmp, log;
};

TEST_F(Pushes, EachButtonReachesItsProgramWithItsCommandAndText) {
    tree.SetRoot("L-BIB", 1, 0);
    tree.RefreshItems();
    OverviewExpand *view = Choose(0);
    ASSERT_NE(view, nullptr);
    view->SetServiceParameter("L-BIB");
    tree.SelectItem(1);
    tree.SelectItem(0);
    app->RunUntilIdle();
    for (int id : {int(OverviewExpand::kRegistrar), int(OverviewExpand::kItems), int(OverviewExpand::kLender),
                   int(OverviewExpand::kPurveyor), int(OverviewExpand::kSerial)}) {
        app->Send(view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0);
        app->RunUntilIdle();
    }
    // The bibliographic record of the root: no item, so the record forms of each program.
    EXPECT_EQ(Received(), (std::vector<std::string>{
                              "2 13 000000001,L-BIB,N", "2 23 L-BIB,000000001", "3 42 L-BIB,000000001",
                              "1 52 L-BIB,000000001", "1 62 L-BIB,000000001"}));

    // With the root-context flag the item forms go with the root record.
    tree.SetRoot("L-BIB", 1, 1);
    tree.RefreshItems();
    tree.SelectItem(0);
    app->RunUntilIdle();
    app->Send(view, UI_COMMAND, MakeCommandParam(OverviewExpand::kLender, UI_BN_CLICKED), 0);
    app->RunUntilIdle();
    ASSERT_EQ(Received().size(), 6u);
    EXPECT_EQ(Received().back(), "3 41 L-BIB,000000001,000000");

    // No record on the way to the top: said, nothing sent.
    OverviewNodeKey empty;
    std::snprintf(empty.type, sizeof empty.type, "NONE");
    int item = tree.AddNode("no record", -1, empty, 0);
    tree.SetTreeSelection(item);  // the view still shows the root's text
    driver->ExpectBox("is not in the list of search bases", IDOK);
    app->Send(view, UI_COMMAND, MakeCommandParam(OverviewExpand::kRegistrar, UI_BN_CLICKED), 0);
    app->RunUntilIdle();
    EXPECT_EQ(Received().size(), 6u);
    // Search without a main frame does nothing.
    tree.SelectItem(0);
    app->Send(view, UI_COMMAND, MakeCommandParam(OverviewExpand::kSearch, UI_BN_CLICKED), 0);
    app->RunUntilIdle();
    EXPECT_EQ(Received().size(), 6u);
}

}  // namespace
