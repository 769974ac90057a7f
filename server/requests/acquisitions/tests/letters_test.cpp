// The acquisitions library's claim lists, letter data, invoice and budget summaries, the
// release of invoice postings, invoice and arrival look-ups and the deletion of an order's
// invoice lines, arrivals and subscription log, on the demo pool.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/tests/acq_support.h"
#include "server/services/utl.h"

namespace {

// Adds nothing to AcqPool; the empty subclass only makes the tests run under the name Letters.
class Letters : public AcqPool {};

// Title number under which the cancellation test places its orders. PURVEYOR_SetOrderStat finds an
// order by title and sequence, so the same number has to go to AcqOrder and to that call.
constexpr int32_t kTitleOfCancelled = 4;

// The list lines of a table: each line's text after its 8-character prefix.
std::vector<std::string> linesOf(const DataBuffer &table) {
    // The table is one run of bytes without separators. Each entry starts with four digits giving
    // its whole length, those four included: "0010abcdef" is one entry of ten characters. Entries
    // are returned uncut, with their length digits, which is why the tests search them with find
    // instead of comparing them whole.
    std::vector<std::string> out;
    std::string all(table.data != nullptr ? table.data : "", table.length);
    for (size_t at = 0; at + 4 <= all.size();) {
        size_t n = std::stoul(all.substr(at, 4));
        // A length below 4 could not even cover its own digits, and a length of 0 would keep the
        // loop on the same spot forever, so reading stops there.
        if (n < 4) break;
        out.push_back(all.substr(at, n));
        at += n;
    }
    return out;
}

TEST_F(Letters, ClaimLinesFromTheHighestClaimDown) {
    // Four claims that differ in what they carry: 1 has date, text and reply, 2 has date and text,
    // 3 has a text but no date, 4 has only a date. The date in $c decides whether a claim gets a
    // line, so three lines are expected.
    int32_t order = AcqStore("ORDER", {{"NUM", AcqUnique("N")},
                                       {"150.1$c", "20260101"},
                                       {"150.1$C", "First claim"},
                                       {"150.1$r", "20260105"},
                                       {"150.1$R", "Shipped"},
                                       {"150.2$c", "20260201"},
                                       {"150.2$C", "Second claim"},
                                       {"150.3$C", "no date, no line"},
                                       {"150.4$c", "20260301"}});
    ASSERT_GT(order, 0);
    IdList ids{};
    LST_Alloc(&ids, 0);
    LST_Put(&ids, order);
    LST_Put(&ids, 999999); // not stored: passed over
    DataBuffer table{};
    int lines = 0;
    // These two numbers open the sort key of the claim lines: 17 as nine digits, 3 as five digits,
    // then the claim number as five digits. Claim 4 thus gives 000000017, 00003, 00004 run
    // together.
    const long keys[2] = {17, 3};
    ASSERT_EQ(PURVEYOR_ClaimsList("ORDER", &ids, &table, &lines, keys), 0);
    // Three dated claims make four lines because the table begins with an entry that is no claim.
    // The claims therefore start at got[1], and the loop below compares got[i + 1] with key i.
    EXPECT_EQ(lines, 4);
    std::vector<std::string> got = linesOf(table);
    ASSERT_EQ(got.size(), 4u);
    const char *keysWanted[] = {"000000017000030000" "4", "000000017000030000" "2",
                                "000000017000030000" "1"};
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(got[i + 1].find(keysWanted[i]), std::string::npos) << got[i + 1];
    // A claim without a reply in $R shows eighteen dashes after the ## mark. Claims 4 and 2 have
    // none; claim 1 shows its reply "Shipped" there and must not have the dashes as well.
    EXPECT_NE(got[1].find("##" + std::string(18, '-')), std::string::npos) << got[1];
    EXPECT_NE(got[2].find("Second claim"), std::string::npos);
    EXPECT_NE(got[2].find("##" + std::string(18, '-')), std::string::npos) << got[2];
    EXPECT_NE(got[3].find("First claim"), std::string::npos);
    EXPECT_NE(got[3].find("##Shipped"), std::string::npos) << got[3];
    EXPECT_EQ(got[3].find(std::string(18, '-')), std::string::npos);

    // An item's claims are keyed by title, six-digit item sequence and claim number.
    int32_t item = AcqStore("ITEMS", {{"BAR", AcqUnique("CLM")}, {"A50.1$c", "20260201"}, {"A50.2$c", "20260210"}});
    LST_Clear(&ids);
    LST_Put(&ids, item);
    // Only the length goes back to zero; the memory stays with the buffer for the second list and
    // is released once, by MEM_DataFree at the end.
    table.length = 0;
    const long itemKeys[2] = {5, 12};
    ASSERT_EQ(PURVEYOR_ClaimsList("ITEMS", &ids, &table, &lines, itemKeys), 0);
    got = linesOf(table);
    ASSERT_EQ(got.size(), 3u);
    // Title 5 as nine digits, item sequence 12 as six and claim 2 as five. The sequence is one
    // digit wider than in an order's key, so the whole key has 20 digits instead of 19.
    EXPECT_NE(got[1].find("00000000500001200002"), std::string::npos) << got[1];
    EXPECT_NE(got[2].find("00000000500001200001"), std::string::npos) << got[2];
    EXPECT_NE(got[1].find("2026"), std::string::npos) << got[1];
    MEM_DataFree(&table);
    LST_Free(&ids);
}

// A vendor address stored under the vendor's record number.
void address(int32_t vendor, const AcqFields &fields) {
    // Makes VENAD the current file, which COMM.current_file refers to below. It is still current
    // on return, so a caller that reads from another file has to select that one first.
    ASSERT_EQ(UTL_SetFile("VENAD"), 0);
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL), 0);
    for (auto &f : fields)
        ASSERT_EQ(RCS_Insert(&rec, f.first.c_str(), f.second.c_str()), 0);
    // The number is set before the record is prepared and inserted, so that the address is stored
    // under the vendor's own number and can be found from the vendor.
    rec.id = static_cast<uint32_t>(vendor);
    ASSERT_GE(REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec, 'N'), 0);
    ASSERT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec), 0);
    REC_Free(&rec);
}

TEST_F(Letters, LetterDataOfTheVendor) {
    // One row per case: the vendor's default send method and status, the order's way and send
    // method, whether it is a claim and whether the vendor has a claim address, then the expected
    // return value and e-mail address. A null address means the letter does not go by e-mail.
    struct Row {
        const char *vendorSend, *status, *orderWay, *orderSend;
        int claim;
        bool claimAddress;
        int result;
        const char *email;
    } rows[] = {
        // the vendor's default send method replaces the order's unless the order goes by
        // letter with a method of its own
        {"EMAIL", "AC", "", "PRINT", 0, true, 0, "order@vendor.invalid"},
        {"PRINT", "AC", "LE", "EMAIL", 0, true, 0, "order@vendor.invalid"},
        {"PRINT", "AC", "", "EMAIL", 0, true, 0, nullptr},
        {"", "AC", "", "EMAIL", 1, true, 0, "claims@vendor.invalid"},
        {"", "AC", "", "EMAIL", 1, false, 0, "order@vendor.invalid"},
        {"", "AC", "", "PRINT", 1, true, 0, nullptr},
        {"EMAIL", "NA", "", "", 0, true, 112, "order@vendor.invalid"},
    };
    // Each row stores a vendor, its address and an order of its own. Empty strings in a row leave
    // the field out of the record altogether, so the cases test a missing field and not an empty
    // one.
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.vendorSend) + "/" + r.orderWay + "/" + r.orderSend);
        AcqFields v{{"COD", AcqUnique("LV")}, {"104", r.status}, {"106", "GER"}};
        if (r.vendorSend[0] != 0) v.push_back({"212$b", r.vendorSend});
        int32_t vendor = AcqStore("VENDR", v);
        AcqFields a{{"311$h", "order@vendor.invalid"}};
        // 312$h holds the address for claims and 311$h the one for orders. With claim 1 the claim
        // address is used if there is one, otherwise the order address, as the fifth row shows.
        if (r.claimAddress) a.push_back({"312$h", "claims@vendor.invalid"});
        address(vendor, a);
        AcqFields o{{"NUM", AcqUnique("N")}, {"VDR$L", AcqId(vendor)}};
        if (r.orderWay[0] != 0) o.push_back({"120", r.orderWay});
        if (r.orderSend[0] != 0) o.push_back({"122", r.orderSend});
        int32_t order = AcqStore("ORDER", o);
        // address() has left VENAD as the current file, and UTL_ReadRecord takes only a record
        // number, so ORDER must be selected again before the read.
        ASSERT_EQ(UTL_SetFile("ORDER"), 0);
        Record rec{};
        ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(order), &rec), 0);
        // The address starts as a non-null text so that a null afterwards proves the call has
        // reset it; the language starts as null and has to be filled in.
        const char *email = "x", *language = nullptr;
        // A vendor with status NA gives 112, yet address and language are still filled in, so a
        // caller can get usable letter data together with a non-zero result.
        EXPECT_EQ(PURVEYOR_VendorLetterInfo(&rec, 0, r.claim, &email, &language), r.result);
        REC_Free(&rec);
        // Both texts are looked at after the order record has been freed, so they must not point
        // into that record.
        if (r.email == nullptr)
            EXPECT_EQ(email, nullptr);
        else
            EXPECT_STREQ(email, r.email);
        ASSERT_NE(language, nullptr);
        EXPECT_STREQ(language, "GER");
    }
    const char *email = "x", *language = "x";
    // Without an order record the result is -457 and both pointers are set to null, so nothing
    // from an earlier call can be taken for this vendor's data.
    EXPECT_EQ(PURVEYOR_VendorLetterInfo(nullptr, 0, 0, &email, &language), -457);
    EXPECT_EQ(email, nullptr);
    EXPECT_EQ(language, nullptr);
}

TEST_F(Letters, InvoiceSummarySignsTheLines) {
    // Totals are in hundredths without a sign, with D or C beside them. 100,00 D less 30,00 C
    // gives 7000 D; a single 30,00 C gives 3000 C. A header of -12,50 without a sign of its own
    // becomes 1250 C, and an invoice without lines sums to 0 D. Comma and point both work as the
    // decimal mark.
    struct Row {
        const char *total, *sign;
        std::vector<std::pair<const char *, const char *>> lines; // amount, D or C
        int64_t total_c;
        const char *total_s;
        int64_t sum;
        const char *sum_s;
    } rows[] = {
        {"70,00", "D", {{"100,00", "D"}, {"30,00", "C"}}, 7000, "D", 7000, "D"},
        {"30.00", "C", {{"30,00", "C"}}, 3000, "C", 3000, "C"},
        {"-12,50", "", {}, 1250, "C", 0, "D"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.total);
        AcqFields h{{"100", AcqUnique("INV")}, {"110", r.total}};
        if (r.sign[0] != 0) h.push_back({"103", r.sign});
        int32_t header = AcqStore("INVHD", h);
        for (auto &l : r.lines)
            AcqStore("INVPY", {{"203", l.first}, {"200", l.second}, {"IVH$L", AcqId(header)}});
        // Starting at -1 shows that the call sets the values even when they are zero, as the sum
        // and the count are for the invoice without lines.
        int64_t total = -1, sum = -1;
        char ts[4] = "", ss[4] = "";
        long count = -1;
        ASSERT_EQ(PURVEYOR_GetInvSummary(header, &total, ts, &sum, ss, &count), 0);
        EXPECT_EQ(total, r.total_c);
        EXPECT_STREQ(ts, r.total_s);
        EXPECT_EQ(sum, r.sum);
        EXPECT_STREQ(ss, r.sum_s);
        EXPECT_EQ(count, static_cast<long>(r.lines.size()));
    }
    int64_t total = 0, sum = 0;
    char ts[4], ss[4];
    long count = 0;
    // A header number that is not stored gives -457.
    EXPECT_EQ(PURVEYOR_GetInvSummary(999999, &total, ts, &sum, ss, &count), -457);
}

TEST_F(Letters, BudgetSummaryDerivesTheBalances) {
    // The same record receives both summaries, one after the other, and is freed once at the end.
    Record out{};
    int32_t empty = AcqBudget(0);
    ASSERT_EQ(PURVEYOR_BudgetSummary(empty, &out), 0);
    const char *tags[] = {"IAL", "ALC", "COV", "TRN", "ENC", "INP", "IPA", "TAB", "ACB", "FRB"};
    for (const char *t : tags) {
        char buf[32];
        ASSERT_EQ(RCS_Get(&out, t, buf, 31), 0) << t;
        // Amounts are right-aligned in twelve characters with a decimal comma. A budget without
        // money still gets all ten fields, each showing zero.
        EXPECT_STREQ(buf, "        0,00") << t;
    }
    int32_t budget = AcqBudget(100000);
    int32_t order = AcqOrder(0, budget);
    BudgetTransaction e;
    BDT_Init(&e);
    std::strcpy(e.kind, "ENC");
    e.order_id = order;
    e.budget_id = budget;
    e.amount = 250.00;
    ASSERT_EQ(BDT_Put(&e), 0);
    // The struct is used for several postings, so it is initialised before each one; otherwise the
    // kind, numbers and flags of the posting before would carry over.
    BDT_Init(&e);
    std::strcpy(e.kind, "ALC");
    e.budget_id = budget;
    e.unchecked = 1;
    e.always_new = 1;
    e.amount = 50.25;
    ASSERT_EQ(BDT_Put(&e), 0);
    int32_t line = AcqStore("INVPY", {{"203", "40,00"}});
    // The invoice posting names the order and the invoice line but no budget. That its 40,00 shows
    // up in this budget's INP below proves the budget was found from the order.
    BDT_Init(&e);
    e.order_id = order;
    e.invoice_line_id = line;
    e.always_new = 1;
    e.amount = 40.00;
    ASSERT_EQ(BDT_Invoice(&e), 0);
    ASSERT_EQ(PURVEYOR_BudgetSummary(budget, &out), 0);
    // The balances follow from the postings. TAB is 1000,00 + 50,25 = 1050,25. The invoice moves
    // 40,00 of the 250,00 encumbered to INP, leaving ENC 210,00. ACB is 1050,25 - 40,00 = 1010,25,
    // and FRB takes off the encumbrance too: 1010,25 - 210,00 = 800,25.
    const std::pair<const char *, const char *> want[] = {
        {"IAL", "1000,00"}, {"ALC", "50,25"},   {"ENC", "210,00"}, {"INP", "40,00"},
        {"IPA", "0,00"},    {"TAB", "1050,25"}, {"ACB", "1010,25"}, {"FRB", "800,25"}};
    for (const auto &w : want) {
        char buf[32];
        ASSERT_EQ(RCS_Get(&out, w.first, buf, 31), 0) << w.first;
        std::string v = buf;
        // The padding is cut off so that amounts of different widths can be compared as plain
        // text.
        EXPECT_EQ(v.substr(v.find_first_not_of(' ')), w.second) << w.first;
    }
    REC_Free(&out);
}

TEST_F(Letters, ReleaseGivesTheInvoicedAmountsBack) {
    int32_t budget = AcqBudget(100000);
    int32_t order = AcqOrder(1, budget);
    // The sequence is given when the order is stored, so it is read back from the record. Title
    // and sequence together identify the order, both in PURVEYOR_GetOrder and in the postings
    // below.
    std::string seq = AcqStored("ORDER", order, "SEQ");
    long sequence = std::atol(seq.c_str());
    ASSERT_GT(sequence, 0) << seq;
    int32_t found = 0;
    ASSERT_EQ(PURVEYOR_GetOrder(1, sequence, &found), 0);
    EXPECT_EQ(found, order);

    BudgetTransaction e;
    BDT_Init(&e);
    std::strcpy(e.kind, "ENC");
    e.order_id = order;
    e.budget_id = budget;
    e.title_number = 1;
    e.order_sequence = sequence;
    e.amount = 80.00;
    ASSERT_EQ(BDT_Put(&e), 0);
    // BDT_Put leaves the number of the stored posting in the struct. It is saved here because the
    // next BDT_Init prepares the struct for another posting.
    int32_t enc = e.transaction_id;
    int32_t line = AcqStore("INVPY", {{"203", "30,00"}, {"ORD$L", AcqId(order)}});
    BDT_Init(&e);
    e.order_id = order;
    e.invoice_line_id = line;
    e.title_number = 1;
    e.order_sequence = sequence;
    e.always_new = 1;
    e.amount = 30.00;
    ASSERT_EQ(BDT_Invoice(&e), 0);
    // Invoicing 30,00 lowers the encumbrance from 80,00 to 50,00; the release has to undo exactly
    // this.
    EXPECT_EQ(AcqStored("BUDTR", enc, "221"), "50,00");
    // a posting whose order is gone is deleted as it is
    BDT_Init(&e);
    std::strcpy(e.kind, "INV");
    e.invoice_line_id = line;
    e.budget_id = budget;
    e.title_number = 999999;
    e.order_sequence = 1;
    e.always_new = 1;
    e.amount = 5.00;
    ASSERT_EQ(BDT_Put(&e), 0);
    // The line now carries the real posting of 30,00 and the one of 5,00 whose order does not
    // exist. Both must go in a single release.
    ASSERT_EQ(AcqLinked("INVPY", line, "BTR").size(), 2u);

    ASSERT_EQ(PURVEYOR_ReleaseBudgetTrans(line), 0);
    EXPECT_TRUE(AcqLinked("INVPY", line, "BTR").empty());
    // Only the 30,00 returns: 50,00 + 30,00 = 80,00. Had the 5,00 of the posting without an order
    // been given back as well, this would read 85,00.
    EXPECT_EQ(AcqStored("BUDTR", enc, "221"), "80,00");
    BudgetSums sums;
    AcqSums(budget, sums);
    // The sums are in hundredths; index 4 holds the encumbrances and index 5 the invoiced amounts.
    // Checking them as well as the record shows that the budget's totals agree with the postings
    // left.
    EXPECT_EQ(sums[4], 8000);
    EXPECT_EQ(sums[5], 0);
}

TEST_F(Letters, ReleasingAChangedLineGivesBackWhatItsPostingTook) {
    // Lines of 30,00 on encumbrances of 80,00, then raised to 45,00 or lowered to 10,00: the
    // release gives back the 30,00 the posting took, whatever it says now.
    struct Change {
        const char *now;
        double amount;
    } changes[] = {{"45,00", 45.00}, {"10,00", 10.00}};
    for (const Change &c : changes) {
        const char *now = c.now;
        SCOPED_TRACE(now);
        int32_t budget = AcqBudget(100000);
        int32_t order = AcqOrder(1, budget);
        long sequence = std::atol(AcqStored("ORDER", order, "SEQ").c_str());
        BudgetTransaction e;
        BDT_Init(&e);
        std::strcpy(e.kind, "ENC");
        e.order_id = order;
        e.budget_id = budget;
        e.title_number = 1;
        e.order_sequence = sequence;
        e.amount = 80.00;
        ASSERT_EQ(BDT_Put(&e), 0);
        int32_t enc = e.transaction_id;
        int32_t line = AcqStore("INVPY", {{"203", "30,00"}, {"ORD$L", AcqId(order)}});
        BDT_Init(&e);
        e.order_id = order;
        e.invoice_line_id = line;
        e.title_number = 1;
        e.order_sequence = sequence;
        e.always_new = 1;
        e.amount = 30.00;
        ASSERT_EQ(BDT_Invoice(&e), 0);
        ASSERT_EQ(AcqStored("BUDTR", enc, "221"), "50,00");
        // This posting leaves always_new unset, so BDT_Invoice changes the line's existing posting
        // instead of adding a second one; the check for a single linked posting below relies on
        // that.
        BDT_Init(&e);
        e.order_id = order;
        e.invoice_line_id = line;
        e.title_number = 1;
        e.order_sequence = sequence;
        e.amount = c.amount;
        ASSERT_EQ(BDT_Invoice(&e), 0);
        std::vector<int32_t> posted = AcqLinked("INVPY", line, "BTR");
        ASSERT_EQ(posted.size(), 1u);
        ASSERT_EQ(AcqStored("BUDTR", posted[0], "221"), now);
        EXPECT_EQ(AcqStored("BUDTR", enc, "221"), "50,00"); // a change leaves it alone

        ASSERT_EQ(PURVEYOR_ReleaseBudgetTrans(line), 0);
        EXPECT_TRUE(AcqLinked("INVPY", line, "BTR").empty());
        // The encumbrance must be back at 80,00 in both cases. Giving back the current amount
        // instead would end at 50,00 + 45,00 = 95,00 or 50,00 + 10,00 = 60,00.
        EXPECT_EQ(AcqStored("BUDTR", enc, "221"), "80,00");
    }
}

TEST_F(Letters, InvoiceHeadersAndLinesAreFoundByExactTerms) {
    // The vendor code contains a quotation mark and the letters OR, so the look-up works only if
    // the code is searched as plain text and not read as part of a query.
    std::string vendor = AcqUnique("IV\"OR");
    int32_t one = AcqStore("INVHD", {{"100", "R-1"}, {"VDR$a", vendor}});
    AcqStore("INVHD", {{"100", "R-2"}, {"VDR$a", vendor}});
    AcqStore("INVHD", {{"100", "R-2"}, {"VDR$a", vendor}});
    AcqStore("INVHD", {{"100", "R-1"}, {"VDR$a", "OTHER"}});
    int32_t id = 77;
    // -457 means no match and leaves the caller's number untouched, hence the 77; -458 means more
    // than one match, here the two headers R-2 of this vendor.
    EXPECT_EQ(PURVEYOR_GetInvoiceHd(vendor.c_str(), "R-9", &id), -457);
    EXPECT_EQ(id, 77);
    EXPECT_EQ(PURVEYOR_GetInvoiceHd(vendor.c_str(), "R-2", &id), -458);
    // The asterisk and OR must not act as truncation and operator. If they did, this search would
    // hit the stored R-1 headers instead of finding nothing.
    EXPECT_EQ(PURVEYOR_GetInvoiceHd("IV* OR R-1", "R-1", &id), -457);
    // Two headers are numbered R-1, but the other belongs to vendor OTHER. Vendor and number must
    // both match, so the result is unique.
    ASSERT_EQ(PURVEYOR_GetInvoiceHd(vendor.c_str(), "R-1", &id), 0);
    EXPECT_EQ(id, one);

    int32_t first = AcqStore("INVPY", {{"203", "1,00"}, {"IVH$L", AcqId(one)}});
    int32_t second = AcqStore("INVPY", {{"203", "2,00"}, {"IVH$L", AcqId(one)}});
    // IVH$s is the line's sequence within its invoice. It is given on storing and goes up by one,
    // and PURVEYOR_GetInvoiceLn takes it to pick the line.
    long s1 = std::atol(AcqStored("INVPY", first, "IVH$s").c_str());
    long s2 = std::atol(AcqStored("INVPY", second, "IVH$s").c_str());
    EXPECT_EQ(s2, s1 + 1);
    int32_t line = 0;
    ASSERT_EQ(PURVEYOR_GetInvoiceLn(vendor.c_str(), "R-1", s2, &line), 0);
    EXPECT_EQ(line, second);
    EXPECT_EQ(PURVEYOR_GetInvoiceLn(vendor.c_str(), "R-1", s2 + 5, &line), -457);
    // R-2 has no lines at all, so -458 comes from the header: the invoice must be unique before a
    // line is looked for.
    EXPECT_EQ(PURVEYOR_GetInvoiceLn(vendor.c_str(), "R-2", 1, &line), -458);
}

TEST_F(Letters, ArrivalsInvoiceLinesAndStates) {
    int32_t a = AcqOrder(7, 0), b = AcqOrder(7, 0);
    ASSERT_EQ(UTL_SetFile("ORDER"), 0);
    long count = 0, position = -1;
    // Only this test orders title 7; the demo orders title 2 twice and none of title 6.
    EXPECT_EQ(PURVEYOR_GetLineOfList(b, 7, &count, &position), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(PURVEYOR_GetLineOfList(a, 7, &count, &position), 0);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(PURVEYOR_GetLineOfList(999999, 7, &count, &position), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(PURVEYOR_GetLineOfList(a, 2, &count, &position), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(PURVEYOR_GetLineOfList(a, 6, &count, &position), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(position, 0);

    for (const char *units : {"3", "4"})
        AcqStore("ARRIV", {{"300", units}, {"301", "20260301"}, {"ORD$L", AcqId(a)}});
    long units = 0;
    // The arrivals were stored in ARRIV, so ORDER is made current again before the order's
    // arrivals are added up: 3 + 4 = 7 units.
    ASSERT_EQ(UTL_SetFile("ORDER"), 0);
    ASSERT_EQ(PURVEYOR_GetNoUnitsArrived(a, &units), 0);
    EXPECT_EQ(units, 7);
    ASSERT_EQ(PURVEYOR_DelArrivals(a), 0);
    ASSERT_EQ(PURVEYOR_GetNoUnitsArrived(a, &units), 0);
    EXPECT_EQ(units, 0);

    int32_t line = AcqStore("INVPY", {{"203", "1,00"}, {"ORD$L", AcqId(a)}, {"ORD$a", "N"}});
    ASSERT_EQ(AcqLinked("ORDER", a, "INV").size(), 1u);
    ASSERT_EQ(PURVEYOR_DelInvoice(a), 0);
    // PURVEYOR_DelInvoice only cuts the link: the invoice line keeps its amount and loses its
    // ORD$L, so it still counts for its invoice.
    EXPECT_TRUE(AcqLinked("ORDER", a, "INV").empty());
    EXPECT_EQ(AcqStored("INVPY", line, "203"), "1,00");
    EXPECT_EQ(AcqStored("INVPY", line, "ORD$L"), "<none>");

    // Order number 0 is accepted and returns 0, so callers need not check for a missing order
    // first. An empty status is stored as N.
    EXPECT_EQ(PURVEYOR_SetOrderInvoiceStatus(0, "C"), 0);
    ASSERT_EQ(PURVEYOR_SetOrderInvoiceStatus(a, "C"), 0);
    EXPECT_EQ(AcqStored("ORDER", a, "115"), "C");
    ASSERT_EQ(PURVEYOR_SetOrderInvoiceStatus(a, ""), 0);
    EXPECT_EQ(AcqStored("ORDER", a, "115"), "N");

    struct Row {
        const char *date;
        int arrived;
    } rows[] = {{nullptr, 0}, {"", 0}, {"00000000", 0}, {"20260301", 1}};
    for (const Row &r : rows) {
        Record item{};
        ASSERT_EQ(REC_Init(&item, 1000, REC_EXTERNAL), 0);
        if (r.date != nullptr) RCS_Insert(&item, "A02$b", r.date);
        EXPECT_EQ(PURVEYOR_CheckItemArrived(&item), r.arrived) << (r.date ? r.date : "none");
        REC_Free(&item);
    }

    int32_t subscription = AcqStore("SUBSC", {{"FRQ", "M"}});
    ASSERT_EQ(PURVEYOR_AboLog(subscription, "08", "checked in", nullptr), 0);
    ASSERT_EQ(AcqLinked("ABONN", subscription, "ORL").size(), 1u);
    ASSERT_EQ(PURVEYOR_DelAboLog(subscription), 0);
    EXPECT_TRUE(AcqLinked("ABONN", subscription, "ORL").empty());
}

TEST_F(Letters, CancellationDeletesOnlyTheEncumbrances) {
    int32_t budget = AcqBudget(100000);
    // LC and VC are cancellations, NEW is not. NEW is the control case: the status changes but the
    // encumbrance has to stay.
    for (const char *status : {"NEW", "LC", "VC"}) {
        SCOPED_TRACE(status);
        int32_t order = AcqOrder(kTitleOfCancelled, budget);
        long sequence = std::atol(AcqStored("ORDER", order, "SEQ").c_str());
        BudgetTransaction e;
        BDT_Init(&e);
        std::strcpy(e.kind, "ENC");
        e.order_id = order;
        e.budget_id = budget;
        e.amount = 20.00;
        ASSERT_EQ(BDT_Put(&e), 0);
        int32_t enc = e.transaction_id;
        int32_t line = AcqStore("INVPY", {{"203", "5,00"}});
        // The invoice posting is stored field by field, so that each value is known for the
        // comparison afterwards. It is linked to the same order as the encumbrance, so only the
        // kind in 211 tells the two apart when the order is cancelled.
        int32_t inv = AcqStore("BUDTR", {{"211", "INV"},
                                         {"205$n", "R-7"},
                                         {"205$p", "00001"},
                                         {"213$c", "EUR"},
                                         {"221", "5,00"},
                                         {"222", "5,00"},
                                         {"BUD$L", AcqId(budget)},
                                         {"ORD$L", AcqId(order)},
                                         {"IVP$L", AcqId(line)}});
        ASSERT_EQ(PURVEYOR_SetOrderStat(kTitleOfCancelled, sequence, nullptr, status), 0);
        EXPECT_EQ(AcqStored("ORDER", order, "103"), status);
        bool cancelled = std::strcmp(status, "NEW") != 0;
        EXPECT_EQ(AcqStored("BUDTR", enc, "211"), cancelled ? "<gone>" : "ENC");
        // The invoice posting stays what it is, with its invoice data.
        EXPECT_EQ(AcqStored("BUDTR", inv, "211"), "INV");
        EXPECT_EQ(AcqStored("BUDTR", inv, "205$n"), "R-7");
        EXPECT_EQ(AcqStored("BUDTR", inv, "205$p"), "00001");
        EXPECT_EQ(AcqStored("BUDTR", inv, "IVP$L"), AcqId(line));
    }
}

TEST_F(Letters, ExpectedArrivalOfAnOOrderCountsFromItsLastArrival) {
    // The two numbers of days differ so that the result shows which was used. For an O order it is
    // the 5 of 209$b: March 10 gives March 15, whereas the 30 of 206$b would give April 9.
    int32_t vendor = AcqStore("VENDR", {{"COD", AcqUnique("EV")}, {"209$b", "5"}, {"206$b", "30"}});
    int32_t order = AcqStore("ORDER", {{"NUM", AcqUnique("N")},
                                       {"100", "O"},
                                       {"BIB", AcqId(6)},
                                       {"VDR$L", AcqId(vendor)}});
    long sequence = std::atol(AcqStored("ORDER", order, "SEQ").c_str());
    // without arrivals: today (2026-03-10) and the vendor's days of O orders
    ASSERT_EQ(PURVEYOR_SetNewEda(6, sequence, nullptr), 0);
    EXPECT_EQ(AcqStored("ORDER", order, "127"), "20260315");
    AcqStore("ARRIV", {{"300", "1"}, {"301", "20260101"}, {"ORD$L", AcqId(order)}});
    AcqStore("ARRIV", {{"300", "1"}, {"301", "20260401"}, {"ORD$L", AcqId(order)}});
    ASSERT_EQ(PURVEYOR_SetNewEda(6, sequence, nullptr), 0);
    // The latest arrival date counts, not today and not the first arrival: April 1 plus 5 days is
    // April 6. January 1 would have given January 6.
    EXPECT_EQ(AcqStored("ORDER", order, "127"), "20260406");
    std::vector<std::string> log = AcqLog(order);
    // Each of the two calls has written one entry to the order's log, and the newer one starts
    // with the code 02.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].substr(0, 2), "02");
}

} // namespace
