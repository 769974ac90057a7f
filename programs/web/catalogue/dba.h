// Lectern's requests to Server: one wrapper per request code and use (DBA_C and the code). A
// wrapper fills its record, has the header prepared (the run's library and language, the
// [Common] login of the web catalogue, "USERID=%ld CLIENT_IP=%s"), calls the server with the
// session id, reads the reply into the same record and takes over what its caller needs.
//
// Results: 0, the negative result of the server call, -1 for an error reply (recorded with
// ERR_Service, so the error page shows the server's own text), or the wrapper's own error.
// Every set number Server gives the session is noted (PAC_NoteSet), so set numbers from forms
// are checked against them.
#pragma once

#include <string>
#include <vector>

#include "programs/web/catalogue/basket.h"

struct C0125Message;
struct C9007Message;
struct C9013Message;
struct IdList;
struct DataBuffer;
struct MessageHeader;

/// The run's library (WWW_Library), language (3 characters, upper case) and login ([Common]
/// User and Password, 10 characters each) into G_PAC's header; a [Libraries] value of the
/// library with ":" sends this and the later calls of the run to its host and port. Returns
/// value.
int DBA_PrepDefaults(int value);
/// The header of a request of the code for this run; returns header.
MessageHeader *DBA_PrepHeader(MessageHeader *header, const char *code);

/// C1011 find (mode "F" filter and "T" facet on the list set, "S" stores no history, "C"
/// keeps the list set as it is); *hits = the reply's hits. With hits the list set takes the
/// reply's set.
int DBA_C1011Find(const char *query, char mode, long *hits);
/// C1011 "LOAD-SET": set number (0: the list set's) becomes the stored list set.
int DBA_C1011Load(long number);
/// C1021: sorts the set by the sort definition of key in [Sort<language>] (-105 without one).
int DBA_C1021(long set, const char *key);
/// C9099 with the action ("LOGOUT").
int DBA_C9099(const char *action);

/// C0106 (with verify "VERIFY" and the PIN): the patron's id becomes the session's patron
/// (library-prefixed USERID); then the anonymous basket goes over to the patron.
int DBA_C0106(const char *key, const char *pin, int verify);
/// C0405 of the logged-in patron (-156 without one, nothing sent): "LINE" of one hold when a
/// document is given, else "LIST" from line *first. *first becomes the lines sent, *more the
/// have-more flag; *list the hold lines (valid until the next call). On the first page
/// MAX_PAGELEN = the lines less one when more follow, else 0.
int DBA_C0405(long *first, int *more, const DataBuffer **list, long document, long item, long sequence);
/// C9016 of the logged-in patron: "LINE" of one order when given, else "LIST" from line
/// *first; paging as for C0405; *record (when given) the order's record number.
int DBA_C9016(long *first, int *more, const DataBuffer **list, long order, long *record);
/// C9013 of the logged-in patron ("SENDNOTE" with the form's NOTE when the form has
/// SENDNOTE): *out (when given) the reply record; its name and e-mail address, when not empty,
/// become the patron's USERNAME and USERMAIL.
int DBA_C9013(const C9013Message **out);
/// C0445 "WEB" followed by the suffix ("ALL": every loan) for the logged-in patron: the loan of
/// document and item (0 for all). *count = the lines, *lines and *errors the two reply texts
/// (valid until the next call). Error code 20 of the reply (a warning) is a success.
int DBA_C0445(const char *suffix, long *count, const DataBuffer **lines, const DataBuffer **errors, long document,
              long item);
/// The reply's error code that the renewals, hold requests and self-service take as a warning.
constexpr int DBA_WARNING = 20;
/// The items of a record (C9006, "LISTDESC" when [Options] ITEMSORT begins with "D"), from
/// line first, of the sublibrary when given, filtered by the session's FILTER_VOLUME and
/// FILTER_YEAR. Out: the have-more result, the reply texts, the serial flag and the two filter
/// counts; on the first page MAX_PAGELEN = the lines when the total is larger, else 0.
struct ItemList {
    int more = 0;
    const DataBuffer *isbd = nullptr, *volumes = nullptr, *years = nullptr, *lines = nullptr;
    int serial = 0;
    long volumeCount = 0, yearCount = 0, sent = 0;
};
int DBA_C9006List(long document, long first, const char *sublibrary, ItemList *out);
/// One item (C9006 "DETAIL"): *isbd the title's lines, *lines the item's detail lines, *serial
/// the flag.
int DBA_C9006Detail(long document, long item, const DataBuffer **isbd, const DataBuffer **lines, int *serial);
/// C9012: with a term "FIND" of the code's first 3 characters, "=" and the term (the set kept
/// as the session's SCAN_SET, the code as SCAN_CODE); without, the page from start of SCAN_SET.
/// Ten lines a page in the list format WEBSYSIX; *more and *list as the paging gives them.
int DBA_C9012(const char *code, const char *term, long start, int *more, const DataBuffer **list);
/// C9004: the display lines of the basket entries from the first-th (counted from 1) on, at
/// most *count and at most 200; *count becomes the entries sent, *display the lines.
int DBA_C9004List(const std::vector<BasketItem> &entries, long first, long *count, const DataBuffer **display);
/// C9004 "FILE" and the output kind (5 characters): a print file of all entries (at most 200)
/// in the format with the head text; *file the server's file name. "CHARSET=%s" of the form's
/// CHARSET goes along when present.
int DBA_C9004File(const std::vector<BasketItem> &entries, const char *format, const char *kind, const char *head,
                  std::string *file);
/// C1011 "SPELLING": *suggestion the reply's query_long when not empty; an error reply gives 0
/// and no suggestion, nothing recorded.
int DBA_C1011Spelling(const char *query, std::string *suggestion);
/// C9003: a page of ten lines of the index list of the code (SCAN_CODE) from the start term
/// and from number, backwards when back is set; *previous and *next the reply's terms,
/// *previousId and *nextId (when given) the record ids those pages begin from.
int DBA_C9003(const char *code, const char *term, long from, int back, const DataBuffer **list,
              std::string *previous, std::string *next, long *previousId = nullptr, long *nextId = nullptr);
/// C9005: the records linked to from number ("UBG"), 100 lines from start; *more the flag.
int DBA_C9005(long from, long start, int *more, const DataBuffer **list);
/// C0140: the document search of the text; *count the records found (0 when Server found none);
/// the first of them becomes the record number of G_PAC.
int DBA_C0140(const char *request, long *count);
/// C1013: a print file of the list's records (at most 4000), or of G_PAC's record number when
/// the list is null, in the format (3 characters) with the head text; *file the server's name.
int DBA_C1013_List(const char *format, const char *head, const IdList *ids, std::string *file);
int DBA_C1013_Record(const char *format, const char *head, std::string *file);
/// C9007 with the record its caller filled (self-service loan and return); the reply stays in
/// it. Error code 20 is a success.
int DBA_C9007(C9007Message *record);
/// C9008 "LIST": the patron's profiles from line *first; the count form of the paging.
int DBA_C9008_GetList(long *first, int *more, const DataBuffer **list);
/// C1020: the index of the scan code (its first 3 characters, SCAN_CODE) from the start text
/// ("TEXT") or the sequence number, lines entries with before of them ahead; *list the reply's
/// lines, *next and *previous its links as numbers.
int DBA_C1020(const char *code, const char *text, long sequence, long lines, long before, const DataBuffer **list,
              long *next, long *previous);
/// C0125 of the logged-in patron with the action ("WEBGET", "GET", "CORRECT") on the caller's
/// record (cleared first when it still holds an earlier WEB or GET call); the address stays in it.
int DBA_C0125(const char *action, C0125Message *record);
/// C9002: the selection of the list set's positions. "ADDITEM" (the tick) and "ALL" add to the
/// selection set (made by Server when there is none; stored in FILE_SELC), "REMITEM" takes one
/// away, "CLEAR" empties it (query text "SELECTION"), "INFO" stores it with its positions and
/// "LIST" only reads them; both hand them out in positions when given. Without a selection
/// REMITEM, CLEAR, INFO and LIST send nothing; another action does nothing. 0, -1 (an error
/// reply, recorded with the selection's number), or the set files' or call's result.
int DBA_C9002(long tick, const char *action, IdList *positions);
/// C9018: the logged-in patron's e-shelf. With put, the entries (record number and base, at
/// most 200) are stored ("PUT"); without, entries becomes the e-shelf's entries (notes empty).
/// Nothing at all (0) with [Permissions] eShelf "N"; Server does nothing for a session without
/// a logged-in patron.
int DBA_C9018(std::vector<BasketItem> *entries, int put);
/// C0419 "GETWWW" of the logged-in patron: the checks of a hold on the document (an exact hold
/// when an item is given); *count and *list the error lines, the reply's title kept as
/// HOLDSTAT and its name as the patron's USERNAME. Error code 20 is a success.
int DBA_C0419_Check(long *count, const DataBuffer **list, long document, long item);
/// The optional values of a hold placement, each sent only when given and not empty.
struct HoldForm {
    const char *requestDate = nullptr; // YYYYMMDD
    const char *endDate = nullptr;     // YYYYMMDD
    const char *volume = nullptr;
    const char *rush = nullptr;        // one character
    const char *note = nullptr;
    const char *pickup = nullptr;      // sub-library code
};
/// C0419 "PUTWWW" of the logged-in patron: the hold placed; as the check, without HOLDSTAT.
int DBA_C0419_Set(long *count, const DataBuffer **list, long document, long item, const HoldForm &form);
/// C0421 "WEBDELETE": one hold of the logged-in patron deleted (-156 without one, nothing
/// sent); Server refuses a hold of anyone else.
int DBA_C0421(long document, long item, long sequence);
/// C0705 of the logged-in patron: his open cash lines from line *first; the count form of the
/// paging.
int DBA_C0705(long *first, int *more, const DataBuffer **list);
/// C0407 of the logged-in patron: "LINE" of one loan when a document is given, else "LIST"
/// from line *first; paging as for C0405.
int DBA_C0407(long *first, int *more, const DataBuffer **list, long document, long item);
/// A link query of a full display: its name and the metadata the reply gives for it.
struct LinkQuery {
    std::string name;
    std::string text;
};
/// C9001 of the set entry at position: the record number of G_PAC becomes the entry's; the
/// format's first 3 characters (empty: [Replace] full_format; "001" is sent as "WWW"); with
/// queries, the link queries of [Locate1] to [Locate5] (key Query) up to the first empty one.
int DBA_C9001_SetEntry(long set, long position, const char *format, const DataBuffer **display,
                       std::vector<LinkQuery> *queries);
/// C9001 of G_PAC's record number: with a base code the header's library becomes it and the
/// format "WWW", the link queries from [Locate<last 3 of base><n>]; without, the session's
/// full_format, else [Replace] full_format.
int DBA_C9001_Direct(const DataBuffer **display, std::vector<LinkQuery> *queries, const char *base);
/// C0121 "CHGPASS" of the logged-in patron (-156 without one): the new PIN, 20 characters.
int DBA_C0121(const char *pin);
/// C9008 of the logged-in patron with "NEW", "DELETE", "MODIFY" or "GET" of the profile
/// number: NEW and MODIFY send the profile form (-141 naming SDI_NAME or SDI_SEARCH when the
/// form lacks them, nothing sent); GET shows the profile in slots 1000 to 1014. For NEW
/// *number (when given) becomes the new profile's number.
int DBA_C9008(const char *action, long *number);
constexpr int DBA_ERR_PROFILE = -141;

/// The logged-in patron's id, or -156 recorded for the function when none is logged in.
long DBA_PatronId(const char *module, const char *function);
constexpr int DBA_ERR_NOPATRON = -156;

/// C9010: a batch command line built by Lectern from fixed texts and numbers only (POOL= and
/// LANGUAGE= of the run added when missing); *reply (when given) becomes the reply's lines,
/// valid until the next call.
int DBA_C9010(const char *line, const DataBuffer **reply);
/// The index-th line of a C9010 reply split at its first "=" into key and value; *index on
/// by one. 0, or -106 when the list has no such line.
int DBA_C9010_NextReply(const DataBuffer *reply, std::string &key, std::string &value, int *index);
/// The sort definition of key: up to three codes of up to five digits and the sequence ("D"
/// or ""), before the direction toggle. 0 or -105 (recorded) without a definition.
int DBA_SortDefinition(const char *key, char codes[3][6], char sequence[2]);

// ---- The result pages' requests ----

/// Facet blocks of a C9014 reply.
constexpr int DBA_FACET_BLOCKS = 10;
/// C1005 "SET-WWW": the short list of the set from start (count entries); *list becomes the
/// reply's window lines (a header line, then one per entry), valid until the next call.
int DBA_C1005(long set, long start, long count, const DataBuffer **list);
/// C1009: the set of the records linked to record by code (base's first 5 characters, the
/// code's first 3); its number becomes the list set's number and is given to the session.
int DBA_C1009(const char *base, long record, const char *code);
/// The query text without its double quotes.
std::string DBA_C9009_Unquote(const char *query);
/// C9009: the set of an index entry becomes the list set (stored, in the history).
int DBA_C9009(long sequence);
/// C9014: the facets of the list set; blocks[i] point at the reply's blocks (empty ones of
/// length 0), valid until the next call.
int DBA_C9014(const DataBuffer *blocks[DBA_FACET_BLOCKS]);
