#include "client/shared/bind_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/shared/global_changes.h"
#include "client/shared/item_expand.h"
#include "client/shared/item_print_requests.h"
#include "client/shared/item_requests.h"
#include "client/text/messages.h"
#include "client/ui/menu.h"

namespace {

PrintUtility *volumePrint = nullptr;

bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

void showResult(UiWindow *window, const RequestResult &r) {
    LastRequestResult = r;
    RequestErrorFields f;
    f.error_code = r.error_code;
    f.error_control_id = r.error_control_id;
    f.error_alpha = std::string(r.error_alpha, ::strnlen(r.error_alpha, sizeof r.error_alpha));
    f.error_text = std::string(r.error_text, ::strnlen(r.error_text, sizeof r.error_text));
    ShowRequestError(window, f, true);
}

int32_t digits(const std::string &key, size_t at, size_t n) {
    return key.size() >= at + n ? static_cast<int32_t>(std::strtol(key.substr(at, n).c_str(), nullptr, 10)) : 0;
}

} // namespace

// ---- The binding list ----

int32_t BindListDlg::ItemOf(const std::string &key) { return digits(key, 0, 6); }
int32_t BindListDlg::SortOf(const std::string &key) { return digits(key, 7, 4); }

BindListDlg::BindListDlg(UiWindow *parent, const std::string &library, int32_t document, int32_t item,
                         int *failure)
    : ABaseDialog(parent, "BindList", kTemplate), library_(library.substr(0, 5)), document_(document),
      item_(item) {
    *failure = 0;
    RequestC0901 &items = *RequestC0901::Instance();
    items.SetParams(library_, "BIND", "ITEM-BIND", document_, item_);
    RequestResult out;
    BeginServerWait();
    items.ClearParams(out, 0, 0);
    EndServerWait();
    if (out.error_code != 0) {
        showResult(parent, out);
        *failure = out.error_code;
        return;
    }
    auto left = std::make_unique<AListBox>(this, kItems);
    left->SetLineSource(&items);
    AddControl(kItems, std::move(left), BDLG_ALISTBOX);
    AddControl(kBindList, std::make_unique<AListBox>(this, kBindList), BDLG_ALISTBOX);
    Controls().AddBitmapButton(kAdd, 516);
    Controls().AddBitmapButton(kRemove, 512);
    for (int id : {kBind, kGlobalChanges, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    made_ = true;
}

bool BindListDlg::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kItems, 15);
    r.AddToResizer(this, kBindList, 14);
    for (int id : {kAdd, kRemove, kBind, kGlobalChanges})
        r.AddToResizer(this, id, 6);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, 10);
    bool answer = ABaseDialog::OnInitDialog();
    RequestC0901 &items = *RequestC0901::Instance();
    AListBox *left = GetAListBox(kItems), *right = GetAListBox(kBindList);
    if (left != nullptr) {
        left->ClearLines();
        left->FillEmptyLines(items.Total());
        for (int i = 0; i < items.line_count && i < left->Count(); ++i)
            if (items.lines[i] != nullptr && *items.lines[i] != 0) {
                left->DeleteLine(i);
                left->InsertLine(items.lines[i], i);
            }
    }
    if (*items.Caption() != 0)
        for (AListBox *list : {left, right})
            if (list != nullptr) list->SetCaptionLine(items.Caption());
    const int line = items.LineNumber() - 1;
    if (left != nullptr && line >= 0 && line < left->Count())
        SetListBoxSelection(left, &line, 1, true);
    UpdateButtons();
    return answer;
}

std::vector<int> BindListDlg::Selected(int id) const {
    std::vector<int> out;
    auto *list = dynamic_cast<AListBox *>(Item(id));
    for (int i = 0; list != nullptr && i < list->Count() && int(out.size()) < kMostItems; ++i)
        if (list->IsSelected(i)) out.push_back(i);
    return out;
}

std::vector<int32_t> BindListDlg::Sequences(bool selected_only) const {
    std::vector<int32_t> out;
    auto *right = dynamic_cast<AListBox *>(Item(kBindList));
    for (int i = 0; right != nullptr && i < right->Count(); ++i) {
        if (selected_only && !right->IsSelected(i)) continue;
        std::string key;
        right->GetLineKey(&key, i);
        out.push_back(ItemOf(key));
    }
    return out;
}

void BindListDlg::UpdateButtons() {
    auto *left = dynamic_cast<AListBox *>(Item(kItems));
    auto *right = dynamic_cast<AListBox *>(Item(kBindList));
    const bool fromLeft = left != nullptr && left->Count() > 0 && !Selected(kItems).empty();
    const bool fromRight = right != nullptr && right->Count() > 0 && !Selected(kBindList).empty();
    if (UiWindow *b = Item(kAdd)) b->Enable(fromLeft);
    for (int id : {kRemove, kBind, kGlobalChanges})
        if (UiWindow *b = Item(id)) b->Enable(fromRight);
}

void BindListDlg::Add() {
    AListBox *left = GetAListBox(kItems), *right = GetAListBox(kBindList);
    if (left == nullptr || right == nullptr)
        return;
    std::vector<int> inserted;
    for (int index : Selected(kItems)) {
        if (left->IsEmptyLine(index)) left->FetchRowsAround(index);
        std::string text, key;
        left->GetLine(&text, index);
        left->GetLineKey(&key, index);
        const int32_t sort = SortOf(key);
        int at = right->Count();
        bool twice = false;
        for (int i = 0; i < right->Count(); ++i) {
            std::string other;
            right->GetLineKey(&other, i);
            if (other == key) {
                twice = true;
                break;
            }
            if (SortOf(other) > sort) {
                at = i;
                break;
            }
        }
        if (twice)
            continue;
        for (int &p : inserted)
            if (p >= at) ++p;
        if (right->InsertLine(text, at) >= 0) inserted.push_back(at);
    }
    // The lines just added are the ones selected.
    SetListBoxSelection(right, nullptr, -1, false);
    if (!inserted.empty())
        SetListBoxSelection(right, inserted.data(), int(inserted.size()), true);
    UpdateButtons();
}

void BindListDlg::Remove() {
    AListBox *right = GetAListBox(kBindList);
    std::vector<int> gone = Selected(kBindList);
    if (right == nullptr || gone.empty())
        return;
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        right->DeleteLine(*it);
    if (right->Count() > 0) {
        const int at = std::min(gone.front() > 0 ? gone.front() - 1 : 0, right->Count() - 1);
        SetListBoxSelection(right, &at, 1, true);
    }
    UpdateButtons();
}

void BindListDlg::OnOK() {
    if (!usable(Item(kBind)))
        return;
    std::vector<int32_t> items = Sequences(false);
    if (items.empty())
        return;
    if (int(items.size()) > kMostItems) {
        ShowMessage(this, "TooManyItems", "d", {kMostItems});
        return;
    }
    RequestResult out;
    BeginServerWait();
    RequestC0905::Instance()->Send(out, library_, document_, items.data(), int32_t(items.size()));
    EndServerWait();
    if (out.error_code != 0) {
        showResult(this, out);
        return;
    }
    if (RunItemBindDialog(this, library_, document_, items.front(), items.data(), int32_t(items.size())) == 1)
        EndDialog(IDOK);
}

void BindListDlg::OnGlobalChanges() {
    std::vector<int32_t> items = Sequences(true);
    if (items.empty())
        return;
    if (RunGlobalChangesDialog(this, library_, document_, items.size() == 1 ? items.front() : 0, items.data(),
                               int32_t(items.size())) != 1)
        return;
    if (AListBox *right = GetAListBox(kBindList)) right->ClearLines();
    RequestC0901 &lines = *RequestC0901::Instance();
    lines.SetParams(library_, "BIND", "ITEM-BIND", document_, items.front());
    RequestResult out;
    BeginServerWait();
    lines.ClearParams(out, 0, 0);
    EndServerWait();
    if (out.error_code != 0) {
        showResult(this, out);
        return;
    }
    if (AListBox *left = GetAListBox(kItems)) {
        left->ClearLines();
        left->FillEmptyLines(lines.Total());
    }
    UpdateButtons();
}

bool BindListDlg::OnCommand(int id, int code) {
    if ((id == kItems || id == kBindList) && code == UI_LBN_SELCHANGE) {
        UpdateButtons();
        return true;
    }
    if (id == kItems && code == UI_LBN_DBLCLK) {
        Add();
        return true;
    }
    if (id == kBindList && code == UI_LBN_DBLCLK) {
        Remove();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        if (id == kAdd) {
            if (usable(Item(kAdd))) Add();
            return true;
        }
        if (id == kRemove) {
            if (usable(Item(kRemove))) Remove();
            return true;
        }
        if (id == kGlobalChanges) {
            if (usable(Item(kGlobalChanges))) OnGlobalChanges();
            return true;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

int RunBindListDialog(UiWindow *parent, const std::string &library, int32_t document, int32_t item) {
    int failure = 0;
    BindListDlg dialog(parent, library, document, item, &failure);
    if (failure != 0)
        return -1;
    return dialog.DoModal(parent);
}

// ---- The completed volumes ----

void SetCompletedVolPrintUtility(PrintUtility *print) { volumePrint = print; }

CompletedVolDlg::CompletedVolDlg(UiWindow *parent, const std::string &library, int32_t document)
    : AScreenDialog(parent, "CompletedVol", 0, kTemplate), library_(library.substr(0, 5)), document_(document) {
    char number[16];
    std::snprintf(number, sizeof number, "%09d", document_);
    Controls().AddExpandEdit(kSubLibrary, library_.c_str(), 5, kExpandTemplateM, "SUB-LIBRARY", library_.c_str(), 1);
    Controls().AddExpandEdit(kCopy, library_.c_str(), 5, kExpandTemplateM, "Z16-COPY-SEQUENCE", number, 0);
    for (int id : {7036, 7035})
        Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

void CompletedVolDlg::OnOK() {
    const std::string sub = Item(kSubLibrary) != nullptr ? Item(kSubLibrary)->Text().substr(0, 5) : "";
    const std::string copy = Item(kCopy) != nullptr ? Item(kCopy)->Text().substr(0, 5) : "";
    if (volumePrint == nullptr) {
        // Server would write a printout that nobody fetches.
        std::fprintf(stderr, "completed volumes: no print utility, the printout is not asked for\n");
        return;
    }
    volumePrint->SelectPrintoutParams("CompletedVolumsPrint");
    RequestC0108 &print = *RequestC0108::Instance();
    RequestResult out;
    BeginServerWait();
    print.Print(out, library_, document_, sub, int32_t(std::strtol(copy.c_str(), nullptr, 10)), volumePrint->Selection());
    EndServerWait();
    if (out.error_code != 0) {
        showResult(this, out);
        return;
    }
    volumePrint->FetchAndPrint(library_, print.print_file_name, true);
    EndDialog(IDOK);
}

int RunCompletedVolDialog(UiWindow *parent, const std::string &library, int32_t document) {
    CompletedVolDlg dialog(parent, library, document);
    return dialog.DoModal(parent);
}
