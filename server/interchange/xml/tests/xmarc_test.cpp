// Writers of the XML record form: the element of each field kind, indicators, the CAT rule,
// escaping, the field callback and whole export files that xmllint reads.
#include "server/interchange/xml/xmarc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/xmlw.h"
#include "server/interchange/xml/tests/xml_support.h"
#include "server/records/rec.h"

using namespace xmltest;

namespace {

class XmarcTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(REC_Init(&rec_, 60000, REC_EXTERNAL), 0); }
    void TearDown() override { REC_Free(&rec_); }
    // A record with a field of every kind.
    void sample() {
        rec_.id = 42;
        addField(&rec_, "LDR", "", "00000nam a2200000 a 4500");
        addField(&rec_, "001", "", "ID<1>");
        addField(&rec_, "008", "1", "800101");
        addField(&rec_, "000", "", "zero");
        addField(&rec_, "010", "", "ten");
        addSub(&rec_, "245", "10", 'a', "Title <x> & \"y\"");
        addSub(&rec_, "245", "10", 'c', "first##second");
        addSub(&rec_, "245", "10", 'z', "not in the dictionary");
        addSub(&rec_, "500", "", 'a',
               "note\x01with\x1D"
               "controls");
        addSub(&rec_, "CAT", "", 'a', "catalogued");
        addField(&rec_, "999", "", "not in the dictionary");
    }
    std::string convert(int (*writer)(Record *, DataBuffer *, const char *, XmarcFieldCallback),
                        const char *base, XmarcFieldCallback callback = nullptr) {
        Buf out("left over");
        EXPECT_EQ(writer(&rec_, out.p(), base, callback), 0);
        return out.s();
    }

    SmallDictionary dict_;
    Record rec_{};
};

const std::string kAll = "<datafield tag=\"000\" ind1=\" \" ind2=\" \">zero</datafield>\n"
                         "<controlfield tag=\"001\">ID&lt;1&gt;</controlfield>\n"
                         "<controlfield tag=\"008\" ind1=\"1\" ind2=\" \">800101</controlfield>\n"
                         "<datafield tag=\"010\" ind1=\" \" ind2=\" \">ten</datafield>\n"
                         "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\">\n"
                         "<subfield code=\"a\">Title &lt;x&gt; &amp; &quot;y&quot;</subfield>\n"
                         "<subfield code=\"c\">first<LF />second</subfield>\n";
const std::string kZ = "<subfield code=\"z\">not in the dictionary</subfield>\n";
const std::string kNote = "</datafield>\n"
                          "<datafield tag=\"500\" ind1=\" \" ind2=\" \">\n"
                          "<subfield code=\"a\">note with controls</subfield>\n"
                          "</datafield>\n";
const std::string kCat = "<datafield tag=\"CAT\" ind1=\" \" ind2=\" \">\n"
                         "<subfield code=\"a\">catalogued</subfield>\n"
                         "</datafield>\n";
const std::string k999 = "<datafield tag=\"999\" ind1=\" \" ind2=\" \">not in the dictionary"
                         "</datafield>\n";
const std::string kLeader = "<leader>00000nam a2200000 a 4500</leader>\n</document>\n";

TEST_F(XmarcTest, EveryFieldKindHasItsElement) {
    sample();
    const std::string start = "<document idn=\"000000042\">\n";
    EXPECT_EQ(convert(XMARC_MakeFromRec, nullptr),
              start + kAll + kZ + kNote + k999 + kCat + kLeader);
    // The dictionary-driven form leaves out what the dictionary does not define.
    EXPECT_EQ(convert(XMARC_CnvFromRec, nullptr), start + kAll + kNote + kCat + kLeader);
}

TEST_F(XmarcTest, CataloguingHistoryOnlyForTheOwnPool) {
    sample();
    struct Case {
        const char *base;
        bool cat;
    };
    for (Case c : {Case{nullptr, true}, Case{"", true}, Case{"LIB", true}, Case{"OTHER", false}}) {
        SCOPED_TRACE(c.base ? c.base : "(none)");
        std::string start = c.base && c.base[0] ? "<document base=\"" + std::string(c.base) +
                                                      "\" idn=\"000000042\">\n"
                                                : "<document idn=\"000000042\">\n";
        EXPECT_EQ(convert(XMARC_CnvFromRec, c.base),
                  start + kAll + kNote + (c.cat ? kCat : "") + kLeader);
        // The generic form has no such rule.
        EXPECT_EQ(convert(XMARC_MakeFromRec, c.base),
                  start + kAll + kZ + kNote + k999 + kCat + kLeader);
    }
}

TEST_F(XmarcTest, IndicatorsOfControlAndDataFields) {
    struct Case {
        const char *tag;
        const char *indicators;
        std::string start;
    };
    const Case cases[] = {
        {"001", "", "<controlfield tag=\"001\">"},
        {"001", "1", "<controlfield tag=\"001\" ind1=\"1\" ind2=\" \">"},
        {"001", " 4", "<controlfield tag=\"001\" ind1=\" \" ind2=\"4\">"},
        {"010", "", "<datafield tag=\"010\" ind1=\" \" ind2=\" \">"},
        {"010", "1", "<datafield tag=\"010\" ind1=\"1\" ind2=\" \">"},
        {"010", " 4", "<datafield tag=\"010\" ind1=\" \" ind2=\"4\">"},
        {"010", "14", "<datafield tag=\"010\" ind1=\"1\" ind2=\"4\">"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + "/" + c.indicators);
        REC_Free(&rec_);
        ASSERT_EQ(REC_Init(&rec_, 1000, REC_EXTERNAL), 0);
        addField(&rec_, c.tag, c.indicators, "v");
        std::string out = convert(XMARC_MakeFromRec, nullptr);
        EXPECT_NE(out.find("\n" + c.start + "v</"), std::string::npos) << out;
    }
}

TEST_F(XmarcTest, RecordWithoutFieldsWritesNothing) {
    rec_.id = 7;
    EXPECT_EQ(convert(XMARC_CnvFromRec, "LIB"), "");
    EXPECT_EQ(convert(XMARC_MakeFromRec, "LIB"), "");
    // A field with subfields whose codes the dictionary does not define writes an empty field
    // element; a text field with no data writes nothing.
    addSub(&rec_, "500", "", 'q', "undefined code");
    addField(&rec_, "010", "", "");
    EXPECT_EQ(convert(XMARC_CnvFromRec, nullptr),
              "<document idn=\"000000007\">\n<datafield tag=\"500\" ind1=\" \" ind2=\" \">\n"
              "</datafield>\n</document>\n");
}

std::vector<std::string> gCalls;

int note(Record *, DataBuffer *buffer, FieldDesc *field) {
    std::string tag = field ? std::string(field->tag, 3) : "end";
    gCalls.push_back(tag);
    if (field == nullptr) XML_TaggedOut(buffer, "extra", "added at the end");
    return 0;
}

TEST_F(XmarcTest, CallbackAfterEachFieldAndAtTheEnd) {
    sample();
    gCalls.clear();
    std::string out = convert(XMARC_CnvFromRec, "OTHER", note);
    // Fields that the dictionary does not define are skipped without a call; CAT is called
    // although the rule drops it.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"000", "001", "008", "010", "245", "500", "CAT",
                                                "LDR", "end"}));
    EXPECT_NE(out.find("<extra>added at the end</extra>\n</document>\n"), std::string::npos);
    gCalls.clear();
    convert(XMARC_MakeFromRec, nullptr, note);
    EXPECT_EQ(gCalls.size(), 10u);
}

TEST_F(XmarcTest, ExportFileIsWellFormed) {
    ScratchDir dir;
    BioFile file;
    BIO_Init(&file);
    std::string path = dir / "export.xml";
    std::snprintf(file.name, sizeof file.name, "%s", path.c_str());
    ASSERT_EQ(XMARC_OpenFile(&file), 0);
    sample();
    Buf b;
    for (uint32_t id : {1u, 2u}) {
        rec_.id = id;
        ASSERT_EQ(XMARC_MakeFromRec(&rec_, b.p(), "LIB", nullptr), 0);
        EXPECT_EQ(XMARC_WriteRecord(&file, b.p()), 1);
    }
    EXPECT_EQ(XMARC_CloseFile(&file), 0);
    EXPECT_EQ(XMARC_WriteRecord(&file, b.p()), 1); // closed: skipped
    EXPECT_EQ(XMARC_CloseFile(&file), 0);
    std::string text = readFile(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<collection>\n"
                         "<document base=\"LIB\" idn=\"000000001\">\n",
                         0),
              0u);
    EXPECT_EQ(text.substr(text.size() - 26), "</document>\n</collection>\n");
    if (!have("xmllint")) GTEST_SKIP() << "xmllint not installed";
    Outcome lint = run("xmllint --noout " + path);
    EXPECT_EQ(lint.status, 0) << lint.out;

    std::snprintf(file.name, sizeof file.name, "%s", (dir / "missing/export.xml").c_str());
    EXPECT_EQ(XMARC_OpenFile(&file), XMARC_E_CREATE);
}

} // namespace
