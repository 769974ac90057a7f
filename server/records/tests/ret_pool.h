// A generated library on the demo dictionaries for the retrieval tests and the benchmark:
// bibliographic records, holdings, items and holds with their index lists (written here
// through the storage engine, one list entry per index term of every source value) and their
// link lists, and a plain model of the same records against which answers are checked.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/trl.h"
#include "server/records/record_links.h"
#include "server/records/query_parser.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/retrieval.h"
#include "server/records/stop_words.h"
#include "server/records/index_terms.h"

namespace retpool {

inline std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline std::string id9(int id) {
    char t[16];
    std::snprintf(t, sizeof t, "%09d", id);
    return t;
}

struct Bib {
    int id;
    std::vector<std::string> words; // folded, in title order, stop words included
    std::string title;              // folded heading
    std::string author, coauthor, subject;
    int year;
    int host; // 0 = none
    std::string volume;
};
struct Hol {
    int id, bib;
    std::string sub, call;
};
struct Item {
    int id, bib, hol;
    std::string sub, enu, bar;
};
struct Hold {
    int id, bib, seq;
};

const std::vector<std::string> kWords = {"rock",   "roll",  "river",  "road",   "stone", "storm",
                                         "ocean",  "mock",  "docks",  "shock",  "light", "night",
                                         "garden", "house", "winter", "summer", "king",  "queen",
                                         "the",    "of",    "a"};
const std::vector<std::string> kStop = {"THE", "OF", "A"};
const std::vector<std::string> kNames = {"Smith", "Jones",  "Brown",  "Rock",   "Miller",
                                         "Stone", "Simson", "Carson", "Dawson", "Smalley"};
const std::vector<std::string> kSubjects = {"Rock music", "Geology", "Stone",
                                            "Rivers",     "Rock",    "Oceans"};
const std::vector<std::string> kSublibs = {"MAIN", "WEST", "EAST"};

inline bool isStop(const std::string &w) {
    return std::find(kStop.begin(), kStop.end(), w) != kStop.end();
}

// The demo dictionaries with a word-splitting table on the title-word rule, a family index
// and the linked indexes of every kind added to the application files, and an empty pool.
class Library {
public:
    std::vector<Bib> bibs;
    std::vector<Hol> hols;
    std::vector<Item> items;
    std::vector<Hold> holds;
    std::vector<int> bibIds; // every id issued for the bibliographic file
    DataDictPool *pool = nullptr;
    std::string dir;

    // Loads everything; returns an empty text or what failed.
    std::string open(const char *name, const std::string &root) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return "getcwd";
        if (chdir((root + "/demo/dict").c_str()) != 0) return "chdir";
        const char *dd[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
        const char *ad[] = {"appl.ad", "appl_form.ad", nullptr};
        GEN_TestMode(1);
        int a = GEN_DDOpen(dd, &COMM.data_dict);
        int b = a == 0 ? GEN_ADOpen(ad, &COMM.data_dict, &COMM.appl_dict) : -1;
        GEN_TestMode(0);
        if (chdir(cwd) != 0) return "chdir back";
        if (a != 0 || b != 0) return "dictionaries " + std::to_string(a) + " " + std::to_string(b);
        CTX_LimitDefaults(&COMM);
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        if (!COMM.current_pool || !COMM.current_pool->dd_pool) return "pool L";
        // The record layer's tests run without the script library: no declared scripts.
        COMM.current_pool->scripts = nullptr;
        pool = COMM.current_pool->dd_pool;

        std::string trl = root + "/server/records/tests/data/ret_words.trl";
        if (TRL_Open("RETWORDS", trl.c_str()) != 0) return "table";
        words_ = DataDictTransl{};
        std::strcpy(words_.name, "RETWORDS");
        words_.state = 1;
        words_.kind = DD_TRANSL_ANY;
        GEN_DDTerm(COMM.data_dict.terms, 1)->translation = &words_;

        addIndexes();

        char t[] = "/tmp/records_ret_XXXXXX";
        if (!mkdtemp(t)) return "mkdtemp";
        dir = t;
        std::string path = dir + "/" + name;
        std::strncpy(pool->name, name, sizeof pool->name - 1);
        if (DBM_InitPool(name, path.c_str()) != 0) return "init pool";
        if (DBM_OpenPool(name, path.c_str(), 'U', 'W') != 0) return "open pool";
        if (POOL_Init(pool) != 0) return "pool files";
        for (const std::string &w : kStop)
            if (STP_Load(pool->name, 95, 1, w.c_str(), 0, "") != 0) return "stop words";
        return "";
    }

    void close() {
        DBM_CloseAll();
        COMM.current_pool = nullptr;
        GEN_ADClose(&COMM.appl_dict);
        GEN_DDClose(&COMM.data_dict);
        TRL_Close("RETWORDS");
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }

    ApplDictFile *appl(const char *name) { return GEN_ADFile(COMM.current_pool->files, name); }
    DataDictFile *file(int n) { return GEN_DDFile(pool->files, static_cast<uint16_t>(n)); }

    // Generates nBib bibliographic records with their holdings, items and holds. Every 97th
    // bibliographic id is issued but never stored.
    std::string generate(int nBib, unsigned seed, bool withIndexes = true) {
        std::mt19937 rng(seed);
        auto pick = [&](const std::vector<std::string> &v) { return v[rng() % v.size()]; };
        for (int n = 1; n <= nBib; ++n) {
            int32_t id = 0;
            if (DBM_NewId(pool->name, 1, &id) != 0) return "new id";
            bibIds.push_back(id);
            if (id % 97 == 0) continue;
            Bib b{id, {}, "", "", "", "", 0, 0, ""};
            int nw = 1 + static_cast<int>(rng() % 5);
            std::string title;
            for (int w = 0; w < nw; ++w) {
                std::string word = pick(kWords);
                if (rng() % 3 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
                title += (w ? " " : "") + word;
                b.words.push_back(upper(word));
            }
            b.title = upper(title);
            b.author = pick(kNames);
            if (rng() % 3 == 0) b.coauthor = pick(kNames);
            if (rng() % 2 == 0) b.subject = pick(kSubjects);
            b.year = 1950 + static_cast<int>(rng() % 71);
            if (id > 10 && rng() % 10 == 0) {
                b.host = bibs[rng() % bibs.size()].id;
                b.volume = "Bd. " + std::to_string(1 + rng() % 4);
            }
            std::vector<std::pair<const char *, std::string>> v = {
                {"245$a", title}, {"100$a", b.author}, {"264$c", std::to_string(b.year)}};
            if (!b.coauthor.empty()) v.push_back({"700$a", b.coauthor});
            if (!b.subject.empty()) v.push_back({"650$a", b.subject});
            if (b.host) {
                v.push_back({"773$w", id9(b.host)});
                v.push_back({"773$g", b.volume});
            }
            std::string rc = store(1, id, v, withIndexes);
            if (!rc.empty()) return rc;
            b.title = fold(b.title);
            b.author = upper(b.author);
            b.coauthor = upper(b.coauthor);
            b.subject = upper(b.subject);
            bibs.push_back(b);

            int nh = static_cast<int>(rng() % 3);
            for (int h = 0; h < nh; ++h) {
                int32_t hid = 0;
                DBM_NewId(pool->name, 2, &hid);
                Hol hol{hid, id, pick(kSublibs), "QA " + std::to_string(rng() % 200)};
                rc = store(2, hid, {{"004", id9(id)}, {"852$b", hol.sub}, {"852$h", hol.call}},
                           withIndexes);
                if (!rc.empty()) return rc;
                hols.push_back(hol);
                int ni = static_cast<int>(rng() % 3);
                for (int i = 0; i < ni; ++i) {
                    int32_t iid = 0;
                    DBM_NewId(pool->name, 3, &iid);
                    char bar[16];
                    std::snprintf(bar, sizeof bar, "B%06d", iid);
                    Item it{iid, id, hid, hol.sub, "Bd. " + std::to_string(1 + rng() % 3), bar};
                    rc = store(3, iid,
                               {{"BAR", it.bar},
                                {"BIB", id9(id)},
                                {"HOL", id9(hid)},
                                {"SUB", it.sub},
                                {"ENU", it.enu}},
                               withIndexes);
                    if (!rc.empty()) return rc;
                    items.push_back(it);
                }
            }
            if (rng() % 4 == 0) {
                int32_t kid = 0;
                DBM_NewId(pool->name, 6, &kid);
                Hold hd{kid, id, 1 + static_cast<int>(rng() % 50)};
                rc =
                    store(6, kid, {{"BIB$L", id9(id)}, {"SEQ", std::to_string(hd.seq)}}, withIndexes);
                if (!rc.empty()) return rc;
                holds.push_back(hd);
            }
        }
        return "";
    }

    // The title words as the title-word rule indexes them: stop words go unless all are.
    static std::vector<std::string> indexed(const Bib &b) {
        std::vector<std::string> out;
        for (const std::string &w : b.words)
            if (!isStop(w)) out.push_back(w);
        return out.empty() ? b.words : out;
    }

    // Runs a query on the application file; the ids in *out (descending).
    int query(const char *fileName, const std::string &text, std::vector<int32_t> *out,
              bool phrase = false, std::string *rebuilt = nullptr) {
        out->clear();
        std::vector<QueryNode> nodes(COMM.max_aspects);
        std::vector<QueryTerm> terms(COMM.max_aspects);
        std::vector<int32_t> sets(COMM.max_aspects);
        int rc = NRM_Request('R', text.c_str(), nodes.data(), terms.data(), sets.data());
        if (rc != 0) return rc;
        IdList result{};
        char q[RET_QUERY_TEXT + 1];
        rc = phrase ? RET_ExecPhr(COMM.current_pool, appl(fileName), nodes.data(), &result, q)
                    : RET_Execute(COMM.current_pool, appl(fileName), nodes.data(), &result, q);
        out->assign(result.ids, result.ids + result.count);
        LST_Free(&result);
        if (rebuilt) *rebuilt = q;
        return rc;
    }

    // Appends a search code to an application file (kept until the library closes), or takes
    // over the one of that code.
    ApplDictIndex *add(const char *file, const char *code) {
        ApplDictFile *f = appl(file);
        // An index the dictionary has already is taken over, so that the search meets this one.
        for (ApplDictIndex *i = f->indexes; i != nullptr; i = i->next) {
            if (i->name == nullptr || std::strcmp(i->name, code) != 0) continue;
            ApplDictIndex *next = i->next;
            char *name = i->name, *longName = i->long_name; // the dictionary's own texts
            *i = ApplDictIndex{};
            i->name = name;
            i->long_name = longName;
            i->find = true;
            i->link_file = f->dd_file->number;
            i->next = next;
            return i;
        }
        added_.emplace_back();
        ApplDictIndex *e = &added_.back();
        *e = ApplDictIndex{};
        e->name = const_cast<char *>(code);
        e->long_name = e->name;
        e->find = true;
        e->link_file = f->dd_file->number;
        ApplDictIndex **last = &f->indexes;
        while (*last)
            last = &(*last)->next;
        *last = e;
        return e;
    }

    // Stores a record of file n under id with its index and link lists.
    std::string store(int n, int32_t id, const std::vector<std::pair<const char *, std::string>> &v,
                      bool withIndexes) {
        Record ext{}, rec{};
        REC_Init(&ext, 4000, REC_EXTERNAL);
        ext.id = static_cast<uint32_t>(id);
        // Subfields of one tag go into one field: the first adds it, the others join it.
        std::vector<std::string> tags;
        for (auto &[ref, value] : v) {
            std::string tag = std::string(ref).substr(0, std::strcspn(ref, "$"));
            bool again = std::find(tags.begin(), tags.end(), tag) != tags.end();
            tags.push_back(tag);
            int r = again ? RCS_Put(&ext, ref, value.c_str()) : RCS_Add(&ext, ref, value.c_str());
            if (r != 0) return std::string("field ") + ref;
        }
        REC_Init(&rec, REC_MaxRecLen(), REC_INTERNAL);
        int rc = REC_ExtToInt(file(n), &ext, &rec);
        REC_Free(&ext);
        if (rc != 0) return "convert " + std::to_string(rc);
        rec.id = static_cast<uint32_t>(id);
        REC_PutHead(&rec);
        uint8_t key[4];
        MEM_PutFW(key, id);
        DbmDatum k{4, key}, d{rec.length, rec.buffer};
        rc = DBM_Insert(pool->name, n, &k, &d);
        if (rc == 0) rc = LNK_Record(pool, file(n), &rec, 'I');
        if (rc == 0 && withIndexes) rc = writeIndexes(file(n), &rec);
        REC_Free(&rec);
        return rc == 0 ? "" : "store " + std::to_string(rc);
    }

private:
    DataDictTransl words_{};
    std::deque<ApplDictIndex> added_;

    // Runs of blanks become one, as the heading rule keeps them.
    static std::string fold(const std::string &s) {
        std::string out;
        for (char c : s)
            if (!(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    }

    void addIndexes() {
        // A family of names and subjects.
        add("BIB", "FAX")->kind_f = true;
        ApplDictIndex *m1 = add("BIB", "FA1");
        m1->fam = const_cast<char *>("FAX");
        m1->dd_index = GEN_DDIndex(appl("BIB")->dd_file->indexes, 4);
        ApplDictIndex *m2 = add("BIB", "FA2");
        m2->fam = const_cast<char *>("FAX");
        m2->dd_index = GEN_DDIndex(appl("BIB")->dd_file->indexes, 7);
        // Kind 0: titles of the items with a barcode (link 1 of the item file).
        ApplDictIndex *k0 = add("BIB", "IBA");
        k0->link_file = 3;
        k0->link_no = 1;
        k0->link_text = const_cast<char *>("BAR");
        // Kind 1: items of the holdings with a call number (item link 2, plain list).
        ApplDictIndex *k1 = add("ITM", "HCA");
        k1->link_no = 2;
        k1->link_text = const_cast<char *>("CAL");
        // Kind 5: items by the id-list index of their title (item index 2).
        ApplDictIndex *k5 = add("ITM", "BTN");
        k5->link_no = 1;
        k5->link_text = const_cast<char *>("WTI");
        k5->dd_index = GEN_DDIndex(appl("ITM")->dd_file->indexes, 2);
        // Kind 4: holdings of titles, by sublibrary (holdings link 1).
        ApplDictIndex *k4 = add("HOL", "BTI");
        k4->link_no = 1;
        k4->link_text = const_cast<char *>("WTI");
        // Kind 3: holds of titles, in sequence (holds link 1).
        ApplDictIndex *k3 = add("HLD", "BTI");
        k3->link_no = 1;
        k3->link_text = const_cast<char *>("WTI");
    }

    // One list entry under prefix and term for every index term of every source value.
    int writeIndexes(DataDictFile *f, Record *rec) {
        DataBuffer terms{};
        MEM_DataInit(&terms, 4096);
        int rc = 0;
        for (DataDictIndex *x = f->indexes; x && rc == 0; x = x->next) {
            const DataDictTag *tag =
                x->source.subfield_entry ? x->source.subfield_entry : x->source.tag_entry;
            if (!tag || !x->term_rule || !x->list_file) continue;
            uint8_t fill = x->term_rule->fill ? x->term_rule->fill : ' ';
            size_t p = x->prefix ? std::strlen(x->prefix) : 0;
            FieldDesc fld, sub;
            FLD_Init(&fld);
            FLD_Init(&sub);
            while (rc == 0 && REC_GetSource(rec, &fld, &sub, &x->source) == 0) {
                const FieldDesc &val = x->source.subfield_entry ? sub : fld;
                int c = TRM_Select(pool->name, val.length, reinterpret_cast<const char *>(val.data),
                                   fld.indicators, x->term_rule, &terms, 'U', tag->type);
                if (c < 0) {
                    rc = c;
                    break;
                }
                for (uint32_t at = 0; at + 3 <= terms.length;) {
                    uint32_t len = static_cast<uint16_t>(MEM_GetHW(terms.data + at));
                    if (terms.data[at + 2] == TRM_FLAG_PLAIN) {
                        uint8_t key[256];
                        std::memset(key, fill, sizeof key);
                        if (p) std::memcpy(key, x->prefix, p);
                        std::memcpy(key + p, terms.data + at + 3, std::min<size_t>(len - 3, 250));
                        uint8_t idb[4];
                        MEM_PutFW(idb, static_cast<int32_t>(rec->id));
                        DbmDatum k{x->list_file->index_len, key}, d{4, idb};
                        rc = DBM_ListIns(pool->name, x->list_file->number, &k, &d);
                        if (rc != 0) break;
                    }
                    at += len;
                }
            }
        }
        MEM_DataFree(&terms);
        return rc;
    }
};

} // namespace retpool
