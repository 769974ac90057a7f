// Lectern's result pages: the presentation of a set (list or first full record), the short
// list with its facet column, the content links of display lines, the link-resolver buttons,
// the sort links and the list handlers of the function table.
//
// Every value from Server, the form or the session that goes into a message format is written
// HTML-escaped (and URL-encoded where it stands in an address); only template and message text
// is written raw. A record's address becomes a link only for http, https or a path beginning
// "/"; any other scheme (javascript:, data: ...) is shown as text.
#pragma once

#include <string>
#include <vector>

#include "programs/web/catalogue/full.h"

struct DataBuffer;

/// The slot of a media picture and of a content link's picture.
constexpr int PAC_SLOT_PICTURE = 1111;

// ---- Presentation ----
/// The current set: its first record in full when new and not above AUTO-FULL, else the short
/// list from position 1; NEWRESULT reset.
int PAC_Present();

// ---- Short list ----
/// Mode 0: from position 1; bit 0: from CUR_POSITION; bit 1: from CUR_POSITION or NUM when
/// NUM is a position of the set.
int PAC_List(int mode);
int PAC_ListHead(long first, long last);
/// The entries shown per page: SHORT-NO-LINES, at least 1.
long PAC_ListLines();
int PAC_ListTable(const DataBuffer *reply, const std::vector<long> &selected);
int PAC_ListFacets(const DataBuffer *const *blocks);
int PAC_ListRow(const std::vector<long> &selected, const char *supplement);

// ---- List handlers ----
int PAC_ShortJump();
/// After a login (a new session id, whose Server knows none of the sets of the old one) the
/// list set is searched again with its query; a list that finds nothing is forgotten.
void PAC_SearchListAgain();
int PAC_ShortSelect();
int PAC_SelectAll();
int PAC_DeselectAll();
/// "/short-basket": the ticked entries (the selection's record numbers) into the basket.
int PAC_ShortBasket();

// ---- Content links ----
int PAC_ExternalLink(const char *rest);
int PAC_OPACLink(const char *rest);
int PAC_Content2URL(const char *text, int slot, const char *rest);
int PAC_Enhance2URL(const char *text, int slot, const char *rest);
/// True when address may be a link: http:// or https:// (case ignored), a path beginning
/// "/", or an address without a scheme at all.
bool PAC_SafeAddress(const std::string &address);

// ---- Link resolver ----
/// One button per entry with data, in the order Locate1 ... (an entry without data ends the
/// list when it is the last; an empty entry makes no button).
int TARNEL_CreateButtons(const std::vector<std::string> &data, const char *file);

// ---- Sort ----
int SRT_LongName(std::string &out);
int SRT_MakeLinkTags(const int *slots);
int SRT_AddHint(int slot);
int SRT_Sortable();

// ---- Calls into the index browse ----
/// The browse proposed instead of an empty result (code and term), or its pages ("/scan-supp":
/// SEQ, SCAN_DIR).
int PAC_ScanSupport(const char *code, const char *term);
/// The index rows above the short list of an entry's records; nothing when SCAN_SEQ is 0.
int PAC_ScanListHead();
