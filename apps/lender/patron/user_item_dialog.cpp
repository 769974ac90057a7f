// The patron and item of a new hold (user_item_dialog.h).
#include "apps/lender/patron/user_item_dialog.h"

#include "apps/lender/desk/common_find.h"
#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/item_list.h"
#include "apps/lender/desk/lender_context.h"
#include "client/controls/edit.h"
#include "client/dialogs/user_list.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/item_view_requests.h"
#include "client/text/text_resources.h"

namespace {

// A missing lender context gives an empty library here, so the callers need no null test of their
// own.
std::string library() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : std::string();
}

// Lets the handlers refuse a button that is missing, disabled or hidden, whichever way the command
// reached them.
bool usable(UiWindow *w) { return w && w->Enabled() && w->Visible(); }

}  // namespace

// Any mode other than 1 becomes 0, so mode 5 acts as patron only. The output pointers may be null
// and are tested before use, here and in OnOK. They are kept until the dialog closes, so the
// caller's variables must outlive it.
UserItemDialog::UserItemDialog(UiWindow *parent, std::string *patronId, int32_t *docNumber, int32_t *itemSequence,
                               int mode)
    : ABaseDialog(parent, "UserItemDialog", kTemplate), patronId_(patronId), docNumber_(docNumber),
      itemSequence_(itemSequence), mode_(mode == 1 ? 1 : 0) {
    if (patronId_) patronId_->clear();
    if (docNumber_) *docNumber_ = 0;
    if (itemSequence_) *itemSequence_ = 0;
    Controls().AddReturnEdit(kBarcode, int(kBarcodeLength));
    Controls().AddReturnEdit(kPatron, int(kPatronKeyLength));
    Controls().AddStatic(kBarcodeCaption, 0);
    Controls().AddStatic(kPatronCaption, 0);
    for (int id : {int(kFindItem), int(kPatronList), int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool UserItemDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    if (AReturnEdit *edit = GetReturnEdit(kPatron))
        edit->ApplyAutoInput("AutoInputHoldPhotoRequestUserId", library().c_str(), 0);
    // Needed ignores the barcode in this mode, so with these three controls hidden OK depends on
    // the patron field alone.
    if (mode_ == 0) {
        for (int id : {int(kBarcode), int(kBarcodeCaption), int(kFindItem)})
            if (UiWindow *w = Item(id)) w->Show(false);
        if (TextResources *texts = CurrentTextResources()) SetTitle(texts->GetWindowText("UserItemDialog", "TitleNoItem", ""));
    }
    // OK starts disabled; UpdateOk turns it on once an edit or a pick has filled the needed
    // fields.
    if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
    return true;
}

// Typed text goes through the same CollapsedHoldText and length limit as the remembered key and
// barcode. Without that, the comparisons in OnOK could differ on layout alone and send a needless
// request. A missing control reads as empty.
std::string UserItemDialog::Field(int id, size_t most) {
    UiWindow *w = Item(id);
    return w ? CollapsedHoldText(w->Text(), most) : std::string();
}

void UserItemDialog::UpdateOk() {
    if (UiWindow *ok = Item(IDOK)) ok->Enable(Needed());
}

void UserItemDialog::Focus(int id) {
    UiWindow *w = Item(id);
    UiApp *app = CurrentUi();
    if (w && app) app->SetFocus(w);
}

// A pick counts when the list answers 1 and fills in an id; otherwise the earlier choice stays.
// The id is kept twice: as the result, and as pickedId_, by which OnOK later tells a picked id
// from a typed key.
void UserItemDialog::OnPatronList() {
    UiWindow *button = Item(kPatronList);
    if (!usable(button)) return;
    char id[kPatronIdLength + 1] = {}, key[kPatronKeyLength + 1] = {}, name[101] = {}, fourth[51] = {};
    const UiRect edge = button->Rect();
    if (ShowUserList(this, library(), false, false, edge.right, edge.top, id, key, name, fourth, "", "", "", false) == 1 &&
        id[0]) {
        id_ = pickedId_ = id;
        if (UiWindow *edit = Item(kPatron)) edit->SetText(id);
        rememberedKey_ = CollapsedHoldText(key, kPatronKeyLength);
        UpdateOk();
    }
    Focus(kPatron);
}

void UserItemDialog::OnFindItem() {
    if (mode_ != 1 || !usable(Item(kFindItem))) return;
    int32_t document = 0, sequence = 0;
    if (RunCommonFindAtDesk(this, &document) != 1) return;
    document_ = document;
    sequence_ = 0;
    std::string text;
    if (RunUtilItemList(this, &document, &sequence, &text) != 1) return;
    document_ = document;
    sequence_ = sequence;
    // While the field still holds this text, OnOK skips C0105; an edit makes the two differ and
    // the lookup runs.
    rememberedBarcode_ = CollapsedHoldText(text, kBarcodeLength);
    if (UiWindow *edit = Item(kBarcode)) edit->SetText(text);
    UpdateOk();
    Focus(kBarcode);
}

// Resolves the patron, then in mode 1 the item, and writes the outputs after both have succeeded.
// A failed request shows its error, focuses the field concerned and leaves the dialog open with
// the outputs still cleared. Needed is tested here too, so the method keeps its own precondition
// whoever calls it.
void UserItemDialog::OnOK() {
    if (!Needed()) return;
    const std::string lib = library();
    RequestResult out;
    const std::string patron = Field(kPatron, kPatronKeyLength);
    // The field shows the picked patron's id while the list's key is remembered: an id that
    // differs from that key is checked like a typed one. Server takes a record id only in its
    // "!" form, so the picked id itself goes out as that.
    if (rememberedKey_.empty() || patron != rememberedKey_) {
        RequestC0106 &check = *RequestC0106::Instance();
        const std::string key =
            !pickedId_.empty() && patron == pickedId_ ? LenderContext::PatronIdOf(patron) : patron;
        ServerWaitScope wait;
        check.CheckId(out, lib, key);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            Focus(kPatron);
            return;
        }
        id_ = check.RecordId().substr(0, kPatronIdLength);
    }
    if (mode_ == 1) {
        const std::string barcode = Field(kBarcode, kBarcodeLength);
        if (rememberedBarcode_.empty() || barcode != rememberedBarcode_) {
            RequestC0105 &find = *RequestC0105::Instance();
            ServerWaitScope wait;
            find.Send(out, lib, barcode);
            wait.End();
            if (out.error_code != 0) {
                KeepAndShowRequestResult(this, out);
                Focus(kBarcode);
                return;
            }
            document_ = find.doc_number;
            sequence_ = find.item_sequence;
        }
    }
    // In mode 0 the document and sequence are still 0 here, since OnFindItem refuses that mode and
    // the C0105 branch does not run.
    if (patronId_) *patronId_ = id_;
    if (docNumber_) *docNumber_ = document_;
    if (itemSequence_) *itemSequence_ = sequence_;
    EndDialog(IDOK);
}

// The base class handles the event first, so UpdateOk reads the field after the base has dealt
// with the change.
int64_t UserItemDialog::OnMessage(const UiEvent &event) {
    const int64_t answer = ABaseDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && (event.wparam == kPatron || event.wparam == kBarcode)) UpdateOk();
    return answer;
}

bool UserItemDialog::OnCommand(int id, int code) {
    if ((id == kPatron || id == kBarcode) && code == UI_EN_CHANGE) UpdateOk();
    // Return in an empty field does nothing, complete input acts as OK, and otherwise the focus
    // moves to the other field. In mode 1 with a patron but no barcode, Return in the patron field
    // leads to the barcode; in mode 0 a filled patron field is already enough for OK.
    if (code == kNotifyEditReturn && (id == kPatron || id == kBarcode)) {
        const int other = id == kPatron ? kBarcode : kPatron;
        const size_t most = id == kPatron ? kPatronKeyLength : kBarcodeLength;
        if (Field(id, most).empty()) return true;
        if (Needed())
            OnOK();
        else if (id == kBarcode || mode_ == 1)
            Focus(other);
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kPatronList: OnPatronList(); return true;
        case kFindItem: OnFindItem(); return true;
        case IDOK: OnOK(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

int RunUserItemDialog(UiWindow *parent, std::string *patronId, int32_t *docNumber, int32_t *itemSequence, int mode) {
    UserItemDialog dialog(parent, patronId, docNumber, itemSequence, mode);
    return dialog.DoModal(parent) == IDOK ? 1 : 2;
}
