// Keyboard shortcuts written as key texts ("Ctrl+Shift+VK_F5", "Alt+[s]") turned into
// accelerator entries, and the key map built from them that an owner's key filter consults.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/ui.h"

/// Accelerator flag bits.
enum : uint8_t { ACCEL_VIRTKEY = 1, ACCEL_NOINVERT = 2, ACCEL_SHIFT = 4, ACCEL_CONTROL = 8,
                 ACCEL_ALT = 16 };

struct AcceleratorEntry {
    uint8_t flags = 0;
    uint16_t key = 0;
    uint16_t command = 0;
};

/// The code of a key name ("VK_F5", any case, the whole text); 0 for a name not in the table.
int VirtualKeyFromName(const char *name);
/// The name of the first table entry with the code; "" for none.
std::string VirtualKeyName(int code);

/// The built table: which command a key-down of the UI interface stands for.
class AcceleratorKeyMap {
public:
    explicit AcceleratorKeyMap(std::vector<AcceleratorEntry> entries)
        : entries_(std::move(entries)) {}
    /// The command of the first entry the key matches; 0 for none. A virtual-key entry wants
    /// the key's code with exactly its Shift, Ctrl and Alt; a character entry wants the
    /// character the key gives (Ctrl with a letter gives its control character) and its Alt.
    int CommandFor(const UiKey &key) const;
    const std::vector<AcceleratorEntry> &Entries() const { return entries_; }

private:
    std::vector<AcceleratorEntry> entries_;
};

class AcceleratorTable {
public:
    static constexpr int kMaxKeys = 100;
    AcceleratorTable() = default;
    virtual ~AcceleratorTable() = default;

    /// 1 with the flags and key of the text; 0 for a null text.
    static int ParseKeyText(const char *text, uint8_t *flags, uint16_t *key);
    /// 1 added; 0 when 100 keys are held or the text is null. With rebuild, Rebuild's result.
    int AddKey(int command, const char *text, bool rebuild);
    /// Looks the command name's key text up through the hook (when one is installed); a text
    /// that differs from the name replaces the default. Then AddKey.
    int AddKeyWithOverride(int command, const char *name, const char *default_text, bool rebuild);
    /// Builds the key map from the entries (an existing one stays in use until replaced).
    int Create();
    /// Drops the key map and builds a new one.
    int Rebuild();
    const AcceleratorKeyMap *GetHandle() const { return map_.get(); }
    int ChangeKey(int command, const char *text);
    int ChangeKeyCode(int command, uint8_t flags, uint16_t key);
    int RemoveCommand(int command);
    int RemoveAt(int index);
    const AcceleratorEntry *FindCommand(int command) const;
    const AcceleratorEntry *EntryAt(int index) const;
    int Count() const { return int(entries_.size()); }
    /// The key text as a menu shows it, appended to *out: "VK_" dropped, or the part before
    /// "[" and the one character after it; nothing for a text with neither.
    static void KeyTextForDisplay(const char *text, std::string *out);

    // The names the frame's code uses for the same operations.
    int RemoveKey(int command) { return RemoveCommand(command); }
    int CreateWindowsTable() { return Create(); }
    static void GetKeyDisplayText(const char *text, std::string *out) { KeyTextForDisplay(text, out); }

    /// The key-down through the map: true when it named a command, which is sent to the owner
    /// as a command message (notification code 1, as from an accelerator).
    bool TranslateKey(UiWindow *owner, const UiKey &key) const;

private:
    std::vector<AcceleratorEntry> entries_;
    std::shared_ptr<const AcceleratorKeyMap> map_;
};

/// The command table's accelerator text of a command name (the main frame installs it);
/// without a hook AddKeyWithOverride keeps the default.
using AcceleratorTextHook = std::string (*)(const char *command_name);
void SetAcceleratorTextHook(AcceleratorTextHook hook);
