// Fifty self-check machines at once for ten seconds against one Kiosk (MaxConns 60) and the
// real Server on the demo pool: every answer arrives, well formed, with its right checksum.
// The figures are the benchmark's (scripts/bench-kiosk).
#include <gtest/gtest.h>

#include <memory>

#include "programs/sip2/tests/kiosk_load_support.h"
#include "programs/sip2/tests/kiosk_support.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

TEST(KioskLoad, FiftyMachinesAtOnceGetEveryAnswerRight) {
    DemoRuntime demo;
    ASSERT_TRUE(demo.make(KV_SOURCE_DIR, "kv_kiosk_load_"));
    // Cheap PIN hashes: the first check of each patron's PIN is a hash, 50 of them at the
    // system's cost would take most of the test's time.
    sip2test::AddLoadRecords(demo, 50, 8);
    ASSERT_TRUE(demo.setPort());
    ASSERT_TRUE(demo.load());
    ASSERT_TRUE(demo.start(KV_SERVER_PROGRAM));
    WireClient server;
    ASSERT_TRUE(server.open(demo.port));
    {
        sip2test::KioskRun kiosk(demo, {{{"SelfCheck", "MaxConns"}, "60"},
                                        {{"SelfCheck", "Queue"}, "60"},
                                        {{"SelfCheck", "ErrorDetection"}, "Y"}});
        sip2test::LoadFigures f = sip2test::RunKioskLoad(kiosk.port, 50, 10, 1000000);
        EXPECT_EQ(f.failed, 0) << f.first_problem;
        EXPECT_EQ(f.malformed, 0) << f.first_problem;
        EXPECT_EQ(f.checksum, 0) << f.first_problem;
        // Every machine was answered.
        EXPECT_GE(f.latency_us["93"].size(), 50u);
        EXPECT_EQ(kiosk.process.stop(), 0);
    }
    demo.remove();
}

} // namespace
