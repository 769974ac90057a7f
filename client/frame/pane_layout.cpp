// The main frame's panes in full mode: the layout states of the pane-layout command, the focus
// frames of the splitters, the pane moves of the keyboard and the frame's key filter.
#include <algorithm>

#include "client/text/accelerators.h"
#include "client/frame/command_table.h"
#include "client/frame/form_view.h"
#include "client/frame/help.h"
#include "client/frame/main_frame.h"
#include "client/frame/main_tab_view.h"
#include "client/frame/splitters.h"
#include "client/frame/switch_tree.h"
#include "client/frame/toolbar.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"
#include "client/ui/menu.h"

namespace {

constexpr int kMsgPaneActivated = 1352;  // to the frame: (1, lower pane) or (0, 0)
constexpr int kContextHelpBitmap = 20501;
constexpr int kFullHeight = 1000;  // a row this high takes the whole column

bool Collapsed(int size) { return size <= 1; }

}  // namespace

void AMDIMainFrame::SetPaneSplitters(TreeSplitter *navigation, TreeSplitter *left_column, MultiViewSplitter *views,
                                     ABaseMainTabView *main_pane) {
    navigation_ = navigation;
    left_column_ = left_column;
    view_splitter_ = views;
    main_pane_ = main_pane;
}

UiWindow *AMDIMainFrame::GetUpperViewPane() const {
    return view_splitter_ ? view_splitter_->GetPane(0, 0) : upper_;
}

UiWindow *AMDIMainFrame::GetLowerViewPane() const {
    return view_splitter_ ? view_splitter_->GetPane(1, 0) : lower_;
}

int AMDIMainFrame::PaneLayoutBitmap(int state) { return state == 1 ? 175 : state == 2 ? 177 : 176; }

void AMDIMainFrame::MaximisePane(int row) {
    if (!navigation_ || !view_splitter_) return;
    saved_width_ = navigation_->ColumnWidth(0);
    saved_height_ = view_splitter_->RowHeight(0);
    if (row == 0 || row == 1) view_splitter_->SetRowInfo(0, row == 0 ? kFullHeight : 1, 0);
    view_splitter_->RecalcLayout();
    if (UiWindow *view = view_splitter_->GetPane(row, 0)) view_splitter_->ActivateView(view);
    view_splitter_->SetLocked(true);
    layout_state_ = 1;
}

void AMDIMainFrame::MaximisePaneFull(int row) {
    if (!navigation_ || !view_splitter_) return;
    navigation_->SetColumnInfo(0, 1, 0);
    navigation_->SetLocked(true);
    if (row == 0 || row == 1) view_splitter_->SetRowInfo(0, row == 0 ? kFullHeight : 1, 0);
    navigation_->RecalcLayout();
    view_splitter_->RecalcLayout();
    if (UiWindow *view = view_splitter_->GetPane(row, 0)) view_splitter_->ActivateView(view);
    view_splitter_->SetLocked(true);
    layout_state_ = 2;
}

void AMDIMainFrame::CyclePaneLayout(int row) {
    if (!full_mode_ || !navigation_ || !view_splitter_) return;
    if (layout_state_ == 0) MaximisePane(row);
    else if (layout_state_ == 1) MaximisePaneFull(row);
    else {
        RestorePaneLayout();
        return;
    }
    navigation_->RecalcLayout();
    view_splitter_->RecalcLayout();
    UpdatePaneLayoutCommand();
}

void AMDIMainFrame::RestorePaneLayout() {
    if (!full_mode_ || layout_state_ == 0 || !navigation_ || !view_splitter_) return;
    layout_state_ = 0;
    navigation_->SetColumnInfo(0, saved_width_, 0);
    navigation_->SetLocked(false);
    view_splitter_->SetRowInfo(0, saved_height_, 0);
    view_splitter_->SetLocked(false);
    navigation_->RecalcLayout();
    view_splitter_->RecalcLayout();
    if (UiWindow *active = view_splitter_->GetActivePane()) view_splitter_->ActivateView(active);
    UpdatePaneLayoutCommand();
}

void AMDIMainFrame::UpdatePaneLayoutCommand() {
    for (UiWindow *w : toolbars_)
        if (auto *bar = dynamic_cast<AToolBar *>(w)) {
            const auto &buttons = bar->Buttons();
            if (std::any_of(buttons.begin(), buttons.end(),
                            [](const ToolBarButton &b) { return b.command == AToolBar::kPaneSizeId; })) {
                bar->ShowPaneSizeButton(layout_state_);
                break;
            }
        }
    // The menu item shows the state's picture (GTK menus draw a picture beside the text).
    bool changed = false;
    for (UiMenu::Item &top : menu_.items)
        if (top.popup)
            for (UiMenu::Item &item : top.popup->items)
                if (item.id == AToolBar::kPaneSizeId && item.bitmap != PaneLayoutBitmap(layout_state_)) {
                    item.bitmap = PaneLayoutBitmap(layout_state_);
                    changed = true;
                }
    if (UiApp *app = CurrentUi(); changed && app) app->Backend().SetMenuBar(*this, menu_);
}

void AMDIMainFrame::SetFocusHighlight(bool flag) {
    if (!full_mode_ || !navigation_) return;
    for (TreeSplitter *tree : {navigation_, left_column_})
        if (tree) {
            tree->SetFocusFlag(flag);
            tree->RedrawSplitBars();
        }
}

void AMDIMainFrame::ClearFocusHighlight(bool tree_flag, bool view_flag) {
    if (!full_mode_ || !navigation_ || !view_splitter_) return;
    for (TreeSplitter *tree : {navigation_, left_column_})
        if (tree) {
            tree->SetFocusFlag(tree_flag);
            tree->RedrawSplitBars();
        }
    view_splitter_->SetFocusFlag(view_flag);
    view_splitter_->RedrawSplitBars();
}

int AMDIMainFrame::ActivatePaneRow(bool flag, int row) {
    if (!full_mode_ || !navigation_ || !view_splitter_) return 0;
    if (flag && row != -1) {
        navigation_->SetActivePane(0, 1);
        view_splitter_->SetActivePane(row, 0);
    }
    view_splitter_->SetFocusFlag(flag);
    view_splitter_->RedrawSplitBars();
    return 1;
}

void AMDIMainFrame::NotifyViewPanesLeft() {
    if (view_splitter_) {
        BroadcastToDescendants(view_splitter_, kMsgOtherPaneDeactivated, 0, 0);
        return;
    }
    for (UiWindow *pane : {upper_, lower_})
        if (pane) SendToWindowTree(pane, kMsgOtherPaneDeactivated, 0, 0);
}

int AMDIMainFrame::FocusMainPane() {
    UiApp *app = CurrentUi();
    if (!app || layout_state_ == 2 || !main_pane_ || !navigation_) return 0;
    navigation_->SetActivePane(0, 0);
    if (left_column_) left_column_->SetActivePane(0, 0);
    if (view_splitter_) {
        view_splitter_->SetFocusFlag(false);
        view_splitter_->RedrawSplitBars();
    }
    NotifyViewPanesLeft();
    app->Send(this, kMsgPaneActivated, 0, 0);
    SetFocusHighlight(true);
    UiWindow *page = main_pane_->Strip() ? main_pane_->Strip()->GetPageWindow(-1) : nullptr;
    app->SetFocus(page ? page : static_cast<UiWindow *>(main_pane_));
    return 1;
}

int AMDIMainFrame::ActivateViewPane(int row) {
    UiApp *app = CurrentUi();
    if (!app || !navigation_ || !view_splitter_ || !view_splitter_->GetPane(row, 0)) return 0;
    if (layout_state_ != 0 && Collapsed(view_splitter_->RowHeight(row))) return 0;
    if (row == 1) NotifyViewPanesLeft();
    navigation_->SetActivePane(0, 1);
    for (TreeSplitter *tree : {navigation_, left_column_})
        if (tree) {
            tree->SetFocusFlag(false);
            tree->RedrawSplitBars();
        }
    ActivatePaneRow(true, row);
    if (row == 1) app->Send(this, kMsgPaneActivated, 1, int64_t(GetLowerViewPane()->Handle()));
    return 1;
}

namespace {

int IndexOf(const std::vector<UiWindow *> &list, const UiWindow *w) {
    auto at = std::find(list.begin(), list.end(), w);
    return at == list.end() ? -1 : int(at - list.begin());
}

}  // namespace

int AMDIMainFrame::FocusNextPane() {
    UiApp *app = CurrentUi();
    if (!app || !navigation_ || !left_column_ || !view_splitter_ || !main_pane_) return 0;
    ClearFocusHighlight(false, false);
    UiWindow *focus = app->Focus();
    if (FocusNextInView(focus) == 1) return 1;
    int n = int(fields_.size());
    int at = IndexOf(fields_, focus);
    auto upper_or_lower = [&]() { return ActivateViewPane(0) == 1 || ActivateViewPane(1) == 1 ? 1 : 0; };
    if (at >= 0 && at + 1 < n) {
        if (FocusToolbarField(at + 1, false) == 1) return 1;
        return FocusMainPane();
    }
    if (at >= 0) {
        if (FocusMainPane() == 1 || HandleNavKey() == 1) return 1;
        return upper_or_lower();
    }
    int row = -1, column = -1;
    UiWindow *active = navigation_->GetActivePane(&row, &column);
    if (!active || !GetUpperViewPane() || !GetLowerViewPane()) return 0;
    if (column == 1) {
        int view_row = -1;
        view_splitter_->GetActivePane(&view_row);
        if (view_row == 0) return ActivateViewPane(1) == 1 || FocusToolbarField(0, false) == 1 ? 1 : 0;
        return FocusToolbarField(0, false) == 1 || FocusMainPane() == 1 || HandleNavKey() == 1 ? 1 : 0;
    }
    // The left column: its main pane goes on to the view panes, the pane below it stays.
    int left_row = -1;
    left_column_->GetActivePane(&left_row);
    if (left_row != 0 && !(focus && (focus == main_pane_ || IsDescendant(main_pane_, focus)))) return 1;
    return upper_or_lower();
}

int AMDIMainFrame::FocusPrevPane() {
    UiApp *app = CurrentUi();
    if (!app || !navigation_ || !left_column_ || !view_splitter_ || !main_pane_) return 0;
    ClearFocusHighlight(false, false);
    UiWindow *focus = app->Focus();
    if (FocusPrevInView(focus) == 1) return 1;
    int n = int(fields_.size());
    int at = IndexOf(fields_, focus);
    auto lower_or_upper = [&]() { return ActivateViewPane(1) == 1 || ActivateViewPane(0) == 1 ? 1 : 0; };
    if (at > 0) {
        if (FocusToolbarField(at - 1, true) == 1) return 1;
        return lower_or_upper();
    }
    if (at == 0) return lower_or_upper();
    int row = -1, column = -1;
    UiWindow *active = navigation_->GetActivePane(&row, &column);
    if (!active || !GetUpperViewPane() || !GetLowerViewPane()) return 0;
    if (column == 1) {
        int view_row = -1;
        view_splitter_->GetActivePane(&view_row);
        if (view_row == 1)
            return ActivateViewPane(0) == 1 || HandleNavKey() == 1 || FocusMainPane() == 1 ||
                           FocusToolbarField(n - 1, true) == 1
                       ? 1
                       : 0;
        return HandleNavKey() == 1 || FocusMainPane() == 1 || FocusToolbarField(n - 1, true) == 1 ? 1 : 0;
    }
    int left_row = -1;
    left_column_->GetActivePane(&left_row);
    if (left_row != 0 && !(focus && (focus == main_pane_ || IsDescendant(main_pane_, focus)))) return 1;
    if (FocusToolbarField(n - 1, true) == 1) return 1;
    return lower_or_upper();
}

bool AMDIMainFrame::IsDescendant(const UiWindow *ancestor, const UiWindow *w) {
    for (; w; w = w->Parent())
        if (w == ancestor) return true;
    return false;
}

int AMDIMainFrame::OnPaneDigitKey(int vk, bool shift) {
    if (vk < '1' || vk > '7') return 0;
    switch (vk) {
    case '1': return FocusMainPane();
    case '2': {
        int answer = HandleNavKeyArg(shift ? 1 : 0);
        if (shift || answer != 0) return answer;
        return ActivateViewPane(0);
    }
    case '3': return ActivateViewPane(1);
    case '4': return HandleNavKey();
    default: return FocusToolbarBand(vk - '0');
    }
}

bool AMDIMainFrame::KeyToMainTabView(char32_t key) { return main_pane_ && main_pane_->HandleSwitchHotKey(key); }

bool AMDIMainFrame::KeyToMainTree(char32_t key) {
    UiWindow *page = main_pane_ && main_pane_->Strip() ? main_pane_->Strip()->GetPageWindow(-1) : nullptr;
    auto *tree = dynamic_cast<ABaseSwitchTree *>(page);
    return tree && tree->HandleHotKey(key);
}

void AMDIMainFrame::SetTabOverview(AMainTabCtrl *strip, const std::string &text, const void *data, int flag,
                                   int page) {
    (void)flag;  // the stand-in overview keeps no flag
    MainTabOverviewTree *overview = strip ? strip->GetOverview(page) : nullptr;
    if (!overview) return;
    overview->SetOverview(text, data != nullptr);
    if (page == strip->CurrentPage()) strip->EnableSwitch(!text.empty() && data != nullptr);
}

int AMDIMainFrame::ClearTabOverviews() {
    AMainTabCtrl *strip = main_pane_ ? main_pane_->Strip() : nullptr;
    if (!strip) return 0;
    int last = strip->TabCount() - 1;
    for (int i = 0; i < last; ++i) SetTabOverview(strip, "", nullptr, 1, i);
    if (strip->CurrentPage() != last) return strip->SelectPage(strip->CurrentPage()) ? 1 : 0;
    return last;
}

int64_t AMDIMainFrame::OnMouseActivate(int64_t answer) {
    if (answer == 3 || answer == 4 || !full_mode_ || !navigation_ || !left_column_ || !view_splitter_ ||
        !navigation_->Exists() || !left_column_->Exists() || !view_splitter_->Exists())
        return answer;
    ClearFocusHighlight(false, false);
    NotifyViewPanesLeft();
    if (UiApp *app = CurrentUi()) app->Send(this, kMsgPaneActivated, 0, int64_t(Handle()));
    return answer;
}

void AMDIMainFrame::OnContextHelp() {
    UiApp *app = CurrentUi();
    if (!app) return;
    UiKey key;
    key.vk = VK_F1;
    app->KeyDown(key);
}

void AMDIMainFrame::MakeContextHelpItemOwnerDrawn() {
    if (!full_mode_) return;
    bool changed = false;
    for (UiMenu::Item &item : menu_.items)
        if (item.id == kCmdContextHelp && !item.popup && item.bitmap != kContextHelpBitmap) {
            item.bitmap = kContextHelpBitmap;
            changed = true;
        }
    if (UiApp *app = CurrentUi(); changed && app) app->Backend().SetMenuBar(*this, menu_);
}

bool AMDIMainFrame::PreTranslateMessage(const UiKey &key) {
    // A focused edit keeps its standard keys (select all, copy, cut, paste, delete): the
    // commands of the same keys are meant for the frame's views.
    UiApp *ui = CurrentUi();
    UiWindow *focused = ui ? ui->Focus() : nullptr;
    const bool edit_key = focused && (focused->Kind() == UiKind::Edit || focused->Kind() == UiKind::Combo) &&
                          UiIsStandardEditKey(key);
    if (!edit_key) {
        if (full_mode_ && frame_accels_ && frame_accels_->TranslateKey(this, key)) return true;
        if (TranslateFrameKey(key)) return true;
    }
    if (!full_mode_) return false;
    // The key state at this moment, read once.
    bool ctrl = key.modifiers & UI_MOD_CTRL, alt = key.modifiers & UI_MOD_ALT, shift = key.modifiers & UI_MOD_SHIFT;
    if (key.vk == VK_TAB) {
        if (ctrl && alt) return FocusPrevPane() == 1;
        if (ctrl) return FocusNextPane() == 1;  // Shift is not looked at
        return FocusNextToolbarField() == 1;
    }
    if (key.vk == VK_RETURN) {
        if (!IsToolbarFieldFocused()) return false;
        OnReturnKey();
        return true;
    }
    if (ctrl && alt) {
        char32_t ch = key.vk >= 'A' && key.vk <= 'Z' ? char32_t(key.vk) : key.ch;
        if (ch && (KeyToMainTabView(ch) || KeyToMainTree(ch))) return true;
        return false;
    }
    if (ctrl && shift && key.vk == '2') return OnPaneDigitKey(key.vk, true) == 1;
    if (ctrl) return OnPaneDigitKey(key.vk, false) == 1;
    if (key.vk == VK_F1 && key.modifiers == 0) return OnFrameF1();
    return false;
}

bool AMDIMainFrame::OnFrameF1() {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    // F1 in a toolbar: its button's or its own topic.
    for (UiWindow *w = focus; w && w != this; w = w->Parent())
        if (auto *bar = dynamic_cast<AToolBar *>(w)) {
            UiRect r = focus->Rect();
            bar->OnHelpInfo(r.left + 1, r.top + 1);
            return true;
        }
    int id = focus && focus != this ? focus->Id() : 0;
    return !OnHelpInfo(id, false).empty();
}
