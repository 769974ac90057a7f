// The record editor frame against the real Server on the demo runtime with the bibliographic
// samples, as the demo cataloguer: two open titles in tree presentation side by side, a linked
// demo title dragged from its host's tree onto a leaf of the other title's tree and linked there
// (C1503, both trees reloaded), and a drop on a link node that Server refuses with status 20
// (C1504's lines in the DragDropStatus list, both trees still reloaded).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/editor/editor_frame.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/trees/testing/tests/linked_titles_support.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/ui/dialog.h"

namespace {

ClientServerFixture fixture;
int32_t hostA = 0, hostB = 0, part = 0, hostC = 0, partC = 0, loose = 0;
constexpr int kRow = ATreeView::kRowHeight;

class EditorFrameServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_frame_", nullptr, true));
        hostA = NewDemoTitle("Frame host A");
        hostB = NewDemoTitle("Frame host B");
        part = NewDemoTitle("Frame part");
        hostC = NewDemoTitle("Frame host C");
        partC = NewDemoTitle("Frame part of C");
        loose = NewDemoTitle("Frame loose title");
        ASSERT_EQ(LinkDemoTitles(part, hostA), 0);
        ASSERT_EQ(LinkDemoTitles(partC, hostC), 0);
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        main.Create(nullptr, 0, {0, 0, 1000, 700}, "main");
        WriteProgramZadIviSetting("Editor", "MultiEditor", "Y");
        frame = std::make_unique<RecordEditorFrame>();
        ASSERT_TRUE(frame->Create(&main, 1, {0, 0, 900, 600}));
    }
    void TearDown() override {
        frame.reset();
        main.Destroy();
        DialogsServerTest::TearDown();
    }
    // The two titles in the columns' editors, then the trees shown.
    void OpenTrees(int32_t left, int32_t right) {
        for (auto [doc, number] : {std::pair{&docs[0], left}, std::pair{&docs[1], right}}) {
            doc->InsertLine(u"LLDR     ", 0);
            doc->libraryCode = "L-BIB";
            doc->documentNumber = number;
        }
        frame->EditorOf(0)->SetDocument(&docs[0]);
        frame->EditorOf(1)->SetDocument(&docs[1]);
        settings->editorView = false;
        frame->SwitchPresentation();
        ASSERT_FALSE(frame->TreeOf(0)->TreeItems().empty()) << LastRequestResult.error_text;
        ASSERT_FALSE(frame->TreeOf(1)->TreeItems().empty());
    }
    // The record node of the title below the top, -1 for none.
    static int RecordNode(const EditorTree &tree, int32_t number) {
        for (size_t i = 1; i < tree.TreeItems().size(); ++i) {
            std::string block = tree.NodeOf(int(i));
            if (EditorTree::BlockKey(block).substr(0, 14) == DemoTitleKey(number) &&
                EditorTree::BlockType(block).rfind("BIB", 0) == 0)
                return int(i);
        }
        return -1;
    }
    // A press on the item of tree 0 (its ancestors opened), released on the item of tree 1.
    void Drag(int fromItem, int toItem) {
        EditorTree *from = frame->TreeOf(0), *to = frame->TreeOf(1);
        for (int p = from->TreeItems()[size_t(fromItem)].parent; p >= 0; p = from->TreeItems()[size_t(p)].parent)
            app->ExpandTreeItem(from, p);
        int x, y, tx, ty, fx, fy, ox, oy;
        ASSERT_TRUE(from->ItemTopLeft(fromItem, &x, &y));
        ASSERT_TRUE(to->ItemTopLeft(toItem, &tx, &ty));
        ClientOrigin(*from, &fx, &fy);
        ClientOrigin(*to, &ox, &oy);
        app->MouseDown(from, x + 4, y + 3);
        app->MouseMove(from, x + 20, y + 8);
        app->MouseUp(from, ox - fx + tx + 6, oy - fy + ty + 3);
    }

    UiFrameWindow main;
    std::unique_ptr<RecordEditorFrame> frame;
    RecordDocument docs[2];
};

TEST_F(EditorFrameServer, ALinkedTitleMovesOntoTheOtherTitleThroughALeaf) {
    OpenTrees(hostA, hostB);
    EditorTree &source = *frame->TreeOf(0), &target = *frame->TreeOf(1);
    int moved = RecordNode(source, part);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(RecordNode(target, part), -1);
    // A leaf below the other title's top: the drop stands for the title itself.
    int leaf = -1;
    for (size_t i = 1; i < target.TreeItems().size() && leaf < 0; ++i)
        if (target.TreeItems()[i].parent == 0 && EditorTree::BlockLeaf(target.NodeOf(int(i)))) leaf = int(i);
    ASSERT_GE(leaf, 0);
    const std::string oldParent = source.NodeOf(source.TreeItems()[size_t(moved)].parent);

    driver->ExpectBox("Link the record here?", IDYES);
    Drag(moved, leaf);
    ASSERT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    // Both trees afresh from Server: the part now below B, no longer below A.
    EXPECT_GE(RecordNode(target, part), 0);
    EXPECT_EQ(RecordNode(source, part), -1);
    // The target is B's top, which SelectNode does not search: nothing selected there.
    EXPECT_EQ(target.TreeSelection(), -1);
    if (source.TreeSelection() >= 0) EXPECT_EQ(source.NodeOf(source.TreeSelection()), oldParent);
    EXPECT_TRUE(driver->Boxes().size() == 1);
}

TEST_F(EditorFrameServer, ARefusedDropShowsTheRemarksAndStillReloads) {
    OpenTrees(loose, hostC);
    EditorTree &source = *frame->TreeOf(0), &target = *frame->TreeOf(1);
    // The link node above C's part: no record of the library's file, so Server refuses.
    int partNode = RecordNode(target, partC);
    ASSERT_GE(partNode, 0);
    int link = target.TreeItems()[size_t(partNode)].parent;
    ASSERT_GT(link, 0);
    ASSERT_FALSE(EditorTree::BlockLeaf(target.NodeOf(link)));
    // Items that only a reload removes.
    source.AddTreeItem("stale");
    target.AddTreeItem("stale");

    std::vector<std::string> lines;
    driver->ExpectBox("Link the record here?", IDYES);
    driver->OnNextModal([&](UiTestDriver &d) {
        lines = d.ListLines(ErrorListDlg::kList);
        d.Press(IDOK);
    });
    auto &backend = static_cast<HeadlessBackend &>(app->Backend());
    size_t sounds = backend.Sounds().size();
    Drag(0, link);
    EXPECT_GT(RequestC1503::Instance()->NumberCount(), 0);  // status 20 with its messages
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find_first_not_of(' '), std::string::npos);
    EXPECT_GT(backend.Sounds().size(), sounds);  // the beep of the remarks
    for (EditorTree *tree : {&source, &target})
        for (const auto &item : tree->TreeItems()) EXPECT_NE(item.text, "stale");
    EXPECT_GE(RecordNode(target, partC), 0);  // nothing moved
    EXPECT_EQ(RecordNode(target, loose), -1);
}

}  // namespace
