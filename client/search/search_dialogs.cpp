#include "client/search/search_dialogs.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/text/messages.h"

namespace {

bool IsChecked(ABaseDialog &dialog, int id) {
    UiWindow *w = dialog.Item(id);
    return w && w->Check() == 1;
}

}  // namespace

std::string SearchFormatLine(const std::string &caption) {
    char length[8];
    std::snprintf(length, sizeof length, "%04d", int(caption.size()) + 13);
    return std::string("001L") + length + "100" + 'L' + "01C01" + caption;
}

SearchSortChoice ReadSearchSort(const std::string &base) {
    char value[101];
    ReadCommonZadIviSetting("SearchSort", base.c_str(), "", value, sizeof value, 0, false);
    std::vector<std::string> parts;
    std::string text = value;
    for (size_t at = 0; !text.empty();) {
        size_t comma = text.find(',', at);
        parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    auto key = [&parts](size_t i) {
        return i < parts.size() && parts[i] != "^" ? parts[i] : std::string();
    };
    SearchSortChoice choice;
    choice.first = key(0);
    choice.second = key(1);
    choice.order = parts.size() < 3 ? 'D' : parts[2] == "A" ? 'A' : 'D';
    return choice;
}

std::string SearchSortValue(const SearchSortChoice &choice) {
    auto key = [](const std::string &k) { return k.empty() ? std::string("^") : k; };
    return key(choice.first) + "," + key(choice.second) + "," + (choice.order == 'A' ? "A" : "D");
}

RequestResult SortSearchSet(const SearchSetInfo &set, const SearchSortChoice &choice) {
    RequestResult out;
    ServerWaitScope wait;
    RequestC1021::Instance()->Sort(out, set.library, set.set_number,
                                   choice.order == 'A' ? "A" : "D", choice.first, choice.second, "");
    wait.End();
    if (out.error_code == 0)
        WriteCommonZadIviSetting("SearchSort", set.base, SearchSortValue(choice).c_str());
    return out;
}

// ---- SearchFormats ----

SearchFormats::SearchFormats(UiWindow *parent, const std::string &library, const std::string &base)
    : ABaseDialog(parent, "SearchFormats", kTemplate) {
    RequestC0104 list;
    RequestResult out;
    ServerWaitScope wait;
    list.ListTexts(out, library, "SEARCH-PRINT-FORMATS", base, true);
    wait.End();
    if (out.error_code == 0) formats_ = list.TextRows();
    Controls().AddStatic(kLabel, 0);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddGroup(kGroup);
    for (int r : {int(kPrint), int(kMail), int(kSave)}) Controls().AddRadio(r);
    for (int b : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(b);
}

bool SearchFormats::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kLabel, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kGroup, ANCHOR_LEFT | ANCHOR_BOTTOM);
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (int radio : {int(kPrint), int(kMail), int(kSave)}) r.AddToResizer(this, radio, ANCHOR_LEFT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    if (AListBox *list = GetAListBox(kList)) {
        list->DisableCaption();
        for (const RequestC0104::TextRow &row : formats_)
            list->AddLine(SearchFormatLine(row.description.empty() ? row.third : row.description));
        if (list->Count() > 0) list->SetSelection(0);
    }
    if (UiWindow *print = Item(kPrint)) print->SetCheck(1);
    return true;
}

bool SearchFormats::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void SearchFormats::OnOK() {
    AListBox *list = GetAListBox(kList);
    int selected = list ? list->Selection() : -1;
    // No format line (an empty list): nothing is chosen and the dialog stays.
    if (selected < 0 || size_t(selected) >= formats_.size()) return;
    const std::string &code = formats_[size_t(selected)].third;
    char chosen_mode = IsChecked(*this, kMail) ? 'E' : IsChecked(*this, kSave) ? 'S' : 'P';
    if (chosen_mode == 'E') {
        char to[101] = "", about[201] = "";
        if (AskTwoTexts(this, "EmailPrintout", to, 100, about, 200) != IDOK) return;
        CollapseBlanks(to);
        if (to[0] == '\0') {
            // No address: back to printing, the dialog stays open.
            if (UiWindow *mail = Item(kMail)) mail->SetCheck(0);
            if (UiWindow *save = Item(kSave)) save->SetCheck(0);
            if (UiWindow *print = Item(kPrint)) print->SetCheck(1);
            return;
        }
        CollapseBlanks(about);
        std::memcpy(address, to, sizeof address);
        std::memcpy(subject, about, sizeof subject);
    }
    format = FieldToInt(code.c_str(), int(code.size()));
    format_code = code;
    mode[0] = chosen_mode;
    mode[1] = '\0';
    EndDialog(IDOK);
}

// ---- SearchSort ----

SearchSort::SearchSort(UiWindow *parent, const SearchSetInfo &set)
    : ABaseDialog(parent, "SearchSort", kTemplate), set_(set) {
    // The codes of the set's base: the filter is the base code.
    for (int combo : {int(kFirst), int(kSecond)})
        Controls().AddExpandCombo(combo, set_.library, "SEARCH-SORT-CODES", set_.base, 1, 2);
    Controls().AddStatic(kFirstLabel, 0);
    Controls().AddStatic(kSecondLabel, 0);
    Controls().AddGroup(kGroup);
    Controls().AddRadio(kAscending);
    Controls().AddRadio(kDescending);
    for (int b : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(b);
}

bool SearchSort::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    if (set_.library[0] == '\0') {
        // No set to sort: the dialog ends at once (the cancel is posted, as the modal loop
        // starts after the set-up).
        if (UiApp *app = CurrentUi()) app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        return true;
    }
    SearchSortChoice remembered = ReadSearchSort(set_.base);
    if (AExpand_Combo *first = GetExpandCombo(kFirst)) first->SelectCode(remembered.first);
    if (AExpand_Combo *second = GetExpandCombo(kSecond)) second->SelectCode(remembered.second);
    if (UiWindow *a = Item(kAscending)) a->SetCheck(remembered.order == 'A');
    if (UiWindow *d = Item(kDescending)) d->SetCheck(remembered.order != 'A');
    UpdateOk();
    return true;
}

void SearchSort::UpdateOk() {
    bool any = false;
    for (int combo : {int(kFirst), int(kSecond)})
        if (UiWindow *c = Item(combo); c && c->Selection() > 0) any = true;
    if (UiWindow *ok = Item(IDOK)) ok->Enable(any);
}

bool SearchSort::OnCommand(int id, int code) {
    if ((id == kFirst || id == kSecond) && code == UI_CBN_SELCHANGE) {
        UpdateOk();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void SearchSort::OnOK() {
    UiWindow *ok = Item(IDOK);
    if (!ok || !ok->Enabled() || !ok->Visible()) return;
    SearchSortChoice choice;
    if (AExpand_Combo *first = GetExpandCombo(kFirst)) first->GetSelectedText(&choice.first);
    if (AExpand_Combo *second = GetExpandCombo(kSecond)) second->GetSelectedText(&choice.second);
    choice.order = IsChecked(*this, kAscending) ? 'A' : 'D';
    RequestResult out = SortSearchSet(set_, choice);
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

// ---- SearchBrwExpand ----

SearchBrwExpand::SearchBrwExpand(UiWindow *parent, const std::string &library, const std::string &base,
                                 int32_t heading, int32_t *chosen, int *status)
    : ABaseDialog(parent, "SearchBrwExpand", kTemplate), chosen_(chosen) {
    if (status) *status = 0;
    RequestC1004 &expand = *RequestC1004::Instance();
    RequestResult out;
    ServerWaitScope wait;
    expand.Send(out, library, base, heading);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(parent, out);
        if (status) *status = out.error_code;
        return;
    }
    for (int32_t i = 0; i < expand.LineCount(); ++i) lines_.emplace_back(expand.Line(i));
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
}

bool SearchBrwExpand::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    if (AListBox *list = GetAListBox(kList)) {
        list->CreateCaption();  // made once; the reply's first line heads the list
        if (!lines_.empty()) list->SetCaptionLine(lines_[0]);
        for (size_t i = 1; i < lines_.size(); ++i) list->AddLine(lines_[i]);
        if (list->Count() > 0) list->SetSelection(0);
    }
    return true;
}

bool SearchBrwExpand::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void SearchBrwExpand::OnOK() {
    AListBox *list = GetAListBox(kList);
    if (!list || list->Selection() < 0) return;
    std::string key;
    list->GetLineKey(&key, list->Selection());
    if (key.size() > 9) key.resize(9);
    if (chosen_) *chosen_ = FieldToInt(key.c_str(), int(key.size()));
    EndDialog(IDOK);
}
