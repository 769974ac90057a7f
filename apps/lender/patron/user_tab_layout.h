// The patron page's pane stack: the patron views in the right-hand splitter, made the first
// time their node of the patron tree is chosen, the list view of a page linked with its detail
// view, and each page shown with its upper row's height. The views of the patron tab that are
// not built yet are placeholder views named by their class.
#pragma once

#include <memory>
#include <string>

#include "apps/lender/desk/stand_ins.h"

class UiWindow;
class UserAddress;
class UserAddressExpand;
class UserRoutList;

class UserTabLayout : public PatronPanes {
public:
    /// The lower rows' heights under the cash and loan lists; the other pages' lower rows
    /// open closed.
    static constexpr int kLowerHeight = 200;

    /// The base height is the stack's default lowered by 100.
    UserTabLayout();
    ~UserTabLayout() override;

    // One show operation per patron-tree node, given the node's entry: the page made on first
    // use, then shown.
    void ShowCash(int node);
    void ShowLoan(int node);
    void ShowHold(int node);
    void ShowRoutList(int node);
    void ShowGlobalInfo(int node);
    void ShowLocalInfo(int node);
    void ShowAddress(int node);
    /// The pay command: the cash view's PayTotal once the cash page was made; else nothing.
    void PayTotal() override;

    /// The remembered height when it is at least 1 and at least the minimum; else the minimum.
    static int PageHeight(int remembered, int minimum);
    /// The view of a class name: the patron views built so far by their names, a placeholder
    /// (logged as not there) for any other.
    static std::unique_ptr<UiWindow> MakeView(const std::string &className);

    UiWindow *Cash() const { return cash_; }
    UiWindow *CashExpand() const { return cash_expand_; }
    UiWindow *Loan() const { return loan_; }
    UiWindow *LoanExpand() const { return loan_expand_; }
    UiWindow *Hold() const { return hold_; }
    UiWindow *HoldExpand() const { return hold_expand_; }
    UiWindow *GlobalInfo() const { return global_; }
    UiWindow *LocalInfo() const { return local_; }
    UiWindow *LocalExpand() const { return local_expand_; }
    UserRoutList *RoutList() const { return rout_list_; }
    UserAddress *Address() const { return address_; }
    UserAddressExpand *AddressExpand() const { return address_expand_; }

private:
    PaneEntry &Entry(int node);
    /// Makes the view of the class in the row (0 upper, 1 lower) with the height, bound to the
    /// stack; null when it cannot be made.
    UiWindow *Create(const std::string &className, int row, int height);
    /// Makes a page of two views once: the upper one with the remembered height (at least the
    /// minimum), the lower one when it is not there yet. True when the upper view was made now.
    bool CreatePage(int node, UiWindow **upper, const std::string &upperClass, UiWindow **lower,
                    const std::string &lowerClass, int minimum, int lowerHeight);
    /// Makes a full-height page of one view once.
    void CreateFull(int node, UiWindow **view, const std::string &className);

    UiWindow *global_ = nullptr, *local_ = nullptr, *local_expand_ = nullptr, *cash_ = nullptr,
             *cash_expand_ = nullptr, *loan_ = nullptr, *loan_expand_ = nullptr, *hold_ = nullptr,
             *hold_expand_ = nullptr;
    UserRoutList *rout_list_ = nullptr;
    UserAddress *address_ = nullptr;
    UserAddressExpand *address_expand_ = nullptr;
};

/// Has the frame make the patron page's stack (`UserTabLayout`) and tree (`UserTree`).
void WireLenderPatronTab();
