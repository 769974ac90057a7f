// The demo library's acquisitions records as the acquisitions desk meets them over the wire:
// the real Server on the demo pool as `make run` builds it (with the bibliographic samples),
// each order found by its title and sequence, its tree information and information lines, the
// invoice of Alpha Books and the arrival, claim and log of the order of three copies.
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/ifc.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

std::string pad(const std::string &s, size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

std::string num(long v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", width, v);
    return b;
}

std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}

struct Answer {
    int code = 0;
    std::string text;
    std::string body;
};

class DemoOrders : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_demo_orders_", true));
        ASSERT_TRUE(demo->setPort());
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

    Answer send(const std::string &code, const std::string &action, const std::string &body) {
        WireLogin login;
        login.user = "ACQ";
        login.password = "DEMO-ACQ";
        login.library = "L-BIB";
        login.application = "PURVEYOR";
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, code, action) + body, reply));
        Answer a;
        a.code = reply.header.error_code;
        // A three-digit message number leaves its first digits in the two-character code.
        if (std::abs(reply.header.error_control_id) >= 100 && a.code != 20) a.code = std::abs(reply.header.error_control_id);
        a.text = reply.header.error_text;
        std::string rec = reply.record();
        a.body = rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
        return a;
    }

    // The twelve information lines of C0520.
    std::vector<std::string> lines(const std::string &action, long title, long sequence, const std::string &vendor = "",
                                   const std::string &invoice = "") {
        Answer a = send("C0520", action, num(title, 9) + num(sequence, 5) + pad(vendor, 20) + pad(invoice, 30));
        EXPECT_EQ(a.code, 0) << action << " " << a.text;
        std::vector<std::string> out;
        for (size_t i = 0; i < 12 && a.body.size() >= 64u + 50u * (i + 1); ++i)
            out.push_back(trim(a.body.substr(64 + 50 * i, 50)));
        return out;
    }

    WireClient client_;
};

// Every order of the demo, the web catalogue's account orders among them, by title and sequence.
TEST_F(DemoOrders, EachOrderIsFoundByItsTitleAndSequence) {
    struct Case {
        long title, sequence;
        const char *number, *vendor, *type;
    } const cases[] = {
        {73, 1, "LQ-0001", "", ""},         {1, 1, "LQ-0002", "", ""},
        {2, 1, "LQ-0101", "V-ALPHA", "M"},  {2, 2, "LQ-0102", "V-BET", "M"},
        {3, 1, "LQ-0103", "V-ALPHA", "O"},  {3, 2, "LQ-0104", "V-BET", "M"},
        {25, 1, "LQ-0105", "V-ALPHA", "S"}, {5, 1, "LQ-0106", "V-ALPHA", "M"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        Answer a = send("C0506", "ORDER", num(c.title, 9) + num(c.sequence, 5) + pad("", 50));
        ASSERT_EQ(a.code, 0) << a.text;
        ASSERT_GE(a.body.size(), 68u);
        EXPECT_EQ(trim(a.body.substr(14, 30)), c.vendor[0] ? c.number : "");
        EXPECT_EQ(trim(a.body.substr(44, 20)), c.vendor);
        EXPECT_EQ(a.body.substr(67, 1), c.type[0] ? c.type : " ");
        // The tree information of the order and its title, both there.
        a = send("C0504", "", num(c.title, 9) + num(c.sequence, 5));
        ASSERT_EQ(a.code, 0) << a.text;
        EXPECT_NE(a.body.find("##LABEL Order##"), std::string::npos) << a.body;
        EXPECT_NE(a.body.find("##LABEL Title##"), std::string::npos) << a.body;
        // The order's price, stored with a decimal comma, shows the point.
        const std::string order = a.body.substr(0, a.body.find("##LABEL Title##"));
        EXPECT_FALSE(std::regex_search(order, std::regex("[0-9],[0-9][0-9]"))) << order;
        if (std::string(c.number) == "LQ-0106") EXPECT_NE(order.find("45.00"), std::string::npos) << order;
    }
    // A sequence a title's orders do not have.
    EXPECT_EQ(send("C0506", "ORDER", num(2, 9) + num(3, 5) + pad("", 50)).code, 457);
}

TEST_F(DemoOrders, TheSentOrderOfThreeCopiesHasItsArrivalInvoiceClaimAndBudget) {
    std::vector<std::string> l = lines("ORDER", 5, 1);
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], "(1)");  // the title's orders
    EXPECT_NE(l[2].find("V-ALPHA"), std::string::npos) << l[2];
    EXPECT_EQ(l[3], "BOOKS-2026");
    EXPECT_EQ(l[4], "(1)");    // one invoice line
    EXPECT_EQ(l[5], "(3/1)");  // three ordered, one arrived
    EXPECT_NE(l[6].find("15.12.2026"), std::string::npos) << l[6];  // the claim
    // Title 2 has its new and its sent order.
    l = lines("ORDER-DOC", 2, 1);
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], "(2)");
}

TEST_F(DemoOrders, TheInvoiceOfAlphaBooksHasTwoLines) {
    std::vector<std::string> l = lines("INVOICE", 0, 0, "V-ALPHA", "AL-2026-117");
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[11], "(2 -111.00 / -111.00)");
}

} // namespace
