// File, date and parameter built-ins, in a temporary directory: slots, listings, whole-file
// operations, the server configuration, splitting, and datadd compared with date -d.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/script/ziz/tests/ziz_support.h"
#include "server/script/ziz/ziz.h"

namespace {

using ziztest::reported;
using ziztest::capture;

namespace fs = std::filesystem;

// Returns the whole content with its newlines; a file that cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test works in its own new directory with the file built-ins installed through the
// psiextension hook.
class ZizFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it must be a modifiable array and not
        // a string literal.
        char tmpl[] = "/tmp/kv_zizf_XXXXXX";
        dir_ = mkdtemp(tmpl);
        // The hook is global; the earlier value is kept so that TearDown can put it back for other
        // tests.
        previous_ = psiextension;
        psiextension = inst_fioext;
    }
    void TearDown() override {
        psiextension = previous_;
        fs::remove_all(dir_);
    }
    // The script with every "@" replaced by the temporary directory.
    ziztest::Result run(std::string script) {
        // The search resumes where the path was just inserted, so it comes to an end only because
        // the directory name contains no "@".
        for (size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at))
            script.replace(at, 1, dir_);
        return ziztest::run(script);
    }
    std::string dir_;
    ZizHook previous_ = nullptr;
};

// Slots are numbered 0 to 9, and an eleventh fopen fails with 102. Calls on a free or impossible
// slot raise no error: fgets gives an empty string, feof and ferror give 1, and fok gives 0.
TEST_F(ZizFiles, Slots) {
    // The last line has no newline on purpose: fgets must still return "two", and only the call
    // after it meets the end, giving an empty string and turning feof to 1 and fok to 0.
    std::ofstream(dir_ + "/in.txt") << "one\ntwo";
    struct Case {
        const char *name;
        std::string script;
        std::string out;
        int error;
    } cases[] = {
        {"ten slots, then none",
         "i = 0\nwhile (i < 10) { s[i] = fopen(\"@/in.txt\", IN) i = i + 1 }\nprintl(s)\n"
         "fopen(\"@/in.txt\", IN)\n",
         "0123456789\n", 102},
        {"UPD is refused", "fopen(\"@/in.txt\", UPD)\n", "", 135},
        {"missing file", "fopen(\"@/none.txt\", IN)\n", "", 102},
        {"name longer than 101 characters", "fopen(\"@/" + std::string(120, 'n') + "\", OUT)\n",
         "", 102},
        {"lines, then the end",
         "f = fopen(\"@/in.txt\", IN)\nfgets(f)\nfok(f)\nfgets(f)\nfgets(f)\nfeof(f)\nfok(f)\n",
         "\t\"one\"\n\t1\n\t\"two\"\n\t\"\"\n\t1\n\t0\n", 0},
        {"free and bad slots", "fgets(3)\nfeof(3)\nferror(12)\nfok(-1)\nfclose(3)\nfclose(99)\n",
         "\t\"\"\n\t1\n\t1\n\t0\n", 0},
        {"fexist", "fexist(\"@/in.txt\")\nfexist(\"@/none.txt\")\n", "\t1\n\t0\n", 0},
        {"fprint without arguments", "fprint()\n", "", 130},
        {"fprintln without arguments", "fprintln()\n", "", 130},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ziztest::Result r = run(c.script);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(reported(r.err), c.error) << r.err;
    }
}

TEST_F(ZizFiles, OutputToASlotStaysOpenAcrossItemsUntilCleared) {
    // The last argument names the slot. In fprint("dropped", 7) slot 7 is not open, so the text
    // vanishes without an error. fprintln(f) has nothing but the slot and writes just a newline,
    // the one that ends the expected content.
    ziztest::Result r = run("f = fopen(\"@/out.txt\", OUT)\nfprint(\"a\", \"b\", f)\n"
                            "fprintln(1, 2, f)\nfprintf(\"<%05.1f>\", 3.14159, f)\n"
                            "fprint(\"dropped\", 7)\nfprintln(f)\n");
    EXPECT_EQ(r.err, "");
    // The script never calls fclose, so the full content found here shows that the end of a run
    // writes out and closes its slots.
    EXPECT_EQ(slurp(dir_ + "/out.txt"), "ab12\n<003.1>\n");
    // EXT continues an existing file, where OUT had started it.
    run("g = fopen(\"@/out.txt\", EXT)\nfprint(\"more\", g)\n");
    EXPECT_EQ(slurp(dir_ + "/out.txt"), "ab12\n<003.1>\nmore");
}

TEST_F(ZizFiles, WholeFilesAndDirectories) {
    std::ofstream(dir_ + "/a.txt") << "content";
    struct Case {
        const char *name;
        std::string script;
        std::string out;
        int error;
    } cases[] = {
        {"copy", "fcopy(\"@/a.txt\", \"@/b.txt\")\nfexist(\"@/b.txt\")\n", "\t1\n", 0},
        {"copy of a missing file", "fcopy(\"@/none\", \"@/c.txt\")\n", "", 102},
        {"copy into a missing directory", "fcopy(\"@/a.txt\", \"@/no/c.txt\")\n", "", 102},
        {"rename", "rename(\"@/b.txt\", \"@/d.txt\")\nfexist(\"@/b.txt\")\nfexist(\"@/d.txt\")\n",
         "\t0\n\t1\n", 0},
        {"rename of a missing file", "rename(\"@/none\", \"@/e.txt\")\n", "", 102},
        {"delete", "fdelete(\"@/d.txt\")\nfexist(\"@/d.txt\")\n", "\t0\n", 0},
        {"delete of a missing file", "fdelete(\"@/d.txt\")\n", "", 136},
        {"mkdir", "mkdir(\"@/sub\")\nfexist(\"@/sub\")\n", "\t1\n", 0},
        {"mkdir of an existing directory", "mkdir(\"@/sub\")\n", "", 139},
        {"dir of a missing directory", "dir(\"@/none\")\n", "", 102},
        {"dir of an empty directory", "d = dir(\"@/sub\")\ndim(d)\n", "\t0\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ziztest::Result r = run(c.script);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(reported(r.err), c.error) << r.err;
    }
    // The copy must leave its source as it was.
    EXPECT_EQ(slurp(dir_ + "/a.txt"), "content");
}

TEST_F(ZizFiles, DirectoryListingStopsAt500) {
    fs::create_directory(dir_ + "/many");
    // One file more than the limit, each of two bytes, so that the size column is known.
    for (int i = 0; i < 501; ++i) std::ofstream(dir_ + "/many/f" + std::to_string(i)) << "xy";
    std::ofstream(dir_ + "/one") << "12345";
    // The array has 501 elements: the entries 0 to 499 and "..." at index 500 as a sign that the
    // listing was cut.
    ziztest::Result r = run("d = dir(\"@/many\")\ndim(d)\nd[500]\nprint(d)\n");
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "\t501");
    std::getline(lines, line);
    EXPECT_EQ(line, "\t\"...\"");
    // 500 of the 501 files, each once; sorted, since the directory's order is not fixed.
    std::vector<std::string> names;
    // An entry is twelve digits, the size padded to nine digits and the name, separated by single
    // spaces.
    const std::regex entry("[0-9]{12} 000000002 (f[0-9]+)");
    std::smatch m;
    while (std::getline(lines, line) && line != "...") {
        ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
        names.push_back(m[1]);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.size(), 500u);
    // After the sort equal names would be neighbours, so unique returns the old end only if there
    // are none.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    // The directory holds the file "one" and the subdirectory "many"; only the file with its five
    // bytes is listed.
    r = run("print(dir(\"@\"))\n");
    EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9]{12} 000000005 one\n"))) << r.out;
}

// A separator ends a piece, so "a,b,," would keep an empty third piece but "a,b," has only two. An
// empty separator leaves the text whole. With splitregex element 0 is the entire match and the
// groups follow; the list stops at the first group that took no part, so "(a)(x)?(b)" on "ab"
// gives "ab" and "a" and leaves out the b.
TEST_F(ZizFiles, Splitting) {
    struct Case {
        const char *name;
        std::string script;
        std::string out;
        int error;
    } cases[] = {
        {"empty piece between separators", "s = splitline(\"a,b,,c\", \",\")\ndim(s)\ns\n",
         "\t4\n\t0:\t\"a\"\n\t1:\t\"b\"\n\t2:\t\"\"\n\t3:\t\"c\"\n", 0},
        {"no piece after a last separator", "d = splitline(\"a,b,\", \",\")\ndim(d)\n", "\t2\n", 0},
        {"separator of two characters", "print(splitline(\"a--b\", \"--\"))\n", "a\nb\n", 0},
        {"empty text", "d = splitline(\"\", \",\")\ndim(d)\n", "\t0\n", 0},
        {"empty separator", "d = splitline(\"abc\", \"\")\ndim(d)\n", "\t1\n", 0},
        {"regular expression groups", "splitregex(\"abc123\", \"([a-z]+)([0-9]+)\")\n",
         "\t0:\t\"abc123\"\n\t1:\t\"abc\"\n\t2:\t\"123\"\n", 0},
        {"group that takes no part", "d = splitregex(\"ab\", \"(a)(x)?(b)\")\ndim(d)\n", "\t2\n", 0},
        {"no match", "d = splitregex(\"abc\", \"[0-9]\")\ndim(d)\n", "\t0\n", 0},
        {"pattern that does not compile", "splitregex(\"abc\", \"(\")\n", "", 140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ziztest::Result r = run(c.script);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(reported(r.err), c.error) << r.err;
    }
}

// The dates sit on month, year and leap day borders: one day after 20000228 is 20000229, but after
// 19000228 it is 19000301, since 1900 is no leap year.
TEST_F(ZizFiles, DataddAgreesWithDate) {
    struct Case {
        const char *date;
        int days;
    } cases[] = {
        {"20240228", 1},   {"20240301", -1}, {"20230228", 1},   {"20230301", -1},
        {"20231231", 1},   {"20240101", -1}, {"20000228", 1},   {"19000228", 1},
        {"20241231", 366}, {"20240115", -400}, {"19991231", 10000}, {"20240229", 365},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        // With -u the calculation is free of daylight saving changes, which could otherwise shift
        // the day.
        std::string expected = capture({"/bin/date", "-u", "-d",
                                        std::string(c.date) + " " + std::to_string(c.days) +
                                            " days",
                                        "+%Y%m%d"});
        ziztest::Result r = run("print(datadd(\"" + std::string(c.date) + "\", " +
                                std::to_string(c.days) + "))\n");
        // print adds no newline for a single string, whereas the output of date ends with one.
        EXPECT_EQ(r.out + "\n", expected);
    }
    // A day that does not exist and a text that is no full date both give an empty string, not an
    // error.
    EXPECT_EQ(run("datadd(\"20230229\", 1)\ndatadd(\"2024\", 1)\n").out, "\t\"\"\n\t\"\"\n");
}

time_t fixedClock() { return 1709208000; } // 2024-02-29 12:00:00 UTC

TEST_F(ZizFiles, DateAndClock) {
    // The clock is replaced so that the expected text and the script see the same second.
    DAT_SetClock(fixedClock);
    time_t now = fixedClock();
    struct tm tm;
    // The expected text is built in local time, as the script's date() is, so the test does not
    // depend on the time zone of the machine.
    localtime_r(&now, &tm);
    char expected[64];
    std::strftime(expected, sizeof expected, "\t\"%d.%m.%Y %H:%M:%S\"\n\t\"%Y%m%d\"\n", &tm);
    ziztest::Result r = run("date()\ndate(\"ignored\", \"YYYYMMDD\")\nclock()\n");
    DAT_SetClock(nullptr);
    // 1709208000 has ten digits and numbers show eight, hence the exponent form; no digit is lost
    // because the last three are zeros.
    EXPECT_EQ(r.out, std::string(expected) + "\t1.709208e+09\n");
    // By now the real clock is back, so only a lower bound can be tested.
    EXPECT_EQ(run("clock() > 1700000000\n").out, "\t1\n");
}

// readparm takes the section first and then the key, writeparm the key first, then the section and
// the value. writeparm prints a line of its own before its result 0. Names are found regardless of
// case, and a missing key reads as an empty string.
TEST_F(ZizFiles, ParametersOfTheServerConfiguration) {
    fs::create_directory(dir_ + "/etc");
    fs::create_directory(dir_ + "/run");
    std::ofstream(dir_ + "/etc/korvella.cfg") << "(Files)\nJobLog = ../run/job.log\n";
    fs::path cwd = fs::current_path();
    // The configuration is opened by a relative path, so the working directory must be run; the
    // old one is put back after the script.
    fs::current_path(dir_ + "/run");
    int set = PAR_ReadFile("../etc/korvella.cfg", 0);
    ASSERT_GT(set, 0);
    int saved = COMM.config_set;
    // The script's parameter calls work on the set named in this global, which is restored before
    // the set is freed.
    COMM.config_set = set;
    ziztest::Result r = ziztest::run(
        "readparm(\"Files\", \"JobLog\")\nwriteparm(\"Key\", \"New\", \"v1\")\n"
        "readparm(\"New\", \"Key\")\nwriteparm(\"JobLog\", \"Files\", \"../run/other.log\")\n"
        "readparm(\"files\", \"joblog\")\nreadparm(\"New\", \"Missing\")\n");
    COMM.config_set = saved;
    PAR_FreeMem(set);
    fs::current_path(cwd);
    EXPECT_EQ(r.out,
              "\t\"../run/job.log\"\nwriteparm (New) Key = v1\n\t0\n\t\"v1\"\n"
              "writeparm (Files) JobLog = ../run/other.log\n\t0\n\t\"../run/other.log\"\n\t\"\"\n");
    // Reading the file again into a new set shows that the changes reached the disk and not just
    // the set in memory.
    int back = PAR_ReadFile((dir_ + "/etc/korvella.cfg").c_str(), 0);
    ASSERT_GT(back, 0);
    EXPECT_STREQ(PAR_GetString(back, "New", "Key"), "v1");
    EXPECT_STREQ(PAR_GetString(back, "Files", "JobLog"), "../run/other.log");
    PAR_FreeMem(back);
    // Nothing but the configuration is left in its directory.
    int files = 0;
    for (const auto &e : fs::directory_iterator(dir_ + "/etc")) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

} // namespace
