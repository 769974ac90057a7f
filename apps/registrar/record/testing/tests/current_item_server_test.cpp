// The item look-up against the real Server on the demo runtime, as the demo cataloguer: the
// demo's items by barcode, call number, record key and title, an unknown text tried again as a
// call number, and failures shown with the item kept.
#include <gtest/gtest.h>

#include <memory>

#include "apps/registrar/record/current_item.h"
#include "client/requests/request_base.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture fixture;
const char *kLibrary = "L-BIB";

class CurrentItemServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_registrar_item_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
        fixture.LogIn(2, "CATALOGUER", "DEMO-CAT");
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
};

TEST_F(CurrentItemServer, DemoItemsFoundAndFailuresShown) {
    CurrentItem item;
    ASSERT_EQ(item.Find(kLibrary, 0, 0, "30001000000002"), 0);
    EXPECT_EQ(item.ItemRecordNumber(), 1);
    int32_t second = item.ItemSequence();
    EXPECT_TRUE(item.HasItemSequence());
    EXPECT_FALSE(item.ItemText().empty());
    ASSERT_EQ(item.Find(kLibrary, 1, 0), 0); // the title's first item
    EXPECT_NE(item.ItemSequence(), second);
    ASSERT_EQ(item.Find(kLibrary, 1, second), 0);
    EXPECT_EQ(item.ItemSequence(), second);

    // A demo item's call number: Server's look-up takes barcodes and call numbers alike.
    ASSERT_EQ(item.Find(kLibrary, 0, 0, "005.1 COL c.2"), 0);
    EXPECT_GT(item.ItemRecordNumber(), 0);
    ASSERT_EQ(item.Find(kLibrary, 1, second), 0);

    // Neither: tried again as the whole call number (Server's parameter answers "Y"), whose
    // error is the one shown; the item stays.
    driver.ExpectBox("", IDOK);
    EXPECT_NE(item.Find(kLibrary, 0, 0, "999.9 NOWHERE"), 0);
    EXPECT_EQ(LastRequestText().substr(0, 19), "C0174     BY-CALLNO");
    EXPECT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(item.ItemSequence(), second);
    EXPECT_EQ(item.ItemRecordNumber(), 1);

    // No handler of C0217 in Server: refused, the holdings slot stays empty.
    driver.ExpectBox("", IDOK);
    EXPECT_EQ(item.FindHolding(kLibrary, 1, 1), 0);
    EXPECT_EQ(driver.Boxes().size(), 2u);
    EXPECT_FALSE(item.HasHolding());
    EXPECT_TRUE(driver.Unexpected().empty());
}

} // namespace
