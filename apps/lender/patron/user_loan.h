// The loan page of the patron tab: the current patron's loans, ten a page as the list scrolls,
// with the desk's commands on the selected loan and the renewal of all loans (`UserLoan`),
// over the detail page of the selected loan and the result lines of the last renewals
// (`UserLoanExpand`). Loans are listed and refreshed by C0407, notes, deletion, loss and
// claimed return go through C0423, the lost item's bill through C0450, the detail through C0408.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class UserLoanExpand;
struct RenewAllTerms;

class UserLoan : public ABaseFormView {
public:
    static constexpr int kTemplate = 5114, kTabs = 7445, kList = 6538, kRenew = 7070,
                         kRenewAll = 7068, kDelete = 7060, kItem = 7062, kChangeDate = 7057,
                         kNote = 7066, kLost = 7064, kClaimReturn = 7058, kSortLabel = 6872,
                         kSort = 6862;
    /// The flag a loan line gets when Renew All left it unrenewed.
    static constexpr int kRefusedFlag = 1;

    /// Reads [LoanList] UserLoanSortType of the program's ZadIvi.ini (default "001").
    UserLoan();
    /// Writes the sort type back.
    ~UserLoan() override;
    void SetExpandView(UserLoanExpand *view) { expand_ = view; }
    UserLoanExpand *ExpandView() const { return expand_; }
    const PatronLoanKey &Key() const { return key_; }
    const std::string &SortType() const { return sortType_; }
    bool HasLoans() const { return hasLoans_; }
    /// The loan lines Renew All flagged, by position.
    const std::set<int> &Refused() const { return refused_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The first page of the patron's loans; the renewal results and the running overrides
    /// emptied. Cleared without patron or library.
    void Refresh() override;
    /// The last C0407 LIST reply into the list: fresh (emptied first, the first line selected)
    /// or appended.
    void ShowLines(bool fresh);
    /// The list scrolled past its end: the next page while more follow (a failure is silent).
    void OnNextPage();
    void OnSortChange();
    void OnSelChange();
    void UpdateButtons();

    void OnRenew();
    void OnRenewAll();
    void OnDelete();
    void OnItem();
    void OnChangeDate();
    void OnNote();
    void OnLost();
    void OnClaimReturn();
    /// The selected line again by C0407 LINE (after a change of its loan); on failure the old
    /// line stays and the error is shown.
    void RefreshLine();
    /// A result line chosen below: the loan line of the context's chosen loan selected.
    void SelectResultLoan();
    void Clear();

protected:
    bool OnCommand(int id, int code) override;

private:
    bool Usable(int id);
    /// C0407 LIST from the first loan; false (shown, both views cleared) on failure.
    bool LoadFirstPage();
    /// The key of the line at index (zeros and a blank status for none).
    PatronLoanKey KeyAt(int index);
    /// Fetches every further page; false when one failed (shown) or the list is empty.
    bool FetchAllPages();
    /// Renews the loan of line j (Renew All's fifth step); false when the run ends here.
    bool RenewLine(int j, RenewAllTerms &terms);
    /// The list reloaded after Renew All and its refused lines flagged again.
    bool ReloadAfterRenewAll();
    void PrintRenewalList();

    UserLoanExpand *expand_ = nullptr;
    PatronLoanKey key_{};
    std::string sortType_;
    bool hasLoans_ = false;
    bool more_ = false;  // the last list page's more flag (a line refresh leaves it)
    std::set<int> refused_;
};

class UserLoanExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5115, kTabs = 7231, kBrowser = 7379, kResults = 6547;

    UserLoanExpand();
    void SetListView(UserLoan *view) { list_ = view; }
    const PatronLoanKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// Screen 0 in front, the detail page loaded, the result list filled again.
    void ShowLoan(const PatronLoanKey &key);
    /// Screen 1 in front, the detail page loaded again, the result list kept.
    void ShowLoanDetail(const PatronLoanKey &key);
    /// Screen 1 in front, the result list filled again.
    void ShowRenewResults(const PatronLoanKey &key);
    void OnResultSelChange();
    void Clear();

protected:
    bool OnCommand(int id, int code) override;

private:
    void LoadDetail();
    void FillResults();
    void SelectScreen(int screen);

    UserLoan *list_ = nullptr;
    PatronLoanKey key_{};
    bool filling_ = false;
    size_t shown_ = 0;        // result lines the list holds from the context
    std::string shownFirst_;  // the first of them
};

/// The key of a renewal result line: the loan position (counted from 1), the document number
/// and the item sequence; false when the key is not 19 digits.
bool ParseRenewResultKey(const std::string &key, int *position, int32_t *docNumber,
                         int32_t *itemSequence);
