// Data dictionary: the storage pools, their numbered files, tags and subfields, indexes, term
// rules, links, duplicate checks, numbering and translation tables of a library, read from
// definition files (parser in gen_parse.h) and looked up by the record services, the pool
// check and the application dictionary.
//
// Statements and their parameters (any other parameter gives -145, any other statement -144;
// "(" labels are accepted between all statements):
//
//   POOL=    FILE= INDEXBUF= DATABUF= ACCDIS= ACCINS= ACCUPD= ACCDEL= CODE= SUBLIB= PERIOD=
//            USERPERM= SETUP= USERTAB= PUBLISH= SHELF=
//   FILE=    TAG= INDEX= TYPE= LINK= INDEXLEN= INDEXDAT= DATALEN= ITEMLEN= MAIN= DOUBLE=
//            ACCDIS= ACCINS= ACCUPD= ACCDEL= AUTONUM=
//   TAG=     SUB= TYPE= INDIC= VIRT= MAX= DELIM= INDIC1= INDIC2=
//   VIRT=    FILL= ALIGN= FORM= NOEX= LENG= TEXT=
//   INDEX=   FILE= TERM= SOURCE= PREFIX= NFINDIC=
//   TERM=    TYPE= INDIC= MAX= FILL= MAXLEN= MINLEN= ALIGN= STOP= TRANSL=
//   TRANSL=  TYPE= PATH=
//   LINK=    FILE= SUB= INDIC= LIST= REFTAG= DESTREC= SEQU= LINKTAG= FORWARD= PRECISE=
//            SUBLINK= PUBLISH= REFFORM=
//   LINKTAG= SOURCE= SORT= DESTTAG= SORT2= SEQTAG= BACK= SUBLIB=
//   DOUBLE=  SUB= INDIC= FOUND= NOTFND=
//   AUTONUM= FILE= TAG=
//
// POOL=, TERM= and TRANSL= go to the three lists of the root; all other statements form
// labelled lists that a parent's parameter names (FILE= of a POOL=, TAG= of a FILE=, ...). A
// FILE= statement ends the current TAG=, INDEX= and LINK= lists, a POOL= the FILE= list. Files
// are read from the last named to the first, so a later file's entries come first.
//
// Field designation text (FieldDesignation, read by GEN_GetFdg):
//
//   tag[.occurrence][/indicators][(length)][$code[.occurrence][(length)]]
//
//   100        field 100              245/10$a(20)  subfield a, 20 characters, of 245 with
//   100$a      its subfield a                       indicators 1 and 0
//   331.2$b    subfield b of the      $a            subfield a of the tag in whose context
//              second 331                           the designation stands
#pragma once

#include <cstdint>

struct BlockArena;
struct DataDictTag;
struct DataDictFile;

// Results of the data dictionary.
constexpr int DD_NO_MEMORY = -141;       // memory short (entries, texts, labels, symbols)
constexpr int DD_NO_ARGUMENT = -142;     // no file list or no root
constexpr int DD_FILE_UNREADABLE = -143; // a definition file cannot be opened
constexpr int DD_BAD_STATEMENT = -144;   // a statement that the data dictionary does not accept
constexpr int DD_BAD_PARAMETER = -145;   // a parameter not accepted, or a FILE= rule broken
constexpr int DD_LABEL_UNDEFINED = -146; // a label reference names no label
constexpr int DD_TRANSL_FAILED = -147;   // a translation table cannot be loaded

// Limits and defaults of the statements.
constexpr uint16_t DD_MAX_DATA_LEN = 32767;  // DATALEN= above it is refused (the file table
                                             // holds it in a signed half word)
constexpr uint16_t DD_MAX_INDEX_LEN = 256;   // INDEXLEN= / INDEXDAT= above it are refused
constexpr uint16_t DD_MAX_TERM_LEN = 240;    // MAXLEN= above it is cut to it
constexpr uint16_t DD_ALL_OCCURRENCES = 100; // TAG=nnn(*)
constexpr uint8_t DD_ALL_GROUPS = 0xFF;      // access mask when no ACC...= is given

// Content type codes of a tag (TYPE=).
constexpr uint8_t DD_TYPE_MAIN = 0;
constexpr uint8_t DD_TYPE_CHAR = 1;
constexpr uint8_t DD_TYPE_LINK = 2; // also IDNR
constexpr uint8_t DD_TYPE_NUMBER = 4;
constexpr uint8_t DD_TYPE_DATE = 5;
constexpr uint8_t DD_TYPE_DATETIME = 6;
constexpr uint8_t DD_TYPE_URL = 7;

// Storage kind and role of a file, as the storage engine takes them.
constexpr char DD_KIND_RECORD = 'R';
constexpr char DD_KIND_DATA = 'D';
constexpr char DD_KIND_LIST = 'L';
constexpr char DD_ROLE_MAIN = 'M';
constexpr char DD_ROLE_NORM = 'N';
constexpr char DD_ROLE_SUB = 'S';

// Term rule kinds (TYPE= of TERM=); the record layer knows an id-list rule by 'L'.
constexpr char DD_TERM_ASCII = 'A';
constexpr char DD_TERM_BINARY = 'B';
constexpr char DD_TERM_SORT = 'S';
constexpr char DD_TERM_IDLIST = 'L';

// Translation table kinds (TYPE= of TRANSL=): Unicode tables, or single-byte (any other).
constexpr char DD_TRANSL_UTF8 = 'U';
constexpr char DD_TRANSL_ANY = 'A';

// Roles of a link tag (bits); a link tag with none of them is plain.
constexpr uint8_t DD_LT_SORT = 0x01;     // SORT=, SORT2=
constexpr uint8_t DD_LT_SUBLIB = 0x02;   // SUBLIB=
constexpr uint8_t DD_LT_SEQUENCE = 0x04; // SEQTAG=
constexpr uint8_t DD_LT_BACK = 0x08;     // BACK=
constexpr uint8_t DD_LT_LIST = 0x10;     // plain tag of a link with a list number

/// A field or subfield named by a designation text; 0 or none where the text gives nothing.
struct FieldDesignation {
    DataDictTag *tag_entry;      // the field's tag entry, a placeholder, or none
    DataDictTag *subfield_entry; // the subfield in the tag's subfield list, or none
    char indicator1;
    char indicator2;
    uint16_t tag_length;
    uint16_t subfield_length;
    uint16_t tag_occurrence;
    uint16_t subfield_occurrence;
};
/// The record layer's name of a field designation.
using FieldSource = FieldDesignation;

/// TRANSL=: a character translation table.
struct DataDictTransl {
    DataDictTransl *next;
    char name[12];  // at most 11 characters
    char path[101]; // at most 100 characters
    uint8_t state;  // 1 once loaded
    char kind;      // DD_TRANSL_UTF8, DD_TRANSL_ANY or 0
};

/// TERM=: a rule that turns field content into index terms.
struct DataDictTerm {
    DataDictTerm *next;
    DataDictTransl *translation; // TRANSL= name, bound when loading ends
    uint16_t number;
    uint16_t max;       // MAX=, 200
    uint16_t min_len;   // MINLEN=, 1: shorter terms are dropped
    uint16_t max_len;   // MAXLEN=, 240 (at most): longer terms are cut
    uint16_t stop_file; // STOP=n, 0 = no stop words
    uint16_t stop_list; // STOP=n:m
    char kind;          // DD_TERM_*, ASCII
    bool with_indicators;
    uint8_t fill; // ' ' SPACE, '0' NULL or 0, 0x00 LOW, 0xFF HIGH
    char align;   // 'L', 'R' or 0
};

/// VIRT=: one part of a virtual field.
struct DataDictVirt {
    DataDictVirt *next;
    FieldDesignation source;
    uint16_t length; // LENG=
    char *text;      // TEXT=, or none
    char form;       // FORM= 'A', 'B' or 'X'; 'A'
    char absent;     // NOEX= 'N' NONE, 'O' OBL, or 0
    char align;      // 'L', 'R' or 0
    char fill;       // ' ' blank or '0' zero fill
};

/// TAG=: a field of a record file, or a subfield code in a tag's subfield list.
struct DataDictTag {
    DataDictTag *next;
    DataDictTag *subfields;   // SUB= label
    DataDictVirt *virtuals;   // VIRT= label
    char tag[4];              // at most 3 characters
    char *indic1_values;      // INDIC1=: characters allowed as first indicator, or none
    char *indic2_values;      // INDIC2=
    uint16_t max_occurrences; // TAG=nnn(n), (*) = 100; 1
    uint16_t length;          // TYPE=word(n)
    bool is_link;
    bool has_subfields;
    bool is_virtual;
    bool has_indicators;
    bool is_subfield; // set for every entry of a subfield list when loading ends
    uint8_t type;     // DD_TYPE_*, CHAR
    uint8_t delimiter;
    uint8_t decimals; // TYPE=word(n:d)
};

/// INDEX=: an index that the record services keep for a file.
struct DataDictIndex {
    DataDictIndex *next;
    DataDictTerm *term_rule; // TERM= number, bound when loading ends
    DataDictFile *list_file; // FILE= number of the pool, bound when loading ends
    FieldDesignation source;
    char *prefix;
    uint16_t number;
    uint8_t nonfiling_indicator; // '1', '2' or 0
};

/// LINKTAG=: the fields that a link uses.
struct DataDictLinkTag {
    DataDictLinkTag *next;
    FieldDesignation link_tag; // LINKTAG=, this file
    FieldDesignation source;   // SOURCE=, this file
    FieldDesignation dest_tag; // DESTTAG=, the target file
    FieldDesignation key;      // SORT= or SUBLIB= (the one written first), this file
    FieldDesignation key2;     // SORT2=, this file
    FieldDesignation seq_tag;  // SEQTAG=, this file
    FieldDesignation back_tag; // BACK=, the target file
    uint8_t role;              // DD_LT_* bits; 0 = plain
};

/// LINK=: a link from records of this file to records of a target file.
struct DataDictLink {
    DataDictLink *next;
    DataDictLinkTag *link_tags;   // LINKTAG= label
    DataDictFile *target_file;    // FILE= number of the pool, bound when loading ends
    FieldDesignation ref_tag;     // REFTAG=, the target file
    FieldDesignation forward_tag; // FORWARD=, the target file
    char *sublink_text;
    char *ref_form;
    bool with_subfields;
    bool with_indicators;
    char dest_record; // DESTREC= 'O' OPT, 'N' NEW, 'C' CHECK, or 0
    bool precise;
    bool publish;
    uint16_t number;
    uint16_t list;      // LIST=, 0 = none
    uint16_t sequence;  // SEQU=n
    uint16_t sequence2; // SEQU=n:m
};

/// DOUBLE=: one field of the duplicate check of a file's records.
struct DataDictDouble {
    DataDictDouble *next;
    FieldDesignation field;
    char found;           // FOUND= 'C' COMPARE, 'Y' YES, or 0: a comparison field
    char not_found;       // NOTFND= 'C' CONTINUE, 'N' NO; 'C'
    char with_indicators; // 'Y' or 'N'; 'N'
    char with_subfields;  // 'Y' or 'N'; 'N'
};

/// AUTONUM=: automatic numbering of a field.
struct DataDictAutonum {
    DataDictAutonum *next;
    FieldDesignation field; // TAG=
    uint16_t counter;       // AUTONUM=
    uint16_t counter_file;  // FILE=
};
/// The record layer's name of a numbering entry.
using DataDictNumbering = DataDictAutonum;

/// FILE=: a numbered file of a pool.
struct DataDictFile {
    DataDictFile *next;
    DataDictTag *tags;
    DataDictIndex *indexes;
    DataDictLink *links;
    DataDictDouble *doubles;
    DataDictAutonum *autonums;
    uint16_t number;
    uint16_t index_len;      // INDEXLEN=, 4
    uint16_t index_data_len; // INDEXDAT=
    uint16_t data_len;       // DATALEN=, 10000 (at most 32767; 0 for a list file)
    uint16_t item_len;       // ITEMLEN= (list files, 4 when 0)
    uint16_t main_file;      // MAIN= (sub files)
    uint8_t acc_display;
    uint8_t acc_insert;
    uint8_t acc_update;
    uint8_t acc_delete;
    char kind;        // DD_KIND_*, RECORD
    char role;        // DD_ROLE_*, NORM
    bool index_fixed; // INDEXLEN=n:FIX / :VAR; fixed
    bool data_fixed;  // DATALEN=n:FIX / :VAR; variable
};

/// POOL=: a storage pool.
struct DataDictPool {
    DataDictPool *next;
    DataDictFile *files;
    DataDictTransl *to_internal; // "EXTTO" + CODE=, bound when loading ends
    DataDictTransl *to_external; // CODE= + "TOEXT"
    char name[12];               // at most 10 characters
    uint16_t index_buffers;
    uint16_t data_buffers;
    uint16_t user_param_file;
    uint16_t sublib_file;
    uint16_t setup_file;
    uint16_t period_file;
    uint16_t table_file;
    uint16_t publish_file;
    uint16_t shelf_file;
    uint8_t acc_display;
    uint8_t acc_insert;
    uint8_t acc_update;
    uint8_t acc_delete;
};

/// The dictionary root (the server context's data_dict).
struct DataDictionary {
    DataDictPool *pools;
    DataDictTerm *terms;
    DataDictTerm *sort_term; // the last term rule of TYPE=SORT, or none
    DataDictTransl *translations;
    BlockArena *arena; // holds every entry and text
    int open;          // 1 when loaded
};

// ---- Loading ----

/// Loads the dictionary from the definition files (list ended by a null or empty entry):
/// 0 or DD_* (0 at once when root is open). On failure root stays closed and empty.
int GEN_DDOpen(const char *const files[], DataDictionary *root);
/// Closes the loaded translation tables and releases every entry; -142 without a root, else 0.
int GEN_DDClose(DataDictionary *root);

// ---- Lookups: the first entry of the list from first on that matches, or none ----

DataDictPool *GEN_DDPool(DataDictPool *first, const char *name);
DataDictFile *GEN_DDFile(DataDictFile *first, uint16_t number);
DataDictTag *GEN_DDTag(DataDictTag *first, const char *tag);
DataDictTerm *GEN_DDTerm(DataDictTerm *first, uint16_t number);
DataDictIndex *GEN_DDIndex(DataDictIndex *first, uint16_t number);
DataDictTransl *GEN_DDTransl(DataDictTransl *first, const char *name);
DataDictLink *GEN_DDLink(DataDictLink *first, uint16_t number);

// ---- Field designations ----

/// Fills fdg from the designation text: the tag is looked up in file (when given; a tag that
/// is missing, other than "000", gets a placeholder entry), its subfield in the tag's subfield
/// list; text "$x" names subfield x of parent. Nothing without fdg. Always 0.
int GEN_GetFdg(DataDictFile *file, const char *text, FieldDesignation *fdg, DataDictTag *parent);
/// Clears all fields of fdg (none is allowed); returns fdg.
FieldDesignation *GEN_IniFdg(FieldDesignation *fdg);
