// Screen lines of arbitrary bytes: every segment the parsers return, and the key, lie inside
// the string; spans grow from left to right; the key begins where the last segment ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/controls/screen_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    const char *line = text.c_str();
    const char *end = line + std::char_traits<char>::length(line);
    const char *key = ScreenLineKey(line);
    if (key < line || key > end) __builtin_trap();
    int n = ScreenLineSegmentCount(line);
    if (n < 0 || n > 999) __builtin_trap();
    float last_end = 0;
    const char *after = line + 4;
    bool whole = true;
    for (int i = 0; i < n; ++i) {
        int length = 0, width = 0;
        float start = 0, stop = 0;
        const char *a = ScreenLineSegment(line, i, &length, &start, &stop);
        if (!a) {
            whole = false;
            break;
        }
        if (length < 6 || a < line || a + length > end) __builtin_trap();
        if (start < last_end || stop < start) __builtin_trap();
        if (ScreenLineSegmentWidth(line, i, &length, &width) != a) __builtin_trap();
        last_end = stop;
        after = a + length;
        (void)ScreenLineSegmentText(line, i);
    }
    if (whole && n > 0 && key != after) __builtin_trap();
    if (!whole && *key != '\0') __builtin_trap();
    return 0;
}
