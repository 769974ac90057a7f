// The pattern link dialog on wx under Xvfb, over a recorded reply of two records (Server
// offers only one, which is taken without the dialog): the list with its caption line and the
// reply's line selected, OK enabled; its screenshot among the build's test artifacts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/purveyor/serials/pattern_dialogs.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"
#include "client/ui/test_driver.h"
#include "client/ui/tests/client_folders.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"
#include "server/foundation/mem.h"

namespace fs = std::filesystem;

namespace {

// Builds one list line by hand. The four-digit count is the text's length plus 13 and leaves the
// key out: a text of 33 characters gives "0046", whatever key follows it.
std::string Line(const std::string &text, const std::string &key) {
    char head[8];
    std::snprintf(head, sizeof head, "%04zu", 13 + text.size());
    return std::string("001L") + head + "100" + "A00000" + text + key;
}

std::string LinkReply(const std::vector<std::string> &rows, int select) {
    C0343Message m{};
    IFC_IniC0343(&m);
    ServerHeader(m.header, "C0343");
    // The line to select is counted from 1 without the caption row, so 2 means the second record,
    // which is index 1 in the list box.
    m.line_number = select;
    std::string lines;
    for (const std::string &r : rows) lines += Entry(r);
    // The caption row is counted too: a caption and two records make 3.
    m.no_lines = static_cast<int32_t>(rows.size());
    MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
    std::string reply = Written(m, IFC_PutC0343);
    // The message is written out before its line buffer is freed, as the lines are held in that
    // buffer.
    MEM_DataFree(&m.list_lines);
    return reply;
}

class PatternDialogsWx : public RecordedCallTest {};

TEST_F(PatternDialogsWx, TheLinkListShowsItsRecords) {
    // The folders object is declared outside the inner block, so the client's folders last until
    // the dialog and the app are gone.
    const TestClientFolders folders("kv-pattern-wx-", 1, "purveyor");
    RecordedReplies() = {LinkReply({Line("Records that may hold the pattern", ""),
                                    Line("Pattern review (title)", "L-BIB000000025"),
                                    Line("Pattern review (holdings)", "L-HOL000000077")},
                                   2)};
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        std::string library;
        int32_t record = 0;
        int status = -1;
        // The constructor itself makes the request and sets the status, so the recorded reply has
        // to be in place by now. Status 0 means that there is a choice to make and the dialog is
        // to be run.
        GetPatternLink dialog(nullptr, "L-BIB", 25, true, &library, &record, &status);
        ASSERT_EQ(status, 0);
        int end = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(d.ListLines(GetPatternLink::kList).size(), 2u);
            EXPECT_EQ(d.Selection(GetPatternLink::kList), 1);
            EXPECT_TRUE(d.Enabled(IDOK));
            // Gives the native window several rounds of event handling, so that it is drawn before
            // the screenshot is taken.
            for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
            EXPECT_TRUE(SaveShot(app, dialog, "purveyor_wx_pattern_link.png"));
            // The native window stops at the smallest size the dialog keeps.
            int least_w = 0, least_h = 0;
            EXPECT_TRUE(WxNativeMinimumSize(dialog, &least_w, &least_h));
            // The opened size is kept here because the audit below shrinks the dialog; it is put
            // back before OK is pressed.
            UiRect opened = dialog.Rect();
            UiRect least = AuditShrinkToSmallest(app, dialog);
            EXPECT_EQ(least_w, least.Width());
            EXPECT_EQ(least_h, least.Height());
            dialog.Move(opened);
            d.Press(IDOK);
        });
        EXPECT_EQ(end, IDOK);
        // Both values come from the key of the selected line: "L-HOL000000077" splits into the
        // library "L-HOL" and the number 77.
        EXPECT_EQ(library, "L-HOL");
        EXPECT_EQ(record, 77);
    }
    RequestRegistry::DeleteAll();
}

}  // namespace
