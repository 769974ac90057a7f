// The customisation sheet of the frame's command 32782 and its pages: the general page (what F1
// does, the list boxes' link bubble), the accelerator page (a command's key, captured by the
// interface's hot-key field), the toolbar page (the command toolbar's buttons and size) and the
// main-tab page (the navigation trees' background colours over a preview strip). Each page
// tells the sheet of a change with 1143; OK applies the pages the user opened, and the end code
// says what the frame must rebuild (10 toolbar, 11 accelerators, 12 both, 13 neither, 2
// cancelled).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/command_table.h"
#include "client/frame/sheets.h"
#include "client/frame/switch_tree.h"
#include "client/ui/dialog.h"

class AMainTabCtrl;
class UiHotKey;

constexpr int kMsgConfigPageChanged = 1143;

/// A page of the sheet: remembers whether the user opened it (a page never opened neither
/// applies nor restores anything).
class AConfigPage : public ABasePropertyPage {
public:
    explicit AConfigPage(int template_id) : ABasePropertyPage(template_id) {}
    bool Opened() const { return opened_; }
    bool OnSetActive() override;
    /// OK of the sheet: 1 when the page changed what it stands for.
    virtual int Apply() { return 0; }
    /// Cancel of the sheet: the page undoes its live changes.
    virtual void OnQueryCancel() {}
    /// The text layer's text (dialog, control, item).
    static std::string Text(const char *dialog, const char *control, const char *item);

protected:
    /// 1143 (1, 0) to the sheet.
    void NotifyChanged();

private:
    bool opened_ = false;
};

/// "GeneralConfigDlg" (template 1031): [Main] F1Help of the program's ZadIvi.ini and
/// [TextListBox] ShowLineLinkInBubble, written together when either changed.
class AGeneralConfigDlg : public AConfigPage {
public:
    static constexpr int kTemplate = 1031;
    enum : int { kGroup = 6859, kF1Help = 6860, kF1FormProps = 6347, kShowLink = 6124 };
    AGeneralConfigDlg() : AConfigPage(kTemplate) {}
    int Apply() override;
    bool F1Help() const { return f1_help_; }
    bool Changed() const { return changed_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void OnF1Choice();
    void OnShowLinkChanged();
    bool f1_help_ = true, show_link_ = false, changed_ = false;
};

/// "AccelConfigDlg" (template 1007): the menu commands, the selected one's key, the hot-key
/// field for a new one, Assign, Remove and ResetAll.
class AAccelConfigDlg : public AConfigPage {
public:
    static constexpr int kTemplate = 1007;
    enum : int {
        kMenuLabel = 6084, kCommands = 6085, kKeysLabel = 6089, kKeys = 6088, kNewKeyLabel = 6092,
        kHotKey = 6082, kAssign = 6093, kRemove = 6090, kResetAll = 6091, kDescriptionLabel = 6094,
        kDescription = 6086, kAssignedToLabel = 6095, kAssignedTo = 6096,
    };
    AAccelConfigDlg() : AConfigPage(kTemplate) {}
    /// The accelerator text of a key: the modifiers' prefix ("Ctrl+Shift+" ...) and the key's
    /// name, or the key code as a character between square brackets.
    static std::string AccelText(int vk, unsigned modifiers);
    /// Whether the key may become an accelerator: it needs Ctrl or Alt, or a function,
    /// navigation or numpad key of the key table; Shift or Ctrl+Alt alone with a letter never.
    static bool Assignable(int vk, unsigned modifiers);
    int Apply() override;
    void OnQueryCancel() override;
    UiHotKey *HotKey() const { return hot_key_.get(); }
    bool Changed() const { return changed_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void OnCommandSelected();
    void CheckNewKey();
    void OnAssign();
    void OnRemove();
    void OnResetAll();
    void RestoreSaved();
    void SetSelectedAccelText(const std::string &text);
    std::unique_ptr<UiHotKey> hot_key_;
    std::vector<std::string> saved_;
    bool changed_ = false;
};

/// "ToolConfigDlg" (template 1021): the available commands and the toolbar's buttons, Add,
/// Remove, Up, Down and the button size. The layout it found is kept: Cancel puts it back and
/// rebuilds the live toolbar.
class AToolBarConfigDlg : public AConfigPage {
public:
    static constexpr int kTemplate = 1021;
    enum : int {
        kAvailable = 6076, kCurrent = 6077, kAdd = 6080, kRemove = 6075, kUp = 6078, kDown = 6079,
        kTextLabel = 6030, kTextCombo = 6027, kSizeLabel = 6083, kSizeCombo = 6087,
    };
    AToolBarConfigDlg() : AConfigPage(kTemplate) {}
    int Apply() override;
    void OnQueryCancel() override;
    int LayoutChoice() const { return layout_choice_; }
    /// [AdjustToolbar] BitmapType's number: the nine names in any case, else 3.
    static int BitmapTypeNumber(const std::string &name);
    static const char *BitmapTypeName(int number);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void UpdateButtons();
    int layout_choice_ = 3;
    bool list_changed_ = false;
    ACommandTable::LayoutSnapshot saved_;
    bool snapshot_ = false;
};

/// A sample navigation tree of the main-tab page: its page's name as bold root with three
/// items; it loads [name] BkColor like the real tree.
class PreviewTree : public ABaseSwitchTree {
public:
    explicit PreviewTree(const std::string &name) : ABaseSwitchTree(name.substr(0, 51)) {}
    bool OnCreate(UiWindow *parent, int id, const UiRect &rect);
    uint32_t OpeningColour() const { return opening_; }

private:
    uint32_t opening_ = 0xFFFFFF;
};

/// "MainTabConfigDlg" (template 1025): a preview strip with a tab per page name and the
/// colour button; OK writes [name] BkColor of each changed tree and colours the real tree.
class AMainTabConfigDlg : public AConfigPage {
public:
    static constexpr int kTemplate = 1025;
    enum : int { kStrip = 6863, kBkColor = 6864, kSelText = 6862, kIconHasText = 6861 };
    static constexpr int kFirstTree = 1000;
    AMainTabConfigDlg(int bitmap_id, int growth, std::vector<std::string> names);
    ~AMainTabConfigDlg() override;
    AMainTabCtrl *Preview() const { return preview_.get(); }
    PreviewTree *Tree(int index) const { return trees_[size_t(index)].get(); }
    int TreeCount() const { return int(trees_.size()); }
    /// OK: every tree whose colour is not the one it opened with is written and given to the
    /// real strip's page.
    void SaveTreeColours();
    int Apply() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    bool CreatePreviewPages();
    void OnBkColor();
    int bitmap_id_, growth_;
    std::vector<std::string> names_;
    std::unique_ptr<AMainTabCtrl> preview_;
    std::vector<std::unique_ptr<PreviewTree>> trees_;
};

class AConfigSheet : public UiPropertySheet {
public:
    static constexpr int kHelp = 9;
    /// The pages in order: general (with the general flag) or toolbar, accelerators (with its
    /// flag), then the caller's pages.
    AConfigSheet(const std::string &caption, UiWindow *parent, bool accelerators, bool general,
                 AConfigPage *extra1, AConfigPage *extra2, int first_page);
    /// Makes the sheet and runs it modally; the end code.
    int Run();
    /// Makes the sheet (OK disabled, the buttons' and tabs' texts); false when it cannot be made.
    bool CreateConfigSheet();
    AGeneralConfigDlg &General() { return general_; }
    AAccelConfigDlg &Accelerators() { return accel_; }
    AToolBarConfigDlg &Toolbar() { return toolbar_; }
    const std::vector<AConfigPage *> &Pages() const { return pages_; }
    /// The page that may be shown (false when it refuses to be left).
    bool ShowPage(int index);

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code) override;

private:
    void SetTabTexts();
    AToolBarConfigDlg toolbar_;
    AAccelConfigDlg accel_;
    AGeneralConfigDlg general_;
    AConfigPage *extra1_, *extra2_;
    bool accelerators_, general_flag_;
    UiWindow *parent_;
    int first_page_;
    std::vector<AConfigPage *> pages_;
};
