// The job manager's print-file lists: the local folder with its skipped entries, listing
// lines and sorts; the server list over recorded C1201 replies (folders, "..", paging, a
// failed page); the local-name rules and the rename that never replaces.
#include "client/printing/job_file_lists.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"

namespace {

namespace fs = std::filesystem;

// Gives exactly n characters: a short text is filled with blanks and a long one is cut.
std::string Pad(const std::string &s, size_t n) { return (s + std::string(n, ' ')).substr(0, n); }

// Fills with zeros on the left but never cuts: Digits(42, 4) is "0042", while Digits(12345, 4)
// stays five characters long and would shift the fields behind it.
std::string Digits(long v, size_t n) {
    std::string s = std::to_string(v);
    return std::string(n > s.size() ? n - s.size() : 0, '0') + s;
}

// ---- A server call answering recorded C1201 replies ----

std::deque<std::string> replies;
// Start points of the calls in order, which show how the list pages through the listing.
std::vector<int> starts;

// Takes the place of the server call and answers with the next queued reply. The request and the
// reply share one buffer, so the start point has to be read before the reply is copied over it.
// With no reply left it returns -5, which the tests use as a failed call; the start point of that
// call is recorded too.
int RecordedCall(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    // The start point sits after the header, the print directory and the more flag.
    starts.push_back(std::stoi(std::string(buffer + 2255 + 101, 4)));
    if (replies.empty()) return -5;
    std::string reply = replies.front();
    replies.pop_front();
    // A reply larger than the caller's buffer is cut to its size, so the copy cannot run past the
    // end.
    length = std::min<int32_t>(static_cast<int32_t>(reply.size()), size);
    std::memcpy(buffer, reply.data(), static_cast<size_t>(length));
    return 1;
}

// A reply page: rows whose four-digit length counts the text alone, as Server writes them.
std::string Page(const std::vector<std::string> &rows, bool more, int error = 0) {
    // The fields add up to 10 + 10 + 5 + 3 + 20 + 2 + 4 + 1 + 200 + 2000 = 2255 characters, the
    // header length that RecordedCall skips. A change of one width here has to be made there as
    // well.
    std::string header = Pad("C1201", 10) + Pad("", 10) + Pad("L-BIB", 5) + "ENG" + Pad("", 20) +
                         Digits(error, 2) + Digits(error ? 1234 : 0, 4) + " " + Pad("", 200) +
                         Pad("", 2000);
    std::string lines;
    for (const std::string &r : rows) lines += Digits(static_cast<long>(r.size()), 4) + r;
    return header + Pad("/srv/print", 100) + (more ? "Y" : "N") + "0000" +
           Digits(static_cast<long>(rows.size()), 4) + lines;
}

// Builds a listing row with the size right-aligned in nine columns: size 42 is written as seven
// blanks and "42". The size may have nine digits at most, since the fill width is an unsigned
// difference.
std::string Row(char type, const std::string &stamp, long size, const std::string &name) {
    return std::string(1, type) + stamp + Pad("", 9 - std::to_string(size).size()) +
           std::to_string(size) + name;
}

// Writes a file and sets its times to a local date. tm_year counts from 1900 and tm_mon from 0, so
// December 2018 becomes 118 and 11. With tm_isdst at -1 mktime itself finds out whether summer
// time applies, which keeps the hour as given.
void Touch(const std::string &path, const std::string &text, int y, int mo, int d, int h, int mi) {
    WriteText(path, text);
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_isdst = -1;
    timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> LocalNames() {
    std::vector<std::string> names;
    for (const JobFileEntry &e : LocalPrintFileList::Instance()->Entries()) names.push_back(e.name);
    return names;
}

std::vector<std::string> RemoteNames() {
    std::vector<std::string> names;
    for (const RemoteFileEntry &e : RemotePrintFileList::Instance()->Entries()) names.push_back(e.name);
    return names;
}

// The replies, the start points and the list singletons outlive a single test, so they are reset
// around each one.
class JobFileLists : public ::testing::Test {
protected:
    void SetUp() override {
        replies.clear();
        starts.clear();
        SetRequestServerCall(RecordedCall);
    }
    void TearDown() override {
        // Takes the recorded call out and deletes the singletons, so that the next test gets new,
        // empty lists.
        SetRequestServerCall(nullptr);
        RequestRegistry::DeleteAll();
    }
    PrintRoots roots;
};

TEST_F(JobFileLists, LocalFolderListsFilesWithTheirLinesAndSkipsFoldersAndTempFiles) {
    std::string folder = roots.Data("files/l-bib/print");
    fs::create_directories(folder + "/sub");
    // The sizes 420, 2 and 4 and the dates are chosen so that name, date and size each give a
    // different order. Of the two names with a tilde only the one ending in .~82 is skipped.
    Touch(folder + "/alpha.prt", std::string(420, 'x'), 2018, 12, 20, 9, 5);
    Touch(folder + "/Beta.prt", "bb", 2019, 1, 2, 23, 59);
    Touch(folder + "/work.~82", "skipped", 2019, 1, 1, 0, 0);
    Touch(folder + "/keep.~83", "kept", 2017, 6, 1, 12, 0);

    LocalPrintFileList *list = LocalPrintFileList::Instance();
    list->Load("L-BIB");
    EXPECT_EQ(list->Library(), "L-BIB");
    // A directory is read in no fixed order, so the list is sorted before names and positions are
    // compared.
    list->Sort(JOB_SORT_NAME_UP);
    EXPECT_EQ(LocalNames(), (std::vector<std::string>{"alpha.prt", "Beta.prt", "keep.~83"}));
    const JobFileEntry &alpha = list->Entries()[0];
    // Twelve digits of date and time, nine of size, then the name: 20 December 2018, 09:05 and 420
    // bytes. Read as a number the time loses its leading zero and is 905.
    EXPECT_EQ(alpha.line, "201812200905000000420alpha.prt");
    EXPECT_EQ(alpha.date, 20181220);
    EXPECT_EQ(alpha.time, 905);
    EXPECT_EQ(alpha.size, 420);
    std::string name;
    long date = 0, time = 0, size = 0;
    LocalPrintFileList::ParseLine(alpha.line, &name, &date, &time, &size);
    EXPECT_EQ(name, "alpha.prt");
    EXPECT_EQ(date, 20181220);
    EXPECT_EQ(time, 905);
    EXPECT_EQ(size, 420);
    // Each output pointer may be null when the caller does not need that part.
    LocalPrintFileList::ParseLine(alpha.line, nullptr, nullptr, nullptr, nullptr);

    // The order of the rows matters, as each sort starts from the result of the one before: the
    // unknown kind 6 must leave the size order just above it. By name, alpha comes before Beta, so
    // case is ignored; by plain character codes "B" would come first.
    struct {
        int kind;
        std::vector<std::string> names;
    } sorts[] = {
        {JOB_SORT_NAME_DOWN, {"keep.~83", "Beta.prt", "alpha.prt"}},
        {JOB_SORT_DATE_UP, {"keep.~83", "alpha.prt", "Beta.prt"}},
        {JOB_SORT_DATE_DOWN, {"Beta.prt", "alpha.prt", "keep.~83"}},
        {JOB_SORT_SIZE_UP, {"Beta.prt", "keep.~83", "alpha.prt"}},
        {JOB_SORT_SIZE_DOWN, {"alpha.prt", "keep.~83", "Beta.prt"}},
        {6, {"alpha.prt", "keep.~83", "Beta.prt"}},  // an unknown kind keeps the order
        {JOB_SORT_NAME_UP, {"alpha.prt", "Beta.prt", "keep.~83"}},
    };
    for (const auto &s : sorts) {
        list->Sort(s.kind);
        EXPECT_EQ(LocalNames(), s.names) << "kind " << s.kind;
    }

    // A missing folder is made and lists nothing; a code that is no path part lists nothing.
    list->Load("L-NEW");
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(fs::is_directory(roots.Data("files/l-new/print")));
    // The code would lead out of the data folder, so no folder is set at all.
    list->Load("../x");
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->Folder().empty());
}

TEST_F(JobFileLists, SizesOfTenDigitsKeepTheLineWidthAndTheStoredNumber) {
    std::string folder = roots.Data("files/l-bib/print");
    fs::create_directories(folder);
    int fd = open((folder + "/huge.prt").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extending the file sets its length without writing the bytes, so the test needs almost no
    // disk space.
    ASSERT_EQ(ftruncate(fd, 12345678901LL), 0);  // sparse
    close(fd);
    LocalPrintFileList *list = LocalPrintFileList::Instance();
    list->Load("L-BIB");
    ASSERT_EQ(list->Count(), 1);
    // After the twelve characters of the stamp the size is capped at 999999999. Eleven digits
    // would push the name two columns to the right, and ParseLine, which goes by columns, would
    // read it wrongly. The full number is kept in the size field of the entry.
    EXPECT_EQ(list->Entries()[0].line.substr(12), "999999999huge.prt");
    EXPECT_EQ(list->Entries()[0].size, 12345678901LL);
    std::string name;
    LocalPrintFileList::ParseLine(list->Entries()[0].line, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(name, "huge.prt");
}

TEST_F(JobFileLists, ServerListShowsFoldersWithASlashAndSortsByShownName) {
    // The replies are in no sorted order, and the first check of the names shows that Load keeps
    // the order received.
    replies = {Page({Row('F', "201901020304", 42, "b.prt"), Row('D', "201801010000", 3, "old"),
                     Row('D', "201701010000", 0, ".."), Row('F', "201901020305", 7, "A.prt")},
                    false)};
    RequestResult out;
    RemotePrintFileList *list = RemotePrintFileList::Instance();
    list->Load(out, "L-BIB");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(list->Calls(), 1);
    EXPECT_EQ(list->PrintDirectory(), "/srv/print");
    EXPECT_EQ(list->Library(), "L-BIB");
    // A folder gets a slash in its shown name, but ".." does not.
    EXPECT_EQ(RemoteNames(), (std::vector<std::string>{"b.prt", "old/", "..", "A.prt"}));
    const RemoteFileEntry &old = list->Entries()[1];
    EXPECT_EQ(old.type, 'D');
    // The slash belongs to the shown name only; the line stays as the server sent it, so ParseLine
    // below gives "old".
    EXPECT_EQ(old.line, Row('D', "201801010000", 3, "old"));
    std::string name;
    char type = 0;
    long date = 0, time = 0, size = -1;
    RemotePrintFileList::ParseLine(old.line, &name, &type, &date, &time, &size);
    EXPECT_EQ(name, "old");
    EXPECT_EQ(type, 'D');
    EXPECT_EQ(date, 20180101);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(size, 3);
    RemotePrintFileList::ParseLine(list->Entries()[0].line, &name, &type, &date, &time, &size);
    EXPECT_EQ(name, "b.prt");
    EXPECT_EQ(type, 'F');
    EXPECT_EQ(date, 20190102);
    EXPECT_EQ(time, 304);
    EXPECT_EQ(size, 42);

    // A.prt and b.prt have the same day and differ by one minute, 03:05 against 03:04, so the date
    // sorts must compare the time as well.
    struct {
        int kind;
        std::vector<std::string> names;
    } sorts[] = {
        {JOB_SORT_NAME_UP, {"..", "A.prt", "b.prt", "old/"}},
        {JOB_SORT_NAME_DOWN, {"old/", "b.prt", "A.prt", ".."}},
        {JOB_SORT_DATE_DOWN, {"A.prt", "b.prt", "old/", ".."}},
        {JOB_SORT_DATE_UP, {"..", "old/", "b.prt", "A.prt"}},
        {JOB_SORT_SIZE_DOWN, {"b.prt", "A.prt", "old/", ".."}},
    };
    for (const auto &s : sorts) {
        list->Sort(s.kind);
        EXPECT_EQ(RemoteNames(), s.names) << "kind " << s.kind;
    }
}

TEST_F(JobFileLists, ServerPagesFollowTheMoreFlagAndAFailedPageKeepsTheRowsSoFar) {
    RequestResult out;
    RemotePrintFileList *list = RemotePrintFileList::Instance();
    // Two pages, then a more flag over an empty page ends the listing.
    replies = {Page({Row('F', "201901010000", 1, "a"), Row('F', "201901010000", 1, "b")}, true),
               Page({Row('F', "201901010000", 1, "c")}, true), Page({}, true)};
    list->Load(out, "L-BIB");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(RemoteNames(), (std::vector<std::string>{"a", "b", "c"}));
    // Each start point is the number of rows received so far: 0, then 2, then 2 + 1 = 3. The third
    // call brings no rows and so ends the loop despite its flag.
    EXPECT_EQ(starts, (std::vector<int>{0, 2, 3}));

    // A failing second page answers its error; the first page's rows stay.
    starts.clear();
    // An error number of 12 in the header of the second page marks it as failed.
    replies = {Page({Row('F', "201901010000", 1, "a")}, true), Page({}, false, 12)};
    list->Load(out, "L-BIB");
    EXPECT_EQ(out.error_code, 12);
    EXPECT_EQ(RemoteNames(), (std::vector<std::string>{"a"}));

    // The start point has four digits: after 10,000 rows no further page is asked for, even
    // when the last one says more follow.
    starts.clear();
    replies.clear();
    // 126 pages of 80 rows are 10,080 rows, one page more than may be fetched. The 125th call
    // starts at 124 * 80 = 9920 and fills the list to 10,000; the next start point would need five
    // digits.
    for (int page = 0; page < 126; ++page) {
        std::vector<std::string> rows;
        for (int i = 0; i < 80; ++i) rows.push_back(Row('F', "201901010000", 1, "f" + std::to_string(page * 80 + i)));
        replies.push_back(Page(rows, true));
    }
    list->Load(out, "L-BIB");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_EQ(list->Count(), 10000);
    EXPECT_EQ(list->Calls(), 125);
    EXPECT_EQ(starts.back(), 9920);

    // A failing first call leaves the list empty, without library or directory.
    replies.clear();
    // The page left over from the case above has been cleared, so this call meets an empty queue
    // and gets -5.
    list->Load(out, "L-BIB");
    EXPECT_LT(out.error_code, 0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->PrintDirectory().empty());
    EXPECT_TRUE(list->Library().empty());
}

TEST_F(JobFileLists, BothListsAreDeletedWithTheRequestSingletons) {
    int before = RequestRegistry::Count();
    LocalPrintFileList *local = LocalPrintFileList::Instance();
    RemotePrintFileList *remote = RemotePrintFileList::Instance();
    EXPECT_EQ(LocalPrintFileList::Instance(), local);
    EXPECT_EQ(RemotePrintFileList::Instance(), remote);
    // Each list registers itself once, on its first Instance call; the repeated calls above add
    // nothing.
    EXPECT_EQ(RequestRegistry::Count(), before + 2);
    // This frees both lists, so local and remote must not be used from here on.
    RequestRegistry::DeleteAll();
    EXPECT_EQ(RequestRegistry::Count(), 0);
    // Asking again after the deletion makes and registers a new list, so the old pointer must not
    // have been kept by Instance.
    LocalPrintFileList::Instance();
    EXPECT_EQ(RequestRegistry::Count(), 1);
}

TEST_F(JobFileLists, LocalNamesAreOnePlainComponentOfThePrintFolder) {
    // The name with a zero byte is built with its length of 5, as the literal alone would end at
    // that byte. "a..b" is refused too, although its dots are no path step. The longest name
    // allowed has 100 characters.
    struct {
        std::string name;
        bool allowed;
    } cases[] = {
        {"report.prt", true},   {"a b.txt", true},      {"x", true},
        {"", false},            {"../x", false},        {"..", false},
        {"a..b", false},        {"sub/x", false},       {"a\\b", false},
        {".", false},           {"tab\tname", false},   {std::string("nul\0x", 5), false},
        {std::string(100, 'n'), true}, {std::string(101, 'n'), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(JobMgrLocalNameAllowed(c.name), c.allowed) << c.name;
        // The path function applies the same rule and answers a refused name with an empty path,
        // which callers have to check for.
        EXPECT_EQ(JobMgrLocalPath("L-BIB", c.name).empty(), !c.allowed) << c.name;
    }
    EXPECT_EQ(JobMgrLocalPath("L-BIB", "report.prt"),
              fs::path(roots.Data("files/l-bib/print/report.prt")).lexically_normal().string());
    // The library code is checked as well: the name "x" is allowed, but the code is not.
    EXPECT_TRUE(JobMgrLocalPath("../etc", "x").empty());
}

TEST_F(JobFileLists, RenameNeverReplacesAnExistingFile) {
    std::string folder = roots.Data("files/l-bib/print");
    fs::create_directories(folder);
    WriteText(folder + "/old.prt", "old");
    WriteText(folder + "/taken.prt", "taken");
    // The result is an errno value, or 0 on success. The refused rename must leave both files as
    // they were, and the last rename in this test needs old.prt to be still there.
    EXPECT_EQ(JobMgrRenameNoReplace(folder + "/old.prt", folder + "/taken.prt"), EEXIST);
    EXPECT_EQ(ReadText(folder + "/old.prt"), "old");
    EXPECT_EQ(ReadText(folder + "/taken.prt"), "taken");
    EXPECT_EQ(JobMgrRenameNoReplace(folder + "/gone.prt", folder + "/new.prt"), ENOENT);
    EXPECT_EQ(JobMgrRenameNoReplace(folder + "/old.prt", folder + "/new.prt"), 0);
    EXPECT_FALSE(fs::exists(folder + "/old.prt"));
    EXPECT_EQ(ReadText(folder + "/new.prt"), "old");
}

} // namespace
