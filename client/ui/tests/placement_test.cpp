// Window places from ZadIvi.ini and the anchoring of controls as their parent changes size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "client/core/settings.h"
#include "client/ui/dialog.h"
#include "client/ui/placement.h"
#include "client/ui/tests/ui_support.h"

namespace {

using UiPlacement = UiTest;

// Each case starts the parent at 400 px wide, registers one control and changes the width. A right
// anchor moves by the difference: 600 - 400 = 200, so 290 to 390 becomes 490 to 590. With both
// sides anchored only the right edge moves, and the control grows.
TEST_F(UiPlacement, AnchorsKeepTheirDistancesAndFlag16Hides) {
    UiWindow parent;
    ASSERT_TRUE(parent.Create(nullptr, 1, {0, 0, 400, 300}));
    struct Case { const char *name; int flags; UiRect start; int width; UiRect after; bool visible; };
    const Case cases[] = {
        {"right at 10 px", ANCHOR_RIGHT, {290, 10, 390, 30}, 600, {490, 10, 590, 30}, true},
        {"left and right", ANCHOR_LEFT | ANCHOR_RIGHT, {10, 10, 390, 30}, 600, {10, 10, 590, 30}, true},
        {"left only", ANCHOR_LEFT, {10, 10, 110, 30}, 600, {10, 10, 110, 30}, true},
        {"left, hidden while it does not fit", ANCHOR_LEFT | ANCHOR_HIDE,
         {300, 10, 390, 30}, 250, {300, 10, 390, 30}, false},
    };
    for (const auto &c : cases) {
        // The parent outlives the cases, so it goes back to 400 px first; the control's distances
        // are measured against the size the parent has when AddControl runs.
        parent.Move({0, 0, 400, 300});
        Resizer r;
        UiWindow *ctl = parent.AddChild(UiKind::Button, 10, c.start);
        r.AddControl(ctl, c.flags, 10);
        parent.Move({0, 0, c.width, 300});
        r.Resize(&parent);
        EXPECT_EQ(ctl->Visible(), c.visible) << c.name;
        EXPECT_EQ(ctl->Rect(), c.after) << c.name;
        // At 250 px the control's right edge of 390 lies outside the parent, so it was hidden with
        // its rectangle unchanged. Back at 400 px it fits again and must return to the very same
        // place.
        if (c.flags & ANCHOR_HIDE) {
            parent.Move({0, 0, 400, 300});
            r.Resize(&parent);
            EXPECT_TRUE(ctl->Visible()) << c.name << ": shown again";
            EXPECT_EQ(ctl->Rect(), c.start) << c.name;
        }
        // Destroy takes the control out of the parent's children, so the next case can use id 10
        // again; the object itself stays in the parent's owned list.
        ctl->Destroy();
    }
}

TEST_F(UiPlacement, ResizerBookkeepingUnderBothSetsOfNames) {
    UiWindow parent;
    ASSERT_TRUE(parent.Create(nullptr, 1, {0, 0, 400, 300}));
    UiWindow *a = parent.AddChild(UiKind::Edit, 11, {10, 10, 100, 30});
    UiWindow *b = parent.AddChild(UiKind::Button, 12, {300, 260, 390, 290});
    Resizer r;
    r.AddToResizer(&parent, 11, 0);  // flags 0 register nothing
    r.AddToResizer(&parent, 11, ANCHOR_LEFT);
    r.AddControl(b, ANCHOR_RIGHT | ANCHOR_BOTTOM, 12);
    // Three calls but two controls, since the call with flags 0 left no entry behind.
    EXPECT_EQ(r.ControlCount(), 2);
    EXPECT_EQ(r.ControlIds(), (std::vector<int>{11, 12}));
    int w, h;
    r.GetReferenceSize(&w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    // Mirrored for a right-to-left screen: the left anchor becomes a right one.
    r.MirrorAnchors(a);
    // The parent grows by 100 both ways. The mirrored edit keeps its distance to the right edge,
    // 10 + 100 = 110, while the button follows the right and bottom edges from 300, 260 to 400,
    // 360.
    parent.Move({0, 0, 500, 400});
    r.Resize(&parent);
    EXPECT_EQ(a->Rect(), (UiRect{110, 10, 200, 30}));
    EXPECT_EQ(b->Rect(), (UiRect{400, 360, 490, 390}));
    b->Move({1, 2, 3, 4});
    // Rebasing takes the control's present rectangle as its registered one, whereas
    // SetRegisteredRect below stores a given rectangle without looking at the control.
    r.RebaseControl(b);
    EXPECT_EQ(r.GetOriginalRect(b), (UiRect{1, 2, 3, 4}));
    r.SetRegisteredRect(b, {0, 0, 5, 5});
    EXPECT_EQ(r.GetOriginalRect(b), (UiRect{0, 0, 5, 5}));
    // The parent was never registered itself, so the answer is an empty rectangle.
    EXPECT_EQ(r.GetOriginalRect(&parent), UiRect{});
    // Minimised: nothing moves.
    parent.SetMinimised(true);
    parent.Move({0, 0, 900, 900});
    r.Resize(&parent);
    EXPECT_EQ(a->Rect(), (UiRect{110, 10, 200, 30}));
}

TEST_F(UiPlacement, ABrowserMovedAfterItsRegistrationKeepsItsNewPlaceWhenResized) {
    // A tab browser's view moves inside the strip that takes its place: a resize and a screen
    // that shows it again must not give it back the strip's height below its new top.
    UiWindow parent;
    ASSERT_TRUE(parent.Create(nullptr, 1, {0, 0, 400, 300}));
    UiWindow *view = parent.AddChild(UiKind::WebBrowser, 13, {8, 36, 392, 256});
    Resizer r;
    r.AddControl(view, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP, 13);
    view->Move({17, 65, 383, 247});
    // Without this call the resizer would still work from the registered top of 36. The new right
    // distance is 400 - 383 = 17, which gives 500 - 17 = 483 after the resize.
    r.UpdateControl(view);
    parent.Move({0, 0, 500, 300});
    r.Resize(&parent);
    EXPECT_EQ(view->Rect(), (UiRect{17, 65, 483, 247}));
    EXPECT_EQ(r.GetOriginalRect(view), view->Rect());
    view->Move({});  // parked by its screen, then shown where it was
    // An empty rectangle is not taken over as a new place, so the last real one stays on record
    // for showing the view again.
    r.UpdateControl(view);
    EXPECT_EQ(r.GetOriginalRect(view), (UiRect{17, 65, 483, 247}));
}

class PlacedDialog : public UiDialog {
public:
    using UiDialog::UiDialog;
};

// Stored offsets count from the main window's corner at 100, 50, so "30,40" lands on 130, 90; two
// more numbers replace the size.
TEST_F(UiPlacement, StoredPlacesAreReadRelativeToTheMainWindow) {
    char tmpl[] = "/tmp/kv_ui_place_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl;
    std::filesystem::create_directories(root + "/data");
    std::filesystem::create_directories(root + "/install");
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(2);

    // This window goes at the end of the test body, before TearDown drops the app, so Destroy can
    // still take it off the app's books.
    UiWindow main;
    ASSERT_TRUE(main.Create(nullptr, 1, {100, 50, 1100, 850}));
    app->SetMainWindow(&main);
    struct Case { const char *value; bool form; UiRect start; UiRect placed; };
    const Case cases[] = {
        {"30,40", false, {0, 0, 200, 100}, {130, 90, 330, 190}},
        {"30,40,500,300", false, {0, 0, 200, 100}, {130, 90, 630, 390}},
        {"900,760", false, {0, 0, 200, 100}, {900, 750, 1100, 850}},  // pushed back inside
        {nullptr, true, {0, 0, 200, 100}, {100, 50, 952, 706}},       // two thirds of 1280 x 984
        {nullptr, false, {0, 0, 200, 100}, {540, 462, 740, 562}},     // centred on the desktop
        {"Center", true, {0, 0, 200, 100}, {540, 462, 740, 562}},
    };
    for (const auto &c : cases) {
        // The rows share one key, so the rows with a null value also check that the place of the
        // row before no longer counts.
        ASSERT_EQ(WriteZadIviSetting("Places", "Dlg", c.value), 1);
        // Without a stored place the kind of window decides: a form dialog is given a large share
        // of the desktop, a plain dialog keeps its size and is centred.
        std::unique_ptr<UiWindow> w = c.form ? std::make_unique<UiFormDialog>(0)
                                             : std::make_unique<UiWindow>(UiKind::Dialog);
        ASSERT_TRUE(w->Create(nullptr, 2, c.start));
        EXPECT_EQ(RestoreWindowPlacement(w.get(), "Dlg", "Places"), 1);
        EXPECT_EQ(w->Rect(), c.placed) << (c.value ? c.value : "(none)");
    }
    SetDataRoot("");
    SetInstallRoot("");
    std::filesystem::remove_all(root);
}

}  // namespace
