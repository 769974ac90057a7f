/*
 * Shows triggers in two ways: a filtered list of those due, and the list of one record with a pane
 * for reading, changing or adding one. A refresh loads a page through a request singleton,
 * attaches it to the list, selects a line and lets OnSelection turn that line into key_, which
 * deleting and opening rely on. The record's list drives the pane through ShowTrigger and
 * NewTrigger, and the pane reports the end of an edit through OnExpandDone. The pane and both
 * deletions share the one RequestC0134 instance, so its record may change with the next call.
 */
#include "client/shared/trigger_views.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "client/controls/buttons.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/shared/item_view_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/server_connection.h"

namespace {

TriggerRecordOpener opener;

// The width counts bytes, and a shorter string comes back unchanged.
std::string cut(std::string s, size_t width) {
    if (s.size() > width)
        s.resize(width);
    return s;
}

// A missing, disabled or hidden button counts as unusable, so the command handlers do nothing for
// it.
bool usable(UiWindow *button) {
    return button != nullptr && button->Enabled() && button->Visible();
}

// The trigger key of a list line; cleared without a line or on a line still to come.
TriggerKey keyOf(AListBox *list, int index) {
    TriggerKey key{};
    if (list == nullptr || index < 0 || index >= list->Count())
        return key;
    // Lines may not have been fetched yet, so the rows around this one are requested and the line
    // is tested a second time. If it is still empty, the zero key goes back, and callers read
    // doc_number 0 as no trigger.
    if (list->IsEmptyLine(index))
        list->FetchRowsAround(index);
    if (list->IsEmptyLine(index))
        return key;
    std::string text;
    list->GetLineKey(&text, index);
    ParseTriggerKey(&key, text.c_str());
    return key;
}

// The wanted line of a filled list: -1 the line before the reply's line number, a line at or
// beyond the total the first.
void selectWanted(AListBox *list, int wanted, int total, int lineNumber) {
    if (list == nullptr || total <= 0)
        return;
    int line = wanted == -1 ? lineNumber - 1 : wanted;
    if (line < 0 || line >= total || line >= list->Count())
        line = 0;
    list->SetSelection(line);
}

// Runs a list request's first page with the wait shown; on a failure the list is cleared and
// the error shown. The error code.
template <class List> int loadList(ABaseFormView &view, int listId, List &request) {
    // The caller must have set the request's parameters first. The wait is ended before the error
    // is shown, so that the message does not appear while the wait is still up.
    RequestResult out;
    ServerWaitScope wait;
    request.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        if (AListBox *list = view.GetAListBox(listId)) list->ClearLines();
        KeepAndShowRequestResult(&view, out);
    }
    return out.error_code;
}

// The list shows the request's page and caption, the wanted line selected.
template <class List> void fillList(AListBox *list, List &request, int wanted) {
    if (list == nullptr)
        return;
    // The source is attached before the selection is made, because selectWanted checks the wanted
    // line against the list's count.
    list->AttachLineSource(&request);
    list->SetCaptionLine(request.Caption());
    selectWanted(list, wanted, request.Total(), request.LineNumber());
}

void openRecord(const std::string &library, int32_t document, int mode) {
    // An installed opener takes precedence over the main frame. With neither an opener nor an
    // AMDIMainFrame as the main window, nothing is opened.
    if (opener) {
        opener(library, document, mode);
        return;
    }
    UiApp *app = CurrentUi();
    if (auto *frame = app != nullptr ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->OpenSearchRecord(&document, library, mode);
}

// A row of the main frame's pane splitter made active, where the program runs in a main frame.
void activatePaneRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app != nullptr ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(true, row);
}

// The result may refer to the caller's own object, which therefore has to outlive the use of the
// reference.
TextResources &texts(TextResources &local) {
    return CurrentTextResources() ? *CurrentTextResources() : local;
}

} // namespace

void SetTriggerRecordOpener(TriggerRecordOpener o) { opener = std::move(o); }

// ---- The triggers due ----

TriggersList::TriggersList() : ABaseFormView("TriggersList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    Controls().AddEdit(kFrom, 3);
    Controls().AddEdit(kTo, 3);
    Controls().AddExpandEdit(kDepartment, "", 10, kExpandTemplateM, "TRIGGER-DEPARTMENT", nullptr, 0);
    for (int id : {6617, 6618, 6619})
        Controls().AddStatic(id, 0);
    Controls().AddGroup(7041);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(IDOK), kDelete, kSelect, kSelect2, int(IDCANCEL)})
        Controls().AddButton(id);
    // The sizes 4 and 11 are one more than the 3 and 10 characters that Load keeps of these
    // fields. The values wait in the members until OnInitialUpdate can put them into the edits.
    char value[16] = "";
    ReadCommonZadIviSetting("TriggersList", "FromDays", "0", value, 4, 0, false);
    from_ = value;
    ReadCommonZadIviSetting("TriggersList", "ToDays", "0", value, 4, 0, false);
    to_ = value;
    ReadCommonZadIviSetting("TriggersList", "Department", "", value, 11, 0, false);
    department_ = value;
}

void TriggersList::OnInitialUpdate() {
    // The flag is taken before the base call so that the stored filter is put into the edits on
    // the first update alone; a later update leaves what the user has typed.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    if (AListBox *list = GetAListBox(kList))
        list->SetLineSource(RequestC0137::Instance());
    if (UiWindow *w = Item(kFrom)) w->SetText(from_);
    if (UiWindow *w = Item(kTo)) w->SetText(to_);
    if (UiWindow *w = Item(kDepartment)) w->SetText(department_);
}

void TriggersList::OnControlsCreated() {
    // The program number picks the caption keys. Programs 1 and 2 offer two ways to open a record;
    // the others leave second null, which hides the second button. Program 3, for instance, gets
    // SelectLender and no second choice.
    const char *first = "Select", *second = nullptr;
    switch (ProgramNumber()) {
    case 1: first = "SelectPurveyor"; second = "SelectSerial"; break;
    case 2: first = "SelectRegistrar"; second = "SelectItems"; break;
    case 3: first = "SelectLender"; break;
    case 4: first = "SelectFarlend"; break;
    default: break;
    }
    TextResources local;
    if (VembaButton *b = GetButton(kSelect))
        b->SetCaption(texts(local).GetControlText(Name(), "Btn", first, ""));
    if (VembaButton *b = GetButton(kSelect2)) {
        if (second != nullptr) {
            b->SetCaption(texts(local).GetControlText(Name(), "Btn", second, ""));
            b->Show(true);
        } else {
            // Hiding the button also blocks its command, since OnSelect tests it with usable, and
            // OnSelection will not enable it again while it is hidden.
            b->Enable(false);
            b->Show(false);
            SetControlState(kSelect2, -3);
        }
    }
}

void TriggersList::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tabs and the list are tied to all four sides and so grow with the form, while the filter
    // fields keep to the top left and the action buttons to the right edge.
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kFrom, kTo, kDepartment, 6617, 6618, 6619, 7041, int(IDOK)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {kDelete, kSelect, kSelect2})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

void TriggersList::Refresh() {
    EnableForm(1);
    AListBox *list = GetAListBox(kList);
    // Without a library there is nothing to ask the server for, so the view is emptied and
    // disabled and no request is sent.
    if (library_.empty()) {
        if (list != nullptr) list->ClearLines();
        for (int id : {kFrom, kTo, kDepartment})
            if (UiWindow *w = Item(id)) w->SetText("");
        for (int id : {kDelete, kSelect, kSelect2})
            if (UiWindow *w = Item(id)) w->Enable(false);
        EnableForm(0);
        return;
    }
    if (UiWindow *cancel = Item(IDCANCEL))
        cancel->Show(DialogMode() == 1);
    // The department choices depend on the library, so they are set again on each refresh that has
    // one, before the load.
    if (auto *department = dynamic_cast<AExpandEdit *>(GetControl(kDepartment, BDLG_NONE)))
        department->SetExpandTexts(nullptr, library_.c_str());
    Load();
    Fill(0);
}

int TriggersList::Load() {
    // The edits are the source of the filter: their texts are cut and stored in the members before
    // the request is built. "1234" becomes "123" and is sent as 123, while an empty edit is sent
    // as 0.
    from_ = cut(Item(kFrom) != nullptr ? Item(kFrom)->Text() : "", 3);
    to_ = cut(Item(kTo) != nullptr ? Item(kTo)->Text() : "", 3);
    department_ = cut(Item(kDepartment) != nullptr ? Item(kDepartment)->Text() : "", 10);
    RequestC0137 &due = *RequestC0137::Instance();
    // A day count that is not a number counts as 0.
    due.SetParams(library_, std::atoi(from_.c_str()), std::atoi(to_.c_str()), department_);
    return loadList(*this, kList, due);
}

void TriggersList::Fill(int wanted) {
    fillList(GetAListBox(kList), *RequestC0137::Instance(), wanted);
    // Called directly so that key_, the buttons and the overview text match the line just
    // selected.
    OnSelection();
}

void TriggersList::OnSelection() {
    AListBox *list = GetAListBox(kList);
    key_ = keyOf(list, list != nullptr ? list->Selection() : -1);
    // A zero document number means that no usable line is selected, and the buttons are then
    // disabled. The second button must also be visible, which OnControlsCreated decides by
    // program.
    bool any = key_.doc_number != 0;
    for (int id : {kDelete, kSelect, kSelect2})
        if (UiWindow *w = Item(id)) w->Enable(any && (id != kSelect2 || w->Visible()));
    SetOverviewText(library_, &key_.doc_number, 1);
}

void TriggersList::Save() {
    // Load has to come before the settings are written, because it copies the edits into the
    // members that are stored below.
    Load();
    Fill(0);
    WriteCommonZadIviSetting("TriggersList", "FromDays", from_.c_str());
    WriteCommonZadIviSetting("TriggersList", "ToDays", to_.c_str());
    WriteCommonZadIviSetting("TriggersList", "Department", department_.c_str());
}

void TriggersList::OnDelete() {
    if (!usable(Item(kDelete)))
        return;
    AListBox *list = GetAListBox(kList);
    int line = list != nullptr ? list->Selection() : 0;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0134::Instance()->Delete(out, library_, key_.doc_number, key_.trigger_sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // A failed deletion leaves the list and its selection as they were.
        return;
    }
    Load();
    Fill(line - 1 < 0 ? 0 : line - 1);
}

void TriggersList::OnSelect(int mode) {
    // The key comes from the last OnSelection. The button for the given mode is tested first,
    // because that is what shows that the key names a trigger.
    if (!usable(Item(mode == 0 ? kSelect : kSelect2)))
        return;
    openRecord(library_, key_.doc_number, mode);
    // The base class handles the cancel command, so the view ends the same way as when the user
    // presses that button.
    ABaseFormView::OnCommand(IDCANCEL, UI_BN_CLICKED);
}

bool TriggersList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelection();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        // The command counts as handled even when the button is unusable, so it does not go on to
        // the base class.
        case IDOK: if (usable(Item(IDOK))) Save(); return true;
        case kDelete: OnDelete(); return true;
        case kSelect: OnSelect(0); return true;
        case kSelect2: OnSelect(1); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The triggers of a record ----

DocTriggerList::DocTriggerList() : ABaseFormView("DocTriggerList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kNew, kDelete, int(IDCANCEL)})
        Controls().AddButton(id);
}

void DocTriggerList::OnInitialUpdate() {
    // Read before the base call, so that the line source is set and the cancel button hidden on
    // the first update only.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    if (AListBox *list = GetAListBox(kList))
        list->SetLineSource(RequestC0133::Instance());
    if (UiWindow *cancel = Item(IDCANCEL))
        cancel->Show(false);
}

void DocTriggerList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kDelete, int(IDCANCEL)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

void DocTriggerList::Refresh() {
    EnableForm(1);
    AListBox *list = GetAListBox(kList);
    if (!library_.empty() && document_ != 0) {
        if (list != nullptr) list->ClearLines();
        // Zero means success. A failed load falls through to the same ending as a missing record:
        // list cleared, form disabled and pane emptied.
        if (Load(0) == 0) {
            // The reply says which line to select, and Fill then shows that trigger in the pane
            // through OnSelection.
            Fill(-1);
            return;
        }
    }
    if (list != nullptr) list->ClearLines();
    EnableForm(0);
    if (expand_ != nullptr)
        expand_->Clear();
}

int DocTriggerList::Load(int position) {
    RequestC0133 &memos = *RequestC0133::Instance();
    // The position is a trigger sequence after an edit or a deletion, and 0 on a plain refresh.
    memos.SetParams(library_, document_, position);
    return loadList(*this, kList, memos);
}

void DocTriggerList::Fill(int wanted) {
    fillList(GetAListBox(kList), *RequestC0133::Instance(), wanted);
    OnSelection();
}

// Keeps the pane in step with the list. With no line selected the key is zero, so ShowTrigger
// receives document 0 and clears the pane. A new trigger needs only a record, whereas deleting
// needs a selected line.
void DocTriggerList::OnSelection() {
    AListBox *list = GetAListBox(kList);
    int index = list != nullptr ? list->Selection() : -1;
    key_ = keyOf(list, index);
    if (index >= 0 && key_.doc_number == 0)
        return; // a line still to come
    if (UiWindow *w = Item(kNew)) w->Enable(!library_.empty() && document_ != 0);
    if (UiWindow *w = Item(kDelete)) w->Enable(index >= 0);
    if (expand_ != nullptr)
        expand_->ShowTrigger(library_, key_.doc_number, key_.trigger_sequence);
}

void DocTriggerList::OnExpandDone(int sequence) {
    // The first pane row is made active again and the list enabled, which undoes the switch made
    // by NewTrigger and the lock set by the New command.
    activatePaneRow(0);
    EnableForm(1);
    if (sequence == -1) {
        if (UiApp *app = CurrentUi())
            if (UiWindow *list = Item(kList)) app->SetFocus(list);
        // After a cancel nothing has changed on the server, so the list is not reloaded; the
        // selected trigger is simply shown again in the pane.
        OnSelection();
        return;
    }
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    // Loading at the stored sequence and then filling with -1 selects the line that the reply
    // names. That selection also makes the pane read the trigger afresh.
    if (Load(sequence) == 0)
        Fill(-1);
}

bool DocTriggerList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelection();
        return true;
    }
    if (id == kNew && code == UI_BN_CLICKED) {
        if (!usable(Item(kNew))) return true;
        // The key is zero when the record has no triggers yet, so the document number is filled in
        // from the record itself.
        key_.doc_number = document_;
        if (expand_ != nullptr && expand_->NewTrigger(key_.doc_number, key_.trigger_sequence) == 1)
            EnableForm(0);
        return true;
    }
    if (id == kDelete && code == UI_BN_CLICKED) {
        if (!usable(Item(kDelete))) return true;
        AListBox *list = GetAListBox(kList);
        int line = list != nullptr ? list->Selection() : 0;
        RequestResult out;
        ServerWaitScope wait;
        RequestC0134::Instance()->Delete(out, library_, key_.doc_number, key_.trigger_sequence);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return true;
        }
        if (list != nullptr) list->ClearLines();
        // The reload starts from the deleted trigger's sequence. If it fails, the list stays
        // empty, as loadList has cleared it.
        if (Load(key_.trigger_sequence) == 0)
            Fill(line - 1 < 0 ? 0 : line - 1);
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- One trigger ----

DocTriggerListExpand::DocTriggerListExpand() : ABaseFormView("DocTriggerListExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    for (int id : {kModify, kCancel})
        Controls().AddButton(id);
    // Both buttons join group 0, so the arming, enabling and disabling calls below treat them as a
    // pair.
    LinkControls(0, kModify, -1);
    LinkControls(0, kCancel, -1);
    SetUpdateCaption(kModify);
    for (int id : {7044, 7045, 7046, 7047})
        Controls().AddStatic(id, 0);
    Controls().AddDateDisplay(kOpenDate);
    Controls().AddDateEdit(kTriggerDate);
    Controls().AddExpandEdit(kDepartment, "", 10, kExpandTemplateM, "TRIGGER-DEPARTMENT", nullptr, 0);
    Controls().AddEdit(kText, 200);
}

void DocTriggerListExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kModify, kCancel})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {7044, 7045, 7046, 7047, kOpenDate, kTriggerDate, kDepartment, kText})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    SetSlotData(kText, 1);
}

// Empties the fields and disables the form but leaves mode_, document_ and sequence_ alone.
// OnCancelEdit depends on this, because it reads them after the call.
void DocTriggerListExpand::Clear() {
    ShowModeCaption(0, nullptr);
    if (auto *open = dynamic_cast<ADateDisplay *>(GetControl(kOpenDate, BDLG_NONE))) open->SetDate("");
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kTriggerDate, BDLG_NONE))) date->SetDate("");
    for (int id : {kDepartment, kText})
        if (UiWindow *w = Item(id)) w->SetText("");
    ShowAltText1(kModify);
    EnableForm(0);
}

int DocTriggerListExpand::ShowTrigger(const std::string &library, int32_t document,
                                      int32_t sequence) {
    // The form is enabled first because an earlier Clear may have disabled it. When there is no
    // trigger to show, Clear disables it again.
    EnableForm(1);
    library_ = library.substr(0, 5);
    document_ = document;
    sequence_ = sequence;
    if (document_ == 0 || library_.empty()) {
        Clear();
        return 0;
    }
    mode_ = 1;
    // The pair starts disabled, since nothing has been changed in the trigger about to be shown.
    EnableLinkedControls(0);
    ShowModeCaption(1, nullptr);
    if (auto *department = dynamic_cast<AExpandEdit *>(GetControl(kDepartment, BDLG_NONE)))
        department->SetExpandTexts("", library_.c_str());
    ShowAltText1(kModify);
    RequestC0134 &trigger = *RequestC0134::Instance();
    RequestResult out;
    ServerWaitScope wait;
    trigger.Get(out, library_, document_, sequence_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return 0;
    }
    // A reference into the shared request record, so the fields are copied into the controls
    // before another RequestC0134 call can overwrite it.
    const C0134Message &m = trigger.Trigger();
    if (auto *open = dynamic_cast<ADateDisplay *>(GetControl(kOpenDate, BDLG_NONE))) open->SetDate(m.dtn);
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kTriggerDate, BDLG_NONE))) date->SetDate(m.dtm);
    if (UiWindow *w = Item(kDepartment)) w->SetText(m.dep);
    if (UiWindow *w = Item(kText)) w->SetText(m.txt);
    // Armed after the fields are filled, so that filling them does not count as the user's first
    // change.
    ArmLinkedControls();
    return 1;
}

// Prepares an empty form and sends nothing; the server hears of the trigger only when Save runs in
// mode 2. The return value is always 1, which tells the list to disable itself.
int DocTriggerListExpand::NewTrigger(int32_t document, int32_t sequence) {
    EnableForm(1);
    document_ = document;
    sequence_ = sequence;
    activatePaneRow(1);
    mode_ = 2;
    // Unlike in ShowTrigger, the pair is enabled at once, so an entry can be cancelled before any
    // field is changed.
    EnableLinkedControls(1);
    ShowModeCaption(2, nullptr);
    if (UiApp *app = CurrentUi())
        if (UiWindow *text = Item(kText)) app->SetFocus(text);
    // The list's library is preferred, because library_ holds only what the last ShowTrigger call
    // was given.
    std::string library = list_ != nullptr ? list_->Library() : library_;
    if (auto *department = dynamic_cast<AExpandEdit *>(GetControl(kDepartment, BDLG_NONE)))
        department->SetExpandTexts("", library.c_str());
    ShowAltText2(kModify);
    DateFormat dates;
    if (auto *open = dynamic_cast<ADateDisplay *>(GetControl(kOpenDate, BDLG_NONE))) open->SetDate(dates.Today());
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(kTriggerDate, BDLG_NONE))) date->SetDate("");
    for (int id : {kDepartment, kText})
        if (UiWindow *w = Item(id)) w->SetText("");
    return 1;
}

void DocTriggerListExpand::OnCancelEdit() {
    if (!usable(Item(kCancel)))
        return;
    Clear();
    // In mode 1 the stored trigger is read from the server again, which drops the unsaved changes.
    // In mode 2 there is nothing to read back, so the list takes over and shows its selected line.
    if (mode_ == 1)
        ShowTrigger(library_, document_, sequence_);
    else if (list_ != nullptr)
        list_->OnExpandDone(-1);
}

void DocTriggerListExpand::Save() {
    if (!usable(Item(kModify)))
        return;
    HideBubble();
    std::string library = list_ != nullptr ? list_->Library() : "";
    // Tested before the shared record is written, so an incomplete target changes nothing and
    // sends nothing.
    if (document_ == 0 || library.empty())
        return;
    RequestC0134 &trigger = *RequestC0134::Instance();
    C0134Message &m = trigger.Trigger();
    std::string date;
    if (auto *edit = dynamic_cast<ADateEdit *>(GetControl(kTriggerDate, BDLG_NONE))) date = edit->GetDate();
    // The record is filled before Replace or New is called, as neither takes these fields as
    // arguments. The texts are cut to 10 and 200 bytes, and snprintf also ends them within the
    // size of their arrays.
    std::snprintf(m.dtm, sizeof m.dtm, "%s", date.c_str());
    std::snprintf(m.usr, sizeof m.usr, "%.10s", CurrentLogin().userName.c_str());
    std::snprintf(m.dep, sizeof m.dep, "%s", cut(Item(kDepartment) ? Item(kDepartment)->Text() : "", 10).c_str());
    std::snprintf(m.txt, sizeof m.txt, "%s", cut(Item(kText) ? Item(kText)->Text() : "", 200).c_str());
    RequestResult out;
    ServerWaitScope wait;
    if (mode_ == 1)
        trigger.Replace(out, library, document_, sequence_);
    else if (mode_ == 2)
        trigger.New(out, library, document_);
    else {
        return;
    }
    wait.End();
    // Kept before the branches below, so the result is stored on success and on both kinds of
    // failure.
    LastRequestResult = out;
    // Error 20 concerns a single field: the reply names the control and the text, and the pane
    // goes there instead of showing a general error. The user's entries stay in place.
    if (out.error_code == 20) {
        GoPosition(out.error_control_id, out.error_text);
        return;
    }
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    ArmLinkedControls();
    DisableLinkedControls();
    if (list_ != nullptr)
        list_->OnExpandDone(trigger.Trigger().sequence);
}

bool DocTriggerListExpand::OnCommand(int id, int code) {
    // Modify and Cancel are handled here and do not reach the base class, even when Save or
    // OnCancelEdit returns without acting.
    if (code == UI_BN_CLICKED && id == kModify) {
        Save();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kCancel) {
        OnCancelEdit();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
