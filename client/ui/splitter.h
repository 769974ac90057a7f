// A static splitter of rows in one column: each row holds one pane window, stacked top to
// bottom. It stands in for the dialogs' own splitter window: a fixed flag (its bars cannot be
// dragged) and the active pane that takes the focus.
#pragma once

#include <vector>

#include "client/ui/ui.h"

/// The elements a splitter that draws itself draws: the box and intersection where scroll bars
/// and bars meet, a bar, and the border around a pane (where a focus frame goes).
enum class UiSplitElement { Box, Bar, Intersection, Border };

class UiSplitter : public UiWindow {
public:
    static constexpr int kBar = 6;
    explicit UiSplitter(int rows = 2) : UiWindow(UiKind::Splitter), rows_(size_t(rows > 0 ? rows : 1)) {}

    int RowCount() const { return int(rows_.size()); }
    /// The window shown in the row; it is moved into the row's place at once.
    void SetPane(int row, UiWindow *pane);
    UiWindow *Pane(int row) const;
    /// The row's wanted and smallest heights; RecalcLayout places the panes by them.
    void SetRowInfo(int row, int ideal, int minimum);
    void RecalcLayout();
    /// The row whose pane is the window or holds it, -1 for none.
    int RowOf(const UiWindow *w) const;
    /// Makes the pane holding the window the active one and gives it the focus; false when no
    /// pane holds it.
    bool FocusPane(UiWindow *w);
    int ActiveRow() const { return active_; }
    bool FocusShown() const { return focus_shown_; }

    bool fixed = false;

    int64_t OnMessage(const UiEvent &event) override;

private:
    struct Row { int pane = 0; int ideal = -1; int minimum = 0; };
    std::vector<Row> rows_;
    int active_ = -1;
    bool focus_shown_ = false;
};
