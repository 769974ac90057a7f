// The special-character keyboard: keyboard.ini's tabs, keyboard.txt's keys, a key's text sent
// on a click, Space and Enter, each key drawn character by character in its own font.
#include "apps/registrar/editor/vemba_keyboard.h"

#include <cstdio>

#include "apps/registrar/editor/editor_panes.h"
#include "client/text/bidi.h"
#include "client/ui/painter.h"
#include "client/ui/ui.h"

namespace {

// A press and release on a KeyboardKey becomes a click command to its VembaKeyboard parent, which
// finds the key by id and passes its text to InsertText; PreTranslateKey sends Space and Enter the
// same way. The first OnInitialUpdate reads the layout and the key groups once. ShowTab then pairs
// tab n with group n and rebuilds keys_ at each tab change. InsertText tries the main window
// first, then the owner's target.
constexpr uint32_t kFace = 0xF0F0F0, kShadow = 0x808080, kLight = 0xFFFFFF;
constexpr int kFrameWidth = 2;

}  // namespace

// ---- KeyboardKey ----

int64_t KeyboardKey::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    switch (event.message) {
    case UI_LBUTTONDOWN:
        if (app) app->SetFocus(this);
        pressed_ = true;
        Invalidate(ClientRect());
        return 0;
    case UI_LBUTTONUP:
        // A release counts only after a press on this key. pressed_ is cleared before the parent
        // hears of the click, and no member is touched after Send.
        if (!pressed_) return 0;
        pressed_ = false;
        Invalidate(ClientRect());
        if (app && Parent()) app->Send(Parent(), UI_COMMAND, MakeCommandParam(Id(), UI_BN_CLICKED), Handle());
        return 0;
    case UI_SETFOCUS:
    case UI_KILLFOCUS:
        Invalidate(ClientRect());
        return 0;
    default:
        return CustomControl::OnMessage(event);
    }
}

void KeyboardKey::Paint() {
    UiPainter &painter = PainterOf(*this);
    const UiRect c = ClientRect();
    // A push button's frame, sunk while pressed.
    painter.FillRect(c, kFace);
    painter.DrawLine(c.left, c.top, c.right - 1, c.top, pressed_ ? kShadow : kLight);
    painter.DrawLine(c.left, c.top, c.left, c.bottom - 1, pressed_ ? kShadow : kLight);
    painter.DrawLine(c.left, c.bottom - 1, c.right - 1, c.bottom - 1, pressed_ ? kLight : kShadow);
    painter.DrawLine(c.right - 1, c.top, c.right - 1, c.bottom - 1, pressed_ ? kLight : kShadow);
    UiApp *app = CurrentUi();
    if (app && app->Focus() == this) {
        const int inset = pressed_ ? 3 : 2;
        painter.FrameRect({c.left + inset, c.top + inset, c.right - 3, c.bottom - 3}, 0, 1, kFace);
    }
    // Rebuilt at each paint, one entry per UTF-16 unit: characters 8 and 10 wide are recorded at 5
    // and 13, the second starting where the first ended.
    drawnAt_.clear();
    stack_.Push();
    int x = 5;
    for (char16_t ch : text_) {
        stack_.SelectFont(&painter, "VembaKeyboard", "", ch, 0);
        UiSize size{};
        GetTextExtentWithSpacer(&painter, &ch, 1, &size);
        const UiRect cell{x, 5, x + size.cx, 5 + size.cy};
        painter.SetTextBackground(true, kFace);
        TextOutWithSpacer(&painter, x, 5, 0, &cell, &ch, 1, nullptr);
        drawnAt_.push_back(x);
        x += size.cx;
    }
    stack_.Pop(&painter);
}

// ---- VembaKeyboard ----

VembaKeyboard::VembaKeyboard() : ABaseFormView("VembaKeyboard", kTemplate) {
    iniPath_ = FindKeyboardFile("keyboard.ini");
}

VembaKeyboard::~VembaKeyboard() { DeleteKeys(); }

UiWindow *VembaKeyboard::TabControl() const { return FindChild(kTabs); }

void VembaKeyboard::OnInitialUpdate() {
    // Taken before the base call, which may change what Initialised() reports; with read_ it keeps
    // the files from being loaded and the tabs from being added twice.
    const bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first || read_) return;
    read_ = true;
    layout_ = ReadKeyboardLayout(iniPath_);
    SetText(layout_.title);
    UiWindow *tabs = TabControl();
    if (tabs && Font()) tabs->SetFont(*Font());
    if (!ReadKeyboardText(FindKeyboardFile("keyboard.txt"), groups_)) {
        if (UiApp *app = CurrentUi()) app->MessageBox(this, "", "Error open file", UiBoxStyle{});
    }
    if (tabs && layout_.captions)
        for (const KeyboardTab &tab : layout_.tabs) tabs->AddItem(tab.caption);
    if (tabs && layout_.captions) tabs->SetSelection(0);
    ShowTab(0);
}

void VembaKeyboard::DeleteKeys() {
    // ShowTab stores a key even when its Create failed, hence the Exists() test before Destroy().
    for (auto &key : keys_)
        if (key->Exists()) key->Destroy();
    keys_.clear();
}

void VembaKeyboard::ShowTab(int n) {
    DeleteKeys();
    // The old keys are already gone here, so an index lacking either a tab or a group leaves the
    // keyboard without keys: with 3 tabs and 2 groups, n = 2 shows none.
    if (n < 0 || size_t(n) >= layout_.tabs.size() || size_t(n) >= groups_.size()) return;
    const KeyboardTab &tab = layout_.tabs[size_t(n)];
    const KeyboardGroup &group = groups_[size_t(n)];
    const UiRect c = ClientRect();
    const KeyboardPlaces places = PlaceKeyboardKeys(group.size(), tab, layout_.row_offset, c.left, c.top, kFrameWidth);
    for (size_t i = 0; i < group.size(); ++i) {
        const KeyPlace &p = places.keys[i];
        auto key = std::make_unique<KeyboardKey>(group[i]);
        if (key->Create(this, p.id, {p.x, p.y, p.x + p.width, p.y + p.height}, "", UI_TABSTOP | UI_GROUP))
            key->Show(true);
        keys_.push_back(std::move(key));
    }
    if (UiWindow *tabs = TabControl())
        tabs->Move({places.tabs_x, places.tabs_y, places.tabs_x + places.tabs_width, places.tabs_y + places.tabs_height});
}

void VembaKeyboard::InsertText(const std::u16string &text) {
    UiApp *app = CurrentUi();
    if (!app || text.empty()) return;
    // The message carries a bare address, so the copy has to outlive both sends, whatever a
    // handler does to the caller's string. The address is dead once this function returns.
    const std::u16string copy = text;
    const int64_t address = int64_t(reinterpret_cast<intptr_t>(copy.c_str()));
    UiWindow *main = app->MainWindow();
    if (main && app->Send(main, kMsgInsertText, address, 0) != 0) return;
    // No main window takes it: the pane stack's editor or open form does.
    UiWindow *target = owner_ ? owner_->KeyboardTarget() : nullptr;
    if (target) app->Send(target, kMsgInsertText, address, 0);
    else std::fprintf(stderr, "registrar: the keyboard's text has no editor to go to\n");
}

bool VembaKeyboard::OnCommand(int id, int code) {
    if (id == kTabs && code == UI_LBN_SELCHANGE) {
        if (UiWindow *tabs = TabControl()) ShowTab(tabs->Selection());
        return true;
    }
    // Clicks from kFirstKeyId up end here even if no key has the id or its text is empty; lower
    // ids go to the base class.
    if (code == UI_BN_CLICKED && id >= kFirstKeyId) {
        for (const auto &key : keys_)
            if (key->Id() == id && !key->KeyText().empty()) InsertText(key->KeyText());
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

bool VembaKeyboard::PreTranslateKey(const UiKey &key) {
    if (key.vk == VK_SPACE) {
        // With enter_ clear, Space types a blank and is consumed, so the focused key does not see
        // it.
        if (!enter_) {
            InsertText(u" ");
            return true;
        }
        enter_ = false;
        return false;
    }
    UiApp *app = CurrentUi();
    if (key.vk == VK_RETURN && app) {
        for (const auto &k : keys_) {
            if (k.get() != app->Focus()) continue;
            // Enter becomes a Space press on the key, which the flag lets through: the key's
            // text goes in once.
            enter_ = true;
            InsertText(k->KeyText());
            UiKey space = key;
            space.vk = VK_SPACE;
            space.ch = 0;
            // This call finds enter_ set, clears it and returns false without inserting, so the
            // next real Space types a blank again.
            PreTranslateKey(space);
            return true;
        }
    }
    return ABaseFormView::PreTranslateKey(key);
}
