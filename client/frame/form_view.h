// The bases of the client screens in the main frame's panes: the form view, a scrolled view
// laid out by a template with its control table, several screens chosen by a screen tab
// control, positions with a bubble text, alternative captions, linked controls and the enabling
// of the whole form; and the plain view that draws itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/controls/buttons.h"
#include "client/controls/control_table.h"
#include "client/text/accelerators.h"
#include "client/ui/dialog.h"
#include "client/ui/placement.h"
#include "client/ui/popup.h"

class AScreenTabCtrl;
class ABaseFormDlg;
class VembaEdit;
class AReturnEdit;
class AUnicodeEdit;
class AListBox;
class VembaComboBox;
class AExpand_Combo;
class AExp_ListCtrl;

/// Messages of the form views.
constexpr int kMsgLanguageSelected = 1125;
constexpr int kMsgLibrarySelected = 1142;
constexpr int kMsgShowScreen = 1336;
constexpr int kMsgControlChanged = 1344;
constexpr int kMsgPaneHeight = 1348;
/// Commands of the screen keys Alt+1 ... Alt+n.
constexpr int kScreenKeyCommand = 35000;
/// The position that going to does nothing and reports nothing.
constexpr int kSilentPosition = 9999;

/// What hosts a form in a stack of panes (the search views): it takes the height a splitter
/// proposes for the form's pane.
class FormPaneStack {
public:
    virtual ~FormPaneStack() = default;
    virtual void SetHeight(UiWindow *form, int height) = 0;
};

/// Screen values: -1 every screen, -2 left alone, -3 hidden on every screen, n that screen.
struct ControlStateEntry {
    int id = -1;
    int screen = -1;
    int position = -1;
    int enabled = 1;
};

struct LinkedPair {
    int id = 0;
    int key = 0;
    int label = -1;
};

class ABaseFormView : public UiDialog, public ResizerHost {
public:
    static constexpr size_t kMaxAlternativeText = 40;
    static constexpr size_t kMaxModeText = 999;
    static constexpr int kScrollStep = 10;
    static constexpr int kScrollBar = 16;

    /// The screen class's constructor registers its controls after this one.
    ABaseFormView(const std::string &name, int template_id);
    ~ABaseFormView() override;

    /// Makes the form from its template inside the parent, gives it the rectangle (its pane)
    /// and runs the first initial update. False when the template cannot be made.
    bool CreateForm(UiWindow *parent, const UiRect &rect);
    /// The first call binds and sets up the form; later ones rebase the resizer.
    virtual void OnInitialUpdate();

    const std::string &Name() const { return name_; }
    ControlTable &Controls() { return table_; }
    Resizer &FormResizer() { return resizer_; }
    /// The client height the template lays its controls out in (0 before the form is made): a
    /// pane lower than this squeezes the controls anchored to both edges.
    int TemplateHeight() const { return template_h_; }
    /// The lowest client height at which every control keeps its room (the template's height
    /// at most): none reaches below the bottom edge, none the resizer stretches between the top
    /// and the bottom edge keeps less than kLeastStretched pixels, and none that moves with the
    /// bottom edge slides over one that stays above it. A combo's drop-down is not counted.
    int SmallestHeight() const;
    /// The lowest client height at which every control the resizer stretches between the top
    /// and the bottom edge keeps kLeastStretched pixels (the template's height at most): below
    /// it the form squeezes what it lists.
    int StretchedHeight() const;
    static constexpr int kLeastStretched = 24;
    Resizer *HostResizer() override { return &resizer_; }
    AcceleratorTable &Accelerators() { return accelerators_; }
    int FirstScreen() const { return first_screen_; }
    bool Initialised() const { return initialised_ != 0; }
    char Direction() const { return direction_; }
    const std::string &LanguageCode() const { return language_; }
    /// The form's text keys: every alternative caption key of its caption kinds.
    const std::vector<std::string> &KeyList() const { return keys_; }
    const std::vector<ControlStateEntry> &ControlStates() const { return states_; }

    // The named operations a program's form overrides.
    virtual void SetTitle(const std::string &utf8);
    virtual void Refresh() {}
    virtual void OnFormInitialized() {}
    virtual bool CanClose() { return true; }
    virtual UiWindow *GetControl(int id, int kind) { return table_.GetControl(id, kind); }
    /// Registers the object and a control-state entry (every screen) for it.
    virtual int AddControl(int id, std::unique_ptr<UiWindow> object, int kind);
    virtual void OnControlsCreated() {}

    VembaButton *GetButton(int id) { return dynamic_cast<VembaButton *>(GetControl(id, BDLG_BUTTON)); }
    // The typed getters of the other kinds, defined with the shared dialogs (client/dialogs):
    // a program that calls them links that library.
    AStaticText *GetStatic(int id);
    VembaBitmapButton *GetBitmapButton(int id);
    VembaEdit *GetEdit(int id);
    AReturnEdit *GetReturnEdit(int id);
    AUnicodeEdit *GetUnicodeEdit(int id);
    VembaRadioButton *GetRadioButton(int id);
    VembaCheckBox *GetCheckBox(int id);
    AStaticText *GetGroupBox(int id);
    AScreenTabCtrl *GetScreenTabCtrl(int id);
    AListBox *GetAListBox(int id);
    VembaComboBox *GetComboBox(int id);
    AExpand_Combo *GetExpandCombo(int id);
    AExp_ListCtrl *GetExpandListCtrl(int id);
    /// Registers the screen tab control of the form (kind 23); the form keeps it.
    int AddScreenTabCtrl(int id, int screen_count);
    AScreenTabCtrl *ScreenTabs() const { return tabs_; }

    // Screens.
    void ShowScreen(int screen);
    void SetControlState(int id, int screen);
    void AddScreenAccelerators();
    void RemoveScreenAccelerators();

    /// Mode 2 the text or "NewMode", 3 "DuplicateMode", any other nothing; into the frame's
    /// status bar, never in dialog mode.
    void ShowModeCaption(int mode, const char *text);
    void SetDialogMode(int mode);
    int DialogMode() const { return dialog_mode_; }
    /// The form dialog that hosts the form in dialog mode; none outside one.
    ABaseFormDlg *GetHostDialog() const { return host_dialog_; }
    void SetHostDialog(ABaseFormDlg *host) { host_dialog_ = host; }
    void FocusFirstControl();
    /// True when the form is its splitter's active pane; no splitter holds a form yet.
    bool IsActivePane() const { return false; }
    void SetPaneStack(FormPaneStack *stack) { pane_stack_ = stack; }
    /// The overview text of the current main-tab page and the page's refresh: nothing in
    /// dialog mode or without the frame's main pane (the main tab view is not there yet).
    void SetOverviewText(const std::string &text, const void *data, int flag);
    void RefreshMainTabPage();

    // Scrolling: the form's contents (its template's size) inside its window.
    void ScrollTo(int x, int y);
    /// The size of the scrolled contents (a form that lays its controls out at run time); the
    /// position is kept inside it.
    void SetScrollSizes(int width, int height);
    int ScrollX() const { return scroll_x_; }
    int ScrollY() const { return scroll_y_; }
    /// A scroll bar's code (UI_SB_...) and thumb position; the wheel's delta (120 a notch).
    void OnScrollBar(bool vertical, int code, int position);
    void OnWheel(int delta);

    // Positions.
    int SetSlotData(int id, int position);
    void GoPosition(int position, const std::string &text);
    void HideBubble();
    const UiPopupText *Bubble() const { return bubble_.get(); }

    // Alternative captions.
    void SetAlternativeTexts(int id, const char *t1, const char *t2 = nullptr,
                             const char *t3 = nullptr, const char *t4 = nullptr,
                             const char *t5 = nullptr);
    void SetUpdateCaption(int id);
    void SetUpdateCaptionB(int id);
    void SetControlAltText(int id, int n);
    void ShowAltText1(int id) { SetControlAltText(id, 1); }
    void ShowAltText2(int id) { SetControlAltText(id, 2); }
    void SetButtonText(int id, const std::string &key);

    // Linked controls and the whole form.
    void LinkControls(int key, int id, int label);
    void ArmLinkedControls() { armed_ = 1; }
    void DisableLinkedControls();
    void EnableLinkedControls(int flag);
    void EnableControl(int id, int flag);
    void SyncLinkedLabel(int key);
    void EnableForm(int flag);
    int EnabledState() const { return enabled_state_; }

    int64_t OnMessage(const UiEvent &event) override;
    void OnDescendantFocus(UiWindow *child) override;
    /// UI_SIZE of a form with an embedded browser (its control id): the form's own handling,
    /// then the browser moved one pixel and back, so that it lays its page out and paints
    /// itself again. The form's answer.
    int64_t OnSizeWithBrowser(const UiEvent &event, int browser);
    bool PreTranslateKey(const UiKey &key) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnCancel() override {}

private:
    void SyncStates();
    UiWindow *FindLinked(int id);
    void SetupPass();
    void SetCaption(ControlEntry &e);
    bool Mirror(char direction);
    void FormHelp();
    void ScrollIntoView(UiWindow *control);
    /// Shows a scroll bar where the controls reach beyond the window; true when a bar came or went.
    bool UpdateScrollBars();
    /// The resizer's layout at the present size, with the bars it leaves the controls.
    void LayOut();
    int OnLanguageChange();
    int OnControlChanged(int id);
    void OnSize();

    std::string name_;
    ControlTable table_;
    Resizer resizer_;
    AcceleratorTable accelerators_;
    int initialised_ = 0;
    int first_size_ = 0;
    int first_screen_ = 0;
    AScreenTabCtrl *tabs_ = nullptr;
    FormPaneStack *pane_stack_ = nullptr;
    char direction_ = 'L';
    std::string language_ = "ENG";
    std::vector<ControlStateEntry> states_;
    int synced_ = 0;
    int enabled_state_ = 1;
    int dialog_mode_ = 0;
    ABaseFormDlg *host_dialog_ = nullptr;
    std::vector<LinkedPair> links_;
    int armed_ = 0;
    std::unique_ptr<UiPopupText> bubble_;
    std::vector<std::string> keys_;
    int content_w_ = 0, content_h_ = 0;
    bool scroll_sizes_set_ = false;  // SetScrollSizes called: the program's sizes, not the controls'
    int margin_w_ = 0, margin_h_ = 0;
    int template_h_ = 0;
    int scroll_x_ = 0, scroll_y_ = 0;
};

/// The plain view that draws itself: a name (its help topic) and the button-face background.
class ABaseView : public UiView {
public:
    static constexpr uint32_t kButtonFace = 0xF0F0F0;
    ABaseView() = default;
    explicit ABaseView(std::string name) : name_(std::move(name)) {}
    const std::string &Name() const { return name_; }
    virtual void ViewHook() {}
    /// As the form view's, without the dialog-mode test.
    void RefreshMainTabPage();
    /// Fills the client rectangle with the button face.
    void Paint();
    bool PreTranslateKey(const UiKey &key) override;

private:
    std::string name_;
};
