// kv_send and its named fields against the real Server on the demo pool: every request code
// of the tables packed from its defaults and answered, the command line's forms and mistakes,
// replies shown field by field.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/fields.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/named_fields.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

struct Outcome {
    int status = -1;
    std::string out; // standard output and error
};

// kv_send with the arguments (quoted by the caller), its output and exit status.
Outcome kvSend(const std::string &args) {
    Outcome r;
    std::string command = std::string(KV_SEND_PROGRAM) + " " + args + " 2>&1";
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The text with every run of blanks made one blank.
std::string squeezed(const std::string &text) {
    std::string out;
    for (char ch : text)
        if (ch != ' ' || out.empty() || out.back() != ' ') out += ch;
    return out;
}

std::string asAdmin() {
    return "-p " + std::to_string(demo->port) + " -u SYS -w DEMO-ADMIN ";
}

class KvSend : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_send_"));
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        WireClient probe;
        ASSERT_TRUE(probe.open(demo->port));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }
};

// Each code's request from its defaults reaches its handler whole: the reply comes in one
// frame on a connection that stays open, is no refusal of its length, and reads back through
// the code's reply layout; Server still serves afterwards.
TEST_F(KvSend, EveryCodeOfTheTablesIsAnsweredFromItsDefaults) {
    WireLogin login;
    login.user = "SYS";
    login.password = "DEMO-ADMIN";
    int answered = 0;
    for (int i = 0; i < CDC_CODE_COUNT; ++i) {
        const char *code = CDC_Codes[i].code;
        SCOPED_TRACE(code);
        std::string record;
        ASSERT_EQ(WIRE_PackNamed(login, code, "", {}, record), "");
        ASSERT_GE(record.size(), static_cast<size_t>(IFC_OLDHDR_LEN));
        WireClient client;
        ASSERT_TRUE(client.open(demo->port));
        WireReply reply;
        ASSERT_TRUE(client.call(login, record, reply)) << "no reply";
        EXPECT_EQ(std::string(reply.header.error_text).find("too long for the reply buffer"),
                  std::string::npos)
            << reply.header.error_text;
        std::string shown = WIRE_ShowReply(code, reply);
        EXPECT_EQ(shown.find("read: stopped"), std::string::npos) << shown;
        // The connection stays usable after the reply.
        WireReply again;
        EXPECT_TRUE(client.call(login, WIRE_Header(login, "C0101", ""), again));
        EXPECT_EQ(again.header.error_code, 0);
        ++answered;
    }
    EXPECT_EQ(answered, CDC_CODE_COUNT);
}

TEST_F(KvSend, HelpListsEveryCodeWithItsTitleAndFieldsListAField) {
    for (const char *opt : {"-h", "--help"}) {
        Outcome r = kvSend(opt);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.rfind("usage: kv_send [options] CODE [ACTION] [name=value ...]", 0), 0u);
        EXPECT_NE(r.out.find("\n  -t SECONDS "), std::string::npos);
        EXPECT_NE(r.out.find("\n  C1011  Find\n"), std::string::npos);
        EXPECT_NE(r.out.find("\n  C0441  Loan of an item\n"), std::string::npos);
        size_t codes = 0;
        for (size_t at = r.out.find("\n  C"); at != std::string::npos;
             at = r.out.find("\n  C", at + 1))
            ++codes;
        EXPECT_EQ(codes, static_cast<size_t>(CDC_CODE_COUNT));
    }
    Outcome f = kvSend("--fields C0441");
    EXPECT_EQ(f.status, 0) << f.out;
    EXPECT_EQ(f.out.rfind("C0441 Loan of an item\n", 0), 0u) << f.out;
    EXPECT_NE(squeezed(f.out).find("\nbarcode text 30 both\n"), std::string::npos) << f.out;
    EXPECT_NE(squeezed(f.out).find("\nno_flags number 2 reply '13'\n"), std::string::npos);
    Outcome g = kvSend("--fields C0101");
    EXPECT_NE(squeezed(g.out).find("\nlanguages[1-10] text 3 reply\n"), std::string::npos)
        << g.out;
    EXPECT_NE(squeezed(g.out).find("\nno_languages number 2 reply (counts entries)\n"),
              std::string::npos);
    for (int i = 0; i < CDC_CODE_COUNT; ++i) {
        std::string list = WIRE_FieldList(CDC_Codes[i].code);
        EXPECT_EQ(list.rfind(std::string(CDC_Codes[i].code) + " " + CDC_Codes[i].title + "\n", 0),
                  0u);
    }
}

// A mistake in the command line is named and nothing is sent: the port has no Server, so a
// request that went out would end in "no server" (status 1) instead.
TEST_F(KvSend, MistakesAreNamedAndNothingIsSent) {
    const std::string nowhere = "-p " + std::to_string(WIRE_FreePort()) + " ";
    struct Case {
        std::string args, message;
    } cases[] = {
        {"C9999", "C9999 is no request code of the tables; nothing was sent"},
        {"C1011 querx=1", "C1011 has no field querx; nothing was sent"},
        {"C1011 base=" + std::string(21, 'B'),
         "C1011 field base takes at most 20 characters, not 21; nothing was sent"},
        {"C1011 maxres=ten", "C1011 field maxres takes a number, not 'ten'; nothing was sent"},
        {"C1011 maxres=1000", "C1011 field maxres takes at most 3 characters, not 4"},
        {"C0129 amount=12,50", "C0129 field amount takes an amount, not '12,50'"},
        {"C1005 doc_numbers=1", "C1005 field doc_numbers is not sent by a client"},
        {"C0101 sub_library=ZB", "C0101 field sub_library is not sent in a request, only in the reply"},
        {"C9004 basket_itm.idn=1", "C9004 field basket_itm.idn repeats: name an entry, basket_itm[1].idn=..."},
        {"C9004 basket_itm[201].idn=1", "C9004 field basket_itm[201].idn: its group carries 200 entries"},
        {"C1011 base[2]=L-BIB", "C1011 field base does not repeat"},
        {"C1011 SET base", "'base' is no field=value"},
        {"-x C0101", "unknown option -x"},
        {"-p 70000 C0101", "the port is a number from 1 to 65535, not 70000"},
        {"-t 0 C0101", "the time-out is seconds from 1 to 86400, not 0"},
        {"-t soon C0101", "the time-out is seconds from 1 to 86400, not soon"},
        {"", "no request code"},
        {"--fields C9999", "C9999 is no request code"},
        {"--raw C0101 GET a b", "--raw takes one BODY after the action"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = kvSend(nowhere + c.args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("kv_send: " + c.message), std::string::npos) << r.out;
    }
    Outcome sent = kvSend(nowhere + "C0101");
    EXPECT_EQ(sent.status, 1);
    EXPECT_NE(sent.out.find("kv_send: no server on port"), std::string::npos) << sent.out;
}

// A search by named fields: every field of the reply one a line, group entries numbered; the
// same request in the raw form answers in today's one line.
TEST_F(KvSend, NamedFieldsAskAndTheReplyComesFieldByField) {
    Outcome find = kvSend(asAdmin() + "C1011 base=L-BIB 'query=WTI=computer'");
    EXPECT_EQ(find.status, 0) << find.out;
    EXPECT_EQ(find.out.rfind("error_code: 0\nbase: L-BIB\n", 0), 0u) << find.out;
    EXPECT_NE(find.out.find("\nquery: WTI=computer\n"), std::string::npos) << find.out;
    EXPECT_NE(find.out.find("\nno_results: 9\n"), std::string::npos) << find.out;
    EXPECT_EQ(find.out.find("\nno_results: 0\n"), std::string::npos) << find.out;

    Outcome start = kvSend(asAdmin() + "C0101");
    EXPECT_EQ(start.status, 0) << start.out;
    EXPECT_NE(start.out.find("\nno_months: 12\nmonth_line[1]: January\nmonth_line[2]: February\n"),
              std::string::npos)
        << start.out;

    Outcome wrong = kvSend("-p " + std::to_string(demo->port) + " -u SYS -w WRONG C0101");
    EXPECT_EQ(wrong.status, 3) << wrong.out;
    EXPECT_EQ(wrong.out.rfind("error_code: ", 0), 0u) << wrong.out;
    EXPECT_EQ(wrong.out.find("month_line"), std::string::npos) << wrong.out;

    Outcome raw = kvSend(asAdmin() + "--raw C0101");
    EXPECT_EQ(raw.status, 0) << raw.out;
    EXPECT_EQ(raw.out.rfind("error 0 (0) ", 0), 0u) << raw.out;
    EXPECT_NE(raw.out.find("January"), std::string::npos);
}

// Window lines, lines of a text area, secrets and control characters in a reply.
TEST(KvSendReply, LinesSecretsAndControlCharactersAreShownSafely) {
    WireLogin login;
    std::string body = "20001000000001      " + std::string("000000000007") + "JS-SECRET      ";
    WireReply reply;
    reply.payload = std::string(100, ' ') + WIRE_Header(login, "C0106", "") + body;
    IFC_IniHdr(&reply.header);
    std::string shown = WIRE_ShowReply("C0106", reply);
    EXPECT_NE(shown.find("\nkey: **********\nid: 7\nverification: **********\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("JS-SECRET"), std::string::npos);

    // C1504: a message count, texts, a line count and window lines (each with its length).
    // The third line has two columns (each: length, width, alignment, attributes, value) and
    // a supplement.
    std::string columns = "002U" + std::string("0024050L01000Smith, John") + "0018010L01000ZB   " +
                          "000000001";
    std::string lines = "0012line one" + std::string("0008\x1b[2J") +
                        std::to_string(1000 + columns.size() + 4).replace(0, 1, "0") + columns;
    reply.payload = std::string(100, ' ') + WIRE_Header(login, "C1504", "") +
                    std::string(162, ' ') + std::string(2000, ' ') + "0003" + lines;
    shown = WIRE_ShowReply("C1504", reply);
    EXPECT_NE(shown.find("\nno_lines: 3\nlines[1]: line one\nlines[2]: \\x1b[2J\n"
                         "lines[3]: Smith, John | ZB [000000001]\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
}

} // namespace
