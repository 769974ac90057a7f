#include "client/printing/print_status_window.h"

#include "client/text/messages.h"
#include "client/ui/backend.h"
#include "client/text/text_resources.h"

namespace {

std::string ControlText(const char *control, const char *item, const std::string &types,
                        const char *fallback) {
    TextResources *texts = CurrentTextResources();
    if (!texts)
        return fallback;
    return texts->GetControlText("PrintStatus", control, item, types);
}

} // namespace

PrintStatusWnd::PrintStatusWnd(int count, std::string file, std::function<void()> cancel)
    : count_(count), file_(std::move(file)), cancel_(std::move(cancel)) {}

bool PrintStatusWnd::Open() {
    UiApp *app = CurrentUi();
    if (!app)
        return false;
    UiRect work = app->Backend().WorkArea();
    UiRect rect{work.right - 150, work.top, work.right, work.top + 100};
    TextResources *texts = CurrentTextResources();
    std::string title = texts ? texts->GetWindowText("PrintStatus", "Title", "") : "Print";
    if (!Create(nullptr, 0, rect, title))
        return false;
    AddChild(UiKind::Static, kTextId, {0, 0, 150, 80},
             ControlText("Static", "Prepare", "", "Preparing ..."));
    AddChild(UiKind::Button, kCancelId, {0, 80, 150, 100},
             ControlText("Btn", "Cancel", "", "Cancel"));
    Show(true);
    return true;
}

void PrintStatusWnd::Progress(int current) {
    UiWindow *text = FindChild(kTextId);
    if (!text)
        return;
    std::string format = ControlText("Static", "PrintMsg", "d d s", "%d / %d  %s");
    std::string out;
    if (!FormatArguments(format, {current, count_, file_}, &out))
        out = std::to_string(current) + " / " + std::to_string(count_) + "  " + file_;
    text->SetText(out);
}

int64_t PrintStatusWnd::OnMessage(const UiEvent &event) {
    if (event.message == UI_COMMAND && (event.wparam & 0xFFFF) == kCancelId) {
        if (cancel_)
            cancel_();
        Destroy();
        return 1;
    }
    return UiWindow::OnMessage(event);
}
