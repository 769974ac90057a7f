// System settings and request set-up on a runtime copy of the demo library, laid out as the
// run script does it: the demo folders copied into a temporary directory and the program
// running in its run/ folder, so that every configured path reads "../...".
#include "server/services/sys.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/trl.h"
#include "server/services/utl.h"

namespace {

namespace fs = std::filesystem;

class SysTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_sys_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::copy(std::string(KV_SOURCE_DIR) + "/demo", root_, fs::copy_options::recursive);
        fs::create_directories(root_ + "/run");
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir((root_ + "/run").c_str()), 0);
    }
    void TearDown() override {
        SYS_END();
        // What a failed set-up left loaded (the next set-up would keep it).
        USR_Close(&COMM.user_table);
        MSG_Close(&COMM.message_table);
        GTX_Close(&COMM.text_table);
        DBM_CloseAll();
        TRL_SetProtypeChar('\\');
        EXPECT_EQ(chdir(cwd_), 0);
        fs::remove_all(root_);
    }

    void append(const std::string &file, const std::string &text) {
        std::ofstream(root_ + "/" + file, std::ios::app) << text;
    }
    std::string serverLog() {
        std::ifstream in(root_ + "/run/server.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string root_;
    char cwd_[4096];
};

bool limitsAreDefaults() {
    return COMM.max_rec_len == CTX_MAX_REC_LEN && COMM.max_fld_len == CTX_MAX_FLD_LEN &&
           COMM.max_trm_len == CTX_MAX_TRM_LEN && COMM.max_qry_len == CTX_MAX_QRY_LEN &&
           COMM.max_results == CTX_MAX_RESULTS && COMM.max_sets == CTX_MAX_SETS &&
           COMM.max_ret_time == CTX_MAX_RET_TIME && COMM.max_scan_cnt == CTX_MAX_SCAN_CNT &&
           COMM.max_aspects == CTX_MAX_ASPECTS && COMM.max_edt_stk == CTX_MAX_EDT_STK &&
           COMM.idx_buf_len == CTX_IDX_BUF_LEN && COMM.ret_buf_len == CTX_RET_BUF_LEN;
}

TEST_F(SysTest, FirstSetUpOnTheDemoLibrary) {
    // The main configuration (set 2), the default name and the file named explicitly.
    const std::function<int()> ways[] = {
        [] { return PAR_Config(nullptr) == 0 ? SYS_INI() : -1; },
        [] { return SYS_INI(""); },
        [] { return SYS_INI("../etc/korvella.cfg"); },
    };
    int round = 0;
    for (const auto &init : ways) {
        ++round;
        ASSERT_EQ(init(), 0) << round;
        EXPECT_EQ(COMM.initialised, 1);
        EXPECT_EQ(COMM.config_set == CTX_MAIN_CONFIG_SET, round == 1);
        EXPECT_TRUE(limitsAreDefaults());
        EXPECT_STREQ(COMM.default_sublibrary, "ZB");
        EXPECT_STREQ(COMM.sublibrary, "ZB");
        EXPECT_STREQ(COMM.date_template, "YYYYMMDD");
        EXPECT_EQ(COMM.end_user_id, -1);
        EXPECT_EQ(COMM.quick_link, 1);
        EXPECT_EQ(COMM.user_table.loaded, 1);
        EXPECT_EQ(COMM.message_table.loaded, 1);
        EXPECT_EQ(COMM.text_table.loaded, 1);
        EXPECT_EQ(COMM.data_dict.open, 1);
        EXPECT_EQ(COMM.appl_dict.open, 1);
        ASSERT_NE(GEN_ADPool(COMM.appl_dict.pools, "L"), nullptr);
        EXPECT_EQ(SYS_ServiceState(SYS_SVC_MESSAGES), 0);
        EXPECT_EQ(SYS_ServiceState(SYS_SVC_CIRCULATION), 0);
        // Without a transformer the set-up goes on; the service stays failed and is tried
        // again when a request asks for it.
        EXPECT_EQ(SYS_ServiceState(SYS_SVC_XSLT), SYS_E_NO_XSLT);
        testing::internal::CaptureStdout();
        EXPECT_EQ(SYS_Service(SYS_SVC_XSLT), SYS_E_NO_XSLT);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("XSLT engine not there"),
                  std::string::npos); // it was tried again
        EXPECT_EQ(SYS_ServiceState(SYS_SVC_XSLT), SYS_E_NO_XSLT);
        EXPECT_EQ(SYS_ServiceState(SYS_SVC_SETS), 0); // the result-set files of this process
        EXPECT_EQ(SYS_INI(), 0); // already set up: nothing happens
        SYS_END();
        EXPECT_EQ(COMM.initialised, 0);
        EXPECT_EQ(COMM.user_table.loaded, 0);
        EXPECT_EQ(COMM.appl_dict.open, 0);
        EXPECT_EQ(SYS_ServiceState(SYS_SVC_XSLT), 1);
        SYS_END(); // the second time does nothing: no END line
    }
    const std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (START|END)\n)");
    std::string log = serverLog();
    std::string expected;
    for (int i = 0; i < 3; ++i)
        expected += "START END ";
    std::string events;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        events += (*it)[1].str() + " ";
    EXPECT_EQ(events, expected);
    EXPECT_EQ(std::regex_replace(log, line, ""), ""); // nothing but such lines
}

TEST_F(SysTest, NamedConfigurationThatCannotBeRead) {
    EXPECT_EQ(SYS_INI("../etc/missing.cfg"), SYS_E_CONFIG);
    EXPECT_EQ(COMM.initialised, 0);
}

TEST_F(SysTest, LimitsAndDefaultsFromTheConfiguration) {
    struct Case {
        const char *text;
        std::function<void()> check;
    } cases[] = {
        {"(Files)\n", [] { EXPECT_TRUE(limitsAreDefaults()); }},
        {"(Limits)\nMaxEdtStk = 0\nMaxRecLen = 123\nMaxTrmLen = 70000\nMaxQryLen = -5\n"
         "MaxResults = abc\nRetBufLen = 4096\n",
         [] {
             EXPECT_EQ(COMM.max_edt_stk, CTX_MAX_EDT_STK);
             EXPECT_EQ(COMM.max_rec_len, 123);
             EXPECT_EQ(COMM.max_trm_len, CTX_MAX_TRM_LEN); // does not fit 16 bits
             EXPECT_EQ(COMM.max_qry_len, CTX_MAX_QRY_LEN);
             EXPECT_EQ(COMM.max_results, CTX_MAX_RESULTS);
             EXPECT_EQ(COMM.ret_buf_len, 4096);
             EXPECT_EQ(COMM.max_sets, CTX_MAX_SETS);
         }},
        {"(Sublibs)\nDefault = ABCDEFGHIJK\n(Templates)\nDate = YYYYMMDDYYYYMMDDYYYYMMD\n",
         [] {
             EXPECT_STREQ(COMM.default_sublibrary, "ZB");
             EXPECT_STREQ(COMM.date_template, "YYYYMMDD");
         }},
        {"(Sublibs)\nDefault = ABCDEFGHIJ\n(Templates)\nDate = DD.MM.YYYY HH:MI:SS xx\n",
         [] {
             EXPECT_STREQ(COMM.default_sublibrary, "ABCDEFGHIJ");
             EXPECT_STREQ(COMM.sublibrary, "ABCDEFGHIJ");
             EXPECT_STREQ(COMM.date_template, "DD.MM.YYYY HH:MI:SS xx");
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string name = "etc/limits" + std::to_string(++n) + ".cfg";
        append(name, c.text);
        // No user table is configured: the set-up stops after the limits and defaults.
        testing::internal::CaptureStdout();
        int rc = SYS_INI(("../" + name).c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, USR_E_OPEN) << c.text;
        EXPECT_EQ(COMM.initialised, 0);
        c.check();
    }
}

TEST_F(SysTest, ProtypeMarker) {
    const struct {
        const char *value;
        int marker;
    } cases[] = {{"32", '\\'}, {"300", '\\'}, {"35", '#'}, {"0", '#'}};
    for (const auto &c : cases) {
        fs::copy_file(root_ + "/etc/korvella.cfg", root_ + "/etc/protype.cfg",
                      fs::copy_options::overwrite_existing);
        append("etc/protype.cfg", std::string("\n(Convert)\nProtype = ") + c.value + "\n");
        ASSERT_EQ(SYS_INI("../etc/protype.cfg"), 0);
        EXPECT_EQ(TRL_GetProtypeChar(), c.marker) << c.value;
        SYS_END();
    }
}

TEST_F(SysTest, BrokenDictionariesInOrderAndRetriedOnTheNextRequest) {
    // A missing user table: the message table is loaded, nothing after the user table is.
    fs::rename(root_ + "/tables/users.tab", root_ + "/tables/users.keep");
    testing::internal::CaptureStdout();
    EXPECT_EQ(SYS_INI(""), USR_E_OPEN);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(COMM.message_table.loaded, 1);
    EXPECT_EQ(COMM.user_table.loaded, 0);
    EXPECT_EQ(COMM.data_dict.open, 0);
    fs::rename(root_ + "/tables/users.keep", root_ + "/tables/users.tab");

    // A broken data dictionary: the user table is loaded, the dictionaries and the tables
    // after them are not, and the request is answered with the dictionary's error.
    fs::rename(root_ + "/dict/data_cat.dd", root_ + "/dict/data_cat.keep");
    EXPECT_EQ(SYS_INI(""), DD_FILE_UNREADABLE);
    EXPECT_EQ(COMM.initialised, 0);
    EXPECT_EQ(COMM.user_table.loaded, 1);
    const UserEntry *users = COMM.user_table.entries;
    EXPECT_EQ(COMM.data_dict.open, 0);
    EXPECT_EQ(COMM.appl_dict.open, 0);
    EXPECT_EQ(COMM.text_table.loaded, 0);
    EXPECT_EQ(SYS_ServiceState(SYS_SVC_JOB_LOG), 1);
    EXPECT_FALSE(fs::exists(root_ + "/run/job.log"));
    fs::rename(root_ + "/dict/data_cat.keep", root_ + "/dict/data_cat.dd");

    // A broken application dictionary closes the data dictionary again.
    fs::rename(root_ + "/dict/appl_form.ad", root_ + "/dict/appl_form.keep");
    EXPECT_EQ(SYS_INI(""), AD_FILE_UNREADABLE);
    EXPECT_EQ(COMM.initialised, 0);
    EXPECT_EQ(COMM.data_dict.open, 0);
    EXPECT_EQ(COMM.appl_dict.open, 0);
    EXPECT_EQ(COMM.text_table.loaded, 0);
    fs::rename(root_ + "/dict/appl_form.keep", root_ + "/dict/appl_form.ad");
    EXPECT_EQ(serverLog(), "");

    // The next request's set-up succeeds; the user table was not loaded a second time.
    EXPECT_EQ(SYS_INI(""), 0);
    EXPECT_EQ(COMM.initialised, 1);
    EXPECT_EQ(COMM.user_table.entries, users);
    EXPECT_EQ(COMM.data_dict.open, 1);
    EXPECT_EQ(COMM.appl_dict.open, 1);
    EXPECT_EQ(COMM.text_table.loaded, 1);
    EXPECT_TRUE(fs::exists(root_ + "/run/job.log"));
    EXPECT_NE(serverLog().find(" START\n"), std::string::npos);
}

TEST_F(SysTest, MoreDefinitionFilesThanTheListHolds) {
    std::string more = "\n(Files)\n";
    for (int i = 0; i < SYS_DICT_FILES_MAX - 3; ++i) more += "DataDict = ../dict/data.dd\n";
    append("etc/korvella.cfg", more); // 4 + 46 = 50 names
    testing::internal::CaptureStdout();
    EXPECT_EQ(SYS_INI(""), DD_NO_ARGUMENT);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("more than 49 DataDict"),
              std::string::npos);
    EXPECT_EQ(COMM.data_dict.open, 0);
    EXPECT_EQ(COMM.initialised, 0);
}

TEST(SysSplitLibrary, LibraryTexts) {
    const struct {
        const char *text;
        const char *pool;
        const char *file;
    } cases[] = {
        {"A-BIB", "A", "BIB"}, {"A", "A", ""},         {"A- ", "A", ""},
        {"A-", "A", ""},       {"A-BIBX", "A", "BIB"}, {"-BIB", "", "BIB"},
        {"", "", ""},          {nullptr, "", ""},      {"ABCDEFGHIJKLMN-TIT", "ABCDEFGHIJK", "TIT"},
    };
    for (const auto &c : cases) {
        char pool[SYS_POOL_NAME_MAX + 1] = "?";
        char file[SYS_FILE_NAME_MAX + 1] = "?";
        SYS_SplitLibrary(c.text, pool, file);
        EXPECT_STREQ(pool, c.pool) << (c.text ? c.text : "(null)");
        EXPECT_STREQ(file, c.file) << (c.text ? c.text : "(null)");
    }
}

TEST_F(SysTest, RequestSetUpClearsThePreviousRequest) {
    ASSERT_EQ(SYS_INI(""), 0);
    Record *record = reinterpret_cast<Record *>(&COMM); // any address: only cleared here
    BatchParmList *params = reinterpret_cast<BatchParmList *>(&COMM);
    const struct {
        const char *library;
        uint16_t flags;
    } requests[] = {{"", 0}, {"L-BIB", SYS_FLAG_USER}, {"L-BIB", 3}};
    for (const auto &r : requests) {
        // What an earlier request left: its user, web end user and address, its records.
        COMM.current_user = COMM.user_table.entries;
        COMM.current_record = record;
        COMM.batch_params = params;
        COMM.end_user_id = 42;
        std::strcpy(COMM.client_address, "10.0.0.1");
        std::strcpy(COMM.sublibrary, "OTHER");
        COMM.list_record_no = 7;
        COMM.list_record_count = 9;
        EXPECT_EQ(SYS_GEN(r.library, "ENG", r.flags), 0);
        EXPECT_EQ(COMM.current_user, nullptr);
        EXPECT_EQ(COMM.current_record, nullptr);
        EXPECT_EQ(COMM.batch_params, nullptr);
        EXPECT_EQ(COMM.end_user_id, -1);
        EXPECT_STREQ(COMM.client_address, "");
        EXPECT_STREQ(COMM.sublibrary, "ZB");
        EXPECT_EQ(COMM.list_record_no, 0);
        EXPECT_EQ(COMM.list_record_count, 0);
        EXPECT_EQ(COMM.request_flags, r.flags);
        EXPECT_EQ(COMM.current_pool != nullptr, r.flags == 3) << r.flags;
    }
    EXPECT_STREQ(MSG_Text("Common", -124), "Unknown user");
    EXPECT_EQ(SYS_GEN("", "GER", 0), 0);
    EXPECT_STREQ(MSG_Text("Common", -124), "Benutzer unbekannt");
}

TEST_F(SysTest, PoolAndFileOfTheRequest) {
    ASSERT_EQ(SYS_INI(""), 0);
    const struct {
        const char *library;
        uint16_t flags;
        int rc;
        const char *file; // file of the request, null for none
    } cases[] = {
        {"L-BIB", 3, 0, "BIB"},
        {"L", 3, 0, nullptr},
        {"L- ", 3, 0, nullptr},
        {"L-ITM", 1, 0, "ITM"},
        {"XYZ-BIB", 3, SYS_E_NO_POOL, nullptr},
        {"L-ZZZ", 3, SYS_E_NO_FILE, nullptr},
        {"XYZ-BIB", 2, 0, nullptr},
        {"", 3, 0, nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SYS_GEN(c.library, "ENG", c.flags), c.rc) << c.library;
        if (c.file != nullptr) {
            ASSERT_NE(COMM.current_file, nullptr) << c.library;
            EXPECT_STREQ(COMM.current_file->name, c.file);
        } else {
            EXPECT_EQ(COMM.current_file, nullptr) << c.library;
        }
    }
    // The end of the set-up leaves no request pointing into the tables it frees: a later look-up
    // of a file finds none instead of reading freed entries.
    ASSERT_EQ(SYS_GEN("L-BIB", "ENG", 3), 0);
    SYS_END();
    EXPECT_EQ(COMM.current_pool, nullptr);
    EXPECT_EQ(COMM.current_file, nullptr);
    EXPECT_EQ(COMM.current_user, nullptr);
    EXPECT_EQ(COMM.message_language, nullptr);
    EXPECT_EQ(UTL_SetFile("BIB"), UTL_E_NO_FILE);
}

TEST_F(SysTest, StoragePoolOpenedAndCheckedOncePerOpening) {
    ASSERT_EQ(SYS_INI(""), 0);
    // The batch command that initialises a pool has made it (empty) at its configured PATH.
    ASSERT_EQ(DBM_InitPool("LIB", "../run/lib"), 0);
    EXPECT_EQ(SYS_GEN("L-BIB", "ENG", 7), 0);
    EXPECT_NE(DBM_FindPool("LIB"), nullptr);
    EXPECT_EQ(DBM_FileInfo("LIB", 1, nullptr, nullptr, nullptr, nullptr),
              0);                               // created by the check
    EXPECT_EQ(SYS_GEN("L-BIB", "ENG", 7), 0); // already open: no second check

    // File 93 stored with another key length and an entry: the pool no longer matches.
    ASSERT_EQ(DBM_DropFile("LIB", 93), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 93, 'D', 20, 0, 'F', 484, 'V'), 0);
    uint8_t key[20];
    std::memset(key, 'k', sizeof key);
    uint8_t value[] = {'v'};
    DbmDatum k{sizeof key, key}, d{sizeof value, value};
    ASSERT_EQ(DBM_Insert("LIB", 93, &k, &d), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    testing::internal::CaptureStdout();
    EXPECT_EQ(SYS_GEN("L-BIB", "ENG", 7), -237);
    EXPECT_EQ(DBM_FindPool("LIB"), nullptr);     // closed again
    EXPECT_EQ(SYS_GEN("L-BIB", "ENG", 15), 0); // an export job accepts it
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("File=0093"), std::string::npos) << printed;
    EXPECT_NE(DBM_FindPool("LIB"), nullptr);
}

// At start, a pool that a process ended without closing (its in-use mark left on disk) is
// repaired as CHECK repairs it and served; one whose repair fails, or failed before, is named
// with what to do and stops the start.
TEST_F(SysTest, PoolsLeftInUseByACrashAreRepairedAtStart) {
    ASSERT_EQ(SYS_INI(""), 0);
    struct Row {
        const char *what;
        bool cut;        // the pool file loses the block the crashed process wrote
        bool failedMark; // ERROR 'E' on disk without the in-use mark
        bool fails;
        const char *line;
        bool failedSync = false; // the crashed process's checkpoint failed to sync the pool file
    } rows[] = {
        {"a crash, pool sound", false, false, false, "pool LIB repaired and sound: served again"},
        {"a failed sync of the pool file, then a crash", false, false, false,
         "pool LIB repaired and sound: served again", true},
        {"a crash, pool file cut short and its redo log lost", true, false, true,
         "cannot be recovered (Mess=2"}, // the repair's own error
        {"a repair failed before", false, true, true,
         "cannot be recovered (Mess=210): restore its last save and replay its journal in Console "
         "(RESTORE POOL=L RECOVER=Y), check it (CHECK POOL=L), then start Server again"},
        {"closed properly", false, false, false, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(DBM_InitPool("LIB", "../run/lib"), 0);
        if (r.line != nullptr && !r.failedMark) {
            // A process that opens the pool for update, stores a file and dies.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int rc = DBM_OpenPool("LIB", "../run/lib", 'U', ' ');
                if (rc == 0) rc = DBM_CreateFile("LIB", 1, 'R', 4, 0, 'F', 100, ' ');
                if (rc == 0 && r.failedSync) {
                    // The next write starts a checkpoint, whose first sync (the pool file's)
                    // fails: the pool is marked for recovery and the change refused.
                    DBM_SetRedo(true, 1);
                    DBM_TestFailAt(1);
                    rc = DBM_CreateFile("LIB", 2, 'R', 4, 0, 'F', 100, ' ') == DBM_E_WRITE &&
                                 access("../run/lib.recover", F_OK) == 0
                             ? 0
                             : 1;
                }
                _exit(rc == 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_EQ(WEXITSTATUS(status), 0);
            if (r.cut) {
                ASSERT_EQ(truncate("../run/lib", 24 * DBM_BLOCK_SIZE), 0);
                ASSERT_EQ(unlink("../run/lib.redo"), 0);
            }
        }
        if (r.failedMark) {
            std::fstream f("../run/lib", std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(21);
            f.put('E');
        }
        char open = 0, error = 0;
        // The mark read after the redo log is written onto the file (a failed sync's error
        // mark cleared, the in-use mark set for the repair).
        ASSERT_EQ(DBM_PoolMark("../run/lib", &open, &error), 0);
        EXPECT_EQ(open, r.line != nullptr && !r.failedMark ? 'O' : 0);
        if (r.failedSync) {
            EXPECT_EQ(error, 0);
            EXPECT_NE(access("../run/lib.recover", F_OK), 0) << "the recovery note stays";
        }
        std::string report;
        testing::internal::CaptureStdout();
        const int rc = SYS_RecoverPools(&report);
        EXPECT_EQ(rc < 0, r.fails) << rc;
        testing::internal::GetCapturedStdout();
        if (r.line != nullptr)
            EXPECT_NE(report.find(r.line), std::string::npos) << report;
        else
            EXPECT_EQ(report, "");
        if (r.line != nullptr && !r.failedMark)
            EXPECT_NE(report.find("was left in use by a process that ended without closing it"),
                      std::string::npos) << report;
        ASSERT_EQ(DBM_PoolMark("../run/lib", &open, &error), 0);
        EXPECT_EQ(open, 0); // the mark is gone either way
        EXPECT_EQ(DBM_OpenPool("LIB", "../run/lib", 'U', ' '), r.fails ? DBM_E_FAULTY : 0);
        if (!r.fails) {
            EXPECT_EQ(error, r.line != nullptr ? 'S' : 0);
            ASSERT_EQ(DBM_ClosePool("LIB"), 0);
        }
    }
    // A process that holds the pool now: named, not repaired, and the start goes on.
    ASSERT_EQ(DBM_OpenPool("LIB", "../run/lib", 'U', ' '), 0);
    std::string report;
    EXPECT_EQ(SYS_RecoverPools(&report), 0);
    EXPECT_NE(report.find("is held by another process"), std::string::npos) << report;
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
}

} // namespace
