/*
 * Runs an in-place cell editor from opening to result: Open stores the cell and fills the field,
 * the change handlers hold the text to the rules, and losing the focus sends the result to the
 * grid's parent. The keys that end editing send nothing themselves but hand the focus to the grid,
 * so a key and a click elsewhere leave by the same way. The edit reports its text only after
 * Return, while the combo reports the entry it holds however it was left.
 */
#include "client/controls/float_editors.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "client/ui/painter.h"

// The record lives on this stack frame, so a receiver that needs the text later must copy it. The
// 0 returned without an interface, grid or parent cannot be told from a handler's own 0.
int64_t SendListEditNotification(UiWindow *grid, int code, int row, int column, const char *text) {
    UiApp *app = CurrentUi();
    if (!app || !grid || !grid->Parent()) return 0;
    ListDisplayInfo info;
    info.sender = grid;
    info.sender_id = grid->Id();
    info.code = code;
    info.row = row;
    info.column = column;
    info.text = text;
    info.length = text ? int(std::string(text).size()) : 0;
    return app->Send(grid->Parent(), UI_NOTIFY, grid->Id(), reinterpret_cast<int64_t>(&info));
}

// ---- FloatEdit ----

void FloatEdit::Open(int row, int column, const std::string &text, const std::string &case_rule, int max_length) {
    row_ = row;
    column_ = column;
    // Stays true until Return is pressed, so Escape, Up, Down or a click elsewhere ends with a
    // null text.
    no_value_ = true;
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    SetCaseRule(case_rule);
    if (max_length > 0) SetTextLimit(max_length);
    SetText(t);
    // The baseline for UI_EDITCHANGED, taken after SetText so that the cell's own text is not
    // converted as if the user had typed it.
    before_ = Text();
    if (UiApp *app = CurrentUi()) app->SetFocus(this);
}

// The comparison is case-sensitive, so "upper" counts as another rule. The two flags are never
// true together.
void FloatEdit::SetCaseRule(const std::string &case_rule) {
    if (case_rule == "UPPER") {
        upper_ = true;
        lower_ = false;
    } else if (case_rule == "LOWER") {
        upper_ = false;
        lower_ = true;
    } else if (case_rule.empty()) {
        upper_ = lower_ = false;
    }
}

void FloatEdit::SetForbiddenChars(const std::string &chars) { forbidden_ = chars.substr(0, kMaxForbidden); }

// The forbidden test sees the character before its case is changed: with "-" forbidden and the
// upper rule, "a-b" gives "AB".
std::string FloatEdit::Cleaned(const std::string &text) const {
    std::string out;
    for (char c : text) {
        if (forbidden_.find(c) != std::string::npos) continue;
        if (upper_) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (lower_) c = char(std::tolower(static_cast<unsigned char>(c)));
        out += c;
    }
    return out;
}

void FloatEdit::Leave() {
    if (UiApp *app = CurrentUi()) app->SetFocus(Parent());
}

bool FloatEdit::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (!app || app->Focus() != this) return false;
    switch (key.vk) {
    case VK_RETURN:
        // Must come before Leave, because the focus loss reads the flag to choose between the text
        // and null.
        no_value_ = false;
        Leave();
        return true;
    case VK_ESCAPE:
        Leave();
        return true;
    case VK_UP:
    case VK_DOWN:
        Leave();
        return true;
    default:
        break;
    }
    if ((key.modifiers & UI_MOD_CTRL) && key.vk == 'V') {
        // Pasted text keeps the rules of typed text.
        std::string t = Text() + Cleaned(app->ClipboardText());
        SetText(t);
        // Moves the baseline past the pasted text, so the next change is compared with what the
        // field now holds.
        before_ = Text();
        if (Parent()) app->Send(Parent(), UI_COMMAND, MakeCommandParam(Id(), UI_EN_CHANGE), Handle());
        return true;
    }
    return false;
}

int64_t FloatEdit::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_CHAR:
        // A forbidden character is not typed.
        if (event.wparam < 0x80 && forbidden_.find(char(event.wparam)) != std::string::npos) return 1;
        break;
    case UI_EDITCHANGED: {
        // Every change by the user (typed, pasted by the toolkit) keeps the rules.
        // What was there before stays as it was; what came in keeps the rules.
        std::string t = Text();
        size_t common = 0;
        while (common < t.size() && common < before_.size() && t[common] == before_[common]) ++common;
        // Only the part after the common beginning is cleaned. With the upper rule, "ab" before
        // and "abc" now share 2 characters, so the field becomes "abC".
        std::string cleaned = t.substr(0, common) + Cleaned(t.substr(common));
        if (cleaned != t) SetText(cleaned);
        before_ = Text();
        return 0;
    }
    case UI_KILLFOCUS: {
        // A named copy keeps the pointer passed below valid until the parent has handled the
        // notification.
        std::string value = Text();
        SendListEditNotification(Parent(), kLvnEndLabelEdit, row_, column_, no_value_ ? nullptr : value.c_str());
        return 0;
    }
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

// ---- FloatCombo ----

void FloatCombo::Open(int row, int column, const std::vector<std::string> &entries, int select) {
    row_ = row;
    column_ = column;
    no_value_ = true;
    typed_.clear();
    entries_ = entries;
    ClearItems();
    for (const auto &e : entries_) AddItem(e);
    SetSelection(select);
    shown_ = Text();
    if (UiApp *app = CurrentUi()) app->SetFocus(this);
    FitSize();
}

// Entry order decides between several matches: with "Blue" and "Black", "b" finds 0 and "bla"
// finds 1. An empty text matches entry 0 when there is one.
int FloatCombo::PrefixMatch(const std::string &text) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].size() >= text.size() && strncasecmp(entries_[i].c_str(), text.c_str(), text.size()) == 0)
            return int(i);
    return -1;
}

void FloatCombo::FitSize() {
    if (!Exists() || !Parent()) return;
    const UiPainter &painter = PainterOf(*Parent());
    int need_w = painter.TextWidth(Text()) + 5, need_h = painter.LineHeight();
    UiRect r = Rect(), parent = Parent()->ClientRect();
    UiRect to = r;
    // Widens to the text but stops 2 short of the parent's right edge: from left 10, a need of 80
    // gives right 90, or 58 in a parent 60 wide.
    if (r.Width() < need_w) to.right = std::min(r.left + need_w, parent.right - 2);
    if (r.Height() < need_h) to.bottom = std::min(r.top + need_h - 4, parent.bottom - 4);
    if (!(to == r)) Move(to);
}

// Return and Escape end the combo alike; the focus loss works out the value from the selection or
// text.
bool FloatCombo::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (!app || app->Focus() != this) return false;
    if (key.vk == VK_RETURN || key.vk == VK_ESCAPE) {
        app->SetFocus(Parent());
        return true;
    }
    return false;
}

int64_t FloatCombo::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_CHAR:
        if (event.wparam == '\r' || event.wparam == 27) {
            if (UiApp *app = CurrentUi()) app->SetFocus(Parent());
            return 1;
        }
        break;
    case UI_EDITCHANGED: {
        // Completed to the first entry it begins; an unknown beginning clears the field.
        // What the user typed: one character after what the field showed, or a new text.
        std::string t = Text();
        // Completion replaces the field's text, so the typed beginning is kept apart. With "Blue"
        // and "Black" and an empty field, "b" shows "Blue"; "l" then arrives as "Bluel" and makes
        // typed_ "bl"; "a" makes it "bla" and shows "Black".
        if (t.size() == shown_.size() + 1 && t.compare(0, shown_.size(), shown_) == 0) typed_ += t.back();
        else typed_ = t;
        int match = PrefixMatch(typed_);
        if (match < 0) {
            typed_.clear();
            SetSelection(-1);
            SetText("");
        } else {
            SetSelection(match);
            SetText(entries_[size_t(match)]);
        }
        shown_ = Text();
        FitSize();
        return 0;
    }
    case UI_KILLFOCUS: {
        std::string value;
        bool have = false;
        // A valid selection wins; otherwise a text that begins an entry is reported as it stands.
        // The empty text is excluded because PrefixMatch would accept it.
        int selected = Selection();
        if (selected >= 0 && size_t(selected) < entries_.size()) {
            value = entries_[size_t(selected)];
            have = true;
        } else if (!Text().empty() && PrefixMatch(Text()) >= 0) {
            value = Text();
            have = true;
        }
        no_value_ = !have;
        // The value is already copied, so the entries can go. Emptying before the notification
        // means a parent that opens the combo again from its handler does not lose the new
        // contents.
        ClearItems();
        entries_.clear();
        SetText("");
        typed_.clear();
        shown_.clear();
        SendListEditNotification(Parent(), kLvnEndLabelEdit, row_, column_, have ? value.c_str() : nullptr);
        return 0;
    }
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}
