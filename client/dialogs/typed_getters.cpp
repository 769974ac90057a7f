// The typed control getters of the dialogs and form views: each asks the host's GetControl for
// its kind and answers the object as the kind's class. The table refuses a control registered
// under another kind (after its "GetControlMismatch" diagnostic); the registered object is the
// answer all the same when it is of the getter's class, never an object of another class.
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/grid_list.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/unicode_edit.h"
#include "client/frame/base_dialog.h"
#include "client/frame/form_view.h"
#include "client/frame/screen_tabs.h"

namespace {

// Finds the control of an id and answers it as T, or null. GetControl runs first, so a mismatch is
// reported even when the object is answered in the end. The cast goes by the object's real class:
// a Return-key edit asked for as a plain edit is found, a grid list asked for as an edit gives
// null.
template <class T, class Host>
T *Typed(Host &host, int id, int kind) {
    UiWindow *w = host.GetControl(id, kind);
    // Null here means either a refused kind or an unknown id. The table is searched again by id
    // alone; an unknown id matches no entry and w stays null.
    if (!w) {
        const ControlTable &table = host.Controls();
        // Entries run in order of registration and the search stops at the first match, so a
        // second registration of the same id is not reached.
        for (int i = 0; i < table.Count(); ++i) {
            const ControlEntry &e = table.Entry(i);
            if (e.object && e.id == id) {
                w = e.object;
                break;
            }
        }
    }
    // dynamic_cast of a null pointer is null, so both the unknown id and the wrong class end as a
    // null answer that callers have to test.
    return dynamic_cast<T *>(w);
}

}  // namespace

VembaEdit *ABaseDialog::GetEdit(int id) { return Typed<VembaEdit>(*this, id, BDLG_EDIT); }
AMailEdit *ABaseDialog::GetMailerEdit(int id) { return Typed<AMailEdit>(*this, id, BDLG_EDIT_MAILER); }
AReturnEdit *ABaseDialog::GetReturnEdit(int id) { return Typed<AReturnEdit>(*this, id, BDLG_RETURN_EDIT); }
AUnicodeEdit *ABaseDialog::GetUnicodeEdit(int id) {
    return Typed<AUnicodeEdit>(*this, id, BDLG_UNICODE_EDIT);
}
ADateEdit *ABaseDialog::GetDateEdit(int id) { return Typed<ADateEdit>(*this, id, BDLG_DATE_EDIT); }
ANumberEdit *ABaseDialog::GetFloatEdit(int id) { return Typed<ANumberEdit>(*this, id, BDLG_FLOAT_EDIT); }
ATimeEdit *ABaseDialog::GetTimeEdit(int id) { return Typed<ATimeEdit>(*this, id, BDLG_TIME_EDIT); }
ADateDisplay *ABaseDialog::GetDateDisplay(int id) {
    return Typed<ADateDisplay>(*this, id, BDLG_DATE_DISPLAY);
}
VembaRadioButton *ABaseDialog::GetRadioButton(int id) {
    return Typed<VembaRadioButton>(*this, id, BDLG_RADIO);
}
// Group boxes and static texts share the class AStaticText. A static text asked for here is
// therefore reported as a mismatch but still answered.
AStaticText *ABaseDialog::GetGroupBox(int id) { return Typed<AStaticText>(*this, id, BDLG_GROUP); }
AListBox *ABaseDialog::GetAListBox(int id) { return Typed<AListBox>(*this, id, BDLG_ALISTBOX); }
AGridListCtrl *ABaseDialog::GetGridListCtrl(int id) {
    return Typed<AGridListCtrl>(*this, id, BDLG_GRID_LISTCTRL);
}
VembaComboBox *ABaseDialog::GetComboBox(int id) { return Typed<VembaComboBox>(*this, id, BDLG_COMBO); }
// A plain combo is not an AExpand_Combo, so its id gives null here, while GetComboBox answers it.
AExpand_Combo *ABaseDialog::GetExpandCombo(int id) {
    return Typed<AExpand_Combo>(*this, id, BDLG_EXPAND_COMBO);
}
AExp_ListCtrl *ABaseDialog::GetExpandListCtrl(int id) {
    return Typed<AExp_ListCtrl>(*this, id, BDLG_EXPAND_LISTCTRL);
}
// A list that was registered but has no template item is still answered, since the lookup goes by
// the table and not by a live window.
ACheckListCtrl *ABaseDialog::GetCheckListCtrl(int id) {
    return Typed<ACheckListCtrl>(*this, id, BDLG_CHECK_LISTCTRL);
}

// The form view getters go through the same Typed lookup with the form as host, so diagnostics,
// first registration and null answers work as in the dialogs.
AStaticText *ABaseFormView::GetStatic(int id) { return Typed<AStaticText>(*this, id, BDLG_STATIC); }
VembaBitmapButton *ABaseFormView::GetBitmapButton(int id) {
    return Typed<VembaBitmapButton>(*this, id, BDLG_BITMAPBUTTON);
}
VembaEdit *ABaseFormView::GetEdit(int id) { return Typed<VembaEdit>(*this, id, BDLG_EDIT); }
AReturnEdit *ABaseFormView::GetReturnEdit(int id) {
    return Typed<AReturnEdit>(*this, id, BDLG_RETURN_EDIT);
}
AUnicodeEdit *ABaseFormView::GetUnicodeEdit(int id) {
    return Typed<AUnicodeEdit>(*this, id, BDLG_UNICODE_EDIT);
}
VembaRadioButton *ABaseFormView::GetRadioButton(int id) {
    return Typed<VembaRadioButton>(*this, id, BDLG_RADIO);
}
// A static text's id gives null here after the mismatch report, because the cast to VembaCheckBox
// fails.
VembaCheckBox *ABaseFormView::GetCheckBox(int id) { return Typed<VembaCheckBox>(*this, id, BDLG_CHECK); }
AStaticText *ABaseFormView::GetGroupBox(int id) { return Typed<AStaticText>(*this, id, BDLG_GROUP); }
AScreenTabCtrl *ABaseFormView::GetScreenTabCtrl(int id) {
    return Typed<AScreenTabCtrl>(*this, id, BDLG_TAB_CTRL);
}
AListBox *ABaseFormView::GetAListBox(int id) { return Typed<AListBox>(*this, id, BDLG_ALISTBOX); }
VembaComboBox *ABaseFormView::GetComboBox(int id) { return Typed<VembaComboBox>(*this, id, BDLG_COMBO); }
AExpand_Combo *ABaseFormView::GetExpandCombo(int id) {
    return Typed<AExpand_Combo>(*this, id, BDLG_EXPAND_COMBO);
}
AExp_ListCtrl *ABaseFormView::GetExpandListCtrl(int id) {
    return Typed<AExp_ListCtrl>(*this, id, BDLG_EXPAND_LISTCTRL);
}
