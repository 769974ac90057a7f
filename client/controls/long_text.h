// The long-text popup: a small borderless editor (template 1009, edit 6097) that a long edit's
// button opens to show and edit the field's whole text, and its full-text edit, which limits
// its text to the field's width in UTF-8 bytes, cleans pasted text, turns Enter into OK and
// reports losing the focus to the popup.
#pragma once

#include <string>

#include "client/controls/control_table.h"
#include "client/text/fonts.h"
#include "client/ui/dialog.h"

constexpr int kLongTextTemplate = 1009;
constexpr int kLongTextEditId = 6097;

class AFullTextEdit : public UiWindow {
public:
    static constexpr size_t kMaxPaste = 5000;
    AFullTextEdit() : UiWindow(UiKind::Edit) {}
    /// Bytes of UTF-8; -1 no limit.
    void SetMaxLength(int bytes) { max_length_ = bytes; }
    int MaxLength() const { return max_length_; }
    /// What the text counts against the limit: its UTF-8 bytes.
    static int TextLength(const std::string &utf8) { return int(utf8.size()); }
    static int CharLength(char32_t ch);
    /// Pastes the clipboard's text (its first 5000 bytes, line ends cleaned) over the selection,
    /// cut before the first character that would pass the limit from n on.
    void PasteLimited(int n);

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    virtual bool OnChar(char32_t ch);

private:
    void Replace(const std::string &added);
    std::string kept_;
    int max_length_ = -1;
};

class LongTextPopup : public UiDialog {
public:
    /// The rectangle in screen coordinates (all 0 keeps the template's place); max_length in
    /// bytes (-1 none); buffer: the text shown and where OK puts the edited one; owner: the
    /// window that gets 1351 (1 confirmed, 2 focus lost), or none.
    LongTextPopup(UiWindow *parent, int left, int top, int right, int bottom, const FontSpec *font,
                  int max_length, int read_only, std::string *buffer, UiWindow *owner);
    ~LongTextPopup() override;
    AFullTextEdit &Edit() { return *edit_; }
    UiWindow *ParentWindow() const { return parent_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnSize();
    void OnKillFocus(int64_t getting_focus);

private:
    ControlTable table_;
    AFullTextEdit *edit_;
    UiWindow *parent_;
    UiRect rect_;
    const FontSpec *font_;
    int max_length_;
    int read_only_;
    std::string *buffer_;
    UiWindow *owner_;
};
