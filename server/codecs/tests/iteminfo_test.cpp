// Item, loan and tree information codecs: golden round trips of every code in both
// directions, every cut of every message, the record block of C0154, the bound of the
// information texts, clears and traces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/iteminfo.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

using Case = trip::ListCase;

// Gives the shared list runner access to the number list inside a message it handles as void*. The
// cast holds for C0154 alone, so the code is compared by its text first. The other codes get null,
// which stands for a message without a number list.
IdList *ListOf(void *m, const char *code) {
    return std::strcmp(code, "C0154") == 0 ? &static_cast<C0154Message *>(m)->doc_numbers : nullptr;
}

void RunCase(const Case &k) {
    trip::RunListCase(k, ListOf);
}

void CutCase(const Case &k) {
    trip::CutListCase(k, ListOf);
}

// The C0154 block: the numbers, then zeros to 36000 characters.
std::string Block(const std::vector<int32_t> &ids) {
    // Nine digits per number make room for 4000 numbers in 36000 characters. Three numbers take 27
    // characters and leave 35973 zeros. The caller must pass at most 4000: with more, the unsigned
    // subtraction wraps round and the string constructor throws.
    std::string s;
    for (int32_t id : ids)
        s += N(id, 9);
    return s + std::string(36000 - s.size(), '0');
}

// Builds the table that both the round trip and the cut test run over. An entry names the code,
// the flag (1 for the request as a front end writes it, 0 for the server's reply), the fields set,
// the golden body, the fields expected back and the characters left unread. The two lists after it
// are the numbers put in and the numbers read back, empty except for C0154.
std::vector<Case> Cases() {
    // A four-digit length precedes its text: "Item 1" and four blanks make the 10. The trailing
    // blanks are deliberate, because they separate what is written from what a text read keeps.
    // The tree below ends in a non-blank, so it comes back unchanged.
    const std::string lines = "0010Item 1    0010Item 2    ";
    const std::string tree = "0006node 10006node 2";
    const std::string info = "<ITMINFO><barcode>BC-1</barcode></ITMINFO>";
    const std::vector<trip::Field> paged = {
        {"doc_number", "4711"},  {"item_sequence", "10"}, {"time", "202612211030000"},
        {"line_number", "1"},    {"start", "41"},         {"no_lines", "2"},
        {"total_no_lines", "42"}};
    // The widths are 9, 6, 15, 6, 6, 4 and 6, together 52 characters. The time goes in as it
    // stands, since its 15 characters already fill the field.
    const std::string pagedBody =
        N(4711, 9) + N(10, 6) + "202612211030000" + N(1, 6) + N(41, 6) + N(2, 4) + N(42, 6);
    std::vector<trip::Field> pagedReply = paged;
    pagedReply.push_back({"listdsp", lines});
    // The front end reads the list as text: its trailing blanks go.
    std::vector<trip::Field> pagedBack = paged;
    // Only the blanks at the very end are lost. Those after "Item 1" stay, and the second length
    // still says 0010 although six characters follow it.
    pagedBack.push_back({"listdsp", "0010Item 1    0010Item 2"});
    // The last number uses the full nine digits, so a field that is one digit too narrow, or a
    // neighbour read one character early, shows at once.
    const std::vector<int32_t> docs = {4711, 12, 999999999};
    const std::vector<trip::Field> c0139 = {
        {"doc_number", "4711"}, {"item_sequence", "10"}, {"history_sequence", "3"},
        {"line_number", "1"},   {"start", "1"},          {"no_lines", "1"},
        {"total_no_lines", "1"}};
    std::vector<trip::Field> c0139Reply = c0139;
    c0139Reply.push_back({"listdsp", lines});
    std::vector<trip::Field> c0139Back = c0139;
    c0139Back.push_back({"listdsp", "0010Item 1    0010Item 2"});
    // Here no_lines takes six digits, where the paged codes above give it four. The body is 9 + 6
    // * 6 = 45 characters, so the two layouts can't share one golden text.
    const std::string c0139Body =
        N(4711, 9) + N(10, 6) + N(3, 6) + N(1, 6) + N(1, 6) + N(1, 6) + N(1, 6);

    // The 4 that closes the C0141 request is the width of no_lines: the front end writes it as
    // 0000, and the server stops reading after doc_number.
    std::vector<Case> cases = {
        {{"C0139 request", TRIP_CODEC(C0139), 1, c0139, c0139Body, c0139, 0}, {}, {}},
        {{"C0139 reply", TRIP_CODEC(C0139), 0, c0139Reply, c0139Body + lines, c0139Back, 0},
         {},
         {}},
        {{"C0141 request",
          TRIP_CODEC(C0141),
          1,
          {{"doc_number", "4711"}},
          N(4711, 9) + N(0, 4),
          {{"doc_number", "4711"}},
          4},
         {},
         {}},
        {{"C0141 reply",
          TRIP_CODEC(C0141),
          0,
          {{"doc_number", "4711"}, {"no_lines", "2"}, {"tree", tree}},
          N(4711, 9) + N(2, 4) + tree,
          {{"doc_number", "4711"}, {"no_lines", "2"}, {"tree", tree}},
          0},
         {},
         {}},
    };
    // C0146 and C0148 share one layout, so one pair of golden bodies serves both. The code is
    // compared with strcmp because comparing two char pointers would compare addresses.
    for (const char *code : {"C0146", "C0148"}) {
        trip::Codec codec = std::strcmp(code, "C0146") == 0 ? TRIP_CODEC(C0146) : TRIP_CODEC(C0148);
        cases.push_back({{std::strcmp(code, "C0146") == 0 ? "C0146 request" : "C0148 request",
                          codec, 1, paged, pagedBody, paged, 0},
                         {},
                         {}});
        cases.push_back({{std::strcmp(code, "C0146") == 0 ? "C0146 reply" : "C0148 reply", codec, 0,
                          pagedReply, pagedBody + lines, pagedBack, 0},
                         {},
                         {}});
    }
    // Four codes with the same shape: a few key fields, then, in the reply alone, an information
    // text that runs to the end of the message. They differ in their keys, whose widths add up to
    // 15, 21, 17 and 12 characters.
    struct Info {
        const char *request, *reply;
        trip::Codec codec;
        std::vector<trip::Field> fields;
        std::string body;
    } infos[] = {
        {"C0149 request",
         "C0149 reply",
         TRIP_CODEC(C0149),
         {{"doc_number", "4711"}, {"item_sequence", "10"}},
         N(4711, 9) + N(10, 6)},
        {"C0152 request",
         "C0152 reply",
         TRIP_CODEC(C0152),
         {{"doc_number", "4711"}, {"item_sequence", "10"}, {"history_sequence", "7"}},
         N(4711, 9) + N(10, 6) + N(7, 6)},
        {"C0153 request",
         "C0153 reply",
         TRIP_CODEC(C0153),
         {{"doc_number", "4711"}, {"copy_sequence", "2"}, {"sequence", "1"}},
         N(4711, 9) + N(2, 5) + N(1, 3)},
        {"C0169 request",
         "C0169 reply",
         TRIP_CODEC(C0169),
         {{"doc_number", "4711"}, {"format_type", "FUL"}},
         N(4711, 9) + "FUL"},
    };
    // One row gives two cases. The request is the key fields alone; the reply repeats them and
    // appends the text without a length or padding, so the body is simply the two strings joined.
    for (const Info &i : infos) {
        cases.push_back({{i.request, i.codec, 1, i.fields, i.body, i.fields, 0}, {}, {}});
        std::vector<trip::Field> withInfo = i.fields;
        withInfo.push_back({"infodsp", info});
        // A front end reads the information text of each.
        cases.push_back({{i.reply, i.codec, 0, withInfo, i.body + info, withInfo, 0}, {}, {}});
    }
    // The block with its numbers first, the count after it.
    cases.push_back({{"C0154 request",
                      TRIP_CODEC(C0154),
                      1,
                      {{"line_number", "1"}, {"start", "41"}},
                      Block(docs) + N(3, 6) + N(1, 6) + N(41, 6) + N(0, 4) + N(0, 6),
                      {{"no_docs", "3"}, {"line_number", "1"}, {"start", "41"}},
                      10},
                     docs,
                     docs});
    // no_docs isn't among the fields set, yet 3 is expected on the wire and after the read: the
    // writer takes it from the list. The expected listdsp is the same text cut after its last
    // non-blank, 24 of its 28 characters.
    cases.push_back({{"C0154 reply",
                      TRIP_CODEC(C0154),
                      0,
                      {{"line_number", "1"},
                       {"start", "1"},
                       {"no_lines", "3"},
                       {"total_no_lines", "3"},
                       {"listdsp", lines}},
                      Block(docs) + N(3, 6) + N(1, 6) + N(1, 6) + N(3, 4) + N(3, 6) + lines,
                      {{"no_docs", "3"},
                       {"line_number", "1"},
                       {"start", "1"},
                       {"no_lines", "3"},
                       {"total_no_lines", "3"},
                       {"listdsp", lines.substr(0, lines.find_last_not_of(' ') + 1)}},
                      0},
                     docs,
                     docs});
    return cases;
}

// Reads a C0154 message of exactly its own length on the serving side.
int32_t ReadC0154(const std::string &wire, C0154Message *m) {
    // The heap copy is exactly as long as the message, so that a read past the end leaves the
    // allocation and shows under an address checker instead of hitting spare bytes.
    std::vector<char> exact(wire.begin(), wire.end());
    int32_t left = static_cast<int32_t>(exact.size());
    char *p = exact.data();
    // The read lowers left and moves p forward together. The line after it checks that they agree:
    // the characters consumed must equal the size less what is left. EXPECT is used because ASSERT
    // can't stand in a function that returns a value.
    EXPECT_EQ(IFC_GetC0154(left, p, m), 0);
    EXPECT_EQ(p, exact.data() + (exact.size() - static_cast<size_t>(left)));
    return left;
}

} // namespace

TEST(ItemInfoCodecs, GoldenRoundTripOfEveryCode) {
    for (const Case &c : Cases())
        RunCase(c);
}

TEST(ItemInfoCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const Case &c : Cases())
        CutCase(c);
}

// The reader passes the block, reads no_docs and takes that many numbers from the block's
// start: what stands after them is ignored; a count above 4000 is read as 4000; a message
// that ends inside the block or the count reads no numbers.
TEST(C0154, ReaderTakesNoDocsNumbersFromTheBlockStart) {
    // Two numbers take 18 characters, hence the 35982 fill characters in the rows below. The fill
    // is sevens where it must be ignored, so a number taken from it would read 777777777 and not
    // pass for an empty place.
    std::string two = N(4711, 9) + N(12, 9);
    std::vector<int32_t> all(4000);
    for (int32_t k = 0; k < 4000; ++k)
        all[static_cast<size_t>(k)] = k + 1;
    // 4000 numbers of nine digits fill the 36000 characters exactly, so the count stands right
    // after the last number.
    std::string full;
    for (int32_t id : all)
        full += N(id, 9);
    // no_docs is the value in the message after the read, not the one sent: -00005 gives 0 and
    // 5000 gives 4000. Where the count has just three of its six digits, the numbers in the block
    // don't count either.
    struct Row {
        const char *what;
        std::string body;
        int32_t no_docs;
        size_t entries;
        int32_t first, last;
    } rows[] = {
        {"2 numbers, the rest ignored", two + std::string(35982, '7') + N(2, 6) + N(5, 6), 2, 2,
         4711, 12},
        {"none", std::string(36000, '7') + N(0, 6), 0, 0, 0, 0},
        {"negative", std::string(36000, '7') + "-00005", 0, 0, 0, 0},
        {"4000", full + N(4000, 6), 4000, 4000, 1, 4000},
        {"beyond 4000", full + N(5000, 6), 4000, 4000, 1, 4000},
        {"count cut short", two + std::string(35982, '0') + "000", 0, 0, 0, 0},
        {"block cut short", two, 0, 0, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        auto m = std::make_unique<C0154Message>();
        IFC_IniC0154(m.get());
        ReadC0154(HeaderWire("C0154") + row.body, m.get());
        EXPECT_EQ(m->no_docs, row.no_docs);
        // The list has storage even when it holds no number. The two ASSERTs stop the row before
        // the indexing below, and entries - 1 would wrap round for an empty list.
        ASSERT_NE(m->doc_numbers.ids, nullptr);
        ASSERT_EQ(m->doc_numbers.count, row.entries);
        if (row.entries > 0) {
            EXPECT_EQ(m->doc_numbers.ids[0], row.first);
            EXPECT_EQ(m->doc_numbers.ids[row.entries - 1], row.last);
        }
        // Nothing is written in this test, and it is the write that releases these areas, so they
        // are freed by hand.
        LST_Free(&m->doc_numbers);
        MEM_DataFree(&m->listdsp);
    }
}

// The writer: the list's numbers (at most 4000), zeros to 36000 characters, then their count.
TEST(C0154, WriterFillsTheBlockWithZerosAndCountsTheList) {
    // The last row puts in 4500 numbers and expects 4000 on the wire: the surplus is dropped and
    // the count agrees with what was written, not with the list.
    struct Row {
        int32_t entries;
        int32_t written;
    } rows[] = {{0, 0}, {3, 3}, {4000, 4000}, {4500, 4000}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entries);
        auto m = std::make_unique<C0154Message>();
        IFC_IniC0154(m.get());
        FillHeader(&m->header, "C0154");
        m->no_docs = 17; // what it said before does not count
        LST_Alloc(&m->doc_numbers, 0);
        // Starting at 100000001 gives numbers of nine digits without leading zeros, so they can't
        // be confused with the zero fill and a shift by one place is visible.
        for (int32_t k = 1; k <= row.entries; ++k)
            LST_Put(&m->doc_numbers, 100000000 + k);
        codec_test::Wire w(300000);
        int32_t n = 0;
        char *p = w.begin();
        EXPECT_EQ(IFC_PutC0154(n, p, m.get()), 0);
        // The write also releases the message's storage. Both pointers must be null afterwards,
        // which is why this test has no free calls.
        EXPECT_EQ(m->doc_numbers.ids, nullptr);
        EXPECT_EQ(m->listdsp.data, nullptr);
        // The header takes the first 2255 characters and the body starts after it. With no listdsp
        // the body is 36000 + 28 characters, and the size is asserted before the pieces are cut
        // out.
        std::string body = w.text(n).substr(2255);
        ASSERT_EQ(body.size(), 36000u + 6 + 6 + 6 + 4 + 6);
        std::string digits;
        for (int32_t k = 1; k <= row.written; ++k)
            digits += N(100000000 + k, 9);
        EXPECT_EQ(body.substr(0, 36000), digits + std::string(36000 - digits.size(), '0'));
        EXPECT_EQ(body.substr(36000, 6), N(row.written, 6));
    }
}

// Information texts travel cut to 50000 characters; their areas start without storage.
TEST(ItemInfoCodecs, InformationTextsTravelCutTo50000) {
    struct Code {
        trip::Codec codec;
        size_t fields; // characters of the request fields
    } codes[] = {{TRIP_CODEC(C0149), 15},
                 {TRIP_CODEC(C0152), 21},
                 {TRIP_CODEC(C0153), 17},
                 {TRIP_CODEC(C0169), 12}};
    for (const Code &code : codes) {
        // The lengths stand on both sides of each edge: empty, one character, one below the limit,
        // the limit, one above it and far beyond.
        for (size_t length :
             {size_t{0}, size_t{1}, size_t{49999}, size_t{50000}, size_t{50001}, size_t{80000}}) {
            SCOPED_TRACE(testing::Message() << code.codec.code << " " << length);
            trip::Msg m(code.codec);
            // The message type changes with the row, so the area is found by its name through the
            // offset in the descriptor. The pointer looks into the message itself and therefore
            // also shows the state after the write.
            const DataBuffer *area = reinterpret_cast<const DataBuffer *>(
                static_cast<char *>(m.m) + trip::Find(*code.codec.desc, "infodsp").offset);
            EXPECT_EQ(area->size, 0u);
            FillHeader(m.header(), code.codec.code);
            std::string text(length, 'i');
            // The last character differs from the rest. At 50000 the z must arrive; at 50001 it is
            // the one character that is cut. The test on length keeps length - 1 from wrapping
            // round.
            if (length > 0) text[length - 1] = 'z';
            trip::Set(*code.codec.desc, m.m, "infodsp", text);
            codec_test::Wire w(300000);
            int32_t n = 0;
            char *p = w.begin();
            EXPECT_EQ(code.codec.put(n, p, m.m, 0), 0);
            // Without the header and the key fields, what remains is the information text up to
            // the end of the message, so its length is checked along with its content.
            std::string data = w.text(n).substr(2255 + code.fields);
            EXPECT_EQ(data, text.substr(0, 50000));
            EXPECT_EQ(area->data, nullptr); // released
        }
    }
}

// Traces: C0141 the header and doc_number, C0154 the header only, the others every field.
TEST(ItemInfoCodecs, TracesShowTheirFields) {
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C0141),
         {{"doc_number", "4711"}, {"no_lines", "3"}, {"tree", "0004node"}},
         {"doc_number .........4711\n", "user_password ......**********\n"},
         {"no_lines", "node", "tree"}},
        {TRIP_CODEC(C0154),
         {{"line_number", "7"}, {"listdsp", "0004line"}},
         {"service ............C0154\n"},
         {"line_number", "no_docs", "line\n"}},
        {TRIP_CODEC(C0146),
         {{"time", "202612211030000"}, {"listdsp", "0004line"}},
         {"time ...............202612211030000\n", "listdsp.leng .......8\n",
          "listdsp.data .......0004line\n"},
         {}},
        {TRIP_CODEC(C0169),
         {{"format_type", "FUL"}},
         {"format_type ........FUL\n", "infodsp.leng .......0\n"},
         {"infodsp.data"}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        // The trace is collected once per row, and a failed search prints it in full beside the
        // string that was looked for.
        std::string out = trip::Trace(row.codec, m.m);
        for (const std::string &s : row.shown)
            EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
        for (const std::string &s : row.hidden)
            EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
    }
}
