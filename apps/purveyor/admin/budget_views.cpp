// The budget list and form (budget_views.h).
#include "apps/purveyor/admin/budget_views.h"

#include "apps/purveyor/admin/budget_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "apps/purveyor/admin/view_support.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/serials/transaction_allocate.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/dialog_text.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/requests/common_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/shared/budget_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

using dialogtext::Get;
using dialogtext::Put;

namespace {

using admin_views::usable;
using admin_views::library;
using admin_views::activatePaneRow;
using admin_views::focus;
using admin_views::enable;
using admin_views::show;
using admin_views::trimmed;
using admin_views::cut;
using admin_views::commonZadIvi;

// Shows the budgets in a list above and the selected one in a form below. RunList sends the search
// that the mode calls for; each selection change passes the line's key to the form, whose
// ShowBudget fetches the record, order units, transactions and balance. Saving or cancelling goes
// back through the list's Reselect, which loads the form again. The request objects are shared
// single instances, and the form keeps its data in their records: FillForm and CollectForm move it
// between record and controls, so the record must be filled before FillForm runs.
constexpr int kFieldError = 20;
constexpr const char *kFilterSection = "BudgetListFilter";
// C0145's key type selector of a budget's order units ("Z76").
constexpr int kOrderUnitKind = 1;
// The form modes.
constexpr int kEditing = 1, kCreating = 2;

// The key of one line, or an empty key for a missing list or an index outside it. Callers can pass
// the selection -1 without testing.
BudgetListKey lineKey(AListBox *list, int index) {
    std::string line;
    if (!list || index < 0 || index >= list->Count()) return {};
    list->GetLine(&line, index);
    return BudgetListKey::FromLine(line);
}

// Reads a fixed-size field that may lack its terminator: strnlen stops at the field's size, so the
// neighbouring field is not read along.
std::string field(const char *text, size_t size) { return trimmed(std::string(text, ::strnlen(text, size))); }

}  // namespace

// Splits a key into its trimmed parts. A null key leaves the parsed structure zeroed, so all parts
// come out empty.
BudgetListKey BudgetListKey::Parse(const char *key) {
    BudgetKey parsed{};
    if (key) ParseBudgetKey(&parsed, key);
    BudgetListKey out;
    out.code = field(parsed.budget_code, sizeof parsed.budget_code);
    out.part5 = field(parsed.budget_type, sizeof parsed.budget_type);
    out.part2 = field(parsed.budget_status, sizeof parsed.budget_status);
    out.type = field(parsed.budget_mark, sizeof parsed.budget_mark);
    return out;
}

BudgetListKey BudgetListKey::FromLine(const std::string &line) {
    const std::string key = ScreenLineKey(line.c_str());
    // A line without a key, or with one of blanks only, falls back on its first segment's text as
    // the code, cut to 50 characters; the other parts stay empty.
    if (key.find_first_not_of(' ') != std::string::npos) return Parse(key.c_str());
    BudgetListKey out;
    out.code = cut(trimmed(ScreenLineSegmentText(line.c_str(), 0)), 50);
    return out;
}

// ---- The list ----

AdminBudgets::AdminBudgets() : ABaseFormView("AdminBudgets", kTemplate) {
    RequestC0116 &request = *RequestC0116::Instance();
    // The saved filters go into the request first; Refresh takes them from there into the controls
    // before the first search.
    request.SetSubLibraryFilter(commonZadIvi(kFilterSection, "SubLibrary", 5));
    request.SetYearFilter(commonZadIvi(kFilterSection, "Year", 4));
    request.SetStatusFilter(commonZadIvi(kFilterSection, "Status", 2));
    request.SetAuthorizedFilter(commonZadIvi(kFilterSection, "Authorized", 1));
    AddScreenTabCtrl(kTabs, 1);
    ControlTable &c = Controls();
    c.AddGroup(kGroup);
    for (int id : {kSubLabel, kStatusLabel, kYearLabel, kModeLabel}) c.AddStatic(id, 0);
    c.AddExpandCombo(kMode, "", "PURVEYOR-BUDGET-SEARCH-MODE", nullptr, 1, 0);
    c.AddReturnEdit(kText, 200);
    c.AddExpandEdit(kSubFilter, "", 5, kExpandTemplateS, "ORDER-UNIT", nullptr, 1);
    c.AddExpandEdit(kStatusFilter, "", 2, kExpandTemplateS, "BUDGET-STATUS", nullptr, 1);
    c.AddEdit(kYearFilter, 4);
    c.AddCheck(kAuthorized);
    for (int id : {kApply, kClear, kNew, kDuplicate, kDelete}) c.AddButton(id);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
}

AListBox *AdminBudgets::List() { return GetAListBox(kList); }

// A view of another class becomes null in the cast. The link is made in both directions, as the
// form calls the list back after saving or cancelling.
void AdminBudgets::SetLowerView(UiWindow *view) {
    SetExpandView(dynamic_cast<AdminBudgetsExpand *>(view));
    if (form_) form_->SetListView(this);
}

void AdminBudgets::OnInitialUpdate() {
    // Taken before the base call, so that a later update does not empty a list already filled.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (first && List()) List()->ClearLines();
}

void AdminBudgets::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kDuplicate, kDelete}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kGroup, kModeLabel, kMode, kText, kSubLabel, kSubFilter, kStatusLabel, kStatusFilter, kYearLabel,
                   kYearFilter, kAuthorized, kApply, kClear})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
}

void AdminBudgets::ClearAll() {
    for (int id : {kSubFilter, kYearFilter, kStatusFilter})
        if (UiWindow *w = Item(id)) w->SetText("");
    if (UiWindow *w = Item(kAuthorized)) w->SetCheck(0);
    for (int id : {kSubFilter, kStatusFilter})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts("", "");
    if (List()) List()->ClearLines();
    key_ = BudgetListKey{};
    // Forgetting the library makes the next Refresh search again even when the same library
    // returns.
    loaded_.clear();
    EnableForm(0);
    if (form_) form_->ClearForm();
}

void AdminBudgets::Refresh() {
    EnableForm(1);
    SetOverviewText("", nullptr, 1);
    const std::string lib = library();
    if (lib.empty()) {
        ClearAll();
        return;
    }
    // The list is already that library's, so coming back to the page keeps its lines and
    // selection.
    if (lib == loaded_) return;
    for (int id : {kSubFilter, kStatusFilter})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(lib.c_str(), lib.c_str());
    if (AExpand_Combo *combo = GetExpandCombo(kMode)) {
        combo->SetSource(nullptr, lib.c_str());
        // RunList takes its search from the mode, so the first entry is chosen when none is.
        if (combo->Selection() < 0 && !combo->Items().empty()) combo->SetSelection(0);
    }
    RequestC0116 &request = *RequestC0116::Instance();
    const std::string sub = request.GetSubLibraryFilter(), year = request.GetYearFilter(),
                      status = request.GetStatusFilter(), authorized = request.GetAuthorizedFilter();
    const bool filtered = !sub.empty() || !year.empty() || !status.empty() || authorized != "N";
    TextResources local;
    TextResources &texts = CurrentTextResources() ? *CurrentTextResources() : local;
    // The title tells whether saved filters narrow the list, so a short list is not taken for a
    // complete one.
    SetTitle(texts.GetWindowText("AdminBudgets", filtered ? "Title" : "Title1", ""));
    if (UiWindow *w = Item(kSubFilter)) w->SetText(sub);
    if (UiWindow *w = Item(kYearFilter)) w->SetText(year);
    if (UiWindow *w = Item(kStatusFilter)) w->SetText(status);
    if (UiWindow *w = Item(kAuthorized)) w->SetCheck(authorized == "Y" ? 1 : 0);
    // Comes after the filter controls are set because RunList reads the filters from them, not
    // from the request.
    RunList();
    loaded_ = lib;
}

// The mode as one character. With no combo or no selection it is empty, which RunList treats as
// the group search.
std::string AdminBudgets::ModeCode() {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(kMode)) combo->GetSelectedText(&code);
    return cut(trimmed(code), 1);
}

// Stores the filters, runs the search for the mode and rebuilds the list. A failed request returns
// before the list is cleared, so the former lines stay.
void AdminBudgets::RunList() {
    auto text = [this](int id, size_t width) {
        UiWindow *w = Item(id);
        return cut(w ? w->Text() : "", width);
    };
    // The filter texts are cut to the widths of their edits before they are stored and sent.
    const std::string sub = text(kSubFilter, 5), year = text(kYearFilter, 4), status = text(kStatusFilter, 2);
    UiWindow *check = Item(kAuthorized);
    const std::string authorized = check && check->Check() ? "Y" : "N";
    // Written before the request goes out, so the filters are remembered even if the search fails.
    WriteCommonZadIviSetting(kFilterSection, "SubLibrary", sub.c_str());
    WriteCommonZadIviSetting(kFilterSection, "Year", year.c_str());
    WriteCommonZadIviSetting(kFilterSection, "Status", status.c_str());
    WriteCommonZadIviSetting(kFilterSection, "Authorized", authorized.c_str());
    RequestC0116 &request = *RequestC0116::Instance();
    request.SetSubLibraryFilter(sub);
    request.SetYearFilter(year);
    request.SetStatusFilter(status);
    request.SetAuthorizedFilter(authorized);
    const std::string mode = ModeCode(), key = text(kText, 200);
    RequestResult out;
    ServerWaitScope wait;
    // The action is noted beside the call because NextPage can continue a "LIST" search and no
    // other. The last branch takes mode "5" as well as an empty or unknown one.
    if (mode == "1") lastAction_ = "LIST", request.List(out, library(), key);
    else if (mode == "2") lastAction_ = "KEYWORDS", request.ListKeywords(out, library(), key);
    else if (mode == "3") lastAction_ = "SINGLE", request.ListSingle(out, library(), key);
    else if (mode == "4") lastAction_ = "WILDCARD", request.ListWildcard(out, library(), key);
    else lastAction_ = "GROUP", request.ListGroup(out, library(), key);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    AListBox *list = List();
    if (!list) return;
    list->ClearLines();
    for (int32_t i = 0; i < request.RowCount(); ++i) {
        // Row 0 of the reply holds the column captions. A reply of one row therefore gives an
        // empty list, and three rows give two budgets.
        if (i == 0) list->SetCaptionLine(request.Row(0));
        else list->AddLine(request.Row(i));
    }
    more_ = request.More();
    // A new search may show the message about further hits once more.
    moreHitsShown_ = false;
    list->SetBlockedNavKeys(more_ ? 3 : 4);
    const bool lines = list->Count() > 0;
    enable(Item(kDuplicate), lines);
    enable(Item(kDelete), lines);
    if (lines) list->SetSelection(0);
    OnSearchModeChanged();
    // Runs last and has the final word on the buttons set above: it knows the selected line's key,
    // and it also loads that budget into the form.
    OnSelectionChanged();
}

// Fetches the next lines when the list reaches its end. A "LIST" goes on from the last code shown;
// other searches just get a message, once per search.
void AdminBudgets::NextPage() {
    AListBox *list = List();
    if (!list) return;
    // Off while lines are added, so that adding them cannot ask for another page; the last line of
    // the method turns it on again on each path that gets this far.
    list->SetPagingNotify(false);
    if (more_ && list->Count() > 0) {
        if (lastAction_ == "LIST") {
            RequestC0116 &request = *RequestC0116::Instance();
            RequestResult out;
            ServerWaitScope wait;
            request.List(out, library(), lineKey(list, list->Count() - 1).code);
            wait.End();
            if (out.error_code != 0) {
                KeepAndShowRequestResult(this, out);
            } else {
                // Row 0 is the caption, row 1 the last line already shown.
                for (int32_t i = 2; i < request.RowCount(); ++i) list->AddLine(request.Row(i));
                more_ = request.More();
                list->SetBlockedNavKeys(more_ ? 3 : 4);
            }
        } else if (!moreHitsShown_) {
            // A LIST from the last code would run on past the hits of the other searches:
            // the user narrows the search instead.
            moreHitsShown_ = true;
            ShowMessage(this, "BudgetListMoreHits", "");
        }
    }
    list->SetPagingNotify(true);
}

void AdminBudgets::ClearFilters() {
    for (int id : {kSubFilter, kYearFilter, kStatusFilter})
        if (UiWindow *w = Item(id)) w->SetText("");
    // Searching at once also stores the emptied filters, so they stay empty at the next start.
    if (UiWindow *w = Item(kAuthorized)) w->SetCheck(0);
    RunList();
}

// Enables the filters that go with the mode: all in mode "1", year and status in mode "5", none in
// the others.
void AdminBudgets::OnSearchModeChanged() {
    const std::string mode = ModeCode();
    const std::vector<int> all = {kSubFilter, kYearFilter, kStatusFilter, kAuthorized, kClear};
    if (mode == "1") {
        for (int id : all) enable(Item(id), true);
        enable(Item(kApply), true);
    } else if (mode == "5") {
        for (int id : {kYearFilter, kStatusFilter, kClear, kApply}) enable(Item(id), true);
        for (int id : {kSubFilter, kAuthorized}) enable(Item(id), false);
    } else {
        for (int id : all) enable(Item(id), false);
    }
}

// Takes the key from the selected line, sets the buttons by it and shows the budget in the form.
// With no selection the key is empty and the form clears itself.
void AdminBudgets::OnSelectionChanged() {
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    key_ = lineKey(list, selected);
    enable(Item(kApply), true);
    enable(Item(kNew), true);
    const bool line = list && selected >= 0 && selected < list->Count();
    // A summary line is not a single budget, so it can be neither duplicated nor deleted.
    enable(Item(kDuplicate), line && !key_.Summary());
    enable(Item(kDelete), line && !key_.Summary());
    if (form_) form_->ShowBudget(key_);
}

// Deletes on the server first and takes the line out of the list only after success, without a new
// search.
void AdminBudgets::DeleteBudget() {
    // The button is off for summary lines and for an empty list, so this test also keeps their
    // keys from being sent.
    if (!usable(Item(kDelete))) return;
    if (ShowMessage(this, "DeleteBudgetConfirmation", "") == 2) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0120::Instance()->Delete(out, library(), key_.code);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    AListBox *list = List();
    if (!list) return;
    const int selected = list->Selection();
    if (selected >= 0 && selected < list->Count()) list->DeleteLine(selected);
    if (list->Count() > 0) list->SetSelection(selected > 0 ? selected - 1 : 0);
    enable(Item(kDuplicate), list->Count() > 0);
    enable(Item(kDelete), list->Count() > 0);
    OnSelectionChanged();
}

// Brings the list back after the form has finished, in three ways: a null text just shows the
// selected budget again, a non-empty text searches for it, and an empty text replaces the selected
// line with fresh data.
void AdminBudgets::Reselect(const char *text, const char *mode) {
    activatePaneRow(0);
    // Undoes the EnableForm(0) with which OnCommand locked the list while a budget was being
    // created.
    EnableForm(1);
    if (!text) {
        focus(List());
        OnSelectionChanged();
        return;
    }
    if (*text) {
        if (AExpand_Combo *combo = GetExpandCombo(kMode)) combo->SelectCode(mode ? mode : "1");
        if (UiWindow *w = Item(kText)) w->SetText(text);
        RunList();
        return;
    }
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    if (!list || selected < 0 || selected >= list->Count()) return;
    RequestC0116 &request = *RequestC0116::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // Asks for this one budget, so the other lines and the place in the list stay as they are.
    request.ListSingle(out, library(), key_.code);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Captions alone mean that the budget was not found; the old line is then left standing.
    if (request.RowCount() < 2) return;
    // Delete and insert at the same index exchange the line in place. The selection is set again
    // before OnSelectionChanged reads its key.
    list->DeleteLine(selected);
    list->InsertLine(request.Row(1), selected);
    list->SetSelection(selected);
    OnSelectionChanged();
}

bool AdminBudgets::OnCommand(int id, int code) {
    if (id == kText && code == kNotifyEditReturn) {
        RunList();
        return true;
    }
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelectionChanged();
        return true;
    }
    if (id == kList && code == kNotifyNextPage) {
        NextPage();
        return true;
    }
    if (id == kMode && (code == UI_CBN_SELCHANGE || code == kMsgControlChanged)) {
        OnSearchModeChanged();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kApply: RunList(); return true;
        case kClear: ClearFilters(); return true;
        case kNew:
            // The list is locked only if the form really went into creation (result 1). Otherwise
            // the user would be left with a disabled list and nothing to finish.
            if (form_ && form_->NewBudget() == 1) EnableForm(0);
            return true;
        case kDuplicate:
            if (usable(Item(kDuplicate)) && form_ && form_->DuplicateBudget(key_) == 1) EnableForm(0);
            return true;
        case kDelete: DeleteBudget(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The form ----

namespace {

// One row per edit of the form. The constructor makes the control from it, OnInitialUpdate puts it
// on its screen, and OnFormInitialized registers its position.
struct FieldEdit {
    int id;
    int width;
    const char *table;  // null: a plain edit
    // The field's number in the record, by which the server names a faulty field; Save hands that
    // number to GoPosition.
    int position;
    int screen;
};

const FieldEdit kFields[] = {
    {AdminBudgetsExpand::kCode, 20, nullptr, 2, 0},
    {AdminBudgetsExpand::kType, 5, "BUDGET-TYPE", 3, 0},
    {AdminBudgetsExpand::kExternal, 50, nullptr, 17, 0},
    {AdminBudgetsExpand::kName, 60, nullptr, 12, 0},
    {AdminBudgetsExpand::kDepartment, 20, "DEPARTMENT-NAME", 13, 0},
    {AdminBudgetsExpand::kStatus, 2, "BUDGET-STATUS", 4, 0},
    {AdminBudgetsExpand::kNotes[0], 100, nullptr, 18, 0},
    {AdminBudgetsExpand::kNotes[1], 100, nullptr, 19, 0},
    {AdminBudgetsExpand::kNotes[2], 100, nullptr, 20, 0},
    {AdminBudgetsExpand::kNotes[3], 100, nullptr, 21, 0},
    {AdminBudgetsExpand::kGroups[0], 5, "BUDGET-GROUP-1", 7, 0},
    {AdminBudgetsExpand::kGroups[1], 5, "BUDGET-GROUP-2", 8, 0},
    {AdminBudgetsExpand::kGroups[2], 5, "BUDGET-GROUP-3", 9, 0},
    {AdminBudgetsExpand::kGroups[3], 5, "BUDGET-GROUP-4", 10, 0},
    {AdminBudgetsExpand::kGroups[4], 5, "BUDGET-GROUP-5", 11, 0},
};

// The text fields of the record, by control.
std::vector<std::pair<int, char *>> textFields(C0120Message &m) {
    using E = AdminBudgetsExpand;
    // The pointers lead straight into the message, so writing through them changes the record.
    // They stay usable as long as the message itself.
    return {{E::kType, m.f104},       {E::kExternal, m.f102},  {E::kName, m.f101},       {E::kDepartment, m.f108},
            {E::kStatus, m.f105},     {E::kNotes[0], m.f110_1}, {E::kNotes[1], m.f110_2}, {E::kNotes[2], m.f110_3},
            {E::kNotes[3], m.f110_4}, {E::kGroups[0], m.f109_1}, {E::kGroups[1], m.f109_2}, {E::kGroups[2], m.f109_3},
            {E::kGroups[3], m.f109_4}, {E::kGroups[4], m.f109_5}};
}

// The size of the buffer that textFields gives for the same control, terminator included. The two
// must be kept in step, or CollectForm would write with the wrong limit.
size_t fieldSize(C0120Message &m, int id) {
    using E = AdminBudgetsExpand;
    switch (id) {
    case E::kType: return sizeof m.f104;
    case E::kExternal: return sizeof m.f102;
    case E::kName: return sizeof m.f101;
    case E::kDepartment: return sizeof m.f108;
    case E::kStatus: return sizeof m.f105;
    default: break;
    }
    for (int note : E::kNotes)
        if (id == note) return sizeof m.f110_1;
    // What is left are the group fields; a new field without its own case would get this size too.
    return sizeof m.f109_1;
}

// Reads at most 8 characters, so a field without terminator is no problem: "20240131" gives
// 20240131, and an empty field gives 0.
long dateNumber(const char *text) { return std::atol(std::string(text, ::strnlen(text, 8)).c_str()); }

// The reverse of dateNumber. Zero or less becomes an empty field, any other date 8 digits and the
// terminator, so the field needs at least 9 bytes.
void putDate(char *field, long date) {
    if (date <= 0) field[0] = '\0';
    else std::snprintf(field, 9, "%08ld", date);
}

}  // namespace

AdminBudgetsExpand::AdminBudgetsExpand() : ABaseFormView("AdminBudgetsExpand", kTemplate) {
    ControlTable &c = Controls();
    AddScreenTabCtrl(kTabs, 5);
    for (const FieldEdit &f : kFields) {
        // A field with a code table gets an edit with a list to choose from, the others a plain
        // one.
        if (f.table) c.AddExpandEdit(f.id, "", f.width, kExpandTemplateS, f.table, nullptr, 1);
        else c.AddEdit(f.id, f.width);
    }
    c.AddFloatEdit(kMaxCom, 12, 2);
    c.AddFloatEdit(kMaxExp, 12, 2);
    for (int id : {kAnnual, kOverCredit, kPercent}) c.AddCheck(id);
    c.AddDateDisplay(kOpenDate);
    c.AddDateEdit(kFrom);
    c.AddDateEdit(kTo);
    for (int id : {kMaxComLabel, kMaxExpLabel}) c.AddStatic(id, 0);
    // A label's id is the field's id plus kLabelOffset. The five group fields share the label of
    // the first, so the other four get none; the loop in OnInitialUpdate must leave out the same
    // ones.
    for (const FieldEdit &f : kFields)
        if (f.id != kGroups[1] && f.id != kGroups[2] && f.id != kGroups[3] && f.id != kGroups[4])
            c.AddStatic(f.id + kLabelOffset, 0);
    for (int id : {kOpenDate, kFrom, kTo}) c.AddStatic(id + kLabelOffset, 0);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    c.AddExpandListCtrl(kTrTypes, "", "BUDGET-TRANSACTION", nullptr, 0, 0);
    AddControl(kTrList, std::make_unique<AListBox>(this, kTrList), BDLG_ALISTBOX);
    c.AddExpandListCtrl(kOrderUnits, "", "ORDER-UNIT", nullptr, 0, 0);
    for (int id : {kBalancePrint, kTrFilter, kTrAdd, kTrPrint, kTrTransfer, kRecordUpdate, kUpdate, int(IDCANCEL)})
        c.AddButton(id);
    LinkControls(0, kUpdate, IDCANCEL);
    LinkControls(1, kUpdate, IDCANCEL);
    LinkControls(4, kRecordUpdate, IDCANCEL);
    SetUpdateCaption(kUpdate);
}

void AdminBudgetsExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // Spreads the controls over the screens of the tabs: 0 and 1 the budget's data, 2 the balance,
    // 3 the transactions, 4 the order units.
    for (const FieldEdit &f : kFields) SetControlState(f.id, f.screen);
    for (int id : {kOpenDate, kFrom, kTo}) SetControlState(id, 0);
    for (const FieldEdit &f : kFields)
        if (f.id != kGroups[1] && f.id != kGroups[2] && f.id != kGroups[3] && f.id != kGroups[4])
            SetControlState(f.id + kLabelOffset, 0);
    for (int id : {kOpenDate, kFrom, kTo}) SetControlState(id + kLabelOffset, 0);
    for (int id : {kMaxCom, kMaxExp, kMaxComLabel, kMaxExpLabel, kAnnual, kPercent, kOverCredit}) SetControlState(id, 1);
    for (int id : {kBrowser, kBalancePrint}) SetControlState(id, 2);
    for (int id : {kTrTypes, kTrList, kTrFilter, kTrAdd, kTrPrint, kTrTransfer}) SetControlState(id, 3);
    for (int id : {kOrderUnits, kRecordUpdate}) SetControlState(id, 4);
    // Update and cancel serve several screens, so they are not tied to one; OnShowScreen shows and
    // hides them.
    for (int id : {int(kUpdate), int(IDCANCEL)}) SetControlState(id, -2);
    // The list draws its lines from this request, which is why ListTransactions only tells it how
    // many there are.
    if (AListBox *list = GetAListBox(kTrList)) list->SetLineSource(RequestC0126::Instance());
    SelectFirstTab();
    ShowModeCaption(0, nullptr);
    ClearForm();
}

void AdminBudgetsExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kTrList, kTrTypes, kOrderUnits, kBrowser})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kUpdate), int(IDCANCEL), int(kTrAdd), int(kTrPrint), int(kTrTransfer), int(kTrFilter),
                   int(kRecordUpdate), int(kBalancePrint)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // The strip goes round the balance browser while the form has its template's size, so that
    // the resizer measures the browser's place from the template's edges, as the others'.
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
    // These numbers and those of kFields tie a control to its field in the record, so that
    // GoPosition can find the control for a position the server reports.
    SetSlotData(kOpenDate, 0);
    SetSlotData(kFrom, 5);
    SetSlotData(kTo, 6);
    SetSlotData(kMaxCom, 15);
    SetSlotData(kMaxExp, 16);
    SetSlotData(kOverCredit, 22);
    for (const FieldEdit &f : kFields) SetSlotData(f.id, f.position);
}

void AdminBudgetsExpand::SelectFirstTab() {
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(FirstScreen());
}

void AdminBudgetsExpand::ShowBalanceScreen() {
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(2);
}

// Fetches a budget with all that belongs to it and shows it for editing. Returns 1 when something
// is shown, and 0 after clearing the form for want of a library or code or because a request
// failed.
int AdminBudgetsExpand::ShowBudget(const BudgetListKey &key) {
    EnableForm(1);
    key_ = key;
    EnableLinkedControls(0);
    if (library().empty() || key_.code.empty()) {
        ClearForm();
        return 0;
    }
    ShowModeCaption(1, nullptr);
    AScreenTabCtrl *tabs = ScreenTabs();
    // A summary line has a balance but no record to edit: the other four tabs are switched off,
    // the balance tab is chosen and the rest of the loading is skipped.
    if (key_.Summary()) {
        if (tabs) {
            for (int i : {0, 1, 3, 4}) tabs->SetTabParam(i, 0);
            tabs->SetTabParam(2, 1);
            tabs->SelectTab(2);
        }
        RefreshBalance();
        ArmLinkedControls();
        return 1;
    }
    if (tabs)
        for (int i = 0; i < 5; ++i) tabs->SetTabParam(i, 1);
    RequestResult out;
    ServerWaitScope wait;
    RequestC0120::Instance()->Get(out, library(), key_.code);
    wait.End();
    // The order units are asked for only when the budget was found. Both requests report into the
    // same result, so the test below covers either failure.
    if (out.error_code == 0) {
        ServerWaitScope wait;
        RequestC0145::Instance()->Send(out, kOrderUnitKind, key_.code, library());
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearForm();
        return 0;
    }
    // Needs the replies of both C0120 and C0145 in their records.
    FillForm();
    mode_ = kEditing;
    // The code identifies the budget being replaced, so it can be typed only while creating one.
    if (auto *code = dynamic_cast<VembaEdit *>(GetControl(kCode, BDLG_NONE))) code->SetReadOnly(true);
    ShowAltText1(kUpdate);
    ListTransactions();
    AListBox *transactions = GetAListBox(kTrList);
    enable(Item(kTrPrint), transactions && transactions->Count() > 0);
    RefreshBalance();
    // Armed at the very end, after the fields have received their values.
    ArmLinkedControls();
    return 1;
}

// Prepares the tabs for a new budget. Balance, transactions and order units need a budget that
// exists on the server, so their tabs are off until it is saved.
void AdminBudgetsExpand::SetCreating(int caption) {
    activatePaneRow(1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        for (int i : {2, 3, 4}) tabs->SetTabParam(i, 0);
        for (int i : {0, 1}) tabs->SetTabParam(i, 1);
    }
    ShowModeCaption(caption, nullptr);
}

// Starts an empty budget with a few defaults. Nothing is sent before Save. Returns 1 when the form
// is ready, upon which the list locks itself.
int AdminBudgetsExpand::NewBudget() {
    EnableForm(1);
    key_ = BudgetListKey{};
    if (library().empty()) {
        ClearForm();
        return 0;
    }
    EnableLinkedControls(1);
    SetCreating(2);
    RequestC0120 &request = *RequestC0120::Instance();
    request.Record().Blank();
    C0120Message &m = request.Budget();
    // Defaults go into the blanked record before FillForm shows them: today as the opening date,
    // status "AC", and "A" in the field that is "P" while the percent box is ticked.
    Put(m.f104, "REG");
    putDate(m.f002, ControlDates().TodayNumber());
    Put(m.f105, "AC");
    Put(m.f116, "A");
    // The order units of the budget shown before are still in the shared record; emptying the
    // slots keeps them from appearing with the new one.
    for (auto &slot : RequestC0145::Instance()->Record().Msg().sub_library) slot[0] = '\0';
    FillForm();
    mode_ = kCreating;
    if (auto *code = dynamic_cast<VembaEdit *>(GetControl(kCode, BDLG_NONE))) code->SetReadOnly(false);
    ShowAltText2(kUpdate);
    // Remembered before the first tab is chosen, so that Cancel can return to the tab the user
    // came from.
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->RememberSelection();
    SelectFirstTab();
    focus(Item(kCode));
    return 1;
}

// Fetches the given budget afresh and turns the copy into a new one, unsaved until Save. Only
// after the request succeeds does the form change to creation.
int AdminBudgetsExpand::DuplicateBudget(const BudgetListKey &key) {
    EnableForm(1);
    key_ = key;
    if (library().empty() || key_.code.empty()) {
        ClearForm();
        return 0;
    }
    EnableLinkedControls(1);
    RequestC0120 &request = *RequestC0120::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Get(out, library(), key_.code);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearForm();
        return 0;
    }
    SetCreating(3);
    // Code and opening date are not carried over: the copy needs a code of its own and is opened
    // today.
    Put(request.Budget().f100, "");
    putDate(request.Budget().f002, ControlDates().TodayNumber());
    FillForm();
    mode_ = kCreating;
    if (auto *code = dynamic_cast<VembaEdit *>(GetControl(kCode, BDLG_NONE))) code->SetReadOnly(false);
    ShowAltText2(kUpdate);
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->RememberSelection();
    SelectFirstTab();
    focus(Item(kCode));
    return 1;
}

// Blanks the shared records and lets FillForm show them, so controls and records agree. The form
// is disabled last.
void AdminBudgetsExpand::ClearForm() {
    ShowModeCaption(0, nullptr);
    RequestC0120::Instance()->Record().Blank();
    for (auto &slot : RequestC0145::Instance()->Record().Msg().sub_library) slot[0] = '\0';
    FillForm();
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
    if (AListBox *list = GetAListBox(kTrList)) list->FillEmptyLines(0);
    EnableForm(0);
}

// Copies the C0120 and C0145 records into the controls. It sends nothing, so it can run again
// after a refused save to show what the record holds.
void AdminBudgetsExpand::FillForm() {
    C0120Message &m = RequestC0120::Instance()->Budget();
    if (AExp_ListCtrl *units = GetExpandListCtrl(kOrderUnits)) units->SetSource(nullptr, library().c_str());
    auto set = [this](int id, const std::string &text) {
        UiWindow *w = GetControl(id, BDLG_NONE);
        if (auto *edit = dynamic_cast<VembaEdit *>(w)) edit->SetText(text);
        else if (w) w->SetText(text);
    };
    set(kCode, field(m.f100, sizeof m.f100));
    for (auto &[id, text] : textFields(m)) set(id, field(text, fieldSize(m, id)));
    if (auto *e = dynamic_cast<ANumberEdit *>(GetControl(kMaxCom, BDLG_NONE))) e->SetValue(m.f120);
    if (auto *e = dynamic_cast<ANumberEdit *>(GetControl(kMaxExp, BDLG_NONE))) e->SetValue(m.f121);
    if (auto *d = dynamic_cast<ADateDisplay *>(GetControl(kOpenDate, BDLG_NONE))) d->SetDateValue(dateNumber(m.f002));
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kFrom, BDLG_NONE))) d->SetDateValue(dateNumber(m.f106));
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kTo, BDLG_NONE))) d->SetDateValue(dateNumber(m.f107));
    // The boxes stand for letters in the record: "C" ticks over-credit, "Y" annual and "P"
    // percent. Any other content leaves the box clear.
    if (UiWindow *w = Item(kOverCredit)) w->SetCheck(m.extra_12[0] == 'C' ? 1 : 0);
    if (UiWindow *w = Item(kAnnual)) w->SetCheck(m.f115[0] == 'Y' ? 1 : 0);
    if (UiWindow *w = Item(kPercent)) w->SetCheck(m.f116[0] == 'P' ? 1 : 0);
    UpdatePercentCaptions();
    std::string units;
    for (const auto &slot : RequestC0145::Instance()->Record().Msg().sub_library) {
        std::string code = field(slot, sizeof slot);
        // The units fill the slots from the front, so the first empty one ends the list: two units
        // AB and CD give "AB CD ".
        if (code.empty()) break;
        units += code + " ";
    }
    if (AExp_ListCtrl *list = GetExpandListCtrl(kOrderUnits)) list->SetSelectedCodes(units);
}

// The same two limits are amounts or percentages depending on the box, so their labels get " (%)"
// while it is ticked.
void AdminBudgetsExpand::UpdatePercentCaptions() {
    TextResources local;
    TextResources &texts = CurrentTextResources() ? *CurrentTextResources() : local;
    UiWindow *percent = Item(kPercent);
    const std::string suffix = percent && percent->Check() ? " (%)" : "";
    if (UiWindow *w = Item(kMaxComLabel))
        w->SetText(texts.GetControlText("AdminBudgetsExpand", "Static", "MaxOverCom", "") + suffix);
    if (UiWindow *w = Item(kMaxExpLabel))
        w->SetText(texts.GetControlText("AdminBudgetsExpand", "Static", "MaxOverExp", "") + suffix);
}

// Writes the controls into the C0120 record for saving. Fields without a control keep what GET or
// NewBudget put there, apart from the child budgets blanked at the end.
void AdminBudgetsExpand::CollectForm() {
    C0120Message &m = RequestC0120::Instance()->Budget();
    auto text = [this](int id, size_t size) {
        UiWindow *w = GetControl(id, BDLG_NONE);
        // One less than the buffer leaves room for the terminator: a field of 6 bytes takes 5
        // characters.
        return cut(w ? w->Text() : "", size - 1);
    };
    // Kept apart from the record: Save passes it to New, while an edited budget goes under
    // key_.code.
    newCode_ = trimmed(text(kCode, 51));
    for (auto &[id, field] : textFields(m)) {
        const size_t size = fieldSize(m, id);
        std::snprintf(field, size, "%s", text(id, size).c_str());
    }
    if (auto *e = dynamic_cast<ANumberEdit *>(GetControl(kMaxCom, BDLG_NONE))) m.f120 = e->GetValue();
    if (auto *e = dynamic_cast<ANumberEdit *>(GetControl(kMaxExp, BDLG_NONE))) m.f121 = e->GetValue();
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kFrom, BDLG_NONE))) putDate(m.f106, d->GetDateValue());
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kTo, BDLG_NONE))) putDate(m.f107, d->GetDateValue());
    UiWindow *w = Item(kOverCredit);
    Put(m.extra_12, w && w->Check() ? "C" : "D");
    w = Item(kAnnual);
    Put(m.f115, w && w->Check() ? "Y" : "N");
    w = Item(kPercent);
    Put(m.f116, w && w->Check() ? "P" : "A");
    // The child budgets always go blank.
    for (char *slot : {m.extra_27, m.extra_28, m.extra_29, m.extra_30, m.extra_31, m.extra_32, m.extra_33,
                       m.extra_34, m.extra_35, m.extra_36, m.extra_37, m.extra_38, m.extra_39, m.extra_40,
                       m.extra_41, m.extra_42, m.extra_43, m.extra_44, m.extra_45, m.extra_46})
        slot[0] = '\0';
}

// Collects the form and replaces the budget or creates it, depending on the mode. On any error the
// form stays open, so the entries can be corrected and saved again.
void AdminBudgetsExpand::Save() {
    if (!usable(Item(kUpdate))) return;
    CollectForm();
    RequestC0120 &request = *RequestC0120::Instance();
    RequestResult out;
    ServerWaitScope wait;
    if (mode_ == kEditing) request.Replace(out, library(), key_.code);
    else request.New(out, library(), newCode_);
    wait.End();
    // This code names a faulty field: the form is filled from the record again and the cursor goes
    // to that field with the server's text, instead of a general error message.
    if (out.error_code == kFieldError) {
        FillForm();
        GoPosition(out.error_control_id, out.error_text);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (!list_) return;
    if (mode_ == kEditing) {
        // An existing budget has its line refreshed in place; a new one is not in the list yet, so
        // the list searches for its code.
        list_->Reselect("", "1");
    } else {
        const std::string code = newCode_;
        list_->Reselect(code.c_str(), "1");
    }
}

// While editing, the budget is fetched again, which discards the changes. While creating, the list
// is unlocked and shows its selected budget, and the tab remembered at the start of the creation
// comes back.
void AdminBudgetsExpand::Cancel() {
    if (!usable(Item(IDCANCEL))) return;
    if (mode_ == kEditing) {
        ShowBudget(key_);
        return;
    }
    if (list_) list_->Reselect(nullptr, "1");
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->ApplyPendingSelection();
}

void AdminBudgetsExpand::ListTransactions() {
    std::string filter;
    if (AExp_ListCtrl *types = GetExpandListCtrl(kTrTypes)) types->GetSelectedCodes(&filter);
    RequestC0126 &request = *RequestC0126::Instance();
    // The ticked transaction types go along as a filter of at most 100 characters. AddTransaction
    // and TransferFromBudget list again without setting these, so the last parameters stay in
    // force.
    request.SetParams(library(), key_.code, cut(filter, 100));
    RequestResult out;
    ServerWaitScope wait;
    request.ClearParams(out, 1, 20);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    AListBox *list = GetAListBox(kTrList);
    if (!list) return;
    // Makes as many empty lines as there are transactions; their texts come from the request set
    // as line source.
    list->FillEmptyLines(request.Total());
    list->SetCaptionLine(request.Caption());
    // The last line is selected: of 37 transactions that is index 36.
    if (list->Count() > 0) list->SetSelection(list->Count() - 1);
}

void AdminBudgetsExpand::RefreshBalance() {
    const std::string &type = key_.type;
    // The key's type decides how the balance is looked up: "G" by sub key, "W" by its own number
    // type, anything else by plain budget number. PrintBalance chooses in the same way, so the
    // printout matches the screen.
    balanceKeyType_ = type == "G" ? "SUB-KEY" : type == "W" ? "BUDGET-NUMBER-W" : "BUDGET-NUMBER";
    RequestC0115 &request = *RequestC0115::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.GetHtml(out, library(), key_.code, balanceKeyType_);
    wait.End();
    auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE));
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // The browser is emptied on failure, or the balance of another budget would stay under
        // this one.
        if (browser) browser->Clear();
        return;
    }
    if (browser) browser->LoadTabFile(request.Html());
}

// Has the server prepare the balance printout in the chosen format, then fetches and prints the
// file it names.
void AdminBudgetsExpand::PrintBalance() {
    if (!usable(Item(kBalancePrint))) return;
    const std::string &type = key_.type;
    const std::string keyType = type == "G" ? "SUB-KEY" : type == "W" ? "BUDGET-NUMBER-W" : "BUDGET-NUMBER";
    PrintUtility *print = PurveyorPrintUtility();
    if (!print) return;
    // The user's choice must come before the request, which takes the selection along.
    print->SelectPrintoutParams("BudgetInfo");
    RequestC0130 &request = *RequestC0130::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, library(), key_.code, keyType, print->Selection());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // An empty file name means there is nothing to fetch.
    if (!request.PrintFileName().empty()) print->FetchAndPrint(library(), request.PrintFileName(), true);
}

void AdminBudgetsExpand::PrintTransactions() {
    if (!usable(Item(kTrPrint))) return;
    PrintUtility *print = PurveyorPrintUtility();
    if (!print) return;
    std::string filter;
    // The filter comes from the listing request rather than from the ticks, so the printout
    // matches the lines shown even if the ticks were changed since.
    RequestC0126::Instance()->GetFilter(filter);
    print->SelectPrintoutParams("Transactions");
    RequestC0128 &request = *RequestC0128::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, library(), key_.code, filter, print->Selection());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (!request.PrintFileName().empty()) print->FetchAndPrint(library(), request.PrintFileName(), true);
}

void AdminBudgetsExpand::AddTransaction() {
    int32_t first = 0, second = 0;
    TransactionAllocate dialog(this, library(), key_.code, &first, &second);
    // Points at a dialog on the stack, so it may be set only while DoModal runs and must be null
    // again before the method ends.
    allocate_ = &dialog;
    const int result = dialog.DoModal(this);
    allocate_ = nullptr;
    if (result == IDOK) {
        RequestC0126 &request = *RequestC0126::Instance();
        RequestResult out;
        ServerWaitScope wait;
        // Lists again from the start with the parameters already set, so that the new transaction
        // appears.
        request.ClearParams(out, 1, 20);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        if (AListBox *list = GetAListBox(kTrList)) {
            list->SetCaptionLine(request.Caption());
            list->FillEmptyLines(request.Total());
            if (list->Count() > 0) list->SetSelection(list->Count() - 1);
        }
        // There is now at least the transaction just added, even if the list was empty and
        // printing disabled before.
        enable(Item(kTrPrint), true);
    }
    RefreshBalance();
}

// Opens the transfer dialog with this budget on the left, and lists the transactions again if at
// least one transfer was made.
void AdminBudgetsExpand::TransferFromBudget() {
    char value[2] = "";
    ReadProgramSetting("Budget", "CheckActiveBudgetOnTransfer", "N", value, sizeof value, 1, false);
    const std::string status = field(RequestC0120::Instance()->Budget().f105, 3);
    // The question is asked here because the dialog does not repeat it for its left budget. It
    // appears only when the status is not "AC" and the setting is "Y"; an answer other than 1
    // stops the transfer.
    if (status != "AC" && value[0] == 'Y' && ShowMessage(this, "BudgetNotActive", "") != 1) return;
    BudgetTransferDialog dialog(this, key_.code);
    transfer_ = &dialog;
    dialog.DoModal(this);
    transfer_ = nullptr;
    // The dialog object still exists after DoModal, so its view can tell the number of transfers.
    // How the dialog was closed does not matter: a transfer is done once it was sent.
    if (dialog.View() && dialog.View()->Transfers() > 0) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC0126::Instance()->ClearParams(out, 1, 20);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        if (AListBox *list = GetAListBox(kTrList)) {
            list->FillEmptyLines(RequestC0126::Instance()->Total());
            if (list->Count() > 0) list->SetSelection(list->Count() - 1);
        }
    }
    RefreshBalance();
}

void AdminBudgetsExpand::SaveOrderUnits() {
    if (!usable(Item(kRecordUpdate))) return;
    std::string codes;
    if (AExp_ListCtrl *list = GetExpandListCtrl(kOrderUnits)) list->GetSelectedCodes(&codes);
    std::vector<std::string> units;
    std::istringstream in(codes);
    // The codes arrive as one text separated by blanks, and each is cut to 5 characters: "AB CD"
    // gives two units.
    for (std::string code; in >> code;) units.push_back(code.substr(0, 5));
    // Server keeps at most 20: more are refused here rather than cut there.
    if (units.size() > size_t(kMaxOrderUnits)) {
        ShowMessage(this, "TooManyOrderUnits", "d", {int(kMaxOrderUnits)});
        return;
    }
    RequestC0145 &request = *RequestC0145::Instance();
    C0145Message &m = request.Record().Msg();
    // All slots are emptied first. Going from five units to two would otherwise leave the last
    // three in the record and send them again.
    for (int i = 0; i < 100; ++i) std::memset(m.sub_library[i], 0, sizeof m.sub_library[i]);
    for (size_t i = 0; i < units.size(); ++i) Put(m.sub_library[i], units[i]);
    RequestResult out;
    ServerWaitScope wait;
    request.Replace(out, kOrderUnitKind, key_.code, library());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The empty text refreshes the list line, and the form is then loaded anew with the units as
    // the server stored them.
    if (list_) list_->Reselect("", "1");
}

// Update belongs to screens 0 and 1, cancel to 0, 1 and 4. Screen 4 has its own update button, and
// screens 2 and 3 have nothing to save. Screen -1 changes nothing and returns 0.
int AdminBudgetsExpand::OnShowScreen(int screen) {
    if (screen == -1) return 0;
    if (screen >= 0 && screen <= 4) {
        show(Item(kUpdate), screen <= 1);
        show(Item(IDCANCEL), screen <= 1 || screen == 4);
    }
    SyncLinkedLabel(screen);
    return 1;
}

int64_t AdminBudgetsExpand::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // The base switches the screen first; the two shared buttons are set afterwards, so that
        // its switch does not undo them.
        int64_t answer = ABaseFormView::OnMessage(event);
        OnShowScreen(int(event.wparam));
        return answer;
    }
    return ABaseFormView::OnMessage(event);
}

bool AdminBudgetsExpand::OnCommand(int id, int code) {
    if (id == kPercent && (code == kNotifyEditReturn || code == UI_BN_CLICKED)) {
        UpdatePercentCaptions();
        // Return in the box ends here, while a click goes on to the base class after the labels
        // have been changed.
        return code == kNotifyEditReturn ? true : ABaseFormView::OnCommand(id, code);
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kUpdate: Save(); return true;
        case IDCANCEL: Cancel(); return true;
        case kRecordUpdate: SaveOrderUnits(); return true;
        case kTrFilter: ListTransactions(); return true;
        case kTrAdd: AddTransaction(); return true;
        case kTrTransfer: TransferFromBudget(); return true;
        case kTrPrint: PrintTransactions(); return true;
        case kBalancePrint: PrintBalance(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
