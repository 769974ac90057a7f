// XML and print record bodies of demo records, the XML checked by xmllint.
#include "server/records/xml_print.h"

#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "server/dictionary/gen_edit.h"
#include "server/foundation/xmlw.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/outside_services.h"
#include "server/records/tests/demo_lib.h"

namespace {

using demolib::DemoLib;

// Runs the record body functions on small demo records and compares their XML and print lines with
// expected texts. The records are set up through DemoLib, then a body function is called directly
// or through XFRM_Record, and its output gathers in a DataBuffer that the test frees at its end.
// XML also goes to xmllint through a file in dir_. A body function writes elements without a root,
// so the tests that check such a body open a document and a tag first.
class Bodies : public DemoLib {
protected:
    // 0 when xmllint accepts the document, 1 when it refuses it, -1 when it is not installed.
    int xmllint(const std::string &xml) {
        if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return -1;
        std::string path = dir_ + "/body.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before xmllint reads the file.
        std::ofstream(path, std::ios::binary) << xml;
        int rc = std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str());
        return WIFEXITED(rc) && WEXITSTATUS(rc) == 0 ? 0 : 1;
    }
    void checkXml(const std::string &xml) {
        int rc = xmllint(xml);
        // GTEST_SKIP returns from this helper only: the calling test goes on with its other checks
        // and is reported as skipped unless one of them fails.
        if (rc < 0) GTEST_SKIP() << "xmllint is not installed";
        EXPECT_EQ(rc, 0) << xml;
    }
    // The text between the first <BODY> and the last </BODY>, or an empty string when either is
    // absent. The 6 is the length of "<BODY>": in "<BODY>ab</BODY>" a is 0 and b is 8, which gives
    // 2 characters from position 6.
    static std::string body(const std::string &xml) {
        size_t a = xml.find("<BODY>"), b = xml.rfind("</BODY>");
        return a == std::string::npos || b == std::string::npos ? "" : xml.substr(a + 6, b - a - 6);
    }
    // The search goes on one character after the last hit, so overlapping hits count too: "aa"
    // occurs twice in "aaa".
    static size_t countOf(const std::string &s, const std::string &what) {
        size_t n = 0;
        for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
            ++n;
        return n;
    }
};

TEST_F(Bodies, TagByTagXml) {
    record(
        1, 4,
        {{"100/10$a", "Smith & Sons <Ltd>"}, {"100/10$d", "1900"}, {"100/10$c", ""}, {"008", "x"}});
    DataBuffer out{};
    ASSERT_EQ(XFRM_Record(4, nullptr, "TAGS", &out), 0);
    std::string xml = str(out);
    checkXml(xml);
    std::string b = body(xml);
    // The empty $c adds no element, so the four tags set up give three elements besides IDN.
    EXPECT_EQ(countOf(b, "<XTAG>"), 4u); // IDN, 008, 100 $a, 100 $d
    EXPECT_NE(b.find("<NAME>IDN</NAME>"), std::string::npos);
    EXPECT_NE(b.find("<CONTENT>000000004</CONTENT>"), std::string::npos);
    // The label is the tag, the two indicators and a blank.
    EXPECT_NE(b.find("<NAME>10010 </NAME>"), std::string::npos) << b;
    EXPECT_NE(b.find("<SUB>a</SUB>"), std::string::npos);
    EXPECT_NE(b.find("Smith &amp; Sons &lt;Ltd&gt;"), std::string::npos);
    // "RECORD" is followed by "BODY" at once without HEAD=.
    EXPECT_NE(xml.find("<RECORD><BODY>"), std::string::npos) << xml;
    // Errors: no such record, format, file, pool.
    EXPECT_EQ(XFRM_Record(5, nullptr, "TAGS", &out), XFRM_E_NOTFOUND);
    EXPECT_EQ(XFRM_Record(4, nullptr, "NO-SUCH", &out), FRM_E_FORMAT);
    // The file is cleared before the pool because XFRM_Record tests the pool first. The other way
    // round, FRM_E_POOL would hide FRM_E_FILE.
    COMM.current_file = nullptr;
    EXPECT_EQ(XFRM_Record(4, nullptr, "TAGS", &out), FRM_E_FILE);
    COMM.current_pool = nullptr;
    EXPECT_EQ(XFRM_Record(4, nullptr, "TAGS", &out), FRM_E_POOL);
    // XFRM_Record empties out before its first check, so the document of the earlier good call is
    // gone as well.
    EXPECT_EQ(out.length, 0u);
    MEM_DataFree(&out);
}

TEST_F(Bodies, FullAndEditedXmlAndTheTransform) {
    Record *r = record(1, 6,
                       {{"100/10$a", "Smith"},
                        {"245/10$a", "Rocks"},
                        {"+650/_0$a", "Zeta"},
                        {"+650/_0$a", "Alpha"},
                        {"300$a", "12 p."},
                        {"500$a", "One"}},
                       false);
    ApplDictFormat *full = FRM_GetDisplayForm("FULL");
    DataBuffer out{};
    XML_DocOpen(&out, nullptr);
    XML_TagOpen(&out, "RECORD");
    ASSERT_EQ(XFRM_RecFull(&out, full, r), 0);
    // RECORD has no XML_TagClose of its own; closing the document ends it, as in XFRM_Record.
    XML_DocClose(&out);
    std::string xml = str(out);
    checkXml(xml);
    // Subjects sorted (SORT=A), each with NAME and CONTENT.
    size_t a = xml.find("<CONTENT>Alpha</CONTENT>"), z = xml.find("<CONTENT>Zeta</CONTENT>");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(z, std::string::npos);
    EXPECT_LT(a, z);
    EXPECT_NE(xml.find("<NAME>AUTHOR</NAME>\n<CONTENT>Smith</CONTENT>"), std::string::npos) << xml;

    // The edited body: one TEXT element per column.
    ApplDictFormat *edit = FRM_GetDisplayForm("EDIT");
    MEM_DataClear(&out);
    XML_DocOpen(&out, nullptr);
    XML_TagOpen(&out, "BODY");
    // Passing the format's first column asks for all its columns; another column would be written
    // alone.
    ASSERT_EQ(XFRM_RecEdit(&out, edit, edit->columns, r), 0);
    XML_DocClose(&out);
    xml = str(out);
    checkXml(xml);
    EXPECT_EQ(countOf(xml, "<TEXT>"), 5u) << xml;

    // Without a transformer the transformed record reports it and appends nothing.
    MEM_DataClear(&out);
    // The record is handed over, so id 6 is not used for reading. XFRM_RecOut works in buffers of
    // its own and appends to out as its last step, after the transformation.
    EXPECT_EQ(XFRM_RecOut(6, r, "FULL", &out), IFS_E_NO_TRANSFORMER);
    EXPECT_EQ(out.length, 0u);
    MEM_DataFree(&out);
}

TEST_F(Bodies, VirtualRecords) {
    Record *r = record(1, 0, {{"001", "one"}, {"002", "two"}, {"003", "three & more"}}, false);
    DataBuffer out{};
    XML_DocOpen(&out, nullptr);
    XML_TagOpen(&out, "BODY");
    ASSERT_EQ(XFRM_VirtRecBody(&out, r), 0);
    XML_DocClose(&out);
    checkXml(str(out));
    EXPECT_EQ(countOf(str(out), "<XTAG>"), 3u);
    MEM_DataClear(&out);
    // The print body leaves out the first field, here 001, which the XML body writes. Print lines
    // also keep the "&" as it is.
    ASSERT_EQ(PFRM_VirtRecBody(&out, r), 0);
    EXPECT_EQ(str(out), "002 two\n003 three & more\n");
    MEM_DataFree(&out);
}

TEST_F(Bodies, PrintLinesAndTexts) {
    struct Row {
        std::string label, value, want;
    } rows[] = {
        {"L", "a\nb", "L a\nb\n"},
        {"L", "a\n\nb\n", "L a\nb\n\n"},
        {"L", "", "L \n"},
        {"", "x", " x\n"},
    };
    // In the second row the empty middle line is dropped, but the newline after "b" stays and the
    // closing one follows it, hence two at the end.
    for (const Row &row : rows) {
        DataBuffer out{};
        PFRM_PutLine(&out, row.label.c_str(), row.value.data(), uint32_t(row.value.size()));
        EXPECT_EQ(str(out), row.want) << row.value;
        MEM_DataFree(&out);
    }
    DataBuffer out{};
    PFRM_PutText(&out, "a\n\nb", 4);
    PFRM_PutText(&out, "", 0);
    // PFRM_PutText keeps the empty middle line, unlike PFRM_PutLine. The last newline comes from
    // the empty text.
    EXPECT_EQ(str(out), "a\n\nb\n\n");
    MEM_DataFree(&out);
}

TEST_F(Bodies, PrintBodiesFollowTheFormats) {
    Record *r = record(1, 7,
                       {{"100/10$a", "Smith"},
                        {"245/10$a", "Rocks"},
                        {"245/10$c", "by S."},
                        {"264/_1$a", "Oslo"},
                        {"300$a", "12 p."},
                        {"008", "fixed"}},
                       false);
    DataBuffer out{};
    // Tag by tag: no record-number line; code after the label.
    ASSERT_EQ(PFRM_RecTag(&out, FRM_GetDisplayForm("TAGS"), r), 0);
    // Values line up at the ninth character: six for the label, one for the subfield code or a
    // blank, and one blank from PFRM_PutLine. The second subfield of 245 has six blanks in place
    // of the label.
    EXPECT_EQ(str(out), "008     fixed\n"
                        "10010 a Smith\n"
                        "24510 a Rocks\n"
                        "      c by S.\n"
                        "264 1 a Oslo\n"
                        "300   a 12 p.\n");
    // Full: label and value per line, in the order of the format's nodes.
    MEM_DataClear(&out);
    ASSERT_EQ(PFRM_RecBody(&out, FRM_GetDisplayForm("FULL"), r), 0);
    std::string full = str(out);
    EXPECT_NE(full.find("AUTHOR Smith\n"), std::string::npos) << full;
    EXPECT_LT(full.find("AUTHOR"), full.find("EXTENT 12 p."));
    // Edited: the columns' texts line by line.
    MEM_DataClear(&out);
    ApplDictFormat *edit = FRM_GetDisplayForm("EDIT");
    ASSERT_EQ(PFRM_RecBody(&out, edit, r), 0);
    // An empty column still prints a newline, which gives the blank lines at the end.
    EXPECT_EQ(str(out), "Smith\nRocks / by S.\nOslo\n12 p.\n\n\n") << str(out);
    MEM_DataFree(&out);
}

TEST_F(Bodies, LinkedRecordsInFullBodies) {
    Record *host = record(1, 1, {{"245/10$a", "Host"}}, true, true);
    // 80 linked records lie above the default limit of 50 in XML, while the print body has no
    // limit.
    for (int i = 1; i <= 80; ++i)
        record(3, uint32_t(i), {{"BIB", "000000001"}, {"BAR", ("B" + std::to_string(i)).c_str()}},
               true, true);
    // The test works on copies of the format and of its RECLIST node, so that the changes to next,
    // limit and tags do not reach the format that was looked up.
    ApplDictFormat f = *FRM_GetDisplayForm("FULL");
    EditNode *items = nullptr;
    for (EditNode *n = f.tags; n; n = n->next)
        if (n->system_value == EDT_SV_RECLIST) items = n;
    ASSERT_NE(items, nullptr);
    EditNode node = *items;
    node.next = nullptr;
    // 0 means that the node sets no limit, which makes XFRM_RecFull use its default.
    node.limit = 0;
    f.tags = &node;
    DataBuffer out{};
    ASSERT_EQ(PFRM_RecFull(&out, &f, host), 0);
    EXPECT_EQ(std::count(out.data, out.data + out.length, '\n'), 80);
    MEM_DataClear(&out);
    ASSERT_EQ(XFRM_RecFull(&out, &f, host), 0);
    EXPECT_EQ(out.length, 0u); // 80 above the default limit of 50
    MEM_DataFree(&out);
}

} // namespace
