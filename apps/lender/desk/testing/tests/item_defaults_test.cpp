// itemdef.dmp without Server: the seven kept values round trip and nothing else does, the
// password never reaches the file, the file's mode, and files of the wrong length.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/lender/desk/item_defaults.h"

namespace fs = std::filesystem;

namespace {

// Read as bytes, so that size() is the file's true length. The length checks below depend on it.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The array's size is deduced from the field, so a long text is cut to N - 1 characters and always
// ends in a zero byte.
template <size_t N>
void Set(char (&field)[N], const char *text) {
    std::snprintf(field, N, "%s", text);
}

// Only the folder is made; path names a file that does not exist until a test saves or creates it.
class ItemDefaults : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kv-lender-itemdef-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        path = root + "/itemdef.dmp";
    }
    void TearDown() override { fs::remove_all(root); }
    std::string root, path;
};

// Fourteen values are filled in and seven come back. The others are set to something as well, so
// that their blanks after loading prove they were left out.
TEST_F(ItemDefaults, KeepsTheSevenValuesOnlyAndNoPassword) {
    RequestC0402Record form;
    Set(form.Header().user_password, "s3cr3tPw");
    C0402Message &m = form.Msg();
    Set(m.sub_library, "MAIN");
    Set(m.fa87, "BOOK");
    Set(m.item_status, "01");
    Set(m.collection, "GEN");
    Set(m.location, "Shelf 12");
    Set(m.f125, "Vol. 1");
    Set(m.proc_status, "NW");
    Set(m.barcode, "B-777");
    Set(m.f100_t, "1");
    Set(m.f107_t, "2");
    Set(m.location_2, "Store");
    Set(m.fa98_b, "opac note");
    Set(m.fa98_a, "internal note");
    Set(m.fa94, "circulation note");

    ASSERT_EQ(SaveItemDefaults(path, form), ItemDefaultsWrite::Written);
    const std::string file = ReadAll(path);
    EXPECT_EQ(file.size(), 20047u);
    EXPECT_EQ(file.find("s3cr3tPw"), std::string::npos);
    EXPECT_NE(file.find("**********"), std::string::npos);
    // The asterisks may only reach the file. If they stayed in the caller's record, its next
    // request would go out with them as the password.
    EXPECT_STREQ(form.Header().user_password, "s3cr3tPw") << "the form keeps its login";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    RequestC0402Record next;
    // Set before loading, to show that the load leaves the other fields alone instead of blanking
    // them.
    Set(next.Msg().barcode, "NEW-1");
    ASSERT_TRUE(LoadItemDefaults(path, next));
    const C0402Message &n = next.Msg();
    EXPECT_STREQ(n.sub_library, "MAIN");
    EXPECT_STREQ(n.fa87, "BOOK");
    EXPECT_STREQ(n.item_status, "01");
    EXPECT_STREQ(n.collection, "GEN");
    EXPECT_STREQ(n.location, "Shelf 12");
    EXPECT_STREQ(n.f125, "Vol. 1");
    EXPECT_STREQ(n.proc_status, "NW");
    // Neither barcode, notes, location types nor the second location come from the file.
    EXPECT_STREQ(n.barcode, "NEW-1");
    EXPECT_STREQ(n.f100_t, "");
    EXPECT_STREQ(n.f107_t, "");
    EXPECT_STREQ(n.location_2, "");
    EXPECT_STREQ(n.fa98_b, "");
    EXPECT_STREQ(n.fa98_a, "");
    EXPECT_STREQ(n.fa94, "");
}

TEST_F(ItemDefaults, AnOlderFileWithWiderRightsIsNarrowed) {
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), 0644);
    RequestC0402Record form;
    ASSERT_EQ(SaveItemDefaults(path, form), ItemDefaultsWrite::Written);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadAll(path).size(), 20047u);
}

TEST_F(ItemDefaults, FilesOfTheWrongLengthGiveNoDefaults) {
    RequestC0402Record form;
    Set(form.Msg().sub_library, "MAIN");
    ASSERT_EQ(SaveItemDefaults(path, form), ItemDefaultsWrite::Written);
    const std::string whole = ReadAll(path);
    struct Case {
        const char *name;
        std::string content;
        // Whether the file is still there after the refused load. One that is too short, such as 0
        // or 20046 bytes, is deleted; one of 20048 bytes is refused but stays.
        bool kept;
    } cases[] = {
        {"empty", "", false},
        {"one short", whole.substr(0, whole.size() - 1), false},
        {"one long", whole + " ", true},
    };
    for (const Case &c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        RequestC0402Record next;
        EXPECT_FALSE(LoadItemDefaults(path, next)) << c.name;
        // A refusal must leave the record untouched, even for the long file, whose front part is a
        // complete set of defaults with MAIN in it.
        EXPECT_STREQ(next.Msg().sub_library, "") << c.name;
        EXPECT_EQ(fs::exists(path), c.kept) << c.name;
    }
    RequestC0402Record none;
    EXPECT_FALSE(LoadItemDefaults(root + "/missing.dmp", none));
}

TEST_F(ItemDefaults, AFolderInTheWayCannotBeOpened) {
    // A folder can't be opened for writing by any user, root included, so the result does not
    // depend on who runs the test.
    fs::create_directories(path);
    RequestC0402Record form;
    EXPECT_EQ(SaveItemDefaults(path, form), ItemDefaultsWrite::CanNotOpen);
}

}  // namespace
