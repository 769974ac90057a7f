/*
 * Edits one line of Unicode text in a dialog, with either base direction, hexadecimal entry,
 * clipboard and input-method text. The text is kept as UTF-16 in logical order, and the caret and
 * both selection ends are indexes into it. Layout turns it into cells in screen positions, and
 * Redraw paints the cells that differ from those painted before. Typed, pasted and composed
 * characters meet in Insert, which applies the digits-only rule and the maximum. The caret is a
 * line drawn over the cells, so a change of text or selection hides it first, then redraws, then
 * shows it again.
 */
#include "client/controls/unicode_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "client/controls/frame_services.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/text/bidi.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"
#include "client/ui/painter.h"

namespace {

constexpr uint32_t kGreyCaretColour = Rgb(128, 128, 128);

// Characters above U+FFFF become two units, so they count twice towards lengths, positions and the
// maximum. U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D, its lower ten bits 0x200
// give DE00.
std::u16string ToUtf16(const std::string &s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        int length = 0;
        if (!Utf8DecodeChar(reinterpret_cast<const unsigned char *>(s.data()) + i, int(s.size() - i), cp, length) ||
            length <= 0) {
            // A byte that cannot be decoded becomes one replacement character and is stepped over
            // alone, so the loop moves on and the valid text after it is kept.
            cp = 0xFFFD;
            length = 1;
        }
        i += size_t(length);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string ToUtf8(const std::u16string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // A high half is joined only with a low half directly after it; the ++i in the sum
        // consumes that second unit. A half standing alone is passed to the encoder as it is.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        unsigned char bytes[4];
        int length = 0;
        Utf8EncodeChar(cp, bytes, length);
        out.append(reinterpret_cast<const char *>(bytes), size_t(length));
    }
    return out;
}

// Tested on shaped characters, which is why the presentation forms from FE80 count besides the
// plain letters from 0600.
bool ArabicBlock(char16_t c) { return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFE80 && c <= 0xFEFF); }

// The Japanese, simplified Chinese, Korean and traditional Chinese code pages, where one character
// may take two bytes. TypedByte waits for the second byte only under these.
bool DoubleByteCodePage(int cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

}  // namespace

// The initial text is cut to the maximum without a change note or any drawing. A negative maximum
// counts as 0, which leaves an edit that accepts nothing.
AUnicodeEdit::AUnicodeEdit(UiWindow *parent, int id, const char *initial_utf8, int max_length,
                           bool no_status, bool read_only)
    : CustomControl(parent, id), max_(std::max(max_length, 0)), read_only_(read_only), no_status_(no_status) {
    char value[8];
    ReadCommonSetting("Main", "CtrlShiftReverseScreen", "Y", value, sizeof value, 1, false);
    ctrl_shift_ = value[0] == 'Y' || value[0] == 'y';
    char layout[64];
    ReadCommonSetting("Main", "KeyboardLayout", "", layout, sizeof layout, 1, false);
    layout_setting_ = layout;
    text_ = initial_utf8 ? ToUtf16(initial_utf8) : std::u16string();
    if (int(text_.size()) > max_) text_.resize(size_t(max_));
    if (read_only_) back_colour_ = Rgb(192, 192, 192);
    // An input method's code page wins over the keyboard's. If both are 0, TypedByte takes bytes
    // as Latin-1.
    int ime = ReadImeCodePage();
    input_code_page_ = ime != 0 ? ime : KeyboardCodePage();
}

void AUnicodeEdit::ComputeTextRect() {
    UiRect c = ClientRect();
    text_rect_ = {c.left + 5, c.top + 1, c.right - 10, c.bottom - 1};
}

// The size includes the closing zero, and the result is the number of bytes without it. A cut
// inside a character moves back to its first byte: "é" is C3 A9, so a size of 2 leaves room for
// one byte, finds A9 to be a continuation and returns 0 with an empty string.
int AUnicodeEdit::GetTextUtf8(char *buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    std::string utf8 = ToUtf8(text_);
    // Whole characters only, stopping before the size.
    size_t n = std::min(utf8.size(), size_t(size - 1));
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, utf8.data(), n);
    buffer[n] = '\0';
    return int(n);
}

std::string AUnicodeEdit::TextUtf8() const { return ToUtf8(text_); }

int AUnicodeEdit::GetUtf8Length() const { return int(ToUtf8(text_).size()); }

// The buffer must hold the whole text and a closing zero. The text never exceeds the maximum, so
// MaxLength() + 1 units are enough.
void AUnicodeEdit::GetText(char16_t *buffer) const {
    std::copy(text_.begin(), text_.end(), buffer);
    buffer[text_.size()] = 0;
}

void AUnicodeEdit::SetTextUtf8(const char *utf8) {
    std::u16string t = utf8 ? ToUtf16(utf8) : std::u16string();
    if (int(t.size()) > max_) t.resize(size_t(max_));
    SetText(t);
}

// Cuts to the maximum but does not apply the digits-only rule, which is Insert's. The parent gets
// a change note here too, although no user typed.
void AUnicodeEdit::SetText(const std::u16string &text) {
    HideCaret();
    // The substring is a copy, so SetMaxLength may pass text_ itself.
    text_ = text.substr(0, size_t(max_));
    // A value set by the program: the caret at its end, the focus left where it is.
    caret_ = anchor_ = end_ = int(text_.size());
    Redraw();
    Notify();
    if (Exists()) Invalidate(ClientRect());
    ShowCaret();
}

void AUnicodeEdit::SetMaxLength(int max_length) {
    max_ = std::max(max_length, 0);
    if (int(text_.size()) > max_) SetText(text_);
}

// Takes only the first unit of the string and drops half-entered hexadecimal digits, while the
// mode itself stays on. The change note goes out even when Insert refuses the character.
void AUnicodeEdit::InsertCharacter(const char16_t *text) {
    if (!text || !*text) return;
    HideCaret();
    Insert(text[0]);
    hex_digits_.clear();
    Redraw();
    RefreshStatus();
    ShowCaret();
    Notify();
}

// Goes the way of a pressed Home key, so a held Shift extends the selection and a running mouse
// selection blocks the move.
void AUnicodeEdit::MoveToStart() {
    if (UiApp *app = CurrentUi()) app->Send(this, UI_KEYDOWN, VK_HOME, 0);
}

// An end that is negative or past the text means the end of the text: (2, -1) selects from
// position 2 onwards. The start may lie after the end, since the caret goes with the end and the
// anchor with the start.
void AUnicodeEdit::SetSelection(int start, int end) {
    int n = int(text_.size());
    HideCaret();
    anchor_ = std::clamp(start, 0, n);
    end_ = caret_ = (end < 0 || end > n) ? n : end;
    Redraw();
    ShowCaret();
}

// Returns false after a beep when the character is refused, which tells the loops of InsertText
// and Paste to stop. Drawing and change notes are left to the callers.
bool AUnicodeEdit::Insert(char16_t ch) {
    // Tested before the selection is deleted, so a refused character leaves the selected text in
    // place.
    if (digits_only_ && (ch < u'0' || ch > u'9')) {
        RefusedBeep();
        return false;
    }
    // Deleting first makes room under the maximum: with 5 allowed, "abcde" and 2 to 5 selected, X
    // gives "abX" instead of a beep.
    if (anchor_ != end_) DeleteSelection();
    if (int(text_.size()) >= max_) {
        RefusedBeep();
        return false;
    }
    text_.insert(size_t(caret_), 1, ch);
    ++caret_;
    anchor_ = end_ = caret_;
    return true;
}

void AUnicodeEdit::DeleteSelection() {
    int from = SelectionStart(), to = SelectionEnd();
    text_.erase(size_t(from), size_t(to - from));
    caret_ = anchor_ = end_ = from;
}

// Sends one change note for each character accepted, where Paste sends a single note at its end.
void AUnicodeEdit::InsertText(const std::u16string &text) {
    for (char16_t ch : text) {
        if (!Insert(ch)) break;
        Notify();
    }
}

void AUnicodeEdit::Notify() { NotifyChange(); }

// The layout named in the settings wins over the one the backend reports. Without a running UI no
// map applies.
KeyboardMap AUnicodeEdit::CurrentMap() const {
    if (!layout_setting_.empty()) return KeyboardMapForLayout(layout_setting_.c_str());
    UiApp *app = CurrentUi();
    return app ? KeyboardMapForLayout(app->Backend().KeyboardLayout().c_str()) : KeyboardMap::None;
}

// ---- Layout and drawing ----

void AUnicodeEdit::LayoutOnce() {
    // Shaping and reordering work on a copy, so text_ keeps the plain letters in logical order and
    // map leads from each cell back to its position there.
    std::u16string shaped = text_;
    ShapeArabic(shaped);
    std::u16string visual;
    std::vector<int> map, dirs;
    LogicalToVisualText(shaped, direction_ == 2, &visual, &map, &dirs);
    size_t n = text_.size();
    // Forces the three results to the length of the text, since the loop below indexes them by it.
    visual.resize(n, u' ');
    map.resize(n, 0);
    dirs.resize(n, 1);
    // With a right-to-left base the cells are laid out from the reading start as well, so
    // scrolling works alike in both directions. Layout mirrors them onto the screen afterwards.
    if (direction_ == 2) {
        std::reverse(visual.begin(), visual.end());
        std::reverse(map.begin(), map.end());
        std::reverse(dirs.begin(), dirs.end());
    }
    cells_.assign(n + 1, Cell{});
    UiPainter &painter = PainterOf(*this);
    stack_.Push();
    int x = 0;
    int from = SelectionStart(), to = SelectionEnd();
    for (size_t i = 0; i <= n; ++i) {
        Cell &c = cells_[i];
        int width = 3;
        if (i < n) {
            c.ch = visual[i];
            c.logical = map[i];
            c.direction = dirs[i] == 2 ? 2 : 1;
            stack_.SelectFont(&painter, "UnicodeEdit", "", c.ch, 0);
            UiSize size;
            GetTextExtentWithSpacer(&painter, &c.ch, 1, &size);
            // Joined Arabic letters touch: no gap after them.
            width = size.cx + (ArabicBlock(c.ch) ? 0 : 1);
        } else {
            // The extra cell after the text, 3 pixels wide, gives the caret a place behind the
            // last character. Its position n is never inside a selection.
            c.ch = 0;
            c.logical = int(n);
            c.direction = direction_;
        }
        c.left = x;
        c.right = x + width;
        x = c.right;
        c.selected = c.logical >= from && c.logical < to;
    }
    stack_.Pop(&painter);
    // The text may have become shorter since the last layout, so the scroll position is brought
    // back into range before it is used as an index.
    first_visible_ = std::clamp(first_visible_, 0, int(n));
    int shift = cells_[size_t(first_visible_)].left;
    int w = text_rect_.Width();
    int rightmost = -1;
    for (size_t i = 0; i <= n; ++i) {
        Cell &c = cells_[i];
        c.left -= shift;
        c.right -= shift;
        // Only a cell that fits entirely counts as visible. With cells 10 wide and first_visible_
        // 3 the shift is 30, so cell 2 lies at -10 to 0 and is hidden.
        c.visible = c.left >= 0 && c.right <= w;
        if (c.visible) rightmost = int(i);
    }
    // Stretching the last visible cell to the edge lets its background wipe what a longer text
    // left there, and lets a click in the empty space hit that cell.
    if (rightmost >= 0) cells_[size_t(rightmost)].right = w;
}

// With keep_caret_visible the view scrolls when the caret's cell or one of the four before it is
// hidden. Without it the scroll position stays, which HitTest needs to match what is on the
// screen.
void AUnicodeEdit::Layout(bool keep_caret_visible) {
    LayoutOnce();
    if (keep_caret_visible) {
        int c = 0;
        for (size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i].logical == caret_) c = int(i);
        bool hidden = false;
        for (int i = std::max(c - 4, 0); i <= c; ++i) hidden |= !cells_[size_t(i)].visible;
        if (hidden) {
            int w = text_rect_.Width(), n = int(text_.size());
            // For a width of 100, cells 10 wide, no scrolling yet and the caret in cell 15, which
            // ends at 160: the first cell starting beyond 60 is 7, and four more make 11 the first
            // visible one. Cell 15 then lies at 40 to 50.
            if (cells_[size_t(c)].right > w) {
                int i = 0;
                while (i <= n && cells_[size_t(i)].left <= cells_[size_t(c)].right - w) ++i;
                first_visible_ = std::min(i + 4, n);
            } else {
                first_visible_ = std::max(c - 4, 0);
            }
            // The cells still carry the old shift and visibility, so they are built again for the
            // new scroll position.
            LayoutOnce();
        }
    }
    // Mirroring has to come last, because LayoutOnce and the scrolling above measure from the
    // reading start. In a width of 100 a cell at 0 to 9 moves to 91 to 100.
    if (direction_ == 2) {
        int w = text_rect_.Width();
        for (Cell &c : cells_) {
            int left = w - c.right, right = w - c.left;
            c.left = left;
            c.right = right;
        }
    }
}

void AUnicodeEdit::Redraw() {
    if (!Exists()) return;
    Layout(true);
    UiPainter &painter = PainterOf(*this);
    stack_.Push();
    // drawn_ remembers the cells as last painted. New entries get the character FFFF so that they
    // differ from the cell to be drawn; after Paint has cleared the list this holds for the whole
    // line.
    if (drawn_.size() != cells_.size()) drawn_.resize(cells_.size(), Cell{char16_t(0xFFFF)});
    for (size_t i = 0; i < cells_.size(); ++i) {
        const Cell &c = cells_[i];
        Cell &d = drawn_[i];
        if (d.ch == c.ch && d.left == c.left && d.right == c.right && d.selected == c.selected) continue;
        // Recorded even when the cell is out of view. It is painted once scrolling brings it in,
        // because its left edge has changed by then.
        d = c;
        if (!c.visible) continue;
        UiRect r{text_rect_.left + c.left, text_rect_.top, text_rect_.left + c.right, text_rect_.bottom};
        painter.FillRect(r, c.selected ? sel_back_ : back_colour_);
        UiGdiObject colour;
        colour.kind = UiGdiObject::TextColour;
        colour.colour = c.selected ? sel_text_ : text_colour_;
        painter.Select(colour);
        char16_t ch = c.ch ? c.ch : u' ';
        stack_.SelectFont(&painter, "UnicodeEdit", "", ch, 0);
        TextOutWithSpacer(&painter, r.left, r.top, 0, &r, &ch, 1, nullptr);
    }
    stack_.Pop(&painter);
    if (UiApp *app = CurrentUi()) app->Backend().ShowDrawing(*this, text_rect_);
}

void AUnicodeEdit::Paint() {
    PainterOf(*this).FillRect(ClientRect(), back_colour_);
    // The fill has wiped the line, so the memory of painted cells must go too, or Redraw would
    // skip the unchanged ones and leave them blank.
    drawn_.clear();
    bool caret = caret_visible_;
    Redraw();
    if (caret) {
        // The fill removed the caret as well. The flag is cleared first so that it stays false if
        // ShowCaret finds nothing to draw.
        caret_visible_ = false;
        ShowCaret();
    }
}

void AUnicodeEdit::ShowCaret() {
    UiApp *app = CurrentUi();
    // Only the focused edit draws a caret, so callers may ask for it after a change without
    // checking the focus.
    if (!Exists() || !app || app->Focus() != this) return;
    const Cell *cell = nullptr;
    for (const Cell &c : cells_)
        if (c.logical == caret_) cell = &c;
    if (!cell || !cell->visible) {
        caret_x_ = -1;
        return;
    }
    // Left of a left-to-right cell, right of a right-to-left one.
    int x = cell->direction == 1 ? text_rect_.left + cell->left - 1 : text_rect_.left + cell->right + 1;
    int top = text_rect_.top + 2;
    PainterOf(*this).DrawLine(x, top, x, top + text_rect_.Height() - 4, grey_caret_ ? kGreyCaretColour : 0);
    caret_x_ = x;
    caret_visible_ = true;
    app->Backend().ShowDrawing(*this, {x, top, x + 1, top + text_rect_.Height() - 4});
}

// Needs caret_x_ from the last ShowCaret, so it comes before the text or the caret moves. The
// strip is invalidated because Redraw skips unchanged cells and would leave the line standing.
void AUnicodeEdit::HideCaret() {
    if (!caret_visible_ || !Exists()) return;
    caret_visible_ = false;
    Invalidate({caret_x_, text_rect_.top + 2, caret_x_ + 1, text_rect_.bottom - 2});
    caret_x_ = -1;
}

// Returns a logical position, not a cell index. A point beyond an edge gives the nearest cell
// hidden on that side; when a drag makes it the caret, Redraw scrolls it into view.
int AUnicodeEdit::HitTest(int x) {
    Layout(false);
    int w = text_rect_.Width();
    int rel = x - text_rect_.left;
    if (x > text_rect_.right) {
        const Cell *best = nullptr;
        for (const Cell &c : cells_)
            if (!c.visible && c.right > w && (!best || c.left < best->left)) best = &c;
        return best ? best->logical : int(text_.size());
    }
    if (x < text_rect_.left) {
        const Cell *best = nullptr;
        for (const Cell &c : cells_)
            if (!c.visible && c.left < 0 && (!best || c.right > best->right)) best = &c;
        return best ? best->logical : 0;
    }
    for (const Cell &c : cells_)
        if (c.visible && rel >= c.left && rel < c.right) return c.logical;
    // No cell lies under the point, so the caret's own position is returned and a drag stays where
    // it is.
    return caret_;
}

// ---- Status line, hexadecimal entry, typed characters ----

void AUnicodeEdit::RefreshStatus() {
    status_.clear();
    if (hex_mode_) {
        TextResources local;
        TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
        status_ = texts->GetControlText("UnicodeEdit", "Mode", "Unicode", "") + " " + hex_digits_;
    }
    // status_ is kept up to date even for an edit that must not write to the frame's status line.
    // Outside hexadecimal entry the text is empty, which clears that line.
    if (!no_status_) CurrentFrameServices().SetStatusText(status_);
}

// Collects four digits for one character: 0, 0, e, 9 give 00E9, which is é. The mode stays on
// afterwards, ready for the next four.
void AUnicodeEdit::HexCharacter(char32_t ch) {
    // Anything beyond ASCII becomes "?", which is no hexadecimal digit and so ends the mode; it
    // also keeps toupper and isxdigit within the range they accept.
    char up = ch < 128 ? char(std::toupper(int(ch))) : '?';
    hex_digits_ += up;
    if (!std::isxdigit(static_cast<unsigned char>(up))) {
        hex_mode_ = false;
        // The wrong character is already appended, so the message shows the whole entry, such as
        // "0G".
        std::string typed = hex_digits_;
        hex_digits_.clear();
        ShowMessage(this, "NonHexadecimalValue", "s", {typed});
        RefreshStatus();
        ShowCaret();
        return;
    }
    RefreshStatus();
    if (hex_digits_.size() < 4) return;
    long code = std::strtol(hex_digits_.c_str(), nullptr, 16);
    std::string digits = hex_digits_;
    hex_digits_.clear();
    // Control characters are reported and not inserted: 001F is 31. The digits are dropped but the
    // mode stays, so the user can try again.
    if (code < 32) {
        ShowMessage(this, "HexadecimalCtrlValue", "s", {digits});
        RefreshStatus();
        return;
    }
    HideCaret();
    Insert(char16_t(code));
    Redraw();
    RefreshStatus();
    ShowCaret();
    Notify();
}

// Gathers bytes until they make a character. A character from a keyboard map is complete already
// and is used as given, without the code page.
void AUnicodeEdit::TypedByte(unsigned char byte, bool from_map, char16_t mapped) {
    // At most 5 bytes are held: a sixth starts afresh instead of running past them.
    if (pending_count_ >= 5) pending_count_ = 0;
    pending_[pending_count_++] = byte;
    std::u16string made;
    if (from_map) {
        made = std::u16string(1, mapped);
    } else if (input_code_page_ == 0) {
        made = std::u16string(1, char16_t(byte));  // no code page applies: Latin-1
    } else {
        // Under code page 932 the byte 82 waits here; A0 then completes the pair and both convert
        // to U+3042.
        if (DoubleByteCodePage(input_code_page_) && pending_count_ == 1 && byte >= 0x81) return;  // lead byte
        char utf8[32];
        int n = CodePageToUtf8(input_code_page_, reinterpret_cast<const char *>(pending_), pending_count_, utf8,
                               sizeof utf8);
        // Bytes that convert to nothing stay pending and are tried again together with the next
        // one.
        if (n <= 0) return;
        made = ToUtf16(utf8);
    }
    pending_count_ = 0;
    HideCaret();
    InsertText(made);
    Redraw();
    ShowCaret();
}

void AUnicodeEdit::OnChar(char32_t ch) {
    if (!Parent() || mouse_selecting_) return;
    // Codes 3, 24 and 22 are Ctrl+C, Ctrl+X and Ctrl+V. They come before the read-only test so
    // that copying still works there; Cut and Paste check it themselves.
    if (ch == 3) return Copy();
    if (ch == 24) return Cut();
    if (ch == 22) return Paste();
    // The mark set by OnKey counts for one character only. It lets a mapped character above 255
    // pass by the input-method branch and go to TypedByte.
    bool from_map = map_char_;
    map_char_ = false;
    if (!from_map && ch < 32) return;
    if (read_only_) return;
    if (hex_mode_) return HexCharacter(ch);
    if (!from_map && ch >= 256) {
        // A character beyond one byte comes from an input method.
        HideCaret();
        std::u16string text;
        if (ch >= 0x10000) {
            text += char16_t(0xD800 + ((ch - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            text += char16_t(ch);
        }
        InsertText(text);
        Redraw();
        ShowCaret();
        return;
    }
    TypedByte(static_cast<unsigned char>(ch & 0xFF), from_map, char16_t(ch));
}

// ---- Clipboard ----

void AUnicodeEdit::Copy() {
    if (anchor_ == end_) {
        RefusedBeep();
        return;
    }
    if (UiApp *app = CurrentUi())
        app->SetClipboardText(ToUtf8(text_.substr(size_t(SelectionStart()), size_t(SelectionEnd() - SelectionStart()))));
}

void AUnicodeEdit::Cut() {
    if (anchor_ == end_) {
        RefusedBeep();
        return;
    }
    Copy();
    // In a read-only edit, cutting ends as a copy.
    if (read_only_) return;
    HideCaret();
    DeleteSelection();
    Redraw();
    ShowCaret();
    Notify();
}

// Insert replaces the selection with the first accepted character. In a digits-only edit holding
// "123", pasting "45x6" at the end gives "12345": the x stops the rest.
void AUnicodeEdit::Paste() {
    UiApp *app = CurrentUi();
    if (read_only_ || !app || app->ClipboardText().empty()) return;
    HideCaret();
    // Up to the first character refused (a full edit refuses them all).
    for (char16_t ch : ToUtf16(app->ClipboardText()))
        if (!Insert(ch)) break;
    Redraw();
    ShowCaret();
    Notify();
}

// ---- Keys, focus and messages ----

bool AUnicodeEdit::OnKey(int vk, int scan) {
    UiApp *app = CurrentUi();
    if (!Parent() || !app) return false;
    // Both marks are reset on each key, so a mark left by a key that made no character cannot
    // affect the next one.
    map_char_ = false;
    swallow_char_ = false;
    KeyboardMap map = CurrentMap();
    // The built-in map works from the scan code and types its character at once. The toolkit's own
    // character for the same key arrives later as UI_CHAR and is dropped there, or the key would
    // type twice.
    if (char16_t mapped = MapKey(map, scan, app->ShiftDown(), app->CapsLockOn(), app->AltGrDown())) {
        map_char_ = true;
        swallow_char_ = true;  // the character the key makes besides
        OnChar(mapped);
        return true;
    }
    if (mouse_selecting_) return true;  // keys wait while the mouse selects
    // Any unmapped key that arrives with both held switches the base direction, including the
    // second modifier itself. The cells change places, so the whole edit is repainted.
    if (ctrl_shift_ && app->ShiftDown() && app->CtrlDown()) {
        direction_ = direction_ == 1 ? 2 : 1;
        HideCaret();
        Invalidate(ClientRect());
        app->Paint(this);
        ShowCaret();
        return true;
    }
    if (vk >= 'A' && vk <= 'Z') return false;
    // The arrows follow the screen: in right-to-left text Left moves towards the end, which is
    // what the code for Right does below.
    if (direction_ == 2 && (vk == VK_LEFT || vk == VK_RIGHT)) vk = vk == VK_LEFT ? VK_RIGHT : VK_LEFT;
    int n = int(text_.size());
    bool shift = app->ShiftDown();
    switch (vk) {
    case VK_BACK:
    case VK_DELETE:
        HideCaret();
        if (!read_only_) {
            if (anchor_ != end_) DeleteSelection();
            else if (vk == VK_BACK && caret_ > 0) text_.erase(size_t(--caret_), 1);
            else if (vk == VK_DELETE && caret_ < n) text_.erase(size_t(caret_), 1);
            anchor_ = end_ = caret_;
            // Sent even when there was nothing to delete, such as Backspace at the start of the
            // text.
            Notify();
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
        HideCaret();
        if (vk == VK_LEFT && caret_ > 0) --caret_;
        else if (vk == VK_RIGHT && caret_ < n) ++caret_;
        else if (vk == VK_RIGHT && caret_ == n && anchor_ != end_ && !shift) anchor_ = end_ = caret_;
        else if (vk == VK_HOME) caret_ = 0;
        else if (vk == VK_END) caret_ = n;
        // The moving end goes with the caret and Shift leaves the anchor behind: from 2 in a text
        // of 5, Shift+End selects 2 to 5.
        end_ = caret_;
        if (!shift) anchor_ = caret_;
        break;
    case kVkF11:
        HideCaret();
        hex_mode_ = !hex_mode_;
        // Half-entered digits are dropped whether the mode is switched on or off.
        hex_digits_.clear();
        RefreshStatus();
        break;
    default:
        return false;
    }
    Redraw();
    ShowCaret();
    return true;
}

void AUnicodeEdit::OnFocus(bool gained, int other) {
    UiApp *app = CurrentUi();
    if (!app) return;
    if (gained) {
        // Entering selects the whole text, the caret at its end.
        anchor_ = 0;
        caret_ = end_ = int(text_.size());
        Redraw();
        ShowCaret();
        RefreshStatus();
        if (Parent()) app->Send(Parent(), kMsgUnicodeFocus, Handle(), 0);
        return;
    }
    // Leaving ends a mouse selection and drops the marked range, but hexadecimal entry and its
    // digits are kept; RefreshStatus shows them again on return.
    mouse_selecting_ = false;
    HideCaret();
    anchor_ = end_ = caret_;
    Redraw();
    if (!no_status_) CurrentFrameServices().SetStatusText("");
    status_.clear();
    // The parent is told with 0 only when the focus goes to another child of the same parent, not
    // when it goes elsewhere.
    UiWindow *to = app->FromHandle(other);
    if (Parent() && to && to->Parent() == Parent()) app->Send(Parent(), kMsgUnicodeFocus, 0, 0);
}

int64_t AUnicodeEdit::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    switch (event.message) {
    case UI_PAINT:
        Paint();
        return 0;
    case UI_SIZE: {
        UiRect c = ClientRect();
        text_rect_ = {c.left + 5, c.top + 1, c.right - 5, c.bottom - 1};
        HideCaret();
        Invalidate(ClientRect());
        ShowCaret();
        return 0;
    }
    case UI_KEYDOWN:
        return OnKey(int(event.wparam), int(event.lparam)) ? 1 : 0;
    case UI_CHAR:
        if (swallow_char_) {
            swallow_char_ = false;
            return 1;
        }
        OnChar(char32_t(event.wparam));
        return 1;
    case UI_SETFOCUS:
        OnFocus(true, int(event.wparam));
        return 0;
    case UI_KILLFOCUS:
        OnFocus(false, int(event.wparam));
        return 0;
    case UI_LBUTTONDOWN:
        if (!app) return 0;
        // The first click only brings the focus; it takes another click to place the caret or
        // start a drag.
        if (app->Focus() != this) {
            app->SetFocus(this);  // which selects everything
        } else {
            mouse_selecting_ = true;
            HideCaret();
            // The x position is the signed low half of the parameter. A drag to 3 pixels left of
            // the edit arrives as 65533 and must become -3, or HitTest would look beyond the right
            // edge.
            caret_ = anchor_ = end_ = HitTest(int(int16_t(event.lparam & 0xFFFF)));
            Redraw();
            ShowCaret();
        }
        return 0;
    case UI_MOUSEMOVE: {
        if (!mouse_selecting_) return 0;
        // The end follows the pointer, the anchor stays; beyond an edge the text scrolls.
        int at = HitTest(int(int16_t(event.lparam & 0xFFFF)));
        // Redraws only when the pointer has reached another position, not on every movement within
        // one cell.
        if (at != caret_) {
            HideCaret();
            caret_ = end_ = at;
            Redraw();
            ShowCaret();
        }
        return 0;
    }
    case UI_LBUTTONUP:
        mouse_selecting_ = false;
        return 0;
    case UI_LBUTTONDBLCLK:
        HideCaret();
        anchor_ = 0;
        caret_ = end_ = int(text_.size());
        Redraw();
        ShowCaret();
        return 0;
    // The composed text arrives as a whole and bypasses OnChar, so hexadecimal entry and pending
    // bytes are not involved.
    case UI_IME_COMPOSITION:
        if (!Parent() || read_only_ || !app) return 0;
        HideCaret();
        InsertText(ToUtf16(app->ComposedText()));
        Redraw();
        ShowCaret();
        return 1;
    case UI_COMMAND: {
        int id = int(event.wparam & 0xFFFF);
        if (id == kIdEditCopy) Copy();
        else if (id == kIdEditCut) Cut();
        else if (id == kIdEditPaste) Paste();
        else break;
        return 1;
    }
    case kMsgGreyCaret:
        if (event.wparam == 1 && !grey_caret_) {
            HideCaret();
            grey_caret_ = true;
            ShowCaret();
        } else if (event.wparam == 0 && grey_caret_) {
            HideCaret();
            grey_caret_ = false;
        }
        return 1;
    case UI_ENABLE:
        return 0;
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}
