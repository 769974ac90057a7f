// The floating editors of the library sheet's lists and of the table form: a drop-down list of
// allowed values and a free-text edit with a case style and a limit. The owner moves one over
// a cell (CGridListCtrl::PlaceEditor) and starts it; when it loses the focus it ends the edit
// exactly once with LVN_ENDLABELEDIT to the list's owner (a null text when cancelled). In the
// table's row form the combo commits every change of selection at once instead.
#pragma once

#include <string>
#include <vector>

#include "client/controls/float_editors.h"

class CFloatCombo : public FloatCombo {
public:
    static constexpr uint32_t kBackground = 0xC0C0C0;  // silver
    CFloatCombo() = default;

    void Begin(int line, int column, const std::vector<std::string> &values, int selected);
    /// Widens (and heightens) the combo to its text within the parent's client area.
    void FitText();
    /// The user picked an entry of the drop-down (its selection changed): in the row form the
    /// value is committed; over a list the drop-down closes and the edit ends with it.
    void OnSelectionPicked();
    /// The selected entry; with none the text, cancelling when it begins no entry (at a
    /// selection change when it begins none, empty or not).
    std::string Value(bool at_selection_change, bool *cancel) const;

    int line = -1;
    int column = -1;
    int cancelled = 0;
    const std::vector<std::string> &values() const { return Entries(); }

    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnCreated() override;

private:
    bool BegunByEntry(const std::string &text) const;
    void FocusToParent();
    std::vector<std::string> kept_;  // the entries while the edit runs
};

class CFlyingEdit : public FloatEdit {
public:
    static constexpr int kId = 8264;
    CFlyingEdit() = default;

    void Begin(int line, int column, const std::string &text, const std::string &caseOption, int maximumLength);
    void ApplyCaseAndLimit(int maximumLength, const std::string &caseOption);

    int line = -1;
    int column = -1;
    std::string text;
    int cancelled = 0;
    std::string caseOption;
    int maximumLength = -1;

    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnCreated() override;

private:
    void FocusToParent();
};
