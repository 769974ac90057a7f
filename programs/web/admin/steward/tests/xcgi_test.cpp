// The record editor's form pairs as a MARCXML record: the edge cases as one table, each record
// well-formed (xmllint) and equal to the record expected, with the count of marked fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "programs/web/admin/steward/xcgi.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/www.h"

namespace {

const std::string HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<collection>\n";
const std::string TAIL = "</document>\n</collection>\n";

std::string record(const std::string &form, int *count) {
    char *input = static_cast<char *>(MEM_Alloc(form.size() + 1));
    std::memcpy(input, form.c_str(), form.size() + 1);
    WWW_PutBuff(input);
    DataBuffer out{};
    MEM_DataInit(&out, 0);
    *count = XCGI_MakeRecord(&out);
    std::string r(out.data != nullptr ? out.data : "", out.length);
    MEM_DataFree(&out);
    return r;
}

TEST(RecordFromForm, EdgeCases) {
    const std::string doc = "<document base=\"L-BIB\" idn=\"12\">\n";
    struct Case {
        const char *what;
        std::string form;
        std::string body; // between the document's start tag and its end tag
        int count;
        std::string start = "<document base=\"L-BIB\" idn=\"12\">\n";
    } cases[] = {
        {"a data field with two subfields", "idn=12&base=L-BIB&i1=1&i2=0&MAIN=245&SUB_0001a=Title&SUB_0002b=rest",
         "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\">\n<subfield code=\"a\">Title</subfield>\n"
         "<subfield code=\"b\">rest</subfield>\n</datafield>\n",
         0},
        {"a subfield marked for deletion", "idn=12&base=L-BIB&i1=1&i2=0&MAIN=245&SUB_0001a=Title&DELSUB_1=x&SUB_0002b=rest",
         "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\">\n<subfield code=\"b\">rest</subfield>\n</datafield>\n", 1},
        {"a subfield with one to insert after it", "idn=12&base=L-BIB&i1=1&i2=0&MAIN=245&SUB_0001a=Title&INSSUB_1=x",
         "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\">\n<subfield code=\"a\">Title</subfield>\n<newsub />\n</datafield>\n", 1},
        {"a control field", "idn=12&base=L-BIB&TAG_001=123", "<controlfield tag=\"001\">123</controlfield>\n", 0},
        {"a control field to delete", "idn=12&base=L-BIB&TAG_001=123&DELTAG_1=x", "", 1},
        {"a field with one to insert after it", "idn=12&base=L-BIB&TAG_001=123&INSTAG_1=x&LDR=00000nam",
         "<controlfield tag=\"001\">123</controlfield>\n<newmain /><leader>00000nam</leader>\n", 1},
        {"a new field without tag", "idn=12&base=L-BIB&NEWMAIN=&i1=&i2=&NEWSUB=a&NEWVAL=text", "", 0},
        {"a new field", "idn=12&base=L-BIB&NEWMAIN=500&i1=&i2=&NEWSUB=a&NEWVAL=text",
         "<datafield tag=\"500\" ind1=\" \" ind2=\" \">\n<subfield code=\"a\">text</subfield>\n</datafield>\n", 0},
        {"a new subfield of a field", "idn=12&base=L-BIB&i1=1&i2=0&MAIN=245&SUB_0001a=T&NEWSUB=c&NEWVAL=by",
         "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\">\n<subfield code=\"a\">T</subfield>\n"
         "<subfield code=\"c\">by</subfield>\n</datafield>\n",
         0},
        {"a blank and a missing indicator", "idn=12&base=L-BIB&i1=+&MAIN=650&SUB_0001a=x",
         "<datafield tag=\"650\" ind1=\" \" ind2=\" \">\n<subfield code=\"a\">x</subfield>\n</datafield>\n", 0},
        {"markup in a text", "idn=12&base=L-BIB&i1=1&i2=0&MAIN=245&SUB_0001a=a%3Cb%26c",
         "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\">\n<subfield code=\"a\">a&lt;b&amp;c</subfield>\n</datafield>\n", 0},
        {"no field pairs", "idn=12&base=L-BIB&CMD=XPUTREC", "", 0},
        {"no base", "idn=12&TAG_001=1", "<controlfield tag=\"001\">1</controlfield>\n", 0, "<document base=\"\">\n"},
        {"no idn", "base=L-BIB", "", 0, "<document base=\"L-BIB\" idn=\"\">\n"},
    };
    for (const Case &c : cases) {
        int count = -1;
        std::string r = record(c.form, &count);
        EXPECT_TRUE(webharness::wellFormed(r)) << c.what << "\n" << r;
        EXPECT_EQ(r, HEAD + c.start + c.body + TAIL) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
    WWW_ClearPairs(nullptr);
}

} // namespace
