// What the programs' wx tests and walks of their screens share: the native windows settled
// (and a window laid out anew) before a screenshot, the screenshot kept among the artifacts, a
// screen's name as a file name, the reviewed exceptions table, and the one-line edits shown on a
// screen whose text GTK scrolled, its start out of sight (a field too narrow for what it holds).
// A test including this defines KV_SOURCE_DIR and KV_BINARY_DIR, as every wx test program does.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/ui/picture.h"
#include "client/ui/screen_audit.h"
#include "client/ui/ui.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

/// Queued messages, then the native events they caused.
inline void SettleNative(UiApp &app) {
    app.RunUntilIdle();
    for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
}

/// The window laid out as the user would see it after a resize: settled, sent UI_SIZE, and the
/// native events of its new layout handled.
inline void SettleResized(UiApp &app, UiWindow &window) {
    SettleNative(app);
    app.Send(&window, UI_SIZE);
    for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
}

/// The window saved as the artifact of the name (an earlier shot of it removed first); a
/// failure unless the back end saved it and the file holds more than 300 bytes (a picture, not
/// an empty image).
inline testing::AssertionResult SaveShot(UiApp &app, UiWindow &window, const std::string &name) {
    const std::string png = Artifact(name);
    if (!app.Backend().Capture(window, png)) return testing::AssertionFailure() << "no screenshot " << name;
    const std::uintmax_t size = std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0;
    if (size <= 300) return testing::AssertionFailure() << "screenshot " << name << " of " << size << " bytes";
    return testing::AssertionSuccess();
}

/// SaveShot, and the saved picture read back into shot.
inline testing::AssertionResult SaveShot(UiApp &app, UiWindow &window, const std::string &name, UiImage *shot) {
    testing::AssertionResult saved = SaveShot(app, window, name);
    if (!saved) return saved;
    if (!UiLoadPicture(ArtifactFolder() + "/" + name, shot)) return testing::AssertionFailure() << "screenshot " << name << " unreadable";
    return testing::AssertionSuccess();
}

/// The screen's name with every character but letters and digits as "_".
inline std::string ScreenFileName(std::string screen) {
    for (char &c : screen)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return screen;
}

/// The screen audit's exceptions table (cmake/screen_exceptions.txt), whole.
inline std::string ScreenExceptionsTable() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Each visible one-line edit under root whose text is scrolled, as "id <id> \"<text>\"".
inline std::vector<std::string> ScrolledTexts(const UiWindow &root) {
    std::vector<std::string> out;
    std::vector<const UiWindow *> stack{&root};
    while (!stack.empty()) {
        const UiWindow *w = stack.back();
        stack.pop_back();
        if (!w->Visible()) continue;
        if (WxTextScrolled(*w)) out.push_back("id " + std::to_string(w->Id()) + " \"" + w->Text() + "\"");
        for (const UiWindow *c : w->Children()) stack.push_back(c);
    }
    return out;
}

/// What keeps a shown top-level window from holding its smallest size, one line each (empty
/// when it does): wx knows no minimum, or not the one the window keeps when dragged as small
/// as it lets itself; the native window dragged to 10 x 10 pixels ends smaller than that
/// minimum; at the minimum a control is cut or overlaps (the screen audit, named by name) or a
/// button is not whole. The window is given back its size before.
inline std::vector<std::string> NativeMinimumFaults(UiApp &app, UiWindow &top, const std::string &name) {
    std::vector<std::string> out;
    const UiRect opened = top.Rect();
    int least_w = 0, least_h = 0;
    if (!WxNativeMinimumSize(top, &least_w, &least_h)) out.push_back("no native minimum size");
    const UiRect least = AuditShrinkToSmallest(app, top);
    if (least_w != least.Width() || least_h != least.Height())
        out.push_back("native minimum " + std::to_string(least_w) + " x " + std::to_string(least_h) +
                      ", the window keeps " + std::to_string(least.Width()) + " x " + std::to_string(least.Height()));
    SettleNative(app);
    for (const auto &f : AuditScreen(top, name)) out.push_back(FormatAuditFinding(name, f));
    for (const auto &cut : WxCutButtons(top)) out.push_back(cut);
    top.Move(opened);
    SettleNative(app);
    int taken_w = 0, taken_h = 0;
    if (!WxResizeNative(top, 10, 10, &taken_w, &taken_h)) out.push_back("no native window");
    else if (taken_w < least_w || taken_h < least_h)
        out.push_back("the native window was made " + std::to_string(taken_w) + " x " + std::to_string(taken_h));
    top.Move(opened);
    SettleNative(app);
    return out;
}
