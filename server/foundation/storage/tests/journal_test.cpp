// Journal: the exact bytes of each operation's entries, what is not journaled, the size
// limit, and replaying a journal onto a restored copy of a pool (also after changes that
// failed, and from a recovery point taken within the same second as later changes).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int RECS = 40; // record file, key 4, 16 inline
constexpr int LIST = 41; // list file, key 8
constexpr int MAIN = 42; // main file with key 6 and a data sub file
constexpr int SUB = 43;

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-journal-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        save = dir + "/save";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
        open('U');
        ASSERT_EQ(DBM_CreateFile("LIB", RECS, 'R', 4, 16, 'F', 32767, ' '), 0);
        ASSERT_EQ(DBM_CreateFile("LIB", LIST, 'L', 8, 8, 'F', 4, ' '), 0);
        ASSERT_EQ(DBM_CreateMainFile("LIB", MAIN, 'D', 6, 0, 'F'), 0);
        ASSERT_EQ(DBM_CreateSubFile("LIB", SUB, 'D', MAIN, 20, 1000, ' '), 0);
    }
    void TearDown() override {
        DBM_TestFailWrites(-1);
        DBM_TestFailJournal(-1);
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    void open(char mode) { ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), mode, ' '), 0); }
    Bytes journal() {
        std::ifstream in(save, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir, path, save;
};

Bytes be(int32_t v, int n) {
    Bytes b(n);
    for (int i = n - 1; i >= 0; --i, v >>= 8)
        b[i] = static_cast<uint8_t>(v & 0xFF);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// CRC-32C, one bit at a time (the engine's is table- or instruction-driven).
uint32_t crc32c(const Bytes &b) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t byte : b) {
        c ^= byte;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    }
    return ~c;
}

// A checked entry: header, its check, key, data, the check of header, key and data.
Bytes checked(const Bytes &head, const Bytes &key, const Bytes &data) {
    return cat({head, be(static_cast<int32_t>(crc32c(head)), 4), key, data,
                be(static_cast<int32_t>(crc32c(cat({head, key, data}))), 4)});
}

// An entry as written, with the time key taken from the journal itself.
Bytes entry(int32_t time, int file, int op, int kind, const Bytes &key, const Bytes &data) {
    Bytes head = cat({be(time, 4), be(0, 4), text("LIB"), Bytes{0}, be(file, 2), Bytes{1},
                      Bytes{static_cast<uint8_t>(op)}, Bytes{static_cast<uint8_t>(kind)},
                      Bytes{static_cast<uint8_t>(key.size())},
                      be(static_cast<int32_t>(data.size()), 4)});
    return checked(head, key, data);
}

constexpr size_t MARK = 34;    // the version mark a journal begins with
constexpr size_t OUTCOME = 34; // an outcome entry

Bytes outcome(int32_t time, int file, int op, int result) {
    return entry(time, file, op, 2, {}, be(result, 4));
}

int change(char op, int file, Bytes key, Bytes data) {
    DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
    DbmDatum d{static_cast<uint32_t>(data.size()), data.data()};
    switch (op) {
    case 'W':
        return DBM_Insert("LIB", file, &k, &d);
    case 'L':
        return DBM_Load("LIB", file, &k, &d);
    case 'U':
        return DBM_Update("LIB", file, &k, &d);
    case 'D':
        return DBM_Delete("LIB", file, &k);
    case 'I':
        return DBM_ListIns("LIB", file, &k, &d);
    case 'J':
        return DBM_ListLoad("LIB", file, &k, &d);
    case 'X':
        return DBM_ListDel("LIB", file, &k, &d);
    case 'F':
        return DBM_DeleteFile("LIB", file);
    default:
        return -1;
    }
}

TEST_F(JournalTest, ExactBytesOfEachOperation) {
    // Without a save file nothing is written.
    ASSERT_EQ(change('W', RECS, be(1, 4), text("abc")), 0);
    EXPECT_FALSE(fs::exists(save));
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    Bytes k8 = text("termterm"), id = be(77, 4), k6 = text("subkey");
    struct Row {
        char op;
        int file;
        Bytes key, data;
        int code;      // journal operation code
        bool keyed;    // key and data in the entry
        Bytes written; // data bytes in the entry
    } rows[] = {
        {'W', RECS, be(2, 4), text("hello"), 1, true, text("hello")},
        {'U', RECS, be(2, 4), text("hello, world"), 3, true, text("hello, world")},
        {'L', RECS, be(3, 4), text("x"), 1, true, text("x")},
        {'D', RECS, be(3, 4), {}, 4, true, {}},
        {'I', LIST, k8, id, 2, true, id},
        {'J', LIST, k8, be(78, 4), 2, true, be(78, 4)},
        {'X', LIST, k8, id, 5, true, id},
        {'W', SUB, k6, text("in the sub file"), 1, true, text("in the sub file")},
        {'F', RECS, {}, {}, 6, false, {}},
    };
    // Each change is one write: the outcome of the change before it, then its own entry; its
    // own outcome 0 follows with the next entry.
    Bytes owed;
    for (const Row &r : rows) {
        size_t before = journal().size();
        int32_t t0 = static_cast<int32_t>(UTI_TimeKey());
        ASSERT_EQ(change(r.op, r.file, r.key, r.data), 0) << r.op;
        int32_t t1 = static_cast<int32_t>(UTI_TimeKey());
        Bytes all = journal();
        if (before == 0) {
            // The first change begins the journal with its version mark.
            ASSERT_GE(all.size(), MARK);
            Bytes head = cat({Bytes(all.begin(), all.begin() + 4), be(0, 4), be(0, 4), be(0, 2),
                              Bytes{1, 0, 3, 0}, be(4, 4)});
            EXPECT_EQ(Bytes(all.begin(), all.begin() + MARK), checked(head, {}, text("KVJ\x01")));
            before = MARK;
        }
        Bytes got(all.begin() + before, all.end());
        ASSERT_GE(got.size(), owed.size() + 4);
        int32_t t = MEM_GetFW(got.data() + owed.size());
        EXPECT_GE(t, t0);
        EXPECT_LE(t, t1);
        Bytes want = cat({owed, entry(t, r.file, r.code, 1, r.keyed ? r.key : Bytes{}, r.written)});
        EXPECT_EQ(got, want) << "operation " << r.op;
        owed = outcome(t, r.file, r.code, 0);
    }
    // A commit entry behind the last outcome: time key set, every other byte 0.
    size_t before = journal().size();
    ASSERT_EQ(DBM_Commit("LIB"), 0);
    Bytes all = journal();
    Bytes got(all.begin() + before, all.end());
    ASSERT_EQ(got.size(), owed.size() + 30u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + owed.size()), owed);
    const int32_t ct = MEM_GetFW(got.data() + owed.size());
    EXPECT_NE(ct, 0);
    Bytes commitHead = cat({be(ct, 4), Bytes(10, 0), Bytes{1}, Bytes(7, 0)});
    EXPECT_EQ(Bytes(got.begin() + owed.size(), got.end()), checked(commitHead, {}, {}));
    // An outcome owed is written before the journal is read, and when the pool closes.
    ASSERT_EQ(change('W', RECS, be(9, 4), text("last")), 0);
    const size_t entryOnly = journal().size();
    int64_t position = 0;
    ASSERT_EQ(DBM_JournalPosition("LIB", &position), 0);
    EXPECT_EQ(position, static_cast<int64_t>(entryOnly + OUTCOME));
    EXPECT_EQ(journal().size(), entryOnly + OUTCOME);
    ASSERT_EQ(change('W', RECS, be(10, 4), text("closed")), 0);
    const size_t beforeClose = journal().size();
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    all = journal();
    ASSERT_EQ(all.size(), beforeClose + OUTCOME);
    EXPECT_EQ(MEM_GetFW(all.data() + all.size() - 8), 0);
    EXPECT_EQ(all[all.size() - OUTCOME + 16], 2); // an outcome entry
}

// The journal is opened at the first change and stays open: naming the same journal again
// (as every request's pool selection does) neither closes nor reopens it.
TEST_F(JournalTest, TheSameJournalNamedAgainStaysOpen) {
    auto journalDescriptors = [this] {
        std::vector<std::string> fds;
        for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (fs::read_symlink(e.path(), ec) == fs::path(save)) fds.push_back(e.path().filename());
        }
        return fds;
    };
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    ASSERT_EQ(change('W', RECS, be(1, 4), text("one")), 0);
    const std::vector<std::string> first = journalDescriptors();
    ASSERT_EQ(first.size(), 1u);
    std::vector<int> held; // take the lowest free descriptor: a journal closed and opened
                           // again would come back under another number
    for (int i = 2; i <= 5; ++i) {
        ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
        held.push_back(::open("/dev/null", O_RDONLY));
        ASSERT_EQ(change('W', RECS, be(i, 4), text("more")), 0);
        EXPECT_EQ(journalDescriptors(), first) << "change " << i;
    }
    for (int fd : held) ::close(fd);
}

// Past its warning size the journal says so once, naming the save that cuts it; a journal
// opened again (after a save cut it) is watched anew.
TEST_F(JournalTest, AJournalPastItsWarningSizeIsNamedOnce) {
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    ASSERT_EQ(DBM_SetJournalWarning("LIB", 600), 0);
    ::testing::internal::CaptureStdout();
    for (int i = 1; i <= 30; ++i) ASSERT_EQ(change('W', RECS, be(i, 4), text("record " + std::to_string(i))), 0);
    std::string log = ::testing::internal::GetCapturedStdout();
    const std::string line = "DBM: POOL=LIB JOURNAL " + save + " HOLDS 0 MB, PAST ITS WARNING SIZE OF 0 MB: SAVE THE POOL TO CUT IT";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "named once";
    ASSERT_EQ(DBM_SetSave("LIB", nullptr), 0);
    fs::remove(save);
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    ::testing::internal::CaptureStdout();
    for (int i = 31; i <= 34; ++i) ASSERT_EQ(change('W', RECS, be(i, 4), text("again")), 0);
    log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("PAST ITS WARNING SIZE"), std::string::npos) << "a new journal is small";
}

TEST_F(JournalTest, RefusedChangesAreNotJournaled) {
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    ASSERT_EQ(change('W', RECS, be(1, 4), text("abc")), 0);
    size_t size = journal().size();
    struct Row {
        char op;
        Bytes key, data;
        int rc;
    } rows[] = {
        {'W', be(1, 4), text("again"), -232},     // insert over an existing key
        {'U', be(9, 4), text("missing"), 1},      // update of a missing key
        {'D', be(9, 4), {}, 1},                   // delete of a missing key
        {'W', be(2, 4), Bytes(32768, 'x'), -234}, // longer than 32,767 bytes
        {'W', be(16777216, 4), text("x"), -234},  // beyond the id limit
    };
    for (const Row &r : rows)
        EXPECT_EQ(change(r.op, RECS, r.key, r.data), r.rc) << r.op;
    EXPECT_EQ(journal().size(), size);
    // A list delete that finds nothing is journaled with its outcome 1.
    ASSERT_EQ(change('I', LIST, text("termterm"), be(5, 4)), 0);
    ASSERT_EQ(change('X', LIST, text("termterm"), be(6, 4)), 1);
    Bytes all = journal();
    EXPECT_EQ(MEM_GetFW(all.data() + all.size() - 8), 1);
}

TEST_F(JournalTest, SizeLimit) {
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    { std::ofstream f(save, std::ios::binary); }
    ASSERT_EQ(truncate(save.c_str(), 2147481590), 0); // sparse
    EXPECT_EQ(change('W', RECS, be(1, 4), be(5, 4)), -229);
    EXPECT_EQ(fs::file_size(save), 2147481590u);
    Bytes k = be(1, 4);
    DbmDatum kd{4, k.data()};
    EXPECT_EQ(DBM_Read("LIB", RECS, &kd, nullptr, nullptr), 1); // the pool is not changed
    ASSERT_EQ(truncate(save.c_str(), 0), 0);
}

// A writer killed after a change that succeeded, before its next entry: the change's outcome
// was still owed, so the journal ends in its entry alone, and the replay applies it.
TEST_F(JournalTest, AKilledWritersLastChangeIsReplayed) {
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    fs::copy_file(path, dir + "/base");
    const int n = 20;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (DBM_OpenPool("LIB", path.c_str(), 'U', ' ') != 0) _exit(2);
        if (DBM_SetSave("LIB", save.c_str()) != 0) _exit(3);
        for (int i = 1; i <= n; ++i)
            if (change('W', RECS, be(i, 4), text("record " + std::to_string(i))) != 0) _exit(4);
        std::raise(SIGKILL);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);
    const Bytes all = journal();
    const size_t last = 22 + 4 + 4 + std::string("record 20").size() + 4;
    ASSERT_GE(all.size(), last);
    EXPECT_EQ(all[all.size() - last + 16], 1) << "the last entry is a change entry";
    EXPECT_EQ(MEM_GetFW(all.data() + all.size() - last + 26), n);

    // Restored as RESTORE does it: the killed writer's redo log goes with the pool it replaces.
    fs::remove(path + ".redo");
    fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
    open('R');
    int32_t applied = 0;
    ASSERT_EQ(DBM_Replay("LIB", save.c_str(), 0, nullptr, &applied), 0);
    EXPECT_EQ(applied, n);
    for (int i = 1; i <= n; ++i) {
        Bytes k = be(i, 4), buf(64);
        DbmDatum kd{4, k.data()}, dd{static_cast<uint32_t>(buf.size()), buf.data()};
        ASSERT_EQ(DBM_Read("LIB", RECS, &kd, &dd, nullptr), 0) << i;
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + dd.length), "record " + std::to_string(i));
    }
}

// The content of every file: records by key, lists as their items.
std::map<std::string, std::string> content() {
    std::map<std::string, std::string> all;
    for (int file : {RECS, LIST, SUB}) {
        int k = file == RECS ? 4 : file == LIST ? 8 : 6;
        Bytes key(k, 0), buf(40000);
        DbmDatum kd{static_cast<uint32_t>(k), key.data()};
        DbmDatum d{static_cast<uint32_t>(buf.size()), buf.data()};
        DbmCursor cur{};
        int rc = DBM_Set("LIB", file, &kd, &cur, &d, nullptr);
        while (rc == 0) {
            all[std::to_string(file) + ":" + std::string(key.begin(), key.end())] =
                std::string(buf.begin(), buf.begin() + d.length);
            d.length = static_cast<uint32_t>(buf.size());
            rc = DBM_Get("LIB", file, &kd, &cur, &d, nullptr);
        }
        EXPECT_EQ(rc, 3);
    }
    return all;
}

// A group's entries wait in memory and go to the journal in one write, ahead of its blocks;
// the outcome of a change that fails is written before the change returns, with what waits
// in front of it; replayed onto the pool as it was, the journal gives what the group stored.
TEST_F(JournalTest, AGroupsEntriesGoInOneWriteAheadOfItsBlocks) {
    // A list whose ids lie in a run of a data block, which no change below reads before the
    // one that fails.
    for (int i = 1; i <= 20; ++i)
        ASSERT_EQ(change('I', LIST, text("RUNKEY01"), be(i, 4)), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    fs::copy_file(path, dir + "/base");
    open('U');
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    ASSERT_EQ(change('W', RECS, be(1, 4), text("before the group")), 0);
    const size_t before = journal().size();
    DbmCounters start{}, now{};
    ASSERT_EQ(DBM_PoolCounters("LIB", &start), 0);
    ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
    for (int i = 2; i <= 6; ++i)
        ASSERT_EQ(change('I', LIST, text("KEYKEY0" + std::to_string(i)), be(i, 4)), 0);
    ASSERT_EQ(change('U', RECS, be(1, 4), text("changed in the group")), 0);
    ASSERT_EQ(DBM_PoolCounters("LIB", &now), 0);
    EXPECT_EQ(now.writes, start.writes) << "the blocks wait for the group's end";
    EXPECT_EQ(journal().size(), before) << "and so do their entries";
    // A new record number waits as well: its table entry is written at the group's end.
    ASSERT_EQ(change('W', RECS, be(9, 4), text("a new number")), 0);
    ASSERT_EQ(DBM_PoolCounters("LIB", &now), 0);
    EXPECT_EQ(now.writes, start.writes) << "the table entry of LAST waits too";
    EXPECT_EQ(journal().size(), before);
    // A change that fails part-way (the run of its list cannot be read) is undone, and its
    // outcome is on file when it returns, behind the entries that waited.
    DBM_TestFailReads(0);
    EXPECT_LT(change('I', LIST, text("RUNKEY01"), be(99, 4)), 0);
    DBM_TestFailReads(-1);
    const Bytes failed = journal();
    ASSERT_GE(failed.size(), OUTCOME);
    EXPECT_EQ(failed[failed.size() - OUTCOME + 16], 2) << "the failure's outcome ends the journal";
    EXPECT_NE(MEM_GetFW(failed.data() + failed.size() - 8), 0);
    ASSERT_EQ(change('W', RECS, be(8, 4), text("after the failure")), 0);
    ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
    EXPECT_GT(journal().size(), failed.size());
    const auto stored = content();
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
    open('R');
    ASSERT_EQ(DBM_Replay("LIB", save.c_str(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(content(), stored);
    EXPECT_EQ(stored.at(std::to_string(RECS) + ":" + std::string("\0\0\0\x09", 4)), "a new number");
    const std::string run = stored.at(std::to_string(LIST) + ":RUNKEY01");
    EXPECT_EQ(run.find(std::string("\0\0\0\x63", 4)), std::string::npos)
        << "the failed insert is neither stored nor replayed";
    EXPECT_EQ(run.size(), 20u * 4);
    EXPECT_EQ(stored.at(std::to_string(RECS) + ":" + std::string("\0\0\0\x01", 4)), "changed in the group");
}

// Groups nest: the end of an inner group writes nothing. The outermost end writes the index
// blocks of record files last: stopped after any of its writes, the disk never names the new
// record while the list entry stored with it is missing.
TEST_F(JournalTest, GroupsNestAndTheirEndWritesARecordsKeyLast) {
    auto onDisk = [&](const std::string &bytes) {
        std::ifstream in(path, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.find(bytes) != std::string::npos;
    };
    DbmCounters start{}, now{};
    ASSERT_EQ(DBM_PoolCounters("LIB", &start), 0);
    ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
    ASSERT_EQ(change('W', RECS, be(30, 4), text("named last")), 0);
    ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
    ASSERT_EQ(change('I', LIST, text("KEYKEY30"), be(30, 4)), 0);
    ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
    ASSERT_EQ(DBM_PoolCounters("LIB", &now), 0);
    EXPECT_EQ(now.writes, start.writes) << "an inner group's end writes nothing";
    // Each end that fails has written one block more (what it wrote is not written again).
    int allowed = 0;
    for (;; ++allowed) {
        DBM_TestFailWrites(1);
        const int rc = DBM_GroupEnd("LIB");
        DBM_TestFailWrites(-1);
        if (onDisk("named last")) EXPECT_TRUE(onDisk("KEYKEY30")) << allowed;
        if (rc == 0) break;
        ASSERT_LT(allowed, 20);
    }
    EXPECT_GE(allowed, 2);
    EXPECT_TRUE(onDisk("named last"));
    ASSERT_EQ(DBM_PoolCounters("LIB", &start), 0);
    ASSERT_EQ(change('W', RECS, be(31, 4), text("written through")), 0);
    ASSERT_EQ(DBM_PoolCounters("LIB", &now), 0);
    EXPECT_GT(now.writes, start.writes) << "after the end the pool writes through again";
}

// A group longer than the rings hold: blocks leave the cache in the middle of it, but the
// index blocks of the record file wait for its end, so that whenever the disk is looked at
// it names a record (its key with its inline data) only with the list entry stored with it.
TEST_F(JournalTest, ALongGroupNamesNoRecordAheadOfItsEntries) {
    DBM_CloseAll();
    ASSERT_EQ(DBM_SetRingSlots(10, 10), 0);
    open('U');
    ASSERT_EQ(DBM_SetRingSlots(0, 0), 0);
    auto name = [](const char *form, int i) {
        char b[16];
        std::snprintf(b, sizeof b, form, i);
        return std::string(b);
    };
    auto key = [&](int i) { return name("K%07d", i * 7919 % 100003); };
    int named = 0;
    auto look = [&](int stored) {
        std::ifstream in(path, std::ios::binary);
        const std::string disk((std::istreambuf_iterator<char>(in)), {});
        named = 0;
        for (int i = 1; i <= stored; ++i) {
            if (disk.find(name("rec%05d", i)) == std::string::npos) continue;
            ++named;
            EXPECT_NE(disk.find(key(i)), std::string::npos) << "record " << i;
        }
    };
    DbmCounters start{}, now{};
    ASSERT_EQ(DBM_PoolCounters("LIB", &start), 0);
    ASSERT_EQ(DBM_GroupBegin("LIB"), 0);
    constexpr int kRecords = 600;
    for (int i = 1; i <= kRecords; ++i) {
        // The entry first, as the record layer stores a record's entries with it.
        ASSERT_EQ(change('I', LIST, text(key(i)), be(i, 4)), 0);
        ASSERT_EQ(change('W', RECS, be(i, 4), text(name("rec%05d", i))), 0);
        if (i % 25 == 0) look(i);
    }
    ASSERT_EQ(DBM_PoolCounters("LIB", &now), 0);
    EXPECT_GT(now.writes, start.writes) << "the rings overflowed within the group";
    ASSERT_EQ(DBM_GroupEnd("LIB"), 0);
    std::printf("long group: %d of %d records on disk before its end, %llu writes in it\n", named,
                kRecords, static_cast<unsigned long long>(now.writes - start.writes));
    look(kRecords);
    EXPECT_EQ(named, kRecords);
}

TEST_F(JournalTest, ReplayOntoRestoredCopy) {
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    std::mt19937 rng(41);
    std::printf("replay: seed 41\n");
    auto randomChange = [&](int i) {
        int what = rng() % 10;
        uint32_t id = 1 + rng() % 40;
        Bytes term = text("term000" + std::to_string(rng() % 5));
        Bytes data(1 + rng() % (rng() % 4 == 0 ? 9000 : 60), static_cast<uint8_t>('a' + i % 26));
        if (what < 3) return change(rng() % 2 ? 'W' : 'L', RECS, be(id, 4), data);
        if (what < 5) return change('U', RECS, be(id, 4), data);
        if (what < 6) return change('D', RECS, be(id, 4), {});
        if (what < 8) return change('I', LIST, term, be(1 + rng() % 700, 4));
        if (what < 9) return change('X', LIST, term, be(1 + rng() % 700, 4));
        return change('W', SUB, text("sub" + std::to_string(id % 100 + 100)), data);
    };
    for (int i = 0; i < 100; ++i)
        randomChange(i);

    // The save: the pool files copied while closed, the recovery point is a journal position.
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    fs::copy_file(path, dir + "/backup");
    open('U');
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    int64_t point = 0;
    ASSERT_EQ(DBM_JournalPosition("LIB", &point), 0);
    EXPECT_EQ(point, static_cast<int64_t>(journal().size()));

    int failed = 0, noOutcome = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        int mode = rng() % 25;
        if (mode == 0) {
            // A pool write fails at once: the change fails after its entry was written.
            DBM_TestFailWrites(0);
            int rc = randomChange(i);
            DBM_TestFailWrites(-1);
            if (rc < 0) ++failed;
        } else if (mode == 1) {
            // The change fails and its outcome cannot be written: its entry is cut off.
            DBM_TestFailWrites(0);
            DBM_TestFailJournal(1);
            int rc = randomChange(i);
            DBM_TestFailJournal(-1);
            DBM_TestFailWrites(-1);
            if (rc < 0) ++noOutcome;
        } else if (mode == 3) {
            // The entry cannot be written: the change is refused, and the outcome it would
            // have carried is lost, so that the change before it stands without one.
            DBM_TestFailJournal(0);
            int rc = randomChange(i);
            DBM_TestFailJournal(-1);
            if (rc == -229) ++refused;
        } else if (mode == 2 && i > 200) {
            ASSERT_EQ(change('F', LIST, {}, {}), 0);
        } else {
            randomChange(i);
        }
    }
    std::printf("  %d failed changes, %d without outcome, %d refused\n", failed, noOutcome,
                refused);
    EXPECT_GT(failed, 0);
    EXPECT_GT(noOutcome, 0);
    EXPECT_GT(refused, 0);
    const auto live = content();
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    // Restore and replay from the recovery point in mode 'R' without a journal.
    fs::copy_file(dir + "/backup", path, fs::copy_options::overwrite_existing);
    open('R');
    int64_t end = 0;
    int32_t applied = 0;
    ASSERT_EQ(DBM_Replay("LIB", save.c_str(), point, &end, &applied), 0);
    EXPECT_EQ(end, static_cast<int64_t>(journal().size()));
    EXPECT_GT(applied, 150);
    EXPECT_EQ(content(), live);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    EXPECT_EQ(rep.strayItems, 0);
}


// A long run of changes with the journal handed to the disk behind it (as IMPORT does after
// each group), also across a journal set again in between (its pages handed so far belong to
// the first file): both journals keep every entry, and the second, replayed onto the pool as
// it was when it began, gives the pool as it ends.
TEST_F(JournalTest, AJournalHandedToTheDiskBehindItKeepsEveryEntry) {
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    auto run = [&](int from) {
        for (int i = from; i < from + 400; ++i) {
            Bytes data(6000 + i % 3000, static_cast<uint8_t>('a' + i % 26));
            ASSERT_EQ(change('W', RECS, be(1 + i, 4), data), 0);
            if (i % 25 == 0) DBM_JournalWriteBehind("LIB");
        }
        DBM_JournalWriteBehind("LIB");
    };
    run(0);
    if (HasFatalFailure()) return;
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    const size_t first = journal().size();
    EXPECT_GT(first, size_t{2} << 20) << "megabytes handed to the disk";
    fs::copy_file(path, dir + "/backup");
    fs::rename(save, dir + "/save.1");
    open('U');
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    run(1000);
    if (HasFatalFailure()) return;
    const auto live = content();
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    EXPECT_EQ(fs::file_size(dir + "/save.1"), first);

    fs::copy_file(dir + "/backup", path, fs::copy_options::overwrite_existing);
    open('R');
    int64_t end = 0;
    int32_t applied = 0;
    ASSERT_EQ(DBM_Replay("LIB", save.c_str(), 0, &end, &applied), 0);
    EXPECT_EQ(end, static_cast<int64_t>(journal().size()));
    EXPECT_GE(applied, 400);
    EXPECT_EQ(content(), live);
}
} // namespace

namespace {

// The journal stays open between changes: a second pool of the process writing to the same
// file, a failed outcome of one pool cutting off only its own change, and the size limit
// holding for both writers together, as with a journal opened for each change.
TEST_F(JournalTest, PoolsSharingAnOpenJournal) {
    const std::string aux = dir + "/aux";
    ASSERT_EQ(DBM_InitPool("AUX", aux.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("AUX", aux.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_CreateFile("AUX", RECS, 'R', 4, 16, 'F', 32767, ' '), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_ClosePool("AUX"), 0);
    fs::copy_file(path, dir + "/lib0");
    fs::copy_file(aux, dir + "/aux0");
    open('U');
    ASSERT_EQ(DBM_OpenPool("AUX", aux.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    ASSERT_EQ(DBM_SetSave("AUX", save.c_str()), 0);
    auto put = [](const char *pool, int32_t id, const std::string &v) {
        Bytes k = be(id, 4), d = text(v);
        DbmDatum kd{4, k.data()}, dd{static_cast<uint32_t>(d.size()), d.data()};
        return DBM_Insert(pool, RECS, &kd, &dd);
    };
    auto has = [](const char *pool, int32_t id) {
        Bytes k = be(id, 4);
        DbmDatum kd{4, k.data()};
        return DBM_Read(pool, RECS, &kd, nullptr, nullptr) == 0;
    };
    const int n = 200;
    size_t want = MARK; // the mark, every change entry with its outcome; cut-off changes not at all
    for (int i = 1; i <= n; ++i) {
        const std::string a = "lib record " + std::to_string(i);
        const std::string b = "aux record " + std::to_string(i) + std::string(i % 50, 'x');
        ASSERT_EQ(put("LIB", i, a), 0);
        if (i % 10 == 0) {
            // The outcome of AUX's change cannot be written: only that change goes.
            DBM_TestFailJournal(1);
            EXPECT_EQ(put("AUX", 1000 + i, "lost"), -229);
            DBM_TestFailJournal(-1);
            EXPECT_FALSE(has("AUX", 1000 + i));
        }
        ASSERT_EQ(put("AUX", i, b), 0);
        want += 30 + 4 + a.size() + OUTCOME + 30 + 4 + b.size() + OUTCOME;
    }
    int64_t position = 0; // reading the journal's end writes the outcome still owed
    ASSERT_EQ(DBM_JournalPosition("AUX", &position), 0);
    EXPECT_EQ(position, static_cast<int64_t>(want));
    EXPECT_EQ(journal().size(), want);

    // The other pool's entries are counted: at the limit both pools are refused.
    ASSERT_EQ(truncate(save.c_str(), 2147481590), 0); // sparse
    EXPECT_EQ(put("LIB", 501, "refused"), -229);
    EXPECT_EQ(put("AUX", 501, "refused"), -229);
    EXPECT_EQ(fs::file_size(save), 2147481590u);
    EXPECT_FALSE(has("LIB", 501));
    EXPECT_FALSE(has("AUX", 501));
    ASSERT_EQ(truncate(save.c_str(), static_cast<off_t>(want)), 0);

    ASSERT_EQ(DBM_Commit("LIB"), 0);
    ASSERT_EQ(DBM_ClosePool("AUX"), 0);
    const auto live = content();
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    // Both pools replayed from the shared journal onto their copies.
    fs::copy_file(dir + "/lib0", path, fs::copy_options::overwrite_existing);
    fs::copy_file(dir + "/aux0", aux, fs::copy_options::overwrite_existing);
    open('R');
    ASSERT_EQ(DBM_OpenPool("AUX", aux.c_str(), 'R', ' '), 0);
    int32_t applied = 0;
    ASSERT_EQ(DBM_Replay("LIB", save.c_str(), 0, nullptr, &applied), 0);
    EXPECT_EQ(applied, n);
    ASSERT_EQ(DBM_Replay("AUX", save.c_str(), 0, nullptr, &applied), 0);
    EXPECT_EQ(applied, n);
    EXPECT_EQ(content(), live);
    for (int i = 1; i <= n; ++i) {
        EXPECT_TRUE(has("AUX", i));
        EXPECT_FALSE(has("AUX", 1000 + i));
    }
}

} // namespace

// A journal's entries as the engine wrote them, each damaged in turn (a flipped bit in each
// field of an entry, a torn end), then replayed onto the pool as it was: a damaged entry stops
// the replay at its position with the changes before it applied; a torn last entry is the
// journal's end.
TEST_F(JournalTest, DamagedEntriesStopTheReplayWhereTheyStand) {
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    fs::copy_file(path, dir + "/base");
    open('U');
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    const std::string values[] = {"alpha", "beta", "gamma"};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(change('W', RECS, be(i + 1, 4), text(values[i])), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    const Bytes good = journal();
    // mark | C1 | O1 C2 | O2 C3 | O3 (the close writes the last outcome)
    const size_t c1 = MARK, c2 = c1 + 34 + 5 + OUTCOME, o2 = c2 + 34 + 4, c3 = o2 + OUTCOME,
                 o3 = c3 + 34 + 5;
    ASSERT_EQ(good.size(), o3 + OUTCOME);
    ASSERT_EQ(good[c2 + 16], DBM_J_KIND_CHANGE);
    ASSERT_EQ(good[o2 + 16], DBM_J_KIND_OUTCOME);

    struct Case {
        const char *name;
        size_t at;     // byte whose bit flips (npos: none)
        int bit;
        size_t length; // bytes of the journal kept
        int rc;
        int64_t end;
        int applied;
    };
    const size_t none = std::string::npos, all = good.size();
    const Case cases[] = {
        {"time key", c2 + 1, 0, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"counter", c2 + 7, 3, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"pool name", c2 + 8, 1, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"file number", c2 + 13, 0, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"format", c2 + 14, 0, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"operation", c2 + 15, 1, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"kind", c2 + 16, 1, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"key length", c2 + 17, 0, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"data length, low", c2 + 21, 2, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"data length, high", c2 + 18, 7, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"head check", c2 + 23, 5, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"key", c2 + 29, 0, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"data", c2 + 31, 4, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        {"entry check", o2 - 1, 6, all, DBM_E_JBAD, static_cast<int64_t>(c2), 1},
        // The outcome of the second change is damaged: that change is applied as one whose
        // outcome is not known.
        {"outcome's result", o2 + 29, 0, all, DBM_E_JBAD, static_cast<int64_t>(o2), 2},
        {"mark's kind", 16, 0, all, DBM_E_JBAD, 0, 0},
        {"mark's format", 14, 0, all, DBM_E_JBAD, 0, 0},
        {"mark's data", 27, 2, all, DBM_E_JBAD, 0, 0},
        {"torn last outcome", none, 0, all - 3, 0, static_cast<int64_t>(o3), 3},
        {"torn last change, in its head", none, 0, c3 + 10, 0, static_cast<int64_t>(c3), 2},
        {"torn last change, in its data", none, 0, o3 - 6, 0, static_cast<int64_t>(c3), 2},
        {"whole", none, 0, all, 0, static_cast<int64_t>(all), 3},
    };
    const std::string damaged = dir + "/damaged";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.length));
        if (c.at != none) bytes[c.at] ^= static_cast<uint8_t>(1u << c.bit);
        {
            std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
        open('R');
        int64_t end = -1;
        int32_t applied = -1;
        EXPECT_EQ(DBM_Replay("LIB", damaged.c_str(), 0, &end, &applied), c.rc);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(applied, c.applied);
        for (int i = 0; i < 3; ++i) {
            Bytes k = be(i + 1, 4);
            DbmDatum kd{4, k.data()};
            EXPECT_EQ(DBM_Read("LIB", RECS, &kd, nullptr, nullptr), i < c.applied ? 0 : 1) << i;
        }
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }
}

// A journal begun before entries were checked (no mark, no checks) replays as it always did,
// and the engine goes on appending to it in its own format.
TEST_F(JournalTest, AnUncheckedJournalKeepsItsFormat) {
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    fs::copy_file(path, dir + "/base");
    auto unchecked = [](int32_t time, int op, int kind, const Bytes &key, const Bytes &data) {
        return cat({be(time, 4), be(0, 4), text("LIB"), Bytes{0}, be(RECS, 2), Bytes{0},
                    Bytes{static_cast<uint8_t>(op)}, Bytes{static_cast<uint8_t>(kind)},
                    Bytes{static_cast<uint8_t>(key.size())},
                    be(static_cast<int32_t>(data.size()), 4), key, data});
    };
    const Bytes old = cat({unchecked(1000, 1, 1, be(1, 4), text("first")),
                           unchecked(1000, 1, 2, {}, be(0, 4)),
                           unchecked(1001, 1, 1, be(2, 4), text("second")),
                           unchecked(1001, 1, 2, {}, be(-232, 4)), // failed: passed over
                           unchecked(1002, 1, 1, be(3, 4), text("third"))});
    {
        std::ofstream out(save, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(old.data()), static_cast<std::streamsize>(old.size()));
    }
    open('U');
    ASSERT_EQ(DBM_SetSave("LIB", save.c_str()), 0);
    ASSERT_EQ(change('W', RECS, be(4, 4), text("fourth")), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    const Bytes now = journal();
    ASSERT_EQ(now.size(), old.size() + 22 + 4 + 6 + 26) << "appended without checks";
    EXPECT_EQ(Bytes(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(old.size())), old);
    EXPECT_EQ(now[old.size() + 14], 0);

    fs::copy_file(dir + "/base", path, fs::copy_options::overwrite_existing);
    open('R');
    int64_t end = 0;
    int32_t applied = 0;
    ASSERT_EQ(DBM_Replay("LIB", save.c_str(), 0, &end, &applied), 0);
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(end, static_cast<int64_t>(now.size()));
    for (int i = 1; i <= 4; ++i) {
        Bytes k = be(i, 4);
        DbmDatum kd{4, k.data()};
        EXPECT_EQ(DBM_Read("LIB", RECS, &kd, nullptr, nullptr), i == 2 ? 1 : 0) << i;
    }
}

TEST(JournalChecks, Crc32cOfTheStandardSample) {
    const char sample[] = "123456789";
    EXPECT_EQ(DBM_Crc32c(0, sample, 9), 0xE3069283u);
    // Continued over parts, it is the CRC of the whole, whatever the split.
    for (size_t split = 0; split <= 9; ++split)
        EXPECT_EQ(DBM_Crc32c(DBM_Crc32c(0, sample, split), sample + split, 9 - split), 0xE3069283u);
    Bytes big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(DBM_Crc32c(0, big.data(), big.size()), crc32c(big));
    // Lengths about those taken in three parts side by side (3 x 128 and 3 x 512 bytes, a
    // redo log's record of a block), from an odd start, whole and continued over two parts.
    for (size_t len : {127, 383, 384, 385, 767, 768, 1535, 1536, 1537, 1919, 2074, 2075, 4609, 9999}) {
        SCOPED_TRACE(len);
        const Bytes part(big.begin() + 1, big.begin() + 1 + static_cast<long>(len));
        EXPECT_EQ(DBM_Crc32c(0, big.data() + 1, len), crc32c(part));
        for (size_t split : {size_t{1}, len / 3, len - 1})
            EXPECT_EQ(DBM_Crc32c(DBM_Crc32c(0, big.data() + 1, split), big.data() + 1 + split, len - split),
                      crc32c(part));
    }
}
