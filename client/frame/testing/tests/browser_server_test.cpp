// The picture control and the tab browser against the real Server of the demo runtime: a
// picture and a tabbed document placed in Server's print folder by the test and fetched over
// the file transfer, driven headless.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/controls/frame_services.h"
#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/frame/picture.h"
#include "client/frame/testing/client_setup.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
std::unique_ptr<UiApp> app;
std::unique_ptr<UiTestDriver> driver;
std::unique_ptr<LibraryDirectory> directory;
std::unique_ptr<UiWindow> mainWindow;
std::string print, runtimeRoot;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The frame's template library as the controls reach it.
class TestFrame : public FrameServices {
public:
    std::string TemplateLibrary() override { return "L-BIB"; }
} frame;

class BrowserServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        runtimeRoot = fs::temp_directory_path() / ("kv-browser-run-" + std::to_string(::getpid()));
        fs::create_directories(runtimeRoot);
        fs::permissions(runtimeRoot, fs::perms::owner_all);
        ASSERT_TRUE(server.Make("kv_frame_browser_"));
        ClientServerSetup setup;
        setup.clientMain = "TempDir=" + runtimeRoot + "/client-temp\n";
        ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
        print = server.Runtime().dir() + "/run/print";
        fs::create_directories(print);
        UseSourceResources(fs::copy_options::overwrite_existing);
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
        LoginState login;
        login.program = 3;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection([] {
            if (app) app->RunUntilIdle();
        });
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        mainWindow = std::make_unique<UiWindow>();
        mainWindow->Create(nullptr, 1, {0, 0, 800, 600}, "Main");
        app->SetMainWindow(mainWindow.get());
        SetFrameServices(&frame);
    }
    static void TearDownTestSuite() {
        SetFrameServices(nullptr);
        RequestRegistry::DeleteAll();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        if (mainWindow) mainWindow->Destroy();
        mainWindow.reset();
        driver.reset();
        app.reset();
        server.Stop();
        server.Remove();
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        fs::remove_all(runtimeRoot, ignored);
    }

protected:
    void TearDown() override {
        ExpectScriptedBoxes(*driver);
    }
};

TEST_F(BrowserServer, APictureIsFetchedOnceUnlessResetAndAFailedTransferLeavesNothing) {
    std::string picture_file = print + "/cover.png";
    ASSERT_EQ(std::system(("convert -size 6x4 xc:green '" + picture_file + "'").c_str()), 0);
    std::string folder = BuildDataProgramPath({"files", "Picture", ""});
    APictureStatic picture("nopic.bmp");
    picture.Create(mainWindow.get(), 300, {0, 0, 60, 40});
    picture.SetPicture(picture_file, server.Address(), 0);
    ASSERT_TRUE(picture.HasPicture());
    EXPECT_EQ(picture.Picture()->width, 6);
    EXPECT_EQ(picture.LocalFile(), folder + "cover.png");
    EXPECT_EQ(picture.ShownPath(), picture_file);

    // The same path again is not fetched: the server's file may be gone meanwhile.
    fs::remove(picture_file);
    picture.SetPicture(picture_file, server.Address(), 0);
    EXPECT_TRUE(picture.HasPicture());
    EXPECT_TRUE(driver->Boxes().empty());

    // With the reset flag it is: the failed transfer shows the request error, and the control
    // shows nothing and keeps no copy.
    driver->ExpectBox("The file transfer failed", IDOK);
    picture.SetPicture(picture_file, server.Address(), 1);
    ASSERT_EQ(driver->Boxes().size(), 1u);
    EXPECT_NE(driver->Boxes()[0].text, "");
    EXPECT_FALSE(picture.HasPicture());
    EXPECT_EQ(picture.ShownPath(), "");
    EXPECT_FALSE(fs::exists(folder + "cover.png"));

    // A path ending in "../../x" is stored under its plain last part inside the folder.
    fs::create_directories(print + "/a");
    ASSERT_EQ(std::system(("convert -size 2x2 xc:red png:'" + print + "/x'").c_str()), 0);
    std::string traversal = print + "/a/../../print/x";
    // Server refuses the path; the copy would have been folder + "x", and nothing is left
    // inside the folder or above it.
    driver->ExpectBox("The file transfer failed", IDOK);
    picture.SetPicture(traversal, server.Address(), 0);
    EXPECT_FALSE(picture.HasPicture());
    EXPECT_FALSE(fs::exists(fs::path(folder).parent_path().parent_path() / "x"));
    EXPECT_TRUE(fs::is_empty(folder));

    picture.Destroy();

    // A copy goes with its control.
    ASSERT_EQ(std::system(("convert -size 6x4 xc:green png:'" + picture_file + "'").c_str()), 0);
    {
        APictureStatic other("nopic.bmp");
        other.SetPicture(picture_file, server.Address(), 0);
        ASSERT_TRUE(other.HasPicture());
        EXPECT_TRUE(fs::exists(folder + "cover.png"));
    }
    EXPECT_FALSE(fs::exists(folder + "cover.png"));
}

TEST_F(BrowserServer, AServerFileOfATabbedDocumentShowsItsTabs) {
    std::ofstream(print + "/record.txt")
        << "##LABEL Brief##<html><body>Short record</body></html>\n"
           "##LABEL Full##<html><body>Full record</body></html>\n";
    UiWindow host;
    host.Create(nullptr, 2, {0, 0, 600, 400}, "Record");
    ATabBrowser browser(&host);
    browser.Create(&host, 7301, {10, 10, 500, 300});
    browser.CreateTabStrip();
    browser.LoadTabFile("::FILENAME=" + print + "/record.txt");
    ASSERT_NE(browser.TabStrip(), nullptr);
    EXPECT_EQ(browser.TabStrip()->Items(), (std::vector<std::string>{"Brief", "Full"}));
    EXPECT_EQ(ReadAll(browser.ShownFile()), "<html><body>Short record</body></html>\n");
    browser.ShowTab(1);
    EXPECT_EQ(ReadAll(browser.ShownFile()), "<html><body>Full record</body></html>\n");

    // A missing file: the request error, and the empty page.
    size_t boxes = driver->Boxes().size();
    driver->ExpectBox("The file transfer failed", IDOK);
    browser.LoadTabFile("::FILENAME=" + print + "/missing.txt");
    EXPECT_EQ(driver->Boxes().size(), boxes + 1);
    EXPECT_TRUE(browser.IsEmpty());
    EXPECT_EQ(ReadAll(browser.ShownFile()), "");
    browser.Destroy();
    host.Destroy();
}

}  // namespace
