// Editing procedures: node chains run on records, checked as the text they produce.
#include "server/records/editing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/tab.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/format_lookup.h"
#include "server/records/record_links.h"
#include "server/records/field_references.h"

#include "server/records/tests/demo_lib.h"

namespace {

// 2024-01-31 12:00 local time: the day the date forms and ages are measured from.
time_t fixedNow() {
    // The struct counts years from 1900 and months from 0, so 124 and 0 mean January 2024. The
    // clock part is 12:34:56, which the "system time cut" case shows as 1234 after keeping four
    // characters.
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 0;
    tm.tm_mday = 31;
    tm.tm_hour = 12;
    tm.tm_min = 34;
    tm.tm_sec = 56;
    // A negative value lets mktime work out daylight saving itself, so the local hour stays 12 in
    // whatever time zone the tests run.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A tag entry of the test dictionary.
DataDictTag makeTag(const char *name, uint16_t highest, uint8_t type = DD_TYPE_CHAR) {
    DataDictTag t{};
    // strncpy writes no terminator after a three-character tag such as 245; the zero that ends it
    // comes from the value initialisation above.
    std::strncpy(t.tag, name, 3);
    t.max_occurrences = highest;
    t.type = type;
    return t;
}

// Fixture with one record in memory, hand-built tag entries and the nodes that refer to them.
// Nodes and tag entries point at each other by address, so everything here must stay in place
// until the test has run its chains. The global COMM and the clock are replaced for the test and
// put back in TearDown.
class EditChains : public testing::Test {
protected:
    void SetUp() override {
        // The whole session context is copied first, since the lines below and several tests
        // overwrite parts of it.
        saved_ = COMM;
        // The limits are zeroed before CTX_LimitDefaults so that values left in COMM by earlier
        // code do not carry over. NestingStopsAtTheLimit relies on the nesting limit that results.
        COMM.max_fld_len = 0;
        COMM.max_rec_len = 0;
        COMM.max_edt_stk = 0;
        CTX_LimitDefaults(&COMM);
        std::strcpy(COMM.date_template, "DD.MM.YYYY");
        COMM.current_user = nullptr;
        COMM.current_pool = nullptr;
        COMM.text_language = nullptr;
        COMM.list_record_no = 0;
        COMM.list_record_count = 0;
        COMM.sublibrary[0] = '\0';
        // System dates, system times and ages depend on the current time. With the fixed clock the
        // expected texts hold on any day.
        DAT_SetClock(fixedNow);

        // Tag 245 has $a and $b, each allowed once. Subfield entries form a list: the tag points
        // at the first and each entry at the next through next.
        t245_ = makeTag("245", 1);
        t245_.has_subfields = true;
        sa_ = makeTag("a", 1);
        sb_ = makeTag("b", 1);
        t245_.subfields = &sa_;
        sa_.next = &sb_;
        t650_ = makeTag("650", 5);
        t650_.has_subfields = true;
        s650a_ = makeTag("a", 1);
        // $x may occur three times within one field, so both values A and B put into the first 650
        // field below are reached.
        s650x_ = makeTag("x", 3);
        t650_.subfields = &s650a_;
        s650a_.next = &s650x_;

        // A fatal failure here ends SetUp, and the test framework then skips the test body but
        // still calls TearDown.
        ASSERT_EQ(REC_Init(&rec_, 8000, REC_EXTERNAL), 0);
        // The "record id" case expects this number padded with zeros to nine digits, 000000042.
        rec_.id = 42;
        // put places a subfield into the field that is already there, so $a and $b share one 245
        // field. add makes a new occurrence of the field, as with the three 500 fields below.
        put("245/10$a", "Title");
        put("245/10$b", "Rest");
        add("500", "one");
        add("500", "two");
        add("500", "three");
        add("501", "first");
        add("501", "second");
        // The third value is a single character on purpose: a start offset of 1 leaves XX, YY and
        // then an empty value, which shows how delimiters treat an empty result.
        add("502", "aXX");
        add("502", "bYY");
        add("502", "c");
        // The first 650 field holds Paris with two $x values, the second only Rome. Reading $x
        // over both fields with a semicolon therefore gives "A;B;": the last delimiter stands
        // before the second field, which has no $x to add.
        put("650$a", "Paris");
        put("650$x", "A");
        put("650$x", "B");
        add("650$a", "Rome");
        add("651", "Paris,");
        add("652", "a:b");
        add("653", "-12.50");
        add("654", "+5");
        add("655", "-5");
        add("656", "000123");
        add("657", "\xC2\xAC"
                   "The end");
        add("658", "20240131");
        add("659", "20240131235959");
        // Month 13 does not exist; the "DFORM G invalid month" case expects an empty text for it.
        add("660", "20241301");
        // Measured from 2024-01-31, the birthday in June 2024 has not come yet, so the age is 2024
        // - 1990 - 1 = 33.
        add("661", "19900615");
        // The literal is split because b and c are hexadecimal digits: written in one piece they
        // would be read as part of the escape before them. The value is five bytes, A, a two-byte
        // letter, b and c, so a cut at 2 falls inside the letter and a cut at 3 right behind it.
        add("662", "A\xC3\xA9"
                   "bc");
        add("663", "a<b");
        // The first indicator, 4, is the number of leading bytes to pass over when the non-filing
        // indicator is used: "The " goes and "Way" remains.
        add("664/40", "The Way");
        add("665", "000000042");
        // The sublibrary filters compare with this value: a session in XX gets the field, a
        // session in ZB does not.
        add("SUB", "XX");
    }
    // Runs after a failed test as well. The clock and COMM are process-wide, so leaving them
    // changed would alter the results of later tests.
    void TearDown() override {
        REC_Free(&rec_);
        DAT_SetClock(nullptr);
        COMM = saved_;
    }
    // ASSERT_EQ returns only from this helper, so SetUp goes on with the next value; the failure
    // message names the reference that could not be written.
    void put(const char *ref, const char *v) { ASSERT_EQ(RCS_Insert(&rec_, ref, v), 0) << ref; }
    void add(const char *ref, const char *v) { ASSERT_EQ(RCS_Add(&rec_, ref, v), 0) << ref; }

    // A node as the dictionary leaves it: VAR, OR, blank fill.
    EditNode &node(DataDictTag *tag = nullptr, DataDictTag *sub = nullptr, uint16_t occ = 0,
                   uint16_t socc = 0) {
        // A deque keeps references to its elements valid when it grows at the end. Builders hold
        // one node while they create others, which a vector would break by moving its elements.
        EditNode &n = nodes_.emplace_back();
        // The zeroed source means no tag, no subfield and occurrence 0, which stands for all
        // occurrences. Nodes made without arguments get their content from a text, a sub-procedure
        // or a system value set afterwards.
        FieldSource src{};
        src.tag_entry = tag;
        src.subfield_entry = sub;
        src.tag_occurrence = occ;
        src.subfield_occurrence = socc;
        EDT_InitNode(&n, &src);
        return n;
    }
    // A plain text field of the record (defined ad hoc).
    EditNode &field(const char *tag, uint16_t occ = 0, uint16_t highest = 3) {
        // The node refers to its tag entry by pointer, so the entry is kept in tags_ for the life
        // of the fixture. The highest occurrence bounds what the node reads: 500 has three values,
        // and with a highest of 2 only "onetwo" is written.
        DataDictTag &t = tags_.emplace_back(makeTag(tag, highest));
        return node(&t, nullptr, occ);
    }
    // Links the nodes in the given order and returns the first. The list must not be empty, as
    // front() needs an element. The next pointer of the last node is left as it is, so a node that
    // was linked earlier still leads on to its old successor.
    static EditNode *chain(std::vector<EditNode *> v) {
        for (size_t i = 0; i + 1 < v.size(); ++i)
            v[i]->next = v[i + 1];
        return v.front();
    }
    // Runs a chain on rec_ and returns its output as a string. XML mode goes through EDT_XFormat
    // with no format given, plain mode through EDT_Record.
    std::string run(EditNode *first, bool xml = false) {
        DataBuffer out{};
        MEM_DataInit(&out, 16);
        if (xml)
            EDT_XFormat(&out, first, &rec_, nullptr);
        else
            EDT_Record(&out, first, &rec_);
        // The length is passed along so that the string holds exactly the bytes written, without
        // looking for a terminator; a buffer without data gives an empty string.
        std::string s(out.data ? out.data : "", out.length);
        // The bytes have been copied into the string by now, so the buffer can go.
        MEM_DataFree(&out);
        return s;
    }

    ServerContext saved_{};
    Record rec_{};
    DataDictTag t245_{}, sa_{}, sb_{}, t650_{}, s650a_{}, s650x_{};
    // Deques rather than vectors, because nodes and tests keep pointers to the elements while more
    // are added.
    std::deque<DataDictTag> tags_;
    std::deque<EditNode> nodes_;
};

// One row of the table. The chain is made by a function rather than stored, so that its nodes are
// created after the previous row's nodes were cleared and any change to COMM is made just before
// the run.
struct Case {
    const char *what;
    std::function<EditNode *()> build;
    std::string expected;
};

// The rows run one after another on the same record and the same COMM, as SetUp is called once for
// the whole table. A value that a builder puts into COMM is still there for the rows that follow.
TEST_F(EditChains, CaseTable) {
    // A node without a tag entry whose text is written as it stands. The cast only fits the
    // literal to the node's char pointer; the bytes must not be changed through it.
    auto text = [&](const char *t) -> EditNode & {
        EditNode &n = node();
        n.text = const_cast<char *>(t);
        return n;
    };
    // The record has no 930 field, so this node finds nothing to write.
    auto missing = [&]() -> EditNode & { return field("930"); };
    // Applies the settings to a node and returns its address, so that a changed node can stand
    // directly in the list given to chain.
    auto with = [](EditNode &n, std::function<void(EditNode &)> f) -> EditNode * {
        f(n);
        return &n;
    };
    // Static arrays can be used in the small lambdas without being captured, they outlive the
    // chains that point at them, and being writable they fit the char pointers of a node without a
    // cast.
    static char comma[] = ",", colon[] = ":", par[] = "Par", rome[] = "Rome", semi[] = ";",
                dash[] = "-", slash[] = " / ", ba[] = "ba", ax[] = "ax", digits[] = "0123456789",
                prefix[] = "p:", nl[] = "\n", ind[] = "40", x[] = "X", url[] = "urlalias",
                sub_com[] = "SUBLIBCOM", sub_rec[] = "SUBLIBREC";

    const std::vector<Case> cases = {
        // Combination of nodes.
        {"or chain",
         [&] {
             // The semicolon belongs to the second node and goes between its own occurrences only.
             // Nothing is put between the two nodes, hence "Titleone;two;three".
             return chain(
                 {&node(&t245_, &sa_), with(field("500"), [](EditNode &n) { n.delim = semi; })});
         },
         "Titleone;two;three"},
        {"and after output, field missing: all dropped",
         [&] {
             // An AND node that finds nothing also takes back what was written before it: "Title"
             // is already in the output, yet the result is empty.
             return chain(
                 {&node(&t245_, &sa_), with(missing(), [](EditNode &n) { n.log = EDT_LOG_AND; })});
         },
         ""},
        {"and after output, field there",
         [&] {
             return chain({&node(&t245_, &sa_),
                           with(field("501", 1), [](EditNode &n) { n.log = EDT_LOG_AND; })});
         },
         "Titlefirst"},
        {"and after nothing is skipped, the next or runs",
         [&] {
             // The first node writes nothing, so the AND node is passed over although 501 has a
             // value. The third node is an OR node again and writes "three".
             return chain({&missing(),
                           with(field("501", 1), [](EditNode &n) { n.log = EDT_LOG_AND; }),
                           &field("500", 3)});
         },
         "three"},
        {"exclusive after output: skipped up to the next or",
         [&] {
             // "one" has been written, so both exclusive nodes are passed over. The last node is
             // an OR node, which ends the exclusive group and adds "two".
             return chain({&field("500", 1),
                           with(field("501", 1), [](EditNode &n) { n.log = EDT_LOG_EXCLUSIVE; }),
                           with(field("502", 1), [](EditNode &n) { n.log = EDT_LOG_EXCLUSIVE; }),
                           &field("500", 2)});
         },
         "onetwo"},
        {"exclusive after nothing: the first that writes",
         [&] {
             // With nothing written yet, the first exclusive node writes "first". The second then
             // finds output and is passed over, and the OR node adds "two".
             return chain({&missing(),
                           with(field("501", 1), [](EditNode &n) { n.log = EDT_LOG_EXCLUSIVE; }),
                           with(field("502", 1), [](EditNode &n) { n.log = EDT_LOG_EXCLUSIVE; }),
                           &field("500", 2)});
         },
         "firsttwo"},
        {"exclusive after two misses",
         [&] {
             return chain({&missing(),
                           with(missing(), [](EditNode &n) { n.log = EDT_LOG_EXCLUSIVE; }),
                           with(field("502", 1), [](EditNode &n) { n.log = EDT_LOG_EXCLUSIVE; })});
         },
         "aXX"},
        // Occurrences and delimiters.
        {"one occurrence", [&] { return &field("500", 2); }, "two"},
        {"last occurrence", [&] { return &field("500", REC_LAST); }, "three"},
        {"last of two with highest two", [&] { return &field("501", REC_LAST, 2); }, "second"},
        {"all occurrences stop at the highest", [&] { return &field("500", 0, 2); }, "onetwo"},
        {"delimiter also before an empty value",
         [&] {
             // The values aXX, bYY and c lose their first character. The third becomes empty, but
             // its delimiter is written all the same, which gives "XX;YY;".
             return with(field("502"), [](EditNode &n) {
                 n.delim = semi;
                 n.start = 1;
             });
         },
         "XX;YY;"},
        {"delimiter of subfield occurrences, and before the second field without one",
         [&] { return with(node(&t650_, &s650x_), [](EditNode &n) { n.delim = semi; }); }, "A;B;"},
        {"subfield of the second field occurrence", [&] { return &node(&t650_, &s650a_, 2); },
         "Rome"},
        {"delimiter between field occurrences of a subfield",
         [&] { return with(node(&t650_, &s650a_), [](EditNode &n) { n.delim = semi; }); },
         "Paris;Rome"},
        // Subfields of a field.
        {"record order with marks", [&] { return &node(&t245_); }, "$$aTitle$$bRest"},
        {"record order with a separator",
         [&] { return with(node(&t245_), [](EditNode &n) { n.subdelim = dash; }); }, "Title-Rest"},
        {"list order with a separator",
         [&] {
             // On a node with a tag, the text is a list of subfield codes. "ba" asks for $b before
             // $a, whatever their order in the record, and the separator goes between them.
             return with(node(&t245_), [](EditNode &n) {
                 n.text = ba;
                 n.subdelim = slash;
             });
         },
         "Rest / Title"},
        {"list order with a blank",
         [&] { return with(node(&t245_), [](EditNode &n) { n.text = ba; }); }, "Rest Title"},
        {"list, record order kept",
         [&] {
             // With no_subsort the list only selects the codes: the subfields keep record order,
             // repeated ones are all written and each has its mark. The same list without this
             // flag gives "Paris A", the first subfield of each code with a blank between.
             return with(node(&t650_, nullptr, 1), [](EditNode &n) {
                 n.text = ax;
                 n.no_subsort = true;
             });
         },
         "$$aParis$$xA$$xB"},
        {"list order takes the first of a code",
         [&] { return with(node(&t650_, nullptr, 1), [](EditNode &n) { n.text = ax; }); },
         "Paris A"},
        // Padding.
        {"fixed left",
         [&] {
             // "Title" has five characters, so three fill characters follow to reach the length of
             // 8.
             return with(node(&t245_, &sa_), [](EditNode &n) {
                 n.value_type = EDT_TYPE_FXL;
                 n.length = 8;
                 n.fill = '.';
             });
         },
         "Title..."},
        {"fixed right with the prefix",
         [&] {
             // The prefix counts towards the fixed length: "p:Title" is seven characters, so three
             // blanks go before the prefix and not between it and the value.
             return with(node(&t245_, &sa_), [](EditNode &n) {
                 n.value_type = EDT_TYPE_FXR;
                 n.length = 10;
                 n.before = prefix;
             });
         },
         "   p:Title"},
        {"fixed left cuts at the length",
         [&] {
             return with(node(&t245_, &sa_), [](EditNode &n) {
                 n.value_type = EDT_TYPE_FXL;
                 n.length = 3;
             });
         },
         "Tit"},
        {"sort key column",
         [&] {
             // The list of digits limits the characters kept from the value. The six characters of
             // 000123 are all digits, and two zeros on the left fill the column to 8.
             return with(field("656", 1), [](EditNode &n) {
                 n.value_type = EDT_TYPE_FXR;
                 n.length = 8;
                 n.fill = '0';
                 n.chars = digits;
             });
         },
         "00000123"},
        // Date and number forms.
        {"DFORM A", [&] { return with(field("658"), [](EditNode &n) { n.date_form = 'A'; }); },
         "01/31/2024"},
        {"DFORM A with time",
         [&] { return with(field("659"), [](EditNode &n) { n.date_form = 'A'; }); },
         "01/31/2024 23:59:59"},
        {"DFORM G invalid month",
         [&] { return with(field("660"), [](EditNode &n) { n.date_form = 'G'; }); }, ""},
        {"DFORM G", [&] { return with(field("658"), [](EditNode &n) { n.date_form = 'G'; }); },
         "31.01.2024"},
        {"DFORM T", [&] { return with(field("658"), [](EditNode &n) { n.date_form = 'T'; }); },
         "31.01.2024"},
        {"DFORM Y", [&] { return with(field("661"), [](EditNode &n) { n.date_form = 'Y'; }); },
         "33"},
        {"DFORM D", [&] { return with(field("661"), [](EditNode &n) { n.date_form = 'D'; }); },
         "3"},
        {"DFORM N", [&] { return with(field("656"), [](EditNode &n) { n.date_form = 'N'; }); },
         "123"},
        {"DFORM C", [&] { return with(field("653"), [](EditNode &n) { n.date_form = 'C'; }); },
         "-12,50"},
        {"DFORM S ignores the start",
         [&] {
             // For this date form the start offset has no effect: 000123 comes out whole, where
             // the same offset without a date form gives "123".
             return with(field("656"), [](EditNode &n) {
                 n.date_form = 'S';
                 n.start = 3;
             });
         },
         "000123"},
        // Signs.
        {"SIGN CD", [&] { return with(field("653"), [](EditNode &n) { n.sign = 'C'; }); }, "D"},
        {"SIGN CD credit", [&] { return with(field("654"), [](EditNode &n) { n.sign = 'C'; }); },
         "C"},
        {"SIGN EXCH plus", [&] { return with(field("654"), [](EditNode &n) { n.sign = 'X'; }); },
         "-5"},
        {"SIGN EXCH minus", [&] { return with(field("655"), [](EditNode &n) { n.sign = 'X'; }); },
         "5"},
        {"SIGN EXCH unsigned",
         [&] { return with(field("656"), [](EditNode &n) { n.sign = 'X'; }); }, "-000123"},
        {"SIGN YES", [&] { return with(field("656"), [](EditNode &n) { n.sign = 'Y'; }); },
         "+000123"},
        {"SIGN YES signed", [&] { return with(field("655"), [](EditNode &n) { n.sign = 'Y'; }); },
         "-5"},
        {"SIGN NO", [&] { return with(field("653"), [](EditNode &n) { n.sign = 'N'; }); }, "12.50"},
        // Value tests.
        {"LEFT before the comma",
         [&] {
             // LEFT keeps what stands before the compare text, so "Paris," becomes "Paris".
             return with(field("651"), [](EditNode &n) {
                 n.compare = comma;
                 n.cmp_field = EDT_CMP_LEFT;
             });
         },
         "Paris"},
        {"LEFT without a comma",
         [&] {
             // If the compare text is not in the value, LEFT keeps the whole value. RIGHT behaves
             // the other way below and writes nothing.
             return with(node(&t650_, &s650a_, 1), [](EditNode &n) {
                 n.compare = comma;
                 n.cmp_field = EDT_CMP_LEFT;
             });
         },
         "Paris"},
        {"RIGHT after the colon",
         [&] {
             // RIGHT keeps what follows the compare text: "a:b" gives "b".
             return with(field("652"), [](EditNode &n) {
                 n.compare = colon;
                 n.cmp_field = EDT_CMP_RIGHT;
             });
         },
         "b"},
        {"RIGHT not found",
         [&] {
             return with(field("651"), [](EditNode &n) {
                 n.compare = colon;
                 n.cmp_field = EDT_CMP_RIGHT;
             });
         },
         ""},
        {"EQ on a prefix",
         [&] {
             // With a compare length of 3 only the first three characters are tested, so Paris
             // matches "Par". Rome fails the test, but the delimiter for the second occurrence has
             // been written, hence "Paris;".
             return with(node(&t650_, &s650a_), [](EditNode &n) {
                 n.compare = par;
                 n.cmp_field = EDT_CMP_EQ;
                 n.cmp_length = 3;
                 n.delim = semi;
             });
         },
         "Paris;"},
        {"EQ whole value",
         [&] {
             // Without a compare length the whole value must be equal. No delimiter is set, so the
             // failed first occurrence leaves no trace.
             return with(node(&t650_, &s650a_), [](EditNode &n) {
                 n.compare = rome;
                 n.cmp_field = EDT_CMP_EQ;
             });
         },
         "Rome"},
        {"NE",
         [&] {
             return with(node(&t650_, &s650a_), [](EditNode &n) {
                 n.compare = rome;
                 n.cmp_field = EDT_CMP_NE;
             });
         },
         "Paris"},
        {"compare text without a test",
         [&] { return with(field("651"), [](EditNode &n) { n.compare = comma; }); }, ""},
        // Parts, marks, kept characters, indicators.
        {"start offset", [&] { return with(field("656"), [](EditNode &n) { n.start = 3; }); },
         "123"},
        {"start beyond the value",
         [&] { return with(field("656"), [](EditNode &n) { n.start = 6; }); }, ""},
        {"non-sorting mark removed",
         [&] { return with(field("657"), [](EditNode &n) { n.suppress = EDT_SUPPRESS_NSO; }); },
         "The end"},
        {"non-sorting mark kept", [&] { return &field("657"); },
         "\xC2\xAC"
         "The end"},
        {"non-filing indicator",
         [&] { return with(field("664"), [](EditNode &n) { n.nf_indicator = '1'; }); }, "Way"},
        {"indicator test EQ",
         [&] {
             // Both indicators are compared as one two-character text; the field was added with
             // indicators 40.
             return with(field("664"), [](EditNode &n) {
                 n.cmp_ind = EDT_CMP_EQ;
                 std::strcpy(n.indicators, "40");
             });
         },
         "The Way"},
        {"indicator test NE",
         [&] {
             return with(field("664"), [](EditNode &n) {
                 n.cmp_ind = EDT_CMP_NE;
                 // Three bytes are the two indicators and the terminator.
                 std::memcpy(n.indicators, ind, 3);
             });
         },
         ""},
        {"exist writes nothing",
         [&] {
             // A node with exist set checks for the field but adds no text of its own; the output
             // comes from the OR node after it.
             return chain(
                 {with(field("500", 1), [](EditNode &n) { n.exist = true; }), &text("yes")});
         },
         "yes"},
        // UTF-8 cut.
        {"cut keeps a whole letter",
         [&] { return with(field("662"), [](EditNode &n) { n.length = 3; }); }, "A\xC3\xA9"},
        {"cut drops a half letter",
         [&] { return with(field("662"), [](EditNode &n) { n.length = 2; }); }, "A"},
        // Texts.
        {"prefix and suffix",
         [&] {
             return with(field("500", 1), [](EditNode &n) {
                 n.before = const_cast<char *>("<");
                 n.after = const_cast<char *>(">");
             });
         },
         "<one>"},
        {"fixed text", [&] { return &text("Hello"); }, "Hello"},
        {"sub-procedure",
         [&] {
             // The prefix is written once, before the joined output of the sub-procedure: "p:",
             // then "in", then "one".
             return with(node(), [&](EditNode &n) {
                 n.sub = chain({&text("in"), &field("500", 1)});
                 n.before = prefix;
             });
         },
         "p:inone"},
        {"group per occurrence",
         [&] {
             // The sub-procedure runs once for each 650 field, and its nodes name only a subfield,
             // so they read from the field at hand. The first field gives Paris and then "/"
             // before each $x. The second has no $x, so no "/" appears after Rome. The semicolon
             // separates the two runs.
             return with(node(&t650_), [&](EditNode &n) {
                 n.sub =
                     chain({&node(nullptr, &s650a_), with(node(nullptr, &s650x_), [](EditNode &m) {
                                m.before = const_cast<char *>("/");
                            })});
                 n.delim = semi;
             });
         },
         "Paris/A/B;Rome"},
        // Conditions and procedures.
        {"session sublibrary differs",
         [&] {
             // The session value is set inside the builder, because the loop builds a row right
             // before it runs it. Set outside, it would be the same for every row.
             std::strcpy(COMM.sublibrary, "ZB");
             return with(field("500", 1), [](EditNode &n) { n.filter = sub_com; });
         },
         ""},
        {"session sublibrary equal",
         [&] {
             // XX equals the record's SUB field, so the filter lets the field through. The value
             // stays in COMM, and the "record sublibrary" row after this one runs with it too.
             std::strcpy(COMM.sublibrary, "XX");
             return with(field("500", 1), [](EditNode &n) { n.filter = sub_com; });
         },
         "one"},
        {"record sublibrary",
         [&] { return with(field("500", 1), [](EditNode &n) { n.filter = sub_rec; }); }, "one"},
        {"url alias keeps the path",
         [&] { return with(field("500", 1), [](EditNode &n) { n.proc = url; }); }, "one"},
        {"home library without a user",
         [&] {
             // SetUp leaves current_user empty, so there is no home library to write. The value of
             // field 500 is not written in its place.
             return with(field("500", 1),
                         [](EditNode &n) { n.proc = const_cast<char *>("homelib"); });
         },
         ""},
        // System values.
        {"record id",
         [&] { return with(node(), [](EditNode &n) { n.system_value = EDT_SV_SYSID; }); },
         "000000042"},
        {"list position not set",
         [&] { return with(node(), [](EditNode &n) { n.system_value = EDT_SV_RECNO; }); }, ""},
        {"system date",
         [&] { return with(node(), [](EditNode &n) { n.system_value = EDT_SV_SYSDATE; }); },
         "20240131"},
        {"system date A cut",
         [&] {
             // The date form is applied before the cut: 01/31/2024 shortened to five characters
             // leaves "01/31".
             return with(node(), [](EditNode &n) {
                 n.system_value = EDT_SV_SYSDATE;
                 n.date_form = 'A';
                 n.length = 5;
             });
         },
         "01/31"},
        {"system date G",
         [&] {
             return with(node(), [](EditNode &n) {
                 n.system_value = EDT_SV_SYSDATE;
                 n.date_form = 'G';
             });
         },
         "31.01.2024"},
        {"system time cut",
         [&] {
             return with(node(), [](EditNode &n) {
                 n.system_value = EDT_SV_SYSTIME;
                 n.length = 4;
             });
         },
         "1234"},
        {"no user", [&] { return with(node(), [](EditNode &n) { n.system_value = EDT_SV_USER; }); },
         ""},
        {"address without key",
         [&] { return with(node(), [](EditNode &n) { n.system_value = EDT_SV_ADDRESS; }); }, ""},
        {"count without link lists",
         [&] {
             // SetUp clears current_pool, so no link lists can be reached; the count is then left
             // empty rather than written as 0.
             return with(node(), [](EditNode &n) {
                 n.system_value = EDT_SV_COUNT;
                 n.link_file = 1;
                 n.link_no = 1;
             });
         },
         ""},
        {"newline text", [&] { return &text(nl); }, "\n"},
        {"xml element of an empty node in plain mode",
         [&] { return with(node(), [](EditNode &n) { n.xtag = x; }); }, ""},
    };
    for (const Case &c : cases) {
        // Adds the row's name to a failure message, since all rows share the same EXPECT_EQ line.
        SCOPED_TRACE(c.what);
        // Drops the nodes of the previous row before the builder makes new ones, so no chain can
        // lead into an old one. tags_ is not cleared and grows until the fixture ends.
        nodes_.clear();
        EXPECT_EQ(run(c.build()), c.expected);
    }
}

TEST_F(EditChains, SystemValuesOfTheSession) {
    COMM.list_record_no = 5;
    COMM.list_record_count = 12;
    UserEntry user{};
    std::strcpy(user.name, "MILLER");
    // COMM points at this local entry until TearDown puts the saved context back.
    COMM.current_user = &user;
    // Each node writes its own prefix and then its value: "5", "/12" and " MILLER" make up the
    // expected line.
    EditNode &a = node(), &b = node(), &c = node();
    a.system_value = EDT_SV_RECNO;
    b.system_value = EDT_SV_RECALL;
    b.before = const_cast<char *>("/");
    c.system_value = EDT_SV_USER;
    c.before = const_cast<char *>(" ");
    EXPECT_EQ(run(chain({&a, &b, &c})), "5/12 MILLER");
}

// In XML mode the output is framed by a TEXT element, values and fixed texts have their markup
// characters escaped, and a node with an xtag gets an element of that name.
TEST_F(EditChains, XmlModeEscapesValuesAndFramesElements) {
    static char v[] = "v", x[] = "X", amp[] = "a&b";
    EditNode &val = field("663");
    val.xtag = v;
    // This node has no content, yet XML mode writes its element empty. In plain mode the same kind
    // of node writes nothing, as the last row of the table shows.
    EditNode &empty = node();
    empty.xtag = x;
    EditNode &t = node();
    t.text = amp;
    // A text that begins with a newline is written as a single LF element; the word after the
    // newline does not appear in the output.
    EditNode &nl = node();
    nl.text = const_cast<char *>("\nnext");
    EXPECT_EQ(run(chain({&val, &empty, &t, &nl}), true),
              "<TEXT><v>a&lt;b</v><X></X>a&amp;b<LF /></TEXT>\n");

    // The object address of a value with markup characters is escaped once.
    static char url[] = "urlalias", u[] = "u";
    EditNode &obj = field("663");
    obj.proc = url;
    obj.xtag = u;
    // chain sets the next pointer of t anew, so the earlier link to the newline node is gone and
    // the run ends with obj.
    EXPECT_EQ(run(chain({&t, &obj}), true), "<TEXT>a&amp;b<u>a&lt;b</u></TEXT>\n");

    // The same nodes in plain mode write the bytes as they are and no elements.
    val.next = nullptr;
    EXPECT_EQ(run(&val), "a<b");
}

// Each level is a pair of nodes: a text with the level's last digit and a node that holds the next
// level as its sub-procedure. The digits in the output therefore tell how deep the run went.
TEST_F(EditChains, NestingStopsAtTheLimit) {
    // Level k writes "k" and runs level k+1 as its sub-procedure.
    std::vector<EditNode *> levels;
    // One level more than the limit is built, so that the last one has to be refused. Level 10
    // writes "0", and level 11 would add a "1".
    for (int k = 1; k <= CTX_MAX_EDT_STK + 1; ++k) {
        EditNode &t = node();
        static std::deque<std::string> texts;
        // The node points into the string's own storage. The deque does not move its strings when
        // it grows, and being static it outlives the nodes.
        t.text = texts.emplace_back(std::to_string(k % 10)).data();
        EditNode &s = node();
        t.next = &s;
        levels.push_back(&t);
    }
    // The sub-procedures are linked once all levels exist. The second node of the last level keeps
    // none.
    for (size_t k = 0; k + 1 < levels.size(); ++k)
        levels[k]->next->sub = levels[k + 1];
    EXPECT_EQ(run(levels[0]), "1234567890"); // the eleventh level writes nothing
    // The second run must give the same text: the depth count has to be back at its starting value
    // even after a level was refused.
    EXPECT_EQ(run(levels[0]), "1234567890");

    // The limit is read from COMM when a chain runs, so the lower value takes effect on the same
    // nodes without building them again.
    COMM.max_edt_stk = 3;
    EXPECT_EQ(run(levels[0]), "123");
}

// A translation table is itself a chain of nodes: info holds the value to look for and text what
// is written instead. A value without an entry is written unchanged.
TEST_F(EditChains, TranslationTableOfThePool) {
    ApplDictPool pool{};
    pool.name = const_cast<char *>("LIB");
    COMM.current_pool = &pool;
    static char eng[] = "eng", ger[] = "ger", en[] = "English", de[] = "German";
    EditNode &e1 = node(), &e2 = node();
    e1.info = ger;
    e1.text = de;
    e2.info = eng;
    e2.text = en;
    e1.next = &e2;
    // The highest occurrence of 3 lets the node read all three values added next: one with an
    // entry, one without, and one that is only the beginning of an entry.
    DataDictTag &t = tags_.emplace_back(makeTag("041", 3));
    RCS_Add(&rec_, "041", "eng");
    RCS_Add(&rec_, "041", "fre");
    RCS_Add(&rec_, "041", "en");
    EditNode &n = node(&t);
    n.tab = &e1;
    n.delim = const_cast<char *>(", ");
    EXPECT_EQ(run(&n), "English, fre, en"); // an info text must match whole

    // A table whose variants are per pool: the variant whose POOL= begins with the pool letter.
    EditNode &v1 = node(), &v2 = node();
    // Of the two variants the second applies, as LIB begins with L. The first holds an entry that
    // turns eng into "other", so choosing the wrong variant would show in the output.
    v1.pool_variant = v2.pool_variant = true;
    v1.filter = const_cast<char *>("X");
    v2.filter = const_cast<char *>("L");
    EditNode &other = node();
    other.info = eng;
    other.text = const_cast<char *>("other");
    v1.tab = &other;
    v2.tab = &e1;
    v1.next = &v2;
    n.tab = &v1;
    EXPECT_EQ(run(&n), "English, fre, en");
}

TEST_F(EditChains, FieldReportsTheLinkedNumber) {
    // The link type makes EDT_Field report the number in the field as well as its text: 000000042
    // is returned as 42.
    DataDictTag &t = tags_.emplace_back(makeTag("665", 1, DD_TYPE_LINK));
    EditNode &n = node(&t);
    n.next = &field("500"); // not followed
    DataBuffer out{};
    // A start value that is neither 42 nor 0, so both checks below show that the call itself has
    // set the number.
    uint32_t id = 7;
    EXPECT_EQ(EDT_Field(&out, &n, &rec_, &id), 0);
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(std::string(out.data, out.length), "000000042");
    MEM_DataFree(&out);
    // Without an output buffer the call still succeeds, but it sets the number to 0 and does not
    // report the link.
    EXPECT_EQ(EDT_Field(nullptr, &n, &rec_, &id), 0);
    EXPECT_EQ(id, 0u);
}

// An unknown procedure name does not stop the node: the value is written as if no procedure were
// set, and the message goes to standard output.
TEST_F(EditChains, UnknownProcedureIsReported) {
    EditNode &n = field("500", 1);
    n.proc = const_cast<char *>("nosuch");
    // Capturing has to start before the run, as the message is printed during it;
    // GetCapturedStdout ends the capture and returns the text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(&n), "one");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Procedure \"nosuch\" unknown\n");
}

// A missing buffer, chain or record counts as nothing to do and not as an error, so each call
// returns 0 and the buffer length stays 0.
TEST_F(EditChains, MissingArgumentsWriteNothing) {
    DataBuffer out{};
    EditNode &n = field("500");
    EXPECT_EQ(EDT_Record(&out, nullptr, &rec_), 0);
    EXPECT_EQ(EDT_Record(&out, &n, nullptr), 0);
    EXPECT_EQ(EDT_XFormat(&out, nullptr, &rec_, nullptr), 0);
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(EDT_Record(nullptr, &n, &rec_), 0);
}

// ---- The demo library: its formats and procedures on stored records ----

class DemoLibrary : public demolib::DemoLib {
protected:
    // Runs f with an empty buffer, returns what it wrote and frees the buffer, so a test can
    // compare the output of an engine call in one expression.
    static std::string text(std::function<void(DataBuffer *)> f) {
        DataBuffer out{};
        f(&out);
        std::string s(out.data ? out.data : "", out.length);
        MEM_DataFree(&out);
        return s;
    }
    // The node of a procedure whose field reference is ref.
    static EditNode *nodeOf(EditNode *list, const char *ref) {
        // Looks only along the main chain; nodes inside sub-procedures are not visited. Nodes
        // without a field reference are passed over, and the result is null if none matches, which
        // the callers check before use.
        for (EditNode *n = list; n; n = n->next)
            if (n->field_ref && std::strcmp(n->field_ref, ref) == 0) return n;
        return nullptr;
    }

};

// Lookup takes the kind from the function called and the pool and file from COMM, so changing
// current_file changes which formats are found.
TEST_F(DemoLibrary, FormatsAreFoundForThePoolAndFile) {
    ApplDictFormat *full = FRM_GetDisplayForm("FULL");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->kind, AD_FORM_DISPLAY);
    EXPECT_STREQ(full->file, "BIB");
    // The name is given with an underscore here and with a hyphen in the sort key test below; both
    // are expected to find a format.
    EXPECT_NE(FRM_GetSortForm("AUTHOR_TITLE"), nullptr);
    EXPECT_NE(FRM_GetPrintForm("WEB-LIST"), nullptr);
    EXPECT_NE(FRM_GetListForm("TITLES"), nullptr);
    EXPECT_EQ(FRM_GetListForm("NO-SUCH"), nullptr);
    EXPECT_EQ(FRM_GetSortForm("FULL"), nullptr); // another kind

    // Items have no TITLES list; a file whose formats are those of BIB finds it.
    COMM.current_file = GEN_ADFile(COMM.current_pool->files, "ITM");
    ASSERT_NE(COMM.current_file, nullptr);
    EXPECT_EQ(FRM_GetListForm("TITLES"), nullptr);
    // A changed copy leaves the dictionary's own file entry untouched. The copy keeps the ITM
    // names and differs only in the file whose formats it may use.
    ApplDictFile alias = *COMM.current_file;
    alias.format_file = const_cast<char *>("BIB");
    COMM.current_file = &alias;
    // Pointers are compared, so the lookup must return the very entry that the dictionary holds
    // for BIB, not just one of the same name.
    EXPECT_EQ(FRM_GetListForm("TITLES"),
              GEN_ADFormat(COMM.appl_dict.formats, 'L', "TITLES", "L", "BIB"));
    EXPECT_NE(FRM_GetListForm("BRIEF"), FRM_GetListForm("TITLES"));
    EXPECT_STREQ(FRM_GetListForm("BRIEF")->file, "ITM"); // its own comes first

    ApplDictFormat *table = FRM_GetTableForm("ITEM-STATUS");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->kind, AD_FORM_TABLE);
}

TEST_F(DemoLibrary, SortAndXmlFormatsOfATitle) {
    Record *bib = record(1, 12,
                         {{"100/1_$a", "Austen, Jane"},
                          {"245/14$a", "The watsons"},
                          {"264/_1$c", "c1871."},
                          {"856/40$u", "files/watsons.pdf"}},
                         false);
    // The YEAR format brings "c1871." down to 1871. The print format below writes the same field
    // with its letter and full stop.
    ApplDictFormat *year = FRM_GetSortForm("YEAR");
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Format(b, year->tags, bib, year); }), "1871");

    // In numbers: "Austen, Jane" has 12 characters and gets 18 blanks to make 30, "watsons" adds 7
    // to make 37, and 53 more blanks fill the key to 90.
    ApplDictFormat *at = FRM_GetSortForm("AUTHOR-TITLE");
    ASSERT_NE(at, nullptr);
    std::string key = text([&](DataBuffer *b) { EDT_Format(b, at->tags, bib, at); });
    // The author padded to 30, then the title less its four non-filing bytes, padded to 90 in
    // all.
    EXPECT_EQ(key, std::string("Austen, Jane") + std::string(18, ' ') + "watsons" +
                       std::string(90 - 37, ' '));

    // The print format keeps the leading article of the title, which the sort key leaves out.
    ApplDictFormat *web = FRM_GetPrintForm("WEB-LIST");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_XFormat(b, web->tags, bib, web); }),
              "<TEXT><id>000000012</id><author>Austen, Jane</author><title>The watsons</title>"
              "<year>c1871.</year><url>files/watsons.pdf</url></TEXT>\n");
}

TEST_F(DemoLibrary, LinkedRecordThroughItsNumber) {
    record(1, 1,
           {{"100/1_$a", "Trollope, Anthony"}, {"245/10$a", "Chronicles"}, {"264/_1$c", "1867"}});
    // $w holds the number of the host record as nine digits: 1 exists, while no record has the 99
    // used below.
    Record *part = record(1, 2, {{"245/10$a", "The warden"}, {"773/0_$w", "000000001"}}, false);
    Record *lost = record(1, 3, {{"245/10$a", "Lost"}, {"773/0_$w", "000000099"}}, false);

    ApplDictFormat *full = GEN_ADFormat(COMM.appl_dict.formats, 'D', "FULL", "L", "BIB");
    ASSERT_NE(full, nullptr);
    EditNode *host = nodeOf(full->tags, "773$w");
    ASSERT_NE(host, nullptr);
    uint32_t id = 0;
    EXPECT_EQ(text([&](DataBuffer *b) { EXPECT_EQ(EDT_Field(b, host, part, &id), 0); }),
              "Trollope, Anthony: Chronicles, 1867");
    EXPECT_EQ(id, 1u);
    // A link to a record that does not exist gives an empty text and still returns 0, so it does
    // not count as an error.
    EXPECT_EQ(text([&](DataBuffer *b) { EXPECT_EQ(EDT_Field(b, host, lost, &id), 0); }), "");

    // Linked records counted through the link lists: none are installed here.
    EditNode *items = nullptr;
    // The loop has no break, so if the format had several such nodes the last would be taken.
    for (EditNode *n = full->tags; n; n = n->next)
        if (n->system_value == EDT_SV_RECLIST) items = n;
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Field(b, items, part, &id); }), "");
}

// Items in file 3 name their title in the BIB field. The list of a title's items is read from the
// link lists, not from the title record, which holds only its 245 field.
TEST_F(DemoLibrary, ItemsOfATitleThroughTheLinkLists) {
    Record *bib = record(1, 5, {{"245/10$a", "Framley"}});
    record(3, 11,
           {{"BAR", "B11"},
            {"BIB", "000000005"},
            {"COL", "MAIN"},
            {"CAL", "QA1"},
            {"ENU", "v.2"},
            {"STA", "02"}},
           true, true);
    record(3, 12,
           {{"BAR", "B12"},
            {"BIB", "000000005"},
            {"COL", "MAIN"},
            {"CAL", "QA2"},
            {"ENU", "v.1"},
            {"STA", "01"}},
           true, true);
    record(3, 13, {{"BAR", "B13"}, {"BIB", "000000005"}, {"ENU", "v.3"}}, true, true);
    // Item 13 goes, its link-list entry stays: the engine passes it over.
    uint8_t key[4];
    // Records are stored under their number as a 4-byte key, so the delete needs the same form.
    MEM_PutFW(key, 13);
    DbmDatum k{4, key};
    ASSERT_EQ(DBM_Delete(pool_->name, 3, &k), 0);

    ApplDictFormat *full = GEN_ADFormat(COMM.appl_dict.formats, 'D', "FULL", "L", "BIB");
    ASSERT_NE(full, nullptr);
    EditNode *demo = nullptr;
    for (EditNode *n = full->tags; n; n = n->next)
        if (n->system_value == EDT_SV_RECLIST) demo = n;
    ASSERT_NE(demo, nullptr);
    // Works on a copy so that the dictionary's node keeps its settings. The link to the next node
    // is cut so that the copy stands alone.
    EditNode items = *demo;
    items.next = nullptr;
    items.delim = const_cast<char *>("; ");

    uint32_t id = 0;
    // Runs a node on the title and checks the return code along the way. id is overwritten by each
    // call, so it has to be read before the next one.
    auto field = [&](EditNode *n, int expected_rc) {
        return text([&](DataBuffer *b) { EXPECT_EQ(EDT_Field(b, n, bib, &id), expected_rc); });
    };
    // The demo's LIMIT=40 asks for at least 40 linked records.
    EXPECT_EQ(field(demo, 0), "");
    // Lifts the lower bound, as this title has only three list entries.
    items.limit = 0;
    // Fixed-length tags (BAR 20, COL 5) read in external form are padded with blanks.
    const std::string b11 = "B11" + std::string(17, ' ') + " MAIN  QA1 ON_LOAN";
    const std::string b12 = "B12" + std::string(17, ' ') + " MAIN  QA2 ON_SHELF";
    const std::string all = field(&items, 0);
    // The order of the two items is not fixed by the test. Either is accepted, and the one found
    // is used for the checks on the first occurrence.
    EXPECT_TRUE(all == b12 + "; " + b11 || all == b11 + "; " + b12) << all;
    const bool twelve_first = all.compare(0, b12.size(), b12) == 0;
    const std::string first = twelve_first ? b12 : b11;
    const uint32_t first_id = twelve_first ? 12 : 11;
    // Occurrence 1 picks a single linked record, and its number comes back in id.
    items.field.tag_occurrence = 1;
    EXPECT_EQ(field(&items, 0), first);
    EXPECT_EQ(id, first_id);
    // The list has three entries, counting the one whose record was deleted, so occurrence 4 is
    // past its end and the call returns 1.
    items.field.tag_occurrence = 4;
    EXPECT_EQ(field(&items, 1), ""); // no fourth linked record
    items.field.tag_occurrence = 0;
    // The number comes from the list itself and no item is read, so the deleted item 13 is still
    // counted: 3, although only two items can be shown.
    items.sub = nullptr;
    EXPECT_EQ(field(&items, 0), "3"); // without a procedure: the count of the list
    items.exist = true;
    EXPECT_EQ(field(&items, 0), "");

    // The count can also be asked for by a node without a field source; file and link number then
    // say which list is meant.
    EditNode count{};
    EDT_InitNode(&count, nullptr);
    count.system_value = EDT_SV_COUNT;
    count.link_file = 3;
    count.link_no = 1;
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Record(b, &count, bib); }), "3");
    // A link that is not defined gives an empty text and not "0".
    count.link_no = 9; // no such link
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Record(b, &count, bib); }), "");
}

TEST_F(DemoLibrary, CodeTablesOfThePool) {
    ApplDictFormat *full = GEN_ADFormat(COMM.appl_dict.formats, 'D', "FULL", "L", "BIB");
    ASSERT_NE(full, nullptr);
    EditNode *lang = nodeOf(full->tags, "041$a");
    ASSERT_NE(lang, nullptr);
    Record *bib = record(1, 5, {{"041/0_$a", "ger"}}, false);
    // The second 041 field holds lat, which does not appear in the expected output.
    RCS_Add(bib, "041/0_$a", "lat");
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Field(b, lang, bib, nullptr); }), "GERMAN");

    // Sublibrary names from the sublibrary table, in the current text language.
    ApplDictFormat *hol = GEN_ADFormat(COMM.appl_dict.formats, 'D', "FULL", "L", "HOL");
    ASSERT_NE(hol, nullptr);
    EditNode *sublib = nodeOf(hol->tags, "852$b");
    ASSERT_NE(sublib, nullptr);
    // One table line holds the names in several languages. The code of the current text language
    // picks the part to write.
    ASSERT_EQ(SUP_PutLine("LIB", pool_->setup_file, "", "SUBLIB", "MAIN",
                          "ENG=Main library, GER=Zentrale"),
              0);
    Record *h = record(2, 6, {{"852/__$b", "MAIN"}}, false);
    LanguageEntry ger{nullptr, "GER", 0};
    COMM.text_language = &ger;
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Field(b, sublib, h, nullptr); }), "Zentrale");
    // The line has no FRE part, so the code from the record, MAIN, is written instead of a name in
    // another language.
    LanguageEntry fre{nullptr, "FRE", 0};
    COMM.text_language = &fre;
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Field(b, sublib, h, nullptr); }), "MAIN");

    // A parameter table of the pool, in the current language, looked up by the info text.
    ApplDictFormat *itm = GEN_ADFormat(COMM.appl_dict.formats, 'D', "FULL", "L", "ITM");
    ASSERT_NE(itm, nullptr);
    EditNode *type = nodeOf(itm->tags, "TYP");
    ASSERT_NE(type, nullptr);
    LanguageEntry eng{nullptr, "ENG", 0};
    COMM.text_language = &eng;
    // The row translates BK to Book for English. MP has no row and is written unchanged below.
    ASSERT_EQ(TAB_PutLine("LIB", 93, 1, "ENG", "1", "Book", "BK"), 0);
    Record *item = record(3, 7, {{"TYP", "BK"}}, false);
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Field(b, type, item, nullptr); }), "Book");
    Record *other = record(3, 8, {{"TYP", "MP"}}, false);
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Field(b, type, other, nullptr); }), "MP");

    // The address line of the session's sublibrary.
    std::strcpy(COMM.sublibrary, "MAIN");
    // This line is stored under the sublibrary MAIN, the value just set for the session; the
    // address node uses its text as the key of the line, so CITY, which has no line, gives an
    // empty text.
    ASSERT_EQ(SUP_PutLine("LIB", pool_->setup_file, "MAIN", "ADDRESS", "STREET", "1 High Street"),
              0);
    EditNode address{};
    EDT_InitNode(&address, nullptr);
    address.system_value = EDT_SV_ADDRESS;
    address.text = const_cast<char *>("STREET");
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Record(b, &address, h); }), "1 High Street");
    address.text = const_cast<char *>("CITY");
    EXPECT_EQ(text([&](DataBuffer *b) { EDT_Record(b, &address, h); }), "");
}

// EDT_PickValid cuts a list of record numbers down to one, by comparing each record's period with
// the session's start date.
TEST_F(DemoLibrary, ValidLinkedRecordIsPicked) {
    // Stored records with a validity period: 108 from, 109 to, as 4-byte numbers.
    auto stored = [&](uint32_t id, int32_t from, int32_t to) {
        Record r{};
        ASSERT_EQ(REC_Init(&r, 200, REC_INTERNAL), 0);
        r.id = id;
        for (auto [tag, date] : {std::pair{"108", from}, std::pair{"109", to}}) {
            uint8_t bytes[4];
            // The dates are stored as numbers in the same 4-byte form as keys, not as text.
            MEM_PutFW(bytes, date);
            FieldDesc f;
            FLD_Init(&f);
            std::strcpy(f.tag, tag);
            f.attr1 = 2;
            f.length = 4;
            f.data = bytes;
            ASSERT_EQ(REC_InsertField(&r, &f, nullptr), 0);
        }
        // The head has to be written into the buffer before the record goes to storage, because
        // the bytes of r.buffer are stored as they are.
        REC_PutHead(&r);
        uint8_t key[4];
        MEM_PutFW(key, int32_t(id));
        DbmDatum k{4, key}, d{r.length, r.buffer};
        ASSERT_EQ(DBM_Insert(pool_->name, 3, &k, &d), 0);
        REC_Free(&r);
    };
    // On 2024-01-31 record 21 has expired, 22 is valid for the whole year and 23 for that one day,
    // so both ends of a period count as valid.
    stored(21, 20200101, 20201231);
    stored(22, 20240101, 20241231);
    stored(23, 20240131, 20240131);
    COMM.start_date = 20240131;
    DataDictFile *items = GEN_DDFile(pool_->files, 3);
    struct Row {
        std::vector<int32_t> ids;
        int32_t picked;
    };
    // In the first row 21 has expired and 22 is the first valid one, so 23 is not reached. In the
    // second the valid 23 stands first. In the third nothing is valid and 99 does not exist, so 21
    // is kept. In the fourth the nonexistent 99 is passed over for 23.
    for (const Row &row :
         std::vector<Row>{{{21, 22, 23}, 22}, {{23, 21}, 23}, {{21, 99}, 21}, {{99, 23}, 23}}) {
        IdList list{};
        LST_Alloc(&list, 0);
        for (int32_t id : row.ids)
            list.ids[list.count++] = id;
        EXPECT_EQ(EDT_PickValid(items, &list), 0);
        // A fatal check, since the next line reads the first entry of the list.
        ASSERT_EQ(list.count, 1u);
        EXPECT_EQ(list.ids[0], row.picked) << row.ids[0];
        LST_Free(&list);
    }
}

} // namespace

// A separator whose punctuation mark the text before already ends with (data that carry their
// own ISBD punctuation) writes the mark once; other separators are written as they stand.
TEST(EditSeparator, PunctuationIsWrittenOnce) {
    // Traced for " : ": after "Region :" only the blank is added, after "Region : " nothing, and
    // after "Region" the whole separator. For ". - " after "Mairs." the full stop is left out and
    // " - " follows.
    struct Row {
        const char *before, *separator, *expected;
    } rows[] = {
        {"The Puget Sound Region :", " : ", "The Puget Sound Region : "},
        {"The Puget Sound Region : ", " : ", "The Puget Sound Region : "},
        {"The Puget Sound Region", " : ", "The Puget Sound Region : "},
        {"xiv, p. : ill. ;", " ; ", "xiv, p. : ill. ; "},
        {"Mairs.", ". - ", "Mairs. - "},
        {"New York :", " / ", "New York : "},           // the data's own mark wins
        {"xiv, p. :", " ; ", "xiv, p. : "},
        {"iii, 41 p.", " ; ", "iii, 41 p. ; "},         // a full stop ends an abbreviation
        {"Smith, John,", ", ", "Smith, John, "},
        {"Cartography", " -- ", "Cartography -- "},
        {"Cartography --", " -- ", "Cartography -- -- "}, // not a punctuation mark of the rule
        {"", " : ", " : "},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.before);
        DataBuffer out{};
        MEM_DataInit(&out, 16);
        // The text has to be in the buffer first, because EDT_PutSeparator decides by the end of
        // what is already there. In the last row it is empty, and the separator is written whole.
        EDT_Append(&out, r.before, static_cast<uint32_t>(std::strlen(r.before)));
        EDT_PutSeparator(&out, r.separator);
        EXPECT_EQ(std::string(out.data, out.length), r.expected);
        MEM_DataFree(&out);
    }
}
