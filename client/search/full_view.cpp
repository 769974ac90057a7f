/*
 * Shows one record in the display format of the chosen tab and turns the selected line's key into
 * buttons and actions. SetBase stores the library and base and reads their formats into tabs;
 * ShowRecord then takes the record and loads its lines through LoadDisplay, and a tab change
 * arrives in OnMessage and loads them again. After a load or a selection change OnLineChange
 * parses the key and enables the fitting buttons, and the handlers parse it anew before they act.
 * SetBase must come before ShowRecord, because nothing is loaded without a base, a format and a
 * non-zero record.
 */
#include "client/search/full_view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/search/brief_view.h"
#include "client/search/item_dialogs.h"
#include "client/search/locate_dialog.h"
#include "client/search/run_dialog.h"
#include "client/search/search_panes.h"
#include "client/search/view_parts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"

namespace {

void RestoreLayout() {
    if (AMDIMainFrame *frame = SearchMainFrame()) frame->RestorePaneLayout();
}

std::string TextAt(const std::string &s, size_t at, size_t n) {
    // The start is tested first because substr throws when it lies past the end. Trailing blanks
    // are dropped below, so a blank-filled field reads as its bare code and an all-blank one as
    // empty.
    if (at >= s.size()) return {};
    std::string t = s.substr(at, n);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

std::string FormText(const std::string &form, const std::string &kind, const std::string &key,
                     const std::string &types, const MessageArgs &args) {
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    std::string format = texts->GetControlText(form, kind, key, types);
    std::string out;
    FormatArguments(format, args, &out);
    return out;
}

}  // namespace

RequestResult CopySearchSet(const std::string &library, int32_t set_number, const std::string &other,
                            int32_t *made) {
    // Server makes C1009 sets from one record's links only; a set of another library cannot be
    // copied yet. Refused (never a set that is not there), and logged.
    std::fprintf(stderr, "search: copy of set %d of %s into %s not there yet\n", set_number, other.c_str(),
                 library.c_str());
    if (made) *made = 0;
    RequestResult out;
    out.error_code = kRequestRefused;
    std::snprintf(out.error_text, sizeof out.error_text, "A set of library %.5s cannot be copied into %.5s",
                  other.c_str(), library.c_str());
    return out;
}

// ---- The links of a line ----

bool IsExtLibrary(const std::string &library) {
    return library.size() >= 3 && ::strncasecmp(library.c_str(), "EXT", 3) == 0;
}

// Each flag bit is tested on its own, so a key with several links fills several groups of fields:
// flags 6 give both a heading and a record. Groups whose bit is missing keep their defaults, and
// callers check the flags before they use a field.
SearchLink ParseSearchLink(const std::string &key) {
    SearchLink link;
    link.flags = LinkTypeFlags(key);
    if (link.flags & 2) {
        link.heading = RequestC1001::AccLinkNumber(key);
        link.heading_marked = RequestC1001::IsAccLinkMarked(key);
    }
    if (link.flags & 4) link.record = RequestC1001::LkrLinkNumber(key, link.library);
    if (link.flags & 8) RequestC1001::LinkText(key, link.external);
    if (link.flags & 16) link.set_number = RequestC1001::ParseLink(key, link.set_library, link.display_mode);
    if (link.flags & 32) link.sub_library = TextAt(key, 12, 5);
    return link;
}

// A heading (2) and a linked record (4) count even when other bits are set, while 8, 16, 32 and 64
// must stand alone. Flags 6 with a marked heading enable Ok, Scan and Link; flags 10 enable Scan
// but not External, because 10 is not 8. OnLineDoubleClick and the handlers make matching tests,
// so a change here must be made there too.
SearchLinkButtons LinkButtonsFor(const SearchLink &link, const std::string &library) {
    SearchLinkButtons b;
    int f = link.flags;
    if (IsExtLibrary(library)) {
        b.items = f == 64;
        return b;
    }
    b.ok = (f & 2) && link.heading_marked;
    b.scan = (f & 2) != 0;
    b.external = f == 8;
    b.link = (f & 4) || f == 16;
    b.items = f == 32 || f == 64;
    return b;
}

PushCaptions PushCaptionsFor(int program) {
    switch (program) {
    case 1: return {"PushPurveyor", "PushSerial"};
    case 2: return {"PushRegistrar", "PushItems"};
    case 3: return {"PushLender", ""};
    case 4: return {"PushFarlend", ""};
    default: return {"Push", ""};
    }
}

// ---- SearchFull ----

SearchFull::SearchFull() : ABaseFormView("SearchFull", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    auto lines = std::make_unique<AListBox>(this, kLines);
    lines->DisableCaption();
    Controls().AddControl(kLines, std::move(lines), BDLG_ALISTBOX);
    for (int b : {int(kPrev), int(kNext), int(kLocate), int(kOk), int(kScan), int(kExternal), int(kLink),
                  int(kItems), int(kPush), int(kPushSecond)})
        Controls().AddButton(b);
    Controls().AddStatic(kCounter, 0);
    char hol[8];
    ReadProgramSetting("General", "HOLItemSupport", "N", hol, sizeof hol, 1, false);
    hol_items_ = hol[0] == 'Y' || hol[0] == 'y';
    browse_ = [this](const std::string &library, const std::string &base, int32_t heading) {
        if (panes_) panes_->ShowBrowseAt(library, base, heading);
    };
    external_ = [](UiWindow *owner, const std::string &text) { RunDlg::RunExternal(owner, text, 0); };
}

SearchFull::~SearchFull() = default;

void SearchFull::SetSearchPanes(SearchPanes *panes) {
    panes_ = panes;
    if (panes) SetPaneStack(panes);
}

void SearchFull::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the lines: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kLines, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kPrev), int(kNext), int(kLocate), int(kOk), int(kScan), int(kExternal), int(kLink),
                   int(kItems), int(kPush), int(kPushSecond), int(kCounter)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

void SearchFull::OnInitialUpdate() {
    // The state is read before the base class runs its own update. Later updates stop right after
    // that call, so they do not reset the tabs or disable buttons in use.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    SetFormatTabs(true);
    if (AListBox *list = GetAListBox(kLines)) list->SetLineSource(&display_);
    DisableLinkButtons();
    for (int id : {int(kPrev), int(kNext), int(kLocate), int(kPush), int(kPushSecond)}) Enable(id, false);
}

void SearchFull::OnControlsCreated() { SetPushCaptions(); }

void SearchFull::SetPushCaptions() {
    LoadFormats();
    int program = ProgramNumber();
    PushCaptions captions = PushCaptionsFor(program);
    SetButtonText(kPush, captions.push);
    // Outside programs 1 to 4 Push keeps its general caption and is disabled. ShowRecord repeats
    // the range test, since otherwise the next record would enable the button again.
    if (program < 1 || program > 4) {
        Enable(kPush, false);
        Enable(kPushSecond, false);
    }
    if (program == 1 || program == 2) {
        SetButtonText(kPushSecond, captions.second);
    } else {
        SetControlState(kPushSecond, -3);  // never shown
        if (UiWindow *w = Item(kPushSecond)) w->Show(false);
    }
}

void SearchFull::Enable(int id, bool on) {
    if (UiWindow *w = Item(id)) w->Enable(on);
}

// The link handlers ask this first because a double click calls them directly, without a button
// that could hold it back. A missing or hidden control counts as not usable.
bool SearchFull::Usable(int id) {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

void SearchFull::SetCounter() {
    // index_ counts from 0 and the text from 1: index 2 in a list of 10 reads as 3 and 10.
    if (UiWindow *w = Item(kCounter))
        w->SetText(FormText("SearchFull", "Static", "Docs", "d d", {int64_t(index_ + 1), int64_t(count_)}));
}

void SearchFull::SetBase(const std::string &library, const std::string &base) {
    // The record goes to 0 before the tabs are rebuilt, so a screen message sent meanwhile makes
    // LoadDisplay clear the list and stop, and the old number is not asked of the new base.
    number_ = 0;
    format_ = -1;
    if (!library.empty() && !base.empty()) {
        no_base_ = false;
        library_ = library.substr(0, 5);
        base_ = base.substr(0, 20);
        LoadFormats();
        return;
    }
    library_.clear();
    base_.clear();
    no_base_ = true;
    formats_.clear();
    SetFormatTabs(true);
    Invalidate(ClientRect());
}

void SearchFull::LoadFormats() {
    if (library_.empty() || base_.empty()) return;
    SetCounter();
    RequestResult out;
    ServerWaitScope wait;
    format_request_.ClearAll();
    format_request_.ListTexts(out, library_, "SEARCH-FORMAT-CODES", base_, true);
    // The wait ends before the result is looked at, here and in the other requests of the view, so
    // an error message does not open under a running wait.
    wait.End();
    formats_.clear();
    if (out.error_code != 0) ShowRequestResult(this, out);
    else formats_ = format_request_.TextRows();
    // After an error or an empty answer there is one blank tab, and LoadDisplay stops because
    // formats_ is empty.
    SetFormatTabs(formats_.empty());
}

void SearchFull::SetFormatTabs(bool none) {
    AScreenTabCtrl *tabs = ScreenTabs();
    if (!tabs) return;
    if (none || !panes_) {
        tabs->SetScreenCount(1);
        tabs->AddTab(0, "");
    } else {
        tabs->SetScreenCount(int(formats_.size()));
        // Server's captions are the user's texts already: not looked up again.
        for (size_t i = 0; i < formats_.size(); ++i) tabs->AddTab(int(i), formats_[i].description);
    }
    ShowScreen(FirstScreen());
}

void SearchFull::ShowRecord(int32_t number, int index, int count) {
    EnableForm(1);
    number_ = number;
    index_ = index;
    count_ = count;
    AMDIMainFrame *frame = SearchMainFrame();
    if (!frame) return;
    if (number != 0) {
        Enable(kLocate, true);
        Enable(kPush, ProgramNumber() >= 1 && ProgramNumber() <= 4);
        std::string service = frame->GetServiceParameter();
        // The second Push needs the frame's service parameter to equal the shown library. An empty
        // parameter does not count, even when library_ is empty too.
        Enable(kPushSecond, !service.empty() && service == library_ && !hol_items_);
    } else {
        for (int id : {int(kNext), int(kPrev), int(kLocate), int(kPush), int(kPushSecond)}) Enable(id, false);
    }
    // These two calls go by position alone: in a list of 3, index 0 enables only Next, index 1
    // both and index 2 only Previous.
    Enable(kNext, index < count - 1);
    Enable(kPrev, index > 0);
    SetCounter();
    // The tab in front decides the format, so moving through the brief list keeps the format the
    // user chose.
    if (AScreenTabCtrl *tabs = ScreenTabs()) format_ = tabs->CurrentTab();
    SetOverviewText(library_, &number_, 0);
    LoadDisplay();
    // Runs after the load because the buttons follow the line that LoadDisplay has just selected,
    // or go off when the list is empty.
    OnLineChange();
}

void SearchFull::LoadDisplay() {
    AListBox *list = GetAListBox(kLines);
    // Cleared before the tests, so a missing format or a failed request leaves an empty list and
    // not the lines of an earlier record.
    if (list) list->ClearLines();
    if (!panes_ || format_ < 0 || number_ == 0 || formats_.empty() || no_base_ || !list) return;
    if (format_ >= int(formats_.size())) return;
    display_.Select(library_, number_, formats_[size_t(format_)].code);
    RequestResult out;
    ServerWaitScope wait;
    display_.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    list->AttachLineSource(&display_);
    if (list->Count() > 0) list->SetSelection(0);
    Invalidate(ClientRect());
}

// A default link with flags 0 stands for no lines, no selection and an empty line alike. It fails
// each flag test, so LinkButtonsFor turns all five buttons off.
SearchLink SearchFull::SelectedLink() {
    AListBox *list = GetAListBox(kLines);
    if (!list || list->Count() == 0) return {};
    int at = list->Selection();
    if (at < 0 || list->IsEmptyLine(at)) return {};
    std::string key;
    list->GetLineKey(&key, at);
    return ParseSearchLink(key);
}

void SearchFull::DisableLinkButtons() {
    for (int id : {int(kOk), int(kScan), int(kExternal), int(kLink), int(kItems)}) Enable(id, false);
}

void SearchFull::OnLineChange() {
    if (hol_items_) Enable(kPushSecond, false);
    AListBox *list = GetAListBox(kLines);
    if (!list || list->Selection() < 0) {
        DisableLinkButtons();
        return;
    }
    SearchLinkButtons b = LinkButtonsFor(SelectedLink(), library_);
    Enable(kOk, b.ok);
    Enable(kScan, b.scan);
    Enable(kExternal, b.external);
    Enable(kLink, b.link);
    Enable(kItems, b.items);
}

void SearchFull::OnLineDoubleClick() {
    SearchLink link = SelectedLink();
    int f = link.flags;
    if (IsExtLibrary(library_)) {
        if (f == 64) ShowItems();
        return;
    }
    // The order settles keys with several links: a heading goes before a linked record. Flags 6
    // open the heading's set when it is marked and the browse list when it is not, and the linked
    // record is then reached only through the Link button.
    if (f & 2) {
        if (link.heading_marked) OpenHeadingSet();
        else ScanHeading();
    } else if (f & 4) {
        FollowLink();
    } else if (f == 8) {
        RunExternalLink();
    } else if (f == 16) {
        FollowLink();
    } else if (f == 32 || f == 64) {
        ShowItems();
    }
}

void SearchFull::OpenHeadingSet() {
    if (!Usable(kOk)) return;
    SearchLink link = SelectedLink();
    if (!(link.flags & 2)) return;
    RestoreLayout();
    RequestResult out;
    ServerWaitScope wait;
    RequestC1012 &browse = *RequestC1012::Instance();
    // Browse is asked for one heading, and the set number it answers is what LoadSet loads. Both
    // report into out, and LoadSet is skipped after an error, so the message below shows the first
    // failure.
    browse.Browse(out, library_, base_, &link.heading, 1, false);
    RequestC1011 &load = *RequestC1011::Instance();
    if (out.error_code == 0) load.LoadSet(out, library_, browse.SetNumber());
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    if (panes_) panes_->ShowSetInBrief(load.SetInfo());
}

void SearchFull::ScanHeading() {
    if (!Usable(kScan)) return;
    SearchLink link = SelectedLink();
    if (!(link.flags & 2)) return;
    RestoreLayout();
    if (browse_) browse_(library_, base_, link.heading);
}

void SearchFull::FollowLink() {
    if (!Usable(kLink)) return;
    SearchLink link = SelectedLink();
    RestoreLayout();
    RequestC1011 &load = *RequestC1011::Instance();
    RequestResult out;
    if (link.flags & 4) {
        LibraryDirectory *directory = RequestDirectory();
        // The linked library is looked up before anything is sent. A negative index means it is
        // not in the directory, and the link ends with a message.
        if (!directory || directory->FindLibrary(link.library) < 0) {
            ShowMessage(this, "CanNotFindLibrary", "s", {link.library});
            return;
        }
        RequestC1010 &create = *RequestC1010::Instance();
        ServerWaitScope wait;
        create.CreateSet(out, link.library, link.library, 1, &link.record);
        if (out.error_code == 0) load.LoadSet(out, link.library, create.CreatedSet());
        wait.End();
        if (out.error_code != 0) {
            ShowRequestResult(this, out);
            return;
        }
        if (panes_) panes_->ShowSetInBrief(load.SetInfo());
        return;
    }
    // Flags such as 20 have left through the record branch above; a set link is followed only when
    // 16 stands alone.
    if (link.flags != 16) return;
    int32_t made = 0;
    ServerWaitScope wait;
    out = CopySearchSet(library_, link.set_number, link.set_library, &made);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    ServerWaitScope wait2;
    load.LoadSet(out, library_, made);
    wait2.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    SearchSetInfo set = load.SetInfo();
    if (library_ != set.base) std::snprintf(set.library, sizeof set.library, "%.5s", set.base);
    set.set = link.display_mode;
    if (panes_) panes_->ShowSetInBrief(set);
}

void SearchFull::RunExternalLink() {
    if (!Usable(kExternal)) return;
    SearchLink link = SelectedLink();
    if (link.flags != 8) return;
    if (external_) external_(this, link.external);
}

void SearchFull::ShowItems() {
    if (!Usable(kItems) || number_ == 0) return;
    SearchLink link = SelectedLink();
    int status = 0;
    if (link.flags == 32) {
        SearchSubLibItems dialog(this, library_, number_, link.sub_library, &status);
        if (status == 0) dialog.DoModal(this);
    } else if (link.flags == 64) {
        SearchGlobalItems dialog(this, library_, number_, &status);
        if (status == 0) dialog.DoModal(this);
    }
}

void SearchFull::LocateRecord() {
    if (!Usable(kLocate) || number_ == 0) return;
    RestoreLayout();
    SearchLocate dialog(this);
    if (dialog.DoModal(this) != IDOK) return;
    RequestC1016 &locate = *RequestC1016::Instance();
    RequestC1011 &find = *RequestC1011::Instance();
    for (const LocateBase &base : dialog.Chosen()) {
        RequestResult out;
        // Each chosen base takes two steps: the first request turns the shown record into a query,
        // the second runs it in that base's library. An error or an empty query ends only this
        // base, and the next one is still tried.
        ServerWaitScope wait;
        locate.Send(out, library_, base.base, number_);
        wait.End();
        if (out.error_code != 0) {
            ShowRequestResult(this, out);
            continue;
        }
        if (locate.Query().empty()) continue;
        std::string kind = locate.QueryAlpha().empty() ? "L" : locate.QueryAlpha();
        std::string query = locate.Query();
        ServerWaitScope wait2;
        find.FindCcl(out, base.library, base.base, query, kind, false);
        wait2.End();
        if (out.error_code != 0) {
            ShowRequestResult(this, out);
            continue;
        }
        if (!panes_) continue;
        SearchSetInfo set = find.SetInfo();
        panes_->SetFindQueryText(query);
        panes_->ShowSetInFind(&set, 1, 0);
    }
}

void SearchFull::PushRecord() {
    AMDIMainFrame *frame = SearchMainFrame();
    if (!frame || !Usable(kPush)) return;
    std::string where = library_ + base_;
    frame->OpenSearchRecord(where.data(), std::to_string(number_), 0);
}

void SearchFull::PushSecond() {
    AMDIMainFrame *frame = SearchMainFrame();
    if (!frame || !Usable(kPushSecond)) return;
    std::string where = library_ + base_;
    frame->OpenSearchRecord(where.data(), std::to_string(number_), 1);
}

void SearchFull::UpdateOverview() {
    if (library_.empty()) {
        Clear();
        return;
    }
    SetOverviewText(library_, &number_, 0);
}

void SearchFull::Clear() {
    // Only the lines and the state of the form and buttons change. number_, library_ and base_
    // stay, so GetShownRecord still answers the last record, and the next ShowRecord enables the
    // form again.
    if (AListBox *list = GetAListBox(kLines)) list->ClearLines();
    EnableForm(0);
    DisableLinkButtons();
}

void SearchFull::GetShownRecord(std::string *library, int32_t *number) const {
    if (library) *library = library_;
    if (number) *number = number_;
}

bool SearchFull::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kOk: OpenHeadingSet(); return true;
        case kScan: ScanHeading(); return true;
        case kExternal: RunExternalLink(); return true;
        case kLink: FollowLink(); return true;
        case kItems: ShowItems(); return true;
        case kLocate: LocateRecord(); return true;
        case kPush: PushRecord(); return true;
        case kPushSecond: PushSecond(); return true;
        case kPrev:
            // The view does not change its own record here: the brief list moves its selection and
            // holds the position. True is returned even when nothing moves, so the base class does
            // not handle the command.
            if (brief_ && Usable(kPrev)) brief_->MoveSelection(-1);
            return true;
        case kNext:
            if (brief_ && Usable(kNext)) brief_->MoveSelection(1);
            return true;
        case kCycleLayout:
            if (AMDIMainFrame *frame = SearchMainFrame()) frame->CyclePaneLayout(1);
            return true;
        default: break;
        }
    }
    if (id == kLines && code == UI_LBN_SELCHANGE) {
        OnLineChange();
        return true;
    }
    if (id == kLines && (code == kNotifyEnter)) {
        OnLineDoubleClick();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

int64_t SearchFull::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // The base class handles the message first. An index of -1 then leaves format_ and the
        // lines as they are; another index becomes the format, and the record is loaded again in
        // it.
        ABaseFormView::OnMessage(event);
        int index = int(event.wparam);
        if (index == -1) return 0;
        format_ = index;
        LoadDisplay();
        OnLineChange();
        return 1;
    }
    return ABaseFormView::OnMessage(event);
}
