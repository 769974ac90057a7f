// The floating date picker of the table editor's DATE cells: the date edit with its calendar,
// shown in the user's date order and mask, with the zero date (00/00/0000) as a display state
// of its own that F12 toggles against today; F4 drops its month calendar down. Over a grid cell it reports YYYYMMDD to the
// list's owner when Enter, Escape (no value) or the focus leaving ends the edit, exactly once;
// as a field of the row form it commits every change at once.
#pragma once

#include <string>

#include "client/controls/masked_edit.h"

class CFloatDateCtrl : public ADateEdit {
public:
    static constexpr int kId = 8275;
    CFloatDateCtrl() = default;

    void BeginEdit(int line, int column, const std::string &text);
    /// YYYYMMDD: shown as a date; a text that makes no date shows the zero date; a text longer
    /// than the date mask changes nothing.
    void SetDate(const std::string &text);
    void SetNoDate();
    /// The shown digits without the date separators, in the date order; empty when nothing is
    /// shown.
    std::string GetDate() const;
    /// What leaves the control: YYYYMMDD (the zero date "00000000"), or empty.
    std::string Value() const;
    void EndEdit();
    /// Over its own rectangle grown by 5 pixels on every side.
    void FitToCell();

    int line = -1;
    int column = -1;
    int cancelled = 0;
    std::string startText;
    std::string displayFormat;

    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnCreated() override;

protected:
    bool OnEditKey(int vk) override;
    bool AcceptText(const char *old_value, char *new_value) override;

private:
    /// A date picked or typed: the display format again; the row form commits the value.
    void DateChanged(const std::string &ymd);
    bool ended_ = true;
};
