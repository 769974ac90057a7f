// Borrower and item look-ups and link counts on the demo pool as the loader builds it, in
// process.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/storage/dbm.h"
#include "server/requests/circulation/req_ciu.h"
#include "server/requests/wire/wire.h"
#include "server/script/record/scr.h"
#include "server/services/sys.h"

namespace {

std::string runtimeDir;
char startDir[4096];

class CirculationPool : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_NE(getcwd(startDir, sizeof startDir), nullptr);
        char t[] = "/tmp/kv_circ_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        runtimeDir = t;
        std::string src = KV_SOURCE_DIR;
        ASSERT_EQ(WIRE_Run("cp -R '" + src + "/demo/.' '" + runtimeDir + "/' && mkdir -p '" +
                           runtimeDir + "/run/tmp' && '" + src + "/scripts/demo-records' '" +
                           runtimeDir + "/records/bib.txt'"),
                  0);
        // A borrower whose barcode holds a double quote.
        std::ofstream more(runtimeDir + "/records/patrons.txt", std::ios::app);
        more << "\nID  Q\"X\nNAM 1  $a Quote $b Q\nTYP 01\nSUB ZB\n";
        more.close();
        ASSERT_EQ(WIRE_Run("cd '" + runtimeDir + "/run' && '" KV_LOADER_PROGRAM "' > ../loader.log"), 0);
        ASSERT_EQ(chdir((runtimeDir + "/run").c_str()), 0);
        SCR_Install();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int ini = SYS_INI("");
        int gen = SYS_GEN("L-PAT", "ENG", 1 | 4);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(ini, 0);
        ASSERT_EQ(gen, 0);
        USR_SetSystemUser();
    }
    static void TearDownTestSuite() {
        SYS_END();
        DBM_CloseAll();
        if (chdir(startDir) != 0) {
        }
        WIRE_Run("rm -rf '" + runtimeDir + "'");
    }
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

} // namespace
