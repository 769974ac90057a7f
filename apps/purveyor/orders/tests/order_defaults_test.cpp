// The order form's estimated price and its defaults file, without a window or a server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/purveyor/orders/order_defaults.h"

namespace fs = std::filesystem;

namespace {

TEST(EstimatedOrderPrice, TheTermsSignChoosesDiscountOrSurcharge) {
    const struct {
        char sign;
        double want;
    } cases[] = {{'-', 180.00}, {'+', 220.00}, {' ', 200.00}, {'\0', 200.00}, {'x', 200.00}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sign);
        EXPECT_DOUBLE_EQ(EstimatedOrderPrice(200.00, 10, c.sign), c.want);
    }
}

class OrderDefaultsFile : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kv-orderdef-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        path = (dir / "orderdef.dmp").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Every field of the record set, the ones a new order takes and the ones it never takes.
    static void FillAll(RequestC0503Record &r) {
        r.Reset();
        C0503Message &m = r.Msg();
        std::snprintf(m.header.user_password, sizeof m.header.user_password, "%s", "SECRETPW");
        std::snprintf(m.title, sizeof m.title, "%s", "A title");
        std::snprintf(m.bud_a, sizeof m.bud_a, "%s", "BOOKS-2026");
        std::snprintf(m.f100, sizeof m.f100, "%s", "S");
        std::snprintf(m.f102_1, sizeof m.f102_1, "%s", "LQ-9999");
        std::snprintf(m.f102_2, sizeof m.f102_2, "%s", "SECOND");
        std::snprintf(m.f102_3, sizeof m.f102_3, "%s", "THIRD");
        std::snprintf(m.f106, sizeof m.f106, "%s", "GROUP");
        std::snprintf(m.f103, sizeof m.f103, "%s", "SV");
        std::snprintf(m.sub_library, sizeof m.sub_library, "%s", "ZB");
        std::snprintf(m.extra_63, sizeof m.extra_63, "%s", "UNIT1");
        std::snprintf(m.f111, sizeof m.f111, "%s", "BP");
        std::snprintf(m.f110, sizeof m.f110, "%s", "BK");
        std::snprintf(m.f118, sizeof m.f118, "%s", "V-ALPHA");
        std::snprintf(m.f125, sizeof m.f125, "%s", "Vendor note");
        std::snprintf(m.f124, sizeof m.f124, "%s", "REF-1");
        std::snprintf(m.f114, sizeof m.f114, "%s", "Library note");
        std::snprintf(m.f126, sizeof m.f126, "%s", "Y");
        std::snprintf(m.app_link, sizeof m.app_link, "%s", "APPROVER");
        std::snprintf(m.ben_link, sizeof m.ben_link, "%s", "TARGET");
        std::snprintf(m.f112, sizeof m.f112, "%s", "Target name");
        std::snprintf(m.f113, sizeof m.f113, "%s", "R");
        std::snprintf(m.f128, sizeof m.f128, "%s", "Y");
        std::snprintf(m.cur_a, sizeof m.cur_a, "%s", "GBP");
        m.f129 = 7;
        m.f147 = 30;
        m.f132 = 123.45;
    }

    fs::path dir;
    std::string path;
};

TEST_F(OrderDefaultsFile, ASavedRecordIsOwnerOnlyWithAsterisksForThePassword) {
    RequestC0503Record record;
    FillAll(record);
    ASSERT_EQ(WriteOrderDefaults(path, record), OrderDefaultsWrite::kWritten);
    EXPECT_EQ(fs::file_size(path), uintmax_t(kRecordSizeC0503));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("**********"), std::string::npos);
    EXPECT_EQ(bytes.find("SECRETPW"), std::string::npos);
    EXPECT_NE(bytes.find("LQ-9999"), std::string::npos) << "the file holds the whole record";
    // No temporary file is left beside it.
    int files = 0;
    for (const auto &e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(OrderDefaultsFile, AWholeFileGivesTheNineteenFieldsAndNeverTheOrderNumber) {
    RequestC0503Record saved;
    FillAll(saved);
    ASSERT_EQ(WriteOrderDefaults(path, saved), OrderDefaultsWrite::kWritten);
    RequestC0503Record order;
    order.Reset();
    std::snprintf(order.Msg().f102_1, sizeof order.Msg().f102_1, "%s", "LQ-0001");
    std::snprintf(order.Msg().header.user_password, sizeof order.Msg().header.user_password, "%s", "LOGINPW");
    ASSERT_EQ(TakeOrderDefaults(path, order), OrderDefaultsRead::kTaken);
    const C0503Message &m = order.Msg();
    const struct {
        const char *name, *got, *want;
    } texts[] = {{"second number", m.f102_2, "SECOND"},   {"third number", m.f102_3, "THIRD"},
                 {"group", m.f106, "GROUP"},              {"sub-library", m.sub_library, "ZB"},
                 {"order unit", m.extra_63, "UNIT1"},     {"method", m.f111, "BP"},
                 {"material", m.f110, "BK"},              {"vendor", m.f118, "V-ALPHA"},
                 {"vendor note", m.f125, "Vendor note"},  {"reference", m.f124, "REF-1"},
                 {"library note", m.f114, "Library note"}, {"rush", m.f126, "Y"},
                 {"approver", m.app_link, "APPROVER"},    {"target", m.ben_link, "TARGET"},
                 {"target text", m.f112, "Target name"},  {"target flag", m.f113, "R"},
                 {"auto claim", m.f128, "Y"},
                 // Never taken over:
                 {"order number", m.f102_1, "LQ-0001"},   {"title", m.title, ""},
                 {"budget", m.bud_a, ""},                 {"type", m.f100, ""},
                 {"status", m.f103, ""},                  {"currency", m.cur_a, ""},
                 {"password", m.header.user_password, "LOGINPW"}};
    for (const auto &t : texts) EXPECT_STREQ(t.got, t.want) << t.name;
    EXPECT_EQ(m.f129, 7);
    EXPECT_EQ(m.f147, 30);
    EXPECT_EQ(m.f132, 0.0) << "the listed price is not a default";
}

TEST_F(OrderDefaultsFile, AShortFileIsDeletedAndGivesNothing) {
    RequestC0503Record saved;
    FillAll(saved);
    ASSERT_EQ(WriteOrderDefaults(path, saved), OrderDefaultsWrite::kWritten);
    fs::resize_file(path, uintmax_t(kRecordSizeC0503 - 1));
    RequestC0503Record order;
    order.Reset();
    EXPECT_EQ(TakeOrderDefaults(path, order), OrderDefaultsRead::kShortDeleted);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_STREQ(order.Msg().f118, "");
    EXPECT_EQ(TakeOrderDefaults(path, order), OrderDefaultsRead::kNone);
}

TEST_F(OrderDefaultsFile, AFolderThatCannotHoldTheFileIsNotOpenedAndTheOldFileStays) {
    RequestC0503Record record;
    FillAll(record);
    // A regular file where the folder should be: no file can be made in it (also as root).
    std::ofstream(dir / "tab") << "x";
    EXPECT_EQ(WriteOrderDefaults((dir / "tab" / "orderdef.dmp").string(), record), OrderDefaultsWrite::kCannotOpen);
    // A failed rename leaves the old file whole.
    ASSERT_EQ(WriteOrderDefaults(path, record), OrderDefaultsWrite::kWritten);
    fs::create_directories(dir / "occupied" / "orderdef.dmp" / "inside");
    EXPECT_EQ(WriteOrderDefaults((dir / "occupied" / "orderdef.dmp").string(), record),
              OrderDefaultsWrite::kCannotWrite);
    EXPECT_EQ(fs::file_size(path), uintmax_t(kRecordSizeC0503));
}

}  // namespace
