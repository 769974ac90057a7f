// The correction dialogs against the real Server, which has no service for C1029 and C1032:
// each GET shows Server's answer, hands back its status, and the dialog is not run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/settings.h"
#include "client/search/correct_dialogs.h"
#include "client/search/testing/tests/search_server_support.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace {

ClientServerFixture fixture;

// One Server runs for the whole suite, while each test gets its own application, driver and parent
// window. Boxes and expectations therefore do not carry over from one test to the next.
class CorrectServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_correct_", false));
        ASSERT_NE(StartCataloguing(fixture), nullptr);
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        parent.Create(nullptr, 0, {0, 0, 800, 600}, "parent");
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        parent.Destroy();
        driver.reset();
        app.reset();
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    UiWindow parent;
};

TEST_F(CorrectServer, EachGetShowsServersAnswerAndTheDialogIsNotRun) {
    const int32_t numbers[] = {1, 2};
    // A marker: both dialogs get the address of this text, and the check at the end shows that a
    // failed GET leaves it untouched.
    std::string text = "kept";
    int status = 0;
    driver->ExpectBox("", IDOK);
    // The constructor alone sends the request and shows the box, so the expectation has to be
    // registered before this line and no modal run follows.
    CorrectHeading heading(&parent, "L-BIB", numbers, 2, &text, &status);
    EXPECT_NE(status, 0);
    ASSERT_EQ(driver->Boxes().size(), 1u);
    std::string shown = driver->Boxes().back().text;
    EXPECT_FALSE(shown.empty());
    // Back to zero, otherwise the first dialog's status would satisfy the check on the second one.
    status = 0;
    driver->ExpectBox("", IDOK);
    CorrectDisplay display(&parent, "L-BIB", 1, &text, &status);
    EXPECT_NE(status, 0);
    // The driver keeps adding to its list of boxes, so the second dialog's box makes two and the
    // last one is compared with the text saved from the first.
    ASSERT_EQ(driver->Boxes().size(), 2u);
    EXPECT_EQ(driver->Boxes().back().text, shown) << "the same answer for both codes";
    EXPECT_EQ(text, "kept");
}

}  // namespace
