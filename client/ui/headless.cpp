/*
 * Stands in for a real display: questions are answered at once, sounds are only noted in sounds_,
 * and menu bars are kept by frame handle so that NativeMenuTexts can read them back. Message boxes
 * and the file and colour choosers also leave a line on stderr.
 */
#include <cstdio>

#include "client/ui/backend.h"
#include "client/ui/painter.h"

std::string UiBackend::NativeDrawnText(const UiWindow &w) {
    std::string drawn;
    // Texts are joined in drawing order with nothing between them: "Na" and "me" give "Name".
    for (const auto &op : PainterOf(w).Ops())
        if (op.what == "text") drawn += op.text;
    return drawn;
}

int HeadlessBackend::NativeFocus() {
    UiWindow *f = app_ ? app_->Focus() : nullptr;
    return f ? f->Handle() : 0;
}

int HeadlessBackend::ShowMessageBox(UiWindow *, const UiShownBox &box) {
    // Nobody to press a button: the default button answers, and the box is logged.
    auto codes = UiBoxButtonCodes(box.style.buttons);
    // Default buttons count from 1. Of three buttons, 2 picks codes[1]; 0 wraps to a huge size_t
    // and, like 4, falls back to the first.
    int answer = codes[size_t(box.style.default_button - 1) < codes.size() ? box.style.default_button - 1 : 0];
    std::fprintf(stderr, "ui: box \"%s\" answered by its default button %d: %s\n", box.title.c_str(),
                 answer, box.text.c_str());
    return answer;
}

bool HeadlessBackend::Beep(int kind) {
    sounds_.push_back("beep:" + std::to_string(kind));
    return true;
}

bool HeadlessBackend::PlayWave(const std::string &path) {
    sounds_.push_back("wave:" + path);
    return true;
}

bool HeadlessBackend::Capture(UiWindow &, const std::string &) { return false; }

bool HeadlessBackend::ChooseFile(UiWindow *, const std::string &title, const std::string &, bool,
                                 std::string *) {
    std::fprintf(stderr, "ui: file chooser \"%s\" with no answer: cancelled\n", title.c_str());
    return false;
}

bool HeadlessBackend::ChooseColour(UiWindow *, uint32_t *) {
    std::fprintf(stderr, "ui: colour chooser with no answer: cancelled\n");
    return false;
}

bool HeadlessBackend::SetMenuBar(UiWindow &frame, const UiMenu &menu) {
    // A later menu for the same frame replaces the earlier one.
    menus_[frame.Handle()] = menu;
    return true;
}

std::vector<std::string> HeadlessBackend::NativeMenuTexts(UiWindow &frame) {
    std::vector<std::string> texts;
    auto it = menus_.find(frame.Handle());
    if (it == menus_.end()) return texts;
    for (const auto &top : it->second.items) {
        // Only entries that open a popup are listed, each followed by its direct items; deeper
        // submenus are not entered.
        if (!top.popup) continue;
        texts.push_back(top.text);
        for (const auto &item : top.popup->items)
            if (!(item.flags & MF_SEPARATOR)) texts.push_back(item.text);
    }
    return texts;
}
