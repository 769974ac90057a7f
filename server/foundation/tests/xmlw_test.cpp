// XML writer: escapes, the element stack, MARCXML field tags, well-formedness under xmllint.
#include "server/foundation/xmlw.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/foundation/par.h"

namespace {

namespace fs = std::filesystem;

// Each instance owns a fresh directory, and the destructor deletes it with all its contents, so a
// test that returns early through a failed ASSERT leaves no files there.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the generated name over the six X, so the template has to be a writable
        // array, not a pointer to a literal.
        char tmpl[] = "/tmp/kv-xmlw-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stack of open elements lives outside buf and survives from test to test, which is why SetUp
// has to reset it as well as the buffer.
class XmlTest : public ::testing::Test {
protected:
    DataBuffer buf{0, 0, nullptr};
    void SetUp() override {
        MEM_DataInit(&buf, 0);
        XML_DocOpen(&buf, nullptr); // empties the stack left by an earlier test
        // XML_DocOpen has also written a declaration; dropping it lets each test start with an
        // empty buffer.
        MEM_DataClear(&buf);
    }
    void TearDown() override { MEM_DataFree(&buf); }
    // Returns what was written since the last call and empties the buffer. Open elements stay
    // open, so a later close still finds them.
    std::string Take() {
        std::string s(buf.data == nullptr ? "" : std::string(buf.data, buf.length));
        MEM_DataClear(&buf);
        return s;
    }
};

TEST_F(XmlTest, DeclarationAndStack) {
    XML_DocOpen(&buf, nullptr);
    EXPECT_EQ(Take(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
    XML_DocOpen(&buf, "ISO-8859-1");
    EXPECT_EQ(Take(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n");

    // With no element open, a close returns 0 and writes nothing; the tests use this return value
    // to probe the stack.
    EXPECT_EQ(XML_TagClose(&buf), 0);
    EXPECT_EQ(Take(), "");
    XML_TagOpen(&buf, "a");
    XML_TagOpen(&buf, "b");
    XML_TagOpen(&buf, "c");
    // Closes from the innermost element outwards. A line end follows each end tag but no start
    // tag.
    XML_DocClose(&buf);
    EXPECT_EQ(Take(), "<a><b><c></c>\n</b>\n</a>\n");
    EXPECT_EQ(XML_TagClose(&buf), 0);

    XML_TagOpen(&buf, "a");
    XML_DocOpen(&buf, nullptr); // a new document forgets the open elements
    EXPECT_EQ(XML_TagClose(&buf), 0);
}

TEST_F(XmlTest, TextEscapes) {
    struct Row {
        std::string in;
        std::string out;
    } rows[] = {
        {"a<b", "a&lt;b"},
        {"\"&'<>", "&quot;&amp;&apos;&lt;&gt;"},
        {"line##next", "line<LF />next"},
        {"#a###", "#a<LF />#"},
        {"tab\tnl\ncr\r", "tab\tnl\ncr\r"},
        {"sub\x1F"
         "a\x1E\x1D"
         "b\x01",
         "sub a  b "}, // control characters XML does not allow become blanks
        {"caf\xC3\xA9 \x7F", "caf\xC3\xA9 \x7F"},
    };
    // Pairs of # are taken from the left: in "#a###" the first # stands alone, the next two become
    // the LF element and the last one stays.
    for (const Row &r : rows) {
        XML_TextOut(&buf, r.in.data(), static_cast<int>(r.in.size()));
        EXPECT_EQ(Take(), r.out) << r.in;
    }
    // The length is only an upper limit: 7 bytes are offered here, but 3 come out.
    XML_TextOut(&buf, "abc\0def", 7); // stops at a zero byte
    EXPECT_EQ(Take(), "abc");
    XML_TextOut(&buf, "abcdef", 2);
    EXPECT_EQ(Take(), "ab");

    XML_TaggedOut(&buf, "title", "a<b");
    EXPECT_EQ(Take(), "<title>a&lt;b</title>\n");
    XML_TaggedOut(&buf, "title", "");
    XML_TaggedOut(&buf, "title", nullptr);
    EXPECT_EQ(Take(), "");
    // Covers all three calls above: neither the complete element nor the two skipped ones may
    // leave an entry on the stack.
    EXPECT_EQ(XML_TagClose(&buf), 0);
}

TEST_F(XmlTest, Attributes) {
    // Names and values alternate until the null pointer, which has to end the list.
    XML_TagOpenWithAttributes(&buf, "datafield", "tag", "245", "ind1", "1", nullptr);
    EXPECT_EQ(Take(), "<datafield tag=\"245\" ind1=\"1\">");
    XML_TagClose(&buf);
    Take();

    // The null stands where the value of "last" would be; it gives an empty value and ends the
    // list too.
    XML_TagOpenWithAttributes(&buf, "x", "a", "1", "last", nullptr);
    EXPECT_EQ(Take(), "<x a=\"1\" last=\"\">");
    XML_TagOpenWithAttributes(&buf, "y", nullptr);
    EXPECT_EQ(Take(), "<y>");
    XML_DocClose(&buf);
    EXPECT_EQ(Take(), "</y>\n</x>\n");

    // Values are escaped so that any value keeps the element well-formed.
    XML_TagOpenWithAttributes(&buf, "x", "v", "a\"b&c<d>'##\x1F", nullptr);
    // Unlike in text, ## stays as it is, because an attribute value cannot hold an element.
    EXPECT_EQ(Take(), "<x v=\"a&quot;b&amp;c&lt;d&gt;&apos;## \">");
    XML_TagClose(&buf);
    Take();

    XML_TagOpenWithAttributes(&buf, nullptr, "a", "1", nullptr);
    EXPECT_EQ(Take(), "");
    // Without an element name nothing is stacked either, so there is nothing to close.
    EXPECT_EQ(XML_TagClose(&buf), 0);
}

TEST_F(XmlTest, MarcFieldTags) {
    struct Row {
        const char *tag, *ind1, *ind2;
        std::string out;
    } rows[] = {
        {"LDR", "1", "2", "<leader>"},
        {"008", " ", " ", "<controlfield tag=\"008\">"},
        {"001", nullptr, nullptr, "<controlfield tag=\"001\">"},
        {"008", "1", " ", "<controlfield tag=\"008\" ind1=\"1\" ind2=\" \">"},
        {"245", "1", "0", "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\">"},
        {"245", "", "", "<datafield tag=\"245\" ind1=\" \" ind2=\" \">"},
        {"010", "\x1F", "4",
         "<datafield tag=\"010\" ind1=\" \" ind2=\" \">"}, // ind2 only after ind1
        {"500", "\xE9", "\x7F", "<datafield tag=\"500\" ind1=\" \" ind2=\" \">"},
        {"500", "&", "<", "<datafield tag=\"500\" ind1=\"&amp;\" ind2=\"&lt;\">"},
        {"000", " ", " ", "<datafield tag=\"000\" ind1=\" \" ind2=\" \">"},
        {"00A", " ", " ", "<datafield tag=\"00A\" ind1=\" \" ind2=\" \">"},
    };
    // The rows show that LDR ignores its indicators, that 008 gets indicator attributes only when
    // one is set, and that 000 and 00A count as data fields despite their leading zeros.
    for (const Row &r : rows) {
        XMARC_OpenTag(r.tag, r.ind1, r.ind2, &buf);
        EXPECT_EQ(Take(), r.out) << r.tag;
        EXPECT_EQ(XML_TagClose(&buf), 1);
        Take();
    }
    // A DEL as first indicator is taken, and then the second indicator is looked at.
    XMARC_OpenTag("500", "\x7F", "a", &buf);
    // The element stays open here; the next SetUp clears it from the stack.
    EXPECT_EQ(Take(), "<datafield tag=\"500\" ind1=\"\x7F\" ind2=\"a\">");
}

TEST_F(XmlTest, MarcRecordFromHostileDataIsWellFormed) {
    if (system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint missing";
    TempDir dir;
    XML_DocOpen(&buf, nullptr);
    XML_TagOpenWithAttributes(&buf, "collection", "xmlns", "http://www.loc.gov/MARC21/slim",
                              nullptr);
    XML_TagOpen(&buf, "record");
    XMARC_OpenTag("LDR", nullptr, nullptr, &buf);
    XML_TextOut(&buf, "00000nam a2200000 a 4500", 24);
    XML_TagClose(&buf);
    XMARC_OpenTag("001", " ", " ", &buf);
    // The length must match the literal: these are 8 characters, as the leader above has 24.
    XML_TextOut(&buf, "<id>&\"1\"", 8);
    XML_TagClose(&buf);
    const char *inds[][2] = {{"\"", "'"}, {"&", "<"}, {">", "\x1F"}, {"\x01", "\x02"}};
    for (auto &ind : inds) {
        XMARC_OpenTag("245", ind[0], ind[1], &buf);
        // The subfield opens inside the data field, so each round needs two closes, the inner one
        // first.
        XML_TagOpenWithAttributes(&buf, "subfield", "code", "\"<&>'", nullptr);
        const char text[] = "T\xC3\xADtulo \x1F"
                            "a & <b> \"q\" 'a' ## ]]> \x0B\x0C end";
        XML_TextOut(&buf, text, sizeof text - 1);
        XML_TagClose(&buf);
        XML_TagClose(&buf);
    }
    // XML forbids a bare "]]>" in character data, so this passes only if the > is escaped.
    XML_TaggedOut(&buf, "note", "x]]>y<!-- z -->");
    // Ends record and collection, which are still open.
    XML_DocClose(&buf);
    fs::path file = dir.path / "record.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // xmllint reads it.
    std::ofstream(file, std::ios::binary) << Take();
    std::string cmd = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0) << ReadFile(file);
}

TEST_F(XmlTest, DebugFile) {
    TempDir dir;
    fs::path target = dir.path / "xdebug.xml";
    MEM_DataMove(&buf, 5, "<a/>\n");
    XML_DebugFile(&buf); // no configuration: nothing
    EXPECT_FALSE(fs::exists(target));

    fs::create_directories(dir.path / "etc");
    fs::create_directories(dir.path / "bin");
    std::ofstream(dir.path / "etc" / "xml.cfg") << "(Files)\nXDebug = " << target.string() << "\n";
    { std::ofstream(target) << "older and longer contents\n"; }
    fs::path cwd = fs::current_path();
    // PAR_Config gets a bare file name while bin is current, although the file lies in the sibling
    // directory etc. The target path is absolute, so this change does not affect it.
    fs::current_path(dir.path / "bin");
    ASSERT_EQ(PAR_Config("xml.cfg"), 0);
    XML_DebugFile(&buf);
    PAR_FreeCfg();
    // Leaves the temporary directory before the destructor of dir removes it.
    fs::current_path(cwd);
    // The old contents had 26 bytes and the new ones have 5, so appending or overwriting without
    // truncation would show here.
    EXPECT_EQ(ReadFile(target), "<a/>\n");
}

} // namespace
