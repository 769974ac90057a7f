// Lectern's index browse: the browse pages, the proposed browse and the index head of the
// short list.
#include "programs/web/catalogue/scan.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/find.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/list.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scr.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "pac_scan";

// Reports the error and hands back the same code, so a caller can report and return in one
// statement.
int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

// The page sequences of the last reply and the texts of the buttons.
long nextSeq = 0, previousSeq = 0;
// The button callbacks take nothing but the text pointer, so the message numbers and sequences
// reach them through these variables. PAC_ScanExec sets 214 and 215, PAC_ScanSupport 254 and 255,
// each before the first call of buttons().
int previousText = 214, nextText = 215;

// With sequence 0 the text stays null and the result is 0: no button, but no error either.
// Otherwise the text is allocated with MEM_Alloc and not freed here.
int buttonText(int n, long sequence, char **text) {
    *text = nullptr;
    if (sequence == 0) return 0;
    std::string format = TXT_Get(n);
    if (format.empty()) return fail("PAC_ScanButtonText", __LINE__, PAC_ERR_TEXT, std::to_string(n).c_str());
    std::string filled = SCR_Fill(format, {std::to_string(sequence)});
    *text = static_cast<char *>(MEM_Alloc(filled.size() + 1));
    if (*text == nullptr) return fail("PAC_ScanButtonText", __LINE__, WWW_ERR_MEMORY, nullptr);
    std::memcpy(*text, filled.c_str(), filled.size() + 1);
    return 0;
}

int previousButton(char **text) { return buttonText(previousText, previousSeq, text); }
int nextButton(char **text) { return buttonText(nextText, nextSeq, text); }

// Runs twice for a page: before the opening template, and again after the rows, because
// PAC_ScanRows calls WWW_FreeContent after each row.
int buttons() {
    FRM_ButtonNumbering(900, 1000);
    return FRM_PageButtons(previousButton, nextButton);
}

// A missing value or one longer than nine characters counts as 0. Nine digits fit even a 32-bit
// long, so strtol cannot overflow.
long cgiNumber(const char *name) {
    const char *v = WWW_GetValByName(name);
    return v != nullptr && std::strlen(v) <= 9 ? std::strtol(v, nullptr, 10) : 0;
}

// Slot 100: "0000012" as 12, ">000500" as >500; anything else unchanged.
void hits() {
    std::string t = SCR_Slot(100);
    // A leading ">" is stepped over for the digit check and put back afterwards; a lone ">" is
    // left as it is.
    size_t at = !t.empty() && t[0] == '>' ? 1 : 0;
    if (at >= t.size()) return;
    for (size_t i = at; i < t.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return;
    WWW_AddContent(100, ((at != 0 ? ">" : "") + std::to_string(std::strtol(t.c_str() + at, nullptr, 10))).c_str());
}

// Slot 300: the link that takes the entry into the search form (text 256).
int termLink() {
    std::string t = SCR_Slot(200);
    // An entry of just a newline is a blank column and gets no link.
    if (t.empty() || t == "\n") return 0;
    std::string format = TXT_Get(256);
    if (format.empty()) return fail("PAC_ScanTermLink", __LINE__, PAC_ERR_TEXT, "256");
    return WWW_AddSubstContent(300, SCR_Fill(format, {SCR_Url(t, 0)}).c_str());
}

// An entry with records (flag "Y" of its supplement): the slot links to them (text 210 with the
// supplement's 9-digit number).
int directLink(const char *supplement, int slot) {
    std::string t = SCR_Slot(slot);
    std::string s = supplement != nullptr ? supplement : "";
    // The flag is at index 5 and the number at indexes 10 to 18, so a supplement shorter than 19
    // characters cannot hold both.
    if (t.empty() || t == "\n" || s.size() < 19 || s[5] != 'Y') return 0;
    std::string format = TXT_Get(210);
    if (format.empty()) return fail("PAC_ScanDirectLink", __LINE__, PAC_ERR_TEXT, "210");
    std::string number = s.substr(10, 9);
    for (char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    // The number has been checked to be digits, so only the entry's text needs escaping.
    return WWW_AddSubstContent(slot, SCR_Fill(format, {number, SCR_Html(t)}).c_str());
}

// The index code of the session kept when the reply names none (a page continued by sequence).
int browse(const char *code, const char *text, long sequence, long total, long before, const DataBuffer **reply) {
    // Held as a copy, because DBA_C1020 may change the session entry before it is compared.
    std::string saved = LOG_GetString("SCAN_CODE");
    int rc = DBA_C1020(code, text, sequence, total, before, reply, &nextSeq, &previousSeq);
    if (LOG_GetString("SCAN_CODE")[0] == 0 && !saved.empty()) LOG_PutString("SCAN_CODE", saved.c_str());
    return rc;
}

// The row template is loaded only after the opening part is written, and WWW_FreePages runs even
// when a step fails. The first failure skips the remaining output.
int page(const char *open, const char *row, const char *close, const DataBuffer *reply, const char *term) {
    int rc = WWW_FlushPage(open);
    if (rc == 0) rc = WWW_ReadPages(row);
    if (rc == 0) rc = PAC_ScanRows(reply, term);
    WWW_FreePages(nullptr);
    if (rc == 0) rc = buttons();
    if (rc == 0) rc = WWW_FlushPage(close);
    return rc;
}

} // namespace

int PAC_ScanRows(const DataBuffer *reply, const char *term) {
    // An empty reply writes no rows and is a success, so the page still gets its closing part.
    if (reply == nullptr || reply->data == nullptr || reply->length == 0) return 0;
    FRM_Numbering(100, 0);
    FrmLines lines(reply);
    const char *supplement = nullptr;
    int rc = 0;
    for (int i = 0; rc == 0; ++i) {
        if (term != nullptr && term[0] != 0 && i == 6) {
            // The typed term between the entries before and after it (escaped: it is the
            // user's own text).
            WWW_AddContent(100, "\n");
            WWW_AddSubstContent(200, ("<b>" + SCR_Html(term) + "</b>").c_str());
            rc = WWW_Output();
            WWW_FreeContent(nullptr);
            if (rc != 0) break;
        }
        if (!lines.next(&supplement, &rc)) break;
        if (rc != 0) break;
        if (i == 0) {
            WWW_FreeContent(nullptr); // the header line is not written
            continue;
        }
        hits();
        // termLink must come before directLink: it encodes the plain entry in slot 200, which
        // directLink replaces with link markup.
        rc = termLink();
        if (rc == 0) rc = directLink(supplement, 200);
        if (rc == 0) rc = WWW_Output();
        WWW_FreeContent(nullptr);
    }
    return rc;
}

int PAC_ScanExec(const char *code, const char *text, long sequence, int backwards) {
    // Cleared so that a page never shows buttons for the sequences of an earlier reply.
    nextSeq = previousSeq = 0;
    previousText = 214;
    nextText = 215;
    const DataBuffer *reply = nullptr;
    // Ten entries are requested either way; going backwards, 9 of them lie before the given
    // sequence, otherwise 1.
    int rc = browse(code, text, sequence, 10, backwards != 0 ? 9 : 1, &reply);
    if (rc != 0) return rc;
    std::string scanCode = LOG_GetString("SCAN_CODE");
    WWW_AddContent(800, WWW_Longname(scanCode.c_str()));
    if ((rc = buttons()) != 0) return rc;
    // SCR_InsertAspects reads slot 5000 to find the option to select and then overwrites it with
    // the option lines, so the code has to be there first.
    WWW_AddContent(5000, scanCode.c_str());
    if ((rc = SCR_InsertAspects("SCAN", 5000)) != 0) return rc;
    return page("scan-open", "scan-table-row", "scan-close", reply, nullptr);
}

int PAC_ScanSupport(const char *code, const char *term) {
    nextSeq = previousSeq = 0;
    previousText = 254;
    nextText = 255;
    // An empty code or a null term makes this a continued page, which is positioned by SEQ and
    // shows no term row.
    bool proposed = code != nullptr && code[0] != 0 && term != nullptr;
    long sequence = proposed ? 0 : cgiNumber("SEQ");
    long total = proposed ? 10 : 11;
    // The presence of SCAN_DIR alone selects the page before; its value is not read.
    long before = proposed ? 5 : (WWW_GetValByName("SCAN_DIR") != nullptr ? 10 : 1);
    const DataBuffer *reply = nullptr;
    int rc = browse(proposed ? code : nullptr, proposed ? term : nullptr, sequence, total, before, &reply);
    if (rc != 0) return rc;
    WWW_AddContent(800, WWW_Longname(LOG_GetString("SCAN_CODE")));
    if ((rc = buttons()) != 0) return rc;
    return page("scan-supp-open", "scan-supp-row", "scan-supp-close", reply, proposed ? term : nullptr);
}

int PAC_ScanListHead() {
    long sequence = LOG_GetLong("SCAN_SEQ");
    if (sequence == 0) return 0;
    const DataBuffer *reply = nullptr;
    int rc = browse(nullptr, nullptr, sequence, 3, 1, &reply);
    if (rc != 0) return rc;
    WWW_AddContent(1900, WWW_Longname(LOG_GetString("SCAN_CODE")));
    FrmLines lines(reply);
    const char *supplement = nullptr;
    for (int i = 0; rc == 0; ++i) {
        FRM_Numbering(10, 1080 + 100 * i);
        if (!lines.next(&supplement, &rc)) break;
        if (rc == 0 && i >= 1) {
            int slot = 1100 + 100 * i;
            // The entry's hit count as the browse shows it.
            std::string t = SCR_Slot(slot - 10);
            size_t at = !t.empty() && t[0] == '>' ? 1 : 0;
            bool digits = at < t.size();
            for (size_t k = at; k < t.size(); ++k) digits = digits && std::isdigit(static_cast<unsigned char>(t[k]));
            if (digits)
                WWW_AddContent(slot - 10, ((at != 0 ? ">" : "") + std::to_string(std::strtol(t.c_str() + at, nullptr, 10))).c_str());
            rc = directLink(supplement, slot);
        }
    }
    // Restores the numbering by hundreds, since the loop leaves it at the last line's slots.
    FRM_Numbering(100, 0);
    return rc;
}

int PAC_ScanStart() {
    const char *code = WWW_GetValByName("SCAN_CODE");
    const char *start = WWW_GetValByName("SCAN_START");
    // Missing fields become empty strings, because null code and text are what PAC_ScanContinue
    // passes to continue by sequence.
    return PAC_ScanExec(code != nullptr ? code : "", start != nullptr ? start : "", 0, 0);
}

int PAC_ScanContinue(long sequence, int backwards) { return PAC_ScanExec(nullptr, nullptr, sequence, backwards); }
int PAC_ScanNext() { return PAC_ScanContinue(cgiNumber("SEQ"), 0); }
int PAC_ScanPrevious() { return PAC_ScanContinue(cgiNumber("SEQ"), 1); }
int PAC_ScanSupp() { return PAC_ScanSupport(nullptr, nullptr); }
int PAC_FindScan() { return FIND_ScanSequence(cgiNumber("SEQ")); }
