// Editing procedures: building nodes from TAG= statements and binding them to the data
// dictionary.
#include "server/dictionary/gen_edit.h"

#include <cstring>
#include <map>
#include <new>
#include <span>
#include <tuple>

#include "server/dictionary/gen_parse.h"
#include "server/foundation/mem.h"

namespace {

// Plain char may be signed; without this cast, bytes from 0x80 up would compare as negative and
// pass for control characters in the tests against 31, 32 and ' '.
inline unsigned char uc(char c) {
    return static_cast<unsigned char>(c);
}

// Without an arena the result is null, the same answer as for short memory, so callers need one
// test only. A request for 9 bytes takes 16.
void *piece(BlockArena *arena, size_t size) {
    if (!arena) return nullptr;
    // Rounded to 8 so that entries holding pointers stay aligned.
    return MEM_BlkAddr(arena, (size + 7) & ~static_cast<size_t>(7));
}

// A value ends at a comma or a control character, the terminating zero included. A blank does not
// make it empty.
bool value_empty(const char *v) {
    return uc(*v) < 32 || *v == ',';
}

// Tests the beginning only, so further letters after the word still match. A value shorter than
// the word is no danger, as the comparison stops at its terminating zero.
bool begins(const char *v, const char *word) {
    return std::strncmp(v, word, std::strlen(word)) == 0;
}

// The memory that GEN_EditRead puts the texts of the node it reads in.
BlockArena *readingArena = nullptr;

// ---- Parameter readers ----

template <auto M> int text(EditNode &node, const char *value) {
    // The parameter table calls readers with the node and the value only, so the arena has to come
    // from readingArena, which GEN_EditRead sets around the parse.
    return GEN_GetText(value, &(node.*M), readingArena);
}

// A text value; the unquoted word SKIP stands for a line feed.
template <auto M> int textOrSkip(EditNode &node, const char *value) {
    // The word must be followed by the end of the value or a blank; a text such as SKIPPED is
    // stored as it stands.
    if (begins(value, "SKIP") && (value_empty(value + 4) || value[4] == ' ')) {
        char *t = static_cast<char *>(piece(readingArena, 2));
        if (!t) return GEN_NO_MEMORY;
        t[0] = '\n';
        t[1] = '\0';
        node.*M = t;
        return 0;
    }
    return text<M>(node, value);
}

// A character value; an empty value leaves the member as it is.
template <auto M> int character(EditNode &node, const char *value) {
    if (!value_empty(value)) node.*M = GEN_GetByte(value);
    return 0;
}

// On for a value that begins with "YES".
template <auto M> int beginsYes(EditNode &node, const char *value) {
    // Assigns in both directions: a later parameter with another value switches the flag off
    // again.
    node.*M = begins(value, "YES");
    return 0;
}

const GenWord kSign[] = {{"NO", 'N'}, {"YES", 'Y'}, {"CD", 'C'}, {"EXCH", 'X'}, {"", 0}};
const GenWord kSuppress[] = {{"NSO", EDT_SUPPRESS_NSO},
                             {"NST", EDT_SUPPRESS_NST},
                             {"DIA", EDT_SUPPRESS_DIA},
                             {"PRO", EDT_SUPPRESS_PRO},
                             {"", 0}};
const GenWord kValueType[] = {
    {"VAR", EDT_TYPE_VAR}, {"FXL", EDT_TYPE_FXL}, {"FXR", EDT_TYPE_FXR}, {"", EDT_TYPE_NONE}};
const GenWord kCmpField[] = {{"EQ", EDT_CMP_EQ},
                             {"NE", EDT_CMP_NE},
                             {"LEFT", EDT_CMP_LEFT},
                             {"RIGHT", EDT_CMP_RIGHT},
                             {"", EDT_CMP_NONE}};
const GenWord kCmpInd[] = {{"EQ", EDT_CMP_EQ}, {"NE", EDT_CMP_NE}, {"", EDT_CMP_NONE}};
// In this order: the first word that the value begins with wins.
const GenWord kSystemValue[] = {{"SYSID", EDT_SV_SYSID},
                                {"RECNO", EDT_SV_RECNO},
                                {"RECALL", EDT_SV_RECALL},
                                {"SYSDATE", EDT_SV_SYSDATE},
                                {"SYSTIME", EDT_SV_SYSTIME},
                                {"USER", EDT_SV_USER},
                                {"RECLIST", EDT_SV_RECLIST},
                                {"COUNT", EDT_SV_COUNT},
                                {"ADDRESS", EDT_SV_ADDRESS},
                                {"TABLE", EDT_SV_TABLE},
                                {"", EDT_SV_NONE}};

// The value of TAG= or SOURCE=: a system value, a field reference or nothing.
int source(EditNode *node, const char *v, BlockArena *arena) {
    // The system value is tried first, so a reference beginning with one of its words never
    // becomes a field reference. Both members are set on every call, so a SOURCE= after TAG= fully
    // replaces what TAG= gave.
    node->system_value = static_cast<EditSystemValue>(GEN_GetDef(v, kSystemValue));
    node->field_ref = nullptr;
    // A value starting with ":" also names nothing, and the node then stays without a field.
    if (node->system_value != EDT_SV_NONE || value_empty(v) || *v == ':') return 0;
    size_t n = 0;
    // Measures the reference up to a blank, comma or control character: "245$a,SUB=x" gives n = 5,
    // and 6 bytes are requested to hold the terminating zero.
    while (uc(v[n]) > ' ' && v[n] != ',')
        ++n;
    char *ref = static_cast<char *>(piece(arena, n + 1));
    if (!ref) return GEN_NO_MEMORY;
    std::memcpy(ref, v, n);
    ref[n] = '\0';
    node->field_ref = ref;
    return 0;
}

int readSource(EditNode &node, const char *value) {
    return source(&node, value, readingArena);
}

// Value initialisation zeroes every member, and only the defaults other than zero are set here.
// Binding relies on the zeros: a null field entry or a zero file number means "not bound yet".
constexpr EditNode kNodeDefaults = [] {
    EditNode node{};
    node.fill = ' ';
    node.value_type = EDT_TYPE_VAR;
    node.log = EDT_LOG_OR;
    return node;
}();

// The parameters of TAG=; the first row also reads the statement's own value.
const GenParam<EditNode> kNodeParams[] = {
    {GEN_KW_TAG, readSource},
    {GEN_KW_SOURCE, readSource},
    // Symbols resolve in creation order: of SUB= and FORM= the later one wins.
    {GEN_KW_SUB, GEN_ParLabel<&EditNode::sub>},
    {GEN_KW_FORM, GEN_ParLabel<&EditNode::sub>},
    {GEN_KW_TAB, GEN_ParLabel<&EditNode::tab>},
    {GEN_KW_INDTAB, GEN_ParLabel<&EditNode::ind_tab>},
    {GEN_KW_NAME, text<&EditNode::name_text>},
    {GEN_KW_TEXT, textOrSkip<&EditNode::text>},
    {GEN_KW_AFTER, textOrSkip<&EditNode::after>},
    {GEN_KW_BEFORE, textOrSkip<&EditNode::before>},
    {GEN_KW_COMPARE, text<&EditNode::compare>},
    {GEN_KW_SUBLIB, text<&EditNode::compare>},
    {GEN_KW_DELIM, textOrSkip<&EditNode::delim>},
    {GEN_KW_INFO, text<&EditNode::info>},
    {GEN_KW_CHARS, text<&EditNode::chars>},
    {GEN_KW_FILTER, text<&EditNode::filter>},
    {GEN_KW_POOL,
     [](EditNode &node, const char *value) {
         // POOL= and FILTER= share one text member; this flag records that the text came from
         // POOL=.
         node.pool_variant = true;
         return text<&EditNode::filter>(node, value);
     }},
    {GEN_KW_XTAG, text<&EditNode::xtag>},
    {GEN_KW_PROC, text<&EditNode::proc>},
    {GEN_KW_SUBDELIM, textOrSkip<&EditNode::subdelim>},
    {GEN_KW_START,
     [](EditNode &node, const char *value) {
         uint16_t n = GEN_GetNumber(value);
         // START=1 becomes 0 and START=5 becomes 4. The test keeps START=0 at 0, where the
         // subtraction would wrap to 65535.
         node.start = n >= 1 ? static_cast<uint16_t>(n - 1) : 0;
         return 0;
     }},
    {GEN_KW_LENG, GEN_ParNumber<&EditNode::length>},
    {GEN_KW_CMPLEN, GEN_ParNumber<&EditNode::cmp_length>},
    {GEN_KW_LINK, GEN_ParFileAndNumber<&EditNode::link_file, &EditNode::link_no>},
    {GEN_KW_TABNO, GEN_ParFileAndNumber<&EditNode::table_file, &EditNode::table_no>},
    {GEN_KW_LIMIT, GEN_ParNumber<&EditNode::limit>},
    {GEN_KW_INDIC, GEN_ParName<&EditNode::indicators, 2>},
    {GEN_KW_INDDEL, character<&EditNode::ind_delim>},
    {GEN_KW_FILL, character<&EditNode::fill>},
    {GEN_KW_DFORM, character<&EditNode::date_form>},
    {GEN_KW_SORT, character<&EditNode::sort>},
    {GEN_KW_CASCADE, character<&EditNode::cascade>},
    {GEN_KW_NFINDIC, character<&EditNode::nf_indicator>},
    {GEN_KW_SIGN, GEN_ParWord<&EditNode::sign, kSign>},
    {GEN_KW_SUPPRESS,
     [](EditNode &node, const char *value) {
         node.suppress = GEN_EditSuppress(value);
         return 0;
     }},
    {GEN_KW_NOEX, beginsYes<&EditNode::noex>},
    {GEN_KW_TYPE, GEN_ParWord<&EditNode::value_type, kValueType>},
    {GEN_KW_INDTEXT, beginsYes<&EditNode::ind_text>},
    {GEN_KW_INDPOS,
     [](EditNode &node, const char *value) {
         // Any letter other than A or B resets the position to 0 and does not keep an earlier
         // setting.
         node.ind_pos = *value == 'A' || *value == 'B' ? *value : 0;
         return 0;
     }},
    {GEN_KW_SUBSORT,
     [](EditNode &node, const char *value) {
         node.no_subsort = *value == 'N';
         return 0;
     }},
    {GEN_KW_LOG,
     [](EditNode &node, const char *value) {
         switch (*value) {
         case 'O':
             node.log = EDT_LOG_OR;
             break;
         // A and U both select the AND combination.
         case 'A':
         case 'U':
             node.log = EDT_LOG_AND;
             break;
         case 'X':
             node.log = EDT_LOG_EXCLUSIVE;
             break;
         default:
             // An unknown letter clears the combination; it does not fall back to the default OR.
             node.log = 0;
             break;
         }
         return 0;
     }},
    {GEN_KW_EXIST, beginsYes<&EditNode::exist>},
    {GEN_KW_CMPFLD, GEN_ParWord<&EditNode::cmp_field, kCmpField>},
    {GEN_KW_CMPIND, GEN_ParWord<&EditNode::cmp_ind, kCmpInd>},
};

EditNode *new_node(BlockArena *arena) {
    void *p = piece(arena, sizeof(EditNode));
    // Copies the defaults into raw arena memory. The node belongs to the arena and is never
    // deleted singly.
    return p ? new (p) EditNode(kNodeDefaults) : nullptr;
}

// ---- Binding ----

// One top-level binding. Visiting a list again with the same file and parent, at the same or
// a smaller depth and with nothing bound anywhere since the earlier visit ended, would change
// nothing, so it is passed over: lists that reach each other through several sub-procedures
// would otherwise be walked a number of times that grows with the power of the nesting limit.
class Binder {
public:
    explicit Binder(DataDictPool *pool) : pool_(pool) {}

    // Walks one list in the context of a file and a parent tag. The top call has counter 0 and
    // each nested list one more, so lists at depth 50 are still bound and those at 51 are left
    // alone.
    void bind(EditNode *list, DataDictFile *file, DataDictTag *parent, int counter) {
        if (counter > EDT_BIND_DEPTH) return;
        // File and parent belong to the key because the same list can be reached in several
        // contexts, and a reference such as "$a" depends on the parent tag.
        auto key = std::make_tuple(static_cast<const void *>(list), static_cast<const void *>(file),
                                   static_cast<const void *>(parent));
        auto seen = seen_.find(key);
        // An earlier visit at a greater depth does not count, because the nesting limit cut it off
        // sooner: one at depth 48 reached two levels further down, while one at depth 3 reaches
        // 47.
        if (seen != seen_.end() && seen->second.depth <= counter &&
            seen->second.changes == changes_)
            return;
        for (EditNode *node = list; node; node = node->next)
            bind_node(node, file, parent, counter + 1);
        // Recorded after the walk, so the count includes what this visit bound itself. A list that
        // leads back to itself is therefore not found here on its first way down; the depth limit
        // ends that descent.
        seen_[key] = Visit{counter, changes_};
    }

private:
    struct Visit {
        int depth;
        unsigned long changes;
    };

    DataDictFile *pool_file(uint16_t number) const {
        return pool_ ? GEN_DDFile(pool_->files, number) : nullptr;
    }

    // Order matters: the link file default is set and the field resolved first, because the choice
    // of context for the sub-procedure below reads both. Members already bound are kept, so when a
    // list is shared, the first context that supplies a value decides it.
    void bind_node(EditNode *node, DataDictFile *file, DataDictTag *parent, int counter) {
        if (node->link_no && !node->link_file && file && file->number) {
            node->link_file = file->number;
            ++changes_;
        }
        if (node->table_no && !node->table_file && pool_ && pool_->table_file) {
            node->table_file = pool_->table_file;
            ++changes_;
        }
        FieldSource &field = node->field;
        if (!field.tag_entry && !field.subfield_entry && node->field_ref) {
            GEN_GetFdg(file, node->field_ref, &field, parent);
            // GEN_GetFdg returns 0 in any case, so success shows only in the entries. Counting it
            // makes earlier visits outdated and lets lists be walked again.
            if (field.tag_entry || field.subfield_entry) ++changes_;
        }
        if (!node->sub) return;
        if (DataDictTag *tag = field.tag_entry) {
            // The sub-procedure stays in this file when there is no link, or when the tag has
            // subfields and the reference names none. With LINK=2:5, "100" on such a tag keeps the
            // file, so "$a" below it means a subfield of 100, whereas "100$a" follows the link.
            if (!node->link_file || (tag->has_subfields && !field.subfield_entry)) {
                bind(node->sub, file, tag, counter);
                return;
            }
            DataDictFile *link_file = pool_file(node->link_file);
            DataDictLink *link = link_file ? GEN_DDLink(link_file->links, node->link_no) : nullptr;
            // Needs the link's target file, which is itself bound only when loading ends, so node
            // lists must be bound after that. If the link or its target is absent, the
            // sub-procedure is not visited.
            if (link && link->target_file) bind(node->sub, link->target_file, tag, counter);
            return;
        }
        if (!node->link_file) {
            // A node without a tag entry, for example one with a system value, passes its own
            // context on unchanged.
            bind(node->sub, file, parent, counter);
            return;
        }
        DataDictFile *link_file = pool_file(node->link_file);
        if (!link_file) return;
        if (field.subfield_entry) {
            DataDictLink *link = GEN_DDLink(link_file->links, node->link_no);
            // The parent is dropped because its subfields belong to the file being left.
            if (link && link->target_file) bind(node->sub, link->target_file, nullptr, counter);
        } else {
            // With no field to follow, the link file itself becomes the context, not the link's
            // target: LINK=3:7 binds the sub-procedure against file 3.
            bind(node->sub, link_file, nullptr, counter);
        }
    }

    DataDictPool *pool_;
    unsigned long changes_ = 0; // fields, link and table files bound so far
    // Growing this map can throw std::bad_alloc, which GEN_EditBind catches.
    std::map<std::tuple<const void *, const void *, const void *>, Visit> seen_;
};

} // namespace

// Adds up the bits of the codes between colons: "NSO:DIA" gives 1 | 4 = 5. An unknown code adds
// nothing, and a comma or control character ends the value.
uint8_t GEN_EditSuppress(const char *value) {
    uint8_t mask = 0;
    for (const char *p = value;;) {
        mask = static_cast<uint8_t>(mask | GEN_GetDef(p, kSuppress));
        while (uc(*p) > 31 && *p != ',' && *p != ':')
            ++p;
        if (*p != ':') break;
        ++p;
    }
    return mask;
}

int GEN_EditRead(const char **pos, BlockArena *arena, EditNode **node) {
    *node = new_node(arena);
    EditNode *e = *node;
    if (!e) return GEN_NO_MEMORY;
    // Shared by all parameter readers, so only one node can be read at a time. It is cleared again
    // after the parse, also when a parameter fails.
    readingArena = arena;
    int rc = GEN_ReadParams(pos, *e, kNodeParams, DD_BAD_PARAMETER);
    readingArena = nullptr;
    return rc;
}

EditNode *GEN_EditInline(const char *pos, BlockArena *arena) {
    char ref[EDT_INLINE_REF_MAX + 1];
    int n = 0;
    // The bound leaves room for the terminating zero; longer references are cut at 19 characters.
    // Blanks are copied here, but source() ends a field reference at the first one.
    while (n < EDT_INLINE_REF_MAX && uc(pos[n]) >= 32 && pos[n] != ',') {
        ref[n] = pos[n];
        ++n;
    }
    ref[n] = '\0';
    EditNode *node = new_node(arena);
    if (!node || source(node, ref, arena) != 0) return nullptr;
    return node;
}

int GEN_EditBind(EditNode *list, DataDictFile *file, DataDictPool *dd_pool) {
    try {
        // Each call starts with a new record of visits and no parent tag, so a "$a" in the top
        // list has no tag to refer to.
        Binder(dd_pool).bind(list, file, nullptr, 0);
    } catch (const std::bad_alloc &) {
        // The bookkeeping ran short; what was bound so far stays, as for a missing reference.
    }
    return 0;
}
