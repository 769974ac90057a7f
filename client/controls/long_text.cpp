#include "client/controls/long_text.h"

#include "client/controls/edit.h"
#include "client/core/encoding.h"
#include "client/ui/backend.h"

namespace {

// The byte length of a character's UTF-8 form.
int Utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The length of the UTF-8 sequence that starts with the byte (1 for a stray byte).
size_t SequenceLength(unsigned char b) {
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

void Beep() {
    if (UiApp *app = CurrentUi()) app->Backend().Beep(0);
}

}  // namespace

int AFullTextEdit::CharLength(char32_t ch) { return Utf8Bytes(ch); }

void AFullTextEdit::Replace(const std::string &added) {
    std::string t = Text();
    int at = SelStart();
    t.replace(size_t(at), size_t(SelEnd() - at), added);
    SetText(t);
    SetEditSelection(at + int(added.size()), at + int(added.size()));
    kept_ = Text();
}

void AFullTextEdit::PasteLimited(int n) {
    UiApp *app = CurrentUi();
    if (!app) return;
    std::string clip = app->ClipboardText();
    if (clip.empty()) return;
    std::string cleaned;
    bool cut = false;
    // At most the first 5000 bytes, never a character split.
    for (size_t i = 0; i < clip.size();) {
        size_t len = std::min(SequenceLength(static_cast<unsigned char>(clip[i])), clip.size() - i);
        if (i + len > kMaxPaste) break;
        std::string ch = clip.substr(i, len);
        i += len;
        if (ch == "\r") continue;
        if (ch == "\n") ch = " ";
        if (max_length_ != -1 && n + int(ch.size()) > max_length_) {
            cut = true;
            break;
        }
        n += int(ch.size());
        cleaned += ch;
    }
    if (cut) Beep();
    if (!cleaned.empty()) Replace(cleaned);
}

bool AFullTextEdit::OnChar(char32_t ch) {
    if (ch == VK_BACK) {
        if (Style() & UI_READONLY) return true;
        std::string t = Text();
        int s = SelStart(), e = SelEnd();
        if (s == e) {
            if (s == 0) return true;
            for (s = e - 1; s > 0 && (static_cast<unsigned char>(t[size_t(s)]) & 0xC0) == 0x80; --s) {
            }
        }
        t.erase(size_t(s), size_t(e - s));
        SetText(t);
        SetEditSelection(s, s);
        kept_ = Text();
        return true;
    }
    if (ch == VK_RETURN) {
        if (UiApp *app = CurrentUi(); app && Parent())
            app->Send(Parent(), UI_COMMAND, MakeCommandParam(IDOK, UI_BN_CLICKED), 0);
        return true;
    }
    if (ch == 3 || ch == 24) return false;  // copy and cut: the control's own
    if (Style() & UI_READONLY) return true;
    // What is typed replaces the selection: the selection does not count.
    int n = TextLength(Text()) - (SelEnd() - SelStart());
    if (ch == 22) {
        PasteLimited(n);
        return true;
    }
    if (ch < 0x20) return false;
    if (max_length_ != -1 && n + CharLength(ch) > max_length_) {
        Beep();
        return true;
    }
    std::string added;
    Utf8Append(added, ch);
    Replace(added);
    return true;
}

bool AFullTextEdit::PreTranslateKey(const UiKey &key) {
    // Enter becomes the edit's own character, so that the dialog's default button never sees it.
    if (key.vk == VK_RETURN && key.modifiers == 0) {
        OnChar(VK_RETURN);
        return true;
    }
    return UiWindow::PreTranslateKey(key);
}

int64_t AFullTextEdit::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_CHAR: return OnChar(char32_t(event.wparam)) ? 1 : 0;
    case UI_KEYDOWN:
        if (event.wparam == VK_BACK) return OnChar(VK_BACK) ? 1 : 0;
        break;
    case UI_PASTE:
        // Without a limit a paste still takes at most 5000 bytes.
        if (!(Style() & UI_READONLY)) PasteLimited(TextLength(Text()) - (SelEnd() - SelStart()));
        return 1;
    case UI_KILLFOCUS: {
        int64_t answer = UiWindow::OnMessage(event);
        if (UiApp *app = CurrentUi(); app && Parent()) app->Send(Parent(), UI_KILLFOCUS, event.wparam, 0);
        return answer;
    }
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

LongTextPopup::LongTextPopup(UiWindow *parent, int left, int top, int right, int bottom,
                             const FontSpec *font, int max_length, int read_only,
                             std::string *buffer, UiWindow *owner)
    : UiDialog(kLongTextTemplate), table_("LongTextPopup"), parent_(parent),
      rect_{left, top, right, bottom}, font_(font), max_length_(max_length),
      read_only_(read_only), buffer_(buffer), owner_(owner) {
    auto edit = std::make_unique<AFullTextEdit>();
    edit_ = edit.get();
    table_.BeginBinding(this);
    table_.AddControl(kLongTextEditId, std::move(edit), BDLG_GENERAL);
}

LongTextPopup::~LongTextPopup() {
    table_.EndBinding();
    Destroy();
}

bool LongTextPopup::OnInitDialog() {
    table_.EndBinding();
    if (!(rect_ == UiRect{})) Move(rect_);
    // The field's font: the interface has no per-control font, the screen font is the one sent.
    (void)font_;
    edit_->SetMaxLength(max_length_);
    edit_->SetTextLimit(max_length_ > 0 ? max_length_ : 0);
    edit_->SetReadOnlyStyle(read_only_ == 1);
    if (buffer_) {
        edit_->SetText(*buffer_);  // no selection, the caret at the end
    }
    OnSize();
    return true;
}

void LongTextPopup::OnSize() {
    if (!edit_->Exists()) return;
    // Inside the popup's thin border and 3-D edge.
    constexpr int kBorder = 1, kEdge = 2;
    UiRect r = ClientRect();
    r.left += kBorder + kEdge;
    r.top += kBorder + kEdge;
    r.right -= kEdge - kBorder;
    r.bottom -= kEdge + kBorder;
    edit_->Move(r);
}

void LongTextPopup::OnOK() {
    if (buffer_) {
        std::string t = edit_->Text();
        // At most the field's bytes, never inside a character.
        if (max_length_ > 0 && int(t.size()) > max_length_) {
            size_t n = size_t(max_length_);
            while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
            t.resize(n);
        }
        *buffer_ = t;
    }
    if (owner_) {
        if (UiApp *app = CurrentUi()) app->Send(owner_, kMsgLongTextClosed, 1, 0);
        return;
    }
    EndDialog(IDOK);
}

void LongTextPopup::OnKillFocus(int64_t getting_focus) {
    UiApp *app = CurrentUi();
    if (!app || !owner_) return;
    // The focus moving inside the popup is no loss.
    UiWindow *to = app->FromHandle(int(getting_focus));
    for (UiWindow *w = to; w; w = w->Parent())
        if (w == this) return;
    app->Send(owner_, kMsgLongTextClosed, 2, 0);
}

int64_t LongTextPopup::OnMessage(const UiEvent &event) {
    if (event.message == UI_SIZE) {
        int64_t answer = UiDialog::OnMessage(event);
        OnSize();
        return answer;
    }
    if (event.message == UI_KILLFOCUS) {
        int64_t answer = UiDialog::OnMessage(event);
        OnKillFocus(event.wparam);
        return answer;
    }
    return UiDialog::OnMessage(event);
}
