#include "client/frame/host_steps.h"

bool CheckHostResizer(UiWindow &host, const std::string &name, const ControlTable &table,
                      const Resizer &resizer) {
    UiApp *app = CurrentUi();
    auto box = [&](const std::string &text) {
        if (app) app->MessageBox(&host, "", "Dialog: " + name + "\n" + text, UiBoxStyle{});
    };
    if (resizer.ControlCount() > table.Count()) {
        box("Error in Number of Controls:\nNumber of Controls = " + std::to_string(table.Count()));
        return false;
    }
    std::vector<int> ids = resizer.ControlIds();
    for (int i = 0; i < table.Count(); ++i) {
        int id = table.Entry(i).id;
        bool found = false;
        for (int r : ids) found = found || r == id;
        if (!found) {
            box("Mismatch in AddToResizer:\nControl ID = " + std::to_string(id));
            return false;
        }
    }
    return true;
}

bool MirrorHostControls(UiWindow &host, const ControlTable &table, Resizer &resizer) {
    UiRect client = host.ClientRect();
    for (int i = 0; i < table.Count(); ++i) {
        UiWindow *c = table.Entry(i).object;
        if (!c || !c->Exists()) return false;
        UiRect r = c->Rect();
        int left = client.right - r.right;
        c->Move({left, r.top, left + r.Width(), r.bottom});
        if (resizer.ControlCount() > 0) resizer.RebaseControl(c);
    }
    return true;
}
