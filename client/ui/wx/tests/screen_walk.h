// What the programs' wx tests and walks of their screens share: the native windows settled
// (and a window laid out anew) before a screenshot, the screenshot kept among the artifacts, a
// screen's name as a file name, the reviewed exceptions table, and the one-line edits shown on a
// screen whose text GTK scrolled, its start out of sight (a field too narrow for what it holds),
// and the rows of a shown list as wx draws them.
// A test including this defines KV_SOURCE_DIR and KV_BINARY_DIR, as every wx test program does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

/// What is wrong with the rows wx draws of a list of lines, one line each (empty when each of
/// its first rows lies below the one before, at least 12 px high, with text in it): the list
/// not on the screen (GTK hides a list laid out smaller than it needs, leaving its header over
/// nothing), a row too low or out of order, a row without ink (no pixel far from the row's
/// background, the selected row's included). Only the rows that fit the list are read.
inline std::vector<std::string> WxRowsNotDrawn(UiWindow &list, int rows) {
    std::vector<std::string> out;
    const std::string name = "list " + std::to_string(list.Id());
    UiImage shown;
    if (!WxCaptureImage(list, &shown)) return {name + ": not on the screen"};
    auto ink = [&](const UiRect &r) {
        const int top = std::max(r.top, 1), bottom = std::min(r.bottom, shown.height - 1);
        std::map<uint32_t, int> colours;
        for (int y = top; y < bottom; ++y)
            for (int x = 1; x < shown.width - 1; ++x) ++colours[shown.Pixel(x, y)];
        uint32_t background = 0;
        int most = 0;
        for (const auto &[colour, n] : colours)
            if (n > most) most = n, background = colour;
        auto channel = [](uint32_t c, int shift) { return int(c >> shift & 0xFF); };
        int n = 0;
        for (const auto &[colour, count] : colours) {
            int d = 0;
            for (int shift : {0, 8, 16}) d += std::abs(channel(colour, shift) - channel(background, shift));
            if (d > 160) n += count;
        }
        return n;
    };
    int last = 0;
    const int count = std::min<int>(rows, int(list.Items().size()));
    for (int row = 0; row < count; ++row) {
        const UiRect r = list.ItemRect(row);
        if (r.bottom > shown.height) break;
        const std::string at = name + " row " + std::to_string(row);
        if (r.Height() < 12) out.push_back(at + ": " + std::to_string(r.Height()) + " px high");
        if (r.top < last) out.push_back(at + ": above the row before");
        if (ink(r) < 40) out.push_back(at + ": no text drawn");
        last = r.bottom;
    }
    return out;
}

/// The shown lists of lines under root that hold lines, for WxRowsNotDrawn.
inline std::vector<UiWindow *> ShownListsWithLines(UiWindow &root) {
    std::vector<UiWindow *> out, stack{&root};
    while (!stack.empty()) {
        UiWindow *w = stack.back();
        stack.pop_back();
        if (!w->Visible()) continue;
        if (w->Kind() == UiKind::ListBox && (w->Style() & UI_OWNERDRAW) && !w->Items().empty()) out.push_back(w);
        for (UiWindow *c : w->Children()) stack.push_back(c);
    }
    return out;
}
