// Lender's application object (lender_app.h).
#include "apps/lender/desk/lender_app.h"

#include "client/frame/command_table.h"
#include "client/frame/program_frame.h"
#include "client/ui/ui.h"

LenderApp::~LenderApp() {
    // The frame's destructor still unwires its printing and destroys its windows, so the frame has
    // to go before the services it was made with are undone.
    frame_.reset();
    UnwireLenderServices();
}

bool LenderApp::InitInstance(const std::string &executable) {
    if (!StartFramework(kProgram, executable)) return false;
    UseProgramResources("lender");
    SetFrameKeyboardMode(1);
    WireLenderServices();
    frame_ = std::make_unique<LenderMainFrame>();
    if (!OpenProgramFrame(*frame_, receiver())) {
        // After a failed start Frame() answers null again instead of pointing at a frame without
        // windows.
        frame_.reset();
        return false;
    }
    return true;
}

int LenderApp::Run(UiApp &app) {
    return RunProgramLoop(app, receiver(), [this] { return frame_ && frame_->Exists(); });
}
