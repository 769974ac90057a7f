// C0302: the issue groups of a title as list lines (kind "d"; form "VDRGROUP" when grouped by
// vendor, "SUBLIB", else "ALLGROUP"; at most 40 group lines from start); line_number is the
// place of the group of item_sequence.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

using purveyor_detail::field;

namespace {

// Builds one page of group lines for a title and encodes it as the reply. The virtual issue groups
// are opened first and walked once in list order; that single walk counts the groups, finds the
// requested item's place and writes the lines that belong to the page. Each line is a temporary
// record filled from the group and passed to the list form. The current file is shared state:
// looking up a vendor changes it, so it is set again before a line is formatted.
constexpr int LIST_LINES = 40;

// Closes the virtual issues on every return path, so the groups may be used only while this object
// lives.
struct Groups {
    VirtualIssue *first = nullptr;
    ~Groups() { SER_CloseVirtualIssues(0); }
};

// Pads with zeros to nine digits: 12 becomes "000000012".
void putNumber(Record *rec, const char *ref, long n) {
    char t[16];
    std::snprintf(t, sizeof t, "%09ld", n);
    RCS_Put(rec, ref, t);
}

bool holds(const IdList &list, long sequence) {
    for (uint32_t k = 0; k < list.count; ++k)
        if (static_cast<long>(list.ids[k]) == sequence) return true;
    return false;
}

// The vendor's code and name of a group into the working record.
void putVendor(Record *rec, long vendor) {
    OwnedRecord v;
    // A vendor that can't be read is no error: the line is still listed, just without code and
    // name. VENDR may stay the current file afterwards.
    if (UTL_SetFile("VENDR") != 0 || UTL_ReadRecord(static_cast<uint32_t>(vendor), &v.rec) != 0)
        return;
    std::string code = field(&v.rec, "100", 20);
    if (code.empty()) code = field(&v.rec, "COD", 20); // the demo's vendors keep it in COD
    std::string name = field(&v.rec, "102", 100);
    if (name.empty()) name = field(&v.rec, "NAM", 100);
    if (!code.empty()) RCS_Put(rec, "VDR", code.c_str());
    if (!name.empty()) RCS_Put(rec, "VDN", name.c_str());
}

int C0302_GroupList(C0302Message *m) {
    Groups groups;
    int rc = SER_OpenVirtualIssues(m->doc_number, &groups.first, m->group_mode, m->group_key);
    if (rc != 0) return rc;
    const bool byVendor = std::strncmp(m->group_mode, "SUBLIB", 6) == 0;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    ApplDictFormat *form = FRM_GetListForm(byVendor ? "VDRGROUP" : "ALLGROUP");
    if (form == nullptr) return UTL_E_NO_FORM;
    m->no_lines = 0;
    m->total_no_lines = 0;
    // Stays 1 when no item is asked for or no group holds it.
    m->line_number = 1;
    if (m->start == 0) m->start = 1;
    int flag = 0;
    // Called without a record, before any group line; its count is not added to no_lines.
    if ((rc = FRM_RecList(&m->list_lines, form, nullptr, &flag, ' ')) != 0) return rc;
    int number = 0;
    for (VirtualIssue *g = groups.first; g != nullptr; g = g->next) {
        ++number;
        ++m->total_no_lines;
        // Tested before the page check, so a group outside the page is found too.
        if (m->item_sequence != 0 && holds(g->sequences, m->item_sequence))
            m->line_number = number;
        // Skips rather than ends the loop, because the total must cover all groups. With start 41,
        // groups 1 to 40 are only counted.
        if (number < m->start || m->no_lines > LIST_LINES - 1) continue;
        OwnedRecord line;
        if ((rc = REC_Init(&line.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
        putNumber(&line.rec, "ITM", g->items);
        putNumber(&line.rec, "ITA", g->arrived);
        // Items still to come: 5 items with 3 arrived give "000000002".
        putNumber(&line.rec, "ITX", g->items - g->arrived);
        if (g->description[0] != 0) RCS_Put(&line.rec, "125", g->description);
        RCS_Put(&line.rec, "A73", g->expected);
        RCS_Put(&line.rec, "A02$b", g->arrival);
        if (g->vendor > 0) putVendor(&line.rec, g->vendor);
        putNumber(&line.rec, "BIB$L", m->doc_number);
        // The group's first sequence stands for it in the line; an empty group gives "000000".
        const long first = g->sequences.count > 0 ? static_cast<long>(g->sequences.ids[0]) : 0;
        char seq[16];
        std::snprintf(seq, sizeof seq, "%06ld", first);
        RCS_Put(&line.rec, "BIB$s", seq);
        // putVendor may have left VENDR current.
        if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
        int written = 0;
        if ((rc = FRM_RecList(&m->list_lines, form, &line.rec, &written, 'd')) != 0) return rc;
        m->no_lines += written;
    }
    return 0;
}

} // namespace

int IFC_C0302(int32_t &length, char *record) {
    C0302Message m;
    IFC_IniC0302(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0302(remaining, in, &m);
    int result = C0302_GroupList(&m);
    // The sign of the result picks the message table: negative codes are looked up in "Common",
    // positive ones in "C03". The reply is encoded in either case.
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C03", &m.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0302(written, out, &m);
    length = written;
    // Freed only after the reply has been encoded from the message.
    MEM_DataFree(&m.list_lines);
    return result;
}
