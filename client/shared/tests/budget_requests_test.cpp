// The budget request records against the layouts: their sizes, the request bytes after the
// header and Server's reading of them, the fields a Get answers going back with New and
// Replace unblanked, and a transactions page taken from a recorded answer.
#include "client/shared/budget_requests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "client/shared/tests/shared_support.h"

namespace {

class BudgetRequests : public RecordedRequestTest {
protected:
    void SetUp() override {
        RecordedRequestTest::SetUp();
        selection.number = 4;
        selection.printers = {"", "LASER"};
    }
    PrintSelection selection;
};

TEST_F(BudgetRequests, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC0120Record().Size(), 3076);
    EXPECT_EQ(RequestC0126Record().Size(), 52427);
    EXPECT_EQ(RequestC0128Record().Size(), 2607);
    EXPECT_EQ(RequestC0130Record().Size(), 2522);
}

TEST_F(BudgetRequests, GetThenNewSendsWhatTheGetAnsweredWithTheChanges) {
    RequestC0120 &budget = *RequestC0120::Instance();
    RequestResult out;
    budget.Get(out, "L-ACQ", "BOOKS");
    EXPECT_EQ(Action(), Pad("GET", 10));
    EXPECT_EQ(Body().substr(0, 50), Pad("BOOKS", 50));
    // The answer: the budget's name in "101" (after 100, 200, 104, 102 and a flag).
    std::string reply = SentRequests().back();
    reply.replace(IFC_HDR_LEN + 50 + 50 + 5 + 50 + 1, 60, Pad("Monographs", 60));
    RecordedReplies().push_back(reply);
    budget.Get(out, "L-ACQ", "BOOKS");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(budget.Budget().f101, "Monographs");
    // New after the Get: the answered name and the caller's change travel, nothing blanked.
    std::snprintf(budget.Budget().f108, sizeof budget.Budget().f108, "%s", "2026");
    budget.New(out, "L-ACQ", "BOOKS-2");
    EXPECT_EQ(Action(), Pad("NEW", 10));
    EXPECT_EQ(Body().substr(0, 50), Pad("BOOKS-2", 50));
    EXPECT_EQ(Body().substr(156, 60), Pad("Monographs", 60));
    EXPECT_EQ(Body().substr(216, 20), Pad("2026", 20));
    C0120Message srv{};
    IFC_IniC0120(&srv);
    int32_t n = static_cast<int32_t>(SentRequests().back().size());
    char *p = SentRequests().back().data();
    IFC_GetC0120(n, p, &srv);
    EXPECT_STREQ(srv.f100, "BOOKS-2");
    EXPECT_STREQ(srv.f101, "Monographs");
    // Delete and Children blank the record first.
    budget.Delete(out, "L-ACQ", "BOOKS-2");
    EXPECT_EQ(Action(), Pad("DELETE", 10));
    EXPECT_EQ(Body().substr(156, 60), std::string(60, ' '));
    budget.Children(out, "L-ACQ", "BOOKS");
    EXPECT_EQ(Action(), Pad("CHILDREN", 10));
}

TEST_F(BudgetRequests, TransactionsPagePrintoutsAndTheirRequests) {
    RequestC0126 &tx = *RequestC0126::Instance();
    tx.SetParams("L-ACQ", "BOOKS", "2026");
    std::string filter;
    tx.GetFilter(filter);
    EXPECT_EQ(filter, "2026");
    RequestResult out;
    tx.ClearParams(out, 41, 40);
    EXPECT_EQ(Body().substr(0, 172),
              Pad("BOOKS", 50) + Pad("2026", 100) + Num(0, 6) + Num(41, 6) + Num(40, 4) + Num(0, 6));
    // A page of two lines with its caption and total; and a page of none keeps the caption.
    RecordedReplies().push_back(SentRequests().back().substr(0, IFC_HDR_LEN) + Pad("BOOKS", 50) + Pad("2026", 100) +
                      Num(3, 6) + Num(41, 6) + Num(2, 4) + Num(42, 6) + Entry("caption") +
                      Entry("first") + Entry("second"));
    tx.ClearParams(out, 41, 40);
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(tx.Caption(), "caption");
    EXPECT_EQ(tx.line_count, 2);
    EXPECT_STREQ(tx.lines[1], "second");
    EXPECT_EQ(tx.lines[2], nullptr);
    EXPECT_EQ(tx.Total(), 42);
    EXPECT_EQ(tx.LineNumber(), 3);
    RecordedReplies().push_back(SentRequests().back().substr(0, IFC_HDR_LEN) + std::string(162, ' ') + Num(0, 4) +
                      Num(42, 6) + Entry("caption"));
    tx.ClearParams(out, 81, 40);
    EXPECT_EQ(tx.line_count, 0);
    EXPECT_STREQ(tx.Caption(), "caption");

    std::string printers = Pad("", 10) + Pad("LASER", 10) + std::string(80, ' ');
    RequestC0128::Instance()->Send(out, "L-ACQ", "BOOKS", "2026", selection);
    EXPECT_EQ(Body(), "04" + Pad("", 100) + printers + Pad("BOOKS", 50) + Pad("2026", 100));
    RequestC0130::Instance()->Send(out, "L-ACQ", "BOOKS", "BUDGET-NUMBER", selection);
    EXPECT_EQ(Body(), "04" + Pad("", 100) + printers + Pad("BUDGET-NUMBER", 15) + Pad("BOOKS", 50));
    std::string reply = SentRequests().back();
    reply.replace(IFC_HDR_LEN + 2, 100, Pad("print/budget.prt", 100));
    RecordedReplies().push_back(reply);
    RequestC0130::Instance()->Send(out, "L-ACQ", "BOOKS", "BUDGET-NUMBER", selection);
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(RequestC0130::Instance()->PrintFileName(), "print/budget.prt");
}

} // namespace
