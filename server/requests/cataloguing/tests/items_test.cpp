// The item requests over the wire: the real Server on the demo pool, whose item titles are the
// almanac of 55 items (50 of sublibrary ZB, then 5 of ZW) and the annual grouped by volume.
// The test replaces the other item files by two items of title 1, which gets two holdings
// records, so that the almanac's items are records 3 to 57 and the annual's 58 to 62; it lends
// the annual's second item (loan record 59).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/requests/cataloguing/tests/cat_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using catwire::pad;
using catwire::readFile;
using catwire::trim;

// Zero-padded decimal for a fixed-width wire field. The minus sign takes one place of the width:
// num(7, 6) gives "000007" and num(-1, 9) gives "-00000001". The width is a minimum, so a number
// with more digits comes out longer and would shift the fields behind it.
std::string num(long n, int width) {
    char text[32];
    if (n < 0)
        std::snprintf(text, sizeof text, "-%0*ld", width - 1, -n);
    else
        std::snprintf(text, sizeof text, "%0*ld", width, n);
    return text;
}

// The runtime of one pattern kind ("V" as the demo has it, or "Y").
DemoRuntime *start(const char *kind) {
    // The caller owns the object and gets it back when a set-up step fails, too. Nothing is
    // reported from here; SetUpRuntime meets the failure when its client opens the port.
    auto *demo = new DemoRuntime;
    if (!demo->make(KV_SOURCE_DIR, "kv_catitems_") || !demo->setPort()) return demo;
    const std::string &d = demo->dir();
    // Records are numbered by their place in the file, so these two become item records 1 and 2,
    // which is why the almanac's items begin at 3.
    std::ofstream(d + "/records/items.txt") << "BIB 000000001\nSUB ZB\nA95 01\n\nBIB 000000001\nSUB ZB\nA95 01\n";
    // Both records point at title 1 and differ in sublibrary and call number; their order makes
    // H-ONE holdings 1 and H-TWO holdings 2.
    std::ofstream(d + "/records/holdings.txt")
        << "004 000000001\n852 0  $b ZB $h H-ONE\n\n004 000000001\n852 0  $b ZW $h H-TWO\n";
    // Opening the stream for output empties the file, so it adds no item records ahead of the
    // almanac's.
    std::ofstream(d + "/records/serial_items.txt").flush();
    // The whole schedule has to be read before the same path is opened for output below, since
    // opening it empties the file.
    std::string schedule = readFile(d + "/records/item_schedules.txt");
    size_t at = schedule.find("\n200 V");
    // The match begins at the line break, so the pattern letter stands five characters on. With
    // kind "V" the text stays as it was; with "Y" the first such line becomes "200 Y".
    if (at != std::string::npos) schedule[at + 5] = kind[0];
    std::ofstream(d + "/records/item_schedules.txt") << schedule;
    std::ofstream loans(d + "/records/loans.txt");
    // One loan record per item keeps the two numberings equal: item 59 gets loan record 59.
    // Records 1 to 58 hold no borrower, and the blank line written last ends each record.
    for (int item = 1; item <= 59; ++item) {
        loans << "ITM    $L " << num(item, 9) << "\nSUB ZB\n";
        loans << (item == 59 ? "BOR    $L 000000001\n100 A\n103 20250310\n" : "100 R\n") << "\n";
    }
    // This stream lives to the end of the function, so it must be closed here for its buffered
    // records to be on disk when load() runs.
    loans.close();
    // A user with the item permission who may act for his own sublibrary (ZB) only.
    std::ifstream in(d + "/tables/users.tab");
    // The SYS line's text from column 47 on is reused for the added user, so both log in with the
    // same password. The new line's first two pieces are 15 and 32 characters long, which puts the
    // copied text at column 47 again.
    std::string users, line, hash;
    while (std::getline(in, line)) {
        users += line + "\n";
        if (line.rfind("SYS ", 0) == 0) hash = line.substr(47);
    }
    in.close();
    std::ofstream(d + "/tables/users.tab")
        << users << "ITEMUSER  00000" << "10100000000000000000000000000000" << hash << "\n";
    // Loading comes after the last table and record file is written, and the server program is
    // started only if the load succeeds.
    if (demo->load()) demo->start(KV_SERVER_PROGRAM);
    return demo;
}

// A reply cut into what the tests check. The body starts behind the interface header, so offsets
// in the tests count from the first character after it.
struct Answer {
    int code = 0;
    std::string text, parameters, body;
    // Returns the trimmed field, so a blank one compares equal to "". A body shorter than the
    // offset gives "" as well, where substr would throw.
    std::string at(size_t offset, size_t width) const {
        return body.size() < offset ? "" : trim(body.substr(offset, width));
    }
    // A blank or missing field reads as 0, so a test that expects 0 should check the answer's code
    // as well.
    long number(size_t offset, size_t width) const { return std::atol(at(offset, width).c_str()); }
};

// The C0902 values of one item: the table's fields by name.
struct Fields {
    long hol = 0, a63 = 0;
    std::string f105, sub, a95, a97, a85, a82, t, a, a41;
    // The order and widths here are the wire layout, 154 characters in all. In a C0902 body the
    // block follows title (9) and sequence (6), so it starts at offset 15; get() reads the reply
    // at the matching offsets, and the two must change together.
    std::string wire() const {
        return num(hol, 9) + num(a63, 5) + pad(f105, 5) + pad(sub, 5) + pad(a95, 2) + pad(a97, 2) +
               pad(a85, 20) + pad(a82, 20) + pad(t, 1) + pad(a, 80) + pad(a41, 5);
    }
};
// The values to set, 115 characters on the wire. The layout differs from Fields: it has no a85 or
// a82 and carries a81 before a41. The test tables fill both structs by position, so reordering
// members changes what those tables mean.
struct NewFields {
    long hol = 0, a63 = 0;
    std::string f105, sub, a95, a97, t, a, a81, a41;
    std::string wire() const {
        return num(hol, 9) + num(a63, 5) + pad(f105, 5) + pad(sub, 5) + pad(a95, 2) + pad(a97, 2) +
               pad(t, 1) + pad(a, 80) + pad(a81, 1) + pad(a41, 5);
    }
};

// Base of both suites. The runtime and the two title numbers are shared by the tests of a suite,
// while each test opens its own connection. Changes to items stay in storage from one test to the
// next, so the tests work on different items; a new test should pick sequences that the others
// don't rely on.
class ItemRequests : public testing::Test {
protected:
    static DemoRuntime *demo;
    static long almanac, annual;

    // Returns void because the ASSERT macros leave a function with a plain return.
    static void SetUpRuntime(const char *kind) {
        demo = start(kind);
        // The titles are the two records after the others: found by their words.
        WireClient client;
        ASSERT_TRUE(client.open(demo->port));
        almanac = findTitle(client, "almanac");
        annual = findTitle(client, "annual");
        ASSERT_NE(almanac, 0);
        ASSERT_NE(annual, 0);
    }
    // Inherited by both suites. GoogleTest finishes one suite before it sets up the next, so the
    // static pointer can be used again for the second runtime.
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    // The record number of the title of the shelving almanac or the bindery annual: the title
    // of the loaded items, read back through C0902 GET of their first item.
    static long findTitle(WireClient &client, const char *word) {
        // Tries title numbers in turn and gives 0 when none fits or a call fails; the caller
        // asserts against 0. A title whose first item can't be read is passed over.
        for (long title = 1; title < 400; ++title) {
            WireReply r;
            std::string body = num(title, 9) + num(1, 6) + std::string(273, ' ') + num(0, 3);
            if (!client.call(login(), WIRE_Header(login(), "C0902", "GET") + body, r)) return 0;
            std::string rec = r.record();
            if (r.header.error_code != 0 || rec.size() < IFC_HDR_LEN + 288) continue;
            // The almanac's first item lies in ZB without volume; the annual's has volume 1.
            std::string a82 = trim(rec.substr(IFC_HDR_LEN + 15 + 9 + 5 + 5 + 5 + 2 + 2 + 20, 20));
            // The volume is compared first, so the extra list request is sent only for likely
            // titles. Title 1 is left out because its items were replaced by the test's own two.
            if (std::string(word) == "almanac" && a82.empty() && title > 1 &&
                countItems(client, title) == 55)
                return title;
            if (std::string(word) == "annual" && a82 == "1" && countItems(client, title) >= 2)
                return title;
        }
        return 0;
    }
    // Asks for the list without an item sequence, because a sequence would narrow a serial title
    // to one volume or year. The total stands at offset 152 of the body, six digits wide; a failed
    // call or a reply too short to hold it counts as 0.
    static long countItems(WireClient &client, long title) {
        WireReply r;
        std::string body = num(title, 9) + num(0, 6) + pad("", 20) + std::string(101, ' ') +
                           num(0, 6) + num(0, 6) + num(0, 4);
        if (!client.call(login(), WIRE_Header(login(), "C0901", "") + body, r)) return 0;
        std::string rec = r.record();
        return rec.size() >= IFC_HDR_LEN + 158 ? std::atol(rec.substr(IFC_HDR_LEN + 152, 6).c_str()) : 0;
    }

    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    static WireLogin login(const char *user = "SYS", const char *password = "DEMO-ADMIN") {
        WireLogin l;
        l.user = user;
        l.password = password;
        l.library = "L-BIB";
        return l;
    }
    // Sends one request on the test's connection and unpacks the reply. A transport failure is
    // recorded with EXPECT, since ASSERT can't be used in a function that returns a value; the
    // test then goes on with whatever the reply holds.
    Answer send(const std::string &code, const std::string &action, const std::string &body,
                const WireLogin &l = login()) {
        WireReply r;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, code, action) + body, r)) << code;
        Answer a;
        std::string rec = r.record();
        if (rec.size() > static_cast<size_t>(IFC_HDR_LEN)) a.body = rec.substr(IFC_HDR_LEN);
        // The sign of the control id is dropped, so tests compare with plain message numbers such
        // as 103. The text is kept for successful replies as well, because C0902 CHANGE answers
        // its counts there.
        a.code = r.header.error_code == 0 ? 0 : std::abs(r.header.error_control_id);
        a.text = r.header.error_text;
        a.parameters = r.header.message_text;
        return a;
    }

    // C0901: the reply, and the call numbers of its lines in their order.
    Answer list(long title, long sequence, long sort, long start, std::vector<std::string> *marks,
                const std::string &action = "") {
        Answer a = send("C0901", action,
                        num(title, 9) + num(sequence, 6) + pad(std::to_string(sort), 20) +
                            std::string(101, ' ') + num(0, 6) + num(start, 6) + num(0, 4));
        if (marks != nullptr) {
            // Tests reuse one vector for several calls, so the marks of the call before must go
            // first.
            marks->clear();
            std::string data = a.body.size() > 158 ? a.body.substr(158) : "";
            // Finds call numbers by their prefix and not by line layout: "QSA 01" is six
            // characters, "QBA 1/2001" ten. A Q that starts neither is skipped by searching on
            // from the next character.
            for (size_t at = data.find("Q"); at != std::string::npos; at = data.find("Q", at + 1))
                if (data.compare(at, 4, "QSA ") == 0) marks->push_back(data.substr(at, 6));
                else if (data.compare(at, 4, "QBA ") == 0) marks->push_back(data.substr(at, 10));
        }
        return a;
    }

    // C0902 GET of one item: its fields.
    Fields get(long title, long sequence, int *error = nullptr) {
        // Both value blocks are sent empty to keep the layout, with a sequence count of 0. The
        // reply brings the stored values in the place of the old ones.
        Answer a = send("C0902", "GET", num(title, 9) + num(sequence, 6) + Fields{}.wire() +
                                            NewFields{}.wire() + " " + num(0, 3));
        if (error != nullptr) *error = a.code;
        Fields f;
        f.hol = a.number(15, 9);
        f.a63 = a.number(24, 5);
        f.f105 = a.at(29, 5);
        f.sub = a.at(34, 5);
        f.a95 = a.at(39, 2);
        f.a97 = a.at(41, 2);
        f.a85 = a.at(43, 20);
        f.a82 = a.at(63, 20);
        f.t = a.at(83, 1);
        f.a = a.at(84, 80);
        f.a41 = a.at(164, 5);
        return f;
    }
    // Sends old values as the selection and new ones as the change. The item sequence at the front
    // stays 0, as the items are named by the list at the end; an empty list takes in the whole
    // title.
    Answer change(long title, const Fields &old, const NewFields &now,
                  const std::vector<long> &sequences, long count = -1,
                  const WireLogin &l = login()) {
        std::string seqs;
        for (long s : sequences)
            seqs += num(s, 6);
        // A negative count means the true number of sequences. Another value is sent as it is,
        // which lets a test announce more sequences than follow.
        long n = count >= 0 ? count : static_cast<long>(sequences.size());
        return send("C0902", "CHANGE",
                    num(title, 9) + num(0, 6) + old.wire() + now.wire() + " " + num(n, 3) + seqs, l);
    }

    WireClient client_;
};

DemoRuntime *ItemRequests::demo = nullptr;
long ItemRequests::almanac = 0;
long ItemRequests::annual = 0;

class Items : public ItemRequests {
public:
    static void SetUpTestSuite() { SetUpRuntime("V"); }
};
// Needs a runtime of its own, because the pattern kind is written to the schedule file before the
// records are loaded.
class ItemsByYear : public ItemRequests {
public:
    static void SetUpTestSuite() { SetUpRuntime("Y"); }
};

// ---- C0901 ----

TEST_F(Items, ListOfFiftyFiveGivesFortyLinesInAltformWithTheSelectedLine) {
    std::vector<std::string> marks;
    Answer a = list(almanac, 7, 0, 0, &marks);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.number(152, 6), 55);  // total
    // A page holds at most 40 lines, so the 55 items split into 40 and 15. The start sent as 0
    // comes back as 1.
    EXPECT_EQ(a.number(148, 4), 40);  // lines
    EXPECT_EQ(a.number(142, 6), 1);   // start
    EXPECT_EQ(a.number(136, 6), 7);   // the requested item's line
    ASSERT_EQ(marks.size(), 40u);
    EXPECT_EQ(marks.front(), "QSA 01");
    EXPECT_EQ(marks.back(), "QSA 40");

    // Sort format 3 (by volume, which runs against the sequence) turns the order round.
    a = list(almanac, 7, 3, 0, &marks);
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_EQ(marks.size(), 40u);
    EXPECT_EQ(marks.front(), "QSA 55");
    EXPECT_EQ(a.number(136, 6), 49);

    // The second page ends the list; a start beyond it lists nothing.
    a = list(almanac, 0, 0, 41, &marks);
    EXPECT_EQ(marks.size(), 15u);
    a = list(almanac, 0, 0, 56, &marks);
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.number(148, 4), 0);
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(a.number(152, 6), 55);
}

TEST_F(Items, BindingScreensLinesCarryTheSequenceAndTheSortNumber) {
    Answer a = send("C0901", "BIND",
                    num(almanac, 9) + num(7, 6) + pad("ITEM-BIND", 20) + std::string(101, ' ') +
                        num(0, 6) + num(41, 6) + num(0, 4));
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.number(152, 6), 55);
    EXPECT_EQ(a.number(148, 4), 15);
    EXPECT_EQ(a.number(136, 6), 7);
    // The caption, then each line's key: its item's sequence, a blank, its place from 41.
    std::string data = a.body.size() > 158 ? a.body.substr(158) : "";
    std::vector<std::string> keys;
    // Each entry opens with a four-digit length that counts itself. A length under 4 would stop
    // the walk from advancing and one past the end would overrun the data, so both end the loop.
    for (size_t at = 0; at + 4 <= data.size();) {
        size_t n = static_cast<size_t>(std::atoi(data.substr(at, 4).c_str()));
        if (n < 4 || at + n > data.size()) break;
        // The key is the last 11 characters: six digits, a blank and four digits. An entry needs
        // 15 characters to hold both its length and a key; shorter ones give "".
        keys.push_back(n >= 15 ? data.substr(at + n - 11, 11) : "");
        at += n;
    }
    // Fifteen lines, 41 to 55, and the caption at index 0, which the loop below leaves out.
    ASSERT_EQ(keys.size(), 16u);
    for (size_t i = 1; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        char want[16];
        // In this order an item's sequence equals its place, so i = 1 expects "000041 0041" and i
        // = 15 expects "000055 0055".
        std::snprintf(want, sizeof want, "%06zu %04zu", 40 + i, 40 + i);
        EXPECT_EQ(keys[i], want);
    }
    // Another sort text keeps the record-number keys.
    a = send("C0901", "BIND",
             num(almanac, 9) + num(7, 6) + pad("0", 20) + std::string(101, ' ') + num(0, 6) +
                 num(41, 6) + num(0, 4));
    ASSERT_EQ(a.code, 0) << a.text;
    // The last nine characters that aren't trailing blanks must be digits. The other key form
    // would fail here: "000055 0055" ends in "0055 0055", which has a blank in it.
    EXPECT_EQ(a.body.substr(a.body.find_last_not_of(' ') - 8, 9).find_first_not_of("0123456789"),
              std::string::npos);
}

TEST_F(Items, SerialTitleByVolumeListsTheRequestedItemsVolume) {
    std::vector<std::string> marks;
    Answer a = list(annual, 2, 0, 0, &marks);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(marks, (std::vector<std::string>{"QBA 1/2001", "QBA 1/2002"}));
    EXPECT_EQ(a.number(152, 6), 2);
    // Item 2 is 1/2002 and follows 1/2001 within volume 1. Listed by year, the same item comes
    // first, ahead of 2/2002.
    EXPECT_EQ(a.number(136, 6), 2);
    // Without an item sequence the whole title is listed.
    list(annual, 0, 0, 0, &marks);
    EXPECT_EQ(marks.size(), 5u);
}

TEST_F(ItemsByYear, SerialTitleByYearListsTheRequestedItemsYear) {
    std::vector<std::string> marks;
    Answer a = list(annual, 2, 0, 0, &marks);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(marks, (std::vector<std::string>{"QBA 1/2002", "QBA 2/2002"}));
    EXPECT_EQ(a.number(136, 6), 1);
}

TEST_F(Items, UnknownTitleOrListFormIsAnsweredWithAMessage) {
    Answer a = list(999999, 0, 0, 0, nullptr);
    EXPECT_NE(a.code, 0);
    EXPECT_FALSE(trim(a.text).empty());
    a = list(almanac, 0, 0, 0, nullptr, "NOFORM");
    EXPECT_NE(a.code, 0);
}

// ---- C0902 ----

TEST_F(Items, GetReadsOneItem) {
    int error = -1;
    // Sequence 51 is the first item of ZW, behind the 50 of ZB.
    Fields f = get(almanac, 51, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(f.sub, "ZW");
    EXPECT_EQ(f.a95, "01");
    f = get(annual, 3, &error);
    EXPECT_EQ(f.a82, "2");
    EXPECT_EQ(f.a85, "2002");
    get(almanac, 999, &error);
    EXPECT_NE(error, 0);
}

// Each case changes items of the almanac and reads every named item back.
TEST_F(Items, ChangeAppliesTheNewValuesToTheMatchingItems) {
    WireLogin itemUser = login("ITEMUSER", "DEMO-ADMIN");
    struct Expect {
        long sequence;
        std::string field, value; // field of Fields read back
    };
    // The old and new values are filled by position, eleven and ten of them; an empty old value {}
    // sets no condition.
    struct Case {
        const char *name;
        std::vector<long> sequences;
        Fields old;
        NewFields now;
        bool sublibraryUser;
        int result;
        std::vector<Expect> after;
    } cases[] = {
        {"an empty old value matches every listed item",
         {10, 11},
         {},
         {0, 0, "SHELF", "", "", "", "", "", "", ""},
         false,
         0,
         {{10, "105", "SHELF"}, {11, "105", "SHELF"}, {12, "105", ""}}},
        {"an old value that differs leaves that item alone",
         {10, 11, 12},
         {0, 0, "SHELF", "", "", "", "", "", "", "", ""},
         {0, 0, "", "", "02", "", "", "", "", ""},
         false,
         0,
         {{10, "A95", "02"}, {11, "A95", "02"}, {12, "A95", "01"}}},
        {"only Z letters change nothing, a new text is inserted where the item lacks it",
         {13},
         {},
         {0, 0, "ZZZ", "", "ZZ", "", "", "Shelf 4", "", ""},
         false,
         0,
         {{13, "A95", "01"}, {13, "105", ""}, {13, "100$a", "Shelf 4"}}},
        {"a negative HOL$L and SUB \"-\" delete the fields",
         {14},
         {},
         {-1, 0, "", "-", "", "", "", "", "", ""},
         false,
         0,
         {{14, "SUB", ""}, {14, "HOL$L", "0"}}},
        {"items of a sublibrary the user may not act for are left alone",
         {51, 52},
         {},
         {0, 0, "", "", "03", "", "", "", "", ""},
         true,
         0,
         {{51, "A95", "01"}, {52, "A95", "01"}}},
        {"an old A41 selects as the other old values do",
         {20, 21},
         {},
         {0, 0, "", "", "", "", "", "", "", "K1"},
         false,
         0,
         {{20, "A41", "K1"}, {21, "A41", "K1"}}},
        {"an old A41 that differs",
         {20, 22},
         {0, 0, "", "", "", "", "", "", "", "", "K1"},
         {0, 0, "", "", "04", "", "", "", "", ""},
         false,
         0,
         {{20, "A95", "04"}, {22, "A95", "01"}}},
    };
    // HOL$L of item 14 is set first so that its deletion shows.
    ASSERT_EQ(send("C0911", "", num(almanac, 9) + num(14, 6) + num(1, 9)).code, 0);
    ASSERT_EQ(get(almanac, 14).hol, 1);
    // The cases run in order on the same storage and some build on earlier ones: the second
    // selects by the "SHELF" that the first wrote, and the last by the "K1" of the one before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A change that skips items because of the user's sublibrary still answers 0, so the
        // skipping shows only in the values read back.
        Answer a = change(almanac, c.old, c.now, c.sequences, -1, c.sublibraryUser ? itemUser : login());
        EXPECT_EQ(a.code, c.result) << a.text;
        for (const Expect &e : c.after) {
            Fields f = get(almanac, e.sequence);
            // A field name not listed here falls through to the holdings number as text, so
            // "HOL$L" with value "0" means that the link is gone.
            std::string got = e.field == "105"     ? f.f105
                              : e.field == "A95"   ? f.a95
                              : e.field == "SUB"   ? f.sub
                              : e.field == "A41"   ? f.a41
                              : e.field == "100$a" ? f.a
                                                   : std::to_string(f.hol);
            EXPECT_EQ(got, e.value) << "item " << e.sequence << " " << e.field;
        }
    }
}

TEST_F(Items, ChangeAnswersTheItemsMatchedAndChanged) {
    // Item 45 leaves the selection A95 "01"; 43 and 44 match it.
    ASSERT_EQ(change(almanac, {}, {0, 0, "", "", "03", "", "", "", "", ""}, {45}).code, 0);
    // The selection is sent as the old values: of items 43, 44 and 45 it fits the first two, as 45
    // now has "03".
    Fields selection;
    selection.a95 = "01";
    struct Case {
        const char *name;
        NewFields now;
        // Two five-digit numbers in one text, matched and then changed: "0000200002" is two and
        // two. With only Z letters as the new value the items still match but none is changed,
        // hence "0000200000".
        const char *counts;
    } cases[] = {
        {"two matched and changed", {0, 0, "CNT", "", "", "", "", "", "", ""}, "0000200002"},
        {"two matched, nothing to change", {0, 0, "ZZ", "", "", "", "", "", "", ""}, "0000200000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Answer a = change(almanac, selection, c.now, {43, 44, 45});
        ASSERT_EQ(a.code, 0) << a.text;
        EXPECT_EQ(a.text, c.counts);
    }
    EXPECT_EQ(get(almanac, 43).f105, "CNT");
    EXPECT_EQ(get(almanac, 44).f105, "CNT");
    EXPECT_NE(get(almanac, 45).f105, "CNT");
}

// Items store SUB and 105 padded to their five characters; a shorter old value selects them
// all the same. Each case sets 105 of the almanac's listed items that match.
TEST_F(Items, ChangeSelectsByValuesShorterThanTheirStoredFields) {
    WireLogin itemUser = login("ITEMUSER", "DEMO-ADMIN");
    struct Case {
        const char *name;
        bool sublibraryUser;
        std::string old105, oldSub, now105;
        std::vector<long> sequences;
        const char *counts;
        std::vector<std::pair<long, std::string>> after; // item, its 105
    } cases[] = {
        {"a sublibrary selects its items", false, "", "ZB", "B1", {47, 53}, "0000100001",
         {{47, "B1"}, {53, ""}}},
        {"an old 105 stored padded selects its item", false, "B1", "", "B2", {47, 48},
         "0000100001", {{47, "B2"}, {48, ""}}},
        {"a sublibrary no item has selects none", false, "", "ZX", "B3", {48, 54},
         "0000000000", {{48, ""}, {54, ""}}},
        {"the user who acts for a sublibrary changes its items", true, "", "", "B4",
         {49, 55}, "0000100001", {{49, "B4"}, {55, ""}}},
    };
    // Order matters here too: the second case finds item 47 by the "B1" that the first gave it.
    // Items 53 to 55 lie in ZW, so they are left out wherever ZB is the sublibrary sent or the
    // user's own, and they aren't counted as matched.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fields old;
        old.f105 = c.old105;
        old.sub = c.oldSub;
        NewFields now;
        now.f105 = c.now105;
        Answer a =
            change(almanac, old, now, c.sequences, -1, c.sublibraryUser ? itemUser : login());
        ASSERT_EQ(a.code, 0) << a.text;
        // Matching nothing is a success with the counts "0000000000", which is why the code alone
        // can't tell these cases apart.
        EXPECT_EQ(a.text, c.counts);
        for (const auto &[sequence, value] : c.after)
            EXPECT_EQ(get(almanac, sequence).f105, value) << "item " << sequence;
    }
}

TEST_F(Items, ChangeWithoutSequencesTakesEveryItemOfTheTitle) {
    // The empty list is sent with count 0, and all five items of the annual are taken.
    Answer a = change(annual, {}, {0, 0, "", "", "", "", "", "", "", "ALL"}, {});
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.text, "0000500005"); // every item of the title matched and changed
    for (long s = 1; s <= 5; ++s)
        EXPECT_EQ(get(annual, s).a41, "ALL") << s;
}

TEST_F(Items, BadChangeRequestsLeaveStorageAlone) {
    // The value "09" is one that no other test writes, so finding it in item 30 would mean that a
    // refused request had stored something.
    NewFields now{0, 0, "", "", "09", "", "", "", "", ""};
    struct Case {
        const char *name;
        long title;
        std::vector<long> sequences;
        long count;
    } cases[] = {
        {"unknown title", 999999, {30}, -1},
        {"item sequence that does not exist", almanac, {30, 999}, -1},
        {"count above the sequences sent", almanac, {30}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Answer a = change(c.title, {}, now, c.sequences, c.count);
        EXPECT_NE(a.code, 0);
        EXPECT_FALSE(trim(a.text).empty());
        // In the second case the valid sequence 30 stands before the unknown 999, so this also
        // shows that a request isn't carried out halfway.
        EXPECT_EQ(get(almanac, 30).a95, "01");
    }
}

// ---- C0903 ----

TEST_F(Items, LabelIsPrintedIntoAPrintFile) {
    Answer a = send("C0903", "", num(0, 2) + std::string(200, ' ') + num(almanac, 9) + num(5, 6));
    ASSERT_EQ(a.code, 0) << a.text;
    std::string file = a.at(2, 100);
    ASSERT_FALSE(file.empty());
    // Named by its real path, which the file transfer takes.
    EXPECT_EQ(file[0], '/') << file;
    EXPECT_EQ(file.find(".."), std::string::npos) << file;
    // The leading slash is checked with EXPECT, which lets the test go on; a relative name is then
    // looked for in the runtime's run directory.
    std::string path = file[0] == '/' ? file : demo->dir() + "/run/" + file;
    std::string text = readFile(path);
    EXPECT_NE(text.find("Label QSA 05"), std::string::npos) << path << ": " << text;
    // Volumes run against the sequence, so item 5 has volume 56 - 5 = 51.
    EXPECT_NE(text.find("v.51"), std::string::npos);
    a = send("C0903", "", num(0, 2) + std::string(200, ' ') + num(almanac, 9) + num(999, 6));
    EXPECT_NE(a.code, 0);
}

// ---- C0905 ----

TEST_F(Items, BindingCheck) {
    // Builds a request of 400 six-digit slots whatever the number of items, because the count
    // stands behind them. Unused slots are filled with zeros, and the list must not be longer than
    // 400.
    auto bind = [&](const std::vector<long> &sequences) {
        std::string slots;
        for (long s : sequences)
            slots += num(s, 6);
        slots += std::string((400 - sequences.size()) * 6, '0');
        return send("C0905", "", num(annual, 9) + slots + num(static_cast<long>(sequences.size()), 3));
    };
    Answer a = bind({1, 2});
    EXPECT_EQ(a.code, 100) << a.text;
    // The parameter names the item that stopped the check by its sequence, here the lent item 2.
    EXPECT_NE(a.parameters.find("PARM1=\"2\""), std::string::npos) << a.parameters;
    EXPECT_NE(a.text.find("Item 2 is on loan"), std::string::npos) << a.text;
    // One item alone is answered with 105, even though it isn't on loan; items 1 and 3 together
    // pass.
    a = bind({1});
    EXPECT_EQ(a.code, 105) << a.text;
    a = bind({1, 3});
    EXPECT_EQ(a.code, 0) << a.text;
    a = bind({1, 999});
    EXPECT_NE(a.code, 0);
}

// ---- C0910 to C0913 ----

TEST_F(Items, HoldingsLinks) {
    // Asks for a new holdings record for an almanac item and a link to it. The fields behind the
    // sequence go out blank or zero and come back filled with the two linked records.
    auto make = [&](long sequence) {
        return send("C0910", "", num(almanac, 9) + num(sequence, 6) + pad("", 5) + num(0, 9) +
                                     pad("", 5) + num(0, 9));
    };
    Answer a = make(40);
    ASSERT_EQ(a.code, 0) << a.text;
    long first = a.number(35, 9);
    EXPECT_GT(first, 0);
    EXPECT_EQ(a.at(15, 5), "L-BIB");
    EXPECT_EQ(a.number(20, 9), almanac);
    EXPECT_EQ(a.at(29, 5), "L-HOL");
    EXPECT_EQ(get(almanac, 40).hol, first);

    // Linked already: 103, and no holdings record is made (the next one gets the next number).
    a = make(40);
    EXPECT_EQ(a.code, 103) << a.text;
    // Linking to an existing holdings record is refused in the same way, and the item keeps its
    // first link.
    a = send("C0911", "", num(almanac, 9) + num(40, 6) + num(2, 9));
    EXPECT_EQ(a.code, 103) << a.text;
    EXPECT_EQ(get(almanac, 40).hol, first);
    a = make(41);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.number(35, 9), first + 1);

    // Unlink, then unlinking again answers 102.
    a = send("C0913", "", num(almanac, 9) + num(41, 6));
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(get(almanac, 41).hol, 0);
    a = send("C0913", "", num(almanac, 9) + num(41, 6));
    EXPECT_EQ(a.code, 102) << a.text;
    a = send("C0913", "", num(almanac, 9) + num(999, 6));
    EXPECT_EQ(a.code, 457); // the item look-up's message
}

TEST_F(Items, HoldingsListOfATitleMarksTheItemsHoldings) {
    // Title 1 has holdings 1 (H-ONE) and 2 (H-TWO); its item 2 is linked to holdings 1, which
    // stands second in the reversed list.
    ASSERT_EQ(send("C0911", "", num(1, 9) + num(2, 6) + num(1, 9)).code, 0);
    Answer a = send("C0912", "", num(1, 9) + num(2, 6) + num(0, 4) + "N");
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.number(20, 4), 2);  // the line of the item's holdings
    EXPECT_EQ(a.at(24, 5), "L-BIB");
    EXPECT_EQ(a.number(29, 9), 1);
    EXPECT_EQ(a.number(38, 4), 3);  // two lines and the header
    // The lines start at 42, right behind the four-digit line count at 38.
    std::string lines = a.body.substr(42);
    ASSERT_NE(lines.find("H-ONE"), std::string::npos) << lines;
    // Only H-ONE needs the check above: if H-TWO were missing, find would give npos, the largest
    // value, and this comparison would fail by itself.
    EXPECT_LT(lines.find("H-TWO"), lines.find("H-ONE"));
    // Item 1 has no holdings: the first line; an unknown item: a message.
    a = send("C0912", "", num(1, 9) + num(1, 6) + num(0, 4) + "N");
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.number(20, 4), 1);
    a = send("C0912", "", num(1, 9) + num(999, 6) + num(0, 4) + "N");
    EXPECT_NE(a.code, 0);
}

} // namespace
