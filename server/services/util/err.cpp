// Error-info lines and warnings (err.h).
#include "server/services/util/err.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/records/format_lookup.h"
#include "server/records/list_lines.h"
#include "server/foundation/ifc.h"

namespace {
// Gathers messages while a request runs and hands them over in one piece. UTL_OpenErrInfo picks
// the message module and empties the state, the add functions append entries, and UTL_FlushErrInfo
// writes them all as a single table line and empties the state again. The module name survives a
// flush, so entries added afterwards still take their texts from the module opened last.
std::string collected;
int lineCount = 0;
char moduleName[4] = "";
} // namespace

void UTL_OpenErrInfo(const char *module) {
    collected.clear();
    lineCount = 0;
    std::snprintf(moduleName, sizeof moduleName, "%.3s", module != nullptr ? module : "");
}

int UTL_AddErrLine(int number, const char *value) {
    return UTL_AddErrPreLine(number, value, nullptr);
}

int UTL_AddErrPreLine(int number, const char *value, const char *prefix) {
    std::string line;
    if (prefix != nullptr) line = std::string("[") + prefix + "] ";
    std::string message = MSG_Text(moduleName, number);
    // Only the first "%" counts, and only when an "s" follows it.
    size_t at = message.find('%');
    // With "Item %s missing" and the value "12" the entry reads "Item 12 missing". When another
    // character follows the first "%", the message stays as it is and the value is not used.
    if (value != nullptr && at != std::string::npos && at + 1 < message.size() &&
        message[at + 1] == 's')
        message.replace(at, 2, value);
    line += message;
    line += " ##";
    // Lines are whole entries: a match must start at an entry's beginning.
    for (size_t p = 0; p < collected.size();) {
        size_t end = collected.find(" ##", p);
        if (end == std::string::npos) break;
        // The marker belongs to the compared entry because line already ends with it. With "BA ##"
        // collected, adding "A ##" is no duplicate, since the comparison starts at "B".
        end += 3;
        if (collected.compare(p, end - p, line) == 0) return 0;
        p = end;
    }
    try {
        collected += line;
    } catch (const std::bad_alloc &) {
        return UTL_E_ERRINFO_MEMORY;
    }
    // Counted only after the append succeeded, so the count and the text stay in step.
    ++lineCount;
    return 0;
}

int UTL_ErrInfoPresent() {
    return lineCount > 0 ? UTL_WARNING : 0;
}

const std::string &UTL_ErrInfoText() {
    return collected;
}

int UTL_ErrInfoLines() {
    return lineCount;
}

void UTL_Warning(MessageHeader *header, const char *module, int number, int controlId) {
    header->error_code = UTL_WARNING;
    header->error_control_id = controlId;
    std::strcpy(header->error_alpha, "L");
    std::snprintf(header->error_text, sizeof header->error_text, "%s", MSG_Text(module, number));
}

int UTL_FlushErrInfo(DataBuffer *lines, int *count, const char *form) {
    int rc = 0;
    ApplDictFormat *format = nullptr;
    if (lines != nullptr && COMM.current_pool != nullptr && lineCount > 0)
        format = FRM_GetTableForm(form != nullptr ? form : "DEFAULT-1");
    if (format != nullptr) {
        // The buffer only points at the string's bytes, so the string must outlive the WIN_Line
        // call.
        auto value = [](const std::string &text) {
            DataBuffer v{};
            v.data = const_cast<char *>(text.c_str());
            v.length = static_cast<uint32_t>(text.size());
            v.size = v.length;
            return v;
        };
        if (count == nullptr || *count == 0) {
            static const std::string blank = " ";
            DataBuffer head = value(blank);
            const DataBuffer *values[] = {&head};
            rc = WIN_Line(lines, format, WIN_KIND_HEADING, 1, values, nullptr);
            if (count != nullptr && rc == 0) ++*count;
        }
        DataBuffer text = value(collected);
        const DataBuffer *values[] = {&text};
        if (rc == 0) rc = WIN_Line(lines, format, WIN_KIND_DATA, 1, values, nullptr);
        if (count != nullptr && rc == 0) ++*count;
    }
    // Cleared only now because the data line's buffer points into this string.
    collected.clear();
    lineCount = 0;
    return rc;
}
