// Stop-word lists: stop words, replacements, variants and keys cut to the file's key length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/stop_words.h"

namespace {

// Runs the stop-word lookup against a real file 95 in a pool made anew under /tmp for each test.
// STP_Load fills the list and STP_Check, reached mostly through the check helper, tells stop word,
// replacement or unlisted term by its return code. The pools are closed before their directory is
// removed.
constexpr int STOP = 95;

class StpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into this array, so it cannot be a pointer to a literal.
        char tmpl[] = "/tmp/kvstp-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("STP", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("STP", path.c_str(), 'U', ' '), 0);
        // Key 12: the variant and at most 10 bytes of the term.
        ASSERT_EQ(DBM_CreateFile("STP", STOP, 'D', 12, 8, 'F', 64, ' '), 0);
    }
    void TearDown() override {
        DBM_CloseAll();
        std::filesystem::remove_all(dir);
    }
    // The capacity is only what the lookup is told; it must not exceed the 64 bytes of the buffer.
    // The answer starts at length 0, so a lookup that writes nothing yields an empty replacement.
    int check(int variant, const std::string &term, std::string *replacement = nullptr,
              uint32_t capacity = 64) {
        char buffer[64];
        DataBuffer answer{capacity, 0, buffer};
        int rc = STP_Check("STP", STOP, variant, static_cast<uint32_t>(term.size()), term.data(),
                           &answer);
        if (replacement != nullptr) replacement->assign(buffer, answer.length);
        return rc;
    }
    std::string dir;
};

TEST_F(StpTest, StopWordsAndReplacements) {
    // A single blank as replacement counts as a stop word, just like length 0 below; the length
    // alone does not decide, since "&" also has length 1.
    ASSERT_EQ(STP_Load("STP", STOP, 1, "THE", 1, " "), 0);
    ASSERT_EQ(STP_Load("STP", STOP, 1, "AN", 0, nullptr), 0);
    ASSERT_EQ(STP_Load("STP", STOP, 1, "UND", 1, "&"), 0);
    ASSERT_EQ(STP_Load("STP", STOP, 1, "COLOUR", 5, "COLOR"), 0);
    ASSERT_EQ(STP_Load("STP", STOP, 2, "THE", 3, "DER"), 0);

    std::string r;
    EXPECT_EQ(check(1, "THE"), STP_STOP_WORD);
    EXPECT_EQ(check(1, "AN"), STP_STOP_WORD);
    EXPECT_EQ(check(1, "UND", &r), STP_REPLACED);
    EXPECT_EQ(r, "&");
    EXPECT_EQ(check(1, "COLOUR", &r), STP_REPLACED);
    EXPECT_EQ(r, "COLOR");
    EXPECT_EQ(check(1, "COLOUR", &r, 3), STP_REPLACED); // cut to the answer's capacity
    EXPECT_EQ(r, "COL");
    EXPECT_EQ(check(1, "CAT"), STP_NOT_LISTED);
    // The start of a listed term is no match.
    EXPECT_EQ(check(1, "TH"), STP_NOT_LISTED);
    // Each variant is a list of its own.
    EXPECT_EQ(check(2, "THE", &r), STP_REPLACED);
    EXPECT_EQ(r, "DER");
    EXPECT_EQ(check(3, "THE"), STP_NOT_LISTED);
}

TEST_F(StpTest, LongTermsAreCutToTheKeyAndErrorsComeThrough) {
    ASSERT_EQ(STP_Load("STP", STOP, 1, "ABCDEFGHIJ", 0, nullptr), 0);
    EXPECT_EQ(check(1, "ABCDEFGHIJ"), STP_STOP_WORD);
    EXPECT_EQ(check(1, "ABCDEFGHIJKLM"), STP_STOP_WORD); // same first ten bytes
    // Nine bytes stay under the key's ten, so nothing is cut and the term differs from the listed
    // one.
    EXPECT_EQ(check(1, "ABCDEFGHI"), STP_NOT_LISTED);
    char buffer[8];
    DataBuffer answer{sizeof buffer, 0, buffer};
    EXPECT_LT(STP_Check("NONE", STOP, 1, 3, "THE", &answer), 0);
    EXPECT_LT(STP_Check("STP", 77, 1, 3, "THE", &answer), 0);
    EXPECT_LT(STP_Load("STP", 77, 1, "THE", 0, nullptr), 0);
}

} // namespace
