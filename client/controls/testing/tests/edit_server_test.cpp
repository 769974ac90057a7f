// Auto-input mode 2 against the real Server on the demo runtime: Enter sends the value for its
// conversion; Server serves no such request, so its answer is shown once through the request
// error display and the edit keeps what was typed.
#include <gtest/gtest.h>

#include <memory>

#include "client/controls/control_table.h"
#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

constexpr int kEdits = 7170, kEdit = 7171;

// Hosts the one edit under test. The edit is entered in the table between BeginBinding and
// EndBinding, which the dialog reaches only in OnInitDialog, and RunSetup follows once the binding
// is closed.
class EditsHost : public UiDialog {
public:
    EditsHost() : UiDialog(kEdits), table("EditsDlg") {
        table.BeginBinding(this);
        table.AddEdit(kEdit, 40);
    }
    ControlTable table;

protected:
    bool OnInitDialog() override {
        table.EndBinding();
        table.RunSetup();
        return true;
    }
};

TEST(EditServer, ModeTwoShowsServersAnswerOnceAndKeepsTheTypedValue) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_client_controls_"));
    ClientServerSetup setup;
    // ApplyAutoInput below is given the section name Scan, and the mode 2 expected after it comes
    // from this setting.
    setup.clientIni = "[Scan]\nAutoInputMethod = 2\n";
    ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
    fixture.LogIn(1);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    {
        // The inner block destroys the host, driver and app before the fixture is closed.
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        std::vector<std::string> boxes;
        // Answers each box with OK at once and keeps its text, so the boxes can be counted.
        app.SetBoxAnswerer([&](const UiShownBox &box) {
            boxes.push_back(box.text);
            return IDOK;
        });
        EditsHost host;
        ASSERT_TRUE(driver.Open(host));
        auto *edit = dynamic_cast<VembaEdit *>(host.table.GetControl(kEdit, BDLG_EDIT));
        ASSERT_NE(edit, nullptr);
        edit->ApplyAutoInput("Scan", "L-BIB", 0);
        ASSERT_EQ(edit->AutoInputMode(), 2);
        driver.TypeInto(kEdit, "1234567");
        driver.PressKey(VK_RETURN);
        // An ASSERT, since boxes[0] is read next and must exist.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Unknown request code"), std::string::npos) << boxes[0];
        EXPECT_EQ(driver.Text(kEdit), "1234567");
        EXPECT_EQ(edit->Value(), "1234567");
        // After the failed conversion the typed value stays in the edit but is not the remembered
        // one, and the busy state is over.
        EXPECT_EQ(edit->RememberedValue(), "");
        EXPECT_FALSE(app.Busy());
    }
    fixture.Close();
}

}  // namespace
