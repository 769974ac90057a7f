// Small helpers the administration views share: the current library, the frame's pane rows,
// the state of a control that may be missing, field texts and the list filters of ZadIvi.ini.
#pragma once

#include <cstddef>
#include <string>

#include "client/ui/ui.h"

namespace admin_views {

/// Enabled and visible (false for a missing control).
bool usable(UiWindow *w);
/// The library Purveyor works in ("" before one is chosen).
std::string library();
/// Makes a row of the frame's right-hand pane the active one (0 upper, 1 lower).
void activatePaneRow(int row);
/// The focus, the enabled and the shown state of a control that may be missing.
void focus(UiWindow *w);
void enable(UiWindow *w, bool on);
void show(UiWindow *w, bool on);
/// Without trailing blanks.
std::string trimmed(std::string s);
/// At most width bytes.
std::string cut(const std::string &s, size_t width);
/// A list filter of the common ZadIvi.ini: the key of the section, at most width characters.
std::string commonZadIvi(const char *section, const char *key, int width);

}  // namespace admin_views
