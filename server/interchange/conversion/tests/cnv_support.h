// Helpers of the conversion tests: records written as short lines, their fields as lines, and
// the path of a table file of the tests' data.
#pragma once

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "server/records/rec.h"

namespace cnvtest {

inline std::string table(const std::string &name) {
    return std::string(KV_SOURCE_DIR) + "/server/interchange/conversion/tests/data/" + name;
}

/// Builds an external record from lines "TAG" + " " + either data, or two indicator
/// characters (or "__" for none) and subfields "$a value" (a value ends at the next " $");
/// "TAG/ii data" gives plain data with indicators ("_" a blank first, none second).
inline void build(Record *rec, const std::vector<std::string> &lines, uint32_t id = 7) {
    REC_Free(rec);
    REC_Init(rec, 60000, REC_EXTERNAL);
    rec->id = id;
    rec->marker = REC_UNORDERED;
    REC_PutHead(rec);
    std::map<std::string, uint16_t> seen;
    for (const std::string &line : lines) {
        std::string tag = line.substr(0, 3);
        std::string rest = line.size() > 4 ? line.substr(4) : "";
        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, tag.data(), 3);
        f.occurrence = ++seen[tag];
        f.attr1 = 1;
        if (line.size() >= 6 && line[3] == '/') {
            f.indicators[0] = line[4] == '_' ? ' ' : line[4];
            if (line[5] != '_') f.indicators[1] = line[5];
            rest = line.size() > 7 ? line.substr(7) : "";
            f.data = reinterpret_cast<uint8_t *>(rest.data());
            f.length = static_cast<uint16_t>(rest.size());
            REC_AddField(rec, &f, nullptr);
            continue;
        }
        size_t dollar = rest.find(" $");
        if (rest.size() >= 3 && rest[2] == ' ' && dollar == 2) {
            if (rest.substr(0, 2) != "__") {
                f.indicators[0] = rest[0] == '_' ? ' ' : rest[0];
                if (rest[1] != '_') f.indicators[1] = rest[1];
            }
            size_t at = 3;
            while (at < rest.size() && rest[at] == '$') {
                size_t end = rest.find(" $", at);
                std::string value = rest.substr(at + 2, end == std::string::npos ? std::string::npos
                                                                                 : end - at - 2);
                FieldDesc fld = f, sub;
                FLD_Init(&sub);
                sub.tag[0] = rest[at + 1];
                sub.attr1 = 1;
                sub.data = reinterpret_cast<uint8_t *>(value.data());
                sub.length = static_cast<uint16_t>(value.size());
                REC_AddField(rec, &fld, &sub);
                at = end == std::string::npos ? rest.size() : end + 1;
            }
            continue;
        }
        f.data = reinterpret_cast<uint8_t *>(rest.data());
        f.length = static_cast<uint16_t>(rest.size());
        REC_AddField(rec, &f, nullptr);
    }
}

/// The fields one per line: tag, "/" and the indicators when it has any, "=" and either the
/// data or each subfield as "$" code value.
inline std::string dump(Record *rec) {
    std::ostringstream out;
    FieldDesc f;
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f)) {
        out << std::string(f.tag, strnlen(f.tag, 3));
        if (f.indicators[0] != '\0') out << "/" << std::string(f.indicators, strnlen(f.indicators, 2));
        out << "=";
        if (f.length > 0 && f.data[0] == REC_SUBFIELD_MARK) {
            FieldDesc s;
            FLD_Init(&s);
            for (int r = FLD_GetFirstSubfield(rec, &f, &s); r == 0;
                 r = FLD_GetNextSubfield(rec, &f, &s))
                out << "$" << s.tag[0] << std::string(reinterpret_cast<char *>(s.data), s.length);
        } else {
            out << std::string(reinterpret_cast<char *>(f.data), f.length);
        }
        out << "\n";
    }
    return out.str();
}

} // namespace cnvtest
