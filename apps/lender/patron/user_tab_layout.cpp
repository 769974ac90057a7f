// The patron page's pane stack (user_tab_layout.h).
#include "apps/lender/patron/user_tab_layout.h"

#include <algorithm>

#include "apps/lender/patron/user_address.h"
#include "apps/lender/patron/user_cash.h"
#include "apps/lender/patron/user_global_info.h"
#include "apps/lender/patron/user_local_info.h"
#include "apps/lender/patron/user_loan.h"
#include "apps/lender/patron/user_hold.h"
#include "apps/lender/patron/user_rout_list.h"
#include "apps/lender/patron/user_tree.h"
#include "client/frame/form_view.h"
#include "client/frame/splitters.h"
#include "client/shared/record_info_views.h"

// Builds the patron page's views on demand and keeps a plain pointer to each, so a second choice
// of the same node only shows what is there. Each Show method goes through CreatePage or
// CreateFull, which make the views by class name, put them in the splitter and record them in the
// node's entry; list and detail are then linked, and ShowPane comes last. The constructor lowers
// the inherited default height by 100, and the pages derive their minimum from the result: with a
// default of 400, cash gets 300, loans 400, holds 250 and addresses 220.
UserTabLayout::UserTabLayout() {
    defaultHeight_ -= 100;
}
UserTabLayout::~UserTabLayout() = default;

// With a minimum of 300, a remembered 350 is kept while 250 gives 300; an entry without a height
// yet (0) also gives the minimum.
int UserTabLayout::PageHeight(int remembered, int minimum) {
    return remembered >= 1 && remembered >= minimum ? remembered : minimum;
}

// The result is never null: an unknown name yields a plain AGenView. The names must match the
// strings the Show methods pass, and a new view needs its line here, or its page opens with the
// placeholder and the casts to its class give null.
std::unique_ptr<UiWindow> UserTabLayout::MakeView(const std::string &className) {
    if (className == "UserRoutList") return std::make_unique<UserRoutList>();
    if (className == "UserGlobalInfo") return std::make_unique<UserGlobalInfo>();
    if (className == "UserLocalInfo") return std::make_unique<UserLocalInfo>();
    if (className == "UserLocalExpand") return std::make_unique<UserLocalExpand>();
    if (className == "UserAddress") return std::make_unique<UserAddress>();
    if (className == "UserAddressExpand") return std::make_unique<UserAddressExpand>();
    if (className == "UserLoan") return std::make_unique<UserLoan>();
    if (className == "UserLoanExpand") return std::make_unique<UserLoanExpand>();
    if (className == "UserCash") return std::make_unique<UserCash>();
    if (className == "UserCashExpand") return std::make_unique<UserCashExpand>();
    if (className == "UserHold") return std::make_unique<UserHold>();
    if (className == "UserHoldExpand") return std::make_unique<UserHoldExpand>();
    LogNotThere(className);
    return std::make_unique<AGenView>();
}

// Grows the table up to the node, so asking for node 3 in an empty table adds four entries with
// the default views and height 0. A negative node is taken as 0. The reference is into a vector
// and must not be kept across a call with a higher node.
PaneEntry &UserTabLayout::Entry(int node) {
    node = std::max(node, 0);
    while (int(entries_.size()) <= node)
        entries_.push_back({upperDefault_, lowerDefault_, 0});
    return entries_[size_t(node)];
}

// The view's ownership passes to the splitter with the unique_ptr, so the pointer returned is read
// back from the pane and must not be deleted by the caller. Only form views are told of the stack.
UiWindow *UserTabLayout::Create(const std::string &className, int row, int height) {
    if (!splitter_) return nullptr;
    int index = splitter_->CreatePaneView(row, 0, MakeView(className), height);
    if (index < 0) return nullptr;
    splitter_->ShowView(index);
    UiWindow *view = splitter_->GetPane(row, 0);
    if (auto *form = dynamic_cast<ABaseFormView *>(view)) form->SetPaneStack(this);
    return view;
}

bool UserTabLayout::CreatePage(int node, UiWindow **upper, const std::string &upperClass,
                               UiWindow **lower, const std::string &lowerClass, int minimum,
                               int lowerHeight) {
    // An existing upper view means the page was made before; false then makes the caller skip the
    // linking, which is needed once.
    if (*upper) return false;
    // The remembered height is read before the entry is overwritten below with the new views and
    // the height in use.
    int height = PageHeight(Entry(node).height, minimum);
    *upper = Create(upperClass, 0, height);
    if (!*upper) return false;
    if (!*lower) *lower = Create(lowerClass, 1, lowerHeight);
    Entry(node) = {*upper, *lower, height};
    // True speaks for the upper view alone; the lower one may still be null, which is why the
    // callers test both casts before linking.
    return true;
}

void UserTabLayout::CreateFull(int node, UiWindow **view, const std::string &className) {
    if (*view) return;
    *view = Create(className, 0, kFullHeight);
    if (*view) Entry(node) = {*view, nullptr, kFullHeight};
}

void UserTabLayout::ShowCash(int node) {
    if (CreatePage(node, &cash_, "UserCash", &cash_expand_, "UserCashExpand", defaultHeight_,
                   kLowerHeight))
        if (auto *list = dynamic_cast<UserCash *>(cash_))
            list->SetExpandView(dynamic_cast<UserCashExpand *>(cash_expand_));
    ShowPane(node);
}

void UserTabLayout::ShowLoan(int node) {
    if (CreatePage(node, &loan_, "UserLoan", &loan_expand_, "UserLoanExpand",
                   defaultHeight_ + 100, kLowerHeight)) {
        auto *list = dynamic_cast<UserLoan *>(loan_);
        auto *expand = dynamic_cast<UserLoanExpand *>(loan_expand_);
        if (list) list->SetExpandView(expand);
        if (expand) expand->SetListView(list);
    }
    ShowPane(node);
}

void UserTabLayout::ShowHold(int node) {
    if (CreatePage(node, &hold_, "UserHold", &hold_expand_, "UserHoldExpand", defaultHeight_ - 50, 0)) {
        auto *list = dynamic_cast<UserHold *>(hold_);
        auto *expand = dynamic_cast<UserHoldExpand *>(hold_expand_);
        if (list) list->SetExpandView(expand);
        if (expand) expand->SetListView(list);
    }
    ShowPane(node);
}

// CreateFull takes a UiWindow pointer by address, so the typed member goes in through a local and
// is cast back afterwards.
void UserTabLayout::ShowRoutList(int node) {
    UiWindow *view = rout_list_;
    CreateFull(node, &view, "UserRoutList");
    rout_list_ = dynamic_cast<UserRoutList *>(view);
    ShowPane(node);
}

void UserTabLayout::ShowGlobalInfo(int node) {
    CreateFull(node, &global_, "UserGlobalInfo");
    ShowPane(node);
}

void UserTabLayout::ShowLocalInfo(int node) {
    if (CreatePage(node, &local_, "UserLocalInfo", &local_expand_, "UserLocalExpand",
                   defaultHeight_, 0)) {
        auto *list = dynamic_cast<UserLocalInfo *>(local_);
        auto *expand = dynamic_cast<UserLocalExpand *>(local_expand_);
        if (list) list->SetExpandView(expand);
        if (expand) expand->SetListView(list);
    }
    ShowPane(node);
}

void UserTabLayout::ShowAddress(int node) {
    // Locals stand in for the typed members, whose addresses cannot be passed as UiWindow
    // pointers. They are written back only when the page was made now; otherwise the members
    // already hold the right values.
    UiWindow *upper = address_, *lower = address_expand_;
    if (CreatePage(node, &upper, "UserAddress", &lower, "UserAddressExpand", defaultHeight_ - 80,
                   0)) {
        address_ = dynamic_cast<UserAddress *>(upper);
        address_expand_ = dynamic_cast<UserAddressExpand *>(lower);
        if (address_) address_->SetExpandView(address_expand_);
        if (address_expand_) address_expand_->SetListView(address_);
    }
    ShowPane(node);
}

void UserTabLayout::PayTotal() {
    // The cast of a null cash_ is null too, so the command does nothing before the cash page
    // exists.
    if (auto *cash = dynamic_cast<UserCash *>(cash_)) cash->PayTotal();
}

// Hands over factories, not objects, so the stack and the tree are made when the frame calls them.
// The two belong together: the tree finds its stack by casting the frame's panes to UserTabLayout
// and does nothing with another kind.
void WireLenderPatronTab() {
    PatronPageMakers makers;
    makers.panes = [] { return std::make_unique<UserTabLayout>(); };
    makers.tree = [] { return std::make_unique<UserTree>(); };
    SetPatronPageMakers(std::move(makers));
}
