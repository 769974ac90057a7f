// The demo library's record scripts through the record layer: storing a bibliographic record
// completes it, a field check reports its message, and closing the pool's dictionary frees its
// scripts so that a changed script file is read again.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "server/records/hooks.h"
#include "server/records/record_checks.h"
#include "server/records/record_prep.h"
#include "server/records/tests/demo_lib.h"
#include "server/script/record/scr.h"

namespace {

class DemoScripts : public demolib::DemoLib {
protected:
    bool scripts() const override { return true; }
    void SetUp() override {
        DemoLib::SetUp();
        SCR_Install();
        // The dictionary names the script file relative to the programs' working directory.
        ASSERT_NE(getcwd(work_, sizeof work_), nullptr);
        ASSERT_EQ(chdir((std::string(KV_SOURCE_DIR) + "/demo/dict").c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(work_), 0);
        DemoLib::TearDown(); // closes the dictionary, which frees the pool's scripts
        REC_ResetHooks();
        GEN_ScriptCloseHook = nullptr;
    }
    ApplDictScript *entry(const char *name) {
        return GEN_ADScript(COMM.current_pool->scripts, name);
    }
    char work_[4096] = {};
};

TEST_F(DemoScripts, StoringABibliographicRecordRunsTheCompletion) {
    Record *rec = record(1, 0, {{"245$a", "A title"}}, false);
    ASSERT_EQ(REC_Prepare(pool_, GEN_DDFile(pool_->files, 1), rec, 'N'), 0);
    char source[16];
    ASSERT_EQ(RCS_Get(rec, "040$a", source, sizeof source - 1), 0);
    EXPECT_STREQ(source, "KORV");
    EXPECT_GE(entry("COMPL")->handle, 1);
    // A source already given stays; other files are not completed.
    Record *kept = record(1, 0, {{"040$a", "OWN"}, {"245$a", "B"}}, false);
    ASSERT_EQ(REC_Prepare(pool_, GEN_DDFile(pool_->files, 1), kept, 'N'), 0);
    ASSERT_EQ(RCS_Get(kept, "040$a", source, sizeof source - 1), 0);
    EXPECT_STREQ(source, "OWN");
    useFile("PAT");
    Record *patron = record(4, 0, {{"100$a", "Doe"}}, false);
    ASSERT_EQ(REC_Prepare(pool_, GEN_DDFile(pool_->files, 4), patron, 'N'), 0);
    EXPECT_EQ(RCS_Get(patron, "040$a", source, sizeof source - 1), 1);
}

TEST_F(DemoScripts, AFieldCheckReportsItsMessage) {
    Record *rec = record(1, 5, {{"020$a", "0-306-40615-3"}, {"245$a", "T"}}, false);
    DataBuffer messages{};
    ASSERT_GE(CHK_RecField("0003020", &messages, COMM.current_file, rec, 1, 'N'), 0);
    uint32_t at = 0;
    CheckError err;
    ASSERT_EQ(CHK_Next(&messages, &at, &err), 0);
    EXPECT_STREQ(err.tag, "020");
    EXPECT_EQ(err.number, 160);
    EXPECT_STREQ(err.params[0], "0-306-40615-3");
    EXPECT_EQ(CHK_Next(&messages, &at, &err), 1);
    // A valid number reports nothing.
    MEM_DataClear(&messages);
    Record *good = record(1, 6, {{"020$a", "0-306-40615-2"}}, false);
    ASSERT_GE(CHK_RecField("0003020", &messages, COMM.current_file, good, 1, 'N'), 0);
    EXPECT_EQ(messages.length, 0u);
    MEM_DataFree(&messages);
}

TEST_F(DemoScripts, ClosingTheDictionaryFreesThePoolsScripts) {
    // A copy of the script file that the test may change.
    const std::string copy = dir_ + "/library.scr";
    auto writeScript = [&](const char *source) {
        std::ofstream(copy) << "PROC COMPL\n  :040$a = \"" << source << "\"\nEND PROC\n";
    };
    writeScript("ONE");
    std::string path = copy;
    entry("COMPL")->path = path.data();
    char source[16];
    Record *rec = record(1, 0, {{"245$a", "T"}}, false);
    ASSERT_EQ(REC_Prepare(pool_, GEN_DDFile(pool_->files, 1), rec, 'N'), 0);
    ASSERT_EQ(RCS_Get(rec, "040$a", source, sizeof source - 1), 0);
    EXPECT_STREQ(source, "ONE");
    const int handle = entry("COMPL")->handle;
    ASSERT_NE(SCR_GetScript(handle), nullptr);
    // A loaded script is not read again while its dictionary stays open.
    writeScript("TWO");
    ASSERT_EQ(REC_Prepare(pool_, GEN_DDFile(pool_->files, 1), rec, 'N'), 0);
    ASSERT_EQ(RCS_Get(rec, "040$a", source, sizeof source - 1), 0);
    EXPECT_STREQ(source, "ONE");

    GEN_ADClose(&COMM.appl_dict);
    EXPECT_EQ(SCR_GetScript(handle), nullptr);
    const char *ad[] = {"appl.ad", "appl_form.ad", nullptr};
    ASSERT_EQ(GEN_ADOpen(ad, &COMM.data_dict, &COMM.appl_dict), 0);
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    ASSERT_NE(COMM.current_pool, nullptr);
    useFile("BIB");
    EXPECT_EQ(entry("COMPL")->handle, 0);
    entry("COMPL")->path = path.data();
    ASSERT_EQ(REC_Prepare(pool_, GEN_DDFile(pool_->files, 1), rec, 'N'), 0);
    ASSERT_EQ(RCS_Get(rec, "040$a", source, sizeof source - 1), 0);
    EXPECT_STREQ(source, "TWO");
}

} // namespace
