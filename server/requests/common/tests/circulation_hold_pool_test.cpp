// The hold library's queue questions on the demo pool in process: the next hold an item
// fills, the borrower taking his item, the item filter.
#include <dirent.h>
#include <signal.h>

#include <cstdio>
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
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/result_sets.h"
#include "server/codecs/gen/hold.h"
#include "server/records/rec.h"
#include "server/circulation/ciu.h"
#include "server/circulation/hold.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/services/util/err.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/rdr.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

using deskwire::desk;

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
        // Borrower 2 is the borrower without local records here.
        ASSERT_TRUE(runtime.dropRecords("perms.txt", "BOR    $L 000000002"));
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
               "104 20240331\n208 1\n\n"
               // hold 6: item 2 filled for borrower 2, on the hold shelf until 20240320
               "ITM    $L 000000002\nBOR    $L 000000002\nSUB ZB\n100 B\n105 20240314\n"
               "106 20240320\n207 05\n";
        // Items 4 to 8: title 5 has one of status 01 in collection STACK; title 6 one of 01
        // and then one of 04 (may fill holds, may not be given at once), title 7 the same the
        // other way round.
        std::ofstream(d + "/records/items.txt", std::ios::app)
            << "\nBAR 30001000000004\nBIB 000000005\nSUB ZB\nCOL STACK\nSTA 01\nA95 01\n"
               "120 30001000000004\n105 STACK\n"
               "\nBAR 30001000000005\nBIB 000000006\nSUB ZB\nCOL STACK\nSTA 01\nA95 01\n"
               "120 30001000000005\n105 STACK\n"
               "\nBAR 30001000000006\nBIB 000000006\nSUB ZB\nCOL REF\nSTA 04\nA95 04\n"
               "120 30001000000006\n105 REF\n"
               "\nBAR 30001000000007\nBIB 000000007\nSUB ZB\nCOL REF\nSTA 04\nA95 04\n"
               "120 30001000000007\n105 REF\n"
               "\nBAR 30001000000008\nBIB 000000007\nSUB ZB\nCOL STACK\nSTA 01\nA95 01\n"
               "120 30001000000008\n105 STACK\n";
        {
            std::ifstream in(d + "/data/sublib_params.txt");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string line = "03=LOAN=N,HOLD=N,RENEW=N,RESERVE=N,RECALL=N\n";
            size_t at = text.find(line);
            ASSERT_NE(at, std::string::npos);
            text.insert(at + line.size(), "04=LOAN=Y,HOLD=Y,RENEW=Y,RESERVE=N,RECALL=Y\n");
            std::ofstream(d + "/data/sublib_params.txt") << text;
        }
        // Item 1 is lent to borrower 2 and recalled: due 20240320 before the recall.
        std::ofstream(d + "/records/loans.txt")
            << "ITM    $L 000000001\nBOR    $L 000000002\nSUB ZB\n100 A\n103 20240318\n110 01\n"
               "202 20240310\n203 20240320\n";
        ASSERT_TRUE(runtime.load());
        ASSERT_EQ(runtime.open("L-PAT"), 0);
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

TEST_F(HoldQueue, ItemFilterKeepsTheItemsItAdmits) {
    // Title 6's items: 5 (status 01, STACK) and 6 (status 04, REF).
    struct Row {
        const char *what, *sublibrary, *status, *collection;
        int32_t copy;
        std::vector<int32_t> kept;
    } rows[] = {
        {"no filter", "", "", "", 0, {5, 6}},
        {"an item status", "", "04", "", 0, {6}},
        {"status and collection", "", "01", "STACK", 0, {5}},
        {"a status and a collection of different items", "", "01", "REF", 0, {}},
        {"another sublibrary", "ZW", "", "", 0, {}},
        {"a copy number no item has", "", "", "", 7, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        HOLD_InitRec();
        HoldRecord *h = HOLD_GetRec();
        std::strcpy(h->f210, r.sublibrary);
        std::strcpy(h->f211, r.status);
        std::strcpy(h->f213, r.collection);
        h->f214 = r.copy;
        ResultSet set{};
        ASSERT_EQ(SET_Prepare(&set), 0);
        LST_Put(&set.ids, 5);
        LST_Put(&set.ids, 6);
        EXPECT_EQ(HOLD_FilterItemset(&set), 0);
        EXPECT_EQ(std::vector<int32_t>(set.ids.ids, set.ids.ids + set.ids.count), r.kept);
        SET_Free(&set);
    }
    HOLD_InitRec();
}

TEST_F(HoldQueue, HoldByItsKey) {
    // Title 1's queue: holds 1, 2 and 4 numbered 1 to 3; item 2 (the title's second) has
    // holds 3 and 6.
    struct Row {
        long title, item, sequence;
        int rc;
        long id;
    } rows[] = {{1, 0, 1, 0, 1}, {1, 0, 2, 0, 2}, {1, 0, 3, 0, 4},
                {1, 0, 0, HOLD_E_NOT_FOUND, 0}, {1, 0, 9, HOLD_E_NOT_FOUND, 0},
                {1, 2, 1, 0, 3}, {1, 2, 2, 0, 6}, {1, 2, 3, HOLD_E_NOT_FOUND, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sequence);
        long id = -1;
        EXPECT_EQ(HOLD_GetId(r.title, r.item, r.sequence, nullptr, &id), r.rc);
        EXPECT_EQ(id, r.id);
    }
}

TEST_F(HoldQueue, PickupWithTwoHoldsNeitherFilledDeletesNothing) {
    // Borrower 3 has hold 2 on the title and hold 3 on item 2, neither "B" (and hold 5 on
    // item 1); hold 6 on item 2 is borrower 2's.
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
    WireLogin l = desk();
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

namespace {

std::vector<std::string> printFiles(const std::string &kind) {
    std::vector<std::string> found;
    std::string dir = runtime.dir() + "/run/print";
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strncmp(e->d_name, kind.c_str(), kind.size()) == 0)
                found.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return found;
}

std::string fileText(const std::string &path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(HoldQueue, ReceiptsInOneSecondKeepTheirOwnFiles) {
    // The clock stands still: both storeroom receipts fall in one second.
    PAR_PutParm(COMM.config_set, "Directories", "Print", (runtime.dir() + "/run/print").c_str());
    size_t before = printFiles("storeroomZB.").size();
    ASSERT_EQ(HOLD_StoreroomReceipt(3, 2), 0);
    std::string first = HOLD_LastReceipt();
    ASSERT_EQ(HOLD_StoreroomReceipt(6, 2), 0);
    std::string second = HOLD_LastReceipt();
    EXPECT_NE(first, second);
    EXPECT_EQ(printFiles("storeroomZB.").size(), before + 2);
    EXPECT_EQ(fileText(first).rfind("## - PLAIN", 0), 0u) << fileText(first);
    EXPECT_NE(fileText(first), fileText(second)); // each its own hold (borrowers 3 and 2)
    // A clear-shelf receipt asked only where configured, without ClearShelf: 159, no file.
    UTL_SetFile("HOLDS");
    Record rec{};
    ASSERT_EQ(UTL_ReadRecord(6, &rec), 0);
    size_t cleared = printFiles("clearshelf").size();
    EXPECT_EQ(HOLD_ClearShelfReceipt(&rec, 1), 159);
    EXPECT_EQ(printFiles("clearshelf").size(), cleared);
    EXPECT_EQ(HOLD_ClearShelfReceipt(&rec, 0), 0);
    EXPECT_EQ(printFiles("clearshelf").size(), cleared + 1);
    REC_Free(&rec);
}

TEST_F(HoldQueue, FilledHoldShowsItsHoldPeriod) {
    WireLogin l = desk();
    char body[32];
    std::snprintf(body, sizeof body, "%09d%06d%04d", 1, 2, 2); // hold 6, filled ("B")
    std::string request = WIRE_Header(l, "C0421", "GET") + body;
    std::vector<char> buffer(request.begin(), request.end());
    buffer.resize(4000);
    int32_t length = static_cast<int32_t>(request.size());
    ASSERT_EQ(IFC_C0421(length, buffer.data()), 0);
    EXPECT_STREQ(HOLD_GetRec()->f100, "B");
    EXPECT_STREQ(HOLD_GetRec()->f103, "20240314");
    EXPECT_STREQ(HOLD_GetRec()->f104, "20240320");
}

TEST_F(HoldQueue, HoldListOfATitleAndItsItem) {
    // The holds of title 1 and of its item 2, one line each after the heading; hold 6
    // (borrower 2, priority 05) comes first, the others by record number.
    long count = 0;
    ASSERT_EQ(CIU_CountFind("HOLDS", "TID=1 OR MID=2", &count), 0);
    ASSERT_GE(count, 3);
    DataBuffer text{};
    MEM_DataInit(&text, 20000);
    int lines = 0;
    ASSERT_EQ(HOLD_List(1, 2, &text, &lines, ' '), 0);
    EXPECT_EQ(lines, count + 1);
    std::string all(static_cast<const char *>(text.data), text.length);
    size_t anne = all.find("Smithy"); // borrower 2: hold 6 (and the expired hold 4)
    size_t karl = all.find("Weber");  // borrower 3: holds 2 and 3
    EXPECT_NE(anne, std::string::npos) << all;
    EXPECT_LT(anne, karl) << all;
    MEM_DataFree(&text);
}

// A loopback HTTP listener (python3's http.server) that records each request's method, path
// and body into a file.
struct Listener {
    FILE *pipe = nullptr;
    int port = 0;
    long pid = 0;
    std::string log;
    bool start(const std::string &dir) {
        log = dir + "/sms.log";
        std::string script = dir + "/sms.py";
        std::ofstream(script)
            << "import http.server, os, sys\n"
               "log = sys.argv[1]\n"
               "class H(http.server.BaseHTTPRequestHandler):\n"
               "    def answer(self, body):\n"
               "        with open(log, 'a') as f:\n"
               "            f.write(self.command + ' ' + self.path + ' ' + body + '\\n')\n"
               "        self.send_response(200)\n"
               "        self.send_header('Content-Length', '2')\n"
               "        self.end_headers()\n"
               "        self.wfile.write(b'OK')\n"
               "    def do_GET(self):\n"
               "        self.answer('')\n"
               "    def do_POST(self):\n"
               "        n = int(self.headers.get('Content-Length', 0))\n"
               "        self.answer(self.rfile.read(n).decode('latin-1'))\n"
               "    def log_message(self, *a):\n"
               "        pass\n"
               "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
               "print(s.server_address[1], os.getpid(), flush=True)\n"
               "s.serve_forever()\n";
        pipe = popen(("exec python3 '" + script + "' '" + log + "'").c_str(), "r");
        if (pipe == nullptr) return false;
        return std::fscanf(pipe, "%d %ld", &port, &pid) == 2;
    }
    ~Listener() {
        if (pid > 0) kill(static_cast<pid_t>(pid), SIGTERM);
        if (pipe != nullptr) pclose(pipe);
    }
};

TEST_F(HoldQueue, HoldAvailableMessage) {
    // No gateway: nothing is sent.
    PAR_PutParm(COMM.config_set, "SMSGate", "GateURL", "");
    EXPECT_EQ(HOLD_FilledSMS("+4912345", 6), 0);
    Listener gate;
    ASSERT_TRUE(gate.start(runtime.dir()));
    std::string base = "http://127.0.0.1:" + std::to_string(gate.port);
    PAR_PutParm(COMM.config_set, "SMSGate", "Params", "to=%1&text=%2");
    // A path without "?" and "%s" takes the parameters by POST, one with both by GET.
    PAR_PutParm(COMM.config_set, "SMSGate", "GateURL", (base + "/send").c_str());
    EXPECT_EQ(HOLD_FilledSMS("+4912345", 6), 0);
    PAR_PutParm(COMM.config_set, "SMSGate", "GateURL", (base + "/send?%s").c_str());
    EXPECT_EQ(HOLD_FilledSMS("+4912345", 6), 0);
    PAR_PutParm(COMM.config_set, "SMSGate", "GateURL", "");
    std::string log = fileText(gate.log);
    size_t post = log.find("POST /send to=%2B4912345&text=Your%20hold%20is%20ready");
    size_t get = log.find("GET /send?to=%2B4912345&text=Your%20hold%20is%20ready");
    EXPECT_NE(post, std::string::npos) << log;
    EXPECT_NE(get, std::string::npos) << log;
    EXPECT_LT(post, get) << log;
}

} // namespace

namespace {

TEST_F(HoldQueue, KindOfHoldByPermissionsSettingsAndItemOrder) {
    struct Row {
        const char *what;
        long borrower, title, sequence;
        const char *exact;
        const char *storeroom, *holdAvail; // settings, null for none
        const char *kind;
        bool notGiven; // line 132
    } rows[] = {
        {"both RESERVE permissions", 1, 5, 0, "N", nullptr, nullptr, "S", false},
        {"no RESERVE permission of the borrower", 2, 5, 0, "N", nullptr, nullptr, "V", true},
        {"a storeroom collection", 2, 5, 0, "N", "STACK", nullptr, "S", false},
        {"another storeroom collection", 2, 5, 0, "N", "REF", nullptr, "V", true},
        {"HoldAvail", 2, 5, 0, "N", nullptr, "Y", "S", false},
        {"available, then not to be given", 1, 6, 0, "N", nullptr, nullptr, "V", true},
        {"not to be given, then available", 1, 7, 0, "N", nullptr, nullptr, "S", true},
        {"an exact request for a lent item", 1, 1, 1, "Y", nullptr, nullptr, "M", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.storeroom != nullptr) PAR_PutParm(COMM.config_set, "Circulation", "Storeroom", r.storeroom);
        if (r.holdAvail != nullptr) PAR_PutParm(COMM.config_set, "Circulation", "HoldAvail", r.holdAvail);
        HOLD_InitRec();
        std::strcpy(HOLD_GetRec()->f220, r.exact);
        UTL_OpenErrInfo("C04");
        char name[101] = "", barcode[31] = "", over[2] = "";
        int rc = HOLD_Check(0, r.title, r.sequence, r.borrower, nullptr, nullptr, name, barcode, over);
        EXPECT_TRUE(rc == 0 || rc == 20) << rc;
        EXPECT_STREQ(HOLD_GetRec()->f203, r.kind);
        const std::string &lines = UTL_ErrInfoText();
        EXPECT_EQ(lines.find("may not be given") != std::string::npos, r.notGiven) << lines;
        PAR_DelParm(COMM.config_set, "Circulation", "Storeroom", 1);
        PAR_DelParm(COMM.config_set, "Circulation", "HoldAvail", 1);
        UTL_OpenErrInfo("C04");
    }
}

} // namespace

namespace {

TEST_F(HoldQueue, WebPlacementStoresTheTitleItCarried) {
    // Patron 1, verified for the session, places a hold on title 5 from the web: its free
    // item is assigned at once ("S"); the stored hold keeps the title text of the request.
    C0419Message m;
    IFC_IniC0419(&m);
    m.id = 1;
    m.doc_number = 5;
    HoldRecord *h = HOLD_GetRec();
    std::strcpy(h->f220, "N");
    std::strcpy(h->f103, "20240315");
    std::strcpy(h->f104, "20250314");
    std::strcpy(h->f203, "Wanted title");
    std::vector<char> buffer(40000);
    char *cursor = buffer.data();
    int32_t length = 0;
    IFC_PutC0419(length, cursor, &m, 1);
    MEM_DataFree(&m.error_data);
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.library = "L-PAT";
    l.application = "WWW";
    std::string request = WIRE_Header(l, "C0419", "PUTWWW") +
                          std::string(buffer.data() + IFC_HDR_LEN,
                                      static_cast<size_t>(length) - IFC_HDR_LEN);
    std::vector<char> io(request.begin(), request.end());
    io.resize(40000);
    int32_t size = static_cast<int32_t>(request.size());
    const int32_t endUser = COMM.end_user_id;
    COMM.end_user_id = 1;
    EXPECT_EQ(IFC_C0419(size, io.data()), 0);
    COMM.end_user_id = endUser;
    ResultSet found{};
    ASSERT_EQ(UTL_SetFile("HOLDS"), 0);
    ASSERT_EQ(SET_Prepare(&found), 0);
    ASSERT_GE(FND_Execute("MID=4 AND BID=1", &found), 0);
    ASSERT_EQ(found.ids.count, 1u);
    Record rec{};
    ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(found.ids.ids[0]), &rec), 0);
    SET_Free(&found);
    char status[4] = "", title[64] = "", from[12] = "", held[12] = "";
    RCS_Get(&rec, "100", status, 1);
    RCS_Get(&rec, "203", title, 50);
    RCS_Get(&rec, "103", from, 8);
    RCS_Get(&rec, "105", held, 8);
    long bib = -1;
    if (RCS_GetLong(&rec, "BIB$L", &bib) != 0) bib = 0;
    REC_Free(&rec);
    EXPECT_STREQ(status, "S");
    EXPECT_STREQ(title, "Wanted title");
    EXPECT_STREQ(from, "20240315");
    EXPECT_STREQ(held, "20240315");
    EXPECT_EQ(bib, 0);
}

} // namespace
