// The order work's small dialogs (order_dialogs.h).
#include "apps/purveyor/orders/order_dialogs.h"

#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// The answer to the two index messages that goes on to the order index; with any other the dialog
// stays open.
constexpr int kAnswerFirst = 1;

// The handlers ask this themselves, so a command that arrives while its button is hidden or greyed
// does nothing.
bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

// A missing control reads as empty text. The cut counts bytes: a width of 5 makes "ABCDEFG" into
// "ABCDE".
std::string TextOf(UiWindow *window, size_t width) {
    std::string text = window ? window->Text() : "";
    if (text.size() > width) text.resize(width);
    return text;
}

}  // namespace

// ---- OrderNumberDialog ----

OrderNumberDialog::OrderNumberDialog(UiWindow *parent, int32_t *document, int32_t *sequence,
                                     const void *hideBrowse, int ignore)
    : ABaseDialog(parent, "OrderNumber", kTemplate), document_(document), sequence_(sequence),
      hide_browse_(hideBrowse != nullptr), ignore_(ignore) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    library_ = s ? s->library : "";
    Controls().AddStatic(kCodeLabel, 0);
    Controls().AddExpandCombo(kCode, library_.c_str(), "PURVEYOR_INDEX_TYPE", nullptr, 1, 0);
    Controls().AddStatic(kTextLabel, 0);
    Controls().AddEdit(kText, kTextWidth);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton, kBrowse}) Controls().AddButton(id);
}

bool OrderNumberDialog::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    if (UiWindow *browse = Item(kBrowse); browse && hide_browse_) browse->Show(false);
    // Only the caption changes; the button still ends the dialog as IDCANCEL.
    if (ignore_ == 0)
        if (UiWindow *cancel = Item(IDCANCEL); cancel && CurrentTextResources())
            cancel->SetText(CurrentTextResources()->GetWindowText(Name(), "Ignore", ""));
    if (AExpand_Combo *combo = GetExpandCombo(kCode)) combo->SelectCode("ON");
    // Sets the button's first state; later ones come from OnMessage with each change of the text.
    UpdateOk();
    return r;
}

void OrderNumberDialog::UpdateOk() {
    if (UiWindow *ok = Item(IDOK)) ok->Enable(!TextOf(Item(kText), kTextWidth).empty());
}

// The base handles the event first, then the button follows the text field's present content.
int64_t OrderNumberDialog::OnMessage(const UiEvent &event) {
    int64_t answer = ABaseDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == kText) UpdateOk();
    return answer;
}

bool OrderNumberDialog::OnCommand(int id, int code) {
    if (id == kBrowse && code == UI_BN_CLICKED) {
        if (Usable(Item(kBrowse))) Browse();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// Looks the term up on the server. One match ends the dialog; none or several lead, after a
// question, to the order index with the same code and term. An error leaves the dialog open and
// the caller's numbers as they were.
void OrderNumberDialog::OnOK() {
    if (!Usable(Item(IDOK))) return;
    const std::string text = TextOf(Item(kText), kTextWidth);
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(kCode)) combo->GetSelectedText(&code);
    RequestC0505 &find = *RequestC0505::Instance();
    RequestResult out;
    ServerWaitScope wait;
    find.Find(out, library_, code, text);
    // Ended by hand and not at the end of the scope, so the wait does not last through the
    // messages and the index dialog below.
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    *document_ = find.DocNumber();
    *sequence_ = find.Sequence();
    // "N" means no entry and "M" more than one; any other status is taken as a single order, whose
    // numbers are already in the caller's places.
    const std::string status = find.Status();
    if (status == "N" || status == "M") {
        bool several = status == "M";
        if (ShowMessage(this, several ? "NoSingleIndexEntry" : "NoIndexEntry", "") != kAnswerFirst) return;
        // With several matches the numbers are set to zero, so the index is not opened at one of
        // them as if it had been chosen.
        if (several) *document_ = *sequence_ = 0;
        // The last entry tells the two cases apart: "Y" for several matches, "N" for none. Browse
        // takes the preset from the member.
        preset_ = {"N", code, text, "", several ? "Y" : "N"};
        Browse();
        return;
    }
    EndDialog(IDOK);
}

// Works on copies of the caller's numbers and writes them back only when the index answers 1, so a
// cancelled index changes nothing and leaves this dialog open.
void OrderNumberDialog::Browse() {
    int32_t document = *document_, sequence = *sequence_;
    std::string number;
    const OrderIndexPreset preset = preset_;
    // Emptied before the index runs, so a later click on the browse button does not start with the
    // term of an earlier search.
    preset_ = {};
    if (RunIndexListDialog(this, library_, &document, &sequence, &number, &preset) != 1) return;
    *document_ = document;
    *sequence_ = sequence;
    EndDialog(IDOK);
}

// ---- PrintTypeDialog ----

PrintTypeDialog::PrintTypeDialog(UiWindow *parent, std::string *type)
    : ABaseDialog(parent, "PrintType", kTemplate), type_(type) {
    Controls().AddGroup(kGroup);
    for (int id : {kInfo, kCancelLetter, kSend}) Controls().AddRadio(id);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool PrintTypeDialog::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    // One radio button is set from the start, in line with the "I" that OnOK falls back on.
    if (UiWindow *info = Item(kInfo)) info->SetCheck(1);
    return r;
}

// Starts from "I" and lets a set radio button replace it, so a missing control or no choice still
// gives a valid type.
void PrintTypeDialog::OnOK() {
    *type_ = "I";
    if (UiWindow *w = Item(kCancelLetter); w && w->Check()) *type_ = "C";
    if (UiWindow *w = Item(kSend); w && w->Check()) *type_ = "S";
    EndDialog(IDOK);
}

// ---- OrderTypeDialog ----

OrderTypeDialog::OrderTypeDialog(UiWindow *parent, std::string *type, std::string *prefix)
    : ABaseDialog(parent, "OrderType", kTemplate), type_(type), prefix_(prefix) {
    char value[4] = {};
    // "Y" is also the default when the setting is missing. The comparison is with the whole text,
    // so "Yes" hides the prefix just as "N" does.
    ReadProgramSetting("OrderNumber", "EnablePrefix", "Y", value, sizeof value, 0, false);
    prefix_shown_ = std::string(value) == "Y";
    Controls().AddGroup(kGroup);
    for (int id : {kMonograph, kSerial, kStandingOrder}) Controls().AddRadio(id);
    Controls().AddEdit(kPrefix, kPrefixWidth);
    Controls().AddStatic(kPrefixLabel, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool OrderTypeDialog::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    if (UiWindow *m = Item(kMonograph)) m->SetCheck(1);
    // A null prefix is allowed: the field then starts empty and OnOK writes nothing back.
    if (UiWindow *edit = Item(kPrefix)) edit->SetText(prefix_ ? prefix_->substr(0, kPrefixWidth) : "");
    for (int id : {kPrefix, kPrefixLabel})
        if (UiWindow *w = Item(id); w && !prefix_shown_) w->Show(false);
    return r;
}

// As in the print dialog, the first type stands unless another radio button is set, so type_ is
// filled on every OK.
void OrderTypeDialog::OnOK() {
    *type_ = "M";
    if (UiWindow *w = Item(kSerial); w && w->Check()) *type_ = "S";
    if (UiWindow *w = Item(kStandingOrder); w && w->Check()) *type_ = "O";
    // The prefix travels even while hidden: the stored one reaches Server unchanged.
    if (prefix_) *prefix_ = TextOf(Item(kPrefix), kPrefixWidth);
    EndDialog(IDOK);
}
