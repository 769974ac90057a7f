// The vendor list and form (vendor_views.h).
#include "apps/purveyor/admin/vendor_views.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "apps/purveyor/admin/view_support.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/dialog_text.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/requests/common_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

using dialogtext::Get;
using dialogtext::Put;

namespace {

using admin_views::usable;
using admin_views::library;
using admin_views::activatePaneRow;
using admin_views::focus;
using admin_views::enable;
using admin_views::show;
using admin_views::trimmed;
using admin_views::cut;
using admin_views::commonZadIvi;

// Lists the vendors of the current library with filters, paging and a second list of sub-library
// records, and edits the chosen one in a tabbed form. The list view turns a selection into a key
// and hands it to the form; after a save the form calls Reselect so that the list catches up. Both
// views work on shared request objects, and the C0114 record is the form's data store: LoadRecord
// fills it, ShowRecord copies it to the controls, and ReadForm copies the controls back before a
// save.
constexpr int kFieldError = 20;
constexpr const char *kFilterSection = "VendorsFilter";
// C0145's key type selector of a vendor's order units ("Z70").
constexpr int kOrderUnitKind = 2;

// The key of a sub-library list line: its code, without trailing blanks.
std::string subLibraryKey(AListBox *list, int index) {
    std::string key;
    if (list && index >= 0 && index < list->Count()) list->GetLineKey(&key, index);
    return trimmed(key);
}

// The vendor of a vendor list line; an empty key outside the lines.
purveyor::VendorKey lineVendor(AListBox *list, int index) {
    std::string line;
    if (!list || index < 0 || index >= list->Count()) return {};
    list->GetLine(&line, index);
    return purveyor::VendorKey::FromLine(line);
}

}  // namespace

// ---- The list ----

Vendors::Vendors() : ABaseFormView("Vendors", kTemplate) {
    // Acquisitions vendors: kind letter "A" in both requests.
    RequestC0113::Instance()->SetVendorType('A');
    RequestC0114::Instance()->SetVendorType('A');
    // The saved filters are read under the same section and names that RunList writes, and 5, 3
    // and 200 are the widths it cuts them to.
    subLibrary_ = commonZadIvi(kFilterSection, "SubLibrary", 5);
    currency_ = commonZadIvi(kFilterSection, "Currency", 3);
    status_ = commonZadIvi(kFilterSection, "Status", 200);
    AddScreenTabCtrl(kTabs, 1);
    ControlTable &c = Controls();
    c.AddGroup(kGroup);
    c.AddStatic(kModeLabel, 0);
    c.AddExpandCombo(kMode, "", "PURVEYOR-VENDOR-SEARCH-MODE", nullptr, 1, 0);
    c.AddReturnEdit(kText, 200);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    AddControl(kSubList, std::make_unique<AListBox>(this, kSubList), BDLG_ALISTBOX);
    for (int id : {kNew, kDuplicate, kDelete, kAddress, kSubAdd, kSubDelete, kGo, kClear}) c.AddButton(id);
    c.AddStatic(kSubLabel, 0);
    c.AddExpandEdit(kSubFilter, "", 5, kExpandTemplateS, "ORDER-UNIT", nullptr, 1);
    c.AddExpandEdit(kCurrencyFilter, "", 3, kExpandTemplateS, "Z82-CURRENCY-NAME", nullptr, 1);
    c.AddStatic(kCurrencyLabel, 0);
    c.AddExpandListCtrl(kStatus, "", "VENDOR_STATUS", nullptr, 0, 0);
}

AListBox *Vendors::List() { return GetAListBox(kList); }
AListBox *Vendors::SubList() { return GetAListBox(kSubList); }

// The answer comes from the shared C0113 request, not from a member of this view, so it can differ
// after another List call. Ask again after a load instead of keeping it.
bool Vendors::SubLibraryRecords() const { return RequestC0113::Instance()->First(); }

// The link runs both ways: this view drives the form through form_, and the form calls back
// through the pointer given here. Uses of form_ in this view test it for null, so the list also
// works without a form.
void Vendors::SetLowerView(UiWindow *view) {
    SetExpandView(dynamic_cast<VendorsExpand *>(view));
    if (form_) form_->SetListView(this);
}

void Vendors::OnInitialUpdate() {
    // The state is taken before the base call, so that a repeated initial update can be told apart
    // and skips the one-time clearing below.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (AListBox *list : {List(), SubList()})
        if (list) list->ClearLines();
    ShowSubLibraries();
}

void Vendors::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the list: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    // The upper list is tied to top and bottom and takes up added height; the sub-library list and
    // its buttons are tied to the bottom only and move with that edge.
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kDuplicate, kDelete, kAddress}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kSubDelete, kSubAdd}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (int id : {kGroup, kModeLabel, kMode, kText, kSubLabel, kSubFilter, kCurrencyLabel, kCurrencyFilter, kStatus,
                   kGo, kClear})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, kSubList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
}

void Vendors::Refresh() {
    EnableForm(1);
    SetOverviewText("", nullptr, 1);
    const std::string lib = library();
    if (lib.empty()) {
        ClearAll();
        return;
    }
    // loaded_ names the library whose vendors are shown, so a repeated Refresh for the same
    // library sends nothing. ClearAll empties it, after which the next Refresh with a library
    // loads again.
    if (lib == loaded_) return;
    if (AExpand_Combo *combo = GetExpandCombo(kMode)) {
        combo->SetSource(nullptr, lib.c_str());
        // A combo without a selection takes its first item, which gives SearchMode a code to read.
        if (combo->Selection() < 0 && !combo->Items().empty()) combo->SetSelection(0);
    }
    if (auto *sub = dynamic_cast<AExpandEdit *>(GetControl(kSubFilter, BDLG_NONE))) sub->SetExpandTexts(nullptr, lib.c_str());
    RequestC0113 &request = *RequestC0113::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.List(out, lib, "", 1);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearAll();
        EnableForm(1);
    }
    // The filters go onto the request before LoadList, which itself passes only the library, the
    // text and the mode.
    request.SetSubLibraryFilter(subLibrary_);
    request.SetCurrencyFilter(currency_);
    request.SetStatusFilter(status_);
    LoadList();
    OnSelChange();
    loaded_ = lib;
    // Comes after the load, because the reply decides whether the sub-library controls are shown.
    ShowSubLibraries();
}

void Vendors::ShowSubLibraries() {
    bool on = SubLibraryRecords();
    for (int id : {kSubList, kSubAdd, kSubDelete}) show(Item(id), on);
}

void Vendors::ClearAll() {
    for (AListBox *list : {List(), SubList()})
        if (list) list->ClearLines();
    key_ = purveyor::VendorKey{};
    loaded_.clear();
    EnableForm(0);
    if (form_) form_->ClearForm();
}

// Codes outside 1 to 4 fall back to 1: "3" gives 3, while "", "x" and "7" give 1. The continuation
// modes 5 and 6 are thus never returned here; NextPage builds them itself.
int Vendors::SearchMode() {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(kMode)) combo->GetSelectedText(&code);
    int mode = std::atoi(trimmed(code).c_str());
    return mode >= 1 && mode <= 4 ? mode : 1;
}

// Fills the list and selects its first line, but leaves key_ and the form alone; callers run
// OnSelChange afterwards to bring those into step. If the request fails, the old lines stay.
void Vendors::LoadList() {
    std::string text;
    if (UiWindow *w = Item(kText)) text = cut(w->Text(), 200);
    RequestC0113 &request = *RequestC0113::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.List(out, library(), text, SearchMode());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Reset for a new result, so that the more-hits message can appear once for it too.
    moreHitsShown_ = false;
    AListBox *list = List();
    if (!list) return;
    list->ClearLines();
    // Row 0 of a reply is the caption and the hits start at row 1, so a reply of a single row
    // gives a caption over an empty list.
    for (int32_t i = 0; i < request.RowCount(); ++i) {
        if (i == 0) list->SetCaptionLine(request.Row(0));
        else list->AddLine(request.Row(i));
    }
    SetListState();
}

void Vendors::SetListState() {
    AListBox *list = List();
    if (!list) return;
    // An empty list is disabled together with Duplicate and Delete, which need a vendor to work
    // on.
    bool lines = list->Count() > 0;
    if (lines) list->SetSelection(0);
    enable(list, lines);
    enable(Item(kDuplicate), lines);
    enable(Item(kDelete), lines);
    list->SetBlockedNavKeys(RequestC0113::Instance()->More() ? 3 : 4);
}

void Vendors::NextPage() {
    AListBox *list = List();
    if (!list) return;
    // Paging notices are off while lines are added, so that the adding cannot start NextPage
    // again. The code below has no early return, because the last line must turn them on again.
    list->SetPagingNotify(false);
    RequestC0113 &request = *RequestC0113::Instance();
    int mode = SearchMode();
    if (request.More() && list->Count() > 0) {
        // Server is asked to go on from the last line shown: a code search (1) sends that line's
        // code with mode 5, a name search (2) sends its name with mode 6.
        if (mode == 1 || mode == 2) {
            purveyor::VendorKey last = lineVendor(list, list->Count() - 1);
            // Server continues the name order through its name index: the name goes on.
            RequestResult out;
            ServerWaitScope wait;
            request.List(out, library(), mode == 2 ? last.name : last.code, mode + 4);
            wait.End();
            if (out.error_code != 0) {
                KeepAndShowRequestResult(this, out);
            } else {
                // Starts at 1, since the caption row came with the first page. The blocked keys
                // are then set anew, because this page may have been the last.
                for (int32_t i = 1; i < request.RowCount(); ++i) list->AddLine(request.Row(i));
                list->SetBlockedNavKeys(request.More() ? 3 : 4);
            }
        } else if (!moreHitsShown_) {
            // A keyword or single-vendor search has no continuation: the user narrows it.
            moreHitsShown_ = true;
            ShowMessage(this, "VendorListMoreHits", "");
        }
    }
    list->SetPagingNotify(true);
}

// Takes the filters from the controls, cuts them, saves them and puts them on the request before
// loading. Since saving comes before the search, the filters are kept for the next view even if
// the search fails.
void Vendors::RunList() {
    auto *sub = Item(kSubFilter);
    auto *currency = Item(kCurrencyFilter);
    subLibrary_ = cut(sub ? sub->Text() : "", 5);
    currency_ = cut(currency ? currency->Text() : "", 3);
    // Cleared first, so that codes from an earlier run do not survive when the control is missing.
    status_.clear();
    if (AExp_ListCtrl *codes = GetExpandListCtrl(kStatus)) codes->GetSelectedCodes(&status_);
    status_ = cut(status_, 200);
    WriteCommonZadIviSetting(kFilterSection, "SubLibrary", subLibrary_.c_str());
    WriteCommonZadIviSetting(kFilterSection, "Currency", currency_.c_str());
    WriteCommonZadIviSetting(kFilterSection, "Status", status_.c_str());
    RequestC0113 &request = *RequestC0113::Instance();
    request.SetSubLibraryFilter(subLibrary_);
    request.SetCurrencyFilter(currency_);
    request.SetStatusFilter(status_);
    LoadList();
    OnSelChange();
}

// Empties the three filters and reloads at once, which also saves them as empty. The search text
// and mode stay as they are.
void Vendors::OnClear() {
    for (int id : {kSubFilter, kCurrencyFilter})
        if (UiWindow *w = Item(id)) w->SetText("");
    if (AExp_ListCtrl *codes = GetExpandListCtrl(kStatus)) codes->SetSelectedCodes("");
    RunList();
}

void Vendors::OnSearchModeChanged() {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(kMode)) combo->GetSelectedText(&code);
    // An empty code counts as a list with filters below, in line with SearchMode, which reads it
    // as 1.
    code = trimmed(code);
    // Server applies the filters to the code and name lists only.
    bool filters = code != "3" && code != "4";
    for (int id : {kSubFilter, kCurrencyFilter, kSubLabel, kCurrencyLabel, kStatus, kClear}) enable(Item(id), filters);
    if (filters) enable(Item(kGo), true);
}

// With sub-library records the form is filled at the end of a chain: LoadSubLibraries selects a
// line and OnSubLibrarySelChange calls SetRecord, so calling it here as well would load the record
// twice. Without such records the key goes straight to the form. No selection gives an empty key,
// on which the form clears itself.
void Vendors::OnSelChange() {
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    key_ = lineVendor(list, selected);
    UpdateButtons();
    if (SubLibraryRecords()) {
        LoadSubLibraries();
        return;
    }
    if (form_) form_->SetRecord(key_);
}

void Vendors::UpdateButtons() {
    bool lines = List() && List()->Count() > 0;
    enable(Item(kDuplicate), lines);
    enable(Item(kDelete), lines);
}

void Vendors::LoadSubLibraries() {
    AListBox *list = SubList();
    const std::string lib = library();
    if (lib.empty()) {
        if (list) list->ClearLines();
    } else {
        RequestC0166 &request = *RequestC0166::Instance();
        RequestResult out;
        ServerWaitScope wait;
        request.Send(out, lib, key_.code);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        if (list) {
            list->ClearLines();
            for (int32_t i = 0; i < request.RowCount(); ++i) {
                if (i == 0) list->SetCaptionLine(request.Row(0));
                else list->AddLine(request.Row(i));
            }
            // The line to select is that of key_.subLibrary, or the library's own line when the
            // main record is meant. If it is not found, the first line is taken. With the lines
            // MAIN1, SUB1 and SUB2 and SUB2 wanted, chosen goes from 0 to 2.
            const std::string wanted = key_.subLibrary.empty() ? lib : key_.subLibrary;
            int chosen = list->Count() > 0 ? 0 : -1;
            for (int i = 0; i < list->Count(); ++i)
                if (subLibraryKey(list, i) == wanted) {
                    chosen = i;
                    break;
                }
            if (chosen >= 0) list->SetSelection(chosen);
        }
    }
    OnSubLibrarySelChange();
}

void Vendors::OnSubLibrarySelChange() {
    AListBox *list = SubList();
    int selected = list ? list->Selection() : -1;
    bool chosen = list && selected >= 0 && selected < list->Count();
    std::string key = chosen ? subLibraryKey(list, selected) : "";
    // The library's own line is the vendor's main record.
    bool main = !chosen || key == library();
    // In library MAIN1, the line MAIN1 gives an empty sub-library, which stands for the main
    // record, and disables deletion. The line SUB1 gives "SUB1" and enables it. With no line
    // chosen the main record is used too.
    key_.subLibrary = main ? "" : cut(key, 5);
    enable(Item(kSubDelete), !main);
    if (form_) form_->SetRecord(key_);
}

void Vendors::OnNew() {
    // The list view is disabled only once the form answers 1, meaning that the new record is
    // ready. Reselect enables the view again after the form has saved or cancelled; a failed start
    // leaves it usable.
    if (form_ && form_->StartNew() == 1) EnableForm(0);
}

void Vendors::OnDuplicate() {
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    if (!list || selected < 0 || selected >= list->Count()) return;
    // The key of a list line has no sub-library, so a duplicate starts from the vendor's main
    // record even while a sub-library line is selected.
    key_ = lineVendor(list, selected);
    if (form_ && form_->StartDuplicate(key_) == 1) EnableForm(0);
}

void Vendors::OnDelete() {
    if (!usable(Item(kDelete))) return;
    if (ShowMessage(this, "DeleteVendorConfirm", "") == 2) return;
    RequestResult out;
    ServerWaitScope wait;
    // The empty sub-library addresses the vendor itself; OnSubLibraryDelete passes a code in the
    // same place.
    RequestC0114::Instance()->Delete(out, library(), key_.code, "");
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The search text is emptied so that the reload does not look for the vendor that was just
    // deleted.
    if (auto *text = dynamic_cast<VembaEdit *>(GetControl(kText, BDLG_NONE))) text->SetText("");
    LoadList();
    OnSelChange();
}

void Vendors::OnAddress() {
    if (key_.code.empty()) return;
    ShowVendorAddressForm(this, library(), key_.code);
}

void Vendors::OnSubLibraryAdd() {
    if (!usable(Item(kSubAdd))) return;
    // The dialog writes its buffers while the user picks: only an OK hands the unit on.
    char unit[6] = "", permission[2] = "N";
    OrderUnitSelection pick(this, library(), unit, permission);
    if (pick.DoModal(this) != IDOK) return;
    // The vendor code stays and only the sub-library changes. If the user cancels the new record,
    // Reselect sets key_ again from the selected line.
    key_.subLibrary = trimmed(unit);
    if (form_ && form_->StartNewSubLibrary(key_) == 1) EnableForm(0);
}

void Vendors::OnSubLibraryDelete() {
    if (!usable(Item(kSubDelete))) return;
    if (ShowMessage(this, "DeleteSubLibraryConfirm", "") == 2) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0114::Instance()->Delete(out, library(), key_.code, key_.subLibrary);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // With no sub-library in the key, LoadSubLibraries looks for the library's own line, which
    // brings the main record back into the form.
    key_.subLibrary.clear();
    LoadSubLibraries();
}

// The text picks one of three ways back from the form. Null, after a cancelled new record, shows
// the selected line again. A code, after a new vendor, searches for that vendor. An empty text,
// after other saves, reads just the selected line again, so the list keeps its length and
// position.
void Vendors::Reselect(const char *text, const char *mode) {
    activatePaneRow(0);
    EnableForm(1);
    if (!text) {
        focus(List());
        if (SubLibraryRecords()) OnSubLibrarySelChange();
        else OnSelChange();
        return;
    }
    if (*text) {
        // The mode is set before RunList, which reads it from the combo; OnSearchModeChanged
        // brings the filter controls into line with it.
        if (AExpand_Combo *combo = GetExpandCombo(kMode)) combo->SelectCode(mode ? mode : "1");
        OnSearchModeChanged();
        if (auto *edit = dynamic_cast<VembaEdit *>(GetControl(kText, BDLG_NONE))) edit->SetText(text);
        else if (UiWindow *w = Item(kText)) w->SetText(text);
        RunList();
        return;
    }
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    if (!list || selected < 0 || selected >= list->Count()) return;
    RequestC0113 &request = *RequestC0113::Instance();
    // Taken before the List call below, which can change the answer. The sub-library list is
    // loaded again if there were such records either before or after the call.
    const bool subLibraries = request.First();
    RequestResult out;
    ServerWaitScope wait;
    request.List(out, library(), key_.code, 4);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // More than one row means a hit after the caption. Without a hit the old line stays; otherwise
    // the new line goes in at the same index and is selected again.
    if (request.RowCount() > 1) {
        list->DeleteLine(selected);
        list->InsertLine(request.Row(1), selected);
        list->SetSelection(selected);
    }
    // LoadSubLibraries keeps key_.subLibrary and so returns to the record just saved. OnSelChange
    // builds the key anew from the vendor line and would fall back to the main record.
    if (subLibraries || request.First()) LoadSubLibraries();
    else OnSelChange();
}

bool Vendors::OnCommand(int id, int code) {
    // Return in the search text starts the same search as the Go button.
    if (id == kText && code == kNotifyEditReturn) {
        RunList();
        return true;
    }
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kList && code == kNotifyNextPage) {
        NextPage();
        return true;
    }
    if (id == kSubList && code == UI_LBN_SELCHANGE) {
        OnSubLibrarySelChange();
        return true;
    }
    if (id == kMode && (code == UI_CBN_SELCHANGE || code == kMsgControlChanged)) {
        OnSearchModeChanged();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kGo: RunList(); return true;
        case kClear: OnClear(); return true;
        case kNew: OnNew(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        case kAddress: OnAddress(); return true;
        case kSubAdd: OnSubLibraryAdd(); return true;
        case kSubDelete: OnSubLibraryDelete(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The form ----

namespace {

// One row serves several steps: the constructor creates the edit and its label, OnInitialUpdate
// assigns both to a screen, OnFormInitialized sets the slot number, and LoadRecord unlocks the
// field. Controls without a row, such as kTermsPercent, need each of these steps written out.
// Loading and saving the value is not driven by this table: a new field also needs its lines in
// ShowRecord and ReadForm.
struct FieldEdit {
    int id;
    int width;
    const char *table;  // null: a plain edit
    int position;       // -1: none
    int screen;
};

// The widths count characters, while the sizes in ReadForm also count the closing zero: a contact
// has 200 here and 201 there. Change both together.
const FieldEdit kFields[] = {
    {VendorsExpand::kCataloger, 10, nullptr, -1, 0},
    {VendorsExpand::kCode, 20, nullptr, 32, 0},
    {VendorsExpand::kAddCode, 20, nullptr, 30, 0},
    {VendorsExpand::kName, 150, nullptr, 29, 0},
    {VendorsExpand::kStatus, 2, "VENDOR-STATUS", 28, 0},
    {VendorsExpand::kLanguage, 3, "LANG", 2, 0},
    {VendorsExpand::kCountry, 10, nullptr, -1, 0},
    {VendorsExpand::kMaterial, 20, nullptr, -1, 0},
    {VendorsExpand::kNote, 200, nullptr, -1, 0},
    {VendorsExpand::kAccountM, 15, nullptr, -1, 1},
    {VendorsExpand::kAccountS, 15, nullptr, -1, 1},
    {VendorsExpand::kAccount, 50, nullptr, -1, 1},
    {VendorsExpand::kCurrencies[0], 3, "Z82-CURRENCY-NAME", 3, 1},
    {VendorsExpand::kCurrencies[1], 3, "Z82-CURRENCY-NAME", 4, 1},
    {VendorsExpand::kCurrencies[2], 3, "Z82-CURRENCY-NAME", 5, 1},
    {VendorsExpand::kCurrencies[3], 3, "Z82-CURRENCY-NAME", 6, 1},
    {VendorsExpand::kTermsSign, 1, nullptr, 7, 1},
    {VendorsExpand::kDefaultDelivery, 2, "PURVEYOR_ORDER_DELIVERY", 20, 1},
    {VendorsExpand::kLeFormat, 2, "PURVEYOR_LETTER_TYPE", 21, 1},
    {VendorsExpand::kLeSend, 5, "PURVEYOR_SEND_METHOD", 24, 1},
    {VendorsExpand::kLiFormat, 2, "PURVEYOR_LETTER_TYPE", 22, 1},
    {VendorsExpand::kLiSend, 5, "PURVEYOR_SEND_METHOD", 25, 1},
    {VendorsExpand::kContacts[0], 200, nullptr, -1, 2},
    {VendorsExpand::kContacts[1], 200, nullptr, -1, 2},
    {VendorsExpand::kContacts[2], 200, nullptr, -1, 2},
    {VendorsExpand::kContacts[3], 200, nullptr, -1, 2},
    {VendorsExpand::kContacts[4], 200, nullptr, -1, 2},
    {VendorsExpand::kDeliveries[0], 2, "VENDOR-DELIVERY-TYPE", 15, 2},
    {VendorsExpand::kDeliveries[1], 2, "VENDOR-DELIVERY-TYPE", 16, 2},
    {VendorsExpand::kDeliveries[2], 2, "VENDOR-DELIVERY-TYPE", 17, 2},
    {VendorsExpand::kDeliveries[3], 2, "VENDOR-DELIVERY-TYPE", 18, 2},
    {VendorsExpand::kDeliveries[4], 2, "VENDOR-DELIVERY-TYPE", 19, 2},
    {VendorsExpand::kDelays[0], 3, nullptr, 9, 2},
    {VendorsExpand::kDelays[1], 3, nullptr, 10, 2},
    {VendorsExpand::kDelays[2], 3, nullptr, 11, 2},
    {VendorsExpand::kDelays[3], 3, nullptr, 12, 2},
    {VendorsExpand::kDelays[4], 3, nullptr, 13, 2},
};

// The groups of a sub-library record that its field-group flags (1st to 6th) make read-only.
const std::vector<std::vector<int>> &flagGroups() {
    using V = VendorsExpand;
    // Index 0 belongs to switch_1 and index 5 to switch_6. The fifth group is empty but must keep
    // its place, or the sixth flag would find no group. LoadRecord indexes 0 to 5, so six entries
    // are needed.
    static const std::vector<std::vector<int>> groups = {
        {V::kCountry, V::kMaterial, V::kStatus},
        {V::kContacts[0], V::kContacts[1], V::kContacts[2], V::kContacts[3], V::kContacts[4], V::kNote},
        {V::kTermsSign, V::kTermsPercent, V::kAccountM, V::kAccountS, V::kAccount},
        {V::kDefaultDelivery, V::kLeFormat, V::kLiFormat, V::kLeSend, V::kLiSend},
        {},
        {V::kDeliveries[0], V::kDeliveries[1], V::kDeliveries[2], V::kDeliveries[3], V::kDeliveries[4],
         V::kDelays[0], V::kDelays[1], V::kDelays[2], V::kDelays[3], V::kDelays[4]},
    };
    return groups;
}

// ReadForm turns this text back into a number with atol, so leading zeros or blanks do no harm on
// the way back.
std::string twoDigits(int32_t value) {
    char text[4] = "";
    LongToFieldTerminated(value, text, 2);
    return text;
}

}  // namespace

VendorsExpand::VendorsExpand() : ABaseFormView("VendorsExpand", kTemplate) {
    ControlTable &c = Controls();
    c.AddExpandListCtrl(kOrderUnits, "", "ORDER-UNIT", nullptr, 0, 0);
    AddScreenTabCtrl(kTabs, 4);
    c.AddDateDisplay(kOpenDate);
    c.AddDateDisplay(kUpdateDate);
    c.AddButton(kSubLib);
    for (const FieldEdit &f : kFields) {
        if (f.table) c.AddExpandEdit(f.id, "", f.width, kExpandTemplateS, f.table, nullptr, 1);
        else c.AddEdit(f.id, f.width);
    }
    c.AddExpandEdit(kLocateBase, "", 20, 1012, "LOCATE-BASE", nullptr, 1);
    c.AddFloatEdit(kTermsPercent, 3, 2);
    // A label's id is its field's id plus kLabelOffset, so ids in the dialog template must keep
    // that distance. kLocateBaseLabel has an id of its own.
    for (const FieldEdit &f : kFields) c.AddStatic(f.id + kLabelOffset, 0);
    for (int id : {kOpenDate, kUpdateDate, kTermsPercent}) c.AddStatic(id + kLabelOffset, 0);
    c.AddStatic(kLocateBaseLabel, 0);
    c.AddButton(kUpdate);
    c.AddButton(IDCANCEL);
    // The first argument is a screen number: 0 to 2 hold the record's fields and share the Update
    // button, while 3 holds the order units with a save button of its own. Cancel serves all four.
    for (int key : {0, 1, 2}) LinkControls(key, kUpdate, IDCANCEL);
    LinkControls(3, kSubLib, IDCANCEL);
    SetUpdateCaption(kUpdate);
}

void VendorsExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    ShowModeCaption(0, nullptr);
    for (const FieldEdit &f : kFields) {
        SetControlState(f.id, f.screen);
        SetControlState(f.id + kLabelOffset, f.screen);
    }
    for (int id : {kOpenDate, kUpdateDate}) {
        SetControlState(id, 0);
        SetControlState(id + kLabelOffset, 0);
    }
    SetControlState(kTermsPercent, 1);
    SetControlState(kTermsPercent + kLabelOffset, 1);
    for (int id : {kOrderUnits, kSubLib}) SetControlState(id, 3);
    for (int id : {kLocateBase, kLocateBaseLabel}) SetControlState(id, -3);
    for (int id : {int(kUpdate), int(IDCANCEL)}) SetControlState(id, -2);
    for (int id : kDelays)
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(id, BDLG_NONE))) e->SetInputType(2);
    SelectFirstTab();
    // Comes last because it writes the empty record into the controls set up above, then leaves
    // the form disabled until a key or a new record arrives.
    ClearForm();
}

void VendorsExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kOrderUnits}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kUpdate), int(IDCANCEL), int(kSubLib)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // These four controls have no row in kFields and get their slot numbers here; the loop below
    // sets the others and skips those with position -1.
    SetSlotData(kOpenDate, 0);
    SetSlotData(kUpdateDate, 1);
    SetSlotData(kTermsPercent, 8);
    SetSlotData(kLocateBase, 31);
    for (const FieldEdit &f : kFields)
        if (f.position >= 0) SetSlotData(f.id, f.position);
}

void VendorsExpand::SelectFirstTab() {
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(FirstScreen());
}

// Clearing the first byte of each slot is enough for display, because ShowRecord stops at the
// first empty code. SaveOrderUnits wipes whole slots before it sends them.
void VendorsExpand::EmptyOrderUnits() {
    C0145Message &m = RequestC0145::Instance()->Record().Msg();
    for (auto &slot : m.sub_library) slot[0] = '\0';
}

// The special control types are tried first, as the last branch would fit any window and disable
// it outright. A missing control falls through all three branches. Editable tests the same three
// cases, so a further control type has to be added to both.
void VendorsExpand::SetReadOnly(int id, bool on) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) edit->SetReadOnly(on);
    else if (auto *number = dynamic_cast<ANumberEdit *>(w)) number->SetGreyed(on);
    else if (w) w->Enable(!on);
}

bool VendorsExpand::Editable(int id) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) return (edit->Style() & UI_READONLY) == 0;
    if (auto *number = dynamic_cast<ANumberEdit *>(w)) return !number->Greyed();
    return w && w->Enabled();
}

// Returns 1 only when the record is loaded and shown; the other ways out clear the form and return
// 0. The key's sub-library decides the mode, and mode_ must be set before LoadRecord, which
// chooses its request by it.
int VendorsExpand::SetRecord(const purveyor::VendorKey &key) {
    EnableForm(1);
    key_ = key;
    if (library().empty() || key_.code.empty()) {
        ClearForm();
        return 0;
    }
    EnableLinkedControls(0);
    ShowAltText1(kUpdate);
    AScreenTabCtrl *tabs = ScreenTabs();
    if (tabs)
        for (int i = 0; i < 3; ++i) tabs->SetTabParam(i, 1);
    ShowModeCaption(1, nullptr);
    mode_ = key_.subLibrary.empty() ? kVendorUpdate : kSubLibraryUpdate;
    if (mode_ == kSubLibraryUpdate) {
        if (tabs) {
            // Order units belong to the vendor's main record. Their tab is set to 0 for a
            // sub-library record, and the form moves away from it if it is the current one.
            tabs->SetTabParam(3, 0);
            if (tabs->CurrentTab() == 3) SelectFirstTab();
        }
        // The C0145 record is shared and may still hold the units of the vendor shown before,
        // which ShowRecord would display.
        EmptyOrderUnits();
    } else {
        if (tabs) tabs->SetTabParam(3, 1);
        RequestResult out;
        ServerWaitScope wait;
        RequestC0145::Instance()->Send(out, kOrderUnitKind, key_.code, library());
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            ClearForm();
            return 0;
        }
    }
    // Ends an earlier duplicate, so that its source code and address choice cannot reach a later
    // save.
    duplicateSource_.clear();
    duplicateAddresses_ = false;
    if (LoadRecord() != 1) {
        ClearForm();
        return 0;
    }
    ShowRecord();
    ArmLinkedControls();
    return 1;
}

// The common start of the modes that create a record. It also clears the duplicate members, so
// StartDuplicate has to set duplicateSource_ after this call.
void VendorsExpand::StartNewState(int caption, const char *text) {
    EnableLinkedControls(1);
    ShowAltText2(kUpdate);
    activatePaneRow(1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(3, 0);
        for (int i = 0; i < 3; ++i) tabs->SetTabParam(i, 1);
    }
    ShowModeCaption(caption, text);
    duplicateSource_.clear();
    duplicateAddresses_ = false;
}

int VendorsExpand::StartNew() {
    EnableForm(1);
    key_ = purveyor::VendorKey{};
    if (library().empty()) {
        ClearForm();
        return 0;
    }
    StartNewState(2, nullptr);
    mode_ = kVendorNew;
    if (LoadRecord() != 1) {
        ClearForm();
        return 0;
    }
    ShowRecord();
    // Comes before SelectFirstTab, which changes the current tab; OnCancel makes the matching call
    // to ApplyPendingSelection.
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->RememberSelection();
    SelectFirstTab();
    return 1;
}

int VendorsExpand::StartDuplicate(const purveyor::VendorKey &key) {
    EnableForm(1);
    key_ = key;
    if (library().empty() || key_.code.empty()) {
        ClearForm();
        return 0;
    }
    StartNewState(3, nullptr);
    mode_ = kVendorDuplicate;
    // The source code is kept apart because ReadForm replaces key_.code with the newly typed code,
    // and copying the addresses in Save needs both.
    duplicateSource_ = key_.code.substr(0, 20);
    if (LoadRecord() != 1) {
        ClearForm();
        return 0;
    }
    RequestC0114 &request = *RequestC0114::Instance();
    const int32_t today = int32_t(ControlDates().TodayNumber());
    // Set after LoadRecord, which brings in the source vendor's dates; set earlier, today's date
    // would be overwritten.
    request.SetNumber002(today);
    request.SetNumber003(today);
    ShowRecord();
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->RememberSelection();
    SelectFirstTab();
    return 1;
}

int VendorsExpand::StartNewSubLibrary(const purveyor::VendorKey &key) {
    EnableForm(1);
    key_ = key;
    if (library().empty() || key_.code.empty()) {
        ClearForm();
        return 0;
    }
    TextResources local;
    // An own set of texts steps in when there is no current one. If the sub-library cannot be put
    // into the text, the unformatted text becomes the caption.
    TextResources &texts = CurrentTextResources() ? *CurrentTextResources() : local;
    std::string format = texts.GetWindowText("VendorsExpand", "Title", "s");
    std::string title;
    if (!FormatArguments(format, {key_.subLibrary}, &title)) title = format;
    StartNewState(2, title.c_str());
    SelectFirstTab();
    mode_ = kSubLibraryNew;
    EmptyOrderUnits();
    if (LoadRecord() != 1) {
        ClearForm();
        return 0;
    }
    ShowRecord();
    return 1;
}

// Fills the shared record according to mode_ and sets which fields can be edited, but displays
// nothing, so that callers can still adjust the record before ShowRecord. It returns 0 only when
// the request for the record fails.
int VendorsExpand::LoadRecord() {
    RequestC0114 &request = *RequestC0114::Instance();
    C0114Message &m = request.Record().Msg();
    if (mode_ == kVendorNew) {
        Put(m.vendor_code, "");
        request.Init();
        const int32_t today = int32_t(ControlDates().TodayNumber());
        request.SetNumber002(today);
        request.SetNumber003(today);
        // The starting values for a new vendor come after Init, so that they are not reset with
        // the rest of the record.
        Put(m.extra_6, "L");
        Put(m.f204_s, "-");
    } else {
        RequestResult out;
        ServerWaitScope wait;
        // A new sub-library record starts from data of the vendor itself. The chosen sub-library
        // is not sent here but only by Save, when the record is created.
        if (mode_ == kSubLibraryUpdate) request.Get(out, library(), key_.code, key_.subLibrary);
        else if (mode_ == kSubLibraryNew) request.GetVendorSA(out, library(), key_.code);
        else request.Get(out, library(), key_.code, "");
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return 0;
        }
    }
    if (mode_ == kVendorDuplicate) {
        // A duplicate drops the source's code and name, which identify that vendor, and keeps the
        // other fields as read.
        Put(m.vendor_code, "");
        Put(m.f102, "");
        char value[8] = "";
        ReadCommonSetting("Vendor", "DuplicateAddress", "Y", value, sizeof value, 0, false);
        // Only exactly "Y", which is also the default, turns the copying of addresses on. Save
        // then sends the source code, and otherwise an empty one.
        duplicateAddresses_ = std::strcmp(value, "Y") == 0;
    }
    // The field-group flags of sub-library records; the reply is taken as it came.
    RequestC0167 &groups = *RequestC0167::Instance();
    RequestResult flags;
    ServerWaitScope wait;
    groups.Send(flags, library());
    wait.End();
    const bool newCode = mode_ == kVendorNew || mode_ == kVendorDuplicate;
    // The code is the key of the record, so it can be typed only while a vendor is being created.
    SetReadOnly(kCode, !newCode);
    // Everything else is unlocked first, because locks set for a sub-library record shown earlier
    // would otherwise remain. The cataloger field is left as it is.
    for (const FieldEdit &f : kFields)
        if (f.id != kCode && f.id != kCataloger) SetReadOnly(f.id, false);
    SetReadOnly(kTermsPercent, false);
    if (mode_ == kSubLibraryUpdate || mode_ == kSubLibraryNew) {
        // These fields are locked for a sub-library record whatever the flags say; the flags can
        // only lock more.
        for (int id : {kName, kLanguage, kCurrencies[0], kCurrencies[1], kCurrencies[2], kCurrencies[3], kAddCode})
            SetReadOnly(id, true);
        const C0167Message &s = groups.Record().Msg();
        const char *switches[6] = {s.switch_1, s.switch_2, s.switch_3, s.switch_4, s.switch_5, s.switch_6};
        // An N in switch_3 locks the group at index 2, the terms and account fields. Any other
        // letter leaves a group editable.
        for (size_t g = 0; g < 6; ++g)
            if (switches[g][0] == 'N')
                for (int id : flagGroups()[g]) SetReadOnly(id, true);
    }
    return 1;
}

// Copies the C0114 record and the C0145 units to the controls without asking Server. It can
// therefore also show an emptied record for ClearForm, or the record as it stands after a refused
// save.
void VendorsExpand::ShowRecord() {
    RequestC0114 &request = *RequestC0114::Instance();
    const C0114Message &m = request.Record().Msg();
    auto set = [this](int id, const std::string &text) {
        UiWindow *w = GetControl(id, BDLG_NONE);
        if (auto *edit = dynamic_cast<VembaEdit *>(w)) edit->SetText(text);
        else if (w) w->SetText(text);
    };
    auto number = [](int32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%ld", long(v));
        return std::string(text);
    };
    if (AExp_ListCtrl *units = GetExpandListCtrl(kOrderUnits)) units->SetSource(nullptr, library().c_str());
    if (auto *d = dynamic_cast<ADateDisplay *>(GetControl(kOpenDate, BDLG_NONE))) d->SetDateValue(request.Number002());
    if (auto *d = dynamic_cast<ADateDisplay *>(GetControl(kUpdateDate, BDLG_NONE))) d->SetDateValue(request.Number003());
    set(kCataloger, Get(m.cat_1_a));
    set(kCode, Get(m.vendor_code));
    set(kAddCode, Get(m.f101));
    set(kName, Get(m.f102));
    set(kStatus, Get(m.f104));
    set(kLanguage, Get(m.f106));
    set(kCountry, Get(m.f105));
    set(kMaterial, Get(m.f107));
    set(kNote, Get(m.f108));
    set(kAccountM, Get(m.f109));
    set(kAccountS, Get(m.f110));
    set(kAccount, Get(m.f111));
    const char *currencies[4] = {m.cu1_a, m.cu2_a, m.cu3_a, m.cu4_a};
    // A char pointer carries no array size, so the read limits are written out: 4 here, 201 and 3
    // for the contacts and deliveries below. They have to match the fields of the message.
    for (int i = 0; i < 4; ++i) set(kCurrencies[i], std::string(currencies[i], ::strnlen(currencies[i], 4)));
    set(kTermsSign, Get(m.f204_s));
    if (auto *p = dynamic_cast<ANumberEdit *>(GetControl(kTermsPercent, BDLG_NONE))) p->SetValue(m.f204_p);
    set(kDefaultDelivery, Get(m.f211));
    set(kLeFormat, twoDigits(m.f212_a));
    set(kLeSend, Get(m.f212_b));
    set(kLiFormat, twoDigits(m.f213_a));
    set(kLiSend, Get(m.f213_b));
    const char *contacts[5] = {m.f103_1, m.f103_2, m.f103_3, m.f103_4, m.f103_5};
    const char *deliveries[5] = {m.f206_a, m.f207_a, m.f208_a, m.f209_a, m.f210_a};
    const int32_t delays[5] = {m.f206_b, m.f207_b, m.f208_b, m.f209_b, m.f210_b};
    for (int i = 0; i < 5; ++i) {
        set(kContacts[i], std::string(contacts[i], ::strnlen(contacts[i], 201)));
        set(kDeliveries[i], std::string(deliveries[i], ::strnlen(deliveries[i], 3)));
        set(kDelays[i], number(delays[i]));
    }
    std::string units;
    // The units stand at the front of the slots and the first blank slot ends them: A1, B2 and
    // then a blank give "A1 B2 ".
    for (const auto &slot : RequestC0145::Instance()->Record().Msg().sub_library) {
        std::string code = dialogtext::TrimRight(std::string(slot, ::strnlen(slot, sizeof slot)));
        if (code.empty()) break;
        units += code + " ";
    }
    if (AExp_ListCtrl *list = GetExpandListCtrl(kOrderUnits)) list->SetSelectedCodes(units);
}

// Overwrites the record with the controls' texts, including those of locked fields. Fields not
// read here, such as the two dates and the cataloger, keep what LoadRecord put there. The vendor
// code goes to key_, from where Save passes it as an argument.
void VendorsExpand::ReadForm() {
    C0114Message &m = RequestC0114::Instance()->Record().Msg();
    // The size includes the closing zero, so 21 reads at most 20 characters. A missing control
    // reads as empty text.
    auto text = [this](int id, size_t size) {
        UiWindow *w = GetControl(id, BDLG_NONE);
        std::string t = w ? w->Text() : "";
        return cut(t, size - 1);
    };
    key_.code = trimmed(text(kCode, 21));
    Put(m.f101, text(kAddCode, sizeof m.f101));
    Put(m.f102, text(kName, sizeof m.f102));
    Put(m.f104, text(kStatus, sizeof m.f104));
    Put(m.f106, text(kLanguage, sizeof m.f106));
    Put(m.f105, text(kCountry, sizeof m.f105));
    Put(m.f107, text(kMaterial, sizeof m.f107));
    Put(m.f108, text(kNote, sizeof m.f108));
    Put(m.f109, text(kAccountM, sizeof m.f109));
    Put(m.f110, text(kAccountS, sizeof m.f110));
    Put(m.f111, text(kAccount, sizeof m.f111));
    Put(m.cu1_a, text(kCurrencies[0], sizeof m.cu1_a));
    Put(m.cu2_a, text(kCurrencies[1], sizeof m.cu2_a));
    Put(m.cu3_a, text(kCurrencies[2], sizeof m.cu3_a));
    Put(m.cu4_a, text(kCurrencies[3], sizeof m.cu4_a));
    Put(m.f204_s, text(kTermsSign, sizeof m.f204_s));
    if (auto *p = dynamic_cast<ANumberEdit *>(GetControl(kTermsPercent, BDLG_NONE))) m.f204_p = p->GetValue();
    Put(m.f211, text(kDefaultDelivery, sizeof m.f211));
    // atol gives 0 for an empty or non-numeric text, so an empty format is stored as 0; the delays
    // below work alike.
    m.f212_a = int32_t(std::atol(text(kLeFormat, 3).c_str()));
    Put(m.f212_b, text(kLeSend, sizeof m.f212_b));
    m.f213_a = int32_t(std::atol(text(kLiFormat, 3).c_str()));
    Put(m.f213_b, text(kLiSend, sizeof m.f213_b));
    char *contacts[5] = {m.f103_1, m.f103_2, m.f103_3, m.f103_4, m.f103_5};
    char *deliveries[5] = {m.f206_a, m.f207_a, m.f208_a, m.f209_a, m.f210_a};
    int32_t *delays[5] = {&m.f206_b, &m.f207_b, &m.f208_b, &m.f209_b, &m.f210_b};
    for (int i = 0; i < 5; ++i) {
        std::snprintf(contacts[i], 201, "%s", text(kContacts[i], 201).c_str());
        std::snprintf(deliveries[i], 3, "%s", text(kDeliveries[i], 3).c_str());
        *delays[i] = int32_t(std::atol(text(kDelays[i], 4).c_str()));
    }
}

void VendorsExpand::Save() {
    if (!usable(Item(kUpdate))) return;
    // Has to run before the request, which sends the record and the code that this call takes from
    // the controls.
    ReadForm();
    RequestC0114 &request = *RequestC0114::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // The default case covers a new vendor and a duplicate: both create a main record, hence the
    // empty sub-library.
    switch (mode_) {
    case kVendorUpdate: request.Replace(out, library(), key_.code, ""); break;
    case kSubLibraryUpdate: request.Replace(out, library(), key_.code, key_.subLibrary); break;
    case kSubLibraryNew: request.New(out, library(), key_.code, key_.subLibrary, "N"); break;
    default: request.New(out, library(), key_.code, "", "N"); break;
    }
    wait.End();
    // This code means that Server refused one field. GoPosition gets the control and text from the
    // reply, and the form stays open for a correction. Other errors are shown in the general way
    // and leave the form open too.
    if (out.error_code == kFieldError) {
        ShowRecord();
        GoPosition(out.error_control_id, out.error_text);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (mode_ == kVendorNew || mode_ == kVendorDuplicate) {
        RequestResult copied;
        ServerWaitScope wait;
        // The request is sent for a plain new vendor as well; its source is then empty, because
        // StartNewState left duplicateAddresses_ false.
        RequestC0143::Instance()->Duplicate(copied, library(), duplicateAddresses_ ? duplicateSource_ : "", key_.code);
        wait.End();
        // The vendor stays created without its address record: the failure is shown only.
        if (copied.error_code != 0) KeepAndShowRequestResult(this, copied);
        // Reselect can lead back to SetRecord, which assigns key_, so the text passed on must not
        // point into key_.
        const std::string code = key_.code;
        if (list_) list_->Reselect(code.c_str(), "1");
        return;
    }
    if (list_) list_->Reselect("", "1");
}

void VendorsExpand::OnCancel() {
    if (!usable(Item(IDCANCEL))) return;
    // An existing record is read again from Server, which drops the user's changes. A new one has
    // nothing to return to, so the list is enabled again and its selected line fills the form.
    if (mode_ == kVendorUpdate || mode_ == kSubLibraryUpdate) {
        SetRecord(key_);
        return;
    }
    if (list_) list_->Reselect(nullptr, "1");
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->ApplyPendingSelection();
}

void VendorsExpand::SaveOrderUnits() {
    if (!usable(Item(kSubLib))) return;
    std::string codes;
    if (AExp_ListCtrl *list = GetExpandListCtrl(kOrderUnits)) list->GetSelectedCodes(&codes);
    std::vector<std::string> units;
    // Reading with >> splits at blanks, so repeated or trailing blanks yield no empty code. Each
    // code is cut to the sub-library width of 5.
    std::istringstream in(codes);
    for (std::string code; in >> code;) units.push_back(code.substr(0, 5));
    // Server keeps at most 20: more are refused here rather than cut there.
    if (units.size() > size_t(Vendors::kMaxOrderUnits)) {
        ShowMessage(this, "TooManyOrderUnits", "d", {int(Vendors::kMaxOrderUnits)});
        return;
    }
    RequestC0145 &request = *RequestC0145::Instance();
    C0145Message &m = request.Record().Msg();
    // The slots are wiped first, so that removed units do not stay behind the new ones: going from
    // three units to one must leave the second and third slot empty.
    for (auto &slot : m.sub_library) std::memset(slot, 0, sizeof slot);
    for (size_t i = 0; i < units.size(); ++i) Put(m.sub_library[i], units[i]);
    RequestResult out;
    ServerWaitScope wait;
    request.Replace(out, kOrderUnitKind, key_.code, library());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (list_) list_->Reselect("", "1");
}

void VendorsExpand::ClearForm() {
    ShowModeCaption(0, nullptr);
    // Both records are emptied before ShowRecord, which would otherwise write the last vendor back
    // into the controls.
    RequestC0114::Instance()->Init();
    EmptyOrderUnits();
    ShowRecord();
    ShowAltText1(kUpdate);
    EnableForm(0);
}

int VendorsExpand::OnShowScreen(int screen) {
    if (screen == -1) return 0;
    // Update belongs to the record's screens 0 to 2. On screen 3 it is hidden, as the order units
    // are saved by SaveOrderUnits through their own button.
    show(Item(kUpdate), screen >= 0 && screen <= 2);
    SyncLinkedLabel(screen);
    return 1;
}

int64_t VendorsExpand::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // The base class goes first, so that OnShowScreen has the last word on whether the Update
        // button is visible.
        int64_t answer = ABaseFormView::OnMessage(event);
        OnShowScreen(int(event.wparam));
        return answer;
    }
    return ABaseFormView::OnMessage(event);
}

bool VendorsExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kUpdate: Save(); return true;
        case IDCANCEL: OnCancel(); return true;
        case kSubLib: SaveOrderUnits(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
