// The order and claim letters (ORDER, CLAIM) run through the batch executor on the demo
// runtime with this library's acquisitions services: fixture vendors, budgets and orders in
// a sublibrary of each test, the clock on a fixed day, the letters made HTML by the demo's
// letter style sheet and the e-mail letters mailed to aiosmtpd on loopback.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/batch/tests/mail_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/requests/acquisitions/req_batch.h"
#include "server/services/utl.h"
#include "server/requests/acquisitions/tests/batch_records.h"

namespace {

using battest::DemoRuntime;

using namespace acqbatch;


// A vendor with his address record (none without e-mail addresses).
uint32_t vendor(const std::string &code, const std::string &method, const std::string &orderMail,
                const std::string &claimMail = "") {
    // Empty values are dropped by store(), so a vendor with method "" gets no 213$b at all rather
    // than a blank one.
    uint32_t id = store("VENDR", {{"COD", code}, {"NAM", "Vendor " + code}, {"106", "ENG"},
                                  {"213$b", method}});
    // Passing id as the record number stores the address under the vendor's own number. Nothing
    // else in these fields ties the two records together.
    store("VENAD", {{"311$h", orderMail}, {"312$h", claimMail}}, id);
    return id;
}

// The initial amount goes into an ILC transaction linked to the budget, not into the budget record
// itself. Amounts are text with a decimal comma, such as "10,00".
uint32_t budget(const std::string &code, const std::string &initial) {
    uint32_t id = store("BUDGT", {{"COD", code}, {"100", code}});
    store("BUDTR", {{"211", "ILC"}, {"221", initial}, {"222", initial}, {"BUD$L", link(id)}});
    return id;
}

// Links one ENC transaction to both the budget and the order. An order for which this is not
// called has no budget transaction, which is a case of its own in the order test.
void encumbrance(uint32_t order, uint32_t budget, const std::string &amount) {
    store("BUDTR", {{"211", "ENC"}, {"221", amount}, {"222", amount}, {"BUD$L", link(budget)},
                    {"ORD$L", link(order)}});
}

// The default status RSV is the one the ORDER run picks up. A vendorId of 0 gives an empty link,
// which store() leaves out, so the order then has no VDR$L.
uint32_t order(const std::string &sub, const std::string &number, uint32_t vendorId,
               const std::string &vendorCode, const std::string &status = "RSV") {
    return store("ORDER", {{"NUM", number}, {"102", number}, {"SUB", sub}, {"100", "M"},
                           {"103", status}, {"120", "LI"}, {"118", vendorCode},
                           {"VDR$L", vendorId != 0 ? link(vendorId) : ""}});
}

// The search resumes one character after each hit, so overlapping occurrences would count too. The
// markers counted here cannot overlap.
size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool has(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

std::string printFile(const std::string &name) {
    return DemoRuntime::get().dir() + "/run/print/" + name;
}

// Fixture of the letter tests. It fixes the clock and offers the helpers to run a job line, name
// its letter files and point the mail settings at a local port. Each test uses its own sublibrary
// code, so the orders of one test are not selected by the run of another.
class BatchLetters : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DemoRuntime::get();
    }
    // The fixed day shows up in the expected values: 20260312 as the order's sending date and as
    // the selection date of a CLAIM without SELECT.
    void SetUp() override { DAT_SetClock(&thursday); }
    void TearDown() override {
        DAT_SetClock(nullptr);
        // mailTo() writes into both parameter sets, so both are cleared here. Otherwise a later
        // test would still point at the port of a peer that has gone.
        for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
            PAR_PutParm(set, "Communication", "Mail", "");
            PAR_PutParm(set, "WebApp", "MailFrom", "");
        }
    }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    // Builds the default letter file name from the base name, the job number in at least four
    // digits and the pass, L for paper or M for e-mail. Job 7 with "order_OA" and 'L' gives
    // order_OA.0007L.
    static std::string letterFile(const std::string &name, const battest::BatchRun &run, char pass) {
        char n[64];
        std::snprintf(n, sizeof n, "%s.%04d%c", name.c_str(), run.job, pass);
        return printFile(n);
    }
    // Changes settings that outlive the call; TearDown takes back the address and the sender. The
    // port must be that of a peer already listening.
    static void mailTo(int port) {
        PAR_Config(nullptr);
        for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
            PAR_PutParm(set, "Communication", "Mail", ("127.0.0.1:" + std::to_string(port)).c_str());
            PAR_PutParm(set, "WebApp", "MailFrom", "acq@library.test");
            PAR_PutParm(set, "MailAuth", "Wait", "5");
        }
    }
};

// Runs one ORDER job over all cases, then checks in turn the stored orders, the protocol, the two
// letter files, the mailing of the M file and a second run. The later parts depend on the state
// the first run leaves.
TEST_F(BatchLetters, OrderChecksTheBudgetsAndSendsEachVendorHisLetter) {
    const std::string sub = "OA";
    // Three ways to a letter: no method means paper, EMAIL with an address means e-mail, and EMAIL
    // without an address falls back to paper.
    uint32_t paper = vendor("VPAPER", "", "");
    uint32_t mail = vendor("VMAIL", "EMAIL", "orders@vendor.test");
    uint32_t noAddress = vendor("VNOADDR", "EMAIL", "");
    uint32_t big = budget("OABIG", "100000,00"), small = budget("OASMALL", "10,00");
    // The row index becomes the order number, so row 3 is OA-3. The checks below name these
    // numbers literally, so new rows belong at the end. The field after is the status expected in
    // 103 once the job has run.
    struct Case {
        const char *what;
        uint32_t vendorId;
        std::string vendorCode, status;
        uint32_t budgetId; // 0: no transaction
        std::string amount, after;
    } cases[] = {
        {"paper vendor", paper, "VPAPER", "RSV", big, "100,00", "SV"},
        {"no budget transaction: 163", paper, "VPAPER", "RSV", 0, "", "IP"},
        {"not covered: 164", paper, "VPAPER", "RSV", small, "5000,00", "IP"},
        {"e-mail vendor", mail, "VMAIL", "RSV", big, "10,00", "SV"},
        {"EMAIL without an address: paper", noAddress, "VNOADDR", "RSV", big, "20,00", "SV"},
        {"not ready to be sent", paper, "VPAPER", "NEW", big, "30,00", "NEW"},
        {"vendor record not stored", 999999, "VGONE", "RSV", big, "40,00", "RSV"},
    };
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &k = cases[i];
        uint32_t id = order(sub, "OA-" + std::to_string(i), k.vendorId, k.vendorCode, k.status);
        if (k.budgetId != 0) encumbrance(id, k.budgetId, k.amount);
        ids.push_back(id);
    }
    battest::BatchRun run = admin("ORDER POOL=L SUBLIB=OA");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(get("ORDER", ids[i], "103"), cases[i].after);
        std::vector<std::string> log = orderLog(ids[i]);
        // Only a row that ends in SV counts as sent. The log entry must exist for exactly those
        // rows, and the sending date 105 is checked for them alone.
        bool sent = cases[i].after == "SV";
        bool logged = false;
        for (const std::string &l : log) logged = logged || l == "01 Status changed to SV";
        EXPECT_EQ(logged, sent);
        if (sent) EXPECT_EQ(get("ORDER", ids[i], "105"), "20260312");
    }
    EXPECT_TRUE(has(run.protocol, "Order OA-1 not sent: it has no budget transaction")) << run.protocol;
    EXPECT_TRUE(has(run.protocol, "Order OA-2 not sent: its budget does not cover it")) << run.protocol;
    // This order keeps RSV, unlike OA-1 and OA-2 which go to IP, so the second run below meets it
    // again.
    EXPECT_TRUE(has(run.protocol, "Order OA-6 (" + std::to_string(ids[6]) +
                                      ") not sent: vendor record 999999 is not stored"))
        << run.protocol;
    // The paper letters are OA-0 for VPAPER and OA-4 for VNOADDR; the single e-mail letter is
    // OA-3. VPAPER's other orders are held back and add none.
    EXPECT_TRUE(has(run.console, "2 letters on paper")) << run.console;
    EXPECT_TRUE(has(run.console, "1 letters by e-mail")) << run.console;

    std::string l = DemoRuntime::read(letterFile("order_OA", run, 'L'));
    std::string m = DemoRuntime::read(letterFile("order_OA", run, 'M'));
    // Each letter starts with one HTML marker, so counting markers counts letters. The paper file
    // must carry no address line, even for the vendor whose method is EMAIL.
    EXPECT_EQ(count(l, "## - HTML\n"), 2u) << l;
    EXPECT_EQ(count(l, "EMAIL_ADDRESS"), 0u) << l;
    for (const char *in : {"COD VPAPER", "COD VNOADDR", "NUM OA-0", "NUM OA-4"}) EXPECT_TRUE(has(l, in)) << in << l;
    for (const char *out : {"OA-1", "OA-2", "OA-3", "OA-5", "OA-6", "VMAIL"}) EXPECT_FALSE(has(l, out)) << out;
    // The address line must follow the HTML marker directly, which is why both are searched as one
    // string.
    EXPECT_EQ(count(m, "## - HTML\n## - EMAIL_ADDRESS orders@vendor.test\n"), 1u) << m;
    EXPECT_TRUE(has(m, "NUM OA-3")) << m;
    EXPECT_FALSE(has(m, "OA-0"));

    battest::SmtpPeer peer("-");
    ASSERT_NE(peer.port, 0);
    mailTo(peer.port);
    char name[64];
    // The file to mail carries the job number of the ORDER run, not that of the MAIL_FILE run
    // about to start.
    std::snprintf(name, sizeof name, "MAIL_FILE NAME=order_OA.%04dM", run.job);
    battest::BatchRun mailed = admin(name);
    ASSERT_EQ(mailed.result, 0) << mailed.console;
    ASSERT_EQ(peer.mails(), 1);
    EXPECT_EQ(battest::mailField(peer.mail(1), "m['rcpt']"), "['orders@vendor.test']");
    EXPECT_TRUE(has(battest::mailField(peer.mail(1), "m['parts'][0]['body']"), "NUM OA-3"));

    // The orders set to "IP" are not ready to be sent any more: the next run leaves them.
    battest::BatchRun again = admin("ORDER POOL=L SUBLIB=OA");
    ASSERT_EQ(again.result, 0) << again.console;
    EXPECT_FALSE(has(again.protocol, "OA-1")) << again.protocol;
    EXPECT_FALSE(has(again.protocol, "OA-2")) << again.protocol;
    EXPECT_TRUE(has(again.protocol, "OA-6")) << again.protocol;
    // OA-0 and OA-4 are at SV since the first run, so no paper letter is left to write.
    EXPECT_TRUE(has(again.console, "0 letters on paper")) << again.console;
    EXPECT_EQ(get("ORDER", ids[1], "103"), "IP");
}

// Finding no orders is a success with result 0. Both counts appear in the console, which shows
// that the e-mail pass ran as well, and both files read as empty.
TEST_F(BatchLetters, OrderWithoutOrdersRunsBothPassesAndWritesNoFile) {
    battest::BatchRun run = admin("ORDER POOL=L SUBLIB=OZ");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_TRUE(has(run.console, "0 letters on paper")) << run.console;
    EXPECT_TRUE(has(run.console, "0 letters by e-mail")) << run.console;
    EXPECT_EQ(DemoRuntime::read(letterFile("order_OZ", run, 'L')), "");
    EXPECT_EQ(DemoRuntime::read(letterFile("order_OZ", run, 'M')), "");
}

TEST_F(BatchLetters, AFailingPaperPassRunsNoMailPass) {
    uint32_t v = vendor("VFAIL", "", "");
    uint32_t b = budget("OFBIG", "1000,00");
    uint32_t o = order("OF", "OF-1", v, "VFAIL");
    encumbrance(o, b, "1,00");
    // With OUTPUT the file name is the given name plus the pass letter, without a job number, so
    // the test can occupy the paper file's name beforehand and make that pass fail.
    DemoRuntime::get().write("run/print/of_lettersL", "taken");
    battest::BatchRun run = admin("ORDER POOL=L SUBLIB=OF OUTPUT=./of_letters");
    EXPECT_EQ(run.result, -13) << run.console;
    EXPECT_TRUE(has(run.console, "0 letters on paper")) << run.console;
    // The line must be missing altogether. A count of 0 would mean that the e-mail pass had run
    // and found nothing.
    EXPECT_FALSE(has(run.console, "letters by e-mail")) << run.console;
    // The order has a covering budget and would otherwise be sent, so RSV shows that the failed
    // pass left its status alone.
    EXPECT_EQ(get("ORDER", o, "103"), "RSV");
    EXPECT_EQ(DemoRuntime::read(printFile("of_lettersM")), "");
}

// A sent order of the claim tests with claims claims recorded and the claim date due.
uint32_t sentOrder(const std::string &sub, const std::string &number, uint32_t vendorId, int claims,
                   const std::string &due, const std::string &type = "M", const std::string &flag = "Y",
                   const std::string &arrival = "") {
    Fields f{{"NUM", number}, {"102", number}, {"SUB", sub}, {"100", type}, {"103", "SV"},
             {"128", flag}, {"116", arrival}, {"127", due},
             {"VDR$L", vendorId != 0 ? link(vendorId) : ""}};
    uint32_t id = store("ORDER", f);
    // Earlier claims are added by reading the stored order again and updating it. Claim i fills
    // occurrence i of field 150, the date in $c and the text in $C, so claims = 9 fills 150.1 to
    // 150.9 and leaves 150.10 for the job.
    if (claims > 0) {
        InPool pool;
        EXPECT_EQ(UTL_SetFile("ORDER"), 0);
        OwnedRecord r;
        EXPECT_EQ(UTL_ReadRecord(id, &r.rec), 0);
        for (int i = 1; i <= claims; ++i) {
            char ref[16];
            std::snprintf(ref, sizeof ref, "150.%d$c", i);
            EXPECT_EQ(RCS_Put(&r.rec, ref, "20260101"), 0);
            std::snprintf(ref, sizeof ref, "150.%d$C", i);
            EXPECT_EQ(RCS_Put(&r.rec, ref, "MANUAL"), 0);
        }
        EXPECT_EQ(UTL_UpdateRecord(&r.rec), 0);
    }
    return id;
}

TEST_F(BatchLetters, ClaimClaimsTheOrdersDueBeforeTheClaimDate) {
    const std::string sub = "CA";
    uint32_t v = vendor("CPAPER", "", "");
    uint32_t w = vendor("CMAIL", "EMAIL", "orders@claims.test", "claims@claims.test");
    // Here claims is the number recorded before the run, and claimed says whether the run must add
    // one more. Each unclaimed row breaks one condition, and the row index again gives the number,
    // CA-0 to CA-9.
    struct Case {
        const char *what;
        uint32_t vendorId;
        int claims;
        std::string due, type, flag, arrival;
        bool claimed;
    } cases[] = {
        {"second claim", v, 1, "20260201", "M", "Y", "", true},
        {"first claim", v, 0, "20260202", "M", "Y", "", true},
        {"nine claims: the tenth", v, 9, "20260203", "M", "Y", "", true},
        {"ten claims: 167", v, 10, "20260203", "M", "Y", "", false},
        {"due on the claim date", v, 0, "20260310", "M", "Y", "", false},
        {"type O", v, 0, "20260201", "O", "Y", "", false},
        {"claim flag not Y", v, 0, "20260201", "M", "N", "", false},
        {"arrived", v, 0, "20260201", "M", "Y", "C", false},
        {"no vendor link", 0, 0, "20260201", "M", "Y", "", false},
        {"e-mail vendor", w, 0, "20260201", "M", "Y", "", true},
    };
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &k = cases[i];
        ids.push_back(sentOrder(sub, "CA-" + std::to_string(i), k.vendorId, k.claims, k.due,
                                k.type, k.flag, k.arrival));
    }
    // The selection date differs from the clock's 12 March, so the checks can tell which of the
    // two the job stores.
    battest::BatchRun run = admin("CLAIM POOL=L SUBLIB=CA SELECT=20260310");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &k = cases[i];
        SCOPED_TRACE(k.what);
        // The new claim is the one after those recorded: 9 earlier claims give "10" in 139 and the
        // date in 150.10$c.
        std::string n = std::to_string(k.claims + 1);
        char date[16], text[16];
        std::snprintf(date, sizeof date, "150.%d$c", k.claims + 1);
        std::snprintf(text, sizeof text, "150.%d$C", k.claims + 1);
        if (k.claimed) {
            EXPECT_EQ(get("ORDER", ids[i], date), "20260310");
            EXPECT_EQ(get("ORDER", ids[i], text), "Batch");
            EXPECT_EQ(get("ORDER", ids[i], "139"), n);
            // CLF appears in the printed letter, as checked further down, but must not remain in
            // the stored order.
            EXPECT_EQ(get("ORDER", ids[i], "CLF"), "");
            // The job moves the due date 127 on from the value the test stored and puts the same
            // new date into 149.
            EXPECT_EQ(get("ORDER", ids[i], "149"), get("ORDER", ids[i], "127"));
            EXPECT_NE(get("ORDER", ids[i], "127"), k.due);
            std::vector<std::string> log = orderLog(ids[i]);
            // sentOrder() writes no log entries, so the single one found must come from this run.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], std::string("07 Claim of ") + DAT_Format("20260310", COMM.date_template) + " sent");
        } else {
            // sentOrder() never fills 139, so it is empty on an untouched order, even on CA-3 with
            // its ten recorded claims.
            EXPECT_EQ(get("ORDER", ids[i], "139"), "");
            EXPECT_TRUE(orderLog(ids[i]).empty());
        }
    }
    EXPECT_TRUE(has(run.protocol, "CA-3 has been claimed ten times and is not claimed again")) << run.protocol;
    EXPECT_TRUE(has(run.console, "Selection date 20260310")) << run.console;
    // CA-0, CA-1 and CA-2 belong to one vendor and share one letter, so three claims count as 1.
    EXPECT_TRUE(has(run.console, "1 letters on paper")) << run.console;
    EXPECT_TRUE(has(run.console, "1 letters by e-mail")) << run.console;
    std::string l = DemoRuntime::read(letterFile("claims_CA", run, 'L'));
    std::string m = DemoRuntime::read(letterFile("claims_CA", run, 'M'));
    // First claims before second claims, the tenth last; the claim number of each in CLF.
    size_t first = l.find("NUM CA-1"), second = l.find("NUM CA-0"), tenth = l.find("NUM CA-2");
    // These must stop the test: npos is the largest size_t, so a missing CA-2 would pass the order
    // check and then make substr throw.
    ASSERT_NE(first, std::string::npos) << l;
    ASSERT_NE(second, std::string::npos) << l;
    ASSERT_NE(tenth, std::string::npos) << l;
    // Neither number nor due date gives this order: CA-1, due 20260202, comes before CA-0, due
    // 20260201, because it has fewer claims.
    EXPECT_LT(first, second);
    EXPECT_LT(second, tenth);
    EXPECT_TRUE(has(l.substr(tenth), "CLF 10")) << l;
    // The vendor has separate addresses for orders and claims; the claim letter must use the one
    // from 312$h.
    EXPECT_EQ(count(m, "## - EMAIL_ADDRESS claims@claims.test\n"), 1u) << m;
    EXPECT_TRUE(has(m, "NUM CA-9")) << m;

    // Claimed today without SELECT: the orders just claimed are due again later.
    battest::BatchRun again = admin("CLAIM POOL=L SUBLIB=CA");
    ASSERT_EQ(again.result, 0) << again.console;
    EXPECT_TRUE(has(again.console, "Selection date 20260312")) << again.console;
    // CA-1 got its first claim above. A second one in this run would have made this "2".
    EXPECT_EQ(get("ORDER", ids[1], "139"), "1");
}

// The paper file's name is taken beforehand, as in the failing order test. The claim date, the
// claim count and the log must all stay empty, so no claim is recorded without its letter.
TEST_F(BatchLetters, AClaimWhosePrintoutFailsStoresNothing) {
    uint32_t v = vendor("CFAIL", "", "");
    uint32_t o = sentOrder("CF", "CF-1", v, 0, "20260201");
    DemoRuntime::get().write("run/print/cf_claimsL", "taken");
    battest::BatchRun run = admin("CLAIM POOL=L SUBLIB=CF SELECT=20260310 OUTPUT=./cf_claims");
    EXPECT_EQ(run.result, -13) << run.console;
    EXPECT_EQ(get("ORDER", o, "150.1$c"), "");
    EXPECT_EQ(get("ORDER", o, "139"), "");
    EXPECT_TRUE(orderLog(o).empty());
}

} // namespace
