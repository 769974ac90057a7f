// The patron's holds and the selected hold's detail (user_hold.h).
#include "apps/lender/patron/user_hold.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/patron/user_loan_support.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/shared/record_requests.h"

using user_loan::Library;
using user_loan::PatronAndLibrary;
using user_loan::PatronId;

namespace {

// A missing button counts as unusable, so callers can pass Item() straight in without a null test
// of their own.
bool usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

// The 19 digits of a hold and its mark, as the hold steps take a line's key.
std::string keyText(const PatronHoldKey &k) {
    // A zero mark becomes a blank, so the text has a mark position for an unmarked hold too.
    return HoldKey{k.doc_number, k.item_sequence, k.number}.Text() + (k.mark ? k.mark : ' ');
}

// The captions of screen 0 ("Author" to "Priority") and of screen 1 ("SubLibrary" to
// "IssueNumber").
const int kLabels0[] = {8540, 8541, 8542, 8543, 8544, 8545, 8546, 8547, 8548, 8549, 8550, 8551, 8552, 8553, 8554, 8555};
const int kLabels1[] = {8560, 8561, 8562, 8563, 8564, 8565, 8566, 8567, 8568};
// The fields of screen 0, kept apart from its captions. OnInitialUpdate hands both lists to the
// tab control under screen 0, so a field added to that screen belongs here as well.
const int kScreen0[] = {UserHoldExpand::kAuthor,       UserHoldExpand::kTitle,         UserHoldExpand::kPages,
                        UserHoldExpand::kNote1,        UserHoldExpand::kNote2,         UserHoldExpand::kRequesterId,
                        UserHoldExpand::kRequesterName, UserHoldExpand::kOpenDate,     UserHoldExpand::kRequestDate,
                        UserHoldExpand::kEndRequestDate, UserHoldExpand::kHoldDate,    UserHoldExpand::kEndHoldDate,
                        UserHoldExpand::kPickupLocation, UserHoldExpand::kStatus,      UserHoldExpand::kPrintStatus,
                        UserHoldExpand::kRecallType,   UserHoldExpand::kPriority,      UserHoldExpand::kRush};

}  // namespace

// ---- The list ----

UserHold::UserHold() : ABaseFormView("UserHold", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    for (int id : {kDelete, kGoItem})
        Controls().AddButton(id);
}

void UserHold::OnInitialUpdate() {
    // Asked before the base call, so that the set-up below runs for the first update only.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // Lets the list send kNotifyNextPage, which OnCommand turns into OnNextPage.
    if (AListBox *list = GetAListBox(kList)) list->SetPagingNotify(true);
    for (int id : {kDelete, kGoItem})
        if (UiWindow *w = Item(id)) w->Enable(false);
}

void UserHold::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kDelete, kGoItem})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// Loads the first page for the current patron and selects its first line. Without a patron, or
// when the request fails, the page ends up cleared and disabled; EnableForm(1) comes first because
// an earlier Clear may have left the form off.
void UserHold::Refresh() {
    EnableForm(1);
    if (!PatronAndLibrary()) {
        Clear();
        return;
    }
    RequestResult out;
    ServerWaitScope wait;
    RequestC0405::Instance()->List(out, Library(), PatronId());
    // The wait ends before the result is looked at, so an error is shown outside of it.
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ShowLines(true, true);
}

// Puts the lines of the last C0405 reply into the list. They are read from the shared request
// instance, so no other List call may come between the request and this one. With fresh the old
// lines go first, otherwise the new ones are appended; select works only together with fresh.
void UserHold::ShowLines(bool fresh, bool select) {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const RequestC0405 &request = *RequestC0405::Instance();
    const std::vector<std::string> &lines = request.Lines();
    more_ = request.HaveMore();
    if (!lines.empty()) list->SetCaptionLine(lines.front());
    if (fresh) list->ClearLines();
    // Element 0 is the caption line, so a reply of 21 strings adds 20 holds. An empty reply adds
    // nothing and leaves the caption as it was.
    for (size_t i = 1; i < lines.size(); ++i)
        list->AddLine(lines[i]);
    if (select && fresh && list->Count() > 0) list->SetSelection(0);
    // Called even when nothing was selected here, so that key_, the buttons and the detail follow
    // the new contents.
    OnSelChange();
}

// Appends the next page, starting from the key of the last line in the list. A failure shows no
// message: the lines already there stay and more_ goes false, so no further page is asked for
// until the list is loaded anew.
void UserHold::OnNextPage() {
    AListBox *list = GetAListBox(kList);
    if (!list || !PatronAndLibrary()) return;
    // Notifications are off while the page is fetched and added, so the list cannot ask for
    // another one in the middle of it. Each path after this has to reach the line that turns them
    // on again.
    list->SetPagingNotify(false);
    if (more_ && list->Count() > 0) {
        std::string last;
        list->GetLineKey(&last, list->Count() - 1);
        RequestResult out;
        ServerWaitScope wait;
        // Server starts after the hold it is given: no line comes twice.
        RequestC0405::Instance()->List(out, Library(), PatronId(), last.substr(0, 19));
        wait.End();
        if (out.error_code == 0)
            ShowLines(false, false);
        else
            more_ = false;
    }
    list->SetPagingNotify(true);
}

// Brings key_, the two buttons and the detail in line with the list's selection. Other methods
// call it directly after they change the list.
void UserHold::OnSelChange() {
    AListBox *list = GetAListBox(kList);
    const bool selected = list && list->Selection() >= 0 && list->Selection() < list->Count();
    // Reset before parsing, so without a selection the document number stays 0, which ShowHold
    // takes as "no hold" and answers by clearing the detail.
    key_ = {};
    key_.mark = ' ';
    if (selected) {
        std::string text;
        list->GetLineKey(&text, list->Selection());
        ParsePatronHoldKey(&key_, text.c_str());
    }
    for (int id : {kDelete, kGoItem})
        if (UiWindow *w = Item(id)) w->Enable(selected);
    if (expand_) expand_->ShowHold(key_);
}

// Empties the list and the detail and disables the form. more_ goes false too, so a late paging
// notification sends no request.
void UserHold::Clear() {
    if (AListBox *list = GetAListBox(kList)) list->ClearLines();
    key_ = {};
    key_.mark = ' ';
    more_ = false;
    for (int id : {kDelete, kGoItem})
        if (UiWindow *w = Item(id)) w->Enable(false);
    EnableForm(0);
    if (expand_) expand_->Clear();
}

void UserHold::OnDelete() {
    // On false nothing more happens here. After a deletion the selection is read again, since key_
    // still names the deleted hold.
    if (!DeleteListedHold(*this, kDelete, kList, "HoldList", keyText(key_))) return;
    OnSelChange();
    SetOverviewText("", nullptr, 1);
}

void UserHold::OnGoItem() {
    if (!usable(Item(kGoItem))) return;
    LenderContext *c = CurrentLenderContext();
    if (!c) return;
    // Held in locals, so the overview text names the document that was loaded even if key_ changes
    // meanwhile.
    int32_t document = key_.doc_number;
    const std::string library = Library();
    // The item page is opened only once the item is loaded; a nonzero answer leaves the user on
    // the hold list.
    if (c->LoadItem(this, library, document, key_.item_sequence) != 0) return;
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->SelectMainTabPage(LenderMainFrame::kItemPage, 0);
    SetOverviewText(library, &document, 1);
}

// Called by the detail after a successful save. It reads the list again from the start and puts
// the selection back by position, not by key.
void UserHold::ReloadAfterUpdate() {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(true, 0);
    EnableForm(1);
    AListBox *list = GetAListBox(kList);
    // Remembered before ShowLines empties the list.
    const int index = list ? list->Selection() : -1;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0405::Instance()->List(out, Library(), PatronId());
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return;
    }
    ShowLines(true, false);
    if (list && list->Count() > 0) {
        list->SetSelection(index >= 0 && index < list->Count() ? index : list->Count() - 1);
        OnSelChange();
    }
    SetOverviewText("", nullptr, 1);
}

bool UserHold::OnCommand(int id, int code) {
    if (id == kList) {
        if (code == kNotifyNextPage) {
            OnNextPage();
            return true;
        }
        if (code == UI_LBN_SELCHANGE) {
            OnSelChange();
            return true;
        }
    }
    if (code == UI_BN_CLICKED) {
        if (id == kDelete) {
            OnDelete();
            return true;
        }
        if (id == kGoItem) {
            OnGoItem();
            return true;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The detail ----

UserHoldExpand::UserHoldExpand() : ABaseFormView("UserHoldExpand", kTemplate) {
    key_.mark = ' ';
    char format[16] = "";
    ReadAnySetting("General", "SummaryBibInfoFormat", "-1", format, sizeof format, 1, false);
    // Text without a leading number gives 0, not the default -1, and so selects the "BIB" summary.
    summaryFormat_ = int32_t(std::atol(format));
    AddScreenTabCtrl(kTabs, 3);
    ControlTable &c = Controls();
    AddHoldDetailControls(*this, HoldControlsOf<UserHoldExpand>(), kOpenDate,
                          {{kAuthor, 50}, {kTitle, 50}, {kPages, 30}, {kNote1, 50}, {kNote2, 50}, {kRequesterId, 12},
                           {kRequesterName, 100}});
    for (int id : kLabels0)
        c.AddStatic(id, 0);
    for (int id : kLabels1)
        c.AddStatic(id, 0);
    {
        auto browser = std::make_unique<ATabBrowser>(this);
        browser->SetFocusFirst(true);  // the form's first focus may stop at it
        AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
    }
    // The casts give the braces one element type, which a range-for over mixed enumerators and
    // ints needs.
    for (int id : {int(kUpdate), int(IDCANCEL)})
        c.AddButton(id);
    SetUpdateCaption(kUpdate);
    // Screen 2 is left out because OnShowScreen hides both buttons there.
    for (int screen : {0, 1}) {
        LinkControls(screen, kUpdate, -1);
        LinkControls(screen, IDCANCEL, -1);
    }
}

void UserHoldExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetFormControlsState(0, std::vector<int>(std::begin(kScreen0), std::end(kScreen0)));
        tabs->SetFormControlsState(0, std::vector<int>(std::begin(kLabels0), std::end(kLabels0)));
        tabs->SetFormControlsState(1, HoldFilterControlIds(HoldControlsOf<UserHoldExpand>()));
        tabs->SetFormControlsState(1, std::vector<int>(std::begin(kLabels1), std::end(kLabels1)));
        tabs->SetFormControlsState(2, {kBrowser});
    }
    // Comes last, after each screen has been told its controls.
    ShowScreen(FirstScreen());
}

void UserHoldExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kBrowser)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kAuthor), int(kTitle), int(kPages), int(kNote1), int(kNote2), int(kRequesterName)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kUpdate), int(IDCANCEL)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    ArmHoldDetailControls(*this, HoldControlsOf<UserHoldExpand>(), kOpenDate);
    for (int id : {int(kRequesterId), int(kRequesterName)})
        if (UiWindow *w = Item(id)) w->SetReadOnlyStyle(true);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

// Loads one hold into the form and returns true only when it is shown; otherwise the form is
// cleared and disabled. The summary request does not affect the answer.
bool UserHoldExpand::ShowHold(const PatronHoldKey &key) {
    EnableForm(1);
    key_ = key;
    if (!PatronAndLibrary()) {
        Clear();
        return false;
    }
    // The linked buttons go off before the fields are filled and are armed again as the last step,
    // once the record stands in the form.
    EnableLinkedControls(0);
    if (key.doc_number == 0) {
        Clear();
        return false;
    }
    const std::string library = Library();
    std::string text;  // the patron's detail shows no hold text
    if (ReadHoldDetail(*this, library, HoldKey{key.doc_number, key.item_sequence, key.number}, openDate_, text, held_) !=
        0) {
        Clear();
        return false;
    }
    if (auto *sub = dynamic_cast<AExpandEdit *>(GetControl(kSubLibrary, BDLG_NONE)))
        sub->SetExpandTexts(library.c_str(), library.c_str());
    // Shows held_ and openDate_, which ReadHoldDetail has just filled.
    ShowRecord();
    // The title's summary: "SIMPLE" for format -1, else "BIB"; a failure only empties it.
    RequestC0169 &summary = *RequestC0169::Instance();
    RequestResult info;
    ServerWaitScope wait3;
    summary.SendBib(info, library, key.doc_number, summaryFormat_);
    wait3.End();
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->LoadTabFile(info.error_code == 0 ? summary.info : std::string());
    // The end hold date can be edited only for a hold marked 'S'; a blank mark makes it read-only.
    if (UiWindow *end = Item(kEndHoldDate)) end->SetReadOnlyStyle(key.mark != 'S');
    shown_ = true;
    ArmLinkedControls();
    return true;
}

void UserHoldExpand::ShowRecord() {
    ShowHoldDetail(*this, HoldControlsOf<UserHoldExpand>(), kRequesterId, kRequesterName, kOpenDate, openDate_,
                   Library(), key_.doc_number, key_.item_sequence, held_);
}

// Shows an empty record by resetting held_ and openDate_ before ShowRecord. key_ is kept, and
// shown_ going false is what stops OnCancel from loading it again.
void UserHoldExpand::Clear() {
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->LoadTabFile("");
    held_ = ClearedHoldRecord();
    openDate_.clear();
    ShowRecord();
    shown_ = false;
    EnableForm(0);
}

// A save that fails or is refused leaves the form as it is. After a good one the list reloads, and
// its selection change can come back through ShowHold, so the fields may be read from Server once
// more.
void UserHoldExpand::OnUpdate() {
    if (!SaveHoldDetail(*this, kUpdate, Library(), HoldControlsOf<UserHoldExpand>(), held_)) return;
    ShowRecord();
    if (list_) list_->ReloadAfterUpdate();
}

// Drops the user's changes by reading the hold again, not by restoring a saved copy of the fields.
void UserHoldExpand::OnCancel() {
    if (!shown_ || !usable(Item(IDCANCEL))) return;
    // ShowHold takes its key by reference and writes key_, so it is given a copy.
    const PatronHoldKey key = key_;
    ShowHold(key);
}

void UserHoldExpand::OnShowScreen(int screen) {
    if (screen == -1) return;
    for (int id : {int(kUpdate), int(IDCANCEL)})
        if (UiWindow *w = Item(id)) w->Show(screen != 2);
    SyncLinkedLabel(screen);
}

int64_t UserHoldExpand::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // The base switches the screen first; the buttons are then set for the screen now showing.
        int64_t answer = ABaseFormView::OnMessage(event);
        OnShowScreen(int(event.wparam));
        return answer;
    }
    return ABaseFormView::OnMessage(event);
}

bool UserHoldExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kUpdate) {
        OnUpdate();
        return true;
    }
    if (code == UI_BN_CLICKED && id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}
