// The cell checks of the table editor on arbitrary column settings: lines of the input give a
// type, a value set, the wildcards and a text. Every check answers 0 or 1 without leaving its
// buffers, and an administration colour always fits in 24 bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/registrar/tables/float_edit.h"
#include "apps/registrar/tables/grid_list_ctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 3) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) break;
        parts.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    parts.resize(3);
    const std::string text = start <= input.size() ? input.substr(start) : std::string();

    CFloatEdit edit;
    edit.type = parts[0];
    edit.valueSet = parts[1];
    edit.wildcards = parts[2];
    for (unsigned char c : text) {
        int a = edit.IsCharAccepted(c);
        int r = CFloatEdit::InCharRanges(c, edit.valueSet);
        int m = edit.InMixedRanges(text, c);
        if ((a | r | m) & ~1) __builtin_trap();
    }
    int whole = edit.IsTextAccepted(text);
    int number = CFloatEdit::InNumberRanges(text, edit.valueSet);
    if ((whole | number) & ~1) __builtin_trap();
    if (MarkedLineColours::ParseColour(text) > 0xFFFFFFu) __builtin_trap();
    return 0;
}
