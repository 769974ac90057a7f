// The designer's Save against the real Server on the demo runtime. Server has no handler of
// C0181: its own answer is shown and the designer stays open. With the three C0181 replies
// recorded (the server path, the backup name, the implementation) the form reaches Server's
// print folder by the upload and the backup name Server reported is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "client/core/settings.h"
#include "client/requests/common_requests.h"
#include "client/printing/designer/xsl_creator.h"
#include "client/requests/request_base.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
std::unique_ptr<LibraryDirectory> directory;

std::string Head(const char *action) {
    HeaderBytes h;
    h.service = "C0181";
    h.action = action;
    h.library = "L-BIB";
    return h.Bytes();
}

class DesignerSave : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_designer_"));
        ClientServerSetup setup;
        setup.serverKeys = {{"Print", "../run/print"}};
        ASSERT_TRUE(fixture.Start(setup, 5)) << fixture.Errors();
        fs::create_directories(fixture.Runtime().dir() + "/run/print");
        LoginState login;
        login.program = 5;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    static void TearDownTestSuite() {
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void SetUp() override {
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        sample = fixture.Runtime().dir() + "/local/letter.prn";
        WriteText(sample, ReadText(std::string(KV_SOURCE_DIR) +
                                   "/client/printing/tests/forms/designer/letter.prn"));
        forms = utility.TemplateFolder("L-BIB") + "/eng";
        WriteText(forms + "/letter-00.xsl", "<old/>\n");
    }
    void TearDown() override {
        UninstallRecordedCall();
        for (const auto &t : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &t : driver->Unmet()) ADD_FAILURE() << "box not shown: " << t;
        driver.reset();
        app.reset();
    }
    std::string ServerPrint() const { return fixture.Runtime().dir() + "/run/print"; }

    PrintUtility utility;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::string sample, forms;
};

TEST_F(DesignerSave, ServerAnswersForC0181AndTheDesignerStaysOpen) {
    bool open = false;
    XslCreator dlg(nullptr, utility, sample, 2, true, false, false, false, "L-BIB");
    driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        driver->ExpectBox("Store the form letter-00.xsl on the server?", IDYES);
        driver->ExpectBox("Unknown request code", IDOK);  // Server's own answer
        d.Press(XslCreator::kSave);
        open = dlg.Visible();
        d.Press(IDCANCEL);
    });
    EXPECT_TRUE(open);
    for (const UiShownBox &box : driver->Boxes()) EXPECT_EQ(box.text.find("stored"), std::string::npos);
    EXPECT_FALSE(fs::exists(ServerPrint() + "/letter-00.xsl"));
    EXPECT_EQ(ReadText(forms + "/letter-00.xsl"), "<old/>\n");  // Cancel restored it
}

TEST_F(DesignerSave, RecordedRepliesTheUploadAndTheBackupName) {
    InstallRecordedCall();
    std::string target = ServerPrint() + "/letter-00.xsl";
    RecordedReplies() = {Head("GET") + Pad("", 255) + Pad(target, 255) + Pad("", 255),
                         Head("COPY") + Pad("letter-00.xsl", 255) + Pad(target, 255) +
                             Pad("letter-00.xsl.20261230", 255),
                         Head("IMPLEMENT") + std::string(765, ' ')};
    int end = 0;
    XslCreator dlg(nullptr, utility, sample, 2, true, false, false, false, "L-BIB");
    end = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        driver->ExpectBox("Store the form letter-00.xsl on the server?", IDYES);
        driver->ExpectBox("previous one as letter-00.xsl.20261230", IDOK);
        d.Press(XslCreator::kSave);
    });
    EXPECT_EQ(end, IDCANCEL);
    ASSERT_EQ(SentRequests().size(), 3u);
    EXPECT_NE(SentRequests()[0].find("GET"), std::string::npos);
    EXPECT_NE(SentRequests()[1].find("letter-00.xsl"), std::string::npos);
    EXPECT_NE(SentRequests()[2].find("IMPLEMENT"), std::string::npos);
    // The form reached Server as text (line ends as Server keeps them), and stays here too.
    std::string local = ReadText(forms + "/letter-00.xsl");
    // A store returns once Server has the whole file in place: it is there at once.
    UninstallRecordedCall();
    std::string uploaded = ReadText(target);
    ASSERT_FALSE(uploaded.empty());
    EXPECT_NE(uploaded.find("<xsl:stylesheet\n"), std::string::npos) << uploaded.substr(0, 80);
    EXPECT_NE(local.find("<xsl:stylesheet\r\n"), std::string::npos);
}

} // namespace
