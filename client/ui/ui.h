// The desktop UI interface: windows and controls in a tree, typed window messages with two
// arguments and a result, a queue of posted messages, timers, focus and the keyboard, the
// clipboard and message boxes. One back end (headless or wx) draws what the tree holds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UiBackend;
class UiApp;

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
};
/// "STATIC", "BUTTON", ... as the dialog templates spell the kinds; nullptr for none.
const char *UiKindName(UiKind kind);
bool UiKindFromName(const std::string &name, UiKind *kind);

/// Style bits of a window.
enum : unsigned {
    UI_TABSTOP = 1, UI_GROUP = 2, UI_DEFAULT = 4, UI_MULTISELECT = 8, UI_EXTENDEDSELECT = 16,
    UI_READONLY = 32, UI_PASSWORD = 64, UI_MULTILINE = 128, UI_DISABLED = 256, UI_HIDDEN = 512,
};

// Messages. Those of the client's own (1124 to 1352) travel under their numbers.
enum : int {
    UI_SIZE = 0x0005, UI_SETFOCUS = 0x0007, UI_KILLFOCUS = 0x0008, UI_KEYDOWN = 0x0100,
    UI_CHAR = 0x0102, UI_COMMAND = 0x0111, UI_TIMER = 0x0113, UI_NOTIFY = 0x004E,
};
// Notification codes (high word of a command's first argument).
enum : int { UI_BN_CLICKED = 0, UI_LBN_SELCHANGE = 1, UI_CBN_SELCHANGE = 1, UI_EN_CHANGE = 0x300,
             UI_TVN_SELCHANGED = 0x2000 };
// Dialog end codes and message-box buttons as the system numbers them.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// Virtual key codes.
enum : int {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
    VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70,
};
enum : unsigned { UI_MOD_SHIFT = 1, UI_MOD_CTRL = 2, UI_MOD_ALT = 4 };

struct UiEvent {
    int message = 0;
    int64_t wparam = 0;
    int64_t lparam = 0;
};
inline int64_t MakeCommandParam(int id, int code) {
    return (int64_t(uint16_t(code)) << 16) | uint16_t(id);
}

struct UiKey {
    int vk = 0;
    int scan = 0;
    unsigned modifiers = 0;
    char32_t ch = 0;  // the character a key gives, 0 for none
};

struct UiTreeItem {
    std::string text;
    int parent = -1;  // index of the parent item, -1 at the root
};

class UiWindow {
public:
    explicit UiWindow(UiKind kind = UiKind::Window);
    virtual ~UiWindow();
    UiWindow(const UiWindow &) = delete;
    UiWindow &operator=(const UiWindow &) = delete;

    /// Makes the window a child of parent (null: a top-level window; rect in screen
    /// coordinates) and gives it a native peer. False when it exists already.
    bool Create(UiWindow *parent, int id, const UiRect &rect, const std::string &text = "",
                unsigned style = 0);
    /// A child control made and owned by this window.
    UiWindow *AddChild(UiKind kind, int id, const UiRect &rect, const std::string &text = "",
                       unsigned style = 0);
    void Destroy();
    bool Exists() const { return created_; }

    int Id() const { return id_; }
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
    UiRect ClientRect() const { return {0, 0, rect_.Width(), rect_.Height()}; }
    bool Visible() const { return visible_; }
    void Show(bool show);
    bool Enabled() const { return enabled_; }
    void Enable(bool enable);
    bool Minimised() const { return minimised_; }
    void SetMinimised(bool m) { minimised_ = m; }
    int Check() const { return check_; }
    void SetCheck(int check);
    int TextLimit() const { return limit_; }
    void SetTextLimit(int limit) { limit_ = limit; }
    uint32_t BackColour() const { return back_colour_; }
    void SetBackColour(uint32_t c) { back_colour_ = c; }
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
    // Tree items.
    const std::vector<UiTreeItem> &TreeItems() const { return tree_; }
    int AddTreeItem(const std::string &text, int parent = -1);
    int TreeSelection() const { return tree_selection_; }
    void SetTreeSelection(int index);

    /// The answer of this window to a message; the default answers registered handlers, else 0.
    virtual int64_t OnMessage(const UiEvent &event);
    /// The key filter: a top-level window (and each window between it and the focus) sees a
    /// key before the focused control; true takes the key.
    virtual bool PreTranslateKey(const UiKey &key);
    virtual bool IsFormDialog() const { return false; }
    void On(int message, std::function<int64_t(const UiEvent &)> handler);

    // Backend data.
    void *peer = nullptr;

protected:
    virtual void OnCreated() {}

private:
    friend class UiApp;
    void Detach();
    UiKind kind_;
    int id_ = 0;
    int handle_ = 0;
    unsigned style_ = 0;
    bool created_ = false;
    UiWindow *parent_ = nullptr;
    std::vector<UiWindow *> children_;
    std::vector<std::unique_ptr<UiWindow>> owned_;
    std::string text_;
    UiRect rect_;
    bool visible_ = true, enabled_ = true, minimised_ = false;
    int check_ = 0;
    int limit_ = 0;
    uint32_t back_colour_ = 0xFFFFFF;
    int icon_large_ = 0, icon_small_ = 0;
    std::vector<std::string> items_;
    std::vector<bool> selected_;
    std::vector<UiTreeItem> tree_;
    int tree_selection_ = -1;
    std::map<int, std::function<int64_t(const UiEvent &)>> handlers_;
};

/// What a back end tells of a window change.
enum class UiChange { Text, Rect, Visible, Enabled, Check, Items, Selection, Focus };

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
    bool ShiftDown() const { return shift_; }
    bool CtrlDown() const { return ctrl_; }
    bool InsertToggled() const { return insert_; }
    void SetModifiers(unsigned mods) { shift_ = mods & UI_MOD_SHIFT; ctrl_ = mods & UI_MOD_CTRL; }
    /// A button, check box or radio pressed: its state changes and its parent hears of it.
    void Click(UiWindow *control);

    // Clipboard.
    void SetClipboardText(const std::string &text) { clipboard_ = text; }
    const std::string &ClipboardText() const { return clipboard_; }

    // Message boxes: a test driver may answer them; else the back end shows them.
    int MessageBox(UiWindow *owner, const std::string &title, const std::string &text,
                   const UiBoxStyle &style);
    using BoxAnswerer = std::function<int(const UiShownBox &)>;
    void SetBoxAnswerer(BoxAnswerer answerer) { answerer_ = std::move(answerer); }
    const std::vector<UiShownBox> &ShownBoxes() const { return boxes_; }

    /// Answers for the next file or colour choosers (a test's; empty: cancelled; a colour as
    /// hexadecimal 00BBGGRR).
    void QueueChooserAnswer(const std::string &answer) { chooser_answers_.push_back(answer); }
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
    bool RunIdleHook() { return idle_ ? idle_() : false; }

    void Changed(UiWindow &w, UiChange what);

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
    bool shift_ = false, ctrl_ = false, insert_ = false, cancel_ = false;
    int busy_ = 0;
    std::string clipboard_;
    BoxAnswerer answerer_;
    std::vector<UiShownBox> boxes_;
    IdleHook idle_;
    std::deque<std::string> chooser_answers_;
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
