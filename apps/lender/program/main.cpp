// lender: the circulation desk. --ui=headless|wx chooses the back end (without it wx when a
// display is there); the program's resource files lie in <installation root>/resources/lender,
// read before the common ones in <installation root>/resources. It runs inside the client
// programs' crash guard.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_app.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/hold_delete.h"
#include "apps/lender/patron/hold_lists.h"
#include "apps/lender/patron/item_create_hold.h"
#include "apps/lender/patron/loan_desk_dialogs.h"
#include "apps/lender/patron/util_create_hold.h"
#include "client/startup/crash_guard.h"
#include "client/ui/wx/wx_backend.h"

namespace {

int RunLender(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    std::vector<std::string> copies = args;
    for (std::string &a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto backend = BackendForProgram(int(copies.size()), argv.data());
    if (!backend) {
        std::fprintf(stderr, "lender: unknown back end (--ui=headless|wx)\n");
        return 2;
    }
    UiApp ui(std::move(backend));
    WireLenderPatronTab();
    LenderApp app;
    WireLoanPatronDialogs();
    WireHoldUtilities();
    WireHoldLists();
    WireHoldCreation();
    WireHoldCreationUtility();
    if (!app.InitInstance(copies.empty() ? "lender" : copies[0])) return 0;
    std::printf("lender: %s\n", app.Frame()->Text().c_str());  // the session runs
    std::fflush(stdout);
    return app.Run(ui);
}

}  // namespace

int main(int argc, char **argv) { return GuardedWinMain(std::vector<std::string>(argv, argv + argc), RunLender); }
