// Real input for the wx tests under Xvfb: xdotool moves the pointer, clicks and types through
// the X server's XTest extension, so the events reach the program as a person's would (GTK's
// own key and button handling included). The caller then pumps the native events until what
// it waits for shows (WaitNativeUntil).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "client/ui/backend.h"
#include "client/ui/ui.h"
#include "client/ui/wx/wx_backend.h"

/// Runs xdotool with the arguments (no shell between); true when it ran and succeeded.
inline bool RunXdotool(const std::vector<std::string> &args) {
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char *> argv;
        static char name[] = "xdotool";
        argv.push_back(name);
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp("xdotool", argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Handles the back end's events (waiting a little for each) until done() holds, at most
/// rounds times; whether it held.
inline bool WaitNativeUntil(UiApp &app, const std::function<bool()> &done, int rounds = 200) {
    for (int i = 0; i < rounds; ++i) {
        if (done()) return true;
        app.RunUntilIdle();
        WxWaitNative(50);
    }
    return done();
}

/// The left button clicked at the middle of the window as it lies on the screen, once it is
/// shown there.
inline bool XClick(UiApp &app, const UiWindow &w) {
    UiRect r;
    if (!WaitNativeUntil(app, [&] { return WxScreenRect(w, &r); })) return false;
    return RunXdotool({"mousemove", "--sync", std::to_string((r.left + r.right) / 2),
                       std::to_string((r.top + r.bottom) / 2), "click", "1"});
}

/// The text typed key by key into whatever has the keyboard focus.
inline bool XType(const std::string &text) { return RunXdotool({"type", "--delay", "20", text}); }

/// A key by its X name ("Return", "Tab").
inline bool XKey(const std::string &name) { return RunXdotool({"key", name}); }
