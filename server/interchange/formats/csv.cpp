// Reader, converters and writer of CSV (format in csv.h).
#include "server/interchange/formats/csv.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/formats/format_text.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

using namespace fmttext;

namespace {

// Turns lines of separated values into records and back, column by position. CSV_Read joins
// physical lines while a quoted value is open, and CSV_CnvToRec splits the joined line into
// numbered fields. In the other direction CSV_CnvFromRec lays the numbered fields out as one line,
// which CSV_Write puts through the output table and ends. Both converters parse the same option
// text into this structure, while reading and writing take no options. A NUL as separator or
// filler means there is none.
struct Options {
    char separator = '\t';
    bool quote = false;
    char filler = '\0';
};

// The words are tested before the first character is taken, so "SEMI" gives S. A slash needs its
// word because a plain one already divides the options.
char optionValue(const std::string &v) {
    if (v.empty()) return '\0';
    if (v == "SPACE") return ' ';
    if (v == "TAB") return '\t';
    if (v == "COMMA") return ',';
    if (v.compare(0, 3, "SLA") == 0) return '/';
    return v[0];
}

// "S=COMMA/Q=Y" gives a comma and quote mode. Parts without "=" in second place and unknown keys
// are passed over, and a repeated key takes its last value.
Options parse(const char *text) {
    Options o;
    if (text == nullptr) return o;
    std::string all = text;
    size_t at = 0;
    // With at equal to the size, as after a closing slash, the part is empty and ignored; the step
    // past it then ends the loop.
    while (at <= all.size()) {
        size_t end = all.find('/', at);
        if (end == std::string::npos) end = all.size();
        std::string part = all.substr(at, end - at);
        if (part.size() >= 2 && part[1] == '=') {
            std::string value = part.substr(2);
            if (part[0] == 'S') o.separator = optionValue(value);
            if (part[0] == 'Q') o.quote = value == "Y";
            if (part[0] == 'E') o.filler = optionValue(value);
        }
        at = end + 1;
    }
    return o;
}

// Takes off line feeds and carriage returns alike, so lines ended either way give the same text.
void cutLineEnds(std::string &line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

// Whether the text ends inside a quoted value: each quotation mark that is not doubled
// toggles, doubled ones are passed over.
bool open(const std::string &text) {
    // In "say ""hi""" the first mark opens, two doubled pairs are skipped and the last mark
    // closes, so the result is false.
    bool inside = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        if (i + 1 < text.size() && text[i + 1] == '"') {
            ++i;
            continue;
        }
        inside = !inside;
    }
    return inside;
}

} // namespace

int CSV_Read(BioFile *file, char *text, const char *inputTable) {
    if (file == nullptr || text == nullptr) return -2;
    text[0] = '\0';
    std::string line, next;
    for (;;) {
        int rc = readLine(file, line, kMaxText);
        if (rc != 0) return rc == 1 ? 1 : -2;
        cutLineEnds(line);
        if (!line.empty()) break;
    }
    // A quoted value open at the end of the line goes on in the next one, "|" for the break.
    while (open(line) && line.size() + 1 < kMaxText - 1) {
        int rc = readLine(file, next, kMaxText);
        if (rc == -2) return -2;
        // At the end of the input an unclosed value is kept as far as it was read.
        if (rc != 0) break;
        cutLineEnds(next);
        line.push_back('|');
        // The loop condition leaves at most 49,998 bytes after the break mark is added, so this
        // unsigned difference cannot wrap below zero.
        size_t room = kMaxText - 2 - line.size();
        line.append(next, 0, next.size() < room ? next.size() : room);
    }
    size_t length;
    if (inputTable != nullptr && inputTable[0] != '\0') {
        length = translateIn(line, text, inputTable);
    } else {
        std::memcpy(text, line.data(), line.size());
        length = line.size();
        text[length] = '\0';
    }
    return length == 0 ? 1 : 0;
}

int CSV_CnvToRec(const char *text, Record *rec, const char *options) {
    if (text == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    Options o = parse(options);
    emptyRecord(rec, false);
    int result = 0;
    const char *p = text;
    // The column number advances for empty columns too: with a comma, "a,,c" fills fields 001 and
    // 003 and leaves 002 out.
    for (int column = 1; column <= CSV_MAX_COLUMNS && *p != '\0'; ++column) {
        std::string value;
        // A quotation mark counts only in quote mode and as the first character of a column;
        // elsewhere it is ordinary data.
        bool quoted = o.quote && *p == '"';
        // Characters beyond the limit are passed over, so the next column stays in its field.
        auto take = [&](char c) {
            if (value.size() < static_cast<size_t>(CSV_MAX_VALUE)) value.push_back(c);
        };
        if (quoted) {
            ++p;
            while (*p != '\0') {
                // Inside quotes a doubled mark gives one and a single mark ends the value, so
                // separators in between are data.
                if (*p == '"') {
                    if (p[1] != '"') break;
                    ++p;
                }
                take(*p++);
            }
            if (*p == '"') ++p;
        } else {
            // Without a separator the rest of the line is one column.
            while (*p != '\0' && (o.separator == '\0' || *p != o.separator))
                take(*p++);
        }
        // Trailing blanks go from quoted values as well, and a value of blanks alone makes no
        // field.
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        if (!value.empty()) {
            char tag[16];
            std::snprintf(tag, sizeof tag, "%03d", column);
            int rc = RCS_Insert(rec, tag, value.c_str());
            if (rc < 0 && result == 0) result = rc;
        }
        // The test for NUL matters when there is no separator: both would be NUL, and p would step
        // past the end of the text.
        if (*p != '\0' && *p == o.separator) ++p;
    }
    return result;
}

int CSV_CnvFromRec(DataBuffer *out, Record *rec, const char *options, int n) {
    if (out == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    Options o = parse(options);
    MEM_DataClear(out);
    std::vector<char> value(REC_MaxFldLen() + 1);
    std::string line;
    // n is one past the last column, so 4 writes 001 to 003, and 1 or less gives an empty text.
    for (int column = 1; column < n; ++column) {
        // Written before every column but the first, even when the value is empty, so later
        // columns keep their position.
        if (column > 1 && o.separator != '\0') line.push_back(o.separator);
        char tag[16];
        std::snprintf(tag, sizeof tag, "%03d", column);
        RCS_Get(rec, tag, value.data(), static_cast<int>(value.size()) - 1);
        std::string v = value.data();
        // The filler goes in before the quoting test, so a filler equal to the separator is quoted
        // like any other value.
        if (v.empty() && o.filler != '\0') v.push_back(o.filler);
        // Quoted in quote mode, and wherever the value would otherwise split its column or line.
        bool quote = o.quote || v.find('"') != std::string::npos ||
                     (o.separator != '\0' && v.find(o.separator) != std::string::npos) ||
                     v.find_first_of("\r\n") != std::string::npos;
        if (!quote) {
            line += v;
            continue;
        }
        line.push_back('"');
        for (char c : v) {
            // Doubling the mark lets the reader tell it from the closing one: say "hi" becomes
            // "say ""hi""" with its outer marks.
            if (c == '"') line.push_back('"');
            line.push_back(c);
        }
        line.push_back('"');
    }
    int rc = append(out, line);
    if (rc == 0) rc = terminate(out);
    return rc;
}

int CSV_Write(BioFile *file, const char *text, const char *outputTable) {
    if (text == nullptr || text[0] == '\0') return 0;
    std::string line = translateOut(text, std::strlen(text), outputTable);
    // Added after the translation, so the output table does not see the line feed.
    line.push_back('\n');
    BIO_Write(file, line.data(), static_cast<int>(line.size()));
    return 1;
}
