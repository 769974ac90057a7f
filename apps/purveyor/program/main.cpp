// purveyor: the acquisitions and serials client. --ui=headless|wx chooses the back end (without
// it wx when a display is there); the program's resource files lie in
// <installation root>/resources/purveyor, read before the common ones in
// <installation root>/resources. It runs inside the client programs' crash guard.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/frame/purveyor_app.h"
#include "apps/purveyor/invoices/invoice_views.h"
#include "apps/purveyor/orders/order_views.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/startup/crash_guard.h"
#include "client/ui/wx/wx_backend.h"

namespace {

int RunPurveyor(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    std::vector<std::string> copies = args;
    for (std::string &a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto backend = BackendForProgram(int(copies.size()), argv.data());
    if (!backend) {
        std::fprintf(stderr, "purveyor: unknown back end (--ui=headless|wx)\n");
        return 2;
    }
    UiApp ui(std::move(backend));
    RegisterPurveyorAdminViews();
    RegisterPurveyorReferenceViews();
    RegisterPurveyorBudgetViews();
    RegisterPurveyorOrderViews();
    RegisterPurveyorSerials();
    RegisterPurveyorInvoiceViews();
    PurveyorApp app;
    if (!app.InitInstance(copies.empty() ? "purveyor" : copies[0])) return 0;
    std::printf("purveyor: %s\n", app.Frame()->Text().c_str());  // the session runs
    std::fflush(stdout);
    return app.Run(ui);
}

}  // namespace

int main(int argc, char **argv) { return GuardedWinMain(std::vector<std::string>(argv, argv + argc), RunPurveyor); }
