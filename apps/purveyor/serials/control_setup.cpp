// The check-in control pane and the sub-library choices (control_setup.h).
#include "apps/purveyor/serials/control_setup.h"

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/serials/serial_view_support.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"

namespace {

using serial_views::Usable;

// Yields an empty string while no settings are loaded. Refresh takes that as no library and
// disables the pane.
std::string Library() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

}  // namespace

// ---- ControlSetup ----

ControlSetup::ControlSetup() : ABaseFormView("ControlSetup", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    // No library is given here, since the pane can exist before one is known. Refresh sets the
    // source once it has a library.
    Controls().AddExpandListCtrl(kList, nullptr, "SUB-LIBRARY", nullptr, 0, 0);
    Controls().AddButton(kOk);
    Controls().AddButton(kCancel);
    // A change of the ticks enables OK and Cancel.
    LinkControls(0, kOk, kCancel);
    SetUpdateCaptionB(kOk);
}

void ControlSetup::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 15);
    r.AddToResizer(this, kList, 15);
    r.AddToResizer(this, kOk, 6);
    r.AddToResizer(this, kCancel, 6);
}

// Brings the pane in line with the current settings: the list is reloaded if the library changed,
// then the stored codes are ticked. Cancel uses this same path to throw away unsaved ticks.
void ControlSetup::Refresh() {
    EnableForm(1);
    AExp_ListCtrl *list = GetExpandListCtrl(kList);
    const PurveyorSettings *s = CurrentPurveyorSettings();
    const std::string library = Library();
    // Without a library the ticks go and the form is disabled. library_ keeps its old value, so
    // coming back to the same library does not load the list again.
    if (library.empty()) {
        if (list) list->SetSelectedCodes("");
        EnableForm(0);
        return;
    }
    // library_ remembers what the list was last loaded for, which saves a reload on each refresh
    // within the same library.
    if (library != library_) {
        if (list) list->SetSource(nullptr, library.c_str());
        library_ = library;
    }
    // The ticks are set after the source, because the codes refer to the rows of the library just
    // loaded.
    if (list) list->SetSelectedCodes(s ? s->filterCheckinSublibs : "");
    ShowAltText1(kOk);
    // The ticks set here are no change of the user's.
    ArmLinkedControls();
    DisableLinkedControls();
}

// Changes the settings object in memory, at most kMaxValue (1000) characters of it. Nothing is
// stored if the button is not usable, or if the settings or the list are missing.
void ControlSetup::OnOK() {
    if (!Usable(Item(kOk))) return;
    PurveyorSettings *s = CurrentPurveyorSettings();
    AExp_ListCtrl *list = GetExpandListCtrl(kList);
    if (!s || !list) return;
    std::string codes;
    list->GetSelectedCodes(&codes);
    s->filterCheckinSublibs = codes.substr(0, kMaxValue);
    // The ticks now equal the stored value, so OK and Cancel go off again until the next change.
    ArmLinkedControls();
    DisableLinkedControls();
}

void ControlSetup::OnCancelEdit() {
    if (!Usable(Item(kCancel))) return;
    Refresh();
}

bool ControlSetup::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kOk) {
        OnOK();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kCancel) {
        OnCancelEdit();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- SubLibColl ----

SubLibColl::SubLibColl(UiWindow *parent, std::string *sub_library, std::string *collections)
    : ABaseDialog(parent, "SubLibColl", kTemplate), library_(Library()), sub_library_(sub_library),
      collections_(collections) {
    Controls().AddExpandCombo(kSubLibrary, library_.c_str(), "SUB-LIBRARY", nullptr, 1, 0);
    Controls().AddExpandListCtrl(kCollections, library_.c_str(), "ITEM-COLLECTION", nullptr, 0, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
    Controls().AddStatic(kLine, 0);
}

bool SubLibColl::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kSubLibrary, 7);
    r.AddToResizer(this, kCollections, 15);
    r.AddToResizer(this, IDOK, 6);
    r.AddToResizer(this, IDCANCEL, 10);
    r.AddToResizer(this, kHelpButton, 10);
    r.AddToResizer(this, kLine, 14);
    bool ok = ABaseDialog::OnInitDialog();
    // Runs after the base has set up the dialog, so the collections match the sub-library the
    // combo starts with, before the user touches anything.
    OnSubLibraryChange();
    return ok;
}

// The caller's sub-library buffer is written on each change, not just on OK. A caller must
// therefore go by the result of DoModal and not by whether the buffer is filled.
void SubLibColl::OnSubLibraryChange() {
    std::string code;
    // Without a combo the code stays empty, and the empty code is then written and used as the
    // source.
    if (AExpand_Combo *combo = GetExpandCombo(kSubLibrary)) combo->GetSelectedText(&code);
    if (sub_library_) *sub_library_ = code;
    if (AExp_ListCtrl *list = GetExpandListCtrl(kCollections)) list->SetSource(code.c_str(), library_.c_str());
}

bool SubLibColl::OnCommand(int id, int code) {
    if (id == kSubLibrary && code == UI_CBN_SELCHANGE) {
        OnSubLibraryChange();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// Reads both controls afresh and closes the dialog. Either buffer may be null, in which case that
// value is dropped.
void SubLibColl::OnOK() {
    if (!Usable(Item(IDOK))) return;
    std::string code, collections;
    if (AExpand_Combo *combo = GetExpandCombo(kSubLibrary)) combo->GetSelectedText(&code);
    if (AExp_ListCtrl *list = GetExpandListCtrl(kCollections)) list->GetSelectedCodes(&collections);
    if (sub_library_) *sub_library_ = code;
    if (collections_) *collections_ = collections;
    EndDialog(IDOK);
}

// ---- CheckInSetup ----

CheckInSetup::CheckInSetup(UiWindow *parent, std::string *sub_libraries)
    : ABaseDialog(parent, "CheckInSetup", kTemplate), library_(Library()), sub_libraries_(sub_libraries) {
    Controls().AddExpandListCtrl(kList, library_.c_str(), "SUB-LIBRARY", nullptr, 0, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
    Controls().AddStatic(kLine, 0);
}

bool CheckInSetup::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, 15);
    r.AddToResizer(this, IDOK, 6);
    r.AddToResizer(this, IDCANCEL, 10);
    r.AddToResizer(this, kHelpButton, 10);
    r.AddToResizer(this, kLine, 14);
    bool ok = ABaseDialog::OnInitDialog();
    const PurveyorSettings *s = CurrentPurveyorSettings();
    // The stored filter is a starting point for the ticks. OnOK writes to the caller's string and
    // leaves the settings alone.
    if (AExp_ListCtrl *list = GetExpandListCtrl(kList)) list->SetSelectedCodes(s ? s->filterCheckinSublibs : "");
    return ok;
}

void CheckInSetup::OnOK() {
    if (!Usable(Item(IDOK))) return;
    std::string codes;
    if (AExp_ListCtrl *list = GetExpandListCtrl(kList)) list->GetSelectedCodes(&codes);
    if (sub_libraries_) *sub_libraries_ = codes;
    EndDialog(IDOK);
}
