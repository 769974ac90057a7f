// MailOptionsDlg: how the client sends e-mail (template 1036). It edits the mail settings of the
// client's print utility and stores them in [Mail] of the common ini; the SMTP user and password
// go to EMailPwd.dat of the common data folder (owner read and write only), in the form the
// print utility reads back: two records of a three-digit length and the scrambled value.
//
// Settings written, all in [Mail]: MailServer (the server, ":" and the port unless the port is
// empty or "25"), FromAddress (only when not empty), HTMLBody ("Y"/"N"), AuthMethod (empty,
// "LOGIN" or "PLAIN") and UseSecureSMTP ("N" without a method, else "Y").
#pragma once

#include <string>

#include "client/frame/base_dialog.h"
#include "client/printing/print_utility.h"

class MailOptionsDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 1036;
    static constexpr int kServer = 6866, kServerLabel = 6865, kPort = 6874, kPortLabel = 6875,
                         kFrom = 6877, kFromLabel = 6876, kHtmlBody = 6878, kAuthType = 6869,
                         kAuthLabel = 6867, kUser = 6871, kUserLabel = 6870, kPassword = 6873,
                         kPasswordLabel = 6872, kAuthGroup = 6868, kSeparator = 98;
    static constexpr size_t kTextLimit = 100, kPortLimit = 10;
    /// The methods offered besides none.
    static bool IsSupportedMethod(const std::string &method);
    /// The MailServer value: the server alone for an empty port or "25", else "server:port".
    static std::string ServerSetting(const std::string &server, const std::string &port);
    /// EMailPwd.dat's path (the common data folder).
    static std::string AccountFilePath();

    MailOptionsDlg(UiWindow *parent, PrintUtility &print);
    ~MailOptionsDlg() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    bool SaveServer();
    void SaveSender();
    void SaveAuthMethod();
    void SaveCredentials();
    /// Writes the account file anew; false when it cannot be written (or a value is too long
    /// for the stored form).
    bool WriteAccountFile(const std::string &user, const std::string &password);
    std::string Field(int id) const;
    std::string ChosenMethod() const;
    void EnableCredentials(bool on);
    void UpdateOk();

    PrintUtility &print_;
    std::string method_, user_, password_;
    PrintUtility::MailAccount account_;
};

/// The main frame's EMAIL_SETTINGS: runs the dialog on the print utility; 1 when it closed
/// with OK, else 0 (0 and logged without a print utility).
int RunMailOptionsDialog(UiWindow *parent, PrintUtility *print);
