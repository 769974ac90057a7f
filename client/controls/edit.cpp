/*
 * Implements the dialogs' text edit with its long-text popup button, plus one variant that reports
 * Enter and one with a mail button. Typed and pasted text passes through OnChar or OnPaste, which
 * apply the byte limit, insert, and let AfterChange validate and tell the owner. Text from the
 * program goes through SetText, which shows it by way of the display code page and keeps the
 * original in stored_. ApplyAutoInput picks how codes are rewritten: mode 1 during typing, modes 2
 * to 4 in RunAutoInput. SetupControl needs an existing window with a parent, since the buttons are
 * siblings that the edit must move, show and enable itself.
 */
#include "client/controls/edit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "client/controls/control_table.h"
#include "client/controls/frame_services.h"
#include "client/controls/long_text.h"
#include "client/controls/request_fields.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/requests/common_requests.h"
#include "client/text/bidi.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/ui/backend.h"
#include "client/ui/menu.h"
#include "client/ui/placement.h"
#include "client/ui/resources.h"

namespace {

constexpr int kPopupBorder = 1;  // the popup's thin border
// The button's own message: the closed popup may go now.
constexpr int kMsgDestroyClosedPopup = 0x8001;

void Beep() {
    if (UiApp *app = CurrentUi()) app->Backend().Beep(0);
}

// Length of a UTF-8 character by its first byte. A stray continuation byte counts as 1, so loops
// over malformed text still advance.
size_t SequenceLength(unsigned char b) { return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

// The text cut to at most n bytes, never inside a character.
std::string CutBytes(const std::string &s, size_t n) {
    // When the byte at the cut is a continuation byte, the cut moves back to the start of its
    // character. "aé" is 3 bytes; cut to 2 it becomes "a", not "a" and half a letter.
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

size_t CharCount(const std::string &s) {
    size_t n = 0;
    // Continuation bytes are skipped, so "é1" counts as 2 although it has 3 bytes.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The part [offset, offset + length) of the value in bytes; empty when it is shorter.
std::string Part(const std::string &value, int offset, int length) {
    if (offset < 0 || size_t(offset) >= value.size() || length <= 0) return "";
    return value.substr(size_t(offset), size_t(length));
}

// The window's rectangle on the screen: its place added up through its parents.
UiRect ScreenRect(const UiWindow *w) {
    // Each rectangle is relative to its parent: a child at 10 in a window at 200 ends up at 210.
    UiRect r = w->Rect();
    for (const UiWindow *p = w->Parent(); p; p = p->Parent()) {
        r.left += p->Rect().left;
        r.right += p->Rect().left;
        r.top += p->Rect().top;
        r.bottom += p->Rect().top;
    }
    return r;
}

bool RightToLeft() {
    LanguageTable *languages = CurrentLanguageTable();
    return languages && languages->Direction() == 'R';
}

MailerDialogHook &MailerHook() {
    // Being local, the hook is constructed on first use, so it can be set even while other static
    // objects are still being initialised.
    static MailerDialogHook hook;
    return hook;
}

}  // namespace

// One hook serves all mail edits, and a later call replaces the earlier one. While it is empty,
// OpenMailer writes a line to stderr instead.
void SetMailerDialogHook(MailerDialogHook hook) { MailerHook() = std::move(hook); }

// ---- LongTextButton ----

LongTextButton::LongTextButton(UiWindow *parent, VembaEdit *edit, int max_length)
    : UiWindow(UiKind::Button), parent_(parent), edit_(edit), max_length_(max_length) {
    for (int i = 0; i < 4; ++i) files_.push_back(BitmapPath(kLongTextBitmap + i));
}

LongTextButton::~LongTextButton() {
    // The popup holds pointers to buffer_ and to this button, so it must go before either of them.
    popup_.reset();
    closed_.reset();
    Destroy();
}

void LongTextButton::OpenPopup(const UiRect &screen) {
    if (!edit_) return;
    std::string text;
    edit_->GetWindowTextString(&text);
    // The popup works on this copy, so the edit keeps its own text until the popup is accepted.
    buffer_ = max_length_ > 0 ? CutBytes(text, size_t(max_length_)) : text;
    ClosePopup();
    // A popup that was still open has just been parked in closed_ and is destroyed at once. Its
    // posted message still arrives later, and resetting an empty closed_ then does no harm.
    closed_.reset();
    popup_ = std::make_unique<LongTextPopup>(parent_, screen.left, screen.top, screen.right,
                                            screen.bottom, nullptr, max_length_ > 0 ? max_length_ : -1,
                                            read_only_ ? 1 : 0, &buffer_, this);
    popup_open_ = popup_->ShowModeless(parent_);
    if (popup_open_) {
        if (UiApp *app = CurrentUi()) app->SetFocus(&popup_->Edit());
    }
}

void LongTextButton::OnReflectedClick() {
    if (edit_) edit_->OpenLongText();
}

void LongTextButton::ClosePopup() {
    if (!popup_) return;
    popup_open_ = false;
    // The popup may be inside its own handlers (a native key's among them): it is hidden now
    // and its window and object go once the queue reaches the button.
    popup_->Show(false);
    // Ownership moves before the message is posted, so popup_ is already empty and a second call
    // returns at the top.
    closed_ = std::move(popup_);
    if (UiApp *app = CurrentUi()) app->Post(this, kMsgDestroyClosedPopup, 0, 0);
}

int64_t LongTextButton::OnMessage(const UiEvent &event) {
    if (event.message == kMsgDestroyClosedPopup) {
        closed_.reset();
        return 1;
    }
    if (event.message != kMsgLongTextClosed) return UiWindow::OnMessage(event);
    // A repeated closing message is ignored, since ClosePopup has already cleared the flag.
    if (!popup_open_) return 0;
    ClosePopup();
    UiApp *app = CurrentUi();
    // 1 means the text was accepted. Other values leave the edit as it was, and just the focus
    // returns to it. The text is still there after ClosePopup because buffer_ belongs to the
    // button, not to the popup.
    if (event.wparam == 1 && edit_) {
        edit_->SetWindowTextLimited(buffer_);
        if (app && edit_->Owner()) app->Send(edit_->Owner(), kMsgEditChanged, edit_->ControlId(), 0);
        buffer_.clear();
    }
    if (app && edit_ && edit_->Exists()) app->SetFocus(edit_);
    return 1;
}

// ---- VembaEdit ----

VembaEdit::VembaEdit() : UiWindow(UiKind::Edit), long_allowed_(false) {}

// The sign of max_length carries a second meaning: -50 limits the text to 50 bytes like 50 does,
// but forbids the long-text button.
VembaEdit::VembaEdit(UiWindow *parent, int id, int max_length)
    : UiWindow(UiKind::Edit), long_allowed_(max_length >= 0), owner_(parent), control_id_(id),
      max_length_(std::abs(max_length)) {}

// The button keeps a plain pointer to this edit, so it is released first.
VembaEdit::~VembaEdit() { button_.reset(); }

int VembaEdit::DisplayCodePage() const {
    char value[20];
    ReadCommonSetting("Main", "DisplayCodePage", "65001", value, sizeof value, 1, false);
    return std::atoi(value);
}

// Applies the limit and, for a long enough field, adds the long-text button. It may run again: an
// existing button_ ends it early, so the edit is not narrowed twice.
void VembaEdit::SetupControl() {
    if (control_id_ == 0) control_id_ = Id();
    // In these modes the text typed may be longer than the value wanted, so no limit holds. With a
    // limit of 0 the threshold test below also fails, and no button is made.
    if (mode_ == 1 || mode_ == 2) max_length_ = 0;
    if (max_length_ > 0) SetTextLimit(max_length_);
    number_style_ = input_type_ == 2 || input_type_ == 3;
    int threshold = CurrentFrameServices().ExpandTextLength();
    if (threshold <= 0) threshold = kDefaultExpandLength;
    if (!long_allowed_ || max_length_ < threshold || button_ || !Exists() || !Parent()) return;
    // The button takes the edit's last 13 pixels (its first in a right-to-left language).
    UiRect r = Rect();
    bool rtl = RightToLeft();
    // An edit from 100 to 200 gives the button 187 to 200 and keeps 100 to 187. PlaceCompanion
    // puts the button at the same place when the edit moves.
    UiRect b = rtl ? UiRect{r.left, r.top, r.left + kLongTextButtonWidth, r.bottom}
                   : UiRect{r.right - kLongTextButtonWidth, r.top, r.right, r.bottom};
    button_ = std::make_unique<LongTextButton>(Parent(), this, max_length_);
    if (!button_->Create(Parent(), kLongTextButtonId, b, "", 0)) {
        // Without a button the edit has not been moved yet and keeps its full width.
        button_.reset();
        return;
    }
    button_->SetIconId(kLongTextBitmap, false);
    button_->SetReadOnly(Style() & UI_READONLY);
    Move(rtl ? UiRect{r.left + kLongTextButtonWidth, r.top, r.right, r.bottom}
             : UiRect{r.left, r.top, r.right - kLongTextButtonWidth, r.bottom});
    auto *host = dynamic_cast<ResizerHost *>(Parent());
    Resizer *resizer = host ? host->HostResizer() : CurrentFrameServices().OwnerResizer(Parent());
    // This comes after the move, so the resizer is told about the edit in its narrowed place.
    if (resizer && resizer->ControlCount() > 0) resizer->UpdateControl(this);
}

void VembaEdit::SetReadOnly(bool on) {
    SetReadOnlyStyle(on);
    // The button passes this on to the popup when it opens, so a read-only text cannot be edited
    // there.
    if (button_) button_->SetReadOnly(on);
}

// Shows the text as the display code page can render it. Characters the page lacks come back as
// substitutes; the edit is then locked, so the substitutes cannot be edited and saved, and
// GetTextUtf8 returns stored_ instead of the window's text.
void VembaEdit::SetText(const std::string &utf8) {
    stored_ = utf8;
    if (utf8.empty()) {
        if (unrepresentable_ && read_only_by_control_) {
            SetReadOnly(false);
            unrepresentable_ = read_only_by_control_ = false;
        }
        unrepresentable_ = false;
        UiWindow::SetText("");
        return;
    }
    int cp = DisplayCodePage();
    std::string shown;
    bool used_default = false, converted = true;
    // With UTF-8, or no page set, no character can be lost and the round trip is skipped.
    if (cp == 0 || cp == 65001) {
        shown = utf8;
    } else {
        std::vector<char> out(utf8.size() * 3 + 4);
        int n = Utf8ToCodePage(cp, utf8.c_str(), -1, out.data(), int(out.size()), nullptr, &used_default);
        if (n <= 0) {
            converted = false;
        } else {
            // The window shows UTF-8: the code page's text back, substitutes included.
            std::vector<char> back(out.size() * 4 + 4);
            if (CodePageToUtf8(cp, out.data(), -1, back.data(), int(back.size()) - 1) < 0) converted = false;
            else shown = back.data();
        }
    }
    if (!converted) {
        SetReadOnly(true);
        unrepresentable_ = true;
        UiWindow::SetText(max_length_ > 0 ? CutBytes(utf8, size_t(max_length_)) : utf8);
        return;
    }
    // Set when at least one character was replaced by a substitute, for example a Cyrillic letter
    // under code page 1252.
    unrepresentable_ = used_default;
    if (!(Style() & UI_READONLY)) {
        if (unrepresentable_) {
            SetReadOnly(true);
            // Records that the lock is this control's own. A read-only style set by the caller
            // leaves the flag false, so a later text that fits does not unlock the field.
            read_only_by_control_ = true;
        } else if (read_only_by_control_) {
            SetReadOnly(false);
            read_only_by_control_ = false;
        }
    } else if (!unrepresentable_ && read_only_by_control_) {
        SetReadOnly(false);
        read_only_by_control_ = false;
    }
    // One unit per byte is always enough: UTF-8 needs 1 to 3 bytes for one UTF-16 unit and 4 bytes
    // for two. The spare units are trimmed below so that they do not count in the direction test.
    std::u16string wide(utf8.size() + 1, u'\0');
    Utf8ToUtf16(wide.data(), utf8.c_str(), int(utf8.size()));
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    right_aligned_ = TextDirection(wide) == 2;
    UiWindow::SetText(max_length_ > 0 ? CutBytes(shown, size_t(max_length_)) : shown);
}

void VembaEdit::SetWindowTextLimited(std::string &text) {
    // The caller's string is cut too, so that it matches what the window shows.
    if (max_length_ > 0) text = CutBytes(text, size_t(max_length_));
    UiWindow::SetText(text);
}

// Gives the value the program should use, which may differ from what is shown: the original when
// substitutes are displayed, or in mode 2 the answer that RunAutoInput remembered.
void VembaEdit::GetTextUtf8(std::string *out) {
    if (unrepresentable_) *out = stored_;
    else *out = Text();
    if (mode_ == 2 && !remembered_.empty()) *out = remembered_;
}

std::string VembaEdit::Value() {
    std::string v;
    GetTextUtf8(&v);
    return v;
}

int VembaEdit::GetTextBuffer(char *out, int size) {
    if (!out || size <= 0) return 0;
    // One byte is kept for the closing zero: a buffer of 10 takes at most 9 bytes, and fewer when
    // a character would be split. The return value does not count the zero.
    std::string v = CutBytes(Value(), size_t(size - 1));
    std::memcpy(out, v.c_str(), v.size() + 1);
    return int(v.size());
}

// Unlike Value, this is the text as displayed, without stored_ or the remembered answer.
void VembaEdit::GetWindowTextString(std::string *out) { *out = Text(); }

void VembaEdit::GetWindowTextBuffer(char *out, int size) {
    if (!out || size <= 0) return;
    std::string v = CutBytes(Text(), size_t(size - 1));
    std::memcpy(out, v.c_str(), v.size() + 1);
}

// Judges the whole text after each change, so it must accept the unfinished states passed through
// while typing. Types 1, 2 and 5 accept an empty text because all_of is true for an empty range.
bool VembaEdit::IsValidInput(const std::string &t) const {
    auto digits = [&](const std::string &s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    switch (input_type_) {
    case 1:
        return std::all_of(t.begin(), t.end(), [](char c) {
            // The cast matters because isalnum is undefined for negative values, which bytes of
            // non-ASCII text can be.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
        });
    case 2: return digits(t);
    // With max_length_ 2, "0" passes because 1 < 2, "01" passes as the number 1, and "00" is
    // refused.
    case 3:
        // A value of 0 is refused; leading zeros while the field has room for more digits are
        // a code being typed ("01" for item status 01).
        return !t.empty() && digits(t) &&
               (std::strtoull(t.c_str(), nullptr, 10) != 0 || (max_length_ > 0 && int(t.size()) < max_length_));
    // Lower-case letters are refused here; in an upper-case edit InsertText has already turned
    // them into capitals.
    case 4: return t.empty() || t == "Y" || t == "N";
    case 5: {
        size_t sep = t.find_first_of("-/");
        if (sep == std::string::npos) return digits(t);
        if (sep == 0) return false;
        // "12-" passes so that a range can be typed one character at a time, while "1-2-3" fails
        // because the second part still holds a separator.
        return digits(t.substr(0, sep)) && digits(t.substr(sep + 1));
    }
    case 6: return t.empty() || t == "+" || t == "-";
    default: return true;
    }
}

void VembaEdit::SetLibrary(const std::string &library) {
    if (!library.empty()) library_ = library.substr(0, 8);
}

void VembaEdit::NotifyChanged() {
    if (UiApp *app = CurrentUi(); app && Owner()) app->Send(Owner(), kMsgEditChanged, ControlId(), 0);
}

void VembaEdit::InsertText(const std::string &text) {
    // What the user types or pastes into an upper-case edit goes in as capitals.
    const std::string added = Style() & UI_UPPERCASE ? UiUpperCaseAscii(text) : text;
    std::string t = Text();
    int at = SelStart();
    // Replaces the selection, in byte offsets. In "abcd" with 1 to 3 selected, "x" gives "axd" and
    // the caret goes to 2.
    t.replace(size_t(at), size_t(SelEnd() - at), added);
    UiWindow::SetText(t);
    SetEditSelection(at + int(added.size()), at + int(added.size()));
}

// Deletes the selection, or one whole character when there is none. Backspacing over "é" steps
// past its second byte to its first, so both are erased.
void VembaEdit::DeleteAtCaret(bool forward) {
    std::string t = Text();
    int s = SelStart(), e = SelEnd();
    if (s == e) {
        if (forward) {
            if (size_t(e) >= t.size()) return;
            e = s + int(SequenceLength(static_cast<unsigned char>(t[size_t(s)])));
            e = std::min(e, int(t.size()));
        } else {
            if (s == 0) return;
            for (s = e - 1; s > 0 && (static_cast<unsigned char>(t[size_t(s)]) & 0xC0) == 0x80; --s) {
            }
        }
    }
    t.erase(size_t(s), size_t(e - s));
    UiWindow::SetText(t);
    SetEditSelection(s, s);
}

// The steps after the text changed: the input type, then mode 1's cut, then the owner hears.
void VembaEdit::AfterChange(bool typed) {
    if (input_type_ != 0 && !IsValidInput(Value())) {
        // OnChar and OnPaste save last_valid_ before they insert, which makes this an undo of the
        // whole step: one wrong character in a paste rejects the entire paste.
        SetText(last_valid_);
        Beep();
        NotifyChanged();
        return;
    }
    // For the numbers 2,8,12 nothing happens until the twelfth character arrives; the text is then
    // replaced by the 8 bytes starting at offset 2.
    if (typed && mode_ == 1 && expected_length_ > 0 && int(CharCount(Text())) == expected_length_) {
        std::string value = Value();
        SetText(Part(value, cut_offset_, cut_length_));
    }
    NotifyChanged();
}

bool VembaEdit::OnChar(char32_t ch) {
    // 0x7F stands for the Delete key, which OnMessage translates, and VK_BACK for Backspace.
    // Deleting skips AfterChange, so a field whose type refuses an empty text can still be
    // cleared.
    if (ch == VK_BACK || ch == 0x7F) {
        if (!(Style() & UI_READONLY)) DeleteAtCaret(ch == 0x7F);
        NotifyChanged();
        return true;
    }
    if (ch == 3 || ch == 24) {
        // Copy and cut: the selection to the clipboard.
        UiApp *app = CurrentUi();
        if (app && SelEnd() > SelStart())
            app->SetClipboardText(Text().substr(size_t(SelStart()), size_t(SelEnd() - SelStart())));
        // A non-empty selection is required, as DeleteAtCaret would otherwise remove the character
        // before the caret.
        if (ch == 24 && !(Style() & UI_READONLY) && SelEnd() > SelStart()) DeleteAtCaret(false);
        if (ch == 24) NotifyChanged();
        return true;
    }
    if (ch == 22) {
        OnPaste();
        return true;
    }
    if (ch < 0x20) return false;  // Enter, Tab, Escape: the dialog's
    if (Style() & UI_READONLY) return true;
    if (input_type_ != 0) last_valid_ = Value();
    std::string added;
    Utf8Append(added, ch);
    // The limit holds whatever the mode; what is typed replaces the selection.
    if (max_length_ > 0) {
        // The selection will be replaced and does not count. With a limit of 10, a full field with
        // 3 bytes selected has 7 in use and takes another character.
        int n = int(Text().size()) - (SelEnd() - SelStart());
        if (n + int(added.size()) > max_length_) {
            Beep();
            return true;
        }
    }
    InsertText(added);
    AfterChange(true);
    return true;
}

void VembaEdit::OnPaste() {
    UiApp *app = CurrentUi();
    if (!app || (Style() & UI_READONLY)) return;
    if (input_type_ != 0) last_valid_ = Value();
    std::string clip = app->ClipboardText();
    int n = int(Text().size()) - (SelEnd() - SelStart());
    std::string cleaned;
    bool cut = false;
    for (size_t i = 0; i < clip.size();) {
        // A sequence cut off at the end of the clipboard text is clamped to the bytes that are
        // there.
        size_t len = std::min(SequenceLength(static_cast<unsigned char>(clip[i])), clip.size() - i);
        std::string c = clip.substr(i, len);
        i += len;
        // With the next line this turns "a\r\nb" into "a b", so pasted lines stay in one line.
        if (c == "\r") continue;
        if (c == "\n") c = " ";
        // Stops before the first character that does not fit. What was gathered so far is still
        // inserted, and a beep tells the user that the rest was dropped.
        if (max_length_ > 0 && n + int(c.size()) > max_length_) {
            cut = true;
            break;
        }
        n += int(c.size());
        cleaned += c;
    }
    if (cut) Beep();
    InsertText(cleaned);
    AfterChange(true);
}

// Puts a button against the edit's outer edge, on the left in a right-to-left language. The button
// keeps its own height.
void VembaEdit::PlaceCompanion(UiWindow *companion, int width) {
    if (!companion || !companion->Exists()) return;
    UiRect r = Rect();
    int h = companion->Rect().Height();
    if (RightToLeft()) companion->Move({r.left - width, r.top, r.left, r.top + h});
    else companion->Move({r.right, r.top, r.right + width, r.top + h});
}

void VembaEdit::OpenLongText() {
    if (!button_ || !Exists()) return;
    UiApp *app = CurrentUi();
    if (!app) return;
    UiRect r = ScreenRect(this);
    int h = r.Height();
    // The popup covers the edit and is four times as high. If it would pass the bottom of the work
    // area it moves up: an edit at 1000 to 1020 with the area ending at 1040 wants 1080, so it
    // opens at 958 to 1038.
    r.bottom += 3 * h;
    UiRect work = app->Backend().WorkArea();
    if (r.bottom > work.bottom) {
        int height = r.Height();
        r.top = work.bottom - height - 2 * kPopupBorder;
        r.bottom = r.top + height;
    }
    button_->OpenPopup(r);
}

bool VembaEdit::PreTranslateKey(const UiKey &key) {
    // A hidden or disabled button also switches off the key, so F3 opens nothing that a click
    // could not.
    if (key.vk == VK_F3 && key.modifiers == 0 && button_ && button_->Visible() && button_->Enabled()) {
        OpenLongText();
        return true;
    }
    // The key still goes on to the window afterwards, so the code is rewritten before Enter has
    // its usual effect. Mode 1 is absent because it acts in AfterChange.
    if (key.vk == VK_RETURN && key.modifiers == 0 && mode_ >= 2 && mode_ <= 4) RunAutoInput();
    return UiWindow::PreTranslateKey(key);
}

int64_t VembaEdit::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_CHAR: return OnChar(char32_t(event.wparam)) ? 1 : 0;
    case UI_PASTE:
        OnPaste();
        return 1;
    case UI_KEYDOWN:
        if (event.wparam == VK_BACK) return OnChar(VK_BACK) ? 1 : 0;
        if (event.wparam == VK_DELETE) return OnChar(0x7F) ? 1 : 0;
        break;
    case UI_SIZE:
    case UI_MOVE:
        // The break leads on to the base handler; moving the button does not use up the message.
        PlaceCompanion(button_.get(), kLongTextButtonWidth);
        break;
    case UI_SHOWWINDOW:
        if (button_) button_->Show(event.wparam != 0);
        break;
    case UI_ENABLE:
        if (button_) button_->Enable(event.wparam != 0);
        break;
    case UI_COMMAND:
        break;
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

// ---- Auto input ----

void VembaEdit::ApplyAutoInput(const char *section, const char *library, int kind) {
    if (!section) {
        mode_ = 0;
        return;
    }
    if (library && *library) library_ = std::string(library).substr(0, 8);
    char method[100];
    std::string settings = section;
    // If the section has no method of its own, the section for the kind takes over. settings
    // remembers which one was used, so the numbers below come from the same place as the method.
    if (ReadCommonSetting(section, "AutoInputMethod", "", method, sizeof method, 1, true) ==
        SettingsLevel::Default) {
        static const char *const kSections[] = {"AutoInputUserId", "AutoInputUserBarcode",
                                                "AutoInputItemBarcode"};
        settings = kind >= 0 && kind <= 2 ? kSections[kind] : "";
        ReadCommonSetting(settings.c_str(), "AutoInputMethod", "0", method, sizeof method, 1, true);
    }
    mode_ = std::atoi(method);
    if (mode_ != 1 && mode_ != 2 && mode_ != 3 && mode_ != 4) mode_ = 0;
    if (mode_ == 1 || mode_ == 3 || mode_ == 4) {
        char value[100];
        ReadCommonSetting(settings.c_str(), "AutoInput1", mode_ == 4 ? "0" : "0,0,0", value,
                          sizeof value, 1, false);
        int a = 0, b = 0, c = 0;
        if (mode_ == 4) {
            pad_length_ = std::atoi(value);
        } else {
            ParseAutoInputNumbers(value, &a, &b, &c);
            if (mode_ == 1) {
                // The part to cut must lie within the expected length: 2,8,12 is accepted since 2
                // + 8 <= 12. The text 2,8 leaves c at 0 and turns the mode off.
                if (a < 0 || b < 0 || c < 0 || a + b > c) {
                    mode_ = 0;
                    a = b = c = 0;
                }
                cut_offset_ = a;
                cut_length_ = b;
                expected_length_ = c;
            }
            if (mode_ != 0) {
                default_offset_ = a;
                default_length_ = b;
                cut_buffer_.assign(size_t(std::max(b, 0)) + 1, '\0');
                // With a limit left in place, OnChar would refuse the characters of a code longer
                // than the field before it could be shortened.
                max_length_ = 0;
            }
        }
        if (mode_ == 3) LoadPrefixTable();
    }
    if (mode_ == 1 || mode_ == 2) {
        max_length_ = 0;
        if (Exists()) SetTextLimit(0);
    }
}

// Reads fixed columns: the prefix in the first 5, the offset at 6 and 7, the length from 9. "ABCDE
// 02 10" means that a value starting with ABCDE keeps 10 bytes from offset 2.
std::vector<VembaEdit::PrefixRule> ParseAutoInputPrefixes(const std::string &text) {
    std::vector<VembaEdit::PrefixRule> rules;
    size_t at = 0;
    while (at < text.size() && int(rules.size()) < VembaEdit::kPrefixEntries) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.size() > 99) line.resize(99);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Blank lines and those starting with an exclamation mark use up none of the
        // kPrefixEntries places.
        if (line.empty() || line[0] == '!') continue;
        VembaEdit::PrefixRule rule;
        // Padding blanks are removed, or a short prefix would match only values that contain them.
        // A prefix of blanks alone becomes empty and matches every value, so rules after it are
        // not reached.
        rule.prefix = line.substr(0, 5);
        while (!rule.prefix.empty() && rule.prefix.back() == ' ') rule.prefix.pop_back();
        // Offsets and lengths are small: at most two digits and what fits a field's width.
        rule.offset = line.size() > 6 ? std::atoi(line.substr(6, 2).c_str()) : 0;
        rule.length = line.size() > 9 ? int(std::strtol(line.substr(9, 4).c_str(), nullptr, 10)) : 0;
        rules.push_back(rule);
    }
    return rules;
}

// Reads up to three numbers separated by commas. Reading stops where a number is not followed
// directly by a comma, and the outputs not reached stay 0.
void ParseAutoInputNumbers(const char *value, int *a, int *b, int *c) {
    *a = *b = *c = 0;
    int *out[3] = {a, b, c};
    const char *p = value ? value : "";
    for (int i = 0; i < 3 && *p; ++i) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        *out[i] = v > 99999 ? 99999 : v < -99999 ? -99999 : int(v);
        p = end && *end == ',' ? end + 1 : "";
    }
}

void VembaEdit::LoadPrefixTable() {
    prefixes_.clear();
    std::ifstream in(BuildDataCommonPath({"tab"}) + "/AutoInp3.dat", std::ios::binary);
    // The data directory's table takes precedence over the installed one. If neither opens, the
    // table stays empty and mode 3 uses its default offset and length.
    if (!in) in.open(BuildInstallCommonPath({"tab"}) + "/AutoInp3.dat", std::ios::binary);
    if (!in) return;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    prefixes_ = ParseAutoInputPrefixes(text);
}

void VembaEdit::RunAutoInput() {
    // Must come before Value, which in mode 2 would otherwise return the previous answer instead
    // of what was typed.
    remembered_.clear();
    std::string value = Value();
    std::string library = library_.empty() ? CurrentFrameServices().TemplateLibrary() : library_;
    UiApp *app = CurrentUi();
    switch (mode_) {
    case 2: {
        if (app) app->BeginBusy();
        RequestResult out;
        RequestC0168::Instance()->Send(out, library, value);
        if (app) app->EndBusy();
        if (out.error_code != 0) {
            // No server serves this code: its answer is shown once, the value stays as typed.
            ShowRequestResult(this, out);
        } else if (*RequestC0168::Instance()->Answer()) {
            // The answer is kept beside the text: the window goes on showing the typed code while
            // Value returns the answer.
            remembered_ = RequestC0168::Instance()->Answer();
        }
        return;
    }
    case 3: {
        // The first matching rule wins, so in the file a longer prefix must stand before a shorter
        // one that it begins with. Without a match the numbers from the settings apply.
        int offset = default_offset_, length = default_length_;
        for (const PrefixRule &rule : prefixes_)
            if (value.compare(0, rule.prefix.size(), rule.prefix) == 0) {
                offset = rule.offset;
                length = rule.length;
                break;
            }
        SetText(Part(value, offset, length));
        return;
    }
    case 4:
        // Shorter values get leading zeros: with a pad length of 8, "1234" becomes "00001234".
        // Longer ones are not cut.
        if (pad_length_ <= 0 || int(value.size()) >= pad_length_) return;
        SetText(std::string(size_t(pad_length_) - value.size(), '0') + value);
        return;
    default:
        return;
    }
}

// ---- AReturnEdit ----

bool AReturnEdit::PreTranslateKey(const UiKey &key) {
    if (key.vk == VK_RETURN && key.modifiers == 0) {
        // The rewriting runs before the owner is notified. Returning true keeps Enter from the
        // base class, which would run it a second time.
        RunAutoInput();
        if (Owner()) PostControlNotification(Owner(), this, kNotifyEditReturn);
        return true;
    }
    return VembaEdit::PreTranslateKey(key);
}

bool AReturnEdit::OnChar(char32_t ch) {
    // The base would answer false for this character and leave it to the dialog, although the key
    // has already been handled.
    if (ch == VK_RETURN) return true;
    return VembaEdit::OnChar(ch);
}

// ---- AMailEdit ----

void AMailButton::LoadBitmaps() {
    files_.clear();
    for (int id : kMailBitmaps) files_.push_back(BitmapPath(id));
}

void AMailButton::OnReflectedClick() {
    if (edit_ && Enabled()) edit_->OpenMailer();
}

AMailEdit::AMailEdit(UiWindow *parent, int id, int max_length)
    : VembaEdit(parent, id, max_length), mail_owner_(parent) {}

AMailEdit::~AMailEdit() { mail_button_.reset(); }

// Carves a square mail button, as wide as the item is high, out of the item's place. An item from
// 100 to 300 with height 20 leaves the edit 100 to 280. Without an owner or a matching child
// window nothing is set up.
void AMailEdit::SetupControl() {
    // Made by the table's kind without an owner: the window it is bound into owns it.
    UiWindow *owner = mail_owner_ ? mail_owner_ : Parent();
    UiWindow *item = owner ? owner->FindChild(ControlId()) : nullptr;
    if (!owner || !item) return;
    UiRect r = item->Rect();
    int w = r.Width(), h = r.Height();
    bool rtl = RightToLeft();
    UiRect b = rtl ? UiRect{r.left, r.top, r.left + h, r.top + h} : UiRect{r.right - h, r.top, r.right, r.top + h};
    auto button = std::make_unique<AMailButton>(this);
    // If this fails, the button object is dropped and the edit keeps the whole width.
    if (button->Create(Parent() ? Parent() : owner, kMailButtonId, b, "", UI_TABSTOP)) {
        button->SetIconId(kMailBitmaps[0], false);
        button->LoadBitmaps();
        mail_button_ = std::move(button);
        // The button sits at the end of the item's place; the edit keeps the rest of it.
        if (rtl) Move({r.left + h, r.top, r.left + w, r.bottom});
        else Move({r.left, r.top, r.left + w - h, r.bottom});
    }
    VembaEdit::SetupControl();
    // Hiding it also disables F3, because PreTranslateKey asks whether the button is visible.
    if (LongText()) LongText()->Show(false);
}

void AMailEdit::OpenMailer() {
    std::string address;
    GetWindowTextString(&address);
    if (MailerHook()) {
        MailerHook()(this, address);
        return;
    }
    std::fprintf(stderr, "controls: no mail dialog; the address \"%s\" opens nothing\n", address.c_str());
}

int64_t AMailEdit::OnMessage(const UiEvent &event) {
    // The base handles the message first and its answer is what gets returned; the mail button
    // merely follows the edit.
    int64_t answer = VembaEdit::OnMessage(event);
    if (!mail_button_) return answer;
    switch (event.message) {
    case UI_SIZE:
    case UI_MOVE: {
        UiRect r = Rect();
        int bw = mail_button_->Rect().Width(), bh = mail_button_->Rect().Height();
        if (RightToLeft()) mail_button_->Move({r.left - bw, r.top, r.left, r.top + bh});
        else mail_button_->Move({r.right, r.top, r.right + bw, r.top + bh});
        break;
    }
    case UI_SHOWWINDOW: mail_button_->Show(event.wparam != 0); break;
    case UI_ENABLE: mail_button_->Enable(event.wparam != 0); break;
    default: break;
    }
    return answer;
}

// ---- The control table's kinds ----

void RegisterEditControlKinds() {
    // Makes repeated calls harmless, so the kinds are registered once.
    static bool done = false;
    if (done) return;
    done = true;
    // These edits start without an owner and with limit 0, so SetupControl gives them no long-text
    // button unless the limit has been raised by then.
    RegisterControlKind(BDLG_EDIT, [](int id) { return std::make_unique<VembaEdit>(nullptr, id, 0); });
    RegisterControlKind(BDLG_EDIT_MAILER, [](int id) { return std::make_unique<AMailEdit>(nullptr, id, 0); });
    RegisterControlKind(BDLG_RETURN_EDIT, [](int id) { return std::make_unique<AReturnEdit>(nullptr, id, 0); });
    for (int kind : {int(BDLG_EDIT), int(BDLG_EDIT_MAILER), int(BDLG_RETURN_EDIT)})
        RegisterControlSetup(kind, [](UiWindow &w) {
            if (auto *edit = dynamic_cast<VembaEdit *>(&w)) edit->SetupControl();
        });
}
