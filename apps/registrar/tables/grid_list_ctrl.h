// The list control of every column table: a report list with grid lines and whole-line
// selection, a current cell drawn sunken, the gestures that ask the owner to edit it (Enter,
// F2, a second click), the placement of the owner's floating editor, and the selection
// position (1175) for the owner's Up/Down buttons. When the owner is a table (TableOwner) it
// also draws deactivated lines in the administration program's colours, offers the context
// menu 1165 and forwards the line commands and accelerators to the table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "apps/registrar/tables/table_owner.h"
#include "client/controls/grid_list.h"
#include "client/ui/menu.h"

constexpr int kMsgListPosition = 1175;
/// The codes of kMsgListPosition.
enum : int { kPositionFirst = 0, kPositionLast = 1, kPositionOther = 2, kPositionOnly = 5 };
constexpr int kGridContextMenu = 1165, kGridAccelerators = 1164;
enum : int {
    kCmdDeleteLine = 38009, kCmdCopyLine = 38051, kCmdShowKey = 38053, kCmdPasteLine = 38054,
    kCmdCutLine = 38055, kCmdInsertLine = 38057, kCmdDeactivateLine = 38058, kCmdActivateLine = 38059,
};
/// The heading notifications a list hears from its header (UI_NOTIFY with a UiHeaderNotice).
constexpr int kNmRightClick = kUiHeaderRightClick, kHdnItemChangedA = -301, kHdnItemChangedW = kUiHeaderWidthChanged;

/// The deactivated-line colours of the administration program's Overseer.ini
/// [TableMarkedLines] (FgColor, BkColor as "rrr,ggg,bbb"): read again only when the file's
/// modification time changes; the defaults (green on light yellow) when it or a key is missing.
class MarkedLineColours {
public:
    static std::string Path();
    /// Reads when the file changed since the last read; the two colours (0x00BBGGRR).
    void Refresh(uint32_t *text, uint32_t *back);
    /// How many times the file was read (for the tests of the cache).
    int Reads() const { return reads_; }
    /// "rrr,ggg,bbb": the digits of characters 1-3, 5-7 and 9-11, each cut to 8 bits.
    static uint32_t ParseColour(const std::string &value);

private:
    bool known_ = false;
    bool existed_ = false;
    int64_t mtime_ = 0;
    std::string path_;
    uint32_t text_ = 0x008000, back_ = 0x80FFFF;
    int reads_ = 0;
};

class CGridListCtrl : public AGridListCtrl {
public:
    CGridListCtrl() = default;

    int Setup();
    using AGridListCtrl::PlaceEditor;
    void EditCell(int line, int column) { ClickCell(line, column); }
    int EnsureColumnVisible(int column);
    int ColumnPosition(int column) const { return IndexToOrder(column); }
    /// The line focused and selected as a click or a key selects it (1175 to the owner).
    void SelectLine(int line);
    /// The context menu of the selected line (1165, translated, greyed by position): false when
    /// the resource or its pop-up is missing.
    bool BuildContextMenu(UiMenu *out);
    /// A line command (38009 ... 38059) for the table owner.
    void OnLineCommand(int command);

    int formLine = -1;
    int rightClickX = 0, rightClickY = 0;
    int copied = 0;
    mutable uint32_t markedTextColour = 0;
    mutable uint32_t markedBackColour = 0x80FFFF;  // RGB(255,255,128)

    TableOwner *Table() const;
    bool LineDeactivated(int line) const;
    uint32_t RowTextColour(int row) const override;
    uint32_t RowBackColour(int row) const override;
    uint32_t CurrentCellColour(int row) const override;
    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;

    /// The colours read for every owner of the process (one Overseer.ini).
    static MarkedLineColours &Colours();

private:
    bool FrameShown() const;
    /// The begin-edit request for the current cell of the focused line; false when there is none.
    bool AskEdit();
    void OnClick(int x, int y);
    void OnLineSelected(int line);
    void OnContextMenu(int x, int y);
    void OnHeader(const UiHeaderNotice &notice);
    void Paint();
    void RedrawLine(int line);
};
