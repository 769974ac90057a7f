// The mail compose dialog and the sending window of a printout's mail.
#include "client/printing/dialogs/mailer_dialog.h"
#include "client/core/fields.h"

#include <algorithm>
#include <string_view>

#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/message_coding.h"
#include "client/ui/backend.h"

namespace {

// The kill-focus notification of an edit to its dialog (the code the system gives it).
constexpr int kEditKillFocus = 0x0200;
constexpr int kFieldLimit = 1000;
constexpr int kBodyLimit = 100000;
constexpr int kApplicationIcon = 408;

std::string CommonMailSetting(const char *key, int size) {
    // One byte more than size leaves room for the closing zero. Returning c_str() cuts the string
    // at that zero; otherwise its length would always be size + 1.
    std::string buf(static_cast<size_t>(size) + 1, '\0');
    ReadCommonSetting("Mail", key, "", buf.data(), size + 1, 1, false);
    return buf.c_str();
}

// An edit of the compose dialog that tells the dialog when it loses the focus.
class MailerField : public VembaEdit {
public:
    using VembaEdit::VembaEdit;
    // The base class handles the message first, so the edit is up to date when the dialog reads
    // its text. The notification reaches MailerDlg::OnCommand as kEditKillFocus with the field's
    // id.
    int64_t OnMessage(const UiEvent &event) override {
        int64_t answer = VembaEdit::OnMessage(event);
        if (event.message == UI_KILLFOCUS) {
            if (UiApp *app = CurrentUi(); app && Parent())
                app->Send(Parent(), UI_COMMAND, MakeCommandParam(Id(), kEditKillFocus), Handle());
        }
        return answer;
    }
};

// A plain addr-spec: local part "@" domain, of printable characters without blanks, quotes,
// brackets, commas or semicolons; the domain neither begins nor ends with a dot.
bool IsAddrSpec(const std::string &s) {
    // "@b" fails for its empty local part, "a@" for its empty domain and "a@b@c" for the second
    // sign; "a@b" passes, as no dot is required.
    size_t at = s.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= s.size() ||
        s.find('@', at + 1) != std::string::npos)
        return false;
    // Read as unsigned, bytes from 0x80 up are not taken for control characters, so non-ASCII text
    // passes this test.
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7F ||
            std::string_view("\"<>(),;:[]\\").find(char(c)) != std::string_view::npos)
            return false;
    return s.back() != '.' && s[at + 1] != '.';
}

} // namespace

// ---- MailerDlg ----

MailerDlg::MailerDlg(UiWindow *parent, const std::string &recipient, PrintUtility &print)
    : ABaseDialog(parent, "MailerDlg", kTemplate), print_(print), recipient_(recipient) {
    // The fields are MailerField objects because the title and the recipient are updated when a
    // field loses the focus.
    for (int id : {kFrom, kTo, kCc, kSubject})
        Controls().AddControl(id, std::make_unique<MailerField>(this, id, kFieldLimit), BDLG_EDIT);
    Controls().AddControl(kBody, std::make_unique<MailerField>(this, kBody, kBodyLimit), BDLG_EDIT);
    Controls().AddStatic(kGroup, 0);
    for (int id : {kFromLabel, kToLabel, kCcLabel, kSubjectLabel, kBodyLabel})
        Controls().AddStatic(id, 0);
    Controls().AddButton(IDOK);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
}

std::string MailerDlg::FieldText(int id) const {
    UiWindow *w = Item(id);
    return w ? w->Text() : std::string();
}

// Without text resources the title is the text alone; the same holds if the format cannot be
// filled in.
void MailerDlg::SetTitleWith(const std::string &text) {
    TextResources *texts = CurrentTextResources();
    std::string format = texts ? texts->GetWindowText("MailerDlg", "Title", "s") : "%s";
    std::string title;
    if (!FormatArguments(format, {text}, &title)) title = text;
    SetTitle(title);
}

// The To field shows the recipient as it was given, while the stored copy is trimmed. A recipient
// of blanks only therefore leaves the Send button disabled.
bool MailerDlg::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    SetIconId(kApplicationIcon, true);
    PlaceWindow();
    SetTitleWith("Untitled");
    sender_ = CommonMailSetting("FromAddress", 100);
    if (UiWindow *to = Item(kTo)) to->SetText(recipient_);
    if (UiWindow *from = Item(kFrom)) from->SetText(sender_);
    recipient_ = TrimmedEnd(recipient_);
    if (UiWindow *send = Item(IDOK)) send->Enable(!recipient_.empty());
    return true;
}

// Takes half the width and height of the work area, centred. A work area of 1920 by 1040 at 0,0
// gives a window from 480,260 to 1440,780.
void MailerDlg::PlaceWindow() {
    UiApp *app = CurrentUi();
    if (!app) return;
    UiRect work = app->Backend().WorkArea();
    int w = work.Width(), h = work.Height();
    int left = work.left + w / 2 - w / 4, top = work.top + h / 2 - h / 4;
    Move({left, top, left + w / 2, top + h / 2});
    LayOutControls();
}

// Takes the button and field heights from the Cancel button and the To field, so without these two
// nothing is placed. It works from the current client size and can run again after each resize.
void MailerDlg::LayOutControls() {
    UiWindow *cancel = Item(IDCANCEL), *to = Item(kTo);
    if (!cancel || !to) return;
    const int m = kMargin;
    UiRect client = ClientRect();
    int width = client.Width(), height = client.Height();
    int buttonH = cancel->Rect().Height(), buttonW = cancel->Rect().Width();
    int fieldH = to->Rect().Height();
    // The group box: 2m from the left, 3m from the top, room for the button row below.
    UiRect group{2 * m, 3 * m, width - 2 * m, height - buttonH - 6 * m};
    if (UiWindow *g = Item(kGroup)) g->Move(group);
    const int labels[] = {kFromLabel, kToLabel, kCcLabel, kSubjectLabel, kBodyLabel};
    const int fields[] = {kFrom, kTo, kCc, kSubject, kBody};
    int y = group.top + 4 * m;
    int labelLeft = group.left + 2 * m, fieldLeft = labelLeft + 10 * m;
    // The labels begin 4m from the left and the fields 14m. The first row lies at 7m and each
    // further one fieldH + m lower, so the body starts at 11m + 4 * fieldH.
    for (int i = 0; i < 5; ++i) {
        if (UiWindow *l = Item(labels[i])) l->Move({labelLeft, y, labelLeft + 10 * m, y + fieldH});
        // The body, the last row, takes the height left in the group box but never less than one
        // field's height.
        int bottom = i == 4 ? std::max(y + fieldH, group.bottom - m) : y + fieldH;
        if (UiWindow *f = Item(fields[i]))
            f->Move({fieldLeft, y, std::max(fieldLeft, group.right - m), bottom});
        y += fieldH + m;
    }
    int row = height - 2 * m - buttonH;
    if (UiWindow *help = Item(kHelpButton))
        help->Move({group.left, row, group.left + help->Rect().Width(), row + buttonH});
    if (UiWindow *send = Item(IDOK)) {
        int sw = send->Rect().Width();
        // Centred at its own width: a client width of 500 and a button of 80 give 210 to 290.
        send->Move({(width - sw) / 2, row, (width - sw) / 2 + sw, row + buttonH});
    }
    cancel->Move({group.right - buttonW, row, group.right, row + buttonH});
}

// Runs on every change of the field, so the Send button follows the typing; blanks alone do not
// enable it.
void MailerDlg::OnToChange() {
    recipient_ = TrimmedEnd(FieldText(kTo));
    if (UiWindow *send = Item(IDOK)) send->Enable(!recipient_.empty());
}

void MailerDlg::OnFromChange() {
    sender_ = TrimmedEnd(FieldText(kFrom));
}

// The title follows the subject only when the field is left. An emptied subject keeps the title
// shown before.
void MailerDlg::OnSubjectKillFocus() {
    subject_ = FieldText(kSubject);
    if (!subject_.empty()) SetTitleWith(subject_);
}

void MailerDlg::OnToKillFocus() {
    recipient_ = FieldText(kTo);
}

bool MailerDlg::OnCommand(int id, int code) {
    if (code == UI_EN_CHANGE && id == kTo) {
        OnToChange();
        return true;
    }
    if (code == UI_EN_CHANGE && id == kFrom) {
        OnFromChange();
        return true;
    }
    // The code is taken as handled for all controls, though only the subject and the recipient act
    // on it.
    if (code == kEditKillFocus) {
        if (id == kSubject)
            OnSubjectKillFocus();
        else if (id == kTo)
            OnToKillFocus();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t MailerDlg::OnMessage(const UiEvent &event) {
    // A change can also arrive as this message, with the field's id in wparam. It runs the same
    // handlers as UI_EN_CHANGE; they read the field afresh, so running one twice changes nothing.
    if (event.message == kMsgEditChanged) {
        if (event.wparam == kTo)
            OnToChange();
        else if (event.wparam == kFrom)
            OnFromChange();
        return 0;
    }
    int64_t answer = ABaseDialog::OnMessage(event);
    // A size message may come before the controls exist, hence the test for the Cancel button. The
    // layout follows the base class's own handling.
    if (event.message == UI_SIZE && Item(IDCANCEL)) LayOutControls();
    return answer;
}

bool MailerDlg::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    // Only the five text fields swallow Return. With the focus on a button the key goes on to the
    // base class.
    if (key.vk == VK_RETURN && focus && focus->Parent() == this) {
        int id = focus->Id();
        if (id == kFrom || id == kTo || id == kCc || id == kSubject || id == kBody) {
            // Return never presses Send here; in the body it starts a new line.
            if (id == kBody) app->TypeChar(U'\n');
            return true;
        }
    }
    return ABaseDialog::PreTranslateKey(key);
}

// Texts are read from the controls at this moment, except the recipient, which the change handlers
// keep current. The button's state is tested first, so a call that comes by another way than a
// click cannot send while Send is disabled.
void MailerDlg::OnOK() {
    UiWindow *send = Item(IDOK);
    if (!send || !send->Enabled() || !send->Visible()) return;
    if (TrimmedEnd(recipient_).empty()) {
        EndDialog(IDOK);
        return;
    }
    std::string body = FieldText(kBody), subject = FieldText(kSubject);
    // A mail with neither subject nor body is not sent, and the dialog closes. One of the two is
    // enough to go on.
    if (body.empty() && subject.empty()) {
        EndDialog(IDOK);
        return;
    }
    std::string sender = TrimmedEnd(FieldText(kFrom));
    // Only an address goes out as the sender; else (and when empty) the configured FromAddress.
    if (!IsAddrSpec(sender)) sender.clear();
    std::string cc = FieldText(kCc);
    // The blind copy address comes from the settings at each sending and appears in no field of
    // the dialog.
    std::string bcc = CommonMailSetting("BccAddress", 255);
    // The mail reports its own failure; the dialog then stays open with its texts.
    // The recipient goes without the blanks a focus change may have left at its end.
    if (print_.SendMail(TrimmedEnd(recipient_), subject, body, "", "", sender, cc, bcc, ""))
        EndDialog(IDOK);
}

// ---- SendMailDlg ----

SendMailDlg::SendMailDlg(UiWindow *parent, const std::string &address)
    : ABaseDialog(parent, "SendMail", kTemplate), address_(address) {}

// Fills the message line, the address line and the title. Without text resources the message line
// is blank and the title is left as it is; the address is shown in either case.
bool SendMailDlg::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    TextResources *texts = CurrentTextResources();
    if (UiWindow *line = Item(kMessage))
        line->SetText(texts ? texts->GetControlText("SendMail", "Msg", "Data", "") : "");
    if (UiWindow *line = Item(kAddress)) line->SetText(address_);
    if (texts) SetTitle(texts->GetWindowText("SendMail", "Title", ""));
    return true;
}
