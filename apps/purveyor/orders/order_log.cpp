// The log of an order or a subscription copy (order_log.h).
#include "apps/purveyor/orders/order_log.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/order_log_requests.h"
#include "client/text/messages.h"

namespace {

// Shows the log of an order or a subscription copy as a paged list above a form for one entry.
// OrderLog takes document, sequence and copy from the shared Purveyor settings, loads a page
// through C0525, and each selection change hands the line's key to OrderLogExpand, which reads the
// notes through C0526. After a save or a cancelled new entry the form calls back into
// ReselectLine, which re-enables the list and refills the form. The two views hold plain pointers
// to each other, set by SetExpandView, and test them before use. The request objects are shared
// instances, so their replies are read right after the call.
PurveyorSettings *settings() { return CurrentPurveyorSettings(); }

// The length is bounded by the width, so a field filled to its end without a terminator is not
// read past. "AB  " gives "AB", and an all-blank field gives "".
std::string trimmedText(const char *text, size_t width) {
    std::string s(text, ::strnlen(text, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// The last byte of the field is left out as the terminator's place.
std::string LogRecordKey(const OrderLogKey &key) { return trimmedText(key.text, sizeof key.text - 1); }

// ---- OrderLog ----

OrderLog::OrderLog() : ABaseFormView("OrderLog", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    Controls().AddExpandListCtrl(kTypes, nullptr, "PURVEYOR_LOGGER_TYPE", nullptr, 0, 0);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kFilter, kAdd, kDeleteActionDate}) Controls().AddButton(id);
    LogLineKey::Parse(&key_, nullptr);
}

// Any kind other than 1 becomes 0. Each kind has its own filter setting, so changing the kind
// replaces the filter too. The list is not reloaded here; the new kind and filter take effect with
// the next Refresh.
void OrderLog::SetMode(int kind) {
    kind_ = kind == 1 ? 1 : 0;
    char value[101] = {};
    // The buffer holds 100 characters and a terminator, the same limit OnFilter cuts to before it
    // writes the setting.
    ReadProgramZadIviSetting("General", FilterKey(), "", value, sizeof value, 0, false);
    filter_ = value;
}

// Links both directions: the form needs the list for ReselectLine after a save or cancel.
void OrderLog::SetExpandView(OrderLogExpand *form) {
    form_ = form;
    if (form_) form_->SetListView(this);
}

// A window of another class casts to null, which leaves the list working without a form.
void OrderLog::LinkLowerView(UiWindow *lower) { SetExpandView(dynamic_cast<OrderLogExpand *>(lower)); }

AListBox *OrderLog::List() { return GetAListBox(kList); }

void OrderLog::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // An empty filter may mean that SetMode has not run yet, so the setting is read for the
    // current kind.
    if (filter_.empty()) SetMode(kind_);
    if (AListBox *list = List()) {
        list->SetLineSource(RequestC0525::Instance());
        list->ClearLines();
    }
}

void OrderLog::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kTypes, kFilter}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kAdd, kDeleteActionDate}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// Uses the document, sequence and copy that Refresh stored, so those must be set first. On failure
// the list's lines and key_ are left as they were; the caller decides whether to clear them.
bool OrderLog::LoadPage(const std::string &recordKey) {
    RequestC0525 &request = *RequestC0525::Instance();
    request.SetLog(PaneLibrary(), document_, sequence_, copy_, recordKey, SequenceType(), filter_);
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    wait.End();
    // An error code counts as a failure only when no page was taken; with a page in hand the list
    // is filled and the code is not shown.
    if (out.error_code != 0 && !request.PageTaken()) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    AListBox *list = List();
    if (!list) return false;
    total_ = request.second_count;
    list->AttachLineSource(&request);
    if (request.first_line) list->SetCaptionLine(request.first_line);
    int line = request.LineNumber() - 1;
    if (line < 0 || line >= list->Count()) line = 0;
    if (list->Count() > 0) {
        list->SetSelection(line);
        // The selected line may lie outside the rows fetched so far. Its rows are needed now,
        // because OnSelChange takes no key from an empty line.
        if (list->IsEmptyLine(line)) list->FetchRowsAround(line);
    }
    return true;
}

void OrderLog::Refresh() {
    // Undoes the disabling by ClearList or by OnAdd.
    EnableForm(1);
    const PurveyorSettings *s = settings();
    bool shown = s && s->HasLibrary();
    // An order has no copy, so copy_ is 0, and its missing sequence is marked by kNone. A
    // subscription copy needs document and both keys nonzero.
    if (kind_ == 0) {
        document_ = s ? s->orderDocument : 0;
        sequence_ = s ? s->orderSequence : 0;
        copy_ = 0;
        shown = shown && document_ != 0 && sequence_ != PurveyorSettings::kNone;
    } else {
        document_ = s ? s->serialDocument : 0;
        sequence_ = s ? s->serialKey1 : 0;
        copy_ = s ? s->serialKey2 : 0;
        shown = shown && document_ != 0 && sequence_ != 0 && copy_ != 0;
    }
    if (!shown) {
        ClearList();
        return;
    }
    if (!LoadPage("")) {
        ClearList();
        return;
    }
    // For an order the C0506 read must succeed as well; if it fails, the lines just loaded are
    // cleared again.
    if (kind_ == 0) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC0506::Instance()->Order(out, s->library, document_, sequence_);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            ClearList();
            return;
        }
    }
    if (auto *types = GetExpandListCtrl(kTypes)) types->SetSelectedCodes(filter_);
    OnSelChange();
}

// Every path that changes the selection ends here to bring key_, the buttons and the form into
// line. With no selection or an unfetched line key_ is blank, and SetRecord then clears the form.
void OrderLog::OnSelChange() {
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    std::string text;
    if (list && selected >= 0 && selected < list->Count() && !list->IsEmptyLine(selected))
        list->GetLineKey(&text, selected);
    if (text.empty()) {
        LogLineKey::Parse(&key_, nullptr);
    } else {
        LogLineKey::Parse(&key_, text.c_str());
        // The parsed last number is replaced by the view's copy, which OnAdd passes on and Save
        // sends with a new entry.
        key_.number = copy_;
    }
    UpdateButtons();
    if (form_) form_->SetRecord(key_);
}

void OrderLog::UpdateButtons() {
    for (int id : {kFilter, kAdd})
        if (UiWindow *w = Item(id)) w->Enable(true);
    // Only an entry that has an action date can have it removed.
    if (UiWindow *w = Item(kDeleteActionDate)) w->Enable(key_.date != 0);
}

void OrderLog::OnFilter() {
    if (!PaneButtonUsable(Item(kFilter))) return;
    if (auto *types = GetExpandListCtrl(kTypes)) types->GetSelectedCodes(&filter_);
    while (!filter_.empty() && filter_.back() == ' ') filter_.pop_back();
    // Keeps the filter within what SetMode can read back.
    if (filter_.size() > 100) filter_.resize(100);
    // The filter is stored before the load, so it stays chosen even if the load fails.
    WriteProgramZadIviSetting("General", FilterKey(), filter_.c_str());
    if (!LoadPage("")) return;
    SetOverviewText("", nullptr, 0);
    OnSelChange();
}

void OrderLog::OnDeleteActionDate() {
    if (!PaneButtonUsable(Item(kDeleteActionDate))) return;
    // The copies keep the entry's identity for the reload, which positions the list on the same
    // record; OnSelChange then rereads it into the form.
    const OrderLogKey key = key_;
    const std::string record = LogRecordKey(key);
    RequestResult out;
    ServerWaitScope wait;
    RequestC0526::Instance()->ResetActionDate(out, PaneLibrary(), key.doc_number, key.sequence, record, key.kind, 1);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (LoadPage(record)) OnSelChange();
}

void OrderLog::OnAdd() {
    if (!PaneButtonUsable(Item(kAdd)) || !form_) return;
    OrderLogKey key = key_;
    // Without a selected entry, as in an empty log, the key is built from the view's own record so
    // that the first entry can still be made.
    if (key.doc_number == 0) {
        LogLineKey::Parse(&key, nullptr);
        std::snprintf(key.kind, sizeof key.kind, "%s", SequenceType());
        key.doc_number = document_;
        key.sequence = sequence_;
        key.number = copy_;
    }
    // The list is disabled while a new entry is being typed, so the selection cannot change under
    // it. ReselectLine enables it again.
    if (form_->StartNew(key) == 1) EnableForm(0);
}

void OrderLog::ReselectLine(const std::string &recordKey) {
    ActivatePurveyorPaneRow(0);
    EnableForm(1);
    // A cancelled entry changed nothing on Server, so no page is loaded; OnSelChange just puts the
    // selected entry back into the form.
    if (recordKey.empty()) {
        FocusPaneWindow(List());
        OnSelChange();
        return;
    }
    SetOverviewText("", nullptr, 0);
    if (!LoadPage(recordKey)) return;
    FocusPaneWindow(List());
    OnSelChange();
}

void OrderLog::ClearList() {
    if (AListBox *list = List()) list->ClearLines();
    total_ = 0;
    // The key is blanked before UpdateButtons so that the action date button goes off.
    // EnableForm(0) follows, since UpdateButtons turns Filter and Add on.
    LogLineKey::Parse(&key_, nullptr);
    UpdateButtons();
    EnableForm(0);
    if (form_) form_->ClearForm();
}

bool OrderLog::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kFilter: OnFilter(); return true;
        case kAdd: OnAdd(); return true;
        case kDeleteActionDate: OnDeleteActionDate(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- OrderLogExpand ----

OrderLogExpand::OrderLogExpand() : ABaseFormView("OrderLogExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    ControlTable &c = Controls();
    c.AddDateEdit(kActionDate);
    c.AddExpandCombo(kType, "", "PURVEYOR_LOGGER_TYPE_MANUAL", nullptr, 0, 0);
    c.AddEdit(kSystemNote, 2000);
    c.AddEdit(kUserNote, 2000);
    c.AddButton(IDOK);
    c.AddButton(IDCANCEL);
    SetAlternativeTexts(IDOK, "Update", "Add");
    // OK and Cancel form one group, switched together by EnableLinkedControls.
    LinkControls(0, IDOK, -1);
    LinkControls(0, IDCANCEL, -1);
    LogLineKey::Parse(&key_, nullptr);
}

void OrderLogExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {int(kTabs), int(kActionDate), int(kType), int(kSystemNote), int(kUserNote), 6074, 6768, 6341, 6121,
                   int(IDOK), int(IDCANCEL)})
        SetControlState(id, 0);
    if (UiWindow *w = Item(kSystemNote)) w->SetReadOnlyStyle(true);
    ShowScreen(0);
    ClearForm();
}

void OrderLogExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDOK), int(IDCANCEL)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // These positions are the ones GoPosition takes in Save: 0 the action date, 1 the user note, 2
    // the type.
    SetSlotData(kActionDate, 0);
    SetSlotData(kUserNote, 1);
    SetSlotData(kType, 2);
}

// The type can be chosen only for a new entry; for an existing one the box is filled but disabled.
void OrderLogExpand::LoadTypes(bool enabled) {
    const std::string lib = PaneLibrary();
    if (AExpand_Combo *combo = GetExpandCombo(kType)) {
        combo->SetSource(nullptr, lib.c_str());
        combo->Enable(enabled);
    }
}

std::string OrderLogExpand::SelectedType() {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(kType)) combo->GetSelectedText(&code);
    while (!code.empty() && code.back() == ' ') code.pop_back();
    return code;
}

// Shows an existing entry and returns 1, or clears the form and returns 0 when the key is
// incomplete or the read fails. The key and mode are set first, so Cancel can call this again with
// key_ to drop the user's changes.
int OrderLogExpand::SetRecord(const OrderLogKey &key) {
    EnableForm(1);
    key_ = key;
    mode_ = kUpdate;
    EnableLinkedControls(0);
    ShowModeCaption(1, nullptr);
    const std::string lib = PaneLibrary();
    if (lib.empty() || key.doc_number == 0 || key.sequence == 0) {
        ClearForm();
        return 0;
    }
    LoadTypes(false);
    if (UiWindow *w = Item(kActionDate)) w->SetReadOnlyStyle(true);
    RequestC0526 &request = *RequestC0526::Instance();
    std::string system, user;
    RequestResult out;
    ServerWaitScope wait;
    request.Get(out, lib, key.doc_number, key.sequence, LogRecordKey(key), key.kind, system, user);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearForm();
        return 0;
    }
    // The date comes from the list line's key, while the type and both notes come from the C0526
    // reply.
    if (auto *e = dynamic_cast<ADateEdit *>(GetControl(kActionDate, BDLG_NONE))) e->SetDateValue(key.date);
    // The entry's own type, as Server read it.
    if (AExpand_Combo *combo = GetExpandCombo(kType))
        combo->SelectCode(trimmedText(request.Record().Msg().type, sizeof request.Record().Msg().type));
    if (UiWindow *w = Item(kSystemNote)) w->SetText(system);
    if (UiWindow *w = Item(kUserNote)) w->SetText(user);
    ShowAltText1(IDOK);
    // Update and Cancel come on with the user's first change.
    ArmLinkedControls();
    return 1;
}

// The key only says which order or copy the entry belongs to; its record and date are not used for
// the new entry.
int OrderLogExpand::StartNew(const OrderLogKey &key) {
    EnableForm(1);
    key_ = key;
    mode_ = kNewMode;
    ActivatePurveyorPaneRow(1);
    EnableLinkedControls(1);
    ShowModeCaption(2, "NewMode");
    LoadTypes(true);
    if (AExpand_Combo *combo = GetExpandCombo(kType); combo && !combo->Items().empty()) combo->SetSelection(0);
    FocusFirstControl();
    if (UiWindow *w = Item(kActionDate)) w->SetReadOnlyStyle(false);
    if (auto *e = dynamic_cast<ADateEdit *>(GetControl(kActionDate, BDLG_NONE))) e->SetDateValue(0);
    for (int id : {int(kUserNote), int(kSystemNote)})
        if (UiWindow *w = Item(id)) w->SetText("");
    ShowAltText2(IDOK);
    return 1;
}

void OrderLogExpand::Save() {
    if (!PaneButtonUsable(Item(IDOK))) return;
    HideBubble();
    RequestC0526 &request = *RequestC0526::Instance();
    const std::string lib = PaneLibrary();
    std::string user = Item(kUserNote) ? Item(kUserNote)->Text() : "";
    // The note is cut to the 2000 characters the edit field was set up with.
    if (user.size() > 2000) user.resize(2000);
    RequestResult out;
    std::string reselect;
    if (mode_ == kNewMode) {
        auto *date = dynamic_cast<ADateEdit *>(GetControl(kActionDate, BDLG_NONE));
        const long action = date ? date->GetDateValue() : 0;
        const std::string type = SelectedType();
        // Server makes no entry without a type or a user note, and says nothing: refused here.
        if (type.empty() || user.find_first_not_of(' ') == std::string::npos) {
            // With both missing the cursor goes to the type, position 2; with only the note
            // missing, to position 1.
            GoPosition(type.empty() ? 2 : 1, "");
            ::ShowMessage(this, "LogEntryIncomplete", "");
            return;
        }
        ServerWaitScope wait;
        request.Create(out, lib, key_.doc_number, key_.sequence, key_.number, static_cast<int32_t>(action), type, user,
                       key_.kind);
        wait.End();
        char number[16];
        // Builds the fifteen-digit record key the list is positioned on: 42 becomes
        // "000000000000042". It is used only if the reply carries no error.
        std::snprintf(number, sizeof number, "%015lld", static_cast<long long>(request.Record().Msg().rec_sequence));
        reselect = number;
    } else {
        // C0526 takes both notes, so the read-only system note is sent back along with the user's.
        std::string system = Item(kSystemNote) ? Item(kSystemNote)->Text() : "";
        if (system.size() > 2000) system.resize(2000);
        reselect = LogRecordKey(key_);
        ServerWaitScope wait;
        request.Put(out, lib, key_.doc_number, key_.sequence, reselect, key_.kind, system, user);
    }
    // Code 20 names a field, so the text is shown at that position; other codes go to the general
    // error display. Both leave the input in the form and the list unchanged.
    if (out.error_code == 20) {
        GoPosition(out.error_control_id, ReplyErrorText(out));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (list_) list_->ReselectLine(reselect);
}

void OrderLogExpand::OnCancelEntry() {
    if (!PaneButtonUsable(Item(IDCANCEL))) return;
    // An existing entry is read again from Server; a new one is dropped through the list, which
    // must also be enabled again.
    if (mode_ == kUpdate) SetRecord(key_);
    else if (list_) list_->ReselectLine("");
}

// Also the end of each failed SetRecord. It does not touch key_ or mode_.
void OrderLogExpand::ClearForm() {
    ShowModeCaption(0, nullptr);
    if (auto *e = dynamic_cast<ADateEdit *>(GetControl(kActionDate, BDLG_NONE))) e->SetDateValue(0);
    if (AExpand_Combo *combo = GetExpandCombo(kType); combo && !combo->Items().empty()) combo->SetSelection(0);
    for (int id : {int(kUserNote), int(kSystemNote)})
        if (UiWindow *w = Item(id)) w->SetText("");
    ShowAltText1(IDOK);
    EnableForm(0);
}

bool OrderLogExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        if (id == IDOK) {
            Save();
            return true;
        }
        if (id == IDCANCEL) {
            OnCancelEntry();
            return true;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
