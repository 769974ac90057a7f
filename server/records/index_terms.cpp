// Index terms: text splitting, binary items, part runs, stop words and the indicator prefix.
#include "server/records/index_terms.h"

#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/gen_dd.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/foundation/trl.h"
#include "server/records/stop_words.h"

namespace {

constexpr uint16_t DEFAULT_MAX_LEN = 240;
constexpr uint32_t GROW_STEP = 512;

struct Term {
    char flag;
    std::string text; // before alignment and prefix
};

// Byte length of the items of a binary data kind; 0 = a text kind or no terms.
int itemLength(int kind) {
    switch (kind) {
    case 2:
    case 5:
        return 4;
    case 3:
        return 5;
    case 4:
        return 9;
    case 6:
        return 8;
    default:
        return 0;
    }
}

uint16_t maxLength(const DataDictTerm *def) {
    return def->max_len == 0 || def->max_len > DEFAULT_MAX_LEN ? DEFAULT_MAX_LEN : def->max_len;
}

// Pads the text with the fill character to MAXLEN on the side ALIGN= names.
std::string TRM_Align(const std::string &text, const DataDictTerm *def) {
    size_t width = maxLength(def);
    if ((def->align != 'L' && def->align != 'R') || text.size() >= width) return text;
    std::string pad(width - text.size(), static_cast<char>(def->fill));
    return def->align == 'L' ? text + pad : pad + text;
}

// Appends the whole term and, in update mode, every shorter run of its parts (bounds: the
// rising part boundaries inside or at the end of the term).
void appendTerm(std::vector<Term> &terms, char flag, const char *text, size_t length,
                const size_t *bounds, size_t boundCount, const DataDictTerm *def) {
    size_t minLen = def->min_len > 0 ? def->min_len : 1;
    if (length < minLen) return;
    terms.push_back({flag, std::string(text, length)});
    // The bounds rise: those at or beyond the term's end are a tail of them.
    size_t inside = boundCount;
    while (inside > 0 && bounds[inside - 1] >= length)
        --inside;
    if (inside == 0) return;
    size_t at[TRM_MAX_PARTS + 2];
    at[0] = 0;
    for (size_t i = 0; i < inside; ++i)
        at[i + 1] = bounds[i];
    at[inside + 1] = length;
    size_t k1 = inside + 1; // index of the term's end
    for (size_t s = 0; s < k1; ++s) {
        for (size_t e = k1; e > s; --e) {
            if (s == 0 && e == k1) continue; // the whole term is already there
            size_t run = at[e] - at[s];
            if (run >= minLen) terms.push_back({flag, std::string(text + at[s], run)});
        }
    }
}

// Splits a (transliterated) text value into terms by the control codes.
void TRM_SplitText(const unsigned char *src, size_t n, const DataDictTerm *def, char mode,
                   std::vector<Term> &terms) {
    size_t maxLen = maxLength(def);
    bool sort = mode == 'S';
    bool phrase = mode == 'P';
    bool masks = mode == 'R' || mode == 'P';
    size_t pos = 0;
    // The term being read: it ends at maxLen characters at the latest.
    char text[DEFAULT_MAX_LEN + 1];
    size_t length = 0;
    size_t bounds[TRM_MAX_PARTS];
    size_t boundCount = 0;
    while (pos < n) {
        length = 0;
        boundCount = 0;
        char flag = TRM_FLAG_PLAIN;
        while (pos < n) {
            unsigned char c = src[pos++];
            if (c == ' ') {
                if (length == 0) continue;
                if (!sort && pos < n && src[pos] == ' ') continue;
            }
            bool ends = false;
            switch (c) {
            case 0x00:
                break;
            case 0x01:
                if (sort)
                    text[length++] = static_cast<char>(c);
                else
                    ends = true;
                break;
            case 0x02:
                if (!phrase) {
                    while (pos < n && src[pos] != 0x03)
                        ++pos;
                    if (pos < n) ++pos;
                }
                break;
            case 0x04:
                if (!phrase) {
                    while (pos < n && src[pos] != 0x04 && src[pos] != 0x03)
                        ++pos;
                    if (pos < n) ++pos;
                }
                break;
            case 0x05:
                if (flag == TRM_FLAG_PLAIN) flag = TRM_FLAG_KEEP;
                break;
            case 0x06:
                if (mode == 'U' && length > 0 && boundCount < size_t(TRM_MAX_PARTS) &&
                    (boundCount == 0 || bounds[boundCount - 1] != length))
                    bounds[boundCount++] = length;
                break;
            case 0x08:
            case 0x09:
                if (masks) {
                    text[length++] = static_cast<char>(c);
                    flag = TRM_FLAG_MASK;
                }
                break;
            default:
                text[length++] = static_cast<char>(c);
                break;
            }
            if (ends) break;
            if (length >= maxLen) {
                while (pos < n && src[pos] != 0x01)
                    ++pos;
                if (pos < n) ++pos;
                length = UTF_CutBuf(text, length);
                break;
            }
        }
        size_t before = terms.size();
        appendTerm(terms, flag, text, length, bounds, boundCount, def);
        if (sort && terms.size() > before) return;
    }
}

// In modes 'R' and 'P' a term of nothing but fill and any-run masks selects everything.
void TRM_DropMaskOnly(std::vector<Term> &terms, const DataDictTerm *def) {
    if (terms.size() < 2 || (def->align != 'L' && def->align != 'R')) return;
    std::vector<Term> kept;
    for (Term &t : terms) {
        std::string aligned = TRM_Align(t.text, def);
        bool maskOnly = t.flag == TRM_FLAG_MASK;
        for (char c : aligned)
            if (c != static_cast<char>(def->fill) && c != 0x09) maskOnly = false;
        if (!maskOnly) kept.push_back(std::move(t));
    }
    terms.swap(kept);
}

int TRM_StopWords(const char *pool, std::vector<Term> &terms, const DataDictTerm *def) {
    std::vector<bool> stop(terms.size(), false);
    size_t stops = 0;
    char answer[STP_MAX_DATA];
    for (size_t i = 0; i < terms.size(); ++i) {
        Term &t = terms[i];
        if (t.flag == TRM_FLAG_KEEP) {
            t.flag = TRM_FLAG_PLAIN;
            continue;
        }
        if (t.flag != TRM_FLAG_PLAIN) continue;
        DataBuffer buffer{sizeof answer, 0, answer};
        int rc = STP_Check(pool, def->stop_file, def->stop_list,
                           static_cast<uint32_t>(t.text.size()), t.text.data(), &buffer);
        if (rc < 0) return rc;
        if (rc == STP_STOP_WORD) {
            stop[i] = true;
            ++stops;
        } else if (rc == STP_REPLACED) {
            size_t n = buffer.length < maxLength(def) ? buffer.length : maxLength(def);
            t.text.assign(answer, n);
        }
    }
    // A value of nothing but stop words keeps them all, so that it can still be found.
    if (stops == 0 || stops == terms.size()) return 0;
    std::vector<Term> kept;
    for (size_t i = 0; i < terms.size(); ++i)
        if (!stop[i]) kept.push_back(std::move(terms[i]));
    terms.swap(kept);
    return 0;
}

// Indicator prefix: "__" with the given indicators copied over it up to the first blank.
std::string indicatorPrefix(const char *indicators) {
    std::string prefix = "__";
    for (int i = 0; indicators != nullptr && i < 2; ++i) {
        if (indicators[i] == '\0' || indicators[i] == ' ') break;
        prefix[static_cast<size_t>(i)] = indicators[i];
    }
    return prefix;
}

} // namespace

int TRM_Select(const char *pool, uint32_t valueLength, const char *value, const char *indicators,
               const DataDictTerm *term, DataBuffer *out, char mode, int kind) {
    if (out == nullptr) return TRM_E_ARGUMENT;
    out->length = 0;
    if (value == nullptr || term == nullptr) return TRM_E_ARGUMENT;

    // The term list keeps its room from call to call: every field indexed selects terms.
    thread_local std::vector<Term> terms;
    terms.clear();
    int item = itemLength(kind);
    if (item > 0) {
        for (uint32_t at = 0; at + static_cast<uint32_t>(item) <= valueLength; at += item) {
            std::string bytes(value + at, static_cast<size_t>(item));
            if ((kind == 3 || kind == 4) && static_cast<unsigned char>(bytes[0]) == 0x01)
                for (char &c : bytes)
                    c = static_cast<char>(~static_cast<unsigned char>(c));
            terms.push_back({TRM_FLAG_PLAIN, bytes});
        }
    } else if (kind == 1 || kind == 7) {
        if (valueLength == 0) return 0;
        // The translation stays in the tables' staging storage while the terms are split.
        const char *translated = nullptr;
        int translatedLength = 0;
        const DataDictTransl *table = term->translation;
        if (table != nullptr && table->state == 1) {
            int rc = table->kind == DD_TRANSL_UTF8
                         ? TRU_Staged(value, &translated, static_cast<int>(valueLength),
                                      &translatedLength, table->name)
                         : TRL_Staged(value, &translated, static_cast<int>(valueLength),
                                      &translatedLength, table->name, TRL_PLAIN);
            if (rc < 0) return TRM_E_FULL;
        }
        if (translated != nullptr) {
            TRM_SplitText(reinterpret_cast<const unsigned char *>(translated),
                          static_cast<size_t>(translatedLength), term, mode, terms);
        } else {
            TRM_SplitText(reinterpret_cast<const unsigned char *>(value), valueLength, term, mode,
                          terms);
        }
        if (mode == 'R' || mode == 'P') TRM_DropMaskOnly(terms, term);
        if (mode != 'P' && term->stop_file != 0) {
            int rc = TRM_StopWords(pool, terms, term);
            if (rc < 0) return rc;
        }
    }

    if (term->max > 0 && terms.size() > term->max) terms.resize(term->max);

    std::string prefix = term->with_indicators ? indicatorPrefix(indicators) : std::string();
    // Each entry is written in place as prefix, then the text aligned as TRM_Align does it.
    const size_t width = maxLength(term);
    const bool aligns = item == 0 && (term->align == 'L' || term->align == 'R');
    int count = 0;
    for (const Term &t : terms) {
        const size_t pad = aligns && t.text.size() < width ? width - t.text.size() : 0;
        uint32_t entry = 3 + static_cast<uint32_t>(prefix.size() + pad + t.text.size());
        // One byte beyond the entry stays free for callers that terminate the buffer.
        if (MEM_DataExt(out, entry + 1, GROW_STEP) != 0) return TRM_E_FULL;
        char *p = out->data + out->length;
        MEM_PutHW(p, static_cast<int32_t>(entry));
        p[2] = t.flag;
        char *w = p + 3;
        std::memcpy(w, prefix.data(), prefix.size());
        w += prefix.size();
        if (pad > 0 && term->align == 'R') {
            std::memset(w, term->fill, pad);
            w += pad;
        }
        std::memcpy(w, t.text.data(), t.text.size());
        w += t.text.size();
        if (pad > 0 && term->align == 'L') std::memset(w, term->fill, pad);
        out->length += entry;
        ++count;
    }
    return count;
}

int TRM_Extern(uint32_t termLength, const char *stored, const DataDictTerm *term, DataBuffer *out,
               int kind) {
    if (stored == nullptr || term == nullptr || out == nullptr || out->data == nullptr)
        return TRM_E_ARGUMENT;
    out->length = 0;
    if (term->with_indicators) {
        uint32_t skip = termLength < 2 ? termLength : 2;
        stored += skip;
        termLength -= skip;
    }
    uint32_t item = static_cast<uint32_t>(itemLength(kind));
    if (item > 0) {
        if (out->size < item) return 0;
        uint32_t n = termLength < item ? termLength : item;
        std::memcpy(out->data, stored, n);
        out->length = n;
        if ((kind == 3 || kind == 4) && n > 0 && static_cast<unsigned char>(out->data[0]) != 0xFF)
            for (uint32_t i = 0; i < n; ++i)
                out->data[i] = static_cast<char>(~static_cast<unsigned char>(out->data[i]));
        return 0;
    }
    uint32_t n = termLength < out->size ? termLength : out->size;
    std::memcpy(out->data, stored, n);
    out->length = n;
    return 0;
}
