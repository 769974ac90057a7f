// Web catalogue requests: the full display of a record with its link-resolver data (C9001),
// an index browsed from a term with the keys of the pages before and after (C9003), the
// records linked to a record (C9005), the search for a browse entry (C9009) and a search with
// a page of its brief lines (C9012), the facets of a set (C9014) and the holdings of a title
// (C9006).
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/web.h"
#include "server/codecs/gen/webbatch.h"
#include "server/codecs/hooks/web_hooks.h"
#include "server/codecs/hooks/webbatch_hooks.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/mem.h"
#include "server/interchange/services/repo.h"
#include "server/records/locate_export.h"
#include "server/records/rec.h"
#include "server/records/scan_lists.h"
#include "server/foundation/lst.h"
#include "server/dictionary/msg.h"
#include "server/foundation/par.h"
#include "server/records/display_formats.h"
#include "server/records/editing.h"
#include "server/records/list_lines.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/format_lookup.h"
#include "server/records/index_entries.h"
#include "server/records/index_terms.h"
#include "server/records/result_sets.h"
#include "server/records/set_file.h"
#include "server/records/sorting.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"
#include "server/circulation/hold.h"
#include "server/services/utl.h"

namespace {

constexpr int kNoMemory = -551;      // a list cannot be set up or extended
constexpr int kNotStored = -457;     // no record id, or the record is not stored
constexpr int kNoFile = -152;        // no dictionary file for the header's library
constexpr int kResolverEntries = 5;
constexpr uint32_t kMetadataLength = 1000;
constexpr size_t kQueryMax = 250;
const uint16_t kSortKey1[SRT_MAX_KEYS] = {1, 0, 0, 0};

// The file whose code stands in the header's library from its third character.
ApplDictFile *libraryFile(const char *library) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || library == nullptr || std::strlen(library) < 3) return nullptr;
    return GEN_ADFile(pool->files, library + 2);
}

} // namespace

int REQ_C9012(C9012Message &m, char *) {
    bool find = std::strcmp(m.header.action, "FIND") == 0;
    if (find) {
        OwnedSet found;
        int rc = FND_Execute(m.query, &found.set);
        if (rc != 0) return rc;
        m.no_results = static_cast<int32_t>(found.count());
        if (m.no_results > 0) {
            const uint16_t keys[SRT_MAX_KEYS] = {1, 0, 0, 0};
            if ((rc = SRT_Set(&found.set, keys, 'A')) != 0) return rc;
        }
        if ((rc = SET_Put(&found.set)) != 0) return rc;
        m.set_number = found.set.number;
    }
    OwnedSet set;
    int rc = set.load(m.set_number);
    if (rc < 0) return rc;
    m.no_results = static_cast<int32_t>(set.count());
    if (m.start == 0) m.start = 1;
    int lines = m.no_entries;
    rc = FRM_List(&set.set, m.format[0] != '\0' ? m.format : nullptr, m.start, &m.reply, &lines, 'L');
    m.no_entries = lines;
    return rc;
}

namespace {
// The web session's object links over one page's display: a link the page makes again as it
// was stays in Temp, the others are removed when the page is done.
struct PageLinks {
    PageLinks() {
        const char *session = SRV_GetSessionId();
        if (session != nullptr && session[0] != '\0') REPO_RetireSymlinks(session);
    }
    ~PageLinks() { REPO_EndSymlinks(); }
    PageLinks(const PageLinks &) = delete;
    PageLinks &operator=(const PageLinks &) = delete;
};
} // namespace

int REQ_C9001(C9001Message &m, char *) {
    PageLinks links;
    if (m.set_number != 0 && m.rec_number != 0) {
        m.idn = 0;
        OwnedSet set;
        int rc = set.load(m.set_number);
        if (rc < 0) return rc;
        if (m.rec_number > 0 && static_cast<uint32_t>(m.rec_number) <= set.count())
            m.idn = set.set.ids.ids[m.rec_number - 1];
    }
    if (m.idn <= 0) return kNotStored;
    int lines = 0;
    int rc = FRM_Record(static_cast<uint32_t>(m.idn), m.format_number, &m.fulldsp, &lines);
    m.total_number_lines = lines;
    m.number_lines = lines;
    if (m.tarnel > kResolverEntries) m.tarnel = kResolverEntries;
    if (rc != 0 || m.tarnel <= 0) return rc;
    Record rec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(m.idn), &rec);
    if (rc == 1) return kNotStored;
    if (rc != 0) return rc;
    for (int i = 0; i < m.tarnel && rc == 0; ++i) {
        if (m.meta_info[i].query_name[0] == '\0') continue;
        DataBuffer &meta = m.metadata[i];
        if (meta.size < kMetadataLength && MEM_DataExt(&meta, kMetadataLength, 1) != 0) {
            rc = kNoMemory;
            break;
        }
        rc = LOC_TarnelQuery(COMM.current_pool, COMM.current_file, &rec, &meta,
                             m.meta_info[i].query_name);
    }
    REC_Free(&rec);
    return rc;
}

int REQ_C9005(C9005Message &m, char *) {
    ApplDictFile *file = libraryFile(m.header.library);
    if (file == nullptr) return kNoFile;
    COMM.current_file = file;
    IdList ids{};
    char target[8] = "";
    int rc = UTL_GetLinkList(static_cast<uint32_t>(m.src_idn), m.link_aspect, target, &ids);
    if (rc != 0) {
        LST_Free(&ids);
        return rc;
    }
    // The reply's header names the file of the listed records, which the list is made of.
    std::snprintf(m.header.library + 2, sizeof m.header.library - 2, "%.3s", target);
    ApplDictFile *listed = GEN_ADFile(COMM.current_pool->files, target);
    if (listed == nullptr || listed->dd_file == nullptr) {
        LST_Free(&ids);
        return kNoFile;
    }
    COMM.current_file = listed;
    OwnedSet set;
    if (SET_Init(&set.set, COMM.current_pool->dd_pool->name, listed->dd_file->number, 0) != 0) {
        LST_Free(&ids);
        return kNoMemory;
    }
    for (uint32_t i = 0; ids.ids != nullptr && i < ids.count; ++i)
        if (LST_Put(&set.set.ids, ids.ids[i]) != 0) rc = kNoMemory;
    LST_Free(&ids);
    if (rc != 0) return rc;
    if ((rc = SRT_Set(&set.set, kSortKey1, 'A')) != 0) return rc;
    if (m.start == 0) m.start = 1;
    m.have_more = static_cast<int64_t>(m.start) + m.number_lines <= set.count() ? 1 : 0;
    int lines = m.number_lines;
    rc = FRM_List(&set.set, m.list_format[0] != '\0' ? m.list_format : nullptr, m.start,
                  &m.listdsp, &lines, 'L');
    m.number_lines = lines;
    return rc;
}

int REQ_C9009(C9009Message &m, char *) {
    IdList entries{};
    if (LST_Alloc(&entries, 1) != 0 || LST_Put(&entries, m.req_acc_seq) != 0) {
        LST_Free(&entries);
        return kNoMemory;
    }
    DataBuffer query{};
    int rc = SCN_Query(&entries, &query);
    LST_Free(&entries);
    std::string text(query.data != nullptr ? query.data : "", query.length);
    MEM_DataFree(&query);
    if (rc != 0) return rc;
    std::snprintf(m.query, sizeof m.query, "%.*s", static_cast<int>(kQueryMax), text.c_str());
    OwnedSet found;
    if ((rc = FND_Execute(text.c_str(), &found.set)) != 0) return rc;
    if ((rc = SET_Put(&found.set)) != 0) return rc;
    m.no_of_docs = static_cast<int32_t>(found.count());
    m.set_number = found.set.number;
    return 0;
}

namespace {

constexpr int kNoForm = -455;
constexpr uint32_t kBrowseRoom = 20000; // the reply area of C9003

std::string sourceRef(const ApplDictIndex *index) {
    if (index == nullptr || index->dd_index == nullptr) return "";
    const FieldDesignation &d = index->dd_index->source;
    if (d.tag_entry == nullptr) return "";
    std::string ref = d.tag_entry->tag;
    if (d.subfield_entry != nullptr) ref += std::string("$") + d.subfield_entry->tag;
    return ref;
}

} // namespace

int REQ_C9003(C9003Message &m, char *) {
    ApplDictFile *file = libraryFile(m.header.library);
    if (file == nullptr || file->dd_file == nullptr) return kNoFile;
    COMM.current_file = file;
    ApplDictFormat *form = FRM_GetListForm(m.list_format);
    if (form == nullptr) return kNoForm;
    // The lines stay within the reply's own area (the codec's 20,000 bytes), as the list
    // functions keep to theirs: a reply past the message room would lose its text whole.
    const uint32_t room = m.reply.size > 0 ? m.reply.size : kBrowseRoom;
    int flag = 0;
    if (form->head != 'N') FRM_RecList(&m.reply, form, nullptr, &flag, 'L');
    int32_t wanted = std::max(m.number_lines, 0);
    OwnedSet set;
    if (SET_Init(&set.set, COMM.current_pool->dd_pool->name, file->dd_file->number,
                 std::max(wanted, 1)) != 0)
        return kNoMemory;
    int rc = IDX_GetListSeq(file, m.scan_aspect, m.requested_term, m.requested_from_idn,
                            &set.set.ids, nullptr, m.back != 0 ? 1 : 0);
    if (rc < 0) return rc;
    if (std::strcmp(m.scan_aspect, "TOP") == 0 && (rc = SRT_Set(&set.set, kSortKey1, 'A')) != 0)
        return rc;
    std::string ref = sourceRef(GEN_ADIndex(file->indexes, m.scan_aspect, ' '));
    uint32_t got = set.count();
    int written = 0;
    bool first = true, cut = false;
    for (uint32_t i = 0; i < got && static_cast<int32_t>(i) < wanted; ++i) {
        int32_t id = set.set.ids.ids[i];
        if (id <= 0) continue;
        Record rec{};
        rc = UTL_ReadRecord(static_cast<uint32_t>(id), &rec);
        if (rc == kNotStored || rc == 1) continue;
        if (rc != 0) return rc;
        char term[101] = "";
        if (!ref.empty() && RCS_Get(&rec, ref.c_str(), term, 100) == 0 && term[0] != '\0')
            RCS_Put(&rec, "IDX", term);
        int line = 0;
        DataBuffer one{};
        rc = FRM_ListLine(&one, form, &rec, &line, 'L');
        REC_Free(&rec);
        if (rc < 0) {
            MEM_DataFree(&one);
            return rc;
        }
        bool full = m.reply.length + one.length > room;
        if (!full && line != 0 && MEM_DataMove(&m.reply, one.length, one.data) != 0) rc = kNoMemory;
        MEM_DataFree(&one);
        if (rc != 0) return rc;
        if (full) {
            cut = true;
            break;
        }
        if (line != 0) ++written;
        if (first) {
            m.previous_from_idn = id;
            std::snprintf(m.previous_term, sizeof m.previous_term, "%s", term);
            first = false;
        }
        m.next_from_idn = id;
        std::snprintf(m.next_term, sizeof m.next_term, "%s", term);
    }
    // The index ran out: the side it ran out on (and both on a first call) has no page. A
    // page cut to the reply's room still has lines on the side it went to.
    if (static_cast<int64_t>(got) < static_cast<int64_t>(wanted) - 1) {
        bool firstCall = m.requested_from_idn == 0;
        if ((m.back == 0 || firstCall) && !(cut && m.back == 0)) {
            m.next_term[0] = '\0';
            m.next_from_idn = 0;
        }
        if ((m.back != 0 || firstCall) && !(cut && m.back != 0)) {
            m.previous_term[0] = '\0';
            m.previous_from_idn = 0;
        }
    }
    FRM_Finish(&m.reply);
    m.number_lines = written;
    return 0;
}

int IFC_C9003(int32_t &length, char *record) {
    return CATR_Frame<C9003Message>(
        length, record, IFC_IniC9003,
        [](int32_t &r, char *&c, C9003Message *m) { return IFC_GetC9003(r, c, m, 0); },
        [](int32_t &l, char *&c, C9003Message *m) { return IFC_PutC9003(l, c, m, 0); },
        REQ_C9003);
}

int IFC_C9001(int32_t &length, char *record) {
    return CATR_Frame<C9001Message>(
        length, record, IFC_IniC9001,
        [](int32_t &r, char *&c, C9001Message *m) { return IFC_GetC9001(r, c, m, 0); },
        [](int32_t &l, char *&c, C9001Message *m) { return IFC_PutC9001(l, c, m, 0); },
        REQ_C9001);
}

int IFC_C9005(int32_t &length, char *record) {
    return CATR_Frame<C9005Message>(
        length, record, IFC_IniC9005,
        [](int32_t &r, char *&c, C9005Message *m) { return IFC_GetC9005(r, c, m, 0); },
        [](int32_t &l, char *&c, C9005Message *m) { return IFC_PutC9005(l, c, m, 0); },
        REQ_C9005);
}

int IFC_C9009(int32_t &length, char *record) {
    return CATR_Frame<C9009Message>(
        length, record, IFC_IniC9009,
        [](int32_t &r, char *&c, C9009Message *m) { return IFC_GetC9009(r, c, m, 0); },
        [](int32_t &l, char *&c, C9009Message *m) { return IFC_PutC9009(l, c, m, 0); },
        REQ_C9009);
}

int IFC_C9012(int32_t &length, char *record) {
    return CATR_Frame<C9012Message>(
        length, record, IFC_IniC9012,
        [](int32_t &r, char *&c, C9012Message *m) { return IFC_GetC9012(r, c, m, 0); },
        [](int32_t &l, char *&c, C9012Message *m) { return IFC_PutC9012(l, c, m, 0); },
        REQ_C9012);
}

// ---- C9014, facets ----
//
// The values of up to five link facets ([Facets] Link: the records a link leads to) and five
// index facets ([Facets] Index: the text of the sort form of that code) counted over the first
// [Facets] Lookup records of a set; each defined facet's reply text holds its heading and its
// [Facets] Present most frequent values as keyed lines of "DEFAULT-1". A facet that reaches
// 10,000 distinct values stops counting with the values it has; the others go on.
namespace {

constexpr int kFacetKinds = 5;
constexpr size_t kFacetValues = 10000;
constexpr size_t kFacetText = 100;

struct FacetValue {
    int32_t id = 0;     // link facets: the linked record
    std::string text;   // index facets: the value
    long count = 0;
};

struct Facet {
    bool link = false;
    std::string name;          // link name or index code
    ApplDictLink *appl = nullptr;
    ApplDictFormat *sort = nullptr;
    char target[8] = "";       // a link's destination file code
    bool full = false;
    std::vector<FacetValue> values;

    void countId(int32_t id) {
        for (FacetValue &v : values)
            if (v.id == id) {
                ++v.count;
                return;
            }
        if (values.size() >= kFacetValues) {
            full = true;
            return;
        }
        values.push_back(FacetValue{id, "", 1});
    }
    void countText(const std::string &text) {
        for (FacetValue &v : values)
            if (v.text == text) {
                ++v.count;
                return;
            }
        if (values.size() >= kFacetValues) {
            full = true;
            return;
        }
        values.push_back(FacetValue{0, text, 1});
    }
};

// The values of key: from [Facets<pool letter>] when it has any, else from [Facets].
std::vector<std::string> facetNames(const char *key) {
    std::vector<std::string> names;
    std::string own = std::string("Facets") +
                      (COMM.current_pool != nullptr && COMM.current_pool->name != nullptr
                           ? std::string(1, COMM.current_pool->name[0])
                           : std::string());
    for (const std::string &section : {own, std::string("Facets")}) {
        int n = 0;
        for (const char *v; (v = PAR_GetNext(COMM.config_set, section.c_str(), key, &n)) != nullptr;)
            if (v[0] != '\0') names.emplace_back(v);
        if (!names.empty()) break;
    }
    // The values come newest first; the facets keep the order of the configuration.
    std::reverse(names.begin(), names.end());
    if (names.size() > static_cast<size_t>(kFacetKinds)) names.resize(kFacetKinds);
    return names;
}

long setting(const char *key) {
    const char *v = PAR_GetString(COMM.config_set, "Facets", key);
    return v != nullptr ? std::atol(v) : 0;
}

std::string text(const DataBuffer &b) {
    return std::string(b.data != nullptr ? b.data : "", b.length);
}

int keyedLine(DataBuffer *out, ApplDictFormat *form, const std::string &value, const std::string &key) {
    DataBuffer v{}, k{};
    MEM_DataMove(&v, static_cast<uint32_t>(value.size()), value.data());
    MEM_DataMove(&k, static_cast<uint32_t>(key.size()), key.data());
    const DataBuffer *values[] = {&v};
    int rc = WIN_Line(out, form, WIN_KIND_DATA, 1, values, &k);
    MEM_DataFree(&v);
    MEM_DataFree(&k);
    return rc;
}

// A linked record's value line text: the link's edit procedure, else its link source field.
std::string linkedText(const Facet &f, int32_t id, bool *read) {
    *read = false;
    ApplDictFile *saved = COMM.current_file;
    ApplDictFile *dest = GEN_ADFile(COMM.current_pool->files, f.target);
    std::string shown;
    if (dest != nullptr) {
        COMM.current_file = dest;
        Record rec{};
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) == 0) {
            *read = true;
            if (f.appl->format != nullptr) {
                DataBuffer out{};
                MEM_DataInit(&out, 0);
                EDT_Record(&out, f.appl->format, &rec);
                shown = text(out);
                MEM_DataFree(&out);
            } else if (f.appl->dd_link != nullptr && f.appl->dd_link->link_tags != nullptr) {
                const FieldDesignation &d = f.appl->dd_link->link_tags->source;
                if (d.tag_entry != nullptr) {
                    std::string ref = d.tag_entry->tag;
                    if (d.subfield_entry != nullptr) ref += std::string("$") + d.subfield_entry->tag;
                    char value[256] = "";
                    if (RCS_Get(&rec, ref.c_str(), value, 255) == 0) shown = value;
                }
            }
            REC_Free(&rec);
        }
    }
    COMM.current_file = saved;
    return shown;
}

} // namespace

namespace {

// An index facet's value as the sort term rule of the data dictionary makes it, so that
// values that differ only as the rule folds them ("Smith", "SMITH") are one value; unchanged
// when the dictionary has no sort rule or the rule gives no term.
std::string facetTerm(const std::string &value) {
    const DataDictTerm *rule = COMM.data_dict.sort_term;
    ApplDictPool *pool = COMM.current_pool;
    if (rule == nullptr || value.empty()) return value;
    DataBuffer terms{};
    MEM_DataInit(&terms, 0);
    const char *name = pool != nullptr && pool->dd_pool != nullptr ? pool->dd_pool->name : "";
    int n = TRM_Select(name, static_cast<uint32_t>(value.size()), value.data(), "", rule, &terms,
                       'S', 1);
    std::string out = value;
    if (n > 0 && terms.length > 3) {
        // The first entry: its length, its flag, then the term.
        uint32_t entry = static_cast<uint16_t>(MEM_GetHW(terms.data));
        if (entry > 3 && entry <= terms.length)
            out.assign(reinterpret_cast<const char *>(terms.data) + 3, entry - 3);
    }
    MEM_DataFree(&terms);
    size_t end = out.find_last_not_of(' ');
    out.resize(end == std::string::npos ? 0 : end + 1);
    return out.empty() ? value : out;
}

} // namespace

int REQ_C9014(C9014Message &m, char *) {
    long lookup = setting("Lookup");
    if (lookup <= 0) return 0;
    OwnedSet set;
    int rc = set.load(m.set);
    if (rc < 0) return rc;
    uint32_t examined = std::min<uint32_t>(set.count(), static_cast<uint32_t>(lookup));
    ApplDictFile *file = COMM.current_file;
    if (file == nullptr) return kNoFile;

    std::vector<Facet> facets;
    for (const std::string &name : facetNames("Link")) {
        Facet f;
        f.link = true;
        f.name = name;
        f.appl = GEN_ADLink(file->links, name.c_str());
        if (f.appl != nullptr) facets.push_back(f);
    }
    for (const std::string &code : facetNames("Index")) {
        Facet f;
        f.name = code;
        f.sort = FRM_GetSortForm(code.c_str());
        if (f.sort != nullptr && GEN_ADIndex(file->indexes, code.c_str(), ' ') != nullptr)
            facets.push_back(f);
    }

    for (uint32_t i = 0; i < examined; ++i) {
        uint32_t id = static_cast<uint32_t>(set.set.ids.ids[i]);
        Record rec{};
        bool held = false;
        for (Facet &f : facets) {
            if (f.full) continue;
            if (f.link) {
                IdList ids{};
                rc = UTL_GetLinkList(id, f.name.c_str(), f.target, &ids);
                if (rc == 0) {
                    LST_Sort(&ids);
                    for (uint32_t k = 0; ids.ids != nullptr && k < ids.count; ++k)
                        if (ids.ids[k] > 0) f.countId(ids.ids[k]);
                }
                LST_Free(&ids);
                continue;
            }
            if (!held) {
                if (UTL_ReadRecord(id, &rec) != 0) break;
                held = true;
            }
            DataBuffer out{};
            MEM_DataInit(&out, 0);
            int edited = EDT_Record(&out, f.sort->tags, &rec);
            std::string value = facetTerm(text(out)).substr(0, kFacetText);
            MEM_DataFree(&out);
            if (edited >= 0 && !value.empty()) f.countText(value);
        }
        if (held) REC_Free(&rec);
    }

    ApplDictFormat *form = FRM_GetTableForm("DEFAULT-1");
    if (form == nullptr) return 0;
    long present = std::max(setting("Present"), 0L);
    int slot = 0;
    for (Facet &f : facets) {
        if (slot >= C9014_FACETS) break;
        DataBuffer *out = &m.facet[slot++];
        char key[160];
        if (f.link) {
            const char *heading = GTX_Text("Links", f.name.c_str());
            std::string head = heading != nullptr && heading[0] != '\0'
                                   ? heading
                                   : GTX_Text("Files", f.target);
            std::snprintf(key, sizeof key, "%3.3s", f.target);
            keyedLine(out, form, head, key);
        } else {
            std::snprintf(key, sizeof key, "%3.3s", f.name.c_str());
            keyedLine(out, form, GTX_Text("Indexes", f.name.c_str()), key);
        }
        std::stable_sort(f.values.begin(), f.values.end(),
                         [](const FacetValue &a, const FacetValue &b) { return a.count > b.count; });
        long shown = 0;
        for (const FacetValue &v : f.values) {
            if (shown >= present) break;
            char count[32];
            std::snprintf(count, sizeof count, " (%ld)", v.count);
            if (f.link) {
                bool read = false;
                std::string value = linkedText(f, v.id, &read);
                if (!read) continue;
                std::snprintf(key, sizeof key, "%3.3s-%ld", f.target, static_cast<long>(v.id));
                keyedLine(out, form, value + count, key);
            } else {
                std::snprintf(key, sizeof key, "%3.3s:%s", f.name.c_str(), v.text.c_str());
                keyedLine(out, form, v.text + count, key);
            }
            ++shown;
        }
    }
    return 0;
}

int IFC_C9014(int32_t &length, char *record) {
    return CATR_Frame<C9014Message>(
        length, record, IFC_IniC9014,
        [](int32_t &r, char *&c, C9014Message *m) { return IFC_GetC9014(r, c, m, 0); },
        [](int32_t &l, char *&c, C9014Message *m) { return IFC_PutC9014(l, c, m, 0); },
        REQ_C9014);
}

// ---- C9006, holdings of a title ----
//
// The title in display form "ISBD", then its items (of one sublibrary, or one item sequence):
// the full display of the first with DETAIL, else the distinct volumes (A82) and years (A85)
// as lines, the set narrowed by the volume and year filters (each word a quoted term value),
// a serial's expected items (A97 "02") left out unless [Acquisition] OrderedSerials, and a
// page of 10 items sorted by sort key 7 in list form "WEBFORM". A failed filter or sort ends
// the request with its error.
namespace {

constexpr int32_t kItemPage = 10;
constexpr size_t kFilterValue = 20;
const uint16_t kSortKey7[SRT_MAX_KEYS] = {7, 0, 0, 0};

// The distinct values of field tag of the set's items, in the order first met, as lines.
int distinctValues(const ResultSet &set, const char *tag, DataBuffer *out, int32_t *count) {
    ApplDictFormat *form = FRM_GetTableForm("DEFAULT-1");
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < set.ids.count; ++i) {
        Record rec{};
        if (UTL_ReadRecord(static_cast<uint32_t>(set.ids.ids[i]), &rec) != 0) continue;
        char value[kFilterValue + 1] = "";
        bool has = RCS_Get(&rec, tag, value, static_cast<int>(kFilterValue)) == 0;
        REC_Free(&rec);
        std::string v = value;
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
        if (!has || v.empty() || std::find(seen.begin(), seen.end(), v) != seen.end()) continue;
        seen.push_back(v);
    }
    *count = 0;
    MEM_DataClear(out);
    if (form != nullptr) {
        for (const std::string &v : seen) {
            DataBuffer value{};
            MEM_DataMove(&value, static_cast<uint32_t>(v.size()), v.data());
            const DataBuffer *values[] = {&value};
            int rc = WIN_Line(out, form, WIN_KIND_DATA, 1, values, nullptr);
            MEM_DataFree(&value);
            if (rc != 0) return rc;
            ++*count;
        }
    }
    // The list ends with one NUL byte.
    char nul = '\0';
    if (MEM_DataMove(out, 1, &nul) != 0) return kNoMemory;
    return 0;
}

bool orderedSerials() {
    const char *v = PAR_GetString(COMM.config_set, "Acquisition", "OrderedSerials");
    return v != nullptr && (v[0] == 'Y' || v[0] == 'y');
}

// Takes the expected items (A97 "02") out of the set.
void dropExpected(ResultSet &set) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < set.ids.count; ++i) {
        Record rec{};
        char status[3] = "";
        if (UTL_ReadRecord(static_cast<uint32_t>(set.ids.ids[i]), &rec) == 0) {
            RCS_Get(&rec, "A97", status, 2);
            REC_Free(&rec);
        }
        if (std::strncmp(status, "02", 2) != 0) set.ids.ids[kept++] = set.ids.ids[i];
    }
    set.ids.count = kept;
}

} // namespace

int REQ_C9006(C9006Message &m, char *) {
    PageLinks links;
    HOLD_InitRec();
    int lines = 0;
    int rc = FRM_Record(static_cast<uint32_t>(m.doc_number), "ISBD", &m.isbd, &lines);
    if (rc < 0) return rc;
    m.isbd_lines = lines;
    if ((rc = UTL_SetFile("ITEMS")) != 0) return rc;
    ApplDictFile *items = COMM.current_file;
    OwnedSet set;
    if (SET_Init(&set.set, COMM.current_pool->dd_pool->name, items->dd_file->number, 0) != 0)
        return kNoMemory;
    if (m.sublibrary[0] != '\0')
        rc = ACC_GetSub(items, "BIBLS", static_cast<uint32_t>(m.doc_number), m.sublibrary, &set.set.ids);
    else
        rc = ACC_GetIdn(items, "BIBLS", static_cast<uint32_t>(m.doc_number), m.item_sequence,
                        &set.set.ids);
    if (rc < 0) return rc;
    int serial = 0;
    HOLD_CheckSerialItem(m.doc_number, m.item_sequence, &serial);
    COMM.current_file = items;
    m.is_serial = serial;

    if (std::strncmp(m.header.action, "DETAIL", 6) == 0) {
        if (set.count() == 0) return 0;
        rc = FRM_Record(static_cast<uint32_t>(set.set.ids.ids[0]), "WEBFORM", &m.dsp, &lines);
        m.total_no_lines = m.no_lines = lines;
        return rc;
    }
    if (set.count() > 1) {
        if ((rc = distinctValues(set.set, "A82", &m.filter1_values, &m.filter1_count)) != 0) return rc;
        if ((rc = distinctValues(set.set, "A85", &m.filter2_values, &m.filter2_count)) != 0) return rc;
    }
    if (m.filter1[0] != '\0' && (rc = UTL_Filter(m.filter1, "A82", &set.set)) != 0) return rc;
    if (m.filter2[0] != '\0' && (rc = UTL_Filter(m.filter2, "A85", &set.set)) != 0) return rc;
    COMM.current_file = items;
    if (serial != 0 && !orderedSerials()) dropExpected(set.set);
    m.total_no_lines = static_cast<int32_t>(set.count());
    m.no_lines = std::min(m.total_no_lines, kItemPage);
    if (m.start == 0) m.start = 1;
    char direction = std::strncmp(m.header.action, "LISTDESC", 8) == 0 ? 'D' : 'A';
    if ((rc = SRT_Set(&set.set, kSortKey7, direction)) != 0) return rc;
    COMM.current_file = items;
    int page = m.no_lines;
    // Each line's supplement begins with the item's sequence under its title (6 digits), which
    // the detail request and the hold request name the item by.
    rc = FRM_List(&set.set, "WEBFORM", m.start, &m.dsp, &page, 'S');
    m.no_lines = page;
    return rc;
}

int IFC_C9006(int32_t &length, char *record) {
    return CATR_Frame<C9006Message>(
        length, record, IFC_IniC9006,
        [](int32_t &r, char *&c, C9006Message *m) { return IFC_GetC9006(r, c, m, 0); },
        [](int32_t &l, char *&c, C9006Message *m) { return IFC_PutC9006(l, c, m, 0); },
        REQ_C9006);
}
