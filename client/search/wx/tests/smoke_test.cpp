// The search page on the wx back end under Xvfb: the tree beside the two-row splitter, Show
// making the empty brief and full views, Find taking the full height; a screenshot kept among
// the build's test artifacts. The find view's simple and CCL tabs and a history popup, each
// captured, the texts set into the edits read back from what their wx windows drew.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/controls/check_lists.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/splitters.h"
#include "client/search/history_popup.h"
#include "client/search/search_panes.h"
#include "client/search/wx/tests/search_wx_support.h"
#include "client/text/text_resources.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/wx_backend.h"

namespace {

// The text a self-drawn edit's wx window drew in its last paint, the blank of its end cell
// left off.
std::string Drawn(UiApp &app, UiWindow *w) {
    if (!w) return "(no window)";
    std::string s = app.Backend().NativeDrawnText(*w);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The find view on the wx back end, in a frame of its own on the search panes, handed to check;
// a box shown unasked is a failure.
void WithFindView(const std::function<void(UiApp &, UiTestDriver &, UiFrameWindow &, SearchFind *)> &check) {
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    UiFrameWindow frame;
    ASSERT_TRUE(frame.Create(nullptr, 1, {20, 20, 1020, 820}, "Find"));
    MultiViewSplitter splitter(2, 1);
    {
        SearchPanes panes;
        ASSERT_TRUE(PlacePanes(panes, splitter, frame, {0, 0, 1000, 780}));
        frame.Show(true);
        panes.ShowFind(1);
        app.RunUntilIdle();
        SearchFind *find = panes.Find();
        ASSERT_NE(find, nullptr);
        check(app, driver, frame, find);
    }
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    splitter.Destroy();
    frame.Destroy();
}

// Every test fails on a Gtk-CRITICAL or Gtk-WARNING line it caused (each is on standard error).
class SearchWxSmoke : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(WxGtkProblemCount(), gtk_lines_) << "GTK logged critical or warning lines (above on standard error)";
    }
    const int gtk_lines_ = WxGtkProblemCount();
};

TEST_F(SearchWxSmoke, TheTreeBesideTheEmptyViews) {
    SearchWxTree client("kv-search-wx");
    const std::string &root = client.root;
    Write(root + "/install/vembacom/tab/eng/window.dat",
          Pad("SearchTree.Root", 40) + " Search\n" + Pad("SearchTree.Find", 40) + " Find\n" +
              Pad("SearchTree.Browse", 40) + " Browse\n" + Pad("SearchTree.Show", 40) + " Show\n");
    Write(root + "/install/vembacom/tab/SearBase.dat", Pad("Catalogue", 27) + Pad("L-BIB", 21) + "BIB\n");
    TextResources texts;
    SetCurrentTextResources(&texts);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 1, {20, 20, 1220, 920}, "Search"));
        SearchTree tree;
        ASSERT_TRUE(tree.Create(&frame, 2, {0, 0, 200, 880}));
        MultiViewSplitter splitter(2, 1);
        {
            SearchPanes panes;
            ASSERT_TRUE(PlacePanes(panes, splitter, frame, {204, 0, 1000, 880}));
            tree.SetPaneStack(&panes);
            frame.Show(true);
            app.RunUntilIdle();
            ASSERT_EQ(tree.TreeItems().size(), 4u);
            EXPECT_TRUE(tree.TreeItems()[0].bold);
            EXPECT_EQ(tree.TreeItems()[3].text, "Show");

            tree.OnItemActivated(3, SearchPanes::kShow);
            app.RunUntilIdle();
            ASSERT_NE(panes.Brief(), nullptr);
            ASSERT_NE(panes.Full(), nullptr);
            EXPECT_EQ(splitter.GetPane(0, 0), panes.Brief());
            EXPECT_EQ(splitter.GetPane(1, 0), panes.Full());
            EXPECT_TRUE(panes.Brief()->Visible());
            // Without a set the view shows my records: a few brief lines as Server sends them,
            // the second selected.
            EXPECT_EQ(panes.Brief()->ScreenTabs()->CurrentTab(), 1);
            AListBox *list = panes.Brief()->GetAListBox(SearchBrief::kMyList);
            ASSERT_NE(list, nullptr);
            list->SetCaptionLine("003U0017030L01000Author0016055L01000Title0015015R01000Year");
            list->AddLine("003L0027030L01000Westrup, J. A.0039055L01000History of music in sound.0017015R010001954000000044");
            list->AddLine("003L0027030L01000Mairs, John W.0035055L01000The Puget Sound Region0017015R010001974000000005");
            list->AddLine("003L0025030L01000Gluck, C. W.0030055L01000Orfeo ed Euridice0017015R010001962000000054");
            list->SetSelected(1, true);
            app.Invalidate(list);
            Capture(app, frame, "search_wx_page.png");

            tree.OnItemActivated(1, SearchPanes::kFind);
            app.RunUntilIdle();
            ASSERT_NE(panes.Find(), nullptr);
            EXPECT_EQ(splitter.GetPane(0, 0), panes.Find());
            EXPECT_EQ(panes.Entries()[1].height, PaneStack::kFullHeight);
            tree.SetPaneStack(nullptr);
        }
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        tree.Destroy();
        splitter.Destroy();
        frame.Destroy();
    }
}

TEST_F(SearchWxSmoke, TheFindTabsAndTheHistoryPopup) {
    SearchWxTree client("kv-search-find-wx");
    const std::string &root = client.root;
    // The shipped captions of the find view, and the list columns the history popup's lines
    // are built with.
    InstallShippedTexts({"window.dat", "tab_col.dat"});
    Write(root + "/install/vembacom/tab/SearBase.dat",
          Pad("Catalogue", 27) + Pad("L-BIB", 21) + "BIB\n" + Pad("Authorities", 27) + Pad("L-AUT", 21) + "AUT\n");
    // The fixed tab is left out: without Server its fields cannot load.
    Write(GetSettingsFilePath(2, 4), "[SearchFind]\nFindTypes=S,C\n");
    {
        char v[20];
        ReadCommonSetting("SearchFind", "FindTypes", "", v, sizeof v, 0, false);
        ASSERT_STREQ(v, "S,C") << GetSettingsFilePath(2, 4);
    }
    TabColLine::FreeColumnTable();
    TextResources texts;
    SetCurrentTextResources(&texts);
    WithFindView([&](UiApp &app, UiTestDriver &driver, UiFrameWindow &frame, SearchFind *find) {
        EXPECT_EQ(find->Modes().tabs, 2);
        // The edits drawn again, then the window kept.
        auto capture = [&](const std::string &name, UiWindow *window = nullptr) {
            for (int id : {int(SearchFind::kText1), int(SearchFind::kCclText), int(SearchFind::kCclBases)})
                if (UiWindow *w = find->Item(id)) app.Invalidate(w);
            Capture(app, window ? *window : frame, name);
        };
        // Texts set by the program reach the screen: each edit's wx window drew its text.
        const std::pair<int, const char *> simple[] = {
            {SearchFind::kText1, "sound"}, {SearchFind::kText2, "music"}, {SearchFind::kText3, "Gl\xC3\xBC" "ck"}};
        for (const auto &[id, text] : simple) find->GetUnicodeEdit(id)->SetTextUtf8(text);
        capture("search_wx_find_simple.png");
        EXPECT_TRUE(find->Item(SearchFind::kText1)->Visible());
        for (const auto &[id, text] : simple) {
            EXPECT_EQ(find->GetUnicodeEdit(id)->TextUtf8(), text);
            EXPECT_EQ(Drawn(app, find->Item(id)), text) << id;
        }

        find->ScreenTabs()->SelectTab(1);
        find->ShowScreen(1);
        app.Send(find, kMsgShowScreen, 1, 0);
        ASSERT_EQ(find->CurrentMode(), 'C');
        EXPECT_FALSE(find->Item(SearchFind::kText1)->Visible());
        find->GetUnicodeEdit(SearchFind::kCclText)->SetTextUtf8("WRD = sound");
        capture("search_wx_find_ccl.png");
        EXPECT_EQ(Drawn(app, find->Item(SearchFind::kCclText)), "WRD = sound");

        for (const char *q : {"WRD = sound", "TIT = music", "AUT = Gluck"}) find->AddQueryToHistory(q);
        find->GetUnicodeEdit(SearchFind::kCclText)->SetTextUtf8("TIT = music");
        app.Send(find, UI_COMMAND, MakeCommandParam(SearchFind::kCclHistory, UI_BN_CLICKED), 0);
        ASSERT_NE(find->Popup(), nullptr);
        EXPECT_EQ(find->Popup()->List().Count(), 3);
        EXPECT_EQ(find->Popup()->List().Selection(), 1);  // newest first: the current text
        capture("search_wx_find_history.png", find->Popup());
        // A line chosen in the popup becomes the edit's text, on the screen too.
        find->Popup()->List().SetSelection(2);
        driver.ActIn(*find->Popup());
        driver.FocusOn(HistoryList::kId);
        driver.PressKey(VK_RETURN);
        app.RunUntilIdle();
        EXPECT_EQ(find->Popup(), nullptr);
        EXPECT_EQ(find->GetUnicodeEdit(SearchFind::kCclText)->TextUtf8(), "WRD = sound");
        capture("search_wx_find_ccl_chosen.png");
        EXPECT_EQ(Drawn(app, find->Item(SearchFind::kCclText)), "WRD = sound");
    });
}

// The fixed find's fields are the base's SEARCH-FIND-FIX-CODES, which Server lists: the third
// tab runs against the real Server on the demo runtime.
TEST_F(SearchWxSmoke, TheFixedFindTab) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_search_wx_fixed_", true));
    ASSERT_TRUE(fixture.Start(ClientServerSetup(), 2)) << fixture.Errors();
    ASSERT_NE(fixture.LogIn(2, "CATALOGUER", "DEMO-CAT"), nullptr);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    InstallShippedTexts({"window.dat", "tab_col.dat", "message.dat"});
    Write(BuildInstallCommonPath({"tab", "SearBase.dat"}), Pad("Catalogue", 27) + Pad("L-BIB", 21) + "L-BIB\r\n");
    WriteCommonSetting("SearchFind", "FindTypes", "S,C,F");
    WriteCommonZadIviSetting("SearchFind", "SelTab", "F");
    TabColLine::FreeColumnTable();
    TextResources texts;
    SetCurrentTextResources(&texts);
    WithFindView([&](UiApp &app, UiTestDriver &, UiFrameWindow &frame, SearchFind *find) {
        EXPECT_EQ(find->Modes().tabs, 3);
        ASSERT_EQ(find->CurrentMode(), 'F');
        // The base's fixed fields: their labels shown beside their edits.
        UiWindow *label = find->Item(SearchFind::kFixedLabel1);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->Visible());
        EXPECT_FALSE(label->Text().empty());
        // A text set into the first fixed field is drawn by its wx window.
        UiWindow *first = find->Item(SearchFind::kFixedEdits[0]);
        ASSERT_NE(first, nullptr);
        find->GetUnicodeEdit(SearchFind::kFixedEdits[0])->SetTextUtf8("sound");
        app.Invalidate(&frame);
        Capture(app, frame, "search_wx_find_fixed.png");
        EXPECT_TRUE(first->Visible());
        EXPECT_EQ(Drawn(app, first), "sound");
    });
    SetCurrentTextResources(nullptr);
    fixture.Close();
}

}  // namespace
