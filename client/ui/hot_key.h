// The hot-key capture: a self-drawn field that takes the key combination the user presses in it
// (key code and Shift, Ctrl, Alt) and shows it. Plain Tab, Enter and Escape keep their dialog
// meaning, plain Backspace and Delete empty the field, a modifier pressed alone is not a key.
// After each change the parent hears UI_COMMAND with the field's id and UI_EN_CHANGE.
#pragma once

#include <functional>
#include <string>

#include "client/ui/ui.h"

class UiHotKey : public UiWindow {
public:
    /// The text the field shows for a key (its owner gives the names its users know).
    using Formatter = std::function<std::string(int vk, unsigned modifiers)>;
    UiHotKey() : UiWindow(UiKind::Custom) {}

    /// The combination held: key code and modifier bits (UI_MOD_SHIFT, _CTRL, _ALT); 0 and 0
    /// when empty.
    void GetHotKey(int *vk, unsigned *modifiers) const;
    void SetHotKey(int vk, unsigned modifiers);
    void Clear() { SetHotKey(0, 0); }
    void SetFormatter(Formatter formatter);
    /// The text shown: the formatter's, else "Ctrl+Shift+Alt+" as held and the key's character
    /// or "#code"; empty when empty.
    std::string ShownText() const;

    /// A key in the field: taken (true) unless it keeps its dialog meaning.
    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    int vk_ = 0;
    unsigned modifiers_ = 0;
    Formatter formatter_;
};
