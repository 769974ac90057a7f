// The batch-service dialog of the demo's export service on the wx back end under Xvfb, its
// run-time lists answered by a loopback peer of recorded replies: the rows, the run-time
// options and the buttons are shown, and a screenshot of the dialog is kept among the build's
// test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/controls/combo_box.h"
#include "client/printing/services/service_dialog.h"
#include "client/printing/services/tests/service_replies.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/tests/request_support.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

TEST(ServicesWxSmoke, TheDemoExportServiceDialogShows) {
    ReplayedSession session({CodeListReply("L-BIB", "RUN-TIME-OPTIONS", {{"1", "Now"}, {"2", "At night"}}),
                             CodeListReply("L-BIB", "PASS-LIBRARY", {{"L-BIB", "Demo library"}})});
    ASSERT_TRUE(session.Ready());
    PrintRoots roots;
    UseWindowFiles(roots, KV_SOURCE_DIR, "[General]\nTargets=PRN-A,PRN-B\n");
    const std::string path = roots.path() + "/p_export.xml";
    WriteText(path, ReadText(std::string(KV_SOURCE_DIR) + "/demo/gui/ENG/p_export.xml"));
    const std::string png = Artifact("services_wx_dialog.png");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        AServiceDlg dlg(nullptr, "L-BIB", "", path, "", "/srv/services/p_export.xml", "", false);
        ASSERT_TRUE(driver.Open(dlg));
        EXPECT_EQ(dlg.Text(), "Export records - L-BIB");
        ASSERT_EQ(dlg.Rows().size(), 4u);
        ASSERT_NE(dlg.RowLabel(0), nullptr);
        EXPECT_TRUE(dlg.WindowsOf(0, 0).input->Visible());
        EXPECT_EQ(dlg.WindowsOf(2, 0).input->Selection(), 0);  // MARC, the default
        ASSERT_NE(dlg.RunTimeList(), nullptr);
        EXPECT_EQ(dlg.RunTimeList()->Items().size(), 2u);
        EXPECT_EQ(dlg.PrintTargets()->Items().size(), 3u);
        driver.TypeInto(dlg.WindowsOf(0, 0).input->Id(), "7");
        app.AdvanceClock(600);
        app.RunUntilIdle();
        EXPECT_TRUE(app.Backend().Capture(dlg, png));
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 2000u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        dlg.Close();
        dlg.Destroy();
    }
    session.Close();
}

} // namespace
