// The hold forms' shared fields (hold_fields.h).
#include "apps/lender/desk/hold_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "apps/lender/desk/hold_letters.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/fields.h"
#include "client/dialogs/screen_dialog.h"
#include "client/controls/request_fields.h"
#include "client/frame/form_view.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/list_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/ui/ui.h"

// Moves one HoldRecord between the server requests and the controls of several forms. A
// HoldFormControls table names the control ids and a HoldFormAccess reaches the windows, so form
// views and screen dialogs share the same reading and showing steps; the dialogs pass a second
// table of the same type that carries server positions instead of ids. A detail view adds its
// controls, arms them, reads a hold, shows it and later saves an edited copy. The requests are
// shared instances that keep their last reply, so showing and saving depend on the C0421 read that
// came before them.
std::string HoldPickupListText(int32_t docNumber, int32_t itemSequence, const HoldRecord &hold) {
    char text[32];
    std::snprintf(text, sizeof text, "%09d%06d%-2.2s", docNumber % 1000000000, itemSequence % 1000000, hold.f111);
    return text;
}

// The library is padded to five characters so that the sublibrary starts at a fixed column: "ABC"
// and "MAIN" give "ABC  MAIN". The sublibrary is cut to five but not padded.
std::string HoldCollectionListText(const std::string &library, const std::string &subLibrary) {
    std::string text = library.substr(0, 5);
    text.resize(5, ' ');
    return text + subLibrary.substr(0, 5);
}

// The cut comes before the collapse, so blanks count towards most: "A  BCDE" with 5 is first cut
// to "A  BC" and only then loses its extra blank. The result can therefore be shorter than most
// even for a long text.
std::string CollapsedHoldText(const std::string &text, size_t most) {
    std::vector<char> b(text.begin(), text.begin() + std::min(text.size(), most));
    // CollapseBlanks works in place on a C string, so the copied characters need a terminator; it
    // also gives an empty text a valid buffer.
    b.push_back('\0');
    CollapseBlanks(b.data());
    return b.data();
}

int32_t HoldPriority(const HoldRecord &hold) { return int32_t(std::atoi(hold.f207)); }

void SetHoldPriority(HoldRecord &hold, int32_t priority) {
    // The value is forced into two digits: 7 is stored as "07", a negative number as "00", and 107
    // keeps its last two digits, "07".
    std::snprintf(hold.f207, sizeof hold.f207, "%02d", priority < 0 ? 0 : priority % 100);
}

namespace {

// N is deduced from the array itself, so the field must be passed as an array and not as a
// pointer. A longer text is cut to N - 1 characters and the field is always terminated.
template <size_t N> void putField(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.c_str());
}

} // namespace

// Both helpers below pass over an id of 0 and a control the form cannot give, which lets forms
// with different sets of fields use the same list of calls.
void ShowHoldControls(const HoldFormAccess &form, const HoldFormControls &ids, const HoldRecord &h) {
    auto set = [&](int id, const std::string &text) {
        if (UiWindow *w = id ? form.item(id) : nullptr) w->SetText(text);
    };
    // An empty date field becomes 0 through atol, and that 0 is handed to the control. In the
    // other direction ReadHoldControls stores a value of 0 or less as empty text.
    auto date = [&](int id, const char *value) {
        if (ADateEdit *d = id ? form.date(id) : nullptr) d->SetDateValue(std::atol(value));
    };
    date(ids.requestDate, h.f103);
    date(ids.endRequestDate, h.f104);
    date(ids.holdDate, h.f105);
    date(ids.endHoldDate, h.f106);
    set(ids.author, h.f202);
    set(ids.title, h.f203);
    set(ids.pages, h.f204);
    set(ids.note1, h.f200);
    set(ids.note2, h.f201);
    set(ids.pickupLocation, h.f206);
    set(ids.status, h.f100);
    set(ids.printStatus, h.f219);
    set(ids.recallType, h.f208);
    char number[16];
    // The priority goes through a number first, so a record holding "7" is shown as "07". The
    // buffer is used again for the copy number below.
    std::snprintf(number, sizeof number, "%02d", HoldPriority(h));
    set(ids.priority, number);
    // Only a capital Y in the first character ticks the box; an empty field or another letter
    // clears it.
    if (UiWindow *w = ids.rush ? form.item(ids.rush) : nullptr) w->SetCheck(h.f209[0] == 'Y' ? 1 : 0);
    set(ids.subLibrary, h.f210);
    set(ids.itemStatus, h.f211);
    set(ids.processStatus, h.f212);
    set(ids.collection, h.f213);
    std::snprintf(number, sizeof number, "%ld", long(h.f214));
    set(ids.copy, number);
    set(ids.year, h.f215);
    set(ids.volume, h.f216);
    set(ids.part, h.f217);
    set(ids.issueNumber, h.f218);
}

// Lays the controls over a record that already has values and does not blank it first. Callers
// that must keep uncovered fields therefore pass a filled record, as ReplaceHoldRecord does with
// its copy of the held hold.
void ReadHoldControls(const HoldFormAccess &form, const HoldFormControls &ids, HoldRecord &h) {
    auto has = [&](int id) { return id != 0 && form.item(id) != nullptr; };
    // Dereferences the window without a test, so each use must be guarded by has.
    auto text = [&](int id) { return form.item(id)->Text(); };
    // The value argument is evaluated before put can test the id, which is why the calls below
    // repeat the has test around text. The field is taken by auto reference to keep its array size
    // for putField.
    auto put = [&](auto &field, int id, const std::string &value) {
        if (has(id)) putField(field, value);
    };
    auto date = [&](auto &field, int id) {
        if (id == 0) return;
        ADateEdit *d = form.date(id);
        if (!d) return;
        const long value = d->GetDateValue();
        // A cleared date is stored as empty text and not as "0".
        putField(field, value > 0 ? std::to_string(value) : std::string());
    };
    date(h.f103, ids.requestDate);
    date(h.f104, ids.endRequestDate);
    date(h.f105, ids.holdDate);
    date(h.f106, ids.endHoldDate);
    put(h.f202, ids.author, has(ids.author) ? text(ids.author) : "");
    put(h.f203, ids.title, has(ids.title) ? text(ids.title).substr(0, 50) : "");
    put(h.f204, ids.pages, has(ids.pages) ? text(ids.pages) : "");
    put(h.f200, ids.note1, has(ids.note1) ? text(ids.note1) : "");
    put(h.f201, ids.note2, has(ids.note2) ? text(ids.note2) : "");
    // Collapsed with the same limit of five that FollowHoldSubLibrary uses for the sublibrary, so
    // codes are compared and stored in one form.
    put(h.f206, ids.pickupLocation, has(ids.pickupLocation) ? CollapsedHoldText(text(ids.pickupLocation), 5) : "");
    put(h.f100, ids.status, has(ids.status) ? text(ids.status) : "");
    put(h.f219, ids.printStatus, has(ids.printStatus) ? text(ids.printStatus) : "");
    put(h.f208, ids.recallType, has(ids.recallType) ? text(ids.recallType) : "");
    // Going through SetHoldPriority restores the two digits: "7" typed is stored as "07", and an
    // emptied control as "00".
    if (has(ids.priority)) SetHoldPriority(h, int32_t(std::atol(text(ids.priority).c_str())));
    // For a form without the box the value works out as "N", but put then drops it, so the
    // record's own rush flag survives.
    put(h.f209, ids.rush, has(ids.rush) && form.item(ids.rush)->Check() == 1 ? "Y" : "N");
    put(h.f210, ids.subLibrary, has(ids.subLibrary) ? CollapsedHoldText(text(ids.subLibrary), 5) : "");
    put(h.f211, ids.itemStatus, has(ids.itemStatus) ? text(ids.itemStatus) : "");
    put(h.f212, ids.processStatus, has(ids.processStatus) ? text(ids.processStatus) : "");
    put(h.f213, ids.collection, has(ids.collection) ? CollapsedHoldText(text(ids.collection), 5) : "");
    // The copy is a number in the record, not text, so putField does not apply; an emptied control
    // stores 0.
    if (has(ids.copy)) h.f214 = int32_t(std::atol(text(ids.copy).c_str()));
    put(h.f215, ids.year, has(ids.year) ? text(ids.year) : "");
    put(h.f216, ids.volume, has(ids.volume) ? text(ids.volume) : "");
    put(h.f217, ids.part, has(ids.part) ? text(ids.part) : "");
    put(h.f218, ids.issueNumber, has(ids.issueNumber) ? text(ids.issueNumber) : "");
}

std::vector<std::string> FillHoldLists(AListBox *titles, AListBox *holds, const std::vector<std::string> &titleLines,
                                       const std::vector<std::string> &holdLines) {
    auto fill = [](AListBox *list, const std::vector<std::string> &lines) {
        if (!list) return;
        // Clearing comes before the test for an empty reply, so that lines of an earlier hold do
        // not stay in the list when the new reply has none.
        list->ClearLines();
        if (lines.empty()) return;
        list->SetCaptionLine(lines[0]);
        for (size_t i = 1; i < lines.size(); ++i)
            list->AddLine(lines[i]);
    };
    fill(titles, titleLines);
    fill(holds, holdLines);
    std::vector<std::string> keys;
    // The keys are read back from the filled list and not cut from the reply's lines, so key i
    // belongs to list line i. This has to follow the fill above; without a holds list the result
    // is empty.
    for (int i = 0; holds && i < holds->Count(); ++i) {
        std::string key;
        holds->GetLineKey(&key, i);
        keys.push_back(key);
    }
    return keys;
}

int ReplaceHoldRecord(ABaseFormView &form, const std::string &library, const HoldFormAccess &access,
                      const HoldFormControls &ids, HoldRecord &held) {
    form.HideBubble();
    RequestC0421 &hold = *RequestC0421::Instance();
    // The edits go into a copy, so held still has the last record from Server when the save is
    // refused.
    HoldRecord edited = held;
    ReadHoldControls(access, ids, edited);
    *hold.Record().Msg().hold = edited;
    RequestResult out;
    ServerWaitScope wait;
    // The key is the one kept in the shared request. Reading another hold through RequestC0421
    // between showing this one and saving it would send these edits under the other hold's key.
    hold.Replace(out, library, hold.Key().Text());
    // The wait is ended before a message can be shown or the focus moved.
    wait.End();
    if (out.error_code == 20) {
        // The desk's edits stay; the field Server names takes the focus with its message.
        form.GoPosition(out.error_control_id, out.error_text);
        return out.error_code;
    }
    if (out.error_code != 0) {
        ShowRequestResult(&form, out);
        return out.error_code;
    }
    held = *hold.Record().Msg().hold;
    return 0;
}

// This resets the record inside the shared request, so what the last GET or REPLACE left there is
// lost. A caller that still needs it must have copied it before.
HoldRecord ClearedHoldRecord() {
    RequestC0421 &hold = *RequestC0421::Instance();
    hold.Record().Reset();
    return *hold.Record().Msg().hold;
}

// Call this once for each change of the box: a second call with exact set would read the controls
// already emptied and overwrite the kept values with blanks. The ids should name filter controls
// alone, since every control they name is read or shown.
void SetExactRequestFilters(const HoldFormAccess &form, bool exact, const HoldFormControls &ids,
                            const std::vector<int> &filterIds, HoldRecord &filters) {
    // The values must be read before the loop below empties the controls.
    if (exact) ReadHoldControls(form, ids, filters);
    else ShowHoldControls(form, ids, filters);
    for (int id : filterIds)
        if (UiWindow *w = form.item(id)) {
            if (exact) w->SetText("");
            w->Enable(!exact);
        }
}

// False covers both cases, nothing sent because of the button's state and a save that failed, so
// the caller cannot tell them apart by the result.
bool SaveHoldDetail(ABaseFormView &view, int updateButton, const std::string &library, const HoldFormControls &ids,
                    HoldRecord &held) {
    UiWindow *button = view.Item(updateButton);
    if (!button || !button->Enabled() || !button->Visible()) return false;
    return ReplaceHoldRecord(view, library, HoldAccessOf(view), ids, held) == 0;
}

int StartHoldCreation(UiWindow *parent, const RequestResult &out, const std::function<bool()> &accept) {
    // Status 20 is handled ahead of the general failure test because it is also nonzero; accept is
    // not called for another status.
    if (out.error_code == 20) return accept() ? 0 : 1;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        return out.error_code;
    }
    return 0;
}

// The checks are asked at most once. With status 20, check lines and a yes, the forced PUT runs:
// its 0 leads to true, another 20 is shown as a field error, and a different failure falls through
// to the general test at the end.
bool FinishHoldPut(AScreenDialog &dialog, RequestResult &out, bool hasCheckLines, const std::function<bool()> &accept,
                   const std::function<void(RequestResult &)> &forcedPut) {
    if (out.error_code == 20) {
        if (!hasCheckLines) {
            dialog.ShowRequestError(out);  // the message line, the field Server names focused
            return false;
        }
        if (!accept()) return false;
        // The wait starts only after accept has returned, so the desk is not asked a question
        // while a server call is marked as running.
        ServerWaitScope wait = dialog.ServerCallWait();
        // forcedPut has to store its reply in out, as the tests that follow read the outcome of
        // the second PUT from there.
        forcedPut(out);
        wait.End();
        LastRequestResult = out;
        if (out.error_code == 20) {
            dialog.ShowRequestError(out);
            return false;
        }
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(&dialog, out);
        return false;
    }
    return true;
}

// Unlike the AddHoldDialog functions, this one does not skip an id of 0, so ids must name each
// control in the lists below.
void AddHoldDetailControls(ABaseFormView &view, const HoldFormControls &ids, int openDate,
                           const std::vector<HoldTextControl> &ownTexts) {
    ControlTable &c = view.Controls();
    for (const HoldTextControl &f : ownTexts)
        c.AddEdit(f.id, f.width);
    for (const HoldTextControl &f : std::initializer_list<HoldTextControl>{
             {ids.copy, 5}, {ids.year, 9}, {ids.volume, 15}, {ids.part, 15}, {ids.issueNumber, 20}})
        c.AddEdit(f.id, f.width);
    for (int id : {openDate, ids.requestDate, ids.endRequestDate, ids.holdDate, ids.endHoldDate})
        c.AddDateEdit(id);
    // The code lists: id, table, width, cache option.
    struct CodeList {
        int id;
        const char *table;
        int width, cache;
    };
    for (const CodeList &f : std::initializer_list<CodeList>{
             {ids.pickupLocation, "HOLD-PICKUP-LOCATION", 5, 0},
             {ids.status, "HOLD-STATUS", 1, 1},
             {ids.printStatus, "PRINT-STATUS", 1, 1},
             {ids.recallType, "RECALL-TYPE", 2, 1},
             {ids.priority, "HOLD-PRIORITY", 2, 1},
             {ids.subLibrary, "SUB-LIBRARY", 5, 1},
             {ids.itemStatus, "ITEM-STATUS", 2, 0},
             {ids.processStatus, "ITEM-PROCESS-STATUS", 2, 1},
             {ids.collection, "ITEM-COLLECTION-BY-LIBRARY", 5, 0},
         })
        c.AddExpandEdit(f.id, "", f.width, kExpandTemplateS, f.table, nullptr, f.cache);
    c.AddCheck(ids.rush);
}

// Run this when the view's windows exist: the null tests pass over a missing window silently,
// which would leave its date open to editing.
void ArmHoldDetailControls(ABaseFormView &view, const HoldFormControls &ids, int openDate) {
    // These are the positions Server names when it refuses a REPLACE with status 20. The open date
    // has none, as ReadHoldControls does not read it back into the record.
    const std::pair<int, int> positions[] = {
        {ids.requestDate, kHoldPosRequestDate},
        {ids.endRequestDate, kHoldPosEndRequestDate},
        {ids.holdDate, kHoldPosHoldDate},
        {ids.endHoldDate, kHoldPosEndHoldDate},
        {ids.pickupLocation, kHoldPosPickupLocation},
        {ids.status, kHoldPosStatus},
        {ids.printStatus, kHoldPosPrintStatus},
        {ids.recallType, kHoldPosRecallType},
        {ids.priority, kHoldPosPriority},
        {ids.subLibrary, kHoldPosFilterSubLibrary},
        {ids.itemStatus, kHoldPosFilterItemStatus},
        {ids.processStatus, kHoldPosFilterProcessStatus},
        {ids.collection, kHoldPosFilterCollection},
        {ids.copy, kHoldPosFilterCopy},
        {ids.year, kHoldPosFilterYear},
        {ids.volume, kHoldPosFilterVolume},
        {ids.part, kHoldPosFilterPart},
        {ids.issueNumber, kHoldPosFilterIssueNumber},
    };
    for (const auto &[id, position] : positions)
        view.SetSlotData(id, position);
    for (int id : {openDate, ids.holdDate})
        if (UiWindow *w = view.Item(id)) w->SetReadOnlyStyle(true);
    if (VembaEdit *recall = view.GetEdit(ids.recallType)) recall->SetInputType(2);
}

// These are the same nine controls that HoldFilterControls copies, and the two must stay in step.
// A control listed only here would be emptied by SetExactRequestFilters without its value being
// kept.
std::vector<int> HoldFilterControlIds(const HoldFormControls &ids) {
    return {ids.subLibrary, ids.itemStatus, ids.processStatus, ids.collection, ids.copy,
            ids.year,       ids.volume,     ids.part,          ids.issueNumber};
}

// The functions hold a reference to the view, so the access must not outlive it. The cast gives
// null for a control that is not a date edit, which the field steps then skip.
HoldFormAccess HoldAccessOf(ABaseFormView &view) {
    return {[&view](int id) { return view.Item(id); },
            [&view](int id) { return dynamic_cast<ADateEdit *>(view.GetControl(id, BDLG_NONE)); }};
}

// The two requests run in turn, and the first failure ends the read. If C0406 succeeds and C0421
// fails, openDate and description already belong to the new hold while held is still the earlier
// one, so callers should use the three only after a 0.
int ReadHoldDetail(ABaseFormView &view, const std::string &library, const HoldKey &key, std::string &openDate,
                   std::string &description, HoldRecord &held) {
    RequestResult out;
    RequestC0406 &detail = *RequestC0406::Instance();
    ServerWaitScope wait;
    detail.Send(out, library, key.docNumber, key.itemSequence, key.sequence);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(&view, out);
        return out.error_code;
    }
    // Both replies fill the one hold record: the open date and the text are kept now.
    const C0406Message &m = detail.Record().Msg();
    openDate = m.hold ? m.hold->f101 : "";
    description = m.spare_text;
    RequestC0421 &hold = *RequestC0421::Instance();
    ServerWaitScope wait2;
    // This GET also leaves the key and the requester in the shared request, where
    // ReplaceHoldRecord and ShowHoldDetail look for them.
    hold.Get(out, library, key);
    wait2.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(&view, out);
        return out.error_code;
    }
    held = *hold.Record().Msg().hold;
    return 0;
}

// The requester comes from the shared C0421 reply while the other fields come from held, so call
// this before another hold is read through that request, or the two will not match.
void ShowHoldDetail(ABaseFormView &view, const HoldFormControls &ids, int requesterId, int requesterName,
                    int openDate, const std::string &openDateText, const std::string &library,
                    int32_t docNumber, int32_t itemSequence, const HoldRecord &held) {
    const C0421Message &m = RequestC0421::Instance()->Record().Msg();
    // An id of 0 or below is shown as an empty text.
    if (UiWindow *w = view.Item(requesterId)) w->SetText(m.id > 0 ? std::to_string(m.id) : std::string());
    if (UiWindow *w = view.Item(requesterName)) w->SetText(m.name);
    if (auto *d = dynamic_cast<ADateEdit *>(view.GetControl(openDate, BDLG_NONE)))
        d->SetDateValue(std::atol(openDateText.c_str()));
    ShowHoldControls(HoldAccessOf(view), ids, held);
    // The pickup list depends on the hold itself, so its text is set anew for each one: document
    // 123, item sequence 10 and f111 "01" give "00000012300001001".
    if (auto *pickup = dynamic_cast<AExpandEdit *>(view.GetControl(ids.pickupLocation, BDLG_NONE)))
        pickup->SetExpandTexts(HoldPickupListText(docNumber, itemSequence, held).c_str(), library.c_str());
    // The sublibrary is taken from the record and not from its control.
    if (auto *collection = dynamic_cast<AExpandEdit *>(view.GetControl(ids.collection, BDLG_NONE)))
        collection->SetExpandTexts(HoldCollectionListText(library, held.f210).c_str(), library.c_str());
}

// The key is used as given and is not compared with the selected line, so the caller must pass the
// key of that line.
bool DeleteListedHold(ABaseFormView &view, int deleteButton, int listId, const std::string &section,
                      const std::string &key) {
    UiWindow *button = view.Item(deleteButton);
    if (!button || !button->Enabled() || !button->Visible()) return false;
    AListBox *list = view.GetAListBox(listId);
    if (!list || list->Selection() < 0) return false;
    // The place is remembered now because it is needed again after the line has gone.
    const int index = list->Selection();
    if (DeleteHoldWithLetter(&view, section, key) != kHoldStepDone) return false;
    list->DeleteLine(index);
    // With three lines, deleting index 2 leaves a count of 2, so index 1 is selected; deleting
    // index 0 selects the line that moved up to 0. An emptied list gets no selection.
    if (list->Count() > 0) list->SetSelection(index < list->Count() ? index : list->Count() - 1);
    return true;
}

// Here the fields carry server positions, not control ids. The author to note texts and the rush
// box stay 0, which placeHoldControl takes as no position. The values must agree with the table in
// ArmHoldDetailControls.
HoldFormControls HoldRecordPositions() {
    HoldFormControls p;
    p.requestDate = kHoldPosRequestDate;
    p.endRequestDate = kHoldPosEndRequestDate;
    p.holdDate = kHoldPosHoldDate;
    p.endHoldDate = kHoldPosEndHoldDate;
    p.pickupLocation = kHoldPosPickupLocation;
    p.status = kHoldPosStatus;
    p.printStatus = kHoldPosPrintStatus;
    p.recallType = kHoldPosRecallType;
    p.priority = kHoldPosPriority;
    p.subLibrary = kHoldPosFilterSubLibrary;
    p.itemStatus = kHoldPosFilterItemStatus;
    p.processStatus = kHoldPosFilterProcessStatus;
    p.collection = kHoldPosFilterCollection;
    p.copy = kHoldPosFilterCopy;
    p.year = kHoldPosFilterYear;
    p.volume = kHoldPosFilterVolume;
    p.part = kHoldPosFilterPart;
    p.issueNumber = kHoldPosFilterIssueNumber;
    return p;
}

// The creation requests number their fields differently from C0421: the pickup location is 1 here
// and 4 there. Using the wrong table would put Server's message at the wrong control.
HoldFormControls HoldCreationPositions() {
    HoldFormControls p;
    p.pickupLocation = 1;
    p.requestDate = 2;
    p.endRequestDate = 3;
    p.subLibrary = 4;
    p.itemStatus = 5;
    p.recallType = 6;
    p.processStatus = 7;
    p.priority = 8;
    p.collection = 9;
    return p;
}

// The fields left at 0 make ReadHoldControls and ShowHoldControls touch only f210 to f218, so
// dates, texts and the rush flag stay out of the filter exchange.
HoldFormControls HoldFilterControls(const HoldFormControls &ids) {
    HoldFormControls c;
    c.subLibrary = ids.subLibrary;
    c.itemStatus = ids.itemStatus;
    c.processStatus = ids.processStatus;
    c.collection = ids.collection;
    c.copy = ids.copy;
    c.year = ids.year;
    c.volume = ids.volume;
    c.part = ids.part;
    c.issueNumber = ids.issueNumber;
    return c;
}

namespace {

// One control of a hold dialog given its position and screen.
void placeHoldControl(AScreenDialog &dialog, int id, int position, bool screens, int screen) {
    if (screens) dialog.SetControlScreen(id, screen);
    // A position of 0 means that the request has no number for this field, so none is set.
    if (position > 0) dialog.SetControlPosition(id, position);
}

}  // namespace

void AddHoldDialogTexts(AScreenDialog &dialog, const HoldFormControls &ids, const HoldFormControls &positions,
                        bool screens) {
    struct Text {
        int id, width, position, screen;
    };
    ControlTable &c = dialog.Controls();
    for (const Text &f : std::initializer_list<Text>{
             {ids.author, 50, positions.author, 0},
             {ids.title, 50, positions.title, 0},
             {ids.pages, 30, positions.pages, 0},
             {ids.note1, 50, positions.note1, 0},
             {ids.note2, 50, positions.note2, 0},
             {ids.copy, 5, positions.copy, 1},
             {ids.year, 9, positions.year, 1},
             {ids.volume, 15, positions.volume, 1},
             {ids.part, 15, positions.part, 1},
             {ids.issueNumber, 20, positions.issueNumber, 1},
         }) {
        // A dialog that lacks some of these texts leaves their ids at 0 and can still use the
        // whole table.
        if (!f.id) continue;
        c.AddEdit(f.id, f.width);
        placeHoldControl(dialog, f.id, f.position, screens, f.screen);
    }
}

void AddHoldDialogDates(AScreenDialog &dialog, const HoldFormControls &ids, const HoldFormControls &positions,
                        bool screens) {
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // second takes that type. Neither id is tested for 0, so the dialog must have both dates.
    for (auto [id, position] : {std::pair{ids.requestDate, positions.requestDate},
                                {ids.endRequestDate, positions.endRequestDate}}) {
        dialog.Controls().AddDateEdit(id);
        placeHoldControl(dialog, id, position, screens, 0);
    }
}

void AddHoldDialogCodeLists(AScreenDialog &dialog, const HoldFormControls &ids, const HoldFormControls &positions,
                            bool screens, const std::string &library, const std::string &pickupKey) {
    struct CodeList {
        int id;
        const char *table;
        int width, position, screen;
    };
    for (const CodeList &f : std::initializer_list<CodeList>{
             {ids.status, "HOLD-STATUS", 1, positions.status, 0},
             {ids.printStatus, "PRINT-STATUS", 1, positions.printStatus, 0},
             {ids.pickupLocation, "HOLD-PICKUP-LOCATION", 5, positions.pickupLocation, 0},
             {ids.recallType, "RECALL-TYPE", 2, positions.recallType, 0},
             {ids.priority, "HOLD-PRIORITY", 2, positions.priority, 0},
             {ids.subLibrary, "SUB-LIBRARY", 5, positions.subLibrary, 1},
             {ids.itemStatus, "ITEM-STATUS", 2, positions.itemStatus, 1},
             {ids.processStatus, "ITEM-PROCESS-STATUS", 2, positions.processStatus, 1},
             {ids.collection, "ITEM-COLLECTION-BY-LIBRARY", 5, positions.collection, 1},
         }) {
        if (!f.id) continue;
        // Ids of 0 were skipped above, so an absent pickup or sublibrary control cannot match here
        // by accident. The item-status and collection lists start without a filter;
        // FollowHoldSubLibrary gives them one.
        const char *filter = f.id == ids.pickupLocation ? pickupKey.c_str()
                             : f.id == ids.subLibrary   ? library.c_str()
                                                        : nullptr;
        dialog.Controls().AddExpandEdit(f.id, library.c_str(), f.width, kExpandTemplateS, f.table, filter, 0);
        placeHoldControl(dialog, f.id, f.position, screens, f.screen);
    }
}

void SetHoldDialogDigits(AScreenDialog &dialog, const HoldFormControls &ids) {
    for (int id : {ids.copy, ids.recallType, ids.priority})
        if (VembaEdit *e = id ? dialog.GetEdit(id) : nullptr) e->SetInputType(2);
}

HoldFormAccess HoldAccessOf(AScreenDialog &dialog) {
    return {[&dialog](int id) { return dialog.Item(id); }, [&dialog](int id) { return dialog.GetDateEdit(id); }};
}

// Both lists are set from the text now in the control, so this has to run again whenever the
// sublibrary changes.
void FollowHoldSubLibrary(AScreenDialog &dialog, const HoldFormControls &ids, const std::string &library) {
    UiWindow *sub = dialog.Item(ids.subLibrary);
    // Without a sublibrary control the filter is empty, and the collection text is then just the
    // padded library.
    const std::string filter = CollapsedHoldText(sub ? sub->Text() : std::string(), 5);
    if (auto *status = dynamic_cast<AExpandEdit *>(dialog.GetControl(ids.itemStatus, BDLG_NONE)))
        status->SetExpandTexts(filter.c_str(), library.c_str());
    if (auto *collection = dynamic_cast<AExpandEdit *>(dialog.GetControl(ids.collection, BDLG_NONE)))
        collection->SetExpandTexts(HoldCollectionListText(library, filter).c_str(), library.c_str());
}

// The same filters record must be passed on each click, because it carries the values from the
// tick to the later untick.
bool ToggleHoldExactRequest(AScreenDialog &dialog, int exactBox, const HoldFormControls &ids, HoldRecord &filters) {
    UiWindow *box = dialog.Item(exactBox);
    if (!box) return false;
    const HoldFormControls only = HoldFilterControls(ids);
    SetExactRequestFilters(HoldAccessOf(dialog), box->Check() == 1, only, HoldFilterControlIds(only), filters);
    return true;
}

void ReadHoldCreation(AScreenDialog &dialog, const HoldFormControls &ids, int exactBox, HoldRecord &h) {
    // While ExactRequest is ticked the toggle has emptied the filter controls, so their fields
    // reach h as blanks and the copy as 0; the kept values remain in the toggle's own record.
    ReadHoldControls(HoldAccessOf(dialog), ids, h);
    UiWindow *exact = dialog.Item(exactBox);
    // A dialog without the box sends "N".
    std::snprintf(h.f220, sizeof h.f220, "%s", exact && exact->Check() == 1 ? "Y" : "N");
}

bool AcceptHoldChecks(UiWindow *parent, const std::vector<std::string> &lines, bool overrideAllowed) {
    std::vector<const char *> texts;
    // Only pointers are gathered, so the strings in lines must stay unchanged until the dialog
    // returns.
    for (const std::string &line : lines) texts.push_back(line.c_str());
    // Any answer other than 1 counts as declined.
    return RunErrorListDialog(parent, "CreateHoldRequestErrors", texts.data(), int(texts.size()), true,
                              overrideAllowed, false, true, true) == 1;
}
