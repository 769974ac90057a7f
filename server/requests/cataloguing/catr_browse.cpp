// Catalogue browse requests: value of a browse entry (C0205), the libraries of the
// bibliographic and holdings files (C0207), the browse list of an index (C0208), and the two
// echoes C0210 and C0211.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/catrec.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/records/scan_lists.h"
#include "server/requests/cataloguing/catr.h"
#include "server/services/utl.h"

namespace {

// Answers catalogue browse requests from the current pool and file in COMM, which the workers read
// but do not change. Each worker fills reply fields inside the request structure it was given;
// index reading is left to the SCN_ functions, and application names are resolved through the
// pool's name table. An entry's text passes through CATR_CutLinkValue before it is answered.
constexpr size_t LINK_PREFIX = 15; // "$$L", nine digits, "$$" and the subfield code
constexpr size_t LINK_PART = 12;   // "$$L" and the nine digits

bool begins(const char *text, const char *word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

char poolLetter() {
    return COMM.current_pool != nullptr && COMM.current_pool->name != nullptr
               ? COMM.current_pool->name[0]
               : ' ';
}

// The first three characters of the file that application name stands for, or empty.
std::string fileOf(const char *name) {
    // No current pool and an unknown name both end as an empty string, which REQ_C0207 answers
    // with UTL_E_NO_FILE.
    const char *file = COMM.current_pool != nullptr ? GEN_ADName(COMM.current_pool->names, name)
                                                    : nullptr;
    return file != nullptr ? std::string(file).substr(0, 3) : std::string();
}

} // namespace

int REQ_C0205(C0205Message &m, char *) {
    const char *action = m.header.action;
    char subfield = 'a';
    // "TARGET:b" selects subfield b; any other action, or a character outside a to z, keeps
    // subfield a.
    if (begins(action, "TARGET:") && action[7] >= 'a' && action[7] <= 'z') subfield = action[7];
    char code[8] = "";
    char value[sizeof m.reply_text] = "";
    SCN_Value(m.sequence, code, value, sizeof value, subfield);
    std::snprintf(m.reply_code, sizeof m.reply_code, "%.5s", code);
    std::snprintf(m.reply_text, sizeof m.reply_text, "%s", CATR_CutLinkValue(action, value));
    return 0;
}

// Returns a pointer into value, so the result lives only as long as that buffer.
// "$$L000000012$$aRome" gives "Rome" for JUMP and "$$aRome" for INDEX; a value of exactly 15
// characters stays whole under JUMP.
const char *CATR_CutLinkValue(const char *action, const char *value) {
    size_t n = std::strlen(value);
    bool link = begins(value, "$$L");
    if (begins(action, "JUMP") && link && n > LINK_PREFIX) return value + LINK_PREFIX;
    if (begins(action, "INDEX") && link && n > LINK_PART) return value + LINK_PART;
    return value;
}

int REQ_C0207(C0207Message &m, char *) {
    std::string bib = fileOf("BIBLS");
    if (bib.empty()) return UTL_E_NO_FILE;
    char pool = poolLetter();
    std::snprintf(m.bib_library, sizeof m.bib_library, "%c-%s", pool, bib.c_str());
    std::snprintf(m.hol_library, sizeof m.hol_library, "%c-", pool);
    std::strcpy(m.select_current, "N");
    const char *library = m.header.library;
    // The file code starts at the third character, as in "A-TIT", so shorter names are ruled out
    // before library + 2 is read. Outside the bibliographic library the holdings name is emptied
    // and the request still succeeds.
    if (std::strlen(library) < 3 || std::strncmp(library + 2, bib.c_str(), 3) != 0) {
        m.hol_library[0] = 0;
        return 0;
    }
    std::string hol = fileOf("HOLDG");
    if (hol.empty()) return UTL_E_NO_FILE;
    std::snprintf(m.hol_library, sizeof m.hol_library, "%c-%s", pool, hol.c_str());
    return 0;
}

int REQ_C0208(C0208Message &m, char *) {
    int32_t lines = m.lines_before + m.lines_after;
    int32_t start = static_cast<int32_t>(std::strtol(m.start_entry, nullptr, 10));
    int32_t before = m.lines_before, next = 0;
    m.first_entry[0] = 0;
    m.last_entry[0] = 0;
    m.no_lines = 0;
    // A null text makes the numeric start entry the only starting point; an empty scan text under
    // TEXT is replaced by "0".
    const char *text = nullptr;
    if (begins(m.header.action, "TEXT")) text = m.scan_text[0] != 0 ? m.scan_text : "0";
    char code[4];
    std::snprintf(code, sizeof code, "%.3s", m.scan_index);
    // An index given as "ABC:x" yields code "ABC" and option x; without the colon and a fifth
    // character the option is 0.
    char option = std::strlen(m.scan_index) > 4 && m.scan_index[3] == ':' ? m.scan_index[4] : 0;
    int rc = SCN_ListCat(COMM.current_file, code, text, start, &before, &next, "PC_CAT_SCAN",
                         &m.scan_lines, &lines, option);
    if (rc < 0) return rc;
    // lines went in as the number wanted and comes back as the number written, header line
    // included.
    if (lines == 1) return CATR_NOTHING_FOUND;
    // Zero leaves the field empty, as cleared above; 123 becomes "000000123".
    if (before != 0) std::snprintf(m.first_entry, sizeof m.first_entry, "%09ld", static_cast<long>(before));
    if (next != 0) std::snprintf(m.last_entry, sizeof m.last_entry, "%09ld", static_cast<long>(next));
    m.no_lines = lines;
    return 0;
}

int REQ_C0210(C0210Message &m, char *) {
    m.acc_sequences[0] = m.acc_sequence;
    for (int i = 1; i < 100; ++i)
        m.acc_sequences[i] = 0;
    return 0;
}

int REQ_C0211(C0211Message &, char *) { return 0; }
