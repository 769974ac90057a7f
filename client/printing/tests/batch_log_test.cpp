// The local batch log: runs of job numbers grouped into jobs (a number seen again after another
// job is a second job), the line lengths that give a name, a detail text or nothing, a long
// line read in pieces; the target list and the log size the page reads from its settings.
#include "client/printing/batch_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"

namespace {

std::string Pad(const std::string &s, size_t n) { return (s + std::string(n, ' ')).substr(0, n); }

// A condensed log line: timestamp, job number, target, name, then the text from column 64.
std::string LogLine(const std::string &stamp, const std::string &job, const std::string &target,
                    const std::string &name, const std::string &text) {
    return Pad(stamp, 15) + Pad(job, 6) + " " + Pad(target, 10) + " " + Pad(name, 30) + " " + text;
}

TEST(LocalBatchLog, RunsOfOneJobNumberAreOneJobAndARepeatedNumberStartsAnother) {
    PrintRoots roots;
    LocalBatchLog log("L-BIB");
    WriteText(log.Path(),
              LogLine("202601020304", "000007", "", " REINDEX", "start") + "\n" +
              LogLine("202601020305", "000007", "", " REINDEX", "Records: 12") + "\n" +
              LogLine("202601020306", "000008", "LASER", " NOTICES", "start") + "\n" +
              LogLine("202601020307", "000007", "", " REINDEX", "end") + "\n");
    ASSERT_EQ(log.Load(), 0);
    ASSERT_EQ(log.Jobs().size(), 3u);
    EXPECT_EQ(log.Jobs()[0].number, "000007");
    EXPECT_EQ(log.Jobs()[0].name, " REINDEX");
    EXPECT_EQ(log.Jobs()[0].target, "");
    EXPECT_EQ(log.Jobs()[0].details,
              (std::vector<std::string>{"202601020304start", "202601020305Records: 12"}));
    EXPECT_EQ(log.Jobs()[1].target, "LASER");
    EXPECT_EQ(log.Jobs()[2].number, "000007");
    EXPECT_EQ(log.Jobs()[2].details, std::vector<std::string>{"202601020307end"});
}

TEST(LocalBatchLog, AFilterShowsTheJobsOfItsTargetInFileOrder) {
    PrintRoots roots;
    LocalBatchLog log("L-BIB");
    WriteText(log.Path(), LogLine("202601020301", "000001", "LASER", " A", "start") + "\n" +
                              LogLine("202601020302", "000002", "", " B", "start") + "\n" +
                              LogLine("202601020303", "000003", "LASER", " C", "start") + "\n" +
                              LogLine("202601020304", "000004", "DESK", " D", "start") + "\n");
    ASSERT_EQ(log.Load(), 0);
    std::vector<std::string> targets = {"DESK", "LASER", ""};
    auto names = [&](int filter) {
        std::vector<std::string> out;
        for (const BatchLogJob *job : log.Shown(targets, filter)) out.push_back(job->name);
        return out;
    };
    EXPECT_EQ(names(0), (std::vector<std::string>{" A", " B", " C", " D"}));
    EXPECT_EQ(names(1), std::vector<std::string>{" D"});
    // The second shown line of LASER is the third job of the file.
    EXPECT_EQ(names(2), (std::vector<std::string>{" A", " C"}));
    EXPECT_EQ(names(3), std::vector<std::string>{" B"});
}

TEST(LocalBatchLog, LineLengthsDecideNameAndText) {
    PrintRoots roots;
    std::string full = LogLine("202601020304", "000011", "T1", " JOB", "x");  // 65 characters
    ASSERT_EQ(full.size(), 65u);
    struct Case {
        size_t length;
        bool job;          // the line is taken at all
        bool named;        // it gives the job its name
        std::string detail;
    } cases[] = {
        {20, false, false, ""},
        {21, true, false, "202601020304"},
        {62, true, false, "202601020304"},
        {63, true, true, "202601020304"},
        {64, true, true, "202601020304"},
        {65, true, true, "202601020304x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        LocalBatchLog log("L-BIB");
        WriteText(log.Path(), full.substr(0, c.length) + "\n");
        ASSERT_EQ(log.Load(), 0);
        ASSERT_EQ(log.Jobs().size(), c.job ? 1u : 0u);
        if (!c.job) continue;
        EXPECT_EQ(log.Jobs()[0].name, c.named ? " JOB" : "");
        EXPECT_EQ(log.Jobs()[0].target, c.named ? "T1" : "");
        EXPECT_EQ(log.Jobs()[0].details, std::vector<std::string>{c.detail});
    }
}

TEST(LocalBatchLog, ALongLineIsReadInPiecesAndAMissingFileFails) {
    PrintRoots roots;
    LocalBatchLog log("L-BIB");
    // 300 characters: 263 in the first piece, the other 37 a line of their own, whose columns
    // 15-20 are no number of the job before: a job of its own without name.
    std::string line = LogLine("202601020304", "000012", "", " LONG", std::string(300 - 64, 'a'));
    ASSERT_EQ(line.size(), 300u);
    WriteText(log.Path(), line + "\n");
    ASSERT_EQ(log.Load(), 0);
    ASSERT_EQ(log.Jobs().size(), 2u);
    EXPECT_EQ(log.Jobs()[0].details,
              std::vector<std::string>{"202601020304" + std::string(263 - 64, 'a')});
    EXPECT_EQ(log.Jobs()[1].name, "");
    EXPECT_EQ(log.Jobs()[1].details, std::vector<std::string>{std::string(12, 'a')});

    LocalBatchLog other("L-NONE");
    EXPECT_EQ(other.Load(), -1);
    EXPECT_TRUE(other.Jobs().empty());
}

TEST(BatchLogSettings, MaxBatchLogSizeOutsideItsRangeIs30000) {
    PrintRoots roots;
    EXPECT_EQ(ReadMaxBatchLogSize(), 30000);
    for (auto [text, size] : std::vector<std::pair<const char *, long>>{
             {"0", 30000}, {"-5", 30000}, {"200001", 30000}, {"200000", 200000}, {"1", 1}}) {
        ASSERT_EQ(WriteProgramSetting("JobMgrBatchLog", "MaxBatchLogSize", text), 1);
        EXPECT_EQ(ReadMaxBatchLogSize(), size) << text;
    }
}

TEST(BatchLogSettings, KnownTargetsAreCollapsedCutAndAtMostThirty) {
    PrintRoots roots;
    EXPECT_EQ(ReadKnownTargets(), std::vector<std::string>{""});
    ASSERT_EQ(WriteCommonSetting("General", "Targets", ""), 1);
    EXPECT_EQ(ReadKnownTargets(), std::vector<std::string>{""});
    ASSERT_EQ(WriteCommonSetting("General", "Targets", " LASER  1 ,A_VERY_LONG_NAME,X"), 1);
    EXPECT_EQ(ReadKnownTargets(), (std::vector<std::string>{"LASER 1", "A_VERY_LON", "X"}));
    std::string many;
    for (int i = 1; i <= 31; ++i) many += (i > 1 ? "," : "") + ("T" + std::to_string(i));
    ASSERT_EQ(WriteCommonSetting("General", "Targets", many.c_str()), 1);
    std::vector<std::string> targets = ReadKnownTargets();
    ASSERT_EQ(targets.size(), 30u);
    EXPECT_EQ(targets.back(), "T30");
}

} // namespace
