// The keyboard maps the Unicode edit carries for layouts a system may lack: Northern Sami and
// Armenian, by scan code, each with its Shift map; Sami also has an AltGr map (one key).
#pragma once

#include <cstdint>

enum class KeyboardMap { None, Sami, Armenian };

struct KeyboardMapRow {
    uint8_t scan;
    char16_t sami, sami_shift, armenian, armenian_shift;  // 0: no entry
};

/// The rows of the table, in scan-code order.
const KeyboardMapRow *KeyboardMapRows(int *count);
/// The map a layout name chooses: "am..." Armenian, a name holding "smi" (the X layouts'
/// Sami variants, "no(smi)", "se(smi)", "fi(smi)") Sami, else none.
KeyboardMap KeyboardMapForLayout(const char *layout);
/// The character of the key, 0 for none. Exactly one of Shift and Caps Lock chooses the Shift
/// map; AltGr chooses Sami's AltGr map (scan code 14 only: U+0167, U+0166 shifted).
char16_t MapKey(KeyboardMap map, int scan, bool shift, bool caps, bool altgr);
