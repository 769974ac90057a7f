// The built-in functions of the record script language. Texts are byte runs; case mapping
// touches the ASCII letters only.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/stdnum.h"
#include "server/foundation/trl.h"
#include "server/script/record/scr_tree.h"

namespace {

using View = std::string_view;

// The arguments by position, borrowed from the caller's list. The views handed out point into the
// argument buffers, so the functions below copy what they return into a Result.
struct Args {
    std::vector<const ScriptValue *> v;

    const ScriptValue *at(size_t i) const { return i < v.size() ? v[i] : nullptr; }
    // A text argument: present only when its buffer holds text.
    bool text(size_t i, View *out) const {
        const ScriptValue *b = at(i);
        if (SCR_StrFrBuf(b) == nullptr) {
            *out = View();
            return false;
        }
        *out = View(b->data ? b->data : "", b->length);
        return true;
    }
    // An absent argument and an empty text look alike here; a function that must tell them apart
    // calls text() instead.
    View textOr(size_t i) const {
        View s;
        text(i, &s);
        return s;
    }
    int32_t integer(size_t i) const { return SCR_IntFrBuf(at(i)); }
    // A list argument: a set, or a text as a list of one; an integer (or nothing) is no list.
    bool list(size_t i, std::vector<View> *out) const {
        // The list is cleared first, so a caller may ignore the return value and simply walk an
        // empty list, as edge does.
        out->clear();
        const ScriptValue *b = at(i);
        if (b == nullptr) return false;
        if (b->kind == SCR_SET) {
            for (const ScriptElem *e = SCR_SetFrBuf(b); e; e = e->next)
                out->emplace_back(e->data, static_cast<size_t>(e->length));
            return true;
        }
        if (b->kind == SCR_TEXT) {
            out->emplace_back(b->data ? b->data : "", b->length);
            return true;
        }
        return false;
    }
};

// An empty pattern never matches. The scanning loops rely on this: they step forward by the
// pattern's length, and a match of length zero would repeat for ever.
bool startsWith(View s, View p) {
    return !p.empty() && s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}
bool endsWith(View s, View p) {
    return !p.empty() && s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}
// First occurrence of a non-empty pattern at or after from, or npos.
size_t find(View s, View p, size_t from = 0) {
    if (p.empty() || from > s.size()) return View::npos;
    return s.find(p, from);
}

// What a function gives: no value, a text, or an integer.
struct Result {
    // NONE and an empty TEXT are different results: SCR_BiFunction returns 1 for the first and 0
    // for the second, writing nothing in either case.
    enum { NONE, TEXT, INT } kind = TEXT;
    std::string text;
    int32_t number = 0;
};
Result none() {
    Result r;
    r.kind = Result::NONE;
    return r;
}
Result text(std::string s) {
    Result r;
    r.text = std::move(s);
    return r;
}
Result text(View s) {
    return text(std::string(s));
}
Result integer(int32_t v) {
    Result r;
    r.kind = Result::INT;
    r.number = v;
    return r;
}

// Without a list only spaces are stripped. With one, entries are tried in list order and the scan
// restarts from the first entry after a hit: with the list {"ab", "a"} a left trim takes "aabx" to
// "abx" and then to "x".
Result trim(const Args &a, bool left) {
    View s = a.textOr(0);
    std::vector<View> list;
    const bool given = a.list(1, &list);
    if (!given) {
        if (left) {
            while (!s.empty() && s.front() == ' ')
                s.remove_prefix(1);
            // A text of spaces alone gives no value on the left but an empty text on the right.
            return s.empty() ? none() : text(s);
        }
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return text(s);
    }
    bool again = true;
    while (again && !s.empty()) {
        unsigned char edge = static_cast<unsigned char>(left ? s.front() : s.back());
        // A control character at the edge stops the trimming, even if an entry begins or ends with
        // it.
        if (edge < 32) break;
        again = false;
        for (View e : list) {
            if (left ? startsWith(s, e) : endsWith(s, e)) {
                left ? s.remove_prefix(e.size()) : s.remove_suffix(e.size());
                again = true;
                break;
            }
        }
    }
    return s.empty() ? none() : text(s);
}

// For 'I' the whole text is lowered first and then byte 0 is raised, so "mARC 21" becomes "Marc
// 21". Bytes from 128 up pass unchanged, so multi-byte characters stay whole.
std::string mapCase(View s, int how) {
    std::string out(s);
    for (char &c : out) {
        if (how != 'U' && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (how == 'U' && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (how == 'I' && !out.empty() && out[0] >= 'a' && out[0] <= 'z')
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

Result concat(const Args &a) {
    View first = a.textOr(0), second;
    if (a.text(1, &second)) return second.empty() ? none() : text(std::string(first) += second);
    return first.empty() ? none() : text(first);
}

// Positions count bytes from 1, and a count of 0 means up to the end: from "abcdef", start 3 and
// count 2 give "cd", start 3 and count 0 give "cdef".
Result substr(const Args &a) {
    View s = a.textOr(0);
    const int32_t start = a.integer(1);
    const int32_t count = a.integer(2);
    if (start <= 0) return text(View());
    View rest = s;
    if (static_cast<uint32_t>(start - 1) <= s.size())
        rest = s.substr(static_cast<size_t>(start - 1));
    View out;
    if (count == 0)
        out = rest;
    else if (count > 0)
        out = rest.size() >= static_cast<size_t>(count) ? rest.substr(0, static_cast<size_t>(count))
                                                        : rest;
    return out.empty() ? none() : text(out);
}

// The pad repeated and cut to n bytes.
std::string padding(View pad, size_t n) {
    std::string out;
    // An empty pad would never fill the gap, so it is turned away before the loop. A pad "ab" cut
    // to 5 bytes gives "ababa".
    if (pad.empty()) return out;
    while (out.size() < n)
        out.append(pad.substr(0, n - out.size()));
    return out;
}

// A text longer than the width is cut to its first width bytes on either side; a shorter one is
// filled, so LPAD of "7" to 3 with "0" gives "007".
Result pad(const Args &a, bool left) {
    View s = a.textOr(0);
    const int32_t width = a.integer(1);
    View p = a.textOr(2);
    std::string out;
    if (width < 0)
        out.clear();
    else if (static_cast<size_t>(width) <= s.size())
        out = std::string(s.substr(0, static_cast<size_t>(width)));
    else if (left)
        out = padding(p, static_cast<size_t>(width) - s.size()) + std::string(s);
    else
        out = std::string(s) + padding(p, static_cast<size_t>(width) - s.size());
    // The two sides differ on an empty text: padded to 3 with "0" it gives no value on the left,
    // but "000" on the right.
    if (left) return (width == 0 || s.empty()) ? none() : text(out);
    return out.empty() ? none() : text(out);
}

// One pass from left to right, in which replaced text is not looked at again. At each byte the
// first matching entry in list order wins, not the longest one.
Result replace(const Args &a) {
    View s;
    std::vector<View> from, to;
    if (!a.text(0, &s) || !a.list(1, &from)) return text(View());
    const bool mapped = a.list(2, &to) && !to.empty();
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool hit = false;
        for (size_t k = 0; k < from.size(); ++k) {
            if (!startsWith(s.substr(i), from[k])) continue;
            // An entry past the end of the second list uses its last element: from {"a","b","c"}
            // to {"x","y"} turns "abcd" into "xyyd". Without a second list the match is dropped.
            if (mapped) out.append(to[k < to.size() ? k : to.size() - 1]);
            i += from[k].size();
            hit = true;
            break;
        }
        if (!hit) out.push_back(s[i++]);
    }
    return text(out);
}

// Without end marks the answer is the first start entry, in list order, that occurs anywhere in
// the text. With them it is the text between a start and the end mark that follows it, neither
// included.
Result instr(const Args &a) {
    View s = a.textOr(0);
    std::vector<View> starts, ends;
    a.list(1, &starts);
    const bool withEnds = a.list(2, &ends) && !ends.empty();
    size_t current = 0;
    for (View st : starts) {
        size_t at = find(s, st);
        if (!withEnds) {
            if (at != View::npos) return text(st);
            continue;
        }
        if (at == View::npos) {
            // A start that does not occur moves on to the next end mark, stopping at the last:
            // with starts "(" and "[" and ends ")" and "]", "a[b]c" skips "(" and gives "b".
            if (current + 1 < ends.size()) ++current;
            continue;
        }
        size_t from = at + st.size();
        size_t end = find(s, ends[current], from);
        if (end != View::npos) return text(s.substr(from, end - from));
    }
    return text(View());
}

// Without end marks a matched start is dropped; with them everything from the start through its
// end mark goes, so "a(b)c" with "(" and ")" gives "ac".
Result delstr(const Args &a) {
    View s = a.textOr(0);
    std::vector<View> starts, ends;
    if (!a.list(1, &starts)) return s.empty() ? none() : text(s);
    const bool withEnds = a.list(2, &ends) && !ends.empty();
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool hit = false;
        for (size_t k = 0; k < starts.size(); ++k) {
            if (!startsWith(s.substr(i), starts[k])) continue;
            if (!withEnds) {
                i += starts[k].size();
                hit = true;
                break;
            }
            size_t end = find(s, ends[k < ends.size() ? k : ends.size() - 1], i + starts[k].size());
            // No end mark follows, so the later starts are tried; if none of them matches, the
            // byte is copied and the scan goes on.
            if (end == View::npos) continue;
            i = end + ends[k < ends.size() ? k : ends.size() - 1].size();
            hit = true;
            break;
        }
        if (!hit) out.push_back(s[i++]);
    }
    return text(out);
}

// Splits at the first occurrence of the mark: "key=val" at "=" gives "key" and "val". When the
// mark does not occur, the left form gives the whole text and the right form an empty text.
Result leftRight(const Args &a, bool left) {
    View s = a.textOr(0), p;
    if (!a.text(1, &p)) return left ? none() : text(View());
    size_t at = find(s, p);
    if (left) {
        View out = at == View::npos ? s : s.substr(0, at);
        return out.empty() ? none() : text(out);
    }
    if (at == View::npos) return text(View());
    if (at + p.size() == s.size()) return none();
    return text(s.substr(at + p.size()));
}

Result edge(const Args &a, bool begin) {
    View s = a.textOr(0);
    std::vector<View> list;
    a.list(1, &list);
    for (View e : list)
        if (begin ? startsWith(s, e) : endsWith(s, e)) return text(e);
    return text(View());
}

Result arithmetic(const Args &a, int token) {
    // Worked out unsigned so that overflow wraps instead of being undefined: 2147483647 + 1 gives
    // -2147483648.
    const uint32_t x = static_cast<uint32_t>(a.integer(0));
    const uint32_t y = static_cast<uint32_t>(a.integer(1));
    switch (token) {
    case TK_ADD:
        return integer(static_cast<int32_t>(x + y));
    case TK_SUB:
        return integer(static_cast<int32_t>(x - y));
    case TK_MUL:
        return integer(static_cast<int32_t>(x * y));
    // Only TK_DIV gets here, since run passes on four tokens. The quotient is cut towards zero, -7
    // / 2 being -3, and a zero divisor gives an empty text.
    default: {
        const int32_t d = static_cast<int32_t>(y), n = static_cast<int32_t>(x);
        if (d == 0) return text(View());
        // The one quotient that does not fit wraps instead of trapping.
        if (n == INT32_MIN && d == -1) return integer(INT32_MIN);
        return integer(n / d);
    }
    }
}

Result date(const Args &a) {
    std::string tmpl(a.textOr(0));
    const char *out = DAT_Sysdate(tmpl.c_str());
    return out == nullptr || out[0] == 0 ? none() : text(View(out));
}

Result chkfld(const Args &a) {
    std::string s(a.textOr(0));
    View kind = a.textOr(1);
    if (s.empty()) return text(View());
    int rc = 0;
    if (kind == "ISBN" || kind == "ISSN" || kind == "ISMN") {
        const int type = kind == "ISBN" ? 1 : kind == "ISSN" ? 2 : 3;
        rc = UTI_ISN(s.c_str(), static_cast<int>(s.size()), type);
    } else if (kind == "DATE") {
        rc = DAT_Check(6, s.c_str());
    }
    // Zero gives an empty text, and so does a kind that is none of the four names, which are
    // compared with regard to case. A negative code reaches the script as 4, a positive one as it
    // is.
    if (rc == 0) return text(View());
    return integer(rc < 0 ? 4 : rc);
}

// The text through the loaded translation table of that name: a byte table first, else a
// UTF-8 transliteration table. An empty text gives an empty value; a missing or unknown table
// gives no value, so that a script can tell a text left untranslated.
Result translate(const Args &a) {
    View s = a.textOr(0);
    View name = a.textOr(1);
    if (name.empty() || name.size() > 19) return none();
    std::string table(name);
    std::string source(s);
    char *out = nullptr;
    int length = 0;
    int rc = TRL_Buf(source.c_str(), &out, static_cast<int>(source.size()), &length,
                     table.c_str(), TRL_PLAIN);
    // The second kind of table is tried only if the first call gave no buffer and reported no
    // error.
    if (out == nullptr && rc == 0)
        rc = TRU_Buf(source.c_str(), &out, static_cast<int>(source.size()), &length,
                     table.c_str());
    if (out == nullptr) return none(); // unknown table, or memory short
    std::string result(out, static_cast<size_t>(length > 0 ? length : 0));
    MEM_Free(out);
    return text(std::move(result));
}

Result run(int token, const Args &a) {
    switch (token) {
    case TK_NL:
        return text(View("\n"));
    case TK_LTRIM:
        return trim(a, true);
    case TK_RTRIM:
        return trim(a, false);
    case TK_INITCAP:
    case TK_UPPER:
    case TK_LOWER: {
        View s = a.textOr(0);
        if (s.empty()) return none();
        return text(mapCase(s, token == TK_INITCAP ? 'I' : token == TK_UPPER ? 'U' : 'L'));
    }
    case TK_TRANSLATE:
        return translate(a);
    case TK_CONCAT:
        return concat(a);
    case TK_SUBSTR:
        return substr(a);
    case TK_LPAD:
        return pad(a, true);
    case TK_RPAD:
        return pad(a, false);
    case TK_REPLACE:
        return replace(a);
    case TK_INSTR:
        return instr(a);
    case TK_DELSTR:
        return delstr(a);
    case TK_LEFT:
        return leftRight(a, true);
    case TK_RIGHT:
        return leftRight(a, false);
    case TK_INDIC: // read from the record by the executor; here it has nothing to read
        return none();
    case TK_BEGSTR:
        return edge(a, true);
    case TK_ENDSTR:
        return edge(a, false);
    case TK_ADD:
    case TK_SUB:
    case TK_MUL:
    case TK_DIV:
        return arithmetic(a, token);
    case TK_DATE:
    case TK_TIME:
        return date(a);
    case TK_CHKFLD:
        return chkfld(a);
    // Each entry of kBuiltins has a case above; a new entry without one would end here and give an
    // empty text.
    default:
        return text(View());
    }
}

} // namespace

// Returns 1 when the function has no value, 0 when it has one, and a negative code when storing it
// failed. An unknown token also returns 0 and leaves the result untouched, as does an empty text.
int SCR_BiFunction(int token, ListNode *args, ScriptValue *result) {
    if (SCR_Builtin(token) == nullptr) return 0;
    Args a;
    for (ListNode *n = args; n; n = n->next)
        a.v.push_back(static_cast<const ScriptValue *>(n->data));
    Result r = run(token, a);
    if (r.kind == Result::NONE) return 1;
    int rc = 0;
    if (r.kind == Result::INT)
        rc = SCR_IntToBuf(result, r.number);
    else if (!r.text.empty())
        rc = SCR_AddToBuf(result, r.text.data(), static_cast<int32_t>(r.text.size()));
    return rc < 0 ? rc : 0;
}
