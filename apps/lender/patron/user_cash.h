// The cash page of the patron tab: the current patron's cash transactions by status (open and
// transferred, cleared, waived, all), fetched page by page as the list shows them (C0705), with
// the balance, the sum of the selected payable lines and an amount to pay (`UserCash`); over
// the full text of the one selected transaction (`UserCashExpand`, C0710, printed by C0703);
// and the patron's sub-totals (`CashSubTotal`, C0711).
//
// Every booking is Server's (C0708): the page selects, adds up for display, checks and asks
// for confirmation first. Sums are kept in whole hundredths, so that what is shown, compared
// and sent is exact. A command takes at most 1000 selected lines, the size of C0708's key
// list; more are refused before anything is sent. A line that the list has not fetched yet,
// or whose key names another patron, is never named in a booking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class UserCashExpand;

/// The [Payment] settings of lender.ini the cash page reads once.
struct CashPaymentSettings {
    int cashNoReceipt = 1;
    int waiveNoReceipt = 1;
    bool waiveOnTransferred = false;
    bool payOnTransferred = false;
};

/// The amount of a cash key (hundredths, debits below 0) as whole hundredths.
int64_t CashKeyHundredths(const CashKey &key);

class UserCash : public ABaseFormView {
public:
    static constexpr int kTemplate = 5164;
    enum : int {
        kTabs = 7213, kList = 7214, kTotalLabel = 7219, kTotal = 7222, kSelectedLabel = 7221,
        kSelected = 7224, kPayLabel = 7217, kPayEdit = 7218, kPaySum = 7225, kPaySelected = 7226,
        kNew = 7230, kWaive = 7227, kPartialWaive = 7471, kPrint = 7228, kSubTotal = 7229,
    };
    static constexpr int kMaxSelected = 1000;
    static constexpr int kTextLength = 100;
    /// The status filters of the four tabs.
    static const char *const kFilters[4];

    UserCash();
    void SetExpandView(UserCashExpand *view) { expand_ = view; }
    UserCashExpand *ExpandView() const { return expand_; }
    const CashPaymentSettings &Settings() const { return settings_; }
    const std::string &Filter() const { return filter_; }
    int Tab() const { return tab_; }
    /// The current transaction: the one fetched line selected, else cleared.
    const CashKey &Current() const { return current_; }
    int64_t BalanceHundredths() const { return balance_; }
    int64_t SelectedHundredths() const { return selected_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    void OnShowScreen(int tab);
    void Reload();
    void Clear();
    void OnSelChange();

    void OnNew();
    void OnPaySum();
    void OnPaySelected();
    void OnWaive();
    void OnPartialWaive();
    void OnPrint();
    void OnSubTotal();
    /// The whole open balance paid (the main frame's pay command through the layout).
    void PayTotal();

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    bool Usable(int id);
    /// The selected indices in order; false ("TooManyItems" shown) for more than 1000.
    bool SelectedIndices(std::vector<int> *out);
    /// The key of a fetched line of this patron; false for a placeholder or another patron's.
    bool LineKey(int index, CashKey *key);
    bool Payable(const CashKey &key) const;
    bool Waivable(const CashKey &key) const;
    /// The transactions of the selected lines that pass the test; the question asked at the
    /// first that does not (goes on only on 1), the message when none does. False: stop.
    bool CollectSelected(bool (UserCash::*test)(const CashKey &) const, const char *notAllowed,
                         const char *none, std::vector<std::string> *keys);
    /// PayCash with the amount; its OK gives 1, the payment mode and the amount back.
    int RunPayCash(int64_t *hundredths, const std::string &text, bool showSum, int *mode);
    /// The booking sent under the wait display; on success the list again, the overview
    /// cleared and the print file printed.
    template <class Send>
    void Book(const char *printout, Send &&send);
    void ShowAmounts();
    void EnableCommands(bool selected);

    CashPaymentSettings settings_;
    UserCashExpand *expand_ = nullptr;
    std::string filter_ = "OT";
    int tab_ = 0;
    CashKey current_{};
    int64_t balance_ = 0, selected_ = 0;
};

class UserCashExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5017;
    enum : int { kTabs = 7446, kBrowser = 7378, kPrint = 6000 };

    UserCashExpand();
    const CashKey &Key() const { return key_; }
    bool Shown() const { return shown_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void ShowTransaction(CashKey key);
    void Clear();
    void OnPrint();

protected:
    bool OnCommand(int id, int code) override;

private:
    CashKey key_{};
    bool shown_ = false;
};

class CashSubTotal : public ABaseDialog {
public:
    static constexpr int kTemplate = 5019;
    enum : int { kList = 7139, kTotalLabel = 7140, kTotal = 7142 };

    /// Asks Server for the patron's sub-totals (C0711); *failure 0 when the dialog may run,
    /// else the request's status (the error was shown).
    CashSubTotal(UiWindow *parent, const std::string &patronId, int *failure);

protected:
    bool OnInitDialog() override;

private:
    std::vector<std::string> lines_;
    double total_ = 0;
};
