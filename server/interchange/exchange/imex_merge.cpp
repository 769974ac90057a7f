// Record merge rules: which fields of two records go into their merged record.
//
// A rule file is text, one rule a line; the first 99 characters of a line are read, trailing
// blanks and control bytes removed; a line that begins with "!", a blank or a control byte is
// a comment.
//
//   MRG1 C 245        column  content
//   MRG2 Y 245         1-3    free
//   MRG2 Y 650         4      the set: 1 fields of the first record, 2 of the second
//   MRG1 N 245_        5      free
//   !  comment         6      Y take the field, N drop it, C take it when the other record
//                             has no field of the tag (and indicators, see below)
//                      7      free
//                      8-12   the pattern: the beginning of tag and indicators; "_" fourth
//                             names a field without indicators; more than five characters,
//                             or none, is no pattern (the rule sets its set's action)
//
// Each field is decided by every rule in file order, later ones overriding earlier ones; the
// defaults are Y for set 1 and N for set 2. A pattern longer than three characters (or one
// with "_" fourth) makes the "C" test compare indicators as well. A field of set 2 equal (tag,
// indicators, data) to one the merged record holds already is not taken twice, so that a
// repeated merge gives what the first one gave.
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "server/interchange/exchange/imex.h"
#include "server/records/rec.h"
#include "server/services/upd_svc.h"

namespace {

constexpr size_t kLineMax = 99; // characters of a rule line that are read

struct Decision {
    char action[2]; // per set: '1' -> [0], '2' -> [1]
    bool flag[2];   // the set's rule named indicators: the "C" test compares them
};

std::string keyOf(const FieldDesc &f) {
    return std::string(f.tag, strnlen(f.tag, 3)) +
           std::string(f.indicators, strnlen(f.indicators, 2));
}

Decision decide(const ImexMergeRule *rules, const std::string &key) {
    Decision d{{'Y', 'N'}, {false, false}};
    for (const ImexMergeRule *r = rules; r != nullptr && r->set != '0'; ++r) {
        if (r->set != '1' && r->set != '2') continue;
        int s = r->set - '1';
        size_t n = std::strlen(r->pattern);
        if (n == 0) {
            d.action[s] = r->action;
        } else if (n <= key.size() && key.compare(0, n, r->pattern) == 0) {
            d.action[s] = r->action;
            if (n > 3) d.flag[s] = true;
        } else if (n >= 4 && r->pattern[3] == '_' && key.size() == 3 &&
                   key.compare(0, 3, r->pattern, 3) == 0) {
            d.action[s] = r->action;
            d.flag[s] = true;
        }
    }
    return d;
}

// Whether rec has a field of the tag (and of the indicators when withIndicators).
bool hasField(Record *rec, const FieldDesc &like, bool withIndicators) {
    FieldDesc f;
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f)) {
        if (std::strncmp(f.tag, like.tag, 3) != 0) continue;
        if (!withIndicators || std::strncmp(f.indicators, like.indicators, 2) == 0) return true;
    }
    return false;
}

// The text of a field's data: its subfields' codes and data (their attribute bytes left out,
// which the stored and the arrived form of one field need not share), or its plain data.
std::string content(const FieldDesc &f) {
    const uint8_t *d = f.data;
    if (d == nullptr || f.length == 0) return "";
    if (d[0] != REC_SUBFIELD_MARK) return std::string(reinterpret_cast<const char *>(d), f.length);
    std::string out;
    for (size_t at = 0; at + 6 <= f.length && d[at] == REC_SUBFIELD_MARK;) {
        size_t n = static_cast<size_t>(static_cast<uint16_t>(d[at + 2] << 8 | d[at + 3]));
        if (at + 6 + n > f.length) break;
        out += '\x1f';
        out += static_cast<char>(d[at + 1]);
        out.append(reinterpret_cast<const char *>(d + at + 6), n);
        at += 6 + n;
    }
    return out;
}

// Whether rec holds a field equal to f in tag, indicators and content.
bool hasSame(Record *rec, const FieldDesc &f) {
    const std::string wanted = content(f);
    FieldDesc g;
    uint32_t cursor = rec->field_cursor;
    bool found = false;
    for (int rc = REC_GetFirstField(rec, &g); rc == 0 && !found; rc = REC_GetNextField(rec, &g))
        found = std::strncmp(g.tag, f.tag, 3) == 0 &&
                std::strncmp(g.indicators, f.indicators, 2) == 0 && content(g) == wanted;
    rec->field_cursor = cursor;
    return found;
}

// Inserts the taken fields of from (set s) into merged; 0 or the failed insert's result. A
// field of the second record that the merged record already holds unchanged is not taken
// again, so that merging the same record twice gives what merging it once gave.
int take(const ImexMergeRule *rules, Record *merged, Record *from, Record *other, int s,
         std::map<std::string, uint16_t> *placed) {
    FieldDesc f;
    for (int rc = REC_GetFirstField(from, &f); rc == 0; rc = REC_GetNextField(from, &f)) {
        std::string key = keyOf(f);
        Decision d = decide(rules, key);
        bool taken = d.action[s] == 'Y' ||
                     (d.action[s] == 'C' &&
                      (d.action[1 - s] == 'N' || !hasField(other, f, d.flag[s])));
        if (!taken || (s == 1 && hasSame(merged, f))) continue;
        // An occurrence the merged record lacks places the field after those of its tag.
        FieldDesc copy = f;
        copy.occurrence = ++(*placed)[key];
        uint32_t cursor = from->field_cursor;
        int ins = REC_InsertField(merged, &copy, nullptr);
        from->field_cursor = cursor;
        if (ins < 0) return ins;
    }
    return 0;
}

} // namespace

ImexMergeRule *IMEX_MergeOpen(const char *name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    FILE *in = std::fopen(name, "rb");
    if (in == nullptr) return nullptr;
    std::vector<ImexMergeRule> rules;
    std::string line;
    bool ok = true;
    for (int c = 0; ok;) {
        line.clear();
        // One line, its characters beyond the 99th passed over.
        while ((c = std::fgetc(in)) != EOF && c != '\n')
            if (line.size() < kLineMax) line.push_back(static_cast<char>(c));
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
        if (!line.empty() && line[0] != '!' && static_cast<unsigned char>(line[0]) > ' ') {
            ImexMergeRule r{};
            // A set other than 1 or 2 is inert; it never ends the rules early.
            r.set = line.size() > 3 && (line[3] == '1' || line[3] == '2') ? line[3] : '-';
            r.action = line.size() > 5 ? line[5] : ' ';
            if (line.size() > 7 && line.size() - 7 <= 5)
                std::memcpy(r.pattern, line.data() + 7, line.size() - 7);
            try {
                if (rules.size() == rules.capacity()) rules.reserve(rules.size() + 10);
                rules.push_back(r);
            } catch (const std::bad_alloc &) {
                ok = false;
            }
        }
        if (c == EOF) break;
    }
    std::fclose(in);
    if (!ok) return nullptr;
    auto *out = new (std::nothrow) ImexMergeRule[rules.size() + 1];
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < rules.size(); ++i)
        out[i] = rules[i];
    out[rules.size()] = ImexMergeRule{'0', ' ', {}};
    return out;
}

void IMEX_MergeClose(ImexMergeRule *rules) { delete[] rules; }

int IMEX_MergeRecord(const ImexMergeRule *rules, Record *merged, Record *first, Record *second) {
    if (merged == nullptr || first == nullptr || second == nullptr) return REC_E_ARGUMENT;
    int rc = merged->buffer != nullptr && merged->capacity > 0
                 ? REC_Init(merged, 0, REC_EXTERNAL)
                 : REC_Init(merged, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    std::map<std::string, uint16_t> placed;
    rc = take(rules, merged, first, second, 0, &placed);
    if (rc == 0) rc = take(rules, merged, second, first, 1, &placed);
    return rc;
}

namespace {

void *openHook(const char *name) { return IMEX_MergeOpen(name); }

int recordHook(void *rules, Record *merged, Record *first, Record *second) {
    return IMEX_MergeRecord(static_cast<const ImexMergeRule *>(rules), merged, first, second);
}

void closeHook(void *rules) { IMEX_MergeClose(static_cast<ImexMergeRule *>(rules)); }

} // namespace

void IMEX_InstallHooks() {
    static const UpdMergeHooks hooks{openHook, recordHook, closeHook};
    UPD_SetMergeHooks(&hooks);
}
