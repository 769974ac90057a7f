/*
 * Runs a modal dialog around two form views stacked in a splitter. The forms are remembered as
 * window handles through SetInitialFocus and looked up again at each use, so it has to be called
 * before the start timer fires, the user switches forms or the dialog is closed; with no handles
 * set, closing asks nobody. OnMessage turns size, timer and title menu messages into layout, start
 * focus and the visual properties dialog, and passes the rest to the base class.
 */
#include "client/frame/form_dialog.h"

#include "client/core/encoding.h"
#include "client/frame/dialogs.h"
#include "client/frame/form_view.h"
#include "client/frame/host_steps.h"
#include "client/text/text_resources.h"
#include "client/ui/placement.h"

ABaseFormDlg::ABaseFormDlg() : UiFormDialog(kTemplate) {}

ABaseFormDlg::ABaseFormDlg(UiWindow *parent, const char *name)
    : UiFormDialog(kTemplate), parent_(parent), name_(name ? name : "") {}

// The splitter window goes first, while the dialog window it was created in still exists.
ABaseFormDlg::~ABaseFormDlg() {
    splitter_.Destroy();
    Destroy();
}

UiWindow *ABaseFormDlg::FirstForm() const {
    UiApp *app = CurrentUi();
    return app && first_ ? app->FromHandle(first_) : nullptr;
}

UiWindow *ABaseFormDlg::SecondForm() const {
    UiApp *app = CurrentUi();
    return app && second_ ? app->FromHandle(second_) : nullptr;
}

bool ABaseFormDlg::OnInitDialog() {
    SetText(Utf8ToAnsi(HostWindowText(name_, "Title").c_str()));
    RestoreWindowPlacement(this, name_.c_str(), "DialogLocation");
    AppendTitleMenuItem(0, "");
    AppendTitleMenuItem(kVisualProperties, Utf8ToAnsi(HostWindowText("Menu", "VisualProperties").c_str()));
    // The placement was restored above, so the client area measured here already has its stored
    // size.
    if (!splitter_.Create(this, kSplitterId, ClientRect(), "", 0)) return false;
    LayoutSplitter();
    return true;
}

// A null form is kept as handle 0, which FirstForm and SecondForm answer with null.
void ABaseFormDlg::SetInitialFocus(UiWindow *first, UiWindow *second) {
    first_ = first ? first->Handle() : 0;
    second_ = second ? second->Handle() : 0;
}

void ABaseFormDlg::LayoutSplitter() {
    // A size message can come before OnInitDialog has created the splitter.
    if (!Exists() || !splitter_.Exists()) return;
    // The interface's client area has no caption: the splitter fills it inside a margin.
    UiRect r = ClientRect();
    // A client area of 400 by 300 gives the splitter 5, 5, 395, 295, hence a height of 290.
    splitter_.Move({r.left + kMargin, r.top + kMargin, r.right - kMargin, r.bottom - kMargin});
    if (splitter_.fixed) {
        int h = splitter_.Rect().Height();
        splitter_.SetRowInfo(0, h + 1, h);  // the first row takes the whole splitter
    }
    splitter_.RecalcLayout();
}

void ABaseFormDlg::OnSize() { LayoutSplitter(); }

void ABaseFormDlg::OnClose() {
    // The second form is asked only when the first agreed.
    for (UiWindow *w : {FirstForm(), SecondForm()}) {
        auto *form = dynamic_cast<ABaseFormView *>(w);
        if (form && form->Exists() && !form->CanClose()) return;
    }
    EndDialog(IDCANCEL);
}

int ABaseFormDlg::ShowVisualProperties() {
    VisualPropertiesDlg dlg(this, name_, nullptr, 3, true);
    return dlg.DoModal(this);
}

// True means that a form was given, not that a control took the focus. A form view picks its own
// first control; another window gets the focus itself.
bool ABaseFormDlg::FocusForm(UiWindow *form) {
    if (!form) return false;
    splitter_.FocusPane(form);
    if (auto *view = dynamic_cast<ABaseFormView *>(form)) view->FocusFirstControl();
    else if (UiApp *app = CurrentUi()) app->SetFocus(form);
    return true;
}

void ABaseFormDlg::OnTimer(int timer_id) {
    // One shot: the timer is stopped before the focus moves.
    if (UiApp *app = CurrentUi()) app->KillTimer(this, timer_id);
    UiWindow *target = FirstForm() ? FirstForm() : SecondForm();
    FocusForm(target);
}

int ABaseFormDlg::SwitchFocus() {
    UiWindow *first = FirstForm(), *second = SecondForm();
    UiApp *app = CurrentUi();
    if (!first || !second || !app || !app->Focus()) return 0;
    UiWindow *focus = app->Focus();
    // Only the focused window and its direct parent are compared with the forms, so focus nested
    // deeper gives 0 and stays where it is.
    UiWindow *p = focus->Parent();
    UiWindow *target = nullptr;
    if (p == first || focus == first) target = second;
    else if (p == second || focus == second) target = first;
    else return 0;
    FocusForm(target);
    return 1;
}

bool ABaseFormDlg::PreTranslateKey(const UiKey &key) {
    // The forms send Ctrl+Tab here in dialog mode; a key no form took ends here as well.
    if (key.vk == VK_TAB && key.modifiers == UI_MOD_CTRL) return SwitchFocus() == 1;
    return UiFormDialog::PreTranslateKey(key);
}

int64_t ABaseFormDlg::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_SIZE: {
        int64_t answer = UiFormDialog::OnMessage(event);
        OnSize();
        return answer;
    }
    case UI_TIMER:
        OnTimer(int(event.wparam));
        return 0;
    case UI_SYSCOMMAND:
        // The system uses the low four bits of a system command itself, so they are masked off:
        // 1107 still matches 1104.
        if ((event.wparam & ~int64_t(0xF)) == kVisualProperties) {
            ShowVisualProperties();
            return 0;
        }
        break;
    default:
        break;
    }
    return UiFormDialog::OnMessage(event);
}
