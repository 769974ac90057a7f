#include "apps/registrar/items/hol_items_list.h"

#include <cstdlib>

#include "apps/registrar/items/hol_item_expand.h"
#include "apps/registrar/record/current_item.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/common_requests.h"
#include "client/text/messages.h"

namespace {

bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

// The item sequence in the first 6 characters of a line key.
int32_t keySequence(const std::string &key) {
    int32_t value = 0;
    for (size_t i = 0; i < key.size() && i < 6; ++i) {
        if (key[i] < '0' || key[i] > '9') break;
        value = value * 10 + (key[i] - '0');
    }
    return value;
}

} // namespace

HolItemsList::HolItemsList() : ABaseFormView("HolItemsList", kTemplate) {
    char value[21] = "";
    ReadProgramZadIviSetting(kSection, kSortKey, "ITEM", value, sizeof value, 0, false);
    sort_type_ = value;
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddCombo(kSortType);
    Controls().AddStatic(kSortLabel, 0);
    for (int id : {kNew, kDuplicate, kDelete})
        Controls().AddButton(id);
}

HolItemsList::~HolItemsList() { WriteProgramZadIviSetting(kSection, kSortKey, sort_type_.c_str()); }

void HolItemsList::OnInitialUpdate() {
    const bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    if (AListBox *list = GetAListBox(kList))
        list->SetLineSource(RequestC0215::Instance());
}

void HolItemsList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kNew, kDuplicate, kDelete})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kSortLabel, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSortType, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
}

bool HolItemsList::HasHolding() const { return current_ != nullptr && current_->HasHolding(); }

void HolItemsList::Refresh() {
    EnableForm(1);
    if (!HasHolding()) {
        Clear();
        return;
    }
    LoadSortTypes();
    if (QueryItems(current_->HoldingSequence()) == 0)
        ShowItems();
}

void HolItemsList::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    if (VembaComboBox *combo = GetComboBox(kSortType)) combo->ClearEntries();
    EnableForm(0);
    if (form_ != nullptr)
        form_->Clear();
}

void HolItemsList::LoadSortTypes() {
    RequestC0104 &table = *RequestC0104::Instance();
    RequestResult out;
    ServerWaitScope wait;
    table.ClearTextRows();
    table.ListTexts(out, current_ != nullptr ? current_->HoldingLibrary() : "", kSortTable, "", true);
    wait.End();
    // A failure is not reported: the combo stays empty, and the sort type stays the user's
    // (a table that could not be read says nothing of its codes).
    const std::vector<RequestC0104::TextRow> none;
    const auto &rows = out.error_code == 0 ? table.TextRows() : none;
    bool found = false;
    for (const auto &row : rows)
        if (row.code == sort_type_) found = true;
    if (!found && out.error_code == 0)
        sort_type_ = rows.empty() ? std::string() : rows.front().code.substr(0, 20);
    VembaComboBox *combo = GetComboBox(kSortType);
    if (combo == nullptr)
        return;
    combo->ClearEntries();
    for (const auto &row : rows)
        combo->AddEntry(row.description, row.code, nullptr, 0);
    if (!rows.empty())
        combo->SelectByText(sort_type_);
}

int HolItemsList::QueryItems(int32_t item_sequence) {
    RequestC0215 &items = *RequestC0215::Instance();
    items.SetParams(current_ != nullptr ? current_->HoldingLibrary() : "", sort_type_,
                    current_ != nullptr ? current_->HoldingRecordNumber() : 0, item_sequence);
    RequestResult out;
    ServerWaitScope wait;
    items.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return out.error_code;
    }
    return 0;
}

void HolItemsList::ShowItems() {
    AListBox *list = GetAListBox(kList);
    if (list == nullptr)
        return;
    RequestC0215 &items = *RequestC0215::Instance();
    list->ClearLines();
    list->SetLineSource(&items);
    list->FillEmptyLines(items.second_count);
    if (items.first_line != nullptr && *items.first_line != '\0')
        list->SetCaptionLine(items.first_line);
    const int line = items.current_line - 1;
    if (line >= 0 && line < list->Count())
        list->SetSelection(line);
    OnSelection();
}

void HolItemsList::OnSelection() {
    AListBox *list = GetAListBox(kList);
    const int line = list != nullptr ? list->Selection() : -1;
    if (line < 0) {
        selected_ = 0;
    } else if (list->IsEmptyLine(line)) {
        // Not fetched yet: the form keeps what it shows until the line comes in.
        selected_ = 0;
        if (current_ != nullptr) current_->SetHoldingSequence(0);
        return;
    } else {
        std::string key;
        list->GetLineKey(&key, line);
        selected_ = keySequence(key);
    }
    if (current_ != nullptr) current_->SetHoldingSequence(selected_);
    const bool any = list != nullptr && list->Count() > 0;
    if (UiWindow *b = Item(kNew)) b->Enable(true);
    for (int id : {kDuplicate, kDelete})
        if (UiWindow *b = Item(id)) b->Enable(any);
    if (form_ != nullptr)
        form_->ShowItem(selected_);
}

void HolItemsList::ReloadAfterSave(int32_t item_sequence) {
    UiApp *app = CurrentUi();
    if (auto *frame = app != nullptr ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(false, 1);
    EnableForm(1);
    if (item_sequence == 0) {
        if (AListBox *list = GetAListBox(kList); app != nullptr && list != nullptr) app->SetFocus(list);
        OnSelection();
        return;
    }
    if (QueryItems(item_sequence) == 0)
        ShowItems();
}

void HolItemsList::OnSortChanged() {
    if (!HasHolding())
        return;
    if (VembaComboBox *combo = GetComboBox(kSortType)) {
        std::string code;
        combo->GetSelectedText(&code);
        sort_type_ = code.substr(0, 20);
    }
    if (QueryItems(current_->HoldingSequence()) == 0)
        ShowItems();
}

void HolItemsList::OnNew() {
    if (!usable(Item(kNew)) || form_ == nullptr)
        return;
    if (form_->NewItem() == 1)
        EnableForm(0);
}

void HolItemsList::OnDuplicate() {
    if (!usable(Item(kDuplicate)) || form_ == nullptr)
        return;
    if (form_->DuplicateItem(selected_) == 1)
        EnableForm(0);
}

void HolItemsList::OnDelete() {
    if (!usable(Item(kDelete)) || !HasHolding())
        return;
    if (ShowMessage(this, "DeleteItemConfirmation", "") == 2)
        return;
    const int32_t sequence = current_->HoldingSequence();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0216::Instance()->Delete(out, current_->HoldingLibrary(), current_->HoldingRecordNumber(), sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (QueryItems(sequence) == 0)
        ShowItems();
}

bool HolItemsList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelection();
        return true;
    }
    if (id == kList && code == UI_LBN_DBLCLK)
        return true;
    if (id == kSortType && code == UI_CBN_SELCHANGE) {
        OnSortChanged();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew: OnNew(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
