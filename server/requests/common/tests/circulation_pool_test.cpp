// Borrower and item look-ups and link counts on the demo pool as the demo command file builds it, in
// process.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/foundation/storage/dbm.h"
#include "server/dictionary/msg.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/rdr.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/script/record/scr.h"
#include "server/services/sys.h"
#include "server/services/utl.h"

namespace {

DemoRuntime runtime;
std::string runtimeDir;

class CirculationPool : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(runtime.make(KV_SOURCE_DIR, "kv_circ_"));
        // Borrower 2 is the borrower without local records here.
        ASSERT_TRUE(runtime.dropRecords("perms.txt", "BOR    $L 000000002"));
        runtimeDir = runtime.dir();
        // A borrower whose barcode holds a double quote.
        std::ofstream more(runtimeDir + "/records/patrons.txt", std::ios::app);
        more << "\nID  Q\"X\nNAM 1  $a Quote $b Q\nTYP 01\nSUB ZB\n";
        // Two borrowers sharing a barcode; the borrower key tells them apart (5 and 6).
        more << "\nID  20009000000001\nNAM 1  $a Twin $b One\nSUB ZB\n"
             << "\nID  20009000000001\nNAM 1  $a Twin $b Two\nSUB ZB\nMAT 20009000000001\n";
        // Borrowers 7 and 8 of statuses whose grace days are written "+3" and "3".
        more << "\nID  20009000000007\nNAM 1  $a Grace $b Plus\nSUB ZB\n"
             << "\nID  20009000000008\nNAM 1  $a Grace $b Plain\nSUB ZB\n";
        // Borrower 9 gets local records of every kind made for him.
        more << "\nID  20009000000009\nNAM 1  $a Spare $b Test\nSUB ZB\n";
        more.close();
        // Two recalled loans of borrower 1: with the due date before the recall, and without.
        std::ofstream(runtimeDir + "/records/loans.txt")
            << "ITM    $L 000000001\nBOR    $L 000000001\nSUB ZB\n100 A\n103 20240315\n"
               "110 01\n202 20240310\n203 20240320\n\n"
               "ITM    $L 000000002\nBOR    $L 000000001\nSUB ZB\n100 A\n103 20240301\n"
               "110 01\n202 20240305\n\n"
               "ITM    $L 000000003\nBOR    $L 000000001\nSUB ZB\n100 A\n103 20240301\n"
               "110 02\n";
        // Borrower 5 may not use the self-service machines.
        std::ofstream(runtimeDir + "/records/perms.txt", std::ios::app)
            << "\nSUB ZB\nBOR    $L 000000005\n201 01\n202 20991231\n205 N\n210 N\n"
            << "\nSUB ZB\nBOR    $L 000000007\n201 07\n211 N\n"
            << "\nSUB ZB\nBOR    $L 000000008\n201 08\n211 N\n";
        // Limits of statuses of the tests: 3 loans; 4 loans; 2 loans of item status 01; none
        // of item status 01.
        std::ofstream(runtimeDir + "/data/sublib_params.txt", std::ios::app)
            << "\n(LimitZB)\n##07=LOAN=3,HOLD=1\n##08=LOAN=4\n##06=LOAN=10\n0106=LOAN=2\n"
               "0107=LOAN=N\n"
               "(PeriodZB)\n0307=LATE=+3\n0308=LATE=3\n(ItemFinesZB)\n0307=LATE=0.50\n"
               "0308=LATE=0.50\n";
        ASSERT_TRUE(runtime.writeConfig(runtime.config() +
                                        "\n(Circulation)\nForceSelfService = Y\n"));
        ASSERT_TRUE(runtime.load());
        ASSERT_EQ(runtime.open("L-PAT"), 0);
    }
    static void TearDownTestSuite() { runtime.remove(); }
};

TEST_F(CirculationPool, BorrowerKeys) {
    struct Row {
        const char *key;
        int result;
        long id;
    } rows[] = {
        {"2!", 0, 2},
        {"0!", CIU_NO_BORROWER, 0},
        {"!", CIU_NO_BORROWER, 0},
        {"2x!", CIU_NO_BORROWER, 0},
        {"-2!", CIU_NO_BORROWER, 0},
        {"99!", CIU_NO_BORROWER, 0},
        {"", CIU_NO_BORROWER, 0},
        {"20001000000003", 0, 3},
        {"20001000000009", CIU_NO_BORROWER, 0},
        // A quote cannot end the term and add a condition of its own.
        {"20001000000001\" OR BAR=\"20001000000002", CIU_NO_BORROWER, 0},
        {"Q\"X", CIU_NO_BORROWER, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key);
        long id = -1;
        EXPECT_EQ(CIU_FindBen(r.key, &id), r.result);
        EXPECT_EQ(id, r.id);
    }
}

TEST_F(CirculationPool, ItemKeys) {
    struct Row {
        const char *key;
        int result;
        long id;
    } rows[] = {
        {"IDN=2", 0, 2},
        {"2!", 0, 2},
        {"IDN=2x", CIU_E_NOT_FOUND, 0},
        {"x2!", CIU_E_NOT_FOUND, 0},
        {"", CIU_E_NOT_FOUND, 0},
        {"30001000000003", 0, 3},
        {"30001000000099", CIU_E_NOT_FOUND, 0},
        {"30001000000001\" OR BAR=\"30001000000002", CIU_E_NOT_FOUND, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key);
        long id = -1;
        EXPECT_EQ(CIU_FindMexFix(r.key, nullptr, nullptr, &id, nullptr), r.result);
        EXPECT_EQ(id, r.id);
    }
}

TEST_F(CirculationPool, CountsOfHitsAndLinkedRecords) {
    long count = -1;
    EXPECT_EQ(CIU_CountFind("ITEMS", "BAR=30001000000001", &count), 0);
    EXPECT_EQ(count, 1);
    const CiuLimit stack[] = {{"COL", "STACK", 10}, {nullptr, nullptr, 0}};
    const CiuLimit reference[] = {{"COL", "REF", 10}, {nullptr, nullptr, 0}};
    const CiuLimit missing[] = {{"NOT", "X", 10}, {nullptr, nullptr, 0}};
    struct Row {
        const char *what;
        const CiuLimit *filter;
        long count;
    } rows[] = {{"no filter", nullptr, 2}, {"matching", stack, 2}, {"other value", reference, 0},
                {"field absent", missing, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        count = -1;
        EXPECT_EQ(CIU_CountLinked("BIBLS", "ITEMS", 1, r.filter, &count), 0);
        EXPECT_EQ(count, r.count);
    }
    EXPECT_LT(CIU_CountLinked("BIBLS", "NOSUCH", 1, nullptr, &count), 0);
}

time_t march2024() {
    return 1709287200; // 1 March 2024 10:00 UTC
}

// The stored local record's fields as "tag=value" joined by blanks, in record order.
std::string localRecord(long id) {
    EXPECT_EQ(UTL_SetFile("PERMS"), 0);
    Record rec{};
    EXPECT_EQ(REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                       static_cast<uint32_t>(id), &rec, 4000, REC_EXTERNAL),
              0);
    std::string out;
    for (const char *tag : {"SUB", "BOR$L", "201", "202", "204", "205", "206", "207", "208",
                            "209", "210", "211", "213", "214", "218", "219"}) {
        char buf[64];
        if (RCS_Get(&rec, tag, buf, 60) == 0) out += std::string(out.empty() ? "" : " ") + tag + "=" + buf;
    }
    REC_Free(&rec);
    return out;
}

TEST_F(CirculationPool, NewLocalRecordsTakeTheStatusDefaults) {
    DAT_SetClock(march2024);
    struct Row {
        const char *what;
        const char *status;
        const char *expected;
    } rows[] = {
        {"status with a cash limit", "01",
         "SUB=ZB BOR$L=000000009 201=01 202=20250301 204=Y 205=Y 206=N 207=Y 208=N 209=Y "
         "210=Y 211=N 213=N 214=N 218=       20,00 219=Y"},
        {"status without a cash limit", "05",
         "SUB=ZB BOR$L=000000009 201=05 202=00000000 204=Y 205=N 206=N 207=N 208=N 209=N "
         "210=N 211=N 213=N 214=N 218=        0,00 219=N"},
        {"no status", nullptr, "SUB=ZB BOR$L=000000009"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        long local = 0;
        ASSERT_EQ(CIU_NewPerm(9, &local, "ZB", r.status, nullptr), 0);
        EXPECT_GT(local, 0);
        EXPECT_EQ(localRecord(local), r.expected);
    }
    long local = -1;
    EXPECT_EQ(CIU_NewPerm(9, &local, "", "01", nullptr), CIU_E_NO_SUBLIBRARY);
    EXPECT_EQ(local, 0);
    DAT_SetClock(nullptr);
}

// ---- Request utilities on the demo pool ----

TEST_F(CirculationPool, SublibrariesOfTheSublibraryTable) {
    struct Row {
        const char *code;
        int valid;
    } rows[] = {{"ZB", 1}, {"ZW", 1}, {"", 0}, {"Z", 0}, {"ZBX", 0}, {"zb", 0}, {"NAME", 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(UTL_ValidateSublib(r.code), r.valid);
    }
    EXPECT_EQ(UTL_ValidateSublib(nullptr), 0);
}

// Field values of a record, "<none>" when absent.
std::string value(Record *rec, const char *ref) {
    char buf[64] = "";
    return RCS_Get(rec, ref, buf, 60) == 0 ? std::string(buf) : std::string("<none>");
}

TEST_F(CirculationPool, BorrowerWithHisLocalRecord) {
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
    // Borrower 2 has no local record yet: reading him makes one for a valid sublibrary.
    Record rec{};
    long first = 0;
    ASSERT_EQ(UTL_ReadBenPrm(2, nullptr, &rec, &first, "ZB"), 0);
    EXPECT_GT(first, 0);
    EXPECT_EQ(value(&rec, "HSB"), "ZB");
    EXPECT_EQ(value(&rec, "SUB"), "ZB"); // the local record's
    EXPECT_EQ(value(&rec, "BOR$L"), "000000002");
    EXPECT_EQ(value(&rec, "201"), "<none>"); // made without status
    EXPECT_STREQ(COMM.current_file->name, "PAT");
    REC_Free(&rec);

    // The second read finds that record; by key, and for the current sublibrary.
    long again = 0;
    ASSERT_EQ(UTL_ReadBenPrm(0, "20001000000002", &rec, &again, nullptr), 0);
    EXPECT_EQ(again, first);
    REC_Free(&rec);

    // Another sublibrary of the library gets a record of its own; "HOME" takes the
    // borrower's sublibrary and makes it current.
    long west = 0;
    ASSERT_EQ(UTL_ReadBenPrm(2, nullptr, &rec, &west, "ZW"), 0);
    EXPECT_NE(west, first);
    EXPECT_EQ(value(&rec, "SUB"), "ZW");
    REC_Free(&rec);
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZW");
    long home = 0;
    ASSERT_EQ(UTL_ReadBenPrm(2, nullptr, &rec, &home, "HOME"), 0);
    EXPECT_EQ(home, first);
    EXPECT_STREQ(COMM.sublibrary, "ZB");
    REC_Free(&rec);

    // Refusals: an unknown sublibrary makes nothing; an unknown borrower is his read's error.
    long local = -1;
    EXPECT_EQ(UTL_ReadBenPrm(2, nullptr, &rec, &local, "XX"), UTL_NO_LOCAL_RECORD);
    EXPECT_EQ(local, 0);
    EXPECT_STREQ(COMM.current_file->name, "PAT");
    EXPECT_EQ(UTL_ReadBenPrm(0, "20001000000009", &rec, &local, "ZB"), CIU_NO_BORROWER);
    EXPECT_EQ(UTL_ReadBenPrm(99, nullptr, &rec, &local, "ZB"), CIU_E_NOT_FOUND);

    // A second local record of ZB: neither is taken for the borrower's; ZW still reads. With
    // the second one gone, the first is his again.
    long second = 0;
    ASSERT_EQ(CIU_NewPerm(2, &second, "ZB", nullptr, nullptr), 0);
    ASSERT_GT(second, first);
    local = -1;
    EXPECT_EQ(UTL_ReadBenPrm(2, nullptr, &rec, &local, "ZB"), UTL_SEVERAL_LOCAL_RECORDS);
    EXPECT_EQ(local, 0);
    EXPECT_STREQ(COMM.current_file->name, "PAT");
    ASSERT_EQ(UTL_ReadBenPrm(2, nullptr, &rec, &local, "ZW"), 0);
    EXPECT_EQ(local, west);
    REC_Free(&rec);
    ASSERT_EQ(UTL_SetFile("PERMS"), 0);
    ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(second), &rec), 0);
    ASSERT_EQ(UTL_DeleteRecord(&rec), 0);
    REC_Free(&rec);
    ASSERT_EQ(UTL_ReadBenPrm(2, nullptr, &rec, &local, "ZB"), 0);
    EXPECT_EQ(local, first);
    REC_Free(&rec);
}

TEST_F(CirculationPool, TableFormEntries) {
    char out[UTL_TABENTRY_SIZE] = "x";
    EXPECT_EQ(UTL_GetTabentry("ITEM-STATUS", "02", out), 0);
    EXPECT_EQ(std::string(out), GTX_Text("Text", "ON_LOAN"));
    EXPECT_EQ(UTL_GetTabentry("ITEM-STATUS", "99", out), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(UTL_GetTabentry("NO-SUCH-FORM", "02", out), 1);
    EXPECT_STREQ(out, "");
    char small[4];
    EXPECT_EQ(UTL_GetTabentry("ITEM-STATUS", "01", small, sizeof small), 0);
    EXPECT_EQ(std::string(small), std::string(GTX_Text("Text", "ON_SHELF")).substr(0, 3));
}

// The lines of a reply buffer: each line begins with its length in 4 digits.
std::vector<std::string> replyLines(const DataBuffer &buf) {
    std::vector<std::string> out;
    for (uint32_t at = 0; at + 4 <= buf.length;) {
        int n = std::stoi(std::string(buf.data + at, 4));
        if (n <= 0 || at + static_cast<uint32_t>(n) > buf.length) break;
        out.emplace_back(buf.data + at, static_cast<size_t>(n));
        at += static_cast<uint32_t>(n);
    }
    return out;
}

TEST_F(CirculationPool, ErrorInfoFlushedAsReplyLines) {
    DataBuffer buf{};
    int count = 0;
    UTL_OpenErrInfo("C01");
    ASSERT_EQ(UTL_AddErrLine(1, "first"), 0);
    ASSERT_EQ(UTL_AddErrLine(2, "second"), 0);
    std::string text = UTL_ErrInfoText();
    EXPECT_EQ(UTL_FlushErrInfo(&buf, &count, nullptr), 0);
    EXPECT_EQ(count, 2); // a heading and the collection
    std::vector<std::string> lines = replyLines(buf);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find(text), std::string::npos);
    EXPECT_EQ(UTL_ErrInfoPresent(), 0);

    // With lines already in the reply no heading; an empty collection writes nothing.
    UTL_AddErrLine(3, nullptr);
    EXPECT_EQ(UTL_FlushErrInfo(&buf, &count, "DEFAULT-1"), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(replyLines(buf).size(), 3u);
    EXPECT_EQ(UTL_FlushErrInfo(&buf, &count, nullptr), 0);
    EXPECT_EQ(count, 3);

    // Without a buffer, or without the form, the collection is only emptied.
    UTL_AddErrLine(4, nullptr);
    EXPECT_EQ(UTL_FlushErrInfo(nullptr, &count, nullptr), 0);
    EXPECT_EQ(UTL_ErrInfoPresent(), 0);
    UTL_AddErrLine(4, nullptr);
    EXPECT_EQ(UTL_FlushErrInfo(&buf, &count, "NO-SUCH-FORM"), 0);
    EXPECT_EQ(UTL_ErrInfoPresent(), 0);
    EXPECT_EQ(count, 3);
    MEM_DataFree(&buf);
}

TEST_F(CirculationPool, LineNumberWithoutALinkedRecord) {
    IdList list{};
    LST_Put(&list, 7);
    int line = 0;
    // Title 1's first item (record 1) is not in the list: line 1; its second item (record
    // 2) is the list's second entry.
    EXPECT_EQ(UTL_SetLineNumber(1, 1, nullptr, "ITEMS", &list, &line), 1);
    EXPECT_EQ(line, 1);
    // Title 1 has no item of sequence 9: nothing is found, line 1.
    EXPECT_EQ(UTL_SetLineNumber(1, 9, nullptr, "ITEMS", &list, &line), 0);
    EXPECT_EQ(line, 1);
    LST_Put(&list, 2);
    EXPECT_EQ(UTL_SetLineNumber(1, 2, nullptr, "ITEMS", &list, &line), 2);
    EXPECT_EQ(line, 2);
    line = 0;
    EXPECT_EQ(UTL_SetLineNumber(1, 1, "NOSUCH", "ITEMS", nullptr, &line), 0);
    EXPECT_EQ(line, 1);
    LST_Free(&list);
}

// ---- Local records, activity dates, recalls ----

TEST_F(CirculationPool, SharedBarcodeFallsToTheBorrowerKey) {
    long id = -1;
    EXPECT_EQ(CIU_FindBen("20009000000001", &id), 0);
    EXPECT_EQ(id, 6);
    EXPECT_EQ(CIU_FindBen("S-4711", &id), 0); // the borrower key alone
    EXPECT_EQ(id, 3);
}

TEST_F(CirculationPool, DemoLocalRecordsAndAddresses) {
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
    Record rec{};
    long local = 0;
    ASSERT_EQ(UTL_ReadBenPrm(3, nullptr, &rec, &local, nullptr), 0) << runtimeDir;
    EXPECT_EQ(value(&rec, "201"), "02");
    EXPECT_EQ(value(&rec, "218"), "       50,00");
    EXPECT_EQ(value(&rec, "100"), "20001000000003");
    REC_Free(&rec);
    const char *email = nullptr;
    char language[5] = "";
    EXPECT_EQ(CIU_GetMailAddress(1, &email, language), 0);
    ASSERT_NE(email, nullptr);
    EXPECT_STREQ(email, "john.smith@mail.invalid");
    EXPECT_STREQ(language, "ENG");
    ASSERT_NE(CIU_GetMobile(), nullptr);
    EXPECT_STREQ(CIU_GetMobile(), "+44 7700 900001");
    EXPECT_EQ(CIU_GetMailAddress(3, &email, language), 0);
    EXPECT_STREQ(language, "GER");
    EXPECT_EQ(CIU_GetMobile(), nullptr);
    EXPECT_EQ(CIU_GetMailAddress(4, &email, language), CIU_E_NOT_FOUND); // no address
}

// The local record of borrower and sublibrary: its fields as localRecord gives them.
std::string localOf(long borrower, const char *sublibrary) {
    EXPECT_EQ(UTL_SetFile("PERMS"), 0);
    IdList ids{};
    ACC_GetSub(COMM.current_file, "USERS", static_cast<uint32_t>(borrower), sublibrary, &ids);
    std::string out = ids.count == 1 ? localRecord(ids.ids[0]) : "count " + std::to_string(ids.count);
    LST_Free(&ids);
    return out;
}

TEST_F(CirculationPool, LocalRecordsOfEverySublibrary) {
    DAT_SetClock(march2024);
    EXPECT_EQ(localOf(4, "ZB"), "count 0");
    ASSERT_EQ(CIU_CreatePerms(4, "ZW", "01", nullptr), 0);
    // The named sublibrary gets the status and its defaults; the others only the link.
    EXPECT_EQ(localOf(4, "ZB"), "SUB=ZB BOR$L=000000004");
    EXPECT_EQ(localOf(4, "ZW").substr(0, 41), "SUB=ZW BOR$L=000000004 201=01 202=0000000");
    DAT_SetClock(nullptr);
}

TEST_F(CirculationPool, LastActivityDateOnTheLocalRecord) {
    DAT_SetClock(march2024);
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
    auto stamp = [](long borrower) {
        EXPECT_EQ(UTL_SetFile("USERS"), 0);
        Record rec{};
        long local = 0;
        EXPECT_EQ(UTL_ReadBenPrm(borrower, nullptr, &rec, &local, "ZB"), 0);
        std::string v = value(&rec, "212");
        REC_Free(&rec);
        return v;
    };
    struct Row {
        const char *what;
        const char *date; // null: none given
        const char *stored;
        const char *cut;
    } rows[] = {
        {"a valid date", "20250102", "20250102", "20250102"},
        {"no date: today", nullptr, "20240301", nullptr},
        {"an invalid date: today", "20251341", "20240301", "20251341"},
        {"cut to ten characters", "2025010299999", "20240301", "2025010299"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(UTL_SetFile("ITEMS"), 0);
        char date[32] = "";
        if (r.date != nullptr) std::snprintf(date, sizeof date, "%s", r.date);
        EXPECT_EQ(CIU_LastActivityDate(3, nullptr, r.date != nullptr ? date : nullptr), 0);
        EXPECT_STREQ(COMM.current_file->name, "ITM"); // the caller's file again
        if (r.cut != nullptr) EXPECT_STREQ(date, r.cut);
        EXPECT_EQ(stamp(3), r.stored);
    }
    // A borrower without local record gets one on the way.
    EXPECT_EQ(localOf(6, "ZB"), "count 0");
    EXPECT_EQ(CIU_LastActivityDate(6, "ZB", nullptr), 0);
    EXPECT_EQ(stamp(6), "20240301");
    DAT_SetClock(nullptr);
}

TEST_F(CirculationPool, RecallTakenBack) {
    auto loan = [](long id) {
        EXPECT_EQ(UTL_SetFile("LOANS"), 0);
        Record rec{};
        EXPECT_EQ(REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                           static_cast<uint32_t>(id), &rec, 4000, REC_EXTERNAL),
                  0);
        std::string out = "103=" + value(&rec, "103") + " 202=" + value(&rec, "202") +
                          " 203=" + value(&rec, "203");
        REC_Free(&rec);
        return out;
    };
    ASSERT_EQ(loan(1), "103=20240315 202=20240310 203=20240320") << runtimeDir;
    EXPECT_EQ(CIU_ResetRecall(1), 0);
    EXPECT_EQ(loan(1), "103=20240320 202=<none> 203=<none>");
    EXPECT_EQ(CIU_ResetRecall(2), 0);
    EXPECT_EQ(loan(2), "103=20240301 202=<none> 203=<none>");
    EXPECT_EQ(CIU_ResetRecall(99), CIU_E_NOT_FOUND);
}

// ---- Borrower checks, limits and blocks ----

TEST_F(CirculationPool, SelfServiceChecks) {
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZW");
    struct Row {
        const char *what;
        long borrower;
        int kind;
        unsigned lines;
        const char *text; // in the second line
    } rows[] = {
        {"return allowed", 3, CIU_CHECK_SELF_RETURN, 0, nullptr},
        {"return refused", 5, CIU_CHECK_SELF_RETURN, 2, "Self-service returns are not allowed"},
        {"loan allowed, forced: nothing else", 3, CIU_CHECK_SELF_LOAN, 0, nullptr},
        {"loan refused, forced", 5, CIU_CHECK_SELF_LOAN, 2, "Self-service loans are not allowed"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        DataBuffer lines{};
        unsigned count = 99;
        char override[2] = "?";
        EXPECT_EQ(CIU_CheckBen(r.borrower, r.kind, override, nullptr, &count, &lines), 0);
        EXPECT_EQ(count, r.lines);
        std::vector<std::string> got = replyLines(lines);
        EXPECT_EQ(got.size(), r.lines) << (got.size() > 1 ? got[1] : "");
        if (r.text != nullptr && got.size() > 1) {
            EXPECT_NE(got[1].find(r.text), std::string::npos) << got[1];
            EXPECT_EQ(got[1].find("overdue"), std::string::npos); // no other check ran
        }
        // The borrower's home sublibrary is the request's now.
        EXPECT_STREQ(COMM.sublibrary, "ZB");
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZW");
        MEM_DataFree(&lines);
    }
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
    DataBuffer lines{};
    unsigned count = 0;
    EXPECT_EQ(CIU_CheckBen(0, CIU_CHECK_LOAN, nullptr, nullptr, &count, &lines), CIU_E_NOT_FOUND);
    EXPECT_EQ(lines.length, 0u);
    MEM_DataFree(&lines);
}

TEST_F(CirculationPool, LoanLimits) {
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
    struct Row {
        const char *what;
        const char *status;
        const char *itemStatus;
        const char *line; // null: none
    } rows[] = {
        {"3 loans against a limit of 3", "07", nullptr, "Loan limit reached: 3(3)"},
        {"3 loans against a limit of 4", "08", nullptr, nullptr},
        {"2 loans of the item status against 2", "06", "01", "item status reached: 2(2)"},
        {"loans of the item status not allowed", "07", "01", "Loans are not allowed"},
        {"no borrower status", "", "01", nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        UTL_OpenErrInfo("C04");
        EXPECT_EQ(CIU_CheckUserLimit(0, 1, r.status, r.itemStatus, "ZB"), 0);
        const std::string &text = UTL_ErrInfoText();
        if (r.line == nullptr) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text.find(r.line), std::string::npos) << text;
        }
    }
    UTL_OpenErrInfo("C04");
    EXPECT_EQ(CIU_CheckUserLimit(1, 1, "07", nullptr, "ZB"), 0); // holds: none counted
    EXPECT_EQ(UTL_ErrInfoText(), "");
}

TEST_F(CirculationPool, BlockSlots) {
    auto slots = []() {
        Record rec{};
        EXPECT_EQ(UTL_ReadBen(3, nullptr, &rec), 0);
        std::string out;
        for (const char *tag : {"112", "113", "114", "115", "116", "117"})
            out += value(&rec, tag) + "|";
        REC_Free(&rec);
        return out;
    };
    auto withRecord = [](auto fn) {
        Record rec{};
        EXPECT_EQ(UTL_ReadBen(3, nullptr, &rec), 0);
        int rc = fn(&rec);
        REC_Free(&rec);
        return rc;
    };
    const std::string none = "<none>|<none>|<none>|<none>|<none>|<none>|";
    ASSERT_EQ(slots(), none);
    EXPECT_EQ(withRecord([](Record *r) { return CIU_AskBlocking(r, 0); }), 1); // empty slots
    EXPECT_EQ(withRecord([](Record *r) { return CIU_SetBlocking(r, 2, "Card lost"); }), 0);
    EXPECT_EQ(withRecord([](Record *r) { return CIU_SetBlocking(r, 4, nullptr); }), 0);
    EXPECT_EQ(slots(), "2|Card lost|4|<none>|<none>|<none>|");
    EXPECT_EQ(withRecord([](Record *r) { return CIU_SetBlocking(r, 4, "again"); }), 0);
    EXPECT_EQ(slots(), "2|Card lost|4|<none>|<none>|<none>|");
    EXPECT_EQ(withRecord([](Record *r) { return CIU_AskBlocking(r, 4); }), 1);
    EXPECT_EQ(withRecord([](Record *r) { return CIU_SetBlocking(r, 7, "seven"); }), 0);
    EXPECT_EQ(withRecord([](Record *r) { return CIU_SetBlocking(r, 8, "no room"); }), 0);
    EXPECT_EQ(slots(), "2|Card lost|4|<none>|7|seven|");
    EXPECT_EQ(withRecord([](Record *r) { return CIU_AskBlocking(r, 8); }), 0);
    EXPECT_EQ(withRecord([](Record *r) { return CIU_ReleaseBlocking(r, 9); }), 0);
    EXPECT_EQ(withRecord([](Record *r) { return CIU_ReleaseBlocking(r, 4); }), 0);
    EXPECT_EQ(slots(), "2|Card lost|<none>|<none>|7|seven|");
    EXPECT_EQ(withRecord([](Record *r) { return CIU_ReleaseBlocking(r, 2); }), 0);
    EXPECT_EQ(withRecord([](Record *r) { return CIU_ReleaseBlocking(r, 7); }), 0);
    EXPECT_EQ(slots(), none);
}

// ---- The cash library ----

// The fields of a cash transaction, "tag=value" joined by blanks.
std::string cash(long id) {
    EXPECT_EQ(UTL_SetFile("CASHT"), 0);
    Record rec{};
    EXPECT_EQ(REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                       static_cast<uint32_t>(id), &rec, 4000, REC_EXTERNAL),
              0);
    std::string out;
    for (const char *tag : {"101", "110", "200", "201", "202", "205", "209", "SUB", "BOR$L"})
        out += std::string(out.empty() ? "" : " ") + tag + "=" + value(&rec, tag);
    REC_Free(&rec);
    return out;
}

// The borrower's transactions, oldest first.
std::vector<long> transactions(long borrower) {
    IdList list{};
    EXPECT_EQ(CSH_GetList(borrower, &list), 0);
    std::vector<long> out(list.ids, list.ids + list.count);
    LST_Free(&list);
    return out;
}

// The borrower's newest transaction (the highest record number).
long newest(long borrower) {
    std::vector<long> t = transactions(borrower);
    return t.empty() ? 0 : *std::max_element(t.begin(), t.end());
}

CshCents balance(long borrower) {
    CshCents b = -1;
    EXPECT_EQ(CSH_Balance(borrower, &b, nullptr), 0);
    return b;
}

bool blocked(long borrower) {
    Record rec{};
    EXPECT_EQ(UTL_ReadBen(borrower, nullptr, &rec), 0);
    int b = CIU_AskBlocking(&rec, CIU_BLOCK_CASH_LIMIT);
    REC_Free(&rec);
    return b == 1;
}

int book(long borrower, CshCents amount, const char *indicator) {
    CashEntry e;
    CSH_Init(&e);
    e.borrower = borrower;
    e.amount = amount;
    e.type = CSH_CodeLookup(indicator[0] == 'C' ? "CREDIT" : "NOSUCH");
    std::snprintf(e.indicator, sizeof e.indicator, "%s", indicator);
    return CSH_AddRecord(&e);
}

TEST_F(CirculationPool, FinesFeesBalanceAndTheCashLimit) {
    DAT_SetClock(march2024); // Friday 1 March 2024; Sundays closed
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
    // The demo's open late fee of 1,00.
    ASSERT_EQ(transactions(1).size(), 1u);
    EXPECT_EQ(balance(1), 100);
    // Due Friday, back Tuesday: Saturday, Monday and Tuesday are open, 3 x 0.20.
    ASSERT_EQ(CSH_DelayCharge(1, 1, "01", "20240301", "20240305"), 0);
    std::vector<long> list = transactions(1);
    ASSERT_EQ(list.size(), 2u);
    std::string user = COMM.current_user != nullptr ? COMM.current_user->name : "";
    EXPECT_EQ(cash(newest(1)), "101=20240301 110=O 200=0014 201=D 202=        0,60 205=" + user +
                                 " 209=Overdue fine SUB=ZB BOR$L=000000001");
    EXPECT_EQ(balance(1), 160);
    // Nothing is due for a return on time, without due date or with an invalid date.
    EXPECT_EQ(CSH_DelayCharge(1, 1, "01", "20240301", "20240301"), 0);
    EXPECT_EQ(CSH_DelayCharge(1, 1, "01", "00000000", "20240305"), 0);
    EXPECT_EQ(CSH_DelayCharge(1, 1, "01", "20240230", "20240305"), 0);
    EXPECT_EQ(transactions(1).size(), 2u);

    // The card fee of status 01, then debts up to the limit of 20,00: block 4.
    ASSERT_EQ(CSH_BorCharge(1, "CARD"), 0);
    EXPECT_EQ(balance(1), 660);
    EXPECT_FALSE(blocked(1));
    ASSERT_EQ(book(1, 1340, "D"), 0);
    std::string fee = cash(newest(1));
    EXPECT_NE(fee.find("200=0000 201=D 202=       13,40"), std::string::npos) << fee;
    EXPECT_NE(fee.find("209=Fee "), std::string::npos) << fee;
    EXPECT_EQ(CSH_CheckLimit(1), 0);
    EXPECT_EQ(balance(1), 2000);
    EXPECT_TRUE(blocked(1));
    // 19,99 releases it.
    ASSERT_EQ(book(1, 1, "C"), 0);
    EXPECT_EQ(CSH_CheckLimit(1), 0);
    EXPECT_FALSE(blocked(1));
    // A credit balance leaves the block as it is through the limit check and releases it
    // through the delinquency check.
    EXPECT_EQ(CSH_CheckBorDelinq(1, 2000), 0);
    EXPECT_TRUE(blocked(1));
    ASSERT_EQ(book(1, 3000, "C"), 0);
    EXPECT_EQ(CSH_CheckLimit(1), 0);
    EXPECT_TRUE(blocked(1));
    CshCents b = 0;
    char indicator[2] = "";
    ASSERT_EQ(CSH_Balance(1, &b, indicator), 0);
    EXPECT_EQ(b, 1001);
    EXPECT_STREQ(indicator, "C");
    EXPECT_EQ(CSH_CheckBorDelinq(1, -1001), 0);
    EXPECT_FALSE(blocked(1));

    // Filters: the open credits, newest first, and the sum of the open credits.
    IdList all{}, credits{};
    ASSERT_EQ(CSH_GetList(1, &all), 0);
    ASSERT_EQ(all.count, 6u);
    CshCents sum = 0;
    ASSERT_EQ(CSH_FilterList(&all, &credits, 'O', 'C', &sum), 0);
    EXPECT_EQ(sum, -3001);
    ASSERT_EQ(credits.count, 2u);
    // The two credits, booked last, in the reverse of the link list's order.
    std::vector<long> ids(all.ids, all.ids + all.count);
    std::sort(ids.begin(), ids.end());
    auto at = [&](long id) { return std::find(all.ids, all.ids + all.count, id) - all.ids; };
    EXPECT_EQ(std::min(credits.ids[0], credits.ids[1]), ids[4]);
    EXPECT_EQ(std::max(credits.ids[0], credits.ids[1]), ids[5]);
    EXPECT_GT(at(credits.ids[0]), at(credits.ids[1]));
    ASSERT_EQ(CSH_FilterList(&all, &credits, 'C', 0, &sum), 0);
    EXPECT_EQ(credits.count, 0u); // nothing cleared yet; the balance counts all open ones
    EXPECT_EQ(sum, -1001);
    CashStatusTotals credit{}, debit{};
    EXPECT_EQ(CSH_Summarize(&all, &credit, &debit), 0);
    EXPECT_EQ(debit.open, 2000);
    EXPECT_EQ(credit.open, 3001);
    EXPECT_EQ(debit.waived + debit.cleared + credit.waived + credit.cleared, 0);
    LST_Free(&all);
    LST_Free(&credits);
    DAT_SetClock(nullptr);
}

TEST_F(CirculationPool, GraceDaysExemptBorrowersAndItemFees) {
    DAT_SetClock(march2024);
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
    // Monday to Saturday: 5 open days, 3 of grace ("+3" and "3" alike), 2 x 0.50.
    for (long borrower : {7L, 8L}) {
        SCOPED_TRACE(borrower);
        ASSERT_EQ(CSH_DelayCharge(borrower, 1, "03", "20240226", "20240302"), 0);
        EXPECT_EQ(balance(borrower), 100);
        // Three open days late are all grace.
        ASSERT_EQ(CSH_DelayCharge(borrower, 1, "03", "20240226", "20240229"), 0);
        EXPECT_EQ(transactions(borrower).size(), 1u);
    }
    // Borrower 3 is exempt from overdue fines but pays for a lost item.
    ASSERT_EQ(CSH_DelayCharge(3, 1, "02", "20240101", "20240301"), 0);
    EXPECT_EQ(transactions(3).size(), 0u);
    ASSERT_EQ(CSH_ItemCharge(3, 1, "02", "LOST"), 0);
    ASSERT_EQ(transactions(3).size(), 1u);
    std::string lost = cash(transactions(3)[0]);
    EXPECT_NE(lost.find("200=0005 201=D 202=       40,00"), std::string::npos) << lost;
    EXPECT_NE(lost.find("209=Lost item (" + std::string(GTX_Text("Text", "ON_LOAN")) + ")"),
              std::string::npos)
        << lost;
    EXPECT_FALSE(blocked(3)); // below his limit of 50,00
    // A fee the tables do not name books nothing.
    EXPECT_EQ(CSH_BorCharge(3, "NOSUCH"), 0);
    EXPECT_EQ(CSH_ItemCharge(3, 1, "02", "NOSUCH"), 0);
    EXPECT_EQ(transactions(3).size(), 1u);
    // An unknown borrower is his read's error; nothing is booked.
    EXPECT_EQ(CSH_BorCharge(99, "CARD"), CIU_E_NOT_FOUND);
    DAT_SetClock(nullptr);
}

TEST_F(CirculationPool, EmptyDisplayOfARecord) {
    // A record the display form writes nothing for: an empty text, not a fault.
    ASSERT_EQ(UTL_SetFile("USERS"), 0);
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, 4000, REC_EXTERNAL), 0);
    char out[64] = "x";
    EXPECT_EQ(UTL_BarInfo(&rec, out, sizeof out - 1), 0);
    EXPECT_STREQ(out, "");
    REC_Free(&rec);
}

} // namespace
