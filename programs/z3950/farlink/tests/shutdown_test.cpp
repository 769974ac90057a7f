// The gateway's shutdown in this process: its target sessions (one on yaz-ztest) have ended
// when the shutdown job's entry is written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "programs/z3950/farlink/farlink.h"
#include "programs/z3950/farlink/remote.h"
#include "programs/z3950/farlink/sessions.h"
#include "programs/z3950/farlink/tests/farlink_support.h"
#include "server/core/srv.h"
#include "server/core/srv_jobline.h"
#include "server/foundation/par.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/services/sys.h"

namespace {

// Starts at -1, a value no count gives, so a shutdown that never calls the writer fails the check
// for 0.
int sessionsAtJobLine = -1;
std::string jobName;

// Takes the session count at the moment the entry is written; a count taken after the shutdown
// returned could not show which came first. A later call overwrites both values.
int recordJobLine(int32_t, const char *name, int, char *, size_t) {
    sessionsAtJobLine = SESS_Count();
    jobName = name;
    return 0;
}

TEST(FarlinkShutdown, TargetSessionsEndBeforeTheShutdownJob) {
    DemoRuntime demo;
    ASSERT_TRUE(demo.make(KV_SOURCE_DIR, "farlink_shutdown_", false));
    int port = WIRE_FreePort();
    pid_t ztest = fltest::StartZtest(demo.dir(), port);
    ASSERT_GT(ztest, 0);
    // The port is chosen at run time, so it has to be in the file before PAR_Config reads it.
    ASSERT_TRUE(fltest::SetCfg(demo.dir() + "/etc/farlink.cfg", "M-BIB", "Target",
                               "tcp:127.0.0.1:" + std::to_string(port) + "/Default"));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir((demo.dir() + "/run").c_str()), 0);
    ASSERT_EQ(PAR_Config("farlink.cfg"), 0);
    ASSERT_GE(farlink::REQ_SysInit(), 0);
    ConnectionSlot slot{};
    SRV_ClearSlot(&slot);
    // No connection is behind this slot; 0 would be a valid descriptor, -1 is none.
    slot.socket = -1;
    std::snprintf(slot.client_address, sizeof slot.client_address, "127.0.0.1");
    SRV_SetCurrentSlot(&slot);
    ASSERT_EQ(SYS_GEN("M-BIB", "ENG", SYS_FLAG_POOL | SYS_FLAG_USER), 0);
    MessageHeader header;
    IFC_IniHdr(&header);
    std::snprintf(header.library, sizeof header.library, "M-BIB");
    int32_t set = 0, hits = 0;
    ASSERT_EQ(FARLINK_FindCCL(&header, "3", &set, &hits), 0) << header.error_text;
    // Without an open session here, the 0 expected after the shutdown would prove nothing.
    ASSERT_EQ(SESS_Count(), 1);

    // Set only now, so that what is recorded comes from the shutdown and not from the set-up.
    SRV_SetJobLineWriter(recordJobLine);
    farlink::FARLINK_Shutdown();
    EXPECT_EQ(jobName, "SHUTDOWN");
    EXPECT_EQ(sessionsAtJobLine, 0);
    EXPECT_NE(fltest::ReadText(demo.dir() + "/run/farlink_job.log").find("SHUTDOWN"),
              std::string::npos);
    SRV_SetJobLineWriter(nullptr);
    EXPECT_EQ(chdir(here), 0);
    kill(ztest, SIGTERM);
    // Reaps the ended child, which would otherwise stay a zombie while the test process runs.
    waitpid(ztest, nullptr, 0);
    demo.remove();
}

} // namespace
