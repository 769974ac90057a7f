// A catalogue sample record shown by the search panes as a one-record set, against the real
// Server on the demo runtime through the client test fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/requests/search_requests.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
std::unique_ptr<LibraryDirectory> directory;

class ShowRecordServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_showrec_", true));
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        LoginState login;
        login.program = 1;
        login.userName = "CATALOGUER";
        login.password = "DEMO-CAT";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }
};

TEST_F(ShowRecordServer, ARecordBecomesAOneRecordSetInTheBriefList) {
    // A record number of the catalogue: the first of a find.
    RequestC1011 &find = *RequestC1011::Instance();
    RequestResult out;
    find.Find(out, "L-BIB", "L-BIB", "WRD", "L", "sound", false, nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC1010 &sets = *RequestC1010::Instance();
    sets.GetSet(out, "L-BIB", find.SetInfo().set_number, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GT(sets.NumberOfDocs(), 0);
    int32_t record = sets.DocNumbers()[0];

    std::string list = DataRoot() + "/vembacom/tab/SearBase.dat";
    fs::create_directories(fs::path(list).parent_path());
    std::string line = "Catalogue";
    line.resize(27, ' ');
    std::ofstream(list, std::ios::binary) << line + "L-BIB\r\n";

    UiApp app(std::make_unique<HeadlessBackend>());
    UiWindow frame;
    frame.Create(nullptr, 0, {0, 0, 900, 800}, "frame");
    {
        MultiViewSplitter splitter(2, 1);
        splitter.CreateStatic(&frame, 1, {0, 0, 600, 702});
        int upper = splitter.CreatePaneView(0, 0, std::make_unique<UiWindow>());
        int lower = splitter.CreatePaneView(1, 0, std::make_unique<UiWindow>());
        SearchPanes panes;
        panes.SetSplitter(&splitter);
        panes.SetUpperPane(splitter.GetView(upper), upper);
        panes.SetLowerPane(splitter.GetView(lower), lower);
        panes.Load(4, "SearchTree");
        ASSERT_EQ(panes.Bases().FindByCode("L-BIB"), 0);

        // No main frame with a search page here: the set is shown, the answer is 0.
        EXPECT_EQ(panes.ShowRecord("L-BIB", record), 0);
        ASSERT_NE(panes.Brief(), nullptr);
        const SearchSetInfo &shown = panes.Brief()->Set();
        EXPECT_EQ(shown.no_results, 1);
        EXPECT_GT(shown.set_number, 0);
        EXPECT_STREQ(shown.library, "L-BIB");
        sets.GetSet(out, "L-BIB", shown.set_number, 1);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(sets.NumberOfDocs(), 1);
        EXPECT_EQ(sets.DocNumbers()[0], record);
    }
    frame.Destroy();
}

TEST_F(ShowRecordServer, ASortByTwoKeysReordersTheSetAndIsRemembered) {
    RequestC1011 &find = *RequestC1011::Instance();
    RequestResult out;
    find.Find(out, "L-BIB", "L-BIB", "WRD", "L", "sound", false, nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    SearchSetInfo set = find.SetInfo();
    ASSERT_GT(set.no_results, 1);
    RequestC1010 &sets = *RequestC1010::Instance();

    auto sorted = [&](char order) {
        RequestResult r = SortSearchSet(set, {"00001", "00002", order});
        EXPECT_EQ(r.error_code, 0) << r.error_text;
        RequestResult got;
        sets.GetSet(got, "L-BIB", set.set_number, 1);
        EXPECT_EQ(got.error_code, 0) << got.error_text;
        return sets.DocNumbers();
    };
    std::vector<int32_t> ascending = sorted('A');
    SearchSortChoice remembered = ReadSearchSort("L-BIB");
    EXPECT_EQ(remembered.first, "00001");
    EXPECT_EQ(remembered.second, "00002");
    EXPECT_EQ(remembered.order, 'A');
    std::vector<int32_t> descending = sorted('D');
    ASSERT_EQ(ascending.size(), size_t(set.no_results));
    std::vector<int32_t> reversed(descending.rbegin(), descending.rend());
    EXPECT_EQ(ascending, reversed);
    EXPECT_NE(ascending, descending);
    EXPECT_EQ(ReadSearchSort("L-BIB").order, 'D');

    // A refused sort is not remembered.
    SearchSetInfo none = set;
    none.set_number = 999999;
    EXPECT_NE(SortSearchSet(none, {"00001", "", 'A'}).error_code, 0);
    EXPECT_EQ(ReadSearchSort("L-BIB").order, 'D');
}

}  // namespace
