/*
 * Wraps window, focus and settings calls for the administration views, so that a null control, a
 * missing application object or absent settings leads to no action or an empty string instead of a
 * crash. The functions keep no state: the current application and settings are looked up at the
 * moment of the call.
 */
#include "apps/purveyor/admin/view_support.h"

#include <vector>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"

namespace admin_views {

bool usable(UiWindow *w) { return w && w->Enabled() && w->Visible(); }

std::string library() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

void activatePaneRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

void focus(UiWindow *w) {
    if (UiApp *app = CurrentUi(); app && w) app->SetFocus(w);
}

void enable(UiWindow *w, bool on) {
    if (w) w->Enable(on);
}

void show(UiWindow *w, bool on) {
    if (w) w->Show(on);
}

std::string trimmed(std::string s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string cut(const std::string &s, size_t width) { return s.size() > width ? s.substr(0, width) : s; }

std::string commonZadIvi(const char *section, const char *key, int width) {
    // One byte beyond width for the terminator; the reader is given the same total, width + 1, so
    // both must change together.
    std::vector<char> value(size_t(width) + 1, '\0');
    ReadCommonZadIviSetting(section, key, "", value.data(), width + 1, 0, false);
    return value.data();
}

}  // namespace admin_views
