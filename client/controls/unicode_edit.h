// The single-line entry of text in any script: UTF-16 inside, UTF-8 outside; every character
// drawn in its own cell with a font of its own, Arabic shaped, mixed directions in visual
// order; Ctrl+Shift switches the base direction, F11 takes a character as four hexadecimal
// digits, built-in Armenian and Northern Sami maps, input methods, selection by mouse and
// Shift keys, and the clipboard.
#pragma once

#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/keyboard_maps.h"

constexpr int kMsgUnicodeFocus = 1349;  // to the parent: (control, 0) on focus, (0, 0) on leaving
constexpr int kMsgGreyCaret = 1352;     // from the host: 1 grey caret, 0 solid
constexpr int kIdEditCopy = 57634, kIdEditCut = 57635, kIdEditPaste = 57637;
constexpr int kVkF11 = 0x7A;

class AUnicodeEdit : public CustomControl {
public:
    struct Cell {
        char16_t ch = 0;  // 0 for the end cell
        int logical = 0;
        int direction = 1;  // 1 left to right, 2 right to left
        int left = 0, right = 0;
        bool selected = false, visible = false;
    };

    AUnicodeEdit() : AUnicodeEdit(nullptr, -1, nullptr, 0) {}
    /// No window yet; the initial text (UTF-8, null for none) cut at the maximum length.
    AUnicodeEdit(UiWindow *parent, int id, const char *initial_utf8, int max_length,
                 bool no_status = false, bool read_only = false);

    /// The control table's set-up: the text rectangle is the client area less 5 pixels left,
    /// 10 right and 1 above and below (5 and 5 after a resize).
    void ComputeTextRect();
    int GetTextUtf8(char *buffer, int size) const;
    std::string TextUtf8() const;
    int GetUtf8Length() const;
    void GetText(char16_t *buffer) const;
    const std::u16string &Text16() const { return text_; }
    void SetTextUtf8(const char *utf8);
    /// Replaces the text; the caret goes to its end. The focus stays where it is.
    void SetText(const std::u16string &text);
    /// A new maximum length; a longer text is cut to it.
    void SetMaxLength(int max_length);
    /// Every character but 0 to 9 is refused (a beep), typed, pasted or composed; the text the
    /// program sets is taken as it is.
    void SetDigitsOnly(bool on) { digits_only_ = on; }
    bool DigitsOnly() const { return digits_only_; }
    /// The first character of the text inserted at the caret.
    void InsertCharacter(const char16_t *text);
    void MoveToStart();
    /// Anchor at start, caret and end at end (-1 or beyond: the length).
    void SetSelection(int start, int end);

    int Caret() const { return caret_; }
    int SelectionStart() const { return std::min(anchor_, end_); }
    int SelectionEnd() const { return std::max(anchor_, end_); }
    int BaseDirection() const { return direction_; }
    int MaxLength() const { return max_; }
    bool HexEntry() const { return hex_mode_; }
    const std::string &StatusLine() const { return status_; }
    bool GreyCaret() const { return grey_caret_; }
    bool MouseSelecting() const { return mouse_selecting_; }
    /// The cells as last laid out (visual order, end cell included).
    const std::vector<Cell> &Cells() const { return cells_; }
    const UiRect &TextRect() const { return text_rect_; }
    /// The caret's x in client pixels, -1 when it is not shown.
    int CaretX() const { return caret_x_; }
    /// The logical position the client x gives.
    int HitTest(int x);
    /// Lays the text out (with the caret kept visible when asked).
    void Layout(bool keep_caret_visible);

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void Paint() override;
    /// The text rectangle from the window's first size: an edit made without the control
    /// table's set-up step draws its text too.
    void OnCreated() override { ComputeTextRect(); }

private:
    bool Insert(char16_t ch);  // rule 1: false (a beep) when full
    void DeleteSelection();
    void Redraw();
    void ShowCaret();
    void HideCaret();
    void Notify();
    void RefreshStatus();
    void HexCharacter(char32_t ch);
    void TypedByte(unsigned char byte, bool from_map, char16_t mapped);
    void InsertText(const std::u16string &text);  // until one is refused, notified after each
    void Copy();
    void Cut();
    void Paste();
    bool OnKey(int vk, int scan);
    void OnChar(char32_t ch);
    void OnFocus(bool gained, int other);
    void LayoutOnce();
    KeyboardMap CurrentMap() const;

    std::u16string text_;
    int max_;
    int caret_ = 0, anchor_ = 0, end_ = 0;
    int direction_ = 1;
    bool read_only_, no_status_;
    bool digits_only_ = false;
    uint32_t text_colour_ = 0, back_colour_ = kWhite, sel_text_ = kWhite, sel_back_ = Rgb(0, 0, 128);
    bool hex_mode_ = false;
    std::string hex_digits_;
    bool ctrl_shift_ = true;
    bool grey_caret_ = false, caret_visible_ = false;
    bool map_char_ = false, swallow_char_ = false;
    bool mouse_selecting_ = false;  // the left button drags a selection
    unsigned char pending_[5] = {};
    int pending_count_ = 0;
    int input_code_page_ = 0;
    UiRect text_rect_;
    int first_visible_ = 0;
    std::vector<Cell> cells_, drawn_;
    std::string status_;
    std::string layout_setting_;  // [Main] KeyboardLayout, read once
    int caret_x_ = -1;
};
