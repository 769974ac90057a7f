// The common request classes against the real Server on the demo runtime, through the client
// test fixture: login check, password change and back, code tables (one page, two pages, the
// text form, a cached page), the sublibraries of a vendor read and written back, the search
// lists of patrons, vendors and budgets, and the short-header code Server has no handler for.
#include <gtest/gtest.h>

#include "server/foundation/ifc.h"

#include <fstream>
#include <memory>
#include <string>

#include "client/core/settings.h"
#include "client/requests/common_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;

LoginState Admin(const std::string &password = "DEMO-ADMIN") {
    LoginState login;
    login.program = 1;
    login.userName = "SYS";
    login.password = password;
    return login;
}

// Whether some item holds "V<i>" not followed by a further digit, and how many do.
int Holding(const std::vector<std::string> &items, int i) {
    std::string key = "V" + std::to_string(i);
    int n = 0;
    for (const std::string &item : items) {
        size_t at = item.find(key);
        if (at != std::string::npos &&
            (at + key.size() >= item.size() || !std::isdigit(item[at + key.size()])))
            ++n;
    }
    return n;
}

class CommonRequests : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_requests_"));
        // Two code tables: 46 entries (one page) and 146 (two pages of Server's 100 lines).
        std::ofstream form(fixture.Runtime().dir() + "/dict/appl_form.ad", std::ios::app);
        for (int size : {46, 146}) {
            form << "FORM=TABLE,NAME=CODES-" << size << ",TAG=T" << size << "\n(T" << size
                 << ")\n";
            for (int i = 1; i <= size; ++i)
                form << "TAG=,INFO=V" << i << ",TEXT=T" << i << ",NAME=C" << i << "\n";
        }
        form.close();
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        directory = fixture.LogIn(1);
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    void TearDown() override { SetLoginState(Admin()); }
};

TEST_F(CommonRequests, LoginCheck) {
    RequestResult out;
    RequestC0111::Instance()->Login(out, "L-BIB", "L-BIB", "", "", "");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    // An empty library field still reaches the server of the library called.
    RequestC0111::Instance()->Login(out, "L-BIB", "", "", "", "");
    EXPECT_EQ(out.error_code, 0) << out.error_text;

    SetLoginState(Admin("WRONG"));
    RequestC0111::Instance()->Login(out, "L-BIB", "L-BIB", "", "", "");
    EXPECT_NE(out.error_code, 0);
    EXPECT_GT(out.error_control_id, 99); // a message above 99: the number whole in the control id
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
    EXPECT_STRNE(out.error_text, "");

    // A library the directory does not name.
    RequestC0111::Instance()->Login(out, "L-NONE", "L-BIB", "", "", "");
    EXPECT_EQ(out.error_code, -11);
}

TEST_F(CommonRequests, PasswordChangeAndBack) {
    RequestResult out;
    RequestC0150::Instance()->Send(out, "NEW-ADM-PW", "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0111::Instance()->Login(out, "L-BIB", "L-BIB", "", "", "");
    EXPECT_NE(out.error_code, 0); // the old password no longer does
    SetLoginState(Admin("NEW-ADM-PW"));
    RequestC0111::Instance()->Login(out, "L-BIB", "L-BIB", "", "", "");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    RequestC0150::Instance()->Send(out, "DEMO-ADMIN", "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    SetLoginState(Admin());
    RequestC0111::Instance()->Login(out, "L-BIB", "L-BIB", "", "", "");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
}

TEST_F(CommonRequests, CodeTablesAllPagesTextsAndTheCache) {
    RequestC0104 &list = *RequestC0104::Instance();
    RequestResult out;
    size_t calls = directory->Transactions().Count();
    list.ListAll(out, "L-BIB", "CODES-46", "", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.Items().size(), 47u); // the heading and the 46 entries
    for (int i = 1; i <= 46; ++i)
        EXPECT_EQ(Holding(list.Items(), i), 1) << i;
    EXPECT_EQ(directory->Transactions().Count(), calls + 1); // one page

    // Two pages: the second from start 101, its first line (the heading again) dropped.
    list.ListAll(out, "L-BIB", "CODES-146", "", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.Items().size(), 147u);
    for (int i = 1; i <= 146; ++i)
        EXPECT_EQ(Holding(list.Items(), i), 1) << i;
    EXPECT_EQ(list.NextStart(), 148);

    list.ListTexts(out, "L-BIB", "CODES-46", "", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(list.TextRows().size(), 46u);
    EXPECT_EQ(list.TextRows()[0].code, "C1");
    EXPECT_NE(list.TextRows()[0].description, "");
    EXPECT_EQ(list.TextRows()[0].third, "V1");
    EXPECT_EQ(list.ListKind(), 1);

    // A cached page: the second identical request is answered without Server.
    RequestC0104 own; // a control's own list
    calls = directory->Transactions().Count();
    own.ListPage(out, "L-BIB", "CODES-46", "", true, true);
    ASSERT_EQ(out.error_code, 0);
    own.ClearItems();
    own.ListPage(out, "L-BIB", "CODES-46", "", true, true);
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(own.Items().size(), 47u);
    EXPECT_EQ(directory->Transactions().Count(), calls + 1);
}

TEST_F(CommonRequests, SublibrariesReadAndWrittenBack) {
    RequestC0145 &sub = *RequestC0145::Instance();
    RequestResult out;
    sub.Send(out, 2, "V-ALPHA", "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0145Message read = sub.Record().Msg();
    int used = 0;
    while (used < 500 && read.sub_library[used][0] != '\0')
        ++used;
    ASSERT_LT(used, 500);
    std::snprintf(sub.Record().Msg().sub_library[used], 6, "ZW");
    sub.Replace(out, 2, "V-ALPHA", "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    sub.Send(out, 2, "V-ALPHA", "L-BIB");
    ASSERT_EQ(out.error_code, 0);
    for (int i = 0; i < used; ++i)
        EXPECT_STREQ(sub.Record().Msg().sub_library[i], read.sub_library[i]);
    EXPECT_STREQ(sub.Record().Msg().sub_library[used], "ZW");
    EXPECT_STREQ(sub.Record().Msg().sub_library[used + 1], "");
    // Back as it was.
    sub.Record().Msg().sub_library[used][0] = '\0';
    sub.Replace(out, 2, "V-ALPHA", "L-BIB");
    EXPECT_EQ(out.error_code, 0);

    // Selector 5 asks for "Z66", which Server refuses.
    sub.Send(out, 2, "V-ALPHA", "L-BIB");
    sub.Replace(out, 5, "V-ALPHA", "L-BIB");
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
    EXPECT_EQ(out.error_control_id, 507);
}

TEST_F(CommonRequests, SearchListsOfPatronsVendorsAndBudgets) {
    struct Row {
        const char *list, *text, *found;
        int rows;
    } rows[] = {
        {"Z303", "SMITH", "Smith, John", 2},
        {"Z70", "ALPHA BOOKS", "Alpha Books", 2},
        {"Z76", "WRD=B-ART OR WRD=B-MUS", "B-MUS", 3},
    };
    RequestC0147 &search = *RequestC0147::Instance();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.list);
        RequestResult out;
        search.Send(out, "L-BIB", r.list, r.text, 0, 0);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(search.RowCount(), r.rows); // the heading and the hits
        bool seen = false;
        for (int i = 0; i < search.RowCount(); ++i)
            seen = seen || std::string(search.Row(i)).find(r.found) != std::string::npos;
        EXPECT_TRUE(seen);
    }
}

TEST_F(CommonRequests, ShortHeaderCodeIsUnknownToServer) {
    RequestResult out;
    RequestC0168::Instance()->Send(out, "L-BIB", "ANY");
    EXPECT_EQ(out.error_code, 99);
    EXPECT_STREQ(RequestC0168::Instance()->Answer(), "");
}

} // namespace
