// The services history (the new file's three lines, each entry's seven children checked by
// xmllint, message 1333 to an open history window, a file that does not load left alone) and
// the unpacking of a remote-file package (sections, refused names, "~" variants kept and
// offered, the version line and its stamp, nothing imported twice).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/settings.h"
#include "client/frame/remote_package.h"
#include "client/frame/services_history.h"
#include "client/frame/tests/frame_support.h"

namespace fs = std::filesystem;

namespace {

class Screens : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        CopySourceInstall();
    }
    int Xmllint(const std::string &path, const std::string &xpath = "") {
        std::string cmd = "xmllint --noout '" + path + "' 2>/dev/null";
        if (!xpath.empty()) cmd = "xmllint --xpath '" + xpath + "' '" + path + "' > '" + root + "/xpath.out' 2>/dev/null";
        return std::system(cmd.c_str());
    }
};

TEST_F(Screens, HistoryNewFileEntriesAndTheOpenWindow) {
    ServicesHistory missing("LIB01", false);
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(missing.Add("p", "t", "x", "h", "20260101", "1200", {}), 0);
    EXPECT_FALSE(fs::exists(missing.Path()));

    ServicesHistory history("LIB01", true);
    ASSERT_TRUE(history.Loaded());
    EXPECT_EQ(ReadAll(history.Path()), "<?xml version=\"1.0\"?>\n<ServicesHistory>\n</ServicesHistory>\n");
    EXPECT_NE(history.Path().find("/vembacom/files/LIB01/Services/History/ServicesHistory.xml"),
              std::string::npos);

    // An open history window, found by its title, rebuilds on 1333.
    UiWindow window;
    window.Create(nullptr, 0, {0, 0, 100, 100}, "Submitted services");
    int heard = 0;
    window.On(kMsgHistoryChanged, [&](const UiEvent &) { ++heard; return int64_t(0); });

    ASSERT_EQ(history.Add("P-CIRC-01", "Overdue <letters> & fines", "a.xml", "a.html", "20260102",
                          "0930", {"A", "B", "C"}), 1);
    EXPECT_EQ(Xmllint(history.Path()), 0);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(history.Loaded());
    ASSERT_EQ(history.Add("P-CIRC-02", "Second", "b.xml", "b.html", "20260103", "1000", {}), 1);
    EXPECT_EQ(Xmllint(history.Path()), 0);
    EXPECT_EQ(heard, 2);
    ASSERT_EQ(Xmllint(history.Path(), "string(/ServicesHistory/service[1]/param)"), 0);
    EXPECT_EQ(ReadAll(root + "/xpath.out"), "A,B,C\n");
    ASSERT_EQ(Xmllint(history.Path(), "string(/ServicesHistory/service[1]/title)"), 0);
    EXPECT_EQ(ReadAll(root + "/xpath.out"), "Overdue <letters> & fines\n");
    ASSERT_EQ(Xmllint(history.Path(), "count(/ServicesHistory/service[2]/param/node())"), 0);
    EXPECT_EQ(ReadAll(root + "/xpath.out"), "0\n");
    // The seven children in their order.
    ASSERT_EQ(Xmllint(history.Path(), "/ServicesHistory/service[1]/*"), 0);
    std::string children = ReadAll(root + "/xpath.out");
    size_t at = 0;
    for (const char *name : {"<proc>", "<title>", "<xml_filename>", "<html_filename>", "<date>",
                             "<time>", "<param>"}) {
        size_t next = children.find(name, at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next;
    }
    window.Destroy();

    // A value holding "," or "\\" is stored escaped and comes back whole; a text without "\\"
    // splits as before.
    const std::vector<std::string> values = {"a,b", "C:\\tmp\\", "", "^^"};
    ASSERT_EQ(history.Add("P-CIRC-03", "Third", "c.xml", "c.html", "20260104", "1100", values), 1);
    ASSERT_EQ(Xmllint(history.Path(), "string(/ServicesHistory/service[3]/param)"), 0);
    std::string stored = ReadAll(root + "/xpath.out");
    ASSERT_FALSE(stored.empty());
    stored.pop_back();
    EXPECT_EQ(stored, "a\\,b,C:\\\\tmp\\\\,,^^");
    EXPECT_EQ(ServicesHistory::SplitParams(stored), values);
    struct Split {
        const char *text;
        std::vector<std::string> values;
    } splits[] = {{"", {}},
                  {"A,,C", {"A", "", "C"}},
                  {"A,B,", {"A", "B"}},
                  {"A\\,", {"A,"}},
                  {"A\\\\,", {"A\\"}},
                  {"C:\\dir,x", {"C:\\dir", "x"}}};
    for (const Split &s : splits)
        EXPECT_EQ(ServicesHistory::SplitParams(s.text), s.values) << s.text;

    // A file that does not load: the message, and Add leaves the file as it is.
    std::ofstream(history.Path(), std::ios::trunc) << "<ServicesHistory><service>";
    driver->ExpectBox("cannot be loaded", IDOK);
    ServicesHistory broken("LIB01", true);
    EXPECT_FALSE(broken.Loaded());
    EXPECT_EQ(broken.Add("p", "t", "x", "h", "d", "t", {"1"}), 0);
    EXPECT_EQ(ReadAll(history.Path()), "<ServicesHistory><service>");
}

class Packages : public Screens {
protected:
    void SetUp() override {
        Screens::SetUp();
        folder = root + "/data/html/";
        fs::create_directories(folder);
    }
    void Write(const std::string &name, const std::string &text) {
        std::ofstream(folder + name, std::ios::binary | std::ios::trunc) << text;
    }
    std::string folder;
};

TEST_F(Packages, ExtractWritesSectionsRefusesNamesKeepsVariants) {
    Write("html.pck",
          "V2 2026\n"
          "before any section\n"
          "PKC_FILE_BEGIN index.htm\n"
          "<p>index</p>   \n"
          "line two\t\r\n"
          "PKC_FILE_BEGIN notes.tx~\n"
          "dropped\n"
          "PKC_FILE_BEGIN ../x\n"
          "outside\n"
          "PKC_FILE_BEGIN .hidden\n"
          "hidden\n"
          "PKC_FILE_BEGIN style.css\n"
          "body {}\n");
    Write("old.htm", "stale");
    Write("index.ht~", "<p>my own index</p>\n");
    Write("keep.tx~", "mine");
    driver->ExpectBox("notes.tx~", IDOK);
    driver->ExpectBox("../x", IDOK);
    driver->ExpectBox(".hidden", IDOK);
    driver->ExpectBox("Replace index.htm with index.ht~", IDNO);

    RemotePackage package(nullptr);
    // Import's first steps store the names; a package already at the version stops there.
    EXPECT_EQ(package.Import("LIB01", "/srv/html.pck", "V2", folder, "html.pck"), 0);
    EXPECT_EQ(package.Extract(), 1);
    EXPECT_EQ(ReadAll(folder + "index.htm"), "<p>index</p>\nline two\n");
    EXPECT_EQ(ReadAll(folder + "style.css"), "body {}\n");
    EXPECT_FALSE(fs::exists(folder + "old.htm"));
    EXPECT_FALSE(fs::exists(folder + "notes.tx~"));
    EXPECT_FALSE(fs::exists(root + "/data/x"));
    EXPECT_FALSE(fs::exists(folder + ".hidden"));
    EXPECT_EQ(ReadAll(folder + "keep.tx~"), "mine");
    EXPECT_TRUE(fs::exists(folder + "html.pck"));
    // No staging folder stays behind.
    for (const auto &e : fs::directory_iterator(root + "/data"))
        EXPECT_EQ(e.path().filename().string().find(".unpack"), std::string::npos);

    // With the user's answer Yes the variant replaces the unpacked file.
    driver->ExpectBox("notes.tx~", IDOK);
    driver->ExpectBox("../x", IDOK);
    driver->ExpectBox(".hidden", IDOK);
    driver->ExpectBox("Replace index.htm with index.ht~", IDYES);
    EXPECT_EQ(package.Extract(), 1);
    EXPECT_EQ(ReadAll(folder + "index.htm"), "<p>my own index</p>\n");
}

TEST_F(Packages, VersionLineStampAndTheQuestion) {
    Write("html.pck", "V1 old   \nPKC_FILE_BEGIN a.htm\nA\n");
    RemotePackage package(nullptr);
    // Same version: nothing fetched (there is no server to fetch from).
    EXPECT_EQ(package.Import("LIB01", "/srv/html.pck", "V1", folder, "html.pck"), 0);
    std::string line;
    package.ReadVersionLine(line);
    EXPECT_EQ(line, "V1 old");

    // AlwaysImportFiles "N": the user is asked; the second answer stamps the version.
    fs::create_directories(root + "/data/vembacom/tab");
    std::ofstream(root + "/data/vembacom/tab/vembacom.ini") << "[Package]\nAlwaysImportFiles=No\n";
    driver->ExpectBox("version V1 old; version V2", IDNO);
    EXPECT_EQ(package.Import("LIB01", "/srv/html.pck", "V2", folder, "html.pck"), 0);
    EXPECT_EQ(ReadAll(folder + "html.pck"), "V2\nPKC_FILE_BEGIN a.htm\nA\n");
    // The next import of that version does nothing and asks nothing.
    EXPECT_EQ(package.Import("LIB01", "/srv/html.pck", "V2", folder, "html.pck"), 0);
    EXPECT_FALSE(fs::exists(folder + "html.pck.tmp"));
}

} // namespace
