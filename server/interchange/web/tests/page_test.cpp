// Page templates and the access counter file, run in the test's own process: templates are
// written into files with WWW_FilePage, and sessions are opened as a CGI run opens them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/web/cnt.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/www.h"
#include "web_support.h"

using namespace webtest;

namespace {

// Checks how templates are found and filled in, how the access counter is kept and printed, and
// how session variables behave, with each test in a scratch directory of its own. SetUp builds the
// page folders, fixes the clock and loads a configuration; load() can swap the settings in
// mid-test, and page() renders a template and returns its text. Configuration, slot contents, open
// session, clock and working directory belong to the whole process, so TearDown puts them back
// before the next test.
constexpr time_t T0 = 1767225600 + 12 * 3600; // 2026-01-01 12:00 UTC
// The same instant on each call, so the &DATE rows can expect literal text.
time_t fixedClock() { return T0; }

class Pages : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string oldCwd, eng, common, outFile;
    // Replaces the whole configuration instead of adding to it. The extra text follows the
    // (WebApp) settings, and a section may be repeated there: the later value counts, as the empty
    // Counter= in CounterFile shows.
    void load(const std::string &extra) {
        PAR_FreeCfg();
        writeFile(dir.path + "/etc/web.cfg",
                  demoConfig("(PageSet)\neng=" + eng + "\nCOMMON=" + common + "\n(WebApp)\nLog=" +
                             dir.path + "/sessions.log\nCounter=" + dir.path + "/counter.dat\n" +
                             extra));
        // A failed ASSERT returns from load() only; the calling test runs on.
        ASSERT_EQ(PAR_Config("web.cfg"), 0);
    }
    void SetUp() override {
        char buf[4096];
        // Read before the chdir below, so that TearDown can go back.
        oldCwd = getcwd(buf, sizeof buf);
        // The trailing slash is needed, because template names are appended directly, as in eng +
        // "search.htt".
        eng = dir.path + "/pages/eng/";
        common = dir.path + "/pages/common/";
        outFile = dir.path + "/page.out";
        std::filesystem::create_directories(eng);
        std::filesystem::create_directories(common);
        std::filesystem::create_directories(dir.path + "/bin");
        ASSERT_EQ(chdir((dir.path + "/bin").c_str()), 0);
        // The expected dates are UTC days. In a zone 13 hours ahead, noon UTC is already 01:00 on
        // 2 January, and &DATE plus 7 would give the 9th instead of the 8th.
        setenv("TZ", "UTC", 1);
        tzset();
        DAT_SetClock(fixedClock);
        load("");
    }
    void TearDown() override {
        LOG_Off();
        WWW_FreePages(nullptr);
        WWW_FreeContent(nullptr);
        PAR_FreeCfg();
        DAT_SetClock(nullptr);
        // dir is a member and is destroyed after TearDown, so the process has left the scratch
        // folder by then.
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    }
    // The page written into a file, without its first line "## - HTML".
    std::string page(const std::string &name, int *rc = nullptr) {
        // Without this, a call that writes no file would seem to return the text of the page
        // before it.
        std::filesystem::remove(outFile);
        int r = WWW_FilePage(name.c_str(), outFile.c_str());
        if (rc) *rc = r;
        std::string text = readFile(outFile);
        if (text.compare(0, 10, "## - HTML\n") == 0) return text.substr(10);
        // A text without the marker line gets the return code in front, for instance "<0>own", so
        // it cannot match an expected page and the code shows in the failure message.
        return "<" + std::to_string(r) + ">" + text;
    }
    // Starts a session as a first visit, with no session id in the path. HTTP_COOKIE is left
    // alone, so a test that sets it must unset it again.
    void openSession() {
        unsetenv("PATH_INFO");
        setenv("REMOTE_ADDR", "127.0.0.1", 1);
        ASSERT_EQ(LOG_In(), 0);
    }
};

// Files are removed from the most specific to the least, so that each step uncovers the next
// choice: the name with the library letter, the plain name in the language folder, then the common
// folder.
TEST_F(Pages, FileChoiceByLibraryLetterAndCommon) {
    writeFile(eng + "search_A.htt", "own\n");
    writeFile(eng + "search.htt", "language\n");
    writeFile(common + "search.htt", "common\n");
    EXPECT_EQ(page("search"), "own\n");
    std::filesystem::remove(eng + "search_A.htt");
    EXPECT_EQ(page("search"), "language\n");
    std::filesystem::remove(eng + "search.htt");
    EXPECT_EQ(page("search"), "common\n");
    int rc = 0;
    page("nowhere", &rc);
    EXPECT_EQ(rc, WWW_ERR_PAGE);
    // Only plain page names are looked up: no path can be slipped in.
    writeFile(dir.path + "/pages/secret.htt", "secret\n");
    // From pages/eng/, "../secret" leads to the file just written, so its refusal cannot come from
    // a missing file.
    for (const char *bad : {"../secret", "a/b", "x.y", "", "a b"}) {
        page(bad, &rc);
        EXPECT_EQ(rc, WWW_ERR_PAGE) << bad;
    }
}

// The trailing + asks for the "-bor" variant if the session has a non-zero A_USERID: 17 gives
// full-bor.htt, while 0 or no session gives full.htt.
TEST_F(Pages, LoggedInPatronGetsTheBorrowerPage) {
    writeFile(eng + "full.htt", "anyone\n");
    writeFile(eng + "full-bor.htt", "patron\n");
    EXPECT_EQ(page("full+"), "anyone\n");
    openSession();
    ASSERT_EQ(LOG_PutInt("A_USERID", 17), 0);
    EXPECT_EQ(page("full+"), "patron\n");
    ASSERT_EQ(LOG_PutInt("A_USERID", 0), 0);
    EXPECT_EQ(page("full+"), "anyone\n");
}

// $0100 prints slot 100, escaped unless it was added raw, and ## in a value becomes <br>.
// $$0102-S"x" becomes SELECTED only if slot 102 is exactly x, so "xy" leaves nothing; -C does the
// same with CHECKED. An unset slot prints nothing, while unknown names and short numbers such as
// $12 stay as typed.
TEST_F(Pages, Placeholders) {
    // Configured values go in as they stand: the & in URL is not escaped, unlike the session
    // values in the next test.
    load("(Replace)\nNOTE=configured\nURL=http://x/?a=1&b=2\n");
    // The day offset counts only after a bracketed format: 1 January plus 7 is 08.01.2026, and
    // minus 1 is 20251231. Without brackets "+0" stays as text, and the time prints as 00:00:00
    // although the clock says noon.
    struct Row {
        const char *line;
        int slot;
        const char *text;
        bool raw;
        const char *out;
    } rows[] = {
        {"<option value=\"x\" $$0102-S\"x\">x", 102, "x", false, "<option value=\"x\" SELECTED>x"},
        {"<option value=\"x\" $$0102-S\"x\">x", 102, "xy", false, "<option value=\"x\" >x"},
        {"<input $$0007-C\"on\">", 7, "on", false, "<input CHECKED>"},
        {"[$0100]", 100, "a##b", false, "[a<br>b]"},
        {"[$0100]", 100, "<i>", false, "[&lt;i&gt;]"},
        {"[$0100]", 100, "<i>", true, "[<i>]"},
        {"[$0101]", 100, "x", false, "[]"},
        {"&DATE[DD.MM.YYYY]+7", 0, nullptr, false, "08.01.2026"},
        {"&DATE[YYYYMMDD]-1!", 0, nullptr, false, "20251231!"},
        {"&DATE+0", 0, nullptr, false, "01.01.2026 00:00:00+0"},
        {"&lng&s-base", 0, nullptr, false, "engABCDE"},
        {"&charset &f-base", 0, nullptr, false, "UTF-8 Demo Library"},
        {"&NOTE &URL &unknown", 0, nullptr, false, "configured http://x/?a=1&b=2 &unknown"},
        {"$12 $$ & 100%", 0, nullptr, false, "$12 $$ & 100%"},
    };
    for (const Row &r : rows) {
        writeFile(eng + "t.htt", std::string(r.line) + "\n");
        if (r.text != nullptr) {
            if (r.raw)
                WWW_AddRawContent(r.slot, r.text);
            else
                WWW_AddContent(r.slot, r.text);
        }
        EXPECT_EQ(page("t"), std::string(r.out) + "\n") << r.line;
    }
}

TEST_F(Pages, SessionValuesAndRequestValuesAreEscaped) {
    load("(Replace)\nNOTE=configured\n");
    openSession();
    // NOTE is also configured; the session's value takes precedence and is escaped.
    ASSERT_EQ(LOG_PutString("NOTE", "<script>alert(1)</script>"), 0);
    ASSERT_EQ(LOG_PutString("SUBLIB", "\"><b>"), 0);
    writeFile(eng + "t.htt", "&NOTE|&s-sublib\n");
    EXPECT_EQ(page("t"), "&lt;script&gt;alert(1)&lt;/script&gt;|&quot;&gt;&lt;b&gt;\n");
    char *out = nullptr;
    // The buffer handed back belongs to the caller, who frees it. The semicolon after &NOTE ends
    // the name and stays in the text, hence the double one at the end.
    ASSERT_EQ(WWW_SubstBuffer("n=&NOTE;", &out), 0);
    EXPECT_STREQ(out, "n=&lt;script&gt;alert(1)&lt;/script&gt;;");
    std::free(out);
}

TEST_F(Pages, IncludesAndTheHttpHeader) {
    // Blanks after an included name are ignored, and an include without a name adds nothing. The
    // <html> line brings the HTTP header and the DOCTYPE, so a fragment such as head gets neither.
    writeFile(eng + "main.htt", "<html>\n<include>head  \n<include>\nbody\n");
    writeFile(eng + "head.htt", "<title>$0001</title>\n");
    writeFile(eng + "self.htt", "a\n<include>self\n");
    writeFile(eng + "ring1.htt", "<include>ring2\n");
    writeFile(eng + "ring2.htt", "<include>ring1\n");
    writeFile(eng + "broken.htt", "<include>missing\n");
    WWW_AddContent(1, "T");
    EXPECT_EQ(page("main"), "Content-type: text/html; charset=UTF-8\n"
                            "Cache-Control: no-cache, no-store, must-revalidate\nExpires: 0\n\n"
                            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                            "<html>\n<title>T</title>\nbody\n");
    int rc = 0;
    // A page that includes itself, two that include each other and a missing include must all end
    // in an error, not in endless nesting.
    for (const char *name : {"self", "ring1", "broken"}) {
        page(name, &rc);
        EXPECT_EQ(rc, WWW_ERR_PAGE) << name;
    }
    load("(WebApp)\nCache=Yes\n");
    // The "T" given to slot 1 does not outlast the pages written above, so the title is empty.
    EXPECT_EQ(page("head"), "<title></title>\n");
    writeFile(eng + "h.htt", "<html>\n");
    EXPECT_EQ(page("h"), "Content-type: text/html; charset=UTF-8\n\n"
                         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                         "<html>\n");
}

// A record is a letter and nine digits, and the library's first letter picks it: BX raises B from
// 3 to 4 and leaves A alone. Stray text is dropped on rewriting: in "B0000000031" the first nine
// digits give 3, the last 1 is ignored, and the result is 4. Library 1X counts nothing, yet the
// call succeeds.
TEST_F(Pages, CounterFile) {
    std::string counter = dir.path + "/counter.dat";
    struct Row {
        const char *before;
        const char *library;
        const char *after;
    } rows[] = {
        {nullptr, "ABCDE", "A000000001"},
        {"A000000012B000000003", "BX", "A000000012B000000004"},
        {"A000000012", "CX", "A000000012C000000001"},
        {"7A12 junk\nB0000000031", "B", "A000000012B000000004"},
        {"A000000012", "1X", "A000000012"},
    };
    for (const Row &r : rows) {
        std::filesystem::remove(counter);
        if (r.before) writeFile(counter, r.before);
        load(std::string("(Common)\nLibrary=") + r.library + "\n");
        ASSERT_EQ(CNT_Lock(), 0);
        EXPECT_EQ(CNT_Access(), 0);
        EXPECT_EQ(CNT_Unlock(), 0);
        EXPECT_EQ(readFile(counter), r.after) << (r.before ? r.before : "(none)");
    }
    // A missing file is created with the library's record at 0.
    std::filesystem::remove(counter);
    ASSERT_EQ(CNT_Lock(), 0);
    EXPECT_EQ(CNT_Unlock(), 0);
    EXPECT_EQ(readFile(counter), "1000000000"); // library 1X: the letter as it is
    load("(Common)\nLibrary=\n");
    std::filesystem::remove(counter);
    ASSERT_EQ(CNT_Lock(), 0);
    EXPECT_EQ(CNT_Unlock(), 0);
    // The length is given because the text starts with a NUL byte, where a plain C string would
    // end. The literal is split so that the zeros are not read as part of the octal escape.
    EXPECT_EQ(readFile(counter), std::string("\0" "000000000", 10));

    load("(WebApp)\nCounter=\n");
    EXPECT_EQ(CNT_Lock(), WWW_ERR_COUNTER);
    EXPECT_EQ(std::string(ERR_Form("%v")), "OPEN");
    unsetenv("PATH_INFO");
    setenv("REMOTE_ADDR", "127.0.0.1", 1);
    // Without a usable counter file no session opens either.
    EXPECT_EQ(LOG_In(), -1);
}

TEST_F(Pages, CounterText) {
    std::string msgs = dir.path + "/msg.txt";
    // Each %c takes one digit, and the rightmost digits are used: of 000001234, six print 001234
    // and seven 0001234. Five print an empty text with return code 0, though 1234 would fit.
    struct Row {
        const char *format;
        const char *out;
        int rc;
    } rows[] = {
        {"No. %c%c%c%c%c%c", "No. 001234", 0},
        {"%c%c%c%c%c%c%c%c%c", "000001234", 0},
        {"%c%c%c%c%c%c%c", "0001234", 0},
        {"%c%c%c%c%c", "", 0},
        {"none", nullptr, WWW_ERR_COUNTPH},
        {"", nullptr, WWW_ERR_COUNTFMT},
    };
    writeFile(dir.path + "/counter.dat", "A000001234");
    for (const Row &r : rows) {
        writeFile(msgs, std::string("250 ") + r.format + "\n");
        load("(WebMessage)\neng=" + msgs + "\n");
        ASSERT_EQ(CNT_Lock(), 0);
        const char *text = nullptr;
        EXPECT_EQ(CNT_FrmCounter(&text), r.rc) << r.format;
        if (r.out) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, r.out);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        CNT_Unlock();
    }
    // On a page, within a session that counted the access.
    writeFile(msgs, "250 visitor %c%c%c%c%c%c &s-base\n");
    load("(WebMessage)\neng=" + msgs + "\n");
    openSession();
    CNT_Access();
    writeFile(eng + "c.htt", "[&counter]\n");
    // The count went from 1234 to 1235, and the placeholder inside the message is filled in too.
    EXPECT_EQ(page("c"), "[visitor 001235 ABCDE]\n");
}

TEST_F(Pages, SessionVariablesInAnOpenSession) {
    openSession();
    EXPECT_EQ(std::string(LOG_GetSessionId()).size(), 20u);
    EXPECT_EQ(LOG_PutInt("N", 7), 0);
    // Names ignore case, and numbers are kept as text.
    EXPECT_STREQ(LOG_GetString("n"), "7");
    EXPECT_EQ(LOG_PutString(nullptr, "x"), WWW_ERR_NULL);
    EXPECT_EQ(LOG_Check(), WWW_ERR_NOADMIN);
    EXPECT_EQ(LOG_PutString("ADMUSER", "root"), 0);
    EXPECT_EQ(LOG_Check(), 0);
    // Values stay on one line and within what the session file keeps.
    EXPECT_EQ(LOG_PutString("LINE", "a\nb*c"), 0);
    EXPECT_STREQ(LOG_GetString("LINE"), "a b*c");
    EXPECT_EQ(LOG_PutString("LONG", std::string(400, '*').c_str()), 0);
    std::string id = LOG_GetSessionId();
    EXPECT_EQ(LOG_Off(), 0);
    std::string file = readFile(dir.path + "/sessions.log");
    EXPECT_NE(file.find("LINE=a b\\*c\n"), std::string::npos);
    setenv("PATH_INFO", ("/" + id + "-00001/x").c_str(), 1);
    setenv("HTTP_COOKIE", ("KVSESSION=" + id).c_str(), 1);
    ASSERT_EQ(LOG_In(), 0);
    unsetenv("HTTP_COOKIE");
    EXPECT_EQ(LOG_GetSessionId(), id);
    // Each asterisk is written to the file as \*, so the 97 that come back of 400 take 194
    // characters there.
    EXPECT_EQ(std::string(LOG_GetString("LONG")), std::string(97, '*'));
    EXPECT_STREQ(LOG_GetString("ADMUSER"), "root");
    EXPECT_STREQ(LOG_GetPathInfo(), "/x");
}

// The page's header names the session in its cookie, once, and the new id after LOG_NewId.
TEST_F(Pages, TheSessionCookieFollowsTheSession) {
    writeFile(eng + "plain.htt", "<html>\n<title>x</title>\n");
    openSession();
    std::string before = LOG_GetSessionId();
    ASSERT_EQ(LOG_NewId(), 0);
    std::string after = LOG_GetSessionId();
    ASSERT_NE(before, after);
    testing::internal::CaptureStdout();
    WWW_FlushPage("plain");
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(before), std::string::npos) << out;
    size_t at = out.find("Set-Cookie: KVSESSION=" + after + "; Path=/; HttpOnly; SameSite=Lax\n");
    EXPECT_EQ(at, 0u) << out;
    // Searching on from the first match shows that there is no second cookie line.
    EXPECT_EQ(out.find("Set-Cookie", at + 1), std::string::npos) << out;
}

// FILE_D begins with the session folder but leaves it through "..", so comparing only the start of
// the path would accept it. A deleted or refused file empties its variable; a file already gone
// keeps it.
TEST_F(Pages, FileEntriesOfTheSession) {
    ScratchDir elsewhere;
    std::string own = dir.path + "/basket.tmp", other = elsewhere.path + "/keep.txt";
    writeFile(own, "x");
    writeFile(other, "y");
    openSession();
    struct Row {
        const char *key;
        std::string path;
        int rc;
        bool fileLeft;
    } rows[] = {
        {"FILE_A", own, 0, false},
        {"FILE_B", dir.path + "/gone.tmp", WWW_ERR_NOFILE, false},
        {"FILE_C", other, WWW_ERR_DELETE, true}, // outside the session folder: kept
        {"FILE_D", dir.path + "/../" + elsewhere.path.substr(5) + "/keep.txt", WWW_ERR_DELETE, true},
    };
    for (const Row &r : rows) {
        ASSERT_EQ(LOG_PutString(r.key, r.path.c_str()), 0);
        EXPECT_EQ(LOG_DelFileEnt(r.key), r.rc) << r.path;
        EXPECT_EQ(std::filesystem::exists(r.path), r.fileLeft) << r.path;
    }
    EXPECT_STREQ(LOG_GetString("FILE_A"), "");
    EXPECT_EQ(std::string(LOG_GetString("FILE_B")), dir.path + "/gone.tmp"); // kept with its error
    EXPECT_STREQ(LOG_GetString("FILE_C"), "");
    EXPECT_EQ(LOG_DelFileEnt(nullptr), 0);
    EXPECT_EQ(LOG_DelFileEnt("FILE_NONE"), 0);
}

} // namespace
