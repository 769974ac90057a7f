#include "apps/registrar/editor/mail_options.h"
#include "client/core/fields.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/text/messages.h"
#include "client/transport/message_coding.h"

namespace {

// The stored form scrambles at most 48 bytes of a value.
constexpr size_t kStoredValueMax = 48;

std::string Cut(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

void Wipe(std::string &text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// A three-digit length and the scrambled value.
bool AppendStored(std::string &out, const std::string &value) {
    if (value.size() > kStoredValueMax) return false;
    char stored[64] = {};
    int length = 0;
    ScrambleValue(value.c_str(), stored, length);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", length);
    out += digits;
    out.append(stored, size_t(length));
    std::fill(std::begin(stored), std::end(stored), '\0');
    return true;
}

} // namespace

bool MailOptionsDlg::IsSupportedMethod(const std::string &method) {
    return method.empty() || method == "LOGIN" || method == "PLAIN";
}

std::string MailOptionsDlg::ServerSetting(const std::string &server, const std::string &port) {
    if (port.empty() || port == "25") return server;
    return server + ":" + port;
}

std::string MailOptionsDlg::AccountFilePath() { return BuildDataCommonPath({"EMailPwd.dat"}); }

MailOptionsDlg::MailOptionsDlg(UiWindow *parent, PrintUtility &print)
    : ABaseDialog(parent, "MailOptionsDlg", kTemplate), print_(print) {
    for (int id : {kServerLabel, kPortLabel, kFromLabel, kAuthLabel, kUserLabel, kPasswordLabel,
                   int(kSeparator)})
        Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), int(IDCANCEL), int(kHelpButton)}) Controls().AddButton(id);
}

MailOptionsDlg::~MailOptionsDlg() {
    Wipe(password_);
}

std::string MailOptionsDlg::Field(int id) const {
    UiWindow *w = Item(id);
    return w ? w->Text() : std::string();
}

std::string MailOptionsDlg::ChosenMethod() const {
    UiWindow *combo = Item(kAuthType);
    if (!combo) return "";
    const int line = combo->Selection();
    return line > 0 && size_t(line) < combo->Items().size() ? combo->Items()[size_t(line)] : "";
}

void MailOptionsDlg::EnableCredentials(bool on) {
    for (int id : {kUser, kPassword})
        if (UiWindow *w = Item(id)) w->Enable(on);
}

void MailOptionsDlg::UpdateOk() {
    if (UiWindow *ok = Item(IDOK)) ok->Enable(!TrimmedBothEnds(Field(kServer)).empty());
}

bool MailOptionsDlg::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    for (int id : {kServer, kFrom, kUser, kPassword})
        if (UiWindow *w = Item(id)) w->SetTextLimit(int(kTextLimit));
    if (UiWindow *w = Item(kPort)) w->SetTextLimit(int(kPortLimit));

    method_ = Cut(print_.AuthMethod(), kTextLimit);
    user_ = Cut(print_.MailUser(), kTextLimit);
    password_ = user_.empty() ? std::string() : Cut(print_.MailPassword(), kTextLimit);
    bool unsupported = false;
    if (!IsSupportedMethod(method_)) {
        unsupported = true;
        method_.clear();
    }
    if (method_.empty()) {
        user_.clear();
        Wipe(password_);
    }
    const std::string port = print_.MailPort().empty() ? "25" : print_.MailPort();
    if (UiWindow *w = Item(kServer)) w->SetText(Cut(print_.MailServer(), kTextLimit));
    if (UiWindow *w = Item(kPort)) w->SetText(Cut(port, kPortLimit));
    if (UiWindow *w = Item(kFrom)) w->SetText(Cut(print_.FromAddress(), kTextLimit));
    if (UiWindow *w = Item(kHtmlBody)) w->SetCheck(print_.Output().HtmlBody() ? 1 : 0);
    if (UiWindow *combo = Item(kAuthType)) {
        combo->ClearItems();
        for (const char *entry : {"", "LOGIN", "PLAIN"}) combo->AddItem(entry);
        combo->SetSelection(method_ == "LOGIN" ? 1 : method_ == "PLAIN" ? 2 : 0);
    }
    if (UiWindow *w = Item(kUser)) w->SetText(user_);
    if (UiWindow *w = Item(kPassword)) w->SetText(password_);
    EnableCredentials(!method_.empty());
    UpdateOk();
    if (unsupported) ShowMessage(this, "AUTH_NOT_SUPPORTED", "");
    return true;
}

bool MailOptionsDlg::OnCommand(int id, int code) {
    if (id == kServer && code == UI_EN_CHANGE) {
        UpdateOk();
        return true;
    }
    if (id == kPort && code == UI_EN_CHANGE) {
        // Digits only.
        UiWindow *w = Item(kPort);
        std::string text = w ? w->Text() : std::string();
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9') digits += c;
        if (w && digits != text) w->SetText(Cut(digits, kPortLimit));
        return true;
    }
    if (id == kAuthType && code == UI_CBN_SELCHANGE) {
        const bool none = ChosenMethod().empty();
        if (!none) {
            // The credentials the dialog holds come back with a method.
            if (UiWindow *w = Item(kUser)) w->SetText(user_);
            if (UiWindow *w = Item(kPassword)) w->SetText(password_);
        } else {
            for (int edit : {kUser, kPassword})
                if (UiWindow *w = Item(edit)) w->SetText("");
        }
        EnableCredentials(!none);
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void MailOptionsDlg::OnOK() {
    if (!SaveServer()) return;
    SaveSender();
    SaveAuthMethod();
    SaveCredentials();
    EndDialog(IDOK);
}

bool MailOptionsDlg::SaveServer() {
    const std::string server = Cut(TrimmedBothEnds(Field(kServer)), kTextLimit);
    if (server.empty()) return false;
    const std::string port = Cut(TrimmedBothEnds(Field(kPort)), kPortLimit);
    WriteCommonSetting("Mail", "MailServer", ServerSetting(server, port).c_str());
    account_.server = server;
    account_.port = port == "25" ? std::string() : port;
    return true;
}

void MailOptionsDlg::SaveSender() {
    const std::string from = Cut(TrimmedBothEnds(Field(kFrom)), kTextLimit);
    if (!from.empty()) WriteCommonSetting("Mail", "FromAddress", from.c_str());
    account_.sender = from;
    UiWindow *check = Item(kHtmlBody);
    account_.htmlBody = check && check->Check() != 0;
    WriteCommonSetting("Mail", "HTMLBody", account_.htmlBody ? "Y" : "N");
}

void MailOptionsDlg::SaveAuthMethod() {
    method_ = ChosenMethod();
    WriteCommonSetting("Mail", "AuthMethod", method_.c_str());
    WriteCommonSetting("Mail", "UseSecureSMTP", method_.empty() ? "N" : "Y");
    account_.method = method_;
}

void MailOptionsDlg::SaveCredentials() {
    user_ = Cut(Utf8ToAnsi(TrimmedBothEnds(Field(kUser)).c_str()), kTextLimit);
    std::string typed = Field(kPassword);
    Wipe(password_);
    password_ = Cut(Utf8ToAnsi(typed.c_str()), kTextLimit);
    Wipe(typed);
    account_.user = user_;
    account_.password = password_;
    print_.SetMailAccount(account_);
    Wipe(account_.password);
    const std::string path = AccountFilePath();
    if (user_.empty()) {
        if (!path.empty()) ::unlink(path.c_str());
        return;
    }
    if (!WriteAccountFile(user_, password_)) ShowMessage(this, "FailedToSaveMailPwd", "");
}

bool MailOptionsDlg::WriteAccountFile(const std::string &user, const std::string &password) {
    const std::string path = AccountFilePath();
    if (path.empty()) return false;
    std::string bytes;
    const bool stored = AppendStored(bytes, user) && AppendStored(bytes, password);
    // Made anew for the user alone; a link planted in its place is not followed.
    ::unlink(path.c_str());
    int fd = stored ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                    : -1;
    bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
              ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (fd >= 0 && !ok) ::unlink(path.c_str());
    Wipe(bytes);
    return ok;
}

int RunMailOptionsDialog(UiWindow *parent, PrintUtility *print) {
    if (!print) {
        std::fprintf(stderr, "registrar: the mail options need the print utility, which is not there\n");
        return 0;
    }
    MailOptionsDlg dialog(parent, *print);
    return dialog.DoModal(parent) == IDOK ? 1 : 0;
}
