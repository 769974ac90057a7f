// Memos over the wire: the memos of a record (C0133), one memo (C0134) and the memos of a
// window of days (C0137), on the demo pool's two memos of title 1 with the clock at
// 3 March 2025.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "server/core/req.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

class Memos : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_memos_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20250303 1000\n";
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    struct Reply {
        int number = 0; // message number without its sign, 0 for success
        std::string body;
        int at(size_t offset, size_t width) const {
            return body.size() >= offset + width ? std::atoi(body.substr(offset, width).c_str())
                                                 : -1;
        }
        std::string text(size_t offset, size_t width) const {
            if (body.size() < offset + width) return "";
            std::string s = body.substr(offset, width);
            size_t e = s.find_last_not_of(' ');
            return e == std::string::npos ? "" : s.substr(0, e + 1);
        }
    };
    Reply call(const std::string &code, const std::string &action, const std::string &body) {
        WireLogin l;
        l.user = "DESK";
        l.password = "DEMO-DESK";
        l.library = "L-BIB";
        l.application = "LENDER";
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, code, action) + body, reply));
        Reply r;
        r.number = reply.header.error_code == 0 ? 0 : std::abs(reply.header.error_control_id);
        if (reply.record().size() > IFC_HDR_LEN) r.body = reply.record().substr(IFC_HDR_LEN);
        return r;
    }
    // C0134: doc_number 9, sequence 3, DTN 8, DTM 8, USR 10, DEP 10, TXT 200.
    Reply memo(const std::string &action, long doc, long sequence, const char *dtm = "",
               const char *dep = "", const char *text = "") {
        char body[300];
        std::snprintf(body, sizeof body, "%09ld%03ld%-8s%-8s%-10s%-10s%-200s", doc, sequence, "",
                      dtm, "", dep, text);
        return call("C0134", action, body);
    }
    // C0137 replies: days 3 + 3, department 10, line 6, start 6, no_lines 4, total 6.
    Reply due(int back, int ahead, const char *department) {
        char body[32];
        std::snprintf(body, sizeof body, "%03d%03d%-10s", back, ahead, department);
        return call("C0137", "", body);
    }

    WireClient client_;
};

TEST_F(Memos, ListNewReadReplaceDelete) {
    // doc 9, sequence 3, line 6, start 6, no_lines 4, total 6
    char ask[16];
    std::snprintf(ask, sizeof ask, "%09d%03d", 1, 0);
    Reply two = call("C0133", "", ask);
    ASSERT_EQ(two.number, 0) << demo->server.err();
    EXPECT_EQ(two.at(24, 4), 2);
    EXPECT_EQ(two.at(28, 6), 2);
    // From the second memo: one line, the total still every memo of the record.
    char from[32];
    std::snprintf(from, sizeof from, "%09d%03d%06d%06d", 1, 0, 0, 2);
    Reply second = call("C0133", "", from);
    ASSERT_EQ(second.number, 0);
    EXPECT_EQ(second.at(24, 4), 1);
    EXPECT_EQ(second.at(28, 6), 2);
    std::snprintf(ask, sizeof ask, "%09d%03d", 2, 0);
    Reply none = call("C0133", "", ask);
    EXPECT_EQ(none.number, 0);
    EXPECT_EQ(none.at(24, 4), 0);

    Reply made = memo("NEW", 1, 0, "20250305", "CAT", "Third memo");
    ASSERT_EQ(made.number, 0) << demo->server.err();
    EXPECT_EQ(made.at(9, 3), 3);
    Reply read = memo("GET", 1, 3);
    ASSERT_EQ(read.number, 0);
    EXPECT_EQ(read.text(12, 8), "20250303"); // created today
    EXPECT_EQ(read.text(20, 8), "20250305");
    EXPECT_EQ(read.text(28, 10), "DESK");
    EXPECT_EQ(read.text(48, 200), "Third memo");
    EXPECT_EQ(memo("REPLACE", 1, 3, "20250305", "CAT", "Changed").number, 0);
    EXPECT_EQ(memo("GET", 1, 3).text(48, 200), "Changed");
    EXPECT_EQ(memo("DELETE", 1, 3).number, 0);
    EXPECT_EQ(memo("GET", 1, 3).number, 457);
    EXPECT_EQ(memo("GET", 1, 9).number, 457);
}

TEST_F(Memos, WindowOfDaysAndDepartment) {
    Reply today = due(0, 0, "");
    ASSERT_EQ(today.number, 0) << demo->server.err();
    EXPECT_EQ(today.at(32, 6), 1); // the memo of 3 March only
    EXPECT_EQ(today.at(28, 4), 2); // its line and the heading
    EXPECT_EQ(due(0, 7, "").at(32, 6), 2);
    EXPECT_EQ(due(0, 7, "CAT").at(32, 6), 1);
    // From the second: the heading and one line, the total every memo found.
    char from[40];
    std::snprintf(from, sizeof from, "%03d%03d%-10s%06d%06d", 0, 7, "", 0, 2);
    Reply second = call("C0137", "", from);
    ASSERT_EQ(second.number, 0);
    EXPECT_EQ(second.at(28, 4), 2);
    EXPECT_EQ(second.at(32, 6), 2);

    // A department holding a quote is one value: it finds its own memo only.
    ASSERT_EQ(memo("NEW", 2, 0, "20250303", "X\" OR DEP", "Quoted").number, 0);
    EXPECT_EQ(due(0, 7, "X\" OR DEP").at(32, 6), 1);
    EXPECT_EQ(due(0, 7, "X\"").at(32, 6), 0);
}

} // namespace
