// The demo library for the format and layout tests: both demo dictionaries loaded, application
// pool L (storage pool LIB) on a temporary storage pool, records stored by id, a configuration
// of test settings.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/index_entries.h"
#include "server/records/record_links.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace demolib {

using Fields = std::vector<std::pair<const char *, const char *>>;

class DemoLib : public testing::Test {
protected:
    // Settings lines of the test configuration, e.g. "(Templates)\nMabIdent=Y\n".
    virtual std::string settings() const { return ""; }
    // Whether the pool keeps its record scripts (SCRIPT=): only tests that run them with the
    // script library want them; without it a declared script cannot be loaded.
    virtual bool scripts() const { return false; }

    void SetUp() override {
        saved_ = COMM;
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir((std::string(KV_SOURCE_DIR) + "/demo/dict").c_str()), 0);
        const char *dd[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
        const char *ad[] = {"appl.ad", "appl_form.ad", nullptr};
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        int a = GEN_DDOpen(dd, &COMM.data_dict);
        int b = GEN_ADOpen(ad, &COMM.data_dict, &COMM.appl_dict);
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        ASSERT_EQ(chdir(cwd_), 0);
        ASSERT_EQ(a, 0) << out;
        ASSERT_EQ(b, 0) << out;
        COMM.max_fld_len = COMM.max_rec_len = 0;
        COMM.max_edt_stk = 0;
        CTX_LimitDefaults(&COMM);
        COMM.text_language = nullptr;
        COMM.current_user = nullptr;
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        ASSERT_NE(COMM.current_pool, nullptr);
        if (!scripts()) COMM.current_pool->scripts = nullptr;
        useFile("BIB");
        pool_ = COMM.current_pool->dd_pool;
        char t[] = "/tmp/records_frm_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
        std::string cfg = dir_ + "/test.cfg";
        FILE *f = std::fopen(cfg.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "(Files)\nSetFile=%s/sets\nTempIndex=%s/scan.tmp\n%s", dir_.c_str(),
                     dir_.c_str(), settings().c_str());
        std::fclose(f);
        params_ = PAR_ReadFile(cfg.c_str(), 0);
        COMM.config_set = params_;
        std::string path = dir_ + "/LIB";
        ASSERT_EQ(DBM_InitPool(pool_->name, path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool(pool_->name, path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(pool_), 0);
    }
    void TearDown() override {
        for (Record &r : records_)
            REC_Free(&r);
        DBM_CloseAll();
        GEN_ADClose(&COMM.appl_dict);
        GEN_DDClose(&COMM.data_dict);
        PAR_FreeMem(params_);
        COMM = saved_;
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    void useFile(const char *name) {
        COMM.current_file = GEN_ADFile(COMM.current_pool->files, name);
        ASSERT_NE(COMM.current_file, nullptr);
    }
    // An external record of storage file n, stored as well when store is set.
    Record *record(int n, uint32_t id, const Fields &v, bool store = true, bool lists = false) {
        Record &ext = records_.emplace_back();
        EXPECT_EQ(REC_Init(&ext, 60000, REC_EXTERNAL), 0);
        ext.id = id;
        // "+" before a reference adds a new field occurrence.
        for (auto &[ref, value] : v)
            EXPECT_EQ(ref[0] == '+' ? RCS_Add(&ext, ref + 1, value) : RCS_Insert(&ext, ref, value),
                      0)
                << ref;
        if (store) this->store(n, &ext, lists);
        return &ext;
    }
    // Stores the record; with lists its index entries and link lists as well.
    void store(int n, Record *ext, bool lists = false) {
        Record in{};
        EXPECT_EQ(REC_Init(&in, REC_MaxRecLen(), REC_INTERNAL), 0);
        EXPECT_EQ(REC_ExtToInt(GEN_DDFile(pool_->files, uint16_t(n)), ext, &in), 0);
        in.id = ext->id;
        REC_PutHead(&in);
        uint8_t key[4];
        MEM_PutFW(key, int32_t(ext->id));
        DbmDatum k{4, key}, d{in.length, in.buffer};
        EXPECT_EQ(DBM_Insert(pool_->name, n, &k, &d), 0);
        if (lists) {
            DataDictFile *file = GEN_DDFile(pool_->files, uint16_t(n));
            EXPECT_EQ(LNK_Record(pool_, file, &in, 'I'), 0);
            EXPECT_EQ(IDX_Record(pool_, file, &in, 'I'), 0);
        }
        REC_Free(&in);
    }
    static std::string str(const DataBuffer &b) {
        return std::string(b.data ? b.data : "", b.length);
    }

    ServerContext saved_{};
    char cwd_[4096] = {};
    std::string dir_;
    int params_ = 0;
    DataDictPool *pool_ = nullptr;
    std::deque<Record> records_;
};

} // namespace demolib
