// The menu's hold-list utilities: one item's holds by its barcode, for their hold-waiting
// notices (`HoldNotFilledList`, C0436 UTIL, PRINT_HOLD_WAIT) or their hold letters
// (`HoldFilledList`, C0436 RETURN, PRINT_HOLD_LETTER, with the optional automatic print);
// `RunPrintHoldList` asks barcode after barcode, `WireHoldLists` hands it and the hold update
// dialog to the desk.
#pragma once

#include <cstdint>

#include "apps/lender/desk/waiting_holds.h"

class HoldNotFilledList : public ItemHoldListDialog {
public:
    /// *failure 0: the dialog may be shown (see ItemHoldListDialog).
    HoldNotFilledList(UiWindow *parent, int32_t docNumber, int32_t itemSequence, int *failure);

protected:
    /// The hold-waiting notice (C0430, "HoldWait") printed; the holds read again, the dialog
    /// ends when they cannot be.
    void OnPrint() override;
    const char *DeleteSection() const override { return "ReturnHold"; }
};

class HoldFilledList : public ItemHoldListDialog {
public:
    /// Reads [HoldFilledList] AutoClose, AutoSelect and AutoSelectMode first.
    HoldFilledList(UiWindow *parent, int32_t docNumber, int32_t itemSequence, int *failure);

protected:
    /// The hold letter ("HoldLetter01".."04", LETTER, "U"); the holds read again; AutoClose
    /// ends the dialog.
    void OnPrint() override;
    const char *DeleteSection() const override { return "HoldFilledList"; }
};

/// Mode 0 PRINT_HOLD_WAIT with HoldNotFilledList, mode 1 PRINT_HOLD_LETTER with HoldFilledList,
/// barcode after barcode: -1 when the prompt answers -1, else its last answer.
int RunPrintHoldList(UiWindow *parent, int mode);

/// Hands RunPrintHoldList and UpdateHoldByKey to the desk.
void WireHoldLists();
void UnwireHoldLists();
