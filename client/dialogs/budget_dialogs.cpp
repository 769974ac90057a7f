/*
 * Lets the user pick a budget from the server's paged list and hands its key back through the
 * caller's character buffers. The filter values live in the settings and in the shared
 * RequestC0116 object, which also holds the last reply; the filter dialog keeps the two in step.
 * They must be in that object before the list is requested, so the list's constructor sets or
 * clears them first. A chosen line is cut into its key fields, which then serve for the answer,
 * for the balance page and as the starting point of the next page.
 */
#include "client/dialogs/budget_dialogs.h"

#include <algorithm>
#include <memory>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/dialogs/html_text_dialog.h"
#include "client/dialogs/record_lists.h"
#include "client/dialogs/reply_rows.h"
#include "client/dialogs/dialog_text.h"
#include "client/dialogs/server_call.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/vendor_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

using dialogtext::CopyOut;
using dialogtext::EditText;
using dialogtext::TrimRight;

namespace {

// Names both the filter dialog and the settings section that keeps its values.
constexpr const char *kSection = "BudgetListFilter";

std::string ReadKey(const char *key, size_t width) { return dialogtext::ZadIviValue(kSection, key, width); }

// The three fields of a line's key: budget number (50), 5 and 2 characters.
struct BudgetKey {
    std::string number, field5, field2;
};

// Server's budget rows may come without a key: then the code column is the budget number and
// the other two fields are empty.
BudgetKey CutLine(const std::string &line) {
    std::string key = ScreenLineKey(line.c_str());
    if (TrimRight(key).empty()) {
        // Without a key, column 0 supplies the number, cut to the 50 characters the key field
        // would have.
        std::string code = ScreenLineSegmentText(line.c_str(), 0);
        if (code.size() > 50) code.resize(50);
        return {TrimRight(code), "", ""};
    }
    // Padding to 57 characters (50 + 5 + 2) keeps the substr calls below in range: on a shorter
    // key, substr(55, 2) would throw. A longer key is left as it is and its surplus is not read.
    key.resize(std::max<size_t>(key.size(), 57), ' ');
    return {TrimRight(key.substr(0, 50)), TrimRight(key.substr(50, 5)), TrimRight(key.substr(55, 2))};
}

// Uses the process's text resources, or a temporary set of its own when there are none.
std::string WindowText(const std::string &dialog, const std::string &key) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return text->GetWindowText(dialog, key, "");
}

}  // namespace

// ---- The filter ----

BudgetListFilter::BudgetListFilter(UiWindow *parent, const std::string &library)
    : AScreenDialog(parent, kSection, 0, kTemplate), library_(library) {
    Controls().AddExpandEdit(kSubLibrary, library.c_str(), 5, kExpandTemplateS, "ORDER-UNIT", library.c_str(), 0);
    Controls().AddExpandEdit(kStatus, library.c_str(), 2, kExpandTemplateS, "BUDGET-STATUS", nullptr, 0);
    Controls().AddEdit(kYear, 4);
    Controls().AddCheck(kAuthorized);
    for (int id : {6310, 6598, 6589}) Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), kClear, int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
    // The constructor itself loads the stored filter into the members and into the shared request.
    // BudgetList relies on this: it gets the filter in force by constructing this dialog without
    // showing it.
    sub_library_ = ReadKey("SubLibrary", 5);
    year_ = ReadKey("Year", 4);
    status_ = ReadKey("Status", 2);
    authorized_ = ReadKey("Authorized", 1);
    RequestC0116 &list = *RequestC0116::Instance();
    list.SetSubLibraryFilter(sub_library_);
    list.SetYearFilter(year_);
    list.SetStatusFilter(status_);
    list.SetAuthorizedFilter(authorized_);
}

// Judges by what the shared request holds, not by the dialog's controls, so it can be asked when
// no filter dialog exists. The flag counts as unset only when it is "N".
bool BudgetListFilter::FilterIsSet() {
    const RequestC0116 &list = *RequestC0116::Instance();
    return !list.GetSubLibraryFilter().empty() || !list.GetYearFilter().empty() ||
           !list.GetStatusFilter().empty() || list.GetAuthorizedFilter() != "N";
}

bool BudgetListFilter::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    if (UiWindow *w = Item(kSubLibrary)) w->SetText(sub_library_);
    if (UiWindow *w = Item(kYear)) w->SetText(year_);
    if (UiWindow *w = Item(kStatus)) w->SetText(status_);
    if (UiWindow *w = Item(kAuthorized)) w->SetCheck(authorized_ == "Y");
    return true;
}

// The values go to the settings for the next time the dialog is made and to the shared request for
// the next list call. Both must be written, or the list and the stored filter would differ.
void BudgetListFilter::OnOK() {
    sub_library_ = EditText(Item(kSubLibrary), 5);
    year_ = EditText(Item(kYear), 4);
    status_ = EditText(Item(kStatus), 2);
    UiWindow *box = Item(kAuthorized);
    authorized_ = box && box->Check() ? "Y" : "N";
    WriteCommonZadIviSetting(kSection, "SubLibrary", sub_library_.c_str());
    WriteCommonZadIviSetting(kSection, "Year", year_.c_str());
    WriteCommonZadIviSetting(kSection, "Status", status_.c_str());
    WriteCommonZadIviSetting(kSection, "Authorized", authorized_.c_str());
    RequestC0116 &list = *RequestC0116::Instance();
    list.SetSubLibraryFilter(sub_library_);
    list.SetYearFilter(year_);
    list.SetStatusFilter(status_);
    list.SetAuthorizedFilter(authorized_);
    EndDialog(IDOK);
}

bool BudgetListFilter::OnCommand(int id, int code) {
    if (id == kClear && code == UI_BN_CLICKED) {
        // Clearing also confirms: the emptied controls go through OnOK, which stores empty texts
        // and "N" and closes the dialog with IDOK, so the list behind it is loaded again
        // unfiltered.
        for (int e : {kSubLibrary, kYear, kStatus})
            if (UiWindow *w = Item(e)) w->SetText("");
        if (UiWindow *w = Item(kAuthorized)) w->SetCheck(false);
        OnOK();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

// ---- The list ----

BudgetList::BudgetList(UiWindow *parent, const std::string &library, bool use_filter, char *number, char *field5,
                       char *field2)
    : ABaseDialog(parent, "BudgetList", kTemplate), library_(library), use_filter_(use_filter), number_(number),
      field5_(field5), field2_(field2) {
    if (use_filter_) {
        // Constructed only for its effect on the shared request; it is never shown and goes at the
        // end of this block.
        BudgetListFilter load(nullptr, library);
    } else {
        // The request object is shared, so values from an earlier filtered list would still apply
        // if they were not cleared here.
        RequestC0116 &list = *RequestC0116::Instance();
        list.SetSubLibraryFilter("");
        list.SetYearFilter("");
        list.SetStatusFilter("");
        list.SetAuthorizedFilter("N");
    }
    Controls().AddReturnEdit(kStart, 50);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddStatic(6210, 0);
    for (int id : {int(IDOK), kBalance, kFilter, kKeyWords, int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

// "Title" stands for a list narrowed by a filter and "Title1" for one that is not; OnInitDialog
// uses "Title2" when the list is opened without filter use.
void BudgetList::SetFilterTitle() {
    SetTitle(WindowText("BudgetList", BudgetListFilter::FilterIsSet() ? "Title" : "Title1"));
}

bool BudgetList::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kStart, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, 6210, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {int(IDOK), kBalance, kFilter, kKeyWords}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    if (use_filter_) {
        SetFilterTitle();
    } else {
        if (UiWindow *w = Item(kFilter)) w->Show(false);
        SetTitle(WindowText("BudgetList", "Title2"));
    }
    std::string select;
    // The caller's buffer is input as well as output: its text becomes the starting point and the
    // line to select. The field must be filled before LoadList, which reads the start text from
    // it.
    if (number_) {
        select = number_;
        if (UiWindow *w = Item(kStart)) w->SetText(select);
    }
    // A failed first call closes the dialog as cancelled, while initialisation itself still counts
    // as done.
    if (LoadList(select) != 0) EndDialog(IDCANCEL);
    return true;
}

// Loads the first page from the text in the start field and selects the line that matches select.
// Returns the server call's status; when it is not 0, the rows already in the list stay.
int BudgetList::LoadList(const std::string &select) {
    std::string start = EditText(Item(kStart), 500);
    RequestC0116 &request = *RequestC0116::Instance();
    last_status_ = CallServer(this, [&](RequestResult &out) { request.List(out, library_, start); });
    if (last_status_ != 0) return last_status_;
    AListBox *list = GetAListBox(kList);
    if (!list) return 0;
    bool lines = ShowPagedReplyRows(*this, *list, request, {int(IDOK), kBalance});
    // The first line whose budget number begins with the same 20 characters as the text.
    std::string wanted = select;
    // Both sides are blank-padded, so a short number must match as a whole: "AB" becomes "AB" and
    // 18 blanks, which does not match "ABC". Numbers longer than 20 characters are told apart only
    // by their first 20.
    wanted.resize(50, ' ');
    wanted.resize(20);
    for (int i = 0; lines && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        std::string number = CutLine(line).number;
        number.resize(50, ' ');
        if (number.compare(0, 20, wanted) == 0) {
            list->SetSelection(i);
            break;
        }
    }
    return 0;
}

void BudgetList::OnNextPage() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    // Notices are off while lines are added, so that filling the list cannot ask for yet another
    // page. Each path from here on must reach the line that turns them on again, also after a
    // failed call.
    list->SetPagingNotify(false);
    RequestC0116 &request = *RequestC0116::Instance();
    if (request.More() && list->Count() > 0) {
        std::string line;
        list->GetLine(&line, list->Count() - 1);
        // The next page is asked for from the last line's budget number. With a reply of 12 rows,
        // the loop below adds rows 2 to 11, ten new lines.
        BudgetKey last = CutLine(line);
        if (CallServer(this, [&](RequestResult &out) { request.List(out, library_, last.number); }) == 0) {
            // Row 0 is the caption and row 1 repeats the last line.
            for (int i = 2; i < request.RowCount(); ++i) list->AddLine(request.Row(i));
            list->SetBlockedNavKeys(request.More() ? 3 : 4);
        }
    }
    list->SetPagingNotify(true);
}

// Enter in the list reaches OnOK without a click on the button, so the button's state is checked
// here too: a disabled or hidden button means no action. The line is written only when the result
// is true.
bool BudgetList::SelectedLine(int button, std::string *line) {
    UiWindow *w = Item(button);
    if (!w || !w->Enabled() || !w->Visible()) return false;
    AListBox *list = GetAListBox(kList);
    int index = list ? list->Selection() : -1;
    if (index < 0) return false;
    list->GetLine(line, index);
    return true;
}

// Without a usable selection the dialog stays open and the caller's buffers are not touched.
void BudgetList::OnOK() {
    std::string line;
    if (!SelectedLine(IDOK, &line)) return;
    BudgetKey k = CutLine(line);
    CopyOut(k.number, number_, 50);
    CopyOut(k.field5, field5_, 5);
    CopyOut(k.field2, field2_, 2);
    EndDialog(IDOK);
}

void BudgetList::OnBalance() {
    std::string line;
    if (!SelectedLine(kBalance, &line)) return;
    BudgetKey k = CutLine(line);
    RequestC0115 &balance = *RequestC0115::Instance();
    // A status other than 0 ends the step without a page; the list dialog stays open.
    if (CallServer(this, [&](RequestResult &out) { balance.GetHtml(out, library_, k.number, "BUDGET-NUMBER"); }))
        return;
    // The dialog gets a pointer to this copy, which must live until DoModal returns.
    std::string html = balance.Html();
    HtmlTextDialog dlg(this, "BudgetBalance", &html);
    dlg.DoModal(this);
}

void BudgetList::OnFilter() {
    BudgetListFilter filter(this, library_);
    if (filter.DoModal(this) != IDOK) return;
    // The start text is emptied before the load, because LoadList reads it: the new filter's list
    // then begins at the top and not at an old starting point.
    if (UiWindow *w = Item(kStart)) w->SetText("");
    LoadList("");
    SetFilterTitle();
}

void BudgetList::OnKeyWords() {
    // Room for the 50 characters of a budget number and the terminator.
    char number[51] = "";
    int status = 0;
    KeyWordsList words(this, library_.c_str(), number, nullptr, 76, 0, &status, 0);
    // The status is tested first, so the search dialog is not run when its constructor has
    // reported a failure.
    if (status != 0 || words.DoModal(this) != IDOK) return;
    // Only the budget number comes from the search: the other buffers are emptied rather
    // than left with the values of an earlier pick.
    CopyOut(TrimRight(number), number_, 50);
    CopyOut("", field5_, 5);
    CopyOut("", field2_, 2);
    EndDialog(IDOK);
}

// True means the notice was dealt with here; the rest goes to the base dialog. Return in the start
// field loads the list from the typed text without selecting a line, and Enter in the list acts as
// the OK button.
bool BudgetList::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyNextPage) {
        OnNextPage();
        return true;
    }
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    if (id == kStart && code == kNotifyEditReturn) {
        LoadList("");
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kBalance: OnBalance(); return true;
        case kFilter: OnFilter(); return true;
        case kKeyWords: OnKeyWords(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

// The two unnamed numbers have no effect. The filter is in use, and number must hold terminated
// text on entry, since it is read as the starting point. An answer other than IDOK is returned as
// IDCANCEL.
int ShowBudgetList(UiWindow *parent, const std::string &library, int, int, char *number, char *field5,
                   char *field2) {
    BudgetList dlg(parent, library, true, number, field5, field2);
    int answer = dlg.DoModal(parent);
    return answer == IDOK ? IDOK : IDCANCEL;
}
