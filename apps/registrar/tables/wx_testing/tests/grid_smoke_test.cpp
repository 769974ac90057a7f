// The grid list of a table and the table editor on the wx back end under Xvfb: a deactivated line in the
// administration program's colours and the current cell of another line, read back from the
// native grid, a screenshot kept among the build's test artifacts, and the list's context menu
// as a native pop-up whose first item is chosen with the keyboard.
#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/registrar/tables/grid_list_ctrl.h"
#include "apps/registrar/tables/table_editor.h"
#include "apps/registrar/tables/table_util.h"
#include "apps/registrar/tables/wx_testing/native_grid.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// A table window: line 1 (item data 1) is deactivated.
class SmokeTable : public UiWindow, public TableOwner {
public:
    SmokeTable() : UiWindow(UiKind::Dialog) {}
    // Of the rows added below only B2 carries 1; A1 has 0 and C3 has 2, so they keep the usual
    // colours.
    bool IsLineDeactivated(int64_t cells) const override { return cells == 1; }
    bool ReadOnly() const override { return false; }
    bool HasKeyColumns() const override { return false; }
    int KeyListWidth() const override { return 0; }
    bool HasForm() const override { return false; }
    void HideKeyBubble() override {}
    void ShowKeyBubble(int, int, int) override {}
    void ShowLineInForm(int) override {}
    void ShowHelp() override {}
    void ShowColumnHelpAtHeading(int) override {}
    void UpdateHeadingTips() override {}
    void DeleteSelectedLine() override {}
    void CopySelectedLine() override {}
    void PasteToSelectedLine() override {}
    // The one command that leaves a trace: the context menu part waits for this entry to know that
    // the chosen item was carried out.
    void CutSelectedLine() override { calls.push_back("cut"); }
    void InsertEmptyLine() override {}
    void DeactivateLine(int64_t) override {}
    void ActivateLine(int64_t) override {}
    int TranslateAccelerator(const UiKey &) override { return 0; }
    void ShowInputHintForColumn(int) override {}
    void SetFormValue(int, int, const char *) override {}
    void ScrollFormToField(int) override {}
    void MarkUnsaved() override {}
    const std::string &TextFirstLine() const override { return none_; }
    const std::vector<std::string> &TextHeaderLines() const override { return lines_; }
    std::vector<std::string> calls;

private:
    // The two text getters return references, so their empty values have to live in members and
    // not in temporaries.
    std::string none_;
    std::vector<std::string> lines_;
};

TEST(TablesWxSmoke, ADeactivatedLineAndTheCurrentCell) {
    std::string pattern = (fs::temp_directory_path() / "kv-tables-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(2);
    // The value belongs to the shared CTableUtil instance and outlives this test, so it is set
    // back to 0 at the end.
    CTableUtil::Instance().allColumnsInList = 1;
    {
        UiApp app(MakeWxBackend(false));
        SmokeTable table;
        ASSERT_TRUE(table.Create(nullptr, 0, {100, 100, 560, 340}, "Table"));
        CGridListCtrl list;
        ASSERT_TRUE(list.Create(&table, 7799, {10, 10, 450, 230}, "", UI_TABSTOP));
        list.Setup();
        list.AddColumn("Code", 80);
        list.AddColumn("Name", 180);
        list.AddColumn("Note", 160);
        // The last argument is the item data, the number with which IsLineDeactivated is asked.
        list.AddRow({"A1", "Active line", "shown as usual"}, 0);
        list.AddRow({"B2", "Deactivated line", "green on light yellow"}, 1);
        list.AddRow({"C3", "Current cell", "in the button face"}, 2);
        table.Show(true);
        app.SetFocus(&list);
        // Row 2 with column 1 becomes the current cell, row 1 is deactivated and row 0 is neither,
        // so the three rows cover three different colourings.
        list.SelectLine(2);
        list.SetCurrentColumn(1);
        // Gives the native side 50 rounds to take over the focus, the selection and the current
        // column before they are read back.
        for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();

        wxGrid *grid = NativeGridOf(list);
        ASSERT_NE(grid, nullptr);
        // These checks read the colours set for the cells. What is really painted is checked from
        // pixels further down, because a selection can cover a cell's own colour.
        EXPECT_EQ(grid->GetCellTextColour(1, 0), wxColour(0, 128, 0));
        EXPECT_EQ(grid->GetCellBackgroundColour(1, 2), wxColour(255, 255, 128));
        EXPECT_EQ(grid->GetCellBackgroundColour(0, 0), *wxWHITE);
        EXPECT_EQ(grid->GetCellBackgroundColour(2, 1), wxColour(192, 192, 192));
        EXPECT_EQ(grid->GetGridCursorRow(), 2);
        EXPECT_EQ(grid->GetGridCursorCol(), 1);
        // On the screen: the current cell in the button face, not hidden under the selection's
        // colour, and the rest of its line in the selection's colour.
        {
            UiImage shown;
            ASSERT_TRUE(WxCaptureImage(list, &shown));
            auto *peer = static_cast<wxWindow *>(list.peer);
            // CellToRect counts from the grid's cell area, while the picture starts at the peer's
            // corner. The difference of the two screen positions leads from one to the other. This
            // holds as long as the grid is not scrolled, since CellToRect gives unscrolled
            // positions.
            const wxPoint origin = grid->GetGridWindow()->GetScreenPosition() - peer->GetScreenPosition();
            // The percentage of a cell's inner pixels that have exactly the given colour, rounded
            // down: 80 hits among 120 pixels give 66. Text and its smoothed edges take up the
            // rest, hence limits of 60 and not 100. A cell wholly outside the picture gives 0 and
            // so fails its check.
            auto share = [&](int row, int col, uint32_t colour) {
                wxRect cell = grid->CellToRect(row, col);
                int hits = 0, all = 0;
                // Three pixels are left out on each side, which keeps the grid lines and the
                // cursor's frame out of the count. For a cell 20 pixels high at y 0, GetBottom is
                // 19 and the rows 3 to 16 are read.
                for (int y = cell.y + 3; y < cell.GetBottom() - 2; ++y)
                    for (int x = cell.x + 3; x < cell.GetRight() - 2; ++x) {
                        int px = origin.x + x, py = origin.y + y;
                        // Pixels outside the picture are not counted in the total either, so a
                        // cell that is partly cut off does not get a lower share.
                        if (px < 0 || py < 0 || px >= shown.width || py >= shown.height) continue;
                        ++all;
                        if (shown.Pixel(px, py) == colour) ++hits;
                    }
                return all ? hits * 100 / all : 0;
            };
            EXPECT_GE(share(2, 1, 0xC0C0C0), 60) << "the current cell is not in the button face";
            const wxColour selected = grid->GetSelectionBackground();
            // Red goes into the low byte, then green, then blue, to match the values Pixel
            // returns: red 10, green 20, blue 30 give 0x1E140A. The other two colours compared
            // here have three equal bytes, so for them the order makes no difference.
            const uint32_t selection = uint32_t(selected.Red()) | uint32_t(selected.Green()) << 8 |
                                       uint32_t(selected.Blue()) << 16;
            EXPECT_GE(share(2, 0, selection), 60) << "the current line is not shown selected";
            EXPECT_GE(share(0, 1, 0xFFFFFF), 60) << "another line is not on its white";
        }

        std::string png = Artifact("registrar_tables_grid.png");
        ASSERT_TRUE(app.Backend().Capture(table, png));
        std::ifstream in(png, std::ios::binary);
        // Bytes 1 to 3 of a PNG file are the letters PNG. The array starts as zeros, so a file
        // that is too short fails the comparison instead of showing leftover bytes.
        char sig[8] = {};
        in.read(sig, 8);
        EXPECT_EQ(std::string(sig + 1, 3), "PNG");
        EXPECT_GT(fs::file_size(png), 500u);

        // The context menu: the native pop-up at the cursor, its first item chosen by keys.
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
        // The keys are pressed from a timer, so they do not depend on the loop below coming round
        // again while the menu is open.
        wxTimer keys;
        int presses = 0;
        // Down, then Return; the timer goes on ticking so that the wait below wakes.
        keys.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
            // After the second press the ticks only wake the wait, and no further key reaches a
            // window once the menu is gone.
            if (presses >= 2) return;
            wxUIActionSimulator sim;
            // The count goes up in the same expression that is tested: the first tick sees 0 and
            // sends Down, the second sees 1 and sends Return.
            sim.Char(presses++ == 0 ? WXK_DOWN : WXK_RETURN);
        });
        // Down comes about half a second after this start and Return about a second after it, so
        // the right click has to follow without delay for the menu to be open by then.
        keys.Start(500);
        // A native right click on the third line's second cell.
        wxRect cell = grid->CellToRect(2, 1);
        // Ten pixels in from the cell's left edge and halfway down, turned into screen coordinates
        // because the simulator moves the real pointer.
        wxPoint at = grid->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(10, cell.height / 2));
        wxUIActionSimulator mouse;
        mouse.MouseMove(at);
        // The move is handled before the click is sent, so that the click arrives at the new
        // place.
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        mouse.MouseClick(wxMOUSE_BTN_RIGHT);
        // Ends with the first recorded command or after 200 rounds, so a menu item that is never
        // carried out fails the checks below instead of keeping the test waiting for ever.
        for (int i = 0; i < 200 && table.calls.empty(); ++i) {
            app.Backend().ProcessNative();
            app.Backend().WaitNative();
        }
        // Stopped before the windows are taken down, so that no tick falls into that.
        keys.Stop();
        ASSERT_EQ(app.ShownPopupMenus().size(), 1u);
        EXPECT_EQ(table.calls, (std::vector<std::string>{"cut"}));
        SetProgramResourceFolder("");
        table.Destroy();
    }
    CTableUtil::Instance().allColumnsInList = 0;
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// The example table open in the table editor, all columns shown, its second line deactivated.
struct SmokeHost : TableEditorHost {
    void SetColumnTable(bool) override {}
    bool RefreshAllowed() const override { return false; }
    void SetViewerFolder(const std::string &) override {}
};

TEST(TablesWxSmoke, TheExampleTableInTheEditor) {
    std::string pattern = (fs::temp_directory_path() / "kv-tables-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(2);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
    const std::string path = root + "/example.tbl";
    // Works on a copy in the temporary folder, which is removed with everything else at the end.
    fs::copy_file(std::string(KV_SOURCE_DIR) + "/apps/registrar/tables/tests/files/example.tbl", path);
    CTableUtil::Instance().allColumnsInList = 1;
    {
        UiApp app(MakeWxBackend(false));
        UiWindow frame(UiKind::Frame);
        ASSERT_TRUE(frame.Create(nullptr, 0, {80, 80, 800, 420}, "Table"));
        SmokeHost host;
        CTable table;
        table.SetHost(&host);
        ASSERT_TRUE(table.CreateFromTemplate(&frame));
        table.Move({0, 0, 720, 340});
        table.Show(true);
        frame.Show(true);
        ASSERT_TRUE(table.LoadTableFile(path, "Library table"));
        ASSERT_EQ(table.list.RowCount(), 2);
        // The editor is asked with the row's item data, as the list's owner is, and not with the
        // row's index.
        EXPECT_TRUE(table.IsLineDeactivated(table.list.RowData(1)));
        app.SetFocus(&table.list);
        table.list.SelectLine(0);
        for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();

        wxGrid *grid = NativeGridOf(table.list);
        ASSERT_NE(grid, nullptr);
        // All four columns stand in the list because allColumnsInList is 1; with 0 this table is
        // shown as a list with a form.
        EXPECT_EQ(grid->GetNumberCols(), 4);
        // Values and colours are taken from the native grid, so a row that is right in the
        // portable list but was not carried over fails here.
        EXPECT_EQ(grid->GetCellValue(1, 0).ToStdString(), "USM02");
        EXPECT_EQ(grid->GetCellValue(0, 3).ToStdString(), "Active");
        EXPECT_EQ(grid->GetCellTextColour(1, 0), wxColour(0, 128, 0));
        EXPECT_EQ(grid->GetCellBackgroundColour(1, 1), wxColour(255, 255, 128));

        std::string png = Artifact("registrar_tables_editor.png");
        ASSERT_TRUE(app.Backend().Capture(frame, png));
        EXPECT_GT(fs::file_size(png), 500u);
        // The table goes before the frame that is its parent, and both before the app leaves the
        // block.
        table.Destroy();
        frame.Destroy();
    }
    CTableUtil::Instance().allColumnsInList = 0;
    SetProgramResourceFolder("");
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
