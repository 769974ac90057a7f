#include "client/frame/base_dialog.h"

#include <cstdlib>
#include <vector>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/controls/frame_services.h"
#include "client/frame/dialogs.h"
#include "client/frame/help.h"
#include "client/frame/picture.h"
#include "client/frame/host_steps.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/ui/minimum_size.h"

ABaseDialog::ABaseDialog(UiWindow *parent, const std::string &name, int template_id)
    : UiDialog(template_id), name_(name), parent_(parent), table_(name) {
    RegisterPictureKind();
    // Binding is creation: the registered objects become the template's items.
    table_.BeginBinding(this);
    UiDialogTemplate t;
    if (LoadDialogTemplate(template_id, &t)) table_.AddShades(t);
}

ABaseDialog::~ABaseDialog() { table_.EndBinding(); }

void ABaseDialog::SetTitle(const std::string &utf8) { SetText(Utf8ToAnsi(utf8.c_str())); }

void ABaseDialog::ShowHelp() { ::ShowHelp(this, name_); }

bool ABaseDialog::OnInitDialog() {
    // The visual properties entry of the title area's menu.
    AppendTitleMenuItem(0, "");
    AppendTitleMenuItem(kVisualProperties, Utf8ToAnsi(HostWindowText("Menu", "VisualProperties").c_str()));
    table_.EndBinding();
    table_.RunSetup();
    // The set-up may move a registered control (a list makes room for its caption above it):
    // the resizer keeps the place the control holds now, not the template's, or the caption
    // would be pushed out above the dialog at the first size change.
    std::vector<UiWindow *> registered;
    for (const Resizer::Entry &e : resizer_.Entries()) registered.push_back(e.control);
    for (UiWindow *c : registered)
        if (c != nullptr) resizer_.RebaseControl(c);
    CaptionUnregisteredControls(*this, table_, name_);
    ApplySizeFactor();
    if (resizer_.ControlCount() > 0 && !CheckHostResizer(*this, name_, table_, resizer_)) {
        // The modal loop starts after this returns: the cancel comes through it.
        if (UiApp *app = CurrentUi())
            app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        EndDialog(IDCANCEL);
        return false;
    }
    SetTitle(HostWindowText(name_, "Title"));
    open_w_ = Rect().Width();
    open_h_ = Rect().Height();
    if (use_location_ == 1) RestoreWindowPlacement(this, name_.c_str(), "DialogLocation");
    LanguageTable *languages = CurrentLanguageTable();
    if (languages && languages->Direction() == 'R' && !MirrorHostControls(*this, table_, resizer_))
        return false;
    return true;
}

void ABaseDialog::ApplySizeFactor() { ApplyHostSizeFactor(*this, table_); }

bool ABaseDialog::OnCommand(int id, int code) {
    if (id == kHelpButton && code == UI_BN_CLICKED) {
        ShowHelp();
        return true;
    }
    if (id == kVisualProperties) {
        OpenVisualProperties();
        return true;
    }
    return false;
}

int ABaseDialog::OpenVisualProperties() {
    VisualPropertiesDlg dlg(this, name_, &table_.KeyList(), 0, resizer_.ControlCount() > 0);
    return dlg.DoModal(this);
}

bool ABaseDialog::PreTranslateKey(const UiKey &key) {
    if (key.vk == VK_F1 && key.modifiers == (UI_MOD_CTRL | UI_MOD_SHIFT)) {
        OpenVisualProperties();
        return true;
    }
    if (accelerators_.TranslateKey(this, key)) return true;
    // The main program's menu keys work inside its dialogs.
    if (ProgramNumber() == 4 && CurrentFrameServices().TranslateFrameKey(key)) return true;
    return UiDialog::PreTranslateKey(key);
}

int64_t ABaseDialog::OnMessage(const UiEvent &event) {
    if (table_.ReflectCommand(event)) return 0;
    if (event.message == UI_SYSCOMMAND && (event.wparam & ~int64_t(0xF)) == kVisualProperties) {
        OpenVisualProperties();
        return 0;
    }
    // The minimum size is the one the resizer recorded, once the controls exist; without a
    // resizer the controls keep their places and the dialog keeps the size it opened at.
    int w = 0, h = 0;
    resizer_.GetReferenceSize(&w, &h);
    if (resizer_.ControlCount() == 0 && keeps_open_size_) w = open_w_, h = open_h_;
    if (event.message == UI_SHOWWINDOW && event.wparam && Kind() == UiKind::Dialog) {
        // The native window stops there too.
        UiTellMinimumSize(*this, w, h);
        return UiDialog::OnMessage(event);
    }
    if (event.message == UI_SIZE) {
        int64_t answer = UiDialog::OnMessage(event);
        UiRect r = Rect();
        // Once the controls exist (a dialog without a control table once it has opened).
        UiWindow *first = table_.Count() > 0 ? table_.Entry(0).object : nullptr;
        bool ready = first ? first->Exists() : open_w_ > 0;
        if (w > 0 && h > 0 && ready && (r.Width() < w || r.Height() < h)) {
            Move({r.left, r.top, r.left + std::max(r.Width(), w), r.top + std::max(r.Height(), h)});
            return answer;  // the move sized the controls
        }
        resizer_.Resize(this);
        return answer;
    }
    return UiDialog::OnMessage(event);
}
