// The mail compose dialog (a mail to an address a screen supplies, sent through the print
// utility's mail) and the small window shown while a printout is mailed.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

class PrintUtility;

/// "MailerDlg": From, To, Cc, Subject and Body; Send while To holds more than blanks.
class MailerDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3035;
    enum : int {
        kFrom = 6487,
        kTo = 6486,
        kCc = 6490,
        kSubject = 6492,
        kBody = 6493,
        kGroup = 6495,
        kFromLabel = 6893,
        kToLabel = 6485,
        kCcLabel = 6488,
        kSubjectLabel = 6491,
        kBodyLabel = 6494
    };
    static constexpr int kMargin = 5;
    MailerDlg(UiWindow *parent, const std::string &recipient, PrintUtility &print);

    const std::string &Subject() const { return subject_; }
    const std::string &Recipient() const { return recipient_; }
    const std::string &Sender() const { return sender_; }

    /// Half the work area's width and height, centred on it; then the controls laid out.
    void PlaceWindow();
    void LayOutControls();

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void OnToChange();
    void OnFromChange();
    void OnSubjectKillFocus();
    void OnToKillFocus();
    void SetTitleWith(const std::string &text);
    std::string FieldText(int id) const;
    PrintUtility &print_;
    std::string subject_, recipient_, sender_;
};

/// "SendMail": one line of text and the recipient's address, modeless while a printout is
/// mailed; no buttons, no input.
class SendMailDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 1013;
    enum : int { kMessage = 6119, kAddress = 6120 };
    SendMailDlg(UiWindow *parent, const std::string &address);

protected:
    bool OnInitDialog() override;

private:
    std::string address_;
};
