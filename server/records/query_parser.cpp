// Query and filter expression parsing: a recursive descent over the text with one process-wide
// parser state, reset at the start of every parse.
#include "server/records/query_parser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/foundation/str.h"

namespace {

// Working state of the parse under way. The counters index the caller's arrays and stop at max,
// the carried code and relation serve terms that name none, and depth counts open groups.
// NRM_Request and NRM_Filter both use this one object, so a parse must be finished before the next
// one starts.
struct ParserState {
    const char *cur;
    int nodesUsed;
    int termsUsed;
    int setsUsed;
    int depth;
    char carriedCode[4];
    uint16_t carriedRelation;
    bool valueParen;
    int max;
    // Set by NRM_Request only; NRM_Filter passes its own arrays along and uses just the counters.
    QueryNode *nodes;
    QueryTerm *terms;
    int32_t *sets;
} parserState;

void reset(const char *text) {
    // Clearing everything also gives the first term its defaults: an empty carried code and
    // relation 0, which is NRM_EQ. A bare "Smith" thus becomes an equality term without an index
    // code.
    parserState = ParserState{};
    parserState.cur = text;
    parserState.max = COMM.max_aspects > 0 ? COMM.max_aspects : CTX_MAX_ASPECTS;
}

void skipBlanks() {
    while (*parserState.cur == ' ')
        ++parserState.cur;
}

bool isRelationChar(char c) {
    return c == '=' || c == '<' || c == '>';
}

// Recognises an operator at the cursor and moves behind it: 'A', 'O', 'N', 'F' (range mark),
// ')' or 0 (cursor unchanged).
int NRM_NextOperator() {
    // The blanks belong to the words, so "ANDERSON" holds no operator and "1<2" no range mark. The
    // cursor must stand on the blank in front of the word, and a match consumes the blank behind
    // it too.
    static const struct {
        const char *word;
        size_t length;
        char code;
    } ops[] = {
        {" AND ", 5, 'A'}, {" OR ", 4, 'O'}, {" NOT ", 5, 'N'}, {" < ", 3, 'F'}, {")", 1, ')'}};
    for (const auto &op : ops) {
        if (STR_nCmpNoCase(parserState.cur, op.word, op.length) == 0) {
            parserState.cur += op.length;
            return op.code;
        }
    }
    return 0;
}

// Does a relation follow: behind a three-character code (first byte above 0x40) and its
// blanks, or at the cursor itself.
bool NRM_HasRelation() {
    const char *p = parserState.cur;
    if (static_cast<unsigned char>(*p) > 0x40) {
        // Exactly three characters are passed before a relation is looked for: "TIT = x" has one,
        // "Smith" does not. The stop at the terminator keeps the cursor copy inside a shorter
        // text.
        for (int i = 0; i < 3 && *p != '\0'; ++i)
            ++p;
        while (*p == ' ')
            ++p;
    }
    return isRelationChar(*p);
}

// One or more of '=', '<', '>' and '(' with blanks between; the last relation decides.
uint16_t readRelation(uint16_t relation) {
    for (;;) {
        skipBlanks();
        char c = *parserState.cur;
        if (c == '=') {
            relation = NRM_EQ;
            ++parserState.cur;
        } else if (c == '<' || c == '>') {
            // The two-character relations are taken as a pair; otherwise the '=' of "<=" would be
            // read in the next round and turn the relation into NRM_EQ.
            bool orEqual = parserState.cur[1] == '=';
            relation = c == '<' ? (orEqual ? NRM_LE : NRM_LT) : (orEqual ? NRM_GE : NRM_GT);
            parserState.cur += orEqual ? 2 : 1;
        } else if (c == '(') {
            // Marks the parenthesis as part of the value, so that NRM_ScanValue takes the matching
            // ')' itself and no group is closed by it.
            parserState.valueParen = true;
            ++parserState.cur;
        } else {
            return relation;
        }
    }
}

// Behind a closing parenthesis: the operator that follows (after blanks), 0 at the end of the
// text; other text there is refused rather than silently dropped from the query.
int afterClose() {
    int code = NRM_NextOperator();
    if (code != 0) return code;
    // Shrinks a run of blanks to its last one, because the operator words begin with exactly one
    // blank.
    while (parserState.cur[0] == ' ' && parserState.cur[1] == ' ')
        ++parserState.cur;
    code = NRM_NextOperator();
    if (code != 0) return code;
    skipBlanks();
    if (*parserState.cur == '\0') return 0;
    // With the blanks gone only ")" can still match, as in "(A OR (B) )", where a blank separates
    // two closing parentheses.
    code = NRM_NextOperator();
    return code != 0 ? code : NRM_E_SYNTAX;
}

// One value; returns the code that ended it (0 at the end of the text) or -506.
int NRM_ScanValue(DataBuffer *value) {
    // A '(' directly before the value is left out of it, unless one is already open; then it
    // counts as value text.
    if (*parserState.cur == '(' && !parserState.valueParen) {
        parserState.valueParen = true;
        ++parserState.cur;
    }
    value->data = const_cast<char *>(parserState.cur);
    uint32_t length = 0;
    bool checkFirst = false;
    if (*parserState.cur == '"') {
        ++parserState.cur;
        ++length;
        while (*parserState.cur != '\0') {
            if (*parserState.cur == '"') {
                // A doubled quote stands for a quote inside the value and does not end it. The
                // quotes stay in the value, both the outer ones and the doubled ones, since the
                // text is not copied.
                if (parserState.cur[1] == '"') {
                    parserState.cur += 2;
                    length += 2;
                    continue;
                }
                ++parserState.cur;
                ++length;
                break;
            }
            ++parserState.cur;
            ++length;
        }
        checkFirst = true; // an operator may stand right behind the closing quote
    }
    int code = 0;
    for (;;) {
        // An unquoted value takes a character before it looks for an operator. In "A AND B" the
        // first step gives length 1, then " AND " matches and moves the cursor only, so the value
        // is "A".
        if (!checkFirst) {
            if (*parserState.cur == '\0') {
                code = 0;
                break;
            }
            ++parserState.cur;
            ++length;
        }
        checkFirst = false;
        code = NRM_NextOperator();
        // The flag outlives a single term. In "TIT=(A OR B)" the relation opens it, "A" ends at
        // OR, "B" inherits TIT and EQ, and the ')' behind B closes the value parenthesis. Without
        // an open one, ')' goes back to the caller as the end of a group.
        if (code == ')' && parserState.valueParen) {
            // The parenthesis closes the value; only an operator or the end may follow.
            parserState.valueParen = false;
            code = afterClose();
            break;
        }
        if (code != 0) break;
    }
    value->length = length;
    value->size = 0;
    return code;
}

// A term and its values; *code receives what ended it.
int NRM_ParseTerm(QueryNode *node, int *code) {
    if (parserState.termsUsed >= parserState.max) return NRM_E_TOO_MANY;
    QueryTerm *t = &parserState.terms[parserState.termsUsed++];
    // Zeroing leaves value2 with length 0, which readers of the term take as no upper bound.
    std::memset(t, 0, sizeof *t);
    node->kind = 'A';
    node->operand.term = t;
    if (NRM_HasRelation()) {
        if (static_cast<unsigned char>(*parserState.cur) > 0x40) {
            // NRM_HasRelation found a relation behind three characters, so all three bytes exist
            // here. The terminator must be set before the upper-casing, which works on a string.
            std::memcpy(t->code, parserState.cur, 3);
            t->code[3] = '\0';
            STR_ToUpper(t->code);
            parserState.cur += 3;
            skipBlanks();
        } else {
            // A relation without a code, as the second term in "TIT=A OR >B", keeps the carried
            // code but sets a new relation, which later terms then inherit.
            std::memcpy(t->code, parserState.carriedCode, sizeof t->code);
        }
        std::memcpy(parserState.carriedCode, t->code, sizeof t->code);
        t->relation = readRelation(NRM_EQ);
        parserState.carriedRelation = t->relation;
    } else {
        std::memcpy(t->code, parserState.carriedCode, sizeof t->code);
        t->relation = parserState.carriedRelation;
    }
    int c = NRM_ScanValue(&t->value1);
    // A range fills both values: "ABC=1990 < 2000" gives value1 "1990" and value2 "2000", and the
    // code that ended the second value ends the term.
    if (c == 'F') {
        c = NRM_ScanValue(&t->value2);
        if (c == 'F') return NRM_E_SYNTAX; // a second range mark in one term
    }
    if (c < 0) return c;
    *code = c;
    return 0;
}

int NRM_ParseSetRef(QueryNode *node, int *code) {
    if (parserState.termsUsed >= parserState.max || parserState.setsUsed >= parserState.max) return NRM_E_TOO_MANY;
    if (parserState.sets == nullptr) return NRM_E_SYNTAX;
    parserState.cur += 3;
    while (*parserState.cur == ' ' || *parserState.cur == '=')
        ++parserState.cur;
    bool paren = false;
    if (*parserState.cur == '(') {
        paren = true;
        ++parserState.cur;
    }
    char *end = nullptr;
    errno = 0;
    long number = std::strtol(parserState.cur, &end, 10);
    // Refuses a missing number, one out of range for long, zero, negative numbers and those that
    // do not fit the 32-bit slot.
    if (end == parserState.cur || errno != 0 || number < 1 || number > INT32_MAX) return NRM_E_SYNTAX;
    int32_t *slot = &parserState.sets[parserState.setsUsed++];
    *slot = static_cast<int32_t>(number);
    node->kind = 'L';
    node->operand.setSlot = slot;
    parserState.cur = end;
    for (;;) {
        if (*parserState.cur == '\0') {
            *code = 0;
            return 0;
        }
        // Closes only the parenthesis opened in front of the number. Any other ')' reaches
        // NRM_NextOperator and ends the enclosing group.
        if (paren && *parserState.cur == ')') {
            ++parserState.cur;
            paren = false;
            continue;
        }
        int c = NRM_NextOperator();
        if (c != 0) {
            *code = c;
            return 0;
        }
        ++parserState.cur;
    }
}

int NRM_ParseList(QueryNode *first, int *codeOut);

int NRM_ParseOperand(QueryNode *node, int *code) {
    skipBlanks();
    if (*parserState.cur == '\0') return NRM_E_SYNTAX;
    if (*parserState.cur == '(') {
        ++parserState.cur;
        ++parserState.depth;
        if (parserState.nodesUsed >= parserState.max) return NRM_E_TOO_MANY;
        // A group costs two nodes, the 'Q' node and the first node of its own list, both from the
        // same array.
        QueryNode *group = &parserState.nodes[parserState.nodesUsed++];
        node->kind = 'Q';
        node->operand.group = group;
        return NRM_ParseList(group, code);
    }
    if (STR_nCmpNoCase(parserState.cur, "SET", 3) == 0) return NRM_ParseSetRef(node, code);
    return NRM_ParseTerm(node, code);
}

// A list of operands joined left to right; *codeOut receives a code left over at its end.
int NRM_ParseList(QueryNode *first, int *codeOut) {
    first->op = 'R';
    first->next = nullptr;
    int code = 0;
    int rc = NRM_ParseOperand(first, &code);
    if (rc < 0) return rc;
    QueryNode *prev = first;
    for (;;) {
        if (code == ')') {
            // A ')' without an open group is an error. Otherwise the operator behind the group is
            // handed to the outer list: in "(A OR B) AND C" the inner list ends with 'A', and the
            // outer one joins C with it.
            if (--parserState.depth < 0) return NRM_E_SYNTAX;
            code = afterClose();
            if (code < 0) return code;
            *codeOut = code;
            return 0;
        }
        if (code == 0) {
            *codeOut = 0;
            return 0;
        }
        // NRM_ParseTerm uses up its own range mark, so one that arrives here stands behind a group
        // or a set reference.
        if (code == 'F') return NRM_E_SYNTAX;
        skipBlanks();
        if (*parserState.cur == '\0') {
            *codeOut = code; // an operator without operand
            return 0;
        }
        if (parserState.nodesUsed >= parserState.max) return NRM_E_TOO_MANY;
        QueryNode *node = &parserState.nodes[parserState.nodesUsed++];
        node->op = static_cast<char>(code);
        node->next = nullptr;
        prev->next = node;
        prev = node;
        rc = NRM_ParseOperand(node, &code);
        if (rc < 0) return rc;
    }
}

int NRM_ParseFilterTerm(FilterNode *node, FilterTerm *terms, int *code) {
    if (parserState.termsUsed >= parserState.max) return NRM_E_TOO_MANY;
    FilterTerm *t = &terms[parserState.termsUsed++];
    std::memset(t, 0, sizeof *t);
    node->term = t;
    skipBlanks();
    for (int i = 0; i < 3; ++i) {
        // The tag is three characters, copied without case change; each is tested first so that a
        // short text is refused at its terminator.
        if (*parserState.cur == '\0') return NRM_E_SYNTAX;
        t->tag[i] = *parserState.cur++;
    }
    if (*parserState.cur == '$') {
        ++parserState.cur;
        if (*parserState.cur == '\0') return NRM_E_SYNTAX;
        t->subfield[0] = *parserState.cur++;
    }
    skipBlanks();
    // Nothing is carried over in a filter: each term needs its own tag and relation.
    if (!isRelationChar(*parserState.cur)) return NRM_E_SYNTAX;
    t->relation = readRelation(NRM_EQ);
    int c = NRM_ScanValue(&t->value1);
    if (c == 'F') {
        c = NRM_ScanValue(&t->value2);
        if (c == 'F') return NRM_E_SYNTAX;
    }
    if (c < 0) return c;
    *code = c;
    return 0;
}

} // namespace

int NRM_Request(char mode, const char *text, QueryNode *nodes, QueryTerm *terms, int32_t *sets) {
    if (text == nullptr || nodes == nullptr || terms == nullptr) return NRM_E_SYNTAX;
    reset(text);
    parserState.nodes = nodes;
    parserState.terms = terms;
    parserState.sets = sets;
    // nodes[0] is the root and already taken, so further nodes start at index 1.
    parserState.nodesUsed = 1;
    std::memset(&nodes[0], 0, sizeof nodes[0]);
    int code = 0;
    int rc;
    if (mode == 'I' || mode == 'L') {
        skipBlanks();
        if (*parserState.cur == '\0') return NRM_E_SYNTAX;
        nodes[0].op = 'R';
        nodes[0].next = nullptr;
        rc = NRM_ParseTerm(&nodes[0], &code);
    } else {
        rc = NRM_ParseList(&nodes[0], &code);
    }
    if (rc < 0) return rc;
    // A code left over means an operator without operand or, in the one-term modes, any operator
    // in the text.
    return code != 0 ? NRM_E_SYNTAX : 0;
}

int NRM_Filter(char, const char *text, FilterNode *nodes, FilterTerm *terms) {
    if (text == nullptr || nodes == nullptr || terms == nullptr) return NRM_E_SYNTAX;
    reset(text);
    parserState.nodesUsed = 1;
    FilterNode *prev = &nodes[0];
    prev->op = 'R';
    prev->next = nullptr;
    int code = 0;
    int rc = NRM_ParseFilterTerm(prev, terms, &code);
    if (rc < 0) return rc;
    for (;;) {
        if (code == 0) return 0;
        // Filters have no groups, so a ')' that closes no value parenthesis is an error.
        if (code == ')' || code == 'F') return NRM_E_SYNTAX;
        skipBlanks();
        if (*parserState.cur == '\0') return 0; // an operator at the very end is ignored
        if (parserState.nodesUsed >= parserState.max) return NRM_E_TOO_MANY;
        FilterNode *node = &nodes[parserState.nodesUsed++];
        node->op = static_cast<char>(code);
        node->next = nullptr;
        prev->next = node;
        prev = node;
        rc = NRM_ParseFilterTerm(node, terms, &code);
        if (rc < 0) return rc;
    }
}
