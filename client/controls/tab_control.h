// The self-drawn tab strip of the screen dialogs: numbered tabs in staggered rows (each lower
// row 10 pixels further right, rows overlapping by 5), a three-dimensional outline in white,
// grey and black, the colours of [ATabControl], tabs picked with the mouse (code 800 to the
// parent) or moved over with the arrow keys.
#pragma once

#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/ui/screen_audit.h"

constexpr int kNotifyTabPicked = 800;

class ATabControl : public CustomControl, public UiAuditedTabs {
public:
    /// Makes the window at the rectangle; the caller then reads the colours.
    ATabControl(UiWindow *parent, int id, int x, int y, int width, int height);
    /// No window yet (the template item with the id); the colours are read.
    ATabControl(UiWindow *parent, int id);

    /// Background 192,192,192; the text colour [ATabControl] FgColor of the common ini when it
    /// is "rrr,ggg,bbb", else 000,000,128.
    void ReloadColours();
    /// "%d. %s" with the 1-based index; no caption: nothing.
    void SetTabText(int index, const char *caption);
    void SetTextColour(const char *colour);
    void SetBackgroundColour(const char *colour);
    void SetTabCount(int n) { count_ = n; }
    void SetTabsPerRow(int n) { per_row_ = n; }
    void SetRowHeight(int pixels) { row_height_ = pixels; }
    int GetTabCount() const { return count_; }
    int GetSelectedTab() const { return selected_; }
    int GetRowCount() const;
    /// Repaints and sends the parent code 800.
    void SetSelectedTab(int index);

    /// The tab drawn under the client point, -1 for none.
    int HitTest(int x, int y) const;
    /// The span of tab i as painted: left and right (real numbers) and the row's top.
    void TabSpan(int index, double *x0, double *x1, int *top) const;
    const std::string &TabText(int index) const;
    // The screen audit chooses each tab as a click does.
    int AuditTabCount() const override { return count_; }
    int AuditCurrentTab() const override { return selected_; }
    std::string AuditTabText(int index) const override { return TabText(index); }
    void AuditChooseTab(int index) override { SetSelectedTab(index); }
    uint32_t TextColour() const { return text_colour_; }
    uint32_t BackgroundColour() const { return background_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void Paint() override;
    void OnCreated() override { ReloadColours(); }

private:
    std::vector<std::string> texts_;
    int selected_ = 0;
    int count_ = 0;
    int per_row_ = 4;
    int row_height_ = 25;
    uint32_t background_ = Rgb(192, 192, 192);
    uint32_t text_colour_ = Rgb(0, 0, 128);
};
