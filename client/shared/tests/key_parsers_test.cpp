// The key parsers on keys laid out as Server builds them: one row a parser with a full key, the
// null key that clears each record (its exceptions: a currency unit of 1, blank raw
// characters), keys shorter than their layouts, and the edge cases of signs, rates and flags.
#include "client/shared/key_parsers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A key of blanks with the texts written at their positions.
std::string KeyOf(std::initializer_list<std::pair<size_t, std::string>> parts, size_t length = 120) {
    // replace overwrites the blanks under each text, so the key keeps its length as long as every
    // text ends within it; a text running past the end makes the key longer, and a start beyond
    // the end throws std::out_of_range.
    std::string k(length, ' ');
    for (const auto &[pos, text] : parts)
        k.replace(pos, text.size(), text);
    return k;
}

// Each block parses into a fresh struct. Numbers are zero-padded to their full width in the key,
// and neighbouring fields hold different values, so a parser that starts a field one place off or
// swaps two fields fails.
TEST(KeyParsers, FullKeysOfEachLayout) {
    {
        BudgetKey b;
        ParseBudgetKey(&b, KeyOf({{0, "BOOKS-2026"}, {50, "MONO"}, {55, "AC"}, {57, "X"}}).c_str());
        EXPECT_STREQ(b.budget_code, "BOOKS-2026");
        EXPECT_STREQ(b.budget_type, "MONO");
        EXPECT_STREQ(b.budget_status, "AC");
        EXPECT_STREQ(b.budget_mark, "X");
    }
    {
        OrderKey o;
        // The nine digits at 0 and the five at 9 touch without a separator, so only the widths
        // split them: "000001234" then "00007". The blank inside "ORD-55 A" is kept while the
        // padding after it is dropped.
        ParseOrderIndexKey(&o, KeyOf({{0, "000001234"}, {9, "00007"}, {14, "ORD-55 A"}}).c_str());
        EXPECT_EQ(o.doc_number, 1234);
        EXPECT_EQ(o.order_sequence, 7);
        EXPECT_STREQ(o.order_number, "ORD-55 A");
    }
    {
        EdiErrorKey e;
        // The prefix is exactly 15 characters long and fills the places before the first number at
        // 15, which shows that the parser steps over them whatever they hold.
        ParseEdiErrorKey(&e, KeyOf({{0, "IGNORED-PREFIX!"}, {15, "000000042"}, {24, "00003"},
                                    {29, "first text"}, {49, "second text"}, {64, "00019"}})
                                 .c_str());
        EXPECT_EQ(e.doc_number, 42);
        EXPECT_EQ(e.sequence, 3);
        EXPECT_STREQ(e.text_1, "first text");
        EXPECT_STREQ(e.text_2, "second text"); // 15 wide: the number at 64 is not in it
        EXPECT_EQ(e.number, 19);
    }
    {
        InvoiceLineKey i;
        ParseInvoiceLineKey(&i, KeyOf({{0, "V-ALPHA"}, {20, "INV/2026/1"}, {50, "00004"},
                                       {55, "000000777"}, {64, "00002"}})
                                    .c_str());
        EXPECT_STREQ(i.vendor_code, "V-ALPHA");
        EXPECT_STREQ(i.invoice_number, "INV/2026/1");
        EXPECT_EQ(i.number, 4);
        EXPECT_EQ(i.doc_number, 777);
        EXPECT_EQ(i.order_sequence, 2);
    }
    {
        OrderListKey o;
        // Four one-character fields lie side by side at 64 to 67, and the five-digit number
        // follows directly at 68. The first three become booleans that are true for "N"; the
        // fourth is handed on as the raw character.
        ParseOrderListKey(&o, KeyOf({{0, "000000010"}, {9, "00001"}, {14, "ORD-1"}, {44, "V-BETA"},
                                     {64, "NYNC"}, {68, "00129"}})
                                  .c_str());
        EXPECT_EQ(o.doc_number, 10);
        EXPECT_STREQ(o.vendor_code, "V-BETA");
        EXPECT_TRUE(o.flag_115);   // "N" at 64
        EXPECT_FALSE(o.flag_116);  // "Y" at 65
        EXPECT_TRUE(o.open);       // "N" at 66
        EXPECT_EQ(o.status_char, 'C');
        EXPECT_EQ(o.number_129, 129);
    }
    {
        LenderItemKey l;
        // number_a is read from 45, behind number_b at 6 and number_c at 10, so the names don't
        // follow the order in the key. The character at 14 is delivered twice, as a boolean and as
        // it stands.
        ParseLenderItemKey(&l, KeyOf({{0, "000012"}, {6, "0003"}, {10, "0004"}, {14, "Y"}, {45, "00005"}}).c_str());
        EXPECT_EQ(l.item_sequence, 12);
        EXPECT_EQ(l.number_b, 3);
        EXPECT_EQ(l.number_c, 4);
        EXPECT_EQ(l.number_a, 5);
        EXPECT_TRUE(l.flag);
        EXPECT_EQ(l.flag_char, 'Y');
    }
    {
        PatronLoanKey p;
        ParsePatronLoanKey(&p, KeyOf({{0, "000000021"}, {9, "000010"}, {15, "20240301"}, {23, "1630"}, {27, "A"}}).c_str());
        EXPECT_EQ(p.doc_number, 21);
        EXPECT_EQ(p.item_sequence, 10);
        EXPECT_EQ(p.date, 20240301);
        EXPECT_EQ(p.time, 1630);
        EXPECT_EQ(p.status, 'A');
    }
    {
        PatternSubKey p;
        // "A-BIB" fills its five places completely, so the record number starts right behind it at
        // 5. The tags are three characters in five-wide places (14 to 18 and 19 to 23) and come
        // back without the two blanks.
        ParsePatternSubKey(&p, KeyOf({{0, "A-BIB"}, {5, "000000031"}, {14, "853"}, {19, "854"}, {24, "M"},
                                      {25, "000000032"}, {34, "00006"}})
                                   .c_str());
        EXPECT_STREQ(p.prefix, "A-BIB");
        EXPECT_EQ(p.record_number, 31);
        EXPECT_STREQ(p.tag, "853");
        EXPECT_STREQ(p.tag_2, "854");
        EXPECT_STREQ(p.mark, "M");
        EXPECT_EQ(p.doc_number, 32);
        EXPECT_EQ(p.sequence, 6);
    }
    {
        GroupKey g;
        ParseGroupKey(&g, KeyOf({{0, "000000005"}, {9, "000020"}, {15, "MARKER"}, {35, "000000100"},
                                 {44, "000000200"}, {53, "T1"}, {58, "T2"}, {63, "V-GAMMA"}})
                              .c_str());
        EXPECT_EQ(g.item_sequence, 20);
        EXPECT_STREQ(g.marker, "MARKER");
        EXPECT_EQ(g.item_number_2, 200);
        EXPECT_STREQ(g.text_2, "T2");
        EXPECT_STREQ(g.vendor_code, "V-GAMMA");
    }
    {
        RoutingMemberKey r;
        // The patron text is 12 characters, and its closing "!" at position 27 would be missing if
        // the parser read it one short.
        ParseRoutingMemberKey(&r, KeyOf({{0, "000000009"}, {9, "00002"}, {14, "03"}, {16, "00000000012!"}}).c_str());
        EXPECT_EQ(r.routing_sequence, 3);
        EXPECT_STREQ(r.patron, "00000000012!");
    }
    {
        // The buffers bound what can be returned: five code characters and seven text characters,
        // each with a terminator. An entry is a five-character code, a four-digit length and the
        // text, so the result is the shortest of the stated length, the room in the buffer and
        // what the key still holds: 4, 7 and 2 characters in the three calls below.
        char code[6], text[8];
        ParseTemplateEntry(code, text, sizeof text, "ISSUE0004v.  no more");
        EXPECT_STREQ(code, "ISSUE");
        EXPECT_STREQ(text, "v.  "); // copied unchanged, trailing blanks kept
        ParseTemplateEntry(code, text, sizeof text, "ISSUE0020abcdefghijklmnopqrst");
        EXPECT_STREQ(text, "abcdefg"); // cut to the buffer
        ParseTemplateEntry(code, text, sizeof text, "ISSUE0020ab");
        EXPECT_STREQ(text, "ab"); // nothing read beyond the key
    }
}

TEST(KeyParsers, NullKeysClearAndRawCharactersBecomeBlank) {
    CurrencyKey c;
    // Filling the struct with non-zero bytes first makes any member that the parser leaves
    // untouched show up in the checks.
    std::memset(&c, 0x5A, sizeof c);
    ParseCurrencyKey(&c, nullptr);
    EXPECT_EQ(c.unit, 1);
    EXPECT_STREQ(c.currency_code, "");
    EXPECT_EQ(c.ratio, 0.0);

    OrderListKey o;
    std::memset(&o, 0x5A, sizeof o);
    ParseOrderListKey(&o, nullptr);
    EXPECT_EQ(o.status_char, ' ');
    EXPECT_FALSE(o.open || o.flag_115 || o.flag_116);
    EXPECT_STREQ(o.order_number, "");

    LenderItemKey l;
    std::memset(&l, 0x5A, sizeof l);
    ParseLenderItemKey(&l, nullptr);
    EXPECT_EQ(l.flag_char, ' ');
    EXPECT_FALSE(l.flag);

    ItemHoldKey h;
    ParseItemHoldKey(&h, nullptr);
    EXPECT_EQ(h.mark, ' ');
    PatronLoanKey p;
    ParsePatronLoanKey(&p, nullptr);
    EXPECT_EQ(p.status, ' ');
    // The start value differs from the expected 0, so the check passes only if the parser writes
    // through the pointer on a null key.
    int32_t sequence = 99;
    ParseHoldingsItemKey(&sequence, nullptr);
    EXPECT_EQ(sequence, 0);
    char text[201] = "old";
    ParseTemplateText(text, nullptr);
    EXPECT_STREQ(text, "");
    ItemKey i;
    std::memset(&i, 0x5A, sizeof i);
    ParseItemKey(&i, "000042");
    EXPECT_EQ(i.item_sequence, 42);
    EXPECT_STREQ(i.library, ""); // the view's own members are cleared on every call
    EXPECT_EQ(i.copy_sequence, 0);
}

TEST(KeyParsers, SignsRatesFlagsBlanksAndShortKeys) {
    CashKey cash;
    // The letter at 38 gives the sign and the text at 39 the size: "D" with "12.5" becomes -12.5,
    // and "C" in the next key leaves 3.25 positive. The amount carries its own decimal point,
    // unlike the currency ratio below.
    ParseCashKey(&cash, KeyOf({{0, "FINE"}, {12, "Late return"}, {27, "000000020"}, {36, "M"},
                               {37, "N"}, {38, "D"}, {39, "12.5"}})
                            .c_str());
    EXPECT_DOUBLE_EQ(cash.amount, -12.5);
    EXPECT_FALSE(cash.flag);
    EXPECT_STREQ(cash.cash_code, "FINE");
    EXPECT_EQ(cash.number, 20);
    ParseCashKey(&cash, KeyOf({{38, "C"}, {39, "3.25"}}).c_str());
    EXPECT_DOUBLE_EQ(cash.amount, 3.25);
    EXPECT_TRUE(cash.flag); // a blank is not "N"

    CurrencyKey cur;
    // The ratio is twelve digits with six implied decimals: "000001500000" is 1500000, divided by
    // 1000000 gives 1.5. The unit "000100" is a plain whole number.
    ParseCurrencyKey(&cur, KeyOf({{0, "EUR"}, {3, "20260101"}, {11, "000100"}, {17, "Euro"},
                                  {67, "000001500000"}})
                               .c_str());
    EXPECT_DOUBLE_EQ(cur.ratio, 1.5);
    EXPECT_EQ(cur.unit, 100);
    EXPECT_EQ(cur.ratio_date, 20260101);
    EXPECT_STREQ(cur.currency_name, "Euro");

    // Blank fields: numbers 0, texts empty.
    TriggerKey t;
    ParseTriggerKey(&t, std::string(40, ' ').c_str());
    EXPECT_EQ(t.doc_number, 0);
    EXPECT_EQ(t.trigger_sequence, 0);
    VendorKey v;
    ParseVendorKey(&v, std::string(200, ' ').c_str());
    EXPECT_STREQ(v.vendor_code, "");
    EXPECT_EQ(v.number, 0);

    // Short keys read blanks beyond their end.
    struct Case {
        const char *what, *key;
        int32_t doc, sequence;
    } cases[] = {{"empty", "", 0, 0},
                 {"document only", "000000123", 123, 0},
                 {"cut sequence", "00000012301", 123, 1}};
    // In the last case only two of the sequence's five places exist. The missing ones count as
    // blanks and not as zero digits, so "01" gives 1 and not 1000. The same struct is reused, so
    // the 0 expected for the first two cases must be written by each call.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ParseTriggerKey(&t, c.key);
        EXPECT_EQ(t.doc_number, c.doc);
        EXPECT_EQ(t.trigger_sequence, c.sequence);
    }
    OrderBudgetKey ob;
    // The flag takes position 0 and the code starts at 1. The key ends inside the code's field, so
    // the number behind it comes back empty.
    ParseOrderBudgetKey(&ob, "YBOOKS");
    EXPECT_TRUE(ob.active);
    EXPECT_STREQ(ob.budget_code, "BOOKS");
    EXPECT_STREQ(ob.budget_number, "");
    CheckInKey ci;
    ParseCheckInKey(&ci, KeyOf({{0, "000000001"}, {9, "000002"}, {15, "00003"}, {20, "000"}, {23, "Y"}}).c_str());
    EXPECT_TRUE(ci.flag);
    EXPECT_EQ(ci.subscription_sequence, 3);
    HoldingsLinkKey hl;
    // The key ends exactly with its flag: five characters of library, nine digits, then "N" at 14.
    // Here "N" means false, the opposite of the order list's flags.
    ParseHoldingsLinkKey(&hl, "L-HOL000000044N");
    EXPECT_STREQ(hl.library, "L-HOL");
    EXPECT_EQ(hl.record_number, 44);
    EXPECT_FALSE(hl.flag);
}

} // namespace
