// ISBN, ISSN and ISMN checks and the ISBN-13 to ISBN-10 conversion.
#include "server/foundation/stdnum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int Check(const char *text, int type) {
    return UTI_ISN(text, static_cast<int>(strlen(text)), type);
}

TEST(StdNum, IssnAndIsmn) {
    struct Row {
        const char *text;
        int type;
        int result;
    } rows[] = {
        {"0317-8471", ISN_ISSN, 0},
        {"03178471", ISN_ISSN, 1},  // no hyphen
        {"031-78471", ISN_ISSN, 1}, // hyphen not fifth
        {"0317-8472", ISN_ISSN, 2}, // wrong check digit
        {"03178472", ISN_ISSN, 3},
        {"0317 8471", ISN_ISSN, 1},  // a blank is spacing not as prescribed
        {"0317-847A", ISN_ISSN, -1}, // a letter other than X
        {"0317-X471", ISN_ISSN, -1}, // X only in the last position
        {"2434-561X", ISN_ISSN, 0},
        {"2434-561x", ISN_ISSN, 0},
        {"0317-847", ISN_ISSN, -1},   // too few digits
        {"-0317-8471", ISN_ISSN, -1}, // the ninth character is cut off: too few digits
        {"0317-84710", ISN_ISSN, 0},  // only the first 9 characters are looked at
        {"031784710", ISN_ISSN, -1},  // a ninth digit
        {"M-2306-7118-7", ISN_ISMN, 0},
        {"m-2306-7118-7", ISN_ISMN, 0},
        {"M-2306-7118-8", ISN_ISMN, 2},
        {"M2-306-7118-7", ISN_ISMN, 1},  // hyphen not second
        {"M-23067118-7", ISN_ISMN, 1},   // two hyphens
        {"2-M306-7118-7", ISN_ISMN, -1}, // M only in the first position
        {"M-2306-7118-X", ISN_ISMN, -1}, // no X in an ISMN
        {"0317-8471", 4, 0},             // unknown type
        {"", ISN_ISSN, -1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Check(r.text, r.type), r.result) << r.text;
    EXPECT_EQ(UTI_ISN("0317-8471junk", 9, ISN_ISSN), 0); // only len characters count
    EXPECT_EQ(UTI_ISN(nullptr, 0, ISN_ISSN), -1);
}

TEST(StdNum, Isbn10) {
    struct Row {
        const char *text;
        int result;
    } rows[] = {
        {"3-85000-123-7", 0}, {"3850001237", 1},                           // no hyphens
        {"3-85000-123-8", 2}, {"385000123-8", 3},    {"3 85000 123 7", 1}, // blanks
        {"-385000-123-7", 1}, // a hyphen before the first digit
        {"38-5000-123-7", 1}, // group 3 needs its hyphen second
        {"0-306-40615-2", 0}, // another group: any hyphenation with three hyphens
        {"0-30-640615-2", 0}, {"3-85000-12A-7", -1}, {"3-85000-12", -1},
        {"3-8500-012-37", 1}, // publisher 8500 is not a group 3 publisher
        {"3X-85000-123", -1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Check(r.text, ISN_ISBN), r.result) << r.text;
}

TEST(StdNum, Group3PublisherRanges) {
    // Each number has a correct check digit; the result is the hyphenation finding alone.
    struct Row {
        const char *text;
        int result;
    } rows[] = {
        {"3-02-123456-9", 0}, {"3-03-123456-1", 1}, {"3-19-123456-X", 0}, {"3-20-123456-7", 1},
        {"3-030-12345-6", 0}, {"3-034-12345-0", 1}, {"3-699-12345-6", 0}, {"3-700-12345-0", 1},
        {"3-0340-1234-9", 0}, {"3-8499-1234-5", 0}, {"3-8500-1234-4", 1}, {"3-03700-123-2", 0},
        {"3-85000-123-7", 0}, {"3-94999-123-9", 1}, {"3-95400-123-3", 0}, {"3-99000-123-X", 0},
        {"3-900000-12-3", 0}, {"3-9500000-1-1", 0}, {"3-9540000-1-6", 1}, {"3-9899999-1-5", 0},
        {"385-000-12-37", 1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Check(r.text, ISN_ISBN), r.result) << r.text;
}

TEST(StdNum, Isbn13) {
    struct Row {
        const char *text;
        int result;
    } rows[] = {
        {"978-3-85000-123-6", 0},   {"9783850001236", 1},     // group 3 without hyphens
        {"978 3 85000 123 6", 1},                             // group 3 with blanks
        {"978-3-8500-0123-6", 1},                             // publisher not in a group 3 range
        {"978-0-306-40615-7", 0},   {"9780306406157", 0},     // another group: no hyphenation rule
        {"978-3-85000-123-5", 2},   {"978-385000-123-6", -1}, // three separators
        {"978-3-85000-123-6x", -1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Check(r.text, ISN_ISBN), r.result) << r.text;
}

TEST(StdNum, Isbn13To10) {
    struct Row {
        const char *text;
        const char *result; // null: no 10-digit form
    } rows[] = {
        {"9783850001236", "3850001237"}, {"978-3-85000-123-6", "3850001237"},
        {"9783850001045", "3850001040"}, // check sum divisible by 11
        {"9783850001137", "385000113X"}, {"9780306406157", "0306406152"},
        {"9793850001235", nullptr},  // prefix 979 has no 10-digit form
        {"978385000123", nullptr},   // 12 digits
        {"97838500012360", nullptr}, // 14 digits
        {"978 3850001236", nullptr},     {"", nullptr},
    };
    for (const Row &r : rows) {
        const char *got = UTI_ISN13to10(r.text);
        if (r.result == nullptr) {
            EXPECT_EQ(got, nullptr) << r.text;
        } else {
            ASSERT_NE(got, nullptr) << r.text;
            EXPECT_STREQ(got, r.result) << r.text;
            EXPECT_EQ(Check(got, ISN_ISBN) & ISN_BAD_CHECK, 0) << got;
        }
    }
    EXPECT_EQ(UTI_ISN13to10(nullptr), nullptr);
}

} // namespace
