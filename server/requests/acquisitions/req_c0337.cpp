// C0337: the texts of the serial navigation tree. Of twenty 50-character texts (1 to 20 in
// wire order) the handler fills: 6 "(n)" subscriptions of the title, 19 "(n)" routing lists
// of all of them; for copy_sequence: 7 and 9 the subscription by the display forms
// "NODEINFO" and "NODELOGI", 10 "(n)" its items, 11 "(n)" the sum of their claims, 12 "(n)"
// its routing lists; for the item of doc_number and item_sequence: 15 and 18 by "NODEINFO"
// and "CLAIMINFO". A count of 0 and a missing form leave their text empty. Always 0.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

namespace {


constexpr int TEXT_WIDTH = 50;

char *text(C0337Message *m, int number) {
    return m->node_texts[number - 1];
}

void count(C0337Message *m, int number, long n) {
    if (n != 0) std::snprintf(text(m, number), TEXT_WIDTH + 1, "(%ld)", n);
}

void decorate(C0337Message *m, int number, Record *rec, const char *form) {
    char out[1024] = "";
    if (UTL_WinDecoration(rec, form, out, sizeof out) == 0)
        std::snprintf(text(m, number), TEXT_WIDTH + 1, "%.*s", TEXT_WIDTH, out);
}

void titleTexts(C0337Message *m) {
    if (UTL_SetFile("BIBLS") != 0) return;
    OwnedList subs{OwnedList::Allocated};
    if (UTL_GetLinkList(static_cast<uint32_t>(m->doc_number), "ABO", nullptr, &subs.list) != 0)
        return;
    count(m, 6, static_cast<long>(subs.list.count));
    long lists = 0;
    for (uint32_t i = 0; i < subs.list.count; ++i) {
        long n = 0;
        if (CIU_CountLinked("ABONN", "RTL", subs.list.ids[i], nullptr, &n) == 0) lists += n;
    }
    count(m, 19, lists);
}

void subscriptionTexts(C0337Message *m) {
    uint32_t id = 0;
    if (UTL_GetId("BIBLS", "ABONN", static_cast<uint32_t>(m->doc_number), m->copy_sequence,
                  &id) != 0)
        return;
    OwnedRecord sub;
    if (UTL_ReadRecord(id, &sub.rec) != 0) return;
    decorate(m, 7, &sub.rec, "NODEINFO");
    decorate(m, 9, &sub.rec, "NODELOGI");
    OwnedList items{OwnedList::Allocated};
    if (UTL_GetLinkList(id, "MEX", nullptr, &items.list) == 0) {
        count(m, 10, static_cast<long>(items.list.count));
        long claims = 0;
        for (uint32_t i = 0; i < items.list.count; ++i) {
            if (UTL_SetFile("ITEMS") != 0) break;
            OwnedRecord item;
            if (UTL_ReadRecord(static_cast<uint32_t>(items.list.ids[i]), &item.rec) == 0)
                claims += SER_GetCounter(&item.rec);
        }
        count(m, 11, claims);
    }
    long lists = 0;
    if (CIU_CountLinked("ABONN", "RTL", id, nullptr, &lists) == 0) count(m, 12, lists);
}

void itemTexts(C0337Message *m) {
    OwnedRecord item;
    if (CIU_ReadMexRec(m->doc_number, m->item_sequence, nullptr, &item.rec) != 0) return;
    decorate(m, 15, &item.rec, "NODEINFO");
    decorate(m, 18, &item.rec, "CLAIMINFO");
}

} // namespace

int IFC_C0337(int32_t &length, char *record) {
    C0337Message m;
    IFC_IniC0337(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0337(remaining, in, &m);
    for (auto &t : m.node_texts)
        t[0] = '\0';
    titleTexts(&m);
    if (m.copy_sequence != 0) subscriptionTexts(&m);
    itemTexts(&m);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0337(written, out, &m);
    length = written;
    return 0;
}
