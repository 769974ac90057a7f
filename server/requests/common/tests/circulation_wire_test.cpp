// The calendar of due dates (C0401) over the wire: the real Server on the demo pool, its
// clock set through the test build's [Test] Clock file, logged in as the desk user.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/core/req.h"
#include "server/requests/common/reqc.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

constexpr size_t kEntry = 61;

class Calendar : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_calendar_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        setDay("20250303 1000"); // a Monday
        ASSERT_TRUE(demo->load(KV_LOADER_PROGRAM));
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        REQC_Install();
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    // The server reads "now" from this file at every look at the clock.
    static void setDay(const std::string &stamp) {
        std::ofstream(demo->dir() + "/clock") << stamp << "\n";
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    WireReply send(const std::string &action, const std::vector<std::string> &entries) {
        WireLogin l;
        l.user = "DESK";
        l.password = "DEMO-DESK";
        l.library = "L-PAT";
        l.application = "LENDER";
        char count[8];
        std::snprintf(count, sizeof count, "%04zu", entries.size());
        std::string b = "0000ZB   20250303" + std::string(count);
        for (const std::string &e : entries)
            b += e;
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0401", action) + b, reply));
        return reply;
    }
    static std::vector<std::string> entries(const WireReply &r) {
        std::string rec = r.record();
        std::vector<std::string> out;
        if (rec.size() < IFC_HDR_LEN + 21u) return out;
        std::string b = rec.substr(IFC_HDR_LEN);
        int n = std::stoi(b.substr(17, 4));
        for (int i = 0; i < n && 21 + (i + 1) * kEntry <= b.size(); ++i)
            out.push_back(b.substr(21 + i * kEntry, kEntry));
        return out;
    }

    WireClient client_;
};

TEST_F(Calendar, ReadPutAndTheNextDay) {
    setDay("20250303 1000");
    WireReply read = send("", {});
    ASSERT_EQ(read.header.error_code, 0) << read.header.error_text;
    std::vector<std::string> rules = entries(read);
    ASSERT_EQ(rules.size(), 3u);
    // Rules in key order ("#" sorts before digits); 61 characters, 5 blanks at the end.
    EXPECT_EQ(rules[0], "####+0000002120250324A00000000+0000001420250317A00000000     ");
    EXPECT_EQ(rules[1], "01##+0000002820250331A00000000+0000001420250317A00000000     ");
    EXPECT_EQ(rules[2], "02##+0000000720250310A18001800+0000000320250306A18001800     ");

    // Staff fix today's 01## loan to Friday 7 March; an entry with a relative hour is passed
    // over and the write succeeds.
    std::vector<std::string> put = rules;
    put[1].replace(4, 17, "A2025030720250307");
    put[2].replace(21, 9, "+02300230");
    WireReply stored = send("PUT", put);
    EXPECT_EQ(stored.header.error_code, 0) << stored.header.error_text;
    EXPECT_EQ(entries(stored).size(), 3u);

    std::vector<std::string> same = entries(send("", {}));
    ASSERT_EQ(same.size(), 3u);
    EXPECT_EQ(same[0], rules[0]);
    EXPECT_EQ(same[1], put[1]);
    EXPECT_EQ(same[2], rules[2]); // not stored: the rule again

    setDay("20250304 0900");
    std::vector<std::string> next = entries(send("", {}));
    ASSERT_EQ(next.size(), 3u);
    EXPECT_EQ(next[1], "01##+0000002820250401A00000000+0000001420250318A00000000     ");
    setDay("20250303 1000");
}

TEST_F(Calendar, PutStopsAtAClosedDay) {
    setDay("20250305 1000");
    std::vector<std::string> rules = entries(send("", {}));
    ASSERT_EQ(rules.size(), 3u);
    std::vector<std::string> put = rules;
    put[0].replace(13, 8, "20250311");
    put[1].replace(13, 8, "20250312");
    put[2].replace(13, 8, "20250309"); // a Sunday
    WireReply reply = send("PUT", put);
    EXPECT_EQ(reply.header.error_control_id, 119) << reply.header.error_text;
    EXPECT_STREQ(reply.header.error_text, "The library is closed on this date");
    std::vector<std::string> now = entries(send("", {}));
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0].substr(13, 8), "20250311");
    EXPECT_EQ(now[1].substr(13, 8), "20250312");
    EXPECT_EQ(now[2], rules[2]);
    setDay("20250303 1000");
}

TEST_F(Calendar, DueDatesOverYearEndsAndLeapYears) {
    struct Row {
        const char *stamp;
        const char *any;   // ####: LOAN=+21
        const char *loan1; // 01##: LOAN=+28
        const char *loan2; // 02##: LOAN=+7(18:00)
    } rows[] = {
        {"20251203 1000", "20251227", "20251231", "20251210"}, // 24 to 26 December closed
        {"20251204 1000", "20251227", "20260102", "20251211"}, // 1 January closed
        {"20251214 1000", "20260105", "20260112", "20251222"}, // Sundays after new year
        {"20241201 1000", "20241223", "20241230", "20241209"}, // from a Sunday to Sundays
        {"20240228 1000", "20240320", "20240327", "20240306"}, // leap year
        {"20250228 1000", "20250321", "20250328", "20250307"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.stamp);
        setDay(r.stamp);
        std::vector<std::string> got = entries(send("", {}));
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].substr(13, 8), r.any);
        EXPECT_EQ(got[1].substr(13, 8), r.loan1);
        EXPECT_EQ(got[2].substr(13, 8), r.loan2);
    }
    setDay("20250303 1000");
}

} // namespace
