// List supplements (layouts in list_supplements.h).
#include "server/records/list_supplements.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/numeric_conversion.h"
#include "server/records/field_references.h"
#include "server/records/link_expansion.h"
#include "server/records/linked_retrieval.h"
#include "server/records/rec.h"

namespace {

constexpr int VALUE_MAX = 200;
constexpr int E_NO_LINK = -142; // the file defines no link entry of that name

// The supplement under construction.
struct Writer {
    std::string s;

    void printf(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        char buf[LSI_MAX_LEN + 1];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        if (n > 0) s.append(buf, static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
    }
    void fixed(std::string v, size_t width) {
        v.resize(width, ' ');
        s += v;
    }
};

// The field's value, at most 200 characters; empty when missing.
std::string value(Record *rec, const char *ref) {
    if (rec == nullptr) return std::string();
    char buf[VALUE_MAX + 1] = {};
    if (RCS_Get(rec, ref, buf, VALUE_MAX) != 0) return std::string();
    return buf;
}

long numberOf(Record *rec, const char *ref) {
    return std::strtol(value(rec, ref).c_str(), nullptr, 10);
}

// text(w) and number(w) of the header.
void text(Writer &w, Record *rec, const char *ref, size_t width) {
    w.fixed(value(rec, ref), width);
}

void number(Writer &w, Record *rec, const char *ref, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, numberOf(rec, ref));
    size_t n = std::strlen(buf);
    w.s += n > static_cast<size_t>(width) ? buf + (n - width) : buf;
}

// The current pool's file that the name stands for (its NAMI= entry, else the name itself).
ApplDictFile *LSI_FileByName(const char *name) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr) return nullptr;
    const char *alias = GEN_ADName(pool->names, name);
    return GEN_ADFile(pool->files, alias != nullptr ? alias : name);
}

// The record read into out, or null when it cannot be read.
Record *readRecord(ApplDictFile *file, long id, OwnedRecord &out) {
    if (file == nullptr || file->dd_file == nullptr || COMM.current_pool == nullptr || id <= 0)
        return nullptr;
    bool ok = REC_Read(COMM.current_pool->dd_pool, file->dd_file, static_cast<uint32_t>(id),
                       &out.rec, REC_MaxRecLen(), REC_EXTERNAL) == 0;
    return ok ? &out.rec : nullptr;
}

struct Link {
    long id = 0;
    long sequence = 0;
};

// link(target) of a record of file: of rec when given, else of record id read from file.
Link linkOf(ApplDictFile *file, const char *target, Record *rec, long id) {
    Link l;
    if (file == nullptr || (rec == nullptr && id <= 0)) return l;
    ACC_GetSeq(file, target, rec, static_cast<uint32_t>(id), &l.id, &l.sequence);
    return l;
}

// Link of the list's record, in the current file.
Link ownLink(Record *rec, const char *target) {
    return linkOf(COMM.current_file, target, rec, rec->id);
}

// link(target) of record n of the named file.
Link linkOfNamed(const char *fileName, const char *target, long n) {
    return n > 0 ? linkOf(LSI_FileByName(fileName), target, nullptr, n) : Link{};
}

// Adds the number of records linked to id through the link entry name of file to *count and
// gives the first linked id; E_NO_LINK when the file has no such entry.
int LSI_AddLinkCount(ApplDictFile *file, const char *name, long id, long *count, long *first) {
    if (first != nullptr) *first = 0;
    if (file == nullptr || COMM.current_pool == nullptr) return E_NO_LINK;
    ApplDictLink *link = GEN_ADLink(file->links, name);
    if (link == nullptr || link->dd_link == nullptr) return E_NO_LINK;
    DataDictPool *dd = COMM.current_pool->dd_pool;
    DataDictFile *ddFile = dd != nullptr ? GEN_DDFile(dd->files, link->dd_file_no) : nullptr;
    if (ddFile == nullptr) ddFile = file->dd_file;
    IdList ids{};
    int rc = RET_GetLinkList(COMM.current_pool, ddFile, link->dd_link, static_cast<int32_t>(id),
                             &ids, link->direct);
    if (rc == 0) {
        if (count != nullptr) *count += static_cast<long>(ids.count);
        if (first != nullptr && ids.count > 0) *first = ids.ids[0];
    }
    LST_Free(&ids);
    return rc;
}

long LSI_LinkCount(const char *name, long id) {
    long count = 0;
    LSI_AddLinkCount(COMM.current_file, name, id, &count, nullptr);
    return count;
}

const char *poolName() {
    return COMM.current_pool != nullptr && COMM.current_pool->name ? COMM.current_pool->name : "";
}
const char *fileName() {
    return COMM.current_file != nullptr && COMM.current_file->name ? COMM.current_file->name : "";
}

// Code R: the title, item and hold sequence of a hold record.
// The 1-based place of hold among the holds of item (the item's link "VOR", in id order), 0
// when it is not there: the number Server finds a hold by when the item's holds carry none.
long placeAmongItemHolds(ApplDictFile *items, long item, long hold) {
    ApplDictLink *link = items != nullptr ? GEN_ADLink(items->links, "VOR") : nullptr;
    if (link == nullptr || link->dd_link == nullptr || COMM.current_pool == nullptr) return 0;
    DataDictPool *dd = COMM.current_pool->dd_pool;
    DataDictFile *ddFile = dd != nullptr ? GEN_DDFile(dd->files, link->dd_file_no) : nullptr;
    if (ddFile == nullptr) ddFile = items->dd_file;
    IdList ids{};
    long place = 0;
    if (RET_GetLinkList(COMM.current_pool, ddFile, link->dd_link, static_cast<int32_t>(item), &ids,
                        link->direct) == 0) {
        std::sort(ids.ids, ids.ids + ids.count);
        for (uint32_t i = 0; i < ids.count && place == 0; ++i)
            if (ids.ids[i] == hold) place = static_cast<long>(i) + 1;
    }
    LST_Free(&ids);
    return place;
}

void holdKey(Writer &w, Record *rec) {
    ApplDictFile *holds = LSI_FileByName("HOLDS");
    if (holds == nullptr) return;
    COMM.current_file = holds;
    long count = 0, title = 0, itemSequence = 0;
    if (LSI_AddLinkCount(holds, "TIT", rec->id, &count, &title) != 0) return;
    Link hold = ownLink(rec, "BIBLS");
    if (title == 0) {
        long item = 0;
        count = 0;
        if (LSI_AddLinkCount(holds, "MEX", rec->id, &count, &item) != 0) return;
        ApplDictFile *items = LSI_FileByName("ITEMS");
        if (items == nullptr) return;
        Link l = linkOf(items, "BIBLS", nullptr, item);
        title = l.id;
        itemSequence = l.sequence;
        hold = ownLink(rec, "ITEMS");
        // An item's holds have no queue numbers of their own: the key names the hold's place.
        if (hold.sequence == 0) hold.sequence = placeAmongItemHolds(items, item, static_cast<long>(rec->id));
        COMM.current_file = holds;
    }
    w.printf("%09ld%06ld%04ld01", title, itemSequence, hold.sequence);
}

// ---- Layouts ----
//
// A supplement is its code's head (the parts that follow links or read other records), then
// its cells in order: field values of the list's record set to a width, fixed texts, flags.

enum class CellKind : uint8_t {
    End,     // no more cells
    Text,    // the field's text, cut or blank-filled to width
    TextOr,  // as Text; an empty field takes the text of the field named by text
    Number,  // the field's number, zero-filled to width (its last digits when longer)
    Literal, // ref itself
    Flag,    // 'Y' when the field begins with text, else 'N'
    Id,      // the record number, zero-filled to width
    Digits,  // the field's amount in interface digits, to width
    Micros,  // the field's amount in millionths ("%6.6f"), to width
};

struct Cell {
    CellKind kind;
    const char *ref;
    int width;
    const char *text;
};

void writeCell(Writer &w, Record *rec, const Cell &cell) {
    switch (cell.kind) {
    case CellKind::End:
        break;
    case CellKind::Text:
        text(w, rec, cell.ref, static_cast<size_t>(cell.width));
        break;
    case CellKind::TextOr: {
        std::string v = value(rec, cell.ref);
        w.fixed(v.empty() ? value(rec, cell.text) : v, static_cast<size_t>(cell.width));
        break;
    }
    case CellKind::Number:
        number(w, rec, cell.ref, cell.width);
        break;
    case CellKind::Literal:
        w.s += cell.ref;
        break;
    case CellKind::Flag:
        w.s += value(rec, cell.ref).compare(0, std::strlen(cell.text), cell.text) == 0 ? 'Y' : 'N';
        break;
    case CellKind::Id:
        w.printf("%0*ld", cell.width, static_cast<long>(rec->id));
        break;
    case CellKind::Digits: {
        // Amounts are stored right-aligned ("       12,50"): the digits alone, zero-filled.
        std::string v = value(rec, cell.ref);
        v.erase(0, v.find_first_not_of(' '));
        v.erase(v.find_last_not_of(' ') + 1);
        char digits[16] = {};
        CON_NumToIfc(v.c_str(), static_cast<int>(v.size()), digits);
        w.fixed(digits, static_cast<size_t>(cell.width));
        break;
    }
    case CellKind::Micros: {
        std::string v = value(rec, cell.ref);
        double amount = 0;
        CON_NumToDob(v.c_str(), static_cast<int>(v.size()), &amount);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%6.6f", amount * 1000000.0);
        w.fixed(buf, static_cast<size_t>(cell.width));
        break;
    }
    }
}

constexpr Cell text(const char *ref, int width) {
    return {CellKind::Text, ref, width, nullptr};
}

constexpr Cell textOr(const char *ref, const char *other, int width) {
    return {CellKind::TextOr, ref, width, other};
}
constexpr Cell number(const char *ref, int width) {
    return {CellKind::Number, ref, width, nullptr};
}
constexpr Cell literal(const char *s) {
    return {CellKind::Literal, s, 0, nullptr};
}
constexpr Cell flag(const char *ref, const char *prefix) {
    return {CellKind::Flag, ref, 0, prefix};
}
constexpr Cell id(int width) {
    return {CellKind::Id, nullptr, width, nullptr};
}

// ---- Heads: false when nothing more is written ----

bool recordNumber(Writer &w, Record *, char) {
    w.printf("%06ld", static_cast<long>(COMM.list_record_no));
    return true;
}

bool user(Writer &w, Record *rec, char) {
    Link l = ownLink(rec, "USERS");
    w.printf("%011ld!%02ld", l.id, l.sequence);
    return true;
}

bool titleOfCopy(Writer &w, Record *rec, char) {
    Link title = ownLink(rec, "BIBLS");
    long holds = LSI_LinkCount("VOR", rec->id);
    if (title.id > 0) LSI_AddLinkCount(LSI_FileByName("BIBLS"), "VOR", title.id, &holds, nullptr);
    OwnedRecord loan;
    char status = 'N';
    if (readRecord(LSI_FileByName("LOANS"), rec->id, loan)) {
        std::string s = value(&loan.rec, "100");
        if (!s.empty() && s[0] != 'R') status = s[0];
    }
    w.printf("%06ld%04ld0000%c", title.sequence, holds, status);
    return true;
}

bool holdingsKey(Writer &w, Record *rec, char) {
    w.printf("%1s-%3s%09ld%5s%5s%1s%09ld%05ld", poolName(), fileName(), static_cast<long>(rec->id),
             "853", "853", "", 0L, numberOf(rec, "863$9"));
    return true;
}

bool recordKey(Writer &w, Record *rec, char) {
    w.printf("%1s-%3s%09ld", poolName(), fileName(), static_cast<long>(rec->id));
    return true;
}

bool orderOrSubscription(Writer &w, Record *rec, char code) {
    Link l = code == 'I' ? linkOfNamed("ORDER", "BIBLS", numberOf(rec, "ORD$L"))
                         : linkOfNamed("ABONN", "BIBLS", numberOf(rec, "ABO$L"));
    w.printf("%c%09ld%05ld%015ld", code == 'I' ? 'O' : 'C', l.id, l.sequence,
             static_cast<long>(rec->id));
    return true;
}

// K and V: the item's title; V also its borrower and title text.
bool itemTitle(Writer &w, Record *rec, char code) {
    ApplDictFile *items = LSI_FileByName("ITEMS");
    if (items == nullptr) return false;
    Link l = linkOf(items, "BIBLS", nullptr, rec->id);
    w.printf("%09ld%06ld", l.id, l.sequence);
    if (code == 'V') {
        number(w, rec, "BOR$L", 12);
        OwnedRecord item;
        text(w, readRecord(items, rec->id, item), "120", 30);
    }
    return true;
}

bool keyTail(Writer &w, Record *rec, char) {
    std::string key = value(rec, "KEY");
    if (key.size() == 15) w.s += key.substr(3);
    return true;
}

bool invoiceLine(Writer &w, Record *rec, char) {
    // The invoice head, expanded so that its vendor link carries the vendor's name.
    Link invoice = ownLink(rec, "INVHD");
    ApplDictFile *heads = LSI_FileByName("INVHD");
    OwnedRecord head;
    Record *h = readRecord(heads, invoice.id, head);
    if (h != nullptr) REC_ExpandLink(COMM.current_pool, heads, h);
    text(w, h, "VDR$a", 20);
    text(w, h, "100", 30);
    w.printf("%05ld", invoice.sequence);
    // Expansion adds subfields beside ORD$L but never changes it: read from the record.
    Link title = linkOfNamed("ORDER", "BIBLS", numberOf(rec, "ORD$L"));
    w.printf("%09ld%05ld", title.id, title.sequence);
    return true;
}

bool ownTitle(Writer &w, Record *rec, char) {
    Link l = ownLink(rec, "BIBLS");
    w.printf("%09ld%05ld", l.id, l.sequence);
    return true;
}

bool budget(Writer &w, Record *rec, char) {
    OwnedRecord budgetRecord;
    long n = numberOf(rec, "BUD$L");
    Record *b = n > 0 ? readRecord(LSI_FileByName("BUDGT"), n, budgetRecord) : nullptr;
    w.s += value(b, "105") == "AC" ? 'Y' : 'N';
    text(w, b, "100", 50);
    w.printf("%015ld", static_cast<long>(rec->id));
    return true;
}

bool hold(Writer &w, Record *rec, char) {
    holdKey(w, rec);
    return true;
}

bool titleSequence(Writer &w, Record *rec, char) {
    w.printf("%06ldN%04ld ", ownLink(rec, "BIBLS").sequence,
             static_cast<long>(COMM.list_record_no));
    return true;
}

bool orderTitle(Writer &w, Record *rec, char) {
    Link order = ownLink(rec, "ORDER");
    Link title = linkOfNamed("ORDER", "BIBLS", order.id);
    w.printf("%09ld%05ld%03ld", title.id, title.sequence, order.sequence);
    return true;
}

bool issue(Writer &w, Record *rec, char) {
    Link title = ownLink(rec, "BIBLS");
    Link sub = linkOfNamed("ABONN", "BIBLS", numberOf(rec, "ABO$L"));
    std::string claimed = value(rec, "A02$b");
    w.printf("%09ld%06ld%05ld%03ld%c", title.id, title.sequence, sub.sequence, 0L,
             !claimed.empty() && claimed != "00000000" ? 'Y' : ' ');
    return true;
}

bool titleTwice(Writer &w, Record *rec, char) {
    Link l = ownLink(rec, "BIBLS");
    w.printf("%09ld%05ld%03ld%09ld%05ld", l.id, l.sequence, 1L, l.id, 0L);
    return true;
}

bool serialKey(Writer &w, Record *rec, char) {
    w.printf("%1s-%3s%09ld%5s%1s%09ld%04ld", poolName(), fileName(), static_cast<long>(rec->id),
             "853", "", 0L, 0L);
    return true;
}

bool vendorOrder(Writer &w, Record *rec, char) {
    std::string vendor = value(rec, "VDR");
    if (vendor.size() > 20) vendor.resize(20);
    w.printf("%09ld%06ld%-20s%09ld%09ld%5s%5s%-20s", numberOf(rec, "BIB$L"), numberOf(rec, "BIB$s"),
             vendor.empty() ? "" : "SUBLIB", numberOf(rec, "ITM"), numberOf(rec, "ITA"), "", "",
             vendor.c_str());
    return true;
}

bool subscribed(Writer &w, Record *rec, char) {
    w.printf("%1s-%3s%09ld%c", poolName(), fileName(), static_cast<long>(rec->id),
             LSI_LinkCount("ABO", rec->id) > 0 ? 'Y' : 'N');
    return true;
}

bool routingMember(Writer &w, Record *rec, char) {
    Link routing = linkOfNamed("ROUTL", "ABONN", numberOf(rec, "RTL$L"));
    Link title = linkOfNamed("ABONN", "BIBLS", routing.id);
    w.printf("%09ld%05ld%02ld%011ld!", title.id, title.sequence, routing.sequence,
             numberOf(rec, "BOR$L"));
    return true;
}

bool invoiceNote(Writer &w, Record *rec, char) {
    Link invoice = ownLink(rec, "INVHD");
    OwnedRecord head;
    text(w, readRecord(LSI_FileByName("INVHD"), invoice.id, head), "100", 40);
    std::string note = value(rec, "205");
    w.fixed(note.empty() ? "-" : note, 200);
    return true;
}

bool routingList(Writer &w, Record *rec, char) {
    ApplDictFile *routing = LSI_FileByName("ROUTL");
    ApplDictFile *subscriptions = LSI_FileByName("ABONN");
    if (routing == nullptr || subscriptions == nullptr) return false;
    Link title = linkOf(subscriptions, "BIBLS", nullptr, numberOf(rec, "ABO$L"));
    COMM.current_file = routing;
    Link sub = ownLink(rec, "ABONN");
    w.printf("%09ld%05ld%02ld", title.id, title.sequence, sub.sequence);
    return true;
}

struct Layout {
    char code;
    bool (*head)(Writer &, Record *, char); // or none
    Cell cells[10];
};

const Layout kLayouts[] = {
    {'#', recordNumber, {}},
    {'A', user, {}},
    {'B', nullptr, {text("100", 20), text("102", 150)}},
    {'C', titleOfCopy, {text("120", 30), literal("00000")}},
    {'D', holdingsKey, {}},
    {'E', nullptr, {text("100", 50), text("104", 5), text("105", 2), literal(" ")}},
    {'G',
     nullptr,
     {number("BOR$L", 12),
      id(15),
      number("BIB$L", 9),
      text("110", 1),
      literal("Y"),
      text("201", 1),
      {CellKind::Digits, "202", 14, nullptr}}},
    {'H', recordKey, {}},
    {'I', orderOrSubscription, {number("301", 8)}},
    {'i', orderOrSubscription, {number("301", 8)}},
    {'K', itemTitle, {number("103", 8), number("104", 4), text("100", 1)}},
    {'V', itemTitle, {number("103", 8), number("104", 4)}},
    {'M', keyTail, {}},
    {'N', invoiceLine, {}},
    {'O',
     ownTitle,
     // Orders keep their number in NUM; 102 where a site's records carry it there.
     {textOr("102", "NUM", 30), text("118", 20), text("115", 1), text("116", 1), flag("103", "CLS"),
      text("100", 1), number("129", 5)}},
    {'Q', budget, {}},
    {'R', hold, {}},
    {'S', titleSequence, {}},
    {'T', nullptr, {text("100", 4)}},
    {'X', orderTitle, {}},
    {'Y',
     nullptr,
     {text("100", 3),
      text("110", 8),
      number("102", 6),
      text("101", 50),
      {CellKind::Micros, "111", 12, nullptr}}},
    {'Z', nullptr, {flag("204", "Y"), text("SUB", 5)}},
    {'a', issue, {}},
    {'b', titleTwice, {}},
    {'c', serialKey, {}},
    {'d', vendorOrder, {}},
    {'e', nullptr, {id(9), literal("000000"), text("120", 31), text("100$a", 80)}},
    {'h', subscribed, {}},
    {'m', routingMember, {}},
    {'n', nullptr, {text("100", 30)}},
    {'o', invoiceNote, {}},
    {'r', routingList, {}},
    {'u', nullptr, {id(11), literal("!"), text("100", 20), text("102", 100)}},
};
// Any other code: the record number.
const Layout kOtherCode = {'\0', nullptr, {id(9)}};

void supplement(Writer &w, Record *rec, char code) {
    const Layout *layout = &kOtherCode;
    for (const Layout &row : kLayouts)
        if (row.code == code) layout = &row;
    if (layout->head && !layout->head(w, rec, code)) return;
    for (const Cell &cell : layout->cells) {
        if (cell.kind == CellKind::End) break;
        writeCell(w, rec, cell);
    }
}

} // namespace

int LSI_Supplement(DataBuffer *out, Record *record, char code) {
    if (out == nullptr) return 0;
    MEM_DataInit(out, LSI_MAX_LEN);
    if (out->data == nullptr) return 0;
    std::memset(out->data, ' ', LSI_MAX_LEN);
    if (record == nullptr) return 0;
    ApplDictFile *current = COMM.current_file;
    Writer w;
    supplement(w, record, code);
    COMM.current_file = current;
    size_t n = w.s.size() < static_cast<size_t>(LSI_MAX_LEN) ? w.s.size() : LSI_MAX_LEN;
    std::memcpy(out->data, w.s.data(), n);
    out->length = static_cast<uint32_t>(n);
    return 0;
}
