// The full record view and the locate dialog on the wx back end under Xvfb: a record in the
// second of two display formats (recorded replies stand for Server), a heading line selected,
// and the locate bases with the remembered one ticked; each captured among the build's test
// artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/controls/check_lists.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/splitters.h"
#include "client/requests/common_requests.h"
#include "client/requests/display_requests.h"
#include "client/search/locate_dialog.h"
#include "client/search/search_panes.h"
#include "client/search/wx/tests/search_wx_support.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/wx_backend.h"

namespace {

// A screen line of two segments (label and text) with its link key after them.
std::string Line(const std::string &label, const std::string &text, const std::string &key) {
    // A segment opens with its length in four digits, which counts the 13 characters of the head
    // too (4 + 3 + 6): "TITLE" at width 20 becomes "0018020L01000TITLE".
    auto segment = [](const std::string &t, int width) {
        char head[16];
        std::snprintf(head, sizeof head, "%04zu%03dL01000", t.size() + 13, width);
        return head + t;
    };
    // The key follows the last segment with no length of its own, so an empty key adds nothing to
    // the line.
    return "002U" + segment(label, 20) + segment(text, 80) + key;
}

// Puts a four-digit length before text; counts_digits makes it include those four digits. "Tagged"
// gives "0006Tagged" without it, as the format rows need, and "0010Tagged" with it, as the record
// lines need.
std::string Entry(const std::string &text, bool counts_digits) {
    char n[8];
    std::snprintf(n, sizeof n, "%04zu", text.size() + (counts_digits ? 4 : 0));
    return n + text;
}

// Server's answers: the base's two numeric formats and the record's lines in either.
int Replies(const std::string &, char *buffer, int32_t &length, int32_t, bool) {
    // The buffer holds the request on entry and the reply on return, with length changed to match;
    // the first five characters tell which request it is.
    if (std::strncmp(buffer, "C0104", 5) == 0) {
        RequestC0104Record reply;
        std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
        reply.Unpack();
        std::string data;
        // A row is three entries (number, name, number), so these six make the two rows counted in
        // no_lines.
        for (const char *row : {"001", "Labelled", "001", "002", "Tagged", "002"}) data += Entry(row, false);
        reply.Msg().no_lines = 2;
        MEM_DataMove(&reply.Msg().boxdsp, uint32_t(data.size()), data.data());
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
        length = reply.Size();
        return 1;
    }
    if (std::strncmp(buffer, "C1001", 5) == 0) {
        RequestC1001Record reply;
        std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
        reply.Unpack();
        // The format asked for changes the labels only, not the texts or keys: "002" labels the
        // first line "100", any other format "AUTHOR".
        bool tagged = std::strncmp(reply.Msg().format_number, "002", 3) == 0;
        std::vector<std::string> lines = {
            Line(tagged ? "100" : "AUTHOR", "Gluck, Christoph Willibald, 1714-1787.", "ACC_LINK000000001Y"),
            Line(tagged ? "245" : "TITLE", "Orfeo ed Euridice [Sound recording].", ""),
            Line(tagged ? "300" : "EXTENT", "2 s. 12 in. 33 1/3 rpm. stereophonic.", ""),
            Line(tagged ? "700" : "OTHER_NAME", "Monteux, Pierre,", "ACC_LINK000000002N"),
            Line(tagged ? "ITM" : "ITEMS", "Items in all sub-libraries", "GLOBAL_ITEM"),
        };
        std::string data;
        for (const std::string &l : lines) data += Entry(l, true);
        reply.Msg().total_number_lines = reply.Msg().number_lines = int32_t(lines.size());
        MEM_DataMove(&reply.Msg().fulldsp, uint32_t(data.size()), data.data());
        // Written as Server writes its reply: the front end's write leaves the reply rows out.
        int32_t written = 0;
        char *cursor = buffer;
        IFC_PutC1001(written, cursor, &reply.Msg(), 0);
        length = written;
        return 1;
    }
    // Any other request gets -11, its buffer and length left as they came.
    return -11;
}

// Derived from AMDIMainFrame so that the cast in SearchMainFrame succeeds once this frame is the
// main window; a plain UiFrameWindow would give null there.
class SmokeFrame : public AMDIMainFrame {
public:
    SmokeFrame() : AMDIMainFrame(nullptr, 7102) {}
    std::string GetServiceParameter() override { return "L-BIB"; }
};

TEST(SearchWxSmoke, TheFullRecordViewAndTheLocateDialog) {
    SearchWxTree client("kv-search-full-wx");
    const std::string &root = client.root;
    InstallShippedTexts({"window.dat", "message.dat", "error.dat"});
    // The padding starts the second field at offset 27 and the third at 48, here and in the rows
    // of locate.dat.
    Write(root + "/install/vembacom/tab/SearBase.dat", Pad("Catalogue", 27) + Pad("L-BIB", 21) + "BIB\n");
    // In the data folder itself: the copy from the installation needs the start-up's files layer.
    Write(BuildDataCommonPath({"tab", "locate.dat"}), Pad("Same author", 27) + Pad("SAME-AUTHOR", 21) + "L-BIB\n" +
                                                         Pad("Same work", 27) + Pad("SAME-WORK", 21) + "L-BIB\n" +
                                                         Pad("Same subject", 27) + Pad("SAME-SUBJECT", 21) + "L-BIB\n");
    // Names the second row of locate.dat, which is why the dialog is expected to tick index 1 and
    // not index 0.
    WriteCommonZadIviSetting("SearchLocate", "SelectedBase", "SAME-WORK");
    TextResources texts;
    SetCurrentTextResources(&texts);
    // In place before any view is made, so that the formats and record lines come from Replies;
    // the end of the test takes it out again.
    SetRequestServerCall(Replies);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        SmokeFrame frame;  // the program's frame, its window a plain one: no connection of its own
        ASSERT_TRUE(frame.Create(nullptr, 1, {20, 20, 1020, 820}, "Full record"));
        app.SetMainWindow(&frame);
        MultiViewSplitter splitter(2, 1);
        {
            // The panes keep a pointer to the splitter from PlacePanes, so this inner block ends
            // their life before the splitter and the frame are destroyed.
            SearchPanes panes;
            ASSERT_TRUE(PlacePanes(panes, splitter, frame, {0, 0, 1000, 780}));
            frame.Show(true);
            panes.ShowBrief(3);
            app.RunUntilIdle();
            SearchFull *full = panes.Full();
            ASSERT_NE(full, nullptr);
            full->SetBase("L-BIB", "L-BIB");
            // One tab for each row of the C0104 reply. Tab indexes count from 0 and the captions
            // from 1, so SelectTab(1) picks "2. Tagged".
            ASSERT_EQ(full->ScreenTabs()->TabCount(), 2);
            EXPECT_EQ(full->ScreenTabs()->TabText(1), "2. Tagged");
            full->ScreenTabs()->SelectTab(1);
            app.RunUntilIdle();
            full->ShowRecord(54, 1, 3);
            AListBox *lines = full->GetAListBox(SearchFull::kLines);
            ASSERT_EQ(lines->Count(), 5);
            lines->SetSelection(0);
            // The test sends the selection change to the view itself, and reads the button states
            // only after that. The selected line is the author's, with an ACC_LINK key; the
            // GLOBAL_ITEM line is the fifth.
            app.Send(full, UI_COMMAND, MakeCommandParam(SearchFull::kLines, UI_LBN_SELCHANGE), lines->Handle());
            EXPECT_TRUE(full->Item(SearchFull::kOk)->Enabled());
            EXPECT_TRUE(full->Item(SearchFull::kScan)->Enabled());
            EXPECT_FALSE(full->Item(SearchFull::kItems)->Enabled());
            EXPECT_TRUE(full->Item(SearchFull::kPrev)->Enabled());
            EXPECT_TRUE(full->Item(SearchFull::kNext)->Enabled());
            app.Invalidate(lines);
            Capture(app, frame, "search_wx_full.png");

            SearchLocate locate(full);
            driver.RunModal(locate, full, [&](UiTestDriver &d) {
                auto *list = dynamic_cast<ACheckListCtrl *>(d.Control(SearchLocate::kList));
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->LineCount(), 3);
                EXPECT_FALSE(list->IsTicked(0));
                EXPECT_TRUE(list->IsTicked(1));  // the remembered base
                Capture(app, locate, "search_wx_locate.png");
                // Cancel comes last because the checks and the picture need the dialog still open.
                d.Press(IDCANCEL);
            });
        }
        // Read after the panes are gone, so a box shown while they were closing counts as well.
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        app.SetMainWindow(nullptr);
        splitter.Destroy();
        frame.Destroy();
    }
    SetRequestServerCall(nullptr);
}

}  // namespace
