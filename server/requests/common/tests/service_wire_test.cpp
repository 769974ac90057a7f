// Code lists, document search, keyword lists, the own password, brief title entry, label
// prints, client-service files and the small services over the wire: the real Server on a
// demo pool built by the demo command file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/ifc.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/transfer.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::num;
using deskwire::trim;

// The world that the Service tests share: one server process with its files, built once for the
// suite. dir is a copy of runtime.dir(), which test bodies use to read the server's files
// directly.
struct Demo {
    DemoRuntime runtime;
    std::string dir;
};
// Null except between SetUpTestSuite and TearDownTestSuite of Service. SetUp and serverPath
// dereference it without a check, so only tests of that fixture may use them.
Demo *demo = nullptr;

// Ten codes besides ENG and GER, with EEE and GGG left out. They place ENG fifth and GER seventh
// among the first ten of the twelve, so PrintFileNameAndTemplatePackages can see both the order
// and the cut: KKK and LLL must not come back.
const char *const EXTRA_LANGUAGES[] = {"AAA", "BBB", "CCC", "DDD", "FFF",
                                       "HHH", "III", "JJJ", "KKK", "LLL"};
// Between 100 and 200, so that the list fills one box of 100 lines and ends in the second.
// LongTableFormPagesWithHaveMore relies on this and has 101 and UV150 written out.
constexpr int LONG_LIST = 150;

// Reads in binary, so comparisons are byte for byte. A file that cannot be opened reads as the
// empty string, just as an empty one does.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Brings a value to exactly n characters, cutting a longer one and filling a shorter one with
// blanks: pad("Z70", 5) gives "Z70" and two blanks. The request bodies are fields of fixed width,
// so one field of the wrong length would shift everything after it.
std::string pad(const std::string &s, size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

// Starts one server for the whole suite and opens one connection per test. What a test stores
// stays for the tests after it: the changed password, for instance, holds for the rest of the run,
// and the other tests log in as SYS.
class Service : public testing::Test {
public:
    // Files are changed first, then the port is set, the pool loaded and the server started. Data
    // written after load() would not be part of the pool that is loaded. A failed ASSERT leaves
    // this function at once, so the later steps do not run on a half-built pool.
    static void SetUpTestSuite() {
        demo = new Demo;
        ASSERT_TRUE(demo->runtime.make(KV_SOURCE_DIR, "kv_service_"));
        const std::string &d = demo->runtime.dir();
        demo->dir = d;
        // 100 patrons of one name, for a search of exactly 100 hits.
        {
            // Appends the IDs 20003000001000 to 20003000001099. DocumentSearchIds picks the patron
            // with i = 5 by the barcode 20003000001005. The inner block closes the stream, which
            // flushes the records before the pool is loaded.
            std::ofstream more(d + "/records/patrons.txt", std::ios::app);
            for (int i = 0; i < 100; ++i)
                more << "\nID  2000300000" << 1000 + i << "\nNAM 1  $a Hundred $b P" << i
                     << "\nTYP 01\nSUB ZB\n";
        }
        // An invoice of the first vendor (V-ALPHA).
        std::ofstream(d + "/records/invoice_headers.txt")
            << "VDR    $L 000000001 $a V-ALPHA\n100 INV-ALPHA-7\n104 EUR\n\n";
        // A table form longer than one box.
        {
            // Row i carries V, T and C with its own number, so a test can tell from the text which
            // rows a page holds. Appending keeps the demo's own forms, which the other list tests
            // read.
            std::ofstream form(d + "/dict/appl_form.ad", std::ios::app);
            form << "FORM=TABLE,NAME=LONG-LIST,TAG=TLONG\n(TLONG)\n";
            for (int i = 1; i <= LONG_LIST; ++i)
                form << "TAG=,INFO=V" << i << ",TEXT=T" << i << ",NAME=C" << i << "\n";
        }
        // Twelve languages, each with a print-template package.
        std::string text = demo->runtime.config();
        std::string more;
        for (const char *code : EXTRA_LANGUAGES) {
            // All extra languages point to the English message table; only their codes and their
            // package folders differ.
            more += std::string(code) + " = ../tables/messages_eng.cfg\n";
            ASSERT_EQ(WIRE_Run("mkdir -p '" + d + "/gui/" + code + "' && echo 'Date " + code +
                               "' > '" + d + "/gui/" + code + "/print_template.pck'"),
                      0);
        }
        size_t messages = text.find("(Messages)\n");
        ASSERT_NE(messages, std::string::npos);
        // The heading with its line end is 11 characters long, so the new lines land directly
        // below it, inside the section and ahead of the languages already listed.
        text.insert(messages + 11, more);
        ASSERT_TRUE(demo->runtime.writeConfig(text));
        ASSERT_TRUE(demo->runtime.setPort());
        ASSERT_TRUE(demo->runtime.load());
        ASSERT_TRUE(demo->runtime.start(KV_SERVER_PROGRAM));
    }
    // Resetting the pointer leaves nothing dangling for the fixture that follows in the same
    // program.
    static void TearDownTestSuite() {
        demo->runtime.remove();
        delete demo;
        demo = nullptr;
    }

protected:
    // A failure here skips the test body, so a test can take client_ as connected. Several
    // requests of one test go over this one connection.
    void SetUp() override { ASSERT_TRUE(client_.open(demo->runtime.port)); }

    // Builds header and body into one request and waits for the answer. It returns a value, so it
    // can use only EXPECT: after a failed call the test goes on with whatever the reply holds,
    // which is why the callers check codes and sizes before cutting fields out.
    WireReply send(const WireLogin &login, const std::string &code, const std::string &action,
                   const std::string &body = "") {
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, code, action) + body, reply));
        return reply;
    }
    // The defaults are the administrator on the bibliographic file in English. Tests name only
    // what differs, such as L-PAT to work on the patron file or GER for the German client files.
    static WireLogin as(const char *library = "L-BIB", const char *user = "SYS",
                        const char *password = "DEMO-ADMIN", const char *language = "ENG") {
        WireLogin l;
        l.user = user;
        l.password = password;
        l.library = library;
        l.application = "UTIL";
        l.language = language;
        return l;
    }
    // Cuts off the IFC header, so offsets in the tests count from the start of the body. A record
    // with the header alone gives an empty string and not an exception from substr.
    static std::string body(const WireReply &r) {
        std::string rec = r.record();
        return rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
    }
    // A file the server names relative to its working directory run/.
    static std::string serverPath(const std::string &name) {
        // A relative name is taken from run/, so "print/x" becomes <dir>/run/print/x. Absolute
        // names and the empty one pass unchanged; prefixing an empty name would turn it into the
        // path of the folder.
        return name.empty() || name[0] == '/' ? name : demo->dir + "/run/" + name;
    }

    WireClient client_;
};

// ---- C0104 ----

struct BoxReply {
    // One list answer taken apart: more is Y when further lines follow, window is the box size,
    // lines is the count the server states, and text is the undivided list, to be split by
    // entries() or lines().
    std::string more, window;
    int lines = 0;
    std::string text;
};

// The offsets follow boxRequest: name 40, data 100 and start 4 make 144, then one character each
// for more and window, four digits for the count, and the text from 150. A shorter body gives
// empty fields and a count of 0, which the checks on window and more then report.
BoxReply box(const std::string &b) {
    BoxReply r;
    if (b.size() < 150) return r;
    r.more = b.substr(144, 1);
    r.window = b.substr(145, 1);
    r.lines = std::atoi(b.substr(146, 4).c_str());
    r.text = b.substr(150);
    return r;
}

// The three-part entries of a list.
std::vector<std::vector<std::string>> entries(const std::string &text) {
    // Each part is four digits of length and then its text: "0002ZB0012Main library0002ZB" gives
    // ZB, Main library, ZB. A new entry starts only if its three length fields, 12 characters,
    // could still fit. Text that breaks off inside an entry gives one with fewer than three parts,
    // so callers check for a size of 3 before indexing.
    std::vector<std::vector<std::string>> out;
    size_t at = 0;
    while (at + 12 <= text.size()) {
        std::vector<std::string> e;
        for (int p = 0; p < 3 && at + 4 <= text.size(); ++p) {
            size_t n = static_cast<size_t>(std::atoi(text.substr(at, 4).c_str()));
            e.push_back(text.substr(at + 4, n));
            at += 4 + n;
        }
        out.push_back(e);
    }
    return out;
}

// The list lines of a list text (each with its length first).
std::vector<std::string> lines(const std::string &text) {
    // The length here counts its own four digits, unlike in entries(), so the next line starts at
    // at + n and each returned line still begins with its length. A length below 8 or past the end
    // stops the split; a length of 0 would otherwise keep the loop in place for good.
    std::vector<std::string> out;
    size_t at = 0;
    while (at + 4 <= text.size()) {
        size_t n = static_cast<size_t>(std::atoi(text.substr(at, 4).c_str()));
        if (n < 8 || at + n > text.size()) break;
        out.push_back(text.substr(at, n));
        at += n;
    }
    return out;
}

// The lone blank stands where the answer carries its more flag, which keeps window at position 145
// in both directions.
std::string boxRequest(const std::string &name, const std::string &data = "", int start = 0,
                       const std::string &window = " ") {
    return pad(name, 40) + pad(data, 100) + num(start, 4) + " " + window;
}

TEST_F(Service, CodeListsByName) {
    // One request per row. An empty action asks for list lines, TEXT for three-part entries, and
    // this shows in the counts: SUB-LIBRARY counts 2 as a list, a heading and ZB, but 1 as
    // entries. PASS-LIBRARY and SERIAL-PATTERN-TYPE come as entries even with an empty action;
    // 000385300038530003853 is one entry with 853 in all three parts.
    struct Row {
        const char *what;
        const char *library;
        const char *name;
        const char *action;
        const char *data;
        // The two rows for an unknown name send Q to see what becomes of it: the list form answers
        // its own S, while the TEXT form gives the Q back.
        const char *window;     // sent
        const char *answer;     // window size answered
        int noLines;            // -1: not checked
        std::vector<std::string> texts; // found in this order in the list text
    } rows[] = {
        {"sublibraries", "L-BIB", "SUB-LIBRARY", "", "", " ", "S", 2, {"Code", "ZB", "Main library"}},
        {"sublibraries, underscore", "L-BIB", "SUB_LIBRARY", "", "", " ", "S", 2,
         {"Code", "ZB", "Main library"}},
        {"sublibraries as entries", "L-BIB", "SUB-LIBRARY", "TEXT", "", " ", "S", 1,
         {"0002ZB0012Main library0002ZB"}},
        {"vendor currencies", "L-BIB", "VENDOR-CURRENCY-NAME", "", "V-ALPHA", " ", "S", 3,
         {"Code", "EUR", "Euro", "USD", "US dollar"}},
        {"all currencies", "L-BIB", "Z82-CURRENCY-NAME", "", "", " ", "S", 5,
         {"EUR", "Euro", "GBP", "Pound sterling", "JPY", "Yen", "USD", "US dollar"}},
        // the demo's invoice and the one added here
        {"vendor invoices", "L-BIB", "VENDOR-INVOICE-NUMBER", "", "V-ALPHA", " ", "S", 3,
         {"AL-2026-117", "INV-ALPHA-7"}},
        {"vendor contacts", "L-BIB", "VENDOR-SUB-LIB-CONTACT", "", "V-ALPHA", " ", "S", 3,
         {"Anne Order", "Bob Claims"}},
        {"order numbers of title 2", "L-PAT", "ORDER-ISBN", "", "X000000002", " ", "S", -1,
         {"000000002"}},
        {"table form as entries", "L-BIB", "ITEM-STATUS", "TEXT", "", " ", "S", 5,
         {"000201", "000202", "000203", "000204", "000205"}},
        {"parameter table as entries", "L-BIB", "MATERIAL-TYPE", "TEXT", "", " ", "S", 3,
         {"000201", "0012Regular loan000201", "0014Reference only"}},
        {"pass library", "L-BIB", "PASS-LIBRARY", "", "", " ", "S", 1, {"0005L-BIB", "L-BIB - "}},
        {"constant", "L-BIB", "SERIAL-PATTERN-TYPE", "", "", " ", "S", 1,
         {"000385300038530003853"}},
        {"unknown name", "L-BIB", "NO-SUCH-LIST", "", "", "Q", "S", 0, {}},
        {"unknown name as entries", "L-BIB", "NO-SUCH-LIST", "TEXT", "", "Q", "Q", 0, {}},
        {"unknown vendor", "L-BIB", "VENDOR-CURRENCY-NAME", "", "NOBODY", " ", "S", 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        WireReply reply =
            send(as(r.library), "C0104", r.action, boxRequest(r.name, r.data, 0, r.window));
        BoxReply b = box(body(reply));
        EXPECT_EQ(b.window, r.answer);
        EXPECT_EQ(b.more, "N");
        if (r.noLines >= 0) {
            // The count is compared with the heading included where there is one: V-ALPHA's
            // currencies are 3, for the heading, EUR and USD.
            EXPECT_EQ(b.lines, r.noLines) << b.text;
        }
        if (r.noLines == 0) {
            EXPECT_EQ(b.text, "");
        }
        size_t at = 0;
        for (const std::string &t : r.texts) {
            // Searching on from the end of the last hit checks the order as well as the presence.
            // After a miss the position stays, so one absent text does not make the following ones
            // fail too.
            size_t hit = b.text.find(t, at);
            EXPECT_NE(hit, std::string::npos) << t << " in " << b.text;
            if (hit != std::string::npos) at = hit + t.size();
        }
    }
    // Record lists end each line with the key the box takes: the currency's code in four, the
    // invoice's number in thirty.
    struct Keyed {
        // Checks the tail of the first record line, since the key is what the client puts into its
        // field once a line is chosen.
        const char *name, *data;
        std::string key;
    } keyed[] = {{"Z82-CURRENCY-NAME", "", "EUR "},
                 {"VENDOR-INVOICE-NUMBER", "V-ALPHA", pad("AL-2026-117", 30)}};
    for (const Keyed &k : keyed) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> l =
            lines(box(body(send(as(), "C0104", "", boxRequest(k.name, k.data)))).text);
        // l[0] is the heading, so l[1] is the first record. Both sizes are checked before the
        // substr below, whose start would wrap round if the line were shorter than the key.
        ASSERT_GE(l.size(), 2u);
        ASSERT_GE(l[1].size(), k.key.size());
        EXPECT_EQ(l[1].substr(l[1].size() - k.key.size()), k.key) << l[1];
    }
    WireReply unknown = send(as(), "C0104", "", boxRequest("VENDOR-CURRENCY-NAME", "NOBODY"));
    // An unknown vendor gives an empty list, as in the table above, and also a message; the header
    // carries both its number and, checked at the end of this test, its text.
    EXPECT_EQ(unknown.header.error_control_id, 117);
    // Title 1 has no subscriptions: no copy sequences.
    WireReply sequences = send(as(), "C0104", "", boxRequest("Z16-COPY-SEQUENCE", "1"));
    EXPECT_EQ(sequences.header.error_control_id, 0);
    // At most the heading may be there. Having no copy sequences is an ordinary answer with
    // control id 0, unlike the unknown vendor.
    EXPECT_LE(box(body(sequences)).lines, 1);
    // The serial title's three subscriptions give their copy sequences.
    for (const char *action : {"", "TEXT"}) {
        SCOPED_TRACE(action);
        BoxReply copies = box(body(send(as(), "C0104", action,
                                        boxRequest("Z16-COPY-SEQUENCE",
                                                   std::to_string(WIRE_SERIAL_TITLE)))));
        // Both forms count 4 here, so TEXT does not give one line fewer as it does for SUB-LIBRARY
        // (2 against 1).
        EXPECT_EQ(copies.lines, 4) << copies.text;
        EXPECT_NE(copies.text.find("3"), std::string::npos) << copies.text;
    }
    EXPECT_STREQ(unknown.header.error_text, "Vendor not found");
}

TEST_F(Service, OrderNumbersTakeTheRecordNumberFromTheSecondCharacter) {
    // The data is one leading character and nine digits: "7000000002" means record 2, not seven
    // thousand million and two. The leading character differs between the requests, 7 and 2 here
    // and X in CodeListsByName, and must not affect which title is found.
    BoxReply two = box(body(send(as(), "C0104", "", boxRequest("ORDER-ISBN", "7000000002"))));
    BoxReply three = box(body(send(as(), "C0104", "", boxRequest("ORDER-ISBN", "2000000003"))));
    ASSERT_GE(two.lines, 2) << two.text;
    std::vector<std::string> l = lines(two.text);
    // lines() stops at the first bad length, so equal counts also show that the length at the head
    // of every line is right.
    ASSERT_EQ(static_cast<int>(l.size()), two.lines);
    EXPECT_NE(two.text.find("000000002"), std::string::npos) << two.text;
    // Title 3 has order numbers of its own, as the third check shows, so their absence here proves
    // that the list is limited to the title asked for.
    EXPECT_EQ(two.text.find("000000003"), std::string::npos) << two.text;
    EXPECT_NE(three.text.find("000000003"), std::string::npos) << three.text;
}

TEST_F(Service, FormCodesOfTheCurrentPoolAndFileOnly) {
    // Every file has a display form FULL: each list names it once, and only the forms of its
    // own file besides.
    struct Row {
        // FULL exists in both files. The other five are forms of L-BIB only, so they serve as
        // present in one row and as absent in the other.
        const char *library;
        std::vector<std::string> present, absent;
    } rows[] = {
        {"L-BIB", {"ALLNUMB", "BRIEFCAT", "EDIT", "FULL", "LENDERISBD", "TAGS"}, {}},
        {"L-PAT", {"FULL"}, {"ALLNUMB", "BRIEFCAT", "EDIT", "LENDERISBD", "TAGS"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.library);
        BoxReply b = box(body(send(as(r.library), "C0104", "", boxRequest("SEARCH-FORMAT-CODES"))));
        // This list answers the window X, where the lists in CodeListsByName answer S.
        EXPECT_EQ(b.window, "X");
        std::vector<std::string> codes;
        for (const auto &e : entries(b.text)) {
            ASSERT_EQ(e.size(), 3u);
            // The third part is what goes back to the client's field, so for a form it has to be
            // the code itself. Only then are the codes collected for the counts below.
            EXPECT_EQ(e[0], e[2]);
            codes.push_back(e[0]);
        }
        // This list has no heading to count, even with an empty action: the stated number is the
        // number of entries.
        EXPECT_EQ(b.lines, static_cast<int>(codes.size()));
        for (const std::string &c : r.present)
            EXPECT_EQ(std::count(codes.begin(), codes.end(), c), 1) << c;
        for (const std::string &c : r.absent)
            EXPECT_EQ(std::count(codes.begin(), codes.end(), c), 0) << c;
    }
    // A form's words come from its text name (LONG=) in the language of the session: the loans'
    // sort forms share their names with the sorts of other files ("001") and have the words
    // of the loans, each its own (the three sort alike, by the due date, and are told apart by
    // the name a request gives); a form without a text name shows its name.
    BoxReply sorts = box(body(send(as("L-PAT"), "C0104", "TEXT", boxRequest("LOAN-SORT-TYPE"))));
    // The codes are kept in a vector beside the map because a map would swallow a form listed
    // twice. The map comparison in turn demands exactly these three forms and no others.
    std::vector<std::string> codes;
    std::map<std::string, std::string> sortWords;
    for (const auto &e : entries(sorts.text)) {
        ASSERT_EQ(e.size(), 3u);
        codes.push_back(e[0]);
        sortWords[e[0]] = e[1];
    }
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "001"), 1);
    EXPECT_EQ(sortWords, (std::map<std::string, std::string>{{"DUE", "Due date"},
                                                         {"004", "Due date (sort key 4)"},
                                                         {"001", "Due date (sort key 1)"}}));
    // The item sorts (VOLUME, 003, 007) read as their words too, none as its code.
    BoxReply itemSorts = box(body(send(as("L-PAT"), "C0104", "TEXT", boxRequest("ITEM-SORT-TYPE"))));
    // Without this check an empty list would pass the loop below without a single comparison.
    ASSERT_FALSE(entries(itemSorts.text).empty());
    for (const auto &e : entries(itemSorts.text)) {
        ASSERT_EQ(e.size(), 3u);
        EXPECT_EQ(e[1], "Volume") << e[0];
    }
    for (const auto &e : entries(box(body(send(as("L-PAT"), "C0104", "", boxRequest("SEARCH-FORMAT-CODES")))).text))
        if (e.size() == 3 && e[0] == "FULL") EXPECT_EQ(e[1], "FULL");
    // Browse codes are the scan-marked indexes of the file (the vendor list browses both).
    BoxReply scan = box(body(send(as("L-VEN"), "C0104", "", boxRequest("SEARCH-BROWSE-CODES"))));
    // The exact size is asserted first, as the next lines index both entries. The order counts
    // too: COD before NAM.
    ASSERT_EQ(entries(scan.text).size(), 2u);
    EXPECT_EQ(entries(scan.text)[0][0], "COD");
    EXPECT_EQ(entries(scan.text)[1][0], "NAM");
    // An index names itself in words: from the texts (AUT, YEA), else by its long name.
    std::map<std::string, std::string> words;
    // The map is filled first and then read with []. An index that is missing from the list gives
    // an empty word there, so it fails its comparison and again the check over all words.
    for (const auto &e : entries(box(body(send(as("L-BIB"), "C0104", "", boxRequest("SEARCH-FIND-CODES")))).text))
        if (e.size() == 3) words[e[0]] = e[1];
    EXPECT_EQ(words["WRD"], "All words");
    EXPECT_EQ(words["WTI"], "Title words");
    EXPECT_EQ(words["AUT"], "Author");
    for (const auto &[code, text] : words) EXPECT_FALSE(text.empty() || text == code) << code;
}

TEST_F(Service, LongTableFormPagesWithHaveMore) {
    // Start 1 asks for the first 100 lines and start 101 for the rest. V99 belongs to the first
    // page and must be gone from the second, while V150, the last row of the form, must be on it.
    // The list puts a U before each value, hence UV1.
    BoxReply first = box(body(send(as(), "C0104", "", boxRequest("LONG-LIST", "", 1))));
    EXPECT_EQ(first.more, "Y");
    EXPECT_EQ(first.lines, 100);
    EXPECT_NE(first.text.find("UV1"), std::string::npos) << first.text.substr(0, 400);
    BoxReply last = box(body(send(as(), "C0104", "", boxRequest("LONG-LIST", "", 101))));
    EXPECT_EQ(last.more, "N");
    EXPECT_EQ(last.text.find("UV99"), std::string::npos);
    EXPECT_NE(last.text.find("UV150"), std::string::npos);
}

// ---- C0140 ----

struct Found {
    // result is the control id of the header, not a count: in these tests 0 stands for a plain
    // hit, 100 for a full set of 100, 101 for none and 130 for a query that is too long.
    int result = 0;
    int count = 0;
    std::vector<long> ids;
};

// The body is the query 500, the library 5 and the count 3, so the record numbers start at 508
// with nine digits each. Two hits need 526 characters. Numbers the body does not hold are left
// out, so ids can be shorter than count; the tests compare the two sizes to notice that.
Found found(const WireReply &reply, const std::string &b) {
    Found f;
    f.result = reply.header.error_control_id;
    if (b.size() < 508) return f;
    f.count = std::atoi(b.substr(505, 3).c_str());
    for (int i = 0; i < f.count && 508 + (i + 1) * 9 <= static_cast<int>(b.size()); ++i)
        f.ids.push_back(std::atol(b.substr(508 + i * 9, 9).c_str()));
    return f;
}

TEST_F(Service, DocumentSearchIds) {
    // Searches as a session on the patron file. The five characters after the query are L-BIB all
    // the same, and the three zeros hold the place of the count that found() reads from the
    // answer.
    auto search = [&](const std::string &query) {
        WireReply r = send(as("L-PAT"), "C0140", "", pad(query, 500) + "L-BIB" + "000");
        return found(r, body(r));
    };
    Found one = search("BAR=20003000001005");
    // Guards the last comparison, in which the same patron must come back when the barcode is
    // joined to the name.
    ASSERT_EQ(one.ids.size(), 1u);
    struct Row {
        // The # narrows the search: HUNDRED alone gives 100 patrons, with one barcode added 1, and
        // with SMITH added none, although a Smith exists in the file. The last query has 11 + 110
        // = 121 characters and fits its field of 500; it becomes too long only when each # is
        // expanded.
        const char *what;
        std::string query;
        int result;
        int count;
    } rows[] = {
        {"terms joined by #", "NAM=HUNDRED#BAR=20003000001005", 0, 1},
        {"exactly 100", "NAM=HUNDRED", 100, 100},
        {"none", "NAM=NOBODY", 101, 0},
        {"none after #", "NAM=HUNDRED#NAM=SMITH", 101, 0},
        {"expansion past the query limit", "NAM=HUNDRED" + std::string(110, '#'), 130, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Found f = search(r.query);
        EXPECT_EQ(f.result, r.result);
        EXPECT_EQ(f.count, r.count);
        // Compares the numbers actually delivered with the expected count, so an answer that
        // states 100 but carries fewer fails.
        EXPECT_EQ(static_cast<int>(f.ids.size()), r.count);
    }
    EXPECT_EQ(search("NAM=HUNDRED#BAR=20003000001005").ids, one.ids);
    WireReply tooLong = send(as("L-PAT"), "C0140", "",
                             pad("NAM=HUNDRED" + std::string(110, '#'), 500) + "L-BIB000");
    EXPECT_STREQ(tooLong.header.error_text, "The search is longer than a query may be");
}

// ---- C0147 ----

TEST_F(Service, KeywordListsOfPatronsVendorsAndBudgets) {
    // noLines counts the heading: one vendor gives 2, two vendors give 3, and no hit gives 0. The
    // order rows name records whose sorted order differs from another plausible one, so a missing
    // or wrong sort shows.
    struct Row {
        const char *list;
        const char *text;
        int noLines;
        std::vector<std::string> order; // found in this order after the heading
    } rows[] = {
        {"Z70", "", 0, {}},
        {"Z70", "ALPHA BOOKS", 2, {"Alpha Books"}},
        // sort key 1 orders vendors by name, not by record number
        {"Z70", "WRD=\"ZETA MEDIA\" OR WRD=\"ALPHABET PRESS\"", 3, {"Alphabet Press", "Zeta Media"}},
        // sort key 8 orders budgets by name, not by code
        {"Z76", "WRD=B-ART OR WRD=B-MUS OR WRD=B-SCI", 4, {"B-MUS", "B-SCI", "B-ART"}},
        {"Z303", "SMITH", 2, {"Smith, John"}},
        // no sort key: the order of the search
        {"Z303", "BEN=SMITHY OR BEN=SMITH", 3, {"Smithy, Anne", "Smith, John"}},
        {"Z303", "NAM=WEBER", 2, {"Weber, Karl"}},
        {"Z303", "NOBODY", 0, {}},
        {"Z99", "SMITH", 0, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.list) + " " + r.text);
        WireReply reply =
            send(as("L-PAT"), "C0147", "", pad(r.list, 5) + " " + pad(r.text, 510));
        // A search without hits and the unserved list Z99 are no errors either; they answer
        // normally with a count of 0.
        EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        std::string b = body(reply);
        ASSERT_GE(b.size(), 520u);
        // List 5, a blank and text 510 make 516 characters, then come four digits for the count
        // and the lines from 520.
        EXPECT_EQ(std::atoi(b.substr(516, 4).c_str()), r.noLines);
        std::vector<std::string> l = lines(b.substr(520));
        // For a count of 0 the number of lines is left open here, because a heading may still be
        // sent, as the Z70 row with an empty text shows.
        if (r.noLines > 0) {
            EXPECT_EQ(static_cast<int>(l.size()), r.noLines);
        }
        if (std::string(r.list) == "Z70" && r.text[0] == 0) {
            EXPECT_EQ(l.size(), 1u); // the heading alone
        }
        size_t at = 0;
        std::string text = b.substr(520);
        for (const std::string &t : r.order) {
            size_t hit = text.find(t, at);
            EXPECT_NE(hit, std::string::npos) << t << " in " << text;
            if (hit != std::string::npos) at = hit;
        }
    }
}

// ---- C0150 ----

TEST_F(Service, OwnPasswordChangeThenLogin) {
    // The user changes the password in a session of its own, logged in with the old one. The new
    // one fills the field of ten characters exactly, so the login that follows also shows that its
    // last character was kept.
    WireReply changed = send(as("L-BIB", "CATALOGUER", "DEMO-CAT"), "C0150", "", pad("NEW-CAT-PW", 10));
    ASSERT_EQ(changed.header.error_code, 0) << changed.header.error_text;
    // The body of the login check C0111: sublibrary in 5, 40 blanks and an N. The tests that fetch
    // files send the same fields.
    std::string fields = "ZB   " + std::string(40, ' ') + "N";
    WireReply fresh = send(as("L", "CATALOGUER", "NEW-CAT-PW"), "C0111", "", fields);
    EXPECT_EQ(fresh.header.error_code, 0) << fresh.header.error_text;
    WireReply old = send(as("L", "CATALOGUER", "DEMO-CAT"), "C0111", "", fields);
    // The old password has to stop working at once, on the same running server and without a
    // reload.
    EXPECT_EQ(old.header.error_control_id, 125);
    // A connection's log lines are written before Server closes it.
    ASSERT_TRUE(client_.finish());
    std::string log = readFile(demo->dir + "/run/request.log");
    // Finding the request code first shows that the log was written and could be read; without it
    // the two searches for passwords would also succeed on an empty string.
    EXPECT_NE(log.find("C0150"), std::string::npos);
    EXPECT_EQ(log.find("NEW-CAT-PW"), std::string::npos);
    EXPECT_EQ(log.find("DEMO-CAT"), std::string::npos);
    // The user table is searched for the new password in its readable form, which must not be
    // stored there.
    EXPECT_EQ(readFile(demo->dir + "/tables/users.tab").find("NEW-CAT-PW"), std::string::npos);
}

// ---- C0161 ----

struct BriefRow {
    // One row of the entry form. On the wire it takes 140 characters: file 3, flag 1, tag 5, code
    // 1, label 30, value 100. The file is not kept here, since briefRequest sends BIB for every
    // filled row.
    std::string flag, tag, code, label, value;
};

// The head is 5 + 9 + 9 + 10 = 33 characters, the count follows in four digits, and the rows start
// at 37. All 50 rows are always sent, unused ones blank, so the body has 7037 characters whatever
// the count says. A negative count means the number of rows given.
std::string briefRequest(const std::vector<BriefRow> &rows, int count = -1) {
    std::string b = pad("", 5) + num(0, 9) + num(0, 9) + pad("", 10);
    b += num(count >= 0 ? count : static_cast<long>(rows.size()), 4);
    for (size_t i = 0; i < 50; ++i) {
        BriefRow r = i < rows.size() ? rows[i] : BriefRow{};
        b += pad(i < rows.size() ? "BIB" : "", 3) + pad(r.flag, 1) + pad(r.tag, 5) +
             pad(r.code, 1) + pad(r.label, 30) + pad(r.value, 100);
    }
    return b;
}

// Reads back what briefRequest lays out: the count at 33 and row i at 37 + i * 140, so the second
// row starts at 177. The body must be long enough for its count, as substr throws when a start
// lies past the end. Values come back without their padding.
std::vector<BriefRow> briefRows(const std::string &b, int *count) {
    std::vector<BriefRow> rows;
    *count = std::atoi(b.substr(33, 4).c_str());
    for (int i = 0; i < *count; ++i) {
        std::string r = b.substr(37 + static_cast<size_t>(i) * 140, 140);
        rows.push_back({trim(r.substr(3, 1)), trim(r.substr(4, 5)), trim(r.substr(9, 1)),
                        trim(r.substr(10, 30)), trim(r.substr(40, 100))});
    }
    return rows;
}

TEST_F(Service, BriefTitleEntry) {
    WireReply get = send(as(), "C0161", "GET", briefRequest({}));
    ASSERT_EQ(get.header.error_code, 0) << get.header.error_text;
    int count = 0;
    std::vector<BriefRow> rows = briefRows(body(get), &count);
    // Asserted before the loop below indexes five rows.
    ASSERT_EQ(count, 5);
    // The rows in the order of the form. The flag tells whether a row may stay empty: the title
    // alone has N, and the WRITE requests below bear this out, one refused for lack of a title,
    // the other accepted with empty Y rows.
    struct Want {
        const char *flag, *tag, *code, *label;
    } want[] = {{"Y", "100", "a", "Author"},
                {"N", "245", "a", "Title"},
                {"Y", "245", "b", "Subtitle"},
                {"Y", "264", "c", "Year of publication"},
                {"Y", "020", "a", "ISBN"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].flag, want[i].flag);
        EXPECT_EQ(rows[i].tag, want[i].tag);
        EXPECT_EQ(rows[i].code, want[i].code);
        EXPECT_EQ(rows[i].label, want[i].label);
        EXPECT_EQ(rows[i].value, "");
    }

    // Searches the bibliographic file, where the patron tests search L-PAT; the entries below must
    // turn up here or nowhere.
    auto search = [&](const std::string &query) {
        WireReply r = send(as("L-BIB"), "C0140", "", pad(query, 500) + "L-BIB000");
        return found(r, body(r));
    };
    // A required row left empty: nothing is stored, the warning names the row.
    rows[0].value = "Nobodyknows";
    WireReply refused = send(as(), "C0161", "WRITE", briefRequest(rows));
    EXPECT_EQ(refused.header.error_code, 20);
    // The control id is the position of the missing row counted from 1: the title is the second
    // row of the form.
    EXPECT_EQ(refused.header.error_control_id, 2);
    EXPECT_STREQ(refused.header.error_text, "A required value is missing");
    // The author was filled in, so had the record been stored in spite of the refusal, this search
    // would find it instead of answering 101.
    EXPECT_EQ(search("AUT=NOBODYKNOWS").result, 101);

    // A valid entry, sent for the patron file with a row the form does not offer, goes into
    // the bibliographic file with the form's fields only.
    rows[1].value = "Quokka habits";
    // A sixth row with a tag that is not among the five of the form. It is counted in the request
    // like the others, so leaving it out is up to the server.
    rows.push_back({"Y", "650", "a", "", "Injected"});
    WireReply stored = send(as("L-PAT"), "C0161", "WRITE", briefRequest(rows));
    ASSERT_EQ(stored.header.error_code, 0) << stored.header.error_text;
    std::string b = body(stored);
    long id = std::atol(b.substr(5, 9).c_str());
    EXPECT_GT(id, 0);
    // The number of the new record comes in both nine-digit fields of the head, which the request
    // sent as zeros.
    EXPECT_EQ(std::atol(b.substr(14, 9).c_str()), id);
    // The display of the stored record follows the 50 rows: 37 + 7000 = 7037, four digits for its
    // number of lines, then the lines.
    size_t tail = 37 + 50 * 140;
    ASSERT_GE(b.size(), tail + 4);
    int displayLines = std::atoi(b.substr(tail, 4).c_str());
    EXPECT_GT(displayLines, 0);
    // Searching from tail on matters: the rows before it have value fields of their own, and a hit
    // there would say nothing about the display.
    EXPECT_NE(b.find("Quokka habits", tail), std::string::npos) << b.substr(tail);
    EXPECT_NE(b.find("Nobodyknows", tail), std::string::npos);
    // The title is indexed right after the WRITE, and the number found is the one the answer gave.
    // The extra row left no trace in the subject index.
    Found title = search("WTI=QUOKKA");
    ASSERT_EQ(title.ids.size(), 1u);
    EXPECT_EQ(title.ids[0], id);
    EXPECT_EQ(search("SUB=INJECTED").result, 101);
}

// ---- C0154 ----

TEST_F(Service, GivenRecordsInTheirOrder) {
    std::string block = num(3, 9) + num(1, 9) + num(2, 9);
    // The block has room for 4000 numbers of nine digits. The rest is filled with zeros, and the
    // count after it says that three are meant.
    block.resize(36000, '0');
    WireReply reply = send(as(), "C0154", "", block + num(3, 6) + num(0, 6) + num(0, 6));
    ASSERT_EQ(reply.header.error_code, 0) << reply.header.error_text;
    std::string b = body(reply);
    ASSERT_GE(b.size(), 36000u + 28);
    // The request sent 3, 0 and 0 in these three fields; the zeros come back as 1. After them
    // follow four digits for the lines, six more for the number of records, and the lines from
    // 36028.
    EXPECT_EQ(b.substr(36000, 18), "000003000001000001");
    EXPECT_EQ(b.substr(36018, 4), "0003");
    EXPECT_EQ(b.substr(36022, 6), "000003");
    std::vector<std::string> l = lines(b.substr(36028));
    ASSERT_EQ(l.size(), 3u);
    // Each line ends with the record it stands for.
    const char *order[] = {"000000003", "000000001", "000000002"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(l[i].substr(l[i].size() - 9), order[i]) << l[i];

    // A number that names no stored record keeps its row, an empty one: the rows stay in step
    // with the numbers sent.
    block = num(3, 9) + num(999999, 9) + num(1, 9);
    block.resize(36000, '0');
    reply = send(as(), "C0154", "", block + num(3, 6) + num(0, 6) + num(0, 6));
    ASSERT_EQ(reply.header.error_code, 0) << reply.header.error_text;
    b = body(reply);
    ASSERT_GE(b.size(), 36000u + 28);
    EXPECT_EQ(b.substr(36018, 4), "0003");
    l = lines(b.substr(36028));
    ASSERT_EQ(l.size(), 3u);
    // The row without a record still ends in the number that was asked for, so the client can tell
    // which of its numbers came to nothing.
    const char *kept[] = {"000000003", "000999999", "000000001"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(l[i].substr(l[i].size() - 9), kept[i]) << l[i];
    EXPECT_LT(l[1].size(), l[0].size()) << "no title in the empty row: " << l[1];
}

// ---- C0136 ----

TEST_F(Service, BarcodeLabels) {
    // Printer number 2, two blank fields of 100 and the count 4, then 30 characters per barcode.
    // The count is passed separately from the list, as the server reads it from its own field.
    auto request = [](const std::vector<std::string> &barcodes, int count) {
        std::string b = num(1, 2) + pad("", 100) + pad("", 100) + num(count, 4);
        for (const std::string &c : barcodes)
            b += pad(c, 30);
        return b;
    };
    WireReply printed = send(as("L-ITM"), "C0136", "",
                             request({"30001000000001", "NO-SUCH", "30001000000002"}, 3));
    ASSERT_EQ(printed.header.error_code, 0) << printed.header.error_text;
    // The name of the print file comes in the first of the two wide fields, right after the two
    // digits.
    std::string name = trim(body(printed).substr(2, 100));
    ASSERT_FALSE(name.empty());
    // Named by its real path, which the client's file transfer takes.
    EXPECT_EQ(name[0], '/') << name;
    EXPECT_EQ(name.find(".."), std::string::npos) << name;
    std::string print = readFile(serverPath(name));
    size_t first = print.find("30001000000001");
    EXPECT_NE(first, std::string::npos) << print;
    // Searching on from the first label checks the order of the request. The unknown barcode
    // between the two must neither stop the print nor take the second label with it.
    EXPECT_NE(print.find("30001000000002", first), std::string::npos) << print;

    // One barcode 101 times: the limit of 100 goes by the number of entries, not by different
    // barcodes.
    std::vector<std::string> many(101, "30001000000001");
    WireReply refused = send(as("L-ITM"), "C0136", "", request(many, 101));
    EXPECT_EQ(refused.header.error_control_id, 131);
    EXPECT_STREQ(refused.header.error_text, "At most 100 barcodes can be printed at once");
}

// ---- C0171, C0173, C0180 ----

TEST_F(Service, ClientServiceFilesAreCopiedAsUtf8) {
    // A module and a name make the file name: CAT and menu give CAT_menu.xml, while p_export
    // without a module gives p_export.xml. Only the definition has an HTML page beside it.
    struct Row {
        const char *what;
        const char *module;
        const char *name;
        const char *source; // under gui/GER/, empty: nothing copied
        bool html;
    } rows[] = {
        {"menu", "CAT", "menu", "CAT_menu.xml", false},
        {"definition", "", "p_export", "p_export.xml", true},
        {"name with ../", "", "../../etc/korvella", "", false},
        {"module with ../", "../GER/CAT", "menu", "", false},
        {"missing definition", "", "p_none", "", false},
    };
    // The login check, after which the connection serves file transfers.
    WireReply login = send(as("L-BIB", "SYS", "DEMO-ADMIN", "GER"), "C0111", "",
                           "ZB   " + std::string(40, ' ') + "N");
    ASSERT_EQ(login.header.error_code, 0) << login.header.error_text;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Module 20, name 30 and two path fields of 100 sent blank; the server fills these in the
        // answer, the XML copy at 50 and the HTML copy at 150, with four digits behind them at
        // 250.
        WireReply reply = send(as("L-BIB", "SYS", "DEMO-ADMIN", "GER"), "C0171", "",
                               pad(r.module, 20) + pad(r.name, 30) + pad("", 100) + pad("", 100));
        ASSERT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        std::string b = body(reply);
        ASSERT_GE(b.size(), 254u);
        std::string copy = trim(b.substr(50, 100));
        std::string html = trim(b.substr(150, 100));
        EXPECT_EQ(b.substr(250, 4), "0000");
        // Names that lead out of the folder and names without a file are answered alike: no error
        // in the header and both paths blank.
        if (r.source[0] == 0) {
            EXPECT_EQ(copy, "");
            EXPECT_EQ(html, "");
            continue;
        }
        ASSERT_FALSE(copy.empty());
        // Both are named as the file transfer fetches them: whole paths without "..".
        for (const std::string &path : {copy, html}) {
            if (path.empty()) continue;
            EXPECT_EQ(path[0], '/') << path;
            EXPECT_EQ(path.find(".."), std::string::npos) << path;
            WireFetch fetched;
            // The fetch uses the connection that passed the login check above, not a new one.
            ASSERT_TRUE(WIRE_Fetch(client_.fd(), "FTP", path, fetched)) << path;
            EXPECT_EQ(fetched.data, readFile(path)) << fetched.token;
        }
        std::string source = demo->dir + "/gui/GER/" + r.source;
        std::string expected = demo->dir + "/expected.xml";
        ASSERT_EQ(WIRE_Run("iconv -f ISO-8859-1 -t UTF-8 '" + source + "' > '" + expected + "'"), 0);
        // The copy must equal the plain iconv result byte for byte, so apart from the letters
        // nothing in it may differ, and it must still be well-formed XML.
        EXPECT_EQ(readFile(serverPath(copy)), readFile(expected));
        // Guards the check before it: with a source in plain ASCII, a copy that was not converted
        // at all would pass.
        EXPECT_NE(readFile(expected), readFile(source)); // the source holds Latin-1 letters
        EXPECT_EQ(WIRE_Run("xmllint --noout '" + serverPath(copy) + "'"), 0);
        if (r.html) {
            // The HTML page is handed over unchanged, unlike the XML, so it is compared with its
            // source directly.
            EXPECT_EQ(readFile(serverPath(html)), readFile(demo->dir + "/gui/GER/p_export.html"));
        } else {
            EXPECT_EQ(html, "");
        }
    }
}

// No file transfer hands out a file holding secrets from a folder it serves: a copy of a user
// table (refused by its name wherever it lies), a file a web session names, a link to either.
TEST_F(Service, NoFileHoldingSecretsIsFetched) {
    WireReply login = send(as("L-BIB", "SYS", "DEMO-ADMIN", "GER"), "C0111", "",
                           "ZB   " + std::string(40, ' ') + "N");
    ASSERT_EQ(login.header.error_code, 0) << login.header.error_text;
    const std::string print = demo->dir + "/run/print", temp = demo->dir + "/run/tmp";
    ASSERT_EQ(WIRE_Run("mkdir -p '" + print + "' '" + temp + "'"), 0);
    // The control case. It lies in the same folder as two of the refused files, so their refusal
    // cannot come from the folder.
    std::ofstream(print + "/plain.txt") << "a print file\n";
    std::ofstream(print + "/farlink_users.tab") << readFile(demo->dir + "/tables/farlink_users.tab");
    std::ofstream(temp + "/ABCDEFGHIJKL.TMP") << "a stored request\n";
    // The web session store the configuration names ([WebApp] Log = ../run/sessions.log).
    std::ofstream(demo->dir + "/run/sessions.log") << "\n(ABCDEFGHIJKLMNOPQRST)\nFILE_CGI=" << temp << "/ABCDEFGHIJKL.TMP\n";
    // A harmless name in the print folder that leads to the stored request. It is refused only if
    // the target of the link is looked at and not just the name.
    ASSERT_EQ(symlink((temp + "/ABCDEFGHIJKL.TMP").c_str(), (print + "/request.txt").c_str()), 0);
    struct Row {
        std::string path;
        bool fetched;
    } rows[] = {
        {print + "/plain.txt", true},
        {print + "/farlink_users.tab", false},
        {temp + "/ABCDEFGHIJKL.TMP", false},
        {print + "/request.txt", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        WireFetch fetched;
        // A refusal is a regular answer: the call itself succeeds, the token says PATH, padded
        // with blanks, and no data comes with it.
        ASSERT_TRUE(WIRE_Fetch(client_.fd(), "FTP", r.path, fetched));
        if (r.fetched) {
            EXPECT_EQ(fetched.data, "a print file\n") << fetched.token;
        } else {
            EXPECT_EQ(fetched.token, "PATH      ");
            EXPECT_EQ(fetched.data, "");
        }
    }
}

TEST_F(Service, PrintFileNameAndTemplatePackages) {
    // Both fields go out blank, 100 and 255 characters; the server chooses the name and returns it
    // in the second.
    WireReply named = send(as(), "C0173", "", pad("", 100) + pad("", 255));
    ASSERT_EQ(named.header.error_code, 0) << named.header.error_text;
    std::string name = trim(body(named).substr(100, 255));
    ASSERT_FALSE(name.empty());
    // The file already exists when the answer arrives, so the name is taken from then on.
    EXPECT_EQ(access(serverPath(name).c_str(), F_OK), 0);
    // A canonical path, which the file transfer takes as the target of an upload.
    EXPECT_EQ(name[0], '/') << name;
    EXPECT_EQ(name.find(".."), std::string::npos) << name;

    WireReply packages = send(as(), "C0180", "");
    ASSERT_EQ(packages.header.error_code, 0) << packages.header.error_text;
    std::string b = body(packages);
    // Four digits for the count and ten entries of 3 + 100 + 255 = 358 characters make 3584.
    // Twelve languages are configured, so the answer is cut to ten.
    ASSERT_EQ(b.size(), 4u + 10 * (3 + 100 + 255));
    EXPECT_EQ(b.substr(0, 4), "0010");
    // The first ten languages of the message list, each with its package's first line.
    const char *codes[] = {"AAA", "BBB", "CCC", "DDD", "ENG", "FFF", "GER", "HHH", "III", "JJJ"};
    for (int i = 0; i < 10; ++i) {
        std::string code = codes[i];
        SCOPED_TRACE(code);
        // Entry i starts at 4 + i * 358; ENG, the fifth, starts at 1436, with its date at 1439 and
        // its path at 1539.
        size_t at = 4 + static_cast<size_t>(i) * (3 + 100 + 255);
        EXPECT_EQ(b.substr(at, 3), code);
        // ENG and GER have the demo's own packages; the other eight have the one-line files
        // written in SetUpTestSuite.
        std::string date = code == "ENG"   ? "20261201 Print templates of December 2026"
                           : code == "GER" ? "20261115 Druckvorlagen November 2026"
                                           : "Date " + code;
        EXPECT_EQ(trim(b.substr(at + 3, 100)), date);
        std::string path = trim(b.substr(at + 103, 255));
        // Comparing one character more than the date takes in the line end, so the date has to be
        // the whole first line of the package and not just its beginning.
        EXPECT_EQ(readFile(serverPath(path)).substr(0, date.size() + 1), date + "\n");
    }
}

// ---- Answers only ----

TEST_F(Service, SmallAnswersAndUnservedCodes) {
    WireReply variable = send(as(), "C0151", "", pad("SOME-VARIABLE", 30) + pad("N", 99));
    EXPECT_EQ(variable.header.error_code, 0);
    // The name comes back as sent, while the value changes from N to Y; both keep their widths of
    // 30 and 99.
    EXPECT_EQ(body(variable), pad("SOME-VARIABLE", 30) + pad("Y", 99));
    WireReply switches = send(as(), "C0167", "", "ABCDEF");
    EXPECT_EQ(switches.header.error_code, 0);
    EXPECT_EQ(body(switches), "ABCDEF");
    for (const char *code : {"C0166", "C0168", "C0172", "C0181"}) {
        SCOPED_TRACE(code);
        WireReply reply = send(as(), code, "", "SOMETHING");
        EXPECT_EQ(reply.header.error_code, 99);
        // The answer is the bare header: the body that was sent does not come back, unlike with
        // C0167 above.
        EXPECT_EQ(reply.record().size(), static_cast<size_t>(IFC_HDR_LEN));
    }
}

} // namespace

namespace {

// A brief-entry form longer than the request's 50 rows is refused, not cut.
class LongBriefForm : public testing::Test {
public:
    // Needs a server of its own, because a longer BRIEFCAT form would break BriefTitleEntry, which
    // expects five rows. The form is changed before load(), as in Service.
    static void SetUpTestSuite() {
        runtime = new DemoRuntime;
        ASSERT_TRUE(runtime->make(KV_SOURCE_DIR, "kv_brief_", false));
        std::string path = runtime->dir() + "/dict/appl_form.ad";
        std::string text = readFile(path);
        size_t at = text.find("(BRIEFCAT)\n");
        ASSERT_NE(at, std::string::npos);
        std::string more;
        // With the five rows the form already has, 46 more make 51, one above the 50 a request can
        // carry.
        for (int i = 0; i < 46; ++i)
            more += "TAG=500$a,NAME=500,NOEX=YES\n";
        text.insert(at + 11, more);
        // Rewrites the whole file with the changed text. The unnamed stream is closed at the end
        // of the statement, so the file is complete before load() reads it.
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_TRUE(runtime->setPort());
        ASSERT_TRUE(runtime->load());
        ASSERT_TRUE(runtime->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        runtime->remove();
        delete runtime;
        runtime = nullptr;
    }
    // Kept apart from demo, so this fixture shares no server or files with Service, only the
    // helper functions above.
    static DemoRuntime *runtime;
};
DemoRuntime *LongBriefForm::runtime = nullptr;

TEST_F(LongBriefForm, IsRefusedWithAMessage) {
    WireClient client;
    ASSERT_TRUE(client.open(runtime->port));
    WireLogin login;
    login.user = "SYS";
    login.password = "DEMO-ADMIN";
    login.application = "UTIL";
    // The same layout as briefRequest builds, 37 characters of head and 50 blank rows, with a
    // count of 0.
    std::string rows = pad("", 5) + num(0, 9) + num(0, 9) + pad("", 10) + num(0, 4) +
                       std::string(50 * 140, ' ');
    WireReply reply;
    ASSERT_TRUE(client.call(login, WIRE_Header(login, "C0161", "GET") + rows, reply));
    EXPECT_EQ(reply.header.error_control_id, 132);
    EXPECT_STREQ(reply.header.error_text, "The entry form has more than 50 lines");
    std::string rec = reply.record();
    ASSERT_GE(rec.size(), static_cast<size_t>(IFC_HDR_LEN) + 37);
    // The count in the answer stays 0: none of the form's rows are delivered along with the
    // message.
    EXPECT_EQ(rec.substr(IFC_HDR_LEN + 33, 4), "0000");
    // A request that claims more rows than it can carry is refused the same way.
    std::string many = pad("", 5) + num(0, 9) + num(0, 9) + pad("", 10) + num(51, 4) +
                       std::string(50 * 140, ' ');
    // Goes over the same connection, which has to stay usable after the first refusal.
    ASSERT_TRUE(client.call(login, WIRE_Header(login, "C0161", "WRITE") + many, reply));
    EXPECT_EQ(reply.header.error_control_id, 132);
}

} // namespace
