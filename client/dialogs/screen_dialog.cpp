/*
 * Spreads a dialog's controls over screens by keeping a screen number and a server field position
 * for each control table entry, in an array with the same indexes. A control has to be registered
 * before either value is set, because the setters look its slot up by id. Opening, tab picks and
 * the Alt keys all lead to GoToScreen, which shows and hides controls by their slots. A rejected
 * request takes the opposite path, from field position to slot, then to that slot's screen and
 * finally to the focus.
 */
#include "client/dialogs/screen_dialog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "client/controls/buttons.h"
#include "client/core/settings.h"
#include "client/frame/server_wait.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

AScreenDialog::AScreenDialog(UiWindow *parent, const std::string &name, int screens, int template_id)
    : ABaseDialog(parent, name, template_id), screens_(std::abs(screens)) {}

AScreenDialog::~AScreenDialog() {
    if (tab_) tab_->Destroy();
}

// A slot belongs to the table entry of the same index: the adders of the table register
// straight into it, so the slot's control id is the entry's.
int AScreenDialog::AddControl(int id, std::unique_ptr<UiWindow> object, int kind) {
    return ABaseDialog::AddControl(id, std::move(object), kind);
}

// Finds the first entry with this id that has an object; the index serves both the table and
// slots_. The const_cast is there for the accessor only, as nothing is changed.
int AScreenDialog::SlotOf(int id) const {
    ControlTable &table = const_cast<AScreenDialog *>(this)->Controls();
    for (int i = 0; i < table.Count(); ++i)
        if (table.Entry(i).object && table.Entry(i).id == id) return i;
    return -1;
}

void AScreenDialog::SetControlScreen(int id, int screen) {
    int i = SlotOf(id);
    if (i < 0) {
        ShowDiagnostic(this, "GetControlError", "d s", {id, Name()});
        return;
    }
    slots_[size_t(i)].screen = screen;
}

// The closing -1 is required: without it va_arg would go on reading past the arguments passed.
void AScreenDialog::SetControlsScreen(int screen, ...) {
    va_list ids;
    va_start(ids, screen);
    for (int id = va_arg(ids, int); id != -1; id = va_arg(ids, int)) SetControlScreen(id, screen);
    va_end(ids);
}

void AScreenDialog::AddFormEdits(const std::string &library, std::span<const FormEdit> edits) {
    for (const FormEdit &f : edits) {
        if (f.table)
            Controls().AddExpandEdit(f.id, library.c_str(), f.length, 1010, f.table, library.c_str(), 0);
        else
            Controls().AddEdit(f.id, f.length);
        // The slot can be found only after the edit has been added above; set earlier, the screen
        // would end in a diagnostic.
        SetControlScreen(f.id, f.screen);
        if (f.position >= 0) SetControlPosition(f.id, f.position);
    }
}

void AScreenDialog::SetControlPosition(int id, int position) {
    int i = SlotOf(id);
    if (i < 0) {
        ShowDiagnostic(this, "GetSlotError", "d s", {id, Name()});
        return;
    }
    slots_[size_t(i)].position = position;
}

int AScreenDialog::ControlScreen(int id) const {
    int i = SlotOf(id);
    return i < 0 ? -1 : slots_[size_t(i)].screen;
}

int AScreenDialog::ControlPosition(int id) const {
    int i = SlotOf(id);
    return i < 0 ? -1 : slots_[size_t(i)].position;
}

// Any mode but 0 stores the id and takes the control out of screen changes, but ShowMessage and
// HideMessage act in mode 1 only.
void AScreenDialog::SetMessageControl(int id, int mode) {
    if (mode == 0) return;
    SetControlScreen(id, kUntouched);
    message_id_ = id;
    message_mode_ = mode;
}

void AScreenDialog::ShowMessage(const std::string &utf8) {
    if (message_mode_ != 1) return;
    AStaticText *text = GetStatic(message_id_);
    if (!text) return;
    text->SetTextColour(ControlTextColour(text));
    text->Show(true);
    text->SetText(utf8);
}

void AScreenDialog::HideMessage() {
    if (message_mode_ != 1) return;
    AStaticText *text = GetStatic(message_id_);
    if (!text) return;
    text->SetText("");
    text->Show(false);
}

void AScreenDialog::BeginServerCall() {
    HideMessage();
    BeginServerWait();
}

uint32_t AScreenDialog::ControlTextColour(const UiWindow *control) const {
    if (message_mode_ == 1 && control && control->Id() == message_id_ &&
        (control->Kind() == UiKind::Static))
        return kMessageColour;
    return 0;
}

void AScreenDialog::CreateTabControl() {
    if (screens_ == 0) return;
    tab_ = std::make_unique<ATabControl>(this, kTabControlId, 10, 10, 10, 10);
    char key[32];
    for (int n = 0; n < screens_; ++n) {
        // Keys count from 1 and screens from 0: Alt+[1] sends command 3500 for screen 0. A dialog
        // with no screens gets neither strip nor keys.
        std::snprintf(key, sizeof key, "Alt+[%d]", n + 1);
        Accelerators().AddKey(kScreenCommand + n, key, false);
    }
    Accelerators().Rebuild();
}

bool AScreenDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    CreateTabControl();
    if (tab_) tab_->ReloadColours();
    UiRect client = ClientRect();
    if (tab_) {
        tab_->SetTabCount(screens_);
        tab_->SetTabsPerRow(screens_ <= tabs_per_row_ ? screens_ : tabs_per_row_);
        // The row count is read after the tab count and the tabs per row are set, and gives the
        // strip its height: two rows make 2 * 20 + 5 = 45.
        int rows = tab_->GetRowCount();
        tab_->Move({client.left, client.top, client.left + client.Width() - 1,
                    client.top + rows * 20 + 5});
        tab_->SetRowHeight(25);
        TextResources local;
        TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
        char item[32];
        for (int n = 0; n < screens_; ++n) {
            std::snprintf(item, sizeof item, "Screen%d", n);
            tab_->SetTabText(n, texts->GetControlText(Name(), "Tab", item, "").c_str());
        }
        tab_->SetBackgroundColour("192,192,192");
    }
    // FirstTab counts from 1; anything but a screen of the dialog opens the first.
    int screen = 0;
    if (tab_) {
        char value[3];
        ReadAnySetting("FirstTab", Name().c_str(), "0", value, sizeof value, 1, false);
        // A value of 3 opens screen 2. Text that is no number becomes 0 and fails the range test,
        // as does a number above the tab count.
        int first = std::atoi(value);
        if (first >= 1 && first <= tab_->GetTabCount()) screen = first - 1;
    }
    GoToScreen(screen, 1, 1);
    return true;
}

void AScreenDialog::GoToScreen(int screen, int focus, int force) {
    // Force does not override this test. It also ends the second entry that the tab strip's
    // notification causes through OnTabSelected.
    if (screen == current_) return;
    ControlTable &table = Controls();
    for (int i = 0; i < table.Count(); ++i) {
        const ControlEntry &e = table.Entry(i);
        UiWindow *c = e.object;
        if (!c || !c->Exists()) continue;
        int v = slots_[size_t(i)].screen;
        if (v == kUntouched) continue;
        // kAllScreens equals the slot's initial value, so a control that was never given a screen
        // shows on all of them.
        bool show = v == kAllScreens || v == screen;
        if (e.kind == BDLG_BROWSER || c->Kind() == UiKind::WebBrowser) {
            // A browser is never hidden: it is parked at the empty rectangle and brought back.
            // Its place is the resizer's rectangle; one the resizer does not hold comes back
            // to where it stood before it was parked.
            UiRect empty{0, 0, 0, 0};
            auto park = [&] {
                // Only a real place is remembered; parking a browser that is already parked would
                // otherwise replace it with the empty rectangle.
                if (!(c->Rect() == empty)) parked_[c->Id()] = c->Rect();
                c->Move(empty);
            };
            if (v == kNoScreen) park();
            else if (v == screen) {
                UiRect back = DialogResizer().GetOriginalRect(c);
                if (back.Empty() && parked_.count(c->Id())) back = parked_[c->Id()];
                if (!back.Empty()) c->Move(back);
            } else if (v != kAllScreens && !(c->Rect() == empty)) park();
            continue;
        }
        // Force repeats the call even where the control already reports the wanted state.
        if (show && (!c->Visible() || force)) c->Show(true);
        if (!show && (c->Visible() || force)) c->Show(false);
    }
    current_ = screen;
    if (tab_) tab_->SetSelectedTab(screen);  // its notification finds the screen current
    if (focus) FocusFirstVisible();
}

void AScreenDialog::FocusFirstVisible() {
    UiApp *app = CurrentUi();
    if (!app) return;
    // Takes the first visible, enabled child that is neither a static text nor a group. When there
    // is none, the focus stays where it was.
    for (UiWindow *c : Children()) {
        if (!c->Visible() || !c->Enabled()) continue;
        if (c->Kind() == UiKind::Static || c->Kind() == UiKind::Group) continue;
        app->SetFocus(c);
        return;
    }
}

void AScreenDialog::OnTabSelected() {
    if (!tab_) return;
    // While no screen has been shown yet the change is forced, so each control gets its state set
    // regardless of what it reports.
    GoToScreen(tab_->GetSelectedTab(), 1, current_ == -1 ? 1 : 0);
}

bool AScreenDialog::OnCommand(int id, int code) {
    if (id == kTabControlId && code == kNotifyTabPicked && tab_) {
        OnTabSelected();
        return true;
    }
    // With three screens the commands are 3500 to 3502. The command is still passed on to the base
    // afterwards.
    if (id >= kScreenCommand && id < kScreenCommand + screens_ && code == 1)
        GoToScreen(id - kScreenCommand, 1, 0);
    return ABaseDialog::OnCommand(id, code);
}

void AScreenDialog::ShowRequestError(RequestResult result) {
    GoToPosition(result.error_control_id, result.error_text);
}

void AScreenDialog::GoToPosition(int position, const std::string &utf8) {
    // The message comes first, so the user sees it even when no control has the position.
    ShowMessage(utf8);
    ControlTable &table = Controls();
    int found = -1;
    for (int i = 0; i < table.Count(); ++i)
        if (table.Entry(i).object && slots_[size_t(i)].position == position) {
            found = i;
            break;
        }
    // A control on no screen cannot take the focus: as if no control had the position.
    if (found >= 0 && slots_[size_t(found)].screen == kNoScreen) found = -1;
    if (found < 0) {
        // Position 9999 ends here quietly; any other position without a usable control is
        // reported.
        if (position != kNoFieldPosition)
            ShowDiagnostic(this, "GoPositionError", "d s", {position, Name()});
        return;
    }
    int screen = slots_[size_t(found)].screen;
    // A control of every screen, or one the screens leave alone, is focused where it is.
    if (screen >= 0) {
        // With a strip, the screen changes through the tab's notification, which ends in
        // GoToScreen; without one it is called directly.
        if (tab_) tab_->SetSelectedTab(screen);
        else GoToScreen(screen, 0, 0);
    }
    // The focus is set last because a change through the tab strip focuses the first visible
    // control of the new screen.
    if (UiApp *app = CurrentUi()) app->SetFocus(table.Entry(found).object);
}
