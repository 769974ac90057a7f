// A storage pool on the acquisitions test dictionaries (tests/data/acq.dd, acq.ad) with the
// system identity as user and a fixed clock, shared by the currency and budget tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace acqtest {

// 2025-06-15 12:00 local time.
inline time_t fixedClock() {
    // Year and month take the offsets of struct tm: 125 counts from 1900 and 5 counts from January
    // as 0, which gives June 2025.
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_hour = 12;
    // With -1 mktime works out itself whether daylight saving time applies, so that the hour stays
    // 12 local time in any time zone.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// An external record that frees itself.
struct Rec {
    Record r{};
    Rec() { REC_Init(&r, 4096, REC_EXTERNAL); }
    // The default constructor runs first, so the buffer exists before the fields are put into it
    // in the order given.
    explicit Rec(const std::vector<std::pair<const char *, const char *>> &fields) : Rec() {
        for (auto &f : fields)
            RCS_Put(&r, f.first, f.second);
    }
    // A copy would share the buffer, and both destructors would then free it.
    Rec(const Rec &) = delete;
    Rec &operator=(const Rec &) = delete;
    ~Rec() {
        if (r.buffer) REC_Free(&r);
    }
    std::string get(const char *ref) {
        char buf[256];
        return RCS_Get(&r, ref, buf, 255) == 0 ? std::string(buf) : std::string("<none>");
    }
};

// Leaves COMM with the pool ACQ selected but no file; a test picks its file by application name.
// The steps build on each other: dictionaries, then storage, then user and clock.
class AcqPool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string data = std::string(KV_SOURCE_DIR) + "/server/services/tests/data/";
        std::string dd = data + "acq.dd", ad = data + "acq.ad";
        // Both lists end with a null pointer. Their entries point into dd and ad, which therefore
        // have to live until the dictionaries are read.
        const char *ddFiles[] = {dd.c_str(), nullptr};
        const char *adFiles[] = {ad.c_str(), nullptr};
        CTX_Clear(&COMM);
        // The defaults have to follow the clearing, which would otherwise wipe them.
        CTX_LimitDefaults(&COMM);
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        int a = GEN_DDOpen(ddFiles, &COMM.data_dict);
        // The application dictionary is read against the data dictionary, so it is tried after
        // success there; -1 stands for not tried.
        int b = a == 0 ? GEN_ADOpen(adFiles, &COMM.data_dict, &COMM.appl_dict) : -1;
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        ASSERT_EQ(a, 0) << out;
        ASSERT_EQ(b, 0) << out;
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "ACQ");
        ASSERT_NE(COMM.current_pool, nullptr);
        ASSERT_NE(COMM.current_pool->dd_pool, nullptr);
        char tmpl[] = "/tmp/kv_acq_XXXXXX";
        // mkdtemp writes the final name over the X characters, hence the local array instead of a
        // string literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::string path = dir_ + "/acq";
        ASSERT_EQ(DBM_InitPool("ACQ", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("ACQ", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(POOL_Init(COMM.current_pool->dd_pool), 0);
        USR_SetSystemUser();
        DAT_SetClock(fixedClock);
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        DBM_CloseAll();
        // These pointers lead into the dictionaries and are cleared before those are released
        // below.
        COMM.current_pool = nullptr;
        COMM.current_file = nullptr;
        COMM.current_user = nullptr;
        GEN_ADClose(&COMM.appl_dict);
        GEN_DDClose(&COMM.data_dict);
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

} // namespace acqtest
