/*
 * Checks typed input in two steps. UI_CHAR asks IsCharAccepted before a character goes in and
 * keeps the old text in previousText; UI_EDITCHANGED then has AfterChange convert the case, try
 * the whole text with IsTextAccepted and put previousText back when it fails. The whole-text rules
 * also take the beginnings of values, since a value is typed from left to right. Over the grid an
 * edit ends by moving the focus to the parent: the loss of focus sends the end notification, with
 * the text or, when cancelled is set, with null.
 */
#include "apps/registrar/tables/float_edit.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "apps/registrar/tables/table_util.h"
#include "client/ui/ui.h"

namespace {

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string RightTrimmed(std::string s) {
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
    return s;
}

/// The items of a comma list, each trimmed; empty items (a trailing comma) are left out so
/// that they never switch a check off.
std::vector<std::string> ListItems(const std::string &list) {
    std::vector<std::string> out;
    size_t start = 0;
    // After the last comma the item runs to the end of the list, and start then passes the size
    // and ends the loop. The list "A, ,B," gives A and B.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string item = Trimmed(list.substr(start, comma - start));
        if (!item.empty()) out.push_back(item);
        start = comma + 1;
    }
    return out;
}

/// The decimal number of the digits at the front of the text, as an unsigned 32-bit value.
uint32_t Number(const std::string &text) {
    // A text without a digit in front gives 0, "12-3" gives 12, and a value beyond 32 bits wraps
    // around.
    uint32_t v = 0;
    for (char c : text) {
        if (!IsDigit(static_cast<unsigned char>(c))) break;
        v = v * 10u + uint32_t(c - '0');
    }
    return v;
}

/// The bounds of a range item "lo-hi" split at its first '-'; an item without '-' is the one
/// value. False when neither part holds anything.
bool SplitRange(const std::string &item, std::string *lo, std::string *hi) {
    size_t dash = item.find('-');
    if (dash == std::string::npos) {
        *lo = *hi = item;
        return true;
    }
    *lo = Trimmed(item.substr(0, dash));
    *hi = Trimmed(item.substr(dash + 1));
    if (lo->empty() && hi->empty()) return false;
    // An open side takes the value of the other one: "5-" and "-5" both mean 5 alone, not a range
    // without a bound.
    if (lo->empty()) *lo = *hi;
    if (hi->empty()) *hi = *lo;
    return true;
}

bool InNumberItem(uint32_t v, const std::string &item) {
    std::string l, h;
    if (!SplitRange(item, &l, &h)) return false;
    uint32_t lo = Number(l), hi = Number(h);
    if (v >= lo && v <= hi) return true;
    // Zero has to leave here: times ten it stays 0, and the loop below would never end. A number
    // above the upper bound only grows with further digits.
    if (v == 0 || v > hi) return false;
    // v may be the beginning of a number in range: v*10, v*100, ... within the bounds
    // rounded down to tens.
    uint64_t rlo = lo / 10u * 10u, rhi = hi / 10u * 10u;
    // For 15-18 both bounds round down to 10, so a typed 1 passes as 10; against the unrounded 15
    // it would be refused and 15 could not be typed. A typed 2 gives 20 and fails. The 64-bit m
    // keeps the products of large values from wrapping.
    for (uint64_t m = uint64_t(v) * 10u; m <= rhi; m *= 10u)
        if (m >= rlo) return true;
    return false;
}

// Only the first character of each bound counts, and case matters: "A-F" takes C but neither G nor
// c.
bool InCharItem(unsigned char c, const std::string &item) {
    std::string l, h;
    if (!SplitRange(item, &l, &h)) return false;
    unsigned char lo = static_cast<unsigned char>(l[0]), hi = static_cast<unsigned char>(h[0]);
    return c >= lo && c <= hi;
}

// The highest day of the month, or with one_digit the highest first digit of a day; -1 for a month
// outside 1 to 12.
int DaysLimit(int year, int month, bool one_digit) {
    if (month < 1 || month > 12) return -1;
    if (one_digit) return month == 2 ? 2 : 3;
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    // The years 0 and 9999 let February 29 through without asking the leap year rule.
    case 2: return year == 0 || year == 9999 || CTableUtil::IsLeapYear(year) ? 29 : 28;
    default: return 31;
    }
}

}  // namespace

TableOwner *TableOfEditor(const UiWindow &editor) {
    UiWindow *parent = editor.Parent();
    return parent && parent->Parent() ? dynamic_cast<TableOwner *>(parent->Parent()) : nullptr;
}

bool EditorInRowForm(const UiWindow &editor) {
    return editor.Parent() && dynamic_cast<RowForm *>(editor.Parent()) != nullptr;
}

void TakeParentFont(UiWindow &editor) {
    if (editor.Parent() && editor.Parent()->Font()) editor.SetFont(*editor.Parent()->Font());
}

void CFloatEdit::OnCreated() { TakeParentFont(*this); }

void CFloatEdit::BeginEdit(int line_, int column_, const std::string &text, const std::string &type_,
                           const std::string &valueSet_, const std::string &options_,
                           const std::string &wildcards_, int maxLength_) {
    line = line_;
    column = column_;
    cancelled = 0;
    previousText = RightTrimmed(text);
    type = type_;
    valueSet = valueSet_;
    options = options_;
    wildcards = wildcards_;
    maxLength = maxLength_;
    // Wildcards are usually not digits, so a column that has them cannot carry the digits-only
    // style.
    digits_only_ = (type == "NUM" || type == "DATE") && wildcards.empty();
    if (options == "UPPER") {
        upper_ = true;
        lower_ = false;
    } else if (options == "LOWER") {
        upper_ = false;
        lower_ = true;
    } else if (options.empty()) {
        upper_ = lower_ = false;
    }  // any other word: the styles stay as they were
    SetTextLimit(maxLength > 0 ? maxLength : 0);
    SetText(previousText);
    if (UiApp *app = CurrentUi()) app->SetFocus(this);
    // The whole text is selected, so the first typed character replaces it.
    SetEditSelection(0, int(previousText.size()));
}

// Only items of exactly one character count: "*,?" names two wildcards, "*?" without the comma
// names none.
bool CFloatEdit::IsWildcard(unsigned char c) const {
    for (const auto &item : ListItems(wildcards))
        if (item.size() == 1 && static_cast<unsigned char>(item[0]) == c) return true;
    return false;
}

// Judges a character without its surroundings. Rules that need the number or the position, such as
// the value set of NUM or the hours of TIME, are left to IsTextAccepted.
int CFloatEdit::IsCharAccepted(unsigned char c) const {
    bool w = !wildcards.empty(), v = !valueSet.empty();
    if (type == "ALPHA") {
        if (!w && !v) return IsLetter(c);
        // For ALPHA a value set replaces the letter rule instead of narrowing it: whatever lies in
        // its ranges is taken, letter or not.
        if (v && !w) return InCharRanges(c, valueSet);
        if (w && !v) return IsWildcard(c) || IsLetter(c);
        return IsWildcard(c) || InCharRanges(c, valueSet);
    }
    if (type == "NUM") return IsDigit(c) || (w && IsWildcard(c));
    if (type == "ALPHA_NUM") return IsLetter(c) || IsDigit(c) || (w && IsWildcard(c));
    if (type == "FLOAT_DOT" || type == "FLOAT_NO_DOT") return IsDigit(c) || c == '.' || (w && IsWildcard(c));
    // TIME and DATE take digits only; wildcards have no effect on them.
    if (type == "TIME" || type == "DATE") return IsDigit(c);
    return 1;  // TEXT and any other word
}

int CFloatEdit::InCharRanges(unsigned char c, const std::string &ranges) {
    for (const auto &item : ListItems(ranges))
        if (InCharItem(c, item)) return 1;
    return 0;
}

int CFloatEdit::InNumberRanges(const std::string &text, const std::string &ranges) {
    // The number being typed: the last run of digits in the text.
    size_t end = text.size();
    while (end > 0 && !IsDigit(static_cast<unsigned char>(text[end - 1]))) --end;
    size_t start = end;
    while (start > 0 && IsDigit(static_cast<unsigned char>(text[start - 1]))) --start;
    // For "A12" end is 3 and start is 1, so 12 is tried; a text without digits is in no range.
    if (start == end) return 0;
    uint32_t v = Number(text.substr(start, end - start));
    for (const auto &item : ListItems(ranges))
        if (InNumberItem(v, item)) return 1;
    return 0;
}

// A letter is tried by itself against the items that begin with a letter, a digit through the
// number it belongs to against the items that begin with a digit. With "A-F,10-20" the text "B1"
// passes, as 1 may become 10, while "B3" fails at its 3. Other characters match no item.
int CFloatEdit::InMixedRanges(const std::string &text, unsigned char c) const {
    int answer = 0;
    for (const auto &item : ListItems(valueSet)) {
        unsigned char first = static_cast<unsigned char>(item[0]);
        if (IsLetter(c) && IsLetter(first)) answer = InCharItem(c, item);
        else if (IsDigit(c) && IsDigit(first)) answer = InNumberRanges(text, item);
        else answer = 0;
        if (answer) return 1;
    }
    return answer;
}

// The value set holds the most whole digits and the most decimals: with "3,2" the text "123.45"
// passes, "1234" has too many whole digits and "1.234" too many decimals.
bool CFloatEdit::PassesPrecision(unsigned char c, const std::string &t) const {
    if (!IsDigit(c) && c != '.') return false;
    size_t comma = valueSet.find(',');
    size_t point = t.find('.');
    if (comma == std::string::npos) {
        // No precision given: digits and one point, without limits.
        return point == std::string::npos || t.find('.', point + 1) == std::string::npos;
    }
    size_t whole = Number(Trimmed(valueSet.substr(0, comma)));
    size_t decimals = Number(Trimmed(valueSet.substr(comma + 1)));
    if (c == '.') {
        std::string before = t.substr(0, point);
        if (before.size() > whole) return false;
        // A point may open the text, but may not directly follow the wildcards text: with "*" as
        // wildcards "*." is refused.
        return before.empty() || before != wildcards;
    }
    if (point == std::string::npos) return t.size() <= whole;
    return point <= whole && t.size() - point - 1 <= decimals;
}

// Checks HHMM digit by digit, without a separator. A first digit above 2 is refused, so nine
// o'clock needs its leading zero; "23" passes and "24" fails, "235" passes and "236" fails. A
// fifth digit is refused.
bool CFloatEdit::TimeTextPasses(const std::string &t) {
    for (char ch : t)
        if (!IsDigit(static_cast<unsigned char>(ch))) return false;
    if (t.size() <= 2) return t.size() == 1 ? Number(t) <= 2 : Number(t) <= 23;
    std::string minutes = t.substr(2);
    if (minutes.size() == 1) return Number(minutes) <= 5;
    if (minutes.size() == 2) return Number(minutes) <= 59;
    return false;
}

bool CFloatEdit::DateTextPasses(const std::string &t) {
    if (t.size() <= 4) return true;
    int year = int(Number(t.substr(0, 4)));
    if (t.size() <= 6) {
        std::string month = t.substr(4);
        uint32_t m = Number(month);
        // A single month digit may be 0 or 1, the beginnings of 01 to 12; "00" fails once it is
        // complete.
        return month.size() == 1 ? m <= 1 : m >= 1 && m <= 12;
    }
    int month = int(Number(t.substr(4, 2)));
    std::string day = t.substr(6);
    bool one = day.size() == 1;
    // For 20230229 the limit is 28 and the last digit is refused; for 20240229 it is 29 and the
    // date passes. A first day digit is held against 2 in February and 3 in other months.
    int limit = DaysLimit(year, month, one);
    if (limit < 0) return false;
    uint32_t d = Number(day);
    return one ? d <= uint32_t(limit) : d >= 1 && d <= uint32_t(limit);
}

bool CFloatEdit::CharPassesInText(unsigned char c, const std::string &t) const {
    bool w = !wildcards.empty(), v = !valueSet.empty();
    if (type == "ALPHA") return IsCharAccepted(c);
    if (type == "NUM") {
        if (!v) return IsDigit(c) || (w && IsWildcard(c));
        // The value set is tried on the number in t, because a digit alone does not tell whether
        // it leads into a range.
        return (w && IsWildcard(c)) || InNumberRanges(t, valueSet);
    }
    if (type == "ALPHA_NUM") {
        if (!v) return IsLetter(c) || IsDigit(c) || (w && IsWildcard(c));
        return (w && IsWildcard(c)) || InMixedRanges(t, c);
    }
    if (type == "FLOAT_DOT" || type == "FLOAT_NO_DOT") {
        if (!v) return IsDigit(c) || c == '.' || (w && IsWildcard(c));
        return (w && IsWildcard(c)) || PassesPrecision(c, t);
    }
    // TEXT and unknown types end here; IsTextAccepted has answered for TIME and DATE before.
    return true;
}

int CFloatEdit::IsTextAccepted(const std::string &t) const {
    // Empty passes for every type, so a cell can be cleared.
    if (t.empty()) return 1;
    if (type == "TIME") return TimeTextPasses(t);
    if (type == "DATE") return DateTextPasses(t);
    for (char ch : t)
        if (!CharPassesInText(static_cast<unsigned char>(ch), t)) return 0;
    return 1;
}

void CFloatEdit::RefuseWithHint() {
    if (TableOwner *table = TableOfEditor(*this)) table->ShowInputHintForColumn(column);
}

// Only moves the focus; the result leaves in the UI_KILLFOCUS branch of OnMessage. An Escape must
// therefore set cancelled before this call.
void CFloatEdit::EndToParent() {
    if (UiApp *app = CurrentUi()) app->SetFocus(Parent());
}

bool CFloatEdit::OnTypedChar(char32_t ch) {
    // Taken while the character is still outside the text; AfterChange falls back to it.
    previousText = RightTrimmed(Text());
    // A character beyond ASCII is neither a letter nor a digit nor one of the wildcards.
    unsigned char c = ch < 0x80 ? static_cast<unsigned char>(ch) : 0x80;
    if (!IsCharAccepted(c)) {
        RefuseWithHint();
        return false;
    }
    return true;
}

void CFloatEdit::AfterChange() {
    std::string t = Text();
    // The case style converts what came in.
    if (upper_ || lower_) {
        std::string converted = t;
        for (char &c : converted) {
            unsigned char u = static_cast<unsigned char>(c);
            // Bytes from 0x80 up stay as they are, so UTF-8 sequences are not torn. The length
            // does not change, which keeps the caret position valid.
            if (u < 0x80) c = char(upper_ ? std::toupper(u) : std::tolower(u));
        }
        if (converted != t) {
            int at = SelStart();
            SetText(converted);
            SetEditSelection(at, at);
            t = converted;
        }
    }
    // Trailing blanks are left out of the check, as they would fail the digit and letter rules.
    if (!IsTextAccepted(RightTrimmed(t))) {
        SetText(previousText);
        SetEditSelection(int(previousText.size()), int(previousText.size()));
        RefuseWithHint();
        // Leaving here keeps a refused text from reaching the row form.
        return;
    }
    if (EditorInRowForm(*this))
        if (TableOwner *table = TableOfEditor(*this)) {
            std::string value = RightTrimmed(t);
            table->SetFormValue(line, column, cancelled ? nullptr : value.c_str());
        }
}

bool CFloatEdit::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (!app || app->Focus() != this) return false;
    if (EditorInRowForm(*this)) {
        if (key.vk == VK_TAB)
            if (TableOwner *table = TableOfEditor(*this))
                table->ScrollFormToField((key.modifiers & UI_MOD_SHIFT) ? column - 1 : column + 1);
        return false;  // the dialog moves the focus
    }
    // Over the grid: the dialog never takes these.
    if (key.vk == VK_RETURN || key.vk == VK_ESCAPE) {
        if (key.vk == VK_ESCAPE) cancelled = 1;
        EndToParent();
        return true;
    }
    // Delete leaves before the Ctrl test, so it reaches the edit with or without Ctrl.
    if (key.vk == VK_DELETE) return false;
    if (key.modifiers & UI_MOD_CTRL) {
        if (key.vk == 'V') app->Paste(this);
        else if (key.vk == 'C' || key.vk == 'X') return false;
        // Other Ctrl combinations are consumed here; copy and cut have gone on to the edit.
        return true;
    }
    return false;
}

int64_t CFloatEdit::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_CHAR: {
        char32_t ch = char32_t(event.wparam);
        // Reached when PreTranslateKey let the key pass, as it does in the row form.
        if (ch == '\r' || ch == 27) {
            if (ch == 27) cancelled = 1;
            EndToParent();
            return 1;
        }
        // Backspace, Ctrl+C, Ctrl+X and Ctrl+V arrive as control characters; the character check
        // would refuse them in the digit and letter types.
        if (ch == 8 || ch == 3 || ch == 24 || ch == 22) return 0;
        return OnTypedChar(ch) ? 0 : 1;
    }
    case UI_PASTE: {
        // Only the pasted text is checked, not the text that results.
        UiApp *app = CurrentUi();
        if (!app) return 1;
        if (!IsTextAccepted(app->ClipboardText())) {
            RefuseWithHint();
            return 1;
        }
        return 0;
    }
    case UI_EDITCHANGED:
        AfterChange();
        return 0;
    case UI_KEYDOWN:
        // The arrows end the edit without setting cancelled, so the text is kept.
        if (event.wparam == VK_UP || event.wparam == VK_DOWN) {
            EndToParent();
            return 1;
        }
        break;
    case UI_KILLFOCUS: {
        if (EditorInRowForm(*this)) return 0;  // committed keystroke by keystroke
        std::string value = Text();
        // Null marks a cancelled edit, which keeps it apart from a text that was emptied.
        SendListEditNotification(Parent(), kLvnEndLabelEdit, line, column, cancelled ? nullptr : value.c_str());
        return 0;
    }
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}
