// The library connection, holdings and shelf-list request classes against the real Server on
// the demo runtime: the start of work in the catalogue library with its version texts, styles,
// index codes and relation; a title's holdings and administrative lines and the
// administrative record's number; the shelf list started and continued without repeating a
// line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "client/requests/search_requests.h"
#include "client/shared/library_requests.h"
#include "client/shared/testing/tests/server_support.h"

namespace {

SharedServer server;

class LibraryServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        // 205 items of the first title with the shelf marks SH001 to SH205: a shelf list of
        // more than its 200 lines a page.
        ASSERT_TRUE(server.Start("kv_client_library_", 2, false, [](DemoRuntime &runtime) {
            std::ofstream items(runtime.dir() + "/records/items.txt", std::ios::app);
            for (int i = 1; i <= 205; ++i) {
                char mark[8], barcode[16];
                std::snprintf(mark, sizeof mark, "SH%03d", i);
                std::snprintf(barcode, sizeof barcode, "SHELF%05d", i);
                items << "\nBIB 000000001\nSUB ZB\n100    $a " << mark << "\n120 " << barcode
                      << "\nA95 01\n";
            }
        }));
    }
    static void TearDownTestSuite() { server.Stop(); }
};

TEST_F(LibraryServer, StartOfWorkInTheCatalogue) {
    RequestC0101 &start = *RequestC0101::Instance();
    RequestResult out;
    start.Send(out, "L-BIB", "BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(start.ServerVersion(), "  5.00");
    EXPECT_EQ(start.ServerBuild(), " 3");
    EXPECT_STRNE(out.error_text, "");   // the build date
    EXPECT_STRNE(out.message_text, ""); // the server's system
    ASSERT_EQ(start.RelationCount(), 1);
    EXPECT_EQ(start.Relation(0), "L-BIB");
    for (int i = 0; i < start.FindCodeCount(); ++i)
        EXPECT_FALSE(start.FindCode(i).code.empty()) << i;
    start.GetRelations(out, "L-BIB", "BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(start.RelationCount(), 1);
}

TEST_F(LibraryServer, HoldingsAdministrativeLinesAndRecord) {
    RequestC0102 &lines = *RequestC0102::Instance();
    RequestResult out;
    lines.ListHol(out, "L-BIB", 3, "L-BIB", false, "", 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GE(lines.LineCount(), 2);
    EXPECT_NE(std::string(lines.Line(1)).find("ZB"), std::string::npos) << lines.Line(1);

    lines.ListAdm(out, "L-BIB", 3, "L-BIB", false, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lines.LineCount(), 2);
    int32_t number = -1;
    EXPECT_EQ(GetAdmRecordNumber("L-BIB", 3, "L-BIB", &number), 1);
    EXPECT_EQ(number, 3); // Server answers the title's own number
}

TEST_F(LibraryServer, ShelfListStartedAndContinued) {
    RequestC0142 &shelf = *RequestC0142::Instance();
    RequestResult out;
    shelf.Send(out, "L-BIB", "SH", 0, 0, 'S', ' ');
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(shelf.LineCount(), 201) << "the caption and 200 lines";
    EXPECT_TRUE(shelf.HaveMore());
    std::set<std::string> seen;
    for (int32_t i = 1; i < shelf.LineCount(); ++i)
        EXPECT_TRUE(seen.insert(shelf.Line(i)).second) << shelf.Line(i);
    // Continued from the last shelf mark of the page: the rest, none of the page repeated.
    shelf.Send(out, "L-BIB", "SH201", 0, 0, 'C', ' ');
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(shelf.LineCount(), 6); // the caption, SH201 to SH205
    EXPECT_FALSE(shelf.HaveMore());
    for (int32_t i = 1; i < shelf.LineCount(); ++i)
        EXPECT_TRUE(seen.insert(shelf.Line(i)).second) << shelf.Line(i);
}

TEST_F(LibraryServer, BriefCataloguingFormGetAndWrite) {
    RequestC0161 &form = *RequestC0161::Instance();
    RequestResult out;
    form.Get(out, "L-BIB", "BRIEF", "FORM");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0161Message &m = form.Form();
    ASSERT_EQ(m.no_entries, 5);
    EXPECT_STREQ(m.tag[0], "100");
    EXPECT_STREQ(m.label[1], "Title");
    EXPECT_STREQ(m.optional[1], "N"); // the title is required
    std::snprintf(m.value[0], sizeof m.value[0], "%s", "Wombatson, Ida");
    std::snprintf(m.value[1], sizeof m.value[1], "%s", "Wombat burrows");
    form.Write(out, "L-BIB", "BRIEF");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GT(form.RecordNumber(), 0);
    EXPECT_EQ(form.SecondNumber(), form.RecordNumber());
    ASSERT_GT(form.LineCount(), 0);
    std::string lines;
    for (int32_t i = 0; i < form.LineCount(); ++i)
        lines += form.Line(i);
    EXPECT_NE(lines.find("Wombat burrows"), std::string::npos) << lines;
    // A search finds the stored record.
    RequestC1011 &find = *RequestC1011::Instance();
    find.FindCcl(out, "L-BIB", "L-BIB", "WTI=WOMBAT", "", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.SetInfo().no_results, 1);
    // A required value left empty: the form's refusal, nothing stored.
    form.Get(out, "L-BIB", "BRIEF", "FORM");
    std::snprintf(form.Form().value[0], sizeof form.Form().value[0], "%s", "Nobodyknows");
    form.Write(out, "L-BIB", "BRIEF");
    EXPECT_EQ(out.error_code, 20);
    EXPECT_EQ(out.error_control_id, 2);
}

} // namespace
