// The interchange and web services as an installation without them answers.
#include "server/records/outside_services.h"
#include "server/records/hooks.h"

#include "server/dictionary/gen_ad.h"

#include <gtest/gtest.h>

#include <string>

#include "server/foundation/mem.h"
#include "server/records/hooks.h"

namespace {

// The output area is filled with old text before each call, so a length of 0 afterwards shows that
// the call emptied it and did not leave a former result to be taken for its own.
TEST(ServicesNotInstalled, AnswerWithoutFakingSuccess) {
    EXPECT_EQ(REC_HOOKS.publishing_trigger(nullptr, nullptr, nullptr), 0);

    DataBuffer xml{}, out{};
    MEM_DataInit(&out, 16);
    MEM_DataMove(&out, 3, "old");
    EXPECT_EQ(XML_Transform(&xml, "weblist.xsl", &out), IFS_E_NO_TRANSFORMER);
    EXPECT_EQ(out.length, 0u);
    MEM_DataMove(&out, 3, "old");
    // A missing cover is not an error: the lookup returns 0 with an empty result, whereas the
    // transformation reports a code of its own.
    EXPECT_EQ(REC_HOOKS.cover_lookup("9780140434262", &out), 0);
    EXPECT_EQ(out.length, 0u);
    MEM_DataFree(&out);

    char url[IFS_URL_SIZE];
    REC_HOOKS.object_url("files/a&b.pdf", url);
    EXPECT_STREQ(url, "files/a&b.pdf");
    // The path is cut to IFS_URL_SIZE - 1 characters, which leaves the last byte of the area for
    // the terminating zero.
    const std::string longPath(3000, 'p');
    REC_HOOKS.object_url(longPath.c_str(), url);
    EXPECT_EQ(std::string(url), longPath.substr(0, IFS_URL_SIZE - 1)); // held within the area
    EXPECT_EQ(REC_HOOKS.object_perm(42), 0);
}

} // namespace

// The second column has an empty label and must not produce an element. The columns are linked by
// hand and live on the stack, so nothing but the output buffer is freed.
TEST(InterchangeSeams, HeaderElementNamesTheLabelledColumns) {
    char author[] = "AUTHOR", empty[] = "";
    ApplDictColumn second{};
    second.head = empty;
    ApplDictColumn first{};
    first.head = author;
    first.next = &second;
    ApplDictFormat format{};
    DataBuffer xml{};
    MEM_DataInit(&xml, 64);
    EXPECT_EQ(XML_HeaderOut(&xml, &format), 0);
    EXPECT_EQ(xml.length, 0u) << "a format without columns writes nothing";
    format.columns = &first;
    EXPECT_EQ(XML_HeaderOut(&xml, &format), 0);
    // Without a loaded text table the label's text is the key itself.
    EXPECT_EQ(std::string(xml.data, xml.length), "<HEADER><COLUMN>AUTHOR</COLUMN>\n</HEADER>\n");
    MEM_DataFree(&xml);
}
