// The desk's options as the operator changes them: the loan desk's (`LoanOptions`) and the
// return desk's (`ReturnOptions`). Server confirms first that the user may update circulation
// options; only then are the options stored in `LenderSettings` and their section saved.
// The options stay a convenience of the workstation: Server's checks do not depend on them.
#pragma once

#include "client/frame/base_dialog.h"

class LenderSettings;

class LoanOptions : public ABaseDialog {
public:
    static constexpr int kTemplate = 5044;
    enum : int {
        kNote = 6353, kOnHold = 6378, kRequested = 6404, kVerification = 6416, kProcessStatus = 6393,
        kOverrideAsDefault = 6394, kPrintFrame = 6548, kNone = 6003, kSingle = 6011, kSession = 6004, kOk = 7035
    };
    explicit LoanOptions(UiWindow *parent);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
};

class ReturnOptions : public ABaseDialog {
public:
    static constexpr int kTemplate = 5052;
    enum : int {
        kReceipt = 6426, kTransferReceipt = 6435, kHoldList = 6354, kLoanMessage = 6379, kNote = 6394,
        kProcessStatus = 6417, kLateReturnFrame = 6549, kNone = 7093, kSingle = 7099, kSession = 7096, kOk = 1
    };
    explicit ReturnOptions(UiWindow *parent);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

/// The dialogs modally (LOAN_OPTS, RETURN_OPTS); IDOK when the options were saved.
int RunLoanOptions(UiWindow *parent);
int RunReturnOptions(UiWindow *parent);

/// Server's consent to an update of the circulation options (C0111 CIRCULATION/OPTIONS-UPDATE
/// for the current library); a refusal is shown over the window. True when it consented.
bool ConfirmOptionsUpdate(UiWindow *window);
