/*
 * Runs a single choice from a list of past texts. The dialog places and fills itself, marks the
 * line whose key equals the current value, and ends through Close, whether by double click, Enter,
 * cancel or lost focus. The list passes its events to the popup, which writes the value before it
 * tells the owner, so the string behind the value pointer must stay alive until then.
 */
#include "client/search/history_popup.h"

#include <vector>

#include "client/core/fields.h"
#include "client/text/fonts.h"

namespace {

bool RightToLeftLanguage() {
    LanguageTable *languages = CurrentLanguageTable();
    return languages && languages->Direction() == 'R';
}

}  // namespace

std::string HistoryKey(const std::string &text, int length) {
    std::string s = text;
    if (length > 0 && s.size() > size_t(length)) {
        // The cut steps back over UTF-8 continuation bytes. With length 4 and "abc" followed by a
        // two-byte character, byte 4 is a continuation byte, so the cut moves to 3 and "abc" is
        // left. A length of 0 or less means no cut.
        size_t at = size_t(length);
        while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
        s.resize(at);
    }
    std::vector<char> buffer(s.begin(), s.end());
    buffer.push_back('\0');
    int n = CollapseBlanks(buffer.data());
    return std::string(buffer.data(), size_t(n < 0 ? 0 : n));
}

// ---- HistoryList ----

HistoryList::HistoryList(HistoryPopup *popup) : AListBox(popup, kId, false, true), popup_(popup) {}

int64_t HistoryList::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    if (event.message == UI_LBUTTONDBLCLK) {
        int row = ItemFromPoint(int(int16_t((event.lparam >> 16) & 0xFFFF)));
        // The row is selected before the command goes out, because OnOK reads the selection.
        if (row >= 0) SetSelection(row);
        if (app && popup_) app->Send(popup_, UI_COMMAND, MakeCommandParam(IDOK, UI_BN_CLICKED), 0);
        return 1;
    }
    if (event.message == UI_KILLFOCUS) {
        int64_t answer = AListBox::OnMessage(event);
        if (popup_) popup_->OnListFocusLost(int(event.wparam));
        return answer;
    }
    return AListBox::OnMessage(event);
}

// ---- HistoryPopup ----

HistoryPopup::HistoryPopup(UiWindow *owner, const std::vector<std::string> &lines, std::string *value,
                           int key_length, const UiRect &main, const UiRect &button, int template_id)
    : UiDialog(template_id), table_("HistoryPopup"), owner_(owner), lines_(lines), value_(value),
      key_length_(key_length), main_(main), button_(button) {
    auto list = std::make_unique<HistoryList>(this);
    list_ = list.get();
    list_->DisableLineBubble();
    table_.BeginBinding(this);
    table_.AddControl(HistoryList::kId, std::move(list), BDLG_ALISTBOX);
}

HistoryPopup::~HistoryPopup() {
    table_.EndBinding();
    Destroy();
}

void HistoryPopup::Place() {
    UiRect r = Rect();
    int w = r.Width(), h = r.Height();
    int left;
    if (RightToLeftLanguage()) {
        left = button_.left - w;
        if (left < main_.left) left = main_.left;
    } else {
        // With the button's right edge at 300, a width of 250 and the main window ending at 500,
        // the popup would reach 550, so left becomes 250. The left edge is checked last and wins
        // when the popup is wider than the main window.
        left = button_.right;
        if (left + w > main_.right) left = main_.right - w;
        if (left < main_.left) left = main_.left;
    }
    int top = button_.top;
    if (top + h > main_.bottom) top = main_.bottom - h;
    if (top < main_.top) top = main_.top;
    Move({left, top, left + w, top + h});
}

bool HistoryPopup::OnInitDialog() {
    table_.EndBinding();
    table_.RunSetup();
    Place();
    list_->Move(ClientRect());
    // The first line heads the list, above it.
    list_->CreateCaption();
    if (!lines_.empty()) list_->SetCaptionLine(lines_[0]);
    for (size_t i = 1; i < lines_.size(); ++i) list_->AddLine(lines_[i]);
    // Both sides go through HistoryKey, so texts that differ only beyond the cut or in collapsed
    // blanks still match.
    std::string current = HistoryKey(value_ ? *value_ : std::string(), key_length_);
    for (int i = 0; i < list_->Count(); ++i) {
        std::string key;
        list_->GetLineKey(&key, i);
        if (HistoryKey(key, key_length_) == current) {
            list_->SetSelection(i);
            list_->EnsureVisible(i);
            break;
        }
    }
    if (UiApp *app = CurrentUi()) app->SetFocus(list_);
    return false;  // the list has the focus
}

void HistoryPopup::Close(int how) {
    if (closed_) return;
    // Set before the send, so a focus loss caused by the owner's answer cannot report a second
    // time.
    closed_ = true;
    if (UiApp *app = CurrentUi(); app && owner_) app->Send(owner_, kMsgHistoryPopupClosed, how, 0);
}

void HistoryPopup::OnOK() {
    int line = list_->Selection();
    if (line < 0) {
        // Without a selected line the value is emptied, unlike in OnCancel, which leaves it as it
        // was.
        if (value_) value_->clear();
        Close(2);
        return;
    }
    std::string key;
    list_->GetLineKey(&key, line);
    if (value_) *value_ = HistoryKey(key, key_length_);
    Close(1);
}

void HistoryPopup::OnCancel() { Close(2); }

void HistoryPopup::OnListFocusLost(int to_handle) {
    // The focus moving inside the popup is no loss.
    UiApp *app = CurrentUi();
    // A handle that belongs to no window gives null, so the loop is skipped and the popup closes.
    UiWindow *to = app ? app->FromHandle(to_handle) : nullptr;
    for (UiWindow *w = to; w; w = w->Parent())
        if (w == this) return;
    Close(2);
}

int64_t HistoryPopup::OnMessage(const UiEvent &event) {
    if (event.message == UI_COMMAND && ((event.wparam >> 16) & 0xFFFF) == kNotifyEnter &&
        (event.wparam & 0xFFFF) == HistoryList::kId) {
        OnOK();
        return 0;
    }
    return UiDialog::OnMessage(event);
}
