// Registrar's main tab view: the framework's tab view with a strip of Registrar's own, whose two
// page hooks move the focus, set the tool-bar texts and lay out the frame's left column for the
// page that becomes current (search 0, record 1, item 2).
#pragma once

#include <memory>

#include "client/frame/main_tab_view.h"

class MainTabStrip : public AMainTabCtrl {
public:
    enum Page : int { kSearchPage = 0, kRecordPage = 1, kItemPage = 2 };
    /// The remembered page ([MainTab] Selected) is forced into 0-2: any other value starts on
    /// the record page.
    explicit MainTabStrip(ABaseMainTabView *view);
    /// The current page index, -1 when none.
    int GetCurrentPage() const { return CurrentPage(); }
    /// After the frame opened a record: the record tree of the current page appends a node for
    /// the newest open record (nothing while a preview runs or without a page window).
    void AppendNewestRecord(const std::string &title);

    /// First hook: the active panes, the focus highlight, the bar texts and the page's tree
    /// focused with its first node selected when none is.
    void OnPageActivated() override;
    /// Second hook: the left column collapsed (search and item page) or restored (record page),
    /// the page tree's selection shown anew.
    void ArrangePageRows();

protected:
    void SelectPageCommand() override { ArrangePageRows(); }
};

// Each program's main tab view lives in its program's namespace (the programs share the name).
namespace registrar {
class MainTabView : public ABaseMainTabView {
public:
    MainTabStrip *TabStrip() const { return static_cast<MainTabStrip *>(Strip()); }

protected:
    std::unique_ptr<AMainTabCtrl> MakeStrip() override { return std::make_unique<MainTabStrip>(this); }
};
}  // namespace registrar
