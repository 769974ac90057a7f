// The left column's main tab view and Lender's tab strip (id 7162): when a page becomes
// current the strip sets which of the desk's two bars can be typed into, what they show and
// where the focus goes, and after a patron or an item changed it selects the page tree's node
// that shows it.
#pragma once

#include <memory>
#include <string>

#include "client/frame/main_tab_view.h"

class LenderMainTabCtrl : public AMainTabCtrl {
public:
    // Focus targets of ConfigureBars.
    static constexpr int kFocusUserBar = 0, kFocusItemBar = 1, kFocusNone = 99;

    explicit LenderMainTabCtrl(ABaseMainTabView *view) : AMainTabCtrl(view) {}
    /// The bars, texts and focus of the current page (nothing while the strip is busy).
    void PageActivated();
    /// Selects the current page's node: 1 on the loan and return pages; on the item page 0 for
    /// an item key other than the one last refreshed, else -1 (the selected node again).
    void RefreshTree();
    /// Each bar's edits writable or read-only, their texts and the focus (0 the UserBar edit,
    /// 1 the ItemBar edit, 99 neither).
    void ConfigureBars(bool userEnabled, bool itemEnabled, int focus, const std::string &userText,
                       const std::string &userInfo, const std::string &itemText, const std::string &itemInfo);
    /// Set while the frame switches pages itself: the hooks then wait for its call.
    void SetBusy(bool busy) { busy_ = busy; }
    bool Busy() const { return busy_; }
    const std::string &LastItemKey() const { return last_item_key_; }

protected:
    void OnPageActivated() override { PageActivated(); }
    void SelectPageCommand() override { RefreshTree(); }

private:
    std::string last_item_key_;  // at most 100 characters
    bool busy_ = false;
};

// Each program's main tab view lives in its program's namespace: the programs' views share the
// name, and one binary may link more than one program's frame.
namespace lender {
class MainTabView : public ABaseMainTabView {
public:
    LenderMainTabCtrl *LenderStrip() const { return static_cast<LenderMainTabCtrl *>(Strip()); }

protected:
    std::unique_ptr<AMainTabCtrl> MakeStrip() override { return std::make_unique<LenderMainTabCtrl>(this); }
};
}  // namespace lender
