// Publication patterns of the issue prediction: any 853/863 subfield texts (the input split
// at line feeds into frequency, regularity, units, continuity, captions and current values)
// step and describe without fault; a next date found is a valid date, the description stays
// within its capacity and an issue without a next date leaves the record as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_f853.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    if (text.find('\0') != std::string::npos) return 0;
    static const char *const refs[] = {"853$w",   "853$y",   "853$u.1", "853$v.1", "853$u.2",
                                       "853$v.2", "853$a",   "853$b",   "853$i",   "853$j",
                                       "863$3",   "863$a",   "863$b",   "863$j",   "853$g"};
    Record rec{};
    if (REC_Init(&rec, 8192, REC_EXTERNAL) != 0) return 0;
    size_t at = 0;
    for (const char *ref : refs) {
        if (at > text.size()) break;
        size_t end = text.find('\n', at);
        std::string value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (value.size() > 200) value.resize(200);
        if (!value.empty()) RCS_Put(&rec, ref, value.c_str());
        at = end == std::string::npos ? text.size() + 1 : end + 1;
    }
    PatternLevel levels[F853_LEVELS];
    F853_GetLevels(&rec, levels);
    for (int i = 0; i < 4; ++i) {
        char before[9], after[9];
        F853_GetDate(&rec, before);
        int rc = F853_NextIssue(&rec, levels);
        F853_GetDate(&rec, after);
        if (rc == F853_NO_DATE && std::strcmp(before, after) != 0) __builtin_trap();
        if (rc >= 0) {
            char check[9];
            if (F853_AddMonths(after, check, 0) != 0) __builtin_trap(); // a valid date
        }
        char description[41];
        std::memset(description, 'X', sizeof description);
        F853_GetNumber(&rec, description, 40);
        if (std::strlen(description) > 40) __builtin_trap();
    }
    REC_Free(&rec);
    return 0;
}
