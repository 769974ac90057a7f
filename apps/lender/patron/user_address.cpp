// The patron's addresses (user_address.h).
#include "apps/lender/patron/user_address.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/lender/desk/lender_context.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/circulation_support.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/patron_requests.h"
#include "client/text/messages.h"

namespace {

// A missing button counts as not usable. The command handlers test this first, so a command that
// arrives while its button is disabled or hidden does nothing.
bool usable(UiWindow *button) {
    return button && button->Enabled() && button->Visible();
}

// True only with a lender context that has both a patron loaded and a library set; the address
// requests of the list need both, and callers empty the page when this is false.
bool patronAndLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c && c->IsPatronLoaded() && c->IsLibrarySet();
}

// Without a context the result is an empty string, so callers test it with empty() before they
// start a new address or ask for a name.
std::string library() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : "";
}

std::string patronId() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->patronId : "";
}

// The patron's record id as the address and global-record requests take it (12 digits).
std::string recordId() {
    return PatronRecordId(BorrowerNumber(patronId()));
}

// Row 0 is the list and row 1 the form of one address, as Reload and the two Start methods use it.
// Nothing happens without a UI or when the main window is not an AMDIMainFrame.
void activatePaneRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(true, row);
}

// Accepts null, so callers can pass the result of Item() or GetAListBox() unchecked.
void focus(UiWindow *w) {
    if (UiApp *app = CurrentUi(); app && w) app->SetFocus(w);
}

// The text cut to the width.
template <size_t N> void put(char (&field)[N], const std::string &text) {
    // One place of the field is kept for the terminator: a field of 10 chars takes at most 9
    // characters of text, and a longer text loses its end without notice.
    std::snprintf(field, N, "%s", text.substr(0, N - 1).c_str());
}

// The record id of the key's patron: its first 12 characters are the patron id ("n!" as
// Server lists it, or the 12 digits of a new address); empty when there is none.
std::string keyPatron(const AddressKey &key) {
    // The number is read from the key itself and not from the current context, so a request made
    // with this id goes to the patron the key belongs to.
    int32_t number = BorrowerNumber(key.address_type);
    return number > 0 ? PatronRecordId(number) : std::string();
}

} // namespace

// ---- The list ----

UserAddress::UserAddress() : ABaseFormView("UserAddress", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kNew, kDuplicate, kDelete})
        Controls().AddButton(id);
}

void UserAddress::OnInitialUpdate() {
    // Read before the base call, which may change the state, so that the buttons are set up on the
    // first run only. Later runs leave alone what OnSelChange has enabled.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {kDuplicate, kDelete})
        if (UiWindow *w = Item(id)) w->Enable(false);
}

void UserAddress::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the fields: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    // The list alone takes up extra height. The buttons below are tied to the right and top edges,
    // so they move sideways but keep their size.
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kDuplicate, kDelete})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// Reads the shared C0124 request object, so a successful Send must come first. A reply of three
// rows gives the caption from row 0 and two address lines; a reply without rows leaves the list
// empty. The selection is left to the caller.
void UserAddress::ShowLines() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const RequestC0124 &reply = *RequestC0124::Instance();
    list->ClearLines();
    if (reply.RowCount() > 0) list->SetCaptionLine(reply.Row(0));
    for (int i = 1; i < reply.RowCount(); ++i)
        list->AddLine(reply.Row(i));
}

bool UserAddress::AskRights() {
    RequestResult out;
    ServerWaitScope wait;
    // The answer stays in allowed_, which OnSelChange reads later. The buttons themselves are not
    // touched here, so the caller has to follow with OnSelChange or EnableButtons.
    RequestC0452 &rights = *RequestC0452::Instance();
    rights.Send(out, library(), patronId());
    wait.End();
    // A failed answer is not reported: it only withholds the address commands.
    allowed_ = out.error_code == 0 && rights.ModifyAddress();
    return allowed_;
}

void UserAddress::Refresh() {
    // Clear disables the form, so it has to be enabled again before a new patron's addresses are
    // shown. The paths below that fail call Clear and disable it once more.
    EnableForm(1);
    if (!patronAndLibrary()) {
        Clear();
        return;
    }
    RequestResult out;
    ServerWaitScope wait;
    // Of this reply only the error code is used here: a failure ends the refresh before the
    // addresses are asked for.
    RequestC0438::Instance()->Send(out, library(), patronId(), "", false);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ServerWaitScope wait2;
    RequestC0124::Instance()->Send(out, library(), recordId());
    wait2.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ShowLines();
    AListBox *list = GetAListBox(kList);
    if (list && list->Count() > 0) list->SetSelection(0);
    // Must run before OnSelChange, which sets the buttons from allowed_; the other way round they
    // would follow the rights of the patron shown before.
    AskRights();
    OnSelChange();
}

void UserAddress::EnableButtons(bool fresh, bool duplicate, bool remove) {
    if (UiWindow *w = Item(kNew)) w->Enable(fresh);
    if (UiWindow *w = Item(kDuplicate)) w->Enable(duplicate);
    if (UiWindow *w = Item(kDelete)) w->Enable(remove);
}

void UserAddress::OnSelChange() {
    AListBox *list = GetAListBox(kList);
    if (!patronAndLibrary()) {
        EnableButtons(false, false, false);
        key_ = {};
        if (expand_) expand_->LoadAddress(key_);
        return;
    }
    int count = list ? list->Count() : 0;
    int index = list ? list->Selection() : -1;
    // With 5 addresses there is room for one more. With 6, New and Duplicate are disabled while
    // Delete stays available to a user with the right to change addresses.
    bool room = count < kMaxAddresses;
    if (index >= 0 && index < count) {
        std::string text;
        list->GetLineKey(&text, index);
        ParseAddressKey(&key_, text.c_str());
        if (!allowed_)
            EnableButtons(false, false, false);
        else
            EnableButtons(room, room, true);
    } else {
        // No row is selected: the empty key has sequence 0, which makes LoadAddress clear the form
        // below. Only New can be offered, since Duplicate and Delete need a selected address.
        key_ = {};
        EnableButtons(allowed_ && room, false, false);
    }
    if (expand_) expand_->LoadAddress(key_);
}

void UserAddress::OnNewAddr() {
    if (!usable(Item(kNew))) return;
    // Once the form below is in its new mode the list page is disabled, so the selection can't
    // change under an unfinished address. Reload enables it again after a save or a cancel.
    if (expand_ && expand_->StartNew(recordId())) EnableForm(0);
}

void UserAddress::OnDuplicateAddr() {
    if (!usable(Item(kDuplicate))) return;
    if (expand_ && expand_->StartDuplicate()) EnableForm(0);
}

void UserAddress::OnDeleteAddr() {
    if (!usable(Item(kDelete))) return;
    AListBox *list = GetAListBox(kList);
    if (!list || list->Selection() < 0) return;
    // The key is parsed afresh from the selected line, so what is deleted is the row the user sees
    // marked.
    AddressKey key{};
    std::string text;
    list->GetLineKey(&text, list->Selection());
    ParseAddressKey(&key, text.c_str());
    // Only Cancel stops: any other answer deletes.
    if (ShowMessage(this, "DeleteAddressConfirmation", "") == IDCANCEL) return;
    RequestResult out;
    RequestC0125::Instance()->Delete(out, library(), keyPatron(key), key.sequence);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    ServerWaitScope wait;
    RequestC0124::Instance()->Send(out, library(), recordId());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    ShowLines();
    // Both branches select the last line: with three left index 2, with one left index 0. With
    // none left nothing is selected, and OnSelChange then clears the form below.
    if (list->Count() > 1)
        list->SetSelection(list->Count() - 1);
    else if (list->Count() == 1)
        list->SetSelection(0);
    OnSelChange();
    SetOverviewText("", nullptr, 0);
    focus(list);
}

// Called by the form below in place of Refresh: it keeps the user's place in the list and does not
// send C0438 again.
void UserAddress::Reload(int mode) {
    activatePaneRow(0);
    EnableForm(1);
    AListBox *list = GetAListBox(kList);
    // Nothing was stored, so the list is not asked for again. OnSelChange loads the selected
    // address anew, which replaces whatever was typed into the form.
    if (mode == 0) {
        focus(list);
        OnSelChange();
        return;
    }
    if (!patronAndLibrary()) {
        Clear();
        return;
    }
    // Taken before ShowLines empties the list. If row 1 of 4 was changed, row 1 is selected again;
    // after a new address or a duplicate the last row is selected, index 4 of then 5. The last row
    // also serves when the remembered one no longer exists.
    int remembered = list && list->Selection() >= 0 ? list->Selection() : 0;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0124::Instance()->Send(out, library(), recordId());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ShowLines();
    if (list && list->Count() > 0)
        list->SetSelection(mode == UserAddressExpand::kExisting && remembered < list->Count()
                               ? remembered
                               : list->Count() - 1);
    OnSelChange();
    SetOverviewText("", nullptr, 0);
    // OnSelChange has just set the buttons by the earlier answer on the rights; a refusal now
    // turns all three off.
    if (!AskRights()) EnableButtons(false, false, false);
}

// The end of each path in Refresh and Reload that has no patron or no list to show. Key and lines
// go together, so no key remains for a line that is gone.
void UserAddress::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    key_ = {};
    EnableForm(0);
    if (expand_) expand_->Clear();
}

// Handled notifications return true; everything else, including other codes from the same
// controls, goes to the base class.
bool UserAddress::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew:
            OnNewAddr();
            return true;
        case kDuplicate:
            OnDuplicateAddr();
            return true;
        case kDelete:
            OnDeleteAddr();
            return true;
        default:
            break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- One address ----

UserAddressExpand::UserAddressExpand() : ABaseFormView("UserAddressExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    for (int id : {kName, kLine1, kLine2, kLine3, kLine4})
        Controls().AddEdit(id, 50);
    Controls().AddEdit(kZip, 9);
    Controls().AddMailerEdit(kMail, 60);
    for (int id : {kPhone1, kPhone2, kPhone3, kPhone4})
        Controls().AddEdit(id, 30);
    Controls().AddDateEdit(kValidFrom);
    Controls().AddDateEdit(kValidTo);
    Controls().AddExpandEdit(kType, "", 2, 1010, "USER_ADDRESS_TYPE", nullptr, 0);
    for (int id : {6417, 6647, 6425, 6652, 6418, 6419, 6420, 6421, 6662, 6677, 6423})
        Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), int(IDCANCEL)})
        Controls().AddButton(id);
    SetUpdateCaption(IDOK);
    // Update and Cancel are the linked controls that EnableLinkedControls and ArmLinkedControls
    // act on in the methods below.
    LinkControls(-1, IDOK, -1);
    LinkControls(-1, IDCANCEL, -1);
}

void UserAddressExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    ShowModeCaption(0, nullptr);
}

void UserAddressExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the fields: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDOK), int(IDCANCEL)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // Only the long text fields grow with the window; zip, phones, dates and type are not listed
    // and so get no anchors here.
    for (int id : {kName, kLine1, kLine2, kLine3, kLine4, kMail})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    // Server names the dates by these positions.
    SetSlotData(kValidFrom, 2);
    SetSlotData(kValidTo, 3);
}

// Only the space counts as blank: "" and "   " are missing, while a single other character makes a
// name.
bool UserAddressExpand::NameMissing(const std::string &name) {
    return name.find_first_not_of(' ') == std::string::npos;
}

std::string UserAddressExpand::DisplayNameOf(const std::string &name) {
    size_t comma = name.find(',');
    if (comma == std::string::npos) return name;
    // For "Zwart, Anna" the comma is at 5 and the given name starts at 7, past the blank, which
    // gives "Anna Zwart". Only the first comma divides; later ones stay in the given part.
    size_t given = name.find_first_not_of(' ', comma + 1);
    std::string front = given == std::string::npos ? "" : name.substr(given);
    return front + " " + name.substr(0, comma);
}

std::string UserAddressExpand::PatronDisplayName() {
    display_name_.clear();
    std::string id = keyPatron(key_);
    // Without a patron in the key or a library no request is sent and the name is empty. key_ must
    // therefore be set before ShowRecord asks for this name.
    if (id.empty() || library().empty()) return display_name_;
    RequestC0121 &patron = *RequestC0121::Instance();
    RequestResult out;
    patron.Get(out, library(), id);
    // Whatever the status: a failed read leaves the name empty.
    std::string name = patron.Record().Msg().f102;
    name = name.substr(0, 50);
    display_name_ = DisplayNameOf(name).substr(0, 50);
    return display_name_;
}

// Copies from the shared C0125 record, whatever the last Get, New, Replace or Init left there, so
// that call must come first. It overwrites each edit, and values set by hand have to follow it.
void UserAddressExpand::ShowRecord() {
    C0125Message &m = RequestC0125::Instance()->Record().Msg();
    // Only a missing name is replaced; a name is shown as stored whatever its first letter.
    if (UiWindow *w = Item(kName))
        w->SetText(NameMissing(m.f100) ? PatronDisplayName() : std::string(m.f100));
    const char *lines[4] = {m.f101, m.f102, m.f103, m.f104};
    const int ids[4] = {kLine1, kLine2, kLine3, kLine4};
    for (int i = 0; i < 4; ++i)
        if (UiWindow *w = Item(ids[i])) w->SetText(lines[i]);
    if (UiWindow *w = Item(kZip)) w->SetText(m.f105);
    if (UiWindow *w = Item(kMail)) w->SetText(m.f106);
    // The phone fields are not consecutive in the record: the first is f107, the others f111 to
    // f113, with the dates and the type between them. ReadRecord has to keep the same pairs.
    const char *phones[4] = {m.f107, m.f111, m.f112, m.f113};
    const int phoneIds[4] = {kPhone1, kPhone2, kPhone3, kPhone4};
    for (int i = 0; i < 4; ++i)
        if (UiWindow *w = Item(phoneIds[i])) w->SetText(phones[i]);
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kValidFrom, BDLG_NONE)))
        d->SetDateValue(std::atol(m.f108));
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kValidTo, BDLG_NONE)))
        d->SetDateValue(std::atol(m.f109));
    char type[16] = "";
    // Type 2 is shown as "02" and type 0 as an empty field. ReadRecord turns these back into 2 and
    // 0.
    if (m.f110 != 0) std::snprintf(type, sizeof type, "%02ld", long(m.f110));
    if (UiWindow *w = Item(kType)) w->SetText(type);
}

void UserAddressExpand::ReadRecord() {
    // Only the fields with an edit are overwritten; anything else in the record keeps the value
    // from the last request or Init.
    C0125Message &m = RequestC0125::Instance()->Record().Msg();
    auto text = [this](int id) { return Item(id) ? Item(id)->Text() : std::string(); };
    put(m.f100, text(kName));
    put(m.f101, text(kLine1));
    put(m.f102, text(kLine2));
    put(m.f103, text(kLine3));
    put(m.f104, text(kLine4));
    put(m.f105, text(kZip));
    put(m.f106, text(kMail));
    put(m.f107, text(kPhone1));
    put(m.f111, text(kPhone2));
    put(m.f112, text(kPhone3));
    put(m.f113, text(kPhone4));
    auto *from = dynamic_cast<ADateEdit *>(GetControl(kValidFrom, BDLG_NONE));
    auto *to = dynamic_cast<ADateEdit *>(GetControl(kValidTo, BDLG_NONE));
    long fromDate = from ? from->GetDateValue() : 0, toDate = to ? to->GetDateValue() : 0;
    // An empty date is stored as empty text, not as "0"; ShowRecord reads it back as 0 through
    // atol.
    put(m.f108, fromDate > 0 ? std::to_string(fromDate) : std::string());
    put(m.f109, toDate > 0 ? std::to_string(toDate) : std::string());
    m.f110 = int32_t(std::atol(text(kType).c_str()));
}

void UserAddressExpand::LoadAddress(const AddressKey &key) {
    // OnCancel passes key_ itself, so key may be the same object; nothing between here and the Get
    // may reset key_.
    key_ = key;
    if (!patronAndLibrary() || key.sequence == 0) {
        Clear();
        return;
    }
    EnableLinkedControls(0);
    RequestResult out;
    ServerWaitScope wait;
    RequestC0452 &rights = *RequestC0452::Instance();
    rights.Send(out, library(), patronId());
    wait.End();
    // The form asks for the rights itself and does not use the list's allowed_. A failed answer
    // leaves the form disabled, though the address is still read and shown.
    EnableForm(out.error_code == 0 && rights.ModifyAddress() ? 1 : 0);
    mode_ = kExisting;
    ServerWaitScope wait2;
    RequestC0125::Instance()->Get(out, library(), keyPatron(key_), key_.sequence);
    ShowServerMessages(this, out);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ShowRecord();
    ShowAltText1(IDOK);
    ShowModeCaption(kExisting, nullptr);
    // Done last, after ShowRecord has filled the edits from the record.
    ArmLinkedControls();
}

bool UserAddressExpand::StartNew(const std::string &patron) {
    EnableForm(1);
    mode_ = kNewMode;
    if (library().empty()) {
        Clear();
        return false;
    }
    key_ = {};
    // Set before ShowRecord: the record is empty after Init, so the name is filled from the patron
    // in this key.
    put(key_.address_type, patron.substr(0, 12));
    key_.sequence = 0;
    // Save and OnCancel do nothing while their button is disabled, so both are enabled at once
    // here, before anything is typed.
    EnableLinkedControls(1);
    activatePaneRow(1);
    RequestC0125::Instance()->Init();
    ShowRecord();
    // Has to come after ShowRecord, which would put the empty date of the fresh record over it.
    if (auto *d = dynamic_cast<ADateEdit *>(GetControl(kValidFrom, BDLG_NONE)))
        d->SetDateValue(ControlDates().TodayNumber());
    if (auto *type = dynamic_cast<AExpandEdit *>(GetControl(kType, BDLG_NONE))) {
        // The library is known only now, the constructor having set up the field without one; it
        // has to be given before the first entry is picked.
        type->SetExpandTexts("", library().c_str());
        type->PickEntry(0, false);
    }
    focus(Item(kLine1));
    ShowAltText2(IDOK);
    ShowModeCaption(kNewMode, nullptr);
    return true;
}

// The record and the edits stay as they are, and key_ still names the patron. What makes it a new
// address is the mode alone: Save then sends New with sequence 0 in place of Replace.
bool UserAddressExpand::StartDuplicate() {
    EnableForm(1);
    mode_ = kDuplicateMode;
    if (library().empty()) {
        Clear();
        return false;
    }
    EnableLinkedControls(1);
    activatePaneRow(1);
    focus(Item(kLine1));
    ShowAltText2(IDOK);
    ShowModeCaption(kDuplicateMode, nullptr);
    return true;
}

void UserAddressExpand::Save() {
    if (!usable(Item(IDOK))) return;
    HideBubble();
    ReadRecord();
    ServerWaitScope wait;
    RequestC0125 &request = *RequestC0125::Instance();
    RequestResult out;
    if (mode_ == kExisting)
        request.Replace(out, library(), keyPatron(key_), key_.sequence);
    else
        request.New(out, library(), keyPatron(key_), 0);
    ShowServerMessages(this, out);
    if (out.error_code == 20) {
        // The record as Server gave it back, the focus on the field it named; the mode stays.
        ShowRecord();
        LastRequestResult = out;
        GoPosition(out.error_control_id, out.error_text);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    ShowRecord();
    // Kept aside because Reload comes back into LoadAddress, which sets mode_ to kExisting; the
    // list needs the mode in which the address was saved to choose its row.
    int saved = mode_;
    if (list_) list_->Reload(saved);
    mode_ = kExisting;
}

void UserAddressExpand::OnCancel() {
    if (!usable(Item(IDCANCEL))) return;
    // An existing address is read again from the server, which drops the edits. For a new one or a
    // duplicate the list is enabled again and shows its selected address.
    if (mode_ == kExisting)
        LoadAddress(key_);
    else if (list_)
        list_->Reload(0);
}

void UserAddressExpand::Clear() {
    // Comes before ShowRecord, which copies the record into the edits; without it the former
    // address would stay on the screen and in the record.
    RequestC0125::Instance()->Init();
    ShowRecord();
    ShowAltText1(IDOK);
    ShowModeCaption(0, nullptr);
    EnableForm(0);
}

bool UserAddressExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == IDOK) {
        // Save is virtual, so a derived form's own Save runs from this button.
        Save();
        return true;
    }
    if (code == UI_BN_CLICKED && id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
