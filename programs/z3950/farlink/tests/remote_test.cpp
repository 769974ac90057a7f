// The gateway's functions in this process against real targets on loopback: zebrasrv with the
// demo's MARC 21 records (started and indexed here, its log read back) and yaz-ztest for a
// result larger than a set's positions. The gateway's configuration is the demo's farlink.cfg
// with the targets' ports; requests come from slots of two clients.
#include <gtest/gtest.h>

#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <ctime>
#include <string>
#include <vector>

#include "programs/z3950/farlink/ccl_query.h"
#include "programs/z3950/farlink/farlink.h"
#include "programs/z3950/farlink/gateway.h"
#include "programs/z3950/farlink/remote.h"
#include "programs/z3950/farlink/sessions.h"
#include "programs/z3950/farlink/tests/farlink_support.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/formats/mab.h"
#include "server/interchange/formats/marc.h"
#include "server/records/result_sets.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/services/sys.h"

namespace {

using fltest::Capture;
using fltest::ReadText;
using fltest::SetCfg;

DemoRuntime *demo = nullptr;
fltest::Zebra *zebra = nullptr;
pid_t ztest = -1;
int ztestPort = 0;
std::string startDir;
ConnectionSlot clientA{};
ConnectionSlot clientB{};

time_t clockNow = 0;
time_t testClock() { return clockNow; }

void makeSlot(ConnectionSlot &slot, const char *address, uint64_t number) {
    SRV_ClearSlot(&slot);
    slot.socket = -1;
    std::snprintf(slot.client_address, sizeof slot.client_address, "%s", address);
    std::snprintf(slot.client_port, sizeof slot.client_port, "4%04d", static_cast<int>(number));
    std::snprintf(slot.application_id, sizeof slot.application_id, "CAT");
    slot.connection_number = number;
}

// The header of a request of the client for the target, after the request's set-up.
MessageHeader request(ConnectionSlot &client, const char *library = "L-BIB") {
    SRV_SetCurrentSlot(&client);
    EXPECT_EQ(SYS_GEN(library, "ENG", SYS_FLAG_POOL | SYS_FLAG_USER), 0);
    MessageHeader header;
    IFC_IniHdr(&header);
    std::snprintf(header.library, sizeof header.library, "%s", library);
    std::snprintf(header.con_lng, sizeof header.con_lng, "ENG");
    return header;
}

std::string key(const char *section, const char *name) {
    return PAR_GetString(PAR_MAINSET, section, name);
}

void put(const char *section, const char *name, const std::string &value) {
    ASSERT_EQ(PAR_PutParm(PAR_MAINSET, section, name, value.c_str()), 0);
}

class Remote : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "farlink_remote_"));
        zebra = new fltest::Zebra;
        ASSERT_TRUE(zebra->start(demo->dir(), demo->dir() + "/data/records/samples.mrc"));
        ztestPort = WIRE_FreePort();
        ztest = fltest::StartZtest(demo->dir(), ztestPort);
        ASSERT_GT(ztest, 0);
        std::string cfg = demo->dir() + "/etc/farlink.cfg";
        ASSERT_TRUE(SetCfg(cfg, "L-BIB", "Target",
                           "tcp:127.0.0.1:" + std::to_string(zebra->port) + "/Default"));
        ASSERT_TRUE(SetCfg(cfg, "M-BIB", "Target",
                           "tcp:127.0.0.1:" + std::to_string(ztestPort) + "/Default"));
        ASSERT_TRUE(SetCfg(cfg, "Limits", "MaxSets", "5000"));
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        startDir = here;
        ASSERT_EQ(chdir((demo->dir() + "/run").c_str()), 0);
        ASSERT_EQ(PAR_Config("farlink.cfg"), 0);
        ASSERT_GE(farlink::REQ_SysInit(), 0);
        makeSlot(clientA, "127.0.0.1", 1);
        makeSlot(clientB, "127.0.0.2", 2);
    }
    static void TearDownTestSuite() {
        SESS_End();
        SRV_SetCurrentSlot(nullptr);
        SYS_END();
        PAR_FreeCfg();
        if (chdir(startDir.c_str()) != 0) std::perror("chdir");
        delete zebra;
        zebra = nullptr;
        if (ztest > 0) {
            kill(ztest, SIGTERM);
            waitpid(ztest, nullptr, 0);
        }
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        SESS_End(); // every test starts without sessions
    }
};

std::vector<int32_t> idsOf(int32_t number) {
    ResultSet set{};
    set.number = number;
    std::vector<int32_t> ids;
    if (SET_Get(&set) != 0) return {-1};
    for (uint32_t i = 0; i < set.ids.count; ++i)
        ids.push_back(set.ids.ids[i]);
    SET_Free(&set);
    return ids;
}

// The fields of a record written out by yaz-marcdump, one line each.
std::string marcDump(const std::string &bytes) {
    std::string path = demo->dir() + "/dump.mrc";
    std::ofstream(path, std::ios::binary) << bytes;
    return Capture("yaz-marcdump '" + path + "' 2>/dev/null");
}

TEST_F(Remote, LimitsOfTheConfigurationAreCutToTheEntryNumbering) {
    EXPECT_EQ(key("Limits", "MaxSets"), "5000");
    EXPECT_EQ(COMM.max_sets, FARLINK_MAX_SETS);
}

// A find makes a server set whose ids are entry numbers, and names its toolkit set; a find of
// nothing still stores and names its set.
TEST_F(Remote, FindStoresEntryNumbersAndNamesTheToolkitSet) {
    MessageHeader header = request(clientA);
    int32_t set = 0, hits = 0;
    ASSERT_EQ(FARLINK_FindCCL(&header, "ti=Network", &set, &hits), 0) << header.error_text;
    EXPECT_EQ(hits, 3);
    ASSERT_GT(set, 0);
    int32_t base = set * FARLINK_ENTRY_FACTOR;
    EXPECT_EQ(idsOf(set), (std::vector<int32_t>{base + 1, base + 2, base + 3}));
    ResultSet stored{};
    stored.number = set;
    ASSERT_EQ(SET_Get(&stored), 0);
    EXPECT_STREQ(stored.query, "ti=Network"); // as the client sent it
    SET_Free(&stored);

    int32_t none = 0;
    ASSERT_EQ(FARLINK_FindCCL(&header, "ti=xyzzyq", &none, &hits), 0) << header.error_text;
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(none, set + 1);
    EXPECT_TRUE(idsOf(none).empty());
    ZOOM_connection connection = nullptr;
    ASSERT_EQ(SESS_Open(&header, &connection, 0), 0);
    EXPECT_NE(FARLINK_FindResultSet(connection, none), nullptr);
    EXPECT_NE(FARLINK_FindResultSet(connection, set), FARLINK_FindResultSet(connection, none));
}

// The record of an entry as its bytes; empty when it cannot be fetched.
std::string recordOf(MessageHeader &header, int32_t entry) {
    Record rec{};
    if (REC_Init(&rec, 0, REC_EXTERNAL) != 0) return "";
    std::string bytes;
    if (FARLINK_GetRecord(&header, entry, &rec) == 0)
        bytes.assign(reinterpret_cast<const char *>(rec.buffer), rec.length);
    REC_Free(&rec);
    return bytes;
}

// Set numbers start again after 999: a number given again names the newest find's set alone,
// and a session keeps its latest sets only.
TEST_F(Remote, ASetNumberGivenAgainNamesTheNewestFindOnly) {
    MessageHeader header = request(clientA);
    const char *queries[] = {"ti=network", "ti=internet"};
    int32_t set = 0, hits = 0;
    std::string first[2];
    for (int q = 0; q < 2; ++q) {
        ASSERT_EQ(FARLINK_FindCCL(&header, queries[q], &set, &hits), 0) << header.error_text;
        first[q] = recordOf(header, set * FARLINK_ENTRY_FACTOR + 1);
        ASSERT_FALSE(first[q].empty());
    }
    ASSERT_NE(first[0], first[1]) << "the two finds begin with different records";
    // 1,200 finds, the queries in turn: a number given at find k comes again at find k + 999,
    // with the other query.
    std::map<int32_t, int> given;
    std::vector<int32_t> numbers;
    for (int k = 0; k < 1200; ++k) {
        ASSERT_EQ(FARLINK_FindCCL(&header, queries[k % 2], &set, &hits), 0) << k << header.error_text;
        numbers.push_back(set);
        ++given[set];
    }
    EXPECT_LE(given.rbegin()->first, FARLINK_MAX_SETS) << "MaxSets 5000 acts as 999";
    int32_t last = numbers.back();
    EXPECT_EQ(given[last], 2) << "the newest find's number was given before";
    EXPECT_EQ(recordOf(header, last * FARLINK_ENTRY_FACTOR + 1), first[1199 % 2]);
    int32_t before = numbers[1198];
    EXPECT_EQ(given[before], 2);
    EXPECT_EQ(recordOf(header, before * FARLINK_ENTRY_FACTOR + 1), first[1198 % 2]);
    // The sets past the session's latest are gone with their names.
    ZOOM_connection connection = nullptr;
    ASSERT_EQ(SESS_Open(&header, &connection, 0), 0);
    EXPECT_EQ(SESS_ResultSets(connection).size(), SESS_LIVE_SETS);
    int32_t old = numbers[1200 - SESS_LIVE_SETS - 1];
    EXPECT_EQ(FARLINK_FindResultSet(connection, old), nullptr);
    EXPECT_NE(FARLINK_FindResultSet(connection, numbers[1200 - SESS_LIVE_SETS]), nullptr);
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, 0, REC_EXTERNAL), 0);
    EXPECT_EQ(FARLINK_GetRecord(&header, old * FARLINK_ENTRY_FACTOR + 1, &rec), FARLINK_E_RECORD);
    REC_Free(&rec);
}

// A number that another client's find takes is no longer the first client's set.
TEST_F(Remote, ASetNumberTakenByAnotherClientLeavesTheFirstClientsConnection) {
    MessageHeader a = request(clientA);
    int32_t set = 0, hits = 0;
    ASSERT_EQ(FARLINK_FindCCL(&a, "ti=network", &set, &hits), 0) << a.error_text;
    int32_t mine = set;
    // The other client's finds until the numbering comes round to the first client's set.
    MessageHeader b = request(clientB);
    do {
        ASSERT_EQ(FARLINK_FindCCL(&b, "ti=internet", &set, &hits), 0) << b.error_text;
    } while (set != mine);
    a = request(clientA);
    ZOOM_connection connection = nullptr;
    ASSERT_EQ(SESS_Open(&a, &connection, 0), 0);
    EXPECT_EQ(FARLINK_FindResultSet(connection, mine), nullptr);
    EXPECT_EQ(SESS_ResultSets(connection).size(), 0u) << "destroyed with its name";
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, 0, REC_EXTERNAL), 0);
    EXPECT_EQ(FARLINK_GetRecord(&a, mine * FARLINK_ENTRY_FACTOR + 1, &rec), FARLINK_E_RECORD);
    REC_Free(&rec);
}

// A result larger than a set's positions is entered up to position 999,999 only.
TEST_F(Remote, EntriesStopAtTheLastPositionOfASet) {
    MessageHeader header = request(clientA, "M-BIB");
    int32_t set = 0, hits = 0;
    ASSERT_EQ(FARLINK_FindCCL(&header, "1000005", &set, &hits), 0) << header.error_text;
    EXPECT_EQ(hits, 1000005);
    std::vector<int32_t> ids = idsOf(set);
    ASSERT_EQ(ids.size(), static_cast<size_t>(FARLINK_MAX_POSITION));
    EXPECT_EQ(ids.back(), set * FARLINK_ENTRY_FACTOR + FARLINK_MAX_POSITION);
}

// The fetched record is the target's record (yaz-marcdump of the raw bytes that the debug
// file keeps), each fetch appended; entries beyond the set, and clients without a session,
// are refused.
TEST_F(Remote, RecordsOfEntriesAreTheTargetsRecords) {
    std::string debug = demo->dir() + "/run/raw.mrc";
    put("L-BIB", "DebugOutput", debug);
    MessageHeader header = request(clientA);
    int32_t set = 0, hits = 0;
    ASSERT_EQ(FARLINK_FindCCL(&header, "ti=network", &set, &hits), 0) << header.error_text;
    ASSERT_EQ(hits, 3);
    int32_t entry = set * FARLINK_ENTRY_FACTOR + 1;
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, 0, REC_EXTERNAL), 0);
    ASSERT_EQ(FARLINK_GetRecord(&header, entry, &rec), 0);
    ASSERT_EQ(FARLINK_GetRecord(&header, entry, &rec), 0);

    std::string raw = ReadText(debug);
    std::string target = Capture("yaz-marcdump '" + debug + "'");
    ASSERT_FALSE(target.empty());
    size_t second = target.find("\n\n");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(target.substr(0, second + 2), target.substr(second + 2)) << "two copies of one record";
    DataBuffer bytes;
    MEM_DataInit(&bytes, 0);
    ASSERT_EQ(MARC_CnvFromRec(&bytes, &rec, nullptr), 0);
    std::string ours = marcDump(std::string(reinterpret_cast<char *>(bytes.data), bytes.length));
    MEM_DataFree(&bytes);
    ASSERT_NE(ours.find("\n245 "), std::string::npos) << ours;
    // Every field of the converted record is a field of the target's record (the leader aside),
    // with the target's indicators and values; the data dictionary may leave subfields out.
    std::istringstream lines(ours);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        SCOPED_TRACE(line);
        size_t first = line.find(" $");
        std::string head = line.substr(0, first);
        bool found = false;
        std::istringstream theirs(target);
        for (std::string field; !found && std::getline(theirs, field);) {
            if (field.compare(0, head.size(), head) != 0) continue;
            found = true;
            for (size_t at = first; at != std::string::npos && found;) {
                size_t next = line.find(" $", at + 2);
                found = field.find(line.substr(at, next - at)) != std::string::npos;
                at = next;
            }
        }
        EXPECT_TRUE(found);
    }

    struct Case {
        const char *name;
        ConnectionSlot *client;
        int32_t entry;
        int result;
    } cases[] = {
        {"beyond the set", &clientA, set * FARLINK_ENTRY_FACTOR + 4, FARLINK_E_RECORD},
        {"position 0", &clientA, set * FARLINK_ENTRY_FACTOR, FARLINK_E_RECORD},
        {"a set that is not the client's", &clientA, (set + 50) * FARLINK_ENTRY_FACTOR + 1,
         FARLINK_E_RECORD},
        {"another client without a session", &clientB, entry, SESS_E_NOSESSION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageHeader other = request(*c.client);
        EXPECT_EQ(FARLINK_GetRecord(&other, c.entry, &rec), c.result);
    }
    EXPECT_EQ(ReadText(debug), raw) << "refused fetches append nothing";
    REC_Free(&rec);
    put("L-BIB", "DebugOutput", "");
}

// RecordSyntax beginning "mab" in any case converts with the MAB converter.
TEST_F(Remote, RecordSyntaxMabChoosesTheMabConverter) {
    std::string debug = demo->dir() + "/run/mab.raw";
    put("L-BIB", "DebugOutput", debug);
    MessageHeader header = request(clientA);
    int32_t set = 0, hits = 0;
    ASSERT_EQ(FARLINK_FindCCL(&header, "ti=network", &set, &hits), 0) << header.error_text;
    put("L-BIB", "RecordSyntax", "mab2");
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, 0, REC_EXTERNAL), 0);
    int rc = FARLINK_GetRecord(&header, set * FARLINK_ENTRY_FACTOR + 2, &rec);
    std::string raw = ReadText(debug);
    ASSERT_FALSE(raw.empty());
    Record expected{};
    ASSERT_EQ(REC_Init(&expected, 0, REC_EXTERNAL), 0);
    int mab = MABI_CnvToRec(raw.c_str(), &expected, nullptr);
    EXPECT_EQ(rc, mab > 0 ? 0 : mab);
    if (rc == 0) {
        ASSERT_EQ(rec.length, expected.length);
        EXPECT_EQ(std::memcmp(rec.buffer, expected.buffer, rec.length), 0);
    }
    Record marc{};
    ASSERT_EQ(REC_Init(&marc, 0, REC_EXTERNAL), 0);
    ASSERT_EQ(MARC_CnvToRec(raw.c_str(), &marc, nullptr, 1), 0);
    EXPECT_FALSE(rc == 0 && rec.length == marc.length &&
                 std::memcmp(rec.buffer, marc.buffer, rec.length) == 0)
        << "the MARC 21 converter was used";
    REC_Free(&rec);
    REC_Free(&expected);
    REC_Free(&marc);
    put("L-BIB", "RecordSyntax", "USmarc");
    put("L-BIB", "DebugOutput", "");
}

// A sort searches the stored query again with the sort criteria and renumbers the same set;
// criteria the toolkit cannot read, or that the target refuses, give "Invalid sort
// criteria", and the set stays as it was.
TEST_F(Remote, SortKeepsTheSetNumber) {
    MessageHeader header = request(clientA);
    int32_t set = 0, hits = 0;
    ASSERT_EQ(FARLINK_FindCCL(&header, "ti=network", &set, &hits), 0) << header.error_text;
    std::vector<int32_t> before = idsOf(set);
    int32_t sorted = -1;
    int rc = FARLINK_SortSet(&header, "1=4 <", set, &sorted);
    if (rc == 0) {
        EXPECT_EQ(sorted, 3);
        EXPECT_EQ(idsOf(set), before);
    } else {
        // zebrasrv's marc21 configuration has no sort index: it refuses (Bib-1 207).
        EXPECT_EQ(rc, SESS_E_TARGET);
        EXPECT_STREQ(header.error_text, "Invalid sort criteria");
        EXPECT_EQ(sorted, 0);
    }
    header.error_text[0] = 0;
    EXPECT_EQ(FARLINK_SortSet(&header, "", set, &sorted), SESS_E_TARGET);
    EXPECT_STREQ(header.error_text, "Invalid sort criteria");
    EXPECT_EQ(idsOf(set), before);
}

// On a target that sorts (yaz-ztest), the sorted set keeps its number and its entries; a sort
// that yields no record leaves the set as it was and reports 0.
TEST_F(Remote, SortedSetsKeepTheirNumber) {
    MessageHeader header = request(clientA, "M-BIB");
    int32_t set = 0, hits = 0, sorted = -1;
    ASSERT_EQ(FARLINK_FindCCL(&header, "3", &set, &hits), 0) << header.error_text;
    ZOOM_connection connection = nullptr;
    ASSERT_EQ(SESS_Open(&header, &connection, 0), 0);
    ZOOM_resultset before = FARLINK_FindResultSet(connection, set);
    ASSERT_EQ(FARLINK_SortSet(&header, "1=4 <", set, &sorted), 0) << header.error_text;
    EXPECT_EQ(sorted, 3);
    int32_t base = set * FARLINK_ENTRY_FACTOR;
    EXPECT_EQ(idsOf(set), (std::vector<int32_t>{base + 1, base + 2, base + 3}));
    ZOOM_resultset after = FARLINK_FindResultSet(connection, set);
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before) << "the sorted search replaced the set's toolkit set";
    EXPECT_EQ(SESS_ResultSets(connection).size(), 1u);

    int32_t empty = 0;
    ASSERT_EQ(FARLINK_FindCCL(&header, "0", &empty, &hits), 0) << header.error_text;
    ZOOM_resultset emptySet = FARLINK_FindResultSet(connection, empty);
    ASSERT_EQ(FARLINK_SortSet(&header, "1=4 <", empty, &sorted), 0) << header.error_text;
    EXPECT_EQ(sorted, 0);
    EXPECT_TRUE(idsOf(empty).empty());
    EXPECT_EQ(FARLINK_FindResultSet(connection, empty), emptySet);
}

// The sort text of the sort codes: each format's text with the direction behind it.
TEST_F(Remote, SortTextsOfTheSortFormats) {
    request(clientA);
    struct Case {
        const char codes[3][6];
        char sequence;
        int result;
        const char *spec;
    } cases[] = {
        {{"1", "0", "0"}, 'D', 0, "1=4 id"},
        {{"1", "2", ""}, 'A', 0, "1=4 ia 1=31 sa"},
        {{"0", "2", "0"}, ' ', 0, "1=31 sa"},
        {{"0", "0", "0"}, 'D', 0, ""},
        {{"1", "9", "0"}, 'D', -543, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes[0] + std::string(",") + c.codes[1] + "," + c.codes[2]);
        std::string spec;
        EXPECT_EQ(farlink::ZUTI_SortText(c.codes, c.sequence, spec), c.result);
        if (c.spec != nullptr) {
            EXPECT_EQ(spec, c.spec);
        }
    }
}

// The CCL texts of the gateway's conversion.
TEST_F(Remote, CclErrorsGiveTheirTexts) {
    MessageHeader header = request(clientA);
    int32_t set = 0, hits = 0;
    EXPECT_EQ(FARLINK_FindCCL(&header, "ti=(network", &set, &hits), SESS_E_TARGET);
    EXPECT_EQ(std::string(header.error_text).rfind("Bad CCL: ", 0), 0u) << header.error_text;
    EXPECT_EQ(FARLINK_FindCCL(&header, "xx=network", &set, &hits), SESS_E_TARGET);
    EXPECT_EQ(std::string(header.error_text), std::string("Bad CCL: ") + ccl_err_msg(CCL_ERR_UNKNOWN_QUAL));

    NMEM mem = nmem_create();
    Odr_oid *attributeSet = nullptr;
    char error[CCL_ERROR_ROOM] = "";
    EXPECT_EQ(p_scan_ccl(mem, &attributeSet, SESS_Bibset(&header), "xx=network", error), nullptr);
    EXPECT_EQ(std::string(error), std::string("CCL ERROR: ") + ccl_err_msg(CCL_ERR_UNKNOWN_QUAL));
    EXPECT_NE(p_scan_ccl(mem, &attributeSet, SESS_Bibset(&header), "ti=network", error), nullptr);
    // Without a qualifier set the file CCLRULES of the working directory is read; there is
    // none here, so the text is parsed with an empty set.
    testing::internal::CaptureStderr();
    EXPECT_EQ(p_query_ccl(mem, nullptr, "ti=network", error), nullptr);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.rfind("Error reading CCL Table\n", 0), 0u) << printed;
    nmem_destroy(mem);

    // A scan term reaches the target's index.
    ZOOM_connection connection = nullptr;
    ASSERT_EQ(FARLINK_FindCCL(&header, "ti=network", &set, &hits), 0) << header.error_text;
    ASSERT_EQ(SESS_Open(&header, &connection, 0), 0);
    ZOOM_scanset scan = ZOOM_scan_ccl(connection, SESS_Bibset(&header), "ti=network", error);
    ASSERT_NE(scan, nullptr) << error;
    // The connection is asynchronous: the scan is sent and answered by the wait.
    ASSERT_EQ(SESS_Wait(connection, &header), 0) << header.error_text;
    ASSERT_GT(ZOOM_scanset_size(scan), 0u);
    size_t occurrences = 0, length = 0;
    const char *first = ZOOM_scanset_term(scan, 0, &occurrences, &length);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first, length), "network");
    EXPECT_EQ(occurrences, 3u);
    ZOOM_scanset_destroy(scan);
    EXPECT_EQ(ZOOM_scan_ccl(connection, SESS_Bibset(&header), "xx=network", error), nullptr);

    // A target whose CCLRules file is missing answers every find with the table's text.
    put("M-BIB", "CCLRules", demo->dir() + "/etc/missing.ccl");
    MessageHeader other = request(clientA, "M-BIB");
    EXPECT_EQ(FARLINK_FindCCL(&other, "3", &set, &hits), SESS_E_TARGET);
    EXPECT_STREQ(other.error_text, "Error reading CCL Table");
    put("M-BIB", "CCLRules", "../etc/farlink.ccl");
}

// One connection per client and target, reused by the client's later requests; the inits and
// connections they cost are read from zebrasrv's log.
TEST_F(Remote, SessionsAreKeptPerClientAndReused) {
    int connections = zebra->count("Session - OK");
    int inits = zebra->count("Init OK");
    int32_t set = 0, hits = 0;
    MessageHeader a = request(clientA);
    ASSERT_EQ(FARLINK_FindCCL(&a, "ti=network", &set, &hits), 0) << a.error_text;
    MessageHeader b = request(clientB);
    ASSERT_EQ(FARLINK_FindCCL(&b, "ti=internet", &set, &hits), 0) << b.error_text;
    EXPECT_EQ(SESS_Count(), 2);
    EXPECT_EQ(zebra->count("Session - OK"), connections + 2);
    MessageHeader again = request(clientA);
    ASSERT_EQ(FARLINK_FindCCL(&again, "ti=workshop", &set, &hits), 0) << again.error_text;
    EXPECT_EQ(SESS_Count(), 2);
    EXPECT_EQ(zebra->count("Session - OK"), connections + 2) << "the first client's own connection";
    // Connecting an open connection again sends no new init.
    EXPECT_EQ(zebra->count("Init OK"), inits + 2);
}

// A session expires Timeout seconds after its own last request: another client's requests
// neither keep it nor refresh it; at exactly Timeout it is kept.
TEST_F(Remote, IdleSessionsCloseAfterTheirOwnTimeout) {
    put("L-BIB", "Timeout", "60");
    clockNow = 1800000000;
    DAT_SetClock(testClock);
    int32_t set = 0, hits = 0;
    MessageHeader a = request(clientA);
    ASSERT_EQ(FARLINK_FindCCL(&a, "ti=network", &set, &hits), 0) << a.error_text;
    int closed = zebra->count("Connection closed by client");
    clockNow += 30;
    MessageHeader b = request(clientB);
    ASSERT_EQ(FARLINK_FindCCL(&b, "ti=internet", &set, &hits), 0) << b.error_text;
    clockNow += 30; // 60 after the first client's request
    ASSERT_EQ(FARLINK_FindCCL(&b, "ti=internet", &set, &hits), 0) << b.error_text;
    EXPECT_EQ(SESS_Count(), 2) << "kept at exactly its Timeout";
    clockNow += 1;
    ASSERT_EQ(FARLINK_FindCCL(&b, "ti=internet", &set, &hits), 0) << b.error_text;
    EXPECT_EQ(SESS_Count(), 1);
    MessageHeader late = request(clientA);
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, 0, REC_EXTERNAL), 0);
    EXPECT_EQ(FARLINK_GetRecord(&late, set * FARLINK_ENTRY_FACTOR + 1, &rec), SESS_E_NOSESSION);
    REC_Free(&rec);
    // zebrasrv's child writes its line when it sees the close.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (zebra->count("Connection closed by client") == closed &&
           std::chrono::steady_clock::now() < until)
        usleep(10000);
    EXPECT_EQ(zebra->count("Connection closed by client"), closed + 1);
    put("L-BIB", "Timeout", "600");
}

// A target that cannot be reached: its error text, cut to the header's 200 characters.
TEST_F(Remote, TargetErrorsAreCutToTheErrorText) {
    std::string target = "tcp:127.0.0.1:" + std::to_string(WIRE_FreePort()) + "/" + std::string(180, 'd');
    put("M-BIB", "Target", target);
    MessageHeader header = request(clientA, "M-BIB");
    int32_t set = 0, hits = 0;
    EXPECT_EQ(FARLINK_FindCCL(&header, "3", &set, &hits), SESS_E_TARGET);
    EXPECT_EQ(std::strlen(header.error_text), static_cast<size_t>(IFC_W_ERROR_TEXT));
    EXPECT_EQ(std::string(header.error_text).rfind(target.substr(0, 40), 0), 0u) << header.error_text;
    EXPECT_EQ(SESS_Count(), 0);
    // A short target's text names it and the library, then the toolkit's message.
    std::string near = "tcp:127.0.0.1:" + std::to_string(WIRE_FreePort()) + "/Default";
    put("M-BIB", "Target", near);
    header = request(clientA, "M-BIB");
    EXPECT_EQ(FARLINK_FindCCL(&header, "3", &set, &hits), SESS_E_TARGET);
    EXPECT_EQ(std::string(header.error_text).rfind(near + " (M-BIB) error: Connect failed (10000)", 0), 0u)
        << header.error_text;
    put("M-BIB", "Target", "tcp:127.0.0.1:" + std::to_string(ztestPort) + "/Default");
}

TEST_F(Remote, PreparedQueriesHaveSingleBlanksAndLowerCase) {
    char text[64] = "  Ti=Network   AND  au=Adam  ";
    EXPECT_STREQ(ZUTI_PrepareQuery(text, sizeof text, "EXTTOQUERY"), "ti=network and au=adam");
    char empty[4] = "";
    EXPECT_STREQ(ZUTI_PrepareQuery(empty, sizeof empty, "EXTTOQUERY"), "");
}

} // namespace
