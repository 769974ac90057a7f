// The issue group list and the issue group form (issue_groups.h).
#include "apps/purveyor/serials/issue_groups.h"
#include "client/core/fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/control_setup.h"
#include "apps/purveyor/serials/serial_view_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/requests/serials/issue_requests.h"
#include "client/shared/key_parsers.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

using namespace serial_views;

// Longest sort code kept, in characters. It bounds both the value read from the settings file and
// the code taken from the combo.
constexpr int kSortWidth = 20;

// Callback that asks for the number of issues to arrive from a vendor. It is empty until
// SetGroupVendorArrival is called, and OnArrive tests it before ArriveByVendor uses it.
GroupVendorArrival g_vendor_arrival;

// A null pointer gives an empty string. Trailing blanks are cut, leading ones stay.
std::string Trimmed(const char *text) { return TrimmedEnd(text ? text : "", " "); }

// ---- The form's fields ----

enum class Kind { kEdit, kCode, kDate, kNumber };

// One row ties a check box and its edit control to a field of the C0307 record. The tab is 0 or 1,
// the width is in characters without the terminator, and a row with a table gets an expand edit.
// The text accessor is null for kNumber, whose value is the integer hol_doc_number.
struct GroupField {
    int box;
    int edit;
    int tab;
    Kind kind;
    int width;
    const char *table;
    int position;
    const char *ref;  // the item field, the name of its change flag
    char *(*text)(C0307Message &);
};

using M = C0307Message;
using GE = GroupListExpand;

// This table drives the creation, tab placement, filling, reading and change flags of the form's
// fields. For example, a change in edit 7404 ticks box 7424, is copied to fa82 and sets the flag
// of A82 to Y. A new row needs a record buffer of at least width + 1 bytes, because ReadForm
// writes that many.
const GroupField kFields[] = {
    {GE::kIssueDateBox, GE::kIssueDate, 0, Kind::kDate, 8, nullptr, 1, "A72", [](M &m) { return m.fa72; }},
    {GE::kHolLinkBox, GE::kHolLink, 0, Kind::kNumber, 9, "HOL-LINK", 2, "HOL$L", nullptr},
    {GE::kItemStatusBox, GE::kItemStatus, 0, Kind::kCode, 2, "ITEM-STATUS", 5, "A95", [](M &m) { return m.fa95; }},
    {GE::kProcStatusBox, GE::kProcStatus, 0, Kind::kCode, 2, "ITEM-PROCESS_STATUS", 6, "A97",
     [](M &m) { return m.fa97; }},
    {GE::kPagesBox, GE::kPages, 0, Kind::kEdit, 100, nullptr, 8, "A71", [](M &m) { return m.fa71; }},
    {GE::kNoteBox, GE::kNote, 0, Kind::kEdit, 100, nullptr, 9, "A98$c", [](M &m) { return m.fa98_c; }},
    {7424, 7404, 1, Kind::kEdit, 20, nullptr, 10, "A82", [](M &m) { return m.fa82; }},
    {7425, 7403, 1, Kind::kEdit, 20, nullptr, 11, "A70", [](M &m) { return m.fa70; }},
    {7426, 7402, 1, Kind::kEdit, 20, nullptr, 12, "A84", [](M &m) { return m.fa84; }},
    {7427, 7401, 1, Kind::kEdit, 20, nullptr, 13, "A75$d", [](M &m) { return m.fa75_d; }},
    {7428, 7400, 1, Kind::kEdit, 20, nullptr, 14, "A75$e", [](M &m) { return m.fa75_e; }},
    {7429, 7399, 1, Kind::kEdit, 20, nullptr, 15, "A75$f", [](M &m) { return m.fa75_f; }},
    {7430, 7397, 1, Kind::kEdit, 20, nullptr, 16, "A75$g", [](M &m) { return m.fa75_g; }},
    {7431, 7395, 1, Kind::kEdit, 20, nullptr, 17, "A75$h", [](M &m) { return m.fa75_h; }},
    {7432, 7394, 1, Kind::kEdit, 20, nullptr, 18, "A85", [](M &m) { return m.fa85; }},
    {7433, 7393, 1, Kind::kEdit, 20, nullptr, 19, "A76$j", [](M &m) { return m.fa76_j; }},
    {7434, 7392, 1, Kind::kEdit, 20, nullptr, 20, "A76$k", [](M &m) { return m.fa76_k; }},
    {7435, 7391, 1, Kind::kEdit, 20, nullptr, 21, "A76$l", [](M &m) { return m.fa76_l; }},
    {7436, 7396, 1, Kind::kEdit, 20, nullptr, 22, "A76$m", [](M &m) { return m.fa76_m; }},
    {7437, 7398, 1, Kind::kEdit, 30, nullptr, 23, "A40", [](M &m) { return m.fa40; }},
    {GE::kTextBox, GE::kText, 1, Kind::kEdit, 200, nullptr, 30, "125", [](M &m) { return m.f125; }},
};

// The form and DeleteGroups share this one request object and its record. What a Start method puts
// in the record is still there when OnOK sends it, so nothing may reset the record in between.
RequestC0307 &Group() { return *RequestC0307::Instance(); }
C0307Message &GroupRecord() { return RequestC0307::Instance()->Record().Msg(); }

}  // namespace

void SetGroupVendorArrival(GroupVendorArrival arrival) { g_vendor_arrival = std::move(arrival); }

// Turns a list line's key text into its named parts. The first item number becomes the expected
// count and the second the arrived count, on which the button states and the arrival loops rely.
IssueGroupKey IssueGroupKey::Parse(const char *key) {
    GroupKey k;
    ParseGroupKey(&k, key);
    IssueGroupKey out;
    out.document = k.doc_number;
    out.sequence = k.item_sequence;
    out.text = k.marker;
    out.expected = k.item_number;
    out.arrived = k.item_number_2;
    out.code = k.text_1;
    out.vendor_sub = k.text_2;
    out.vendor = k.vendor_code;
    return out;
}

// ---- GroupList ----

GroupList::GroupList() : ABaseFormView("GroupList", kTemplate) {
    // Each tab has its own request, so the two lists do not share their loaded pages.
    requests_[0] = std::make_unique<RequestC0302>();
    requests_[1] = std::make_unique<RequestC0302>();
    AddScreenTabCtrl(kTabs, 2);
    AddControl(kListAll, std::make_unique<AListBox>(this, kListAll), BDLG_ALISTBOX);
    AddControl(kListSub, std::make_unique<AListBox>(this, kListSub), BDLG_ALISTBOX);
    for (int id : {kArrive, kUnarrive, kMerge, kDelete, kAdd, kDuplicate}) Controls().AddButton(id);
    Controls().AddStatic(kSortLabel, 0);
    Controls().AddExpandCombo(kSortType, nullptr, "SERIAL-GRP-SORT-TYPE", nullptr, 1, 0);
    // One byte more than kSortWidth, for the terminator. The sort type is SERIAL when the setting
    // is absent.
    char value[kSortWidth + 1] = {};
    ReadProgramZadIviSetting(kSection, "GroupSortType", "SERIAL", value, kSortWidth, 0, false);
    sort_type_ = value;
}

// Saves the sort type for the next start, then takes the requests away from the lists. The lists
// hold plain pointers to them and must let go before requests_ is destroyed.
GroupList::~GroupList() {
    WriteProgramZadIviSetting(kSection, "GroupSortType", sort_type_.c_str());
    for (int id : {kListAll, kListSub})
        if (AListBox *list = GetAListBox(id)) list->SetLineSource(nullptr);
}

AListBox *GroupList::ActiveList() { return GetAListBox(tab_ == 0 ? kListAll : kListSub); }

void GroupList::OnInitialUpdate() {
    const bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    // The set-up below is done once. Later calls get no further than the base class.
    if (!first) return;
    // The second argument is the tab a control belongs to: the full list and the sort controls to
    // tab 0, the other list to tab 1.
    for (int id : {kListAll, kSortLabel, kSortType}) SetControlState(id, 0);
    SetControlState(kListSub, 1);
    if (AListBox *list = GetAListBox(kListAll)) list->SetLineSource(requests_[0].get());
    if (AListBox *list = GetAListBox(kListSub)) list->SetLineSource(requests_[1].get());
    tab_ = FirstScreen() == 1 ? 1 : 0;
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // If the wanted tab is already current it is shown directly. Otherwise the tab control is
        // told to change.
        if (tabs->CurrentTab() == tab_) ShowScreen(tab_);
        else tabs->SelectTab(tab_);
    }
}

void GroupList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kListAll, kListSub}) r.AddToResizer(this, id, 15);
    r.AddToResizer(this, kSortLabel, 11);
    r.AddToResizer(this, kSortType, 10);
    for (int id : {kArrive, kUnarrive, kMerge, kDelete, kAdd, kDuplicate}) r.AddToResizer(this, id, 6);
}

// Loading needs settings, a library and a positive document number. Callers that pass this test
// can use the settings pointer without testing it again.
bool GroupList::HasTitle() const {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s && !s->library.empty() && s->serialDocument > 0;
}

// Fetches a page of the active tab's groups, positioned on the given sequence. Returns 0, the
// server's error after showing it, or -1 without settings. The list box is not updated here, so
// callers go on to ShowGroups when the result is 0.
int GroupList::LoadGroups(int32_t position) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return -1;
    RequestC0302 &request = Request();
    request.SetParams(s->library, sort_type_, ModeWord(), s->serialDocument, position);
    RequestResult out = Waiting([&](RequestResult &o) { request.FetchPage(o, 0, 0); });
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    return out.error_code;
}

// Puts the fetched lines in the list and selects the request's current line. The closing
// OnSelChange then updates key_, the buttons and the form, so a reload of the list also reloads
// the form.
void GroupList::ShowGroups() {
    AListBox *list = ActiveList();
    if (!list) return;
    RequestC0302 &request = Request();
    list->AttachLineSource(&request);
    if (request.first_line && *request.first_line) list->SetCaptionLine(request.first_line);
    const int line = request.CurrentLine() - 1;
    list->SetSelection(line >= 0 && line < list->Count() ? line : -1);
    OnSelChange();
}

// Keys come in list order. The arrival loops take the first open one as the place to return to,
// and a merge keeps the last one.
std::vector<IssueGroupKey> GroupList::SelectedKeys() {
    std::vector<IssueGroupKey> keys;
    AListBox *list = ActiveList();
    for (int i = 0; list && i < list->Count(); ++i) {
        if (!list->IsSelected(i)) continue;
        // A selected line may not have its row loaded yet. The rows around it are fetched first,
        // otherwise there would be no key to parse.
        if (list->IsEmptyLine(i)) list->FetchRowsAround(i);
        std::string text;
        list->GetLineKey(&text, i);
        keys.push_back(IssueGroupKey::Parse(text.c_str()));
    }
    return keys;
}

// key_ holds a group only while exactly one line is selected. With none or several it is empty,
// and ShowGroup then clears the form because the document is 0.
void GroupList::OnSelChange() {
    AListBox *list = ActiveList();
    std::vector<int> selected;
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->IsSelected(i)) selected.push_back(i);
    if (selected.size() == 1) {
        // A line without its row has no key yet. key_ is emptied, and the buttons and the form are
        // left as they are.
        if (list->IsEmptyLine(selected[0])) {
            key_ = {};
            return;
        }
        std::string text;
        list->GetLineKey(&text, selected[0]);
        key_ = IssueGroupKey::Parse(text.c_str());
    } else {
        key_ = {};
    }
    UpdateButtons();
    if (expand_) expand_->ShowGroup(key_);
}

// Enables the buttons from the counts in the selected keys. Add does not depend on the selection.
void GroupList::UpdateButtons() {
    auto enable = [this](int id, bool on) {
        if (UiWindow *w = Item(id)) w->Enable(on);
    };
    enable(kAdd, true);
    AListBox *list = ActiveList();
    std::vector<IssueGroupKey> keys;
    for (int i = 0; list && i < list->Count(); ++i) {
        if (!list->IsSelected(i)) continue;
        std::string text;
        list->GetLineKey(&text, i);
        keys.push_back(IssueGroupKey::Parse(text.c_str()));
    }
    if (keys.empty()) {
        for (int id : {kDuplicate, kDelete, kArrive, kUnarrive, kMerge}) enable(id, false);
        return;
    }
    enable(kDelete, true);
    if (keys.size() == 1) {
        enable(kDuplicate, true);
        enable(kMerge, false);
        // With 5 expected and 3 arrived, both Arrive and Unarrive are on. With 5 of 5 just
        // Unarrive is on, with 0 of 5 just Arrive.
        enable(kArrive, keys[0].expected != keys[0].arrived);
        enable(kUnarrive, keys[0].arrived != 0);
        return;
    }
    // For several groups one suitable group is enough for Arrive or Unarrive, since the commands
    // skip the others. Merge is stricter: a single started group in the selection turns it off.
    bool open = false, started = false;
    for (const IssueGroupKey &k : keys) {
        open = open || k.Open();
        started = started || k.Started();
    }
    enable(kDuplicate, false);
    enable(kArrive, open);
    enable(kUnarrive, started);
    enable(kMerge, open && !started);
}

void GroupList::OnSortTypeChange() {
    if (!HasTitle()) return;
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) {
        std::string code;
        combo->GetSelectedText(&code);
        sort_type_ = code.substr(0, kSortWidth);
    }
    // The list is reloaded in the new order but positioned on the group that was selected.
    if (LoadGroups(key_.sequence) == 0) ShowGroups();
}

// The lines are cleared once shown. When the log is switched off they stay in log_ until the next
// command empties it.
void GroupList::ShowLog(bool on) {
    if (on && !log_.empty()) {
        ShowSerialArriveLog(this, log_);
        log_.clear();
    }
}

// ---- Arrive ----

void GroupList::OnArrive() {
    if (!Usable(Item(kArrive))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    const std::string library = s->library;
    SelectPrintout("ItemArrival");
    // The arrival check runs before the selection is read or the log cleared, as its answer
    // decides which of the two arrival paths is taken.
    RequestC0309 &check = *RequestC0309::Instance();
    // A failing CHECK-FLAG ends the command without a word.
    RequestResult flag = Waiting([&](RequestResult &o) { check.CheckFlag(o, library); });
    if (flag.error_code != 0) return;
    const std::vector<IssueGroupKey> keys = SelectedKeys();
    log_.clear();
    // Arrival by vendor needs both the server's flag and the second tab. In the other cases the
    // issues go one by one through the arrival form.
    if (check.VendorArrivalFlag() == 'Y' && tab_ == 1) {
        if (!g_vendor_arrival) {
            std::fprintf(stderr, "purveyor: VendorArrival is not there\n");
            return;
        }
        ArriveByVendor(keys, library);
    } else {
        ArriveThroughForm(keys, library);
    }
}

// Arrives issues without a form. For each open group the user confirms a count, the server lists
// the item sequences, and that many of them are arrived one call at a time.
void GroupList::ArriveByVendor(const std::vector<IssueGroupKey> &keys, const std::string &library) {
    RequestC0306 &group = *RequestC0306::Instance();
    RequestC0309 &check = *RequestC0309::Instance();
    const RequestPrintParams print = SelectPrintout("ItemArrival");
    bool first_call = true;
    int32_t first_sequence = 0;
    for (const IssueGroupKey &k : keys) {
        if (k.arrived == k.expected) continue;
        // Remembers the first group that was really worked on, so that the reloaded list can be
        // positioned there.
        if (first_sequence == 0) first_sequence = k.sequence;
        // The callback is offered the number still open and may change it through the pointer: 5
        // expected and 3 arrived offers 2.
        int count = int(k.expected - k.arrived);
        // Cancel ends the whole command at once: no reload, no printing.
        if (!g_vendor_arrival(this, k.vendor, k.vendor_sub, &count)) return;
        RequestResult out = Waiting([&](RequestResult &o) { group.Keys(o, library, k.text, k.document, k.sequence, "U"); });
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        // Bounded by the keys as well as the count. A count of 4 with 2 keys returned makes 2
        // calls.
        for (int j = 0; j < count && j < group.KeyCount(); ++j) {
            const int32_t item = group.Key(j);
            RequestResult one = Waiting([&](RequestResult &o) { check.Auto(o, library, k.document, item, print, first_call); });
            // The flag is true for the first issue of the whole command, not of each group, and
            // drops even if that first call failed.
            first_call = false;
            // A failed issue is shown and the loop goes on with the next. A failure to list a
            // group's keys, above, ends the command instead, without the log or the reload.
            if (one.error_code != 0) {
                KeepAndShowRequestResult(this, one);
                continue;
            }
            FetchAndPrint(library, check.PrintFile());
            for (int32_t i = 0; i < check.RowCount(); ++i)
                if (const char *row = check.Row(i)) log_.push_back(row);
        }
    }
    const PurveyorSettings *s = CurrentPurveyorSettings();
    ShowLog(s && s->logOnArrival);
    FinishArrival(library, first_sequence);
}

// Common end of both arrival paths: prints the group request's file, prints labels if the setting
// asks for them, and reloads the list.
void GroupList::FinishArrival(const std::string &library, int32_t first_sequence) {
    RequestC0306 &group = *RequestC0306::Instance();
    FetchAndPrint(library, group.PrintFile());
    // Room for one letter and the terminator. Labels are printed for Y, and the default is N.
    char label[2] = "N";
    ReadProgramSetting(kSection, "ArrivePrintLabel", "N", label, sizeof label, 0, false);
    if (label[0] == 'Y') {
        const RequestPrintParams labels = SelectPrintout("ItemLabel");
        RequestResult out = Waiting([&](RequestResult &o) { group.Labels(o, library, key_.text, key_.document, key_.sequence, labels); });
        // Messages from the server are shown on success too, apart from the error handling that
        // follows.
        ShowServerMessages(this, out);
        if (out.error_code != 0) KeepAndShowRequestResult(this, out);
        else FetchAndPrint(library, group.PrintFile());
    }
    if (LoadGroups(first_sequence) == 0) ShowGroups();
}

// Collects the item sequences of all open groups in one table and lets the dialog walk through
// them. Returns false if a key request failed or the limit was passed, and in both cases no dialog
// opens.
bool GroupList::ArriveThroughForm(const std::vector<IssueGroupKey> &keys, const std::string &library) {
    RequestC0306 &group = *RequestC0306::Instance();
    // The dialog's constructor expects exactly this shape: kMaxKeys entries, filled from the
    // start, the rest zero.
    std::vector<int32_t> table(size_t(kMaxKeys), 0);
    size_t used = 0;
    bool too_many = false;
    int32_t first_sequence = 0, document = 0;
    for (const IssueGroupKey &k : keys) {
        // Set before complete groups are skipped, so it is filled even if the last group has
        // nothing left to arrive. The dialog takes a single document for the whole table.
        document = k.document;
        if (k.arrived == k.expected) continue;
        if (first_sequence == 0) first_sequence = k.sequence;
        RequestResult out = Waiting([&](RequestResult &o) { group.Keys(o, library, k.text, k.document, k.sequence, "U"); });
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return false;
        }
        for (int32_t j = 0; j < group.KeyCount(); ++j) {
            // Exactly 5000 keys still fit. The 5001st sets the flag, and the break leaves just the
            // inner loop, so the remaining groups are still asked for their keys before the
            // refusal.
            if (used == table.size()) {
                too_many = true;
                break;
            }
            table[used++] = group.Key(j);
        }
    }
    // The dialog walks at most 5000 issues: more opens nothing rather than a part of them.
    if (too_many) {
        ShowMessage(this, "TooManyIssuesToArrive", "d", {kMaxKeys});
        return false;
    }
    {
        // The inner block destroys the dialog, and with it the hosted form, before the printing
        // and the reload start.
        CheckInArrivalDlg dialog(table.data(), document, this);
        // The result is not looked at. Some issues may have arrived before a Cancel, so the list
        // is reloaded either way.
        dialog.DoModal(this);
    }
    FinishArrival(library, first_sequence);
    return true;
}

// ---- Unarrive, Delete, Merge ----

void GroupList::OnUnarrive() {
    if (!Usable(Item(kUnarrive))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    RequestC0306 &group = *RequestC0306::Instance();
    bool first_call = true;
    int32_t first_sequence = 0;
    log_.clear();
    for (const IssueGroupKey &k : SelectedKeys()) {
        // Groups with nothing arrived are skipped. A mixed selection is therefore allowed, as in
        // UpdateButtons.
        if (k.arrived == 0) continue;
        if (first_sequence == 0) first_sequence = k.sequence;
        RequestResult out = Waiting([&](RequestResult &o) {
            group.Unarrive(o, s->library, k.text, k.document, k.sequence, first_call);
        });
        // Tells the server which call starts the command. It is cleared after the first call,
        // whether or not that call succeeded.
        first_call = false;
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            // One failing group does not stop the others, but its log rows are not collected.
            continue;
        }
        for (int32_t i = 0; i < group.RowCount(); ++i)
            if (const char *row = group.Row(i)) log_.push_back(row);
    }
    ShowLog(s->logOnArrival);
    if (LoadGroups(first_sequence) == 0) ShowGroups();
}

// Deletes the given groups one by one and shows the log if logOnDelete is set. It does not reload
// the list: OnDelete and DeleteMergedGroups do that, each with its own position.
void GroupList::DeleteGroups(const std::vector<IssueGroupKey> &keys) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    RequestC0307 &request = Group();
    bool first_call = true;
    log_.clear();
    for (const IssueGroupKey &k : keys) {
        // The list's grouping word travels in the group field.
        RequestResult out = Waiting([&](RequestResult &o) {
            request.Delete(o, s->library, ModeWord(), k.document, k.sequence, first_call);
        });
        first_call = false;
        // After an error the loop does not skip ahead. Rows the request holds are still added to
        // the log, unlike in OnUnarrive.
        if (out.error_code != 0) KeepAndShowRequestResult(this, out);
        for (int32_t i = 0; i < request.RowCount(); ++i)
            if (const char *row = request.Row(i)) log_.push_back(row);
    }
    ShowLog(s->logOnDelete);
}

void GroupList::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    // Only a Yes goes on.
    if (ShowMessage(this, "DeleteGroupItemConfirm", "") != 1) return;
    DeleteGroups(SelectedKeys());
    // The selected groups may be gone, so the reload asks for no particular position.
    if (LoadGroups(0) == 0) ShowGroups();
    SetOverviewText("", nullptr, 1);
}

// Second half of a merge, called by the form once the kept group has been written. It goes back to
// the list row, enables the list and deletes the other selected groups.
void GroupList::DeleteMergedGroups() {
    ActivateRow(*this, 0);
    EnableForm(1);
    std::vector<IssueGroupKey> keys = SelectedKeys();
    // The last selected key is the kept group, the same one OnMerge chose with keys.back(). With
    // groups 4, 7 and 9 selected, 9 stays and 4 and 7 are deleted. The selection must therefore
    // not change between the two steps.
    if (!keys.empty()) keys.pop_back();
    DeleteGroups(keys);
    if (LoadGroups(key_.sequence) == 0) ShowGroups();
    SetOverviewText("", nullptr, 1);
}

void GroupList::OnMerge() {
    if (!Usable(Item(kMerge))) return;
    std::vector<IssueGroupKey> keys = SelectedKeys();
    if (keys.empty()) return;
    // From here key_ names the kept group although several lines are selected. The reload after
    // the merge uses it as the position.
    key_ = keys.back();
    // The list is disabled while the form is open for the merge, which also keeps the selection as
    // it was. If the form could not start, the list stays usable.
    if (expand_ && expand_->StartMerge(key_)) EnableForm(0);
}

void GroupList::OnAdd() {
    if (!Usable(Item(kAdd))) return;
    std::string sub_libraries;
    // On the second tab the user first picks the sub-libraries, and anything but OK ends the
    // command. On the first tab the text stays empty.
    if (tab_ == 1) {
        CheckInSetup setup(this, &sub_libraries);
        if (setup.DoModal(this) != IDOK) return;
        // The same limit of 1000 characters that ControlSetup puts on the stored filter.
        if (sub_libraries.size() > 1000) sub_libraries.resize(1000);
    }
    if (expand_ && expand_->StartAdd(key_, sub_libraries, "")) EnableForm(0);
}

void GroupList::OnDuplicate() {
    if (!Usable(Item(kDuplicate))) return;
    if (expand_ && expand_->StartDuplicate(key_)) EnableForm(0);
}

// ---- Loading and the frame's calls ----

void GroupList::ReloadAfterChange(int32_t sequence) {
    // Hands over two ways to go on: reading the current selection again, or loading the list at
    // the given sequence. The form passes -1 after a Cancel and the group's sequence after an
    // update.
    BackToList(*this, ActiveList(), sequence, [this] { OnSelChange(); }, [this, sequence] {
        if (LoadGroups(sequence) == 0) ShowGroups();
    });
}

// Empties both lists, the key and the issue group form, and disables the pane. Used when there is
// no title to show.
void GroupList::Clear() {
    ClearListsAndSort(*this, {kListAll, kListSub}, kSortType, library_);
    key_ = {};
    EnableForm(0);
    if (expand_) expand_->ClearForm();
}

void GroupList::Refresh() {
    EnableForm(1);
    if (!HasTitle()) {
        Clear();
        return;
    }
    // The sort combo is brought in line with the current library before loading, because
    // LoadGroups sends sort_type_.
    FollowSortLibrary(*this, kSortType, library_, sort_type_);
    // HasTitle has already proved the settings present. The list opens on the issue the settings
    // name as current.
    if (LoadGroups(CurrentPurveyorSettings()->serialItem) == 0) ShowGroups();
}

// Switching tabs reloads that tab's list at the group selected before. Returns 1 when the list was
// loaded, 0 for tab -1, without a title or after an error.
int GroupList::OnShowScreen(int tab) {
    if (tab == -1) return 0;
    tab_ = tab == 1 ? 1 : 0;
    if (!HasTitle()) {
        Clear();
        return 0;
    }
    if (LoadGroups(key_.sequence) != 0) return 0;
    ShowGroups();
    return 1;
}

int64_t GroupList::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // The base class handles the tab change first and its result is dropped. The answer to the
        // sender is whether the list was loaded.
        ABaseFormView::OnMessage(event);
        return OnShowScreen(int(event.wparam));
    }
    return ABaseFormView::OnMessage(event);
}

bool GroupList::OnCommand(int id, int code) {
    if ((id == kListAll || id == kListSub) && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kSortType && code == UI_CBN_SELCHANGE) {
        OnSortTypeChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kArrive: OnArrive(); return true;
        case kUnarrive: OnUnarrive(); return true;
        case kMerge: OnMerge(); return true;
        case kDelete: OnDelete(); return true;
        case kAdd: OnAdd(); return true;
        case kDuplicate: OnDuplicate(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- GroupListExpand ----

GroupListExpand::GroupListExpand() : ABaseFormView("GroupListExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 2);
    // The kind of edit follows from the row: a date edit for kDate, an expand edit if a code table
    // is named, otherwise a plain edit of the given width.
    for (const GroupField &f : kFields) {
        Controls().AddCheck(f.box);
        if (f.kind == Kind::kDate) Controls().AddDateEdit(f.edit);
        else if (f.table) Controls().AddExpandEdit(f.edit, "", f.width, 1011, f.table, nullptr, 0);
        else Controls().AddEdit(f.edit, f.width);
    }
    for (int id : {kPrev, kNext, kOk, kCancel}) Controls().AddButton(id);
    Controls().AddStatic(kCaption, 0);
    // Couples the fields with OK and Cancel, so the Start methods and ShowGroup can switch both
    // buttons together.
    LinkControls(1, kOk, kCancel);
    // The first text is used for showing and merging, the second for a new or duplicated group.
    SetAlternativeTexts(kOk, "Update", "Add");
}

// Returns 0 for a control that is not one of the form's edits. OnEdited relies on this to ignore
// other controls.
int GroupListExpand::BoxOf(int edit) {
    for (const GroupField &f : kFields)
        if (f.edit == edit) return f.box;
    return 0;
}

void GroupListExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 7);
    for (int id : {kOk, kCancel}) r.AddToResizer(this, id, 6);
    for (const GroupField &f : kFields) SetSlotData(f.edit, f.position);
}

void GroupListExpand::OnInitialUpdate() {
    const bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (const GroupField &f : kFields) {
        SetControlState(f.box, f.tab);
        SetControlState(f.edit, f.tab);
    }
    for (int id : {kPrev, kNext, kCaption, kOk, kCancel}) SetControlState(id, -2);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        const int screen = FirstScreen() == 1 ? 1 : 0;
        if (tabs->CurrentTab() == screen) ShowScreen(screen);
        else tabs->SelectTab(screen);
    }
    ShowModeCaption(0, nullptr);
    if (UiWindow *w = Item(kCaption)) w->SetText("");
}

std::string GroupListExpand::Library() const {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

// A missing box counts as unchecked, so its field is not flagged for writing.
int GroupListExpand::Check(int box) {
    UiWindow *w = Item(box);
    return w ? w->Check() : kUnchecked;
}

void GroupListExpand::SetCheck(int box, int state) {
    if (UiWindow *w = Item(box)) w->SetCheck(state);
}

// A request for checked becomes indeterminate here, the state that marks fields which are always
// written in a new or duplicated group.
void GroupListExpand::SetTabChecks(int tab, int state) {
    for (const GroupField &f : kFields)
        if (f.tab == tab) SetCheck(f.box, state == kChecked ? kIndeterminate : state);
}

void GroupListExpand::SetAllChecks(int state) {
    for (const GroupField &f : kFields) SetCheck(f.box, state);
}

// Copies the shared record into the controls. filling_ is up meanwhile, because setting a text can
// report a change and OnEdited would then tick the box as if the user had typed.
void GroupListExpand::FillForm() {
    filling_ = true;
    C0307Message &m = GroupRecord();
    for (const GroupField &f : kFields) {
        UiWindow *w = GetControl(f.edit, BDLG_NONE);
        if (!w) continue;
        if (f.kind == Kind::kDate) {
            if (auto *d = dynamic_cast<ADateEdit *>(w)) d->SetDateValue(DateNumber(f.text(m)));
        } else if (f.kind == Kind::kNumber) {
            // A number of 0 or less is shown as an empty field, and ReadForm turns an empty field
            // back into 0.
            w->SetText(m.hol_doc_number > 0 ? std::to_string(m.hol_doc_number) : "");
        } else {
            w->SetText(Trimmed(f.text(m)));
        }
    }
    filling_ = false;
}

// Copies the controls into the record and then sets the change flags. The values of all fields are
// copied, ticked or not, and the flags mark the ones to be changed.
void GroupListExpand::ReadForm() {
    RequestC0307 &request = Group();
    C0307Message &m = GroupRecord();
    for (const GroupField &f : kFields) {
        UiWindow *w = GetControl(f.edit, BDLG_NONE);
        if (!w) continue;
        if (f.kind == Kind::kDate) {
            auto *d = dynamic_cast<ADateEdit *>(w);
            const long v = d ? d->GetDateValue() : 0;
            // The date is stored as digits without separators, at most 8 plus the terminator. No
            // date gives an empty text.
            std::snprintf(f.text(m), 9, "%s", v > 0 ? std::to_string(v).c_str() : "");
        } else if (f.kind == Kind::kNumber) {
            // Nine digits at most, so the value fits in 32 bits. Text that does not start with a
            // number gives 0.
            const long v = std::strtol(w->Text().substr(0, 9).c_str(), nullptr, 10);
            m.hol_doc_number = v > 0 ? int32_t(v) : 0;
        } else {
            auto *edit = dynamic_cast<VembaEdit *>(w);
            const std::string value = (edit ? edit->Value() : w->Text()).substr(0, size_t(f.width));
            // The value is cut to the field's width and the size includes the terminator, so the
            // record's buffer must hold width + 1 bytes.
            std::snprintf(f.text(m), size_t(f.width) + 1, "%s", value.c_str());
        }
    }
    // Every flag "N", then "Y" for the fields whose box is not unchecked; the fields the form
    // does not show keep "N".
    const CodecDesc &d = request.Record().Desc();
    // Flags left from an earlier send are cleared first. Without this a field changed for one
    // group would be written again for the next.
    for (int32_t i = 0; i < d.nfix; ++i)
        if (d.fix[i].ref)
            if (char *flag = request.ChangeFlag(d.fix[i].ref)) std::strcpy(flag, "N");
    // The flag of the number the form does not show, and the second of the last four fields.
    std::strcpy(m.spare_41, "N");
    std::strcpy(m.spare_47, "N");
    // Indeterminate counts as ticked. A new group, where all boxes are indeterminate, therefore
    // sends Y for each field in the table.
    for (const GroupField &f : kFields)
        if (Check(f.box) != kUnchecked)
            if (char *flag = request.ChangeFlag(f.ref)) std::strcpy(flag, "Y");
}

void GroupListExpand::SetHolLinkTexts() {
    char doc[16];
    // The document number is padded to nine digits: 1234 becomes 000001234.
    std::snprintf(doc, sizeof doc, "%09d", key_.document);
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kHolLink, BDLG_NONE))) e->SetExpandTexts(doc, "");
}

void GroupListExpand::ShowNavigation(bool on) {
    for (int id : {kPrev, kNext, kCaption})
        if (UiWindow *w = Item(id)) w->Show(on);
}

// Enables the two buttons by the position within the group and writes the caption. For the first
// of 3 issues Prev is off, Next is on, and the caption gets the numbers 1 and 3.
void GroupListExpand::UpdatePrevNext() {
    UiWindow *prev = Item(kPrev), *next = Item(kNext);
    const int n = int(items_.size());
    // With fewer than two issues, or the index -1 that ClearForm leaves, there is nowhere to go.
    if (n < 2 || index_ < 0) {
        if (prev) prev->Enable(false);
        if (next) next->Enable(false);
    } else {
        if (prev) prev->Enable(index_ > 0);
        if (next) next->Enable(index_ < n - 1);
    }
    if (UiWindow *caption = Item(kCaption)) {
        std::string text;
        if (TextResources *texts = CurrentTextResources()) {
            const std::string format = texts->GetWindowText(Name(), "Static", "d d");
            // If the text cannot be formatted the caption is blank, so half-made text is not
            // shown.
            if (!FormatArguments(format, {index_ + 1, n}, &text)) text.clear();
        }
        caption->SetText(text);
    }
}

void GroupListExpand::SelectFirstTab() {
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // Kept for OnCancel, which returns to this tab.
        remembered_tab_ = tabs->CurrentTab();
        if (tabs->CurrentTab() != 0) tabs->SelectTab(0);
    }
}

// Shows a group for viewing and editing. The server first gives the item sequences of the group,
// then the record of the first one is loaded. Prev and Next walk the same sequences through Step.
bool GroupListExpand::ShowGroup(const IssueGroupKey &key) {
    EnableForm(1);
    key_ = key;
    const std::string library = Library();
    if (library.empty() || key.document == 0) {
        ClearForm();
        return false;
    }
    DisableLinkedControls();
    RequestC0306 &group = *RequestC0306::Instance();
    // The last argument is empty here, while the arrival commands pass U in the same place.
    RequestResult out = Waiting([&](RequestResult &o) { group.Keys(o, library, key.text, key.document, key.sequence, ""); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    items_.clear();
    for (int32_t i = 0; i < group.KeyCount(); ++i) items_.push_back(group.Key(i));
    index_ = 0;
    // A group without issues asks with sequence 0.
    const int32_t first = items_.empty() ? 0 : items_[0];
    out = Waiting([&](RequestResult &o) { Group().Get(o, library, key.text, key.document, first); });
    if (out.error_code != 0) {
        ClearForm();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    ShowNavigation(true);
    mode_ = 1;
    ShowModeCaption(1, nullptr);
    SetHolLinkTexts();
    ShowAltText1(kOk);
    FillForm();
    // Unticked after filling, so that nothing counts as changed until the user edits a field.
    SetAllChecks(kUnchecked);
    UpdatePrevNext();
    return true;
}

// Moves by the given number of issues and loads that record. A step past either end does nothing:
// with 3 issues and index 2, a step of 1 gives 3 and is refused.
void GroupListExpand::Step(int by) {
    const int to = index_ + by;
    if (index_ < 0 || to < 0 || to >= int(items_.size())) return;
    // Ticks from the issue being left must not carry over to the next one. Edits that were not
    // saved are dropped with them.
    SetAllChecks(kUnchecked);
    DisableLinkedControls();
    index_ = to;
    const std::string library = Library();
    RequestResult out = Waiting([&](RequestResult &o) {
        Group().Get(o, library, key_.text, key_.document, items_[size_t(index_)]);
    });
    if (out.error_code != 0) {
        ClearForm();
        KeepAndShowRequestResult(this, out);
        return;
    }
    FillForm();
    UpdatePrevNext();
}

// Opens an empty form for a new group. It needs a library and a key with a document, otherwise the
// form is cleared and false tells the list not to disable itself.
bool GroupListExpand::StartAdd(const IssueGroupKey &key, const std::string &sub_libraries,
                               const std::string &collections) {
    key_ = key;
    if (Library().empty() || key.document == 0) {
        ClearForm();
        return false;
    }
    EnableForm(1);
    EnableLinkedControls(1);
    mode_ = 2;
    // Must come before the two texts below are written, as they are stored in the same record.
    Group().Record().Reset();
    SetHolLinkTexts();
    ShowModeCaption(2, nullptr);
    C0307Message &m = GroupRecord();
    // These texts have no control on the form. They wait in the record until OnOK sends it, and
    // are cut to the size of the record's buffers.
    std::snprintf(m.spare_text, sizeof m.spare_text, "%s", sub_libraries.c_str());
    std::snprintf(m.spare_text_2, sizeof m.spare_text_2, "%s", collections.c_str());
    ActivateRow(*this, 1);
    SelectFirstTab();
    ShowAltText2(kOk);
    FillForm();
    // Indeterminate marks all fields for writing, including those left empty.
    SetAllChecks(kIndeterminate);
    ShowNavigation(false);
    return true;
}

// Loads the chosen group as the starting values for a new one. Mode 3 makes OnOK send them as a
// duplicate, leaving the shown group as the model.
bool GroupListExpand::StartDuplicate(const IssueGroupKey &key) {
    key_ = key;
    EnableForm(1);
    EnableLinkedControls(1);
    const std::string library = Library();
    RequestResult out = Waiting([&](RequestResult &o) { Group().Get(o, library, key.text, key.document, key.sequence); });
    if (out.error_code != 0) {
        ClearForm();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    ActivateRow(*this, 1);
    mode_ = 3;
    SetHolLinkTexts();
    ShowModeCaption(3, nullptr);
    SelectFirstTab();
    ShowAltText2(kOk);
    FillForm();
    ShowNavigation(false);
    SetAllChecks(kIndeterminate);
    return true;
}

// Opens the kept group for editing before the others are deleted. The boxes are set before the
// record is loaded, and filling_ keeps FillForm from changing them.
bool GroupListExpand::StartMerge(const IssueGroupKey &key) {
    key_ = key;
    EnableForm(1);
    EnableLinkedControls(1);
    // The enumeration, chronology and issue date of the kept group are written and cannot be
    // unticked; text, pages, note and process status are left unless the user ticks them.
    for (const GroupField &f : kFields) {
        if (f.box >= 7424 && f.box <= 7438) {
            SetCheck(f.box, kChecked);
            if (UiWindow *w = Item(f.box)) w->Enable(false);
        }
    }
    for (int box : {kTextBox, kPagesBox, kNoteBox, kProcStatusBox}) SetCheck(box, kUnchecked);
    const std::string library = Library();
    RequestResult out = Waiting([&](RequestResult &o) { Group().Get(o, library, key.text, key.document, key.sequence); });
    // ClearForm also enables the boxes locked above, so a failed start leaves none of them
    // disabled.
    if (out.error_code != 0) {
        ClearForm();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    ActivateRow(*this, 1);
    // Mode 6 is what makes OnOK go on to DeleteMergedGroups. It is set after the load succeeded.
    mode_ = 6;
    SetHolLinkTexts();
    SelectFirstTab();
    ShowAltText1(kOk);
    FillForm();
    return true;
}

// Returns the form to the empty mode 0. It also resets the shared record, so it must not run
// between filling the record and sending it.
void GroupListExpand::ClearForm() {
    Group().Record().Reset();
    FillForm();
    SetAllChecks(kUnchecked);
    for (const GroupField &f : kFields)
        if (UiWindow *w = Item(f.box)) w->Enable(true);
    ShowModeCaption(0, nullptr);
    mode_ = 0;
    items_.clear();
    // Marks that no issue is shown: Step returns at once and UpdatePrevNext turns both buttons
    // off.
    index_ = -1;
    EnableForm(0);
}

// Reads the form, sends it in the way the mode asks for, and passes control back to the list.
// After an error the mode is kept, so the user can correct the form and try again.
void GroupListExpand::OnOK() {
    if (mode_ == 0) return;
    HideBubble();
    ReadForm();
    const std::string library = Library();
    // Show (1) and merge (6) both replace an existing group. Modes 2 and 3 have their own send
    // modes.
    RequestC0307::Mode send = RequestC0307::Mode::Replace;
    if (mode_ == 2) send = RequestC0307::Mode::New;
    else if (mode_ == 3) send = RequestC0307::Mode::Duplicate;
    RequestResult out = Waiting([&](RequestResult &o) {
        Group().SendMode(o, send, library, key_.text, key_.document, key_.sequence);
    });
    // The controls are filled from the record again after the call, so the form shows what the
    // record now holds.
    FillForm();
    // Error 20 concerns a single field: the form goes to the control the server names and shows
    // the text there. Other errors use the general display.
    if (out.error_code == 20) {
        GoPosition(out.error_control_id, ErrorText(out));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (!list_) return;
    // The kept group has been written successfully at this point. Deleting the others afterwards
    // means a failed write loses no group.
    if (mode_ == 6) {
        for (const GroupField &f : kFields)
            if (UiWindow *w = Item(f.box)) w->Enable(true);
        list_->DeleteMergedGroups();
    } else {
        list_->ReloadAfterChange(key_.sequence);
    }
}

void GroupListExpand::OnCancel() {
    // In show mode Cancel loads the group again, which drops the edits and the ticks. The list is
    // not involved.
    if (mode_ == 1) {
        ShowGroup(key_);
        return;
    }
    // A merge may have locked some boxes. They are freed here for whatever is shown next.
    for (const GroupField &f : kFields)
        if (UiWindow *w = Item(f.box)) w->Enable(true);
    if (list_) list_->ReloadAfterChange(-1);
    if (AScreenTabCtrl *tabs = ScreenTabs())
        if (tabs->CurrentTab() != remembered_tab_) tabs->SelectTab(remembered_tab_);
}

void GroupListExpand::OnEdited(int edit) {
    // A change of the user's marks the field for writing.
    const int box = BoxOf(edit);
    // Ticks an unchecked box. Changes made by FillForm are ignored, and an indeterminate box stays
    // as it is, since its field is written anyway.
    if (box && !filling_ && mode_ != 0 && Check(box) == kUnchecked) SetCheck(box, kChecked);
}

void GroupListExpand::OnCheckClicked(int box) {
    // Clicks toggle between checked and unchecked in show and merge modes; a new or duplicated
    // group writes every field, so its boxes stay indeterminate.
    if (mode_ == 1 || mode_ == 6) {
        // A click can bring a three-state box to indeterminate, and pushing it on to unchecked
        // leaves the user two states.
        if (Check(box) == kIndeterminate) SetCheck(box, kUnchecked);
    } else if (mode_ == 2 || mode_ == 3) {
        SetCheck(box, kIndeterminate);
    }
}

void GroupListExpand::OnTabShown(int tab) {
    // A box keeps its state across tabs: what was changed on one tab is still written after a
    // look at the other.
    if (mode_ == 1 || mode_ == 6) {
        ShowNavigation(true);
    } else if (mode_ == 2 || mode_ == 3) {
        ShowNavigation(false);
        // The argument kChecked ends up as indeterminate in SetTabChecks, which suits a group that
        // writes all its fields.
        SetTabChecks(tab, kChecked);
    }
}

int64_t GroupListExpand::OnMessage(const UiEvent &event) {
    // The controls tell a change of an edit, and a click of a box, by this one message.
    if (event.message == kMsgControlChanged) {
        const int id = int(event.wparam);
        bool box = false;
        for (const GroupField &f : kFields) box = box || f.box == id;
        // An id that is neither a box nor an edit of the table falls through to OnEdited and has
        // no effect there.
        if (box) OnCheckClicked(id);
        else OnEdited(id);
    }
    if (event.message == kMsgShowScreen) {
        // The value -1 names no tab, and the message ends here without reaching the base class.
        if (int(event.wparam) == -1) return 0;
        OnTabShown(int(event.wparam));
    }
    return ABaseFormView::OnMessage(event);
}

bool GroupListExpand::OnCommand(int id, int code) {
    // The same edit may also be reported through OnMessage. That does no harm, as a box already
    // ticked is not changed. The command then continues to the base class.
    if (code == UI_EN_CHANGE) OnEdited(id);
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kOk: OnOK(); return true;
        case kCancel: OnCancel(); return true;
        case kPrev: OnPrev(); return true;
        case kNext: OnNext(); return true;
        default: break;
        }
        // Clicks on the field boxes are recognised from the table, so a new row needs no case of
        // its own.
        for (const GroupField &f : kFields)
            if (f.box == id) {
                OnCheckClicked(id);
                return true;
            }
    }
    return ABaseFormView::OnCommand(id, code);
}
