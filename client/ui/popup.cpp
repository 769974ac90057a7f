/*
 * Drives one static child window as a text bubble: Create makes it hidden and empty, and Show sets
 * its text, place and size each time.
 */
#include "client/ui/popup.h"

bool UiPopupText::Create(UiWindow *owner) {
    if (!owner || window_.Exists()) return false;
    return window_.Create(owner, -1, {0, 0, 0, 0}, "", UI_HIDDEN);
}

int UiPopupText::TextExtent(const std::string &utf8) const {
    UiPainter painter;
    UiGdiObject font;
    font.font = font_;
    painter.Select(font);
    return painter.TextWidth(utf8);
}

void UiPopupText::Show(const std::string &utf8, const UiRect &beside) {
    if (!window_.Exists()) return;
    // If byte 999 continues a two-byte character, its lead byte at 998 goes too and 998 bytes
    // remain.
    std::string text = utf8.substr(0, kMaxText);
    // Never half a character at the cut.
    while (text.size() < utf8.size() && !text.empty() && (static_cast<unsigned char>(utf8[text.size()]) & 0xC0) == 0x80)
        text.pop_back();
    // A font height of 16 gives 16 + 4 + 4 = 24.
    int height = font_.height + font_.height / 4 + 4;
    window_.SetText(text);
    window_.Move({beside.left, beside.bottom + 2, beside.left + width_, beside.bottom + 2 + height});
    window_.Show(true);
}

void UiPopupText::Hide() {
    if (window_.Exists() && window_.Visible()) window_.Show(false);
}
