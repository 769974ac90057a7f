// Envoy under lighttpd with the real Server on the demo pool, its calls recorded by the relay
// between them: every operation by GET and by POST, each answer well-formed (xmllint), the
// requests Server received and its replies decoded with the codecs; the refusals as one table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"

namespace {

using webharness::curl;
using webharness::wellFormed;

webharness::WebRuntime *web = nullptr;

const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// One C9010 message as the relay saw it.
struct Seen {
    MessageHeader header{};
    std::string cmdline;
    std::string data;
    long setno = 0, numberLines = 0, totalLines = 0;
};

// The C9010 messages of one direction of every connection (requests: flag 0, as Server reads
// them; replies: flag 1, as a front end reads them).
std::vector<Seen> decode(bool replies) {
    std::vector<Seen> out;
    for (const auto &c : web->relay.connections())
        for (const std::string &f : webharness::frames(replies ? c.reply : c.request)) {
            std::string p = webharness::payload(f);
            if (p.size() <= 100) continue;
            std::string record = p.substr(100);
            auto msg = std::make_unique<C9010Message>();
            IFC_IniC9010(msg.get());
            int32_t n = static_cast<int32_t>(record.size());
            char *cursor = record.data();
            IFC_GetC9010(n, cursor, msg.get(), replies ? 1 : 0);
            Seen s;
            s.header = msg->header;
            s.cmdline = msg->cmdline;
            s.data.assign(msg->reply.data != nullptr ? msg->reply.data : "", msg->reply.length);
            s.setno = msg->setno;
            s.numberLines = msg->number_lines;
            s.totalLines = msg->total_number_lines;
            out.push_back(s);
            MEM_DataFree(&msg->reply);
        }
    return out;
}

// The text of the element name in the answer ("" when it has none).
std::string element(const std::string &xml, const std::string &name) {
    size_t a = xml.find("<" + name + ">");
    if (a == std::string::npos) return "";
    a += name.size() + 2;
    size_t b = xml.find("</" + name + ">", a);
    return b == std::string::npos ? "" : xml.substr(a, b - a);
}

class Envoy : public testing::Test {
public:
    static void SetUpTestSuite() {
        web = new webharness::WebRuntime;
        ASSERT_TRUE(web->start("envoy_"));
        web->addProgram("Envoy", KV_ENVOY_PROGRAM);
        ASSERT_TRUE(web->startWeb());
    }
    static void TearDownTestSuite() {
        // The runs' standard error: no sanitizer found a fault in any of them.
        std::string errors = webharness::readFile(web->dir() + "/cgi-stderr.log");
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
        web->stop();
        delete web;
        web = nullptr;
    }

protected:
    void SetUp() override { web->relay.clear(); }
    static std::string get(const std::string &query, std::vector<std::string> args = {}) {
        args.push_back(web->url("/Envoy?" + query));
        return curl(args);
    }
    // A POST of the pairs, each value form-encoded by curl.
    static std::string post(const std::vector<std::string> &pairs) {
        std::vector<std::string> args;
        for (const std::string &p : pairs) {
            args.push_back("--data-urlencode");
            args.push_back(p);
        }
        args.push_back(web->url("/Envoy"));
        return curl(args);
    }
    // The answer of each way of asking: the same document but for the number of the set each
    // run makes.
    static std::string both(const std::string &query, const std::vector<std::string> &pairs) {
        std::string byGet = get(query);
        std::string byPost = post(pairs);
        EXPECT_EQ(withoutSet(byGet), withoutSet(byPost)) << query;
        return byPost;
    }
    static std::string withoutSet(std::string xml) {
        size_t a = xml.find("<set_number>");
        if (a != std::string::npos) xml.erase(a, xml.find("</set_number>") - a);
        // The two runs may fall in different seconds: their time stamps need not agree.
        for (const char *stamp : {"<responseDate>", "<datestamp>"})
            for (size_t at = xml.find(stamp); at != std::string::npos; at = xml.find(stamp, at + 1)) {
                size_t from = at + std::strlen(stamp), to = xml.find('<', from);
                if (to != std::string::npos) xml.erase(from, to - from);
            }
        return xml;
    }
};

// A find answers its first records itself (count of them, at most 20), since the set it names
// is gone with the run; the first of them is then had by its record number, by GET and POST.
TEST_F(Envoy, FindAnswersItsFirstRecords) {
    std::string found = both("op=find&query=WTI%3Dcomputer&base=L-BIB&count=3",
                             {"op=find", "query=WTI=computer", "base=L-BIB", "count=3"});
    EXPECT_TRUE(wellFormed(found)) << found;
    EXPECT_EQ(element(found, "no_entries"), "9") << found;
    size_t documents = 0;
    for (size_t at = found.find("<document "); at != std::string::npos; at = found.find("<document ", at + 1)) ++documents;
    EXPECT_EQ(documents, 3u) << found;
    size_t first = found.find("<collection><document base=\"L-BIB\" idn=\"");
    ASSERT_NE(first, std::string::npos) << found;
    std::string idn = found.substr(first + 40, 9);
    std::string record = both("op=getrec&base=L-BIB&idn=" + idn, {"op=getrec", "base=L-BIB", "idn=" + idn});
    EXPECT_TRUE(wellFormed(record)) << record;
    EXPECT_NE(record.find("<document base=\"L-BIB\" idn=\"" + idn + "\">"), std::string::npos) << record;
    // The record answered by the find is the record itself.
    size_t end = found.find("</document>", first);
    EXPECT_NE(record.find(found.substr(first + 12, end - first - 12)), std::string::npos) << record;
    // Without count no records; a count that is no number is refused before Server is asked.
    EXPECT_EQ(get("op=find&query=WTI%3Dcomputer&base=L-BIB").find("<document"), std::string::npos);
    web->relay.clear();
    std::string refused = get("op=find&query=WTI%3Dcomputer&base=L-BIB&count=x");
    EXPECT_NE(refused.find("<error>"), std::string::npos) << refused;
    EXPECT_TRUE(decode(false).empty());
}

TEST_F(Envoy, FindAndGetReportTheirCountsByGetAndPost) {
    std::string found = both("op=find&query=WTI%3Dcomputer&base=L-BIB", {"op=find", "query=WTI=computer", "base=L-BIB"});
    EXPECT_TRUE(wellFormed(found)) << found;
    EXPECT_EQ(element(found, "query"), "WTI=computer");
    EXPECT_EQ(element(found, "base"), "L-BIB");
    std::vector<Seen> sent = decode(false), answered = decode(true);
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(sent[0].cmdline, "XFIND QUERY=\"WTI=computer\" POOL=\"L\" FILE=\"BIB\" LANGUAGE=\"ENG\"");
    EXPECT_STREQ(sent[0].header.action, "XFIND");
    EXPECT_STREQ(sent[0].header.service, "C9010");
    EXPECT_STREQ(sent[0].header.user_name, "ENVOY"); // the configured login of a reading operation
    EXPECT_STREQ(sent[0].header.con_lng, "ENG");
    // find reports total_number_lines.
    EXPECT_EQ(element(found, "no_entries"), std::to_string(answered[1].totalLines));
    EXPECT_EQ(element(found, "set_number"), std::to_string(answered[1].setno));
    EXPECT_GT(answered[1].totalLines, 1);

    web->relay.clear();
    // The items of the first title, a set of their own that ends with the run: the records
    // themselves come with the answer (20 at most, as with find).
    std::string got = both("op=get&idn=1&link=ITEMS&base=L-BIB", {"op=get", "idn=1", "link=ITEMS", "base=L-BIB"});
    EXPECT_TRUE(wellFormed(got)) << got;
    EXPECT_EQ(element(got, "link"), "ITEMS");
    answered = decode(true);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(decode(false)[0].cmdline,
              "XGET IDN=\"1\" LINK=\"ITEMS\" COUNT=\"20\" POOL=\"L\" FILE=\"BIB\" LANGUAGE=\"ENG\"");
    // get reports number_lines.
    EXPECT_EQ(element(got, "no_entries"), std::to_string(answered[1].numberLines)) << got;
    EXPECT_NE(got.find("<get>"), std::string::npos);
    auto documents = [](const std::string &xml) {
        size_t n = 0;
        for (size_t at = xml.find("<document "); at != std::string::npos; at = xml.find("<document ", at + 1)) ++n;
        return n;
    };
    ASSERT_GT(answered[1].numberLines, 0) << got;
    EXPECT_EQ(documents(got), static_cast<size_t>(std::min(answered[1].numberLines, 20L))) << got;
    EXPECT_NE(got.find("<collection><document base=\"L-ITM\" idn=\"000000002\">"), std::string::npos) << got;
    std::string one = get("op=get&idn=1&link=ITEMS&base=L-BIB&count=1");
    EXPECT_EQ(documents(one), 1u) << one;
    EXPECT_NE(get("op=get&idn=1&link=ITEMS&base=L-BIB&count=x").find("<error>"), std::string::npos);
}

TEST_F(Envoy, RecordsAreReadChangedAndDeletedUnderTheCallersLogin) {
    std::string record = both("op=getrec&idn=3&base=L-BIB", {"op=getrec", "idn=3", "base=L-BIB"});
    ASSERT_TRUE(wellFormed(record)) << record;
    ASSERT_EQ(record.rfind(DECLARATION + "<collection><document", 0), 0u) << record;
    size_t title = record.find("<datafield tag=\"245\"");
    ASSERT_NE(title, std::string::npos) << record;

    // putrec: the record sent back with a title of its own, under the caller's login.
    std::string doc = record.substr(DECLARATION.size());
    size_t a = doc.find("<subfield code=\"a\">", doc.find("<datafield tag=\"245\""));
    size_t b = doc.find("</subfield>", a);
    doc.replace(a, b - a, "<subfield code=\"a\">Changed through Envoy");
    web->relay.clear();
    std::string put = post({"op=putrec", "idn=3", "base=L-BIB", "usr=SYS", "pwd=DEMO-ADMIN", "data=" + doc});
    EXPECT_TRUE(wellFormed(put)) << put;
    EXPECT_EQ(put.find("<error>"), std::string::npos) << put;
    std::vector<Seen> sent = decode(false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, doc);
    EXPECT_EQ(sent[0].cmdline, "XPUTREC IDN=\"3\" POOL=\"L\" FILE=\"BIB\" LANGUAGE=\"ENG\"");
    std::string again = get("op=getrec&idn=3&base=L-BIB");
    EXPECT_NE(again.find("Changed through Envoy"), std::string::npos) << again;

    // delrec: the element with base and idn, then the record is gone; a failed getrec answers
    // the error alone, without a collection.
    std::string deleted = post({"op=delrec", "idn=24", "base=L-BIB", "usr=SYS", "pwd=DEMO-ADMIN"});
    EXPECT_TRUE(wellFormed(deleted)) << deleted;
    EXPECT_EQ(element(deleted, "idn"), "24") << deleted;
    EXPECT_EQ(element(deleted, "base"), "L-BIB") << deleted;
    std::string missing = get("op=getrec&idn=24&base=L-BIB");
    EXPECT_TRUE(wellFormed(missing)) << missing;
    EXPECT_EQ(missing.find("<collection>"), std::string::npos) << missing;
    EXPECT_NE(missing.find("<error>"), std::string::npos) << missing;
}

TEST_F(Envoy, PatronsArePutAndRead) {
    std::string patron = post({"op=getbor", "idn=1", "base=L-PAT", "usr=SYS", "pwd=DEMO-ADMIN"});
    EXPECT_TRUE(wellFormed(patron)) << patron;
    EXPECT_EQ(patron.rfind(DECLARATION + "<PLIF-SET>", 0), 0u) << patron;
    EXPECT_EQ(element(patron, "USER-REC-NAME"), "Smith") << patron;

    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PLIF-SET><UPDATE-BOR><USER-REC>"
                      "<USER-REC-ACTION>I</USER-REC-ACTION><USER-REC-MATCH-ID-TYPE>00</USER-REC-MATCH-ID-TYPE>"
                      "<USER-REC-MATCH-ID></USER-REC-MATCH-ID><USER-REC-NAME>Envoy, Erna</USER-REC-NAME>"
                      "<USER-REC-HOME-LIB>ZB</USER-REC-HOME-LIB></USER-REC></UPDATE-BOR></PLIF-SET>\n";
    std::string put = post({"op=putbor", "base=L-PAT", "usr=SYS", "pwd=DEMO-ADMIN", "data=" + doc});
    EXPECT_TRUE(wellFormed(put)) << put;
    std::string ok = element(put, "UPDATE-BOR");
    ASSERT_EQ(ok.rfind("OK (IDN=", 0), 0u) << put;
    std::string idn = ok.substr(8, ok.find(')') - 8);
    std::string back = post({"op=getbor", "idn=" + idn, "base=L-PAT", "usr=SYS", "pwd=DEMO-ADMIN"});
    EXPECT_EQ(element(back, "USER-REC-NAME"), "Envoy, Erna") << back;
}

// Patron data is answered only to a caller's own login by POST: the address filter and the
// configured login of the reading operations give none, neither by getbor nor through a base
// of a patron file.
TEST_F(Envoy, PatronDataOnlyWithAPostLogin) {
    const std::string refusal = "Patron data needs your own login (usr and pwd sent by POST). ";
    struct Case {
        const char *what;
        std::string query;              // GET; empty: POST
        std::vector<std::string> pairs; // POST
        const char *op;
    } cases[] = {
        {"getbor by GET", "op=getbor&idn=1&base=L-PAT", {}, "getbor"},
        {"getbor by GET with a login in the query", "op=getbor&idn=1&base=L-PAT&usr=SYS&pwd=DEMO-ADMIN", {}, "getbor"},
        {"getbor by POST without a login", "", {"op=getbor", "idn=1", "base=L-PAT"}, "getbor"},
        {"getbor by POST without pwd", "", {"op=getbor", "idn=1", "base=L-PAT", "usr=SYS"}, "getbor"},
        {"getrec of a patron record", "op=getrec&idn=1&base=L-PAT", {}, "getrec"},
        {"find in the patrons", "op=find&query=WNA%3Dsmith&base=L-PAT", {}, "find"},
        {"getrec of a loan", "", {"op=getrec", "idn=1", "base=L-LOA"}, "getrec"},
    };
    for (const Case &c : cases) {
        web->relay.clear();
        std::string answer = c.query.empty() ? post(c.pairs) : get(c.query);
        EXPECT_TRUE(wellFormed(answer)) << c.what << ": " << answer;
        EXPECT_EQ(element(answer, "error"), refusal + c.op) << c.what << ": " << answer;
        EXPECT_EQ(answer.find("Smith"), std::string::npos) << c.what;
        EXPECT_TRUE(decode(false).empty()) << c.what;
    }
    // The catalogue's records are read under the configured login as before.
    std::string record = get("op=getrec&idn=1&base=L-BIB");
    EXPECT_NE(record.find("<collection>"), std::string::npos) << record;
}

TEST_F(Envoy, AvailabilityAndInfo) {
    std::string without = get("op=publish_avail&doc_num=1");
    EXPECT_TRUE(wellFormed(without)) << without;
    EXPECT_NE(element(without, "error").find("library"), std::string::npos) << without;
    EXPECT_TRUE(decode(false).empty());
    std::string avail = both("op=publish_avail&doc_num=1&library=L-BIB", {"op=publish_avail", "doc_num=1", "library=L-BIB"});
    EXPECT_TRUE(wellFormed(avail)) << avail;
    EXPECT_NE(avail.find("<publish-avail>"), std::string::npos) << avail;
    // POOL comes from the library's local name, once.
    EXPECT_EQ(decode(false)[0].cmdline, "TAVROAVL IDN=\"1\" POOL=\"L\" FILE=\"\" LANGUAGE=\"ENG\"");

    std::string info = both("op=info&what=POOLS&base=L-BIB", {"op=info", "what=POOLS", "base=L-BIB"});
    EXPECT_TRUE(wellFormed(info)) << info;
    EXPECT_NE(info.find("<info what=\"POOLS\""), std::string::npos) << info;
}

// Every answer of the table is a document of its own; those marked get no call to Server.
TEST_F(Envoy, RefusalsAndParameters) {
    std::string a201(201, 'a'), a200(200, 'a');
    struct Case {
        const char *what;
        std::string query;                  // GET query; empty: POST pairs
        std::vector<std::string> pairs;     // POST
        std::vector<std::string> curlArgs;  // further curl arguments
        const char *error;                  // text of the error element, or none
        bool called;                        // a call reached Server
        const char *cmdline;                // the command line sent, when called
        const char *user;                   // the login sent, when called
    } cases[] = {
        {"op missing", "base=L-BIB", {}, {}, "The operation (op) is missing.", false, nullptr, nullptr},
        {"op empty", "op=&base=L-BIB", {}, {}, "The operation (op) is missing.", false, nullptr, nullptr},
        {"op in capitals", "op=FIND&query=WTI%3Dcomputer&base=L-BIB", {}, {}, nullptr, true,
         "XFIND QUERY=\"WTI=computer\" POOL=\"L\" FILE=\"BIB\" LANGUAGE=\"ENG\"", "ENVOY"},
        {"op unknown", "op=search", {}, {}, "The operation is not known: search", false, nullptr, nullptr},
        {"a caller bound to 127.0.0.2", "op=find&query=x", {}, {"--interface", "127.0.0.2"},
         "The XML interface cannot serve this request. Access from current IP address denied", false, nullptr,
         nullptr},
        {"a login in a GET query", "op=find&query=WTI%3Dcomputer&base=L-BIB&usr=DESK&pwd=DEMO-DESK", {}, {},
         nullptr, true, nullptr, "ENVOY"},
        {"a login in a POST body, cut to 10", "", {"op=find", "query=x", "base=L-BIB", "usr=ABCDEFGHIJKLM", "pwd=P"},
         {}, "", true, nullptr, "ABCDEFGHIJ"},
        {"a double quote in a query", "op=find&query=WTI%3D%22x%22%20AUTHOR%3D%22y&base=L-BIB", {}, {}, "", true,
         "XFIND QUERY=\"WTI=\"\"x\"\" AUTHOR=\"\"y\" POOL=\"L\" FILE=\"BIB\" LANGUAGE=\"ENG\"", "ENVOY"},
        {"a write without login", "op=delrec&idn=5&base=L-BIB&usr=SYS&pwd=DEMO-ADMIN", {}, {},
         "A change needs your own login (usr and pwd sent by POST). delrec", false, nullptr, nullptr},
        {"a write by POST without pwd", "", {"op=putrec", "idn=5", "base=L-BIB", "usr=SYS", "data=<x/>"}, {},
         "A change needs your own login (usr and pwd sent by POST). putrec", false, nullptr, nullptr},
        {"a value of 201 characters", "op=find&base=L-BIB&query=" + a201, {}, {},
         "A required name or setting is missing. query", false, nullptr, nullptr},
        {"a value of 200 characters", "op=find&base=L-BIB&query=" + a200, {}, {}, "", true, nullptr, "ENVOY"},
    };
    // A refused address gets the declaration and the error alone.
    std::string refused = get("op=find&query=x", {"--interface", "127.0.0.2"});
    EXPECT_EQ(refused, DECLARATION + "<error>" + cases[4].error + "</error>\n");
    for (const Case &c : cases) {
        web->relay.clear();
        std::string answer;
        if (!c.query.empty()) {
            answer = get(c.query, c.curlArgs);
        } else {
            std::vector<std::string> args = c.curlArgs;
            for (const std::string &p : c.pairs) {
                args.push_back("--data-urlencode");
                args.push_back(p);
            }
            args.push_back(web->url("/Envoy"));
            answer = curl(args);
        }
        EXPECT_TRUE(wellFormed(answer)) << c.what << ": " << answer;
        EXPECT_EQ(answer.rfind(DECLARATION, 0), 0u) << c.what << ": " << answer;
        if (c.error == nullptr) {
            EXPECT_EQ(answer.find("<error>"), std::string::npos) << c.what << ": " << answer;
        } else if (c.error[0] != 0) {
            EXPECT_EQ(element(answer, "error"), c.error) << c.what << ": " << answer;
        }
        if (!c.called) {
            EXPECT_TRUE(decode(false).empty()) << c.what;
            continue;
        }
        std::vector<Seen> sent = decode(false);
        ASSERT_EQ(sent.size(), 1u) << c.what;
        if (c.cmdline != nullptr) EXPECT_EQ(sent[0].cmdline, c.cmdline) << c.what;
        EXPECT_STREQ(sent[0].header.user_name, c.user) << c.what;
    }
}

TEST_F(Envoy, AnswersAreXmlWithStatusOkAndNoDirectoryIsListed) {
    std::string reply = curl({"-i", web->url("/Envoy?op=search")});
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("Content-type: text/xml; charset=UTF-8"), std::string::npos) << reply;
    std::string listing = curl({"-s", "-o", "/dev/null", "-w", "%{http_code}", web->url("/")});
    EXPECT_NE(listing, "200");
}

TEST_F(Envoy, WithoutAnAllowedListEveryCallerIsRefused) {
    std::string original = webharness::readFile(web->config()), changed = original;
    size_t at = changed.find("(IpfilterENVOY)");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 15, "(IpfilterOTHER)");
    webharness::writeFile(web->config(), changed);
    std::string answer = get("op=find&query=x&base=L-BIB");
    webharness::writeFile(web->config(), original);
    EXPECT_EQ(answer, DECLARATION +
                          "<error>The XML interface cannot serve this request. Access from current IP address "
                          "denied</error>\n");
    EXPECT_TRUE(decode(false).empty());
}

} // namespace

// ---- Envoy run by the test itself against a scripted stand-in ----

namespace {

class EnvoyAlone : public testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/kvenvoyXXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir + "/bin");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void configure(int port, bool messages = true) {
        std::filesystem::create_directories(dir + "/etc");
        webharness::writeFile(dir + "/etc/korvella.cfg",
                              "(Communication)\nHost = 127.0.0.1\nPort = " + std::to_string(port) +
                                  "\nCompress = 3\nVersionId = 5.0\n(IpfilterENVOY)\nAllowed = 127.0.0.1\n"
                                  "(XService)\nUser = READER\nPassword = SECRET\n(Webapp)\nApplication = ENG\n" +
                                  (messages ? "(WebMessage)\neng = " KV_SOURCE_DIR "/demo/web/messages_eng.txt\n" : ""));
    }
    // Envoy's answer to a GET of the query, without the CGI header; its exit status in *status.
    std::string run(const std::string &query, int *status) {
        webharness::Outcome o = webharness::run(
            {"sh", "-c", "cd '" + dir + "/bin' && exec '" + KV_ENVOY_PROGRAM + "'"}, "",
            {"REQUEST_METHOD=GET", "QUERY_STRING=" + query, "REMOTE_ADDR=127.0.0.1"});
        *status = o.status;
        const std::string head = "Content-type: text/xml; charset=UTF-8\n\n";
        EXPECT_EQ(o.out.rfind(head, 0), 0u) << o.out;
        return o.out.size() >= head.size() ? o.out.substr(head.size()) : o.out;
    }
};

// A C9010 reply of the server with the error code, the server's text and the data.
std::string c9010Reply(int code, const char *text, const std::string &data) {
    auto msg = std::make_unique<C9010Message>();
    IFC_IniC9010(msg.get());
    std::snprintf(msg->header.service, sizeof msg->header.service, "C9010");
    msg->header.error_code = code;
    std::snprintf(msg->header.error_text, sizeof msg->header.error_text, "%s", text);
    MEM_DataMove(&msg->reply, static_cast<uint32_t>(data.size()), data.data());
    std::vector<char> buf(400000);
    char *cursor = buf.data();
    int32_t n = 0;
    IFC_PutC9010(n, cursor, msg.get(), 0);
    MEM_DataFree(&msg->reply);
    return std::string(100, ' ') + std::string(buf.data(), static_cast<size_t>(n));
}

TEST_F(EnvoyAlone, EveryAnswerIsWellFormedWhateverTheServerSends) {
    struct Case {
        const char *what;
        const char *query;
        std::string payload; // the stand-in's reply
        const char *answer;  // after the declaration
    } cases[] = {
        {"reply data that is not well-formed", "op=getrec&idn=1", c9010Reply(0, "", "<a><b></a>"),
         "<collection><error>The server&apos;s answer is not well-formed XML.</error>\n</collection>\n"},
        {"two roots where the reply is the answer", "op=info", c9010Reply(0, "", "<a/><b/>"),
         "<error>The server&apos;s answer is not well-formed XML.</error>\n"},
        {"a record with its own declaration", "op=getrec&idn=1",
         c9010Reply(0, "", "<?xml version=\"1.0\"?>\n<record>x &amp; y</record>"),
         "<collection>\n<record>x &amp; y</record>\n</collection>\n"},
        {"the server's refusal", "op=getrec&idn=1", c9010Reply(12, "Wrong password", ""),
         "<error>Wrong password</error>\n"},
        {"a reply that is no frame", "op=find&query=x", "", nullptr},
    };
    for (const Case &c : cases) {
        webharness::StandIn peer([&c](int fd) {
            std::string request;
            if (!webharness::readFrame(fd, request)) return;
            if (!c.payload.empty()) webharness::sendAll(fd, webharness::framed(c.payload));
        });
        configure(peer.port);
        int status = -1;
        std::string answer = run(c.query, &status);
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_TRUE(wellFormed(answer)) << c.what << ": " << answer;
        if (c.answer != nullptr)
            EXPECT_EQ(answer, DECLARATION + c.answer) << c.what;
        else
            EXPECT_NE(element(answer, "error"), "") << c.what << ": " << answer;
    }
}

TEST_F(EnvoyAlone, AnErrorWithoutItsTextStillHasItsElement) {
    // No message file: the error's number stands for its text.
    configure(24, false);
    int status = -1;
    std::string answer = run("op=find&query=x", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(answer, DECLARATION + "<find><query>x</query>\n<error>Error -902</error>\n</find>\n");
}

TEST_F(EnvoyAlone, WithoutConfigurationTheAnswerSaysSo) {
    int status = -1;
    std::string answer = run("op=find&query=x", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(wellFormed(answer)) << answer;
    EXPECT_NE(element(answer, "error").find("Error reading configuration"), std::string::npos) << answer;
}

} // namespace
