// The server context: one process-wide record (COMM) of the system settings and limits, the
// tables and dictionaries loaded at set-up, and the request being served. Server and Console
// hold it once; every server module reads it, one request at a time, without locks.
//
// What belongs to the request being served is one part of it, the request context: a request
// that is suspended (a batch task between its slices, a parked call waiting for a peer) takes
// its request context along as one value and gets it back when it goes on, so the modules
// that keep request state there never see another request's.
#pragma once

#include <cstdint>

#include "server/dictionary/gen_dd.h"
#include "server/foundation/ifc.h"

struct BlockArena;
struct UserEntry;
struct LanguageEntry;
struct ApplDictPool;
struct ApplDictFile;
struct ApplDictFormat;
struct ApplDictLayout;
struct Record;
struct BatchParmList;
struct ConnectionSlot;
struct XprtState;

/// The loaded user table: entries in file order, the memory pool that holds them, loaded flag.
struct UserTable {
    UserEntry *entries;
    BlockArena *arena;
    int loaded;
};

/// A message or text table: one entry per language, the memory pool of the entries, loaded flag.
struct LanguageTextTable {
    LanguageEntry *entries;
    BlockArena *arena;
    int loaded;
};

/// The application dictionary root; it follows the data dictionary, which is opened first.
struct ApplDictionary {
    ApplDictPool *pools;
    ApplDictFormat *formats;
    ApplDictLayout *layouts;
    BlockArena *arena; // holds every entry and text
    int open;          // 1 when loaded
};

// Defaults of the limits (section Limits of the configuration); a limit that is missing, not
// a number or 0 takes its default.
constexpr int32_t CTX_MAX_REC_LEN = 50000;
constexpr int32_t CTX_MAX_FLD_LEN = 7500;
constexpr uint16_t CTX_MAX_TRM_LEN = 256;
constexpr uint16_t CTX_MAX_QRY_LEN = 500;
constexpr int32_t CTX_MAX_RESULTS = 10000;
constexpr int32_t CTX_MAX_SETS = 5000;
constexpr int32_t CTX_MAX_RET_TIME = 120;
constexpr int32_t CTX_MAX_SCAN_CNT = 100000;
constexpr uint16_t CTX_MAX_ASPECTS = 100;
constexpr uint16_t CTX_MAX_EDT_STK = 10;
constexpr int32_t CTX_IDX_BUF_LEN = 10000;
constexpr int32_t CTX_RET_BUF_LEN = 2048;

// Other defaults and widths.
constexpr const char *CTX_DEFAULT_SUBLIBRARY = "ZB";
constexpr const char *CTX_DEFAULT_DATE_TEMPLATE = "YYYYMMDD";
constexpr int CTX_SUBLIBRARY_MAX = 11;     // sublibrary: 12 bytes
constexpr int CTX_DEFAULT_SUBLIB_MAX = 10; // longest configured default sublibrary
constexpr int CTX_DATE_TEMPLATE_MAX = 22;  // longest configured date template
constexpr int CTX_CLIENT_ADDRESS_MAX = 20; // client address: 24 bytes
constexpr int CTX_MAIN_CONFIG_SET = 2;     // configuration set of the main configuration file

/// The request being served: what its handlers, its batch command and its report output keep
/// while it runs.
struct RequestContext {
    int32_t end_user_id;             // web end user of the request: -1 none, 0 not logged in
    uint16_t request_flags;          // set-up flags of the request being served
    UserEntry *current_user;         // set by the user check
    LanguageEntry *message_language; // selected language of the message table
    LanguageEntry *text_language;    // selected language of the text table
    ApplDictPool *current_pool;      // application pool of the request, or none
    ApplDictFile *current_file;      // application file of the request, or none
    Record *current_record;          // record of an import or export batch job
    BatchParmList *batch_params;     // parameters of the batch command being run
    char batch_date_form;            // form of the dates a batch command recognised
    char sublibrary[CTX_SUBLIBRARY_MAX + 1];
    char client_address[24];   // the end user's address (a front end's CLIENT_IP) or none
    char refusal_text[201];    // a refusal's own text for the reply (who holds the pool), or empty
    int32_t list_record_no;    // record that a list or print job is formatting now
    int32_t list_record_count; // records in that list
    int32_t quick_link;        // 1 = links of stored records are brought up to date at once
    IfcWindow write_window;    // the field writers' bound (ifc.h), kept here for IFC
    ConnectionSlot *slot;      // the connection of the request (the server core's), or none
    XprtState *report;         // a report output of its own, or null: the process's
};

/// The process's record: its settings, tables and dictionaries, and in its request part the
/// request being served.
struct ServerContext : RequestContext {
    int32_t initialised;    // 1 once the dictionaries and the tables behind them are loaded
    int32_t start_date;     // local date (YYYYMMDD) when the record was cleared at set-up
    int32_t config_set;     // configuration set every module reads its settings from
    UserTable user_table;
    LanguageTextTable message_table;
    LanguageTextTable text_table;
    DataDictionary data_dict;
    ApplDictionary appl_dict;
    char default_sublibrary[12];
    char date_template[24];
    int32_t max_rec_len;       // capacity of a record buffer in bytes
    int32_t max_fld_len;       // capacity of one field
    uint16_t max_trm_len;      // capacity of a term or sort-key work buffer
    uint16_t max_qry_len;      // capacity of a query text and term-list work buffers
    int32_t max_results;       // capacity of one result set
    int32_t max_sets;          // result sets held in the set files
    int32_t max_ret_time;      // time limit of a search in seconds
    int32_t max_scan_cnt;      // most index entries one scan walks
    uint16_t max_aspects;      // most terms in a query or filter
    uint16_t max_edt_stk;      // deepest nesting of editing procedures
    int32_t idx_buf_len;       // work buffer of index updates
    int32_t ret_buf_len;       // buffer into which index lists are read
};

/// The server context of the process.
extern ServerContext COMM;

/// The request being served (COMM's request part): saved and put back as one value when a
/// request is suspended and goes on.
inline RequestContext &CTX_Request() { return COMM; }

/// Clears the record for a new set-up: nothing initialised or loaded, no request, no user,
/// empty texts, end user -1, quick linking on, start date today. Limits become 0.
void CTX_Clear(ServerContext *ctx);
/// Gives each limit that is 0 its default.
void CTX_LimitDefaults(ServerContext *ctx);
