// Steps the screen hosts (dialogs, pages) share when they open.
#pragma once

#include <string>

#include "client/controls/control_table.h"
#include "client/ui/placement.h"

/// The resizer must hold every control of the table and no more; a failure is shown in a box
/// of fixed text naming the host, and answers false.
bool CheckHostResizer(UiWindow &host, const std::string &name, const ControlTable &table,
                      const Resizer &resizer);
/// Right-to-left: each control moves to client right minus its right edge and becomes its base
/// in the resizer; false at the first entry without a window (later ones stay).
bool MirrorHostControls(UiWindow &host, const ControlTable &table, Resizer &resizer);
