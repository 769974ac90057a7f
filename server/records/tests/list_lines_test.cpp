// List lines: byte layout, layout choice and the 9999-character limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/records/list_lines.h"

namespace {

// A buffer that owns its storage.
struct Buf {
    // Copying a Buf would leave two owners of one storage, and both destructors would free it, so
    // buffers are built in place and passed on as &buf.b.
    DataBuffer b{0, 0, nullptr};
    Buf() = default;
    explicit Buf(const std::string &s) {
        MEM_DataMove(&b, static_cast<uint32_t>(s.size()), s.data());
    }
    ~Buf() { MEM_DataFree(&b); }
    // Takes length bytes rather than stopping at a terminator. A buffer that has had nothing
    // appended has null data and reads as "".
    std::string str() const { return b.data ? std::string(b.data, b.length) : std::string(); }
};

ApplDictLayout makeLayout(uint16_t number, char alpha, const char *font, const char *color,
                          const char *attrib = "") {
    // Zeroing first leaves next null and, as each copy stops one byte short of its array, keeps a
    // code that is cut terminated.
    ApplDictLayout l{};
    l.number = number;
    l.alpha = alpha;
    std::strncpy(l.font, font, sizeof l.font - 1);
    std::strncpy(l.color, color, sizeof l.color - 1);
    std::strncpy(l.attrib, attrib, sizeof l.attrib - 1);
    return l;
}

ApplDictColumn makeColumn(uint16_t width, uint16_t layout, uint16_t layout2 = 0,
                          uint16_t headLayout = 0, const char *head = nullptr) {
    ApplDictColumn c{};
    c.width = width;
    c.layout = layout;
    c.layout2 = layout2;
    c.head_layout = headLayout;
    // Only the pointer is kept, so the heading text must outlive the column; the callers pass
    // literals.
    c.head = const_cast<char *>(head);
    return c;
}

// The layouts of the demo list format: 1 left, 2 right, 3 bold heading, 5 picture, 6 with
// over-long codes.
class ListLines : public ::testing::Test {
protected:
    std::vector<ApplDictLayout> layouts;
    std::vector<ApplDictColumn> columns;
    ApplDictFormat format{};
    ApplDictLayout *saved = nullptr;

    void SetUp() override {
        // Numbers 8 and 9 are deliberately absent from this list: the tests use them, like 0, as
        // layouts that cannot be found.
        layouts = {makeLayout(1, 'L', "01", "000"), makeLayout(2, 'R', "01", "000"),
                   makeLayout(3, 'L', "02", "255", "BLD"), makeLayout(5, 'C', "03", "128", "bmp"),
                   makeLayout(6, 'R', "1", "12345")};
        // Linking waits until the vector is complete because the next pointers are addresses of
        // its elements. The last next stays null and ends the chain.
        for (size_t i = 0; i + 1 < layouts.size(); ++i)
            layouts[i].next = &layouts[i + 1];
        // The layout list is global state. It must be put back in TearDown, since the vector it
        // points into dies with the fixture.
        saved = COMM.appl_dict.layouts;
        COMM.appl_dict.layouts = layouts.data();
        setColumns({makeColumn(30, 1, 0, 3, "AUTHOR"), makeColumn(55, 1, 0, 3, "TITLE"),
                    makeColumn(15, 2, 1, 3, "YEAR")});
        format.layout = 1;
    }
    void TearDown() override { COMM.appl_dict.layouts = saved; }

    // Replaces the columns of the format. Pointers to earlier columns are invalid afterwards, and
    // an empty list gives a null chain with a count of 0.
    void setColumns(std::vector<ApplDictColumn> list) {
        columns = std::move(list);
        for (size_t i = 0; i + 1 < columns.size(); ++i)
            columns[i].next = &columns[i + 1];
        format.columns = columns.empty() ? nullptr : columns.data();
        format.column_count = static_cast<uint16_t>(columns.size());
    }
};

// Splits a line into its prefix, `segments` segment values and the supplement, checking that
// every length field is true.
struct Parsed {
    int length = -1, columns = -1;
    char letter = 0;
    // heads receives the 13 fixed bytes of a segment (length 4, width 3, letter 1, font 2, colour
    // 3); values receives what follows them.
    std::vector<std::string> heads, values;
    std::string supplement;
};

// The caller has to say how many segments to expect: the column number in the prefix counts the
// columns of the format, not the segments written. The argument must be exactly one line, without
// its neighbours.
Parsed parse(const std::string &line, int segments) {
    Parsed p;
    p.length = std::stoi(line.substr(0, 4));
    EXPECT_EQ(static_cast<size_t>(p.length), line.size()) << "length field of the line";
    p.columns = std::stoi(line.substr(4, 3));
    p.letter = line[7];
    size_t pos = 8;
    for (int i = 0; i < segments; ++i) {
        // The segment length includes its own 13-byte head, so 0018 means a value of 5 bytes, and
        // adding it to pos reaches the next segment.
        int n = std::stoi(line.substr(pos, 4));
        p.heads.push_back(line.substr(pos, 13));
        p.values.push_back(line.substr(pos + 13, static_cast<size_t>(n) - 13));
        pos += static_cast<size_t>(n);
    }
    EXPECT_LE(pos, line.size());
    p.supplement = line.substr(pos);
    return p;
}

TEST_F(ListLines, GoldenDataAndHeadingLines) {
    Buf author("Smith"), title("Title"), supplement("000000042");
    const DataBuffer *values[] = {&author.b, &title.b};
    Buf out;
    // Three columns in the format, values for two: two segments, three columns stated.
    ASSERT_EQ(WIN_Line(&out.b, &format, WIN_KIND_DATA, 2, values, &supplement.b), 0);
    // The length is 8 for the prefix, 13 + 5 for each of the two segments and 9 for the
    // supplement: 8 + 18 + 18 + 9 = 53.
    EXPECT_EQ(out.str(), "0053003L"
                         "0018030L01000Smith"
                         "0018055L01000Title"
                         "000000042");

    // The heading follows in the same buffer: kind 3 (layout 3, letter, font and colour).
    Buf name("BRIEF");
    uint32_t second = out.b.length;
    ASSERT_EQ(WIN_Header(&out.b, &format, &name.b), 0);
    // 8 + 19 + 18 + 17 + 5 = 67, counted from the start of this line and not of the buffer. The
    // BLD attribute of layout 3 leaves no trace in the segment heads.
    EXPECT_EQ(out.str().substr(second), "0067003L"
                                        "0019030L02255AUTHOR"
                                        "0018055L02255TITLE"
                                        "0017015L02255YEAR"
                                        "BRIEF");

    // A reader finds the second line through the first line's length field.
    std::string all = out.str();
    EXPECT_EQ(static_cast<uint32_t>(std::stoi(all.substr(0, 4))), second);

    // A heading without HEAD= key has an empty value; a format without columns no heading.
    setColumns({makeColumn(100, 1)});
    Buf h;
    ASSERT_EQ(WIN_Header(&h.b, &format, nullptr), 0);
    // The column names no heading layout, so its data layout 1 supplies the codes. The empty value
    // blanks the letter in the segment, while the prefix keeps the L of the format layout.
    EXPECT_EQ(h.str(), "0021001L0013100 01000");
    setColumns({});
    Buf none;
    // Success with nothing appended: without columns even the name passed as supplement is
    // dropped.
    EXPECT_EQ(WIN_Header(&none.b, &format, &name.b), 0);
    EXPECT_EQ(none.b.length, 0u);
}

TEST_F(ListLines, SegmentLayoutTable) {
    // The layout is looked up in steps: the one the kind asks for (2 alternative, 3 heading), then
    // the data layout of the column, then the layout of the format, and finally the fixed codes U,
    // 01 and C01. A step is passed over when its number is not in the layout list. A bmp attribute
    // replaces letter, font and colour by the six bytes "bitmap", except when isHeading is set.
    struct Row {
        const char *what;
        ApplDictColumn column;
        uint16_t formatLayout;
        int kind;
        int isHeading;
        const char *value;
        const char *expected;
    } rows[] = {
        {"data layout", makeColumn(15, 2, 1, 3), 1, 1, 0, "1999", "0017015R010001999"},
        {"kind 2 takes the alternative", makeColumn(15, 2, 1, 3), 1, 2, 0, "x", "0014015L01000x"},
        {"kind 2 without alternative", makeColumn(15, 2, 9, 3), 1, 2, 0, "x", "0014015R01000x"},
        {"kind 3 takes the heading layout", makeColumn(15, 2, 1, 3), 1, 3, 0, "x",
         "0014015L02255x"},
        {"kind 3 without heading layout", makeColumn(15, 2, 1, 0), 1, 3, 0, "x", "0014015R01000x"},
        {"other kinds take the data layout", makeColumn(15, 2, 1, 3), 1, 7, 0, "x",
         "0014015R01000x"},
        {"falls back to the format layout", makeColumn(15, 8, 9, 9), 2, 2, 0, "x",
         "0014015R01000x"},
        {"no layout anywhere", makeColumn(15, 8), 9, 1, 0, "x", "0014015U01C01x"},
        {"empty value: blank letter", makeColumn(30, 1), 1, 1, 0, "", "0013030 01000"},
        {"empty value without layout", makeColumn(30, 8), 9, 1, 0, "", "0013030 01C01"},
        {"picture", makeColumn(10, 5), 1, 1, 0, "cover.bmp", "0022010bitmapcover.bmp"},
        {"empty picture", makeColumn(10, 5), 1, 1, 0, "", "0013010 itmap"},
        {"picture layout of a heading", makeColumn(10, 8, 0, 5), 1, 3, 1, "Cover",
         "0018010C03128Cover"},
        {"codes padded and cut", makeColumn(5, 6), 1, 1, 0, "ab", "0015005R1 123ab"},
        {"width above three digits", makeColumn(1234, 1), 1, 1, 0, "x", "0014999L01000x"},
    };
    for (const Row &r : rows) {
        format.layout = r.formatLayout;
        Buf value(r.value), out;
        // No value here is longer than nine bytes, so the length limits play no part in the
        // expected results.
        ASSERT_EQ(WIN_ColumnSegment(&out.b, &format, &r.column, r.kind, &value.b, r.isHeading,
                                    WIN_NO_BUDGET),
                  0)
            << r.what;
        EXPECT_EQ(out.str(), r.expected) << r.what;
    }
    // A null value is an empty one.
    ApplDictColumn c = makeColumn(30, 1);
    Buf out;
    ASSERT_EQ(WIN_Column(&out.b, &format, &c, 1, nullptr), 0);
    EXPECT_EQ(out.str(), "0013030 01000");
}

TEST_F(ListLines, PrefixLetterAndStepwiseLine) {
    struct Row {
        uint16_t layout;
        const char *prefix;
    } rows[] = {{1, "0008003L"}, {2, "0008003R"}, {9, "0008003U"}};
    for (const Row &r : rows) {
        format.layout = r.layout;
        Buf out;
        // The prefix is complete at once, with its own 8 bytes as the length. WIN_LineLength
        // overwrites that field once the rest has been appended.
        ASSERT_EQ(WIN_LineOffset(&out.b, &format), 0);
        EXPECT_EQ(out.str(), r.prefix);
    }

    // The order callers use: prefix, columns, supplement, length, after an earlier line.
    format.layout = 1;
    Buf out("0012000Uxxxx"), a("A"), key("K1");
    // Has to be taken before the prefix is appended: it is 12 here, and WIN_LineLength needs it to
    // find the length field of this line rather than the one before.
    uint32_t start = out.b.length;
    ASSERT_EQ(WIN_LineOffset(&out.b, &format), 0);
    ASSERT_EQ(WIN_Column(&out.b, &format, &columns[0], 1, &a.b), 0);
    // Kind 2 picks the alternative layout 1, but the null value blanks its letter. The line comes
    // to 8 + 14 + 13 + 2 = 37.
    ASSERT_EQ(WIN_Column(&out.b, &format, &columns[2], 2, nullptr), 0);
    ASSERT_EQ(WIN_LineSupplement(&out.b, &key.b), 0);
    // A null supplement succeeds and adds nothing.
    ASSERT_EQ(WIN_LineSupplement(&out.b, nullptr), 0);
    ASSERT_EQ(WIN_LineLength(&out.b, start), 0);
    EXPECT_EQ(out.str(), "0012000Uxxxx"
                         "0037003L0014030L01000A0013015 01000K1");
}

// The line limit: values, later segments and the supplement are cut so that every line is at
// most 9999 characters and its length field is true.
TEST_F(ListLines, LineLimitTable) {
    // A single value has 9999 - 8 - 13 = 9978 bytes at most. After a first value of 9000 the line
    // holds 9021, so the second gets 9999 - 9021 - 13 = 965. After 9970 only 8 bytes remain: too
    // few for another head, which is never split, but enough for a supplement of 8.
    struct Row {
        const char *what;
        std::vector<size_t> values; // value lengths, one per column
        size_t supplement;
        std::vector<size_t> written; // value lengths as written; fewer = segments left out
        size_t supplementWritten;
    } rows[] = {
        {"one value of 12000", {12000}, 0, {9978}, 0},
        {"one value of 12000 with supplement", {12000}, 9, {9978}, 0},
        {"line exactly full", {9978}, 0, {9978}, 0},
        {"second value cut to the room", {9000, 2000}, 9, {9000, 965}, 0},
        {"no room for the second head", {9978, 10}, 9, {9978}, 0},
        {"head of the second fits, no value", {9965, 10}, 9, {9965, 0}, 0},
        {"second head left out, supplement fits", {9970, 10}, 8, {9970}, 8},
        {"supplement cut", {9900}, 200, {9900}, 78},
        {"third column left out", {5000, 4970, 10}, 0, {5000, 4965}, 0},
        {"short line untouched", {10, 20, 30}, 9, {10, 20, 30}, 9},
    };
    for (const Row &r : rows) {
        // The stated width of 10 does not shorten a value; only the line limit does.
        std::vector<ApplDictColumn> cols(r.values.size(), makeColumn(10, 1));
        setColumns(cols);
        // Created at full size and never grown, so the addresses collected in pointers stay valid
        // and no Buf is copied.
        std::vector<Buf> values(r.values.size());
        std::vector<const DataBuffer *> pointers;
        for (size_t i = 0; i < r.values.size(); ++i) {
            std::string v(r.values[i], 'v');
            MEM_DataMove(&values[i].b, static_cast<uint32_t>(v.size()), v.data());
            pointers.push_back(&values[i].b);
        }
        Buf supplement(std::string(r.supplement, 's'));
        // After an earlier line, so that the limit counts from the line's own start.
        Buf out("0008000U");
        ASSERT_EQ(WIN_Line(&out.b, &format, 1, static_cast<int>(pointers.size()), pointers.data(),
                           &supplement.b),
                  0)
            << r.what;
        std::string line = out.str().substr(8);
        EXPECT_LE(line.size(), 9999u) << r.what;
        // Only the expected segments are split off. One written in excess would turn up in the
        // supplement and fail the comparison below.
        Parsed p = parse(line, static_cast<int>(r.written.size()));
        // The prefix states all columns of the format even when segments were left out for want of
        // room.
        EXPECT_EQ(p.columns, static_cast<int>(r.values.size())) << r.what;
        for (size_t i = 0; i < r.written.size(); ++i)
            EXPECT_EQ(p.values[i].size(), r.written[i]) << r.what << " column " << i;
        EXPECT_EQ(p.supplement, std::string(r.supplementWritten, 's')) << r.what;
    }
}

TEST_F(ListLines, LimitOutsideAndInsideLines) {
    std::string big(12000, 'v');
    Buf value(big);
    ApplDictColumn c = makeColumn(10, 1);

    // A segment outside any line is cut to 9986.
    Buf loose;
    ASSERT_EQ(WIN_Column(&loose.b, &format, &c, 1, &value.b), 0);
    // With no prefix to count, the segment is bounded by its own four-digit length: 13 + 9986 =
    // 9999.
    EXPECT_EQ(loose.str().substr(0, 4), "9999");
    EXPECT_EQ(loose.b.length, 9999u);

    // Inside a line opened by WIN_LineOffset, WIN_Column keeps the line within 9999.
    Buf out, supplement("000000001");
    ASSERT_EQ(WIN_LineOffset(&out.b, &format), 0);
    ASSERT_EQ(WIN_Column(&out.b, &format, &c, 1, &value.b), 0);
    ASSERT_EQ(WIN_Column(&out.b, &format, &c, 1, &value.b), 0);
    ASSERT_EQ(WIN_LineSupplement(&out.b, &supplement.b), 0);
    ASSERT_EQ(WIN_LineLength(&out.b, 0), 0);
    // The first value fills the line (8 + 13 + 9978), so the second segment and the supplement are
    // dropped whole, yet each call still returns 0.
    Parsed p = parse(out.str(), 1);
    EXPECT_EQ(p.values[0].size(), 9978u);
    EXPECT_EQ(p.supplement, "");

    // Bytes a caller appends itself past the limit are cut by the length.
    Buf raw;
    ASSERT_EQ(WIN_LineOffset(&raw.b, &format), 0);
    // Appended without the WIN functions, this makes 8 + 10100 = 10108 bytes. WIN_LineLength then
    // shortens the buffer itself by 109, not just the stated length.
    ASSERT_EQ(MEM_DataMove(&raw.b, 10100, std::string(10100, 'r').data()), 0);
    ASSERT_EQ(WIN_LineLength(&raw.b, 0), 0);
    EXPECT_EQ(raw.b.length, 9999u);
    EXPECT_EQ(raw.str().substr(0, 4), "9999");
}

TEST_F(ListLines, FailuresForWantOfMemory) {
    Buf out, v("value");
    const DataBuffer *values[] = {&v.b};
    // The argument says which coming allocation fails, 1 being the next, and 0 switches this off.
    // It is set anew before each call, and out is still empty, so the first append has to
    // allocate.
    MEM_TestFailAlloc(1);
    EXPECT_EQ(WIN_LineOffset(&out.b, &format), -1);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(WIN_Line(&out.b, &format, 1, 1, values, nullptr), -1);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(WIN_Header(&out.b, &format, nullptr), -1);
    // Must be off before the next buffer is built, because the Buf constructor allocates too and
    // does not report a failure.
    MEM_TestFailAlloc(0);
    // A value that cannot be appended fails the data line (the prefix is the first allocation).
    Buf large(std::string(5000, 'v'));
    // The value must be long enough to need an allocation of its own after the prefix, as it is
    // the second one that is made to fail.
    const DataBuffer *largeValues[] = {&large.b};
    Buf data;
    MEM_TestFailAlloc(2);
    EXPECT_EQ(WIN_Line(&data.b, &format, 1, 1, largeValues, nullptr), -1);
    MEM_TestFailAlloc(0);
    // A null buffer is refused with -1.
    EXPECT_EQ(WIN_LineLength(nullptr, 0), -1);
}

} // namespace
