// The issue schedule form and its preview (schedule.h).
#include "apps/purveyor/serials/schedule.h"
#include "client/core/fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/serials/serial_view_support.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/requests/serials/schedule_requests.h"
#include "client/text/messages.h"

// Shows, edits, stores and deletes the issue schedule of the title named in the current settings,
// and previews the issues of its next run in a second pane. The one record of RequestC0325 is the
// shared buffer: Load fetches into it, FillForm copies it to the controls, and ReadForm copies
// them back just before Store. Found() of the last GET sets exists_, which decides whether Update
// creates or replaces and whether there is anything to preview. A successful Load passes on to the
// preview pane, and Open there comes back through Refresh of the form.
const int Schedule::kIssues[24] = {7088, 7089, 7090, 7091, 7092, 7093, 7094, 7095, 7096, 7097, 7098, 7099,
                                   7123, 7120, 7119, 7117, 7115, 7113, 7111, 7108, 7107, 7104, 7103, 7101};

namespace {

using serial_views::Usable;
using serial_views::Waiting;

// A reference into the single C0325 request, not a copy: a GET or a Reset changes what the next
// FillForm shows, and ReadForm writes straight into what Store sends.
C0325Message &Record() { return RequestC0325::Instance()->Record().Msg(); }

// The text fields: control, width, field of the record, server field position.
struct TextField {
    // The position is the number Server gives in a field error. It becomes the control's slot
    // data, so GoPosition can find the control.
    int id, width, position;
    // Takes the record as an argument, so the tables hold no pointer into it and can be constant.
    char *(*field)(C0325Message &);
};
// The number fields and their widths.
struct NumberField {
    int id, width, position;
    int32_t *(*field)(C0325Message &);
};

// Each use makes a lambda without captures, which converts to the plain function pointer the
// tables store.
#define KV_T(f) [](C0325Message &m) -> char * { return m.f; }
#define KV_N(f) [](C0325Message &m) -> int32_t * { return &m.f; }
// ReadForm writes up to width + 1 bytes into each field, so a width here must stay below the size
// of its record field. The positions of this table and of kNumbers together cover 0 to 12 except
// 4, which belongs to the issue date.
const TextField kTexts[] = {
    {Schedule::kText, 50, 11, KV_T(f100)},          {Schedule::kNote, 100, 12, KV_T(f101)},
    {Schedule::kChronological, 9, 0, KV_T(f102)},   {Schedule::kEnumerationA, 15, 1, KV_T(f103)},
    {Schedule::kEnumerationC, 15, 2, KV_T(f104)},   {Schedule::kVolumeUnit, 1, 6, KV_T(f107_b)},
    {Schedule::kIntervalUnit, 1, 10, KV_T(f110_b)},
};
// The width is also the count of characters ReadForm keeps, so a field of width 3 can send at most
// 999.
const NumberField kNumbers[] = {
    {Schedule::kEnumerationB, 4, 3, KV_N(f105)},  {Schedule::kVolumeCount, 3, 5, KV_N(f107_a)},
    {Schedule::kPerVolume, 3, 7, KV_N(f108)},     {Schedule::kOverVolume, 3, 8, KV_N(f109)},
    {Schedule::kIntervalCount, 3, 9, KV_N(f110_a)},
};
// Paired with kIssues by index alone, so both must keep the same order. The control ids do not
// ascend throughout: index 11 is control 7099 with f120_12, index 12 is control 7123 with f120_13.
char *(*const kIssueFields[24])(C0325Message &) = {
    KV_T(f120_1),  KV_T(f120_2),  KV_T(f120_3),  KV_T(f120_4),  KV_T(f120_5),  KV_T(f120_6),
    KV_T(f120_7),  KV_T(f120_8),  KV_T(f120_9),  KV_T(f120_10), KV_T(f120_11), KV_T(f120_12),
    KV_T(f120_13), KV_T(f120_14), KV_T(f120_15), KV_T(f120_16), KV_T(f120_17), KV_T(f120_18),
    KV_T(f120_19), KV_T(f120_20), KV_T(f120_21), KV_T(f120_22), KV_T(f120_23), KV_T(f120_24),
};
#undef KV_T
#undef KV_N
constexpr int kIssueWidth = 50;
constexpr int kDigitsOnly = 2;

std::string Trimmed(const char *text) { return TrimmedEnd(text, " "); }

// Cuts to room - 1 characters and terminates the field. The text goes through "%s", so a percent
// sign typed by the user is stored as it is.
void Put(char *field, size_t room, const std::string &text) { std::snprintf(field, room, "%s", text.c_str()); }

}  // namespace

// ---- Schedule ----

Schedule::Schedule() : ABaseFormView("Schedule", kTemplate) {
    AddScreenTabCtrl(kTabs, 2);
    for (const TextField &f : kTexts) {
        // The two units are codes looked up in the TIME-TYPE table, hence expand edits. They get
        // no label control, unlike the other text fields.
        if (f.id == kVolumeUnit || f.id == kIntervalUnit)
            Controls().AddExpandEdit(f.id, "", f.width, 1011, "TIME-TYPE", nullptr, 1);
        else
            Controls().AddEdit(f.id, f.width);
        if (f.id != kVolumeUnit && f.id != kIntervalUnit) Controls().AddStatic(f.id + kLabelOffset, 0);
    }
    for (const NumberField &f : kNumbers) {
        Controls().AddEdit(f.id, f.width);
        Controls().AddStatic(f.id + kLabelOffset, 0);
    }
    Controls().AddDateEdit(kIssueDate);
    Controls().AddStatic(kIssueDate + kLabelOffset, 0);
    Controls().AddGroup(kBindGroup);
    for (int id : {kBindPerVolume, kBindPerYear, kBindAny}) Controls().AddRadio(id);
    for (int id : kIssues) {
        Controls().AddEdit(id, kIssueWidth);
        Controls().AddStatic(id + kLabelOffset, 0);
    }
    for (int id : {kUpdate, kDelete, kCancel}) Controls().AddButton(id);
    // An edit on either tab enables Update and Cancel.
    LinkControls(0, kUpdate, kCancel);
    LinkControls(1, kUpdate, kCancel);
    SetUpdateCaption(kUpdate);
}

void Schedule::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 15);
    for (int id : {kUpdate, kDelete, kCancel}) r.AddToResizer(this, id, 6);
    for (const TextField &f : kTexts) {
        r.AddToResizer(this, f.id, 5);
        if (f.position >= 0) SetSlotData(f.id, f.position);
    }
    for (const NumberField &f : kNumbers) {
        r.AddToResizer(this, f.id, 5);
        SetSlotData(f.id, f.position);
    }
    r.AddToResizer(this, kIssueDate, 5);
    // Fills the gap at position 4 that the two tables leave.
    SetSlotData(kIssueDate, 4);
}

void Schedule::OnInitialUpdate() {
    // Taken before the base class runs, so that the setup below happens on the first call only.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // The label test is needed because the two unit fields were added without one.
    for (const TextField &f : kTexts) {
        SetControlState(f.id, 0);
        if (Item(f.id + kLabelOffset)) SetControlState(f.id + kLabelOffset, 0);
    }
    for (const NumberField &f : kNumbers) {
        SetControlState(f.id, 0);
        SetControlState(f.id + kLabelOffset, 0);
    }
    for (int id : {int(kIssueDate), int(kIssueDate + kLabelOffset), int(kBindGroup), int(kBindPerVolume),
                   int(kBindPerYear), int(kBindAny)})
        SetControlState(id, 0);
    for (int id : kIssues) {
        SetControlState(id, 1);
        SetControlState(id + kLabelOffset, 1);
    }
    for (int id : {kUpdate, kDelete, kCancel}) SetControlState(id, -1);
    // The two count fields are not restricted here. ReadForm turns text that does not begin with a
    // number into 0.
    for (int id : {kEnumerationB, kPerVolume, kOverVolume})
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(id, BDLG_NONE))) e->SetInputType(kDigitsOnly);
    // The form starts empty and disabled; Refresh enables it once a title is known.
    ShowScreen(0);
    Clear();
}

void Schedule::Refresh() {
    // Enabled first, because Clear disables the form again when there is no title.
    EnableForm(1);
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || s->library.empty() || s->serialDocument <= 0) {
        Clear();
        return;
    }
    Load();
}

bool Schedule::Load() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return false;
    RequestC0325 &request = *RequestC0325::Instance();
    RequestResult out = Waiting([&](RequestResult &o) { request.Get(o, s->library, s->serialDocument); });
    if (out.error_code != 0) {
        // The previous contents stay on screen.
        KeepAndShowRequestResult(this, out);
        return false;
    }
    // A GET can succeed without finding a schedule. The form then stays enabled and the next
    // Update creates one.
    exists_ = request.Found() != 0;
    // The code tables depend on the library, so they are set before FillForm puts codes into these
    // fields.
    for (int id : {kVolumeUnit, kIntervalUnit})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(nullptr, s->library.c_str());
    FillForm();
    UpdateButtons();
    // Filling the controls is no edit of the user's.
    ArmLinkedControls();
    DisableLinkedControls();
    // Called for a title without a schedule too, since the preview of the title before must then
    // be emptied.
    if (expand_) expand_->LoadPreview(exists_);
    return true;
}

// Draws from the record only, so Clear can blank the form by resetting the record first.
void Schedule::FillForm() {
    C0325Message &m = Record();
    for (const TextField &f : kTexts)
        if (UiWindow *w = Item(f.id)) w->SetText(Trimmed(f.field(m)));
    for (const NumberField &f : kNumbers)
        if (UiWindow *w = Item(f.id)) {
            // The longest 32-bit value, -2147483648, needs 11 characters and the terminator.
            char b[16];
            std::snprintf(b, sizeof b, "%ld", long(*f.field(m)));
            w->SetText(b);
        }
    // The date field may fill its 8 characters without a terminator, so its length is bounded.
    // "20240315" becomes 20240315 and an empty field 0.
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kIssueDate, BDLG_NONE)))
        d->SetDateValue(std::strtol(std::string(m.f106, ::strnlen(m.f106, 8)).c_str(), nullptr, 10));
    // Any letter other than V or Y falls to kBindAny, which ReadForm stores as an empty field.
    CheckBind(m.f200[0] == 'V' ? kBindPerVolume : m.f200[0] == 'Y' ? kBindPerYear : kBindAny);
    for (int i = 0; i < 24; ++i)
        if (UiWindow *w = Item(kIssues[i])) w->SetText(Trimmed(kIssueFields[i](m)));
}

// Overwrites the shared record with the contents of the controls. OnUpdate calls it once before
// Store, and nothing is sent from here.
void Schedule::ReadForm() {
    C0325Message &m = Record();
    // A control that does not exist yields an empty text, so its field is stored empty or as 0.
    auto value = [this](int id) {
        UiWindow *w = GetControl(id, BDLG_NONE);
        if (auto *e = dynamic_cast<VembaEdit *>(w)) return e->Value();
        return w ? w->Text() : std::string();
    };
    for (const TextField &f : kTexts) Put(f.field(m), size_t(f.width) + 1, value(f.id).substr(0, size_t(f.width)));
    // With width 3, "1234" is stored as 123; "-5" and an empty edit are both stored as 0.
    for (const NumberField &f : kNumbers) {
        // A number wider than its field cannot travel: it is cut to the field's digits.
        long n = std::atol(value(f.id).substr(0, size_t(f.width)).c_str());
        *f.field(m) = int32_t(n < 0 ? 0 : n);
    }
    long date = 0;
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kIssueDate, BDLG_NONE))) date = d->GetDateValue();
    // The upper bound keeps the result to 8 digits. No date, or one out of range, leaves the field
    // empty.
    if (date > 0 && date <= 99999999) std::snprintf(m.f106, sizeof m.f106, "%08ld", date);
    else m.f106[0] = '\0';
    auto checked = [this](int id) {
        UiWindow *w = Item(id);
        return w && w->Check() != 0;
    };
    // The reverse of the choice in FillForm; a missing radio button counts as not checked.
    Put(m.f200, sizeof m.f200, checked(kBindPerVolume) ? "V" : checked(kBindPerYear) ? "Y" : "");
    for (int i = 0; i < 24; ++i) Put(kIssueFields[i](m), kIssueWidth + 1, value(kIssues[i]).substr(0, kIssueWidth));
}

void Schedule::UpdateButtons() {
    if (exists_) ShowAltText1(kUpdate);
    if (UiWindow *w = Item(kDelete)) w->Enable(exists_);
}

// Sets all three buttons at once, so exactly the given one is checked. Filling the form and a
// click by the user both come through here.
void Schedule::CheckBind(int id) {
    for (int r : {kBindPerVolume, kBindPerYear, kBindAny})
        if (UiWindow *w = Item(r)) w->SetCheck(r == id ? 1 : 0);
}

void Schedule::Clear() {
    // The reset must come before FillForm, which would otherwise show the last title's schedule
    // again.
    RequestC0325::Instance()->Record().Reset();
    exists_ = false;
    FillForm();
    if (UiWindow *w = Item(kDelete)) w->Enable(false);
    ShowModeCaption(0, nullptr);
    EnableForm(0);
    if (expand_) expand_->Clear();
}

void Schedule::OnUpdate() {
    if (!Usable(Item(kUpdate))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || s->library.empty() || s->serialDocument <= 0) return;
    HideBubble();
    // Runs before the question below. If the user declines, nothing is sent and the controls keep
    // the input.
    ReadForm();
    if (!exists_) {
        // A title whose issues a pattern predicts gets a schedule only when the user says so.
        RequestC0322 &where = *RequestC0322::Instance();
        RequestResult asked = Waiting([&](RequestResult &o) { where.Send(o, s->library, s->serialDocument); });
        // A failed C0322 is not reported and does not hold up the store; only the question is left
        // out. Codes other than these three are stored without asking.
        if (asked.error_code == 0) {
            const std::string code = Trimmed(where.Location());
            if ((code == "ADM" || code == "HOL" || code == "DOC") &&
                ShowMessage(this, "ScheduleWithPatternConfirm", "") == 2)
                return;
        }
    }
    RequestC0325 &request = *RequestC0325::Instance();
    // The last argument is 1 for a new schedule and 0 for replacing the one loaded.
    RequestResult out =
        Waiting([&](RequestResult &o) { request.Store(o, s->library, s->serialDocument, exists_ ? 0 : 1); });
    // Error 20 is a field error: the cursor goes to the control whose slot data matches, so
    // position 4 leads to the issue date. The text may fill its array without a terminator, hence
    // the bounded length.
    if (out.error_code == 20) {
        GoPosition(out.error_control_id, std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text)));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Loading again shows the schedule as Server holds it and sets exists_, so the next Update
    // replaces instead of creating.
    if (Load()) DisableLinkedControls();
}

void Schedule::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || s->library.empty() || s->serialDocument <= 0) return;
    if (ShowMessage(this, "DeleteConfirmation", "") == 2) return;
    RequestResult out =
        Waiting([&](RequestResult &o) { RequestC0325::Instance()->Delete(o, s->library, s->serialDocument); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // With the schedule gone this GET finds none, so Delete is disabled and the preview emptied,
    // while the form stays ready for a new schedule.
    Load();
}

bool Schedule::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kUpdate: OnUpdate(); return true;
        case kDelete: OnDelete(); return true;
        case kCancel:
            // Cancel fetches the schedule again, which discards the edits. The command counts as
            // handled even when the button is not usable.
            if (Usable(Item(kCancel))) Refresh();
            return true;
        // The buttons are set by hand first, then the base class still gets the click.
        case kBindPerVolume:
        case kBindPerYear:
        case kBindAny: CheckBind(id); return ABaseFormView::OnCommand(id, code);
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- ScheduleExpand ----

ScheduleExpand::ScheduleExpand() : ABaseFormView("ScheduleExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    Controls().AddButton(kOpen);
}

void ScheduleExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the list: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kList, 15);
    r.AddToResizer(this, kOpen, 6);
}

void ScheduleExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = GetAListBox(kList)) list->SetLineSource(RequestC0315::Instance());
    Clear();
}

// Goes by way of the schedule form, because only its Load knows whether a schedule exists. Without
// a linked form nothing happens.
void ScheduleExpand::Refresh() {
    if (list_) list_->Refresh();
}

int ScheduleExpand::LoadPreview(bool exists) {
    EnableForm(1);
    const PurveyorSettings *s = CurrentPurveyorSettings();
    AListBox *list = GetAListBox(kList);
    if (!s || s->library.empty() || s->serialDocument <= 0 || !exists || !list) {
        Clear();
        return 0;
    }
    RequestC0315 &request = *RequestC0315::Instance();
    // FetchPage is not given a title, so the parameters must be set before it.
    request.SetParams(s->library, s->serialDocument);
    RequestResult out = Waiting([&](RequestResult &o) { request.FetchPage(o, 0, 0); });
    if (out.error_code != 0) {
        // A preview that cannot be made is only an empty list.
        list->ClearLines();
        return 0;
    }
    // Attached only after the first page has arrived, so a failed preview leaves an empty list.
    list->AttachLineSource(&request);
    if (request.first_line && *request.first_line) list->SetCaptionLine(request.first_line);
    const int line = request.CurrentLine() - 1;
    list->SetSelection(line >= 0 && line < list->Count() ? line : -1);
    return 1;
}

void ScheduleExpand::Clear() {
    // The record is reset along with the lines, since this request is also the list's line source.
    RequestC0315::Instance()->Record().Reset();
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    ShowModeCaption(0, nullptr);
    EnableForm(0);
}

void ScheduleExpand::OnOpen() {
    if (!Usable(Item(kOpen))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || s->library.empty() || s->serialDocument <= 0) return;
    // Works on the schedule stored at Server; edits not yet stored in the form above are not sent,
    // and the refresh below discards them.
    RequestResult out =
        Waiting([&](RequestResult &o) { RequestC0315::Instance()->Open(o, s->library, s->serialDocument); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    SetOverviewText("", nullptr, 1);
    // Server moved the schedule past the issues it made: both panes show it anew.
    if (list_) list_->Refresh();
}

bool ScheduleExpand::OnCommand(int id, int code) {
    if (id == kOpen && code == UI_BN_CLICKED) {
        OnOpen();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
