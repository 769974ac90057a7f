/*
 * Parses key texts into entries of flags, key and command, keeps them in an editable list, and
 * matches key-downs against a fixed copy of that list. A key-down sees an edit only once the copy
 * is built again: changing and removing do this themselves, adding does it on request, so that
 * many keys can be added before one build. A match goes to the owner window as a command message.
 * Command 0 means that nothing matched.
 */
#include "client/text/accelerators.h"

#include <cctype>
#include <cstring>

namespace {

struct KeyName {
    const char *name;
    int code;
};

const KeyName kKeyNames[] = {
    {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04},
    {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D},
    {"VK_SHIFT", 0x10}, {"VK_CONTROL", 0x11}, {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13},
    {"VK_CAPITAL", 0x14}, {"VK_ESCAPE", 0x1B}, {"VK_CONVERT", 0x1C}, {"VK_NONCONVERT", 0x1D},
    {"VK_ACCEPT", 0x1E}, {"VK_MODECHANGE", 0x1F}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21},
    {"VK_NEXT", 0x22}, {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26},
    {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28}, {"VK_SELECT", 0x29}, {"VK_PRINT", 0x2A},
    {"VK_EXECUTE", 0x2B}, {"VK_SNAPSHOT", 0x2C}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
    {"VK_HELP", 0x2F}, {"VK_LWIN", 0x5B}, {"VK_RWIN", 0x5C}, {"VK_APPS", 0x5D},
    {"VK_NUMPAD0", 0x60}, {"VK_NUMPAD1", 0x61}, {"VK_NUMPAD2", 0x62}, {"VK_NUMPAD3", 0x63},
    {"VK_NUMPAD4", 0x64}, {"VK_NUMPAD5", 0x65}, {"VK_NUMPAD6", 0x66}, {"VK_NUMPAD7", 0x67},
    {"VK_NUMPAD8", 0x68}, {"VK_NUMPAD9", 0x69}, {"VK_MULTIPLY", 0x6A}, {"VK_ADD", 0x6B},
    {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E}, {"VK_DIVIDE", 0x6F},
    {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74},
    {"VK_F6", 0x75}, {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79},
    {"VK_F11", 0x7A}, {"VK_F12", 0x7B}, {"VK_F13", 0x7C}, {"VK_F14", 0x7D}, {"VK_F15", 0x7E},
    {"VK_F16", 0x7F}, {"VK_F17", 0x80}, {"VK_F18", 0x81}, {"VK_F19", 0x82}, {"VK_F20", 0x83},
    {"VK_F21", 0x84}, {"VK_F22", 0x85}, {"VK_F23", 0x86}, {"VK_F24", 0x87},
    {"VK_NUMLOCK", 0x90}, {"VK_SCROLL", 0x91},
};
// Stops the build when a row is added or lost without this count being changed too.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 79);

AcceleratorTextHook g_text_hook = nullptr;

std::string Upper(const char *text) {
    std::string s(text);
    // The cast keeps bytes above 0x7F in the range that toupper accepts; a negative char would be
    // undefined behaviour.
    for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

int VirtualKeyFromName(const char *name) {
    if (!name) return 0;
    std::string upper = Upper(name);
    for (const KeyName &k : kKeyNames)
        if (upper == k.name) return k.code;
    return 0;
}

std::string VirtualKeyName(int code) {
    for (const KeyName &k : kKeyNames)
        if (k.code == code) return k.name;
    return "";
}

int AcceleratorKeyMap::CommandFor(const UiKey &key) const {
    const unsigned mods = key.modifiers;
    const bool shift = mods & UI_MOD_SHIFT, ctrl = mods & UI_MOD_CTRL, alt = mods & UI_MOD_ALT;
    // The character a key gives: Ctrl with a letter its control character (a back end may give
    // the letter itself: GTK does), else the back end's.
    char32_t ch = key.ch;
    if (ctrl && key.vk >= 'A' && key.vk <= 'Z') ch = char32_t(key.vk - 'A' + 1);
    for (const AcceleratorEntry &e : entries_) {
        bool e_alt = e.flags & ACCEL_ALT;
        if (e.flags & ACCEL_VIRTKEY) {
            // A name that is not in the table is stored as key 0, and the first test keeps such an
            // entry from matching a key-down whose code is 0.
            if (e.key != 0 && e.key == key.vk && bool(e.flags & ACCEL_SHIFT) == shift &&
                bool(e.flags & ACCEL_CONTROL) == ctrl && e_alt == alt)
                return e.command;
        } else if (ch != 0 && e.key == ch && e_alt == alt) {
            // Shift is not compared here because the character already reflects it, and Ctrl is
            // carried by the control character itself.
            return e.command;
        }
    }
    return 0;
}

// Finds the modifier words anywhere in the text, so their order and separators do not matter, and
// "VK_" wins over a bracket. "Ctrl+Shift+VK_F5" gives the flags 1 + 2 + 4 + 8 = 15 and key 0x74. A
// text with neither form still returns 1, with key 0.
int AcceleratorTable::ParseKeyText(const char *text, uint8_t *flags, uint16_t *key) {
    if (!text) return 0;
    std::string upper = Upper(text);
    uint8_t f = ACCEL_NOINVERT;
    uint16_t k = 0;
    if (upper.find("ALT") != std::string::npos) f |= ACCEL_ALT;
    if (upper.find("CTRL") != std::string::npos) f |= ACCEL_CONTROL;
    if (upper.find("SHIFT") != std::string::npos) f |= ACCEL_SHIFT;
    size_t vk = upper.find("VK_");
    size_t bracket = upper.find('[');
    if (vk != std::string::npos) {
        f |= ACCEL_VIRTKEY;
        // The name runs from "VK_" to the end of the text, so the modifiers have to stand before
        // it.
        k = uint16_t(VirtualKeyFromName(upper.c_str() + vk));
    } else if (bracket != std::string::npos && bracket + 1 < upper.size()) {
        // The text was upper-cased above, so "[s]" and "[S]" both give 's'.
        k = uint16_t(std::tolower(static_cast<unsigned char>(upper[bracket + 1])));
        if (f & ACCEL_CONTROL) {
            // "Ctrl+[s]" becomes 115 - 96 = 19, the same number CommandFor makes from Ctrl with
            // the S key (83 - 65 + 1). The Ctrl flag is then dropped, as the character already
            // says it.
            k = uint16_t(k - 96);
            f &= uint8_t(~ACCEL_CONTROL);
        }
    }
    if (flags) *flags = f;
    if (key) *key = k;
    return 1;
}

int AcceleratorTable::AddKey(int command, const char *text, bool rebuild) {
    if (!text || Count() >= kMaxKeys) return 0;
    AcceleratorEntry e;
    // Commands are held in 16 bits, so the lookups below cut their argument in the same way before
    // they compare.
    e.command = uint16_t(command);
    ParseKeyText(text, &e.flags, &e.key);
    entries_.push_back(e);
    return rebuild ? Rebuild() : 1;
}

int AcceleratorTable::AddKeyWithOverride(int command, const char *name, const char *default_text,
                                         bool rebuild) {
    // A null default becomes an empty text, which adds an entry with key 0 that no key-down
    // matches.
    std::string text = default_text ? default_text : "";
    if (g_text_hook && name) {
        std::string found = g_text_hook(name);
        // A hook that returns the name itself, or nothing, has no text for it, and the default
        // stays.
        if (!found.empty() && found != name) text = found;
    }
    AddKey(command, text.c_str(), rebuild);
    return 1;
}

int AcceleratorTable::Create() {
    // The map gets its own copy of the entries, so later edits of the list do not reach it until
    // the next build.
    map_ = std::make_shared<const AcceleratorKeyMap>(entries_);
    return 1;
}

// The old map is destroyed here, so a pointer from GetHandle must be fetched again after a call
// that rebuilds.
int AcceleratorTable::Rebuild() {
    map_.reset();
    return Create();
}

int AcceleratorTable::ChangeKey(int command, const char *text) {
    if (!text) return 0;
    uint8_t flags;
    uint16_t key;
    ParseKeyText(text, &flags, &key);
    return ChangeKeyCode(command, flags, key);
}

// Changes just the first entry of the command; further entries with the same command keep their
// keys. Without such an entry the map is left as it is.
int AcceleratorTable::ChangeKeyCode(int command, uint8_t flags, uint16_t key) {
    for (AcceleratorEntry &e : entries_) {
        if (e.command != uint16_t(command)) continue;
        e.flags = flags;
        e.key = key;
        return Rebuild();
    }
    return 0;
}

int AcceleratorTable::RemoveCommand(int command) {
    // Returns right after the first removal, so the loop does not go on over shifted entries; a
    // second entry of the command needs another call.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].command == uint16_t(command)) return RemoveAt(int(i));
    return 0;
}

int AcceleratorTable::RemoveAt(int index) {
    if (index < 0 || index >= Count()) return 0;
    entries_.erase(entries_.begin() + index);
    return Rebuild();
}

// The pointer leads into the list itself, so adding or removing an entry can leave it dangling.
const AcceleratorEntry *AcceleratorTable::FindCommand(int command) const {
    for (const AcceleratorEntry &e : entries_)
        if (e.command == uint16_t(command)) return &e;
    return nullptr;
}

const AcceleratorEntry *AcceleratorTable::EntryAt(int index) const {
    return index >= 0 && index < Count() ? &entries_[size_t(index)] : nullptr;
}

// "Ctrl+VK_F5" appends "Ctrl+F5" and "Alt+[s]" appends "Alt+s". Unlike ParseKeyText this search
// minds the case, so "vk_f5" appends nothing.
void AcceleratorTable::KeyTextForDisplay(const char *text, std::string *out) {
    if (!text || !out) return;
    std::string s(text);
    size_t vk = s.find("VK_");
    if (vk != std::string::npos) {
        *out += s.substr(0, vk) + s.substr(vk + 3);
        return;
    }
    size_t bracket = s.find('[');
    if (bracket != std::string::npos && bracket + 1 < s.size())
        *out += s.substr(0, bracket) + s[bracket + 1];
}

bool AcceleratorTable::TranslateKey(UiWindow *owner, const UiKey &key) const {
    if (!map_ || !owner) return false;
    int command = map_->CommandFor(key);
    if (command == 0) return false;
    // The key counts as used even when there is no current UI to send the command through.
    if (UiApp *app = CurrentUi()) app->Send(owner, UI_COMMAND, MakeCommandParam(command, 1), 0);
    return true;
}

void SetAcceleratorTextHook(AcceleratorTextHook hook) { g_text_hook = hook; }
