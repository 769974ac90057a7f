// The mail of printouts against a recording aiosmtpd peer on loopback: the body and attachment
// by [Mail] PlainAttachment and HTMLBody, the mail head, Bcc in no header, the UTF-8 subject,
// secure mail with the account of EMailPwd.dat after STARTTLS, and a failed send.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "client/core/settings.h"
#include "client/mail/tests/mail_support.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/transport/message_coding.h"

namespace fs = std::filesystem;

namespace {

// Joins a path onto the source tree named by KV_SOURCE_DIR; without that variable the path is
// relative to the current directory, so the test must then run from the top of the tree.
std::string Source(const std::string &rest) {
    const char *root = std::getenv("KV_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + rest;
}

// One message as the peer received it: envelope, raw text and MIME parts. parts[i] and payloads[i]
// describe the same part, and index 0 is the body; attachments follow it.
struct Mail {
    std::map<std::string, std::string> headers;
    std::vector<std::string> parts;    // "<type> <filename or ->"
    std::vector<std::string> payloads; // decoded, in the same order
    std::string sender, recipients;
    std::string raw;
};

// Reads message n, counted from 1, from two sources: sender and recipients come from the peer's
// envelope file, headers and parts from read_mail.py, which prints one line per header or part and
// puts the decoded contents in a folder made for this message.
Mail ReadMail(const std::string &folder, int n) {
    Mail m;
    std::string base = folder + "/" + std::to_string(n);
    m.raw = ReadText(base + ".eml");
    std::string env = ReadText(base + ".env");
    size_t nl = env.find('\n');
    m.sender = env.substr(0, nl);
    m.recipients = env.substr(nl + 1, env.find('\n', nl + 1) - nl - 1);
    std::string out = folder + "/parts-" + std::to_string(n);
    fs::create_directories(out);
    std::string log = folder + "/read-" + std::to_string(n) + ".txt";
    RunTool({"/usr/bin/python3", Source("client/mail/tests/read_mail.py"), base + ".eml", out}, log);
    std::string text = ReadText(log);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a line break still counts; pos then passes the end of the text and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("part ", 0) == 0) {
            m.parts.push_back(line.substr(5));
            // The part is already pushed, so size() is its number counted from 1: the first part's
            // contents are in part-1.bin.
            m.payloads.push_back(ReadText(out + "/part-" + std::to_string(m.parts.size()) + ".bin"));
        } else if (line.rfind("header ", 0) == 0) {
            // "header " is 7 characters long. In "header Subject Notice" the next space is at 14,
            // which gives the name "Subject" and the rest of the line, spaces included, as the
            // value. A repeated header keeps its last value.
            size_t sp = line.find(' ', 7);
            m.headers[line.substr(7, sp - 7)] = line.substr(sp + 1);
        }
    }
    return m;
}

// Drops the line ends at the end of a payload, so that a body can be compared with the plain text
// of its source.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Gives each test its own data root, a running peer and one printout in two forms, HTML and plain.
// A test calls UsePeer for the connection, makes a PrintUtility with the Recording hooks, sends,
// and then checks the peer's folder with ReadMail and the reported ids in reports_.
class PrintMail : public ::testing::Test {
protected:
    void SetUp() override {
        // The output hooks are set for the whole process, so any left from another test are
        // cleared first.
        SetHtmlOutputHooks({});
        // The folder must exist before the peer starts, as the peer stores its messages there.
        fs::create_directories(Folder());
        peer_ = std::make_unique<SmtpPeer>(Folder());
        port_ = peer_->port();
        ASSERT_GT(port_, 0) << "aiosmtpd peer did not start";
        WriteCommonSetting("Mail", "MailServer", "127.0.0.1");
        WriteCommonSetting("Mail", "FromAddress", "desk@library.test");
        WriteCommonSetting("Mail", "MailerName", "Circulation desk");
        WriteCommonSetting("Mail", "BccAddress", "archive@library.test");
        html_ = roots_.path() + "/notice.mail";
        plain_ = roots_.path() + "/notice.plain";
        WriteText(html_, "<html><body><p>Overdue: 2 items</p></body></html>\n");
        WriteText(plain_, "Overdue: 2 items\n");
        WriteText(roots_.Common("tab/eng/MailHead.dat"), "Dear reader, your notice is attached.\n");
    }
    // The peer listens on a free port, which only the secure-mail form host:port can name.
    void UsePeer(bool secure, const std::string &auth = "") {
        WriteCommonSetting("Mail", "MailServer", ("127.0.0.1:" + std::to_string(port_)).c_str());
        WriteCommonSetting("Mail", "UseSecureSMTP", secure ? "Y" : "N");
        WriteCommonSetting("Mail", "AuthMethod", auth.empty() ? nullptr : auth.c_str());
    }
    std::string Folder() const { return roots_.path() + "/peer"; }

    // Declared before peer_ and so destroyed after it: the peer has ended by the time the root
    // that holds its folder goes.
    PrintRoots roots_;
    std::unique_ptr<SmtpPeer> peer_;
    int port_ = 0;  // the peer's, kept after it ended
    std::string html_, plain_;
    std::vector<std::string> reports_;
    // Keeps only the id of each reported message, in order. The hook holds this fixture's pointer,
    // so a utility made with it must not outlive the test.
    PrintHooks Recording() {
        PrintHooks hooks;
        hooks.report = [this](std::FILE *, const std::string &id, const std::string &,
                              const MessageArgs &) { reports_.push_back(id); };
        return hooks;
    }
};

// Each row is one pair of flags, with or without a plain file, and the body and attachment it must
// give. With N and N, for example, the plain text is the body and the HTML is attached; without a
// plain file the mail head becomes the body instead.
TEST_F(PrintMail, BodyAndAttachmentByTheTwoFlags) {
    // Secure mail without a method: the port of host:port, no STARTTLS, no credential.
    UsePeer(true);
    struct Case {
        const char *plainAttachment, *htmlBody;
        bool withPlain;
        const char *body;       // "head", "plain" or "html"
        const char *attachment; // "plain", "htm" or ""
    } cases[] = {
        {"Y", "N", true, "head", "plain"},
        {"N", "N", true, "plain", "htm"},
        {"Y", "Y", false, "html", ""},
        {"N", "Y", true, "plain", ""},
        {"N", "N", false, "head", "htm"},
    };
    // One peer serves all rows and numbers its messages onward, so row 1 is read from 1.eml and
    // row 5 from 5.eml.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.plainAttachment) + c.htmlBody + (c.withPlain ? " plain" : ""));
        WriteCommonSetting("Mail", "PlainAttachment", c.plainAttachment);
        WriteCommonSetting("Mail", "HTMLBody", c.htmlBody);
        // Made anew in each row, after the flags are written, so that no row works with the
        // settings of the row before.
        PrintUtility utility(Recording());
        HtmlOutput output(utility);
        ASSERT_EQ(output.MailPrintout(html_, c.withPlain ? plain_ : "", "reader@example.test",
                                      "Überfällige Medien"),
                  1);
        Mail m = ReadMail(Folder(), ++n);
        EXPECT_EQ(m.sender, "desk@library.test");
        EXPECT_NE(m.recipients.find("reader@example.test"), std::string::npos);
        // The Bcc address must be among the envelope recipients, or the archive gets no copy,
        // while the message text the reader receives must not contain it anywhere.
        EXPECT_NE(m.recipients.find("archive@library.test"), std::string::npos);
        EXPECT_EQ(m.headers.count("Bcc"), 0u);
        EXPECT_EQ(m.raw.find("archive@library.test"), std::string::npos);
        EXPECT_EQ(m.headers["Subject"], "Überfällige Medien");
        ASSERT_FALSE(m.payloads.empty());
        std::string body = Trimmed(m.payloads[0]);
        std::string want = std::string(c.body) == "head"    ? "Dear reader, your notice is attached."
                           : std::string(c.body) == "plain" ? "Overdue: 2 items"
                                                            : "<html><body><p>Overdue: 2 items</p></body></html>";
        EXPECT_EQ(body, want);
        if (!*c.attachment) {
            EXPECT_EQ(m.parts.size(), 1u);
        } else {
            ASSERT_EQ(m.parts.size(), 2u);
            // The HTML file is notice.mail on disk but is attached as notice.htm.
            std::string name = std::string(c.attachment) == "plain" ? "notice.plain" : "notice.htm";
            EXPECT_NE(m.parts[1].find(name), std::string::npos) << m.parts[1];
        }
        // Only the copy is gone; the printout's own files stay.
        EXPECT_FALSE(fs::exists(roots_.path() + "/notice.htm"));
        EXPECT_TRUE(fs::exists(html_));
        EXPECT_TRUE(reports_.empty());
    }
}

// Calls SendEmail directly, with the attachments as one text separated by a semicolon. Here the
// HTML file keeps its own name, notice.mail, unlike in MailPrintout.
TEST_F(PrintMail, TwoAttachmentsAndTheFromAddressForAnEmptySender) {
    UsePeer(true);
    PrintUtility utility(Recording());
    EXPECT_TRUE(utility.IsMailConfigured());
    ASSERT_TRUE(utility.SendEmail("reader@example.test", "Two", "See both.", "",
                                  html_ + ";" + plain_, "", "", "", ""));
    Mail m = ReadMail(Folder(), 1);
    EXPECT_EQ(m.sender, "desk@library.test");
    // The text comes first, then the two files in the order of the list.
    ASSERT_EQ(m.parts.size(), 3u);
    EXPECT_EQ(Trimmed(m.payloads[0]), "See both.");
    EXPECT_NE(m.parts[1].find("notice.mail"), std::string::npos);
    EXPECT_NE(m.parts[2].find("notice.plain"), std::string::npos);
}

// The port is split off only when secure mail is on and something follows the colon. With N,
// "mail.library.test:587" stays whole as the host and the port is empty; a bare colon at the end
// stays in the host even with Y. Nothing is sent here.
TEST_F(PrintMail, ServerTextKeepsItsColonWithoutSecureMail) {
    struct Case { const char *server, *secure, *host, *port; } cases[] = {
        {"mail.library.test:587", "Y", "mail.library.test", "587"},
        {"mail.library.test:587", "N", "mail.library.test:587", ""},
        {"mail.library.test:", "Y", "mail.library.test:", ""},
    };
    for (const Case &c : cases) {
        WriteCommonSetting("Mail", "MailServer", c.server);
        WriteCommonSetting("Mail", "UseSecureSMTP", c.secure);
        PrintUtility utility(Recording());
        EXPECT_EQ(utility.MailServer(), c.host) << c.server;
        EXPECT_EQ(utility.MailPort(), c.port) << c.server;
    }
}

// Builds one record of the account file: the length of the scrambled value as three digits, then
// its bytes. A length of 5 gives "005" and five bytes. The bytes are taken by length, not up to a
// zero byte, and must fit the 64-byte buffer.
std::string Stored(const std::string &text) {
    char out[64];
    int length = 0;
    ScrambleValue(text.c_str(), out, length);
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", length);
    return digits + std::string(out, static_cast<size_t>(length));
}

// Removes the old file first, so that nothing of its mode carries over from an earlier case, and
// sets the mode last, because the umask can change the one a file is created with.
void WriteAccount(const std::string &path, const std::string &bytes, mode_t mode) {
    fs::create_directories(fs::path(path).parent_path());
    std::remove(path.c_str());
    WriteText(path, bytes);
    ::chmod(path.c_str(), mode);
}

TEST_F(PrintMail, AccountFileOnlyWhenPrivateAndLongEnough) {
    UsePeer(true, "LOGIN");
    std::string path = roots_.Common("EMailPwd.dat");
    // Two records one after the other, the user name first and then the password.
    std::string good = Stored("alice") + Stored("s3cret");
    // Only the owner may have access: read permission for the group alone (0640) already leaves
    // the user empty. The last row cuts the file to six bytes, the three digits and the three
    // bytes after them, which is too short for an account.
    struct Case { std::string bytes; mode_t mode; const char *user; } cases[] = {
        {good, 0600, "alice"},
        {good, 0644, ""},
        {good, 0640, ""},
        {good.substr(0, 6), 0600, ""},
    };
    for (const Case &c : cases) {
        WriteAccount(path, c.bytes, c.mode);
        PrintUtility utility(Recording());
        EXPECT_EQ(utility.MailUser(), c.user) << std::oct << c.mode << " " << c.bytes.size();
    }
    // Copied from the installation's common folder when the data root has none, kept private.
    std::remove(path.c_str());
    std::string installed = GetRootFolder(ProgramNumber(), 4) + "/EMailPwd.dat";
    // The installed file may be readable by others; what counts is the mode of the copy, which
    // must come out as 0600.
    WriteAccount(installed, good, 0644);
    PrintUtility utility(Recording());
    EXPECT_EQ(utility.MailUser(), "alice");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves out the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PrintMail, SecureMailLogsInAfterStartTls) {
    std::string cert = roots_.path() + "/cert.pem", key = roots_.path() + "/key.pem";
    ASSERT_EQ(RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                       "-out", cert, "-days", "1", "-subj", "/CN=localhost", "-addext",
                       "subjectAltName=DNS:localhost,IP:127.0.0.1"},
                      roots_.path() + "/openssl.log"),
              0);
    peer_ = std::make_unique<SmtpPeer>(Folder(), "--tls " + Quoted(cert) + " " + Quoted(key) + " --auth");
    // The new peer has its own port, which must be stored before UsePeer writes it to the
    // settings.
    port_ = peer_->port();
    ASSERT_GT(port_, 0);
    UsePeer(true, "LOGIN");
    WriteCommonSetting("Mail", "CAFile", cert.c_str());
    WriteAccount(roots_.Common("EMailPwd.dat"), Stored("alice") + Stored("s3cret"), 0600);
    PrintUtility utility(Recording());
    HtmlOutput output(utility);
    EXPECT_EQ(output.MailPrintout(html_, plain_, "reader@example.test", "Notice"), 1);
    EXPECT_TRUE(reports_.empty());
    Mail m = ReadMail(Folder(), 1);
    EXPECT_NE(m.recipients.find("reader@example.test"), std::string::npos);
    // A wrong password is refused by the server and reported by its key.
    WriteAccount(roots_.Common("EMailPwd.dat"), Stored("alice") + Stored("wrong"), 0600);
    // A second utility, made after the account file was rewritten, so that the login uses the new
    // password and not one the first utility may hold.
    PrintUtility refused(Recording());
    HtmlOutput output2(refused);
    EXPECT_EQ(output2.MailPrintout(html_, plain_, "reader@example.test", "Notice"), 0);
    EXPECT_EQ(reports_, std::vector<std::string>{"AUTH_FAILED"});
}

// A failed mail makes Deliver answer 0 with either method, but with PRINT_METHOD_BOTH the printout
// still goes to the print hook. Both are checked with and without a log file set.
TEST_F(PrintMail, FailedSendAnswersZeroAndMailAndPrintStillPrints) {
    peer_.reset(); // nothing listens on its port any more
    // port_ still holds the ended peer's number, so the settings name a port where the connection
    // fails.
    UsePeer(true);
    std::vector<std::string> printed;
    HtmlOutputHooks hooks;
    hooks.replacePrintBrowser = [](const std::string &) { return true; };
    hooks.printFile = [&](const std::string &html, bool, int, const std::string &) {
        printed.push_back(html);
        return true;
    };
    SetHtmlOutputHooks(hooks);
    for (bool spooler : {false, true}) {
        SCOPED_TRACE(spooler ? "Spooler" : "client");
        reports_.clear();
        printed.clear();
        std::string logPath = roots_.path() + "/spool.log";
        std::FILE *log = spooler ? std::fopen(logPath.c_str(), "w") : nullptr;
        PrintUtility utility(Recording());
        utility.SetLogFile(log);
        PrintoutInfo info;
        info.email = "reader@example.test";
        info.subject = "Notice";
        info.method = PRINT_METHOD_MAIL;
        EXPECT_EQ(utility.Output().Deliver(html_, plain_, html_, info), 0);
        info.method = PRINT_METHOD_BOTH;
        EXPECT_EQ(utility.Output().Deliver(html_, plain_, html_, info), 0);
        // One entry after two deliveries: the mail-only one printed nothing, and the other printed
        // once in spite of the failed mail.
        EXPECT_EQ(printed, std::vector<std::string>{html_});
        EXPECT_EQ(reports_, (std::vector<std::string>{"UNABLE_TO_CONNECT_TO_SERVER",
                                                      "UNABLE_TO_CONNECT_TO_SERVER"}));
        if (log) std::fclose(log);
    }
    // The print hook refers to the local list printed, so it must be gone before the test returns.
    SetHtmlOutputHooks({});
}

// A line break in a subject or address would begin a further header line, such as a second
// recipient. Both texts are refused before sending, each with its own report and the answer 0.
TEST_F(PrintMail, HeaderTextsWithLineBreaksAreRefused) {
    UsePeer(true);
    PrintUtility utility(Recording());
    HtmlOutput output(utility);
    EXPECT_EQ(output.MailPrintout(html_, plain_, "reader@example.test", "Notice\r\nBcc: x@evil.test"), 0);
    EXPECT_EQ(output.MailPrintout(html_, plain_, "reader@example.test\nCc: x@evil.test", "Notice"), 0);
    EXPECT_EQ(reports_, (std::vector<std::string>{"MAIL_BAD_HEADER", "MAIL_BAD_HEADER"}));
    // The peer would number its first message 1, so without this file neither call delivered
    // anything.
    EXPECT_FALSE(fs::exists(Folder() + "/1.eml"));
}

} // namespace
