// Lender's main tab strip (main_tab.h).
#include "apps/lender/desk/main_tab.h"

#include "apps/lender/desk/lender_frame.h"
#include "client/controls/buttons.h"
#include "client/ui/ui.h"

// Keeps the desk's two bars, the focus and the page trees in step with the current page and the
// frame's context. PageActivated reads the patron and item from the context and passes texts,
// enabling and a focus target to ConfigureBars; RefreshTree selects the tree node to show. Both
// return at once while busy_ is set, but ConfigureBars does not check it. ConfigureBars writes
// both bars on each call, so an empty text clears a field. With kFocusNone it leaves the focus
// where it is, and the caller may place it.
void LenderMainTabCtrl::ConfigureBars(bool userEnabled, bool itemEnabled, int focus, const std::string &userText,
                                      const std::string &userInfo, const std::string &itemText,
                                      const std::string &itemInfo) {
    LenderMainFrame *frame = CurrentLenderFrame();
    if (!frame) return;
    // A disabled bar: its edits read-only, its info field disabled.
    for (auto [bar, enabled] : {std::pair<LenderFieldBar *, bool>{&frame->UserBar(), userEnabled},
                                {&frame->ItemBar(), itemEnabled}}) {
        bar->EnableEmbeddedControls(enabled);
        if (ToolBarInfoField *info = bar->InfoField(); info && info->Exists()) info->Enable(enabled);
    }
    frame->UserBar().SetEditTexts(userText, userInfo);
    frame->ItemBar().SetEditTexts(itemText, itemInfo);
    UiWindow *edit = focus == kFocusUserBar ? frame->UserBar().Edit()
                     : focus == kFocusItemBar ? frame->ItemBar().Edit()
                                              : nullptr;
    if (!edit) return;
    frame->ClearFocusHighlight(false, false);  // the pane focus marks go with the focus
    if (UiApp *app = CurrentUi()) app->SetFocus(edit);
}

// On the loan, patron and item pages the focus depends on whether the context already holds a key.
// Once the strip is not busy and a frame exists, each path ends in UpdateCommandBarStates.
void LenderMainTabCtrl::PageActivated() {
    LenderMainFrame *frame = CurrentLenderFrame();
    if (busy_ || !frame) return;
    const LenderContext &c = frame->Context();
    bool patron = !c.patronKey.empty(), item = !c.itemKey.empty();
    int page = CurrentPage();
    switch (page) {
    case LenderMainFrame::kLoanPage:
        // With a patron at the desk the next input is an item, so the item bar gets the focus;
        // otherwise the patron must be entered first. The item bar starts empty either way.
        ConfigureBars(true, true, patron ? kFocusItemBar : kFocusUserBar, c.patronKey, c.patronBarText, "", "");
        break;
    case LenderMainFrame::kReturnPage: ConfigureBars(false, true, kFocusItemBar, "", "", "", ""); break;
    case LenderMainFrame::kPatronPage:
    case LenderMainFrame::kItemPage: {
        bool patronPage = page == LenderMainFrame::kPatronPage;
        // Must come before ConfigureBars, which calls ClearFocusHighlight when it moves the focus
        // into a bar's edit.
        frame->SetFocusHighlight(true);
        if (patronPage)
            ConfigureBars(true, false, patron ? kFocusNone : kFocusUserBar, c.patronKey, c.patronBarText, "", "");
        else
            ConfigureBars(false, true, item ? kFocusNone : kFocusItemBar, "", "", c.itemKey, c.itemBarText);
        ABaseSwitchTree *tree = frame->Tree(page);
        // Only with a patron or item present does the tree take the focus; otherwise ConfigureBars
        // has put it in the bar. A tree without a selection (negative data) gets node 0 first.
        if ((patronPage ? patron : item) && tree && tree->Exists()) {
            if (tree->GetSelectedData() < 0) tree->SelectCommand(0);
            if (UiApp *app = CurrentUi()) app->SetFocus(tree);
        }
        break;
    }
    case LenderMainFrame::kSearchPage:
        ConfigureBars(false, false, kFocusNone, "", "", "", "");
        if (UiWindow *tree = GetPageWindow(page); tree && tree->Exists())
            if (UiApp *app = CurrentUi()) app->SetFocus(tree);
        break;
    default: break;
    }
    frame->UpdateCommandBarStates();
}

// On the patron page, or for an item key that has not changed, node stays -1 and the selected node
// is selected again, which keeps the user's place in the tree.
void LenderMainTabCtrl::RefreshTree() {
    LenderMainFrame *frame = CurrentLenderFrame();
    int page = CurrentPage();
    if (busy_ || !frame || page < 0) return;
    ABaseSwitchTree *tree = frame->Tree(page);
    if (!tree || !tree->Exists()) return;
    int node = -1;
    if (page == LenderMainFrame::kLoanPage || page == LenderMainFrame::kReturnPage) {
        node = 1;
    } else if (page == LenderMainFrame::kItemPage) {
        std::string key = frame->Context().itemKey.substr(0, 100);
        // Keys are compared in their cut form, as last_item_key_ stores them; comparing the full
        // key would make a longer one look new at every refresh.
        if (key != last_item_key_) {
            last_item_key_ = key;
            node = 0;
        }
        // The captions carry Server's texts of the current item.
        tree->RefreshItems();
    }
    tree->SelectCommand(node == -1 ? tree->GetSelectedData() : node);
    tree->Invalidate(tree->ClientRect());
}
