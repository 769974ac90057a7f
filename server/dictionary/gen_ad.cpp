// Application dictionary: statement handlers, binding to the data dictionary and lookups.
#include "server/dictionary/gen_ad.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "server/dictionary/gen_parse.h"
#include "server/foundation/mem.h"

namespace {

// Loading state: the roots being read, the tails of the three global lists, the latest POOL=
// and the tails of the lists that the latest label began.
struct LoadState {
    DataDictionary *dd = nullptr;
    ApplDictionary *ad = nullptr;
    ApplDictPool *pool_tail = nullptr;
    ApplDictFormat *format_tail = nullptr;
    ApplDictLayout *layout_tail = nullptr;
    ApplDictPool *latest_pool = nullptr; // files take their dd_file from its dd_pool
    ApplDictFile *last_file = nullptr;
    ApplDictIndex *last_index = nullptr;
    ApplDictLink *last_link = nullptr;
    ApplDictColumn *last_column = nullptr;
    ApplDictCount *last_count = nullptr;
    ApplDictScript *last_script = nullptr;
    ApplDictLocate *last_locate = nullptr;
    ApplDictName *last_name = nullptr;
    EditNode *last_node = nullptr;
};

LoadState adLoad;

inline unsigned char uc(char c) {
    return static_cast<unsigned char>(c);
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

BlockArena *arena() {
    return adLoad.ad->arena;
}

template <class T> T *new_entry() {
    void *p = MEM_BlkAddr(arena(), (sizeof(T) + 7) & ~static_cast<size_t>(7));
    return p ? new (p) T{} : nullptr;
}

// An entry of a labelled list: the entry that starts a list becomes the target of the latest
// label, so a label should be followed by entries of one kind only.
template <class T> void link_labelled(T *entry, T *&last) {
    if (last)
        last->next = entry;
    else
        GEN_InsLabel(entry);
    last = entry;
}

template <class T> void link_global(T *entry, T *&head, T *&tail) {
    if (tail)
        tail->next = entry;
    else
        head = entry;
    tail = entry;
}

void clear_markers() {
    adLoad.last_file = nullptr;
    adLoad.last_index = nullptr;
    adLoad.last_link = nullptr;
    adLoad.last_column = nullptr;
    adLoad.last_count = nullptr;
    adLoad.last_script = nullptr;
    adLoad.last_locate = nullptr;
    adLoad.last_name = nullptr;
    adLoad.last_node = nullptr;
}

bool value_empty(const char *v) {
    return uc(*v) < 32 || *v == ',';
}

int text(const char *v, char **place) {
    return GEN_GetText(v, place, arena());
}

int label(const char *v, void *owner) {
    return GEN_GetSymb(GEN_SYMB_LABEL, v, owner);
}

// The first character of a value; an empty value leaves the field as it is.
void first_char(const char *v, char &field) {
    if (!value_empty(v)) field = *v;
}

bool first_is_y(const char *v) {
    return *v == 'Y';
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

// "n:m" gives n and m, "n" gives n and leaves the second.
void number_pair(const char *v, uint16_t &first, uint16_t &second) {
    first = GEN_GetNumber(v);
    if (const char *s = after_colon(v)) second = GEN_GetNumber(s);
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

uint32_t number32(const char *v) {
    const char *p = v;
    while (*p == ' ')
        ++p;
    uint64_t n = 0;
    while (is_digit(*p)) {
        if (n <= 0xFFFFFFFFull) n = n * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    return n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
}

const GenWord kFormKind[] = {{"DISPLAY", AD_FORM_DISPLAY}, {"LIST", AD_FORM_LIST},
                             {"PRINT", AD_FORM_PRINT},     {"SORT", AD_FORM_SORT},
                             {"TABLE", AD_FORM_TABLE},     {"", 0}};
const GenWord kRecForm[] = {{"FIELD", 'F'}, {"", 0}};
const GenWord kOutputType[] = {
    {"PLAIN", 'P'}, {"HTML", 'H'}, {"XML", 'X'}, {"ASCII", 'A'}, {"", 0}};
const GenWord kPeriod[] = {{"YEAR", 'Y'}, {"MONTH", 'M'}, {"DAY", 'D'}, {"HOUR", 'H'}, {"", 0}};
const GenWord kYesNo[] = {{"YES", 'Y'}, {"Y", 'Y'}, {"NO", 'N'}, {"N", 'N'}, {"", 0}};

// ---- Statement handlers ----

int stmt_pool(const char **pos) {
    auto *e = new_entry<ApplDictPool>();
    if (!e) return AD_NO_MEMORY;
    link_global(e, adLoad.ad->pools, adLoad.pool_tail);
    adLoad.latest_pool = e;
    e->date_form = 1;
    e->time_form = 1;
    int rc = text(*pos, &e->name);
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_POOL:
            rc = text(v, &e->name);
            break;
        case GEN_KW_DEFIN: {
            char name[GEN_LABEL_NAME_MAX + 1];
            GEN_GetName(name, v, GEN_LABEL_NAME_MAX, 0);
            e->dd_pool = GEN_DDPool(adLoad.dd->pools, name);
            break;
        }
        case GEN_KW_FILE:
            rc = label(v, &e->files);
            break;
        case GEN_KW_SCRIPT:
            rc = label(v, &e->scripts);
            break;
        case GEN_KW_NAMI:
            rc = label(v, &e->names);
            break;
        case GEN_KW_COUNT:
            rc = label(v, &e->counts);
            break;
        case GEN_KW_LONG:
            rc = text(v, &e->long_name);
            break;
        case GEN_KW_MAXLIST:
            e->max_list = number32(v);
            break;
        case GEN_KW_DATEFORM:
            e->date_form = GEN_GetNumber(v);
            break;
        case GEN_KW_TIMEFORM:
            e->time_form = GEN_GetNumber(v);
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    if (!e->long_name) e->long_name = e->name;
    return rc;
}

int stmt_file(const char **pos) {
    auto *e = new_entry<ApplDictFile>();
    if (!e) return AD_NO_MEMORY;
    link_labelled(e, adLoad.last_file);
    e->subsort = 'Y';
    int rc = text(*pos, &e->name);
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_FILE:
            rc = text(v, &e->name);
            break;
        case GEN_KW_DEFIN: {
            DataDictPool *dd_pool = adLoad.latest_pool ? adLoad.latest_pool->dd_pool : nullptr;
            e->dd_file = dd_pool ? GEN_DDFile(dd_pool->files, GEN_GetNumber(v)) : nullptr;
            break;
        }
        case GEN_KW_UPDATE:
            rc = label(v, &e->update);
            break;
        case GEN_KW_INDEX:
            rc = label(v, &e->indexes);
            break;
        case GEN_KW_LINK:
            rc = label(v, &e->links);
            break;
        case GEN_KW_LOCATE:
            rc = label(v, &e->locates);
            break;
        case GEN_KW_TARNEL:
            rc = label(v, &e->resolver_locates);
            break;
        case GEN_KW_LONG:
            rc = text(v, &e->long_name);
            break;
        case GEN_KW_FORM:
            rc = text(v, &e->format_file);
            break;
        case GEN_KW_FILTER:
            rc = text(v, &e->filter);
            break;
        case GEN_KW_SUBSORT:
            first_char(v, e->subsort);
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    if (!e->long_name) e->long_name = e->name;
    return rc;
}

int index_link(ApplDictIndex *e, const char *v) {
    file_and_number(v, e->link_file, e->link_no);
    for (const char *p = v; uc(*p) > 31 && *p != ','; ++p)
        if (*p == ';') return text(p + 1, &e->link_text);
    return 0;
}

int stmt_index(const char **pos) {
    auto *e = new_entry<ApplDictIndex>();
    if (!e) return AD_NO_MEMORY;
    link_labelled(e, adLoad.last_index);
    e->find = true;
    int rc = text(*pos, &e->name);
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_INDEX:
            rc = text(v, &e->name);
            break;
        case GEN_KW_LONG:
            rc = text(v, &e->long_name);
            break;
        case GEN_KW_LINK:
            rc = index_link(e, v);
            break;
        case GEN_KW_FAM:
            rc = text(v, &e->fam);
            break;
        case GEN_KW_TAB:
            rc = label(v, &e->tab);
            break;
        case GEN_KW_FORM:
            rc = label(v, &e->format);
            break;
        case GEN_KW_SORT:
            rc = text(v, &e->sort);
            break;
        case GEN_KW_DEFIN:
            e->dd_index_no = GEN_GetNumber(v);
            break;
        case GEN_KW_INDIC:
            GEN_GetName(e->indicators, v, 2, 0);
            break;
        case GEN_KW_CASCADE:
            first_char(v, e->cascade);
            break;
        case GEN_KW_FIND:
            e->find = first_is_y(v);
            break;
        case GEN_KW_DIRECT:
            e->direct = first_is_y(v);
            break;
        case GEN_KW_SCAN:
            e->scan = first_is_y(v);
            break;
        case GEN_KW_ITEMS:
            e->items = first_is_y(v);
            break;
        case GEN_KW_TYPE:
            if (*v == 'F') {
                e->kind_f = true;
            } else if (*v == 'G') {
                e->kind_f = true;
                e->kind_g = true;
            }
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    // A family index is never scanned, whatever order the parameters came in.
    if (e->kind_f) e->scan = false;
    if (!e->long_name) e->long_name = e->name;
    return rc;
}

int stmt_link(const char **pos) {
    auto *e = new_entry<ApplDictLink>();
    if (!e) return AD_NO_MEMORY;
    link_labelled(e, adLoad.last_link);
    e->direct = 'F';
    int rc = text(*pos, &e->name);
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_LINK:
            rc = text(v, &e->name);
            break;
        case GEN_KW_LONG:
            rc = text(v, &e->long_name);
            break;
        case GEN_KW_FORM:
            rc = label(v, &e->format);
            break;
        case GEN_KW_FACET:
            rc = label(v, &e->facet);
            break;
        case GEN_KW_DEFIN:
            file_and_number(v, e->dd_file_no, e->dd_link_no);
            break;
        case GEN_KW_DIRECT:
            first_char(v, e->direct);
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    if (!e->long_name) e->long_name = e->name;
    return rc;
}

int stmt_locate(const char **pos) {
    auto *e = new_entry<ApplDictLocate>();
    if (!e) return AD_NO_MEMORY;
    link_labelled(e, adLoad.last_locate);
    int rc = text(*pos, &e->name);
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_LOCATE:
            rc = text(v, &e->name);
            break;
        case GEN_KW_INDEX:
            rc = text(v, &e->index);
            break;
        case GEN_KW_SOURCE:
            rc = label(v, &e->source);
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    return rc;
}

int stmt_script(const char **pos) {
    auto *e = new_entry<ApplDictScript>();
    if (!e) return AD_NO_MEMORY;
    link_labelled(e, adLoad.last_script);
    int rc = text(*pos, &e->name);
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_SCRIPT:
            rc = text(v, &e->name);
            break;
        case GEN_KW_PATH:
            rc = text(v, &e->path);
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    return rc;
}

int stmt_nami(const char **pos) {
    auto *e = new_entry<ApplDictName>();
    if (!e) return AD_NO_MEMORY;
    link_labelled(e, adLoad.last_name);
    int rc = text(*pos, &e->name);
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_NAMI:
            rc = text(v, &e->name);
            break;
        case GEN_KW_NAME:
            rc = text(v, &e->value);
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    return rc;
}

int stmt_count(const char **pos) {
    auto *e = new_entry<ApplDictCount>();
    if (!e) return AD_NO_MEMORY;
    link_labelled(e, adLoad.last_count);
    e->by_sublibrary = 'N';
    e->number = GEN_GetNumber(*pos);
    int rc = 0;
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_COUNT:
            e->number = GEN_GetNumber(v);
            break;
        case GEN_KW_TAG:
            rc = label(v, &e->tags);
            break;
        case GEN_KW_KEY:
            rc = text(v, &e->key);
            break;
        case GEN_KW_ACTION:
            rc = text(v, &e->action);
            break;
        case GEN_KW_INCREM:
            rc = text(v, &e->increment);
            break;
        case GEN_KW_NAME:
            rc = text(v, &e->name);
            break;
        case GEN_KW_FILE:
            e->stat_file = GEN_GetNumber(v);
            break;
        case GEN_KW_SOURCE:
            e->source_file = GEN_GetNumber(v);
            break;
        case GEN_KW_PERIOD:
            e->period = static_cast<char>(GEN_GetDef(v, kPeriod));
            break;
        case GEN_KW_SUBLIB:
            e->by_sublibrary = static_cast<char>(GEN_GetDef(v, kYesNo));
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    return rc;
}

void margins(ApplDictFormat *e, const char *v) {
    const char *p = v;
    for (int i = 0; i < 4; ++i) {
        e->margins[i] = GEN_GetNumber(p);
        p = after_colon(p);
        if (!p) break;
    }
}

int stmt_form(const char **pos) {
    auto *e = new_entry<ApplDictFormat>();
    if (!e) return AD_NO_MEMORY;
    link_global(e, adLoad.ad->formats, adLoad.format_tail);
    e->head = ' ';
    e->output_type = ' ';
    e->kind = static_cast<char>(GEN_GetDef(*pos, kFormKind));
    int rc = 0;
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_FORM:
            e->kind = static_cast<char>(GEN_GetDef(v, kFormKind));
            break;
        case GEN_KW_COLUMN:
            rc = label(v, &e->columns);
            break;
        case GEN_KW_PAGEHEAD:
            rc = label(v, &e->page_head);
            break;
        case GEN_KW_PAGEFOOT:
            rc = label(v, &e->page_foot);
            break;
        case GEN_KW_RECHEAD:
            rc = label(v, &e->rec_head);
            break;
        case GEN_KW_RECFOOT:
            rc = label(v, &e->rec_foot);
            break;
        case GEN_KW_TAG:
            rc = label(v, &e->tags);
            break;
        case GEN_KW_POOL:
            rc = text(v, &e->pool);
            break;
        case GEN_KW_FILE:
            rc = text(v, &e->file);
            break;
        case GEN_KW_COMMAND:
            rc = text(v, &e->command);
            break;
        case GEN_KW_NAME:
            rc = text(v, &e->name);
            break;
        case GEN_KW_LONG:
            rc = text(v, &e->long_name);
            break;
        case GEN_KW_LINK:
            rc = text(v, &e->link);
            break;
        case GEN_KW_LIST:
            rc = text(v, &e->list);
            break;
        case GEN_KW_STYLE:
            rc = text(v, &e->style);
            break;
        case GEN_KW_MARGIN:
            margins(e, v);
            break;
        case GEN_KW_LAYOUT:
            e->layout = GEN_GetNumber(v);
            break;
        case GEN_KW_RECFORM:
            e->rec_form = static_cast<char>(GEN_GetDef(v, kRecForm));
            break;
        case GEN_KW_SUPPL:
            first_char(v, e->suppl);
            break;
        case GEN_KW_HEAD:
            first_char(v, e->head);
            break;
        case GEN_KW_SUPPRESS:
            e->suppress = GEN_EditSuppress(v);
            break;
        case GEN_KW_TYPE:
            e->output_type = static_cast<char>(GEN_GetDef(v, kOutputType));
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    return rc;
}

int stmt_column(const char **pos) {
    auto *e = new_entry<ApplDictColumn>();
    if (!e) return AD_NO_MEMORY;
    link_labelled(e, adLoad.last_column);
    e->number = GEN_GetNumber(*pos);
    int rc = 0;
    for (int k; rc == 0 && (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_COLUMN:
            e->number = GEN_GetNumber(v);
            break;
        case GEN_KW_TAG:
            rc = label(v, &e->tags);
            break;
        case GEN_KW_SOURCE:
            e->tags = GEN_EditInline(v, arena());
            if (!e->tags) rc = AD_NO_MEMORY;
            break;
        case GEN_KW_HEAD:
            rc = text(v, &e->head);
            break;
        case GEN_KW_WIDTH:
            e->width = GEN_GetNumber(v);
            break;
        case GEN_KW_LAYOUT:
            number_pair(v, e->layout, e->layout2);
            break;
        case GEN_KW_LAYOUTH:
            e->head_layout = GEN_GetNumber(v);
            break;
        default:
            rc = AD_BAD_PARAMETER;
            break;
        }
    }
    return rc;
}

int stmt_layout(const char **pos) {
    auto *e = new_entry<ApplDictLayout>();
    if (!e) return AD_NO_MEMORY;
    link_global(e, adLoad.ad->layouts, adLoad.layout_tail);
    e->alpha = 'L';
    e->number = GEN_GetNumber(*pos);
    for (int k; (k = GEN_NextPar(pos)) >= 0;) {
        const char *v = *pos;
        switch (k) {
        case GEN_KW_LAYOUT:
            e->number = GEN_GetNumber(v);
            break;
        case GEN_KW_OFFSET:
            number_pair(v, e->offset, e->offset2);
            break;
        case GEN_KW_ALPHA:
            first_char(v, e->alpha);
            break;
        case GEN_KW_FONT:
            GEN_GetName(e->font, v, 2, 0);
            break;
        case GEN_KW_COLOR:
            GEN_GetName(e->color, v, 3, 0);
            break;
        case GEN_KW_ATTRIB:
            GEN_GetName(e->attrib, v, 3, 0);
            break;
        default:
            return AD_BAD_PARAMETER;
        }
    }
    return 0;
}

int stmt_tag(const char **pos) {
    EditNode *node = nullptr;
    int rc = GEN_EditRead(pos, arena(), &node);
    if (node) link_labelled(node, adLoad.last_node);
    return rc;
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
    case GEN_KW_INDEX:
        return stmt_index(pos);
    case GEN_KW_LINK:
        return stmt_link(pos);
    case GEN_KW_FORM:
        return stmt_form(pos);
    case GEN_KW_COLUMN:
        return stmt_column(pos);
    case GEN_KW_LAYOUT:
        return stmt_layout(pos);
    case GEN_KW_COUNT:
        return stmt_count(pos);
    case GEN_KW_SCRIPT:
        return stmt_script(pos);
    case GEN_KW_LOCATE:
        return stmt_locate(pos);
    case GEN_KW_NAMI:
        return stmt_nami(pos);
    case GEN_KW_TAG:
        return stmt_tag(pos);
    case GEN_KW_INDIC:
        return 0; // accepted; the reader skips its parameters
    default:
        return AD_BAD_STATEMENT;
    }
}

// ---- Binding ----

uint16_t bind_columns(ApplDictColumn *column, DataDictFile *file, DataDictPool *dd_pool) {
    uint16_t n = 0;
    for (; column; column = column->next) {
        GEN_EditBind(column->tags, file, dd_pool);
        ++n;
    }
    return n;
}

uint16_t count_columns(const ApplDictColumn *column) {
    uint16_t n = 0;
    for (; column; column = column->next)
        ++n;
    return n;
}

void bind_file(ApplDictFile *file, DataDictPool *dd_pool) {
    DataDictFile *dd_file = file->dd_file;
    GEN_EditBind(file->update, dd_file, dd_pool);
    for (ApplDictIndex *index = file->indexes; index; index = index->next) {
        if (dd_file) {
            index->dd_index = GEN_DDIndex(dd_file->indexes, index->dd_index_no);
            if (!index->link_file) index->link_file = dd_file->number;
        }
        GEN_EditBind(index->format, dd_file, dd_pool);
    }
    for (ApplDictLink *link = file->links; link; link = link->next) {
        DataDictFile *link_file = dd_file;
        if (link->dd_file_no)
            link_file = dd_pool ? GEN_DDFile(dd_pool->files, link->dd_file_no) : nullptr;
        if (!link_file) continue;
        link->dd_link = GEN_DDLink(link_file->links, link->dd_link_no);
        if (!link->dd_file_no) link->dd_file_no = link_file->number;
        // The link's procedures format the records at the other end of the link: those of
        // its target file when the link leaves this file, else those of the file it leaves.
        // Unbound, their field references would show nothing.
        DataDictFile *other = link_file;
        if (link_file == dd_file) other = link->dd_link ? link->dd_link->target_file : nullptr;
        GEN_EditBind(link->format, other, dd_pool);
        GEN_EditBind(link->facet, other, dd_pool);
    }
    for (ApplDictLocate *locate = file->locates; locate; locate = locate->next)
        GEN_EditBind(locate->source, dd_file, dd_pool);
    for (ApplDictLocate *locate = file->resolver_locates; locate; locate = locate->next)
        GEN_EditBind(locate->source, dd_file, dd_pool);
}

int bind_all(ApplDictionary *ad) {
    int result = 0;
    for (ApplDictPool *pool = ad->pools; pool; pool = pool->next) {
        DataDictPool *dd_pool = pool->dd_pool;
        if (pool->counts && !dd_pool && result == 0) result = AD_LABEL_UNDEFINED;
        for (ApplDictCount *count = pool->counts; count && dd_pool; count = count->next) {
            if (DataDictFile *source = GEN_DDFile(dd_pool->files, count->source_file))
                GEN_EditBind(count->tags, source, dd_pool);
        }
        for (ApplDictFile *file = pool->files; file; file = file->next)
            bind_file(file, dd_pool);
    }
    for (ApplDictFormat *format = ad->formats; format; format = format->next) {
        if (format->kind == AD_FORM_TABLE) {
            format->column_count = count_columns(format->columns);
            continue;
        }
        ApplDictPool *pool = format->pool ? GEN_ADPool(ad->pools, format->pool) : nullptr;
        if (!pool) pool = ad->pools;
        ApplDictFile *file = pool && format->file ? GEN_ADFile(pool->files, format->file) : nullptr;
        DataDictFile *dd_file = file ? file->dd_file : nullptr;
        DataDictPool *dd_pool = pool ? pool->dd_pool : nullptr;
        GEN_EditBind(format->tags, dd_file, dd_pool);
        format->column_count = bind_columns(format->columns, dd_file, dd_pool);
        bind_columns(format->page_head, dd_file, dd_pool);
        bind_columns(format->page_foot, dd_file, dd_pool);
        bind_columns(format->rec_head, dd_file, dd_pool);
        bind_columns(format->rec_foot, dd_file, dd_pool);
    }
    return result;
}

void release(ApplDictionary *ad) {
    MEM_BlkFree(&ad->arena);
    ad->pools = nullptr;
    ad->formats = nullptr;
    ad->layouts = nullptr;
    ad->open = 0;
}

// Equal names, "-" and "_" counting as the same character.
bool format_name_equal(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        bool dash_a = *a == '-' || *a == '_';
        bool dash_b = *b == '-' || *b == '_';
        if (dash_a != dash_b || (!dash_a && *a != *b)) return false;
    }
    return *a == *b;
}

bool given(const char *text) {
    return text && *text;
}

} // namespace

// ---- Loading ----

int GEN_ADOpen(const char *const files[], DataDictionary *dd, ApplDictionary *ad) {
    if (!files || !dd || !ad || !dd->open) return AD_NO_ARGUMENT;
    if (ad->open) return 0;
    ad->pools = nullptr;
    ad->formats = nullptr;
    ad->layouts = nullptr;
    ad->arena = MEM_BlkInit();
    if (!ad->arena) return AD_NO_MEMORY;
    if (GEN_InitSymb() != 0) {
        release(ad);
        return AD_NO_MEMORY;
    }
    adLoad = LoadState{};
    adLoad.dd = dd;
    adLoad.ad = ad;

    const GenReader reader{statement, nullptr, nullptr, AD_FILE_UNREADABLE};
    int rc = GEN_ReadFiles(files, &reader);
    if (rc == 0) rc = GEN_LabResolve();
    if (rc == 0) rc = bind_all(ad);
    GEN_FreeSymb(0);
    adLoad = LoadState{};
    if (rc != 0) {
        release(ad);
        return rc;
    }
    ad->open = 1;
    return 0;
}

void (*GEN_ScriptCloseHook)() = nullptr;

int GEN_ADClose(ApplDictionary *ad) {
    if (!ad || !ad->open) return 0;
    // The current pool's record scripts are freed before the entries that name them.
    if (GEN_ScriptCloseHook) GEN_ScriptCloseHook();
    release(ad);
    return 0;
}

// ---- Lookups ----

namespace {
template <class T> T *by_name(T *first, const char *name) {
    if (!name) return first;
    for (; first; first = first->next)
        if (first->name && std::strcmp(first->name, name) == 0) return first;
    return nullptr;
}
} // namespace

ApplDictPool *GEN_ADPool(ApplDictPool *first, const char *name) {
    return by_name(first, name);
}

ApplDictFile *GEN_ADFile(ApplDictFile *first, const char *name) {
    return by_name(first, name);
}

ApplDictLink *GEN_ADLink(ApplDictLink *first, const char *name) {
    return by_name(first, name);
}

ApplDictScript *GEN_ADScript(ApplDictScript *first, const char *name) {
    return by_name(first, name);
}

ApplDictIndex *GEN_ADIndex(ApplDictIndex *first, const char *name, char kind) {
    if (!name) return first;
    for (; first; first = first->next) {
        if (!first->name || std::strcmp(first->name, name) != 0) continue;
        switch (kind) {
        case 'F':
            if (first->find) return first;
            break;
        case 'D':
            if (first->direct) return first;
            break;
        case 'S':
            if (first->scan) return first;
            break;
        case 'I':
            if (first->items) return first;
            break;
        case ' ':
        case '\0':
            return first;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

const char *GEN_ADName(ApplDictName *first, const char *name) {
    if (!name) return nullptr;
    for (; first; first = first->next)
        if (first->name && std::strcmp(first->name, name) == 0) return first->value;
    return nullptr;
}

ApplDictLayout *GEN_ADLayout(ApplDictLayout *first, uint16_t number) {
    for (; first; first = first->next)
        if (first->number == number) return first;
    return nullptr;
}

ApplDictCount *GEN_ADCount(ApplDictCount *first, uint16_t number) {
    for (; first; first = first->next)
        if (first->number == number) return first;
    return nullptr;
}

ApplDictFormat *GEN_ADFormat(ApplDictFormat *first, char kind, const char *name, const char *pool,
                             const char *file) {
    bool named = given(name);
    for (; first; first = first->next) {
        if (!first->name || first->kind != kind) continue;
        if (named && !format_name_equal(first->name, name)) continue;
        if (given(pool) && first->pool && std::strcmp(first->pool, pool) != 0) continue;
        if (given(file)) {
            if (first->file ? std::strcmp(first->file, file) != 0 : !named) continue;
        }
        return first;
    }
    return nullptr;
}

EditNode *GEN_GetInfoTab(const ApplDictPool *pool, EditNode *list) {
    if (!list) return nullptr;
    if (!list->pool_variant) return list;
    if (!pool || !pool->name || !pool->name[0]) return nullptr;
    for (EditNode *node = list; node; node = node->next)
        if (node->pool_variant && node->filter && node->filter[0] == pool->name[0])
            return node->tab;
    return nullptr;
}

// ---- Between storage names and application names ----

int GEN_Int2Ext(const char *dd_pool_name, uint16_t dd_file, ApplDictPool **pool,
                ApplDictFile **file) {
    if (pool) *pool = nullptr;
    if (file) *file = nullptr;
    if (!dd_pool_name) return AD_NO_POOL;
    ApplDictPool *p = COMM.appl_dict.pools;
    while (p && !(p->dd_pool && std::strcmp(p->dd_pool->name, dd_pool_name) == 0))
        p = p->next;
    if (!p) return AD_NO_POOL;
    if (pool) *pool = p;
    ApplDictFile *f = p->files;
    while (f && !(f->dd_file && f->dd_file->number == dd_file))
        f = f->next;
    if (!f) return AD_NO_FILE;
    if (file) *file = f;
    return 0;
}

int GEN_Ext2Int(const char *pool_name, const char *file_name, char *dd_pool_name,
                size_t dd_pool_size, uint16_t *dd_file) {
    if (dd_pool_size == 0) dd_pool_name = nullptr;
    if (dd_pool_name) dd_pool_name[0] = '\0';
    if (dd_file) *dd_file = 0;
    ApplDictPool *pool = GEN_ADPool(COMM.appl_dict.pools, pool_name);
    if (!pool) return AD_NO_POOL;
    if (dd_pool_name && pool->dd_pool)
        std::snprintf(dd_pool_name, dd_pool_size, "%s", pool->dd_pool->name);
    ApplDictFile *file = GEN_ADFile(pool->files, file_name);
    if (!file) return AD_NO_FILE;
    if (dd_file && file->dd_file) *dd_file = file->dd_file->number;
    return 0;
}
