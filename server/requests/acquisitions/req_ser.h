// Serials library: a title's subscriptions and routing lists, one copy's pattern, the issue
// record and the expected items made from it, claim dates and counters, routing, taking an
// arrival back, the subscription log of a run; issue groups, binding volumes.
//
// Issue record (in memory, made by SER_BuildIssue863X or a schedule run): BIB$L title, 101
// description, 102 year, 103/105/104 enumeration levels 1/2/3, 120-124 levels 4-6 and the
// alternative numbering, 106 issue date, 107 expected-arrival text, 130-133 chronology,
// A98$c, A95, A97 overrides of the new items.
//
// Demo layout of the stored files: a subscription (ABONN) holds its title in BIB, its copy
// sequence in SEQ (the access key "BIBLS") and its vendor in VEN; an item holds its title in
// BIB with its sequence as the access key, its subscription in ABO$L and its status in STA.
#pragma once

#include <cstdint>
#include <string>

#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/rec.h"

constexpr int SER_NO_SUBSCRIPTION = 113; // the title has no (such) subscription
constexpr int SER_NO_ROUTE = 101;        // no subscription or no further active routing list
constexpr int SER_NOT_ARRIVED = 105;     // the item has not arrived
constexpr int SER_SUBLIB_REFUSED = -129; // the user may not act for the item's sublibrary
// Outcomes of SER_ItemForBinding.
constexpr int SER_BIND_ON_LOAN = 100;
constexpr int SER_BIND_HOLDS = 101;
constexpr int SER_BIND_NOT_ARRIVED = 104;
constexpr int SER_BIND_NO_SUBSCRIPTION = 106;

/// Subscription of (title, copy sequence); with routing not 0 also the routing list of
/// (subscription, routing sequence). 0 or the look-up's result (-457 none).
int SER_AboRtlId(long title, long copy, long routing, long *subscription, long *list);
/// The first listed RMEMB record whose BOR$L is the borrower into rec; its list entry
/// becomes 0. -457 when none matches or a listed record cannot be read.
int SER_MemberRecordLookup(IdList *members, Record *rec, long borrower);
/// target := title with only its n-th 863 field; n becomes the list's current entry number.
int SER_Cut863x(Record *title, Record *target, int n);
/// Occurrence (from 1) of the first 863 whose $9 is the copy sequence; 0 when none.
int SER_Get863xRept(Record *rec, long copy);
/// Routing list 106 := today, ITM$L := the item; stored.
int SER_UpdateRoute(long list, long item);
/// The next active routing list of the item's subscription after previous (0: the first):
/// 0 with the list, its borrower and the loan days; SER_NO_ROUTE, or an error.
int SER_RouteInfo(long item, long previous, long *list, long *borrower, long *days);
/// flag 1: the item goes on the routing list (A97 "05", a LOANS record under the item's
/// number with ITM$L and RTL$L); flag 0: it comes back (A97 "05" removed).
int SER_SetItemCirculate(long item, long list, int flag);
/// The issue record from the pattern's current 863 field.
int SER_BuildIssue863X(Record *issue, Record *pattern);
/// The expected items of the issue for one copy (copy sequence) or every subscription (0):
/// 0, SER_NO_SUBSCRIPTION, -457, or an error.
int SER_CreateItems(Record *issue, long copy);
/// Sets or removes the item's next claim date A27 from its claim level and the
/// subscription's intervals; always 0. ITEMS is current once the subscription was read.
int SER_SetNewEda(Record *item);
/// Claims made: A50.1$c, A50.2$c ... present without a gap, at most 10.
int SER_GetCounter(Record *item);
/// A39 := level.
int SER_SetCounter(Record *item, int level);
/// The title's publication schedule (link "PUB", the first); -457 without one. PUBLI is
/// current on success.
int SER_ReadPubl(long title, Record *rec);
/// counts := the item count of each subscription of the title, in link order;
/// SER_NO_SUBSCRIPTION (counts emptied) without one.
int SER_GetItemCount(long title, IdList *counts);
/// Writes the subscription log entry "04" for each subscription whose count changed.
int SER_LogItemsCreated(long title, const IdList *counts);
/// Takes the arrival of an item back: its routing loan deleted, barcode and arrival removed,
/// status "02", claim date recomputed.
int SER_UnarriveItem(long title, long sequence);

// ---- Issue groups ----

struct VirtualIssue {
    char description[301];
    int32_t vendor;
    int32_t items;
    int32_t arrived;
    char expected[9];
    char arrival[9];
    IdList sequences;
    std::string key;
    VirtualIssue *next;
};

/// Groups the title's subscription items by issue (mode "SUBLIB": also by vendor), sorted by
/// the sort code when given; 0 or an error; *groups the first group (null without items).
int SER_OpenVirtualIssues(long title, VirtualIssue **groups, const char *mode, const char *sort);
/// Frees the groups; returns value.
int SER_CloseVirtualIssues(int value);
/// Appends the sequences of the items of the item's group passing the filter (0 all,
/// 1 arrived, 2 not arrived).
int SER_GetIssueSequences(long title, long sequence, const char *mode, int filter, IdList *list);

// ---- Binding ----

/// One binding volume: the items of one A82 (or A85) value of a title.
struct BindingVolume {
    std::string value;
    long title;
    IdList items;
    BindingVolume *next;
};

/// 0 when the item may be bound; else SER_BIND_* or an error.
int SER_ItemForBinding(Record *item);
/// The title's bindable items by volume ("V" in 200 of its schedule) or by year.
int SER_BuildVolumesForBinding(BindingVolume **volumes, long title, const char *sublibrary,
                               const char *year, const char *copy);
/// Frees the volumes (null: the ones built last).
void SER_FreeVolumesForBinding(BindingVolume *volumes);

/// The issue key of an item: the vendor ("%09ld", when not 0), then each enumeration and
/// chronology value followed by "+".
std::string SER_IssueKey(Record *item, long vendor);

/// Fills the batch jobs' table of serials services (claim counts and dates, binding volumes).
void SER_InstallBatch();
