// The mail sender against an SMTP server on a loopback port (aiosmtpd, started by the test),
// whose handler parses each mail that arrives with Python's email package.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/mail.h"
#include "web_support.h"

using namespace webtest;

namespace {

// The SMTP server: a child process that listens until its standard input closes.
struct SmtpPeer {
    // Stays -1 when no child was started, and the destructor then has nothing to wait for.
    pid_t pid = -1;
    // The parent's ends of the two pipes: input writes to the child's standard input, output reads
    // its standard output.
    int input = -1, output = -1;
    // Set to zero when the script does not report that it is ready; the tests check for that
    // before they configure the sender.
    int port = 0;
    std::string outdir;
    SmtpPeer(const std::string &dir, const std::string &flags) {
        outdir = dir + "/mails";
        std::filesystem::create_directories(outdir);
        port = freeLoopbackPort();
        int in[2], out[2];
        // Close-on-exec keeps these descriptors out of other programs started meanwhile. A stray
        // copy of the write end would hold the child's input open and leave the destructor
        // waiting. The copies made by dup2 do not inherit the flag, so the script still gets its
        // two streams.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::string script = std::string(KV_SOURCE_DIR) + "/server/interchange/web/tests/smtp_peer.py";
            std::string p = std::to_string(port);
            // The script gets the port, the output directory and the flags; empty flags are passed
            // as "-".
            execl("/usr/bin/python3", "python3", script.c_str(), p.c_str(), outdir.c_str(),
                  (flags.empty() ? "-" : flags.c_str()), static_cast<char *>(nullptr));
            // Reached when exec fails. _exit leaves without running the exit handlers or flushing
            // the buffers copied from the test process.
            _exit(127);
        }
        // The parent must give up the child's ends: with its own copy of the write end open, the
        // read below would block forever if the script died before writing.
        close(in[0]);
        close(out[1]);
        input = in[1];
        // Zeroed, and read one byte short of its size, so the text is terminated whatever arrives.
        char buf[16] = {};
        ssize_t n = read(out[0], buf, sizeof buf - 1); // "ready" once it listens
        output = out[0]; // kept open: the line end may still follow
        // Covers an early exit, a read error and any other first output.
        if (n <= 0 || std::string(buf).rfind("ready", 0) != 0) port = 0;
    }
    // Closing the input comes first, because that is what tells the child to finish; waiting
    // before it would never return.
    ~SmtpPeer() {
        if (input >= 0) close(input);
        if (output >= 0) close(output);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    // Numbering starts at 1 in the peer's own directory, so mail(1) is the first mail it accepted.
    std::string mail(int n) const { return readFile(outdir + "/mail-" + std::to_string(n) + ".json"); }
};

// Each test has its own scratch directory with a body and an attachment. The configuration is not
// loaded in SetUp, since it needs the port of a peer: a test starts the peer, calls configure,
// sends, and then checks the peer's JSON file and the sender's log.
class Mail : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string oldCwd, prot, body, attach;
    void SetUp() override {
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        std::filesystem::create_directories(dir.path + "/bin");
        ASSERT_EQ(chdir((dir.path + "/bin").c_str()), 0);
        prot = dir.path + "/mail.prot";
        body = dir.path + "/body.htm";
        attach = dir.path + "/list/report.txt";
        // The first line selects the content type and is not part of the text. The lines starting
        // with a dot are there because a lone dot ends a mail in SMTP, so the sender has to double
        // leading dots.
        writeFile(body, "## - HTML\n<p>Hello</p>\n.\n.hidden\n");
        writeFile(attach, "## - PLAIN\nfirst line\nsecond line\n");
    }
    void TearDown() override {
        PAR_FreeCfg();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    }
    // The auth lines are appended inside the (MailAuth) section, so "Method=LOGIN\n" becomes a
    // setting there and an empty string leaves the method out.
    void configure(int port, const std::string &auth) {
        PAR_FreeCfg();
        writeFile(dir.path + "/etc/web.cfg",
                  demoConfig("(Communication)\nMail=127.0.0.1:" + std::to_string(port) +
                             "\nMailProt=" + prot + "\n(MailAuth)\nWait=5\nUser=mailer\n"
                             "Password=s3cret!\n" + auth));
        ASSERT_EQ(PAR_Config("web.cfg"), 0);
    }
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST_F(Mail, MultipartMailArrivesWhole) {
    SmtpPeer peer(dir.path, "");
    ASSERT_NE(peer.port, 0);
    configure(peer.port, "Method=LOGIN\n");
    ASSERT_EQ(MAIL_SendMail("lib@demo.test", "anna@demo.test", "\xC3\xA4 ?", body.c_str(), attach.c_str()), 0)
        << ERR_Form(nullptr);
    std::string m = peer.mail(1);
    EXPECT_TRUE(has(m, "\"type\": \"multipart/mixed\"")) << m;
    EXPECT_TRUE(has(m, "\"subject\": \"\\u00e4 ?\""));
    // The log below shows ".hidden" sent as "..hidden"; the receiver removes the extra dot, so the
    // body matches the file again.
    EXPECT_TRUE(has(m, "\"body\": \"<p>Hello</p>\\n.\\n.hidden\\n\""));
    EXPECT_TRUE(has(m, "\"type\": \"text/html\""));
    EXPECT_TRUE(has(m, "\"filename\": \"report.txt\", \"type\": \"text/plain\""));
    EXPECT_TRUE(has(m, "\"body\": \"first line\\nsecond line\\n\""));
    EXPECT_FALSE(has(m, "## - "));
    EXPECT_TRUE(has(m, "\"login\": \"mailer\""));
    EXPECT_TRUE(has(m, "\"rcpt\": [\"anna@demo.test\"]"));
    EXPECT_TRUE(has(m, "\"options\": [\"BODY=8BITMIME\"]"));
    std::string log = readFile(prot);
    EXPECT_TRUE(has(log, "REQUEST:EHLO 127.0.0.1"));
    EXPECT_TRUE(has(log, "ANSWER:250-AUTH CRAM-MD5 LOGIN PLAIN"));
    EXPECT_TRUE(has(log, "REQUEST:..hidden"));
    EXPECT_TRUE(has(log, "REQUEST:Subject: =?ISO-8859-1?Q?=E4_=3F?="));
    // No secret in the log, neither plain nor in base64.
    for (const char *secret : {"s3cret", "czNjcmV0IQ==", "bWFpbGVy"}) EXPECT_FALSE(has(log, secret)) << secret;
}

TEST_F(Mail, AuthenticationMethods) {
    struct Row {
        // An empty login means the mail arrived without authentication. The offered text is what
        // must follow "REQUEST:" in the log, with asterisks in place of the PLAIN credentials;
        // null means no AUTH request may appear at all.
        const char *flags, *method, *login, *offered;
    } rows[] = {
        {"", "LOGIN", "mailer", "AUTH LOGIN"},
        {"", "PLAIN", "mailer", "AUTH PLAIN ********"},
        {"", "CRAM-MD5", "mailer", "AUTH CRAM-MD5"},
        {"nocram", "CRAM-MD5", "", nullptr}, // PLAIN and LOGIN offered: no authentication
        {"nocram", "LOGIN", "mailer", "AUTH LOGIN"},
        {"ehlo502", "LOGIN", "", nullptr}, // HELO instead, without authentication
        {"", "", "", nullptr},
    };
    for (const Row &r : rows) {
        // Flags and method together give each row a directory of its own, such as nocramLOGIN
        // beside LOGIN, so mail(1) cannot be a mail of another row.
        SmtpPeer peer(dir.path + "/" + r.flags + r.method, r.flags);
        ASSERT_NE(peer.port, 0);
        // Starts the log anew, so an AUTH line of an earlier row cannot decide the checks below.
        std::filesystem::remove(prot);
        configure(peer.port, std::string("Method=") + r.method + "\n");
        SCOPED_TRACE(std::string(r.flags) + " " + r.method);
        ASSERT_EQ(MAIL_SendMail("lib@demo.test", "anna@demo.test", "s", body.c_str(), nullptr), 0)
            << ERR_Form(nullptr);
        EXPECT_TRUE(has(peer.mail(1), std::string("\"login\": \"") + r.login + "\"")) << peer.mail(1);
        std::string log = readFile(prot);
        if (r.offered) {
            EXPECT_TRUE(has(log, std::string("REQUEST:") + r.offered)) << log;
        } else {
            EXPECT_FALSE(has(log, "REQUEST:AUTH")) << log;
        }
        // Comparing the two truth values checks both directions: HELO appears for ehlo502 and is
        // absent in the other rows.
        EXPECT_EQ(has(log, "REQUEST:HELO 127.0.0.1"), std::string(r.flags) == "ehlo502");
    }
}

TEST_F(Mail, SenderFormsRecipientsAndEncodings) {
    // The literal is split after \x9F because a hexadecimal escape would otherwise take the
    // following e as another digit.
    writeFile(body, "## - PLAIN\nGr\xC3\xBC\xC3\x9F" "e aus der Bibliothek\n");
    {
        // The first sender form refused: the plain form follows, and without 8BITMIME an
        // 8-bit part goes quoted-printable.
        SmtpPeer peer(dir.path + "/a", "from501");
        configure(peer.port, "");
        // Recipients are separated by semicolons; blanks around them are trimmed and the empty
        // entry in the middle is dropped, which leaves two.
        ASSERT_EQ(MAIL_SendMail("lib@demo.test", "x@demo.test; ;  y@demo.test", "s", body.c_str(), nullptr), 0);
        std::string m = peer.mail(1);
        EXPECT_TRUE(has(m, "\"rcpt\": [\"x@demo.test\", \"y@demo.test\"]")) << m;
        EXPECT_TRUE(has(m, "\"options\": []"));
        EXPECT_TRUE(has(m, "\"cte\": \"quoted-printable\""));
        EXPECT_TRUE(has(m, "\"body\": \"Gr\\u00fc\\u00dfe aus der Bibliothek\\n\""));
        std::string log = readFile(prot);
        size_t first = log.find("REQUEST:MAIL FROM:<lib@demo.test> BODY=8BITMIME");
        // The line end in the search text tells the plain form from the one with BODY=8BITMIME,
        // which starts with the same characters.
        size_t second = log.find("REQUEST:MAIL FROM:<lib@demo.test>\n");
        EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second) << log;
    }
    {
        SmtpPeer peer(dir.path + "/b", "");
        configure(peer.port, "");
        ASSERT_EQ(MAIL_SendMail("lib@demo.test", "x@demo.test", "s", body.c_str(), nullptr), 0);
        // The same text that went quoted-printable above stays 8bit with a server that takes the
        // first sender form.
        EXPECT_TRUE(has(peer.mail(1), "\"cte\": \"8bit\""));
    }
    {
        SmtpPeer peer(dir.path + "/c", "refuse");
        configure(peer.port, "");
        // The two mails before this one logged a DATA request, which would spoil the check that
        // none is sent here.
        std::filesystem::remove(prot);
        // One refused recipient stops the whole mail, even though the first was acceptable. The
        // result is the server's own reply code, and ERR_Form gives it together with the reply
        // text.
        EXPECT_EQ(MAIL_SendMail("lib@demo.test", "x@demo.test;refuse@demo.test", "s", body.c_str(), nullptr), 550);
        EXPECT_STREQ(ERR_Form("%e|%v"), "550|No such user");
        EXPECT_FALSE(std::filesystem::exists(peer.outdir + "/mail-1.json"));
        EXPECT_FALSE(has(readFile(prot), "REQUEST:DATA"));
    }
}

TEST_F(Mail, PrintoutOfTheReportOutput) {
    // A printout as the report output writes it: type, action and subject lines, then the text.
    std::string printout = dir.path + "/print/P0001.txt";
    writeFile(printout, "## - PLAIN\n## - EMAIL_ADDRESS anna@demo.test\n## - SUBJECT Overdue loans\n"
                        "Overdue loans of January\n  1 item\n");
    SmtpPeer peer(dir.path, "");
    configure(peer.port, "");
    ASSERT_EQ(MAIL_SendMail("lib@demo.test", "anna@demo.test", "Overdue loans", printout.c_str(), nullptr), 0);
    std::string m = peer.mail(1);
    EXPECT_TRUE(has(m, "\"subject\": \"Overdue loans\"")) << m;
    EXPECT_TRUE(has(m, "\"to\": \"anna@demo.test\""));
    EXPECT_TRUE(has(m, "\"type\": \"text/plain\""));
    // The text begins after the last "## - " line, and the two leading spaces of the item line are
    // kept.
    EXPECT_TRUE(has(m, "\"body\": \"Overdue loans of January\\n  1 item\\n\"")) << m;
    EXPECT_FALSE(has(m, "EMAIL_ADDRESS"));
}

TEST_F(Mail, RefusedBeforeConnecting) {
    // A working server is running, so a wrongly accepted address would leave a mail file behind
    // and not just a connection error.
    SmtpPeer peer(dir.path, "");
    configure(peer.port, "");
    struct Row {
        const char *from, *to;
        int rc;
        // The offending address, which the error keeps whole, line breaks included.
        const char *value;
    } rows[] = {
        {"lib@demo.test\r\nRCPT TO:<x@evil.test>", "a@demo.test", MAIL_ERR_ADDRESS, "lib@demo.test\r\nRCPT TO:<x@evil.test>"},
        {"lib@demo.test", "a@demo.test>\r\nDATA", MAIL_ERR_ADDRESS, "a@demo.test>\r\nDATA"},
        {"lib@demo.test", "a b@demo.test", MAIL_ERR_ADDRESS, "a b@demo.test"},
        {"", "a@demo.test", MAIL_ERR_ADDRESS, ""},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(MAIL_SendMail(r.from, r.to, "s", body.c_str(), nullptr), r.rc) << r.to;
        EXPECT_EQ(std::string(ERR_Form("%v")), r.value);
    }
    // A subject cannot add header lines either.
    ASSERT_EQ(MAIL_SendMail("lib@demo.test", "a@demo.test", "x\r\nBcc: e@evil.test", body.c_str(), nullptr), 0);
    // The valid mail is number 1, which shows that none of the four refused calls delivered
    // anything.
    std::string m = peer.mail(1);
    // The full list of headers has no Bcc; the injected text ends up inside the subject's value.
    EXPECT_TRUE(has(m, "\"headers\": [\"Date\", \"From\", \"To\", \"Subject\", \"Content-Type\"]")) << m;
    EXPECT_TRUE(has(m, "Bcc: e@evil.test\""));
    EXPECT_FALSE(std::filesystem::exists(peer.outdir + "/mail-2.json"));
    EXPECT_EQ(MAIL_SendMail("lib@demo.test", "a@demo.test", "s", (dir.path + "/none").c_str(), nullptr), WWW_ERR_READ);
}

TEST_F(Mail, ServerSettings) {
    int closed = freeLoopbackPort(); // nothing listens there
    struct Row {
        // The rows tell three failures apart: no mail server set, a port the sender does not
        // accept, and an accepted port with no listener.
        std::string mail;
        int rc;
    } rows[] = {
        {"", MAIL_ERR_NOHOST},
        {"127.0.0.1:20", MAIL_ERR_PORT},
        {"127.0.0.1:" + std::to_string(closed), MAIL_ERR_CONNECT},
    };
    // Each row writes its own configuration, without the log and login settings that configure
    // would add.
    for (const Row &r : rows) {
        PAR_FreeCfg();
        writeFile(dir.path + "/etc/web.cfg", demoConfig("(Communication)\nMail=" + r.mail + "\n"));
        ASSERT_EQ(PAR_Config("web.cfg"), 0);
        EXPECT_EQ(MAIL_SendMail("lib@demo.test", "a@demo.test", "s", body.c_str(), nullptr), r.rc) << r.mail;
    }
    // Reads the error left by the last row, so the unreachable port has to stay at the end of the
    // table.
    EXPECT_TRUE(has(ERR_Form("%m %%"), "CONNECT FAILED Server not available: "));
}

} // namespace
