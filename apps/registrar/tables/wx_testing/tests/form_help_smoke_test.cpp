// The table editor's row form, a column help window and the input hint balloon on the wx back
// end under Xvfb: each made with its native peers, the help lines read back from the native
// list, and screenshots kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/wx.h>

#include <filesystem>
#include <string>

#include "apps/registrar/tables/table_editor.h"
#include "apps/registrar/tables/table_util.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// Gives the table editor the host it needs with the least behaviour: a refresh is refused and the
// two notices are dropped.
struct SmokeHost : TableEditorHost {
    void SetColumnTable(bool) override {}
    bool RefreshAllowed() const override { return false; }
    void SetViewerFolder(const std::string &) override {}
};

// Runs a fixed 50 rounds of native event handling, so that showing, layout and painting get their
// turn before anything is read back or captured.
void Settle(UiApp &app) {
    for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();
}

TEST(TablesWxSmoke, TheRowFormTheColumnHelpAndTheBalloon) {
    // mkdtemp writes the unique name over the X's in place, so the pattern has to be a writable
    // string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "kv-tables-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(2);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
    const std::string path = root + "/example.tbl";
    // The editor opens a copy, so the example in the source tree stays as it is.
    fs::copy_file(std::string(KV_SOURCE_DIR) + "/apps/registrar/tables/tests/files/example.tbl", path);
    CTableUtil::Instance().allColumnsInList = 0;  // the key layout: list and form
    {
        // Declared before the windows of this block and so destroyed after them; the block ends
        // before the settings are reset and the folder is removed.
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
        ASSERT_TRUE(table.HasForm());
        // One form field for each column, which lets the column indexes used below pick fields as
        // well.
        ASSERT_EQ(table.form.fields.size(), table.columns.size());
        table.list.SelectLine(0);
        Settle(app);
        EXPECT_TRUE(table.form.Visible());
        EXPECT_NE(table.form.fields[1]->peer, nullptr);
        // Read from the native control and not from the portable window, so a value that never
        // reached the widget fails here.
        EXPECT_EQ(app.Backend().NativeText(*table.form.fields[1]), "Central library");
        std::string png = Artifact("registrar_tables_form.png");
        ASSERT_TRUE(app.Backend().Capture(frame, png));
        // The size only tells that an image was written; what it shows is not compared.
        EXPECT_GT(fs::file_size(png), 500u);

        // The column help of the third column: its lines in the native list.
        table.ShowColumnHelp(2, {200, 150, 500, 250});
        ASSERT_NE(table.columnHelpWindow, nullptr);
        ASSERT_TRUE(table.columnHelpWindow->Exists());
        Settle(app);
        ASSERT_NE(table.columnHelpWindow->listBox, nullptr);
        EXPECT_GE(table.columnHelpWindow->listBox->Items().size(), 2u);
        std::string help = Artifact("registrar_tables_column_help.png");
        ASSERT_TRUE(app.Backend().Capture(*table.columnHelpWindow, help));
        EXPECT_GT(fs::file_size(help), 500u);

        // The balloon beside the form's field.
        app.SetFocus(table.form.fields[2].get());
        table.ShowInputHintForColumn(2);
        Settle(app);
        EXPECT_TRUE(table.inputHint.Visible());
        // Only the range is looked for, so the wording around it may change; a failure prints the
        // whole text.
        EXPECT_NE(table.inputHint.text.find("1-99"), std::string::npos) << table.inputHint.text;
        std::string balloon = Artifact("registrar_tables_balloon.png");
        ASSERT_TRUE(app.Backend().Capture(table.inputHint, balloon));
        EXPECT_GT(fs::file_size(balloon), 100u);

        // The help window and the balloon go before the table, and the table before its parent
        // frame, all while the app still exists.
        table.columnHelpWindow.reset();
        table.inputHint.Destroy();
        table.Destroy();
        frame.Destroy();
    }
    // These settings outlive the block above, so they are emptied for later tests in the same
    // program.
    SetProgramResourceFolder("");
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
