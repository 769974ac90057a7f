// The message page and the error pages as a browser gets them from the web server: they parse
// as HTML, and values from the request or the session come out escaped.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "web_support.h"

using namespace webtest;

namespace {

// Runs the page program behind a real web server and checks what curl receives. The suite setup
// writes the templates, registers the program three times under different configurations (full,
// with a short message file, and without a page set) and then starts the server once for all
// tests. The tests choose a configuration by the CGI name in the URL and steer the program through
// the query string; the log test also reads what the server collected from stderr.
class PageRuns : public ::testing::Test {
protected:
    static WebServer *server;
    static void SetUpTestSuite() {
        server = new WebServer;
        // One folder serves as both language and common folder, so each template is written once.
        std::string pages = server->dir.path + "/pages/";
        writeFile(pages + "message.htt", "<html>\n<head><title>Message</title></head>\n"
                                         "<body><p>$0100</p></body>\n</html>\n");
        writeFile(pages + "error.htt", "<html>\n<head><title>Error</title></head>\n"
                                       "<body><pre>$9000</pre></body>\n</html>\n");
        writeFile(pages + "show.htt", "<html>\n<head><title>Show</title></head>\n"
                                      "<body><p>&NOTE</p><p>&server_root</p></body>\n</html>\n");
        std::string base = "(PageSet)\neng=" + pages + "\nCOMMON=" + pages + "\n(WebApp)\nLog=" +
                           server->dir.path + "/sessions.log\nCounter=" + server->dir.path +
                           "/counter.dat\n(Replace)\nNOTE=configured\n";
        server->addCgi("page", demoConfig(base));
        // Message files without the diagnosis template (message 1).
        std::string plain = server->dir.path + "/plain_eng.txt";
        // Only the two messages the tests ask for are defined here.
        writeFile(plain, "107 The page cannot be shown.\n305 Your session has ended.\n");
        server->addCgi("page_plain", demoConfig(base + "(WebMessage)\neng=" + plain + "\n"));
        // No page set at all: the pages themselves cannot be written.
        server->addCgi("page_none", demoConfig("(WebApp)\nLog=" + server->dir.path +
                                               "/sessions.log\nCounter=" + server->dir.path +
                                               "/counter.dat\n"));
        // A failed start makes the suite's setup fail, with pages and programs already in place.
        ASSERT_TRUE(server->start());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // Body of the reply, and whether xmllint reads it as HTML without complaint.
    static bool parsesAsHtml(const std::string &body) {
        // The body goes to xmllint on standard input, which is what the "-" stands for.
        return run({"xmllint", "--html", "--noout", "-"}, body).status == 0;
    }
};
WebServer *PageRuns::server = nullptr;

TEST_F(PageRuns, MessageAndErrorPagesParse) {
    // absent is null where nothing has to be ruled out. Message 4711 takes its text from slot 100,
    // where each + of the query arrives as a space. The session row stores NOTE first and shows it
    // on a page, so its escaping is checked on the way out of the session.
    struct Row {
        const char *query;
        const char *contains;
        const char *absent;
    } rows[] = {
        {"msg=305", "Your session has ended. Please start again.", nullptr},
        {"msg=4711&slot_100=as+the+program+left+it", "<p>as the program left it</p>", nullptr},
        {"err=107&value=%3Cscript%3Ealert(1)%3C%2Fscript%3E",
         "The page cannot be shown. &lt;script&gt;alert(1)&lt;/script&gt;", "<script>"},
        {"session=1&set_NOTE=%3Cscript%3Ex%3C%2Fscript%3E&page=show",
         "<p>&lt;script&gt;x&lt;/script&gt;</p>", "<script>"},
    };
    for (const Row &r : rows) {
        std::string body = curl({server->url(std::string("/cgi/page.cgi?") + r.query)});
        SCOPED_TRACE(r.query);
        EXPECT_NE(body.find(r.contains), std::string::npos) << body;
        if (r.absent) {
            EXPECT_EQ(body.find(r.absent), std::string::npos) << body;
        }
        EXPECT_TRUE(parsesAsHtml(body)) << body;
        // A second request fetches the same reply with its headers, so the body parsed above stays
        // free of them.
        std::string head = curl({"-i", server->url(std::string("/cgi/page.cgi?") + r.query)});
        // Header names may come in either case, so everything is lowered before searching. The
        // cast to unsigned char is needed because tolower is undefined for negative values, which
        // UTF-8 bytes can be as plain char.
        for (char &c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(head.find("content-type: text/html; charset=utf-8"), std::string::npos);
        EXPECT_NE(head.find("cache-control: no-cache, no-store, must-revalidate"), std::string::npos);
    }
}

TEST_F(PageRuns, ErrorPageWithoutTemplateKeepsDetailsInTheLog) {
    std::string body = curl({server->url("/cgi/page_plain.cgi?err=107&value=v1")});
    EXPECT_NE(body.find("The page cannot be shown. (-107)"), std::string::npos) << body;
    // The browser gets the message and its number only; the module name and the value must show up
    // in the server's stderr log instead.
    EXPECT_EQ(body.find("pageRun"), std::string::npos);
    EXPECT_EQ(body.find("v1"), std::string::npos);
    EXPECT_TRUE(parsesAsHtml(body));
    std::string log = readFile(server->dir.path + "/cgi-stderr.log");
    // In the message language (English here) and without a source file.
    EXPECT_NE(log.find("Module  : pageRun"), std::string::npos) << log;
    EXPECT_NE(log.find("Value   : v1"), std::string::npos);
}

TEST_F(PageRuns, LastResortPage) {
    std::string body = curl({server->url("/cgi/page_none.cgi?err=107&value=%3Cb%3E")});
    EXPECT_NE(body.find("<H1><FONT COLOR=\"#FF0000\">Korvella-Fehler:</H1><br>"), std::string::npos)
        << body;
    // The search is case-sensitive and includes the closing bracket, so the page's own <br> does
    // not match.
    EXPECT_EQ(body.find("<b>"), std::string::npos);
    EXPECT_NE(body.find("&lt;b&gt;"), std::string::npos);
    // Plain messages must get through without a page set too, not just errors.
    EXPECT_NE(curl({"-i", server->url("/cgi/page_none.cgi?msg=305")}).find("Your session has ended"),
              std::string::npos);
}

} // namespace
