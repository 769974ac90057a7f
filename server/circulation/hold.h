// The hold library: checks and placement of a hold, the queue questions of the loan code
// (is an item wanted, which hold does it fill next, the borrower taking his item) and the
// look-up of a hold by its key.
//
// Every function works on the process-wide hold record (HOLD_GetRec, HOLD_GetFix): a caller
// clears it (HOLD_InitRec), fills the fields its request carries and calls a function, which
// leaves its results there. Warnings are lines of the error-info collection (module "C04").
#pragma once

struct MessageHeader;
struct ResultSet;

constexpr int HOLD_WARNING = 20;
constexpr int HOLD_E_NOT_FOUND = -457;
constexpr int HOLD_RECALL_REFUSED = 151;

/// All checks of a new hold, writing nothing. The kind it would become ("S", "M" or "V") goes
/// into the hold record's title; empty request dates get today and today + 12 months.
/// name (100 + 1) and barcode (30 + 1) receive the borrower's name and the item's barcode;
/// override (2 bytes, may be null) the borrower's OVERRIDE flag. *lines (may be null) counts
/// the delinquency lines appended to replyLines (may be null). 0, 20 or an error.
int HOLD_Check(int web, long title, long itemSequence, long borrower, int *lines,
               struct DataBuffer *replyLines, char *name, char *barcode, char *override);
/// Checks the item side again and inserts the hold. header (may be null): its dates are
/// checked first, and a date error leaves the error there and gives 0 with nothing made;
/// without it the request period is today to today + 12 months. force (may be null): "Y"
/// forces only when the borrower's OVERRIDE flag is "Y"; any other flag receives that flag.
/// 0, 20 (warnings, not forced), 151 or an error.
int HOLD_Create(int web, MessageHeader *header, long title, long itemSequence, long borrower,
                char *force);
/// Date checks of the hold record: 118 on the end date, 137 on the start date, 118 for an end
/// before the start, each through HOLD_ScreenError into header. 0 or 20.
int HOLD_CheckForm(MessageHeader *header);
/// Message number of "C04" into header; with the field's screen control id the error code
/// 20 and that id, result 20; else 0 with the text alone.
int HOLD_ScreenError(MessageHeader *header, const void *field, int number);
/// The item of title and sequence into the hold record's item; *serial 1 when it belongs to a
/// subscription (which makes the request exact). 0 or an error.
int HOLD_CheckSerialItem(long title, long itemSequence, int *serial);
/// Reads the borrower's flags (local record of the current sublibrary, or of his home one
/// from the web). 0 or an error.
int HOLD_ReadBen(long borrower, int web);
/// Current holds on the title or the item that the item can fill, leaving out holds of
/// borrower (0: none left out). 0 or an error.
int HOLD_Present(long title, long item, long borrower, long *count);
/// The oldest current hold (lowest record number) that the item can fill; none when the
/// item is on loan. 0 or an error.
int HOLD_NextFit(long title, long item, long *hold);
/// Deletes the borrower's hold on the title or the item when he takes it: the only one, or
/// the first "B" of several. *deleted 1 when one was deleted. 0 or an error.
int HOLD_CheckPickup(long title, long item, long borrower, int *deleted);
/// The record number of the hold of key (title, item sequence, hold sequence); with an item
/// sequence the item is read with itemTable (may be null). 0 or -457.
int HOLD_GetId(long title, long itemSequence, long holdSequence, struct FixedField *itemTable,
               long *id);
/// Keeps in the item set only the items that the hold record's filter admits. 0 or an error.
int HOLD_FilterItemset(ResultSet *items);
/// The query of the hold record's filter ("SUB=ZB AND A95=01"), empty for no filter.
const char *HOLD_FilterQuery();
/// The holds of the title and of its item of itemSequence (0: the first item) as lines of
/// list form "VORMLSTE" (option: the list mode) into text, sorted by the holds' sort key 1
/// descending (record numbers ascending among equal keys). *lines: the lines written plus the
/// heading, 0 for none. 0 or an error.
int HOLD_List(long title, long itemSequence, struct DataBuffer *text, int *lines, char option);
/// The storeroom receipt of hold for its item (print form "STOREROOM") in a new file of the
/// print directory. 0 or an error.
int HOLD_StoreroomReceipt(long hold, long item);
/// The clear-shelf receipt of the hold record (print form "CLEARSHELF") in a new file of the
/// print directory; with onlyConfigured and [Circulation] ClearShelf not "Y": 159, none.
int HOLD_ClearShelfReceipt(struct Record *holdRec, int onlyConfigured);
/// The hold-available SMS (print form "HOLDSMS") of hold to mobile; 0 and nothing sent
/// without [SMSGate] GateURL; -455 without the form; else the sending's result.
int HOLD_FilledSMS(const char *mobile, long hold);
/// The name of the last receipt file written (empty before the first).
const char *HOLD_LastReceipt();
