// The peer of a grid: the model's columns, rows and cursor shown in a wxGrid, and the user's
// clicks, column widths and column order reaching the model.
#include "client/ui/wx/wx_peer.h"

#include <wx/grid.h>

#include <algorithm>

#include "client/ui/grid.h"

namespace wxpeer {
namespace {

class GridPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        auto *g = new wxGrid(parent, wxID_ANY, pos, size);
        g->CreateGrid(0, 0);
        g->EnableEditing(false);
        g->SetRowLabelSize(0);
        g->EnableDragColMove(true);
        g->EnableDragRowSize(false);
        BindGrid(g, w);
        return {g, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        auto *g = static_cast<wxGrid *>(p);
        switch (what) {
        case UiChange::Text: break;
        case UiChange::Check:
        case UiChange::Items:
            if (auto *model = dynamic_cast<UiGrid *>(&w)) FillGrid(g, *model);
            break;
        case UiChange::Selection:
            if (auto *model = dynamic_cast<UiGrid *>(&w)) ShowGridCursor(g, *model);
            break;
        default: WxPeer::Update(w, p, what); break;
        }
    }

private:
    // The model's columns, rows, widths, display order and row colours into the grid.
    void FillGrid(wxGrid *g, UiGrid &m) {
        g->BeginBatch();
        // Columns and rows made again only when their counts changed; wxGrid's column order
        // is put back to the natural one first (its order table does not follow a deletion).
        if (g->GetNumberCols() != m.ColumnCount()) {
            if (g->GetNumberCols() > 0) {
                g->ResetColPos();
                g->DeleteCols(0, g->GetNumberCols());
            }
            g->AppendCols(m.ColumnCount());
        }
        if (g->GetNumberRows() != m.RowCount()) {
            if (g->GetNumberRows() > 0) g->DeleteRows(0, g->GetNumberRows());
            g->AppendRows(m.RowCount());
        }
        wxArrayInt order;
        for (int c = 0; c < m.ColumnCount(); ++c) {
            g->SetColLabelValue(c, wxString::FromUTF8(m.ColumnTitle(c)));
            g->SetColSize(c, m.ColumnWidth(c));
            order.Add(m.OrderToIndex(c));
        }
        if (m.ColumnCount() > 0) g->SetColumnsOrder(order);
        for (int r = 0; r < m.RowCount(); ++r) {
            for (int c = 0; c < m.ColumnCount(); ++c) {
                wxString cell = wxString::FromUTF8(m.CellText(r, c));
                // A row's check box in front of the first column shown.
                if (m.CheckBoxes() && m.IndexToOrder(c) == 0)
                    cell = wxString::FromUTF8(m.RowChecked(r) ? "\u2611 " : "\u2610 ") + cell;
                g->SetCellValue(r, c, cell);
                g->SetCellTextColour(r, c, ToWx(m.RowTextColour(r)));
            }
        }
        g->EndBatch();
        ShowGridCursor(g, m);
    }
    void ShowGridCursor(wxGrid *g, UiGrid &m) {
        // Each row on its background, the focused row in the selection's colours and its
        // current cell in its own (the button face). The grid's own selection is not used: it
        // paints over every cell of the row, the current cell's colour too.
        const int rows = std::min(g->GetNumberRows(), m.RowCount());
        const int row = m.FocusedRow(), col = m.OrderToIndex(m.CurrentColumn());
        for (int r = 0; r < rows; ++r) {
            const bool focused = r == row;
            const wxColour back = focused ? g->GetSelectionBackground() : ToWx(m.RowBackColour(r));
            const wxColour text = focused ? g->GetSelectionForeground() : ToWx(m.RowTextColour(r));
            for (int c = 0; c < g->GetNumberCols(); ++c) {
                g->SetCellBackgroundColour(r, c, back);
                g->SetCellTextColour(r, c, text);
            }
        }
        g->ClearSelection();
        if (row >= 0 && row < rows && col >= 0 && col < g->GetNumberCols()) {
            g->SetCellBackgroundColour(row, col, ToWx(m.CurrentCellColour(row)));
            g->SetCellTextColour(row, col, ToWx(m.RowTextColour(row)));
            g->SetGridCursor(row, col);
        }
        g->ForceRefresh();
    }
    void BindGrid(wxGrid *g, UiWindow &w) {
        int handle = w.Handle();
        // A click becomes a press at the model's point of the cell; the grid does not move
        // its own cursor.
        g->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this, handle](wxGridEvent &e) {
            auto *m = dynamic_cast<UiGrid *>(Model(handle));
            if (!m) return;
            int x, y;
            m->CellPoint(e.GetRow(), e.GetCol(), &x, &y);
            app_->MouseDown(m, x, y);
        });
        // A right click on a cell: the press and release at the model's point of the cell.
        g->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this, handle](wxGridEvent &e) {
            auto *m = dynamic_cast<UiGrid *>(Model(handle));
            if (!m) return;
            int x, y;
            m->CellPoint(e.GetRow(), e.GetCol(), &x, &y);
            app_->Send(m, UI_RBUTTONDOWN, 0, MakePointParam(x, y));
            if ((m = dynamic_cast<UiGrid *>(Model(handle))))
                app_->Send(m, UI_RBUTTONUP, 0, MakePointParam(x, y));
        });
        // The header: a right click on a heading, and a width the user dragged.
        g->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, [this, handle](wxGridEvent &e) {
            auto *m = dynamic_cast<UiGrid *>(Model(handle));
            if (!m || e.GetRow() != -1 || e.GetCol() < 0) return;
            UiHeaderNotice notice;
            notice.code = kUiHeaderRightClick;
            notice.column = e.GetCol();
            wxPoint at = wxGetMousePosition();
            notice.screen_x = at.x;
            notice.screen_y = at.y;
            app_->Send(m, UI_NOTIFY, 0, reinterpret_cast<int64_t>(&notice));
        });
        g->Bind(wxEVT_GRID_COL_SIZE, [this, handle, g](wxGridSizeEvent &e) {
            auto *m = dynamic_cast<UiGrid *>(Model(handle));
            int col = e.GetRowOrCol();
            if (!m || updating_ || col < 0 || col >= m->ColumnCount()) return;
            updating_ = true;
            m->SetColumnWidth(col, g->GetColSize(col));
            updating_ = false;
            UiHeaderNotice notice;
            notice.code = kUiHeaderWidthChanged;
            notice.column = col;
            if ((m = dynamic_cast<UiGrid *>(Model(handle)))) app_->Send(m, UI_NOTIFY, 0, reinterpret_cast<int64_t>(&notice));
        });
        g->Bind(wxEVT_GRID_COL_MOVE, [this, handle, g](wxGridEvent &e) {
            e.Skip();
            // The order is known once the move is done.
            g->CallAfter([this, handle, g] {
                auto *m = dynamic_cast<UiGrid *>(Model(handle));
                if (!m || updating_) return;
                std::vector<int> order;
                for (int c = 0; c < g->GetNumberCols(); ++c) order.push_back(g->GetColAt(c));
                updating_ = true;
                m->SetColumnOrder(order);
                updating_ = false;
            });
        });
    }
};

}  // namespace

std::unique_ptr<WxPeer> MakeGridPeer(WxShared &shared) { return std::make_unique<GridPeer>(shared); }

}  // namespace wxpeer
