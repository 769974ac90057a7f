// Numbers, times and dates on the screens: the self-drawn number edit (a fixed count of
// integer digits and of decimals), the read-only displays of a number, a date and a time in
// the user's styles, and the time edit (hour and minute fields in the layout of the user's
// time mask).
#pragma once

#include <string>

#include "client/controls/custom_control.h"
#include "client/controls/masked_edit.h"

class ANumberEdit : public CustomControl {
public:
    ANumberEdit(UiWindow *owner, int id, int integer_width, int decimals)
        : CustomControl(owner, id), width_(integer_width), decimals_(decimals) {
        caret_edit_ = true;
    }
    /// The control table's set-up: width below 1 becomes 1, decimals below 1 become 2; not
    /// greyed; the value reset.
    virtual void Initialize();
    void Reset();
    void ResetAndRedraw();
    /// Fixed-point with the decimals. A value whose integer part does not fit the width is
    /// shown as "#" in every integer place and kept as it is for GetValue; typing then
    /// starts afresh.
    void SetValue(double value);
    double GetValue() const;

    int IntegerWidth() const { return width_; }
    int Decimals() const { return decimals_; }
    std::string DisplayText() const override;
    bool CaretInInteger() const { return in_integer_; }
    int IntegerCaret() const { return int_caret_; }
    int FractionCaret() const { return frac_caret_; }

protected:
    int CaretPosition() const override;
    bool OnEditKey(int vk) override;
    void OnInsertChar(char32_t ch) override;
    void OnClickPosition(int position) override;
    void OnFocusGained() override;

private:
    bool MoveRight();
    bool MoveLeft();
    /// Removes the fraction digit at i (the rest moves left, a '0' comes in at the end).
    void RemoveFractionDigit(int i);
    void StartFreshAfterOverflow();
    int width_, decimals_;
    std::string integer_ = "0", fraction_;
    bool in_integer_ = true;
    int int_caret_ = 0, frac_caret_ = 0;
    bool overflow_ = false;
    double overflow_value_ = 0;
};

/// A read-only text field that shows a number with a fixed count of decimals, " %" after it
/// in percent mode.
class ANumberDisplay : public UiWindow {
public:
    ANumberDisplay(UiWindow * /*parent*/, int /*id*/, int /*integer_width, not used*/, int decimals)
        : UiWindow(UiKind::Edit), decimals_(decimals) {}
    ANumberDisplay &SetPercentMode(bool on) {
        percent_ = on;
        return *this;
    }
    void SetValue(double value);
    double GetValue() const;

private:
    int decimals_;
    bool percent_ = false;
};

class ADateDisplay : public UiWindow {
public:
    ADateDisplay(UiWindow * = nullptr, int = 0) : UiWindow(UiKind::Edit) {}
    /// Stores YYYYMMDD and shows it in the user's date style.
    void SetDate(const char *date);
    void SetDateValue(long date);
    void GetDate(char *buffer) const;
    long GetDateValue() const;
    void Refresh();

private:
    std::string date_;
};

class ATimeDisplay : public UiWindow {
public:
    ATimeDisplay(UiWindow * = nullptr, int = 0) : UiWindow(UiKind::Edit) {}
    void SetTime(const char *time);
    void SetTimeValue(long time);
    void GetTime(char *buffer) const;
    long GetTimeValue() const;
    void Refresh();

private:
    std::string time_;
};

/// The time of day as hour and minute fields laid out by the time mask (##:## gives HH:mm).
class ATimeEdit : public AMaskedEdit {
public:
    ATimeEdit(UiWindow *owner, int id) : AMaskedEdit(owner, id) {}
    /// HHMM ("" is 00:00, "2400" 24:00, the end of the day; an invalid time 00:00); mask
    /// null: the user's time mask. The caller's text is not changed.
    void SetTime(const char *time, const char *mask = nullptr);
    void SetTimeValue(long time, const char *mask = nullptr);
    /// The shown time without its hour separators; the buffer is left as it is when nothing
    /// is shown. 24:00, set or typed, reads back as "2400".
    void GetTime(char *buffer) const;
    long GetTimeValue() const;
    void SetMidnight();
    void SetReadOnly(bool on);
    bool ReadOnly() const { return read_only_; }
    /// The format the fields follow ("HH:mm").
    const std::string &Format() const { return format_; }

    bool AcceptText(const char *old_value, char *new_value) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    // Whether the text shows 24:00.
    bool EndOfDayShown() const;
    bool read_only_ = false;
    bool end_of_day_ = false;
    std::string format_, mask_;
};
