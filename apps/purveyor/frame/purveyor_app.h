// Purveyor's application object: the framework started as program 1 (a second start brings
// the first forward instead), the services the framework leaves to its programs wired, and the
// main frame made, shown maximised and served until it is closed.
#pragma once

#include <memory>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "client/startup/application.h"

class UiApp;

class PurveyorApp : public ABaseApp {
public:
    static constexpr int kProgram = 1;
    PurveyorApp() = default;
    ~PurveyorApp();
    /// True when the program is to serve its frame; false to end at once (a running copy was
    /// brought forward, the profile was not chosen, the login failed or the frame could not be
    /// made).
    bool InitInstance(const std::string &executable);
    /// Serves the interface and the siblings until the frame is gone; the exit code.
    int Run(UiApp &app);
    PurveyorMainFrame *Frame() const { return frame_.get(); }

private:
    std::unique_ptr<PurveyorMainFrame> frame_;
};
