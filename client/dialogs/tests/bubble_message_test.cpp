// The bubble message: its delay setting and hide timer on the interface's clock, its place to
// the left of the anchor inside the work area, the focus it needs, its shape and drawing.
#include <gtest/gtest.h>

#include "client/dialogs/bubble_message.h"
#include "client/dialogs/tests/dialogs_support.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"

namespace {

class BubbleMessageTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        owner.Create(nullptr, 1, {0, 0, 800, 600}, "Form");
        edit = owner.AddChild(UiKind::Edit, 10, {10, 10, 100, 30});
        app->SetFocus(edit);
    }
    void TearDown() override {
        owner.Destroy();
        DialogsTest::TearDown();
    }
    void Delay(const char *value) { CommonIni(std::string("[BubbleMsg]\nErrorMsgTimeDelay = ") + value + "\n"); }
    UiWindow owner;
    UiWindow *edit = nullptr;
};

TEST_F(BubbleMessageTest, DelayFromTheSettingAndTheHideTimer) {
    const std::pair<const char *, int> delays[] = {{"0", 0}, {"5", 5}, {"", 60}, {"soon", 60}, {"-2", -2}};
    for (const auto &[value, seconds] : delays) {
        Delay(value);
        EXPECT_EQ(BubbleMessage().DelaySeconds(), seconds) << value;
    }
    CommonIni("");
    EXPECT_EQ(BubbleMessage().DelaySeconds(), 60);

    Delay("0");
    BubbleMessage stays;
    ASSERT_TRUE(stays.Create(&owner));
    EXPECT_FALSE(stays.Visible());
    stays.Show("Required", {400, 300, 480, 320});
    EXPECT_TRUE(stays.Visible());
    EXPECT_EQ(stays.TimerId(), 0);
    app->AdvanceClock(3600 * 1000);
    EXPECT_TRUE(stays.Visible());
    stays.Hide();
    EXPECT_FALSE(stays.Visible());
    EXPECT_EQ(stays.Message(), "");

    Delay("5");
    BubbleMessage timed;
    ASSERT_TRUE(timed.Create(&owner));
    timed.Show("Required", {400, 300, 480, 320});
    app->AdvanceClock(4999);
    EXPECT_TRUE(timed.Visible());
    app->AdvanceClock(1);
    EXPECT_FALSE(timed.Visible());
    EXPECT_EQ(timed.TimerId(), 0);
    EXPECT_EQ(timed.Message(), "Required");  // until the next Hide or Show
    EXPECT_EQ(app->Focus(), edit);  // never took the focus
}

TEST_F(BubbleMessageTest, PlacedLeftOfTheAnchorInsideTheWorkArea) {
    struct Case { UiRect anchor; int left, top; };
    const Case cases[] = {
        {{400, 300, 480, 320}, 290, 277},       // right edge 10 before, bottom edge on the point
        {{0, 0, 50, 20}, 0, 0},                 // the top-left corner
        {{5000, 2000, 5050, 2020}, 1180, 964},  // beyond the work area: inside its far edges
    };
    for (const auto &c : cases) {
        BubbleMessage bubble;
        ASSERT_TRUE(bubble.Create(&owner));
        bubble.SetWidth(100);
        bubble.Show("Required", c.anchor);
        EXPECT_EQ(bubble.Rect(), (UiRect{c.left, c.top, c.left + 100, c.top + 20})) << c.anchor.left;
    }
    // The owner on a second screen: the far edges are those of its work area.
    static_cast<HeadlessBackend &>(app->Backend()).SetDesktop({1280, 0, 2560, 1024}, {1280, 0, 2560, 1000});
    BubbleMessage bubble;
    ASSERT_TRUE(bubble.Create(&owner));
    bubble.SetWidth(120);
    bubble.Show("Required", {3000, 1500, 3050, 1520});
    EXPECT_EQ(bubble.Rect(), (UiRect{2440, 980, 2560, 1000}));
}

TEST_F(BubbleMessageTest, NothingShownWithoutFocusAndTheShapeDrawn) {
    BubbleMessage bubble;
    ASSERT_TRUE(bubble.Create(&owner));
    bubble.Show("First", {400, 300, 480, 320});
    ASSERT_TRUE(bubble.Visible());
    UiRect shown = bubble.Rect();
    app->SetFocus(nullptr);
    bubble.Show("Second", {600, 500, 680, 520});
    EXPECT_TRUE(bubble.Visible());  // the visible bubble unchanged
    EXPECT_EQ(bubble.Message(), "First");
    EXPECT_EQ(bubble.Rect(), shown);
    bubble.Hide();
    bubble.Show("Third", {600, 500, 680, 520});
    EXPECT_FALSE(bubble.Visible());

    app->SetFocus(edit);
    bubble.Show("Required", {400, 300, 480, 320});
    EXPECT_EQ(bubble.TextRect().top, 3);
    EXPECT_EQ(bubble.TextRect().bottom, 17);
    EXPECT_EQ(bubble.Body(), (UiRect{0, 0, 91, 20}));
    EXPECT_EQ(bubble.Tail()[0].x, 105);
    EXPECT_EQ(bubble.Tail()[0].y, 25);
    app->Paint(&bubble);
    bool text = false, body = false;
    for (const auto &op : PainterOf(bubble).Ops()) {
        if (op.what == "text" && op.text == "Required") text = op.colour == BubbleMessage::kTextColour;
        if (op.what == "frame" && op.rect == bubble.Body()) body = true;
    }
    EXPECT_TRUE(text);
    EXPECT_TRUE(body);
}

}  // namespace
