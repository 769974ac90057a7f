// Purveyor's application object (purveyor_app.h).
#include "apps/purveyor/frame/purveyor_app.h"

#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/frame/command_table.h"
#include "client/frame/program_frame.h"
#include "client/ui/ui.h"

PurveyorApp::~PurveyorApp() {
    // The frame goes first, while the services it may still call during its teardown are wired.
    // Left to the member's own destruction it would outlive them, since members are destroyed
    // after this body.
    frame_.reset();
    UnwirePurveyorServices();
}

bool PurveyorApp::InitInstance(const std::string &executable) {
    if (!StartFramework(kProgram, executable)) return false;
    UseProgramResources("purveyor");
    SetFrameKeyboardMode(1);
    WirePurveyorServices();
    frame_ = std::make_unique<PurveyorMainFrame>();
    if (!OpenProgramFrame(*frame_, receiver())) {
        // After a false result Frame() is null.
        frame_.reset();
        return false;
    }
    return true;
}

int PurveyorApp::Run(UiApp &app) {
    return RunProgramLoop(app, receiver(), [this] { return frame_ && frame_->Exists(); });
}
