// Merge rules: rule files as a table of cases over two records, the rule lines that are read
// and those that are not, and the merged record's order and id.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/interchange/exchange/imex.h"
#include "server/records/rec.h"

using cnvtest::build;
using cnvtest::dump;

namespace {

// Each test gets its own temporary directory for rule files and a merged_ record made in SetUp.
// first_ and second_ begin zeroed and are filled by build() in the tests that merge, so REC_Free
// in TearDown also meets records that were never built.
class MergeRules : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        char t[] = "/tmp/imex_merge_XXXXXX";
        // When this fails, the test body is skipped but TearDown still runs, with dir_ empty.
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
        REC_Init(&merged_, 60000, REC_EXTERNAL);
    }
    void TearDown() override {
        REC_Free(&merged_);
        REC_Free(&first_);
        REC_Free(&second_);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // Merges first and second by a rule file of these lines (none: no rules).
    std::string merge(const std::vector<std::string> *lines) {
        ImexMergeRule *rules = nullptr;
        // A null list and an empty one differ: null passes null rules to the merge, while an empty
        // list still makes a file, which has to open as a non-null rule set.
        if (lines != nullptr) {
            std::string path = dir_ + "/rules.BIB";
            // Opening truncates the file, so no rules of the previous case remain under the shared
            // name.
            std::ofstream out(path, std::ios::binary);
            for (const std::string &l : *lines)
                out << l << "\n";
            // Closed before IMEX_MergeOpen reads the path, since buffered lines might not be on
            // disk yet.
            out.close();
            rules = IMEX_MergeOpen(path.c_str());
            EXPECT_NE(rules, nullptr);
        }
        EXPECT_EQ(IMEX_MergeRecord(rules, &merged_, &first_, &second_), 0);
        IMEX_MergeClose(rules);
        EXPECT_EQ(merged_.id, 0u);
        // merged_ is not cleared here between cases, so fields left from an earlier merge would
        // show up as a mismatch.
        return dump(&merged_);
    }
    std::string dir_;
    Record merged_{}, first_{}, second_{};
};

// The rules sit in fixed columns: R, the set (1 for first, 2 for second), the action, then the
// pattern. In longLine, 10 characters and 89 blanks make exactly 99, so the second "R" begins at
// the 100th.
TEST_F(MergeRules, CasesOfRuleFiles) {
    using Lines = std::vector<std::string>;
    const std::vector<std::string> first = {"100 1_ $aA1", "245 10 $aT1", "500 __ $aN1"};
    const std::vector<std::string> second = {"245 10 $aT2", "650 _0 $aS2"};
    const std::vector<std::string> secondNo245 = {"650 _0 $aS2"};
    const std::vector<std::string> plain245 = {"100 1_ $aA1", "245 __ $aT1", "500 __ $aN1"};
    struct Case {
        const char *name;
        const Lines *rules; // none: no rule file
        const std::vector<std::string> *first, *second;
        const char *merged;
    };
    Lines none, both = {"R  2 Y"};
    // C makes the first record's field give way only if the second has a match: T2 replaces T1,
    // but T1 stays when the second has no 245.
    Lines c245 = {"R  1 C 245", "R  2 Y 245"};
    // The underscore stands for a blank indicator. The second's 245 10 does not match it, so both
    // T1 and T2 come out.
    Lines c245plain = {"R  1 C 245_", "R  2 Y"};
    Lines n245plain = {"R  1 N 245_"};
    Lines n2451 = {"R  1 N 2451"};
    Lines six = {"R  2 Y 245101"};
    Lines later = {"R  2 Y", "R  2 N 650"};
    // Were one of the Y lines taken as a rule for the second record, its 245 $aT2 would appear, as
    // the closing N holds back only 650.
    Lines skipped = {"!  2 Y", "   2 Y", "\t  2 Y", "", "R  0 Y", "R  3 Y", "R  2 N 650"};
    // What follows the 99th character is passed over, not read as a rule of its own.
    Lines longLine = {"R  1 N 100" + std::string(89, ' ') + "R  2 Y", "R  1 N 500"};
    Lines ending = {"R  2 Y 650"};
    // With no rule that applies, the first record is kept whole and nothing is taken from the
    // second.
    const char *firstOnly = "100/1=$aA1\n245/10=$aT1\n500=$aN1\n";
    Case cases[] = {
        {"no rule file", nullptr, &first, &second, firstOnly},
        {"an empty rule file", &none, &first, &second, firstOnly},
        {"set 2 Y without pattern", &both, &first, &second,
         "100/1=$aA1\n245/10=$aT1\n245/10=$aT2\n500=$aN1\n650/ 0=$aS2\n"},
        {"1 C 245 and 2 Y 245, second with 245", &c245, &first, &second,
         "100/1=$aA1\n245/10=$aT2\n500=$aN1\n"},
        {"1 C 245 and 2 Y 245, second without", &c245, &first, &secondNo245,
         "100/1=$aA1\n245/10=$aT1\n500=$aN1\n"},
        {"1 C 245_ compares indicators", &c245plain, &plain245, &second,
         "100/1=$aA1\n245=$aT1\n245/10=$aT2\n500=$aN1\n650/ 0=$aS2\n"},
        {"1 N 245_ drops 245 without indicators", &n245plain, &plain245, &second,
         "100/1=$aA1\n500=$aN1\n"},
        {"1 N 245_ keeps 245 with indicators", &n245plain, &first, &second, firstOnly},
        {"1 N 2451 drops 245 first indicator 1", &n2451, &first, &second,
         "100/1=$aA1\n500=$aN1\n"},
        {"a six-character pattern acts as the default", &six, &first, &second,
         "100/1=$aA1\n245/10=$aT1\n245/10=$aT2\n500=$aN1\n650/ 0=$aS2\n"},
        {"later rules override earlier ones", &later, &first, &second,
         "100/1=$aA1\n245/10=$aT1\n245/10=$aT2\n500=$aN1\n"},
        {"comments, blank starts and other sets are not rules", &skipped, &first, &second,
         firstOnly},
        {"a line is read to 99 characters", &longLine, &first, &second,
         "245/10=$aT1\n"},
        {"a pattern names a tag's beginning", &ending, &first, &second,
         "100/1=$aA1\n245/10=$aT1\n500=$aN1\n650/ 0=$aS2\n"},
    };
    for (const Case &c : cases) {
        build(&first_, *c.first, 11);
        build(&second_, *c.second, 12);
        EXPECT_EQ(merge(c.rules), c.merged) << c.name;
    }
}

TEST_F(MergeRules, RuleFilesThatCannotBeRead) {
    EXPECT_EQ(IMEX_MergeOpen(nullptr), nullptr);
    EXPECT_EQ(IMEX_MergeOpen(""), nullptr);
    EXPECT_EQ(IMEX_MergeOpen((dir_ + "/missing.BIB").c_str()), nullptr);
    // merge() relies on this when it runs without rules.
    IMEX_MergeClose(nullptr);
}

// The fields of both records come out in tag order, those of a tag in the order taken.
TEST_F(MergeRules, TagOrder) {
    // The tags are deliberately unsorted, and 650 is in both records to show that the first's
    // field precedes the second's.
    build(&first_, {"900 __ $aF9", "100 1_ $aF1", "650 _0 $aF6"}, 1);
    build(&second_, {"650 _0 $aS6", "050 __ $aS0"}, 2);
    std::vector<std::string> both = {"R  2 Y"};
    EXPECT_EQ(merge(&both),
              "050=$aS0\n100/1=$aF1\n650/ 0=$aF6\n650/ 0=$aS6\n900=$aF9\n");
}

} // namespace
