// The caption control above a screen-line list: the column titles of the list's caption line,
// column borders the user drags, columns hidden and shown through the column dialog, and the
// user's widths per list in UserTabCol.ini ([ListBoxColumns] <list name> = "%.4f" per column,
// "0.0" for a hidden one, joined by ",").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/text/fonts.h"
#include "client/ui/painter.h"
#include "client/ui/screen_audit.h"
#include "client/ui/ui.h"

class AListBox;

class ListBoxCaption : public UiWindow, public UiAuditedColumns {
public:
    static constexpr int kHeight = 20;
    static constexpr int kMinItem = 10;  // the width a later column keeps while a border is dragged
    struct Column {
        double fraction = 0;  // share of the width; 0 while hidden
        std::string caption;
        bool hidden = false;
        int pixel_width = 0;
    };

    ListBoxCaption(UiWindow *owner, AListBox *list);

    /// Hidden columns 0; the visible ones scaled to add up to 1 (the last takes what is left).
    void NormaliseFractions();
    /// Whole pixels of total for each visible column; the last takes the rest, so that the
    /// widths add up to total exactly.
    void ComputePixelWidths(int total);
    /// The fractions from the header items' widths over the columns' room.
    void FractionsFromPixels();
    /// The pixel widths for the columns' room set on the header items.
    void ApplyPixelWidths();
    /// The caption spans its list; the part of it over the list's vertical scroll bar (the
    /// pixels given here) holds no column and is drawn as an empty header face, as GTK's
    /// lists fill their header beyond the last column.
    void SetScrollRoom(int pixels) { scroll_room_ = pixels; }
    /// The width the columns share: the caption's less the scroll bar's room.
    int ColumnRoom() const;
    /// One header item per visible column with its pixel width (one blank item without columns).
    void RebuildItems(int total);
    /// The user dragged the border of header item c to the width wanted.
    void DragBorder(int c, int wanted);
    /// The right click: the column dialog.
    void ConfigureColumns();

    /// The visible columns' captions and header widths, for the screen audit.
    std::vector<std::pair<std::string, int>> AuditedColumns() const override;
    /// The texts of the list's rows in visible column v (their segment of the column).
    std::vector<std::string> AuditedColumnValues(int v) const override;
    std::vector<Column> &Columns() { return columns_; }
    const std::vector<Column> &Columns() const { return columns_; }
    /// Header items (visible columns): widths in pixels, left to right.
    const std::vector<int> &ItemWidths() const { return items_; }
    int ItemLeft(int v) const;
    int ItemRight(int v) const { return ItemLeft(v) + (v >= 0 && v < int(items_.size()) ? items_[size_t(v)] : 0); }
    /// The column of header item v (the v-th that is not hidden), -1 for none.
    int ColumnOfItem(int v) const;

    /// The header items: push-button frames with the captions ("ListBoxCaption" fonts), and an
    /// empty face over the scroll bar's room.
    void Paint(UiPainter &painter);

    int64_t OnMessage(const UiEvent &event) override;

private:
    void SetItems(const std::vector<int> &widths);
    UiWindow *owner_;
    AListBox *list_;
    std::vector<Column> columns_;
    std::vector<int> items_;
    bool notifications_ = true;
    int dragging_ = -1;  // the header item whose right border the left button holds
    int scroll_room_ = 0;
    DcObjectStack fonts_;
};

/// The column dialog (shown or not-shown per column; IDOK, 9 for "GetDefault", else nothing
/// to do). Until the shared dialogs exist, the hook answers; without one nothing changes.
using HeaderConfigHook = std::function<int(UiWindow *owner, ListBoxCaption *caption, int x, int y,
                                           const std::string &caption_line, std::vector<int> *shown)>;
void SetHeaderConfigHook(HeaderConfigHook hook);
