// Report output on the demo library with its print forms CARD (plain text) and WEB-LIST (XML):
// the header lines of each kind of printout, opening and appending, lists with and without
// entries and with linked records, languages, encodings, record data that looks like a header
// line, and the error codes.
#include "server/interchange/report/xprt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "server/dictionary/msg.h"
#include "server/foundation/lst.h"
#include "server/records/set_file.h"
#include "server/foundation/trl.h"
#include "server/interchange/report/tests/print_support.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/format_lookup.h"
#include "server/records/hooks.h"
#include "server/records/tests/demo_lib.h"

using namespace printtest;

namespace {

namespace fs = std::filesystem;

// The lines of a print file that begin a printout header.
std::vector<std::string> headerLines(const std::string &text) {
    // The whole text is searched and not just its top, so a line of record data that begins like a
    // header is counted too. The tests that compare the full list rely on this.
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("## - ", 0) == 0) out.push_back(line);
    return out;
}

// The content of a file holding one printout: what follows its header lines.
std::string content(const std::string &text) {
    // The first line is taken to be a header. For "## - PLAIN\n## - SUBJECT x\nabc" the position
    // goes from 11 to 26, and "abc" is returned.
    size_t at = text.find('\n') + 1;
    // A raw XML printout has its empty line directly behind the first header line, ahead of the
    // other ones, so it is stepped over before the loop.
    if (text.rfind("## - RAW_XML\n\n", 0) == 0) ++at; // its empty line
    while (text.compare(at, 5, "## - ") == 0)
        at = text.find('\n', at) + 1;
    return text.substr(at);
}

// Gives each test a demo library with its own texts, style sheets and temporary directory, two
// titles and two items linked to title 1. Options set with param() wait in the writer until a
// printout uses them, printed() reads the output file back, and forms changed in memory can be put
// back with asShipped().
class XprtTest : public demolib::DemoLib {
protected:
    // XStyle is a pattern in which %s stands for the sheet's name. All paths lie below the test's
    // own directory, so a test can remove or add files there freely.
    std::string settings() const override {
        return "XStyle = " + dir_ + "/xsl/%s.xsl\n(Directories)\nTemp = " + dir_ +
               "/tmp\n(Texts)\nENG = " + dir_ + "/texts_eng.cfg\nGER = " + dir_ +
               "/texts_ger.cfg\n";
    }
    void SetUp() override {
        DemoLib::SetUp();
        fs::create_directories(dir_ + "/tmp");
        // The demo's sheets are copied so that html.xsl can be put beside them without changing
        // the source tree.
        fs::create_directories(dir_ + "/xsl");
        for (const auto &sheet : fs::directory_iterator(sourceDir() + "/demo/xsl"))
            fs::copy_file(sheet.path(), dir_ + "/xsl/" + sheet.path().filename().string());
        // This sheet ignores its input and yields a fixed text, which shows a test that it was the
        // one applied.
        writeFile(dir_ + "/xsl/html.xsl",
                  "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/"
                  "Transform\"><xsl:output method=\"text\"/><xsl:template match=\"/\">the HTML "
                  "sheet</xsl:template></xsl:stylesheet>");
        writeFile(dir_ + "/texts_eng.cfg",
                  "(Header)\nMAILSUBJECT = Library notice\nWEB-LIST = Your titles\n"
                  "FIELD = Field\nCONTENT = Content\n");
        writeFile(dir_ + "/texts_ger.cfg", "(Header)\nMAILSUBJECT = Mitteilung der Bibliothek\n");
        // The table has to be open before a language can be chosen from it; ENG is the language
        // that a printout in another one must restore.
        ASSERT_EQ(GTX_Open(&COMM.text_table), 0);
        ASSERT_EQ(GTX_Get("ENG"), 0);
        XML_InstallHooks();
        ASSERT_EQ(XML_Init(), 0);
        file_ = dir_ + "/print.txt";
        // The title and name hold what the outputs treat differently: a two-byte UTF-8 character
        // for the encodings, and an ampersand and angle brackets that XML must escape.
        record(1, 1,
               {{"100/1_$a", "M\xC3\xBCller, Anna"},
                {"245/10$a", "Die Bibliothek & ihre <Leser>"},
                {"264/_1$c", "2021"}});
        record(1, 2, {{"100/1_$a", "Austen, Jane"}, {"245/10$a", "The watsons"}});
        // Both items point to title 1 through BIB; title 2 has none, so a list of both titles
        // shows the two cases.
        record(3, 11, {{"BIB", "000000001"}, {"BAR", "B0011"}, {"CAL", "X 1"}}, true, true);
        record(3, 12, {{"BIB", "000000001"}, {"BAR", "B0012"}, {"CAL", "X 2"}}, true, true);
        card_ = FRM_GetPrintForm("CARD");
        web_ = FRM_GetPrintForm("WEB-LIST");
        ASSERT_NE(card_, nullptr);
        ASSERT_NE(web_, nullptr);
        // The writer's XML mode is tested on the demo's XML record procedures: the forms that
        // name them are pages of style sheets as shipped, here they are XML forms again.
        for (const char *name : {"WEB-LIST", "ITEM-LIST"}) {
            ApplDictFormat *f = FRM_GetPrintForm(name);
            ASSERT_NE(f, nullptr) << name;
            // The type is noted before it is overwritten, since asShipped() can restore only what
            // was kept here.
            shipped_.emplace_back(f, f->output_type);
            f->output_type = 'X';
        }
    }
    // The forms as the demo ships them.
    void asShipped() {
        for (auto &[form, type] : shipped_)
            form->output_type = type;
    }
    void TearDown() override {
        // A test that stopped early may leave an output open; it is closed first, while the XML
        // side, the text table and the library it may need are still there.
        XPRT_Close();
        XML_End(0);
        REC_ResetHooks();
        GTX_Close(&COMM.text_table);
        DemoLib::TearDown();
    }
    // XPRT_Param wants a buffer it can write to, so the value is copied, cut at XPRT_NAME_MAX.
    // What the call writes back is lost here; a test that needs a generated file name calls
    // XPRT_Param itself.
    int param(int option, const std::string &value = "") {
        char text[XPRT_NAME_MAX + 1];
        std::snprintf(text, sizeof text, "%s", value.c_str());
        return XPRT_Param(option, text);
    }
    std::string printed() { return readFile(file_); }
    // A result set of those ids of the bibliographic file.
    struct Set {
        ResultSet set{};
        explicit Set(std::vector<int32_t> ids) {
            // The list belongs to this object and is freed with it, so a Set must outlive the
            // printing calls that get its address.
            LST_Alloc(&set.ids, 0);
            for (int32_t id : ids)
                LST_Put(&set.ids, id);
        }
        ~Set() { LST_Free(&set.ids); }
    };

    std::string file_;
    ApplDictFormat *card_ = nullptr;
    ApplDictFormat *web_ = nullptr;
    std::vector<std::pair<ApplDictFormat *, char>> shipped_;
};

TEST_F(XprtTest, PrintoutsBeginWithTheirHeaderLines) {
    // A writable array, because the form's command is a plain char pointer; it must live until the
    // case has put the old pointer back.
    char command[] = "cardprint";
    // The headers are compared as a whole and in order, the start must begin the content and
    // inside may be anywhere in it. An empty string in the last two accepts any content.
    struct Case {
        const char *what;
        std::function<int()> run;
        std::vector<std::string> headers;
        std::string start; // of the content
        std::string inside;
    };
    const std::vector<Case> cases = {
        {"plain with an address and the default subject",
         [&] {
             // Option 16 names the output file and 11 the mail address. With an address and no
             // subject given, the text MAILSUBJECT of the current language becomes the subject.
             param(16, file_);
             param(11, "reader@example.org");
             return XPRT_Record(1, nullptr, "CARD");
         },
         {"## - PLAIN", "## - EMAIL_ADDRESS reader@example.org", "## - SUBJECT Library notice"},
         "",
         "Die Bibliothek & ihre <Leser>"},
        {"the form's own subject text",
         [&] {
             // The text table has an entry named like this form, WEB-LIST, and it takes the place
             // of the general MAILSUBJECT.
             param(16, file_);
             param(11, "reader@example.org");
             return XPRT_Record(1, nullptr, "WEB-LIST");
         },
         {"## - RAW_XML", "## - EMAIL_ADDRESS reader@example.org", "## - SUBJECT Your titles"},
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PRINTOUT><REPREC>",
         "<title>Die Bibliothek &amp; ihre &lt;Leser&gt;</title>"},
        {"raw XML with its empty line",
         [&] {
             param(16, file_);
             param(6);
             return XPRT_Record(2, nullptr, "WEB-LIST");
         },
         {"## - RAW_XML", "## - MESSAGE"},
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PRINTOUT>",
         "<title>The watsons</title>"},
        {"no mode: HTML through the form's style sheet",
         [&] {
             // The blank type leaves the choice to the writer, which then produces HTML. The
             // result is kept in rc so that 'X' is back before the case ends, whatever the
             // outcome; the later cases count on it.
             web_->output_type = ' ';
             param(16, file_);
             int rc = XPRT_Record(1, nullptr, "WEB-LIST");
             web_->output_type = 'X';
             return rc;
         },
         {"## - HTML"},
         "<html>",
         "<span class=\"title\">Die Bibliothek &amp; ihre &lt;Leser&gt;</span>"},
        {"option 0 with HTML names the sheet HTML",
         [&] {
             // The name "html" is taken as the sheet html.xsl, not as a mere wish for HTML: the
             // form's own sheet would have given a page starting with <html>.
             param(16, file_);
             param(0, "html");
             return XPRT_Record(1, nullptr, "WEB-LIST");
         },
         {"## - HTML"},
         "the HTML sheet",
         ""},
        {"option 0 with another name",
         [&] {
             // Option 0 chooses the sheet by name, and option 9 adds the SAVE_AS line.
             param(16, file_);
             param(0, "weblist");
             param(9);
             return XPRT_Record(2, nullptr, "WEB-LIST");
         },
         {"## - HTML", "## - SAVE_AS"},
         "<html>",
         "The watsons"},
        {"a form with a command always executes",
         [&] {
             // The form gets a command for this one print. It wins over the address and option 8:
             // EXECUTE is the only line beside the kind, with no EMAIL_ADDRESS or SUBJECT.
             char *saved = card_->command;
             card_->command = command;
             param(16, file_);
             param(11, "reader@example.org");
             param(8);
             int rc = XPRT_Record(2, nullptr, "CARD");
             card_->command = saved;
             return rc;
         },
         {"## - PLAIN", "## - EXECUTE cardprint"},
         "",
         "The watsons"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.run(), 0);
        std::string text = printed();
        // Comparing the full lists also fails on a header line too many, for example one left over
        // from an earlier case.
        EXPECT_EQ(headerLines(text), c.headers) << text;
        std::string body = content(text);
        EXPECT_EQ(body.rfind(c.start, 0), 0u) << text;
        EXPECT_NE(body.find(c.inside), std::string::npos) << text;
        if (c.headers[0] == "## - RAW_XML") {
            EXPECT_EQ(text.rfind("## - RAW_XML\n\n", 0), 0u);
        }
    }
}

TEST_F(XprtTest, OpenOutputsHoldTheirPrintouts) {
    struct Case {
        const char *what;
        std::function<void()> run;
        std::vector<std::string> headers;
        std::vector<std::string> inside, absent;
    };
    const std::vector<Case> cases = {
        {"open, record, reopen, record, close",
         [&] {
             // XPRT_Open gets no name and takes the one set with option 16. Reopening appends a
             // second printout with header lines of its own; MESSAGE belongs to the first and does
             // not appear again.
             param(16, file_);
             param(6);
             EXPECT_EQ(XPRT_Open(nullptr, "CARD"), 0);
             EXPECT_EQ(XPRT_Record(1, nullptr, "CARD"), 0);
             EXPECT_EQ(XPRT_Reopen("WEB-LIST"), 0);
             EXPECT_EQ(XPRT_Record(2, nullptr, "WEB-LIST"), 0);
             EXPECT_EQ(XPRT_Close(), 0);
         },
         {"## - PLAIN", "## - MESSAGE", "## - RAW_XML"},
         {"Die Bibliothek & ihre <Leser>", "<title>The watsons</title>"},
         {}},
        {"without an open output the second write replaces the first",
         [&] {
             // With no output open, each of the two calls opens and closes the file itself. The
             // name from option 16 is still set for the second one, which starts the file anew.
             param(16, file_);
             EXPECT_EQ(XPRT_Record(1, nullptr, "CARD"), 0);
             EXPECT_EQ(XPRT_Record(2, nullptr, "CARD"), 0);
         },
         {"## - PLAIN"},
         {"The watsons"},
         {"Bibliothek"}},
        {"plain after opening in an XML mode drops the declaration",
         [&] {
             // Opening with an XML form does not settle the kind yet: option 1, set before the
             // first record, still makes the printout plain, and neither declaration nor root
             // element may be left in the file.
             EXPECT_EQ(XPRT_Open(file_.c_str(), "WEB-LIST"), 0);
             param(1);
             EXPECT_EQ(XPRT_Record(2, nullptr, "CARD"), 0);
             EXPECT_EQ(XPRT_Close(), 0);
         },
         {"## - PLAIN"},
         {"The watsons"},
         {"<?xml", "PRINTOUT"}},
        {"an element opened by the caller is closed at the end",
         [&] {
             // The caller opens NOTICE but does not close it. XPRT_Close ends open elements from
             // the inside out, so </NOTICE> comes before </PRINTOUT>.
             EXPECT_EQ(XPRT_Open(file_.c_str(), "WEB-LIST"), 0);
             EXPECT_STREQ(XPRT_TagOpen("NOTICE"), "NOTICE");
             EXPECT_EQ(XPRT_Record(2, nullptr, "WEB-LIST"), 0);
             EXPECT_EQ(XPRT_Close(), 0);
         },
         {"## - RAW_XML"},
         {"<PRINTOUT><NOTICE><REPREC>", "</REPREC>\n</NOTICE>\n</PRINTOUT>\n"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        std::string text = printed();
        EXPECT_EQ(headerLines(text), c.headers) << text;
        for (const std::string &s : c.inside)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        // These texts must be missing, such as those of a printout that was replaced.
        for (const std::string &s : c.absent)
            EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
    }
}

TEST_F(XprtTest, ListsWithoutEntriesAndWithLinkedRecords) {
    // XML: nothing for an empty list.
    param(16, file_);
    Set none({});
    ASSERT_EQ(XPRT_List(&none.set, "WEB-LIST"), 0);
    // The whole file is compared: an empty list leaves the root element empty, without a REPLIST.
    EXPECT_EQ(printed(), "## - RAW_XML\n\n<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                         "<PRINTOUT></PRINTOUT>\n");
    // Plain: the page head and foot of the card also for an empty list.
    param(16, file_);
    ASSERT_EQ(XPRT_List(&none.set, "CARD"), 0);
    std::string empty = content(printed());
    param(16, file_);
    Set both({1, 2, 99}); // 99 cannot be read and is passed over
    ASSERT_EQ(XPRT_List(&both.set, "CARD"), 0);
    std::string full = content(printed());
    // The page head is printed although no record was, and the full list must begin with the same
    // first line.
    EXPECT_NE(empty.find("CATALOGUE_CARDS"), std::string::npos) << empty; // the page head
    EXPECT_NE(full.find("The watsons"), std::string::npos) << full;
    EXPECT_EQ(full.rfind(empty.substr(0, empty.find('\n')), 0), 0u) << empty << "\n" << full;

    // The items of each title nest as a list of their own with the items' print form.
    param(16, file_);
    Set titles({1, 2});
    ASSERT_EQ(XPRT_List(&titles.set, "ITEM-LIST"), 0);
    std::string text = printed();
    // Searching for the second list from the first title onwards and comparing it with the place
    // of the second title shows that the items are nested inside title 1 and not put behind the
    // list.
    size_t first = text.find("<ENTRY><TEXT><id>000000001</id>");
    size_t nested = text.find("<REPLIST><ENTRY>", first);
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(nested, std::string::npos) << text;
    EXPECT_LT(nested, text.find("<id>000000002</id>")) << text;
    EXPECT_NE(text.find("B0011", nested), std::string::npos) << text;
    EXPECT_NE(text.find("B0012", nested), std::string::npos) << text;
    // Printing the items needs their own file; afterwards the titles' file must be current again,
    // or the caller's next access would go to the wrong one.
    EXPECT_STREQ(COMM.current_file->name, "BIB"); // switched back
    // The check with the outside program is left out where it is missing; the comparisons above
    // have run by then.
    if (have("xmllint")) {
        writeFile(dir_ + "/list.xml", content(text));
        Outcome lint = run("xmllint --noout " + dir_ + "/list.xml");
        EXPECT_EQ(lint.status, 0) << lint.out << text;
    }
}

TEST_F(XprtTest, VirtualRecordsAndPageHeadsOfTheCaller) {
    // The record has id 0 and tags of its own, so the print must take its values from memory.
    Record *v = record(1, 0, {{"ABC", "virtual value"}, {"DEF", "second line"}}, false);
    param(16, file_);
    ASSERT_EQ(XPRT_VRecord(v, "WEB-LIST"), 0);
    // In the XML form such a record comes out as XTAG elements, not as the named elements a stored
    // title gives.
    EXPECT_NE(printed().find("<PRINTOUT><REPREC><XTAG>"), std::string::npos) << printed();
    EXPECT_NE(printed().find("virtual value"), std::string::npos);
    param(16, file_);
    ASSERT_EQ(XPRT_VRecord(v, "CARD"), 0);
    EXPECT_NE(printed().find("second line"), std::string::npos) << printed();
    // Without a record there is nothing to print, and the call says so instead of writing an empty
    // printout.
    EXPECT_EQ(XPRT_VRecord(nullptr, "CARD"), XPRT_E_RECORD);

    // A page head written by the caller is not repeated by the lists that follow.
    EXPECT_EQ(XPRT_PageHead("CARD", nullptr), 0); // no open output: nothing
    ASSERT_EQ(XPRT_Open(file_.c_str(), "CARD"), 0);
    EXPECT_EQ(XPRT_PageHead("CARD", nullptr), 0);
    Set one({2});
    // Two lists follow one head on the same open output. The search from head + 1 below would find
    // a second head from either of them.
    ASSERT_EQ(XPRT_List(&one.set, "CARD"), 0);
    ASSERT_EQ(XPRT_List(&one.set, "CARD"), 0);
    // The form's name is checked even though an output is open and a head has been written.
    EXPECT_EQ(XPRT_PageFoot("NO-SUCH-FORM", nullptr), XPRT_E_FORM);
    ASSERT_EQ(XPRT_Close(), 0);
    std::string text = printed();
    size_t head = text.find("CATALOGUE_CARDS");
    ASSERT_NE(head, std::string::npos) << text;
    EXPECT_EQ(text.find("CATALOGUE_CARDS", head + 1), std::string::npos) << text;
    EXPECT_LT(head, text.find("The watsons"));
}

TEST_F(XprtTest, LanguageOfThePrintoutIsRestored) {
    param(16, file_);
    // Option 13 sets the language for one printout; the German subject text proves that it was
    // used.
    param(13, "GER");
    param(11, "leser@example.org");
    ASSERT_EQ(XPRT_Record(1, nullptr, "CARD"), 0);
    // Index 2 is the subject, behind the kind and the address.
    EXPECT_EQ(headerLines(printed())[2], "## - SUBJECT Mitteilung der Bibliothek");
    char code[4];
    // The language chosen before the printout is current again. The buffer holds three letters and
    // the closing null.
    EXPECT_STREQ(GTX_GetLanguage(code), "ENG");
    // Settings end with the printout: the next one has neither address nor language.
    ASSERT_EQ(XPRT_Record(1, nullptr, "CARD"), 0);
    // No option was set for this second print, yet it reached the same file: the file name stays,
    // while address and language are gone.
    EXPECT_EQ(headerLines(printed()), std::vector<std::string>{"## - PLAIN"});
}

TEST_F(XprtTest, ContentsAreWellFormedAndEncoded) {
    // Both programs are needed for the comparisons below, so the whole test is skipped if one is
    // missing.
    if (!have("xmllint") || !have("iconv")) GTEST_SKIP() << "xmllint or iconv missing";
    // HTML printouts parse as HTML.
    web_->output_type = ' ';
    param(16, file_);
    int rc = XPRT_Record(1, nullptr, "WEB-LIST");
    web_->output_type = 'X';
    ASSERT_EQ(rc, 0);
    writeFile(dir_ + "/page.html", content(printed()));
    Outcome html = run("xmllint --noout --html " + dir_ + "/page.html");
    EXPECT_EQ(html.status, 0) << html.out;
    // The status alone does not suffice: the parser may report markup and still go on. Its
    // messages arrive in out because run() joins standard error to it.
    EXPECT_EQ(html.out, "");

    // The same printout in UTF-8 and through a Latin-1 table.
    param(16, file_);
    ASSERT_EQ(XPRT_Record(1, nullptr, "WEB-LIST"), 0);
    std::string utf8 = content(printed());
    writeFile(dir_ + "/utf8.xml", utf8);
    Outcome lint = run("xmllint --noout " + dir_ + "/utf8.xml");
    EXPECT_EQ(lint.status, 0) << lint.out;
    // The table must be open under the name that option 15 gives; it is closed once the printout
    // is done.
    ASSERT_EQ(TRU_Open("ISO-8859-1", (sourceDir() + "/demo/trl/utf8_latin1.tru").c_str()), 0);
    param(16, file_);
    param(15, "ISO-8859-1");
    ASSERT_EQ(XPRT_Record(1, nullptr, "WEB-LIST"), 0);
    std::string latin1 = content(printed());
    TRU_Close("ISO-8859-1");
    // The expected text comes from an independent converter, so the writer's own conversion is not
    // measured against itself.
    Outcome converted = run("iconv -f UTF-8 -t ISO-8859-1 " + dir_ + "/utf8.xml");
    ASSERT_EQ(converted.status, 0);
    const std::string utfDecl = "encoding=\"UTF-8\"", latinDecl = "encoding=\"ISO-8859-1\"";
    std::string expected = converted.out;
    // A converter changes the bytes but not the words, so the declaration still says UTF-8 and is
    // replaced before the comparison.
    expected.replace(expected.find(utfDecl), utfDecl.size(), latinDecl);
    EXPECT_EQ(latin1, expected);
    // The name now holds one byte for the letter that takes two in UTF-8.
    EXPECT_NE(latin1.find("M\xFCller"), std::string::npos);
    writeFile(dir_ + "/latin1.xml", latin1);
    // The parser goes by the declaration, so a wrong encoding name would fail here.
    lint = run("xmllint --noout " + dir_ + "/latin1.xml");
    EXPECT_EQ(lint.status, 0) << lint.out;
}

TEST_F(XprtTest, RecordDataNeverStartsAHeader) {
    // The title has line feeds followed by text in the form of header lines, and the name begins
    // with one even without a line feed.
    record(1, 3,
           {{"245/10$a", "Harmless\n## - EXECUTE rm -rf /\n## - PLAIN"},
            {"100/1_$a", "## - EMAIL_ADDRESS x@example.org"}});
    param(16, file_);
    // Address and subject end up in header lines themselves, so a line break in them would start a
    // new header.
    param(11, "reader@example.org\n## - EXECUTE evil");
    param(12, "Subject\r\n## - EXECUTE evil");
    ASSERT_EQ(XPRT_Record(3, nullptr, "CARD"), 0);
    std::string text = printed();
    // The line breaks are taken out and the rest is joined: "Subject\r\n## - EXECUTE evil" becomes
    // one SUBJECT line with the text behind it. Three headers remain, none from the record.
    EXPECT_EQ(headerLines(text),
              (std::vector<std::string>{"## - PLAIN",
                                        "## - EMAIL_ADDRESS reader@example.org## - EXECUTE evil",
                                        "## - SUBJECT Subject## - EXECUTE evil"}))
        << text;
    // Record data is kept, but a blank goes ahead of a line that looks like a header, so it no
    // longer begins with the sign.
    EXPECT_NE(text.find("\n ## - EXECUTE rm -rf /"), std::string::npos) << text;
    // A command from outside that would not fit is refused, never cut.
    param(16, file_);
    // Option 7 gives a command, here of 28 characters. The print still succeeds, as a plain
    // printout without an EXECUTE line.
    param(7, "a-command-longer-than-twenty");
    ASSERT_EQ(XPRT_Record(3, nullptr, "CARD"), 0);
    EXPECT_EQ(headerLines(printed()), std::vector<std::string>{"## - PLAIN"});
}

TEST_F(XprtTest, ErrorCodes) {
    struct Case {
        const char *what;
        std::function<int()> run;
        int rc;
    };
    // Pool and file are kept here because some cases set them to null for one call and must put
    // them back before the next case runs.
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    // The order of the checks shows in the cases: a wrong form is reported although no file name
    // is set either, and a missing name gives the same code as a missing current file.
    const std::vector<Case> cases = {
        {"no pool",
         [&] {
             COMM.current_pool = nullptr;
             param(16, file_);
             int rc = XPRT_Record(1, nullptr, "CARD");
             COMM.current_pool = pool;
             return rc;
         },
         XPRT_E_POOL},
        {"no pool to open on",
         [&] {
             COMM.current_pool = nullptr;
             int rc = XPRT_Open(file_.c_str(), "CARD");
             COMM.current_pool = pool;
             return rc;
         },
         XPRT_E_POOL},
        {"no file",
         [&] {
             COMM.current_file = nullptr;
             param(16, file_);
             int rc = XPRT_Record(1, nullptr, "CARD");
             COMM.current_file = file;
             return rc;
         },
         XPRT_E_FILE},
        {"no form of that name", [&] { return XPRT_Record(1, nullptr, "NO-SUCH-FORM"); },
         XPRT_E_FORM},
        {"no file name", [&] { return XPRT_Record(1, nullptr, "CARD"); }, XPRT_E_FILE},
        {"reopen without a file name", [&] { return XPRT_Reopen("CARD"); }, XPRT_E_FILE},
        {"missing record",
         [&] {
             // No title 77 was stored, so the read fails although form and output name are in
             // order.
             param(16, file_);
             return XPRT_Record(77, nullptr, "CARD");
         },
         XPRT_E_RECORD},
        {"output file cannot be opened",
         [&] {
             // The directory does not exist, and the writer does not create it.
             param(16, dir_ + "/missing/print.txt");
             return XPRT_Record(1, nullptr, "CARD");
         },
         XPRT_E_OPEN},
        {"no style sheet of the default name",
         [&] {
             // Option 4 asks for the form's sheet of the default name, and there is none for this
             // form.
             param(16, file_);
             param(4);
             return XPRT_Record(1, nullptr, "CARD"); // bib_card
         },
         XML_E_NO_STYLESHEET},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Closing also forgets the file name and options of the case before; the case without a
        // file name would otherwise print to the last one.
        XPRT_Close();
        fs::remove(file_);
        EXPECT_EQ(c.run(), c.rc);
        // The file was removed before the call, so this shows that a failed print leaves no file
        // behind, not even an empty one.
        EXPECT_FALSE(fs::exists(file_));
    }
    // Temporary names: one in the temporary directory, handed back; none without it.
    XPRT_Close();
    char name[XPRT_NAME_MAX + 1] = "";
    // An empty name asks for a temporary one, which is written into the buffer and set as the
    // output: the print that follows needs no further option.
    ASSERT_EQ(XPRT_Param(XPRT_OPT_FILE, name), 0);
    EXPECT_EQ(std::string(name).rfind(dir_ + "/tmp/", 0), 0u) << name;
    EXPECT_EQ(XPRT_Record(2, nullptr, "CARD"), 0);
    EXPECT_NE(readFile(name).find("The watsons"), std::string::npos);
    fs::remove_all(dir_ + "/tmp");
    // The buffer must be emptied again, since the earlier name in it would be taken as the wish of
    // the caller.
    name[0] = '\0';
    EXPECT_EQ(XPRT_Param(XPRT_OPT_FILE, name), XPRT_E_OPEN);
}

// The demo's print forms of printouts for people (a patron's card, the web catalogue's lists,
// the titles with their items' labels, the hit lists of the circulation counts) print as pages
// through their style sheets: an HTML printout whose text holds the record's values, with no
// element of the record's XML left in it. A raw XML printout would not be printed by a desk.
TEST_F(XprtTest, TheDemosPrintFormsForPeoplePrintAsPages) {
    // The set-up turned two of these forms into XML forms; their own types have to be back, or the
    // pages would come out as raw XML.
    asShipped();
    record(4, 21, {{"ID", "20001000000001"}, {"NAM$a", "Smith"}, {"NAM$b", "John"}});
    // Like title 2 but with the field HIT, handed to the print as a record so that the page can
    // show the count 17.
    Record *hit = record(1, 2, {{"100/1_$a", "Austen, Jane"}, {"245/10$a", "The watsons"},
                                {"HIT", "17"}}, false);
    // The current file belongs to the case because forms are looked up in it: CARD of PAT gives a
    // page here, while CARD of BIB prints plain text in the tests above.
    struct Case {
        const char *form, *file;
        std::function<int()> print;
        std::vector<std::string> values;
    };
    Set titles({1, 2});
    const std::vector<Case> cases = {
        {"CARD", "PAT", [&] { return XPRT_Record(21, nullptr, "CARD"); },
         {"20001000000001", "Smith", "John"}},
        {"WEB-LIST", "BIB", [&] { return XPRT_List(&titles.set, "WEB-LIST"); },
         {"Die Bibliothek &amp; ihre &lt;Leser&gt;", "M\xC3\xBCller, Anna", "2021",
          "The watsons"}},
        {"WEB", "BIB", [&] { return XPRT_Record(2, nullptr, "WEB"); },
         {"Austen, Jane", "The watsons"}},
        {"ITEM-LIST", "BIB", [&] { return XPRT_List(&titles.set, "ITEM-LIST"); },
         {"Die Bibliothek &amp; ihre &lt;Leser&gt;", "X 1", "B0011", "X 2", "B0012",
          "The watsons"}},
        {"LENDERHITS", "BIB", [&] { return XPRT_Record(2, hit, "LENDERHITS"); },
         {"The watsons", "17"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        useFile(c.file);
        param(16, file_);
        ASSERT_EQ(c.print(), 0);
        std::string text = printed();
        EXPECT_EQ(headerLines(text), std::vector<std::string>{"## - HTML"}) << text;
        std::string page = content(text);
        EXPECT_EQ(page.rfind("<html>", 0), 0u) << page;
        // The names stand without their closing bracket, so that an element with attributes is
        // found too.
        for (const char *raw : {"<PRINTOUT", "<REPREC", "<REPLIST", "<ENTRY", "<TEXT", "<XTAG"})
            EXPECT_EQ(page.find(raw), std::string::npos) << raw << "\n" << page;
        // The brackets around the value demand that it is the whole text of an element; a bare
        // "17" could be part of something else.
        for (const std::string &v : c.values)
            EXPECT_NE(page.find(">" + v + "<"), std::string::npos) << v << "\n" << page;
        if (have("xmllint")) {
            writeFile(dir_ + "/page.html", page);
            Outcome html = run("xmllint --noout --html " + dir_ + "/page.html");
            EXPECT_EQ(html.status, 0) << html.out;
            EXPECT_EQ(html.out, "") << page;
        }
    }
}


// The demo's receipts, bills and cash reports (style sheet receipt) show an amount with the
// decimal point, as the desks' screens show it; records and Server's totals write it with a
// decimal comma. Only the amounts change: a heading in an amount's column, a note that holds a
// comma and a value that is not a plain amount are shown as written.
TEST_F(XprtTest, ReceiptsShowAmountsWithTheDecimalPoint) {
    // element is the column or tag the value is written under, shown the text expected on the
    // page. The same value under another element may have to stay as it is.
    struct Case {
        const char *what, *element, *value, *shown;
    };
    // Leading blanks go and the comma becomes a point in the columns of amounts. "1.234,00"
    // already has a point and stays whole, and eight digits in the columns date and item are not
    // turned into a day.
    const Case cases[] = {
        {"a transaction's amount", "amount", "        10,00", "10.00"},
        {"a negative amount", "amount", "-1,00", "-1.00"},
        {"a lost item's cost", "replacement", "     12,50", "12.50"},
        {"a whole number", "amount", "7", "7"},
        {"not a plain amount", "amount", "1.234,00", "1.234,00"},
        {"a remark with a comma", "remark", "1,50", "1,50"},
        {"a date (the print form writes it as shown)", "date", "20240301", "20240301"},
        {"an item's barcode of eight digits", "item", "20240301", "20240301"},
    };
    // Server's totals: fields of a record built for the printout, named by their tags.
    const Case totals[] = {
        {"the payment's total", "202", "6,00", "6.00"},
        {"the debits' total", "SLL", "37,50", "37.50"},
        {"the credits' total", "HBN", "0,00", "0.00"},
        {"the debits' heading", "SLL", "Debits", "Debits"},
        // the cash station report's period, which Server writes as stored, as a day
        {"the period's first day", "VON", "20240110", "10.01.2024"},
        {"the period's last day", "BIS", "20241231", "31.12.2024"},
        {"not a month", "BIS", "20241301", "20241301"},
        {"not a day", "VON", "20240100", "20240100"},
        {"seven digits", "VON", "2024011", "2024011"},
        {"a patron's number of eight digits", "ID", "20240110", "20240110"},
    };
    // The input is put together by hand, without a print form, so that the sheet is tested alone.
    // The values hold no characters that XML would need escaped.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PRINTOUT><REPLIST>";
    for (const Case &c : cases)
        xml += std::string("<ENTRY><TEXT><") + c.element + ">" + c.value + "</" + c.element +
               "></TEXT></ENTRY>";
    xml += "</REPLIST>";
    // The totals go in as NAME and CONTENT pairs outside the list, so the sheet has to decide by
    // the text of NAME and not by the element.
    for (const Case &c : totals)
        xml += std::string("<REPREC><XTAG><NAME>") + c.element + "</NAME><CONTENT>" + c.value +
               "</CONTENT></XTAG></REPREC>";
    xml += "</PRINTOUT>\n";
    writeFile(dir_ + "/receipt.xml", xml);
    // The name "receipt" is resolved through the XStyle pattern to the copy in the test's own
    // directory.
    ASSERT_EQ(XML_FileTransform((dir_ + "/receipt.xml").c_str(), "receipt", (dir_ + "/receipt.html").c_str()), 0);
    const std::string page = readFile(dir_ + "/receipt.html");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cell is compared from its opening to its closing tag, so blanks left ahead of an
        // amount would fail.
        EXPECT_NE(page.find(std::string("<td class=\"") + c.element + "\">" + c.shown + "</td>"),
                  std::string::npos) << page;
    }
    for (const Case &c : totals) {
        SCOPED_TRACE(c.what);
        // For VON and BIS, 20240110 must read 10.01.2024, while month 13, day 00 and seven digits
        // stay as written. ID holds the same eight digits as the period's first day and must not
        // change, which shows that the tag decides and not the look of the value.
        EXPECT_NE(page.find(std::string("<span class=\"") + c.element + "\">" + c.shown + "</span>"),
                  std::string::npos) << page;
    }
}

} // namespace
