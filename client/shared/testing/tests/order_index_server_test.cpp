// The order index page by page against the real Server on the demo runtime with 65 orders of
// its own: a search's first page and the pages on to the end, from the start and from the
// middle, and back from the middle to the start; the filters kept for every page, an empty
// result.
#include "client/shared/library_requests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "client/shared/testing/tests/server_support.h"

namespace {

SharedServer server;

class OrderIndexServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_order_index_", 1, false, WriteIndexOrders));
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    void SetUp() override { RequestC0509::Instance()->SetFilter({}); }
    // The order numbers of the page's lines (the header left out), as the lines show them.
    static std::vector<std::string> Numbers() {
        std::vector<std::string> out;
        RequestC0509 &index = *RequestC0509::Instance();
        for (int32_t i = 1; i < index.LineCount(); ++i) {
            std::string line = index.Line(i);
            size_t at = line.find("IX-");
            out.push_back(at == std::string::npos ? line : line.substr(at, 6));
        }
        return out;
    }
};

TEST_F(OrderIndexServer, PagesOnToTheEndFromTheStartAndFromTheMiddle) {
    RequestC0509 &index = *RequestC0509::Instance();
    RequestResult out;
    int32_t count = 0;
    bool before = true, after = false;
    index.Start(out, "L-BIB", "L", "ONX", "", "N", &count, &before, &after);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(count, 21);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    std::vector<std::string> first = Numbers();
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first.front(), "IX-001");
    std::vector<std::string> all = first;
    int pages = 1;
    while (after && pages < 10) {
        index.Direct(out, "L-BIB", "N", &count, &before, &after);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        std::vector<std::string> page = Numbers();
        all.insert(all.end(), page.begin(), page.end());
        ++pages;
        EXPECT_FALSE(before) << "the list's top is still the index's start";
    }
    EXPECT_EQ(pages, 4);
    // The 65 orders of the test, then the demo's two account orders (LQ-0001, LQ-0002) and the
    // acquisitions desk's six (LQ-0101 to LQ-0106).
    ASSERT_EQ(all.size(), 73u);
    EXPECT_EQ(all[64], "IX-065");
    EXPECT_NE(all[66].find("LQ-0002"), std::string::npos);
    EXPECT_NE(all.back().find("LQ-0106"), std::string::npos);

    // From the middle: the page there with the key of its top, the rest on, then back to the
    // index's start twenty at a time.
    index.Start(out, "L-BIB", "L", "ONX", "IX-031", "N", &count, &before, &after);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(Numbers().front(), "IX-031");
    EXPECT_TRUE(before);
    EXPECT_TRUE(after);
    index.Direct(out, "L-BIB", "N", &count, &before, &after);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(Numbers(), std::vector<std::string>(all.begin() + 50, all.begin() + 70));
    EXPECT_TRUE(before) << "a page on leaves the list's top";
    EXPECT_TRUE(after);
    index.Direct(out, "L-BIB", "N", &count, &before, &after);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(Numbers(), std::vector<std::string>(all.begin() + 70, all.end()));
    EXPECT_FALSE(after);
    index.Direct(out, "L-BIB", "P", &count, &before, &after);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(Numbers(), std::vector<std::string>(all.begin() + 10, all.begin() + 30));
    EXPECT_TRUE(before);
    EXPECT_FALSE(after) << "a page back leaves the list's bottom";
    index.Direct(out, "L-BIB", "P", &count, &before, &after);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(Numbers(), std::vector<std::string>(all.begin(), all.begin() + 10));
    EXPECT_FALSE(before) << "the index's first order";
}

TEST_F(OrderIndexServer, TheFilterHoldsForEveryPageAndAnEmptyResultIsAnError) {
    RequestC0509 &index = *RequestC0509::Instance();
    RequestC0509::Filter filter;
    filter.order_group = "G5";
    index.SetFilter(filter);
    RequestResult out;
    int32_t count = 0;
    bool before = false, after = false;
    index.Start(out, "L-BIB", "L", "ONX", "", "N", &count, &before, &after);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(count, 14);
    EXPECT_FALSE(after);
    EXPECT_EQ(Numbers().front(), "IX-005");
    filter.rush = "Y";
    index.SetFilter(filter);
    index.Start(out, "L-BIB", "L", "ONX", "", "N", &count, &before, &after);
    EXPECT_NE(out.error_code, 0);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(before);
    EXPECT_FALSE(after);
}

} // namespace
