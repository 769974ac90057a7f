/*
 * Runs the vendor screens: a filtered, paged list for choosing or maintaining vendors, the list of
 * a vendor's order units, the vendor form and the address form. The dialogs work on shared request
 * instances: RequestC0113 keeps the list page and its filters, RequestC0114 the vendor record
 * being edited, RequestC0143 the addresses and RequestC0166 the order units. Constructors make the
 * first server call and give up before adding their controls if it fails, which is why the Show
 * functions test the status before running a dialog. The kind letter has to be set on the requests
 * before a list is opened. Edited fields are copied into the shared record and sent from there,
 * and the list is then loaded again at the vendor's code.
 */
#include "client/dialogs/vendor_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/record_lists.h"
#include "client/dialogs/reply_rows.h"
#include "client/frame/help.h"
#include "client/dialogs/dialog_text.h"
#include "client/dialogs/server_call.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/controls/masked_edit.h"
#include "client/requests/common_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

using dialogtext::CopyOut;
using dialogtext::Cut;
using dialogtext::EditText;
using dialogtext::Get;
using dialogtext::Put;
using dialogtext::TrimRight;
using dialogtext::ZadIviValue;

namespace {

constexpr const char *kFilterSection = "VendorListFilter";

// Uses the application's texts when they are set and otherwise a local instance, built on first
// need, so callers always get a valid reference.
TextResources &Texts() {
    static TextResources local;
    return CurrentTextResources() ? *CurrentTextResources() : local;
}

// If the arguments cannot be filled in, the raw format text is returned, so a title shows its
// pattern instead of going blank.
std::string Formatted(const std::string &dialog, const std::string &key, const std::string &types,
                      const MessageArgs &args) {
    std::string format = Texts().GetWindowText(dialog, key, types);
    std::string out;
    return FormatArguments(format, args, &out) ? out : format;
}

// An empty value counts as no, because its first character is then the terminator.
bool Yes(const char *value) { return value[0] == 'Y' || value[0] == 'y'; }

// A yes/no setting: exactly one character, else the fallback.
std::string CommonFlag(const char *section, const char *key, const char *fallback) {
    char value[16] = "";
    ReadCommonSetting(section, key, fallback, value, sizeof value, 1, true);
    return value;
}

// A vendor line's code (20) and name (150): from its key, or its first two columns where
// Server's row carries no key.
struct VendorKey {
    std::string code, name;
};
// Takes both fields from the hidden key where there is one, else from the visible columns. In a
// key the code fills the first 20 places, blank-padded, and the name the next 150, so a key of
// "V1", 18 blanks and "Smith" gives "V1" and "Smith".
VendorKey CutLine(const std::string &line) {
    std::string key = ScreenLineKey(line.c_str());
    if (TrimRight(key).empty())
        return {Cut(TrimRight(ScreenLineSegmentText(line.c_str(), 0)), 20),
                Cut(TrimRight(ScreenLineSegmentText(line.c_str(), 1)), 150)};
    // Pads or cuts to 20 + 150 characters, so that substr(20, 150) cannot start past the end of a
    // short key.
    key.resize(170, ' ');
    return {TrimRight(key.substr(0, 20)), TrimRight(key.substr(20, 150))};
}

// Gives the text key for the kind's displayed name; kind 2 and any unlisted number use the default
// one.
std::string KindNameKey(int kind) {
    switch (kind) {
    case 3: return "VendorTypeFARLEND";
    case 4: return "VendorTypeBinder";
    default: return "VendorTypePURVEYOR";
    }
}

// Both requests need the same letter: one lists the vendors, the other reads and changes a single
// record. The letter stays in the shared instances, so it is set anew each time a list is opened.
void SetKindLetters(int kind) {
    RequestC0113::Instance()->SetVendorType(VendorKindLetter(kind));
    RequestC0114::Instance()->SetVendorType(VendorKindLetter(kind));
}

// A missing, disabled or hidden control counts as unusable. Handlers ask this because they can be
// reached without the button, for example by Enter in a list.
bool Usable(UiWindow *w) { return w && w->Enabled() && w->Visible(); }

}  // namespace

// Kinds outside 2 to 4 give a blank, not an empty value.
char VendorKindLetter(int kind) {
    switch (kind) {
    case 2: return 'A';
    case 3: return 'I';
    case 4: return 'B';
    default: return ' ';
    }
}

// ---- The filter ----

VendorListFilter::VendorListFilter(UiWindow *parent, const std::string &library, int kind)
    : AScreenDialog(parent, "VendorListFilter", 0, kTemplate), library_(library) {
    // The saved filter is read and put into the list request here, in the constructor. Building
    // the object is therefore enough to apply the saved filter, without showing the dialog, and
    // VendorList relies on that.
    sub_library_ = ZadIviValue(kFilterSection, "SubLibrary", 5);
    currency_ = ZadIviValue(kFilterSection, "Currency", 3);
    status_ = ZadIviValue(kFilterSection, "Status", 200);
    RequestC0113 &list = *RequestC0113::Instance();
    list.SetSubLibraryFilter(sub_library_);
    list.SetCurrencyFilter(currency_);
    list.SetStatusFilter(status_);
    // The same field is checked against another code table for kind 3; the other kinds choose from
    // the order units.
    const char *table = kind == 3 ? "SUB-LIBRARY" : "ORDER-UNIT";
    Controls().AddExpandEdit(kSubLibrary, library.c_str(), 5, 1010, table, library.c_str(), 0);
    Controls().AddExpandEdit(kCurrency, library.c_str(), 3, 1010, "Z82-CURRENCY-NAME", library.c_str(), 0);
    Controls().AddExpandListCtrl(kStatus, library.c_str(), "VENDOR_STATUS", library.c_str(), 0, 0);
    for (int id : {6310, 6588, 6595}) Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), kClear, int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

// Shows the values the constructor read, so the dialog opens with the filter that is in force.
bool VendorListFilter::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    if (UiWindow *w = Item(kSubLibrary)) w->SetText(sub_library_);
    if (UiWindow *w = Item(kCurrency)) w->SetText(currency_);
    if (auto *codes = GetExpandListCtrl(kStatus)) codes->SetSelectedCodes(status_);
    return true;
}

// Stores the filter twice: in the settings for the next time and in the list request for the next
// search. It does not search itself; the caller reloads when it gets IDOK. The selected status
// codes are cut to 200 characters, the length at which the constructor reads them back.
void VendorListFilter::OnOK() {
    sub_library_ = EditText(Item(kSubLibrary), 5);
    currency_ = EditText(Item(kCurrency), 3);
    status_.clear();
    if (auto *codes = GetExpandListCtrl(kStatus)) codes->GetSelectedCodes(&status_);
    status_ = Cut(status_, 200);
    WriteCommonZadIviSetting(kFilterSection, "SubLibrary", sub_library_.c_str());
    WriteCommonZadIviSetting(kFilterSection, "Currency", currency_.c_str());
    WriteCommonZadIviSetting(kFilterSection, "Status", status_.c_str());
    RequestC0113 &list = *RequestC0113::Instance();
    list.SetSubLibraryFilter(sub_library_);
    list.SetCurrencyFilter(currency_);
    list.SetStatusFilter(status_);
    EndDialog(IDOK);
}

bool VendorListFilter::OnCommand(int id, int code) {
    if (id == kClear && code == UI_BN_CLICKED) {
        for (int e : {kSubLibrary, kCurrency})
            if (UiWindow *w = Item(e)) w->SetText("");
        if (auto *codes = GetExpandListCtrl(kStatus)) codes->SetSelectedCodes("");
        // Clearing also confirms: the empty filter is saved and the dialog closes with IDOK, so
        // the caller reloads just as it does after a new filter.
        OnOK();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

// ---- The list ----

VendorList::VendorList(UiWindow *parent, const std::string &library, int kind, bool admin, bool use_filter,
                       char *code, char *name, int *status)
    : ABaseDialog(parent, admin ? "VendorListAdmin" : "VendorList", kTemplate), library_(library), kind_(kind),
      admin_(admin), use_filter_(use_filter), code_(code), name_(name) {
    if (status) *status = 0;
    RequestC0113 &request = *RequestC0113::Instance();
    if (use_filter_) {
        // Built for its constructor's effect alone, which is to load the saved filter into the
        // request. It is never run and is gone at the end of the block.
        VendorListFilter load(nullptr, library, kind);
    } else {
        // The request outlives the dialog, so a filter left by an earlier list has to be emptied,
        // or it would narrow this one.
        request.SetSubLibraryFilter("");
        request.SetCurrencyFilter("");
        request.SetStatusFilter("");
    }
    // Shows whether the list can be had at all. The rows fetched here are not displayed:
    // OnInitDialog loads the list again with the saved order and start point. On failure the
    // controls below are never added, so the dialog must not be run.
    if (CallServer(parent, status, [&](RequestResult &out) { request.List(out, library_, "", 1); })) return;
    Controls().AddGroup(6392);
    Controls().AddRadio(kName);
    Controls().AddRadio(kCode);
    Controls().AddReturnEdit(kStart, 20);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddStatic(6340, 0);
    for (int id : {kNew, int(IDOK), kDuplicate, kDelete, kAddress, kSubLibrary, kFilter, kKeyWords, int(IDCANCEL),
                   kHelpButton})
        Controls().AddButton(id);
    save_start_ = Yes(CommonFlag("VendorList", "SaveVendorListStartPoint", "N").c_str());
}

// Picks one of three titles: without filter use, with an empty filter, or with the filter's
// values. These are read from the request, so the title shows what the next search will send.
// Empty parts are left out: "MAIN", "" and "EUR" become "MAIN EUR".
void VendorList::SetFilterTitle() {
    if (!use_filter_) {
        SetTitle(Formatted(Name(), "Title2", "s", {kind_name_}));
        return;
    }
    const RequestC0113 &request = *RequestC0113::Instance();
    std::string filter;
    for (const std::string &part : {request.GetSubLibraryFilter(), request.GetCurrencyFilter(),
                                    request.GetStatusFilter()}) {
        std::string p = TrimRight(part);
        if (p.empty()) continue;
        if (!filter.empty()) filter += " ";
        filter += p;
    }
    if (!filter.empty()) SetTitle(Formatted(Name(), "Title", "s s", {kind_name_, filter}));
    else SetTitle(Formatted(Name(), "Title1", "s", {kind_name_}));
}

bool VendorList::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kStart, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, 6340, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {6392, kName, kCode}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {kNew, int(IDOK), kDuplicate, kDelete, kAddress, kSubLibrary, kFilter, kKeyWords})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    // Must come before SetFilterTitle, which puts the kind's name into each of its titles.
    kind_name_ = Texts().GetWindowText(Name(), KindNameKey(kind_), "");
    if (!use_filter_)
        if (UiWindow *w = Item(kFilter)) w->Show(false);
    SetFilterTitle();
    // One dialog serves two purposes. For maintenance the OK and Cancel buttons are relabelled;
    // for choosing, the editing buttons are hidden, which also disarms their handlers, since those
    // that edit test Usable first.
    if (admin_) {
        if (UiWindow *w = Item(IDOK)) w->SetText(Texts().GetControlText(Name(), "Btn", "Modify", ""));
        if (UiWindow *w = Item(IDCANCEL)) w->SetText(Texts().GetControlText(Name(), "Btn", "Close", ""));
    } else {
        for (int id : {kNew, kDuplicate, kDelete, kAddress, kSubLibrary})
            if (UiWindow *w = Item(id)) w->Show(false);
    }
    if (UiWindow *w = Item(kSubLibrary))
        w->SetText(Texts().GetControlText(Name(), "Btn", kind_ == 2 ? "OrderUnit" : "SubLibrary", ""));
    // "N" or "n" selects the name order; any other stored value, an empty one included, gives the
    // order by code.
    std::string sort = ZadIviValue("VendorList", "VendorListSortOption", 500);
    bool by_name = sort == "N" || sort == "n";
    if (UiWindow *w = Item(kCode)) w->SetCheck(!by_name);
    if (UiWindow *w = Item(kName)) w->SetCheck(by_name);
    if (save_start_)
        if (UiWindow *w = Item(kStart)) w->SetText(ZadIviValue("VendorList", "VendorListStartPoint", 500));
    // Loads the list in the order and from the start point just set. It has to run after the
    // radios and the start field are filled, because it reads both.
    OnStartPointReturn();
    return true;
}

// Fetches the first page from the start field in the order of the radios and selects the line with
// the given code. On a server failure its code is returned and the old lines stay. A code that is
// not on the first page is simply not selected.
int VendorList::LoadList(const std::string &select) {
    std::string start = EditText(Item(kStart), 500);
    bool by_name = Item(kName) && Item(kName)->Check();
    RequestC0113 &request = *RequestC0113::Instance();
    // Here 2 asks for the name order and 1 for the code order; OnNextPage uses 6 and 5 to continue
    // them.
    if (int rc = CallServer(this, [&](RequestResult &out) { request.List(out, library_, start, by_name ? 2 : 1); }))
        return rc;
    AListBox *list = GetAListBox(kList);
    if (!list) return 0;
    bool lines = ShowPagedReplyRows(*this, *list, request, {int(IDOK), kDuplicate, kDelete});
    std::string wanted = select;
    // Both codes are brought to 20 characters before they are compared, so trailing blanks make no
    // difference. A blank code would match lines without one, so the loop does not run for it.
    wanted.resize(20, ' ');
    for (int i = 0; lines && !TrimRight(select).empty() && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        std::string code = CutLine(line).code;
        code.resize(20, ' ');
        if (code == wanted) {
            list->SetSelection(i);
            break;
        }
    }
    return 0;
}

// Loads the list and remembers the order, and the start point too if the setting asks for it. The
// values are stored whether or not the load succeeded.
void VendorList::OnStartPointReturn() {
    LoadList("");
    std::string start = EditText(Item(kStart), 500);
    if (save_start_) WriteCommonZadIviSetting("VendorList", "VendorListStartPoint", start.c_str());
    // The name order is stored only when its radio is on and the other is off; any other state is
    // stored as "C".
    bool by_name = Item(kName) && Item(kName)->Check() && !(Item(kCode) && Item(kCode)->Check());
    WriteCommonZadIviSetting("VendorList", "VendorListSortOption", by_name ? "N" : "C");
}

// Appends the next page to the loaded lines. Paging notices are off meanwhile, so that adding
// lines cannot ask for yet another page, and they are switched on again on each path past the
// first return. If the call fails the list stays as it was.
void VendorList::OnNextPage() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    list->SetPagingNotify(false);
    RequestC0113 &request = *RequestC0113::Instance();
    if (request.More() && list->Count() > 0) {
        std::string line;
        list->GetLine(&line, list->Count() - 1);
        bool by_name = Item(kName) && Item(kName)->Check();
        // Server's name order is keyed by the name: the name order goes on from the last
        // line's name, the code order from its code.
        VendorKey last = CutLine(line);
        if (CallServer(this, [&](RequestResult &out) {
                request.List(out, library_, by_name ? last.name : last.code, by_name ? 6 : 5);
            }) == 0) {
            // Server leaves out the line the previous page ended with.
            for (int i = 1; i < request.RowCount(); ++i) list->AddLine(request.Row(i));
            // Tells the list whether paging on is still possible: 3 while the server has more
            // lines, 4 at the end.
            list->SetBlockedNavKeys(request.More() ? 3 : 4);
        }
    }
    list->SetPagingNotify(true);
}

// The member hides the free function of the same name, so the leading :: is needed to reach the
// one that takes a window.
bool VendorList::Usable(int id) { return ::Usable(Item(id)); }

// Either output may be null. Without a list or a selection it returns false and writes neither.
bool VendorList::Selected(std::string *code, std::string *name) {
    AListBox *list = GetAListBox(kList);
    int index = list ? list->Selection() : -1;
    if (index < 0) return false;
    std::string line;
    list->GetLine(&line, index);
    VendorKey k = CutLine(line);
    if (code) *code = k.code;
    if (name) *name = k.name;
    return true;
}

// Makes the vendor easy to find again after an edit: by switching to the code order and starting
// at that code, its line should head the first page, where LoadList looks for it. It calls
// LoadList directly, so the stored start point and sort option do not change.
void VendorList::ReloadAt(const std::string &code) {
    if (UiWindow *w = Item(kStart)) w->SetText(code);
    if (UiWindow *w = Item(kCode)) w->SetCheck(true);
    if (UiWindow *w = Item(kName)) w->SetCheck(false);
    LoadList(code);
}

// Ends the dialog with the chosen vendor, or in maintenance opens the vendor for editing and stays
// open. Enter in the list comes here as well, hence the test of the button.
void VendorList::OnOK() {
    if (!Usable(IDOK)) return;
    std::string code, name;
    if (!Selected(&code, &name)) return;
    if (!admin_) {
        CopyOut(code, code_, 20);
        CopyOut(name, name_, 150);
        EndDialog(IDOK);
        return;
    }
    // Vendors of kind 2 go to the order unit list when First() is set. Its result is not tested:
    // units may have been changed there even if it was closed by Cancel, so the reload below runs
    // in either case.
    if (RequestC0113::Instance()->First() && kind_ == 2) {
        ShowVendorOrderUnit(this, library_, code, kind_);
    } else {
        // The form writes the code back through this pointer, so it gets a writable buffer of 20
        // characters and the terminator.
        char buffer[21];
        CopyOut(code, buffer, 20);
        if (ShowVendorForm(this, library_, VendorForm::Modify, buffer, kind_) != IDOK) return;
    }
    ReloadAt(code);
}

// The buffer goes in empty and comes back with the code the user entered, and the list is reloaded
// at that code. A result other than IDOK leaves the list as it is.
void VendorList::OnNew() {
    if (!Usable(kNew)) return;
    char code[21] = "";
    if (ShowVendorForm(this, library_, VendorForm::New, code, kind_) != IDOK) return;
    ReloadAt(TrimRight(code));
}

// One buffer serves both ways: the source vendor's code goes in and the new vendor's code comes
// out. The reload thus lands on the copy, not on the source.
void VendorList::OnDuplicate() {
    if (!Usable(kDuplicate)) return;
    std::string source;
    if (!Selected(&source, nullptr)) return;
    char code[21];
    CopyOut(source, code, 20);
    if (ShowVendorForm(this, library_, VendorForm::Duplicate, code, kind_) != IDOK) return;
    ReloadAt(TrimRight(code));
}

// Deletes after a confirmation; the answers 2 and IDNO stop it. The empty order unit in the
// request addresses the vendor itself, whereas VendorOrderUnit passes a unit to delete a single
// one.
void VendorList::OnDelete() {
    if (!Usable(kDelete)) return;
    std::string code;
    if (!Selected(&code, nullptr)) return;
    int answer = ::ShowMessage(this, "DeleteConfirmation", "");
    if (answer == 2 || answer == IDNO) return;
    if (CallServer(this, [&](RequestResult &out) { RequestC0114::Instance()->Delete(out, library_, code, ""); }))
        return;
    // ReloadAt may have left the deleted code in the start field, so the field is emptied and the
    // list starts at the beginning.
    if (UiWindow *w = Item(kStart)) w->SetText("");
    LoadList("");
}

// Opens the addresses of the selected vendor. The list is not loaded again afterwards, so its
// lines and selection stay.
void VendorList::OnAddress() {
    if (!Usable(kAddress)) return;
    std::string code;
    if (!Selected(&code, nullptr)) return;
    ShowVendorAddressForm(this, library_, code);
}

void VendorList::OnSubLibrary() {
    if (!Usable(kSubLibrary)) return;
    std::string code;
    if (!Selected(&code, nullptr)) return;
    // Only the answer 1 reloads the list; any other leaves the lines and the selection alone.
    if (EditRecordSubLibraries(this, library_, kind_, code) == 1) ReloadAt(code);
}

// The filter dialog puts its values into the shared request when it is confirmed, so LoadList
// sends them without being told. The title comes last because it reads the filter from the same
// request. The start point is emptied so that the filtered list is seen from its beginning.
void VendorList::OnFilter() {
    VendorListFilter filter(this, library_, kind_);
    if (filter.DoModal(this) != IDOK) return;
    if (UiWindow *w = Item(kStart)) w->SetText("");
    LoadList("");
    SetFilterTitle();
}

// A vendor found by keyword ends the dialog when choosing, just as a line does. In maintenance it
// becomes the start of a fresh page. The buffers hold 20 and 150 characters with their
// terminators.
void VendorList::OnKeyWords() {
    char code[21] = "", name[151] = "";
    int status = 0;
    KeyWordsList words(this, library_.c_str(), code, name, 70, kind_, &status, 0);
    if (status != 0 || words.DoModal(this) != IDOK) return;
    if (!admin_) {
        CopyOut(TrimRight(code), code_, 20);
        CopyOut(TrimRight(name), name_, 150);
        EndDialog(IDOK);
        return;
    }
    // The found code is the start of a list by code; the start point keeps its text.
    RequestC0113 &request = *RequestC0113::Instance();
    // The search goes by code whatever radio is on, because a code was found and it would be no
    // start point in the name order.
    if (CallServer(this, [&](RequestResult &out) { request.List(out, library_, TrimRight(code), 1); })) return;
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    ShowPagedReplyRows(*this, *list, request, {int(IDOK), kDuplicate, kDelete});
}

// Kind 3 has its own topics for both uses, while kind 4 has one for maintenance and shares the
// general topic when choosing.
void VendorList::ShowHelp() {
    const char *topic = admin_ ? "VendorListAdmin" : "VendorList";
    if (kind_ == 3) topic = admin_ ? "SupplierListAdmin" : "SupplierList";
    else if (kind_ == 4 && admin_) topic = "BinderListAdmin";
    ::ShowHelp(this, topic);
}

bool VendorList::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyNextPage) {
        OnNextPage();
        return true;
    }
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    if (id == kStart && code == kNotifyEditReturn) {
        OnStartPointReturn();
        return true;
    }
    // The radios may report a click in either of two ways, and both are taken. The start text
    // belongs to the order just left, a code or a name, so it is emptied before the list is loaded
    // in the new order.
    if ((id == kName || id == kCode) && (code == UI_BN_CLICKED || code == kNotifyButtonClicked)) {
        if (UiWindow *w = Item(kStart)) w->SetText("");
        LoadList("");
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNew: OnNew(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        case kAddress: OnAddress(); return true;
        case kSubLibrary: OnSubLibrary(); return true;
        case kFilter: OnFilter(); return true;
        case kKeyWords: OnKeyWords(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

// The kind letter must be set first, because the constructor already sends a list request. Returns
// 1 when a vendor was chosen and 2 for a cancel or a failed start; the buffers are filled only for
// 1. The two unnamed numbers are not used.
int ShowVendorList(UiWindow *parent, const std::string &library, int, int, char *code, char *name, int kind) {
    SetKindLetters(kind);
    int status = 0;
    VendorList dlg(parent, library, kind, false, true, code, name, &status);
    if (status != 0) return 2;
    return dlg.DoModal(parent) == IDOK ? 1 : 2;
}

// Passes null buffers, which is possible because the maintenance mode never copies a choice out.
// The filter is used only for an exact capital "Y"; a small "y", which Yes would accept, leaves it
// off.
void ShowVendorListAdmin(UiWindow *parent, const std::string &library, int kind) {
    SetKindLetters(kind);
    bool filter = CommonFlag("VendorListFilter", "ShowVendorListFilter", "N") == "Y";
    int status = 0;
    VendorList dlg(parent, library, kind, true, filter, nullptr, nullptr, &status);
    if (status == 0) dlg.DoModal(parent);
}

// ---- Order units ----

OrderUnitSelection::OrderUnitSelection(UiWindow *parent, const std::string &library, char *order_unit,
                                       char *permission)
    : ABaseDialog(parent, "OrderUnitSelection", kTemplate), library_(library), order_unit_(order_unit),
      permission_(permission) {
    Controls().AddExpandCombo(kCombo, library.c_str(), "ORDER-UNIT", library.c_str(), 1, 0);
    Controls().AddStatic(6553, 0);
    Controls().AddCheck(kPermission);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

// Gives the selected unit trimmed and cut to 5 characters, or an empty text when nothing is
// selected.
std::string OrderUnitSelection::Chosen() {
    std::string code;
    if (auto *combo = GetExpandCombo(kCombo)) combo->GetSelectedText(&code);
    return Cut(TrimRight(code), 5);
}

bool OrderUnitSelection::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    // The permission box stays hidden: the flag handed out is always "N", and Server decides
    // the permission from the user's rights.
    if (UiWindow *w = Item(kPermission)) {
        w->SetCheck(false);
        w->Show(false);
    }
    if (auto *combo = GetExpandCombo(kCombo)) {
        // The list may not have been read yet. Reloading comes before the test for items, as an
        // unread list would look empty and nothing would be preselected.
        combo->ReloadIfDeferred();
        if (!combo->Items().empty()) combo->SetSelection(0);
    }
    std::string code = Chosen();
    // The first unit is already in the caller's buffer here, before any confirmation, so the
    // caller may use the buffer only after IDOK.
    CopyOut(code, order_unit_, 5);
    // OK stays off although a unit is preselected; a selection event in OnCommand that leaves a
    // unit chosen switches it on.
    if (UiWindow *w = Item(IDOK)) w->Enable(false);
    return true;
}

bool OrderUnitSelection::OnCommand(int id, int code) {
    if (id == kCombo && (code == UI_CBN_SELCHANGE || code == 1344)) {
        std::string unit = Chosen();
        CopyOut(unit, order_unit_, 5);
        if (UiWindow *w = Item(IDOK)) w->Enable(!unit.empty());
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// Copies the unit once more, so the buffer matches the selection at the moment of closing. The
// permission buffer needs two bytes, for the letter and the terminator.
void OrderUnitSelection::OnOK() {
    if (!::Usable(Item(IDOK))) return;
    CopyOut(Chosen(), order_unit_, 5);
    UiWindow *box = Item(kPermission);
    CopyOut(box && box->Check() ? "Y" : "N", permission_, 1);
    EndDialog(IDOK);
}

// Fetches the vendor's units into the shared RequestC0166, from which Fill later draws the lines.
// On failure the controls are not added and the status tells the caller not to run the dialog.
VendorOrderUnit::VendorOrderUnit(UiWindow *parent, const std::string &library, const std::string &vendor, int kind,
                                 int *status)
    : ABaseDialog(parent, "VendorOrderUnit", kTemplate), library_(library), vendor_(vendor), kind_(kind) {
    if (status) *status = 0;
    if (CallServer(parent, status, [&](RequestResult &out) { RequestC0166::Instance()->Send(out, library_, vendor_); }))
        return;
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(IDOK), kDelete, kAdd, int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool VendorOrderUnit::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(IDOK), kDelete, kAdd}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    SetTitle(Formatted(Name(), "Title", "s", {Texts().GetWindowText(Name(), KindNameKey(kind_), "")}));
    // The lines come first: OnSelection sets the buttons from the selection that Fill makes.
    Fill();
    OnSelection();
    return true;
}

// Draws the rows the request already holds and calls no server, so a Send must have succeeded
// before. The first line is selected to give the buttons something to act on.
void VendorOrderUnit::Fill() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const RequestC0166 &request = *RequestC0166::Instance();
    ShowReplyRows(*list, request);
    if (list->Count() > 0) list->SetSelection(0);
}

// The unit is the first 5 characters of the line's key, trimmed. No selection gives an empty text,
// which the delete request would read as the main record; the button tests keep that case out.
std::string VendorOrderUnit::SelectedUnit() {
    AListBox *list = GetAListBox(kList);
    int index = list ? list->Selection() : -1;
    if (index < 0) return "";
    std::string line;
    list->GetLine(&line, index);
    return TrimRight(Cut(ScreenLineKey(line.c_str()), 5));
}

// Both sides of the comparison are trimmed and the library is cut to 5 characters, the width of a
// unit in the key. On the line of the unit "ABC50" in the library "ABC50", Delete is therefore off
// while OK and Add stay on.
void VendorOrderUnit::OnSelection() {
    AListBox *list = GetAListBox(kList);
    bool lines = list && list->Count() > 0 && list->Selection() >= 0;
    for (int id : {kAdd, int(IDOK)})
        if (UiWindow *w = Item(id)) w->Enable(lines);
    // The vendor's main record (the order unit of the library itself) is never deleted here.
    if (UiWindow *w = Item(kDelete)) w->Enable(lines && SelectedUnit() != TrimRight(Cut(library_, 5)));
}

// Fetches the units again and selects the given one. If the call fails the old lines stay; if no
// line matches, as after a deletion with an empty text, the first line chosen by Fill stays
// selected. The buttons are set last, from the final selection.
void VendorOrderUnit::Reload(const std::string &select) {
    if (CallServer(this, [&](RequestResult &out) { RequestC0166::Instance()->Send(out, library_, vendor_); })) return;
    Fill();
    AListBox *list = GetAListBox(kList);
    for (int i = 0; list && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        if (TrimRight(Cut(ScreenLineKey(line.c_str()), 5)) == select) {
            list->SetSelection(i);
            break;
        }
    }
    OnSelection();
}

// The line whose unit is the library itself opens the vendor's main record, any other line the
// record of that unit. The dialog remains open and its lines are not reloaded. The local buffer is
// there for the form to write the code to.
void VendorOrderUnit::OnOK() {
    if (!::Usable(Item(IDOK))) return;
    std::string unit = SelectedUnit();
    char code[21];
    CopyOut(vendor_, code, 20);
    if (unit != TrimRight(Cut(library_, 5)))
        ShowVendorForm(this, library_, VendorForm::ModifyUnit, code, kind_, unit);
    else
        ShowVendorForm(this, library_, VendorForm::Modify, code, kind_);
}

bool VendorOrderUnit::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelection();
        return false;
    }
    if (id == kAdd && code == UI_BN_CLICKED) {
        if (!::Usable(Item(kAdd))) return true;
        // Filled by the selection dialog: a unit of up to 5 characters and a one-letter
        // permission, each with its terminator. Both are then passed on to the form that creates
        // the unit's record.
        char unit[6] = "", permission[2] = "N";
        OrderUnitSelection pick(this, library_, unit, permission);
        if (pick.DoModal(this) != IDOK) return true;
        char vendor[21];
        CopyOut(vendor_, vendor, 20);
        if (ShowVendorForm(this, library_, VendorForm::NewUnit, vendor, kind_, unit, permission) == IDOK)
            Reload(unit);
        return true;
    }
    if (id == kDelete && code == UI_BN_CLICKED) {
        if (!::Usable(Item(kDelete))) return true;
        int answer = ::ShowMessage(this, "DeleteConfirmation", "");
        if (answer == 2 || answer == IDNO) return true;
        // The button test above matters here: OnSelection turns Delete off for the main record and
        // for an empty list, so the unit sent is one that was selected on its own line.
        if (CallServer(this, [&](RequestResult &out) {
                RequestC0114::Instance()->Delete(out, library_, vendor_, SelectedUnit());
            }) == 0)
            Reload("");
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void VendorOrderUnit::ShowHelp() {
    ::ShowHelp(this, kind_ == 3 ? "SupplierListAdmin" : kind_ == 4 ? "BinderListAdmin" : "VendorOrderUnitAdmin");
}

// Returns 2 when the units could not be read, otherwise the dialog's own result.
int ShowVendorOrderUnit(UiWindow *parent, const std::string &library, const std::string &vendor, int kind) {
    int status = 0;
    VendorOrderUnit dlg(parent, library, vendor, kind, &status);
    if (status != 0) return 2;
    return dlg.DoModal(parent);
}

// ---- The vendor form ----

namespace {

// The name picks the set of texts the form uses, so suppliers and binders get their own wording on
// the same template.
const char *FormName(int kind) { return kind == 3 ? "SuppForm" : kind == 4 ? "BinderForm" : "VendorForm"; }

}  // namespace

// Prepares the form in a fixed order: the library's switches, the vendor record, then the
// controls. If either server call fails it returns early with the status set and the controls
// missing, so the form must not be run.
VendorForm::VendorForm(UiWindow *parent, const std::string &library, int mode, char *code, int kind, int *status,
                       const std::string &order_unit, const std::string &permission)
    : AScreenDialog(parent, FormName(kind), 2, kTemplate), library_(library), order_unit_(TrimRight(order_unit)),
      permission_(permission.empty() ? "N" : permission), mode_(mode), kind_(kind), code_(code) {
    if (status) *status = 0;
    // Kept apart from the caller's buffer because OnOK overwrites that buffer with the new code,
    // and the address copy still needs the old one.
    source_code_ = code ? Cut(code, 20) : "";
    HideMessage();
    RequestC0167 &switches = *RequestC0167::Instance();
    if (CallServer(parent, status, [&](RequestResult &out) { switches.Send(out, library_); })) return;
    const C0167Message &s = switches.Record().Msg();
    const char *flags[6] = {s.switch_1, s.switch_2, s.switch_3, s.switch_4, s.switch_5, s.switch_6};
    // Only an "N" locks a group; an empty or any other value leaves it open. The six flags belong,
    // in order, to the six groups in OnInitDialog.
    for (int i = 0; i < 6; ++i) flags_[i] = flags[i][0] == 'N' ? 'N' : 'Y';

    // The record lives in the shared request. The form fills its controls from it, writes them
    // back into it and sends it, so nothing else may load another vendor while the form is open.
    RequestC0114 &request = *RequestC0114::Instance();
    C0114Message &m = request.Record().Msg();
    if (mode_ == New) {
        // Clears what an earlier vendor left in the shared record before the starting values go
        // in. The two numbers set to today are those FillFields shows as the opening and update
        // dates.
        request.Init();
        long today = ControlDates().TodayNumber();
        request.SetNumber002(int32_t(today));
        request.SetNumber003(int32_t(today));
        Put(m.f204_s, "-");
        Put(m.extra_6, "L");
        Put(m.vendor_code, "");
    } else {
        HideMessage();
        // Three ways to read the starting record: a unit's own record, GetVendorSA as the model
        // for a new unit, or the main record with an empty unit. A duplicate takes the last way
        // and so starts as a full copy.
        if (CallServer(parent, status, [&](RequestResult &out) {
                if (mode_ == ModifyUnit) request.Get(out, library_, source_code_, order_unit_);
                else if (mode_ == NewUnit) request.GetVendorSA(out, library_, source_code_);
                else request.Get(out, library_, source_code_, "");
            }))
            return;
        // Code and name are emptied so that the copy needs its own; OK stays off until a code is
        // typed. The setting decides whether OnOK copies the source's addresses too, and that is
        // the default.
        if (mode_ == Duplicate) {
            Put(m.vendor_code, "");
            Put(m.f102, "");
            duplicate_address_ = CommonFlag("Vendor", "DuplicateAddress", "Y") == "Y";
        }
    }

    const char *delivery = kind == 3 ? "FARLEND_REQUEST_DELIVERY" : kind == 4 ? "BIND_ORDER_DELIVERY"
                                                                               : "PURVEYOR_ORDER_DELIVERY";
    const char *letters = kind == 3 ? "FARLEND_LETTER_TYPE" : kind == 4 ? "BIND_LETTER_TYPE" : "PURVEYOR_LETTER_TYPE";
    // A row gives the control, its screen, its field position, its width and its code table if it
    // has one. Position -1 stands for none. The gap at 8 among the terms fields is filled by the
    // percent field, which is added separately below.
    const FormEdit fields[] = {
        {kCataloger, 0, -1, 10, nullptr},   {kCode, 0, 32, 20, nullptr},
        {kAddCode, 0, 30, 20, nullptr},     {kName, 0, 29, 150, nullptr},
        {kContacts[0], 0, -1, 200, nullptr}, {kContacts[1], 0, -1, 200, nullptr},
        {kContacts[2], 0, -1, 200, nullptr}, {kContacts[3], 0, -1, 200, nullptr},
        {kContacts[4], 0, -1, 200, nullptr}, {kStatus, 0, -1, 2, "VENDOR-STATUS"},
        {kCountry, 0, -1, 10, nullptr},     {kLanguage, 0, 2, 3, "LANG"},
        {kMaterial, 0, -1, 20, nullptr},    {kNote, 0, -1, 200, nullptr},
        {kAccountM, 1, -1, 15, nullptr},    {kAccountS, 1, -1, 15, nullptr},
        {kAccount, 1, -1, 50, nullptr},     {kCurrencies[0], 1, 3, 3, "Z82-CURRENCY-NAME"},
        {kCurrencies[1], 1, 4, 3, "Z82-CURRENCY-NAME"}, {kCurrencies[2], 1, 5, 3, "Z82-CURRENCY-NAME"},
        {kCurrencies[3], 1, 6, 3, "Z82-CURRENCY-NAME"}, {kTermsSign, 1, 7, 1, nullptr},
        {kDeliveries[0], 1, 15, 2, "VENDOR-DELIVERY-TYPE"}, {kDeliveries[1], 1, 16, 2, "VENDOR-DELIVERY-TYPE"},
        {kDeliveries[2], 1, 17, 2, "VENDOR-DELIVERY-TYPE"}, {kDeliveries[3], 1, 18, 2, "VENDOR-DELIVERY-TYPE"},
        {kDeliveries[4], 1, 19, 2, "VENDOR-DELIVERY-TYPE"}, {kDelays[0], 1, 9, 3, nullptr},
        {kDelays[1], 1, 10, 3, nullptr},    {kDelays[2], 1, 11, 3, nullptr},
        {kDelays[3], 1, 12, 3, nullptr},    {kDelays[4], 1, 13, 3, nullptr},
        {kDefaultDelivery, 1, 20, 2, delivery}, {kLeFormat, 1, 21, 2, letters},
        {kLiFormat, 1, 22, 2, letters},     {kEdFormat, 1, 23, 2, "PURVEYOR_EDI_LETTER_TYPE"},
        {kLeSend, 1, 24, 5, "PURVEYOR_SEND_METHOD"}, {kLiSend, 1, 25, 5, "PURVEYOR_SEND_METHOD"},
        {kEdSend, 1, 26, 5, "PURVEYOR_EDI_SEND_METHOD"},
    };
    Controls().AddDateDisplay(kOpenDate);
    SetControlScreen(kOpenDate, 0);
    SetControlPosition(kOpenDate, 0);
    Controls().AddDateDisplay(kUpdateDate);
    SetControlScreen(kUpdateDate, 0);
    SetControlPosition(kUpdateDate, 1);
    AddFormEdits(library_, fields);
    // The percent is a number, not text, so it cannot go through the table above and gets its
    // screen and position by hand.
    Controls().AddFloatEdit(kTermsPercent, 3, 2);
    SetControlScreen(kTermsPercent, 1);
    SetControlPosition(kTermsPercent, 8);
    for (int id : {6341, 6269, 6342, 6343, 6360, 6344, 6555, 6349, 6350, 6351, 6352, 6346, 6264, 6273, 6353, 6147}) {
        Controls().AddStatic(id, 0);
        SetControlScreen(id, 0);
    }
    for (int id : {6293, 6294, 6594, 6291, 6295, 6709, 6296, 6292, 6298, 6717, 6726, 6286, 6287,
                   6288, 6300, 6302, 6304, 6305, 6584, 6587, 6290, 6599, 6604, 6608, 6310, 6311}) {
        Controls().AddStatic(id, 0);
        SetControlScreen(id, 1);
    }
    // The kind's hidden fields with their labels: an interlibrary-loan supplier has no
    // deliveries and only two delays; suppliers and binders have no EDI letters.
    if (kind == 3) {
        // Has to follow the calls that add the fields and labels, since it replaces the screen
        // they were given there.
        for (int id : kDeliveries) SetControlScreen(id, kNoScreen);
        for (int id : {kDelays[2], kDelays[3], kDelays[4], 6709, 6296, 6292, 6298, 6717, 6287, 6288, 6300})
            SetControlScreen(id, kNoScreen);
    }
    if (kind == 3 || kind == 4)
        for (int id : {kEdFormat, kEdSend, 6304, 6305}) SetControlScreen(id, kNoScreen);
    Controls().AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

// An edit field is made read-only; any other control has no such state and is disabled instead. A
// control that does not exist is passed over.
void VendorForm::SetReadOnly(int id) {
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(id, 0))) e->SetReadOnly(true);
    else if (UiWindow *w = Item(id)) w->Enable(false);
}

bool VendorForm::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    SetTitle(Formatted(Name(), "Title", "s", {order_unit_.empty() ? library_ : order_unit_}));
    if (VembaEdit *c = GetEdit(kCataloger)) c->SetReadOnly(true);
    // The code identifies the record to be replaced or extended, so it is fixed in these three
    // modes. A new vendor and a duplicate need it open.
    if (mode_ == Modify || mode_ == ModifyUnit || mode_ == NewUnit) SetReadOnly(kCode);
    for (int id : kDelays)
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(id, 0))) e->SetInputType(2);
    FillFields();
    // For a unit's record, the name, additional code, language and currencies are always locked.
    // The rest is locked by group according to the library's switches: an "N" in the fourth,
    // flags_[3], locks the default delivery with the letter formats and their sending methods.
    if (mode_ == ModifyUnit || mode_ == NewUnit) {
        for (int id : {kName, kLanguage, kCurrencies[0], kCurrencies[1], kCurrencies[2], kCurrencies[3], kAddCode})
            SetReadOnly(id);
        // The order of the groups must match the order of the switches read in the constructor, as
        // both are reached by the same index.
        const std::vector<std::vector<int>> groups = {
            {kCountry, kMaterial, kStatus},
            {kContacts[0], kContacts[1], kContacts[2], kContacts[3], kContacts[4], kNote},
            {kTermsSign, kTermsPercent, kAccountM, kAccountS, kAccount},
            {kDefaultDelivery, kLeFormat, kLiFormat, kLeSend, kLiSend},
            {kEdFormat, kEdSend},
            {kDeliveries[0], kDeliveries[1], kDeliveries[2], kDeliveries[3], kDeliveries[4], kDelays[0], kDelays[1],
             kDelays[2], kDelays[3], kDelays[4]},
        };
        for (int g = 0; g < 6; ++g)
            if (flags_[g] == 'N')
                for (int id : groups[size_t(g)]) SetReadOnly(id);
    }
    // Runs after FillFields because it looks at the code in the field: a new or duplicated vendor
    // starts with OK off, an existing one with OK on.
    if (UiWindow *ok = Item(IDOK)) ok->Enable(!TrimRight(Item(kCode) ? Item(kCode)->Text() : "").empty());
    return true;
}

// Copies the shared record into the controls. It runs at the start and again after the server
// answers with code 20, so the fields then show the record as it stands after the call. Controls
// that are absent are skipped.
void VendorForm::FillFields() {
    RequestC0114 &request = *RequestC0114::Instance();
    const C0114Message &m = request.Record().Msg();
    auto set = [this](int id, const std::string &text) {
        if (UiWindow *w = Item(id)) w->SetText(text);
    };
    if (auto *d = dynamic_cast<ADateDisplay *>(GetControl(kOpenDate, 0))) d->SetDateValue(request.Number002());
    if (auto *d = dynamic_cast<ADateDisplay *>(GetControl(kUpdateDate, 0))) d->SetDateValue(request.Number003());
    set(kCataloger, Get(m.cat_1_a));
    set(kCode, Get(m.vendor_code));
    set(kAddCode, Get(m.f101));
    set(kName, Get(m.f102));
    const char *contacts[5] = {m.f103_1, m.f103_2, m.f103_3, m.f103_4, m.f103_5};
    // Through the pointer array the sizes of the buffers are lost, so the limit is given by hand:
    // 200 characters and the terminator.
    for (int i = 0; i < 5; ++i) set(kContacts[i], std::string(contacts[i], ::strnlen(contacts[i], 201)));
    set(kStatus, Get(m.f104));
    set(kCountry, Get(m.f105));
    set(kLanguage, Get(m.f106));
    set(kMaterial, Get(m.f107));
    set(kNote, Get(m.f108));
    set(kAccountM, Get(m.f109));
    set(kAccountS, Get(m.f110));
    set(kAccount, Get(m.f111));
    set(kCurrencies[0], Get(m.cu1_a));
    set(kCurrencies[1], Get(m.cu2_a));
    set(kCurrencies[2], Get(m.cu3_a));
    set(kCurrencies[3], Get(m.cu4_a));
    set(kTermsSign, Get(m.f204_s));
    if (ANumberEdit *p = GetFloatEdit(kTermsPercent)) p->SetValue(m.f204_p);
    const char *deliveries[5] = {m.f206_a, m.f207_a, m.f208_a, m.f209_a, m.f210_a};
    const int32_t delays[5] = {m.f206_b, m.f207_b, m.f208_b, m.f209_b, m.f210_b};
    for (int i = 0; i < 5; ++i) {
        set(kDeliveries[i], std::string(deliveries[i], ::strnlen(deliveries[i], 3)));
        char text[16];
        std::snprintf(text, sizeof text, "%ld", long(delays[i]));
        set(kDelays[i], text);
    }
    set(kDefaultDelivery, Get(m.f211));
    // Shows a format number with two digits: 5 becomes "05" and 112 becomes "12". ReadFields turns
    // "05" back into 5.
    auto two = [](int32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d", int(v % 100));
        return std::string(text);
    };
    set(kLeFormat, two(m.f212_a));
    set(kLiFormat, two(m.f214_a));
    set(kEdFormat, two(m.f213_a));
    set(kLeSend, Get(m.f212_b));
    set(kLiSend, Get(m.f214_b));
    set(kEdSend, Get(m.f213_b));
}

// Writes the controls into the shared record, which the request then sends. Values without an
// input here, such as the two dates and the cataloger, keep what the record held before. It must
// therefore work on the same record that was read or initialised in the constructor.
void VendorForm::ReadFields() {
    C0114Message &m = RequestC0114::Instance()->Record().Msg();
    auto text = [this](int id) { return Item(id) ? Item(id)->Text() : std::string(); };
    Put(m.vendor_code, Cut(text(kCode), 20));
    Put(m.f101, text(kAddCode));
    Put(m.f102, text(kName));
    char *contacts[5] = {m.f103_1, m.f103_2, m.f103_3, m.f103_4, m.f103_5};
    // Cuts the text to 200 characters and always terminates it; 201 is the buffer's full size, as
    // in FillFields.
    for (int i = 0; i < 5; ++i) std::snprintf(contacts[i], 201, "%s", text(kContacts[i]).c_str());
    Put(m.f104, text(kStatus));
    Put(m.f105, text(kCountry));
    Put(m.f106, text(kLanguage));
    Put(m.f107, text(kMaterial));
    Put(m.f108, text(kNote));
    Put(m.f109, text(kAccountM));
    Put(m.f110, text(kAccountS));
    Put(m.f111, text(kAccount));
    Put(m.cu1_a, text(kCurrencies[0]));
    Put(m.cu2_a, text(kCurrencies[1]));
    Put(m.cu3_a, text(kCurrencies[2]));
    Put(m.cu4_a, text(kCurrencies[3]));
    Put(m.f204_s, text(kTermsSign));
    if (ANumberEdit *p = GetFloatEdit(kTermsPercent)) m.f204_p = p->GetValue();
    char *deliveries[5] = {m.f206_a, m.f207_a, m.f208_a, m.f209_a, m.f210_a};
    int32_t *delays[5] = {&m.f206_b, &m.f207_b, &m.f208_b, &m.f209_b, &m.f210_b};
    for (int i = 0; i < 5; ++i) {
        // Two characters and the terminator. The delay that follows is read with atol, so an empty
        // or non-numeric field becomes 0.
        std::snprintf(deliveries[i], 3, "%s", text(kDeliveries[i]).c_str());
        *delays[i] = int32_t(std::atol(text(kDelays[i]).c_str()));
    }
    Put(m.f211, text(kDefaultDelivery));
    // atol reads decimal digits whatever stands in front, so "08" gives 8 and a leading zero does
    // no harm.
    m.f212_a = int32_t(std::atol(text(kLeFormat).c_str()));
    m.f214_a = int32_t(std::atol(text(kLiFormat).c_str()));
    m.f213_a = int32_t(std::atol(text(kEdFormat).c_str()));
    Put(m.f212_b, text(kLeSend));
    Put(m.f214_b, text(kLiSend));
    Put(m.f213_b, text(kEdSend));
}

// Saves the record and closes only if the server accepts it. The fields must be read first, since
// both the code and the data sent come from the shared record.
void VendorForm::OnOK() {
    if (!::Usable(Item(IDOK))) return;
    ReadFields();
    RequestC0114 &request = *RequestC0114::Instance();
    std::string code = Get(request.Record().Msg().vendor_code);
    // The caller's buffer is written before the server has answered, so its content counts only
    // when the form returns IDOK.
    CopyOut(code, code_, 20);
    ServerWaitScope wait = ServerCallWait();
    RequestResult out;
    // Existing records are replaced and others are created. The two unit modes name the order
    // unit; the main record goes with an empty one. A new unit also carries the permission passed
    // to the form, while a new vendor gets "N".
    switch (mode_) {
    case Modify: request.Replace(out, library_, code, ""); break;
    case ModifyUnit: request.Replace(out, library_, code, order_unit_); break;
    case NewUnit: request.New(out, library_, code, order_unit_, permission_); break;
    default: request.New(out, library_, code, "", "N"); break;
    }
    wait.End();
    LastRequestResult = out;
    // Code 20 is shown through the form's own message handling rather than a box, after the fields
    // have been refilled from the record. The form stays open for a correction.
    if (out.error_code == 20) {
        FillFields();
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        // The form stays open with the user's input, as the address form does.
        ShowRequestResult(this, out);
        return;
    }
    if (mode_ == New || mode_ == Duplicate) {
        RequestResult copied;
        // Gives the new vendor its addresses, copied from the source or, with an empty source,
        // without one. It uses source_code_ because the caller's buffer already holds the new
        // code.
        RequestC0143::Instance()->Duplicate(copied, library_, duplicate_address_ ? source_code_ : "", code);
        LastRequestResult = copied;
        // A failure here is shown, yet the form still closes with IDOK: the vendor has been
        // created by now, and a second OK would try to create it again.
        if (copied.error_code != 0) ShowRequestResult(this, copied);
    }
    EndDialog(IDOK);
}

int64_t VendorForm::OnMessage(const UiEvent &event) {
    // Every change of the vendor code: Update only while there is one.
    if (event.message == kMsgEditChanged && int(event.wparam) == kCode)
        if (UiWindow *ok = Item(IDOK)) ok->Enable(!TrimRight(Item(kCode) ? Item(kCode)->Text() : "").empty());
    // The event goes on to the base class in every case; the test above only adds the button's
    // state.
    return AScreenDialog::OnMessage(event);
}

// The code buffer is read and written and needs 21 bytes. The result is IDOK after a save and 2
// for everything else, including a form that could not be set up.
int ShowVendorForm(UiWindow *parent, const std::string &library, int mode, char *code, int kind,
                   const std::string &order_unit, const std::string &permission) {
    int status = 0;
    VendorForm form(parent, library, mode, code, kind, &status, order_unit, permission);
    if (status != 0) return 2;
    return form.DoModal(parent) == IDOK ? IDOK : 2;
}

// ---- The addresses ----

const int VendorAddressForm::kIds[5][14] = {
    {6663, 6430, 6431, 6432, 6433, 6355, 6359, 6363, 6361, 6354, 6678, 6685, 6609, 6313},
    {6013, 6033, 6075, 6102, 6317, 6517, 6518, 6519, 6520, 6318, 6319, 6320, 6616, 6322},
    {6103, 6124, 6165, 6187, 6324, 6525, 6526, 6527, 6528, 6325, 6326, 6327, 6188, 6225},
    {6331, 6332, 6333, 6791, 6335, 6533, 6534, 6535, 6536, 6336, 6337, 6338, 6243, 6261},
    {6263, 6264, 6265, 6266, 6267, 6537, 6268, 6371, 6538, 6364, 6365, 6366, 6269, 6279},
};

namespace {

// The subfields of an address block in the form's field order (name, lines 1-4, city, state,
// country, post code, phone, fax, e-mail, IP address, note) and their widths.
struct AddressBlock {
    // These point straight into the request's record, so writing through them changes what will be
    // sent.
    char *f[14];
    // Full buffer sizes with the terminator, which suits both uses: the limit for strnlen when
    // reading and the size for snprintf when writing.
    size_t n[14];
};

// Pastes the subfield letter onto the block's name, so f312 gives m.f312_a and so on. The sizes
// are taken here, where the members are still arrays; from the stored pointers sizeof would give
// the size of a pointer. Both lists must keep the same order, which is also that of the columns in
// kIds.
#define KV_ADDRESS_BLOCK(m, t)                                                                       \
    AddressBlock {                                                                                   \
        {m.t##_a, m.t##_b, m.t##_c, m.t##_d, m.t##_e, m.t##_j, m.t##_k, m.t##_m, m.t##_l, m.t##_f,   \
         m.t##_g, m.t##_h, m.t##_i, m.t##_n},                                                        \
        {sizeof m.t##_a, sizeof m.t##_b, sizeof m.t##_c, sizeof m.t##_d, sizeof m.t##_e,             \
         sizeof m.t##_j, sizeof m.t##_k, sizeof m.t##_m, sizeof m.t##_l, sizeof m.t##_f,             \
         sizeof m.t##_g, sizeof m.t##_h, sizeof m.t##_i, sizeof m.t##_n }                            \
    }

// Subfields of block 311 + address: a name, b to e the lines, f phone, g fax, h e-mail, i IP
// address, j city, k state, l post code, m country, n note.
AddressBlock BlockOf(C0143Message &m, int address) {
    // Addresses run from 0 to 4; the last one is served by the default case.
    switch (address) {
    case 0: return KV_ADDRESS_BLOCK(m, f311);
    case 1: return KV_ADDRESS_BLOCK(m, f312);
    case 2: return KV_ADDRESS_BLOCK(m, f313);
    case 3: return KV_ADDRESS_BLOCK(m, f314);
    default: return KV_ADDRESS_BLOCK(m, f315);
    }
}

#undef KV_ADDRESS_BLOCK

}  // namespace

// Reads the vendor's five addresses in one request before any control is added. If that fails it
// returns with the status set, and the form must not be run.
VendorAddressForm::VendorAddressForm(UiWindow *parent, const std::string &library, const std::string &vendor,
                                     int *status)
    : AScreenDialog(parent, "VendorAddressForm", 5, kTemplate), library_(library), vendor_(vendor) {
    if (status) *status = 0;
    RequestC0143 &request = *RequestC0143::Instance();
    HideMessage();
    if (CallServer(parent, status, [&](RequestResult &out) { request.Get(out, library_, vendor_); })) return;
    int style = request.AddressState();  // 1 "Y", 2 "A", 0 any other
    for (int a = 0; a < 5; ++a) {
        for (int i = 0; i < 14; ++i) {
            int id = kIds[a][i];
            // The width depends on the column: name and lines have 100 in the first address and 50
            // in the others, city to post code 50, phone to e-mail 20 apart from the e-mail
            // itself, and the note 200. Columns 11 and 12 have 60, so the second line of address 0
            // takes 100 and that of address 1 takes 50.
            int width = i <= 4 ? (a == 0 ? 100 : 50) : i <= 7 ? 50 : i <= 10 ? 20 : i <= 12 ? 60 : 200;
            if (i == 11) Controls().AddMailerEdit(id, width);
            else Controls().AddEdit(id, width);
            // The style decides which parts of an address can be seen. Style 1 drops columns 3 and
            // 4, the third and fourth address lines; style 0 drops 5 to 8, city, state, country
            // and post code; style 2 keeps them all.
            bool hidden = (style == 1 && (i == 3 || i == 4)) || (style == 0 && i >= 5 && i <= 8);
            // Each address has a screen of its own, numbered like the address; a hidden field is
            // put on none of them.
            SetControlScreen(id, hidden ? kNoScreen : a);
        }
    }
    Controls().AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

bool VendorAddressForm::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    FillFields();
    return true;
}

// Copies the five blocks into the controls by column, relying on kIds and the address blocks
// having the same order. The lengths are limited by the buffer sizes, so a value that fills its
// buffer is not read past the end.
void VendorAddressForm::FillFields() {
    C0143Message &m = RequestC0143::Instance()->Record().Msg();
    for (int a = 0; a < 5; ++a) {
        AddressBlock b = BlockOf(m, a);
        for (int i = 0; i < 14; ++i)
            if (UiWindow *w = Item(kIds[a][i])) w->SetText(std::string(b.f[i], ::strnlen(b.f[i], b.n[i])));
    }
}

// The reverse of FillFields: each text is cut to its buffer and terminated. Where a control does
// not exist, the record keeps the value the server sent.
void VendorAddressForm::ReadFields() {
    C0143Message &m = RequestC0143::Instance()->Record().Msg();
    for (int a = 0; a < 5; ++a) {
        AddressBlock b = BlockOf(m, a);
        for (int i = 0; i < 14; ++i)
            if (UiWindow *w = Item(kIds[a][i])) std::snprintf(b.f[i], b.n[i], "%s", w->Text().c_str());
    }
}

// Sends the five addresses together in one Replace, not just the one on the visible screen. The
// form closes only on success.
void VendorAddressForm::OnOK() {
    ReadFields();
    ServerWaitScope wait = ServerCallWait();
    RequestResult out;
    RequestC0143::Instance()->Replace(out, library_, vendor_);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        // No control holds a field position here: the message alone, the focus left alone.
        FillFields();
        // The length of the message is limited by its buffer, so a text without a terminator is
        // not read past the end.
        GoToPosition(kNoFieldPosition, std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text)));
        return;
    }
    // The form stays open with the input still in its fields, so the user can try again.
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

// Returns IDOK after a save and 2 both for a cancel and for addresses that could not be read.
int ShowVendorAddressForm(UiWindow *parent, const std::string &library, const std::string &vendor) {
    int status = 0;
    VendorAddressForm form(parent, library, vendor, &status);
    if (status != 0) return 2;
    return form.DoModal(parent) == IDOK ? IDOK : 2;
}
