// Lectern's result pages: presentation, the short list and its facets, the list handlers,
// content links, link-resolver buttons and sort links.
#include "programs/web/catalogue/list.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "programs/web/catalogue/basket.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/full.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scr.h"
#include "server/foundation/charset.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/trl.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

// Builds the result pages of the current set and the links inside their lines. The selection
// handlers change the ticks and then call PAC_List, which loads the set, settles the position,
// fills the head and writes either the plain table with facets or one formatted display per entry.
// The set lives in G_PAC.listSet, the position and the last tick in the session, and the paging
// numbers in variables that PAC_ListHead must fill before page buttons are made. The link
// functions rewrite slots that already hold a line's text, so they run after a line is read and
// before it is written.
constexpr const char *MODULE = "pac_list";

int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

std::string num(long n) { return std::to_string(n); }

// A message text that must exist: "" after recording -111.
bool need(int n, std::string &format, const char *function) {
    format = TXT_Get(n);
    if (!format.empty()) return true;
    fail(function, __LINE__, PAC_ERR_TEXT, num(n).c_str());
    return false;
}

long hitCount() { return static_cast<long>(G_PAC.listSet.ids.count); }

// The page buttons' state: the set, the first position and the entries per page.
long buttonSet = 0, buttonPosition = 1, buttonLines = 10, buttonHits = 0;

// The copy comes from MEM_Alloc and passes to the caller through the button callbacks; null means
// that memory ran out.
char *dup(const std::string &text) {
    char *out = static_cast<char *>(MEM_Alloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

int nextText(char **text) {
    *text = nullptr;
    // With 25 hits and 10 lines, position 11 ends at 20 and gets a link to 21, while position 21
    // would reach 30 and gets none. No link is reported as a null text with result 0, not as an
    // error.
    if (buttonHits <= buttonLines || buttonPosition + buttonLines - 1 >= buttonHits) return 0;
    std::string format;
    if (!need(204, format, "PAC_ListNextText")) return PAC_ERR_TEXT;
    *text = dup(SCR_Fill(format, {num(buttonSet), num(buttonPosition + buttonLines)}));
    return *text != nullptr ? 0 : WWW_ERR_MEMORY;
}

int prevText(char **text) {
    *text = nullptr;
    if (buttonHits <= buttonLines || buttonPosition <= 1) return 0;
    std::string format;
    if (!need(201, format, "PAC_ListPrevText")) return PAC_ERR_TEXT;
    // A step back never goes below 1: with 10 lines, position 15 leads to 5 and position 5 leads
    // to 1.
    long to = buttonPosition > buttonLines ? buttonPosition - buttonLines : 1;
    *text = dup(SCR_Fill(format, {num(buttonSet), num(to)}));
    return *text != nullptr ? 0 : WWW_ERR_MEMORY;
}

int pageButtons() {
    FRM_ButtonNumbering(900, 1000);
    return FRM_PageButtons(prevText, nextText);
}

void tickAnchor(long last) {
    long tick = LOG_GetLong("TICK");
    if (tick == 0) return;
    // The tick is used up by the first list shown after it, even if the message text turns out to
    // be missing, so later pages carry no anchor.
    LOG_PutLong("TICK", 0);
    std::string format = TXT_Get(267);
    if (format.empty()) return;
    // The anchor names the entry after the ticked one, so the reader can go on from there. On a
    // page ending at 20, tick 14 gives 15 and tick 20 stays at 20.
    WWW_AddSubstContent(10, SCR_Fill(format, {num(tick < last ? tick + 1 : tick)}).c_str());
}

// Writes the page; a page that cannot be loaded is the caller's decision.
int page(const char *name) { return WWW_FlushPage(name); }

// Returns the ticked positions of the set. The list starts zeroed and is freed on the error path
// too; callers must look at rc before they trust an empty result.
std::vector<long> selectedPositions(int *rc) {
    IdList found{};
    std::vector<long> out;
    *rc = DBA_C9002(0, "INFO", &found);
    for (uint32_t i = 0; i < found.count; ++i) out.push_back(found.ids[i]);
    LST_Free(&found);
    return out;
}

int fullLink(int slot, long position) {
    std::string text = SCR_Slot(slot);
    // An empty column, or one holding just a line end, gets no link, since there would be nothing
    // to click on.
    if (text.empty() || text == "\n") return 0;
    std::string format;
    if (!need(205, format, "PAC_ListFullLink")) return PAC_ERR_TEXT;
    return WWW_AddSubstContent(slot, SCR_Fill(format, {num(G_PAC.listSet.number), num(position), SCR_Html(text)}).c_str());
}

// The position fills three places of the format and the fourth receives "checked" or nothing.
// Positions, not record numbers, are compared, so selected must come from the same set as the row.
int checkBox(int slot, long position, const std::vector<long> &selected) {
    std::string format;
    if (!need(212, format, "PAC_ListCheckBox")) return PAC_ERR_TEXT;
    bool on = std::find(selected.begin(), selected.end(), position) != selected.end();
    std::string p = num(position);
    return WWW_AddSubstContent(slot, SCR_Fill(format, {p, p, p, on ? "checked" : ""}).c_str());
}

} // namespace

// ---- Presentation ----

int PAC_Present() {
    int rc = PAC_GetSet("FILE_BLST");
    if (rc != 0) return rc;
    OPT_ReadComm(0);
    LOG_PutInt("FULLSELECTION", 0);
    int fresh = LOG_GetInt("NEWRESULT");
    // A new result starts with the configured full format; on later visits the format kept in the
    // session stays in force.
    if (fresh != 0) LOG_PutString("full_format", PAR_GetString(PAR_MAINSET, "Replace", "full_format"));
    if (fresh != 0 && hitCount() <= G_PAC.autoFull)
        rc = PAC_Full(1, LOG_GetString("full_format"));
    else
        rc = PAC_List(0);
    // Reset whatever the outcome, so that coming back to the same set shows the short list instead
    // of jumping to the full record again.
    LOG_PutInt("NEWRESULT", 0);
    return rc;
}

// ---- Short list ----

long PAC_ListLines() { return G_PAC.shortLines < 1 ? 1 : G_PAC.shortLines; }

int PAC_ListHead(long first, long last) {
    WWW_AddContent(100, num(first).c_str());
    WWW_AddContent(200, num(last).c_str());
    WWW_AddContent(300, num(hitCount()).c_str());
    // Must run before the selection's next page is built: it consumes the TICK that
    // PAC_ShortSelect left behind.
    tickAnchor(last);
    WWW_AddContent(400, G_PAC.listSet.query);
    std::string name;
    // Without a usable sort name slot 500 is simply not filled; that is no error for the head.
    if (SRT_LongName(name) == 0) WWW_AddContent(500, name.c_str());
    SRT_AddHint(600);
    // The values stay in place after the head is written, which lets PAC_List make the same
    // buttons again at the foot of the page without passing them on.
    buttonSet = G_PAC.listSet.number;
    buttonPosition = first;
    buttonLines = PAC_ListLines();
    buttonHits = hitCount();
    return pageButtons();
}

// Adds the links to one row whose columns are already in the slots. The supplement holds the
// record number for the items link. The media column comes last because its branch returns
// directly.
int PAC_ListRow(const std::vector<long> &selected, const char *supplement) {
    std::string first = SCR_Slot(100);
    // The position has to be read before slot 100 is turned into a link, because afterwards the
    // slot holds markup instead of a number.
    long position = std::strtol(first.c_str(), nullptr, 10);
    if (position <= 0) return fail("PAC_ListRow", __LINE__, WWW_ERR_NULL, first.empty() ? nullptr : first.c_str());
    int rc = fullLink(100, position);
    if (rc == 0) rc = fullLink(500, position);
    if (rc == 0) rc = checkBox(200, position, selected);
    if (rc != 0) return rc;
    std::string items = SCR_Slot(700);
    // The items column becomes a link just when the line brought a record number and the column
    // has text; otherwise it stays as it came.
    if (supplement != nullptr && supplement[0] != 0 && !items.empty() && items[0] != '\n') {
        std::string format;
        if (!need(223, format, "PAC_ListItemLink")) return PAC_ERR_TEXT;
        long record = std::strtol(supplement, nullptr, 10);
        rc = WWW_AddSubstContent(700, SCR_Fill(format, {SCR_Url(WWW_Library(), 0), num(record), SCR_Html(items)}).c_str());
        if (rc != 0) return rc;
    }
    std::string media = SCR_Slot(300);
    if (!media.empty() && media[0] != '\n') {
        // The column reads "code=value": "BK =Book" gives the code BK, after its trailing blanks
        // are dropped, and the value Book. Without "=" the whole text is the code and the value is
        // empty.
        size_t eq = media.find('=');
        std::string code = media.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : media.substr(eq + 1);
        while (!code.empty() && code.back() == ' ') code.pop_back();
        std::string picture = code.empty() ? "" : PAR_GetString(PAR_MAINSET, "MediaPix", code.c_str());
        // A code without a configured picture empties the column, so the raw "code=value" text is
        // not shown.
        if (picture.empty()) return WWW_AddRawContent(300, "");
        std::string format;
        if (!need(233, format, "PAC_ListMediaIcon")) return PAC_ERR_TEXT;
        return WWW_AddSubstContent(300, SCR_Fill(format, {SCR_Html(picture), SCR_Html(value)}).c_str());
    }
    return 0;
}

int PAC_ListTable(const DataBuffer *reply, const std::vector<long> &selected) {
    FRM_Numbering(100, 0);
    FrmLines lines(reply);
    const char *supplement = nullptr;
    int rc = 0;
    // The first line read is the table head; a reply without lines leaves the page without a
    // table.
    if (!lines.next(&supplement, &rc)) return 0;
    if (rc != 0) return rc;
    static const int heads[] = {400, 500, 600, 700, 800, 900, 0};
    // The heads must become sort links while their texts are still in the slots, that is, before
    // the head page is flushed. The 0 ends the list of slots.
    if ((rc = SRT_MakeLinkTags(heads)) != 0) return rc;
    if ((rc = page("short-table-head")) != 0) return rc;
    // The head's template is released before the row template is read, and the row template then
    // stays loaded for the whole loop.
    WWW_FreePages(nullptr);
    if ((rc = WWW_ReadPages("short-table-row")) != 0) return rc;
    while (rc == 0 && lines.next(&supplement, &rc)) {
        if (rc == 0) rc = PAC_ListRow(selected, supplement);
        if (rc == 0) rc = WWW_Output();
        WWW_FreeContent(nullptr);
    }
    WWW_FreePages(nullptr);
    return rc;
}

int PAC_ListFacets(const DataBuffer *const *blocks) {
    for (int b = 0; b < DBA_FACET_BLOCKS; ++b) {
        const DataBuffer *block = blocks[b];
        // A facet without data is skipped completely, so no empty table frame is written for it.
        if (block == nullptr || block->data == nullptr || block->length == 0) continue;
        int rc = page("facet-table-open");
        if (rc != 0) return rc;
        FRM_Numbering(100, 0);
        FrmLines lines(block);
        const char *supplement = nullptr;
        // Each block has its own head line. The row template is read right after the head page,
        // and the numbering is restarted per block so that the texts land in slot 100 again.
        bool head = true;
        while (rc == 0 && lines.next(&supplement, &rc)) {
            if (rc != 0) break;
            if (head) {
                rc = page("facet-table-head");
                head = false;
                if (rc == 0) rc = WWW_ReadPages("facet-table-row");
                continue;
            }
            std::string text = SCR_Slot(100);
            // A facet line becomes a link when it has both a supplement, which goes into the
            // address, and a text, which is shown. Other lines are written as plain text.
            if (supplement != nullptr && supplement[0] != 0 && !text.empty()) {
                std::string format;
                if (!need(229, format, "PAC_ListFacetLink")) rc = PAC_ERR_TEXT;
                else rc = WWW_AddSubstContent(100, SCR_Fill(format, {SCR_Url(supplement, 0), SCR_Html(text)}).c_str());
            }
            if (rc == 0) rc = WWW_Output();
            WWW_FreeContent(nullptr);
        }
        WWW_FreePages(nullptr);
        if (rc == 0) rc = page("facet-table-close");
        if (rc != 0) return rc;
    }
    return 0;
}

namespace {

int plainList(long first) {
    const DataBuffer *reply = nullptr;
    int rc = DBA_C1005(G_PAC.listSet.number, first, PAC_ListLines(), &reply);
    if (rc != 0) return rc;
    // The ticks are read before the first column is written, so an error here comes before the
    // table has started.
    std::vector<long> selected = selectedPositions(&rc);
    if (rc != 0) return rc;
    // The facet column only where the catalogue has its template.
    if (page("short-left-open") == 0) {
        const DataBuffer *blocks[DBA_FACET_BLOCKS] = {};
        // The C1005 reply stays in its own buffer while the facets are read.
        rc = DBA_C9014(blocks);
        if (rc == 0) rc = PAC_ListFacets(blocks);
        if (rc == 0) rc = page("short-left-close");
        if (rc != 0) return rc;
    } else {
        // A catalogue without the facet template is a normal case: the recorded error and the
        // filled slots are dropped and the list goes on with the right column alone. Once the
        // column has been opened, though, an error in it ends the page.
        ERR_Clear(nullptr);
        WWW_FreeContent(nullptr);
    }
    if ((rc = page("short-right-open")) != 0) return rc;
    if ((rc = PAC_ListTable(reply, selected)) != 0) return rc;
    return page("short-right-close");
}

int formattedList(long first, long last) {
    int rc = 0;
    std::vector<long> selected = selectedPositions(&rc);
    if (rc != 0) return rc;
    char format[8];
    // The format number is written with three digits, so 37 becomes "037"; the remainder by 1000
    // keeps larger numbers within three digits, 1037 also giving "037".
    std::snprintf(format, sizeof format, "%03d", G_PAC.shortFormat % 1000);
    for (long position = first; position <= last && rc == 0; ++position) {
        const DataBuffer *display = nullptr;
        rc = DBA_C9001_SetEntry(G_PAC.listSet.number, position, format, &display, nullptr);
        if (rc != 0) break;
        // The position's link and check box go with the entry's first display line.
        rc = PAC_FullRecord(display, format, 1, [&]() {
            WWW_AddContent(300, num(position).c_str());
            int r = fullLink(300, position);
            return r == 0 ? checkBox(400, position, selected) : r;
        });
    }
    WWW_FreePages(nullptr);
    return rc;
}

} // namespace

int PAC_List(int mode) {
    int rc = PAC_GetSet("FILE_BLST");
    if (rc != 0) return rc;
    long hits = hitCount();
    // An empty set is answered with a message and counts as handled, so nothing below has to deal
    // with zero hits.
    if (hits <= 0) {
        PAC_MsgOut(-160);
        return 0;
    }
    WWW_AddContent(7000, num(G_PAC.listSet.number).c_str());
    if ((rc = SCR_InsertAspects("REFINE", 7001)) != 0) return rc;
    OPT_ReadComm(0);
    long position = 1;
    // A stored position may belong to a larger, earlier set, so one outside the present range
    // falls back to 1. In mode 2 this is also the position kept when NUM is unusable.
    if (mode & 3) {
        position = LOG_GetInt("CUR_POSITION");
        if (position < 1 || position > hits) position = 1;
    }
    if (mode & 2) {
        const char *value = WWW_GetValByName("NUM");
        long wanted = value != nullptr && std::strlen(value) <= 9 ? std::strtol(value, nullptr, 10) : 0;
        // With 25 hits, NUM 21 moves the list there, while 26, 0 or a text without digits leaves
        // the position alone.
        if (wanted >= 1 && wanted <= hits) position = wanted;
    }
    LOG_PutInt("CUR_POSITION", static_cast<int>(position));
    // The last page may be short: with 25 hits and 10 lines, position 21 ends at 25 instead of 30.
    long last = std::min(position + PAC_ListLines() - 1, hits);
    if ((rc = PAC_ListHead(position, last)) != 0) return rc;
    // A copy of its own, so that the foot of the page shows the query as it stood before the index
    // rows and the list were read.
    std::string query = G_PAC.listSet.query;
    if (LOG_GetLong("SCAN_SEQ") != 0) {
        if ((rc = PAC_ScanListHead()) != 0) return rc;
        rc = page("short-open-plus");
    } else {
        rc = page("short-open");
    }
    if (rc != 0) return rc;
    rc = G_PAC.shortFormat != 0 ? formattedList(position, last) : plainList(position);
    if (rc != 0) return rc;
    if ((rc = pageButtons()) != 0) return rc;
    WWW_AddContent(1100, query.c_str());
    return page("short-close");
}

int PAC_ShortJump() { return PAC_List(2); }

void PAC_SearchListAgain() {
    if (PAC_GetSet("FILE_BLST") != 0 || G_PAC.listSet.number == 0) {
        // Having no list set to restore is normal here, and since the function returns nothing,
        // the recorded error is cleared instead of being left for the next page.
        ERR_Clear(nullptr);
        return;
    }
    // The query is copied out of G_PAC.listSet before the new search, so the search does not
    // depend on that field staying unchanged.
    std::string query = G_PAC.listSet.query;
    long hits = 0;
    // A list that cannot be had again is forgotten rather than shown as an error later.
    if (query.empty() || DBA_C1011Find(query.c_str(), 'S', &hits) != 0 || hits == 0) {
        ERR_Clear(nullptr);
        PAC_PutSet("FILE_BLST", 0, 0, "", "");
    }
}

int PAC_ShortSelect() {
    const char *value = WWW_GetValByName("NUM");
    long tick = value != nullptr && std::strlen(value) <= 9 ? std::strtol(value, nullptr, 10) : 0;
    const char *mark = WWW_GetValByName("MARK");
    // Any value of MARK other than "on", or no MARK, removes the entry from the selection.
    bool on = mark != nullptr && strcasecmp(mark, "on") == 0;
    int rc = DBA_C9002(tick, on ? "ADDITEM" : "REMITEM", nullptr);
    if (rc != 0) return rc;
    // Remembered just after a successful change; the list written next uses it for the anchor near
    // the ticked entry.
    LOG_PutLong("TICK", tick);
    return PAC_List(1);
}

int PAC_SelectAll() {
    int rc = DBA_C9002(0, "ALL", nullptr);
    return rc != 0 ? rc : PAC_List(1);
}

int PAC_DeselectAll() {
    int rc = DBA_C9002(0, "CLEAR", nullptr);
    return rc != 0 ? rc : PAC_List(1);
}

int PAC_ShortBasket() {
    int rc = PAC_CheckSelection(0);
    // Just the result 1 lets the transfer go on; any other result, 0 included, is handed back as
    // the outcome of this handler.
    if (rc != 1) return rc;
    IdList ticked{};
    rc = DBA_C9002(0, "LIST", &ticked);
    std::vector<long> numbers;
    for (uint32_t i = 0; rc == 0 && i < ticked.count; ++i) numbers.push_back(ticked.ids[i]);
    // The numbers have been copied by now, so the list can be freed before the basket is called,
    // and it is freed on the error path as well.
    LST_Free(&ticked);
    return rc != 0 ? rc : BASKET_AddSelection(numbers);
}

// ---- Content links ----

bool PAC_SafeAddress(const std::string &address) {
    if (!address.empty() && address[0] == '/') return true;
    if (strncasecmp(address.c_str(), "http://", 7) == 0 || strncasecmp(address.c_str(), "https://", 8) == 0) return true;
    // No scheme at all (a host name and path): "http://" is put in front.
    size_t colon = address.find(':');
    if (colon == std::string::npos) return true;
    size_t stop = address.find_first_of("/?#");
    // A colon counts as part of a scheme unless "/", "?" or "#" comes before it. "host/a:b" has
    // its slash at 4 and its colon at 6 and is accepted; "mailto:x" has no such character and is
    // refused. "host:8080/x" is refused too, unless a scheme has been put in front first.
    return stop != std::string::npos && stop < colon;
}

namespace {

std::string linkType(const char *rest) {
    std::string r = rest != nullptr ? rest : "";
    // The type is the three characters from offset 30 of the text after the keyword. A shorter
    // text has no type and gets the default format in PAC_Content2URL.
    return r.size() > 30 ? r.substr(30, 3) : "";
}

// The address of a link: "http://" in front unless it begins with "/" or holds "://".
std::string withScheme(const std::string &address) {
    if (!address.empty() && address[0] == '/') return address;
    if (address.find("://") != std::string::npos) return address;
    return "http://" + address;
}

} // namespace

int PAC_ExternalLink(const char *rest) {
    // Slot 200 is the usual place of the text, slot 100 the fallback for lines that have just one
    // column. The slot the text came from is passed on, since the link has to replace it there.
    std::string text = SCR_Slot(200);
    int slot = 200;
    if (text.empty()) {
        text = SCR_Slot(100);
        slot = 100;
    }
    if (text.empty()) return 0;
    return PAC_Content2URL(text.c_str(), slot, rest);
}

// The type selects the message: HTM takes 220, IMG takes 265 and writes to the picture slot, and
// anything else takes 266. The text serves both as address and as label.
int PAC_Content2URL(const char *text, int slot, const char *rest) {
    std::string type = linkType(rest);
    int n = 266, out = slot;
    if (strcasecmp(type.c_str(), "HTM") == 0) n = 220;
    else if (strcasecmp(type.c_str(), "IMG") == 0) {
        n = 265;
        out = PAC_SLOT_PICTURE;
    }
    std::string format;
    if (!need(n, format, "PAC_Content2URL")) return PAC_ERR_TEXT;
    std::string plain = text != nullptr ? text : "";
    std::string address = plain;
    if (n == 220 && !address.empty() && address[0] != '/' && address.find("://") == std::string::npos)
        address = "http://" + address;
    std::string result;
    // A format with two or more places receives address and label; one with fewer receives the
    // text alone.
    if (SCR_Conversions(format) >= 2) {
        // Another scheme than http, https or a path is shown as text, never as a link.
        if (!PAC_SafeAddress(address)) return WWW_AddContent(slot, plain.c_str());
        result = SCR_Fill(format, {SCR_Html(address), SCR_Html(plain)});
    } else {
        result = SCR_Fill(format, {SCR_Html(plain)});
    }
    // A picture moves to its own slot, so its address is removed from the text column, where it
    // would otherwise be printed as well.
    if (out != slot) WWW_AddRawContent(slot, "");
    return WWW_AddSubstContent(out, result.c_str());
}

int PAC_OPACLink(const char *rest) {
    std::string text = SCR_Slot(200);
    if (text.empty()) return 0;
    return PAC_Enhance2URL(text.c_str(), 200, rest);
}

int PAC_Enhance2URL(const char *text, int slot, const char *rest) {
    std::string r = rest != nullptr ? rest : "";
    // The first character after the keyword is the separator and is skipped; up to 200 characters
    // follow as the address. Trailing blanks and line ends are then dropped, and if nothing is
    // left the line keeps its plain text.
    std::string address = r.size() > 1 ? r.substr(1, 200) : "";
    while (!address.empty() && (address.back() == ' ' || address.back() == '\n')) address.pop_back();
    if (address.empty()) return 0;
    std::string format = TXT_Get(220);
    // The format must have exactly the two places for address and label, because the address comes
    // from the supplement and differs from the shown text.
    if (format.empty() || FRM_CheckForm(format.c_str()) != 2) return fail("PAC_Enhance2URL", __LINE__, PAC_ERR_TEXT, "220");
    address = withScheme(address);
    std::string plain = text != nullptr ? text : "";
    if (!PAC_SafeAddress(address)) return WWW_AddContent(slot, plain.c_str());
    return WWW_AddSubstContent(slot, SCR_Fill(format, {SCR_Html(address), SCR_Html(plain)}).c_str());
}

// ---- Link resolver ----

int TARNEL_CreateButtons(const std::vector<std::string> &data, const char *file) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i].empty()) continue;
        // The parameter groups are numbered from 1, so data[0] belongs to group 1. Empty entries
        // are skipped without shifting the numbers of those after them.
        int n = static_cast<int>(i + 1);
        long pattern = std::strtol(PAC_LocateParm(n, "Pattern", file), nullptr, 10);
        long output = std::strtol(PAC_LocateParm(n, "Output", file), nullptr, 10);
        // Pattern is the number of the message text and Output the slot to fill. If either is
        // missing or 0, the entry makes no button and the others go on.
        if (pattern == 0 || output == 0) continue;
        std::string format;
        if (!need(static_cast<int>(pattern), format, "TARNEL_Button")) return PAC_ERR_TEXT;
        std::string value = data[i].substr(0, 1000);
        if (strcasecmp(PAC_LocateParm(n, "Charset", file), "iso") == 0) {
            char *iso = UTF_StrDupIso(value.c_str());
            // If the conversion gives nothing, the value is sent as it was; a converted copy is
            // freed as soon as it has been taken over.
            if (iso != nullptr) {
                value = iso;
                MEM_Free(iso);
            }
        }
        std::string encoded = SCR_Url(value, 1);
        // The names of the pairs stay as the server wrote them: escaped for the attribute.
        encoded = SCR_Html(encoded);
        std::string base = PAC_LocateParm(n, "BaseURL", file);
        // With a base address the format receives two values, base first; without one it receives
        // the data alone and has to hold the address itself.
        std::string button = base.empty() ? SCR_Fill(format, {encoded})
                                          : SCR_Fill(format, {SCR_Html(base), encoded});
        int rc = WWW_AddSubstContent(static_cast<int>(output), button.c_str());
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- Sort ----

namespace {

// The key is converted before the lookup, falling back to the key as given. The section depends on
// the language: a language code ENG would look in SortENG.
std::string sortDefinition(const std::string &key) {
    char *iso = UTF_StrDupIso(key.c_str());
    std::string isoKey = iso != nullptr ? iso : key;
    if (iso != nullptr) MEM_Free(iso);
    std::string section = std::string("Sort") + WWW_Language(nullptr);
    return PAR_GetString(PAR_MAINSET, section.c_str(), isoKey.c_str());
}

} // namespace

int SRT_Sortable() {
    long most = std::strtol(PAR_GetString(PAR_MAINSET, "Webapp", "MaxSort"), nullptr, 10);
    // One hit needs no sorting, and a set above MaxSort is not offered it. A MaxSort that reads as
    // 0 therefore switches sorting off for every set.
    return hitCount() >= 2 && most >= hitCount() ? 1 : 0;
}

int SRT_LongName(std::string &out) {
    out.clear();
    std::string key = LOG_GetString("SORT");
    if (key.empty()) return -1;
    std::string definition = sortDefinition(key);
    size_t quote = definition.find('"');
    if (quote == std::string::npos) return -1;
    // The name is the part between the first two quotes of the definition; if the closing one is
    // missing, the rest of the text is taken. A definition without quotes has no name and gives
    // -1.
    size_t end = definition.find('"', quote + 1);
    std::string name = definition.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
    // The cut to 100 bytes goes with the output room of 200, which leaves two bytes for each byte
    // of the name.
    name = name.substr(0, 100);
    char converted[201];
    int room = 200;
    int n = TRL_IsoText(name.c_str(), static_cast<int>(name.size()), converted, &room);
    out.assign(converted, static_cast<size_t>(n > 0 ? n : 0));
    return 0;
}

int SRT_MakeLinkTags(const int *slots) {
    if (SRT_Sortable() == 0) return 0;
    for (const int *s = slots; *s != 0; ++s) {
        std::string head = SCR_Slot(*s);
        // A head without a sort definition in the current language stays plain text, so unsortable
        // columns need no special marking in the slot list.
        if (head.empty() || head == "\n" || sortDefinition(head).empty()) continue;
        std::string format;
        if (!need(211, format, "SRT_MakeLinkTags")) return PAC_ERR_TEXT;
        int rc = WWW_AddSubstContent(*s, SCR_Fill(format, {num(G_PAC.listSet.number), SCR_Url(head, 0), SCR_Html(head)}).c_str());
        if (rc != 0) return rc;
    }
    return 0;
}

int SRT_AddHint(int slot) {
    // The hint appears under the same condition as the sort links. The slot number is returned
    // unchanged in either case.
    if (SRT_Sortable() == 1) WWW_AddContent(slot, TXT_Get(185));
    return slot;
}
