// Lectern's screen builders: code lists of [SearchTerms], option lines, the libraries of
// [Libraries], the search form pages and the text helpers of the result pages.
#include "programs/web/catalogue/scr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/pac.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "pac_screen";

// Returns the code it reports, so that callers can leave with a single statement.
int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

std::string number(int n) { return std::to_string(n); }

} // namespace

// ---- Text helpers ----

std::string SCR_Html(const std::string &text) { return WWW_Escape(text, WWW_HTML_TEXT); }

std::string SCR_Url(const std::string &text, int mode) {
    DataBuffer in{}, out{};
    // The input goes through a DataBuffer of its own. The result is copied into a string before
    // both buffers are freed.
    MEM_DataMove(&in, static_cast<uint32_t>(text.size()), text.data());
    WWW_EncodeUrl(&in, &out, mode);
    // out.length may count trailing null bytes; they are stripped below, as they would otherwise
    // end up inside the address built from the result.
    std::string result(out.data != nullptr ? out.data : "", out.length);
    MEM_DataFree(&in);
    MEM_DataFree(&out);
    while (!result.empty() && result.back() == 0) result.pop_back();
    return result;
}

namespace {

// The conversion at format[at] ('%' there): its length and width; 0 length for "%%".
size_t conversion(const std::string &format, size_t at, int *width, bool *percent) {
    // For "%-20s" the width becomes -20 and the length 5. The length is at least 1, even for a "%"
    // at the end of the format, so the loops of SCR_Fill and SCR_Conversions always move on.
    size_t p = at + 1;
    *percent = p < format.size() && format[p] == '%';
    if (*percent) return 2;
    *width = 0;
    bool left = false;
    if (p < format.size() && format[p] == '-') {
        left = true;
        ++p;
    }
    while (p < format.size() && std::isdigit(static_cast<unsigned char>(format[p])))
        *width = *width * 10 + (format[p++] - '0');
    // A precision is skipped without effect: "%.3s" writes its value uncut.
    if (p < format.size() && format[p] == '.')
        for (++p; p < format.size() && std::isdigit(static_cast<unsigned char>(format[p]));) ++p;
    while (p < format.size() && (format[p] == 'l' || format[p] == 'h')) ++p;
    if (p < format.size()) ++p; // the conversion letter
    if (left) *width = -*width;
    return p - at;
}

} // namespace

// Values are inserted as text whatever the conversion letter, and are not scanned again, so a "%"
// inside a value stays as it is.
std::string SCR_Fill(const std::string &format, const std::vector<std::string> &values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        int width = 0;
        bool percent = false;
        size_t n = conversion(format, i, &width, &percent);
        i += n;
        if (percent) {
            out += '%';
            continue;
        }
        std::string v = next < values.size() ? values[next] : "";
        ++next;
        size_t w = static_cast<size_t>(width < 0 ? -width : width);
        // "%5s" with "42" gives three blanks and 42, "%-5s" gives 42 and three blanks. "%05ld"
        // also pads with blanks, since the 0 is read as part of the width. A value longer than the
        // width is written whole.
        if (v.size() < w) {
            if (width > 0) v.insert(0, w - v.size(), ' ');
            else v.append(w - v.size(), ' ');
        }
        out += v;
    }
    return out;
}

// Steps through the format with the same conversion() as SCR_Fill, so the count is the number of
// values SCR_Fill would take: 2 for "%s of %d%%".
int SCR_Conversions(const std::string &format) {
    int count = 0;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        int width = 0;
        bool percent = false;
        i += conversion(format, i, &width, &percent);
        if (!percent) ++count;
    }
    return count;
}

// Returns a copy, so the text stays usable after the slot is overwritten.
std::string SCR_Slot(int slot) {
    const char *t = WWW_GetContent(slot);
    return t != nullptr ? t : "";
}

int SCR_BaseAllowed(const char *base) {
    // An empty name is refused first; it would otherwise equal an empty Library setting.
    if (base == nullptr || base[0] == 0) return 0;
    if (SCR_IsBibLibrary(base) != 0) return 1;
    return strcasecmp(base, PAR_GetString(PAR_MAINSET, "Common", "Library")) == 0 ? 1 : 0;
}

// ---- Code lists ----

std::vector<std::string> SCR_CodeList(const char *value) {
    std::vector<std::string> codes;
    if (value == nullptr) return codes;
    std::string code;
    for (const char *p = value; *p != 0; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // Skipped characters do not end a code: "AB CDE" gives ABC, and the leftover DE is
        // dropped.
        bool taken = std::isupper(c) || c == ':' || (std::isdigit(c) && !code.empty());
        if (!taken) continue;
        code += static_cast<char>(c);
        // In "TIT,AUT:ABC", TIT ends at three characters because a comma follows. AUT is followed
        // by a colon, so it grows on to the seven characters AUT:ABC. Looking at p[1] stays within
        // the string, as *p is not the terminator.
        if ((code.size() == 3 && p[1] != ':') || code.size() == 7) {
            codes.push_back(code);
            code.clear();
        }
    }
    return codes;
}

std::vector<std::string> SCR_Codes(const char *key) { return SCR_CodeList(WWW_LibConfig("SearchTerms", key)); }

int SCR_IsBibLibrary(const char *code) {
    if (code == nullptr || code[0] == 0) return 0;
    ParamList keys;
    keys.section = "Libraries";
    int found = 0;
    if (PAR_GetList(PAR_MAINSET, &keys) == 0)
        for (const ParamEntry *e = keys.first; e != nullptr && found == 0; e = e->next)
            if (e->name != nullptr && strcasecmp(e->name, code) == 0) found = 1;
    // The list is released whether or not PAR_GetList succeeded.
    PAR_FreeList(&keys);
    return found;
}

// ---- Option lists ----

namespace {

std::string optionLine(const std::string &format, const std::string &value, bool selected,
                       const std::string &label) {
    // Value and label are escaped here, so callers pass plain text. The blank before SELECTED
    // belongs to the inserted value, so an unselected option gets nothing at all.
    return SCR_Fill(format, {SCR_Html(value), selected ? " SELECTED" : "", SCR_Html(label)}) + "\n";
}

} // namespace

int SCR_InsertAspects(const char *key, int slot) {
    std::vector<std::string> codes = SCR_Codes(key);
    // A search form without codes is treated as an error, and the slot keeps its text.
    if (codes.empty()) return fail("SCR_InsertAspects", __LINE__, WWW_ERR_NULL, key);
    std::string format = TXT_Get(231);
    if (format.empty()) return fail("SCR_AspectOption", __LINE__, PAC_ERR_TEXT, "231");
    // The slot is input and output: its text names the current code and must be read before the
    // option lines replace it.
    std::string current = SCR_Slot(slot);
    std::string lines;
    for (const std::string &code : codes) lines += optionLine(format, code, code == current, WWW_Longname(code.c_str()));
    return WWW_AddSubstContent(slot, lines.c_str());
}

int SCR_SelectBox(const DataBuffer *reply, int slot) {
    if (reply == nullptr || reply->data == nullptr || reply->length == 0) return 0;
    std::string format = TXT_Get(231);
    if (format.empty()) return fail("SCR_SelectBox", __LINE__, PAC_ERR_TEXT, "231");
    // Read before the rows, because each row writes its columns into slots.
    std::string current = SCR_Slot(slot);
    FRM_Numbering(100, 0);
    FrmLines rows(reply);
    const char *supplement = nullptr;
    int split = 0;
    std::string lines;
    // A non-zero split ends the list early, yet the lines gathered so far still go into the slot.
    while (rows.next(&supplement, &split) && split == 0) {
        std::string value = SCR_Slot(100);
        if (!value.empty() && value != "\n") lines += optionLine(format, value, value == current, value);
    }
    return WWW_AddSubstContent(slot, lines.c_str());
}

int SCR_Table2Options(const char *table, int slot) {
    if (table == nullptr || table[0] == 0) return 0;
    std::string format = TXT_Get(231);
    if (format.empty()) return fail("SCR_Table2Options", __LINE__, PAC_ERR_TEXT, "231");
    const DataBuffer *reply = nullptr;
    std::string command = std::string("GET_INFO WHAT=\"") + table + "\"";
    int rc = DBA_C9010(command.c_str(), &reply);
    if (rc != 0) return rc;
    std::string lines, key, value;
    // index starts at 0 and is carried from call to call by DBA_C9010_NextReply; the first
    // non-zero result ends the list. None of these options is preselected.
    for (int index = 0; DBA_C9010_NextReply(reply, key, value, &index) == 0;)
        lines += optionLine(format, key, false, value);
    return WWW_AddSubstContent(slot, lines.c_str());
}

int SCR_LibraryList(int text) {
    ParamList keys;
    keys.section = "Libraries";
    if (PAR_GetList(PAR_MAINSET, &keys) != 0 || keys.first == nullptr) {
        // Each way out of this function has to release the key list, the failures included.
        PAR_FreeList(&keys);
        return fail("SCR_LibraryList", __LINE__, WWW_ERR_NULL, "Libraries");
    }
    std::string format = TXT_Get(text);
    if (format.empty()) {
        PAR_FreeList(&keys);
        return fail("SCR_LibraryOption", __LINE__, PAC_ERR_TEXT, number(text).c_str());
    }
    std::string current = WWW_Library();
    std::string entries;
    for (const ParamEntry *e = keys.first; e != nullptr; e = e->next) {
        if (e->name == nullptr) continue;
        std::string code = e->name;
        std::string name = SCR_Html(WWW_Longname(code.c_str()));
        // A format with three places takes code, checked mark and name; one with fewer takes code
        // and name. Without this test a two-place format would show the mark where the name
        // belongs.
        if (FRM_CheckForm(format.c_str()) >= 3)
            entries += SCR_Fill(format, {SCR_Html(code), strcasecmp(code.c_str(), current.c_str()) == 0 ? "checked" : "", name});
        else
            entries += SCR_Fill(format, {SCR_Html(code), name});
    }
    PAR_FreeList(&keys);
    return WWW_AddSubstContent(2000, entries.c_str());
}

// ---- Form pages ----

int SCR_WriteCurrent() {
    std::string page = LOG_GetString("CURPAGE");
    if (page.empty()) page = "start";
    return WWW_FlushPage(page.c_str());
}

namespace {

// The sub-library options; a failure leaves the form without them.
void sublibraries() {
    // The error is cleared so that a missing table does not count against the form page that
    // follows.
    if (SCR_Table2Options("SUB-LIBRARY", 2001) != 0) ERR_Clear(nullptr);
}

} // namespace

int SCR_FindSimple() {
    int rc = SCR_InsertAspects("FIND", 1000);
    if (rc != 0) return rc;
    // Remembers the screen so that SCR_ScanTake can return to it with the chosen entry.
    LOG_PutString("QUERY_SCREEN", LOG_GetString("CURPAGE"));
    sublibraries();
    return SCR_WriteCurrent();
}

int SCR_MultiField() {
    LOG_PutString("QUERY_SCREEN", LOG_GetString("CURPAGE"));
    sublibraries();
    return SCR_WriteCurrent();
}

// Unlike the simple and multi-field forms, this one leaves QUERY_SCREEN alone, so SCR_ScanTake
// goes back to whichever of those was shown last.
int SCR_FindKomplex() {
    int rc = SCR_InsertAspects("FIND", 1000);
    if (rc != 0) return rc;
    sublibraries();
    return SCR_WriteCurrent();
}

int SCR_MultiServ() {
    int rc = SCR_InsertAspects("FIND", 1000);
    // Text 230 formats the libraries here, text 234 in SCR_BaseList; both lists end up in slot
    // 2000.
    if (rc == 0) rc = SCR_LibraryList(230);
    if (rc != 0) return rc;
    return SCR_WriteCurrent();
}

int SCR_BaseList() {
    int rc = SCR_LibraryList(234);
    if (rc != 0) return rc;
    sublibraries();
    return SCR_WriteCurrent();
}

int SCR_Scan() {
    int rc = SCR_InsertAspects("SCAN", 5000);
    if (rc != 0) return rc;
    return SCR_WriteCurrent();
}

int SCR_SysIdx() {
    // The FILE_TREE entry is dropped first, so it is gone even if building the options fails.
    LOG_DelFileEnt("FILE_TREE");
    int rc = SCR_InsertAspects("SYSIDX", 5000);
    if (rc != 0) return rc;
    return SCR_WriteCurrent();
}

int SCR_ShortRefine() {
    // The set has to be loaded before its number can be read from G_PAC.listSet.
    int rc = PAC_GetSet("FILE_BLST");
    if (rc != 0) return rc;
    WWW_AddContent(100, std::to_string(G_PAC.listSet.number).c_str());
    rc = SCR_InsertAspects("REFINE", 1000);
    if (rc != 0) return rc;
    return SCR_WriteCurrent();
}

int SCR_ScanTake() {
    const char *term = WWW_GetValByName("TERM");
    // SCAN_SRC names the slot that receives the term. Without a term n is 0 and nothing is filled
    // in, but the search screen is still shown.
    int n = term != nullptr && term[0] != 0 ? LOG_GetInt("SCAN_SRC") : 0;
    std::string screen = LOG_GetString("QUERY_SCREEN");
    // SCR_WriteCurrent picks its page from CURPAGE, so the remembered screen must be put back
    // before either form is built.
    if (!screen.empty()) LOG_PutString("CURPAGE", screen.c_str());
    if (screen.find("simple") != std::string::npos) {
        // The browsed index goes into slot 1000, where SCR_InsertAspects finds it and selects the
        // matching option.
        int rc = WWW_AddContent(1000, LOG_GetString("SCAN_CODE"));
        if (rc != 0) return rc;
        if (n > 0) WWW_AddContent(n, term);
        return SCR_FindSimple();
    }
    // The form's values are filled in first and the term after them, so that the term is the last
    // text put into slot n.
    LOG_FillForm(nullptr);
    if (n > 0) WWW_AddContent(n, term);
    return SCR_MultiField();
}
