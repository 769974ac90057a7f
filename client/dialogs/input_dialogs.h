// The small modal prompts any screen asks one or two values with, and the floating message
// window of message printouts. Each runner shows its dialog modally and answers 1 (OK) or 2
// (Cancel); the caller's variables are read on opening and written only on OK.
#pragma once

#include <functional>
#include <string>

#include "client/frame/base_dialog.h"

class VembaEdit;

/// A prompt's dialog: the name gives the title, labels and captions; OK acts only while it is
/// enabled and visible (Return does nothing while the field is empty).
class AskDialogBase : public ABaseDialog {
public:
    using ABaseDialog::ABaseDialog;

protected:
    int64_t OnMessage(const UiEvent &event) override;
    /// The field's text changed (the text set on opening included).
    virtual void OnFieldChanged(int /*id*/) {}
    bool OkAvailable();
    /// OK enabled exactly while the edit holds a character.
    void EnableOkByText(int id);
    /// Upper case for the edits named here (the templates 3046, 3048 and 3049 are).
    void SetUpperCase(int id, bool on);
    /// Registers the field edit with the password style when asked.
    VembaEdit *Edit(int id);

private:
    std::vector<int> upper_;
};

/// Converts the leading digits of text as a decimal number; false when they overflow the
/// signed 32-bit range (a text without leading digits is 0).
bool AskParseNumber(const std::string &text, long *out);

class AskNumberDlg : public AskDialogBase {
public:
    AskNumberDlg(UiWindow *parent, const std::string &name, long *number, int length);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnFieldChanged(int id) override;

private:
    long *number_;
    int length_;
};

class AskAmountDlg : public AskDialogBase {
public:
    AskAmountDlg(UiWindow *parent, const std::string &name, double *amount, int digits, int decimals);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    double *amount_;
};

/// Shared by AskText and AskTextAutoInput. The password text is never logged or kept: it lives
/// in the edit and in the caller's buffer only.
class AskTextDlg : public AskDialogBase {
public:
    AskTextDlg(UiWindow *parent, const std::string &name, char *text, int length, bool password, bool upper,
               const char *auto_key = nullptr, const char *library = nullptr, int auto_kind = 0);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnFieldChanged(int id) override;

private:
    char *text_;
    int length_;
    bool upper_;
};

class AskTypedTextDlg : public AskDialogBase {
public:
    AskTypedTextDlg(UiWindow *parent, const std::string &name, char *text, int length, int input_type);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnFieldChanged(int id) override;

private:
    char *text_;
    int length_;
};

class AskCodeDlg : public AskDialogBase {
public:
    AskCodeDlg(UiWindow *parent, const std::string &name, char *code, int length);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnFieldChanged(int id) override;

private:
    char *code_;
    int length_;
};

/// A length of -1 shows that text read-only and returns it as it is.
class AskTwoTextsDlg : public AskDialogBase {
public:
    AskTwoTextsDlg(UiWindow *parent, const std::string &name, char *text1, int length1, char *text2, int length2);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    char *text1_, *text2_;
    int length1_, length2_;
    bool read_only1_ = false, read_only2_ = false;
};

class AskTextAndAmountDlg : public AskDialogBase {
public:
    AskTextAndAmountDlg(UiWindow *parent, const std::string &name, char *text, int length, double *amount,
                        int digits, int decimals);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    char *text_;
    int length_;
    double *amount_;
};

class AskDateDlg : public AskDialogBase {
public:
    AskDateDlg(UiWindow *parent, const std::string &name, long *date);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    long *date_;
};

class AskDateTimeDlg : public AskDialogBase {
public:
    AskDateTimeDlg(UiWindow *parent, const std::string &name, long *date, long *time);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    long *date_, *time_;
};

/// codes: count slots of 6 characters, each a library code with its terminator (at most 60).
class AskNumberAndLibraryDlg : public AskDialogBase {
public:
    static constexpr int kMaxCodes = 60;
    AskNumberAndLibraryDlg(UiWindow *parent, const std::string &name, const char *codes, int count, long *number,
                           char *library);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnFieldChanged(int id) override;

private:
    std::vector<std::string> codes_;  // the codes the combo lists, in entry order
    long *number_;
    char *library_;
};

/// id: the caller's buffer of 21 bytes; on OK it holds the key Server found for the typed id.
class AskUserIdDlg : public AskDialogBase {
public:
    static constexpr int kIdLength = 20;
    AskUserIdDlg(UiWindow *parent, const std::string &name, const char *library, char *id);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    void OnFieldChanged(int id) override;

private:
    std::string library_;
    char *id_;
};

int AskNumber(UiWindow *parent, const std::string &name, long *number, int length);
int AskAmount(UiWindow *parent, const std::string &name, double *amount, int digits, int decimals);
int AskText(UiWindow *parent, const std::string &name, char *text, int length, bool password, bool upper);
int AskTextAutoInput(UiWindow *parent, const std::string &name, char *text, int length, const char *key,
                     const char *library, int kind, bool password, bool upper);
int AskTypedText(UiWindow *parent, const std::string &name, char *text, int length, int input_type);
int AskCode(UiWindow *parent, const std::string &name, char *code, int length);
int AskTwoTexts(UiWindow *parent, const std::string &name, char *text1, int length1, char *text2, int length2);
int AskTextAndAmount(UiWindow *parent, const std::string &name, char *text, int length, double *amount,
                     int digits, int decimals);
int AskDate(UiWindow *parent, const std::string &name, long *date);
int AskDateTime(UiWindow *parent, const std::string &name, long *date, long *time);
int AskNumberAndLibrary(UiWindow *parent, const std::string &name, const char *codes, int count, long *number,
                        char *library);
int AskUserId(UiWindow *parent, const std::string &name, const std::string &library, char *id);

/// Five lines of a message printout, shown modeless without a parent.
class FlyingMsgDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 4032;
    explicit FlyingMsgDlg(UiWindow *parent = nullptr);
    void SetTexts(const std::string &line1, const std::string &line2, const std::string &line3,
                  const std::string &line4, const std::string &line5);
};
