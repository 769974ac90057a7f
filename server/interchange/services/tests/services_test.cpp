// The cover service, the SMS gateway and the spelling service's request style against fake
// peers under lighttpd on loopback.
#include "server/interchange/services/services.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/services/tests/peers_support.h"
#include "server/interchange/web/http.h"
#include "server/interchange/web/spell.h"
#include "server/records/hooks.h"

namespace {

using peers::readFile;
using peers::writeFile;

// The fixture loads only the messages; each test adds the section of its own service through
// config(). COMM and the hooks are global and are put back after each test.
class Services : public testing::Test {
protected:
    void SetUp() override {
        saved_ = COMM;
        // Pool and sublibraries are emptied so that each test starts from the same context,
        // whatever COMM held before.
        COMM.current_pool = nullptr;
        COMM.sublibrary[0] = COMM.default_sublibrary[0] = '\0';
        web_.addPeer("sms");
        web_.addPeer("spell");
        web_.addPeer("nolength");
        // The cover is exactly 2000 bytes long, which the tests use to try MinSize on both sides
        // of the limit.
        writeFile(web_.htdocs() + "/9780140434262.jpg", std::string(2000, 'j'));
        ASSERT_TRUE(web_.start());
        writeFile(web_.dir + "/messages.cfg",
                  "(Common)\n0050 = No connection to the service\n"
                  "0053 = The service answered with an error\n");
        config("");
        ASSERT_EQ(MSG_Open(&COMM.message_table), 0);
        MSG_Get("ENG");
    }
    void TearDown() override {
        // Both handles live in COMM, so they are released before the saved copy overwrites them.
        MSG_Close(&COMM.message_table);
        PAR_FreeMem(COMM.config_set);
        REC_ResetHooks();
        COMM = saved_;
    }
    // A fresh configuration: the messages and then lines.
    void config(const std::string &lines) {
        // Releases the set of an earlier call in the same test, but never the one that was in COMM
        // before SetUp.
        if (COMM.config_set > 0 && COMM.config_set != saved_.config_set) {
            MSG_Close(&COMM.message_table);
            PAR_FreeMem(COMM.config_set);
        }
        std::string path = web_.dir + "/server.cfg";
        // The added lines follow the Messages section, so they must begin with a section heading
        // of their own.
        writeFile(path, "(Messages)\nENG = " + web_.dir + "/messages.cfg\n" + lines);
        COMM.config_set = PAR_ReadFile(path.c_str(), 0);
        ASSERT_GT(COMM.config_set, 0);
        MSG_Open(&COMM.message_table);
        MSG_Get("ENG");
    }
    // The %s in path is left as it is for the service to replace with the key.
    std::string covers(const std::string &method, long minSize, const std::string &path = "/%s.jpg") {
        return "(Covers)\nSourceURL = " + web_.url(path) + "\nMethod = " + method +
               "\nMinSize = " + std::to_string(minSize) + "\nWait = 5\n";
    }
    int lookup(const char *key, std::string &address, uint32_t room = 1024) {
        DataBuffer out{};
        MEM_DataInit(&out, room);
        // The buffer starts with old content, so an empty address afterwards shows that the lookup
        // cleared it and did not merely leave it alone.
        MEM_DataMove(&out, 3, "old");
        int rc = HTTP_CoverLookup(key, &out);
        address.assign(out.data != nullptr ? out.data : "", out.length);
        EXPECT_LE(out.length, room);
        MEM_DataFree(&out);
        return rc;
    }
    int sms(const char *to, const std::string &text) {
        DataBuffer m{};
        MEM_DataMove(&m, static_cast<uint32_t>(text.size()), text.data());
        int rc = HTTP_SendSMS(to, &m);
        MEM_DataFree(&m);
        return rc;
    }

    ServerContext saved_;
    peers::Lighttpd web_;
};

TEST_F(Services, CoverFoundByGetOrHeadWhenLargeEnough) {
    // The limit is inclusive: 2000 bytes pass a MinSize of 2000 but not 2001. A cover that is too
    // small is no error, just 0 with an empty address, while a missing one gives HTTP_ERR_REPLY
    // even with MinSize 0. The method may be written in either case or left empty.
    struct Case {
        const char *method;
        long minSize;
        const char *key;
        int rc;
        bool found;
    } cases[] = {
        {"get", 1000, "9780140434262", 0, true},   {"GET", 2001, "9780140434262", 0, false},
        {"HEAD", 2000, "9780140434262", 0, true},  {"head", 2001, "9780140434262", 0, false},
        {"", 10, "9780140434262", 0, true},        {"GET", 0, "0000000000", HTTP_ERR_REPLY, false},
    };
    for (const Case &c : cases) {
        config(covers(c.method, c.minSize));
        std::string address;
        EXPECT_EQ(lookup(c.key, address), c.rc) << c.method << c.minSize;
        EXPECT_EQ(address, c.found ? web_.url("/9780140434262.jpg") : "") << c.method << c.minSize;
    }
}

TEST_F(Services, CoverAddressHoldsTheKeyAsSentWithinTheBuffer) {
    // A HEAD reply without Content-Length counts as size 0.
    web_.reply("nolength", "Status: 200 OK\r\nContent-Type: image/jpeg\r\n\r\n");
    // Size 0 is below the MinSize of 1, so nothing is found although the request succeeds. With
    // MinSize 0 further down, the same reply counts as a cover.
    config(covers("HEAD", 1, "/nolength.py?isbn=%s"));
    std::string address;
    EXPECT_EQ(lookup("a&b c", address), 0);
    EXPECT_EQ(address, "");
    // The 30 bytes are 12 for the method line and 18 for the query, ending inside the escape %20
    // of the blank.
    EXPECT_EQ(web_.request("nolength").substr(0, 30), "METHOD HEAD\nQUERY isbn=a%26b%2");
    config(covers("HEAD", 0, "/nolength.py?isbn=%s"));
    EXPECT_EQ(lookup("a&b c", address), 0);
    EXPECT_EQ(address, web_.url("/nolength.py?isbn=a%26b%20c")) << "no raw record text";
    // Shortened to the buffer, never inside an escape.
    const std::string base = web_.url("/nolength.py?isbn=");
    // The encoded key "a%26b%20c" has 9 bytes. Room for 6 would end in a lone "%", so the address
    // stops after "a%26b", one byte short of the room.
    EXPECT_EQ(lookup("a&b c", address, static_cast<uint32_t>(base.size() + 6)), 0);
    EXPECT_EQ(address, base + "a%26b");
}

TEST_F(Services, CoverServiceOffOrUnreachable) {
    std::string address;
    config("");
    EXPECT_EQ(lookup("9780140434262", address), 0);
    EXPECT_EQ(address, "");
    config("(Covers)\nSourceURL = ftp://host/%s\n");
    EXPECT_EQ(lookup("9780140434262", address), SVC_E_ADDRESS);
    config("(Covers)\nSourceURL = http://127.0.0.1:" + std::to_string(peers::closedPort()) +
           "/%s\nMethod = GET\n");
    EXPECT_EQ(lookup("9780140434262", address), SVC_E_CONNECT);
    // The record layer reaches the lookup through its hook once installed.
    config(covers("GET", 1));
    // TearDown resets the hooks, so the installed lookup does not reach other tests.
    HTTP_InstallServiceHooks();
    DataBuffer out{};
    MEM_DataInit(&out, 1024);
    EXPECT_EQ(REC_HOOKS.cover_lookup("9780140434262", &out), 0);
    EXPECT_EQ(std::string(out.data, out.length), web_.url("/9780140434262.jpg"));
    MEM_DataFree(&out);
}

TEST_F(Services, SmsTravelsInLatin1CutTo160BytesAndIsLogged) {
    const std::string log = web_.dir + "/sms.log";
    // The "?%s" in the address selects GET, with the filled Params in place of %s. In Params, %1
    // is the receiver and %2 the text, each encoded separately.
    config("(SMSGate)\nGateURL = " + web_.url("/sms.py?%s") + "\nParams = to=%1&text=%2\nLog = " +
           log + "\nWait = 5\n");
    web_.reply("sms", "Status: 200 OK\r\nContent-Type: text/plain\r\n\r\nOK\nid 42\n");
    // The euro sign takes three bytes here but becomes the single byte 0x80. The text up to
    // "ready" is then 14 bytes long, so 146 of the 200 x remain within 160. The cut counts
    // converted bytes, before the URL encoding makes them longer.
    std::string text = "Hold \xE2\x82\xAC 2\nready";
    text += std::string(200, 'x');
    ASSERT_EQ(sms("+49 170", text), 0);
    std::string request = web_.request("sms");
    const std::string sent = "Hold%20%80%202%0Aready" + std::string(160 - 14, 'x');
    // The search starts at 12 because the method line takes 11 bytes with its line end; the next
    // line end found is that of the query.
    EXPECT_EQ(request.substr(0, request.find('\n', 12) + 1),
              "METHOD GET\nQUERY to=%2B49%20170&text=" + sent + "\n");
    std::string lines = readFile(log);
    EXPECT_NE(lines.find(" - Receiver: +49 170\n"), std::string::npos) << lines;
    // A line end in the message or the reply is logged as a backslash, so each entry stays on one
    // line.
    EXPECT_NE(lines.find(" - Message: Hold \x80 2\\ready" + std::string(146, 'x') + "\n"),
              std::string::npos) << lines;
    EXPECT_NE(lines.find(" - OK\\id 42\\\n"), std::string::npos) << lines;

    // A plain path gets the parameters as a form body; a failure is logged with its text.
    config("(SMSGate)\nGateURL = " + web_.url("/sms.py") + "\nParams = to=%1&text=%2\nLog = " +
           log + "\nWait = 5\n");
    web_.reply("sms", "Status: 500 Broken\r\nContent-Type: text/plain\r\n\r\nno");
    // An error status of the gateway is returned to the caller as well as logged.
    EXPECT_EQ(sms("123", "a&b"), HTTP_ERR_REPLY);
    EXPECT_EQ(web_.request("sms"), "METHOD POST\nQUERY \nTYPE application/x-www-form-urlencoded\n"
                                   "ACTION \nto=123&text=a%26b");
    lines = readFile(log);
    EXPECT_NE(lines.find(" - Message: a&b\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" - Error: The service answered with an error\n"), std::string::npos)
        << lines;
}

TEST_F(Services, SmsGatewayOffOrUnreachable) {
    const std::string log = web_.dir + "/off.log";
    // Log is set although GateURL is missing, so the empty file shows that the call ended before
    // any logging.
    config("(SMSGate)\nLog = " + log + "\n");
    EXPECT_EQ(sms("1", "x"), 0);
    EXPECT_EQ(readFile(log), "") << "nothing sent, nothing logged";
    config("(SMSGate)\nGateURL = gopher://x/\n");
    EXPECT_EQ(sms("1", "x"), SVC_E_ADDRESS);
    config("(SMSGate)\nGateURL = http://127.0.0.1:" + std::to_string(peers::closedPort()) +
           "/\nLog = " + log + "\n");
    EXPECT_EQ(sms("1", "x"), SVC_E_CONNECT);
    EXPECT_NE(readFile(log).find(" - Error: No connection to the service\n"), std::string::npos);
}

TEST_F(Services, SpellingQueryTravelsAsOneEncodedValue) {
    // The reply is passed through unchanged by a stand-in transformation.
    REC_HOOKS.xslt_transform = [](DataBuffer *xml, const char *sheet, DataBuffer *out) {
        MEM_DataClear(out);
        MEM_DataMove(out, xml->length, xml->data);
        return std::strcmp(sheet, "strip") == 0 ? 0 : -1;
    };
    web_.reply("spell", "Status: 200 OK\r\nContent-Type: text/xml\r\n\r\n<s>harry potter</s>");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    mkdir((web_.dir + "/etc").c_str(), 0755);
    // The first address has a place for the parameters and is sent as GET; the second has none and
    // gets them as a POST body.
    for (const char *path : {"/spell.py?%s", "/spell.py"}) {
        // The spelling service reads the main configuration ("../etc/" + name).
        writeFile(web_.dir + "/etc/spell.cfg", std::string("(Spell)\nSuggestionURL = ") +
                                                   web_.url(path) + "\nParams = q=%s&lang=en\nWait = 5\n");
        // Drops the main configuration of the previous pass, so that the file just written is the
        // one in use.
        PAR_FreeCfg();
        ASSERT_EQ(chdir(web_.htdocs().c_str()), 0);
        int loaded = PAR_Config("spell.cfg");
        // Goes back before the load is checked, so a failure does not leave the process in htdocs.
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_EQ(loaded, 0);
        DataBuffer out{};
        ASSERT_EQ(HTTP_Suggestion("hary & poter", &out), 0);
        EXPECT_EQ(std::string(out.data, out.length), "<s>harry potter</s>");
        std::string request = web_.request("spell");
        // For GET the parameters stand in the query line, ahead of TYPE; for POST they are the
        // body, which follows the ACTION line. Either way the ampersand of the text is encoded and
        // cannot start a new parameter.
        if (std::strchr(path, '?'))
            EXPECT_EQ(request.substr(0, request.find("TYPE")),
                      "METHOD GET\nQUERY q=hary%20%26%20poter&lang=en\n");
        else
            EXPECT_EQ(request.substr(request.find("ACTION")), "ACTION \nq=hary%20%26%20poter&lang=en");
        MEM_DataFree(&out);
    }
    // The main configuration is global too, and TearDown does not release it.
    PAR_FreeCfg();
}

} // namespace
