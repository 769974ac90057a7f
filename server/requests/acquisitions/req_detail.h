// Helpers that the acquisitions library's files share: a list that frees itself, the current
// file put back on leaving a scope, a field value without its padding blanks, and the name of a
// print file as the clients fetch it.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace purveyor_detail {

struct KeepFile {
    ApplDictFile *saved = COMM.current_file;
    ~KeepFile() { COMM.current_file = saved; }
};

/// A value of a record read in external form, without the blanks that pad a fixed-length field
/// to its length (at most max characters; empty when absent).
inline std::string field(Record *rec, const char *ref, int max = 255) {
    std::string buf(static_cast<size_t>(max) + 1, '\0');
    if (RCS_Get(rec, ref, buf.data(), max) != 0) return {};
    buf.resize(std::strlen(buf.c_str()));
    while (!buf.empty() && buf.back() == ' ')
        buf.pop_back();
    return buf;
}

} // namespace purveyor_detail
