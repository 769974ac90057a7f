// Serials library: issue groups of a title's items and the binding volumes of its items.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/sorting.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/circulation/ciu.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

using namespace purveyor_detail;

// Sorts a title's items into two kinds of lists: issue groups, keyed by SER_IssueKey, and binding
// volumes, keyed by the value of A82 or A85. Both are singly linked lists whose heads stay in this
// file, so a new build frees the previous one and pointers from it become invalid. Groups hold
// item sequences within the title, volumes hold item record numbers. The reads below work on a
// current file that helper calls switch, so the loops set ITEMS again before each item.
constexpr const char *SUB_VENDOR = "VEN"; // the demo subscription's vendor link

VirtualIssue *groups = nullptr;
BindingVolume *volumes = nullptr;

// An empty field gives 0, which the callers take as "no link" or "no vendor".
long number(Record *rec, const char *ref) {
    std::string v = field(rec, ref, 10);
    return std::strtol(v.c_str(), nullptr, 10);
}

void freeGroups() {
    while (groups != nullptr) {
        VirtualIssue *next = groups->next;
        LST_Free(&groups->sequences);
        delete groups;
        groups = next;
    }
}

// The item's sequence within its title (the access key of its title link).
long itemSequence(Record *item) {
    long title = 0, sequence = 0;
    if (UTL_SetFile("ITEMS") != 0) return 0;
    ACC_GetSeq(COMM.current_file, "BIBLS", item, item->id, &title, &sequence);
    return sequence;
}

// Counts the item into its group. Vendor and dates are overwritten by each item, so the last item
// with an eight-character date decides the group's arrival and expected date.
void addToGroup(VirtualIssue *g, Record *item, long vendor) {
    ++g->items;
    g->vendor = static_cast<int32_t>(vendor);
    if (PURVEYOR_CheckItemArrived(item)) ++g->arrived;
    long sequence = itemSequence(item);
    // Sequence 0 means none was found; such an item still counts in items but is not listed.
    if (sequence != 0) LST_Put(&g->sequences, static_cast<int32_t>(sequence));
    std::string arrival = field(item, "A02$b", 8);
    if (arrival.size() == 8 && arrival != g->arrival)
        std::snprintf(g->arrival, sizeof g->arrival, "%s", arrival.c_str());
    std::string expected = field(item, "A73", 8);
    if (expected.size() == 8 && expected != g->expected)
        std::snprintf(g->expected, sizeof g->expected, "%s", expected.c_str());
}

} // namespace

int SER_OpenVirtualIssues(long title, VirtualIssue **out, const char *mode, const char *sort) {
    freeGroups();
    if (out != nullptr) *out = nullptr;
    // The 0 in the second place ends the key list. A missing or non-numeric sort code makes the
    // first key 0 too, and the link order is kept.
    uint16_t keys[2] = {static_cast<uint16_t>(sort != nullptr ? std::atoi(sort) : 0), 0};
    OwnedList items{OwnedList::Allocated};
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(title), "MEX", nullptr, &items.list);
    if (rc != 0) return rc;
    if (items.list.count == 0) return 0;
    rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    // Sorting comes before grouping: a group stands where its first item stands, so the order of
    // the items becomes the order of the groups.
    if (keys[0] != 0) SRT_List(&items.list, keys, 'A');
    bool byVendor = mode != nullptr && std::strcmp(mode, "SUBLIB") == 0;
    VirtualIssue *last = nullptr;
    for (uint32_t i = 0; i < items.list.count; ++i) {
        OwnedRecord item;
        if (UTL_SetFile("ITEMS") != 0 ||
            UTL_ReadRecord(static_cast<uint32_t>(items.list.ids[i]), &item.rec) != 0)
            continue;
        long subscription = number(&item.rec, "ABO$L");
        // Items without a subscription belong to no issue group.
        if (subscription == 0) continue;
        long vendor = 0;
        if (byVendor) {
            OwnedRecord sub;
            if (UTL_SetFile("ABONN") == 0 &&
                UTL_ReadRecord(static_cast<uint32_t>(subscription), &sub.rec) == 0)
                vendor = number(&sub.rec, SUB_VENDOR);
        }
        // Reading the subscription made ABONN current; ITEMS must be current again before the
        // item's fields are used.
        UTL_SetFile("ITEMS");
        std::string key = SER_IssueKey(&item.rec, vendor);
        VirtualIssue *g = groups;
        while (g != nullptr && g->key != key)
            g = g->next;
        if (g == nullptr) {
            g = new VirtualIssue{};
            // The description comes from the group's first item, cut to 300 characters.
            std::snprintf(g->description, sizeof g->description, "%s",
                          field(&item.rec, "125", 300).c_str());
            // Eight zeros stand for "no date" until an item brings one.
            std::strcpy(g->expected, "00000000");
            std::strcpy(g->arrival, "00000000");
            LST_Alloc(&g->sequences, 0);
            g->key = key;
            (last != nullptr ? last->next : groups) = g;
            last = g;
        }
        addToGroup(g, &item.rec, vendor);
    }
    if (out != nullptr) *out = groups;
    return 0;
}

// Hands value through, so a caller can free the groups and return its result in one statement.
int SER_CloseVirtualIssues(int value) {
    freeGroups();
    return value;
}

// Rebuilds the shared groups and frees them again, so groups a caller still holds from
// SER_OpenVirtualIssues are gone afterwards. Sequences are appended; what the list already held
// stays.
int SER_GetIssueSequences(long title, long sequence, const char *mode, int filter, IdList *list) {
    VirtualIssue *found = nullptr;
    int rc = SER_OpenVirtualIssues(title, &found, mode, nullptr);
    for (VirtualIssue *g = found; rc == 0 && g != nullptr; g = g->next) {
        bool member = false;
        for (uint32_t i = 0; i < g->sequences.count && !member; ++i)
            member = g->sequences.ids[i] == sequence;
        if (!member) continue;
        for (uint32_t i = 0; i < g->sequences.count; ++i) {
            long s = g->sequences.ids[i];
            bool pass = filter == 0;
            // Filters 1 and 2 need the item itself: one that cannot be read passes neither. Filter
            // 0 reads nothing, and another value passes no item.
            if (filter == 1 || filter == 2) {
                long id = 0;
                OwnedRecord item;
                if (UTL_GetMexId(title, s, &id) == 0 &&
                    UTL_ReadRecord(static_cast<uint32_t>(id), &item.rec) == 0) {
                    bool arrived = PURVEYOR_CheckItemArrived(&item.rec) != 0;
                    pass = filter == 1 ? arrived : !arrived;
                }
            }
            if (pass) LST_Put(list, static_cast<int32_t>(s));
        }
    }
    return SER_CloseVirtualIssues(rc);
}

// The checks run in a fixed order and the first that fails gives the result: an item both on loan
// and on hold reports the loan. Leaves another file current than ITEMS.
int SER_ItemForBinding(Record *item) {
    if (!PURVEYOR_CheckItemArrived(item)) return SER_BIND_NOT_ARRIVED;
    int rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    OwnedRecord loan;
    rc = UTL_ReadRecord(item->id, &loan.rec);
    // The loan is stored under the item's own number. A loan record without a borrower, such as a
    // routing loan may be, does not block binding.
    if (rc == 0 && number(&loan.rec, "BOR$L") != 0) return SER_BIND_ON_LOAN;
    // No loan record is the normal case; other read errors end the check.
    if (rc != 0 && rc != UTL_E_NOT_STORED) return rc;
    // Only numbers and today's date go into the query.
    char query[160];
    std::snprintf(query, sizeof query, "MID=%ld AND EHD>=%s AND (STS=%s OR STS=%s)",
                  static_cast<long>(item->id), DAT_Sysdate("YYYYMMDD"), "B", "S");
    long holds = 0;
    rc = CIU_CountFind("HOLDS", query, &holds);
    if (rc != 0) return rc;
    if (holds > 0) return SER_BIND_HOLDS;
    if (number(item, "ABO$L") == 0) return SER_BIND_NO_SUBSCRIPTION;
    return 0;
}

// Null or the current head also clears the shared head, so a second call with null finds nothing
// to free. After the call the list's pointers are invalid.
void SER_FreeVolumesForBinding(BindingVolume *list) {
    if (list == nullptr || list == volumes) {
        list = volumes;
        volumes = nullptr;
    }
    while (list != nullptr) {
        BindingVolume *next = list->next;
        LST_Free(&list->items);
        delete list;
        list = next;
    }
}

int SER_BuildVolumesForBinding(BindingVolume **out, long title, const char *sublibrary,
                               const char *year, const char *copy) {
    SER_FreeVolumesForBinding(nullptr);
    if (out != nullptr) *out = nullptr;
    long subscriptions = 0;
    int rc = CIU_CountLinked("BIBLS", "ABO", title, nullptr, &subscriptions);
    if (rc != 0) return rc;
    if (subscriptions == 0) return 0;
    // Grouping is by year (A85) unless a schedule can be read and its 200 begins with "V"; then it
    // is by volume (A82).
    bool byVolume = false;
    {
        OwnedRecord schedule;
        if (SER_ReadPubl(title, &schedule.rec) == 0)
            byVolume = field(&schedule.rec, "200", 1) == "V";
    }
    const char *unit = byVolume ? "A82" : "A85";
    OwnedList items{OwnedList::Allocated};
    rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(title), "MEX", nullptr, &items.list);
    if (rc != 0) return rc;
    std::string sub = sublibrary != nullptr ? sublibrary : "";
    long wantYear = year != nullptr ? std::atol(year) : 0;
    long wantCopy = copy != nullptr ? std::atol(copy) : 0;
    BindingVolume *last = nullptr;
    for (uint32_t i = 0; i < items.list.count; ++i) {
        OwnedRecord item;
        if (UTL_SetFile("ITEMS") != 0 ||
            UTL_ReadRecord(static_cast<uint32_t>(items.list.ids[i]), &item.rec) != 0)
            continue;
        Record *it = &item.rec;
        if (!sub.empty() && field(it, "SUB", 11) != sub) continue;
        std::string c = field(it, "A83", 10);
        // Copy and year compare as numbers, so "03" matches 3. An item with an empty field passes,
        // and a wanted value of 0 switches the filter off.
        if (wantCopy != 0 && !c.empty() && std::atol(c.c_str()) != wantCopy) continue;
        std::string y = field(it, "A85", 10);
        if (wantYear != 0 && !y.empty() && std::atol(y.c_str()) != wantYear) continue;
        if (SER_ItemForBinding(it) != 0) continue;
        std::string value = field(it, unit, 11);
        // Without a volume or year value the item has no volume to go into and is left out.
        if (value.empty()) continue;
        BindingVolume *v = volumes;
        while (v != nullptr && v->value != value)
            v = v->next;
        if (v == nullptr) {
            v = new BindingVolume{value, title, {}, nullptr};
            LST_Alloc(&v->items, 0);
            (last != nullptr ? last->next : volumes) = v;
            last = v;
        }
        // The record number goes in here, not the sequence that issue groups keep.
        if (LST_Put(&v->items, static_cast<int32_t>(it->id)) != 0) continue;
    }
    if (out != nullptr) *out = volumes;
    return 0;
}
