// Data dictionary: statement handlers, binding of the symbolic references, translation
// tables, field designations and lookups.
#include "server/dictionary/gen_dd.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "server/dictionary/gen_parse.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"

namespace {

// Symbol kinds of the data dictionary (1 is a label reference, see gen_parse.h).
constexpr int SYM_DESIGNATION = 2; // owner: a FieldDesignation
constexpr int SYM_FILE = 3;        // owner: a DataDictFile * place; name: the file number
constexpr int SYM_TERM = 4;        // owner: a DataDictTerm * place; name: the rule number
constexpr int SYM_TRANSL = 5;      // owner: a DataDictTransl * place; name: the table name
constexpr int SYM_CODE = 6;        // owner: a pool's to_internal; name: the pool's code

// Loading state: the root being read and the markers of the last entry of each kind.
struct LoadState {
    DataDictionary *root = nullptr;
    DataDictPool *last_pool = nullptr;
    DataDictTerm *last_term = nullptr;
    DataDictTransl *last_transl = nullptr;
    // Tails of the root's lists as earlier files left them.
    DataDictPool *base_pool = nullptr;
    DataDictTerm *base_term = nullptr;
    DataDictTransl *base_transl = nullptr;
    DataDictFile *last_file = nullptr;
    DataDictTag *last_tag = nullptr;
    DataDictVirt *last_virt = nullptr;
    DataDictIndex *last_index = nullptr;
    DataDictLink *last_link = nullptr;
    DataDictLinkTag *last_linktag = nullptr;
    DataDictDouble *last_double = nullptr;
    DataDictAutonum *last_autonum = nullptr;
};

LoadState ddLoad;
// The root whose memory pool takes the placeholder tags of GEN_GetFdg.
DataDictionary *current_root = nullptr;

inline unsigned char uc(char c) {
    return static_cast<unsigned char>(c);
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

void *piece(DataDictionary *root, size_t size) {
    if (!root || !root->arena) return nullptr;
    // Rounded to 8 so that entries holding pointers stay aligned.
    return MEM_BlkAddr(root->arena, (size + 7) & ~static_cast<size_t>(7));
}

template <class T> T *new_entry() {
    void *p = piece(ddLoad.root, sizeof(T));
    return p ? new (p) T{} : nullptr;
}

// An entry of a labelled list: the first one becomes the target of the last label.
template <class T> void link_labelled(T *entry, T *&last) {
    if (last)
        last->next = entry;
    else
        GEN_InsLabel(entry);
    last = entry;
}

// An entry of one of the root's lists. A label empties the marker, so the next entry starts
// the list anew behind what earlier files left.
template <class T> void link_global(T *entry, T *&head, T *&last, T *base) {
    if (last)
        last->next = entry;
    else if (base)
        base->next = entry;
    else
        head = entry;
    last = entry;
}

template <class T> T *tail(T *first) {
    while (first && first->next)
        first = first->next;
    return first;
}

void clear_markers() {
    ddLoad.last_pool = nullptr;
    ddLoad.last_term = nullptr;
    ddLoad.last_transl = nullptr;
    ddLoad.last_file = nullptr;
    ddLoad.last_tag = nullptr;
    ddLoad.last_virt = nullptr;
    ddLoad.last_index = nullptr;
    ddLoad.last_link = nullptr;
    ddLoad.last_linktag = nullptr;
    ddLoad.last_double = nullptr;
    ddLoad.last_autonum = nullptr;
}

// ---- Word tables ----

const GenWord kYesNo[] = {{"YES", 'Y'}, {"Y", 'Y'}, {"NO", 'N'}, {"N", 'N'}, {"", 'N'}};
const GenWord kFileType[] = {{"RECORD", DD_KIND_RECORD},
                             {"DATA", DD_KIND_DATA},
                             {"LIST", DD_KIND_LIST},
                             {"MAIN", DD_ROLE_MAIN},
                             {"NORM", DD_ROLE_NORM},
                             {"SUB", DD_ROLE_SUB},
                             {"", 0}};
const GenWord kFixVar[] = {{"FIX", 'F'}, {"VAR", 'V'}, {"F", 'F'}, {"V", 'V'}, {"", 0}};
enum TagWord : uint8_t {
    TW_NONE,
    TW_CHAR,
    TW_DATETIME,
    TW_DATE,
    TW_NUMBER,
    TW_LINK,
    TW_MAIN,
    TW_IDNR,
    TW_URL,
    TW_YEAR
};
const GenWord kTagType[] = {{"CHAR", TW_CHAR},     {"DATETIME", TW_DATETIME}, {"DATE", TW_DATE},
                            {"NUMBER", TW_NUMBER}, {"LINK", TW_LINK},         {"MAIN", TW_MAIN},
                            {"IDNR", TW_IDNR},     {"URL", TW_URL},           {"YEAR", TW_YEAR},
                            {"", TW_NONE}};
enum FillWord : uint8_t { FW_NONE, FW_SPACE, FW_ZERO, FW_LOW, FW_HIGH };
const GenWord kFill[] = {{"SPACE", FW_SPACE}, {"NULL", FW_ZERO}, {"0", FW_ZERO},
                         {"LOW", FW_LOW},     {"HIGH", FW_HIGH}, {"", FW_NONE}};
const GenWord kAlign[] = {{"LEFT", 'L'}, {"L", 'L'}, {"RIGHT", 'R'}, {"R", 'R'}, {"", 0}};
const GenWord kForm[] = {{"A", 'A'}, {"B", 'B'}, {"X", 'X'}, {"", 0}};
const GenWord kNoex[] = {{"NONE", 'N'}, {"OBL", 'O'}, {"", 0}};
const GenWord kTermType[] = {{"ASCII", DD_TERM_ASCII},
                             {"BINARY", DD_TERM_BINARY},
                             {"SORT", DD_TERM_SORT},
                             {"IDLIST", DD_TERM_IDLIST},
                             {"", 0}};
const GenWord kTranslType[] = {{"UTF8", DD_TRANSL_UTF8}, {"ANY", DD_TRANSL_ANY}, {"", 0}};
const GenWord kDestrec[] = {{"OPT", 'O'}, {"NEW", 'N'}, {"CHECK", 'C'}, {"", 0}};
const GenWord kFound[] = {{"COMPARE", 'C'}, {"YES", 'Y'}, {"", 0}};
const GenWord kNotFound[] = {{"CONTINUE", 'C'}, {"NO", 'N'}, {"", 0}};

bool yes(const char *pos) {
    return GEN_GetDef(pos, kYesNo) == 'Y';
}

template <class T> void set_word(T &field, const char *pos, const GenWord *table) {
    uint8_t r = GEN_GetDef(pos, table);
    if (r) field = static_cast<T>(r);
}

// Behind a leading number (blanks, sign, digits): the position after a ":", or none.
const char *after_colon(const char *pos) {
    const char *p = pos;
    while (*p == ' ')
        ++p;
    if (*p == '+' || *p == '-') ++p;
    while (is_digit(*p))
        ++p;
    return *p == ':' ? p + 1 : nullptr;
}

// A number with an optional ":FIX" or ":VAR" suffix.
void number_and_form(const char *pos, uint16_t &number, bool &fixed) {
    number = GEN_GetNumber(pos);
    if (const char *s = after_colon(pos)) {
        uint8_t f = GEN_GetDef(s, kFixVar);
        if (f) fixed = f == 'F';
    }
}

// A number with an optional ":" and a second number.
void number_pair(const char *pos, uint16_t &first, uint16_t &second) {
    first = GEN_GetNumber(pos);
    if (const char *s = after_colon(pos)) second = GEN_GetNumber(s);
}

void set_access(uint8_t &field, const char *pos) {
    field = GEN_GetPerm(pos);
}

// ---- Statement handlers ----

int stmt_pool(const char **pos) {
    auto *e = new_entry<DataDictPool>();
    if (!e) return DD_NO_MEMORY;
    link_global(e, ddLoad.root->pools, ddLoad.last_pool, ddLoad.base_pool);
    ddLoad.last_file = nullptr; // a pool ends the current list of files
    e->acc_display = e->acc_insert = e->acc_update = e->acc_delete = DD_ALL_GROUPS;
    GEN_GetName(e->name, *pos, 10, 0);
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        int rc = 0;
        switch (k) {
        case GEN_KW_POOL:
            GEN_GetName(e->name, v, 10, 0);
            break;
        case GEN_KW_FILE:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->files);
            break;
        case GEN_KW_INDEXBUF:
            e->index_buffers = GEN_GetNumber(v);
            break;
        case GEN_KW_DATABUF:
            e->data_buffers = GEN_GetNumber(v);
            break;
        case GEN_KW_ACCDIS:
            set_access(e->acc_display, v);
            break;
        case GEN_KW_ACCINS:
            set_access(e->acc_insert, v);
            break;
        case GEN_KW_ACCUPD:
            set_access(e->acc_update, v);
            break;
        case GEN_KW_ACCDEL:
            set_access(e->acc_delete, v);
            break;
        case GEN_KW_CODE:
            rc = GEN_GetSymb(SYM_CODE, v, &e->to_internal);
            break;
        case GEN_KW_SUBLIB:
            e->sublib_file = GEN_GetNumber(v);
            break;
        case GEN_KW_PERIOD:
            e->period_file = GEN_GetNumber(v);
            break;
        case GEN_KW_USERPERM:
            e->user_param_file = GEN_GetNumber(v);
            break;
        case GEN_KW_SETUP:
            e->setup_file = GEN_GetNumber(v);
            break;
        case GEN_KW_USERTAB:
            e->table_file = GEN_GetNumber(v);
            break;
        case GEN_KW_PUBLISH:
            e->publish_file = GEN_GetNumber(v);
            break;
        case GEN_KW_SHELF:
            e->shelf_file = GEN_GetNumber(v);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    return 0;
}

int stmt_file(const char **pos) {
    auto *e = new_entry<DataDictFile>();
    if (!e) return DD_NO_MEMORY;
    link_labelled(e, ddLoad.last_file);
    // A file ends the current lists of tags, indexes and links.
    ddLoad.last_tag = nullptr;
    ddLoad.last_index = nullptr;
    ddLoad.last_link = nullptr;
    e->index_len = 4;
    e->index_fixed = true;
    e->data_len = 10000;
    e->data_fixed = false;
    e->kind = DD_KIND_RECORD;
    e->role = DD_ROLE_NORM;
    e->acc_display = e->acc_insert = e->acc_update = e->acc_delete = DD_ALL_GROUPS;
    e->number = GEN_GetNumber(*pos);
    bool index_data_given = false;
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        int rc = 0;
        switch (k) {
        case GEN_KW_FILE:
            e->number = GEN_GetNumber(v);
            break;
        case GEN_KW_TAG:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->tags);
            break;
        case GEN_KW_INDEX:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->indexes);
            break;
        case GEN_KW_LINK:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->links);
            break;
        case GEN_KW_DOUBLE:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->doubles);
            break;
        case GEN_KW_AUTONUM:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->autonums);
            break;
        case GEN_KW_TYPE:
            // Words joined by ":"; each sets its attribute, a later one of the same wins.
            for (const char *w = v;;) {
                uint8_t r = GEN_GetDef(w, kFileType);
                if (r == DD_KIND_RECORD || r == DD_KIND_DATA || r == DD_KIND_LIST)
                    e->kind = static_cast<char>(r);
                else if (r)
                    e->role = static_cast<char>(r);
                while (uc(*w) > 31 && *w != ',' && *w != ':')
                    ++w;
                if (*w != ':') break;
                ++w;
            }
            break;
        case GEN_KW_INDEXLEN:
            number_and_form(v, e->index_len, e->index_fixed);
            break;
        case GEN_KW_INDEXDAT:
            e->index_data_len = GEN_GetNumber(v);
            index_data_given = true;
            break;
        case GEN_KW_DATALEN:
            number_and_form(v, e->data_len, e->data_fixed);
            if (e->data_len > DD_MAX_DATA_LEN) e->data_len = DD_MAX_DATA_LEN;
            break;
        case GEN_KW_ITEMLEN:
            e->item_len = GEN_GetNumber(v);
            break;
        case GEN_KW_MAIN:
            e->main_file = GEN_GetNumber(v);
            break;
        case GEN_KW_ACCDIS:
            set_access(e->acc_display, v);
            break;
        case GEN_KW_ACCINS:
            set_access(e->acc_insert, v);
            break;
        case GEN_KW_ACCUPD:
            set_access(e->acc_update, v);
            break;
        case GEN_KW_ACCDEL:
            set_access(e->acc_delete, v);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    if (e->index_len > DD_MAX_INDEX_LEN || e->index_data_len > DD_MAX_INDEX_LEN)
        return DD_BAD_PARAMETER;
    if (e->main_file && e->role != DD_ROLE_SUB) return DD_BAD_PARAMETER;
    if (e->kind == DD_KIND_LIST) {
        e->data_len = 0;
        if (!e->item_len) e->item_len = 4;
        if (!index_data_given) e->index_data_len = 4;
    } else {
        e->item_len = 0;
        if (!index_data_given) e->index_data_len = 0;
    }
    return 0;
}

void tag_name(DataDictTag *e, const char *v) {
    GEN_GetName(e->tag, v, 3, '(');
    const char *p = v;
    while (uc(*p) > 31 && *p != ',' && *p != '(')
        ++p;
    if (*p == '(') e->max_occurrences = p[1] == '*' ? DD_ALL_OCCURRENCES : GEN_GetNumber(p + 1);
}

void tag_type(DataDictTag *e, const char *v) {
    switch (GEN_GetDef(v, kTagType)) {
    case TW_CHAR:
        e->type = DD_TYPE_CHAR;
        break;
    case TW_DATETIME:
        e->type = DD_TYPE_DATETIME;
        break;
    case TW_DATE:
        e->type = DD_TYPE_DATE;
        break;
    case TW_NUMBER:
        e->type = DD_TYPE_NUMBER;
        break;
    case TW_LINK:
        e->type = DD_TYPE_LINK;
        e->is_link = true;
        break;
    case TW_MAIN:
        e->type = DD_TYPE_MAIN;
        e->has_subfields = true;
        break;
    case TW_IDNR:
        e->type = DD_TYPE_LINK;
        break;
    case TW_URL:
        e->type = DD_TYPE_URL;
        break;
    default:
        break; // YEAR and unlisted words keep the code
    }
    const char *p = v;
    while (*p >= 'A' && *p <= 'Z')
        ++p;
    if (*p != '(') return;
    ++p;
    e->length = GEN_GetNumber(p);
    if (const char *d = after_colon(p)) e->decimals = static_cast<uint8_t>(GEN_GetNumber(d));
}

int stmt_tag(const char **pos) {
    auto *e = new_entry<DataDictTag>();
    if (!e) return DD_NO_MEMORY;
    link_labelled(e, ddLoad.last_tag);
    e->max_occurrences = 1;
    e->type = DD_TYPE_CHAR;
    tag_name(e, *pos);
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        int rc = 0;
        switch (k) {
        case GEN_KW_TAG:
            tag_name(e, v);
            break;
        case GEN_KW_SUB:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->subfields);
            e->has_subfields = true;
            break;
        case GEN_KW_VIRT:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->virtuals);
            e->is_virtual = true;
            break;
        case GEN_KW_TYPE:
            tag_type(e, v);
            break;
        case GEN_KW_INDIC:
            e->has_indicators = yes(v);
            break;
        case GEN_KW_MAX:
            break; // accepted and ignored
        case GEN_KW_DELIM:
            e->delimiter = GEN_GetByte(v);
            break;
        case GEN_KW_INDIC1:
            rc = GEN_GetText(v, &e->indic1_values, ddLoad.root->arena);
            break;
        case GEN_KW_INDIC2:
            rc = GEN_GetText(v, &e->indic2_values, ddLoad.root->arena);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    return 0;
}

int stmt_virt(const char **pos) {
    auto *e = new_entry<DataDictVirt>();
    if (!e) return DD_NO_MEMORY;
    link_labelled(e, ddLoad.last_virt);
    e->form = 'A';
    e->fill = ' ';
    int rc = GEN_GetSymb(SYM_DESIGNATION, *pos, &e->source);
    if (rc) return rc;
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_VIRT:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->source);
            break;
        case GEN_KW_FILL:
            switch (GEN_GetDef(v, kFill)) {
            case FW_SPACE:
                e->fill = ' ';
                break;
            case FW_ZERO:
                e->fill = '0';
                break;
            default:
                break; // LOW and HIGH leave the fill as it is
            }
            break;
        case GEN_KW_ALIGN:
            set_word(e->align, v, kAlign);
            break;
        case GEN_KW_FORM:
            set_word(e->form, v, kForm);
            break;
        case GEN_KW_NOEX:
            set_word(e->absent, v, kNoex);
            break;
        case GEN_KW_LENG:
            e->length = GEN_GetNumber(v);
            break;
        case GEN_KW_TEXT:
            rc = GEN_GetText(v, &e->text, ddLoad.root->arena);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    if (e->align && e->fill != '0') e->fill = ' ';
    return 0;
}

int stmt_index(const char **pos) {
    auto *e = new_entry<DataDictIndex>();
    if (!e) return DD_NO_MEMORY;
    link_labelled(e, ddLoad.last_index);
    e->number = GEN_GetNumber(*pos);
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        int rc = 0;
        switch (k) {
        case GEN_KW_INDEX:
            e->number = GEN_GetNumber(v);
            break;
        case GEN_KW_FILE:
            rc = GEN_GetSymb(SYM_FILE, v, &e->list_file);
            break;
        case GEN_KW_TERM:
            rc = GEN_GetSymb(SYM_TERM, v, &e->term_rule);
            break;
        case GEN_KW_SOURCE:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->source);
            break;
        case GEN_KW_PREFIX:
            rc = GEN_GetText(v, &e->prefix, ddLoad.root->arena);
            break;
        case GEN_KW_NFINDIC:
            e->nonfiling_indicator = GEN_GetByte(v);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    return 0;
}

int stmt_term(const char **pos) {
    auto *e = new_entry<DataDictTerm>();
    if (!e) return DD_NO_MEMORY;
    link_global(e, ddLoad.root->terms, ddLoad.last_term, ddLoad.base_term);
    e->max = 200;
    e->min_len = 1;
    e->max_len = DD_MAX_TERM_LEN;
    e->kind = DD_TERM_ASCII;
    e->fill = ' ';
    e->number = GEN_GetNumber(*pos);
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        int rc = 0;
        switch (k) {
        case GEN_KW_TERM:
            e->number = GEN_GetNumber(v);
            break;
        case GEN_KW_TYPE:
            set_word(e->kind, v, kTermType);
            break;
        case GEN_KW_INDIC:
            e->with_indicators = yes(v);
            break;
        case GEN_KW_MAX:
            e->max = GEN_GetNumber(v);
            break;
        case GEN_KW_FILL:
            switch (GEN_GetDef(v, kFill)) {
            case FW_SPACE:
                e->fill = ' ';
                break;
            case FW_ZERO:
                e->fill = '0';
                break;
            case FW_LOW:
                e->fill = 0x00;
                break;
            case FW_HIGH:
                e->fill = 0xFF;
                break;
            default:
                break;
            }
            break;
        case GEN_KW_MAXLEN:
            e->max_len = GEN_GetNumber(v);
            if (e->max_len > DD_MAX_TERM_LEN) e->max_len = DD_MAX_TERM_LEN;
            break;
        case GEN_KW_MINLEN:
            e->min_len = GEN_GetNumber(v);
            break;
        case GEN_KW_ALIGN:
            set_word(e->align, v, kAlign);
            break;
        case GEN_KW_STOP:
            number_pair(v, e->stop_file, e->stop_list);
            break;
        case GEN_KW_TRANSL:
            rc = GEN_GetSymb(SYM_TRANSL, v, &e->translation);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    return 0;
}

int stmt_transl(const char **pos) {
    auto *e = new_entry<DataDictTransl>();
    if (!e) return DD_NO_MEMORY;
    link_global(e, ddLoad.root->translations, ddLoad.last_transl, ddLoad.base_transl);
    GEN_GetName(e->name, *pos, 11, 0);
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_TRANSL:
            GEN_GetName(e->name, v, 11, 0);
            break;
        case GEN_KW_TYPE:
            set_word(e->kind, v, kTranslType);
            break;
        case GEN_KW_PATH:
            GEN_GetPath(e->path, v, 100);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
    }
    return 0;
}

int stmt_link(const char **pos) {
    auto *e = new_entry<DataDictLink>();
    if (!e) return DD_NO_MEMORY;
    link_labelled(e, ddLoad.last_link);
    e->number = GEN_GetNumber(*pos);
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        int rc = 0;
        switch (k) {
        case GEN_KW_LINK:
            e->number = GEN_GetNumber(v);
            break;
        case GEN_KW_FILE:
            rc = GEN_GetSymb(SYM_FILE, v, &e->target_file);
            break;
        case GEN_KW_SUB:
            e->with_subfields = yes(v);
            break;
        case GEN_KW_INDIC:
            e->with_indicators = yes(v);
            break;
        case GEN_KW_LIST:
            e->list = GEN_GetNumber(v);
            break;
        case GEN_KW_REFTAG:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->ref_tag);
            break;
        case GEN_KW_DESTREC:
            set_word(e->dest_record, v, kDestrec);
            break;
        case GEN_KW_SEQU:
            number_pair(v, e->sequence, e->sequence2);
            break;
        case GEN_KW_LINKTAG:
            rc = GEN_GetSymb(GEN_SYMB_LABEL, v, &e->link_tags);
            break;
        case GEN_KW_FORWARD:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->forward_tag);
            break;
        case GEN_KW_PRECISE:
            e->precise = yes(v);
            break;
        case GEN_KW_SUBLINK:
            rc = GEN_GetText(v, &e->sublink_text, ddLoad.root->arena);
            break;
        case GEN_KW_PUBLISH:
            e->publish = yes(v);
            break;
        case GEN_KW_REFFORM:
            rc = GEN_GetText(v, &e->ref_form, ddLoad.root->arena);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    return 0;
}

int stmt_linktag(const char **pos) {
    auto *e = new_entry<DataDictLinkTag>();
    if (!e) return DD_NO_MEMORY;
    link_labelled(e, ddLoad.last_linktag);
    int rc = GEN_GetSymb(SYM_DESIGNATION, *pos, &e->link_tag);
    if (rc) return rc;
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_LINKTAG:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->link_tag);
            break;
        case GEN_KW_SOURCE:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->source);
            break;
        case GEN_KW_DESTTAG:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->dest_tag);
            break;
        case GEN_KW_SORT:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->key);
            e->role |= DD_LT_SORT;
            break;
        case GEN_KW_SUBLIB:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->key);
            e->role |= DD_LT_SUBLIB;
            break;
        case GEN_KW_SORT2:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->key2);
            e->role |= DD_LT_SORT;
            break;
        case GEN_KW_SEQTAG:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->seq_tag);
            e->role |= DD_LT_SEQUENCE;
            break;
        case GEN_KW_BACK:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->back_tag);
            e->role |= DD_LT_BACK;
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    return 0;
}

int stmt_double(const char **pos) {
    auto *e = new_entry<DataDictDouble>();
    if (!e) return DD_NO_MEMORY;
    link_labelled(e, ddLoad.last_double);
    e->not_found = 'C';
    e->with_indicators = 'N';
    e->with_subfields = 'N';
    int rc = GEN_GetSymb(SYM_DESIGNATION, *pos, &e->field);
    if (rc) return rc;
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_DOUBLE:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->field);
            break;
        case GEN_KW_SUB:
            e->with_subfields = yes(v) ? 'Y' : 'N';
            break;
        case GEN_KW_INDIC:
            e->with_indicators = yes(v) ? 'Y' : 'N';
            break;
        case GEN_KW_FOUND:
            set_word(e->found, v, kFound);
            break;
        case GEN_KW_NOTFND:
            set_word(e->not_found, v, kNotFound);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    return 0;
}

int stmt_autonum(const char **pos) {
    auto *e = new_entry<DataDictAutonum>();
    if (!e) return DD_NO_MEMORY;
    link_labelled(e, ddLoad.last_autonum);
    e->counter = GEN_GetNumber(*pos);
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        int rc = 0;
        switch (k) {
        case GEN_KW_AUTONUM:
            e->counter = GEN_GetNumber(v);
            break;
        case GEN_KW_FILE:
            e->counter_file = GEN_GetNumber(v);
            break;
        case GEN_KW_TAG:
            rc = GEN_GetSymb(SYM_DESIGNATION, v, &e->field);
            break;
        default:
            return DD_BAD_PARAMETER;
        }
        if (rc) return rc;
    }
    return 0;
}

int statement(int number, const char **pos, void *) {
    switch (number) {
    case GEN_LABEL: {
        int rc = GEN_GetLabel(*pos);
        clear_markers();
        return rc;
    }
    case GEN_KW_POOL:
        return stmt_pool(pos);
    case GEN_KW_FILE:
        return stmt_file(pos);
    case GEN_KW_TAG:
        return stmt_tag(pos);
    case GEN_KW_VIRT:
        return stmt_virt(pos);
    case GEN_KW_INDEX:
        return stmt_index(pos);
    case GEN_KW_TERM:
        return stmt_term(pos);
    case GEN_KW_TRANSL:
        return stmt_transl(pos);
    case GEN_KW_LINK:
        return stmt_link(pos);
    case GEN_KW_LINKTAG:
        return stmt_linktag(pos);
    case GEN_KW_DOUBLE:
        return stmt_double(pos);
    case GEN_KW_AUTONUM:
        return stmt_autonum(pos);
    default:
        return DD_BAD_STATEMENT;
    }
}

// Each file appends to the root's lists behind what the files read before it left.
void file_start(void *) {
    ddLoad.base_pool = tail(ddLoad.root->pools);
    ddLoad.base_term = tail(ddLoad.root->terms);
    ddLoad.base_transl = tail(ddLoad.root->translations);
    ddLoad.last_pool = nullptr;
    ddLoad.last_term = nullptr;
    ddLoad.last_transl = nullptr;
}

// ---- Binding ----

// The first symbol that names each place.
class Symbols {
public:
    Symbols() {
        for (const GenSymbol *s = GEN_SymbolTab(); s; s = s->next)
            if (s->kind > GEN_SYMB_LABEL) map_.emplace(s->owner, s->name);
    }
    const char *of(const void *owner) const {
        auto it = map_.find(owner);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<const void *, const char *> map_;
};

bool empty(const FieldDesignation &fdg) {
    return !fdg.tag_entry && !fdg.subfield_entry;
}

void bind(const Symbols &sym, FieldDesignation &fdg, DataDictFile *file, DataDictTag *parent) {
    if (!empty(fdg)) return;
    if (const char *text = sym.of(&fdg)) GEN_GetFdg(file, text, &fdg, parent);
}

void bind(const Symbols &sym, DataDictFile *&place, DataDictPool *pool) {
    if (place) return;
    if (const char *text = sym.of(&place)) place = GEN_DDFile(pool->files, GEN_GetNumber(text));
}

void bind(const Symbols &sym, DataDictTerm *&place, DataDictionary *root) {
    if (place) return;
    if (const char *text = sym.of(&place)) place = GEN_DDTerm(root->terms, GEN_GetNumber(text));
}

void bind_file(const Symbols &sym, DataDictPool *pool, DataDictFile *file) {
    for (DataDictTag *tag = file->tags; tag; tag = tag->next) {
        for (DataDictVirt *v = tag->virtuals; v; v = v->next)
            bind(sym, v->source, file, nullptr);
        for (DataDictTag *sub = tag->subfields; sub; sub = sub->next) {
            for (DataDictVirt *v = sub->virtuals; v; v = v->next)
                bind(sym, v->source, file, tag);
            sub->is_subfield = true;
        }
    }
    for (DataDictIndex *index = file->indexes; index; index = index->next) {
        bind(sym, index->source, file, nullptr);
        bind(sym, index->list_file, pool);
        bind(sym, index->term_rule, ddLoad.root);
    }
    for (DataDictLink *link = file->links; link; link = link->next) {
        bind(sym, link->target_file, pool);
        DataDictFile *target = link->target_file;
        bind(sym, link->ref_tag, target, nullptr);
        bind(sym, link->forward_tag, target, nullptr);
        for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
            if (link->list && lt->role == 0) lt->role = DD_LT_LIST;
            bind(sym, lt->link_tag, file, nullptr);
            bind(sym, lt->source, file, nullptr);
            bind(sym, lt->dest_tag, target, nullptr);
            bind(sym, lt->back_tag, target, nullptr);
            bind(sym, lt->key, file, nullptr);
            bind(sym, lt->key2, file, nullptr);
            bind(sym, lt->seq_tag, file, nullptr);
        }
    }
    for (DataDictDouble *d = file->doubles; d; d = d->next)
        bind(sym, d->field, file, nullptr);
    for (DataDictAutonum *a = file->autonums; a; a = a->next)
        bind(sym, a->field, file, nullptr);
}

int bind_all(DataDictionary *root) {
    int rc = GEN_LabResolve();
    if (rc) return rc;
    const Symbols sym;
    for (DataDictPool *pool = root->pools; pool; pool = pool->next) {
        for (DataDictFile *file = pool->files; file; file = file->next)
            bind_file(sym, pool, file);
        const char *code = sym.of(&pool->to_internal);
        if (code && !pool->to_internal) {
            // Names longer than a table name can hold simply find no table.
            pool->to_internal =
                GEN_DDTransl(root->translations, ("EXTTO" + std::string(code)).c_str());
            pool->to_external =
                GEN_DDTransl(root->translations, (std::string(code) + "TOEXT").c_str());
        }
    }
    for (DataDictTerm *term = root->terms; term; term = term->next) {
        if (term->kind == DD_TERM_SORT) root->sort_term = term;
        if (!term->translation)
            if (const char *name = sym.of(&term->translation))
                term->translation = GEN_DDTransl(root->translations, name);
    }
    return 0;
}

// ---- Translation tables ----

void close_tables(DataDictionary *root) {
    for (DataDictTransl *t = root->translations; t; t = t->next) {
        if (t->state != 1) continue;
        if (t->kind == DD_TRANSL_UTF8)
            TRU_Close(t->name);
        else
            TRL_Close(t->name);
        t->state = 0;
    }
}

int load_tables(DataDictionary *root) {
    for (DataDictTransl *t = root->translations; t; t = t->next) {
        int rc =
            t->kind == DD_TRANSL_UTF8 ? TRU_Open(t->name, t->path) : TRL_Open(t->name, t->path);
        if (rc != 0) {
            close_tables(root);
            return DD_TRANSL_FAILED;
        }
        t->state = 1;
    }
    return 0;
}

void release(DataDictionary *root) {
    MEM_BlkFree(&root->arena);
    root->pools = nullptr;
    root->terms = nullptr;
    root->sort_term = nullptr;
    root->translations = nullptr;
    root->open = 0;
}

// Reads a run of digits as a 16-bit number (held at 65535).
uint16_t digits(const char *&p) {
    uint32_t v = 0;
    while (is_digit(*p)) {
        if (v <= 65535) v = v * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    return static_cast<uint16_t>(v > 65535 ? 65535 : v);
}

// Subfield part behind "$": code, optional ".occurrence" and "(length)".
void subfield_part(const char *&p, char code[4], uint16_t &occurrence, uint16_t &length) {
    int n = 0;
    while (uc(*p) >= 33 && *p != '.' && *p != '(') {
        if (n < 3) code[n++] = *p;
        ++p;
    }
    code[n] = '\0';
    if (*p == '.') {
        ++p;
        occurrence = digits(p);
    }
    if (*p == '(') {
        ++p;
        length = digits(p);
        if (*p == ')') ++p;
    }
}

DataDictTag *placeholder(const char *tag) {
    void *p = piece(current_root, sizeof(DataDictTag));
    if (!p) return nullptr;
    auto *e = new (p) DataDictTag{};
    std::strcpy(e->tag, tag);
    e->max_occurrences = 1;
    e->type = DD_TYPE_CHAR;
    return e;
}

} // namespace

// ---- Loading ----

int GEN_DDOpen(const char *const files[], DataDictionary *root) {
    if (!files || !root) return DD_NO_ARGUMENT;
    if (root->open) return 0;
    root->pools = nullptr;
    root->terms = nullptr;
    root->sort_term = nullptr;
    root->translations = nullptr;
    root->arena = MEM_BlkInit();
    if (!root->arena) return DD_NO_MEMORY;
    if (GEN_InitSymb() != 0) {
        release(root);
        return DD_NO_MEMORY;
    }
    DataDictionary *previous_root = current_root;
    current_root = root;
    ddLoad = LoadState{};
    ddLoad.root = root;

    const GenReader reader{statement, file_start, nullptr, DD_FILE_UNREADABLE};
    int rc = GEN_ReadFiles(files, &reader);
    if (rc == 0) {
        try {
            rc = bind_all(root);
        } catch (const std::bad_alloc &) {
            rc = DD_NO_MEMORY;
        }
    }
    GEN_FreeSymb(0);
    if (rc == 0) rc = load_tables(root);
    ddLoad = LoadState{};
    if (rc != 0) {
        release(root);
        current_root = previous_root;
        return rc;
    }
    root->open = 1;
    return 0;
}

int GEN_DDClose(DataDictionary *root) {
    if (!root) return DD_NO_ARGUMENT;
    if (!root->open) return 0;
    close_tables(root);
    release(root);
    if (current_root == root) current_root = nullptr;
    return 0;
}

// ---- Lookups ----

namespace {

// The first entry of a list with that number, or none.
template <typename T> T *byNumber(T *first, uint16_t number) {
    for (; first; first = first->next)
        if (first->number == number) return first;
    return nullptr;
}

// The first entry of a list whose text member equals text, or none (none for a null text).
template <typename T, typename M> T *byText(T *first, M T::*member, const char *text) {
    if (!text) return nullptr;
    for (; first; first = first->next)
        if (std::strcmp(first->*member, text) == 0) return first;
    return nullptr;
}

} // namespace

DataDictPool *GEN_DDPool(DataDictPool *first, const char *name) {
    return byText(first, &DataDictPool::name, name);
}

DataDictFile *GEN_DDFile(DataDictFile *first, uint16_t number) {
    return byNumber(first, number);
}

DataDictTag *GEN_DDTag(DataDictTag *first, const char *tag) {
    return byText(first, &DataDictTag::tag, tag);
}

DataDictTerm *GEN_DDTerm(DataDictTerm *first, uint16_t number) {
    return byNumber(first, number);
}

DataDictIndex *GEN_DDIndex(DataDictIndex *first, uint16_t number) {
    return byNumber(first, number);
}

DataDictTransl *GEN_DDTransl(DataDictTransl *first, const char *name) {
    return byText(first, &DataDictTransl::name, name);
}

DataDictLink *GEN_DDLink(DataDictLink *first, uint16_t number) {
    return byNumber(first, number);
}

// ---- Field designations ----

FieldDesignation *GEN_IniFdg(FieldDesignation *fdg) {
    if (fdg) *fdg = FieldDesignation{};
    return fdg;
}

int GEN_GetFdg(DataDictFile *file, const char *text, FieldDesignation *fdg, DataDictTag *parent) {
    if (!fdg) return 0;
    GEN_IniFdg(fdg);
    if (!text) return 0;
    const char *p = text;
    char code[4] = {};
    uint16_t sub_occurrence = 0;
    uint16_t sub_length = 0;
    if (*p == '$') {
        if (!parent) return 0;
        ++p;
        subfield_part(p, code, sub_occurrence, sub_length);
        fdg->subfield_entry = GEN_DDTag(parent->subfields, code);
        fdg->subfield_occurrence = sub_occurrence;
        fdg->subfield_length = sub_length;
        return 0;
    }
    if (uc(*p) < 33) return 0;

    // Tag part: tag, ".occurrence", "/indicators", "(length)".
    char tag[4] = {};
    int n = 0;
    while (uc(*p) >= 33 && *p != '.' && *p != '/' && *p != '(' && *p != '$') {
        if (n < 3) tag[n++] = *p;
        ++p;
    }
    if (*p == '.') {
        ++p;
        fdg->tag_occurrence = digits(p);
    }
    if (*p == '/') {
        ++p;
        char *indicators[2] = {&fdg->indicator1, &fdg->indicator2};
        for (int i = 0; uc(*p) >= 33 && *p != '(' && *p != '$'; ++p, ++i)
            if (i < 2) *indicators[i] = *p;
    }
    if (*p == '(') {
        ++p;
        fdg->tag_length = digits(p);
        if (*p == ')') ++p;
    }
    DataDictTag *entry = file ? GEN_DDTag(file->tags, tag) : nullptr;
    if (!entry && tag[0] && std::strcmp(tag, "000") != 0) entry = placeholder(tag);
    fdg->tag_entry = entry;

    if (*p == '$' && entry) {
        ++p;
        subfield_part(p, code, sub_occurrence, sub_length);
        fdg->subfield_entry = GEN_DDTag(entry->subfields, code);
        fdg->subfield_occurrence = sub_occurrence;
        fdg->subfield_length = sub_length;
    }
    return 0;
}
