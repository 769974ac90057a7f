// A small popup text window beside a control: it points the user at a field with a line of
// text. It is a child of its owner, hidden until shown, and as wide as it is told.
#pragma once

#include <string>

#include "client/ui/painter.h"
#include "client/ui/ui.h"

class UiPopupText {
public:
    static constexpr size_t kMaxText = 999;
    UiPopupText() = default;
    ~UiPopupText() { window_.Destroy(); }
    UiPopupText(const UiPopupText &) = delete;
    UiPopupText &operator=(const UiPopupText &) = delete;

    /// Makes the hidden window inside the owner; false without an owner or when it exists.
    bool Create(UiWindow *owner);
    bool Exists() const { return window_.Exists(); }
    void SetFont(const UiFont &font) { font_ = font; }
    const UiFont &Font() const { return font_; }
    void SetWidth(int width) { width_ = width; }
    int Width() const { return width_; }
    /// The text's width as the popup draws it (its font's metrics).
    int TextExtent(const std::string &utf8) const;
    /// Shows the text (cut to 999 bytes) just below the rectangle (the owner's client
    /// coordinates), at its left edge, with the width set.
    void Show(const std::string &utf8, const UiRect &beside);
    void Hide();
    bool Visible() const { return window_.Exists() && window_.Visible(); }
    const std::string &Text() const { return window_.Text(); }
    UiWindow &Window() { return window_; }

private:
    UiWindow window_{UiKind::Static};
    UiFont font_;
    int width_ = 0;
};
