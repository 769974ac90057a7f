// The message builder: recipient lists, header lines, the Date zone and the subject as Python's
// email package reads them, the part order and the attachment lines.
#include "client/mail/mime_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "client/mail/tests/mail_support.h"
#include "server/foundation/dat.h"

namespace {

// Builds messages with MimeMessage and checks the text that comes out: recipient lists, header
// lines, the Date zone, the subject, the order of the parts and the encodings. The usual path is
// to fill the fields and add recipients and parts, then call FormatMessage, which leaves the
// finished text in header and body for the checks to search. A test that depends on the time
// installs fixedClock, sets fixedNow itself and takes the clock off again, because both outlive a
// single test. One test also writes the mail to disk and lets Python read it back.
time_t fixedNow = 0;
time_t fixedClock() { return fixedNow; }

std::string headerLine(const std::string &header, const std::string &name) {
    size_t at = header.find("\r\n" + name + ":");
    if (header.compare(0, name.size() + 1, name + ":") == 0) at = 0;
    else if (at == std::string::npos) return "<none>";
    else at += 2;
    return header.substr(at, header.find("\r\n", at) - at);
}

// Sets TZ for one scope and puts the old state back. had_ tells an unset variable from an empty
// one, which would mean UTC, and each change needs tzset before the C library's local time follows
// it.
class TimeZone {
public:
    explicit TimeZone(const char *zone) {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        // The old value is copied because the setenv that follows may make the pointer from getenv
        // invalid.
        if (had_) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (had_) ::setenv("TZ", old_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool had_;
    std::string old_;
};

TEST(MimeMessage, RecipientLists) {
    struct Case {
        const char *list;
        bool ok;
        std::vector<std::pair<std::string, std::string>> got; // address, name
    };
    const Case cases[] = {
        {"a@b.example", true, {{"a@b.example", ""}}},
        {"a@b.example;", true, {{"a@b.example", ""}, {"", ""}}},
        {"Ann Lee <ann@x.example>;bob@y.example", true, {{"ann@x.example", "Ann Lee "}, {"bob@y.example", ""}}},
        {" c@d ;;", true, {{" c@d ", ""}, {"", ""}, {"", ""}}},
        {"a@b;Bad <c@d;e@f", false, {{"a@b", ""}}},
        {"x> <y@z", false, {}},
    };
    for (const Case &c : cases) {
        MimeMessage m;
        EXPECT_EQ(m.AddRecipients(c.list, MAIL_TO), c.ok) << c.list;
        // The count must match before the loop below uses the expected entries as indexes.
        ASSERT_EQ(m.GetRecipientCount(MAIL_TO), static_cast<int>(c.got.size())) << c.list;
        for (size_t i = 0; i < c.got.size(); ++i) {
            std::string a, n;
            ASSERT_TRUE(m.GetRecipient(static_cast<int>(i), MAIL_TO, a, n));
            EXPECT_EQ(a, c.got[i].first) << c.list;
            EXPECT_EQ(n, c.got[i].second) << c.list;
        }
    }
    MimeMessage m;
    // List number 3 takes nothing and counts 0, and an index into an empty list makes GetRecipient
    // answer false.
    m.AddRecipient("a", "", 3);
    EXPECT_EQ(m.GetRecipientCount(3), 0);
    std::string a, n;
    EXPECT_FALSE(m.GetRecipient(0, MAIL_CC, a, n));
}

TEST(MimeMessage, HeaderLines) {
    DAT_SetClock(fixedClock);
    fixedNow = 1768000000;
    struct Case {
        const char *senderName, *to, *cc;
        const char *from, *toLine, *ccLine;
    };
    // Without a name the sender's address stands bare, with one it goes into angle brackets. The
    // empty entry after "a@b;" shows up as "<>", and the Cc line is written even when there is no
    // Cc.
    const Case cases[] = {
        {"", "a@b", "", "From: me@here", "To: <a@b>", "Cc: "},
        {"Desk", "a@b;", "c@d", "From: Desk <me@here>", "To: <a@b>,<>", "Cc: <c@d>"},
        {"", "Ann <a@b>;c@d", "E <e@f>;g@h", "From: me@here", "To: Ann <a@b>,<c@d>", "Cc: E <e@f>,<g@h>"},
    };
    for (const Case &c : cases) {
        MimeMessage m;
        m.senderAddress = "me@here";
        m.senderName = c.senderName;
        m.AddRecipients(c.to, MAIL_TO);
        if (*c.cc) m.AddRecipients(c.cc, MAIL_CC);
        m.AddRecipients("hidden@x", MAIL_BCC);
        m.FormatMessage();
        EXPECT_EQ(headerLine(m.header, "From"), c.from);
        EXPECT_EQ(headerLine(m.header, "To"), c.toLine);
        EXPECT_EQ(headerLine(m.header, "Cc"), c.ccLine);
        EXPECT_EQ(m.header.find("hidden"), std::string::npos);
        EXPECT_EQ(headerLine(m.header, "X-Mailer"), "X-Mailer: XQ Mail");
        EXPECT_EQ(headerLine(m.header, "Content-Type"),
                  "Content-Type: multipart/mixed; boundary=XQ_MAIL_PaRt_BoUnDaRy_05151998");
        // The header brings its own closing blank line, so header and body can be joined directly
        // to make the whole mail.
        EXPECT_EQ(m.header.substr(m.header.size() - 4), "\r\n\r\n");
    }
    DAT_SetClock(nullptr);
}

TEST(MimeMessage, UnsafeHeaderValuesAreFound) {
    const char *subjects[] = {"ok", "a\r\nBcc: x@y", "a\nb"};
    for (const char *s : subjects) {
        MimeMessage m;
        m.subject = s;
        m.AddRecipients("a@b", MAIL_TO);
        EXPECT_EQ(m.HeadersSafe(), std::string(s) == "ok") << s;
    }
    MimeMessage m;
    // A ">" in the address would close the angle brackets of the header line early.
    m.AddRecipient("a@b>x", "", MAIL_CC);
    EXPECT_FALSE(m.HeadersSafe());
    MimeMessage n;
    // The length is given because a plain C string would end at the zero byte and leave only "a".
    n.senderName = std::string("a\0b", 3);
    EXPECT_FALSE(n.HeadersSafe());
}

TEST(MimeMessage, WrapAt76) {
    std::string words;
    while (words.size() < 100) words += "word ";
    std::string wrapped = TextPartHandler::Wrap(words, 76);
    size_t br = wrapped.find("\r\n");
    ASSERT_NE(br, std::string::npos);
    // The blanks in words stand at 4, 9 and so on up to 74 and 79. A break at 74 keeps the line
    // within the limit and leaves no blank in front of it.
    EXPECT_LE(br, 77u);
    EXPECT_EQ(wrapped.substr(0, br), words.substr(0, br));
    EXPECT_NE(wrapped[br - 1], ' ');
    // A long word without a blank stays whole; short lines stay as they are.
    std::string longWord(120, 'x');
    // Position 2 means that a line break is put ahead of the word, even though nothing stands
    // before it.
    EXPECT_EQ(TextPartHandler::Wrap(longWord, 76).find(longWord), 2u);
    EXPECT_EQ(TextPartHandler::Wrap("short\r\nlines", 76), "short\r\nlines");
}

TEST(MimeMessage, SubjectLine) {
    std::string plain(80, 's');
    // A plain subject is cut to its first 76 characters, not folded.
    EXPECT_EQ(MailSubjectLine(plain, ""), "Subject: " + plain.substr(0, 76));
    EXPECT_EQ(MailSubjectLine("caf\xE9 au lait", "iso-8859-1"), "Subject: =?iso-8859-1?Q?caf=E9_au_lait?=");
    // 8-bit bytes never go out raw, and no word is longer than 75 characters.
    std::string line = MailSubjectLine(std::string(40, 'a') + "\xC3\xA9" + std::string(30, 'b'), "");
    // With no charset given, a subject with 8-bit bytes is labelled utf-8.
    EXPECT_EQ(line.rfind("Subject: =?utf-8?Q?", 0), 0u);
    // "Subject: " is 9 characters long, so the measuring starts at the first encoded word.
    size_t start = 9;
    while (start < line.size()) {
        size_t end = line.find("\r\n ", start);
        if (end == std::string::npos) end = line.size();
        EXPECT_LE(end - start, 75u);
        // Skips the line break and the blank that begins the next folded line, 3 characters in
        // all.
        start = end + 3;
    }
    for (unsigned char c : line) EXPECT_LT(c, 0x80);
}

TEST(MimeMessage, ZoneIsTheLocalOffset) {
    struct Case { const char *tz; time_t t; const char *zone; };
    // Kolkata proves that the minutes are worked out, New York the minus sign, and Sydney that
    // January can be summer time.
    const Case cases[] = {
        {"UTC", 1768000000, "+0000"},
        {"Europe/Berlin", 1768000000, "+0100"},   // January
        {"Europe/Berlin", 1783000000, "+0200"},   // July
        {"America/New_York", 1768000000, "-0500"},
        {"Asia/Kolkata", 1768000000, "+0530"},
        {"Australia/Sydney", 1768000000, "+1100"},
    };
    for (const Case &c : cases) {
        // The zone has to be set before MailZone asks for the local offset, and it is put back at
        // the end of each round.
        TimeZone zone(c.tz);
        EXPECT_EQ(MailZone(c.t), c.zone) << c.tz;
    }
}

TEST(MimeMessage, DateAndSubjectAsPythonReadsThem) {
    if (!HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
    TempDir dir;
    DAT_SetClock(fixedClock);
    fixedNow = 1768000000; // January 2026
    for (const char *tz : {"Europe/Berlin", "America/New_York", "Asia/Kolkata", "UTC", "Australia/Sydney"}) {
        TimeZone zone(tz);
        MimeMessage m;
        m.senderAddress = "me@here";
        m.AddRecipients("a@b", MAIL_TO);
        // Once encoded, this is too long for a single word of 75 characters, so Python has to join
        // several without losing or adding a blank.
        m.subject = "R\xC3\xA9sum\xC3\xA9 des pr\xC3\xAAts \xE2\x80\x94 janvier, tr\xC3\xA8s long sujet pour couper les mots";
        m.headerCharset = "utf-8";
        m.body = "text";
        m.FormatMessage();
        WriteBytes(dir.File("m.eml"), m.header + m.body);
        std::string facts = RunTool("/usr/bin/python3 " + Quoted(std::string(KV_SOURCE_DIR) + "/client/mail/tests/read_mail.py") +
                                    " " + Quoted(dir.File("m.eml")) + " " + Quoted(dir.path()));
        // Every zone must lead back to the same second. If Berlin's local time went out with
        // +0000, Python would read 1768003600, an hour too late. The line break at the end stops a
        // longer number from matching.
        EXPECT_NE(facts.find("date " + std::to_string(fixedNow) + "\n"), std::string::npos) << tz << facts;
        std::string want = "header Subject R\xC3\xA9sum\xC3\xA9 des pr\xC3\xAAts \xE2\x80\x94 janvier, tr\xC3\xA8s long sujet pour couper les mots\n";
        EXPECT_NE(facts.find(want), std::string::npos) << facts;
    }
    DAT_SetClock(nullptr);
}

TEST(MimeMessage, PartsAndAttachmentLines) {
    TempDir dir;
    WriteBytes(dir.File("page.htm"), "<p>hi</p>\n.y\n");
    WriteBytes(dir.File("data.dat"), "plain\n");
    // 54 bytes are 18 groups of three and so exactly 72 base64 characters, one full line. This is
    // where an extra empty line could slip in.
    std::string bytes54(54, 'z');
    WriteBytes(dir.File("b54.bin"), bytes54);
    WriteBytes(dir.File("empty.bin"), "");
    MimeMessage m;
    m.AddRecipients("a@b", MAIL_TO);
    m.body = "body text";
    m.bodyCharset = "iso-8859-1";
    m.inlineFile = dir.File("page.htm");
    m.AddPart(dir.File("b54.bin"), 1, "", 4);
    // The blanks around the path must be cut off, or the file would not be found under its name.
    m.AddPart("  " + dir.File("empty.bin") + " ", 1, "", 4);
    m.FormatMessage();
    const std::string &b = m.body;
    size_t html = b.find("Content-Type: text/html\r\n"), text = b.find("Content-Type: text/plain; charset=iso-8859-1");
    size_t a54 = b.find("file=\"b54.bin\"; name=\"b54.bin\""), aEmpty = b.find("filename=\"empty.bin\"");
    ASSERT_NE(html, std::string::npos);
    // A part that was not found has the largest possible position, so the next comparison in the
    // chain fails for it. The last one, empty.bin, is covered by the search for its whole block
    // further down.
    EXPECT_LT(html, text);
    EXPECT_LT(text, a54);
    EXPECT_LT(a54, aEmpty);
    EXPECT_EQ(b.rfind("This is a multi-part message in MIME format.\r\n\r\n--XQ_MAIL_PaRt_BoUnDaRy_05151998\r\n", 0), 0u);
    EXPECT_NE(b.find("<p>hi</p>\r\n.y\r\n"), std::string::npos); // no stuffing in the part itself
    std::string lines54;
    // Three "z" bytes encode to "enp6", and 18 such groups fill the line.
    for (int i = 0; i < 18; ++i) lines54 += "enp6";
    size_t enc = b.find("\r\n\r\n", a54) + 4;
    EXPECT_EQ(b.substr(enc, 72 + 6), lines54 + "\r\n\r\n\r\n");
    EXPECT_NE(b.find("filename=\"empty.bin\"\r\n\r\n\r\n\r\n--XQ_MAIL_PaRt_BoUnDaRy_05151998--\r\n"), std::string::npos);
    EXPECT_EQ(b.substr(b.size() - 36), "--XQ_MAIL_PaRt_BoUnDaRy_05151998--\r\n");

    // An inline file that is not a web page goes out as text/plain with the body's charset.
    MimeMessage d;
    d.AddRecipients("a@b", MAIL_TO);
    d.bodyCharset = "utf-8";
    d.inlineFile = dir.File("data.dat");
    d.FormatMessage();
    EXPECT_NE(d.body.find("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8Bit"), std::string::npos);
}

TEST(MimeMessage, AttachmentNames) {
    struct Case { const char *path; const char *disposition; };
    // Both kinds of slash end the folder part. A quote inside the name gets a backslash, and a
    // name with 8-bit bytes is written in percent form with its charset, where the bytes C3 A9
    // become %C3%A9.
    const Case cases[] = {
        {"C:\\print\\list.txt", "Content-Disposition: attachment; filename=\"list.txt\""},
        {"/tmp/a b\"c.pdf", "Content-Disposition: attachment; filename=\"a b\\\"c.pdf\""},
        {"dir/\xC3\xA9t\xC3\xA9.txt", "Content-Disposition: attachment; filename*=utf-8''%C3%A9t%C3%A9.txt"},
    };
    for (const Case &c : cases) {
        std::string h = AttachmentPartHandler::BuildPartHeader(c.path);
        EXPECT_NE(h.find(std::string(c.disposition) + "\r\n"), std::string::npos) << h;
        EXPECT_NE(h.find("; name"), std::string::npos) << h;
    }
}

TEST(MimeMessage, LongAndEightBitLinesGoQuotedPrintable) {
    MimeMessage m;
    m.AddRecipients("a@b", MAIL_TO);
    // Either half is reason enough for quoted-printable: a line of 1200 characters is over the 998
    // that SMTP allows, and the second line holds 8-bit bytes.
    m.body = std::string(1200, 'x') + "\nzweite Zeile \xC3\xBC\n";
    m.FormatMessage();
    EXPECT_NE(m.body.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
    size_t start = 0;
    while (start < m.body.size()) {
        size_t end = m.body.find("\r\n", start);
        // Without a match the next start would be meaningless, so the test stops here. This also
        // requires the body to end with a line break.
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 998u);
        start = end + 2;
    }
    EXPECT_EQ(m.body.find('\n', 0) , m.body.find("\r\n") + 1);
    for (size_t i = 0; i < m.body.size(); ++i)
        if (m.body[i] == '\n') ASSERT_EQ(m.body[i - 1], '\r') << i;
}

} // namespace
