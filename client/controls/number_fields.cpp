/*
 * Lets numbers be typed and shown with fixed decimals, and dates and times shown or edited in the
 * user's format. The number edit holds its value as an integer and a fraction string with a caret
 * in one of them; keys change these strings, the text is rebuilt from both, and GetValue parses
 * them. A number too wide for its places is kept aside as a double until an edit or a new value
 * replaces it. The date and time displays keep the raw digits beside the formatted text and return
 * the raw ones. The time edit gets its fields from SetTime and reads them back by stripping the
 * separators.
 */
#include "client/controls/number_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/date_format.h"
#include "client/core/fields.h"

namespace {

std::string Fixed(double value, int decimals) {
    // Room for the longest double, which has 309 integer digits, with its sign, point and usual
    // decimals; snprintf cuts anything longer.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, value);
    return text;
}

std::string RemoveChar(const std::string &s, char c) {
    std::string out;
    for (char x : s)
        if (x != c) out += x;
    return out;
}

}  // namespace

// ---- ANumberEdit ----

void ANumberEdit::Initialize() {
    if (width_ <= 0) width_ = 1;
    if (decimals_ <= 0) decimals_ = 2;
    greyed_ = false;
    // Comes after the decimals are settled, because Reset sizes the fraction from them.
    Reset();
}

void ANumberEdit::Reset() {
    // With the caret before this zero the first typed digit overwrites it, so 7 gives "7" and not
    // "07".
    integer_ = "0";
    fraction_.assign(size_t(std::max(decimals_, 0)), '0');
    in_integer_ = true;
    int_caret_ = frac_caret_ = 0;
    overflow_ = false;
    ShowDisplayText();
}

void ANumberEdit::ResetAndRedraw() {
    Reset();
    if (Exists()) Invalidate(ClientRect());
}

// Formats first and then splits at the point: 12.5 with two decimals becomes "12.50", then "12"
// and "50". Without decimals there is no point and the fraction is empty.
void ANumberEdit::SetValue(double value) {
    std::string text = Fixed(value, decimals_);
    size_t point = text.find('.');
    std::string integer = point == std::string::npos ? text : text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string(size_t(decimals_), '0')
                                                      : text.substr(point + 1);
    fraction.resize(size_t(decimals_), '0');
    // Measured on the rounded text, sign included. With three places and two decimals 999.999
    // overflows as "1000.00", and -123 overflows although 123 fits.
    overflow_ = int(integer.size()) > width_;
    if (overflow_) {
        // Too wide for the integer places: shown as "#" there, kept whole for the reader.
        overflow_value_ = value;
        integer.assign(size_t(width_), '#');
    }
    integer_ = integer;
    fraction_ = fraction;
    in_integer_ = true;
    // A shorter number must not leave the caret behind its end, since the edits index integer_
    // with it.
    int_caret_ = std::min(int_caret_, int(integer_.size()));
    frac_caret_ = 0;
    ShowDisplayText();
    if (Exists()) Invalidate(ClientRect());
}

double ANumberEdit::GetValue() const {
    // The "#" places would parse as 0. The kept double comes back unrounded, while a value that
    // fits comes back rounded to the decimals.
    if (overflow_) return overflow_value_;
    return std::strtod((integer_ + "." + fraction_).c_str(), nullptr);
}

std::string ANumberEdit::DisplayText() const { return integer_ + "." + fraction_; }

int ANumberEdit::CaretPosition() const {
    // The extra 1 is the point: in "12.50" the caret before the 5 is at 2 + 1 + 0 = 3.
    return in_integer_ ? int_caret_ : int(integer_.size()) + 1 + frac_caret_;
}

void ANumberEdit::StartFreshAfterOverflow() {
    // Called before every edit of the digits but not for caret moves, so walking through the "#"
    // places keeps the value. The reset also puts the caret back at the start.
    if (overflow_) Reset();
}

// The end of the integer and the first fraction position are separate stops, one step apart across
// the point. False means the caret is behind the last decimal, which also ends the loop of the End
// key.
bool ANumberEdit::MoveRight() {
    if (!in_integer_) {
        if (frac_caret_ >= decimals_) return false;
        ++frac_caret_;
        return true;
    }
    if (int_caret_ < int(integer_.size())) {
        ++int_caret_;
    } else {
        in_integer_ = false;
        frac_caret_ = 0;
    }
    return true;
}

bool ANumberEdit::MoveLeft() {
    if (in_integer_) {
        if (int_caret_ == 0) return false;
        --int_caret_;
        return true;
    }
    if (frac_caret_ > 0) {
        --frac_caret_;
    } else {
        in_integer_ = true;
        int_caret_ = int(integer_.size());
    }
    return true;
}

void ANumberEdit::RemoveFractionDigit(int i) {
    fraction_.erase(size_t(i), 1);
    // Keeps the fraction exactly as long as before, as OnInsertChar overwrites its places without
    // checking the string's length.
    fraction_ += '0';
}

// Digits overtype, and extend the integer only at its end. With three integer places and two
// decimals, typing 1234 into a fresh edit gives "123.40", the 4 landing in the first decimal.
void ANumberEdit::OnInsertChar(char32_t ch) {
    EraseCaret();
    bool accepted = false;
    if (ch >= '0' && ch <= '9') {
        StartFreshAfterOverflow();
        if (in_integer_ && int_caret_ >= width_) {
            // The integer places are full: the digit flows into the fraction.
            in_integer_ = false;
            frac_caret_ = 0;
        }
        if (in_integer_) {
            if (int_caret_ < int(integer_.size())) integer_[size_t(int_caret_)] = char(ch);
            else integer_ += char(ch);
            ++int_caret_;
            accepted = true;
        } else if (frac_caret_ < decimals_) {
            fraction_[size_t(frac_caret_)] = char(ch);
            ++frac_caret_;
            accepted = true;
        }
    } else if (ch == '.' && in_integer_) {
        StartFreshAfterOverflow();
        // The point ends the integer at the caret: "123.50" with the caret after the 1 becomes
        // "1.50", and at the very start "0.50". A point typed in the fraction is refused.
        integer_.erase(size_t(int_caret_));
        if (integer_.empty()) integer_ = "0";
        in_integer_ = false;
        frac_caret_ = 0;
        accepted = true;
    }
    ShowDisplayText();
    // The owner is told once strings and caret are updated, so a GetValue made from the
    // notification reads the new number.
    if (accepted) NotifyChange();
    else RefusedBeep();
    if (!Exists()) return;
    RefreshText();
    DrawCaret();
}

bool ANumberEdit::OnEditKey(int vk) {
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_BACK:
    case VK_DELETE:
        break;
    default:
        // Leaves before the caret is erased, because only the handled keys reach the DrawCaret at
        // the end.
        return false;
    }
    EraseCaret();
    switch (vk) {
    case VK_LEFT:
        if (!MoveLeft()) RefusedBeep();
        break;
    case VK_RIGHT:
        if (!MoveRight()) RefusedBeep();
        break;
    case VK_HOME:
        while (MoveLeft()) {
        }
        break;
    case VK_END:
        while (MoveRight()) {
        }
        break;
    case VK_BACK:
        // A greyed edit still lets the caret travel; Back then acts as the left arrow and Delete
        // is refused.
        if (greyed_) {
            if (!MoveLeft()) RefusedBeep();
            break;
        }
        StartFreshAfterOverflow();
        if (in_integer_) {
            if (int_caret_ == 0) {
                RefusedBeep();
            } else {
                --int_caret_;
                integer_.erase(size_t(int_caret_), 1);
                if (integer_.empty()) integer_ = "0";
            }
        } else {
            // Moving first makes the digit before the old caret the one removed: "25" with the
            // caret at its end becomes "20".
            MoveLeft();
            // From the first fraction position Back only steps over the point.
            if (!in_integer_) RemoveFractionDigit(frac_caret_);
        }
        ShowDisplayText();
        RefreshText();
        NotifyChange();
        break;
    case VK_DELETE:
        if (greyed_) {
            RefusedBeep();
            break;
        }
        StartFreshAfterOverflow();
        if (in_integer_) {
            // Delete at the end of the integer steps over the point and takes the first decimal:
            // "12.34" becomes "12.40".
            if (int_caret_ >= int(integer_.size())) {
                in_integer_ = false;
                frac_caret_ = 0;
                RemoveFractionDigit(0);
            } else if (integer_ != "0") {
                integer_.erase(size_t(int_caret_), 1);
                if (integer_.empty()) integer_ = "0";
            } else {
                RefusedBeep();
            }
        } else if (frac_caret_ >= decimals_) {
            RefusedBeep();
        } else {
            // Tested before the removal, since taking the 5 from "05" also leaves only zeros
            // although a digit did go. If zeros alone follow the caret, nothing changes and the
            // key beeps.
            bool all_zero = fraction_.find_first_not_of('0', size_t(frac_caret_)) == std::string::npos;
            RemoveFractionDigit(frac_caret_);
            if (all_zero) RefusedBeep();
        }
        ShowDisplayText();
        RefreshText();
        NotifyChange();
        break;
    default:
        break;
    }
    if (Exists()) DrawCaret();
    return true;
}

// The position counts the point: in "12.34" 2 is the end of the integer, 3 the first decimal and 5
// the place behind the last. Clicks further right are held at that last place.
void ANumberEdit::OnClickPosition(int p) {
    int length = int(integer_.size());
    if (p > length) {
        in_integer_ = false;
        int_caret_ = length;
        frac_caret_ = std::min(p - length - 1, decimals_);
    } else {
        in_integer_ = true;
        int_caret_ = p;
        frac_caret_ = 0;
    }
}

void ANumberEdit::OnFocusGained() {
    // The old fraction caret can stay, because each way back into the fraction sets it anew.
    in_integer_ = true;
    int_caret_ = 0;
}

// ---- Displays ----

void ANumberDisplay::SetValue(double value) {
    SetText(Fixed(value, decimals_) + (percent_ ? " %" : ""));
}

// Reads the shown text, so the result has only the shown decimals, and "12.50 %" gives 12.5, not
// 0.125.
double ANumberDisplay::GetValue() const {
    // The number stops before a " %".
    return std::strtod(Text().substr(0, 100).c_str(), nullptr);
}

void ADateDisplay::SetDate(const char *date) {
    date_ = date ? std::string(date).substr(0, 8) : "";
    SetText(ControlDates().FormatDate(date_.c_str()));
}

void ADateDisplay::SetDateValue(long date) {
    char text[16];
    LongToFieldTerminated(int32_t(date), text, 8);
    SetDate(text);
}

// The buffer needs 9 bytes: up to eight stored characters and the terminator.
void ADateDisplay::GetDate(char *buffer) const { std::strcpy(buffer, date_.c_str()); }

long ADateDisplay::GetDateValue() const { return std::strtol(date_.c_str(), nullptr, 10); }

// Formats the stored digits again with the formats now in force, for use after these change.
void ADateDisplay::Refresh() {
    if (!date_.empty()) SetText(ControlDates().FormatDate(date_.c_str()));
}

void ATimeDisplay::SetTime(const char *time) {
    time_ = time ? std::string(time).substr(0, 4) : "";
    SetText(ControlDates().FormatTime(time_.c_str()));
}

void ATimeDisplay::SetTimeValue(long time) {
    char text[16];
    LongToFieldTerminated(int32_t(time), text, 4);
    SetTime(text);
}

void ATimeDisplay::GetTime(char *buffer) const { std::strcpy(buffer, time_.c_str()); }

// The explicit base 10 keeps a leading zero from meaning octal: "0930" gives 930, and no time
// gives 0.
long ATimeDisplay::GetTimeValue() const { return std::strtol(time_.c_str(), nullptr, 10); }

void ATimeDisplay::Refresh() {
    if (!time_.empty()) SetText(ControlDates().FormatTime(time_.c_str()));
}

// ---- ATimeEdit ----

void ATimeEdit::SetTime(const char *time, const char *mask) {
    // Null leaves the edit as it is, whereas an empty text sets 00:00.
    if (!time) return;
    // A copy: the caller's text stays as it was.
    std::string t = *time ? std::string(time).substr(0, 4) : "0000";
    // Copied because SetMidnight and F12 pass this object's own mask_, which is assigned below
    // while the text is still needed.
    std::string m = mask ? mask : ControlDates().TimeMask();
    std::string format = DateFormat::FillMask(m.c_str(), "Hm");
    // A mask that yields no format changes nothing; the earlier mask and fields stay.
    if (format.empty()) return;
    format_ = format;
    mask_ = m;
    // The end of the day shows as 24:00: a loan due then is due that day, not a minute before.
    end_of_day_ = t == "2400";
    bool valid = end_of_day_;
    if (!valid) DateFormat::HhmmToOleDate(t.c_str(), &valid);
    if (!valid) t = "0000";
    SetMaskAndText(t.c_str(), m.c_str());
}

void ATimeEdit::SetTimeValue(long time, const char *mask) {
    char text[16];
    LongToFieldTerminated(int32_t(time), text, 4);
    SetTime(text, mask);
}

bool ATimeEdit::EndOfDayShown() const {
    // Judged by the shown text, so a typed 24:00 counts as well as one that was set.
    return RemoveChar(Text(), ControlDates().HourSeparator()).substr(0, 4) == "2400";
}

void ATimeEdit::GetTime(char *buffer) const {
    if (Text().empty()) return;
    std::string t = EndOfDayShown() ? "2400" : RemoveChar(Text(), ControlDates().HourSeparator());
    std::strcpy(buffer, t.substr(0, 4).c_str());
}

long ATimeEdit::GetTimeValue() const {
    // No time and midnight both give 0; "09:30" gives 930.
    if (Text().empty()) return 0;
    if (EndOfDayShown()) return 2400;
    return std::strtol(RemoveChar(Text(), ControlDates().HourSeparator()).c_str(), nullptr, 10);
}

void ATimeEdit::SetMidnight() { SetTime("0000", mask_.empty() ? nullptr : mask_.c_str()); }

void ATimeEdit::SetReadOnly(bool on) {
    read_only_ = on;
    if (Exists()) Enable(!on);
}

bool ATimeEdit::AcceptText(const char *, char *value) {
    // As a time picker takes digits: an hour from 0 to 23 (a 2 before a digit above 4 makes
    // 23), minutes from 0 to 59; hour 24 only as 24:00, the end of the day.
    end_of_day_ = false;
    if (std::strlen(value) < 4) return true;
    // These digits are refused outright, the others corrected in place: 1960 is refused, 2930
    // becomes 2330 and 2430 becomes 2400. The order matters, as only an hour of exactly 24 may
    // reach the minutes rule.
    if (value[0] > '2' || value[2] > '5') return false;
    if (value[0] == '2' && value[1] > '4') value[1] = '3';
    if (value[0] == '2' && value[1] == '4' && (value[2] != '0' || value[3] != '0')) {
        value[2] = '0';
        value[3] = '0';
    }
    end_of_day_ = value[0] == '2' && value[1] == '4';
    AMaskedEdit::SetText(value);
    return true;
}

int64_t ATimeEdit::OnMessage(const UiEvent &event) {
    if (event.message == UI_KEYDOWN) {
        if (event.wparam == kVkF12) {
            EraseCaret();
            // Empty text also reads as 0, so without this branch the first F12 would put in the
            // present time instead of midnight.
            if (Text().empty()) {
                SetMidnight();
                if (Exists()) DrawCaret();
                return 1;
            }
            // F12 switches between midnight and now. 24:00 reads as 2400, not 0, so it goes to
            // midnight first.
            if (GetTimeValue() == 0) SetTime(ControlDates().NowTime(), mask_.empty() ? nullptr : mask_.c_str());
            else SetMidnight();
            if (Exists()) DrawCaret();
        }
        // Every key is told to the owner, then handled as the fields handle it.
        NotifyChange();
        if (event.wparam == kVkF12) return 1;
    }
    return AMaskedEdit::OnMessage(event);
}
