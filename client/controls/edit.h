// The single-line edit of every client screen and its two variants. The value is UTF-8 as the
// server stores it, shown in the display code page ([Main] DisplayCodePage; UTF-8 here unless
// set): a text the code page cannot show is kept as stored and protected from editing. The
// maximum length counts UTF-8 bytes (the width of the server's field) on every change of the
// text; an input type restricts what may be typed; a long field gets a button that opens the
// long-text popup; auto input cuts, pads or converts a scanned identifier. Every change the user
// makes goes to the owner as 1344 with the edit's id.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/buttons.h"
#include "client/ui/ui.h"

class LongTextPopup;

constexpr int kMsgEditChanged = 1344;
constexpr int kMsgLongTextClosed = 1351;
constexpr int kNotifyEditReturn = 1135;
constexpr int kLongTextButtonId = 4510;
constexpr int kMailButtonId = 4509;
constexpr int kLongTextButtonWidth = 13;
constexpr int kLongTextBitmap = 520;  // up, down, focus, disabled
constexpr int kMailBitmaps[3] = {524, 525, 527};  // up, down, disabled

class VembaEdit;

/// The small button beside a long edit: it opens the popup with the edit's text and takes the
/// text back when the popup is confirmed.
class LongTextButton : public UiWindow, public ClickReflected {
public:
    LongTextButton(UiWindow *parent, VembaEdit *edit, int max_length);
    ~LongTextButton() override;
    void SetReadOnly(bool on) { read_only_ = on; }
    bool ReadOnly() const { return read_only_; }
    /// Opens the popup at the screen rectangle (an open one is closed first).
    void OpenPopup(const UiRect &screen);
    LongTextPopup *Popup() const { return popup_open_ ? popup_.get() : nullptr; }
    const std::vector<std::string> &BitmapFiles() const { return files_; }
    void OnReflectedClick() override;

    int64_t OnMessage(const UiEvent &event) override;

private:
    void ClosePopup();
    UiWindow *parent_;
    VembaEdit *edit_;
    int max_length_;
    bool read_only_ = false;
    std::string buffer_;
    std::unique_ptr<LongTextPopup> popup_;
    std::unique_ptr<LongTextPopup> closed_;  // its window gone; deleted once out of its handlers
    bool popup_open_ = false;
    std::vector<std::string> files_;
};

class VembaEdit : public UiWindow {
public:
    static constexpr int kPrefixEntries = 10;
    static constexpr int kDefaultExpandLength = 100;
    struct PrefixRule {
        std::string prefix;  // at most 5 characters
        int offset = 0;
        int length = 0;
    };

    VembaEdit();
    /// A negative length means no long-text button; its absolute value is the maximum length.
    VembaEdit(UiWindow *parent, int id, int max_length);
    ~VembaEdit() override;

    // The named operations a screen's edit overrides.
    virtual void SetupControl();
    virtual void SetText(const std::string &utf8);
    virtual void SetWindowTextLimited(std::string &text);
    virtual void GetTextUtf8(std::string *out);
    virtual int GetTextBuffer(char *out, int size);
    virtual void GetWindowTextString(std::string *out);
    virtual void GetWindowTextBuffer(char *out, int size);
    virtual void ApplyAutoInput(const char *section, const char *library, int kind);
    virtual void ClearAutoInputMode() { mode_ = 0; }
    virtual void SetReadOnly(bool on);

    void SetInputType(int type) { input_type_ = type; }
    int InputType() const { return input_type_; }
    bool IsValidInput(const std::string &utf8) const;
    void SetLibrary(const std::string &library);
    /// The Enter action of auto input (modes 2 to 4; nothing in the others).
    void RunAutoInput();
    /// The value as UTF-8 (GetTextUtf8 as a result).
    std::string Value();

    int ControlId() const { return control_id_; }
    int MaxLength() const { return max_length_; }
    int AutoInputMode() const { return mode_; }
    int PadLength() const { return pad_length_; }
    bool Unrepresentable() const { return unrepresentable_; }
    bool ReadOnlyByControl() const { return read_only_by_control_; }
    bool NumberStyle() const { return number_style_; }
    bool RightAligned() const { return right_aligned_; }
    const std::vector<PrefixRule> &PrefixTable() const { return prefixes_; }
    const std::string &RememberedValue() const { return remembered_; }
    LongTextButton *LongText() const { return button_.get(); }
    /// The owner that hears of changes: the one given at construction, else the parent window.
    UiWindow *Owner() const { return owner_ ? owner_ : Parent(); }
    /// Opens the long-text popup below the edit (the button's click, F3).
    void OpenLongText();

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    /// The typing rules for one character (WM_CHAR); false leaves it to the control.
    virtual bool OnChar(char32_t ch);
    /// The paste of Ctrl+V, Shift+Insert and the context menu.
    void OnPaste();
    void NotifyChanged();
    void PlaceCompanion(UiWindow *companion, int width);
    bool long_allowed_ = true;

private:
    void InsertText(const std::string &added);
    void AfterChange(bool typed);
    void DeleteAtCaret(bool forward);
    void LoadPrefixTable();
    int DisplayCodePage() const;

    UiWindow *owner_ = nullptr;
    int control_id_ = 0;
    int max_length_ = 0;
    std::string stored_;
    std::string last_valid_;
    bool unrepresentable_ = false;
    bool read_only_by_control_ = false;
    bool number_style_ = false;
    bool right_aligned_ = false;
    std::string remembered_;
    std::string library_;
    int input_type_ = 0;
    std::unique_ptr<LongTextButton> button_;
    int mode_ = 0;
    int cut_offset_ = 0, cut_length_ = 0, expected_length_ = 0;
    int pad_length_ = 0;
    std::vector<char> cut_buffer_;
    std::vector<PrefixRule> prefixes_;
    int default_offset_ = 0, default_length_ = 0;
};

/// Return confirms the field: the auto input runs, then the owner gets the command 1135; the
/// dialog's default button never sees the key.
class AReturnEdit : public VembaEdit {
public:
    using VembaEdit::VembaEdit;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    bool OnChar(char32_t ch) override;
};

class AMailEdit;

/// The square button at the end of a mail edit: opens the mail dialog with the edit's text.
class AMailButton : public UiWindow, public ClickReflected {
public:
    explicit AMailButton(AMailEdit *edit) : UiWindow(UiKind::Button), edit_(edit) {}
    void SetEdit(AMailEdit *edit) { edit_ = edit; }
    AMailEdit *Edit() const { return edit_; }
    const std::vector<std::string> &BitmapFiles() const { return files_; }
    void LoadBitmaps();
    void OnReflectedClick() override;

private:
    AMailEdit *edit_;
    std::vector<std::string> files_;
};

/// An edit for a mail address with the mail dialog's button at its end.
class AMailEdit : public VembaEdit {
public:
    AMailEdit(UiWindow *parent, int id, int max_length);
    ~AMailEdit() override;
    void SetupControl() override;
    AMailButton *MailButton() const { return mail_button_.get(); }
    /// The mail dialog opened modally over the edit with its text; nothing comes back.
    void OpenMailer();

    int64_t OnMessage(const UiEvent &event) override;

private:
    UiWindow *mail_owner_;
    std::unique_ptr<AMailButton> mail_button_;
};

/// The mail dialog of the printing layer (parent, address); until that layer sets it, a click
/// on the button is logged and opens nothing.
using MailerDialogHook = std::function<void(UiWindow *parent, const std::string &address)>;
void SetMailerDialogHook(MailerDialogHook hook);

/// The prefix rules of an AutoInp3.dat text: lines cut to 99 characters, their line end and
/// trailing blanks removed; empty lines and lines starting "!" skipped; columns 1-5 the prefix
/// (trailing blanks cut), 7-8 the offset, 10- the length; at most ten rules.
std::vector<VembaEdit::PrefixRule> ParseAutoInputPrefixes(const std::string &text);
/// AutoInput1 of modes 1 and 3: up to three numbers joined by commas (0 for those missing).
void ParseAutoInputNumbers(const char *value, int *a, int *b, int *c);

/// The factories and set-up steps of kinds 5, 6 and 7 in the control table.
void RegisterEditControlKinds();
