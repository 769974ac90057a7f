// The catalogue search and result-set requests over the wire: the real Server on a demo pool,
// asked by the demo cataloguer with requests packed and replies read by the request codecs.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/catrec.h"
#include "server/codecs/gen/search.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/requests/cataloguing/tests/cat_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using catwire::entry;
using catwire::entryCount;
using catwire::num;
using catwire::pad;
using catwire::readFile;

DemoRuntime *demo = nullptr;

std::string text(const DataBuffer &b) {
    return b.data != nullptr ? std::string(b.data, b.length) : std::string();
}

// An ISBN-13 of the prefix 978 and nine digits from n, with its check digit.
std::string isbn13(long n) {
    std::string digits = "978" + num(n % 1000000000L, 9);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[static_cast<size_t>(i)] - '0') * (i % 2 == 0 ? 1 : 3);
    return digits + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The lines of a list or display text: each begins with four digits that give the distance
// to the next line.
std::vector<std::string> lines(const std::string &t) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at + 4 <= t.size()) {
        size_t n = std::strtoul(t.substr(at, 4).c_str(), nullptr, 10);
        if (n < 4 || at + n > t.size()) break;
        out.push_back(t.substr(at, n));
        at += n;
    }
    return out;
}

// A message structure whose data areas and lists are released with it: a codec's write
// releases what it wrote, so the structure is written once more into a scratch buffer.
template <class M> struct Owned {
    Owned() = default;
    Owned(Owned &&) = default;
    std::unique_ptr<M> p;
    void (*release)(M *) = nullptr;
    ~Owned() {
        if (p && release) release(p.get());
    }
    M *operator->() const { return p.get(); }
    M &operator*() const { return *p; }
    M *get() const { return p.get(); }
};

template <class M, class Put> void releaseWith(M *m, Put put) {
    std::vector<char> scratch(400000);
    char *cursor = scratch.data();
    int32_t length = 0;
    put(length, cursor, m);
}

class Search : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_srch_"));
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        std::string config = demo->config();
        size_t limits = config.find("(Limits)\n");
        ASSERT_NE(limits, std::string::npos);
        config.insert(limits + 9, "MaxPrintList      = 50\n");
        ASSERT_TRUE(demo->writeConfig(config));
        startSpellingService();
        startCoverService();
    }
    static void TearDownTestSuite() {
        for (const char *name : {"/spell.pid", "/cover.pid"}) {
            std::string pid = readFile(demo->dir() + name);
            if (std::atol(pid.c_str()) > 0)
                WIRE_Run("kill " + std::to_string(std::atol(pid.c_str())));
        }
        demo->remove();
        delete demo;
        demo = nullptr;
    }

    // The spelling service: a small HTTP server on loopback that logs each request line and
    // body and answers two suggestions; the Server is configured to ask it by GET.
    static void startSpellingService() {
        spellPort = WIRE_FreePort();
        std::string script = demo->dir() + "/spell.py";
        std::ofstream(script) << R"(import http.server, sys
log = sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, body):
        with open(log, "a") as f:
            f.write(self.command + " " + self.path + " " + body + "\n")
        reply = b"<suggestions><suggestion>harbour</suggestion><suggestion>harbours</suggestion></suggestions>"
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def do_GET(self):
        self.answer("")
    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        self.answer(self.rfile.read(n).decode())
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
)";
        ASSERT_EQ(WIRE_Run("python3 '" + script + "' " + std::to_string(spellPort) + " '" +
                           demo->dir() + "/spell.log' > /dev/null 2>&1 & echo $! > '" +
                           demo->dir() + "/spell.pid'"),
                  0);
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Spell)\nSuggestionURL = http://127.0.0.1:" +
                                      std::to_string(spellPort) +
                                      "/spell?%s\nParams = text=%s&lang=en\nWait = 5\n"));
        WireClient probe; // waits until the service listens
        ASSERT_TRUE(probe.open(spellPort));
    }
    static int spellPort;

    // The cover service: a small HTTP server on loopback with a cover of the size that
    // covers.txt gives for a key ("key size" lines, read at each request) and 404 for any
    // other; it logs each request line. The demo's [Covers] settings are kept, the address
    // points here.
    static void startCoverService() {
        coverPort = WIRE_FreePort();
        std::string script = demo->dir() + "/cover.py";
        std::ofstream(script) << R"(import http.server, sys
sizes, log = sys.argv[2], sys.argv[3]
class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, body):
        with open(log, "a") as f:
            f.write(self.command + " " + self.path + "\n")
        key = self.path.rsplit("/", 1)[-1].split(".")[0]
        known = dict(line.split() for line in open(sizes) if line.strip())
        if key not in known:
            self.send_error(404)
            return
        n = int(known[key])
        self.send_response(200)
        self.send_header("Content-Type", "image/jpeg")
        self.send_header("Content-Length", str(n))
        self.end_headers()
        if body:
            self.wfile.write(b"x" * n)
    def do_GET(self):
        self.answer(True)
    def do_HEAD(self):
        self.answer(False)
    def log_message(self, *args):
        pass
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
)";
        std::ofstream(demo->dir() + "/covers.txt") << "";
        ASSERT_EQ(WIRE_Run("python3 '" + script + "' " + std::to_string(coverPort) + " '" +
                           demo->dir() + "/covers.txt' '" + demo->dir() +
                           "/cover.log' > /dev/null 2>&1 & echo $! > '" + demo->dir() +
                           "/cover.pid'"),
                  0);
        std::string config = demo->config();
        std::string key = "SourceURL         =\n";
        size_t at = config.find(key);
        ASSERT_NE(at, std::string::npos) << "the demo's [Covers] section";
        config.replace(at, key.size(), "SourceURL         = http://127.0.0.1:" +
                                           std::to_string(coverPort) + "/covers/%s.jpg\n");
        ASSERT_TRUE(demo->writeConfig(config));
        WireClient probe;
        ASSERT_TRUE(probe.open(coverPort));
    }
    static int coverPort;

protected:
    void SetUp() override {
        if (demo->server.pid() < 0) ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        ASSERT_TRUE(client_.open(demo->port));
    }

    static WireLogin cataloguer() {
        WireLogin l;
        l.user = "CATALOGUER";
        l.password = "DEMO-CAT";
        return l;
    }

    // Packs m as a front end does, sends it under code and action, and reads the reply back
    // into m; the reply's message number.
    template <class M, class Put, class Get, class Ini>
    int exchange(const char *code, const std::string &action, M &m, Put put, Get get, Ini ini,
                 const std::string &message = "", std::string *record = nullptr) {
        std::string packed = WIRE_Pack(m, put);
        std::string request = WIRE_Header(as_, code, action, message) + packed.substr(IFC_HDR_LEN);
        // The codec leaves the set-number slots of a front end's C1011 zero: written here.
        if (std::strcmp(code, "C1011") == 0)
            for (size_t i = 0; i < setSlots_.size() && i < 150; ++i)
                request.replace(IFC_HDR_LEN + 95 + 6 * i, 6, num(setSlots_[i], 6));
        WireReply r;
        EXPECT_TRUE(client_.call(as_, request, r)) << code;
        std::string back = r.record();
        if (record != nullptr) *record = back;
        ini(&m);
        int32_t left = static_cast<int32_t>(back.size());
        char *cursor = back.data();
        if (left >= IFC_HDR_LEN) get(left, cursor, &m);
        lastText_ = r.header.error_text;
        return r.header.error_control_id;
    }

#define KV_EXCHANGE(CODE)                                                                         \
    int call(const std::string &action, CODE##Message &m, const std::string &message = "",       \
             std::string *record = nullptr) {                                                     \
        return exchange(                                                                          \
            #CODE, action, m,                                                                     \
            [](int32_t &l, char *&c, CODE##Message *x) { return IFC_Put##CODE(l, c, x, 1); },     \
            [](int32_t &l, char *&c, CODE##Message *x) { return IFC_Get##CODE(l, c, x, 1); },     \
            IFC_Ini##CODE, message, record);                                                      \
    }                                                                                             \
    static void releaseOf(CODE##Message *x) {                                                     \
        releaseWith(x, [](int32_t &l, char *&c, CODE##Message *y) { return IFC_Put##CODE(l, c, y, 1); }); \
    }
#define KV_EXCHANGE_NOFLAG(CODE)                                                                  \
    int call(const std::string &action, CODE##Message &m, const std::string &message = "",       \
             std::string *record = nullptr) {                                                     \
        return exchange(                                                                          \
            #CODE, action, m,                                                                     \
            [](int32_t &l, char *&c, CODE##Message *x) { return IFC_Put##CODE(l, c, x); },        \
            [](int32_t &l, char *&c, CODE##Message *x) { return IFC_Get##CODE(l, c, x); },        \
            IFC_Ini##CODE, message, record);                                                      \
    }                                                                                             \
    static void releaseOf(CODE##Message *x) {                                                     \
        releaseWith(x, [](int32_t &l, char *&c, CODE##Message *y) { return IFC_Put##CODE(l, c, y); }); \
    }
    KV_EXCHANGE(C1001)
    KV_EXCHANGE_NOFLAG(C1002)
    KV_EXCHANGE_NOFLAG(C1004)
    KV_EXCHANGE(C1005)
    KV_EXCHANGE(C1009)
    KV_EXCHANGE(C1010)
    KV_EXCHANGE(C1011)
    KV_EXCHANGE(C1012)
    KV_EXCHANGE(C1013)
    KV_EXCHANGE_NOFLAG(C1016)
    KV_EXCHANGE(C1018)
    KV_EXCHANGE(C1019)
    KV_EXCHANGE(C1020)
    KV_EXCHANGE(C1021)
    KV_EXCHANGE_NOFLAG(C1022)
    KV_EXCHANGE(C1030)
    KV_EXCHANGE(C0202)

    template <class M> static Owned<M> fresh(void (*ini)(M *)) {
        Owned<M> m;
        m.p.reset(new M{});
        m.release = &releaseOf;
        ini(m.get());
        return m;
    }

    struct Found {
        int error = 0;
        long set = 0;
        long count = 0;
        std::string queryLong, base, query;
    };
    // C1011 with the action, query, set-number list and adjacency flag.
    Found find(const std::string &query, const std::vector<long> &sets = {},
               const std::string &action = "", long setNumber = 0, const char *adjacent = "N") {
        auto m = fresh(IFC_IniC1011);
        std::snprintf(m->query, sizeof m->query, "%s", query.c_str());
        std::snprintf(m->adjacent, sizeof m->adjacent, "%s", adjacent);
        m->set_number = static_cast<int32_t>(setNumber);
        setSlots_ = sets;
        Found f;
        f.error = call(action, *m);
        setSlots_.clear();
        f.set = m->set_number;
        f.count = m->no_results;
        f.queryLong = m->query_long;
        f.base = m->base;
        f.query = m->query;
        return f;
    }

    // C0203 with the flat text; the record number stored (0 when the update failed). Its
    // codec does not read replies, so the reply is read by its offsets.
    long store(const std::string &action, long number, const std::string &flat) {
        std::string body = pad("", 20) + std::string(162, '0') + std::string(2000, ' ') +
                           std::string(720, '0') + num(0, 6) + std::string(406, ' ') +
                           num(number, 9) + num(entryCount(flat), 4) +
                           num(static_cast<long>(flat.size()), 6) + flat;
        WireReply r;
        EXPECT_TRUE(client_.call(cataloguer(), WIRE_Header(cataloguer(), "C0203", action) + body, r));
        std::string rb = r.record().size() > IFC_HDR_LEN ? r.record().substr(IFC_HDR_LEN) : "";
        EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
        if (rb.size() < 3333) return 0;
        EXPECT_EQ(rb.substr(20, 2), "00") << rb.substr(20, 20);
        return rb.substr(20, 2) == "00" ? std::stol(rb.substr(3314, 9)) : 0;
    }

    // A new bibliographic record of the title, author and ISBN and n further notes.
    long newTitle(const std::string &title, const std::string &author, const std::string &isbn,
                  int notes = 0, const std::string &extra = "") {
        std::string flat = entry("LDR", "", "00000nam a2200000 a 4500") +
                           entry("008", "", "240101s2024    xx            000 0 eng d");
        if (!isbn.empty()) flat += entry("020", "", "$$a" + isbn);
        flat += entry("100", "1 ", "$$a" + author) + entry("245", "10", "$$a" + title) +
                entry("264", " 1", "$$aOslo$$bKorvella Press$$c2024");
        for (int i = 0; i < notes; ++i)
            flat += entry("500", "", "$$aNote number " + std::to_string(i + 1));
        flat += extra;
        return store("UPDATE", 0, flat);
    }

    // A stored set of the given record numbers (C1010 CREATE-SET); its number.
    long makeSet(const std::vector<long> &ids, const char *base = "L-BIB") {
        auto m = fresh(IFC_IniC1010);
        std::snprintf(m->base, sizeof m->base, "%s", base);
        m->number_of_docs = static_cast<int32_t>(ids.size());
        LST_Alloc(&m->doc_numbers, static_cast<uint32_t>(ids.size() + 1));
        for (long id : ids)
            LST_Put(&m->doc_numbers, static_cast<int32_t>(id));
        EXPECT_EQ(call("CREATE-SET", *m), 0) << lastText_;
        return m->set_number;
    }

    std::vector<long> idsOf(long set, int *error = nullptr) {
        auto m = fresh(IFC_IniC1010);
        m->set_number = static_cast<int32_t>(set);
        int e = call("", *m);
        if (error != nullptr) *error = e;
        std::vector<long> out;
        for (uint32_t i = 0; m->doc_numbers.ids != nullptr && i < m->doc_numbers.count; ++i)
            out.push_back(m->doc_numbers.ids[i]);
        LST_Free(&m->doc_numbers);
        return out;
    }

    WireClient client_;
    WireLogin as_ = cataloguer(); // the login of exchange()
    std::string lastText_;
    std::vector<long> setSlots_;
};

// A record as a new user would meet it: stored by C0203, found by a title word, by its author
// and by its ISBN, alone and ANDed, listed by C1005 and shown by C1001; once deleted it is no
// longer found.
int Search::spellPort = 0;
int Search::coverPort = 0;

// SPELLING asks the service with the request that the [Spell] settings build and answers its
// suggestions as the style sheet "strip" leaves them.
TEST_F(Search, SpellingSuggestions) {
    Found f = find("harbuor quil", {}, "SPELLING");
    EXPECT_EQ(f.error, 0) << lastText_;
    EXPECT_EQ(f.queryLong, "harbour harbours");
    EXPECT_EQ(readFile(demo->dir() + "/spell.log"), "GET /spell?text=harbuor%20quil&lang=en \n");
}

TEST_F(Search, StoredRecordIsFoundListedShownAndGoneAfterDeletion) {
    std::string isbn = isbn13(451290017);
    long id = newTitle("Quillfeather harbours of the north", "Brandvold, Ottilie", isbn);
    ASSERT_GT(id, 0);
    struct Row {
        const char *query;
        long count;
    } rows[] = {
        {"WTI=quillfeather", 1},
        {"AUT=\"Brandvold, Ottilie\"", 1},
        {"ISB=", 1},
        {"WTI=quillfeather AND AUT=\"Brandvold, Ottilie\"", 1},
        {"WTI=quillfeather AND ISB=", 1},
        {"WTI=harbours AND AUT=\"Brandvold, Ottilie\" AND ISB=", 1},
        {"WTI=quillfeather AND AUT=nobodyatall", 0},
    };
    for (const Row &r : rows) {
        std::string q = r.query;
        size_t at = q.find("ISB=");
        if (at != std::string::npos) q.insert(at + 4, isbn);
        SCOPED_TRACE(q);
        Found f = find(q);
        ASSERT_EQ(f.error, 0) << lastText_;
        EXPECT_EQ(f.count, r.count);
        EXPECT_EQ(f.base, "L-BIB");
        EXPECT_GT(f.set, 0);
        if (r.count == 1) EXPECT_EQ(idsOf(f.set), std::vector<long>{id});
    }

    // Listed: the brief list of the set holds the heading and the record's line.
    Found f = find("WTI=quillfeather AND AUT=\"Brandvold, Ottilie\"");
    auto list = fresh(IFC_IniC1005);
    list->set_number = static_cast<int32_t>(f.set);
    ASSERT_EQ(call("SET", *list), 0) << lastText_;
    std::vector<std::string> listed = lines(text(list->reply));
    ASSERT_EQ(listed.size(), 2u) << text(list->reply);
    EXPECT_NE(listed[1].find("Quillfeather harbours"), std::string::npos) << listed[1];
    EXPECT_EQ(std::string(list->set_base), "L-BIB");
    EXPECT_EQ(list->total_no_lines, 1);

    // Shown in full.
    auto full = fresh(IFC_IniC1001);
    full->doc_number = static_cast<int32_t>(id);
    std::snprintf(full->format_number, sizeof full->format_number, "001");
    ASSERT_EQ(call("", *full), 0) << lastText_;
    EXPECT_NE(text(full->fulldsp).find("Brandvold, Ottilie"), std::string::npos) << text(full->fulldsp);

    // Deleted: found no more.
    std::string flat;
    {
        auto open = fresh(IFC_IniC0202);
        open->doc_number = static_cast<int32_t>(id);
        ASSERT_EQ(call("", *open), 0);
        flat = text(open->record.doc_data);
    }
    ASSERT_FALSE(flat.empty());
    store("REPLACE", id, flat + entry("DEL", "", "$$aY"));
    for (const char *q : {"WTI=quillfeather", "AUT=\"Brandvold, Ottilie\""}) {
        Found gone = find(q);
        EXPECT_EQ(gone.error, 0);
        EXPECT_EQ(gone.count, 0) << q;
    }
}

// The demo's sample titles carry their own ISBD punctuation: the brief list and the full
// display write each mark once, and the brief list's year comes from 260 or 008 where the
// title has no 264.
TEST_F(Search, SampleTitlesListAndShowTheirPunctuationOnce) {
    Found f = find("WTI=puget");
    ASSERT_EQ(f.error, 0) << lastText_;
    ASSERT_EQ(f.count, 1);
    auto list = fresh(IFC_IniC1005);
    list->set_number = static_cast<int32_t>(f.set);
    ASSERT_EQ(call("SET", *list), 0) << lastText_;
    std::vector<std::string> listed = lines(text(list->reply));
    ASSERT_EQ(listed.size(), 2u) << text(list->reply);
    EXPECT_NE(listed[1].find("The Puget Sound Region : a portfolio"), std::string::npos)
        << listed[1];
    EXPECT_EQ(listed[1].find(": :"), std::string::npos) << listed[1];
    EXPECT_NE(listed[1].find("1974"), std::string::npos) << listed[1];

    auto full = fresh(IFC_IniC1001);
    full->doc_number = static_cast<int32_t>(idsOf(f.set).at(0));
    std::snprintf(full->format_number, sizeof full->format_number, "001");
    ASSERT_EQ(call("", *full), 0) << lastText_;
    const std::string shown = text(full->fulldsp);
    EXPECT_NE(shown.find("iii, 41 p. : ill. ; 25 x 36 cm."), std::string::npos) << shown;
    for (const char *twice : {": :", "; ;", ", ,"})
        EXPECT_EQ(shown.find(twice), std::string::npos) << twice << "\n" << shown;
}

// "SET = n" names the n-th set number of the request's list; the expanded query is limited to
// 500 characters.
TEST_F(Search, SetReferencesAndQueryLength) {
    long a = newTitle("Marrowpine lanterns", "Eskeland, Runa", "");
    long b = newTitle("Marrowpine tides", "Eskeland, Runa", "");
    Found first = find("WTI=lanterns AND WTI=marrowpine");
    Found second = find("WTI=marrowpine");
    ASSERT_EQ(first.count, 1);
    ASSERT_EQ(second.count, 2);
    // Enough sets that the second one's number has two digits or more.
    while (second.set < 10)
        second = find("WTI=marrowpine");

    Found viaTwo = find("SET = 2", {first.set, second.set});
    EXPECT_EQ(viaTwo.error, 0) << lastText_;
    EXPECT_EQ(viaTwo.count, 2);
    Found viaOne = find("SET = 1 AND WTI=tides", {first.set, second.set});
    EXPECT_EQ(viaOne.count, 0);
    Found viaTwoAnd = find("SET = 2 AND WTI=tides", {first.set, second.set});
    EXPECT_EQ(viaTwoAnd.count, 1);
    EXPECT_EQ(idsOf(viaTwoAnd.set), std::vector<long>{b});
    (void)a;

    // A reference past the list, or to an empty list, ends with -502.
    EXPECT_EQ(find("SET = 3", {first.set, second.set}).error, 502);
    EXPECT_EQ(find("SET = 1").error, 502);
    // Zeros are left out of the list: the second slot is the next number.
    EXPECT_EQ(find("SET = 2", {first.set, 0, second.set}).count, 2);

    // The reference grows by the digits of the set number beyond the one written.
    size_t growth = std::to_string(second.set).size() - 1;
    ASSERT_GE(growth, 1u);
    for (size_t expanded : {static_cast<size_t>(500), static_cast<size_t>(501)}) {
        SCOPED_TRACE(expanded);
        std::string tail = " OR WTI=tides";
        std::string q = "SET = 1" + std::string(expanded - growth - 7 - tail.size(), ' ') + tail;
        ASSERT_LE(q.size(), 500u);
        Found f = find(q, {second.set});
        EXPECT_EQ(f.error, expanded == 500 ? 0 : 404) << lastText_;
        if (expanded == 500) EXPECT_EQ(f.count, 2);
    }

    // Phrase search with adjacent "Y": the words must stand together.
    EXPECT_EQ(find("WTI=marrowpine tides", {}, "", 0, "Y").count, 1);
}

// FILTER, LOAD-SET and FACET on stored sets.
TEST_F(Search, FilterLoadSetAndFacet) {
    long host = newTitle("Gildenmoor annals", "Tveit, Signe", "");
    ASSERT_GT(host, 0);
    std::string hostLink = entry("773", "0 ", "$$w" + std::to_string(host) + "$$gvol. 1");
    long part = newTitle("Gildenmoor annals volume one", "Tveit, Signe", "", 0, hostLink);
    long other = newTitle("Gildenmoor letters", "Haug", "");
    ASSERT_GT(part, 0);
    ASSERT_GT(other, 0);
    Found all = find("WTI=gildenmoor");
    ASSERT_EQ(all.count, 3);

    Found filtered = find("100$a=haug", {}, "FILTER", all.set);
    ASSERT_EQ(filtered.error, 0) << lastText_;
    EXPECT_EQ(filtered.count, 1);
    EXPECT_EQ(idsOf(filtered.set), std::vector<long>{other});
    EXPECT_EQ(filtered.queryLong, all.queryLong + " + FILTER");
    EXPECT_NE(filtered.set, all.set);

    Found loaded = find("", {}, "LOAD-SET", filtered.set);
    EXPECT_EQ(loaded.error, 0);
    EXPECT_EQ(loaded.query, "Selection");
    EXPECT_EQ(loaded.queryLong, filtered.queryLong);
    EXPECT_EQ(loaded.base, "L-BIB");
    EXPECT_EQ(loaded.count, 1);

    struct Row {
        std::string query;
        int error;
        long count;
    } rows[] = {
        {"BIB " + std::to_string(host), 0, 1},
        {"BIB " + std::to_string(host + 100000), 0, 0},
        {"BIB 0", 402, 0},
        {"BIB ", 402, 0},
        {"BIBX", 402, 0},
        {"ITM " + std::to_string(host), 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.query);
        Found f = find(r.query, {}, "FACET", all.set);
        EXPECT_EQ(f.error, r.error) << lastText_;
        if (r.error != 0) continue;
        EXPECT_EQ(f.count, r.count);
        if (r.count == 1) {
            EXPECT_EQ(idsOf(f.set), std::vector<long>{part});
            EXPECT_EQ(f.queryLong, all.queryLong + " + FILTER(Bibliographic records)");
        }
    }
    EXPECT_EQ(find("", {}, "LOAD-SET", 4999).error, 555);
}

// C1010: sets from and to record-number lists; C1030 and C1021 on them.
TEST_F(Search, NumberListsLinesAndSorting) {
    std::vector<long> many;
    for (long i = 1; i <= 5000; ++i)
        many.push_back(i);
    long big = makeSet(many);
    ASSERT_GT(big, 0);
    int error = 0;
    std::vector<long> back = idsOf(big, &error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(back.size(), 4000u);
    EXPECT_EQ(back.front(), 1);
    EXPECT_EQ(back.back(), 4000);

    // set_entry beyond the set, an empty set, CREATE-SET without numbers.
    long small = makeSet({3, 1, 2});
    auto beyond = fresh(IFC_IniC1010);
    beyond->set_number = static_cast<int32_t>(small);
    beyond->set_entry = 4;
    EXPECT_EQ(call("", *beyond), 553);
    LST_Free(&beyond->doc_numbers);
    Found none = find("WTI=nosuchwordanywhere");
    ASSERT_EQ(none.count, 0);
    idsOf(none.set, &error);
    EXPECT_EQ(error, 703);
    auto empty = fresh(IFC_IniC1010);
    std::snprintf(empty->base, sizeof empty->base, "L-BIB");
    EXPECT_EQ(call("CREATE-SET", *empty), 555);

    // C1030: "1" gives line 2; a number of the set's count or above comes back as sent.
    struct Line {
        const char *find;
        int32_t sent;
        int32_t line;
    } rows[] = {{"1", 7, 2}, {"2", 7, 2}, {"3", 7, 7}, {"0", 7, 7}, {"x", 9, 9}};
    for (const Line &r : rows) {
        SCOPED_TRACE(r.find);
        auto m = fresh(IFC_IniC1030);
        m->set_number = static_cast<int32_t>(small);
        std::snprintf(m->find_string, sizeof m->find_string, "%s", r.find);
        m->line_number = r.sent;
        EXPECT_EQ(call("", *m), 0);
        EXPECT_EQ(m->line_number, r.line);
    }

    // C1021: sorted by the year format (2) and the author-title format (1), both directions;
    // the reply is the header alone.
    long x = newTitle("Aardvark primer", "Zeller, Anna", "");
    long y = newTitle("Zebra primer", "Abel, Bo", "");
    long sorted = makeSet({x, y});
    for (const char *direction : {"A", "D"}) {
        auto m = fresh(IFC_IniC1021);
        m->set_number = static_cast<int32_t>(sorted);
        std::snprintf(m->sort_code[0], sizeof m->sort_code[0], "00001");
        std::snprintf(m->sequence, sizeof m->sequence, "%s", direction);
        std::string record;
        EXPECT_EQ(call("", *m, "", &record), 0) << lastText_;
        EXPECT_EQ(record.size(), static_cast<size_t>(IFC_HDR_LEN));
        std::vector<long> order = idsOf(sorted);
        EXPECT_EQ(order, (direction[0] == 'A' ? std::vector<long>{y, x} : std::vector<long>{x, y}));
    }

    // Sort codes by number and by the format names of the sort-code list: a name sorts by the
    // numbered format of the same definition ("YEAR" and "YEA" as 2, "AUTHOR-TITLE" cut to
    // five characters as 1); an unknown name is refused and leaves the order.
    std::string flat = entry("LDR", "", "00000nam a2200000 a 4500") +
                       entry("100", "1 ", "$$aZeller, Old") + entry("245", "10", "$$aOld primer") +
                       entry("264", " 1", "$$aOslo$$bKorvella Press$$c1990");
    long old = store("UPDATE", 0, flat);
    ASSERT_GT(old, 0);
    struct Code {
        const char *codes[3];
        const char *direction;
        int error;
        std::vector<long> order;
    } codes[] = {
        {{"1", "", ""}, "A", 0, {y, x, old}},
        {{"YEAR", "1", ""}, "A", 0, {old, y, x}},
        {{"AUTHO", "", ""}, "A", 0, {y, x, old}},  // "AUTHOR-TITLE" cut to the field
        {{"  YEA", "", ""}, "D", 0, {y, x, old}},
        {{"00002", "00001", ""}, "A", 0, {old, y, x}},
        {{"NOSRT", "", ""}, "D", 543, {old, y, x}},
        {{"", "", "1"}, "D", 0, {old, x, y}},
    };
    long three = makeSet({x, y, old});
    for (const Code &c : codes) {
        SCOPED_TRACE(std::string(c.codes[0]) + "," + c.codes[1] + "," + c.codes[2] + c.direction);
        auto m = fresh(IFC_IniC1021);
        m->set_number = static_cast<int32_t>(three);
        for (int i = 0; i < 3; ++i)
            std::snprintf(m->sort_code[i], sizeof m->sort_code[i], "%s", c.codes[i]);
        std::snprintf(m->sequence, sizeof m->sequence, "%s", c.direction);
        EXPECT_EQ(call("", *m), c.error) << lastText_;
        EXPECT_EQ(idsOf(three), c.order);
    }

    // A year that stands only in 008 sorts where the list shows it: between 1990 and 2024.
    std::string dated = entry("LDR", "", "00000nam a2200000 a 4500") +
                        entry("008", "", "240101s1995    xx            000 0 eng d") +
                        entry("100", "1 ", "$$aMiddle, Mo") + entry("245", "10", "$$aDated primer");
    long mid = store("UPDATE", 0, dated);
    ASSERT_GT(mid, 0);
    long years = makeSet({x, mid, old});
    for (const char *direction : {"A", "D"}) {
        auto m = fresh(IFC_IniC1021);
        m->set_number = static_cast<int32_t>(years);
        std::snprintf(m->sort_code[0], sizeof m->sort_code[0], "YEAR");
        std::snprintf(m->sequence, sizeof m->sequence, "%s", direction);
        EXPECT_EQ(call("", *m), 0) << lastText_;
        EXPECT_EQ(idsOf(years), (direction[0] == 'A' ? std::vector<long>{old, mid, x} : std::vector<long>{x, mid, old}))
            << direction;
    }
}

// C1018 cuts a new set text to 250 bytes without splitting a UTF-8 sequence; C1019 writes and
// reads set files of plain names only.
TEST_F(Search, SetTextAndSetFiles) {
    long set = makeSet({1, 2, 3});
    struct Row {
        std::string sent;
        std::string kept;
    } rows[] = {
        {"Plain text", "Plain text"},
        {std::string(249, 'a') + "\xc3\xa9" + "b", std::string(249, 'a')},
        {std::string(248, 'a') + "\xc3\xa9" + "b", std::string(248, 'a') + "\xc3\xa9"},
        {std::string(248, 'a') + "\xe2\x82\xac", std::string(248, 'a')},
    };
    for (const Row &r : rows) {
        auto m = fresh(IFC_IniC1018);
        m->set_number = static_cast<int32_t>(set);
        std::snprintf(m->request, sizeof m->request, "%s", r.sent.c_str());
        EXPECT_EQ(call("", *m), 0) << lastText_;
        Found loaded = find("", {}, "LOAD-SET", set);
        EXPECT_EQ(loaded.queryLong, r.kept);
    }

    std::string path = demo->dir() + "/run/tmp/MYSET.SET";
    auto toFile = [&](const char *name, const char *force, long number, std::string *exists) {
        auto m = fresh(IFC_IniC1019);
        std::snprintf(m->set_fname, sizeof m->set_fname, "%s", name);
        std::snprintf(m->force, sizeof m->force, "%s", force);
        m->set_number = static_cast<int32_t>(number);
        int e = call("SETTOFILE", *m);
        *exists = m->file_exists;
        return e;
    };
    auto fromFile = [&](const char *name, long *number) {
        auto m = fresh(IFC_IniC1019);
        std::snprintf(m->set_fname, sizeof m->set_fname, "%s", name);
        int e = call("", *m);
        *number = m->set_number;
        return e;
    };
    std::string exists;
    ASSERT_EQ(toFile("MYSET", "N", set, &exists), 0) << lastText_;
    EXPECT_EQ(exists, "N");
    std::string written = readFile(path);
    EXPECT_EQ(written.size(), 287u + 3 * 4);

    long other = makeSet({7, 8});
    EXPECT_EQ(toFile("MYSET", "N", other, &exists), 0);
    EXPECT_EQ(exists, "Y");
    EXPECT_EQ(readFile(path), written);

    long loaded = 0;
    ASSERT_EQ(fromFile("MYSET", &loaded), 0) << lastText_;
    EXPECT_GT(loaded, 0);
    EXPECT_NE(loaded, set);
    EXPECT_EQ(idsOf(loaded), (std::vector<long>{1, 2, 3}));

    EXPECT_EQ(toFile("MYSET", "Y", other, &exists), 0);
    EXPECT_EQ(exists, "N");
    EXPECT_NE(readFile(path), written);
    ASSERT_EQ(fromFile("MYSET", &loaded), 0);
    EXPECT_EQ(idsOf(loaded), (std::vector<long>{7, 8}));

    EXPECT_EQ(fromFile("NOSUCH", &loaded), 555);
    // Names that would leave the folder or are no plain names are refused; nothing is written.
    for (const char *bad : {"../x", "a/b", "", "a.b", "a b", "\xc3\xa9t\xc3\xa9"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(toFile(bad, "Y", set, &exists), 130);
        EXPECT_EQ(fromFile(bad, &loaded), 130);
    }
    struct stat st;
    EXPECT_NE(stat((demo->dir() + "/run/x.SET").c_str(), &st), 0);
}

// C1009 makes a set of the records that a link leads to, described by LINKINFO; C1012 searches
// the browse entries picked from a browse list.
TEST_F(Search, LinkedRecordsAndBrowseEntries) {
    long host = newTitle("Vintermyr chronicles", "Dahl, Ivar", "");
    std::string hostLink = entry("773", "0 ", "$$w" + std::to_string(host));
    long p1 = newTitle("Vintermyr chronicles part one", "Dahl, Ivar", "", 0, hostLink);
    long p2 = newTitle("Vintermyr chronicles part two", "Dahl, Ivar", "", 0, hostLink);
    auto m = fresh(IFC_IniC1009);
    m->doc_number = static_cast<int32_t>(host);
    std::snprintf(m->code, sizeof m->code, "PARTS");
    ASSERT_EQ(call("", *m), 0) << lastText_;
    EXPECT_EQ(std::string(m->base), "L-BIB");
    std::vector<long> parts = idsOf(m->set_number);
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (std::vector<long>{p1, p2}));
    Found described = find("", {}, "LOAD-SET", m->set_number);
    EXPECT_EQ(described.queryLong, "Parts: Vintermyr chronicles");

    // The host link from a part; an unknown file -152.
    auto up = fresh(IFC_IniC1009);
    up->doc_number = static_cast<int32_t>(p1);
    std::snprintf(up->code, sizeof up->code, "HOST");
    std::snprintf(up->base, sizeof up->base, "L-BIB");
    ASSERT_EQ(call("", *up), 0);
    EXPECT_EQ(idsOf(up->set_number), std::vector<long>{host});
    auto bad = fresh(IFC_IniC1009);
    std::snprintf(bad->base, sizeof bad->base, "L-XYZ");
    EXPECT_EQ(call("", *bad), 152);

    // Browse the author index, pick the entry of the authors' line, search it.
    auto browse = fresh(IFC_IniC1020);
    std::snprintf(browse->req_code, sizeof browse->req_code, "AUT");
    std::snprintf(browse->req_text, sizeof browse->req_text, "dahl");
    browse->no_prev_acc = 0;
    browse->no_next_acc = 3;
    ASSERT_EQ(call("TEXT", *browse), 0) << lastText_;
    std::string listing = text(browse->reply);
    size_t at = listing.find("ACC  ");
    ASSERT_NE(at, std::string::npos) << listing;
    auto pick = fresh(IFC_IniC1012);
    pick->req_acc_seq[0] = std::atoi(listing.substr(at + 10, 9).c_str());
    ASSERT_EQ(call("", *pick), 0) << lastText_;
    EXPECT_EQ(idsOf(pick->set_no).size(), 3u);
    auto nothing = fresh(IFC_IniC1012);
    EXPECT_EQ(call("", *nothing), 0);
    EXPECT_EQ(nothing->set_no, 0);
}

} // namespace

namespace {

// A record of 55 display lines shown whole from start 0 and from line 10 on.
TEST_F(Search, FullRecordFromAStartLine) {
    long probe = newTitle("Lindqvist display probe", "Moe, Kari", "");
    auto m = fresh(IFC_IniC1001);
    m->doc_number = static_cast<int32_t>(probe);
    std::snprintf(m->format_number, sizeof m->format_number, "001");
    ASSERT_EQ(call("", *m), 0) << lastText_;
    int base = m->total_number_lines; // the lines of a record without notes
    ASSERT_GT(base, 0);
    ASSERT_LT(base, 55);

    long id = newTitle("Lindqvist display of many notes", "Moe, Kari", "", 55 - base);
    auto whole = fresh(IFC_IniC1001);
    whole->doc_number = static_cast<int32_t>(id);
    std::snprintf(whole->format_number, sizeof whole->format_number, "001");
    ASSERT_EQ(call("", *whole), 0);
    EXPECT_EQ(whole->total_number_lines, 55);
    EXPECT_EQ(whole->number_lines, 40);
    EXPECT_EQ(whole->start, 1);
    std::vector<std::string> all = lines(text(whole->fulldsp));
    ASSERT_EQ(all.size(), 55u) << text(whole->fulldsp).substr(0, 300);

    auto from = fresh(IFC_IniC1001);
    from->doc_number = static_cast<int32_t>(id);
    std::snprintf(from->format_number, sizeof from->format_number, "001");
    from->start = 10;
    from->number_lines = 7;
    ASSERT_EQ(call("", *from), 0);
    EXPECT_EQ(from->number_lines, 7);
    EXPECT_EQ(from->total_number_lines, 55);
    EXPECT_EQ(lines(text(from->fulldsp)), std::vector<std::string>(all.begin() + 9, all.end()));

    // A record that does not exist: no lines and no message; a missing format: -455.
    auto none = fresh(IFC_IniC1001);
    none->doc_number = 999999;
    std::snprintf(none->format_number, sizeof none->format_number, "001");
    EXPECT_EQ(call("", *none), 0);
    EXPECT_EQ(none->total_number_lines, 0);
    EXPECT_EQ(text(none->fulldsp), "");
    auto noFormat = fresh(IFC_IniC1001);
    noFormat->doc_number = static_cast<int32_t>(id);
    std::snprintf(noFormat->format_number, sizeof noFormat->format_number, "XYZ");
    EXPECT_EQ(call("", *noFormat), 455);
}

// The 3-character format field names a display format, or begins the name of the only display
// format of the file that begins so: the demo's FULL (001's lines under a heading), EDIT and
// TAGS travel as their first three characters; two formats that begin alike are refused.
TEST_F(Search, FullRecordInANamedFormat) {
    long id = newTitle("Lindqvist named formats", "Moe, Kari", "");
    auto shown = [&](const char *field, int *total) {
        auto m = fresh(IFC_IniC1001);
        m->doc_number = static_cast<int32_t>(id);
        std::snprintf(m->format_number, sizeof m->format_number, "%s", field);
        int rc = call("", *m);
        *total = m->total_number_lines;
        return std::make_pair(rc, text(m->fulldsp));
    };
    int numbered = 0, full = 0, edit = 0, tags = 0, none = 0;
    auto plain = shown("001", &numbered);
    ASSERT_EQ(plain.first, 0) << lastText_;
    auto headed = shown("FUL", &full);
    ASSERT_EQ(headed.first, 0) << lastText_;
    EXPECT_EQ(full, numbered + 1);
    auto edited = shown("EDI", &edit);
    auto tagged = shown("TAG", &tags);
    EXPECT_EQ(edited.first, 0) << lastText_;
    EXPECT_EQ(tagged.first, 0) << lastText_;
    EXPECT_GT(edit, 0);
    EXPECT_GT(tags, 0);
    EXPECT_NE(edited.second, tagged.second);
    EXPECT_NE(tagged.second, plain.second);
    for (const char *alike : {"INF", "PUR"}) EXPECT_EQ(shown(alike, &none).first, 455) << alike;
}

// C1005 pages of a set: the list format after "-" only when it begins with a capital letter;
// DOCS lists the request's numbers as "Selection"; pages hold at most 40 lines.
TEST_F(Search, BriefListPages) {
    long a = newTitle("Brisvik brief one", "Nes, Alf", "");
    long b = newTitle("Brisvik brief two", "Nes, Alf", "");
    Found f = find("WTI=brisvik");
    ASSERT_EQ(f.count, 2);
    auto page = [&](const std::string &action, long set, const std::vector<long> &docs) {
        auto m = fresh(IFC_IniC1005);
        m->set_number = static_cast<int32_t>(set);
        std::vector<long> slots = docs;
        std::string record;
        // The codec leaves the number slots of a front end's request zero: written here.
        std::string packed = WIRE_Pack(*m, [](int32_t &l, char *&c, C1005Message *x) {
            return IFC_PutC1005(l, c, x, 1);
        });
        std::string request = WIRE_Header(cataloguer(), "C1005", action) + packed.substr(IFC_HDR_LEN);
        for (size_t i = 0; i < slots.size(); ++i)
            request.replace(IFC_HDR_LEN + 54 + 9 * i, 9, num(slots[i], 9));
        WireReply r;
        EXPECT_TRUE(client_.call(cataloguer(), request, r));
        std::string back = r.record();
        IFC_IniC1005(m.get());
        int32_t left = static_cast<int32_t>(back.size());
        char *cursor = back.data();
        if (left >= IFC_HDR_LEN) IFC_GetC1005(left, cursor, m.get(), 1);
        lastText_ = r.header.error_text;
        struct Page {
            int error;
            std::vector<std::string> lines;
            std::string query, base;
            int32_t total, count, start;
        } p{r.header.error_control_id, lines(text(m->reply)), m->query, m->set_base,
            m->total_no_lines, m->no_lines, m->start};
        return p;
    };
    auto brief = page("SET-BRIEF", f.set, {});
    auto titles = page("SET-TITLES", f.set, {});
    auto lower = page("SET-titles", f.set, {});
    auto plain = page("SET", f.set, {});
    ASSERT_EQ(brief.error, 0) << lastText_;
    EXPECT_EQ(brief.lines, plain.lines);  // BRIEF is the file's first list format
    EXPECT_EQ(lower.lines, plain.lines);  // a lower-case name leaves the default
    EXPECT_NE(titles.lines, plain.lines); // TITLES: no heading, record number and title
    EXPECT_EQ(titles.lines.size(), 2u);
    EXPECT_EQ(plain.lines.size(), 3u);
    EXPECT_EQ(plain.query, f.queryLong);
    EXPECT_EQ(plain.base, "L-BIB");
    EXPECT_EQ(plain.total, 2);
    EXPECT_EQ(plain.start, 1);

    auto docs = page("DOCS", 0, {b, 0, a});
    EXPECT_EQ(docs.error, 0) << lastText_;
    EXPECT_EQ(docs.query, "Selection");
    ASSERT_EQ(docs.lines.size(), 3u);
    EXPECT_NE(docs.lines[1].find("two"), std::string::npos);
    EXPECT_NE(docs.lines[2].find("one"), std::string::npos);

    std::vector<long> many;
    for (long i = 1; i <= 45; ++i)
        many.push_back(i <= 20 ? i : (i % 20) + 1);
    long big = makeSet(many);
    auto first = page("SET", big, {});
    EXPECT_EQ(first.count, 40);
    EXPECT_EQ(first.total, 45);
    EXPECT_EQ(first.lines.size(), 41u);
    EXPECT_EQ(page("SET", 4998, {}).error, 555);
}

// C1013: an empty set prints nothing; [Limits] MaxPrintList bounds a print; mode "E" writes a
// print file whose header names the one address given.
TEST_F(Search, PrintAndMailOfASet) {
    auto print = [&](long set, const std::vector<long> &docs, const char *mode, const char *address,
                     const char *subject, std::string *file, const std::string &action = "") {
        auto m = fresh(IFC_IniC1013);
        m->set_number = static_cast<int32_t>(set);
        m->number_docs = static_cast<int32_t>(docs.size());
        LST_Alloc(&m->doc_number, static_cast<uint32_t>(docs.size() + 1));
        for (long d : docs)
            LST_Put(&m->doc_number, static_cast<int32_t>(d));
        std::snprintf(m->format_number, sizeof m->format_number, "001");
        std::snprintf(m->print_mode, sizeof m->print_mode, "%s", mode);
        std::snprintf(m->email_address, sizeof m->email_address, "%s", address);
        std::snprintf(m->subject, sizeof m->subject, "%s", subject);
        int e = call(action, *m);
        *file = m->prtfile;
        return e;
    };
    std::string file;
    EXPECT_EQ(print(0, {}, "P", "", "", &file), 0);
    EXPECT_EQ(file, "");
    Found none = find("WTI=nosuchwordanywhere");
    EXPECT_EQ(print(none.set, {}, "P", "", "", &file), 0);
    EXPECT_EQ(file, "");

    std::vector<long> many;
    for (long i = 1; i <= 60; ++i)
        many.push_back(i % 20 + 1);
    EXPECT_EQ(print(makeSet(many), {}, "P", "", "", &file), 36);

    ASSERT_EQ(print(0, {1, 2}, "E", "reader@example.org", "Titles\r\nfor you", &file), 0) << lastText_;
    ASSERT_FALSE(file.empty());
    // The name is absolute: the transfer refuses ".." in a path.
    ASSERT_EQ(file.rfind('/', 0), 0u) << file;
    EXPECT_EQ(file.find(".."), std::string::npos) << file;
    std::string printed = readFile(file);
    EXPECT_EQ(printed.rfind("## - PLAIN\n", 0), 0u) << printed.substr(0, 200);
    EXPECT_NE(printed.find("## - EMAIL_ADDRESS reader@example.org\n"), std::string::npos) << printed.substr(0, 200);
    EXPECT_NE(printed.find("## - SUBJECT Titlesfor you\n"), std::string::npos) << printed.substr(0, 200);
    EXPECT_GT(printed.size(), 200u); // the cards themselves follow

    // Mode "W": the report output opened on the form, the page head from the title, the list.
    ASSERT_EQ(print(0, {1, 2}, "W", "", "A page for the web", &file), 0) << lastText_;
    std::string web = readFile(file);
    EXPECT_EQ(web.rfind("## - PLAIN\n", 0), 0u) << web.substr(0, 200);
    EXPECT_EQ(web.find("## - EMAIL_ADDRESS"), std::string::npos);
    EXPECT_NE(web.find("No. 000000001"), std::string::npos) << web;
    EXPECT_NE(web.find("No. 000000002"), std::string::npos) << web;

    // SETENTRY prints the listed positions of the set.
    long set = makeSet({3, 1, 2});
    ASSERT_EQ(print(set, {2}, "P", "", "", &file, "SETENTRY"), 0);
    std::string one = readFile(file);
    ASSERT_EQ(print(0, {1}, "P", "", "", &file), 0);
    EXPECT_EQ(readFile(file), one);

    for (const char *bad : {"a@b.org,c@d.org", "a@b.org\r\nBcc: c@d.org", "a b@c.org", "no-at-sign",
                            "a@b@c.org", "a@b.org;c@d.org"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(print(0, {1}, "E", bad, "", &file), 131);
        EXPECT_EQ(file, "");
    }
}

// C1020 pages an index with the keys of its reply; around a text past the end of the index it
// answers the heading alone with result 0. C1004 shows the record of a browse entry.
TEST_F(Search, IndexBrowseAndEntryDisplay) {
    auto browse = [&](const std::string &action, const std::string &textOrLink, int after,
                      std::string *prev, std::string *next, std::string *reply) {
        auto m = fresh(IFC_IniC1020);
        std::snprintf(m->req_code, sizeof m->req_code, "AUT");
        if (action == "TEXT")
            std::snprintf(m->req_text, sizeof m->req_text, "%s", textOrLink.c_str());
        else
            std::snprintf(m->request_link, sizeof m->request_link, "%s", textOrLink.c_str());
        m->no_prev_acc = 0;
        m->no_next_acc = after;
        m->key_set = 77; // a front end's number, the server's text of 6
        int e = call(action, *m);
        *prev = m->prev_link;
        *next = m->next_link;
        *reply = text(m->reply);
        EXPECT_EQ(m->key_set, 77);
        return std::make_pair(e, m->no_acc);
    };
    std::string prev, next, reply;
    auto first = browse("TEXT", "a", 3, &prev, &next, &reply);
    ASSERT_EQ(first.first, 0) << lastText_;
    EXPECT_EQ(first.second, 3); // three terms, the heading on top of them
    EXPECT_EQ(lines(reply).size(), 4u);
    ASSERT_EQ(next.size(), 9u);
    std::string firstPage = reply;
    auto second = browse("", next, 3, &prev, &next, &reply);
    EXPECT_EQ(second.first, 0);
    EXPECT_GT(second.second, 0);
    EXPECT_EQ(lines(reply).size(), static_cast<size_t>(second.second) + 1);
    EXPECT_NE(reply, firstPage);
    auto end = browse("TEXT", "zzzzzzzz", 3, &prev, &next, &reply);
    EXPECT_EQ(end.first, 0);
    EXPECT_EQ(end.second, 0);
    EXPECT_EQ(lines(reply).size(), 1u);

    // The entry of a term shown with TREEINFO; C1004's reply fields are read by their offsets.
    newTitle("Ormdal treeinfo title", "Ormdal, Petra", "");
    browse("TEXT", "ormdal", 2, &prev, &next, &reply);
    size_t at = reply.find("ACC  ");
    ASSERT_NE(at, std::string::npos) << reply;
    std::string body = pad("", 20) + pad("", 30) + num(0, 6) + reply.substr(at + 10, 9);
    WireReply r;
    ASSERT_TRUE(client_.call(cataloguer(), WIRE_Header(cataloguer(), "C1004", "") + body, r));
    std::string rb = r.record().substr(IFC_HDR_LEN);
    EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
    ASSERT_GE(rb.size(), 82u);
    EXPECT_EQ(std::stoi(rb.substr(79, 3)), static_cast<int>(lines(rb.substr(82)).size()));
    EXPECT_NE(rb.find("Ormdal treeinfo title"), std::string::npos) << rb.substr(82);
}

// C1002 without RecordInOPAC, C1016 from a stored and from a sent record, C1022 counts of a
// title and of one of its sub-libraries.
TEST_F(Search, AddressLocateQueryAndItemList) {
    auto address = [&](long id) {
        WireReply r;
        EXPECT_TRUE(client_.call(cataloguer(),
                                 WIRE_Header(cataloguer(), "C1002", "") + num(id, 9) +
                                     std::string(6, '0') + "   ",
                                 r));
        std::string rb = r.record().substr(IFC_HDR_LEN);
        EXPECT_EQ(r.header.error_control_id, 0);
        return rb.size() >= 2018 ? rb.substr(1018, 1000) : std::string("short");
    };
    EXPECT_EQ(address(5), std::string(1000, ' '));

    long id = newTitle("Skarholm locate title", "Skarholm, Eli", "");
    auto locate = [&](long number, const std::string &flat) {
        std::string body = num(number, 9) + pad("SAME-AUTHOR", 20);
        if (number == 0)
            body += std::string(501, ' ') + num(0, 9) + num(entryCount(flat), 4) +
                    num(static_cast<long>(flat.size()), 6) + flat;
        WireReply r;
        EXPECT_TRUE(client_.call(cataloguer(), WIRE_Header(cataloguer(), "C1016", "") + body, r));
        std::string rb = r.record().substr(IFC_HDR_LEN);
        EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
        return rb.size() >= 30 ? rb.substr(29) : std::string();
    };
    EXPECT_EQ(locate(id, ""), "LAUT=Skarholm, Eli");
    EXPECT_EQ(locate(0, entry("100", "1 ", "$$aVedde, Tor") + entry("245", "10", "$$aSent")),
              "LAUT=Vedde, Tor");

    auto items = [&](long title, int *count, int *total, std::vector<std::string> *listed,
                     const std::string &sublib = "") {
        std::string body = num(title, 9) + pad(sublib, 5) + std::string(101, ' ') + num(0, 6) + num(0, 6);
        WireReply r;
        EXPECT_TRUE(client_.call(cataloguer(), WIRE_Header(cataloguer(), "C1022", "") + body, r));
        std::string rb = r.record().substr(IFC_HDR_LEN);
        // The reply's sub-library, title letter and title go out blank.
        if (rb.size() < 20173) return r.header.error_control_id;
        EXPECT_EQ(rb.substr(9, 106), std::string(106, ' '));
        *count = std::stoi(rb.substr(131, 6));
        *total = std::stoi(rb.substr(137, 6));
        EXPECT_EQ(rb.substr(143, 20000), std::string(20000, ' '));
        *listed = lines(rb.substr(20173));
        return r.header.error_control_id;
    };
    int count = -1, total = -1;
    std::vector<std::string> listed;
    ASSERT_EQ(items(1, &count, &total, &listed), 0);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_NE(listed[1].find("30001000000001"), std::string::npos) << listed[1];
    EXPECT_NE(listed[2].find("30001000000002"), std::string::npos) << listed[2];
    ASSERT_EQ(items(id, &count, &total, &listed), 0);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(count, 0);

    // The almanac (title 26) has 50 items in ZB and 5 in ZW: a sub-library lists its own, blanks
    // list them all.
    struct Row {
        const char *sublib;
        int total, count;
    } rows[] = {{"", 55, 40}, {"ZB", 50, 40}, {"ZW", 5, 5}, {"ZX", 0, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sublib);
        ASSERT_EQ(items(26, &count, &total, &listed, row.sublib), 0);
        EXPECT_EQ(total, row.total);
        EXPECT_EQ(count, row.count);
        if (row.count == 0 || row.sublib[0] == 0) continue;
        ASSERT_EQ(listed.size(), static_cast<size_t>(row.count) + 1); // the heading first
        // The sub-library column's cell: its code after the cell's position and layout.
        for (size_t i = 1; i < listed.size(); ++i)
            EXPECT_NE(listed[i].find(std::string("L01000") + row.sublib + " "), std::string::npos) << listed[i];
    }
}

// The full display of a title with its cover: the address stored in COV, else the one the
// cover service gives for the title's first ISBN (locate query AMACOV), asked by HEAD; a cover
// under [Covers] MinSize is none, and an ISBN-13 without a cover is asked once more as its
// ISBN-10.
TEST_F(Search, FullDisplayShowsTheCoverOfTheTitle) {
    auto full = [&](long id) {
        auto m = fresh(IFC_IniC1001);
        m->doc_number = static_cast<int32_t>(id);
        std::snprintf(m->format_number, sizeof m->format_number, "001");
        EXPECT_EQ(call("", *m), 0) << lastText_;
        return text(m->fulldsp);
    };
    // The ISBN-10 of a 978 ISBN-13: its nine digits and their check character.
    auto isbn10 = [](const std::string &isbn13) {
        std::string nine = isbn13.substr(3, 9);
        int sum = 0;
        for (int i = 0; i < 9; ++i)
            sum += (nine[static_cast<size_t>(i)] - '0') * (10 - i);
        int check = (11 - sum % 11) % 11;
        return nine + (check == 10 ? 'X' : static_cast<char>('0' + check));
    };
    const std::string service = "http://127.0.0.1:" + std::to_string(coverPort) + "/covers/";
    const std::string big = isbn13(512000011), small = isbn13(512000012),
                      older = isbn13(512000013), stored = isbn13(512000014);
    std::ofstream(demo->dir() + "/covers.txt")
        << "0839108826 5000\n" << big << " 800\n" << small << " 40\n" << isbn10(older)
        << " 900\n" << stored << " 900\n";
    long withBig = newTitle("Coverfield atlas", "Vangen, Siri", big);
    long withSmall = newTitle("Coverfield sketches", "Vangen, Siri", small);
    long withOlder = newTitle("Coverfield almanac", "Vangen, Siri", older);
    long withStored = newTitle("Coverfield diary", "Vangen, Siri", stored, 0,
                               entry("COV", "", "http://covers.invalid/diary.jpg"));
    ASSERT_GT(withStored, 0);
    std::remove((demo->dir() + "/cover.log").c_str());

    struct Case {
        long id;
        std::string cover; // the address shown, empty for no cover line
    } cases[] = {
        {6, service + "0839108826.jpg"}, // a sample title's ISBN
        {withBig, service + big + ".jpg"},
        {withSmall, ""},
        {withOlder, service + isbn10(older) + ".jpg"},
        {withStored, "http://covers.invalid/diary.jpg"},
        {2, ""}, // no ISBN: no key, the service is not asked
    };
    for (const Case &c : cases) {
        std::string shown = full(c.id);
        // The label "Cover", the next column's length after it (a title may begin "Cover...").
        size_t at = shown.find("Cover");
        while (at != std::string::npos && (at + 5 >= shown.size() || !std::isdigit(static_cast<unsigned char>(shown[at + 5]))))
            at = shown.find("Cover", at + 1);
        if (c.cover.empty()) {
            EXPECT_EQ(at, std::string::npos) << c.id << ": " << shown;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << c.id << ": " << shown;
        std::string line = shown.substr(at, shown.find('\n', at) - at);
        EXPECT_NE(line.find(c.cover), std::string::npos) << c.id << ": " << line;
        EXPECT_NE(line.find("EXTERNAL_LINK"), std::string::npos) << c.id << ": " << line;
    }
    std::string asked = readFile(demo->dir() + "/cover.log");
    EXPECT_NE(asked.find("HEAD /covers/" + older + ".jpg"), std::string::npos) << asked;
    EXPECT_NE(asked.find("HEAD /covers/" + isbn10(older) + ".jpg"), std::string::npos) << asked;
    EXPECT_EQ(asked.find(stored), std::string::npos) << "a stored cover asks nothing: " << asked;
    // One question a key: 6, big and stored's neighbours once, small and older twice (the
    // ISBN-10 after the ISBN-13).
    int heads = 0;
    for (size_t at = asked.find("HEAD "); at != std::string::npos; at = asked.find("HEAD ", at + 1))
        ++heads;
    EXPECT_EQ(heads, 6) << asked;
}

// The demo's digital object of title 4 (file OBJTS, permission "U"): the full display shows
// its address to staff and to a patron logged in to the web catalogue on his web session, and
// not to a web session without a verified patron.
TEST_F(Search, TheTitlesObjectIsShownToWhomItsPermissionLets) {
    auto staff = fresh(IFC_IniC1001);
    staff->doc_number = 4;
    std::snprintf(staff->format_number, sizeof staff->format_number, "001");
    ASSERT_EQ(call("", *staff), 0) << lastText_;
    EXPECT_NE(text(staff->fulldsp).find("/objects/DOC000001/L00000004.txt"), std::string::npos)
        << text(staff->fulldsp);

    WireLogin web;
    web.user = "SYS";
    web.password = "DEMO-ADMIN";
    web.application = "WWW";
    web.session = "SOBJECTS0123456789AB";
    auto send = [&](const WireLogin &who, const char *code, const char *action,
                    const std::string &body) {
        WireReply r;
        EXPECT_TRUE(client_.call(who, WIRE_Header(who, code, action) + body, r)) << code;
        EXPECT_EQ(r.header.error_control_id, 0) << code << " " << r.header.error_text;
        return r.record();
    };
    // C9001 of record 4 in the display format 001, without link-resolver entries.
    const std::string show = num(0, 6) + num(0, 6) + num(4, 9) + pad("001", 3) + num(0, 4) +
                             num(0, 1) + num(0, 6) + std::string(50, ' ');
    std::string anonymous = send(web, "C9001", "", show);
    EXPECT_NE(anonymous.find("The Computer Bible"), std::string::npos) << anonymous;
    EXPECT_EQ(anonymous.find("Digital object"), std::string::npos) << anonymous;

    send(web, "C0106", "VERIFY", pad("1!", 20) + num(0, 12) + pad("JS-SECRET", 15));
    std::string patron = send(web, "C9001", "", show);
    size_t at = patron.find("Digital object");
    ASSERT_NE(at, std::string::npos) << patron;
    // His address names a link of his web session in Temp, which leads to the object.
    std::string link = "sobjects0123456789ab_01.txt";
    EXPECT_NE(patron.find("/links/" + link, at), std::string::npos) << patron.substr(at);
    char target[512] = {};
    ssize_t n = readlink((demo->dir() + "/run/tmp/" + link).c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(target).find("DOC000001/L00000004.txt"), std::string::npos) << target;
    EXPECT_NE(readFile(demo->dir() + "/run/tmp/" + link).find("digital object of title 4"),
              std::string::npos);
}

// A Server of its own whose set numbers wrap after 60 (halves of 30, of which at most 22 sets
// stay over a re-creation, an owner's latest 20 among them): a web patron's list outlives
// many rounds of the numbering by another session's searches, whose numbers pass it over,
// and stays his alone.
class SetWrap : public Search {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_wrap_"));
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->set("MaxSets", "60"));
        ASSERT_TRUE(demo->load());
    }

protected:
    static WireLogin web(const std::string &session) {
        WireLogin l;
        l.application = "WWW";
        l.user = "WEB";
        l.password = "DEMO-WEB";
        l.session = session;
        return l;
    }
};

TEST_F(SetWrap, ASetALiveSessionNamesOutlivesTheNumberingsWrap) {
    const WireLogin reader = web("SETWRAPREADER0000001"), others = web("SETWRAPOTHERS0000002");
    // The brief list of a set as the catalogue asks it: its text, 0 lines when it is not there.
    auto listOf = [&](long set, int *error) {
        auto list = fresh(IFC_IniC1005);
        list->set_number = static_cast<int32_t>(set);
        *error = call("SET-WWW", *list);
        return std::to_string(list->total_no_lines) + " " + text(list->reply);
    };
    as_ = reader;
    Found mine = find("WRD=computer");
    ASSERT_EQ(mine.error, 0) << lastText_;
    ASSERT_GT(mine.count, 1);
    int error = 0;
    const std::string listed = listOf(mine.set, &error);
    ASSERT_EQ(error, 0) << lastText_;
    ASSERT_EQ(listed.rfind(std::to_string(mine.count) + " ", 0), 0u) << listed;
    as_ = others;
    long wraps = 0, previous = 0;
    for (int i = 0; i < 200; ++i) {
        Found f = find(i % 2 == 0 ? "WRD=history" : "WRD=computer");
        ASSERT_EQ(f.error, 0) << i << " " << lastText_;
        EXPECT_NE(f.set, mine.set) << "search " << i << " took the reader's number";
        if (f.set < previous) ++wraps;
        previous = f.set;
    }
    EXPECT_GE(wraps, 3) << "the numbering went round";
    // Another session's request does not reach the reader's set.
    EXPECT_NE(listOf(mine.set, &error), listed);
    EXPECT_NE(error, 0);
    as_ = reader;
    EXPECT_EQ(listOf(mine.set, &error), listed);
    EXPECT_EQ(error, 0) << lastText_;
}

} // namespace
