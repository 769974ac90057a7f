// Linked into every test program (kv_tests): a fixture whose SetUpTestSuite fails has each of
// its tests fail with a message that names the suite's set-up. Without this GoogleTest marks
// those tests skipped, and CTest, which counts a "[  SKIPPED ]" line as a skip whatever the
// exit status, reports a failed Server start or demo build as a skip. A skip must only mean
// that the machine lacks a tool (GTEST_SKIP in the test).
#include <gtest/gtest.h>

namespace {

class SuiteSetUpGuard : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &info) override {
        const testing::TestSuite *suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (suite == nullptr || !suite->ad_hoc_test_result().Failed()) return;
        // A failure now belongs to the test being started, so it ends as failed, not skipped.
        ADD_FAILURE() << info.test_suite_name()
                      << ".SetUpTestSuite failed (its failure is printed above): the test did not run";
    }
};

// The listener goes after the result printer, which thus prints the failure as it comes.
[[maybe_unused]] const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SuiteSetUpGuard);
    return true;
}();

} // namespace
