// What the grid list and the cell editors need of the window that owns them. A list whose
// parent is a TableOwner (the table editor) forwards its line commands, marks deactivated
// lines and asks for its help and key bubble; any other parent (the library-sheet pages) only
// hears the editing notifications, the selection position and the placement of an editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UiKey;

class TableOwner {
public:
    virtual ~TableOwner() = default;

    // The table's state.
    virtual bool IsLineDeactivated(int64_t cells) const = 0;
    virtual bool ReadOnly() const = 0;
    virtual bool HasKeyColumns() const = 0;
    virtual int KeyListWidth() const = 0;
    virtual bool HasForm() const = 0;

    // The key bubble, the row form and the help of the table.
    virtual void HideKeyBubble() = 0;
    virtual void ShowKeyBubble(int line, int screen_x, int screen_y) = 0;
    virtual void ShowLineInForm(int line) = 0;
    /// F1 in the list: the help window restored when minimised, else opened when the table
    /// has help lines.
    virtual void ShowHelp() = 0;
    virtual void ShowColumnHelpAtHeading(int column) = 0;
    virtual void UpdateHeadingTips() = 0;

    // The line commands of the list's context menu and accelerators.
    virtual void DeleteSelectedLine() = 0;
    virtual void CopySelectedLine() = 0;
    virtual void PasteToSelectedLine() = 0;
    virtual void CutSelectedLine() = 0;
    virtual void InsertEmptyLine() = 0;
    virtual void DeactivateLine(int64_t cells) = 0;
    virtual void ActivateLine(int64_t cells) = 0;
    /// The command the table's accelerators give the key, 0 for none.
    virtual int TranslateAccelerator(const UiKey &key) = 0;

    // The cell editors.
    virtual void ShowInputHintForColumn(int column) = 0;
    /// A row-form field's value (null: none) committed at once.
    virtual void SetFormValue(int line, int column, const char *value) = 0;
    /// The row form scrolled so that the field of the column shows (the table wraps).
    virtual void ScrollFormToField(int column) = 0;

    // The plain-text view of a text table.
    virtual void MarkUnsaved() = 0;
    virtual const std::string &TextFirstLine() const = 0;
    virtual const std::vector<std::string> &TextHeaderLines() const = 0;
};

/// Marks the table's row form: an editor whose parent is one works as a form field.
class RowForm {
public:
    virtual ~RowForm() = default;
};
