#include "client/controls/frame_services.h"

#include <cstdio>

#include "client/ui/ui.h"

namespace {

// Stands in until the main frame exists: every answer is the "not there" one.
class AbsentFrame : public FrameServices {
public:
    std::string TemplateLibrary() override { Note(); return ""; }
    int ExpandTextLength() override { Note(); return 0; }
    void SetStatusText(const std::string &) override { Note(); }
    UiWindow *MainPane() override { Note(); return nullptr; }
    Resizer *OwnerResizer(UiWindow *) override { Note(); return nullptr; }
    bool TranslateFrameKey(const UiKey &) override { Note(); return false; }
    UiWindow *MainWindow() override { Note(); return nullptr; }

private:
    void Note() {
        // Logs once per process, however many services are asked.
        if (noted_) return;
        noted_ = true;
        std::fprintf(stderr, "controls: no main frame; frame services answer \"none\"\n");
    }
    bool noted_ = false;
};

AbsentFrame g_absent;
FrameServices *g_services = nullptr;

}  // namespace

void FrameServices::BeginServerWait() {
    if (UiApp *app = CurrentUi()) app->BeginBusy();
}

void FrameServices::EndServerWait() {
    if (UiApp *app = CurrentUi()) app->EndBusy();
}

FrameServices &CurrentFrameServices() { return g_services ? *g_services : g_absent; }
// The pointer is not owned: the frame must outlive its use here or set null first.
void SetFrameServices(FrameServices *services) { g_services = services; }
