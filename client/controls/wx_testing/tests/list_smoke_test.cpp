// The screen-line list on the wx back end under Xvfb: rows of several states, a wrapped and a
// right-to-left cell drawn by the list into the native owner-drawn list, the selection read
// back from it, and a screenshot kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <wx/wx.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "client/controls/line_bubble.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

std::string Segment(const std::string &width, const std::string &colour, const std::string &text) {
    char head[16];
    std::snprintf(head, sizeof head, "%04zu", text.size() + 13);
    return head + width + "L01" + colour + text;
}

TEST(ControlsWxSmoke, AListDrawnByTheNativeList) {
    std::string pattern = (fs::temp_directory_path() / "kv-controls-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    WriteCommonSetting("TextListBox", "ColorC02", "170,000,000");
    {
        UiApp app(MakeWxBackend(true));
        UiWindow host(UiKind::Dialog);
        ASSERT_TRUE(host.Create(nullptr, 0, {100, 100, 620, 420}, "Screen lines"));
        AListBox list(&host, 100, false, true);
        ASSERT_TRUE(list.Create(&host, 100, {10, 10, 510, 310}));
        list.SetupControl();
        host.Show(true);
        list.SetCaptionLine("002L" + Segment("030", "C01", "Title of the work") +
                            Segment("070", "C01", "Notes and annotations") + "SMOKE");
        list.AddLine("002L" + Segment("030", "C01", "Dune") +
                     Segment("070", "C02", "A long title that wraps onto a second line of its cell"));
        list.AddLine("002L" + Segment("030", "C01", "First##Second") + Segment("070", "C01", "forced break"));
        list.AddLine("002L" + Segment("030", "C01", "Marked") + Segment("070", "C01", "a marked row"));
        list.AddLine("001R" + Segment("100", "C01", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"));
        list.SetLineFlag(2, 1);
        list.SetSelection(0);
        app.Invalidate(&list);
        for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();
        EXPECT_EQ(app.Backend().NativeSelection(list), 0);
        EXPECT_GT(list.ItemHeight(0), list.ItemHeight(2));  // the wrapped row is taller

        // The header spans its list, the room over the scroll bar an empty face. Each caption
        // is drawn as one string, as wide as the native font measures it whole: drawn letter
        // by letter at their rounded advances it would show gaps between the letters.
        ListBoxCaption *caption = list.Caption();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->Rect().left, list.Rect().left);
        EXPECT_EQ(caption->Rect().right, list.Rect().right);
        PaintWindow(*caption);
        std::vector<UiPainter::Op> texts;
        int covered = 0;
        for (const auto &op : PainterOf(*caption).Ops()) {
            if (op.what == "text") texts.push_back(op);
            if (op.what == "frame") covered = std::max(covered, op.rect.right);
        }
        EXPECT_EQ(covered, caption->Rect().Width());
        ASSERT_EQ(texts.size(), 2u);
        for (const auto &op : texts) {
            SCOPED_TRACE(op.text);
            const int whole = app.Backend().MeasureText(op.font, op.text);
            int letters = 0;
            for (char c : op.text) letters += app.Backend().MeasureAdvance(op.font, char32_t(c));
            EXPECT_EQ(op.rect.Width(), whole) << "the letters' advances add up to " << letters;
        }
        EXPECT_EQ(texts[0].text, "Title of the work");
        EXPECT_EQ(texts[1].text, "Notes and annotations");

        // A copied cell reaches the X clipboard: xclip reads it while the events run.
        ASSERT_TRUE(list.CopyCell(1, 0));
        std::string out = root + "/clip.txt";
        std::string command = "timeout 10 xclip -o -selection clipboard > '" + out + "' 2>/dev/null &";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string got;
        for (int i = 0; i < 400 && got.empty(); ++i) {
            app.Backend().ProcessNative();
            app.Backend().WaitNative();
            std::ifstream in(out);
            std::getline(in, got, '\0');
            if (got.empty()) ::usleep(10000);
        }
        EXPECT_EQ(got, "First\r\nSecond");

        std::string png = Artifact("controls_wx_list.png");
        ASSERT_TRUE(app.Backend().Capture(host, png));
        EXPECT_GT(fs::file_size(png), 500u);
        // The bubble of the right button: a popup that takes no focus.
        app.SetFocus(&list);
        app.Send(&list, UI_RBUTTONDOWN, 0, MakePointParam(40, 10));
        ASSERT_NE(list.Bubble(), nullptr);
        EXPECT_TRUE(list.Bubble()->Visible());
        for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();
        EXPECT_EQ(app.Focus(), &list);
        std::string bubble = Artifact("controls_wx_bubble.png");
        EXPECT_TRUE(app.Backend().Capture(*list.Bubble(), bubble));
        app.Send(&list, UI_RBUTTONUP, 0, MakePointParam(40, 10));
        EXPECT_FALSE(list.Bubble()->Visible());
        // The native scroll bar at its bottom end asks the parent for the next page.
        std::vector<int> codes;
        host.On(UI_COMMAND, [&](const UiEvent &e) {
            if ((e.wparam & 0xFFFF) == 100) codes.push_back(int(e.wparam >> 16));
            return int64_t(0);
        });
        for (int i = 0; i < 40; ++i) list.AddLine("001L" + Segment("100", "C01", "row " + std::to_string(i)));
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        auto *native = static_cast<wxWindow *>(list.peer);
        wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxVERTICAL);
        bottom.SetEventObject(native);
        native->GetEventHandler()->ProcessEvent(bottom);
        for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();
        EXPECT_GT(list.TopIndex(), 0);
        EXPECT_NE(std::find(codes.begin(), codes.end(), kNotifyNextPage), codes.end());
        list.Destroy();
        host.Destroy();
    }
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
