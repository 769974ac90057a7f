// Fields by name: the registry of every code, the fields of a descriptor, setting a field and
// reading it back where the serving side reads it, and reading a reply as the serving side
// wrote it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/fields.h"
#include "server/codecs/tests/codec_support.h"

namespace {

// A message structure of one code, released with it.
struct Msg {
    // Refers to the registry's own entry. It is declared before m because members are initialised
    // in that order and m is created from it. The name given must be a known code, as the lookup's
    // result is used without a check.
    const CodecCode &code;
    void *m;
    explicit Msg(const char *name) : code(*CDC_FindCode(name)), m(CDC_NewMessage(code)) {}
    ~Msg() { CDC_DropMessage(code, m); }
    // A copy would release the same message twice, so copying is ruled out.
    Msg(const Msg &) = delete;
    Msg &operator=(const Msg &) = delete;
};

// Looks a field up and reports a failure with the code and name. It uses EXPECT because ASSERT
// cannot be used in a function that returns a value. After a failed lookup the caller gets a
// zeroed field and the test goes on.
CodecField field(const char *code, const char *name) {
    CodecField f{};
    const CodecCode *c = CDC_FindCode(code);
    EXPECT_NE(c, nullptr) << code;
    if (c != nullptr) EXPECT_EQ(CDC_FindField(*c->desc, name, &f), 0) << code << " " << name;
    return f;
}

// The request as a front end writes it, read by the serving side into a second structure.
std::string frontWrite(Msg &w) {
    // The writer is given no capacity, so the buffer has to be larger than any request a test
    // builds.
    std::vector<char> buffer(400000);
    char *cursor = buffer.data();
    int32_t length = 0;
    EXPECT_EQ(w.code.front(length, cursor, w.m), 0) << w.code.code;
    return std::string(buffer.data(), static_cast<size_t>(length));
}

// Reads from a writable copy, because the reader takes a char cursor and wire is const. The extra
// byte of the copy is not counted in remaining. The reader's return code is passed on, and callers
// accept any value from 0 up.
int serveRead(const std::string &wire, Msg &r) {
    std::unique_ptr<char[]> bytes(new char[wire.size() + 1]);
    std::memcpy(bytes.get(), wire.data(), wire.size());
    int32_t remaining = static_cast<int32_t>(wire.size());
    char *cursor = bytes.get();
    return r.code.take(remaining, cursor, r.m);
}

std::set<std::string> tableCodes() {
    std::set<std::string> codes;
    std::string dir = std::string(KV_SOURCE_DIR) + "/server/codecs/tables";
    DIR *d = opendir(dir.c_str());
    // A directory that cannot be opened gives an empty set, which the registry test reports
    // through its minimum of 200 codes.
    if (d == nullptr) return codes;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // The length is tested first, because size() - 4 on a shorter name would wrap around and
        // make substr throw.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".tab") continue;
        std::ifstream in(dir + "/" + name);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string first, code;
            // Takes the second word of each line whose first word is "code", so a line starting
            // "code C1011" adds C1011. A code named twice counts once.
            if (words >> first >> code && first == "code") codes.insert(code);
        }
    }
    closedir(d);
    return codes;
}

TEST(CodecRegistry, HoldsEveryCodeOfTheTablesInOrderWithItsTitle) {
    std::set<std::string> want = tableCodes();
    // Stops here if the tables were not found, as comparing the registry with an empty set would
    // only hide the cause.
    ASSERT_GT(want.size(), 200u);
    ASSERT_EQ(static_cast<size_t>(CDC_CODE_COUNT), want.size());
    std::set<std::string> got;
    for (int i = 0; i < CDC_CODE_COUNT; ++i) {
        const CodecCode &c = CDC_Codes[i];
        got.insert(c.code);
        // Strictly ascending order also rules out a code that is entered twice.
        if (i > 0) EXPECT_LT(std::string(CDC_Codes[i - 1].code), c.code);
        EXPECT_GT(std::strlen(c.title), 2u) << c.code;
        // Compares addresses and not names: the lookup has to return the registry's own entry.
        EXPECT_EQ(CDC_FindCode(c.code), &c);
        EXPECT_STREQ(c.desc->code, c.code);
    }
    EXPECT_EQ(got, want);
    EXPECT_STREQ(CDC_FindCode("C1011")->title, "Find");
    EXPECT_STREQ(CDC_FindCode("C0441")->title, "Loan of an item");
    // Besides an unknown code, these are a code cut by one character, one with a character too
    // many and the empty name. A lookup that compared prefixes would find some of them.
    for (const char *none : {"C9999", "C101", "C10111", ""})
        EXPECT_EQ(CDC_FindCode(none), nullptr) << none;
}

TEST(CodecFields, DescribeRowsGroupsAndFixedFieldRows) {
    // Entries is 0 for a field that does not repeat. Request and reply say in which direction the
    // field is carried, and counts marks a number that holds how many entries are in use, such as
    // no_languages for languages.
    struct Case {
        const char *code, *name;
        uint8_t kind;
        int32_t width, entries;
        bool request, reply, secret, counts;
    } cases[] = {
        {"C1011", "query", CK_TEXT, 500, 0, true, true, false, false},
        {"C1011", "maxres", CK_NUM, 3, 0, true, true, false, false},
        {"C0101", "languages", CK_TEXT, 3, 10, false, true, false, false},
        {"C0101", "no_languages", CK_NUM, 2, 0, false, true, false, true},
        {"C9004", "basket_itm.idn", CK_NUM, 9, 200, true, false, false, false},
        {"C9004", "count", CK_NUM, 4, 0, true, true, false, true},
        {"C0439", "f100", CK_TEXT, 20, 0, true, true, false, false},
        {"C0129", "amount", CK_MONEY, 14, 0, true, true, false, false},
        {"C0106", "key", CK_TEXT, 20, 0, true, true, true, false},
        {"C9010", "reply", CK_DATA, 0, 0, true, true, false, false},
        {"C3002", "record", CK_Z00, 0, 0, true, true, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.code) + " " + k.name);
        CodecField f = field(k.code, k.name);
        EXPECT_EQ(f.kind, k.kind);
        EXPECT_EQ(f.width, k.width);
        EXPECT_EQ(f.entries, k.entries);
        EXPECT_EQ(f.request, k.request);
        EXPECT_EQ(f.reply, k.reply);
        EXPECT_EQ(f.secret, k.secret);
        EXPECT_EQ(f.counts, k.counts);
    }
    // The set-number slots: a front end writes them, no reply carries them.
    CodecField sets = field("C1011", "setnumbers");
    // These two are checked apart from the table because they concern the directions alone.
    EXPECT_TRUE(sets.request);
    EXPECT_FALSE(sets.reply);
    CodecField f;
    // Names must match in full: a misspelt one is refused, and a member of a group is found as
    // "basket_itm.idn" but not as "idn".
    EXPECT_EQ(CDC_FindField(*CDC_FindCode("C1011")->desc, "querx", &f), -1);
    EXPECT_EQ(CDC_FindField(*CDC_FindCode("C9004")->desc, "idn", &f), -1);
}

TEST(CodecFields, SetRefusesWhatTheFieldCannotCarry) {
    // Most cases come in pairs around a limit. Base takes 20 characters and refuses 21. For
    // maxres, 3 places hold "999" or "-12", so the sign uses one. For amount, the point is not
    // counted: 12 digits and 2 decimals fill the 14 places, and one digit more is refused. Entry
    // numbers run from 0 to 199 for 200 entries.
    struct Case {
        const char *code, *name;
        int entry;
        std::string value;
        int rc;
    } cases[] = {
        {"C1011", "base", 0, std::string(20, 'B'), 0},
        {"C1011", "base", 0, std::string(21, 'B'), CDC_E_LONG},
        {"C1011", "maxres", 0, "999", 0},
        {"C1011", "maxres", 0, "1000", CDC_E_LONG},
        {"C1011", "maxres", 0, "-12", 0},
        {"C1011", "maxres", 0, "12a", CDC_E_NUMBER},
        {"C1011", "maxres", 0, "", CDC_E_NUMBER},
        {"C1011", "maxres", 1, "1", CDC_E_ENTRY},
        {"C0129", "amount", 0, "12.50", 0},
        {"C0129", "amount", 0, "999999999999.99", 0},
        {"C0129", "amount", 0, "9999999999999.99", CDC_E_LONG},
        {"C0129", "amount", 0, "12,50", CDC_E_NUMBER},
        {"C0129", "amount", 0, "1.2.3", CDC_E_NUMBER},
        {"C9004", "basket_itm.idn", 199, "123456789", 0},
        {"C9004", "basket_itm.idn", 200, "1", CDC_E_ENTRY},
        {"C9004", "basket_itm.idn", -1, "1", CDC_E_ENTRY},
        {"C0439", "f100", 0, std::string(21, 'x'), CDC_E_LONG},
        {"C9010", "reply", 0, std::string(99999, 'r'), 0},
        {"C9010", "reply", 0, std::string(100000, 'r'), CDC_E_LONG},
        {"C3002", "record", 0, "x", CDC_E_KIND},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.code) + " " + k.name + "[" + std::to_string(k.entry) + "]=" +
                     k.value.substr(0, 20));
        // Each case gets a new message, so a value or count set by one case cannot affect the
        // next.
        Msg m(k.code);
        CodecField f = field(k.code, k.name);
        EXPECT_EQ(CDC_SetField(*m.code.desc, m.m, f, k.entry, k.value.c_str()), k.rc);
        // Money is not compared as text because it comes back in a fixed form: the test below sets
        // 12.5 and reads 12.50.
        if (k.rc == 0 && f.kind != CK_MONEY)
            EXPECT_EQ(CDC_FieldText(*m.code.desc, m.m, f, k.entry), k.value);
    }
}

// Values set by name arrive where the serving side reads them; an entry raises its count.
TEST(CodecFields, NamedValuesReachTheServingSidesRead) {
    // The back list holds more than was set. It names untouched fields, which must arrive as 0,
    // and the count that setting entry 2 raises to 3. For C9010 it leaves out reply, which is set
    // but not compared.
    struct Case {
        const char *code;
        std::vector<std::pair<std::string, std::string>> set; // name[entry] -> value
        std::vector<std::pair<std::string, std::string>> back;
    } cases[] = {
        {"C1011",
         {{"base", "L-BIB"}, {"query", "WTI=computer"}, {"maxres", "50"}},
         {{"base", "L-BIB"}, {"query", "WTI=computer"}, {"maxres", "50"}, {"set_number", "0"}}},
        {"C0129", {{"amount", "12.5"}, {"to_budget", "B2"}}, {{"amount", "12.50"}, {"to_budget", "B2"}}},
        {"C0439", {{"f100", "20001000000001"}, {"id", "7"}}, {{"f100", "20001000000001"}, {"id", "7"}}},
        {"C9004",
         {{"basket_itm.library[2]", "L-BIB"}, {"basket_itm.idn[2]", "42"}},
         {{"count", "3"}, {"basket_itm.library[2]", "L-BIB"}, {"basket_itm.idn[2]", "42"},
          {"basket_itm.idn[0]", "0"}}},
        {"C9010", {{"cmdline", "GET_INFO POOL=L"}, {"reply", "abc"}}, {{"cmdline", "GET_INFO POOL=L"}}},
    };
    // Splits "basket_itm.idn[2]" into the name and entry 2. std::stoi stops at the closing
    // bracket. Without a bracket the whole text is the name and the entry is 0.
    auto split = [](const std::string &given, std::string &name, int &entry) {
        size_t open = given.find('[');
        name = given.substr(0, open);
        entry = open == std::string::npos ? 0 : std::stoi(given.substr(open + 1));
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.code);
        Msg w(k.code);
        // The cast relies on the header being the first member of the message structure. The
        // service name it sets is checked again after the read.
        codec_test::FillHeader(static_cast<MessageHeader *>(w.m), k.code);
        for (const auto &[given, value] : k.set) {
            std::string name;
            int entry;
            split(given, name, entry);
            ASSERT_EQ(CDC_SetField(*w.code.desc, w.m, field(k.code, name.c_str()), entry,
                                   value.c_str()),
                      0)
                << given;
        }
        std::string wire = frontWrite(w);
        Msg r(k.code);
        // Only a negative code counts as a failed read here.
        ASSERT_GE(serveRead(wire, r), 0);
        EXPECT_STREQ(static_cast<MessageHeader *>(r.m)->service, k.code);
        for (const auto &[given, value] : k.back) {
            std::string name;
            int entry;
            split(given, name, entry);
            EXPECT_EQ(CDC_FieldText(*r.code.desc, r.m, field(k.code, name.c_str()), entry), value)
                << given;
        }
    }
}

// Every request field of every code, given its widest value, is read back by the serving side
// as given; the request keeps the length of the one built from the cleared structure wherever
// the layout has a fixed length.
TEST(CodecFields, EveryRequestFieldOfEveryCodeTravels) {
    // Numbers that count entries a hand-written step reads: the read sets them from the entries.
    const std::set<std::string> countedByTheRead = {
        "C0312 no_members",   "C0340 no_routing_lists", "C0401 no_lines",
        "C0905 no_items",     "C1010 number_of_docs",   "C1013 number_docs",
        "C9011 dataleng",     "C9011 number_parents"};
    int checked = 0;
    for (int i = 0; i < CDC_CODE_COUNT; ++i) {
        const CodecCode &c = CDC_Codes[i];
        SCOPED_TRACE(c.code);
        std::vector<CodecField> fields;
        CodecField f;
        // Walks the descriptor until CDC_FieldAt reports no further field. Counts are left out
        // because setting an entry raises them, and CK_Z00 because CDC_SetField refuses that kind.
        for (int k = 0; CDC_FieldAt(*c.desc, k, &f) == 0; ++k)
            if (f.request && !f.counts && f.kind != CK_Z00 &&
                countedByTheRead.count(std::string(c.code) + " " + f.name) == 0)
                fields.push_back(f);
        Msg plain(c.code);
        // Written from a message with no field set, to give the length that a fixed layout must
        // keep.
        std::string cleared = frontWrite(plain);
        Msg w(c.code);
        std::vector<std::string> values;
        bool variable = false;
        for (size_t k = 0; k < fields.size(); ++k) {
            const CodecField &x = fields[k];
            // The last entry is used, for example 199 of 200, so a counted group goes out at full
            // size and the far end of the array is reached.
            int entry = x.group >= 0 ? x.entries - 1 : 0;
            std::string v;
            switch (x.kind) {
            case CK_NUM:
                // At most nine digits are used, since 777777777 fits into 32 bits and ten sevens
                // would not.
                v = std::string(static_cast<size_t>(std::min(x.width, 9)), '7');
                break;
            case CK_MONEY:
                // Fills the width with digits before and after the point. Width 14 with 2 decimals
                // gives twelve fours, a point and two fives.
                v = std::string(static_cast<size_t>(std::max(x.width - x.dec, 1)), '4') + "." +
                    std::string(static_cast<size_t>(x.dec), '5');
                break;
            case CK_IDLIST:
            case CK_SLOTS:
                v = "5,6";
                // A list is written at the length of its ids, while slots take the same room
                // however many are used. So only the list lifts the length check.
                variable = variable || x.kind == CK_IDLIST;
                break;
            case CK_DATA:
                // A width of 0 means that the area has no fixed size on the wire. The blank inside
                // "dd d" shows that data is not cut at a blank.
                if (x.width == 0) variable = true;
                v = x.width > 0 ? std::string(static_cast<size_t>(x.width), 'd') : "dd d";
                break;
            default:
                // The letter changes with the position of the field, so a text read from a
                // neighbouring field's place does not pass as the right one.
                v = std::string(static_cast<size_t>(x.width), 'a' + static_cast<char>(k % 26));
                break;
            }
            // A group with a counter is written for the entries in use, so filling its last entry
            // makes the request longer than the cleared one.
            if (x.group >= 0 && c.desc->rows[x.group].countoff >= 0) variable = true;
            ASSERT_EQ(CDC_SetField(*c.desc, w.m, x, entry, v.c_str()), 0) << x.name << "=" << v;
            values.push_back(v);
        }
        std::string wire = frontWrite(w);
        if (!variable) EXPECT_EQ(wire.size(), cleared.size());
        Msg r(c.code);
        ASSERT_GE(serveRead(wire, r), 0);
        // Goes through the fields in the order in which they were set, as values[k] belongs to
        // fields[k] and the entry is chosen by the same rule.
        for (size_t k = 0; k < fields.size(); ++k) {
            const CodecField &x = fields[k];
            int entry = x.group >= 0 ? x.entries - 1 : 0;
            EXPECT_EQ(CDC_FieldText(*c.desc, r.m, x, entry), values[k]) << x.name;
            ++checked;
        }
    }
    // Guards against a run that filters out nearly all fields and passes without having compared
    // much.
    EXPECT_GT(checked, 1000);
}

// A reply read as the serving side wrote it gives the reply-only rows that a front end's own
// read passes by.
TEST(CodecFields, ReplyReadAsWrittenGivesTheReplyRows) {
    Msg w("C0101");
    const CodecDesc &d = *w.code.desc;
    codec_test::FillHeader(static_cast<MessageHeader *>(w.m), "C0101");
    // No count is set by hand. Languages 0 and 1 raise no_languages to 2, and setting entry 2 of
    // find_code_text alone makes three entries, with the first two empty.
    ASSERT_EQ(CDC_SetField(d, w.m, field("C0101", "sub_library"), 0, "ZB"), 0);
    ASSERT_EQ(CDC_SetField(d, w.m, field("C0101", "languages"), 0, "ENG"), 0);
    ASSERT_EQ(CDC_SetField(d, w.m, field("C0101", "languages"), 1, "GER"), 0);
    ASSERT_EQ(CDC_SetField(d, w.m, field("C0101", "find_code_text"), 2, "Title words"), 0);
    std::vector<char> buffer(400000);
    char *cursor = buffer.data();
    int32_t length = 0;
    ASSERT_EQ(w.code.serve(length, cursor, w.m), 0);

    Msg r("C0101");
    std::string wire(buffer.data(), static_cast<size_t>(length));
    // The copy is exactly as long as the reply, so a memory checker can notice a read past its
    // end.
    std::unique_ptr<char[]> bytes(new char[wire.size()]);
    std::memcpy(bytes.get(), wire.data(), wire.size());
    int32_t remaining = length;
    char *at = bytes.get();
    ASSERT_EQ(CDC_GetWritten(remaining, at, d, r.m, 1), 0);
    // Nothing may be left over: a row passed by or taken at the wrong width would show here first.
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(CDC_FieldText(d, r.m, field("C0101", "sub_library"), 0), "ZB");
    EXPECT_EQ(CDC_FieldText(d, r.m, field("C0101", "no_languages"), 0), "2");
    EXPECT_EQ(CDC_FieldEntries(d, r.m, field("C0101", "languages")), 2);
    EXPECT_EQ(CDC_FieldText(d, r.m, field("C0101", "languages"), 1), "GER");
    // The count belongs to the group and not to one field, so find_code also has three entries
    // although only find_code_text was set.
    EXPECT_EQ(CDC_FieldEntries(d, r.m, field("C0101", "find_code")), 3);
    EXPECT_EQ(CDC_FieldText(d, r.m, field("C0101", "find_code_text"), 2), "Title words");
    EXPECT_STREQ(static_cast<MessageHeader *>(r.m)->error_text, "Text of the error");
}

// The loan's flag lines are written by a hand-written step in the place of the group's rows:
// the read as written takes them there, and the fields after them stay in place.
TEST(CodecFields, ReplyReadAsWrittenTakesTheLinesOfAHandWrittenStep) {
    Msg w("C0441");
    const CodecDesc &d = *w.code.desc;
    codec_test::FillHeader(static_cast<MessageHeader *>(w.m), "C0441");
    // Sets the value of the flag line but not its name. The name expected at the end must
    // therefore come from the hand-written step.
    ASSERT_EQ(CDC_SetField(d, w.m, field("C0441", "flag_line.flag_val"), 0, "Y"), 0);
    ASSERT_EQ(CDC_SetField(d, w.m, field("C0441", "doc_number"), 0, "17"), 0);
    ASSERT_EQ(CDC_SetField(d, w.m, field("C0441", "no_loan_lines"), 0, "1"), 0);
    std::vector<char> buffer(400000);
    char *cursor = buffer.data();
    int32_t length = 0;
    ASSERT_EQ(w.code.serve(length, cursor, w.m), 0);

    Msg r("C0441");
    std::string wire(buffer.data(), static_cast<size_t>(length));
    std::unique_ptr<char[]> bytes(new char[wire.size()]);
    std::memcpy(bytes.get(), wire.data(), wire.size());
    int32_t remaining = length;
    char *at = bytes.get();
    ASSERT_EQ(CDC_GetWritten(remaining, at, d, r.m, 0), 0);
    EXPECT_EQ(remaining, 0);
    CodecField name = field("C0441", "flag_line.flag_name");
    // The name is part of the reply and not of the request, which agrees with the step supplying
    // it when the reply is written.
    EXPECT_TRUE(name.reply);
    EXPECT_FALSE(name.request);
    EXPECT_EQ(CDC_FieldText(d, r.m, name, 0), "LOAN-ENABLED");
    EXPECT_EQ(CDC_FieldText(d, r.m, field("C0441", "flag_line.flag_val"), 0), "Y");
    // doc_number and no_loan_lines are the check on position: if the flag lines were taken at a
    // wrong length, these would be read from the wrong place.
    EXPECT_EQ(CDC_FieldText(d, r.m, field("C0441", "doc_number"), 0), "17");
    EXPECT_EQ(CDC_FieldText(d, r.m, field("C0441", "no_loan_lines"), 0), "1");
}

} // namespace

