// The base of the clients' modal dialogs: a control table named after the dialog, the title
// from window.dat, the stored placement of [DialogLocation], a size factor, the controls that
// follow the dialog's size through its resizer, help on button 9, and mirroring in a
// right-to-left language.
#pragma once

#include <string>

#include "client/controls/buttons.h"
#include "client/controls/control_table.h"
#include "client/text/accelerators.h"
#include "client/ui/dialog.h"
#include "client/ui/placement.h"

class VembaEdit;
class AMailEdit;
class AReturnEdit;
class AUnicodeEdit;
class ADateEdit;
class ANumberEdit;
class ATimeEdit;
class ADateDisplay;
class AListBox;
class AGridListCtrl;
class VembaComboBox;
class AExpand_Combo;
class AExp_ListCtrl;
class ACheckListCtrl;

class ABaseDialog : public UiDialog, public ResizerHost {
public:
    static constexpr int kHelpButton = 9;
    /// The screen class's constructor registers its controls after this one.
    ABaseDialog(UiWindow *parent, const std::string &name, int template_id);
    ~ABaseDialog() override;

    const std::string &Name() const { return name_; }
    UiWindow *ParentWindow() const { return parent_; }
    /// Any flag but 1 turns the restore of the stored placement off.
    void SetUseDialogLocation(int flag) { use_location_ = flag; }
    Resizer &DialogResizer() { return resizer_; }
    Resizer *HostResizer() override { return &resizer_; }
    ControlTable &Controls() { return table_; }
    /// The dialog's own keys; a screen class adds its keys here.
    AcceleratorTable &Accelerators() { return accelerators_; }

    virtual void SetTitle(const std::string &utf8);
    virtual void ShowHelp();
    virtual UiWindow *GetControl(int id, int kind) { return table_.GetControl(id, kind); }
    virtual int AddControl(int id, std::unique_ptr<UiWindow> object, int kind) {
        return table_.AddControl(id, std::move(object), kind);
    }

    AStaticText *GetStatic(int id) { return static_cast<AStaticText *>(GetControl(id, BDLG_STATIC)); }
    VembaButton *GetButton(int id) { return static_cast<VembaButton *>(GetControl(id, BDLG_BUTTON)); }
    VembaCheckBox *GetCheckBox(int id) { return static_cast<VembaCheckBox *>(GetControl(id, BDLG_CHECK)); }
    VembaRadioButton *GetRadio(int id) { return static_cast<VembaRadioButton *>(GetControl(id, BDLG_RADIO)); }
    AStaticText *GetGroup(int id) { return static_cast<AStaticText *>(GetControl(id, BDLG_GROUP)); }
    UiWindow *GetListBox(int id) { return GetControl(id, BDLG_LISTBOX); }
    VembaBitmapButton *GetBitmapButton(int id) {
        return static_cast<VembaBitmapButton *>(GetControl(id, BDLG_BITMAPBUTTON));
    }
    // The typed getters of the other kinds, defined with the shared dialogs (client/dialogs):
    // a program that calls them links that library.
    VembaEdit *GetEdit(int id);
    AMailEdit *GetMailerEdit(int id);
    AReturnEdit *GetReturnEdit(int id);
    AUnicodeEdit *GetUnicodeEdit(int id);
    ADateEdit *GetDateEdit(int id);
    ANumberEdit *GetFloatEdit(int id);
    ATimeEdit *GetTimeEdit(int id);
    ADateDisplay *GetDateDisplay(int id);
    VembaRadioButton *GetRadioButton(int id);
    AStaticText *GetGroupBox(int id);
    AListBox *GetAListBox(int id);
    AGridListCtrl *GetGridListCtrl(int id);
    VembaComboBox *GetComboBox(int id);
    AExpand_Combo *GetExpandCombo(int id);
    AExp_ListCtrl *GetExpandListCtrl(int id);
    ACheckListCtrl *GetCheckListCtrl(int id);

    /// The visual properties entry 1104 (title-area context menu, Ctrl+Shift+F1): where the
    /// dialog opens the next time, and its text keys.
    static constexpr int kVisualProperties = 1104;
    int OpenVisualProperties();

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    // Without a resizer the opening size is the smallest; a dialog that scrolls or lays out
    // its own controls at every size keeps its own minimum instead and turns this off.
    void KeepOpeningSize(bool keep) { keeps_open_size_ = keep; }
    /// Shades, binding, set-up, size factor, resizer check, title, placement, mirroring.
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void ApplySizeFactor();
    std::string name_;
    UiWindow *parent_;
    ControlTable table_;
    Resizer resizer_;
    AcceleratorTable accelerators_;
    int use_location_ = 1;
    // The size the dialog opened at: the smallest it keeps when its controls do not follow
    // its size (no resizer).
    int open_w_ = 0, open_h_ = 0;
    bool keeps_open_size_ = true;
};
