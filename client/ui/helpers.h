// The small UI helpers of the client base: sounds, keyboard state, messages to descendant
// windows, the move state of a list box and the input method's code page; and the hook
// points the server connection fills at start-up (its wait pump, its message boxes).
#pragma once

#include <cstdint>
#include <string>

#include "client/ui/ui.h"

/// "OK"/"DEFAULT", "ASTERISK", "EXCLAMATION", "HAND", "QUESTION" (any case); any other name
/// the simple beep. 1 when the sound could be started.
int PlaySystemSound(const char *name);
/// A wave file played to its end; false for an empty path, a file that cannot be read or a
/// player that fails.
bool PlaySoundFile(const char *path);
bool IsInsertToggled();
bool IsShiftKeyDown();
bool IsCtrlKeyDown();
void BroadcastToDescendants(UiWindow *window, int message, int64_t wparam, int64_t lparam);
void PostToDescendants(UiWindow *window, int message, int64_t wparam, int64_t lparam);
/// For a single-selection list with a selection and more than one line: up when the selection
/// is not the first line, down when it is not the last; else both false.
void GetListMoveState(UiWindow *list, bool *up, bool *down);
/// [Main] ImeCodePage of the settings, 0 when absent.
int ReadImeCodePage();
/// A menu text as shown anywhere outside a menu (a tooltip, a button's label): each "&" that
/// marks a mnemonic dropped, "&&" kept as one "&".
std::string WithoutMnemonics(const std::string &text);

// ---- Hook points of the server connection ----
//
// The connection knows nothing of windows: at start-up the program hands it these two
// functions. The pump runs the interface's waiting events while the connection waits (at
// least every 100 ms) and answers true when the user asked to cancel the wait; the box shows
// a message box with the system's style flags and answers the system button code.

bool UiPumpForTransport();
int UiMessageBoxForTransport(const char *title, const char *text, int style_flags);

struct UiTransportHooks {
    bool (*pump)() = nullptr;
    int (*message_box)(const char *title, const char *text, int style_flags) = nullptr;
};
/// Both hooks of the interface, for the program to install into the connection.
UiTransportHooks UiHooksForTransport();
