// Updater: brings the workstation's client files up to date from Server. --ui=headless|wx
// chooses the back end (without it wx when a display is there); the program's resource files
// lie in <installation root>/resources/updater. It has one dialog and no main frame, no login
// dialog and no single-instance check; it ends with the dialog.
#include <cstdio>

#include "apps/updater/dialog/update_list_dialog.h"
#include "client/core/settings.h"
#include "client/ui/resources.h"
#include "client/ui/wx/wx_backend.h"

int main(int argc, char **argv) {
    auto backend = BackendForProgram(argc, argv);
    if (!backend) {
        std::fprintf(stderr, "Updater: unknown back end (--ui=headless|wx)\n");
        return 2;
    }
    UiApp ui(std::move(backend));
    UpdaterApp app(argv[0]);
    SetResourceFolder(InstallRoot() + "/resources/updater");
    int code = app.InitInstance();
    return code == IDOK ? 0 : 1;
}
