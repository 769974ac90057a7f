// An item record converted from MAB2 by an import table whose routines write "?VID=" link
// placeholders, prepared and stored by the record layer on a test pool: the placeholder
// becomes the link to the title that carries the identifier.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "server/dictionary/usr.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/tests/ret_pool.h"

using retpool::Library;
using V = std::vector<std::pair<const char *, std::string>>;

namespace {

class PlaceholderLinks : public ::testing::Test {
protected:
    static Library lib;
    static void SetUpTestSuite() {
        ASSERT_EQ(lib.open("CV", KV_SOURCE_DIR), "");
        USR_SetSystemUser();
        // The titles carry their identifiers as union identifiers (index VID) and title words.
        ASSERT_EQ(lib.store(1, 11, V{{"245$a", "118540238"}, {"035$a", "118540238"}}, true), "");
        ASSERT_EQ(lib.store(1, 12, V{{"245$a", "4711"}, {"035$a", "4711"}}, true), "");
        for (int i = 13; i <= 20; ++i) {
            int32_t id = 0;
            DBM_NewId(lib.pool->name, 1, &id); // keep new ids above the stored ones
        }
        // The item's title link takes its reference from NOT; a query reference "?VID=x"
        // searches the titles' index VID for x.
        DataDictLink *itemLink = GEN_DDLink(lib.file(3)->links, 1);
        GEN_GetFdg(lib.file(3), "NOT", &itemLink->link_tags->source, nullptr);
        GEN_GetFdg(lib.file(1), "245$a", &itemLink->ref_tag, nullptr);
    }
    static void TearDownTestSuite() {
        CNV_TabClear();
        COMM.current_file = nullptr;
        COMM.current_user = nullptr;
        lib.close();
    }
    void SetUp() override { COMM.current_file = lib.appl("ITM"); }

    static std::string get(Record *r, const char *ref) {
        char out[200];
        return RCS_Get(r, ref, out, 199) == 0 ? out : "(none)";
    }
    std::string table(const std::string &text) {
        std::string path = lib.dir + "/items.tab";
        FILE *f = std::fopen(path.c_str(), "w");
        EXPECT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        CNV_TabClear();
        return path;
    }
};
Library PlaceholderLinks::lib;

TEST_F(PlaceholderLinks, PlaceholdersBecomeLinksWhenStored) {
    std::string path = table("001\tBAR\tcnv_mabItmVID_nuv\n035\tNOT\tcnv_cutVID_nuv\t+8\n");
    struct Row {
        std::vector<std::string> mab;
        std::string barcode, link;
    };
    const std::vector<Row> rows = {
        {{"001 30000001", "035 (DE-588)118540238", "035 (DE-588)118540238"}, "L30000001",
         retpool::id9(11)},
        {{"LDR 00000nM2.01200024      e", "001 30000002", "035 (DE-588)4711"}, "M30000002",
         retpool::id9(12)},
    };
    for (const Row &row : rows) {
        Record source{}, item{};
        cnvtest::build(&source, row.mab);
        ASSERT_EQ(REC_Init(&item, 4000, REC_EXTERNAL), 0);
        ASSERT_EQ(CNV_ARecord(&item, &source, path.c_str()), 0);
        // One placeholder, however often the identifier came.
        EXPECT_EQ(cnvtest::dump(&item).find("NOT=?VID=") != std::string::npos, true)
            << cnvtest::dump(&item);
        FieldDesc second;
        FLD_Init(&second);
        std::memcpy(second.tag, "NOT", 4);
        second.occurrence = 2;
        EXPECT_NE(REC_GetField(&item, &second, nullptr), 0) << cnvtest::dump(&item);

        item.id = 0;
        ASSERT_EQ(REC_Prepare(lib.pool, lib.file(3), &item, 'N'), 0) << cnvtest::dump(&item);
        ASSERT_EQ(REC_Insert(lib.pool, lib.file(3), &item), 0);
        ASSERT_GT(item.id, 0u);
        Record stored{};
        ASSERT_EQ(REC_Read(lib.pool, lib.file(3), item.id, &stored, REC_MaxRecLen(), REC_EXTERNAL),
                  0);
        std::string barcode = get(&stored, "BAR"); // a field of 20 characters
        EXPECT_EQ(barcode.substr(0, barcode.find_last_not_of(' ') + 1), row.barcode);
        EXPECT_EQ(get(&stored, "BIB"), row.link);
        EXPECT_EQ(get(&stored, "NOT"), "(none)");
        REC_Free(&stored);
        REC_Free(&item);
        REC_Free(&source);
    }
}

} // namespace
