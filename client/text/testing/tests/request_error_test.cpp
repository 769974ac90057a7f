// ShowRequestError of real calls against Server: a wrong password comes back as Server's error,
// shown under the caption of window.dat with the request's service and action in lower case; a
// library missing from library.ini shows its error.dat text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "client/core/settings.h"
#include "client/text/messages.h"
#include "client/text/testing/text_fixture.h"
#include "client/transport/library_directory.h"
#include "client/transport/message_coding.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"
#include "server/requests/wire/wire.h"

namespace {

// One fixture serves the whole suite: its directory is made once before the first test and removed
// after the last, while the server in it is started and stopped anew around each test.
ClientServerFixture fixture;

class TextRequestErrorReal : public testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(fixture.Make("kv_text_request_error_")); }
    static void TearDownTestSuite() { fixture.Remove(); }

protected:
    // The fixture starts first, and InstallRoot() is read only after that. The driver is built
    // last because it holds on to *app.
    void SetUp() override {
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 3)) << fixture.Errors();
        ASSERT_TRUE(InstallClientDefinitions(InstallRoot()));
        LoginState login;
        login.program = 3;
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    // The driver's lists are read before it is destroyed, so a box left over or never shown fails
    // the test. Destruction then runs in reverse of SetUp: driver before app, directory before
    // connection, server last.
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        driver.reset();
        app.reset();
        directory.reset();
        DestroyServerConnection();
        fixture.Stop();
        SetDataRoot("");
        SetInstallRoot("");
    }
    // Sends one "C0101" request and returns the outcome as the error display would read it.
    // Request and reply share one buffer, so it has the full message size although the request
    // fills only its start.
    RequestErrorFields SessionStart(const std::string &library, const std::string &password) {
        WireLogin login;
        login.user = "SYS";
        login.password = password;
        std::string record = WIRE_Header(login, "C0101", "");
        std::vector<char> buffer(kMessageBufferSize);
        std::memcpy(buffer.data(), record.data(), record.size());
        int32_t length = static_cast<int32_t>(record.size());
        int status = directory->ServerCall(library.c_str(), buffer.data(), length,
                                           static_cast<int32_t>(buffer.size()), false);
        // Stays zeroed when no reply came; ErrorFieldsOfCall does not read it for a negative
        // status.
        MessageHeader header{};
        if (status == kCallReplied) {
            int32_t unread = length;
            const char *cursor = buffer.data();
            IFC_ClientGetHdr(unread, cursor, &header);
        }
        // A replied call is passed on as 0, which selects the header's code and texts; another
        // status goes through unchanged, as -11 does in the second test.
        return ErrorFieldsOfCall(status == kCallReplied ? 0 : status, header);
    }
    std::unique_ptr<LibraryDirectory> directory;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

TEST_F(TextRequestErrorReal, AWrongPasswordShowsTheServersError) {
    RequestErrorFields result = SessionStart("L-BIB", "WRONG");
    ASSERT_GT(result.error_code, 0) << fixture.Errors();
    ASSERT_FALSE(result.error_text.empty());
    EXPECT_EQ(ShowRequestError(nullptr, result, false), 1);
    EXPECT_TRUE(driver->Boxes().empty());
    // The expectation has to stand before the call, since the box is answered while
    // ShowRequestError runs. IDOK is 1, the same answer as without a box, so only the box count
    // tells the two calls apart.
    driver->ExpectBox(result.error_text, IDOK);
    EXPECT_EQ(ShowRequestError(nullptr, result, true), IDOK);
    ASSERT_EQ(driver->Boxes().size(), 1u);
    EXPECT_EQ(driver->Boxes()[0].title, "Korvella");  // the program's title, no request id
}

TEST_F(TextRequestErrorReal, ALibraryMissingFromTheDirectoryShowsItsTransportText) {
    RequestErrorFields result = SessionStart("NOSUCH", "DEMO-ADMIN");
    ASSERT_EQ(result.error_code, -11);
    // The expected box names just a part of the text; the full sentence is checked below in
    // result.error_text, which the call itself fills in.
    driver->ExpectBox("not in the library directory", IDOK);
    EXPECT_EQ(ShowRequestError(nullptr, result, true), 1);
    EXPECT_EQ(driver->Boxes().back().title, "Korvella");
    EXPECT_EQ(result.error_text, "The library is not in the library directory (library.ini).");
}

}  // namespace
