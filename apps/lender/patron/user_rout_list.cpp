// The patron's routing lists (user_rout_list.h).
#include "apps/lender/patron/user_rout_list.h"

#include <memory>

#include "apps/lender/desk/lender_context.h"
#include "client/controls/list_box.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/list_requests.h"

// Fills a list box with the current patron's routing list lines, one server page at a time.
// Refresh asks for the first page and shows it from scratch; a next-page notice from the list
// reaches OnNextPage through OnCommand, and that page is appended. Both read the reply through the
// shared RequestC0465 instance, so ShowLines has to run right after the List call whose lines it
// shows. Clear leaves the form disabled until the next Refresh.
UserRoutList::UserRoutList() : ABaseFormView("UserRoutList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
}

void UserRoutList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = GetAListBox(kList)) list->SetPagingNotify(true);
}

void UserRoutList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
}

void UserRoutList::Refresh() {
    // Enabled up front because an earlier Clear may have left the form disabled; the early exits
    // below disable it again through Clear.
    EnableForm(1);
    const LenderContext *c = CurrentLenderContext();
    if (!c || !c->IsPatronLoaded() || !c->IsLibrarySet()) {
        Clear();
        return;
    }
    RequestResult out;
    ServerWaitScope wait;
    RequestC0465::Instance()->List(out, c->library, c->patronId, -1);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ShowLines(true);
}

void UserRoutList::ShowLines(bool reset) {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const std::vector<std::string> &lines = RequestC0465::Instance()->Lines();
    if (!lines.empty()) list->SetCaptionLine(lines.front());
    if (reset) list->ClearLines();
    for (size_t i = 1; i < lines.size(); ++i)
        list->AddLine(lines[i]);
    if (reset && list->Count() > 0) list->SetSelection(0);
}

void UserRoutList::OnNextPage() {
    AListBox *list = GetAListBox(kList);
    const LenderContext *c = CurrentLenderContext();
    if (!list || !c) return;
    // Notices stay off while the page is fetched and appended, so that scrolling meanwhile does
    // not ask for the same page twice; each path from here must reach the line that turns them on
    // again.
    list->SetPagingNotify(false);
    RequestC0465 &request = *RequestC0465::Instance();
    if (request.HaveMore() && list->Count() > 0) {
        RequestResult out;
        ServerWaitScope wait;
        // The lines shown are the last one's number: the page asked starts after it.
        request.List(out, c->library, c->patronId, list->Count());
        wait.End();
        ShowLines(false);
    }
    list->SetPagingNotify(true);
}

void UserRoutList::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    EnableForm(0);
}

bool UserRoutList::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyNextPage) {
        OnNextPage();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

int64_t UserRoutList::OnMessage(const UiEvent &event) {
    // A new language or library: the form's own handling, then the first page again.
    if (event.message == kMsgLanguageSelected || event.message == kMsgLibrarySelected) {
        int64_t answer = ABaseFormView::OnMessage(event);
        Refresh();
        return answer;
    }
    return ABaseFormView::OnMessage(event);
}
