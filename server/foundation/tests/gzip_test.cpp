// Buffer compression and gzip files, checked with gzip -t and zcat.
#include "server/foundation/gzip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Owns the directory: the destructor removes it with its contents, also when a failed ASSERT or a
// skip leaves the test early.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/kv-gzip-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    // Only builds the path and creates nothing, so "none/x" is usable as a path whose directory is
    // missing.
    std::string File(const char *name) const { return (path / name).string(); }
};

// The shell's exit status is 0 only if both tools are found.
bool HaveGzip() {
    return system("command -v gzip >/dev/null && command -v zcat >/dev/null") == 0;
}

void WriteFile(const std::string &path, const std::string &bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the caller starts a tool on it. Existing contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing or empty file gives an empty string.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Text with repetitions and random bytes, larger than one read chunk.
std::string Sample(size_t size) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(3);
    std::string s;
    while (s.size() < size) {
        s += "245 10 $a Title of the record $c author\n";
        for (int i = 0; i < 20; ++i)
            s += static_cast<char>(rng() & 0xFF);
    }
    // Each round adds 40 characters of text and 20 random bytes, so the last round may go too far:
    // 10000 needs 167 rounds, 10020 bytes, and loses 20. For size 0 the loop does not run.
    s.resize(size);
    return s;
}

int Shell(const std::string &cmd) {
    return system(cmd.c_str());
}

TEST(Gzip, MemoryRoundTripAndErrors) {
    const std::string plain = Sample(10000);
    std::vector<unsigned char> packed(plain.size() + 100);
    // The length goes in as the room in the destination and comes back as the bytes used, so it
    // has to be set again before each call.
    unsigned long packedLen = packed.size();
    ASSERT_EQ(ZIP_MemCompress(packed.data(), &packedLen,
                              reinterpret_cast<const unsigned char *>(plain.data()), plain.size()),
              0);
    EXPECT_LT(packedLen, plain.size());

    std::vector<unsigned char> back(plain.size());
    // A destination of exactly the plain size is enough.
    unsigned long backLen = back.size();
    ASSERT_EQ(ZIP_MemDecompress(back.data(), &backLen, packed.data(), packedLen), 0);
    EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<long>(backLen)), plain);

    unsigned long small = 10; // destination too small
    EXPECT_EQ(ZIP_MemCompress(packed.data(), &small,
                              reinterpret_cast<const unsigned char *>(plain.data()), plain.size()),
              -5);
    backLen = 100;
    EXPECT_EQ(ZIP_MemDecompress(back.data(), &backLen, packed.data(), packedLen), -5);
    const unsigned char junk[] = "this is not compressed";
    backLen = back.size();
    // -3 stands for input that is not compressed data, as against -5 above for a destination too
    // small.
    EXPECT_EQ(ZIP_MemDecompress(back.data(), &backLen, junk, sizeof junk), -3);
}

TEST(Gzip, FilesPassTheGzipTool) {
    if (!HaveGzip()) GTEST_SKIP() << "gzip missing";
    TempDir dir;
    // Covers an empty file, a single byte, and a file that needs many reads.
    for (size_t size : {size_t{0}, size_t{1}, size_t{200000}}) {
        const std::string plain = Sample(size);
        WriteFile(dir.File("plain"), plain);
        ASSERT_EQ(ZIP_FileCompress(dir.File("plain").c_str(), dir.File("plain.gz").c_str()), 0);
        EXPECT_EQ(Shell("gzip -t '" + dir.File("plain.gz") + "'"), 0) << size;
        EXPECT_EQ(Shell("zcat '" + dir.File("plain.gz") + "' > '" + dir.File("zcat") + "'"), 0);
        EXPECT_EQ(ReadFile(dir.File("zcat")), plain) << size;

        // A file made by the tool comes back; an older, longer plain file is replaced.
        WriteFile(dir.File("restored"), std::string(size + 500, 'x'));
        ASSERT_EQ(Shell("gzip -c '" + dir.File("plain") + "' > '" + dir.File("tool.gz") + "'"), 0);
        ASSERT_EQ(ZIP_FileUnCompress(dir.File("tool.gz").c_str(), dir.File("restored").c_str()), 0);
        EXPECT_EQ(ReadFile(dir.File("restored")), plain) << size;
    }
}

TEST(Gzip, FileErrors) {
    TempDir dir;
    WriteFile(dir.File("plain"), Sample(5000));
    const std::string missingDir = dir.File("none/x");
    // In both directions -2 belongs to the plain file and -5 to the gzip file, whichever of them
    // is the source.
    EXPECT_EQ(ZIP_FileCompress(dir.File("missing").c_str(), dir.File("a.gz").c_str()), -2);
    // A source that cannot be opened leaves no empty target behind.
    EXPECT_FALSE(fs::exists(dir.File("a.gz")));
    EXPECT_EQ(ZIP_FileCompress(dir.File("plain").c_str(), missingDir.c_str()), -5);

    ASSERT_EQ(ZIP_FileCompress(dir.File("plain").c_str(), dir.File("p.gz").c_str()), 0);
    EXPECT_EQ(ZIP_FileUnCompress(dir.File("missing.gz").c_str(), dir.File("out").c_str()), -5);
    EXPECT_EQ(ZIP_FileUnCompress(dir.File("p.gz").c_str(), missingDir.c_str()), -2);

    // A cut gzip file and one with a damaged body fail while reading.
    std::string gz = ReadFile(dir.File("p.gz"));
    WriteFile(dir.File("cut.gz"), gz.substr(0, gz.size() / 2));
    EXPECT_EQ(ZIP_FileUnCompress(dir.File("cut.gz").c_str(), dir.File("out").c_str()), -5);
    std::string bad = gz;
    // A gzip file ends with four checksum bytes and four length bytes, so size - 6 is the third
    // checksum byte. The packed data stays intact and only the final check can fail.
    bad[bad.size() - 6] ^= 0x55; // inside the checksum
    WriteFile(dir.File("bad.gz"), bad);
    EXPECT_EQ(ZIP_FileUnCompress(dir.File("bad.gz").c_str(), dir.File("out").c_str()), -5);

    // The plain file is created with permissions 0664 (less the process's mask).
    mode_t mask = umask(0);
    umask(mask);
    // The mode counts only when a file is created, so the target must not exist yet.
    fs::remove(dir.File("new"));
    ASSERT_EQ(ZIP_FileUnCompress(dir.File("p.gz").c_str(), dir.File("new").c_str()), 0);
    struct stat st {};
    ASSERT_EQ(stat(dir.File("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664 & ~mask);
}


TEST(Gzip, RestoringFormTellsFailuresApartAndWritesTextLines) {
    TempDir dir;
    const std::string text = "one\ntwo\n\nthree";
    WriteFile(dir.File("t"), text);
    ASSERT_EQ(ZIP_FileCompress(dir.File("t").c_str(), dir.File("t.gz").c_str()), 0);

    // The last two arguments are the mode of the new file and the text switch; with false the
    // bytes come back unchanged.
    ASSERT_EQ(ZIP_FileUnCompress(dir.File("t.gz").c_str(), dir.File("bin").c_str(), 0600, false), 0);
    EXPECT_EQ(ReadFile(dir.File("bin")), text);
    ASSERT_EQ(ZIP_FileUnCompress(dir.File("t.gz").c_str(), dir.File("txt").c_str(), 0600, true), 0);
    // Each newline becomes a carriage return and newline, also on the empty line. The last line
    // has no newline and gets none.
    EXPECT_EQ(ReadFile(dir.File("txt")), "one\r\ntwo\r\n\r\nthree");
    struct stat st {};
    ASSERT_EQ(stat(dir.File("txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);

    EXPECT_EQ(ZIP_FileUnCompress(dir.File("none.gz").c_str(), dir.File("o").c_str(), 0600, false),
              ZIP_ERR_GZIP);
    EXPECT_EQ(ZIP_FileUnCompress(dir.File("t.gz").c_str(), dir.File("no/o").c_str(), 0600, false),
              ZIP_ERR_PLAIN);
    // On Linux /dev/full can be opened but refuses each write for lack of space, so this failure
    // comes after both files are open and has its own code.
    EXPECT_EQ(ZIP_FileUnCompress(dir.File("t.gz").c_str(), "/dev/full", 0600, false), ZIP_ERR_IO);
}

} // namespace
