// The message layer in process on a kiosk.cfg of the test: checksums and error detection
// with the resend request and its limit, the message table, fields, the trace's masking,
// the login rule of a connection, the local answers (97, 37, 19, unknown ids), an answer
// cut to the buffer; the Server call's header, failures and error line through a stub; the
// list lines and the language numbers; the line reader of the connections.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programs/sip2/kiosk.h"
#include "programs/sip2/sip2.h"
#include "programs/sip2/tests/sip2_support.h"
#include "server/dictionary/program_log.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

using sip2test::Checksum;
using sip2test::ChecksumGood;

// Set once by SetUpTestSuite and read by log() and TearDownTestSuite, so both work only after the
// suite has made its directory.
std::string dir;

// A runtime of the test: etc/kiosk.cfg and run/, read into set 2 with the message texts
// and the log open.
class Sip2Layer : public testing::Test {
public:
    // Builds the whole runtime once for all tests of the suite, in a fixed order: the cfg file is
    // written, the process moves into run/, the parameters are read, and then come the message
    // table and the log, which take their paths from those parameters. The tests share this state,
    // so a test that changes a parameter has to put it back.
    static void SetUpTestSuite() {
        // mkdtemp writes the generated name over the six X, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kv_sip2_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        mkdir((dir + "/etc").c_str(), 0755);
        mkdir((dir + "/run").c_str(), 0755);
        std::ofstream cfg(dir + "/etc/kiosk.cfg");
        cfg << "(SelfCheck)\nPort = 6001\n"
            << "(Korvella)\nLanguage = ENG\nLibrary = L-BIB\nName = Test Library\n"
            << "User = DESK\nPassword = DEMO-DESK\n"
            << "(Institutes)\nMAIN = XYZ50\nEMPTY =\n"
            << "(Messages)\nENG = " << KV_SOURCE_DIR << "/demo/tables/messages_eng.cfg\n"
            << "(Files)\nLogfile = " << dir << "/run/kiosk.log\n";
        // The stream lives to the end of the method, so without this close the text could still
        // sit in its buffer when PAR_Config reads the file.
        cfg.close();
        ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
        PAR_FreeCfg();
        ASSERT_EQ(PAR_Config("kiosk.cfg"), 0);
        COMM.config_set = PAR_MAINSET;
        ASSERT_EQ(MSG_Open(&COMM.message_table), 0);
        MSG_Get("ENG");
        PLOG_Open("Logfile");
    }
    // The log is closed before its directory is removed, because the file lies in run/ below it.
    static void TearDownTestSuite() {
        PLOG_Close();
        SIP2_SetCallStub(nullptr);
        std::system(("rm -rf " + dir).c_str());
    }

protected:
    // Each test starts with error detection off; one that wants checksums in its answers switches
    // them on itself and need not switch them off again.
    void SetUp() override { set("ErrorDetection", "N"); }
    void TearDown() override {
        // A stub left in place would answer the calls of the next test, and a changed delimiter or
        // trace level would alter its answers and output.
        SIP2_SetCallStub(nullptr);
        set("DELIMITER", "");
        set("DebugLevel", "0");
    }

    // The reset has to follow the write: it makes the message layer take the new value in place of
    // the settings it already holds. Parameters of other sections are written by the tests
    // directly.
    static void set(const char *key, const char *value) {
        PAR_PutParm(PAR_MAINSET, "SelfCheck", key, value);
        SIP2_ResetSettings();
    }

    // The answer to one message on a session.
    static std::string serve(Sip2Session &session, const std::string &message) {
        // SIP2_Service replaces the message by its answer in the same buffer and updates the
        // length. The buffer has one byte more than SIP2_DATA and starts zeroed, so even a message
        // cut to SIP2_DATA is followed by a zero byte. The result code is dropped here; the login
        // test calls SIP2_Service itself to check it.
        std::vector<char> data(SIP2_DATA + 1, 0);
        std::memcpy(data.data(), message.data(), std::min<size_t>(message.size(), SIP2_DATA));
        int32_t length = static_cast<int32_t>(std::min<size_t>(message.size(), SIP2_DATA));
        SIP2_Service(session, data.data(), length);
        return std::string(data.data(), static_cast<size_t>(length));
    }

    // The checksum covers everything before it, the letters AZ included. protect("96") gives 96AZ,
    // whose bytes sum to 57+54+65+90 = 266 = 10A hex, so FEF6 follows. With seq 0 the AY field is
    // left out altogether.
    static std::string protect(const std::string &m, char seq = 0) {
        std::string s = seq != 0 ? m + "AY" + seq + "AZ" : m + "AZ";
        return s + Checksum(s);
    }

    // Reads the whole file on each call. Tests note its size before a step and look only at what
    // was added after it, since the log grows over the whole suite.
    static std::string log() { return sip2test::ReadText(dir + "/run/kiosk.log"); }

    static size_t count(const std::string &text, const std::string &what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // Sets the flag by hand, so that patron and item messages pass the login rule without a Server
    // call for message 93.
    static Sip2Session loggedIn() {
        Sip2Session s;
        s.logged_in = true;
        return s;
    }
};

TEST_F(Sip2Layer, ChecksumIsTheTwosComplementOfTheByteSumInUpperCaseHex) {
    // 97+98+99 = 294 = 126 hex, and 10000 minus 126 is FEDA.
    EXPECT_EQ(SIP2_Checksum("abc", 3), "FEDA");
    EXPECT_EQ(SIP2_Checksum("96AZ", 4), "FEF6");
    EXPECT_EQ(SIP2_Checksum("", 0), "0000");
    // Bytes above 7F count as unsigned: 255+255 = 1FE hex gives FE02. Added as signed characters
    // they would sum to -2 and give 0002.
    EXPECT_EQ(SIP2_Checksum("\xff\xff", 2), "FE02");
}

TEST_F(Sip2Layer, TheTableHasSeventeenRowsAndEndsWithMinusOne) {
    int rows = 0;
    // Relies on the closing row with id -1; without it the loop would run past the table.
    while (SIP2_Messages[rows].request_id != -1)
        ++rows;
    EXPECT_EQ(rows, 17);
    EXPECT_EQ(SIP2_Messages[rows].response_id, -1);
    EXPECT_STREQ(SIP2_ReqName(93), "SIP2_LOGIN");
    EXPECT_STREQ(SIP2_ReqName(97), "SIP2_ACS_RESEND");
    EXPECT_EQ(SIP2_ReqName(2), nullptr);
    // The closing row must not be found as if it were a message, so a search for its own id gives
    // -1 as well.
    EXPECT_EQ(SIP2_FindMessage(-1), -1);
    // SIP2_FindMessage returns a row index, not an id; 99 is known to be in the table, otherwise
    // the index would be -1.
    EXPECT_EQ(SIP2_Messages[SIP2_FindMessage(99)].response_id, 98);
}

TEST_F(Sip2Layer, StatusAnswerIsFixedButForItsDateAndIgnoresAyAzWithoutErrorDetection) {
    Sip2Session s;
    std::string a = serve(s, protect("9900302.00", '1'));
    // The 14 fixed characters are followed by an 18 character date, which changes from run to run
    // and is skipped. The size is asserted first because substr(32) throws on a shorter answer.
    ASSERT_GE(a.size(), 32u) << a;
    EXPECT_EQ(a.substr(0, 14), "98YYYYYY999003");
    EXPECT_EQ(a.substr(32), "2.00AOL-BIB|BXYYYYYYYYYNYNYYYY|AMTest Library|");
    EXPECT_EQ(a.find("AY"), std::string::npos);
}

TEST_F(Sip2Layer, ErrorDetectionAnswersWithTheSequenceNumberAndAChecksumOfTheWholeAnswer) {
    set("ErrorDetection", "Y");
    Sip2Session s;
    std::string a = serve(s, protect("9900302.00", '1'));
    EXPECT_TRUE(ChecksumGood(a)) << a;
    // The last nine characters are AY, the sequence digit and AZ, five in all, and then the four
    // checksum digits.
    EXPECT_EQ(a.substr(a.size() - 9, 5), "AY1AZ");
    // A request without AY still gets a checksum, but no sequence number is made up for the
    // answer.
    a = serve(s, protect("9900302.00"));
    EXPECT_TRUE(ChecksumGood(a)) << a;
    EXPECT_EQ(a.find("AY"), std::string::npos);
    // A message without AZ is served as well.
    a = serve(s, "9900302.00");
    EXPECT_TRUE(ChecksumGood(a)) << a;
    // "Y" must be upper case.
    set("ErrorDetection", "yes");
    EXPECT_FALSE(ChecksumGood(serve(s, "9900302.00")));
}

TEST_F(Sip2Layer, BadChecksumsGetTwoResendRequestsWithChecksumThenPlainOnesPerConnection) {
    set("ErrorDetection", "Y");
    size_t before = log().size();
    Sip2Session first, second;
    std::string good = protect("9900302.00", '2');
    std::string lower = good.substr(0, good.size() - 4);
    std::string sum = good.substr(good.size() - 4);
    // The checksum keeps its value and changes only in case, for this message from FCA4 to fca4,
    // which already has to count as wrong. A sum made of digits alone would not change, hence the
    // assertion that follows.
    for (char &c : sum) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_NE(sum, good.substr(good.size() - 4)) << "the checksum needs a letter";
    std::string bad = lower + sum;
    EXPECT_EQ(serve(first, bad), "96AZFEF6");
    // The wait is handed over as a value in the session; serve() itself does not wait for it.
    EXPECT_EQ(first.hold_ms, 1000);
    EXPECT_EQ(serve(first, bad), "96AZFEF6");
    // Another connection is served as usual meanwhile.
    EXPECT_TRUE(ChecksumGood(serve(second, good)));
    // From the third bad message in a row the answer has no AZ and no checksum. The four bad
    // messages so far give four lines on the checksum and two on the exceeded limit.
    EXPECT_EQ(serve(first, bad), "96");
    EXPECT_EQ(serve(first, bad), "96");
    std::string added = log().substr(before);
    EXPECT_EQ(count(added, "Invalid checksum"), 4u) << added;
    EXPECT_EQ(count(added, "Max. number repetitions exceeded"), 2u) << added;
    // A good message resets the count.
    EXPECT_TRUE(ChecksumGood(serve(first, good)));
    // The good message in between has set the count back to zero, so the long form of the request
    // returns.
    EXPECT_EQ(serve(first, bad), "96AZFEF6");
}

TEST_F(Sip2Layer, BeforeALoginOnlyTheMessagesOfPatronsAndItemsCloseTheConnection) {
    set("ErrorDetection", "Y");
    size_t before = log().size();
    Sip2Session s;
    // The status, a resend request of the machine, a resend of the last answer, a line that
    // is no message: each answered as after a login.
    std::string status = serve(s, protect("9900302.00", '1'));
    EXPECT_EQ(status.substr(0, 2), "98");
    // Has to follow the status directly, because 97 repeats whatever was answered last on this
    // session.
    EXPECT_EQ(serve(s, protect("97")), status);
    EXPECT_EQ(serve(s, protect("96")), "96AZFEF6");
    std::string garbage = serve(s, protect("hello there", '2'));
    EXPECT_EQ(garbage.substr(0, garbage.size() - 4), "hello thereAY2AZ");
    EXPECT_FALSE(s.close);
    std::string a = serve(s, protect(sip2test::EndSessionMessage("MAIN", "12345")));
    // The session is only marked for closing, and the answer has length 0, so there is nothing to
    // send.
    EXPECT_TRUE(s.close);
    EXPECT_EQ(a, "");
    std::string added = log().substr(before);
    EXPECT_NE(added.find("Message 35 before a login - connection closed"), std::string::npos);
    // One line in all: the four messages served before it must not have logged the login rule.
    EXPECT_EQ(count(added, "before a login"), 1u) << added;
}

TEST_F(Sip2Layer, EndSessionAnswersWithTheInstitutionAndPatron) {
    Sip2Session s = loggedIn();
    std::string a = serve(s, sip2test::EndSessionMessage("MAIN", "12345"));
    // 36Y is 3 characters, the date 18, AOMAIN| 7 and AA12345| 8, together 36. The fields
    // therefore start at 21.
    ASSERT_EQ(a.size(), 3u + 18 + 7 + 8) << a;
    EXPECT_EQ(a.substr(0, 3), "36Y");
    EXPECT_EQ(a.substr(21), "AOMAIN|AA12345|");
    // The date of the first answer serves as the date of the second request, which has no fields;
    // AO and AA still appear in the answer, empty.
    EXPECT_EQ(serve(s, "35" + a.substr(3, 18)), "36Y" + a.substr(3, 18) + "AO|AA|");
}

TEST_F(Sip2Layer, ResendFeePaidItemStatusAndUnknownIds) {
    set("ErrorDetection", "Y");
    Sip2Session s = loggedIn();
    // 97 repeats the last answer exactly, its AY and AZ included.
    std::string a = serve(s, protect("9900302.00", '3'));
    // Compared as a whole: the repeated answer keeps sequence number 3, although the 97 itself
    // carries none.
    EXPECT_EQ(serve(s, protect("97")), a);
    std::string fee = serve(s, protect(sip2test::FeePaidMessage("MAIN", "12345"), '4'));
    EXPECT_EQ(fee.substr(0, 3), "38N");
    EXPECT_NE(fee.find("AOMAIN|AA12345|AFFees are paid at the desk|AY4AZ"), std::string::npos) << fee;
    EXPECT_TRUE(ChecksumGood(fee));
    std::string item = serve(s, protect(sip2test::ItemStatusMessage("MAIN", "BC001"), '5'));
    EXPECT_EQ(item.substr(0, 3), "200");
    EXPECT_NE(item.find("ABBC001|AY5AZ"), std::string::npos) << item;
    // An id not in the table comes back as sent, with the answer's own AY and AZ.
    size_t before = log().size();
    std::string echo = serve(s, protect("02somethingAOMAIN|", '6'));
    // Only the four checksum digits are cut off. AY6AZ appears once, so the trailer of the request
    // was removed before the answer got its own.
    EXPECT_EQ(echo.substr(0, echo.size() - 4), "02somethingAOMAIN|AY6AZ");
    EXPECT_TRUE(ChecksumGood(echo));
    EXPECT_NE(log().substr(before).find("Service unknown"), std::string::npos);
    set("ErrorDetection", "N");
    // 98 is the id of an answer and not of a request in the table, so it takes the path of unknown
    // ids; without error detection the text returns unchanged.
    EXPECT_EQ(serve(s, "98xyz"), "98xyz");
}

TEST_F(Sip2Layer, AnAnswerThatWouldNotFitIsCutAfterItsLastWholeField) {
    set("ErrorDetection", "Y");
    Sip2Session s = loggedIn();
    std::string big = "02";
    // Each step adds 13 characters, so the loop ends between 20 and 8 characters below SIP2_DATA.
    // The rest is filled with x and holds no delimiter, which makes it an unfinished field.
    while (big.size() < SIP2_DATA - 20)
        big += "AB0123456789|";
    big.resize(SIP2_DATA, 'x');
    std::string a = serve(s, big);
    ASSERT_LE(a.size(), static_cast<size_t>(SIP2_DATA));
    EXPECT_TRUE(ChecksumGood(a));
    // The request has no AY, so the trailer of the answer is AZ and four digits, six characters.
    // What stands before it must end with a delimiter and be an unchanged start of the request.
    std::string body = a.substr(0, a.size() - 6);
    EXPECT_EQ(body.back(), '|');
    EXPECT_EQ(big.compare(0, body.size(), body), 0);
}

TEST_F(Sip2Layer, FieldsAreReadForwardUpToTheDelimiterAnd255Characters) {
    std::string m = "93xxCN" + std::string(300, 'a') + "|COsecret|";
    const char *cursor = m.c_str();
    int32_t remaining = static_cast<int32_t>(m.size());
    std::string v;
    EXPECT_FALSE(SIP2_ReadField("ZZ", cursor, remaining, v));
    // A failed search leaves the cursor where it was, so a caller can go on to look for another
    // field from the same place.
    EXPECT_EQ(cursor, m.c_str());
    ASSERT_TRUE(SIP2_ReadField("CN", cursor, remaining, v));
    // The value is cut at 255, yet the cursor has to pass all 300 characters, as the next read
    // finds CO behind them.
    EXPECT_EQ(v, std::string(255, 'a'));
    ASSERT_TRUE(SIP2_ReadField("CO", cursor, remaining, v));
    EXPECT_EQ(v, "secret");
    EXPECT_FALSE(SIP2_ReadField("CN", cursor, remaining, v)) << "the search goes forward only";

    set("DELIMITER", "^");
    std::string n = "AOa|b^AAc^";
    cursor = n.c_str();
    remaining = static_cast<int32_t>(n.size());
    ASSERT_TRUE(SIP2_ReadField("AO", cursor, remaining, v));
    // With ^ as the delimiter the pipe is an ordinary character of the value.
    EXPECT_EQ(v, "a|b");
    char out[SIP2_DATA + 1] = "";
    int32_t length = 0;
    // The number after the value is its maximum length, and 0 sets no limit: toolong with 3
    // becomes too. A null value writes no field at all.
    SIP2_AddField("AO", "x", 0, out, length);
    SIP2_AddField("AB", "toolong", 3, out, length);
    SIP2_AddField("AC", nullptr, 0, out, length);
    // With true each text is split at ## and its empty parts are dropped, so one##two## gives two
    // fields. With false a text stays whole, ## included. Empty texts give no field either way.
    SIP2_MultiField("AF", {"one##two##", "", "three"}, out, length, true);
    SIP2_MultiField("AG", {"a##b", ""}, out, length, false);
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), "AOx^ABtoo^AFone^AFtwo^AFthree^AGa##b^");
}

TEST_F(Sip2Layer, TheTraceAtLevelTwoShowsTextAndHexWithPasswordsMasked) {
    set("DebugLevel", "2");
    Sip2Session s;
    testing::internal::CaptureStdout();
    serve(s, sip2test::LoginMessage("KIOSK", "pw42") + "ACterm|ADpin9|");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Incoming: 9300CNKIOSK|CO****|CP|AC****|AD****|"), std::string::npos) << out;
    // The hex part has to be masked too: 2a is the star and 7c the delimiter after it.
    EXPECT_NE(out.find(" 2a 2a 2a 2a 7c"), std::string::npos) << out;
    EXPECT_EQ(out.find("pw42"), std::string::npos);
    // These are the bytes of pw42; the password must not be readable from the hex columns when the
    // text beside them is masked.
    EXPECT_EQ(out.find(" 70 77 34 32"), std::string::npos);
    EXPECT_NE(out.find("Outgoing: 940"), std::string::npos) << out;
}

// ---- The Server call through a stub ----

std::string lastRequest;
// The stub returns stubResult at once if it is not 0, as a call that failed. stubError instead
// travels in the header of a reply that did arrive. Both keep their values from one step to the
// next, so they are set before each use.
int stubResult = 0;
int stubError = 0;

// Records the request first, even for a call that is to fail. Then it decodes the request, puts
// the verdict into the header and encodes the message into the same buffer, so the reply carries
// back the fields that were sent.
int stub(char *buffer, int32_t &length) {
    lastRequest.assign(buffer, static_cast<size_t>(length));
    if (stubResult != 0) return stubResult;
    auto reply = std::make_unique<C0101Message>();
    IFC_IniC0101(reply.get());
    // The codec takes pointer and length by reference and may move them, so it works on copies;
    // buffer and length are still needed for the reply.
    char *in = buffer;
    int32_t n = length;
    IFC_GetC0101(n, in, reply.get(), 0);
    reply->header.error_code = stubError;
    // The control id differs from the error code on purpose of the check: the log line shows 125,
    // while SIP2_Service returns the code 24.
    reply->header.error_control_id = stubError != 0 ? 125 : 0;
    std::snprintf(reply->header.error_text, sizeof reply->header.error_text, "%s",
                  stubError != 0 ? "Wrong password" : "");
    char *out = buffer;
    // Pointer and length go back to the start, so that the reply replaces the request instead of
    // following it.
    length = 0;
    IFC_PutC0101(length, out, reply.get(), 0);
    return 0;
}

// Decodes a copy because the codec wants a writable pointer; lastRequest stays intact for another
// call.
MessageHeader sentHeader() {
    auto msg = std::make_unique<C0101Message>();
    IFC_IniC0101(msg.get());
    std::string copy = lastRequest;
    char *in = copy.data();
    int32_t n = static_cast<int32_t>(copy.size());
    IFC_GetC0101(n, in, msg.get(), 0);
    return msg->header;
}

TEST_F(Sip2Layer, LoginSendsTheMachinesUserAndAnswersByServersVerdict) {
    SIP2_SetCallStub(stub);
    stubResult = 0;
    struct Case {
        int error;
        int result;
        const char *answer;
        bool loggedIn;
        bool logged;
    } cases[] = {{0, 0, "941", true, false}, {24, 24, "940", false, true}};
    for (const Case &c : cases) {
        stubError = c.error;
        Sip2Session s;
        size_t before = log().size();
        std::vector<char> data(SIP2_DATA + 1, 0);
        std::string m = sip2test::LoginMessage("KIOSKUSER1X", "PW", "LOC");
        std::memcpy(data.data(), m.data(), m.size());
        int32_t length = static_cast<int32_t>(m.size());
        // Called directly and not through serve(), because the result code is part of the check: 0
        // for an accepted login and the error code of Server for a refused one.
        EXPECT_EQ(SIP2_Service(s, data.data(), length), c.result);
        EXPECT_EQ(std::string(data.data(), static_cast<size_t>(length)), c.answer);
        EXPECT_EQ(s.logged_in, c.loggedIn);
        MessageHeader h = sentHeader();
        EXPECT_STREQ(h.service, "C0101");
        EXPECT_STREQ(h.user_name, "KIOSKUSER1") << "cut to ten";
        EXPECT_STREQ(h.user_password, "PW");
        EXPECT_STREQ(h.library, "L-BIB");
        EXPECT_STREQ(h.con_lng, "ENG");
        std::string added = log().substr(before);
        // Compares whether the line was found with whether it is expected, so an accepted login
        // also fails the test if it logs an error.
        EXPECT_EQ(added.find("SIP2_LOGIN (C0101) ERROR 125 [Wrong password]") != std::string::npos,
                  c.logged)
            << added;
    }
    // A login without CN and CO goes with an empty user and password.
    stubError = 0;
    Sip2Session s;
    EXPECT_EQ(serve(s, "9300"), "941");
    EXPECT_STREQ(sentHeader().user_name, "");
    // A failed call: ok 0, the Common text of the result, no error line.
    stubResult = -32;
    size_t before = log().size();
    // Here the call itself fails with -32 and no reply is decoded, so there is no error of Server
    // to log; the patron's machine simply gets ok 0.
    EXPECT_EQ(serve(s, "9300CNX|COY|"), "940");
    EXPECT_FALSE(s.logged_in);
    EXPECT_EQ(log().substr(before).find("ERROR"), std::string::npos);
    std::string screen;
    // The buffer need not hold a real message: with stubResult at -32 the stub returns before it
    // decodes anything.
    char buffer[16] = "x";
    int32_t n = 1;
    EXPECT_EQ(SIP2_CallServer(buffer, n, screen), -32);
    EXPECT_EQ(screen, "The call to the other server failed");
}

// MAIN is found in any case of letters. An institution that is not listed, is null or has no
// library in the cfg falls back to the library of the Korvella section. The user is the configured
// one, unlike in a login, where the machine's own user is sent.
TEST_F(Sip2Layer, TheHeaderTakesTheLibraryOfTheInstitution) {
    struct Case {
        const char *institution;
        const char *library;
    } cases[] = {{"MAIN", "XYZ50"}, {"main", "XYZ50"}, {"OTHER", "L-BIB"},
                 {"", "L-BIB"},     {nullptr, "L-BIB"}, {"EMPTY", "L-BIB"}};
    for (const Case &c : cases) {
        MessageHeader h{};
        DBA_Prepare(h, "C1302", c.institution);
        EXPECT_STREQ(h.library, c.library) << (c.institution ? c.institution : "none");
        EXPECT_STREQ(h.service, "C1302");
        EXPECT_STREQ(h.user_name, "DESK");
        EXPECT_STREQ(h.user_password, "DEMO-DESK");
    }
}

TEST_F(Sip2Layer, LanguageNumbersAndCodes) {
    struct Case {
        const char *field;
        const char *language;
    } cases[] = {{"003", "GER"}, {"000", "ENG"}, {"001", "ENG"}, {"027", "TAI"},
                 {"099", "ENG"}, {"", "ENG"},    {"x", "ENG"}};
    // With ENG as the configured language, a fixed fallback to ENG would go unnoticed. No
    // SIP2_ResetSettings follows either write, so the language has to be read at the time of each
    // call.
    PAR_PutParm(PAR_MAINSET, "Korvella", "Language", "DAN");
    EXPECT_EQ(SIP2_Language("099"), "DAN") << "a number not in the table";
    PAR_PutParm(PAR_MAINSET, "Korvella", "Language", "ENG");
    for (const Case &c : cases)
        EXPECT_EQ(SIP2_Language(c.field), c.language) << c.field;
    // The way back is not symmetric: 000 and 001 both mean ENG, but ENG gives 001, and 000 is left
    // for a code that is not in the table.
    EXPECT_EQ(SIP2_LangCode("ENG"), "001");
    EXPECT_EQ(SIP2_LangCode("ger"), "003");
    EXPECT_EQ(SIP2_LangCode("XXX"), "000");
}

TEST_F(Sip2Layer, ListLinesBecomeTextsOfTheirColumns) {
    // Line one: two columns (a title and a date) and a supplement; line two: no columns.
    auto column = [](const std::string &text) {
        char head[8];
        // The four digit length counts itself and the nine letters of ATTRIBUTE, hence 13: the
        // eight characters of the date give 0021.
        std::snprintf(head, sizeof head, "%04zu", text.size() + 13);
        return std::string(head) + "ATTRIBUTE" + text;
    };
    std::string body = "002L" + column("The title   ") + column("20260101") + "SUPP";
    char len[8];
    // The line's length counts its own four digits too. The body is 4+25+21+4 = 54 characters, so
    // 0058 is written before it.
    std::snprintf(len, sizeof len, "%04zu", body.size() + 4);
    // The second line has length 8 and 000 columns; the zero length after it closes the text.
    std::string text = std::string(len) + body + "0008000L" + "0000";
    std::vector<std::string> list;
    ASSERT_EQ(SIP2_VembaLines(text.data(), static_cast<int32_t>(text.size()), list, false), 0);
    ASSERT_EQ(list.size(), 2u);
    // Trailing blanks of a column are dropped and one blank joins the columns; SUPP lies behind
    // the last column and is left out.
    EXPECT_EQ(list[0], "The title 20260101");
    EXPECT_EQ(list[1], "");
    ASSERT_EQ(SIP2_VembaLines(text.data(), static_cast<int32_t>(text.size()), list, true), 0);
    // The flag drops the empty second line. The list was not cleared in between, so one entry also
    // shows that the call replaces its former contents.
    EXPECT_EQ(list.size(), 1u);
    // Malformed texts give fewer lines, never a read past the text.
    for (const std::string &bad : {std::string("00"), std::string("9999002L0020"), std::string("abcd")})
        EXPECT_EQ(SIP2_VembaLines(bad.data(), static_cast<int32_t>(bad.size()), list, false), 0);
}

// ---- The line reader of the connections ----

TEST(Sip2Reader, LinesLoseNulBytesEmptyLinesAndTheTelnetPrefix) {
    Sip2Connection row;
    // The NUL is added as a string of its own, since one inside a literal would end the text
    // there.
    row.input = std::string("\xFF\xFB\x01\xFF\xFD\x01", 6) + "99003" + std::string(1, '\0') +
                "02.00\r\n\r\n" + "9300CN";
    std::string m;
    // Starts as true to prove that a good line sets it back to false.
    bool overlong = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(KIO_TakeMessage(row, m, overlong));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Skipping SIP2 INIT sequence"), std::string::npos);
    EXPECT_FALSE(overlong);
    EXPECT_EQ(m, "9900302.00");
    // The rest of the line has not come yet; it comes in pieces.
    EXPECT_FALSE(KIO_TakeMessage(row, m, overlong));
    // The input is assigned and not appended, so the reader must have moved the 9300CN of the call
    // before out of it and kept it in the connection. The three pieces then join to 9300CNX|COY|.
    row.input = "X|CO";
    EXPECT_FALSE(KIO_TakeMessage(row, m, overlong));
    row.input = "Y|\n";
    ASSERT_TRUE(KIO_TakeMessage(row, m, overlong));
    EXPECT_EQ(m, "9300CNX|COY|");
}

TEST(Sip2Reader, ALineOverTheBufferIsDiscardedToItsEndAndReportedOnce) {
    Sip2Connection row;
    row.input = std::string(9000, 'a') + "\r" + "9900302.00\r";
    std::string m;
    bool overlong = false;
    // The long line is reported with true, the overlong mark and no text, so the caller can react
    // to it; the next call continues with the line behind it. A single CR is enough to end a line.
    ASSERT_TRUE(KIO_TakeMessage(row, m, overlong));
    EXPECT_TRUE(overlong);
    EXPECT_TRUE(m.empty());
    ASSERT_TRUE(KIO_TakeMessage(row, m, overlong));
    EXPECT_FALSE(overlong);
    EXPECT_EQ(m, "9900302.00");
    // Exactly SIP2_DATA bytes are a message.
    row.input = std::string(SIP2_DATA, 'b') + "\n";
    ASSERT_TRUE(KIO_TakeMessage(row, m, overlong));
    EXPECT_FALSE(overlong);
    EXPECT_EQ(m.size(), static_cast<size_t>(SIP2_DATA));
}

} // namespace

// ---- What the patron, item and hold messages send to Server ----

namespace {

std::string sentRequest;
// Keeps the request and fails the call with the buffer untouched, so one step checks both what was
// sent and the answer given when Server is down.
int recordRequest(char *buffer, int32_t &length) {
    sentRequest.assign(buffer, static_cast<size_t>(length));
    return -32;
}

// The request as Server reads it.
template <class M> void sentAs(M &m, int (*read)(int32_t &, char *&, M *, int)) {
    std::string copy = sentRequest;
    char *in = copy.data();
    int32_t n = static_cast<int32_t>(copy.size());
    read(n, in, &m, 0);
}

} // namespace

TEST_F(Sip2Layer, PatronMessagesSendTheirActionLanguageAndEntries) {
    SIP2_SetCallStub(recordRequest);
    Sip2Session s = loggedIn();
    // Eight digits of date, four blanks and six digits of time: the 18 characters that the fixed
    // part of these messages expects.
    const std::string date = "20260315    100000";
    struct Case {
        std::string message;
        // For 63 the action follows from the place of the Y in the ten summary characters: third
        // LOAN, first HOLD, seventh FEE, with the first Y deciding if there are two. A Y in the
        // last three places gives no action.
        const char *action, *language, *password, *block;
        // BP is the first entry and BQ the last, so 5 and 9 give 9-5+1 = 5 entries. Without BQ, or
        // with a BQ below BP as in 5 and 3, the count is 0.
        int start, count;
    } cases[] = {
        {"23003" + date + "AOMAIN|AAP1|ACt|ADpin|", "", "GER", "pin", "", 0, 0},
        {"23000" + date + "AAP1|", "", "ENG", "", "", 0, 0},
        {"01Y" + date + "AOMAIN|AAP1|", "BLOCK", "ENG", "", "The card was retained by the machine", 0, 0},
        {"01Y" + date + "AOMAIN|ALLeft in the slot|AAP1|", "BLOCK", "ENG", "", "Left in the slot", 0, 0},
        {"01N" + date + "AOMAIN|AAP1|", "BLOCK", "ENG", "", "", 0, 0},
        {"25" + date + "AOMAIN|AAP1|ADpin|", "ENABLE", "ENG", "pin", "", 0, 0},
        {"63003" + date + "  Y       AOMAIN|AAP1|ADpin|BP5|BQ9|", "LOAN", "GER", "pin", "", 5, 5},
        {"63001" + date + "Y Y       AAP1|BP5|", "HOLD", "ENG", "", "", 5, 0},
        {"63001" + date + "      Y   AAP1|BP5|BQ3|", "FEE", "ENG", "", "", 5, 0},
        {"63001" + date + "       YYYAAP1|", "", "ENG", "", "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        std::string answer = serve(s, c.message);
        auto m = std::make_unique<C1301Message>();
        IFC_IniC1301(m.get());
        sentAs(*m, IFC_GetC1301);
        EXPECT_STREQ(m->header.service, "C1301");
        EXPECT_STREQ(m->header.action, c.action);
        EXPECT_STREQ(m->header.con_lng, c.language);
        EXPECT_STREQ(m->header.library, c.message.find("AOMAIN|") != std::string::npos ? "XYZ50" : "L-BIB");
        EXPECT_STREQ(m->patron_id, "P1");
        EXPECT_STREQ(m->patron_password, c.password);
        EXPECT_STREQ(m->block_message, c.block);
        EXPECT_EQ(m->start_item, c.start);
        EXPECT_EQ(m->item_count, c.count);
        MEM_DataFree(&m->item_lines);
        // Server down: the answer still goes out, not valid, with the Common text.
        EXPECT_NE(answer.find("|BLN|CQN|"), std::string::npos) << answer;
        EXPECT_NE(answer.find("AFThe call to the other server failed|"), std::string::npos) << answer;
        // The language of the answer: the request's for 24 from 23 and for 64, blanks else.
        std::string language = c.message.substr(0, 2) == "23" || c.message.substr(0, 2) == "63"
                                   ? c.message.substr(2, 3) : "   ";
        // The id and 14 status characters come before the language, so it stands at 16.
        EXPECT_EQ(answer.substr(16, 3), language);
    }
}

TEST_F(Sip2Layer, ItemAndHoldMessagesSendTheirFields) {
    SIP2_SetCallStub(recordRequest);
    Sip2Session s = loggedIn();
    const std::string date = "20260315    100000";
    // Empty strings mark fields the request does not carry or the message does not use. The last
    // row has no item id and is sent to Server all the same.
    struct Loan {
        std::string message;
        const char *action, *patron, *item, *password, *cancel, *location, *title;
    } loans[] = {
        {"11YN" + date + date + "AOMAIN|AAP1|ABI1|ACt|ADpin|BIY|", "LOAN", "P1", "I1", "pin", "Y", "", ""},
        {"09N" + date + date + "APDESK|AOMAIN|ABI2|ACt|BIN|", "RETURN", "", "I2", "", "N", "DESK", ""},
        {"29NN" + date + date + "AOMAIN|AAP1|ADpin|ABI3|AJA title|ACt|", "RENEW", "P1", "I3", "pin", "", "", "A title"},
        {"11YN" + date + date + "AOMAIN|AAP1|", "LOAN", "P1", "", "", "", "", ""},
    };
    for (const Loan &c : loans) {
        SCOPED_TRACE(c.message);
        std::string answer = serve(s, c.message);
        auto m = std::make_unique<C1302Message>();
        IFC_IniC1302(m.get());
        sentAs(*m, IFC_GetC1302);
        EXPECT_STREQ(m->header.action, c.action);
        EXPECT_STREQ(m->patron_id, c.patron);
        EXPECT_STREQ(m->item_id, c.item);
        EXPECT_STREQ(m->patron_password, c.password);
        EXPECT_STREQ(m->cancel, c.cancel);
        EXPECT_STREQ(m->current_location, c.location);
        EXPECT_STREQ(m->title, c.title);
        MEM_DataFree(&m->info_lines);
        // Server down: ok 0, the flags N, the request's own item id, the Common text.
        EXPECT_EQ(answer.substr(2, 4), "0NNN");
        EXPECT_EQ(sip2test::Field(answer, "AB"), c.item);
        EXPECT_NE(answer.find("AFThe call to the other server failed|"), std::string::npos) << answer;
    }
    // The mode character chooses the action; an unknown mode such as X is still sent, with an
    // empty action.
    struct Hold {
        char mode;
        const char *action;
    } holds[] = {{'+', "NEW"}, {'-', "DELETE"}, {'*', "MODIFY"}, {'X', ""}};
    for (const Hold &h : holds) {
        std::string answer =
            serve(s, std::string("15") + h.mode + date + "BW20261231    000000|BSDESK|BY2|AOMAIN|AAP1|ADpin|ABI1|AJT|");
        auto m = std::make_unique<C1305Message>();
        IFC_IniC1305(m.get());
        sentAs(*m, IFC_GetC1305);
        EXPECT_STREQ(m->header.action, h.action) << h.mode;
        EXPECT_STREQ(m->hold_type, "2");
        EXPECT_STREQ(m->pickup_location, "DESK");
        MEM_DataFree(&m->info_lines);
        // Server down: ok 0, available blank, the request's own fields.
        EXPECT_EQ(answer.substr(0, 4), "160 ") << answer;
        EXPECT_NE(answer.find("BW20261231    000000|BR|BSDESK|AOMAIN|AAP1|ABI1|AJT|AFThe call"),
                  std::string::npos)
            << answer;
    }
    std::string info = serve(s, "17" + date + "AOMAIN|ABI9|ACt|");
    EXPECT_EQ(info.substr(0, 8), "18010001") << info;
    // Eight fixed characters and the 18 of the date come before the fields, so they start at 26.
    EXPECT_EQ(info.substr(26), "ABI9|AJ?|CF0000|AFThe call to the other server failed|");
    std::string all = serve(s, "65" + date + "AOMAIN|AAP1|ADpin|");
    // Ok 0 and two counts of four digits, both zero, followed by the date as the request sent it.
    // The literals are split to show these parts; the compiler joins them.
    EXPECT_EQ(all, "66" "0" "0000" "0000" + date + "AOMAIN|AFThe call to the other server failed|");
}

namespace {

// Server's reply to a C1301 or C1302: error code 20 (a note) with its text, the borrower.
int noteReply(char *buffer, int32_t &length) {
    std::string code(buffer, 5);
    // Generic over the message type, so both branches share the steps: decode from the start of
    // the buffer, set the note in the header, then encode over the request with the length back at
    // 0.
    auto answer = [&](auto &m, auto read, auto write) {
        char *in = buffer;
        int32_t n = length;
        read(n, in, &m, 0);
        m.header.error_code = 20;
        m.header.error_control_id = 20;
        std::snprintf(m.header.error_text, sizeof m.header.error_text, "Please ask at the desk");
        char *out = buffer;
        length = 0;
        return write(length, out, &m, 0);
    };
    if (code == "C1301") {
        auto m = std::make_unique<C1301Message>();
        IFC_IniC1301(m.get());
        m->patron_number = 0;
        int rc = answer(*m, IFC_GetC1301, IFC_PutC1301);
        // Freed only after the reply is encoded, since the encoder may still need the lines that
        // were read.
        MEM_DataFree(&m->item_lines);
        return rc;
    }
    auto m = std::make_unique<C1302Message>();
    IFC_IniC1302(m.get());
    int rc = answer(*m, IFC_GetC1302, IFC_PutC1302);
    MEM_DataFree(&m->info_lines);
    return rc;
}

} // namespace

TEST_F(Sip2Layer, ANoteOfServerIsShownAndLoggedOnlyForABlock) {
    SIP2_SetCallStub(noteReply);
    Sip2Session s = loggedIn();
    const std::string date = "20260315    100000";
    // Both messages get the same reply with code 20, so a difference in the log comes from the
    // kind of message alone: a return shows the note without logging it, a block does both.
    struct Case {
        std::string message;
        bool logged;
    } cases[] = {
        {"09N" + date + date + "APZB|AOMAIN|ABI1|", false},
        {"01Y" + date + "AOMAIN|AAP1|", true},
    };
    for (const Case &c : cases) {
        size_t before = log().size();
        std::string answer = serve(s, c.message);
        EXPECT_NE(answer.find("AFPlease ask at the desk|"), std::string::npos) << answer;
        std::string added = log().substr(before);
        EXPECT_EQ(added.find("ERROR 20 [Please ask at the desk]") != std::string::npos, c.logged)
            << c.message << ": " << added;
    }
}

// A message whose fixed fields are cut short is the resend request's: its fields never take
// the trailer of error detection or the next field into a fixed field of the answer.
TEST_F(Sip2Layer, AMessageWithAShortFixedPartIsAnsweredWithTheResendRequest) {
    SIP2_SetCallStub(recordRequest);
    const std::string date = "20260315    100000";
    // Several rows lie right at the limit: a date of 17 instead of 18 characters, and a summary of
    // nine characters instead of ten, are refused, while the summary of ten is served. 35 with its
    // date and 9300 are whole without any field.
    struct Case {
        std::string message;
        bool errorDetection;
        const char *answer; // the answer's start: 96 and its checksum, or the answer's id
    } cases[] = {
        {"11YN2026", true, "96AZFEF6"},
        {"63", true, "96AZFEF6"},
        {"35", false, "96"},
        {"23003" + date.substr(0, 17), false, "96"},
        {"63001" + date + "Y        ", false, "96"},
        {"99003", false, "96"},
        {"63001" + date + "Y         ", true, "64"},
        {"35" + date, false, "36"},
        {"9300", false, "94"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        set("ErrorDetection", c.errorDetection ? "Y" : "N");
        // A new session for each row keeps the count of resend requests at zero; on a shared one
        // later rows could get the plain 96 in place of 96AZFEF6.
        Sip2Session s = loggedIn();
        size_t before = log().size();
        // Emptied so that a request recorded for an earlier row does not look like one of this
        // row.
        sentRequest.clear();
        std::string answer = serve(s, c.errorDetection ? protect(c.message, '4') : c.message);
        EXPECT_EQ(answer.substr(0, std::strlen(c.answer)), c.answer) << answer;
        bool refused = std::string(c.answer).substr(0, 2) == "96";
        if (refused) {
            EXPECT_EQ(answer.size(), std::strlen(c.answer)) << answer;
            EXPECT_EQ(s.hold_ms, 1000);
            EXPECT_TRUE(sentRequest.empty()) << "no Server request";
            EXPECT_NE(log().substr(before).find("Message too short"), std::string::npos);
        }
    }
    // A whole 64's language is the request's, its fields hold no part of AY and AZ.
    set("ErrorDetection", "Y");
    Sip2Session s = loggedIn();
    std::string answer = serve(s, protect("63003" + date + "          ", '5'));
    EXPECT_EQ(answer.substr(16, 3), "003") << answer;
    // The first AY5 must be the one of the trailer, nine characters from the end, so no field of
    // the answer has taken it over from the request.
    EXPECT_EQ(answer.find("AY5", 0), answer.size() - 9) << answer;
    EXPECT_TRUE(ChecksumGood(answer));
}
