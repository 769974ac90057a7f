// Registrar's application object: the framework started as program 2 (a second start brings the
// first forward instead), the services the framework leaves to its programs wired, and the main
// frame made, shown maximised and served until it is closed.
#pragma once

#include <memory>
#include <string>

#include "apps/registrar/frame/registrar_frame.h"
#include "client/startup/application.h"

class UiApp;

class RegistrarApp : public ABaseApp {
public:
    static constexpr int kProgram = 2;
    RegistrarApp() = default;
    ~RegistrarApp();
    /// True when the program is to serve its frame; false to end at once (a running copy was
    /// brought forward, the profile was not chosen, the login failed or the frame could not be
    /// made).
    bool InitInstance(const std::string &executable);
    /// Serves the interface and the siblings until the frame is gone; the exit code.
    int Run(UiApp &app);
    RegistrarMainFrame *Frame() const { return frame_.get(); }

private:
    std::unique_ptr<RegistrarMainFrame> frame_;
};
