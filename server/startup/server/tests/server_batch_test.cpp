// The batch shutdown commands as Server runs them: through the services Server's start-up
// fills.
#include <ctime>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/frame/svc.h"
#include "server/dictionary/batpar.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/startup/startup.h"

namespace {

// Noon of a fixed day: the schedule set below lies ahead whatever the real time.
time_t noon() {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so 126, 5 and 10 give 10 June 2026.
    t.tm_year = 126;
    t.tm_mon = 5;
    t.tm_mday = 10;
    t.tm_hour = 12;
    // -1 lets mktime work out whether daylight saving time applies, so the hour stays local noon
    // in any time zone.
    t.tm_isdst = -1;
    return mktime(&t);
}

int runLine(const char *line) {
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    list.entries = entries;
    // A line that cannot be parsed returns here, before the reply buffer exists, so there is
    // nothing to free.
    if (BAT_Parmlist(&list, line) != 0) return BAT_E_PARAM;
    BatchReply reply{};
    MEM_DataInit(&reply.reply, 1000);
    BAT_MsgQuiet(nullptr);
    int rc = BAT_Exec(&list, &reply);
    MEM_DataFree(&reply.reply);
    return rc;
}

TEST(ServerBatchServices, SetShutWithoutParametersTurnsTheDailyStopOffAndDownStops) {
    DAT_SetClock(noon);
    STARTUP_Server();
    USR_SetSystemUser();
    SVC_ResetShutdown();
    testing::internal::CaptureStdout();
    // Sets a stop time first; without it, a zero end time after SETSHUT would prove nothing.
    SVC_SetShutdown("22:30", "");
    bool scheduled = SVC_GetEndTime() != 0;
    EXPECT_EQ(runLine("SETSHUT"), 0);
    // Read before DOWN runs, because DOWN changes the state that SETSHUT must leave at running.
    int afterSetShut = SVC_GetEndTime();
    int stateAfterSetShut = SVC_GetState();
    EXPECT_EQ(runLine("DOWN"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(scheduled);
    EXPECT_EQ(afterSetShut, 0);
    EXPECT_EQ(stateAfterSetShut, SVC_RUNNING);
    EXPECT_EQ(SVC_GetState(), SVC_SHUTDOWN);
    // The shutdown state and clock outlive this test, so both are put back for later ones.
    SVC_ResetShutdown();
    DAT_SetClock(nullptr);
}

} // namespace
