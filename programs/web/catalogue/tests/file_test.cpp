// Printouts saved and mailed, feedback and the order form, in the test's own process with a
// CGI environment, through the recording relay to the real Server on the demo pool, with an
// SMTP server on a loopback port (aiosmtpd, started here) whose handler parses every mail with
// Python's email package, and lighttpd serving the downloads.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/file.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "programs/web/catalogue/tests/smtp_peer.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace fs = std::filesystem;
using namespace webharness;
using mailpeer::SmtpPeer;

namespace {

constexpr const char *CARD = "20001000000001";

class Printouts : public pageruns::PageRuns {
protected:
    static WebRuntime *web;
    static SmtpPeer *smtp;
    static std::string oldCwd;
    static void SetUpTestSuite() {
        web = new WebRuntime;
        ASSERT_TRUE(web->start("kvfile"));
        fs::create_directories(web->dir() + "/run/tmp");
        ASSERT_TRUE(web->startWeb());
        smtp = new SmtpPeer(web->dir());
        ASSERT_GT(smtp->port, 0);
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir((web->dir() + "/bin").c_str()), 0);
    }
    static void TearDownTestSuite() {
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
        delete smtp;
        smtp = nullptr;
        web->stop();
        delete web;
        web = nullptr;
    }
    webharness::WebRuntime &runtime() override { return *web; }
    int mailPort() override { return smtp->port; }
    bool smtpContacted() {
        return fs::exists(web->dir() + "/mails") && smtp->count() > mailsBefore;
    }
    int mailsBefore = 0;
    void SetUp() override { mailsBefore = smtp->count(); }
    std::string newMail() {
        int n = smtp->count();
        return n > mailsBefore ? smtp->mail(n) : "";
    }
};
WebRuntime *Printouts::web = nullptr;
SmtpPeer *Printouts::smtp = nullptr;
std::string Printouts::oldCwd;

TEST(MailAddress, PlainAddresses) {
    struct Case {
        const char *list;
        int rc;
    } cases[] = {
        {"reader@example.org", 0},
        {"a.b+c@mail.example.org; x@y.z", 0},
        {"a@b.c;b@b.c;c@b.c;d@b.c;e@b.c", 0},
        {"a@b.c;b@b.c;c@b.c;d@b.c;e@b.c;f@b.c", FILE_ERR_ADDRESS}, // a sixth recipient
        {"reader@example.org\r\nRCPT TO:<x@evil.org>", FILE_ERR_ADDRESS},
        {"reader@example.org\n", FILE_ERR_ADDRESS},
        {"<reader@example.org>", FILE_ERR_ADDRESS},
        {"reader", FILE_ERR_ADDRESS},
        {"reader@", FILE_ERR_ADDRESS},
        {"re ader@example.org", FILE_ERR_ADDRESS},
        {"reader@exa..mple.org", FILE_ERR_ADDRESS},
        {".reader@example.org", FILE_ERR_ADDRESS},
        {"", FILE_ERR_ADDRESS},
        {";", FILE_ERR_ADDRESS},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FILE_CheckRecipients(c.list), c.rc) << c.list;
    EXPECT_EQ(FILE_OneLine("a\r\nb\nc"), "a  b c");
}

// The print header: "## - " lines of the head dropped, "## - EXECUTE " giving the extension
// (four characters at most, lower case, letters and digits only), later lines kept.
TEST_F(Printouts, StripHeader) {
    run("/", "", true);
    struct Case {
        const char *text;
        const char *extension;
        const char *rest;
    } cases[] = {
        {"## - PLAIN\n## - EXECUTE PDF\n%PDF-1.4 body\n", "pdf", "%PDF-1.4 body\n"},
        {"## - HTML\n<p>x</p>\n## - PLAIN\n", "htm", "<p>x</p>\n## - PLAIN\n"},
        {"## - EXECUTE POSTSCRIPT\r\nbody\n", "post", "body\n"},
        {"## - EXECUTE ../\nbody\n", "htm", "body\n"},
        {"no header\n", "htm", "no header\n"},
    };
    for (const Case &c : cases) {
        std::string path;
        ASSERT_EQ(FILE_DownloadName(&path), 0);
        LOG_PutString("FILE_DOWN", path.c_str());
        writeFile(path, c.text);
        ASSERT_EQ(FILE_StripHeader(path), 0) << c.text;
        std::string now = LOG_GetString("FILE_DOWN");
        EXPECT_EQ(fs::path(now).extension().string(), std::string(".") + c.extension) << c.text;
        EXPECT_EQ(fs::path(now).stem(), fs::path(path).stem());
        EXPECT_EQ(readFile(now), c.rest) << c.text;
        EXPECT_FALSE(fs::exists(path + "x"));
        if (now != path) EXPECT_FALSE(fs::exists(path));
    }
    // Names are random and new: a second name deletes the first file of FILE_DOWN.
    std::string first, second;
    ASSERT_EQ(FILE_DownloadName(&first), 0);
    LOG_PutString("FILE_DOWN", first.c_str());
    ASSERT_EQ(FILE_DownloadName(&second), 0);
    EXPECT_NE(first, second);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(
        std::regex_match(fs::path(second).filename().string(), std::regex("[A-Z]{12}\\.htm")));
}

// Three ticked entries mailed: one mail from MailFrom whatever EMAIL says, its body the cover
// (the head text), its attachment the printout; without EMAIL a link that lighttpd serves.
TEST_F(Printouts, ShortListMailedAndSaved) {
    signIn();
    tickThree();
    int rc = -1;
    std::string out = call(
        "/short-mail",
        "FORMAT=WEB&HEAD=My+reading+list&SUBJECT=Three%0D%0Arecords&EMAIL=reader%40example.org",
        &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The mail has been sent."), std::string::npos) << out;
    std::string mail = newMail();
    ASSERT_FALSE(mail.empty());
    EXPECT_NE(mail.find("\"from\": \"library@demo.invalid\""), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"rcpt\": [\"reader@example.org\"]"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"subject\": \"Three  records\""), std::string::npos) << mail;
    EXPECT_NE(mail.find("My reading list"), std::string::npos) << mail;
    EXPECT_EQ(mail.find("## - "), std::string::npos) << mail;
    EXPECT_TRUE(std::regex_search(mail, std::regex("\"type\": \"text/plain\".*\"type\": \"text/")))
        << mail;

    out = call("/short-mail", "FORMAT=WEB&HEAD=Saved", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("href=\"/downloads/([A-Z]{12}\\.[a-z]+)\"")))
        << out;
    std::string file = m[1];
    std::string served = curl({web->url("/downloads/" + file)});
    EXPECT_FALSE(served.empty());
    EXPECT_EQ(served, readFile(web->dir() + "/run/tmp/" + file));
    EXPECT_EQ(served.find("## - "), std::string::npos) << served;
    // Session files are not served, nor the folder's listing.
    std::string status = curl({"-o", "/dev/null", "-w", "%{http_code}", web->url("/downloads/")});
    EXPECT_NE(status, "200");
    std::string basket =
        curl({"-o", "/dev/null", "-w", "%{http_code}", web->url("/downloads/X.TMP")});
    EXPECT_EQ(basket, "403");
}

// A printout of Server's print form PDF ("## - PLAIN" and "## - EXECUTE PDF") saved: the
// download's name ends ".pdf" and its text has no "## - " line.
TEST_F(Printouts, ExecutePdfSavedAsPdf) {
    signIn();
    int rc = -1;
    std::string out = call("/full-mail", "FORMAT=PDF&IDN=2", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("href=\"/downloads/([A-Z]{12})\\.([a-z]+)\"")))
        << out;
    EXPECT_EQ(m[2].str(), "pdf");
    std::string file = m[1].str() + "." + m[2].str();
    std::string served = curl({web->url("/downloads/" + file)});
    EXPECT_FALSE(served.empty());
    EXPECT_EQ(served.find("## - "), std::string::npos) << served;
    EXPECT_EQ(served, readFile(web->dir() + "/run/tmp/" + file));
}

// A full record mailed; FORMAT and IDN required; a recipient with CR LF and a sixth recipient
// refused before any connection to the mail server.
TEST_F(Printouts, FullRecordAndRefusals) {
    signIn();
    run("/full-mail", "FORMAT=WEB&IDN=2&HEAD=One+record&EMAIL=reader%40example.org", false, true);
    EXPECT_EQ(FILE_FullMail(), 0) << ERR_Form(nullptr);
    int rc = -1;
    std::string out =
        call("/full-mail", "FORMAT=WEB&IDN=2&HEAD=One+record&EMAIL=reader%40example.org", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::string mail = newMail();
    EXPECT_NE(mail.find("One record"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"from\": \"library@demo.invalid\""), std::string::npos) << mail;

    struct Case {
        const char *query;
        int rc;
    } cases[] = {
        {"IDN=2", FILE_ERR_NULL},
        {"FORMAT=WEB&IDN=0", FILE_ERR_NULL},
        {"FORMAT=WEB&IDN=2&EMAIL=reader%40example.org%0D%0ARCPT+TO%3A%3Cx%40evil.org%3E",
         FILE_ERR_ADDRESS},
        {"FORMAT=WEB&IDN=2&EMAIL=a%40b.c%3Bb%40b.c%3Bc%40b.c%3Bd%40b.c%3Be%40b.c%3Bf%40b.c",
         FILE_ERR_ADDRESS},
    };
    for (const Case &c : cases) {
        mailsBefore = smtp->count();
        run("/full-mail", c.query, false, true);
        EXPECT_EQ(FILE_FullMail(), c.rc) << c.query;
        EXPECT_FALSE(smtpContacted()) << c.query;
    }
}

// The cover: a head of blanks takes the language's cover file, a missing entry -155; a head
// text beginning with a non-ASCII letter is the cover itself.
TEST_F(Printouts, Cover) {
    signIn();
    run("/full-mail", "HEAD=+++", false, true);
    std::string cover;
    ASSERT_EQ(FILE_MailCover(&cover), 0);
    EXPECT_EQ(cover, "../web/lectern/mail/cover_eng.txt");
    run("/full-mail", "HEAD=%C3%9Cbersicht", false, true);
    ASSERT_EQ(FILE_MailCover(&cover), 0);
    EXPECT_EQ(readFile(cover), "## - PLAIN\n\n\xC3\x9C"
                               "bersicht\n");
    EXPECT_STREQ(LOG_GetString("FILE_COVER"), cover.c_str());
    change = {{"eng", ""}};
    run("/full-mail", "HEAD=", false, true);
    EXPECT_EQ(FILE_MailCover(&cover), FILE_ERR_COVER);
    int rc = 0;
    run("/full-mail", "FORMAT=WEB&IDN=2&EMAIL=reader%40example.org", false, true);
    rc = FILE_FullMail();
    EXPECT_EQ(rc, FILE_ERR_COVER);
}

// Feedback: without MESSAGE -120 and nothing written; without EMAIL the file written and -120;
// with both a mail to MailFrom from MailFrom, the typed address in its text.
TEST_F(Printouts, Feedback) {
    run("/", "", true);
    run("/sendmail", "NAME=Ann&EMAIL=ann%40example.org", false, true);
    EXPECT_EQ(FILE_SendMail(), FILE_ERR_EMPTY);
    EXPECT_STREQ(ERR_Form("%v"), "MESSAGE");
    EXPECT_STREQ(LOG_GetString("FILE_DOWN"), "");
    run("/sendmail", "NAME=Ann&MESSAGE=Hello", false, true);
    EXPECT_EQ(FILE_SendMail(), FILE_ERR_EMPTY);
    std::string written = LOG_GetString("FILE_DOWN");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(readFile(written), "## - PLAIN\n\n=== NAME ===\nAnn\n\n=== MESSAGE ===\nHello\n");
    EXPECT_FALSE(smtpContacted());
    int rc = -1;
    std::string out =
        call("/sendmail", "MESSAGE=Please+buy+more+maps&EMAIL=ann%40example.org&SUBJECT=Maps", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::string mail = newMail();
    EXPECT_NE(mail.find("\"from\": \"library@demo.invalid\""), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"rcpt\": [\"library@demo.invalid\"]"), std::string::npos) << mail;
    EXPECT_NE(mail.find("=== EMAIL ===\\nann@example.org"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Please buy more maps"), std::string::npos) << mail;
    run("/sendmail", "MESSAGE=x&EMAIL=ann%40example.org%0D%0ABcc%3A+x%40evil.org", false, true);
    mailsBefore = smtp->count();
    EXPECT_EQ(FILE_SendMail(), FILE_ERR_ADDRESS);
    EXPECT_FALSE(smtpContacted());
}

// With ValidUser missing and nobody logged in the login form; after the login the mail runs.
TEST_F(Printouts, LoginBeforeMail) {
    change = {{"ValidUser", ""}};
    run("/", "", true);
    int rc = -1;
    std::string out = call("/full-mail", "FORMAT=WEB&IDN=2&EMAIL=reader%40example.org", &rc);
    EXPECT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_NE(out.find("name=\"PASS\""), std::string::npos) << out;
    EXPECT_FALSE(smtpContacted());
    out = call("/bor-verify", std::string("USER=") + CARD + "&PASS=JS-SECRET", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The mail has been sent."), std::string::npos) << out;
    EXPECT_TRUE(smtpContacted());
    // ValidUser "N": anyone may mail.
    change = {{"ValidUser", "N"}};
    run("/", "", true);
    mailsBefore = smtp->count();
    out = call("/full-mail", "FORMAT=WEB&IDN=2&EMAIL=reader%40example.org", &rc);
    EXPECT_GE(rc, 0) << ERR_Form("%O %T");
    EXPECT_TRUE(smtpContacted());
}

// The basket mailed, its order form fetched and sent: the first field in slot 1, the second in
// slot 2 whatever their names, CR LF arriving as a blank, the mail from and to MailFrom.
TEST_F(Printouts, BasketMailAndOrder) {
    signIn();
    int rc = -1;
    for (const char *idn : {"1", "2"}) {
        call("/basket-store", std::string("BASE=L-BIB&IDN=") + idn, &rc);
        ASSERT_GE(rc, 0) << ERR_Form("%O %T");
    }
    std::string out =
        call("/basket-mail", "FORMAT=WEB&HEAD=My+basket&EMAIL=reader%40example.org", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    std::string mail = newMail();
    EXPECT_NE(mail.find("My basket"), std::string::npos) << mail;
    out = call("/basket-getorder", "FORMAT=WEB&HEAD=Order", &rc, false);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("id=\"printout\""), std::string::npos) << out;
    EXPECT_EQ(out.find("## - PLAIN"), std::string::npos) << out;
    mailsBefore = smtp->count();
    out = call("/basket-sendorder",
               "ZZ_FIRST=Ann+Reader&AA_SECOND=two%0D%0Alines+%3Cb%3E&EMAIL=ann%40example.org", &rc);
    ASSERT_GE(rc, 0) << ERR_Form("%O %T") << out;
    EXPECT_NE(out.find("The mail has been sent."), std::string::npos) << out;
    mail = newMail();
    EXPECT_NE(mail.find("\"from\": \"library@demo.invalid\""), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"rcpt\": [\"library@demo.invalid\"]"), std::string::npos) << mail;
    EXPECT_NE(mail.find("id=\\\"slot1\\\">Ann Reader<"), std::string::npos) << mail;
    EXPECT_NE(mail.find("id=\\\"slot2\\\">two lines &lt;b&gt;<"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\"type\": \"text/html\""), std::string::npos) << mail;
    // A typed address that is no plain address is refused before any mail.
    mailsBefore = smtp->count();
    call("/basket-sendorder", "A=1&EMAIL=ann%40example.org%0AX", &rc);
    EXPECT_FALSE(smtpContacted());
}

} // namespace
