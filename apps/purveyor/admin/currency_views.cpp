// The currencies (currency_views.h).
#include "apps/purveyor/admin/currency_views.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/purveyor/admin/view_support.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/key_parsers.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

using admin_views::usable;
using admin_views::library;
using admin_views::activatePaneRow;
using admin_views::focus;
using admin_views::enable;

// Both saves of the form treat this result code as a complaint about one field and pass its
// control id and text to GoPosition. Other nonzero codes go to KeepAndShowRequestResult.
constexpr int kFieldError = 20;

}  // namespace

CurrencyLine CurrencyLine::Parse(const char *key) {
    CurrencyKey k;
    ParseCurrencyKey(&k, key);
    CurrencyLine line;
    line.code = k.currency_code;
    line.name = k.currency_name;
    line.ratioDate = k.ratio_date;
    line.units = k.unit;
    line.ratio = k.ratio;
    return line;
}

// ---- The list ----

Currency::Currency() : ABaseFormView("Currency", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    ControlTable &c = Controls();
    c.AddStatic(kDateLabel, 0);
    c.AddDateEdit(kDate);
    c.AddStatic(kTitle, 0);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kGo, kAddRatio, kDeleteRatio, kAddCurrency, kDeleteCurrency}) c.AddButton(id);
}

AListBox *Currency::List() { return GetAListBox(kList); }

// The link is made in both directions: the list pushes its selected line to the form, and the form
// calls Relist after a save or cancel. A view of another type makes form_ null, which the callers
// test for.
void Currency::SetLowerView(UiWindow *view) {
    SetExpandView(dynamic_cast<CurrencyExpand *>(view));
    if (form_) form_->SetListView(this);
}

void Currency::OnInitialUpdate() {
    // Read before the base call, so that it tells the state on entry. A later update must not
    // reset the list date or empty the list.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    listDate_ = int32_t(ControlDates().TodayNumber());
    if (AListBox *list = List()) list->ClearLines();
}

void Currency::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kTitle, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kAddRatio, kDeleteRatio, kAddCurrency, kDeleteCurrency}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kDateLabel, kDate, kGo}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
}

void Currency::Refresh() {
    EnableForm(1);
    SetOverviewText("", nullptr, 1);
    const std::string lib = library();
    if (lib.empty()) {
        ClearAll();
        return;
    }
    // A library that is already listed is not requested again, so coming back to the page keeps
    // the lines, selection and date.
    if (lib == loaded_) return;
    // ListCurrencies sends listDate_, not the content of the edit, so the two are brought into
    // line first. A date typed but not applied is overwritten here.
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kDate, BDLG_NONE))) date->SetDateValue(listDate_);
    // A failed list leaves the library unremembered: the next refresh lists again.
    if (!ListCurrencies()) return;
    if (AListBox *list = List(); list && list->Count() > 0) list->SetSelection(0);
    OnSelectionChanged();
    ShowTitle();
    loaded_ = lib;
}

// Forgetting loaded_ matters: if the same library is chosen again, Refresh must list it anew
// instead of taking the emptied list as current.
void Currency::ClearAll() {
    if (AListBox *list = List()) list->ClearLines();
    line_ = CurrencyLine{};
    loaded_.clear();
    EnableForm(0);
    if (form_) form_->ClearForm();
}

// The answer stays in the shared request instance, where ShowTitle reads the ratio date
// afterwards. On an error the old lines remain, because they are cleared only after the check. A
// missing list control still counts as success.
bool Currency::ListCurrencies() {
    RequestC0118 &request = *RequestC0118::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, library(), listDate_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    AListBox *list = List();
    if (!list) return true;
    list->ClearLines();
    for (int32_t i = 0; i < request.line_count; ++i) {
        // The first line of the answer is the caption, not a currency: a line_count of 4 gives one
        // caption and three currency lines.
        if (i == 0) list->SetCaptionLine(request.lines[0]);
        else list->AddLine(request.lines[i]);
    }
    return true;
}

// The date comes from the request instance and not from listDate_, so call this only after
// ListCurrencies has succeeded.
void Currency::ShowTitle() {
    TextResources *texts = CurrentTextResources();
    std::string title = texts ? texts->GetControlText("Currency", "Static", "CurrencyTitle", "") : "CurrencyTitle";
    std::string date = ControlDates().FormatDateNumber(RequestC0118::Instance()->ratio_date);
    if (UiWindow *w = Item(kTitle)) w->SetText(title + " " + date);
}

void Currency::ApplyDate() {
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kDate, BDLG_NONE))) listDate_ = int32_t(date->GetDateValue());
    Relist(nullptr, nullptr);
}

// The form comes here after a save or a cancelled addition, the list itself after a new date or a
// deleted ratio. The list is enabled before anything is sent, so it is usable again after an
// addition even when the request fails.
int Currency::Relist(const char *code, const int32_t *date) {
    activatePaneRow(0);
    EnableForm(1);
    AListBox *list = List();
    // This is the way back from a cancelled addition. No request is sent; OnSelectionChanged hands
    // the selected line to the form again, and ShowCurrency ends the adding state there.
    if (code && !*code) {
        focus(list);
        OnSelectionChanged();
        return 1;
    }
    if (date) {
        listDate_ = *date;
        if (auto *edit = dynamic_cast<ADateEdit *>(GetControl(kDate, BDLG_NONE))) edit->SetDateValue(listDate_);
    }
    // Taken before ListCurrencies, which clears the lines.
    int selected = list ? list->Selection() : -1;
    if (!ListCurrencies()) return 0;
    if (list) {
        if (code) {
            for (int i = 0; i < list->Count(); ++i) {
                std::string key;
                list->GetLineKey(&key, i);
                // The comparison is exact, including case, and fits the upper-case code that
                // SaveCurrency passes. If no line matches, no selection is set here.
                if (CurrencyLine::Parse(key.c_str()).code == code) {
                    list->SetSelection(i);
                    break;
                }
            }
        } else if (list->Count() > 0) {
            // The same index is kept while it still exists: with index 4 selected and only three
            // lines returned, index 0 is chosen.
            list->SetSelection(selected >= 0 && selected < list->Count() ? selected : 0);
        }
    }
    OnSelectionChanged();
    ShowTitle();
    return 1;
}

// Brings line_, the buttons and the form into step with the list. The methods here that set a
// selection call it themselves afterwards, so do the same in new code.
void Currency::OnSelectionChanged() {
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    bool chosen = list && selected >= 0 && selected < list->Count();
    std::string key;
    if (chosen) list->GetLineKey(&key, selected);
    // Without a chosen line the null key resets line_, so no code of an earlier selection is left
    // for a delete.
    line_ = CurrencyLine::Parse(chosen ? key.c_str() : nullptr);
    enable(Item(kAddCurrency), true);
    for (int id : {kDeleteRatio, kAddRatio, kDeleteCurrency}) enable(Item(id), chosen);
    if (!list || list->Count() == 0) {
        // An empty list shows an empty line in the form.
        if (form_) form_->ShowCurrency(line_);
        return;
    }
    // With lines present but none selected, the form keeps what it showed.
    if (!chosen) return;
    // Narrows the loop above: a chosen currency with ratio date 0 has no ratio to delete, though
    // one can still be added.
    enable(Item(kDeleteRatio), line_.ratioDate != 0);
    if (form_) form_->ShowCurrency(line_);
}

void Currency::DeleteRatio() {
    if (!usable(Item(kDeleteRatio))) return;
    if (ShowMessage(this, "DeleteRatioConfirm", "") == 2) return;
    RequestResult out;
    ServerWaitScope wait;
    // The ratio is named by its own date, not the list date. A list for 15 March may show a ratio
    // dated 1 March, and that is the one deleted.
    RequestC0119::Instance()->DeleteRate(out, library(), line_.code, line_.ratioDate);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The currency itself remains, so the list is fetched again to learn which ratio, if any, now
    // holds at the list date.
    Relist(nullptr, nullptr);
}

void Currency::DeleteCurrency() {
    if (!usable(Item(kDeleteCurrency))) return;
    if (ShowMessage(this, "DeleteCurrConfirm", "") == 2) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0119::Instance()->DeleteCurrency(out, library(), line_.code);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The line is removed locally, without a new request. The selection moves one up: deleting
    // index 3 selects 2, deleting index 0 selects the new first line. Once the last line is gone,
    // OnSelectionChanged sends the form an empty line.
    if (AListBox *list = List()) {
        int selected = list->Selection();
        if (selected >= 0) list->DeleteLine(selected);
        int next = selected > 0 ? selected - 1 : 0;
        if (list->Count() > 0) list->SetSelection(next);
    }
    OnSelectionChanged();
}

bool Currency::PreTranslateKey(const UiKey &key) {
    // The focused control is not checked: a Return that reaches this view lists again at the
    // entered date and is not passed to the base class.
    if (key.vk == VK_RETURN) {
        ApplyDate();
        return true;
    }
    return ABaseFormView::PreTranslateKey(key);
}

bool Currency::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelectionChanged();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kGo: ApplyDate(); return true;
        case kAddRatio:
        case kAddCurrency:
            // The list is disabled only when the form reports 1, so the selection cannot move
            // while a new entry is open. Relist enables it again after the save or cancel.
            if (usable(Item(id)) && form_ && (id == kAddRatio ? form_->AddRatio() : form_->AddCurrency()) == 1)
                EnableForm(0);
            return true;
        case kDeleteRatio: DeleteRatio(); return true;
        case kDeleteCurrency: DeleteCurrency(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The form ----

CurrencyExpand::CurrencyExpand() : ABaseFormView("CurrencyExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 2);
    ControlTable &c = Controls();
    // The lengths 3, 50 and 6 are the widths in the list line's key, and SaveCurrency cuts its
    // texts to the same sizes. Change them together.
    c.AddEdit(kCodeR, 3);
    c.AddEdit(kNameR, 50);
    c.AddEdit(kUnitsR, 6);
    c.AddDateEdit(kDateR);
    c.AddFloatEdit(kRatio, 6, 6);
    c.AddEdit(kCodeC, 3);
    c.AddEdit(kNameC, 50);
    c.AddEdit(kUnitsC, 6);
    for (int id : {6034, 6214, 6230, 6133, 6086, 6035, 6215, 6231}) c.AddStatic(id, 0);
    for (int id : {int(kSaveRatio), int(kSaveCurrency), int(IDCANCEL)}) c.AddButton(id);
    LinkControls(0, kSaveRatio, IDCANCEL);
    LinkControls(1, kSaveCurrency, IDCANCEL);
    SetUpdateCaption(kSaveRatio);
    SetUpdateCaption(kSaveCurrency);
}

void CurrencyExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // The second argument is the screen a control belongs to: 0 for the ratio, 1 for the currency.
    // IDCANCEL is in neither list because it serves both.
    for (int id : {kCodeR, kNameR, kUnitsR, kRatio, kDateR, kSaveRatio, 6230, 6214, 6034, 6086, 6133}) SetControlState(id, 0);
    for (int id : {6035, 6215, 6231, kCodeC, kNameC, kUnitsC, kSaveCurrency}) SetControlState(id, 1);
    for (int id : {kUnitsR, kUnitsC})
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(id, BDLG_NONE))) e->SetInputType(2);
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(FirstScreen());
    // Leaves the form disabled until ShowCurrency, AddRatio or AddCurrency enables it.
    ClearForm();
}

void CurrencyExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kSaveRatio), int(kSaveCurrency), int(IDCANCEL)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    SetSlotData(kDateR, 1);
    SetSlotData(kRatio, 2);
    SetSlotData(kCodeC, 3);
    SetSlotData(kNameC, 4);
    SetSlotData(kUnitsC, 5);
}

void CurrencyExpand::SetText(int id, const std::string &text) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) edit->SetText(text);
    else if (w) w->SetText(text);
}

std::string CurrencyExpand::Text(int id) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    return w ? w->Text() : "";
}

void CurrencyExpand::SetUnits(int id, int32_t units) {
    // Sixteen bytes hold any int32_t: the longest text, -2147483648, takes 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%ld", long(units));
    SetText(id, text);
}

void CurrencyExpand::EnableEdit(int id, bool on) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (!w) return;
    w->Enable(on);
    w->SetReadOnlyStyle(!on);
}

void CurrencyExpand::SetScreens(int ratio, int currency) {
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, ratio);
        tabs->SetTabParam(1, currency);
    }
}

// Fills both screens from one line and drops a running addition, so it is also how the form
// returns to modifying. The linked controls are armed last, once the fields of both screens are
// written.
int CurrencyExpand::ShowCurrency(const CurrencyLine &line) {
    EnableForm(1);
    line_ = line;
    addingRatio_ = addingCurrency_ = false;
    EnableLinkedControls(0);
    ShowModeCaption(1, nullptr);
    SetScreens(1, 1);
    SetText(kCodeR, line.code);
    SetText(kNameR, line.name);
    SetUnits(kUnitsR, line.units);
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kDateR, BDLG_NONE))) date->SetDateValue(line.ratioDate);
    if (auto *ratio = dynamic_cast<ANumberEdit *>(GetControl(kRatio, BDLG_NONE))) ratio->SetValue(line.ratio);
    // The date identifies the ratio being modified, so only the ratio's value is open. Another
    // date needs AddRatio.
    for (int id : {kCodeR, kNameR, kUnitsR, kDateR}) EnableEdit(id, false);
    EnableEdit(kRatio, true);
    ShowAltText1(kSaveRatio);
    SetText(kCodeC, line.code);
    SetText(kNameC, line.name);
    SetUnits(kUnitsC, line.units);
    // The code identifies the currency in ModifyCurrency and therefore cannot be edited here.
    EnableEdit(kCodeC, false);
    for (int id : {kNameC, kUnitsC}) EnableEdit(id, true);
    ShowAltText1(kSaveCurrency);
    ArmLinkedControls();
    return 1;
}

// line_ is kept, unlike in AddCurrency, because SaveRatio takes the currency code from it.
int CurrencyExpand::AddRatio() {
    EnableForm(1);
    activatePaneRow(1);
    EnableLinkedControls(1);
    SetScreens(1, 0);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // Remembered before the switch, so that it is the user's own tab; Cancel calls
        // ApplyPendingSelection to go back to it.
        tabs->RememberSelection();
        tabs->SelectTab(0);
    }
    addingRatio_ = true;
    ShowModeCaption(2, nullptr);
    SetText(kCodeR, line_.code);
    SetText(kNameR, line_.name);
    SetUnits(kUnitsR, line_.units);
    for (int id : {kCodeR, kNameR, kUnitsR}) EnableEdit(id, false);
    EnableEdit(kDateR, true);
    EnableEdit(kRatio, true);
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kDateR, BDLG_NONE))) {
        date->SetDateValue(ControlDates().TodayNumber());
        focus(date);
    }
    if (auto *ratio = dynamic_cast<ANumberEdit *>(GetControl(kRatio, BDLG_NONE))) ratio->SetValue(0);
    ShowAltText2(kSaveRatio);
    return 1;
}

int CurrencyExpand::AddCurrency() {
    EnableForm(1);
    // Only the form's copy is emptied. The list keeps its own line_ and selection, from which a
    // cancel refills the form.
    line_ = CurrencyLine{};
    activatePaneRow(1);
    EnableLinkedControls(1);
    SetScreens(0, 1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    addingCurrency_ = true;
    ShowModeCaption(2, nullptr);
    for (int id : {kCodeR, kNameR, kUnitsR}) SetText(id, "");
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kDateR, BDLG_NONE))) date->SetDateValue(0);
    if (auto *ratio = dynamic_cast<ANumberEdit *>(GetControl(kRatio, BDLG_NONE))) ratio->SetValue(0);
    SetText(kCodeC, "");
    SetText(kNameC, "");
    SetText(kUnitsC, "1");
    ShowAltText2(kSaveCurrency);
    for (int id : {kCodeC, kNameC, kUnitsC}) EnableEdit(id, true);
    focus(Item(kCodeC));
    return 1;
}

void CurrencyExpand::SaveRatio() {
    if (!usable(Item(kSaveRatio))) return;
    auto *ratioEdit = dynamic_cast<ANumberEdit *>(GetControl(kRatio, BDLG_NONE));
    double ratio = ratioEdit ? ratioEdit->GetValue() : 0;
    const bool adding = addingRatio_;
    // A modified ratio keeps the date it was listed with; only a new one takes its date from the
    // edit.
    int32_t date = line_.ratioDate;
    if (adding)
        if (auto *edit = dynamic_cast<ADateEdit *>(GetControl(kDateR, BDLG_NONE))) date = int32_t(edit->GetDateValue());
    RequestResult out;
    ServerWaitScope wait;
    if (adding) RequestC0119::Instance()->AddRate(out, library(), line_.code, date, ratio);
    else RequestC0119::Instance()->ModifyRate(out, library(), line_.code, date, ratio);
    wait.End();
    // Both error paths return with the adding flag still set, so the user can correct the entry
    // and save again.
    if (out.error_code == kFieldError) {
        GoPosition(out.error_control_id, out.error_text);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (!list_) return;
    // The list date moves to the date of the new ratio so that the ratio can appear. With the list
    // at 1 March, a ratio added for 10 March would not be valid yet, so the list goes to 10 March.
    if (adding) list_->Relist(nullptr, &date);
    else list_->Relist(nullptr, nullptr);
}

void CurrencyExpand::SaveCurrency() {
    if (!usable(Item(kSaveCurrency))) return;
    std::string name = Text(kNameC).substr(0, 50);
    // Six characters at most keep the number within 999999, well inside int32_t.
    int32_t units = int32_t(std::atol(Text(kUnitsC).substr(0, 6).c_str()));
    const bool adding = addingCurrency_;
    std::string code = adding ? Text(kCodeC).substr(0, 3) : line_.code;
    // The cast is needed because toupper is undefined for negative char values. An entered "usd"
    // is sent as "USD".
    for (char &ch : code) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    RequestResult out;
    ServerWaitScope wait;
    if (adding) RequestC0119::Instance()->AddCurrency(out, library(), code, name, units);
    else RequestC0119::Instance()->ModifyCurrency(out, library(), code, name, units);
    wait.End();
    if (out.error_code == kFieldError) {
        GoPosition(out.error_control_id, out.error_text);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (!list_) return;
    // A new line can shift the indexes, so the currency is found again by its code. A modified one
    // keeps its index.
    if (adding) list_->Relist(code.c_str(), nullptr);
    else list_->Relist(nullptr, nullptr);
}

void CurrencyExpand::Cancel() {
    if (!usable(Item(IDCANCEL))) return;
    if (!addingRatio_ && !addingCurrency_) {
        // Nothing is being added, so writing the stored line back discards the edits without a
        // request.
        ShowCurrency(line_);
        return;
    }
    if (list_) list_->Relist("", nullptr);
    // Done after Relist, because ShowCurrency opens both screens again and the remembered tab may
    // be the one closed during the addition.
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->ApplyPendingSelection();
}

void CurrencyExpand::ClearForm() {
    ShowModeCaption(0, nullptr);
    for (int id : {kCodeR, kNameR, kUnitsR, kCodeC, kNameC, kUnitsC}) SetText(id, "");
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kDateR, BDLG_NONE))) date->SetDateValue(0);
    if (auto *ratio = dynamic_cast<ANumberEdit *>(GetControl(kRatio, BDLG_NONE))) ratio->SetValue(0);
    EnableForm(0);
}

int64_t CurrencyExpand::OnMessage(const UiEvent &event) {
    // A show-screen message with -1 stops here and does not reach the base class. The cast to int
    // lets the comparison work whatever integer type wparam has.
    if (event.message == kMsgShowScreen && int(event.wparam) == -1) return 0;
    return ABaseFormView::OnMessage(event);
}

bool CurrencyExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kSaveRatio: SaveRatio(); return true;
        case kSaveCurrency: SaveCurrency(); return true;
        case IDCANCEL: Cancel(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
