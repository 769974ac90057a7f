// The staff clients' frame start-up and loop (program_frame.h).
#include "client/frame/program_frame.h"

#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/startup/siblings.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/ui.h"

void UseProgramResources(const std::string &folder) {
    if (!ResourceFolder().empty()) return;
    SetResourceFolder(InstallRoot() + "/resources");
    SetProgramResourceFolder(InstallRoot() + "/resources/" + folder);
}

bool OpenProgramFrame(AMDIMainFrame &frame, SiblingReceiver *receiver) {
    UiApp *app = CurrentUi();
    if (app) app->SetMainWindow(&frame);
    if (receiver) frame.AttachReceiver(*receiver);
    UiRect work = app ? app->Backend().WorkArea() : UiRect{0, 0, 1280, 1024};
    if (!frame.CreateFrame(work)) return false;
    // The main window is kept by its handle, which the frame has only now.
    if (app) app->SetMainWindow(&frame);
    frame.SetMinimised(false);
    frame.Show(true);
    if (app) app->Invalidate(&frame);
    return true;
}

int RunProgramLoop(UiApp &app, SiblingReceiver *receiver, const std::function<bool()> &frameExists) {
    while (frameExists()) {
        bool any = app.Pump();
        if (receiver && receiver->Serve(0) > 0) any = true;
        if (!any && !app.Backend().WaitNative()) break;  // nothing can come any more
    }
    return 0;
}
