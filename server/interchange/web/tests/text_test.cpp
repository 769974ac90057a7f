// URL encoding, the diagnosis template, web message texts, library and language settings,
// content slots, session variables before a session is open, and the mobile decision.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"
#include "web_support.h"

using namespace webtest;

namespace {

// Loads a configuration as the programs do: ../etc/web.cfg seen from a working folder.
class WebConfig : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string oldCwd;
    // The old configuration is freed first, so a test can call this again halfway and see only the
    // new text. The assertion sits in a helper, so a failure leaves load and marks the test as
    // failed, but the lines after the call still run.
    void load(const std::string &text) {
        PAR_FreeCfg();
        writeFile(dir.path + "/etc/web.cfg", text);
        ASSERT_EQ(PAR_Config("web.cfg"), 0);
    }
    void SetUp() override {
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf);
        std::string bin = dir.path + "/bin";
        // Writing the file matters only for its side effect: writeFile creates missing parent
        // folders, so bin exists for the chdir below.
        writeFile(bin + "/.keep", "");
        ASSERT_EQ(chdir(bin.c_str()), 0);
        load(demoConfig(""));
    }
    // Configuration, content slots and the error record are global to the process and would leak
    // into the next test. The working folder has to go back before dir is destroyed; otherwise the
    // next SetUp would ask getcwd for a folder that is gone.
    void TearDown() override {
        PAR_FreeCfg();
        WWW_FreeContent(nullptr);
        ERR_Clear(nullptr);
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    }
};

// The input goes in by its length without a closing zero, while the encoded output must end in a
// zero that its length counts. That last byte is cut off for the comparison.
std::string encode(const std::string &in, int mode) {
    DataBuffer a, b;
    MEM_DataInit(&a, 0);
    MEM_DataMove(&a, static_cast<uint32_t>(in.size()), in.data());
    WWW_EncodeUrl(&a, &b, mode);
    EXPECT_TRUE(b.length > 0 && b.data[b.length - 1] == 0);
    std::string out(b.data, b.length - 1);
    MEM_DataFree(&a);
    MEM_DataFree(&b);
    return out;
}

// Mode 1 treats the text as a query: & and the first = of a pair stay, the rest is encoded, so
// q=x=y becomes q=x%3Dy. Mode 0 encodes the text as one value, separators included, and mode 2
// changes nothing. Single quotes are dropped in modes 0 and 1, not encoded.
TEST(UrlEncoding, Modes) {
    struct Row {
        const char *in;
        int mode;
        const char *out;
    } rows[] = {
        {"a=b c&d='e'", 1, "a=b%20c&d=e"},
        {"a=b c&d='e'", 0, "a%3Db%20c%26d%3De"},
        {"a=b c&d='e'", 2, "a=b c&d='e'"},
        {"q=x=y/\xE4", 1, "q=x%3Dy%2F%E4"},
        {"a b", 0, "a%20b"},
    };
    for (const Row &r : rows) EXPECT_EQ(encode(r.in, r.mode), r.out) << r.in << " " << r.mode;
}

// An escape without two digits stays as it is, as in "%4" and "100%". Each row is copied first
// because the function takes a writable text.
TEST(FormInput, ConvInputAndPutBuff) {
    struct Row {
        const char *in, *out;
    } rows[] = {{"a+b%41", "a bA"}, {"%4", "%4"}, {"%e4x", "\xE4x"}, {"100%", "100%"}};
    for (const Row &r : rows) {
        std::string t = r.in;
        EXPECT_STREQ(WWW_ConvInput(t.data()), r.out);
    }
    EXPECT_EQ(WWW_ConvInput(nullptr), nullptr);

    // Pairs are split before they are decoded, so the %26 in y turns into & without starting
    // another pair. The z has no = and gives no pair: the third call already reports the end.
    const char *text = "x=1&y=%26&z";
    char *buf = static_cast<char *>(MEM_Alloc(std::strlen(text) + 1));
    std::strcpy(buf, text);
    WWW_PutBuff(buf);
    char *name, *value;
    // The position in the list; it starts at 0 and has to be handed on unchanged from call to
    // call.
    int i = 0;
    ASSERT_EQ(WWW_GetNextPair(&name, &value, &i), 0);
    EXPECT_STREQ(name, "x");
    ASSERT_EQ(WWW_GetNextPair(&name, &value, &i), 0);
    EXPECT_STREQ(value, "&");
    EXPECT_EQ(WWW_GetNextPair(&name, &value, &i), WWW_ERR_LAST);
    EXPECT_EQ(WWW_GetBuff(), nullptr);
    EXPECT_EQ(WWW_GetValByName(nullptr), nullptr);
    EXPECT_EQ(std::string(ERR_Form("%e")), "-105");
    WWW_ClearPairs(nullptr);
}

// Pairs of # are taken from the left, so "###" gives one <br> and a single #. On success t points
// to a new text that the caller releases with MEM_Free.
TEST_F(WebConfig, ConvOutputEscapesWithoutTable) {
    struct Row {
        const char *in, *out;
    } rows[] = {
        {"a##b", "a<br>b"},
        {"<b>\"x\" & 'y'</b>", "&lt;b&gt;&quot;x&quot; &amp; &#39;y&#39;&lt;/b&gt;"},
        {"###", "<br>#"},
    };
    for (const Row &r : rows) {
        char *t = const_cast<char *>(r.in);
        ASSERT_EQ(WWW_ConvOutput(&t), 0);
        EXPECT_STREQ(t, r.out);
        MEM_Free(t);
    }
    char empty[] = "";
    char *t = empty;
    EXPECT_EQ(WWW_ConvOutput(&t), WWW_ERR_NULL);
}

// Text that is already escaped is escaped again: "&amp;" becomes "&amp;amp;". Unlike
// WWW_ConvOutput, ## is left alone here. In a URL part even the hyphen is encoded, and a UTF-8
// letter goes byte by byte, so C3 A4 becomes %C3%A4.
TEST(WebEscape, EveryContextKeepsMarkupAndBreaksOut) {
    struct Row {
        const char *in;
        WwwContext context;
        const char *out;
    } rows[] = {
        {"<svg/onload=alert(1)>", WWW_HTML_TEXT, "&lt;svg/onload=alert(1)&gt;"},
        {"<script>x</script> & ##", WWW_HTML_TEXT, "&lt;script&gt;x&lt;/script&gt; &amp; ##"},
        {"\" onfocus='a' x=\"", WWW_HTML_ATTR, "&quot; onfocus=&#39;a&#39; x=&quot;"},
        {"&amp;", WWW_HTML_ATTR, "&amp;amp;"},
        {"a b&c=d/'\"<", WWW_URL_PART, "a%20b%26c%3Dd%2F%27%22%3C"},
        {"\xC3\xA4-x", WWW_URL_PART, "%C3%A4%2Dx"},
        {"", WWW_HTML_TEXT, ""},
        {"Plain 42", WWW_HTML_TEXT, "Plain 42"},
    };
    for (const Row &r : rows) EXPECT_EQ(WWW_Escape(r.in, r.context), r.out) << r.in;
    // A zero byte inside the value is kept for what it is, not an end.
    EXPECT_EQ(WWW_Escape(std::string("a\0b", 3), WWW_URL_PART), "a%00b");
}

// The table line "38 43" is a pair of decimal character codes, & and +. The ## still becomes <br>,
// whatever the table says.
TEST_F(WebConfig, ConvOutputThroughTable) {
    // With a table the table decides: here "<" passes and "&" becomes "+".
    writeFile(dir.path + "/html.tru", "LETPASS=ALL\n38 43\n");
    load(demoConfig("(WebApp)\nTranslate=" + dir.path + "/html.tru\n"));
    ASSERT_EQ(WWW_ReadPairs(), 0);
    char *t = const_cast<char *>("<a&b##");
    ASSERT_EQ(WWW_ConvOutput(&t), 0);
    EXPECT_STREQ(t, "<a+b<br>");
    MEM_Free(t);
    WWW_ClearPairs(nullptr);
}

TEST_F(WebConfig, DiagnosisTemplate) {
    ERR_Appl("x", "f", 12, -102, nullptr);
    EXPECT_EQ(std::string(ERR_Form(nullptr)), "------ Korvella Diagnose ------\n"
                                               "Fehler  : Not enough memory.\n"
                                               "Code    : -102\n"
                                               "Modul   : f\n"
                                               "Zeile   : 12\n"
                                               "Datei   : x");
    // The header starts zeroed, so the field behind %A is an empty text, whereas the control id 0
    // is a value and is printed as "0".
    MessageHeader h{};
    std::strcpy(h.service, "CIRC");
    std::strcpy(h.user_name, "anna");
    h.error_code = 5;
    h.error_control_id = 0;
    ERR_Service("y", "g", 3, &h, 42, "v");
    // An unknown placeholder or a stray % prints nothing but keeps the text before it. In the IDN
    // row the middle line holds only %e and disappears together with its line end, and so does the
    // newline at the end of the template.
    struct Row {
        const char *tmpl, *out;
    } rows[] = {
        {"Code    : %E\nCtrlId  : %O", "Code    : 5\nCtrlId  : 0"},
        {"S=%S A=%A U=%U", "S=CIRC A= U=anna"},
        {"Info: %x", "Info: "},
        {"IDN %i\n%e\nlast %v\n", "IDN 42\nlast v"},
        {"100%", "100"},
        {"msg:%%", "msg:"},
    };
    for (const Row &r : rows) EXPECT_EQ(std::string(ERR_Form(r.tmpl)), r.out) << r.tmpl;
    // Without a header its placeholders show nothing.
    ERR_Appl("x", "f", 0, 0, "w");
    // The lines of %S and %E go completely, labels included, so only the third one is left.
    EXPECT_EQ(std::string(ERR_Form("a %S\nb %E\nc %v")), "c w");

    // A value is cut to 255 characters when it is recorded or shown. Forty such lines come to 40 *
    // 255 characters plus 39 newlines, 10239 in all, which is more than the result may hold, so
    // its length stops exactly at ERR_FORM_MAX.
    std::string big(300, 'v');
    ERR_Appl("x", "f", 1, 0, big.c_str());
    EXPECT_EQ(std::string(ERR_Form("%v")), std::string(255, 'v'));
    std::string many;
    for (int i = 0; i < 40; ++i) many += "%v\n";
    EXPECT_EQ(std::strlen(ERR_Form(many.c_str())), static_cast<size_t>(ERR_FORM_MAX));

    // __FUNC__ follows EnterFunction and LeaveFunction, not the C++ function it stands in; with
    // nothing entered it is an empty text.
    EnterFunction("WWW_Thing");
    EXPECT_STREQ(__FUNC__, "WWW_Thing");
    LeaveFunction(nullptr);
    EXPECT_STREQ(__FUNC__, "");
}

// An indented line continues the message above and is joined with one space, and the carriage
// return is dropped. The sign of a number is ignored, so -107 finds message 107. The files are
// Latin-1 and the texts come out as UTF-8: E9 becomes C3 A9. An unknown number gives an empty
// text, not null.
TEST_F(WebConfig, MessageTexts) {
    std::string file = dir.path + "/msg_eng.txt";
    writeFile(file, "* test messages\n"
                    "107 first part\r\n"
                    "     and the second\n"
                    "108 before a comment\n"
                    "* a comment ends the message\n"
                    "    not part of 108\n"
                    "109 caf\xE9\n");
    // Gives 107 a second text under the mobile section; the rows expect the one from WebMessage.
    writeFile(dir.path + "/mob_eng.txt", "107 mobile text\n");
    load(demoConfig("(WebMessage)\neng=" + file + "\n(MobileMessage)\neng=" + dir.path +
                    "/mob_eng.txt\n"));
    struct Row {
        int n;
        const char *text;
    } rows[] = {
        {107, "first part and the second"}, {-107, "first part and the second"},
        {108, "before a comment"},          {109, "caf\xC3\xA9"},
        {110, ""},
    };
    for (const Row &r : rows) EXPECT_STREQ(TXT_Get(r.n), r.text) << r.n;
    TXT_Lang("xyz"); // a language without a file
    EXPECT_STREQ(TXT_Get(107), "");
    TXT_Lang("eng");
}

TEST_F(WebConfig, GermanMessagesConvertAsIconvDoes) {
    TXT_Lang("ger");
    std::string raw = readFile(demoDir() + "/web/messages_ger.txt");
    for (int n : {11, 102, 110, 117}) {
        char key[8];
        // The key is five characters long: newline, three digits and a space, so 11 is searched as
        // "011". That is why the text starts at at + 5, and the search for its end at at + 1,
        // behind the key's own newline.
        std::snprintf(key, sizeof key, "\n%03d ", n);
        size_t at = raw.find(key);
        ASSERT_NE(at, std::string::npos);
        std::string line = raw.substr(at + 5, raw.find('\n', at + 1) - at - 5);
        Outcome conv = run({"iconv", "-f", "ISO-8859-1", "-t", "UTF-8"}, line);
        ASSERT_EQ(conv.status, 0);
        EXPECT_EQ(std::string(TXT_Get(n)), conv.out) << n;
    }
    TXT_Lang("eng");
}

TEST_F(WebConfig, LibraryAndLanguage) {
    // The literal is split after \xFC because the c of "cher" is a hex digit and would be read as
    // part of the escape.
    load(demoConfig("(WebApp)\nApplication=GER\n(Namesger)\nBIB=B\xFC" "cher\n(Common)\n"
                    "Library=ABCDEFG\n(SA)\nK=own\nJ=\n(S)\nK=shared\nJ=general\n"));
    EXPECT_STREQ(WWW_Language(nullptr), "ger");
    EXPECT_STREQ(WWW_Language("Names"), "Namesger");
    EXPECT_STREQ(WWW_Longname("BIB"), "B\xC3\xBC" "cher");
    EXPECT_STREQ(WWW_Longname("NONE"), "NONE");
    EXPECT_STREQ(WWW_Longname(""), "");
    EXPECT_STREQ(WWW_Longname(nullptr), "");
    // The library name is cut to five characters, and its first letter A serves both as the prefix
    // of names and as the suffix of sections.
    EXPECT_STREQ(WWW_Library(), "ABCDE");
    EXPECT_STREQ(WWW_LibPrefix("USERID"), "A_USERID");
    // Section SA is asked before S. An empty entry there counts as not set, so J falls through to
    // "general".
    EXPECT_STREQ(WWW_LibConfig("S", "K"), "own");
    EXPECT_STREQ(WWW_LibConfig("S", "J"), "general");
    EXPECT_STREQ(WWW_LibConfig("S", "none"), "");

    // Without a library there is no prefix, and the entries of the first configuration are gone.
    load(demoConfig("(Common)\nLibrary=\n"));
    EXPECT_STREQ(WWW_Library(), "");
    EXPECT_STREQ(WWW_LibPrefix("USERID"), "USERID");
    EXPECT_STREQ(WWW_LibConfig("S", "K"), "");
}

// A later call replaces the slot and its translated mark. Empty and null contents both read back
// as null, yet slot 7 still counts as translated, so the mark doesn't tell whether a slot is
// filled.
TEST(ContentSlots, SetReplaceAndFree) {
    EXPECT_EQ(WWW_AddContent(5, "x"), 0);
    EXPECT_EQ(WWW_AddRawContent(5, "y"), 0);
    EXPECT_STREQ(WWW_GetContent(5), "y");
    EXPECT_EQ(WWW_ContentTranslated(5), 0);
    EXPECT_EQ(WWW_AddContent(6, ""), 0);
    EXPECT_EQ(WWW_GetContent(6), nullptr);
    EXPECT_EQ(WWW_AddContent(7, nullptr), 0);
    EXPECT_EQ(WWW_GetContent(7), nullptr);
    EXPECT_EQ(WWW_ContentTranslated(7), 1);
    EXPECT_EQ(WWW_GetContent(8), nullptr);
    WWW_FreeContent(nullptr);
    EXPECT_EQ(WWW_GetContent(5), nullptr);
}

// Holds only while no test in this process has opened a session. Reading then gives empty texts or
// 0, never null, and writing is refused with an error.
TEST(SessionVariables, NothingBeforeASessionIsOpen) {
    EXPECT_STREQ(LOG_GetString("USER"), "");
    EXPECT_STREQ(LOG_GetString(nullptr), "");
    EXPECT_EQ(LOG_GetInt("USER"), 0);
    EXPECT_EQ(LOG_GetLong("USER"), 0);
    EXPECT_STREQ(LOG_GetSessionId(), "");
    EXPECT_EQ(LOG_PutString("USER", "x"), WWW_ERR_SESSION);
    EXPECT_EQ(LOG_PutInt("USER", 7), WWW_ERR_SESSION);
    EXPECT_EQ(LOG_PutLong("USER", 7), WWW_ERR_SESSION);
    EXPECT_EQ(LOG_Check(), WWW_ERR_NOADMIN);
    // Only the step of one is checked, because the counter works without a session and earlier
    // calls may have moved it.
    int a = LOG_GetTransactionCounter();
    EXPECT_EQ(LOG_GetTransactionCounter(), a + 1);
}

} // namespace
