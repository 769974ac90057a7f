// The gateway's own handlers through the shared test client, as a cataloguer's client sends
// them: Farlink on the demo's farlink.cfg with zebrasrv (the demo's MARC records) as target
// L-BIB and yaz-ztest as target M-BIB, all on loopback.
#include <gtest/gtest.h>

#include <signal.h>
#include <algorithm>
#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "programs/z3950/farlink/tests/farlink_support.h"
#include "server/foundation/ifc.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/named_fields.h"
#include "server/requests/wire/wire.h"

namespace {

using fltest::SetCfg;

struct Runtime {
    DemoRuntime demo;
    fltest::Zebra zebra;
    pid_t ztest = -1;
    int port = 0;
    WireServer process;
    ~Runtime() {
        process.stop();
        if (ztest > 0) {
            kill(ztest, SIGTERM);
            waitpid(ztest, nullptr, 0);
        }
        zebra.stop();
        demo.remove();
    }
};
Runtime *rt = nullptr;

WireLogin cataloguer() {
    WireLogin l;
    l.user = "CATALOGUER";
    l.password = "DEMO-CAT";
    return l;
}

// C1011 as the cataloguing client writes it: base, the set numbers of its session, the query.
std::string findRequest(const WireLogin &who, const std::string &action, const std::string &query,
                        const std::vector<int> &setNumbers = {}) {
    std::string body = WIRE_Pad(who.library, 20) + std::string(36, ' ') + WIRE_Num(0, 3);
    std::string slots;
    for (int n : setNumbers)
        slots += WIRE_Num(n, 6);
    slots.resize(900, '0');
    body += slots + " " + WIRE_Pad(query, 500) + std::string(2000, ' ') + " " + WIRE_Num(0, 9) +
            WIRE_Num(0, 9) + WIRE_Num(0, 6);
    return WIRE_Header(who, "C1011", action) + body;
}

std::string entryBlock(const std::vector<int> &entries) {
    std::string block;
    for (int n : entries)
        block += WIRE_Num(n, 9);
    block.resize(36000, '0');
    return block;
}

// C0154 of entries from start.
std::string listRequest(const WireLogin &who, const std::vector<int> &entries, int start) {
    return WIRE_Header(who, "C0154", "") + entryBlock(entries) + WIRE_Num(static_cast<long>(entries.size()), 6) +
           WIRE_Num(0, 6) + WIRE_Num(start, 6) + WIRE_Num(0, 4) + WIRE_Num(0, 6);
}

// C1005 with the action, a set number or entries, start and lines.
std::string setListRequest(const WireLogin &who, const std::string &action, int set,
                           const std::vector<int> &entries, int start, int lines) {
    return WIRE_Header(who, "C1005", action) + WIRE_Pad(who.library, 20) + WIRE_Pad("", 20) +
           WIRE_Num(set, 6) + WIRE_Num(0, 2) + WIRE_Num(static_cast<long>(entries.size()), 6) +
           entryBlock(entries) + WIRE_Num(0, 7) + WIRE_Num(start, 7) + WIRE_Num(lines, 7) +
           WIRE_Num(0, 7) + WIRE_Pad("", 2000) + WIRE_Pad("", 200);
}

// C1020 of the code and term, asking before + after terms.
std::string scanRequest(const WireLogin &who, const std::string &code, const std::string &term,
                        int before, int after, const std::string &link = "") {
    return WIRE_Header(who, "C1020", "") + "NN" + WIRE_Pad(who.library, 20) + WIRE_Pad("", 30) +
           WIRE_Num(0, 6) + " " + WIRE_Pad(code, 5) + WIRE_Pad(term, 2000) + WIRE_Pad("", 500) +
           WIRE_Num(before, 2) + WIRE_Num(after, 2) + WIRE_Pad(link, 2000) + WIRE_Num(0, 4) +
           WIRE_Pad("", 2000) + WIRE_Pad("", 2000) + " " + WIRE_Pad("", 6) + WIRE_Pad("", 6);
}

// The entries named "name[N]" of a shown reply, in order.
std::vector<std::string> entries(const std::string &shown, const std::string &name) {
    std::vector<std::string> out;
    for (size_t at = shown.find("\n" + name + "["); at != std::string::npos;
         at = shown.find("\n" + name + "[", at + 1)) {
        size_t colon = shown.find(": ", at);
        out.push_back(shown.substr(colon + 2, shown.find('\n', colon) - colon - 2));
    }
    return out;
}

std::string field(const std::string &shown, const std::string &name) {
    size_t at = shown.find("\n" + name + ": ");
    if (at == std::string::npos) return "";
    at += name.size() + 3;
    return shown.substr(at, shown.find('\n', at) - at);
}

class FarlinkGateway : public testing::Test {
public:
    static void SetUpTestSuite() {
        rt = new Runtime;
        ASSERT_TRUE(rt->demo.make(KV_SOURCE_DIR, "farlink_gateway_"));
        ASSERT_TRUE(rt->zebra.start(rt->demo.dir(), rt->demo.dir() + "/data/records/samples.mrc"));
        int ztestPort = WIRE_FreePort();
        rt->ztest = fltest::StartZtest(rt->demo.dir(), ztestPort);
        ASSERT_GT(rt->ztest, 0);
        std::string cfg = rt->demo.dir() + "/etc/farlink.cfg";
        rt->port = WIRE_FreePort();
        ASSERT_TRUE(SetCfg(cfg, "Communication", "Port", std::to_string(rt->port)));
        ASSERT_TRUE(SetCfg(cfg, "L-BIB", "Target",
                           "tcp:127.0.0.1:" + std::to_string(rt->zebra.port) + "/Default"));
        ASSERT_TRUE(SetCfg(cfg, "M-BIB", "Target",
                           "tcp:127.0.0.1:" + std::to_string(ztestPort) + "/Default"));
        ASSERT_TRUE(SetCfg(cfg, "M-BIB", "Scan", "N"));
        ASSERT_TRUE(rt->process.start(KV_FARLINK_PROGRAM, rt->demo.dir()));
        ASSERT_TRUE(rt->process.ready(rt->port)) << rt->process.err();
        // Server on the demo pool of the same runtime, for the comparison of the replies.
        ASSERT_TRUE(rt->demo.setPort());
        ASSERT_TRUE(rt->demo.load());
        ASSERT_TRUE(rt->demo.start(KV_SERVER_PROGRAM));
        WireClient server;
        ASSERT_TRUE(server.open(rt->demo.port));
    }
    static void TearDownTestSuite() {
        // SIGTERM with target sessions open: each ends (zebrasrv sees its connection close),
        // the shutdown job is written, the exit status is 0 (nothing leaked).
        kill(rt->process.pid(), SIGTERM);
        EXPECT_EQ(rt->process.wait(), 0) << fltest::ReadText(rt->demo.dir() + "/err.log");
        EXPECT_NE(fltest::ReadText(rt->demo.dir() + "/run/farlink_job.log").find("SHUTDOWN"),
                  std::string::npos);
        int opened = rt->zebra.count("Session - OK");
        // zebrasrv's child writes its line when it sees the close.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (rt->zebra.count("Connection closed by client") < opened &&
               std::chrono::steady_clock::now() < until)
            usleep(10000);
        EXPECT_EQ(rt->zebra.count("Connection closed by client"), opened);
        delete rt;
        rt = nullptr;
    }
    // One request on the test's connection (result sets belong to the connection that made
    // them, as a client's session keeps one); the reply shown field by field.
    std::string call(const WireLogin &who, const std::string &code, const std::string &record,
                     WireReply &reply) {
        if (client.fd() < 0) {
            EXPECT_TRUE(client.open(rt->port));
        }
        EXPECT_TRUE(client.call(who, record, reply));
        std::string shown = WIRE_ShowReply(code, reply);
        EXPECT_EQ(shown.find("read: stopped"), std::string::npos) << shown;
        return shown;
    }
    WireClient client;
};

TEST_F(FarlinkGateway, FindAnswersTheTargetsCountAndItsSet) {
    WireLogin who = cataloguer();
    for (const char *action : {"", "FACET"}) {
        SCOPED_TRACE(action);
        WireReply reply;
        std::string shown = call(who, "C1011", findRequest(who, action, "ti=network"), reply);
        EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
        EXPECT_EQ(field(shown, "base"), "L-BIB");
        EXPECT_EQ(field(shown, "no_results"), "3");
        EXPECT_EQ(field(shown, "no_results_unfiltered"), "3");
        EXPECT_EQ(field(shown, "query_long"), "ti=network");
        EXPECT_GT(std::stoi(field(shown, "set_number")), 0);
    }
    WireReply reply;
    call(who, "C1011", findRequest(who, "FILTER", "ti=network"), reply);
    EXPECT_EQ(reply.header.error_control_id, 99);
}

// "SET = n" names the n-th set number of the request; "SET=n" answers a stored set's count
// without asking the target.
TEST_F(FarlinkGateway, SetReferencesOfTheQuery) {
    WireLogin who = cataloguer();
    WireReply reply;
    std::string shown = call(who, "C1011", findRequest(who, "", "SET = 2 and ti=network", {17, 23}), reply);
    EXPECT_EQ(field(shown, "query"), "SET = 23 and ti=network");
    // The toolkit's CCL sends "SET = 23" as the result set 23, which zebrasrv does not have.
    EXPECT_EQ(reply.header.error_control_id, 999);
    EXPECT_NE(std::string(reply.header.error_text).find("(30) 23"), std::string::npos)
        << reply.header.error_text;
    call(who, "C1011", findRequest(who, "", "SET = 2 and ti=network", {17}), reply);
    EXPECT_EQ(reply.header.error_control_id, 502);
    std::string longer = "ti=network and " + std::string(230, 'x') + " SET = 1";
    call(who, "C1011", findRequest(who, "", longer, {123456}), reply);
    EXPECT_EQ(reply.header.error_control_id, 404) << "refused, not cut";

    shown = call(who, "C1011", findRequest(who, "", "ti=workshop"), reply);
    std::string set = field(shown, "set_number");
    int searches = rt->zebra.count("Search Default");
    shown = call(who, "C1011", findRequest(who, "", "SET=" + set), reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "no_results"), "3");
    EXPECT_EQ(field(shown, "set_number"), set);
    EXPECT_EQ(rt->zebra.count("Search Default"), searches) << "no search on the target";
}

// C1021 sorts on the target (the sort text of its formats: remote_test); the set keeps its
// number; the reply is the header alone. zebrasrv has no sort index and refuses, yaz-ztest
// sorts.
TEST_F(FarlinkGateway, SortOfAFoundSet) {
    for (const char *library : {"L-BIB", "M-BIB"}) {
        SCOPED_TRACE(library);
        WireLogin who = cataloguer();
        who.library = library;
        WireReply reply;
        std::string shown = call(who, "C1011", findRequest(who, "", std::string(library) == "L-BIB" ? "ti=network" : "3"), reply);
        ASSERT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
        int set = std::stoi(field(shown, "set_number"));
        std::string sort;
        ASSERT_EQ(WIRE_PackNamed(who, "C1021", "", {"set_number=" + std::to_string(set), "sort_code[1]=1",
                                                      "sort_code[2]=0", "sort_code[3]=0", "sequence=D"},
                                 sort),
                  "");
        call(who, "C1021", sort, reply);
        EXPECT_EQ(reply.record().size(), static_cast<size_t>(IFC_HDR_LEN));
        if (std::string(library) == "L-BIB") {
            EXPECT_EQ(reply.header.error_control_id, 999);
            EXPECT_STREQ(reply.header.error_text, "Invalid sort criteria");
        } else {
            EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
            shown = call(who, "C1011", findRequest(who, "", "SET=" + std::to_string(set)), reply);
            EXPECT_EQ(field(shown, "no_results"), "3");
            EXPECT_EQ(field(shown, "set_number"), std::to_string(set));
            EXPECT_NE(fltest::ReadText(rt->demo.dir() + "/ztest.log").find("Sort OK"), std::string::npos);
        }
    }
}

TEST_F(FarlinkGateway, FacetsAreEmptyAndLogoutIsTheHeader) {
    WireLogin who = cataloguer();
    std::string record;
    ASSERT_EQ(WIRE_PackNamed(who, "C9014", "", {"set=1"}, record), "");
    WireReply reply;
    std::string shown = call(who, "C9014", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(shown.find("facet"), std::string::npos) << shown;
    call(who, "C9099", WIRE_Header(who, "C9099", "LOGOUT"), reply);
    EXPECT_EQ(reply.header.error_control_id, 0);
    EXPECT_EQ(reply.record().size(), static_cast<size_t>(IFC_HDR_LEN));
}

// List lines of a found set and of given entries: at most 40, from position 1 when start is
// 0, the list format after "-", a record the target does not deliver listed empty by C1005
// and refused by C0154.
TEST_F(FarlinkGateway, ListLinesOfRemoteRecords) {
    WireLogin who = cataloguer();
    WireReply reply;
    std::string shown = call(who, "C1011", findRequest(who, "", "ti=network"), reply);
    int set = std::stoi(field(shown, "set_number"));
    int base = set * 1000000;
    shown = call(who, "C1005", setListRequest(who, "SET", set, {}, 0, 0), reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "set_base"), "L-BIB");
    EXPECT_EQ(field(shown, "query"), "ti=network");
    EXPECT_EQ(field(shown, "start"), "1");
    EXPECT_EQ(field(shown, "no_lines"), "3");
    EXPECT_EQ(field(shown, "total_no_lines"), "3");
    std::vector<std::string> lines = entries(shown, "reply");
    ASSERT_EQ(lines.size(), 3u) << shown;
    EXPECT_NE(lines[0].find("[" + WIRE_Num(base + 1, 9) + "]"), std::string::npos)
        << "the entry number as the record's id: " << lines[0];

    // DOCS-SHORT: the request's entries in the format SHORT (no header); entry 5 is beyond the
    // target's result and listed empty.
    shown = call(who, "C1005", setListRequest(who, "DOCS-SHORT", 0, {base + 2, base + 5}, 1, 0), reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "query"), "Selection");
    EXPECT_EQ(field(shown, "no_lines"), "2") << shown;
    shown = call(who, "C0154", listRequest(who, {base + 2, base + 5}, 0), reply);
    EXPECT_EQ(reply.header.error_control_id, 457);
    shown = call(who, "C0154", listRequest(who, {base + 3, base + 1}, 0), reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    // The reply as the server side writes it: the entry block, no_docs, line_number, start,
    // no_lines and total_no_lines, then the list.
    std::string body = reply.record().substr(IFC_HDR_LEN);
    ASSERT_GT(body.size(), 36028u);
    EXPECT_EQ(body.substr(36000, 28), "0000020000010000010002000002") << "from position 1, two lines";
    std::string list = body.substr(36028);
    EXPECT_LT(list.find(WIRE_Num(base + 3, 9)), list.find(WIRE_Num(base + 1, 9))) << list;

    // At most 40 lines of a large set.
    WireLogin second = who;
    second.library = "M-BIB";
    shown = call(second, "C1011", findRequest(second, "", "1000005"), reply);
    int large = std::stoi(field(shown, "set_number"));
    shown = call(second, "C1005", setListRequest(second, "SET", large, {}, 0, 0), reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "no_lines"), "40");
    EXPECT_EQ(field(shown, "total_no_lines"), "999999");

    // Another client (a web session) has no session with the target.
    WireLogin web = who;
    web.application = "WAD";
    web.session = std::string(20, 'S');
    call(web, "C0154", listRequest(web, {base + 1}, 0), reply);
    EXPECT_EQ(reply.header.error_control_id, 300);
}

// The scan: 20 terms when none are asked, no_acc the terms below the header line, next_link
// kept while the target gave all that were asked; a scan entry found again through C9009 and C1012; Scan "N" refused.
TEST_F(FarlinkGateway, ScanTermsAndTheirEntries) {
    WireLogin who = cataloguer();
    WireReply reply;
    std::string shown = call(who, "C1020", scanRequest(who, "TI", "a", 0, 0), reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "no_acc"), "20") << shown;
    EXPECT_EQ(entries(shown, "reply").size(), 21u) << "the header and 20 terms: " << shown;
    EXPECT_FALSE(field(shown, "next_link").empty());

    // The last title words of the demo's records: "ved", then 8 from "washington" to "year".
    // Nine asked and nine given keep next_link; ten asked and nine given, or eight, empty it.
    shown = call(who, "C1020", scanRequest(who, "TI", "ved", 0, 9), reply);
    EXPECT_EQ(field(shown, "no_acc"), "9") << shown;
    EXPECT_EQ(field(shown, "next_link").size(), 9u);
    shown = call(who, "C1020", scanRequest(who, "TI", "ved", 0, 10), reply);
    EXPECT_EQ(field(shown, "no_acc"), "9") << shown;
    EXPECT_EQ(field(shown, "next_link"), "");
    shown = call(who, "C1020", scanRequest(who, "TI", "w", 0, 10), reply);
    EXPECT_EQ(field(shown, "no_acc"), "8") << shown;
    EXPECT_EQ(field(shown, "next_link"), "");
    EXPECT_NE(shown.find("workshopACC  YNN  "), std::string::npos) << shown;

    // The entry of "workshop" (3 records) found again.
    shown = call(who, "C1020", scanRequest(who, "TI", "workshop", 0, 1), reply);
    std::vector<std::string> lines = entries(shown, "reply");
    ASSERT_EQ(lines.size(), 2u) << shown;
    std::string entry = field(shown, "next_link");
    ASSERT_EQ(entry.size(), 9u);
    std::string record;
    ASSERT_EQ(WIRE_PackNamed(who, "C9009", "", {"req_acc_seq=" + entry}, record), "");
    shown = call(who, "C9009", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "no_of_docs"), "3") << shown;
    ASSERT_EQ(WIRE_PackNamed(who, "C1012", "", {"req_acc_seq[1]=" + entry}, record), "");
    shown = call(who, "C1012", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_GT(std::stoi(field(shown, "set_no")), 0);

    WireLogin second = who;
    second.library = "M-BIB";
    call(second, "C1020", scanRequest(second, "TI", "a", 0, 0), reply);
    EXPECT_EQ(reply.header.error_control_id, 37);
}

// The record handlers on entries of a found set: full display from a line on, a set entry's
// display, the flat record with its origin field, the check, the locate query, the tree lines.
TEST_F(FarlinkGateway, RecordsOfFoundEntries) {
    WireLogin who = cataloguer();
    WireReply reply;
    std::string shown = call(who, "C1011", findRequest(who, "", "ti=network"), reply);
    int set = std::stoi(field(shown, "set_number"));
    std::string first = std::to_string(set * 1000000 + 1);
    std::string record;

    ASSERT_EQ(WIRE_PackNamed(who, "C1001", "", {"doc_number=" + first, "format_number=001", "start=0"}, record), "");
    shown = call(who, "C1001", record, reply);
    ASSERT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    int total = std::stoi(field(shown, "total_number_lines"));
    ASSERT_GT(total, 3) << shown;
    EXPECT_EQ(field(shown, "start"), "1");
    EXPECT_EQ(std::stoi(field(shown, "number_lines")), std::min(total, 40));
    // The body: doc_number 9, format 3, start 6, number_lines 4, total 6, then the text.
    std::string whole = reply.record().substr(IFC_HDR_LEN + 28);
    size_t third = std::stoul(whole.substr(0, 4));
    third += std::stoul(whole.substr(third, 4));
    ASSERT_EQ(WIRE_PackNamed(who, "C1001", "", {"doc_number=" + first, "format_number=001", "start=3"}, record), "");
    call(who, "C1001", record, reply);
    ASSERT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(reply.record().substr(IFC_HDR_LEN + 28), whole.substr(third)) << "from the third line";

    ASSERT_EQ(WIRE_PackNamed(who, "C9001", "", {"set_number=" + std::to_string(set), "rec_number=2",
                                                 "format_number=001"}, record), "");
    shown = call(who, "C9001", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "idn"), std::to_string(set * 1000000 + 2));
    EXPECT_GT(std::stoi(field(shown, "total_number_lines")), 0);

    ASSERT_EQ(WIRE_PackNamed(who, "C0202", "", {"doc_number=" + first}, record), "");
    shown = call(who, "C0202", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text << "\n" << shown;
    EXPECT_EQ(field(shown, "lock_status") + field(shown, "level_status") + field(shown, "own_status"), "NNN");
    EXPECT_NE(shown.find("Z39"), std::string::npos) << shown;
    EXPECT_NE(shown.find("L-BIB"), std::string::npos);

    ASSERT_EQ(WIRE_PackNamed(who, "C0203", "CHECK-CAT", {}, record), "");
    shown = call(who, "C0203", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "buf_error"), std::string(162, '0'));
    EXPECT_EQ(field(shown, "fix_library"), "L-BIB");
    ASSERT_EQ(WIRE_PackNamed(who, "C0203", "STORE", {}, record), "");
    call(who, "C0203", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 99);

    ASSERT_EQ(WIRE_PackNamed(who, "C1016", "", {"doc_number=" + first, "locate_base=SAME-AUTHOR"}, record), "");
    shown = call(who, "C1016", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "locate_alpha"), "L");

    ASSERT_EQ(WIRE_PackNamed(who, "C0141", "", {"doc_number=" + first}, record), "");
    shown = call(who, "C0141", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_GT(std::stoi(field(shown, "no_lines")), 0) << shown;

    // An entry beyond the set's toolkit set.
    ASSERT_EQ(WIRE_PackNamed(who, "C1001", "", {"doc_number=" + std::to_string(set * 1000000 + 4),
                                                 "format_number=001"}, record), "");
    call(who, "C1001", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 457);
}

// C1013 of three set entries by position, and the basket over both targets.
TEST_F(FarlinkGateway, PrintOfSetEntriesAndTheBasket) {
    WireLogin who = cataloguer();
    WireReply reply;
    std::string shown = call(who, "C1011", findRequest(who, "", "ti=network"), reply);
    int set = std::stoi(field(shown, "set_number"));
    std::string numbers = WIRE_Num(3, 9) + WIRE_Num(1, 9) + WIRE_Num(2, 9);
    numbers.resize(36000, '0');
    std::string print = WIRE_Header(who, "C1013", "SETENTRY") + WIRE_Num(7, 2) + std::string(200, ' ') +
                        WIRE_Num(set, 6) + WIRE_Num(3, 4) + numbers + "001" + " " +
                        WIRE_Pad("", 100) + WIRE_Pad("", 200) + std::string(500, ' ');
    shown = call(who, "C1013", print, reply);
    ASSERT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(reply.record().size(), static_cast<size_t>(IFC_HDR_LEN + 2 + 100)) << "header, print_id, file";
    EXPECT_EQ(field(shown, "print_id"), "7");
    std::string file = field(shown, "prtfile");
    ASSERT_FALSE(file.empty());
    std::string text = fltest::ReadText(file[0] == '/' ? file : rt->demo.dir() + "/run/" + file);
    size_t third = text.find("NDN, sharing success");
    size_t first = text.find("The late shift");
    size_t second = text.find("National dissemination model");
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(third, first);
    EXPECT_LT(first, second);

    // The basket: an item of each target, each fetched through its own session of this client.
    WireLogin other = who;
    other.library = "M-BIB";
    shown = call(other, "C1011", findRequest(other, "", "3"), reply);
    int remote = std::stoi(field(shown, "set_number"));
    std::vector<std::string> items = {"count=2", "basket_itm[1].library=L-BIB",
                                      "basket_itm[1].idn=" + std::to_string(set * 1000000 + 1),
                                      "basket_itm[2].library=M-BIB",
                                      "basket_itm[2].idn=" + std::to_string(remote * 1000000 + 2)};
    std::string record;
    ASSERT_EQ(WIRE_PackNamed(who, "C9004", "", items, record), "");
    shown = call(who, "C9004", record, reply);
    EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    EXPECT_EQ(field(shown, "count"), "2") << shown;
    EXPECT_NE(shown.find("late shift"), std::string::npos) << shown;

    // Printed into the print directory: a name with a path in it is not taken.
    for (const char *asked : {"../escape.txt", "basket.txt"}) {
        SCOPED_TRACE(asked);
        std::vector<std::string> print = items;
        print.push_back(std::string("prtfile=") + asked);
        print.push_back("prtformat=001");
        ASSERT_EQ(WIRE_PackNamed(who, "C9004", "FILE", print, record), "");
        shown = call(who, "C9004", record, reply);
        EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
        std::string made = field(shown, "prtfile");
        ASSERT_FALSE(made.empty()) << shown;
        // The directory of the print files ([Directories] Temp of the demo); the bare name is
        // taken, the one with a path is replaced by a made one.
        EXPECT_EQ(made.substr(0, made.rfind('/')), "../run/tmp") << made;
        std::string base = made.substr(made.rfind('/') + 1);
        if (std::string(asked) == "basket.txt") {
            EXPECT_EQ(base, asked);
        } else {
            EXPECT_NE(base, "escape.txt");
        }
        EXPECT_NE(fltest::ReadText(rt->demo.dir() + "/run/" + made).find("late shift"), std::string::npos)
            << made;
    }

    // A client without sessions (a web session id) gets -300 for the first item.
    WireLogin web = who;
    web.application = "WAD";
    web.session = std::string(20, 'B');
    ASSERT_EQ(WIRE_PackNamed(web, "C9004", "", items, record), "");
    WireClient fresh;
    ASSERT_TRUE(fresh.open(rt->port));
    ASSERT_TRUE(fresh.call(web, record, reply));
    EXPECT_EQ(reply.header.error_control_id, 300);
}

// The names of the fields a reply shows (group entries by their name), in order.
std::vector<std::string> fieldNames(const std::string &shown) {
    std::vector<std::string> names;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        size_t bracket = name.find('[');
        if (bracket != std::string::npos) name = name.substr(0, bracket);
        if (name == "error_code" || name == "error_text" || name == "action") continue;
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
}

// Each code of the gateway's own handlers, sent to Farlink and to Server on the demo pool as
// the same request: both replies decode with the code's codec and show the same fields.
TEST_F(FarlinkGateway, RepliesDecodeAsServersDo) {
    // The administrator: Server asks rights of the web codes that the cataloguer lacks.
    WireLogin who = cataloguer();
    who.user = "SYS";
    who.password = "DEMO-ADMIN";
    WireReply reply;
    std::string shown = call(who, "C1011", findRequest(who, "", "ti=network"), reply);
    int set = std::stoi(field(shown, "set_number"));
    std::string entry = std::to_string(set * 1000000 + 1);
    std::string numbers = WIRE_Num(1, 9);
    numbers.resize(36000, '0');
    struct Case {
        std::string code;
        std::string record;
    };
    auto named = [&](const std::string &code, const std::string &action, const std::vector<std::string> &fields) {
        std::string record;
        EXPECT_EQ(WIRE_PackNamed(who, code, action, fields, record), "") << code;
        return Case{code, record};
    };
    std::vector<Case> cases = {
        {"C1011", findRequest(who, "", "ti=network")},
        {"C0154", listRequest(who, {set * 1000000 + 1}, 0)},
        {"C1005", setListRequest(who, "SET", set, {}, 0, 0)},
        {"C1020", scanRequest(who, "TI", "network", 0, 5)},
        {"C1013", WIRE_Header(who, "C1013", "") + WIRE_Num(1, 2) + std::string(200, ' ') + WIRE_Num(0, 6) +
                      WIRE_Num(1, 4) + numbers + "001" + " " + WIRE_Pad("", 100) + WIRE_Pad("", 200)},
        named("C1012", "", {"req_acc_seq[1]=1"}),
        named("C9009", "", {"req_acc_seq=1"}),
        named("C1021", "", {"set_number=" + std::to_string(set), "sort_code[1]=1", "sequence=A"}),
        named("C0141", "", {"doc_number=" + entry}),
        {"C1502", WIRE_Header(who, "C1502", "") + WIRE_Pad("L-BIB", 5) + WIRE_Num(set * 1000000 + 1, 9) +
                      WIRE_Pad("", 10)},
        named("C1001", "", {"doc_number=" + entry, "format_number=001"}),
        named("C9001", "", {"idn=" + entry, "format_number=001"}),
        named("C0202", "", {"doc_number=" + entry}),
        named("C0203", "CHECK-CAT", {}),
        named("C1016", "", {"doc_number=" + entry, "locate_base=SAME-AUTHOR"}),
        named("C9004", "", {"count=1", "basket_itm[1].library=L-BIB", "basket_itm[1].idn=" + entry}),
        named("C9014", "", {"set=1"}),
        named("C9099", "LOGOUT", {}),
    };
    WireClient server;
    ASSERT_TRUE(server.open(rt->demo.port));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        WireReply ours, theirs;
        std::string gateway = call(who, c.code, c.record, ours);
        ASSERT_TRUE(server.call(who, c.record, theirs));
        std::string local = WIRE_ShowReply(c.code, theirs);
        EXPECT_EQ(local.find("read: stopped"), std::string::npos) << local;
        EXPECT_EQ(fieldNames(gateway), fieldNames(local)) << gateway << "\n----\n" << local;
    }
}

} // namespace
