// Updater: brings the workstation's client files up to date from Server. --ui=headless|wx
// chooses the back end (without it wx when a display is there); the program's resource files
// lie in <installation root>/resources/updater. It has one dialog and no main frame, no login
// dialog and no single-instance check; it ends with the dialog: 0 after a complete download,
// 1 without one, 2 for an unknown back end.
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
    // The headless back end's clock moves only when told: moved on once, so that the dialog
    // builds its list; a list to choose from then ends the run, nobody being there to choose.
    bool moved = false;
    if (ChooseUiBackend(argc, argv) == "headless")
        ui.SetIdleHook([&ui, &moved] {
            if (moved) return false;
            moved = true;
            ui.AdvanceClock(1);
            return true;
        });
    int code = app.InitInstance();
    return code == IDOK ? 0 : 1;
}
