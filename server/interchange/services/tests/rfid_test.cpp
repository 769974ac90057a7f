// The RFID middleware client against a fake middleware (a CGI peer under lighttpd): the SOAP
// request of each mode, the reading of its replies and the results of failures.
#include "server/interchange/services/rfid.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/services/tests/peers_support.h"
#include "server/records/hooks.h"

namespace {

using peers::readFile;
using peers::writeFile;

// The stand-in of the installation's style sheet "strip": the CDATA content of a SOAP reply
// (else the text itself) behind an XML declaration line, as an XML output would have it.
int stripStandIn(DataBuffer *xml, const char *sheet, DataBuffer *out) {
    // Any other sheet name is refused with -460 and out stays untouched, so a test whose reply is
    // read also shows which sheet was asked for.
    if (std::strcmp(sheet, "strip") != 0) return -460;
    std::string in(xml->data != nullptr ? xml->data : "", xml->length);
    // The first opening mark and the last closing mark enclose the content; 9 is the length of the
    // opening mark. For "<![CDATA[abc]]>" a is 0 and b is 12, so substr(9, 3) gives "abc". The
    // test b > a keeps the length from wrapping below zero when a closing mark stands in front.
    size_t a = in.find("<![CDATA["), b = in.rfind("]]>");
    if (a != std::string::npos && b != std::string::npos && b > a) in = in.substr(a + 9, b - a - 9);
    // A reply from soapReply already has its own declaration inside the CDATA part, so the client
    // gets two declaration lines in a row and has to read past both. Plain text gets just this
    // one.
    std::string text = "<?xml version=\"1.0\"?>\n" + in;
    MEM_DataClear(out);
    MEM_DataMove(out, static_cast<uint32_t>(text.size()), text.data());
    return 0;
}

// Builds a whole CGI answer: the Status header sets the HTTP status, an empty line ends the
// headers, and inner goes unescaped into the CDATA part. Tests can therefore pass broken markup,
// or a good body under an error status.
std::string soapReply(const std::string &inner, const char *status = "200 OK") {
    return std::string("Status: ") + status + "\r\nContent-Type: text/xml\r\n\r\n"
           "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ExecuteResponse>"
           "<ExecuteResult><![CDATA[<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + inner +
           "]]></ExecuteResult></ExecuteResponse></soap:Body></soap:Envelope>";
}

// Each test runs with its own web server and configuration. COMM and REC_HOOKS are global to the
// process, so whatever SetUp changes in them TearDown has to put back.
class Rfid : public testing::Test {
protected:
    void SetUp() override {
        // The copy is taken before anything changes: TearDown restores it, and config() compares
        // with its config_set to tell its own set from one that was there before.
        saved_ = COMM;
        web_.addPeer("rfid");
        ASSERT_TRUE(web_.start());
        // The tests compare req_.message with these texts. The client fills each %s, so 0041
        // becomes "Parts found: 2/3" when two of three parts are found. The file must exist before
        // config() opens the messages.
        writeFile(web_.dir + "/messages.cfg",
                  "(Common)\n0015 = Unexpected reply\n0038 = Middleware: %s\n"
                  "0039 = Not confirmed\n0040 = More than one %s\n0041 = Parts found: %s\n"
                  "0050 = No connection\n0051 = Bad address\n0053 = Status\n");
        config(web_.url("/rfid.py"));
        REC_HOOKS.xslt_transform = &stripStandIn;
        RFID_Init(&req_);
        // Set once, since RFID_Init leaves the reader alone when a test calls it again. The angle
        // brackets show whether the name is escaped in the envelope.
        std::strcpy(req_.reader, "Desk<1>");
    }
    void TearDown() override {
        // The table and the set are released while COMM still holds their handles. Restoring COMM
        // first would lose them and release the saved ones instead.
        MSG_Close(&COMM.message_table);
        PAR_FreeMem(COMM.config_set);
        REC_ResetHooks();
        COMM = saved_;
    }
    void config(const std::string &url) {
        // A test may call config() several times, so the set of the previous call is released
        // first. A set equal to the saved one was not loaded here and is left open; that is the
        // case on the call from SetUp.
        if (COMM.config_set > 0 && COMM.config_set != saved_.config_set) {
            MSG_Close(&COMM.message_table);
            PAR_FreeMem(COMM.config_set);
        }
        std::string path = web_.dir + "/server.cfg";
        // An empty url leaves MiddlewareURL without a value, which a test uses to switch the
        // service off. The ampersand in the credential must arrive as &amp; in the envelope.
        writeFile(path, "(Messages)\nENG = " + web_.dir + "/messages.cfg\n(BibliothecaRFID)\n"
                        "MiddlewareURL = " + url + "\nCredential = s3cret&key\n"
                        "Namespace = urn:test:rfid\nSoapAction = urn:test:rfid/Execute\n"
                        "XDebug = " + web_.dir + "/xdebug.txt\n");
        COMM.config_set = PAR_ReadFile(path.c_str(), 0);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_GT(COMM.config_set, 0);
        MSG_Open(&COMM.message_table);
        MSG_Get("ENG");
    }
    // The inner request document the middleware got, checked by xmllint as UTF-16 text.
    std::string innerRequest() {
        std::string body = web_.request("rfid");
        size_t a = body.find("<![CDATA["), b = body.find("]]>");
        // Without a CDATA part the result is empty, so the caller's comparison fails instead of
        // substr working with npos.
        if (a == std::string::npos || b == std::string::npos) return "";
        std::string inner = body.substr(a + 9, b - a - 9);
        writeFile(web_.dir + "/inner.xml", inner);
        // The document declares utf-16 but travels as UTF-8 inside the envelope, so its bytes are
        // converted to match the declaration before xmllint parses them. The && makes a failure of
        // either tool show in the exit status. The paths stand in single quotes, so the directory
        // name must not contain one.
        std::string cmd = "iconv -f UTF-8 -t UTF-16 '" + web_.dir + "/inner.xml' > '" + web_.dir +
                          "/inner16.xml' && xmllint --noout '" + web_.dir + "/inner16.xml'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << inner;
        return inner;
    }
    // The reply has to be in place before RFID_Execute contacts the peer. The other fields of req_
    // are not reset here: a second run sends what the test left in them unless it calls RFID_Init.
    int run(const char *mode, const std::string &reply) {
        web_.reply("rfid", reply);
        RFID_Mode(mode, &req_);
        return RFID_Execute(&req_);
    }

    ServerContext saved_;
    peers::Lighttpd web_;
    // Zeroed here because RFID_Init keeps the reader as it finds it.
    RfidRequest req_{};
};

TEST_F(Rfid, ReadTagSendsTheEnvelopeAndReadsTheTags) {
    // UID occurs under both Item and User, so the reply shows that each value is taken from its
    // own parent: E004 for the item, U7 for the user. Three of three parts found counts as
    // complete and gives 0.
    const std::string tags =
        "<ReadTagInformationResponse><RecognizedTags><Item><UID>E004</UID><ItemID>30001</ItemID>"
        "<Security>ItemSecure</Security><MediaPackage><TotalParts>3</TotalParts>"
        "<PartsFound>3</PartsFound></MediaPackage></Item><User><UID>U7</UID><UserID>20001000000001"
        "</UserID></User></RecognizedTags></ReadTagInformationResponse>";
    ASSERT_EQ(run("READTAG", soapReply(tags)), 0) << req_.message;
    EXPECT_STREQ(req_.tag_id, "E004");
    EXPECT_STREQ(req_.item_id, "30001");
    EXPECT_EQ(req_.secure, 1);
    EXPECT_STREQ(req_.user_tag_id, "U7");
    EXPECT_STREQ(req_.user_id, "20001000000001");
    EXPECT_EQ(req_.total_parts, 3);

    std::string got = web_.request("rfid");
    // The peer records the method, query, type and action on a line each, then the body; this
    // compares what stands before the action.
    EXPECT_EQ(got.substr(0, got.find("\nACTION")), "METHOD POST\nQUERY \nTYPE text/xml");
    EXPECT_NE(got.find("ACTION \"urn:test:rfid/Execute\"\n"), std::string::npos) << got;
    EXPECT_NE(got.find("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:bib=\"urn:test:rfid\">\r\n<soapenv:Header/>\r\n<soapenv:Body>\r\n"
                       "<bib:Execute>\r\n<bib:credential>s3cret&amp;key</bib:credential>\r\n"
                       "<bib:reader>Desk&lt;1&gt;</bib:reader>\r\n<bib:request><![CDATA["),
              std::string::npos) << got;
    EXPECT_EQ(innerRequest(), "<?xml version=\"1.0\" encoding=\"utf-16\"?><ReadTagInformationRequest/>");
    // The debug file holds the reply, never the credential, and only its owner reads it.
    struct stat st{};
    ASSERT_EQ(stat((web_.dir + "/xdebug.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(readFile(web_.dir + "/xdebug.txt").find("<ReadTagInformationResponse>"), std::string::npos);
}

TEST_F(Rfid, TheCredentialNeverReachesTheHttpDebugDump) {
    // The HTTP client's dump is named by the main configuration ("../etc/" + name).
    const std::string dump = web_.dir + "/http.dump";
    // PAR_Config looks in "../etc/" relative to the working directory, so etc is made beside
    // htdocs and the test changes into htdocs for the load.
    mkdir((web_.dir + "/etc").c_str(), 0755);
    writeFile(web_.dir + "/etc/main.cfg", "(Files)\nHTTPDebug = " + dump + "\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    PAR_FreeCfg();
    ASSERT_EQ(chdir(web_.htdocs().c_str()), 0);
    int loaded = PAR_Config("main.cfg");
    // The old directory is restored before the result is checked; otherwise a failed load would
    // leave the following tests in the wrong place.
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(loaded, 0);
    EXPECT_EQ(run("READTAG", soapReply("<ReadTagInformationResponse><RecognizedTags/>"
                                       "</ReadTagInformationResponse>")), 0) << req_.message;
    PAR_FreeCfg();
    std::string text = readFile(dump);
    EXPECT_NE(text.find("<bib:credential>********</bib:credential>"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // The mask belongs to the dump alone; the request on the wire must still carry the real
    // credential.
    EXPECT_NE(web_.request("rfid").find("<bib:credential>s3cret&amp;key</bib:credential>"),
              std::string::npos) << "the middleware gets it";
}

TEST_F(Rfid, CheckOutInAndInitialiseSendTheirDocuments) {
    std::strcpy(req_.item_id, "A&B<1>");
    const std::string ok = "<CheckOutItemsResponse><SuccessList><Item><ItemID>A&amp;B&lt;1&gt;</ItemID>"
                           "</Item></SuccessList></CheckOutItemsResponse>";
    EXPECT_EQ(run("CHECKOUT", soapReply(ok)), 0) << req_.message;
    EXPECT_EQ(innerRequest(), "<?xml version=\"1.0\" encoding=\"utf-16\"?><CheckOutItemsRequest><ItemList>"
                              "<Item><ItemID>A&amp;B&lt;1&gt;</ItemID></Item></ItemList></CheckOutItemsRequest>");
    std::strcpy(req_.item_id, "30001");
    // The list is not empty, but it names 30002 while 30001 was sent. The client has to compare
    // the numbers, not just look for a SuccessList.
    EXPECT_EQ(run("CHECKIN", soapReply("<CheckInItemsResponse><SuccessList><Item><ItemID>30002</ItemID>"
                                       "</Item></SuccessList></CheckInItemsResponse>")),
              RFID_E_MISSING) << "another item confirmed";
    EXPECT_STREQ(req_.message, "Not confirmed");
    EXPECT_NE(innerRequest().find("<CheckInItemsRequest><ItemList><Item><ItemID>30001</ItemID>"), std::string::npos);

    RFID_Init(&req_);
    EXPECT_STREQ(req_.reader, "Desk<1>") << "the reader is kept";
    std::strcpy(req_.tag_id, "E0\"4");
    // The index selects the element name: 0 goes out as ItemID, 15 as Location and 16 as
    // Signature, in that order whatever the order of filling. Elements left empty do not appear in
    // the document.
    std::strcpy(req_.elements[15].value, "Stacks & <more>");
    std::strcpy(req_.elements[0].value, "30001");
    std::strcpy(req_.elements[16].value, "QA 76'3");
    EXPECT_EQ(run("INITITEM", soapReply("<InitializeItemResponse/>")), 0) << "no FailureList: success";
    EXPECT_EQ(innerRequest(), "<?xml version=\"1.0\" encoding=\"utf-16\"?><InitializeItemRequest><ItemList>"
                              "<Item><UID>E0&quot;4</UID><ItemID>30001</ItemID><Location>Stacks &amp; "
                              "&lt;more&gt;</Location><Signature>QA 76&apos;3</Signature></Item></ItemList>"
                              "</InitializeItemRequest>");
    EXPECT_EQ(run("INITITEM", soapReply("<InitializeItemResponse><FailureList><Item><Reason>Tag locked"
                                        "</Reason></Item></FailureList></InitializeItemResponse>")),
              RFID_E_FAILURE);
    EXPECT_STREQ(req_.message, "Middleware: Tag locked");
}

TEST_F(Rfid, RepliesThatAreNotWhatWasAsked) {
    // The cases separate similar failures: the expected root element without content is
    // RFID_E_MISSING, another root is RFID_E_REPLY, and plain text is RFID_E_FAILURE with that
    // text in the message. An error status gives -53 even though the body is well formed.
    struct Case {
        const char *mode;
        std::string reply;
        int rc;
        const char *message;
    } cases[] = {
        {"READTAG", soapReply("<ReadTagInformationResponse><RecognizedTags><Item><UID>1</UID></Item>"
                              "<Item><UID>2</UID></Item></RecognizedTags></ReadTagInformationResponse>"),
         RFID_E_SEVERAL, "More than one Item"},
        {"READTAG", soapReply("<ReadTagInformationResponse><RecognizedTags><Item><UID>1</UID>"
                              "<MediaPackage><TotalParts>3</TotalParts><PartsFound>2</PartsFound>"
                              "</MediaPackage></Item></RecognizedTags></ReadTagInformationResponse>"),
         RFID_INCOMPLETE, "Parts found: 2/3"},
        {"READTAG", soapReply("<ReadTagInformationResponse/>"), RFID_E_MISSING, "Not confirmed"},
        {"READTAG", soapReply("<CheckInItemsResponse/>"), RFID_E_REPLY, "Unexpected reply"},
        {"CHECKOUT", soapReply("<CheckOutItemsResponse><SuccessList/></CheckOutItemsResponse>"),
         RFID_E_MISSING, "Not confirmed"},
        {"READTAG", "Status: 200 OK\r\nContent-Type: text/plain\r\n\r\nReader offline",
         RFID_E_FAILURE, "Middleware: Reader offline"},
        {"READTAG", soapReply("<broken", "200 OK"), RFID_E_REPLY, "Unexpected reply"},
        {"READTAG", soapReply("<ReadTagInformationResponse/>", "500 Internal"), -53, "Status"},
    };
    for (const Case &c : cases) {
        // Starts each case afresh, so a tag or message from the case before cannot satisfy the
        // checks.
        RFID_Init(&req_);
        EXPECT_EQ(run(c.mode, c.reply), c.rc) << c.reply;
        EXPECT_STREQ(req_.message, c.message) << c.reply;
    }
    EXPECT_STREQ(req_.tag_id, "");
}

TEST_F(Rfid, NothingHappensWithoutModeOrAddressAndFailuresAreReported) {
    web_.reply("rfid", soapReply("<ReadTagInformationResponse/>"));
    // Mode names are case-sensitive: the lower-case form selects RFID_NONE, and RFID_Execute then
    // returns 0 without a request.
    RFID_Mode("readtag", &req_);
    EXPECT_EQ(req_.mode, RFID_NONE);
    EXPECT_EQ(RFID_Execute(&req_), 0);
    EXPECT_EQ(readFile(web_.htdocs() + "/rfid.request"), "") << "the middleware was not contacted";
    RFID_Mode("READTAG", &req_);
    EXPECT_EQ(req_.mode, RFID_READTAG);
    // The mode stays RFID_READTAG through the following calls, since they use RFID_Execute
    // directly; only the address changes. No address means 0, a closed port a connection error,
    // and a scheme other than HTTP an address error.
    config("");
    EXPECT_EQ(RFID_Execute(&req_), 0);
    config("http://127.0.0.1:" + std::to_string(peers::closedPort()) + "/rfid");
    EXPECT_EQ(RFID_Execute(&req_), RFID_E_CONNECT);
    EXPECT_STREQ(req_.message, "No connection");
    config("ftp://127.0.0.1/rfid");
    EXPECT_EQ(RFID_Execute(&req_), RFID_E_ADDRESS);
    EXPECT_STREQ(req_.message, "Bad address");
}

} // namespace
