// The mail options dialog through the headless back end: MailServer by the port, the sender kept
// when left empty, no method removing the account file, a stored method that is not offered,
// an account file that cannot be written, and the print utility mailing with the chosen
// method after STARTTLS to the recording aiosmtpd peer.
#include "apps/registrar/editor/mail_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/transport/message_coding.h"

namespace fs = std::filesystem;

namespace {

// The recording aiosmtpd peer of the mail tests on a free loopback port; it stops when its
// input closes.
class Peer {
public:
    // Starts the peer as a child process and waits until it has printed its port as the first
    // line. If a pipe or the fork fails, port() stays 0, which the caller has to check.
    Peer(const std::string &folder, const std::string &options) {
        fs::create_directories(folder);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            // The exec makes Python take over the shell's process, so pid_ is the peer itself. The
            // options go in unquoted because they hold several words; the caller quotes the paths
            // in them.
            std::string cmd = "exec /usr/bin/python3 " +
                              Quoted(std::string(KV_SOURCE_DIR) + "/client/mail/tests/smtp_peer.py") +
                              " " + Quoted(folder) + " " + options;
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // This write end is held open for the peer's whole life. O_CLOEXEC keeps the child from
        // holding a copy of it across the exec, which would prevent the end of input from ever
        // reaching the peer.
        input_ = in[1];
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // A peer that ends before printing gives end of file and an empty line, which atoi turns
        // into port 0.
        port_ = std::atoi(line.c_str());
    }
    ~Peer() {
        // Closing must come before waitpid: the peer stops only at the end of its input, so the
        // other order would wait forever.
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }

private:
    int pid_ = -1, input_ = -1, port_ = 0;
};

// Builds one record of the account file: a three-digit length, then that many scrambled bytes,
// taken by length and not up to a terminator. The text must be short enough for its scrambled form
// to fit the 64 bytes.
std::string Stored(const std::string &text) {
    char out[64];
    int length = 0;
    ScrambleValue(text.c_str(), out, length);
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", length);
    return digits + std::string(out, size_t(length));
}

// Gives the tests a stored server without a port and a stored sender, and reads results back from
// the settings and account files rather than from the dialog.
class MailOptions : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        WriteCommonSetting("Mail", "MailServer", "mail.library.test");
        WriteCommonSetting("Mail", "FromAddress", "desk@library.test");
    }
    std::string Ini() const { return GetSettingsFilePath(ProgramNumber(), 2); }
    // [Mail] read back from the file by crudini; "<none>" when the key is not there.
    std::string Stored(const char *key) const {
        int status = 0;
        std::string out = RunTool("crudini --get " + Quoted(Ini()) + " Mail " + key + " 2>/dev/null",
                                  "", &status);
        if (status != 0) return "<none>";
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    std::string Account() const { return MailOptionsDlg::AccountFilePath(); }
    // Puts an account in place before a PrintUtility is built: the user's record first, then the
    // password's.
    void WriteAccount(const std::string &user, const std::string &password) {
        // The mode given to open counts only when the file is created, so an old file has to go
        // first for 0600 to apply.
        std::remove(Account().c_str());
        int fd = ::open(Account().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The leading :: is needed because the member Stored, which reads a setting, hides the
        // free function.
        std::string bytes = ::Stored(user) + ::Stored(password);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    }
    // Changes a field as typing would: the text is set, then the parent gets the change
    // notification that lets it react, for instance by enabling OK.
    static void Set(UiTestDriver &d, int id, const std::string &text) {
        UiWindow *w = d.Control(id);
        ASSERT_NE(w, nullptr) << id;
        w->SetText(text);
        CurrentUi()->Send(w->Parent(), UI_COMMAND, MakeCommandParam(id, UI_EN_CHANGE), w->Handle());
    }
};

// An empty port and 25 both leave the server setting bare; another port is joined to it with a
// colon, and the utility splits the two again.
TEST_F(MailOptions, ServerWithItsPortUnlessTwentyFive) {
    struct Case { const char *port, *setting, *utilityServer, *utilityPort; } cases[] = {
        {"", "mail.library.test", "mail.library.test", ""},
        {"25", "mail.library.test", "mail.library.test", ""},
        {"2525", "mail.library.test:2525", "mail.library.test", "2525"},
    };
    // The 2525 row must stay last: each pass expects the dialog to open with port 25, which holds
    // only while no other port has been stored.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        PrintUtility print;
        MailOptionsDlg dialog(nullptr, print);
        const int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(d.Text(MailOptionsDlg::kPort), "25");
            // The blanks around the name must be gone from both the setting and the utility.
            Set(d, MailOptionsDlg::kServer, "  mail.library.test ");
            Set(d, MailOptionsDlg::kPort, c.port);
            d.ClickListLine(MailOptionsDlg::kAuthType, 1); // LOGIN: the port is the utility's own
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_EQ(Stored("MailServer"), c.setting);
        EXPECT_EQ(print.MailServer(), c.utilityServer);
        EXPECT_EQ(print.MailPort(), c.utilityPort);
        // A restarted client reads the same back.
        PrintUtility again;
        EXPECT_EQ(again.MailServer(), c.utilityServer);
        EXPECT_EQ(again.MailPort(), c.utilityPort);
    }
    // Letters in the port are not taken; a blank server keeps OK disabled and the dialog open.
    PrintUtility print;
    MailOptionsDlg dialog(nullptr, print);
    const int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        Set(d, MailOptionsDlg::kPort, "25a87");
        EXPECT_EQ(d.Text(MailOptionsDlg::kPort), "2587");
        Set(d, MailOptionsDlg::kServer, "   ");
        EXPECT_FALSE(d.Enabled(IDOK));
        // Return must not close the dialog while OK is disabled; the steps after it and the final
        // IDCANCEL show that it stayed open.
        d.PressKey(VK_RETURN);
        Set(d, MailOptionsDlg::kServer, "other.test");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);
    // Still the value from the last pass of the loop, so neither 2587 nor other.test was written
    // on Cancel.
    EXPECT_EQ(Stored("MailServer"), "mail.library.test:2525");
}

TEST_F(MailOptions, EmptySenderKeepsTheStoredOneAndHtmlBodyFollowsTheBox) {
    PrintUtility print;
    MailOptionsDlg dialog(nullptr, print);
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(MailOptionsDlg::kFrom), "desk@library.test");
        // Blanks alone count as an empty sender, so the stored address stays in the file and in
        // the utility.
        Set(d, MailOptionsDlg::kFrom, "  ");
        d.Press(MailOptionsDlg::kHtmlBody);
        d.Press(IDOK);
    });
    EXPECT_EQ(Stored("FromAddress"), "desk@library.test");
    EXPECT_EQ(print.FromAddress(), "desk@library.test");
    EXPECT_EQ(Stored("HTMLBody"), "Y");
    EXPECT_TRUE(print.Output().HtmlBody());
    EXPECT_EQ(Stored("AuthMethod"), "");
    EXPECT_EQ(Stored("UseSecureSMTP"), "N");
}

TEST_F(MailOptions, NoMethodEmptiesTheAccountAndRemovesItsFile) {
    WriteCommonSetting("Mail", "UseSecureSMTP", "Y");
    WriteCommonSetting("Mail", "AuthMethod", "PLAIN");
    WriteAccount("alice", "s3cret");
    PrintUtility print;
    // The utility reads the account when it is built, which is why the settings and the file are
    // written before it.
    ASSERT_EQ(print.MailUser(), "alice");
    MailOptionsDlg dialog(nullptr, print);
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        // The list lines are 0 for no method, 1 for LOGIN and 2 for PLAIN.
        EXPECT_EQ(d.Selection(MailOptionsDlg::kAuthType), 2);
        EXPECT_EQ(d.Text(MailOptionsDlg::kUser), "alice");
        EXPECT_EQ(d.Text(MailOptionsDlg::kPassword), "s3cret");
        d.ClickListLine(MailOptionsDlg::kAuthType, 0);
        EXPECT_EQ(d.Text(MailOptionsDlg::kUser), "");
        EXPECT_EQ(d.Text(MailOptionsDlg::kPassword), "");
        EXPECT_FALSE(d.Enabled(MailOptionsDlg::kUser));
        // Back to a method: the account the dialog holds returns.
        d.ClickListLine(MailOptionsDlg::kAuthType, 1);
        EXPECT_EQ(d.Text(MailOptionsDlg::kUser), "alice");
        EXPECT_TRUE(d.Enabled(MailOptionsDlg::kPassword));
        d.ClickListLine(MailOptionsDlg::kAuthType, 0);
        d.Press(IDOK);
    });
    // The file itself must be gone, not just emptied, and the utility that is already running must
    // forget the user too.
    EXPECT_FALSE(fs::exists(Account()));
    EXPECT_EQ(print.MailUser(), "");
    EXPECT_EQ(Stored("AuthMethod"), "");
    EXPECT_EQ(Stored("UseSecureSMTP"), "N");
}

TEST_F(MailOptions, AMethodNotOfferedIsResetWithItsAccount) {
    WriteCommonSetting("Mail", "UseSecureSMTP", "Y");
    WriteCommonSetting("Mail", "AuthMethod", "CRAM");
    WriteAccount("alice", "s3cret");
    PrintUtility print;
    // The answer to the message is set up before the dialog runs; when the steps below start, the
    // method and the account have already been reset.
    driver->ExpectBox("not supported", IDOK);
    MailOptionsDlg dialog(nullptr, print);
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Selection(MailOptionsDlg::kAuthType), 0);
        EXPECT_EQ(d.Text(MailOptionsDlg::kUser), "");
        EXPECT_EQ(d.Text(MailOptionsDlg::kPassword), "");
        EXPECT_FALSE(d.Enabled(MailOptionsDlg::kUser));
        d.Press(IDCANCEL);
    });
    // Cancel writes nothing.
    EXPECT_EQ(Stored("AuthMethod"), "CRAM");
    // The reset was in the dialog's fields only; the account file survives Cancel like the
    // setting.
    EXPECT_TRUE(fs::exists(Account()));
}

TEST_F(MailOptions, AnAccountFileThatCannotBeWrittenIsReportedAndTheSettingsStay) {
    fs::remove(Account());
    // A folder that is not empty stands at the account's path, so the path can be neither opened
    // for writing nor cleared by a plain remove.
    fs::create_directories(Account() + "/in-the-way");
    PrintUtility print;
    driver->ExpectBox("could not be saved", IDOK);
    MailOptionsDlg dialog(nullptr, print);
    const int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.ClickListLine(MailOptionsDlg::kAuthType, 2);
        Set(d, MailOptionsDlg::kUser, "alice");
        Set(d, MailOptionsDlg::kPassword, "s3cret");
        d.Press(IDOK);
    });
    // The failed write is reported but does not undo the rest: the dialog ends with IDOK, the
    // method is stored and the running utility holds the account.
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(Stored("AuthMethod"), "PLAIN");
    EXPECT_EQ(Stored("UseSecureSMTP"), "Y");
    EXPECT_EQ(print.MailUser(), "alice");
}

TEST_F(MailOptions, ThePrintUtilityMailsWithTheChosenMethodAfterStartTls) {
    const std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
    int status = -1;
    RunTool("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Quoted(key) + " -out " +
                Quoted(cert) + " -days 1 -subj /CN=localhost -addext " +
                "subjectAltName=DNS:localhost,IP:127.0.0.1 2>/dev/null",
            "", &status);
    ASSERT_EQ(status, 0);
    WriteCommonSetting("Mail", "CAFile", cert.c_str());
    const std::string folder = dir.File("peer");
    Peer peer(folder, "--tls " + Quoted(cert) + " " + Quoted(key) + " --auth");
    ASSERT_GT(peer.port(), 0) << "aiosmtpd peer did not start";
    // Counts mails over both passes, as one peer serves them: LOGIN is recorded in 1.env and PLAIN
    // in 2.env.
    int n = 0;
    for (const char *method : {"LOGIN", "PLAIN"}) {
        SCOPED_TRACE(method);
        PrintUtility print;
        MailOptionsDlg dialog(nullptr, print);
        driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            Set(d, MailOptionsDlg::kServer, "127.0.0.1");
            Set(d, MailOptionsDlg::kPort, std::to_string(peer.port()));
            d.ClickListLine(MailOptionsDlg::kAuthType, std::string(method) == "LOGIN" ? 1 : 2);
            // The blanks around the user name are cut, as the read-back at the end of the pass
            // shows.
            Set(d, MailOptionsDlg::kUser, " alice ");
            Set(d, MailOptionsDlg::kPassword, "s3cret");
            d.Press(IDOK);
        });
        EXPECT_EQ(Stored("AuthMethod"), method);
        struct stat st {};
        ASSERT_EQ(::stat(Account().c_str(), &st), 0);
        // Only the owner may read or write the file, and neither the name nor the password may
        // appear in it as plain text.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const std::string bytes = ReadText(Account());
        EXPECT_EQ(bytes.find("alice"), std::string::npos);
        EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
        // Sent through the same utility the dialog was given, so the new server, port and account
        // must work without a restart.
        ASSERT_TRUE(print.SendEmail("reader@example.test", "Test", "A test mail.", "", "", "", "",
                                    "", ""));
        const std::string env = ReadText(folder + "/" + std::to_string(++n) + ".env");
        EXPECT_NE(env.find("reader@example.test"), std::string::npos);
        // The line breaks on both sides make the method match as a whole line and not as part of
        // other recorded text.
        EXPECT_NE(env.find("\n" + std::string(method) + "\n"), std::string::npos) << env;
        // A restarted client reads the same account back.
        PrintUtility again;
        EXPECT_EQ(again.MailUser(), "alice");
        EXPECT_EQ(again.MailPort(), std::to_string(peer.port()));
    }
}

} // namespace
