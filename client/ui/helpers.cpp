/*
 * Thin helpers over the current UiApp, which they look up at each call. Without one they do
 * nothing or return false or 0, so callers need not check that an interface is running. The two
 * transport functions are handed out together as plain function pointers by UiHooksForTransport.
 */
#include "client/ui/helpers.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "client/core/settings.h"
#include "client/ui/backend.h"

int PlaySystemSound(const char *name) {
    UiApp *app = CurrentUi();
    if (!app) return 0;
    int kind = 0;
    // A null or unknown name leaves kind at 0, the simple beep.
    if (name) {
        if (!strcasecmp(name, "OK") || !strcasecmp(name, "DEFAULT")) kind = 5;
        else if (!strcasecmp(name, "ASTERISK")) kind = 1;
        else if (!strcasecmp(name, "EXCLAMATION")) kind = 2;
        else if (!strcasecmp(name, "HAND")) kind = 3;
        else if (!strcasecmp(name, "QUESTION")) kind = 4;
    }
    return app->Backend().Beep(kind) ? 1 : 0;
}

bool PlaySoundFile(const char *path) {
    UiApp *app = CurrentUi();
    if (!app || !path || !*path || access(path, R_OK) != 0) return false;
    return app->Backend().PlayWave(path);
}

bool IsInsertToggled() { return CurrentUi() && CurrentUi()->InsertToggled(); }
bool IsShiftKeyDown() { return CurrentUi() && CurrentUi()->ShiftDown(); }
bool IsCtrlKeyDown() { return CurrentUi() && CurrentUi()->CtrlDown(); }

void BroadcastToDescendants(UiWindow *window, int message, int64_t wparam, int64_t lparam) {
    if (CurrentUi()) CurrentUi()->Broadcast(window, message, wparam, lparam);
}

void PostToDescendants(UiWindow *window, int message, int64_t wparam, int64_t lparam) {
    if (CurrentUi()) CurrentUi()->PostToTree(window, message, wparam, lparam);
}

void GetListMoveState(UiWindow *list, bool *up, bool *down) {
    *up = *down = false;
    // With several lines selectable there is no single line to move, so both answers stay false.
    if (!list || (list->Style() & (UI_MULTISELECT | UI_EXTENDEDSELECT))) return;
    int n = int(list->Items().size()), sel = list->Selection();
    if (sel < 0 || n < 2) return;
    *up = sel > 0;
    *down = sel < n - 1;
}

int ReadImeCodePage() {
    char value[16];
    // The level returned tells a stored value from the default; a stored text that is no number
    // still gives 0 through atoi.
    if (ReadAnySetting("Main", "ImeCodePage", "0", value, sizeof value, 1, false) ==
        SettingsLevel::Default)
        return 0;
    return std::atoi(value);
}

bool UiPumpForTransport() {
    UiApp *app = CurrentUi();
    if (!app) return false;
    // Waiting events run first, so a cancel that one of them asks for is reported by this same
    // call.
    app->RunUntilIdle();
    return app->TakeCancel();
}

int UiMessageBoxForTransport(const char *title, const char *text, int style_flags) {
    UiApp *app = CurrentUi();
    if (!app) return 0;
    // The box belongs to the window the user is working in, or to the main window when nothing has
    // the focus.
    UiWindow *owner = app->Focus() ? app->Focus()->TopLevel() : app->MainWindow();
    return app->MessageBox(owner, title ? title : "", text ? text : "",
                           UiBoxStyle::FromFlags(style_flags));
}

UiTransportHooks UiHooksForTransport() { return {&UiPumpForTransport, &UiMessageBoxForTransport}; }

std::string WithoutMnemonics(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            // The second "&" is skipped so that it is not taken for a mnemonic: "A&&&B" becomes
            // "A&B", the pair giving one "&" and the third being dropped.
            out += '&';
            ++i;
        }
    }
    return out;
}
