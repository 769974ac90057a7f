// The typed getters of the dialogs and form views: the first registration of an id, a control
// registered under another kind, kind 0, unknown ids with diagnostics on and off.
#include <gtest/gtest.h>

#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/grid_list.h"
#include "client/dialogs/tests/dialogs_support.h"
#include "client/frame/base_dialog.h"
#include "client/frame/form_view.h"

namespace {

constexpr int kTemplate = 7402;

class GetterDlg : public ABaseDialog {
public:
    GetterDlg() : ABaseDialog(nullptr, "GetterDlg", kTemplate) {
        Controls().AddEdit(421, 20);
        Controls().AddStatic(421, 0);  // the same id again: never found
        Controls().AddReturnEdit(422, 20);
        Controls().AddGridListCtrl(424);
        Controls().AddStatic(425, 0);
        Controls().AddCombo(426);
        Controls().AddCheckListCtrl(427, 427);  // no template item: registered, never bound
    }
};

class GetterForm : public ABaseFormView {
public:
    GetterForm() : ABaseFormView("GetterForm", kTemplate) {
        Controls().AddEdit(421, 20);
        Controls().AddStatic(425, 0);
    }
};

class TypedGettersTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        DiagnosticMessages();
    }
};

TEST_F(TypedGettersTest, DialogGettersByKind) {
    GetterDlg dlg;
    ASSERT_TRUE(driver->Open(dlg));
    // The first registration of an id answers.
    VembaEdit *edit = dlg.GetEdit(421);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, dlg.Item(421));
    EXPECT_EQ(static_cast<UiWindow *>(edit), dlg.Controls().Entry(0).object);
    EXPECT_NE(dlg.Controls().Entry(1).object, dlg.Item(421));  // the second is never bound
    EXPECT_EQ(dlg.GetStatic(425), dlg.Item(425));
    EXPECT_EQ(dlg.GetReturnEdit(422), dlg.Item(422));
    EXPECT_EQ(dlg.GetGridListCtrl(424), dlg.Item(424));
    EXPECT_TRUE(app->ShownBoxes().empty());

    // Kind 0 never reports.
    EXPECT_EQ(dlg.GetControl(424, BDLG_NONE), dlg.Item(424));
    EXPECT_TRUE(app->ShownBoxes().empty());

    // Another kind: the mismatch names both kinds. The Return-key edit is an edit and is
    // answered; the grid list is no check list and no edit, and is not.
    driver->ExpectBox("GetControlMismatch 422 GetterDlg BDLG_RETURN_EDIT BDLG_EDIT", IDOK);
    EXPECT_EQ(dlg.GetEdit(422), dlg.Item(422));
    driver->ExpectBox("GetControlMismatch 424 GetterDlg BDLG_GRID_LISTCTRL BDLG_CHECK_LISTCTRL", IDOK);
    EXPECT_EQ(dlg.GetCheckListCtrl(424), nullptr);
    driver->ExpectBox("GetControlMismatch 424 GetterDlg BDLG_GRID_LISTCTRL BDLG_EDIT", IDOK);
    EXPECT_EQ(dlg.GetEdit(424), nullptr);
    driver->ExpectBox("GetControlMismatch 426 GetterDlg BDLG_COMBO BDLG_EXPAND_COMBO", IDOK);
    EXPECT_EQ(dlg.GetExpandCombo(426), nullptr);  // a plain combo is no code combo
    EXPECT_EQ(app->ShownBoxes().size(), 4u);
    EXPECT_EQ(dlg.GetComboBox(426), dlg.Item(426));
    EXPECT_EQ(static_cast<UiWindow *>(dlg.GetCheckListCtrl(427)), dlg.Controls().Entry(6).object);

    // An unknown id: null, the diagnostic only while diagnostics are on.
    driver->ExpectBox("GetControlError 999 GetterDlg", IDOK);
    EXPECT_EQ(dlg.GetDateEdit(999), nullptr);
    CommonIni("[Main]\ndiagnostic = N\n");
    EXPECT_EQ(dlg.GetAListBox(999), nullptr);
    EXPECT_EQ(dlg.GetEdit(424), nullptr);
    EXPECT_EQ(app->ShownBoxes().size(), 5u);
    dlg.Destroy();
}

TEST_F(TypedGettersTest, FormViewGettersByKind) {
    UiFrameWindow frame;
    frame.Create(nullptr, 1, {0, 0, 800, 600}, "Frame");
    app->SetMainWindow(&frame);
    {
        GetterForm form;
        ASSERT_TRUE(form.CreateForm(&frame, {0, 0, 400, 300}));
        EXPECT_EQ(form.GetEdit(421), form.Item(421));
        EXPECT_EQ(form.GetStatic(425), form.Item(425));
        driver->ExpectBox("GetControlMismatch 425 GetterForm BDLG_STATIC BDLG_CHECK", IDOK);
        EXPECT_EQ(form.GetCheckBox(425), nullptr);
        driver->ExpectBox("GetControlError 426 GetterForm", IDOK);
        EXPECT_EQ(form.GetAListBox(426), nullptr);
        form.Destroy();
    }
    frame.Destroy();
}

}  // namespace
