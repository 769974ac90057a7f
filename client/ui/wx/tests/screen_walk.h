// What the programs' wx walks of their screens share: the native windows settled before a
// screenshot, a screen's name as a file name, the reviewed exceptions table, and the one-line
// edits shown on a screen whose text GTK scrolled, its start out of sight (a field too narrow
// for what it holds). A test including this defines KV_SOURCE_DIR, as every wx test program
// does.
#pragma once

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/ui/ui.h"
#include "client/ui/wx/wx_backend.h"

/// Queued messages, then the native events they caused.
inline void SettleNative(UiApp &app) {
    app.RunUntilIdle();
    for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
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
