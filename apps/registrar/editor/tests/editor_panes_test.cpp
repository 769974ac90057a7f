// The editor's pane stack and the record tree without Server: records opened, listed newest
// first, shown, closed one by one and all at once with a refused question, the new-record
// fields of tagonnew.dat through a field form stand-in, the record tree's 800 ms timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_convert.h"
#include "apps/registrar/record/record_document.h"
#include "client/core/settings.h"
#include "client/shared/trigger_views.h"
#include "client/ui/dialog.h"

namespace {

/// Opens a form for the fields whose tag it is given, and counts what it was asked.
struct FormStandIn : EditorFieldForm {
    std::vector<std::string> withForm, asked;
    bool OpenField(RecordDocument &record) override {
        const std::u16string &line = record.Line(record.FieldStartOf(record.cursorLine));
        std::string tag(line.begin() + 1, line.begin() + 4);
        asked.push_back(tag);
        return std::find(withForm.begin(), withForm.end(), tag) != withForm.end();
    }
};

class EditorPanesTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        settings->currentLibrary = "L-BIB";
        TabFolder("L-BIB");
        main.Create(nullptr, 0, {0, 0, 1200, 900}, "main");
        app->SetMainWindow(&main);
        panes = std::make_unique<EditorPaneStack>();
        panes->SetParentWindow(&main);
        tree = std::make_unique<OpenRecordTree>(panes.get());
        ASSERT_TRUE(tree->CreateTree(&main, 7166, {0, 0, 200, 600}));
        tree->AddTopItems();
    }
    void TearDown() override {
        SetEditorFieldFormFactory(nullptr);
        tree->Destroy();
        tree.reset();
        panes.reset();
        main.Destroy();
        DialogsTest::TearDown();
    }
    /// A local record file in the document folder, opened by name (mode 3).
    RecordDocument *OpenLocal(const std::string &name) {
        std::ofstream(settings->documentFolder + name) << "LDR   00000nam\n24510$$aLocal " << name << "\n";
        if (!panes->OpenDocument(3, name, "", 0)) return nullptr;
        return panes->Records().back().get();
    }
    RecordDocument *OpenNew() {
        if (!panes->OpenDocument(6, "", "", 0)) return nullptr;
        return panes->Records().back().get();
    }
    std::string SelectedCaption() const {
        const int item = tree->TreeSelection();
        return item < 0 ? "" : tree->TreeItems()[size_t(item)].text;
    }

    UiFrameWindow main;
    std::unique_ptr<EditorPaneStack> panes;
    std::unique_ptr<OpenRecordTree> tree;
};

TEST_F(EditorPanesTest, RecordsListedNewestFirstAndClosedWithTheirNeighbourSelected) {
    RecordDocument *a = OpenNew();
    RecordDocument *b = OpenNew();
    RecordDocument *c = OpenNew();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(tree->ListedRecords(), (std::vector<RecordDocument *>{c, b, a}));
    EXPECT_EQ(tree->SelectedRecord(), c);
    // Every new record is unsaved only once it changes: these close without a question.
    for (RecordDocument *r : {a, b, c}) r->savedFlag = true;
    // The middle one: its next sibling (the older record) is selected.
    ASSERT_EQ(tree->CloseRecordItem(b, true), 1);
    EXPECT_EQ(tree->ListedRecords(), (std::vector<RecordDocument *>{c, a}));
    EXPECT_EQ(tree->SelectedRecord(), a);
    EXPECT_EQ(panes->GetActiveDocument(), a);
    // The last sibling: the one before it.
    ASSERT_EQ(tree->CloseRecordItem(a, true), 1);
    EXPECT_EQ(tree->SelectedRecord(), c);
    // The only one: Navigate; slot 0 active and both editors empty.
    ASSERT_EQ(tree->CloseRecordItem(c, true), 1);
    EXPECT_EQ(tree->SelectedRecord(), nullptr);
    EXPECT_EQ(tree->GetSelectedData(), OpenRecordTree::kNavigate);
    EXPECT_TRUE(panes->Records().empty());
    EXPECT_EQ(panes->GetActiveSlot(), 0);
    EXPECT_EQ(panes->Frame()->EditorOf(0)->Document(), nullptr);
    EXPECT_EQ(panes->Frame()->EditorOf(1)->Document(), nullptr);
}

// Opening the Navigate item selects its first record, the newest; opening it again while open,
// or another item, moves nothing.
TEST_F(EditorPanesTest, OpeningTheNavigateItemSelectsItsFirstRecord) {
    RecordDocument *a = OpenNew();
    RecordDocument *b = OpenNew();
    ASSERT_TRUE(a && b);
    const int navigate = 0;
    ASSERT_EQ(tree->ItemCommand(navigate), OpenRecordTree::kNavigate);
    tree->SelectItem(navigate);
    ASSERT_EQ(tree->SelectedRecord(), nullptr);
    UiTreeItem closed = tree->TreeItems()[navigate];
    closed.expanded = false;
    tree->SetTreeItem(navigate, closed);
    app->ExpandTreeItem(tree.get(), navigate);
    EXPECT_TRUE(tree->TreeItems()[navigate].expanded);
    EXPECT_EQ(tree->SelectedRecord(), b);
    EXPECT_EQ(panes->GetActiveDocument(), b);
    tree->SelectItem(navigate);
    app->ExpandTreeItem(tree.get(), navigate);
    EXPECT_EQ(tree->SelectedRecord(), nullptr) << "already open";
}

TEST_F(EditorPanesTest, AFailingLoadLeavesTheListUnchanged) {
    RecordDocument *a = OpenNew();
    ASSERT_NE(a, nullptr);
    driver->ExpectBox("cannot be opened", IDOK);
    EXPECT_EQ(panes->OpenDocument(3, "MISSING.MRC", "", 0), 0);
    ASSERT_EQ(panes->Records().size(), 1u);
    EXPECT_EQ(panes->Records()[0].get(), a);
    EXPECT_EQ(tree->ListedRecords(), std::vector<RecordDocument *>{a});
    EXPECT_TRUE(panes->HoldsRecord(a));
}

TEST_F(EditorPanesTest, LocalRecordsAreFoundByKeyAndByPath) {
    RecordDocument *local = OpenLocal("FOUND.MRC");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(panes->IsFileOpen(local->DocumentPath()), 1);
    std::string upper = local->DocumentPath();
    for (char &ch : upper) ch = char(std::toupper((unsigned char)ch));
    EXPECT_EQ(panes->IsFileOpen(upper), 1);
    EXPECT_EQ(panes->IsFileOpen(settings->documentFolder + "OTHER.MRC"), 0);
    EXPECT_EQ(panes->FindByKey("L-BIB", 99), nullptr);
    RecordDocument *found = local;
    EXPECT_EQ(panes->FindDocument("L-BIB", 99, &found), 0);
    EXPECT_EQ(found, nullptr);
}

TEST_F(EditorPanesTest, ARecordShownInTheOtherSlotSwitchesTheSlot) {
    settings->multiEditor = true;
    RecordDocument *a = OpenNew();
    ASSERT_NE(a, nullptr);
    RecordEditorFrame &frame = *panes->Frame();
    frame.UpdateLayout();
    frame.SetActiveColumn(1);
    RecordDocument *b = OpenNew();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(panes->SlotOf(b), 1);
    EXPECT_EQ(frame.EditorOf(0)->Document(), a);
    panes->ActivateDocument(a);
    EXPECT_EQ(panes->GetActiveSlot(), 0);
    EXPECT_EQ(frame.EditorOf(1)->Document(), b);
}

TEST_F(EditorPanesTest, CloseAllStopsAtARefusedQuestionWithThatRecordSelected) {
    RecordDocument *a = OpenNew();
    RecordDocument *b = OpenNew();
    RecordDocument *c = OpenNew();
    ASSERT_TRUE(a && b && c);
    a->savedFlag = c->savedFlag = true;
    b->savedFlag = false;
    driver->ExpectBox("is not saved", IDCANCEL);
    EXPECT_EQ(panes->AnyUnsaved(), 1);
    driver->ExpectBox("is not saved", IDCANCEL);
    EXPECT_EQ(panes->CloseAllDocuments(), 0);
    // c went first; b refused; a stays.
    EXPECT_EQ(tree->ListedRecords(), (std::vector<RecordDocument *>{b, a}));
    EXPECT_EQ(tree->SelectedRecord(), b);
    EXPECT_EQ(panes->GetActiveDocument(), b);
    EXPECT_TRUE(panes->Frame()->IsActiveEditor(panes->GetActiveEditor()));
    // Answered with OK the local copy is saved and everything closes.
    driver->ExpectBox("is not saved", IDOK);
    EXPECT_EQ(panes->CloseAllDocuments(), 1);
    EXPECT_TRUE(panes->Records().empty());
    EXPECT_EQ(panes->AnyUnsaved(), 0);
}

TEST_F(EditorPanesTest, ANewRecordGetsTheFieldsOfTagonnewOneByOne) {
    WriteTab("L-BIB", "tagonnew.dat", "C245  a\nC260  a\nC300  a\n");
    WriteTab("L-BIB", "260_XX.ENG", "a screen form of 260\n");  // only 260 has a form
    LoadLibrary("L-BIB");
    auto *form = new FormStandIn;
    form->withForm = {"LDR", "260"};
    SetEditorFieldFormFactory([form] { return std::unique_ptr<EditorFieldForm>(form); });
    RecordDocument *record = OpenNew();
    ASSERT_NE(record, nullptr);
    // The blank leader opens its form first.
    EXPECT_EQ(form->asked, std::vector<std::string>{"LDR"});
    EXPECT_TRUE(record->newFieldsPending);
    const int before = record->LineCount();
    panes->CloseFieldForm(1);
    // 245 has no form: appended, and 260 follows, whose form opens and waits.
    EXPECT_EQ(record->LineCount(), before + 2);
    EXPECT_EQ(panes->NewFieldIndex(), 2);
    EXPECT_TRUE(record->formOpen);
    panes->CloseFieldForm(1);
    EXPECT_EQ(record->LineCount(), before + 3);
    EXPECT_FALSE(record->newFieldsPending);
    EXPECT_EQ(panes->NewFieldIndex(), 0);
    std::vector<std::string> tags;
    for (int i = before; i < record->LineCount(); ++i)
        tags.emplace_back(record->Line(i).begin() + 1, record->Line(i).begin() + 4);
    EXPECT_EQ(tags, (std::vector<std::string>{"245", "260", "300"}));
}

TEST_F(EditorPanesTest, SelectingTheSelectedRecordRefreshesAtOnceAnotherAfter800Ms) {
    RecordDocument *a = OpenNew();
    RecordDocument *b = OpenNew();
    ASSERT_TRUE(a && b);
    const int start = tree->NavigationRefreshes();
    tree->SelectRecord(b);  // b is selected already
    EXPECT_EQ(tree->NavigationRefreshes(), start + 1);
    tree->SelectRecordDeferred(a);
    EXPECT_EQ(tree->SelectedRecord(), a);
    tree->SelectRecordDeferred(a);  // selected now: the timer
    app->AdvanceClock(OpenRecordTree::kDeferMs - 1);
    EXPECT_EQ(tree->NavigationRefreshes(), start + 1);
    tree->SelectRecordDeferred(a);  // restarted
    app->AdvanceClock(OpenRecordTree::kDeferMs - 1);
    EXPECT_EQ(tree->NavigationRefreshes(), start + 1);
    app->AdvanceClock(1);
    EXPECT_EQ(tree->NavigationRefreshes(), start + 2);
}

// A record the pane stack closes itself leaves the tree with it: no item names it, and a
// rebuild of the tree reads only the records that are still open.
TEST_F(EditorPanesTest, ARecordClosedByThePaneStackLeavesTheTree) {
    RecordDocument *a = OpenNew();
    RecordDocument *b = OpenNew();
    ASSERT_TRUE(a && b);
    tree->SelectRecord(b);
    panes->CloseDocument(b);
    EXPECT_EQ(tree->ListedRecords(), std::vector<RecordDocument *>{a});
    EXPECT_EQ(tree->SelectedRecord(), nullptr);
    tree->SelectFirstRecord();
    EXPECT_EQ(tree->SelectedRecord(), a);
    EXPECT_EQ(tree->FindRecordItem(a) >= 0, true);
}

TEST_F(EditorPanesTest, TheFocusCycleBetweenTheViews) {
    UiWindow navigation;
    navigation.Create(&main, 7170, {0, 600, 200, 200});
    panes->SetNavigationTree(&navigation);
    EXPECT_EQ(panes->NextFocusView(&navigation), nullptr) << "no frame yet";
    RecordDocument *a = OpenNew();
    ASSERT_NE(a, nullptr);
    RecordEditorFrame &frame = *panes->Frame();
    UiWindow *first = frame.EditorOf(0), *second = frame.EditorOf(1);
    struct Case {
        bool split, formInSecond;
        UiWindow *from;
        UiWindow *next, *prev;
    } cases[] = {
        {false, false, &navigation, first, nullptr},
        {false, false, first, nullptr, nullptr},
        {true, false, &navigation, first, nullptr},
        {true, false, first, second, nullptr},
        {true, false, second, nullptr, first},
        {true, true, &navigation, second, nullptr},
        {true, true, second, nullptr, nullptr},
    };
    RecordDocument other;
    other.InsertLine(u"LLDR   ", 0);
    for (const Case &c : cases) {
        settings->multiEditor = c.split;
        other.formOpen = c.formInSecond;
        frame.EditorOf(1)->SetDocument(c.formInSecond ? &other : nullptr);
        EXPECT_EQ(panes->NextFocusView(c.from), c.next) << c.split << c.formInSecond;
        EXPECT_EQ(panes->PrevFocusView(c.from), c.prev) << c.split << c.formInSecond;
    }
    frame.EditorOf(1)->SetDocument(nullptr);
    // From the side panel back to the second view.
    settings->multiEditor = true;
    app->SetFocus(panes->SidePanel());
    EXPECT_EQ(panes->PrevFocusView(panes->SidePanel()), second);
    navigation.Destroy();
}

// NEW_CURRENT copies the active record through its local file into a new record of the library
// [Library] DuplicateRecord names; a name no library has refuses the copy and keeps the list.
TEST_F(EditorPanesTest, DuplicatingTheActiveRecordFollowsDuplicateRecord) {
    RecordDocument *a = OpenLocal("DUP.MRC");
    ASSERT_NE(a, nullptr);
    a->savedFlag = true;
    ASSERT_EQ(WriteProgramSetting("Library", "DuplicateRecord", "xyz"), 1);
    driver->ExpectBox("The library XYZ is not in library.ini.", IDOK);
    EXPECT_EQ(panes->DuplicateActiveRecord(), 0);
    ASSERT_EQ(panes->Records().size(), 1u);
    EXPECT_EQ(panes->GetActiveDocument(), a);
    EXPECT_EQ(tree->SelectedRecord(), a);

    ASSERT_EQ(WriteProgramSetting("Library", "DuplicateRecord", "home"), 1);
    EXPECT_EQ(panes->DuplicateActiveRecord(), 1);
    ASSERT_EQ(panes->Records().size(), 2u);
    RecordDocument *copy = panes->Records().back().get();
    EXPECT_EQ(tree->SelectedRecord(), copy);
    EXPECT_EQ(copy->libraryCode, "L-BIB");
    EXPECT_NE(copy->localFileName, a->localFileName);
    ASSERT_EQ(copy->LineCount(), a->LineCount());
    for (int i = 0; i < a->LineCount(); ++i) EXPECT_EQ(copy->Line(i), a->Line(i)) << i;
    WriteProgramSetting("Library", "DuplicateRecord", "");
}

// The record page's triggers list is made when its entry is first shown; the library of 1142
// reaches it before and after.
TEST_F(EditorPanesTest, TheTriggersListTakesTheLibrary) {
    panes->SetTriggersLibrary("L-BIB");
    EXPECT_EQ(panes->TriggersView(), nullptr);
    panes->ShowTriggersPane(EditorPaneStack::kTriggersEntry);
    ASSERT_NE(panes->TriggersView(), nullptr);
    EXPECT_EQ(panes->TriggersView()->Library(), "L-BIB");
    panes->SetTriggersLibrary("L-ITM");
    EXPECT_EQ(panes->TriggersView()->Library(), "L-ITM");
    TriggersList *made = panes->TriggersView();
    panes->ShowTriggersPane(EditorPaneStack::kTriggersEntry);
    EXPECT_EQ(panes->TriggersView(), made);
}

TEST_F(EditorPanesTest, AChosenItemShowsOrHidesTheEditorArea) {
    std::vector<bool> area;
    tree->SetEditorAreaHandler([&](bool show) { area.push_back(show); });
    RecordDocument *a = OpenNew();
    ASSERT_NE(a, nullptr);
    settings->editorView = false;  // the records shown as trees
    const int start = tree->NavigationRefreshes();
    app->Send(tree.get(), kMsgCommandSelected, 0, 0);
    EXPECT_EQ(area, std::vector<bool>{true});
    EXPECT_TRUE(settings->editorView) << "back to the editors";
    // Navigate chosen before the timer ran: hidden, and the pending refresh dropped.
    tree->SelectFirstRecord();
    tree->SetTreeSelection(0);
    app->Send(tree.get(), kMsgCommandSelected, 0, 0);
    EXPECT_EQ(area, (std::vector<bool>{true, false}));
    app->AdvanceClock(OpenRecordTree::kDeferMs);
    EXPECT_EQ(tree->NavigationRefreshes(), start);
}

} // namespace

namespace {

// The Convert entry makes the conversion form and its record pane once, both knowing the stack.
TEST_F(EditorPanesTest, TheConvertEntryShowsTheConversionPanes) {
    panes->Load(EditorPaneStack::kEntries, EditorPaneStack::kSection);
    panes->ShowConvertPanes(EditorPaneStack::kConvertEntry);
    RecordConvert *convert = panes->ConvertPane();
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(panes->ConvertExpandPane(), nullptr);
    EXPECT_TRUE(convert->Exists());
    EXPECT_EQ(panes->Entries()[EditorPaneStack::kConvertEntry].view, convert);
    EXPECT_EQ(panes->Entries()[EditorPaneStack::kConvertEntry].companion, panes->ConvertExpandPane());
    panes->ShowConvertPanes(EditorPaneStack::kConvertEntry);
    EXPECT_EQ(panes->ConvertPane(), convert);
}

} // namespace
