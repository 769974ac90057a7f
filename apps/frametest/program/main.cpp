// frametest: the framework's main frame as a program. --ui=headless|wx chooses the back end
// (without it wx when a display is there); the resource files lie in <installation
// root>/resources.
#include <cstdio>

#include "apps/frametest/shell_frame.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/startup/application.h"
#include "client/ui/resources.h"
#include "client/ui/wx/wx_backend.h"

int main(int argc, char **argv) {
    auto backend = BackendForProgram(argc, argv);
    if (!backend) {
        std::fprintf(stderr, "frametest: unknown back end (--ui=headless|wx)\n");
        return 2;
    }
    UiApp app(std::move(backend));
    ABaseApp base;
    if (!base.StartFramework(3, argv[0])) return 0;  // a running copy came forward, or no profile
    SetResourceFolder(InstallRoot() + "/resources");
    SetFrameKeyboardMode(1);
    ShellFrame frame;
    UiRect work = app.Backend().WorkArea();
    if (StartShellSession(frame, work, base.receiver()) < 0) return 0;
    std::printf("frametest: %s\n", frame.Text().c_str());  // the session runs
    std::fflush(stdout);
    return RunShellLoop(app, frame, base.receiver());
}
