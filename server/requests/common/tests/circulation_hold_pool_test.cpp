// The hold library's queue questions on the demo pool in process: the next hold an item
// fills, the borrower taking his item, the item filter.
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/fix.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/requests/circulation/req_ciu.h"
#include "server/requests/circulation/req_hold.h"
#include "server/requests/util/err.h"
#include "server/requests/circulation/req_circ.h"
#include "server/requests/util/rdr.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

DemoRuntime runtime;

time_t fixedNow() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 10;
    return timegm(&t);
}

class HoldQueue : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(runtime.make(KV_SOURCE_DIR, "kv_holdq_"));
        const std::string d = runtime.dir();
        // Holds 1 and 2 on title 1 (borrowers 1 and 3), current in March 2024; hold 3 on item 2
        // only for copy 7; hold 4 of borrower 2 expired; hold 5 on item 1 asks for a recall.
        std::ofstream(d + "/records/holds.txt")
            << "BIB    $L 000000001\nBOR    $L 000000001\nSUB ZB\n100 V\n103 20240301\n"
               "104 20240331\n\n"
               "BIB    $L 000000001\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20240301\n"
               "104 20240331\n\n"
               "ITM    $L 000000002\nBOR    $L 000000003\nSUB ZB\n100 M\n103 20240301\n"
               "104 20240331\n214 00007\n\n"
               "BIB    $L 000000001\nBOR    $L 000000002\nSUB ZB\n100 V\n103 20230101\n"
               "104 20230131\n\n"
               "ITM    $L 000000001\nBOR    $L 000000003\nSUB ZB\n100 M\n103 20240302\n"
               "104 20240331\n208 1\n";
        // Item 1 is lent to borrower 2 and recalled: due 20240320 before the recall.
        std::ofstream(d + "/records/loans.txt")
            << "ITM    $L 000000001\nBOR    $L 000000002\nSUB ZB\n100 A\n103 20240318\n110 01\n"
               "202 20240310\n203 20240320\n";
        ASSERT_TRUE(runtime.load(KV_LOADER_PROGRAM));
        ASSERT_EQ(runtime.open("L-PAT"), 0);
        CIU_Install();
        DAT_SetClock(fixedNow);
    }
    static void TearDownTestSuite() {
        DAT_SetClock(nullptr);
        runtime.remove();
    }
};

TEST_F(HoldQueue, NextFitTakesTheOldestFittingHold) {
    long next = -1;
    // Item 1 is on loan: no hold.
    EXPECT_EQ(HOLD_NextFit(1, 1, &next), 0);
    EXPECT_EQ(next, 0);
    // Item 2: holds 1 and 2 fit (hold 3 wants copy 7, hold 4 has expired); the lower wins.
    EXPECT_EQ(HOLD_NextFit(1, 2, &next), 0);
    EXPECT_EQ(next, 1);
    long count = 0;
    EXPECT_EQ(HOLD_Present(1, 2, 0, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(HOLD_Present(1, 2, 1, &count), 0); // borrower 1 left out
    EXPECT_EQ(count, 1);
}

TEST_F(HoldQueue, FilterOfOnlyCopyZeroIsNoFilter) {
    HOLD_InitRec();
    EXPECT_STREQ(HOLD_FilterQuery(), "");
    HoldRecord *h = HOLD_GetRec();
    std::strcpy(h->f211, "01");
    h->f214 = 7;
    EXPECT_STREQ(HOLD_FilterQuery(), "A95=01 AND A83=7");
    HOLD_InitRec();
}

TEST_F(HoldQueue, HoldByItsKey) {
    // Title 1's queue: holds 1, 2 and 4 numbered 1 to 3; item 2's only hold is 3.
    struct Row {
        long title, item, sequence;
        int rc;
        long id;
    } rows[] = {{1, 0, 1, 0, 1}, {1, 0, 2, 0, 2}, {1, 0, 3, 0, 4},
                {1, 0, 0, HOLD_E_NOT_FOUND, 0}, {1, 0, 9, HOLD_E_NOT_FOUND, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sequence);
        long id = -1;
        EXPECT_EQ(HOLD_GetId(r.title, r.item, r.sequence, nullptr, &id), r.rc);
        EXPECT_EQ(id, r.id);
    }
}

TEST_F(HoldQueue, PickupWithTwoHoldsNeitherFilledDeletesNothing) {
    // Borrower 3 has hold 2 on the title and hold 3 on item 2, neither "B" (and hold 5 on
    // item 1).
    int deleted = -1;
    EXPECT_EQ(HOLD_CheckPickup(1, 2, 3, &deleted), 0);
    EXPECT_EQ(deleted, 0);
    long count = 0;
    EXPECT_EQ(CIU_CountFind("HOLDS", "BID=3", &count), 0);
    EXPECT_EQ(count, 3);
    // Borrower 1's only hold goes when he takes the item.
    EXPECT_EQ(HOLD_CheckPickup(1, 2, 1, &deleted), 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(CIU_CountFind("HOLDS", "BID=1", &count), 0);
    EXPECT_EQ(count, 0);
}

} // namespace

namespace {
TEST_F(HoldQueue, CheckOfABorrowerWithoutLocalFlags) {
    // Borrower 2 has no local record: no HOLD flag (108), his expired hold still counts as a
    // hold on the title (109), and item 1 is lent to him (111).
    HOLD_InitRec();
    UTL_OpenErrInfo("C04");
    char name[101] = "", barcode[31] = "", over[2] = "";
    EXPECT_EQ(HOLD_Check(0, 1, 0, 2, nullptr, nullptr, name, barcode, over), 20);
    const std::string &lines = UTL_ErrInfoText();
    EXPECT_NE(lines.find("Holds are not allowed"), std::string::npos) << lines;
    EXPECT_NE(lines.find("a hold on this title already"), std::string::npos) << lines;
    EXPECT_NE(lines.find("has this item on loan"), std::string::npos) << lines;
    EXPECT_STREQ(HOLD_GetRec()->f203, "V");
    UTL_OpenErrInfo("C04");
}
} // namespace

namespace {
TEST_F(HoldQueue, BulkDeletionTakesTheRecallBack) {
    WireLogin l;
    l.user = "DESK";
    l.password = "DEMO-DESK";
    l.library = "L-PAT";
    l.application = "LENDER";
    char body[64];
    std::snprintf(body, sizeof body, "%-8.8s%-3.3s%-8.8s%-3.3s%-8.8s%-5.5s%-2.2s%-2.2s",
                  "20240302", "AW", "", "", "", "", "", "");
    std::string request = WIRE_Header(l, "C0427", "") + body;
    std::vector<char> buffer(request.begin(), request.end());
    buffer.resize(4000);
    int32_t length = static_cast<int32_t>(request.size());
    ASSERT_EQ(IFC_C0427(length, buffer.data()), 0);
    long count = 0;
    EXPECT_EQ(CIU_CountFind("HOLDS", "MID=1", &count), 0);
    EXPECT_EQ(count, 0);
    char due[9] = "";
    FixedField table[] = {{due, 'X', 8, 0, "103", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    ASSERT_EQ(UTL_ReadRecFix("LOANS", 1, table, nullptr), 0);
    EXPECT_STREQ(due, "20240320");
}
} // namespace
