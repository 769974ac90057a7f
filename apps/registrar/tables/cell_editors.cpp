/*
 * Provides two editors that float over a list cell: a combo with a given set of values and a plain
 * text edit. Begin records the cell and fills the editor, and losing the focus ends the edit. Keys
 * that finish it therefore just move the focus to the parent, and the UI_KILLFOCUS branch sends
 * the parent the cell and its text, or null if cancelled. Escape has to set cancelled before
 * moving the focus. A combo in a row form reports a pick through its table instead.
 */
#include "apps/registrar/tables/cell_editors.h"

#include <algorithm>
#include <strings.h>

#include "apps/registrar/tables/float_edit.h"
#include "client/ui/menu.h"
#include "client/ui/painter.h"

// ---- CFloatCombo ----

void CFloatCombo::OnCreated() {
    TakeParentFont(*this);
    SetWindowBkColor(this, kBackground);
}

void CFloatCombo::Begin(int line_, int column_, const std::vector<std::string> &values_, int selected) {
    line = line_;
    column = column_;
    cancelled = 0;
    kept_ = values_;
    Open(line, column, values_, selected);
    FitText();
}

// Widens the combo to its text plus 5 pixels but stops 2 short of the parent's right edge. With
// left at 10, a text of 95 and a parent ending at 100, the wanted right side is 110 and becomes
// 98. A combo already wide enough keeps its width.
void CFloatCombo::FitText() {
    if (!Exists() || !Parent()) return;
    const UiPainter &painter = PainterOf(*Parent());
    int need_w = painter.TextWidth(Text()) + 5, text_h = painter.LineHeight();
    UiRect r = Rect(), parent = Parent()->ClientRect(), to = r;
    if (r.Width() < need_w) to.right = std::min(r.left + need_w, parent.right - 2);
    if (r.Height() < text_h) {
        to.bottom = r.top + text_h - 4;
        if (to.bottom >= parent.bottom - 2) to.bottom = parent.bottom - 4;
    }
    if (!(to == r)) Move(to);
}

bool CFloatCombo::BegunByEntry(const std::string &t) const {
    for (const auto &e : kept_)
        if (e.size() >= t.size() && strncasecmp(e.c_str(), t.c_str(), t.size()) == 0) return true;
    return false;
}

// A selected entry wins over the text. Typed text is returned as typed, not completed, and sets
// cancel when no entry begins with it. When the focus is lost, empty text is accepted without that
// test.
std::string CFloatCombo::Value(bool at_selection_change, bool *cancel) const {
    int selected = Selection();
    *cancel = false;
    if (selected >= 0 && size_t(selected) < kept_.size()) return kept_[size_t(selected)];
    std::string t = Text();
    if ((at_selection_change || !t.empty()) && !BegunByEntry(t)) *cancel = true;
    return t;
}

void CFloatCombo::FocusToParent() {
    if (UiApp *app = CurrentUi()) app->SetFocus(Parent());
}

void CFloatCombo::OnSelectionPicked() {
    if (EditorInRowForm(*this)) {
        bool cancel = false;
        std::string value = Value(true, &cancel);
        if (TableOwner *table = TableOfEditor(*this))
            table->SetFormValue(line, column, cancel ? nullptr : value.c_str());
        return;
    }
    FocusToParent();  // the drop-down closed: the edit ends with the pick
}

bool CFloatCombo::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (!app || app->Focus() != this) return false;
    switch (key.vk) {
    case VK_ESCAPE:
        cancelled = 1;
        FocusToParent();
        return true;
    case VK_RETURN:
    case VK_DELETE:
        FocusToParent();
        return true;
    // The form is scrolled to the neighbouring field first; false then lets the key carry on to
    // its usual handling.
    case VK_TAB:
        if (EditorInRowForm(*this))
            if (TableOwner *table = TableOfEditor(*this))
                table->ScrollFormToField((key.modifiers & UI_MOD_SHIFT) ? column - 1 : column + 1);
        return false;
    default:
        return false;
    }
}

int64_t CFloatCombo::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_CHAR:
        if (event.wparam == 27) cancelled = 1;
        if (event.wparam == '\r' || event.wparam == 27) {
            FocusToParent();
            return 1;
        }
        break;
    case UI_EDITCHANGED: {
        // The base class handles the change first, so the fit measures the new text.
        int64_t answer = FloatCombo::OnMessage(event);
        FitText();
        return answer;
    }
    case UI_KILLFOCUS: {
        bool cancel = false;
        // The value is copied before the items, the text and kept_ are cleared below, since it
        // comes from them. In a row form the combo keeps its contents and sends no notice.
        std::string value = Value(false, &cancel);
        if (EditorInRowForm(*this)) return 0;
        if (cancelled) cancel = true;
        ClearItems();
        SetText("");
        kept_.clear();
        SendListEditNotification(Parent(), kLvnEndLabelEdit, line, column, cancel ? nullptr : value.c_str());
        return 0;
    }
    default:
        break;
    }
    return FloatCombo::OnMessage(event);
}

// ---- CFlyingEdit ----

void CFlyingEdit::OnCreated() { TakeParentFont(*this); }

// The editor is reused from cell to cell, so cancelled must be reset or an earlier Escape would
// discard this edit. The whole text is selected, so the first character typed replaces it.
void CFlyingEdit::Begin(int line_, int column_, const std::string &text_, const std::string &caseOption_,
                        int maximumLength_) {
    line = line_;
    column = column_;
    text = text_;
    caseOption = caseOption_;
    maximumLength = maximumLength_;
    cancelled = 0;
    Open(line, column, text, caseOption, 0);
    ApplyCaseAndLimit(maximumLength, caseOption);
    SetText(text);
    if (UiApp *app = CurrentUi()) app->SetFocus(this);
    SetEditSelection(0, int(text.size()));
}

void CFlyingEdit::ApplyCaseAndLimit(int maximumLength_, const std::string &caseOption_) {
    SetCaseRule(caseOption_);
    SetTextLimit(maximumLength_ > 0 ? maximumLength_ : 0);
}

void CFlyingEdit::FocusToParent() {
    if (UiApp *app = CurrentUi()) app->SetFocus(Parent());
}

bool CFlyingEdit::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (!app || app->Focus() != this) return false;
    // Enter, Delete, Escape and Ctrl keys go to the edit alone: the page and the sheet never
    // act on them.
    switch (key.vk) {
    case VK_ESCAPE:
        cancelled = 1;
        FocusToParent();
        return true;
    case VK_RETURN:
        FocusToParent();
        return true;
    case VK_DELETE:
        return true;
    default:
        break;
    }
    if (key.modifiers & UI_MOD_CTRL) {
        // Only Ctrl+V reaches the base class; other Ctrl keys are consumed here.
        if (key.vk == 'V') return FloatEdit::PreTranslateKey(key);
        return true;
    }
    return false;
}

int64_t CFlyingEdit::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_CHAR:
        if (event.wparam == 27) cancelled = 1;
        if (event.wparam == '\r' || event.wparam == 27) {
            FocusToParent();
            return 1;
        }
        break;
    case UI_KEYDOWN:
        if (event.wparam == VK_UP || event.wparam == VK_DOWN) {
            FocusToParent();  // the edit ends with the value as typed
            return 1;
        }
        break;
    case UI_KILLFOCUS: {
        std::string value = Text();
        SendListEditNotification(Parent(), kLvnEndLabelEdit, line, column, cancelled ? nullptr : value.c_str());
        return 0;
    }
    default:
        break;
    }
    return FloatEdit::OnMessage(event);
}
