// Lectern's holdings and items: the item list of a title (all sublibraries, one sublibrary, the
// title of a local identifier), paged with its volume and year filters kept in the session, the
// detail of one item, and the detail and hold links (exact per item for serials or with
// [Permissions] ExactRequest; none without [Permissions] HoldRequest).
#pragma once

struct DataBuffer;

int ITEM_List();
int ITEM_SubList();
int ITEM_Local();
int ITEM_Detail();
/// The global item list with the hold part: message 181 (outcome below 0, the hold reply's
/// error lines) or 182 (above 0); 0 writes the hold form with the pickup locations.
int ITEM_ListPlus(int outcome, const DataBuffer *lines);
/// The link of a title or detail line's supplement: EXTERNAL_LINK an outside address, OPAC_LINK
/// a catalogue link (either keyword in any case); any other supplement none. 0 or an error.
int ITEM_LinkCallback(const char *supplement);
