// Purveyor's application object (purveyor_app.h).
#include "apps/purveyor/frame/purveyor_app.h"

#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/ui.h"

PurveyorApp::~PurveyorApp() {
    frame_.reset();
    UnwirePurveyorServices();
}

bool PurveyorApp::InitInstance(const std::string &executable) {
    if (!StartFramework(kProgram, executable)) return false;
    // The program's own resources before the common ones (a caller may have set both).
    if (ResourceFolder().empty()) {
        SetResourceFolder(InstallRoot() + "/resources");
        SetProgramResourceFolder(InstallRoot() + "/resources/purveyor");
    }
    SetFrameKeyboardMode(1);
    WirePurveyorServices();
    frame_ = std::make_unique<PurveyorMainFrame>();
    UiApp *app = CurrentUi();
    if (app) app->SetMainWindow(frame_.get());
    if (receiver()) frame_->AttachReceiver(*receiver());
    UiRect work = app ? app->Backend().WorkArea() : UiRect{0, 0, 1280, 1024};
    if (!frame_->CreateFrame(work)) {
        frame_.reset();
        return false;
    }
    frame_->SetMinimised(false);
    frame_->Show(true);
    if (app) app->Invalidate(frame_.get());
    return true;
}

int PurveyorApp::Run(UiApp &app) {
    while (frame_ && frame_->Exists()) {
        bool any = app.Pump();
        if (receiver() && receiver()->Serve(0) > 0) any = true;
        if (!any && !app.Backend().WaitNative()) break;  // nothing can come any more
    }
    return 0;
}
