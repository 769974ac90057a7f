// A long edit in a base dialog whose resizer holds it: the room the edit makes for its button
// becomes the resizer's base, so that the edit and its button keep side by side as the dialog
// grows.
#include <gtest/gtest.h>

#include "client/controls/edit.h"
#include "client/frame/base_dialog.h"
#include "client/frame/tests/frame_support.h"

namespace {

constexpr int kEdits = 7170, kLong = 7178;

class LongEditDialog : public ABaseDialog {
public:
    LongEditDialog() : ABaseDialog(nullptr, "EditsDlg", kEdits) { Controls().AddEdit(kLong, 120); }

protected:
    bool OnInitDialog() override {
        DialogResizer().AddToResizer(this, kLong, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
        return ABaseDialog::OnInitDialog();
    }
};

using HostEditTest = FrameTest;

TEST_F(HostEditTest, TheEditsNarrowedPlaceIsTheResizersBase) {
    LongEditDialog dlg;
    ASSERT_TRUE(driver->Open(dlg));
    auto *edit = dynamic_cast<VembaEdit *>(dlg.GetControl(kLong, BDLG_EDIT));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->LongText(), nullptr);
    UiRect before = edit->Rect();
    UiRect r = dlg.Rect();
    dlg.Move({r.left, r.top, r.right + 100, r.bottom});
    UiRect after = edit->Rect();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.Width(), before.Width() + 100);
    UiRect b = edit->LongText()->Rect();
    EXPECT_EQ(b.left, after.right);  // beside the edit, never over it
    EXPECT_EQ(b.Width(), kLongTextButtonWidth);
}

}  // namespace
