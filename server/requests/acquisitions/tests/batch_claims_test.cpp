// The serials batch jobs with this library's services filled in, as Server fills them: the
// issue claims of CLAIM_ISS (letters on paper, mails sent by MAIL_FILE to aiosmtpd on
// loopback, the claims stored in the issues) and the binding list of BIND_VOLS, on fixture
// vendors, subscriptions and issues of the batch tests' demo runtime. Each test works in a
// sublibrary of its own.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/batch/tests/mail_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Runs the claim and binding jobs on fixture records and checks the files, texts and stored issues
// they leave. store() and get() each open pool LIB through an InPool for one call, so the pool is
// closed again when admin() runs a job. InPool objects must not be nested: the inner one's end
// would close the pool under the outer one. Fixtures are stored from the top down (vendor or
// title, subscription, issue), because each record holds the number of the one above. Checks then
// read the printed file by name or look fields up with get().
struct InPool {
    InPool() {
        // A pool still open is closed first, so that it is reopened with mode 'U' whatever it was
        // opened with before.
        if (DBM_FindPool("LIB") != nullptr) DBM_ClosePool("LIB");
        ok = DBM_OpenPool("LIB", PAR_GetString(COMM.config_set, "LIB", "Path"), 'U', ' ') == 0;
        // store() takes dd_pool from this pointer, so it must be set before a record is inserted.
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
    }
    ~InPool() { DBM_ClosePool("LIB"); }
    bool ok = false;
};

// Stores a record from (reference, value) pairs put in turn (empty values left out).
uint32_t store(const char *file, const Fields &fields, uint32_t number = 0) {
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    Record r{};
    REC_Init(&r, 32000, REC_EXTERNAL);
    // With 0 the insert gives the number, which is read back below. A caller passes a number to
    // tie the record to another, as vendor() does for the address and bindIssue() for the loan.
    r.id = number;
    for (const auto &f : fields)
        if (!f.second.empty()) EXPECT_EQ(RCS_Put(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
    REC_PutHead(&r);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0) << file;
    uint32_t id = r.id;
    REC_Free(&r);
    return id;
}

std::string get(const char *file, uint32_t id, const char *ref) {
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    OwnedRecord r;
    std::string out;
    // A record that cannot be read and a field that is absent both give "", so a check against ""
    // cannot tell them apart.
    if (UTL_ReadRecord(id, &r.rec) == 0) {
        char buf[256] = "";
        RCS_Get(&r.rec, ref, buf, sizeof buf - 1);
        out = buf;
    }
    return out;
}

std::string n(uint32_t id) { return std::to_string(id); }

std::string id9(uint32_t id) {
    char t[16];
    // The jobs' letters print numbers in nine digits, so 42 must be looked for as 000000042.
    std::snprintf(t, sizeof t, "%09u", id);
    return t;
}

size_t count(const std::string &text, const std::string &what) {
    size_t k = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++k;
    return k;
}

// A vendor with its address record: claims by e-mail when dispatch is "EMAIL".
uint32_t vendor(const std::string &code, const std::string &dispatch, const std::string &mail) {
    uint32_t id = store("VENDR", {{"COD", code}, {"NAM", "Vendor " + code}, {"106", "ENG"},
                                  {"213$b", dispatch}});
    // The address record takes the vendor's own number. An empty mail leaves 312$h out, which
    // makes an EMAIL vendor without an address.
    store("VENAD", {{"312$h", mail}, {"311$a", "Claims"}}, id);
    return id;
}

uint32_t subscription(const std::string &sub, uint32_t ven, const std::string &claimed = "Y",
                      const std::string &title = "") {
    // A title also gives copy sequence 7, the "1/7" seen in the protocol. 150.2 is the 10 days by
    // which a claim on 20260312 moves A27 to 20260322.
    return store("ABONN", {{"BIB", title}, {"SEQ", title.empty() ? "" : "7"}, {"SUB", sub}, {"122", claimed}, {"VDR$L", n(ven)},
                           {"150.1", "14"}, {"150.2", "10"}});
}

// An expected issue of the subscription with its next claim date and the claims made.
uint32_t issue(const std::string &sub, uint32_t abo, const std::string &next, const Fields &more = {}) {
    // No A02$b is set, so the issue counts as not arrived unless more brings one. Earlier claims
    // come in the same way, as A50.1$c, A50.2$c and so on.
    Fields f = {{"SUB", sub}, {"ABO$L", n(abo)}, {"A27", next}, {"125", "Issue of " + next}};
    f.insert(f.end(), more.begin(), more.end());
    return store("ITEMS", f);
}

std::string printFile(const std::string &name) { return DemoRuntime::get().dir() + "/run/print/" + name; }

class SerialJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DemoRuntime::get();
    }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    static std::string letterFile(const std::string &sub, const battest::BatchRun &run, char pass) {
        char t[64];
        // Job 12 on CL1 gives serclm_CL1.0012L for the paper letters and serclm_CL1.0012M for the
        // mails.
        std::snprintf(t, sizeof t, "serclm_%s.%04d%c", sub.c_str(), run.job, pass);
        return t;
    }
};

TEST_F(SerialJobs, ClaimsTheIssuesPastTheirClaimDateOneLetterPerVendor) {
    const std::string sub = "CL1";
    // Three routes: paper by default, e-mail, and e-mail asked for without an address, which must
    // fall back to paper.
    uint32_t paper = vendor("CLP", "", "");
    uint32_t mail = vendor("CLM", "EMAIL", "claims@vendor.invalid");
    uint32_t noAddress = vendor("CLN", "EMAIL", "");
    uint32_t s1 = subscription(sub, paper, "Y", "1"), s2 = subscription(sub, paper);
    uint32_t s3 = subscription(sub, mail), s4 = subscription(sub, noAddress);
    uint32_t unclaimed = subscription(sub, paper, "N");
    // The claim date must lie before SELECT: 20260311 is claimed on 20260312, while the issue
    // dated 20260312 itself has to wait a day.
    uint32_t first = issue(sub, s1, "20260311");
    uint32_t onSelect = issue(sub, s1, "20260312");
    // The second claim has only $r and no $c, so it counts as not made. The job is to fill this
    // gap as claim 2 and leave the third as it is.
    uint32_t gap = issue(sub, s1, "20260301",
                         {{"A50.1$c", "20260201"}, {"A50.2$r", "20260205"}, {"A50.3$c", "20260220"}});
    Fields ten;
    // Claims dated 20260101 to 20260110; the zero is added below 10 to keep eight digits. With ten
    // claims there is no further one, just a line in the protocol.
    for (int i = 1; i <= 10; ++i) ten.push_back({"A50." + std::to_string(i) + "$c", "202601" + std::string(i < 10 ? "0" : "") + std::to_string(i)});
    uint32_t tenth = issue(sub, s1, "20260302", ten);
    uint32_t other = issue(sub, s2, "20260310");
    uint32_t mailed = issue(sub, s3, "20260310");
    uint32_t toPaper = issue(sub, s4, "20260310");
    // This issue and the next two are past their date and still must stay unclaimed: the
    // subscription has N in 122, the issue has arrived, or it belongs to sublibrary CLX.
    uint32_t notClaimed = issue(sub, unclaimed, "20260310");
    uint32_t arrived = issue(sub, s1, "20260310", {{"A02$b", "20260309"}});
    uint32_t elsewhere = issue("CLX", s1, "20260310");
    ASSERT_EQ(get("ITEMS", gap, "A50.2$c"), "");
    ASSERT_EQ(get("ITEMS", gap, "A50.3$c"), "20260220");

    battest::BatchRun run = admin("CLAIM_ISS POOL=L SUBLIB=CL1 SELECT=20260312");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    struct Claimed {
        uint32_t issue;
        int claim; // 0: not claimed
    } expected[] = {{first, 1}, {onSelect, 0}, {gap, 2}, {tenth, 0}, {other, 1}, {mailed, 1},
                    {toPaper, 1}, {notClaimed, 0}, {arrived, 0}, {elsewhere, 0}};
    for (const Claimed &c : expected) {
        SCOPED_TRACE(c.issue);
        std::string at = "A50." + std::to_string(c.claim == 0 ? 1 : c.claim);
        if (c.claim == 0) {
            // A39 holds the number of the claim just made and the fixtures never set it, so empty
            // means the run left the issue alone.
            EXPECT_EQ(get("ITEMS", c.issue, "A39"), "");
            continue;
        }
        EXPECT_EQ(get("ITEMS", c.issue, "A39"), std::to_string(c.claim));
        EXPECT_EQ(get("ITEMS", c.issue, (at + "$c").c_str()), "20260312");
        EXPECT_EQ(get("ITEMS", c.issue, (at + "$C").c_str()), "Batch");
        EXPECT_EQ(get("ITEMS", c.issue, "CLF"), "");
        // The next claim: the claim date plus the interval of the next level (10 days).
        EXPECT_EQ(get("ITEMS", c.issue, "A27"), "20260322");
    }
    EXPECT_EQ(get("ITEMS", gap, "A50.3$c"), "20260220");
    EXPECT_EQ(get("ITEMS", onSelect, "A27"), "20260312");
    // The ten-claim issue is named by its subscription's title and copy sequence.
    EXPECT_NE(run.protocol.find("1/7 has been claimed ten times"), std::string::npos) << run.protocol;
    EXPECT_EQ(count(run.protocol, "has been claimed ten times"), 1u) << run.protocol;
    for (const char *line : {"Selection date 20260312", "2 letters on paper", "1 letters by e-mail"})
        EXPECT_NE(run.console.find(line), std::string::npos) << line << "\n" << run.console;

    std::string letters = DemoRuntime::read(printFile(letterFile(sub, run, 'L')));
    EXPECT_EQ(count(letters, "## - HTML\n"), 2u) << letters;
    EXPECT_EQ(letters.find("EMAIL_ADDRESS"), std::string::npos) << letters;
    // Vendor CLP may come before or after CLN, so its letter is cut at q only when q follows.
    size_t p = letters.find("Claim to vendor CLP"), q = letters.find("Claim to vendor CLN");
    ASSERT_NE(p, std::string::npos) << letters;
    ASSERT_NE(q, std::string::npos) << letters;
    // One letter for both subscriptions of the paper vendor, the second claim after the first
    // claims.
    std::string letter = letters.substr(p, q > p ? q - p : std::string::npos);
    size_t a = letter.find("Issue " + id9(first)), b = letter.find("Issue " + id9(other)),
           c = letter.find("Issue " + id9(gap));
    ASSERT_NE(a, std::string::npos) << letter;
    ASSERT_NE(b, std::string::npos) << letter;
    ASSERT_NE(c, std::string::npos) << letter;
    EXPECT_GT(c, a);
    EXPECT_GT(c, b);
    EXPECT_NE(letter.find("claim 2"), std::string::npos) << letter;
    EXPECT_NE(letters.substr(q).find("Issue " + id9(toPaper)), std::string::npos) << letters;

    std::string mails = DemoRuntime::read(printFile(letterFile(sub, run, 'M')));
    EXPECT_EQ(count(mails, "## - HTML\n## - EMAIL_ADDRESS claims@vendor.invalid\n"), 1u) << mails;
    EXPECT_NE(mails.find("Issue " + id9(mailed)), std::string::npos) << mails;

    // The claim mail reaches the SMTP peer.
    battest::SmtpPeer peer("-");
    ASSERT_NE(peer.port, 0);
    PAR_Config(nullptr);
    for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
        PAR_PutParm(set, "Communication", "Mail", ("127.0.0.1:" + std::to_string(peer.port)).c_str());
        PAR_PutParm(set, "WebApp", "MailFrom", "serials@library.test");
    }
    battest::BatchRun sent = admin("MAIL_FILE NAME=" + letterFile(sub, run, 'M'));
    // Emptied before the first ASSERT on the job, since a failing ASSERT leaves the test at once
    // and the peer's address would stay in force for later tests.
    for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
        PAR_PutParm(set, "Communication", "Mail", "");
        PAR_PutParm(set, "WebApp", "MailFrom", "");
    }
    ASSERT_EQ(sent.result, 0) << sent.console;
    ASSERT_EQ(peer.mails(), 1) << sent.console;
    EXPECT_EQ(battest::mailField(peer.mail(1), "m['rcpt']"), "['claims@vendor.invalid']");
    EXPECT_EQ(battest::mailField(peer.mail(1), "m['subject']"), "Claim of issues");
    std::string body = battest::mailField(peer.mail(1), "m['parts'][0]['body']");
    EXPECT_NE(body.find("Issue " + id9(mailed)), std::string::npos) << body;

    // One day after its claim date the issue left on SELECT is claimed.
    run = admin("CLAIM_ISS POOL=L SUBLIB=CL1 SELECT=20260313");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_EQ(get("ITEMS", onSelect, "A50.1$c"), "20260313");
    EXPECT_EQ(get("ITEMS", onSelect, "A39"), "1");
    EXPECT_EQ(get("ITEMS", first, "A39"), "1");
    EXPECT_NE(run.console.find("1 letters on paper"), std::string::npos) << run.console;
}

TEST_F(SerialJobs, ClaimsWithoutIssuesWriteNoLetterAndBadDatesAreRefused) {
    battest::BatchRun run = admin("CLAIM_ISS POOL=L SUBLIB=CL2 SELECT=20260312");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_EQ(DemoRuntime::read(printFile(letterFile("CL2", run, 'L'))), "");
    EXPECT_EQ(DemoRuntime::read(printFile(letterFile("CL2", run, 'M'))), "");
    EXPECT_NE(run.console.find("0 letters on paper"), std::string::npos) << run.console;
    // The letters in the middle make the date unreadable, and the job must answer -11 rather than
    // run.
    EXPECT_EQ(admin("CLAIM_ISS POOL=L SUBLIB=CL2 SELECT=2026xx12").result, -11);
}

// A serial title with a subscription in the sublibrary; its issues are added by bindIssue.
uint32_t serialTitle(const std::string &name, const std::string &sub) {
    uint32_t title = store("BIBLS", {{"245$a", name}});
    store("ABONN", {{"BIB", n(title)}, {"SEQ", "1"}, {"SUB", sub}});
    return title;
}

// Bindable is the only state the job should list. Lent adds a loan, Held adds a hold, and Expected
// leaves the arrival date out.
enum class State { Bindable, Lent, Held, Expected };

uint32_t bindIssue(uint32_t title, const std::string &sub, const std::string &year, State state) {
    uint32_t abo = 0;
    {
        // In a block of its own: store() below opens an InPool too, and the two must not overlap.
        InPool pool;
        IdList l{};
        EXPECT_EQ(UTL_SetFile("BIBLS"), 0);
        EXPECT_EQ(UTL_GetLinkList(title, "ABO", nullptr, &l), 0);
        if (l.count > 0) abo = static_cast<uint32_t>(l.ids[0]);
        LST_Free(&l);
    }
    uint32_t item = store("ITEMS", {{"BIB", n(title)}, {"SUB", sub}, {"ABO$L", n(abo)},
                                    {"A85", year}, {"A82", "v." + year},
                                    {"A02$b", state == State::Expected ? "" : year + "0301"},
                                    {"125", "Issue of " + year}});
    // The loan is stored under the item's own number, whereas the hold further down gets a number
    // of its own.
    if (state == State::Lent)
        store("LOANS", {{"SUB", sub}, {"ITM$L", n(item)}, {"BOR$L", "1"}, {"100", "A"}}, item);
    if (state == State::Held)
        store("HOLDS", {{"SUB", sub}, {"ITM$L", n(item)}, {"BIB$L", n(title)}, {"100", "B"},
                        {"106", "20991231"}});
    return item;
}

TEST_F(SerialJobs, BindingListPrintsTheVolumesOfEveryTitleWithBindableIssues) {
    const std::string sub = "BV1";
    uint32_t both = serialTitle("Bound both years", sub);
    std::vector<uint32_t> y2019 = {bindIssue(both, sub, "2019", State::Bindable),
                                   bindIssue(both, sub, "2019", State::Bindable)};
    std::vector<uint32_t> y2020 = {bindIssue(both, sub, "2020", State::Bindable),
                                   bindIssue(both, sub, "2020", State::Bindable)};
    uint32_t lent = bindIssue(both, sub, "2020", State::Lent);
    uint32_t held = bindIssue(both, sub, "2020", State::Held);
    uint32_t expected = bindIssue(both, sub, "2020", State::Expected);
    uint32_t none = serialTitle("Nothing to bind", sub);
    bindIssue(none, sub, "2020", State::Lent);
    bindIssue(none, sub, "2020", State::Held);
    uint32_t single = serialTitle("One issue", sub);
    uint32_t alone = bindIssue(single, sub, "2020", State::Bindable);

    battest::BatchRun run = admin("BIND_VOLS POOL=L SUBLIB=BV1 VOLYEAR=2020");
    ASSERT_EQ(run.result, 0) << run.console << run.protocol;
    EXPECT_NE(run.console.find("2 titles printed"), std::string::npos) << run.console;
    EXPECT_NE(run.filename.find("bindvolumes."), std::string::npos) << run.filename;
    std::string out = DemoRuntime::read(run.filename);
    EXPECT_EQ(count(out, "## - PLAIN\n"), 2u) << out;
    EXPECT_EQ(out.find("Title " + id9(none)), std::string::npos) << out;
    // The search starts at 1 to pass the marker at position 0 and find the second title's.
    size_t second = out.find("## - PLAIN\n", 1);
    ASSERT_NE(second, std::string::npos) << out;
    std::string first = out.substr(0, second), next = out.substr(second);
    // 11 is the length of "## - PLAIN\n", so the title line must follow its marker at once; this
    // also fixes the order of the two titles.
    EXPECT_EQ(first.find("Title " + id9(both)), 11u) << first;
    EXPECT_EQ(next.find("Title " + id9(single)), 11u) << next;
    for (uint32_t i : y2020) EXPECT_NE(first.find("Issue " + id9(i) + " volume v.2020"), std::string::npos) << first;
    for (uint32_t i : y2019) EXPECT_EQ(first.find("Issue " + id9(i)), std::string::npos) << first;
    for (uint32_t i : {lent, held, expected}) EXPECT_EQ(out.find("Issue " + id9(i)), std::string::npos) << i;
    EXPECT_NE(next.find("Issue " + id9(alone)), std::string::npos) << next;

    // Every year: both volumes of the first title.
    run = admin("BIND_VOLS POOL=L SUBLIB=BV1");
    ASSERT_EQ(run.result, 0) << run.console;
    out = DemoRuntime::read(run.filename);
    for (uint32_t i : y2019) EXPECT_NE(out.find("Issue " + id9(i) + " volume v.2019"), std::string::npos) << out;
    EXPECT_NE(run.console.find("2 titles printed"), std::string::npos) << run.console;

    // Nothing to bind: no file.
    run = admin("BIND_VOLS POOL=L SUBLIB=BV9 VOLYEAR=2020");
    ASSERT_EQ(run.result, 0) << run.console;
    EXPECT_NE(run.console.find("0 titles printed"), std::string::npos) << run.console;
    EXPECT_EQ(DemoRuntime::read(run.filename), "");
    EXPECT_FALSE(run.filename.empty());
}

} // namespace
