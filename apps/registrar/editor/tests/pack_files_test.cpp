// The permission file's scrambled form (read back by the library tables), a rewrite that fails
// keeping the old file, offline refreshes without a request and the names a package may use.
#include "apps/registrar/editor/pack_files.h"

#include <filesystem>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "apps/registrar/record/library_tables.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/message_coding.h"

namespace fs = std::filesystem;

namespace {

// The records of the scrambled form: each a three-digit length and that many bytes.
std::vector<std::string> Records(const std::string &bytes) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos + 3 <= bytes.size()) {
        const int n = std::stoi(bytes.substr(pos, 3));
        pos += 3;
        out.push_back(bytes.substr(pos, size_t(n)));
        pos += size_t(n);
    }
    EXPECT_EQ(pos, bytes.size());
    return out;
}

std::string Plain(const std::string &stored) {
    std::string text;
    EXPECT_TRUE(UnscrambleStoredValue(stored, text));
    return text;
}

// A permission line: user (10), tag and indicators (5) at 11, the flag at 17.
std::string Line(const std::string &user, const std::string &tag, char flag, const std::string &rest = "") {
    std::string line(18, ' ');
    line.replace(0, user.size(), user);
    line.replace(11, tag.size(), tag);
    line[17] = flag;
    return line + rest;
}

int g_sent = 0;
int Count(const std::string &, char *, int32_t &, int32_t, bool) {
    ++g_sent;
    return -1;
}

using PackFiles = DialogsTest;

TEST_F(PackFiles, PermissionLinesStoredScrambledAndReadBack) {
    const std::string long45 = Line("CATALOGUER", "245##", 'N', std::string(27, 'x'));
    ASSERT_EQ(long45.size(), 45u);
    WriteTab("L-BIB", "permission.dat",
             Line("CATALOGUER", "100##", 'Y') + "  \t\r\n" + "\n" + "   \n" + long45 + "\n" +
                 Line("CATALOGUER", "650#0", 'N') + "\n" + Line("OTHER", "100##", 'N'));
    ASSERT_EQ(RewritePermissionFile("L-BIB"), 1);
    const std::string path = TabFolder("L-BIB") + "permission.dat";
    EXPECT_FALSE(fs::exists(TabFolder("L-BIB") + "permission.new"));
    const std::vector<std::string> records = Records(ReadText(path));
    ASSERT_EQ(records.size(), 4u);
    for (const std::string &r : records) EXPECT_EQ(r.size() % 4, 0u) << r.size();
    EXPECT_EQ(records[1].size(), 40u);
    EXPECT_EQ(Plain(records[0]), Line("CATALOGUER", "100##", 'Y'));
    EXPECT_EQ(Plain(records[1]), long45.substr(0, 40));
    EXPECT_EQ(Plain(records[3]), Line("OTHER", "100##", 'N'));

    LibraryTables tables("L-BIB");
    tables.LoadPermissions(path, "CATALOGUER");
    EXPECT_EQ(tables.permissionSource, PermissionSource::Lines);
    ASSERT_EQ(tables.permissions.size(), 3u);
    EXPECT_EQ(tables.permissions[0].pattern, "100##");
    EXPECT_EQ(tables.permissions[0].flag, 'Y');
    EXPECT_EQ(tables.permissions[1].pattern, "245##");
    EXPECT_EQ(tables.permissions[2].pattern, "650#0");
    EXPECT_EQ(tables.permissions[2].flag, 'N');
}

TEST_F(PackFiles, AFailedRewriteKeepsTheOldFile) {
    const std::string text = Line("CATALOGUER", "100##", 'Y') + "\n";
    WriteTab("L-BIB", "permission.dat", text);
    // permission.new cannot be made: a folder is in its place.
    fs::create_directories(TabFolder("L-BIB") + "permission.new/held");
    EXPECT_EQ(RewritePermissionFile("L-BIB"), 0);
    EXPECT_EQ(ReadText(TabFolder("L-BIB") + "permission.dat"), text);
    // No file, or a library code that would leave libs: nothing happens.
    EXPECT_EQ(RewritePermissionFile("L-NONE"), 0);
    EXPECT_FALSE(fs::exists(TabFolder("L-NONE") + "permission.new"));
    EXPECT_EQ(RewritePermissionFile(".."), 0);
}

TEST_F(PackFiles, OfflineGoesOnWithoutARequest) {
    g_sent = 0;
    SetRequestServerCall(Count);
    settings->offline = true;
    EXPECT_EQ(RefreshPackFiles(nullptr, "L-BIB"), 1);
    EXPECT_EQ(g_sent, 0);
    EXPECT_FALSE(fs::exists(TabFolder("L-BIB") + "cat_tab.pck"));
    SetRequestServerCall(nullptr);
}

TEST_F(PackFiles, PlainNamesOnly) {
    struct Case { const char *name; bool plain; } cases[] = {
        {"ENG", true}, {"en_G", true}, {"e.g", true}, {"a-b", true}, {"", false}, {".", false},
        {"..", false}, {"a..", false}, {"a/b", false}, {"a\\b", false}, {"a b", false}, {"é", false},
    };
    for (const Case &c : cases) EXPECT_EQ(IsPlainPackName(c.name), c.plain) << c.name;
}

} // namespace
