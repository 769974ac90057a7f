/*
 * Exercises BaseListFile, a list of rows with name, code and short code kept in a text file with
 * fixed columns. The fixture opens fresh roots for each test, writes list files below them, and
 * the tests compare the loaded rows or the saved bytes. A list made with 1 takes its path as
 * given; one made with 0 has a bare file name, which Load looks up under the data and installation
 * roots. Load settles the path that Save then writes to, so a Save needs a Load before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/core/settings.h"
#include "client/search/base_list.h"
#include "client/search/tests/search_support.h"

namespace fs = std::filesystem;

namespace {

class BaseListTest : public SearchRootsTest {
protected:
    void SetUp() override { ASSERT_TRUE(OpenRoots("kv_baselist_", 3)); }
    void TearDown() override { CloseRoots(); }
    // Creates the missing folders and replaces a file already there. Binary mode keeps the line
    // ends exactly as given, and the unnamed stream is closed before the path is returned.
    std::string Write(const std::string &relative, const std::string &text) {
        fs::path p = fs::path(root) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Reads the bytes unchanged, so that line ends and code page bytes can be compared.
    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Lays a row out in the file's columns: name in 0-26, code in 27-47, short code from 48. The
    // resize counts bytes and also cuts, so a name over 27 bytes loses its end instead of moving
    // the code.
    static std::string Line(const std::string &name, const std::string &code,
                            const std::string &shortCode) {
        std::string s = name;
        s.resize(27, ' ');
        s += code;
        s.resize(48, ' ');
        return s + shortCode;
    }
};

// An empty rows list means the text must load without error and give no row.
struct LoadCase {
    const char *what;
    std::string text;
    std::vector<std::vector<std::string>> rows;  // name, code, short code
};

TEST_F(BaseListTest, ReadsByColumnPositions) {
    // A missing short code is made of the first five characters of the code: "ABCDEFGHIJKL" gives
    // "ABCDE". A repeated code overwrites the earlier row in its place, so three lines with KVB01,
    // KVB02, KVB01 give two rows, with KVB01 still first. The short code takes five columns,
    // 48-52, and whatever follows is dropped.
    const std::vector<LoadCase> cases = {
        {"comments and blank lines only", "!comment\r\n\r\n   \t\r\n!" + std::string(60, 'x') + "\r\n", {}},
        {"a line of exactly 32 characters", Line("Main", "ABCDE", "") + "\r\n", {{"Main", "ABCDE", "ABCDE"}}},
        {"a 12-character code without a short code", Line("Long", "ABCDEFGHIJKL", "") + "\r\n",
         {{"Long", "ABCDEFGHIJKL", "ABCDE"}}},
        {"two lines with one code: the last wins in the first place",
         Line("First", "KVB01", "F1") + "\r\n" + Line("Other", "KVB02", "O2") + "\r\n" +
             Line("Second", "KVB01", "S2") + "\n",
         {{"Second", "KVB01", "S2"}, {"Other", "KVB02", "O2"}}},
        {"a 150-character comment line is no data row", "!" + std::string(149, 'c') + "\r\n", {}},
        {"a long data line is cut after its columns",
         Line("Name", "CODE", "SHORT") + std::string(100, 'z') + "\r\n", {{"Name", "CODE", "SHORT"}}},
        {"leading blanks stay, trailing tabs go", Line("  Lead\t", "  C1\t", "s\t") + "\r\n",
         {{"  Lead", "  C1", "s"}}},
        {"a last line without a line end", Line("End", "E1", "e"), {{"End", "E1", "e"}}},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Write("list.dat", c.text);
        BaseListFile list(path.c_str(), 1);
        ASSERT_EQ(list.Load(), 0);
        // The count has to match before the loop, which uses it as the index into the expected
        // rows.
        ASSERT_EQ(list.count, int(c.rows.size()));
        for (int i = 0; i < list.count; ++i) {
            EXPECT_EQ(list.rows[i].name, c.rows[size_t(i)][0]);
            EXPECT_EQ(list.rows[i].code, c.rows[size_t(i)][1]);
            EXPECT_EQ(list.rows[i].shortCode, c.rows[size_t(i)][2]);
        }
    }
}

TEST_F(BaseListTest, LoadThenSaveKeepsTheDataLinesUnderTheStandardHeader) {
    std::string data = Line("Catalogue", "KVCAT", "CAT") + "\r\n" + Line("Authorities", "KVAUT", "AUT") + "\r\n";
    std::string path = Write("data/lender/tab/SearBase.dat", "!old comment\r\n" + data);
    BaseListFile list("SearBase.dat", 0);
    ASSERT_EQ(list.Load(), 0);
    EXPECT_EQ(list.Path(), path);
    ASSERT_EQ(list.Save(), 0);
    // The last header line is a ruler: its "+" signs stand in columns 26 and 47, the last ones of
    // name and code, and five "!" mark the short code. Each header line starts with "!", so it is
    // read back as a comment.
    std::string header = "!" + std::string(51, '-') + ">\r\n!\r\n!\r\n!\r\n" + std::string(26, '!') +
                         "+" + std::string(20, '!') + "+!!!!!\r\n";
    // Save fills the short code up to five characters, so "CAT" is written as "CAT  " and a data
    // line is 53 characters long. The old comment line is not kept.
    std::string padded = Line("Catalogue", "KVCAT", "CAT  ") + "\r\n" + Line("Authorities", "KVAUT", "AUT  ") + "\r\n";
    EXPECT_EQ(Read(path), header + padded);
    BaseListFile again(path.c_str(), 1);
    ASSERT_EQ(again.Load(), 0);
    EXPECT_EQ(again.count, 2);
}

TEST_F(BaseListTest, NamesAreInTheCodePageOnFileAsIconvWritesThem) {
    const std::string name = "Přírůstky žáků";  // UTF-8 in memory
    std::string encodedPath = root + "/name1250.txt";
    // The expected bytes come from iconv, so the class's conversion is checked against an
    // independent one.
    std::string cmd = "printf '%s' '" + name + "' | iconv -f UTF-8 -t CP1250 > " + encodedPath;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string encoded = Read(encodedPath);
    // The 14 characters take 20 bytes in UTF-8 but one byte each in code page 1250. Columns count
    // the bytes on file, so padding the UTF-8 form would put the code six columns off.
    ASSERT_EQ(encoded.size(), 14u);

    std::string path = Write("list.dat", Line(encoded, "KVACQ", "ACQ") + "\r\n");
    BaseListFile list(path.c_str(), 1);
    // The code page must be set before Load, which converts the names as it reads them.
    list.SetCodePage(1250);
    ASSERT_EQ(list.Load(), 0);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.rows[0].name, name);
    ASSERT_EQ(list.Save(), 0);
    std::string written = Read(path);
    EXPECT_NE(written.find(Line(encoded, "KVACQ", "ACQ  ") + "\r\n"), std::string::npos);
}

TEST_F(BaseListTest, FindsTheFileInFourStepsAndCopiesFromTheInstallation) {
    std::string line = Line("Common", "KVCOM", "COM") + "\r\n";
    Write("install/vembacom/tab/SearBase.dat", line);
    BaseListFile list("SearBase.dat", 0);
    ASSERT_EQ(list.Load(), 0);
    // The file exists only in the installation, so Load copies it to the same folder under the
    // data root and takes the copy as its path.
    EXPECT_EQ(list.Path(), root + "/data/vembacom/tab/SearBase.dat");
    EXPECT_EQ(Read(list.Path()), line);
    ASSERT_EQ(list.count, 1);

    // The data root's common copy comes before the installations; without it the program's
    // own installation copy comes before the common one.
    Write("install/lender/tab/SearBase.dat", Line("Own", "KVOWN", "OWN") + "\r\n");
    BaseListFile common("SearBase.dat", 0);
    ASSERT_EQ(common.Load(), 0);
    EXPECT_STREQ(common.rows[0].code, "KVCOM");
    // Removing the data root's copy lets the search go on to the installation, where the program's
    // own folder is tried before the common one.
    fs::remove(list.Path());
    Write("install/lender/tab/SearBase.dat", Line("Own", "KVOWN", "OWN") + "\r\n");
    BaseListFile own("SearBase.dat", 0);
    ASSERT_EQ(own.Load(), 0);
    EXPECT_EQ(own.Path(), root + "/data/lender/tab/SearBase.dat");
    EXPECT_STREQ(own.rows[0].code, "KVOWN");

    // Missing everywhere: -1, rows kept, the program's data path prepared for a save.
    BaseListFile none("locate.dat", 0);
    none.AddRow("Kept", "K1", "k");
    EXPECT_EQ(none.Load(), -1);
    EXPECT_EQ(none.count, 1);
    EXPECT_EQ(none.Path(), root + "/data/lender/tab/locate.dat");
    EXPECT_EQ(none.Save(), 0);
    EXPECT_TRUE(fs::exists(none.Path()));

    // A full path that cannot be read gives -2 and empties the rows, unlike the -1 of a failed
    // search, which keeps them.
    BaseListFile unreadable((root + "/no/such/file.dat").c_str(), 1);
    unreadable.AddRow("Gone", "G1", "g");
    EXPECT_EQ(unreadable.Load(), -2);
    EXPECT_EQ(unreadable.count, 0);
    // No Load has settled a path yet, so Save has nowhere to write.
    BaseListFile unsaved("x.dat", 0);
    EXPECT_EQ(unsaved.Save(), -1);
}

TEST_F(BaseListTest, EditsRows) {
    BaseListFile list("x.dat", 0);
    for (int i = 0; i < 25; ++i) {  // past the first 20 rows of room
        std::string code = "C" + std::to_string(i);
        list.AddRow(("Name " + std::to_string(i)).c_str(), code.c_str(), "s");
    }
    EXPECT_EQ(list.count, 25);
    EXPECT_EQ(list.FindByCode("C24"), 24);
    // Codes are compared with regard to case.
    EXPECT_EQ(list.FindByCode("c24"), -1);
    EXPECT_EQ(list.RemoveAt(24), 0);
    EXPECT_EQ(list.count, 24);
    // The row freed behind the last one is blanked, so no old text stays beyond count.
    EXPECT_STREQ(list.rows[24].code, "");
    EXPECT_STREQ(list.rows[24].name, "");
    // Index 24 now equals count and is refused like a negative one.
    EXPECT_EQ(list.RemoveAt(24), -1);
    EXPECT_EQ(list.RemoveAt(-1), -1);
    EXPECT_EQ(list.RemoveByCode("C0"), 0);
    EXPECT_STREQ(list.rows[0].code, "C1");
    EXPECT_EQ(list.RemoveByCode("C0"), -1);
    // The rows are now C1 to C23 at 0 to 22. The move swaps the first two; the calls with 0 and
    // with count change nothing, and neither does moving the last row down.
    list.MoveUp(1);
    EXPECT_STREQ(list.rows[0].code, "C2");
    list.MoveUp(0);
    list.MoveUp(list.count);
    EXPECT_STREQ(list.rows[0].code, "C2");
    list.MoveDown(0);
    EXPECT_STREQ(list.rows[1].code, "C2");
    list.MoveDown(list.count - 1);
    EXPECT_STREQ(list.rows[list.count - 1].code, "C23");
    // A name longer than the column keeps whole characters within 26 bytes.
    list.AddRow("ééééééééééééééééééé", "C1", "x");
    EXPECT_EQ(std::string(list.rows[list.FindByCode("C1")].name), "ééééééééééééé");
}

}  // namespace
