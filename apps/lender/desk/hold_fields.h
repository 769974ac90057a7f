// The fields of one hold as the hold forms show them (the item's hold detail, the hold update
// dialog, the patron's hold detail): the server field positions a refused C0421 REPLACE names
// (status 20), one table for every form, and the expand texts the pickup-location and
// collection lists take from the hold record.
#pragma once

#include <cstdint>
#include <string>

#include "client/requests/circulation/hold_requests.h"
#include "server/codecs/gen/fix.h"

/// Server field positions of the C0421 hold record.
enum HoldFieldPosition : int {
    kHoldPosRequestDate = 2,
    kHoldPosEndRequestDate = 3,
    kHoldPosPickupLocation = 4,
    kHoldPosHoldDate = 5,
    kHoldPosEndHoldDate = 6,
    kHoldPosStatus = 7,
    kHoldPosPrintStatus = 8,
    kHoldPosRecallType = 9,
    kHoldPosPriority = 10,
    kHoldPosFilterSubLibrary = 11,
    kHoldPosFilterItemStatus = 12,
    kHoldPosFilterProcessStatus = 13,
    kHoldPosFilterCollection = 14,
    kHoldPosFilterCopy = 15,
    kHoldPosFilterYear = 16,
    kHoldPosFilterVolume = 17,
    kHoldPosFilterPart = 18,
    kHoldPosFilterIssueNumber = 19,
};

/// The pickup-location list's text: the document number (9 digits), the item sequence (6)
/// and the hold record's patron status (2): 17 characters.
std::string HoldPickupListText(int32_t docNumber, int32_t itemSequence, const HoldRecord &hold);

/// The collection list's text: the library (5 characters) and the filter sublibrary (5).
std::string HoldCollectionListText(const std::string &library, const std::string &subLibrary);

/// The text cut to most characters with runs of blanks collapsed.
std::string CollapsedHoldText(const std::string &text, size_t most);

/// The hold record's priority as a number ("07" and "7" are 7; a text without digits 0).
int32_t HoldPriority(const HoldRecord &hold);
/// A number as the record's two-digit priority ("07" for 7), zero-padded as the list's sort
/// by priority compares it.
void SetHoldPriority(HoldRecord &hold, int32_t priority);
