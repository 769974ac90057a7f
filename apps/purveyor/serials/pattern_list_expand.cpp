// The pattern detail pane (pattern_list_expand.h).
#include "apps/purveyor/serials/pattern_list_expand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/serials/pattern_dialogs.h"
#include "client/controls/combo_box.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/controls/masked_edit.h"
#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/shared/record_requests.h"

namespace {

// The labels of resource 5111: the captions page's, then the level page's.
const std::vector<int> kTitleLabels = {7516, 7518, 7187, 7191, 7193, 7195, 7197, 7199, 7201, 7203, 7225, 7224,
                                       7228, 7189, 7211, 7212, 7207, 7205, 7229,
                                       // level page
                                       -7176, -7154, -7146, -7147, -7148, -7149, -7150, -7151, -7152, -7153,
                                       -7164, -7165, -7166, -7167, -7168};

// The wait scope ends when this returns, so callers show errors after the wait is over, not inside
// it. The lambda runs before the return, which is why the callers may capture locals by reference.
RequestResult Waiting(const std::function<void(RequestResult &)> &send) {
    RequestResult out;
    ServerWaitScope wait;
    send(out);
    return out;
}

// Without settings this gives an empty string, which EnterUpdate and EnterNew treat as no library
// and answer by clearing the pane.
std::string CurrentLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

// Gives 0 when there are no settings. The value feeds the copy list and the open request; the
// loads take their document number from the key instead.
int32_t CurrentTitle() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->serialDocument : 0;
}

// Counts bytes, not characters, and leaves a string that already fits as it is.
std::string Cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

}  // namespace

// The title's pane is the shared constructor with the title's ids and labels. In the label list a
// negative number marks a label of the level page; the sign is dropped wherever the control itself
// is meant.
PatternListExpand::PatternListExpand() : PatternListExpand("PatternListExpand", kTitlePatternPane, kTitleLabels) {}

// Registers the controls with ids taken from ids_, so another pane can reuse the code by passing
// other numbers. Which tab a control belongs to is set later, in OnInitialUpdate.
PatternListExpand::PatternListExpand(const std::string &formKey, const PatternPaneIds &ids, std::vector<int> labels)
    : ABaseFormView(formKey, ids.resource), ids_(ids), labels_(std::move(labels)) {
    // The buffer holds 15 characters and the terminator. Text that does not start with a number
    // becomes 0 through strtol; the result goes out with each title information request.
    char value[16] = "";
    ReadAnySetting("General", "PatternInfoFormat", "999", value, sizeof value, 1, false);
    infoFormat_ = int(std::strtol(value, nullptr, 10));

    ControlTable &c = Controls();
    AddScreenTabCtrl(ids_.tabs, 5);
    AddControl(ids_.titleBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    AddControl(ids_.patternBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    // A label listed as -7176 is registered as control 7176, one listed as 7516 as itself.
    for (int label : labels_) c.AddStatic(label < 0 ? -label : label, 0);
    // Captions page.
    c.AddExpandEdit(ids_.frequency, "", int(kFrequencyWidth), 1011, kPatternFrequencyTable, nullptr, 1);
    c.AddEdit(ids_.calendarChange, int(kCalendarChangeWidth));
    // One round registers the caption, units and continuity controls of one enumeration level, so
    // the three id arrays must have at least kEnumerationLevels entries.
    for (int i = 0; i < kEnumerationLevels; ++i) {
        c.AddEdit(ids_.captions[size_t(i)], int(kCaptionWidth));
        c.AddEdit(ids_.units[size_t(i)], int(kUnitsWidth));
        c.AddExpandCombo(ids_.continuity[size_t(i)], "", kPatternContinuityTable, nullptr, 1, 2);
    }
    for (int id : ids_.chronology) c.AddEdit(id, int(kCaptionWidth));
    c.AddExpandCombo(ids_.regularityPublication, "", kPatternRegularityModeTable, nullptr, 1, 2);
    c.AddExpandCombo(ids_.regularityChronology, "", kPatternRegularityTypeTable, nullptr, 1, 2);
    c.AddEdit(ids_.regularityValues, int(kRegularityValuesWidth));
    c.AddButton(ids_.captionsUpdate);
    // Cancel is registered once, although it is linked to both editing pages below.
    c.AddButton(kCancel);
    // Level page.
    if (ids_.copy) c.AddExpandCombo(ids_.copy, "", kPatternCopyTable, nullptr, 0, 0);
    c.AddDateEdit(ids_.startDate);
    for (int id : ids_.values) c.AddEdit(id, int(kCaptionWidth));
    c.AddButton(ids_.levelUpdate);
    // Preview.
    AddControl(ids_.previewList, std::make_unique<AListBox>(this, ids_.previewList), BDLG_ALISTBOX);
    c.AddButton(ids_.open);

    SetUpdateCaption(ids_.captionsUpdate);
    SetUpdateCaption(ids_.levelUpdate);
    // Each editing page is tied to its own Update button and to the shared Cancel. The later calls
    // that enable, arm or sync linked controls rely on these pairs.
    LinkControls(kPatternCaptionsTab, ids_.captionsUpdate, kCancel);
    LinkControls(kPatternLevelTab, ids_.levelUpdate, kCancel);
}

void PatternListExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    // Tabs, browsers and the preview list share one resize mode, the buttons a second, and the
    // fields and labels a third.
    for (int id : {ids_.tabs, ids_.titleBrowser, ids_.patternBrowser, ids_.previewList}) r.AddToResizer(this, id, 7);
    for (int id : {ids_.captionsUpdate, ids_.levelUpdate, kCancel, ids_.open}) r.AddToResizer(this, id, 6);
    // An id of 0 means this pane does not have the control, so it is skipped here and again when
    // the tabs are assigned.
    for (const PatternControl &p : PatternControls(ids_))
        if (p.id != 0) {
            r.AddToResizer(this, p.id, 5);
            SetSlotData(p.id, p.position);
        }
    for (int label : labels_) r.AddToResizer(this, label < 0 ? -label : label, 5);
    // The cast gives null for a missing control or one of another type, so such an id is passed
    // over.
    for (int id : {ids_.titleBrowser, ids_.patternBrowser})
        if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(id, BDLG_NONE))) browser->CreateTabStrip();
    // The list draws its lines from the same C0324 instance that LoadPreview fills, so the request
    // has to stay alive as long as the list uses it.
    if (AListBox *list = GetAListBox(ids_.previewList)) list->SetLineSource(RequestC0324::Instance());
}

void PatternListExpand::OnInitialUpdate() {
    // Read before the base class runs, so the answer describes the state on entry. The tab
    // assignments and the first Clear below are done once; a later initial update must not wipe a
    // loaded pattern.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    SetControlState(ids_.titleBrowser, kPatternTitleInfoTab);
    SetControlState(ids_.patternBrowser, kPatternInfoTab);
    for (const PatternControl &p : PatternControls(ids_))
        if (p.id != 0) SetControlState(p.id, p.tab);
    // The sign picks the page: -7176 puts label 7176 on the level page, while 7516 goes to the
    // captions page.
    for (int label : labels_) SetControlState(label < 0 ? -label : label, label < 0 ? kPatternLevelTab : kPatternCaptionsTab);
    SetControlState(ids_.captionsUpdate, kPatternCaptionsTab);
    SetControlState(ids_.levelUpdate, kPatternLevelTab);
    SetControlState(ids_.previewList, kPatternPreviewTab);
    SetControlState(ids_.open, kPatternPreviewTab);
    // Cancel belongs to both pages; OnShowScreen shows and hides it.
    SetControlState(kCancel, -2);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // A first screen beyond the existing tabs falls back to tab 0: with five tabs, 4 is
        // accepted and 5 becomes 0.
        int screen = FirstScreen() < tabs->TabCount() ? FirstScreen() : 0;
        // If the wanted tab is already current there is no selection to change, so the page and
        // its Cancel button are brought up directly.
        if (tabs->CurrentTab() == screen) {
            ShowScreen(screen);
            OnShowScreen(screen);
        } else {
            tabs->SelectTab(screen);
        }
    }
    // Runs last because it writes to the controls set up above and leaves the form disabled until
    // a mode is entered.
    Clear();
}

// ---- Modes ----

void PatternListExpand::SetMode(const std::string &mode, const std::string &library) {
    // The mode is later compared with the kPattern constants, so a name longer than kMaxMode bytes
    // would be stored shortened and match none of them.
    mode_ = Cut(mode, kMaxMode);
    modeLibrary_ = library;
}

// Derives tab flags, button captions and the copy box from mode_, so SetMode has to come first.
void PatternListExpand::ShowModeState() {
    const PatternModeState state = PatternModeStateOf(mode_);
    // Stops at the smaller of five and the real tab count, which keeps both the state array and
    // the tab control within range.
    if (AScreenTabCtrl *tabs = ScreenTabs())
        for (int i = 0; i < 5 && i < tabs->TabCount(); ++i) tabs->SetTabParam(i, state.tabs[size_t(i)] ? 1 : 0);
    // A value other than Update or Add leaves the button's caption as it was.
    auto caption = [&](int id, UpdateCaption c) {
        if (c == UpdateCaption::Update) ShowAltText1(id);
        else if (c == UpdateCaption::Add) ShowAltText2(id);
    };
    caption(ids_.captionsUpdate, state.captionsUpdate);
    caption(ids_.levelUpdate, state.levelUpdate);
    // This step can enable the copy box but never disables it. EnterUpdate and EnterNew therefore
    // run it after EnableForm(1), and Clear runs it before EnableForm(0).
    if (state.enableCopy && ids_.copy)
        if (UiWindow *w = Item(ids_.copy)) w->Enable(true);
}

// Tests the library of the current settings, not the key's. On failure Clear also empties the mode
// that the caller has just set, though the keys stay as assigned.
bool PatternListExpand::EnterUpdate(int32_t docNumber) {
    if (CurrentLibrary().empty() || docNumber == 0) {
        Clear();
        return false;
    }
    // The frequency field looks up its texts for the current library, which may have changed since
    // the pane was last used, so it is set on each entry.
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(ids_.frequency, BDLG_NONE)))
        e->SetExpandTexts("", CurrentLibrary().c_str());
    EnableForm(1);
    // An existing record starts with its linked controls off; ShowCaptions and ShowLevel arm them
    // once the fields are filled. EnterNew passes 1 instead, since a new record can be saved
    // straight away.
    EnableLinkedControls(0);
    ShowModeState();
    ShowModeCaption(1, nullptr);
    return true;
}

// Differs from EnterUpdate in starting with the linked controls on and in leaving the mode caption
// to the caller, which passes 2 for a new record and 3 for a duplicate.
bool PatternListExpand::EnterNew(int32_t docNumber) {
    if (CurrentLibrary().empty() || docNumber == 0) {
        Clear();
        return false;
    }
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(ids_.frequency, BDLG_NONE)))
        e->SetExpandTexts("", CurrentLibrary().c_str());
    EnableForm(1);
    EnableLinkedControls(1);
    ShowModeState();
    return true;
}

// Brings the detail pane forward, then opens the page to edit. Without a main frame of the
// expected type the first step is skipped and the tab is still selected.
void PatternListExpand::ActivateForEdit(int tab) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, 1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // Must precede SelectTab, or the tab being opened would be remembered instead of the one
        // the user was on.
        tabs->RememberSelection();
        tabs->SelectTab(tab);
    }
}

// OnCancelEdit passes captionsKey_ itself as the key, so nothing here may reset that member before
// the last use of key. The answer 1 means the mode was entered: the loads report their own
// failures and do not change it.
int PatternListExpand::ShowCaptions(const CaptionsKey &key) {
    captionsKey_ = key;
    SetMode(kPatternUpdateCaptions, key.library);
    if (!EnterUpdate(key.docNumber)) return 0;
    LoadTitleInfo(key.library, key.docNumber);
    // Captions have no copy, hence the 0.
    LoadPatternInfo(key.library, key.docNumber, key.flag, key.number, 0);
    LoadCaptions();
    EmptyLevelPage();
    EmptyPreview();
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        int tab = tabs->CurrentTab();
        // The level and preview pages have just been emptied, so a user on one of them is moved to
        // the captions. The two information tabs stay selected.
        if (tab == kPatternLevelTab || tab == kPatternPreviewTab) tabs->SelectTab(kPatternCaptionsTab);
    }
    // Comes after the fields are filled, so that the pane's own writes are over before the
    // controls are armed.
    ArmLinkedControls();
    return 1;
}

int PatternListExpand::ShowLevel(const LevelKey &key) {
    // Both keys start equal. Choosing another copy later changes levelKey_ alone, and
    // keptLevelKey_ still tells where the level is stored.
    levelKey_ = keptLevelKey_ = key;
    SetMode(kPatternUpdateLevel, key.library);
    if (!EnterUpdate(key.docNumber)) return 0;
    LoadTitleInfo(key.library, key.docNumber);
    // The copy goes through InfoCopy, which a derived pane may override, while the level and
    // preview loads below use LevelCopy.
    LoadPatternInfo(key.library, key.docNumber, key.levelFlag, key.sequence, InfoCopy(key));
    // Rebuilt from a blank key so that nothing of previously shown captions, such as their flag,
    // survives. LoadCaptions reads this member and not the level key, so it has to be filled
    // first.
    captionsKey_ = CaptionsKey{};
    captionsKey_.library = key.library;
    captionsKey_.docNumber = key.docNumber;
    captionsKey_.code = key.captionsCode;
    captionsKey_.number = key.sequence;
    LoadCaptions();
    LoadLevel();
    LoadPreview();
    ArmLinkedControls();
    return 1;
}

// Nothing is loaded: the title, pattern information and captions already on display stay, and only
// the level page is emptied for typing.
int PatternListExpand::NewLevel(const LevelKey &key) {
    levelKey_ = key;
    SetMode(kPatternNewLevel, key.library);
    if (!EnterNew(key.docNumber)) return 0;
    EmptyLevelPage();
    ActivateForEdit(kPatternLevelTab);
    ShowModeCaption(2, nullptr);
    return 1;
}

int PatternListExpand::DuplicateLevel(const LevelKey &key) {
    levelKey_ = key;
    SetMode(kPatternDuplicateLevel, key.library);
    if (!EnterNew(key.docNumber)) return 0;
    // The source level is loaded before the caption and the tab change, so a failed load leaves
    // the user on the tab they were on.
    if (!LoadLevel()) return 0;
    ShowModeCaption(3, nullptr);
    ActivateForEdit(kPatternLevelTab);
    return 1;
}

// The counterpart of NewLevel for captions. The key's number is kept for a Cancel, which hands it
// back to the list; saving sends kNewCaptionsNumber instead.
int PatternListExpand::NewCaptions(const CaptionsKey &key) {
    captionsKey_ = key;
    SetMode(kPatternNewCaptions, key.library);
    if (!EnterNew(key.docNumber)) return 0;
    EmptyCaptionsPage();
    ActivateForEdit(kPatternCaptionsTab);
    ShowModeCaption(2, nullptr);
    return 1;
}

int PatternListExpand::DuplicateCaptions(const CaptionsKey &key) {
    captionsKey_ = key;
    SetMode(kPatternDuplicateCaptions, key.library);
    if (!EnterNew(key.docNumber)) return 0;
    // Asks directly rather than through LoadCaptions, which returns nothing: here a failure must
    // stop the pane from opening the page for editing.
    RequestC0342 &request = *RequestC0342::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        request.Get(o, key.library, key.docNumber, key.code, key.number);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        EmptyCaptionsPage();
        return 0;
    }
    FillCaptionsPage();
    ShowModeCaption(3, nullptr);
    ActivateForEdit(kPatternCaptionsTab);
    return 1;
}

void PatternListExpand::Clear() {
    // The request objects are shared instances that keep their last reply, so their records are
    // reset along with the controls that displayed them.
    RequestC0169::Instance()->Record().Reset();
    RequestC0336::Instance()->Record().Reset();
    RequestC0338::Instance()->Record().Reset();
    RequestC0342::Instance()->Record().Reset();
    for (int id : {ids_.titleBrowser, ids_.patternBrowser})
        if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(id, BDLG_NONE))) browser->Clear();
    EmptyCaptionsPage();
    EmptyLevelPage();
    EmptyPreview();
    // The mode is emptied before ShowModeState, which reads it. The form is disabled last because
    // ShowModeState may enable the copy box.
    SetMode("", "");
    ShowModeState();
    ShowModeCaption(0, nullptr);
    EnableForm(0);
}

// ---- Loading ----

void PatternListExpand::LoadTitleInfo(const std::string &library, int32_t docNumber) {
    auto *browser = dynamic_cast<ATabBrowser *>(GetControl(ids_.titleBrowser, BDLG_NONE));
    RequestC0169 &info = *RequestC0169::Instance();
    RequestResult out = Waiting([&](RequestResult &o) { info.SendDoc(o, library, docNumber, infoFormat_); });
    // On an error the browser is emptied, so the previous title's text is not left standing beside
    // the new key.
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        if (browser) browser->Clear();
        return;
    }
    if (browser) browser->LoadTabFile(info.info);
}

void PatternListExpand::LoadPatternInfo(const std::string &library, int32_t docNumber, const std::string &flag,
                                        int32_t number, int32_t copy) {
    auto *browser = dynamic_cast<ATabBrowser *>(GetControl(ids_.patternBrowser, BDLG_NONE));
    RequestC0336 &info = *RequestC0336::Instance();
    // Serves captions and levels alike: flag and number come from whichever key is being shown.
    RequestResult out = Waiting([&](RequestResult &o) { info.Send(o, library, docNumber, flag, number, copy); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        if (browser) browser->Clear();
        return;
    }
    if (browser) browser->LoadTabFile(info.Text());
}

// Takes its key from captionsKey_, which the caller must have set. The reply reaches the controls
// by way of the shared C0342 record.
void PatternListExpand::LoadCaptions() {
    RequestC0342 &request = *RequestC0342::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        request.Get(o, captionsKey_.library, captionsKey_.docNumber, captionsKey_.code, captionsKey_.number);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        EmptyCaptionsPage();
        return;
    }
    FillCaptionsPage();
}

// Loads the level named by levelKey_ and says whether it arrived, which DuplicateLevel needs
// before it opens the page. The copy passes through LevelCopy, so a derived pane can load with
// another one.
bool PatternListExpand::LoadLevel() {
    RequestC0338 &request = *RequestC0338::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        request.Get(o, levelKey_.library, levelKey_.docNumber, levelKey_.levelFlag, levelKey_.sequence,
                    LevelCopy(levelKey_));
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // The kept copy stays the level's key: a later Update replaces, never moves.
        keptLevelKey_ = levelKey_;
        EmptyLevelPage();
        return false;
    }
    FillLevelPage();
    return true;
}

void PatternListExpand::LoadPreview() {
    AListBox *list = GetAListBox(ids_.previewList);
    RequestC0324 &request = *RequestC0324::Instance();
    // The request has to know its level before the first page is fetched.
    request.SetLevel(levelKey_.library, levelKey_.docNumber, levelKey_.levelFlag, levelKey_.sequence,
                     LevelCopy(levelKey_));
    RequestResult out = Waiting([&](RequestResult &o) { request.FetchPage(o, 0, 0); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        EmptyPreview();
        return;
    }
    if (!list) return;
    // Attached before the selection below, because that checks the line against the list's count.
    list->AttachLineSource(&request);
    if (request.first_line && *request.first_line) list->SetCaptionLine(request.first_line);
    const int line = request.CurrentLine() - 1;
    if (line >= 0 && line < list->Count()) list->SetSelection(line);
    if (UiWindow *open = Item(ids_.open)) open->Enable(request.TotalLines() > 0);
}

// Turning the open button off also blocks OnOpenIssues, which refuses to run while its button is
// disabled.
void PatternListExpand::EmptyPreview() {
    if (AListBox *list = GetAListBox(ids_.previewList)) list->ClearLines();
    if (UiWindow *open = Item(ids_.open)) open->Enable(false);
}

// ---- Pages ----

std::string PatternListExpand::Value(int id) {
    // A missing control reads as an empty string. An edit is asked through Value() and other
    // windows through Text(), so the cast decides which reading the page gets.
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (!w) return "";
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) return edit->Value();
    return w->Text();
}

void PatternListExpand::SetValue(int id, const std::string &text) {
    if (UiWindow *w = GetControl(id, BDLG_NONE)) w->SetText(text);
}

// Stays empty when the combo is missing or yields no text; OnUpdateLevel then turns that into copy
// 0.
std::string PatternListExpand::SelectedCode(int id) {
    std::string code;
    if (AExpand_Combo *combo = GetExpandCombo(id)) combo->GetSelectedText(&code);
    return code;
}

void PatternListExpand::SelectCode(int id, const std::string &code) {
    if (AExpand_Combo *combo = GetExpandCombo(id)) combo->SelectCode(code);
}

// Collects the controls into a plain page, touching neither the record nor the server.
// ReadCaptionsPage moves it into the record afterwards.
CaptionsPage PatternListExpand::CaptionsPageShown() {
    CaptionsPage page;
    for (size_t i = 0; i < size_t(kEnumerationLevels); ++i) {
        page.captions[i] = Value(ids_.captions[i]);
        page.units[i] = Value(ids_.units[i]);
        page.continuity[i] = SelectedCode(ids_.continuity[i]);
    }
    for (size_t i = 0; i < size_t(kChronologyLevels); ++i) page.chronology[i] = Value(ids_.chronology[i]);
    page.frequency = Value(ids_.frequency);
    page.calendarChange = Value(ids_.calendarChange);
    page.regularity.publication = SelectedCode(ids_.regularityPublication);
    page.regularity.chronology = SelectedCode(ids_.regularityChronology);
    page.regularity.values = Value(ids_.regularityValues);
    return page;
}

LevelPage PatternListExpand::LevelPageShown() {
    LevelPage page;
    for (size_t i = 0; i < page.values.size(); ++i) page.values[i] = Value(ids_.values[i]);
    // Without a date control the page keeps its default start date.
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(ids_.startDate, BDLG_NONE)))
        page.startDate = int32_t(date->GetDateValue());
    return page;
}

// Shows what the shared C0342 record holds, so it serves after a load, a template and an Update
// alike.
void PatternListExpand::FillCaptionsPage() {
    const CaptionsPage page = CaptionsPageOf(RequestC0342::Instance()->Record());
    for (size_t i = 0; i < size_t(kEnumerationLevels); ++i) {
        SetValue(ids_.captions[i], page.captions[i]);
        SetValue(ids_.units[i], page.units[i]);
        SelectCode(ids_.continuity[i], page.continuity[i]);
    }
    for (size_t i = 0; i < size_t(kChronologyLevels); ++i) SetValue(ids_.chronology[i], page.chronology[i]);
    SetValue(ids_.frequency, page.frequency);
    SetValue(ids_.calendarChange, page.calendarChange);
    SelectCode(ids_.regularityPublication, page.regularity.publication);
    SelectCode(ids_.regularityChronology, page.regularity.chronology);
    SetValue(ids_.regularityValues, page.regularity.values);
    // Server keeps nothing of level a's units and continuity.
    if (auto *units = dynamic_cast<VembaEdit *>(GetControl(ids_.units[0], BDLG_NONE))) units->SetReadOnly(true);
    if (UiWindow *cont = Item(ids_.continuity[0])) cont->Enable(false);
}

void PatternListExpand::EmptyCaptionsPage() {
    for (size_t i = 0; i < size_t(kEnumerationLevels); ++i) {
        SetValue(ids_.captions[i], "");
        SetValue(ids_.units[i], "");
    }
    for (int id : ids_.chronology) SetValue(id, "");
    SetValue(ids_.frequency, "");
    SetValue(ids_.calendarChange, "");
    SetValue(ids_.regularityValues, "");
    SelectCode(ids_.regularityPublication, "");
    SelectCode(ids_.regularityChronology, "");
}

void PatternListExpand::ReloadCopies() {
    // A pane without a copy box has id 0 and nothing to reload.
    if (!ids_.copy) return;
    if (AExpand_Combo *combo = GetExpandCombo(ids_.copy)) {
        // The list is built for the current title and library of the settings, not for those of
        // the level key.
        const std::string source = PatternCopySource(CurrentTitle());
        combo->SetSource(source.c_str(), CurrentLibrary().c_str());
    }
}

void PatternListExpand::FillLevelPage() {
    // Marks the shown level as the stored one. Any change to levelKey_ must therefore be made
    // before this call, as OnUpdateLevel and OnLevelTemplate do.
    keptLevelKey_ = levelKey_;
    const LevelPage page = LevelPageOf(RequestC0338::Instance()->Record());
    for (size_t i = 0; i < page.values.size(); ++i) SetValue(ids_.values[i], page.values[i]);
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(ids_.startDate, BDLG_NONE))) date->SetDateValue(page.startDate);
    // The list is refilled before a code is selected, since the selection has to be found among
    // the new entries. Copy 3 is looked up as the text "3".
    ReloadCopies();
    if (ids_.copy) SelectCode(ids_.copy, std::to_string(long(levelKey_.copy)));
}

// Leaves both level keys alone, so a new level still knows the library, title and sequence it was
// started from.
void PatternListExpand::EmptyLevelPage() {
    for (int id : ids_.values) SetValue(id, "");
    if (auto *date = dynamic_cast<ADateEdit *>(GetControl(ids_.startDate, BDLG_NONE))) date->SetDateValue(0);
    ReloadCopies();
    if (ids_.copy) SelectCode(ids_.copy, "");
}

// ---- Commands ----

bool PatternListExpand::Usable(int id) {
    // Gate of the four button handlers: a button that is missing, disabled or hidden on another
    // tab makes its command do nothing.
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

bool PatternListExpand::Report(const RequestResult &out) {
    if (out.error_code == 0) return true;
    // Code 20 names a field, so the user is taken to that control with the message. The text may
    // fill its array without a terminator, so its length is bounded by the array size.
    if (out.error_code == 20)
        GoPosition(out.error_control_id, std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text)));
    else
        KeepAndShowRequestResult(this, out);
    return false;
}

void PatternListExpand::OnUpdateCaptions() {
    if (!Usable(ids_.captionsUpdate)) return;
    // The mode decides between replacing and adding; in a mode that does not save captions nothing
    // is read or sent.
    const PatternSend send = CaptionsSendOf(mode_);
    if (send == PatternSend::None) return;
    RequestC0342 &request = *RequestC0342::Instance();
    // The record is filled from the controls before the request goes out, since the send calls
    // below pass the key but not the page.
    ReadCaptionsPage(CaptionsPageShown(), request.Record());
    // A reference, not a copy: when a new record gets its number below, k.number changes too and
    // the list is reloaded at the new captions.
    const CaptionsKey &k = captionsKey_;
    RequestResult out = Waiting([&](RequestResult &o) {
        if (send == PatternSend::Replace) request.Replace(o, k.library, k.docNumber, k.code, k.number);
        else request.New(o, k.library, k.docNumber, k.code, kNewCaptionsNumber);
    });
    // The page is refilled before the outcome is reported, so that on code 20 the move to the
    // faulty field comes last.
    FillCaptionsPage();
    if (!Report(out)) return;
    if (send == PatternSend::New) captionsKey_.number = request.RecordNumber();
    if (list_) list_->ReloadCaptions(k.library, k.docNumber, k.code, k.number, 0);
}

void PatternListExpand::OnUpdateLevel() {
    if (!Usable(ids_.levelUpdate)) return;
    RequestC0338 &request = *RequestC0338::Instance();
    ReadLevelPage(LevelPageShown(), request.Record());
    // A disabled copy box is not read, so the key keeps its copy. Otherwise the code becomes a
    // number: "12" gives 12, and no selection gives 0.
    if (ids_.copy)
        if (UiWindow *combo = Item(ids_.copy); combo && combo->Enabled())
            levelKey_.copy = int32_t(std::strtol(SelectedCode(ids_.copy).c_str(), nullptr, 10));
    // Has to follow the reading of the copy box, because the choice between New, Replace and Move
    // is given both the wanted and the kept key.
    const PatternSend send = LevelSendOf(mode_, levelKey_, keptLevelKey_, CanMove());
    if (send == PatternSend::None) return;
    // Copies, so the request keeps its values whatever happens to the members. For a level kept as
    // copy 1 and sent as a Move to copy 2, old.copy is 1 and k.copy is 2. New alone sends its copy
    // through LevelCopy.
    const LevelKey k = levelKey_, old = keptLevelKey_;
    RequestResult out = Waiting([&](RequestResult &o) {
        if (send == PatternSend::Move)
            request.Move(o, k.library, k.docNumber, old.levelFlag, old.sequence, old.copy, k.levelFlag, k.sequence, k.copy);
        else if (send == PatternSend::Replace)
            request.Replace(o, k.library, k.docNumber, k.levelFlag, k.sequence, k.copy);
        else
            request.New(o, k.library, k.docNumber, k.levelFlag, k.sequence, LevelCopy(k));
    });
    if (out.error_code == 0 && send == PatternSend::New) {
        // The reply names the stored level, which the list is to select.
        const C0338Message &m = request.Record().Msg();
        // The flag field need not end in a terminator, so its length is bounded by its size.
        levelKey_.levelFlag = std::string(m.spare_4, ::strnlen(m.spare_4, sizeof m.spare_4));
        levelKey_.sequence = m.spare_2;
        levelKey_.copy = m.copy_sequence;
    }
    // Comes after the key has taken the stored values, so that the copy box selects the copy the
    // server chose and the kept key matches it.
    FillLevelPage();
    if (!Report(out)) return;
    keptLevelKey_ = levelKey_;
    if (list_) {
        // The list gets references and may call back into this pane, so it is given a copy that
        // cannot change during the two calls. The level is set first and the reload follows.
        const LevelKey saved = levelKey_;
        list_->SetCurrentLevel(saved);
        list_->ReloadLevels(saved.library, saved.docNumber, saved.levelFlag, saved.sequence, saved.copy, 0);
    }
}

// An update is undone by loading the record again, which discards the typed text. A new or
// duplicated record has nothing stored to load, so the list is reloaded with its cancel argument
// at 1. In other modes a pending tab selection is applied.
void PatternListExpand::OnCancelEdit() {
    if (!Usable(kCancel)) return;
    if (mode_ == kPatternUpdateLevel) {
        ShowLevel(levelKey_);
        return;
    }
    if (mode_ == kPatternUpdateCaptions) {
        ShowCaptions(captionsKey_);
        return;
    }
    if (!list_) return;
    if (mode_ == kPatternNewLevel || mode_ == kPatternDuplicateLevel)
        list_->ReloadLevels(levelKey_.library, levelKey_.docNumber, levelKey_.levelFlag, levelKey_.sequence,
                            levelKey_.copy, 1);
    else if (mode_ == kPatternNewCaptions || mode_ == kPatternDuplicateCaptions)
        list_->ReloadCaptions(captionsKey_.library, captionsKey_.docNumber, captionsKey_.code, captionsKey_.number, 1);
    else if (AScreenTabCtrl *tabs = ScreenTabs())
        tabs->ApplyPendingSelection();
}

void PatternListExpand::OnOpenIssues() {
    if (!Usable(ids_.open)) return;
    // Copied for the same reason as in OnUpdateLevel: the key is still needed after the request,
    // for the list reload.
    const LevelKey k = levelKey_;
    RequestResult out = Waiting([&](RequestResult &o) {
        // Sends two pairs of library and number: the current ones from the settings and those of
        // the level's key.
        RequestC0316::Instance()->Send(o, CurrentLibrary(), CurrentTitle(), k.library, k.docNumber, k.levelFlag,
                                       k.sequence, k.copy);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (list_) list_->ReloadLevels(k.library, k.docNumber, k.levelFlag, k.sequence, k.copy, 0);
}

void PatternListExpand::OnLevelTemplate() {
    std::string code, text;
    int status = 0;
    GetPatternTemplate dialog(this, LevelTemplateLibrary(), 1, &code, &text, &status);
    // A nonzero status from the dialog's construction ends the command before the dialog is shown,
    // as the second test is then not evaluated.
    if (status != 0 || dialog.DoModal(this) != IDOK) return;
    RequestC0338 &request = *RequestC0338::Instance();
    RequestResult out = Waiting([&](RequestResult &o) { request.Template(o, levelKey_.library, code, text); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    levelKey_.code = code;
    // The third character of the template's code is the level flag: "XYB" gives "B", while "XY" is
    // too short and gives an empty flag.
    levelKey_.levelFlag = code.size() > 2 ? code.substr(2, 1) : "";
    // Shows the template from the record and makes the changed key the kept one as well.
    FillLevelPage();
}

void PatternListExpand::OnCaptionsTemplate() {
    std::string code, text;
    int status = 0;
    // Lists the library given with the mode. The 0 asks for captions templates where the level
    // command passes 1.
    GetPatternTemplate dialog(this, modeLibrary_, 0, &code, &text, &status);
    if (status != 0 || dialog.DoModal(this) != IDOK) return;
    RequestC0342 &request = *RequestC0342::Instance();
    RequestResult out = Waiting([&](RequestResult &o) { request.Template(o, modeLibrary_, code, text); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The template changes the code alone; library, document and number of the key stay.
    captionsKey_.code = code;
    FillCaptionsPage();
}

// Cancel is shown or hidden by hand here because it belongs to no single tab. The linked label is
// synced just for the two editing pages, which have an Update button.
int PatternListExpand::OnShowScreen(int tab) {
    if (tab == -1) return 0;
    const bool page = tab == kPatternCaptionsTab || tab == kPatternLevelTab;
    if (UiWindow *cancel = Item(kCancel)) cancel->Show(page);
    if (page) SyncLinkedLabel(tab);
    // The list's column captions are a window of their own beside it.
    if (AListBox *list = GetAListBox(ids_.previewList))
        if (ListBoxCaption *caption = list->Caption()) caption->Show(tab == kPatternPreviewTab);
    return 1;
}

bool PatternListExpand::OnCommand(int id, int code) {
    // A chain of comparisons and not a switch, since the ids are data of the pane and not
    // constants. Unknown ids go to the base class.
    if (id == ids_.captionsUpdate) OnUpdateCaptions();
    else if (id == ids_.levelUpdate) OnUpdateLevel();
    else if (id == kCancel) OnCancelEdit();
    else if (id == ids_.open) OnOpenIssues();
    else if (id == ids_.captionsTemplate) OnCaptionsTemplate();
    else if (id == ids_.levelTemplate) OnLevelTemplate();
    else return ABaseFormView::OnCommand(id, code);
    return true;
}

int64_t PatternListExpand::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) return OnShowScreen(int(event.wparam));
    if (event.message == UI_SIZE) {
        // The base class handles the new size first; the nudge below then starts from the
        // browser's final place.
        int64_t answer = ABaseFormView::OnMessage(event);
        // A browser lays itself out again only when moved.
        for (int id : {ids_.titleBrowser, ids_.patternBrowser})
            if (UiWindow *browser = Item(id)) {
                // The browser is shifted one pixel right and back: 10 to 110 becomes 11 to 111 and
                // then 10 to 110 again, so its size never changes.
                UiRect r = browser->Rect();
                browser->Move({r.left + 1, r.top, r.right + 1, r.bottom});
                browser->Move(r);
            }
        return answer;
    }
    return ABaseFormView::OnMessage(event);
}
