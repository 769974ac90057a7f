/*
 * Runs the modal dialog as a small state machine: OnInitDialog fills the fields from the C9017
 * record, a user action sets state_ and reveals OK, and OnSend turns that state into requests. An
 * objectSize_ above 0 stands for a stored object, so it decides between attaching and replacing a
 * file, and whether an edit of the properties counts. Request results pass through Done, which
 * keeps a good one and shows a failed one. Deletion goes to Server at once, while the other
 * changes wait for OK. changed_ remembers that a request got through and becomes the IDOK or
 * IDCANCEL of RunObjectBrowse.
 */
#include "apps/registrar/editor/object_browse.h"

#include <cstdio>

#include "apps/registrar/dialogs/dialog_support.h"
#include "client/controls/buttons.h"
#include "client/controls/edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/requests/file_transfer.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"
#include "client/ui/message_box.h"
#include "client/ui/ui.h"

using namespace registrar_dialogs;

namespace {

struct PermissionButton {
    int id;
    char letter;
};
// Building the radios, checking the stored one, reading the choice and clearing it all loop over
// this table. A further permission needs its row here and its anchor in OnInitDialog.
constexpr PermissionButton kPermissionButtons[] = {
    {ObjectBrowse::kHide, 'H'},
    {ObjectBrowse::kLoggedUser, 'U'},
    {ObjectBrowse::kIpAddress, 'I'},
    {ObjectBrowse::kPublic, 'P'},
};

} // namespace

// The library code is cut to its first five characters; a shorter code is kept whole.
ObjectBrowse::ObjectBrowse(UiWindow *parent, int32_t number, const std::string &library)
    : ABaseDialog(parent, "ObjectBrowse", kTemplate), number_(number),
      library_(library.substr(0, 5)) {
    for (int id : {7175, 7176, 7187, 7177, 7178})
        Controls().AddStatic(id, 0);
    for (int id : {kPcPath, kUrl, kUrlText})
        Controls().AddEdit(id, kTextLimit);
    Controls().AddEdit(kFileSize, 12);
    Controls().AddEdit(kDateTime, 30);
    Controls().AddGroup(kPermissions);
    for (const PermissionButton &b : kPermissionButtons)
        Controls().AddRadio(b.id);
    for (int id : {kBrowse, kDelete, kOk, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

// A failed GET does not stop the dialog: it opens with empty fields and initialised_ false, so
// edits of the link text are ignored.
bool ObjectBrowse::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {7175, 7176, 7187, 7177, 7178, kPermissions, kHide, kLoggedUser, kIpAddress,
                   kPublic})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {kPcPath, kUrl, kUrlText, kFileSize, kDateTime})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kBrowse, kDelete, kOk, int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    // OK stays hidden until there is something to send, and Delete until a stored object is known.
    ShowButton(kOk, false);
    ShowButton(kDelete, false);
    state_ = kUnchanged;
    char folder[257] = "";
    ReadProgramSetting("Objects", "SourceDirectory", "", folder, sizeof folder, 0, false);
    sourceDirectory_ = folder;
    if (!Get()) return true;
    const C9017Message &m = RequestC9017::Instance()->Record().Msg();
    SetField(kPcPath, m.pc_file);
    SetField(kUrl, m.url);
    SetField(kUrlText, m.urltext);
    SetField(kDateTime, m.file_time);
    // A negative size counts as no object, so the tests elsewhere need only compare with 0.
    objectSize_ = m.file_size > 0 ? m.file_size : 0;
    if (objectSize_ > 0) {
        char size[16];
        std::snprintf(size, sizeof size, "%ld", static_cast<long>(objectSize_));
        SetField(kFileSize, size);
        ShowButton(kDelete, true);
    }
    // A letter outside the table leaves all the buttons unchecked, and PermissionLetter then
    // answers an empty string.
    for (const PermissionButton &b : kPermissionButtons)
        if (UiWindow *radio = Item(b.id)) radio->SetCheck(m.permission[0] == b.letter ? 1 : 0);
    // Set only after the fields are filled, so that change notices caused by the filling are not
    // taken for the user's edits.
    initialised_ = true;
    return true;
}

bool ObjectBrowse::Get() {
    RequestResult out;
    ServerWaitScope wait;
    RequestC9017::Instance()->Get(out, number_, library_);
    ShowServerMessages(this, out);
    return Done(out, this);
}

bool ObjectBrowse::Done(const RequestResult &out, UiWindow *owner) {
    if (out.error_code != 0) {
        KeepAndShowRequestResult(owner, out);
        return false;
    }
    LastRequestResult = out;
    return true;
}

void ObjectBrowse::SetField(int id, const std::string &text) {
    if (VembaEdit *edit = GetEdit(id)) edit->SetText(text);
}

std::string ObjectBrowse::FieldText(int id) {
    std::string text;
    if (VembaEdit *edit = GetEdit(id)) edit->GetTextUtf8(&text);
    return text;
}

// Visibility and enabling go together, so a hidden button is never left enabled by this method.
void ObjectBrowse::ShowButton(int id, bool on) {
    if (UiWindow *w = Item(id)) {
        w->Show(on);
        w->Enable(on);
    }
}

std::string ObjectBrowse::PermissionLetter() {
    for (const PermissionButton &b : kPermissionButtons)
        if (UiWindow *radio = Item(b.id); radio != nullptr && radio->Check() == 1)
            return std::string(1, b.letter);
    return "";
}

void ObjectBrowse::OnBrowse() {
    // The path goes in as the start folder and comes back as the chosen file. Cancelling leaves
    // state_ and the fields as they were.
    std::string path = sourceDirectory_;
    if (!ChooseFile(this, "", kFilter, false, &path) || path.empty()) return;
    // Two forms are kept: the dialog's own bytes to open the file for the transfer, and UTF-8 for
    // the field and for Server.
    fileName_ = path;
    pcPathUtf8_ = path;
    AnsiToUtf8InPlace(pcPathUtf8_);
    SetField(kPcPath, pcPathUtf8_);
    // Size and date described the stored object and do not hold for the chosen file.
    SetField(kFileSize, "");
    SetField(kDateTime, "");
    // With objectSize_ 0 the file is new; with 20480, say, it replaces the stored one. OnSend
    // uploads both in the same way.
    state_ = objectSize_ == 0 ? kNewFile : kReplaceFile;
    ShowButton(kOk, true);
}

void ObjectBrowse::OnPermission(int id) {
    // The group is made exclusive by hand: the clicked button gets 1 and the others 0, then the
    // change counts like an edit of the link text.
    for (const PermissionButton &b : kPermissionButtons)
        if (UiWindow *radio = Item(b.id)) radio->SetCheck(b.id == id ? 1 : 0);
    OnLinkTextChange();
}

void ObjectBrowse::OnLinkTextChange() {
    // Only the properties of a stored object can change; a chosen file sends them anyway.
    if (!initialised_ || state_ == kReplaceFile || state_ == kNewFile || objectSize_ <= 0) return;
    state_ = kProperties;
    ShowButton(kOk, true);
}

void ObjectBrowse::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    if (ShowMessage(this, "DeleteObjectConfirmation", "", {}) == 2) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC9017::Instance()->Delete(out, number_, library_);
    wait.End();
    if (!Done(out, nullptr)) return;
    changed_ = true;
    // Zeroed before the fields are emptied, so that a change notice from the link text finds no
    // stored object and cannot set kProperties.
    objectSize_ = 0;
    for (int id : {kPcPath, kUrl, kUrlText, kFileSize, kDateTime})
        SetField(id, "");
    ShowButton(kDelete, false);
    // The deletion cannot be cancelled any more, so only OK is left to close with; in state
    // kDeleted it sends nothing and answers IDOK through changed_.
    if (UiWindow *cancel = Item(IDCANCEL)) cancel->Show(false);
    ShowButton(kOk, true);
    for (const PermissionButton &b : kPermissionButtons)
        if (UiWindow *radio = Item(b.id)) radio->SetCheck(0);
    state_ = kDeleted;
}

// Each step must succeed before the next starts, so UPDATE does not name a file whose transfer
// failed.
bool ObjectBrowse::Upload() {
    std::string address;
    if (LibraryDirectory *directory = RequestDirectory())
        directory->GetServerAddress(library_, address);
    RequestResult out;
    RequestC0173 &temporary = *RequestC0173::Instance();
    ServerWaitScope wait;
    temporary.Send(out, library_, "");
    wait.End();
    if (!Done(out, this)) return false;
    ServerWaitScope wait2;
    TransferFile(out, address, fileName_, temporary.FileName(), true, false,
                 SilentFileTransfer::kPut);
    wait2.End();
    if (!Done(out, this)) return false;
    // Server takes the upload only by its bare name in its temporary folder.
    const std::string permission = PermissionLetter();
    const std::string text = FieldText(kUrlText);
    ServerWaitScope wait3;
    RequestC9017::Instance()->Update(out, number_, library_, pcPathUtf8_, temporary.BaseName(),
                                     permission, text);
    wait3.End();
    return Done(out, this);
}

void ObjectBrowse::OnSend() {
    // OnOK also leads here without a click on the button, so a hidden OK has to stop it.
    if (!Usable(Item(kOk))) return;
    if (state_ == kProperties) {
        const std::string permission = PermissionLetter();
        const std::string text = FieldText(kUrlText);
        RequestResult out;
        ServerWaitScope wait;
        RequestC9017::Instance()->Props(out, number_, library_, permission, text);
        wait.End();
        if (Done(out, this)) changed_ = true;
    } else if (state_ == kReplaceFile || state_ == kNewFile) {
        if (Upload()) changed_ = true;
    }
    // OK tells the caller exactly whether the stored object changed (a replaced file too).
    EndDialog(changed_ ? IDOK : IDCANCEL);
}

bool ObjectBrowse::OnCommand(int id, int code) {
    // A radio button's click comes reflected from the control table.
    if (code == UI_BN_CLICKED || code == kNotifyButtonClicked) {
        switch (id) {
        case kBrowse: OnBrowse(); return true;
        case kDelete: OnDelete(); return true;
        case kOk: OnSend(); return true;
        case kHide:
        case kLoggedUser:
        case kIpAddress:
        case kPublic: OnPermission(id); return true;
        default: break;
        }
    }
    // The edit's change can arrive as this command or as kMsgEditChanged in OnMessage. Getting
    // both does no harm, since the second only sets the same state again.
    if (id == kUrlText && code == UI_EN_CHANGE) {
        OnLinkTextChange();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t ObjectBrowse::OnMessage(const UiEvent &event) {
    // The link text's edit tells its owner of each change the user makes.
    if (event.message == kMsgEditChanged && event.wparam == kUrlText) {
        OnLinkTextChange();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

// Whatever else ends the dialog is folded into IDCANCEL, so callers need to test for IDOK only.
int RunObjectBrowse(UiWindow *parent, int32_t number, const std::string &library) {
    ObjectBrowse dialog(parent, number, library);
    return dialog.DoModal(parent) == IDOK ? IDOK : IDCANCEL;
}
