// The claim list, the claim form and the claim dialog (serial_claims.h).
#include "apps/purveyor/serials/serial_claims.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/serials/serial_view_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/display_requests.h"
#include "client/requests/serials/claim_requests.h"
#include "client/text/messages.h"

namespace {

using namespace serial_views;

// The longest sort code kept, both when reading the setting and when the user picks another.
constexpr int kSortWidth = 20;

// The single C0317 record, shared by showing, clearing and storing a claim. References into it see
// the contents change with the next request.
C0317Message &Claim() { return RequestC0317::Instance()->Record().Msg(); }

// The reference to an array of 9 ties this to date fields of 8 digits and a terminator. 20240315
// is written as those digits; 0, a negative value or one of more than 8 digits empties the field.
void PutDate(char (&field)[9], long value) {
    if (value > 0 && value <= 99999999) std::snprintf(field, sizeof field, "%08d", int(value));
    else field[0] = '\0';
}

// The size comes from the field itself, so longer text is cut to N - 1 characters and always
// terminated.
template <size_t N>
void PutText(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

// ---- SerialClaimList ----

SerialClaimList::SerialClaimList() : ABaseFormView("SerialClaimList", kTemplate) {
    // The list keeps the key of what it shows, an item or a subscription, and the claim form below
    // follows its selection through OnSelChange. The form calls back through Reload after an
    // update or a cancelled new claim.
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    Controls().AddExpandCombo(kSortType, nullptr, "SERIAL-CLM-SORT-TYPE", nullptr, 1, 0);
    Controls().AddStatic(kSortLabel, 0);
    for (int id : {kDelete, kNew, kCancel}) Controls().AddButton(id);
    // The sort type chosen last time is read once here and written back by the destructor.
    char value[kSortWidth + 1] = {};
    ReadProgramZadIviSetting(kSection, "ClaimSortType", "SERIAL", value, kSortWidth, 0, false);
    sort_type_ = value;
}

// Written only when the list goes away. With two lists open, the one destroyed last decides the
// stored sort type.
SerialClaimList::~SerialClaimList() { WriteProgramZadIviSetting(kSection, "ClaimSortType", sort_type_.c_str()); }

AListBox *SerialClaimList::List() { return GetAListBox(kList); }

// Sets the key only; nothing is loaded until Refresh. The subscription's numbers are zeroed so
// that no key of the other mode stays behind.
void SerialClaimList::SetItem(const std::string &library, int32_t document, int32_t item_sequence) {
    mode_ = 0;
    library_ = library.substr(0, 5);
    document_ = document;
    item_sequence_ = item_sequence;
    copy_sequence_ = sequence_ = 0;
}

void SerialClaimList::SetSubscription(const std::string &library, int32_t document, int32_t copy_sequence,
                                      int32_t sequence) {
    // In mode 1 the list shows the claims of a whole subscription, and Refresh hides New.
    mode_ = 1;
    library_ = library.substr(0, 5);
    document_ = document;
    item_sequence_ = 0;
    copy_sequence_ = copy_sequence;
    sequence_ = sequence;
}

void SerialClaimList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = List()) list->ClearLines();
    // Shown again by the dialog mode of the claim dialog, where it closes the dialog.
    if (UiWindow *cancel = Item(kCancel)) cancel->Show(false);
}

void SerialClaimList::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 15);
    r.AddToResizer(this, kList, 15);
    r.AddToResizer(this, kSortType, 10);
    r.AddToResizer(this, kSortLabel, 11);
    for (int id : {kDelete, kNew, kCancel}) r.AddToResizer(this, id, 6);
}

bool SerialClaimList::Keyed() const {
    if (library_.empty() || document_ <= 0) return false;
    // A subscription sequence of 0 is valid, whereas copy and item sequences start above 0.
    return mode_ == 0 ? item_sequence_ > 0 : copy_sequence_ > 0 && sequence_ >= 0;
}

void SerialClaimList::Refresh() {
    EnableForm(1);
    // Claims are made for an item, never for a whole subscription.
    if (UiWindow *w = Item(kNew)) w->Show(mode_ == 0);
    if (!Keyed()) {
        ClearView();
        return;
    }
    // The combo gets its source again only when the library changes; the selection is set on each
    // refresh.
    if (library_ != shown_library_) {
        if (AExpand_Combo *combo = GetExpandCombo(kSortType)) combo->SetSource(nullptr, library_.c_str());
        shown_library_ = library_;
    }
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) combo->SelectCode(sort_type_);
    // Load has already shown the error, so only the view is left to empty.
    if (Load() != 0) {
        ClearView();
        return;
    }
    Fill();
    Select(0);
    // Called by hand so that key_, the Delete button and the claim form follow the new lines. It
    // is needed for an empty list too, where Select does nothing.
    OnSelChange();
}

// Returns the error code after showing the error itself; 0 means the reply's rows are ready for
// Fill.
int SerialClaimList::Load() {
    RequestC0310 &request = *RequestC0310::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        if (mode_ == 0) request.Item(o, library_, sort_type_, document_, item_sequence_);
        else request.Subscription(o, library_, sort_type_, document_, copy_sequence_, sequence_);
    });
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    return out.error_code;
}

void SerialClaimList::Fill() {
    AListBox *list = List();
    if (!list) return;
    list->ClearLines();
    RequestC0310 &request = *RequestC0310::Instance();
    for (int32_t i = 0; i < request.RowCount(); ++i) {
        const char *row = request.Row(i);
        if (!row) continue;
        // The first row of the reply is the column caption, so four rows give a caption and three
        // claims.
        if (i == 0) list->SetCaptionLine(row);
        else list->AddLine(ShownClaimDates(row));
    }
}

void SerialClaimList::Select(int line) {
    AListBox *list = List();
    if (list && line >= 0 && line < list->Count()) list->SetSelection(line);
}

void SerialClaimList::ClearView() {
    if (AListBox *list = List()) list->ClearLines();
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) combo->SetSource(nullptr, "");
    // Must go with the emptied combo source above: if the old name stayed, a Refresh for the same
    // library would skip SetSource and the combo would have no entries.
    shown_library_.clear();
    key_ = {};
    if (UiWindow *w = Item(kDelete)) w->Enable(false);
    EnableForm(0);
    if (expand_) expand_->Clear();
}

void SerialClaimList::OnSelChange() {
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    // The selection is checked against the count, so a stale or missing selection is treated as no
    // line and disables Delete.
    bool line = list && selected >= 0 && selected < list->Count();
    if (line) {
        std::string text;
        list->GetLineKey(&text, selected);
        ParseSerialClaimKey(&key_, text.c_str());
    } else {
        ParseSerialClaimKey(&key_, nullptr);
    }
    if (UiWindow *w = Item(kDelete)) w->Enable(line);
    // Makes the form fetch this claim from Server. A key without document or item clears the form
    // instead.
    if (expand_) expand_->ShowClaim(key_.doc_number, key_.item_sequence, key_.claim_sequence);
}

void SerialClaimList::OnSortTypeChange() {
    if (!Keyed()) return;
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) {
        std::string code;
        combo->GetSelectedText(&code);
        sort_type_ = code.substr(0, kSortWidth);
    }
    // Unlike in Refresh, a failed load keeps the lines already shown.
    if (Load() != 0) return;
    Fill();
    Select(0);
    OnSelChange();
}

void SerialClaimList::OnNew() {
    if (!Usable(Item(kNew)) || !expand_) return;
    // The list stays disabled while a new claim is entered, so the selection cannot move under it.
    // Reload enables it again.
    if (expand_->StartNew()) EnableForm(0);
}

void SerialClaimList::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    if (!list || selected < 0 || selected >= list->Count()) return;
    // Only a Yes deletes.
    if (ShowMessage(this, "DeleteConfirmation", "") != 1) return;
    // A copy, so the request keeps the claim that was confirmed whatever happens to key_.
    const SerialClaimKey key = key_;
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0317::Instance()->Delete(o, library_, key.doc_number, key.item_sequence, key.claim_sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The line is removed here without asking Server for the list again.
    list->DeleteLine(selected);
    Select(selected > 0 ? selected - 1 : 0);
    OnSelChange();
}

// Gives control back from the claim form to the list. A sequence of -1 means that nothing was
// stored: the lines stay and the selected claim is shown again. Any other value loads the list
// anew and looks for that claim.
void SerialClaimList::Reload(int32_t claim_sequence) {
    ActivateRow(*this, 0);
    EnableForm(1);
    AListBox *list = List();
    UiApp *app = CurrentUi();
    if (claim_sequence == -1) {
        if (app && list) app->SetFocus(list);
        OnSelChange();
        return;
    }
    SetOverviewText("", nullptr, 1);
    if (Load() != 0) return;
    Fill();
    int line = -1;
    // The condition on line ends the search at the first match.
    for (int i = 0; list && i < list->Count() && line < 0; ++i) {
        std::string text;
        list->GetLineKey(&text, i);
        SerialClaimKey k;
        ParseSerialClaimKey(&k, text.c_str());
        if (k.claim_sequence == claim_sequence) line = i;
    }
    // A claim missing from the new list falls back to the first line.
    Select(line >= 0 ? line : 0);
    OnSelChange();
    if (app && list) app->SetFocus(list);
}

bool SerialClaimList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kSortType && code == UI_CBN_SELCHANGE) {
        OnSortTypeChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        // Cancel is not handled here and goes on to the base class.
        switch (id) {
        case kNew: OnNew(); return true;
        case kDelete: OnDelete(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- SerialClaimExpand ----

SerialClaimExpand::SerialClaimExpand() : ABaseFormView("SerialClaimExpand", kTemplate) {
    // The claim form works in three modes: 0 cleared, 1 a stored claim from ShowClaim, 2 a new one
    // from StartNew. OnUpdate and OnCancelEdit choose their action by it.
    AddScreenTabCtrl(kTabs, 1);
    for (int id : {6908, 6909, 6910, 6911, 6920, int(kFormatLabel)}) Controls().AddStatic(id, 0);
    Controls().AddEdit(kClaimText, kTextWidth);
    Controls().AddDateEdit(kClaimDate);
    Controls().AddExpandEdit(kReplyText, "", kTextWidth, 1011, "VENDOR-CLAIM-REPLY", nullptr, 1);
    Controls().AddDateEdit(kReplyDate);
    Controls().AddDateEdit(kEda);
    Controls().AddExpandEdit(kFormat, "", kFormatWidth, 1011, "SERIAL-CLAIM-FORMAT", nullptr, 1);
    Controls().AddButton(kUpdate);
    Controls().AddButton(kCancel);
    // An edit enables Update; Cancel is always there.
    LinkControls(0, kUpdate, -1);
    SetUpdateCaption(kUpdate);
}

void SerialClaimExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the fields: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kClaimText), int(kClaimDate), int(kReplyText), int(kReplyDate), int(kEda), int(kFormat),
                   6908, 6909, 6910, 6911, 6920, int(kFormatLabel)})
        r.AddToResizer(this, id, 5);
    for (int id : {kUpdate, kCancel}) r.AddToResizer(this, id, 6);
    // Where the server's field errors point.
    SetSlotData(kClaimDate, 0);
    SetSlotData(kReplyText, 1);
    SetSlotData(kEda, 2);
    SetSlotData(kClaimText, 3);
    SetSlotData(kReplyDate, 4);
}

void SerialClaimExpand::OnInitialUpdate() {
    // Read before the base class call, so that the setup below runs once.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // The format belongs to new claims only; StartNew shows it.
    ShowFormat(false);
    EnableForm(0);
}

std::string SerialClaimExpand::Library() const {
    // The list's library comes first, because a list in the claim dialog is keyed by the dialog
    // and need not match the current settings.
    if (list_) return list_->Library();
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

std::string SerialClaimExpand::Value(int id) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    // A missing control reads as empty text.
    if (!w) return "";
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) return edit->Value();
    return w->Text();
}

void SerialClaimExpand::SetExpandTexts() {
    // Run for each claim shown or started, since the list may have moved to another library.
    const std::string library = Library();
    for (int id : {kReplyText, kFormat})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(nullptr, library.c_str());
}

void SerialClaimExpand::ShowFormat(bool on) {
    for (int id : {kFormat, kFormatLabel})
        if (UiWindow *w = Item(id)) w->Show(on);
}

bool SerialClaimExpand::ShowClaim(int32_t document, int32_t item_sequence, int32_t claim_sequence) {
    EnableForm(1);
    // Key and mode are set before the request; each failing path below goes through Clear, which
    // resets both.
    key_ = {document, item_sequence, claim_sequence};
    mode_ = 1;
    const std::string library = Library();
    // This is the normal way to empty the form when the list has no selected line.
    if (library.empty() || document <= 0 || item_sequence <= 0) {
        Clear();
        return false;
    }
    // Drops the state of an earlier edit before the request, so Update is not left enabled for the
    // previous claim.
    ArmLinkedControls();
    DisableLinkedControls();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0317::Instance()->Get(o, library, document, item_sequence, claim_sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return false;
    }
    SetExpandTexts();
    // Refers to the shared record, so the controls must be filled before another C0317 request or
    // a reset.
    const C0317Message &m = Claim();
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kClaimDate, BDLG_NONE))) d->SetDateValue(DateNumber(m.claim_date));
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kReplyDate, BDLG_NONE)))
        d->SetDateValue(DateNumber(m.vendor_reply_date));
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kEda, BDLG_NONE)))
        d->SetDateValue(DateNumber(m.expected_arrival_date));
    if (UiWindow *w = Item(kClaimText)) w->SetText(m.claim_text);
    if (UiWindow *w = Item(kReplyText)) w->SetText(m.vendor_reply);
    // StartNew sets the other caption, so the button tells a change from a new claim.
    ShowAltText1(kUpdate);
    ShowFormat(false);
    ShowModeCaption(1, nullptr);
    // Filling the controls is no edit of the user's.
    ArmLinkedControls();
    DisableLinkedControls();
    return true;
}

// Sends nothing to Server. The document and item are taken from the list when Update is pressed,
// so key_ stays empty until then.
bool SerialClaimExpand::StartNew() {
    EnableForm(1);
    key_ = {};
    mode_ = 2;
    SetExpandTexts();
    // A new claim is dated today; the reply and arrival dates start empty.
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kClaimDate, BDLG_NONE))) d->SetDateValue(ControlDates().TodayNumber());
    for (int id : {kReplyDate, kEda})
        if (auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE))) d->SetDateValue(0);
    for (int id : {kClaimText, kReplyText})
        if (UiWindow *w = Item(id)) w->SetText("");
    if (UiWindow *w = Item(kFormat)) w->SetText("01");
    ShowFormat(true);
    // Update is enabled from the start, because the preset claim can be sent without any edit.
    EnableLinkedControls(1);
    ShowAltText2(kUpdate);
    // Moves to the form's row; Reload goes back to the list's row 0.
    ActivateRow(*this, 1);
    ShowModeCaption(2, nullptr);
    return true;
}

void SerialClaimExpand::Clear() {
    ShowModeCaption(0, nullptr);
    RequestC0317::Instance()->Record().Reset();
    for (int id : {kClaimDate, kReplyDate, kEda})
        if (auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE))) d->SetDateValue(0);
    for (int id : {kClaimText, kReplyText})
        if (UiWindow *w = Item(id)) w->SetText("");
    ShowFormat(false);
    // In mode 0 OnUpdate returns without sending anything.
    mode_ = 0;
    key_ = {};
    EnableForm(0);
}

void SerialClaimExpand::OnUpdate() {
    if (!Usable(Item(kUpdate))) return;
    HideBubble();
    const std::string library = Library();
    auto date = [this](int id) {
        auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE));
        return d ? d->GetDateValue() : 0L;
    };
    // All values are taken from the controls before the request starts, and texts are cut to the
    // width of their fields.
    const long claim_date = date(kClaimDate), reply_date = date(kReplyDate), eda = date(kEda);
    const std::string claim_text = Value(kClaimText).substr(0, kTextWidth);
    const std::string reply_text = Value(kReplyText).substr(0, kTextWidth);
    const std::string format = Value(kFormat).substr(0, kFormatWidth);
    // Run inside the wait, directly before the request, so that the shared record holds exactly
    // these values when it is sent.
    auto fill = [&] {
        C0317Message &m = Claim();
        PutDate(m.claim_date, claim_date);
        PutText(m.claim_text, claim_text);
        PutDate(m.vendor_reply_date, reply_date);
        PutText(m.vendor_reply, reply_text);
        PutDate(m.expected_arrival_date, eda);
        PutText(m.claim_format, format);
    };
    RequestC0317 &request = *RequestC0317::Instance();
    RequestResult out;
    // A changed claim keeps its sequence number; for a new one it is replaced below by the number
    // in the reply.
    int32_t reselect = key_.claim_sequence;
    PrintUtility *pu = nullptr;
    if (mode_ == 1) {
        out = Waiting([&](RequestResult &o) {
            fill();
            request.Replace(o, library, key_.doc_number, key_.item_sequence, key_.claim_sequence);
        });
    } else if (mode_ == 2) {
        // The claim letter's printers go with the request: Server makes the letter for them.
        RequestPrintParams print;
        // If no printer parameters are selected, the claim is still sent, with print left as
        // constructed.
        pu = PurveyorPrintUtility();
        if (pu && pu->SelectPrintoutParams("ClaimLetter") != 0) {
            print.number = pu->ParamNumber();
            for (size_t i = 0; i < 10; ++i) print.devices[i] = pu->ShortDevices()[i];
        }
        // The new claim has no key of its own yet, so the list names its document and item.
        const int32_t document = list_ ? list_->Document() : 0;
        const int32_t item = list_ ? list_->ItemSequence() : 0;
        out = Waiting([&](RequestResult &o) {
            fill();
            request.Send(o, library, document, item, print);
        });
        // Read at once from the reply, as the record is overwritten when the list shows a claim
        // again.
        if (out.error_code == 0) reselect = Claim().claim_sequence;
    } else {
        return;
    }
    // A field error keeps the mode and the input, so the user can correct it and press Update
    // again. Position 2, for instance, is the slot given to kEda.
    if (out.error_code == 20) {
        GoPosition(out.error_control_id, std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text)));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Must come before Reload, which shows a claim again and so sets mode_ to 1 and reuses this
    // request. An empty file name means there is no letter to print.
    if (mode_ == 2 && pu && request.PrintFile()[0] != '\0') pu->FetchAndPrint(library, request.PrintFile(), true);
    if (list_) list_->Reload(reselect);
}

void SerialClaimExpand::OnCancelEdit() {
    if (!Usable(Item(kCancel))) return;
    HideBubble();
    // A stored claim is fetched again, which discards the edits. For a new one, Reload(-1) enables
    // the list and shows the claim selected there.
    if (mode_ == 1) ShowClaim(key_.doc_number, key_.item_sequence, key_.claim_sequence);
    else if (list_) list_->Reload(-1);
}

bool SerialClaimExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        if (id == kUpdate) {
            OnUpdate();
            return true;
        }
        if (id == kCancel) {
            // Cancel here gives up the edit; it never closes a dialog that hosts the form.
            OnCancelEdit();
            return true;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- SerialClaimDlg ----

SerialClaimDlg::SerialClaimDlg(UiWindow *parent, const std::string &library, int32_t document, int32_t item_sequence)
    : ABaseFormDlg(parent, "SerialClaimList"), library_(library.substr(0, 5)), document_(document),
      item_sequence_(item_sequence) {}

SerialClaimDlg::~SerialClaimDlg() {
    // The views go before the dialog's splitter.
    if (list_) list_->Destroy();
    if (form_) form_->Destroy();
}

bool SerialClaimDlg::OnInitDialog() {
    // Builds the list and the claim form as the two panes of one splitter. The views are linked
    // and keyed before the first Refresh, which already loads a claim into the form.
    if (!ABaseFormDlg::OnInitDialog()) return false;
    UiSplitter &splitter = Splitter();
    UiRect r = splitter.ClientRect();
    // The list gets the upper half of the dialog's client height and the form the rest of the
    // splitter.
    const int half = ClientRect().Height() / 2;
    list_ = std::make_unique<SerialClaimList>();
    form_ = std::make_unique<SerialClaimExpand>();
    // The test stops at the first failure, so the form is not created if the list could not be.
    if (!list_->CreateForm(&splitter, {r.left, r.top, r.right, r.top + half}) ||
        !form_->CreateForm(&splitter, {r.left, r.top + half, r.right, r.bottom}) || !list_->Exists() ||
        !form_->Exists()) {
        // Both views are released before their parent splitter is destroyed, and the null pointers
        // leave the destructor nothing to do.
        list_.reset();
        form_.reset();
        splitter.Destroy();
        return false;
    }
    splitter.SetPane(0, list_.get());
    splitter.SetPane(1, form_.get());
    // The link the list uses to pass its selection to the form.
    list_->SetExpandView(form_.get());
    list_->SetItem(library_, document_, item_sequence_);
    for (ABaseFormView *view : {static_cast<ABaseFormView *>(list_.get()), static_cast<ABaseFormView *>(form_.get())}) {
        view->SetDialogMode(1);
        view->SetHostDialog(this);
    }
    // The link back must also exist before Refresh: without it the form would take its library
    // from the current settings and not from this dialog.
    form_->SetListView(list_.get());
    SetInitialFocus(list_.get(), form_.get());
    LayoutSplitter();
    // Loads the claims of the item and, through the selection of the first line, fills the form.
    list_->Refresh();
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kStartTimer, kStartDelayMs);
    return true;
}
