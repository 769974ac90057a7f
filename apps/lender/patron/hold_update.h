// The change of one hold request (`HoldUpdate`, dialog 5028): its dates, status, print status,
// pickup location, recall type, priority, rush flag, photocopy texts and item filter, read with
// C0421 GET and written back with C0421 REPLACE for the current library. The hold lists open it
// with a hold line's key through `UpdateHoldByKey`.
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/requests/circulation/hold_requests.h"
#include "apps/lender/desk/hold_fields.h"
#include "server/codecs/gen/fix.h"

class HoldUpdate : public AScreenDialog {
public:
    static constexpr int kTemplate = 5028;
    enum : int {
        kAuthor = 6561, kTitle = 6890, kPages = 6762, kNote1 = 6726, kNote2 = 6744, kRequestDate = 6860,
        kEndRequestDate = 6660, kStatus = 6870, kPrintStatus = 6807, kPickupLocation = 6795,
        kRecallType = 6847, kPriority = 6821, kRush = 6480, kExact = 6474, kSubLibrary = 6885,
        kItemStatus = 6706, kProcessStatus = 6839, kCollection = 6617, kCopy = 6647, kYear = 6911,
        kVolume = 6902, kPart = 6786, kIssueNumber = 6695, kMessage = 6357, kFilterGroup = 6346, kOk = 6958
    };
    /// Reads the hold (GET). *status 0: the dialog may be shown; otherwise the failed request's
    /// status (shown over parent), and the caller deletes the dialog unseen.
    HoldUpdate(UiWindow *parent, int32_t docNumber, int32_t itemSequence, int32_t sequence, int *status);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    /// The controls into the record and REPLACE; a refusal keeps the dialog open.
    void OnSave();

private:
    HoldFormAccess HoldAccess();
    /// The filter sublibrary typed becomes the item-status and collection lists' text.
    void FollowSubLibrary();
    std::string library_;
    HoldRecord held_{};  // the hold as GET gave it
};

/// Splits the first 19 characters of the key into the hold's numbers and runs HoldUpdate: 2
/// when the hold could not be read (shown), else the dialog's result (1 saved, 2 cancelled).
int UpdateHoldByKey(UiWindow *parent, const std::string &key);
