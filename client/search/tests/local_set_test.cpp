// LocalSet files of my records: written as well-formed UTF-8 XML with escaped texts (xmllint
// is the oracle), read back by element names with the smaller of the two counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/search/brief_view.h"

namespace fs = std::filesystem;

namespace {

class LocalSetFile : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_localset_XXXXXX";
        root = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(root); }
    std::string Write(const std::string &name, const std::string &text) {
        std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string root;
};

TEST_F(LocalSetFile, ARoundTripKeepsMarkupAndNonAsciiTextsAndXmllintAcceptsTheFile) {
    MyRecordsList list;
    list.library = "L-BIB";
    list.base = "L-BIB";
    list.note = "Tom & Jerry <draft> \xC3\xA6\xC3\xB8\xC3\xA5 \xE2\x82\xAC";
    list.numbers = {123, 7, 999999999};
    list.modified = true;
    std::string path = root + "/mine.xml";
    ASSERT_TRUE(WriteLocalSetFile(path, list));

    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"", 0), 0u) << text;
    EXPECT_NE(text.find("<document>123</document>"), std::string::npos);  // no leading zeros
    EXPECT_NE(text.find("&amp;"), std::string::npos);
    EXPECT_NE(text.find("&lt;draft"), std::string::npos);
    EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);

    MyRecordsList back;
    ASSERT_TRUE(ReadLocalSetFile(path, &back));
    EXPECT_EQ(back.library, "L-BIB");
    EXPECT_EQ(back.base, "L-BIB");
    EXPECT_EQ(back.note, list.note);
    EXPECT_EQ(back.numbers, list.numbers);
    EXPECT_FALSE(back.modified);
}

TEST_F(LocalSetFile, TheCountIsTheSmallerOfTheStatedAndTheNumbersRead) {
    auto file = [](int stated, int documents, const char *library) {
        std::string s = "<?xml version=\"1.0\"?>\n<LocalSet>\n";
        if (library) s += std::string("<library>") + library + "</library>\n<base>L-BIB</base>\n";
        s += "<note>n</note>\n<other>ignored</other>\n<number-of-documents>" + std::to_string(stated) +
             "</number-of-documents>\n";
        for (int i = 1; i <= documents; ++i) s += "<document>" + std::to_string(100 + i) + "</document>\n";
        return s + "</LocalSet>\n";
    };
    struct Case { int stated, documents; size_t count; };
    for (const Case &c : {Case{3, 5, 3}, Case{5, 3, 3}, Case{0, 2, 0}, Case{9000, 4, 4}}) {
        SCOPED_TRACE(std::to_string(c.stated) + " stated, " + std::to_string(c.documents) + " read");
        MyRecordsList list;
        ASSERT_TRUE(ReadLocalSetFile(Write("c.xml", file(c.stated, c.documents, "L-BIB")), &list));
        ASSERT_EQ(list.numbers.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(list.numbers[i], int32_t(101 + i));
    }
    // A file of an older client: no encoding declaration, another root name; still read.
    MyRecordsList old;
    ASSERT_TRUE(ReadLocalSetFile(
        Write("old.xml", "<?xml version=\"1.0\"?>\n<Set><library>L-BIB</library><base>L-BIB</base>"
                         "<number-of-documents>1</number-of-documents><document>42</document></Set>\n"),
        &old));
    EXPECT_EQ(old.numbers, std::vector<int32_t>{42});
    // Without library: read, and the caller refuses it (WrongMyRecordsFileFormat).
    MyRecordsList none;
    ASSERT_TRUE(ReadLocalSetFile(Write("none.xml", file(1, 1, nullptr)), &none));
    EXPECT_TRUE(none.library.empty());
    // Not well formed (an unescaped "&" of an older client) and missing files fail.
    MyRecordsList bad;
    EXPECT_FALSE(ReadLocalSetFile(Write("bad.xml", "<LocalSet><note>a & b</note></LocalSet>"), &bad));
    EXPECT_FALSE(ReadLocalSetFile(root + "/missing.xml", &bad));
    EXPECT_FALSE(WriteLocalSetFile(root + "/no/such/folder/x.xml", old));
}

}  // namespace
