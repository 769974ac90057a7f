// Retrieval over a generated library on the demo dictionaries: every query of the table finds
// exactly what a scan of the generated records finds; stop words, set references, the rebuilt
// query text, unknown codes and the time limit; ANDs of frequent and rare words.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/records/record_links.h"
#include "server/records/result_sets.h"
#include "server/records/tests/ret_pool.h"

namespace {

using namespace retpool;

using Ids = std::vector<int32_t>;

// Answers are compared as plain vectors, so expected ids take the form a query gives them: highest
// first, each id once. For example, {3, 9, 3} becomes {9, 3}.
Ids sorted(Ids v) {
    std::sort(v.begin(), v.end(), std::greater<int32_t>());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

bool has(const std::vector<std::string> &v, const std::string &w) {
    return std::find(v.begin(), v.end(), w) != v.end();
}

// The mask rule of the search: "?" any run (found at its first place), "#" one character;
// key positions behind the pattern are not looked at.
bool masked(const std::string &pat, const std::string &s) {
    // i walks the pattern and j the key. With "?O?K" on "ROCK" the O is found at 1, so j becomes
    // 2, then the K is found at 3 and the pattern is used up: a match.
    size_t i = 0, j = 0;
    while (i < pat.size()) {
        if (pat[i] == '#') {
            // The one-character mask needs a character to stand on: "STO#" matches "STORM", where
            // it takes the R and the M is not looked at, but it does not match "STO".
            if (j >= s.size()) return false;
            ++i, ++j;
        } else if (pat[i] == '?') {
            ++i;
            // The literal behind "?" runs up to the next mask character or to the end of the
            // pattern.
            size_t e = pat.find_first_of("?#", i);
            std::string lit = pat.substr(i, e == std::string::npos ? std::string::npos : e - i);
            // With no literal behind it, a closing "?" accepts whatever is left. Before another
            // mask it takes nothing itself and leaves the next turn to that mask, so "?#" still
            // asks for one character.
            if (lit.empty()) {
                if (i >= pat.size()) return true;
                continue;
            }
            size_t at = s.find(lit, j);
            if (at == std::string::npos) return false;
            // The scan goes on behind the first place found and does not come back to try a later
            // one, even if the rest of the pattern then fails.
            j = at + lit.size();
            i += lit.size();
        } else {
            if (j >= s.size() || s[j] != pat[i]) return false;
            ++i, ++j;
        }
    }
    return true;
}

// Works on the indexed words, so a mask meets a stop word only in a title made up of nothing but
// stop words.
bool anyWord(const Bib &b, const std::function<bool(const std::string &)> &f) {
    for (const std::string &w : Library::indexed(b))
        if (f(w)) return true;
    return false;
}

// A heading key as the heading rule stores it: padded with blanks to 100.
std::string heading(const std::string &s) {
    // The text must not be longer than 100, as the unsigned difference would wrap round to a huge
    // count. The longest title generated has five words of six letters and four blanks, 34 in all.
    return s + std::string(100 - s.size(), ' ');
}

// Looks at all title words, stop words included, which is why "rock the" can be found as a phrase
// although THE is not indexed beside ROCK. Adding on the left of the comparison keeps a phrase
// longer than the title from wrapping the unsigned count; the loop then simply does not run.
bool inSequence(const Bib &b, const std::vector<std::string> &phrase) {
    for (size_t s = 0; s + phrase.size() <= b.words.size(); ++s)
        if (std::equal(phrase.begin(), phrase.end(), b.words.begin() + long(s))) return true;
    return false;
}

// Volumes are compared by their converted 16-byte keys, so "bd. 3" in a query and "Bd. 3" in an
// item can be the same volume. The length is given explicitly because a zero byte in the key would
// otherwise end the string early.
std::string vol(const std::string &s) {
    uint8_t k[16];
    VOL_Convert(k, s.data(), static_cast<int>(s.size()));
    return std::string(reinterpret_cast<char *>(k), 16);
}

// The library is generated once and shared by the tests of this suite. They read it but do not
// store further records, because the expected answers come from the same lists. What a test
// changes in the process-wide clock or time limit it must put back.
class Retrieval : public testing::Test {
protected:
    static Library lib;
    static std::string dir;
    static ParamSet params;
    // Numbers of three stored sets. The first belongs to the pool and file that the BIB queries
    // search; the other two differ in file or in pool, and a reference to them from BIB must find
    // nothing without failing.
    static int32_t sameSet, otherFileSet, otherPoolSet;

    // The order matters: opening the library creates the directory the configuration is written
    // to, and the configuration must be in COMM before the set files are opened and the sets
    // stored.
    static void SetUpTestSuite() {
        std::string err = lib.open("RT", KV_SOURCE_DIR);
        ASSERT_EQ(err, "");
        // The fixed seed gives the same records on every run. 2910 is 30 times 97, so with ids
        // counted from 1 the last id issued has no record, and the highest stored id lies below
        // the highest issued one.
        err = lib.generate(2910, 7);
        ASSERT_EQ(err, "");
        // Set files of this test.
        std::string cfg = lib.dir + "/test.cfg";
        FILE *f = std::fopen(cfg.c_str(), "w");
        // The set files go into the library's temporary directory and so disappear with it on
        // close.
        std::fprintf(f, "(Files)\nSetFile=%s/sets\n", lib.dir.c_str());
        std::fclose(f);
        params = PAR_ReadFile(cfg.c_str(), 0);
        COMM.config_set = params;
        ASSERT_EQ(SET_Open(), 0);
        // Returns the number under which the set was stored, read after SET_Put and before the set
        // is freed. The query text "WTI=x" matters later: the rebuilt query text shows it in place
        // of the set reference. The check is an EXPECT because an ASSERT cannot be used in a
        // function that returns a value.
        auto store = [](const char *pool, int file, const Ids &ids) {
            ResultSet set;
            SET_Init(&set, pool, file, 0);
            for (int32_t id : ids)
                LST_Put(&set.ids, id);
            std::strcpy(set.query, "WTI=x");
            EXPECT_EQ(SET_Put(&set), 0);
            int32_t n = set.number;
            SET_Free(&set);
            return n;
        };
        sameSet = store("RT", 1, {9, 7, 5, 3, 1});
        otherFileSet = store("RT", 3, {9, 7, 5});
        otherPoolSet = store("XY", 1, {9, 7, 5});
    }
    // The set files are closed first, since lib.close() deletes the directory they lie in. The
    // handle in COMM is cleared once its parameters have been freed.
    static void TearDownTestSuite() {
        SET_Close();
        PAR_FreeMem(params);
        COMM.config_set = 0;
        lib.close();
    }

    // The model's answer: a straight scan of the generated records that uses no index, in the form
    // a query returns.
    Ids bibs(const std::function<bool(const Bib &)> &f) {
        Ids out;
        for (const Bib &b : lib.bibs)
            if (f(b)) out.push_back(b.id);
        return sorted(out);
    }
    // Gives null for an id that was issued without a record, so callers must check. The pointer
    // goes into lib.bibs and holds as long as that vector does not grow.
    const Bib *bib(int id) {
        for (const Bib &b : lib.bibs)
            if (b.id == id) return &b;
        return nullptr;
    }
};

Library Retrieval::lib;
std::string Retrieval::dir;
ParamSet Retrieval::params = 0;
int32_t Retrieval::sameSet = 0, Retrieval::otherFileSet = 0, Retrieval::otherPoolSet = 0;

TEST_F(Retrieval, QueriesAgreeWithAScanOfTheRecords) {
    // The word must be given in upper case, as the model keeps its words folded. For THE this
    // finds just the titles made of stop words alone: "the of" counts, "the rock" does not.
    auto word = [](const char *w) {
        return [w](const Bib &b) { return has(Library::indexed(b), w); };
    };
    auto name = [](const Bib &b, const std::string &n) { return b.author == n || b.coauthor == n; };
    // All words: the title words, the names and subjects whole, and each word of them (the
    // name and subject word indexes of the family).
    auto wordOf = [](const std::string &text, const std::string &w) {
        // Cuts the text at single blanks and compares whole pieces, so "ROCK MUSIC" has the word
        // ROCK but not ROC. The test on end keeps empty pieces from matching, and with them an
        // empty subject or second author.
        size_t at = 0;
        while (at <= text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            if (text.compare(at, end - at, w) == 0 && end > at) return true;
            at = end + 1;
        }
        return false;
    };
    // The inner function captures by value because it outlives the parameter w.
    auto wrd = [&](const std::string &w) {
        return [=](const Bib &b) {
            return has(Library::indexed(b), w) || name(b, w) || b.subject == w || wordOf(b.author, w) ||
                   wordOf(b.coauthor, w) || wordOf(b.subject, w);
        };
    };
    auto itemsOf = [&](const std::function<bool(const Item &)> &f) {
        Ids out;
        for (const Item &i : lib.items)
            if (f(i)) out.push_back(i.id);
        return sorted(out);
    };
    auto bibHas = [&](int id, const char *w) {
        const Bib *b = bib(id);
        return b && has(Library::indexed(*b), w);
    };
    // Expected answer for "IDN=*": the highest id that has a record, not the highest one issued.
    int highest = 0;
    for (const Bib &b : lib.bibs)
        highest = std::max(highest, b.id);

    // phrase sends the query through the phrase search instead of the plain one. The expected ids
    // are worked out from the model while the table is being built, so the library must be
    // complete by then.
    struct Row {
        const char *file;
        std::string query;
        bool phrase;
        Ids expected;
    };
    // Cases that surprise: a tab (\x09) truncates like "?". "YEA=1990 < 2000" includes both ends,
    // and in "TIT=K < R" the upper end takes in all headings starting with R, hence the comparison
    // with "S". In "YEA>1990 AND 1995" the bare value takes over code and relation, giving years
    // after 1995. A reversed range is empty for years, but "IDN=5 < 3" still finds record 5.
    // "WRD=the of" alone finds nothing, yet joined with a year it leaves the year's answer
    // unchanged.
    std::vector<Row> rows = {
        // exact terms, one and several per value
        {"BIB", "WTI=rock", false, bibs(word("ROCK"))},
        {"BIB", "wti=Rock roll", false, bibs([&](const Bib &b) { return word("ROCK")(b) && word("ROLL")(b); })},
        {"BIB", "WTI=rock AND WTI=roll", false, bibs([&](const Bib &b) { return word("ROCK")(b) && word("ROLL")(b); })},
        {"BIB", "WTI=rock OR WTI=storm", false, bibs([&](const Bib &b) { return word("ROCK")(b) || word("STORM")(b); })},
        {"BIB", "WTI=rock NOT WTI=roll", false, bibs([&](const Bib &b) { return word("ROCK")(b) && !word("ROLL")(b); })},
        {"BIB", "WTI=nothing", false, {}},
        // stop words neither narrow nor widen
        {"BIB", "WTI=the", false, bibs(word("THE"))},
        {"BIB", "WTI=the AND WTI=rock", false, bibs(word("ROCK"))},
        {"BIB", "WTI=rock NOT WTI=the", false, bibs(word("ROCK"))},
        {"BIB", "WTI=rock OR WTI=of", false, bibs(word("ROCK"))},
        {"BIB", "WTI=the rock", false, bibs(word("ROCK"))},
        // masks: right and left truncation, one-character mask
        {"BIB", "WTI=ro?", false, bibs([&](const Bib &b) { return anyWord(b, [](auto &w) { return masked("RO?", w); }); })},
        {"BIB", "WTI=?ock", false, bibs([&](const Bib &b) { return anyWord(b, [](auto &w) { return masked("?OCK", w); }); })},
        {"BIB", "WTI=?o?k", false, bibs([&](const Bib &b) { return anyWord(b, [](auto &w) { return masked("?O?K", w); }); })},
        {"BIB", "WTI=r#ck", false, bibs([&](const Bib &b) { return anyWord(b, [](auto &w) { return masked("R#CK", w); }); })},
        {"BIB", "WTI=sto#", false, bibs([&](const Bib &b) { return anyWord(b, [](auto &w) { return masked("STO#", w); }); })},
        {"BIB", "AUT=sm\x09", false, bibs([&](const Bib &b) { return b.author.rfind("SM", 0) == 0 || b.coauthor.rfind("SM", 0) == 0; })},
        {"BIB", "AUT=\x09SON", false, bibs([&](const Bib &b) { return b.author.find("SON") != std::string::npos || b.coauthor.find("SON") != std::string::npos; })},
        {"BIB", "TIT=rock\x09", false, bibs([&](const Bib &b) { return b.title.rfind("ROCK", 0) == 0; })},
        // headings and ranges
        {"BIB", "AUT=smith", false, bibs([&](const Bib &b) { return name(b, "SMITH"); })},
        // Quotes delimit a value and are not searched.
        {"BIB", "AUT=\"smith\"", false, bibs([&](const Bib &b) { return name(b, "SMITH"); })},
        {"BIB", "AUT=\"smith\" OR AUT=\"jones\"", false, bibs([&](const Bib &b) { return name(b, "SMITH") || name(b, "JONES"); })},
        {"BIB", "WTI=\"rock roll\"", false, bibs([&](const Bib &b) { return word("ROCK")(b) && word("ROLL")(b); })},
        {"BIB", "WTI=\"rock", false, bibs(word("ROCK"))}, // no closing quote: to the end
        {"ITM", "WTI=\"light\"", false, itemsOf([&](const Item &i) { return bibHas(i.bib, "LIGHT"); })},
        {"BIB", "TIT=rock", false, bibs([&](const Bib &b) { return b.title == "ROCK"; })},
        {"BIB", "YEA>=2000", false, bibs([](const Bib &b) { return b.year >= 2000; })},
        {"BIB", "YEA>2000", false, bibs([](const Bib &b) { return b.year > 2000; })},
        {"BIB", "YEA<1960", false, bibs([](const Bib &b) { return b.year < 1960; })},
        {"BIB", "YEA<=1960", false, bibs([](const Bib &b) { return b.year <= 1960; })},
        {"BIB", "YEA=1990 < 2000", false, bibs([](const Bib &b) { return b.year >= 1990 && b.year <= 2000; })},
        {"BIB", "YEA>1990 AND 1995", false, bibs([](const Bib &b) { return b.year > 1995; })},
        {"BIB", "TIT<B", false, bibs([](const Bib &b) { return heading(b.title) < heading("B"); })},
        {"BIB", "TIT>=S", false, bibs([](const Bib &b) { return heading(b.title) >= heading("S"); })},
        {"BIB", "TIT>ROCK", false, bibs([](const Bib &b) { return heading(b.title) > heading("ROCK"); })},
        {"BIB", "TIT=K < R", false, bibs([](const Bib &b) { return heading(b.title) >= heading("K") && (b.title < "S"); })},
        {"BIB", "YEA=2000 < 1990", false, {}},
        {"BIB", "TIT=rock <  ", false, {}},
        // families and word searches
        {"BIB", "FAX=rock", false, bibs([&](const Bib &b) { return name(b, "ROCK") || b.subject == "ROCK"; })},
        {"BIB", "WRD=rock", false, bibs(wrd("ROCK"))},
        {"BIB", "WRD=rock stone", false, bibs([&](const Bib &b) { return wrd("ROCK")(b) && wrd("STONE")(b); })},
        {"BIB", "WRD=the stone", false, bibs(wrd("STONE"))},
        {"BIB", "WRD=the of", false, {}},
        {"BIB", "WRD=storm the AND YEA<1960", false, bibs([&](const Bib &b) { return wrd("STORM")(b) && b.year < 1960; })},
        {"BIB", "WRD=the of AND YEA<1960", false, bibs([](const Bib &b) { return b.year < 1960; })},
        // record numbers
        {"BIB", "IDN=5", false, {5}},
        {"BIB", "IDN=97", false, {}},
        {"BIB", "IDN=5 < 3", false, {5}},
        {"BIB", "IDN=90 < 200", false, bibs([](const Bib &b) { return b.id >= 90 && b.id <= 200; })},
        {"BIB", "IDN=2900 < *", false, bibs([](const Bib &b) { return b.id >= 2900; })},
        {"BIB", "IDN=*", false, {highest}},
        // groups and set references
        {"BIB", "(WTI=rock OR WTI=stone) AND YEA>=2000", false, bibs([&](const Bib &b) { return (word("ROCK")(b) || word("STONE")(b)) && b.year >= 2000; })},
        {"BIB", "SET " + std::to_string(sameSet), false, {9, 7, 5, 3, 1}},
        {"BIB", "SET " + std::to_string(sameSet) + " AND IDN=1 < 6", false, {5, 3, 1}},
        {"BIB", "SET " + std::to_string(otherFileSet), false, {}},
        {"BIB", "SET " + std::to_string(otherPoolSet), false, {}},
        {"BIB", "IDN=4 OR SET " + std::to_string(otherPoolSet), false, {4}},
        {"BIB", "WTI=the AND SET " + std::to_string(sameSet), false, {9, 7, 5, 3, 1}},
        // linked indexes: kind 2 with and without volume, 1, 5, 4 with and without
        // sublibrary, 3, 0
        {"ITM", "WTI=rock", false, itemsOf([&](const Item &i) { return bibHas(i.bib, "ROCK"); })},
        {"ITM", "WTI=rock;Bd. 2", false, itemsOf([&](const Item &i) { return bibHas(i.bib, "ROCK") && vol(i.enu) == vol("Bd. 2"); })},
        {"ITM", "WTI=rock ; bd. 3 ", false, itemsOf([&](const Item &i) { return bibHas(i.bib, "ROCK") && vol(i.enu) == vol("Bd. 3"); })},
        {"ITM", "HCA=QA 12", false, itemsOf([&](const Item &i) {
             // Holding ids are unique, so the first holding with the item's id decides.
             for (const Hol &h : lib.hols)
                 if (h.id == i.hol) return h.call == "QA 12";
             return false;
         })},
        {"ITM", "BTN=rock", false, itemsOf([&](const Item &i) { return bibHas(i.bib, "ROCK"); })},
        {"ITM", "BTN=rock;nothing", false, {}},
        {"ITM", "BTN=rock;storm", false, {}},
        {"HOL", "BTI=storm", false, [&] {
             // The lambda is called on the spot, so the row holds the finished list. The title
             // words select the records, and the answer is their holdings.
             Ids out;
             for (const Hol &h : lib.hols)
                 if (bibHas(h.bib, "STORM")) out.push_back(h.id);
             return sorted(out);
         }()},
        {"HOL", "BTI=storm;WEST", false, [&] {
             // The text behind the semicolon narrows the holdings to one sublibrary.
             Ids out;
             for (const Hol &h : lib.hols)
                 if (bibHas(h.bib, "STORM") && h.sub == "WEST") out.push_back(h.id);
             return sorted(out);
         }()},
        {"HLD", "BTI=light", false, [&] {
             Ids out;
             for (const Hold &h : lib.holds)
                 if (bibHas(h.bib, "LIGHT")) out.push_back(h.id);
             return sorted(out);
         }()},
        {"BIB", "IBA=B000123", false, [&] {
             // Barcodes are "B" and the item id in six digits, so this is item 123. The query runs
             // on BIB, so the answer is the id of the item's title, not of the item.
             Ids out;
             for (const Item &i : lib.items)
                 if (i.bar == "B000123") out.push_back(i.bib);
             return sorted(out);
         }()},
        {"BIB", "IBA=B0001\x09", false, [&] {
             // The five characters leave two digits open: items 100 to 199. Several of them can
             // belong to one title, which sorted() then lists once.
             Ids out;
             for (const Item &i : lib.items)
                 if (i.bar.rfind("B0001", 0) == 0) out.push_back(i.bib);
             return sorted(out);
         }()},
        // phrases: the words must follow each other in the title
        {"BIB", "WTI=rock roll", true, bibs([&](const Bib &b) { return word("ROCK")(b) && word("ROLL")(b) && inSequence(b, {"ROCK", "ROLL"}); })},
        {"BIB", "WTI=rock the", true, bibs([&](const Bib &b) { return word("ROCK")(b) && inSequence(b, {"ROCK", "THE"}); })},
        {"BIB", "WRD=storm light", true, bibs([&](const Bib &b) {
             // Word order is checked in the title only; a name or subject counts when the whole
             // heading equals the phrase. No generated name or subject does, so here the titles
             // alone decide.
             return (word("STORM")(b) && word("LIGHT")(b) && inSequence(b, {"STORM", "LIGHT"})) ||
                    name(b, "STORM LIGHT") || b.subject == "STORM LIGHT";
         })},
        {"BIB", "WTI=rock", true, bibs(word("ROCK"))},
    };
    for (const Row &r : rows) {
        // EXPECT lets the remaining rows run after a failure. The ids are compared as returned,
        // without sorting, so a wrong order or a repeated id fails as well.
        Ids got;
        int rc = lib.query(r.file, r.query, &got, r.phrase);
        EXPECT_EQ(rc, 0) << r.query;
        EXPECT_EQ(got, r.expected) << r.file << " " << r.query << (r.phrase ? " (phrase)" : "");
    }
    // The table is only a test when its answers are not trivially empty.
    EXPECT_GT(bibs(word("ROCK")).size(), 100u);
}

TEST_F(Retrieval, QueryTextAndUnknownCodes) {
    Ids got;
    std::string text;
    EXPECT_EQ(lib.query("BIB", "(WTI=rock OR AUT=smith) NOT YEA=1990 < 2000", &got, false, &text),
              0);
    EXPECT_EQ(text, "(WTI=rock OR AUT=smith) NOT YEA=1990 < 2000");
    EXPECT_EQ(
        lib.query("BIB", "SET " + std::to_string(sameSet) + " AND WTI>=x", &got, false, &text), 0);
    // The set reference is replaced by the query text stored with the set in SetUpTestSuite.
    EXPECT_EQ(text, "WTI=x AND WTI>=x");
    // The query text shows a quoted value as written.
    EXPECT_EQ(lib.query("BIB", "AUT=\"smith\" AND WTI=rock", &got, false, &text), 0);
    EXPECT_EQ(text, "AUT=\"smith\" AND WTI=rock");
    // Unknown codes fail and leave the result empty; WRD falls back to the first index.
    EXPECT_EQ(lib.query("BIB", "WTI=rock AND XXX=rock", &got), RET_E_INDEX);
    // WTI=rock alone has hits, so this shows that the ids of the good half are not handed out when
    // the other half fails.
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(lib.query("HOL", "WRD=QA 12", &got), 0);
    Ids expected;
    for (const Hol &h : lib.hols)
        if (h.call == "QA 12") expected.push_back(h.id);
    // Unlike the set of another pool, which exists and just gives no ids, a number without a set
    // is an error.
    EXPECT_EQ(got, sorted(expected));
    // A set that is not stored.
    EXPECT_EQ(lib.query("BIB", "SET 4999", &got), SET_E_NUMBER);
    // A long query text is cut to 250 characters.
    std::string q = "WTI=rock";
    // Starts at 8 characters and grows by 12, stopping at 404 after 33 rounds. The cut at 250
    // falls inside an operator, right after the O of an OR. It concerns the returned text alone;
    // the query itself must still succeed.
    while (q.size() < 400)
        q += " OR WTI=rock";
    EXPECT_EQ(lib.query("BIB", q, &got, false, &text), 0);
    EXPECT_EQ(text, q.substr(0, 250));
}

// Calls the lookup directly with an index and a value, without parser or query tree. The value is
// given in mixed case and must still find the folded heading.
TEST_F(Retrieval, SingleValueLookup) {
    DataDictFile *f = lib.file(1);
    DataDictIndex *aut = GEN_DDIndex(f->indexes, 4);
    std::string v = "Smith";
    // The buffer points into v, so v must outlive the call and the buffer must not be freed by
    // itself.
    DataBuffer value{static_cast<uint32_t>(v.size()), static_cast<uint32_t>(v.size()), v.data()};
    IdList out{};
    ASSERT_EQ(RET_IntField(COMM.current_pool, f, aut, &value, nullptr, &out), 0);
    // The ids are copied out before LST_Free releases the list.
    Ids got(out.ids, out.ids + out.count);
    LST_Free(&out);
    EXPECT_EQ(got, bibs([](const Bib &b) { return b.author == "SMITH" || b.coauthor == "SMITH"; }));
}

// The clock moves on by a minute every time it is read.
time_t g_now = 1000000;
// Time thus depends on how often the clock is read and not on the speed of the machine, which
// makes the timeouts repeatable.
time_t ticking() {
    return g_now += 60;
}

TEST_F(Retrieval, TimeLimit) {
    // Clock and limit are process-wide and are set back in the last two lines. All checks in
    // between are EXPECTs, so a failure does not skip those lines and leave later tests with the
    // ticking clock.
    DAT_SetClock(ticking);
    RET_SetTimeout(5, 0);
    Ids got;
    // A scan over many keys, a multi-term value, a record-number range, a phrase check.
    EXPECT_EQ(lib.query("BIB", "YEA>=1950", &got), RET_E_TIMEOUT);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(lib.query("BIB", "WTI=rock roll", &got), RET_E_TIMEOUT);
    EXPECT_EQ(lib.query("BIB", "IDN=1 < 500", &got), RET_E_TIMEOUT);
    EXPECT_EQ(lib.query("BIB", "WTI=rock", &got, true), 0); // one term: no phrase check
    EXPECT_EQ(lib.query("BIB", "WTI=rock roll", &got, true), RET_E_TIMEOUT);
    // The same word that passes on BIB runs out of time here, because the titles found must still
    // be followed to their items.
    EXPECT_EQ(lib.query("ITM", "WTI=rock", &got), RET_E_TIMEOUT);
    // An exact single term reads one key and never looks at the clock.
    EXPECT_EQ(lib.query("BIB", "WTI=rock", &got), 0);
    EXPECT_EQ(got, bibs([](const Bib &b) { return has(Library::indexed(b), "ROCK"); }));
    // IgnoreTimeout: the further terms of a value end silently with what was read, the
    // shortest list first.
    RET_SetTimeout(5, 1);
    EXPECT_EQ(lib.query("BIB", "WTI=rock roll", &got), 0);
    const Ids rock = bibs([](const Bib &b) { return has(Library::indexed(b), "ROCK"); });
    const Ids roll = bibs([](const Bib &b) { return has(Library::indexed(b), "ROLL"); });
    // The second list is not applied, so the answer is wider than the true AND. If rock had 700
    // titles and roll 650, all 650 of roll would come back. With equal lengths the word named
    // first wins.
    EXPECT_EQ(got, rock.size() <= roll.size() ? rock : roll);
    // No limit.
    RET_SetTimeout(0, 0);
    EXPECT_EQ(lib.query("BIB", "YEA>=1950", &got), 0);
    // Generated years run from 1950 to 2020, so the range must return every stored record.
    EXPECT_EQ(got.size(), lib.bibs.size());
    RET_SetTimeout(120, 0);
    DAT_SetClock(nullptr);
}

} // namespace

// An AND or NOT of a frequent word (a list of many runs) with rare ones is driven by the
// rare list: the frequent list is probed for the rare ids, in whichever order the query names
// them, in one value, in a word search and in a chain of three. The answers are the model's.
TEST(RetrievalByShortest, FrequentAndRareWordsAgreeWithTheModel) {
    // Uses a library of its own. COMM holds a single current pool, so two libraries cannot be open
    // together; this works because the fixture's suite has closed its own before another suite
    // starts.
    Library lib;
    ASSERT_EQ(lib.open("RS", KV_SOURCE_DIR), "");
    Ids common, rare, third;
    for (int n = 1; n <= 6000; ++n) {
        int32_t id = 0;
        ASSERT_EQ(DBM_NewId(lib.pool->name, 1, &id), 0);
        std::string title = "common";
        // With ids from 1 to 6000, "rare" falls on 7, 507 and so on up to 5507, which makes 12
        // records against 6000 with "common". "third" falls on 2000 records.
        if (id % 500 == 7) title += " rare";
        if (id % 3 == 0) title += " third";
        // The records go straight to store(), so lib.bibs stays empty and the three id lists are
        // the model here.
        ASSERT_EQ(lib.store(1, id, {{"245$a", title}}, true), "");
        common.push_back(id);
        if (id % 500 == 7) rare.push_back(id);
        if (id % 3 == 0) third.push_back(id);
    }
    // keep true gives the ids of a that are also in b, keep false those of a that are not in b.
    auto both = [](const Ids &a, const Ids &b, bool keep) {
        Ids out;
        for (int32_t id : a)
            if ((std::find(b.begin(), b.end(), id) != b.end()) == keep) out.push_back(id);
        return sorted(out);
    };
    const Ids rareThird = both(rare, third, true);
    // Guards against rows that would pass on an empty answer. Of the 12 rare ids, 507, 2007, 3507
    // and 5007 are divisible by 3, so 4 are expected here and 8 for "rare NOT third".
    ASSERT_FALSE(rareThird.empty());
    struct Row {
        std::string query;
        Ids expected;
    } rows[] = {
        {"WTI=common AND WTI=rare", sorted(rare)},
        {"WTI=rare AND WTI=common", sorted(rare)},
        {"WTI=rare NOT WTI=common", {}},
        {"WTI=rare NOT WTI=third", both(rare, third, false)},
        {"WTI=common AND WTI=third AND WTI=rare", rareThird},
        {"WTI=common rare", sorted(rare)},
        {"WRD=common rare third", rareThird},
        {"WRD=common nothing", {}},
        {"(WTI=rare OR WTI=nothing) AND WTI=common", sorted(rare)},
        {"WTI=common AND WTI=third", sorted(third)},
    };
    for (const Row &r : rows) {
        Ids got;
        EXPECT_EQ(lib.query("BIB", r.query, &got), 0) << r.query;
        EXPECT_EQ(got, r.expected) << r.query;
    }
    // The query text keeps the order the query gave.
    Ids got;
    std::string text;
    ASSERT_EQ(lib.query("BIB", "WTI=common AND WTI=rare", &got, false, &text), 0);
    // Folded to upper case so that the check does not depend on how the text spells the words.
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Without this check a missing RARE would give npos, the largest value, and the comparison of
    // positions below would pass for nothing.
    ASSERT_NE(text.find("RARE"), std::string::npos) << text;
    EXPECT_LT(text.find("COMMON"), text.find("RARE")) << text;
    // The dictionaries in COMM point to tables and index entries inside lib, so they must be
    // closed before lib goes out of scope.
    lib.close();
}
