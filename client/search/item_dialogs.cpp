/*
 * Both dialogs list the lines of one shared RequestC1022 instance. Each constructor puts its
 * selection and form into that instance and fetches before registering a control, so after a
 * failure it returns early with no controls set up. OnInitDialog then attaches the instance to the
 * list as its line source. The global dialog reuses the base's start-up, and for a series it
 * brings back the paging controls the base hid; each page turn fills the same instance again.
 * Because the state is shared, every field a fetch depends on has to be set before that fetch.
 */
#include "client/search/item_dialogs.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client/controls/buttons.h"
#include "client/controls/list_box.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/display_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"

namespace {

std::string Formatted(const std::string &format, const MessageArgs &args) {
    std::string out;
    FormatArguments(format, args, &out);
    return out;
}

// The caller's local object is only the fallback when no current resources exist. The result may
// refer to it, so local must outlive every use of the reference.
TextResources &Texts(TextResources &local) {
    return CurrentTextResources() ? *CurrentTextResources() : local;
}

// Pads with zeros to nine digits: 1234 gives "000001234". The buffer has room for any int32_t, the
// longest being eleven characters with its sign.
std::string Nine(int32_t n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09d", n);
    return digits;
}

// The shared request's first page: 0, or the failure's code (shown).
int32_t FetchFirst(UiWindow *parent) {
    // Sends whatever selection the shared instance holds, so the caller must have set it up first.
    RequestResult out;
    ServerWaitScope wait;
    RequestC1022::Instance()->ClearParams(out, 0, 0);
    // The wait ends before the error is shown, so the message does not come up inside the wait
    // scope.
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(parent, out);
        // The code is read again after the display call; should it be 0 by then, -1 still tells
        // the caller that the fetch failed.
        return out.error_code != 0 ? out.error_code : -1;
    }
    return 0;
}

}  // namespace

// ---- SearchSubLibItems ----

SearchSubLibItems::SearchSubLibItems(UiWindow *parent, const std::string &name)
    : ABaseDialog(parent, name, kTemplate) {}

SearchSubLibItems::SearchSubLibItems(UiWindow *parent, const std::string &library, int32_t record,
                                     const std::string &sub_library, int *status)
    : ABaseDialog(parent, "SearchSubLibItems", kTemplate), library_(library), record_(record),
      sub_library_(sub_library) {
    if (status) *status = 0;
    RequestC1022 &items = *RequestC1022::Instance();
    items.Select(library, record, sub_library);
    items.format_num = kItemsFullForm;
    // A global dialog leaves its paging numbers in the shared instance; they are cleared so that
    // this request does not carry them.
    items.current_hol_num = items.total_hol_num = 0;
    int32_t failed = FetchFirst(parent);
    if (failed != 0) {
        if (status) *status = failed;
        return;
    }
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    // The paging controls of the shared template stay hidden here.
    for (int id : {int(kNext), int(kPrev), int(IDCANCEL), int(kHelpButton)}) Controls().AddButton(id);
    Controls().AddGroup(kGroup);
    Controls().AddRadio(kFull);
    Controls().AddRadio(kMarc);
}

// Needs a successful fetch behind it, since caption, lines and selection all come from the shared
// request.
void SearchSubLibItems::ShowLines() {
    RequestC1022 &items = *RequestC1022::Instance();
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    list->AttachLineSource(&items);
    if (items.first_line && *items.first_line) {
        list->CreateCaption();
        list->SetCaptionLine(items.first_line);
    }
    // LineNumber counts from 1 and the list from 0: 3 selects row 2. With 0 or a number past the
    // end the selection is left alone.
    int at = items.LineNumber();
    if (at >= 1 && at <= list->Count()) list->SetSelection(at - 1);
    if (UiApp *app = CurrentUi()) app->SetFocus(list);
}

bool SearchSubLibItems::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {int(kHelpButton), int(IDCANCEL)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kNext), int(kPrev), int(kGroup), int(kFull), int(kMarc)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (!ABaseDialog::OnInitDialog()) return false;
    // Hidden for the derived dialog too, which shows them again after this method returns.
    for (int id : {int(kNext), int(kPrev), int(kGroup), int(kFull), int(kMarc)})
        if (UiWindow *w = Item(id)) w->Show(false);
    ShowLines();
    TextResources local;
    SetTitle(Formatted(Texts(local).GetWindowText(Name(), "Title", "s s"), {Nine(record_), sub_library_}));
    return true;
}

// ---- SearchGlobalItems ----

SearchGlobalItems::SearchGlobalItems(UiWindow *parent, const std::string &library, int32_t record, int *status)
    : SearchSubLibItems(parent, "SearchGlobalItems") {
    library_ = library;
    record_ = record;
    sub_library_ = "     ";
    if (status) *status = 0;
    // Only the first three characters count, in either case: "ext01" pages, "EX" does not.
    paging_ = library.size() >= 3 && ::strncasecmp(library.c_str(), "EXT", 3) == 0;
    RequestC1022 &items = *RequestC1022::Instance();
    items.Select(library, record, sub_library_);
    current_ = 1;
    total_ = 0;
    form_ = kItemsFullForm;
    items.current_hol_num = current_;
    items.total_hol_num = total_;
    items.format_num = form_;
    int32_t failed = FetchFirst(parent);
    if (failed != 0) {
        if (status) *status = failed;
        return;
    }
    // The request went out with a total of 0; the number of records is known only from the reply.
    total_ = items.TotalHoldings();
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(kNext), int(kPrev), int(IDCANCEL), int(kHelpButton)}) Controls().AddButton(id);
    Controls().AddGroup(kGroup);
    Controls().AddRadio(kFull);
    Controls().AddRadio(kMarc);
}

bool SearchGlobalItems::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

void SearchGlobalItems::SetPageTitle() {
    TextResources local;
    SetTitle(Formatted(Texts(local).GetControlText(Name(), "Title", "Marc", "d d"),
                       {int64_t(current_), int64_t(total_)}));
}

// At 1 of 3 only Next is enabled, at 3 of 3 only Prev, and with a total of 0 or 1 neither.
void SearchGlobalItems::UpdatePageButtons() {
    if (UiWindow *next = Item(kNext)) next->Enable(current_ < total_);
    if (UiWindow *prev = Item(kPrev)) prev->Enable(current_ > 1);
}

bool SearchGlobalItems::OnInitDialog() {
    if (!SearchSubLibItems::OnInitDialog()) return false;
    TextResources local;
    // Replaces the base's title, which also names the sub-library and would show blanks here.
    SetTitle(Formatted(Texts(local).GetWindowText(Name(), "Title", "s"), {Nine(record_)}));
    RequestC1022 &items = *RequestC1022::Instance();
    // Both the library code and the reply's data type must say series. Otherwise the paging
    // controls stay hidden and Usable turns their clicks down.
    if (paging_ && items.DataType() == 1) {
        current_ = 1;
        SetPageTitle();
        for (int id : {int(kNext), int(kPrev), int(kGroup), int(kFull), int(kMarc)})
            if (UiWindow *w = Item(id)) w->Show(true);
        // Takes over the MARC form if the request holds it after the first fetch, so that the
        // radios match the lines listed.
        if (items.format_num == kItemsMarcForm) form_ = kItemsMarcForm;
        if (UiWindow *marc = Item(kMarc)) marc->SetCheck(form_ == kItemsMarcForm ? 1 : 0);
        if (UiWindow *full = Item(kFull)) full->SetCheck(form_ == kItemsMarcForm ? 0 : 1);
        if (UiWindow *next = Item(kNext)) next->Enable(total_ > 1);
        if (UiWindow *prev = Item(kPrev)) prev->Enable(false);
    }
    return true;
}

// The members change only once the fetch has succeeded. The page number is not checked here:
// OnCommand relies on the button states to keep it between 1 and total_.
void SearchGlobalItems::ShowPage(int32_t current, int32_t form) {
    RequestC1022 &items = *RequestC1022::Instance();
    // The whole selection is set again, as another dialog may have used the shared instance since
    // the last page.
    items.Select(library_, record_, sub_library_);
    items.current_hol_num = current;
    items.total_hol_num = total_;
    items.format_num = form;
    RequestResult out;
    ServerWaitScope wait;
    items.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        // The previous page stays; the request asks for it again when the list pages on.
        items.current_hol_num = current_;
        items.format_num = form_;
        ShowRequestResult(this, out);
        return;
    }
    current_ = current;
    form_ = form;
    total_ = items.TotalHoldings();
    if (AListBox *list = GetAListBox(kList)) {
        list->AttachLineSource(&items);
        if (list->Count() > 0) list->SetSelection(0);
        if (UiApp *app = CurrentUi()) app->SetFocus(list);
    }
    UpdatePageButtons();
    SetPageTitle();
}

bool SearchGlobalItems::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNext:
            // A click counts as handled even when it turns no page.
            if (paging_ && Usable(kNext)) ShowPage(current_ + 1, form_);
            return true;
        case kPrev:
            if (paging_ && Usable(kPrev)) ShowPage(current_ - 1, form_);
            return true;
        default: break;
        }
    }
    // The radios tell their own click after the dialog reflected it to them.
    if (code == kNotifyButtonClicked && id == kFull) {
        // Changing the form keeps the current record number; choosing the form already shown sends
        // nothing.
        if (paging_ && form_ != kItemsFullForm) ShowPage(current_, kItemsFullForm);
        return true;
    }
    if (code == kNotifyButtonClicked && id == kMarc) {
        if (paging_ && form_ != kItemsMarcForm) ShowPage(current_, kItemsMarcForm);
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}
