// Small companions of the library settings sheet and the table editor: the grid with an
// in-place cell editor, the dialog that reorders an application's library codes, and the find
// dialog of the table editor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/tables/table_util.h"
#include "client/frame/base_dialog.h"
#include "client/ui/grid.h"

/// Sent to the grid's parent after the in-place editor changed a cell: wparam the row, lparam
/// the column.
constexpr int kMsgFlexCellChanged = 1124;

/// The interface's grid with an optional in-place editor: a double click on a cell opens an
/// edit over it; scrolling and clicks on the grid commit it.
/// The square image at the index of a strip of tool pictures as wide as high (bitmaps 1900,
/// 1901 and 1902).
std::shared_ptr<const UiImage> ToolStripImage(const UiImage &strip, int index, int size);

class CEditFlexGrid : public UiGrid {
public:
    static constexpr int kEditId = 8264;
    CEditFlexGrid() = default;
    void SetEditingEnabled(int flag) { editingEnabled = flag; }
    /// Writes the edit's text into its cell when it changed (1124 to the parent), hides it.
    void CommitEdit();
    /// The edit's rectangle over the cell, in the grid's client coordinates.
    UiRect EditRect(int row, int column) const;
    int64_t OnMessage(const UiEvent &event) override;

    int editColumn = -1, editRow = -1;
    int editingEnabled = 1;
    UiWindow edit{UiKind::Edit};
    bool fontMade = false;

private:
    void BeginEditAt(int x, int y);
};

/// What the per-library page gives the order dialog.
class ChangeOrderPage {
public:
    virtual ~ChangeOrderPage() = default;
    /// The application column the user clicked (1-based; 0 is the library-code column).
    virtual int CurrentColumn() const = 0;
    /// The click's x position in pixels from the grid's left edge.
    virtual int ClickX() const = 0;
    virtual UiWindow *Grid() = 0;
    virtual const std::vector<std::string> &ApplicationNames() const = 0;
    /// The code lists of the application columns, column 1 first.
    virtual std::vector<std::vector<std::string>> &ApplicationCodes() = 0;
    /// The page marked changed (flag TRUE, its unchanged flag 0).
    virtual void SetModified(bool changed) = 0;
};

class ChangeOrderDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 5503, kListId = 7786, kToolBarId = 7723, kPlaceholderId = 7791;
    enum : int { kCmdUp = 12, kCmdDown = 13 };
    static constexpr int kBitmap = 1901;
    ChangeOrderDlg() : ABaseDialog(nullptr, "ChangeOrderDlg", kTemplate) {}

    void Move(int direction);
    /// The buttons' states for the selected line.
    void OnItemChanged();
    int64_t OnMessage(const UiEvent &event) override;

    ChangeOrderPage *page = nullptr;
    int column = 0;
    std::vector<std::string> workingCodes;
    UiWindow *list = nullptr;
    UiWindow toolBar{UiKind::Toolbar};

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    bool CancelAtOnce();
};

class FindDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 5506, kTextId = 7774, kCaseId = 7777, kWholeId = 7775, kLabelId = 8208;
    explicit FindDlg(UiWindow *parent) : ABaseDialog(parent, "FindDlg", kTemplate) {}
    /// The dialog run modally for CTableUtil::AskFind.
    static bool Run(UiWindow *owner, FindAnswer &answer);

    std::string findText;
    int matchCase = 0, wholeString = 0;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void ReadControls();
};
