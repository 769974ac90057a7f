/*
 * Shows the order index as a list with a search text, an index type and filters, as a view of its
 * own or in a modal dialog above the chosen order's details. Search starts the list afresh;
 * FetchPage adds pages at its top or bottom when the user moves past an end or the list doesn't
 * fill its area. Whenever the selection is evaluated, OnSelection parses the line's key into key_,
 * from which the order view, Choose and Print work. The paging keys live in the one C0509 object
 * of the process, so lastSearcher records whose search it holds, and another view must search
 * again before it pages. The filters are mirrored in kept_, which outlives the controls and is
 * what gets stored.
 */
#include "client/shared/order_index.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/library_requests.h"
#include "client/shared/record_info_views.h"
#include "client/text/messages.h"

namespace {

constexpr const char *kSection = "OrderIndex";

// The fallback for views that have no print utility of their own. It isn't owned here and may be
// null, in which case Print asks the server for nothing.
PrintUtility *processPrint = nullptr;
// The view whose search the process's C0509 object holds: its keys page only that view.
const IndexList *lastSearcher = nullptr;

// Tested before Print and OK act, so a command that arrives while the button is hidden or disabled
// has no effect.
bool usable(UiWindow *button) {
    return button != nullptr && button->Enabled() && button->Visible();
}

// Field widths are enforced here: a text longer than its width loses its end, a shorter one stays
// as it is.
std::string cut(std::string s, size_t width) {
    if (s.size() > width)
        s.resize(width);
    return s;
}

// The list's vertical scroll bar is active once its lines do not fit its height.
bool showsScrollBar(const AListBox *list) {
    return list != nullptr && list->Count() > 0 && list->MaxTopIndex() > 0;
}

// The filter edits, their ZadIvi keys, code tables and lengths.
struct FilterEdit {
    int id;
    const char *key, *table;
    int length;
};
// The order of the rows matters: kept_.filters runs parallel to this table, and Search picks the
// values by index, 0 for the sub-library up to 7 for the rush indicator. The keys name the stored
// settings, so changing one loses the values users have saved under it.
constexpr FilterEdit kFilters[] = {
    {IndexList::kSubLibrary, "SubLibrary", "SUB-LIBRARY", 5},
    {IndexList::kOrderStatus, "OrderStatus", "PURVEYOR-ORDER-STATUS", 3},
    {IndexList::kOrderGroup, "OrderGroup", "PURVEYOR_ORDER_GROUP", 10},
    {IndexList::kOrderType, "OrderType", "PURVEYOR_ORDER_TYPE", 1},
    {IndexList::kOrderMethod, "VendorStatus", "PURVEYOR_ORDER_METHOD", 2},
    {IndexList::kArrivalStatus, "ArrivalStatus", "PURVEYOR_INDEX_ARRIVAL", 1},
    {IndexList::kInvoiceStatus, "InvoiceStatus", "PURVEYOR_INDEX_INVOICE", 1},
    {IndexList::kRushIndicator, "RushIndicator", "PURVEYOR_RUSH_INDICATOR", 1},
};
constexpr int kLabels[] = {7006, 7002, 7004, 7005, 7007, 7008, 7009, 7012, 7018, 7021, 7025, 7019};

// The index type isn't counted as a filter; OnCommand names it separately because changing it also
// clears the search text.
bool isFilter(int id) {
    for (const FilterEdit &f : kFilters)
        if (f.id == id)
            return true;
    return id == IndexList::kFromDate || id == IndexList::kToDate;
}

} // namespace

void SetOrderIndexPrintUtility(PrintUtility *print) { processPrint = print; }

// ---- The view ----

IndexList::IndexList() : ABaseFormView("IndexList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    // Kept out of kFilters since it goes to the server as an argument of the search, not as part
    // of the filter.
    Controls().AddExpandEdit(kIndexType, "", 5, kExpandTemplateM, "PURVEYOR_INDEX_TYPE", nullptr, 0);
    Controls().AddReturnEdit(kSearchText, 35);
    for (const FilterEdit &f : kFilters)
        Controls().AddExpandEdit(f.id, "", f.length, kExpandTemplateM, f.table, nullptr, 0);
    Controls().AddDateEdit(kFromDate);
    Controls().AddDateEdit(kToDate);
    for (int id : kLabels)
        Controls().AddStatic(id, 0);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kFilter, kClearFilter, kPrint, kOk, kCancel})
        Controls().AddButton(id);
}

IndexList::~IndexList() {
    // Without this a new view created at the same address would pass for the one that searched
    // last and page with foreign keys.
    if (lastSearcher == this)
        lastSearcher = nullptr;
    // A view destroyed before its settings were read has only empty values, and writing them would
    // wipe the stored filters.
    if (settings_read_) {
        CaptureFilters();
        WriteSettings();
    }
}

// Null when the control doesn't exist or is of another type; the callers test for it.
AListBox *IndexList::List() { return dynamic_cast<AListBox *>(GetControl(kList, BDLG_NONE)); }

std::string IndexList::EditText(int id) {
    UiWindow *w = Item(id);
    return w != nullptr ? w->Text() : std::string();
}

void IndexList::SetEditText(int id, const std::string &text) {
    if (UiWindow *w = Item(id))
        w->SetText(text);
}

void IndexList::OnInitialUpdate() {
    // On later calls only the base class runs, so the stored settings don't overwrite what the
    // user has entered since.
    bool first = !once_;
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    if (UiWindow *cancel = Item(kCancel))
        cancel->Show(false);
    if (auto *rush = dynamic_cast<VembaEdit *>(GetControl(kRushIndicator, BDLG_NONE)))
        rush->SetInputType(4);
    ReadSettings();
    once_ = true;
}

void IndexList::ReadSettings() {
    char value[64] = "";
    // The size passed is the width plus one for the terminating zero: 2 for a one-letter flag, 6
    // for the index code, and 11 for an order group of 10.
    ReadCommonSetting(kSection, "RefreshFilter", "Y", value, 2, 0, false);
    auto_filter_ = value[0] == 'Y';
    ReadCommonSetting(kSection, "RefreshOnStart", "Y", value, 2, 0, false);
    search_on_start_ = value[0] == 'Y';
    ReadCommonZadIviSetting(kSection, "IndexCode", "ONX", value, 6, 0, false);
    SetEditText(kIndexType, value);
    for (const FilterEdit &f : kFilters) {
        ReadCommonZadIviSetting(kSection, f.key, "", value, f.length + 1, 0, false);
        SetEditText(f.id, value);
    }
    for (auto [id, key] : {std::pair{kFromDate, "FromOrderDate"}, std::pair{kToDate, "ToOrderDate"}}) {
        ReadCommonZadIviSetting(kSection, key, "", value, 16, 0, false);
        // The date is stored as a decimal number; an empty setting gives 0 through atol, which
        // means no bound.
        if (auto *date = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE)))
            date->SetDateValue(std::atol(value));
    }
    // From here on the destructor may write the settings back.
    settings_read_ = true;
    CaptureFilters();
}

void IndexList::CaptureFilters() {
    if (Item(kIndexType) == nullptr)
        return;  // the controls are gone: the values kept last stand
    kept_.index_type = cut(EditText(kIndexType), 5);
    for (size_t i = 0; i < std::size(kFilters); ++i)
        kept_.filters[i] = cut(EditText(kFilters[i].id), size_t(kFilters[i].length));
    // A missing date control counts as 0, the same as an empty date.
    auto dateOf = [this](int id) -> long {
        auto *date = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE));
        return date != nullptr ? date->GetDateValue() : 0;
    };
    kept_.from_date = dateOf(kFromDate);
    kept_.to_date = dateOf(kToDate);
}

// Writes from kept_ and not from the controls, so it also works once they are gone. The keys must
// match those in ReadSettings. The search text and the two refresh switches aren't written.
void IndexList::WriteSettings() {
    WriteCommonZadIviSetting(kSection, "IndexCode", kept_.index_type.c_str());
    for (size_t i = 0; i < std::size(kFilters); ++i)
        WriteCommonZadIviSetting(kSection, kFilters[i].key, kept_.filters[i].c_str());
    char value[24];
    std::snprintf(value, sizeof value, "%ld", kept_.from_date);
    WriteCommonZadIviSetting(kSection, "FromOrderDate", value);
    std::snprintf(value, sizeof value, "%ld", kept_.to_date);
    WriteCommonZadIviSetting(kSection, "ToOrderDate", value);
}

bool IndexList::CanClose() {
    // The controls still exist at this point; by the time of the destructor they may not, and then
    // these values are the ones stored.
    CaptureFilters();
    return true;
}


void IndexList::OnFormInitialized() {
    // The tabs and the list grow with the form in both directions, the search text only in width.
    // The labels and filters stay at the left, the buttons at the right.
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSearchText, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : kLabels)
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (const FilterEdit &f : kFilters)
        r.AddToResizer(this, f.id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {kIndexType, kFromDate, kToDate})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    // Cancel under Print, so that it stays in the upper pane of the dialog.
    for (int id : {kOk, kPrint, kFilter, kClearFilter, kCancel})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

void IndexList::ClearView() {
    if (AListBox *list = List())
        list->ClearLines();
    line_count_ = 0;
    more_before_ = more_after_ = false;
    if (UiWindow *ok = Item(kOk))
        ok->Enable(false);
    // With the list empty this resets key_, so that Choose and Print can't act on an order no
    // longer shown.
    OnSelection();
    EnableForm(0);
    std::string none;
    SetOverviewText(none, nullptr, 1);
    if (order_view_ != nullptr)
        order_view_->Clear();
}

// Three cases: no library empties the view, a changed library reloads the code tables and may
// search, and the same library searches again only if another view has used the shared index
// object since.
void IndexList::Refresh() {
    EnableForm(1);
    if (library_.empty()) {
        // Forgotten as well, so that setting the same library again later counts as a change and
        // reloads everything.
        shown_library_.clear();
        ClearView();
        return;
    }
    if (library_ != shown_library_) {
        for (int id : {int(kIndexType), kOrderStatus, kOrderGroup, kOrderType, kOrderMethod,
                       kArrivalStatus, kInvoiceStatus, kRushIndicator})
            if (auto *edit = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE)))
                edit->SetExpandTexts(nullptr, library_.c_str());
        // The sub-library table is given the library in both arguments, while the other tables get
        // null in the first.
        if (auto *sub = dynamic_cast<AExpandEdit *>(GetControl(kSubLibrary, BDLG_NONE)))
            sub->SetExpandTexts(library_.c_str(), library_.c_str());
        shown_library_ = library_;
        if (AListBox *list = List())
            list->ClearLines();
        line_count_ = 0;
        more_before_ = more_after_ = false;
        if (UiWindow *ok = Item(kOk))
            ok->Enable(false);
        OnSelection();
        // Otherwise the list stays empty until the user searches. A preset overrides a
        // switched-off search on start.
        if (search_on_start_ || preset_)
            Search();
        return;
    }
    // Another view searched since: this one's lines no longer match the keys the pages follow.
    if (searched_ && lastSearcher != this) {
        Search();
        return;
    }
    SetOverviewText(library_, &key_.doc_number, 1);
}

void IndexList::Preset(const char *flag, const char *indexType, const char *searchText,
                       const char *further) {
    // Filters read from the settings would narrow the preset search, so all of them and both dates
    // are emptied first.
    for (const FilterEdit &f : kFilters)
        SetEditText(f.id, "");
    for (int id : {kFromDate, kToDate})
        if (auto *date = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE)))
            date->SetDate("");
    // A null argument leaves the value of an earlier preset in the buffer.
    if (flag != nullptr)
        preset_buffer_.flag = cut(flag, 1);
    if (indexType != nullptr)
        preset_buffer_.index_type = cut(indexType, 5);
    if (searchText != nullptr)
        preset_buffer_.search_text = cut(searchText, 35);
    if (further != nullptr)
        preset_buffer_.second_flag = cut(further, 1);
    SetEditText(kIndexType, preset_buffer_.index_type);
    SetEditText(kSearchText, preset_buffer_.search_text);
    CaptureFilters();
    preset_ = true;
    // In a dialog the search is left to Refresh, which sees preset_; outside one it runs at once.
    if (DialogMode() == 0)
        Search();
}

// Replaces the list with the first page for the current text, index type and filters. Returns 0 or
// the error code, which has been shown by then.
int IndexList::Search() {
    CaptureFilters();
    RequestC0509::Filter filter;
    // The indexes follow the rows of kFilters.
    filter.sub_library = kept_.filters[0];
    filter.order_status = kept_.filters[1];
    filter.order_group = kept_.filters[2];
    filter.order_type = kept_.filters[3];
    filter.order_method = kept_.filters[4];
    filter.arrival_status = kept_.filters[5];
    filter.invoice_status = kept_.filters[6];
    filter.rush = kept_.filters[7];
    filter.from_date = kept_.from_date;
    filter.to_date = kept_.to_date;
    RequestC0509 &index = *RequestC0509::Instance();
    index.SetFilter(filter);
    std::string type = kept_.index_type;
    std::string text = cut(EditText(kSearchText), 35);
    RequestResult out;
    int32_t count = 0;
    ServerWaitScope wait;
    index.Start(out, library_, "L", type, text, "N", &count, &more_before_, &more_after_);
    // Ended before the result is handled, so the wait doesn't last while an error message is open.
    wait.End();
    // Set even if the search failed, because Start has already replaced the search and its keys in
    // the shared object.
    lastSearcher = this;
    searched_ = true;
    AListBox *list = List();
    if (list != nullptr)
        list->ClearLines();
    if (UiWindow *ok = Item(kOk))
        ok->Enable(false);
    line_count_ = 0;
    if (out.error_code != 0) {
        more_before_ = more_after_ = false;
        OnSelection();
        KeepAndShowRequestResult(this, out);
        preset_ = false;
        return out.error_code;
    }
    line_count_ = count;
    if (list != nullptr && count > 0) {
        list->SetCaptionLine(index.Line(0));
        for (int32_t i = 1; i < count; ++i)
            list->AddLine(index.Line(i));
    }
    if (UiWindow *ok = Item(kOk))
        ok->Enable(count > 1);
    if (list != nullptr && list->Count() > 0)
        list->SetSelection(0);
    // Brings key_ and the order view in line with the new selection, or empties them if there are
    // no lines.
    OnSelection();
    SetNavigationMarks();
    FillVisibleArea();
    preset_ = false;
    return 0;
}

// Gets one page in the direction 'P' or 'N' and adds it to the list. Returns the number of lines
// added, 0 if there were none, or -1 after a failure, which it has shown.
int IndexList::FetchPage(char direction) {
    RequestC0509 &index = *RequestC0509::Instance();
    RequestResult out;
    int32_t count = 0;
    // Local copies, because Direct sets both flags to false on an error. Working on the members
    // would make a passing failure end all further paging.
    bool before = more_before_, after = more_after_;
    AListBox *list = List();
    // Keeps the list from asking for yet another page while this one is under way. It is switched
    // on again before the error check, so that a failure doesn't leave it off.
    if (list != nullptr)
        list->SetPagingNotify(false);
    ServerWaitScope wait;
    index.Direct(out, library_, std::string(1, direction), &count, &before, &after);
    wait.End();
    if (list != nullptr)
        list->SetPagingNotify(true);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return -1;
    }
    // A page back moves only the list's top, a page on only its bottom.
    if (direction == 'P')
        more_before_ = before;
    else
        more_after_ = after;
    line_count_ = count;
    int added = 0;
    if (list == nullptr)
        return 0;
    // Every page repeats the column header first.
    for (int32_t i = 1; i < count; ++i) {
        // Lines of a page back go in at positions 0, 1, 2 and so on, which keeps their order above
        // the existing ones; lines of a page on are appended.
        int at = direction == 'P' ? list->InsertLine(index.Line(i), added) : list->AddLine(index.Line(i));
        // A line the list refuses ends the loop, and only those that went in are counted.
        if (at < 0)
            break;
        ++added;
    }
    if (added > 0)
        if (UiWindow *ok = Item(kOk))
            ok->Enable(true);
    return added;
}

// Adds pages until the list can scroll, both ends of the index are reached, a page fails or adds
// nothing, or kMaxFillPages is used up. Pages after the bottom come first; the ones before the top
// are fetched only when nothing follows.
void IndexList::FillVisibleArea() {
    AListBox *list = List();
    for (int pages = 0; list != nullptr && pages < kMaxFillPages && !showsScrollBar(list); ++pages) {
        int added = 0;
        if (more_after_) {
            added = FetchPage('N');
        } else if (more_before_) {
            int selected = list->Selection();
            added = FetchPage('P');
            if (added > 0 && selected >= 0)
                list->SetSelection(selected + added);
        } else {
            break;
        }
        if (added < 0)
            break;
        SetNavigationMarks();
        if (added == 0)
            break;  // a page that adds nothing would be asked for again and again
    }
}

// Runs when the list reports a move beyond its last line. paging_ blocks a second request while
// the first is still at work.
void IndexList::OnPastBottom() {
    AListBox *list = List();
    if (list == nullptr || !more_after_ || paging_)
        return;
    // The shared object now holds the keys of another view's search, so a page fetched with them
    // wouldn't belong to this list. A fresh search takes the object back.
    if (lastSearcher != this) {
        Search();
        return;
    }
    paging_ = true;
    int selected = list->Selection();
    bool onLast = selected >= 0 && selected == list->Count() - 1;
    int added = FetchPage('N');
    if (added > 0 && onLast)
        list->SetSelection(selected + 1);
    // After a failure the flags and marks stay as they were, so the user can try again.
    if (added >= 0) {
        OnSelection();
        SetNavigationMarks();
    }
    paging_ = false;
}

void IndexList::OnPastTop() {
    AListBox *list = List();
    if (list == nullptr || !more_before_ || paging_)
        return;
    if (lastSearcher != this) {
        Search();
        return;
    }
    paging_ = true;
    int selected = list->Selection();
    int added = FetchPage('P');
    if (added > 0) {
        // The former first line stays the top line, and the selection stays on its order.
        list->SetTopIndex(added);
        if (selected == 0 || selected < 0)
            list->SetSelection(added);
        else
            list->SetSelection(selected + added);
    }
    if (added >= 0)
        SetNavigationMarks();
    paging_ = false;
}

void IndexList::SetNavigationMarks() {
    AListBox *list = List();
    if (list == nullptr)
        return;
    // The mode is 1 with more on both sides, 2 with more only before, 3 with more only after and 4
    // with the whole index loaded. A search that begins at the start of the index and has further
    // pages gives 3.
    int mode = more_before_ && more_after_ ? 1 : more_before_ ? 2 : more_after_ ? 3 : 4;
    list->SetBlockedNavKeys(mode);
}

void IndexList::OnSelection() {
    AListBox *list = List();
    // Emptied before parsing, so having no selection leaves no key of the previous order behind.
    // Choose and Print treat a document number of 0 as no order.
    key_ = OrderKey{};
    int line = list != nullptr ? list->Selection() : -1;
    if (list != nullptr && line >= 0 && line < list->Count()) {
        std::string text;
        list->GetLineKey(&text, line);
        ParseOrderIndexKey(&key_, text.c_str());
    }
    SetOverviewText(library_, &key_.doc_number, 1);
    // Called without a selection too, so the order view doesn't go on showing the order before.
    if (order_view_ != nullptr)
        order_view_->ShowOrder(library_, key_.doc_number, key_.order_sequence);
}

void IndexList::Choose() {
    AListBox *list = List();
    if (list == nullptr || list->Selection() < 0 || key_.doc_number == 0)
        return;
    // In a dialog the key goes to the host, whose hook hands it to the caller and closes the
    // dialog. The filters are captured first, while the controls are sure to be there.
    if (DialogMode() != 0 && GetHostDialog() != nullptr) {
        CaptureFilters();
        GetHostDialog()->FormDlgHook(key_.doc_number, key_.order_sequence, 0, 0, key_.order_number);
        return;
    }
    UiApp *app = CurrentUi();
    // Outside a dialog the main frame is told which order was chosen; without such a frame nothing
    // happens.
    if (auto *frame = app != nullptr ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->OnProgramNotify(key_.doc_number, key_.order_sequence);
}

void IndexList::Print() {
    AListBox *list = List();
    if (!usable(Item(kPrint)) || list == nullptr || list->Selection() < 0 || key_.doc_number == 0)
        return;
    // The view's own print utility goes before the one set for the process.
    PrintUtility *print = print_ != nullptr ? print_ : processPrint;
    if (print == nullptr) {
        // Server would write a sheet that nobody fetches.
        std::fprintf(stderr, "order index: no print utility, the order's sheet is not asked for\n");
        return;
    }
    // Must come before the request, which passes the selection on to the server.
    print->SelectPrintoutParams("OrderInfo");
    RequestC0508 &sheet = *RequestC0508::Instance();
    RequestResult out;
    ServerWaitScope wait;
    sheet.PrintInfo(out, library_, key_.doc_number, key_.order_sequence, print->Selection());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The server has written the sheet to a file; its name comes from the reply in the request
    // object, so it is read only after the error check.
    print->FetchAndPrint(library_, sheet.print_file_name, true);
}

void IndexList::ClearFilter() {
    for (const FilterEdit &f : kFilters)
        SetEditText(f.id, "");
    for (int id : {kFromDate, kToDate})
        if (auto *date = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE)))
            date->SetDate("");
    // Searches even when automatic filtering is off. The index type and the search text are kept.
    Search();
}

void IndexList::OnFilterChanged(int id) {
    if (id == kIndexType) {
        // Another index: the text of the old one means nothing there.
        SetEditText(kSearchText, "");
        Search();
        return;
    }
    // With automatic filtering off the new value is only kept, and takes effect with the next
    // search, such as the one the filter button starts.
    CaptureFilters();
    if (auto_filter_)
        Search();
}

// Routes the notifications of the list, the edits and the buttons. Whatever no branch returns for
// goes to the base class.
bool IndexList::OnCommand(int id, int code) {
    if (id == kList) {
        switch (code) {
        case UI_LBN_SELCHANGE: OnSelection(); return true;
        case UI_LBN_DBLCLK: Choose(); return true;
        case kNotifyNextPage: OnPastBottom(); return true;
        case kNotifyPreviousPage: OnPastTop(); return true;
        default: break;
        }
    }
    if (code == kNotifyEditReturn) {
        if (id == kSearchText) {
            Search();
            return true;
        }
        if (id == kIndexType || isFilter(id)) {
            OnFilterChanged(id);
            return true;
        }
    }
    if (code == UI_EN_CHANGE && (id == kIndexType || isFilter(id))) {
        // Mirrors each change at once, so kept_ is current even if the controls vanish without
        // CanClose being called. No search starts until the edit reports Return.
        CaptureFilters();
        return false;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kFilter: Search(); return true;
        case kClearFilter: ClearFilter(); return true;
        case kPrint: Print(); return true;
        case kOk:
            if (usable(Item(kOk)))
                Choose();
            return true;
        case kCancel:
            // Passed to the host dialog as a click on its own IDCANCEL, so closing stays with the
            // dialog. In a view without a host the click is swallowed.
            if (DialogMode() != 0 && GetHostDialog() != nullptr && CurrentUi() != nullptr)
                CurrentUi()->Send(GetHostDialog(), UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}


// ---- The dialog ----

IndexListDlg::IndexListDlg(UiWindow *parent, const std::string &library, int32_t *document,
                           int32_t *orderSequence, std::string *orderNumber,
                           const OrderIndexPreset *preset)
    : ABaseFormDlg(parent, "IndexList"), library_(library.substr(0, 5)), document_(document),
      order_sequence_(orderSequence), order_number_(orderNumber), preset_(preset) {}

IndexListDlg::~IndexListDlg() {
    // The views go before the dialog's splitter, the list writing its filters as it goes.
    views_[1].reset();
    // The order view has gone by now, which is fine because the list's destructor doesn't use its
    // pointer to it.
    views_[0].reset();
}

// Builds the two views in a splitter, connects them and runs the first search. The order of the
// steps matters: dialog mode, then preset, then layout, then Refresh.
bool IndexListDlg::OnInitDialog() {
    if (!ABaseFormDlg::OnInitDialog())
        return false;
    UiSplitter &splitter = Splitter();
    UiRect r = splitter.ClientRect();
    // Two thirds for the list, in whole numbers: a height of 400 gives 133 * 2 = 266.
    int upper = ClientRect().Height() / 3 * 2;
    auto list = std::make_unique<IndexList>();
    auto order = std::make_unique<OrderShowExpand>();
    if (!list->CreateForm(&splitter, {r.left, r.top, r.right, r.top + upper}) ||
        !order->CreateForm(&splitter, {r.left, r.top + upper, r.right, r.bottom})) {
        // Both views are created inside the splitter, so they are released before it is destroyed.
        list.reset();
        order.reset();
        splitter.Destroy();
        return false;
    }
    splitter.SetRowInfo(0, upper, 0);
    splitter.SetPane(0, list.get());
    splitter.SetPane(1, order.get());
    // Plain pointers for use; views_ takes the ownership just below.
    list_ = list.get();
    order_ = order.get();
    views_[0] = std::move(list);
    views_[1] = std::move(order);
    list_->SetOrderView(order_);
    list_->SetLibrary(library_);
    // Set before the preset is applied, because Preset would otherwise search at once and Refresh
    // would then do so a second time.
    for (ABaseFormView *view : {static_cast<ABaseFormView *>(list_), static_cast<ABaseFormView *>(order_)}) {
        view->SetDialogMode(1);
        view->SetHostDialog(this);
    }
    SetInitialFocus(list_, order_);
    // Only a preset with the flag "N" is applied; with another flag the stored filters stand.
    if (preset_ != nullptr && preset_->flag == "N")
        list_->Preset(preset_->flag.c_str(), preset_->index_type.c_str(), preset_->search_text.c_str(),
                      preset_->second_flag.c_str());
    // Laid out before Refresh, since a search there compares the lines with the list's height to
    // decide how many pages to fetch.
    LayoutSplitter();
    list_->Refresh();
    if (CurrentUi() != nullptr)
        CurrentUi()->SetTimer(this, kStartTimer, kStartDelayMs);
    return true;
}

// Called by the list's Choose with the chosen order. Outputs the caller passed as null are
// skipped, and the order number is copied from a C string, with null read as empty.
int IndexListDlg::FormDlgHook(int document, int sequence, int64_t, int64_t, void *orderNumber) {
    if (document_ != nullptr)
        *document_ = document;
    if (order_sequence_ != nullptr)
        *order_sequence_ = sequence;
    if (order_number_ != nullptr)
        *order_number_ = orderNumber != nullptr ? static_cast<const char *>(orderNumber) : "";
    // IDOK is what RunIndexListDialog turns into its result 1.
    EndDialog(IDOK);
    return 1;
}

int RunIndexListDialog(UiWindow *parent, const std::string &library, int32_t *document,
                       int32_t *orderSequence, std::string *orderNumber, const OrderIndexPreset *preset) {
    IndexListDlg dialog(parent, library, document, orderSequence, orderNumber, preset);
    // Any other way of closing gives 2. The outputs are then unchanged, since only FormDlgHook
    // writes them.
    return dialog.DoModal(parent) == IDOK ? 1 : 2;
}
