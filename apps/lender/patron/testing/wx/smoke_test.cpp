// The patron page on the wx back end under Xvfb: the desk user at the demo's patron library, a
// demo patron's addresses chosen in the patron tree; the heights follow the logical 96 dots
// per inch; a screenshot of the frame among the build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_wiring.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/user_address.h"
#include "apps/lender/patron/user_hold.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(PatronTabWx, TheAddressPageOfADemoPatron) {
    UseLenderRuntimeFolder("patron-wx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_patron_wx_", true));
    ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
    AddLibraryLine("Demo patrons", "L-PAT", server.Address());
    PrepareWxDeskClient();
    WireLenderPatronTab();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerDeskLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        app.Send(&frame, kMsgSelectLibrary, reinterpret_cast<int64_t>("L-PAT"));
        ASSERT_EQ(frame.Context().library, "L-PAT");
        auto &layout = dynamic_cast<UserTabLayout &>(frame.Patron());
        EXPECT_EQ(app.Backend().ScreenDpiY(), 96);
        EXPECT_EQ(layout.DefaultHeight(), 300);
        ASSERT_EQ(frame.Context().LoadPatron(&frame, "L-PAT", "20001000000001"), 0);
        frame.SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kAddress);
        ASSERT_NE(layout.Address(), nullptr);
        EXPECT_EQ(layout.Address()->GetAListBox(UserAddress::kList)->Count(), 1);
        EXPECT_EQ(layout.Entries()[UserTree::kAddress].height, 220) << "the address page's least";
        app.RunUntilIdle();
        for (int i = 0; i < 20; ++i)
            app.Backend().ProcessNative();
        app.Send(&frame, UI_SIZE);
        for (int i = 0; i < 20; ++i)
            app.Backend().ProcessNative();
        EXPECT_TRUE(SaveShot(app, frame, "lender_wx_patron_tab.png"));
        // The hold page on wx: the list over the hold's three-screen detail, of the demo's
        // patron 4, who has two holds.
        ASSERT_EQ(frame.Context().LoadPatron(&frame, "L-PAT", "20002000000001"), 0);
        frame.SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kHold);
        ASSERT_NE(dynamic_cast<UserHold *>(layout.Hold()), nullptr);
        ASSERT_NE(dynamic_cast<UserHoldExpand *>(layout.HoldExpand()), nullptr);
        for (int i = 0; i < 20; ++i)
            app.Backend().ProcessNative();
        EXPECT_TRUE(SaveShot(app, frame, "lender_wx_patron_holds.png"));
        // The detail of her hold on the shelf (status "S"), as wx shows it: its three screens'
        // tab strip on the screen; each field of the request screen holds its own value (no
        // title of its own, the status "S"), and the filter screen's edits, laid out at the
        // same places, are off the screen until their screen is chosen.
        {
            auto *detail = dynamic_cast<UserHoldExpand *>(layout.HoldExpand());
            ASSERT_TRUE(detail->HoldShown());
            UiBackend &wx = app.Backend();
            auto native = [&](int id) { return wx.NativeText(*detail->Item(id)); };
            auto onScreen = [&](UiWindow *w) {
                UiRect r;
                return w != nullptr && WxScreenRect(*w, &r);
            };
            ASSERT_EQ(detail->ScreenTabs()->CurrentTab(), 0);
            EXPECT_TRUE(onScreen(detail->ScreenTabs())) << "the screens' tab strip";
            EXPECT_EQ(native(UserHoldExpand::kStatus), "S");
            EXPECT_EQ(native(UserHoldExpand::kTitle), "");
            EXPECT_EQ(native(UserHoldExpand::kRequesterName), "Zwart");
            EXPECT_TRUE(onScreen(detail->Item(UserHoldExpand::kTitle)));
            EXPECT_FALSE(onScreen(detail->Item(UserHoldExpand::kItemStatus)));
            detail->ScreenTabs()->SelectTab(1);
            for (int i = 0; i < 20; ++i)
                wx.ProcessNative();
            EXPECT_TRUE(onScreen(detail->Item(UserHoldExpand::kItemStatus)));
            EXPECT_FALSE(onScreen(detail->Item(UserHoldExpand::kTitle)));
            EXPECT_EQ(native(UserHoldExpand::kCopy), "0");
            detail->ScreenTabs()->SelectTab(0);
            for (int i = 0; i < 20; ++i)
                wx.ProcessNative();
            EXPECT_TRUE(onScreen(detail->Item(UserHoldExpand::kTitle)));
            EXPECT_EQ(native(UserHoldExpand::kTitle), "");
            EXPECT_EQ(native(UserHoldExpand::kStatus), "S");
        }
        for (const auto &t : driver.Unexpected())
            ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    SetPatronPageMakers({});
    UnwireLenderServices();
    EndWxClient(server);
}
