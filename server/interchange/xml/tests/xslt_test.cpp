// Style-sheet transformation: results equal to xsltproc's, the style-sheet lookup by library
// and language, the error codes, the label marker, and sheets or inputs that try to reach
// outside.
#include "server/interchange/xml/xslt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/par.h"
#include "server/interchange/xml/tests/xml_support.h"
#include "server/records/hooks.h"

using namespace xmltest;

namespace {

std::string sheet(const std::string &body, const std::string &output = "text") {
    return "<?xml version=\"1.0\"?>\n"
           "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
           "<xsl:output method=\"" +
           output + "\"/>\n" + body + "\n</xsl:stylesheet>\n";
}

// A sheet whose output names it.
std::string marker(const std::string &text) {
    return sheet("<xsl:template match=\"/\">" + text + "</xsl:template>");
}

class XsltTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = COMM;
        CTX_Clear(&COMM);
        // The directory has capitals: only the style-sheet name is lower-cased.
        sheets_ = dir_ / "Sheets";
        std::filesystem::create_directories(sheets_);
        writeFile(dir_ / "texts_eng.cfg",
                  "(Label)\nTITLE = Title\nSHORT = " + std::string(43, 'x') +
                      "\nLONG = " + std::string(44, 'y') + "\n");
        writeFile(dir_ / "texts_ger.cfg", "(Label)\nTITLE = Titel\n");
        writeFile(dir_ / "etc/main.cfg", "(Files)\nXStyle = " + sheets_ +
                                             "/%s.xsl\nXDebug = " + dir_ / "xdebug.xml" +
                                             "\n(Texts)\nENG = " + dir_ / "texts_eng.cfg" +
                                             "\nGER = " + dir_ / "texts_ger.cfg" + "\n");
        // The main configuration, read as ../etc/main.cfg: the debug file is named there.
        std::filesystem::create_directories(dir_ / "bin");
        std::filesystem::path cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir_ / "bin");
        int rc = PAR_Config("main.cfg");
        std::filesystem::current_path(cwd);
        ASSERT_EQ(rc, 0);
        COMM.config_set = PAR_MAINSET;
        ASSERT_EQ(GTX_Open(&COMM.text_table), 0);
        ASSERT_EQ(GTX_Get("ENG"), 0);
        XML_InstallHooks();
        ASSERT_EQ(XML_Init(), 0);
    }
    void TearDown() override {
        XML_End(0);
        REC_ResetHooks();
        GTX_Close(&COMM.text_table);
        PAR_FreeCfg();
        COMM = saved_;
    }
    void addSheet(const std::string &name, const std::string &text) {
        writeFile(sheets_ + "/" + name + ".xsl", text);
    }
    // XML_Transform of the text with the named sheet: the result code and the output.
    std::pair<int, std::string> transform(const std::string &input, const char *name) {
        Buf in(input), out;
        out.set("left over");
        int rc = XML_Transform(in.p(), name, out.p());
        return {rc, out.s()};
    }

    ServerContext saved_{};
    ScratchDir dir_;
    std::string sheets_;
};

TEST_F(XsltTest, TransformGivesWhatXsltprocGives) {
    if (!have("xsltproc")) GTEST_SKIP() << "xsltproc not installed";
    const std::string input =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RECORD><BODY>"
        "<XTAG><NAME>Title</NAME><CONTENT>Caf\xC3\xA9 &amp; co &lt;1&gt;</CONTENT></XTAG>"
        "<XTAG><NAME>Author</NAME><CONTENT>Zeta</CONTENT></XTAG>"
        "<XTAG><NAME>Author</NAME><CONTENT>Alpha</CONTENT></XTAG></BODY></RECORD>\n";
    struct Case {
        const char *name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"text", sheet("<xsl:template match=\"XTAG\"><xsl:value-of select=\"NAME\"/>: "
                       "<xsl:value-of select=\"CONTENT\"/>\n</xsl:template>")},
        {"html", sheet("<xsl:template match=\"/\"><html><body><ul><xsl:for-each "
                       "select=\"//XTAG\"><xsl:sort select=\"CONTENT\"/><li class=\"{NAME}\">"
                       "<xsl:value-of select=\"CONTENT\"/></li></xsl:for-each></ul></body>"
                       "</html></xsl:template>",
                       "html")},
        {"xml", sheet("<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates "
                      "select=\"@*|node()\"/></xsl:copy></xsl:template>",
                      "xml\" indent=\"yes\" encoding=\"ISO-8859-1")},
    };
    writeFile(dir_ / "input.xml", input);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addSheet(c.name, c.text);
        Outcome ref = run("xsltproc " + sheets_ + "/" + c.name + ".xsl " + dir_ / "input.xml");
        ASSERT_EQ(ref.status, 0) << ref.out;
        auto [rc, out] = transform(input, c.name);
        ASSERT_EQ(rc, 0) << out;
        EXPECT_EQ(withoutDeclaration(out), withoutDeclaration(ref.out));
        // The file form writes the same.
        std::string file = dir_ / (std::string(c.name) + ".out");
        ASSERT_EQ(XML_FileTransform((dir_ / "input.xml").c_str(), c.name, file.c_str()), 0);
        EXPECT_EQ(withoutDeclaration(readFile(file)), withoutDeclaration(ref.out));
    }
    EXPECT_EQ(readFile(dir_ / "xdebug.xml"), input); // the input went to the debug file
}

TEST_F(XsltTest, StyleSheetFoundInLanguageDirectoryThenByName) {
    addSheet("eng/both", marker("english"));
    addSheet("both", marker("plain"));
    addSheet("plainonly", marker("plain only"));
    addSheet("lower", marker("lower"));
    struct Case {
        const char *language;
        const char *name;
        int rc;
        const char *out;
    };
    const Case cases[] = {
        {"ENG", "both", 0, "english"},         // the language subdirectory first
        {"GER", "both", 0, "plain"},           // no German one: the plain name
        {"ENG", "plainonly", 0, "plain only"}, // the plain name serves every language
        {"GER", "plainonly", 0, "plain only"},
        {"ENG", "LOWER", 0, "lower"}, // an upper-case name finds its lower-case file
        {"ENG", "BOTH", 0, "english"},
        {"ENG", "missing", XML_E_NO_STYLESHEET, "left over"},
        {"ENG", "../Sheets/both", XML_E_NO_STYLESHEET, "left over"},
        {"ENG", "eng/both", XML_E_NO_STYLESHEET, "left over"}, // no "/" in a name
        {"ENG", "both..", XML_E_NO_STYLESHEET, "left over"},
        {"ENG", "", XML_E_NO_STYLESHEET, "left over"},
        {"ENG", nullptr, XML_E_NO_STYLESHEET, "left over"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + (c.name ? c.name : "(none)"));
        ASSERT_EQ(GTX_Get(c.language), 0);
        auto [rc, out] = transform("<a/>", c.name);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(XsltTest, ControlCharactersBecomeBlanks) {
    addSheet("value", sheet("<xsl:template match=\"/\">[<xsl:value-of select=\"a\"/>]"
                            "</xsl:template>"));
    auto [rc, out] = transform(std::string("<a>form\ffeed\vtab\ttab\x01</a>"), "value");
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "[form feed tab\ttab ]");
    // The text ends at its first zero byte.
    Buf in(std::string("<a>x</a>\0<b>", 12)), result;
    ASSERT_EQ(XML_Transform(in.p(), "value", result.p()), 0) << result.s();
    EXPECT_EQ(result.s(), "[x]");
}

TEST_F(XsltTest, FailuresGiveTheirCodes) {
    addSheet("value", sheet("<xsl:template match=\"/\"><xsl:value-of select=\"a\"/>"
                            "</xsl:template>"));
    addSheet("stop", sheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">"
                           "stopped by the sheet</xsl:message></xsl:template>"));
    addSheet("broken", "<xsl:stylesheet version=\"1.0\" "
                       "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template>");
    struct Case {
        const char *what;
        std::string input;
        const char *name;
        int rc;
        const char *text; // in the output
    };
    const Case cases[] = {
        {"input not well-formed", "<a><b></a>", "value", XML_E_TRANSFORM, "mismatch"},
        {"sheet ends the run", "<a/>", "stop", XML_E_TRANSFORM, "stopped by the sheet"},
        {"sheet not well-formed", "<a/>", "broken", XML_E_TRANSFORM, "broken.xsl"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto [rc, out] = transform(c.input, c.name);
        EXPECT_EQ(rc, c.rc);
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
    // The file form writes the error text to the debug file.
    writeFile(dir_ / "bad.xml", "<a><b></a>");
    EXPECT_EQ(XML_FileTransform((dir_ / "bad.xml").c_str(), "value", (dir_ / "o").c_str()),
              XML_E_TRANSFORM);
    EXPECT_NE(readFile(dir_ / "xdebug.xml").find("mismatch"), std::string::npos);
    EXPECT_EQ(XML_FileTransform((dir_ / "bad.xml").c_str(), "none", (dir_ / "o").c_str()),
              XML_E_NO_STYLESHEET);
    // Without the engine there is no transformer.
    XML_End(0);
    EXPECT_EQ(transform("<a/>", "value").first, XML_E_NO_ENGINE);
    EXPECT_EQ(XML_FileTransform((dir_ / "bad.xml").c_str(), "value", (dir_ / "o").c_str()),
              XML_E_NO_ENGINE);
    char *result = nullptr;
    XsltTransformer t;
    EXPECT_EQ(XML_TransformData("<a/>", 4, (sheets_ + "/value.xsl").c_str(), &result, &t), -1);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(XML_End(7), 7);
    EXPECT_EQ(XML_Init(), 0);
    EXPECT_EQ(XML_Init(), 0); // once per process
    EXPECT_EQ(transform("<a>back</a>", "value"), std::make_pair(0, std::string("back")));
}

TEST_F(XsltTest, SheetsReachNothingOutsideTheirDirectory) {
    writeFile(dir_ / "secret.xml", "<s>outside secret</s>");
    writeFile(sheets_ + "/near.xml", "<s>beside the sheet</s>");
    addSheet("readnear", sheet("<xsl:template match=\"/\"><xsl:value-of "
                               "select=\"document('near.xml')/s\"/></xsl:template>"));
    addSheet("readout", sheet("<xsl:template match=\"/\"><xsl:value-of select=\"document('" +
                              dir_ / "secret.xml" + "')/s\"/></xsl:template>"));
    addSheet("readup", sheet("<xsl:template match=\"/\"><xsl:value-of "
                             "select=\"document('../secret.xml')/s\"/></xsl:template>"));
    addSheet("write",
             sheet("<xsl:template match=\"/\"><xsl:document href=\"" + dir_ / "written.txt" +
                   "\" method=\"text\">written</xsl:document>done</xsl:template>"));
    addSheet("net", sheet("<xsl:template match=\"/\"><xsl:value-of "
                          "select=\"document('http://127.0.0.1:9/x.xml')\"/></xsl:template>"));
    addSheet("value", sheet("<xsl:template match=\"/\">value <xsl:value-of select=\"a\"/>"
                            "</xsl:template>"));
    writeFile(dir_ / "evil.xsl", marker("followed the input's instruction"));

    EXPECT_EQ(transform("<a/>", "readnear"), std::make_pair(0, std::string("beside the sheet")));
    for (const char *name : {"readout", "readup", "net"}) {
        SCOPED_TRACE(name);
        auto [rc, out] = transform("<a/>", name);
        EXPECT_EQ(rc, XML_E_TRANSFORM);
        EXPECT_EQ(out.find("outside secret"), std::string::npos) << out;
    }
    EXPECT_EQ(transform("<a/>", "write").first, XML_E_TRANSFORM);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "written.txt"));
    // The input's own style-sheet instruction is not followed.
    auto [rc, out] = transform("<?xml-stylesheet type=\"text/xsl\" href=\"" + dir_ / "evil.xsl" +
                                   "\"?><a>mine</a>",
                               "value");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "value mine");
    char *result = reinterpret_cast<char *>(1);
    XsltTransformer t;
    const char text[] = "<?xml-stylesheet type=\"text/xsl\" href=\"evil.xsl\"?><a/>";
    EXPECT_EQ(XML_TransformData(text, sizeof text - 1, nullptr, &result, &t), -1);
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(t.error.empty());
}

TEST_F(XsltTest, HostileInputsLeakNothing) {
    addSheet("value", sheet("<xsl:template match=\"/\">[<xsl:value-of select=\"a\"/>]"
                            "</xsl:template>"));
    writeFile(dir_ / "secret.txt", "local secret");
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    struct Case {
        const char *what;
        std::string input;
        int rc;
        const char *out;
    };
    const Case cases[] = {
        {"external entity naming a local file",
         "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + dir_ / "secret.txt" + "\">]><a>x&e;y</a>", 0,
         "[xy]"},
        {"external DTD by address", "<!DOCTYPE a SYSTEM \"" + url + "/a.dtd\"><a>x</a>", 0, "[x]"},
        {"external entity by address",
         "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + url + "/e\">]><a>x&e;y</a>", 0, "[xy]"},
        {"billion laughs", laughs + "]><a>&l10;</a>", XML_E_TRANSFORM, "entity"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto [rc, out] = transform(c.input, "value");
        EXPECT_EQ(rc, c.rc);
        EXPECT_FALSE(listener.asked());
        EXPECT_EQ(out.find("secret"), std::string::npos) << out;
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
}

TEST_F(XsltTest, LabelMarkerOfAtMostSixtyCharacters) {
    struct Case {
        const char *language;
        const char *name;
        std::string out;
    };
    const Case cases[] = {
        {"ENG", "TITLE", "##LABEL Title##"},
        {"GER", "TITLE", "##LABEL Titel##"},
        {"ENG", "SHORT", "##LABEL " + std::string(43, 'x') + "##"}, // 53 characters
        {"ENG", "LONG", "##LABEL " + std::string(44, 'y') + "##"},  // 54 characters
        {"ENG", "NOTEXT", ""},
        {"ENG", "", ""},
        {"ENG", nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        ASSERT_EQ(GTX_Get(c.language), 0);
        Buf b("<x>");
        EXPECT_EQ(XML_Labelit(b.p(), c.name), b.p());
        EXPECT_EQ(b.s(), "<x>" + c.out);
    }
}

TEST_F(XsltTest, LabelMarkerOfSixtyOneCharactersAddsNothing) {
    writeFile(dir_ / "texts_eng.cfg",
              "(Label)\nA = " + std::string(50, 'a') + "\nB = " + std::string(51, 'b') + "\n");
    GTX_Close(&COMM.text_table);
    ASSERT_EQ(GTX_Open(&COMM.text_table), 0);
    ASSERT_EQ(GTX_Get("ENG"), 0);
    Buf a, b;
    XML_Labelit(a.p(), "A");
    XML_Labelit(b.p(), "B");
    EXPECT_EQ(a.s().size(), 60u);
    EXPECT_EQ(b.s(), "");
}

} // namespace
