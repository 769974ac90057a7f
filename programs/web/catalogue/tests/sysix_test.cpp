// The system index lists, their tree view and the full display of an entry in the test's own
// process with a CGI environment, through the recording relay to the real Server on the demo
// pool: the demo's classification (a tree of classes linked by "UBG") browsed and opened, its
// name authorities searched (find mode), the tree state file's bytes, the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/sysix.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "programs/web/catalogue/tests/page_runs.h"
#include "programs/web/catalogue/tree.h"
#include "server/codecs/gen/web.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace fs = std::filesystem;
using namespace webharness;

namespace {

std::string be32(long n) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((n >> (24 - 8 * i)) & 0xff);
    return b;
}

// The state file's bytes of the nodes (level, record) as its layout gives them.
std::string nodes(const std::vector<std::pair<long, long>> &list) {
    std::string out = be32(static_cast<long>(list.size()));
    for (auto [level, record] : list) out += be32(level) + be32(record);
    return out;
}

// A window line of the columns and the supplement (none when empty).
std::string line(const std::vector<std::string> &columns, const std::string &supplement) {
    char head[16];
    std::snprintf(head, sizeof head, "%03zuL", columns.size());
    std::string body = head;
    for (const std::string &c : columns) {
        char element[8];
        std::snprintf(element, sizeof element, "%04zu", c.size() + 13);
        body += element + std::string(9, ' ') + c;
    }
    body += supplement;
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", body.size() + 4);
    return length + body;
}

DataBuffer buffer(const std::string &text) {
    DataBuffer b{};
    MEM_DataMove(&b, static_cast<uint32_t>(text.size()), text.data());
    return b;
}

// A stand-in for Server: answers the requests in turn with the records given.
struct Scripted {
    std::vector<std::string> replies;
    size_t next = 0;
    std::unique_ptr<StandIn> server;
    Scripted() {
        server = std::make_unique<StandIn>([this](int fd) {
            std::string frame;
            if (!readFrame(fd, frame)) return;
            if (next < replies.size()) sendAll(fd, framed(std::string(COM_ENVELOPE, ' ') + replies[next++]));
        });
    }
    std::string libraries() const { return "\n(Libraries)\nL-BIB = 127.0.0.1:" + std::to_string(server->port) + "\n"; }
};

template <typename M> std::string reply(M &m, int (*put)(int32_t &, char *&, M *, int)) {
    static char out[COM_BUFFER];
    char *cursor = out;
    int32_t length = 0;
    put(length, cursor, &m, 0);
    return std::string(out, static_cast<size_t>(length));
}

std::string browseReply(const std::string &lines) {
    C9003Message m;
    IFC_IniC9003(&m);
    std::snprintf(m.header.service, sizeof m.header.service, "C9003");
    MEM_DataFree(&m.reply);
    m.reply = buffer(lines);
    std::string r = reply(m, IFC_PutC9003);
    MEM_DataFree(&m.reply);
    return r;
}

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class SystemIndex : public testing::Test {
protected:
    static WebRuntime *web;
    static std::string oldCwd;
    static void SetUpTestSuite() { pageruns::startSuite(web, oldCwd, "kvsysix"); }
    static void TearDownTestSuite() { pageruns::stopSuite(web, oldCwd); }
    std::string id;
    void SetUp() override { configure(); }
    void TearDown() override {
        pageruns::endRuns();
    }
    // lectern.cfg of the demo with the relay's port and the test's lines; a new session.
    void configure(const std::string &lines = "") {
        id.clear();
        pageruns::newSession(*web, lines);
    }
    // One run of the session: the function path and the form input; the page written, the
    // request remembered as Lectern's main does, the session written back.
    std::string run(const std::string &path, const std::string &input, int *rc = nullptr) {
        pageruns::openRun(*web, id, path, input);
        testing::internal::CaptureStdout();
        int result = PAC_Request();
        error.clear();
        if (result < 0) {
            error = ERR_Form("%T");
            error += " ";
            error += ERR_Form("%v");
        }
        if (result == 0 && G_PAC.refreshCount == 0) PAC_SaveCGI(nullptr);
        else if (result < 0) PAC_ErrOut(result);
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        if (rc != nullptr) *rc = result;
        return out;
    }
    std::string error;
    // The services of the last run's requests.
    std::vector<std::string> services() {
        std::vector<std::string> out;
        for (const Relay::Connection &c : web->relay.connections())
            for (const std::string &f : frames(c.request)) {
                std::string p = payload(f);
                if (p.size() > COM_ENVELOPE) out.push_back(p.substr(COM_ENVELOPE, 5));
            }
        return out;
    }
    std::string treeFile() { return LOG_GetString("FILE_TREE"); }
};

WebRuntime *SystemIndex::web = nullptr;
std::string SystemIndex::oldCwd;

} // namespace

// The SYSFIND tokens: capital letters and colons, digits skipped (so a code with a digit never
// matches), a token ends at three characters not followed by a colon or at seven.
TEST_F(SystemIndex, FindTokens) {
    struct Case {
        const char *value;
        std::vector<std::string> tokens;
    } cases[] = {
        {"ABC:XYZ,DEF", {"ABC:XYZ", "DEF"}},
        {"AB1:XYZ,DEF", {"AB:", "XYZ", "DEF"}},
        {"", {}},
        {"abc", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(SYS_FindTokens(c.value), c.tokens) << c.value;
    configure("\n(SearchTerms)\nSYSIDX = HEA:CLS\nSYSFIND = ABC:XYZ,DEF,AB1:XYZ\n");
    run("/form/sysix", "");
    EXPECT_EQ(SYS_IsFindCode("ABC:XYZ"), 1);
    EXPECT_EQ(SYS_IsFindCode("DEF"), 1);
    EXPECT_EQ(SYS_IsFindCode("ABC"), 0);
    EXPECT_EQ(SYS_IsFindCode("AB1:XYZ"), 0);
}

// Find mode for a code listed with its file code, browse mode for one that is not and for a
// code of three characters even when SYSFIND lists it.
TEST_F(SystemIndex, ModesOfTheCodes) {
    configure("\n(SearchTerms)\nSYSIDX = HEA:CLS,HEA:AUT\nSYSFIND = HEA:AUT,HEA\n");
    int rc = 0;
    std::string out = run("/sysix", "SCAN_CODE=HEA:AUT&SCAN_START=quillon*", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(services(), std::vector<std::string>{"C9012"});
    EXPECT_NE(out.find("Quillon, Ada"), std::string::npos);
    EXPECT_STREQ(LOG_GetString("SCAN_FILE"), "AUT");
    EXPECT_STREQ(LOG_GetString("SCAN_CODE"), "HEA");
    long set = LOG_GetLong("SCAN_SET");
    EXPECT_GT(set, 0);
    out = run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(services(), std::vector<std::string>{"C9003"});
    EXPECT_EQ(LOG_GetLong("SCAN_SET"), 0);
    EXPECT_STREQ(LOG_GetString("SCAN_FILE"), "CLS");
    // "HEA" alone is a token of SYSFIND, but three characters always browse (here the
    // classification, the file of the session).
    configure("\n(SearchTerms)\nSYSIDX = HEA:CLS,HEA:AUT,HEA\nSYSFIND = HEA:AUT,HEA\n");
    run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=");
    LOG_PutString("SCAN_FILE", "");
    run("/sysix", "SCAN_CODE=HEA&SCAN_START=x", &rc);
    EXPECT_EQ(services().at(0), "C9003");

    // START pages the stored set; START 0 is no paging: the code and term make a new list.
    configure();
    run("/sysix", "SCAN_CODE=HEA:AUT&SCAN_START=*", &rc);
    ASSERT_EQ(rc, 0) << error;
    set = LOG_GetLong("SCAN_SET");
    out = run("/sysix", "START=2", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(LOG_GetLong("SCAN_LASTID"), 2);
    EXPECT_EQ(LOG_GetLong("SCAN_SET"), set);
    EXPECT_EQ(count(out, "<tr class=\"entry\""), 1); // the second of the two authorities
    EXPECT_NE(out.find("Quillon"), std::string::npos);
    run("/sysix", "START=0&SCAN_CODE=HEA:AUT&SCAN_START=marlow*", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(LOG_GetLong("SCAN_LASTID"), 1);
    EXPECT_NE(LOG_GetLong("SCAN_SET"), set);
    // A find text naming another session's set is refused, nothing sent.
    run("/sysix", "SCAN_CODE=HEA:AUT&SCAN_START=x%20OR%20SET%3D99", &rc);
    EXPECT_EQ(rc, PAC_ERR_SET);
}

// The browse of the classification: pages of ten, the next page from its record id, a step
// back kept as "BACK" and taken again when a node is opened afterwards.
TEST_F(SystemIndex, BrowsePages) {
    int rc = 0;
    std::string out = run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_EQ(count(out, "<tr class=\"entry\""), 10);
    EXPECT_NE(out.find("Archives"), std::string::npos);
    EXPECT_EQ(out.find("Songs"), std::string::npos);
    EXPECT_NE(out.find("id=\"next-page\" href=\"http:///" + id + "-"), std::string::npos);
    EXPECT_NE(out.find("SCAN_CODE=HEA&amp;SCAN_START=Shelving&amp;SCAN_LASTID=211\">Next"), std::string::npos);
    // The select list has this code selected.
    EXPECT_NE(out.find("<option value=\"HEA:CLS\" SELECTED>Classification</option>"), std::string::npos);
    out = run("/sysix", "SCAN_CODE=HEA&SCAN_START=Shelving&SCAN_LASTID=211", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_NE(out.find("Songs"), std::string::npos);
    EXPECT_STREQ(LOG_GetString("SCAN_DIR"), "FORWARD");
    out = run("/sysix", "SCAN_CODE=HEA&SCAN_START=Songs&SCAN_LASTID=320&SCAN_DIR=B", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_STREQ(LOG_GetString("SCAN_DIR"), "BACK");
    EXPECT_NE(out.find("Opera"), std::string::npos);
    std::string page = out.substr(out.find("<table"));
    run("/node-open", "IDN=300&LEVEL=0", &rc);
    ASSERT_EQ(rc, 0) << error;
    ASSERT_EQ(services().at(0), "C9003");
    std::vector<Relay::Connection> connections = web->relay.connections();
    std::string p = payload(frames(connections.at(0).request).at(0)).substr(COM_ENVELOPE);
    C9003Message m;
    IFC_IniC9003(&m);
    char *cursor = p.data();
    int32_t left = static_cast<int32_t>(p.size());
    IFC_GetC9003(left, cursor, &m, 0);
    MEM_DataFree(&m.reply);
    EXPECT_EQ(m.back, 1);
    EXPECT_EQ(m.requested_from_idn, 320);
    EXPECT_STREQ(m.requested_term, "Songs");
    // A new list from the form after the step back: a tree change shows it forwards again.
    run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
    std::string out2 = run("/node-open", "IDN=100&LEVEL=0", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_STREQ(LOG_GetString("SCAN_DIR"), "BACK");
    EXPECT_NE(out2.find("Shelving"), std::string::npos);
    // The ten rows from the start, the classes under 300 (opened before) and under 100.
    EXPECT_EQ(count(out2, "<tr class=\"entry\""), 14);
    EXPECT_LT(out2.find("Archives"), out2.find("Bookbinding"));
    // A form without code or term.
    run("/sysix", "SCAN_START=x", &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL);
    EXPECT_NE(error.find("SCAN_CODE"), std::string::npos) << error;
    run("/sysix", "SCAN_CODE=HEA:CLS", &rc);
    EXPECT_EQ(rc, WWW_ERR_NULL);
    EXPECT_NE(error.find("SCAN_START"), std::string::npos) << error;
}

// Nodes opened three levels deep (each level's entries below their node, indented by one more
// unit from the third level on), opened twice, closed, the last one closed removing the file.
TEST_F(SystemIndex, TreeOpenAndClose) {
    int rc = 0;
    run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_EQ(treeFile(), "");
    std::string out = run("/node-open", "IDN=100&LEVEL=0", &rc);
    ASSERT_EQ(rc, 0) << error;
    std::string file = treeFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(readFile(file), nodes({{0, 100}}));
    EXPECT_NE(out.find("node-close?LEVEL=0&amp;IDN=100\" title=\"Close\"><span class=\"open \">"), std::string::npos);
    // Its entries follow it, one level deeper: Libraries (a node) and Archives (a leaf).
    size_t open = out.find("IDN=100\">Knowledge");
    size_t below = out.find("node-open?LEVEL=1&amp;IDN=200\" title=\"Open\"><span class=\"closed sub\">");
    size_t leaf = out.find("<span class=\"leaf sub\">&middot;</span> <a class=\"entry\" href=\"http:///" + id);
    ASSERT_NE(open, std::string::npos);
    EXPECT_GT(below, open);
    EXPECT_GT(leaf, below);
    out = run("/node-open", "IDN=200&LEVEL=1", &rc);
    ASSERT_EQ(rc, 0) << error;
    out = run("/node-open", "IDN=210&LEVEL=2", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_EQ(readFile(file), nodes({{0, 100}, {1, 200}, {2, 210}}));
    const std::string unit = "<span class=\"indent\"></span>";
    // Level 2: one unit before the node of Library buildings; level 3: two before its leaves.
    EXPECT_NE(out.find(unit + "<a class=\"node\" href=\"http:///" + id), std::string::npos);
    EXPECT_EQ(count(out, unit + unit + "<span class=\"leaf sub\">"), 2);
    EXPECT_EQ(count(out, unit + unit + unit), 0);
    // Opened again: nothing changes.
    run("/node-open", "IDN=210&LEVEL=2", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(readFile(file), nodes({{0, 100}, {1, 200}, {2, 210}}));
    // Closing one that is not open rewrites the file as it was; closing keeps the deeper ones.
    run("/node-close", "IDN=999&LEVEL=0", &rc);
    EXPECT_EQ(readFile(file), nodes({{0, 100}, {1, 200}, {2, 210}}));
    run("/node-close", "IDN=100&LEVEL=0", &rc);
    EXPECT_EQ(readFile(file), nodes({{1, 200}, {2, 210}}));
    out = run("/node-open", "IDN=100&LEVEL=0", &rc);
    EXPECT_NE(out.find("node-close?LEVEL=1&amp;IDN=200"), std::string::npos);
    run("/node-close", "IDN=100&LEVEL=0", &rc);
    run("/node-close", "IDN=200&LEVEL=1", &rc);
    out = run("/node-close", "IDN=210&LEVEL=2", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(treeFile(), "");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(TREE_CheckNode(0, 100), 0);
    EXPECT_EQ(count(out, "node-close"), 0);
    // Closing without a state file only shows the list again.
    out = run("/node-close", "IDN=100&LEVEL=0", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(count(out, "<tr class=\"entry\""), 10);
    EXPECT_EQ(treeFile(), "");
}

// One open node per level ("Y"): 100 at level 0, 200 at level 1, then 300 at level 0 leave
// only 300; without it all three stay in the order opened, and closing 100 keeps 200.
TEST_F(SystemIndex, SingleNodePerLevel) {
    struct Case {
        const char *setting;
        std::vector<std::pair<long, long>> after, closed;
    } cases[] = {
        {"Y", {{0, 300}}, {{0, 300}}},
        {"y", {{0, 300}}, {{0, 300}}},
        {"N", {{0, 100}, {1, 200}, {0, 300}}, {{1, 200}, {0, 300}}},
    };
    for (const Case &c : cases) {
        configure(std::string("\n(TreeView)\nSingleNodePerLevel = ") + c.setting + "\n");
        int rc = 0;
        run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
        ASSERT_EQ(rc, 0) << error;
        for (const char *form : {"IDN=100&LEVEL=0", "IDN=200&LEVEL=1", "IDN=300&LEVEL=0"}) {
            run("/node-open", form, &rc);
            ASSERT_EQ(rc, 0) << error;
        }
        std::string file = treeFile();
        EXPECT_EQ(readFile(file), nodes(c.after)) << c.setting;
        run("/node-close", "IDN=100&LEVEL=0", &rc);
        EXPECT_EQ(readFile(file), nodes(c.closed)) << c.setting;
        // With one node per level, closing a node drops those below it.
        if (c.setting[0] != 'N') {
            run("/node-open", "IDN=310&LEVEL=1", &rc);
            EXPECT_EQ(readFile(file), nodes({{0, 300}, {1, 310}}));
            run("/node-close", "IDN=300&LEVEL=0", &rc);
            EXPECT_EQ(treeFile(), "");
        }
    }
}

// The form of the tree handlers: IDN not a number, LEVEL missing, LEVEL not a number (level 0).
TEST_F(SystemIndex, TreeForm) {
    int rc = 0;
    run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
    ASSERT_EQ(rc, 0) << error;
    struct Case {
        const char *path, *form;
        int rc;
        const char *named;
    } cases[] = {
        {"/node-open", "IDN=abc&LEVEL=0", WWW_ERR_NULL, "IDN"},
        {"/node-open", "IDN=0&LEVEL=0", WWW_ERR_NULL, "IDN"},
        {"/node-open", "IDN=100", WWW_ERR_NULL, "LEVEL"},
        {"/node-close", "LEVEL=0", WWW_ERR_NULL, "IDN"},
        {"/node-close", "IDN=100", WWW_ERR_NULL, "LEVEL"},
        {"/node-open", "IDN=100&LEVEL=top", 0, nullptr},
    };
    for (const Case &c : cases) {
        run(c.path, c.form, &rc);
        EXPECT_EQ(rc, c.rc) << c.form;
        if (c.named != nullptr) {
            EXPECT_NE(error.find(c.named), std::string::npos) << error;
        }
    }
    EXPECT_EQ(readFile(treeFile()), nodes({{0, 100}}));
}

// An unreadable state file opens nothing: the rows show closed, the file is dropped with
// FILE_TREE, and the next node opened starts a new file.
TEST_F(SystemIndex, UnreadableTreeFile) {
    int rc = 0;
    run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
    run("/node-open", "IDN=100&LEVEL=0", &rc);
    std::string file = treeFile();
    for (const std::string &bytes : {std::string("\0\0", 2), be32(2) + be32(0) + be32(100), be32(0)}) {
        writeFile(file, bytes);
        std::string out = run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
        EXPECT_EQ(rc, 0) << error;
        EXPECT_NE(out.find("node-open?LEVEL=0&amp;IDN=100\" title=\"Open\""), std::string::npos);
        EXPECT_EQ(count(out, "node-close"), 0);
        EXPECT_EQ(treeFile(), "");
        EXPECT_FALSE(fs::exists(file));
        run("/node-open", "IDN=100&LEVEL=0", &rc);
        ASSERT_EQ(rc, 0) << error;
        file = treeFile();
        EXPECT_EQ(readFile(file), nodes({{0, 100}}));
    }
    // A file whose count promises more nodes than it holds.
    std::vector<TreeNodeState> read;
    EXPECT_EQ(TREE_Decode(be32(2) + be32(0) + be32(100), read), -1);
    EXPECT_EQ(TREE_Decode(nodes({{0, 100}, {1, 200}}), read), 0);
    EXPECT_EQ(read, (std::vector<TreeNodeState>{{0, 100}, {1, 200}}));
}

// The full display of a class: its groups (caption, notation, the broader class as an entry
// link), the caption as an index link, the titles as a set link; an entry of another file code
// drops the tree, one whose code differs only in case keeps it.
TEST_F(SystemIndex, FullDisplay) {
    int rc = 0;
    run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=", &rc);
    run("/node-open", "IDN=100&LEVEL=0", &rc);
    std::string file = treeFile();
    std::string out = run("/sysfull", "BASE=L-CLS&IDN=211", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_NE(out.find("<h2>Classification: <span id=\"caption\"><span class=\"group-line\">Shelving</span><br>"), std::string::npos);
    EXPECT_NE(out.find("<span class=\"group-line\">K 1.1.1</span>"), std::string::npos);
    EXPECT_NE(out.find("sysfull?BASE=L%2DCLS&amp;IDN=210\">K 1.1 Library buildings</a>"), std::string::npos);
    EXPECT_NE(out.find("<th>CAPTION</th><td><a class=\"index\" href=\"http:///" + id), std::string::npos);
    EXPECT_NE(out.find("sysix?SCAN_FILE=CLS&amp;SCAN_CODE=HEA&amp;SCAN_START=Shelving&amp;FROM=211\">Shelving</a>"), std::string::npos);
    EXPECT_NE(out.find("link-list?BASE=L%2DCLS&amp;IDN=211&amp;ASP=TIT\">TITLES</a></th><td>1</td>"), std::string::npos);
    EXPECT_NE(out.find("<th>Note</th><td>Shelves, stacks and their arrangement.</td>"), std::string::npos);
    EXPECT_EQ(readFile(file), nodes({{0, 100}})); // the same file code
    run("/sysfull", "BASE=L-cls&IDN=211", &rc);
    EXPECT_EQ(treeFile(), file);
    EXPECT_STREQ(LOG_GetString("SCAN_FILE"), "CLS");
    // The titles of the class through the set link.
    out = run("/link-list", "BASE=L-CLS&IDN=211&ASP=TIT", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_NE(out.find("Quillon shelving almanac"), std::string::npos);
    // An entry of the name authorities: the tree of the classification goes.
    out = run("/sysfull", "BASE=L-AUT&IDN=1", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_NE(out.find("Quillon, Ada"), std::string::npos);
    EXPECT_EQ(treeFile(), "");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_STREQ(LOG_GetString("SCAN_FILE"), "AUT");
}

// Refused before anything is sent: a BASE not of 5 characters, of a file no code publishes
// (the patrons), of another library; IDN 0; a list of the patrons' file.
TEST_F(SystemIndex, Refusals) {
    struct Case {
        const char *path, *form, *named;
    } cases[] = {
        {"/sysfull", "BASE=L-CL&IDN=211", "BASE"},
        {"/sysfull", "BASE=L-CLSX&IDN=211", "BASE"},
        {"/sysfull", "IDN=211", "BASE"},
        {"/sysfull", "BASE=L-PAT&IDN=1", "BASE"},
        {"/sysfull", "BASE=M-CLS&IDN=211", "BASE"},
        {"/sysfull", "BASE=L-CLS&IDN=0", "IDN"},
        {"/sysfull", "BASE=L-CLS", "IDN"},
        {"/sysix", "SCAN_CODE=NAM:PAT&SCAN_START=a", "SCAN_CODE"},
        {"/sysix", "SCAN_CODE=BAR:PAT&SCAN_START=2", "SCAN_CODE"},
        {"/sysix", "SCAN_CODE=NAM&SCAN_START=a&SCAN_LASTID=1", "SCAN_CODE"},
        {"/sysix", "START=3&SCAN_CODE=NAM:PAT&SCAN_START=a", "SCAN_CODE"},
    };
    for (const Case &c : cases) {
        int rc = 0;
        run(c.path, c.form, &rc);
        EXPECT_EQ(rc, WWW_ERR_NULL) << c.form;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.form << ": " << error;
        for (const std::string &s : services()) EXPECT_NE(s.substr(0, 3), "C90") << c.form;
        EXPECT_STRNE(LOG_GetString("SCAN_FILE"), "PAT");
    }
}

// The cells of the rows as a table of lines from a stand-in: counts (a line feed emptied, a zero
// unchanged, an absent column left, a number linked), leaves at level 0 and below, a line without
// line rest written as it came; the full display's groups and link data.
TEST_F(SystemIndex, RowAndLineCases) {
    Scripted s;
    std::string head = line({"CAPTION", "NOTATION", "TITLES"}, "");
    std::string rows = head + line({"Alpha", "A1", "", "0"}, "000000001") +
                       line({"Beta", "B1", "0", "2"}, "000000002") + line({"Gamma", "G1", "5"}, "000000003") +
                       line({"Delta <b>", "D1", "3", "000"}, "");
    std::string below = line({"CAPTION"}, "") + line({"Sub", "S1", "", "000"}, "000000009");
    s.replies = {browseReply(rows), browseReply(rows)};
    {
        C9005Message m;
        IFC_IniC9005(&m);
        std::snprintf(m.header.service, sizeof m.header.service, "C9005");
        MEM_DataFree(&m.listdsp);
        m.listdsp = buffer(below);
        s.replies.push_back(reply(m, IFC_PutC9005));
        MEM_DataFree(&m.listdsp);
    }
    configure(s.libraries());
    int rc = 0;
    std::string out = run("/sysix", "SCAN_CODE=HEA:CLS&SCAN_START=a", &rc);
    ASSERT_EQ(rc, 0) << error;
    auto row = [&](const std::string &name) {
        size_t at = out.find(name);
        size_t from = out.rfind("<tr class=\"entry\"", at);
        return out.substr(from, out.find("</tr>", at) - from);
    };
    // Alpha: the empty count column emptied, a leaf at level 0 (an empty cell).
    EXPECT_NE(row("Alpha").find("<td class=\"count\"></td>"), std::string::npos) << row("Alpha");
    EXPECT_EQ(row("Alpha").find("node"), std::string::npos);
    EXPECT_NE(row("Alpha").find("sysfull?BASE=L%2DCLS&amp;IDN=1\">Alpha</a>"), std::string::npos);
    // Beta: a zero count unchanged, a closed node.
    EXPECT_NE(row("Beta").find("<td class=\"count\">0</td>"), std::string::npos) << row("Beta");
    EXPECT_NE(row("Beta").find("node-open?LEVEL=0&amp;IDN=2"), std::string::npos);
    // Gamma: the count linked to the titles, no subordinate count: a leaf.
    EXPECT_NE(row("Gamma").find("link-list?BASE=L%2DCLS&amp;IDN=3&amp;ASP=TIT\">5</a>"), std::string::npos) << row("Gamma");
    EXPECT_EQ(row("Gamma").find("node"), std::string::npos);
    // Delta: no line rest, the columns as they came (escaped), the raw count in the tree cell.
    EXPECT_NE(row("Delta").find("000 Delta &lt;b&gt;</td>"), std::string::npos) << row("Delta");
    EXPECT_EQ(row("Delta").find("href"), std::string::npos);

    // Beta opened: its entry below it, a leaf of level 1 (message 248 without indentation).
    out = run("/node-open", "IDN=2&LEVEL=0", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_NE(row("Sub").find("<span class=\"leaf sub\">&middot;</span> <a class=\"entry\""), std::string::npos) << row("Sub");
    EXPECT_GT(out.find("Sub"), out.find("Beta"));
    EXPECT_LT(out.find("Sub"), out.find("Gamma"));

    // The full display: a group line without line rest converted into message 241, a group
    // line with LKR_LINK an entry link, label and value pairs from slots 500 and 600.
    Scripted full;
    auto display = [&](const std::string &lines) {
        C9001Message m;
        IFC_IniC9001(&m);
        std::snprintf(m.header.service, sizeof m.header.service, "C9001");
        MEM_DataFree(&m.fulldsp);
        m.fulldsp = buffer(lines);
        std::string r = reply(m, IFC_PutC9001);
        MEM_DataFree(&m.fulldsp);
        for (DataBuffer &d : m.metadata) MEM_DataFree(&d);
        return r;
    };
    std::string good = line({"$1000", "Up <i>"}, "LKR_LINKL-CLS000000007") + line({"$1500", "Note <i>"}, "") +
                       line({"LABEL", "value <i>"}, "") + line({"ALONE"}, "");
    full.replies = {display(good), display(good + line({"SEE", "Other"}, "IDX_LINK"))};
    configure(full.libraries());
    out = run("/sysfull", "BASE=L-CLS&IDN=5", &rc);
    ASSERT_EQ(rc, 0) << error;
    EXPECT_NE(out.find("<span class=\"group-line\"><a class=\"entry\" href=\"http:///" + id), std::string::npos);
    EXPECT_NE(out.find("sysfull?BASE=L%2DCLS&amp;IDN=7\">Up &lt;i&gt;</a></span>"), std::string::npos);
    EXPECT_NE(out.find("<span class=\"group-line\">Note &lt;i&gt;</span><br>"), std::string::npos);
    EXPECT_NE(out.find("<th>LABEL</th><td>value &lt;i&gt;</td>"), std::string::npos);
    EXPECT_EQ(out.find("ALONE"), std::string::npos);
    // Link data missing: the lines fail (-105 LINKDATA), the groups stay empty, the page is shown.
    out = run("/sysfull", "BASE=L-CLS&IDN=5", &rc);
    EXPECT_EQ(rc, 0) << error;
    EXPECT_EQ(out.find("group-line"), std::string::npos);
    EXPECT_NE(out.find("<h2>Classification: "), std::string::npos);
}
