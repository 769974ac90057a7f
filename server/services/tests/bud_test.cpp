// Budgets: transaction sums by kind, the cover of a budget with amount and percentage
// allowances, validity, permissions and the preparation of transactions.
#include "server/services/bud.h"

#include "server/services/acq.h"
#include "server/services/cur.h"
#include "server/services/tests/acq_fixture.h"
#include "server/dictionary/usp.h"
#include "server/records/rec_store.h"

namespace {

using acqtest::Rec;

// Builds budgets and their transactions as real records in the pool of the base fixture. The
// helpers change COMM.current_file as they store, so a test that depends on the current file
// selects it again or notes it first.
class BudTest : public acqtest::AcqPool {
protected:
    // Stores a record of the file of the application name; its record number.
    int32_t store(const char *appName,
                  const std::vector<std::pair<const char *, const char *>> &f) {
        // The file selected here stays current after the return.
        Rec rec(f);
        EXPECT_EQ(ACQU_SelectFile(appName), 0);
        EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.r), 0);
        // The insert has put the new record number into the record; transactions use it as their
        // link to the budget.
        return static_cast<int32_t>(rec.r.id);
    }
    int32_t budget(const char *code, const std::vector<std::pair<const char *, const char *>> &f) {
        auto all = f;
        // Tag 100 holds the code by which the budget functions find the record.
        all.insert(all.begin(), {"100", code});
        return store("BUDGT", all);
    }
    int32_t transaction(int32_t bud, const char *kind, const char *amount,
                        const char *paid = nullptr) {
        // The field list below holds a bare pointer into this text, so it must live until the
        // record is stored.
        std::string link = std::to_string(bud);
        // Both amount fields, 221 and 222, get the same text here; a test that has to tell them
        // apart builds its own record.
        std::vector<std::pair<const char *, const char *>> f = {
            {"211", kind}, {"221", amount}, {"222", amount}, {"BUD$L", link.c_str()}};
        // With "Y" in 225 an invoice counts as paid and is summed in another slot than an open
        // one.
        if (paid) f.push_back({"225", paid});
        return store("BUDTR", f);
    }
    double cover(const char *code, const char *kind, int expected = 0) {
        // Record number 0 makes the function search by code.
        int32_t id = 0;
        double c = -1;
        EXPECT_EQ(BUD_Cover(&id, code, kind, &c), expected) << code << " " << kind;
        return c;
    }
    // A user with the given permissions (numbers 1 to 32).
    UserEntry user(const char *name, std::initializer_list<int> perms) {
        UserEntry u{};
        // The entry was zeroed and the last byte is not copied over, so a long name still ends
        // with a null byte.
        std::strncpy(u.name, name, sizeof u.name - 1);
        u.group = 1;
        // Permission n is bit (n - 1) % 8 of byte (n - 1) / 8: number 6 is bit 5 of byte 0, number
        // 9 is bit 0 of byte 1.
        for (int n : perms)
            u.permissions[(n - 1) / 8] |= static_cast<uint8_t>(1u << ((n - 1) % 8));
        return u;
    }
};

TEST_F(BudTest, CoverOfTheExample) {
    // No 116 is given, so the allowances are amounts. Allocated 1000 less the paid invoice 300
    // leaves 700; the 50 of tag 121 gives 750 for invoices, the 20 of tag 120 gives 720 for
    // encumbrances.
    int32_t id = budget("B1", {{"121", "50"}, {"120", "20"}});
    transaction(id, "ILC", "1000");
    transaction(id, "INV", "300,00", "Y");
    transaction(id, "ENC", "500");
    EXPECT_DOUBLE_EQ(cover("B1", "INV"), 750);
    EXPECT_DOUBLE_EQ(cover("B1", "ENC"), 720); // the open encumbrance lowers neither
    int32_t found = 0;
    double c = 0;
    ASSERT_EQ(BUD_Cover(&found, "B1", "INV", &c), 0);
    EXPECT_EQ(found, id); // the record number found is handed back
    // Unlike BUD_Perm, this call leaves the budget file current; storing the transactions had
    // selected theirs.
    EXPECT_EQ(std::string(COMM.current_file->name), "BUD");

    // An amount equal to the cover passes and one cent more is refused. The budget may be named by
    // number with an empty code, and a negative amount passes.
    struct Row {
        int32_t budget;
        const char *code, *kind;
        double amount;
        int rc;
    } rows[] = {
        {0, "B1", "INV", 750.00, 0},
        {0, "B1", "INV", 750.01, BUD_E_NOCOVER},
        {id, "", "INV", 749.99, 0},
        {0, "B1", "ENC", 720.00, 0},
        {0, "B1", "ENC", 720.01, BUD_E_NOCOVER},
        {0, "B1", "INV", -5, 0},
        {0, "B9", "INV", 1, BUD_E_NOTFOUND},
    };
    for (const Row &r : rows)
        EXPECT_EQ(BUD_Check(r.budget, r.code, r.kind, r.amount), r.rc) << r.kind << r.amount;
}

TEST_F(BudTest, PercentageAllowanceAndValidity) {
    // With "P" in 116 the allowances are percentages of the allocated sum, 600 + 400 = 1000, not
    // of what is left. The open invoice leaves 950; 10 % adds 100 for invoices and 2,5 % adds 25
    // for encumbrances.
    int32_t p = budget("P1", {{"116", "P"}, {"121", "10"}, {"120", "2,5"}});
    transaction(p, "ALC", "600");
    transaction(p, "ALC", "400");
    transaction(p, "INV", "50"); // open invoice
    EXPECT_DOUBLE_EQ(cover("P1", "INV"), 950 + 100);
    EXPECT_DOUBLE_EQ(cover("P1", "ENC"), 950 + 25);

    // Today is 2025-06-15.
    struct Row {
        const char *code;
        std::vector<std::pair<const char *, const char *>> fields;
        // Expected results of the cover and of the modes U, A and T. Both dates are inclusive, so
        // V3 is valid on its single day, while V4 ended yesterday and V5 begins tomorrow. Zeros
        // set no limit. Neither validity nor the inactive status stops mode U.
        int cover, update, allocate, charge;
    } rows[] = {
        {"V1", {}, 0, 0, 0, 0},
        {"V2", {{"106", "00000000"}, {"107", "00000000"}}, 0, 0, 0, 0},
        {"V3", {{"106", "20250615"}, {"107", "20250615"}}, 0, 0, 0, 0},
        {"V4", {{"107", "20250614"}}, BUD_E_VALIDITY, 0, BUD_E_VALIDITY, BUD_E_VALIDITY},
        {"V5", {{"106", "20250616"}}, BUD_E_VALIDITY, 0, BUD_E_VALIDITY, BUD_E_VALIDITY},
        {"V6", {{"105", "NA"}}, BUD_E_INACTIVE, 0, BUD_E_INACTIVE, BUD_E_INACTIVE},
        {"V7", {{"105", "AC"}}, 0, 0, 0, 0},
    };
    for (Row &r : rows) {
        budget(r.code, r.fields);
        // The helper compares the result code itself; the amount is of no interest here.
        cover(r.code, "INV", r.cover);
        // The fixture's system identity is the user, so a refusal in this table comes from the
        // budget and not from missing rights.
        EXPECT_EQ(BUD_Perm(0, r.code, 'U'), r.update) << r.code;
        EXPECT_EQ(BUD_Perm(0, r.code, 'A'), r.allocate) << r.code;
        EXPECT_EQ(BUD_Perm(0, r.code, 'T'), r.charge) << r.code;
    }
    EXPECT_EQ(BUD_Perm(0, "NONE", 'T'), BUD_E_NOTFOUND);
    int32_t none = 0;
    double c = 0;
    EXPECT_EQ(BUD_Cover(&none, "NONE", "INV", &c), BUD_E_NOTFOUND);
}

TEST_F(BudTest, PermissionsByMode) {
    budget("B1", {});
    budget("OLD", {{"107", "20240101"}});
    UserEntry admin = user("ADMIN", {9});
    UserEntry clerk = user("CLERK", {6});
    UserEntry buyer = user("BUYER", {6});
    UserEntry flagged = user("FLAGGED", {1, 4, 7}); // the budget flag without acquisitions
    // The flags are characters counted from 0, so flag 24 is the twenty-fifth of the text.
    std::string batch(30, '0');
    batch[24] = '1';
    ASSERT_EQ(USP_Put("BUYER", "", nullptr, batch.c_str()), 0);
    ASSERT_EQ(USP_Put("FLAGGED", "", nullptr, batch.c_str()), 0);
    // Mode N has an empty code because no budget exists yet. OLD ended in 2024: that stops A and T
    // for a user with the right, but not U. An unknown mode is refused even to the administrator,
    // and so is any request without a user.
    struct Row {
        UserEntry *user;
        const char *code;
        char mode;
        int rc;
    } rows[] = {
        // Creation, change, allocation and transfer: the administration right, or the
        // budget file's right (acquisitions) with the budget flag 24 of the user parameters;
        // charging: administration or the budget flag.
        {&admin, "", 'N', 0},
        {&buyer, "", 'N', 0},
        {&clerk, "", 'N', BUD_E_PERM},
        {&flagged, "", 'N', BUD_E_PERM},
        {&admin, "B1", 'U', 0},
        {&buyer, "B1", 'U', 0},
        {&clerk, "B1", 'U', BUD_E_PERM},
        {&admin, "B1", 'A', 0},
        {&buyer, "B1", 'A', 0},
        {&clerk, "B1", 'A', BUD_E_PERM},
        {&flagged, "B1", 'A', BUD_E_PERM},
        {&buyer, "OLD", 'A', BUD_E_VALIDITY},
        {&admin, "B1", 'T', 0},
        {&buyer, "B1", 'T', 0}, // batch flag 24 of the pool's user parameters
        {&clerk, "B1", 'T', BUD_E_PERM},
        {&buyer, "OLD", 'T', BUD_E_VALIDITY},
        {&admin, "OLD", 'U', 0},
        {&admin, "B1", 'X', BUD_E_PERM},
        {nullptr, "", 'N', BUD_E_PERM},
        {nullptr, "B1", 'T', BUD_E_PERM},
    };
    // BUD_Perm has to put the current file back on its refusals too, which is why this is compared
    // after every row.
    ApplDictFile *before = COMM.current_file;
    for (const Row &r : rows) {
        // These entries are local to the test; TearDown takes the pointer out of COMM again.
        COMM.current_user = r.user;
        EXPECT_EQ(BUD_Perm(0, r.code, r.mode), r.rc)
            << (r.user ? r.user->name : "none") << " " << r.code << " " << r.mode;
        EXPECT_EQ(COMM.current_file, before); // restored
    }
}

TEST_F(BudTest, SumsBySlot) {
    int32_t id = budget("S1", {});
    // The numbers of this record and of the two encumbrances are kept for the explicit list
    // further down.
    int32_t ilc = transaction(id, "ILC", "1000");
    transaction(id, "ALC", "10,5");
    transaction(id, "CRO", "2");
    transaction(id, "TRN", "3");
    int32_t enc1 = transaction(id, "ENC", "40");
    int32_t enc2 = transaction(id, "ENC", "0,25");
    transaction(id, "INV", "7");
    transaction(id, "INV", "8", "Y");
    transaction(id, "XYZ", "99"); // outside the table

    ASSERT_EQ(ACQU_SelectFile("BUDGT"), 0);
    BudgetSums sums;
    // The filler shows which slots a call writes: a slot that still holds 12345 was left alone.
    for (auto &s : sums)
        s = 12345;
    ASSERT_EQ(BTR_Sum(id, BTR_ALL, sums), 0);
    // Amounts are in cents, in the order ILC, ALC, CRO, TRN, ENC, open INV, paid INV. The
    // encumbrances add up as 4000 + 25 = 4025. The last three slots have no transactions here and
    // are set to 0, and the 99 of kind XYZ appears nowhere.
    const int64_t all[BTR_SLOTS] = {100000, 1050, 200, 300, 4025, 700, 800, 0, 0, 0};
    for (int i = 0; i < BTR_SLOTS; ++i)
        EXPECT_EQ(sums[i], all[i]) << i;

    for (auto &s : sums)
        s = 12345;
    // Asked for one slot, the function writes that slot and no other.
    ASSERT_EQ(BTR_Sum(id, 4, sums), 0);
    for (int i = 0; i < BTR_SLOTS; ++i)
        EXPECT_EQ(sums[i], i == 4 ? 4025 : 12345) << i;

    // A given list: a record that is not stored any more changes nothing; 'O' sums 221.
    IdList list{};
    ASSERT_EQ(LST_Alloc(&list, 0), 0);
    // 4711 is the number that is not stored; the sums have to come out as if it were not in the
    // list.
    for (int32_t n : {ilc, enc1, enc2, 4711})
        LST_Put(&list, n);
    ASSERT_EQ(ACQU_SelectFile("BUDTR"), 0);
    // Here 221 and 222 differ, 1,5 against 40, so that the sums show which of the two fields was
    // read.
    Rec changed({{"211", "ENC"}, {"221", "1,5"}, {"222", "40"}, {"BUD$L", "1"}});
    // With this number the update replaces the first encumbrance instead of touching another
    // record.
    changed.r.id = static_cast<uint32_t>(enc1);
    ASSERT_EQ(
        REC_Update(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &changed.r, nullptr), 0);
    ApplDictFile *before = COMM.current_file;
    // Mode O reads 221: 150 + 25 = 175 in the encumbrance slot.
    ASSERT_EQ(BTR_SumList(&list, BTR_ALL, sums, 'O'), 0);
    EXPECT_EQ(sums[0], 100000);
    EXPECT_EQ(sums[4], 175);
    // Mode S reads 222, where the changed record still has 40: 4000 + 25 = 4025.
    ASSERT_EQ(BTR_SumList(&list, 4, sums, 'S'), 0);
    EXPECT_EQ(sums[4], 4025);
    EXPECT_EQ(COMM.current_file, before);
    LST_Free(&list);

    // A budget without transactions, and a current file without the link.
    int32_t empty = budget("S2", {});
    ASSERT_EQ(ACQU_SelectFile("BUDGT"), 0);
    ASSERT_EQ(BTR_Sum(empty, BTR_ALL, sums), 0);
    for (int i = 0; i < BTR_SLOTS; ++i)
        EXPECT_EQ(sums[i], 0) << i;
    // From this file no link leads to the budget, so nothing is found: the result is still 0, the
    // requested slot becomes 0 although the budget has 1000 there, and slot 1 keeps its value.
    ASSERT_EQ(ACQU_SelectFile("CURRS"), 0);
    sums[1] = 5;
    ASSERT_EQ(BTR_Sum(id, 0, sums), 0);
    EXPECT_EQ(sums[0], 0);
    EXPECT_EQ(sums[1], 5);
}

TEST_F(BudTest, PreparingTransactions) {
    // Tag 102 is the number of units a ratio refers to, so the 0,7531 below is the price of 100
    // USD. The currency is created before its ratio.
    Rec usd({{"100", "USD"}, {"102", "100"}});
    ASSERT_EQ(CUR_New(&usd.r), 0);
    Rec ratio({{"100", "USD"}, {"110", "20250101"}, {"111", "0,7531"}});
    ASSERT_EQ(CUR_NewRatio(&ratio.r), 0);
    ASSERT_EQ(ACQU_SelectFile("BUDTR"), 0);

    // The ratio of 20250101 applies on the later date 20250301: 1000 * 0,7531 / 100 = 7,531,
    // rounded to 7,53.
    Rec fresh({{"211", "INV"}, {"213$c", "USD"}, {"213$d", "20250301"}, {"221", "1000"}});
    ASSERT_EQ(BTR_Prepare(&fresh.r, 'N'), 0);
    // Mode N stamps 002 with today's date and fills in the missing 210 as well; 003 is left to
    // changes.
    EXPECT_EQ(fresh.get("002"), "20250615");
    EXPECT_EQ(fresh.get("210"), "20250615");
    // The converted amount is right-aligned in ten characters.
    EXPECT_EQ(fresh.get("222"), "      7,53");
    EXPECT_EQ(fresh.get("003"), "<none>");
    EXPECT_EQ(fresh.get("CAT$c"), "20250615");

    Rec changed({{"213$c", "USD"}, {"213$d", "20250301"}, {"221", "2000"}, {"210", "20250101"}});
    // Mode U stamps 003 instead of 002 and keeps the 210 that the record already has. The amount
    // is 2000 * 0,7531 / 100 = 15,062.
    ASSERT_EQ(BTR_Prepare(&changed.r, 'U'), 0);
    EXPECT_EQ(changed.get("003"), "20250615");
    EXPECT_EQ(changed.get("222"), "     15,06");
    EXPECT_EQ(changed.get("210"), "20250101");
    EXPECT_EQ(changed.get("002"), "<none>");

    // No ratio valid on the date, or no such currency: nothing is written.
    for (const char *c : {"USD", "EUR"}) {
        // The date lies one day before the first USD ratio; EUR was never created in this pool.
        Rec bad({{"213$c", c}, {"213$d", "20241231"}, {"221", "5"}});
        EXPECT_EQ(BTR_Prepare(&bad.r, 'N'), CUR_E_NOTFOUND) << c;
        // The conversion has to fail before any field is stamped, or a refused record would come
        // back half prepared.
        EXPECT_EQ(bad.get("222"), "<none>");
        EXPECT_EQ(bad.get("002"), "<none>");
    }
}

} // namespace
