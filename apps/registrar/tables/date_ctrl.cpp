#include "apps/registrar/tables/date_ctrl.h"

#include <cstdlib>

#include "apps/registrar/tables/float_edit.h"
#include "client/core/date_format.h"

namespace {

/// The display format: the date mask filled from the date order with every m made M.
std::string DisplayFormat() {
    DateFormat &dates = ControlDates();
    std::string sequence = dates.DateSequence();
    for (char &c : sequence)
        if (c == 'm') c = 'M';
    return DateFormat::FillMask(dates.DateMask().c_str(), sequence.c_str());
}

}  // namespace

void CFloatDateCtrl::OnCreated() {
    ADateEdit::OnCreated();
    TakeParentFont(*this);
}

void CFloatDateCtrl::BeginEdit(int line_, int column_, const std::string &text) {
    line = line_;
    column = column_;
    cancelled = 0;
    startText = text;
    ended_ = EditorInRowForm(*this);
    SetDate(text);
}

void CFloatDateCtrl::SetDate(const std::string &text) {
    displayFormat = DisplayFormat();
    if (text.size() > ControlDates().DateMask().size()) return;
    if (text.size() < 8 || DateFormat::ToOleDate(text.c_str()) == 0) {
        SetNoDate();
        return;
    }
    ADateEdit::SetDate(text.c_str());
}

void CFloatDateCtrl::SetNoDate() {
    startText = "00000000";
    ADateEdit::SetDate("00000000");
}

std::string CFloatDateCtrl::GetDate() const {
    char separator = ControlDates().DateSeparator();
    std::string out;
    for (char c : CurrentText())
        if (c != separator) out += c;
    return out;
}

std::string CFloatDateCtrl::Value() const {
    std::string digits = GetDate();
    if (digits.empty()) return "";
    char ymd[9] = {};
    DateFormat::OrderedToYmd(digits.c_str(), ControlDates().DateSequence().c_str(), ymd);
    return ymd;
}

void CFloatDateCtrl::EndEdit() {
    if (EditorInRowForm(*this) || ended_) return;
    ended_ = true;  // one end per edit: the owner hiding the control loses its focus too
    std::string value = Value();
    SendListEditNotification(Parent(), kLvnEndLabelEdit, line, column, cancelled ? nullptr : value.c_str());
}

void CFloatDateCtrl::FitToCell() {
    UiRect r = Rect();
    Move({r.left - 5, r.top - 5, r.right + 5, r.bottom + 5});
}

void CFloatDateCtrl::DateChanged(const std::string &ymd) {
    displayFormat = DisplayFormat();
    if (!EditorInRowForm(*this)) return;
    if (TableOwner *table = TableOfEditor(*this)) table->SetFormValue(line, column, cancelled ? nullptr : ymd.c_str());
}

bool CFloatDateCtrl::AcceptText(const char *old_value, char *new_value) {
    if (!ADateEdit::AcceptText(old_value, new_value)) return false;
    char ymd[9] = {};
    DateFormat::OrderedToYmd(new_value, ControlDates().DateSequence().c_str(), ymd);
    DateChanged(ymd);
    return true;
}

bool CFloatDateCtrl::OnEditKey(int vk) {
    if (vk == VK_ESCAPE) cancelled = 1;
    if (vk == kVkF4 && !Button()) {
        // The drop-down calendar: a picked day is shown and, in the row form, committed.
        std::string before = Value();
        OpenCalendar();
        if (Exists() && Value() != before) DateChanged(Value());
        return true;
    }
    if (vk != kVkF12) return ADateEdit::OnEditKey(vk);
    std::string digits = GetDate();
    if (digits.empty() || std::strtol(digits.c_str(), nullptr, 10) != 0) SetNoDate();
    else ADateEdit::SetDate(ControlDates().Today());
    DateChanged(Value());
    return true;
}

bool CFloatDateCtrl::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (app && app->Focus() == this) {
        if (EditorInRowForm(*this)) {
            if (key.vk == VK_TAB)
                if (TableOwner *table = TableOfEditor(*this))
                    table->ScrollFormToField((key.modifiers & UI_MOD_SHIFT) ? column - 1 : column + 1);
        } else if (key.vk == VK_RETURN || key.vk == VK_ESCAPE) {
            if (key.vk == VK_ESCAPE) cancelled = 1;
            EndEdit();
            return true;
        }
    }
    return ADateEdit::PreTranslateKey(key);
}

int64_t CFloatDateCtrl::OnMessage(const UiEvent &event) {
    if (event.message == UI_KILLFOCUS && Parent() && event.wparam == Parent()->Handle()) {
        int64_t answer = ADateEdit::OnMessage(event);
        EndEdit();
        return answer;
    }
    return ADateEdit::OnMessage(event);
}
