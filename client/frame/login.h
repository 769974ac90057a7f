// The login and change-password dialogs and the progress window they show while the servers
// answer. The servers are the distinct addresses of library.ini (common folder at the
// installation root), in file order, each with the library code of its first line: a line
// shorter than 38 characters or beginning with "!" is skipped, columns 32 to 36 give the code,
// column 38 on the address (cut to 60 characters); at most 200 servers.
//
// Only a login a server accepted goes to the siblings: after a failed login "NONE" is kept
// here and the siblings keep their sessions. User names and passwords are taken in capitals
// unless the connection's encryption type is 4.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"

struct LoginServer {
    std::string library;  // code of its first line
    std::string address;  // "host:port"
};
std::vector<LoginServer> ReadLoginServers();

/// The modeless progress window: one row per server, the busy cursor while it stands; its OK
/// command (Enter) cancels the running server call.
class CheckPasswordDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 1005;
    enum : int { kMessage = 6045, kServers = 6002 };
    CheckPasswordDialog(UiWindow *parent, const std::vector<std::string> &addresses);
    ~CheckPasswordDialog() override;
    bool Open();
    void SelectRow(int index);
    void MarkRow(int index, const std::string &error_text);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override {}
    /// Enter cancels also while the hidden OK cannot be clicked.
    bool PreTranslateKey(const UiKey &key) override;

private:
    std::vector<std::string> addresses_;
    bool busy_ = false;
};

/// "PasswordControl": user name and password, checked against the servers in turn.
class LoginDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 1015;
    enum : int { kUser = 6066, kPassword = 6020, kSave = 6058 };
    /// user: a name the dialog opens with, selected so that typing replaces it (a login that
    /// Server refused); empty opens both edits empty.
    explicit LoginDialog(UiWindow *parent, const std::string &user = "");
    /// Run by OK: IDOK once a server accepted; -22 cancelled; else the last server's result.
    virtual int CheckLogin();
    /// The progress window while the servers are asked (for the tests' user), else null.
    CheckPasswordDialog *Progress() const { return progress_.get(); }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    std::vector<LoginServer> servers_;
    std::string user_;
    std::unique_ptr<CheckPasswordDialog> progress_;
};

/// "ChangePassword": the old password, the new one twice, changed on every server.
class ChangePasswordDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 1004;
    enum : int { kOld = 6068, kNew = 6067, kAgain = 6064, kSave = 6059 };
    explicit ChangePasswordDialog(UiWindow *parent);
    CheckPasswordDialog *Progress() const { return progress_.get(); }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    std::vector<LoginServer> servers_;
    std::unique_ptr<CheckPasswordDialog> progress_;
};

int RunLoginDialog(UiWindow *parent, const std::string &user = "");
int RunChangePasswordDialog(UiWindow *parent);

// Helpers the login, station and override dialogs share.
/// The edit's text, at most max characters, trailing blanks cut.
std::string EditField(UiDialog &dialog, int id, size_t max);
/// Turns the edit's letters into capitals (unless encryption type 4 keeps their case).
void CapitaliseEdit(UiDialog &dialog, int id);
/// OK enabled while every edit holds a character other than trailing blanks.
void EnableOkWhileFilled(UiDialog &dialog, std::initializer_list<int> edits);
/// Whether OK may act: it exists, is enabled and shown.
bool OkUsable(UiDialog &dialog);
/// [Main] SavePassword: 'N' unchecked, 'X' unchecked and disabled, else checked.
void SetSaveBox(UiDialog &dialog, int id);
bool SaveBoxChecked(UiDialog &dialog, int id);
