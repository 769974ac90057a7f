// Sends through the queue to a real SMTP peer (aiosmtpd on loopback) and to scripted peers, and
// reads what arrived with Python's email parser, munpack and base64.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "client/core/settings.h"
#include "client/mail/mail_queue.h"
#include "client/mail/smtp_connection.h"
#include "client/mail/tests/mail_support.h"

namespace {

// Sends mails through the queue and checks three things: the result and error text, what the peer
// received, and what the log shows. The Smtp fixture gives each test its own folder with the
// client's roots, a place for the peer's records and one for unpacked parts; its send() takes a
// slot, fills it, sends and releases it. For mail number n the real peer leaves n.env with the
// envelope and n.eml with the text, which read_mail.py then takes apart. Scripted peers serve for
// the replies and silences that a real server would not produce on demand.
std::string script(const char *name) { return std::string(KV_SOURCE_DIR) + "/client/mail/tests/" + name; }

class Smtp : public ::testing::Test {
protected:
    void SetUp() override {
        // Any output of the import counts as missing, a mere warning included, since the error
        // stream is read as well.
        if (!HaveTool("/usr/bin/python3") || RunTool("/usr/bin/python3 -c 'import aiosmtpd' 2>&1").size() > 0)
            GTEST_SKIP() << "python3-aiosmtpd missing";
        UseRoots(dir_);
        WriteCommonSetting("General", "SMTPLog", "Y");
        std::filesystem::create_directories(dir_.File("peer"));
        std::filesystem::create_directories(dir_.File("out"));
    }
    void TearDown() override {
        // The pump and the clock may hold references to locals of the test that has just ended, so
        // they must be gone before the next send.
        SetMailPump(nullptr);
        SetMailClock(nullptr);
        ClearRoots();
    }
    std::string log() { return ReadBytes(BuildDataProgramPath({"files", "smtp_server.log"})); }

    // One send through a slot filled by fill; the error text in *error.
    int send(int port, const std::function<void(int)> &fill, bool secure, std::string *error) {
        int job = MailQueueNewJob();
        MailQueueSetServer(job, "127.0.0.1");
        MailQueueSetPort(job, std::to_string(port));
        MailQueueSetSenderAddress(job, "desk@library.example");
        MailQueueSetTo(job, "reader@x.example");
        MailQueueSetBody(job, "Hello");
        // fill runs after the defaults, so a test can replace any of them, such as the recipient
        // or the body.
        fill(job);
        int rc = secure ? MailQueueSendSecure(job, error) : MailQueueSend(job, error);
        MailQueueRelease(job);
        return rc;
    }
    // Reads mail n back as lines of facts. The same run writes each part to out/part-N.bin, so the
    // part files can be read only after this call.
    std::string facts(int n) {
        return RunTool("/usr/bin/python3 " + Quoted(script("read_mail.py")) + " " +
                       Quoted(dir_.File("peer/" + std::to_string(n) + ".eml")) + " " + Quoted(dir_.File("out")));
    }
    TempDir dir_;
};

std::string allBytes(size_t size) {
    std::string s(size, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values in each block of 256. The added i /
    // 256 shifts every block by one, so that neighbouring blocks differ: byte 0 is 0 and byte 256
    // is 1. A lost or swapped block would therefore show.
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

TEST_F(Smtp, WholeMailArrives) {
    SmtpPeer peer(dir_.File("peer"));
    ASSERT_TRUE(peer.ok());
    WriteBytes(dir_.File("page.htm"), "<p>first</p>\n.y\n");
    // 54 bytes fill one base64 line of 72 characters, so 53, 54 and 55 lie just below, on and just
    // above the line end. Nothing at all, a single byte and a full megabyte are the other
    // extremes.
    const size_t sizes[] = {0, 1, 53, 54, 55, 1 << 20};
    std::vector<std::string> names;
    for (size_t size : sizes) {
        names.push_back("att" + std::to_string(size) + ".bin");
        WriteBytes(dir_.File(names.back()), allBytes(size));
    }
    std::string error;
    ASSERT_EQ(send(peer.port(), [&](int job) {
        MailQueueSetTo(job, "to1@x.example;Ann <to2@x.example>");
        MailQueueSetCc(job, "cc@x.example");
        MailQueueSetBcc(job, "bcc@x.example");
        MailQueueSetSubject(job, "Overdue items");
        // Lines that begin with a dot are the ones SMTP has to double on the way, and a lone dot
        // would otherwise end the mail early.
        MailQueueSetBody(job, "Dear reader\n.\n..\n.x\nend");
        MailQueueSetInlineFile(job, dir_.File("page.htm"));
        for (const std::string &n : names) MailQueueAddAttachment(job, dir_.File(n));
    }, false, &error), 1) << error;

    std::string env = ReadBytes(dir_.File("peer/1.env"));
    // The Bcc address has to be in the envelope, or its reader gets no mail, while the header
    // facts below must not show it.
    EXPECT_NE(env.find("to1@x.example to2@x.example cc@x.example bcc@x.example\n"), std::string::npos) << env;
    std::string f = facts(1);
    std::string want = "type multipart/mixed\npart text/html -\npart text/plain -\n";
    for (const std::string &n : names) want += "part application/octet-stream " + n + "\n";
    EXPECT_EQ(f.substr(0, want.size()), want) << f;
    EXPECT_EQ(f.find("header Bcc"), std::string::npos);
    EXPECT_NE(f.find("header Cc <cc@x.example>"), std::string::npos);
    // The parser gives lines with LF; the bytes that arrived have the dot lines unchanged.
    EXPECT_EQ(ReadBytes(dir_.File("out/part-1.bin")), "<p>first</p>\n.y");
    EXPECT_EQ(ReadBytes(dir_.File("out/part-2.bin")), "Dear reader\n.\n..\n.x\nend");
    std::string eml = ReadBytes(dir_.File("peer/1.eml"));
    EXPECT_NE(eml.find("\r\n\r\n<p>first</p>\r\n.y\r\n"), std::string::npos);
    EXPECT_NE(eml.find("\r\n\r\nDear reader\r\n.\r\n..\r\n.x\r\nend\r\n"), std::string::npos);
    for (size_t i = 0; i < names.size(); ++i) {
        // Parts 1 and 2 are the page and the body, so the attachments start at part 3.
        EXPECT_EQ(ReadBytes(dir_.File("out/part-" + std::to_string(i + 3) + ".bin")), allBytes(sizes[i])) << names[i];
        // base64 -w 72 gives the same lines.
        std::string oracle = RunTool("base64 -w 72 " + Quoted(dir_.File(names[i])));
        std::string crlf;
        // The tool ends its lines with LF and the mail with CRLF, so its output is converted
        // before the search. For the empty file it prints nothing, and only the blank line after
        // the header is compared.
        for (char c : oracle) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_NE(eml.find("filename=\"" + names[i] + "\"\r\n\r\n" + crlf), std::string::npos) << names[i];
    }
    if (HaveTool("munpack")) {
        std::filesystem::create_directories(dir_.File("unpacked"));
        RunTool("cd " + Quoted(dir_.File("unpacked")) + " && munpack -q -t " + Quoted(dir_.File("peer/1.eml")) +
                " >/dev/null 2>&1");
        for (size_t i = 1; i < names.size(); ++i)
            EXPECT_EQ(ReadBytes(dir_.File("unpacked/" + names[i])), allBytes(sizes[i])) << names[i];
    }

    // A second mail is a connection of its own.
    ASSERT_EQ(send(peer.port(), [](int) {}, false, &error), 1) << error;
    auto port = [&](int n) {
        std::string e = ReadBytes(dir_.File("peer/" + std::to_string(n) + ".env"));
        // The last line of the record holds the client's port. The backward search starts before
        // the final line break, which would otherwise be the one it finds.
        return e.substr(e.rfind('\n', e.size() - 2) + 1);
    };
    EXPECT_NE(port(1), port(2));
    std::string l = log();
    EXPECT_NE(l.find("OUT  ["), std::string::npos);
    EXPECT_NE(l.find("] RCPT TO: <bcc@x.example>\n"), std::string::npos);
    EXPECT_NE(l.find("IN  "), std::string::npos);
    EXPECT_EQ(l.find("Dear reader"), std::string::npos); // no DATA text
    EXPECT_EQ(l.find("Content-Type"), std::string::npos);
    size_t quits = 0;
    // One 221 reply for each mail shows that both connections were ended with QUIT and answered.
    for (size_t at = l.find("] 221"); at != std::string::npos; at = l.find("] 221", at + 1)) ++quits;
    EXPECT_EQ(quits, 2u);
}

TEST_F(Smtp, DialoguesWithTheRealPeer) {
    SmtpPeer peer(dir_.File("peer"));
    ASSERT_TRUE(peer.ok());
    struct Case {
        const char *what, *sender, *to;
        int result;
        const char *error; // prefix
    };
    // One accepted recipient is enough for the mail to go out; only when all are refused does the
    // send fail.
    const Case cases[] = {
        {"one To refused, one accepted", "desk@x", "refuse1@x.example;ok@x.example", 1, ""},
        {"every To refused", "desk@x", "refuse1@x.example;refuse2@x.example", 0, "FAIL_ALL_RECIPIENTS"},
        {"552 after DATA", "full@x", "ok@x.example", 0, "SMTP Error [552] Requested mail action aborted"},
    };
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(send(peer.port(), [&](int job) {
            MailQueueSetSenderAddress(job, c.sender);
            MailQueueSetTo(job, c.to);
        }, false, &error), c.result) << c.what;
        // Only the beginning is compared, because the server's reply may continue. An empty prefix
        // matches everything, so in the first case the result alone decides.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
    }
    EXPECT_EQ(ReadBytes(dir_.File("peer/1.env")).find("refuse"), std::string::npos);
    // This is checked after all three cases, so the mail answered with 552 must not have left a
    // second file either.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("peer/2.eml"))); // no DATA for the refused ones
}

TEST_F(Smtp, StoppedServer) {
    int port;
    {
        // The peer lives only in this block. Its destructor waits for the process to end, so the
        // port is known but nobody listens on it any more.
        SmtpPeer peer(dir_.File("peer"));
        port = peer.port();
    }
    std::string error;
    EXPECT_EQ(send(port, [](int) {}, false, &error), 0);
    EXPECT_EQ(error, "UNABLE_TO_CONNECT_TO_SERVER");
}

TEST_F(Smtp, AuthenticationAfterStartTls) {
    if (!HaveTool("openssl")) GTEST_SKIP() << "openssl missing";
    std::string cert = dir_.File("cert.pem"), key = dir_.File("key.pem");
    int status = 0;
    RunTool("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Quoted(key) + " -out " + Quoted(cert) +
                " -days 1 -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 2>/dev/null",
            &status);
    ASSERT_EQ(status, 0);
    SmtpPeer peer(dir_.File("peer"), "--tls " + Quoted(cert) + " " + Quoted(key) + " --auth");
    ASSERT_TRUE(peer.ok());
    struct Case {
        const char *method, *user, *password, *caFile;
        int result;
        const char *error;
    };
    // The method name is taken in either case. A method outside the supported ones and an empty
    // user each have an error of their own, different from a refused password.
    const Case cases[] = {
        {"LOGIN", "alice", "s3cret", "cert", 1, ""},
        {"PLAIN", "alice", "s3cret", "cert", 1, ""},
        {"login", "alice", "s3cret", "cert", 1, ""},
        {"LOGIN", "alice", "wrong", "cert", 0, "AUTH_FAILED"},
        {"PLAIN", "alice", "wrong", "cert", 0, "AUTH_FAILED"},
        {"CRAM-MD5", "alice", "s3cret", "cert", 0, "AUTH_NOT_SUPPORTED"},
        {"LOGIN", "", "s3cret", "cert", 0, "AUTH_USER_MISSING"},
        {"LOGIN", "alice", "s3cret", "", 0, "TLS_FAILED"}, // the system store does not know it
    };
    for (const Case &c : cases) {
        // The caFile column only says yes or no: any text puts in the path of the test's
        // certificate, an empty one passes nullptr. The setting outlasts a send, so every round
        // writes it again.
        WriteCommonSetting("Mail", "CAFile", *c.caFile ? cert.c_str() : nullptr);
        std::string error;
        EXPECT_EQ(send(peer.port(), [&](int job) {
            MailQueueSetUser(job, c.user);
            MailQueueSetPassword(job, c.password);
            MailQueueSetAuthMethod(job, c.method);
        }, true, &error), c.result) << c.method << " " << c.password;
        EXPECT_EQ(error, c.error) << c.method << " " << c.password;
    }
    std::string l = log();
    EXPECT_NE(l.find("] STARTTLS\n"), std::string::npos);
    EXPECT_NE(l.find("] ****\n"), std::string::npos);
    for (const char *secret : {"s3cret", "czNjcmV0", "AGTgfXUkRTHcX6PrtJ", "d3Jvbmc"})
        EXPECT_EQ(l.find(secret), std::string::npos) << secret;
    // The log is the user's alone.
    auto perms = std::filesystem::status(BuildDataProgramPath({"files", "smtp_server.log"})).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST_F(Smtp, NoCredentialsWithoutStartTls) {
    SmtpPeer peer(dir_.File("peer"), "--auth"); // offers AUTH, no STARTTLS
    ASSERT_TRUE(peer.ok());
    std::string error;
    // This is the secure send with full credentials, to a peer that would accept AUTH over the
    // open connection. It has to fail rather than send the password unencrypted.
    EXPECT_EQ(send(peer.port(), [](int job) {
        MailQueueSetUser(job, "alice");
        MailQueueSetPassword(job, "s3cret");
        MailQueueSetAuthMethod(job, "PLAIN");
    }, true, &error), 0);
    EXPECT_EQ(error, "AUTH_NOT_SUPPORTED");
    // The error text alone would not tell whether an AUTH line had already gone out; the log does.
    EXPECT_EQ(log().find("] AUTH"), std::string::npos); // offered, never used
}

TEST_F(Smtp, ScriptedDialogues) {
    using S = std::vector<PeerStep>;
    struct Case {
        const char *what;
        S steps;
        int result;
        const char *error;
        bool secure = false;
    };
    // The steps answer, in order, the connection itself, HELO, MAIL, RCPT, DATA, the text up to
    // its lone dot, and QUIT. The first and the sixth do not wait for a single command line.
    const S wholeDialogue{{false, {"220 ready\r\n"}},
                          {true, {"250 hello\r\n"}},
                          {true, {"250 ok\r\n"}},
                          {true, {"250 ok\r\n"}},
                          {true, {"354 go\r\n"}},
                          {false, {"250 queued\r\n"}, 0, true},
                          {true, {"221 bye\r\n"}}};
    std::vector<Case> cases;
    cases.push_back({"greeting 554", S{{false, {"554 go away\r\n"}}}, 0, "SERVER_DIDNOT_RESPOND"});
    cases.push_back({"secure send without a method: HELO, no AUTH", wholeDialogue, 1, "", true});
    // The pieces come 30 ms apart, so the greeting is complete after 60 ms and the reply to HELO
    // after 90. A client that took the first piece for the whole reply would send its next command
    // too soon.
    cases.push_back({"multi-line replies over several receives",
                     S{{false, {"220-welcome\r\n", "220 ready\r\n"}, 30},
                       {true, {"250-first\r\n", "250-second\r\n", "250 last\r\n"}, 30},
                       {true, {"250 ok\r\n"}},
                       {true, {"250 ok\r\n"}},
                       {true, {"354 go\r\n"}},
                       {false, {"250-queued\r\n250 as 1\r\n"}, 0, true},
                       {true, {"221 bye\r\n"}}},
                     1, ""});
    for (const Case &c : cases) {
        ScriptedPeer peer(c.steps);
        std::string error;
        // A user without a method must not lead to AUTH, not even in the secure send; the check
        // that MAIL comes straight after HELO depends on this.
        EXPECT_EQ(send(peer.port(), [](int job) { MailQueueSetUser(job, "alice"); }, c.secure, &error), c.result)
            << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // Received() ends the peer and waits for its thread, so it may be called only after the
        // send has returned.
        auto got = peer.Received();
        if (c.result == 1) {
            // Each command waited for the whole reply to the one before.
            ASSERT_GE(got.size(), 4u);
            // Only the start is compared, because the host name after HELO depends on the machine.
            EXPECT_EQ(got[0].rfind("HELO ", 0), 0u);
            EXPECT_EQ(got[1], "MAIL From: <desk@library.example>\r\n");
            EXPECT_EQ(got[2], "RCPT TO: <reader@x.example>\r\n");
            EXPECT_EQ(got.back(), "QUIT\r\n");
        }
    }
}

TEST(SmtpReply, ReadUpToTheFinalLine) {
    struct Case {
        const char *bytes;
        size_t length;
        int code;
    };
    // A reply ends at the first line without a dash after the code. In the second case three lines
    // of 7 bytes make 21, and the 354 line stays for the next call. Length 0 means that the final
    // line has not arrived complete.
    const Case cases[] = {
        {"250 ok\r\n", 8, 250},
        {"250-a\r\n250-b\r\n250 c\r\n354 next\r\n", 21, 250},
        {"250-a\r\n250-b\r\n", 0, 0}, // still coming
        {"250 ok", 0, 0},
        {"221\r\n", 5, 221},
        {"hello\n", 6, 0}, // no reply line: ends the reply, no code
        {"55x error\r\n", 11, 0},
    };
    for (const Case &c : cases) {
        int code = -1;
        EXPECT_EQ(SmtpReplyLength(c.bytes, &code), c.length) << c.bytes;
        // For an unfinished reply the code has no meaning and is not compared.
        if (c.length > 0) EXPECT_EQ(code, c.code) << c.bytes;
    }
    // Only a dot at the start of a line is doubled; the one at the end of "x." stays single.
    EXPECT_EQ(SmtpStuff(".\r\n..\r\n.x\r\nx.\r\n"), "..\r\n...\r\n..x\r\nx.\r\n");
}

TEST_F(Smtp, TimeOutAndCancelByThePump) {
    // Time is simulated in milliseconds: it moves only when the pump moves it, so a time-out of a
    // minute passes without waiting.
    int64_t now = 0;
    SetMailClock([&] { return now; });
    {
        ScriptedPeer silent({}); // accepts and never answers
        SetMailPump([&] {
            // At 10 seconds for each call, the default limit is reached after six calls at the
            // earliest.
            now += 10000;
            return true;
        });
        std::string error;
        EXPECT_EQ(send(silent.port(), [](int) {}, false, &error), 0);
        // Silence before the greeting has this error; silence after it, as in the next block, ends
        // in SOCKET_ERROR.
        EXPECT_EQ(error, "SERVER_DIDNOT_RESPOND");
        EXPECT_GE(now, 60000); // [Mail] Timeout's default
    }
    {
        WriteCommonSetting("Mail", "Timeout", "5");
        ScriptedPeer greets(std::vector<PeerStep>{{false, {"220 hi\r\n"}}});
        // The pump of the first block is still installed. It refers only to now, which outlives
        // that block, and now starts again from 0 here.
        now = 0;
        std::string error;
        EXPECT_EQ(send(greets.port(), [](int) {}, false, &error), 0);
        EXPECT_EQ(error, "SOCKET_ERROR"); // no reply to HELO within 5 seconds
        // One call of the pump already passes the 5 seconds, so staying below 20000 proves that
        // the setting was used and not the default of 60.
        EXPECT_LT(now, 20000);
    }
    {
        ScriptedPeer greets(std::vector<PeerStep>{{false, {"220 hi\r\n"}}});
        // This pump leaves now alone, so no time-out can occur, and the error can come only from
        // its answer false, which cancels the send.
        SetMailPump([] { return false; });
        std::string error;
        EXPECT_EQ(send(greets.port(), [](int) {}, false, &error), 0);
        EXPECT_EQ(error, "SOCKET_ERROR");
    }
}

} // namespace
