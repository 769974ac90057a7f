// A client program that crashes for the crash guard's tests. argv: data root, then "null" (a
// null pointer written to), "twice" (a report written by hand, then the null write) or
// "throw" (an exception nobody catches). The login carries a password the log must not show.
#include <stdexcept>
#include <string>
#include <vector>
#include <csignal>

#include "client/core/settings.h"
#include "client/startup/crash_guard.h"
#include "client/transport/server_connection.h"

namespace {

std::string g_mode;

__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull() {
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

int Run(const std::vector<std::string> &) {
    LoginState login;
    login.userName = "CLERK";
    login.password = "SECRETPW9";
    SetLoginState(login);
    if (g_mode == "twice") WriteCrashReport(SIGSEGV, nullptr, nullptr, "probe");
    if (g_mode == "throw") throw std::runtime_error("nobody catches this");
    WriteThroughNull();
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    SetDataRoot(argv[1]);
    g_mode = argv[2];
    return GuardedWinMain(std::vector<std::string>(argv, argv + argc), Run);
}
