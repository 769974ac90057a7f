// The main frame's splitters: a static grid of panes with bars between them (`ASplitterWnd`),
// and on it the two splitters of the frame, which frame the focused pane in the [Splitter]
// colours and can be locked. `MultiViewSplitter` keeps several views per pane and shows one at
// a time; `TreeSplitter` frames the tree panes its owner registers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/ui/painter.h"
#include "client/ui/splitter.h"
#include "client/ui/ui.h"

/// Messages of the splitters.
constexpr int kMsgViewPaneActivated = 1345;
constexpr int kMsgOtherPaneDeactivated = 1346;

/// The control id of the view in pane (row, column): kPaneFirstId + 16 * row + column.
constexpr int kPaneFirstId = 0xE900;

/// A static splitter: rows and columns of panes, each inside a border, bars between them that
/// the mouse drags. The drawing of each split element and the drag tracker go through virtual
/// steps that the frame's splitters replace.
class ASplitterWnd : public UiWindow {
public:
    static constexpr int kBorder = 2;
    ASplitterWnd(int rows, int columns);

    bool CreateStatic(UiWindow *parent, int id, const UiRect &rect);
    int RowCount() const { return rows_; }
    int ColumnCount() const { return columns_; }
    static int PaneId(int row, int column) { return kPaneFirstId + 16 * row + column; }
    /// The visible view of the pane: the child with the pane's control id.
    UiWindow *GetPane(int row, int column) const;
    /// The pane that is or holds the window: true with its row and column.
    bool PaneOf(const UiWindow *w, int *row, int *column) const;
    /// Makes the window (the pane's view, created by the caller with the pane's id) the view.
    /// Creates the view of a pane: a form view by its template, any other window plainly,
    /// with the pane's control id. False when it cannot be made.
    virtual bool CreateView(int row, int column, UiWindow &view);
    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int column, int ideal, int minimum);
    int RowHeight(int row) const;
    int ColumnWidth(int column) const;
    void SetBarSize(int size) { bar_ = size; }
    int BarSize() const { return bar_; }
    /// Places the views in their panes.
    void RecalcLayout();

    /// The active pane's view and its place; null when there is none.
    UiWindow *GetActivePane(int *row = nullptr, int *column = nullptr) const;
    virtual void SetActivePane(int row, int column, UiWindow *w = nullptr);

    /// The cell of a pane (its border and the view inside), the bar below a row and the one
    /// right of a column.
    UiRect BorderRect(int row, int column) const;
    UiRect RowBarRect(int row) const;
    UiRect ColumnBarRect(int column) const;
    /// The drag in progress: its rectangle, empty when none.
    const UiRect &Tracker() const { return tracker_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    /// Draws one split element; painter null: only have it drawn again (the border's
    /// rectangle invalidated).
    virtual void OnDrawSplitter(UiPainter *painter, UiSplitElement type, const UiRect &rect);
    /// Draws the drag tracker at the rectangle (the headless back end records it).
    virtual void OnInvertTracker(const UiRect &rect);
    /// Draws every split element again.
    void DrawAllSplitBars(UiPainter *painter);
    /// The platform's mouse handling: a press on a bar starts the drag, moves move the
    /// tracker, the release places the bar.
    int64_t SplitterMouse(const UiEvent &event);

private:
    struct Line { int ideal = -1; int minimum = 0; int at = 0; int size = 0; };
    void Place(std::vector<Line> &lines, int total) const;
    /// The upper row's height for two rows of form views: the ideal one, raised to the upper
    /// form's template height and lowered so that the lower form keeps room for its controls;
    /// the upper form's stretched controls are never squeezed, also above a view that is no
    /// form. A closed or full row stays as it is.
    int FormRowHeight(int ideal, int total) const;
    int rows_, columns_;
    std::vector<Line> row_lines_, column_lines_;
    int bar_ = 6;
    int active_row_ = -1, active_column_ = -1;
    // The drag: which bar (row or column) and where the press hit it.
    int drag_row_ = -1, drag_column_ = -1, drag_offset_ = 0;
    UiRect tracker_;
};

/// The five colours and two flags of [Splitter] in the common ini.
struct SplitterFocusStyle {
    enum Colour { kOuterTopLeft, kOuterBottomRight, kInnerTopLeft, kInnerBottomRight, kBroken, kColours };
    bool highlight = true;
    bool broken_line = false;
    uint32_t colours[kColours] = {};
    /// Reads the settings; a value of other than its length falls back.
    static SplitterFocusStyle Read();
    /// The frame inside the border rectangle: two 3-D frames or two dashed rectangles.
    void DrawFocusFrame(UiPainter &painter, const UiRect &r) const;
};

/// "ddd,ddd,ddd" as a colour; false for any other text.
bool ParseFrameSplitterColour(const char *text, uint32_t *colour);

class MultiViewSplitter : public ASplitterWnd {
public:
    MultiViewSplitter(int rows, int columns);

    /// Creates the view in the pane (the one there is hidden and keeps its window); the
    /// view's index, -1 when it could not be made (the pane keeps its view).
    int CreatePaneView(int row, int column, std::unique_ptr<UiWindow> view, int ideal_height = -1);
    void ShowView(int index);
    void ShowViewOf(UiWindow *view);
    UiWindow *GetView(int index) const;
    int FindView(const UiWindow *view) const;
    void GetViewPosition(int index, int *row, int *column) const;
    int ViewCount() const { return int(views_.size()); }
    void ActivateView(UiWindow *view);

    void SetFocusFlag(bool flag) { has_focus_ = flag; }
    bool HasFocus() const { return has_focus_; }
    void SetLocked(bool flag) { locked_ = flag; }
    bool Locked() const { return locked_; }
    void RedrawSplitBars() { DrawAllSplitBars(nullptr); }
    const SplitterFocusStyle &FocusStyle() const { return style_; }

    void SetActivePane(int row, int column, UiWindow *w = nullptr) override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnDrawSplitter(UiPainter *painter, UiSplitElement type, const UiRect &rect) override;
    void OnInvertTracker(const UiRect &rect) override;

private:
    struct View { int row, column; std::unique_ptr<UiWindow> window; };
    void Detach(int row, int column);
    void Assign(int index);
    std::vector<View> views_;
    struct Assignment { int row, column, index; };
    std::vector<Assignment> panes_;
    bool has_focus_ = false;
    bool locked_ = false;
    SplitterFocusStyle style_;
};

class TreeSplitter : public ASplitterWnd {
public:
    TreeSplitter(int rows, int columns);

    /// Registers the window of the first row whose focus is framed, then that of the second.
    void SetTreePane(UiWindow *w);
    void SetFocusFlag(bool flag) { has_focus_ = flag; }
    bool HasFocus() const { return has_focus_; }
    void SetLocked(bool flag) { locked_ = flag; }
    bool Locked() const { return locked_; }
    void RedrawSplitBars() { DrawAllSplitBars(nullptr); }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnDrawSplitter(UiPainter *painter, UiSplitElement type, const UiRect &rect) override;

private:
    int first_tree_ = 0, second_tree_ = 0;
    bool has_focus_ = false;
    bool locked_ = false;
    SplitterFocusStyle style_;
};
