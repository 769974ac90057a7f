// The invoice line form: one line of an invoice (C0513) charged to an order line or to none,
// shown below the invoice's line items (owner kind 1) or the order's invoice lines (owner kind
// 2, which may open lines of an invoice without a general invoice: standalone lines). Saving a
// new line takes the order line's budget year (C0524, BudgetYearDialog when there are several),
// has Server check its budget (C0533 CHECK) and may record the arrival of the invoiced units
// (C0515, printout "ArrivalMessage"). Budget opens the line's budgets in the order budget
// dialog of invoices through a runner registered by the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/purveyor/invoices/invoice_line_key.h"
#include "client/frame/base_dialog.h"
#include "client/frame/form_view.h"
#include "client/requests/request_base.h"

class InvoiceLineItems;

/// The order's invoice-lines view as the line form sees it (owner kind 2).
class InvoiceLineOwner {
public:
    virtual ~InvoiceLineOwner() = default;
    /// After a save (the line's key) or a cancel (empty texts and 0).
    virtual void LineSaved(const std::string &vendor, const std::string &invoice, int32_t line) = 0;
    /// Before OK, Refresh and Budget: the order questions; false stops the command.
    virtual bool CheckLineOrder() = 0;
};

/// The budget dialog of an invoice line ("InvoiceBudgetList", kind 2): parent, form name,
/// document number, sequence, vendor code, invoice number, line number, budget year, kind.
using InvoiceBudgetDialogRunner = int (*)(UiWindow *parent, const std::string &form, int32_t docNumber,
                                          int32_t sequence, const std::string &vendor, const std::string &invoice,
                                          int32_t line, int32_t year, int kind);
/// Null until the program registers the order budget dialog; Budget then logs
/// "purveyor: OrderBudgetDlg is not there" after saving the line.
void SetInvoiceBudgetDialogRunner(InvoiceBudgetDialogRunner runner);
InvoiceBudgetDialogRunner InvoiceBudgetDialog();

class InvoiceLineExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5090;
    static constexpr int kTabs = 6886, kBrowser = 6892, kRefresh = 6040, kBudget = 6172;
    static constexpr int kVendor = 6283, kInvoice = 6290, kListed = 6304, kNet = 6146, kAdded = 6133, kTotal = 6006,
                         kLocal = 6139, kVatCode = 6208, kVatPercent = 6134, kVatAmount = 6135, kUnits = 6299,
                         kNote = 6307, kDebit = 6359, kCredit = 6354, kSubsFrom = 6374, kSubsTo = 6375,
                         kCheckSubs = 6339, kComplete = 6337, kType = 6292, kStatus = 6286, kCurrency = 6296,
                         kInvoiceDate = 6363, kRecDate = 6369, kShipDate = 6373, kApprovalDep = 6436;
    enum Mode : int { kNoMode = 0, kShow = 1, kEdit = 2 };

    /// Reads [Invoice] UseVATCode, CreateArrival, ApprovalDep and SubscriptionDateRangeCheck.
    InvoiceLineExpand();

    void SetListView(InvoiceLineItems *list);
    void SetOrderLinesView(InvoiceLineOwner *view);
    int OwnerKind() const { return ownerKind_; }

    /// A line chosen in the owner's list, in mode 1; false (the form cleared) when it cannot
    /// be shown.
    bool ShowLine(const purveyor::InvoiceLineKey &key);
    /// A line opened for editing (line number 0: a new one), in mode 2.
    bool EditLine(const purveyor::InvoiceLineKey &key, bool standalone);
    void ClearLine();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    bool CanClose() override;

    void OnOK();
    void OnCorrect();
    void OnBudget();
    void OnCancelLine();
    void ComputeVatAmount();
    void OnVatAmountChanged();

    Mode CurrentMode() const { return mode_; }
    const purveyor::InvoiceLineKey &Key() const { return key_; }
    bool Standalone() const { return standalone_; }
    int32_t LineNumberAtOpen() const { return lineAtOpen_; }
    int32_t BudgetYear() const { return budgetYear_; }
    bool OffersArrival() const { return offerArrival_; }

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    bool LoadLine(const char *defaultIndicator);
    void UpdateControlStates();
    void ShowLineRecord();
    void ReadLineControls();
    bool CheckAmountsBalanced();
    bool OwnerCheck();
    bool ChooseBudgetYear();
    RequestResult SaveLine(bool *stopped);
    bool CheckNewLineBudget();
    /// False when a question after the arrival's offer was declined.
    bool OfferArrival();
    void ShowArrivalNotes();
    void NotifyOwner(const std::string &vendor, const std::string &invoice, int32_t line);
    void DeleteCreatedLine();
    void SetVatEditable(bool on);

    bool useVatCode_ = false, createArrival_ = true, subsDateCheck_ = true;
    std::string approvalDep_;
    InvoiceLineItems *list_ = nullptr;
    InvoiceLineOwner *orderLines_ = nullptr;
    int ownerKind_ = 0;
    purveyor::InvoiceLineKey key_;
    Mode mode_ = kNoMode;
    bool standalone_ = false;
    int32_t lineAtOpen_ = 0;
    double added_ = 0;
    int32_t budgetYear_ = 0;
    bool yearChosen_ = false;
    std::string orderType_, arrivalStatus_;
    bool offerArrival_ = false;
    bool showing_ = false;
};

/// One budget year of several chosen.
class BudgetYearDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 5016;
    static constexpr int kList = 6008, kLine = 98;
    BudgetYearDialog(UiWindow *parent, const int32_t *years, int count, int32_t *result);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::vector<int32_t> years_;
    int32_t *result_;
};
