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

bool usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

template <size_t N> void put(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.substr(0, N - 1).c_str());
}

std::string dateText(long date) { return date > 0 ? std::to_string(date) : std::string(); }

// The 19 digits of a hold and its mark, as the hold steps take a line's key.
std::string keyText(const PatronHoldKey &k) {
    return HoldKey{k.doc_number, k.item_sequence, k.number}.Text() + (k.mark ? k.mark : ' ');
}

struct CodeField {
    int id;
    const char *table;
    int width, position, cache;
};
const CodeField kCodeFields[] = {
    {UserHoldExpand::kPickupLocation, "HOLD-PICKUP-LOCATION", 5, kHoldPosPickupLocation, 0},
    {UserHoldExpand::kStatus, "HOLD-STATUS", 1, kHoldPosStatus, 1},
    {UserHoldExpand::kPrintStatus, "PRINT-STATUS", 1, kHoldPosPrintStatus, 1},
    {UserHoldExpand::kRecallType, "RECALL-TYPE", 2, kHoldPosRecallType, 1},
    {UserHoldExpand::kPriority, "HOLD-PRIORITY", 2, kHoldPosPriority, 1},
    {UserHoldExpand::kSubLibrary, "SUB-LIBRARY", 5, kHoldPosFilterSubLibrary, 1},
    {UserHoldExpand::kItemStatus, "ITEM-STATUS", 2, kHoldPosFilterItemStatus, 0},
    {UserHoldExpand::kProcessStatus, "ITEM-PROCESS-STATUS", 2, kHoldPosFilterProcessStatus, 1},
    {UserHoldExpand::kCollection, "ITEM-COLLECTION-BY-LIBRARY", 5, kHoldPosFilterCollection, 0},
};

struct TextField {
    int id, width, position;
};
const TextField kTextFields[] = {
    {UserHoldExpand::kAuthor, 50, -1},        {UserHoldExpand::kTitle, 50, -1},
    {UserHoldExpand::kPages, 30, -1},         {UserHoldExpand::kNote1, 50, -1},
    {UserHoldExpand::kNote2, 50, -1},         {UserHoldExpand::kRequesterId, 12, -1},
    {UserHoldExpand::kRequesterName, 100, -1}, {UserHoldExpand::kCopy, 5, kHoldPosFilterCopy},
    {UserHoldExpand::kYear, 9, kHoldPosFilterYear}, {UserHoldExpand::kVolume, 15, kHoldPosFilterVolume},
    {UserHoldExpand::kPart, 15, kHoldPosFilterPart}, {UserHoldExpand::kIssueNumber, 20, kHoldPosFilterIssueNumber},
};

struct DateField {
    int id, position;
    bool readOnly;
};
const DateField kDateFields[] = {
    {UserHoldExpand::kOpenDate, -1, true},
    {UserHoldExpand::kRequestDate, kHoldPosRequestDate, false},
    {UserHoldExpand::kEndRequestDate, kHoldPosEndRequestDate, false},
    {UserHoldExpand::kHoldDate, kHoldPosHoldDate, true},
    {UserHoldExpand::kEndHoldDate, kHoldPosEndHoldDate, false},
};

// The captions of screen 0 ("Author" to "Priority") and of screen 1 ("SubLibrary" to
// "IssueNumber").
const int kLabels0[] = {8540, 8541, 8542, 8543, 8544, 8545, 8546, 8547, 8548, 8549, 8550, 8551, 8552, 8553, 8554, 8555};
const int kLabels1[] = {8560, 8561, 8562, 8563, 8564, 8565, 8566, 8567, 8568};
const int kScreen0[] = {UserHoldExpand::kAuthor,       UserHoldExpand::kTitle,         UserHoldExpand::kPages,
                        UserHoldExpand::kNote1,        UserHoldExpand::kNote2,         UserHoldExpand::kRequesterId,
                        UserHoldExpand::kRequesterName, UserHoldExpand::kOpenDate,     UserHoldExpand::kRequestDate,
                        UserHoldExpand::kEndRequestDate, UserHoldExpand::kHoldDate,    UserHoldExpand::kEndHoldDate,
                        UserHoldExpand::kPickupLocation, UserHoldExpand::kStatus,      UserHoldExpand::kPrintStatus,
                        UserHoldExpand::kRecallType,   UserHoldExpand::kPriority,      UserHoldExpand::kRush};
const int kScreen1[] = {UserHoldExpand::kSubLibrary, UserHoldExpand::kItemStatus, UserHoldExpand::kProcessStatus,
                        UserHoldExpand::kCollection, UserHoldExpand::kCopy,       UserHoldExpand::kYear,
                        UserHoldExpand::kVolume,     UserHoldExpand::kPart,       UserHoldExpand::kIssueNumber};

}  // namespace

// ---- The list ----

UserHold::UserHold() : ABaseFormView("UserHold", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    for (int id : {kDelete, kGoItem})
        Controls().AddButton(id);
}

void UserHold::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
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

void UserHold::Refresh() {
    EnableForm(1);
    if (!PatronAndLibrary()) {
        Clear();
        return;
    }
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
    ShowLines(true, true);
}

void UserHold::ShowLines(bool fresh, bool select) {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const RequestC0405 &request = *RequestC0405::Instance();
    const std::vector<std::string> &lines = request.Lines();
    more_ = request.HaveMore();
    if (!lines.empty()) list->SetCaptionLine(lines.front());
    if (fresh) list->ClearLines();
    for (size_t i = 1; i < lines.size(); ++i)
        list->AddLine(lines[i]);
    if (select && fresh && list->Count() > 0) list->SetSelection(0);
    OnSelChange();
}

void UserHold::OnNextPage() {
    AListBox *list = GetAListBox(kList);
    if (!list || !PatronAndLibrary()) return;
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

void UserHold::OnSelChange() {
    AListBox *list = GetAListBox(kList);
    const bool selected = list && list->Selection() >= 0 && list->Selection() < list->Count();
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
    if (!usable(Item(kDelete))) return;
    AListBox *list = GetAListBox(kList);
    if (!list || list->Selection() < 0) return;
    const int index = list->Selection();
    if (DeleteHoldWithLetter(this, "HoldList", keyText(key_)) != kHoldStepDone) return;
    list->DeleteLine(index);
    if (list->Count() > 0) list->SetSelection(index < list->Count() ? index : list->Count() - 1);
    OnSelChange();
    SetOverviewText("", nullptr, 1);
}

void UserHold::OnGoItem() {
    if (!usable(Item(kGoItem))) return;
    LenderContext *c = CurrentLenderContext();
    if (!c) return;
    int32_t document = key_.doc_number;
    const std::string library = Library();
    if (c->LoadItem(this, library, document, key_.item_sequence) != 0) return;
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->SelectMainTabPage(LenderMainFrame::kItemPage, 0);
    SetOverviewText(library, &document, 1);
}

void UserHold::ReloadAfterUpdate() {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(true, 0);
    EnableForm(1);
    AListBox *list = GetAListBox(kList);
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
    summaryFormat_ = int32_t(std::atol(format));
    AddScreenTabCtrl(kTabs, 3);
    ControlTable &c = Controls();
    for (const TextField &f : kTextFields)
        c.AddEdit(f.id, f.width);
    for (const DateField &f : kDateFields)
        c.AddDateEdit(f.id);
    for (const CodeField &f : kCodeFields)
        c.AddExpandEdit(f.id, "", f.width, kExpandTemplateS, f.table, nullptr, f.cache);
    c.AddCheck(kRush);
    for (int id : kLabels0)
        c.AddStatic(id, 0);
    for (int id : kLabels1)
        c.AddStatic(id, 0);
    {
        auto browser = std::make_unique<ATabBrowser>(this);
        browser->SetFocusFirst(true);  // the form's first focus may stop at it
        AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
    }
    for (int id : {int(kUpdate), int(IDCANCEL)})
        c.AddButton(id);
    SetUpdateCaption(kUpdate);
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
        tabs->SetFormControlsState(1, std::vector<int>(std::begin(kScreen1), std::end(kScreen1)));
        tabs->SetFormControlsState(1, std::vector<int>(std::begin(kLabels1), std::end(kLabels1)));
        tabs->SetFormControlsState(2, {kBrowser});
    }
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
    for (const DateField &f : kDateFields)
        if (f.position > 0) SetSlotData(f.id, f.position);
    for (const CodeField &f : kCodeFields)
        SetSlotData(f.id, f.position);
    for (const TextField &f : kTextFields)
        if (f.position > 0) SetSlotData(f.id, f.position);
    for (int id : {int(kRequesterId), int(kRequesterName)})
        if (UiWindow *w = Item(id)) w->SetReadOnlyStyle(true);
    for (const DateField &f : kDateFields)
        if (f.readOnly)
            if (UiWindow *w = Item(f.id)) w->SetReadOnlyStyle(true);
    if (VembaEdit *recall = GetEdit(kRecallType)) recall->SetInputType(2);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

bool UserHoldExpand::ShowHold(const PatronHoldKey &key) {
    EnableForm(1);
    key_ = key;
    if (!PatronAndLibrary()) {
        Clear();
        return false;
    }
    EnableLinkedControls(0);
    if (key.doc_number == 0) {
        Clear();
        return false;
    }
    const std::string library = Library();
    RequestResult out;
    RequestC0406 &detail = *RequestC0406::Instance();
    ServerWaitScope wait;
    detail.Send(out, library, key.doc_number, key.item_sequence, key.number);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return false;
    }
    const C0406Message &m = detail.Record().Msg();
    openDate_ = m.hold ? m.hold->f101 : "";
    RequestC0421 &hold = *RequestC0421::Instance();
    ServerWaitScope wait2;
    hold.Get(out, library, HoldKey{key.doc_number, key.item_sequence, key.number});
    wait2.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return false;
    }
    held_ = *hold.Record().Msg().hold;
    if (auto *sub = dynamic_cast<AExpandEdit *>(GetControl(kSubLibrary, BDLG_NONE)))
        sub->SetExpandTexts(library.c_str(), library.c_str());
    ShowRecord();
    // The title's summary: "SIMPLE" for format -1, else "BIB"; a failure only empties it.
    RequestC0169 &summary = *RequestC0169::Instance();
    RequestResult info;
    ServerWaitScope wait3;
    summary.SendBib(info, library, key.doc_number, summaryFormat_);
    wait3.End();
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->LoadTabFile(info.error_code == 0 ? summary.info : std::string());
    if (UiWindow *end = Item(kEndHoldDate)) end->SetReadOnlyStyle(key.mark != 'S');
    shown_ = true;
    ArmLinkedControls();
    return true;
}

HoldFormAccess UserHoldExpand::HoldAccess() {
    return {[this](int id) { return Item(id); },
            [this](int id) { return dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE)); }};
}

void UserHoldExpand::ShowRecord() {
    const C0421Message &m = RequestC0421::Instance()->Record().Msg();
    const HoldRecord &h = held_;
    auto set = [this](int id, const std::string &text) {
        if (UiWindow *w = Item(id)) w->SetText(text);
    };
    set(kRequesterId, m.id > 0 ? std::to_string(m.id) : std::string());
    set(kRequesterName, m.name);
    auto date = [this](int id, const char *value) {
        if (auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE))) d->SetDateValue(std::atol(value));
    };
    date(kOpenDate, openDate_.c_str());
    ShowHoldControls(HoldAccess(), HoldControlsOf<UserHoldExpand>(), h);
    const std::string library = Library();
    if (auto *pickup = dynamic_cast<AExpandEdit *>(GetControl(kPickupLocation, BDLG_NONE)))
        pickup->SetExpandTexts(HoldPickupListText(key_.doc_number, key_.item_sequence, h).c_str(), library.c_str());
    if (auto *collection = dynamic_cast<AExpandEdit *>(GetControl(kCollection, BDLG_NONE)))
        collection->SetExpandTexts(HoldCollectionListText(library, h.f210).c_str(), library.c_str());
}

void UserHoldExpand::Clear() {
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->LoadTabFile("");
    held_ = ClearedHoldRecord();
    openDate_.clear();
    ShowRecord();
    shown_ = false;
    EnableForm(0);
}

void UserHoldExpand::OnUpdate() {
    if (!usable(Item(kUpdate))) return;
    if (ReplaceHoldRecord(*this, Library(), HoldAccess(), HoldControlsOf<UserHoldExpand>(), held_) != 0) return;
    ShowRecord();
    if (list_) list_->ReloadAfterUpdate();
}

void UserHoldExpand::OnCancel() {
    if (!shown_ || !usable(Item(IDCANCEL))) return;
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
