// The system index lists and the full display of their entries.
#include "programs/web/catalogue/sysix.h"

#include <strings.h>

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
#include "programs/web/catalogue/tree.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "pac_sysix";
// One buffer for each digit that groupOf can return, 0 to 9.
constexpr int GROUPS = 10; // "$1000" ... "$1900"

int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Message n, or "" with -111 recorded.
bool need(int n, std::string &format, const char *function) {
    format = TXT_Get(n);
    if (!format.empty()) return true;
    fail(function, __LINE__, PAC_ERR_TEXT, std::to_string(n).c_str());
    return false;
}

// The library's own file code: characters 3 to 5 of the library code.
std::string ownFile() {
    std::string library = WWW_Library();
    // "ABCDE" gives "CDE"; a library code shorter than five characters gives an empty file code.
    return library.size() >= 5 ? library.substr(2, 3) : "";
}

// The base of the list's entries: the library's first two characters and SCAN_FILE.
std::string entryBase() {
    std::string library = WWW_Library();
    std::string file = LOG_GetString("SCAN_FILE");
    // With library "ABCDE", SCAN_FILE "XYZ" gives the base "ABXYZ"; without SCAN_FILE the base is
    // "ABCDE" itself.
    if (file.empty()) file = ownFile();
    return library.substr(0, 2) + file;
}

long pairNumber(const char *name) {
    const char *v = WWW_GetValByName(name);
    // A value longer than nine characters counts as missing. The limit keeps the numbers within 32
    // bits, to which they are cast later.
    return v != nullptr && std::strlen(v) <= 9 ? std::strtol(v, nullptr, 10) : 0;
}

std::string slotText(int slot) { return SCR_Slot(slot); }

// A text converted for HTML output (WWW_ConvOutput: escaped, "##" as line breaks); "" for none.
std::string converted(const std::string &text) {
    if (text.empty()) return "";
    // WWW_ConvOutput gets the address of the pointer and may put another block in its place, so it
    // works on an allocated copy.
    char *t = static_cast<char *>(MEM_Alloc(text.size() + 1));
    if (t == nullptr) return "";
    std::memcpy(t, text.c_str(), text.size() + 1);
    char *original = t;
    if (WWW_ConvOutput(&t) != 0) {
        MEM_Free(original);
        // If the conversion fails, the text goes through SCR_Html instead of being returned
        // unconverted.
        return SCR_Html(text);
    }
    std::string out = t;
    // When the conversion has replaced the block there are two to free; when it has not, the test
    // prevents freeing the same one twice.
    if (t != original) MEM_Free(t);
    MEM_Free(original);
    return out;
}

// The tree state file dropped with FILE_TREE (also when the file is gone already).
void dropTree() {
    std::string path = LOG_GetString("FILE_TREE");
    // Called even when the session holds no path, so the tree is forgotten in either case.
    TREE_Forget();
    if (path.empty()) return;
    // If the file cannot be deleted, the recorded error is cleared and the entry emptied by hand,
    // so later requests do not find the old path.
    if (LOG_DelFileEnt("FILE_TREE") != 0) {
        ERR_Clear(nullptr);
        LOG_PutString("FILE_TREE", "");
    }
}

// ---- The browse buttons ----

std::string previousTerm, nextTerm;
// These are shared at file level because the button callbacks receive nothing but the place for
// their text. browseList fills them before it has the buttons made.
long previousId = 0, nextId = 0;

int browseButton(int n, const std::string &term, long id, char **text) {
    *text = nullptr;
    // An empty term means there is nothing to browse to on that side: the text stays null and the
    // result is still 0.
    if (term.empty()) return 0;
    std::string format;
    if (!need(n, format, "SYS_BrowseButton")) return PAC_ERR_TEXT;
    // The term is encoded for the URL first and for HTML second, since it stands in a URL that in
    // turn stands in the page.
    std::string filled = SCR_Fill(format, {SCR_Html(LOG_GetString("SCAN_FILE")), SCR_Html(LOG_GetString("SCAN_CODE")),
                                           SCR_Html(SCR_Url(term, 0)), std::to_string(id)});
    *text = static_cast<char *>(MEM_Alloc(filled.size() + 1));
    if (*text == nullptr) return fail("SYS_BrowseButton", __LINE__, WWW_ERR_MEMORY, nullptr);
    std::memcpy(*text, filled.c_str(), filled.size() + 1);
    return 0;
}

int previousButton(char **text) { return browseButton(239, previousTerm, previousId, text); }
int nextButton(char **text) { return browseButton(238, nextTerm, nextId, text); }

// ---- Rows ----

bool rowLoaded = false; // the row template is loaded

// The reply's lines one by one (over a copy: an open node's request reuses the reply area).
struct Lines {
    std::string data;
    size_t at = 0;
    explicit Lines(const DataBuffer *list) {
        // A missing list leaves the data empty, so the first call of next reports the end.
        if (list != nullptr && list->data != nullptr) data.assign(list->data, list->length);
    }
    // Returns false at the end of the list. A line that could not be split still returns true with
    // its error in *rc, so callers have to test both. *had tells an absent supplement from an
    // empty one.
    bool next(std::string *supplement, bool *had, int *rc) {
        *rc = 0;
        *had = false;
        if (data.size() - at < 4) return false;
        int32_t entry = 0;
        // The four-digit length in front of each line counts itself: "0024" means 20 more bytes.
        // Characters other than digits are passed over, so "  24" reads the same.
        for (int i = 0; i < 4; ++i)
            if (data[at + i] >= '0' && data[at + i] <= '9') entry = entry * 10 + (data[at + i] - '0');
        // A length below 4 could not even cover its own digits and would make the remaining length
        // negative; it ends the list.
        if (entry < 4) return false;
        at += 4;
        const char *p = data.data() + at;
        int32_t left = static_cast<int32_t>(data.size() - at);
        const char *s = nullptr;
        *rc = FRM_SplitLine(&s, &left, &p, entry - 4);
        // The next line starts where FRM_SplitLine left the pointer, not at a position computed
        // here.
        at = static_cast<size_t>(p - data.data());
        *had = s != nullptr;
        *supplement = s != nullptr ? s : "";
        return true;
    }
};

int countLink(int slot, const std::string &base, long record, const char *kind) {
    const char *content = WWW_GetContent(slot);
    // A slot without content is left alone and one holding only a line break is emptied. A count
    // of 0 stays as plain text; a count such as "12" is replaced by a link with base, record and
    // kind.
    if (content == nullptr) return 0;
    std::string text = content;
    if (text == "\n") return WWW_AddRawContent(slot, "");
    if (std::strtol(text.c_str(), nullptr, 10) == 0) return 0;
    std::string format;
    if (!need(240, format, "SYS_CountLink")) return PAC_ERR_TEXT;
    return WWW_AddSubstContent(slot, SCR_Fill(format, {SCR_Url(base, 0), std::to_string(record), kind, SCR_Html(text)}).c_str());
}

int entryLink(int slot, const std::string &base, long record) {
    // The slot's own text becomes the label of its link, so it has to be read before the slot is
    // overwritten. Empty slots get no link.
    std::string text = slotText(slot);
    if (text.empty() || text == "\n") return 0;
    std::string format;
    if (!need(242, format, "SYS_EntryLink")) return PAC_ERR_TEXT;
    return WWW_AddSubstContent(slot, SCR_Fill(format, {SCR_Url(base, 0), std::to_string(record), converted(text)}).c_str());
}

// Slot 800: the tree cell; *open set for a node that is open.
int nodeLink(int level, long record, bool *open) {
    *open = false;
    // Slot 800 arrives holding a count and leaves holding the cell. A missing or zero count means
    // no node to open: at level 0 just a line break, below that the indentation through text 248.
    std::string count = slotText(800);
    std::string indent = SYS_Indent(level);
    std::string format;
    if (count.empty() || std::strtol(count.c_str(), nullptr, 10) == 0) {
        if (level == 0) return WWW_AddRawContent(800, "\n");
        if (!need(248, format, "SYS_NodeLink")) return PAC_ERR_TEXT;
        return WWW_AddSubstContent(800, SCR_Fill(format, {indent}).c_str());
    }
    // A negative state is an error, 1 means open, and anything else is shown closed.
    int state = TREE_CheckNode(level, static_cast<int32_t>(record));
    if (state < 0) {
        // An unreadable state file opens nothing: the row shows closed and the tree starts
        // afresh without the file.
        ERR_Clear(nullptr);
        dropTree();
        state = 0;
    }
    *open = state == 1;
    // Text 247 stands for an open node and 246 for a closed one. Both get the level and record;
    // below the top level they also get the word "sub".
    int n = *open ? 247 : 246;
    if (!need(n, format, "SYS_NodeLink")) return PAC_ERR_TEXT;
    return WWW_AddSubstContent(800, SCR_Fill(format, {indent, std::to_string(level), std::to_string(record),
                                                      level > 0 ? "sub" : ""})
                                        .c_str());
}

// Writes the list depth first: the rows below an open node follow directly after its own row,
// through a call of this function one level deeper. An error at any level stops the rows of all
// levels above it.
int listRows(const DataBuffer *list, int level) {
    Lines lines(list);
    std::string base = entryBase();
    int rc = 0;
    std::string supplement;
    bool had = false;
    for (int i = 0; rc == 0; ++i) {
        FRM_Numbering(100, 400);
        if (!lines.next(&supplement, &had, &rc)) break;
        if (rc != 0) break;
        // The first line of each list is its heading. Only level 0 shows it; further down its
        // contents are discarded, so a nested list continues the same table.
        if (i == 0) {
            if (level == 0) {
                rc = WWW_FlushPage("sysix-table-head");
                rowLoaded = false;
            }
            WWW_FreeContent(nullptr);
            continue;
        }
        // The template is read once and then shared by all levels: a nested call finds the flag
        // already set.
        if (!rowLoaded) {
            if ((rc = WWW_ReadPages("sysix-table-row")) != 0) break;
            rowLoaded = true;
        }
        bool open = false;
        // The supplement starts with the record number. A line without a supplement is output as
        // it came, with no links and no tree cell.
        long record = had ? std::strtol(supplement.c_str(), nullptr, 10) : 0;
        if (had) {
            rc = countLink(700, base, record, "TIT");
            if (rc == 0) rc = countLink(900, base, record, "TI1");
            if (rc == 0) rc = countLink(1000, base, record, "TI2");
            if (rc == 0) rc = countLink(1100, base, record, "TI3");
            if (rc == 0) rc = entryLink(500, base, record);
            if (rc == 0) rc = entryLink(600, base, record);
            if (rc == 0) rc = nodeLink(level, record, &open);
        }
        // The row must be out before the branch below it is listed, or the nested rows would come
        // first and use its slots.
        if (rc == 0) rc = WWW_Output();
        // Emptied after each row, so a shorter line does not show a column of the line before.
        WWW_FreeContent(nullptr);
        // Only an open node with a record number costs a further request for its entries.
        if (rc == 0 && open && record > 0) {
            const DataBuffer *below = nullptr;
            int more = 0;
            rc = DBA_C9005(record, 0, &more, &below);
            // The nested call copies the new list before it makes any request of its own.
            if (rc == 0) rc = listRows(below, level + 1);
        }
    }
    return rc;
}

// Slots 100, 200 and 5000 of both modes.
int headSlots() {
    WWW_AddContent(100, LOG_GetString("SCAN_FILE"));
    WWW_AddContent(200, WWW_Longname(LOG_GetString("SCAN_CODE")));
    std::string code = LOG_GetString("SCAN_CODE"), file = LOG_GetString("SCAN_FILE");
    // Only the first three characters of each are used: code "PER" and file "ABC" give "PER:ABC".
    // SCR_InsertAspects is then pointed at the same slot.
    WWW_AddContent(5000, (code.substr(0, 3) + ":" + file.substr(0, 3)).c_str());
    return SCR_InsertAspects("SYSIDX", 5000);
}

// The page: "sysix-open", the rows at level 0, the buttons again, "sysix-close".
int listPage(const DataBuffer *list, bool find, bool more, long position) {
    int rc = WWW_FlushPage("sysix-open");
    // The flag is static and must agree with what is loaded, so it is reset before the rows and
    // again once the templates are freed.
    rowLoaded = false;
    if (rc == 0) rc = listRows(list, 0);
    // Freed before the result is tested, so a failure among the rows does not leave the template
    // behind.
    WWW_FreePages(nullptr);
    rowLoaded = false;
    if (rc != 0) return rc;
    FRM_ButtonNumbering(300, 400);
    // A find list pages by position, a browse list by the neighbouring terms and record ids.
    rc = find ? FRM_SimplePageButtons(more, static_cast<int>(position)) : FRM_PageButtons(previousButton, nextButton);
    if (rc == 0) rc = WWW_FlushPage("sysix-close");
    return rc;
}

int browseList(const std::string &code, const std::string &term, long id, bool back) {
    // Cleared before the request, so a side the reply does not fill gets no button from an earlier
    // list.
    previousTerm.clear();
    nextTerm.clear();
    previousId = nextId = 0;
    const DataBuffer *list = nullptr;
    int rc = DBA_C9003(code.c_str(), term.c_str(), id, back ? 1 : 0, &list, &previousTerm, &nextTerm, &previousId, &nextId);
    if (rc != 0) return rc;
    FRM_ButtonNumbering(300, 400);
    if ((rc = FRM_PageButtons(previousButton, nextButton)) != 0) return rc;
    if ((rc = headSlots()) != 0) return rc;
    return listPage(list, false, false, 0);
}

int browseStart(const std::string &code, const std::string &term, long id) {
    // Record id, term and direction are kept so that SYS_RefreshList can ask for the same list
    // again. SCAN_SET 0 makes it choose browsing rather than a find list.
    LOG_PutLong("SCAN_LASTID", id);
    LOG_PutString("SCAN_START", term.c_str());
    LOG_PutLong("SCAN_SET", 0);
    // The mere presence of SCAN_DIR in the request means backwards; its value is not looked at.
    bool back = WWW_GetValByName("SCAN_DIR") != nullptr;
    if (back)
        LOG_PutString("SCAN_DIR", "BACK");
    else if (id != 0)
        LOG_PutString("SCAN_DIR", "FORWARD");
    return browseList(code, term, id, back);
}

int findList(const std::string &code, const std::string &term, long position) {
    // Positions start at 1. The position goes into SCAN_LASTID, the entry that holds a record id
    // for browse lists; SYS_RefreshList tells the two apart by SCAN_SET.
    if (position < 1) position = 1;
    LOG_PutLong("SCAN_LASTID", position);
    // An empty term asks for another part of the list already found, so the checks for new
    // searches do not apply and SCAN_SET is kept.
    if (!term.empty()) {
        // The find text rule of the searches: no longer than Server reads, and no set of
        // another session.
        std::string query = code.substr(0, 3) + "=" + term;
        // The limit covers the code and the equals sign too: with a three-letter code, 246
        // characters remain for the term.
        if (query.size() > 250) return fail("SYS_FindList", __LINE__, FIND_ERR_TOOLONG, "SCAN_START");
        int rc = FIND_CheckSets(query);
        if (rc != 0) return rc;
        // Reset only once the query has passed both checks, so a refused one leaves the kept set
        // number as it was.
        LOG_PutLong("SCAN_SET", 0);
    }
    int more = 0;
    const DataBuffer *list = nullptr;
    int rc = DBA_C9012(code.c_str(), term.c_str(), position, &more, &list);
    if (rc != 0) return rc;
    if (!term.empty()) position = 1;
    FRM_ButtonNumbering(300, 400);
    LOG_PutPathInfo("/sysix");
    LOG_PutString("CURPAGE", "sysix");
    if ((rc = FRM_SimplePageButtons(more != 0, static_cast<int>(position))) != 0) return rc;
    if ((rc = headSlots()) != 0) return rc;
    return listPage(list, true, more != 0, position);
}

// The code of the form made the list's code: a code with a colon sets SCAN_FILE; refused with
// -105 unless the catalogue publishes it.
int takeCode(std::string &code, bool *find) {
    *find = code.size() > 3 && SYS_IsFindCode(code) == 1;
    // "per:abc" gives the file "ABC" and the index "PER". A code without a colon keeps the file of
    // the session.
    std::string file = LOG_GetString("SCAN_FILE");
    bool named = code.size() > 3 && code[3] == ':';
    if (named) file = upper(code.substr(4, 3));
    std::string index = upper(code.substr(0, 3));
    if (SYS_Published(index, file) == 0) return fail("SYS_List", __LINE__, WWW_ERR_NULL, "SCAN_CODE");
    code = index;
    // Stored only after the check above, so a refused code does not change the session's file.
    if (named) LOG_PutString("SCAN_FILE", file.c_str());
    return 0;
}

// ---- Full display ----

int lkrLink(const std::string &data, const std::string &label, int slot) {
    if (data.empty()) return fail("SYS_LkrLink", __LINE__, WWW_ERR_NULL, "LINKDATA");
    // The number is the nine characters after a five-character prefix: "ABCDE000000123" gives 123.
    // Data of five characters or fewer gives 0.
    long record = data.size() > 5 ? std::strtol(data.substr(5, 9).c_str(), nullptr, 10) : 0;
    std::string format;
    if (!need(243, format, "SYS_LkrLink")) return PAC_ERR_TEXT;
    // The link uses the session's own library code, not the five characters in front of the
    // number.
    std::string library = std::string(WWW_Library()).substr(0, 5);
    return WWW_AddSubstContent(slot, SCR_Fill(format, {SCR_Url(library, 0), std::to_string(record), SCR_Html(label)}).c_str());
}

int setLink(const std::string &data, const std::string &base, const std::string &label, int slot) {
    if (data.empty()) return fail("SYS_SetLink", __LINE__, WWW_ERR_NULL, "LINKDATA");
    // Nine characters of number, then a code of up to five padded with blanks: "000000123TIT  "
    // gives 123 and "TIT".
    long record = std::strtol(data.substr(0, 9).c_str(), nullptr, 10);
    std::string code = data.size() > 9 ? data.substr(9, 5) : "";
    while (!code.empty() && code.back() == ' ') code.pop_back();
    std::string format;
    if (!need(240, format, "SYS_SetLink")) return PAC_ERR_TEXT;
    return WWW_AddSubstContent(slot, SCR_Fill(format, {SCR_Url(base, 0), std::to_string(record), SCR_Url(code, 0), SCR_Html(label)}).c_str());
}

int idxLink(const std::string &data, const std::string &text, int slot) {
    if (data.empty()) return fail("SYS_IdxLink", __LINE__, WWW_ERR_NULL, "LINKDATA");
    std::string format;
    if (!need(244, format, "SYS_IdxLink")) return PAC_ERR_TEXT;
    // The first three characters of the data are the index code and the displayed text is the
    // term. The record number comes from G_PAC, where SYS_Full has put it before any line is read.
    return WWW_AddSubstContent(slot, SCR_Fill(format, {SCR_Html(LOG_GetString("SCAN_FILE")), SCR_Url(data.substr(0, 3), 0),
                                                       SCR_Url(text, 0), std::to_string(G_PAC.recordNumber), converted(text)})
                                         .c_str());
}

bool starts(const std::string &s, const char *prefix, bool anyCase = false) {
    size_t n = std::strlen(prefix);
    // The length is tested first, so a text shorter than the prefix never matches.
    if (s.size() < n) return false;
    return anyCase ? strncasecmp(s.c_str(), prefix, n) == 0 : s.compare(0, n, prefix) == 0;
}

int groupOf(const std::string &name) {
    // Accepts exactly "$1", one digit and "00": "$1300" gives 3. Everything else gives -1, so a
    // result of 0 or more is a valid index into the group buffers.
    if (name.size() != 5 || name[0] != '$' || name.compare(3, 2, "00") != 0 || name[1] != '1' ||
        !std::isdigit(static_cast<unsigned char>(name[2])))
        return -1;
    return name[2] - '0';
}

int fullAppend(std::string &buffer, const std::string &rest, bool had) {
    std::string text = slotText(200);
    // Set once the text is finished HTML. It must not be converted again at the end, as that would
    // escape the link's own markup.
    bool linked = false;
    int rc = 0;
    if (starts(rest, "LKR_LINK")) {
        std::string data = rest.substr(8);
        // With no text to click on or no link data the line is treated as plain text, not as an
        // error.
        if (!text.empty() && text != "\n" && !data.empty()) {
            std::string format;
            if (!need(242, format, "SYS_FullAppend")) return PAC_ERR_TEXT;
            long record = data.size() > 5 ? std::strtol(data.substr(5, 9).c_str(), nullptr, 10) : 0;
            text = SCR_Fill(format, {SCR_Url(data.substr(0, 5), 0), std::to_string(record), converted(text)});
            linked = true;
        }
    } else if (starts(rest, "IDX_LINK")) {
        // idxLink writes its link into slot 200, so the text has to be read back from there.
        if ((rc = idxLink(rest.substr(8), text, 200)) != 0) return rc;
        text = slotText(200);
        linked = true;
    }
    // A line without text keeps its place in the group as an empty line.
    if (text.empty() || text == "\n") {
        buffer += "\n";
        return 0;
    }
    std::string format;
    if (!need(241, format, "SYS_FullAppend")) return PAC_ERR_TEXT;
    // A text that no link has written is converted, line rest or not: every value from
    // Server is escaped.
    (void)had;
    buffer += SCR_Fill(format, {linked ? text : converted(text)}) + "\n";
    return 0;
}

int fullPair(int *k, const std::string &rest, bool had, const std::string &base) {
    std::string label = slotText(100), value = slotText(200);
    // A line needs both label and value. One that lacks either is left out without using up a
    // number, so the pairs stay consecutive.
    if (label.empty() || value.empty()) return 0;
    // Label and value share one index: the first pair goes to slots 500 and 600, the second to 501
    // and 601.
    int labelSlot = 500 + *k, valueSlot = 600 + *k;
    ++*k;
    int rc = 0;
    if (!had || rest.empty()) {
        WWW_AddContent(labelSlot, label.c_str());
        return WWW_AddContent(valueSlot, value.c_str());
    }
    // LKR_LINK and SET_LINK turn the label into a link, while the three kinds tested further down
    // act on the value. The first two therefore leave the value to the plain case at the end.
    if (starts(rest, "LKR_LINK"))
        rc = lkrLink(rest.substr(8), label, labelSlot);
    else if (starts(rest, "SET_LINK"))
        rc = setLink(rest.substr(8), base, label, labelSlot);
    else
        rc = WWW_AddContent(labelSlot, label.c_str());
    (void)rc; // the line's result is that of its value
    if (starts(rest, "IDX_LINK")) return idxLink(rest.substr(8), value, valueSlot);
    // The offsets 13 and 9 are the lengths of the two prefixes, so only what follows the keyword
    // is passed on. These two are matched in any case of letters.
    if (starts(rest, "EXTERNAL_LINK", true)) return PAC_Content2URL(value.c_str(), valueSlot, rest.c_str() + 13);
    if (starts(rest, "OPAC_LINK", true)) return PAC_Enhance2URL(value.c_str(), valueSlot, rest.c_str() + 9);
    return WWW_AddContent(valueSlot, value.c_str());
}

int fullLines(const DataBuffer *display, std::string groups[GROUPS], const std::string &base) {
    Lines lines(display);
    int k = 0, rc = 0;
    std::string rest;
    bool had = false;
    FRM_Numbering(100, 0);
    while (rc == 0) {
        // The three slots are emptied before each line is split into them, so a line with fewer
        // columns does not inherit a value.
        for (int slot = 100; slot <= 300; slot += 100) WWW_AddRawContent(slot, "");
        if (!lines.next(&rest, &had, &rc)) break;
        if (rc != 0) break;
        std::string first = slotText(100);
        // Without a first column there is neither a group nor a label, and the line is skipped.
        if (first.empty()) continue;
        int g = groupOf(first);
        // A group name in the first column adds the line to that group's buffer; any other text
        // there is the label of a pair.
        rc = g >= 0 ? fullAppend(groups[g], rest, had) : fullPair(&k, rest, had, base);
    }
    // Also reached after an error: the columns of the last line must not remain for the page that
    // follows.
    for (int slot = 100; slot <= 300; slot += 100) WWW_AddRawContent(slot, "");
    return rc;
}

} // namespace

// ---- Codes ----

std::vector<std::string> SYS_FindTokens(const char *value) {
    // Capitals and colons build the tokens, and other characters are passed over without ending
    // one. "PER:ABC,TIT" gives "PER:ABC" and "TIT".
    std::vector<std::string> tokens;
    std::string token;
    for (const char *p = value != nullptr ? value : ""; *p != 0; ++p) {
        if ((*p >= 'A' && *p <= 'Z') || *p == ':') token += *p;
        // Three letters close a token unless a colon comes next, in which case it runs on to seven
        // characters. Looking one ahead reaches the terminating zero at most.
        if ((token.size() == 3 && p[1] != ':') || token.size() == 7) {
            tokens.push_back(token);
            token.clear();
        }
    }
    return tokens;
}

int SYS_IsFindCode(const std::string &code) {
    // Whole tokens are compared, so an entry "PER" does not make "PER:ABC" a find code.
    for (const std::string &t : SYS_FindTokens(WWW_LibConfig("SearchTerms", "SYSFIND")))
        if (t == code) return 1;
    return 0;
}

int SYS_Published(const std::string &index, const std::string &file) {
    // The browse and the find codes of the configuration both count as published.
    std::vector<std::string> tokens = SCR_Codes("SYSIDX");
    for (const std::string &t : SYS_FindTokens(WWW_LibConfig("SearchTerms", "SYSFIND"))) tokens.push_back(t);
    std::string own = ownFile();
    for (const std::string &t : tokens) {
        // A token "PER:ABC" publishes the index PER in the file ABC only. A bare "PER" publishes
        // it in the library's own file, and an empty file argument stands for that file too.
        if (t.size() == 7 && t.compare(0, 3, index) == 0 && t.compare(4, 3, file.empty() ? own : file) == 0) return 1;
        if (t.size() == 3 && t == index && (file.empty() || file == own)) return 1;
    }
    return 0;
}

int SYS_BaseAllowed(const char *base) {
    std::string b = base != nullptr ? base : "";
    std::string library = WWW_Library();
    // The base must have five characters, and its first two must be those of the session's
    // library, in either case of letters.
    if (b.size() != 5 || library.size() < 2 || upper(b.substr(0, 2)) != upper(library.substr(0, 2))) return 0;
    std::string file = upper(b.substr(2, 3));
    std::vector<std::string> tokens = SCR_Codes("SYSIDX");
    for (const std::string &t : SYS_FindTokens(WWW_LibConfig("SearchTerms", "SYSFIND"))) tokens.push_back(t);
    // Any index published for the file is enough, whichever it is. For library "ABCDE", a token
    // "PER:XYZ" admits the base "ABXYZ", and any three-letter token admits "ABCDE".
    for (const std::string &t : tokens)
        if ((t.size() == 7 && t.compare(4, 3, file) == 0) || (t.size() == 3 && file == ownFile())) return 1;
    return 0;
}

std::string SYS_Indent(int level) {
    std::string unit = TXT_Get(249), out;
    // Starts at 1, so levels 0 and 1 are not indented; level 3 gets the unit twice.
    for (int i = 1; i < level; ++i) out += unit;
    return out;
}

// ---- Handlers ----

int SYS_List() {
    LOG_PutInt("SCAN_SEQ", 0);
    const char *c = WWW_GetValByName("SCAN_CODE");
    const char *t = WWW_GetValByName("SCAN_START");
    std::string code = c != nullptr ? c : "", term = t != nullptr ? t : "";
    bool find = false;
    int rc = 0;
    long start = pairNumber("START");
    // START marks a step within a find list. Without a code the session's file is kept and no code
    // is checked; findList then goes on from the given position.
    if (start != 0) {
        if (!code.empty() && (rc = takeCode(code, &find)) != 0) return rc;
        return findList(code, term, start);
    }
    long last = pairNumber("SCAN_LASTID");
    if (last != 0) {
        // A browse step may omit its fields: an empty code is taken from the session, and so is
        // the term when SCAN_CODE was not sent at all.
        if (code.empty()) code = LOG_GetString("SCAN_CODE");
        if (c == nullptr) term = LOG_GetString("SCAN_START");
        // A code from the session goes through the same check as one from the form.
        if ((rc = takeCode(code, &find)) != 0) return rc;
        return browseStart(code, term, last);
    }
    // With neither number this is a new list, which needs both fields. SCAN_START may be empty;
    // only its absence is refused.
    if (c == nullptr) return fail("SYS_List", __LINE__, WWW_ERR_NULL, "SCAN_CODE");
    if (t == nullptr) return fail("SYS_List", __LINE__, WWW_ERR_NULL, "SCAN_START");
    if ((rc = takeCode(code, &find)) != 0) return rc;
    if (find) return findList(code, term, 1);
    return browseStart(code, term, 0);
}

int SYS_RefreshList() {
    long set = LOG_GetLong("SCAN_SET");
    long last = LOG_GetLong("SCAN_LASTID");
    // The empty term makes findList show the kept result again from the stored position instead of
    // searching anew.
    if (set != 0) return findList("", "", last);
    // A step back always starts from a record id: a new list from the form (record id 0)
    // went forwards, whatever SCAN_DIR kept from before.
    bool back = last != 0 && std::strcmp(LOG_GetString("SCAN_DIR"), "BACK") == 0;
    return browseList(LOG_GetString("SCAN_CODE"), LOG_GetString("SCAN_START"), last, back);
}

int SYS_Full() {
    LOG_PutInt("SCAN_SEQ", 0);
    const char *base = WWW_GetValByName("BASE");
    // The base comes from the request, so it is checked against the published files before
    // anything is asked of Server.
    if (base == nullptr || std::strlen(base) != 5 || SYS_BaseAllowed(base) == 0)
        return fail("SYS_Full", __LINE__, WWW_ERR_NULL, "BASE");
    long number = pairNumber("IDN");
    if (number == 0) return fail("SYS_Full", __LINE__, WWW_ERR_NULL, "IDN");
    // Has to be set before the lines are built: idxLink reads the number from here and not from an
    // argument.
    G_PAC.recordNumber = static_cast<int32_t>(number);
    std::string entry = std::string(base);
    const DataBuffer *display = nullptr;
    std::vector<LinkQuery> queries;
    int rc = DBA_C9001_Direct(&display, &queries, entry.c_str());
    if (rc != 0) return rc;
    std::string file = upper(entry.substr(2, 3));
    // The tree state belongs to the file shown before, so it is dropped when the file changes.
    // SCAN_FILE is updated before the lines are read because idxLink puts it into its links.
    if (strcasecmp(file.c_str(), LOG_GetString("SCAN_FILE")) != 0) {
        dropTree();
        LOG_PutString("SCAN_FILE", file.c_str());
    }
    WWW_AddContent(8000, WWW_Longname(file.c_str()));
    std::vector<std::string> data;
    for (const LinkQuery &q : queries) data.push_back(q.text);
    if ((rc = TARNEL_CreateButtons(data, file.c_str())) != 0) return rc;
    std::string groups[GROUPS];
    // If a line fails, the collected groups are left out, but the page is still written with the
    // pairs already placed. The error is cleared for that reason.
    if (fullLines(display, groups, entry) == 0)
        for (int g = 0; g < GROUPS; ++g)
            if (!groups[g].empty()) WWW_AddSubstContent(1000 + 100 * g, groups[g].c_str());
    ERR_Clear(nullptr);
    // Each file has its own page: "PER" is shown with "sysfull-per".
    return WWW_FlushPage(("sysfull-" + lower(file)).c_str());
}
