// The wait message window (wait_message.h).
#include "client/frame/wait_message.h"

#include "client/core/encoding.h"
#include "client/ui/backend.h"

WaitMessageDlg::WaitMessageDlg(UiWindow *owner, const std::string &utf8)
    : UiDialog(kTemplate), owner_(owner), text_(utf8) {}

WaitMessageDlg::~WaitMessageDlg() {
    Destroy();
    // The busy cursor is counted: ending our own call leaves the cursor as it was before.
    if (busy_)
        if (UiApp *app = CurrentUi()) app->EndBusy();
}

bool WaitMessageDlg::Create() { return ShowModeless(owner_); }

bool WaitMessageDlg::OnInitDialog() {
    if (UiWindow *label = Item(kMessage)) label->SetText(Utf8ToAnsi(text_.c_str()));
    UiApp *app = CurrentUi();
    if (!app) return true;
    UiRect desktop = app->Backend().Desktop();
    UiRect r = Rect();
    int left = desktop.left + (desktop.Width() - r.Width()) / 2;
    int top = desktop.top + (desktop.Height() - r.Height()) / 2;
    Move({left, top, left + r.Width(), top + r.Height()});
    app->BeginBusy();
    busy_ = true;
    return true;
}
