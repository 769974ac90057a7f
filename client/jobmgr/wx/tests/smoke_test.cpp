// The job manager's file-list page on the wx back end under Xvfb: local files of a fixture
// folder and server rows played into the server list, both lists filled with their columns,
// the button rules after a selection; the job manager sheet on each page; screenshots kept
// among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/frame/sheets.h"
#include "client/jobmgr/file_list_page.h"
#include "client/jobmgr/job_manager_sheet.h"
#include "client/printing/print_utility.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

int g_sheet;

// A client tree of program 3 in a new temporary folder with the source tree's install folder
// and resources; returns the folder.
std::string MakeClientTree() {
    std::string pattern = (fs::temp_directory_path() / "kv-jobmgr-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return root;
}

// The request classes deleted and the tree removed.
void DropClientTree(const std::string &root) {
    RequestRegistry::DeleteAll();
    SetDataRoot("");
    SetInstallRoot("");
    fs::remove_all(root);
}

TEST(JobMgrWxSmoke, FileListPageWithBothLists) {
    std::string root = MakeClientTree();
    std::string local = DataRoot() + "/lender/files/l-bib/print";
    fs::create_directories(local);
    for (const char *name : {"overdue.prt", "recall.prt", "Notices.prt"})
        std::ofstream(local + "/" + name) << "## - PLAIN,L01\n" << name << "\n";
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        PrintUtility print;
        JobMgrFileList page(&g_sheet, print, "L-BIB");
        CResizablePropertySheet sheet("Job manager");
        sheet.AddSheetPage(&page);
        ASSERT_TRUE(sheet.Setup(nullptr, {20, 20, 1000, 780}));
        sheet.Show(true);
        // No server here: its rows are played in as C1201 sends them.
        RemotePrintFileList *remote = RemotePrintFileList::Instance();
        remote->AddRow("F201812200905000000420batch-2018.prt");
        remote->AddRow("F201901021130000012345loans.prt");
        remote->AddRow("D201701010000000000000old");
        page.OnSortChanged();
        app.RunUntilIdle();
        driver.ActIn(page);
        EXPECT_EQ(page.GetAListBox(JobMgrFileList::kLocalList)->Count(), 3);
        EXPECT_EQ(page.GetAListBox(JobMgrFileList::kRemoteList)->Count(), 3);
        driver.ClickListLine(JobMgrFileList::kLocalList, 0);
        EXPECT_TRUE(driver.Enabled(JobMgrFileList::kRename));
        EXPECT_FALSE(driver.Enabled(JobMgrFileList::kCopy));
        EXPECT_TRUE(driver.Enabled(JobMgrFileList::kMailSetup));

        std::string png = Artifact("jobmgr_wx_file_list.png");
        EXPECT_TRUE(app.Backend().Capture(sheet, png));
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        sheet.Destroy();
    }
    DropClientTree(root);
}

// The job manager sheet on each of its pages. No Server answers here: the template list, the
// library combo's table and the batch log fail (their boxes answered), so the pages show their
// empty and error states.
TEST(JobMgrWxSmoke, SheetOnEachPage) {
    std::string root = MakeClientTree();
    fs::create_directories(DataRoot());
    ASSERT_EQ(WriteCommonSetting("General", "Targets", "DESK,LASER"), 1);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        PrintUtility print;
        JobMgrSheet sheet("Job manager", "L-BIB", print);
        sheet.Open(nullptr, {20, 20, 1000, 780});
        sheet.Show(true);
        const std::string folder = ArtifactFolder();
        const char *names[] = {"file_list", "batch_log", "print_daemon"};
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(sheet.SetActivePage(i));
            app.RunUntilIdle();
            std::string png = folder + "/jobmgr_wx_sheet_" + names[i] + ".png";
            fs::remove(png);
            EXPECT_TRUE(app.Backend().Capture(sheet, png));
            EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u) << png;
        }
        EXPECT_EQ(sheet.PrintDaemon().GetCheckList(JobMgrPrintDeamon::kTargets)->LineCount(), 2);
        sheet.Destroy();
    }
    DropClientTree(root);
}

} // namespace
