// The base of the controls that draw themselves (template kind "Custom"): the masked, date,
// time and number edits and the tab control. It carries what the caret-drawing edits share:
// the screen font through a DcObjectStack, the text line's geometry, white or grey painting,
// the drawn caret blinking with timer 1, the click rule, the keys that fall through and the
// change notification to the owner.
#pragma once

#include <cstdint>
#include <string>

#include "client/text/fonts.h"
#include "client/ui/ui.h"

constexpr int kMsgUserChanged = 1344;     // to the owner after a change by the user: (id, 0)
constexpr int kNotifyValueConfirmed = 1135;
constexpr int kCaretTimer = 1;
constexpr int kCaretPeriodMs = 500;
constexpr int kVkF4 = 0x73, kVkF12 = 0x7B;
constexpr uint32_t kWhite = 0xFFFFFF, kLightGrey = 0xC0C0C0;

constexpr uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16);
}
/// An 11-character colour text "rrr,ggg,bbb" (three 3-digit decimal numbers); false for any
/// other form.
bool ParseColourText(const char *text, uint32_t *colour);
/// The system beep of a refused key.
void RefusedBeep();

class CustomControl : public UiWindow {
public:
    /// No id (dynamic creation).
    CustomControl() : UiWindow(UiKind::Custom) {}
    /// The id is kept; the window comes from the template item with that id.
    CustomControl(UiWindow *parent, int id) : UiWindow(UiKind::Custom), control_id_(id), owner_(parent) {}
    /// Creates a visible child window at (x, y), width by height, in parent coordinates.
    CustomControl(UiWindow *parent, int id, const std::string &text, int x, int y, int width, int height);

    virtual const char *GetWindowClassName() const { return "Custom"; }
    /// The template loader makes the "Custom" items of a template as the controls the screen
    /// registered for them (a bare self-drawn window otherwise), and the control table knows
    /// the kinds of the date, number and time fields. Called once by the start-up.
    static bool RegisterWindowClass();
    /// The "Custom" items are made as plain windows again.
    static void UnregisterWindowClass();
    static bool WindowClassRegistered();

    int ControlId() const { return control_id_; }
    /// The window notifications go to: the owner given, else the parent.
    UiWindow *Owner() const { return owner_ ? owner_ : Parent(); }

    /// Stores the flag and repaints at once in the matching background.
    virtual void SetGreyed(bool greyed);
    bool Greyed() const { return greyed_; }
    bool CaretShown() const { return caret_shown_; }

    int64_t OnMessage(const UiEvent &event) override;

    // ---- Measures of the caret-drawing edits (the "WindowControls" font) ----
    /// Top T and bottom B of the text line.
    void TextLine(int *top, int *bottom);
    /// Width of the first count characters of the display text.
    int PrefixWidth(int count);
    /// The text position of a click at client x (before the character under it).
    int PositionAt(int x);

protected:
    /// Set by the caret-drawing edits: the caret, the keys, the characters and clicks.
    bool caret_edit_ = false;
    virtual std::string DisplayText() const { return Text(); }
    /// Where the caret stands in the display text.
    virtual int CaretPosition() const { return 0; }
    /// An editing key; false lets it go to the default processing.
    virtual bool OnEditKey(int /*vk*/) { return false; }
    /// A printable character offered to the insert rule (not while greyed).
    virtual void OnInsertChar(char32_t /*ch*/) {}
    /// Maps a clicked text position to the control's caret model.
    virtual void OnClickPosition(int /*position*/) {}
    virtual void OnFocusGained() {}
    virtual void Paint();

    void DrawCaret();
    void EraseCaret();
    /// The text area drawn again (after a change of the text).
    void RefreshText();
    /// 768 to the owner, then 1344 (id, 0).
    void NotifyChange();
    /// The display text becomes the window's text (what a reader of the window sees).
    void ShowDisplayText();

    int control_id_ = -1;
    UiWindow *owner_ = nullptr;
    bool greyed_ = false;
    bool caret_shown_ = false;
    DcObjectStack stack_;
};
