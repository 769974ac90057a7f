// The status bar of the main frame: the message pane, the busy indicator and icons for the
// connection, the user, the language, the library and the print configuration, and small
// program-switch icons. A right click on an icon opens its menu (resources 101 to 104, item
// texts command names translated by the command table); the frame keeps the bar informed with
// messages 1125, 1129, 1136 and 1137.
//
// Messages carry their text in lparam as a pointer to a terminated UTF-8 string (0: none);
// 1125 carries the direction letter itself.
//
// Panes, in order: id, style, width (pane 2206 takes what the others leave):
//   2205 normal 18 connection | 2210 normal 48 busy indicator | 2206 stretch message |
//   33900, 33902, 33903 no borders 18 program switches | 0 pop-out 0 spacer |
//   2209 user, 2208 language, 2207 library no borders 18 | 2213 normal 25 print configuration
//   (program 6: no borders, width 0, no icon) | 33905 no borders 18 exit
//
// The interface has no popup menus: the bar keeps the menu it opens (its model, its place on
// the screen) until an item is chosen (ChooseMenuItem) or the next one opens.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/ui/menu.h"
#include "client/ui/ui.h"

class BusyIndicator;

// Messages of the bar.
constexpr int kMsgBarLanguage = 1125;  // the language switched (wparam index, lparam letter)
constexpr int kMsgConnectionText = 1129;
constexpr int kMsgUserText = 1136;
constexpr int kMsgLibraryText = 1137;
constexpr int kMsgDisconnect = 1157;
/// The frame puts the prompt of a highlighted item (its command name) into the bar.
constexpr int kMsgSetText = 0x000C;
/// A menu item highlighted: wparam its command id, 0 when the menu closed.
constexpr int kMsgMenuSelect = 0x011F;

/// What the bar and the frame use of the print utility: its print configuration mode (0
/// normal, 1 view, 2 raw XML, 3 preview).
class FramePrintUtility {
public:
    virtual ~FramePrintUtility() = default;
    virtual int PrintConfiguration() const = 0;
    virtual void SetPrintConfiguration(int mode) = 0;
};

class AStatusBar : public UiWindow {
public:
    static constexpr int kBarId = 59393;
    static constexpr int kHeight = 22;
    static constexpr int kHelpTimer = 1;
    static constexpr int kHelpTimerMs = 50;
    enum : int {
        kConnection = 2205, kBusy = 2210, kMessage = 2206, kPurveyor = 33900, kOverseer = 33901,
        kRegistrar = 33902, kLender = 33903, kFarlend = 33904, kExit = 33905, kUser = 2209,
        kLanguage = 2208, kLibrary = 2207, kPrintConfig = 2213,
    };
    enum : int { kDisconnect = 33853, kUserLine = 6101, kLanguageBase = 33700, kLibraryBase = 33500 };
    enum PaneStyle : int { kNormal, kStretch, kNoBorders, kPopOut };
    struct Pane {
        int id = 0;
        PaneStyle style = kNormal;
        int width = 0;
    };
    struct OpenMenu {
        int resource = 0;  // 101 to 104
        UiMenu menu;       // the popup as shown
        int x = 0, y = 0;  // its right edge and top on the screen
    };

    explicit AStatusBar(UiWindow *frame);
    ~AStatusBar() override;
    /// The panes and their controls at the bottom of the frame; false when any cannot be made.
    bool Create();

    /// Pane 2206 shows the text ("" for none).
    virtual void SetMessageText(const std::string &utf8);
    /// "R" right to left; anything else left to right.
    virtual void SetReadingOrder(const std::string &direction);

    const std::vector<Pane> &Panes() const { return panes_; }
    /// The pane's index, -1 when the bar has none of that id.
    int PaneIndex(int id) const;
    /// The pane's rectangle in the bar.
    UiRect PaneRect(int index) const;
    /// The control shown on the pane (its icon control, the indicator, the message text).
    UiWindow *PaneControl(int id) const;
    int IconOf(int id) const;
    std::string MessageText() const;
    bool Connected() const { return connected_; }
    const std::string &ConnectionText() const { return connection_; }
    const std::string &UserText() const { return user_; }
    const std::string &LibraryText() const { return library_; }
    const std::string &Direction() const { return direction_; }
    bool RightToLeft() const { return direction_ == "R"; }
    /// The library the frame has selected (its index in the library directory; -1 none).
    void SetLibraryIndex(int index) { library_index_ = index; }
    int LibraryIndex() const { return library_index_; }
    void SetConnected(bool connected) { connected_ = connected; }
    BusyIndicator *Indicator() const { return indicator_.get(); }
    /// The print utility whose configuration menu 102 shows (null: none yet).
    void SetPrintUtility(FramePrintUtility *print) { print_ = print; }

    /// Tooltips exist from the first mouse move on; a pane's text, empty without one.
    bool HasToolTips() const { return tooltips_; }
    std::string ToolTip(int id) const;
    void CreateToolTips();

    /// The menu opened by the last right click, if one is open.
    const std::optional<OpenMenu> &ShownMenu() const { return shown_; }
    /// The user chooses an item of the open menu: its command goes the bar's way; false when
    /// no menu is open or it has no such enabled item.
    bool ChooseMenuItem(int command);
    /// F1 was pressed while a menu item is highlighted (the interface has no key state query:
    /// the frame's key filter tells the bar).
    void NoteHelpKey() { help_key_ = true; }
    /// The command name remembered from the last highlighted menu item.
    const std::string &HighlightedCommand() const { return highlighted_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    /// The static control that shows a pane's icon; null when it cannot be made.
    virtual UiWindow *MakeIconControl(int pane, int icon);
    void OnCommand(int id);
    void OnRButtonDown(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnDisconnect();

private:
    void SetupPanes();
    bool CreatePaneControls();
    void Layout();
    void SetIcon(int pane, int icon);
    void SetToolTip(int id, const std::string &text);
    void RefreshSwitchToolTips();
    int PaneAt(int x, int y) const;
    bool LoadPopup(int resource, UiMenu *out) const;
    void Open(int resource, UiMenu menu, int pane, int rows, int extra_top);
    void ShowConnectionMenu(int pane);
    void ShowUserMenu(int pane);
    void ShowLanguageMenu(int pane);
    void ShowLibraryMenu(int pane);
    void ShowPrintConfigMenu(int pane);

    UiWindow *frame_;
    std::vector<Pane> panes_;
    std::map<int, UiWindow *> controls_;
    std::vector<std::unique_ptr<UiWindow>> icons_;
    std::unique_ptr<BusyIndicator> indicator_;
    std::string direction_ = "L";
    bool connected_ = false;
    std::string connection_, user_, library_;
    int library_index_ = -1;
    std::string highlighted_;
    bool help_key_ = false;
    bool tooltips_ = false;
    std::map<int, std::string> tips_;
    std::optional<OpenMenu> shown_;
    FramePrintUtility *print_ = nullptr;
};

/// The frame's status bar (null while there is none).
AStatusBar *CurrentStatusBar();
void SetCurrentStatusBar(AStatusBar *bar);
