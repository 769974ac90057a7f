// The in-place editors of a grid cell: a combo of fixed values and an edit of free text (case
// rule, length limit, forbidden characters). Each is a child of the grid; when it loses the
// focus it reports the result to the grid's parent as the end of a label edit, as if the grid
// sent it.
#pragma once

#include <string>
#include <vector>

#include "client/ui/ui.h"

constexpr int kLvnBeginLabelEdit = -105, kLvnEndLabelEdit = -106;
constexpr int kListMaskText = 1;

/// What a label-edit notification carries (UI_NOTIFY: wparam the grid's id, lparam a pointer
/// to this record, valid while the message is handled).
struct ListDisplayInfo {
    UiWindow *sender = nullptr;
    int sender_id = 0;
    int code = 0;
    int mask = kListMaskText;
    int row = -1, column = -1;
    const char *text = nullptr;  // null: no value
    int length = 0;
};

/// Sends a label-edit notification to the grid's parent.
int64_t SendListEditNotification(UiWindow *grid, int code, int row, int column, const char *text);

class FloatEdit : public UiWindow {
public:
    static constexpr size_t kMaxForbidden = 49;
    FloatEdit() : UiWindow(UiKind::Edit) {}
    /// Trailing blanks removed; "UPPER" or "LOWER" converts what is typed, "" converts nothing,
    /// another rule leaves the conversion as it was; a maximum above 0 limits the text.
    void Open(int row, int column, const std::string &text, const std::string &case_rule, int max_length);
    void SetForbiddenChars(const std::string &chars);
    /// "UPPER" or "LOWER" converts what is typed from now on, "" converts nothing, another
    /// rule leaves the conversion as it was.
    void SetCaseRule(const std::string &case_rule);
    bool UpperCase() const { return upper_; }
    bool LowerCase() const { return lower_; }
    bool NoValue() const { return no_value_; }

    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    /// The text without forbidden characters and in the case rule's case.
    std::string Cleaned(const std::string &text) const;
    void Leave();
    int row_ = -1, column_ = -1;
    std::string forbidden_, before_;
    bool no_value_ = true;
    bool upper_ = false, lower_ = false;
};

class FloatCombo : public UiWindow {
public:
    FloatCombo() : UiWindow(UiKind::Combo) {}
    void Open(int row, int column, const std::vector<std::string> &entries, int select);
    bool NoValue() const { return no_value_; }
    const std::vector<std::string> &Entries() const { return entries_; }

    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    /// The first entry that begins with the text, ignoring case; -1 for none.
    int PrefixMatch(const std::string &text) const;
    void FitSize();
    int row_ = -1, column_ = -1;
    std::vector<std::string> entries_;
    std::string typed_, shown_;
    bool no_value_ = true;
};
