// Tree-view codecs: golden request and reply bodies of every code, the two key forms, the
// entry arrays and the check areas.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/tree.h"
#include "server/codecs/tests/codec_support.h"

#include "server/codecs/tests/golden_rows.h"

// Key region forms: the number and 86 blanks, or 5 blanks, the number and 81 blanks.
std::string First(int32_t n) {
    // Nine digits and 86 blanks make 95 characters, the same width as the 5 + 9 + 81 of the second
    // form, so the fields after the region keep their offsets in either form.
    return N(n, 9) + std::string(86, ' ');
}
// The number starts at offset 5 of the region instead of 0, and that is the whole difference from
// First: First(11) begins "000000011", Second(11) begins with five blanks and then "000000011".
std::string Second(int32_t n) {
    return std::string(5, ' ') + N(n, 9) + std::string(81, ' ');
}

// Handler side: an array of n entries, as the handler allocates it.
template <typename M> void Allocate(M *m, int32_t n) {
    using E = std::remove_pointer_t<decltype(m->entries)>;
    // The pointer is overwritten without a release, so the message must hold no array at this
    // point; in EntryArrays each fill follows a clear or a write, and both leave entries null. The
    // memory comes from MEM_Alloc because the codec releases it, not the test.
    m->entries = static_cast<E *>(MEM_Alloc(sizeof(E) * static_cast<size_t>(n)));
    ASSERT_NE(m->entries, nullptr);
    // Zeroed entries read as empty texts and zero numbers, so a fill function only has to set the
    // fields it wants on the wire.
    std::memset(m->entries, 0, sizeof(E) * static_cast<size_t>(n));
    // The capacity is the upper limit for the count below it: the writer lowers reply_no_lines
    // when it is larger than the array, as EntryArrays checks with 40 against 2.
    m->entries_cap = n;
    m->reply_no_lines = n;
}

// Apart from the library the two entries differ in every field, so an entry written twice or in
// the wrong order shows up. The values must stay in step with LinkEntries, which spells out the
// same entries as text.
void FillLinks(C1501Message *m) {
    Allocate(m, 2);
    std::strcpy(m->entries[0].rep_library, "ABC01");
    m->entries[0].rep_doc_number = 11;
    std::strcpy(m->entries[0].rep_type, "UP");
    std::strcpy(m->entries[0].rep_display, "Series title");
    std::strcpy(m->entries[0].rep_leaf, "N");
    std::strcpy(m->entries[0].rep_icon_ind, "01");
    std::strcpy(m->entries[1].rep_library, "ABC01");
    m->entries[1].rep_doc_number = 12;
    std::strcpy(m->entries[1].rep_type, "DN");
    std::strcpy(m->entries[1].rep_display, "Volume 2");
    std::strcpy(m->entries[1].rep_leaf, "Y");
    std::strcpy(m->entries[1].rep_icon_ind, "02");
}

// One entry is 5 + 95 + 10 + 50 + 1 + 2 = 163 characters, two are 326. The four-digit count that
// precedes them in a reply is not included, so callers add it themselves.
std::string LinkEntries(bool second) {
    auto key = [second](int32_t n) { return second ? Second(n) : First(n); };
    return "ABC01" + key(11) + T("UP", 10) + T("Series title", 50) + "N" + "01" + "ABC01" +
           key(12) + T("DN", 10) + T("Volume 2", 50) + "Y" + "02";
}

// C1506 and C1507 share this fill because their entries carry the same fields; kTreeEntries is the
// matching wire text and has to change with it.
template <typename M> void FillTree(M *m) {
    Allocate(m, 2);
    m->entries[0].rep_level = 1;
    std::strcpy(m->entries[0].rep_library, "ABC01");
    m->entries[0].rep_doc_number = 21;
    std::strcpy(m->entries[0].rep_type, "PART");
    std::strcpy(m->entries[0].rep_display, "Part one");
    std::strcpy(m->entries[0].rep_leaf, "N");
    std::strcpy(m->entries[0].rep_icon_ind, "03");
    std::strcpy(m->entries[0].rep_expand, "Y");
    m->entries[1].rep_level = 2;
    std::strcpy(m->entries[1].rep_library, "ABC01");
    m->entries[1].rep_doc_number = 22;
    std::strcpy(m->entries[1].rep_type, "PART");
    std::strcpy(m->entries[1].rep_display, "Part two");
    std::strcpy(m->entries[1].rep_leaf, "Y");
    std::strcpy(m->entries[1].rep_icon_ind, "04");
    std::strcpy(m->entries[1].rep_expand, "N");
}

// The key here is nine digits and 36 blanks, 45 characters against the 95 of the link entries.
// With the one-digit level in front and the expand flag at the end an entry is 1 + 5 + 45 + 10 +
// 50 + 1 + 2 + 1 = 115 characters.
const std::string kTreeEntries = "1ABC01" + N(21, 9) + std::string(36, ' ') + T("PART", 10) +
                                 T("Part one", 50) + "N03Y" + "2ABC01" + N(22, 9) +
                                 std::string(36, ' ') + T("PART", 10) + T("Part two", 50) + "Y04N";

TEST(TreeCodecs, GoldenRoundTripOfEveryCode) {
    // Each row pairs a request body with a check of the record read from it, then a handler fill
    // with the reply body it must produce. The reply repeats the request fields before the
    // handler's output, so the fill sets only what the handler adds. C1502 reads its key in the
    // first form here and writes it back in the second.
    std::vector<Golden> rows = {
        Row<C1501Message>(
            "C1501", Plain(IFC_GetC1501, IFC_PutC1501, IFC_DispC1501, IFC_IniC1501), nullptr,
            "ABC01" + First(4711) + T("LINKS", 10),
            [](C1501Message *m) { EXPECT_EQ(m->src_doc_number, 4711); }, FillLinks,
            "ABC01" + First(4711) + T("LINKS", 10) + N(2, 4) + LinkEntries(false), nullptr),
        Row<C1502Message>(
            "C1502", Plain(IFC_GetC1502, IFC_PutC1502, IFC_DispC1502, IFC_IniC1502), nullptr,
            "ABC01" + First(4711) + T("BIB", 10),
            [](C1502Message *m) { EXPECT_EQ(m->src_doc_number, 4711); },
            [](C1502Message *m) { Put(&m->infodsp, "0009tree info"); },
            "ABC01" + Second(4711) + T("BIB", 10) + "0009tree info", nullptr),
        Row<C1503Message>(
            "C1503", Plain(IFC_GetC1503, IFC_PutC1503, IFC_DispC1503, IFC_IniC1503), nullptr,
            "ABC01" + First(11) + T("BIB", 10) + "ABC01" + First(12) + T("BIB", 10),
            [](C1503Message *m) { EXPECT_EQ(m->dst_doc_number, 12); },
            [](C1503Message *m) {
                // C1503 pads both check areas with blanks, to 162 and 2000 characters. C1505
                // differs: its code area is filled up with the digit 0.
                std::strcpy(m->check_codes, "01");
                std::strcpy(m->check_texts, "012Not allowed");
            },
            "ABC01" + First(11) + T("BIB", 10) + "ABC01" + First(12) + T("BIB", 10) + T("01", 162) +
                T("012Not allowed", 2000),
            nullptr),
        Row<C1504Message>(
            "C1504", Plain(IFC_GetC1504, IFC_PutC1504, IFC_DispC1504, IFC_IniC1504), nullptr,
            T("01", 162) + T("012Not allowed", 2000), nullptr,
            [](C1504Message *m) {
                // The count and the text are set separately: the reply has the count as four
                // digits, then the text as it stands, with its own length prefix "0011".
                m->no_lines = 1;
                Put(&m->lines, "0011Not allowed");
            },
            T("01", 162) + T("012Not allowed", 2000) + N(1, 4) + "0011Not allowed", nullptr),
        Row<C1505Message>(
            "C1505", Plain(IFC_GetC1505, IFC_PutC1505, IFC_DispC1505, IFC_IniC1505), nullptr,
            N(4711, 9) + T("", 20) + "Y",
            [](C1505Message *m) { EXPECT_STREQ(m->mark_deleted, "Y"); },
            [](C1505Message *m) {
                std::strcpy(m->bib_base, "A-BIB");
                // Three bytes are copied without a terminator, so the area's initial zeros stay
                // visible behind them and the wire shows "01W" and 159 zeros. A strcpy would end
                // the text after the W.
                std::memcpy(m->check_codes.data, "01W", 3);
                // The count goes out as three digits, followed by one pair per record: nine digits
                // of number and five characters of library, 14 in all.
                m->no_deleted = 2;
                m->deleted_doc_number[0] = 4711;
                std::strcpy(m->deleted_library[0], "ABC01");
                m->deleted_doc_number[1] = 4712;
                std::strcpy(m->deleted_library[1], "ABC60");
            },
            N(4711, 9) + T("A-BIB", 20) + "Y" + "01W" + std::string(159, '0') +
                std::string(2000, ' ') + std::string(720, '0') + N(2, 3) + N(4711, 9) + "ABC01" +
                N(4712, 9) + "ABC60",
            nullptr),
        Row<C1506Message>(
            "C1506", Plain(IFC_GetC1506, IFC_PutC1506, IFC_DispC1506, IFC_IniC1506), nullptr,
            N(4711, 9) + N(3, 2), [](C1506Message *m) { EXPECT_EQ(m->selected_line, 3); },
            FillTree<C1506Message>, N(4711, 9) + N(3, 2) + N(2, 4) + kTreeEntries, nullptr),
        Row<C1507Message>("C1507", Plain(IFC_GetC1507, IFC_PutC1507, IFC_DispC1507, IFC_IniC1507),
                          nullptr, N(4711, 9) + N(0, 2), nullptr, FillTree<C1507Message>,
                          N(4711, 9) + N(0, 2) + N(2, 4) + kTreeEntries, nullptr),
    };
    // A code added to or dropped from the table has to change this count too.
    EXPECT_EQ(rows.size(), 7u);
    for (const Golden &g : rows) {
        SCOPED_TRACE(g.code);
        g.run();
    }
}

// Either form of the key region is read, also when the message ends inside it.
TEST(TreeCodecs, KeyRegionForms) {
    // The region is placed directly after the library. A null type means that the body ends with
    // the region, so src_type is then expected to be empty.
    struct Case {
        std::string region;
        int32_t number;
        const char *type;
    } cases[] = {
        {First(4711), 4711, "BIB"},
        {Second(4711), 4711, "BIB"},
        {"000004711" + std::string(86, 'x'), 4711, "BIB"},  // the rest is passed unread
        {std::string(5, ' ') + "000004711", 4711, nullptr}, // ends inside the region
        {std::string(3, ' '), 0, nullptr},                  // ends inside the blanks
        {"", 0, nullptr},
        {"12345", 0, nullptr}, // digits, too few for a number
    };
    auto ops1 = Plain(IFC_GetC1501, IFC_PutC1501, IFC_DispC1501, IFC_IniC1501);
    auto ops2 = Plain(IFC_GetC1502, IFC_PutC1502, IFC_DispC1502, IFC_IniC1502);
    for (const Case &c : cases) {
        std::string body = "ABC01" + c.region + (c.type ? T(c.type, 10) : std::string());
        int32_t left = 0;
        auto m1 = std::make_unique<C1501Message>();
        IFC_IniC1501(m1.get());
        EXPECT_EQ(Read(ops1, HeaderWire("C1501") + body, m1.get(), 0, left), 0);
        // Nothing may be left over, even when the region is cut short or holds too few digits: the
        // read uses up the message and reports success with the number 0.
        EXPECT_EQ(left, 0);
        EXPECT_EQ(m1->src_doc_number, c.number) << body;
        EXPECT_STREQ(m1->src_type, c.type ? c.type : "");
        auto m2 = std::make_unique<C1502Message>();
        IFC_IniC1502(m2.get());
        EXPECT_EQ(Read(ops2, HeaderWire("C1502") + body, m2.get(), 0, left), 0);
        EXPECT_EQ(m2->src_doc_number, c.number);
        // The reply always writes the second form.
        std::string reply = Write(ops2, m2.get(), 0);
        // The 100 characters are the library and the 95 of the region, taken right after the
        // header of 2255. For the cut requests the number is 0, so nine zeros are expected behind
        // the five blanks.
        EXPECT_EQ(reply.substr(2255, 100), "ABC01" + Second(c.number));
    }
}

// Entry arrays: the second key form under "ADM-PARENT", counts kept within the array, and
// an empty list ending after its count.
TEST(TreeCodecs, EntryArrays) {
    auto ops1 = Plain(IFC_GetC1501, IFC_PutC1501, IFC_DispC1501, IFC_IniC1501);
    auto m = std::make_unique<C1501Message>();
    IFC_IniC1501(m.get());
    std::strcpy(m->src_library, "ABC01");
    // This source type is what switches the entry keys to the second form; with "LINKS" in the
    // golden row the same two entries go out in the first.
    std::strcpy(m->src_type, "ADM-PARENT");
    FillLinks(m.get());
    std::string trace = Trace([&] { IFC_DispC1501(m.get()); });
    EXPECT_NE(trace.find("  rep_display[ 1] ..Volume 2\n"), std::string::npos) << trace;
    std::string w = Write(ops1, m.get(), 0);
    // The 110 are library 5, key region 95 and type 10; then come the count of 4 and two entries
    // of 163. The size is asserted first because the substr after it would throw on a shorter
    // text.
    ASSERT_EQ(w.size(), 2255u + 110 + 4 + 326);
    EXPECT_EQ(w.substr(2255 + 114), LinkEntries(true));
    EXPECT_EQ(m->entries, nullptr); // released by the write
    // The count outlives the array, so after a write it does not tell whether entries exist.
    EXPECT_EQ(m->reply_no_lines, 2);

    // A count above the array, or without an array, is lowered to what exists.
    IFC_IniC1501(m.get());
    FillLinks(m.get());
    m->reply_no_lines = 40;
    w = Write(ops1, m.get(), 0);
    EXPECT_EQ(w.substr(2255 + 110, 4), "0002");
    EXPECT_EQ(w.size(), 2255u + 114 + 326);
    IFC_IniC1501(m.get());
    m->reply_no_lines = 5;
    w = Write(ops1, m.get(), 0);
    EXPECT_EQ(w.substr(2255 + 110), "0000");

    auto ops6 = Plain(IFC_GetC1506, IFC_PutC1506, IFC_DispC1506, IFC_IniC1506);
    auto t = std::make_unique<C1506Message>();
    IFC_IniC1506(t.get());
    FillHeader(&t->header, "C1506");
    t->src_doc_number = 4711;
    // With no array the body is 9 + 2 + 4 = 15 characters and ends at the count.
    EXPECT_EQ(Write(ops6, t.get(), 0), HeaderWire("C1506") + N(4711, 9) + N(0, 2) + "0000");
    // The clear releases an array left from earlier use.
    FillTree(t.get());
    IFC_IniC1506(t.get());
    EXPECT_EQ(t->entries, nullptr);
    EXPECT_EQ(t->reply_no_lines, 0);
}

// C1505: initial fillings, the trace, and the list of deleted records ending at a zero.
TEST(TreeCodecs, DeletionReply) {
    auto ops = Plain(IFC_GetC1505, IFC_PutC1505, IFC_DispC1505, IFC_IniC1505);
    // These are the fillings the clear gives the three areas: 162 zeros, 2000 blanks, 720 zeros.
    // The test sets none of them, so they must reach the wire unchanged.
    const std::string areas =
        std::string(162, '0') + std::string(2000, ' ') + std::string(720, '0');
    struct Case {
        // no_deleted is only an upper limit. The count sent is the number of leading non-zero
        // entries within it: 3 with {5, 0, 7} sends 1, 2 with {5, 6, 7} sends 2, and 900 with {5}
        // sends 1.
        int32_t no_deleted;
        std::vector<int32_t> numbers;
        std::string tail;
    } cases[] = {
        {0, {}, N(0, 3)},
        {3, {5, 0, 7}, N(1, 3) + N(5, 9) + T("", 5)}, // the writer stops at the zero
        {2, {5, 6, 7}, N(2, 3) + N(5, 9) + T("", 5) + N(6, 9) + T("", 5)},
        {900, {5}, N(1, 3) + N(5, 9) + T("", 5)},
    };
    for (const Case &c : cases) {
        auto m = std::make_unique<C1505Message>();
        IFC_IniC1505(m.get());
        FillHeader(&m->header, "C1505");
        m->doc_number = 4711;
        m->no_deleted = c.no_deleted;
        for (size_t i = 0; i < c.numbers.size(); ++i)
            m->deleted_doc_number[i] = c.numbers[i];
        std::string w = Write(ops, m.get(), 0);
        EXPECT_TRUE(
            SameWire(w, HeaderWire("C1505") + N(4711, 9) + T("", 20) + " " + areas + c.tail));
        // The write gives up the check areas, so a record has to be cleared again before its areas
        // are filled or written once more.
        EXPECT_EQ(m->check_codes.data, nullptr);
    }
    // A check output written with its terminator ends the area's text there.
    auto m = std::make_unique<C1505Message>();
    IFC_IniC1505(m.get());
    std::strcpy(m->check_texts.data, "012Not allowed");
    std::string w = Write(ops, m.get(), 0);
    // The offset passes the header, the 30 characters of number 9, base 20 and mark 1, and the 162
    // of the codes. Blanks are expected behind the text, not the terminator.
    EXPECT_EQ(w.substr(2255 + 30 + 162, 2000), T("012Not allowed", 2000));
    // The trace shows the header and doc_number only.
    IFC_IniC1505(m.get());
    m->doc_number = 4711;
    std::strcpy(m->bib_base, "HIDDEN");
    std::string trace = Trace([&] { IFC_DispC1505(m.get()); });
    EXPECT_NE(trace.find("doc_number .........4711\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("HIDDEN"), std::string::npos);
    // The last step was a trace, which does not release the areas as a write does, so they are
    // released here.
    Release(ops, m.get());
}
