// The base of the dialogs whose controls are spread over numbered screens and of those that
// point the user at the field a server reply rejected: a screen and a server field position
// per registered control, a tab strip (control 800) with the keys Alt+1 ... Alt+n, and one
// message control that shows request messages in dark red.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "client/controls/tab_control.h"
#include "client/frame/base_dialog.h"
#include "client/frame/server_wait.h"
#include "client/requests/request_base.h"

class AScreenDialog : public ABaseDialog {
public:
    static constexpr int kTabControlId = 800;
    static constexpr int kScreenCommand = 3500;
    static constexpr int kNoFieldPosition = 9999;
    /// Special screens: every screen, left alone by screen changes, no screen.
    static constexpr int kAllScreens = -1, kUntouched = -2, kNoScreen = -3;
    static constexpr uint32_t kMessageColour = 0x000080;  // RGB 128, 0, 0

    /// The number of screens is taken as its absolute value.
    AScreenDialog(UiWindow *parent, const std::string &name, int screens, int template_id);
    ~AScreenDialog() override;

    int AddControl(int id, std::unique_ptr<UiWindow> object, int kind) override;
    void SetControlScreen(int id, int screen);
    /// The ids closed by -1, each set to the screen.
    void SetControlsScreen(int screen, ...);
    void SetControlPosition(int id, int position);
    /// An edit of a form: its screen, server field position (-1 none), length, and the code
    /// table it expands over (none: a plain edit).
    struct FormEdit {
        int id, screen, position, length;
        const char *table;
    };
    /// Adds the edits, each on its screen at its position; code tables of the library.
    void AddFormEdits(const std::string &library, std::span<const FormEdit> edits);
    /// Mode 1 declares the static text as the message control (left alone by screen changes);
    /// mode 0 does nothing.
    void SetMessageControl(int id, int mode);
    void ShowMessage(const std::string &utf8);
    void HideMessage();
    /// Hides the message, then the wait state of a server call.
    void BeginServerCall();
    /// BeginServerCall, its wait ended by the scope it returns into.
    [[nodiscard]] ServerWaitScope ServerCallWait() {
        HideMessage();
        return ServerWaitScope();
    }

    /// Shows the controls of screen s and hides the others; nothing when s is current.
    virtual void GoToScreen(int screen, int focus, int force);
    /// The result's text in the message control; the control of its field position focused.
    void ShowRequestError(RequestResult result);
    void GoToPosition(int position, const std::string &utf8);

    int ScreenCount() const { return screens_; }
    int CurrentScreen() const { return current_; }
    int TabsPerRow() const { return tabs_per_row_; }
    void SetTabsPerRow(int n) { tabs_per_row_ = n; }
    ATabControl *TabControl() const { return tab_.get(); }
    int MessageMode() const { return message_mode_; }
    int MessageControlId() const { return message_id_; }
    /// A control's slot: screen and position (-1 both for an id no slot holds).
    int ControlScreen(int id) const;
    int ControlPosition(int id) const;
    /// The text colour a static control is drawn in: dark red for the message control,
    /// otherwise the dialog's default (black).
    uint32_t ControlTextColour(const UiWindow *control) const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    /// The tab strip's notification: the screen of the tab picked.
    virtual void OnTabSelected();

private:
    struct Slot { int screen = -1; int position = -1; };
    void CreateTabControl();
    int SlotOf(int id) const;
    void FocusFirstVisible();
    std::array<Slot, ControlTable::kMaxEntries> slots_;
    int message_mode_ = 0;
    int screens_;
    int tabs_per_row_ = 4;
    int message_id_ = -1;
    int current_ = -1;
    std::unique_ptr<ATabControl> tab_;
    std::map<int, UiRect> parked_;  // a browser's place before it was parked, by control id
};
