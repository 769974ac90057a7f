// The cataloguing request records against bytes built by hand: every record's wire length and
// its reset form, pack and unpack round trips through a second record, the field rules (cut
// texts, trailing blanks, signs and numbers too wide for their field) and the offsets of the
// codes no server answers and of C0154.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "client/requests/cataloguing/catalogue_records.h"
#include "client/requests/tests/request_support.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"

namespace {

// The record's wire text after a pack.
std::string Packed(RequestRecordBase &record) {
    // The check on Pack is an EXPECT because the function returns a value, which gtest's ASSERT
    // macros do not allow. After a failed pack the text is still returned, so the caller's own
    // comparisons run and report as well.
    EXPECT_EQ(record.Pack(), 0);
    // The length is taken from Size(), not from a terminator, so trailing blanks stay in the text
    // and offsets count from the first header byte.
    return std::string(record.Wire(), static_cast<size_t>(record.Size()));
}

// The wire text copied into another record of the same code and unpacked there.
template <class Record> std::unique_ptr<Record> ReadBack(RequestRecordBase &from) {
    // A fresh record receives the bytes, so a value compared afterwards can have come only from
    // the wire and not from the message that was filled. The caller has to pack first: whatever
    // stands in the wire buffer is copied as it is. Both records must be of one code, since the
    // copy takes the source's size.
    auto to = std::make_unique<Record>();
    std::memcpy(to->Wire(), from.Wire(), static_cast<size_t>(from.Size()));
    EXPECT_EQ(to->Unpack(), 0);
    return to;
}

// One row for each record class with its full length, header included. The header takes the first
// 2255 bytes, so the body is the rest: C0110 has 2305 - 2255 = 50 bytes, C0217 has 9 + 6 + 200 =
// 215 and comes to 2470. A field added, dropped or resized changes the number here and moves each
// later offset in the tests below.
TEST(CatalogueRecords, WireLengthsAndTheResetForm) {
    struct Row {
        const char *code;
        // A factory is stored because the classes share only their base; each row builds its own
        // record when its turn comes.
        std::function<std::unique_ptr<RequestRecordBase>()> make;
        int32_t length;
    } rows[] = {
        {"C0201", [] { return std::make_unique<RequestC0201Record>(); }, 2610},
        {"C0202", [] { return std::make_unique<RequestC0202Record>(); }, 47686},
        {"C0203", [] { return std::make_unique<RequestC0203Record>(); }, 50588},
        {"C0204", [] { return std::make_unique<RequestC0204Record>(); }, 47581},
        {"C0205", [] { return std::make_unique<RequestC0205Record>(); }, 4274},
        {"C0206", [] { return std::make_unique<RequestC0206Record>(); }, 2278},
        {"C0207", [] { return std::make_unique<RequestC0207Record>(); }, 4779},
        {"C0208", [] { return std::make_unique<RequestC0208Record>(); }, 60826},
        {"C0209", [] { return std::make_unique<RequestC0209Record>(); }, 15162},
        {"C0210", [] { return std::make_unique<RequestC0210Record>(); }, 3169},
        {"C0211", [] { return std::make_unique<RequestC0211Record>(); }, 4260},
        {"C0212", [] { return std::make_unique<RequestC0212Record>(); }, 5471},
        {"C0213", [] { return std::make_unique<RequestC0213Record>(); }, 2395},
        {"C0214", [] { return std::make_unique<RequestC0214Record>(); }, 97306},
        {"C0215", [] { return std::make_unique<RequestC0215Record>(); }, 52312},
        {"C0216", [] { return std::make_unique<RequestC0216Record>(); }, 3423},
        {"C0217", [] { return std::make_unique<RequestC0217Record>(); }, 2470},
        {"C0218", [] { return std::make_unique<RequestC0218Record>(); }, 52288},
        {"C1002", [] { return std::make_unique<RequestC1002Record>(); }, 4273},
        {"C0103", [] { return std::make_unique<RequestC0103Record>(); }, 2328},
        {"C0110", [] { return std::make_unique<RequestC0110Record>(); }, 2305},
        {"C0141", [] { return std::make_unique<RequestC0141Record>(); }, 52268},
        {"C0151", [] { return std::make_unique<RequestC0151Record>(); }, 2384},
        {"C0154", [] { return std::make_unique<RequestC0154Record>(); }, 88283},
        {"C0170", [] { return std::make_unique<RequestC0170Record>(); }, 2690},
        {"C0173", [] { return std::make_unique<RequestC0173Record>(); }, 2610},
        {"C0174", [] { return std::make_unique<RequestC0174Record>(); }, 2600},
        {"C1503", [] { return std::make_unique<RequestC1503Record>(); }, 4637},
        {"C1504", [] { return std::make_unique<RequestC1504Record>(); }, 14421},
        {"C1505", [] { return std::make_unique<RequestC1505Record>(); }, 12170},
        {"C1506", [] { return std::make_unique<RequestC1506Record>(); }, 94270},
        {"C9017", [] { return std::make_unique<RequestC9017Record>(); }, 3918},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        std::unique_ptr<RequestRecordBase> record = r.make();
        // The size is compared before the reset, so it has to hold for a record that was just
        // constructed.
        EXPECT_EQ(record->Size(), r.length);
        record->Reset();
        EXPECT_STREQ(record->Header().service, r.code);
        std::string wire = Packed(*record);
        // This one is an ASSERT since the substr calls below throw when the text is shorter than
        // their start offset.
        ASSERT_EQ(wire.size(), static_cast<size_t>(r.length));
        // The header as the reset leaves it: the code, blanks, zero error numbers.
        EXPECT_EQ(wire.substr(0, 10), Pad(r.code, 10));
        // These 38 bytes are the action (10), library (5), language (3), user (10) and password
        // (10) that a send fills in.
        EXPECT_EQ(wire.substr(10, 38), Blanks(38));
        // The six digits end at byte 54. The header's bytes from there to 2254 are not compared;
        // the search below starts at the body.
        EXPECT_EQ(wire.substr(48, 6), Zeros(6));
        // The body holds only blanks and zeros.
        EXPECT_EQ(wire.find_first_not_of(" 0", 2255), std::string::npos);
    }
}

// Each block fills a message, packs it and reads the bytes back through a second record. This
// shows that Pack and Unpack agree with each other, but a field misplaced in both would pass,
// which is why the offsets have their own test.
TEST(CatalogueRecords, PackAndUnpackRoundTrips) {
    {
        RequestC0216Record item;
        C0216Message &m = item.Msg();
        m.doc_number = 123456789;
        m.item_sequence = 10;
        std::strcpy(m.barcode, "BC-0001");
        std::strcpy(m.description, "Vol. 1");
        std::strcpy(m.location_type, "A");
        m.inventory_date = 20261201;
        std::strcpy(m.status, "01");
        std::strcpy(m.internal_note, "kept");
        std::strcpy(m.spare_text, "carried");
        m.update_date = 20261231;
        std::strcpy(m.enumeration_sort, "0001");
        // The returned text is dropped here; the call is made to fill the wire buffer that
        // ReadBack copies.
        Packed(item);
        auto back = ReadBack<RequestC0216Record>(item);
        const C0216Message &b = back->Msg();
        EXPECT_EQ(b.doc_number, 123456789);
        EXPECT_EQ(b.item_sequence, 10);
        EXPECT_STREQ(b.barcode, "BC-0001");
        EXPECT_STREQ(b.description, "Vol. 1");
        EXPECT_STREQ(b.location_type, "A");
        EXPECT_EQ(b.inventory_date, 20261201);
        EXPECT_STREQ(b.status, "01");
        EXPECT_STREQ(b.internal_note, "kept");
        EXPECT_STREQ(b.spare_text, "carried");
        EXPECT_EQ(b.update_date, 20261231);
        EXPECT_STREQ(b.enumeration_sort, "0001");
    }
    {
        RequestC0212Record owners;
        C0212Message &m = owners.Msg();
        // The count does not limit what is packed. It says 2, yet entry 499 is expected to come
        // back too, so all the places of the table travel whatever the count says.
        m.owner_count = 2;
        std::strcpy(m.owner_code[0], "L-A");
        std::strcpy(m.owner_selected[0], "Y");
        // Index 499 is the last of 500 entries; a loop that stops one short or a wrong entry width
        // shows up here.
        std::strcpy(m.owner_code[499], "L-Z");
        std::strcpy(m.owner_selected[499], "N");
        Packed(owners);
        auto back = ReadBack<RequestC0212Record>(owners);
        EXPECT_EQ(back->Msg().owner_count, 2);
        EXPECT_STREQ(back->Msg().owner_code[0], "L-A");
        EXPECT_STREQ(back->Msg().owner_selected[0], "Y");
        EXPECT_STREQ(back->Msg().owner_code[499], "L-Z");
        EXPECT_STREQ(back->Msg().owner_selected[499], "N");
    }
    {
        RequestC1002Record address;
        // Index 19 is the last of the twenty web fields and the address follows directly after it,
        // so filling both tests the border between them.
        std::strcpy(address.Msg().web_fields[19], "last field");
        std::strcpy(address.Msg().url, "http://opac.example/1");
        address.Msg().doc_number = 17;
        Packed(address);
        auto back = ReadBack<RequestC1002Record>(address);
        EXPECT_EQ(back->Msg().doc_number, 17);
        EXPECT_STREQ(back->Msg().web_fields[19], "last field");
        EXPECT_STREQ(back->Msg().url, "http://opac.example/1");
    }
    {
        RequestC0110Record lock;
        // The run of blanks inside the text must survive, as trailing blanks are the ones that get
        // removed.
        std::strcpy(lock.Msg().lock_text, "LOCK   000000042 and what follows");
        std::string wire = Packed(lock);
        // Without a length substr runs to the end of the record, so this also proves that nothing
        // follows the 50 bytes.
        EXPECT_EQ(wire.substr(2255), Pad("LOCK   000000042 and what follows", 50));
        auto back = ReadBack<RequestC0110Record>(lock);
        EXPECT_STREQ(back->Msg().lock_text, "LOCK   000000042 and what follows");
    }
}

// Texts are cut to their width and lose trailing blanks; a number too wide for its field keeps
// its first digits, a negative one its sign first; a blank number reads 0.
TEST(CatalogueRecords, FieldRules) {
    RequestC0217Record item;
    C0217Message &m = item.Msg();
    // The text is 50 characters longer than its field. The digits stand at positions 190 to 199,
    // the last ten that fit, so a cut one place early loses the 9 and one place late brings in an
    // x.
    std::string longText(250, 'x');
    longText.replace(190, 10, "0123456789");
    SetRequestField(m.item_text, 200, longText);
    m.doc_number = 42;
    struct Number {
        int32_t value;
        const char *wire;
        int32_t readBack;
    } numbers[] = {{7, "000007", 7}, {-5, "-00005", -5}, {1234567, "123456", 123456}};
    // 7 is filled with zeros to six places and -5 becomes the sign and five digits. 1234567 loses
    // its last digit and reads back as 123456: the pack still returns 0, so a caller gets no sign
    // that the number was cut.
    for (const Number &n : numbers) {
        SCOPED_TRACE(n.value);
        m.item_sequence = n.value;
        std::string wire = Packed(item);
        EXPECT_EQ(wire.substr(2264, 6), n.wire);
        // The text behind the number has to start at 2270 in all three cases; a number that ran
        // over its six bytes would damage it.
        EXPECT_EQ(wire.substr(2270, 200), longText.substr(0, 200));
        EXPECT_EQ(ReadBack<RequestC0217Record>(item)->Msg().item_sequence, n.readBack);
    }
    std::strcpy(m.item_text, "text   ");
    Packed(item);
    // The blanks are written into the wire after the pack, because packing would turn the 42 still
    // in the message into digits again. ReadBack also expects Unpack to return 0, so a blank
    // number is accepted and not an error.
    std::memcpy(item.Wire() + 2255, "         ", 9); // a blank number
    auto back = ReadBack<RequestC0217Record>(item);
    EXPECT_STREQ(back->Msg().item_text, "text");
    EXPECT_EQ(back->Msg().doc_number, 0);
}

// The fields of the codes no server answers, and of C0154, at the offsets of their layouts.
TEST(CatalogueRecords, OffsetsOfTheLayouts) {
    // An offset from the start of the record, header included, and the exact bytes expected there.
    // The length of the text sets how much is compared, so padding belongs in it wherever a
    // field's full width matters.
    struct At {
        size_t offset;
        std::string bytes;
    };
    // The record is packed once and all places are compared in that text. A wrong place does not
    // stop the others, so the printed offsets show where a shift begins.
    auto check = [](RequestRecordBase &record, const std::vector<At> &places) {
        std::string wire = Packed(record);
        for (const At &a : places)
            EXPECT_EQ(wire.substr(a.offset, a.bytes.size()), a.bytes) << a.offset;
    };
    {
        SCOPED_TRACE("C0206");
        // The places join without a gap: 2255 + 9 = 2264, + 5 = 2269, + 9 = 2278, the record's
        // whole length.
        RequestC0206Record r;
        r.Msg().doc_number = 11;
        std::strcpy(r.Msg().link_library, "L-BIB");
        r.Msg().link_doc_number = 22;
        check(r, {{2255, Digits(11, 9)}, {2264, "L-BIB"}, {2269, Digits(22, 9)}});
    }
    {
        SCOPED_TRACE("C0212");
        // An entry is a code of 5 bytes and a flag of 1. The last one starts at 2471 + 6 * 499 =
        // 5465 and ends at 5471, which is the record's length.
        RequestC0212Record r;
        C0212Message &m = r.Msg();
        m.doc_number = 11;
        std::strcpy(m.owner_mode, "ADD");
        std::strcpy(m.local_file, "low11.dat");
        std::strcpy(m.server_file, "/srv/owners");
        m.owner_count = 3;
        std::strcpy(m.owner_code[0], "OWN-A");
        std::strcpy(m.owner_selected[0], "Y");
        std::strcpy(m.owner_code[499], "OWN-Z");
        std::strcpy(m.owner_selected[499], "N");
        check(r, {{2255, Digits(11, 9)},
                  {2264, "ADD"},
                  {2267, Pad("low11.dat", 100)},
                  {2367, Pad("/srv/owners", 100)},
                  {2467, "0003"},
                  {2471, "OWN-AY"},
                  {2471 + 6 * 499, "OWN-ZN"}});
    }
    {
        SCOPED_TRACE("C0214");
        RequestC0214Record r;
        C0214Message &m = r.Msg();
        std::strcpy(m.target, "REMOTE-CAT");
        m.doc_number = 11;
        m.mode = 2;
        std::strcpy(m.list_text, "list");
        m.record.doc_number = 33;
        m.record.doc_nr_lines = 2;
        // The record's data has a length of its own in place of a terminator, so doc_dlen must
        // match the five bytes moved in on the next line. It goes out as six digits in front of
        // the data.
        m.record.doc_dlen = 5;
        MEM_DataMove(&m.record.doc_data, 5, "0001x");
        check(r, {{2255, Pad("REMOTE-CAT", 20)},
                  {2275, Digits(11, 9)},
                  {2284, "02"},
                  {2286, " "},
                  {2287, Pad("list", 50000)},
                  {52287, Digits(33, 9)},
                  {52296, "0002"},
                  {52300, "000005"},
                  {52306, "0001x"}});
    }
    {
        SCOPED_TRACE("C0215");
        RequestC0215Record r;
        C0215Message &m = r.Msg();
        m.doc_number = 11;
        m.item_sequence = 4;
        std::strcpy(m.sort_type, "CALL");
        // The four counters get different values so that two of them exchanged would be noticed.
        // The line count is the narrow one with 4 digits, which puts the total at 2302 + 4 = 2306.
        m.current_line = 5;
        m.first_line = 6;
        m.line_count = 7;
        m.total_lines = 8;
        check(r, {{2255, Digits(11, 9)},
                  {2264, "000004"},
                  {2270, Pad("CALL", 20)},
                  {2290, "000005"},
                  {2296, "000006"},
                  {2302, "0007"},
                  {2306, "000008"},
                  {2312, Blanks(50000)}});
    }
    {
        SCOPED_TRACE("C0216");
        // The listed places leave two stretches uncompared, 2310 to 2509 and 2592 to 2671. Their
        // widths are still held by the offsets behind them: a change in either would move the
        // location type at 2510 or the order number at 2672.
        RequestC0216Record r;
        C0216Message &m = r.Msg();
        m.doc_number = 11;
        m.item_sequence = 4;
        std::strcpy(m.sub_library, "MAIN");
        std::strcpy(m.barcode, "B1");
        std::strcpy(m.collection, "COL");
        std::strcpy(m.location_type, "1");
        std::strcpy(m.location, "shelf");
        std::strcpy(m.second_location_type, "2");
        std::strcpy(m.order_number, "ORD");
        std::strcpy(m.inventory_number, "INV");
        m.inventory_date = 20260101;
        std::strcpy(m.status, "05");
        std::strcpy(m.material, "BOOK");
        m.open_date = 20260102;
        std::strcpy(m.opac_note, "opac");
        std::strcpy(m.circulation_note, "circ");
        std::strcpy(m.internal_note, "int");
        std::strcpy(m.spare_text, "spare");
        m.update_date = 20260103;
        std::strcpy(m.enumeration, "v.1");
        std::strcpy(m.enumeration_sort, "0001");
        check(r, {{2255, Digits(11, 9)},  {2264, "000004"},   {2270, "MAIN "},
                  {2275, Pad("B1", 30)},  {2305, "COL  "},    {2510, "1"},
                  {2511, Pad("shelf", 80)}, {2591, "2"},      {2672, Pad("ORD", 30)},
                  {2702, Pad("INV", 20)}, {2722, "20260101"}, {2730, "05"},
                  {2732, "BOOK "},        {2737, "20260102"}, {2745, Pad("opac", 200)},
                  {2945, Pad("circ", 200)}, {3145, Pad("int", 200)}, {3345, Pad("spare", 10)},
                  {3355, "20260103"},     {3363, Pad("v.1", 30)}, {3393, Pad("0001", 30)}});
    }
    {
        SCOPED_TRACE("C0217");
        // The text ends at 2270 + 200 = 2470, so the three places cover the whole body.
        RequestC0217Record r;
        r.Msg().doc_number = 11;
        r.Msg().item_sequence = 4;
        std::strcpy(r.Msg().item_text, "item");
        check(r, {{2255, Digits(11, 9)}, {2264, "000004"}, {2270, Pad("item", 200)}});
    }
    {
        SCOPED_TRACE("C0218");
        RequestC0218Record r;
        C0218Message &m = r.Msg();
        m.doc_number = 11;
        m.current_line = 3;
        // The two flags are neighbours of one byte each; different letters make an exchange
        // visible.
        std::strcpy(m.add_enabled, "Y");
        std::strcpy(m.delete_enabled, "N");
        m.first_line = 4;
        m.line_count = 5;
        m.total_lines = 6;
        check(r, {{2255, Digits(11, 9)},
                  {2264, "000003"},
                  {2270, "YN"},
                  {2272, "000004"},
                  {2278, "0005"},
                  {2282, "000006"},
                  {2288, Blanks(50000)}});
    }
    {
        SCOPED_TRACE("C0154");
        RequestC0154Record r;
        C0154Message &m = r.Msg();
        // The record numbers are kept in a list that needs room before anything is put in. The
        // message's own count is not set here, yet 000002 is expected at 38255, the number of
        // entries in the list. The field holds 36000 bytes, or 4000 numbers of nine digits, and
        // the places behind the two entries are zeros.
        LST_Alloc(&m.doc_numbers, 2);
        LST_Put(&m.doc_numbers, 7);
        LST_Put(&m.doc_numbers, 8);
        m.line_number = 1;
        m.start = 2;
        m.no_lines = 40;
        check(r, {{2255, Digits(7, 9) + Digits(8, 9)},
                  {2273, Zeros(36000 - 18)},
                  {38255, "000002"},
                  {38261, "000001"},
                  {38267, "000002"},
                  {38273, "0040"},
                  {38277, "000000"},
                  {38283, Blanks(50000)}});
        // The reply's fields read back from their places.
        std::string reply = HeaderOf("C0154", "") + Digits(7, 9) + Zeros(36000 - 9) + "000001" +
                            "000001" + "000001" + "0002" + "000009" + Entry("Heading") +
                            Entry("Line");
        // The reply is shorter than the record, so the bytes behind it keep the blanks of the pack
        // before. The list's length is still expected to end with the second entry, without those
        // blanks.
        std::memcpy(r.Wire(), reply.data(), reply.size());
        // Unpack writes into the same message that m refers to, so the checks below see the
        // reply's values: the 40 lines asked for have become 2.
        ASSERT_EQ(r.Unpack(), 0);
        EXPECT_EQ(m.no_docs, 1);
        EXPECT_EQ(m.no_lines, 2);
        EXPECT_EQ(m.total_no_lines, 9);
        EXPECT_EQ(std::string(m.listdsp.data, m.listdsp.length), Entry("Heading") + Entry("Line"));
    }
}

} // namespace
