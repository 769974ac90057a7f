// Lectern's holdings and items: item lists, the item detail, their links and the hold part.
#include "programs/web/catalogue/items.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/list.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scr.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

// Turns requests for a title's holdings into pages. The entry points at the end read the form
// fields, settle which document is meant and hand it to show, which reads one page of items and
// writes the templates in screen order; the item detail has a shorter path of its own. Values
// travel through numbered content slots: text is put in a slot, a link step may replace it with
// markup, and the next flush or output writes it. The session carries the document, the filters
// and the sublibrary from one request to the next.
constexpr const char *MODULE = "pac_items";

int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

// A value of more than nine characters counts as absent, so the result fits a 32-bit long:
// "999999999" is read, "1234567890" gives 0. Text that does not begin with a number gives 0 too,
// which the checks on IDN and SEQ treat as a missing field.
long cgiNumber(const char *name) {
    const char *v = WWW_GetValByName(name);
    return v != nullptr && std::strlen(v) <= 9 ? std::strtol(v, nullptr, 10) : 0;
}

std::string cgiText(const char *name) {
    const char *v = WWW_GetValByName(name);
    return v != nullptr ? v : "";
}

bool yes(const char *key) {
    // The first character decides, so "Yes" and "y" both grant the permission, and an empty value
    // refuses it.
    char c = PAR_GetString(PAR_MAINSET, "Permissions", key)[0];
    return c == 'Y' || c == 'y';
}

bool exact(int serial) { return serial != 0 || yes("ExactRequest"); }

// BASE of the form as the pool, only a library of this catalogue.
int takeBase(const char *function) {
    std::string base = cgiText("BASE");
    // A form without BASE is no error; the POOL of the session stays as it was.
    if (base.empty()) return 0;
    if (SCR_BaseAllowed(base.c_str()) == 0) return fail(function, __LINE__, WWW_ERR_NULL, "BASE");
    LOG_PutString("POOL", base.substr(0, 5).c_str());
    return 0;
}

// The library in the current record's header goes first; WWW_Library() stands in while that field
// is empty.
std::string library() { return G_PAC.header.library[0] != 0 ? G_PAC.header.library : WWW_Library(); }

int detailLink(long document, long sequence) {
    std::string format = TXT_Get(224);
    if (format.empty()) return fail("ITEM_DetailLink", __LINE__, PAC_ERR_TEXT, "224");
    return WWW_AddSubstContent(2100, SCR_Fill(format, {SCR_Url(library(), 0), std::to_string(document), std::to_string(sequence)}).c_str());
}

int holdLink(long document, long sequence) {
    // Holds that are switched off are no error: slot 2000 gets no link and the page goes on.
    if (!yes("HoldRequest")) return 0;
    std::string format = TXT_Get(225);
    if (format.empty()) return fail("ITEM_HoldLink", __LINE__, PAC_ERR_TEXT, "225");
    // Sequence 0 asks for a hold on the title as a whole, any other number for that item. The
    // volume filter of the session goes along in the link.
    return WWW_AddSubstContent(2000, SCR_Fill(format, {SCR_Url(library(), 0), std::to_string(document), std::to_string(sequence),
                                                       SCR_Url(LOG_GetString("FILTER_VOLUME"), 0)}).c_str());
}

// The lines of a reply through the template, with the link callback.
int lines(const char *row, const DataBuffer *list) {
    int rc = WWW_ReadPages(row);
    if (rc != 0) return rc;
    // The numbering starts again at 100 because the link callback looks for the line's text in
    // slots 200 and 100.
    FRM_Numbering(100, 0);
    rc = FRM_VembaLine(list, ITEM_LinkCallback);
    WWW_FreePages(nullptr);
    return rc;
}

// The first line of the reply is the table head and has its own template. The row template is
// loaded once, at the second line, and serves the rest. A reply without data writes no table and
// returns 0.
int rows(const DataBuffer *list, long document, bool exactHolds) {
    if (list == nullptr || list->data == nullptr || list->length == 0) return 0;
    FRM_Numbering(100, 0);
    FrmLines lines(list);
    const char *supplement = nullptr;
    int rc = 0;
    for (int index = 0; rc == 0 && lines.next(&supplement, &rc); ++index) {
        if (rc != 0) break;
        if (index == 0) {
            rc = WWW_FlushPage("itemlist-table-head");
            continue;
        }
        if (index == 1 && (rc = WWW_ReadPages("itemlist-table-row")) != 0) break;
        if (supplement != nullptr) {
            std::string s = supplement;
            // The supplement begins with the item's sequence in six characters: "000120" gives
            // 120. Zero is refused, since a hold link with 0 would mean the whole title.
            long sequence = std::strtol(s.substr(0, 6).c_str(), nullptr, 10);
            if (sequence == 0) {
                rc = fail("ITEM_RowLinks", __LINE__, WWW_ERR_NULL, s.c_str());
                break;
            }
            rc = detailLink(document, sequence);
            if (rc == 0 && exactHolds) rc = holdLink(document, sequence);
        }
        if (rc == 0) rc = WWW_Output();
        // The slots are emptied after each row, also after an error, so that a link made for one
        // item cannot turn up in a row that has none.
        WWW_FreeContent(nullptr);
    }
    WWW_FreePages(nullptr);
    return rc;
}

int holdPart(int outcome, const DataBuffer *holdLines) {
    WWW_AddContent(100, LOG_GetString(WWW_LibPrefix("USERNAME")));
    if (outcome != 0) {
        if (holdLines != nullptr) FRM_ErrorLines(holdLines);
        return WWW_FlushPage("holdreq-errors");
    }
    WWW_AddContent(200, cgiText("IDN").c_str());
    WWW_AddContent(201, cgiText("SEQ").c_str());
    WWW_AddContent(202, cgiText("VOLUME").c_str());
    WWW_AddContent(210, TXT_Get(std::strcmp(LOG_GetString("HOLDSTAT"), "S") == 0 ? 186 : 187));
    // The form is still written when the pickup locations cannot be read; the recorded error is
    // cleared because the page goes on without them.
    if (SCR_Table2Options("HOLD-PICKUP-LOCATION", 1000) != 0) ERR_Clear(nullptr);
    return WWW_FlushPage("holdreq-form");
}

int show(long document, bool sublist, bool withHold, int outcome, const DataBuffer *holdLines) {
    std::string sublibrary;
    if (sublist) {
        sublibrary = cgiText("SUB");
        // Paging links need not repeat SUB: the sublibrary stored by the previous list is used
        // instead.
        if (sublibrary.empty()) sublibrary = LOG_GetString("SUBLIB");
    }
    // START marks a step within a list that is already open, so the stored filters are kept. A
    // request without START begins a new list, and its form fields replace both filters, an absent
    // field storing an empty one.
    long start = 1;
    if (WWW_GetValByName("START") != nullptr) {
        start = cgiNumber("START");
        if (start < 1) start = 1;
        LOG_PutLong("START", start);
    } else {
        LOG_PutString("FILTER_VOLUME", cgiText("VOLUME").c_str());
        LOG_PutString("FILTER_YEAR", cgiText("YEAR").c_str());
    }
    ItemList list;
    int rc = DBA_C9006List(document, start, sublibrary.empty() ? nullptr : sublibrary.c_str(), &list);
    if (rc != 0) return rc;
    bool exactHolds = exact(list.serial);
    // A list that is not limited to a sublibrary stores an empty value here, which removes the
    // choice of an earlier sublist.
    LOG_PutString("SUBLIB", sublibrary.c_str());
    FRM_BibId();
    if ((rc = WWW_FlushPage("itemlist-open")) != 0) return rc;
    if ((rc = lines("itemlist-bib-row", list.isbd)) != 0) return rc;
    if ((rc = FRM_SimplePageButtons(list.more != 0, static_cast<int>(start))) != 0) return rc;
    // One link for the whole title, needed when the rows will carry no hold links of their own. It
    // is left out when the hold form or its errors are already on the page.
    if (!exactHolds && !withHold && (rc = holdLink(document, 0)) != 0) return rc;
    if (list.volumeCount > 1 || list.yearCount > 1) {
        WWW_AddContent(1000, LOG_GetString("FILTER_VOLUME"));
        WWW_AddContent(1001, LOG_GetString("FILTER_YEAR"));
        std::string volume = SCR_Slot(1000), year = SCR_Slot(1001);
        if ((rc = SCR_SelectBox(list.volumes, 1000)) != 0) return rc;
        // The select box of the volumes leaves its last line in the column slots.
        WWW_AddContent(1001, year.c_str());
        if ((rc = SCR_SelectBox(list.years, 1001)) != 0) return rc;
        rc = WWW_FlushPage("itemlist-filter-splitter");
    } else {
        rc = WWW_FlushPage("itemlist-splitter");
    }
    if (rc != 0) return rc;
    if (withHold && (rc = holdPart(outcome, holdLines)) != 0) return rc;
    if ((rc = rows(list.lines, document, exactHolds)) != 0) return rc;
    if ((rc = FRM_SimplePageButtons(list.more != 0, static_cast<int>(start))) != 0) return rc;
    return WWW_FlushPage("itemlist-close");
}

int startList(bool sublist, bool withHold, int outcome, const DataBuffer *holdLines) {
    int rc = takeBase("ITEM_Start");
    if (rc != 0) return rc;
    // A document number in the form becomes the session's current one; without it the stored
    // number is used, so paging works without IDN.
    long document = cgiNumber("IDN");
    if (document != 0) LOG_PutLong(WWW_LibPrefix("IDN"), document);
    else document = LOG_GetLong(WWW_LibPrefix("IDN"));
    if (document == 0) return fail("ITEM_Start", __LINE__, WWW_ERR_NULL, "IDN");
    return show(document, sublist, withHold, outcome, holdLines);
}

} // namespace

int ITEM_LinkCallback(const char *supplement) {
    if (supplement == nullptr) return 0;
    // The lengths 13 and 9 are those of the keywords. What follows the keyword is passed on
    // unchanged, leading separator included, and the link functions count their offsets from
    // there.
    if (strncasecmp(supplement, "EXTERNAL_LINK", 13) == 0) return PAC_ExternalLink(supplement + 13);
    if (strncasecmp(supplement, "OPAC_LINK", 9) == 0) return PAC_OPACLink(supplement + 9);
    return 0;
}

int ITEM_List() { return startList(false, false, 0, nullptr); }
int ITEM_SubList() { return startList(true, false, 0, nullptr); }

int ITEM_ListPlus(int outcome, const DataBuffer *holdLines) {
    if (outcome < 0) PAC_MsgSet(181);
    else if (outcome > 0) PAC_MsgSet(182);
    PAC_FixCGI("/item-global", 0);
    return startList(false, true, outcome, holdLines);
}

int ITEM_Local() {
    int rc = takeBase("ITEM_Local");
    if (rc != 0) return rc;
    std::string vid = cgiText("VID");
    if (vid.empty()) return fail("ITEM_Local", __LINE__, WWW_ERR_NULL, "VID");
    long count = 0;
    // The identifier is one quoted value, so that its brackets, blanks or operator words never
    // become part of the query.
    std::string quoted;
    // The cut to 96 characters comes before the doubling, so a doubled quote is never split: a"b
    // becomes VID="a""b".
    for (char c : vid.substr(0, 96)) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    if ((rc = DBA_C0140(("VID=\"" + quoted + "\"").c_str(), &count)) != 0) return rc;
    if (count <= 0) {
        PAC_MsgOut(-160);
        return 0;
    }
    // Stored so that the following pages can be asked for through the ordinary list, which falls
    // back on this number.
    LOG_PutLong(WWW_LibPrefix("IDN"), G_PAC.recordNumber);
    return show(G_PAC.recordNumber, false, false, 0, nullptr);
}

int ITEM_Detail() {
    long document = cgiNumber("IDN");
    if (document == 0) return fail("ITEM_Detail", __LINE__, WWW_ERR_NULL, "IDN");
    long sequence = cgiNumber("SEQ");
    if (sequence == 0) return fail("ITEM_Detail", __LINE__, WWW_ERR_NULL, "SEQ");
    const DataBuffer *isbd = nullptr, *detail = nullptr;
    int serial = 0;
    int rc = DBA_C9006Detail(document, sequence, &isbd, &detail, &serial);
    if (rc != 0) return rc;
    bool exactHolds = exact(serial);
    FRM_BibId();
    if ((rc = WWW_FlushPage("itemdetail-open")) != 0) return rc;
    if ((rc = lines("itemlist-bib-row", isbd)) != 0) return rc;
    // The detail page offers a hold just for this item; where holds are not exact, the title's
    // link on the item list serves instead.
    if (exactHolds && (rc = holdLink(document, sequence)) != 0) return rc;
    if ((rc = WWW_FlushPage("itemdetail-splitter")) != 0) return rc;
    if ((rc = lines("itemdetail-table-row", detail)) != 0) return rc;
    return WWW_FlushPage("itemdetail-close");
}
