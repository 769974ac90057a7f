/*
 * Checks the conversions between numbers and their text, wire and binary forms, mostly with tables
 * of an input and the exact result expected. The tests share no state and can run in any order.
 * Many outputs are filled with a marker value first, so that a byte or number the conversion
 * failed to write shows up. The tables also fix the limits: how many characters are read, what
 * ends a number and whether a result may outgrow its field.
 */
#include "server/foundation/numeric_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ConTest, TextToDouble) {
    struct Row {
        const char *text;
        int length;
        double value;
    };
    // Comma and point both serve as the decimal point, leading blanks and a sign are accepted, and
    // text without a number gives 0.0.
    const Row rows[] = {
        {"12,50", 5, 12.5},
        {"12.5", 4, 12.5},
        {"  -3,25", 7, -3.25},
        {"+7", 2, 7.0},
        {"1,5,6", 5, 1.5},  // only the first comma is a decimal point
        {"12,50", 2, 12.0}, // the length counts
        {"12,50", 0, 0.0},
        {"abc", 3, 0.0},
        {"1234567890123456789", 19, 123456789012345.0}, // at most 15 characters
    };
    for (const Row &r : rows) {
        // A value no row expects, so a call that leaves v alone fails, also in the rows that
        // expect 0.0.
        double v = -99;
        CON_NumToDob(r.text, r.length, &v);
        EXPECT_DOUBLE_EQ(r.value, v) << r.text;
    }
}

TEST(ConTest, DoubleToText) {
    struct Row {
        double value;
        int width;
        int decimals;
        const char *num; // comma
        const char *ext; // point
    };
    // Width less decimals is the least length of the whole text, separator and decimals included.
    // For 1234.5 with 4 and 2 that is only 2, and all 7 characters still come out.
    const Row rows[] = {
        {12.5, 8, 2, " 12,50", " 12.50"}, // field width 8 - 2
        {-1.25, 8, 2, " -1,25", " -1.25"}, {1234.5, 4, 2, "1234,50", "1234.50"}, // never cut
        {7.0, 3, 0, "  7", "  7"},         {0.125, 6, 3, "0,125", "0.125"},
    };
    for (const Row &r : rows) {
        char text[64];
        CON_DobToNum(r.value, text, r.width, r.decimals);
        EXPECT_STREQ(r.num, text) << r.value;
        CON_DobToExt(r.value, text, r.width, r.decimals);
        EXPECT_STREQ(r.ext, text) << r.value;
        // The same as the C library's formatting of the field.
        char printed[64];
        // At this point text holds the form with the point, which is also what printf writes in
        // the C locale.
        snprintf(printed, sizeof printed, "%*.*f", r.width - r.decimals, r.decimals, r.value);
        EXPECT_STREQ(printed, text) << r.value;
    }
}

TEST(ConTest, AmountWireForm) {
    struct Row {
        double value;
        int width;
        int decimals;
        const char *wire;
    };
    // The wire form is the amount in its smallest unit, without a separator, filled with zeros to
    // the width. 99.999 becomes 9999.9, is rounded to 10000 and filled to "010000".
    const Row rows[] = {
        {12.34, 8, 2, "00001234"}, {-12.34, 8, 2, "00001234"}, // no sign on the wire
        {0.0, 5, 2, "00000"},      {99.999, 6, 2, "010000"},   // rounded
        {5.0, 1, 0, "5"},          {123456.0, 3, 0, "123456"}, // wider than the field: never cut
    };
    for (const Row &r : rows) {
        char text[64];
        CON_DobToIfc(r.value, text, sizeof text, r.width, r.decimals);
        EXPECT_STREQ(r.wire, text) << r.value;
    }
    // Room for three digits and the terminating zero; the digits that do not fit are dropped from
    // the end.
    char small[4];
    CON_DobToIfc(123456.0, small, sizeof small, 3, 0); // held within the area given
    EXPECT_STREQ(small, "123");
    double v = 0;
    CON_IfcToDob("00001234", &v, 2);
    EXPECT_DOUBLE_EQ(12.34, v);
    // The minus is passed over, in line with the wire form having no sign: a negative amount does
    // not survive the round trip.
    CON_IfcToDob("-00001234", &v, 2);
    EXPECT_DOUBLE_EQ(12.34, v);
    CON_IfcToDob("x", &v, 2);
    EXPECT_DOUBLE_EQ(0.0, v);
    CON_IfcToDob("17", &v, 0);
    EXPECT_DOUBLE_EQ(17.0, v);
}

TEST(ConTest, RoundAndCompareByCents) {
    struct Row {
        double in;
        double rounded;
    };
    const Row rows[] = {{1.006, 1.01}, {1.004, 1.0}, {-1.006, -1.01}, {2.5, 2.5}, {0.0, 0.0}};
    for (const Row &r : rows) {
        double v = r.in;
        CON_DobRound(&v);
        EXPECT_DOUBLE_EQ(r.rounded, v) << r.in;
    }
    // Both sides are rounded to cents before they are compared: 1.004 equals 1.0, while -1.006
    // becomes -1.01 and is smaller than -1.0.
    EXPECT_EQ(0, CON_DobCompare(1.004, 1.0));
    EXPECT_EQ(-1, CON_DobCompare(-1.006, -1.0));
    EXPECT_EQ(1, CON_DobCompare(-1.0, -1.006));
    EXPECT_EQ(1, CON_DobCompare(2.0, 1.99));
    EXPECT_EQ(-1, CON_DobCompare(1.99, 2.0));
    EXPECT_EQ(0, CON_DobCompare(0.0, -0.0));
    // 0.1 + 0.2 is slightly above 0.3 in binary, so a plain == would call them different.
    EXPECT_EQ(0, CON_DobCompare(0.1 + 0.2, 0.3));
}

TEST(ConTest, NumberTextToWireDigits) {
    struct Row {
        const char *text;
        int length;
        const char *wire;
    };
    // The digits are strung together without the separator and are not scaled: "12,50" gives 1250,
    // but "123" gives 123 and not 12300.
    const Row rows[] = {
        {"12,50", 5, "00000000001250"},
        {"12.50", 5, "00000000001250"},
        {"123", 3, "00000000000123"},
        {"12,50xyz", 5, "00000000001250"},
        {"12345678901234", 14, "12345678901234"},
        {"1234567890123,4", 15, "12345678901234"},
        {"", 0, "00000000000000"},
    };
    for (const Row &r : rows) {
        // 14 digits and the terminating zero.
        char out[15];
        CON_NumToIfc(r.text, r.length, out);
        EXPECT_STREQ(r.wire, out) << r.text;
    }
}

TEST(ConTest, SmallTextForms) {
    EXPECT_STREQ("-42", CON_IntToString(-42));
    // INT_MIN has no positive counterpart in an int, so a conversion that simply negates its
    // argument would overflow here.
    EXPECT_STREQ(std::to_string(INT_MIN).c_str(), CON_IntToString(INT_MIN));

    EXPECT_EQ(127, CON_StrToByte("7f"));
    EXPECT_EQ(160, CON_StrToByte("A0"));
    EXPECT_EQ(255, CON_StrToByte("fF"));
    char hex[3] = "..";
    CON_ByteToStr(hex, 0xAB);
    EXPECT_STREQ("AB", hex);
    CON_ByteToStr(hex, 0x05);
    EXPECT_STREQ("05", hex);
    // The counter is an int because an unsigned char could not reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        CON_ByteToStr(hex, static_cast<unsigned char>(b));
        EXPECT_EQ(b, CON_StrToByte(hex));
    }

    char text[12];
    EXPECT_EQ(5, CON_HWToStr(text, 65535));
    EXPECT_STREQ("65535", text);
    EXPECT_EQ(1, CON_HWToStr(text, 0));
    EXPECT_STREQ("0", text);
    // The largest 32-bit value needs 10 digits, and the result is the number of digits written.
    // Taken as signed it would come out as -1.
    EXPECT_EQ(10, CON_FWToStr(text, 4294967295u));
    EXPECT_STREQ("4294967295", text);
}

TEST(ConTest, DigitsToBigEndianWord) {
    struct Row {
        const char *text;
        int length;
        std::vector<unsigned char> word;
        // Characters passed over, blanks included: " 12 34" is 6 characters although it has 4
        // digits.
        int looked;
    };
    const Row rows[] = {
        {"258", 3, {0, 0, 1, 2}, 3},
        {" 12 34x9", 8, {0, 0, 0x04, 0xD2}, 6},                        // blanks skipped, 'x' ends
        {"4294967297", 10, {0, 0, 0, 1}, 10},                          // only the low 32 bits stay
        {"99999999999999999999999", 23, {0x89, 0xE7, 0xFF, 0xFF}, 19}, // 19 characters
        {"123", 2, {0, 0, 0, 12}, 2},
        {"", 0, {0, 0, 0, 0}, 0},
    };
    for (const Row &r : rows) {
        unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(r.looked, CON_StrToBin(out, r.text, r.length)) << r.text;
        EXPECT_EQ(r.word, std::vector<unsigned char>(out, out + 4)) << r.text;
    }
}

TEST(ConTest, SignedDecimalForm) {
    struct Row {
        const char *text;
        int decimals;
        std::vector<unsigned char> out;
        int consumed;
    };
    // Byte 0 is the sign, 1 for minus and 255 otherwise; then come the whole part and the decimals
    // as 4-byte big-endian numbers. In "  -12,5" with 2 decimals the 5 is filled to 50, and all 7
    // characters are consumed.
    const Row rows[] = {
        {"  -12,5", 2, {1, 0, 0, 0, 12, 0, 0, 0, 50}, 7},
        {"123.456", 2, {255, 0, 0, 0, 123, 0, 0, 0, 45}, 6}, // third decimal ends the part
        {"+7", 3, {255, 0, 0, 0, 7, 0, 0, 0, 0}, 2},
        {"5-", 0, {1, 0, 0, 0, 5, 0, 0, 0, 0}, 2}, // a minus among the digits
        {"1x", 2, {255, 0, 0, 0, 1, 0, 0, 0, 0}, 1},
        {"12345678901", 0, {255, 0x49, 0x96, 0x02, 0xD2, 0, 0, 0, 0}, 10}, // 10 digits
        {"0.5", 4, {255, 0, 0, 0, 0, 0, 0, 0x13, 0x88}, 3},                // 5 filled to 5000
        {"", 2, {255, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Row &r : rows) {
        unsigned char out[CON_DEC_SIZE];
        // 0xEE is neither sign value, so a byte left unwritten fails the comparison.
        memset(out, 0xEE, sizeof out);
        EXPECT_EQ(r.consumed,
                  CON_StrToDec(out, r.text, static_cast<int>(strlen(r.text)), r.decimals))
            << r.text;
        EXPECT_EQ(r.out, std::vector<unsigned char>(out, out + CON_DEC_SIZE)) << r.text;
    }
}

TEST(ConTest, PackedDigits) {
    struct Row {
        const char *digits;
        int fieldSize;
        std::vector<unsigned char> field;
        int written;
    };
    // Two digits go into each byte, starting from the end of the field; bytes in front that are
    // not needed keep their old value. With "123456" in 2 bytes the leading "12" is lost and the
    // result 2 tells only the bytes written.
    const Row rows[] = {
        {"1234", 4, {0xEE, 0xEE, 0x12, 0x34}, 2},
        {"12345", 4, {0xEE, 0x01, 0x23, 0x45}, 3}, // odd: first digit alone, low half
        {"7", 2, {0xEE, 0x07}, 1},
        {"123456", 2, {0x34, 0x56}, 2}, // the field ends the packing
        {"", 2, {0xEE, 0xEE}, 0},
    };
    for (const Row &r : rows) {
        std::vector<unsigned char> field(r.fieldSize, 0xEE);
        EXPECT_EQ(r.written, CON_StrToPack(field.data(), r.fieldSize, r.digits,
                                           static_cast<int>(strlen(r.digits))))
            << r.digits;
        EXPECT_EQ(r.field, field) << r.digits;
    }
}

} // namespace
