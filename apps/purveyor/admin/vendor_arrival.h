// The vendor arrival dialog: how many items of a serial issue group arrived from a vendor. The
// vendor's name comes from Server (C0345); OK takes 1 to the expected count and asks once more.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

class VendorArrival : public ABaseDialog {
public:
    static constexpr int kTemplate = 103;
    static constexpr int kName = 1010, kExpected = 1014, kArrived = 1015, kNameLabel = 1009, kExpectedLabel = 1013,
                         kArrivedLabel = 1016, kSeparator = 98;

    /// count: the items still expected on entry, the items arrived after OK. status: 0 when the
    /// dialog can be shown, else the failed request's error code (shown already).
    VendorArrival(UiWindow *parent, const std::string &vendorCode, const std::string &subLibrary, int *count,
                  int *status);

    const std::string &VendorName() const { return name_; }
    /// The number in the first three characters of a count edit; 0 for no number.
    static int Count(const std::string &text);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void UpdateOk();

    std::string vendor_, subLibrary_, name_;
    int *count_;
};
