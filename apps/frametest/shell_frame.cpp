// The test frame program's frame (shell_frame.h).
#include "apps/frametest/shell_frame.h"

#include "client/requests/request_base.h"
#include "client/startup/siblings.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"

ShellFrame::ShellFrame() : AMDIMainFrame(nullptr, 7101) {}

int ShellFrame::OnCreate() {
    if (AMDIMainFrame::OnCreate() != 0) return -1;
    UiRect area = ClientWnd().ClientRect();
    int half = area.Height() / 2;
    if (!upper_.Create(&ClientWnd(), 1, {8, 8, area.right - 8, half - 4}, "Upper view") ||
        !lower_.Create(&ClientWnd(), 2, {8, half + 4, area.right - 8, area.bottom - 8}, "Lower view"))
        return -1;
    upper_.AddChild(UiKind::Static, 11, {8, 8, 300, 28}, "Upper view pane");
    lower_.AddChild(UiKind::Static, 12, {8, 8, 300, 28}, "Lower view pane");
    SetViewPanes(&upper_, &lower_);
    return 0;
}

void ShowShellLibrary(ShellFrame &frame, const std::string &code) {
    UiApp *app = CurrentUi();
    const LibraryDirectory *directory = RequestDirectory();
    std::string name;
    if (!app || !directory || !directory->GetLibraryName(code, name)) return;
    frame.SetCurrentLibrary(code);
    frame.StatusBar()->SetLibraryIndex(directory->FindLibrary(code));
    app->Send(&frame, kMsgConnectionText, 0, reinterpret_cast<int64_t>(code.c_str()));
    const std::string &user = CurrentLogin().userName;
    app->Send(frame.StatusBar(), kMsgUserText, user.empty() ? 0 : 1, reinterpret_cast<int64_t>(user.c_str()));
    app->Send(frame.StatusBar(), kMsgLibraryText, 0, reinterpret_cast<int64_t>(name.c_str()));
    frame.UpdateTitle(name.c_str(), frame.StatusBar()->ConnectionText().c_str());
}

int StartShellSession(ShellFrame &frame, const UiRect &rect, SiblingReceiver *receiver) {
    if (!frame.CreateFrame(rect)) return -1;
    if (UiApp *app = CurrentUi()) app->SetMainWindow(&frame);
    if (receiver) frame.AttachReceiver(*receiver);
    frame.SetBusy(1);
    int started = frame.StartSession();
    frame.SetBusy(0);
    if (started == 1)
        if (const LibraryDirectory *directory = RequestDirectory())
            if (!directory->Libraries().empty()) ShowShellLibrary(frame, directory->Libraries().front().code);
    return started;
}

int RunShellLoop(UiApp &app, ShellFrame &frame, SiblingReceiver *receiver) {
    while (frame.Exists()) {
        bool any = app.Pump();
        if (receiver && receiver->Serve(0) > 0) any = true;
        if (!any && !app.Backend().WaitNative()) break;  // nothing can come any more
    }
    return 0;
}
