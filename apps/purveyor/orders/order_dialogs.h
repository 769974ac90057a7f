// The small modal dialogs of the order work: an order found by an index term (C0505, or chosen
// in the order index), the printout the order list's Print makes, and the type and number
// prefix of a new order.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/base_dialog.h"
#include "client/shared/order_index.h"

/// One order by an index: OK (1) with the title's document number and the order's sequence in
/// the caller's places; 2 when no order was found or chosen (the caller takes 0 and 0).
class OrderNumberDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 5028;
    static constexpr int kCodeLabel = 6020, kCode = 6609, kTextLabel = 6019, kText = 6343, kBrowse = 6608;
    static constexpr int kTextWidth = 35;

    /// hideBrowse non-null hides the browse button; ignore 0 captions Cancel "Ignore".
    OrderNumberDialog(UiWindow *parent, int32_t *document, int32_t *sequence, const void *hideBrowse = nullptr,
                      int ignore = 1);
    /// What the order index is handed (empty outside a browse).
    const OrderIndexPreset &IndexParameters() const { return preset_; }

protected:
    bool OnInitDialog() override;
    int64_t OnMessage(const UiEvent &event) override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void UpdateOk();
    void Browse();
    std::string library_;
    int32_t *document_, *sequence_;
    bool hide_browse_;
    int ignore_;
    OrderIndexPreset preset_;
};

/// The order printout: "I" order information, "C" cancellation letter, "S" sent to the vendor.
class PrintTypeDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 5031;
    static constexpr int kGroup = 6260, kInfo = 6357, kCancelLetter = 6352, kSend = 6365;
    PrintTypeDialog(UiWindow *parent, std::string *type);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::string *type_;
};

/// A new order's type ("M", "S", "O") and its order-number prefix (5 characters). With
/// [OrderNumber] EnablePrefix other than "Y" the prefix is hidden but still given back.
class OrderTypeDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 5030;
    static constexpr int kGroup = 6259, kMonograph = 6358, kSerial = 6353, kStandingOrder = 6366,
                         kPrefix = 6265, kPrefixLabel = 6000;
    static constexpr int kPrefixWidth = 5;
    OrderTypeDialog(UiWindow *parent, std::string *type, std::string *prefix);
    bool PrefixShown() const { return prefix_shown_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::string *type_, *prefix_;
    bool prefix_shown_ = true;
};
