// The screen audit of Registrar as the cataloguer meets it: headless against the real Server on
// the demo runtime, title 1 open in the record editor, every node of the three pages' trees
// chosen and the whole frame audited on each (client/ui/screen_audit.h). It prints one line
// per finding and fails on a finding that cmake/screen_exceptions.txt does not list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/frame/item_tree.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "client/search/search_panes.h"
#include "client/core/settings.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"

namespace {

std::string exceptionsTable() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RegistrarScreens : public RegistrarServerTest {
public:
    static void SetUpTestSuite() { StartSuite("audit"); }
    static void TearDownTestSuite() { StopSuite(); }
};

TEST_F(RegistrarScreens, EveryPageAndNodeShowsWordsWithRoom) {
    // The demo's one date form, DD.MM.YYYY: the Server's display style 37 for texts, the date
    // edit's settings as scripts/client-tree writes them.
    WriteCommonSetting("Date_Format", "DateSequence", "dmy");
    WriteCommonSetting("Date_Format", "DateSeparator", ".");
    ASSERT_TRUE(StartFrame());
    frame->OpenRecord(RegistrarMainFrame::kOpenKindNumber, "", "L-BIB", 1, 0);
    app->RunUntilIdle();
    std::vector<UiAuditFinding> findings;
    int screens = 0;
    ABaseSwitchTree *trees[] = {frame->Search(), frame->Records(), frame->Items()};
    // Every page and node at the frame's opening size, then at its smallest.
    for (const char *size : {"", ", smallest"}) {
        if (*size) {
            UiRect r = AuditShrinkToSmallest(*app, *frame);
            std::printf("registrar: the frame's smallest size %d x %d\n", r.Width(), r.Height());
        }
        for (int page = 0; page < 3; ++page) {
            ABaseSwitchTree *tree = trees[page];
            if (!tree) continue;
            for (size_t i = 0; i < tree->TreeItems().size(); ++i) {
                frame->SelectMainTabPage(page, tree->ItemCommand(int(i)));
                app->RunUntilIdle();
                std::string screen = "page " + std::to_string(page) + " " + tree->TreeItems()[i].text + size;
                for (auto &f : AuditScreenTabs(*app, *frame, screen, &screens)) findings.push_back(f);
            }
        }
    }
    for (const auto &f : findings) std::printf("%s\n", FormatAuditFinding("registrar", f).c_str());
    std::printf("registrar: %d screens walked, %zu findings\n", screens, findings.size());
    EXPECT_GE(screens, 5);
    for (const auto &f : AuditUnlisted("registrar", findings, exceptionsTable()))
        ADD_FAILURE() << FormatAuditFinding("registrar", f);
    for (const auto &text : driver->Unexpected()) std::printf("registrar | box | %s\n", text.c_str());
}

}  // namespace
