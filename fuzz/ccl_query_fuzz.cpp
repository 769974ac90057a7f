// CCL texts of arbitrary bytes converted with the demo gateway's qualifier set, as the Z39.50
// gateway converts the find and scan texts of its clients: to an RPN query, to a scan term and
// to the client API's search query. A conversion either gives a structure or one of the
// conversion's error texts, within the 200 characters of the reply header.
//
// The toolkit's CCL parser (YAZ 5.34) loses the nodes it built when a later word of a word list
// fails ("a b#c" with s=al): that leak is the toolkit's own and is not reported here.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "programs/z3950/farlink/ccl_query.h"

namespace {

CCL_bibset qualifiers() {
    static CCL_bibset set = [] {
        CCL_bibset b = ccl_qual_mk();
        ccl_qual_buf(b, "term u=1016 s=al t=l,r\nti u=4 s=al t=l,r\nau u=1003 s=al t=l,r\n"
                        "su u=21 s=al t=l,r\n");
        return b;
    }();
    return set;
}

bool knownError(const char *error) {
    for (const char *start : {"Bad CCL: ", "CCL ERROR: ", "Couldn't convert"})
        if (std::strncmp(error, start, std::strlen(start)) == 0) return true;
    return false;
}

} // namespace

// The sanitizer's stacks end inside the toolkit's library (built without frame pointers), so
// its allocations are left out as a whole.
extern "C" const char *__lsan_default_suppressions() { return "leak:libyaz.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4000) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str(); // the text ends at its first zero byte, as a request field does
    NMEM mem = nmem_create();
    char error[CCL_ERROR_ROOM] = "";
    if (p_query_ccl(mem, qualifiers(), text.c_str(), error) == nullptr && !knownError(error))
        __builtin_trap();
    if (std::strlen(error) >= CCL_ERROR_ROOM) __builtin_trap();
    error[0] = 0;
    Odr_oid *attributeSet = nullptr;
    if (p_scan_ccl(mem, &attributeSet, qualifiers(), text.c_str(), error) == nullptr &&
        !knownError(error))
        __builtin_trap();
    nmem_destroy(mem);
    ZOOM_query query = ZOOM_query_create();
    error[0] = 0;
    if (ZOOM_query_ccl(query, qualifiers(), text.c_str(), error) != 0 && !knownError(error))
        __builtin_trap();
    ZOOM_query_destroy(query);
    return 0;
}
