/*
 * Builds dialogs and property sheets from windows. A template supplies the frame and its controls,
 * a process-wide factory table decides which object stands for each control kind, and OnInitDialog
 * runs while the dialog is still hidden. DoModal then pumps messages in a nested loop until
 * EndDialog sets ended_, while ShowModeless returns at once and a later EndDialog just hides the
 * window. Factories must be registered before a dialog that needs them is created. A property
 * sheet lays itself out in code and switches between template-made pages below a tab strip.
 */
#include "client/ui/dialog.h"

#include <cstdio>

#include "client/ui/backend.h"
#include "client/ui/grid.h"
#include "client/ui/html_view.h"

namespace {

// The tab strip of a property sheet and its height in dialog units.
constexpr int kSheetTabId = 12320;
constexpr int kSheetTabUnits = 14;

std::map<UiKind, UiControlFactory> &Factories() {
    // Made on the first call, so a registration from another source file's static initializer
    // finds it ready.
    static std::map<UiKind, UiControlFactory> factories;
    return factories;
}

}  // namespace

void RegisterControlFactory(UiKind kind, UiControlFactory factory) {
    Factories()[kind] = std::move(factory);
}

std::unique_ptr<UiWindow> MakePlainControl(UiKind kind) {
    if (kind == UiKind::Grid) return std::make_unique<UiGrid>();
    if (kind == UiKind::WebBrowser) return std::make_unique<AWebBrowser2>();
    return std::make_unique<UiWindow>(kind);
}

void UnregisterControlFactory(UiKind kind) { Factories().erase(kind); }

bool ControlFactoryRegistered(UiKind kind) { return Factories().count(kind) != 0; }

UiDialog::UiDialog(int template_id, UiKind kind) : UiWindow(kind), template_id_(template_id) {}

// Fails when there is no interface, the window already exists, or the template or frame cannot be
// made. A control that cannot be made is left out and the dialog still succeeds.
bool UiDialog::CreateFromTemplate(UiWindow *parent) {
    UiApp *app = CurrentUi();
    if (!app || Exists()) return false;
    UiDialogTemplate t;
    if (!LoadDialogTemplate(template_id_, &t)) return false;
    UiBackend &b = app->Backend();
    // Right and bottom are converted as edges, not as sizes: at 2 pixels per unit, x 10 and w 50
    // give 20 and 120.
    UiRect rect{b.DialogUnitsX(t.x), b.DialogUnitsY(t.y), b.DialogUnitsX(t.x + t.w),
                b.DialogUnitsY(t.y + t.h)};
    // A top-level dialog starts at its template's place relative to its owner's corner.
    if (Kind() == UiKind::Dialog && parent) {
        UiWindow *top = parent->TopLevel();
        rect = {top->Rect().left + rect.left, top->Rect().top + rect.top,
                top->Rect().left + rect.right, top->Rect().top + rect.bottom};
    }
    // A dialog becomes a top-level window of its own, placed by the offset above; other kinds,
    // such as sheet pages, become children of parent.
    UiWindow *owner = Kind() == UiKind::Dialog ? nullptr : parent;
    if (!Create(owner, template_id_, rect, t.title, t.style | UI_HIDDEN)) return false;
    for (const auto &item : t.items) {
        auto it = Factories().find(item.kind);
        std::unique_ptr<UiWindow> c = it != Factories().end() ? it->second(item) : MakePlainControl(item.kind);
        if (!c) continue;
        UiRect r{b.DialogUnitsX(item.x), b.DialogUnitsY(item.y), b.DialogUnitsX(item.x + item.w),
                 b.DialogUnitsY(item.y + item.h)};
        // controls_ owns the controls that were created; one whose Create fails is destroyed at
        // the end of this pass.
        if (c->Create(this, item.id, r, item.text, item.style)) controls_.push_back(std::move(c));
    }
    // A false return leaves the focus as OnInitDialog set it.
    if (OnInitDialog()) {
        // The first tab stop takes the focus.
        for (UiWindow *c : Children())
            if ((c->Style() & UI_TABSTOP) && c->Enabled() && c->Visible()) {
                app->SetFocus(c);
                break;
            }
    }
    return true;
}

int UiDialog::DoModal(UiWindow *parent) {
    UiApp *app = CurrentUi();
    if (!app) return -1;
    // Cleared before the dialog is made, so that an EndDialog of its OnInitDialog (a dialog
    // that finds it has nothing to show) ends it before it is ever shown.
    ended_ = false;
    // A dialog that already exists is reused, without another OnInitDialog.
    if (!Exists() && !CreateFromTemplate(parent)) return -1;
    modal_ = true;
    UiWindow *owner = parent ? parent->TopLevel() : nullptr;
    if (owner) owner->Enable(false);
    if (!ended_) Show(true);
    // The loop looks the window up by handle on each pass, so it also ends when a message handler
    // destroys the window without calling EndDialog.
    int handle = Handle();
    int held = app->TakePostedHold();  // the dialog's own messages must run
    while (!ended_ && app->FromHandle(handle)) {
        if (app->Pump()) continue;
        // Reached only when no message was pumped. If the idle hook did nothing and the back end
        // cannot wait, as with the headless one, the loop would spin forever, so it gives up with
        // -1.
        if (!app->RunIdleHook() && !app->Backend().WaitNative()) {
            std::fprintf(stderr, "ui: modal dialog %d has nothing left that could end it\n",
                         TemplateId());
            end_code_ = -1;
            break;
        }
    }
    // Both ways out of the loop pass here, so the hold taken above is put back.
    app->RestorePostedHold(held);
    modal_ = false;
    if (owner && owner->Exists()) owner->Enable(true);
    int code = end_code_;
    Destroy();
    return code;
}

bool UiDialog::ShowModeless(UiWindow *parent) {
    ended_ = false;
    // A modeless dialog that was ended is only hidden, so showing it again skips creation and
    // keeps its controls as they were.
    if (!Exists() && !CreateFromTemplate(parent)) return false;
    if (ended_) {
        // Its OnInitDialog ended it: nothing is shown.
        Destroy();
        return false;
    }
    Show(true);
    return true;
}

// Only records the result for a modal dialog: the loop in DoModal notices once the current message
// is done, then destroys the window.
void UiDialog::EndDialog(int code) {
    end_code_ = code;
    ended_ = true;
    if (!modal_ && Exists()) Show(false);
}

int64_t UiDialog::OnMessage(const UiEvent &event) {
    if (event.message == UI_COMMAND) {
        // The low 16 bits carry the control id and the next 16 the notification code: 0x00010064
        // is id 100, code 1.
        int id = int(event.wparam & 0xFFFF), code = int((event.wparam >> 16) & 0xFFFF);
        // Asked first, so a derived dialog can take over OK and Cancel by returning true.
        if (OnCommand(id, code)) return 0;
        if (code == UI_BN_CLICKED && id == IDOK) {
            OnOK();
            return 0;
        }
        if (code == UI_BN_CLICKED && id == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return UiWindow::OnMessage(event);
}

UiPropertySheet::UiPropertySheet(std::string title)
    : UiDialog(0, UiKind::PropertySheet), title_(std::move(title)) {}

bool UiPropertySheet::CreateSheet(UiWindow *parent, const UiRect &rect) {
    (void)parent;
    if (!Create(nullptr, 0, rect, title_, 0)) return false;
    // The strip as high as a form's tab strip (14 dialog units): the back end's tabs need
    // that room for their text, and a strip given less is not shown at all on wx.
    UiApp *app = CurrentUi();
    const int strip = app ? app->Backend().DialogUnitsY(kSheetTabUnits) : 24;
    UiWindow *tabs = AddChild(UiKind::Tab, kSheetTabId, {0, 0, rect.Width(), strip}, "", UI_TABSTOP);
    for (UiPropertyPage *p : pages_) {
        // The tab is added even if the page cannot be created, which keeps tab and page indexes
        // equal.
        tabs->AddItem(p->Caption());
        if (p->CreateFromTemplate(this)) {
            // The last value is the bottom edge. In a sheet 300 high, pages end at 260 and the
            // buttons run from 266 to 290.
            p->Move({0, strip, rect.Width(), rect.Height() - 40});
            p->Show(false);
        }
    }
    AddChild(UiKind::Button, IDOK, {rect.Width() - 170, rect.Height() - 34, rect.Width() - 90,
                                    rect.Height() - 10}, "OK", UI_TABSTOP | UI_DEFAULT);
    AddChild(UiKind::Button, IDCANCEL, {rect.Width() - 84, rect.Height() - 34, rect.Width() - 4,
                                        rect.Height() - 10}, "Cancel", UI_TABSTOP);
    return pages_.empty() || SetActivePage(0);
}

bool UiPropertySheet::SetActivePage(int index) {
    if (index < 0 || size_t(index) >= pages_.size()) return false;
    if (active_ >= 0 && active_ != index) {
        // The old page can refuse to be left; it then stays shown and active_ is unchanged.
        // Selecting the active page again skips this question but still repeats OnSetActive.
        if (!pages_[active_]->OnKillActive()) return false;
        pages_[active_]->Show(false);
    }
    active_ = index;
    pages_[index]->Show(true);
    pages_[index]->OnSetActive();
    // Brings the strip into line when the page was changed by the program and not by a click on a
    // tab.
    if (UiWindow *tabs = FindChild(kSheetTabId)) tabs->SetSelection(index);
    return true;
}
