// Application dictionary: statement handlers, binding to the data dictionary and lookups.
#include "server/dictionary/gen_ad.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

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

// ---- Parameter readers ----

// A text in the dictionary's memory.
template <auto M> int text(GenEntryOf<M> &entry, const char *value) {
    return GEN_GetText(value, &(entry.*M), arena());
}

// The first character of a value; an empty value leaves the member as it is.
template <auto M> int firstChar(GenEntryOf<M> &entry, const char *value) {
    if (!value_empty(value)) entry.*M = *value;
    return 0;
}

// On for a value that begins with "Y".
template <auto M> int firstIsY(GenEntryOf<M> &entry, const char *value) {
    entry.*M = *value == 'Y';
    return 0;
}

// A name of at most Max characters.
template <auto M, int Max> int name(GenEntryOf<M> &entry, const char *value) {
    GEN_GetName(entry.*M, value, Max, 0);
    return 0;
}

// A 32-bit number, held at its largest value.
template <auto M> int number32(GenEntryOf<M> &entry, const char *value) {
    const char *p = value;
    while (*p == ' ')
        ++p;
    uint64_t n = 0;
    while (is_digit(*p)) {
        if (n <= 0xFFFFFFFFull) n = n * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    entry.*M = n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
    return 0;
}

template <auto M> int suppress(GenEntryOf<M> &entry, const char *value) {
    entry.*M = GEN_EditSuppress(value);
    return 0;
}

const GenWord kFormKind[] = {{"DISPLAY", AD_FORM_DISPLAY}, {"LIST", AD_FORM_LIST},
                             {"PRINT", AD_FORM_PRINT},     {"SORT", AD_FORM_SORT},
                             {"TABLE", AD_FORM_TABLE},     {"", 0}};
const GenWord kRecForm[] = {{"FIELD", 'F'}, {"", 0}};
const GenWord kOutputType[] = {
    {"PLAIN", 'P'}, {"HTML", 'H'}, {"XML", 'X'}, {"ASCII", 'A'}, {"", 0}};
const GenWord kPeriod[] = {{"YEAR", 'Y'}, {"MONTH", 'M'}, {"DAY", 'D'}, {"HOUR", 'H'}, {"", 0}};
const GenWord kYesNo[] = {{"YES", 'Y'}, {"Y", 'Y'}, {"NO", 'N'}, {"N", 'N'}, {"", 0}};

// ---- Statements: defaults and parameter tables ----

constexpr ApplDictPool kPoolDefaults = [] {
    ApplDictPool entry{};
    entry.date_form = 1;
    entry.time_form = 1;
    return entry;
}();
const GenParam<ApplDictPool> kPoolParams[] = {
    {GEN_KW_POOL, text<&ApplDictPool::name>},
    {GEN_KW_DEFIN,
     [](ApplDictPool &entry, const char *value) {
         char poolName[GEN_LABEL_NAME_MAX + 1];
         GEN_GetName(poolName, value, GEN_LABEL_NAME_MAX, 0);
         entry.dd_pool = GEN_DDPool(adLoad.dd->pools, poolName);
         return 0;
     }},
    {GEN_KW_FILE, GEN_ParLabel<&ApplDictPool::files>},
    {GEN_KW_SCRIPT, GEN_ParLabel<&ApplDictPool::scripts>},
    {GEN_KW_NAMI, GEN_ParLabel<&ApplDictPool::names>},
    {GEN_KW_COUNT, GEN_ParLabel<&ApplDictPool::counts>},
    {GEN_KW_LONG, text<&ApplDictPool::long_name>},
    {GEN_KW_MAXLIST, number32<&ApplDictPool::max_list>},
    {GEN_KW_DATEFORM, GEN_ParNumber<&ApplDictPool::date_form>},
    {GEN_KW_TIMEFORM, GEN_ParNumber<&ApplDictPool::time_form>},
};

// Without LONG=, the long name is the name.
template <class T> void longNameDefault(T &entry) {
    if (!entry.long_name) entry.long_name = entry.name;
}

constexpr ApplDictFile kFileDefaults = [] {
    ApplDictFile entry{};
    entry.subsort = 'Y';
    return entry;
}();
const GenParam<ApplDictFile> kFileParams[] = {
    {GEN_KW_FILE, text<&ApplDictFile::name>},
    {GEN_KW_DEFIN,
     [](ApplDictFile &entry, const char *value) {
         DataDictPool *ddPool = adLoad.latest_pool ? adLoad.latest_pool->dd_pool : nullptr;
         entry.dd_file = ddPool ? GEN_DDFile(ddPool->files, GEN_GetNumber(value)) : nullptr;
         return 0;
     }},
    {GEN_KW_UPDATE, GEN_ParLabel<&ApplDictFile::update>},
    {GEN_KW_INDEX, GEN_ParLabel<&ApplDictFile::indexes>},
    {GEN_KW_LINK, GEN_ParLabel<&ApplDictFile::links>},
    {GEN_KW_LOCATE, GEN_ParLabel<&ApplDictFile::locates>},
    {GEN_KW_TARNEL, GEN_ParLabel<&ApplDictFile::resolver_locates>},
    {GEN_KW_LONG, text<&ApplDictFile::long_name>},
    {GEN_KW_FORM, text<&ApplDictFile::format_file>},
    {GEN_KW_FILTER, text<&ApplDictFile::filter>},
    {GEN_KW_SUBSORT, firstChar<&ApplDictFile::subsort>},
};

constexpr ApplDictIndex kIndexDefaults = [] {
    ApplDictIndex entry{};
    entry.find = true;
    return entry;
}();
const GenParam<ApplDictIndex> kIndexParams[] = {
    {GEN_KW_INDEX, text<&ApplDictIndex::name>},
    {GEN_KW_LONG, text<&ApplDictIndex::long_name>},
    {GEN_KW_LINK,
     [](ApplDictIndex &entry, const char *value) {
         GEN_ParFileAndNumber<&ApplDictIndex::link_file, &ApplDictIndex::link_no>(entry, value);
         for (const char *p = value; uc(*p) > 31 && *p != ','; ++p)
             if (*p == ';') return text<&ApplDictIndex::link_text>(entry, p + 1);
         return 0;
     }},
    {GEN_KW_FAM, text<&ApplDictIndex::fam>},
    {GEN_KW_TAB, GEN_ParLabel<&ApplDictIndex::tab>},
    {GEN_KW_FORM, GEN_ParLabel<&ApplDictIndex::format>},
    {GEN_KW_SORT, text<&ApplDictIndex::sort>},
    {GEN_KW_DEFIN, GEN_ParNumber<&ApplDictIndex::dd_index_no>},
    {GEN_KW_INDIC, name<&ApplDictIndex::indicators, 2>},
    {GEN_KW_CASCADE, firstChar<&ApplDictIndex::cascade>},
    {GEN_KW_FIND, firstIsY<&ApplDictIndex::find>},
    {GEN_KW_DIRECT, firstIsY<&ApplDictIndex::direct>},
    {GEN_KW_SCAN, firstIsY<&ApplDictIndex::scan>},
    {GEN_KW_ITEMS, firstIsY<&ApplDictIndex::items>},
    {GEN_KW_TYPE,
     [](ApplDictIndex &entry, const char *value) {
         if (*value == 'F') {
             entry.kind_f = true;
         } else if (*value == 'G') {
             entry.kind_f = true;
             entry.kind_g = true;
         }
         return 0;
     }},
};

void finishIndex(ApplDictIndex &entry) {
    // A family index is never scanned, whatever order the parameters came in.
    if (entry.kind_f) entry.scan = false;
    longNameDefault(entry);
}

constexpr ApplDictLink kLinkDefaults = [] {
    ApplDictLink entry{};
    entry.direct = 'F';
    return entry;
}();
const GenParam<ApplDictLink> kLinkParams[] = {
    {GEN_KW_LINK, text<&ApplDictLink::name>},
    {GEN_KW_LONG, text<&ApplDictLink::long_name>},
    {GEN_KW_FORM, GEN_ParLabel<&ApplDictLink::format>},
    {GEN_KW_FACET, GEN_ParLabel<&ApplDictLink::facet>},
    {GEN_KW_DEFIN, GEN_ParFileAndNumber<&ApplDictLink::dd_file_no, &ApplDictLink::dd_link_no>},
    {GEN_KW_DIRECT, firstChar<&ApplDictLink::direct>},
};

constexpr ApplDictLocate kLocateDefaults{};
const GenParam<ApplDictLocate> kLocateParams[] = {
    {GEN_KW_LOCATE, text<&ApplDictLocate::name>},
    {GEN_KW_INDEX, text<&ApplDictLocate::index>},
    {GEN_KW_SOURCE, GEN_ParLabel<&ApplDictLocate::source>},
};

constexpr ApplDictScript kScriptDefaults{};
const GenParam<ApplDictScript> kScriptParams[] = {
    {GEN_KW_SCRIPT, text<&ApplDictScript::name>},
    {GEN_KW_PATH, text<&ApplDictScript::path>},
};

constexpr ApplDictName kNameDefaults{};
const GenParam<ApplDictName> kNameParams[] = {
    {GEN_KW_NAMI, text<&ApplDictName::name>},
    {GEN_KW_NAME, text<&ApplDictName::value>},
};

constexpr ApplDictCount kCountDefaults = [] {
    ApplDictCount entry{};
    entry.by_sublibrary = 'N';
    return entry;
}();
const GenParam<ApplDictCount> kCountParams[] = {
    {GEN_KW_COUNT, GEN_ParNumber<&ApplDictCount::number>},
    {GEN_KW_TAG, GEN_ParLabel<&ApplDictCount::tags>},
    {GEN_KW_KEY, text<&ApplDictCount::key>},
    {GEN_KW_ACTION, text<&ApplDictCount::action>},
    {GEN_KW_INCREM, text<&ApplDictCount::increment>},
    {GEN_KW_NAME, text<&ApplDictCount::name>},
    {GEN_KW_FILE, GEN_ParNumber<&ApplDictCount::stat_file>},
    {GEN_KW_SOURCE, GEN_ParNumber<&ApplDictCount::source_file>},
    {GEN_KW_PERIOD, GEN_ParWord<&ApplDictCount::period, kPeriod>},
    {GEN_KW_SUBLIB, GEN_ParWord<&ApplDictCount::by_sublibrary, kYesNo>},
};

constexpr ApplDictFormat kFormatDefaults = [] {
    ApplDictFormat entry{};
    entry.head = ' ';
    entry.output_type = ' ';
    return entry;
}();
const GenParam<ApplDictFormat> kFormatParams[] = {
    {GEN_KW_FORM, GEN_ParWord<&ApplDictFormat::kind, kFormKind>},
    {GEN_KW_COLUMN, GEN_ParLabel<&ApplDictFormat::columns>},
    {GEN_KW_PAGEHEAD, GEN_ParLabel<&ApplDictFormat::page_head>},
    {GEN_KW_PAGEFOOT, GEN_ParLabel<&ApplDictFormat::page_foot>},
    {GEN_KW_RECHEAD, GEN_ParLabel<&ApplDictFormat::rec_head>},
    {GEN_KW_RECFOOT, GEN_ParLabel<&ApplDictFormat::rec_foot>},
    {GEN_KW_TAG, GEN_ParLabel<&ApplDictFormat::tags>},
    {GEN_KW_POOL, text<&ApplDictFormat::pool>},
    {GEN_KW_FILE, text<&ApplDictFormat::file>},
    {GEN_KW_COMMAND, text<&ApplDictFormat::command>},
    {GEN_KW_NAME, text<&ApplDictFormat::name>},
    {GEN_KW_LONG, text<&ApplDictFormat::long_name>},
    {GEN_KW_LINK, text<&ApplDictFormat::link>},
    {GEN_KW_LIST, text<&ApplDictFormat::list>},
    {GEN_KW_STYLE, text<&ApplDictFormat::style>},
    {GEN_KW_MARGIN,
     [](ApplDictFormat &entry, const char *value) {
         const char *p = value;
         for (int i = 0; i < 4 && p; ++i, p = GEN_AfterNumber(p))
             entry.margins[i] = GEN_GetNumber(p);
         return 0;
     }},
    {GEN_KW_LAYOUT, GEN_ParNumber<&ApplDictFormat::layout>},
    {GEN_KW_RECFORM, GEN_ParWord<&ApplDictFormat::rec_form, kRecForm>},
    {GEN_KW_SUPPL, firstChar<&ApplDictFormat::suppl>},
    {GEN_KW_HEAD, firstChar<&ApplDictFormat::head>},
    {GEN_KW_SUPPRESS, suppress<&ApplDictFormat::suppress>},
    {GEN_KW_TYPE, GEN_ParWord<&ApplDictFormat::output_type, kOutputType>},
};

constexpr ApplDictColumn kColumnDefaults{};
const GenParam<ApplDictColumn> kColumnParams[] = {
    {GEN_KW_COLUMN, GEN_ParNumber<&ApplDictColumn::number>},
    {GEN_KW_TAG, GEN_ParLabel<&ApplDictColumn::tags>},
    {GEN_KW_SOURCE,
     [](ApplDictColumn &entry, const char *value) {
         entry.tags = GEN_EditInline(value, arena());
         return entry.tags ? 0 : AD_NO_MEMORY;
     }},
    {GEN_KW_HEAD, text<&ApplDictColumn::head>},
    {GEN_KW_WIDTH, GEN_ParNumber<&ApplDictColumn::width>},
    {GEN_KW_LAYOUT, GEN_ParPair<&ApplDictColumn::layout, &ApplDictColumn::layout2>},
    {GEN_KW_LAYOUTH, GEN_ParNumber<&ApplDictColumn::head_layout>},
};

constexpr ApplDictLayout kLayoutDefaults = [] {
    ApplDictLayout entry{};
    entry.alpha = 'L';
    return entry;
}();
const GenParam<ApplDictLayout> kLayoutParams[] = {
    {GEN_KW_LAYOUT, GEN_ParNumber<&ApplDictLayout::number>},
    {GEN_KW_OFFSET, GEN_ParPair<&ApplDictLayout::offset, &ApplDictLayout::offset2>},
    {GEN_KW_ALPHA, firstChar<&ApplDictLayout::alpha>},
    {GEN_KW_FONT, name<&ApplDictLayout::font, 2>},
    {GEN_KW_COLOR, name<&ApplDictLayout::color, 3>},
    {GEN_KW_ATTRIB, name<&ApplDictLayout::attrib, 3>},
};

// ---- The statement reader ----

// The entry type of a list marker of the loading state.
template <auto Marker> using EntryOfMarker = std::remove_pointer_t<GenFieldOf<Marker>>;

// Places an entry in the labelled list whose last entry the marker holds.
template <auto Marker> void labelled(EntryOfMarker<Marker> &entry) {
    GEN_LinkLabelled(&entry, adLoad.*Marker);
}

// Places an entry at the tail of one of the root's lists.
template <auto Head, auto Tail> void global(EntryOfMarker<Tail> &entry) {
    link_global(&entry, adLoad.ad->*Head, adLoad.*Tail);
}

void placePool(ApplDictPool &entry) {
    global<&ApplDictionary::pools, &LoadState::pool_tail>(entry);
    adLoad.latest_pool = &entry;
}

// Makes the statement's entry from its defaults, lets Place put it in its list, reads the
// parameters by the table and lets Finish complete the entry (also after an error).
template <class T> void nothingToFinish(T &) {}

template <class T, const T &Defaults, const auto &Params, void (*Place)(T &),
          void (*Finish)(T &) = nothingToFinish<T>>
int readStatement(const char **pos) {
    void *p = MEM_BlkAddr(arena(), (sizeof(T) + 7) & ~static_cast<size_t>(7));
    if (!p) return AD_NO_MEMORY;
    T *entry = new (p) T(Defaults);
    Place(*entry);
    int rc = GEN_ReadParams(pos, *entry, Params, AD_BAD_PARAMETER);
    Finish(*entry);
    return rc;
}

int readTag(const char **pos) {
    EditNode *node = nullptr;
    int rc = GEN_EditRead(pos, arena(), &node);
    if (node) labelled<&LoadState::last_node>(*node);
    return rc;
}

using Ad = ApplDictionary;
using Ls = LoadState;
const GenStatement kStatements[] = {
    {GEN_KW_POOL, readStatement<ApplDictPool, kPoolDefaults, kPoolParams, placePool,
                                longNameDefault<ApplDictPool>>},
    {GEN_KW_FILE, readStatement<ApplDictFile, kFileDefaults, kFileParams, labelled<&Ls::last_file>,
                                longNameDefault<ApplDictFile>>},
    {GEN_KW_INDEX, readStatement<ApplDictIndex, kIndexDefaults, kIndexParams,
                                 labelled<&Ls::last_index>, finishIndex>},
    {GEN_KW_LINK, readStatement<ApplDictLink, kLinkDefaults, kLinkParams, labelled<&Ls::last_link>,
                                longNameDefault<ApplDictLink>>},
    {GEN_KW_FORM, readStatement<ApplDictFormat, kFormatDefaults, kFormatParams,
                                global<&Ad::formats, &Ls::format_tail>>},
    {GEN_KW_COLUMN,
     readStatement<ApplDictColumn, kColumnDefaults, kColumnParams, labelled<&Ls::last_column>>},
    {GEN_KW_LAYOUT, readStatement<ApplDictLayout, kLayoutDefaults, kLayoutParams,
                                  global<&Ad::layouts, &Ls::layout_tail>>},
    {GEN_KW_COUNT,
     readStatement<ApplDictCount, kCountDefaults, kCountParams, labelled<&Ls::last_count>>},
    {GEN_KW_SCRIPT,
     readStatement<ApplDictScript, kScriptDefaults, kScriptParams, labelled<&Ls::last_script>>},
    {GEN_KW_LOCATE,
     readStatement<ApplDictLocate, kLocateDefaults, kLocateParams, labelled<&Ls::last_locate>>},
    {GEN_KW_NAMI,
     readStatement<ApplDictName, kNameDefaults, kNameParams, labelled<&Ls::last_name>>},
    {GEN_KW_TAG, readTag},
    // Accepted; the reader skips its parameters.
    {GEN_KW_INDIC, [](const char **) { return 0; }},
};

int statement(int number, const char **pos, void *) {
    if (number != GEN_LABEL) return GEN_ReadStatement(number, pos, kStatements, AD_BAD_STATEMENT);
    int rc = GEN_GetLabel(*pos);
    clear_markers();
    return rc;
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
