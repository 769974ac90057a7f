/*
 * Lets the user tick bases from a list file and remembers the ticked codes as one comma-joined
 * setting. The constructor loads the file, OnInitDialog fills the list and restores the ticks, and
 * OnOK turns the ticks into both the result and the new setting. List lines and file rows are
 * matched by index, so the list must keep the order it was filled in.
 */
#include "client/search/locate_dialog.h"
#include "client/core/fields.h"

#include "client/controls/check_lists.h"
#include "client/core/settings.h"

namespace {

}  // namespace

// Compares whole codes with outer blanks trimmed: "ABC01, ABC02" holds "ABC02" but not "ABC0".
bool LocateCodeRemembered(const std::string &remembered, const std::string &code) {
    std::string wanted = TrimmedBothEnds(code);
    // A blank code would otherwise match the empty part in "A,,B".
    if (wanted.empty()) return false;
    size_t at = 0;
    // Position equal to the size is allowed: after a trailing comma substr gives an empty part and
    // the loop ends.
    while (at <= remembered.size()) {
        size_t comma = remembered.find(',', at);
        std::string part = remembered.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (TrimmedBothEnds(part) == wanted) return true;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return false;
}

SearchLocate::SearchLocate(UiWindow *parent)
    : ABaseDialog(parent, "SearchLocate", kTemplate), bases_(std::make_unique<BaseListFile>("locate.dat", 0)) {
    bases_->Load();
    Controls().AddCheckListCtrl(kList, kList);
    Controls().AddButton(IDOK);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
    Controls().AddStatic(kLabel, 0);
}

SearchLocate::~SearchLocate() = default;

bool SearchLocate::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kLabel, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    char value[10001];
    ReadCommonZadIviSetting("SearchLocate", "SelectedBase", "", value, sizeof value, 0, false);
    std::string remembered = TrimmedBothEnds(value);
    ACheckListCtrl *list = GetCheckListCtrl(kList);
    if (!list) return true;
    for (int i = 0; i < bases_->count; ++i) {
        int line = list->AddItem(bases_->rows[i].name);
        if (line >= 0 && LocateCodeRemembered(remembered, bases_->rows[i].code)) list->SetTicked(line, true);
    }
    // Applies only when nothing is remembered; a setting whose codes match no row leaves every
    // line unticked.
    if (remembered.empty() && list->LineCount() > 0) list->SetTicked(0, true);
    return true;
}

void SearchLocate::OnOK() {
    chosen_.clear();
    std::string value;
    if (ACheckListCtrl *list = GetCheckListCtrl(kList)) {
        for (int i = 0; i < list->LineCount(); ++i) {
            if (!list->IsTicked(i)) continue;
            if (i >= bases_->count) {  // a line without its row: the choice so far
                EndDialog(IDOK);
                return;
            }
            const BaseListRow &row = bases_->rows[i];
            if (!value.empty()) value += ",";
            value += row.code;
            // The result is cut to 20 and 5 characters, while the setting keeps the full code for
            // comparison next time.
            chosen_.push_back({std::string(row.code).substr(0, 20), std::string(row.shortCode).substr(0, 5)});
        }
    }
    // With no line ticked an empty value is stored, so the next opening ticks the first line.
    WriteCommonZadIviSetting("SearchLocate", "SelectedBase", value.c_str());
    EndDialog(IDOK);
}
