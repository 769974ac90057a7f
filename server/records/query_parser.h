// Query and filter expression parsing. A query text becomes a small tree of QueryNodes with a
// table of QueryTerms; a filter text becomes a flat list of FilterNodes and FilterTerms. The
// parsers allocate nothing and copy no text: values point into the text, which must stay
// unchanged while the result is used. The caller owns the arrays, each of MaxAspects entries
// (COMM.max_aspects, default 100).
#pragma once

#include <cstdint>

#include "server/foundation/mem.h"

constexpr int NRM_E_TOO_MANY = -505; // more nodes or terms than MaxAspects
constexpr int NRM_E_SYNTAX = -506;   // syntax error

// Relations of a term.
constexpr uint16_t NRM_EQ = 0; // =
constexpr uint16_t NRM_LT = 1; // <
constexpr uint16_t NRM_LE = 2; // <=
constexpr uint16_t NRM_GT = 3; // >
constexpr uint16_t NRM_GE = 4; // >=

struct QueryTerm {
    char code[4];      // index code in upper case, may be empty
    uint16_t relation; // NRM_EQ ... NRM_GE
    DataBuffer value1; // length and pointer into the query text (size unused)
    DataBuffer value2; // length 0: no upper bound
};

struct QueryNode {
    char op;   // 'R' first of a list, 'A' and, 'O' or, 'N' not
    char kind; // 'A' term, 'Q' parenthesised group, 'L' set reference
    union {
        QueryTerm *term;  // kind 'A'
        QueryNode *group; // kind 'Q': first node of the group's list
        int32_t *setSlot; // kind 'L': slot of the set-number table
    } operand;
    QueryNode *next; // following node of the same list, or null
};

struct FilterTerm {
    char tag[4];      // field tag as written
    char subfield[2]; // subfield code, empty = whole field
    uint16_t relation;
    DataBuffer value1;
    DataBuffer value2;
};

struct FilterNode {
    char op; // 'R' first, 'A', 'O', 'N'
    FilterTerm *term;
    FilterNode *next;
};

/// Parses a query. Mode 'R' (and any letter but 'I' and 'L') a full query; 'I' and 'L' the whole
/// text as one term. sets may be null (a query that may hold no set references: one is then a
/// syntax error). 0, -505 or -506; on failure the arrays are partly filled.
int NRM_Request(char mode, const char *text, QueryNode *nodes, QueryTerm *terms, int32_t *sets);
/// Parses a filter expression (mode not used). 0, -505 or -506.
int NRM_Filter(char mode, const char *text, FilterNode *nodes, FilterTerm *terms);
