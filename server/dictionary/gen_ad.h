// Application dictionary: the library's application pools with their files, indexes, links,
// locate definitions, scripts, name tables and statistics counters, and the display, list,
// print, sort and table formats with their columns and layouts. It is read from definition
// files (parser in gen_parse.h) on top of the data dictionary (gen_dd.h); editing procedures
// (TAG= statements) are gen_edit.h.
//
// Statements and their parameters (any other parameter gives -145, any other statement -144;
// "(" labels are accepted between all statements, INDIC= statements are skipped):
//
//   POOL=    DEFIN=name FILE=label SCRIPT=label NAMI=label COUNT=label LONG= MAXLIST=
//            DATEFORM= TIMEFORM=
//   FILE=    DEFIN=number UPDATE=label INDEX=label LINK=label LOCATE=label TARNEL=label LONG=
//            FORM=file FILTER= SUBSORT=
//   INDEX=   LONG= LINK=[file:]link[;code] FAM= TAB=label FORM=label SORT= DEFIN=number INDIC=
//            CASCADE= FIND= DIRECT= SCAN= ITEMS= TYPE=F|G
//   LINK=    LONG= FORM=label FACET=label DEFIN=[file:]link DIRECT=
//   LOCATE=  INDEX=code SOURCE=label
//   SCRIPT=  PATH=
//   NAMI=    NAME=value
//   COUNT=   TAG=label KEY= ACTION= INCREM= NAME= FILE=number SOURCE=number PERIOD= SUBLIB=
//   FORM=kind COLUMN=label PAGEHEAD= PAGEFOOT= RECHEAD= RECFOOT=label TAG=label POOL= FILE=
//            COMMAND= NAME= LONG= LINK= LIST= STYLE= MARGIN=a:b:c:d LAYOUT= RECFORM= SUPPL=
//            HEAD= SUPPRESS= TYPE=
//   COLUMN=  TAG=label SOURCE=reference HEAD= WIDTH= LAYOUT=n[:m] LAYOUTH=
//   LAYOUT=  OFFSET=n[:m] ALPHA= FONT= COLOR= ATTRIB=
//
// POOL=, FORM= and LAYOUT= go to the three lists of the root in reading order; every other
// entry goes to the list of its kind that the most recent label began, and the entry that
// starts a list becomes the label's target (a label names entries of one kind). Files are read from the last named to the first,
// so a later file's entries come first and are the ones that lookups find.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/gen_edit.h"

// Results of the application dictionary.
constexpr int AD_NO_MEMORY = -141;
constexpr int AD_NO_ARGUMENT = -142;     // no file list or root; the data dictionary not open
constexpr int AD_FILE_UNREADABLE = -143; // a definition file cannot be opened
constexpr int AD_BAD_STATEMENT = -144;
constexpr int AD_BAD_PARAMETER = -145;
constexpr int AD_LABEL_UNDEFINED = -146; // also: a pool with counters has no storage pool
constexpr int AD_NO_POOL = -151;
constexpr int AD_NO_FILE = -152;

// Format kinds (FORM=).
constexpr char AD_FORM_DISPLAY = 'D';
constexpr char AD_FORM_LIST = 'L';
constexpr char AD_FORM_PRINT = 'P';
constexpr char AD_FORM_SORT = 'S';
constexpr char AD_FORM_TABLE = 'T';

struct ApplDictFile;
struct ApplDictScript;
struct ApplDictName;
struct ApplDictCount;
struct ApplDictColumn;

/// POOL=: an application pool; its name's first letter is the pool letter.
struct ApplDictPool {
    ApplDictPool *next;
    DataDictPool *dd_pool; // DEFIN= name, or none
    ApplDictFile *files;
    ApplDictScript *scripts;
    ApplDictName *names;
    ApplDictCount *counts;
    char *name;
    char *long_name; // LONG=, name
    uint32_t max_list;
    uint16_t date_form; // 1
    uint16_t time_form; // 1
};

/// INDEX=: a search code of a file.
struct ApplDictIndex {
    ApplDictIndex *next;
    char *name;
    char *long_name; // name
    char *link_text; // behind ";" in LINK=
    char *fam;
    EditNode *tab;           // TAB= code table
    DataDictIndex *dd_index; // index dd_index_no of the file's dd_file, set when loading ends
    EditNode *format;        // FORM= display procedure
    char *sort;
    uint16_t dd_index_no;
    uint16_t link_file; // LINK=n:m n; 0 becomes the file's dd_file number
    uint16_t link_no;
    char indicators[3];
    char cascade;
    bool find;   // FIND=, on
    bool direct; // DIRECT=Y
    bool scan;   // SCAN=Y; never for kind F or G
    bool items;  // ITEMS=Y
    bool kind_f; // TYPE=F or G
    bool kind_g; // TYPE=G
};

/// LINK=: a link of a file to the records of another.
struct ApplDictLink {
    ApplDictLink *next;
    char *name;
    char *long_name; // name
    DataDictLink *dd_link;
    EditNode *format;
    EditNode *facet;
    uint16_t dd_file_no; // DEFIN=n:m n; 0 becomes the owning file's dd_file number
    uint16_t dd_link_no;
    char direct; // 'F'
};

/// LOCATE= (and TARNEL=): a query that finds related records.
struct ApplDictLocate {
    ApplDictLocate *next;
    char *name;
    char *index;      // INDEX= code used by the query
    EditNode *source; // SOURCE= procedure taking the query values from a record
};

/// FILE=: an application file (record type) of a pool.
struct ApplDictFile {
    ApplDictFile *next;
    DataDictFile *dd_file; // DEFIN= number of the latest pool's dd_pool, or none
    EditNode *update;
    ApplDictIndex *indexes;
    ApplDictLink *links;
    ApplDictLocate *locates;
    ApplDictLocate *resolver_locates; // TARNEL=
    char *name;
    char *long_name;   // name
    char *format_file; // FORM=: the file whose formats serve this one when it has none
    char *filter;
    char subsort; // 'Y'
};

/// SCRIPT=: a record script of a pool.
struct ApplDictScript {
    ApplDictScript *next;
    char *name;
    char *path;
    int32_t handle; // 0 until the script interpreter loads the script
};

/// NAMI=: a name and the name that the pool uses for it.
struct ApplDictName {
    ApplDictName *next;
    char *name;
    char *value; // NAME=
};

/// COUNT=: a statistics counter.
struct ApplDictCount {
    ApplDictCount *next;
    EditNode *tags;
    char *key;
    char *action;
    char *increment; // INCREM=; none counts by "+=1"
    char *name;
    uint16_t number;      // COUNT=
    uint16_t stat_file;   // FILE=
    uint16_t source_file; // SOURCE=
    char period;          // 'Y', 'M', 'D', 'H' or 0
    char by_sublibrary;   // 'Y', 'N' ('N') or 0
};

/// COLUMN=: a column of a format, or a line of a page or record head or foot.
struct ApplDictColumn {
    ApplDictColumn *next;
    EditNode *tags; // TAG= label, or the one node of SOURCE=
    char *head;
    uint16_t number;
    uint16_t width;
    uint16_t layout;
    uint16_t layout2;
    uint16_t head_layout; // LAYOUTH=
};

/// FORM=: a display, list, print, sort or table format.
struct ApplDictFormat {
    ApplDictFormat *next;
    ApplDictColumn *columns;
    ApplDictColumn *page_head;
    ApplDictColumn *page_foot;
    ApplDictColumn *rec_head;
    ApplDictColumn *rec_foot;
    EditNode *tags;
    char *pool; // none = every pool
    char *file; // none = see GEN_ADFormat
    char *command;
    char *name; // a format without name is never found
    char *long_name;
    char *link;
    char *list;
    char *style;
    uint16_t margins[4];
    uint16_t column_count; // set when loading ends
    uint16_t layout;
    char kind;        // AD_FORM_*, or 0 for an unknown word
    char rec_form;    // 'F' or 0
    char suppl;       // first character, or 0
    char head;        // first character, blank
    uint8_t suppress; // EDT_SUPPRESS_* bits
    char output_type; // 'P', 'H', 'X', 'A', blank, or 0 for an unknown word
};

/// LAYOUT=: how the list-line writer sets a column.
struct ApplDictLayout {
    ApplDictLayout *next;
    uint16_t number;
    uint16_t offset;
    uint16_t offset2;
    char alpha; // 'L'
    char font[3];
    char color[4];
    char attrib[4];
};

// ---- Loading ----

/// Loads ad from the definition files (list ended by a null or empty entry) on top of dd,
/// which must be open: 0 or AD_* (0 at once when ad is open). On failure ad stays closed
/// with nothing allocated.
int GEN_ADOpen(const char *const files[], DataDictionary *dd, ApplDictionary *ad);
/// Frees the current pool's record scripts, then releases every entry and marks ad closed; 0.
int GEN_ADClose(ApplDictionary *ad);
/// Frees the record scripts that the current pool names; filled by the script library at
/// start-up (SCR_Install). Null: no scripts are loaded, so there is nothing to free.
extern void (*GEN_ScriptCloseHook)();

// ---- Lookups: from first on, the first entry that matches, or none ----

/// Exact names; a null name gives first.
ApplDictPool *GEN_ADPool(ApplDictPool *first, const char *name);
ApplDictFile *GEN_ADFile(ApplDictFile *first, const char *name);
ApplDictLink *GEN_ADLink(ApplDictLink *first, const char *name);
ApplDictScript *GEN_ADScript(ApplDictScript *first, const char *name);
/// An exact code whose marks admit kind: 'F' find, 'D' direct, 'S' scan, 'I' items, blank
/// any; another letter matches nothing. A null code gives first.
ApplDictIndex *GEN_ADIndex(ApplDictIndex *first, const char *name, char kind);
/// The value of the first name entry of that name, or none.
const char *GEN_ADName(ApplDictName *first, const char *name);
ApplDictLayout *GEN_ADLayout(ApplDictLayout *first, uint16_t number);
ApplDictCount *GEN_ADCount(ApplDictCount *first, uint16_t number);
/// The first named format of the kind whose name equals name ("-" and "_" alike; any when
/// name is null or empty), whose POOL= fits pool (when both are given) and whose FILE= fits
/// file: a format with FILE= only that file, one without only when a name is asked for.
ApplDictFormat *GEN_ADFormat(ApplDictFormat *first, char kind, const char *name, const char *pool,
                             const char *file);
/// The pool's variant of a code table: the list itself when its first node is no pool
/// variant, else the TAB= list of the first variant whose POOL= begins with the pool's letter.
EditNode *GEN_GetInfoTab(const ApplDictPool *pool, EditNode *list);

// ---- Between storage names and application names (COMM.appl_dict) ----

/// The first pool whose storage pool is dd_pool_name (-151) and its first file on data-
/// dictionary file dd_file (-152); both outputs are cleared first.
int GEN_Int2Ext(const char *dd_pool_name, uint16_t dd_file, ApplDictPool **pool,
                ApplDictFile **file);
/// The storage pool name (into dd_pool_size bytes, cut to fit; 12 hold any name) and the
/// data-dictionary file number of an application pool (-151) and file (-152); both outputs
/// are cleared first.
int GEN_Ext2Int(const char *pool_name, const char *file_name, char *dd_pool_name,
                size_t dd_pool_size, uint16_t *dd_file);
