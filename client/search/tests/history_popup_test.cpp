// The query history popup: placed beside its button inside the main window (left of it in a
// right-to-left language), the current value's line selected with blanks collapsed, the chosen
// key handed back with 1350 (1), no choice or a lost focus with 1350 (2).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/core/settings.h"
#include "client/search/history_popup.h"
#include "client/search/tests/search_support.h"
#include "client/text/fonts.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// Builds a list line whose length field counts its own four digits, the nine characters
// "100L01C01" and the text, but not the key behind it: "sound" gives 4 + 9 + 5 = 18, written 0018.
std::string Line(const std::string &text) {
    char head[8];
    std::snprintf(head, sizeof head, "%04zu", text.size() + 13);
    return std::string("001L") + head + "100L01C01" + text + text;  // the text is the key too
}

// Stands in for the main window and records the parameter of each closing message, so a test sees
// both how the popup ended and how often it reported it.
class Owner : public UiWindow {
public:
    std::vector<int64_t> closed;
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == kMsgHistoryPopupClosed) {
            closed.push_back(event.wparam);
            return 1;
        }
        return UiWindow::OnMessage(event);
    }
};

class HistoryPopupTest : public SearchRootsTest {
protected:
    // The interface and its driver must exist before the owner window is created. The first of the
    // lines is the caption, so the list itself has three entries.
    void SetUp() override {
        ASSERT_TRUE(OpenRoots("kv_history_", 2));
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        owner.Create(nullptr, 0, {0, 0, 1000, 700}, "main");
        lines = {"001U0018100L01C01Query", Line("sound"), Line("history of music"), Line("bach")};
    }
    // The window goes before the interface it was made on. The language table is reset here as
    // well, because a failed assertion in a test can leave it pointing at a table that has gone
    // out of scope.
    void TearDown() override {
        owner.Destroy();
        driver.reset();
        app.reset();
        SetCurrentLanguageTable(nullptr);
        CloseRoots();
    }
    // Replaces the language file, so it must be called before the LanguageTable that is to read it
    // is made.
    void Language(const char *line) {
        fs::create_directories(root + "/install/vembacom/tab");
        std::ofstream(root + "/install/vembacom/tab/conv_lng.dat") << line;
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    Owner owner;
    std::vector<std::string> lines;
};

TEST_F(HistoryPopupTest, TheCurrentValuesLineIsSelectedAndTheChosenKeyComesBack) {
    // The extra blanks are collapsed before the comparison, so this value matches the entry at
    // index 1.
    std::string value = "  history   of music ";
    HistoryPopup popup(&owner, lines, &value, 450, {0, 0, 1000, 700}, {300, 100, 314, 124});
    ASSERT_TRUE(popup.ShowModeless(&owner));
    EXPECT_EQ(popup.List().Count(), 3);
    EXPECT_EQ(popup.List().CaptionLine(), lines[0]);
    EXPECT_EQ(popup.List().Selection(), 1);
    // The popup writes its answer through the pointer to value, so the string must outlive the
    // popup.
    popup.List().SetSelection(2);
    driver->ActIn(popup);
    driver->FocusOn(HistoryList::kId);
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(value, "bach");
    EXPECT_EQ(owner.closed, std::vector<int64_t>{1});
}

TEST_F(HistoryPopupTest, NoChoiceEmptiesTheValueAndALostFocusClosesWithTwo) {
    std::string value = "not in the history";
    {
        HistoryPopup popup(&owner, lines, &value, 450, {0, 0, 1000, 700}, {300, 100, 314, 124});
        ASSERT_TRUE(popup.ShowModeless(&owner));
        EXPECT_EQ(popup.List().Selection(), -1);
        // OK without a selected line counts as no choice: the value is emptied and the owner gets
        // 2, not 1.
        app->Send(&popup, UI_COMMAND, MakeCommandParam(IDOK, UI_BN_CLICKED), 0);
        EXPECT_EQ(value, "");
        EXPECT_EQ(owner.closed, std::vector<int64_t>{2});
    }
    // The owner collects messages over the whole test, so the first popup's entry is cleared
    // before the second is checked.
    owner.closed.clear();
    value = "sound";
    HistoryPopup popup(&owner, lines, &value, 450, {0, 0, 1000, 700}, {300, 100, 314, 124});
    ASSERT_TRUE(popup.ShowModeless(&owner));
    EXPECT_EQ(popup.List().Selection(), 0);
    app->SetFocus(&owner);  // the focus leaves the popup
    // The closing caused by the lost focus is only checked once the waiting messages have been
    // handled. The value stays as it was, unlike after an OK without a choice.
    app->RunUntilIdle();
    EXPECT_EQ(owner.closed, std::vector<int64_t>{2});
    EXPECT_EQ(value, "sound");
}

TEST_F(HistoryPopupTest, PlacedBesideItsButtonInsideTheMainWindow) {
    const UiRect main{50, 40, 950, 690};
    // The size is worked out from the back end's dialog units, so the expected rectangles do not
    // depend on a fixed font size.
    const int w = app->Backend().DialogUnitsX(230), h = app->Backend().DialogUnitsY(120);
    struct Case { bool rtl; UiRect button; int left, top; };
    // Left to right, the popup starts at the button's right edge, 314, unless it would pass the
    // window's right edge, 950, or bottom, 690. Right to left, it ends at the button's left edge;
    // with the button at 60 it would start left of the window, so it is held at 50.
    const Case cases[] = {
        {false, {300, 100, 314, 124}, 314, 100},                      // at the button's right edge
        {false, {936, 670, 950, 690}, 950 - w, 690 - h},              // kept inside the window
        {true, {600, 100, 614, 124}, 600 - w, 100},                   // its right edge at the button
        {true, {60, 100, 74, 124}, 50, 100},                          // not beyond the left edge
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.button.left) + (c.rtl ? " rtl" : ""));
        Language(c.rtl ? "ARA R Arabic\n" : "ENG L English\n");
        LanguageTable languages;
        SetCurrentLanguageTable(&languages);
        std::string value;
        HistoryPopup popup(&owner, lines, &value, 450, main, c.button);
        ASSERT_TRUE(popup.ShowModeless(&owner));
        EXPECT_EQ(popup.Rect(), (UiRect{c.left, c.top, c.left + w, c.top + h}));
        // The table is local to this round of the loop, so the global pointer to it is cleared
        // before it goes.
        SetCurrentLanguageTable(nullptr);
    }
}

TEST(HistoryKey, CutToTheKeyLengthAndBlanksCollapsed) {
    EXPECT_EQ(HistoryKey("  a   b  ", 450), "a b");
    EXPECT_EQ(HistoryKey("abcdef", 3), "abc");
    // The length counts bytes: the last letter takes two, so a cut at 3 would split it and falls
    // back to 2.
    EXPECT_EQ(HistoryKey("ab\xC3\xA6", 3), "ab");  // never inside a character
}

}  // namespace
