// Registrar's application object (registrar_app.h).
#include "apps/registrar/frame/registrar_app.h"

#include "apps/registrar/frame/registrar_wiring.h"
#include "client/frame/command_table.h"
#include "client/frame/program_frame.h"
#include "client/ui/ui.h"

// Brings the program up in order, framework, services, then frame, and takes it down with the
// frame going before the services it uses.
RegistrarApp::~RegistrarApp() {
    frame_.reset();
    UnwireRegistrarServices();
}

bool RegistrarApp::InitInstance(const std::string &executable) {
    if (!StartFramework(kProgram, executable)) return false;
    UseProgramResources("registrar");
    SetFrameKeyboardMode(1);
    WireRegistrarServices();
    frame_ = std::make_unique<RegistrarMainFrame>();
    if (!OpenProgramFrame(*frame_, receiver())) {
        // Leaves Frame() null after a failed start; the services stay wired until the destructor
        // runs.
        frame_.reset();
        return false;
    }
    return true;
}

int RegistrarApp::Run(UiApp &app) {
    return RunProgramLoop(app, receiver(), [this] { return frame_ && frame_->Exists(); });
}
