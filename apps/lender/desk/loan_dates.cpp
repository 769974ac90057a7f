// The due-date table panes (loan_dates.h).
#include "apps/lender/desk/loan_dates.h"

#include <cstring>
#include <memory>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_settings.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/server_call.h"
#include "client/requests/circulation/desk_requests.h"

namespace {

// Runs two panes over one due-date table: a list of its rows and a line with the selected row's
// fields. Both work on the rows held by the single RequestC0401 object and share the selected
// index kept in the desk's settings. Refresh leads through Reload and ShowLines to OnSelChange,
// which stores the index and has the line pane show that row. An update goes the other way: the
// fields are written into the row, the table is sent to Server, and on success the list fetches it
// again. Each pane reaches the other through a pointer that may be null.
const char *const kColumns = "CIR_DATE_LIST";
constexpr int kEditNotify = 1135;
// The positions a refused table names, in the order of the line's editable values.
enum : int { kPosDueDate = 1, kPosDueHour = 2, kPosReqDueDate = 3, kPosReqDueHour = 4 };

// True only with a context whose library is set; the panes are emptied or left alone otherwise.
bool HasLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c && c->IsLibrarySet();
}

std::string Library() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : "";
}

// Returns a reference to the shared object, so a change to its rows is seen by both panes at once.
RequestC0401 &Table() { return *RequestC0401::Instance(); }

// Gives a reference so that callers can assign through it. Without a settings object a static
// takes the value, and no caller has to check for null.
int &SelectedRow() {
    static int none = 0;
    LenderSettings *s = CurrentLenderSettings();
    return s ? s->selectedDueDateRow : none;
}

}  // namespace

// ---- The list ----

LoanDatesList::LoanDatesList() : ABaseFormView("LoanDatesList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    Controls().AddStatic(kSubLibLabel, 0);
    Controls().AddExpandEdit(kSubLib, "", int(kSubLibLength), kExpandTemplateM, "SUB-LIBRARY", nullptr, 0);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddButton(kRefresh);
    char value[16] = "";
    // The remembered sublibrary is only stored here; it reaches the edit in Refresh, once a
    // library is known.
    ReadProgramSetting("General", "DatesDefaultSubLibrary", "", value, sizeof value, 1, false);
    sublibrary_ = std::string(value).substr(0, kSubLibLength);
    char update[8] = "";
    ReadProgramSetting("General", "UpdateDatesDefaultSubLibrary", "", update, sizeof update, 1, true);
    // Only a value starting with N or n turns this off; with no setting at all, a newly chosen
    // sublibrary is remembered as the default.
    update_default_ = !(update[0] == 'N' || update[0] == 'n');
}

void LoanDatesList::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab frame and the list grow with the pane in both directions, while the controls below
    // keep their place at the top left.
    for (int id : {int(kTabs), int(kList)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kSubLibLabel), int(kSubLib), int(kRefresh)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
}

// The fields are added in column order, so a change here has to match the CIR_DATE_LIST columns.
std::string LoanDatesList::LineOf(const CalendarRow &row) {
    DateFormat &dates = ControlDates();
    TabColLine line;
    line.EnsureColumnTable();
    line.AddField('L', row.item_status);
    line.AddField('L', row.bor_status);
    line.AddField('L', dates.FormatDateNumber(row.loan_due_date));
    line.AddField('L', dates.FormatTimeNumber(row.due_hour));
    // The request date and hour are blank when they equal the loan's, each compared on its own.
    // With 1700 for both hours the sixth field is blank, while the seventh shows the request hour
    // in any case.
    line.AddField('L', row.hold_due_date == row.loan_due_date ? "" : dates.FormatDateNumber(row.hold_due_date));
    line.AddField('L', row.hold_due_hour == row.due_hour ? "" : dates.FormatTimeNumber(row.hold_due_hour));
    line.AddField('L', dates.FormatTimeNumber(row.hold_due_hour));
    return line.BuildLine(kColumns, 'L');
}

void LoanDatesList::Refresh() {
    // Comes before the library check, because Clear disables the form again.
    EnableForm(1);
    if (!HasLibrary()) {
        Clear();
        return;
    }
    auto *edit = dynamic_cast<AExpandEdit *>(GetControl(kSubLib, BDLG_NONE));
    if (sublibrary_.empty() && edit) {
        // The operator picks one of the library's sublibraries; the pick comes back as a change.
        edit->SetExpandTexts("", Library().c_str());
        edit->PickEntry(0, false);
        // The text is read back from the edit, so the pick is taken over whether or not its change
        // has been handled by now.
        std::string picked = edit->Text().substr(0, kSubLibLength);
        if (!picked.empty()) sublibrary_ = picked;
    }
    if (edit) {
        // Set again on each refresh, because the library may have changed since the last one.
        edit->SetExpandTexts("", Library().c_str());
        edit->SetText(sublibrary_);
    }
    // Undoes the disabling done by Clear.
    if (UiWindow *b = Item(kRefresh)) b->Enable(true);
    Reload();
}

void LoanDatesList::Reload() {
    const std::string library = Library();
    // The table is asked for as of today. If the call fails, the lines already on show stay.
    if (CallServer(this, [&](RequestResult &out) {
            Table().Get(out, library, sublibrary_, int32_t(ControlDates().TodayNumber()));
        }) != 0)
        return;
    ShowLines();
}

void LoanDatesList::ShowLines() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    // Read before the lines are cleared, since the selection is needed again once the new ones are
    // in.
    int remembered = list->Selection();
    list->ClearLines();
    TabColLine caption;
    caption.EnsureColumnTable();
    list->SetCaptionLine(caption.BuildHeaderLine(kColumns, 'L'));
    for (const CalendarRow &row : Table().Rows()) list->AddLine(LineOf(row));
    // The selection is kept by position, not by content. With index 5 remembered and three new
    // lines, the last one, index 2, is selected; so it is when nothing was selected before. An
    // empty list gets -1.
    if (remembered >= 0 && remembered < list->Count()) list->SetSelection(remembered);
    else list->SetSelection(list->Count() - 1);
    // Called directly, so the line pane takes the new values even when the index has not changed.
    OnSelChange();
}

void LoanDatesList::OnSelChange() {
    AListBox *list = GetAListBox(kList);
    int index = list ? list->Selection() : -1;
    // No selection is stored as 0, the same as the first row; ShowLine therefore checks for an
    // empty list itself.
    SelectedRow() = index < 0 ? 0 : index;
    if (info_) info_->ShowLine();
}

void LoanDatesList::OnSubLibChanged() {
    if (!HasLibrary()) return;
    UiWindow *edit = Item(kSubLib);
    if (!edit) return;
    std::vector<char> text(edit->Text().begin(), edit->Text().end());
    // Cut or filled with NULs to the full length, then closed with one more NUL, since
    // CollapseBlanks is handed a plain C string.
    text.resize(kSubLibLength);
    text.push_back('\0');
    CollapseBlanks(text.data());
    std::string typed = text.data();
    if (typed.empty()) {
        // Nothing asked of Server: the list and the detail are emptied.
        if (AListBox *list = GetAListBox(kList)) list->ClearLines();
        edit->SetText("");
        OnSelChange();
        return;
    }
    if (typed == sublibrary_) return;
    sublibrary_ = typed;
    // Remembered before the reload, whatever Server answers for it.
    if (update_default_) WriteProgramSetting("General", "DatesDefaultSubLibrary", sublibrary_.c_str());
    Reload();
}

// Empties only what is on show: sublibrary_ and the table's rows stay, so a later Refresh with a
// library puts the sublibrary back in the edit.
void LoanDatesList::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    if (UiWindow *edit = Item(kSubLib)) edit->SetText("");
    if (UiWindow *b = Item(kRefresh)) b->Enable(false);
    ShowModeCaption(0, nullptr);
    EnableForm(0);
    if (info_) info_->Clear();
}

// The line pane calls this after Server has taken a change. The reload fetches the table anew, and
// ShowLines selects the same position again.
void LoanDatesList::AfterUpdate() {
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->ActivatePaneRow(true, 0);
    EnableForm(1);
    Reload();
}

bool LoanDatesList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kRefresh && code == UI_BN_CLICKED) {
        // The click counts as handled even when the button is disabled or hidden; it just does
        // nothing then.
        if (UiWindow *b = Item(kRefresh); b && b->Enabled() && b->Visible()) Reload();
        return true;
    }
    // Return in the edit or a picked value (1135) takes the sublibrary; an emptied edit
    // empties the list at once.
    if (id == kSubLib && (code == kEditNotify || (code == UI_EN_CHANGE && Item(kSubLib) && Item(kSubLib)->Text().empty()))) {
        OnSubLibChanged();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The line ----

LoanDatesInfo::LoanDatesInfo() : ABaseFormView("LoanDatesInfo", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    for (int id = 7297; id <= 7302; ++id) Controls().AddStatic(id, 0);
    Controls().AddEdit(kItemStatus, 2);
    Controls().AddEdit(kPatronStatus, 2);
    Controls().AddDateEdit(kDueDate);
    Controls().AddTimeEdit(kDueHour);
    Controls().AddDateEdit(kReqDueDate);
    Controls().AddTimeEdit(kReqDueHour);
    Controls().AddButton(kUpdate);
}

void LoanDatesInfo::OnInitialUpdate() {
    // Asked before the base class runs, so that the setup below is done on the first pass only.
    // Repeating it would disable an Update button that ShowLine had enabled.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // The two statuses are for reading only; OnUpdate does not take them back into the row.
    for (int id : {int(kItemStatus), int(kPatronStatus)})
        if (UiWindow *e = Item(id)) e->SetReadOnlyStyle(true);
    if (UiWindow *b = Item(kUpdate)) b->Enable(false);
}

void LoanDatesInfo::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kUpdate, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id = 7297; id <= 7308; ++id) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    // These numbers tie each editable field to the position Server names when it refuses a value;
    // OnUpdate hands that position to GoPosition.
    SetSlotData(kDueDate, kPosDueDate);
    SetSlotData(kDueHour, kPosDueHour);
    SetSlotData(kReqDueDate, kPosReqDueDate);
    SetSlotData(kReqDueHour, kPosReqDueHour);
}

// Returns 1 when a row is shown, 0 when the pane was cleared instead.
int LoanDatesInfo::ShowLine() {
    EnableForm(1);
    std::vector<CalendarRow> &rows = Table().Rows();
    AListBox *list = list_ ? list_->GetAListBox(LoanDatesList::kList) : nullptr;
    // The list is checked as well as the table, because emptying the sublibrary clears the lines
    // while the rows stay in the shared object.
    if (!HasLibrary() || rows.empty() || !list || list->Count() == 0) {
        Clear();
        return 0;
    }
    size_t index = size_t(SelectedRow());
    // The index may come from a longer table: 5 with three rows becomes 2.
    if (index >= rows.size()) index = rows.size() - 1;
    const CalendarRow &row = rows[index];
    if (UiWindow *e = Item(kItemStatus)) e->SetText(row.item_status);
    if (UiWindow *e = Item(kPatronStatus)) e->SetText(row.bor_status);
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kDueDate, BDLG_NONE))) d->SetDateValue(row.loan_due_date);
    if (auto *t = dynamic_cast<ATimeEdit *>(GetControl(kDueHour, BDLG_NONE))) t->SetTimeValue(row.due_hour);
    auto *reqDate = dynamic_cast<ADateEdit *>(GetControl(kReqDueDate, BDLG_NONE));
    auto *reqHour = dynamic_cast<ATimeEdit *>(GetControl(kReqDueHour, BDLG_NONE));
    if (reqDate) reqDate->SetDateValue(row.hold_due_date);
    if (reqHour) reqHour->SetTimeValue(row.hold_due_hour);
    // A '+' row has its request date and hour locked. The loan fields are not locked here, but the
    // disabled button keeps OnUpdate from sending them.
    const bool fixed = row.hold_hour_mode == '+';
    if (reqDate) reqDate->SetReadOnlyStyle(fixed);
    if (reqHour) reqHour->SetReadOnly(fixed);
    if (UiWindow *b = Item(kUpdate)) b->Enable(!fixed);
    return 1;
}

// Leaves the shared rows alone; only the fields, the button and the caption are reset, and the
// form is disabled until the next ShowLine.
void LoanDatesInfo::Clear() {
    for (int id : {int(kItemStatus), int(kPatronStatus)})
        if (UiWindow *e = Item(id)) e->SetText("");
    for (int id : {int(kDueDate), int(kReqDueDate)})
        if (auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE))) d->SetDate("");
    for (int id : {int(kDueHour), int(kReqDueHour)})
        if (auto *t = dynamic_cast<ATimeEdit *>(GetControl(id, BDLG_NONE))) t->SetTime("");
    if (UiWindow *b = Item(kUpdate)) b->Enable(false);
    ShowModeCaption(0, nullptr);
    EnableForm(0);
}

void LoanDatesInfo::OnUpdate() {
    UiWindow *button = Item(kUpdate);
    // A disabled button is checked here too, so a '+' row or an emptied pane is not sent.
    if (!button || !button->Enabled() || !button->Visible()) return;
    std::vector<CalendarRow> &rows = Table().Rows();
    size_t index = size_t(SelectedRow());
    // An index past the end sends nothing. It is not moved to the last row as in ShowLine, since
    // that could change a row the operator did not pick.
    if (index >= rows.size()) return;
    HideBubble();
    // A reference into the shared table: the typed values go straight into the row, and Put then
    // sends the table. A missing control leaves its value as it was.
    CalendarRow &row = rows[index];
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kDueDate, BDLG_NONE))) row.loan_due_date = int32_t(d->GetDateValue());
    if (auto *t = dynamic_cast<ATimeEdit *>(GetControl(kDueHour, BDLG_NONE))) row.due_hour = int32_t(t->GetTimeValue());
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kReqDueDate, BDLG_NONE))) row.hold_due_date = int32_t(d->GetDateValue());
    if (auto *t = dynamic_cast<ATimeEdit *>(GetControl(kReqDueHour, BDLG_NONE))) row.hold_due_hour = int32_t(t->GetTimeValue());
    RequestC0401 &table = Table();
    // The table goes back under its own sublibrary and date. The list's sublibrary_ and today's
    // number may have moved on since the fetch, for instance past midnight.
    const std::string sublibrary = table.Sublibrary();
    const int32_t date = table.Date();
    RequestResult out;
    ServerWaitScope wait;
    table.Put(out, Library(), sublibrary, date);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        // Server refused a value: the line again, the refused control focused with the reason.
        ShowLine();
        // Comes after ShowLine, so the redraw does not follow the focus. Position 3, for example,
        // leads to the request due date through the slot data set in OnFormInitialized.
        GoPosition(out.error_control_id, out.error_text);
        return;
    }
    // On any other failure the message is shown and neither pane is redrawn, so the typed values
    // stay in the fields.
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    ShowLine();
    // The list's reload ends in ShowLine again, so the fields then show what Server has stored.
    if (list_) list_->AfterUpdate();
}

bool LoanDatesInfo::OnCommand(int id, int code) {
    if (id == kUpdate && code == UI_BN_CLICKED) {
        OnUpdate();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
