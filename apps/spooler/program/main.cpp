// Spooler: prints the print files that requests and batch jobs leave in the libraries' print
// directories on Server, on a timer and without a user. --ui=headless|wx chooses the back end
// (without it wx when a display is there); the resource files lie in <installation
// root>/resources. One copy runs per user: a second start brings the first forward and ends
// with 0; so does a start whose session or profile cannot be set up (1 then). SIGTERM ends it
// cleanly with 0, after the file being printed.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/spooler/spooler_app.h"
#include "client/core/settings.h"
#include "client/startup/application.h"
#include "client/startup/crash_guard.h"
#include "client/startup/siblings.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/resources.h"
#include "client/ui/wx/wx_backend.h"

namespace {

int RunSpooler(const std::vector<std::string> &args) {
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (std::string &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(copy.size());
    auto backend = BackendForProgram(argc, argv.data());
    if (!backend) {
        std::fprintf(stderr, "Spooler: unknown back end (--ui=headless|wx)\n");
        return 2;
    }
    bool headless = ChooseUiBackend(argc, argv.data()) == "headless";
    UiApp ui(std::move(backend));
    ABaseApp base;
    if (!base.StartFramework(5, copy[0])) {
        // A running copy came forward (its socket answers), or no session could be made.
        return FindProgramWindow(5) ? 0 : 1;
    }
    SetResourceFolder(InstallRoot() + "/resources");
    // The saved login of this user's protected file when no sibling gave one.
    if (CurrentLogin().userName.empty()) LoadSavedLogin();
    SpoolerApp app(base.receiver());
    // SIGTERM ends the program as closing its window does: after the file in hand, status 0.
    struct sigaction stop = {};
    stop.sa_handler = [](int) { SpoolerApp::RequestStop(); };
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    return app.Run(headless);
}

} // namespace

// The crash guard first, as in every client program.
int main(int argc, char **argv) {
    return GuardedWinMain(std::vector<std::string>(argv, argv + argc), RunSpooler);
}
