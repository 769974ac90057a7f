/*
 * Runs two correction dialogs that talk to Server in two steps: a check or preview first, then the
 * store. Both constructors fetch their data before adding controls, so a failed fetch leaves a
 * dialog without controls and a nonzero status. CorrectHeading keeps its numbers and sends them
 * with the typed text; CorrectDisplay carries six texts to and fro in the record of the C1032
 * request. In both, a change of the text switches the storing button off until the next check
 * succeeds. The requests are shared instances, so a reply is copied or shown before the next call.
 */
#include "client/search/correct_dialogs.h"

#include <cstring>

#include "client/controls/list_box.h"
#include "client/controls/unicode_edit.h"
#include "client/core/encoding.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/display_requests.h"
#include "client/search/view_parts.h"
#include "client/text/messages.h"
#include "client/ui/ui.h"

namespace {

// The handlers can be reached without a click on their button, so each step that sends asks here
// first. A control that does not exist counts as unusable.
bool Usable(UiWindow *w) {
    return w && w->Enabled() && w->Visible();
}

// The list gets the reply's first line as its column header and the others as its lines.
void FillList(AListBox *list, const std::vector<std::string> &lines) {
    if (!list) return;
    // Cleared before the empty test, so that an empty reply does not leave the previous lines
    // standing.
    list->ClearLines();
    if (lines.empty()) return;
    list->CreateCaption();  // made once; the reply's first line heads the list
    list->SetCaptionLine(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) list->AddLine(lines[i]);
}

// Copies the lines out of the shared C1029 instance. Get, Correct and Update all go through that
// instance, so the copy has to be taken before the next of them.
std::vector<std::string> ReplyLines() {
    RequestC1029 &request = *RequestC1029::Instance();
    std::vector<std::string> lines;
    for (int32_t i = 0; i < request.LineCount(); ++i) lines.emplace_back(request.Line(i));
    return lines;
}

// Zeroing the whole field first ends the text and wipes the rest of a longer earlier one: a field
// of 70 bytes takes at most 69 of text. The size must be at least 1, as size - 1 would wrap at 0.
void CopyField(char *field, size_t size, const std::string &text) {
    std::string cut = Utf8Cut(text, size - 1);
    std::memset(field, 0, size);
    std::memcpy(field, cut.data(), cut.size());
}

}  // namespace

// ---- CorrectHeading ----

CorrectHeading::CorrectHeading(UiWindow *parent, const std::string &library, const int32_t *numbers, int count,
                               std::string *text, int *status)
    : ABaseDialog(parent, "CorrectHeading", kTemplate), library_(library), text_(text) {
    if (status) *status = 0;
    // Clamped both ways: 120 becomes 100 and -3 becomes 0. The numbers are copied, so the caller's
    // array need not outlive the constructor, and the preview and the store work on the same
    // headings.
    count = std::max(0, std::min(count, int(kMaxHeadings)));
    numbers_.assign(numbers, numbers + count);
    RequestResult out;
    ServerWaitScope wait;
    RequestC1029::Instance()->Get(out, library_, numbers_.data(), count);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(parent, out);
        if (status) *status = out.error_code;
        return;
    }
    // Kept for OnInitDialog, which fills the list later and then sends a Correct of its own
    // through the same request.
    headings_ = ReplyLines();
    Controls().AddUnicodeEdit(kText, nullptr, kTextBytes, 0);
    Controls().AddControl(kHeadings, std::make_unique<AListBox>(this, kHeadings), BDLG_ALISTBOX);
    Controls().AddControl(kPreview, std::make_unique<AListBox>(this, kPreview), BDLG_ALISTBOX);
    for (int b : {int(kCorrect), int(kAccept), int(IDCANCEL), int(kHelpButton)}) Controls().AddButton(b);
}

// Preview and store both read the text here, so the same limit applies to what is shown and what
// is stored.
std::string CorrectHeading::Text() {
    AUnicodeEdit *edit = GetUnicodeEdit(kText);
    return edit ? Utf8Cut(edit->TextUtf8(), size_t(kTextBytes)) : std::string();
}

bool CorrectHeading::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kText, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kCorrect, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kAccept, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHeadings, ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kPreview, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    AListBox *headings = GetAListBox(kHeadings);
    FillList(headings, headings_);
    RequestResult out;
    ServerWaitScope wait;
    // The first preview is asked with an empty text, as nothing was typed yet. A failure is shown
    // but does not close the dialog; the preview then stays empty.
    RequestC1029::Instance()->Correct(out, library_, numbers_.data(), int(numbers_.size()), "");
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
    } else {
        FillList(GetAListBox(kPreview), ReplyLines());
        // The first heading becomes the starting text. It is taken from the line's key, not from
        // the displayed line, just as when a heading is selected later.
        if (headings && headings->Count() > 0) {
            headings->SetSelection(0);
            std::string key;
            headings->GetLineKey(&key, 0);
            if (AUnicodeEdit *edit = GetUnicodeEdit(kText)) edit->SetTextUtf8(key.c_str());
        }
    }
    // Called directly so that the buttons are right also when no text was set, after a failure or
    // with an empty list.
    TextChanged();
    return true;
}

// The preview no longer matches a changed text, so Accept goes off until OnOK has made a new one.
// Correct needs a text to work with.
void CorrectHeading::TextChanged() {
    if (UiWindow *w = Item(kCorrect)) w->Enable(!Text().empty());
    if (UiWindow *w = Item(kAccept)) w->Enable(false);
}

// kCorrect has the id 1, that of an OK button, so OK makes the preview here and does not close the
// dialog. Closing with IDOK is left to Accept.
void CorrectHeading::OnOK() {
    if (!Usable(Item(kCorrect))) return;
    std::string text = Text();
    // Written at the preview already, so a cancelled dialog may leave a text here that was never
    // stored; the caller can rely on it only after IDOK.
    if (text_) *text_ = text;
    RequestResult out;
    ServerWaitScope wait;
    RequestC1029::Instance()->Correct(out, library_, numbers_.data(), int(numbers_.size()), text);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    FillList(GetAListBox(kPreview), ReplyLines());
    // Only a preview that succeeded opens the way to Accept.
    if (UiWindow *w = Item(kAccept)) w->Enable(true);
}

// Stores the text under the same numbers that were previewed. On a failure the dialog stays open
// with Accept still on, so the store can be tried again.
void CorrectHeading::Accept() {
    if (!Usable(Item(kAccept))) return;
    std::string text = Text();
    if (text_) *text_ = text;
    RequestResult out;
    ServerWaitScope wait;
    RequestC1029::Instance()->Update(out, library_, numbers_.data(), int(numbers_.size()), text);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

bool CorrectHeading::OnCommand(int id, int code) {
    if (id == kAccept && code == UI_BN_CLICKED) {
        Accept();
        return true;
    }
    if (id == kText && code == UI_EN_CHANGE) {
        TextChanged();
        return true;
    }
    if (id == kHeadings && code == UI_LBN_SELCHANGE) {
        AListBox *list = GetAListBox(kHeadings);
        int sel = list ? list->Selection() : -1;
        // Without a selection the typed text is left alone. Otherwise the heading replaces it, and
        // TextChanged makes a new preview necessary.
        if (sel >= 0) {
            std::string key;
            list->GetLineKey(&key, sel);
            if (AUnicodeEdit *edit = GetUnicodeEdit(kText)) edit->SetTextUtf8(key.c_str());
            TextChanged();
        }
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// ---- CorrectDisplay ----

CorrectDisplay::CorrectDisplay(UiWindow *parent, const std::string &library, int32_t heading, std::string *text,
                               int *status)
    : AScreenDialog(parent, "CorrectDisplay", 0, kTemplate), library_(library), heading_(heading), text_(text) {
    if (status) *status = 0;
    ServerWaitScope wait = ServerCallWait();
    RequestResult out;
    RequestC1032::Instance()->Get(out, library_, heading_);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(parent, out);
        if (status) *status = out.error_code;
        return;
    }
    for (int s = 6867; s <= 6871; ++s) Controls().AddStatic(s, 0);
    Controls().AddStatic(kMessage, 0);
    // The positions run 0-2 for the new forms and 3-5 for the old ones, while in the message the
    // first texts are the old forms and the second texts the new. Only the new display form is
    // open to typing.
    struct Edit { int id, bytes, position; bool editable; };
    const Edit edits[] = {{kNewDisplay, kFormBytes, 0, true}, {kNewNormal, kFormBytes, 1, false},
                          {kNewKey, kKeyBytes, 2, false},     {kOldDisplay, kFormBytes, 3, false},
                          {kOldNormal, kFormBytes, 4, false}, {kOldKey, kKeyBytes, 5, false}};
    for (const Edit &e : edits) {
        Controls().AddUnicodeEdit(e.id, nullptr, e.bytes, e.editable ? 0 : 1);
        SetControlPosition(e.id, e.position);  // the field Server's errors name
    }
    for (int b : {int(kUpdate), int(kCorrect), int(IDCANCEL), int(kHelpButton)}) Controls().AddButton(b);
    SetMessageControl(kMessage, 1);
}

void CorrectDisplay::Enable(int id, bool on) {
    if (UiWindow *w = Item(id)) w->Enable(on);
}

// Reads the record that the last C1032 call filled, so it must run before another call uses that
// request.
void CorrectDisplay::Fill() {
    C1032Message &m = RequestC1032::Instance()->Record().Msg();
    const std::pair<int, const char *> texts[] = {{kOldDisplay, m.first_text_1},  {kOldNormal, m.first_text_2},
                                                  {kOldKey, m.first_text_3},      {kNewDisplay, m.second_text_1},
                                                  {kNewNormal, m.second_text_2}, {kNewKey, m.second_text_3}};
    for (const auto &[id, text] : texts)
        if (AUnicodeEdit *edit = GetUnicodeEdit(id)) edit->SetTextUtf8(text);
}

bool CorrectDisplay::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int s = 6867; s <= 6871; ++s) r.AddToResizer(this, s, ANCHOR_LEFT | ANCHOR_TOP);
    for (int e : {int(kOldDisplay), int(kOldNormal), int(kOldKey), int(kNewDisplay), int(kNewNormal), int(kNewKey)})
        r.AddToResizer(this, e, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int b : {int(kUpdate), int(kCorrect)}) r.AddToResizer(this, b, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int b : {int(IDCANCEL), int(kHelpButton)}) r.AddToResizer(this, b, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kMessage, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!AScreenDialog::OnInitDialog()) return false;
    Fill();
    // Nothing was changed yet: Correct waits for a new display form, Update for its check.
    Enable(kUpdate, false);
    AUnicodeEdit *edit = GetUnicodeEdit(kNewDisplay);
    Enable(kCorrect, edit && !edit->TextUtf8().empty());
    return true;
}

// One path for both steps: the button that belongs to the step must be usable, the six texts go
// into the record, and only the call differs.
void CorrectDisplay::Send(bool put) {
    if (!Usable(Item(put ? kUpdate : kCorrect))) return;
    // A reference to the shared record, which serves as both request and reply: after the call
    // Fill and the caller's text read from it.
    C1032Message &m = RequestC1032::Instance()->Record().Msg();
    const std::pair<int, std::pair<char *, size_t>> fields[] = {
        {kOldDisplay, {m.first_text_1, sizeof m.first_text_1}},  {kOldNormal, {m.first_text_2, sizeof m.first_text_2}},
        {kOldKey, {m.first_text_3, sizeof m.first_text_3}},      {kNewDisplay, {m.second_text_1, sizeof m.second_text_1}},
        {kNewNormal, {m.second_text_2, sizeof m.second_text_2}}, {kNewKey, {m.second_text_3, sizeof m.second_text_3}}};
    for (const auto &[id, field] : fields)
        if (AUnicodeEdit *edit = GetUnicodeEdit(id)) CopyField(field.first, field.second, edit->TextUtf8());
    ServerWaitScope wait = ServerCallWait();
    RequestResult out;
    if (put)
        RequestC1032::Instance()->Put(out, library_, heading_);
    else
        RequestC1032::Instance()->Correct(out, library_, heading_);
    wait.End();
    if (out.error_code == 20) {
        // A field error: the texts as Server left them, its message and the field it names.
        Fill();
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    Fill();
    if (!put) {
        // Switched on after Fill, since a change notice from the new display form would switch it
        // off again.
        Enable(kUpdate, true);
        return;
    }
    // Takes the display form as the reply holds it, which need not be the text typed.
    if (text_) *text_ = m.second_text_1;
    EndDialog(IDOK);
}

// OK means Update here, unlike in CorrectHeading. Before a successful check the button is off, and
// Send then returns without a call.
void CorrectDisplay::OnOK() {
    Send(true);
}

bool CorrectDisplay::OnCommand(int id, int code) {
    if (id == kUpdate && code == UI_BN_CLICKED) {
        Send(true);
        return true;
    }
    if (id == kCorrect && code == UI_BN_CLICKED) {
        Send(false);
        return true;
    }
    if (id == kNewDisplay && code == UI_EN_CHANGE) {
        AUnicodeEdit *edit = GetUnicodeEdit(kNewDisplay);
        bool text = edit && !edit->TextUtf8().empty();
        // An earlier check does not cover the changed form, so Update has to wait for another
        // Correct.
        Enable(kUpdate, false);
        Enable(kCorrect, text);
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}
