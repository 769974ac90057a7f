// The check-in list, the issue form and the arrival dialogs (check_in.h).
//
// The default item file tab/itemdef.dmp is the one the item pane writes: exactly 6447 bytes,
// the packed C0138 record (header 2255, then the item fields) with ten "*" in the password
// field. The form takes it only at that exact size; a file of any other size is deleted.
#include "apps/purveyor/serials/check_in.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/serials/serial_claims.h"
#include "apps/purveyor/serials/serial_view_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/display_requests.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/requests/serials/issue_requests.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/item_form.h"
#include "client/shared/record_info_views.h"
#include "client/shared/record_requests.h"
#include "client/text/messages.h"

namespace {

using namespace serial_views;

constexpr int kSortWidth = 20;

std::string Today() {
    char b[16];
    std::snprintf(b, sizeof b, "%08ld", ControlDates().TodayNumber());
    return b;
}

C0138Message &ItemRecord() { return RequestC0138::Instance()->Item(); }
C0309Message &IssueRecord() { return RequestC0309::Instance()->Record().Msg(); }

// A field of a record: a text of width characters, or a number.
struct Ref {
    char *text = nullptr;
    int width = 0;
    int32_t *number = nullptr;
};

enum class Kind { kEdit, kCode, kDate, kLocation1, kLocation2 };

struct FieldRow {
    int id;
    int label;
    int screen;
    Kind kind;
    const char *table;
    int option;
    int width;     // the control's
    int position;  // the server's field position, -1 none
    Ref (*item)(C0138Message &);
    Ref (*issue)(C0309Message &);
};

using I = C0138Message;
using S = C0309Message;
using CE = CheckInListExpand;

// In the order of registration; the label of a control is its id + 1000.
const FieldRow kFields[] = {
    {CE::kBarcode, 1, 1, Kind::kEdit, nullptr, 0, 30, 4, [](I &m) { return Ref{m.f120, 30}; }, [](S &m) { return Ref{m.barcode, 30}; }},
    {CE::kArrivalDate, 1, 1, Kind::kDate, nullptr, 0, 8, 30, [](I &m) { return Ref{m.a02_b, 8}; }, [](S &m) { return Ref{m.fa02_b, 8}; }},
    {CE::kSubLibrary, 1, 1, Kind::kCode, "SUB-LIBRARY", 1, 5, 7, [](I &m) { return Ref{m.sub_library, 5}; }, [](S &m) { return Ref{m.sub_library, 5}; }},
    {CE::kCollection, 1, 1, Kind::kCode, "ITEM-COLLECTION", 0, 5, 11, [](I &m) { return Ref{m.f105, 5}; }, [](S &m) { return Ref{m.f105, 5}; }},
    {CE::kMaterial, 1, 1, Kind::kCode, "ITEM-MATERIAL", 1, 5, 8, [](I &m) { return Ref{m.a87, 5}; }, [](S &m) { return Ref{m.fa87, 5}; }},
    {CE::kStatus, 1, 1, Kind::kCode, "ITEM-STATUS", 0, 2, 10, [](I &m) { return Ref{m.a95, 2}; }, [](S &m) { return Ref{m.fa95, 2}; }},
    {CE::kProcessStatus, 1, 1, Kind::kCode, "ITEM-PROCESS_STATUS", 1, 2, 36, [](I &m) { return Ref{m.a97, 2}; }, [](S &m) { return Ref{m.fa97, 2}; }},
    {CE::kHolLink, 1, 1, Kind::kCode, "HOL-LINK", 0, 9, 2, [](I &m) { return Ref{nullptr, 9, &m.hol_link}; }, [](S &m) { return Ref{nullptr, 9, &m.hol_doc_number}; }},
    {CE::kPages, 1, 1, Kind::kEdit, nullptr, 0, 30, 27, [](I &m) { return Ref{m.a71, 30}; }, [](S &m) { return Ref{m.fa71, 30}; }},
    {CE::kLocationType, 1, 1, Kind::kCode, "ITEM-LOCATION-TYPE", 1, 1, 32, [](I &m) { return Ref{m.f100_t, 1}; }, [](S &m) { return Ref{m.f100_t, 1}; }},
    {CE::kLocation1, 0, 1, Kind::kLocation1, "ITEM-LOCATION", 0, 80, 12, [](I &m) { return Ref{m.f100_a, 80}; }, [](S &m) { return Ref{m.f100_a, 80}; }},
    {CE::kSecondLocationType, 1, 1, Kind::kCode, "ITEM-LOCATION-TYPE", 1, 1, 32, [](I &m) { return Ref{m.f107_t, 1}; }, [](S &m) { return Ref{m.f107_t, 1}; }},
    {CE::kLocation2, 0, 1, Kind::kLocation2, "ITEM-LOCATION-2", 0, 80, 34, [](I &m) { return Ref{m.f107_a, 80}; }, [](S &m) { return Ref{m.f107_a, 80}; }},
    {CE::kUserNote, 1, 1, Kind::kEdit, nullptr, 0, 200, 14, [](I &m) { return Ref{m.a98_b, 200}; }, [](S &m) { return Ref{m.fa98_b, 100}; }},
    {CE::kLibrarianNote, 1, 1, Kind::kEdit, nullptr, 0, 200, 15, [](I &m) { return Ref{m.a98_a, 200}; }, [](S &m) { return Ref{m.fa98_a, 100}; }},
    {CE::kCheckInNote, 1, 1, Kind::kEdit, nullptr, 0, CE::kCheckInNoteWidth, -1, nullptr, [](S &m) { return Ref{m.fa98_c, 300}; }},
    {CE::kDesc, 1, 1, Kind::kEdit, nullptr, 0, 200, -1, nullptr, nullptr},
    {CE::kIssueDate, 1, 1, Kind::kDate, nullptr, 0, 8, 53, [](I &m) { return Ref{m.a72, 8}; }, nullptr},
    {CE::kExpectedDate, 1, 1, Kind::kDate, nullptr, 0, 8, 54, [](I &m) { return Ref{m.a73, 8}; }, nullptr},
    // Screen 2.
    {7538, 1, 2, Kind::kEdit, nullptr, 0, 20, 24, [](I &m) { return Ref{m.a82, 20}; }, [](S &m) { return Ref{m.fa82, 20}; }},
    {7567, 1, 2, Kind::kEdit, nullptr, 0, 20, 25, [](I &m) { return Ref{m.a70, 20}; }, [](S &m) { return Ref{m.fa70, 20}; }},
    {7550, 1, 2, Kind::kEdit, nullptr, 0, 20, 23, [](I &m) { return Ref{m.a84, 20}; }, [](S &m) { return Ref{m.fa84, 20}; }},
    {7531, 1, 2, Kind::kEdit, nullptr, 0, 20, 26, [](I &m) { return Ref{m.a75_d, 20}; }, [](S &m) { return Ref{m.fa75_d, 20}; }},
    {7533, 1, 2, Kind::kEdit, nullptr, 0, 20, 39, [](I &m) { return Ref{m.a75_e, 20}; }, [](S &m) { return Ref{m.fa75_e, 20}; }},
    {7566, 1, 2, Kind::kEdit, nullptr, 0, 20, 40, [](I &m) { return Ref{m.a75_f, 20}; }, [](S &m) { return Ref{m.fa75_f, 20}; }},
    {7565, 1, 2, Kind::kEdit, nullptr, 0, 20, 41, [](I &m) { return Ref{m.a75_g, 20}; }, [](S &m) { return Ref{m.fa75_g, 20}; }},
    {7564, 1, 2, Kind::kEdit, nullptr, 0, 20, 42, [](I &m) { return Ref{m.a75_h, 20}; }, [](S &m) { return Ref{m.fa75_h, 20}; }},
    {7556, 1, 2, Kind::kEdit, nullptr, 0, 20, 43, [](I &m) { return Ref{m.a85, 20}; }, [](S &m) { return Ref{m.fa85, 20}; }},
    {7557, 1, 2, Kind::kEdit, nullptr, 0, 20, 44, [](I &m) { return Ref{m.a76_j, 20}; }, [](S &m) { return Ref{m.fa76_j, 20}; }},
    {7558, 1, 2, Kind::kEdit, nullptr, 0, 20, 45, [](I &m) { return Ref{m.a76_k, 20}; }, [](S &m) { return Ref{m.fa76_k, 20}; }},
    {7534, 1, 2, Kind::kEdit, nullptr, 0, 20, 46, [](I &m) { return Ref{m.a76_l, 20}; }, [](S &m) { return Ref{m.fa76_l, 20}; }},
    {7539, 1, 2, Kind::kEdit, nullptr, 0, 20, 47, [](I &m) { return Ref{m.a76_m, 20}; }, [](S &m) { return Ref{m.fa76_m, 20}; }},
    {7541, 1, 2, Kind::kEdit, nullptr, 0, 30, 48, [](I &m) { return Ref{m.a40, 30}; }, [](S &m) { return Ref{m.fa40, 30}; }},
    {CE::kDesc2, 1, 2, Kind::kEdit, nullptr, 0, 200, 13, [](I &m) { return Ref{m.f125, 200}; }, [](S &m) { return Ref{m.f125, 200}; }},
};

void PutText(const Ref &f, const std::string &value) {
    if (f.number) {
        long v = std::strtol(value.c_str(), nullptr, 10);
        *f.number = v > 0 && v < 1000000000 ? int32_t(v) : 0;
        return;
    }
    if (!f.text) return;
    std::snprintf(f.text, size_t(f.width) + 1, "%s", value.substr(0, size_t(f.width)).c_str());
}

std::string GetText(const Ref &f) {
    if (f.number) return *f.number > 0 ? std::to_string(*f.number) : "";
    return f.text ? std::string(f.text) : "";
}

}  // namespace

// ---- CheckInList ----

CheckInList::CheckInList() : ABaseFormView("CheckInList", kTemplate) {
    requests_[0] = std::make_unique<RequestC0308>();
    requests_[1] = std::make_unique<RequestC0308>();
    AddScreenTabCtrl(kTabs, 2);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddStatic(kSortLabel, 0);
    Controls().AddExpandCombo(kSortType, nullptr, "SERIAL-CHK-SORT-TYPE", nullptr, 1, 0);
    AddControl(kExpected, std::make_unique<AListBox>(this, kExpected), BDLG_ALISTBOX);
    for (int id : {kArrive, kUnArrive, kClaim, kDelete, kAdd, kDuplicate, kRefresh}) Controls().AddButton(id);
    char value[kSortWidth + 1] = {};
    ReadProgramZadIviSetting(kSection, "CheckInSortType", "SERIAL", value, kSortWidth, 0, false);
    sort_type_ = value;
}

CheckInList::~CheckInList() {
    WriteProgramZadIviSetting(kSection, "CheckInSortType", sort_type_.c_str());
    // The lists must not page from the requests once they are gone.
    for (int id : {kList, kExpected})
        if (AListBox *list = GetAListBox(id)) list->SetLineSource(nullptr);
}

AListBox *CheckInList::ActiveList() { return GetAListBox(tab_ == 0 ? kList : kExpected); }

void CheckInList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {kList, kSortLabel, kSortType}) SetControlState(id, 0);
    SetControlState(kExpected, 1);
    if (AListBox *list = GetAListBox(kList)) list->SetLineSource(requests_[0].get());
    if (AListBox *list = GetAListBox(kExpected)) list->SetLineSource(requests_[1].get());
    tab_ = FirstScreen() == 1 ? 1 : 0;
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        if (tabs->CurrentTab() == tab_) ShowScreen(tab_);
        else tabs->SelectTab(tab_);
    }
}

void CheckInList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kArrive, kUnArrive, kClaim, kDelete, kAdd, kDuplicate, kRefresh}) r.AddToResizer(this, id, 6);
    for (int id : {kList, kExpected, kTabs}) r.AddToResizer(this, id, 15);
    r.AddToResizer(this, kSortLabel, 11);
    r.AddToResizer(this, kSortType, 10);
}

bool CheckInList::HasKey() const {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s && !s->library.empty() && s->serialDocument > 0;
}

int CheckInList::LoadList(int32_t item_sequence) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return -1;
    RequestC0308 &request = Request();
    if (tab_ == 0)
        request.SetCheckInParams(s->library, sort_type_, s->filterCheckinSublibs, s->serialDocument, item_sequence);
    else
        request.SetExpectedParams(s->library, s->filterCheckinSublibs, s->serialDocument, item_sequence);
    RequestResult out = Waiting([&](RequestResult &o) { request.FetchPage(o, 0, 0); });
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    return out.error_code;
}

void CheckInList::ShowList() {
    AListBox *list = ActiveList();
    if (!list) return;
    RequestC0308 &request = Request();
    list->AttachLineSource(&request);
    if (request.first_line && *request.first_line) list->SetCaptionLine(request.first_line);
    const int line = request.CurrentLine() - 1;
    if (line >= 0 && line < list->Count()) list->SetSelection(line);
    else list->SetSelection(-1);
    OnSelChange();
}

std::vector<std::pair<int, CheckInKey>> CheckInList::SelectedKeys() {
    std::vector<std::pair<int, CheckInKey>> keys;
    AListBox *list = ActiveList();
    if (!list) return keys;
    for (int i = 0; i < list->Count(); ++i) {
        if (!list->IsSelected(i)) continue;
        std::string text;
        list->GetLineKey(&text, i);
        CheckInKey k;
        ParseCheckInKey(&k, text.c_str());
        keys.emplace_back(i, k);
    }
    return keys;
}

void CheckInList::OnSelChange() {
    AListBox *list = ActiveList();
    std::vector<int> selected;
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->IsSelected(i)) selected.push_back(i);
    if (selected.size() != 1) {
        key_ = {};
        UpdateButtons();
        if (expand_) expand_->Clear();
        return;
    }
    if (list->IsEmptyLine(selected[0])) {
        key_ = {};
        return;
    }
    std::string text;
    list->GetLineKey(&text, selected[0]);
    ParseCheckInKey(&key_, text.c_str());
    if (PurveyorSettings *s = CurrentPurveyorSettings()) s->SelectItem(key_.doc_number, key_.item_sequence);
    SetOverviewText("", nullptr, 1);
    UpdateButtons();
    if (expand_) expand_->ShowIssue(key_);
}

void CheckInList::UpdateButtons() {
    auto enable = [this](int id, bool on) {
        if (UiWindow *w = Item(id)) w->Enable(on);
    };
    const bool title = HasKey();
    enable(kAdd, title);
    enable(kRefresh, title);
    std::vector<std::pair<int, CheckInKey>> keys = SelectedKeys();
    if (keys.empty()) {
        for (int id : {kArrive, kUnArrive, kClaim, kDelete, kDuplicate}) enable(id, false);
        return;
    }
    bool arrived = false, expected = false;
    for (const auto &k : keys) (k.second.flag ? arrived : expected) = true;
    enable(kArrive, expected);
    enable(kUnArrive, arrived);
    enable(kDelete, true);
    const bool one = keys.size() == 1;
    enable(kClaim, one);
    enable(kDuplicate, one);
    if (!one) enable(kAdd, false);
}

void CheckInList::OnSortTypeChange() {
    if (!HasKey()) return;
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) {
        std::string code;
        combo->GetSelectedText(&code);
        sort_type_ = code.substr(0, kSortWidth);
    }
    if (LoadList(CurrentPurveyorSettings()->serialItem) == 0) ShowList();
}

// ---- The arrival run ----

void CheckInList::OnArrive() {
    if (!Usable(Item(kArrive))) return;
    position_ = -1;
    run_.clear();
    // Selected lines beyond the pages fetched so far are fetched before the run, page by page
    // as the list does when it is scrolled there: once issues arrive, the server's pages of
    // the expected issues no longer hold the lines the user selected. A failed page (shown by
    // the list) starts no run.
    if (AListBox *list = ActiveList()) {
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsSelected(i) && list->IsEmptyLine(i) && list->FetchRowsAround(i) != 1) return;
    }
    for (const auto &k : SelectedKeys()) run_.push_back(k.first);
    position_ = 0;
    NextArrival();
}

void CheckInList::NextArrival() {
    // Arrived lines, and lines the form could not open, are passed over in this loop.
    while (!run_.empty() && position_ >= 0 && position_ < int(run_.size())) {
        SelectPrintout("ItemArrival");
        AListBox *list = ActiveList();
        CheckInKey k{};
        if (list) {
            std::string text;
            list->GetLineKey(&text, run_[size_t(position_)]);
            ParseCheckInKey(&k, text.c_str());
        }
        if (!k.flag && k.doc_number > 0 && expand_ && expand_->StartArrival(k)) {
            EnableForm(0);
            return;
        }
        ++position_;
    }
    EndArrival(false);
}

void CheckInList::ContinueArrival(const std::string &line1, const std::string &line2, bool go_on) {
    if (!line1.empty()) log_.push_back(line1);
    if (!line2.empty()) log_.push_back(line2);
    if (position_ < 0) return;
    if (!go_on) {
        EndArrival(true);
        return;
    }
    ++position_;
    NextArrival();
}

bool CheckInList::HasMoreToArrive() const {
    return position_ >= 0 && position_ + 1 < int(run_.size());
}

void CheckInList::EndArrival(bool abandoned) {
    position_ = -1;
    run_.clear();
    ActivateRow(*this, 0);
    EnableForm(1);
    SetOverviewText("", nullptr, 1);
    ShowArrivalLog();
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (LoadList(abandoned && s ? s->serialItem : 0) == 0) ShowList();
    if (UiApp *app = CurrentUi())
        if (AListBox *list = ActiveList()) app->SetFocus(list);
}

void CheckInList::ShowArrivalLog() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || !s->logOnArrival || log_.empty()) return;
    ShowSerialArriveLog(this, log_);
    log_.clear();
}

// ---- The other commands ----

void CheckInList::OnUnarrive() {
    if (!Usable(Item(kUnArrive))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    bool first = true;
    RequestC0309 &request = *RequestC0309::Instance();
    for (const auto &entry : SelectedKeys()) {
        const CheckInKey &k = entry.second;
        if (!k.flag) continue;
        RequestResult out = Waiting([&](RequestResult &o) {
            request.Unarrive(o, s->library, k.doc_number, k.item_sequence, first);
        });
        first = false;
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        for (int32_t i = 0; i < request.RowCount(); ++i)
            if (const char *row = request.Row(i)) log_.push_back(row);
    }
    ShowArrivalLog();
    if (LoadList(s->serialItem) == 0) ShowList();
    if (UiApp *app = CurrentUi())
        if (AListBox *list = ActiveList()) app->SetFocus(list);
}

void CheckInList::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    // Only a Yes goes on.
    if (ShowMessage(this, "DeleteItemConfirm", "") != 1) return;
    RequestC0138 &request = *RequestC0138::Instance();
    int first_deleted = -1;
    std::vector<std::pair<int, CheckInKey>> keys = SelectedKeys();
    for (const auto &entry : keys) {
        const CheckInKey &k = entry.second;
        RequestResult out = Waiting([&](RequestResult &o) {
            request.CheckDelete(o, s->library, k.doc_number, k.item_sequence);
        });
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        if (!request.has_dependents && !request.has_loans && !request.has_claims && !request.has_holds &&
            !request.has_photos && !request.has_short_term && !request.has_full_slot) {
            if (first_deleted < 0) first_deleted = entry.first;
            continue;
        }
        if (request.has_loans) {
            ShowMessage(this, "DeleteHasLoans", "");
            continue;
        }
        if (request.has_claims) {
            ShowMessage(this, "DeleteHasClaims", "");
            continue;
        }
        const bool holds = request.has_holds, photos = request.has_photos;
        const bool other = request.has_short_term || request.has_full_slot || (!holds && !photos);
        if (holds && ShowMessage(this, "DeleteHasHolds", "") != 1) continue;
        if (photos && ShowMessage(this, "DeleteHasPhotos", "") != 1) continue;
        // A condition this list has no message for is asked about, never passed over.
        if (other && ShowMessage(this, "DeleteHasOtherConditions", "") != 1) continue;
        out = Waiting([&](RequestResult &o) { request.Delete(o, s->library, k.doc_number, k.item_sequence); });
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        if (first_deleted < 0) first_deleted = entry.first;
    }
    if (first_deleted < 0 && !keys.empty()) first_deleted = keys.front().first;
    if (LoadList(0) != 0) return;
    AListBox *list = ActiveList();
    if (!list) return;
    RequestC0308 &source = Request();
    list->AttachLineSource(&source);
    if (source.first_line && *source.first_line) list->SetCaptionLine(source.first_line);
    const int line = first_deleted > 0 ? first_deleted - 1 : 0;
    if (line < list->Count()) list->SetSelection(line);
    OnSelChange();
    SetOverviewText("", nullptr, 1);
}

void CheckInList::OnClaim() {
    if (!Usable(Item(kClaim))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    {
        SerialClaimDlg dialog(this, s->library, s->serialDocument, s->serialItem);
        dialog.DoModal(this);
    }
    if (LoadList(s->serialItem) == 0) ShowList();
    if (UiApp *app = CurrentUi())
        if (AListBox *list = ActiveList()) app->SetFocus(list);
}

void CheckInList::OnAdd() {
    if (!Usable(Item(kAdd)) || !expand_) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    CheckInKey k{};
    k.doc_number = s->serialDocument;
    if (expand_->NewIssue(k)) EnableForm(0);
}

void CheckInList::OnDuplicate() {
    if (!Usable(Item(kDuplicate)) || !expand_) return;
    if (expand_->DuplicateIssue(key_)) EnableForm(0);
}

void CheckInList::RefreshAfterEdit(int32_t item_sequence) {
    BackToList(*this, ActiveList(), item_sequence, [this] { OnSelChange(); }, [this, item_sequence] {
        if (LoadList(item_sequence) == 0) ShowList();
    });
}

void CheckInList::Clear() {
    ClearListsAndSort(*this, {kList, kExpected}, kSortType, sort_library_);
    key_ = {};
    EnableForm(0);
    if (expand_) expand_->Clear();
}

void CheckInList::Refresh() {
    EnableForm(1);
    if (!HasKey()) {
        Clear();
        return;
    }
    FollowSortLibrary(*this, kSortType, sort_library_, sort_type_);
    if (LoadList(CurrentPurveyorSettings()->serialItem) != 0) return;
    ShowList();
    log_.clear();
}

void CheckInList::OnRefresh() {
    if (!Usable(Item(kRefresh))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || LoadList(s->serialItem) != 0) return;
    ShowList();
    log_.clear();
}

int CheckInList::OnShowScreen(int tab) {
    if (tab == -1) return 0;
    tab_ = tab == 1 ? 1 : 0;
    if (!HasKey()) {
        Clear();
        return 0;
    }
    if (key_.item_sequence == 0) key_.item_sequence = CurrentPurveyorSettings()->serialItem;
    if (LoadList(key_.item_sequence) != 0) return 0;
    ShowList();
    return 1;
}

int64_t CheckInList::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        ABaseFormView::OnMessage(event);
        return OnShowScreen(int(event.wparam));
    }
    return ABaseFormView::OnMessage(event);
}

bool CheckInList::OnCommand(int id, int code) {
    if ((id == kList || id == kExpected) && code == UI_LBN_SELCHANGE) {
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
        case kUnArrive: OnUnarrive(); return true;
        case kClaim: OnClaim(); return true;
        case kDelete: OnDelete(); return true;
        case kAdd: OnAdd(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kRefresh: OnRefresh(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- CheckInListExpand ----

CheckInListExpand::CheckInListExpand() : ABaseFormView("CheckInListExpand", kTemplate) {
    char value[8] = "";
    ReadCommonSetting("ExpandField", "ItemLocation1Field", "1", value, sizeof value, 0, false);
    location1_kind_ = value[0] >= '1' && value[0] <= '5' ? value[0] : '1';
    ReadCommonSetting("ExpandField", "ItemLocation2Field", "1", value, sizeof value, 0, false);
    location2_kind_ = value[0] >= '1' && value[0] <= '5' ? value[0] : '1';

    AddScreenTabCtrl(kTabs, 3);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    for (const FieldRow &row : kFields) {
        if (row.label) Controls().AddStatic(row.id + 1000, 0);
        const bool code = row.kind == Kind::kCode || (row.kind == Kind::kLocation1 && location1_kind_ == '1') ||
                          (row.kind == Kind::kLocation2 && location2_kind_ == '1');
        if (row.kind == Kind::kDate) Controls().AddDateEdit(row.id);
        else if (code) Controls().AddExpandEdit(row.id, "", row.width, 1011, row.table, nullptr, row.option);
        else Controls().AddEdit(row.id, row.width);
        if (row.id == kLocation1) Controls().AddButton(kLocation1Button);
        if (row.id == kLocation2) Controls().AddButton(kLocation2Button);
    }
    for (int id : {kUpdate, kCancel, kPrintLabel, kSkip}) Controls().AddButton(id);
    LinkControls(1, kUpdate, kCancel);
    LinkControls(2, kUpdate, kCancel);
    SetAlternativeTexts(kUpdate, "Update", "Add", "Arrive");
}

void CheckInListExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 7);
    r.AddToResizer(this, kBrowser, 7);
    for (int id : {kUpdate, kCancel, kPrintLabel, kSkip}) r.AddToResizer(this, id, 6);
    for (int id : {kBarcode, kArrivalDate, kLocation1, kLocation2, kPages}) r.AddToResizer(this, id, 5);
    for (const FieldRow &row : kFields)
        if (row.position >= 0) SetSlotData(row.id, row.position);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

void CheckInListExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    SetControlState(kBrowser, 0);
    for (const FieldRow &row : kFields) {
        SetControlState(row.id, row.screen);
        if (row.label) SetControlState(row.id + 1000, row.screen);
    }
    SetControlState(kLocation1Button, location1_kind_ >= '3' ? 1 : -3);
    SetControlState(kLocation2Button, location2_kind_ >= '3' ? 1 : -3);
    for (int id : {kUpdate, kCancel, kPrintLabel, kSkip}) SetControlState(id, -2);
    ShowItemFormFirstScreen(*this, [this](int screen) { OnShowScreen(screen); });
    log_.clear();
}

std::string CheckInListExpand::DefaultItemPath() { return BuildDataProgramPath({"tab", "itemdef.dmp"}); }

std::string CheckInListExpand::Library() const {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

std::string CheckInListExpand::Value(int id) { return ItemFormValue(*this, id); }

void CheckInListExpand::SetValue(int id, const std::string &text) { SetItemFormValue(*this, id, text); }

void CheckInListExpand::SetNoteReadOnly(bool on) {
    if (auto *edit = dynamic_cast<VembaEdit *>(GetControl(kCheckInNote, BDLG_NONE))) edit->SetReadOnly(on);
}

void CheckInListExpand::SetExpandTexts() {
    const std::string library = Library();
    if (library != sub_library_for_)
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kSubLibrary, BDLG_NONE)))
            e->SetExpandTexts(library.c_str(), library.c_str());
    sub_library_for_ = library;
    for (int id : {kCollection, kStatus, kProcessStatus})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(nullptr, library.c_str());
    for (int id : {kMaterial, kLocationType, kSecondLocationType})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(nullptr, library.c_str());
    if (location1_kind_ == '1')
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kLocation1, BDLG_NONE))) e->SetExpandTexts(nullptr, library.c_str());
    if (location2_kind_ == '1')
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kLocation2, BDLG_NONE))) e->SetExpandTexts(nullptr, library.c_str());
}

void CheckInListExpand::OnSubLibraryChanged() {
    const std::string sub = CollapsedBlanks(Value(kSubLibrary).substr(0, 5));
    for (int id : {kStatus, kProcessStatus, kCollection})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), nullptr);
    if (location1_kind_ == '1')
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kLocation1, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), nullptr);
    if (location2_kind_ == '1')
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kLocation2, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), nullptr);
}

void CheckInListExpand::FillFromItem() {
    SetExpandTexts();
    C0138Message &item = ItemRecord();
    for (const FieldRow &row : kFields) {
        Ref f;
        if (row.item) f = row.item(item);
        else if (row.id == kCheckInNote) f = row.issue(IssueRecord());
        else continue;
        UiWindow *w = GetControl(row.id, BDLG_NONE);
        if (!w) continue;
        if (row.kind == Kind::kDate) {
            if (auto *d = dynamic_cast<ADateEdit *>(w)) d->SetDateValue(DateNumber(f.text));
        } else {
            w->SetText(GetText(f));
        }
    }
    SetValue(kDesc, item.f125);
    OnSubLibraryChanged();
}

void CheckInListExpand::FillFromIssue() {
    SetExpandTexts();
    C0309Message &issue = IssueRecord();
    for (const FieldRow &row : kFields) {
        if (!row.issue) continue;
        Ref f = row.issue(issue);
        UiWindow *w = GetControl(row.id, BDLG_NONE);
        if (!w) continue;
        if (row.kind == Kind::kDate) {
            long v = DateNumber(f.text);
            if (row.id == kArrivalDate && v == 0) v = ControlDates().TodayNumber();
            if (auto *d = dynamic_cast<ADateEdit *>(w)) d->SetDateValue(v);
        } else {
            w->SetText(GetText(f));
        }
    }
    SetValue(kDesc, issue.f125);
    OnSubLibraryChanged();
}

void CheckInListExpand::ReadIntoItem() {
    C0138Message &item = ItemRecord();
    for (const FieldRow &row : kFields) {
        if (!row.item) continue;
        Ref f = row.item(item);
        if (row.kind == Kind::kDate) {
            auto *d = dynamic_cast<ADateEdit *>(GetControl(row.id, BDLG_NONE));
            long v = d ? d->GetDateValue() : 0;
            PutText(f, v > 0 ? std::to_string(v) : "");
        } else {
            PutText(f, Value(row.id));
        }
    }
}

void CheckInListExpand::ReadIntoIssue() {
    C0309Message &issue = IssueRecord();
    for (const FieldRow &row : kFields) {
        if (!row.issue) continue;
        Ref f = row.issue(issue);
        if (row.kind == Kind::kDate) {
            auto *d = dynamic_cast<ADateEdit *>(GetControl(row.id, BDLG_NONE));
            long v = d ? d->GetDateValue() : 0;
            PutText(f, v > 0 ? std::to_string(v) : "");
        } else {
            PutText(f, Value(row.id));
        }
    }
}

// The common frame of the openers.
bool CheckInListExpand::Begin(const CheckInKey &key) {
    EnableForm(1);
    key_ = key;
    if (Library().empty() || key.doc_number <= 0) {
        Clear();
        return false;
    }
    return true;
}

void CheckInListExpand::ShowSkip() {
    const bool on = mode_ == 4 && (!list_ || list_->HasMoreToArrive());
    if (UiWindow *w = Item(kSkip)) {
        w->Show(on);
        w->Enable(on);
    }
}

bool CheckInListExpand::ShowIssue(const CheckInKey &key) {
    if (!Begin(key)) return false;
    first_of_run_ = true;
    EnableLinkedControls(0);
    ShowModeCaption(0, nullptr);
    mode_ = 1;
    SetNoteReadOnly(true);
    ShowAltText1(kUpdate);
    const std::string library = Library();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0138::Instance()->Get(o, library, key_.doc_number, key_.item_sequence);
    });
    if (out.error_code == 0)
        out = Waiting([&](RequestResult &o) {
            RequestC0309::Instance()->Get(o, library, key_.doc_number, key_.item_sequence, CurrentPrintout());
        });
    if (out.error_code != 0) {
        Clear();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SetTabParam(0, 1);
    ShowSkip();
    FillFromItem();
    RequestC0152 &info = *RequestC0152::Instance();
    RequestResult info_out = Waiting([&](RequestResult &o) { info.Send(o, library, key_.doc_number, key_.item_sequence); });
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) {
        if (info_out.error_code == 0) browser->LoadTabFile(info.info);
        else browser->Clear();
    }
    char holdings[16];
    std::snprintf(holdings, sizeof holdings, "%09d", key_.doc_number);
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kHolLink, BDLG_NONE))) e->SetExpandTexts(holdings, nullptr);
    // Filling the controls is no edit of the user's.
    ArmLinkedControls();
    DisableLinkedControls();
    return true;
}

bool CheckInListExpand::StartArrival(const CheckInKey &key) {
    if (!Begin(key)) return false;
    EnableLinkedControls(1);
    mode_ = 4;
    SetNoteReadOnly(false);
    ActivateRow(*this, 1);
    ShowModeCaption(0, nullptr);
    const std::string library = Library();
    const RequestPrintParams print = SelectPrintout("ItemArrival");
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0309::Instance()->Get(o, library, key_.doc_number, key_.item_sequence, print);
    });
    if (out.error_code != 0) {
        Clear();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 0);
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    SetControlAltText(kUpdate, 3);
    ShowSkip();
    FillFromIssue();
    EnableLinkedControls(1);
    return true;
}

// The default item over the blank record: taken only at its exact size, else deleted.
void CheckInListExpand::ReadDefaultItem() {
    const std::string path = DefaultItemPath();
    std::vector<char> bytes;
    const long got = ReadDefaultsFile(path, size_t(kDefaultSize) + 1, bytes);
    if (got < 0) return;
    if (got != long(kDefaultSize)) {
        if (std::remove(path.c_str()) != 0)
            std::fprintf(stderr, "issue form: %s cannot be deleted (%s)\n", path.c_str(), std::strerror(errno));
        return;
    }
    TakeDefaultItem(bytes.data(), size_t(got));
}

bool CheckInListExpand::TakeDefaultItem(const char *bytes, size_t size) {
    return TakeItemDefaults(bytes, size, size_t(kDefaultSize));
}

bool CheckInListExpand::NewIssue(const CheckInKey &key) {
    if (!Begin(key)) return false;
    EnableLinkedControls(1);
    mode_ = 2;
    SetNoteReadOnly(true);
    RequestC0138::Instance()->Record().Blank();
    ReadDefaultItem();
    C0138Message &m = ItemRecord();
    std::snprintf(m.extra_19, sizeof m.extra_19, "L");
    const std::string today = Today();
    std::snprintf(m.f002, sizeof m.f002, "%s", today.c_str());
    std::snprintf(m.f003, sizeof m.f003, "%s", today.c_str());
    RequestC0309::Instance()->Record().Reset();
    ShowModeCaption(2, nullptr);
    ActivateRow(*this, 1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 0);
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    ShowAltText2(kUpdate);
    ShowSkip();
    FillFromItem();
    EnableLinkedControls(1);
    return true;
}

bool CheckInListExpand::DuplicateIssue(const CheckInKey &key) {
    if (!Begin(key)) return false;
    EnableLinkedControls(1);
    const std::string library = Library();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0138::Instance()->Get(o, library, key_.doc_number, key_.item_sequence);
    });
    if (out.error_code != 0) {
        Clear();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    mode_ = 2;
    SetNoteReadOnly(true);
    C0138Message &m = ItemRecord();
    const std::string today = Today();
    std::snprintf(m.f002, sizeof m.f002, "%s", today.c_str());
    std::snprintf(m.f003, sizeof m.f003, "%s", today.c_str());
    key_.item_sequence = 0;
    m.bib_s = 0;
    for (char *text : {m.f120, m.a98_b, m.a94, m.a98_a, m.f115, m.a02_b, m.a77_a, m.a77_b}) text[0] = '\0';
    m.extra_18 = 0;
    m.extra_35 = 0;
    char keep[4] = "";
    ReadCommonSetting("ItemForm", "DupCallNo", "N", keep, sizeof keep, 0, false);
    if (keep[0] == 'N') m.f100_a[0] = m.f100_t[0] = '\0';
    ReadCommonSetting("ItemForm", "DupCallNo2", "N", keep, sizeof keep, 0, false);
    if (keep[0] == 'N') m.f107_a[0] = m.f107_t[0] = '\0';
    RequestC0309::Instance()->Record().Reset();
    ShowModeCaption(3, nullptr);
    ActivateRow(*this, 1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 0);
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    ShowAltText2(kUpdate);
    ShowSkip();
    FillFromItem();
    EnableLinkedControls(1);
    return true;
}

void CheckInListExpand::Clear() {
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
    RequestC0138::Instance()->Record().Blank();
    RequestC0309::Instance()->Record().Reset();
    FillFromIssue();
    // The empty record shows no date.
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kArrivalDate, BDLG_NONE))) d->SetDateValue(0);
    ShowModeCaption(0, nullptr);
    mode_ = 0;
    EnableForm(0);
}

bool CheckInListExpand::PrintLabels() {
    const std::string library = Library();
    const RequestPrintParams print = SelectPrintout("ItemLabel");
    RequestC0309 &request = *RequestC0309::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        request.Labels(o, library, key_.doc_number, key_.item_sequence, print);
    });
    ShowServerMessages(this, out);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    FetchAndPrint(library, request.PrintFile());
    return true;
}

void CheckInListExpand::OnPrintLabel() {
    if (!Usable(Item(kPrintLabel)) || key_.doc_number <= 0 || key_.item_sequence <= 0) return;
    PrintLabels();
}

void CheckInListExpand::OnUpdate() {
    if (!Usable(Item(kUpdate))) return;
    HideBubble();
    const std::string library = Library();
    if (key_.doc_number <= 0 || library.empty()) {
        if (list_) list_->RefreshAfterEdit(-1);
        return;
    }
    if (mode_ == 1) {
        ReadIntoItem();
        RequestResult out = Waiting([&](RequestResult &o) {
            RequestC0138::Instance()->Replace(o, library, key_.doc_number, key_.item_sequence);
        });
        ShowServerMessages(this, out);
        if (out.error_code == 20) {
            GoPosition(out.error_control_id, ErrorText(out));
            return;
        }
        if (out.error_code != 0) {
            // The user's values stay in the form, still in mode 1; nothing is reloaded.
            KeepAndShowRequestResult(this, out);
            return;
        }
        FillFromItem();
        if (list_) list_->RefreshAfterEdit(key_.item_sequence);
        return;
    }
    if (mode_ == 2) {
        ReadIntoItem();
        RequestC0138 &request = *RequestC0138::Instance();
        RequestResult out = Waiting([&](RequestResult &o) { request.New(o, library, key_.doc_number); });
        if (out.error_code == 20) {
            GoPosition(out.error_control_id, ErrorText(out));
            return;
        }
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            if (list_) list_->RefreshAfterEdit(-1);
            return;
        }
        key_.item_sequence = request.Item().bib_s;
        if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->ApplyPendingSelection();
        if (list_) list_->RefreshAfterEdit(key_.item_sequence);
        return;
    }
    if (mode_ != 4) return;
    ReadIntoIssue();
    const bool first = first_of_run_;
    const RequestPrintParams print = SelectPrintout("ItemArrival");
    RequestC0309 &request = *RequestC0309::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        request.Put(o, library, key_.doc_number, key_.item_sequence, print, first);
    });
    ShowServerMessages(this, out);
    if (out.error_code == 20) {
        GoPosition(out.error_control_id, ErrorText(out));
        return;
    }
    first_of_run_ = false;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        if (dialog_) dialog_->Step(false);
        else if (list_) {
            list_->ContinueArrival("", "", false);
        }
        return;
    }
    FillFromIssue();
    std::vector<std::string> lines;
    for (int32_t i = 0; i < request.RowCount(); ++i)
        if (const char *row = request.Row(i)) lines.emplace_back(row);
    log_.insert(log_.end(), lines.begin(), lines.end());
    FetchAndPrint(library, request.PrintFile());
    char label[4] = "";
    ReadProgramSetting("CheckInListExpand", "ArriveAutoPrintLabel", "N", label, sizeof label, 0, false);
    if (label[0] == 'Y') PrintLabels();
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->ApplyPendingSelection();
    if (dialog_) {
        dialog_->Step(true);
        return;
    }
    if (list_) {
        const std::string line1 = first && !lines.empty() ? lines[0] : "";
        const std::string line2 = first ? (lines.size() > 1 ? lines[1] : "") : (lines.empty() ? "" : lines[0]);
        list_->ContinueArrival(line1, line2, true);
    }
}

void CheckInListExpand::OnCancelEdit() {
    if (!Usable(Item(kCancel))) return;
    HideBubble();
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->ApplyPendingSelection();
    if (mode_ == 1) {
        ShowIssue(key_);
    } else if (mode_ == 2) {
        if (list_) list_->RefreshAfterEdit(-1);
    } else if (mode_ == 4) {
        if (dialog_) dialog_->Step(false);
        else if (list_) list_->ContinueArrival("", "", false);
    }
}

void CheckInListExpand::OnSkip() {
    if (!Usable(Item(kSkip)) || mode_ != 4) return;
    if (dialog_) dialog_->Step(true);
    else if (list_) list_->ContinueArrival("", "", true);
}

void CheckInListExpand::OnLocationButton(int number) {
    if (!Usable(Item(number == 1 ? kLocation1Button : kLocation2Button))) return;
    // The issue form keeps 80 characters of the location taken.
    PickItemLocation(*this, number == 1 ? location1_kind_ : location2_kind_, Library(), Value(kSubLibrary).substr(0, 5),
                     number == 1 ? '1' : '2', number == 1 ? kLocation1 : kLocation2,
                     number == 1 ? kLocationType : kSecondLocationType, 80);
}

void CheckInListExpand::OnShowScreen(int screen) {
    if (screen == -1) return;
    const bool fields = screen == 1 || screen == 2;
    for (int id : {kUpdate, kCancel, kPrintLabel})
        if (UiWindow *w = Item(id)) w->Show(fields);
    if (UiWindow *w = Item(kSkip)) w->Show(fields && mode_ == 4 && (!list_ || list_->HasMoreToArrive()));
    if (screen == 1) {
        for (auto [button, kind] : {std::pair{kLocation1Button, location1_kind_}, std::pair{kLocation2Button, location2_kind_}})
            if (UiWindow *w = Item(button)) {
                w->Show(kind >= '3');
                w->Enable(kind >= '3');
            }
    }
    if (fields) SyncLinkedLabel(screen);
}

int64_t CheckInListExpand::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        OnShowScreen(int(event.wparam));
        return event.wparam == -1 ? 0 : 1;
    }
    if (event.message == kMsgControlChanged) {
        const int id = int(event.wparam);
        if (id == kSubLibrary) OnSubLibraryChanged();
        if (id == kDesc2 && !copying_desc_) {
            copying_desc_ = true;
            SetValue(kDesc, Value(kDesc2));
            copying_desc_ = false;
        }
    }
    if (event.message == UI_SIZE) return OnSizeWithBrowser(event, kBrowser);
    return ABaseFormView::OnMessage(event);
}

bool CheckInListExpand::OnCommand(int id, int code) {
    if (id == kSubLibrary && code == UI_EN_CHANGE) OnSubLibraryChanged();
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kUpdate: OnUpdate(); return true;
        // Cancel gives up the edit; in the arrival dialog it ends the walk through Step.
        case kCancel: OnCancelEdit(); return true;
        case kSkip: OnSkip(); return true;
        case kPrintLabel: OnPrintLabel(); return true;
        case kLocation1Button: OnLocationButton(1); return true;
        case kLocation2Button: OnLocationButton(2); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- CheckInArrivalDlg ----

CheckInArrivalDlg::CheckInArrivalDlg(const int32_t *item_sequences, int32_t document, UiWindow *parent)
    : ABaseFormDlg(parent, "CheckInListExpand"), document_(document) {
    for (int i = 0; item_sequences && i < kMaxItems; ++i)
        if (item_sequences[i] != 0) items_.push_back(item_sequences[i]);
    count_ = int(items_.size());
}

CheckInArrivalDlg::~CheckInArrivalDlg() {
    if (form_) form_->Destroy();
    if (gen_) gen_->Destroy();
}

bool CheckInArrivalDlg::OnInitDialog() {
    if (!ABaseFormDlg::OnInitDialog()) return false;
    UiSplitter &splitter = Splitter();
    UiRect r = splitter.ClientRect();
    form_ = std::make_unique<CheckInListExpand>();
    gen_ = std::make_unique<AGenView>();
    if (!form_->CreateForm(&splitter, {r.left, r.top, r.right, r.top + 2 * ClientRect().Height()}) ||
        !gen_->Create(&splitter, 2, {r.left, r.bottom, r.right, r.bottom}) || !form_->Exists()) {
        form_.reset();
        gen_.reset();
        splitter.Destroy();
        return true;
    }
    splitter.SetPane(0, form_.get());
    splitter.SetPane(1, gen_.get());
    form_->SetDialogMode(1);
    form_->SetHostDialog(this);
    form_->SetArrivalDialog(this);
    SetInitialFocus(form_.get(), nullptr);
    LayoutSplitter();
    position_ = 0;
    Step(true);
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kStartTimer, kStartDelayMs);
    return true;
}

void CheckInArrivalDlg::Step(bool go_on) {
    if (closing_ || !form_) return;
    // A failed opening goes on with the next entry; only the end (or Step with 0) closes.
    while (go_on && position_ < count_) {
        CheckInKey key{};
        key.doc_number = document_;
        key.item_sequence = items_[size_t(position_)];
        ++position_;
        if (form_->StartArrival(key)) return;
    }
    closing_ = true;
    EndDialog(IDCANCEL);
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (s && s->logOnArrival && !form_->ArrivalLog().empty()) ShowSerialArriveLog(this, form_->ArrivalLog());
}

// ---- SerialArriveLogDlg ----

SerialArriveLogDlg::SerialArriveLogDlg(UiWindow *parent, const std::vector<std::string> &lines, int *status)
    : ABaseDialog(parent, "SerialArriveLog", kTemplate), lines_(lines) {
    if (status) *status = 0;
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
}

bool SerialArriveLogDlg::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, 15);
    r.AddToResizer(this, IDCANCEL, 10);
    r.AddToResizer(this, kHelpButton, 10);
    r.AddToResizer(this, 98, 14);
    if (!ABaseDialog::OnInitDialog()) return false;
    FillLog();
    return true;
}

void SerialArriveLogDlg::FillLog() {
    AListBox *list = GetAListBox(kList);
    if (!list || lines_.empty()) return;
    list->ClearLines();
    list->SetCaptionLine(lines_[0]);
    for (size_t i = 1; i < lines_.size(); ++i) list->AddLine(lines_[i]);
}

void ShowSerialArriveLog(UiWindow *parent, const std::vector<std::string> &lines) {
    int status = -1;
    SerialArriveLogDlg dialog(parent, lines, &status);
    if (status != 0 || dialog.DoModal(parent) < 0) ShowMessage(parent, "SerialArriveLog", "");
}
