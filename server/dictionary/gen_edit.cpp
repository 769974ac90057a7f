// Editing procedures: building nodes from TAG= statements and binding them to the data
// dictionary.
#include "server/dictionary/gen_edit.h"

#include <cstring>
#include <map>
#include <new>
#include <tuple>

#include "server/dictionary/gen_parse.h"
#include "server/foundation/mem.h"

namespace {

inline unsigned char uc(char c) {
    return static_cast<unsigned char>(c);
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

void *piece(BlockArena *arena, size_t size) {
    if (!arena) return nullptr;
    // Rounded to 8 so that entries holding pointers stay aligned.
    return MEM_BlkAddr(arena, (size + 7) & ~static_cast<size_t>(7));
}

bool value_empty(const char *v) {
    return uc(*v) < 32 || *v == ',';
}

bool begins(const char *v, const char *word) {
    return std::strncmp(v, word, std::strlen(word)) == 0;
}

// Behind a leading number: the position after a ":", or none.
const char *after_colon(const char *pos) {
    const char *p = pos;
    while (*p == ' ')
        ++p;
    if (*p == '+' || *p == '-') ++p;
    while (is_digit(*p))
        ++p;
    return *p == ':' ? p + 1 : nullptr;
}

// "n:m" gives n and m; "m" alone gives 0 and m.
void file_and_number(const char *v, uint16_t &file, uint16_t &number) {
    if (const char *s = after_colon(v)) {
        file = GEN_GetNumber(v);
        number = GEN_GetNumber(s);
    } else {
        file = 0;
        number = GEN_GetNumber(v);
    }
}

// A text value; the unquoted word SKIP stands for a line feed.
int text_or_skip(const char *v, char **place, BlockArena *arena) {
    if (begins(v, "SKIP") && (value_empty(v + 4) || v[4] == ' ')) {
        char *t = static_cast<char *>(piece(arena, 2));
        if (!t) return GEN_NO_MEMORY;
        t[0] = '\n';
        t[1] = '\0';
        *place = t;
        return 0;
    }
    return GEN_GetText(v, place, arena);
}

// A character value; an empty value leaves the field as it is.
void character(const char *v, uint8_t &field) {
    if (!value_empty(v)) field = GEN_GetByte(v);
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
    node->system_value = static_cast<EditSystemValue>(GEN_GetDef(v, kSystemValue));
    node->field_ref = nullptr;
    if (node->system_value != EDT_SV_NONE || value_empty(v) || *v == ':') return 0;
    size_t n = 0;
    while (uc(v[n]) > ' ' && v[n] != ',')
        ++n;
    char *ref = static_cast<char *>(piece(arena, n + 1));
    if (!ref) return GEN_NO_MEMORY;
    std::memcpy(ref, v, n);
    ref[n] = '\0';
    node->field_ref = ref;
    return 0;
}

EditNode *new_node(BlockArena *arena) {
    void *p = piece(arena, sizeof(EditNode));
    if (!p) return nullptr;
    auto *node = new (p) EditNode{};
    node->fill = ' ';
    node->value_type = EDT_TYPE_VAR;
    node->log = EDT_LOG_OR;
    return node;
}

int parameter(EditNode *e, int k, const char *v, BlockArena *arena) {
    switch (k) {
    case GEN_KW_TAG:
    case GEN_KW_SOURCE:
        return source(e, v, arena);
    case GEN_KW_SUB:
    case GEN_KW_FORM:
        // Symbols resolve in creation order: of SUB= and FORM= the later one wins.
        return GEN_GetSymb(GEN_SYMB_LABEL, v, &e->sub);
    case GEN_KW_TAB:
        return GEN_GetSymb(GEN_SYMB_LABEL, v, &e->tab);
    case GEN_KW_INDTAB:
        return GEN_GetSymb(GEN_SYMB_LABEL, v, &e->ind_tab);
    case GEN_KW_NAME:
        return GEN_GetText(v, &e->name_text, arena);
    case GEN_KW_TEXT:
        return text_or_skip(v, &e->text, arena);
    case GEN_KW_AFTER:
        return text_or_skip(v, &e->after, arena);
    case GEN_KW_BEFORE:
        return text_or_skip(v, &e->before, arena);
    case GEN_KW_COMPARE:
    case GEN_KW_SUBLIB:
        return GEN_GetText(v, &e->compare, arena);
    case GEN_KW_DELIM:
        return text_or_skip(v, &e->delim, arena);
    case GEN_KW_INFO:
        return GEN_GetText(v, &e->info, arena);
    case GEN_KW_CHARS:
        return GEN_GetText(v, &e->chars, arena);
    case GEN_KW_FILTER:
        return GEN_GetText(v, &e->filter, arena);
    case GEN_KW_POOL:
        e->pool_variant = true;
        return GEN_GetText(v, &e->filter, arena);
    case GEN_KW_XTAG:
        return GEN_GetText(v, &e->xtag, arena);
    case GEN_KW_PROC:
        return GEN_GetText(v, &e->proc, arena);
    case GEN_KW_SUBDELIM:
        return text_or_skip(v, &e->subdelim, arena);
    case GEN_KW_START: {
        uint16_t n = GEN_GetNumber(v);
        e->start = n >= 1 ? static_cast<uint16_t>(n - 1) : 0;
        return 0;
    }
    case GEN_KW_LENG:
        e->length = GEN_GetNumber(v);
        return 0;
    case GEN_KW_CMPLEN:
        e->cmp_length = GEN_GetNumber(v);
        return 0;
    case GEN_KW_LINK:
        file_and_number(v, e->link_file, e->link_no);
        return 0;
    case GEN_KW_TABNO:
        file_and_number(v, e->table_file, e->table_no);
        return 0;
    case GEN_KW_LIMIT:
        e->limit = GEN_GetNumber(v);
        return 0;
    case GEN_KW_INDIC:
        GEN_GetName(e->indicators, v, 2, 0);
        return 0;
    case GEN_KW_INDDEL:
        character(v, e->ind_delim);
        return 0;
    case GEN_KW_FILL:
        character(v, e->fill);
        return 0;
    case GEN_KW_DFORM:
        character(v, e->date_form);
        return 0;
    case GEN_KW_SORT:
        character(v, e->sort);
        return 0;
    case GEN_KW_CASCADE:
        character(v, e->cascade);
        return 0;
    case GEN_KW_NFINDIC:
        character(v, e->nf_indicator);
        return 0;
    case GEN_KW_SIGN:
        e->sign = static_cast<char>(GEN_GetDef(v, kSign));
        return 0;
    case GEN_KW_SUPPRESS:
        e->suppress = GEN_EditSuppress(v);
        return 0;
    case GEN_KW_NOEX:
        e->noex = begins(v, "YES");
        return 0;
    case GEN_KW_TYPE:
        e->value_type = static_cast<EditValueType>(GEN_GetDef(v, kValueType));
        return 0;
    case GEN_KW_INDTEXT:
        e->ind_text = begins(v, "YES");
        return 0;
    case GEN_KW_INDPOS:
        e->ind_pos = *v == 'A' || *v == 'B' ? *v : 0;
        return 0;
    case GEN_KW_SUBSORT:
        e->no_subsort = *v == 'N';
        return 0;
    case GEN_KW_LOG:
        switch (*v) {
        case 'O':
            e->log = EDT_LOG_OR;
            break;
        case 'A':
        case 'U':
            e->log = EDT_LOG_AND;
            break;
        case 'X':
            e->log = EDT_LOG_EXCLUSIVE;
            break;
        default:
            e->log = 0;
            break;
        }
        return 0;
    case GEN_KW_EXIST:
        e->exist = begins(v, "YES");
        return 0;
    case GEN_KW_CMPFLD:
        e->cmp_field = static_cast<EditCompare>(GEN_GetDef(v, kCmpField));
        return 0;
    case GEN_KW_CMPIND:
        e->cmp_ind = static_cast<EditCompare>(GEN_GetDef(v, kCmpInd));
        return 0;
    default:
        return DD_BAD_PARAMETER;
    }
}

// ---- Binding ----

// One top-level binding. Visiting a list again with the same file and parent, at the same or
// a smaller depth and with nothing bound anywhere since the earlier visit ended, would change
// nothing, so it is passed over: lists that reach each other through several sub-procedures
// would otherwise be walked a number of times that grows with the power of the nesting limit.
class Binder {
public:
    explicit Binder(DataDictPool *pool) : pool_(pool) {}

    void bind(EditNode *list, DataDictFile *file, DataDictTag *parent, int counter) {
        if (counter > EDT_BIND_DEPTH) return;
        auto key = std::make_tuple(static_cast<const void *>(list), static_cast<const void *>(file),
                                   static_cast<const void *>(parent));
        auto seen = seen_.find(key);
        if (seen != seen_.end() && seen->second.depth <= counter &&
            seen->second.changes == changes_)
            return;
        for (EditNode *node = list; node; node = node->next)
            bind_node(node, file, parent, counter + 1);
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
            if (field.tag_entry || field.subfield_entry) ++changes_;
        }
        if (!node->sub) return;
        if (DataDictTag *tag = field.tag_entry) {
            if (!node->link_file || (tag->has_subfields && !field.subfield_entry)) {
                bind(node->sub, file, tag, counter);
                return;
            }
            DataDictFile *link_file = pool_file(node->link_file);
            DataDictLink *link = link_file ? GEN_DDLink(link_file->links, node->link_no) : nullptr;
            if (link && link->target_file) bind(node->sub, link->target_file, tag, counter);
            return;
        }
        if (!node->link_file) {
            bind(node->sub, file, parent, counter);
            return;
        }
        DataDictFile *link_file = pool_file(node->link_file);
        if (!link_file) return;
        if (field.subfield_entry) {
            DataDictLink *link = GEN_DDLink(link_file->links, node->link_no);
            if (link && link->target_file) bind(node->sub, link->target_file, nullptr, counter);
        } else {
            bind(node->sub, link_file, nullptr, counter);
        }
    }

    DataDictPool *pool_;
    unsigned long changes_ = 0; // fields, link and table files bound so far
    std::map<std::tuple<const void *, const void *, const void *>, Visit> seen_;
};

} // namespace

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
    int rc = source(e, *pos, arena);
    if (rc) return rc;
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        rc = parameter(e, k, *pos, arena);
        if (rc) return rc;
    }
    return 0;
}

EditNode *GEN_EditInline(const char *pos, BlockArena *arena) {
    char ref[EDT_INLINE_REF_MAX + 1];
    int n = 0;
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
        Binder(dd_pool).bind(list, file, nullptr, 0);
    } catch (const std::bad_alloc &) {
        // The bookkeeping ran short; what was bound so far stays, as for a missing reference.
    }
    return 0;
}
