// The table editor's file commands: dropped files, find and find next in the list and the text
// view, the keys of the window, and the copy shown in a viewer (a stub script that records its
// arguments and waits on a FIFO until the test lets it end).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/registrar/tables/tests/table_fixture.h"
#include "client/core/settings.h"
#include "server/foundation/dat.h"

namespace fs = std::filesystem;

namespace {

std::atomic<time_t> g_now{1000000};
time_t FakeNow() { return g_now.load(); }

const char kCodes[] =
    "Codes\r\n"
    "!COL 1.2;TEXT;;Code;\r\n"
    "!COL 2.6;TEXT;;Name;\r\n"
    "!--!------\r\n"
    "ab first\r\n"
    "cd ab x\r\n"
    "ef none\r\n";

class FileCommands : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        CTableUtil::Instance().SetFindDialogRunner([this](UiWindow *, FindAnswer &a) {
            ++asked;
            a = answer;
            return true;
        });
    }
    void TearDown() override {
        CTableUtil::Instance().SetFindDialogRunner(nullptr);
        DAT_SetClock(nullptr);
        TableFixture::TearDown();
    }
    std::string ReadFile(const std::string &path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    FindAnswer answer;
    int asked = 0;
};

TEST_F(FileCommands, DroppedFilesLoadInTurnAndCancelStopsTheDrop) {
    const std::string first = Put("first.tbl", kCodes), second = Put("second.tbl", kCodes);
    DroppedFiles drop{{first, second}};
    table.OnDropFiles(drop);
    EXPECT_EQ(table.filePath, second);
    EXPECT_TRUE(drop.finished);
    // Unsaved changes and Cancel: nothing is loaded, the drop is still finished.
    table.SetModified(1);
    driver->ExpectBox("Save the changes?", IDCANCEL);
    DroppedFiles cancelled{{first}};
    table.OnDropFiles(cancelled);
    EXPECT_EQ(table.filePath, second);
    EXPECT_TRUE(cancelled.finished);
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(FileCommands, WholeStringFindsOnlyTheWordInTheTextView) {
    ASSERT_TRUE(table.LoadTableFile(Put("text.tbl", "Notes\r\nabx cab ab\r\n"), ""));
    answer = {"ab", 0, 1};
    table.FindInTable();
    EXPECT_EQ(table.textEdit.SelStart(), 8);
    EXPECT_EQ(table.textEdit.SelEnd(), 10);
    EXPECT_EQ(table.findLine, 10);
    // Without the option the first ab, then the next; at the end the search starts over.
    answer = {"AB", 0, 0};
    table.FindInTable();
    EXPECT_EQ(table.textEdit.SelStart(), 0);
    table.FindNextInTable();
    EXPECT_EQ(table.textEdit.SelStart(), 5);
    table.FindNextInTable();
    EXPECT_EQ(table.textEdit.SelStart(), 8);
    driver->ExpectBox("End of the search", IDOK);
    table.FindNextInTable();
    EXPECT_EQ(table.findLine, 0);
    table.FindNextInTable();
    EXPECT_EQ(table.textEdit.SelStart(), 0);
    // Case matters with Case set.
    answer = {"AB", 1, 0};
    driver->ExpectBox("Not found", IDOK);
    table.FindInTable();
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(FileCommands, FindNextInTheListGoesCellByCellAndStartsOver) {
    ASSERT_TRUE(table.LoadTableFile(Put("codes.tbl", kCodes), ""));
    answer = {"ab", 0, 1};
    table.FindInTable();
    EXPECT_EQ(table.list.FocusedRow(), 0);
    EXPECT_EQ(table.list.CurrentColumn(), 0);
    table.FindNextInTable();
    EXPECT_EQ(table.list.FocusedRow(), 1);
    EXPECT_EQ(table.findColumn, 1);
    EXPECT_EQ(table.list.CurrentColumn(), table.list.ColumnPosition(1));
    driver->ExpectBox("End of the search", IDOK);
    table.FindNextInTable();
    EXPECT_EQ(table.findLine, 0);
    table.FindNextInTable();
    EXPECT_EQ(table.list.FocusedRow(), 0);
    EXPECT_EQ(table.findColumn, 0);
    // F3 is find next, Alt+3 find.
    app->SetFocus(&table.list);
    Key(VK_F3);
    EXPECT_EQ(table.list.FocusedRow(), 1);
    Key('3', UI_MOD_ALT);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(table.list.FocusedRow(), 0);
    EXPECT_FALSE(table.floatEdit.Visible()) << "finding opens no editor";
    EXPECT_TRUE(driver->Unmet().empty());
}

TEST_F(FileCommands, KeysOfTheWindow) {
    const std::string path = Put("codes.tbl", kCodes);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    app->SetFocus(&table.list);
    table.list.SelectLine(1);
    Key('U', UI_MOD_CTRL);
    EXPECT_EQ(table.list.CellText(0, 0), "cd");
    Key('W', UI_MOD_CTRL);
    EXPECT_EQ(table.list.CellText(1, 0), "cd");
    Key('S', UI_MOD_CTRL);
    EXPECT_EQ(table.saved, 1);
    app->QueueChooserAnswer(Put("other.tbl", kCodes));
    Key('O', UI_MOD_CTRL);
    EXPECT_EQ(table.filePath, tree->Path("data/other.tbl"));
}

// The file chooser of Open starts in the program's "files" folder under the data folder, or in
// ../Files/ when no data folder is set; cancelling it loads nothing.
TEST_F(FileCommands, OpenStartsInTheProgramsFilesFolder) {
    const std::string path = Put("codes.tbl", kCodes);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    const std::string root = tree->Path("roots");
    SetDataRoot(root);
    app->QueueChooserAnswer("");
    table.OpenTableFileDialog();
    const std::string start = app->LastChooserStart();
    EXPECT_EQ(start.rfind(root, 0), 0u) << start;
    EXPECT_EQ(start.substr(start.size() - 6), "/files") << start;
    EXPECT_EQ(table.filePath, path) << "a cancelled chooser loads nothing";
    SetDataRoot("");
    app->QueueChooserAnswer("");
    table.OpenTableFileDialog();
    EXPECT_EQ(app->LastChooserStart(), "../Files/");
}

/// The stub viewer: its arguments into args, then "started" into a FIFO, then it waits for a
/// line from the FIFO release (with quick set it ends at once, as xdg-open does).
class ViewerTest : public FileCommands {
protected:
    void SetUp() override {
        FileCommands::SetUp();
        dir = tree->Path("viewer");
        fs::create_directories(dir);
        ASSERT_EQ(::mkfifo((dir + "/started").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo((dir + "/release").c_str(), 0600), 0);
        Script("stub", "printf '%s\\n' \"$@\" > '" + dir + "/args'\necho started > '" + dir +
                           "/started'\nread line < '" + dir + "/release'\n");
        Script("quick", "printf '%s\\n' \"$@\" > '" + dir + "/args'\n");
        DAT_SetClock(FakeNow);
    }
    void Script(const std::string &name, const std::string &body) {
        std::ofstream(dir + "/" + name) << "#!/bin/sh\n" << body;
        ::chmod((dir + "/" + name).c_str(), 0755);
    }
    /// Blocks until the stub has started (it writes into the FIFO).
    std::string AwaitStart() {
        std::ifstream in(dir + "/started");
        std::string line;
        std::getline(in, line);
        return line;
    }
    void Release() { std::ofstream(dir + "/release") << "go\n"; }
    /// The viewer's process once the worker knows it.
    pid_t KnownViewer() {
        std::unique_lock<std::mutex> lock(table.notepadMutex);
        table.notepadChanged.wait(lock, [&] { return table.notepadKnown; });
        return table.notepadProcess;
    }
    std::string dir;
};

TEST_F(ViewerTest, OneViewAtATimeAndTheCopyGoesWithTheViewer) {
    WriteProgramSetting("Tables", "Viewer", (dir + "/stub").c_str());
    const std::string path = Put("codes.tbl", kCodes);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    const std::string copy = tree->Path("data/Temp/codes.tbl");
    table.ViewInNotepad();
    ASSERT_EQ(AwaitStart(), "started");
    EXPECT_EQ(ReadFile(dir + "/args"), copy + "\n") << "the copy is the viewer's one argument";
    EXPECT_EQ(ReadFile(copy), kCodes);
    EXPECT_EQ(host.folder, tree->Path("data/Temp"));
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A second view while the first runs does nothing.
    const pid_t viewer = KnownViewer();
    EXPECT_GT(viewer, 0);
    table.ViewInNotepad();
    EXPECT_TRUE(table.NotepadRunning());
    EXPECT_EQ(KnownViewer(), viewer);
    // The viewer ends after a while: its copy goes.
    g_now += 30;
    Release();
    table.WaitForNotepad();
    EXPECT_FALSE(fs::exists(copy));
    // A new view works; loading another file ends it and removes the copy.
    table.ViewInNotepad();
    ASSERT_EQ(AwaitStart(), "started");
    EXPECT_TRUE(fs::exists(copy));
    ASSERT_TRUE(table.LoadTableFile(Put("other.tbl", kCodes), ""));
    EXPECT_FALSE(table.NotepadRunning());
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(table.notepadCopyPath.empty());
}

TEST_F(ViewerTest, AViewerThatReturnsAtOnceLeavesTheCopyUntilTheStop) {
    WriteProgramSetting("Tables", "Viewer", (dir + "/quick").c_str());
    const std::string path = Put("codes.tbl", kCodes);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(table.LoadTableFile(path, ""));
    table.ViewInNotepad();
    table.WaitForNotepad();
    const std::string copy = tree->Path("data/Temp/codes.tbl");
    EXPECT_EQ(ReadFile(dir + "/args"), copy + "\n");
    EXPECT_TRUE(fs::exists(copy)) << "the program it handed the copy to still shows it";
    EXPECT_TRUE((fs::status(copy).permissions() & fs::perms::owner_write) != fs::perms::none)
        << "a read-only table gives a writable copy";
    table.StopNotepad();
    EXPECT_FALSE(fs::exists(copy));
    // A viewer that cannot be started: no view, no copy left.
    WriteProgramSetting("Tables", "Viewer", (dir + "/missing").c_str());
    table.ViewInNotepad();
    table.WaitForNotepad();
    EXPECT_FALSE(fs::exists(copy));
    ::chmod(path.c_str(), 0644);
}

}  // namespace
