// The stack of view pairs in a two-row splitter: the upper row shows one view at a time (Find,
// Browse, the brief list, the overview ...), the lower row its companion. The stack switches the
// splitter to the pair a navigation tree selects, remembers the upper-row height the user last
// dragged for each pair and keeps those heights in ZadIvi.ini from one run to the next.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/frame/form_view.h"

class MultiViewSplitter;
class UiWindow;

/// One view pair; height 0: none remembered.
struct PaneEntry {
    UiWindow *view = nullptr;       // upper row, not owned
    UiWindow *companion = nullptr;  // lower row, not owned
    int height = 0;
};

class PaneStack : public FormPaneStack {
public:
    /// The full splitter height, given to a view that takes the whole splitter.
    static constexpr int kFullHeight = 1000;
    /// The default upper-row height for a screen of the given vertical dots per inch.
    static int DefaultHeightFor(int dpiY);

    /// The default height from the current interface's screen (96 dots per inch without one).
    PaneStack();
    ~PaneStack() override = default;

    void SetSplitter(MultiViewSplitter *splitter) { splitter_ = splitter; }
    void SetUpperPane(UiWindow *window, int viewIndex) {
        upperDefault_ = window;
        upperDefaultIndex_ = viewIndex;
    }
    void SetLowerPane(UiWindow *window, int viewIndex) {
        lowerDefault_ = window;
        lowerDefaultIndex_ = viewIndex;
    }

    /// Takes the section (when not null, at most 43 characters) and appends count entries of
    /// the default panes with their stored heights; entries already there stay.
    void Load(int count, const char *section);
    /// Writes the height of every entry with a view whose height is none of 0, -1, the default
    /// and the full height; the number of entries.
    int SaveHeights();
    /// The first entry whose view is the window takes the height; nothing when none is.
    void SetHeight(UiWindow *window, int height) override;
    void SetHeightAt(int index, int height);

    /// Shows the pair of the entry; an index past the entries shows the default panes with an
    /// empty upper row.
    virtual void ShowPane(int index);
    /// Shows the overview (created on first use by CreateOverview) over the whole splitter and
    /// hands it the text (may be null).
    void ShowOverview(const char *text);

    /// A list view of the stack tells that its current line changed: flag 0 with the line's
    /// item, or null without a selected line, and four further values. Empty here.
    virtual void OnItemNotify(int flag, void *item, int64_t a, int64_t b, int64_t c, int64_t d);

    std::vector<PaneEntry> &Entries() { return entries_; }
    const std::vector<PaneEntry> &Entries() const { return entries_; }
    int DefaultHeight() const { return defaultHeight_; }
    const std::string &Section() const { return section_; }
    UiWindow *Overview() const { return overview_; }

protected:
    /// The overview view; none here (the record overview supplies it).
    virtual std::unique_ptr<UiWindow> CreateOverview() { return nullptr; }
    /// Hands the overview its text; nothing here.
    virtual void SetOverviewText(UiWindow *, const char *) {}
    int ReadHeight(int index) const;
    void PlaceRow(const PaneEntry &entry);

    int defaultHeight_;
    std::vector<PaneEntry> entries_;
    MultiViewSplitter *splitter_ = nullptr;
    UiWindow *overview_ = nullptr;
    int upperDefaultIndex_ = -1, lowerDefaultIndex_ = -1;
    UiWindow *upperDefault_ = nullptr, *lowerDefault_ = nullptr;
    std::string section_;
};

/// The main frame's main tab view refreshes its current page; nothing without a main window or
/// a main pane.
void RefreshMainTab();
