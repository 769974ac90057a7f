// Merge rule files of arbitrary bytes: the rules read from them merge two small records, and the
// merged record never holds more fields than the two together.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "server/interchange/exchange/imex.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace {

int fields(Record *rec) {
    int n = 0;
    FieldDesc f;
    // Any nonzero code ends the walk, so a record whose first call already gives one counts as 0.
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f))
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The process id keeps fuzz processes running side by side from overwriting each other's rule
    // file.
    static std::string path = "/tmp/kv_merge_rules_fuzz_" + std::to_string(getpid());
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, which must reach the file before it is opened again by
    // name below.
    std::fclose(f);
    static Record first{}, second{}, merged{};
    static bool built = false;
    if (!built) {
        REC_Init(&first, 8192, REC_EXTERNAL);
        REC_Init(&second, 8192, REC_EXTERNAL);
        REC_Init(&merged, 16384, REC_EXTERNAL);
        // Tag 245 is in both records, 100 and 500 only in the first, 650 only in the second, so
        // rules meet shared and one-sided tags.
        RCS_Insert(&first, "100/1$a", "Author");
        RCS_Insert(&first, "245/10$a", "First");
        RCS_Insert(&first, "500$a", "Note");
        RCS_Insert(&second, "245/10$a", "Second");
        RCS_Insert(&second, "245$a", "Plain");
        RCS_Insert(&second, "650/_0$a", "Subject");
        built = true;
    }
    ImexMergeRule *rules = IMEX_MergeOpen(path.c_str());
    // Fields are counted only after a merge that returned 0; a refused one passes.
    if (IMEX_MergeRecord(rules, &merged, &first, &second) == 0 &&
        fields(&merged) > fields(&first) + fields(&second))
        __builtin_trap();
    IMEX_MergeClose(rules);
    return 0;
}
