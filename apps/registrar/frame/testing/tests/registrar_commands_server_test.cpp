// Registrar's frame commands against the real Server on the demo runtime: opening a record by
// its decision table, the commands handed to the editor, the close check, the off-line switch,
// the temporary documents, the sibling requests from a second process and the focus order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "apps/registrar/trees/testing/tests/linked_titles_support.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/search_requests.h"
#include "client/search/brief_view.h"
#include "client/search/search_panes.h"
#include "client/startup/siblings.h"
#include "client/ui/menu.h"
#include "client/ui/test_driver.h"
#include "server/foundation/dat.h"

namespace fs = std::filesystem;
extern char **environ;

namespace {

using namespace registrar_cmd;

time_t g_now = 0;

class RegistrarCommands : public RegistrarServerTest {
public:
    static void SetUpTestSuite() { StartSuite("commands"); }
    static void TearDownTestSuite() { StopSuite(); }

protected:
    void TearDown() override {
        DAT_SetClock(nullptr);
        FailCheckCataloguing(false);
        RegistrarFrameTest::TearDown();
        ::setenv("OffLine", "N", 1);
    }
    std::vector<RecordDocument *> Listed() { return frame->Records()->ListedRecords(); }
    RecordDocument *Open(int32_t number, int lower = 0) {
        frame->OpenRecord(RegistrarMainFrame::kOpenKindNumber, "", "L-BIB", number, lower);
        return frame->RecordPanes()->GetActiveDocument();
    }
    static int32_t NumberOf(RecordDocument *record) {
        std::string library;
        int32_t number = 0;
        record->GetKey(library, number);
        return number;
    }
};

// The decision table of OpenRecord for a record already open: not catalogued since (as Server
// always answers) only selects the copy; when the question fails (counted as catalogued since)
// a saved copy is closed and read anew, an unsaved one asks "DocumentLastCat": Yes keeps it as
// a new local record beside the record read anew, No selects it. The lower-page flag brings the
// holdings page forward.
TEST_F(RegistrarCommands, OpenRecordByItsDecisionTable) {
    ASSERT_TRUE(StartFrame());
    RecordDocument *first = Open(1);
    ASSERT_NE(first, nullptr) << LastRequestResult.error_text;
    EXPECT_EQ(Listed(), std::vector<RecordDocument *>{first});
    EXPECT_EQ(frame->Records()->SelectedRecord(), first);
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kRecordPage);
    EXPECT_EQ(app->Focus(), frame->GetActiveEditor()) << "the editor activated";

    // Another record opened, then record 1 asked for again: only selected.
    RecordDocument *second = Open(2);
    ASSERT_NE(second, first);
    int loads = CountSent("C0202"), checks = CountSent("C0203");
    EXPECT_EQ(Open(1), first);
    EXPECT_EQ(CountSent("C0202"), loads) << "not read again";
    EXPECT_EQ(CountSent("C0203"), checks + 1) << "the cataloguing question";
    EXPECT_EQ(frame->Records()->SelectedRecord(), first);
    EXPECT_EQ(Listed().size(), 2u);

    FailCheckCataloguing(true);
    // Unsaved, "DocumentLastCat" answered No: the copy is selected, nothing read. The failed
    // question is shown each time.
    first->savedFlag = false;
    driver->ExpectBox("Error Code: -1", IDOK);
    driver->ExpectBox("catalogued again", IDNO);
    frame->Records()->SelectRecord(second);
    EXPECT_EQ(Open(1), first);
    EXPECT_EQ(CountSent("C0202"), loads);
    // Answered Yes: the copy stays as a new local record, the record is read anew.
    driver->ExpectBox("Error Code: -1", IDOK);
    driver->ExpectBox("catalogued again", IDYES);
    RecordDocument *fresh = Open(1);
    ASSERT_NE(fresh, first);
    EXPECT_EQ(CountSent("C0202"), loads + 1);
    EXPECT_EQ(NumberOf(first), 0) << "the old copy lost its number";
    EXPECT_EQ(NumberOf(fresh), 1);
    EXPECT_EQ(Listed(), (std::vector<RecordDocument *>{fresh, second, first}));
    // Saved from this editor: the copy closed without a question and read anew.
    fresh->savedFlag = true;
    driver->ExpectBox("Error Code: -1", IDOK);
    RecordDocument *again = Open(1);
    EXPECT_EQ(CountSent("C0202"), loads + 2);
    ASSERT_EQ(Listed().size(), 3u);
    EXPECT_EQ(Listed().front(), again);
    EXPECT_EQ(NumberOf(again), 1);
    FailCheckCataloguing(false);

    // The lower-page flag: the holdings page of the record shown.
    RecordDocument *held = Open(3, 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(frame->RecordPanes()->SidePanel()->SelectedTab(), RecordEditorSidePanel::kHoldingsTab);
    frame->Records()->SelectRecord(again);
    frame->RecordPanes()->SidePanel()->Notify('M', nullptr, 0);
    Open(3, 1);
    EXPECT_EQ(frame->RecordPanes()->SidePanel()->SelectedTab(), RecordEditorSidePanel::kHoldingsTab)
        << "also for the open copy";
    // Records are closed without questions at the end.
    for (RecordDocument *record : Listed()) record->savedFlag = true;
}

// The commands handed to the editor go to the visible editor (CHECK_DOC fills the side panel's
// messages); the close check (1337) and AnyUnsaved agree; CLOSE_ALL_RECORDS empties the tree.
TEST_F(RegistrarCommands, EditorCommandsTheCloseCheckAndCloseAll) {
    ASSERT_TRUE(StartFrame());
    EXPECT_FALSE(frame->CommandState(34047).enabled) << "no editor";
    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(frame->EditorAvailable(1));
    EXPECT_TRUE(frame->EditorAvailable(0));
    ASSERT_TRUE(frame->CommandState(34047).enabled);
    record->InsertLine(u"L999  aodd", record->LineCount());
    Send(34047);
    app->AdvanceClock(RecordEditorSidePanel::kRefreshMs);
    EXPECT_EQ(frame->RecordPanes()->SidePanel()->SelectedTab(), RecordEditorSidePanel::kMessagesTab);
    EXPECT_FALSE(frame->RecordPanes()->SidePanel()->MessageLines().empty());
    // On another page no editor command is possible.
    Send(kSwitchItems);
    EXPECT_FALSE(frame->EditorAvailable(0));
    EXPECT_FALSE(frame->CommandState(34047).enabled);
    Send(kSwitchRecord);

    // The record changed: the close check asks, Cancel vetoes the close.
    record->savedFlag = false;
    driver->ExpectBox("is not saved", IDCANCEL);
    EXPECT_EQ(frame->RecordPanes()->AnyUnsaved(), 1);
    driver->ExpectBox("is not saved", IDCANCEL);
    EXPECT_EQ(app->Send(frame.get(), kMsgCloseVeto), 1);
    record->savedFlag = true;
    EXPECT_EQ(frame->RecordPanes()->AnyUnsaved(), 0);
    EXPECT_EQ(app->Send(frame.get(), kMsgCloseVeto), 0);

    // EDITOR_VIEW shows the trees (checked), CLOSE_ALL_RECORDS brings the editors back.
    EXPECT_TRUE(frame->CommandState(kEditorView).enabled);
    Send(kEditorView);
    EXPECT_FALSE(frame->Settings().editorView);
    EXPECT_TRUE(frame->CommandState(kEditorView).checked);
    Send(kCloseAllRecords);
    EXPECT_TRUE(frame->Settings().editorView);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(frame->Records()->GetSelectedData(), OpenRecordTree::kNavigate);
    EXPECT_FALSE(frame->CommandState(kCloseAllRecords).enabled);
}

// DEL_DOC: the active editor deletes its record on Server; No, or a deletion the check refuses,
// leaves the record open without its deletion mark: other records link to demo record 1, so
// Server's deletion check names that (an error: its dialog offers only Cancel). A copy nothing
// links to is deleted and its record closed.
TEST_F(RegistrarCommands, DelDocClosesTheRecordOnlyWhenDeleted) {
    ASSERT_TRUE(StartFrame());
    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(frame->CommandState(kDelDoc).enabled);
    ASSERT_EQ(Listed().size(), 1u);
    auto marks = [&] {
        int n = 0;
        for (int i = 0; i < record->LineCount(); ++i) n += record->Line(i).compare(1, 3, u"DEL") == 0;
        return n;
    };
    driver->ExpectBox("Delete record 1", IDNO);
    Send(kDelDoc);
    ASSERT_EQ(Listed().size(), 1u);
    driver->ExpectBox("Delete record 1", IDYES);
    driver->OnNextModal([](UiTestDriver &d) {
        EXPECT_TRUE(d.Control(IDOK) == nullptr || !d.Control(IDOK)->Visible());
        d.Press(IDCANCEL);
    });
    Send(kDelDoc);
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(marks(), 0);

    // The record stored anew as a copy (a possible duplicate: stored in spite of the warning).
    record->ClearDocNumber();
    record->ClearCatLines();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    ASSERT_EQ(record->UpdateOnServer(), 1) << LastRequestResult.error_text;
    const int32_t copy = NumberOf(record);
    ASSERT_GT(copy, 1);
    driver->ExpectBox("Delete record " + std::to_string(copy), IDYES);
    Send(kDelDoc);
    EXPECT_TRUE(Listed().empty());
    RequestResult out;
    RequestC0202::Instance()->Send(out, "L-BIB", copy, false);
    EXPECT_STREQ(out.error_text, "No such record or entry");
    EXPECT_TRUE(driver->Unmet().empty());
}

// OPAC: a record with changes not stored asks first; Yes shows the stored record in the search
// views as a one-record set on the search page. A stored record goes there without a question.
TEST_F(RegistrarCommands, OpacShowsTheRecordInTheSearchViews) {
    std::string name = "Catalogue";
    name.resize(27, ' ');
    std::ofstream(BuildInstallCommonPath({"tab", "SearBase.dat"}), std::ios::binary) << name << "L-BIB\r\n";
    ASSERT_TRUE(StartFrame());
    SearchPanes *search = SearchPanesOf(frame.get());
    ASSERT_NE(search, nullptr);
    // The search views find the frame as the interface's main window.
    app->SetMainWindow(frame.get());
    auto shown = [&]() -> std::vector<int32_t> {
        if (!search->Brief()) return {};
        const SearchSetInfo &set = search->Brief()->Set();
        RequestResult out;
        RequestC1010 &sets = *RequestC1010::Instance();
        sets.GetSet(out, set.library, set.set_number, 1);
        if (out.error_code != 0) return {};
        return sets.DocNumbers();
    };
    RecordDocument *record = Open(2);
    ASSERT_NE(record, nullptr);
    record->savedFlag = false;
    driver->ExpectBox("has changes not stored on the server", IDYES);
    Send(RecordEditor::kOpac);
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kSearchPage);
    EXPECT_EQ(shown(), std::vector<int32_t>{2});

    Send(kSwitchRecord);
    ASSERT_NE(Open(3), nullptr);
    Listed().front()->savedFlag = true;
    Send(RecordEditor::kOpac);
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kSearchPage);
    EXPECT_EQ(shown(), std::vector<int32_t>{3});
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
    for (RecordDocument *open : Listed()) open->savedFlag = true;
}

// OFFLINE toggles the environment: the next record asked for answers -96 without a request.
TEST_F(RegistrarCommands, OfflineTogglesTheEnvironment) {
    ASSERT_TRUE(StartFrame());
    ASSERT_FALSE(frame->Settings().offline);
    EXPECT_FALSE(frame->CommandState(kOffline).checked);
    Send(kOffline);
    EXPECT_TRUE(frame->Settings().offline);
    EXPECT_STREQ(std::getenv("OffLine"), "Y");
    EXPECT_TRUE(frame->CommandState(kOffline).checked);
    int sent = CountSent("C0202");
    driver->ExpectBox("", IDOK);
    Open(1);
    EXPECT_EQ(LastRequestResult.error_code, -96);
    EXPECT_EQ(CountSent("C0202"), sent) << "nothing reached Server";
    EXPECT_TRUE(Listed().empty());
    Send(kOffline);
    EXPECT_STREQ(std::getenv("OffLine"), "N");
    EXPECT_NE(Open(1), nullptr);
    for (RecordDocument *record : Listed()) record->savedFlag = true;
}

// PANE_FULL_SCREEN from the editor maximises its row and disables the layout toggles; a record
// opened from a search view leaves it. The search views' second mode shows the items: of the
// administrative record itself, or not at all without an administrative library.
TEST_F(RegistrarCommands, TheMaximisedLayoutAndTheSearchViewsRecords) {
    ASSERT_TRUE(StartFrame());
    ASSERT_NE(Open(1), nullptr);
    EXPECT_TRUE(frame->CommandState(kEditorMode).enabled);
    frame->ActivateEditor(frame->GetActiveEditor());
    Send(kPaneFullScreen);
    EXPECT_EQ(frame->PaneLayoutState(), 1);
    EXPECT_FALSE(frame->CommandState(kEditorMode).enabled);
    EXPECT_FALSE(frame->CommandState(kEditorView).enabled);
    std::string where = "L-BIBL-BIB";
    frame->OpenSearchRecord(where.data(), "2", 0);
    EXPECT_EQ(frame->PaneLayoutState(), 0);
    ASSERT_EQ(Listed().size(), 2u);
    EXPECT_EQ(NumberOf(Listed().front()), 2);

    ASSERT_EQ(frame->Item().Find("L-BIB", 0, 0, "30001000000002"), 0);
    const int32_t adm = frame->Item().ItemRecordNumber();
    frame->Item().Reset();
    frame->OpenSearchRecord(where.data(), std::to_string(adm), 1);
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kItemPage);
    EXPECT_EQ(frame->Item().ItemRecordNumber(), adm);
    frame->Settings().admLibrary.clear();
    driver->ExpectBox("No administrative library", IDOK);
    frame->OpenSearchRecord(where.data(), "2", 1);
    for (RecordDocument *record : Listed()) record->savedFlag = true;
}

// [Editor] DeleteTempDocumentsInterval "2": at start-up a temporary document modified 2 days and
// 1 second ago goes, one of exactly 2 days stays, a read-only one and a link stay, other names
// stay. DEL_TEMP_DOC answered No deletes nothing; Yes deletes every temporary document, read-only
// ones too, but never follows a link.
TEST_F(RegistrarCommands, TemporaryDocumentsCleanedAndDeleted) {
    const std::string folder = BuildDataProgramPath({"doc", ""});
    fs::create_directories(folder);
    for (const auto &entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    const std::string outside = folder + "../outside.mrc";
    g_now = 1800000000;
    DAT_SetClock([] { return g_now; });
    const int64_t day = 86400;
    auto make = [&](const std::string &name, int64_t age) {
        std::ofstream(folder + name) << "x\n";
        struct timespec times[2] = {{g_now - age, 0}, {g_now - age, 0}};
        utimensat(AT_FDCWD, (folder + name).c_str(), times, 0);
    };
    make("NEW001.MRC", 2 * day + 1);
    make("NEW002.MRC", 2 * day);
    make("new003.mrc", 3 * day);
    make("NEW004.MRC", 3 * day);
    ::chmod((folder + "NEW004.MRC").c_str(), 0444);
    make("OTHER.MRC", 3 * day);
    std::ofstream(outside) << "keep\n";
    fs::create_symlink(outside, folder + "NEW005.MRC");
    WriteRegistrarIni("N", "[Editor]\nDeleteTempDocumentsInterval=2\n");
    ASSERT_TRUE(StartFrame());
    auto present = [&](const char *name) { return fs::exists(fs::symlink_status(folder + name)); };
    EXPECT_FALSE(present("NEW001.MRC"));
    EXPECT_TRUE(present("NEW002.MRC")) << "exactly 2 days";
    EXPECT_FALSE(present("new003.mrc"));
    EXPECT_TRUE(present("NEW004.MRC")) << "read-only";
    EXPECT_TRUE(present("OTHER.MRC"));
    EXPECT_TRUE(present("NEW005.MRC")) << "a link";

    driver->ExpectBox("Delete every new local record", IDNO);
    Send(kDelTempDoc);
    EXPECT_TRUE(present("NEW002.MRC"));
    EXPECT_TRUE(present("NEW004.MRC"));
    driver->ExpectBox("Delete every new local record", IDYES);
    Send(kDelTempDoc);
    EXPECT_FALSE(present("NEW002.MRC"));
    EXPECT_FALSE(present("NEW004.MRC")) << "read-only, deleted by the command";
    EXPECT_TRUE(present("OTHER.MRC"));
    EXPECT_TRUE(present("NEW005.MRC")) << "a link is never followed";
    EXPECT_TRUE(fs::exists(outside));
    fs::remove(folder + "NEW005.MRC");
    fs::remove(outside);
}

// Sibling commands from a second client process of the installation over the per-user socket.
class RegistrarSiblings : public RegistrarCommands {
protected:
    // The sender copied into the installation's apps folder, as the receiver asks of a peer.
    void SetUp() override {
        RegistrarCommands::SetUp();
        sender = InstallRoot() + "/apps/sender/bin/sender";
        fs::create_directories(fs::path(sender).parent_path());
        fs::copy_file(KV_SIBLING_SENDER, sender, fs::copy_options::overwrite_existing);
    }
    // Sends the command from the other process while this one serves the socket; its answer.
    int SendFromPeer(SiblingReceiver &receiver, int command, const std::string &text) {
        int out[2];
        if (::pipe(out) != 0) return -100;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string c = std::to_string(command), t = text, s = "send", p = "2";
        char *argv[] = {sender.data(), s.data(), p.data(), c.data(), t.data(), nullptr};
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, sender.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            return -100;
        }
        int status = 0;
        // Served until the sender has its answer and ends (a generous bound).
        for (int i = 0; i < 600 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) receiver.Serve(100);
        std::string answer;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) answer.append(buffer, size_t(n));
        ::close(out[0]);
        return answer.empty() ? -100 : std::atoi(answer.c_str());
    }
    std::string sender;
};

// 13 opens the record with its lower page after bringing the window forward; 21 shows the items
// at the sequence; 23 without an administrative library answers -5; 99 and a malformed number
// answer -3 and post nothing; a command while the frame is busy answers -4.
TEST_F(RegistrarSiblings, CommandsFromASecondProcess) {
    ASSERT_TRUE(StartFrame());
    SiblingReceiver receiver(2);
    ASSERT_TRUE(receiver.Listening());
    frame->AttachReceiver(receiver);
    frame->SetMinimised(true);
    Send(kSwitchSearch);

    EXPECT_EQ(SendFromPeer(receiver, 13, "000000003,L-BIB,Y"), 0);
    EXPECT_TRUE(Listed().empty()) << "run after the answer";
    app->RunUntilIdle();
    EXPECT_FALSE(frame->Minimised()) << "the window brought forward";
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(NumberOf(Listed()[0]), 3);
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kRecordPage);
    EXPECT_EQ(frame->RecordPanes()->SidePanel()->SelectedTab(), RecordEditorSidePanel::kHoldingsTab);

    // The demo item's administrative record and sequence, then 21 with them.
    ASSERT_EQ(frame->Item().Find("L-BIB", 0, 0, "30001000000002"), 0);
    const int32_t adm = frame->Item().ItemRecordNumber(), sequence = frame->Item().ItemSequence();
    frame->Item().Reset();
    char text[32];
    std::snprintf(text, sizeof text, "L-BIB,%09d,%06d", adm, sequence);
    EXPECT_EQ(SendFromPeer(receiver, 21, text), 0);
    app->RunUntilIdle();
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kItemPage);
    EXPECT_EQ(frame->Item().ItemRecordNumber(), adm);
    EXPECT_EQ(frame->Item().ItemSequence(), sequence);

    size_t posted = app->PendingCount();
    EXPECT_EQ(SendFromPeer(receiver, 99, "000000003,L-BIB,Y"), kSiblingFailed);
    EXPECT_EQ(SendFromPeer(receiver, 13, "00000003X,L-BIB,Y"), kSiblingFailed);
    EXPECT_EQ(SendFromPeer(receiver, 13, "3,L-BIB,Y"), kSiblingFailed);
    EXPECT_EQ(app->PendingCount(), posted) << "nothing posted";
    frame->Settings().admLibrary.clear();
    EXPECT_EQ(SendFromPeer(receiver, 23, "L-BIB,000000003"), -5);
    frame->SetBusy(1);
    EXPECT_EQ(SendFromPeer(receiver, 13, "000000003,L-BIB,N"), kSiblingBusy);
    frame->SetBusy(0);
    EXPECT_EQ(app->PendingCount(), posted);
    for (RecordDocument *record : Listed()) record->savedFlag = true;
}

// The focus order of the record page: Tab from the record bar's field to the item field, the
// navigation tree, the editor, the side panel and back to the first field; Shift+Tab the other
// way round. Minimised and restored, the frame gives the focus back to the editor.
TEST_F(RegistrarCommands, TheFocusOrderAndItsRestore) {
    ASSERT_TRUE(StartFrame());
    ASSERT_NE(Open(1), nullptr);
    UiWindow *number = frame->RecordToolBar()->NumberField(), *item = frame->ItemToolBar()->ItemField();
    UiWindow *editor = frame->GetActiveEditor(), *side = frame->RecordPanes()->SidePanel();
    auto within = [&](UiWindow *ancestor) {
        for (UiWindow *w = app->Focus(); w; w = w->Parent())
            if (w == ancestor) return true;
        return false;
    };
    const std::vector<UiWindow *> cycle = {number, item, &frame->NavigationTree(), editor, side};
    app->SetFocus(number);
    for (size_t i = 1; i <= cycle.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame->FocusNextPane(), 1);
        EXPECT_TRUE(within(cycle[i % cycle.size()])) << (app->Focus() ? std::to_string(app->Focus()->Id()) + " " + typeid(*app->Focus()).name() : "none");
    }
    for (size_t i = cycle.size(); i > 0; --i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame->FocusPrevPane(), 1);
        EXPECT_TRUE(within(cycle[i - 1]));
    }
    // Minimised from the editor, activated again: the editor has the focus back.
    frame->ActivateEditor(editor);
    app->Send(frame.get(), UI_SYSCOMMAND, RegistrarMainFrame::kSysMinimize);
    app->Send(frame.get(), RegistrarMainFrame::kMsgActivate, 0);
    app->SetFocus(number);
    app->Send(frame.get(), RegistrarMainFrame::kMsgActivate, 1);
    EXPECT_EQ(app->Focus(), editor);
    EXPECT_EQ(frame->RememberedFocus(), nullptr);
    for (RecordDocument *record : Listed()) record->savedFlag = true;
}

// EDIT_NODE and DELETE_TOTAL_BIB act on the navigation tree of the record page: disabled
// without a node, and a title node of the tree only for the deletion. An unlinked demo title is
// gone after one C1505 call and its editor closed without a question; a title whose items are
// the current item's is blanked after the check, and the current item is reset.
TEST_F(RegistrarCommands, TheNavigationTreesNodeEditAndTitleDeletion) {
    ASSERT_TRUE(StartFrame());
    const int32_t title = NewDemoTitle("Frame deletion");
    ASSERT_GT(title, 0);
    NavigateTree &tree = frame->NavigationTree();
    EXPECT_FALSE(frame->CommandState(kEditNode).enabled);
    EXPECT_FALSE(frame->CommandState(kDeleteTotalBib).enabled);
    ASSERT_NE(Open(title), nullptr);
    tree.Refresh();
    ASSERT_FALSE(tree.TreeItems().empty());
    EXPECT_EQ(tree.NodeOf(0).Number(), title);
    EXPECT_FALSE(frame->CommandState(kEditNode).enabled);  // nothing selected
    int items = -1;
    for (size_t i = 0; i < tree.TreeItems().size(); ++i)
        if (tree.NodeOf(int(i)).kind == "ITEMS") items = int(i);
    ASSERT_GE(items, 0);
    tree.SetTreeSelection(items);
    EXPECT_TRUE(frame->CommandState(kEditNode).enabled);
    EXPECT_FALSE(frame->CommandState(kDeleteTotalBib).enabled);
    tree.SetTreeSelection(0);
    EXPECT_TRUE(frame->CommandState(kDeleteTotalBib).enabled);
    RecordRequests();
    driver->ExpectBox("Delete title " + std::to_string(title), IDYES);
    Send(kDeleteTotalBib);
    EXPECT_EQ(CountSent("C1505"), 1);
    EXPECT_EQ(frame->RecordPanes()->FindByKey("L-BIB", title), nullptr);
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(tree.TreeItems().empty());
    RequestResult out;
    RequestC0202::Instance()->Send(out, "L-BIB", title, false);
    EXPECT_NE(out.error_code, 0) << "the title is gone";

    // Title 1's items become the current item through EDIT_NODE on its items node.
    ASSERT_NE(Open(1), nullptr);
    tree.Refresh();
    items = -1;
    for (size_t i = 0; i < tree.TreeItems().size(); ++i)
        if (tree.NodeOf(int(i)).kind == "ITEMS") items = int(i);
    ASSERT_GE(items, 0);
    tree.SetTreeSelection(items);
    Send(kEditNode);
    ASSERT_TRUE(frame->Item().HasItem()) << LastRequestResult.error_text;
    EXPECT_EQ(frame->Item().ItemLibrary(), "L-BIB");
    EXPECT_EQ(frame->Item().ItemRecordNumber(), 1);
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kItemPage);
    Send(kSwitchRecord);
    tree.SetTreeSelection(0);
    const int sent = CountSent("C1505");
    driver->ExpectBox("Delete title 1", IDYES);
    driver->OnNextModal([](UiTestDriver &d) { d.Press(CheckDeleteErrors::kViewRelated); });
    Send(kDeleteTotalBib);
    EXPECT_EQ(CountSent("C1505"), sent + 2);
    EXPECT_FALSE(frame->Item().HasItem());
    EXPECT_EQ(frame->RecordPanes()->FindByKey("L-BIB", 1), nullptr);
    StopRecordingRequests();
}

// The navigation tree's right click selects the node under the pointer and shows the main
// menu's NAVIGATE popup from the frame's live menu: EDIT_NODE enabled on
// any node and DELETE_TOTAL_BIB on the title only (the tree's CanRunCommand); a chosen item runs
// through the frame's routing.
TEST_F(RegistrarCommands, TheNavigationTreesRightClickOffersItsCommands) {
    ASSERT_TRUE(StartFrame());
    NavigateTree &tree = frame->NavigationTree();
    ASSERT_NE(Open(1), nullptr);
    tree.Refresh();
    int items = -1;
    for (size_t i = 0; i < tree.TreeItems().size(); ++i)
        if (tree.NodeOf(int(i)).kind == "ITEMS") items = int(i);
    ASSERT_GE(items, 1);
    const auto grayed = [](const UiMenu &menu, int id) {
        for (const UiMenu::Item &item : menu.items)
            if (item.id == id) return (item.flags & MF_GRAYED) != 0;
        ADD_FAILURE() << "no item " << id;
        return true;
    };
    struct Case {
        const char *name;
        int item;
        bool editGrayed, deleteGrayed;
    };
    const Case cases[] = {{"the title", 0, false, false}, {"its items node", items, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tree.SetTreeSelection(-1);
        const UiRect r = tree.TextRect(c.item);
        ASSERT_FALSE(r.Empty());
        const size_t shown = app->ShownPopupMenus().size();
        app->Send(&tree, UI_RBUTTONDOWN, 0, MakePointParam(r.left + 1, r.top + 1));
        EXPECT_EQ(tree.TreeSelection(), c.item);
        ASSERT_EQ(app->ShownPopupMenus().size(), shown + 1);
        const UiMenu &menu = app->ShownPopupMenus().back();
        ASSERT_EQ(menu.items.size(), 2u);
        EXPECT_EQ(menu.items[0].id, kEditNode);
        EXPECT_EQ(menu.items[1].id, kDeleteTotalBib);
        EXPECT_EQ(grayed(menu, kEditNode), c.editGrayed);
        EXPECT_EQ(grayed(menu, kDeleteTotalBib), c.deleteGrayed);
    }
    // Chosen on the items node: EDIT_NODE makes title 1's items the current item; the greyed
    // deletion chosen there sends nothing.
    RecordRequests();
    const UiRect r = tree.TextRect(items);
    app->QueuePopupMenuAnswer(kDeleteTotalBib);
    app->Send(&tree, UI_RBUTTONDOWN, 0, MakePointParam(r.left + 1, r.top + 1));
    EXPECT_EQ(CountSent("C1505"), 0);
    app->QueuePopupMenuAnswer(kEditNode);
    app->Send(&tree, UI_RBUTTONDOWN, 0, MakePointParam(r.left + 1, r.top + 1));
    ASSERT_TRUE(frame->Item().HasItem()) << LastRequestResult.error_text;
    EXPECT_EQ(frame->Item().ItemRecordNumber(), 1);
    StopRecordingRequests();
}


// The editor's right click shows the menu bar's EDIT pop-up as the frame shows it: translated,
// with the commands of the moment greyed; Store chosen there stores the record. A menu of the
// bar about to open (UI_INITMENU) shows the present states: Store greyed without an editor.
TEST_F(RegistrarCommands, TheEditorsPopupAndTheMenuBarShowThePresentStates) {
    ASSERT_TRUE(StartFrame());
    const auto find = [](const UiMenu &menu, int id) -> const UiMenu::Item * {
        std::function<const UiMenu::Item *(const UiMenu &)> walk = [&](const UiMenu &m) -> const UiMenu::Item * {
            for (const UiMenu::Item &item : m.items) {
                if (item.popup) {
                    if (const UiMenu::Item *inner = walk(*item.popup)) return inner;
                } else if (item.id == id) {
                    return &item;
                }
            }
            return nullptr;
        };
        return walk(menu);
    };
    app->Send(frame.get(), UI_INITMENU);
    const UiMenu::Item *store = find(frame->LiveMenu(), 34010);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->flags & MF_GRAYED) << "no record open";
    EXPECT_EQ(store->text.substr(0, store->text.find('\t')), "&Store on Server...");
    EXPECT_NE(store->text.find("Ctrl+S"), std::string::npos) << store->text;

    RecordDocument *record = Open(1);
    ASSERT_NE(record, nullptr);
    RecordEditor *editor = frame->RecordPanes()->GetActiveEditor();
    ASSERT_NE(editor, nullptr);
    app->SetMainWindow(frame.get());
    app->RunUntilIdle();
    EXPECT_TRUE(frame->CommandState(34010).enabled) << frame->EditorAvailable(1);
    app->Send(frame.get(), UI_INITMENU);
    EXPECT_FALSE(find(frame->LiveMenu(), 34010)->flags & MF_GRAYED);
    // Nothing on the clipboard: the editor's paste of a field is greyed in its pop-up.
    app->SetClipboardText("");
    const size_t shown = app->ShownPopupMenus().size();
    app->Send(&editor->Canvas(), UI_RBUTTONDOWN, 0, MakePointParam(40, 30));
    ASSERT_EQ(app->ShownPopupMenus().size(), shown + 1);
    const UiMenu &popup = app->ShownPopupMenus().back();
    ASSERT_NE(find(popup, 34010), nullptr);
    EXPECT_FALSE(find(popup, 34010)->flags & MF_GRAYED);
    ASSERT_NE(find(popup, 34039), nullptr);
    EXPECT_TRUE(find(popup, 34039)->flags & MF_GRAYED) << "PASTE_TAG without a copied field";
    EXPECT_EQ(find(popup, 34018)->text.substr(0, 5), "&Undo");
    // Store chosen in the pop-up: the level dialog, then the record goes to Server.
    for (int i = 1; i < record->LineCount(); ++i)
        if (record->Line(i).size() > 3 && record->Line(i)[1] != 1 && record->Line(i).substr(1, 3) == u"300") {
            record->LineAt(i) += u" popup";
            break;
        }
    record->savedFlag = false;
    RecordRequests();
    driver->OnNextModal([](UiTestDriver &d) {
        // Server's check of the demo title names its messages: stored anyway.
        d.OnNextModal([](UiTestDriver &check) { check.Press(IDOK); });
        d.Press(IDOK);
    });
    app->QueuePopupMenuAnswer(34010);
    app->Send(&editor->Canvas(), UI_RBUTTONDOWN, 0, MakePointParam(40, 30));
    EXPECT_GE(CountSent("C0203"), 1);
    EXPECT_TRUE(record->IsSaved()) << LastRequestResult.error_text;
    StopRecordingRequests();
}

}  // namespace
