// Fixed-format edits that draw themselves: the masked edit (editable fields and fixed
// literals, each field position tested against its mask character, overtyped in place), the
// validated edit (a callback may refuse or correct each change) and the date edit (the user's
// date order and separator, corrections of typed digits, F12 today or empty, F4 and a small
// button that open a month calendar).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/controls/buttons.h"
#include "client/controls/custom_control.h"
#include "client/ui/dialog.h"

class DateFormat;
/// The process's date formats (the main frame sets them); without them the settings' own.
DateFormat &ControlDates();
void SetControlDates(DateFormat *dates);

class AMaskedEdit : public CustomControl {
public:
    static constexpr int kMaxText = 99;
    static constexpr int kMaxFields = 10;
    /// A literal position of the mask.
    static constexpr char kLiteral = 'F';

    AMaskedEdit() { caret_edit_ = true; }
    AMaskedEdit(UiWindow *parent, int id) : CustomControl(parent, id) { caret_edit_ = true; }

    void Clear();
    void ClearAndRedraw();
    /// The field's text and mask characters (length each) appended: the field's index, or -1
    /// when the text would reach 100 characters or 10 fields exist.
    int AddField(const char *text, int length, const char *mask_chars);
    /// 1, or 0 when the text would reach 100 characters.
    int AddLiteral(const char *text, int length);
    /// Runs of placeholders ('#', '@', 'A', 'U', 'a') become fields filled from the value,
    /// other runs literals, until the value runs out. Nothing when the mask is the shorter.
    void SetMaskAndText(const char *value, const char *mask);
    /// The value's characters into the field positions in order; nothing when it is longer
    /// than the mask.
    void SetText(const char *value);
    /// The fields one after another while the next whole field fits (size counts the
    /// terminator); the length.
    int GetText(char *buffer, int size) const;
    std::string ValueText() const;
    int GetField(int index, char *buffer) const;

    void SetGreyed(bool greyed) override;
    /// true by default; the accept rule of each typed character (the texts are value texts).
    virtual bool AcceptText(const char *old_value, char *new_value);
    /// A hook the framework does not call.
    virtual void OnTextChanged() {}

    /// Whether the mask character takes the character.
    static bool MaskAccepts(char mask_char, char32_t ch);

    const std::string &Mask() const { return mask_; }
    const std::string &CurrentText() const { return text_; }
    const std::string &TemplateText() const { return template_; }
    int Caret() const { return caret_; }
    int FieldCount() const { return int(fields_.size()); }

protected:
    std::string DisplayText() const override { return text_; }
    int CaretPosition() const override { return caret_; }
    bool OnEditKey(int vk) override;
    void OnInsertChar(char32_t ch) override;
    void OnClickPosition(int position) override;
    bool MoveForward();
    bool MoveBackward();

private:
    struct Field { int start, length; };
    std::string mask_, template_, text_;
    int caret_ = 0;
    std::vector<Field> fields_;
};

class AValidatedEdit : public AMaskedEdit {
public:
    /// (old value text, new value text) -> accept (non-zero); it may rewrite the new text.
    using Validator = std::function<int(const char *old_value, char *new_value)>;
    using AMaskedEdit::AMaskedEdit;
    AValidatedEdit &SetValidator(Validator validator);
    /// The callback decides; an accepted (possibly rewritten) new text is put into the fields.
    bool AcceptText(const char *old_value, char *new_value) override;
    virtual void RefreshValue() {}

protected:
    Validator validator_;
    std::string value_;  // the last value given to the control
};

class ADateEdit;

/// The button beside a date edit that opens its calendar.
class CalendarButton : public VembaBitmapButton, public ClickReflected {
public:
    static constexpr int kId = 6071;
    CalendarButton(UiWindow *owner, ADateEdit *edit, int bitmap_id)
        : VembaBitmapButton(owner, bitmap_id), owner_(owner), edit_(edit) {}
    void OnReflectedClick() override;
    ADateEdit *Edit() const { return edit_; }

private:
    UiWindow *owner_;
    ADateEdit *edit_;
};

/// The month calendar popup (template 1008, calendar 6098); its size is kept in [Calendar]
/// XSize and YSize of the common ZadIvi.ini.
class CalendarPopup : public UiDialog {
public:
    static constexpr int kTemplate = 1008;
    static constexpr int kCalendarId = 6098;
    /// date: YYYYMMDD in, the chosen day out when accepted.
    CalendarPopup(const UiRect &button_on_screen, const UiRect &work_area, const std::string &date,
                  ADateEdit *edit)
        : UiDialog(kTemplate), button_(button_on_screen), work_(work_area), date_(date), edit_(edit) {}
    const std::string &Date() const { return date_; }
    UiWindow *Calendar() const { return Item(kCalendarId); }
    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override { Close(IDOK); }
    void OnCancel() override { Close(IDCANCEL); }

private:
    void Close(int code);
    UiRect button_, work_;
    std::string date_;
    ADateEdit *edit_;
    int width_ = 0, height_ = 0;
};

class ADateEdit : public AValidatedEdit {
public:
    ADateEdit() = default;
    ADateEdit(UiWindow *owner, int id) : AValidatedEdit(owner, id) {}
    ~ADateEdit() override;

    /// Text YYYYMMDD ("" or null: no date); style and mask null: the user's date order and mask.
    void SetDate(const char *date, const char *style = nullptr, const char *mask = nullptr);
    void SetDateValue(long date, const char *style = nullptr, const char *mask = nullptr);
    /// The shown date as YYYYMMDD into buffer (9 bytes).
    void GetDate(char *buffer) const;
    std::string GetDate() const;
    long GetDateValue() const;

    /// Resets the edit and makes the button at its right end (left in a right-to-left
    /// language); the edit is narrowed by the button's width.
    virtual void CreateCalendarButton();
    void RecreateCalendarButton();
    void ReloadButtonBitmaps();
    /// The calendar popup over the owner, beside the button (without one beside the edit); the
    /// edit shows a picked day.
    void OpenCalendar();

    void SetGreyed(bool greyed) override;
    bool AcceptText(const char *old_value, char *new_value) override;
    void RefreshValue() override;
    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;

    CalendarButton *Button() const { return button_.get(); }
    const std::string &Style() const { return style_; }

protected:
    bool OnEditKey(int vk) override;

private:
    void PlaceButton();
    std::unique_ptr<CalendarButton> button_;
    std::string style_ = "dmy";
    bool has_date_ = false;
};

/// Where the window lies on the screen.
UiRect ScreenRect(const UiWindow &w);
