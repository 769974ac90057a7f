// The hold created from the circulation menu (`UtilCreateHold`, dialog 5160, two screens,
// C0425 GET and PUT) and the menu's utility loops (`RunUtility`).
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"
#include "server/codecs/gen/fix.h"

class UtilCreateHold : public AScreenDialog {
public:
    static constexpr int kTemplate = 5160;
    enum : int {
        kDocument = 6677, kSequence = 6770, kLines = 6498, kPatron = 6719, kName = 6800, kAuthor = 6586,
        kTitle = 6920, kPages = 6856, kNote1 = 6831, kNote2 = 6844, kRequestDate = 6700, kEndRequestDate = 6924,
        kPickupLocation = 6878, kRecallType = 6901, kPriority = 6888, kRush = 6484, kExact = 6477,
        kSubLibrary = 6910, kItemStatus = 6751, kProcessStatus = 6895, kCollection = 6616, kCopy = 6646,
        kYear = 6933, kVolume = 6929, kPart = 6864, kIssueNumber = 6734, kMessage = 6369
    };
    /// Sends the GET; *status as ItemCreateHold's: 0 shown, 1 checks declined, else the failed
    /// request's status (shown).
    UtilCreateHold(UiWindow *parent, const std::string &patronId, int32_t docNumber, int32_t itemSequence,
                   int *status);

    void OnExactRequest();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    /// The check lines listed, OK only where GET allowed an override; true after OK.
    bool AcceptChecks(UiWindow *parent);
    void FollowSubLibrary();
    std::string library_;
    bool overrideAllowed_ = false;
    HoldRecord filters_{};
};

/// Mode 0 the due-date change, 1 the renewal loop, 2 the hold-creation loop (the patron and
/// item asked, then UtilCreateHold, until the desk cancels); 2 when a mode cannot start.
int RunUtility(UiWindow *parent, int mode);
/// Hands the hold-creation loop to the menu's CREATE_HOLD.
void WireHoldCreationUtility();
