// The record text form of the demo loader: arbitrary lines against a small dictionary file
// (a control field, a field with subfields a and b, a password field) must either be refused
// or give a record that stays within its buffer and can be walked field by field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/records/rec.h"
#include "server/requests/common/reqc_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = [] {
        USR_SetHashCost(1);
        return true;
    }();
    (void)once;
    DataDictTag subB{}, subA{}, control{}, data245{}, secret{};
    std::strcpy(subB.tag, "b");
    std::strcpy(subA.tag, "a");
    subA.next = &subB;
    std::strcpy(control.tag, "001");
    std::strcpy(data245.tag, "245");
    data245.subfields = &subA;
    data245.has_subfields = true;
    std::strcpy(secret.tag, "108");
    control.next = &data245;
    data245.next = &secret;
    DataDictFile file{};
    file.tags = &control;

    Record rec{};
    if (REC_Init(&rec, 8000, REC_EXTERNAL) != 0) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    int skipped = 0;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        REQC_RecordLine(&rec, &file, line, &skipped);
        if (rec.length > rec.capacity) __builtin_trap();
        if (end == std::string::npos) break;
        at = end + 1;
    }
    FieldDesc fld;
    FLD_Init(&fld);
    for (int rc = REC_GetFirstField(&rec, &fld); rc == 0; rc = REC_GetNextField(&rec, &fld)) {
        FieldDesc sub;
        FLD_Init(&sub);
        if (fld.length > 0 && fld.data[0] == REC_SUBFIELD_MARK)
            for (int s = FLD_GetFirstSubfield(&rec, &fld, &sub); s == 0;
                 s = FLD_GetNextSubfield(&rec, &fld, &sub))
                if (sub.data + sub.length > rec.buffer + rec.length) __builtin_trap();
    }
    REC_Free(&rec);
    return 0;
}
