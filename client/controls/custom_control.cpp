/*
 * Paints the self-drawn controls, blinks their caret and turns focus, key, character and mouse
 * messages into calls of the virtual hooks that derived edits override. Painting and enabling work
 * for every control here, the rest only when caret_edit_ is set. The timer flips caret_shown_:
 * DrawCaret strokes the caret and sets it, while EraseCaret clears it and invalidates the area so
 * that the next Paint removes the strokes. TextLine and PrefixWidth supply the geometry shared by
 * text, caret and clicks.
 */
#include "client/controls/custom_control.h"

#include <algorithm>
#include <cctype>

#include "client/controls/control_table.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/menu.h"
#include "client/ui/painter.h"

void RegisterEditKinds();

namespace {

bool g_registered = false;

// The byte length of the first count UTF-8 characters of s.
size_t PrefixBytes(const std::string &s, int count) {
    size_t i = 0;
    for (int n = 0; i < s.size() && n < count; ++n) {
        // Steps over a lead byte, then over its continuation bytes (10xxxxxx). For the bytes 61 C3
        // A9, "a" and an accented e, a count of 1 gives 1 and a count of 2 gives 3; a larger count
        // stops at the end of the text.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

int CharCount(const std::string &s) {
    int n = 0;
    // Counts the bytes that are not continuation bytes, so 61 C3 A9 counts as 2 characters.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

// "255,128,000" gives 0x0080FF, with red in the lowest byte. "255,128,0" is refused because each
// number needs its three digits. The output is written only on success.
bool ParseColourText(const char *text, uint32_t *colour) {
    if (!text) return false;
    std::string t = text;
    if (t.size() != 11 || t[3] != ',' || t[7] != ',') return false;
    int part[3];
    for (int k = 0; k < 3; ++k) {
        int v = 0;
        for (int j = 0; j < 3; ++j) {
            char c = t[size_t(k * 4 + j)];
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            v = v * 10 + (c - '0');
        }
        // Rgb keeps just the low 8 bits, so without this test 256 would turn into 0.
        if (v > 255) return false;
        part[k] = v;
    }
    *colour = Rgb(part[0], part[1], part[2]);
    return true;
}

void RefusedBeep() {
    if (UiApp *app = CurrentUi()) app->Backend().Beep(0);
}

CustomControl::CustomControl(UiWindow *parent, int id, const std::string &text, int x, int y,
                             int width, int height)
    : UiWindow(UiKind::Custom), control_id_(id), owner_(parent) {
    // Virtual calls made while this constructor runs reach this class's versions, so a derived
    // control's overrides do not see messages sent during creation.
    Create(parent, id, {x, y, x + width, y + height}, text, 0);
}

bool CustomControl::RegisterWindowClass() {
    RegisterControlFactory(UiKind::Custom, [](const UiTemplateItem &item) -> std::unique_ptr<UiWindow> {
        if (auto bound = TakeBoundObject(item)) return bound;
        return std::make_unique<CustomControl>();
    });
    RegisterEditKinds();
    g_registered = true;
    return true;
}

void CustomControl::UnregisterWindowClass() {
    UnregisterControlFactory(UiKind::Custom);

    g_registered = false;
}

bool CustomControl::WindowClassRegistered() { return g_registered; }

void CustomControl::SetGreyed(bool greyed) {
    // Stored even before the window exists, so that its first painting already has the right
    // background.
    greyed_ = greyed;
    if (!Exists()) return;
    Invalidate(ClientRect());
    if (UiApp *app = CurrentUi()) app->Paint(this);
    if (UiApp *app = CurrentUi()) app->Backend().ShowDrawing(*this, ClientRect());
}

// Centres the line and keeps it inside a one-pixel border. A 14-pixel font in a 24-pixel control
// gives top (24 - 14 - 2) / 2 = 4 and bottom 18; a 24-pixel font in a 20-pixel control gives 1 and
// 19.
void CustomControl::TextLine(int *top, int *bottom) {
    UiPainter &painter = PainterOf(*this);
    stack_.Push();
    stack_.SelectFont(&painter, "WindowControls", "", 0, 0);
    int h = painter.LineHeight();
    stack_.Pop(&painter);
    int height = Rect().Height();
    *top = h < height - 2 ? (height - h - 2) / 2 : 1;
    *bottom = *top + std::min(h, height - 2);
}

int CustomControl::PrefixWidth(int count) {
    UiPainter &painter = PainterOf(*this);
    stack_.Push();
    stack_.SelectFont(&painter, "WindowControls", "", 0, 0);
    std::string text = DisplayText();
    int w = painter.TextWidth(text.substr(0, PrefixBytes(text, count)));
    stack_.Pop(&painter);
    return w;
}

int CustomControl::PositionAt(int x) {
    // Paint starts the text at x = 5. With prefix widths 8, 16 and 24, a click at 17 has target
    // 12: 8 is too small and 16 reaches it, so the answer is 1. A click past the last character
    // answers the character count.
    int target = x - 5;
    std::string text = DisplayText();
    int n = CharCount(text);
    for (int i = 0; i < n; ++i)
        if (PrefixWidth(i + 1) >= target) return i;
    return n;
}

void CustomControl::Paint() {
    UiPainter &painter = PainterOf(*this);
    stack_.Push();
    stack_.SelectFont(&painter, "WindowControls", "", 0, 0);
    uint32_t back = greyed_ ? kLightGrey : kWhite;
    painter.FillRect(ClientRect(), back);
    if (caret_edit_) {
        int top, bottom;
        TextLine(&top, &bottom);
        painter.DrawText(5, top, DisplayText());
    }
    stack_.Pop(&painter);
    // GTK paints the whole part again: the caret is drawn from its state.
    if (caret_edit_ && caret_shown_) {
        caret_shown_ = false;
        DrawCaret();
    }
}

void CustomControl::DrawCaret() {
    if (!Exists()) return;
    int top, bottom;
    TextLine(&top, &bottom);
    // The stem stands at x + 6, one pixel past the end of the prefix, as the text itself starts at
    // 5. The other strokes form a small arrowhead to the right of its foot.
    int x = PrefixWidth(CaretPosition());
    UiPainter &painter = PainterOf(*this);
    const uint32_t pen = 0;
    painter.DrawLine(x + 6, top + 1, x + 6, bottom - 1, pen);
    painter.DrawLine(x + 6, bottom - 1, x + 9, bottom - 3, pen);
    painter.DrawLine(x + 9, bottom - 3, x + 6, bottom - 4, pen);
    painter.DrawLine(x + 6, bottom - 1, x + 8, bottom - 3, pen);
    painter.DrawLine(x + 8, bottom - 3, x + 6, bottom - 4, pen);
    caret_shown_ = true;
    if (UiApp *app = CurrentUi()) app->Backend().ShowDrawing(*this, {x + 5, 1, x + 10, Rect().Height() - 1});
}

// Finds the strokes from the present text and caret position, so call it before either changes.
// Its rectangle matches the one DrawCaret shows; a wider caret needs both enlarged.
void CustomControl::EraseCaret() {
    if (!Exists()) return;
    int x = PrefixWidth(CaretPosition());
    // Cleared before the repaint is asked for, since Paint draws the caret again while the flag is
    // set.
    caret_shown_ = false;
    Invalidate({x + 5, 1, x + 10, Rect().Height() - 1});
}

void CustomControl::RefreshText() {
    if (!Exists()) return;
    Invalidate({5, 1, Rect().Width() - 5, Rect().Height() - 1});
}

void CustomControl::ShowDisplayText() {
    std::string text = DisplayText();
    // Calls the base SetText directly, bypassing any override in a derived control, and only when
    // the text differs.
    if (text != Text()) UiWindow::SetText(text);
}

void CustomControl::NotifyChange() {
    UiWindow *owner = Owner();
    UiApp *app = CurrentUi();
    if (!owner || !app) return;
    // The owner may destroy this control while handling the first notification. The handle is kept
    // beforehand, and the second message goes out only if it still names a window.
    int handle = Handle();
    SendControlNotification(owner, this, UI_EN_CHANGE);
    if (app->FromHandle(handle)) app->Send(owner, kMsgUserChanged, control_id_, 0);
}

int64_t CustomControl::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    switch (event.message) {
    case UI_PAINT:
        Paint();
        return 0;
    case UI_ENABLE:
        // The greyed look follows the enabled state.
        SetGreyed(event.wparam == 0);
        // No return here: the base class gets the message as well.
        break;
    default:
        break;
    }
    if (!caret_edit_ || !app) return UiWindow::OnMessage(event);
    switch (event.message) {
    case UI_SETFOCUS:
        // Nothing is drawn at this point, so unless a click or OnFocusGained shows the caret it
        // first appears at the timer's first tick, after 500 ms.
        app->SetTimer(this, kCaretTimer, kCaretPeriodMs);
        OnFocusGained();
        return 0;
    case UI_KILLFOCUS:
        app->KillTimer(this, kCaretTimer);
        EraseCaret();
        return 0;
    case UI_TIMER:
        if (event.wparam != kCaretTimer) break;
        if (caret_shown_) EraseCaret();
        else DrawCaret();
        return 0;
    case UI_KEYDOWN: {
        int vk = int(event.wparam);
        // Letter keys are not editing keys: they go on to become characters.
        if (vk >= 'A' && vk <= 'Z') return 0;
        return OnEditKey(vk) ? 1 : 0;
    }
    case UI_CHAR: {
        int64_t ch = event.wparam;
        // Control characters such as 8 (backspace) stop here; editing keys arrive through
        // UI_KEYDOWN. While greyed, a printable character is still answered with 1 but not
        // inserted.
        if (ch < 32 || ch >= 256) return 0;
        if (!greyed_) OnInsertChar(char32_t(ch));
        return 1;
    }
    case UI_LBUTTONDOWN: {
        int x = int(event.lparam & 0xFFFF);
        int handle = Handle();
        app->SetFocus(this);
        // Moving the focus runs other windows' handlers, which may destroy this control, so its
        // members are used again only if the handle is still known.
        if (!app->FromHandle(handle)) return 0;
        // The old caret is erased before OnClickPosition moves the position; in the other order
        // the wrong area would be invalidated and the old strokes would stay.
        EraseCaret();
        OnClickPosition(PositionAt(x));
        DrawCaret();
        return 0;
    }
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}
