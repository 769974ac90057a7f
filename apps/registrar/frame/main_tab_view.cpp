// Registrar's main tab view (main_tab_view.h).
#include "apps/registrar/frame/main_tab_view.h"

#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/record/record_document.h"
#include "client/core/settings.h"
#include "client/ui/ui.h"

// Connects the tab strip with the frame: it picks the start page, and for each page that becomes
// current it sets the focus, the bar texts and the left column's rows. Both page hooks reach the
// frame through CurrentRegistrarFrame and do nothing without one. The page constants must agree
// with the order in which the frame adds its pages.
MainTabStrip::MainTabStrip(ABaseMainTabView *view) : AMainTabCtrl(view) {
    // The base took the remembered page's first digit; only "0", "1" and "2" are pages here.
    char value[16] = {};
    ReadProgramZadIviSetting("MainTab", "Selected", "0", value, sizeof value, 1, false);
    std::string remembered = value;
    // The whole text is compared, so "2" gives page 2, while "12" or an empty text gives the
    // record page.
    SetRememberedPage(remembered == "0" || remembered == "1" || remembered == "2" ? remembered[0] - '0'
                                                                                  : kRecordPage);
}

void MainTabStrip::AppendNewestRecord(const std::string &title) {
    // Without a current page or its window, or during a preview, no node is added.
    if (CurrentPage() < 0 || Preview() || !GetPageWindow(CurrentPage())) return;
    RegistrarMainFrame *frame = CurrentRegistrarFrame();
    // The pane stack's newest record (its title shown by the tree).
    (void)title;
    if (frame && frame->Records()) frame->Records()->AddRecordItem();
}

void MainTabStrip::OnPageActivated() {
    RegistrarMainFrame *frame = CurrentRegistrarFrame();
    if (!frame) return;
    frame->Views().SetActivePane(0, 0);
    frame->LeftColumn().SetActivePane(0, 0);
    frame->SetFocusHighlight(true);
    UiApp *app = CurrentUi();
    auto first_node = [](ABaseSwitchTree *tree) {
        // Acts only when no node is selected (-1), so coming back to a page keeps the earlier
        // choice.
        if (tree && tree->GetSelectedData() == -1) tree->SelectCommand(0);
    };
    switch (CurrentPage()) {
    case kSearchPage:
        frame->SetBarTexts("", "", "", "");
        if (UiWindow *tree = GetPageWindow(kSearchPage); tree && app) app->SetFocus(tree);
        break;
    case kRecordPage:
        frame->SetBarTexts("", frame->Records() && frame->Records()->SelectedRecord()
                                   ? frame->Records()->SelectedRecord()->titleText
                                   : "",
                           "", "");
        first_node(frame->Records());
        if (frame->Records() && app) app->SetFocus(frame->Records());
        break;
    case kItemPage:
        frame->SetBarTexts("", "", "", frame->ItemPanes().GetCurrentLabel());
        first_node(frame->Items());
        if (frame->Items() && app) app->SetFocus(frame->Items());
        break;
    default: break;
    }
}

void MainTabStrip::ArrangePageRows() {
    int page = CurrentPage();
    if (page < 0 || Preview()) return;
    UiWindow *window = GetPageWindow(page);
    RegistrarMainFrame *frame = CurrentRegistrarFrame();
    if (!window || !frame) return;
    // The navigation tree under the tabs serves the record page alone; RestoreTreeRow itself still
    // checks that a record is selected.
    if (page == kSearchPage || page == kItemPage) frame->CollapseTreeRow();
    else if (page == kRecordPage) frame->RestoreTreeRow();
    // A page window that is not a switch tree has no node to select and is left alone.
    if (auto *tree = dynamic_cast<ABaseSwitchTree *>(window)) {
        tree->SelectCommand(-1);
        if (UiApp *app = CurrentUi()) app->Invalidate(tree);
    }
}
