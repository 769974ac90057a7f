// Pools: the formatted files byte by byte, the four open modes within and across processes,
// extension files, file definitions, protocol texts and the block cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_internal.h"
#include "server/foundation/storage/dbm_check_structs.h"

namespace {

namespace fs = std::filesystem;

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-pool-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
    }
    void TearDown() override {
        DBM_TestFailWrites(-1);
        DBM_CloseAll();
        fs::remove_all(dir);
    }

    std::vector<uint8_t> readBlock(const std::string &file, int64_t block) {
        std::vector<uint8_t> b(DBM_BLOCK_SIZE);
        std::ifstream in(file, std::ios::binary);
        in.seekg(block * DBM_BLOCK_SIZE);
        in.read(reinterpret_cast<char *>(b.data()), DBM_BLOCK_SIZE);
        EXPECT_TRUE(in.good()) << file << " block " << block;
        return b;
    }
    void writeByte(int64_t offset, uint8_t value) {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(offset);
        f.put(static_cast<char>(value));
    }

    std::string dir, path;
};

uint32_t be32(const uint8_t *p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST_F(PoolTest, NewPoolIsByteExact) {
    UtiTimeKey before = UTI_TimeKey();
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    UtiTimeKey after = UTI_TimeKey();
    ASSERT_EQ(fs::file_size(path), 32u * DBM_BLOCK_SIZE);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u) << "others must have no rights on a pool file";

    std::vector<uint8_t> b0 = readBlock(path, 0);
    std::vector<uint8_t> want(DBM_BLOCK_SIZE, 0);
    want[6] = 0x07, want[7] = 0xC4; // free bytes 1988
    want[17] = 1, want[19] = 1;     // kind, count
    want[24] = 'I';
    want[26] = 0x00, want[27] = 0xC8;              // VERSION 200
    want[31] = 24;                                 // FIRST
    want[35] = 31;                                 // LAST
    want[39] = 24;                                 // FREE
    std::memcpy(want.data() + 52, b0.data() + 52, 4); // INITIATED, checked below
    EXPECT_EQ(b0, want);
    EXPECT_GE(be32(b0.data() + 52), before);
    EXPECT_LE(be32(b0.data() + 52), after);

    std::vector<uint8_t> table(DBM_BLOCK_SIZE, 0);
    table[7] = 28, table[17] = 2, table[19] = 50;
    for (int t = 1; t <= 23; ++t) EXPECT_EQ(readBlock(path, t), table) << "table block " << t;
    std::vector<uint8_t> empty(DBM_BLOCK_SIZE, 0);
    for (int t = 24; t <= 31; ++t) EXPECT_EQ(readBlock(path, t), empty) << "block " << t;

    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    DbmPool *p = DBM_FindPool("LIB");
    EXPECT_EQ(p->pcb.last, 31);
    EXPECT_EQ(p->pcb.free, 24);
    EXPECT_EQ(p->pcb.chain, 0);
    EXPECT_EQ(p->pcb.extends, 0);
    char text[DBM_PROTOCOL_SIZE];
    ASSERT_EQ(DBM_Protocol(text, "LIB", 0), 0);
    EXPECT_NE(std::strstr(text, "POOL=LIB\nVERSION=200, INIT=I, OPEN=O, ERROR= , EXTENDS=0\n"
                                "FIRST=24, LAST=31, FREE=24, CHAIN=0\nINITIATED "),
              nullptr)
        << text;
    EXPECT_NE(std::strstr(text, "CLOSED    00.00.0000 - 00:00:00\n"), nullptr) << text;
}

TEST_F(PoolTest, FileDefinitionsAndTheirTableEntries) {
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    struct Row {
        char kind;
        int file, main;
        char type;
        int keyLen, indexDataLen;
        char keyFixed;
        int dataLen;
        char dataFixed;
        int result;
    } rows[] = {
        {'N', 1, 0, 'R', 4, 20, 'F', 500, ' ', 0},
        {'N', 2, 0, 'D', 3, 20, 'F', 500, ' ', DBM_E_ARG},
        {'N', 2, 0, 'D', 129, 20, 'F', 500, ' ', DBM_E_ARG},
        {'N', 2, 0, 'D', 128, 20, 'F', 500, ' ', 0},
        {'N', 3, 0, 'L', 10, 8, ' ', 1, ' ', DBM_E_ARG},
        {'N', 3, 0, 'L', 10, 8, ' ', 65, ' ', DBM_E_ARG},
        {'N', 3, 0, 'L', 10, 8, ' ', 64, ' ', 0},
        {'N', 4, 0, 'X', 10, 8, ' ', 4, ' ', DBM_E_ARG},
        {'N', 4, 0, 'D', 10, 257, ' ', 4, ' ', DBM_E_ARG},
        {'N', 0, 0, 'D', 10, 8, ' ', 4, ' ', DBM_E_FILE},
        {'N', 1000, 0, 'D', 10, 8, ' ', 4, ' ', DBM_E_FILE},
        {'N', 1, 0, 'D', 10, 8, ' ', 4, ' ', DBM_E_FILE}, // slot used
        {'M', 50, 0, 'D', 12, 0, 'F', 0, 'F', 0},
        {'S', 51, 50, 'L', 0, 8, 0, 4, ' ', 0},
        {'S', 52, 50, 'D', 0, 6, 0, 100, 'F', 0},
        {'S', 53, 49, 'D', 0, 6, 0, 100, 'F', DBM_E_FILE}, // main missing
    };
    for (const Row &r : rows) {
        int rc = r.kind == 'N' ? DBM_CreateFile("LIB", r.file, r.type, r.keyLen, r.indexDataLen,
                                                r.keyFixed, r.dataLen, r.dataFixed)
                 : r.kind == 'M'
                     ? DBM_CreateMainFile("LIB", r.file, r.type, r.keyLen, 0, r.keyFixed)
                     : DBM_CreateSubFile("LIB", r.file, r.type, r.main, r.indexDataLen, r.dataLen,
                                         r.dataFixed);
        EXPECT_EQ(rc, r.result) << r.kind << " file " << r.file;
    }
    EXPECT_EQ(DBM_FcbCreate(DBM_FindPool("LIB"), 'Q', 5, 0, 'D', 10, 8, ' ', 4, ' '), DBM_E_ARG);

    // The main file's entry data grows with its sub files: 8 + 5 for the list, 6 fixed.
    DbmPool *p = DBM_FindPool("LIB");
    EXPECT_EQ(p->pcb.fcb[50]->entryLen, 19);
    EXPECT_EQ(p->pcb.fcb[51]->subOffset, 0);
    EXPECT_EQ(p->pcb.fcb[52]->subOffset, 13);
    char kind, type;
    int keyLen, dataLen;
    ASSERT_EQ(DBM_FileInfo("LIB", 51, &kind, &type, &keyLen, &dataLen), 0);
    EXPECT_EQ((std::string(1, kind) + type), "SL");
    EXPECT_EQ(keyLen, 12);
    EXPECT_EQ(dataLen, 4);

    char text[DBM_PROTOCOL_SIZE];
    ASSERT_EQ(DBM_Protocol(text, "LIB", 51), 0);
    EXPECT_STREQ(text, "FILE=051, TYPE=LIST:SUBFILE, MAIN=050\n"
                       "INDEXLEN=00, INDEXDAT=08, LEVEL=0, START=0, LAST=0\n"
                       "DATALEN=0, ITEMLEN=04\n");
    ASSERT_EQ(DBM_Protocol(text, "LIB", 52), 0);
    EXPECT_NE(std::strstr(text, "TYPE=DATA:SUBFILE, MAIN=050\n"), nullptr) << text;
    ASSERT_EQ(DBM_Protocol(text, "LIB", 1), 0);
    EXPECT_STREQ(text, "FILE=001, TYPE=RECORD, MAIN=000\n"
                       "INDEXLEN=04:FIX, INDEXDAT=20, LEVEL=0, START=24, LAST=0\n"
                       "DATALEN=500, ITEMLEN=00\n");

    // Checking definitions: same, missing, differing, and a DATALEN that is taken over.
    EXPECT_EQ(DBM_CheckFile("LIB", 'N', 1, 0, 'R', 4, 20, 'F', 500, ' '), 0);
    EXPECT_EQ(DBM_CheckFile("LIB", 'N', 9, 0, 'R', 4, 20, 'F', 500, ' '), 1);
    EXPECT_EQ(DBM_CheckFile("LIB", 'N', 1, 0, 'R', 8, 20, 'F', 500, ' '), 2);
    EXPECT_EQ(DBM_CheckFile("LIB", 'N', 1, 0, 'R', 4, 20, 'F', 500, 'F'), 2);
    EXPECT_EQ(DBM_CheckFile("LIB", 'N', 1, 0, 'R', 4, 20, 'F', 700, ' '), 0);
    EXPECT_EQ(DBM_CheckFile("LIB", 'S', 51, 50, 'L', 0, 8, 0, 5, ' '), 2);
    EXPECT_EQ(DBM_CheckFile("LIB", 'Q', 1, 0, 'R', 4, 20, 'F', 500, ' '), DBM_E_ARG);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    // Everything reached the table: a fresh open sees the same definitions.
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    ASSERT_EQ(DBM_FileInfo("LIB", 1, &kind, &type, &keyLen, &dataLen), 0);
    EXPECT_EQ((std::string(1, kind) + type), "NR");
    EXPECT_EQ(dataLen, 700);
    EXPECT_EQ(DBM_FileInfo("LIB", 7, &kind, &type, &keyLen, &dataLen), DBM_E_FILE);
    // File 51 lives in entry 1 of table block 2.
    std::vector<uint8_t> t2 = readBlock(path, 2);
    EXPECT_EQ(t2[20 + 40 + 1], 51);
    EXPECT_EQ(t2[20 + 40 + 3], 50);
    EXPECT_EQ(t2[20 + 40 + 4], 0x20);
    EXPECT_EQ(t2[20 + 40 + 7], 0x22);
}

TEST_F(PoolTest, ModesWithinOneProcess) {
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    EXPECT_EQ(DBM_OpenPool(nullptr, path.c_str(), 'U', ' '), DBM_E_NOPOOL);
    EXPECT_EQ(DBM_OpenPool("TOOLONG", path.c_str(), 'U', ' '), DBM_E_NOPOOL);
    EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'X', ' '), DBM_E_OPEN);
    EXPECT_EQ(DBM_OpenPool("LIB", (dir + "/none").c_str(), 'I', ' '), DBM_E_OPEN);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    EXPECT_EQ(readBlock(path, 0)[20], 'O');
    EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 1);
    EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), DBM_E_INUSE);
    EXPECT_EQ(DBM_InitPool("LIB", path.c_str()), DBM_E_OPEN);
    EXPECT_EQ(DBM_PoolHolder("LIB", nullptr, 0, nullptr), DBM_E_NOPOOL) << "opened for no job";
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    // The job named for an open holds the pool it opens, and that open alone.
    DBM_HoldAs("CHECK");
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
    char job[16] = "";
    int64_t since = 0;
    EXPECT_EQ(DBM_PoolHolder("LIB", job, sizeof job, &since), 0);
    EXPECT_STREQ(job, "CHECK");
    EXPECT_GT(since, 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    EXPECT_EQ(DBM_PoolHolder("LIB", job, sizeof job, &since), DBM_E_NOPOOL);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    EXPECT_EQ(DBM_ClosePool("LIB"), DBM_E_CLOSE);
    std::vector<uint8_t> b0 = readBlock(path, 0);
    EXPECT_EQ(b0[20], 0);
    EXPECT_NE(be32(b0.data() + 44), 0u) << "CLOSED is set by a close in mode U";

    // ERROR 'E' keeps mode U away (the mark it would write is cleared again), not mode I.
    writeByte(21, 'E');
    EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), DBM_E_FAULTY);
    EXPECT_EQ(readBlock(path, 0)[20], 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    // A base file that is no pool.
    std::ofstream(dir + "/junk") << std::string(4096, 'x');
    EXPECT_EQ(DBM_OpenPool("JNK", (dir + "/junk").c_str(), 'I', ' '), DBM_E_KIND);
    EXPECT_EQ(DBM_InitPool("JNK", (dir + "/junk").c_str()), DBM_E_KIND);
}

// A child process opens the pool in `mode` and waits for a byte on `go`; it ends with
// _exit(0) after closing when `close` is set, and without closing (a crash) otherwise.
pid_t holdPool(const std::string &path, char mode, bool close, int *ready, int *go) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        char rc = static_cast<char>(DBM_OpenPool("LIB", path.c_str(), mode, ' '));
        if (write(up[1], &rc, 1) != 1) _exit(2);
        char c;
        if (read(down[0], &c, 1) != 1) _exit(3);
        if (close) DBM_ClosePool("LIB");
        _exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    *ready = up[0];
    *go = down[1];
    return pid;
}

int childOpen(int ready) {
    char rc = 1;
    if (read(ready, &rc, 1) != 1) return 99;
    return static_cast<signed char>(rc);
}

void release(pid_t pid, int ready, int go) {
    char c = 'x';
    ASSERT_EQ(write(go, &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready);
    ::close(go);
}

TEST_F(PoolTest, ModesAcrossProcesses) {
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    int ready, go;

    // A live owner in mode U: every mode is refused, the repair mode included.
    pid_t pid = holdPool(path, 'U', false, &ready, &go);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(childOpen(ready), 0);
    for (char mode : {'I', 'R', 'U', 'C'})
        EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), mode, ' '), DBM_E_INUSE) << mode;
    EXPECT_EQ(DBM_InitPool("LIB", path.c_str()), DBM_E_INUSE);
    EXPECT_EQ(readBlock(path, 0)[20], 'O');
    release(pid, ready, go); // the owner dies without closing

    // The mark stays behind: only the repair mode opens it, noting ERROR 'S'.
    for (char mode : {'I', 'R', 'U'})
        EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), mode, ' '), DBM_E_INUSE) << mode;
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
    EXPECT_EQ(DBM_FindPool("LIB")->pcb.error, 'S');
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    std::vector<uint8_t> b0 = readBlock(path, 0);
    EXPECT_EQ(b0[20], 0);
    EXPECT_EQ(b0[21], 'S');
    EXPECT_EQ(be32(b0.data() + 44), 0u) << "a close in mode C does not set CLOSED";

    // Mode R writes no mark, so a reader may open beside it, but no second writer.
    pid = holdPool(path, 'R', true, &ready, &go);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(childOpen(ready), 0);
    EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), DBM_E_INUSE);
    EXPECT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), DBM_E_INUSE);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    release(pid, ready, go);

    // After a proper close another process opens it for update.
    pid = holdPool(path, 'U', true, &ready, &go);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(childOpen(ready), 0);
    release(pid, ready, go);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
}

// Parent and child of a fork each make a pool of their own the same way, so that both map
// it at the same address; the child forked after its parent had written through its
// mapping. Each pool must hold its own process's records alone.
TEST_F(PoolTest, AForkedChildWritesIntoItsOwnFilesOnly) {
    constexpr int RECS = 2, COUNT = 40;
    auto fill = [](const char *pool, const std::string &file, char mark) {
        if (DBM_InitPool(pool, file.c_str()) != 0 || DBM_OpenPool(pool, file.c_str(), 'U', ' ') != 0 ||
            DBM_CreateFile(pool, RECS, 'R', 4, 8, 'F', 32767, ' ') != 0)
            return false;
        // Changes of a group reach the file as one flush through the mapping at its end.
        std::string text(600, mark);
        for (int id = 1; id <= COUNT; ++id) {
            uint8_t key[4];
            MEM_PutFW(key, id);
            DbmDatum k{4, key}, d{static_cast<uint32_t>(text.size()),
                                  reinterpret_cast<uint8_t *>(text.data())};
            if (DBM_GroupBegin(pool) != 0 || DBM_Insert(pool, RECS, &k, &d) != 0 ||
                DBM_GroupEnd(pool) != 0)
                return false;
        }
        return true;
    };
    // Every record of the pool at file reads back as mark's, after a reopen.
    auto holds = [](const std::string &file, char mark) {
        if (DBM_ClosePool("TWN") != 0 || DBM_OpenPool("TWN", file.c_str(), 'I', ' ') != 0) return false;
        bool all = true;
        for (int id = 1; id <= COUNT; ++id) {
            uint8_t key[4], buf[1000];
            MEM_PutFW(key, id);
            DbmDatum k{4, key}, d{sizeof buf, buf};
            all = all && DBM_Read("TWN", RECS, &k, &d, nullptr) == 0 &&
                  std::string(reinterpret_cast<char *>(buf), d.length) == std::string(600, mark);
        }
        return DBM_ClosePool("TWN") == 0 && all;
    };
    // The parent writes through a mapping first.
    ASSERT_TRUE(fill("LIB", path, 'l'));

    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        ::close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 1) _exit(3);
        const std::string own = dir + "/child";
        _exit(!fill("TWN", own, 'c') ? 2 : holds(own, 'c') ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    ::close(go[0]);
    const std::string own = dir + "/parent";
    const bool filled = fill("TWN", own, 'p');
    char c = 'x';
    EXPECT_EQ(write(go[1], &c, 1), 1); // the child writes while the parent's pool is open
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_TRUE(filled);
    EXPECT_TRUE(holds(own, 'p'));
}

// Reads copy blocks out of a mapping of the file: they see the process's own writes at once,
// also past the size the file had when it was mapped, and a file cut short under the open
// pool (by another process) gives read errors, not a fault that ends the process.
TEST_F(PoolTest, ReadsSeeWritesAndAFileCutShortGivesReadErrors) {
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    DbmPoolFile pf;
    BIO_Init(&pf.file);
    std::snprintf(pf.file.name, sizeof pf.file.name, "%s", path.c_str());
    ASSERT_EQ(DBM_PoolOpen(&pf, 'U'), 0);
    uint8_t got[DBM_BLOCK_SIZE], data[DBM_BLOCK_SIZE];
    std::memset(data, 0x5A, sizeof data);
    ASSERT_EQ(DBM_PoolRead(&pf, got, 31, DBM_BLOCK_SIZE), 0);
    EXPECT_EQ(readBlock(path, 31), std::vector<uint8_t>(got, got + DBM_BLOCK_SIZE));
    for (int32_t block : {30, 45}) { // within the file, then past its end
        data[0] = static_cast<uint8_t>(block);
        ASSERT_EQ(DBM_PoolWrite(&pf, data, block, DBM_BLOCK_SIZE), 0);
        ASSERT_EQ(DBM_PoolRead(&pf, got, block, DBM_BLOCK_SIZE), 0) << block;
        EXPECT_EQ(std::memcmp(got, data, sizeof data), 0) << block;
    }
    EXPECT_EQ(DBM_PoolRead(&pf, got, 46, DBM_BLOCK_SIZE), -1);

    ASSERT_EQ(truncate(path.c_str(), 4 * DBM_BLOCK_SIZE), 0);
    for (int32_t block : {30, 31, 45}) EXPECT_EQ(DBM_PoolRead(&pf, got, block, DBM_BLOCK_SIZE), -1);
    ASSERT_EQ(DBM_PoolRead(&pf, got, 3, DBM_BLOCK_SIZE), 0);
    EXPECT_EQ(readBlock(path, 3), std::vector<uint8_t>(got, got + DBM_BLOCK_SIZE));
    // Written again, the block reads back.
    ASSERT_EQ(DBM_PoolWrite(&pf, data, 30, DBM_BLOCK_SIZE), 0);
    ASSERT_EQ(DBM_PoolRead(&pf, got, 30, DBM_BLOCK_SIZE), 0);
    EXPECT_EQ(std::memcmp(got, data, sizeof data), 0);
    EXPECT_EQ(DBM_PoolClose(&pf), 0);
}

// Every access names its pool and file; the selection must follow pools that close and open
// (another pool may take the closed one's memory, or its name), files that alternate, and a
// file dropped and made again under its number.
TEST_F(PoolTest, TheSelectionFollowsPoolsAndFilesAsTheyCloseOpenAndChange) {
    const std::string other = dir + "/other";
    auto put = [](const char *pool, int file, int32_t id, const std::string &v) {
        uint8_t k[4];
        MEM_PutFW(k, id);
        DbmDatum kd{4, k}, vd{static_cast<uint32_t>(v.size()), (uint8_t *)v.data()};
        return DBM_Insert(pool, file, &kd, &vd);
    };
    auto get = [](const char *pool, int file, int32_t id) {
        uint8_t k[4], b[64];
        MEM_PutFW(k, id);
        DbmDatum kd{4, k}, vd{sizeof b, b};
        int rc = DBM_Read(pool, file, &kd, &vd, nullptr);
        return rc != 0 ? "rc " + std::to_string(rc) : std::string(reinterpret_cast<char *>(b), vd.length);
    };
    const std::string *both[] = {&path, &other};
    for (const std::string *p : both) {
        const std::string tag = p == &path ? "lib" : "other";
        ASSERT_EQ(DBM_InitPool("LIB", p->c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", p->c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", 1, 'R', 4, 8, 'F', 500, ' '), 0);
        ASSERT_EQ(DBM_CreateMainFile("LIB", 2, 'R', 4, 0, 'F'), 0);
        ASSERT_EQ(DBM_CreateSubFile("LIB", 3, 'D', 2, 8, 500, ' '), 0);
        ASSERT_EQ(put("LIB", 1, 7, tag + " one"), 0);
        ASSERT_EQ(put("LIB", 3, 7, tag + " three"), 0);
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }

    // Two files of one pool, one of them a sub file, read in turn.
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(get("LIB", 1, 7), "lib one");
        EXPECT_EQ(get("LIB", 3, 7), "lib three");
        DbmSelection sel;
        ASSERT_EQ(DBM_Select("LIB", 3, &sel), 0);
        EXPECT_EQ(sel.fcb->file, 3);
        EXPECT_EQ(sel.index->file, 2);
        ASSERT_EQ(DBM_Select("LIB", 1, &sel), 0);
        EXPECT_EQ(sel.fcb->file, 1);
        EXPECT_EQ(sel.index, sel.fcb);
        EXPECT_EQ(DBM_Current()->fcb, sel.fcb);
    }

    // Names and numbers that select nothing, right after a selection of the same pool, leave
    // the selection as it was.
    DbmSelection before = *DBM_Current();
    struct Case {
        const char *pool;
        int file, rc;
    } cases[] = {{"LIB", 0, DBM_E_FILE},   {"LIB", DBM_MAX_FILE + 1, DBM_E_FILE},
                 {"LIB", 4, DBM_E_FILE},   {"LI", 1, DBM_E_NOPOOL},
                 {"LIBX", 1, DBM_E_NOPOOL}, {"", 1, DBM_E_NOPOOL},
                 {nullptr, 1, DBM_E_NOPOOL}};
    for (const Case &c : cases) {
        ASSERT_EQ(DBM_Select("LIB", 1, nullptr), 0);
        DbmSelection sel{};
        EXPECT_EQ(DBM_Select(c.pool, c.file, &sel), c.rc) << (c.pool ? c.pool : "null") << " " << c.file;
        EXPECT_EQ(DBM_Current()->pool, before.pool);
        EXPECT_EQ(DBM_Current()->fcb, before.fcb);
    }

    // The pool closed and another of the same name opened, mostly in the closed one's memory:
    // reads reach the new pool's files, never the closed pool's blocks or table.
    for (int round = 0; round < 4; ++round) {
        const std::string &p = round % 2 == 0 ? other : path;
        const std::string tag = round % 2 == 0 ? "other" : "lib";
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        EXPECT_EQ(DBM_Select("LIB", 1, nullptr), DBM_E_NOPOOL);
        EXPECT_EQ(get("LIB", 1, 7), "rc " + std::to_string(DBM_E_NOPOOL));
        ASSERT_EQ(DBM_OpenPool("LIB", p.c_str(), 'U', ' '), 0);
        EXPECT_EQ(get("LIB", 1, 7), tag + " one") << round;
        EXPECT_EQ(get("LIB", 3, 7), tag + " three") << round;
        EXPECT_EQ(DBM_Current()->pool, DBM_FindPool("LIB"));
    }

    // Two pools open, read in turn by name.
    ASSERT_EQ(DBM_InitPool("TWO", (dir + "/two").c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("TWO", (dir + "/two").c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_CreateFile("TWO", 1, 'R', 4, 8, 'F', 500, ' '), 0);
    ASSERT_EQ(put("TWO", 1, 7, "two one"), 0);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(get("LIB", 1, 7), "lib one");
        EXPECT_EQ(get("TWO", 1, 7), "two one");
        EXPECT_EQ(get("TWO", 3, 7), "rc " + std::to_string(DBM_E_FILE));
    }

    // A file dropped and made again under its number, with another definition: the selection
    // takes the new table entry (a kept pointer to the old one would read freed memory).
    uint8_t k[4];
    MEM_PutFW(k, 7);
    DbmDatum kd{4, k};
    ASSERT_EQ(DBM_Delete("LIB", 1, &kd), 0);
    ASSERT_EQ(DBM_DropFile("LIB", 1), 0);
    EXPECT_EQ(DBM_Select("LIB", 1, nullptr), DBM_E_FILE);
    ASSERT_EQ(DBM_CreateFile("LIB", 1, 'D', 4, 20, 'F', 500, ' '), 0);
    DbmSelection sel;
    ASSERT_EQ(DBM_Select("LIB", 1, &sel), 0);
    EXPECT_EQ(sel.fcb->entryLen, 20 + 5); // and the trailer of variable data
    EXPECT_EQ(sel.fcb, sel.pool->pcb.fcb[1]);
    EXPECT_EQ(get("LIB", 1, 7), "rc " + std::to_string(DBM_NOTFOUND));
    EXPECT_EQ(get("LIB", 3, 7), "lib three");
}

TEST_F(PoolTest, ExtensionFileStartsAtBlock1048575) {
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    const std::string ext = path + ".1";

    // Read only: a block of the extension is not there and the file is not created.
    DbmPoolFile pf;
    BIO_Init(&pf.file);
    std::snprintf(pf.file.name, sizeof pf.file.name, "%s", path.c_str());
    ASSERT_EQ(DBM_PoolOpen(&pf, 'I'), 0);
    uint8_t block[DBM_BLOCK_SIZE];
    EXPECT_EQ(DBM_PoolRead(&pf, block, DBM_FILE_BLOCKS, DBM_BLOCK_SIZE), -1);
    EXPECT_FALSE(fs::exists(ext));
    int ix = -1;
    EXPECT_EQ(DBM_PoolPos(&pf, &ix, DBM_FILE_BLOCKS - 1, 'A'),
              int64_t{DBM_FILE_BLOCKS - 1} * DBM_BLOCK_SIZE);
    EXPECT_EQ(ix, 0);
    EXPECT_EQ(DBM_PoolClose(&pf), 0);

    // For update the pool grows into the extension (the base file stays sparse).
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    DbmPool *p = DBM_FindPool("LIB");
    p->pcb.last = DBM_FILE_BLOCKS - 5;
    p->pcb.free = DBM_FILE_BLOCKS - 5;
    ASSERT_EQ(DBM_CreateFile("LIB", 1, 'D', 8, 4, 'F', 4, 'F'), 0);
    EXPECT_EQ(p->pcb.fcb[1]->start, DBM_FILE_BLOCKS - 5);
    EXPECT_EQ(p->pcb.last, DBM_FILE_BLOCKS + 3);
    EXPECT_EQ(fs::file_size(path), uint64_t{DBM_FILE_BLOCKS} * DBM_BLOCK_SIZE);
    EXPECT_EQ(fs::file_size(ext), 4u * DBM_BLOCK_SIZE);
    struct stat st;
    ASSERT_EQ(stat(ext.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u);
    ix = -1;
    EXPECT_EQ(DBM_PoolPos(&p->file, &ix, DBM_FILE_BLOCKS, 'A'), 0);
    EXPECT_EQ(ix, 1);
    // Taking the block numbered LAST appends eight more, all in file 1.
    DbmBlockBuffer b;
    for (int i = 0; i < 8; ++i) {
        std::memset(&b, 0, sizeof b);
        ASSERT_EQ(DBM_BufGetFree('D', p, p->pcb.fcb[1], &b), 0);
        EXPECT_EQ(b.block, DBM_FILE_BLOCKS - 4 + i);
    }
    EXPECT_EQ(p->pcb.last, DBM_FILE_BLOCKS + 11);
    EXPECT_EQ(fs::file_size(ext), 12u * DBM_BLOCK_SIZE);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    std::vector<uint8_t> b0 = readBlock(path, 0);
    EXPECT_EQ(b0[57], 1) << "EXTENDS";
    EXPECT_EQ(be32(b0.data() + 32), uint32_t(DBM_FILE_BLOCKS + 11));

    // The repair measures the extension file and finds LAST where it was.
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
    EXPECT_EQ(DBM_FindPool("LIB")->pcb.last, DBM_FILE_BLOCKS + 11);
    EXPECT_EQ(DBM_FindPool("LIB")->pcb.free, DBM_FILE_BLOCKS + 4);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    // Formatting again removes the extension.
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    EXPECT_FALSE(fs::exists(ext));
}

class CacheTest : public PoolTest {
protected:
    // These tests store raw bytes through the cache: the checks of block contents are off.
    void SetUp() override {
        DBM_TestContentChecks(false);
        PoolTest::SetUp();
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", 7, 'D', 8, 20, 'F', 1000, ' '), 0);
        pool = DBM_FindPool("LIB");
        fcb = pool->pcb.fcb[7];
    }
    void TearDown() override {
        PoolTest::TearDown();
        DBM_TestContentChecks(true);
    }
    // A data block of file 7 with count items and free bytes.
    int32_t newData(int count, int freeBytes) {
        DbmBlockBuffer b;
        std::memset(&b, 0, sizeof b);
        EXPECT_EQ(DBM_BufGetFree('D', pool, fcb, &b), 0);
        b.count = static_cast<uint8_t>(count);
        b.freeBytes = static_cast<int16_t>(freeBytes);
        EXPECT_EQ(DBM_BufPut('D', pool, fcb, 0, b.block, &b), 0);
        return b.block;
    }
    DbmPool *pool = nullptr;
    DbmFcb *fcb = nullptr;
};

TEST_F(CacheTest, RingOrderEvictionAndWriteBack) {
    std::vector<int32_t> blocks;
    for (int i = 0; i < 11; ++i) blocks.push_back(newData(1, 2000 - i));
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    pool = DBM_FindPool("LIB");
    fcb = pool->pcb.fcb[7];
    DbmBufferRing &ring = pool->dataRing;
    EXPECT_EQ(ring.position, 10);
    DbmCounters c0, c1;
    auto delta = [&](uint64_t DbmCounters::*field) {
        DBM_PoolCounters("LIB", &c1);
        uint64_t d = c1.*field - c0.*field;
        c0.*field = c1.*field;
        return d;
    };
    DBM_PoolCounters("LIB", &c0);

    // The first fetch uses slot 0; a store of a block in the ring changes it in place.
    DbmBlockBuffer *slot = nullptr, copy;
    ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[0], &slot), 0);
    EXPECT_EQ(ring.slot[0]->block, blocks[0]);
    dbm_CopyBuffer(&copy, slot);
    copy.content()[0] = 0x5A;
    ASSERT_EQ(DBM_BufPut('D', pool, fcb, 0, blocks[0], &copy), 0);
    EXPECT_EQ(ring.slot[0]->changed, 0xFF);
    EXPECT_EQ(delta(&DbmCounters::writes), 0u);
    for (int i = 1; i <= 8; ++i) ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[i], &slot), 0);
    EXPECT_EQ(ring.slot[9]->block, blocks[8]);
    // The eleventh request reaches slot 0 again: its changed block is written first.
    delta(&DbmCounters::reads);
    ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[9], &slot), 0);
    EXPECT_EQ(ring.slot[0]->block, blocks[9]);
    EXPECT_EQ(delta(&DbmCounters::writes), 1u);
    EXPECT_EQ(delta(&DbmCounters::reads), 1u);
    EXPECT_EQ(readBlock(path, blocks[0])[20], 0x5A);
    // The block at the position fetched again: the position advances and the slots swap.
    delta(&DbmCounters::requests);
    ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[9], &slot), 0);
    EXPECT_EQ(ring.position, 1);
    EXPECT_EQ(ring.slot[1]->block, blocks[9]);
    EXPECT_EQ(ring.slot[0]->block, 0);
    EXPECT_EQ(delta(&DbmCounters::reads), 0u);
    EXPECT_EQ(delta(&DbmCounters::requests), 1u);

    // A store of a block not in the ring takes the slot at the new position and writes the
    // changed block there first (two slots make the turn short).
    ASSERT_EQ(DBM_BufFlush(pool), 0);
    ASSERT_EQ(DBM_BufClose(pool), 0);
    ASSERT_EQ(DBM_BufOpen(pool, 2, 2), 0);
    ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[0], &slot), 0);
    dbm_CopyBuffer(&copy, slot);
    copy.content()[1] = 0x60;
    ASSERT_EQ(DBM_BufPut('D', pool, fcb, 0, blocks[0], &copy), 0); // slot 0, changed
    delta(&DbmCounters::writes);
    ASSERT_EQ(DBM_BufPut('D', pool, fcb, 0, blocks[1], &copy), 0); // wraps to slot 0
    EXPECT_EQ(delta(&DbmCounters::writes), 1u);
    EXPECT_EQ(ring.slot[0]->block, blocks[1]);
    EXPECT_EQ(ring.slot[0]->changed, 0xFF);
    EXPECT_EQ(readBlock(path, blocks[0])[21], 0x60);

    // Wrong level, a block outside the pool, a wrong ring, missing arguments.
    EXPECT_EQ(DBM_BufGet('D', pool, fcb, 1, blocks[0], &slot), DBM_E_OWNER);
    EXPECT_EQ(DBM_BufGet('I', pool, fcb, 1, 23, &slot), DBM_E_BLOCK);
    EXPECT_EQ(DBM_BufGet('I', pool, fcb, 1, pool->pcb.last + 1, &slot), DBM_E_BLOCK);
    EXPECT_EQ(DBM_BufGet('X', pool, fcb, 1, blocks[0], &slot), DBM_E_RING);
    EXPECT_EQ(DBM_BufGet('D', nullptr, fcb, 0, blocks[0], &slot), DBM_E_NOPOOL);
    EXPECT_EQ(DBM_BufGet('D', pool, nullptr, 0, blocks[0], &slot), DBM_E_FILE);
}

// A flush writes its blocks as one batch through the file's mapping, in their order: each
// reaches the file, also when another process cut the file short under the mapping (those go
// by pwrite). A write of the batch that fails leaves the blocks written before it clean and
// the rest changed, for the next flush.
// A large ring hands out the slot of its last fetch again without looking the block up, and
// only while that slot still holds the block: after a store over it, a drop and a turn of the
// ring that gives the slot to another block, every fetch gets the block asked for, as it is.
TEST_F(CacheTest, ALargeRingHandsOutItsLastFetchAgainAndNeverAStaleSlot) {
    constexpr int kSlots = 256;
    std::vector<int32_t> blocks;
    for (int i = 0; i < kSlots + 8; ++i) blocks.push_back(newData(1, 1000 + i));
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    DBM_SetRingSlots(kSlots, kSlots);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    DBM_SetRingSlots(0, 0);
    pool = DBM_FindPool("LIB");
    fcb = pool->pcb.fcb[7];
    ASSERT_EQ(pool->dataRing.slots, kSlots);
    DbmCounters c0{}, c1{};
    DBM_PoolCounters("LIB", &c0);
    auto reads = [&] {
        DBM_PoolCounters("LIB", &c1);
        uint64_t d = c1.reads - c0.reads;
        c0 = c1;
        return d;
    };
    auto fetch = [&](int i) {
        DbmBlockBuffer *slot = nullptr;
        EXPECT_EQ(DBM_BufGet('D', pool, fcb, 0, blocks[i], &slot), 0);
        EXPECT_NE(slot, nullptr);
        if (slot == nullptr) return slot;
        EXPECT_EQ(slot->block, blocks[i]);
        EXPECT_EQ(slot->freeBytes, 1000 + i) << "block " << i;
        return slot;
    };
    DbmBlockBuffer *first = fetch(0);
    EXPECT_EQ(reads(), 1u);
    EXPECT_EQ(fetch(0), first) << "the same slot again";
    EXPECT_EQ(reads(), 0u);
    // A store over the block: the next fetch sees the stored bytes.
    DbmBlockBuffer copy;
    dbm_CopyBuffer(&copy, first);
    copy.content()[0] = 0x5A;
    ASSERT_EQ(DBM_BufPut('D', pool, fcb, 0, blocks[0], &copy), 0);
    DbmBlockBuffer *again = fetch(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->content()[0], 0x5A);
    // Dropped from the ring (as it is on disk): read again.
    fetch(1);
    reads();
    dbm_Forget(pool, blocks[1]);
    fetch(1);
    EXPECT_EQ(reads(), 1u);
    // A turn of the ring gives every slot to another block, the last fetch's too; the stores
    // of new blocks take slots without a fetch.
    for (int i = 1; i <= kSlots; ++i) fetch(i);
    for (int i = 0; i < 4; ++i) newData(1, 1500 + i);
    for (int i : {0, kSlots, kSlots + 1, 0, 7, 7})
        fetch(i);
}

TEST_F(CacheTest, AFlushsBatchReachesTheFileInOrder) {
    std::vector<int32_t> blocks;
    for (int i = 0; i < 5; ++i) blocks.push_back(newData(1, 2000 - i));
    ASSERT_EQ(DBM_BufFlush(pool), 0);
    auto change = [&](uint8_t mark) {
        for (int32_t b : blocks) {
            DbmBlockBuffer *slot = nullptr, copy;
            ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, b, &slot), 0);
            dbm_CopyBuffer(&copy, slot);
            copy.content()[0] = mark;
            ASSERT_EQ(DBM_BufPut('D', pool, fcb, 0, b, &copy), 0);
        }
    };
    auto marks = [&]() {
        std::string m;
        for (int32_t b : blocks) m += char(readBlock(path, b)[DBM_HEADER_SIZE]);
        return m;
    };
    auto changed = [&](int32_t b) {
        DbmBlockBuffer *slot = nullptr;
        EXPECT_EQ(DBM_BufGet('D', pool, fcb, 0, b, &slot), 0);
        return slot->changed != 0;
    };
    change('a');
    ASSERT_EQ(DBM_BufFlush(pool), 0);
    EXPECT_EQ(marks(), "aaaaa");

    // Cut short behind the third block: the mapping no longer reaches the last two.
    change('b');
    ASSERT_EQ(truncate(path.c_str(), int64_t{blocks[2] + 1} * DBM_BLOCK_SIZE), 0);
    ASSERT_EQ(DBM_BufFlush(pool), 0);
    EXPECT_EQ(marks(), "bbbbb");

    // The third write fails: the first two are on disk and clean, the rest wait.
    change('c');
    DBM_TestFailWrites(2);
    EXPECT_EQ(DBM_BufFlush(pool), DBM_E_WRITE);
    DBM_TestFailWrites(-1);
    EXPECT_EQ(marks(), "ccbbb");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(changed(blocks[i]), i >= 2) << i;
    ASSERT_EQ(DBM_BufFlush(pool), 0);
    EXPECT_EQ(marks(), "ccccc");
    for (int32_t b : blocks) EXPECT_FALSE(changed(b));
}

TEST_F(CacheTest, HintsFreeChainAndGrowth) {
    // A fresh pool: file 7's root took 24; blocks up to 30 come from FREE, 31 = LAST grows.
    EXPECT_EQ(pool->pcb.free, 25);
    EXPECT_EQ(pool->pcb.last, 31);
    DbmBlockBuffer b;
    for (int32_t want = 25; want <= 31; ++want) {
        std::memset(&b, 0, sizeof b);
        ASSERT_EQ(DBM_BufGetFree('D', pool, fcb, &b), 0);
        EXPECT_EQ(b.block, want);
        EXPECT_EQ(b.owner, 7);
        EXPECT_EQ(b.freeBytes, DBM_CONTENT_SIZE);
    }
    EXPECT_EQ(pool->pcb.last, 39);

    int32_t roomy = newData(3, 1500);
    EXPECT_EQ(fcb->hintBlock, roomy);
    int32_t full = newData(255, 1900);
    EXPECT_EQ(fcb->hintBlock, roomy) << "a block of 255 items never becomes the hint";
    DbmBlockBuffer *slot = nullptr;
    ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, full, &slot), 0);
    EXPECT_EQ(fcb->hintBlock, roomy);

    // Releasing the hinted block clears the hint and heads the free chain.
    ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, roomy, &slot), 0);
    std::memcpy(&b, slot, sizeof b);
    ASSERT_EQ(DBM_BufRelease('D', pool, fcb, 0, roomy, &b), 0);
    EXPECT_EQ(fcb->hintBlock, 0);
    EXPECT_EQ(pool->pcb.chain, roomy);
    EXPECT_EQ(b.block, 0);
    std::vector<uint8_t> disk = readBlock(path, roomy);
    EXPECT_EQ(std::vector<uint8_t>(disk.begin() + 4, disk.end()),
              std::vector<uint8_t>(DBM_BLOCK_SIZE - 4, 0))
        << "a released block is written at once, even in write-back mode";
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(DBM_BufGetFree('D', pool, fcb, &b), 0);
    EXPECT_EQ(b.block, roomy);
    EXPECT_EQ(pool->pcb.chain, 0);

    // A chain whose head belongs to file 7 is broken: the chain is dropped, the block kept.
    pool->pcb.chain = full;
    std::memset(&b, 0, sizeof b);
    EXPECT_EQ(DBM_BufGetFree('D', pool, fcb, &b), DBM_E_CHAIN);
    EXPECT_EQ(pool->pcb.chain, 0);
    ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, full, &slot), 0);
    EXPECT_EQ(slot->count, 255);

    // Negative free bytes are refused.
    std::memcpy(&b, slot, sizeof b);
    b.freeBytes = -1;
    EXPECT_EQ(DBM_BufPut('D', pool, fcb, 0, full, &b), DBM_E_OVERFLOW);
}

TEST_F(CacheTest, APoolThatKeepsGrowingGrowsByMoreEachTime) {
    // Thousands of blocks taken: the pool grows a few dozen times rather than every eight
    // blocks, in steps that never shrink, up to 1024 blocks, its file always holding LAST.
    int growths = 0;
    int32_t step = 0;
    DbmBlockBuffer b;
    for (int i = 0; i < 6000; ++i) {
        const int32_t before = pool->pcb.last;
        std::memset(&b, 0, sizeof b);
        ASSERT_EQ(DBM_BufGetFree('D', pool, fcb, &b), 0);
        if (pool->pcb.last == before) continue;
        ++growths;
        const int32_t grown = pool->pcb.last - before;
        EXPECT_GE(grown, step);
        EXPECT_LE(grown, 1024);
        step = grown;
        EXPECT_EQ(fs::file_size(path), uint64_t(pool->pcb.last + 1) * DBM_BLOCK_SIZE);
    }
    EXPECT_EQ(step, 1024);
    EXPECT_LT(growths, 40);
    EXPECT_EQ(be32(readBlock(path, 0).data() + 32), uint32_t(pool->pcb.last)) << "LAST";

    // A large step that crosses into the extension file fills the base file and goes on there.
    pool->pcb.last = DBM_FILE_BLOCKS - 5;
    pool->pcb.free = DBM_FILE_BLOCKS - 5;
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(DBM_BufGetFree('D', pool, fcb, &b), 0);
    EXPECT_EQ(pool->pcb.last, DBM_FILE_BLOCKS - 5 + 1024);
    EXPECT_EQ(fs::file_size(path), uint64_t{DBM_FILE_BLOCKS} * DBM_BLOCK_SIZE);
    EXPECT_EQ(fs::file_size(path + ".1"), uint64_t{1020} * DBM_BLOCK_SIZE);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    EXPECT_EQ(be32(readBlock(path, 0).data() + 32), uint32_t(DBM_FILE_BLOCKS - 5 + 1024));
}

// The pages of ring r's slot region that the process holds: those of its slots (which an open
// clears, so all are held), and those behind the last slot up to the next 2 MB boundary.
struct RingPages {
    size_t slots = 0, behind = 0, slotPages = 0;
};
RingPages ringPages(const DbmBufferRing &r) {
    const auto *lo = reinterpret_cast<const char *>(*std::min_element(r.slot, r.slot + r.slots));
    const auto *hi = reinterpret_cast<const char *>(*std::max_element(r.slot, r.slot + r.slots));
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t stride = static_cast<size_t>(hi - lo) / (r.slots - 1);
    const size_t used = static_cast<size_t>(hi - lo) + stride;
    const size_t usedPages = (used + page - 1) / page;
    const size_t large = size_t{2} << 20;
    const size_t span = (used + large - 1) / large * large;
    std::vector<unsigned char> held(span / page);
    EXPECT_EQ(mincore(const_cast<char *>(lo), span, held.data()), 0);
    RingPages p;
    p.slotPages = usedPages;
    for (size_t i = 0; i < held.size(); ++i)
        (i < usedPages ? p.slots : p.behind) += held[i] & 1;
    return p;
}

TEST_F(PoolTest, ARingTakesTheMemoryOfItsSlotsAlone) {
    // Rings of a few MB each, as configured and as grown with their pool: all their slots are
    // held, and not one page behind them, whether or not the system backs them with 2 MB pages.
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_SetRingSlots(2048, 4096), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    ASSERT_EQ(DBM_SetRingSlots(0, 0), 0);
    DbmPool *pool = DBM_FindPool("LIB");
    for (const DbmBufferRing *r : {&pool->indexRing, &pool->dataRing}) {
        const RingPages p = ringPages(*r);
        EXPECT_EQ(p.slots, p.slotPages) << r->slots << " slots";
        EXPECT_EQ(p.behind, 0u) << r->slots << " slots";
    }
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    // Rings that follow the pool's size grow from 10 slots to a quarter of its blocks.
    ASSERT_EQ(DBM_ConfigRingSlots(0, 0), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', 'W'), 0);
    ASSERT_EQ(DBM_SetRingSlots(0, 0), 0);
    pool = DBM_FindPool("LIB");
    ASSERT_EQ(DBM_CreateFile("LIB", 7, 'D', 8, 20, 'F', 1000, ' '), 0);
    DbmBlockBuffer b;
    for (int i = 0; i < 20000 && pool->dataRing.slots < 1500; ++i) {
        std::memset(&b, 0, sizeof b);
        ASSERT_EQ(DBM_BufGetFree('D', pool, pool->pcb.fcb[7], &b), 0);
    }
    ASSERT_GE(pool->indexRing.slots, 1500);
    ASSERT_GE(pool->dataRing.slots, 1500);
    for (const DbmBufferRing *r : {&pool->indexRing, &pool->dataRing}) {
        const RingPages p = ringPages(*r);
        EXPECT_EQ(p.slots, p.slotPages) << r->slots << " slots";
        EXPECT_EQ(p.behind, 0u) << r->slots << " slots";
    }
}

TEST_F(CacheTest, ABlockThatChangesRingsLeavesNoStaleCopy) {
    // Block x serves as an index block, is released, serves as a data block and is released
    // again, while the index ring still held its first free image (whose chain link is 0).
    DbmBlockBuffer b;
    std::memset(&b, 0, sizeof b);
    b.kind = 4;
    ASSERT_EQ(DBM_BufGetFree('I', pool, fcb, &b), 0);
    const int32_t x = b.block;
    b.kind = 4;
    b.level = 1;
    ASSERT_EQ(DBM_BufPut('I', pool, fcb, 1, x, &b), 0);
    ASSERT_EQ(DBM_BufRelease('I', pool, fcb, 1, x, &b), 0);
    std::memset(&b, 0, sizeof b);
    ASSERT_EQ(DBM_BufGetFree('D', pool, fcb, &b), 0);
    ASSERT_EQ(b.block, x);
    ASSERT_EQ(DBM_BufPut('D', pool, fcb, 0, x, &b), 0);
    const int32_t y = newData(1, 2000);
    DbmBlockBuffer *slot = nullptr;
    for (int32_t blk : {y, x}) {
        ASSERT_EQ(DBM_BufGet('D', pool, fcb, 0, blk, &slot), 0);
        std::memcpy(&b, slot, sizeof b);
        ASSERT_EQ(DBM_BufRelease('D', pool, fcb, 0, blk, &b), 0);
    }
    ASSERT_EQ(pool->pcb.chain, x);
    // Taken for an index block, x hands on the chain as the disk holds it: y comes next.
    std::memset(&b, 0, sizeof b);
    b.kind = 4;
    ASSERT_EQ(DBM_BufGetFree('I', pool, fcb, &b), 0);
    EXPECT_EQ(b.block, x);
    EXPECT_EQ(pool->pcb.chain, y);
}

} // namespace
