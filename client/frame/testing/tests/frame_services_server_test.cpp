// The main frame's print templates and batch-service files against the real Server of the
// demo runtime (library L-BIB): the template packages of C0180 fetched and unpacked after a
// library selection, not again for the same version, none for an empty template library; a
// service's XML and page fetched from Server's transfer folder, the page rewritten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/core/settings.h"
#include "client/frame/frame_services.h"
#include "client/frame/main_frame.h"
#include "client/frame/testing/client_setup.h"
#include "client/requests/request_base.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
std::unique_ptr<UiApp> app;
std::unique_ptr<UiTestDriver> driver;

// The file's text; a text-mode get gives CR LF line ends, which are read as LF.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string out;
    for (char c : text.str())
        if (c != '\r') out += c;
    return out;
}

class TemplateFrame : public AMDIMainFrame {
public:
    TemplateFrame() : AMDIMainFrame(nullptr, 7102) {}
    std::string template_library;
    std::string GetTemplateLibrary() override { return template_library; }
};

class FrameServicesServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        UsePrivateRuntimeDir("kv-frame-services-");
        ASSERT_TRUE(server.Make("kv_frame_services_"));
        // The English print templates as a package of one file.
        std::ofstream(server.Runtime().dir() + "/gui/ENG/print_template.pck")
            << "V1 English templates\nPKC_FILE_BEGIN letter.htm\n<p>one</p>\n";
        ClientServerSetup setup;
        setup.clientMain = "ActivateSplashWindow=N\n";
        ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
        UseSourceResources(fs::copy_options::skip_existing);
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        LoginState login;
        login.program = 3;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        app.reset();
        server.Stop();
        server.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void SetUp() override {
        driver = std::make_unique<UiTestDriver>(*app);
        FrameDialogRequests().clear();
    }
    void TearDown() override {
        ExpectScriptedBoxes(*driver);
        driver.reset();
    }
    std::unique_ptr<TemplateFrame> Frame() {
        auto frame = std::make_unique<TemplateFrame>();
        EXPECT_TRUE(frame->CreateFrame({0, 0, 1000, 700}));
        app->SetMainWindow(frame.get());
        return frame;
    }
    static std::string Templates(const std::string &code) {
        return DataRoot() + "/vembacom/files/L-BIB/PrintTemplates/" + code;
    }
};

TEST_F(FrameServicesServer, ASelectedLibraryGetsItsPrintTemplatesOnce) {
    auto frame = Frame();
    // An empty template library: no request, nothing fetched.
    frame->RefreshPrintTemplates();
    EXPECT_FALSE(fs::exists(DataRoot() + "/vembacom/files"));

    frame->template_library = "L-BIB";
    for (int i = 0; i < 2; ++i) driver->OnNextModal([](UiTestDriver &) { app->AdvanceClock(1); });
    EXPECT_EQ(app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>("L-BIB"), 0), 1);
    EXPECT_EQ(ReadAll(Templates("ENG") + "/letter.htm"), "<p>one</p>\n");
    EXPECT_EQ(ReadAll(Templates("ENG") + "/html.pck").rfind("V1 English templates", 0), 0u);
    EXPECT_TRUE(fs::is_directory(Templates("GER")));  // the demo's German row has its folder

    // The same versions again: nothing is fetched, the local files stay as they are.
    std::ofstream(Templates("ENG") + "/letter.htm") << "changed here\n";
    frame->RefreshPrintTemplates();
    EXPECT_EQ(ReadAll(Templates("ENG") + "/letter.htm"), "changed here\n");
    EXPECT_EQ(frame->Busy(), 0);

    // A list request that fails: silent in the refresh, shown by the import.
    frame->template_library = "L-NONE";
    frame->RefreshPrintTemplates();
    EXPECT_TRUE(driver->Boxes().empty());
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(frame->ImportPrintTemplates(frame.get(), "L-NONE"), 0);
}

TEST_F(FrameServicesServer, AServicesXmlAndPageComeFromServer) {
    auto frame = Frame();
    frame->template_library = "L-BIB";
    std::string print = server.Runtime().dir() + "/run/print";
    fs::create_directories(print);
    std::ofstream(print + "/report.xml") << "<service name=\"report\"/>\n";
    std::ofstream(print + "/report.htm") << "<p>&library at &library</p>\n";
    std::string local = DataRoot() + "/lender/files/L-BIB/Services";
    fs::create_directories(local);

    std::string page;
    ASSERT_EQ(frame->FetchServiceFiles("L-BIB", local + "/report.xml", local + "/report.htm", &page,
                                       print + "/report.xml", print + "/report.htm"),
              1);
    EXPECT_EQ(ReadAll(local + "/report.xml"), "<service name=\"report\"/>\n");
    EXPECT_EQ(page, local + "/report.htm");
    EXPECT_EQ(ReadAll(page), "<p>L-BIB at L-BIB</p>\n");
    frame->OpenServiceDialog({"L-BIB", local + "/report.xml", page, "report.xml", "report.htm"});

    // No page name: the dialog opens without a page.
    ASSERT_EQ(frame->FetchServiceFiles("L-BIB", local + "/report.xml", local + "/none.htm", &page,
                                       print + "/report.xml", ""),
              1);
    EXPECT_EQ(page, "");
    frame->OpenServiceDialog({"L-BIB", local + "/report.xml", page, "report.xml", ""});
    EXPECT_EQ(FrameDialogRequests(),
              (std::vector<std::string>{"Service L-BIB " + local + "/report.xml " + local + "/report.htm",
                                        "ServiceClosed", "Service L-BIB " + local + "/report.xml "}));

    // An XML that Server does not have: its error shows, no page.
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(frame->FetchServiceFiles("L-BIB", local + "/gone.xml", local + "/gone.htm", &page,
                                       print + "/gone.xml", print + "/report.htm"),
              0);
    EXPECT_EQ(page, "");
}

} // namespace
