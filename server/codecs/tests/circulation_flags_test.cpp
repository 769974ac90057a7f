// Circulation flag lines: registration, raising by index, wire form and trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/circulation_flags.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

namespace {

// The null pointer ends the list, so three names are registered. The third has 25 characters, five
// more than the name field holds, and reaches the wire as A-NAME-LONGER-THAN-T.
const char *const kNames[] = {"ON-LOAN", "LOST", "A-NAME-LONGER-THAN-TWENTY", nullptr};

// One line on the wire, built field by field.
std::string Line(const std::string &flag, const std::string &name, const std::string &text) {
    // The widths add up to 431 characters, which CIRF_LINE_LEN has to match.
    return T(flag, 1) + T(name, 20) + T("", 10) + T(text, 200) + T("", 200);
}

std::string PutAll() {
    // The filler is not a blank, so a position that the write skips shows up in the comparison
    // instead of passing for padding.
    std::vector<char> out(40 * CIRF_LINE_LEN, '\x01');
    int32_t n = 0;
    char *p = out.data();
    int32_t r = CIRF_Put(n, p);
    // CIRF_Put takes n and p by reference and also returns the length. All three must agree, so
    // that a caller can go on writing at p.
    EXPECT_EQ(r, n);
    EXPECT_EQ(p, out.data() + n);
    return std::string(out.data(), static_cast<size_t>(n));
}

} // namespace

TEST(CirculationFlags, Cases) {
    // Declared ahead of the cases because a step keeps only the c_str() pointer: the string must
    // live until the loop has run.
    const std::string longText(250, 't');
    struct Step {
        int32_t index;
        const char *text; // null: none given
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::vector<std::string> lines; // the wire lines expected (4 lines registered)
    };
    // A line that has no name and was not raised is blank throughout: its flag is a blank, not N.
    const std::string nameless = std::string(CIRF_LINE_LEN, ' ');
    const std::vector<Case> cases = {
        {"named lines first with N, the rest blank, a long name cut",
         {},
         {Line("N", "ON-LOAN", ""), Line("N", "LOST", ""), Line("N", "A-NAME-LONGER-THAN-T", ""),
          nameless}},
        {"raised with a text",
         {{1, "Item reported lost"}},
         {Line("N", "ON-LOAN", ""), Line("Y", "LOST", "Item reported lost"),
          Line("N", "A-NAME-LONGER-THAN-T", ""), nameless}},
        {"a text over 200 characters is cut",
         {{0, longText.c_str()}},
         {Line("Y", "ON-LOAN", std::string(200, 't')), Line("N", "LOST", ""),
          Line("N", "A-NAME-LONGER-THAN-T", ""), nameless}},
        {"no text or an empty one: Y with an empty text",
         {{0, nullptr}, {1, ""}},
         {Line("Y", "ON-LOAN", ""), Line("Y", "LOST", ""), Line("N", "A-NAME-LONGER-THAN-T", ""),
          nameless}},
        {"raised twice: the last text given stays",
         {{1, "first"}, {1, "second"}, {1, nullptr}},
         {Line("N", "ON-LOAN", ""), Line("Y", "LOST", "second"),
          Line("N", "A-NAME-LONGER-THAN-T", ""), nameless}},
        {"indexes outside the lines are ignored",
         {{4, "beyond"}, {-1, "before"}, {100, "far"}},
         {Line("N", "ON-LOAN", ""), Line("N", "LOST", ""), Line("N", "A-NAME-LONGER-THAN-T", ""),
          nameless}},
        {"an unnamed line can be raised",
         {{3, "unnamed"}},
         {Line("N", "ON-LOAN", ""), Line("N", "LOST", ""), Line("N", "A-NAME-LONGER-THAN-T", ""),
          Line("Y", "", "unnamed")}},
    };
    for (const Case &c : cases) {
        CirculationFlagLine table[4];
        std::memset(table, 'x', sizeof table); // the clear must empty every line
        // Starts away from the expected 3, so the check proves that count was written. It counts
        // names, not lines: four lines with three names give 3.
        int32_t count = -1;
        EXPECT_EQ(CIRF_Init(table, 4, &count, kNames), table) << c.what;
        EXPECT_EQ(count, 3) << c.what;
        EXPECT_EQ(CIRF_Current(), table) << c.what;
        // The index comes back even when it lies outside the table, so the return value does not
        // tell a caller whether a line was raised.
        for (const Step &s : c.steps)
            EXPECT_EQ(CIRF_Set(s.index, s.text), s.index) << c.what;
        std::string expected;
        for (const std::string &l : c.lines)
            expected += l;
        EXPECT_EQ(PutAll(), expected) << c.what;
        // Written once: the table is forgotten, a later raise has no effect.
        EXPECT_EQ(CIRF_Current(), nullptr) << c.what;
        // The array belongs to the test and stays readable after the write, so a late raise that
        // still reached it would differ from these copies.
        const std::string val = table[0].flag_val, text = table[0].flag_text;
        CIRF_Set(0, "late");
        EXPECT_EQ(table[0].flag_val, val) << c.what;
        EXPECT_EQ(table[0].flag_text, text) << c.what;
    }
}

TEST(CirculationFlags, WithoutATable) {
    // After a write the number of lines is 0: a second write gives nothing.
    CirculationFlagLine table[2];
    CIRF_Init(table, 2, nullptr, kNames);
    EXPECT_EQ(PutAll().size(), 2u * CIRF_LINE_LEN);
    EXPECT_EQ(PutAll(), "");

    // No table registered but a number of lines kept: that many lines of blanks.
    CirculationFlagLine three[3];
    // Registers three lines to leave that number behind. The next call drops the table by passing
    // null, and its 0 keeps the 3.
    CIRF_Init(three, 3, nullptr, nullptr);
    CIRF_Init(nullptr, 0, nullptr, kNames);
    EXPECT_EQ(CIRF_Set(0, "nobody listens"), 0);
    EXPECT_EQ(PutAll(), std::string(3 * CIRF_LINE_LEN, ' '));
    // Unlike a write from a table, a write without one does not reset the number, so the same
    // blank lines come out again.
    EXPECT_EQ(PutAll(), std::string(3 * CIRF_LINE_LEN, ' '));

    // Lines 0 keeps the previous number; more names than lines name the lines only.
    CirculationFlagLine small[3];
    int32_t count = 0;
    // The previous number is 3, so the array needs room for three lines although 0 is passed.
    CIRF_Init(small, 0, &count, kNames);
    EXPECT_EQ(count, 3);
    CIRF_Init(small, 2, &count, kNames);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(PutAll(), Line("N", "ON-LOAN", "") + Line("N", "LOST", ""));

    testing::internal::CaptureStdout();
    CIRF_Disp();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CirculationFlags, Trace) {
    CirculationFlagLine table[3];
    CIRF_Init(table, 3, nullptr, kNames);
    CIRF_Set(1, "text not traced");
    testing::internal::CaptureStdout();
    CIRF_Disp();
    std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(trace, "flag_line[0]  .flag_val ......N\n  .flag_name .....ON-LOAN\n"
                     "flag_line[1]  .flag_val ......Y\n  .flag_name .....LOST\n"
                     "flag_line[2]  .flag_val ......N\n  .flag_name .....A-NAME-LONGER-THAN-T\n");
    // The write makes the codec forget the table, a local array. Without it the registered pointer
    // would outlive the array.
    PutAll();
}
