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

/// The hold detail views' controls of the hold record, added after the view's own texts
/// (ownTexts: id and width, in the view's order): the filter texts (copy to issue number), the
/// dates (openDate first), the code lists (pickup location to collection, the status before any
/// other that could share its position) and Rush.
struct HoldTextControl {
    int id, width;
};
void AddHoldDetailControls(ABaseFormView &view, const HoldFormControls &ids, int openDate,
                           const std::vector<HoldTextControl> &ownTexts);
/// The detail's record controls given their server positions, the open and hold dates read-only,
/// the recall type digits only.
void ArmHoldDetailControls(ABaseFormView &view, const HoldFormControls &ids, int openDate);
/// The controls of the detail's filter screen (sublibrary to issue number), in screen order.
std::vector<int> HoldFilterControlIds(const HoldFormControls &ids);
/// A form view's windows and date edits as the hold field steps reach them.
HoldFormAccess HoldAccessOf(ABaseFormView &view);
/// The hold of a detail view read: C0406 (its open date and its text) then C0421 GET (the
/// record into held). A failed read is shown; every reply is the program's last result. 0 read,
/// else the error code.
int ReadHoldDetail(ABaseFormView &view, const std::string &library, const HoldKey &key, std::string &openDate,
                   std::string &description, HoldRecord &held);
/// The detail's controls of one hold: the requester's id and name of the last C0421 reply
/// (requesterId, requesterName), the open date, the record's fields and the pickup-location and
/// collection lists' texts.
void ShowHoldDetail(ABaseFormView &view, const HoldFormControls &ids, int requesterId, int requesterName,
                    int openDate, const std::string &openDateText, const std::string &library,
                    int32_t docNumber, int32_t itemSequence, const HoldRecord &held);

/// Delete on a hold list: the selected line's hold deleted with its letter (DeleteHoldWithLetter
/// with section and key) and its line removed, the line now at its place (else the last)
/// selected. False, with nothing done, when the button is disabled or hidden, no line is
/// selected or the hold stays.
bool DeleteListedHold(ABaseFormView &view, int deleteButton, int list, const std::string &section,
                      const std::string &key);

/// The server positions of the C0421 record by the control they fill (the hold update and the
/// detail views), and those of the creation requests' records (C0419, C0425: the pickup
/// location, the dates, the code lists; no texts).
HoldFormControls HoldRecordPositions();
HoldFormControls HoldCreationPositions();
/// The nine filter controls of ids alone (sublibrary to issue number), the rest 0.
HoldFormControls HoldFilterControls(const HoldFormControls &ids);

/// The hold dialogs' controls (the creation dialogs, the hold update), each given its server
/// position where positions names one and, with screens, its screen (the photocopy texts, the
/// dates and the pickup, recall and priority lists 0, the filter 1). The texts: author to note
/// 2, then copy to issue number.
void AddHoldDialogTexts(AScreenDialog &dialog, const HoldFormControls &ids, const HoldFormControls &positions,
                        bool screens);
/// The request date and its end.
void AddHoldDialogDates(AScreenDialog &dialog, const HoldFormControls &ids, const HoldFormControls &positions,
                        bool screens);
/// The code lists of the library, status and print status first, so that nothing made later can
/// take a position from them; the pickup list on pickupKey, the sublibrary's on the library.
void AddHoldDialogCodeLists(AScreenDialog &dialog, const HoldFormControls &ids, const HoldFormControls &positions,
                            bool screens, const std::string &library, const std::string &pickupKey);
/// Copy, recall type and priority take digits only.
void SetHoldDialogDigits(AScreenDialog &dialog, const HoldFormControls &ids);
/// A dialog's windows and date edits as the hold field steps reach them.
HoldFormAccess HoldAccessOf(AScreenDialog &dialog);
/// The filter sublibrary typed becomes the item-status and collection lists' text.
void FollowHoldSubLibrary(AScreenDialog &dialog, const HoldFormControls &ids, const std::string &library);
/// ExactRequest clicked (its box exactBox): the filter emptied or given back (SetExactRequestFilters
/// over the nine filter controls). False without the box.
bool ToggleHoldExactRequest(AScreenDialog &dialog, int exactBox, const HoldFormControls &ids, HoldRecord &filters);
/// The creation dialogs' controls over the record to PUT, ExactRequest as "Y" or "N".
void ReadHoldCreation(AScreenDialog &dialog, const HoldFormControls &ids, int exactBox, HoldRecord &hold);
/// The check lines of a creation request's status-20 reply listed ("CreateHoldRequestErrors");
/// OK only with overrideAllowed. True when the desk went on.
bool AcceptHoldChecks(UiWindow *parent, const std::vector<std::string> &lines, bool overrideAllowed);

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
/// Update on a hold detail view: ReplaceHoldRecord over the view's controls while its button
/// updateButton is enabled and visible. True when the hold was saved.
bool SaveHoldDetail(ABaseFormView &view, int updateButton, const std::string &library, const HoldFormControls &ids,
                    HoldRecord &held);
/// What follows the GET that opens a hold creation dialog: a refusal with status 20 has its
/// checks asked (`accept`); another failure is shown over parent. 0: the dialog may be shown;
/// 1: the checks were declined; else the failed request's status.
int StartHoldCreation(UiWindow *parent, const RequestResult &out, const std::function<bool()> &accept);
/// What follows the first PUT of a hold creation dialog: a refusal with Server's check lines is
/// asked (`accept`) and, when taken, the hold is put again with force (`forcedPut`, between the
/// dialog's server call and its end); a field error without check lines, or of the forced PUT,
/// shows its message at the field it names; another refusal is shown. True when the hold stands.
bool FinishHoldPut(AScreenDialog &dialog, RequestResult &out, bool hasCheckLines, const std::function<bool()> &accept,
                   const std::function<void(RequestResult &)> &forcedPut);
/// The C0421 record blanked (the request's code kept in its header); its blank hold, which a
/// cleared hold form shows.
HoldRecord ClearedHoldRecord();

