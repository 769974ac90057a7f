// A hold placed on a known item (`ItemCreateHold`, dialog 5034, C0419 GET and PUT) and the
// item views' hold button's runner (`CreateItemHold`), which asks the patron first.
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/requests/circulation/hold_requests.h"
#include "server/codecs/gen/fix.h"

class ItemCreateHold : public AScreenDialog {
public:
    static constexpr int kTemplate = 5034;
    enum : int {
        kPatron = 6694, kName = 6753, kAuthor = 6577, kTitle = 6896, kPages = 6814, kNote1 = 6785, kNote2 = 6801,
        kRequestDate = 6672, kEndRequestDate = 6904, kPickupLocation = 6840, kRecallType = 6875, kPriority = 6852,
        kRush = 6485, kExact = 6472, kSubLibrary = 6886, kItemStatus = 6725, kProcessStatus = 6859,
        kCollection = 6598, kCopy = 6650, kYear = 6918, kVolume = 6912, kPart = 6826, kIssueNumber = 6714,
        kMessage = 6491, kFilterGroup = 6362, kOk = 6970
    };
    /// Server's field positions of the C0419 record a refusal names.
    enum : int {
        kPosPickupLocation = 1, kPosRequestDate = 2, kPosEndRequestDate = 3, kPosSubLibrary = 4,
        kPosItemStatus = 5, kPosRecallType = 6, kPosProcessStatus = 7, kPosPriority = 8, kPosCollection = 9,
        kPosPatron = 10
    };
    /// Sends the GET. *status 0: the dialog may be shown; 1: the check list was declined; else
    /// the failed request's status (shown). The caller deletes the dialog unseen unless 0.
    ItemCreateHold(UiWindow *parent, int32_t docNumber, int32_t itemSequence, const std::string &patronId,
                   int *status);

    void OnExactRequest();
    void OnPatronReturn();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnSave();

private:
    /// The check lines of a status-20 reply listed; true when the desk went on (OK).
    bool AcceptChecks(UiWindow *parent, bool overrideAllowed);
    void FieldsChanged();
    std::string PatronText();
    std::string library_;
    int32_t docNumber_, itemSequence_;
    std::string patronId_;      // the patron of the last successful GET or PUT's reply
    std::string remembered_;    // the patron text that GET ran for; empty: none
    HoldRecord filters_{};      // the filter values kept while ExactRequest is checked
};

/// UserItemDialog (patron only) and ItemCreateHold for the item, asked again while the start
/// fails: 1 when a hold was placed, 2 otherwise.
int CreateItemHold(UiWindow *parent, int32_t docNumber, int32_t itemSequence, const std::string &patronText);

/// Hands CreateItemHold to the item views' hold button.
void WireHoldCreation();
