// Database administration commands through the executor on the demo runtime: CHECK, the
// index and link rebuild, the deletions, unload and load.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;

// The DBM calls take the pool by this name, while the command lines and GEN_ADPool reach the same
// pool as L.
const char *kPool = "LIB";

// Tests send command lines through admin(), then open the pool themselves and compare its contents
// before and after. There is no SetUp or TearDown that restores the pool, so changes carry over: a
// test that empties files has to refill them if later ones need them, and the order of the tests
// matters.
class Database : public testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    // Opens the demo pool in this process (mode 'U' or 'I'); the jobs open it afresh.
    static void open(char mode = 'U') {
        // A failed ASSERT can leave a helper before its close(), so a pool still open here is
        // closed first and reopened in the requested mode.
        if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
        ASSERT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), mode, ' '),
                  0);
    }
    static void close() { ASSERT_EQ(DBM_ClosePool(kPool), 0); }
    // List entries without their first byte, which is not part of the id.
    static void append(std::string &out, int file, uint8_t *data, uint32_t length) {
        // Only files of type L hold 4-byte list entries. Zeroing the first byte of each makes two
        // reads that differ just there compare equal: for 8 bytes, data[0] and data[4] are
        // cleared. The caller's buffer is changed in place.
        char type = ' ';
        DBM_FileInfo(kPool, file, nullptr, &type, nullptr, nullptr);
        if (type == 'L')
            for (uint32_t at = 0; at + 4 <= length; at += 4)
                data[at] = 0;
        out.append(reinterpret_cast<char *>(data), length);
    }
    // Every item of the files: key and all pieces of its data, in key order.
    static std::string items(std::vector<int> files) {
        open('I');
        std::string out;
        for (int file : files) {
            int keyLen = 0;
            // A file the pool does not have is skipped, so it adds nothing, just as an empty one
            // does. An empty result therefore does not tell a dropped file from an emptied one.
            if (DBM_FileInfo(kPool, file, nullptr, nullptr, &keyLen, nullptr) < 0) continue;
            // 50000 bytes are 12500 whole list entries, so a piece that fills the buffer ends on
            // an entry boundary and append() can start the next one at offset 0.
            std::vector<uint8_t> key(256), buffer(50000);
            DbmCursor cursor{};
            DbmContinuation cont{};
            DbmDatum k{static_cast<uint32_t>(keyLen), key.data()};
            DbmDatum d{50000, buffer.data()};
            // The return code steers the walk: 0 is a complete item, 2 means more pieces of the
            // same item follow, and 3 is the end of the file.
            int rc = DBM_Set(kPool, file, &k, &cursor, &d, &cont);
            while (rc == 0 || rc == 2) {
                out += std::to_string(file) + ":" + std::string(key.begin(), key.begin() + keyLen);
                append(out, file, buffer.data(), d.length);
                while (rc == 2) {
                    // The length is the buffer's capacity going in and the piece's size coming
                    // out, so it must be reset before each call. Otherwise a short piece would
                    // shrink the room for the next.
                    d = {50000, buffer.data()};
                    rc = DBM_Next(kPool, file, &d, &cont);
                    append(out, file, buffer.data(), d.length);
                }
                d = {50000, buffer.data()};
                // Moves the cursor to the next item and refills the key, which the following round
                // writes out.
                rc = DBM_Get(kPool, file, &k, &cursor, &d, &cont);
            }
            // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand
            // in a function that returns a string.
            EXPECT_EQ(rc, 3) << "file " << file;
        }
        close();
        return out;
    }
    // Empties files by direct calls, without a command. An ASSERT that fails here leaves only this
    // helper, and the calling test runs on.
    static void empty(std::vector<int> files) {
        open();
        for (int file : files)
            ASSERT_EQ(DBM_DeleteFile(kPool, file), 0) << file;
        close();
    }
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    static int count(const std::string &text, const std::string &what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(Database, CheckOfTheSoundDemoPoolFindsNothing) {
    battest::BatchRun all = admin("CHECK POOL=L");
    EXPECT_EQ(all.result, 0) << all.protocol;
    EXPECT_NE(all.protocol.find("FILE=001, COUNT="), std::string::npos) << all.protocol;
    EXPECT_NE(all.protocol.find("FILE=101, COUNT="), std::string::npos) << all.protocol;
    EXPECT_NE(all.protocol.find(" ========> 0 Errors"), std::string::npos);
    // The protocol repeats the parameters, including FILES, which the command line left out.
    EXPECT_NE(all.protocol.find("POOL=L FILES="), std::string::npos);
    // A number the dictionary does not define checks nothing.
    battest::BatchRun none = admin("CHECK POOL=L FILES=998");
    EXPECT_EQ(none.result, 0);
    EXPECT_EQ(none.protocol.find("COUNT="), std::string::npos) << none.protocol;
    EXPECT_NE(none.protocol.find(" ========> 0 Errors"), std::string::npos);
    // An unknown pool gives -151; an unknown record file gives -152 in the tests below.
    EXPECT_EQ(admin("CHECK POOL=Q").result, -151);
}

TEST_F(Database, IndexRebuildsTheEntriesThatStoringMade) {
    const std::vector<int> files{101, 102, 103, 104, 105, 106};
    std::string before = items(files);
    // Without this check, a comparison of two empty strings would pass and prove nothing.
    ASSERT_FALSE(before.empty());
    battest::BatchRun emptied = admin("DELETE POOL=L FILES=101-106 SAVE=N");
    ASSERT_EQ(emptied.result, 0) << emptied.protocol;
    // "File 10" is the common start of File 101 to File 106, so six hits mean one line for each
    // file.
    EXPECT_EQ(count(emptied.protocol, "File 10"), 6) << emptied.protocol;
    ASSERT_EQ(items(files), "");
    battest::BatchRun r = admin("INDEX POOL=L FILE=BIB");
    ASSERT_EQ(r.result, 0) << r.protocol;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both complete file contents.
    EXPECT_TRUE(items(files) == before);
    EXPECT_EQ(count(r.protocol, "records done"), 1) << "RECMESS=0: only the final line";
    EXPECT_NE(r.protocol.find("POOL=L FILE=BIB INDEX= SAVE="), std::string::npos);
    // Inserting again changes nothing; a progress line every record, then the final one.
    battest::BatchRun each = admin("INDEX POOL=L FILE=BIB INDEX=1-3 RECMESS=1");
    ASSERT_EQ(each.result, 0);
    EXPECT_TRUE(items(files) == before);
    EXPECT_GT(count(each.protocol, "records done"), 2);
    // Only the chosen index numbers are rebuilt: 9 and 10 fill file 104 alone.
    empty(files);
    ASSERT_EQ(admin("INDEX POOL=L FILE=BIB INDEX=9,10").result, 0);
    EXPECT_EQ(items({101}), "");
        EXPECT_FALSE(items({104}).empty());
    ASSERT_EQ(admin("INDEX POOL=L FILE=BIB").result, 0);
    EXPECT_TRUE(items(files) == before);
    // A parameter that is left out has its own code, distinct from that of a name the dictionary
    // does not know.
    EXPECT_EQ(admin("INDEX POOL=L").result, BAT_E_MISSING); // FILE
    EXPECT_EQ(admin("INDEX POOL=L FILE=XYZ").result, -152);
}

TEST_F(Database, LinkRebuildsTheLinkEntries) {
    const std::vector<int> files{130, 131, 132, 133, 150};
    std::string before = items(files);
    ASSERT_FALSE(before.empty());
    empty(files);
    // Each run rebuilds the entries that come from one record file, so the files match the
    // snapshot only after all three. The ITM run renumbers with SEQU=Y, and the entries must still
    // come out as they were.
    for (const char *line : {"LINK POOL=L FILE=HOL", "LINK POOL=L FILE=ITM SEQU=Y RECMESS=0",
                             "LINK POOL=L FILE=BIB"}) {
        battest::BatchRun r = admin(line);
        EXPECT_EQ(r.result, 0) << line << r.protocol;
        EXPECT_EQ(count(r.protocol, "records done"), 1) << line;
    }
    EXPECT_TRUE(items(files) == before);
    EXPECT_EQ(admin("CHECK POOL=L").result, 0);
}

// The items' sequences within their title (SEQ), by item number, from an export.
std::map<long, std::string> itemSequences(const std::string &title) {
    std::string path = DemoRuntime::get().dir() + "/data/seq.txt";
    // A leftover export must not be read as the result of this run.
    std::remove(path.c_str());
    battest::BatchRun r = DemoRuntime::get().run("SYS", "DEMO-ADMIN", "EXPORT POOL=L FILE=ITM DATA=seq.txt FLAGS=I");
    EXPECT_EQ(r.result, 0) << r.protocol;
    std::istringstream in(DemoRuntime::read(path));
    std::map<long, std::string> out;
    long id = 0;
    std::string seq;
    bool ofTitle = false;
    // The loop makes one more pass after the last line. The end of the input closes a record just
    // as a blank line does, so the last record is kept even when no blank line follows it.
    for (std::string line;; ) {
        bool more = static_cast<bool>(std::getline(in, line));
        if (!more || line.empty()) {
            // The decision waits until the record ends, so the order of the IDN, SEQ and BIB lines
            // within it does not matter.
            if (ofTitle) out[id] = seq;
            id = 0, seq.clear(), ofTitle = false;
            if (!more) break;
            continue;
        }
        // Tag and padding take five characters, so the value starts at offset 5: "IDN  12" gives
        // 12.
        if (line.compare(0, 5, "IDN  ") == 0) id = std::atol(line.c_str() + 5);
        if (line.compare(0, 5, "SEQ  ") == 0) seq = line.substr(5);
        if (line == "BIB  " + title) ofTitle = true;
    }
    return out;
}

// LINK with SEQU=Y numbers the items of each title afresh, in record order, from 1; without it
// the sequences stay as they are stored.
TEST_F(Database, LinkWithSequNumbersTheLinkSequencesAfresh) {
    const std::string title = "000000026"; // the demo's title of many items
    std::map<long, std::string> before = itemSequences(title);
    ASSERT_GT(before.size(), 3u);
    // Gives the items descending sequences, 000000900, 000000899 and so on, the reverse of their
    // record order. The base and number together may have at most 9 characters, because 9 -
    // value.size() is unsigned and would wrap to a huge padding length.
    auto scramble = [&](const std::string &base) {
        open();
        // UTL_ReadRecord gets neither pool nor file as an argument, so the shared COMM state must
        // be set up before the loop. REC_Update below takes its pool and file from the same state.
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
        ASSERT_EQ(UTL_SetFile("ITEMS"), 0);
        int n = 0;
        for (const auto &[id, seq] : before) {
            OwnedRecord r;
            ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(id), &r.rec), 0);
            std::string value = base + std::to_string(900 - n++);
            value = std::string(9 - value.size(), '0') + value;
            ASSERT_GE(RCS_Put(&r.rec, "SEQ", value.c_str()), 0);
            REC_PutHead(&r.rec);
            ASSERT_GE(REC_Update(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r.rec, nullptr), 0);
        }
        close();
    };
    scramble("");
    std::map<long, std::string> scrambled = itemSequences(title);
    // An ASSERT that fails inside the lambda leaves only the lambda. This check stops the test if
    // the stored sequences did not change, since the renumbering below would then prove nothing.
    ASSERT_NE(scrambled, before);

    battest::BatchRun kept = admin("LINK POOL=L FILE=ITM");
    ASSERT_EQ(kept.result, 0) << kept.protocol;
    EXPECT_EQ(itemSequences(title), scrambled) << "without SEQU the sequences stay";

    battest::BatchRun renumbered = admin("LINK POOL=L FILE=ITM SEQU=Y");
    ASSERT_EQ(renumbered.result, 0) << renumbered.protocol;
    std::map<long, std::string> after = itemSequences(title);
    ASSERT_EQ(after.size(), before.size());
    long expected = 1;
    // The map is sorted by item number, so the walk is in record order and the wanted values run
    // 000000001, 000000002 and on without gaps.
    for (const auto &[id, seq] : after) {
        char want[16];
        std::snprintf(want, sizeof want, "%09ld", expected++);
        EXPECT_EQ(seq, want) << "item " << id;
    }
    EXPECT_EQ(admin("CHECK POOL=L").result, 0);
}

TEST_F(Database, DeletionsEmptyTheFilesTheyName) {
    // An empty FILES deletes nothing.
    std::string all = items({1, 2, 3, 101, 104});
    battest::BatchRun none = admin("DELETE POOL=L FILES=");
    EXPECT_EQ(none.result, 0);
    EXPECT_EQ(count(none.protocol, "emptied"), 0) << none.protocol;
    EXPECT_TRUE(items({1, 2, 3, 101, 104}) == all);
    // A file without index and link definitions: only its record file.
    battest::BatchRun vad = admin("DELMASTER POOL=L FILE=VAD");
    // File 19 is not refilled afterwards, so the tests that follow run with it empty.
    EXPECT_EQ(vad.result, 0) << vad.protocol;
    EXPECT_EQ(count(vad.protocol, "emptied"), 1) << vad.protocol;
    EXPECT_NE(vad.protocol.find("File 19 emptied"), std::string::npos);
    EXPECT_EQ(admin("DELMASTER POOL=L FILE=XYZ").result, -152);
}

TEST_F(Database, DelRecRefusesALinkedRecordAndDeletesAnUnlinkedOne) {
    // The snapshot spans record files and the index and link files, so a refusal that had already
    // removed some entries would show.
    std::string before = items({1, 3, 101, 132});
    battest::BatchRun linked = admin("DELREC POOL=L FILE=BIB IDN=1");
    EXPECT_LT(linked.result, 0) << linked.protocol;
    EXPECT_NE(linked.protocol.find("BIB [1] : "), std::string::npos) << linked.protocol;
    EXPECT_TRUE(items({1, 3, 101, 132}) == before) << "nothing deleted";
    // The result carries the code as a negative number, while the protocol line shows it without
    // the sign.
    battest::BatchRun missing = admin("DELREC POOL=L FILE=BIB IDN=999999");
    EXPECT_EQ(missing.result, -457);
    EXPECT_NE(missing.protocol.find("BIB [999999] : 457"), std::string::npos) << missing.protocol;
    // A record number of 0 is an invalid value, -11, which differs from leaving IDN out
    // altogether.
    EXPECT_EQ(admin("DELREC POOL=L FILE=BIB IDN=0").result, -11);
    EXPECT_EQ(admin("DELREC POOL=L FILE=BIB").result, BAT_E_MISSING);
    // Record 24 has no items or holdings: it goes, with its index entries.
    ASSERT_NE(items({101}).find("STRAEKOVELSER"), std::string::npos);
    battest::BatchRun gone = admin("DELREC POOL=L FILE=BIB IDN=24");
    EXPECT_EQ(gone.result, 0) << gone.protocol;
    EXPECT_NE(gone.protocol.find("BIB [24]"), std::string::npos);
    EXPECT_EQ(items({101}).find("STRAEKOVELSER"), std::string::npos);
    // A deleted record answers like one that never existed.
    EXPECT_EQ(admin("DELREC POOL=L FILE=BIB IDN=24").result, -457);
    EXPECT_EQ(admin("CHECK POOL=L").result, 0);
}

TEST_F(Database, UnloadThenLoadIntoEmptiedFilesGivesTheSameDump) {
    // A list of 30,000 ids (120,000 bytes: three pieces) and one of 20,000.
    open();
    for (const char *text : {"BIG1", "BIG2"}) {
        // At 4 bytes an entry, 30000 ids are split into 50000, 50000 and 20000 bytes, and 20000
        // ids into 50000 and 30000. The ids are loaded from the highest down.
        int32_t n = text[3] == '1' ? 30000 : 20000;
        for (int32_t id = n; id >= 1; --id) {
            // The id fills the last three bytes, high byte first: 30000 is 0x7530 and becomes 0,
            // 0, 0x75, 0x30. Byte 0 is the one that append() blanks.
            uint8_t key[4], value[4] = {0, static_cast<uint8_t>(id >> 16),
                                        static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
            std::memcpy(key, text, 4);
            DbmDatum k{4, key}, v{4, value};
            ASSERT_EQ(DBM_ListLoad(kPool, 110, &k, &v), 0);
        }
    }
    close();
    std::string poolPath = PAR_GetString(COMM.config_set, kPool, "Path");
    std::string data = BAT_Folder(BAT_PATH_DATA);
    battest::BatchRun first = admin("UNLOAD POOL=L FILES=ALL");
    ASSERT_EQ(first.result, 0) << first.protocol;
    // Without DATA the dump goes beside the pool, under the pool's path with .unl added.
    EXPECT_NE(first.protocol.find("DATA=" + poolPath + ".unl"), std::string::npos);
    EXPECT_NE(first.protocol.find("FILE 001  000000"), std::string::npos) << first.protocol;
    EXPECT_NE(first.protocol.find("FILE 110  "), std::string::npos);
    std::string dump = DemoRuntime::read(poolPath + ".unl");
    struct stat st {};
    ASSERT_EQ(stat((poolPath + ".unl").c_str(), &st), 0);
    // The mask keeps the three permission bits for others: 0640 passes, 0644 leaves 4 and fails.
    EXPECT_EQ(st.st_mode & 07, 0u) << "no rights for others";
    // The two lists alone make 120000 + 80000 bytes, so a dump that is not larger lacks data.
    ASSERT_GT(dump.size(), 200000u);
    std::string all = items({1, 2, 3, 4, 101, 110});
    ASSERT_EQ(admin("DELETE POOL=L FILES=ALL SAVE=N").result, 0);
    ASSERT_EQ(items({1, 110}), "");
    battest::BatchRun load = admin("LOAD POOL=L");
    ASSERT_EQ(load.result, 0) << load.protocol;
    EXPECT_NE(load.protocol.find("FILE 001  000000"), std::string::npos) << load.protocol;
    EXPECT_TRUE(items({1, 2, 3, 4, 101, 110}) == all);
    battest::BatchRun second = admin("UNLOAD POOL=L DATA=second.unl");
    ASSERT_EQ(second.result, 0) << second.protocol;
    {
        std::string again = DemoRuntime::read(data + "/second.unl");
        // Finds the first differing byte, so that a failure shows 60 bytes starting up to 40
        // before it instead of two whole dumps.
        size_t at = 0;
        while (at < again.size() && at < dump.size() && again[at] == dump[at])
            ++at;
        EXPECT_TRUE(again == dump) << "the dumps differ at " << at << " of " << dump.size() << "/"
                                   << again.size() << ": "
                                   << testing::PrintToString(dump.substr(at > 40 ? at - 40 : 0, 60))
                                   << " vs "
                                   << testing::PrintToString(again.substr(at > 40 ? at - 40 : 0, 60));
    }
    EXPECT_EQ(admin("CHECK POOL=L").result, 0);

    // Only the chosen file is loaded, but every file met is logged.
    ASSERT_EQ(admin("UNLOAD POOL=L FILES=2,3;4 DATA=part.unl").result, 0);
    std::string three = items({3});
    ASSERT_EQ(admin("DELETE POOL=L FILES=2-4 SAVE=N").result, 0);
    battest::BatchRun part = admin("LOAD POOL=L FILES=3 DATA=part.unl");
    EXPECT_EQ(part.result, 0);
    // Files 2, 3 and 4 each get a log line although only 3 is stored, which the next two checks
    // confirm.
    EXPECT_EQ(count(part.protocol, "entries loaded"), 3) << part.protocol;
    EXPECT_TRUE(items({3}) == three);
    EXPECT_EQ(items({2, 4}), "");
    ASSERT_EQ(admin("LOAD POOL=L FILES=\"2 4\" DATA=part.unl").result, 0);
    EXPECT_TRUE(items({1, 2, 3, 4, 101, 110}) == all);

    // An empty dump logs file 0; a cut one is refused and stores nothing of its last item.
    DemoRuntime::get().write("data/empty.unl", "");
    battest::BatchRun empty = admin("LOAD POOL=L DATA=empty.unl");
    EXPECT_EQ(empty.result, 0);
    EXPECT_NE(empty.protocol.find("FILE 000  00000000"), std::string::npos) << empty.protocol;
    std::string list = DemoRuntime::read(data + "/second.unl");
    size_t big = list.find("BIG1");
    ASSERT_NE(big, std::string::npos);
    ASSERT_EQ(list[big - 1], '\x01') << "first of the pieces";
    // A piece in the dump is 8 header bytes, the 4-byte key and the data. The cut keeps the first
    // piece of BIG1 whole, 50012 bytes, and ends the second after 1000 of its data bytes.
    std::string cutDump = list.substr(big - 8, 8 + 4 + 50000 + 8 + 4 + 1000);
    // Offset 11 is the last character of the first key, 8 + 3. The second piece repeats the key,
    // so it is changed at 50012 + 11 as well and both read BIG3.
    cutDump[11] = '3';             // under a key the pool does not hold
    cutDump[8 + 4 + 50000 + 11] = '3';
    DemoRuntime::get().write("data/cut.unl", cutDump);
    battest::BatchRun cut = admin("LOAD POOL=L DATA=cut.unl");
    EXPECT_EQ(cut.result, -15) << cut.protocol;
    // The first piece was complete, yet it must not stay behind either: an item is stored whole or
    // not at all.
    EXPECT_EQ(items({110}).find("BIG3"), std::string::npos);
    // Dump files lie in the data folder or beside the pool; nowhere else.
    for (const char *line : {"UNLOAD POOL=L DATA=/etc/x.unl", "LOAD POOL=L DATA=../x.unl",
                             "STOP_LOAD POOL=L DBFILE=90 DATA=/etc/passwd"})
        EXPECT_EQ(admin(line).result, -11) << line;
    // -13 covers a dump that cannot be opened, whether the file to read or the folder to write
    // into does not exist.
    battest::BatchRun missing = admin("LOAD POOL=L DATA=none.unl");
    EXPECT_EQ(missing.result, -13);
    EXPECT_EQ(admin("UNLOAD POOL=L DATA=nofolder/x.unl").result, -13);
}

TEST_F(Database, StopLoadStoresTheWordsOfAListInTheDataFolder) {
    // The line starting with an asterisk adds no entry, so three lines give two words for list 7.
    DemoRuntime::get().write("data/stop.txt", "* words of list 7\n7 ZORP\n7 QUUX\n");
    open('I');
    int32_t before = 0;
    // The file may already hold entries, so the test compares the growth, not the absolute count.
    ASSERT_EQ(DBM_Count(kPool, 95, &before), 0);
    close();
    battest::BatchRun r = admin("STOP_LOAD POOL=L DBFILE=95 DATA=stop.txt");
    EXPECT_EQ(r.result, 0) << r.protocol;
    EXPECT_NE(r.protocol.find("POOL=L DBFILE=95 DATA=stop.txt"), std::string::npos);
    EXPECT_NE(r.protocol.find("2 entries loaded"), std::string::npos) << r.protocol;
    open('I');
    int32_t after = 0;
    ASSERT_EQ(DBM_Count(kPool, 95, &after), 0);
    close();
    EXPECT_EQ(after, before + 2);
    // Leaving DATA out counts as an invalid value here, not as BAT_E_MISSING.
    EXPECT_EQ(admin("STOP_LOAD POOL=L DBFILE=95").result, -11);
}

TEST_F(Database, AnIndexRunThatDiesHalfWayLeavesAPoolThatCheckAndARerunMend) {
    const std::vector<int> files{101, 102, 103, 104, 105, 106};
    std::string before = items(files);
    ASSERT_EQ(admin("DELETE POOL=L FILES=101-106").result, 0);
    // The run dies after a few writes to the pool files, as a killed process does.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, the write failure exists only in the child, and the parent's later
        // commands write normally.
        DBM_TestFailWrites(5);
        // _exit ends the child without running the test framework's remaining code or flushing
        // output buffers copied from the parent. Status 1 tells the parent that the command
        // returned an error.
        _exit(admin("INDEX POOL=L FILE=BIB").result < 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the run did not fail";
    battest::BatchRun check = admin("CHECK POOL=L");
    // CHECK accepts the partly built index, so a result of 0 does not mean the index is complete.
    // Only the rebuild and the comparison below show that.
    EXPECT_EQ(check.result, 0) << check.protocol;
    // Clears what the broken run stored, so the rebuild starts from empty files.
    ASSERT_EQ(admin("DELETE POOL=L FILES=101-106").result, 0);
    ASSERT_EQ(admin("INDEX POOL=L FILE=BIB").result, 0);
    EXPECT_TRUE(items(files) == before);
    EXPECT_EQ(admin("CHECK POOL=L").result, 0);
}

TEST_F(Database, PoolProtReportsTheControlBlocks) {
    battest::BatchRun all = admin("POOL_PROT POOL=L FILES=all");
    EXPECT_EQ(all.result, 0);
    EXPECT_GT(count(all.protocol, "COUNT="), 30) << all.protocol;
    // The counts go to the protocol and must not appear on the console.
    EXPECT_EQ(all.console.find("COUNT="), std::string::npos) << "protocol lines only";
    battest::BatchRun twelve = admin("POOL_PROT POOL=L FILES=12");
    EXPECT_EQ(twelve.result, 0);
    EXPECT_EQ(count(twelve.protocol, "COUNT="), 1) << twelve.protocol;
    // Without FILES no file is reported, unlike CHECK, which then covers them all.
    battest::BatchRun head = admin("POOL_PROT POOL=L");
    EXPECT_EQ(head.result, 0);
    EXPECT_EQ(count(head.protocol, "COUNT="), 0) << head.protocol;
}

TEST_F(Database, PoolInitLeavesEmptyFilesAndIsRefusedWhileAnotherProcessHoldsThePool) {
    ASSERT_EQ(admin("UNLOAD POOL=L DATA=before.unl").result, 0);
    std::string data = BAT_Folder(BAT_PATH_DATA);
    std::string before = DemoRuntime::read(data + "/before.unl");
    // Another process holds the pool open for update, as Server does: refused, nothing formatted.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    std::string path = PAR_GetString(COMM.config_set, kPool, "Path");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = DBM_OpenPool(kPool, path.c_str(), 'U', ' ') == 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        DBM_ClosePool(kPool);
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has answered, so POOL_INIT cannot start before the pool is held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    battest::BatchRun held = admin("POOL_INIT POOL=L");
    (void)!write(done[1], &c, 1);
    int status = 0;
    // The child closes the pool before it exits, so waiting here ensures that the commands below
    // no longer meet it open.
    waitpid(child, &status, 0);
    // The fixture's own close() hides the system call of that name, hence the leading colons.
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    EXPECT_LT(held.result, 0) << held.protocol;
    ASSERT_EQ(admin("UNLOAD POOL=L DATA=held.unl").result, 0);
    EXPECT_TRUE(DemoRuntime::read(data + "/held.unl") == before) << "the pool is untouched";
    // Formatting leaves the dictionary's files, all empty; loading the dump gives it back.
    EXPECT_EQ(DemoRuntime::get().run("DESK", "DEMO-DESK", "POOL_INIT POOL=L").result, -129);
    battest::BatchRun init = admin("POOL_INIT POOL=L");
    ASSERT_EQ(init.result, 0) << init.protocol;
    EXPECT_EQ(items({1, 2, 3, 101, 110}), "");
    EXPECT_EQ(DBM_FileInfo(kPool, 1, nullptr, nullptr, nullptr, nullptr), -203) << "closed";
    battest::BatchRun prot = admin("POOL_PROT POOL=L FILES=ALL");
    // The line end makes the pattern match a count of exactly 0. Equal totals then mean that every
    // reported file is empty, without naming how many there are.
    EXPECT_EQ(count(prot.protocol, "COUNT=0\n"), count(prot.protocol, "COUNT=")) << prot.protocol;
    ASSERT_EQ(admin("LOAD POOL=L DATA=before.unl").result, 0);
    ASSERT_EQ(admin("UNLOAD POOL=L DATA=after.unl").result, 0);
    EXPECT_TRUE(DemoRuntime::read(data + "/after.unl") == before);
    EXPECT_EQ(admin("CHECK POOL=L").result, 0);
}

// Nothing reloads the pool at the end, so a test placed after this one would find it without
// files.
TEST_F(Database, DeleteAllWithDropRemovesEveryFile) {
    battest::BatchRun r = admin("DELETE POOL=L FILES=ALL DROP=Y SAVE=N");
    EXPECT_EQ(r.result, 0) << r.protocol;
    EXPECT_NE(r.protocol.find("File 1 emptied"), std::string::npos);
    open('I');
    for (int file : {1, 12, 101, 110})
        EXPECT_LT(DBM_FileInfo(kPool, file, nullptr, nullptr, nullptr, nullptr), 0) << file;
    close();
    battest::BatchRun prot = admin("POOL_PROT POOL=L FILES=ALL");
    EXPECT_EQ(count(prot.protocol, "COUNT="), 0) << prot.protocol;
}

} // namespace
