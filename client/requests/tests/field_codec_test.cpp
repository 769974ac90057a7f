// The field codec's rules as one table: text cut and padding, the number sign rule of the
// foundation ("-005") and its overflow report, the money form Server writes and reads.
#include <gtest/gtest.h>

#include <string>

#include "client/requests/field_codec.h"
#include "server/foundation/ifc.h"

namespace {

// Each case writes into a field at offset 2 of a buffer of "#" and checks the field and that
// the characters around it are untouched.
std::string field(const std::string &buffer, int width) { return buffer.substr(2, width); }

// A row names one put call and the field it must leave; the loop gives it a fresh buffer, so that
// no row sees another's characters. A value too long for its width keeps its first digits and is
// reported: 1234567 in width 4 leaves 1234 with IFC_OVERFLOW, so a caller that drops the result is
// left with a wrong number that looks right.
TEST(FieldCodec, PutRules) {
    struct Row {
        const char *name;
        int width;
        std::string (*put)(char *wire, int width, int &rc);
        // Must be exactly width characters long, as the whole field is compared. Amounts are
        // written in hundredths: 12.5 becomes 1250 and then 00001250, while 123.45 becomes 12345
        // and loses its 5 in width 4.
        const char *expected;
        // Stays at the loop's 0 for the text, fixed and blank rows, whose calls hand back no
        // result here.
        int rc;
    } rows[] = {
        {"text cut", 10, [](char *w, int n, int &) { FieldCodec::PutText(w, 2, "ABCDEFGHIJKL", n); return std::string(); }, "ABCDEFGHIJ", 0},
        {"text padded", 10, [](char *w, int n, int &) { FieldCodec::PutText(w, 2, "ABC", n); return std::string(); }, "ABC       ", 0},
        {"long zero-filled", 6, [](char *w, int n, int &rc) { rc = FieldCodec::PutLong(w, 2, 42, n); return std::string(); }, "000042", 0},
        {"long too long keeps its first digits", 4, [](char *w, int n, int &rc) { rc = FieldCodec::PutLong(w, 2, 1234567, n); return std::string(); }, "1234", IFC_OVERFLOW},
        {"negative long: sign first", 4, [](char *w, int n, int &rc) { rc = FieldCodec::PutLong(w, 2, -5, n); return std::string(); }, "-005", 0},
        {"amount in hundredths", 8, [](char *w, int n, int &rc) { rc = FieldCodec::PutAmount(w, 2, 12.5, n); return std::string(); }, "00001250", 0},
        {"negative amount: the money form has no sign", 8, [](char *w, int n, int &rc) { rc = FieldCodec::PutAmount(w, 2, -12.5, n); return std::string(); }, "00001250", 0},
        {"amount too long", 4, [](char *w, int n, int &rc) { rc = FieldCodec::PutAmount(w, 2, 123.45, n); return std::string(); }, "1234", IFC_OVERFLOW},
        {"number in units", 6, [](char *w, int n, int &rc) { rc = FieldCodec::PutNumber(w, 2, 42, n); return std::string(); }, "000042", 0},
        {"fixed of the wrong length", 8, [](char *w, int n, int &) { FieldCodec::PutFixed(w, 2, "1234567", n); return std::string(); }, "00000000", 0},
        {"fixed of the width", 8, [](char *w, int n, int &) { FieldCodec::PutFixed(w, 2, "12345678", n); return std::string(); }, "12345678", 0},
        {"blanks", 5, [](char *w, int n, int &) { FieldCodec::PutBlanks(w, 2, n); return std::string(); }, "     ", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string buffer(40, '#');
        int rc = 0;
        r.put(buffer.data(), r.width, rc);
        EXPECT_EQ(field(buffer, r.width), r.expected);
        EXPECT_EQ(rc, r.rc);
        EXPECT_EQ(buffer.substr(0, 2), "##");
        // 38 is the 40 characters less the two in front; at width 10 the last 28 must still be
        // "#", which also catches a null written behind the field.
        EXPECT_EQ(buffer.substr(2 + static_cast<size_t>(r.width)),
                  std::string(38 - static_cast<size_t>(r.width), '#'));
    }
}

TEST(FieldCodec, GetRules) {
    struct Row {
        const char *name;
        std::string wire;
        std::string text;  // GetText
        int32_t number;    // GetLong
        double amount;     // GetAmount
    } rows[] = {
        {"trailing blanks and a tab cut", "ABC  \t", "ABC", 0, 0.0},
        {"leading blanks kept", "  ABC", "  ABC", 0, 0.0},
        {"blank field", "      ", "", 0, 0.0},
        {"digits", "001250", "001250", 1250, 12.5},
        {"negative number (the sign rule)", "-005", "-005", -5, 0.0},
        {"leading blanks of a number", "  42", "  42", 42, 0.42},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The marks behind the field show a getter that reads past width: the row 001250 would
        // then give the text "001250#".
        std::string buffer = "##" + r.wire + "##";
        int width = static_cast<int>(r.wire.size());
        char text[64];
        FieldCodec::GetText(buffer.data(), 2, text, width);
        EXPECT_EQ(std::string(text), r.text);
        // No row expects -1, here or for the amount, so a getter that leaves its output alone is
        // noticed.
        int32_t number = -1;
        FieldCodec::GetLong(buffer.data(), 2, number, width);
        EXPECT_EQ(number, r.number);
        double amount = -1;
        FieldCodec::GetAmount(buffer.data(), 2, amount, width);
        EXPECT_DOUBLE_EQ(amount, r.amount); // an amount is digits alone: a sign reads as 0
        // Reuses text, so it must come after the GetText check. Nothing is trimmed: the first row
        // gives back its two blanks and the tab.
        FieldCodec::GetRaw(buffer.data(), 2, text, width);
        EXPECT_EQ(std::string(text), r.wire);
    }
    double units = 0;
    // Whole units, not hundredths: as an amount the same digits would be 0.42.
    FieldCodec::GetNumber("000042", 0, units, 6);
    EXPECT_DOUBLE_EQ(units, 42.0);
    // 7 is the full length of the string below, so an untouched value fails; blanks and tabs are
    // cut from the end in any mix, back to the B.
    int32_t length = 7;
    FieldCodec::TrimmedLength("AB \t \t ", length);
    EXPECT_EQ(length, 2);
}

} // namespace
