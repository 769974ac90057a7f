// Consortium trigger on a small pool of titles, items and holdings: which records are shared,
// the exclusion rules, the queued message and its slots, and failures of the queue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/codecs/message_parts.h"
#include "server/services/cons.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/foundation/dat.h"
#include "server/foundation/exm.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"

namespace {

// Titles (1), items (2) linked to titles with a sequence, holdings (3) naming their title in
// BIB $L, and a file (4) of no interest to the consortium.
const char *const kDict = R"(POOL=AP,FILE=AFILES
(AFILES)
FILE=1,TYPE=RECORD,TAG=TTAGS
FILE=2,TYPE=RECORD,TAG=ITAGS,LINK=ILNK
FILE=3,TYPE=RECORD,TAG=HTAGS
FILE=4,TYPE=RECORD,TAG=TTAGS
FILE=130,TYPE=LIST,INDEXLEN=8
(TTAGS)
TAG=026
TAG=245
(ITAGS)
TAG=SUB
TAG=105
TAG=A87
TAG=A95
TAG=A97
TAG=TIT,TYPE=LINK
TAG=SEQ,TYPE=IDNR
(HTAGS)
TAG=SUB
TAG=BIB,TYPE=MAIN,SUB=BIBS
TAG=852,TYPE=MAIN,SUB=HOLS
(BIBS)
TAG=L,TYPE=LINK
(HOLS)
TAG=b
(ILNK)
LINK=1,FILE=1,LIST=130,SEQU=90:1,LINKTAG=IBACK
(IBACK)
LINKTAG=TIT,SEQTAG=SEQ
)";

// 5 March 2024, 14:07:09 local time; messages begin with it as 20240305140709. Month 2 is March,
// as months count from 0.
time_t fixedClock() {
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    return mktime(&t);
}

// Reads the data dictionary from the text above but links the application dictionary by hand from
// members, so COMM.current_pool points into the fixture. Titles 7 (with 026) and 8 (without) are
// stored; items and holdings are built in memory and handed to the trigger without being stored.
class ConsPool : public testing::Test {
protected:
    std::string dir_, queue_;
    DataDictionary dd_{};
    DataDictPool *pool_ = nullptr;
    ApplDictPool apool_{};
    ApplDictFile files_[4]{};
    ApplDictName names_[3]{};
    int set_ = 0;

    void SetUp() override {
        char t[] = "/tmp/dict_cons_XXXXXX";
        dir_ = mkdtemp(t);
        queue_ = dir_ + "/upload.exm";
        std::string path = dir_ + "/ap.dd";
        std::ofstream(path) << kDict;
        const char *files[] = {path.c_str(), nullptr};
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        int rc = GEN_DDOpen(files, &dd_);
        // What the dictionary reader prints is held back and shown if the check below fails.
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        ASSERT_EQ(rc, 0) << out;
        pool_ = GEN_DDPool(dd_.pools, "AP");
        ASSERT_NE(pool_, nullptr);
        std::string pp = dir_ + "/pool";
        ASSERT_EQ(DBM_InitPool("AP", pp.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("AP", pp.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);

        // The order matters: index i is file number i + 1 of the dictionary, and the helpers below
        // take this index.
        const char *fileNames[] = {"BIBLS", "ITEMS", "HOLDG", "OTHER"};
        for (int i = 0; i < 4; ++i) {
            files_[i].name = const_cast<char *>(fileNames[i]);
            files_[i].dd_file = GEN_DDFile(pool_->files, static_cast<uint16_t>(i + 1));
            // The last entry keeps the null pointer of its initialisation, which ends the chain.
            if (i < 3) files_[i].next = &files_[i + 1];
        }
        // Three of the four files get an application name. OTHER gets none, which makes it the
        // file the trigger passes over.
        for (int i = 0; i < 3; ++i) {
            names_[i].name = names_[i].value = const_cast<char *>(fileNames[i]);
            if (i < 2) names_[i].next = &names_[i + 1];
        }
        // The library is called A, though its storage pool is AP: A is what appears in the key
        // Sublib_A and in the message as "A-ITE".
        apool_.name = const_cast<char *>("A");
        apool_.dd_pool = pool_;
        apool_.files = &files_[0];
        apool_.names = &names_[0];
        COMM.current_pool = &apool_;
        DAT_SetClock(fixedClock);

        // ZB is shared through the key of library A and NB through the general key. TIT and LOK
        // give the remote library of item and holding messages.
        configure("MessUpload=" + queue_, "Sublib_A=ZB\nSublib=NB\nTIT=CTIT\nLOK=CLOK\n");
        titleRecord(7, "(DE-600)123456");
        titleRecord(8, ""); // no 026
    }
    void TearDown() override {
        COMM.current_pool = nullptr;
        DAT_SetClock(nullptr);
        if (set_ > 0) PAR_FreeMem(set_);
        // The set has just been freed, so COMM must not go on naming it.
        COMM.config_set = 0;
        DBM_CloseAll();
        GEN_DDClose(&dd_);
        std::filesystem::remove_all(dir_);
    }
    void configure(const std::string &files, const std::string &consort) {
        // COMM still names the freed set until the new one is entered below, so nothing may read
        // the configuration in between.
        if (set_ > 0) PAR_FreeMem(set_);
        std::string cfg = dir_ + "/k.cfg";
        // The same path is used at every call; opening it this way discards the former content.
        std::ofstream(cfg) << "(Files)\n" << files << "\n(Consort)\n" << consort;
        set_ = PAR_ReadFile(cfg.c_str(), 0);
        ASSERT_GT(set_, 0);
        COMM.config_set = set_;
    }
    DataDictFile *dd(int i) { return files_[i].dd_file; }
    // A record of file i in internal form.
    void make(int i, uint32_t id, const std::vector<std::pair<const char *, const char *>> &values,
              Record *out) {
        // Fields are easiest to give in external form, but the trigger and the storage take the
        // internal one, so the record is built externally and converted.
        Record ext{};
        ASSERT_EQ(REC_Init(&ext, 2000, REC_EXTERNAL), 0);
        // The conversion carries the number over; it is the one that turns up in holding messages
        // and in the log.
        ext.id = id;
        for (auto &[ref, v] : values)
            ASSERT_EQ(RCS_Add(&ext, ref, v), 0);
        // The buffer made here belongs to the caller, who frees it.
        ASSERT_EQ(REC_Init(out, REC_MaxRecLen(), REC_INTERNAL), 0);
        ASSERT_EQ(REC_ExtToInt(dd(i), &ext, out), 0);
        REC_Free(&ext);
    }
    void titleRecord(uint32_t id, const char *idn) {
        Record r{};
        if (idn[0])
            make(0, id, {{"026", idn}, {"245", "Title"}}, &r);
        else
            make(0, id, {{"245", "Title"}}, &r);
        uint8_t key[4];
        // The key is the record number as a four-byte word. Writing below the record layer lets
        // the test choose the numbers 7 and 8 itself.
        MEM_PutFW(key, static_cast<int32_t>(id));
        // The datum refers to the record's own buffer, so the record is freed after the insert.
        DbmDatum k{4, key}, d{r.length, r.buffer};
        ASSERT_EQ(DBM_Insert(pool_->name, dd(0)->number, &k, &d), 0);
        REC_Free(&r);
    }
    // Runs the trigger on a record of file i; the entries queued by it.
    std::vector<std::string>
    trigger(int i, uint32_t id, const std::vector<std::pair<const char *, const char *>> &values,
            int want = 0) {
        std::vector<std::string> out;
        int32_t n = 0;
        char text[200];
        // Entries left by an earlier call are taken off first, so that the result holds what this
        // call queued. If the queue file does not exist yet, the read fails and the loop ends at
        // once.
        while (EXM_Read(queue_.c_str(), text, sizeof text, &n) == 0)
            EXM_Quit(queue_.c_str(), n);
        Record rec{};
        make(i, id, values, &rec);
        EXPECT_EQ(CONS_Trigger(dd(i), &rec), want);
        REC_Free(&rec);
        while (EXM_Read(queue_.c_str(), text, sizeof text, &n) == 0) {
            out.emplace_back(text);
            // Quitting the entry by its number lets the next read move on.
            EXM_Quit(queue_.c_str(), n);
        }
        return out;
    }
};

TEST_F(ConsPool, ItemAndHoldingMessages) {
    // The title number takes nine digits and the sequence six: title 7 and sequence 3 give
    // 000000007000003. The trailing number is the 026 of the stored title, not a field of the
    // item.
    auto item = trigger(1, 31, {{"SUB", "ZB"}, {"TIT", "7"}, {"SEQ", "3"}});
    ASSERT_EQ(item.size(), 1u);
    // timestamp 16, no_try, remote, kind "5", local "A-ITE", ":", title, sequence, " $$a", idn.
    EXPECT_EQ(item[0],
              std::string("20240305140709  00CTIT 5A-ITE:000000007000003 $$a(DE-600)123456      "));
    EXPECT_EQ(item[0].size(), static_cast<size_t>(Z105_PUT_LEN));

    // A holding is sent under its own number, 44, with sequence 0; its title is needed for the
    // 026. Position 18 follows the 16 characters of the time stamp and two single characters; the
    // remote library takes five, the kind one, the local library five and the colon one, so the
    // number begins at 30.
    auto hol = trigger(2, 44, {{"SUB", "NB"}, {"BIB$L", "7"}, {"852$b", "MAG"}});
    ASSERT_EQ(hol.size(), 1u);
    EXPECT_EQ(hol[0].substr(18, 12), "CLOK 2A-HOL:");
    EXPECT_EQ(hol[0].substr(30, 15), "000000044000000");

    int32_t len = 0;
    // The queue file begins with its slot length as a four-byte word, read here directly and not
    // through the queue functions.
    std::ifstream f(queue_, std::ios::binary);
    uint8_t head[4];
    f.read(reinterpret_cast<char *>(head), 4);
    len = MEM_GetFW(head);
    EXPECT_EQ(len, CONS_SLOT_LEN);

    // Read back, the kind letter "5" is an item again.
    Z105Message msg;
    IFC_IniZ105(&msg);
    // Blanks are added so that the parser gets more characters than the trigger puts.
    std::string line = item[0] + std::string(20, ' ');
    int32_t rem = static_cast<int32_t>(line.size());
    // The cursor points into the string, which must neither change nor go away while the message
    // is read.
    char *cur = line.data();
    IFC_GetZ105(rem, cur, &msg);
    EXPECT_EQ(msg.msg_type, Z105_ITEM);
}

TEST_F(ConsPool, NoMessageDue) {
    // Each row lacks one condition and has to end quietly, with result 0 and no entry. Title 8 is
    // stored without 026, title 9 is not stored at all.
    struct Row {
        const char *what;
        int file;
        std::vector<std::pair<const char *, const char *>> values;
    } rows[] = {
        {"title record", 0, {{"026", "X"}}},
        {"other file", 3, {{"245", "x"}}},
        {"sublibrary not shared", 1, {{"SUB", "QQ"}, {"TIT", "7"}}},
        {"no sublibrary", 1, {{"TIT", "7"}}},
        {"title without 026", 1, {{"SUB", "ZB"}, {"TIT", "8"}}},
        {"title not stored", 1, {{"SUB", "ZB"}, {"TIT", "9"}}},
        {"holding without title", 2, {{"SUB", "ZB"}}},
    };
    for (const Row &r : rows)
        EXPECT_TRUE(trigger(r.file, 50, r.values).empty()) << r.what;

    // The trigger is off without a queue path: not even the file is made.
    configure("MessUpload=", "Sublib=ZB\n");
    // A queue file may be there from the calls above; without removing it the last check would say
    // nothing.
    std::filesystem::remove(queue_);
    Record rec{};
    make(1, 51, {{"SUB", "ZB"}, {"TIT", "7"}}, &rec);
    // Called directly, because the helper would read the queue around the call.
    EXPECT_EQ(CONS_Trigger(dd(1), &rec), 0);
    REC_Free(&rec);
    EXPECT_FALSE(std::filesystem::exists(queue_));
}

TEST_F(ConsPool, ItemExclusionRules) {
    // Conditions joined by a comma in one rule must hold together: MAG with status 05 is excluded,
    // MAG with 04 or without a status is not. Blanks around them and the case of names and values
    // do not matter. Several ExcludeItem lines are separate rules, and MATERIAL= with no value
    // excludes none of these items.
    configure("MessUpload=" + queue_,
              "Sublib=ZB\nExcludeItem= collection=mag , itemstatus=05\nExcludeItem=MATERIAL=\n"
              "ExcludeItem=SHELF=X\nExcludeItem=PROCSTATUS=LOST\n");
    struct Row {
        std::vector<std::pair<const char *, const char *>> values;
        bool queued;
    } rows[] = {
        {{{"105", "MAG"}, {"A95", "05"}}, false},
        {{{"105", "MAG"}, {"A95", "04"}}, true},
        {{{"105", "MAG"}}, true},
        {{{"A87", "BOOK"}}, true},
        {{{"A97", "LOST"}}, false},
        {{{"A97", "LOSTX"}}, true},
    };
    for (const Row &r : rows) {
        // The row stays unchanged, so that its first value can still name it in a failure message.
        auto values = r.values;
        values.push_back({"SUB", "ZB"});
        values.push_back({"TIT", "7"});
        EXPECT_EQ(trigger(1, 60, values).size(), r.queued ? 1u : 0u) << r.values[0].second;
    }
    // Item values are compared whole: MAG is excluded, MAGX is sent.
    configure("MessUpload=" + queue_, "Sublib=ZB\nExcludeItem=COLLECTION=MAG\n");
    EXPECT_TRUE(trigger(1, 61, {{"SUB", "ZB"}, {"TIT", "7"}, {"105", "MAG"}}).empty());
    EXPECT_EQ(trigger(1, 61, {{"SUB", "ZB"}, {"TIT", "7"}, {"105", "MAGX"}}).size(), 1u);
}

TEST_F(ConsPool, HoldingExclusionRules) {
    // A bare reference excludes a holding that has the subfield, and "!" reverses a rule. With a
    // value the start of the subfield is compared: XY excludes XYZ but not AXY, and "!852$b=XY"
    // excludes AB. Unlike in item rules, case counts here: "xy" does not match XY.
    struct Row {
        const char *rule;
        const char *sub852; // 852$b, or none
        bool queued;
    } rows[] = {
        {"!852$b", nullptr, false}, {"!852$b", "AB", true},      {"852$b=XY", "XYZ", false},
        {"852$b=XY", "AXY", true},  {"852$b=XY", nullptr, true}, {" 852$b ", "Q", false},
        {"!852$b=XY", "AB", false}, {"852$b=xy", "XY", true},
    };
    for (const Row &r : rows) {
        configure("MessUpload=" + queue_,
                  std::string("Sublib=ZB\nExcludeHolding=") + r.rule + "\n");
        std::vector<std::pair<const char *, const char *>> values = {{"SUB", "ZB"}, {"BIB$L", "7"}};
        // Without a value the subfield is left out altogether, which is not the same as an empty
        // one.
        if (r.sub852) values.push_back({"852$b", r.sub852});
        EXPECT_EQ(trigger(2, 70, values).size(), r.queued ? 1u : 0u)
            << r.rule << " " << (r.sub852 ? r.sub852 : "-");
    }
}

TEST_F(ConsPool, QueueFailures) {
    // The queue cannot be created: -456 for a delete; after a store only a warning, logged.
    configure("MessUpload=" + dir_ + "/missing/dir/upload.exm", "Sublib=ZB\n");
    // One record serves every case below, since the cases differ in the configured queue and not
    // in the data.
    Record rec{};
    make(1, 80, {{"SUB", "ZB"}, {"TIT", "7"}}, &rec);
    EXPECT_EQ(CONS_Trigger(dd(1), &rec), CONS_E_CREATE);
    testing::internal::CaptureStdout();
    // The same failure gives a warning here instead of CONS_E_CREATE, and the log line names the
    // record with nine digits.
    EXPECT_EQ(CONS_TriggerStored(dd(1), &rec), CONS_W_NOT_QUEUED);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("000000080"), std::string::npos) << log;

    // A queue file that cannot be appended to: -407.
    std::string bad = dir_ + "/short.exm";
    // One byte is too short even for the four-byte slot length at the start of a queue file.
    std::ofstream(bad) << "x";
    configure("MessUpload=" + bad, "Sublib=ZB\n");
    EXPECT_EQ(CONS_Trigger(dd(1), &rec), CONS_E_WRITE);
    testing::internal::CaptureStdout();
    EXPECT_EQ(CONS_TriggerStored(dd(1), &rec), CONS_W_NOT_QUEUED);
    testing::internal::GetCapturedStdout();
    // Nothing due: no warning.
    configure("MessUpload=", "");
    EXPECT_EQ(CONS_TriggerStored(dd(1), &rec), 0);
    REC_Free(&rec);
}

TEST_F(ConsPool, RemoteLibrary) {
    // The queue is off, yet the lookup works: it needs the section and not the queue path.
    configure("MessUpload=", "ITE=ZZ123\n");
    Z105Message m;
    // The part after the hyphen is the key, so A-ITE and B-ITE both find ITE; A-HOL and A-IT have
    // no key here.
    struct Row {
        const char *local;
        const char *want;
    } rows[] = {{"A-ITE", "ZZ123"}, {"B-ITE", "ZZ123"}, {"A-HOL", ""}, {"A-IT", ""}, {"", ""}};
    for (const Row &r : rows) {
        IFC_IniZ105(&m);
        // The old value shows that a failed lookup empties the field instead of leaving it, and
        // the result is 0 all the same.
        std::strcpy(m.remote_library, "OLD");
        std::strcpy(m.local_library, r.local);
        EXPECT_EQ(CONS_RemoteLibrary(&m, "Consort"), 0);
        EXPECT_STREQ(m.remote_library, r.want) << r.local;
    }
}

// The two forms of library codes read the main configuration's section Consort.
class ConsNames : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cons_names.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
    }
    void TearDown() override {
        // The main configuration belongs to the whole process and would otherwise be seen by later
        // tests.
        PAR_FreeCfg();
        std::filesystem::remove_all(dir_);
    }
    // Loads a main configuration with the given text as ../etc/korvella.cfg.
    void loadConfig(const std::string &text) {
        PAR_FreeCfg();
        // The default name is relative to the working directory, so etc and run are made side by
        // side and the configuration is loaded from within run.
        std::filesystem::create_directories(dir_ + "/etc");
        std::filesystem::create_directories(dir_ + "/run");
        std::ofstream(dir_ + "/etc/korvella.cfg") << text;
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        ASSERT_EQ(0, chdir((dir_ + "/run").c_str()));
        int rc = PAR_Config(nullptr);
        // The working directory is shared by the whole process. It is put back before the result
        // is checked, because a failed ASSERT returns from this function at once.
        ASSERT_EQ(0, chdir(cwd));
        ASSERT_EQ(0, rc);
    }
    std::string dir_;
};

TEST_F(ConsNames, ConsortiumLibraryNames) {
    // Without a configuration the codes stay.
    EXPECT_STREQ("A-XYZ", CONS_RemoteName("A-XYZ"));
    const char *code = "K7XYZ";
    // The pointers are compared, not the texts: a code without a match is handed back as it came.
    EXPECT_EQ(code, CONS_LocalName(code));

    // Covers a two-letter prefix, a one-letter prefix, an empty value, which replaces nothing, and
    // a key whose case differs.
    loadConfig("(Consort)\nLocal_A = K7\nLocal_B = M\nLocal_C =\nlocal_D = QQ\n");
    struct Row {
        const char *local;
        const char *remote;
    };
    // The prefix is written over the first characters of the code. K7 covers "A-" and gives K7XYZ,
    // while M covers the letter alone, so the hyphen stays and B-XYZ becomes M-XYZ.
    const Row remote[] = {
        {"A-XYZ", "K7XYZ"}, {"A-", "K7"},   {"B-XYZ", "M-XYZ"}, {"C-XYZ", "C-XYZ"},
        {"E-XYZ", "E-XYZ"}, {"A-XY", "K7"}, // not five characters: only the prefix
    };
    for (const Row &r : remote)
        EXPECT_STREQ(r.remote, CONS_RemoteName(r.local)) << r.local;

    // Backwards, the letter and hyphen go over the first two characters, whatever the length of
    // the prefix: MXXYZ matches M, and "MX" becomes "B-". K7AB has four characters, not five, so
    // what follows the prefix is dropped.
    const Row local[] = {
        {"A-XYZ", "K7XYZ"},
        {"B-XYZ", "MXXYZ"},
        {"A-", "K7"},
        {"A-", "K7AB"},
    };
    for (const Row &r : local)
        EXPECT_STREQ(r.local, CONS_LocalName(r.remote)) << r.remote;
    const char *unknown = "ZZXYZ";
    EXPECT_EQ(unknown, CONS_LocalName(unknown));
    const char *caseDiffers = "QQXYZ"; // key local_D does not begin with Local_
    EXPECT_EQ(caseDiffers, CONS_LocalName(caseDiffers));
}

} // namespace
