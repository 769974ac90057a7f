#include "client/frame/host_steps.h"

#include <cstdlib>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/text/text_resources.h"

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

void ApplyHostSizeFactor(UiWindow &host, const ControlTable &table) {
    char value[100];
    ReadCommonSetting("ABaseDialog", "SizeFactor", "1.0", value, sizeof value, 1, false);
    double factor = std::atof(value);
    if (factor == 1.0 || factor <= 0) return; // a negative width is no layout
    UiRect r = host.Rect();
    host.Move({r.left, r.top, r.left + int(r.Width() * factor), r.bottom});
    for (int i = 0; i < table.Count(); ++i) {
        UiWindow *c = table.Entry(i).object;
        if (!c || !c->Exists() || c->Parent() != &host) continue;
        UiRect cr = c->Rect();
        c->Move({int(cr.left * factor), cr.top, int(cr.right * factor), cr.bottom});
    }
}

void CaptionUnregisteredControls(UiWindow &host, const ControlTable &table, const std::string &name) {
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    for (UiWindow *c : host.Children()) {
        const char *word = nullptr;
        switch (c->Kind()) {
        case UiKind::Static: word = "Static"; break;
        case UiKind::Group: word = "Group"; break;
        case UiKind::Button: word = "Btn"; break;
        case UiKind::Check: word = "Check"; break;
        case UiKind::Radio: word = "Radio"; break;
        default: break;
        }
        if (!word || c->Text().empty() || c->Text().size() > ControlTable::kMaxCaptionKey) continue;
        bool registered = false;
        for (int i = 0; i < table.Count() && !registered; ++i) registered = table.Entry(i).object == c;
        if (registered) continue;
        const std::string &key = c->Text();
        int status = 0;
        std::string text = texts->GetText(name + "." + word + "." + key, "window.dat", "", &status);
        if (status != 1 || text.empty()) text = texts->GetText("global." + std::string(word) + "." + key, "window.dat", "", &status);
        if (status == 1 && !text.empty()) c->SetText(Utf8ToAnsi(text.c_str()));
    }
}

std::string HostWindowText(const std::string &dialog, const std::string &key) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return text->GetWindowText(dialog, key, "");
}
