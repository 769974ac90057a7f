// Pool save and restore and the journal jobs on the demo runtime: the save set against its
// file layout and python3's zlib.crc32, pools compared through UNLOAD dumps, journals crafted
// entry by entry, and other processes holding, killed holding, or killed while saving.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

const char *kPool = "LIB";

// The tests share one demo runtime, so the pool, the journal and the save set on disk pass from
// one test to the next. Each test therefore takes its own save or writes its own journal first,
// and the tests that break the pool end with a restore. Jobs go through admin() and name the pool
// by its letter L; the engine calls use kPool. The helpers that touch the pool file close the pool
// in this process first.
class Save : public testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    static BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    static std::string dir() { return DemoRuntime::get().dir(); }
    static std::string poolFile() { return dir() + "/run/lib"; }
    static std::string journal() { return dir() + "/run/lib.jnl"; }
    static std::string saveDir() { return dir() + "/run/save"; }
    static std::string read(const std::string &path) { return DemoRuntime::read(path); }
    // The ASSERT inside leaves this helper only, not the test that called it. A failed open marks
    // the test as failed, but its next lines still run.
    static void write(const std::string &path, const std::string &bytes) {
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The whole pool as UNLOAD writes it.
    static std::string dump(const std::string &name) {
        BatchRun r = admin("UNLOAD POOL=L FILES=ALL DATA=" + name);
        EXPECT_EQ(r.result, 0) << r.protocol;
        return read(dir() + "/data/" + name);
    }
    // Closing a pool that is not open here is skipped, so this can be called at any point. It has
    // to come before the pool file is read or rewritten directly, and before a fork, so that the
    // child does not inherit an open pool.
    static void closeHere() {
        if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
    }
    // Gives the key of the last save as the engine reports it, 0 for a pool never saved. Its low
    // 32 bits are what stands in bytes 48 to 51 of block 0 and what journal times are compared
    // with. The pool is closed again on return.
    static UtiTimeKey saved() {
        closeHere();
        EXPECT_EQ(DBM_OpenPool(kPool, poolFile().c_str(), 'I', ' '), 0);
        UtiTimeKey s = 0;
        DBM_PoolInfo(kPool, nullptr, nullptr, &s);
        DBM_ClosePool(kPool);
        return s;
    }
    // Overwrites bytes of block 0 of the closed pool.
    static void patchBlock0(int at, const std::string &bytes) {
        // The file is read whole, changed in memory and written back. The replaced range has the
        // length of the new bytes, so no later byte moves. The tests use offset 48 for the save
        // key and offset 21 for the fault mark.
        closeHere();
        std::string pool = read(poolFile());
        pool.replace(static_cast<size_t>(at), bytes.size(), bytes);
        write(poolFile(), pool);
    }
    // A counter-file key of a record file number no file has, so the ranges stay apart.
    static std::string key(char phase, int n) {
        // Bytes 0 and 1 hold 0x03E7, which is 999; the phase letter and one digit follow at 4 and
        // 5, and the rest stays zero. key('s', 2) thus shows as "s2" through substr(4, 2). n must
        // be 0 to 9, or the byte is no digit. The phase keeps keys of different steps from meeting
        // in the same pool.
        std::string k(14, '\0');
        k[0] = '\x03';
        k[1] = '\xE7';
        k[4] = phase;
        k[5] = static_cast<char>('0' + n);
        return k;
    }
    // The data of the key in file 90, or "-" when it is not there.
    static std::string item(const std::string &k) {
        // The pool is opened for each lookup and closed again, so the answer comes from what the
        // job before left in the file. Any read error gives "-", not just a missing key, so no
        // test may store "-" as data.
        closeHere();
        EXPECT_EQ(DBM_OpenPool(kPool, poolFile().c_str(), 'I', ' '), 0);
        std::string kb = k;
        uint8_t data[300];
        DbmDatum kd{static_cast<uint32_t>(kb.size()), reinterpret_cast<uint8_t *>(kb.data())};
        // The length goes in as the room in the buffer and comes back as the length of the data,
        // which the return line relies on.
        DbmDatum dd{sizeof data, data};
        int rc = DBM_Read(kPool, 90, &kd, &dd, nullptr);
        DBM_ClosePool(kPool);
        return rc == 0 ? std::string(reinterpret_cast<char *>(data), dd.length) : "-";
    }
    // Highest byte first, whatever the byte order of the machine: 258 gives 00 00 01 02. Negative
    // results are cast to unsigned before they come here and keep their bit pattern.
    static std::string be32(uint32_t v) {
        char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
        return std::string(b, 4);
    }
    // One journal entry as the storage engine writes it.
    static std::string entry(uint32_t time, const char *pool, int file, int op, int kind,
                             const std::string &k, const std::string &data) {
        // The head is 22 bytes: time at 0, four zero bytes, pool name at 8 padded with zeros to
        // four, file number at 12, a zero byte, operation at 15, kind at 16, key length at 17 and
        // data length at 18. Key and data follow from 22. The name may have at most four
        // characters and the key at most 255 bytes, otherwise the later fields shift or the length
        // byte wraps.
        std::string h = be32(time) + be32(0);
        std::string name(4, '\0');
        name.replace(0, std::strlen(pool), pool);
        h += name;
        h += static_cast<char>(file >> 8);
        h += static_cast<char>(file & 0xFF);
        h += '\0';
        h += static_cast<char>(op);
        h += static_cast<char>(kind);
        h += static_cast<char>(k.size());
        return h + be32(static_cast<uint32_t>(data.size())) + k + data;
    }
    static std::string change(uint32_t time, const char *pool, int op, const std::string &k,
                              const std::string &data = "") {
        return entry(time, pool, 90, op, DBM_J_KIND_CHANGE, k, data);
    }
    // An outcome has no key; its data is the result code in four bytes. It belongs to the change
    // written before it, so the tests put it directly behind that change with the same time, pool
    // and operation.
    static std::string outcome(uint32_t time, const char *pool, int op, int32_t result) {
        return entry(time, pool, 90, op, DBM_J_KIND_OUTCOME, "", be32(static_cast<uint32_t>(result)));
    }
    // As long as an entry head, 4 + 4 + 14 = 22 bytes, but everything after the time is zero, so
    // pool name, operation and both lengths are empty.
    static std::string commit(uint32_t time) { return be32(time) + be32(0) + std::string(14, '\0'); }
    // The code is passed to the shell in double quotes, so it may use single quotes but no double
    // quotes, dollar signs or backticks. Trailing newlines are cut so that the result compares
    // equal to a plain number; if the command cannot be started the result is empty.
    static std::string python(const std::string &code) {
        std::string out;
        FILE *p = popen(("python3 -c \"" + code + "\"").c_str(), "r");
        if (p == nullptr) return out;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        pclose(p);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // Reads four bytes without a bounds check. The caller has to know that at + 4 lies within the
    // string, which is why sizes are asserted before the fields are read.
    static uint32_t getBE(const std::string &s, size_t at) {
        return MEM_GetFW(reinterpret_cast<const uint8_t *>(s.data() + at));
    }
    // A child process that opens the pool for writing and waits; kill = SIGKILL at the end.
    struct Holder {
        // The child reports over one pipe that it has opened the pool and waits on the other for
        // its end. The constructor returns only after that report, so a job started next surely
        // meets the open pool. There is no destructor: end() must be called once, or the child
        // stays and keeps the pool.
        pid_t pid = -1;
        int go[2] = {-1, -1};
        explicit Holder() {
            int ready[2];
            if (pipe(ready) != 0 || pipe(go) != 0) return;
            closeHere();
            pid = fork();
            if (pid == 0) {
                // The child leaves through _exit on every path, so it never returns into the test
                // and does not run the exit handlers inherited from the parent.
                int rc = DBM_OpenPool(kPool, poolFile().c_str(), 'U', ' ');
                char c = rc == 0 ? 'y' : 'n';
                if (::write(ready[1], &c, 1) != 1) _exit(2);
                if (::read(go[0], &c, 1) != 1) _exit(3);
                DBM_ClosePool(kPool);
                _exit(0);
            }
            char c = 0;
            EXPECT_EQ(::read(ready[0], &c, 1), 1);
            EXPECT_EQ(c, 'y') << "the holder opened the pool";
            ::close(ready[0]);
            ::close(ready[1]);
        }
        // With false the child gets its byte, closes the pool and exits. With true it dies before
        // DBM_ClosePool, which leaves the pool marked as not properly closed. Waiting for the
        // child in both cases means that its hold on the pool is gone when this returns.
        void end(bool killed) {
            if (killed) {
                kill(pid, SIGKILL);
            } else {
                char c = 'x';
                EXPECT_EQ(::write(go[1], &c, 1), 1);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ::close(go[0]);
            ::close(go[1]);
        }
    };
};

TEST_F(Save, TheSaveSetCopiesTheBlockFilesWithTheirChecksums) {
    closeHere();
    // Taken before the save, so that the comparison below shows what the save itself changes in
    // the file.
    const std::string before = read(poolFile());
    ASSERT_GT(before.size(), 2048u);
    BatchRun r = admin("SAVE POOL=L");
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_NE(r.protocol.find("POOL=L PATH="), std::string::npos) << r.protocol;
    const std::string sid = read(saveDir() + "/DDLIB.SID");
    const std::string copy = read(saveDir() + "/DDLIB.S00");
    ASSERT_EQ(sid.size(), 30u) << "no extension files: a 26-byte head and one checksum";
    // The head is the pool name padded to 5 bytes, 19 characters of date and time, and 2 bytes
    // that are zero here: 5 + 19 + 2 = 26. The separators at 7, 10 and 15 are places 2, 5 and 10
    // of the date text.
    EXPECT_EQ(sid.substr(0, 5), std::string("LIB\0\0", 5));
    EXPECT_EQ(sid[7], '/');
    EXPECT_EQ(sid[10], '/');
    EXPECT_EQ(sid[15], ' ');
    EXPECT_EQ(sid.substr(24, 2), std::string("\0\0", 2));
    EXPECT_EQ(std::to_string(getBE(sid, 26)),
              python("import zlib;print(zlib.crc32(open('" + saveDir() + "/DDLIB.S00','rb').read()))"));
    ASSERT_EQ(copy.size(), before.size());
    std::vector<size_t> differ;
    for (size_t i = 0; i < copy.size(); ++i)
        if (copy[i] != before[i]) differ.push_back(i);
    // The save key is the one field that may differ from the pool as it was before the save. Any
    // other byte would mean that the copy is not a true image of the pool.
    for (size_t i : differ)
        EXPECT_TRUE(i >= 48 && i <= 51) << "byte " << i;
    const UtiTimeKey key = saved();
    EXPECT_EQ(getBE(copy, 48), static_cast<uint32_t>(key)) << "the copy carries the save's key";
    EXPECT_EQ(getBE(read(poolFile()), 48), static_cast<uint32_t>(key));

    // A second save replaces the first; nothing of its temporary files stays.
    BatchRun again = admin("SAVE POOL=L");
    ASSERT_EQ(again.result, 0) << again.protocol;
    const std::string sid2 = read(saveDir() + "/DDLIB.SID");
    // The second save follows at once, and still its key must be higher and its date text
    // different. RECOVER and RELEASE divide the journal by this key, so two saves may not share
    // one.
    EXPECT_GT(saved(), key);
    EXPECT_NE(sid2.substr(5, 19), sid.substr(5, 19));
    EXPECT_EQ(getBE(read(saveDir() + "/DDLIB.S00"), 48), static_cast<uint32_t>(saved()));
    EXPECT_EQ(access((saveDir() + "/DDLIB.S00.new").c_str(), F_OK), -1);
    EXPECT_EQ(access((saveDir() + "/DDLIB.SID.new").c_str(), F_OK), -1);

    // PATH names the save folder or one inside it, which is created; nothing else.
    EXPECT_EQ(admin("SAVE POOL=L PATH=weekly/mon").result, 0);
    EXPECT_EQ(read(saveDir() + "/weekly/mon/DDLIB.SID").size(), 30u);
    // An absolute path and both ways of climbing out of the save folder give -11, also when the
    // path starts with a folder that exists. DDLIB.SID lies inside, but it is a file and cannot
    // serve as a folder, hence -17.
    struct Case {
        const char *path;
        int result;
    } cases[] = {{"/tmp", -11}, {"../../etc", -11}, {"weekly/../../x", -11},
                 {"DDLIB.SID", -17}};
    for (const Case &c : cases)
        EXPECT_EQ(admin(std::string("SAVE POOL=L PATH=") + c.path).result, c.result) << c.path;
    EXPECT_EQ(admin("SAVE POOL=Q").result, -151);
    EXPECT_EQ(admin("RESTORE POOL=L PATH=/tmp").result, -11);
    // Unlike SAVE, RESTORE does not create a missing folder.
    EXPECT_EQ(admin("RESTORE POOL=L PATH=nothing").result, -17);
}

TEST_F(Save, RestoreBringsBackTheSaveAndRecoverTheChangesSince) {
    // Pools are compared as dumps, not as files, because the contents have to match and not the
    // bytes of the blocks.
    ASSERT_EQ(admin("SAVE POOL=L").result, 0);
    const std::string atSave = dump("at_save.unl");
    // Changes with the journal on: inserts, updates and a delete.
    for (const char *line :
         {"NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=JOURNAL PATTERN=DDDD",
          "NUMB_SET POOL=L FILE=BIB GROUP=1 NAME=JOURNAL VALUE=41",
          "NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=GONE PATTERN=YYYY",
          "NUMB_DEL POOL=L FILE=BIB GROUP=1 NAME=GONE",
          "NUMB_UPD POOL=L FILE=BIB GROUP=1 NAME=JOURNAL PATTERN=\"\"\"B\"\"DDDD\""}) {
        BatchRun r = admin(line);
        ASSERT_EQ(r.result, 0) << line << r.protocol;
    }
    const std::string changed = dump("changed.unl");
    // Without a real difference between the two dumps, the comparisons after RESTORE and RECOVER
    // would hold even if neither job did anything.
    ASSERT_NE(changed, atSave);
    EXPECT_EQ(admin("RECOVER POOL=L").result, -28) << "the pool was closed after its save";

    // Refused restores leave the pool as it is.
    const std::string copy = read(saveDir() + "/DDLIB.S00");
    const std::string sid = read(saveDir() + "/DDLIB.SID");
    std::string damaged = copy;
    // One byte of the copy is altered while the SID file keeps the old checksum, so only the
    // checksum test can find it. Each file is put back before the next is spoilt, so that every
    // refusal has a single cause.
    damaged[5000] = static_cast<char>(damaged[5000] ^ 0x55);
    write(saveDir() + "/DDLIB.S00", damaged);
    BatchRun bad = admin("RESTORE POOL=L RECOVER=Y");
    EXPECT_EQ(bad.result, -24);
    EXPECT_NE(bad.protocol.find("CRC32 = [0x"), std::string::npos) << bad.protocol;
    write(saveDir() + "/DDLIB.S00", copy);
    std::string other = sid;
    other.replace(0, 3, "XYZ");
    write(saveDir() + "/DDLIB.SID", other);
    EXPECT_EQ(admin("RESTORE POOL=L").result, -23);
    // 20 of the 30 bytes end in the middle of the date text, so neither a full head nor a checksum
    // is there.
    write(saveDir() + "/DDLIB.SID", sid.substr(0, 20));
    EXPECT_EQ(admin("RESTORE POOL=L").result, -27);
    write(saveDir() + "/DDLIB.SID", sid);
    // Without a console (a batch request) the confirmation is the one reply line.
    BAT_MsgQuiet(nullptr);
    BatchRun asked = admin("RESTORE POOL=L CONFIRM=Y");
    // Set back before the first ASSERT, so that a failure below does not leave the later tests
    // without a console.
    BAT_MsgQuiet(reinterpret_cast<const void *>(1));
    EXPECT_EQ(asked.result, 0);
    ASSERT_EQ(asked.lines.size(), 1u);
    EXPECT_EQ(asked.lines[0].rfind("CONFIRM=", 0), 0u) << asked.lines[0];
    // "CONFIRM=" and two groups of 8 characters with one separator make 8 + 8 + 1 + 8 = 25.
    // CONFIRM=Y only asks: it returns 0, and the dump below shows that the pool still has its
    // changes.
    EXPECT_EQ(asked.lines[0].size(), std::string("CONFIRM=").size() + 8 + 1 + 8)
        << asked.lines[0];
    EXPECT_EQ(asked.numberLines, 1);
    EXPECT_EQ(dump("refused.unl"), changed);
    EXPECT_EQ(access((poolFile() + ".rst").c_str(), F_OK), -1);

    // The restore gives the saved pool; the replay the changes since.
    BatchRun plain = admin("RESTORE POOL=L CONFIRM=N");
    ASSERT_EQ(plain.result, 0) << plain.protocol;
    // A comparison inside EXPECT_TRUE keeps a failure from printing two whole dumps, as EXPECT_EQ
    // would.
    EXPECT_TRUE(dump("restored.unl") == atSave);
    // No FORCE is needed now: the restored pool has not been written to since its save, unlike the
    // one refused with -28 above.
    BatchRun replayed = admin("RECOVER POOL=L");
    ASSERT_EQ(replayed.result, 0) << replayed.protocol;
    EXPECT_TRUE(dump("recovered.unl") == changed);
    // Starts from a pool that already holds the changes, so the restore must remove them before
    // the replay adds them again. It also shows that the first RECOVER left the journal in place.
    BatchRun both = admin("RESTORE POOL=L RECOVER=Y");
    ASSERT_EQ(both.result, 0) << both.protocol;
    EXPECT_NE(both.protocol.find("RECOVER POOL=L"), std::string::npos);
    EXPECT_TRUE(dump("restored_recovered.unl") == changed);
    EXPECT_EQ(admin("CHECK POOL=L").result, 0);
}

TEST_F(Save, RecoverAndReleaseTakeTheEntriesOfTheirPoolAroundTheSave) {
    // A pool never saved: every entry of the pool is replayed, none released.
    closeHere();
    // A zero save key makes the pool one that was never saved.
    patchBlock0(48, std::string(4, '\0'));
    ASSERT_EQ(saved(), 0u);
    const uint32_t t = static_cast<uint32_t>(std::time(nullptr));
    // The crafted journals hold plain entries without a version mark or check values. The third
    // change has no outcome, as if the writer had stopped before recording one, and is still
    // replayed.
    const std::string never = change(t - 100, "LIB", DBM_J_INSERT, key('n', 1), "one") +
                              outcome(t - 100, "LIB", DBM_J_INSERT, 0) +
                              change(t - 50, "OTH", DBM_J_INSERT, key('n', 2), "other") +
                              change(t - 40, "LIB", DBM_J_INSERT, key('n', 3), "three");
    write(journal(), never);
    ASSERT_EQ(admin("RECOVER POOL=L").result, 0);
    EXPECT_EQ(item(key('n', 1)), "one");
    EXPECT_EQ(item(key('n', 2)), "-") << "another pool's entry";
    EXPECT_EQ(item(key('n', 3)), "three") << "a change without outcome";
    ASSERT_EQ(admin("RELEASE POOL=L").result, 0);
    EXPECT_TRUE(read(journal()) == never);

    // A saved pool: only the pool's entries from the save on are replayed.
    ASSERT_EQ(admin("SAVE POOL=L").result, 0);
    const uint32_t s = static_cast<uint32_t>(saved());
    const std::string before = change(s - 100, "LIB", DBM_J_INSERT, key('s', 1), "before") +
                               outcome(s - 100, "LIB", DBM_J_INSERT, 0);
    // What RELEASE must leave, in this order. The first entry is older than the save but belongs
    // to another pool; the others were made after it. The change with outcome -232 is not replayed
    // but stays in the journal.
    const std::string kept =
        change(s - 90, "OTH", DBM_J_INSERT, key('s', 9), "other") +
        change(s + 1, "LIB", DBM_J_INSERT, key('s', 2), "after") +
        outcome(s + 1, "LIB", DBM_J_INSERT, 0) +
        change(s + 2, "LIB", DBM_J_INSERT, key('s', 3), "refused") +
        outcome(s + 2, "LIB", DBM_J_INSERT, -232) + commit(s + 2) +
        change(s + 3, "LIB", DBM_J_INSERT, key('s', 4), "no outcome") +
        change(s + 4, "LIB", DBM_J_UPDATE, key('s', 4), "updated") +
        outcome(s + 4, "LIB", DBM_J_UPDATE, 0) + commit(s + 4);
    // The whole entry would be 22 + 14 + 9 = 45 bytes. Cut at 30 it has its head and 8 of the 14
    // key bytes, like a write that broke off.
    const std::string cut =
        change(s + 5, "LIB", DBM_J_INSERT, key('s', 5), "cut short").substr(0, 30);
    write(journal(), before + kept.substr(0, 0) + kept + cut);
    // Opened and closed for writing after the save: -28 unless forced.
    closeHere();
    // Nothing is changed between open and close. Opening for writing is enough for RECOVER to
    // refuse, as the pool may no longer be in the state of the save; the read after the refusal
    // shows that nothing was replayed.
    ASSERT_EQ(DBM_OpenPool(kPool, poolFile().c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_ClosePool(kPool), 0);
    EXPECT_EQ(admin("RECOVER POOL=L").result, -28);
    EXPECT_EQ(item(key('s', 2)), "-");
    BatchRun forced = admin("RECOVER POOL=L FORCE=y");
    ASSERT_EQ(forced.result, 0) << forced.protocol;
    EXPECT_NE(forced.protocol.find("POOL=L FORCE=y"), std::string::npos) << forced.protocol;
    // Not replayed are s1 from before the save, s9 of the other pool, the refused s3 and the cut
    // s5. s4 must end as "updated", which takes the insert and the update in journal order.
    struct Row {
        std::string key, value;
    } rows[] = {{key('s', 1), "-"},       {key('s', 9), "-"},
                {key('s', 2), "after"},   {key('s', 3), "-"},
                {key('s', 4), "updated"}, {key('s', 5), "-"}};
    for (const Row &r : rows)
        EXPECT_EQ(item(r.key), r.value) << r.key.substr(4, 2);

    // RELEASE drops the pool's entries up to the save, with their outcomes; the rest stays.
    BatchRun released = admin("RELEASE POOL=L");
    ASSERT_EQ(released.result, 0) << released.protocol;
    // The unfinished entry at the end is dropped as well. The backup still has it, since it is the
    // journal as it was before RELEASE.
    EXPECT_TRUE(read(journal()) == kept);
    char day[8];
    time_t now = std::time(nullptr);
    struct tm lt{};
    localtime_r(&now, &lt);
    std::strftime(day, sizeof day, "%y%m%d", &lt);
    EXPECT_TRUE(read(journal() + "." + day) == before + kept + cut) << "the dated backup";
    EXPECT_EQ(access((dir() + "/run/Tlib.jnl").c_str(), F_OK), -1);
}

TEST_F(Save, AChangeRightAfterTheSaveIsKeptAndReplayedOnce) {
    write(journal(), "");
    ASSERT_EQ(admin("SAVE POOL=L").result, 0);
    const uint32_t s = static_cast<uint32_t>(saved());
    ASSERT_EQ(admin("NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=RIGHTAFTER PATTERN=DDD").result, 0);
    const std::string j = read(journal());
    ASSERT_GE(j.size(), 22u);
    // RELEASE drops entries up to the save and RECOVER replays from the save on. An entry with the
    // very second of the save would fall under both rules, so a change made right after the save
    // must carry a later time.
    EXPECT_GT(getBE(j, 0), s) << "no change carries the save's second";
    ASSERT_EQ(admin("RELEASE POOL=L").result, 0);
    EXPECT_TRUE(read(journal()) == j);
    BatchRun r = admin("RESTORE POOL=L RECOVER=Y");
    ASSERT_EQ(r.result, 0) << r.protocol;
    BatchRun list = admin("NUMB_LIST POOL=L FILE=BIB");
    size_t first = list.protocol.find("RIGHTAFTER");
    ASSERT_NE(first, std::string::npos) << list.protocol;
    // The search goes on behind the first hit, so a change replayed twice would be found here.
    EXPECT_EQ(list.protocol.find("RIGHTAFTER", first + 1), std::string::npos);
}

// An entry of the checked journal that fails its checks stops RECOVER there, with its position
// in the protocol; the changes before it are replayed, and RELEASE leaves such a journal as it is.
TEST_F(Save, RecoverStopsAtADamagedEntryAndNamesWhere) {
    write(journal(), "");
    ASSERT_EQ(admin("SAVE POOL=L").result, 0);
    ASSERT_EQ(admin("NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=KEPT PATTERN=DDDD").result, 0);
    // The size after the first change is where the second one's part of the journal begins.
    // Searching from there makes sure that the damage does not hit the entry of KEPT.
    const size_t kept = read(journal()).size();
    ASSERT_EQ(admin("NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=DAMAGED PATTERN=DDDD").result, 0);
    std::string j = read(journal());
    ASSERT_GT(j.size(), kept + 40);
    // The first byte of data of the next change entry (behind the outcome carried in front).
    size_t at = j.find("DAMAGED", kept);
    ASSERT_NE(at, std::string::npos);
    // 'D' (0x44) becomes 'E' (0x45). All lengths still fit, so the entry can be read to its end
    // and only its check can tell that it is damaged.
    j[at] = static_cast<char>(j[at] ^ 0x01);
    write(journal(), j);
    BatchRun r = admin("RESTORE POOL=L RECOVER=Y");
    EXPECT_EQ(r.result, DBM_E_JBAD) << r.protocol;
    EXPECT_NE(r.protocol.find("POSITION="), std::string::npos) << r.protocol;
    BatchRun list = admin("NUMB_LIST POOL=L FILE=BIB");
    EXPECT_NE(list.protocol.find("KEPT"), std::string::npos) << list.protocol;
    EXPECT_EQ(list.protocol.find("DAMAGED"), std::string::npos);
    EXPECT_EQ(admin("RELEASE POOL=L").result, DBM_E_JBAD);
    EXPECT_TRUE(read(journal()) == j) << "the journal is left as it is";
}

TEST_F(Save, SaveWithReleaseLeavesTheJournalNothingTheSaveCovers) {
    write(journal(), "");
    ASSERT_EQ(admin("NUMB_ADD POOL=L FILE=BIB GROUP=1 NAME=BEFORE PATTERN=DD").result, 0);
    const std::string made = read(journal());
    ASSERT_FALSE(made.empty());
    BatchRun r = admin("SAVE POOL=L RELEASE=Y");
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_NE(r.protocol.find("RELEASE POOL="), std::string::npos) << r.protocol;
    const std::string left = read(journal());
    // The change was made before the save and is part of it, so RELEASE takes it out. RECOVER then
    // has nothing to replay, and the pool must come back exactly as at the save.
    ASSERT_EQ(left.size(), DBM_JournalMarkSize()) << "the journal keeps its version mark alone";
    EXPECT_EQ(left.substr(26, 4), std::string("KVJ\x01", 4));
    const std::string atSave = dump("released.unl");
    BatchRun back = admin("RESTORE POOL=L RECOVER=Y");
    ASSERT_EQ(back.result, 0) << back.protocol;
    EXPECT_TRUE(dump("released_back.unl") == atSave);
    // Restoring needs the administration right.
    BatchRun desk = DemoRuntime::get().run("DESK", "DEMO-DESK", "RESTORE POOL=L");
    EXPECT_EQ(desk.result, -129);
}

TEST_F(Save, OtherProcessesHoldingOrKilledWithThePoolOpenAreRefused) {
    ASSERT_EQ(admin("SAVE POOL=L").result, 0);
    const std::string atSave = dump("held.unl");
    {
        Holder holder;
        EXPECT_EQ(admin("SAVE POOL=L").result, -211);
        EXPECT_EQ(admin("RESTORE POOL=L").result, -211);
        EXPECT_EQ(admin("RELEASE POOL=L").result, -211);
        holder.end(false);
    }
    // A writer killed with the pool open: the pool was not closed properly.
    {
        Holder holder;
        holder.end(true);
    }
    // SAVE refuses a pool that was not closed properly, because it would replace a good set with a
    // doubtful one. RESTORE must accept it, since it replaces the pool. The same holds for the
    // faulty pool below, and the last restore leaves a usable pool to the tests that follow.
    EXPECT_EQ(admin("SAVE POOL=L").result, -22);
    ASSERT_EQ(admin("RESTORE POOL=L").result, 0);
    EXPECT_TRUE(dump("after_kill.unl") == atSave);
    // A pool marked faulty.
    patchBlock0(21, "E");
    EXPECT_EQ(admin("SAVE POOL=L").result, -210);
    ASSERT_EQ(admin("RESTORE POOL=L").result, 0);
}

// A save killed while it copies leaves the previous set whole. Its copy is made to go into a
// pipe at the copy's temporary name, which is read up to a point and then the saving process
// is killed. scripts/crash-save runs it on a large pool (KV_SAVE_POOL_MB) with several kill
// points (KV_SAVE_KILLS); by default the demo pool and one kill.
TEST_F(Save, ASaveKilledWhileCopyingLeavesThePreviousSetRestorable) {
    const char *mb = std::getenv("KV_SAVE_POOL_MB");
    const char *kills = std::getenv("KV_SAVE_KILLS");
    const long grow = mb != nullptr ? std::atol(mb) : 0;
    const int rounds = kills != nullptr && std::atoi(kills) > 0 ? std::atoi(kills) : 1;
    // 32 records of 32,000 bytes are 1,024,000 bytes, so KV_SAVE_POOL_MB counts roughly megabytes.
    // The fixed seed gives the same contents on each run.
    if (grow > 0) { // records of 32,000 bytes stored raw, under ids no demo record has
        closeHere();
        ASSERT_EQ(DBM_OpenPool(kPool, poolFile().c_str(), 'R', 'W'), 0);
        std::vector<uint8_t> data(32000);
        uint32_t seed = 12345;
        for (long i = 0; i < grow * 32; ++i) {
            for (uint8_t &b : data) {
                seed = seed * 1103515245u + 12345u;
                b = static_cast<uint8_t>(seed >> 24);
            }
            uint8_t k[4];
            MEM_PutFW(k, static_cast<int32_t>(0x00E00000 + i));
            DbmDatum kd{4, k};
            DbmDatum dd{static_cast<uint32_t>(data.size()), data.data()};
            ASSERT_EQ(DBM_Load(kPool, 1, &kd, &dd), 0) << i;
        }
        ASSERT_EQ(DBM_ClosePool(kPool), 0);
    }
    ASSERT_EQ(admin("SAVE POOL=L").result, 0);
    const std::string sid = read(saveDir() + "/DDLIB.SID");
    const std::string copy = read(saveDir() + "/DDLIB.S00");
    const std::string saving = dump("saving.unl");
    const std::string pipe = saveDir() + "/DDLIB.S00.new";
    for (int round = 0; round < rounds; ++round) {
        // The kill points divide the copy evenly and never reach its end: 3 rounds on 4,000,000
        // bytes stop at 1,000,000, 2,000,000 and 3,000,000, and a single round stops halfway.
        const size_t killAt = copy.size() / static_cast<size_t>(rounds + 1) *
                              static_cast<size_t>(round + 1);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        closeHere();
        pid_t pid = fork();
        if (pid == 0) {
            BatchRun r = admin("SAVE POOL=L");
            _exit(r.result == 0 ? 0 : 1);
        }
        // Opening a pipe for reading blocks until the child opens it for writing, so from here on
        // the save is known to be copying.
        int fd = open(pipe.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::vector<char> buffer(1 << 16);
        size_t got = 0;
        while (got < killAt) {
            // Never asks for more than is left up to killAt. Once the pipe is full the child
            // blocks in its write, which holds it inside the copy until the signal comes.
            ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), killAt - got));
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        EXPECT_GT(got, 0u);
        // The read end stays open until the child is gone. Closed earlier, it would let the
        // child's write fail, and the save would end by that and not by the kill.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "killed after " << got << " bytes";
        ::close(fd);
        // The name must be free again, or the next mkfifo fails and a later save would write into
        // a pipe that nobody reads.
        unlink(pipe.c_str());
        EXPECT_TRUE(read(saveDir() + "/DDLIB.SID") == sid) << round;
        EXPECT_TRUE(read(saveDir() + "/DDLIB.S00") == copy) << round;
    }
    ASSERT_EQ(admin("RESTORE POOL=L").result, 0);
    EXPECT_TRUE(dump("after_killed_save.unl") == saving);
}

TEST_F(Save, SaveProtListsThePoolsChangesOfTheDates) {
    // A stored bibliographic record, as a journal entry carries it.
    closeHere();
    ASSERT_EQ(DBM_OpenPool(kPool, poolFile().c_str(), 'I', ' '), 0);
    uint8_t k[4] = {};
    std::vector<uint8_t> record(50000);
    DbmCursor cursor{};
    DbmDatum kd{4, k};
    DbmDatum dd{static_cast<uint32_t>(record.size()), record.data()};
    // The search starts from an all-zero key and puts the id of the record it finds into k. That
    // id and the stored bytes then serve as key and data of the crafted entries.
    ASSERT_EQ(DBM_Set(kPool, 1, &kd, &cursor, &dd, nullptr), 0);
    DBM_ClosePool(kPool);
    const uint32_t id = MEM_GetFW(k);
    const std::string idKey(reinterpret_cast<char *>(k), 4);
    const std::string data(reinterpret_cast<char *>(record.data()), dd.length);
    struct tm day{};
    day.tm_year = 2026 - 1900;
    // Months count from 0, so 2 is March, and years from 1900. With tm_isdst at -1 mktime settles
    // summer time itself. Noon keeps march12 on the 12th even if a clock change of one hour lies
    // between.
    day.tm_mon = 2;
    day.tm_mday = 10;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    const uint32_t march10 = static_cast<uint32_t>(mktime(&day));
    const uint32_t march12 = march10 + 2 * 86400;
    // Of these entries three may be listed: the update on the 10th, and on the 12th the delete and
    // the dropped file 101, which have no outcome. The refused insert, the entry of pool OTH and
    // the one of file 90 must not appear.
    write(journal(),
          entry(march10, "LIB", 1, DBM_J_UPDATE, 1, idKey, data) +
              entry(march10, "LIB", 1, DBM_J_UPDATE, 2, "", be32(0)) +
              entry(march10 + 60, "LIB", 1, DBM_J_INSERT, 1, idKey, data) +
              entry(march10 + 60, "LIB", 1, DBM_J_INSERT, 2, "", be32(static_cast<uint32_t>(-232))) +
              entry(march10 + 70, "OTH", 1, DBM_J_DELETE, 1, idKey, "") +
              entry(march10 + 80, "LIB", 90, DBM_J_INSERT, 1, key('p', 1), "counter") +
              entry(march12, "LIB", 1, DBM_J_DELETE, 1, idKey, "") + commit(march12) +
              entry(march12, "LIB", 101, DBM_J_DELETEFILE, 1, "", ""));
    struct Case {
        const char *bounds;
        // TO=0 leaves the end open. The second case takes in the 10th but not the 12th, the third
        // the reverse, and the last starts after every entry and still returns 0.
        int updates, deletes, dropped;
    } cases[] = {{"FROM=01.03.2026 TO=0", 1, 1, 1},
                 {"FROM=10.03.2026 TO=11.03.2026", 1, 0, 0},
                 {"FROM=11.03.2026 TO=0", 0, 1, 1},
                 {"FROM=13.03.2026 TO=0", 0, 0, 0}};
    for (const Case &c : cases) {
        BatchRun r = admin(std::string("SAVE_PROT POOL=L ") + c.bounds);
        ASSERT_EQ(r.result, 0) << c.bounds << r.protocol;
        auto count = [&r](const std::string &what) {
            int n = 0;
            for (size_t at = r.protocol.find(what); at != std::string::npos;
                 at = r.protocol.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("FUNC=UPDATE"), c.updates) << c.bounds << r.protocol;
        EXPECT_EQ(count("FUNC=DELETE"), c.deletes) << c.bounds;
        EXPECT_EQ(count("FUNC=WRITE"), 0) << "a refused insert and a data file are not listed";
        EXPECT_EQ(count("POOL=LIB FILE=101 DELETED"), c.dropped) << c.bounds;
    }
    BatchRun listed = admin("SAVE_PROT POOL=L FROM=01.03.2026 TO=0 DATA=Y");
    ASSERT_EQ(listed.result, 0) << listed.protocol;
    char idLine[32];
    // The protocol pads the id to nine digits, so 42 shows as 000000042, while the output file of
    // DATA=Y has it without padding.
    std::snprintf(idLine, sizeof idLine, "IDNR=%09ld  FUNC=UPDATE", static_cast<long>(id));
    EXPECT_NE(listed.protocol.find(std::string("10.03.2026-12:00 - 00000 ")), std::string::npos)
        << listed.protocol;
    EXPECT_NE(listed.protocol.find(std::string("POOL=LIB FILE=001(BIB) ") + idLine),
              std::string::npos)
        << listed.protocol;
    ASSERT_FALSE(listed.filename.empty());
    const std::string out = read(listed.filename);
    // rfind with position 0 can match only at the start, so this is a prefix test. The file's head
    // line gives the date turned round, 01.03.2026 as 20260301.
    EXPECT_EQ(out.rfind("SAVE_PROT POOL=LIB FROM=20260301 TO=0\n---", 0), 0u) << out;
    EXPECT_NE(out.find("IDN  " + std::to_string(id) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n245"), std::string::npos) << "a field line of the record" << out;
    EXPECT_EQ(admin("SAVE_PROT POOL=L FROM=99.99.2026").result, -11);
}

} // namespace
