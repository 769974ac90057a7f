// The desktop UI interface: windows and controls in a tree, typed window messages with two
// arguments and a result, a queue of posted messages, timers, focus and the keyboard, the
// clipboard and message boxes. One back end (headless or wx) draws what the tree holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UiBackend;
class UiApp;
struct UiImage;
struct UiMenu;

struct UiRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(const UiRect &r) const {
        return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
    }
    bool operator==(const UiRect &) const = default;
};

enum class UiKind {
    Window, Frame, Dialog, View, PropertySheet, PropertyPage,
    Static, Button, Check, Radio, Group, Edit, Combo, ListBox, ListView, Tree, Tab, Splitter,
    StatusBar, Toolbar, Html, WebBrowser,
    /// A window that draws itself (UI_PAINT) and takes keys, characters and mouse presses.
    Custom,
    /// A month calendar; its text is the selected day as YYYYMMDD.
    Calendar,
    /// A grid of rows and columns (UiGrid, client/ui/grid.h).
    Grid,
};
/// The ASCII letters of a text as capitals (what an upper-case edit makes of typed text); other
/// bytes stay, so every character keeps its place.
std::string UiUpperCaseAscii(std::string text);
/// "STATIC", "BUTTON", ... as the dialog templates spell the kinds; nullptr for none.
const char *UiKindName(UiKind kind);
bool UiKindFromName(const std::string &name, UiKind *kind);

/// Style bits of a window.
enum : unsigned {
    UI_TABSTOP = 1, UI_GROUP = 2, UI_DEFAULT = 4, UI_MULTISELECT = 8, UI_EXTENDEDSELECT = 16,
    UI_READONLY = 32, UI_PASSWORD = 64, UI_MULTILINE = 128, UI_DISABLED = 256, UI_HIDDEN = 512,
    UI_OWNERDRAW = 1024,  // a list whose lines the window draws and measures itself; any other
                          // window that paints itself on UI_PAINT
    UI_POPUP = 2048,      // a topmost top-level window that never takes the focus
    UI_UPPERCASE = 4096,  // an edit or combo whose typed and pasted letters become capitals
};

// Messages. Those of the client's own (1124 to 1352) travel under their numbers.
enum : int {
    UI_SIZE = 0x0005, UI_SETFOCUS = 0x0007, UI_KILLFOCUS = 0x0008, UI_KEYDOWN = 0x0100,
    UI_CHAR = 0x0102, UI_COMMAND = 0x0111, UI_TIMER = 0x0113, UI_NOTIFY = 0x004E,
    UI_SYSCOMMAND = 0x0112,
    /// After Enable: wparam 1 enabled, 0 disabled. After Show: UI_SHOWWINDOW, wparam the same.
    UI_ENABLE = 0x000A, UI_SHOWWINDOW = 0x0018,
    /// After every Move (UI_SIZE follows when the size changed).
    UI_MOVE = 0x0003,
    /// Draw the window: wparam the painter to draw into (its own, PainterOf, unless a back
    /// end paints a popup or an owner-drawn child into one of its own); the back end shows
    /// what it drew.
    UI_PAINT = 0x000F,
    /// Left button pressed: lparam (y << 16) | x in client coordinates; the same for the
    /// mouse moved, the button released and a double click.
    UI_LBUTTONDOWN = 0x0201, UI_MOUSEMOVE = 0x0200, UI_LBUTTONUP = 0x0202, UI_LBUTTONDBLCLK = 0x0203,
    /// An input method's result text (UiApp::ComposedText).
    UI_IME_COMPOSITION = 0x010F,
    /// To an edit or combo itself after the user changed its text (typed, pasted), before its
    /// parent hears EN_CHANGE; the control may correct the text.
    UI_EDITCHANGED = 0x0401,
    /// To a tree itself when the user chose an item (clicked it or moved to it in the native
    /// tree), before its parent hears UI_NOTIFY UI_TVN_SELCHANGED: wparam the item's index,
    /// lparam 1 when an arrow key of the native tree moved there. A tree that answers 0 gets
    /// the item selected.
    UI_TREECHOOSE = 0x0402,
    /// To a tree itself when the user opens an item (its plus sign, or the native tree's key
    /// that opens it), before the item shows its children: wparam the item's index. The tree
    /// may add the item's children now; the item is expanded after.
    UI_TREEEXPANDING = 0x0403,
    // Owner-drawn lists: lparam a UiMeasureItem or UiDrawItem, wparam of the erase the painter.
    UI_ERASEBKGND = 0x0014, UI_DRAWITEM = 0x002B, UI_MEASUREITEM = 0x002C,
    UI_VSCROLL = 0x0115,  // wparam the scroll code (UI_SB_...), lparam the thumb position
    UI_HSCROLL = 0x0114,  // the same for the horizontal bar
    // The right button: lparam the point in client coordinates (MakePointParam).
    UI_RBUTTONDOWN = 0x0204, UI_RBUTTONUP = 0x0205,
    UI_CUT = 0x0300, UI_COPY = 0x0301, UI_PASTE = 0x0302,
    /// While a pop-up menu is open (UiApp::TrackPopupMenu), the item under the pointer or the
    /// keyboard: to the menu's owner, wparam its command id (0 for none).
    UI_MENUSELECT = 0x011F,
    /// A menu of the window's menu bar is about to open: the frame sets its items' states
    /// (UiBackend::SetMenuBar with the same menu updates the open bar in place).
    UI_INITMENU = 0x0116,
    /// The mouse wheel turned over the window: wparam the delta (120 a notch, positive away
    /// from the user), lparam the point in client coordinates.
    UI_MOUSEWHEEL = 0x020A,
};
enum : int {
    UI_SB_LINEUP = 0, UI_SB_LINEDOWN = 1, UI_SB_PAGEUP = 2, UI_SB_PAGEDOWN = 3,
    UI_SB_THUMBPOSITION = 4, UI_SB_THUMBTRACK = 5, UI_SB_TOP = 6, UI_SB_BOTTOM = 7,
    UI_SB_ENDSCROLL = 8,
};
// What an owner-drawn line is drawn for, and its state.
enum : int { UI_ODA_DRAWENTIRE = 1, UI_ODA_SELECT = 2, UI_ODA_FOCUS = 4 };
enum : unsigned { UI_ODS_SELECTED = 1, UI_ODS_DISABLED = 4, UI_ODS_FOCUS = 16 };
// Notification codes (high word of a command's first argument).
enum : int { UI_BN_CLICKED = 0, UI_LBN_SELCHANGE = 1, UI_CBN_SELCHANGE = 1, UI_EN_CHANGE = 0x300,
             /// A list line double-clicked (or activated on wx), after the list itself let
             /// UI_LBUTTONDBLCLK pass (answered 0).
             UI_LBN_DBLCLK = 2,
             UI_TVN_SELCHANGED = 0x2000,
             /// A month calendar's day chosen (clicked; a double click on wx), and its
             /// selection changed in any way (month scrolled too). Sent as UI_NOTIFY.
             UI_MCN_SELECT = 0x2001, UI_MCN_SELCHANGE = 0x2002 };
// Dialog end codes and message-box buttons as the system numbers them.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// Virtual key codes.
enum : int {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
    VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F3 = 0x72,
    VK_F11 = 0x7A,
};
enum : unsigned { UI_MOD_SHIFT = 1, UI_MOD_CTRL = 2, UI_MOD_ALT = 4,
                  /// Caps Lock is on; the right Alt key (AltGr) is held.
                  UI_MOD_CAPS = 8, UI_MOD_ALTGR = 16 };

struct UiEvent {
    int message = 0;
    int64_t wparam = 0;
    int64_t lparam = 0;
};
inline int64_t MakeCommandParam(int id, int code) {
    return (int64_t(uint16_t(code)) << 16) | uint16_t(id);
}
/// A point as the mouse messages carry it: x in the low word, y in the high, each signed.
inline int64_t MakePointParam(int x, int y) {
    return (int64_t(uint16_t(y)) << 16) | uint16_t(x);
}
inline int PointX(int64_t lparam) { return int16_t(lparam & 0xFFFF); }
inline int PointY(int64_t lparam) { return int16_t((lparam >> 16) & 0xFFFF); }

class UiPainter;
/// UI_MEASUREITEM: the window sets height for the line of index at the width.
struct UiMeasureItem {
    int index = 0;
    int width = 0;
    int height = 0;
};
/// UI_DRAWITEM: the window paints the line into rect (its client coordinates).
struct UiDrawItem {
    UiPainter *painter = nullptr;
    int index = 0;
    UiRect rect;
    int action = UI_ODA_DRAWENTIRE;
    unsigned state = 0;
};

struct UiKey {
    int vk = 0;
    int scan = 0;
    unsigned modifiers = 0;
    char32_t ch = 0;  // the character a key gives, 0 for none
};
/// Whether the key is one a text edit keeps for itself (Ctrl+A, C, V, X, Z and Insert,
/// Shift+Insert and Delete, Delete, Backspace): a frame's accelerators leave it to a focused
/// edit.
bool UiIsStandardEditKey(const UiKey &key);

/// An entry of a window's title-area menu; id 0 is a separator.
struct UiTitleMenuItem {
    int id = 0;
    std::string text;
};

/// A font by face, height in pixels and style. The default one stands for the system's GUI
/// font where a back end has one (wx).
struct UiFont {
    std::string face = "Sans";
    int height = 16;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const UiFont &) const = default;
};

struct UiTreeItem {
    std::string text;
    int parent = -1;  // index of the parent item, -1 at the root
    bool bold = false;
    bool expanded = false;  // its children shown
    int image = -1;         // the owner's picture index (of TreeIcons for icons), -1 none
    int state = 0;          // the owner's state bits
    bool has_children = false;  // the plus sign before the children are there (not yet expanded)
};

class UiWindow {
public:
    explicit UiWindow(UiKind kind = UiKind::Window);
    virtual ~UiWindow();
    UiWindow(const UiWindow &) = delete;
    UiWindow &operator=(const UiWindow &) = delete;

    /// Makes the window a child of parent (null: a top-level window; rect in screen
    /// coordinates) and gives it a native peer. False when it exists already, or when its
    /// class refused it (destroyed itself in OnCreated).
    bool Create(UiWindow *parent, int id, const UiRect &rect, const std::string &text = "",
                unsigned style = 0);
    /// A child control made and owned by this window.
    UiWindow *AddChild(UiKind kind, int id, const UiRect &rect, const std::string &text = "",
                       unsigned style = 0);
    void Destroy();
    bool Exists() const { return created_; }

    int Id() const { return id_; }
    /// A new control id (a splitter's views take and give up the id of their pane).
    void SetControlId(int id) { id_ = id; }
    int Handle() const { return handle_; }
    UiKind Kind() const { return kind_; }
    unsigned Style() const { return style_; }
    UiWindow *Parent() const { return parent_; }
    /// Children in z-order, the topmost first.
    const std::vector<UiWindow *> &Children() const { return children_; }
    UiWindow *FindChild(int id) const;  // depth first
    UiWindow *TopLevel();

    const std::string &Text() const { return text_; }
    void SetText(const std::string &text);
    /// In the parent's client coordinates (screen coordinates for a top-level window).
    const UiRect &Rect() const { return rect_; }
    void Move(const UiRect &rect);
    /// The window's area less the scroll bars it shows at its right and bottom edges.
    UiRect ClientRect() const {
        return {0, 0, std::max(0, rect_.Width() - (vbar_.shown ? kScrollBarThickness : 0)),
                std::max(0, rect_.Height() - (hbar_.shown ? kScrollBarThickness : 0))};
    }
    /// A scroll bar of a window whose contents are larger than it: range the contents' extent,
    /// page the part shown, position the first pixel shown.
    struct ScrollBarState {
        bool shown = false;
        int range = 0, page = 0, position = 0;
        bool operator==(const ScrollBarState &) const = default;
    };
    static constexpr int kScrollBarThickness = 16;
    const ScrollBarState &ScrollBar(bool vertical) const { return vertical ? vbar_ : hbar_; }
    void SetScrollBar(bool vertical, const ScrollBarState &bar);
    bool Visible() const { return visible_; }
    void Show(bool show);
    bool Enabled() const { return enabled_; }
    void Enable(bool enable);
    bool Minimised() const { return minimised_; }
    void SetMinimised(bool m) { minimised_ = m; }
    int Check() const { return check_; }
    void SetCheck(int check);
    /// An edit's selection in bytes of its text (start == end: the caret); a new text puts the
    /// caret at its end.
    int SelStart() const { return sel_start_; }
    int SelEnd() const { return sel_end_; }
    void SetEditSelection(int start, int end);
    /// An edit's read-only state after creation.
    void SetReadOnlyStyle(bool on);
    /// A button's default push-button style (the one Return presses) after creation.
    void SetDefaultStyle(bool on);
    /// A combo's drop-down list: shown or hidden by the program (the back end opens or closes
    /// it); the back end notes the user's own with NoteDroppedDown.
    bool DroppedDown() const { return dropped_; }
    void ShowDropDown(bool show);
    void NoteDroppedDown(bool shown) { dropped_ = shown; }
    int TextLimit() const { return limit_; }
    void SetTextLimit(int limit) { limit_ = limit; }
    /// The window's own font (null: the system's); the back end shows its text in it.
    const UiFont *Font() const { return has_font_ ? &font_ : nullptr; }
    void SetFont(const UiFont &font);
    /// The tip shown while the pointer rests on the window (empty: none).
    const std::string &ToolTip() const { return tool_tip_; }
    void SetToolTip(const std::string &utf8);
    uint32_t BackColour() const { return back_colour_; }
    void SetBackColour(uint32_t c) { back_colour_ = c; }
    /// The colour a control's text is drawn in; kDefaultTextColour leaves the system's.
    static constexpr uint32_t kDefaultTextColour = 0xFFFFFFFF;
    uint32_t TextColour() const { return text_colour_; }
    void SetTextColour(uint32_t c);
    /// A button's picture (a toolbar's, read from its bitmap file), shown with its text; null
    /// for none.
    const std::shared_ptr<const UiImage> &Picture() const { return picture_; }
    void SetPicture(std::shared_ptr<const UiImage> picture);
    int IconId(bool large) const { return large ? icon_large_ : icon_small_; }
    void SetIconId(int id, bool large) { (large ? icon_large_ : icon_small_) = id; }

    // List box, combo, list view and tab strip lines.
    const std::vector<std::string> &Items() const { return items_; }
    int AddItem(const std::string &text);
    void ClearItems();
    /// Single selection: the selected line or -1.
    int Selection() const;
    bool IsSelected(int index) const;
    void SetSelection(int index);  // single: only that line; -1 none
    void SetSelected(int index, bool on);
    // The title area's context menu. GTK dialogs have no system menu: the entries a dialog
    // would add there live here on every back end, and a chosen one comes to the window as
    // UI_SYSCOMMAND with its id (UiApp::ChooseTitleMenuItem).
    const std::vector<UiTitleMenuItem> &TitleMenu() const { return title_menu_; }
    void AppendTitleMenuItem(int id, const std::string &text);
    /// Inserts a line before index (= count appends); -1 when index is beyond the count.
    int InsertItem(int index, const std::string &text);
    bool DeleteItem(int index);
    void SetItemText(int index, const std::string &text);
    // Owner-drawn lists (UI_OWNERDRAW): a height per line, asked of the window itself with
    // UI_MEASUREITEM when the line is added; the first line shown; scrolling.
    int ItemHeight(int index) const;
    void SetItemHeight(int index, int height);
    int TopIndex() const { return top_index_; }
    void SetTopIndex(int index);
    /// The line at client y (lines from the top index on), -1 where there is none.
    int ItemFromPoint(int y) const;
    /// The line's rectangle in client coordinates; empty above the top line.
    UiRect ItemRect(int index) const;
    /// The lines that fit from the top index (at least 1 on a list with lines).
    int LinesShown() const;
    /// The largest top index that still fills the window (the scroll bar's bottom end).
    int MaxTopIndex() const;
    /// Moves the top index so that the line is shown whole.
    void EnsureVisible(int index);
    /// A list's own answer to a scroll code: the top index moved by it.
    void DefaultScroll(int code, int position);
    /// A list's own answer to a left click at client y: the line under it selected, the parent
    /// told with LBN_SELCHANGE; the line or -1.
    int DefaultClick(int y);
    // Tree items.
    const std::vector<UiTreeItem> &TreeItems() const { return tree_; }
    int AddTreeItem(const std::string &text, int parent = -1);
    /// The icons of the interface's icon theme ("folder", "folder-open") an item's `image`
    /// indexes; a back end draws an item whose icon it does not find without one.
    void SetTreeIcons(std::vector<std::string> names);
    const std::vector<std::string> &TreeIcons() const { return tree_icons_; }
    /// An item's text, parent and attributes replaced; false for an index beyond the items.
    bool SetTreeItem(int index, const UiTreeItem &item);
    void ClearTreeItems();
    int TreeSelection() const { return tree_selection_; }
    void SetTreeSelection(int index);

    /// The answer of this window to a message; the default answers registered handlers, else 0.
    virtual int64_t OnMessage(const UiEvent &event);
    /// The focus went to a window inside this one: child is this window's own child that holds it.
    virtual void OnDescendantFocus(UiWindow * /*child*/) {}
    /// The key filter: a top-level window (and each window between it and the focus) sees a
    /// key before the focused control; true takes the key.
    virtual bool PreTranslateKey(const UiKey &key);
    virtual bool IsFormDialog() const { return false; }
    void On(int message, std::function<int64_t(const UiEvent &)> handler);
    /// The part of the client area to be drawn again (the headless back end records it as an
    /// "invalidate" operation of the painter).
    void Invalidate(const UiRect &rect);

    // Backend data.
    void *peer = nullptr;

protected:
    virtual void OnCreated() {}
    /// Style bits a control class needs whatever its template says; before Create.
    void RequireStyle(unsigned bits) { required_style_ |= bits; }

private:
    friend class UiApp;
    void Detach();
    UiKind kind_;
    int id_ = 0;
    int handle_ = 0;
    unsigned style_ = 0, required_style_ = 0;
    bool created_ = false;
    UiWindow *parent_ = nullptr;
    std::vector<UiWindow *> children_;
    std::vector<std::unique_ptr<UiWindow>> owned_;
    std::string text_;
    UiRect rect_;
    ScrollBarState vbar_, hbar_;
    bool visible_ = true, enabled_ = true, minimised_ = false;
    int check_ = 0;
    bool dropped_ = false;
    int limit_ = 0;
    int sel_start_ = 0, sel_end_ = 0;
    uint32_t back_colour_ = 0xFFFFFF;
    UiFont font_;
    bool has_font_ = false;
    std::string tool_tip_;
    std::shared_ptr<const UiImage> picture_;
    uint32_t text_colour_ = kDefaultTextColour;
    int icon_large_ = 0, icon_small_ = 0;
    std::vector<std::string> items_;
    std::vector<bool> selected_;
    std::vector<int> heights_;
    int top_index_ = 0;
    std::vector<UiTreeItem> tree_;
    std::vector<std::string> tree_icons_;
    std::vector<UiTitleMenuItem> title_menu_;
    int tree_selection_ = -1;
    std::map<int, std::function<int64_t(const UiEvent &)>> handlers_;
};

/// What a back end tells of a window change.
enum class UiChange { Text, Rect, Visible, Enabled, Check, Items, Selection, Focus, TitleMenu, Paint, Style, Font, ToolTip, Picture, ScrollBars };

/// Message-box style: the buttons, the default button (1 to 3) and the icon.
enum class UiBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class UiBoxIcon { Information, Stop, Question, Warning };
struct UiBoxStyle {
    UiBoxButtons buttons = UiBoxButtons::Ok;
    int default_button = 1;
    UiBoxIcon icon = UiBoxIcon::Warning;
    /// From the system's style flags (MB_OKCANCEL 1, MB_YESNOCANCEL 3, MB_YESNO 4, icons 0x10
    /// stop, 0x20 question, 0x30 warning, 0x40 information, MB_DEFBUTTON2 0x100, 3 0x200).
    static UiBoxStyle FromFlags(int flags);
};
/// The system button codes a style offers, in order.
std::vector<int> UiBoxButtonCodes(UiBoxButtons buttons);
struct UiShownBox {
    int owner = 0;  // handle of the owner window, 0 for none
    std::string title, text;
    UiBoxStyle style;
    int answer = 0;
};

/// The running interface: one per process, made with its back end.
class UiApp {
public:
    explicit UiApp(std::unique_ptr<UiBackend> backend);
    ~UiApp();
    UiApp(const UiApp &) = delete;
    UiApp &operator=(const UiApp &) = delete;
    UiBackend &Backend() { return *backend_; }

    UiWindow *FromHandle(int handle) const;
    /// The first top-level window (in the order made) whose title is the text, or null.
    UiWindow *FindTopLevel(const std::string &title) const;
    UiWindow *MainWindow() const { return FromHandle(main_); }
    void SetMainWindow(UiWindow *w) { main_ = w ? w->Handle() : 0; }

    // Messages.
    int64_t Send(UiWindow *w, int message, int64_t wparam = 0, int64_t lparam = 0);
    bool Post(UiWindow *w, int message, int64_t wparam = 0, int64_t lparam = 0);
    /// Sends to the window, then down its tree in z-order, depth first, until one answers 1;
    /// that answer (else 0).
    int64_t SendToTree(UiWindow *w, int message, int64_t wparam = 0, int64_t lparam = 0);
    /// Sends to every descendant (not to the window itself) in z-order, depth first.
    void Broadcast(UiWindow *w, int message, int64_t wparam = 0, int64_t lparam = 0);
    /// Posts to every descendant in the same order.
    void PostToTree(UiWindow *w, int message, int64_t wparam = 0, int64_t lparam = 0);
    /// Handles one posted message (after the back end's own events); false when none waited.
    bool Pump();
    /// Pumps until nothing waits.
    void RunUntilIdle();
    size_t PendingCount() const { return queue_.size(); }
    /// While held (holds nest), Pump handles only the back end's own events and posted messages
    /// wait: a server call's pump holds them, since one may start a request of its own, which
    /// the running call would refuse. A modal loop lifts the hold for its own run.
    void HoldPosted(bool hold) { posted_hold_ += hold ? 1 : -1; }
    int TakePostedHold() { int held = posted_hold_; posted_hold_ = 0; return held; }
    void RestorePostedHold(int held) { posted_hold_ = held; }

    // Timers on the interface's clock (virtual in the headless back end).
    bool SetTimer(UiWindow *w, int timer_id, int interval_ms);
    void KillTimer(UiWindow *w, int timer_id);
    int64_t Now() const { return now_ms_; }
    /// Moves the clock on; each timer due on the way fires in the order of its due times (of two
    /// due at once, the one whose due time was fixed first).
    void AdvanceClock(int64_t ms);

    // Focus and keyboard.
    UiWindow *Focus() const { return FromHandle(focus_); }
    void SetFocus(UiWindow *w);
    /// A key as the user presses it: key filters, dialog keys, then the focused control.
    void KeyDown(const UiKey &key);
    /// Only the key filters, from the focus up to its top-level window; true when one took the
    /// key (a back end's native keys pass here first).
    bool FilterKey(const UiKey &key);
    /// A character typed into the focused control.
    void TypeChar(char32_t ch);
    /// After the user changed an edit's or combo's text (typed; a back end's native input):
    /// applies the upper-case style, then tells the control (UI_EDITCHANGED). False
    /// when the control went away meanwhile.
    bool NoteUserEdit(UiWindow *control);
    bool ShiftDown() const { return shift_; }
    bool CtrlDown() const { return ctrl_; }
    bool CapsLockOn() const { return caps_; }
    bool AltGrDown() const { return altgr_; }
    bool InsertToggled() const { return insert_; }
    /// The Insert key's toggle is the interface's own (X shows no such state): KeyDown and
    /// the back ends' native keys flip it.
    void ToggleInsert() { insert_ = !insert_; }
    void SetModifiers(unsigned mods) {
        shift_ = mods & UI_MOD_SHIFT;
        ctrl_ = mods & UI_MOD_CTRL;
        caps_ = mods & UI_MOD_CAPS;
        altgr_ = mods & UI_MOD_ALTGR;
    }
    /// Text an input method composed, for the focused control: it hears UI_IME_COMPOSITION and
    /// reads the text with ComposedText while it handles it.
    void ComposeText(const std::string &utf8);
    const std::string &ComposedText() const { return composed_; }
    /// A button, check box or radio pressed: its state changes and its parent hears of it.
    void Click(UiWindow *control);
    /// The entry of the window's title-area menu chosen: UI_SYSCOMMAND with the id goes to the
    /// window; false when the menu has no such entry.
    bool ChooseTitleMenuItem(UiWindow *window, int id);
    /// A left-button press at (x, y) of the window's client area (x and y may lie outside it
    /// for moves and releases while the button is held).
    void MouseDown(UiWindow *w, int x, int y);
    /// The user chose the tree's item: UI_TREECHOOSE to the tree, then UI_NOTIFY
    /// UI_TVN_SELCHANGED to its parent.
    void ChooseTreeItem(UiWindow *tree, int index, bool by_arrow_key = false);
    /// The user opened the tree's item: UI_TREEEXPANDING to the tree, then the item expanded.
    void ExpandTreeItem(UiWindow *tree, int index);
    void MouseMove(UiWindow *w, int x, int y);
    void MouseUp(UiWindow *w, int x, int y);
    /// The wheel turned by delta (120 a notch) over the point of the window.
    void MouseWheel(UiWindow *w, int delta, int x, int y);
    /// Mouse capture: the window keeps the mouse while a button is held (wx: the native
    /// capture); released by ReleaseCapture or when the window goes. Captured() is null when
    /// none holds it.
    void SetCapture(UiWindow *w);
    void ReleaseCapture();
    UiWindow *Captured() const { return FromHandle(capture_); }
    /// UI_LBUTTONDBLCLK to the window; a list box or list view that answers 0 has its parent
    /// hear UI_COMMAND UI_LBN_DBLCLK.
    void DoubleClick(UiWindow *w, int x, int y);
    /// The window draws itself afresh: its painter's record is cleared, then UI_PAINT.
    void Paint(UiWindow *w);
    /// A day of a month calendar chosen by the user: its text becomes the day (YYYYMMDD), its
    /// parent hears UI_MCN_SELCHANGE, then UI_MCN_SELECT.
    void ChooseDay(UiWindow *calendar, const std::string &ymd);

    // Clipboard (UTF-8 text): the back end's (wx: the X clipboard), else one kept here. false,
    // and the clipboard unchanged, when it cannot be opened.
    bool SetClipboardText(const std::string &text);
    std::string ClipboardText() const;
    /// A test's clipboard that another program holds open.
    void SetClipboardBusy(bool busy) { clipboard_busy_ = busy; }
    // Named clipboard targets (a program's own formats, UTF-8 data): on wx data formats by
    // name (X targets of that name), headless one text per target kept here.
    /// The format's id (the same for the same name, never 0); 0 for an empty name.
    int RegisterClipboardFormat(const std::string &name);
    bool IsClipboardFormatRegistered(const std::string &name) const;
    /// Empties the clipboard and places each item under its registered target and the text
    /// under the text targets (wx: UTF8_STRING, text/plain;charset=utf-8 and the others GTK
    /// offers). false, and the clipboard unchanged, when it cannot be opened or a target is
    /// not registered.
    bool SetClipboardItems(const std::map<std::string, std::string> &items,
                           const std::string &text);
    /// The data under the target; false when the clipboard has no item of it.
    bool ClipboardItem(const std::string &target, std::string *data) const;
    bool HasClipboardItem(const std::string &target) const { return ClipboardItem(target, nullptr); }
    /// The user's paste into an edit (Ctrl+V, Shift+Insert, its context menu): UI_PASTE goes to
    /// the control; when it answers 0 the clipboard text replaces the selection (in capitals
    /// in an upper-case edit).
    void Paste(UiWindow *edit);
    /// A key-down in an edit that no filter took: the standard edit keys (Ctrl+A select all,
    /// Ctrl+C / Ctrl+Insert copy, Ctrl+X / Shift+Delete cut, Ctrl+V / Shift+Insert paste,
    /// Backspace and Delete, Home, End, Left and Right, with Shift growing the selection).
    void EditKey(UiWindow *edit, const UiKey &key);

    // Message boxes: a test driver may answer them; else the back end shows them.
    int MessageBox(UiWindow *owner, const std::string &title, const std::string &text,
                   const UiBoxStyle &style);
    using BoxAnswerer = std::function<int(const UiShownBox &)>;
    void SetBoxAnswerer(BoxAnswerer answerer) { answerer_ = std::move(answerer); }
    const BoxAnswerer &GetBoxAnswerer() const { return answerer_; }
    const std::vector<UiShownBox> &ShownBoxes() const { return boxes_; }

    /// Answers for the next file or colour choosers (a test's; empty: cancelled; a colour as
    /// hexadecimal 00BBGGRR).
    /// A pop-up menu at a screen point over the owner: the command id of the item chosen, 0 when
    /// none was (dismissed, or a greyed item, a separator or a sub-menu). Every menu shown is
    /// recorded; a test queues the command to choose (an id the menu does not offer chooses
    /// nothing), else the back end shows it (headless: nothing chosen).
    int TrackPopupMenu(UiWindow *owner, const UiMenu &menu, int screen_x, int screen_y);
    void QueuePopupMenuAnswer(int command) { popup_answers_.push_back(command); }
    const std::vector<UiMenu> &ShownPopupMenus() const { return popup_menus_; }
    /// The screen point of each pop-up menu shown, in the order of ShownPopupMenus.
    const std::vector<std::pair<int, int>> &ShownPopupPoints() const { return popup_points_; }

    void QueueChooserAnswer(const std::string &answer) { chooser_answers_.push_back(answer); }
    /// Where the last file chooser started (its path on entry), for tests.
    void NoteChooserStart(const std::string &start) { chooser_start_ = start; }
    const std::string &LastChooserStart() const { return chooser_start_; }
    bool TakeChooserAnswer(std::string *answer) {
        if (chooser_answers_.empty()) return false;
        *answer = chooser_answers_.front();
        chooser_answers_.pop_front();
        return true;
    }

    // Busy cursor (nested).
    void BeginBusy();
    void EndBusy();
    bool Busy() const { return busy_ > 0; }

    // A cancel the user asked for while a server call waits.
    void RequestCancel() { cancel_ = true; }
    bool TakeCancel() { bool c = cancel_; cancel_ = false; return c; }

    /// Runs while a modal loop has nothing to do (a test's script of the user's steps); false
    /// when it has nothing more to do either.
    using IdleHook = std::function<bool()>;
    void SetIdleHook(IdleHook hook) { idle_ = std::move(hook); }
    const IdleHook &GetIdleHook() const { return idle_; }
    bool RunIdleHook() { return idle_ ? idle_() : false; }

    void Changed(UiWindow &w, UiChange what);
    /// Asks for the window to be painted again (the wx back end refreshes it; the headless back
    /// end counts the requests, and a test paints with PaintWindow).
    void Invalidate(UiWindow *w);
    int Invalidations(const UiWindow &w) const;

private:
    friend class UiWindow;
    int Register(UiWindow *w);
    void Unregister(UiWindow *w);
    bool DialogKey(UiWindow *top, const UiKey &key);
    void ControlKey(UiWindow *focus, const UiKey &key);
    void MoveFocus(UiWindow *top, bool back);

    std::unique_ptr<UiBackend> backend_;
    std::map<int, UiWindow *> windows_;
    int next_handle_ = 1;
    int main_ = 0, focus_ = 0;
    struct Posted { int handle; UiEvent event; };
    std::deque<Posted> queue_;
    struct Timer { int handle; int id; int interval; int64_t due; uint64_t seq; };
    std::vector<Timer> timers_;
    uint64_t timer_seq_ = 0;
    int64_t now_ms_ = 0;
    bool shift_ = false, ctrl_ = false, insert_ = false, cancel_ = false, caps_ = false, altgr_ = false;
    std::string composed_;
    int busy_ = 0;
    int posted_hold_ = 0;
    std::string clipboard_;
    std::map<std::string, std::string> clipboard_items_;
    std::map<std::string, int> clipboard_formats_;
    bool clipboard_busy_ = false;
    BoxAnswerer answerer_;
    std::vector<UiShownBox> boxes_;
    IdleHook idle_;
    std::deque<std::string> chooser_answers_;
    std::string chooser_start_;
    std::deque<int> popup_answers_;
    std::vector<UiMenu> popup_menus_;
    std::vector<std::pair<int, int>> popup_points_;
    int capture_ = 0;
    std::map<int, int> invalidations_;
};

/// The process's interface; null until a UiApp exists.
UiApp *CurrentUi();

/// The back ends by name ("headless"; "wx" where its library is linked and registered).
using UiBackendMaker = std::function<std::unique_ptr<UiBackend>()>;
void RegisterUiBackend(const std::string &name, UiBackendMaker maker);
std::unique_ptr<UiBackend> MakeUiBackend(const std::string &name);
/// The back end a program's arguments ask for (--ui=headless|wx); without one wx when a
/// display is there and wx is linked, else headless.
std::string ChooseUiBackend(int argc, char **argv);
