// The consortium jobs against a real partner Server on loopback. UPLOAD: the queued
// consortium messages reach the partner's balance queue through its C3001 handler, and a
// partner that is gone leaves them queued. BALANCE and REFRESH: the partner's records fetched
// by C0202 and C0140 and replicated into the pool opened here. With DES on both sides, a
// relay of the test between the two sees neither the login nor the records in clear.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/codecs/message_parts.h"
#include "server/dictionary/batpar.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/exm.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/sys.h"
#include "server/services/utl.h"

namespace {

std::string readFile(const std::string &path) {
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char b[4096];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0)
            out.append(b, n);
        std::fclose(f);
    }
    return out;
}

// A title message (entry form of the queues) of the consortium library V-BIB about the
// partner's record in Z-BIB.
std::string titleMessage(long sysno, const char *idn, const char *library = "V-BIB") {
    char text[128];
    std::snprintf(text, sizeof text, "%-16s%02d%-5s%c%-5s %09ld %-5s    %s", "2026122905000000", 0,
                  library, '1', "Z-BIB", sysno, "", idn);
    return text;
}

// Entries waiting in a queue, consumed from a copy so that the queue stays as it is.
std::vector<std::string> waiting(const std::string &path) {
    std::string copy = path + ".look";
    WIRE_Run("cp '" + path + "' '" + copy + "'");
    std::vector<std::string> out;
    for (;;) {
        char entry[200];
        int32_t n = 0;
        if (EXM_Read(copy.c_str(), entry, sizeof entry, &n) != 0) break;
        std::string s = entry;
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        out.push_back(s);
        EXM_Quit(copy.c_str(), n);
    }
    return out;
}

// Runs a batch line through the executor; the console's lines into console when given.
int runLine(const char *line, std::string *console = nullptr) {
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    list.entries = entries;
    if (BAT_Parmlist(&list, line) != 0) return BAT_E_PARAM;
    BatchReply reply{};
    MEM_DataInit(&reply.reply, 1000);
    testing::internal::CaptureStdout();
    BAT_MsgOpen(nullptr);
    int rc = BAT_Exec(&list, &reply);
    BAT_MsgClose();
    std::string out = testing::internal::GetCapturedStdout();
    if (console != nullptr) *console += out;
    MEM_DataFree(&reply.reply);
    return rc;
}

TEST(ConsortUpload, MovesTheQueueToThePartnerAndKeepsItWhenThePartnerIsGone) {
    DemoRuntime partner;
    ASSERT_TRUE(partner.make(KV_SOURCE_DIR, "kv_partner_"));
    ASSERT_TRUE(partner.setPort());
    std::string balance = partner.dir() + "/run/balance.exm";
    ASSERT_TRUE(partner.writeConfig(
        partner.config() + "\n(Consort)\nLocal_L = V\n(Files)\nMessBalance = " + balance + "\n"));
    ASSERT_TRUE(partner.load());
    ASSERT_TRUE(partner.start(KV_SERVER_PROGRAM));

    DemoRuntime local;
    ASSERT_TRUE(local.make(KV_SOURCE_DIR, "kv_consort_"));
    std::string upload = local.dir() + "/run/upload.exm";
    std::string protocol = local.dir() + "/run/upload.prot";
    std::string refused = local.dir() + "/run/refused_upload.exm";
    ASSERT_TRUE(local.writeConfig(
        local.config() + "\n(Consort)\nHost = 127.0.0.1\nPort = " + std::to_string(partner.port) +
        "\nVersionId = 5.0\nWait = 5\nUser = SYS\nPassword = DEMO-ADMIN\n"
        "Language = ENG\n(Files)\nMessUpload = " +
        upload + "\nRefusedUpload = " + refused + "\n(Protocol)\nUpload = " + protocol +
        "\n")); // the shipped Compress
    ASSERT_TRUE(local.load());
    ASSERT_EQ(local.open("L-BIB"), 0);
    MSG_Get("ENG");

    std::vector<std::string> messages = {titleMessage(1, "VID0000001"),
                                         titleMessage(2, "VID0000002")};
    ASSERT_EQ(EXM_Init(upload.c_str(), 94), 0);
    for (const std::string &m : messages)
        ASSERT_EQ(EXM_Write(upload.c_str(), m.c_str()), 0);

    // The partner running: every entry arrives in its balance queue, ours is empty.
    ASSERT_EQ(runLine("UPLOAD"), 0) << partner.server.out() << partner.server.err();
    EXPECT_EQ(waiting(balance), messages) << readFile(local.dir() + "/run/util.log");
    EXPECT_TRUE(waiting(upload).empty());
    std::string prot = readFile(protocol);
    for (const std::string &m : messages)
        EXPECT_NE(prot.find("] " + m + "\n"), std::string::npos) << prot;
    BAT_ConsProtClose();
    std::string log = readFile(local.dir() + "/run/util.log");
    EXPECT_EQ(log.find("DEMO-ADMIN"), std::string::npos)
        << "the consortium's password is not logged";

    // A library the partner does not know: the partner's reason, its code filled in, goes
    // with the message into the refused-messages file; the run does not end with success.
    const std::string stranger = titleMessage(5, "VID0000005", "Q-BIB");
    ASSERT_EQ(EXM_Write(upload.c_str(), stranger.c_str()), 0);
    ASSERT_EQ(EXM_Write(upload.c_str(), messages[0].c_str()), 0);
    std::string console;
    EXPECT_EQ(runLine("UPLOAD", &console), BAT_E_RECORDS_FAILED);
    EXPECT_TRUE(waiting(upload).empty());
    std::vector<std::string> kept = waiting(refused);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].substr(0, stranger.size()), stranger);
    EXPECT_NE(kept[0].find("Library Q-BIB is not defined"), std::string::npos) << kept[0];
    EXPECT_EQ(waiting(balance).back(), messages[0]) << "the next one went on";
    BAT_ConsProtClose();
    EXPECT_NE(readFile(protocol).find("==> REFUSED Q-BIB ERROR"), std::string::npos);
    // Sent again on demand: refused again, kept once.
    EXPECT_EQ(runLine("UPLOAD RESEND=Y", &console), BAT_E_RECORDS_FAILED);
    EXPECT_EQ(waiting(refused).size(), 1u);
    EXPECT_TRUE(waiting(upload).empty());

    // The partner gone: the call fails, the first entry stays queued.
    partner.server.stop();
    std::string third = titleMessage(3, "VID0000003");
    ASSERT_EQ(EXM_Write(upload.c_str(), third.c_str()), 0);
    ASSERT_EQ(EXM_Write(upload.c_str(), titleMessage(4, "VID0000004").c_str()), 0);
    size_t before = readFile(local.dir() + "/run/util.log").size();
    EXPECT_EQ(runLine("UPLOAD"), -32);
    std::string after = readFile(local.dir() + "/run/util.log").substr(before);
    EXPECT_NE(after.find("Call to the other server failed: CONNECT FAILED"), std::string::npos)
        << after;
    std::vector<std::string> left = waiting(upload);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], third);

    local.remove();
    partner.remove();
}

// ---- BALANCE and REFRESH ----

// The partner's records, numbered 1, 2 ... in this order: its identifier 001 $a is the
// record's number in nine digits, which is what C0140 "IDN=" finds there.
const char *const PARTNER_TITLES[] = {
    "Consortium title one",             // 1: a local copy exists
    "Consortium title two",             // 2: new here
    "Outside the accepted groups",      // 3
    "Folded survivor",                  // 4: the record another one went over into
    "Host record of the consortium",    // 5: a parent
    "Part of the host",                 // 6: 773 $o names 5
    "Part of a host nobody knows",      // 7: 773 $o names one not there
    "Refreshed title eight",            // 8
    "Refreshed title nine",             // 9
    "Relayed title kept off the wire",  // 10
    "Taken in by the pool's own group", // 11
    "Faulty heading one",               // 12: a heading our checks refuse
    "Faulty heading two",               // 13
    "Faulty heading three",             // 14
    "Without the partner's identifier", // 15: no 001 $a
};
const char *const PARTNER_PASSWORD = "DEMO-ADMIN";
constexpr int UNKNOWN_HOST = 999999; // no record of the partner has this number
constexpr int LOCAL_ONLY = 888888;   // the union identifier of a record only we have

std::string idn(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%09d", n);
    return text;
}

std::string partnerRecords() {
    std::string out;
    int n = 0;
    for (const char *title : PARTNER_TITLES) {
        ++n;
        if (n != 15) out += "001    $a " + idn(n) + "\n";
        out += "245 10 $a " + std::string(title) + "\n";
        if (n == 6) out += "773 0  $o ?VID=" + idn(5) + " $t Host\n";
        if (n == 7) out += "773 0  $o ?VID=" + idn(UNKNOWN_HOST) + "\n";
        // The second indicator 9 of a name heading, which this pool does not allow.
        if (n >= 12) out += "100 19 $a Faulty, Heading\n";
        out += "\n";
    }
    return out;
}

// The local records: 1 the copy of partner 1, 2 and 3 the pair of the fold, 4 without a
// title (fetched again by REFRESH MANDATORY=245), 5 with a title.
std::string localRecords() {
    return "026 " + idn(1) + "\n245 10 $a Old local title one\n\n" + "026 " + idn(LOCAL_ONLY) +
           "\n245 10 $a Folded away\n\n" + "026 " + idn(4) +
           "\n245 10 $a Survivor before the fold\n\n" + "026 " + idn(8) +
           "\n500    $a No title yet\n\n" + "026 " + idn(9) + "\n245 10 $a Old title nine\n\n";
}

bool writeText(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// A message of the balance queue in its read form: the addressee's library first (V-BIB,
// which is L-BIB here), then the kind and the partner's library L-BIB.
std::string head(char kind) {
    char text[40];
    std::snprintf(text, sizeof text, "%-16s%02d%-5s%c%-5s ", "2026122905000000", 0, "V-BIB", kind,
                  "L-BIB");
    return text;
}
std::string titleEntry(int sysno, const char *group, const std::string &vid) {
    char text[96];
    std::snprintf(text, sizeof text, "%09d %-5s    %s", sysno, group, vid.c_str());
    return head('1') + text;
}
std::string sublibEntry(int sysno, const char *sublib, const std::string &vid) {
    char text[96];
    std::snprintf(text, sizeof text, "%09d%13s%-5s    %s", sysno, "", sublib, vid.c_str());
    return head('f') + text;
}
std::string moveEntry(int sysno, const std::string &vid, int sysno2, const std::string &vid2) {
    char text[96];
    std::snprintf(text, sizeof text, "%09d    %-17s    %09d    %s", sysno, vid.c_str(), sysno2,
                  vid2.c_str());
    return head('g') + text;
}

// The names of the files in dir that begin with prefix.
std::set<std::string> filesOf(const std::string &dir, const std::string &prefix) {
    std::set<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.insert(e.path().string());
    return out;
}

// The partner Server and the pool opened here, with the consortium's settings.
class Consortium : public testing::Test {
protected:
    void TearDown() override {
        BAT_ConsProtClose();
        local.remove();
        partner.remove();
    }

    // partnerExtra goes into the partner's configuration, localExtra into ours; port is the
    // one our calls go to (0: the partner's own).
    void start(const std::string &partnerExtra = "", const std::string &localExtra = "",
               int port = 0) {
        ASSERT_TRUE(partner.make(KV_SOURCE_DIR, "kv_partner_", false));
        ASSERT_TRUE(partner.setPort());
        // The partner's dictionary has the identifier 001 $a and no host link.
        std::string dd = readFile(partner.dir() + "/dict/data_cat.dd");
        size_t at = dd.find("TAG=001,TYPE=CHAR(12)");
        ASSERT_NE(at, std::string::npos);
        dd.replace(at, std::strlen("TAG=001,TYPE=CHAR(12)"), "TAG=001,SUB=B001");
        at = dd.find("(BSUBJ)");
        ASSERT_NE(at, std::string::npos);
        dd.insert(at, "(B001)\nTAG=a\n");
        at = dd.find("LINK=1,FILE=1,LIST=130");
        ASSERT_NE(at, std::string::npos);
        dd.insert(at, "* ");
        ASSERT_TRUE(writeText(partner.dir() + "/dict/data_cat.dd", dd));
        ASSERT_TRUE(writeText(partner.dir() + "/records/bib.txt", partnerRecords()));
        ASSERT_TRUE(partner.writeConfig(partner.config() + partnerExtra));
        ASSERT_TRUE(partner.load()) << readFile(partner.dir() + "/demo_pool.log");
        ASSERT_TRUE(partner.start(KV_SERVER_PROGRAM));
        WireClient probe; // the partner listens
        ASSERT_TRUE(probe.open(partner.port));
        probe.close();

        ASSERT_TRUE(local.make(KV_SOURCE_DIR, "kv_consort_", false));
        ASSERT_TRUE(writeText(local.dir() + "/records/bib.txt", localRecords()));
        // Without the samples the demo's acquisitions records would order these titles.
        for (const char *file : {"acq_orders.txt", "acq_invoices.txt", "acq_invoice_lines.txt",
                                 "acq_postings.txt", "acq_arrivals.txt", "acq_order_log.txt"})
            ASSERT_TRUE(writeText(local.dir() + "/records/" + file, ""));
        queue = local.dir() + "/run/balance.exm";
        protocol = local.dir() + "/run/balance.prot";
        refused = local.dir() + "/run/refused_balance.exm";
        ASSERT_TRUE(local.writeConfig(
            local.config() + "\n(Consort)\nHost = 127.0.0.1\nPort = " +
            std::to_string(port != 0 ? port : partner.port) +
            "\nVersionId = 5.0\nWait = 5\nUser = SYS\nPassword = " + PARTNER_PASSWORD +
            "\nLanguage = ENG\nLocal_L = V\nBIB = L-BIB\nAcceptGroup =  G1 \nAcceptGroup_L = "
            "G2\nSublib = ZB\n" +
            localExtra + "(Common)\nLanguage = ENG\n(Files)\nMessBalance = " + queue +
            "\nRefusedBalance = " + refused + "\n(Protocol)\nBalance = " + protocol + "\n"));
        ASSERT_TRUE(local.load()) << readFile(local.dir() + "/demo_pool.log");
        ASSERT_EQ(local.open("L-BIB"), 0);
        // The library names map through the main configuration, which the programs read
        // before their set-up.
        ASSERT_EQ(PAR_Config(nullptr), 0);
        MSG_Get("ENG");
        ASSERT_EQ(EXM_Init(queue.c_str(), 94), 0);
        setUpProtocols = filesOf(local.dir() + "/run", "prot");
    }

    void enqueue(const std::vector<std::string> &entries) {
        for (const std::string &e : entries)
            ASSERT_EQ(EXM_Write(queue.c_str(), e.c_str()), 0);
    }

    // The local records with the union identifier and the title of the first.
    struct Found {
        size_t count = 0;
        std::string title;
    };
    Found local245(const std::string &vid) {
        Found f;
        UserEntry *user = COMM.current_user;
        EXPECT_EQ(SYS_GEN("L-BIB", "ENG", SYS_FLAG_POOL | SYS_FLAG_USER | SYS_FLAG_OPEN), 0);
        ResultSet set{};
        if (SET_Prepare(&set) == 0) {
            std::string query = "VID = " + vid;
            if (FND_Execute(query.c_str(), &set) == 0 && set.ids.count > 0) {
                f.count = set.ids.count;
                Record rec{};
                if (UTL_ReadRecord(static_cast<uint32_t>(set.ids.ids[0]), &rec) == 0) {
                    char title[200] = "";
                    RCS_Get(&rec, "245$a", title, sizeof title - 1);
                    f.title = title;
                    REC_Free(&rec);
                }
            }
            SET_Free(&set);
        }
        COMM.current_user = user;
        return f;
    }

    std::string utilLog() const { return readFile(local.dir() + "/run/util.log"); }
    // The job protocols of the jobs the test ran.
    std::string jobProtocols() const {
        std::string out;
        for (const std::string &path : filesOf(local.dir() + "/run", "prot"))
            if (setUpProtocols.count(path) == 0) out += readFile(path);
        return out;
    }

    // Neither the batch log, the protocols nor the console hold the consortium's password.
    void expectNoPassword(const std::string &console) {
        EXPECT_EQ(utilLog().find(PARTNER_PASSWORD), std::string::npos);
        EXPECT_EQ(jobProtocols().find(PARTNER_PASSWORD), std::string::npos);
        EXPECT_EQ(readFile(protocol).find(PARTNER_PASSWORD), std::string::npos);
        EXPECT_EQ(console.find(PARTNER_PASSWORD), std::string::npos);
    }

    DemoRuntime partner, local;
    std::string queue, protocol, refused;
    std::set<std::string> setUpProtocols; // those of the demo set-up
};

TEST_F(Consortium, BalanceHandlesEachKindOfMessage) {
    start();
    struct Case {
        const char *what;
        std::string entry;
        std::string vid;      // the local record to look at afterwards
        size_t count;         // its records with that union identifier
        const char *title;    // the first one's title
        const char *protocol; // a line of the balance protocol, or none
        std::string goneVid;  // a union identifier no local record has afterwards
    } cases[] = {
        {"a local copy is updated", titleEntry(1, "", idn(1)), idn(1), 1, "Consortium title one",
         "==> UPDATE", ""},
        {"a group given: created", titleEntry(2, "G1", idn(2)), idn(2), 1, "Consortium title two",
         "==> NEW", ""},
        {"a group outside AcceptGroup: nothing", titleEntry(3, "G9", idn(3)), idn(3), 0, "",
         nullptr, ""},
        {"no group and no local copy: nothing", titleEntry(3, "", idn(3)), idn(3), 0, "", nullptr,
         ""},
        {"the pool's own accepted group: created", titleEntry(11, "G2", idn(11)), idn(11), 1,
         "Taken in by the pool's own group", "==> NEW", ""},
        {"g: folded into the record it went over into",
         moveEntry(LOCAL_ONLY, idn(LOCAL_ONLY), 4, idn(4)), idn(4), 1, "Folded survivor",
         "==> MOVE", idn(LOCAL_ONLY)},
        {"f of a sublibrary not shared: nothing", sublibEntry(9, "XX", idn(9)), idn(9), 1,
         "Old title nine", nullptr, ""},
        {"f of a shared sublibrary: the local copy updated", sublibEntry(9, "ZB", idn(9)), idn(9),
         1, "Refreshed title nine", "==> UPDATE", ""},
        // Unquoted, the identifier would find the copy of partner 1 and put partner 3 over it.
        {"an identifier that reads as a query is one term",
         titleEntry(3, "G1", "1 OR VID = " + idn(1)), idn(1), 1, "Consortium title one", "==> NEW",
         ""},
    };
    std::string console;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = readFile(protocol).size();
        enqueue({c.entry});
        EXPECT_EQ(runLine("BALANCE POOL=L", &console), 0) << jobProtocols();
        EXPECT_TRUE(waiting(queue).empty());
        BAT_ConsProtClose();
        std::string prot = readFile(protocol).substr(before);
        if (c.protocol != nullptr) {
            EXPECT_NE(prot.find("] " + c.entry + "\n"), std::string::npos) << prot;
            EXPECT_NE(prot.find("] " + std::string(c.protocol) + "\n"), std::string::npos) << prot;
        } else {
            EXPECT_EQ(prot, "");
        }
        Found f = local245(c.vid);
        EXPECT_EQ(f.count, c.count);
        if (c.count > 0) {
            EXPECT_EQ(f.title, c.title);
        }
        if (!c.goneVid.empty()) {
            EXPECT_EQ(local245(c.goneVid).count, 0u);
        }
    }
    std::string log = utilLog();
    EXPECT_NE(log.find("POOL=L EXM=" + queue), std::string::npos) << log;
    expectNoPassword(console);
}

TEST_F(Consortium, BalanceFetchesMissingParentsAndGoesOnWithoutThem) {
    start();
    enqueue(
        {titleEntry(6, "G1", idn(6)), titleEntry(7, "G1", idn(7)), titleEntry(2, "G1", idn(2))});
    std::string console;
    ASSERT_EQ(runLine("BALANCE POOL=L", &console), 0) << jobProtocols();
    EXPECT_TRUE(waiting(queue).empty());

    // The host of 6 was missing here: fetched from the partner through C0140 IDN=.
    EXPECT_EQ(local245(idn(6)).title, "Part of the host");
    Found host = local245(idn(5));
    EXPECT_EQ(host.count, 1u);
    EXPECT_EQ(host.title, "Host record of the consortium");
    std::string log = utilLog();
    EXPECT_NE(log.find("Get parent record for [L-BIB] from [L-BIB] : IDN="), std::string::npos)
        << log;
    EXPECT_NE(log.find(", VID=" + idn(5)), std::string::npos) << log;
    // The host of 7 the partner does not know: the line, and the job goes on.
    EXPECT_EQ(local245(idn(7)).title, "Part of a host nobody knows");
    std::string prot = jobProtocols();
    EXPECT_NE(prot.find("L-BIB - Cannot find IDN=" + idn(UNKNOWN_HOST) + "\n"), std::string::npos)
        << prot << log;
    EXPECT_EQ(prot.find(" ERROR "), std::string::npos) << prot;
    EXPECT_EQ(local245(idn(2)).title, "Consortium title two");
    EXPECT_NE(prot.find("3 records handled"), std::string::npos) << prot;
    expectNoPassword(console);
}

// Records whose replication our checks refuse count as errors: each is named in the job
// protocol and its entry removed; more of them than MAXERROR end the run with -30 and leave
// the rest queued. RECMESS writes the summary lines every so many messages.
TEST_F(Consortium, BalanceCountsRefusedRecordsUpToMaxerrorAndSumsUpEveryRecmess) {
    start();
    const std::vector<std::string> faulty = {titleEntry(12, "G1", idn(12)),
                                             titleEntry(13, "G1", idn(13)),
                                             titleEntry(14, "G1", idn(14))};
    struct Row {
        const char *line;
        int result;
        size_t left;          // entries still queued afterwards
        const char *summary;  // a summary line of the job protocol
        const char *notThere; // one it must not have, or none
    } rows[] = {
        {"BALANCE POOL=L MAXERROR=1", -30, 1, "2 records handled", "3 records handled"},
        {"BALANCE POOL=L RECMESS=2", BAT_E_RECORDS_FAILED, 0,
         "3 records not stored for their check messages", nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line);
        // What the last row left is drained; its refusals end the drain with -37.
        for (int drain = 0; drain < 3 && !waiting(queue).empty(); ++drain)
            runLine("BALANCE POOL=L MAXERROR=99");
        ASSERT_TRUE(waiting(queue).empty());
        setUpProtocols = filesOf(local.dir() + "/run", "prot");
        enqueue(faulty);
        EXPECT_EQ(runLine(r.line), r.result) << jobProtocols();
        EXPECT_EQ(waiting(queue).size(), r.left);
        std::string prot = jobProtocols();
        EXPECT_NE(prot.find(r.summary), std::string::npos) << prot;
        if (r.notThere != nullptr) {
            EXPECT_EQ(prot.find(r.notThere), std::string::npos) << prot;
        }
        EXPECT_NE(prot.find("Record ID: " + idn(12)), std::string::npos) << prot;
        for (int n : {12, 13, 14}) EXPECT_EQ(local245(idn(n)).count, 0u) << n;
    }
    // RECMESS=2: the summary after the second message, and the final one.
    std::string prot = jobProtocols();
    EXPECT_NE(prot.find("2 records handled"), std::string::npos) << prot;
    EXPECT_NE(prot.find("3 records handled"), std::string::npos) << prot;
    EXPECT_EQ(prot.find("1 records handled"), std::string::npos) << prot;
}

// Messages this side cannot apply are counted, named in the protocols and kept with their
// reason; RESEND=Y puts them back into the queue, and what is refused again is kept once.
TEST_F(Consortium, UnappliedMessagesAreKeptWithTheirReason) {
    start();
    const std::string item = head('5'), holding = head('2'), noIdentifier =
                                                               titleEntry(15, "G1", idn(15));
    enqueue({item, holding, noIdentifier, titleEntry(2, "G1", idn(2))});
    std::string console;
    EXPECT_EQ(runLine("BALANCE POOL=L", &console), BAT_E_RECORDS_FAILED) << jobProtocols();
    EXPECT_TRUE(waiting(queue).empty());
    EXPECT_EQ(local245(idn(2)).title, "Consortium title two") << "the others were applied";
    EXPECT_EQ(local245(idn(15)).count, 0u);
    struct Kept {
        std::string message, reason;
    } expected[] = {
        {item, "Messages of kind item are not applied by BALANCE"},
        {holding, "Messages of kind holding are not applied by BALANCE"},
        {noIdentifier, "The partner's record 15 has no identifier 001 $a"},
    };
    std::vector<std::string> kept = waiting(refused);
    ASSERT_EQ(kept.size(), std::size(expected));
    std::string prot = jobProtocols();
    for (size_t i = 0; i < kept.size(); ++i) {
        char padded[95];
        std::snprintf(padded, sizeof padded, "%-94s", expected[i].message.c_str());
        EXPECT_EQ(kept[i], padded + expected[i].reason);
        EXPECT_NE(prot.find("REFUSED " + expected[i].reason), std::string::npos) << prot;
    }
    EXPECT_NE(prot.find("3 messages refused"), std::string::npos) << prot;

    EXPECT_EQ(runLine("BALANCE POOL=L RESEND=Y", &console), BAT_E_RECORDS_FAILED);
    EXPECT_EQ(waiting(refused).size(), std::size(expected));
    EXPECT_NE(utilLog().find("3 refused messages back in the queue"), std::string::npos);
    expectNoPassword(console);
}

// A record the partner no longer has goes here too; the same message again changes nothing.
TEST_F(Consortium, ARecordGoneAtThePartnerIsDeletedHere) {
    start();
    const std::string gone = titleEntry(UNKNOWN_HOST, "", idn(9));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        size_t before = readFile(protocol).size();
        enqueue({gone});
        EXPECT_EQ(runLine("BALANCE POOL=L"), 0) << jobProtocols();
        EXPECT_TRUE(waiting(queue).empty());
        EXPECT_EQ(local245(idn(9)).count, 0u);
        BAT_ConsProtClose();
        std::string prot = readFile(protocol).substr(before);
        EXPECT_EQ(prot.find("==> DELETE") != std::string::npos, run == 1) << prot;
    }
    EXPECT_TRUE(waiting(refused).empty());
    EXPECT_NE(jobProtocols().find("1 records deleted"), std::string::npos) << jobProtocols();
}

TEST_F(Consortium, RefreshFetchesTheRecordsThatLackTheField) {
    start();
    struct Case {
        const char *line;
        bool key; // [Consort] names the partner's library of BIB
        int result;
        std::vector<int> fetched, kept; // local union identifiers fetched again, and not
    } cases[] = {
        {"REFRESH POOL=L FILE=BIB MANDATORY=245", true, 0, {8}, {1, 4, 9, LOCAL_ONLY}},
        {"REFRESH POOL=L FILE=BIB", false, -21, {}, {1, 4, 8, 9, LOCAL_ONLY}},
        {"REFRESH POOL=L FILE=BIB", true, 0, {1, 4, 8, 9, LOCAL_ONLY}, {}},
    };
    std::string console;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        if (!c.key) {
            int n = 1;
            PAR_DelParm(COMM.config_set, "Consort", "BIB", n);
        } else {
            PAR_PutParm(COMM.config_set, "Consort", "BIB", "L-BIB");
        }
        size_t before = utilLog().size();
        EXPECT_EQ(runLine(c.line, &console), c.result);
        std::string log = utilLog().substr(before);
        for (int n : c.fetched)
            EXPECT_NE(log.find(", VID=" + idn(n) + "\n"), std::string::npos) << n << log;
        for (int n : c.kept)
            EXPECT_EQ(log.find(", VID=" + idn(n) + "\n"), std::string::npos) << n << log;
    }
    // Fetched again: the record without a title has the partner's now.
    EXPECT_EQ(local245(idn(8)).title, "Refreshed title eight");
    EXPECT_EQ(local245(idn(9)).title, "Refreshed title nine");
    // One the partner does not have: the line, and REFRESH went on to the others.
    std::string prot = jobProtocols();
    EXPECT_NE(prot.find("L-BIB - Cannot find IDN=" + idn(LOCAL_ONLY) + "\n"), std::string::npos)
        << prot;
    EXPECT_NE(utilLog().find("FILE=BIB(BIBLS) MANDATORY=245"), std::string::npos);
    expectNoPassword(console);
}

// Copies the bytes between a client and the partner both ways and keeps them: one thread, a
// poll loop over non-blocking sockets, ended through a pipe.
class Relay {
public:
    // Listens on a free loopback port (port); run() starts relaying to target.
    bool open() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (listen_ < 0 || pipe(stop_) != 0) return false;
        int one = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        port = WIRE_FreePort();
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(listen_, 8) != 0)
            return false;
        return true;
    }
    void run(int target) {
        target_ = target;
        thread_ = std::thread([this] { loop(); });
    }
    void close() {
        if (thread_.joinable()) {
            char c = 'x';
            if (write(stop_[1], &c, 1) != 1) {
            }
            thread_.join();
        }
        for (int fd : {listen_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
        listen_ = stop_[0] = stop_[1] = -1;
    }
    ~Relay() { close(); }
    int port = 0;
    std::string seen; // every byte both ways

private:
    void loop() {
        struct Pair {
            int a, b;
        };
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            for (const Pair &p : pairs) {
                fds.push_back({p.a, POLLIN, 0});
                fds.push_back({p.b, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0) return;
            if (fds[0].revents != 0) break;
            const size_t polled = pairs.size(); // a pair accepted now is polled next time
            if (fds[1].revents & POLLIN) {
                int in = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK);
                if (in >= 0) {
                    int out = socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    a.sin_port = htons(static_cast<uint16_t>(target_));
                    // Loopback: the connect is done when it returns; then non-blocking.
                    if (connect(out, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                        fcntl(out, F_SETFL, O_NONBLOCK);
                        pairs.push_back({in, out});
                    } else {
                        ::close(in);
                        ::close(out);
                    }
                }
            }
            std::vector<Pair> open(pairs.begin() + static_cast<long>(polled), pairs.end());
            for (size_t i = 0; i < polled; ++i) {
                bool alive = pass(fds[2 + 2 * i], pairs[i].a, pairs[i].b) &&
                             pass(fds[3 + 2 * i], pairs[i].b, pairs[i].a);
                if (alive) {
                    open.push_back(pairs[i]);
                } else {
                    ::close(pairs[i].a);
                    ::close(pairs[i].b);
                }
            }
            pairs = open;
        }
        for (const Pair &p : pairs) {
            ::close(p.a);
            ::close(p.b);
        }
    }
    // Moves what from has to to; false when from is closed.
    bool pass(const pollfd &f, int from, int to) {
        if ((f.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return true;
        char buffer[65536];
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n <= 0) return n < 0 && errno == EAGAIN;
        seen.append(buffer, static_cast<size_t>(n));
        // The peers read promptly; a full socket buffer is waited out without a sleep.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
            if (w > 0) {
                done += w;
            } else if (w < 0 && errno == EAGAIN) {
                pollfd p{to, POLLOUT, 0};
                poll(&p, 1, -1);
            } else {
                return false;
            }
        }
        return true;
    }
    int target_ = 0;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

TEST_F(Consortium, EncryptedCallsKeepTheLoginAndTheRecordsOffTheWire) {
    // Both sides read the same key; our calls go through the relay.
    std::string keyFile = "/tmp/kv_consort_des_" + std::to_string(getpid());
    ASSERT_TRUE(writeText(keyFile, "k3yW0rd\n"));
    Relay relay;
    ASSERT_TRUE(relay.open());
    // The demo lets loopback talk without encryption (its web programs): not the partner here.
    start("\n(Communication)\nEncryption = 2\nDESKey = " + keyFile +
              "\n(IpfilterUNENCRYPTED)\nDenied = 127.0.0.1\n",
          "Encryption = 2\nDESKey = " + keyFile + "\n", relay.port);
    relay.run(partner.port);

    enqueue({titleEntry(10, "G1", idn(10)), titleEntry(6, "G1", idn(6))});
    std::string console;
    ASSERT_EQ(runLine("BALANCE POOL=L", &console), 0) << jobProtocols() << utilLog();
    EXPECT_EQ(local245(idn(10)).title, "Relayed title kept off the wire");
    EXPECT_EQ(local245(idn(5)).title, "Host record of the consortium"); // fetched by C0140
    relay.close();
    ASSERT_GT(relay.seen.size(), 1000u);
    for (const char *clear : {PARTNER_PASSWORD, "Relayed title", "Host record", "C0202", "C0140"})
        EXPECT_EQ(relay.seen.find(clear), std::string::npos) << clear;
    expectNoPassword(console);
    std::remove(keyFile.c_str());
}

} // namespace
