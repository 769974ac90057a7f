// The update rules convert a record from a foreign source by the table that the demo
// configuration names for the source under [Convert].
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"
#include "server/services/upd.h"
#include "server/services/upd_svc.h"

namespace {

std::string line(const char *tag, const char *ind, const std::string &data) {
    char head[8];
    std::snprintf(head, sizeof head, "%04zu", data.size() + 6);
    return std::string(head) + tag + ind + "L" + data;
}

class ConversionOnUpdate : public demolib::DemoLib {
protected:
    void SetUp() override {
        DemoLib::SetUp();
        CNV_TabClear();
        USR_SetSystemUser();
        // The demo configuration's [Convert] keys, paths relative to a folder beside tables/.
        demoSet_ = PAR_ReadFile((std::string(KV_SOURCE_DIR) + "/demo/etc/korvella.cfg").c_str(), 0);
        ASSERT_GT(demoSet_, 0);
        ASSERT_NE(std::string(PAR_GetString(demoSet_, "Convert", "LOC")), "");
    }
    void TearDown() override {
        UPD_SetConvertHook(nullptr);
        CNV_TabClear();
        PAR_FreeMem(demoSet_);
        DemoLib::TearDown();
    }
    // Runs the rule NEW on the flat text with the demo's [Convert] settings; the stored record.
    int storeNew(const std::string &flat, Record *stored) {
        int saved = COMM.config_set;
        char cwd[4096];
        EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(chdir((std::string(KV_SOURCE_DIR) + "/demo/dict").c_str()), 0);
        // The rule reads the sets file and counters of the test configuration, the conversion
        // its key of the demo configuration.
        PAR_AddParm(params_, "Convert", "LOC", PAR_GetString(demoSet_, "Convert", "LOC"));
        DataBuffer buf{}, n{}, p{}, l{};
        MEM_DataInit(&buf, 0);
        MEM_DataMove(&buf, static_cast<uint32_t>(flat.size()), flat.data());
        UpdErrors errors{&n, &p, &l};
        int lines = 0;
        int32_t id = 0;
        int rc = UPD_Execute("NEW", &id, &buf, &lines, 0, &errors);
        EXPECT_EQ(chdir(cwd), 0);
        COMM.config_set = saved;
        for (DataBuffer *b : {&buf, &n, &p, &l})
            MEM_DataFree(b);
        if (rc == 0)
            EXPECT_EQ(REC_Read(pool_, COMM.current_file->dd_file, static_cast<uint32_t>(id), stored,
                               REC_MaxRecLen(), REC_EXTERNAL),
                      0);
        return rc;
    }
    int demoSet_ = 0;
};

TEST_F(ConversionOnUpdate, ForeignRecordIsConvertedBeforeItIsStored) {
    std::string flat = line("001", "  ", "ocm12345") + line("245", "10", "$$aArrived title") +
                       line("Z39", "  ", "LOC");
    Record stored{};
    // Without the conversion engine a configured conversion is refused, not skipped.
    EXPECT_EQ(storeNew(flat, &stored), UPD_E_NO_CONVERSION);
    CNV_InstallHooks();
    ASSERT_EQ(storeNew(flat, &stored), 0);
    char v[64] = {};
    EXPECT_EQ(RCS_Get(&stored, "035$a", v, 63), 0);
    EXPECT_STREQ(v, "(DLC)ocm12345");
    EXPECT_EQ(RCS_Get(&stored, "245$a", v, 63), 0);
    EXPECT_STREQ(v, "Arrived title");
    EXPECT_EQ(RCS_Get(&stored, "Z39", v, 63), 1);
    REC_Free(&stored);
}

} // namespace
