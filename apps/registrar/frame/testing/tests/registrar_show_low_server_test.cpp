// SHOW_LOW without an editor against the real Server on the demo runtime: the record shown in
// the search page's full view (title 1 of L-BIB, shown through the search panes) gets its local
// owner list; without LOWSupport, or with nothing shown, the command does nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/search/full_view.h"
#include "client/search/search_panes.h"
#include "client/ui/test_driver.h"

namespace {

using namespace registrar_cmd;

ClientServerFixture server;

struct OwnerListCall {
    std::string library;
    int32_t number;
};
std::vector<OwnerListCall> g_calls;
int g_runs = 0;

// The owner list as the factory makes it: the key it was made for recorded, shown at once.
class RecordedOwnerList : public LocalOwnerListDialog {
public:
    int Status() const override { return 0; }
    int RunModal() override { return ++g_runs; }
};

class RegistrarShowLow : public RegistrarFrameTest {
public:
    static void SetUpTestSuite() {
        UseRegistrarRuntimeFolder("show-low");
        ASSERT_TRUE(server.Make("kv_registrar_show_low_", true));
        ClientServerSetup setup;
        setup.clientMain = "ActivateSplashWindow=N\n";
        ASSERT_TRUE(server.Start(setup, 2)) << server.Errors();
        InstallRegistrarClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveRegistrarClientFiles();
    }

protected:
    void SetUp() override {
        RegistrarFrameTest::SetUp();
        WriteRegistrarIni("N");
        WriteRegistrarZadIvi("");
        WriteCommonSetting("Main", "DataBaseAutoSelect", "Y");
        std::string name = "Catalogue";
        name.resize(27, ' ');
        std::ofstream(BuildInstallCommonPath({"tab", "SearBase.dat"}), std::ios::binary) << name << "L-BIB\r\n";
        g_calls.clear();
        g_runs = 0;
        SetLocalOwnerListFactory([](UiWindow *, const std::string &library, int32_t number) {
            g_calls.push_back({library, number});
            return std::unique_ptr<LocalOwnerListDialog>(new RecordedOwnerList);
        });
    }
    void TearDown() override {
        SetLocalOwnerListFactory(nullptr);
        RegistrarFrameTest::TearDown();
    }
};

TEST_F(RegistrarShowLow, TheSearchViewsRecordGetsItsOwnerList) {
    ASSERT_TRUE(StartFrame());
    // The frame's start-up fills the items' owner list: the recording one goes in again.
    SetLocalOwnerListFactory([](UiWindow *, const std::string &library, int32_t number) {
        g_calls.push_back({library, number});
        return std::unique_ptr<LocalOwnerListDialog>(new RecordedOwnerList);
    });
    SearchPanes *search = SearchPanesOf(frame.get());
    ASSERT_NE(search, nullptr);
    // The search views find the frame as the interface's main window.
    app->SetMainWindow(frame.get());
    // The one-record set in the brief list and title 1 in the full view below it.
    ASSERT_EQ(search->ShowRecord("L-BIB", 1), 1);
    ASSERT_NE(search->Full(), nullptr);
    search->Full()->SetBase("L-BIB", "L-BIB");
    search->Full()->ShowRecord(1, 0, 1);
    ASSERT_EQ(frame->CurrentPage(), MainTabStrip::kSearchPage);
    ASSERT_EQ(search->Full()->ShownRecord(), 1);

    frame->Settings().lowSupport = false;
    EXPECT_FALSE(frame->CommandState(kShowLow).enabled);
    frame->Settings().lowSupport = true;
    ASSERT_TRUE(frame->CommandState(kShowLow).enabled);
    Send(kShowLow);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].library, "L-BIB");
    EXPECT_EQ(g_calls[0].number, 1);
    EXPECT_EQ(g_runs, 1);

    // Nothing shown: no list.
    search->Full()->ShowRecord(0, 0, 0);
    frame->RunCommand(kShowLow);
    EXPECT_EQ(g_calls.size(), 1u);
}

} // namespace
