// The new and cancelled orders list (new_cancel_list.h).
#include "apps/purveyor/admin/new_cancel_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/settings.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/acquisitions/deletion_requests.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/key_parsers.h"
#include "client/shared/record_info_views.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// Drives a filtered order list through RequestC0517, a single shared request that keeps the
// filter, the fetched pages and the set the list shows. Refresh notices a change of library,
// RunFilter sends the control values and attaches the result, and OnSelChange turns a lone
// selected row into key_, which printing, opening and single deletion then use. Deleting several
// orders works by row position within the fetched set instead, so the list is fetched again only
// after the last chunk. The filter values are also copied into members as they change, because the
// destructor saves them without the controls.
constexpr const char *kSection = "NewCancelIndexList";
constexpr int kVendorKind = 2;

// The four text filters: control, saved key, width.
struct TextFilter {
    int id;
    const char *key;
    size_t width;
};
// The order here is also the index into filter_texts_, so TakeFilters and SaveFilters stay in step
// only while they walk this same table.
constexpr TextFilter kTextFilters[] = {
    {NewCanIndexList::kOrderType, "OrderType", 1},
    {NewCanIndexList::kMaterial, "MaterialType", 2},
    {NewCanIndexList::kOrderGroup, "OrderGroup", 10},
    {NewCanIndexList::kVendor, "VendorCode", 20},
};
struct DateFilter {
    int id;
    const char *key;
};
constexpr DateFilter kDateFilters[] = {{NewCanIndexList::kDateFrom, "OpenDateFrom"},
                                       {NewCanIndexList::kDateTo, "OpenDateTo"}};

// The handlers test this themselves, so a call that doesn't come from a click is refused as well
// while the button is off or hidden.
bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

// Gives an empty string when there are no settings, which Refresh treats the same as no library
// chosen.
std::string CurrentLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

// "Y" is the default handed to the reader, so a missing entry counts as yes; only the first letter
// decides, so "yes" and "Y" are the same and "N" or "0" mean no.
bool FirstLetterYes(const char *section, const char *key) {
    char value[8] = {};
    ReadProgramSetting(section, key, "Y", value, sizeof value, 0, false);
    return value[0] == 'Y' || value[0] == 'y';
}

// The utility keeps the chosen printout as its state, so the selection has to be read after
// SelectPrintoutParams. Without a utility the caller gets a default selection and its request
// still goes out.
PrintSelection SelectPrintout(const std::string &printout) {
    PrintUtility *print = PurveyorPrintUtility();
    if (!print) return {};
    print->SelectPrintoutParams(printout);
    return print->Selection();
}

RequestPrintChoice ChoiceOf(const PrintSelection &s) {
    RequestPrintChoice choice;
    choice.print_id = s.number;
    for (size_t i = 0; i < 10; ++i) choice.setup[i] = s.printers[i];
    return choice;
}

// An empty name means the request left no list to print, which is not treated as an error.
void FetchAndPrint(const std::string &library, const std::string &file) {
    if (file.empty()) return;
    if (PrintUtility *print = PurveyorPrintUtility()) print->FetchAndPrint(library, file, true);
}

}  // namespace

// The parsed struct starts zeroed and 0 serves as "no order" throughout this view, so callers test
// docNumber before they act on a key.
OrderIndexKey OrderIndexKey::Parse(const char *key) {
    CancelIndexKey parsed{};
    ParseCancelIndexKey(&parsed, key);
    OrderIndexKey out;
    out.docNumber = parsed.doc_number;
    out.sequence = parsed.sequence;
    return out;
}

NewCanIndexList::NewCanIndexList() : ABaseFormView("NewCancelIndexList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    ControlTable &c = Controls();
    // The labels have the odd numbers 6385 to 6395 and each field the even number after it, such
    // as label 6385 for kOrderType 6386.
    for (int id = 6385; id <= 6395; id += 2) c.AddStatic(id, 0);
    c.AddExpandEdit(kOrderType, "", 1, kExpandTemplateM, "PURVEYOR_ORDER_TYPE", nullptr, 0);
    c.AddExpandEdit(kMaterial, "", 2, kExpandTemplateM, "PURVEYOR_ORDER_MATERIAL", nullptr, 0);
    c.AddExpandEdit(kOrderGroup, "", 10, kExpandTemplateM, "PURVEYOR_ORDER_GROUP", nullptr, 0);
    c.AddReturnEdit(kVendor, 20);
    c.AddButton(kVendorButton);
    c.AddDateEdit(kDateFrom);
    c.AddDateEdit(kDateTo);
    for (int id : {kFilter, kClearFilter, kPrint, kExpand, kDelete, kDeleteAll}) c.AddButton(id);
}

// The filters live in the program's ZadIvi.ini from one run to the next: written as the view
// goes.
NewCanIndexList::~NewCanIndexList() { SaveFilters(); }

AListBox *NewCanIndexList::List() { return GetAListBox(kList); }

int NewCanIndexList::GetLineCount() {
    AListBox *list = List();
    return list ? list->Count() : 0;
}

// The one-time setup must not run again on a later call, or it would empty the list and overwrite
// the user's filters with the saved ones. The state is therefore read before the base call, which
// may change it.
void NewCanIndexList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    RequestC0517 &request = *RequestC0517::Instance();
    // The request is a shared instance that can still hold counts from earlier use; they are
    // zeroed before the list takes it as its line source.
    request.line_count = 0;
    request.second_count = 0;
    if (AListBox *list = List()) {
        list->SetLineSource(&request);
        list->ClearLines();
    }
    refresh_filter_ = FirstLetterYes(kSection, "RefreshFilter");
    refresh_on_start_ = FirstLetterYes(kSection, "RefreshOnStart");
    for (int id : {kOrderType, kMaterial, kOrderGroup})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetEnterNotify(true);
    LoadFilters();
}

void NewCanIndexList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    // Unlike the constructor's loop this one steps by one, so it takes in the labels and the
    // fields together.
    for (int id = 6385; id <= 6396; ++id) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {kVendorButton, kFilter, kClearFilter}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {kPrint, kExpand, kDelete, kDeleteAll}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

void NewCanIndexList::LoadFilters() {
    for (const TextFilter &f : kTextFilters) {
        char value[32] = {};
        // The size passed includes the terminating zero: width 20 for the vendor gives 21, which
        // fits the 32 bytes of the buffer.
        ReadProgramZadIviSetting(kSection, f.key, "", value, int(f.width) + 1, 0, false);
        if (UiWindow *w = Item(f.id)) w->SetText(value);
    }
    for (const DateFilter &f : kDateFilters) {
        char value[16] = {};
        ReadProgramZadIviSetting(kSection, f.key, "", value, sizeof value, 0, false);
        // An empty or non-numeric entry becomes 0, the same value OnClearFilter sets for no date.
        if (auto *edit = dynamic_cast<ADateEdit *>(GetControl(f.id, BDLG_NONE))) edit->SetDateValue(std::atol(value));
    }
    // Set only once the controls are filled. Until then TakeFilters does nothing, so change
    // notices sent during loading can't copy a half-filled form; the call that follows needs the
    // flag to be true.
    loaded_filters_ = true;
    TakeFilters();
}

// Copies the controls into the members SaveFilters writes. A control that isn't there gives an
// empty text or a date of 0.
void NewCanIndexList::TakeFilters() {
    if (!loaded_filters_) return;
    for (size_t i = 0; i < 4; ++i) filter_texts_[i] = FieldText(kTextFilters[i].id, kTextFilters[i].width);
    for (size_t i = 0; i < 2; ++i) {
        auto *edit = dynamic_cast<ADateEdit *>(GetControl(kDateFilters[i].id, BDLG_NONE));
        filter_dates_[i] = edit ? edit->GetDateValue() : 0;
    }
}

void NewCanIndexList::SaveFilters() {
    // A view that never came up has nothing of the user's to keep.
    if (!loaded_filters_) return;
    for (size_t i = 0; i < 4; ++i) WriteProgramZadIviSetting(kSection, kTextFilters[i].key, filter_texts_[i].c_str());
    for (size_t i = 0; i < 2; ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "%ld", filter_dates_[i]);
        WriteProgramZadIviSetting(kSection, kDateFilters[i].key, value);
    }
}

// Cuts the text to the width the request and the settings entry expect; a missing control reads as
// empty.
std::string NewCanIndexList::FieldText(int id, size_t width) {
    UiWindow *w = Item(id);
    std::string text = w ? w->Text() : "";
    if (text.size() > width) text.resize(width);
    return text;
}

// Three cases: no library empties and disables the form, a changed library starts the list afresh,
// and an unchanged one only sets the overview text again, so the rows and the selection survive.
// library_ starts empty, so the first refresh with a library counts as a change.
void NewCanIndexList::Refresh() {
    EnableForm(1);
    const std::string library = CurrentLibrary();
    if (library.empty()) {
        ClearAll();
        return;
    }
    if (library != library_) {
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kMaterial, BDLG_NONE)))
            e->SetExpandTexts(library.c_str(), library.c_str());
        // Stored before the calls below, since OnSelChange and RunFilter both work with library_
        // and RunFilter returns at once while it is empty.
        library_ = library;
        if (AListBox *list = List()) list->ClearLines();
        OnSelChange();
        if (refresh_on_start_) RunFilter();
        return;
    }
    SetOverviewText(library, &key_.docNumber, 1);
}

// The lines go first because UpdateButtons judges by the list's count and selection; with none
// left it switches off the delete, print and expand buttons.
void NewCanIndexList::ClearAll() {
    if (AListBox *list = List()) list->ClearLines();
    key_ = OrderIndexKey{};
    UpdateButtons();
    EnableForm(0);
    SetOverviewText("", nullptr, 1);
    RequestC0517::Instance()->Record().Reset();
    if (expand_) expand_->Clear();
}

void NewCanIndexList::ApplyFilters() {
    // Brings the copy to be saved up to date, so that what is stored matches the filter sent to
    // the server.
    TakeFilters();
    auto date = [this](int id) -> int32_t {
        auto *edit = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE));
        return edit ? int32_t(edit->GetDateValue()) : 0;
    };
    RequestC0517::Instance()->SetFilter(library_, date(kDateFrom), date(kDateTo), FieldText(kOrderGroup, 10),
                                        FieldText(kVendor, 20), FieldText(kOrderType, 1),
                                        FieldText(kMaterial, 2));
}

// Runs the query for library_ with the present control values and shows its first page. It is also
// how the list is brought up to date after deletions.
void NewCanIndexList::RunFilter() {
    if (library_.empty()) return;
    ApplyFilters();
    RequestC0517 &request = *RequestC0517::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    wait.End();
    // An error ends the run only when no page was taken, and the list then keeps its rows. If a
    // page did arrive, its lines are shown despite the error code.
    if (out.error_code != 0 && !request.PageTaken()) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (AListBox *list = List()) {
        list->AttachLineSource(&request);
        if (request.first_line) list->SetCaptionLine(request.first_line);
        if (list->Count() > 0) list->SetSelection(0);
    }
    // Called directly so that key_, the buttons and the order display follow the new rows, also
    // when the result is empty and no row could be selected.
    OnSelChange();
    // Must come after OnSelChange, which has just set the overview text for the first order; this
    // blanks it again.
    SetOverviewText("", nullptr, 1);
}

// Row numbers start at 0 and come out in ascending order, which DeleteMany's positions inherit.
std::vector<int> NewCanIndexList::SelectedLines() {
    std::vector<int> lines;
    AListBox *list = List();
    if (!list) return lines;
    for (int i = 0; i < list->Count(); ++i)
        if (list->IsSelected(i)) lines.push_back(i);
    return lines;
}

void NewCanIndexList::OnSelChange() {
    AListBox *list = List();
    const std::vector<int> selected = SelectedLines();
    bool placeholder = false;
    // Reset before the selection is looked at, so with no row, several rows or a placeholder no
    // earlier order's key is left for printing or deletion to pick up.
    key_ = OrderIndexKey{};
    if (list && selected.size() == 1) {
        if (list->IsEmptyLine(selected[0])) {
            placeholder = true;
        } else {
            std::string text;
            list->GetLineKey(&text, selected[0]);
            key_ = OrderIndexKey::Parse(text.c_str());
        }
    }
    // A placeholder not fetched yet: no key, and the buttons keep their state.
    if (placeholder) return;
    UpdateButtons();
    SetOverviewText(library_, &key_.docNumber, 1);
    if (expand_) expand_->ShowOrder(library_, key_.docNumber, key_.sequence);
}

// Delete All needs only lines, the other three a selection. Expand and Print stay on with several
// rows selected and turn that case down themselves with a message.
void NewCanIndexList::UpdateButtons() {
    AListBox *list = List();
    const bool lines = list && list->Count() > 0;
    const bool selected = lines && !SelectedLines().empty();
    if (UiWindow *w = Item(kDeleteAll)) w->Enable(lines);
    for (int id : {kExpand, kDelete, kPrint})
        if (UiWindow *w = Item(id)) w->Enable(selected);
}

void NewCanIndexList::OnExpand() {
    if (SelectedLines().size() != 1) {
        ::ShowMessage(this, "OnlySingleSelection", "");
        return;
    }
    // The single selected row may be a placeholder, which leaves the key at 0.
    if (key_.docNumber == 0) return;
    if (PurveyorMainFrame *frame = CurrentPurveyorFrame()) frame->ShowOrder(key_.docNumber, key_.sequence);
}

void NewCanIndexList::OnPrint() {
    if (!Usable(Item(kPrint))) return;
    if (SelectedLines().size() != 1) {
        ::ShowMessage(this, "OnlySingleSelection", "");
        return;
    }
    if (key_.docNumber == 0) return;
    // Chosen before the request because the selection travels with it; the server's answer then
    // names the file to fetch.
    const PrintSelection selection = SelectPrintout("OrderInfo");
    RequestC0508 &request = *RequestC0508::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.PrintInfo(out, library_, key_.docNumber, key_.sequence, selection);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    FetchAndPrint(library_, request.print_file_name);
}

// Deletes in up to two requests. SingleCheck goes first and reports what is attached to the order;
// if it reports none of the four kinds, nothing more is sent and the order counts as deleted.
// Otherwise the user is asked about each reported kind and SingleForce follows only after the last
// question. Callers run the filter again only on 1, so a refusal or an error leaves the list as it
// was.
int NewCanIndexList::DeleteOrder(int32_t docNumber, int32_t sequence) {
    if (docNumber == 0) return 0;
    const RequestPrintChoice choice = ChoiceOf(SelectPrintout("OrderDelete"));
    RequestC0516 &request = *RequestC0516::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.SingleCheck(out, library_, docNumber, sequence, choice);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return 0;
    }
    // The answers of the check are copied here, before SingleForce uses the same request object
    // again.
    const struct {
        bool reported;
        const char *question;
    } kinds[] = {{request.HasInvoices(), "DeleteOrderHasInvoices"},
                 {request.HasArrivals(), "DeleteOrderHasArrivals"},
                 {request.ItemsArrived(), "DeleteOrderHasItems"},
                 {request.HasClaims(), "DeleteOrderHasClaims"}};
    bool any = false;
    for (const auto &k : kinds) {
        if (!k.reported) continue;
        any = true;
        // Answer 2 to one question stops the whole deletion. An order with invoices and claims
        // brings two questions, and if neither is answered with 2, one forced request covers both.
        if (::ShowMessage(this, k.question, "") == 2) return 0;
    }
    if (any) {
        ServerWaitScope wait;
        request.SingleForce(out, library_, docNumber, sequence, choice);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return 0;
        }
    }
    // Takes the file name from whichever request ran last, the check or the forced deletion.
    FetchAndPrint(library_, request.FileName());
    return 1;
}

// One row goes through DeleteOrder with its questions about attached records; several go by
// position to DeleteMany, which asks a single question about their number.
void NewCanIndexList::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    const std::vector<int> selected = SelectedLines();
    if (selected.empty()) {
        ::ShowMessage(this, "NoSelection", "");
        return;
    }
    if (selected.size() == 1) {
        if (key_.docNumber == 0) return;
        if (DeleteOrder(key_.docNumber, key_.sequence) == 1) RunFilter();
        return;
    }
    std::vector<int32_t> positions;
    // The request counts from 1 and the list from 0: rows 0 and 4 are sent as positions 1 and 5.
    // Since no key is needed, rows whose page isn't fetched yet can be included.
    for (int i : selected) positions.push_back(i + 1);
    DeleteMany(positions);
}

void NewCanIndexList::OnDeleteAll() {
    if (!Usable(Item(kDeleteAll))) return;
    AListBox *list = List();
    const int lines = list ? list->Count() : 0;
    if (lines == 0) return;
    if (lines == 1) {
        // A single line is deleted by its key, which a placeholder doesn't have, so its row is
        // fetched first. If the key still reads as 0, DeleteOrder returns 0 and nothing is sent.
        if (list->IsEmptyLine(0)) list->FetchRowsAround(0);
        std::string text;
        list->GetLineKey(&text, 0);
        const OrderIndexKey key = OrderIndexKey::Parse(text.c_str());
        if (DeleteOrder(key.docNumber, key.sequence) == 0) return;
        RunFilter();
        return;
    }
    std::vector<int32_t> positions;
    for (int i = 1; i <= lines; ++i) positions.push_back(i);
    DeleteMany(positions);
}

// Sends the positions in pieces of kChunk. With 45 of them the loop starts at 0, 20 and 40 and
// sends 20, 20 and 5, while the title counts 20, 40 and 45 of 45.
void NewCanIndexList::DeleteMany(const std::vector<int32_t> &positions) {
    const int total = int(positions.size());
    // Several orders go only after the user agreed to their number.
    if (::ShowMessage(this, "MultiDeleteConfirm", "d", {total}) != 1) return;
    RequestC0516 &request = *RequestC0516::Instance();
    // The positions have meaning only within this set, so the number is read once and the filter
    // isn't run again until the loop is over.
    const std::string setNumber = RequestC0517::Instance()->SetNumber();
    TextResources *texts = CurrentTextResources();
    int deleted = 0;
    for (int start = 0; start < total; start += kChunk) {
        const int count = std::min(kChunk, total - start);
        const RequestPrintChoice choice = ChoiceOf(SelectPrintout("OrderDeleteMulti"));
        if (texts) {
            std::string title;
            const std::string format = texts->GetWindowText(Name(), "DeleteTitle", "d d");
            if (FormatArguments(format, {start + count, total}, &title)) SetTitle(title);
        }
        RequestResult out;
        ServerWaitScope wait;
        request.Selected(out, library_, setNumber, positions.data() + start, count, choice);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            // Leaves the loop but not the method: chunks already done stay deleted, so the result
            // is still shown and the list fetched again. If the second of three chunks fails, the
            // message gives the first chunk's count against the full total.
            break;
        }
        // Adds the count the server reports rather than the number sent, so the result can be
        // lower than the total without an error.
        deleted += request.Deleted();
        FetchAndPrint(library_, request.FileName());
    }
    ::ShowMessage(this, "GlobalDeleteResult", "d d", {deleted, total});
    RunFilter();
}

void NewCanIndexList::OnClearFilter() {
    for (const TextFilter &f : kTextFilters)
        if (UiWindow *w = Item(f.id)) w->SetText("");
    for (const DateFilter &f : kDateFilters)
        if (auto *edit = dynamic_cast<ADateEdit *>(GetControl(f.id, BDLG_NONE))) edit->SetDateValue(0);
    // RunFilter returns early when there is no library, before it copies the controls; this call
    // makes sure the cleared values are still the ones saved.
    TakeFilters();
    RunFilter();
}

// Confirming a value in a field runs the filter only if the setting allows it; the Filter button
// calls RunFilter directly and ignores the setting.
void NewCanIndexList::OnFilterEnter() {
    if (refresh_filter_) RunFilter();
}

void NewCanIndexList::OnVendorList() {
    // Room for the 20 characters of a vendor code and the terminating zero.
    char code[21] = "", name[151] = "";
    int x = 0, y = 0;
    if (const LanguageTable *languages = CurrentLanguageTable(); languages && Item(kVendorButton))
        languages->GetPopupOrigin(*Item(kVendorButton), &x, &y);
    if (ShowVendorList(this, library_, x, y, code, name, kVendorKind) != 1) return;
    if (UiWindow *w = Item(kVendor)) w->SetText(code);
    // Reports the new text as a change of the field, so that the base class hears of it and
    // TakeFilters copies the code for saving.
    OnMessage({kMsgControlChanged, kVendor, 0});
}

int64_t NewCanIndexList::OnMessage(const UiEvent &event) {
    int64_t answer = ABaseFormView::OnMessage(event);
    if (event.message == kMsgControlChanged) TakeFilters();
    return answer;
}

bool NewCanIndexList::OnCommand(int id, int code) {
    // The range works because kOrderType is the lowest and kDateTo the highest of the field
    // numbers, 6386 to 6396. There is no return here, so the notice still reaches the base class.
    if (code == UI_EN_CHANGE && id >= kOrderType && id <= kDateTo) TakeFilters();
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kList && code == UI_LBN_DBLCLK) {
        OnExpand();
        return true;
    }
    // Only the four text fields run the filter when confirmed; the two dates are missing here and
    // wait for the Filter button or another run.
    if (code == kNotifyValueConfirmed && (id == kOrderType || id == kMaterial || id == kOrderGroup || id == kVendor)) {
        OnFilterEnter();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kFilter: RunFilter(); return true;
        case kClearFilter: OnClearFilter(); return true;
        case kDelete: OnDelete(); return true;
        case kDeleteAll: OnDeleteAll(); return true;
        case kPrint: OnPrint(); return true;
        case kExpand: OnExpand(); return true;
        case kVendorButton: OnVendorList(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
