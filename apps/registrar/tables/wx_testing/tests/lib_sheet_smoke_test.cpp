// The library settings sheet on the wx back end under Xvfb: opened over a small installation,
// on the libraries page with its rows in the native grid, and a screenshot kept among the
// build's test artifacts.
#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/registrar/tables/lib_sheet.h"
#include "apps/registrar/tables/wx_testing/native_grid.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// Lets the native side work through 50 rounds of events, so that the new page and its controls are
// in place before they are read.
void Settle(UiApp &app) {
    for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();
}

// Makes the folders first, because an ofstream does not create them, and writes in binary so that
// the CR LF in the texts reaches the file unchanged.
void Write(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LibSheetWxSmoke, TheSheetOnItsLibrariesPage) {
    std::string pattern = (fs::temp_directory_path() / "kv-libsheet-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    // One folder for both roots: the settings may change.
    SetDataRoot(root + "/install");
    SetInstallRoot(root + "/install");
    SetProgramNumber(2);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
    const std::string common = root + "/install/vembacom";
    Write(common + "/tab/app_root.dat", "registrar Cataloguing\nlender Circulation\n");
    // Three lines of name, code and address; the page must show three rows for them.
    Write(common + "/tab/library.ini",
          "Demo library                   L-BIB 127.0.0.1:2100\r\n"
          "Patrons                        L-PAT 127.0.0.1:2101\r\n"
          "Union catalogue                UNI01 10.0.0.5:2200\r\n");
    // The two programs' lists share out the three codes: registrar has two of them and lender the
    // third, so neither list alone accounts for the three rows expected below.
    Write(root + "/install/registrar/tab/per_lib.ini", "L-BIB\r\nUNI01\r\n");
    Write(root + "/install/lender/tab/per_lib.ini", "L-PAT\r\n");
    Write(common + "/tab/locate.dat", "Demo catalogue             DEMO                 L-BIB\r\n");
    Write(common + "/tab/SearBase.dat", "Demo search                CAT                  L-BIB\r\n");
    {
        UiApp app(MakeWxBackend(false));
        CLibSheet sheet("Library settings", nullptr, 0);
        ASSERT_TRUE(sheet.Open(nullptr, {80, 80, 840, 560}));
        sheet.Show(true);
        // The sheet is shown first and then turned to the page under test, whose controls are read
        // only after that.
        ASSERT_TRUE(sheet.SetActivePage(1));
        Settle(app);
        CLibrariesPg &page = sheet.librariesPage;
        // The portable list is checked before the native grid, so a failure tells whether the
        // reading of the files or the transfer to the grid went wrong.
        ASSERT_EQ(page.list.RowCount(), 3);
        wxGrid *grid = NativeGridOf(page.list);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetNumberRows(), 3);
        // The first column carries the line's selection box before the code.
        EXPECT_NE(std::string(grid->GetCellValue(2, 0).ToUTF8().data()).find("UNI01"), std::string::npos);
        // The test selects no line itself, so this is what the page fills in on its own: the host
        // part of a library's address, without the port.
        EXPECT_EQ(app.Backend().NativeText(*page.Item(CLibrariesPg::kHost)), "127.0.0.1");
        std::string png = Artifact("registrar_lib_sheet.png");
        ASSERT_TRUE(app.Backend().Capture(sheet, png));
        EXPECT_GT(fs::file_size(png), 500u);
        sheet.Destroy();
    }
    // The lists outlive the sheet in the shared instance; they are dropped so that a later test
    // does not meet the libraries of a removed folder.
    CTableUtil::Instance().ClearLists();
    SetProgramResourceFolder("");
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
