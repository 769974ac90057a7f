// RPN to find text: a walk of the query tree that appends to one growing text, and the rules
// of the attribute combinations for terms and scan terms.
#include "programs/z3950/rpn_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "programs/z3950/database_profiles.h"
#include "programs/z3950/z_log.h"
#include "server/foundation/str.h"

namespace {

// Stands for an attribute that was not sent. Accepted attribute values start at 1, so it never
// matches one of the values the combination rules ask for.
constexpr long long kAbsent = -1;

// Attribute types of a term.
enum AttributeType { kUse = 1, kRelation, kPosition, kStructure, kTruncation, kCompleteness };

// The fields u, r, p, s, t and c hold attribute types 1 to 6 in that order; readAttributes fills
// them through member pointers.
struct TermAttributes {
    long long u, r, p, s, t, c;
};

// One conversion: the text so far and the longest the caller takes.
struct Conversion {
    AssociationProfile *profile;
    std::string text;
    // Counts characters without the closing NUL: RPNC_Find passes size - 1, so a text of exactly
    // this length still fits.
    size_t limit;
    // Set by a term whose words must stand together and never cleared, so one such term marks the
    // whole query.
    bool adjacent = false;
};

bool oneOf(long long value, std::initializer_list<long long> values) {
    for (long long v : values)
        if (v == value) return true;
    return false;
}

// Appends to the find text; 11 once it is longer than the caller takes (this also bounds
// the depth of the walk: every nested boolean node writes its parenthesis first).
int RPNC_Append(Conversion &conversion, const std::string &part) {
    // Running out of memory is reported like a text that is too long. Allocation failures
    // elsewhere in the walk are caught in RPNC_Find, with the same code.
    try {
        conversion.text += part;
    } catch (const std::bad_alloc &) {
        return 11;
    }
    // The check comes after the append, so the text may exceed the limit by this one part. Each
    // caller returns on a nonzero code, which stops the walk there.
    return conversion.text.size() > conversion.limit ? 11 : 0;
}

// The value of the first numeric attribute of the type, or kAbsent.
long long RPNC_GetAttribute(const Z_AttributeList *list, int type) {
    if (list == nullptr || list->attributes == nullptr) return kAbsent;
    for (int i = 0; i < list->num_attributes; ++i) {
        const Z_AttributeElement *a = list->attributes[i];
        if (a == nullptr || a->attributeType == nullptr || *a->attributeType != type) continue;
        // A complex value is passed over and the search goes on, so a type sent only in complex
        // form counts as absent.
        if (a->which == Z_AttributeValue_numeric && a->value.numeric != nullptr)
            return *a->value.numeric;
    }
    return kAbsent;
}

void RPNC_LogAttributes(const Z_AttributeList *list) {
    if (list == nullptr || list->attributes == nullptr) return;
    for (int i = 0; i < list->num_attributes; ++i) {
        const Z_AttributeElement *a = list->attributes[i];
        if (a == nullptr || a->attributeType == nullptr) continue;
        if (a->which == Z_AttributeValue_numeric && a->value.numeric != nullptr)
            ZLOG_Put(ZLOG_DEBUG, "type=%lld value=%lld", static_cast<long long>(*a->attributeType),
                     static_cast<long long>(*a->value.numeric));
        else
            ZLOG_Put(ZLOG_DEBUG, "type=%lld value=complex",
                     static_cast<long long>(*a->attributeType));
    }
}

// Logs and reads the six attributes; an attribute below 1 gives its type's code.
int readAttributes(const Z_AttributeList *list, TermAttributes *out) {
    RPNC_LogAttributes(list);
    // The order of the table decides which code is returned when several attributes are bad:
    // relation 0 together with structure 0 gives 117, not 118.
    static const struct {
        int type;
        int code;
        long long TermAttributes::*field;
    } kTypes[] = {{kUse, 114, &TermAttributes::u},        {kRelation, 117, &TermAttributes::r},
                  {kPosition, 119, &TermAttributes::p},   {kStructure, 118, &TermAttributes::s},
                  {kTruncation, 120, &TermAttributes::t}, {kCompleteness, 122, &TermAttributes::c}};
    for (const auto &type : kTypes) {
        long long value = RPNC_GetAttribute(list, type.type);
        if (value != kAbsent && value < 1) return type.code;
        out->*type.field = value;
    }
    return 0;
}

// The term's text (up to a NUL byte) and its words: 229 for a term that is not general, 11
// for one longer than the converter takes, 100 for one without words.
int termWords(const Z_Term *term, std::string *text, std::vector<std::string> *words) {
    if (term == nullptr || term->which != Z_Term_general || term->u.general == nullptr) return 229;
    const Odr_oct *octets = term->u.general;
    if (octets->len > RPNC_MAX_TERM) return 11;
    // A negative length or a missing buffer becomes an empty term, which has no words and ends in
    // 100.
    size_t length =
        octets->len > 0 && octets->buf != nullptr ? static_cast<size_t>(octets->len) : 0;
    // strnlen stays within the given length, so the buffer needs no NUL of its own. Five octets
    // "ab", NUL, "cd" give "ab".
    text->assign(octets->buf != nullptr ? octets->buf : "",
                 strnlen(octets->buf != nullptr ? octets->buf : "", length));
    *words = RPNC_SplitWords(*text);
    return words->empty() ? 100 : 0;
}

// Would Server's find syntax read the word as syntax rather than as a value?
bool isSyntaxWord(const std::string &word) {
    if (word.find_first_of("()\"=<>") != std::string::npos) return true;
    for (const char *op : {"AND", "OR", "NOT"})
        if (STR_CmpNoCase(word.c_str(), op) == 0) return true;
    return false;
}

// Wraps the word in double quotes and doubles each one inside it: a"b becomes "a""b".
std::string quoted(const std::string &word) {
    std::string out = "\"";
    for (char ch : word) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + '"';
}

// A number read as Server's date values are: blanks, a sign, digits; kAbsent without digits.
long long readNumber(const char **cursor) {
    char *end = nullptr;
    errno = 0;
    long long value = std::strtoll(*cursor, &end, 10);
    if (end == *cursor) return kAbsent;
    *cursor = end;
    return errno == ERANGE ? kAbsent - 1 : value;
}

// The year compared by relation r: " >= 1990".
int dateOfPublication(const std::string &joined, long long r, std::string *value) {
    const char *cursor = joined.c_str();
    long long year = readNumber(&cursor);
    if (year < 1 || year > 3000) return 115;
    static const char *const kRelations[] = {" < ", " <= ", " = ", " >= ", " > "};
    char number[16];
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(year));
    *value = std::string(kRelations[r - 1]) + number;
    return 0;
}

// A range of years "1990-2000": "1990 < 2000".
int rangeDateOfPublication(std::string joined, std::string *value) {
    if (joined.empty()) return 126;
    // Without this step strtoll would take the dash as a sign and read "1990-2000" as 1990 and
    // -2000.
    for (char &ch : joined)
        if (ch == '-') ch = ' ';
    const char *cursor = joined.c_str();
    long long from = readNumber(&cursor);
    long long to = readNumber(&cursor);
    // A missing second number reads as -1 and is refused here. The first year may be 0, the second
    // must be at least 1, and equal years pass.
    if (from < 0 || from > 3000 || to < 1 || to > 3000 || to < from) return 126;
    *value = std::to_string(from) + " < " + std::to_string(to);
    return 0;
}

// Says which date function replaces the joined words as the value of the term.
enum class DateKind { kNone, kYear, kRange };

// Turns one term into code=(value). The attributes are matched against the listed combinations
// first, then against general rules that also fill in defaults; the result picks phrase or word
// lookup and how the words are joined. Nothing is appended until all checks have passed, so a
// refused term leaves the text as it was.
int RPNC_Term(Conversion &conversion, const Z_AttributesPlusTerm *apt) {
    TermAttributes a{};
    int rc = readAttributes(apt->attributes, &a);
    if (rc != 0) return rc;
    std::string term;
    std::vector<std::string> words;
    if ((rc = termWords(apt->term, &term, &words)) != 0) return rc;
    if (words.size() > 1 && a.s == 2) return 126;

    bool phrase = false, adjacent = false;
    DateKind date = DateKind::kNone;
    // Compares the five attributes besides u exactly. An absent one matches nothing here, so a
    // listed combination applies only when all six were sent.
    auto rest = [&a](long long r, long long p, long long s, long long t, long long c) {
        return a.r == r && a.p == p && a.s == s && a.t == t && a.c == c;
    };
    // The listed combinations must be tried before the general rules, which would refuse some of
    // their values, such as structure 101 or 4 and relation 104.
    if (a.u == 1003 && rest(3, 3, 101, 100, 1)) {
        adjacent = true;
    } else if (oneOf(a.u, {1003, 4, 21, 1016}) && (rest(3, 3, 2, 100, 1) || rest(3, 3, 2, 1, 1))) {
        // word mode
    } else if (oneOf(a.u, {1003, 4, 21}) && rest(3, 1, 1, 100, 3)) {
        phrase = true;
    } else if (oneOf(a.u, {1003, 4, 21}) && rest(3, 1, 1, 100, 1)) {
        return 123;
    } else if (oneOf(a.u, {1003, 4, 21}) && rest(3, 1, 1, 1, 1)) {
        phrase = true;
    } else if (a.u == 1007 && rest(3, 1, 1, 100, 1)) {
        // word mode; refused below with every such combination
    } else if (a.u == 31 && a.r >= 1 && a.r <= 5 && a.p == 1 && a.s == 4 && a.t == 100 &&
               a.c == 1) {
        date = DateKind::kYear;
    } else if (a.u == 31 && rest(104, 3, 4, 100, 1)) {
        date = DateKind::kRange;
    } else {
        // General rules: absent attributes are allowed, and the first unsuitable one decides the
        // code.
        if (a.u == kAbsent) a.u = 1016;
        // Relations 1, 2, 4 and 5 are known but not usable here (123); other values besides 3 are
        // unknown (117).
        if (a.r != kAbsent && a.r != 3) return oneOf(a.r, {1, 2, 4, 5}) ? 123 : 117;
        if (a.p != kAbsent && a.p != 1 && a.p != 3) return 119;
        if (a.s != kAbsent && !oneOf(a.s, {1, 2, 6})) return 118;
        if (a.t != kAbsent && !oneOf(a.t, {1, 2, 100})) return 120;
        if (a.c != kAbsent && a.c != 1 && a.c != 3) return 122;
        phrase = a.p == 1 || a.c == 3;
        // Structure gets its default only after phrase is known. One word gives 2, several words
        // give 1 for a phrase and 6 otherwise. The checks and the joining below rely on a.s being
        // set.
        if (a.s == kAbsent) a.s = words.size() == 1 ? 2 : (phrase ? 1 : 6);
        if (a.s == 1) adjacent = true;
    }
    // A phrase can neither be split into words joined by AND nor be truncated on the left.
    if (phrase && (a.s == 6 || a.t == 2)) return 123;
    // Catches this combination for uses not listed above, 1007 and 1016 among them, and also when
    // the relation was left out.
    if (a.p == 1 && a.s == 1 && a.t == 100 && a.c == 1) return 123;

    std::string code =
        ZPROF_GetUseAspect(conversion.profile, phrase ? "Phrase" : "Word", static_cast<long>(a.u));
    if (code.empty()) return 123;

    // The words with their truncation marks, quoted where they must be, and joined. Server
    // reads a double quote only where a value begins: words joined by blanks are quoted as a
    // whole when one of them would be read as syntax.
    std::string raw, value;
    // With structure 6 every word is a value of its own: each gets the truncation mark and quotes,
    // and AND joins them. "art history" with truncation 1 gives "art*" AND "history*". Otherwise
    // only the last word, or for truncation 2 the first, gets the mark.
    bool every = a.s == 6, syntax = false;
    for (size_t i = 0; i < words.size(); ++i) {
        // Taken before the marks and quotes go into the word, since the date functions need the
        // plain numbers.
        raw += (i ? " " : "") + words[i];
        std::string &w = words[i];
        // Tested on the word as sent, before a mark or quotes are added.
        syntax = syntax || isSyntaxWord(w);
        if (a.t == 1 && (every || i + 1 == words.size())) w += '*';
        if (a.t == 2 && (every || i == 0)) w.insert(0, 1, '*');
        if (every) w = quoted(w);
        if (i > 0) value += every ? " AND " : " ";
        value += w;
        if (value.size() > static_cast<size_t>(RPNC_MAX_JOINED)) return 11;
    }
    // The quotes go around the marks too: "cats or dogs" with structure 1 and truncation 1 becomes
    // "cats or dogs*" in quotes. Quoting lengthens the value, so the length is checked again.
    if (!every && syntax) {
        value = quoted(value);
        if (value.size() > static_cast<size_t>(RPNC_MAX_JOINED)) return 11;
    }
    // A date is written from the numbers of the words as sent.
    if (date == DateKind::kYear && (rc = dateOfPublication(raw, a.r, &value)) != 0) return rc;
    if (date == DateKind::kRange && (rc = rangeDateOfPublication(raw, &value)) != 0) return rc;
    // Set only here, so a term that was refused never marks the query.
    if (adjacent) conversion.adjacent = true;
    return RPNC_Append(conversion, code + "=(" + value + ")");
}

// Writes the number the profile holds for the name, such as SET=3, and returns 30 when the lookup
// fails.
int RPNC_ResultSet(Conversion &conversion, const char *name) {
    long number = 0;
    if (ZPROF_GetSet(conversion.profile, name, &number, nullptr) != 0) return 30;
    return RPNC_Append(conversion, "SET=" + std::to_string(number));
}

int RPNC_Operand(Conversion &conversion, const Z_Operand *operand) {
    if (operand != nullptr && operand->which == Z_Operand_APT &&
        operand->u.attributesPlusTerm != nullptr)
        return RPNC_Term(conversion, operand->u.attributesPlusTerm);
    if (operand != nullptr && operand->which == Z_Operand_resultSetId &&
        operand->u.resultSetId != nullptr)
        return RPNC_ResultSet(conversion, operand->u.resultSetId);
    return 108;
}

// Declared ahead because RPNC_Structure and RPNC_Complex call each other. top is true only for the
// root, whose boolean expression is written without outer parentheses.
int RPNC_Structure(Conversion &conversion, const Z_RPNStructure *node, bool top);

// True only for a node that is itself a result set, not for a boolean node containing one.
bool isResultSet(const Z_RPNStructure *node) {
    return node != nullptr && node->which == Z_RPNStructure_simple && node->u.simple != nullptr &&
           node->u.simple->which == Z_Operand_resultSetId;
}

// Writes first operand, operator and second operand in that order. An operator other than the
// three below is refused with 108 before anything is written.
int RPNC_Complex(Conversion &conversion, const Z_Complex *node, bool top) {
    if (node->roperator == nullptr) return 108;
    const char *op = nullptr;
    switch (node->roperator->which) {
    case Z_Operator_and:
        op = " AND ";
        break;
    case Z_Operator_or:
        op = " OR ";
        break;
    case Z_Operator_and_not:
        op = " NOT ";
        break;
    default:
        return 108;
    }
    const Z_RPNStructure *first = node->s1, *second = node->s2;
    // A result set stands behind the term it is combined with.
    if (isResultSet(first) && node->roperator->which != Z_Operator_and_not)
        std::swap(first, second);
    int rc = 0;
    if (!top && (rc = RPNC_Append(conversion, "(")) != 0) return rc;
    if ((rc = RPNC_Structure(conversion, first, false)) != 0) return rc;
    if ((rc = RPNC_Append(conversion, op)) != 0) return rc;
    if ((rc = RPNC_Structure(conversion, second, false)) != 0) return rc;
    return top ? 0 : RPNC_Append(conversion, ")");
}

int RPNC_Structure(Conversion &conversion, const Z_RPNStructure *node, bool top) {
    if (node != nullptr && node->which == Z_RPNStructure_simple)
        return RPNC_Operand(conversion, node->u.simple);
    if (node != nullptr && node->which == Z_RPNStructure_complex && node->u.complex != nullptr)
        return RPNC_Complex(conversion, node->u.complex, top);
    return 108;
}

// Checks a scan start term and finds its index code. The words serve only the checks; term
// receives the text unsplit, with its blanks. Unlike in RPNC_Term, an absent use has no default
// and gives 123.
int RPNC_ScanTerm(AssociationProfile *profile, const Z_AttributesPlusTerm *start, std::string *term,
                  std::string *code) {
    if (start == nullptr) return 108;
    TermAttributes a{};
    int rc = readAttributes(start->attributes, &a);
    if (rc != 0) return rc;
    std::vector<std::string> words;
    if ((rc = termWords(start->term, term, &words)) != 0) return rc;
    if (words.size() > 1 && a.s == 2) return 126;

    // Compares use, position and structure only; for the combinations below, the other three
    // attributes do not affect the choice.
    auto fixed = [&a](long long u, long long p, long long s) {
        return a.u == u && a.p == p && a.s == s;
    };
    bool phrase;
    if (fixed(1003, 1, 1) || fixed(4, 1, 1) || fixed(21, 1, 1) || fixed(1002, 1, 1)) {
        phrase = true;
    } else if (fixed(1002, 3, 2) || fixed(4, 3, 2) || fixed(21, 3, 2)) {
        phrase = false;
    } else {
        if (a.u == kAbsent) return 123;
        if (a.r != kAbsent && a.r != 3) return 117;
        // Outside the fixed combinations any position that was sent is refused, even 1 or 3.
        if (a.p != kAbsent) return 119;
        if (a.s != kAbsent && a.s != 1 && a.s != 2) return 118;
        if (a.t != kAbsent) return 120;
        if (a.c != kAbsent && a.c != 1 && a.c != 3) return 122;
        // Completeness 3 asks for a phrase and structure 2 for a word, so they contradict each
        // other, as do completeness 1 and structure 1.
        if ((a.c == 3 && a.s == 2) || (a.c == 1 && a.s == 1)) return 123;
        // Completeness decides when it was sent, otherwise structure does. With neither, the
        // lookup is for a phrase: use 4 alone asks for "Phrase".
        phrase = a.c == kAbsent ? a.s != 2 : a.c == 3;
    }
    *code = ZPROF_GetUseAspect(profile, phrase ? "Phrase" : "Word", static_cast<long>(a.u));
    return code->empty() ? 123 : 0;
}

} // namespace

// Splits at blanks only, so a tab stays inside its word, and runs of blanks give no empty words.
// Reaching a limit is logged, not returned as an error: the caller gets the words collected so
// far.
std::vector<std::string> RPNC_SplitWords(const std::string &term) {
    std::vector<std::string> words;
    bool inWord = false;
    for (char ch : term) {
        if (ch == ' ') {
            inWord = false;
            continue;
        }
        // Checked only where a new word starts, so blanks after the last allowed word do no harm.
        if (!inWord && words.size() == static_cast<size_t>(RPNC_MAX_WORDS)) {
            ZLOG_Put(ZLOG_WARN, "String too long");
            break;
        }
        // Ends the whole split, not just this word: the rest of the word and all words after it
        // are dropped.
        if (inWord && words.back().size() == static_cast<size_t>(RPNC_MAX_WORD)) {
            ZLOG_Put(ZLOG_WARN, "String too long");
            break;
        }
        if (!inWord) words.emplace_back();
        inWord = true;
        words.back() += ch;
    }
    return words;
}

int RPNC_Find(AssociationProfile *profile, char *text, size_t size, char *adjacency,
              const char *database, const Z_RPNQuery *query) {
    // The outputs are set before anything can fail, so an error leaves an empty text and 'N'.
    if (size > 0) text[0] = '\0';
    *adjacency = 'N';
    // Selects the database in the profile before the walk, which looks up index codes and result
    // sets there.
    int rc = ZPROF_SetBase(profile, database);
    if (rc != 0) return rc;
    if (query == nullptr) return 108;
    Conversion conversion{profile, {}, size > 0 ? size - 1 : 0};
    try {
        rc = RPNC_Structure(conversion, query->RPNStructure, true);
    } catch (const std::bad_alloc &) {
        rc = 11;
    }
    if (rc != 0) return rc;
    // On success the text is at most size - 1 long, so it fits with its NUL. A size of 0 never
    // gets here, because every operand appends something and the limit is then 0.
    std::memcpy(text, conversion.text.data(), conversion.text.size());
    text[conversion.text.size()] = '\0';
    if (conversion.adjacent) *adjacency = 'Y';
    return 0;
}

// Like RPNC_Find, leaves its outputs empty on an error. Running out of memory during the
// conversion gives 31 here instead of 11.
int RPNC_Scan(AssociationProfile *profile, char *term, size_t size, char *code,
              const char *database, const Z_AttributesPlusTerm *start) {
    if (size > 0) term[0] = '\0';
    code[0] = '\0';
    int rc = ZPROF_SetBase(profile, database);
    if (rc != 0) return rc;
    std::string text, index;
    try {
        rc = RPNC_ScanTerm(profile, start, &text, &index);
    } catch (const std::bad_alloc &) {
        rc = 31;
    }
    if (rc != 0) return rc;
    STR_nCopy(code, index.c_str(), 6);
    if (size > 0) {
        // A term too long for the buffer is cut to size - 1 characters, where RPNC_Find would
        // return 11.
        size_t n = std::min(text.size(), size - 1);
        std::memcpy(term, text.data(), n);
        term[n] = '\0';
    }
    return 0;
}
