// The XML parser and record reader: records back from the record form, the cursor over 0, 1
// and n documents, indicators, blanks, the text cut, the id list, and documents that try to
// reach outside or to blow up.
#include "server/interchange/xml/xmlp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/foundation/lst.h"
#include "server/interchange/xml/tests/xml_support.h"
#include "server/interchange/xml/xmarc.h"
#include "server/records/rec.h"

using namespace xmltest;

namespace {

class XmlpTest : public testing::Test {
protected:
    void SetUp() override {
        parser_ = XMLP_Create();
        ASSERT_NE(parser_, nullptr);
        ASSERT_EQ(REC_Init(&rec_, 60000, REC_EXTERNAL), 0);
    }
    void TearDown() override {
        REC_Free(&rec_);
        XMLP_ParseBuffer("<done/>", parser_);
        EXPECT_EQ(XMLP_Delete(parser_), nullptr);
    }
    int parse(const std::string &text) {
        testing::internal::CaptureStdout();
        int rc = XMLP_ParseBuffer(text.c_str(), parser_);
        printed_ = testing::internal::GetCapturedStdout();
        return rc;
    }
    // Every record of the parsed collection: the dumps, and the final result.
    std::vector<std::string> readAll(int *last) {
        std::vector<std::string> out;
        int rc = XMLP_GetFirstRecord(&rec_, nullptr);
        for (; rc == 0; rc = XMLP_GetNextRecord(&rec_, nullptr))
            out.push_back(std::to_string(rec_.id) + ":" + dump(&rec_));
        *last = rc;
        return out;
    }
    static std::string collection(const std::string &documents) {
        return "<?xml version=\"1.0\"?>\n<collection>\n" + documents + "</collection>\n";
    }

    XmlParser *parser_ = nullptr;
    Record rec_{};
    std::string printed_;
};

TEST_F(XmlpTest, RecordsComeBackFromTheRecordForm) {
    SmallDictionary dict;
    Record src{};
    ASSERT_EQ(REC_Init(&src, 60000, REC_EXTERNAL), 0);
    src.id = 42;
    addField(&src, "LDR", "", "00000nam a2200000 a 4500");
    addField(&src, "001", "", "ID<1>");
    addField(&src, "008", "1", "800101    ab  ");
    addField(&src, "010", "", "ten");
    addSub(&src, "245", "10", 'c', "second");
    addSub(&src, "245", "10", 'a', "abc##def & <x>");
    addSub(&src, "500", " 4", 'a', "first note");
    addField(&src, "500", "", "");
    addSub(&src, "500", "", 'a', "second note", 2);
    Buf doc;
    ASSERT_EQ(XMARC_MakeFromRec(&src, doc.p(), "LIB", nullptr), 0);
    ASSERT_EQ(parse(collection(doc.s())), 0) << printed_;
    char base[6] = "xxxxx";
    ASSERT_EQ(XMLP_GetFirstRecord(&rec_, base), 0);
    EXPECT_STREQ(base, "LIB");
    EXPECT_EQ(rec_.id, 42u);
    EXPECT_EQ(rec_.form, REC_EXTERNAL);
    EXPECT_EQ(dump(&rec_), dump(&src)); // subfields keep their order, "##" comes back whole
    EXPECT_EQ(XMLP_GetNextRecord(&rec_, base), 1);
    REC_Free(&src);
}

TEST_F(XmlpTest, CursorOverZeroOneAndManyDocuments) {
    const std::string one =
        "<document idn=\"1\"><datafield tag=\"500\">one</datafield></document>\n";
    const std::string two =
        "<document idn=\"2\"><datafield tag=\"500\">two</datafield></document>\n";
    struct Case {
        std::string text;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {collection(""), {}},
        {collection(one), {"1:500/=one\n"}},
        {collection(one + two + one), {"1:500/=one\n", "2:500/=two\n", "1:500/=one\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records.size());
        ASSERT_EQ(parse(c.text), 0);
        int last = 0;
        EXPECT_EQ(readAll(&last), c.records);
        EXPECT_EQ(last, 1);
        // Past the end stays at the end until a first read or a new parse.
        EXPECT_EQ(XMLP_GetNextRecord(&rec_, nullptr), 1);
        EXPECT_EQ(XMLP_GetNextRecord(&rec_, nullptr), 1);
        EXPECT_EQ(XMLP_GetFirstRecord(&rec_, nullptr), c.records.empty() ? 1 : 0);
        IdList ids{};
        EXPECT_EQ(XMLP_RecordSet(&ids), static_cast<int>(c.records.size()));
        std::vector<std::string> got;
        for (uint32_t i = 0; i < ids.count; ++i)
            got.push_back(std::to_string(ids.ids[i]));
        std::vector<std::string> want;
        for (const std::string &r : c.records)
            want.push_back(r.substr(0, r.find(':')));
        EXPECT_EQ(got, want);
        LST_Free(&ids);
    }
}

TEST_F(XmlpTest, FieldsIndicatorsBlanksAndIds) {
    struct Case {
        const char *what;
        std::string document;
        std::string record; // id, ":" and the dump
    };
    const Case cases[] = {
        {"control fields first",
         "<document idn=\"000000042\"><datafield tag=\"245\"><subfield code=\"a\">t</subfield>"
         "</datafield><controlfield tag=\"001\">c1</controlfield><leader>ldr</leader>"
         "<controlfield tag=\"005\">c5</controlfield></document>",
         "42:001/=c1\n005/=c5\n245/=$at\nLDR/=ldr\n"},
        {"indicators",
         "<document idn=\"1\"><datafield tag=\"500\" ind1=\" \" ind2=\"4\">a</datafield>"
         "<datafield tag=\"510\" ind1=\"1\" ind2=\" \">b</datafield>"
         "<datafield tag=\"520\" ind1=\"12\" ind2=\"\">c</datafield>"
         "<datafield tag=\"530\">d</datafield></document>",
         "1:500/ 4=a\n510/1=b\n520/1=c\n530/=d\n"},
        {"blanks of data fields only",
         "<document idn=\"1\"><leader>  l  </leader><controlfield tag=\"008\">  8   x "
         "</controlfield>"
         "<datafield tag=\"500\">  a   b\n c  </datafield><datafield tag=\"600\"><subfield "
         "code=\"a\">   x    y   </subfield><subfield code=\"b\"/><subfield code=\"c\"></subfield>"
         "</datafield></document>",
         "1:008/=  8   x \n500/=a b c\n600/=$ax y\nLDR/=  l  \n"},
        {"texts joined",
         "<document idn=\"1\"><datafield tag=\"500\"><subfield code=\"a\">abc<LF />def"
         "<![CDATA[ <raw> ]]>&amp;end</subfield></datafield></document>",
         "1:500/=$aabc##def <raw> &end\n"},
        {"repeated tags",
         "<document idn=\"1\"><datafield tag=\"500\"><subfield code=\"a\">x</subfield></datafield>"
         "<datafield tag=\"500\"><subfield code=\"a\">y</subfield></datafield></document>",
         "1:500/=$ax\n500/=$ay\n"},
        {"a tag repeated after another",
         "<document idn=\"1\"><datafield tag=\"650\"><subfield code=\"a\">x</subfield></datafield>"
         "<datafield tag=\"651\"><subfield code=\"a\">y</subfield></datafield>"
         "<datafield tag=\"650\"><subfield code=\"a\">z</subfield></datafield></document>",
         "1:650/=$ax\n650/=$az\n651/=$ay\n"},
        {"id not a number", "<document idn=\"12x\"><datafield tag=\"500\">a</datafield></document>",
         "0:500/=a\n"},
        {"no id", "<document><datafield tag=\"500\">a</datafield></document>", "0:500/=a\n"},
        {"no fields", "<document idn=\"5\"/>", "5:"},
        {"namespaced",
         "<m:document xmlns:m=\"urn:x\" idn=\"3\"><m:datafield tag=\"500\">a"
         "</m:datafield></m:document>",
         "3:500/=a\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(parse(collection(c.document)), 0) << printed_;
        int last = 0;
        EXPECT_EQ(readAll(&last), std::vector<std::string>{c.record});
        EXPECT_EQ(last, 1);
    }
}

TEST_F(XmlpTest, BaseIsCutToFiveCharacters) {
    ASSERT_EQ(parse(collection("<document base=\"ABCDEFGH\" idn=\"1\"/><document idn=\"2\"/>")), 0);
    char base[8] = "unset";
    EXPECT_EQ(XMLP_GetFirstRecord(&rec_, base), 0);
    EXPECT_STREQ(base, "ABCDE");
    std::strcpy(base, "kept");
    EXPECT_EQ(XMLP_GetNextRecord(&rec_, base), 0);
    EXPECT_STREQ(base, "kept");
}

TEST_F(XmlpTest, LongTextsAreCut) {
    std::string value(20000, 'v');
    std::string utf8;
    for (int i = 0; i < 9000; ++i)
        utf8 += "\xC3\xA9"; // 18,000 bytes of two-byte characters
    ASSERT_EQ(parse(collection("<document idn=\"1\"><datafield tag=\"500\"><subfield code=\"a\">" +
                               value + "</subfield></datafield><datafield tag=\"600\">" + utf8 +
                               "</datafield></document>")),
              0);
    ASSERT_EQ(XMLP_GetFirstRecord(&rec_, nullptr), 0);
    EXPECT_EQ(dump(&rec_), "500/=$a" + value.substr(0, XMLP_TEXT_MAX) +
                               "\n600/=" + utf8.substr(0, XMLP_TEXT_MAX) + "\n");
}

TEST_F(XmlpTest, ParseFailuresAndOtherRoots) {
    struct Case {
        const char *what;
        std::string text;
        int parse;
        int read;
        bool reported = true; // an error was printed
    };
    const Case cases[] = {
        {"not well-formed", "<collection><document></collection>", XMLP_E_NO_DOCUMENT,
         XMLP_E_NOT_RECORDS},
        {"empty", "", XMLP_E_NO_DOCUMENT, XMLP_E_NOT_RECORDS, false},
        {"declaration only", "<?xml version=\"1.0\"?>", XMLP_E_NO_DOCUMENT, XMLP_E_NOT_RECORDS},
        {"other root", "<records><document idn=\"1\"/></records>", 0, XMLP_E_NOT_RECORDS, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.text), c.parse);
        if (c.reported) {
            EXPECT_EQ(printed_.rfind("\nError at file: nuvxml\nLine: ", 0), 0u) << printed_;
            EXPECT_NE(printed_.find("\nMessage: "), std::string::npos);
            EXPECT_TRUE(parser_->errors.sawErrors());
        }
        EXPECT_EQ(XMLP_GetFirstRecord(&rec_, nullptr), c.read);
        EXPECT_EQ(XMLP_GetNextRecord(&rec_, nullptr), c.read);
        IdList ids{};
        EXPECT_EQ(XMLP_RecordSet(&ids), XMLP_E_NOT_RECORDS);
        LST_Free(&ids);
    }
    // A well-formed parse clears the error flag; files are parsed alike.
    ScratchDir dir;
    writeFile(dir / "c.xml", collection("<document idn=\"9\"/>"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(XMLP_ParseFile((dir / "c.xml").c_str(), parser_), 0);
    EXPECT_FALSE(parser_->errors.sawErrors());
    EXPECT_EQ(XMLP_ParseFile((dir / "missing.xml").c_str(), parser_), XMLP_E_NO_DOCUMENT);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(XMLP_ParseBuffer(nullptr, parser_), XMLP_E_NO_DOCUMENT);
    EXPECT_EQ(XMLP_ParseBuffer("<a/>", nullptr), XMLP_E_NO_DOCUMENT);
}

TEST_F(XmlpTest, HostileDocumentsReachNothing) {
    ScratchDir dir;
    writeFile(dir / "secret.txt", "local secret");
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    std::string laughs = "<!DOCTYPE collection [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k)
                s += "&l" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    laughs += "]>";
    const std::string body = "<collection><document idn=\"1\"><datafield tag=\"500\">"
                             "<subfield code=\"a\">a&e;b</subfield></datafield></document>"
                             "</collection>";
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"external entity naming a local file",
         "<!DOCTYPE collection [<!ENTITY e SYSTEM \"file://" + dir / "secret.txt" + "\">]>" + body},
        {"external entity by address",
         "<!DOCTYPE collection [<!ENTITY e SYSTEM \"" + url + "/e\">]>" + body},
        {"external DTD by address",
         "<!DOCTYPE collection SYSTEM \"" + url + "/x.dtd\" [<!ENTITY e \"\">]>" + body},
        {"parameter entity by address", "<!DOCTYPE collection [<!ENTITY % p SYSTEM \"" + url +
                                            "/p\"> %p; <!ENTITY e \"\">]>" + body},
        {"schema location",
         "<collection xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:schemaLocation=\"urn:x " +
             url +
             "/s.xsd\"><document idn=\"1\">"
             "<datafield tag=\"500\"><subfield code=\"a\">ab</subfield></datafield>"
             "</document></collection>"},
        {"billion laughs",
         laughs + "<collection><document idn=\"1\"><datafield tag=\"500\">"
                  "<subfield code=\"a\">a&l10;b</subfield></datafield></document></collection>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int rc = parse(c.text);
        EXPECT_FALSE(listener.asked());
        if (std::string(c.what) == "billion laughs") {
            EXPECT_EQ(rc, XMLP_E_NO_DOCUMENT); // refused whole: the entity loop is detected
            EXPECT_NE(printed_.find("entity"), std::string::npos) << printed_;
            continue;
        }
        ASSERT_EQ(rc, 0) << printed_;
        ASSERT_EQ(XMLP_GetFirstRecord(&rec_, nullptr), 0);
        std::string d = dump(&rec_);
        EXPECT_EQ(d.find("secret"), std::string::npos) << d;
        EXPECT_EQ(d, "500/=$aab\n");
    }
}

} // namespace
