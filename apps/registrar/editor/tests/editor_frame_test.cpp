// The record editor frame, headless: single and multi-editor layout with the MultiEditor
// setting read and written back, the presentation switch, and the move between the two trees
// up to the request (1326, 1327, 1328 in order; the refusals before any request; a leaf target
// standing for its parent).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "apps/registrar/editor/editor_frame.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/ui/dialog.h"

namespace {

class LoggingFrame : public RecordEditorFrame {
public:
    std::vector<int> heard;
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message >= kMsgTreeDragStart && e.message <= kMsgTreeDrop) heard.push_back(e.message);
        return RecordEditorFrame::OnMessage(e);
    }
};

struct Line {
    int level;
    const char *key, *type, *display, *leaf;
};

std::unique_ptr<C1506Message> Reply(const std::vector<Line> &lines) {
    auto m = std::make_unique<C1506Message>();
    m->reply_no_lines = int(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        auto &e = m->lines[i];
        e.rep_level = lines[i].level;
        std::snprintf(e.node_key, sizeof e.node_key, "%s", lines[i].key);
        std::snprintf(e.rep_type, sizeof e.rep_type, "%s", lines[i].type);
        std::snprintf(e.rep_display, sizeof e.rep_display, "%s", lines[i].display);
        std::snprintf(e.rep_leaf, sizeof e.rep_leaf, "%s", lines[i].leaf);
        std::snprintf(e.rep_expand, sizeof e.rep_expand, "%s", i >= 1 ? "Y" : "N");
    }
    return m;
}

constexpr int kRow = ATreeView::kRowHeight;

// What the frame asks of the pane manager and the record tree, and what it tells the side panel.
class RecordingHost : public EditorFrameHost, public RecordEditorExpand {
public:
    std::vector<std::string> calls;
    void UpdateEditorTitle(RecordEditor *) override { calls.push_back("title"); }
    void SelectRecordInTree(RecordDocument *) override { calls.push_back("select"); }
    void SetRecordTreeActivation(bool on) override { calls.push_back(on ? "activation on" : "activation off"); }
    void SetPaneHeight(int height) override { calls.push_back("height " + std::to_string(height)); }
    void Notify(char what, RecordDocument *document, int) override {
        calls.push_back(std::string("notice ") + what + (document ? " record" : " none"));
    }
};

class EditorFrameTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        main.Create(nullptr, 0, {0, 0, 1000, 700}, "main");
        for (auto *doc : {&first, &second}) doc->InsertLine(u"LLDR     ", 0);
        first.libraryCode = second.libraryCode = "L-BIB";
        first.documentNumber = 11;
        second.documentNumber = 12;
    }
    void TearDown() override {
        frame.reset();
        main.Destroy();
        DialogsTest::TearDown();
    }
    void Open(bool multi) {
        WriteProgramZadIviSetting("Editor", "MultiEditor", multi ? "Y" : "N");
        frame = std::make_unique<LoggingFrame>();
        ASSERT_TRUE(frame->Create(&main, 1, {0, 0, 800, 600}));
        ASSERT_NE(frame->EditorOf(0), nullptr);
        ASSERT_NE(frame->TreeOf(1), nullptr);
    }
    // Both trees in tree presentation, filled from replies of two titles of L-BIB.
    void ShowTrees() {
        settings->editorView = false;
        frame->ShowViews();
        frame->TreeOf(0)->Build(*Reply({{0, "L-BIB000000011", "BIB:BIB", "L-BIB - 11", "N"},
                                        {1, "L-BIB000000011", "PARTS", "Parts (1)", "N"},
                                        {2, "L-BIB000000021", "BIB:BIB", "L-BIB - 21", "Y"}}));
        frame->TreeOf(1)->Build(*Reply({{0, "L-BIB000000012", "BIB:BIB", "L-BIB - 12", "N"},
                                        {1, "L-BIB000000012", "ITEMS", "Items (-)", "Y"}}));
    }
    // A drag of the row of tree 0 released over the row of tree 1.
    void DragAcross(int fromRow, int toRow) {
        EditorTree *from = frame->TreeOf(0), *to = frame->TreeOf(1);
        int fx, fy, tx, ty;
        ClientOrigin(*from, &fx, &fy);
        ClientOrigin(*to, &tx, &ty);
        app->MouseDown(from, 4, fromRow * kRow + 3);
        app->MouseMove(from, 20, fromRow * kRow + 8);
        app->MouseUp(from, tx - fx + 6, ty - fy + toRow * kRow + 3);
    }

    UiFrameWindow main;
    std::unique_ptr<LoggingFrame> frame;
    RecordDocument first, second;
};

TEST_F(EditorFrameTest, SingleEditorModeNeverShowsColumnOne) {
    Open(false);
    EXPECT_FALSE(settings->multiEditor);
    frame->EditorOf(1)->SetDocument(&second);
    frame->UpdateLayout();
    // Column 0's editor had no record: it takes column 1's; column 1 shows none.
    EXPECT_EQ(frame->EditorOf(0)->Document(), &second);
    EXPECT_EQ(frame->EditorOf(1)->Document(), nullptr);
    EXPECT_EQ(frame->Splitter().ColumnWidth(1), 0);
    EXPECT_TRUE(frame->Splitter().Locked());
    EXPECT_EQ(frame->ActiveColumn(), 0);
    EXPECT_EQ(frame->ActiveEditor(), frame->EditorOf(0));
    EXPECT_TRUE(frame->IsActiveEditor(frame->EditorOf(0)));
    EXPECT_TRUE(frame->TreeOf(1)->TreeItems().empty());

    settings->multiEditor = true;
    frame->UpdateLayout();
    EXPECT_EQ(frame->Splitter().ColumnWidth(0), 400);
    EXPECT_GT(frame->Splitter().ColumnWidth(1), 390);
    EXPECT_FALSE(frame->Splitter().Locked());
    frame->Move({0, 0, 900, 600});
    EXPECT_EQ(frame->Splitter().ColumnWidth(0), 450);

    frame.reset();
    char value[4];
    ReadProgramZadIviSetting("Editor", "MultiEditor", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "Y");
    frame = std::make_unique<LoggingFrame>();
    EXPECT_TRUE(settings->multiEditor);
}

TEST_F(EditorFrameTest, TheBackgroundSwitchesOnlyOnAModeChange) {
    WriteProgramSetting("Editor", "BackGroundColorNonActive", "200,200,200");
    Open(false);
    frame->EditorOf(0)->SetDocument(&first);
    RecordEditor *editor = frame->EditorOf(0);
    const uint32_t active = editor->backgroundActive;
    EXPECT_EQ(editor->backgroundNonActive, active);  // single mode: always the active colour
    frame->UpdateLayout();                           // a second single layout keeps the saved one
    settings->multiEditor = true;
    frame->UpdateLayout();
    EXPECT_EQ(editor->backgroundNonActive, editor->savedBackgroundNonActive);
    EXPECT_NE(editor->backgroundNonActive, active) << "the configured non-active colour is back";
}

TEST_F(EditorFrameTest, SwitchPresentationGivesEachTreeItsEditorsRecord) {
    Open(true);
    first.libraryCode = "LOCAL";  // no library to ask: the tree stays empty without a request
    first.documentNumber = 0;
    frame->EditorOf(0)->SetDocument(&first);
    settings->editorView = false;
    frame->SwitchPresentation();
    EXPECT_EQ(frame->TreeOf(0)->Library(), "LOCAL");
    EXPECT_EQ(frame->TreeOf(1)->Library(), "");
    EXPECT_EQ(frame->Splitter().GetPane(0, 0), frame->TreeOf(0));
    EXPECT_EQ(frame->Splitter().GetPane(0, 1), frame->TreeOf(1));
    EXPECT_EQ(frame->ViewOfActivePane(), frame->TreeOf(0));
    settings->editorView = true;
    frame->SwitchPresentation();
    EXPECT_EQ(frame->Splitter().GetPane(0, 1), frame->EditorOf(1));
    EXPECT_TRUE(driver->Boxes().empty());
}

TEST_F(EditorFrameTest, ADragAcrossTellsStartOverAndDropInOrder) {
    Open(true);
    ShowTrees();
    driver->ExpectBox("Link the record here?", IDNO);
    DragAcross(0, 0);
    EXPECT_EQ(frame->heard, (std::vector<int>{kMsgTreeDragStart, kMsgTreeDragOver, kMsgTreeDrop}));
    EXPECT_EQ(frame->DragTree(), frame->TreeOf(0));
    EXPECT_EQ(frame->DragItem(), 0);
    EXPECT_TRUE(frame->DragParent().empty());  // the root has no parent

    // The second drag: from the record below the link, whose block becomes the parent.
    frame->heard.clear();
    driver->ExpectBox("Link the record here?", IDNO);
    DragAcross(2, 0);
    EXPECT_EQ(frame->heard.size(), 3u);
    EXPECT_EQ(EditorTree::BlockType(frame->DragParent()), "PARTS");
}

TEST_F(EditorFrameTest, ATreeOfTheInactiveColumnTakesTwoPressesToDrag) {
    Open(true);
    ShowTrees();
    EditorTree *tree = frame->TreeOf(1);
    ASSERT_EQ(frame->ActiveColumn(), 0);
    auto press = [&] {
        app->MouseDown(tree, 4, 3);
        app->MouseMove(tree, 20, 8);
        app->MouseUp(tree, 20, 8);
    };
    press();  // activates column 1; the drag only selects
    EXPECT_EQ(frame->ActiveColumn(), 1);
    EXPECT_EQ(tree->TreeSelection(), 0);
    EXPECT_TRUE(frame->heard.empty());
    press();  // now the active pane's tree: the drag starts (dropped on itself: refused)
    EXPECT_EQ(frame->heard, (std::vector<int>{kMsgTreeDragStart, kMsgTreeDragOver}));
}

TEST_F(EditorFrameTest, DragOverRefusesTheSameTreeAndBeepsElsewhere) {
    Open(true);
    ShowTrees();
    auto &backend = static_cast<HeadlessBackend &>(app->Backend());
    EditorTree *source = frame->TreeOf(0), *target = frame->TreeOf(1);
    frame->OnDragStart(source->Handle(), 2);
    size_t sounds = backend.Sounds().size();
    EXPECT_EQ(frame->OnDragOver(source->Handle(), MakePointParam(5, 3)), 0);
    EXPECT_EQ(backend.Sounds().size(), sounds);  // the own tree: refused without a sound
    EXPECT_EQ(frame->OnDragOver(target->Handle(), MakePointParam(5, 3)), 1);
    EXPECT_EQ(frame->OnDragOver(target->Handle(), MakePointParam(5, 5 * kRow)), 0);  // below the rows
    EXPECT_EQ(backend.Sounds().size(), sounds + 1);
    // Dropped on its own tree by the mouse: asked, refused, no drop.
    frame->heard.clear();
    app->MouseDown(source, 4, 3);
    app->MouseMove(source, 20, 8);
    app->MouseUp(source, 6, kRow + 3);
    EXPECT_EQ(frame->heard, (std::vector<int>{kMsgTreeDragStart, kMsgTreeDragOver}));
}

TEST_F(EditorFrameTest, KeysOfAnotherLibraryAreRefusedBeforeTheQuestion) {
    Open(true);
    ShowTrees();
    frame->TreeOf(1)->Build(*Reply({{0, "X-BIB000000012", "BIB:BIB", "X-BIB - 12", "N"}}));
    frame->OnDragStart(frame->TreeOf(0)->Handle(), 0);
    driver->ExpectBox("another library", IDOK);
    EXPECT_EQ(frame->OnDrop(frame->TreeOf(1)->Handle(), MakePointParam(5, 3)), 0);
    EXPECT_EQ(frame->TreeOf(1)->TreeItems()[0].state & RecordEditorFrame::kDropHighlight, 0);
}

TEST_F(EditorFrameTest, ALeafTargetStandsForItsParent) {
    Open(true);
    ShowTrees();
    frame->OnDragStart(frame->TreeOf(0)->Handle(), 2);
    // Yes: C1503 goes out for the leaf's parent, the title; no Server answers here.
    driver->ExpectBox("Link the record here?", IDYES);
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(frame->OnDrop(frame->TreeOf(1)->Handle(), MakePointParam(5, kRow + 3)), 0);
    const C1503Message &sent = RequestC1503::Instance()->Record().Msg();
    EXPECT_STREQ(sent.dst_library, "L-BIB");
    EXPECT_EQ(sent.dst_doc_number, 12);
    EXPECT_EQ(std::string(sent.dst_type).substr(0, 7), "BIB:BIB");
    EXPECT_EQ(sent.src_doc_number, 21);
    EXPECT_NE(LastRequestResult.error_code, 0);
    EXPECT_EQ(frame->TreeOf(1)->TreeItems().size(), 2u);  // a failure leaves the trees as they were
}

TEST_F(EditorFrameTest, PaneActivationHeightAndFocusReachTheHostAndThePanel) {
    Open(true);
    RecordingHost host;
    frame->SetHost(&host);
    frame->SetSidePanel(&host);
    frame->EditorOf(1)->SetDocument(&second);
    // The user activates column 1: 1345 from the splitter, the record tree kept quiet meanwhile.
    frame->ActivateView(frame->EditorOf(1));
    EXPECT_EQ(frame->ActiveColumn(), 1);
    EXPECT_EQ(frame->EditorOf(1)->paneActive, 1);
    EXPECT_EQ(frame->EditorOf(0)->paneActive, 0);
    EXPECT_EQ(frame->ActiveEditorTree(), frame->TreeOf(1));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"activation off", "title", "activation on"}));
    EXPECT_TRUE(frame->Splitter().HasFocus());
    app->Send(frame.get(), kMsgOtherPaneDeactivated, 0, 0);
    EXPECT_FALSE(frame->Splitter().HasFocus());
    frame->SetFocusHighlight(true, 0);
    EXPECT_TRUE(frame->Splitter().HasFocus());
    int row = -1, column = -1;
    frame->Splitter().GetActivePane(&row, &column);
    EXPECT_EQ(column, 0);

    host.calls.clear();
    app->Send(frame.get(), RecordEditorFrame::kMsgPaneHeight, 240, 0);
    frame->SetActiveColumn(1);
    app->Send(frame.get(), UI_SETFOCUS, 0, 0);  // column 1 holds a record with lines
    frame->SetActiveColumn(0);
    app->Send(frame.get(), UI_SETFOCUS, 0, 0);  // column 0 holds none
    EXPECT_EQ(host.calls, (std::vector<std::string>{"height 240", "notice A record", "title", "notice A none"}));
}

}  // namespace
