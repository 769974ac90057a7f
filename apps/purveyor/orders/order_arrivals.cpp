// The arrivals of the current order (order_arrivals.h).
#include "apps/purveyor/orders/order_arrivals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_trees.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/text/messages.h"

namespace {

// The order tree's counts ("Arrivals (ordered/arrived)") follow an arrival stored or deleted.
void RefreshOrderTree() {
    // With no main frame or no tree there is nothing to refresh, and the call does nothing.
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame())
        if (OrderTree *tree = frame->GetOrderTree()) tree->RefreshItems();
}

PurveyorSettings *settings() { return CurrentPurveyorSettings(); }

// The current order when there is one to show: a library, a title and a sequence.
bool haveOrder() {
    // kNone marks a missing sequence, so a sequence of 0 counts as a real one, while a document of
    // 0 means no title.
    const PurveyorSettings *s = settings();
    return s && s->HasLibrary() && s->orderDocument != 0 && s->orderSequence != PurveyorSettings::kNone;
}

std::string orderType() {
    const PurveyorSettings *s = settings();
    return s ? s->orderKind : "";
}

// Only the first letter counts, in either case, so "Y" and "yes" both switch the flag on. "N" is
// handed over as the default.
bool programFlag(const char *key) {
    char value[4] = {};
    ReadProgramSetting("Arrival", key, "N", value, sizeof value, 0, false);
    return value[0] == 'Y' || value[0] == 'y';
}

// Text of a fixed-width record field. The field may fill its whole width without a terminator, so
// strnlen bounds the read, and trailing blanks are cut: "AB   " gives "AB".
std::string field(const char *text, size_t width) {
    std::string s(text, ::strnlen(text, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Accepts a null window, so callers can pass the result of Item() without a test. The buffer of 24
// holds any 64-bit long with its sign.
void setNumber(UiWindow *w, long value) {
    if (!w) return;
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    w->SetText(text);
}

}  // namespace

// Returns the message keys to confirm before a new arrival is stored, judged on the total after
// it. With 5 ordered, 3 arrived and 4 new units the total is 7: too many, and also the
// covered-but-not-complete question if the box is off. With a total of 3 and the box on, only the
// last question comes. Type "O" skips the first two.
std::vector<std::string> ArrivalUnitQuestions(const std::string &type, int32_t ordered, int32_t arrivedSoFar,
                                              int32_t units, bool complete) {
    std::vector<std::string> asked;
    const int32_t total = units + arrivedSoFar;
    if (type != "O") {
        if (ordered < total) asked.push_back("ArrivalUnitsToMany");
        if (total >= ordered && !complete) asked.push_back("ArrivalUnitsCoversAndNotCmp");
    }
    if (total < ordered && complete) asked.push_back("ArrivalUnitsCmpAndNotCovers");
    return asked;
}

// The units still open, never negative: 10 ordered and 4 arrived give 6, while 4 ordered and 6
// arrived give 0.
int32_t ArrivalDefaultUnits(int32_t ordered, int32_t arrived) { return ordered > arrived ? ordered - arrived : 0; }

// ---- OrderArrivalList ----

OrderArrivalList::OrderArrivalList() : ABaseFormView("OrderArrivalList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddEdit(kOrdered, 5);
    Controls().AddEdit(kArrived, 5);
    for (int id : {kNew, kDelete, kPrint}) Controls().AddButton(id);
    rushNote_ = programFlag("RushNote");
    libraryNote_ = programFlag("LibraryNote");
}

// Links both panes to each other: the list sends the selected arrival to the form, and the form
// calls back CheckOrder before storing and ReselectLine afterwards. Without a form the list still
// works, as each use of form_ is tested for null.
void OrderArrivalList::SetExpandView(OrderArrivalExpand *form) {
    form_ = form;
    if (form_) form_->SetListView(this);
}

// A lower window of another class gives a null form through the dynamic_cast.
void OrderArrivalList::LinkLowerView(UiWindow *lower) { SetExpandView(dynamic_cast<OrderArrivalExpand *>(lower)); }

AListBox *OrderArrivalList::List() { return GetAListBox(kList); }

void OrderArrivalList::OnInitialUpdate() {
    // Read before the base class runs, so the setup below is done on the first call only.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {kOrdered, kArrived})
        if (UiWindow *w = Item(id)) w->SetReadOnlyStyle(true);
    ClearList();
}

void OrderArrivalList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kDelete, kPrint}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kOrdered, kArrived, 6002, 6010}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_BOTTOM);
}

// Entry point when the current order changes. Only a loaded list returns early; a missing order, a
// C0506 error or a failed load all fall through to ClearList.
void OrderArrivalList::Refresh() {
    EnableForm(1);
    if (haveOrder()) {
        // The order's questions and notes are due again before the next new, deleted or stored
        // arrival.
        checked_ = false;
        const PurveyorSettings &s = *settings();
        RequestResult out;
        ServerWaitScope wait;
        // The reply stays in the shared C0506 record, where CheckOrder later reads the order's
        // permissions.
        RequestC0506::Instance()->Order(out, s.library, s.orderDocument, s.orderSequence);
        wait.End();
        if (out.error_code != 0) KeepAndShowRequestResult(this, out);
        else if (LoadList(0) == 1) return;
    }
    ClearList();
}

// Fills the list from C0514 and selects the arrival whose sequence is line, or the first row when
// line is 0 or not found. Returns 1 when the first page came, even if it holds no arrivals, and 0
// on failure; the callers then clear the pane.
int OrderArrivalList::LoadList(int32_t line) {
    const PurveyorSettings *s = settings();
    if (!s) return 0;
    RequestC0514 &request = *RequestC0514::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.List(out, s->library, s->orderDocument, s->orderSequence, 1);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return 0;
    }
    AListBox *list = List();
    if (!list) return 0;
    // Cleared only after the first page has come without error, so a failed request leaves the old
    // lines for the caller to deal with.
    list->ClearLines();
    setNumber(Item(kOrdered), request.Record().Msg().no_units);
    setNumber(Item(kArrived), request.Record().Msg().no_units_arrived);
    if (request.ArrivalLineCount() > 0) {
        list->SetCaptionLine(request.ArrivalLine(0));
        for (int32_t i = 1; i < request.ArrivalLineCount(); ++i) list->AddLine(request.ArrivalLine(i));
    }
    // The further pages: from the number of lines received, until a reply brings no line (the
    // keys' line numbers may have gaps or be out of order, so they do not say where to go on).
    while (list->Count() > 0) {
        // Positions sent to Server count from 1: with 20 lines in the list, the next request
        // starts at 21.
        const int before = list->Count();
        ServerWaitScope wait;
        request.List(out, s->library, s->orderDocument, s->orderSequence, before + 1);
        wait.End();
        // A reply with the caption alone ends the loop. Without this test the same position would
        // be asked for again and again, as the count no longer grows.
        if (out.error_code != 0 || request.ArrivalLineCount() <= 1) break;
        for (int32_t i = 1; i < request.ArrivalLineCount(); ++i) list->AddLine(request.ArrivalLine(i));
    }
    // -1 means no selection, for an empty list.
    int select = list->Count() > 0 ? 0 : -1;
    if (line != 0) {
        for (int i = 0; i < list->Count(); ++i) {
            std::string text;
            list->GetLineKey(&text, i);
            OrderArrivalKey key{};
            ArrivalLineKey::Parse(&key, text.c_str());
            if (key.arrival_sequence == line) {
                select = i;
                break;
            }
        }
    }
    if (select >= 0) list->SetSelection(select);
    // Called directly so that key_, the buttons and the form follow the new selection, also when
    // the list is empty.
    OnSelChange();
    return 1;
}

// Takes the key of the selected line into key_, which Delete and Print use later, and has the form
// load that arrival. Without a selected line the key is parsed from null.
void OrderArrivalList::OnSelChange() {
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    std::string text;
    if (list && selected >= 0 && selected < list->Count()) list->GetLineKey(&text, selected);
    ArrivalLineKey::Parse(&key_, text.empty() ? nullptr : text.c_str());
    UpdateButtons();
    if (form_) form_->SetRecord(key_.doc_number, key_.order_sequence, key_.arrival_sequence, 0, 0, "");
}

// New does not depend on a line; Delete and Print need a selected one, since they work with its
// key.
void OrderArrivalList::UpdateButtons() {
    AListBox *list = List();
    const bool line = list && list->Count() > 0 && list->Selection() >= 0;
    if (UiWindow *w = Item(kNew)) w->Enable(true);
    for (int id : {kDelete, kPrint})
        if (UiWindow *w = Item(id)) w->Enable(line);
}

// Asks the order's questions and shows its notes once per Refresh. Returns 1 when the caller may
// go on, 0 when the user declines or the order can't be read. Shared by New and Delete here and by
// Save in the form.
int OrderArrivalList::CheckOrder() {
    if (checked_) return 1;
    const C0506Message &order = RequestC0506::Instance()->Record().Msg();
    const char *question = nullptr;
    // One question at most: the status question hides the one about completed arrivals. Any answer
    // but 1 stops the action.
    if (order.status_permission[0] != 'Y') question = "OrderStatusCLS";
    else if (order.arrival_permission[0] == 'C') question = "ArrivalStatusComplete";
    if (question && ::ShowMessage(this, question, "") != 1) return 0;
    // The order is fetched with C0503 only when one of the two note settings is on.
    if (rushNote_ || libraryNote_) {
        const PurveyorSettings *s = settings();
        if (!s) return 0;
        RequestC0503 &request = *RequestC0503::Instance();
        RequestResult out;
        ServerWaitScope wait;
        request.Get(out, s->library, s->orderDocument, s->orderSequence);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            ClearList();
            return 0;
        }
        const C0503Message &m = request.Record().Msg();
        const std::string note = field(m.f114, sizeof m.f114);
        // The rush message comes first and replaces the library note. A rush order without a note
        // still gets a message; an order that is not rush shows its note only when the library
        // setting is on.
        if (rushNote_ && m.f126[0] == 'Y') {
            if (!note.empty()) ::ShowMessage(this, "ArrivalRushNote", "s", {note});
            else ::ShowMessage(this, "ArrivalRushNoNote", "");
        } else if (libraryNote_ && !note.empty()) {
            ::ShowMessage(this, "ArrivalLibraryNote", "s", {note});
        }
    }
    // Set only at the end, so after a refusal or an error the next attempt asks again.
    checked_ = true;
    return 1;
}

void OrderArrivalList::OnNew() {
    if (!PaneButtonUsable(Item(kNew))) return;
    if (CheckOrder() != 1) return;
    // The unit counts come from the C0514 record that LoadList filled, not from the text of the
    // read-only fields.
    const C0514Message &m = RequestC0514::Instance()->Record().Msg();
    // Zeros go in for the order's keys, because Save takes the document and sequence of a new
    // arrival from the settings. Once the form has started, the list is disabled so that a change
    // of selection can't replace the entry; ReselectLine enables it again.
    if (form_ && form_->StartNew(0, 0, 0, m.no_units, m.no_units_arrived, field(m.spare_flag, sizeof m.spare_flag)) == 1)
        EnableForm(0);
}

void OrderArrivalList::OnDelete() {
    if (!PaneButtonUsable(Item(kDelete))) return;
    if (CheckOrder() != 1) return;
    if (::ShowMessage(this, "DeleteConfirmation", "") != 1) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0515::Instance()->Delete(out, PaneLibrary(), key_.doc_number, key_.order_sequence, key_.arrival_sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    RefreshOrderTree();
    AListBox *list = List();
    // Read before LoadList, which clears the lines and selects the first one.
    const int was = list ? list->Selection() : 0;
    if (LoadList(0) != 1) {
        ClearList();
        return;
    }
    // Selects the line above the deleted one: index 3 gives 2, while 0 and 1 both give 0. LoadList
    // has already shown the first line, so OnSelChange must run again below for the form to match.
    if (list && list->Count() > 0) list->SetSelection(was - 1 > 0 ? was - 1 : 0);
    FocusPaneWindow(list);
    OnSelChange();
    SetOverviewText("", nullptr, 0);
}

void OrderArrivalList::OnPrint() {
    if (!PaneButtonUsable(Item(kPrint))) return;
    // The printout is chosen first because the choice travels with the request. Server answers
    // with a file name, which is then fetched and printed.
    const RequestPrintChoice choice = PrintChoiceOf(SelectPurveyorPrintout("ArrivalSlip"));
    RequestC0523 &request = *RequestC0523::Instance();
    const std::string lib = PaneLibrary();
    RequestResult out;
    ServerWaitScope wait;
    request.PrintSlip(out, lib, key_.doc_number, key_.order_sequence, key_.arrival_sequence, choice);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    FetchAndPrintPurveyor(lib, request.FileName());
}

void OrderArrivalList::ReselectLine(int32_t line) {
    EnableForm(1);
    ActivatePurveyorPaneRow(0);
    if (line == 0) {
        FocusPaneWindow(List());
        OnSelChange();
        return;
    }
    SetOverviewText("", nullptr, 0);
    if (LoadList(line) == 1) FocusPaneWindow(List());
    else ClearList();
}

void OrderArrivalList::ClearList() {
    if (AListBox *list = List()) list->ClearLines();
    for (int id : {kOrdered, kArrived})
        if (UiWindow *w = Item(id)) w->SetText("");
    ArrivalLineKey::Parse(&key_, nullptr);
    UpdateButtons();
    // Comes after UpdateButtons, which switches New on whether or not there is an order.
    EnableForm(0);
    if (form_) form_->ClearForm();
}

bool OrderArrivalList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew: OnNew(); return true;
        case kDelete: OnDelete(); return true;
        case kPrint: OnPrint(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- OrderArrivalExpand ----

OrderArrivalExpand::OrderArrivalExpand() : ABaseFormView("OrderArrivalExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    ControlTable &c = Controls();
    c.AddEdit(kUnits, 5);
    c.AddDateEdit(kShipment);
    c.AddDateEdit(kArrival);
    c.AddEdit(kNote, 60);
    c.AddCheck(kComplete);
    c.AddButton(IDOK);
    c.AddButton(IDCANCEL);
    // ShowAltText1 gives "Update" for a stored arrival and ShowAltText2 gives "Add" for a new one.
    SetAlternativeTexts(IDOK, "Update", "Add");
    // OK and Cancel form linked group 0, so EnableLinkedControls switches both together.
    LinkControls(0, IDOK, -1);
    LinkControls(0, IDCANCEL, -1);
}

void OrderArrivalExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {int(kTabs), int(kUnits), int(kShipment), int(kArrival), int(kNote), int(kComplete), int(IDOK),
                   int(IDCANCEL), 6007, 6016, 6027, 6044})
        SetControlState(id, 0);
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kUnits, BDLG_NONE))) e->SetInputType(2);
    ShowScreen(0);
    // The form starts empty and disabled until the list sends an arrival or starts a new one.
    ClearForm();
}

void OrderArrivalExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDOK), int(IDCANCEL)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    SetSlotData(kUnits, 0);
    SetSlotData(kShipment, 1);
    SetSlotData(kArrival, 2);
}

// Loads one stored arrival for correction. Returns 1 when it is shown; without a library, document
// or line, or on an error, the form is cleared and disabled and the result is 0.
int OrderArrivalExpand::SetRecord(int32_t document, int32_t sequence, int32_t line, int32_t ordered, int32_t arrived,
                                  const std::string &complete) {
    EnableForm(1);
    document_ = document;
    sequence_ = sequence;
    line_ = line;
    ordered_ = ordered;
    arrived_ = arrived;
    complete_ = complete;
    // Must be set before ShowRecord or ClearForm runs, because the mode decides whether the
    // complete box is visible.
    mode_ = kUpdate;
    const std::string lib = PaneLibrary();
    if (lib.empty() || document == 0 || line == 0) {
        ClearForm();
        return 0;
    }
    EnableLinkedControls(0);
    RequestResult out;
    ServerWaitScope wait;
    RequestC0515::Instance()->Get(out, lib, document, sequence, line);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearForm();
        return 0;
    }
    const C0515Message &m = RequestC0515::Instance()->Record().Msg();
    // Kept apart from the record, which Save resets before ReadForm needs the flag. Anything but
    // 'Y' counts as "N".
    storedComplete_ = m.complete[0] == 'Y' ? "Y" : "N";
    ShowModeCaption(1, nullptr);
    ShowRecord();
    ShowAltText1(IDOK);
    // Update and Cancel come on with the user's first change.
    ArmLinkedControls();
    return 1;
}

// Opens the form for a new arrival with preset values; nothing is sent to Server until Save.
// Returns 0, with the form cleared, when there is no library.
int OrderArrivalExpand::StartNew(int32_t document, int32_t sequence, int32_t line, int32_t ordered, int32_t arrived,
                                 const std::string &complete) {
    EnableForm(1);
    document_ = document;
    sequence_ = sequence;
    line_ = line;
    ordered_ = ordered;
    arrived_ = arrived;
    complete_ = complete;
    if (PaneLibrary().empty()) {
        ClearForm();
        return 0;
    }
    EnableLinkedControls(1);
    mode_ = kNewMode;
    ActivatePurveyorPaneRow(1);
    ShowModeCaption(2, "NewMode");
    FocusFirstControl();
    RequestC0515Record &record = RequestC0515::Instance()->Record();
    // Reset first, as the shared record still holds the arrival shown before; its note and
    // shipment date would otherwise appear in the new one.
    record.Reset();
    C0515Message &m = record.Msg();
    std::snprintf(m.arrival_date, sizeof m.arrival_date, "%08ld", ControlDates().TodayNumber());
    // Presets the units still open, with today as the arrival date. The user can change both.
    m.no_units_arrived = ArrivalDefaultUnits(ordered, arrived);
    std::snprintf(m.complete, sizeof m.complete, "%.1s", complete.c_str());
    ShowRecord();
    ShowAltText2(IDOK);
    return 1;
}

void OrderArrivalExpand::ShowRecord() {
    const C0515Message &m = RequestC0515::Instance()->Record().Msg();
    setNumber(Item(kUnits), m.no_units_arrived);
    if (auto *e = dynamic_cast<ADateEdit *>(GetControl(kShipment, BDLG_NONE))) e->SetDateValue(std::atol(m.shipment_date));
    if (auto *e = dynamic_cast<ADateEdit *>(GetControl(kArrival, BDLG_NONE))) e->SetDateValue(std::atol(m.arrival_date));
    if (UiWindow *w = Item(kNote)) w->SetText(field(m.arrival_note, sizeof m.arrival_note));
    UiWindow *box = Item(kComplete);
    if (!box) return;
    // A correction can't change the complete flag, so the box is hidden and ReadForm uses the
    // stored flag.
    if (mode_ == kUpdate) {
        box->Show(false);
        return;
    }
    box->Show(true);
    // For type "O" the box is disabled and unchecked whatever the record says, so a new arrival of
    // that type goes out with "N".
    const bool open = orderType() != "O";
    box->Enable(open);
    box->SetCheck(open && m.complete[0] == 'Y' ? 1 : 0);
}

// Copies the controls into the shared C0515 record. Fields without a control are left alone, so
// Save resets the record beforehand.
void OrderArrivalExpand::ReadForm() {
    C0515Message &m = RequestC0515::Instance()->Record().Msg();
    const std::string units = Item(kUnits) ? Item(kUnits)->Text() : "";
    // Only the first five characters count, and empty or non-numeric text gives 0.
    m.no_units_arrived = static_cast<int32_t>(std::atol(units.substr(0, 5).c_str()));
    long shipment = 0, arrival = 0;
    if (auto *e = dynamic_cast<ADateEdit *>(GetControl(kShipment, BDLG_NONE))) shipment = e->GetDateValue();
    if (auto *e = dynamic_cast<ADateEdit *>(GetControl(kArrival, BDLG_NONE))) arrival = e->GetDateValue();
    std::snprintf(m.shipment_date, sizeof m.shipment_date, "%08ld", shipment);
    std::snprintf(m.arrival_date, sizeof m.arrival_date, "%08ld", arrival);
    const std::string note = Item(kNote) ? Item(kNote)->Text() : "";
    std::snprintf(m.arrival_note, sizeof m.arrival_note, "%.60s", note.c_str());
    // The box is hidden while an arrival is corrected: the flag Server gave it goes back, so a
    // correction leaves the order's arrival state as Server had it.
    bool complete = Item(kComplete) && Item(kComplete)->Check() == 1;
    if (mode_ == kUpdate) complete = storedComplete_ == "Y";
    std::snprintf(m.complete, sizeof m.complete, "%s", complete ? "Y" : "N");
}

// Stores the form as a new arrival or a correction. Each early return leaves the user's entries in
// the controls, so the save can be repeated.
void OrderArrivalExpand::Save() {
    if (!PaneButtonUsable(Item(IDOK))) return;
    if (list_ && list_->CheckOrder() == 0) return;
    HideBubble();
    RequestC0515 &request = *RequestC0515::Instance();
    request.Record().Reset();
    ReadForm();
    const C0515Message &m = request.Record().Msg();
    if (mode_ == kNewMode) {
        // The questions show the total after this arrival and the ordered units: 8 arrived and 3
        // new of 10 ordered gives 11 and 10. One answer other than 1 ends the save before anything
        // is sent.
        const int32_t total = m.no_units_arrived + arrived_;
        for (const std::string &question :
             ArrivalUnitQuestions(orderType(), ordered_, arrived_, m.no_units_arrived, m.complete[0] == 'Y'))
            if (::ShowMessage(this, question, "d d", {static_cast<int>(total), static_cast<int>(ordered_)}) != 1)
                return;
    }
    const RequestPrintChoice choice = PrintChoiceOf(SelectPurveyorPrintout("ArrivalMessage"));
    const std::string lib = PaneLibrary();
    RequestResult out;
    ServerWaitScope wait;
    if (mode_ == kUpdate) {
        request.Record().Reset();
        ReadForm();
        // A correction goes to the keys that SetRecord kept, a new arrival to the current order in
        // the settings.
        request.Replace(out, lib, document_, sequence_, line_);
    } else {
        const PurveyorSettings *s = settings();
        request.New(out, lib, s ? s->orderDocument : 0, s ? s->orderSequence : 0, &choice);
    }
    wait.End();
    // Error 20 concerns one control: the text is shown at that control instead of in the general
    // error message, and the form stays open for correction.
    if (out.error_code == 20) {
        ShowRecord();
        GoPosition(out.error_control_id, ReplyErrorText(out));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    RefreshOrderTree();
    // The file name must be read before ReselectLine, because reloading the list fetches the
    // selected arrival into the same C0515 record.
    FetchAndPrintPurveyor(lib, field(request.Record().Msg().prtfile, sizeof request.Record().Msg().prtfile));
    // The line number of the reply makes the list select the arrival just stored.
    if (list_) list_->ReselectLine(request.Record().Msg().line_number);
}

void OrderArrivalExpand::OnCancelArrival() {
    if (!PaneButtonUsable(Item(IDCANCEL))) return;
    // Cancelling a correction reads the arrival from Server again, which drops the user's changes.
    // Cancelling a new arrival hands control back to the list, which enables itself and shows its
    // selected line.
    if (mode_ == kUpdate) SetRecord(document_, sequence_, line_, ordered_, arrived_, complete_);
    else if (list_) list_->ReselectLine(0);
}

// Empties the form through the shared record: it is reset first, then ShowRecord writes the blank
// values to the controls. The form is disabled last, and SetRecord or StartNew enables it again.
// The mode is left as it was.
void OrderArrivalExpand::ClearForm() {
    ShowModeCaption(0, nullptr);
    RequestC0515::Instance()->Record().Reset();
    storedComplete_ = "N";
    ShowRecord();
    ShowAltText1(IDOK);
    EnableForm(0);
}

bool OrderArrivalExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        if (id == IDOK) {
            Save();
            return true;
        }
        if (id == IDCANCEL) {
            OnCancelArrival();
            return true;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
