// The fields of one hold as the hold forms show them (the item's hold detail, the hold update
// dialog, the patron's hold detail): the server field positions a refused C0421 REPLACE names
// (status 20), one table for every form, and the expand texts the pickup-location and
// collection lists take from the hold record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/circulation/hold_requests.h"
#include "server/codecs/gen/fix.h"

class AScreenDialog;

class ABaseFormView;
class ADateEdit;
class AListBox;
class UiWindow;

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

/// The controls of a hold form by the hold record's fields they show (0: the form has none).
struct HoldFormControls {
    int requestDate = 0, endRequestDate = 0, holdDate = 0, endHoldDate = 0;
    int author = 0, title = 0, pages = 0, note1 = 0, note2 = 0;
    int pickupLocation = 0, status = 0, printStatus = 0, recallType = 0, priority = 0, rush = 0;
    int subLibrary = 0, itemStatus = 0, processStatus = 0, collection = 0, copy = 0, year = 0;
    int volume = 0, part = 0, issueNumber = 0;
};
/// How a form gives its controls: a window by id, a date edit by id (either null when absent).
struct HoldFormAccess {
    std::function<UiWindow *(int id)> item;
    std::function<ADateEdit *(int id)> date;
};
/// The record's fields into the form's controls (the priority as two digits, the rush box).
void ShowHoldControls(const HoldFormAccess &form, const HoldFormControls &ids, const HoldRecord &hold);
/// The form's controls over the record: texts (the pickup location, sublibrary and collection
/// with runs of blanks collapsed, the title at most 50 characters), dates as YYYYMMDD or empty,
/// the rush box as "Y" or "N"; a field without a control keeps its value.
void ReadHoldControls(const HoldFormAccess &form, const HoldFormControls &ids, HoldRecord &hold);
/// ExactRequest checked: the filter controls' values are kept in filters, the controls emptied and
/// disabled; unchecked: the kept values shown again and the controls enabled.
void SetExactRequestFilters(const HoldFormAccess &form, bool exact, const HoldFormControls &ids,
                            const std::vector<int> &filterIds, HoldRecord &filters);
/// The controls of a form class by its control ids of the usual names (kRequestDate ...).
template <class Form> HoldFormControls HoldControlsOf() {
    HoldFormControls c;
    if constexpr (requires { Form::kRequestDate; }) c.requestDate = Form::kRequestDate;
    if constexpr (requires { Form::kEndRequestDate; }) c.endRequestDate = Form::kEndRequestDate;
    if constexpr (requires { Form::kHoldDate; }) c.holdDate = Form::kHoldDate;
    if constexpr (requires { Form::kEndHoldDate; }) c.endHoldDate = Form::kEndHoldDate;
    if constexpr (requires { Form::kAuthor; }) c.author = Form::kAuthor;
    if constexpr (requires { Form::kTitle; }) c.title = Form::kTitle;
    if constexpr (requires { Form::kPages; }) c.pages = Form::kPages;
    if constexpr (requires { Form::kNote1; }) c.note1 = Form::kNote1;
    if constexpr (requires { Form::kNote2; }) c.note2 = Form::kNote2;
    if constexpr (requires { Form::kPickupLocation; }) c.pickupLocation = Form::kPickupLocation;
    if constexpr (requires { Form::kStatus; }) c.status = Form::kStatus;
    if constexpr (requires { Form::kPrintStatus; }) c.printStatus = Form::kPrintStatus;
    if constexpr (requires { Form::kRecallType; }) c.recallType = Form::kRecallType;
    if constexpr (requires { Form::kPriority; }) c.priority = Form::kPriority;
    if constexpr (requires { Form::kRush; }) c.rush = Form::kRush;
    if constexpr (requires { Form::kSubLibrary; }) c.subLibrary = Form::kSubLibrary;
    if constexpr (requires { Form::kItemStatus; }) c.itemStatus = Form::kItemStatus;
    if constexpr (requires { Form::kProcessStatus; }) c.processStatus = Form::kProcessStatus;
    if constexpr (requires { Form::kCollection; }) c.collection = Form::kCollection;
    if constexpr (requires { Form::kCopy; }) c.copy = Form::kCopy;
    if constexpr (requires { Form::kYear; }) c.year = Form::kYear;
    if constexpr (requires { Form::kVolume; }) c.volume = Form::kVolume;
    if constexpr (requires { Form::kPart; }) c.part = Form::kPart;
    if constexpr (requires { Form::kIssueNumber; }) c.issueNumber = Form::kIssueNumber;
    return c;
}

/// A reply's title and hold lines into the two lists of a hold dialog (each list's first line
/// its caption line); the hold lines' keys in list order.
std::vector<std::string> FillHoldLists(AListBox *titles, AListBox *holds, const std::vector<std::string> &titleLines,
                                       const std::vector<std::string> &holdLines);

/// The Update of a hold form: the form's controls over the hold as the last GET or REPLACE gave
/// it (held; what no control covers goes back unchanged) saved by C0421 REPLACE under the key
/// of the last reply. A refusal with status 20 puts Server's message at the field it names and
/// keeps the desk's edits; another failure is shown and not made the program's last result.
/// On success held is Server's record. 0 saved, else the error code.
int ReplaceHoldRecord(ABaseFormView &form, const std::string &library, const HoldFormAccess &access,
                      const HoldFormControls &ids, HoldRecord &held);
/// What follows the first PUT of a hold creation dialog: a refusal with Server's check lines is
/// asked (`accept`) and, when taken, the hold is put again with force (`forcedPut`, between the
/// dialog's server call and its end); a field error without check lines, or of the forced PUT,
/// shows its message at the field it names; another refusal is shown. True when the hold stands.
bool FinishHoldPut(AScreenDialog &dialog, RequestResult &out, bool hasCheckLines, const std::function<bool()> &accept,
                   const std::function<void(RequestResult &)> &forcedPut);
/// The C0421 record blanked (the request's code kept in its header); its blank hold, which a
/// cleared hold form shows.
HoldRecord ClearedHoldRecord();

