// The vendor list and form on the wx back end under Xvfb against the real Server: logged in as
// the acquisitions user, the demo's vendors listed, the first one shown in the form; the form
// on its screen of accounts and letters; the vendors' rows drawn; a screenshot of the frame
// among the test artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/vendor_views.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// The pixels of an image darker than the edit's white and grey: the text it shows.
int DarkPixels(const UiImage &image) {
    int dark = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.Pixel(x, y);
            if ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 3 * 110) ++dark;
        }
    return dark;
}

}  // namespace

TEST(PurveyorVendorsWx, TheVendorListAndFormAreShown) {
    UsePurveyorRuntimeFolder("vendorswx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_vendorswx_"));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    RegisterPurveyorAdminViews();
    RegisterPurveyorReferenceViews();
    PrepareWxAcquisitionsClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerAcquisitionsLogin(driver);
        // 1200 x 880: the vendor list at its least height, the vendor form with its terms below it.
        ASSERT_TRUE(frame.CreateFrame({20, 10, 1220, 890}));
        frame.SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
        frame.AdminLayout().ShowCommand(2);
        auto *list = dynamic_cast<Vendors *>(frame.AdminLayout().View("Vendors"));
        ASSERT_NE(list, nullptr);
        list->Refresh();
        ASSERT_NE(list->ExpandView(), nullptr);
        EXPECT_GE(list->GetAListBox(Vendors::kList)->Count(), 3);
        EXPECT_FALSE(list->Key().code.empty());
        EXPECT_EQ(list->ExpandView()->Mode(), kVendorUpdate);
        EXPECT_EQ(list->ExpandView()->Item(VendorsExpand::kCode)->Text(), list->Key().code);
        EXPECT_FALSE(list->Item(Vendors::kSubList)->Visible());
        list->ExpandView()->ScreenTabs()->SelectTab(1);
        SettleResized(app, frame);
        // The terms percent, a self-drawn number edit, shows its value and what is typed into
        // it, inside its own rectangle.
        auto *terms = dynamic_cast<ANumberEdit *>(list->ExpandView()->GetControl(VendorsExpand::kTermsPercent, BDLG_NONE));
        ASSERT_NE(terms, nullptr);
        ASSERT_TRUE(terms->Visible());
        // Inside the lower form's pane, which keeps room for its controls below the vendor list.
        EXPECT_LE(terms->Rect().bottom, list->ExpandView()->ClientRect().bottom) << "the terms field is below its pane";
        UiImage shown;
        terms->SetValue(0);
        ASSERT_TRUE(WxCaptureImage(*terms, &shown));
        const int zero = DarkPixels(shown);
        EXPECT_GT(zero, 20) << "0.00 is not drawn";
        terms->SetValue(12.5);
        ASSERT_TRUE(WxCaptureImage(*terms, &shown));
        const int value = DarkPixels(shown);
        EXPECT_GT(value, zero) << "12.50 is not drawn";
        int top = shown.height, bottom = -1;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                uint32_t p = shown.Pixel(x, y);
                if ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 3 * 110) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        EXPECT_GE(top, 2) << "text rows " << top << "-" << bottom << " of " << shown.height;
        EXPECT_LE(bottom, shown.height - 3) << "text rows " << top << "-" << bottom << " of " << shown.height;
        const std::vector<uint8_t> before = shown.rgb;
        app.SetFocus(terms);
        app.TypeChar(U'7');
        app.RunUntilIdle();
        EXPECT_NE(terms->GetValue(), 12.5);
        ASSERT_TRUE(WxCaptureImage(*terms, &shown));
        EXPECT_GT(DarkPixels(shown), 20) << "what was typed is not drawn";
        EXPECT_NE(shown.rgb, before) << "the typed value is not drawn";
        // The vendors as wx draws them: each row that fits drawn with its text, one below the
        // other, and the demo's first vendor named in its row. At 1200 x 880 the list keeps the
        // least room of a stretched control: its first row.
        AListBox *vendors = list->GetAListBox(Vendors::kList);
        ASSERT_GT(vendors->Count(), 0);
        EXPECT_LE(vendors->ItemRect(0).bottom, vendors->ClientRect().bottom);
        for (const std::string &fault : WxRowsNotDrawn(*vendors, 3)) ADD_FAILURE() << "vendor list: " << fault;
        std::string row;
        ASSERT_GT(vendors->GetLine(&row, 0), 0);
        EXPECT_EQ(ScreenLineSegmentText(row.c_str(), 1), "Alpha Books") << row;
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_vendors.png"));
        // A taller frame gives the list room for three vendors, each drawn on its own row.
        frame.Move({20, 10, 1220, 1010});
        SettleResized(app, frame);
        EXPECT_LE(vendors->ItemRect(2).bottom, vendors->ClientRect().bottom) << "three vendors do not fit";
        for (const std::string &fault : WxRowsNotDrawn(*vendors, 3)) ADD_FAILURE() << "vendor list, taller: " << fault;
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_vendors_taller.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwirePurveyorServices();
    EndWxClient(server);
}
