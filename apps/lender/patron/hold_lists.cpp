// The menu's hold-list utilities (hold_lists.h).
#include "apps/lender/patron/hold_lists.h"

#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/patron/hold_update.h"
#include "client/core/fields.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/ui/ui.h"

// ---- HoldNotFilledList ----

HoldNotFilledList::HoldNotFilledList(UiWindow *parent, int32_t docNumber, int32_t itemSequence, int *failure)
    : ItemHoldListDialog(parent, "HoldNotFilledList", Source::Util, docNumber, itemSequence, true, failure) {}

// Prints the waiting notice in steps: the selected key goes to C0430, the reply names a print
// file, that file is printed, and the list is then rebuilt from a fresh read. With no line
// selected the key is empty and nothing is sent.
void HoldNotFilledList::OnPrint() {
    const std::string key = SelectedKey();
    if (key.empty()) return;
    // The print utility may be null. C0430 is then still sent, with default parameters, and the
    // printing further down is skipped.
    PrintUtility *print = LenderPrintUtility();
    RequestPrintParams params;
    if (print) {
        // The printout is chosen before its parameters are read, because LenderPrintParams works
        // from this same object.
        print->SelectPrintoutParams("HoldWait");
        params = LenderPrintParams(*print);
    }
    RequestC0430 &notice = *RequestC0430::Instance();
    RequestResult out;
    ServerWaitScope wait;
    notice.SendByKey(out, Library(), key, params);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (print) print->FetchAndPrint(Library(), notice.PrintFile(), true);
    if (!Reload()) {
        EndDialog(IDOK);
        return;
    }
    Fill();
}

// ---- HoldFilledList ----

HoldFilledList::HoldFilledList(UiWindow *parent, int32_t docNumber, int32_t itemSequence, int *failure)
    : ItemHoldListDialog(parent, "HoldFilledList", Source::Return, docNumber, itemSequence, true, failure) {
    UseAutoSelect(ReadHoldAutoSelect("HoldFilledList"));
}

// PrintHoldLetter does the sending and printing here. Any answer other than kHoldStepDone leaves
// the list and its selection as they were.
void HoldFilledList::OnPrint() {
    const std::string key = SelectedKey();
    if (key.empty()) return;
    if (PrintHoldLetter(this, key, "HoldLetter", "LETTER", 'U') != kHoldStepDone) return;
    if (!Reload()) return;
    if (AutoSelect().autoClose) {
        EndDialog(IDOK);
        return;
    }
    Fill();
    // The focus goes back to the print button, so the next letter can be started from the
    // keyboard.
    if (UiApp *app = CurrentUi()) app->SetFocus(Item(kPrint));
}

// ---- The runner ----

int RunPrintHoldList(UiWindow *parent, int mode) {
    int answer = 2;
    for (;;) {
        // Room for the 30 characters the prompt is given as its limit, plus the terminating null.
        // The buffer is fresh and empty for each barcode.
        char code[31] = "";
        answer = AskCode(parent, mode == 0 ? "PrintHoldNotFilled" : "PrintHoldFilled", code, 30);
        if (answer == -1) return -1;
        if (answer == 2) return answer;
        CollapseBlanks(code);
        const LenderContext *c = CurrentLenderContext();
        const std::string library = c ? c->library : std::string();
        RequestC0105 &item = *RequestC0105::Instance();
        RequestResult out;
        ServerWaitScope wait;
        item.Send(out, library, code);
        wait.End();
        LastRequestResult = out;
        // An unknown barcode or any other failure is shown and the loop asks again; it does not
        // end the utility.
        if (out.error_code != 0) {
            KeepAndShowRequestResult(parent, out);
            continue;
        }
        // Both numbers are copied out of the shared C0105 object before a dialog opens, so later
        // use of that object cannot change them.
        const int32_t doc = item.doc_number, seq = item.item_sequence;
        int failure = 0;
        if (mode == 0) {
            HoldNotFilledList dialog(parent, doc, seq, &failure);
            // With a failure set the dialog is destroyed unseen and the next barcode is asked.
            if (failure == 0) dialog.DoModal(parent);
        } else {
            HoldFilledList dialog(parent, doc, seq, &failure);
            if (failure == 0) dialog.DoModal(parent);
        }
    }
}

void WireHoldLists() {
    SetHoldListUtility(RunPrintHoldList);
    SetHoldUpdater(UpdateHoldByKey);
}

// Empty functions replace the two handed over by WireHoldLists, so the desk no longer holds
// pointers to them.
void UnwireHoldLists() {
    SetHoldListUtility({});
    SetHoldUpdater({});
}
