// The order form: the lower pane of the order page. One order of the current title on four
// screens (0 the server's view of it, 1 general data, 2 vendor and delivery, 3 quantity and
// price), stored (C0503 REPLACE) or recomputed without storing (CORRECT); a pending order made
// new (C0501 NEW) or as a copy (DUP) and, when it is not stored, deleted again (forced C0516);
// the vendor's defaults (C0507) and the user's own defaults (tab/orderdef.dmp and
// [OrderDefaults] of ZadIvi.ini).
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class OrderList;
class RequestC0507;
class RequestC0503Record;

class OrderForm : public ABaseFormView {
public:
    static constexpr int kTemplate = 5034;
    static constexpr int kTabs = 6878, kBrowser = 6891, kDefaults = 6053, kRefresh = 6054;
    static constexpr int kVendorTimer = 1, kVendorDelayMs = 1000;
    enum : int {
        kOrderNo = 6281, kOrderNo1 = 6276, kOrderNo2 = 6331, kOrderStatus = 6284, kIsbn = 6091,
        kOrderGroup = 6137, kOpenDate = 6274, kStatusDate = 6288, kOrderDate = 6130,
        kCompleteInvoice = 6336, kCompleteArrival = 6338, kMaterialType = 6297, kSubLibrary = 6293,
        kOrderUnit = 6300, kOrderUnitLabel = 6156, kMethod = 6294, kTargetId = 6298,
        kTargetButton = 6377, kTargetText = 6301, kTargetFlag = 6759, kApproverId = 6299,
        kApproverButton = 6378, kLibraryNote = 6306, kBindCover = 7705, kBindColor = 7706,
        kBindStamping = 7707,
        kVendorCode = 6319, kVendorButton = 6379, kVendorName = 6309, kVendorRefNo = 6170,
        kVendorNote = 6311, kVendorContact = 6315, kOrderDeliveryType = 6317, kLetterType = 6318,
        kSendMethod = 6159, kDeliveryType = 6313, kEda = 6370, kEdaLabel = 6186, kRush = 6351,
        kMaxArrDays = 6342, kMaxArrDaysLabel = 6341, kAutoClaim = 6191, kSubscriptionFrom = 6348,
        kSubscriptionTo = 6349, kRenewDate = 6350, kBudgetPeriod = 6004,
        kNoItems = 6322, kUnitPrice = 6323, kTotalPrice = 6324, kQuantityText = 6321,
        kCreateItems = 6229, kItemCollection = 6270, kItemCollectionLabel = 6330, kCurrency = 6325,
        kListedPrice = 6326, kTermsSign = 6327, kTermsPercent = 6384, kPrice = 6232,
        kLocalPrice = 6333, kENote = 6329, kBudget = 6268, kBudgetLabel = 6272, kBudgetButton = 6381,
    };
    /// Mode 1 a stored order is shown, 2 a pending order is open.
    enum : int { kStored = 1, kPending = 2 };

    OrderForm();
    ~OrderForm() override;

    void SetListView(OrderList *list) { list_ = list; }
    OrderList *ListView() const { return list_; }

    /// Shows the keyed order; 1 when it can be edited (its record was read), 0 otherwise.
    int ShowOrder(OrderLineKey key);
    /// A pending order of the current title by the order type dialog; 1 when made.
    int NewOrder();
    /// A pending copy of the keyed order; 1 when made.
    int DuplicateOrder(OrderLineKey key);
    /// The record and the controls blanked, the form disabled.
    void ClearForm();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// A pending order goes (forced C0516) before the view closes; always true.
    bool CanClose() override;

    void OnOK();
    void OnCancelOrder();
    void OnRefresh();
    /// The Defaults button: the record to tab/orderdef.dmp and, for a pending order, the
    /// budget, collection and status to [OrderDefaults].
    void SaveOrderDefaults();
    /// The vendor's defaults for the order delivery type ("" all of them).
    void LoadVendorDefaults(const std::string &orderDeliveryType);
    /// The controls placed by the order type, the mode and the reply's flags.
    void ArrangeScreens();
    void FillControls();
    void ReadControls();
    /// Timer 1: the vendor's defaults for the loaded and for the typed sub-library and order
    /// unit compared; differing ones offered ("ImportVendorDefaults").
    void CompareVendorDefaults();

    int Mode() const { return mode_; }
    const OrderLineKey &Key() const { return key_; }
    /// The pending order this form made (document 0 when none is open).
    int32_t PendingDocument() const { return pendingDocument_; }
    int32_t PendingSequence() const { return pendingSequence_; }
    bool Filled() const { return filled_; }
    bool InvoiceStatusEditable() const { return invoiceEditable_; }
    bool ArrivalStatusEditable() const { return arrivalEditable_; }
    /// The screen a control was last placed on (-3 hidden), as ArrangeScreens left it.
    int ScreenOf(int id) const;

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    void Place(int id, int screen);
    void SetExpandTexts(const std::string &vendor, const std::string &subLibrary, const std::string &orderUnit);
    void SetExpandTextsFromControls();
    void ShowPending(int modeCaption, const char *modeText);
    void ApplyOrderDefaultSettings();
    void ApplyLetterTypeRule();
    void ApplyTargetRule();
    void ApplyItemCreationRule();
    void ApplyBindingRule();
    void UpdatePrice();
    void AfterCheck(int32_t code, const struct RequestResult &out, bool reload);
    void DeletePending();
    void OnShowScreen(int screen);
    void OnVendorList();
    void OnBudgetList();
    void OnUserList(bool target);
    void RestartVendorTimer();
    void SetTabs(int first, int last, int enabled);
    void LoadBrowser(const std::string &text);
    std::string Text(int id);
    void SetText(int id, const std::string &text);
    void SetChecked(int id, bool on);
    bool Checked(int id);
    void Notify(int id);

    OrderList *list_ = nullptr;
    OrderLineKey key_{};
    int mode_ = kStored;
    int32_t pendingDocument_ = 0, pendingSequence_ = 0;
    std::string expandLibrary_;
    bool filled_ = false;
    bool invoiceEditable_ = false, arrivalEditable_ = false;
    bool timerRunning_ = false;
    int rememberedScreen_ = 1;
    RequestC0507 *loaded_ = nullptr;  // the two private vendor-defaults requests
    RequestC0507 *typed_ = nullptr;
};
