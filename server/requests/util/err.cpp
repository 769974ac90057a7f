// Error-info lines and warnings (err.h).
#include "server/requests/util/err.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "server/dictionary/msg.h"
#include "server/foundation/ifc.h"

namespace {
// Builds up the numbered messages of one module as a single string in which each entry ends in "
// ##". Opening sets the module and drops earlier lines, so it comes before the adds that depend on
// it. The state is file-wide, so the presence check, text and count all reflect the latest
// opening.
std::string collected;
int lineCount = 0;
char moduleName[4] = "";
} // namespace

void UTL_OpenErrInfo(const char *module) {
    collected.clear();
    lineCount = 0;
    // The precision caps the name at three characters plus the terminator: "ABCD" is kept as
    // "ABC".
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
    // With value "42", "Item %s lost" becomes "Item 42 lost", while "5% of %s" stays as it is.
    if (value != nullptr && at != std::string::npos && at + 1 < message.size() &&
        message[at + 1] == 's')
        message.replace(at, 2, value);
    line += message;
    line += " ##";
    // Lines are whole entries: a match must start at an entry's beginning.
    for (size_t p = 0; p < collected.size();) {
        size_t end = collected.find(" ##", p);
        if (end == std::string::npos) break;
        // Step past the marker, since line carries it too; a duplicate then returns 0 without
        // being counted.
        end += 3;
        if (collected.compare(p, end - p, line) == 0) return 0;
        p = end;
    }
    try {
        collected += line;
    } catch (const std::bad_alloc &) {
        return UTL_E_ERRINFO_MEMORY;
    }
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
