// The main tab view, the left-hand navigation area of the main frame: a self-drawn strip of icon
// tabs (`AMainTabCtrl`), one page per tab with its function window (the page's navigation tree)
// and optionally an overview window, and the switch window (`FunctionOverviewWnd`) whose two
// radio buttons flip the current page between them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/frame/switch_tree.h"
#include "client/ui/dialog.h"
#include "client/ui/painter.h"
#include "client/ui/ui.h"

class ASplitterWnd;
class ABaseMainTabView;

/// The strip's page change to the main window: the index being left (a user's change) or the
/// new index (the program's).
constexpr int kMsgMainTabPageChange = 1341;

/// The overview window of a page until the search views' overview tree lands: a navigate tree
/// named "OverviewTree" with the overview text and data of the record open in the program panes.
class MainTabOverviewTree : public ABaseNavigateTree {
public:
    MainTabOverviewTree() : ABaseNavigateTree("OverviewTree") {}
    const std::string &OverviewText() const { return text_; }
    bool HasOverviewData() const { return has_data_; }
    void SetOverview(const std::string &text, bool data) {
        text_ = text;
        has_data_ = data;
    }

private:
    std::string text_;
    bool has_data_ = false;
};

class FunctionOverviewWnd : public UiWindow {
public:
    static constexpr int kId = 7163;
    static constexpr int kFunction = 7164;
    static constexpr int kOverview = 7165;
    explicit FunctionOverviewWnd(ABaseMainTabView *view);
    /// Makes the two buttons with their captions and hot keys.
    bool CreateSwitch(UiWindow *parent);
    /// {button id, upper-case character} of each caption with "[" and a character after it.
    const std::vector<std::pair<int, char32_t>> &HotKeys() const { return hot_keys_; }
    int64_t OnMessage(const UiEvent &event) override;

private:
    ABaseMainTabView *view_;
    std::vector<std::pair<int, char32_t>> hot_keys_;
};

class AMainTabCtrl : public UiWindow {
public:
    static constexpr int kId = 7162;
    static constexpr int kOverviewFirstId = 7180;
    static constexpr int kIconWidth = 16;
    static constexpr int kTabPadding = 4;
    static constexpr int kTabHeight = 22;
    static constexpr int kBorderWidth = 1;
    static constexpr int kTreeIndent = 36;  // a tree level: the native expander and its room
    static constexpr int kTreeMargin = 16;

    explicit AMainTabCtrl(ABaseMainTabView *view);
    ~AMainTabCtrl() override;

    /// The first column of this splitter is the navigation column (the main frame's navigation
    /// splitter); none: the width is only kept.
    void SetNavigationSplitter(ASplitterWnd *splitter) { navigation_ = splitter; }
    void LoadColors();
    uint32_t SelectedTextColour() const { return selected_colour_; }
    bool CaptionsShown() const { return captions_; }
    void SetPreview(bool on) { preview_ = on; }
    bool Preview() const { return preview_; }

    /// The tab icons: the bitmap resource cut into pictures 16 pixels wide, light grey
    /// (192,192,192) showing the tab beneath; false when the bitmap cannot be read.
    bool CreateImageList(int bitmap_id, int growth);
    int IconCount() const { return int(icons_.size()); }
    /// A page for the window (a page of the same window again: a further tab for it); the tab's
    /// index.
    int AddPage(UiWindow *window, const std::string &caption, int image, bool with_overview);
    bool SelectPage(int index);
    bool ActivateCurrentPage();
    /// A tab clicked by the user: the change starts, then happens (refused by the view panes:
    /// back to the tab being left).
    void UserSelectTab(int index);
    void SetPagePosition(int x, int y) { origin_x_ = x, origin_y_ = y; }
    UiWindow *GetPageWindow(int index) const;
    MainTabOverviewTree *GetOverview(int index) const;
    int GetPageIndex(int tab) const;
    void SetPageMode(int mode);
    int PageMode(int tab) const;
    void EnableSwitch(bool enabled);
    void RefreshCurrentPage();
    void SetPageBkColor(int index, uint32_t colour);
    void UpdateColumnWidth(int width);
    void RepositionPages();
    /// The column width at which the page trees show their texts whole (0 without trees).
    int TreeTextWidth() const;
    int TabCount() const { return int(tabs_.size()); }
    int CurrentPage() const { return current_; }
    int ColumnWidth() const { return column_width_; }
    /// The tab's rectangle in the strip, its tool tip (the caption).
    UiRect TabRect(int tab) const;
    std::string ToolTip(int tab) const;

    int64_t OnMessage(const UiEvent &event) override;

protected:
    /// A client strip shows the program screens of the page, then selects its default command.
    virtual void OnPageActivated() {}
    virtual void SelectPageCommand() {}
    /// A client strip that accepts only some remembered pages sets the one to start on.
    void SetRememberedPage(int page) { current_ = page; }

private:
    struct Page {
        UiWindow *function = nullptr;
        std::unique_ptr<MainTabOverviewTree> overview;
        int mode = 0;
    };
    struct Tab { int page; int image; std::string caption; };
    void Paint(UiPainter &painter);
    void EnableSwitchByOverview(int tab);
    bool SelectCurrentAgain();
    ABaseMainTabView *view_;
    std::vector<Page> pages_;
    std::vector<Tab> tabs_;
    int current_ = -1;
    int origin_x_ = 2, origin_y_ = 25;
    uint32_t selected_colour_ = 0x0000FF;
    bool captions_ = false;
    bool preview_ = false;
    int size_x_ = 0;
    int column_width_ = 0;
    ASplitterWnd *navigation_ = nullptr;
    std::vector<UiImage> icons_;
};

class ABaseMainTabView : public UiView {
public:
    ABaseMainTabView();
    ~ABaseMainTabView() override;
    /// The view with its switch window (id 7163) and the strip (id 7162); false when one
    /// cannot be made.
    bool CreateView(UiWindow *parent, int id, const UiRect &rect);
    AMainTabCtrl *Strip() const { return strip_.get(); }
    FunctionOverviewWnd *Switch() const { return switch_.get(); }
    void ShowSwitch(bool show);
    void SetSwitchMode(int mode);
    void EnableSwitch(int mode, bool enabled);
    void SetPageMode(int mode);
    /// Ctrl+Alt and the key: false unless the switch flipped the page and focused its window
    /// (the key is then offered to the tree's hot keys as well).
    bool HandleSwitchHotKey(char32_t key);
    const UiRect &SwitchRect() const { return switch_rect_; }
    int64_t OnMessage(const UiEvent &event) override;

protected:
    /// A client's view makes its own strip here.
    virtual std::unique_ptr<AMainTabCtrl> MakeStrip() { return std::make_unique<AMainTabCtrl>(this); }

private:
    void Layout();
    std::unique_ptr<FunctionOverviewWnd> switch_;
    std::unique_ptr<AMainTabCtrl> strip_;
    UiRect switch_rect_;
};
