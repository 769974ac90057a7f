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
/// The [ABaseDialog] SizeFactor (a positive number other than 1) widens the host, and each of
/// the table's controls on it keeps its place relative to it: left edge and width scale alike.
void ApplyHostSizeFactor(UiWindow &host, const ControlTable &table);
/// The caption controls of the host that its table does not hold (statics, groups, buttons,
/// check boxes and radio buttons left as the template made them) show the window.dat text of
/// their template text as a key, as the registered ones do: "<name>.<word>.<key>", else
/// "global.<word>.<key>". A key without an entry stays the control's text.
void CaptionUnregisteredControls(UiWindow &host, const ControlTable &table, const std::string &name);
/// A window text of the dialog's key, empty when there is none.
std::string HostWindowText(const std::string &dialog, const std::string &key);
