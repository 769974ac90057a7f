// What a wx walk of a program's screens checks beyond the audit: the one-line edits shown on a
// screen whose text GTK scrolled, its start out of sight (a field too narrow for what it holds).
#pragma once

#include <string>
#include <vector>

#include "client/ui/ui.h"
#include "client/ui/wx/wx_backend.h"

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
