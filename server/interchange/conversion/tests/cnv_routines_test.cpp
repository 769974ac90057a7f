// The generic conversion routines, each case a small table of the tests' data applied to a
// record, in the demo library (its table formats, display formats and stored records).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::build;
using cnvtest::dump;
using cnvtest::table;

namespace {

class ConversionRoutines : public demolib::DemoLib {
protected:
    void SetUp() override {
        DemoLib::SetUp();
        CNV_TabClear();
        REC_Init(&target_, 60000, REC_EXTERNAL);
        // The host record that records link to through 773$w.
        record(1, 1, {{"245$a", "Host title"}, {"100$a", "Host author"}});
    }
    void TearDown() override {
        REC_Free(&source_);
        REC_Free(&target_);
        CNV_TabClear();
        DemoLib::TearDown();
    }
    struct Case {
        const char *file;
        std::vector<std::string> record;
        const char *expected;
        int result = 0;
    };
    void check(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            build(&source_, c.record);
            testing::internal::CaptureStdout();
            int rc = CNV_ARecord(&target_, &source_, table(c.file).c_str());
            log_ = testing::internal::GetCapturedStdout();
            EXPECT_EQ(rc, c.result) << c.file;
            EXPECT_EQ(dump(&target_), c.expected) << c.file;
        }
    }
    Record source_{}, target_{};
    std::string log_;
};

TEST_F(ConversionRoutines, StoringAndJoining) {
    check({
        // Without a target occurrence each value gets a field; with .1 they share one.
        {"norm_new_fields.tab", {"245 10 $aX $aY $aZ"}, "245/10=$aX\n245/10=$aY\n245/10=$aZ\n"},
        {"norm_one_field.tab", {"245 10 $aX $aY $aZ"}, "245/10=$aX$aY$aZ\n"},
        // An empty target: the subfield's value becomes the data of a field of its own tag.
        {"norm_own_tag.tab", {"245 10 $aX $bY"}, "245/10=X\n"},
        {"cat.tab", {"500 __ $aFirst", "500 __ $aSecond"}, "500=$aFirst;Second\n"},
        {"update.tab", {"245 10 $aX $bY"}, "245/10=$aY\n"},
        {"prefix_suffix.tab", {"245 10 $aX $bY"}, "500=$aSee:X\n501=$aY (note)\n"},
        {"delete.tab", {"500 __ $aGone", "650 _0 $aKept"}, "650/ 0=$aKept\n"},
        {"all_subfields.tab", {"245 10 $aX $bY $cZ"}, "246=$aX/Y/Z\n"},
        {"arrange_cba.tab", {"245 10 $aX $bY $cZ"}, "246=$aZ Y X\n"},
        {"arrange_cba_semicolon.tab", {"245 10 $aX $bY $cZ"}, "246=$aZ;Y;X\n"},
        {"arrange_quoted.tab", {"245 10 $aX $bY $cZ"}, "246=$aZ; Y; X\n"},
        {"arrange_unquoted.tab", {"245 10 $aX $bY $cZ"}, "246=$aZ;Y;X\n"},
        // cnv_copy for a subfield entry copies the whole field once per call.
        {"copy_subfield.tab", {"245 10 $aX $aX2 $bY"}, "245/10=$aX$aX2$bY\n245/10=$aX$aX2$bY\n"},
        {"gndlink.tab", {"100 1_ $0123-4 $aName"}, "100/1=$0(DE-588)\"123-4\"\n"},
    });
}

TEST_F(ConversionRoutines, Substrings) {
    const std::vector<std::string> value = {"245 10 $aABCDEFGHIJ"};
    check({
        {"substr_3_5.tab", value, "246=$aDEFGH\n"},
        {"substr_20_5.tab", value, "246=$aABCDE\n"},
        {"substr_8.tab", value, "246=$aIJ\n"},
        // A negative start counts as 0.
        {"substr_negative.tab", value, "246=$aABC\n"},
    });
}

TEST_F(ConversionRoutines, IncrementingTags) {
    check({
        {"increm.tab", {"700 1_ $aA", "700 1_ $aB", "700 1_ $aC"}, "700=$aA\n701=$aB\n702=$aC\n"},
        // A step that is no positive number, or a tag past 999: nothing more is stored.
        {"increm_zero.tab", {"700 1_ $aA", "700 1_ $aB"}, "700=$aA\n"},
        {"increm_word.tab", {"700 1_ $aA", "700 1_ $aB"}, "700=$aA\n"},
        {"increm_past_999.tab", {"998 __ $aA", "998 __ $aB", "998 __ $aC"}, "998=$aA\n999=$aB\n"},
    });
    EXPECT_NE(log_.find("cnv_increm 998: no free tag up to 999"), std::string::npos) << log_;
    build(&source_, {"700 1_ $aA", "700 1_ $aB"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(CNV_ARecord(&target_, &source_, table("increm_zero.tab").c_str()), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("step \"0\" is not a positive number"), std::string::npos) << out;
}

TEST_F(ConversionRoutines, CodesAndConditions) {
    check({
        {"tabkey.tab", {"995 __ $s02"}, "995=$tON_LOAN\n"},
        {"tabkey.tab", {"995 __ $s0"}, "995=$tON_SHELF\n"},
        // A value that is no code of the table format stores nothing.
        {"tabkey.tab", {"995 __ $s77"}, ""},
        {"cond_tag.tab", {"020 __ $a9780000000002", "500 __ $aNote"}, "590=$aNote\n"},
        {"cond_tag.tab", {"500 __ $aNote"}, ""},
        {"cond_notag.tab", {"020 __ $a9780000000002", "500 __ $aNote"}, ""},
        {"cond_notag.tab", {"500 __ $aNote"}, "590=$aNote\n"},
        // The second author goes to occurrence 1 when the first is there already.
        {"shift_auth.tab", {"100 1_ $aMain", "700 1_ $aAdded"}, "700/1=$aMain$aAdded\n"},
        {"shift_auth.tab", {"700 1_ $aAdded"}, "700/1=$aAdded\n"},
    });
}

TEST_F(ConversionRoutines, EditingByFormatsAndLinks) {
    check({
        {"edit_linked.tab", {"773 0_ $w1"}, "773=$tHost title\n"},
        {"edit_linked.tab", {"773 0_ $w0"}, ""},
        {"edit_no_file.tab", {"773 0_ $w1"}, "", -152},
        {"edit_no_record.tab", {"773 0_ $w99"}, "", -457},
        {"edit_no_format.tab", {"245 10 $aX"}, "", -455},
    });
    build(&source_, {"245 10 $aDisplayed title"});
    ASSERT_EQ(CNV_ARecord(&target_, &source_, table("edit_display.tab").c_str()), 0);
    char text[200];
    ASSERT_EQ(RCS_Get(&target_, "500$a", text, 199), 0);
    EXPECT_NE(std::string(text).find("Displayed title"), std::string::npos) << text;
}

TEST(ConversionWork, BufferHoldsAtMost20000Bytes) {
    CNV_WorkReset();
    std::string big(CNV_WORK_SIZE - 1, 'x');
    EXPECT_EQ(CNV_WorkAppend(big.data(), static_cast<uint32_t>(big.size())), 0);
    EXPECT_EQ(CNV_WorkAppend("yz", 2), CNV_E_MEMORY);
    EXPECT_EQ(CNV_Work()->length, CNV_WORK_SIZE - 1);
    EXPECT_EQ(CNV_WorkAppend("y", 1), 0);
    EXPECT_EQ(CNV_Work()->size, CNV_WORK_SIZE);
    CNV_WorkReset();
    EXPECT_EQ(CNV_Work()->length, 0u);
}

} // namespace
