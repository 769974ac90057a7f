// The daily shutdown schedule on the injectable clock, and Server's loop ending by it.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "server/core/srv.h"
#include "server/foundation/testing/free_port.h"
#include "server/frame/svc.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"

namespace {

time_t now;
time_t clockNow() {
    return now;
}

// Local (here: UTC) time of a day of December 2026 (the 21st is a Monday).
time_t at(int day, int hour, int minute, int second = 0) {
    tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

class Shutdown : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        SVC_ResetShutdown();
        DAT_SetClock(clockNow);
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        SVC_ResetShutdown();
    }
    // Runs the loop's check once a minute from now until the given time; the first time
    // the state turns 1, or 0 when it never did.
    time_t firstStop(time_t until, int step = 60) {
        for (; now <= until; now += step)
            if (SVC_CheckShutdown() == SVC_SHUTDOWN) return now;
        return 0;
    }
};

TEST_F(Shutdown, CaseTable) {
    struct Row {
        const char *what;
        time_t set_at;
        const char *time;
        const char *days;
        time_t until;
        time_t stop; // first check that finds the state 1; 0: none
    } rows[] = {
        {"every day", at(21, 10, 0), "22:30", "", at(23, 0, 0), at(21, 22, 30, 1)},
        {"set after the time: the next day", at(21, 23, 0), "22:30", "", at(23, 0, 0),
         at(22, 22, 30, 1)},
        {"Mon-Fri on a Saturday: the Monday", at(26, 9, 0), "22:30", "Mon-Fri", at(29, 0, 0),
         at(28, 22, 30, 1)},
        {"Mon-Fri on a Friday", at(25, 9, 0), "22:30", "Mon-Fri", at(26, 0, 0), at(25, 22, 30, 1)},
        {"a wrapping range names no day", at(26, 9, 0), "22:30", "Sat-Mon", at(29, 0, 0), 0},
        {"two named days", at(22, 9, 0), "08:00", "Sat Sun", at(28, 0, 0), at(26, 8, 0, 1)},
        {"an unknown day in a range", at(21, 9, 0), "22:30", "Mon-Fxx", at(26, 0, 0), 0},
        {"00:00 disables", at(21, 9, 0), "00:00", "", at(23, 0, 0), 0},
        {"24:00 is the end of the day", at(21, 9, 0), "24:00", "", at(22, 12, 0), at(22, 0, 0)},
        {"unreadable time disables", at(21, 9, 0), "2x:30", "", at(23, 0, 0), 0},
        {"minutes out of range disable", at(21, 9, 0), "22:61", "", at(23, 0, 0), 0},
        {"started in the shutdown minute: not that day", at(21, 22, 30, 5), "22:30", "",
         at(23, 0, 0), at(22, 22, 30, 1)},
        {"DOWN stops at once", at(21, 9, 0), "DOWN", "", at(21, 9, 0), at(21, 9, 0)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SVC_ResetShutdown();
        now = r.set_at;
        testing::internal::CaptureStdout();
        EXPECT_EQ(SVC_SetShutdown(r.time, r.days), r.time);
        time_t stop = firstStop(r.until, 1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(stop, r.stop) << out;
        EXPECT_EQ(SVC_GetState(), r.stop != 0 ? SVC_SHUTDOWN : SVC_RUNNING);
        // A stop on a later day comes after the greeting of that day.
        if (r.stop != 0 && r.stop / 86400 != r.set_at / 86400 && r.stop % 86400 != 0) {
            EXPECT_NE(out.find("Good morning"), std::string::npos);
        }
    }
}

TEST_F(Shutdown, WorkingDaysOverSeveralWeeks) {
    // Each day a fresh schedule checks whether that day stops: Mon-Fri do, Sat-Sun do not.
    for (int k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        SVC_ResetShutdown();
        now = at(21, 12, 0) + k * 86400; // the 21st is a Monday
        testing::internal::CaptureStdout();
        SVC_SetShutdown("22:30", "Mon-Fri");
        time_t stop = firstStop(now + 11 * 3600, 30);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(stop != 0, k % 7 < 5);
    }
    // One schedule left running across the days: it stops on the first working day only
    // after the weekend, with a greeting at each midnight.
    SVC_ResetShutdown();
    now = at(26, 23, 0); // Saturday night
    testing::internal::CaptureStdout();
    SVC_SetShutdown("06:00", "Mon-Fri");
    time_t stop = firstStop(at(29, 0, 0), 60);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(stop, at(28, 6, 1));
    size_t greetings = 0;
    for (size_t p = 0; (p = out.find("Good morning", p)) != std::string::npos; ++p)
        ++greetings;
    EXPECT_EQ(greetings, 2u);
    EXPECT_NE(out.find("Shutdown Mon-Fri at 06:00"), std::string::npos) << out;
}

TEST_F(Shutdown, ConfigurationGivesTheDefaults) {
    char tmpl[] = "/tmp/kv_shut_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string cmd = "mkdir -p '" + dir + "/etc' '" + dir + "/run'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ofstream(dir + "/etc/korvella.cfg") << "(Shutdown)\nTime = 22:30\nWeekday = Sat Sun\n";
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
    ASSERT_EQ(PAR_Config(nullptr), 0);
    now = at(26, 22, 0); // Saturday
    testing::internal::CaptureStdout();
    EXPECT_EQ(SVC_SetShutdown(nullptr, nullptr), nullptr);
    time_t stop = firstStop(at(27, 0, 0), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(stop, at(26, 22, 30, 1));
    EXPECT_NE(out.find("Shutdown Sat Sun at 22:30"), std::string::npos) << out;
    PAR_FreeCfg();
    ASSERT_EQ(chdir(cwd), 0);
    cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// Every reading of the clock moves it on by 20 seconds, so the loop reaches the shutdown time
// within a few passes.
time_t runningClock() {
    now += 20;
    return now;
}

// A port below the ephemeral range, reserved for this process: one bind(0) hands out could be
// taken by another test's client before Server binds it.
int freePort() { return TEST_FreePort(); }

TEST_F(Shutdown, ServerStopsAtTheConfiguredTime) {
    char tmpl[] = "/tmp/kv_shutmain_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string cmd = "mkdir -p '" + dir + "/etc' '" + dir + "/run'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
    // The free port may be taken by another test before Server binds it: then Server stops at
    // once, and the run is made again on another port.
    int rc = -1;
    std::string out, err;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::ofstream(dir + "/etc/korvella.cfg")
            << "(Communication)\nPort = " << freePort() << "\n(Shutdown)\nTime = 22:30\n";
        now = at(21, 22, 29);
        DAT_SetClock(runningClock);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        rc = SRV_Main();
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        DAT_SetClock(clockNow);
        if ((out + err).find("Error binding stream socket") == std::string::npos) break;
    }
    EXPECT_EQ(rc, 0) << out << err;
    EXPECT_NE(out.find("Shutdown  at 22:30"), std::string::npos) << out;
    EXPECT_NE(out.find("Performing shutdown"), std::string::npos) << out;
    EXPECT_GT(now, at(21, 22, 30));
    EXPECT_LT(now, at(21, 22, 35));
    ASSERT_EQ(chdir(cwd), 0);
    cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

} // namespace
