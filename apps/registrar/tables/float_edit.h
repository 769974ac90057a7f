// The validating cell edit of the table editor: every typed or pasted character is checked
// against the rules of the column's type (TEXT, ALPHA, NUM, ALPHA_NUM, FLOAT_DOT,
// FLOAT_NO_DOT, TIME, DATE) and its value set before and after it goes in. Over a grid cell
// (its parent the list) it reports the end of the edit to the list's owner; as a field of the
// row form (its parent a RowForm) it commits every accepted keystroke at once.
#pragma once

#include <string>

#include "apps/registrar/tables/table_owner.h"
#include "client/controls/float_editors.h"

class UiWindow;

/// The table of an editor: the parent of its parent (the list or the row form); null for none.
TableOwner *TableOfEditor(const UiWindow &editor);
/// Whether the editor sits in the table's row form.
bool EditorInRowForm(const UiWindow &editor);
/// The editor shows its text in its parent's font (when the parent has one of its own).
void TakeParentFont(UiWindow &editor);

class CFloatEdit : public FloatEdit {
public:
    CFloatEdit() = default;

    void BeginEdit(int line, int column, const std::string &text, const std::string &type,
                   const std::string &valueSet, const std::string &options, const std::string &wildcards,
                   int maxLength);

    int IsCharAccepted(unsigned char c) const;
    int IsTextAccepted(const std::string &text) const;
    static int InCharRanges(unsigned char c, const std::string &ranges);
    static int InNumberRanges(const std::string &text, const std::string &ranges);
    /// The mixed ranges of the edit's own value set.
    int InMixedRanges(const std::string &text, unsigned char c) const;

    int line = -1;
    int column = -1;
    int cancelled = 0;
    std::string wildcards, valueSet, type, options;
    int maxLength = -1;
    std::string previousText;

    /// The digits-only style (NUM and DATE without wildcards).
    bool DigitsOnly() const { return digits_only_; }
    bool UpperCase() const { return upper_; }
    bool LowerCase() const { return lower_; }

    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnCreated() override;

private:
    bool IsWildcard(unsigned char c) const;
    bool CharPassesInText(unsigned char c, const std::string &text) const;
    bool PassesPrecision(unsigned char c, const std::string &text) const;
    static bool TimeTextPasses(const std::string &text);
    static bool DateTextPasses(const std::string &text);
    /// A character that is not a control key: checked, then typed; false when it was dropped.
    bool OnTypedChar(char32_t ch);
    void AfterChange();
    void RefuseWithHint();
    void EndToParent();
    bool digits_only_ = false, upper_ = false, lower_ = false;
};
