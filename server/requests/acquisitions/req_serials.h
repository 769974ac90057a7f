// Serials request handlers of the acquisitions folder and their registration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/acquisitions/req_f853.h"

struct FixedField;

struct C0325Message;

/// Publication schedule record: "GET", "NEW", "REPLACE", "DELETE".
int IFC_C0325(int32_t &length, char *record);
/// Publication schedule run: "OPEN" creates the run's expected items and advances the
/// schedule, "PREVIEW" lists the run.
int IFC_C0315(int32_t &length, char *record);
/// Issues of a copy from its 853 pattern: "C0316" creates their items to the end of the
/// volume and moves the copy's 863 on; "C0324" previews them.
int IFC_C0316(int32_t &length, char *record);
int IFC_C0324(int32_t &length, char *record);
/// The pattern list ("PUB853"), the 863 list of all copies or one ("PUB863", "SUBSC"), the
/// pattern and one copy's 863 as XML, and the claims of an item or of a copy's items.
int IFC_C0319(int32_t &length, char *record);
int IFC_C0329(int32_t &length, char *record);
int IFC_C0336(int32_t &length, char *record);
int IFC_C0310(int32_t &length, char *record);
/// The subscriptions of a title or order (C0303), the tree texts (C0337), where the pattern
/// is kept (C0322), the empty counters (C0301); holdings links: a new holdings record
/// (C0330), link (C0331), unlink (C0333), the holdings list (C0341), the title as holdings
/// (C0343); the 863 occurrence of a copy (C0338) and the 853 pattern (C0342).
int IFC_C0301(int32_t &length, char *record);
int IFC_C0303(int32_t &length, char *record);
int IFC_C0322(int32_t &length, char *record);
int IFC_C0337(int32_t &length, char *record);
int IFC_C0330(int32_t &length, char *record);
int IFC_C0331(int32_t &length, char *record);
int IFC_C0333(int32_t &length, char *record);
int IFC_C0341(int32_t &length, char *record);
int IFC_C0343(int32_t &length, char *record);
int IFC_C0338(int32_t &length, char *record);
int IFC_C0342(int32_t &length, char *record);
/// Check-in: one item (C0309: "GET", "PUT", "AUTO", "LABELS", "CHECK-FLAG", "UNARRIVE"), one
/// issue group (C0306: "KEYS", "UNARRIVE", "LABELS"), a title's issue groups (C0302), a
/// vendor's name (C0345).
int IFC_C0309(int32_t &length, char *record);
int IFC_C0306(int32_t &length, char *record);
int IFC_C0302(int32_t &length, char *record);
int IFC_C0345(int32_t &length, char *record);
/// Serial items: one issue group's items (C0307: "GET", "REPLACE", "DELETE", "NEW",
/// "DUPLICATE"), a title's items (C0308, "EXPECTED"), items by an index term (C0335), the
/// label text of a title or an item (C0339).
int IFC_C0307(int32_t &length, char *record);
int IFC_C0308(int32_t &length, char *record);
int IFC_C0335(int32_t &length, char *record);
int IFC_C0339(int32_t &length, char *record);
/// Claims of an item (C0317: "SEND", "DELETE", "GET", "REPLACE"); routing lists: of a title
/// (C0305) and of a subscription (C0340, "SORT"), one routing list (C0311), its members
/// (C0312, "SORT"), one member (C0313), an item back from its route and on to the next list
/// (C0318), the routing slip (C0320), a patron's memberships before the patron goes (C0327).
int IFC_C0317(int32_t &length, char *record);
int IFC_C0305(int32_t &length, char *record);
int IFC_C0340(int32_t &length, char *record);
int IFC_C0311(int32_t &length, char *record);
int IFC_C0312(int32_t &length, char *record);
int IFC_C0313(int32_t &length, char *record);
int IFC_C0318(int32_t &length, char *record);
int IFC_C0320(int32_t &length, char *record);
int IFC_C0327(int32_t &length, char *record);
/// Registers the serials handlers.
void SERR_Install();

/// The message of a run that finds no issue date (the schedule's 106 or a step of it is no
/// valid date, or the pattern gives no next date).
constexpr int SERR_NO_ISSUE_DATE = 114;
constexpr int SERR_NOT_LINKED = 111; // the subscription has no holdings link
constexpr int SERR_LINKED = 112;     // the subscription has a holdings link already
constexpr int SERR_KEY_IN_USE = 115; // another 863 occurrence has that key
constexpr int SERR_ITEM_ON_LOAN = 116;  // an item of the group is lent to a patron
constexpr int SERR_NO_SUCH_INDEX = 119; // the index is not one of the file's

/// The description of issue number of a schedule on date: the template (100) with $D, $I
/// (and $I%0nd), $N, $P, $V, $Y; at most 119 characters.
std::string SERR_Describe(const C0325Message *schedule, long number, const char *date);
/// date stepped by amount units ("M" months, "Y" years, "W" weeks, else days) into out (9
/// bytes); months are calendar months. 0 or -1 for a date that cannot be stepped.
int SERR_Step(const char *date, int amount, char unit, char *out);
/// The level table of a run that starts at the pattern's current issue: each level's position
/// counts from the copy's current number (less one for a restarting level).
void SERR_StartLevels(Record *pattern, PatternLevel *levels);
/// The subscription of (title, copy sequence; 0 the first) read into rec; ABONN current.
/// 0, -457 or the look-up's error.
int SERR_ReadSubscription(long title, long copy, Record *rec);

// ---- Routing lists ----

constexpr int SERR_NO_ROUTING_LIST = 114;    // no routing list addressed
constexpr int SERR_STILL_LIST_PATRON = 100;  // the patron is the patron of a routing list

/// A result set of the current file that frees itself.
struct SerrSet {
    ResultSet set{};
    bool ready = false;
    SerrSet() = default;
    SerrSet(const SerrSet &) = delete;
    SerrSet &operator=(const SerrSet &) = delete;
    ~SerrSet();
    int prepare();
};
/// The routing lists of the subscription (link "RTL") into lists.
int SERR_RoutingLists(long subscription, IdList *lists);
/// The member records of the routing list (link "RTM") into members.
int SERR_Members(long list, IdList *members);
/// The rows of a member table and of a routing list table on the fields the files keep.
void SERR_MemberLayout(FixedField *table);
void SERR_ListLayout(FixedField *table);
/// The member's place in its list := place ("%.02ld"); the member stored.
int SERR_RenumberMember(Record *member, long place);
/// Prints the routing slip "ROUTL" of the list into the print file printfile names (empty: a
/// new temporary file, its name written back).
int SERR_PrintRoutingSlip(char *printfile, size_t size, long list);
