// Serials library: subscriptions, issues, expected items, claims, routing and the log of a run.
#include "server/requests/acquisitions/req_ser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_f853.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/acq.h"
#include "server/services/sta.h"
#include "server/services/utl.h"

namespace {

using namespace purveyor_detail;

// Fields of the demo's stored layout (see req_ser.h).
constexpr const char *SUB_TITLE = "BIB";
constexpr const char *SUB_COPY = "SEQ";
constexpr const char *ITEM_TITLE = "BIB";
constexpr const char *ITEM_STATUS = "STA";
constexpr int NOT_STORED = UTL_E_NOT_STORED;

// The text is cut at ten characters. An empty or blank field gives 0, so callers such as
// SER_CreateItems and SER_SetNewEda treat 0 as "no link".
long number(Record *rec, const char *ref) {
    std::string v = field(rec, ref, 10);
    size_t start = v.find_first_not_of(' ');
    return start == std::string::npos ? 0 : std::strtol(v.c_str() + start, nullptr, 10);
}

// Pads with zeros to nine digits, the form in which this code writes record links: 42 becomes
// "000000042".
std::string nine(long n) {
    char t[16];
    std::snprintf(t, sizeof t, "%09ld", n);
    return t;
}

// Deletes until RCS_Delete reports a failure; the guard ends the loop after 100 deletions at the
// latest.
void removeAll(Record *rec, const char *ref) {
    for (int guard = 0; guard < 100 && RCS_Delete(rec, ref) == 0; ++guard) {
    }
}

// Makes file current and reads record id into rec.
int readIn(const char *file, long id, Record *rec) {
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    // The file has already been made current here, so a call with an id of 0 or less still changes
    // the caller's current file.
    if (id <= 0) return NOT_STORED;
    return UTL_ReadRecord(static_cast<uint32_t>(id), rec);
}

// The records that link of record id of file reaches.
int linked(const char *file, long id, const char *link, OwnedList &out) {
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    return UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &out.list);
}

// Stores a new record of the current file: prepared, counted under "NEW", inserted.
int insertNew(Record *rec) {
    // The new record goes into whatever file is current, so the caller must set it right before
    // the call.
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    int rc = REC_Prepare(pool, file, rec, 'N');
    if (rc < 0) return rc;
    // The statistics events are prepared before the insert but counted only after it succeeded; a
    // failed insert frees them uncounted.
    DataBuffer events{};
    STA_Prepare("NEW", COMM.current_file, rec, &events);
    rc = REC_Insert(pool, file, rec);
    if (rc != 0) {
        STA_Free(&events);
        return rc;
    }
    STA_Count(&events);
    return 0;
}

// ---- State of one item-creation run ----

struct CreationRun {
    Record *issue = nullptr;
    long title = 0;
    int parameters = 0;
};
// UTL_ProcessRecordList hands createItem only the subscription, so the rest of the run's data
// travels through this shared variable. SER_CreateItems fills it before the run and resets it
// afterwards, so the borrowed issue pointer does not outlive the call. Two runs must not overlap.
CreationRun run;

// Eight characters hold a YYYYMMDD date, so comparing two such texts as strings also orders them
// by date.
std::string dateKey(Record *rec, const char *ref) {
    return field(rec, ref, 8);
}

// Each value of the enumeration and chronology, followed by "+".
const char *const KEY_FIELDS[] = {"A82",   "A84", "A70",   "A75$d", "A75$e", "A75$f", "A75$g",
                                  "A75$h", "A85", "A76$j", "A76$k", "A76$l", "A76$m"};

// Whether the subscription already has an item of the new item's issue: 1 yes, 0 no, or the
// error of reading its items.
int duplicateIssue(long subscription, Record *item) {
    std::string key = SER_IssueKey(item, 0);
    long title = number(item, ITEM_TITLE);
    OwnedList items{OwnedList::Allocated};
    int rc = linked("ABONN", subscription, "MEX", items);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < items.list.count; ++i) {
        OwnedRecord other;
        rc = readIn("ITEMS", items.list.ids[i], &other.rec);
        // A linked id without a stored record cannot be a duplicate and is skipped; any other read
        // failure ends the search.
        if (rc == NOT_STORED) continue;
        if (rc != 0) return rc;
        if (number(&other.rec, ITEM_TITLE) == title && SER_IssueKey(&other.rec, 0) == key) return 1;
    }
    return 0;
}

// One subscription of the run: its expected item of the issue, unless the user may not act
// for its sublibrary, the issue lies outside its dates or it has the issue already.
int createItem(Record *subscription) {
    Record *issue = run.issue;
    if (UTL_CheckSubPerm(field(subscription, "SUB", 5).c_str()) != 0) return 0;
    std::string date = dateKey(issue, "106");
    std::string start = dateKey(subscription, "104");
    std::string end = dateKey(subscription, "105");
    // Both limits are inclusive: with 20240301 to 20240331, an issue of 20240331 gets its item and
    // one of 20240401 does not. An empty start date sets no lower bound, because no text sorts
    // before the empty one.
    if (date < start) return 0;
    // An empty end date is an open subscription: no upper bound.
    if (!end.empty() && date > end) return 0;

    OwnedRecord item;
    int rc = REC_Init(&item.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    Record *it = &item.rec;
    RCS_Put(it, ITEM_TITLE, nine(run.title).c_str());
    RCS_Put(it, "ABO$L", nine(static_cast<long>(subscription->id)).c_str());
    static const char *const fromSubscription[][2] = {
        {"SUB", "SUB"},   {"110", "A95"},       {"111", "105"},     {"112", "100$t"},
        {"113", "100$a"}, {"114", "107$t"},     {"115", "107$a"},   {"123", "A98$a"},
        {"124", "A98$c"}, {"125", ITEM_STATUS}, {"ORD$L", "ORD$L"}, {"ORD$a", "ORD$a"}};
    for (auto &m : fromSubscription)
        UTL_CopyTag(subscription, m[0], it, m[1]);
    long copy = number(subscription, SUB_COPY);
    if (copy != 0) RCS_Put(it, "A83", std::to_string(copy).c_str());
    static const char *const fromIssue[][2] = {
        {"101", "125"},   {"102", "A85"},   {"130", "A76$j"}, {"131", "A76$k"}, {"132", "A76$l"},
        {"133", "A76$m"}, {"103", "A82"},   {"104", "A84"},   {"105", "A70"},   {"120", "A75$d"},
        {"121", "A75$e"}, {"122", "A75$f"}, {"123", "A75$g"}, {"124", "A75$h"}, {"106", "A72"},
        {"106", "A73"},   {"107", "A71"}};
    for (auto &m : fromIssue)
        UTL_CopyTag(issue, m[0], it, m[1]);
    RCS_Put(it, "A97", "02");
    UTL_CopyTag(issue, "A98$c", it, "A98$c");
    UTL_CopyTag(issue, "A95", it, "A95");
    UTL_CopyTag(issue, "A97", it, "A97");
    // This has to follow the copying above: it reads the subscription link ABO$L and the date A73,
    // which was filled from the issue's "106".
    SER_SetNewEda(it);
    rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    PURVEYOR_ItemDefaults(run.parameters, it);

    rc = duplicateIssue(static_cast<long>(subscription->id), it);
    if (rc < 0) return rc; // a failed search is no proof that the issue is new
    if (rc == 1) return 0;
    // duplicateIssue has moved the current file to ABONN or ITEMS, depending on whether the
    // subscription had items. insertNew stores into the current file, so ITEMS is set again.
    rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    return insertNew(it);
}

} // namespace

// Builds a text that is equal for two items of the same issue. A vendor other than 0 goes in front
// as nine digits; duplicateIssue passes 0 and so compares the fields alone.
std::string SER_IssueKey(Record *item, long vendor) {
    std::string key;
    if (vendor != 0) key = nine(vendor);
    for (const char *ref : KEY_FIELDS) {
        char buf[101];
        if (RCS_Get(item, ref, buf, 100) == 0) key += buf;
        // The "+" is added for a missing field too, which keeps the positions apart: "12" in A82
        // alone starts "12++", while "12" in A84 alone starts "+12+".
        key += '+';
    }
    return key;
}

// Goes from title and copy to the subscription, then from the subscription and routing number to
// the routing list. Both outputs start at 0 and either pointer may be null. With routing 0 only
// the subscription is looked up; when the list is not found, the subscription found before it
// stays set.
int SER_AboRtlId(long title, long copy, long routing, long *subscription, long *list) {
    if (subscription != nullptr) *subscription = 0;
    if (list != nullptr) *list = 0;
    uint32_t found = 0;
    int rc = UTL_GetId("BIBLS", "ABONN", static_cast<uint32_t>(title), copy, &found);
    if (rc != 0) return rc;
    if (subscription != nullptr) *subscription = static_cast<long>(found);
    if (routing == 0) return 0;
    uint32_t rtl = 0;
    rc = UTL_GetId("ABONN", "ROUTL", found, routing, &rtl);
    if (rc == 0 && list != nullptr) *list = static_cast<long>(rtl);
    return rc;
}

// Finds the borrower's member record and strikes it off the list by setting its id to 0: with ids
// 7, 8, 9 and the borrower in 8, the list becomes 7, 0, 9. Later calls skip the zeros, so the ids
// left over are the members not yet matched. On success the record stays in rec for the caller to
// free.
int SER_MemberRecordLookup(IdList *members, Record *rec, long borrower) {
    for (uint32_t i = 0; i < members->count; ++i) {
        if (members->ids[i] == 0) continue;
        int rc = readIn("RMEMB", members->ids[i], rec);
        // A member that cannot be read ends the whole search, and whatever the reason was, the
        // caller sees NOT_STORED.
        if (rc != 0) return NOT_STORED;
        if (number(rec, "BOR$L") == borrower) {
            members->ids[i] = 0;
            return 0;
        }
        REC_Free(rec);
    }
    return NOT_STORED;
}

// Copies the title into target and leaves only one 863 field there. Deleting an occurrence moves
// the later ones up: to keep the third of five, "863.1" is deleted twice, then "863.2" until none
// is left. The title itself is not changed.
int SER_Cut863x(Record *title, Record *target, int n) {
    int rc = REC_Copy(target, title);
    if (rc != 0) return rc;
    // SER_BuildIssue863X writes the id of its pattern into BIB$L, so the cut copy has to carry the
    // title's id.
    target->id = title->id;
    if (n <= 0) n = 1; // no occurrence: the first 863 field
    // Remove every 863 but the n-th: those before it first, then those after.
    for (int i = 1; i < n; ++i)
        if (RCS_Delete(target, "863.1") != 0) break;
    for (int guard = 0; guard < 1000 && RCS_Delete(target, "863.2") == 0; ++guard) {
    }
    // Records which occurrence was kept, since in target it is now the first.
    COMM.list_record_no = n;
    return 0;
}

// Returns the 1-based place of the first 863 field whose $9 equals the copy, or 0 when there is
// none. SER_Cut863x reads such a 0 as the first field.
int SER_Get863xRept(Record *rec, long copy) {
    for (int n = 1; n < 1000; ++n) {
        char ref[16], buf[16];
        std::snprintf(ref, sizeof ref, "863.%d", n);
        // One character is enough to test whether the occurrence exists; the first missing one
        // ends the search.
        if (RCS_Get(rec, ref, buf, 1) != 0) return 0;
        std::snprintf(ref, sizeof ref, "863.%d$9", n);
        std::string v = RCS_Get(rec, ref, buf, 10) == 0 ? std::string(buf) : std::string();
        // An empty $9 is ruled out first, as it would otherwise convert to 0 and match copy 0.
        if (!v.empty() && std::strtol(v.c_str(), nullptr, 10) == copy) return n;
    }
    return 0;
}

int SER_UpdateRoute(long list, long item) {
    OwnedRecord rec;
    int rc = readIn("ROUTL", list, &rec.rec);
    if (rc != 0) return rc;
    RCS_Put(&rec.rec, "106", DAT_Sysdate("YYYYMMDD"));
    RCS_Put(&rec.rec, "ITM$L", nine(item).c_str());
    return UTL_UpdateRecord(&rec.rec);
}

// Finds the routing list that follows previous, or the first one when previous is 0, among the
// lists of the item's first subscription. Lists whose "102" is not "AC" are passed over: with
// lists 11, 12, 13, previous 11 and 12 not "AC", the result is 13. A previous that is not among
// the lists gives SER_NO_ROUTE.
int SER_RouteInfo(long item, long previous, long *list, long *borrower, long *days) {
    *list = 0;
    *borrower = 0;
    *days = 0;
    OwnedList subscriptions{OwnedList::Allocated};
    int rc = linked("ITEMS", item, "ABO", subscriptions);
    if (rc != 0) return rc;
    if (subscriptions.list.count == 0) return SER_NO_ROUTE;
    OwnedList lists{OwnedList::Allocated};
    rc = linked("ABONN", subscriptions.list.ids[0], "RTL", lists);
    if (rc != 0) return rc;
    // Each list is tried at most once: a walk past every list ends without a route.
    for (uint32_t tries = 0; tries <= lists.list.count; ++tries) {
        uint32_t at = 0;
        if (previous != 0) {
            while (at < lists.list.count && lists.list.ids[at] != previous)
                ++at;
            if (at == lists.list.count) return SER_NO_ROUTE;
            ++at;
        }
        if (at >= lists.list.count) return SER_NO_ROUTE;
        long chosen = lists.list.ids[at];
        OwnedRecord rec;
        rc = readIn("ROUTL", chosen, &rec.rec);
        if (rc != 0) return rc;
        if (field(&rec.rec, "102", 2) != "AC") {
            previous = chosen;
            continue;
        }
        *list = chosen;
        *borrower = number(&rec.rec, "BEN$L");
        // The total time is the days per member times the number of members: 7 days and 4 members
        // give 28. A list without members counts as one, giving 7.
        long perMember = std::strtol(field(&rec.rec, "103", 2).c_str(), nullptr, 10);
        long members = 0;
        rc = CIU_CountLinked("ROUTL", "RTM", chosen, nullptr, &members);
        if (rc != 0) return rc;
        *days = perMember * (members > 0 ? members : 1);
        return 0;
    }
    return SER_NO_ROUTE;
}

// Flag 1 marks the item with "05" in A97 and writes its loan record with the routing list. Any
// other flag removes A97 only when it is "05", so other process states survive, and leaves the
// loan alone.
int SER_SetItemCirculate(long item, long list, int flag) {
    OwnedRecord rec;
    int rc = readIn("ITEMS", item, &rec.rec);
    if (rc != 0) return rc;
    if (flag == 1)
        RCS_Put(&rec.rec, "A97", "05");
    else if (field(&rec.rec, "A97", 2) == "05")
        RCS_Delete(&rec.rec, "A97");
    rc = UTL_UpdateRecord(&rec.rec);
    if (rc != 0 || flag != 1) return rc;
    OwnedRecord loan;
    rc = readIn("LOANS", item, &loan.rec);
    // No loan yet is the normal case for a new circulation and leads to an insert below; an
    // existing loan is updated with the new links.
    bool fresh = rc == NOT_STORED;
    if (rc != 0 && !fresh) return rc;
    if (fresh) {
        rc = REC_Init(&loan.rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc != 0) return rc;
        loan.rec.id = static_cast<uint32_t>(item); // the loan of an item carries its number
    }
    RCS_Put(&loan.rec, "ITM$L", nine(item).c_str());
    RCS_Put(&loan.rec, "RTL$L", nine(list).c_str());
    rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    return fresh ? insertNew(&loan.rec) : UTL_UpdateRecord(&loan.rec);
}

// Turns a pattern title, with its 863 field, into an issue record in memory; nothing is stored
// here. All target fields are cleared first, so a value the pattern lacks cannot remain from an
// issue built earlier in the same record.
int SER_BuildIssue863X(Record *issue, Record *pattern) {
    removeAll(issue, "BIB");
    for (const char *tag : {"101", "102", "103", "104", "105", "106", "107", "120", "121", "122",
                            "123", "124", "130", "131", "132", "133", "A98", "A95", "A97"})
        removeAll(issue, tag);
    RCS_Put(issue, "BIB$L", nine(static_cast<long>(pattern->id)).c_str());
    char description[101];
    F853_GetNumber(pattern, description, 100);
    RCS_Put(issue, "101", description);
    char date[9];
    F853_GetDate(pattern, date);
    RCS_Put(issue, "106", date);
    // The year is the first four characters of the date: "20240315" gives "2024".
    RCS_Put(issue, "102", std::string(date).substr(0, 4).c_str());
    static const char *const copies[][2] = {{"863$a", "103"}, {"863$b", "105"}, {"863$c", "104"},
                                            {"863$d", "120"}, {"863$e", "121"}, {"863$f", "122"},
                                            {"863$g", "123"}, {"863$h", "124"}, {"863$j", "130"},
                                            {"863$k", "131"}, {"863$l", "132"}, {"863$m", "133"}};
    for (auto &c : copies)
        UTL_CopyTag(pattern, c[0], issue, c[1]);
    return 0;
}

// Creates the expected items of one issue, for the single subscription of the copy or, with copy
// 0, for all subscriptions of the title. The issue needs its title link BIB$L, as
// SER_BuildIssue863X sets it.
int SER_CreateItems(Record *issue, long copy) {
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    long title = number(issue, "BIB$L");
    if (title <= 0) return NOT_STORED;
    OwnedList subscriptions{OwnedList::Allocated};
    if (copy != 0) {
        uint32_t found = 0;
        if (UTL_GetId("BIBLS", "ABONN", static_cast<uint32_t>(title), copy, &found) != 0)
            return SER_NO_SUBSCRIPTION;
        LST_Put(&subscriptions.list, static_cast<int32_t>(found));
    } else if (linked("BIBLS", title, "ABO", subscriptions) != 0) {
        return SER_NO_SUBSCRIPTION;
    }
    if (subscriptions.list.count == 0) return SER_NO_SUBSCRIPTION;
    run = CreationRun{issue, title, ACQU_ParmOpen("SerItemDefault")};
    rc = UTL_ProcessRecordList("ABONN", &subscriptions.list, 1, createItem);
    if (run.parameters > 0) ACQU_ParmClose(run.parameters);
    run = CreationRun{};
    return rc;
}

// Recomputes the expected date A27 in memory; the caller stores the item. An arrived item loses
// A27. Missing data, an unreadable subscription or a failed date calculation leaves A27 as it was,
// and the result is 0 in every case.
int SER_SetNewEda(Record *item) {
    if (PURVEYOR_CheckItemArrived(item)) {
        RCS_Delete(item, "A27");
        return 0;
    }
    long subscription = number(item, "ABO$L");
    if (subscription <= 0) return 0;
    // A39 chooses the date to count from: 0 takes A73, a higher level n takes the date in A50.n$c.
    int level = static_cast<int>(std::strtol(field(item, "A39", 2).c_str(), nullptr, 10));
    std::string base;
    if (level == 0) {
        base = field(item, "A73", 10);
    } else {
        char ref[24];
        std::snprintf(ref, sizeof ref, "A50.%d$c", level);
        base = field(item, ref, 10);
    }
    if (base.empty()) return 0;
    base = base.substr(0, 8);
    // The interval belongs to the next level, up to the fourth: level 0 looks at "150.1", level 2
    // at "150.3". If that one is empty or 0, the loop below steps down to "150.2" and then
    // "150.1".
    if (level <= 3) ++level;
    OwnedRecord sub;
    int rc = readIn("ABONN", subscription, &sub.rec);
    // Reading the subscription made ABONN current. ITEMS is set back before the result is checked,
    // so the caller gets it on failure as well.
    UTL_SetFile("ITEMS");
    if (rc != 0) return 0;
    long interval = 0;
    for (;;) {
        char ref[16];
        std::snprintf(ref, sizeof ref, "150.%d", level);
        interval = std::strtol(field(&sub.rec, ref, 2).c_str(), nullptr, 10);
        if (interval != 0 || level <= 1) break;
        --level;
    }
    if (interval <= 0) return 0;
    char next[16];
    if (DAT_AddDays(6, 6, base.c_str(), next, static_cast<int>(interval)) == 0)
        RCS_Put(item, "A27", next);
    return 0;
}

// Counts the A50 occurrences with a $c from the first without a gap, at most 10: dates in 1, 2 and
// 4 give 2. A39 is not touched; SER_SetCounter writes it.
int SER_GetCounter(Record *item) {
    int n = 0;
    while (n < 10) {
        char ref[24], buf[16];
        std::snprintf(ref, sizeof ref, "A50.%d$c", n + 1);
        if (RCS_Get(item, ref, buf, 10) != 0) break;
        ++n;
    }
    return n;
}

int SER_SetCounter(Record *item, int level) {
    return RCS_Put(item, "A39", std::to_string(level).c_str());
}

// Only the first linked schedule is read, and PUBLI is current after the read. A title without a
// schedule gives NOT_STORED.
int SER_ReadPubl(long title, Record *rec) {
    OwnedList schedules{OwnedList::Allocated};
    int rc = linked("BIBLS", title, "PUB", schedules);
    if (rc != 0) return rc;
    if (schedules.list.count == 0) return NOT_STORED;
    return readIn("PUBLI", schedules.list.ids[0], rec);
}

// Puts the number of items of each subscription into counts, in the order of the title's "ABO"
// list. These are counts, not record ids, although they sit in an IdList. SER_LogItemsCreated
// takes them as the state before a run.
int SER_GetItemCount(long title, IdList *counts) {
    LST_Clear(counts);
    OwnedList subscriptions{OwnedList::Allocated};
    int rc = linked("BIBLS", title, "ABO", subscriptions);
    if (rc != 0) return rc;
    if (subscriptions.list.count == 0) return SER_NO_SUBSCRIPTION;
    for (uint32_t i = 0; i < subscriptions.list.count; ++i) {
        long count = 0;
        rc = CIU_CountLinked("ABONN", "MEX", subscriptions.list.ids[i], nullptr, &count);
        if (rc != 0) return rc;
        LST_Put(counts, static_cast<int32_t>(count));
    }
    return 0;
}

// Counts the items again and logs the change per subscription: 12 before and 15 now puts "3" in
// place of "&1". Old and new counts are matched by position, so the title's subscription list must
// not change its order in between. Subscriptions without an old count are left out.
int SER_LogItemsCreated(long title, const IdList *counts) {
    OwnedList subscriptions{OwnedList::Allocated};
    int rc = linked("BIBLS", title, "ABO", subscriptions);
    if (rc != 0) return rc;
    if (subscriptions.list.count == 0) return SER_NO_SUBSCRIPTION;
    for (uint32_t i = 0; i < subscriptions.list.count && i < counts->count; ++i) {
        long count = 0;
        rc = CIU_CountLinked("ABONN", "MEX", subscriptions.list.ids[i], nullptr, &count);
        if (rc != 0) return rc;
        long difference = count - counts->ids[i];
        if (difference == 0) continue;
        std::string text = GTX_Text("Text", "OL103");
        size_t at = text.find("&1");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(difference));
        rc = PURVEYOR_AboLog(subscriptions.list.ids[i], "04", text.c_str(), nullptr);
        if (rc != 0) return rc;
    }
    return 0;
}

// Takes back an arrival: deletes the item's loan if there is one, removes the arrival data and
// makes the item expected again. The arrival and sublibrary checks come before the first change,
// so a refusal leaves everything as it was.
int SER_UnarriveItem(long title, long sequence) {
    OwnedRecord item;
    long id = 0;
    int rc = CIU_ReadMexRec(title, sequence, &id, &item.rec);
    if (rc != 0) return rc;
    if (!PURVEYOR_CheckItemArrived(&item.rec)) return SER_NOT_ARRIVED;
    if (UTL_CheckSubPerm(field(&item.rec, "SUB", 5).c_str()) != 0) return SER_SUBLIB_REFUSED;
    long loans = 0;
    rc = CIU_CountLinked("ITEMS", "VBU", id, nullptr, &loans);
    if (rc != 0) return rc;
    if (loans > 0) {
        OwnedRecord loan;
        // The loan has the same record number as its item, as SER_SetItemCirculate creates it, so
        // the item's id reads it directly.
        rc = readIn("LOANS", id, &loan.rec);
        if (rc != 0) return rc;
        rc = UTL_DeleteRecord(&loan.rec);
        if (rc != 0) return rc;
    }
    // The item is read again: the expanded copy carries the data of its linked records.
    OwnedRecord stored;
    rc = readIn("ITEMS", id, &stored.rec);
    if (rc != 0) return rc;
    RCS_Delete(&stored.rec, "120");
    RCS_Delete(&stored.rec, "A02$a");
    RCS_Delete(&stored.rec, "A02$b");
    RCS_Put(&stored.rec, "A97", "02");
    // This must come after A02$b is removed: while the arrival date is there, SER_SetNewEda only
    // deletes A27 and works out no new date.
    SER_SetNewEda(&stored.rec);
    rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    return UTL_UpdateRecord(&stored.rec);
}
