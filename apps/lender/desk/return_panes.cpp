// The return page's tree and pane stack (return_panes.h).
#include "apps/lender/desk/return_panes.h"

#include <algorithm>
#include <memory>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/return_session.h"
#include "apps/lender/desk/return_views.h"
#include "client/frame/splitters.h"
#include "client/text/fonts.h"
#include "client/ui/ui.h"

// ---- Tree ----

ReturnTree *CurrentReturnTree() {
    LenderMainFrame *frame = CurrentLenderFrame();
    // Null without a frame, and also when the return page holds no tree or one of another class,
    // so callers have to test the result.
    return frame ? dynamic_cast<ReturnTree *>(frame->Tree(LenderMainFrame::kReturnPage)) : nullptr;
}

bool ReturnTree::Create(UiWindow *parent, int id, const UiRect &rect) {
    if (!CreateTree(parent, id, rect)) return false;
    root_ = InsertItem(Caption(kRoot, "Root"), kRoot);
    InsertItem(Caption(kSession, "Session"), kSession, root_);
    InsertItem(Caption(kHistory, "History"), kHistory, root_);
    if (UiApp *app = CurrentUi()) app->ExpandTreeItem(this, root_);
    // Loads the page entries whose stored height ShowSession reads, so it has to run before a page
    // is first shown.
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->Return().Load(ReturnPanes::kPages, "ReturnTree");
    // The root is mapped to the session command, as OnItemActivated has no branch for kRoot.
    MapCommand(kRoot, kSession);
    return true;
}

std::string ReturnTree::Caption(int command, const std::string &key) {
    std::string text = LoadItemCaption(command, "ReturnTree", key);
    // A missing entry answers with a notice that starts "Unable to".
    return text.empty() || text.rfind("Unable to", 0) == 0 ? key : text;
}

void ReturnTree::SetRootText(const std::string &text) {
    if (root_ < 0 || root_ >= int(TreeItems().size())) return;
    // Edits a copy and stores it back, so the item's other fields survive. An empty text restores
    // the plain caption; otherwise the text follows the "RootDate" caption after a blank.
    UiTreeItem item = TreeItems()[size_t(root_)];
    item.text = text.empty() ? Caption(kRoot, "Root") : Caption(kRoot, "RootDate") + " " + text;
    SetTreeItem(root_, item);
}

std::string ReturnTree::RootText() const {
    return root_ >= 0 && root_ < int(TreeItems().size()) ? TreeItems()[size_t(root_)].text : "";
}

void ReturnTree::OnItemActivated(int, int command) {
    LenderMainFrame *frame = CurrentLenderFrame();
    if (!frame) return;
    ReturnPanes &panes = frame->Return();
    if (command == kSession) panes.ShowSession(kSession);
    else if (command == kHistory) panes.ShowHistory(kHistory);
    Invalidate(ClientRect());
}

// ---- Panes ----

void ReturnPanes::ShowSession(int page) {
    // The panes are made on first showing and then reused. If only one could be created, the next
    // call tries just the missing one.
    if (!user_info_ || !session_) {
        int stored = Entry(page).height;
        // A stored height counts only if it is at least 1 and no smaller than the default less
        // 200. With a default of 600, a stored 450 is kept, while 350 becomes 400.
        int height = stored >= 1 && stored >= defaultHeight_ - 200 ? stored : defaultHeight_ - 200;
        if (!user_info_)
            user_info_ = dynamic_cast<ReturnUserInfo *>(Create(std::make_unique<ReturnUserInfo>(), 0, height));
        if (!session_)
            session_ = dynamic_cast<ReturnSession *>(Create(std::make_unique<ReturnSession>(), 1, kDeskHeight));
        if (user_info_) user_info_->SetOwner(this);
        if (session_) session_->SetOwner(this);
        // The entry is filled only when both panes exist, so it never holds half a pair.
        if (user_info_ && session_) Entry(page) = {user_info_, session_, height};
    }
    ShowPage(page);
}

void ReturnPanes::ShowHistory(int page) {
    if (!history_) {
        history_ = dynamic_cast<ReturnHistory *>(Create(std::make_unique<ReturnHistory>(), 0, kFullHeight));
        if (history_) Entry(page) = {history_, nullptr, kFullHeight};
    }
    ShowPage(page);
}

void ReturnPanes::ShowPage(int page) { ShowEntry(page, false); }

void ReturnPanes::ReturnItem() {
    // Panes are created lazily, so this and the commands below do nothing until the session page
    // has been shown.
    if (user_info_ && session_) session_->ReturnItem();
}

void ReturnPanes::ClearSession() {
    if (session_) session_->OnClear();
}

void ReturnPanes::PayTotal() {
    if (user_info_) user_info_->PayTotal();
}

void ReturnPanes::RefreshPatron() {
    if (user_info_) user_info_->Refresh();
}

void ReturnPanes::RefreshBalance() {
    if (user_info_) user_info_->RefreshBalance();
}

void ReturnPanes::ClearPatron() {
    if (user_info_) user_info_->Clear();
}
