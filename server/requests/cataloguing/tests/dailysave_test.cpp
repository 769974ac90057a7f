// The daily save as Server runs it on the demo pool: [PoolSave] DailyTime and DailyPools, the
// time of day read from the test clock ([Test] Clock, a file the test rewrites). No save before
// the time; once it has come, the next pass of the loop saves the pool and releases its journal
// (the changes before the save leave it, the journal before stays beside it); none again that
// day; the next day's at its time.
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

namespace fs = std::filesystem;

WireLogin desk() {
    WireLogin l;
    l.application = "LENDER";
    l.user = "DESK";
    l.password = "DEMO-DESK";
    l.library = "L-PAT";
    return l;
}

// A session start on a connection of its own: the loop's pass that serves it, and the passes
// before its answer, run what is due.
bool served(int port) {
    WireClient c;
    WireReply r;
    return c.open(port) && c.call(desk(), WIRE_Header(desk(), "C0101", ""), r) &&
           r.header.error_control_id == 0;
}

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(DailySave, ServerSavesThePoolOnceADayAtItsTimeAndCutsTheJournal) {
    DemoRuntime demo;
    ASSERT_TRUE(demo.make(KV_SOURCE_DIR, "kv_dailysave_"));
    ASSERT_TRUE(demo.setPort());
    ASSERT_TRUE(demo.set("DailyTime", "02:30"));
    ASSERT_TRUE(demo.set("DailyPools", "L"));
    const std::string clock = demo.dir() + "/clock";
    ASSERT_TRUE(demo.writeConfig(demo.config() + "\n(Test)\nClock = " + clock + "\n"));
    ASSERT_TRUE(demo.load());
    const std::string run = demo.dir() + "/run", journal = run + "/lib.jnl";
    const std::string saveSet = run + "/save/DDLIB.SID";
    // The clock file is put in place whole: Server reads it at every look at the time, and a
    // file read half written would give it the real time.
    auto at = [&](const char *when) {
        std::ofstream(clock + ".new") << when << "\n";
        fs::rename(clock + ".new", clock);
    };

    at("20270105 0200");
    ASSERT_TRUE(demo.start(KV_SERVER_PROGRAM));
    const uintmax_t built = fs::file_size(journal);
    ASSERT_TRUE(served(demo.port));
    at("20270105 0229");
    ASSERT_TRUE(served(demo.port));
    EXPECT_FALSE(fs::exists(saveSet)) << "saved before its time";

    at("20270105 0230");
    ASSERT_TRUE(served(demo.port));
    ASSERT_TRUE(served(demo.port));
    ASSERT_TRUE(fs::exists(saveSet)) << demo.server.out();
    EXPECT_EQ(count(demo.server.out(), "Daily save of pool L done, its journal released"), 1)
        << demo.server.out();
    // The journal holds the changes after the save only: the demo's build is gone from it and
    // kept in the journal of the day before the release.
    EXPECT_LT(fs::file_size(journal), built / 10);
    EXPECT_TRUE(fs::exists(journal + ".270105")) << demo.server.out();

    // Later that day: no second save.
    const auto firstSave = fs::last_write_time(saveSet);
    at("20270105 1800");
    ASSERT_TRUE(served(demo.port));
    ASSERT_TRUE(served(demo.port));
    EXPECT_EQ(fs::last_write_time(saveSet), firstSave);
    // The next day, at its time.
    at("20270106 0229");
    ASSERT_TRUE(served(demo.port));
    EXPECT_EQ(count(demo.server.out(), "Daily save of pool L"), 1) << demo.server.out();
    at("20270106 0231");
    ASSERT_TRUE(served(demo.port));
    ASSERT_TRUE(served(demo.port));
    EXPECT_EQ(count(demo.server.out(), "Daily save of pool L done, its journal released"), 2)
        << demo.server.out();
    demo.remove();
}

} // namespace
