// Access operations: ids and their limit, missing keys by open mode, positioning and steps
// (walks either way over many blocks against a model), locks, counting, emptying (one walk, progress lines, ids afterwards, sub files) and
// dropping files, and the commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

namespace fs = std::filesystem;

constexpr int RECS = 30; // record file, key 4, 8 bytes inline
constexpr int LIST = 31; // list file
constexpr int MAIN = 32; // main record file with two sub files
constexpr int SUB1 = 33;
constexpr int SUB2 = 34;

class AccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-access-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        open('U');
        ASSERT_EQ(DBM_CreateFile("LIB", RECS, 'R', 4, 8, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", LIST, 'L', 4, 8, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_CreateMainFile("LIB", MAIN, 'R', 4, 0, 'F'), 0);
        ASSERT_EQ(DBM_CreateSubFile("LIB", SUB1, 'D', MAIN, 8, 1000, ' '), 0);
        ASSERT_EQ(DBM_CreateSubFile("LIB", SUB2, 'D', MAIN, 8, 1000, ' '), 0);
    }
    void TearDown() override {
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    void open(char mode) { ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), mode, ' '), 0); }
    void reopen(char mode) {
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        open(mode);
    }
    std::string dir, path;
};

struct Key {
    uint8_t b[4];
    DbmDatum d{4, b};
    explicit Key(uint32_t id) { MEM_PutFW(b, static_cast<int32_t>(id)); }
    uint32_t id() const { return static_cast<uint32_t>(MEM_GetFW(b)); }
};

int put(int file, uint32_t id, const std::string &data, char op = 'W') {
    Key k(id);
    DbmDatum d{static_cast<uint32_t>(data.size()),
               reinterpret_cast<uint8_t *>(const_cast<char *>(data.data()))};
    return op == 'U' ? DBM_Update("LIB", file, &k.d, &d) : DBM_Insert("LIB", file, &k.d, &d);
}

std::string get(int file, uint32_t id, int *rc) {
    Key k(id);
    uint8_t buf[2000];
    DbmDatum d{sizeof buf, buf};
    *rc = DBM_Read("LIB", file, &k.d, &d, nullptr);
    return std::string(reinterpret_cast<char *>(buf), *rc == 0 ? d.length : 0);
}

TEST_F(AccessTest, IdsAndTheirLimit) {
    int32_t id = -1;
    ASSERT_EQ(DBM_ResetId("LIB", RECS), 0);
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 0);
    ASSERT_EQ(put(RECS, 16777214, "x"), 0); // LAST follows the key
    ASSERT_EQ(DBM_NewId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 16777215);
    EXPECT_EQ(DBM_NewId("LIB", RECS, &id), -225);
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 16777215);
    EXPECT_EQ(put(RECS, 16777216, "x"), -234); // beyond the id limit
    EXPECT_EQ(put(RECS, 0xFFFFFFF0u, "x"), -234);
    ASSERT_EQ(DBM_ResetId("LIB", RECS), 0);
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 16777214);
    reopen('U'); // LAST reached the disk
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 16777214);
    // A sub file's ids are its main file's.
    ASSERT_EQ(DBM_NewId("LIB", SUB1, &id), 0);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(DBM_NewId("LIB", MAIN, &id), 0);
    EXPECT_EQ(id, 2);
}

TEST_F(AccessTest, MissingKeysByMode) {
    struct Row {
        char mode;
        int update, erase, listDel;
    } rows[] = {{'U', 1, 1, 1}, {'C', 1, 1, 1}, {'I', 1, 1, 1}, {'R', 0, 0, 0}};
    uint32_t id = 10;
    for (const Row &r : rows) {
        reopen(r.mode);
        ++id;
        EXPECT_EQ(put(RECS, id, "new", 'U'), r.update) << r.mode;
        int rc = 0;
        EXPECT_EQ(get(RECS, id, &rc), r.update == 0 ? "new" : "");
        EXPECT_EQ(rc, r.update == 0 ? 0 : 1);
        Key k(id + 100);
        EXPECT_EQ(DBM_Delete("LIB", RECS, &k.d), r.erase);
        Key v(5);
        EXPECT_EQ(DBM_ListDel("LIB", LIST, &k.d, &v.d), r.listDel);
    }
    // Mode 'I' reads only.
    reopen('I');
    EXPECT_EQ(put(RECS, 99, "x"), -213);
    int rc = 0;
    get(RECS, 99, &rc);
    EXPECT_EQ(rc, 1);
}

TEST_F(AccessTest, PositioningAndSteps) {
    for (uint32_t id : {20u, 10u, 30u})
        ASSERT_EQ(put(RECS, id, "r" + std::to_string(id)), 0);
    // A null key: 1 and no log line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(DBM_Read("LIB", RECS, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Key k(15);
    DbmCursor cur{};
    uint8_t buf[100];
    DbmDatum d{sizeof buf, buf};
    ASSERT_EQ(DBM_Set("LIB", RECS, &k.d, &cur, &d, nullptr), 0);
    EXPECT_EQ(k.id(), 20u); // the next greater key, written back
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), d.length), "r20");
    ASSERT_EQ(DBM_Previous("LIB", RECS, &k.d, &cur, nullptr, nullptr), 0);
    EXPECT_EQ(k.id(), 10u) << "the cursor stands on the entry found: a step back leaves it";
    EXPECT_EQ(DBM_Previous("LIB", RECS, &k.d, &cur, nullptr, nullptr), 3);
    ASSERT_EQ(DBM_Get("LIB", RECS, &k.d, &cur, nullptr, nullptr), 0);
    EXPECT_EQ(k.id(), 10u) << "off the front, a step forward gives the first entry";
    Key k2(20);
    ASSERT_EQ(DBM_Set("LIB", RECS, &k2.d, &cur, nullptr, nullptr), 0);
    ASSERT_EQ(DBM_Get("LIB", RECS, &k2.d, &cur, nullptr, nullptr), 0);
    EXPECT_EQ(k2.id(), 30u);
    EXPECT_EQ(DBM_Get("LIB", RECS, &k2.d, &cur, nullptr, nullptr), 3);
    EXPECT_EQ(cur.block, 0);
    EXPECT_EQ(DBM_Get("LIB", RECS, &k2.d, &cur, nullptr, nullptr), -231);
    Key k3(31);
    EXPECT_EQ(DBM_Set("LIB", RECS, &k3.d, &cur, nullptr, nullptr), 3);
    int32_t len = 0;
    Key k4(30);
    ASSERT_EQ(DBM_GetLength("LIB", RECS, &k4.d, &len), 0);
    EXPECT_EQ(len, 3);
    int32_t n = 0;
    ASSERT_EQ(DBM_Count("LIB", RECS, &n), 0);
    EXPECT_EQ(n, 3);
}

// A walk of steps either way from a positioning, over an index of many blocks with gaps left
// by deletes, meets the model's neighbours: each step goes to the entry next to the one the
// cursor stands on, in both directions and after a change of direction.
TEST_F(AccessTest, StepsEitherWayFromAPositioningMeetTheNeighbours) {
    std::vector<uint32_t> model;
    for (uint32_t id = 10; id < 6000; id += 3) {
        ASSERT_EQ(put(RECS, id, "r"), 0);
        model.push_back(id);
    }
    for (size_t i = 0; i < model.size(); i += 7) {
        Key k(model[i]);
        ASSERT_EQ(DBM_Delete("LIB", RECS, &k.d), 0);
    }
    for (size_t i = 0; i < model.size(); i += 7) model[i] = 0;
    std::erase(model, 0u);
    uint32_t seed = 12345;
    auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int walk = 0; walk < 200; ++walk) {
        const uint32_t start = rnd() % 6100;
        Key k(start);
        DbmCursor cur{};
        auto at = std::lower_bound(model.begin(), model.end(), start);
        int rc = DBM_Set("LIB", RECS, &k.d, &cur, nullptr, nullptr);
        if (at == model.end()) {
            EXPECT_EQ(rc, 3) << start;
            continue;
        }
        ASSERT_EQ(rc, 0) << start;
        ASSERT_EQ(k.id(), *at);
        long pos = at - model.begin(); // the model's entry the cursor stands on
        for (int s = 0; s < 40; ++s) {
            const bool forward = rnd() % 3 == 0;
            rc = forward ? DBM_Get("LIB", RECS, &k.d, &cur, nullptr, nullptr)
                         : DBM_Previous("LIB", RECS, &k.d, &cur, nullptr, nullptr);
            const long want = forward ? pos + 1 : pos - 1;
            if (want < 0 || want >= long(model.size())) {
                ASSERT_EQ(rc, 3) << "walk " << walk << " step " << s;
                if (forward) break;
                pos = -1; // in front of the first entry
                continue;
            }
            ASSERT_EQ(rc, 0) << "walk " << walk << " step " << s;
            ASSERT_EQ(k.id(), model[want]) << "walk " << walk << " step " << s;
            pos = want;
        }
    }
}

TEST_F(AccessTest, Locks) {
    struct Row {
        const char *op;
        int32_t owner;
        int rc;
    } rows[] = {{"lock", 7, 0},   {"lock", 7, 0},      {"lock", 8, -230}, {"test", 8, -230},
                {"test", 7, 0},   {"unlock", 8, -230}, {"unlock", 0, 0},  {"lock", 8, 0},
                {"unlock", 8, 0}, {"test", 9, 0}};
    for (const Row &r : rows) {
        int rc = std::strcmp(r.op, "lock") == 0     ? DBM_Lock("LIB", RECS, r.owner)
                 : std::strcmp(r.op, "unlock") == 0 ? DBM_Unlock("LIB", RECS, r.owner)
                                                    : DBM_TestLock("LIB", RECS, r.owner);
        EXPECT_EQ(rc, r.rc) << r.op << " " << r.owner;
    }
    EXPECT_EQ(DBM_Lock("LIB", 999, 1), -204);
    EXPECT_EQ(DBM_Lock("XX", RECS, 1), -203);
}

TEST_F(AccessTest, DeleteFileOneWalkAndIds) {
    for (uint32_t id = 1; id <= 2500; ++id)
        ASSERT_EQ(put(RECS, id, std::string(id % 7 == 0 ? 300 : 5, 'a' + id % 26)), 0);
    // The first leaf's last key survives the delete as an empty separator.
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", RECS, &sel), 0);
    uint8_t kb[4] = {};
    DbmKeyPath p{};
    p.key = kb;
    ASSERT_EQ(DBM_IndexFirst(&sel, &p), 0);
    DbmBlockBuffer *leaf = nullptr;
    ASSERT_EQ(DBM_BufGet('I', sel.pool, sel.index, 1, p.block[0], &leaf), 0);
    uint32_t separator = static_cast<uint32_t>(
        MEM_GetFW(leaf->content() + (leaf->count - 1) * (4 + sel.index->entryLen)));
    ASSERT_GT(separator, 1u);
    ASSERT_LT(separator, 2500u);

    DbmCounters before{}, after{};
    ASSERT_EQ(DBM_PoolCounters("LIB", &before), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(DBM_DeleteFile("LIB", RECS), 0);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(DBM_PoolCounters("LIB", &after), 0);
    for (const char *line :
         {"DBM: DELETE FILE=030 COUNT=0001000", "DBM: DELETE FILE=030 COUNT=0002000",
          "DBM: DELETE FILE=030 COUNT=0002500"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // One walk: a few buffer requests per key, not a search from the first entry each time.
    EXPECT_LT(after.requests - before.requests, 2500u * 4);
    int32_t id = 0, n = -1;
    ASSERT_EQ(DBM_Count("LIB", RECS, &n), 0);
    EXPECT_EQ(n, 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.unreachable, 0);
    EXPECT_EQ(rep.dataBlocks, 0);
    ASSERT_EQ(DBM_NewId("LIB", RECS, &id), 0);
    EXPECT_EQ(id, 1);
    // Re-inserting the separator's id raises LAST, so no id in use is issued again.
    ASSERT_EQ(put(RECS, separator, "back"), 0);
    ASSERT_EQ(DBM_LastId("LIB", RECS, &id), 0);
    EXPECT_EQ(static_cast<uint32_t>(id), separator);
    ASSERT_EQ(DBM_NewId("LIB", RECS, &id), 0);
    EXPECT_EQ(static_cast<uint32_t>(id), separator + 1);
}

TEST_F(AccessTest, SubFilesDeleteAndDrop) {
    for (uint32_t id = 1; id <= 10; ++id)
        ASSERT_EQ(put(SUB1, id, "one" + std::to_string(id)), 0);
    for (uint32_t id = 5; id <= 15; ++id)
        ASSERT_EQ(put(SUB2, id, "two" + std::to_string(id)), 0);
    int32_t n = 0, id = 0;
    ASSERT_EQ(DBM_Count("LIB", SUB1, &n), 0);
    EXPECT_EQ(n, 10);
    ASSERT_EQ(DBM_DeleteFile("LIB", SUB1), 0);
    ASSERT_EQ(DBM_Count("LIB", SUB1, &n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(DBM_Count("LIB", SUB2, &n), 0);
    EXPECT_EQ(n, 11);
    int rc = 0;
    EXPECT_EQ(get(SUB2, 5, &rc), "two5");
    // The other sub file's records keep their ids.
    ASSERT_EQ(DBM_LastId("LIB", MAIN, &id), 0);
    EXPECT_EQ(id, 15);
    EXPECT_EQ(DBM_DropFile("LIB", SUB2), -236);
    ASSERT_EQ(DBM_DropFile("LIB", SUB1), 0);
    EXPECT_EQ(DBM_Count("LIB", SUB1, &n), -204);
    ASSERT_EQ(put(RECS, 1, "x"), 0);
    EXPECT_EQ(DBM_DropFile("LIB", RECS), -236);
    Key k(1);
    ASSERT_EQ(DBM_Delete("LIB", RECS, &k.d), 0);
    ASSERT_EQ(DBM_DropFile("LIB", RECS), 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
}

TEST_F(AccessTest, DeletingAMainFileReleasesItsSubFilesChains) {
    for (uint32_t id = 1; id <= 50; ++id) {
        ASSERT_EQ(put(SUB1, id, std::string(900, 'a')), 0);
        ASSERT_EQ(put(SUB2, id, std::string(20, 'b')), 0);
    }
    ASSERT_EQ(DBM_DeleteFile("LIB", MAIN), 0);
    int32_t n = -1;
    ASSERT_EQ(DBM_Count("LIB", SUB1, &n), 0);
    EXPECT_EQ(n, 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.dataBlocks, 0);
    EXPECT_EQ(rep.unreachable, 0);
}

TEST_F(AccessTest, CommitReportsWhatCannotBeMadeDurable) {
    ASSERT_EQ(put(RECS, 1, "x"), 0);
    EXPECT_EQ(DBM_Commit("LIB"), 0);
    ASSERT_EQ(DBM_SetSave("LIB", (dir + "/save").c_str()), 0);
    EXPECT_EQ(DBM_Commit("LIB"), 0);
    // The version mark the journal begins with, then the commit entry with its checks.
    EXPECT_EQ(fs::file_size(dir + "/save"), DBM_JournalMarkSize() + 30u);
    ASSERT_EQ(DBM_SetSave("LIB", (dir + "/missing/save").c_str()), 0);
    EXPECT_EQ(DBM_Commit("LIB"), -226);
    EXPECT_EQ(put(RECS, 2, "y"), -226); // nothing changes without its journal entry
    int rc = 0;
    get(RECS, 2, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(DBM_Commit("XX"), -203);
}

} // namespace
