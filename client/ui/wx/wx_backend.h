// The wxWidgets 3.2 (GTK 3) back end: every window of the interface gets a native peer, what
// the user does there comes back into the window tree, and the test driver reads back what
// the native controls show. It needs an X display: under Wayland it asks GDK for X11, since
// a program cannot place its top-level windows there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/ui/backend.h"
#include "client/ui/painter.h"

/// Registers the back end as "wx" for MakeUiBackend and ChooseUiBackend.
void RegisterWxBackend();
/// virtual_clock: timers run on the interface's clock that only AdvanceClock moves (tests);
/// else on the real clock.
std::unique_ptr<UiBackend> MakeWxBackend(bool virtual_clock);
/// Where the window's native peer lies on the X screen (what a test's XTest input aims at);
/// false without a peer shown.
bool WxScreenRect(const UiWindow &w, UiRect *rect);
/// The window's pixels as the X server shows them (what Capture saves), after it has drawn;
/// false without a peer shown.
bool WxCaptureImage(UiWindow &w, UiImage *image);
/// Whether the window's native one-line edit, shown, holds its text scrolled with its start out
/// of sight (a field narrower than what it shows); false for any other window.
bool WxTextScrolled(const UiWindow &w);
/// The smallest size the native top-level window lets the user drag it to; false without a
/// peer or a minimum.
bool WxNativeMinimumSize(const UiWindow &top, int *width, int *height);
/// Asks the native top-level window for width x height pixels, as a user's drag of its edge
/// would, and answers the size it took (its native events handled first); false without a peer.
bool WxResizeNative(UiWindow &top, int width, int height, int *taken_width, int *taken_height);
/// The captioned buttons of a shown top-level window that the user does not see whole, one
/// line each: outside the window's native client area, or lower or narrower than GTK needs
/// for the label in the desktop's font; empty when every one is whole.
std::vector<std::string> WxCutButtons(const UiWindow &top);
/// The Gtk-CRITICAL and Gtk-WARNING lines (and those of GDK and GLib) logged since wx started,
/// each still printed on standard error.
int WxGtkProblemCount();
/// Waits up to ms for one native event and handles it, on either clock (a test waiting for
/// the input it sent).
void WxWaitNative(int ms);
/// The back end a program's arguments ask for (--ui=headless|wx; without one wx when a display
/// is there); null for an unknown name.
std::unique_ptr<UiBackend> BackendForProgram(int argc, char **argv);
