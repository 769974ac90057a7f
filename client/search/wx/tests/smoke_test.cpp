// The search page on the wx back end under Xvfb: the tree beside the two-row splitter, Show
// making the empty brief and full views, Find taking the full height; a screenshot kept among
// the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/splitters.h"
#include "client/search/search_panes.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

TEST(SearchWxSmoke, TheTreeBesideTheEmptyViews) {
    std::string pattern = (fs::temp_directory_path() / "kv-search-wx-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(2);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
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
        ASSERT_TRUE(splitter.CreateStatic(&frame, 3, {204, 0, 1000, 880}));
        int upper = splitter.CreatePaneView(0, 0, std::make_unique<UiWindow>());
        int lower = splitter.CreatePaneView(1, 0, std::make_unique<UiWindow>());
        {
            SearchPanes panes;
            panes.SetSplitter(&splitter);
            panes.SetUpperPane(splitter.GetView(upper), upper);
            panes.SetLowerPane(splitter.GetView(lower), lower);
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
            app.RunUntilIdle();
            for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();

            const char *dir = std::getenv("KV_ARTIFACT_DIR");
            std::string png = std::string(dir ? dir : KV_BINARY_DIR "/test-artifacts") + "/search_wx_page.png";
            fs::create_directories(fs::path(png).parent_path());
            fs::remove(png);
            EXPECT_TRUE(app.Backend().Capture(frame, png));
            EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);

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
    SetCurrentTextResources(nullptr);
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
