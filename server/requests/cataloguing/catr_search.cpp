// Catalogue search and result-set requests: linked records as a set (C1009), sets from and to
// number lists (C1010), the search with its filter, set-loading, spelling and facet forms
// (C1011), a search from browse entries (C1012), a set's new text (C1018), set files (C1019),
// sorting (C1021) and the line of a record in a set (C1030).
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/search.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/bio.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/interchange/web/spell.h"
#include "server/records/find_filter.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/scan_lists.h"
#include "server/records/set_file.h"
#include "server/records/sorting.h"
#include "server/requests/cataloguing/catr.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"

namespace {

constexpr size_t QUERY_MAX = 500;      // an expanded search query
constexpr size_t SET_TEXT_MAX = 250;   // a set's description that the requests write
constexpr size_t LINK_TEXT_MAX = 50;   // the link's text in a LINKINFO description
constexpr size_t LINK_INFO_MAX = 249;  // a LINKINFO description
constexpr size_t SPELLING_MAX = 2000;  // suggestions in query_long
constexpr uint32_t DOCS_MAX = 4000;    // record numbers of a C1010 reply

bool begins(const char *text, const char *word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

// A result set that frees its list when the request ends.
struct Set {
    ResultSet set{};
    ~Set() { SET_Free(&set); }
    uint32_t count() const { return set.ids.ids != nullptr ? set.ids.count : 0; }
    // Loads stored set number: 0 or the loading's negative message.
    int load(int32_t number) {
        SET_Free(&set);
        set = ResultSet{};
        set.number = number;
        return SET_Get(&set);
    }
    // An empty set of the request's pool and file with room for capacity ids.
    int fresh(uint32_t capacity) {
        SET_Free(&set);
        set = ResultSet{};
        if (COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr ||
            COMM.current_file == nullptr || COMM.current_file->dd_file == nullptr)
            return FND_E_ARGUMENT;
        return SET_Init(&set, COMM.current_pool->dd_pool->name, COMM.current_file->dd_file->number,
                        static_cast<int32_t>(capacity));
    }
};

// The set's description, cut to max bytes (of the set's own room at most).
void setQuery(ResultSet &set, const std::string &text) {
    std::memset(set.query, 0, sizeof set.query);
    std::snprintf(set.query, sizeof set.query, "%s", text.c_str());
}

// Replaces each "SET = " and digits n by "SET = " and the n-th of the numbers; -502 for an n
// outside the list, -404 when the result passes 500 characters.
int expandSetReferences(const std::string &query, const IdList &numbers, std::string *out) {
    static const std::string marker = "SET = ";
    uint32_t count = numbers.ids != nullptr ? numbers.count : 0;
    out->clear();
    size_t at = 0;
    for (;;) {
        size_t hit = query.find(marker, at);
        size_t digits = hit == std::string::npos ? hit : hit + marker.size();
        size_t end = digits;
        while (end != std::string::npos && end < query.size() &&
               std::isdigit(static_cast<unsigned char>(query[end])))
            ++end;
        if (hit == std::string::npos) {
            *out += query.substr(at);
            break;
        }
        if (end == digits) { // "SET = " without a number is left as it stands
            *out += query.substr(at, digits - at);
            at = digits;
            continue;
        }
        unsigned long n = std::strtoul(query.substr(digits, end - digits).c_str(), nullptr, 10);
        if (n < 1 || n > count || end - digits > 6) return CATR_E_SET_REFERENCE;
        *out += query.substr(at, digits - at) + std::to_string(numbers.ids[n - 1]);
        at = end;
    }
    return out->size() > QUERY_MAX ? CATR_E_QUERY_TOO_LONG : 0;
}

int search(C1011Message &m) {
    STR_CopyText(m.base, sizeof m.base, m.header.library);
    std::string query;
    int rc = expandSetReferences(m.query, m.setnumbers, &query);
    if (rc != 0) return rc;
    Set found;
    rc = m.adjacent[0] == 'Y' ? FND_ExecPhr(query.c_str(), &found.set)
                              : FND_Execute(query.c_str(), &found.set);
    if (rc < 0) return rc;
    if (rc == 0) rc = SET_Put(&found.set);
    if (rc < 0) return rc;
    STR_CopyText(m.query_long, sizeof m.query_long, found.set.query);
    m.no_results = m.no_results_unfiltered = static_cast<int32_t>(found.count());
    m.set_number = found.set.number;
    return rc;
}

// The old description with the appended text when the whole stays within 250 characters.
std::string appended(const char *old, const std::string &more) {
    std::string text = std::string(old) + more;
    return text.size() <= SET_TEXT_MAX ? text : std::string(old);
}

int filter(C1011Message &m) {
    STR_CopyText(m.base, sizeof m.base, m.header.library);
    Set old;
    int rc = old.load(m.set_number);
    if (rc != 0) return rc;
    Set kept;
    rc = FND_Filter(m.query, &old.set, &kept.set, FLT_PASS);
    if (rc < 0) {
        kept.set = ResultSet{}; // freed by the filter
        return rc;
    }
    setQuery(kept.set, appended(old.set.query, " + FILTER"));
    rc = SET_Put(&kept.set);
    if (rc != 0) return rc;
    m.no_results = m.no_results_unfiltered = static_cast<int32_t>(kept.count());
    STR_CopyText(m.query_long, sizeof m.query_long, kept.set.query);
    m.set_number = kept.set.number;
    return 0;
}

int loadSet(C1011Message &m) {
    Set set;
    int rc = set.load(m.set_number);
    if (rc != 0) return rc;
    char code[8] = "";
    rc = UTL_Set2Lib(&set.set, code);
    if (rc != 0) return rc;
    STR_CopyText(m.base, sizeof m.base, code);
    STR_CopyText(m.query_long, sizeof m.query_long, set.set.query);
    STR_CopyText(m.query, sizeof m.query, "Selection");
    m.no_results = m.no_results_unfiltered = static_cast<int32_t>(set.count());
    return 0;
}

int spelling(C1011Message &m) {
    DataBuffer answer{};
    int rc = HTTP_Suggestion(m.query, &answer);
    if (rc == 0 && answer.data != nullptr && answer.data[0] != 0) {
        size_t n = std::strlen(answer.data);
        if (n > SPELLING_MAX) n = SPELLING_MAX;
        std::memcpy(m.query_long, answer.data, n);
        m.query_long[n] = 0;
    }
    MEM_DataFree(&answer);
    return rc;
}

// True when the record is linked, through a link of the current file to a file of code, to
// the record target.
bool linkedTo(int32_t id, const std::string &code, long target) {
    ApplDictFile *file = COMM.current_file;
    for (ApplDictLink *link = file != nullptr ? file->links : nullptr; link != nullptr;
         link = link->next) {
        if (link->name == nullptr || link->direct == 'B') continue;
        char dest[8] = "";
        if (UTL_GetDestFile(file, link, dest) != 0 || code != dest) continue;
        IdList ids{};
        LST_Alloc(&ids, 0);
        UTL_GetLinkList(static_cast<uint32_t>(id), link->name, nullptr, &ids);
        bool hit = false;
        for (uint32_t i = 0; i < ids.count && !hit; ++i)
            hit = ids.ids[i] == target;
        LST_Free(&ids);
        if (hit) return true;
    }
    return false;
}

int facet(C1011Message &m) {
    STR_CopyText(m.base, sizeof m.base, m.header.library);
    Set old;
    int rc = old.load(m.set_number);
    if (rc != 0) return rc;
    std::string query = m.query;
    long target = query.size() > 4 ? std::strtol(query.c_str() + 4, nullptr, 10) : 0;
    if (query.size() <= 4 || target <= 0) return CATR_E_FACET_QUERY;
    std::string code = query.substr(0, 3);
    Set kept;
    rc = SET_Init(&kept.set, old.set.pool, old.set.file,
                  static_cast<int32_t>(old.count() > 0 ? old.count() : 1));
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < old.count(); ++i)
        if (linkedTo(old.set.ids.ids[i], code, target) && LST_Put(&kept.set.ids, old.set.ids.ids[i]) != 0)
            return SET_E_MEMORY;
    const char *text = GTX_Text("Files", code.c_str());
    setQuery(kept.set, appended(old.set.query,
                                " + FILTER(" + std::string(text != nullptr ? text : "") + ")"));
    rc = SET_Put(&kept.set);
    if (rc != 0) return rc;
    m.no_results = m.no_results_unfiltered = static_cast<int32_t>(kept.count());
    STR_CopyText(m.query_long, sizeof m.query_long, kept.set.query);
    m.set_number = kept.set.number;
    return 0;
}

// The length of text cut to at most max bytes without splitting a UTF-8 sequence.
size_t utf8Cut(const char *text, size_t max) {
    size_t n = std::strlen(text);
    if (n <= max) return n;
    n = max;
    // Back over continuation bytes to the lead byte of the sequence that would be split.
    size_t lead = n;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    return lead;
}

// The set file of a name: [Directories] Temp, "/", the name and ".SET". The name, in Latin-1,
// must be 1 to 10 letters, digits, "_" or "-", so that it stays a file of that folder.
int setFilePath(const char *name, std::string *path) {
    std::string utf = name;
    while (!utf.empty() && utf.back() == ' ')
        utf.pop_back();
    char latin[64] = "";
    int n = UTF_StrToIso(utf.c_str(), static_cast<int>(utf.size()), latin, sizeof latin - 1);
    if (n < 0) n = 0;
    latin[n] = 0;
    bool good = n >= 1 && n <= 10;
    for (int i = 0; good && i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(latin[i]);
        good = std::isalnum(c) && c < 0x80 ? true : (c == '_' || c == '-');
    }
    if (!good) {
        std::fprintf(stderr, "%s C1019: set file name \"%s\" refused\n", DAT_Sysdate(nullptr),
                     utf.c_str());
        return CATR_BAD_SET_FILE;
    }
    *path = std::string(UTL_LibConfig("Directories", "Temp")) + "/" + latin + ".SET";
    return 0;
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

int REQ_C1009(C1009Message &m, char *) {
    if (m.base[0] == 0) STR_CopyText(m.base, sizeof m.base, m.header.library);
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *source = pool != nullptr && std::strlen(m.base) > 2
                               ? GEN_ADFile(pool->files, m.base + 2)
                               : nullptr;
    if (source == nullptr) return UTL_E_NO_FILE;
    COMM.current_file = source;
    Set linked;
    int rc = linked.fresh(0);
    if (rc != 0) return rc;
    char target[8] = "";
    rc = UTL_GetLinkList(static_cast<uint32_t>(m.doc_number), m.code, target, &linked.set.ids);
    if (rc != 0) return rc;
    STR_CopyText(m.base + 2, sizeof m.base - 2, target);

    // The description: LINKINFO of the record with the link's text in the place of "%s".
    std::string description = "LINK";
    const char *linkText = GTX_Text("Links", m.code);
    std::string name = linkText != nullptr ? std::string(linkText).substr(0, LINK_TEXT_MAX) : "";
    Record rec{};
    if (UTL_ReadRecord(static_cast<uint32_t>(m.doc_number), &rec) == 0) {
        char info[1024] = "";
        if (UTL_WinDecoration(&rec, "LINKINFO", info, sizeof info - 1) == 0) {
            std::string edited = info;
            size_t at = edited.find("%s");
            if (at != std::string::npos && edited.size() - 2 + name.size() <= LINK_INFO_MAX)
                description = edited.replace(at, 2, name);
            else if (!edited.empty() && edited.size() <= LINK_INFO_MAX)
                description = edited;
        }
        REC_Free(&rec);
    }
    setQuery(linked.set, description);

    ApplDictFile *dest = GEN_ADFile(pool->files, target);
    if (dest == nullptr || dest->dd_file == nullptr) return UTL_E_NO_FILE;
    linked.set.file = dest->dd_file->number;
    rc = SET_Put(&linked.set);
    if (rc != 0) return rc;
    m.set_number = linked.set.number;
    return 0;
}

int REQ_C1010(C1010Message &m, char *) {
    if (begins(m.header.action, "CREATE-SET")) {
        uint32_t n = m.doc_numbers.ids != nullptr ? m.doc_numbers.count : 0;
        if (n == 0) return SET_E_NUMBER;
        Set made;
        int rc = SET_Init(&made.set, "", 0, static_cast<int32_t>(n));
        if (rc != 0) return rc;
        rc = UTL_Lib2Set(&made.set, m.base);
        if (rc != 0) return rc;
        for (uint32_t i = 0; i < n; ++i)
            if (LST_Put(&made.set.ids, m.doc_numbers.ids[i]) != 0) return SET_E_MEMORY;
        rc = SET_Put(&made.set);
        if (rc != 0) return rc;
        m.set_number = made.set.number;
        return 0;
    }
    Set set;
    int rc = set.load(m.set_number);
    if (rc != 0) return rc;
    if (set.count() == 0) return CATR_E_EMPTY_SET;
    if (set.count() < static_cast<uint32_t>(m.set_entry > 0 ? m.set_entry : 0)) return SET_E_READ;
    char code[8] = "";
    rc = UTL_Set2Lib(&set.set, code);
    if (rc != 0) return rc;
    STR_CopyText(m.base, sizeof m.base, code);
    LST_Free(&m.doc_numbers);
    uint32_t n = set.count() < DOCS_MAX ? set.count() : DOCS_MAX;
    if (LST_Alloc(&m.doc_numbers, n) != 0) return SET_E_MEMORY;
    for (uint32_t i = 0; i < n; ++i)
        LST_Put(&m.doc_numbers, set.set.ids.ids[i]);
    m.number_of_docs = static_cast<int32_t>(n);
    return 0;
}

int REQ_C1011(C1011Message &m, char *) {
    const char *action = m.header.action;
    if (begins(action, "FILTER")) return filter(m);
    if (begins(action, "LOAD-SET")) return loadSet(m);
    if (begins(action, "SPELLING")) return spelling(m);
    if (begins(action, "FACET")) return facet(m);
    return search(m);
}

int REQ_C1012(C1012Message &m, char *) {
    IdList entries{};
    if (LST_Alloc(&entries, 100) != 0) return SET_E_MEMORY;
    for (int i = 0; i < 100 && m.req_acc_seq[i] != 0; ++i)
        LST_Put(&entries, m.req_acc_seq[i]);
    if (entries.count == 0) {
        LST_Free(&entries);
        return 0;
    }
    DataBuffer query{};
    int rc = SCN_Query(&entries, &query);
    LST_Free(&entries);
    Set found;
    if (rc == 0) {
        std::string text(query.data != nullptr ? query.data : "", query.length);
        rc = FND_Execute(text.c_str(), &found.set);
        if (rc == 0) rc = SET_Put(&found.set);
        if (rc >= 0) m.set_no = found.set.number;
    }
    MEM_DataFree(&query);
    return rc;
}

int REQ_C1018(C1018Message &m, char *) {
    Set set;
    int rc = set.load(m.set_number);
    if (rc != 0) return rc;
    setQuery(set.set, std::string(m.request, utf8Cut(m.request, SET_TEXT_MAX)));
    return SET_Put(&set.set);
}

int REQ_C1019(C1019Message &m, char *) {
    std::string path;
    bool toFile = begins(m.header.action, "SETTOFILE");
    if (toFile) STR_CopyText(m.file_exists, sizeof m.file_exists, "N");
    int rc = setFilePath(m.set_fname, &path);
    if (rc != 0) return rc;
    BioFile file;
    BIO_Init(&file);
    if (toFile) {
        if (m.force[0] != 'Y' && exists(path)) {
            STR_CopyText(m.file_exists, sizeof m.file_exists, "Y");
            return 0;
        }
        Set set;
        rc = set.load(m.set_number);
        if (rc != 0) return rc;
        if (set.count() == 0) return SET_E_NUMBER;
        if (BIO_Open(&file, path.c_str(), 'O', 'B') != 0) return SET_E_OPEN;
        rc = SET_Write(&set.set, &file) != 0 ? SET_E_WRITE : 0;
        if (BIO_Close(&file) != 0 && rc == 0) rc = SET_E_WRITE;
        return rc;
    }
    if (!exists(path)) return SET_E_NUMBER;
    if (BIO_Open(&file, path.c_str(), 'I', 'B') != 0) return SET_E_OPEN;
    Set set;
    rc = SET_Read(&set.set, &file);
    BIO_Close(&file);
    if (rc != 0) {
        SET_Free(&set.set);
        set.set = ResultSet{};
        return SET_E_WRITE;
    }
    set.set.listOwned = 1;
    if (set.count() == 0) return SET_E_NUMBER;
    set.set.number = 0;
    rc = SET_Put(&set.set);
    if (rc != 0) return rc;
    m.set_number = set.set.number;
    return 0;
}

// The number of a sort code: a number names the sort format "%03d" of it; a name (the codes
// of the sort-code lists are format names, a longer one cut to the field) is served by the
// numbered sort format of the set's pool and file with the same definition, since a set and
// its files keep their sort keys as format numbers. 0 for an empty or zero code, -1 for a
// name without such a format.
int sortNumber(const ResultSet &set, const char *text) {
    std::string code = text;
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    size_t lead = code.find_first_not_of(' ');
    code = lead == std::string::npos ? "" : code.substr(lead);
    if (code.empty()) return 0;
    if (code.find_first_not_of("0123456789") == std::string::npos) {
        long n = std::strtol(code.c_str(), nullptr, 10);
        return n < 1000 ? static_cast<int>(n) : -1;
    }
    ApplDictPool *pool = nullptr;
    ApplDictFile *file = nullptr;
    if (GEN_Int2Ext(set.pool, static_cast<uint16_t>(set.file), &pool, &file) != 0) return -1;
    // The formats of the set's pool and file, the current ones restored after.
    struct Current {
        ApplDictPool *pool = COMM.current_pool;
        ApplDictFile *file = COMM.current_file;
        ~Current() {
            COMM.current_pool = pool;
            COMM.current_file = file;
        }
    } restore;
    COMM.current_pool = pool;
    COMM.current_file = file;
    ApplDictFormat *named = FRM_GetSortForm(code.c_str());
    // A name that fills the whole field may have been cut: the one format it begins.
    if (named == nullptr && code.size() == sizeof(C1021Message{}.sort_code[0]) - 1) {
        for (ApplDictFormat *f = COMM.appl_dict.formats; f != nullptr; f = f->next) {
            if (f->kind != AD_FORM_SORT || f->name == nullptr || std::strncmp(f->name, code.c_str(), code.size()) != 0 ||
                FRM_GetSortForm(f->name) != f)
                continue;
            if (named != nullptr && named != f) return -1;  // more than one: no choice
            named = f;
        }
    }
    if (named == nullptr || named->tags == nullptr) return -1;
    for (int n = 1; n < 1000; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        ApplDictFormat *f = FRM_GetSortForm(number);
        if (f != nullptr && f->tags == named->tags) return n;
    }
    return -1;
}

int REQ_C1021(C1021Message &m, char *) {
    Set set;
    int rc = set.load(m.set_number);
    if (rc != 0) return rc;
    uint16_t keys[SRT_MAX_KEYS] = {0, 0, 0, 0};
    int k = 0;
    for (int i = 0; i < 3; ++i) {
        int n = sortNumber(set.set, m.sort_code[i]);
        if (n < 0) return SRT_E_FORMAT;
        if (n > 0) keys[k++] = static_cast<uint16_t>(n);
    }
    rc = SRT_Set(&set.set, keys, m.sequence[0]);
    if (rc != 0) return rc;
    return SET_Put(&set.set);
}

int REQ_C1030(C1030Message &m, char *) {
    Set set;
    int rc = set.load(m.set_number);
    if (rc != 0) return rc;
    long n = std::strtol(m.find_string, nullptr, 10);
    if (n > 0 && static_cast<uint32_t>(n) < set.count()) m.line_number = n == 1 ? 2 : static_cast<int32_t>(n);
    return 0;
}
