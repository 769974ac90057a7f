// Lectern's full record: the full view of a set position and of a record number, its head,
// navigation, format tabs, marked words and line links.
#include "programs/web/catalogue/full.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/list.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scr.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"
#include "server/foundation/str.h"

namespace {

constexpr const char *MODULE = "pac_full";

// Records the error and hands its code back, so a caller can report and leave in one statement.
int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

std::string num(long n) { return std::to_string(n); }

std::string padded(long n, int width) {
    char b[32];
    // The width is a minimum: 42 at width 6 gives "000042", while a number with more digits is not
    // cut.
    std::snprintf(b, sizeof b, "%0*ld", width, n);
    return b;
}

// PAC_Full sets this before head and PAC_FullNavigation read it. PAC_DirectFull shows a record
// without a set position and leaves it alone.
long position = 0; // the position shown

// Only ASCII letters count. Digits, punctuation and the bytes of accented letters all act as a
// word border when PAC_FullMark looks at the neighbours of a hit.
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Selection view: the list positions of the selection in the order they were ticked (INFO;
// LIST would give record numbers).
std::vector<long> selection() {
    // A failed request and an empty selection both give an empty list. The ids are copied out
    // before the list is freed.
    std::vector<long> out;
    IdList found{};
    if (DBA_C9002(0, "INFO", &found) == 0)
        for (uint32_t i = 0; i < found.count; ++i) out.push_back(found.ids[i]);
    LST_Free(&found);
    return out;
}

// PAC_ViewSelected switches this view on in the session.
bool selectionView() { return LOG_GetInt("FULLSELECTION") != 0; }

int formatTabs() {
    // Format "002" makes slot 2 "current" and the other eight "active". A format that does not
    // start with a number writes no tabs, and one above 9 marks all nine "active".
    long n = std::strtol(LOG_GetString("full_format"), nullptr, 10);
    if (n == 0) return 0;
    for (int i = 1; i <= 9; ++i) WWW_AddContent(i, i == n ? "current" : "active");
    return 0;
}

int head() {
    long place = position, count = static_cast<long>(G_PAC.listSet.ids.count);
    if (selectionView()) {
        // In the selection view the place counts within the ticked records: with 4, 9 and 2
        // ticked, position 9 shows as 2 of 3, while slot 500 still gets the set position "000009".
        // A position that is not ticked shows as place 0.
        std::vector<long> s = selection();
        count = static_cast<long>(s.size());
        place = 0;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == position) place = static_cast<long>(i + 1);
    }
    WWW_AddContent(100, num(place).c_str());
    WWW_AddContent(200, num(count).c_str());
    WWW_AddContent(500, padded(position, 6).c_str());
    WWW_AddContent(600, padded(G_PAC.recordNumber, 9).c_str());
    formatTabs();
    return PAC_FullNavigation();
}

int buttonsOf(const std::vector<LinkQuery> &queries, const char *file) {
    std::vector<std::string> data;
    for (const LinkQuery &q : queries) data.push_back(q.text);
    return TARNEL_CreateButtons(data, file);
}

std::string format3(const char *format) {
    // The argument goes before the session's format, and the configured one comes last. PAC_Full
    // stores its argument in the session first and then passes null, so it reads the same value
    // back, cut to three characters.
    std::string f = format != nullptr && format[0] != 0 ? format : LOG_GetString("full_format");
    if (f.empty()) f = PAR_GetString(PAR_MAINSET, "Replace", "full_format");
    return f.substr(0, 3);
}

// The number of digits behind a keyword, or -1.
long digitsAt(const std::string &s, size_t at, size_t width) {
    // Too few characters and a character that is no digit both give -1, so callers test for 0 or
    // more and a number of 0 stays valid. "ACC_LINK000001234Y" at 8 with width 9 gives 1234.
    if (at + width > s.size()) return -1;
    for (size_t i = at; i < at + width; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    return std::strtol(s.substr(at, width).c_str(), nullptr, 10);
}

int rewrite(int slot, int text, const std::vector<std::string> &values) {
    std::string format = TXT_Get(text);
    // A missing message text is an error with the message number in the record, so the slot keeps
    // its content.
    if (format.empty()) return fail("PAC_FullLineLinks", __LINE__, PAC_ERR_TEXT, num(text).c_str());
    // The values are put into markup, so callers escape them beforehand with SCR_Html or SCR_Url.
    return WWW_AddSubstContent(slot, SCR_Fill(format, values).c_str());
}

// Upper and lower case are equal here, unlike in the search for ACC_LINK and LKR_LINK. A text
// shorter than the word does not match.
bool starts(const std::string &s, const char *word) { return strncasecmp(s.c_str(), word, std::strlen(word)) == 0; }

// Slot 200's text for a link: the marked words kept, the rest escaped.
std::string textOf200() {
    std::string t = SCR_Slot(200);
    // Text that PAC_FullRecord wrote raw already holds mark tags and escaped characters; escaping
    // it again would show the tags to the reader.
    return WWW_ContentTranslated(200) != 0 ? SCR_Html(t) : t;
}

} // namespace

// Marks are set as the control characters 1C and 1D, not as tags, so that PAC_FullMarkedHtml can
// still escape the text. Each word of the list runs over the result of the word before it. With
// "art", the text "Art of party" gets a mark around "Art" only.
std::string PAC_FullMark(const std::string &text, const std::string &words) {
    std::string current = text;
    size_t from = 0;
    while (from <= words.size()) {
        size_t comma = words.find(',', from);
        std::string word = words.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // After the last word this goes beyond the end of the list, which ends the loop; a comma
        // at the very end only adds an empty word.
        from = comma == std::string::npos ? words.size() + 1 : comma + 1;
        // An empty word would match at every place without moving on, and the loop below would not
        // end.
        if (word.empty()) continue;
        std::string marked;
        bool any = false;
        size_t at = 0;
        while (at < current.size()) {
            size_t hit = std::string::npos;
            for (size_t i = at; i + word.size() <= current.size(); ++i)
                if (strncasecmp(current.c_str() + i, word.c_str(), word.size()) == 0) {
                    hit = i;
                    break;
                }
            if (hit == std::string::npos) break;
            size_t end = hit + word.size();
            // Both neighbours must be no letters. The mark characters are no letters either, so a
            // word that is already marked still counts as whole in a later pass.
            bool whole = (hit == 0 || !letter(current[hit - 1])) && (end >= current.size() || !letter(current[end]));
            marked += current.substr(at, hit - at);
            if (whole) {
                // The hit is copied from the text and not from the word list, which keeps the
                // record's own spelling.
                marked += '\x1C' + current.substr(hit, word.size()) + '\x1D';
                any = true;
            } else {
                marked += current.substr(hit, word.size());
            }
            at = end;
        }
        // The rest behind the last hit is added here. Without a whole word the text stays exactly
        // as it was, and PAC_FullRecord compares the two to see whether anything was marked.
        if (any) current = marked + current.substr(at);
    }
    return current;
}

std::string PAC_FullMarkedHtml(const std::string &marked) {
    std::string out;
    // Escaping has to come first: tags put in earlier would be escaped too and show up as text.
    for (char c : SCR_Html(marked)) {
        if (c == '\x1C') out += "<mark>";
        else if (c == '\x1D') out += "</mark>";
        else out += c;
    }
    return out;
}

int PAC_FullNavigation() {
    // Positions start at 1, so 0 can stand for no neighbour.
    long previous = 0, next = 0;
    if (selectionView()) {
        std::vector<long> s = selection();
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == position) {
                // Neighbours follow the order of ticking: with 4, 9 and 2 ticked, position 9 has 4
                // before it and 2 after it.
                if (i > 0) previous = s[i - 1];
                if (i + 1 < s.size()) next = s[i + 1];
            }
    } else {
        if (position > 1) previous = position - 1;
        if (position < static_cast<long>(G_PAC.listSet.ids.count)) next = position + 1;
    }
    std::string set = num(G_PAC.listSet.number);
    // Messages 207 and 209 are filled with set number and target position; 206 and 208 take their
    // place unfilled at either end of the list.
    int n = previous != 0 ? 207 : 206;
    std::string format = TXT_Get(n);
    if (format.empty()) return fail("PAC_FullNavigation", __LINE__, PAC_ERR_TEXT, num(n).c_str());
    int rc = WWW_AddSubstContent(900, previous != 0 ? SCR_Fill(format, {set, num(previous)}).c_str() : format.c_str());
    if (rc != 0) return rc;
    n = next != 0 ? 209 : 208;
    format = TXT_Get(n);
    if (format.empty()) return fail("PAC_FullNavigation", __LINE__, PAC_ERR_TEXT, num(n).c_str());
    return WWW_AddSubstContent(1000, next != 0 ? SCR_Fill(format, {set, num(next)}).c_str() : format.c_str());
}

// Relies on the numbering of PAC_FullRecord: slot 100 holds the label and slot 200 the text.
// ACC_LINK and LKR_LINK are found anywhere in the supplement and may occur together, while the
// other keywords count only at its start. A supplement with none of them leaves the line as it is.
int PAC_FullLineLinks(const char *supplement) {
    std::string s = supplement != nullptr ? supplement : "";
    int rc = 0;
    bool converted = false;
    size_t acc = s.find("ACC_LINK");
    size_t lkr = s.find("LKR_LINK");
    if (acc != std::string::npos) {
        // Nine digits follow the 8-letter keyword, and the flag comes right behind them at offset
        // 17.
        long number = digitsAt(s, acc + 8, 9);
        char flag = acc + 17 < s.size() ? s[acc + 17] : ' ';
        std::string label = SCR_Slot(100);
        // A lone newline stands for an empty column, which gets no link.
        if (number >= 0 && !label.empty() && label != "\n") {
            rc = rewrite(100, 216, {padded(number, 9), SCR_Html(label)});
            std::string text = SCR_Slot(200);
            if (rc == 0 && flag == 'Y' && !text.empty() && text != "\n") {
                rc = rewrite(200, 217, {padded(number, 9), textOf200()});
                // Slot 200 now holds the finished link, so the LKR_LINK step must take it as it is
                // and not escape it once more.
                converted = true;
            }
        }
        if (rc != 0) return rc;
    }
    if (lkr != std::string::npos) {
        // The library takes five characters, padded with blanks, and the record number the nine
        // behind it: "LKR_LINKABC01000000042" gives "ABC01" and 42. The start is limited to the
        // text's length because substr throws beyond it.
        std::string library = STR_TrimEnd(s.substr(std::min(s.size(), lkr + 8), 5));
        long number = digitsAt(s, lkr + 13, 9);
        std::string text = SCR_Slot(200);
        if (number >= 0 && !text.empty() && text != "\n") {
            std::string shown = converted ? text : textOf200();
            bool ours = SCR_IsBibLibrary(library.c_str()) != 0;
            // A record of this catalogue's own pool that is no library of it (an item line of
            // a title) is no record of another library: its text stays as it is.
            std::string home = WWW_Library();
            // The first two characters decide: with "ABC01" as home, "ABC50" belongs to the same
            // pool, and if it is no library of the catalogue the text gets no link.
            if (!ours && home.size() >= 2 && library.compare(0, 2, home, 0, 2) == 0) return rc;
            int n = ours ? 218 : 245;
            rc = rewrite(200, n, {shown, SCR_Url(library, 0), padded(number, 9)});
        }
        return rc;
    }
    // A supplement with ACC_LINK is finished here, so the keywords below are not looked for in it.
    if (acc != std::string::npos) return 0;
    std::string library = WWW_Library();
    std::string record = padded(G_PAC.recordNumber, 9);
    if (starts(s, "SET_LINK")) {
        long number = digitsAt(s, 8, 9);
        // The base follows the keyword (8) and the set number (9), hence offset 17.
        std::string base = STR_TrimEnd(s.substr(std::min(s.size(), static_cast<size_t>(17)), 5));
        std::string text = SCR_Slot(200);
        if (number >= 0 && !text.empty() && text != "\n") return rewrite(200, 237, {textOf200(), num(number), SCR_Url(base, 0)});
        return 0;
    }
    // The numbers 13 here and 9 below are the lengths of the keywords, so the helpers get only
    // what follows them.
    if (starts(s, "EXTERNAL_LINK")) return PAC_ExternalLink(s.c_str() + 13);
    if (starts(s, "OPAC_LINK")) return PAC_OPACLink(s.c_str() + 9);
    if (starts(s, "GLOBAL_ITEM")) {
        std::string label = SCR_Slot(100);
        if (label.empty() || label == "\n") return 0;
        return rewrite(100, 223, {SCR_Url(library, 0), record, SCR_Html(label)});
    }
    if (starts(s, "SUB_LIB_ITEM")) {
        std::string label = SCR_Slot(100);
        if (label.empty() || label == "\n") return 0;
        std::string sub = STR_TrimEnd(s.substr(std::min(s.size(), static_cast<size_t>(12)), 5));
        // A blank sub-library gives the same link as GLOBAL_ITEM.
        if (sub.empty()) return rewrite(100, 223, {SCR_Url(library, 0), record, SCR_Html(label)});
        return rewrite(100, 253, {SCR_Url(library, 0), record, SCR_Url(sub, 0), SCR_Html(label)});
    }
    if (starts(s, "OPAC_EMPH")) {
        std::string text = SCR_Slot(200);
        if (text.empty() || text == "\n") return 0;
        return rewrite(200, 271, {textOf200()});
    }
    return 0;
}

int PAC_FullRecord(const DataBuffer *lines, const char *format, int mode, const std::function<int()> &firstLine) {
    if (lines == nullptr || lines->data == nullptr || lines->length == 0) return 0;
    std::string f = format != nullptr ? format : "";
    // The row template carries the format in its name and must be loaded before the loop, because
    // WWW_Output writes each row through it.
    std::string row = std::string(mode == 0 ? "full-table-row-" : "short-table-row-") + f;
    int rc = WWW_ReadPages(row.c_str());
    if (rc != 0) return rc;
    std::string words = LOG_GetString("WORDS");
    // Columns 1, 2 and 3 land in slots 100, 200 and 300, the numbers used by everything below and
    // by PAC_FullLineLinks.
    FRM_Numbering(100, 0);
    FrmLines rows(lines);
    const char *supplement = nullptr;
    for (int index = 0; rc == 0 && rows.next(&supplement, &rc); ++index) {
        // FrmLines gives true for a line whose split failed too, so the result is checked before
        // the row is used.
        if (rc != 0) break;
        if (index == 0) WWW_AddSubstContent(FRM_HEADER_SLOT, TXT_Get(11));
        std::string supp = supplement != nullptr ? supplement : "";
        // Format 002 joins two columns in slot 200: the first character of column 2, then column 3
        // in a table cell of its own. Words are not marked in this format.
        if (f == "002") {
            std::string third = SCR_Slot(300);
            if (!third.empty()) {
                std::string second = SCR_Slot(200);
                char first = second.empty() ? ' ' : second[0];
                rc = WWW_AddSubstContent(200, (SCR_Html(std::string(1, first)) + "</td><td width=\"93%\">" + SCR_Html(third)).c_str());
            }
        } else if (!words.empty() && !starts(supp, "EXTERNAL_LINK")) {
            std::string text = SCR_Slot(200);
            std::string marked = PAC_FullMark(text, words);
            // The slot is rewritten raw only when something was marked; otherwise it keeps its
            // unescaped text.
            if (!text.empty() && marked != text) rc = WWW_AddRawContent(200, PAC_FullMarkedHtml(marked).c_str());
        }
        // Links come after the marking so that the marked text ends up inside the link.
        if (rc == 0 && !supp.empty()) rc = PAC_FullLineLinks(supp.c_str());
        if (rc == 0 && index == 0 && firstLine) rc = firstLine();
        if (rc == 0) rc = WWW_Output();
        // Without this, a line with fewer columns would show values of the row before.
        WWW_FreeContent(nullptr);
    }
    // In any other mode the row template stays loaded when this returns.
    if (mode == 0) WWW_FreePages(nullptr);
    return rc;
}

int PAC_Full(long at, const char *format) {
    int rc = 0;
    // Only the selection view fetches its set here. Otherwise the caller must have filled
    // G_PAC.listSet already, as PAC_FullSet does.
    if (selectionView() && (rc = PAC_GetSet("FILE_SELC")) != 0) return rc;
    if (format != nullptr && format[0] != 0) LOG_PutString("full_format", format);
    if (at < 1) return fail("PAC_Full", __LINE__, PAC_ERR_FULLPOS, nullptr);
    // This has to be set before head runs, which takes the place and both neighbours from it.
    position = at;
    LOG_PutInt("CUR_POSITION", static_cast<int>(at));
    std::string f = format3(nullptr);
    LOG_PutString("full_format", f.c_str());
    const DataBuffer *lines = nullptr;
    std::vector<LinkQuery> queries;
    if ((rc = DBA_C9001_SetEntry(G_PAC.listSet.number, at, f.c_str(), &lines, &queries)) != 0) return rc;
    if ((rc = head()) != 0) return rc;
    if ((rc = buttonsOf(queries, nullptr)) != 0) return rc;
    // Head and buttons fill their slots first, because this page is the one that shows them.
    if ((rc = WWW_FlushPage(("full-open-" + f).c_str())) != 0) return rc;
    if ((rc = PAC_FullRecord(lines, f.c_str(), 0)) != 0) return rc;
    // The navigation is written a second time because PAC_FullRecord clears all slots after each
    // row, and the closing page needs it again.
    if ((rc = PAC_FullNavigation()) != 0) return rc;
    return WWW_FlushPage("full-close");
}

int PAC_DirectFull() {
    const char *base = WWW_GetValByName("BASE");
    std::string library;
    if (base != nullptr && base[0] != 0) {
        // Only a library of this catalogue: no page shows a record of another pool.
        if (SCR_BaseAllowed(base) == 0) return fail("PAC_DirectFull", __LINE__, WWW_ERR_NULL, "BASE");
        library = std::string(base).substr(0, 5);
        LOG_PutString("POOL", library.c_str());
    }
    const char *idn = WWW_GetValByName("IDN");
    // At most nine characters are read, so the largest number, 999999999, fits the 32-bit record
    // number. A longer, missing or non-numeric IDN becomes 0 and is refused.
    long number = idn != nullptr && std::strlen(idn) <= 9 ? std::strtol(idn, nullptr, 10) : 0;
    if (number < 1) return fail("PAC_DirectFull", __LINE__, PAC_ERR_FULLPOS, "IDN");
    // PAC_FullLineLinks puts this number into the item links of the record's lines.
    G_PAC.recordNumber = static_cast<int32_t>(number);
    const char *frm = WWW_GetValByName("FRM");
    // Without FRM the configured format applies, not the one remembered in the session as in
    // PAC_Full.
    std::string f = frm != nullptr && frm[0] != 0 ? std::string(frm).substr(0, 3) : std::string(PAR_GetString(PAR_MAINSET, "Replace", "full_format"));
    LOG_PutString("full_format", f.c_str());
    const DataBuffer *lines = nullptr;
    std::vector<LinkQuery> queries;
    int rc = DBA_C9001_Direct(&lines, &queries, nullptr);
    if (rc == 0) rc = buttonsOf(queries, nullptr);
    if (rc != 0) return rc;
    // Only the record number and the tabs are filled, since a record fetched by number has no
    // place in a list and no neighbours.
    WWW_AddContent(600, padded(number, 9).c_str());
    formatTabs();
    if ((rc = SCR_WriteCurrent()) != 0) return rc;
    if ((rc = PAC_FullRecord(lines, f.c_str(), 0)) != 0) return rc;
    return WWW_FlushPage("full-record-close");
}

int PAC_FullSet() {
    const char *n = WWW_GetValByName("NUM");
    // A missing or overlong NUM becomes 0, which PAC_Full refuses.
    long at = n != nullptr && std::strlen(n) <= 9 ? std::strtol(n, nullptr, 10) : 0;
    const char *frm = WWW_GetValByName("FRM");
    int rc = PAC_GetSet("FILE_BLST");
    if (rc != 0) return rc;
    // The shortened format lives until PAC_Full returns. Without FRM the null keeps the session's
    // format.
    return PAC_Full(at, frm != nullptr ? std::string(frm).substr(0, 3).c_str() : nullptr);
}

int PAC_ViewSelected() {
    int rc = PAC_CheckSelection(0);
    // Only 1 goes on to the record; any other result ends here and is passed to the caller.
    if (rc != 1) return rc;
    if ((rc = PAC_GetSet("FILE_BLST")) != 0) return rc;
    std::vector<long> s = selection();
    if (s.empty()) {
        PAC_MsgOut(PAC_MSG_NOTICKS);
        return 0;
    }
    // This must be set before PAC_Full, because the set it loads, the place shown and the
    // neighbours all depend on it.
    LOG_PutInt("FULLSELECTION", 1);
    if (s[0] < 1) return fail("PAC_ViewSelected", __LINE__, PAC_ERR_FULLPOS, nullptr);
    return PAC_Full(s[0], PAR_GetString(PAR_MAINSET, "Replace", "full_format"));
}
