// Lectern's searches: the find texts of the search forms, the requests, the presort and the
// no-hit messages.
#include "programs/web/catalogue/find.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/hist.h"
#include "programs/web/catalogue/list.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scr.h"
#include "programs/web/catalogue/sysix.h"
#include "server/foundation/charset.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"
#include "server/foundation/str.h"

namespace {

// Request pairs are turned into a query text, run through DBA_C1011Find, and the session is then
// set up for the result list. The form searches share a path: BASE goes into POOL, the F, V, C and
// O pairs become the text, SET= numbers are checked, and after the search the old selection is
// cleared before PAC_Present. The number of the set just found is read from G_PAC.listSet, so it
// must be used before the next search. SORT, WORDS, SCAN_SEQ and NEWRESULT describe the current
// result in the session and are reset along the way. Searches without hits end in a message, a
// scan list or a spelling suggestion.
constexpr const char *MODULE = "pac_find";

int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

std::string pair(const std::string &name) {
    const char *v = WWW_GetValByName(name.c_str());
    return v != nullptr ? v : "";
}

// Tells a pair sent empty from one not sent at all, which pair() cannot do.
bool present(const std::string &name) { return WWW_GetValByName(name.c_str()) != nullptr; }

// The number n of a pair named prefix + n (digits only, n not 0), else 0.
long numberAfter(const char *name, char prefix) {
    if (name == nullptr || name[0] != prefix || name[1] == 0) return 0;
    for (const char *p = name + 1; *p != 0; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    // Four digits at most keep the conversion far from overflow: "V12" gives 12, while "V12345",
    // "VX" and "V0" give 0.
    if (std::strlen(name + 1) > 4) return 0;
    return std::strtol(name + 1, nullptr, 10);
}

// BASE of the form: the search pool when it is a library of this catalogue.
int takeBase(const char *function) {
    const char *base = WWW_GetValByName("BASE");
    // Without BASE the pool of the session stays as it is, and that is no error.
    if (base == nullptr || base[0] == 0) return 0;
    if (SCR_BaseAllowed(base) == 0) return fail(function, __LINE__, WWW_ERR_NULL, "BASE");
    LOG_PutString("POOL", std::string(base).substr(0, 5).c_str());
    return 0;
}

// The limit counts bytes. Only the first 40 go into the error record, so an overlong query does
// not fill it.
int tooLong(const char *function, const std::string &text) {
    if (text.size() <= FIND_QUERY_MAX) return 0;
    return fail(function, __LINE__, FIND_ERR_TOOLONG, text.substr(0, 40).c_str());
}

int clearSelection() { return DBA_C9002(0, "CLEAR", nullptr); }

// Marks a fresh full search: no scan sequence, no full selection, and the full format back at its
// configured value, so nothing chosen for the previous result carries over.
void newFull() {
    LOG_PutInt("NEWRESULT", 1);
    LOG_PutLong("SCAN_SEQ", 0);
    LOG_PutInt("FULLSELECTION", 0);
    LOG_PutString("full_format", PAR_GetString(PAR_MAINSET, "Replace", "full_format"));
}

// The operator before field n: " AND ", or O<n-1> as " %3s " (AND, OR or NOT only).
int operatorBefore(long n, std::string &op) {
    op = " AND ";
    // The first field has nothing before it. For field 3 the pair asked is O2, and a missing or
    // empty one leaves " AND ".
    if (n <= 1) return 0;
    std::string name = "O" + std::to_string(n - 1);
    std::string value = pair(name);
    if (value.empty()) return 0;
    for (char &c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The value becomes part of the query text, so only these three words are let through, in
    // upper or lower case.
    if (value != "AND" && value != "OR" && value != "NOT")
        return fail("FIND_Operator", __LINE__, WWW_ERR_NULL, name.c_str());
    op = SCR_Fill(" %3s ", {value});
    return 0;
}

void keepValues() {
    char *name = nullptr, *value = nullptr;
    // The index holds the position between calls and is advanced by WWW_GetNextPair, so it must
    // start at 0 and not be touched in the loop.
    for (int index = 0; WWW_GetNextPair(&name, &value, &index) == 0;) {
        long n = numberAfter(name, 'V');
        if (n <= 0) continue;
        // An empty value is stored too; otherwise a field the user has cleared would come back
        // with its old content.
        LOG_PutString(("FILL_" + std::to_string(n)).c_str(), value != nullptr ? value : "");
    }
}

void keepWords() { LOG_PutString("WORDS", FIND_Words().c_str()); }

// The first S<n> pair, else 0.
long scanAsked() {
    char *name = nullptr, *value = nullptr;
    for (int index = 0; WWW_GetNextPair(&name, &value, &index) == 0;)
        if (name != nullptr && name[0] == 'S') return numberAfter(name, 'S');
    return 0;
}

int fields(int fix) {
    OPT_ReadComm(0);
    int rc = takeBase("FIND_Fields");
    if (rc != 0) return rc;
    // The values are kept before anything can end the request, so the form can be filled again
    // after a scan or a search without hits.
    keepValues();
    long scan = scanAsked();
    // A scan request wins over the search: no query is built and the old result stays.
    if (scan > 0) return FIND_ScanField(static_cast<int>(scan));
    std::string text;
    rc = FIND_BuildQuery(text);
    if (rc != 0) return rc;
    if ((rc = FIND_CheckSets(text)) != 0) return rc;
    std::string a1 = pair("A1");
    char mode = !a1.empty() && (a1[0] == 'Y' || a1[0] == 'y') ? 'Y' : 'N';
    // The order of the previous result no longer applies. FIND_PreSort stores a new key later if
    // it sorts.
    LOG_PutString("SORT", "");
    long hits = 0;
    rc = DBA_C1011Find(text.c_str(), mode, &hits);
    if (rc != 0) return rc;
    if ((rc = clearSelection()) != 0) return rc;
    if (hits > 0) {
        keepWords();
        newFull();
        if ((rc = FIND_PreSort(hits)) != 0) return rc;
        return PAC_Present();
    }
    // Here the two kinds of form part: the fixed form is shown again with the message, the other
    // one goes on to the scan or spelling help for field 1.
    if (fix != 0) {
        LOG_FillForm(nullptr);
        PAC_MsgOut(FIND_MSG_NOHITS);
        return 0;
    }
    return FIND_ScanField(1);
}

// The results of one complex row.
struct Row {
    bool searched = false;
    long hits = 0;
    // -1 stands for no set; a real number is stored only when the row had hits.
    long set = -1;
    char mode = 'N';
};

} // namespace

int FIND_TermListed(const char *key, const char *code) {
    if (code == nullptr || code[0] == 0) return 0;
    std::string value = WWW_LibConfig("SearchTerms", key);
    std::string current;
    // Runs one step past the end with a comma as the last character, so a code at the end of the
    // list is compared as well.
    for (size_t i = 0; i <= value.size(); ++i) {
        char c = i < value.size() ? value[i] : ',';
        if (c >= 'A' && c <= 'Z') current += c;
        // A code ends at its third letter or at a comma, and anything but a capital letter or
        // comma is skipped. "AUTTIT", "AUT,TIT" and "AUT TIT" therefore read alike, and "TI,AUT"
        // holds a code of two letters.
        if (current.size() == 3 || c == ',') {
            if (current == code) return 1;
            current.clear();
        }
    }
    return 0;
}

int FIND_BuildQuery(std::string &text) {
    text.clear();
    char *name = nullptr, *value = nullptr;
    for (int index = 0; WWW_GetNextPair(&name, &value, &index) == 0;) {
        // Terms follow the order of the pairs in the request, not their numbers. A field counts
        // only if both its code F<n> and its value V<n> are filled.
        long n = numberAfter(name, 'F');
        if (n <= 0 || value == nullptr || value[0] == 0) continue;
        std::string code = value;
        std::string v = pair("V" + std::to_string(n));
        if (v.empty()) continue;
        std::string term = pair("C" + std::to_string(n)) + code + "=" + v;
        // Trailing blanks go first so that the star joins the word: AUT with "Smith " gives
        // "AUT=Smith*" when AUT is listed under AUTOTRUNC. A star already typed is not doubled.
        term = STR_TrimEnd(term);
        if (FIND_TermListed("AUTOTRUNC", code.c_str()) != 0 && (term.empty() || term.back() != '*')) term += "*";
        term += pair("C" + std::to_string(n + 1));
        int rc = tooLong("FIND_FieldTerm", term);
        if (rc != 0) return rc;
        // An operator is used only between two terms. If field 1 is empty, O1 is ignored; if
        // fields 1 and 3 are filled and 2 is not, O2 joins them.
        if (!text.empty()) {
            std::string op;
            if ((rc = operatorBefore(n, op)) != 0) return rc;
            text += op;
        }
        text += term;
    }
    return tooLong("FIND_BuildQuery", text);
}

std::string FIND_Words() {
    std::string words;
    char *name = nullptr, *value = nullptr;
    for (int index = 0; WWW_GetNextPair(&name, &value, &index) == 0;) {
        if (name == nullptr || name[0] != 'V' || value == nullptr || value[0] == 0) continue;
        // A value with truncation or comparison signs gives no words at all, not even its plain
        // parts.
        if (std::strpbrk(value, "*?><=") != nullptr) continue;
        std::string word;
        for (const char *p = value;; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            // Bytes from 0x80 up count as letters, so a word with a multi-byte character is not
            // split.
            if (c != 0 && (std::isalnum(c) || c >= 0x80)) {
                word += static_cast<char>(c);
                continue;
            }
            // Words of one or two bytes are dropped: "War of the Worlds" gives "War,the,Worlds".
            // The loop also visits the terminator, which is what adds the last word.
            if (word.size() > 2) words += (words.empty() ? "" : ",") + word;
            word.clear();
            if (c == 0) break;
        }
    }
    return words;
}

int FIND_CheckSets(const std::string &text) {
    for (size_t at = 0; at + 4 <= text.size(); ++at) {
        // The search is blind to case and to word limits, so a "set=" inside a longer word is
        // checked too.
        if (strncasecmp(text.c_str() + at, "SET=", 4) != 0) continue;
        size_t p = at + 4;
        while (p < text.size() && text[p] == ' ') ++p;
        size_t digits = p;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        // No digits, or more than nine, give 0, and PAC_SetGiven then decides on that number. Nine
        // digits fit even a 32-bit long.
        long number = digits > p && digits - p <= 9 ? std::strtol(text.c_str() + p, nullptr, 10) : 0;
        if (!PAC_SetGiven(number))
            return fail("FIND_CheckSets", __LINE__, PAC_ERR_SET, text.substr(at, digits - at).c_str());
    }
    return 0;
}

int FIND_ScanField(int n) {
    std::string code = pair("F" + std::to_string(n));
    std::string value = pair("V" + std::to_string(n));
    // A field listed under SCAN opens the scan list, and SCAN_SRC remembers which field it came
    // from. For the others the form is filled again with the no-hit message.
    if (FIND_TermListed("SCAN", code.c_str()) != 0) {
        LOG_PutInt("SCAN_SRC", n);
        return PAC_ScanSupport(code.c_str(), value.c_str());
    }
    LOG_FillForm(nullptr);
    // The suggestion is only an extra: if it fails, its error is cleared and the user still gets
    // the no-hit message.
    if (FIND_Spelling(value.c_str()) != 0) ERR_Clear(nullptr);
    PAC_MsgOut(FIND_MSG_NOHITS);
    return 0;
}

int FIND_Spelling(const char *value) {
    if (value == nullptr || value[0] == 0) return 0;
    std::string format = TXT_Get(270);
    if (format.empty()) return fail("FIND_Spelling", __LINE__, PAC_ERR_TEXT, "270");
    std::string suggestion;
    int rc = DBA_C1011Spelling(value, &suggestion);
    if (rc != 0) return rc;
    if (suggestion.empty()) return 0;
    // The suggestion is used twice, once prepared for a link address and once for the visible
    // text, so text 270 must have its placeholders in that order.
    std::string line = SCR_Fill(format, {SCR_Url(suggestion, 0), SCR_Html(suggestion)});
    return WWW_AddSubstContent(101, line.c_str());
}

int FIND_PreSort(long hits) {
    long most = std::strtol(PAR_GetString(PAR_MAINSET, "Webapp", "MaxSort"), nullptr, 10);
    // One hit needs no order, and large results are left unsorted. A MaxSort that is not a number
    // reads as 0, which turns the presort off for every result.
    if (hits == 1 || most < hits || WWW_Library()[0] == 'Z') return 0;
    std::string key = PAR_GetString(PAR_MAINSET, "Options", "PRESORT");
    if (key.empty()) return 0;
    char *iso = UTF_StrDupIso(key.c_str());
    // The text is copied before the buffer is freed; if the conversion gives nothing, the key is
    // used as configured.
    std::string isoKey = iso != nullptr ? iso : key;
    if (iso != nullptr) MEM_Free(iso);
    std::string section = std::string("Sort") + WWW_Language(nullptr);
    // The key must also be listed in the sort section of the user's language; otherwise the result
    // stays unsorted, without error.
    if (PAR_GetString(PAR_MAINSET, section.c_str(), isoKey.c_str())[0] == 0) return 0;
    int rc = DBA_C1021(G_PAC.listSet.number, isoKey.c_str());
    // SORT is stored only after the sort succeeded, so it never names an order the set does not
    // have.
    if (rc == 0) LOG_PutString("SORT", isoKey.c_str());
    return rc;
}

int FIND_Simple() { return fields(0); }

int FIND_FixField() { return fields(1); }

int FIND_Expert() {
    LOG_PutString("SORT", "");
    const char *term = WWW_GetValByName("CCL_TERM");
    // Only a missing pair is refused here; an empty CCL_TERM goes on to the search.
    if (term == nullptr) return fail("FIND_Expert", __LINE__, WWW_ERR_NULL, "CCL_TERM");
    int rc = takeBase("FIND_Expert");
    if (rc != 0) return rc;
    std::string text = term;
    if ((rc = tooLong("FIND_Expert", text)) != 0) return rc;
    if ((rc = FIND_CheckSets(text)) != 0) return rc;
    long hits = 0;
    if ((rc = DBA_C1011Find(text.c_str(), 'N', &hits)) != 0) return rc;
    if ((rc = clearSelection()) != 0) return rc;
    // Words are not picked out of a free query, so those of an earlier search must not remain.
    LOG_PutString("WORDS", "");
    if (hits == 0) {
        PAC_MsgOut(FIND_MSG_NOHITS);
        return 0;
    }
    newFull();
    return PAC_Present();
}

namespace {

// The filter's and facet's end: the selection cleared on hits, -164 without.
int narrowed(long hits) {
    // Without hits only the message is put out and 0 returned; the selection and NEWRESULT stay as
    // they were.
    if (hits == 0) {
        PAC_MsgOut(FIND_MSG_NOFILTER);
        return 0;
    }
    int rc = clearSelection();
    if (rc != 0) return rc;
    LOG_PutInt("NEWRESULT", 1);
    LOG_PutLong("SCAN_SEQ", 0);
    return PAC_Present();
}

} // namespace

int FIND_Filter() {
    LOG_PutString("SORT", "");
    std::string field = pair("F1");
    if (field.empty()) return fail("FIND_Filter", __LINE__, WWW_ERR_NULL, "F1");
    std::string op = pair("OP");
    if (op.empty()) op = "=";
    std::string low = pair("V1");
    if (low.empty()) return fail("FIND_Filter", __LINE__, WWW_ERR_NULL, "V1");
    std::string text = field + op + low;
    std::string high = pair("V2");
    // The upper bound is added behind the lower one: F1 "PY", V1 "1990" and V2 "2000" with no OP
    // give "PY=1990 < 2000".
    if (!high.empty()) text += " < " + high;
    int rc = tooLong("FIND_Filter", text);
    if (rc != 0) return rc;
    long hits = 0;
    if ((rc = DBA_C1011Find(text.c_str(), 'F', &hits)) != 0) return rc;
    return narrowed(hits);
}

int FIND_Facet() {
    LOG_PutString("SORT", "");
    std::string query = pair("QUERY");
    // At least five characters are needed, so that query[3] exists and something follows the
    // colon.
    if (query.size() <= 4) return fail("FIND_Facet", __LINE__, WWW_ERR_NULL, "QUERY");
    int rc = tooLong("FIND_Facet", query);
    if (rc != 0) return rc;
    long hits = 0;
    if (query[3] == ':') {
        // The set of the displayed list must be fetched before its number goes into the text. With
        // set 12, "AUT:Smith" becomes "SET=12 AND AUT=Smith".
        if ((rc = PAC_GetSet("FILE_BLST")) != 0) return rc;
        std::string text = SCR_Fill("SET=%ld AND %s=%s",
                                    {std::to_string(G_PAC.listSet.number), query.substr(0, 3), query.substr(4)});
        // The completed text is longer than the query checked above, so its length is tested
        // again.
        if ((rc = tooLong("FIND_Facet", text)) != 0) return rc;
        if ((rc = FIND_CheckSets(text)) != 0) return rc;
        rc = DBA_C1011Find(text.c_str(), 'N', &hits);
    } else {
        if ((rc = FIND_CheckSets(query)) != 0) return rc;
        // Without a colon in fourth place the query runs as it came, in mode 'T'.
        rc = DBA_C1011Find(query.c_str(), 'T', &hits);
    }
    if (rc != 0) return rc;
    return narrowed(hits);
}

namespace {

constexpr int ROWS = 5;

std::string result221(long set, long hits) {
    // Without hits the set number is not looked at, so callers may pass -1 or an outdated one.
    if (hits <= 0) return "000000";
    return SCR_Fill(TXT_Get(221), {std::to_string(set), std::to_string(hits)});
}

} // namespace

int FIND_Komplex() {
    LOG_PutString("SORT", "");
    Row rows[ROWS];
    std::string codes[ROWS];
    for (int n = 1; n <= ROWS; ++n) {
        Row &row = rows[n - 1];
        std::string sn = std::to_string(n);
        std::string field = pair("F" + sn);
        if (field.empty()) continue;
        std::string value = pair("V" + sn);
        codes[n - 1] = field;
        // Code, value and adjacency flag go into the session here and are read back when the row
        // slots are filled.
        LOG_PutString(("KOMPLEX_F" + sn).c_str(), field.c_str());
        LOG_PutString(("KOMPLEX_V" + sn).c_str(), value.c_str());
        std::string term = SCR_Fill("%s=%s", {field, value});
        std::string bare = value;
        // The trimmed copy only decides about the star; the term itself is trimmed only when a
        // star is added.
        bare = STR_TrimEnd(bare);
        if (FIND_TermListed("AUTOTRUNC", field.c_str()) != 0 && (bare.empty() || bare.back() != '*')) {
            term = STR_TrimEnd(term);
            term += "*";
        }
        if (present("A" + sn)) {
            std::string a = pair("A" + sn);
            if (!a.empty() && (a[0] == 'Y' || a[0] == 'y')) row.mode = 'Y';
            LOG_PutString(("KOMPLEX_A" + sn).c_str(), a.c_str());
        } else {
            // An unticked box sends no pair, so the flag of an earlier search has to be emptied
            // here.
            LOG_PutString(("KOMPLEX_A" + sn).c_str(), "");
        }
        // A row with a code but no value keeps its code for the form but takes no part in the
        // search.
        if (value.empty()) continue;
        int rc = tooLong("FIND_KomplexTerm", term);
        if (rc == 0) rc = FIND_CheckSets(term);
        if (rc != 0) return rc;
        row.searched = true;
        rc = DBA_C1011Find(term.c_str(), row.mode, &row.hits);
        if (rc != 0) return rc;
        // Must be read at once, because the search for the next row replaces the number.
        row.set = row.hits > 0 ? G_PAC.listSet.number : -1;
    }
    // Row slots: the result (221), the code, the value and the adjacency flag.
    std::string format = TXT_Get(221);
    for (int n = 1; n <= ROWS; ++n) {
        const Row &row = rows[n - 1];
        if (!row.searched) continue;
        if (format.empty()) return fail("FIND_KomplexRow", __LINE__, PAC_ERR_TEXT, "221");
        // Each row owns a block of a thousand slots: row 3 has base 2000, with its code in 2100,
        // value in 2200, result in 2300 and flag in 2400.
        int base = 1000 * (n - 1);
        std::string sn = std::to_string(n);
        WWW_AddSubstContent(base + 300, result221(row.set, row.hits).c_str());
        for (auto [key, slot] : {std::pair<const char *, int>{"KOMPLEX_F", 100}, {"KOMPLEX_V", 200}, {"KOMPLEX_A", 400}}) {
            const char *v = LOG_GetString((key + sn).c_str());
            if (v[0] != 0) WWW_AddContent(base + slot, v);
        }
    }
    // The combination of the rows with hits; a searched row without hits empties it.
    std::string combination;
    bool empty = false;
    for (const Row &row : rows) {
        if (!row.searched) continue;
        // The rows are joined by AND, so a single searched row without hits already makes the
        // whole result empty. Sets 7 and 9 would give "SET=7 AND SET=9".
        if (row.hits <= 0) {
            empty = true;
            continue;
        }
        combination += (combination.empty() ? "" : " AND ") + SCR_Fill("SET=%ld", {std::to_string(row.set)});
    }
    if (empty) combination.clear();
    long total = 0;
    if (!combination.empty()) {
        int rc = tooLong("FIND_KomplexCombine", combination);
        // The set numbers were just created by this request, not typed, so FIND_CheckSets is not
        // asked again.
        if (rc == 0) rc = DBA_C1011Find(combination.c_str(), 'N', &total);
        if (rc != 0) return rc;
    }
    if (!format.empty()) WWW_AddSubstContent(5000, result221(G_PAC.listSet.number, total).c_str());
    else WWW_AddContent(5000, "000000");
    int rc = clearSelection();
    if (rc != 0) return rc;
    LOG_PutString("WORDS", "");
    LOG_PutLong("SCAN_SEQ", 0);
    LOG_PutInt("NEWRESULT", 1);
    // Runs over all rows, the unused ones too, so that each gets its list of search aspects.
    for (int n = 1; n <= ROWS && rc == 0; ++n) {
        int slot = 1000 * (n - 1) + 100;
        WWW_AddContent(slot, codes[n - 1].c_str());
        rc = SCR_InsertAspects("FIND", slot);
    }
    if (rc != 0) return rc;
    return SCR_WriteCurrent();
}

int FIND_MultiServ() {
    OPT_ReadComm(0);
    std::string text;
    int rc = FIND_BuildQuery(text);
    // The query is built and checked once, then run unchanged in each chosen library.
    if (rc == 0) rc = FIND_CheckSets(text);
    if (rc != 0) return rc;
    long total = 0;
    bool any = false;
    char *name = nullptr, *value = nullptr;
    for (int index = 0; WWW_GetNextPair(&name, &value, &index) == 0 && rc == 0;) {
        if (name == nullptr || std::strncmp(name, "BASE", 4) != 0 || value == nullptr || value[0] == 0) continue;
        any = true;
        if (SCR_BaseAllowed(value) == 0) {
            rc = fail("FIND_MultiServ", __LINE__, WWW_ERR_NULL, "BASE");
            break;
        }
        // POOL tells the search which library to use, so it is set anew before each one.
        LOG_PutString("POOL", std::string(value).substr(0, 5).c_str());
        long hits = 0;
        rc = DBA_C1011Find(text.c_str(), 'N', &hits);
        if (rc == 0) rc = clearSelection();
        if (rc == 0) total += hits;
    }
    if (!any) return fail("FIND_MultiServ", __LINE__, FIND_ERR_NOBASE, nullptr);
    // Emptied before the result code is looked at, so a failed search does not leave the session
    // tied to the last library.
    LOG_PutString("POOL", "");
    if (rc != 0) return rc;
    if (total > 0) {
        // The hits lie in several sets, one per library, so the search history is shown instead of
        // a single list.
        keepWords();
        return HIST_Display();
    }
    PAC_MsgOut(FIND_MSG_NOHITS);
    return 0;
}

int FIND_Linked() {
    std::string idn = pair("IDN");
    // A number of more than nine digits is turned into 0 and refused like a missing one.
    long record = idn.size() <= 9 ? std::strtol(idn.c_str(), nullptr, 10) : 0;
    if (record == 0) return fail("FIND_Linked", __LINE__, WWW_ERR_NULL, "IDN");
    std::string code = pair("ASP");
    if (code.empty()) return fail("FIND_Linked", __LINE__, WWW_ERR_NULL, "ASP");
    std::string base = pair("BASE");
    // A library of the catalogue, or a file its system index lists publish.
    if (!base.empty() && SCR_BaseAllowed(base.c_str()) == 0 && SYS_BaseAllowed(base.c_str()) == 0)
        return fail("FIND_Linked", __LINE__, WWW_ERR_NULL, "BASE");
    // Without BASE the record is taken from the library of the session.
    if (base.empty()) base = WWW_Library();
    int rc = DBA_C1009(base.c_str(), record, code.c_str());
    // The linked records must be found before their set can be loaded for display, and either
    // failure ends the request with the old NEWRESULT.
    if (rc == 0) rc = DBA_C1011Load(0);
    if (rc != 0) return rc;
    LOG_PutInt("NEWRESULT", 1);
    return PAC_Present();
}

int FIND_ScanSequence(long sequence) {
    LOG_PutString("SORT", "");
    int rc = DBA_C9009(sequence);
    if (rc != 0) return rc;
    LOG_PutInt("NEWRESULT", 1);
    LOG_PutString("WORDS", "");
    // The sequence is kept for the result reached from a scan list; the ordinary searches set it
    // back to 0.
    LOG_PutLong("SCAN_SEQ", sequence);
    return PAC_Present();
}

int FIND_ScanSeq() {
    std::string seq = pair("SEQ");
    // A missing or overlong SEQ becomes 0 and is passed on; the answer is then left to DBA_C9009.
    return FIND_ScanSequence(seq.size() <= 9 ? std::strtol(seq.c_str(), nullptr, 10) : 0);
}
