// The splitter inside dialogs: panes one above the other on the UI interface's splitter, whose
// commands and notifications go to the parent dialog, which can be locked (no bars drawn, no
// dragging), and which frames the pane that holds the keyboard focus in the [Splitter]
// colours, as 3-D edges or dashed.
#pragma once

#include "client/ui/painter.h"
#include "client/ui/splitter.h"

class ADlgSplitter : public UiSplitter {
public:
    enum Colour { kOuterTopLeft, kOuterBottomRight, kInnerTopLeft, kInnerBottomRight, kBroken, kColours };
    /// The border around each pane, where the focus frame is drawn.
    static constexpr int kBorder = 2;
    /// Reads the [Splitter] settings of the common ini.
    explicit ADlgSplitter(int rows = 2);

    /// The pane of a row, placed inside the row's border.
    void SetPane(int row, UiWindow *pane);
    /// Places the panes by their rows' heights, each inside its border.
    void Layout();

    void SetLocked(int flag) { locked_ = flag != 0; }
    bool Locked() const { return locked_; }
    bool PaneActivated() const { return pane_activated_; }
    bool Highlight() const { return highlight_; }
    bool BrokenLine() const { return broken_line_; }
    uint32_t ColourOf(Colour c) const { return colours_[c]; }

    /// Activates the pane that is the window (or holds it): the focus goes there, the focus
    /// frame is on from now on and the borders are drawn again. False when no pane holds it.
    bool SetActivePaneOf(UiWindow *window);
    /// Has every bar and border drawn again.
    void RedrawSplitBars();
    /// The row of the pane that is or holds the keyboard focus, -1 for none.
    int GetActivePane() const;
    /// The row whose border is drawn as the focus frame, -1 when every border is plain.
    int FramedRow() const;
    /// The rectangle of a pane's border: its row.
    UiRect BorderRect(int row) const;
    /// The bar below a row (empty for the last row, and for every row while locked).
    UiRect BarRect(int row) const;
    void DrawFocusFrame(UiPainter &painter, const UiRect &r) const;

    int64_t OnMessage(const UiEvent &event) override;

private:
    void Paint(UiPainter &painter) const;
    bool locked_ = false;
    bool pane_activated_ = false;
    bool highlight_ = true;
    bool broken_line_ = false;
    uint32_t colours_[kColours] = {};
    int tracking_ = -1;  // the row whose bar is being dragged
};

/// "rrr,ggg,bbb" of three three-digit fields as a colour; false for any other text.
bool ParseSplitterColour(const char *text, uint32_t *colour);
