/*
 * Implements an overtype edit whose text is split by a mask into fields and fixed literals, a date
 * edit built on it, and the calendar popup that fills the date. A typed character passes
 * MaskAccepts, is put into the text on trial and then goes to the virtual AcceptText, where a
 * derived edit can refuse or rewrite the value. The mask, the template and the text grow together
 * and keep the same length, so one index serves all three. The date edit shows the date in the
 * order of its style and converts to and from year-month-day at its borders. Its calendar runs as
 * a modal dialog, so the edit is looked up again by handle afterwards.
 */
#include "client/controls/masked_edit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/controls/frame_services.h"
#include "client/core/date_format.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/text/fonts.h"
#include "client/ui/backend.h"
#include "client/ui/menu.h"
#include "client/ui/placement.h"

namespace {

DateFormat *g_dates = nullptr;

bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(char32_t c) { return c >= 'a' && c <= 'z'; }

// Without a language table the layout is left to right.
bool RightToLeft() {
    const LanguageTable *languages = CurrentLanguageTable();
    return languages && languages->Direction() == 'R';
}

// Tries 31, 30 and 29 in turn and takes the first day that IsValidDay accepts, so the length of
// February follows its leap-year rule. 28 is the answer when none of them is valid.
int DaysInMonth(int month, int year) {
    for (int d = 31; d > 28; --d)
        if (IsValidDay(month, d, year)) return d;
    return 28;
}

// The result is 0 when nothing is stored or the text is no number, which OnInitDialog takes as
// "keep the dialog's own size". The buffer holds six characters and the terminator.
int ReadSize(const char *key) {
    char value[7];
    ReadCommonZadIviSetting("Calendar", key, "0", value, sizeof value, 0, false);
    return std::atoi(value);
}

}  // namespace

// The object set with SetControlDates is used while there is one, otherwise a local default.
// SetControlDates keeps just the pointer, so its object must outlive its use here or be replaced
// with null first.
DateFormat &ControlDates() {
    if (g_dates) return *g_dates;
    static DateFormat own;
    return own;
}

void SetControlDates(DateFormat *dates) { g_dates = dates; }

UiRect ScreenRect(const UiWindow &w) {
    UiRect r = w.Rect();
    // Each window's rectangle is relative to its parent, so the left and top of every ancestor are
    // added. A control at 10 in a window at 100 ends up at 110.
    for (const UiWindow *p = w.Parent(); p; p = p->Parent()) {
        r.left += p->Rect().left;
        r.right += p->Rect().left;
        r.top += p->Rect().top;
        r.bottom += p->Rect().top;
    }
    return r;
}

// ---- AMaskedEdit ----

bool AMaskedEdit::MaskAccepts(char m, char32_t c) {
    switch (m) {
    case '#': return IsAsciiDigit(c);
    case '@': return IsAsciiDigit(c) || IsAsciiUpper(c) || IsAsciiLower(c);
    case 'U': return IsAsciiDigit(c) || IsAsciiUpper(c);
    case 'A': return IsAsciiUpper(c);
    case 'a': return IsAsciiUpper(c) || IsAsciiLower(c);
    // A literal position takes no typing. A mask character without a case of its own accepts
    // anything.
    case kLiteral: return false;
    default: return true;
    }
}

void AMaskedEdit::Clear() {
    mask_.clear();
    template_.clear();
    text_.clear();
    fields_.clear();
    caret_ = 0;
    ShowDisplayText();
}

void AMaskedEdit::ClearAndRedraw() {
    Clear();
    if (Exists()) Invalidate(ClientRect());
}

// Appends a field and returns its index, or -1 with nothing changed if there is no room. Both
// pointers must have length characters to read, as no terminator is looked for.
int AMaskedEdit::AddField(const char *text, int length, const char *mask_chars) {
    if (!text || !mask_chars || length < 0 || int(fields_.size()) >= kMaxFields ||
        int(template_.size()) + length > kMaxText)
        return -1;
    std::string piece(text, size_t(length));
    // The start is taken before the text grows, so it is the offset of the field's first character
    // with the literals counted.
    fields_.push_back({int(text_.size()), length});
    template_ += piece;
    text_ += piece;
    mask_ += std::string(mask_chars, size_t(length));
    ShowDisplayText();
    return int(fields_.size()) - 1;
}

int AMaskedEdit::AddLiteral(const char *text, int length) {
    if (!text || length < 0 || int(template_.size()) + length > kMaxText) return 0;
    // The caret starts on the first field position.
    if (mask_.empty()) {
        // A mask that opens with a literal of length 1 puts the caret at 1. If the mask opens with
        // a field instead, the caret is left where it is.
        caret_ = length;
    } else if (mask_[0] == kLiteral) {
        caret_ = int(mask_.find_first_not_of(kLiteral) == std::string::npos ? mask_.size()
                                                                             : mask_.find_first_not_of(kLiteral));
    }
    std::string piece(text, size_t(length));
    template_ += piece;
    text_ += piece;
    mask_ += std::string(size_t(length), kLiteral);
    ShowDisplayText();
    return 1;
}

// The value holds just the field characters, while the mask also holds the literals. For a mask of
// four placeholders, a dash, two, a dash and two, the value 20240131 becomes the fields 2024, 01
// and 31 with dashes between them. A mask shorter than the value is refused before anything is
// cleared.
void AMaskedEdit::SetMaskAndText(const char *value, const char *mask) {
    if (!value || !mask || std::strlen(mask) < std::strlen(value)) return;
    ClearAndRedraw();
    size_t left = std::strlen(value), at = 0, m = 0, n = std::strlen(mask);
    // Each turn takes one run of placeholders or one run of literals. The loop ends with the
    // value, so the rest of the mask is not added, and an empty value leaves the edit empty.
    while (left > 0 && m < n) {
        size_t run = m;
        bool field = DateFormat::IsMaskPlaceholder(mask[m]) != 0;
        while (run < n && (DateFormat::IsMaskPlaceholder(mask[run]) != 0) == field) ++run;
        size_t length = run - m;
        if (field) {
            // The last field shrinks to the characters that are left, which also keeps AddField
            // from reading past the value.
            if (length > left) length = left;
            // A field that does not fit is left out; its value characters are used up.
            AddField(value + at, int(length), mask + m);
            at += length;
            left -= length;
        } else {
            AddLiteral(mask + m, int(length));
        }
        m = run;
    }
    if (Exists()) Invalidate(ClientRect());
}

void AMaskedEdit::SetText(const char *value) {
    if (!value || std::strlen(value) > mask_.size()) return;
    const char *v = value;
    // The value's characters go to the field positions in order and step over the literals: "56"
    // set into "12/34" gives "56/34". A short value leaves the later positions as they were.
    for (size_t i = 0; i < mask_.size() && *v; ++i)
        if (mask_[i] != kLiteral) text_[i] = *v++;
    ShowDisplayText();
    if (Exists()) Invalidate(ClientRect());
}

int AMaskedEdit::GetText(char *buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    int length = 0;
    for (const Field &f : fields_) {
        // Takes whole fields only, and the equality keeps a byte for the terminator. Fields of 4,
        // 2 and 2 need a buffer of 9; with 8 the last one is left out.
        if (length + f.length >= size) break;
        std::memcpy(buffer + length, text_.data() + f.start, size_t(f.length));
        length += f.length;
        buffer[length] = '\0';
    }
    return length;
}

std::string AMaskedEdit::ValueText() const {
    std::string v;
    for (const Field &f : fields_) v += text_.substr(size_t(f.start), size_t(f.length));
    return v;
}

// The buffer must have room for the field's length and a terminator, since no size is passed in.
int AMaskedEdit::GetField(int index, char *buffer) const {
    if (index < 0 || index >= int(fields_.size()) || !buffer) return 0;
    const Field &f = fields_[size_t(index)];
    std::memcpy(buffer, text_.data() + f.start, size_t(f.length));
    buffer[f.length] = '\0';
    return f.length;
}

void AMaskedEdit::SetGreyed(bool greyed) { CustomControl::SetGreyed(greyed); }

bool AMaskedEdit::AcceptText(const char *, char *) { return true; }

// Moves to the next field position, over any literals. With none left the caret stays and the
// result is false, which is what ends the End key's loop; MoveBackward does the same for Home.
bool AMaskedEdit::MoveForward() {
    int n = int(text_.size());
    if (caret_ >= n) return false;
    int p = caret_ + 1;
    while (p < n && mask_[size_t(p)] == kLiteral) ++p;
    if (p >= n) return false;
    caret_ = p;
    return true;
}

bool AMaskedEdit::MoveBackward() {
    if (caret_ <= 0) return false;
    int p = caret_ - 1;
    while (p >= 0 && mask_[size_t(p)] == kLiteral) --p;
    if (p < 0) return false;
    caret_ = p;
    return true;
}

bool AMaskedEdit::OnEditKey(int vk) {
    switch (vk) {
    case VK_DELETE:
        // Nothing is deleted in an overtyped field.
        RefusedBeep();
        return true;
    case VK_BACK:
    case VK_LEFT:
        // The caret is erased at its old position before caret_ changes and drawn again after it.
        // Backspace goes the same way as the left arrow and removes nothing.
        EraseCaret();
        MoveBackward();
        DrawCaret();
        return true;
    case VK_RIGHT:
        EraseCaret();
        MoveForward();
        DrawCaret();
        return true;
    case VK_HOME:
        EraseCaret();
        while (MoveBackward()) {
        }
        DrawCaret();
        return true;
    case VK_END:
        EraseCaret();
        while (MoveForward()) {
        }
        DrawCaret();
        return true;
    default:
        return false;
    }
}

void AMaskedEdit::OnInsertChar(char32_t ch) {
    if (caret_ >= int(text_.size()) || !MaskAccepts(mask_[size_t(caret_)], ch)) {
        RefusedBeep();
    } else {
        // The character is tried out in text_ itself, because GetText builds the new value from
        // it. This copy brings the old text back if AcceptText refuses.
        std::string saved = text_;
        char old_value[101] = {}, new_value[101] = {};
        GetText(old_value, sizeof old_value);
        text_[size_t(caret_)] = char(ch);
        GetText(new_value, sizeof new_value);
        EraseCaret();
        // AcceptText may also rewrite the fields through SetText, so the display is refreshed only
        // after it has answered.
        if (AcceptText(old_value, new_value)) {
            MoveForward();
            ShowDisplayText();
            NotifyChange();
        } else {
            RefusedBeep();
            text_ = saved;
            ShowDisplayText();
        }
    }
    // An edit without a window still takes the character; just the drawing is skipped.
    if (!Exists()) return;
    RefreshText();
    DrawCaret();
}

void AMaskedEdit::OnClickPosition(int p) {
    int n = int(text_.size());
    int q = p;
    while (q < n && mask_[size_t(q)] == kLiteral) ++q;
    if (q < n) {
        caret_ = q;
        return;
    }
    // Beyond the last field: the nearest field position before the click.
    for (int b = std::min(p, n) - 1; b >= 0; --b)
        if (mask_[size_t(b)] != kLiteral) {
            caret_ = b;
            return;
        }
    caret_ = std::min(p, n);
}

// ---- AValidatedEdit ----

AValidatedEdit &AValidatedEdit::SetValidator(Validator validator) {
    validator_ = std::move(validator);
    return *this;
}

bool AValidatedEdit::AcceptText(const char *old_value, char *new_value) {
    if (!validator_) return true;
    // The validator gets new_value as a writable buffer, so the text put into the fields is the
    // one it leaves there. An answer of 0 makes OnInsertChar restore the old text.
    int accepted = validator_(old_value, new_value);
    if (accepted) AMaskedEdit::SetText(new_value);
    return accepted != 0;
}

// ---- ADateEdit ----

ADateEdit::~ADateEdit() {
    // The button holds a pointer back to this edit, so its window is taken down along with the
    // edit.
    if (button_) button_->Destroy();
}

void ADateEdit::SetDate(const char *date, const char *style, const char *mask) {
    // A null or empty date stands for no date, which is written as eight zeros.
    std::string ymd = date && *date ? date : "00000000";
    value_ = ymd;
    has_date_ = true;
    DateFormat &dates = ControlDates();
    style_ = style ? style : dates.DateSequence();
    // Eight digits and the terminator. The mask is applied to the reordered digits, so style and
    // mask must describe the same order.
    char ordered[9];
    DateFormat::YmdToOrdered(ymd.c_str(), style_.c_str(), ordered);
    std::string m = mask ? mask : dates.DateMask();
    SetMaskAndText(ordered, m.c_str());
}

void ADateEdit::SetDateValue(long date, const char *style, const char *mask) {
    char text[16];
    LongToFieldTerminated(int32_t(date), text, 8);
    SetDate(text, style, mask);
}

void ADateEdit::GetDate(char *buffer) const {
    // GetText fills at most eight digits here, and the caller's buffer needs nine bytes for the
    // result.
    char value[9] = {};
    GetText(value, sizeof value);
    DateFormat::OrderedToYmd(value, style_.c_str(), buffer);
}

std::string ADateEdit::GetDate() const {
    char buffer[9];
    GetDate(buffer);
    return buffer;
}

// The date as a number, such as 20240131; eight zeros give 0, which F12 reads as an empty field.
long ADateEdit::GetDateValue() const { return std::strtol(GetDate().c_str(), nullptr, 10); }

// Both values arrive in the order of style_ and are turned into year-month-day for CheckTypedDate.
// The new one is converted back after the check, so the fields show new_ymd as the check left it.
// The caller's buffer must hold nine bytes.
bool ADateEdit::AcceptText(const char *old_value, char *new_value) {
    char old_ymd[9], new_ymd[9];
    DateFormat::OrderedToYmd(old_value, style_.c_str(), old_ymd);
    DateFormat::OrderedToYmd(new_value, style_.c_str(), new_ymd);
    if (!CheckTypedDate(old_ymd, new_ymd)) return false;
    char ordered[9];
    DateFormat::YmdToOrdered(new_ymd, style_.c_str(), ordered);
    std::strcpy(new_value, ordered);
    AMaskedEdit::SetText(ordered);
    return true;
}

void ADateEdit::RefreshValue() {
    // Before the first SetDate there is no date to show again, and the mask is left alone.
    if (has_date_) {
        std::string stored = value_;
        SetDate(stored.c_str());
    }
}

void ADateEdit::SetGreyed(bool greyed) {
    if (button_ && button_->Exists()) button_->Enable(!greyed);
    AMaskedEdit::SetGreyed(greyed);
}

bool ADateEdit::OnEditKey(int vk) {
    if (vk != kVkF12) return AMaskedEdit::OnEditKey(vk);
    EraseCaret();
    // F12 switches between the two: an empty date becomes today's, and any other is cleared.
    // SetDate rebuilds the mask and moves the caret, so the old caret is erased first.
    if (GetDateValue() == 0) SetDateValue(ControlDates().TodayNumber());
    else SetDate("00000000");
    NotifyChange();
    if (Exists()) DrawCaret();
    return true;
}

bool ADateEdit::PreTranslateKey(const UiKey &key) {
    if (key.vk == kVkF4 && button_ && button_->Exists() && button_->Visible() && button_->Enabled())
        if (UiApp *app = CurrentUi()) app->Click(button_.get());
    // False in every case, so the key goes on to its usual handling even after F4 has clicked the
    // button.
    return false;
}

void ADateEdit::CreateCalendarButton() {
    Clear();
    greyed_ = false;
    validator_ = nullptr;
    UiWindow *owner = Owner();
    // The button is made only for an edit that has a window and that its owner finds under its own
    // control id.
    if (!owner || !Exists() || owner->FindChild(control_id_) != this) return;
    bool rtl = RightToLeft();
    UiRect r = Rect();
    auto button = std::make_unique<CalendarButton>(owner, this, rtl ? 512 : 516);
    UiRect place = rtl ? UiRect{r.left, r.top, r.left + 14, r.bottom}
                       : UiRect{r.right - 14, r.top, r.right, r.bottom};
    // If the button cannot be created, the edit keeps its full width.
    if (!button->Create(Parent(), CalendarButton::kId, place, "", UI_TABSTOP)) return;
    button->LoadButtonBitmaps();
    button_ = std::move(button);
    // Narrowed by the button's width; in a right-to-left language the button stands left.
    UiRect narrowed = rtl ? UiRect{r.left + 14, r.top, r.right, r.bottom}
                          : UiRect{r.left, r.top, r.right - 14, r.bottom};
    // The button takes 14 pixels from the edit's own place: an edit from 100 to 200 shrinks to 186
    // and the button fills 186 to 200. PlaceButton uses the same edge, so a later move keeps them
    // side by side.
    Move(narrowed);
    // The resizer is told of the narrowed rectangle through UpdateControl.
    if (Resizer *resizer = CurrentFrameServices().OwnerResizer(owner)) resizer->UpdateControl(this);
}

void ADateEdit::PlaceButton() {
    if (!button_ || !button_->Exists()) return;
    const UiRect &r = Rect();
    const UiRect &b = button_->Rect();
    int x = RightToLeft() ? r.left - 14 : r.right;
    button_->Move({x, r.top, x + b.Width(), r.top + b.Height()});
}

void ADateEdit::RecreateCalendarButton() {
    if (button_) {
        button_->Destroy();
        button_.reset();
    }
    CreateCalendarButton();
}

void ADateEdit::ReloadButtonBitmaps() {
    if (!button_) return;
    button_->SetBitmapId(RightToLeft() ? 512 : 516);
    button_->LoadButtonBitmaps();
    PlaceButton();
}

int64_t ADateEdit::OnMessage(const UiEvent &event) {
    switch (event.message) {
    // The button is a separate window beside the edit, so moving, showing or hiding the edit has
    // to be passed on to it.
    case UI_MOVE:
        PlaceButton();
        break;
    case UI_SHOWWINDOW:
        if (button_ && button_->Exists()) button_->Show(event.wparam != 0);
        break;
    default:
        break;
    }
    return AValidatedEdit::OnMessage(event);
}

void ADateEdit::OpenCalendar() {
    UiApp *app = CurrentUi();
    if (!app || !Exists()) return;
    // The popup runs its own message loop, and this edit may be gone when it ends. The handle,
    // kept in a local, lets that be checked without touching a member.
    int handle = Handle();
    // Beside the button; an edit without one (a floating cell editor) opens it beside itself.
    UiRect anchor = button_ && button_->Exists() ? ScreenRect(*button_) : ScreenRect(*this);
    CalendarPopup popup(anchor, app->Backend().WorkArea(), GetDate(), this);
    int code = popup.DoModal(Owner());
    if (!app->FromHandle(handle)) return;
    if (code == IDOK) {
        EraseCaret();
        SetDate(popup.Date().c_str());
        NotifyChange();
    }
    // NotifyChange lets other code run, so the edit is looked up once more before it is used, and
    // again after the next notification.
    if (!app->FromHandle(handle)) return;
    // Sent whether a day was chosen or the popup was closed without one.
    SendControlNotification(Owner(), this, kNotifyValueConfirmed);
    if (app->FromHandle(handle)) app->SetFocus(this);
}

void CalendarButton::OnReflectedClick() {
    if (edit_) edit_->OpenCalendar();
}

// ---- CalendarPopup ----

bool CalendarPopup::OnInitDialog() {
    UiRect r = Rect();
    int w = r.Width(), h = r.Height();
    int xs = ReadSize("XSize"), ys = ReadSize("YSize");
    if (xs != 0) w = xs;
    if (ys != 0) h = ys;
    // Kept so that Close can tell whether the size has changed since.
    width_ = w;
    height_ = h;
    int x, y = button_.top;
    if (RightToLeft()) {
        x = button_.left - w;
        if (x < 0) x = work_.left;
    } else {
        x = button_.right;
        // Shifted left to stay inside the work area: with a right edge of 1920, a button ending at
        // 1800 and a width of 200, the popup starts at 1720 rather than 1800. The bottom edge is
        // handled the same way.
        if (x + w > work_.right) x = work_.right - w;
    }
    if (y + h > work_.bottom) y = work_.bottom - h;
    Move({x, y, x + w, y + h});
    if (UiWindow *calendar = Calendar()) {
        calendar->Move({0, 0, w, h});
        // With no date the calendar keeps the day it already shows.
        if (date_ != "00000000") calendar->SetText(date_);
    }
    return true;
}

bool CalendarPopup::PreTranslateKey(const UiKey &key) {
    // The four arrow keys have consecutive codes from VK_LEFT to VK_DOWN, so one range test covers
    // them.
    if (key.vk < VK_LEFT || key.vk > VK_DOWN) return false;
    // The arrows move the calendar's day, not the dialog's focus.
    UiWindow *calendar = Calendar();
    if (!calendar) return false;
    std::string day = calendar->Text().size() == 8 ? calendar->Text() : ControlDates().Today();
    // A day that cannot be converted is left as it is, and the key still counts as handled.
    if (DateFormat::ToOleDate(day.c_str()) == 0) return true;
    int step = key.vk == VK_LEFT ? -1 : key.vk == VK_RIGHT ? 1 : key.vk == VK_UP ? -7 : 7;
    int y = std::atoi(day.substr(0, 4).c_str()), m = std::atoi(day.substr(4, 2).c_str()),
        d = std::atoi(day.substr(6, 2).c_str()) + step;
    // Borrows the length of the month before for as long as the day is below 1. Up from 20240301
    // gives day -6; February 2024 adds 29, and the result is 20240223.
    while (d < 1) {
        if (--m < 1) {
            m = 12;
            --y;
        }
        d += DaysInMonth(m, y);
    }
    // Carries over the month's end in the same way: down from 20231228 gives day 35, less 31 is 4,
    // and month 13 becomes January, so the result is 20240104.
    for (;;) {
        int length = DaysInMonth(m, y);
        if (d <= length) break;
        d -= length;
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    calendar->SetText(text);
    // Reports the new day as the calendar's own notification, with the id in the low 16 bits and
    // the code in the high ones. OnMessage answers it without closing the popup.
    if (UiApp *app = CurrentUi())
        app->Send(this, UI_NOTIFY, MakeCommandParam(kCalendarId, UI_MCN_SELCHANGE), calendar->Handle());
    return true;
}

int64_t CalendarPopup::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    if (event.message == UI_NOTIFY && (event.wparam & 0xFFFF) == kCalendarId) {
        // Only a chosen day closes the popup; a changed selection alone does nothing.
        if (((event.wparam >> 16) & 0xFFFF) == UI_MCN_SELECT) {
            // The date is taken over before Close, because OpenCalendar reads it once the dialog
            // has ended.
            if (UiWindow *calendar = Calendar()) date_ = calendar->Text();
            Close(IDOK);
        }
        return 0;
    }
    if (event.message == UI_SIZE && app) {
        if (UiWindow *calendar = Calendar()) calendar->Move({0, 0, Rect().Width(), Rect().Height()});
    }
    return UiDialog::OnMessage(event);
}

void CalendarPopup::Close(int code) {
    int w = Rect().Width(), h = Rect().Height();
    // The size is stored only if it differs from the one set at opening, and ReadSize picks it up
    // the next time.
    if (w != width_ || h != height_) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", w);
        WriteCommonZadIviSetting("Calendar", "XSize", text);
        std::snprintf(text, sizeof text, "%d", h);
        WriteCommonZadIviSetting("Calendar", "YSize", text);
    }
    EndDialog(code);
}
