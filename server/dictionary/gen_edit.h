// Editing procedures of the application dictionary: the node that one TAG= statement builds,
// and the binding of node lists to the data dictionary when loading ends. The record services
// run the lists; this file only builds and binds them.
//
// TAG= statement (the value of TAG= itself, or of SOURCE=, names the field or system value):
//
//   TAG=ref|word   SOURCE=ref|word   SUB=label FORM=label  TAB=label  INDTAB=label
//   NAME= TEXT= AFTER= BEFORE= COMPARE= SUBLIB= DELIM= INFO= CHARS= FILTER= POOL= XTAG= PROC=
//   SUBDELIM=                                                   texts ("SKIP" = a line feed for
//                                                               TEXT, BEFORE, AFTER, DELIM,
//                                                               SUBDELIM)
//   START=n (stored n-1)  LENG= CMPLEN= LIMIT=                  numbers
//   LINK=[file:]link  TABNO=[file:]table                        number pairs
//   INDIC=xy  INDDEL= FILL= DFORM= SORT= CASCADE= NFINDIC=      characters ('x or #ddd)
//   SIGN= SUPPRESS= NOEX= TYPE= INDTEXT= INDPOS= SUBSORT= LOG= EXIST= CMPFLD= CMPIND=  words
//
// A field reference is a designation text (gen_dd.h) taken up to the next comma or blank; a
// value that begins with one of the words SYSID RECNO RECALL SYSDATE SYSTIME USER RECLIST
// COUNT ADDRESS TABLE (tried in that order, matched by their beginning) names a system value.
#pragma once

#include <cstdint>

#include "server/dictionary/gen_dd.h"

struct BlockArena;

/// The system value a node takes instead of a field.
enum EditSystemValue : uint8_t {
    EDT_SV_NONE = 0,
    EDT_SV_SYSID,
    EDT_SV_RECNO,
    EDT_SV_RECALL,
    EDT_SV_SYSDATE,
    EDT_SV_SYSTIME,
    EDT_SV_USER,
    EDT_SV_RECLIST,
    EDT_SV_COUNT,
    EDT_SV_ADDRESS,
    EDT_SV_TABLE,
};

/// Layout of a value (TYPE=): variable, fixed left-aligned, fixed right-aligned.
enum EditValueType : uint8_t { EDT_TYPE_NONE = 0, EDT_TYPE_VAR, EDT_TYPE_FXL, EDT_TYPE_FXR };

/// Value and indicator tests (CMPFLD=, CMPIND=).
enum EditCompare : uint8_t {
    EDT_CMP_NONE = 0,
    EDT_CMP_EQ,
    EDT_CMP_NE,
    EDT_CMP_LEFT,
    EDT_CMP_RIGHT,
};

// Combination of a node with the chain before it (LOG=).
constexpr char EDT_LOG_OR = 'O';
constexpr char EDT_LOG_AND = 'A';
constexpr char EDT_LOG_EXCLUSIVE = 'X';

// Bits of a non-sorting mask (SUPPRESS=).
constexpr uint8_t EDT_SUPPRESS_NSO = 1;
constexpr uint8_t EDT_SUPPRESS_NST = 2;
constexpr uint8_t EDT_SUPPRESS_DIA = 4;
constexpr uint8_t EDT_SUPPRESS_PRO = 8;

/// Deepest nesting of sub-procedures that binding follows.
constexpr int EDT_BIND_DEPTH = 50;
/// Longest inline reference of COLUMN= SOURCE=.
constexpr int EDT_INLINE_REF_MAX = 19;

/// One step of an editing procedure. Texts live in the dictionary's memory pool; none = null.
struct EditNode {
    EditNode *next;
    EditNode *sub;     // SUB= or FORM= label (the later one wins)
    EditNode *tab;     // TAB= label: code table, pool variants chosen by GEN_GetInfoTab
    EditNode *ind_tab; // INDTAB= label: code table of the indicators
    FieldSource field; // filled by binding from field_ref
    char *field_ref;   // the field reference of TAG= or SOURCE=, or none
    char *name_text;   // NAME=
    char *text;        // TEXT=
    char *after;       // AFTER=
    char *before;      // BEFORE=
    char *compare;     // COMPARE= or SUBLIB= (the later one wins)
    char *delim;       // DELIM=
    char *info;        // INFO=
    char *chars;       // CHARS=
    char *filter;      // FILTER= or POOL= (the later one wins)
    char *xtag;        // XTAG=
    char *proc;        // PROC=
    char *subdelim;    // SUBDELIM=
    uint16_t start;    // START=n as n-1, counted from 0
    uint16_t length;   // LENG=
    uint16_t cmp_length;
    uint16_t link_file;  // LINK=n:m n; binding gives a 0 the bound file's number
    uint16_t link_no;    // LINK=n:m or LINK=m: m
    uint16_t table_file; // TABNO=n:m n; binding gives a 0 the pool's parameter-table file
    uint16_t table_no;   // TABNO=n:m or TABNO=m: m
    uint16_t limit;
    char indicators[3]; // INDIC=, two characters
    uint8_t ind_delim;  // INDDEL=
    uint8_t fill;       // FILL=, blank
    uint8_t date_form;  // DFORM=
    char sign;          // SIGN= 'N' NO, 'Y' YES, 'C' CD, 'X' EXCH, or 0
    uint8_t suppress;   // SUPPRESS= EDT_SUPPRESS_* bits
    uint8_t sort;       // SORT=
    uint8_t cascade;    // CASCADE=
    uint8_t nf_indicator;
    EditSystemValue system_value;
    EditValueType value_type; // VAR
    EditCompare cmp_field;    // EQ, NE, LEFT, RIGHT or none
    EditCompare cmp_ind;      // EQ, NE or none
    char log;                 // EDT_LOG_*, OR; 0 after a LOG= of another letter
    char ind_pos;             // INDPOS= 'A' after, 'B' before, or 0
    bool pool_variant;        // POOL= given: a pool variant of a code table
    bool noex;                // NOEX=YES
    bool ind_text;            // INDTEXT=YES
    bool no_subsort;          // SUBSORT=N
    bool exist;               // EXIST=YES
};

/// A SUPPRESS= value: codes NSO, NST, DIA and PRO joined by ":" as EDT_SUPPRESS_* bits.
uint8_t GEN_EditSuppress(const char *value);

/// Builds one node from a TAG= statement whose value starts at *pos and reads its parameters.
/// *node receives the node as soon as it exists, also when a parameter fails. Label references
/// (SUB=, FORM=, TAB=, INDTAB=) become parser symbols. 0, -141 (no memory) or -145 (a
/// parameter that a TAG= statement does not accept).
int GEN_EditRead(const char **pos, BlockArena *arena, EditNode **node);

/// The one-node list of COLUMN= SOURCE=: the value up to the first comma or control
/// character, at most 19 characters, read as a SOURCE= value. None when memory is short.
EditNode *GEN_EditInline(const char *pos, BlockArena *arena);

/// Binds a node list against data-dictionary file (none allowed) of dd_pool (none allowed):
/// field references, link and table file defaults, and sub-procedures down to the nesting
/// limit. Always 0.
int GEN_EditBind(EditNode *list, DataDictFile *file, DataDictPool *dd_pool);
