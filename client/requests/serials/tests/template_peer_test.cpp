// The pattern templates against a loopback peer playing recorded replies, since Server serves
// no such code: the template list, one template's lines (their name and kind on the wire), and
// the 99 of a server without the code, which keeps the rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/requests/serials/pattern_requests.h"
#include "client/requests/tests/request_support.h"
#include "server/foundation/mem.h"

namespace {

// Builds one recorded C0344 reply: the record is initialised, its header filled with the code and
// error, the rows packed through Entry and joined, and the whole written out by IFC_PutC0344. With
// no rows the line area gets zero bytes, as in the 99 reply.
std::string TemplateReply(const std::vector<std::string> &rows, int error) {
    C0344Message m{};
    IFC_IniC0344(&m);
    ServerHeader(m.header, "C0344", error);
    std::string lines;
    for (const std::string &r : rows)
        lines += Entry(r);
    // Counts rows, not the bytes moved below: the three rows of the first reply give 3 whatever
    // their text.
    m.no_lines = static_cast<int32_t>(rows.size());
    MEM_DataMoveX(&m.list_lines, static_cast<uint32_t>(lines.size()), 64, lines.data());
    return Written(m, IFC_PutC0344);
}

TEST(TemplatePeer, TemplatesTheirLinesAndTheUnservedCode) {
    // The replies stand in the order of the three calls below, so a call added or moved needs its
    // reply at the same place. The first string of each list is the heading, which is why row 1 is
    // "Monthly".
    ReplayedSession session({TemplateReply({"Templates", "Monthly", "Quarterly"}, 0),
                             TemplateReply({"Captions", "v.", "no.", "(year)"}, 0),
                             TemplateReply({}, 99)});
    ASSERT_TRUE(session.Ready());
    RequestResult out;
    RequestC0344 &templates = *RequestC0344::Instance();
    templates.List(out, "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(templates.RowCount(), 3);
    EXPECT_STREQ(templates.Row(1), "Monthly");

    templates.FileList(out, "L-BIB", "CAPT", "Monthly");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(templates.RowCount(), 4);
    EXPECT_STREQ(templates.Row(3), "(year)");

    templates.List(out, "L-BIB");
    EXPECT_EQ(out.error_code, 99);
    ASSERT_EQ(templates.RowCount(), 4) << "the rows of before";
    EXPECT_STREQ(templates.Row(1), "v.");
    session.Close();
    RequestRegistry::DeleteAll();

    const std::vector<std::string> &sent = session.Requests();
    ASSERT_EQ(sent.size(), 3u);
    // The full record length is checked before fixed offsets are cut from it, as substr throws
    // when it starts past the end.
    for (const std::string &s : sent)
        ASSERT_EQ(s.size(), static_cast<size_t>(kRecordSizeC0344));
    EXPECT_EQ(sent[0].substr(10, 10), Pad("LIST", 10));
    EXPECT_EQ(sent[1].substr(10, 10), Pad("FILE-LIST", 10));
    EXPECT_EQ(sent[1].substr(2255, 200), Pad("Monthly", 200));
    EXPECT_EQ(sent[1].substr(2458, 5), Pad("CAPT", 5));
    // The call before sent "Monthly" in these 200 characters, so blanks here show that nothing of
    // it was carried over.
    EXPECT_EQ(sent[2].substr(2255, 200), Pad("", 200)) << "LIST starts from a blank record";
}

} // namespace
