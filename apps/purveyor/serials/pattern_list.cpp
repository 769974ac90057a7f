// The pattern list (pattern_list.h).
#include "apps/purveyor/serials/pattern_list.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/serials/pattern_dialogs.h"
#include "apps/purveyor/serials/serial_view_support.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/startup/sibling_requests.h"
#include "client/text/messages.h"

namespace {

using serial_views::Usable;
using serial_views::Waiting;

// Read from the settings at each call, so the requests follow a change of library. Without
// settings the result is empty, which HasTitle takes as no title.
std::string CurrentLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

int32_t CurrentTitle() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->serialDocument : 0;
}

// Both parts are needed: a library without a document number, or the reverse, counts as no title.
bool HasTitle() { return !CurrentLibrary().empty() && CurrentTitle() != 0; }

// Does nothing when there is no running application or when its main window is not an
// AMDIMainFrame.
void ActivateRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

// Placeholders for the list's total, its caption line and the selection on the line to select.
void ShowPage(AListBox *list, SerialPagedList &request) {
    if (!list) return;
    // The source is attached before the selection is worked out, because the range check below
    // uses the list's count. The request is a shared instance and has to outlive its use by the
    // list.
    list->AttachLineSource(&request);
    if (request.first_line && *request.first_line) list->SetCaptionLine(request.first_line);
    // CurrentLine() counts from 1: 3 selects index 2. Zero, or a line past the end, gives -1,
    // which selects nothing.
    const int line = request.CurrentLine() - 1;
    list->SetSelection(line >= 0 && line < list->Count() ? line : -1);
}

// Server answers line 1 as the line to select whatever the position; the line of the saved
// key is selected when the page holds it.
template <class Key>
void SelectKey(AListBox *list, const Key &position) {
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) {
        // The list can hold more lines than the loaded page. Lines still empty have no key to
        // compare, so a record outside the page is not found and the selection made by ShowPage
        // stays.
        if (list->IsEmptyLine(i)) continue;
        std::string text;
        list->GetLineKey(&text, i);
        Key key = Key::Parse(text.c_str());
        key.code = position.code;
        // The reload methods do not set captionsCode, count or flag in the position. They are
        // copied from it into the parsed key so that these fields cannot make the comparison fail.
        if constexpr (std::is_same_v<Key, LevelKey>) key.captionsCode = position.captionsCode;
        else key.count = position.count, key.flag = position.flag;
        if (key == position) {
            // The first matching line wins. The caller must still run the selection handler, since
            // the current key and the detail pane are not updated here.
            list->SetSelection(i);
            return;
        }
    }
}

constexpr int kCaptionsButtons[] = {PatternList::kCaptionsEditDoc, PatternList::kCaptionsRefresh};
constexpr int kLevelsButtons[] = {PatternList::kDelete, PatternList::kAdd, PatternList::kDuplicate,
                                  PatternList::kLevelsEditDoc, PatternList::kLevelsRefresh};

}  // namespace

PatternList::PatternList() : PatternList("PatternList") {}

// The derived list passes its own form key but shares the template, the tabs, the two lists and
// the buttons made here.
PatternList::PatternList(const std::string &formKey) : ABaseFormView(formKey, kTemplate) {
    AddScreenTabCtrl(kTabs, 2);
    AddControl(kCaptions, std::make_unique<AListBox>(this, kCaptions), BDLG_ALISTBOX);
    AddControl(kLevels, std::make_unique<AListBox>(this, kLevels), BDLG_ALISTBOX);
    for (int id : kCaptionsButtons) Controls().AddButton(id);
    for (int id : kLevelsButtons) Controls().AddButton(id);
}

void PatternList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kCaptions, kLevels}) r.AddToResizer(this, id, 15);
    for (int id : kCaptionsButtons) r.AddToResizer(this, id, 6);
    for (int id : kLevelsButtons) r.AddToResizer(this, id, 6);
    // Each list gets its own request as line source. These are the shared instances that the load
    // methods fill, so list and request keep working on the same rows.
    if (AListBox *list = GetAListBox(kCaptions)) list->SetLineSource(RequestC0319::Instance());
    if (AListBox *list = GetAListBox(kLevels)) list->SetLineSource(RequestC0329::Instance());
}

void PatternList::OnInitialUpdate() {
    // Read before the base call, which belongs to the same initialisation. The tab set-up below is
    // then done on the first update only.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // Ties every list and button to its tab, so that switching tabs shows one group and hides the
    // other.
    SetControlState(kCaptions, kCaptionsTab);
    for (int id : kCaptionsButtons) SetControlState(id, kCaptionsTab);
    SetControlState(kLevels, kLevelsTab);
    for (int id : kLevelsButtons) SetControlState(id, kLevelsTab);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // A first screen outside the tabs falls back to the captions: with two tabs, 1 opens the
        // levels and 5 opens tab 0.
        int screen = FirstScreen() < tabs->TabCount() ? FirstScreen() : 0;
        // When the wanted tab is already the current one there is no change of tab to react to, so
        // its screen is shown directly.
        if (tabs->CurrentTab() == screen) ShowScreen(screen);
        else tabs->SelectTab(screen);
        tab_ = screen;
    }
}

// ---- Loading ----

int PatternList::LoadCaptions(const CaptionsKey *position) {
    RequestC0319 &request = *RequestC0319::Instance();
    // The title goes into the request before the position, since the position is a place within
    // that title's list. Without a position the page is fetched for the title alone.
    SetSources();
    if (position) request.SetPosition(position->library, position->docNumber, position->code, position->number);
    RequestResult out = Waiting([&](RequestResult &o) { request.FetchPage(o, 0, 0); });
    // The failure is shown here, so callers only test for a status other than 0 and stop. The list
    // on the screen is not touched, because filling it is left to ShowCaptions or ShowPage.
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    return out.error_code;
}

// Works like LoadCaptions, but a level's place is given by its level flag, sequence and copy.
// Nothing appears in the list until ShowLevels or ShowPage runs.
int PatternList::LoadLevels(const LevelKey *position) {
    RequestC0329 &request = *RequestC0329::Instance();
    SetSources();
    if (position)
        request.SetPosition(position->library, position->docNumber, position->levelFlag, position->sequence,
                            position->copy);
    RequestResult out = Waiting([&](RequestResult &o) { request.FetchPage(o, 0, 0); });
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    return out.error_code;
}

void PatternList::ShowCaptions() {
    ShowPage(GetAListBox(kCaptions), *RequestC0319::Instance());
    // Run by hand after the selection is set in code, so that captionsKey_, the buttons and the
    // detail pane match the new page.
    OnCaptionsSelChange();
}

void PatternList::ShowLevels() {
    ShowPage(GetAListBox(kLevels), *RequestC0329::Instance());
    OnLevelSelChange();
}

bool PatternList::HasContext() const { return HasTitle(); }

void PatternList::SetSources() {
    // Both requests get the current title at each load, whichever list is being loaded, so the two
    // lists cannot end up set for different titles. A derived list overrides this to set them for
    // its subscription.
    RequestC0319::Instance()->SetTitle(CurrentLibrary(), "", "", CurrentTitle());
    RequestC0329::Instance()->SetTitle(CurrentLibrary(), "", "", CurrentTitle());
}

void PatternList::Refresh() {
    // The form may still be disabled from an earlier Clear or from an edit in the detail pane. It
    // is enabled before loading, and Clear disables it again when there is no title.
    EnableForm(1);
    if (!HasContext()) {
        Clear();
        return;
    }
    // The captions come first, and if they fail the levels are not asked for, so the user sees one
    // message rather than two.
    if (LoadCaptions(nullptr) != 0) return;
    ShowCaptions();
    if (LoadLevels(nullptr) == 0) ShowLevels();
}

void PatternList::Clear() {
    for (int id : {kCaptions, kLevels})
        if (AListBox *list = GetAListBox(id)) list->ClearLines();
    // The kept keys are reset with the lists. Otherwise a later command could still act on a
    // record of the title that was left.
    captionsKey_ = CaptionsKey{};
    levelKey_ = LevelKey{};
    EnableForm(0);
    if (expand_) expand_->Clear();
}

// ---- Selections ----

void PatternList::OnCaptionsSelChange() {
    AListBox *list = GetAListBox(kCaptions);
    const int selected = list ? list->Selection() : -1;
    // Reset first, so that no selection means an empty key instead of the previous one.
    captionsKey_ = CaptionsKey{};
    if (list && selected >= 0 && selected < list->Count()) {
        // An empty line has no key yet. The method ends with captionsKey_ empty and leaves the
        // buttons and the detail pane as they were.
        if (list->IsEmptyLine(selected)) return;
        std::string text;
        list->GetLineKey(&text, selected);
        captionsKey_ = CaptionsKey::Parse(text.c_str());
    }
    const bool line = list && list->Count() > 0 && selected >= 0;
    if (UiWindow *w = Item(kCaptionsRefresh)) w->Enable(true);
    if (UiWindow *w = Item(kCaptionsEditDoc)) w->Enable(line);
    // Both lists share one detail pane, so only the list on the shown tab may write to it. When
    // Refresh loads both lists with the levels tab open, the captions update their key here but
    // not the pane.
    if (expand_ && tab_ == kCaptionsTab) expand_->ShowCaptions(captionsKey_);
}

void PatternList::OnLevelSelChange() {
    AListBox *list = GetAListBox(kLevels);
    const int selected = list ? list->Selection() : -1;
    // Follows the same steps as the captions' handler: reset the key, read it from the selected
    // line, then set the buttons and the pane.
    levelKey_ = LevelKey{};
    if (list && selected >= 0 && selected < list->Count()) {
        if (list->IsEmptyLine(selected)) return;
        std::string text;
        list->GetLineKey(&text, selected);
        levelKey_ = LevelKey::Parse(text.c_str());
    }
    // Virtual, so a derived list can apply its own rules to the buttons while the handling of the
    // key stays the same.
    UpdateLevelButtons();
    if (expand_ && tab_ == kLevelsTab) expand_->ShowLevel(levelKey_);
}

void PatternList::UpdateLevelButtons() {
    AListBox *list = GetAListBox(kLevels);
    const bool line = list && list->Count() > 0 && list->Selection() >= 0;
    // Adding and refreshing need no level, so they stay available on an empty list. Duplicating,
    // deleting and opening the document act on levelKey_ and need a selected line.
    for (int id : {kAdd, kLevelsRefresh})
        if (UiWindow *w = Item(id)) w->Enable(true);
    for (int id : {kDuplicate, kDelete, kLevelsEditDoc})
        if (UiWindow *w = Item(id)) w->Enable(line);
}

int PatternList::OnShowScreen(int tab) {
    // Set before the selection handlers run below, because they compare tab_ with their own tab to
    // decide whether to fill the detail pane.
    tab_ = tab;
    // Each list's column captions are a window of their own beside it.
    for (auto [id, on] : {std::pair{kCaptions, kCaptionsTab}, std::pair{kLevels, kLevelsTab}})
        if (AListBox *list = GetAListBox(id))
            if (ListBoxCaption *caption = list->Caption()) caption->Show(tab == on);
    if (!HasTitle()) {
        Clear();
        return 0;
    }
    // A tab of -1 matches neither list, so both column captions have been hidden above and nothing
    // is shown in the detail pane.
    if (tab == -1) return 0;
    if (tab == kCaptionsTab) OnCaptionsSelChange();
    else if (tab == kLevelsTab) OnLevelSelChange();
    return 1;
}

void PatternList::Focus(int id) {
    UiApp *app = CurrentUi();
    if (UiWindow *list = Item(id); app && list) app->SetFocus(list);
}

// ---- Reloads from the detail pane ----

void PatternList::ReloadLevels(const std::string &library, int32_t docNumber, const std::string &levelFlag,
                               int32_t sequence, int32_t copy, int cancel) {
    ActivateRow(0);
    // EnterEdit disabled the list when the edit began; this makes it usable again, whether the
    // edit was saved or cancelled.
    EnableForm(1);
    // After a cancel nothing has changed on the server, so no request is sent. The selected level
    // is put back into the detail pane in place of the abandoned edit.
    if (cancel == 1) {
        Focus(kLevels);
        OnLevelSelChange();
        return;
    }
    SetOverviewText("", nullptr, 1);
    LevelKey position;
    position.library = library;
    position.docNumber = docNumber;
    position.levelFlag = levelFlag;
    position.sequence = sequence;
    // A derived list can replace the copy here, so that the position matches the way its own
    // levels are keyed.
    position.copy = PositionCopy(copy);
    if (LoadLevels(&position) != 0) return;
    ShowPage(GetAListBox(kLevels), *RequestC0329::Instance());
    SelectKey(GetAListBox(kLevels), position);
    OnLevelSelChange();
    // The focus goes to the list on the shown tab, because the other list is hidden.
    Focus(tab_ == kCaptionsTab ? kCaptions : kLevels);
}

void PatternList::ReloadCaptions(const std::string &library, int32_t docNumber, const std::string &code,
                                 int32_t number, int cancel) {
    ActivateRow(0);
    EnableForm(1);
    // As in ReloadLevels, a cancel only returns the focus and shows the selected captions again
    // without a request.
    if (cancel == 1) {
        Focus(kCaptions);
        OnCaptionsSelChange();
        return;
    }
    SetOverviewText("", nullptr, 1);
    CaptionsKey position;
    position.library = library;
    position.docNumber = docNumber;
    position.code = code;
    position.number = number;
    if (LoadCaptions(&position) != 0) return;
    ShowPage(GetAListBox(kCaptions), *RequestC0319::Instance());
    SelectKey(GetAListBox(kCaptions), position);
    // With the levels tab open this updates only captionsKey_ and the buttons, which is why the
    // level is shown again at the end.
    OnCaptionsSelChange();
    Focus(tab_ == kCaptionsTab ? kCaptions : kLevels);
    // The detail pane shows the selected level again.
    if (tab_ == kLevelsTab) OnLevelSelChange();
}

// ---- Commands ----

std::string PatternList::LevelKind() {
    RequestC0322 &request = *RequestC0322::Instance();
    RequestResult out = Waiting([&](RequestResult &o) { request.Send(o, CurrentLibrary(), CurrentTitle()); });
    // A refused kind is not reported: Server answers one only for a title with captions or a
    // schedule.
    if (out.error_code != 0) return "";
    // Copied into a string of its own, so the result does not depend on the shared request, which
    // the next call fills again. An empty kind matches none of the kinds that OnAddLevel and
    // ConfirmLibrary test, so no question is asked.
    return std::string(request.Location());
}

bool PatternList::ChooseLink(bool check, std::string *library, int32_t *docNumber) {
    int status = 0;
    // The constructor already sends the request and may fill library and docNumber. DoModal is
    // called only for status 0, because for the other statuses the dialog has no controls.
    GetPatternLink link(this, CurrentLibrary(), CurrentTitle(), check, library, docNumber, &status);
    if (status == GetPatternLink::kTakenWithoutDialog) return true;
    if (status != 0) return false;
    return link.DoModal(this) == IDOK;
}

bool PatternList::ConfirmLibrary(const std::string &kind, const std::string &chosenLibrary) {
    // A question is asked only when the kind and the library disagree: "ADM" with a library other
    // than the current one, or "HOL" with the current one. Only answer 2 refuses; all other cases
    // go on.
    const std::string current = CurrentLibrary();
    if (kind == "ADM" && chosenLibrary != current)
        return ::ShowMessage(this, "HOLPatternWithADMConfirm", "") != 2;
    if (kind == "HOL" && chosenLibrary == current)
        return ::ShowMessage(this, "ADMPatternWithHOLConfirm", "") != 2;
    return true;
}

void PatternList::EnterEdit(int answer) {
    // Answer 1 from the detail pane means that editing has begun. The list is then disabled so
    // that the selection cannot change under the edit, until ReloadLevels or ReloadCaptions
    // enables it again. With other answers the list stays usable.
    if (answer == 1) EnableForm(0);
}

void PatternList::OnAddLevel() {
    if (!Usable(Item(kAdd))) return;
    // The kind is asked for before the record is chosen, since it decides whether the schedule
    // question comes first and is used again in ConfirmLibrary. Each refusal on the way returns
    // before the detail pane is touched.
    const std::string kind = LevelKind();
    if (kind == "Z12" && ::ShowMessage(this, "PatternWithScheduleConfirm", "") == 2) return;
    std::string library;
    int32_t docNumber = 0;
    if (!ChooseLink(true, &library, &docNumber)) return;
    if (!expand_) return;
    if (!ConfirmLibrary(kind, library)) return;
    // Only the record is filled in; the other fields keep their defaults for the new level.
    LevelKey key;
    key.library = library;
    key.docNumber = docNumber;
    EnterEdit(expand_->NewLevel(key));
}

void PatternList::OnDuplicateLevel() {
    if (!Usable(Item(kDuplicate)) || !expand_) return;
    EnterEdit(expand_->DuplicateLevel(levelKey_));
}

void PatternList::OnDeleteLevel() {
    if (!Usable(Item(kDelete))) return;
    if (::ShowMessage(this, "DeleteConfirmation", "") == 2) return;
    // A copy, so the level being deleted stays the same while the request runs, even if levelKey_
    // changes meanwhile.
    const LevelKey k = levelKey_;
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0338::Instance()->Delete(o, k.library, k.docNumber, k.levelFlag, k.sequence, k.copy);
    });
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    SetOverviewText("", nullptr, 1);
    // The list is loaded again after a failed delete as well, so it shows what the server holds.
    // Without a position the selection follows the line the server names.
    if (LoadLevels(nullptr) == 0) ShowLevels();
}

void PatternList::OnEditLevelDocument() {
    if (!Usable(Item(kLevelsEditDoc))) return;
    // Uses the record in the level's own key, which can differ from the current title when another
    // record was chosen to hold the level.
    DdePushRecordToRegistrar(this, levelKey_.library, levelKey_.docNumber, false);
}

void PatternList::OnEditCaptionsDocument() {
    if (!Usable(Item(kCaptionsEditDoc))) return;
    DdePushRecordToRegistrar(this, captionsKey_.library, captionsKey_.docNumber, false);
}

void PatternList::OnRefreshLevels() {
    if (!Usable(Item(kLevelsRefresh))) return;
    // If the load fails, the old lines and selection stay on the screen.
    if (LoadLevels(nullptr) == 0) ShowLevels();
}

void PatternList::OnRefreshCaptions() {
    if (!Usable(Item(kCaptionsRefresh))) return;
    if (LoadCaptions(nullptr) == 0) ShowCaptions();
}

void PatternList::OnAddCaptions() {
    std::string library;
    int32_t docNumber = 0;
    // Passes false for the check flag, unlike OnAddLevel, and asks neither for the kind nor about
    // the library.
    if (!ChooseLink(false, &library, &docNumber) || !expand_) return;
    CaptionsKey key;
    key.library = library;
    key.docNumber = docNumber;
    EnterEdit(expand_->NewCaptions(key));
}

void PatternList::OnDuplicateCaptions() {
    if (!expand_) return;
    // Hands over the key of the selected captions; the list is disabled only if the detail pane
    // answers 1.
    EnterEdit(expand_->DuplicateCaptions(captionsKey_));
}

bool PatternList::OnCommand(int id, int code) {
    // Selection changes are sorted out first, because the switch below looks at the id alone and
    // ignores the code.
    if (code == UI_LBN_SELCHANGE) {
        if (id == kCaptions) OnCaptionsSelChange();
        else if (id == kLevels) OnLevelSelChange();
        else return ABaseFormView::OnCommand(id, code);
        return true;
    }
    switch (id) {
    case kDelete: OnDeleteLevel(); break;
    case kAdd: OnAddLevel(); break;
    case kDuplicate: OnDuplicateLevel(); break;
    case kLevelsEditDoc: OnEditLevelDocument(); break;
    case kLevelsRefresh: OnRefreshLevels(); break;
    case kAddCaptions: OnAddCaptions(); break;
    case kDuplicateCaptions: OnDuplicateCaptions(); break;
    case kCaptionsEditDoc: OnEditCaptionsDocument(); break;
    case kCaptionsRefresh: OnRefreshCaptions(); break;
    default: return ABaseFormView::OnCommand(id, code);
    }
    return true;
}

int64_t PatternList::OnMessage(const UiEvent &event) {
    // The tab number travels in wparam; the cast to int lets -1 arrive as the value that
    // OnShowScreen tests for.
    if (event.message == kMsgShowScreen) return OnShowScreen(int(event.wparam));
    return ABaseFormView::OnMessage(event);
}
