// The hot-key capture field (hot_key.h).
#include "client/ui/hot_key.h"

#include "client/ui/painter.h"

namespace {

constexpr unsigned kModifierBits = UI_MOD_SHIFT | UI_MOD_CTRL | UI_MOD_ALT;

bool IsModifierKey(int vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == 0x12 || (vk >= 0xA0 && vk <= 0xA5); }

}  // namespace

void UiHotKey::GetHotKey(int *vk, unsigned *modifiers) const {
    if (vk) *vk = vk_;
    if (modifiers) *modifiers = modifiers_;
}

void UiHotKey::SetHotKey(int vk, unsigned modifiers) {
    vk_ = vk;
    // Bits other than Shift, Ctrl and Alt are dropped, and an empty field holds no modifiers.
    modifiers_ = vk ? modifiers & kModifierBits : 0;
    SetText(ShownText());
    Invalidate(ClientRect());
}

void UiHotKey::SetFormatter(Formatter formatter) {
    formatter_ = std::move(formatter);
    SetText(ShownText());
}

std::string UiHotKey::ShownText() const {
    // Comes before the formatter, which therefore never sees key code 0.
    if (vk_ == 0) return "";
    if (formatter_) return formatter_(vk_, modifiers_);
    std::string text;
    if (modifiers_ & UI_MOD_CTRL) text += "Ctrl+";
    if (modifiers_ & UI_MOD_SHIFT) text += "Shift+";
    if (modifiers_ & UI_MOD_ALT) text += "Alt+";
    // The codes of digits and capital letters equal their characters: 65 with Ctrl gives "Ctrl+A",
    // while 112 gives "Ctrl+#112".
    if ((vk_ >= '0' && vk_ <= '9') || (vk_ >= 'A' && vk_ <= 'Z')) text += char(vk_);
    else text += "#" + std::to_string(vk_);
    return text;
}

bool UiHotKey::PreTranslateKey(const UiKey &key) {
    unsigned mods = key.modifiers & kModifierBits;
    // False leaves the key to the dialog. With a modifier these keys are captured, so Ctrl+Enter
    // can be a hot key; Shift+Tab is the exception below.
    if (mods == 0 && (key.vk == VK_TAB || key.vk == VK_RETURN || key.vk == VK_ESCAPE)) return false;
    if (mods == UI_MOD_SHIFT && key.vk == VK_TAB) return false;
    // Taken without a change: the combination held stays until a real key arrives.
    if (IsModifierKey(key.vk) || key.vk == 0) return true;
    if (mods == 0 && (key.vk == VK_BACK || key.vk == VK_DELETE)) Clear();
    else SetHotKey(key.vk, mods);
    // Sent after the field is updated, so the parent's handler reads the new combination.
    // SetHotKey called by the program sends nothing.
    if (UiApp *app = CurrentUi(); app && Parent())
        app->Send(Parent(), UI_COMMAND, MakeCommandParam(Id(), UI_EN_CHANGE), Handle());
    return true;
}

int64_t UiHotKey::OnMessage(const UiEvent &event) {
    if (event.message == UI_PAINT && event.wparam) {
        // The paint message carries its painter as a pointer in wparam.
        auto &painter = *reinterpret_cast<UiPainter *>(event.wparam);
        UiRect r = ClientRect();
        painter.FillRect(r, 0xFFFFFF);
        painter.DrawText(3, 2, ShownText());
        return 0;
    }
    return UiWindow::OnMessage(event);
}
