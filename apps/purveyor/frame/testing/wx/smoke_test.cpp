// Purveyor on the wx back end under Xvfb: logged in as the acquisitions user through the login
// dialog, the demo library switched to, the six pages and the bars shown; a screenshot of the
// frame among the build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/search/brief_view.h"
#include "client/search/find_view.h"
#include "client/search/search_panes.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(PurveyorWx, TheFrameShowsTheDemoLibraryOnSixPages) {
    UsePurveyorRuntimeFolder("wx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_wx_"));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    PrepareWxAcquisitionsClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerAcquisitionsLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        EXPECT_EQ(frame.Settings().library, "L-BIB");
        EXPECT_TRUE(frame.StatusBar()->Connected());
        EXPECT_NE(frame.Text().find("L-BIB"), std::string::npos) << frame.Text();
        EXPECT_EQ(frame.GetMainTabView().Strip()->TabCount(), 6);
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_main_frame.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwirePurveyorServices();
    EndWxClient(server);
}

// The search page as the acquisitions desk meets it: a simple find of the title word "computer"
// in the library's catalogue lists its set, and Show puts the set's hits into the brief list,
// each line a record's own text.
TEST(PurveyorWx, ASearchListsItsHitsInTheBriefList) {
    UsePurveyorRuntimeFolder("wxsearch");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_wxsearch_", true));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    // The library's search bases (the installation ships none): its catalogue.
    std::string base = "Catalogue";
    base.resize(27, ' ');
    std::ofstream(BuildInstallCommonPath({"tab", "SearBase.dat"}), std::ios::binary) << base + "L-BIB\r\n";
    PrepareWxAcquisitionsClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerAcquisitionsLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        frame.SelectMainTabPage(PurveyorMainFrame::kSearchPage, SearchPanes::kFind);
        app.RunUntilIdle();
        SearchPanes *panes = SearchPanesOf(&frame);
        ASSERT_NE(panes, nullptr);
        SearchFind *find = panes->Find();
        ASSERT_NE(find, nullptr);
        find->GetExpandCombo(SearchFind::kCode1)->SelectCode("WRD");
        find->GetUnicodeEdit(SearchFind::kText1)->SetTextUtf8("computer");
        app.Send(find, UI_COMMAND, MakeCommandParam(SearchFind::kText1, UI_EN_CHANGE), find->Item(SearchFind::kText1)->Handle());
        driver.ActIn(*find);
        driver.Press(SearchFind::kOk);
        ASSERT_EQ(find->Sets().size(), 1u) << LastRequestResult.error_text;
        const int hits = find->Sets().back().no_results;
        ASSERT_GT(hits, 1);
        find->GetAListBox(SearchFind::kResults)->SetSelected(0, true);
        driver.Press(SearchFind::kShow);
        SettleNative(app);
        app.RunUntilIdle();
        SearchBrief *brief = panes->Brief();
        ASSERT_NE(brief, nullptr);
        AListBox *list = brief->GetAListBox(SearchBrief::kSetList);
        ASSERT_EQ(list->Count(), hits);
        EXPECT_TRUE(list->Visible());
        EXPECT_GT(list->ClientRect().Height(), 0);
        // The lines the list shows are the records' own, not place-holders.
        std::string first;
        list->GetLine(&first, 0);
        EXPECT_FALSE(list->IsEmptyLine(0)) << first;
        EXPECT_NE(first.find_first_not_of(' '), std::string::npos);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_search_brief.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwirePurveyorServices();
    EndWxClient(server);
}
