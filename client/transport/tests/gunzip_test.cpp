// GunzipFile on files gzip made: binary and text mode, the target's mode, and the two failures.
#include "client/transport/gunzip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "client/transport/tests/transport_support.h"

namespace {

// Packs known content with the gzip program, unpacks it with GunzipFile and compares the bytes,
// then provokes failures and checks their codes. Each test works in a temporary folder of its own.
TEST(GunzipFile, RestoresGzipFilesInBinaryAndTextMode) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 3000; ++i) content += "line " + std::to_string(i) + "\n";
    // A zero byte, a lone carriage return and a last line without an end show that neither mode
    // stops early or adds a line end. The explicit length 3 keeps the zero byte.
    content += std::string("\0\r\x7f", 3) + "no end";
    WriteText(dir.File("plain"), content);
    ASSERT_EQ(Shell("gzip -c " + Quoted(dir.File("plain")) + " > " + Quoted(dir.File("plain.gz"))), 0);

    WriteText(dir.File("binary"), std::string(200000, 'x')); // a longer old file is replaced
    ASSERT_EQ(GunzipFile(dir.File("plain.gz").c_str(), dir.File("binary").c_str(), true), 0);
    EXPECT_TRUE(ReadText(dir.File("binary")) == content);

    ASSERT_EQ(GunzipFile(dir.File("plain.gz").c_str(), dir.File("text").c_str(), false), 0);
    std::string expected;
    for (char c : content) {
        if (c == '\n') expected += '\r';
        expected += c;
    }
    EXPECT_TRUE(ReadText(dir.File("text")) == expected);
    struct stat st {};
    ASSERT_EQ(stat(dir.File("text").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(GunzipFile, MissingGzipFileAndFailingTargetAreToldApart) {
    TempDir dir;
    WriteText(dir.File("p"), std::string(100000, 'p'));
    ASSERT_EQ(Shell("gzip -c " + Quoted(dir.File("p")) + " > " + Quoted(dir.File("p.gz"))), 0);
    EXPECT_EQ(GunzipFile(dir.File("missing.gz").c_str(), dir.File("out").c_str(), true),
              kGunzipNoGzip);
    // /dev/full opens but refuses every write, while the next path cannot even be opened; both
    // give the same code.
    EXPECT_EQ(GunzipFile(dir.File("p.gz").c_str(), "/dev/full", true), kGunzipWriteFailed);
    EXPECT_EQ(GunzipFile(dir.File("p.gz").c_str(), dir.File("no/such/folder").c_str(), false),
              kGunzipWriteFailed);
    // A gzip file cut short fails while reading.
    WriteText(dir.File("cut.gz"), ReadText(dir.File("p.gz")).substr(0, 40));
    EXPECT_EQ(GunzipFile(dir.File("cut.gz").c_str(), dir.File("out").c_str(), true),
              kGunzipWriteFailed);
}

} // namespace
