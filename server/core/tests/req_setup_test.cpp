// The system set-up of requests when it failed at start-up: a missing translation table makes
// every request answer the set-up's failure, the set-up is tried again at most once a second,
// and once the table is there the requests are served.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"
#include "server/services/sys.h"

namespace {

time_t now = 1700000000;
time_t clockNow() {
    return now;
}

// The header's error control id of the reply to a request without a dispatch row.
int answer() {
    std::vector<char> record(IFC_HDR_LEN + 100, ' ');
    MessageHeader header;
    IFC_IniHdr(&header);
    std::strcpy(header.service, "C0166");
    std::strcpy(header.con_lng, "ENG");
    int32_t written = 0;
    char *out = record.data();
    IFC_PutHdr(written, out, &header);
    int32_t length = written;
    testing::internal::CaptureStdout();
    REQU_Service(length, record.data());
    testing::internal::GetCapturedStdout();
    int32_t unread = length;
    const char *in = record.data();
    IFC_IniHdr(&header);
    IFC_ClientGetHdr(unread, in, &header);
    return static_cast<int>(header.error_control_id);
}

TEST(RequestSetUp, RetriedAtMostOnceASecondUntilItSucceeds) {
    char tmpl[] = "/tmp/kv_setup_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string root = KV_SOURCE_DIR;
    ASSERT_EQ(std::system(("cp -R '" + root + "/demo/.' '" + dir + "/' && mkdir -p '" + dir +
                           "/run' && mv '" + dir + "/trl' '" + dir + "/trl.away'")
                              .c_str()),
              0);
    std::ofstream(dir + "/etc/korvella.cfg")
        << "(Files)\nUserTab = ../tables/users.tab\nDataDict = ../dict/data.dd\n"
           "DataDict = ../dict/data_cat.dd\nDataDict = ../dict/data_circ.dd\n"
           "DataDict = ../dict/data_acq.dd\nApplDict = ../dict/appl.ad\n"
           "ApplDict = ../dict/appl_form.ad\n(Messages)\nENG = ../tables/messages_eng.cfg\n"
           "(Texts)\nENG = ../tables/texts_eng.cfg\n";
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
    ASSERT_EQ(PAR_Config(nullptr), 0);
    DAT_SetClock(clockNow);

    int failed = answer();
    EXPECT_NE(failed, 99);
    EXPECT_EQ(COMM.initialised, 0);
    // The table comes back within the same second: not tried again yet.
    ASSERT_EQ(std::rename((dir + "/trl.away").c_str(), (dir + "/trl").c_str()), 0);
    EXPECT_EQ(answer(), failed);
    EXPECT_EQ(COMM.initialised, 0);
    // A second later the set-up runs again and the request is dispatched.
    ++now;
    EXPECT_EQ(answer(), 99); // no dispatch row: "unknown request code"
    EXPECT_EQ(COMM.initialised, 1);

    DAT_SetClock(nullptr);
    SYS_END();
    PAR_FreeCfg();
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

} // namespace
