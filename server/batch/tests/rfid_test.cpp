// The RFID command against a stand-in of the RFID middleware (a Python HTTP server on a
// loopback port, started by the test) that stores each SOAP envelope and answers scripted
// replies; the envelopes are checked by xmllint. The reply's inner document is taken out of
// the SOAP reply by a stand-in of the installation's style sheet "strip".
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/par.h"
#include "server/foundation/mem.h"
#include "server/foundation/testing/free_port.h"
#include "server/records/hooks.h"

namespace {

using battest::DemoRuntime;

constexpr const char *kSection = "BibliothecaRFID"; // the middleware client's settings

// Joins by plain concatenation, so the path is given relative to the demo directory and without a
// leading slash.
std::string abs(const std::string &path) { return DemoRuntime::get().dir() + "/" + path; }

int freePort() { return TEST_FreePort(); } // below the ephemeral range, reserved for this process

// The middleware: a child process that listens until its standard input closes.
struct Middleware {
    pid_t pid = -1;
    // The parent's ends of the two pipes. Closing input tells the child to finish; output carries
    // the child's start message.
    int input = -1, output = -1;
    int port = 0;
    std::string outdir = abs("rfid");
    Middleware() {
        // The directory starts empty because requests() counts the envelopes in it and the tests
        // address them by number. Files left from an earlier test would falsify both.
        std::filesystem::remove_all(outdir);
        std::filesystem::create_directories(outdir);
        port = freePort();
        int in[2], out[2];
        // O_CLOEXEC keeps the pipe ends out of programs started later. If another process
        // inherited the write end of the input pipe, closing it in stop() would not bring the
        // script to end of file. The copies made by dup2 do not carry the flag, so the script
        // still gets its standard input and output.
        if (port == 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::string script = std::string(KV_SOURCE_DIR) + "/server/batch/tests/rfid_middleware.py";
            std::string p = std::to_string(port);
            execl("/usr/bin/python3", "python3", script.c_str(), p.c_str(), outdir.c_str(),
                  static_cast<char *>(nullptr));
            // Reached when execl fails. _exit leaves without running the exit handlers or flushing
            // the output buffers that fork copied from the test process. The parent then reads end
            // of file instead of the start message.
            _exit(127);
        }
        // The parent gives up the child's ends before it reads. While it still held out[1], a
        // child that died early would leave the read below waiting instead of returning 0.
        close(in[0]);
        close(out[1]);
        input = in[1];
        char buf[16] = {};
        // Blocks until the script has written or ended, so no test sends a request before the
        // script has reported. One byte is held back for the terminating zero.
        ssize_t n = read(out[0], buf, sizeof buf - 1);
        output = out[0];
        // Port 0 is the mark of a failed start, which SetUp() asserts against. End of file, a read
        // error and an answer that does not begin with "ready" end here alike.
        if (n <= 0 || std::string(buf).rfind("ready", 0) != 0) port = 0;
    }
    // The input must be closed before the wait, since the child listens until then and waitpid
    // would otherwise block. The reset to -1 allows a second call: the last test stops the
    // middleware itself and the destructor calls this again.
    void stop() {
        if (input >= 0) close(input);
        if (output >= 0) close(output);
        if (pid > 0) waitpid(pid, nullptr, 0);
        input = output = pid = -1;
    }
    ~Middleware() { stop(); }
    void reply(const std::string &inner) {
        // The inner document travels as CDATA, so its tags are plain text to the envelope, and it
        // must not contain the CDATA end mark itself. The file has no .xml extension and is
        // therefore not counted by requests().
        DemoRuntime::get().write("rfid/reply",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ExecuteResponse>"
            "<ExecuteResult><![CDATA[<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + inner +
            "]]></ExecuteResult></ExecuteResponse></soap:Body></soap:Envelope>");
    }
    int requests() const {
        int n = 0;
        for (auto &e : std::filesystem::directory_iterator(outdir))
            n += e.path().extension() == ".xml";
        return n;
    }
    // The n-th envelope, which xmllint must take as well-formed.
    std::string envelope(int n) const {
        // Envelopes are numbered from 1 in the order of the requests, so the second run of a test
        // that sent both is number 2.
        std::string path = outdir + "/request-" + std::to_string(n) + ".xml";
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << path;
        return DemoRuntime::read(path);
    }
};

// The CDATA content of a SOAP reply behind an XML declaration line, as the sheet gives it.
int stripStandIn(DataBuffer *xml, const char *sheet, DataBuffer *out) {
    // A request for another sheet is answered with an error, so a caller that passes the wrong
    // sheet name does not get a document.
    if (std::strcmp(sheet, "strip") != 0) return -460;
    std::string in(xml->data != nullptr ? xml->data : "", xml->length);
    // Takes the first start mark and the last end mark. The start mark has 9 characters: with it
    // at 0 and four characters of content, the end mark is at 13 and the length is 13 - 0 - 9 = 4.
    // Input without both marks is passed on whole.
    size_t a = in.find("<![CDATA["), b = in.rfind("]]>");
    if (a != std::string::npos && b != std::string::npos && b > a) in = in.substr(a + 9, b - a - 9);
    std::string text = "<?xml version=\"1.0\"?>\n" + in;
    MEM_DataClear(out);
    MEM_DataMove(out, static_cast<uint32_t>(text.size()), text.data());
    return 0;
}

// googletest builds a new fixture for each test, so each one has its own middleware process, an
// empty request directory and envelope numbers that begin at 1.
class Rfid : public ::testing::Test {
protected:
    void SetUp() override {
        DemoRuntime::get();
        // The hook is saved before the assertion below, because TearDown() runs even when SetUp()
        // fails and would otherwise put a null pointer into the global table.
        saved_ = REC_HOOKS.xslt_transform;
        REC_HOOKS.xslt_transform = &stripStandIn;
        ASSERT_NE(mw_.port, 0);
        url("http://127.0.0.1:" + std::to_string(mw_.port) + "/rfid");
        PAR_PutParm(COMM.config_set, kSection, "Namespace", "urn:test:rfid");
        PAR_PutParm(COMM.config_set, kSection, "SoapAction", "urn:test:rfid/Execute");
    }
    void TearDown() override {
        url("");
        REC_HOOKS.xslt_transform = saved_;
    }
    void url(const std::string &u) { PAR_PutParm(COMM.config_set, kSection, "MiddlewareURL", u.c_str()); }
    battest::BatchRun run(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    // Destroyed after TearDown(), which ends the child process.
    Middleware mw_;
    decltype(REC_HOOKS.xslt_transform) saved_ = nullptr;
};

// The message lines a run wrote after its log line.
bool has(const battest::BatchRun &r, const std::string &text) {
    // The newline ties the match to the end of a line, so a longer line that merely contains the
    // text further left does not pass.
    return r.protocol.find(text + "\n") != std::string::npos;
}

// The three replies are an item with security, a user and an item with an incomplete media
// package. Without a Security element the item is reported as "Secure = FALSE", while a user gets
// no such line. One part found of three gives "[1/3]" and the result -20, although the tag itself
// was read.
TEST_F(Rfid, ReadTagWritesWhatTheReaderHolds) {
    struct Case {
        const char *reply;
        int result;
        std::vector<std::string> lines, absent;
    } cases[] = {
        {"<ReadTagInformationResponse><RecognizedTags><Item><UID>E004</UID><ItemID>30001</ItemID>"
         "<Security>ItemSecure</Security></Item></RecognizedTags></ReadTagInformationResponse>",
         0, {"Tag UID = [E004] / Item ID = [30001]", "Secure = TRUE"}, {"MediaPackage"}},
        {"<ReadTagInformationResponse><RecognizedTags><User><UID>U7</UID><UserID>20001000000001"
         "</UserID></User></RecognizedTags></ReadTagInformationResponse>",
         0, {"Tag UID = [U7] / User ID = [20001000000001]"}, {"Item ID", "Secure ="}},
        {"<ReadTagInformationResponse><RecognizedTags><Item><UID>E005</UID><ItemID>30002</ItemID>"
         "<MediaPackage><TotalParts>3</TotalParts><PartsFound>1</PartsFound></MediaPackage>"
         "</Item></RecognizedTags></ReadTagInformationResponse>",
         -20, {"Tag UID = [E005] / Item ID = [30002]", "Secure = FALSE",
               "MediaPackage = Incomplete [1/3]", "Media package: 1/3 parts on the reader"}, {}},
    };
    for (const Case &c : cases) {
        mw_.reply(c.reply);
        // The mode is given in lower case on purpose: the log line checked below shows it in
        // capitals.
        battest::BatchRun r = run("RFID READER=Desk1 MODE=readtag");
        EXPECT_EQ(r.result, c.result) << r.protocol;
        EXPECT_NE(r.protocol.find(" READER=Desk1 MODE=READTAG\n"), std::string::npos) << r.protocol;
        for (const std::string &l : c.lines) EXPECT_TRUE(has(r, l)) << l << "\n" << r.protocol;
        for (const std::string &l : c.absent)
            EXPECT_EQ(r.protocol.find(l), std::string::npos) << l << "\n" << r.protocol;
    }
    // Envelope 1 belongs to the first case.
    std::string env = mw_.envelope(1);
    EXPECT_NE(env.find("<bib:reader>Desk1</bib:reader>"), std::string::npos) << env;
    EXPECT_NE(env.find("ReadTagInformationRequest"), std::string::npos) << env;
}

TEST_F(Rfid, CheckoutAndInitItemSendTheirValues) {
    mw_.reply("<CheckOutItemsResponse><SuccessList><Item><ItemID>30001</ItemID><UID>E004</UID>"
              "</Item></SuccessList></CheckOutItemsResponse>");
    battest::BatchRun out = run("RFID READER=Desk1 MODE=CHECKOUT ITEMID=30001");
    EXPECT_EQ(out.result, 0) << out.protocol;
    EXPECT_NE(out.protocol.find("READER=Desk1 MODE=CHECKOUT ITEMID=30001"), std::string::npos);
    // The reply does hold a UID, but a checkout reports no tag line, unlike READTAG.
    EXPECT_EQ(out.protocol.find("Tag UID"), std::string::npos) << "no result line";
    EXPECT_NE(mw_.envelope(1).find("<CheckOutItemsRequest><ItemList><Item><ItemID>30001</ItemID>"),
              std::string::npos) << mw_.envelope(1);

    mw_.reply("<InitializeItemResponse/>");
    battest::BatchRun init = run("RFID READER=Desk1 MODE=INITITEM TAGUID=E009 ITEMID=30009 "
                                 "ItemIdentification=Atlas ISILNo=DE-1");
    EXPECT_EQ(init.result, 0) << init.protocol;
    EXPECT_NE(init.protocol.find("READER=Desk1 MODE=INITITEM TAGUID=E009 ITEMID=30009"),
              std::string::npos);
    std::string env = mw_.envelope(2);
    EXPECT_NE(env.find("<ItemIdentification>Atlas</ItemIdentification>"), std::string::npos) << env;
    EXPECT_NE(env.find("<ISILNo>DE-1</ISILNo>"), std::string::npos) << env;

    mw_.reply("<InitializeItemResponse><FailureList><Item><Reason>Tag locked</Reason></Item>"
              "</FailureList></InitializeItemResponse>");
    // The same command as before without the two optional values. The middleware answers properly
    // but lists a failure, which becomes the result -38 with the reason in the protocol.
    battest::BatchRun failed = run("RFID READER=Desk1 MODE=INITITEM TAGUID=E009 ITEMID=30009");
    EXPECT_EQ(failed.result, -38);
    EXPECT_TRUE(has(failed, "Middleware: Tag locked")) << failed.protocol;
}

TEST_F(Rfid, RefusalsAndAMiddlewareThatIsGone) {
    EXPECT_EQ(run("RFID READER=Desk1 MODE=READ").result, -11);
    for (const char *line : {"RFID MODE=READTAG", "RFID READER=Desk1"})
        EXPECT_EQ(run(line).result, BAT_E_MISSING) << line;
    // The middleware is still running here, so a count of 0 shows that the three refused commands
    // were turned down before anything was sent.
    EXPECT_EQ(mw_.requests(), 0);
    EXPECT_EQ(DemoRuntime::get().run("DESK", "DEMO-DESK", "RFID READER=Desk1 MODE=CHECKIN ITEMID=1").result,
              -129) << "the desk's batch rights do not hold position 3";
    // The address stays configured while nobody listens on the port any more, which separates this
    // case (-50) from the one below, where no address is set and the result is 0.
    mw_.stop();
    battest::BatchRun gone = run("RFID READER=Desk1 MODE=CHECKIN ITEMID=30001");
    EXPECT_EQ(gone.result, -50);
    EXPECT_TRUE(has(gone, "The middleware cannot be reached")) << gone.protocol;
    url("");
    battest::BatchRun off = run("RFID READER=Desk1 MODE=READTAG");
    EXPECT_EQ(off.result, 0) << "no middleware configured: nothing sent";
}

} // namespace
