// The text form of records (reqc_lines.h).
#include "server/requests/common/reqc_lines.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/records/rec.h"
#include "server/services/utl.h"

// Two paths build one FieldDesc: a plain value goes in as it stands, a subfielded one is first
// packed into elements. A false result leaves *skipped alone unless the tag or a subfield is
// undefined, so callers can't read the count as the number of failed lines.
bool REQC_RecordLine(Record *rec, const DataDictFile *file, const std::string &line, int *skipped) {
    if (line.size() < 4) return false;
    std::string tag = line.substr(0, 3);
    // Tags shorter than three characters are padded with blanks in the line; the dictionary lookup
    // needs them bare.
    while (!tag.empty() && tag.back() == ' ')
        tag.pop_back();
    const DataDictTag *entry = GEN_DDTag(file->tags, tag.c_str());
    if (entry == nullptr) {
        ++*skipped;
        return false;
    }
    FieldDesc fld, sub;
    FLD_Init(&fld);
    FLD_Init(&sub);
    std::snprintf(fld.tag, sizeof fld.tag, "%s", tag.c_str());
    // In "245 10 $a Title" the indicators are at 4 and 5 and the first "$" at 7. Anything else is
    // taken as a plain value from position 4.
    bool subfields = line.size() > 7 && line[3] == ' ' && line[6] == ' ' && line[7] == '$';
    if (!subfields) {
        std::string value = line.substr(4);
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        // Field 108 is a password only in the patron file: other files keep their 108.
        ApplDictFile *patrons = UTL_FindFile("USERS");
        if (tag == "108" && patrons != nullptr && patrons->dd_file == file) {
            char field[USR_HASH_FIELD_LEN + 1];
            // A failed hash drops the line, so the plain password never reaches the record.
            if (USR_HashSecret(value.data(), value.size(), field) != 0) return false;
            value = field;
        }
        // Checked before the cast below, which would wrap a length above 65535.
        if (value.size() > 32000) return false;
        fld.data = reinterpret_cast<uint8_t *>(value.data());
        fld.length = static_cast<uint16_t>(value.size());
        fld.occurrence = REC_LAST;
        return REC_AddField(rec, &fld, nullptr) == 0;
    }
    // The field's data is its subfield elements (0x1F, code, length big-endian in two bytes,
    // two attribute bytes, the value).
    std::snprintf(fld.indicators, sizeof fld.indicators, "%s", line.substr(4, 2).c_str());
    std::string data;
    std::string rest = line.substr(7);
    size_t at = 0;
    while (at < rest.size() && rest[at] == '$') {
        // Only a blank followed by "$" ends a subfield, so "US$5" stays whole. For "$a Title $b
        // Rest" end is 8, piece is "a Title" and at moves to 9.
        size_t end = rest.find(" $", at + 2);
        std::string piece = rest.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end == std::string::npos ? rest.size() : end + 1;
        if (piece.empty()) continue;
        std::string value = piece.size() > 2 ? piece.substr(2) : "";
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        if (value.size() > 32767) value.resize(32767);
        char code[2] = {piece[0], 0};
        if (GEN_DDTag(entry->subfields, code) == nullptr) {
            ++*skipped;
            continue;
        }
        data += static_cast<char>(REC_SUBFIELD_MARK);
        data += piece[0];
        // A value of 300 bytes gives 0x01, 0x2C.
        data += static_cast<char>((value.size() >> 8) & 0xFF);
        data += static_cast<char>(value.size() & 0xFF);
        data += '\0';
        data += '\0';
        data += value;
    }
    // Empty when every subfield was left out: no bare field is added.
    if (data.empty() || data.size() > 32000) return false;
    fld.data = reinterpret_cast<uint8_t *>(data.data());
    fld.length = static_cast<uint16_t>(data.size());
    fld.occurrence = REC_LAST;
    return REC_AddField(rec, &fld, nullptr) == 0;
}

