// Batch parameter lists: the command-line parser and its lookups (syntax in batpar.h).
#include "server/dictionary/batpar.h"

#include <cstring>

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(const char *a, const char *b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    return *a == *b;
}

// Control characters and the blank: code 32 or less (bytes from 128 on are ordinary).
bool endsWord(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 32;
}

// The value rule: reads a value from p into out (BAT_VALUE_MAX + 1 bytes) and returns the
// position after what it consumed. Characters beyond the first BAT_VALUE_MAX are consumed by
// the same rule and dropped.
const char *readValue(const char *p, char *out) {
    bool quoted = *p == '"';
    if (quoted) ++p;
    int n = 0;
    while (!isControl(*p)) {
        char c = *p;
        if (quoted && c == '"') {
            if (p[1] != '"') {
                ++p; // the closing quote
                break;
            }
            ++p; // a doubled quote stands for one
        } else if (!quoted && c == ' ') {
            break;
        }
        if (n < BAT_VALUE_MAX) out[n++] = c;
        ++p;
    }
    out[n] = '\0';
    return p;
}

const BatchParm *find(const BatchParmList *list, const char *name) {
    if (list == nullptr || list->entries == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < list->count && i < BAT_MAX_PARMS; ++i)
        if (sameName(list->entries[i].name, name)) return &list->entries[i];
    return nullptr;
}

} // namespace

int BAT_Parmlist(BatchParmList *list, const char *line) {
    if (list == nullptr) return 0;
    list->command[0] = '\0';
    list->count = 0;
    const char *p = line != nullptr ? line : "";

    int n = 0;
    for (; !endsWord(*p); ++p)
        if (n < BAT_COMMAND_MAX) list->command[n++] = upper(*p);
    list->command[n] = '\0';
    if (list->entries == nullptr) return 0;

    while (list->count < BAT_MAX_PARMS) {
        while (*p == ' ')
            ++p;
        const char *name = p;
        while (*p != '=' && !endsWord(*p))
            ++p;
        if (*p != '=' || p == name) break;
        BatchParm *entry = &list->entries[list->count];
        size_t len = static_cast<size_t>(p - name);
        if (len > BAT_NAME_MAX) len = BAT_NAME_MAX;
        for (size_t i = 0; i < len; ++i)
            entry->name[i] = upper(name[i]);
        entry->name[len] = '\0';
        ++p; // the "="
        while (*p == ' ')
            ++p;
        p = readValue(p, entry->value);
        ++list->count;
    }
    if (list->count < BAT_MAX_PARMS) return 0;
    // A full list: one more parameter on the line would be lost, so the line is refused.
    while (*p == ' ')
        ++p;
    const char *name = p;
    while (*p != '=' && !endsWord(*p))
        ++p;
    return *p == '=' && p != name ? -11 : 0;
}

const char *BAT_Param(const BatchParmList *list, const char *name) {
    const BatchParm *entry = find(list, name);
    return entry != nullptr ? entry->value : "";
}

void BAT_ParmCopy(const BatchParmList *list, const char *name, char *target, const char *dflt,
                  int max, int upper_case) {
    if (target == nullptr) return;
    target[0] = '\0';
    const BatchParm *entry = find(list, name);
    const char *source = entry != nullptr ? entry->value : dflt;
    if (source == nullptr || max <= 0) return;
    int n = 0;
    for (; n < max && source[n] != '\0'; ++n)
        target[n] = upper_case != 0 ? upper(source[n]) : source[n];
    target[n] = '\0';
}

void BAT_ParmExpand(BatchParmList *list, const char *name, const char *value) {
    if (list == nullptr || list->entries == nullptr || name == nullptr) return;
    if (list->count < 0 || list->count >= BAT_MAX_PARMS || find(list, name) != nullptr) return;
    BatchParm *entry = &list->entries[list->count];
    size_t len = std::strlen(name);
    if (len > BAT_NAME_MAX) len = BAT_NAME_MAX;
    for (size_t i = 0; i < len; ++i)
        entry->name[i] = upper(name[i]);
    entry->name[len] = '\0';
    readValue(value != nullptr ? value : "", entry->value);
    ++list->count;
}
