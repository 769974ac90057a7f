// The item change dialogs on the wx back end under Xvfb, opened from their templates over a
// recorded C0424 GET: the input with its seven fields and OK only once one holds a value, the
// barcode dialog with OK only once a barcode is typed; a screenshot of each among the build's
// test artifacts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "apps/lender/desk/item_change.h"
#include "apps/lender/desk/lender_context.h"
#include "client/core/settings.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/tests/client_folders.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

std::string GetReply() {
    static C0424Message m{};
    IFC_IniC0424(&m);
    ServerHeader(m.header, "C0424");
    return Written(m, IFC_PutC0424);
}

TEST(LenderItemChangeWx, DialogsOpenFromTheirTemplates) {
    const TestClientFolders folders("kv-lender-change-wx-", 3, "lender", "lender/tab");
    LoginState login;
    login.userName = "CLERK";
    login.password = "SECRET";
    SetLoginState(login);
    InstallRecordedCall();
    RecordedReplies().push_back(GetReply());
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        LenderContext context;
        context.library = "L-PAT";
        SetCurrentLenderContext(&context);
        {
            ChangeItemInput dialog(nullptr);
            ASSERT_EQ(dialog.StartStatus(), 0);
            EXPECT_EQ(driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
                SettleNative(app);
                EXPECT_FALSE(d.Enabled(IDOK));
                d.TypeInto(ChangeItemInput::kLocation, "Reading room");
                EXPECT_TRUE(d.Enabled(IDOK));
                EXPECT_EQ(d.Text(ChangeItemInput::kLocationLabel), "Location");
                EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_change_item_input.png"));
                d.Press(IDCANCEL);
            }), IDCANCEL);
        }
        {
            ChangeItem dialog(nullptr);
            EXPECT_EQ(driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
                SettleNative(app);
                EXPECT_FALSE(d.Enabled(IDOK));
                d.TypeInto(ChangeItem::kBarcode, "HA-1");
                EXPECT_TRUE(d.Enabled(IDOK));
                EXPECT_TRUE(SaveShot(app, dialog, "lender_wx_change_item.png"));
                d.Press(IDCANCEL);
            }), IDCANCEL);
        }
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        SetCurrentLenderContext(nullptr);
    }
    UninstallRecordedCall();
    SetLoginState(LoginState());
    RequestRegistry::DeleteAll();
}

}  // namespace
