// The steps every hold list of Lender shares, on the desk and on the patron page: one hold
// deleted with its optional deletion letter (`DeleteHoldWithLetter`, the note asked by
// `DeleteHoldNote`), one hold's letter printed (`PrintHoldLetter`), one hold shown as Server's
// HTML page (`ShowHoldRequestInfo`), and the hold-delete utilities of the menu, which the
// patron views hand to the frame (`SetHoldDeleteUtility`). Every request goes to the current
// library of the circulation context.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/frame/base_dialog.h"

/// The note that goes into a deletion letter (dialog 5026): OK copies the edit's text, at most
/// 100 characters, into the caller's buffer of 101 bytes. There is no Cancel button.
class DeleteHoldNote : public ABaseDialog {
public:
    static constexpr int kTemplate = 5026, kNote = 7136, kCaption = 7135;
    static constexpr int kNoteLength = 100;
    DeleteHoldNote(UiWindow *parent, char *note);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    char *note_;
};

/// What a hold step ended with.
enum HoldStepResult : int {
    kHoldStepFailed = 0,  // a request failed (shown)
    kHoldStepDone = 1,
    kHoldStepDeclined = 2,  // the desk answered no or cancelled: nothing changed
};

/// Asks "ConfirmHoldDelete"; with the section's WantDeleteLetter "Y" asks Server for the
/// deletion letter first (C0448, printout "HoldDelete", the note asked by DeleteHoldNote when
/// WantDeleteLetterNote is "Y" too), then deletes the hold (C0421 DELETE "A") and prints the
/// letter only once the hold is gone. A failed letter request leaves the hold; a failed
/// deletion leaves a letter that is not printed. key: the hold line's key (its first 19
/// digits name the hold).
int DeleteHoldWithLetter(UiWindow *owner, const std::string &section, const std::string &key);

/// The letter of one hold (C0429 with the sub-function and mode letter), on the printout
/// prefix + the key's letter number (01 to 04; any other number 01). Server's checks (status
/// 20) are listed in the error list "LoanCheck": its OK (enabled only when Server allows the
/// override) sends the request again with override "Y", anything else ends the step.
int PrintHoldLetter(UiWindow *owner, const std::string &key, const std::string &printoutPrefix,
                    const std::string &subFunction, char mode);

/// The printout name of a letter: prefix + "01" to "04" by the letter number, "01" for any
/// other number.
std::string HoldLetterPrintout(const std::string &prefix, int32_t letterNumber);

/// One hold as Server describes it (C0470), in the HTML text dialog named dialogName.
void ShowHoldRequestInfo(UiWindow *parent, const std::string &dialogName, const std::string &library,
                         int32_t docNumber, int32_t itemSequence, int32_t sequence);

/// The menu's hold-delete utilities (DELETE_HOLDS mode 0, DELETE_HOLD_BARCODE mode 1) as the
/// patron views supply them; unset, the commands are "not there" (logged) and answer 2.
using HoldDeleteUtility = std::function<int(UiWindow *parent, int mode)>;
void SetHoldDeleteUtility(HoldDeleteUtility utility);
int RunHoldDeleteUtilityOf(UiWindow *parent, int mode);
