// The loan page's tree and pane stack (loan_panes.h).
#include "apps/lender/desk/loan_panes.h"

#include <algorithm>
#include <memory>

#include "apps/lender/desk/loan_dates.h"
#include "apps/lender/desk/loan_session.h"
#include "apps/lender/desk/loan_user_info.h"
#include "apps/lender/desk/lender_frame.h"
#include "client/frame/splitters.h"
#include "client/text/fonts.h"
#include "client/ui/ui.h"

// ---- Tree ----

bool LoanTree::Create(UiWindow *parent, int id, const UiRect &rect) {
    if (!CreateTree(parent, id, rect)) return false;
    // The item data passed here is the command number, which OnItemActivated also hands on as the
    // page index, so the four values must stay below LoanPanes::kPages.
    int root = InsertItem(LoanItemCaption(kRoot, "Root"), kRoot);
    InsertItem(LoanItemCaption(kSession, "Session"), kSession, root);
    InsertItem(LoanItemCaption(kHistory, "History"), kHistory, root);
    InsertItem(LoanItemCaption(kDates, "Dates"), kDates, root);
    if (UiApp *app = CurrentUi()) app->ExpandTreeItem(this, root);
    // The stored heights have to be loaded before a page is first shown, because ShowSession and
    // ShowDates read Entry(page).height when they make their panes.
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->Loan().Load(LoanPanes::kPages, "LoanTree");
    MapCommand(kRoot, kSession);
    return true;
}

std::string LoanTree::LoanItemCaption(int command, const std::string &key) {
    // The key doubles as the fallback caption, so an entry that is missing from the texts still
    // leaves a readable item such as "Dates" in the tree.
    std::string text = LoadItemCaption(command, "LoanTree", key);
    // A missing entry answers with a notice that starts "Unable to".
    return text.empty() || text.rfind("Unable to", 0) == 0 ? key : text;
}

void LoanTree::OnItemActivated(int, int command) {
    LenderMainFrame *frame = CurrentLenderFrame();
    if (!frame) return;
    LoanPanes &panes = frame->Loan();
    switch (command) {
    case kSession: panes.ShowSession(kSession); break;
    case kHistory: panes.ShowHistory(kHistory); break;
    case kDates: panes.ShowDates(kDates); break;
    default: break;
    }
    Invalidate(ClientRect());
}

// ---- Panes ----

void LoanPanes::ShowSession(int page) {
    // Testing both pointers lets a later call make just the pane that failed before; a pane that
    // exists is kept with its contents.
    if (!user_info_ || !session_) {
        int stored = Entry(page).height;
        // A stored height counts only when it reaches the default less the 200 of the desk below.
        // With defaultHeight_ 600 the floor is 400: a stored 350 gives 400, a stored 450 stays
        // 450.
        int height = stored >= 1 && stored >= defaultHeight_ - 200 ? stored : defaultHeight_ - 200;
        // Create takes over the unique_ptr, so the member is a plain pointer that does not own the
        // view. It stays null when the cast yields nothing.
        if (!user_info_) user_info_ = dynamic_cast<LoanUserInfo *>(Create(std::make_unique<LoanUserInfo>(), 0, height));
        if (!session_) session_ = dynamic_cast<LoanSession *>(Create(std::make_unique<LoanSession>(), 1, kDeskHeight));
        if (user_info_) user_info_->SetOwner(this);
        if (session_) session_->SetOwner(this);
        // The entry is written only with both panes in hand, so ShowPage does not get a half-made
        // pair from here.
        if (user_info_ && session_) Entry(page) = {user_info_, session_, height};
    }
    ShowPage(page);
}

void LoanPanes::ShowHistory(int page) {
    if (!history_) {
        history_ = dynamic_cast<LoanHistory *>(Create(std::make_unique<LoanHistory>(), 0, kFullHeight));
        if (history_) {
            history_->SetOwner(this);
            // The null companion marks a page with a single view, which takes the full height.
            Entry(page) = {history_, nullptr, kFullHeight};
        }
    }
    ShowPage(page);
}

void LoanPanes::ShowDates(int page) {
    if (!dates_list_ || !dates_info_) {
        int stored = Entry(page).height;
        // Unlike Session, the floor here is the whole default height. With defaultHeight_ 600, a
        // stored 450 gives 600 and a stored 700 is kept.
        int height = stored >= 1 && stored >= defaultHeight_ ? stored : defaultHeight_;
        if (!dates_list_)
            dates_list_ = dynamic_cast<LoanDatesList *>(Create(std::make_unique<LoanDatesList>(), 0, height));
        if (!dates_info_)
            dates_info_ = dynamic_cast<LoanDatesInfo *>(Create(std::make_unique<LoanDatesInfo>(), 1, kDeskHeight));
        // List and detail each hold a pointer to the other, so they are linked only once both
        // exist.
        if (dates_list_ && dates_info_) {
            dates_list_->SetOwner(this);
            dates_info_->SetOwner(this);
            dates_list_->SetInfo(dates_info_);
            dates_info_->SetList(dates_list_);
            Entry(page) = {dates_list_, dates_info_, height};
        }
    }
    ShowPage(page);
}

void LoanPanes::ShowPage(int page) {
    // The lower pane first: the patron pane's refresh reaches the desk below.
    ShowEntry(page, true);
}

void LoanPanes::LoanItem() {
    if (user_info_ && session_) session_->LoanItem();
}

// The argument 1 picks the patron check's lines (C0404) instead of those of the refused loan.
int LoanPanes::ShowPatronChecks() { return session_ ? session_->DisplayChecks(1) : 0; }

void LoanPanes::RefreshSession() {
    if (session_) session_->Refresh();
}

void LoanPanes::ClearLoanList() {
    if (session_) session_->ClearLoanList();
}

void LoanPanes::FocusCancelUser() {
    if (user_info_) user_info_->FocusCancelUser();
}

void LoanPanes::CancelUser() {
    if (user_info_) user_info_->OnCancelUser();
}

void LoanPanes::PayTotal() {
    if (user_info_) user_info_->PayTotal();
}
