// The tree-view requests over the wire: the real Server on a demo pool, asked by the demo
// cataloguer, with [TreeView] changed between cases (the Server restarted on each).
#include <algorithm>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/requests/cataloguing/tests/cat_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using catwire::entry;
using catwire::entryCount;
using catwire::num;
using catwire::pad;
using catwire::trim;

DemoRuntime *demo = nullptr;
std::string baseConfig;
std::string treeConfig; // the [TreeView] lines the running Server has

struct Node {
    int level = 0;
    std::string library;
    long number = 0;
    std::string type, display, leaf, icon, expand;
};

struct Tree {
    int error = 0;
    std::vector<Node> nodes;
    int count(int level) const {
        int n = 0;
        for (const Node &x : nodes)
            n += x.level == level ? 1 : 0;
        return n;
    }
};

class TreeView : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_tree_"));
        // A loan-history record of item 1: its file has no links of its own.
        std::ofstream(demo->dir() + "/records/loan_history.txt")
            << "ITM    $L 000000001\nSUB ZB\n100 R\n105 20250101\n";
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        baseConfig = demo->config();
        // The Server writes the document of each transformation to run/xdebug.xml.
        size_t files = baseConfig.find("\n(Files)\n");
        ASSERT_NE(files, std::string::npos);
        baseConfig.insert(files + 9, "XDebug            = ../run/xdebug.xml\n");
        ASSERT_TRUE(demo->writeConfig(baseConfig));
        treeConfig = "";
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    static WireLogin cataloguer() {
        WireLogin l;
        l.user = "CATALOGUER";
        l.password = "DEMO-CAT";
        return l;
    }

    // Restarts the Server with these [TreeView] lines when they differ from the running ones.
    void configure(const std::string &lines) {
        if (lines == treeConfig) return;
        // A clean shutdown (storage closed), waited for.
        demo->server.stop(SIGTERM);
        ASSERT_TRUE(demo->writeConfig(baseConfig + "\n(TreeView)\n" + lines));
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        treeConfig = lines;
    }

    static WireLogin desk() {
        WireLogin l;
        l.user = "DESK";
        l.password = "DEMO-DESK";
        return l;
    }
    WireReply send(const std::string &code, const std::string &body,
                   const std::string &action = "", const WireLogin &login = cataloguer()) {
        WireClient client;
        WireReply r;
        EXPECT_TRUE(client.open(demo->port));
        EXPECT_TRUE(client.call(login, WIRE_Header(login, code, action) + body, r));
        return r;
    }
    static std::string body(const WireReply &r) {
        std::string rec = r.record();
        return rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
    }

    // C0203 with the flat text; the new record's number.
    long store(const std::string &flat) {
        std::string b = pad("", 20) + std::string(162, '0') + std::string(2000, ' ') +
                        std::string(720, '0') + num(0, 6) + std::string(406, ' ') + num(0, 9) +
                        num(entryCount(flat), 4) + num(static_cast<long>(flat.size()), 6) + flat;
        WireReply r = send("C0203", b, "UPDATE");
        std::string rb = body(r);
        EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
        if (rb.size() < 3333 || rb.substr(20, 2) != "00") return 0;
        return std::stol(rb.substr(3314, 9));
    }
    // A title; with host non-zero a part of that host record.
    long title(const std::string &name, long host = 0) {
        std::string flat = entry("LDR", "", "00000nam a2200000 a 4500") +
                           entry("008", "", "240101s2024    xx            000 0 eng d") +
                           entry("245", "10", "$$a" + name);
        if (host != 0) flat += entry("773", "0 ", "$$w" + std::to_string(host));
        long id = store(flat);
        EXPECT_GT(id, 0) << name;
        return id;
    }

    // C1506 or C1507 for record number: the nodes of the reply.
    Tree tree(const std::string &code, long number) {
        WireReply r = send(code, num(number, 9) + "00");
        Tree t;
        t.error = r.header.error_control_id;
        EXPECT_EQ(t.error, 0) << r.header.error_text;
        std::string b = body(r);
        if (b.size() < 15) return t;
        EXPECT_EQ(b.substr(0, 9), num(number, 9));
        long n = std::atol(b.substr(11, 4).c_str());
        EXPECT_EQ(b.size(), 15 + 115 * static_cast<size_t>(n));
        for (long i = 0; i < n && 15 + 115 * (i + 1) <= static_cast<long>(b.size()); ++i) {
            std::string e = b.substr(15 + 115 * static_cast<size_t>(i), 115);
            Node x;
            x.level = e[0] - '0';
            x.library = e.substr(1, 5);
            x.number = std::atol(e.substr(6, 9).c_str());
            EXPECT_EQ(e.substr(15, 36), std::string(36, ' '));
            x.type = trim(e.substr(51, 10));
            x.display = trim(e.substr(61, 50));
            x.leaf = e.substr(111, 1);
            x.icon = e.substr(112, 2);
            x.expand = e.substr(114, 1);
            t.nodes.push_back(x);
        }
        return t;
    }

    // C1501 for a node: the reply's body and its nodes.
    Tree children(const std::string &library, long number, const std::string &type,
                  std::string *raw = nullptr) {
        WireReply r = send("C1501", pad(library, 5) + num(number, 9) + std::string(86, ' ') +
                                        pad(type, 10));
        Tree t;
        t.error = r.header.error_control_id;
        std::string b = body(r);
        if (raw != nullptr) *raw = b;
        if (b.size() < 114) return t;
        bool parent = type == "ADM-PARENT";
        long n = std::atol(b.substr(110, 4).c_str());
        for (long i = 0; i < n && 114 + 163 * (i + 1) <= static_cast<long>(b.size()); ++i) {
            std::string e = b.substr(114 + 163 * static_cast<size_t>(i), 163);
            Node x;
            x.library = e.substr(0, 5);
            x.number = std::atol(e.substr(parent ? 10 : 5, 9).c_str());
            x.type = trim(e.substr(100, 10));
            x.display = trim(e.substr(110, 50));
            x.leaf = e.substr(160, 1);
            x.icon = e.substr(161, 2);
            t.nodes.push_back(x);
        }
        return t;
    }

    // A chain of titles, each a part of the one before.
    static std::vector<long> chain;
    // A title with 250 parts.
    static long many;
    void makeData() {
        if (!chain.empty()) return;
        for (int i = 0; i < 4; ++i)
            chain.push_back(title("Fjellvik saga " + std::to_string(i + 1),
                                  chain.empty() ? 0 : chain.back()));
        many = title("Collected Nordvik pamphlets");
        for (int i = 0; i < 250; ++i)
            title("Nordvik pamphlet " + std::to_string(i + 1), many);
    }
};

std::vector<long> TreeView::chain;
long TreeView::many = 0;

// A record without links: one node, a leaf, in C1507; C1506 still shows the title's empty
// item link.
TEST_F(TreeView, RecordWithoutLinks) {
    configure("AllAtOnce = Y\n");
    long alone = title("Solitary Lyngdal");
    Tree t = tree("C1507", alone);
    ASSERT_EQ(t.error, 0);
    ASSERT_EQ(t.nodes.size(), 1u);
    EXPECT_EQ(t.nodes[0].level, 0);
    EXPECT_EQ(t.nodes[0].library, "L-BIB");
    EXPECT_EQ(t.nodes[0].number, alone);
    EXPECT_EQ(t.nodes[0].type, "BIB");
    EXPECT_EQ(t.nodes[0].display, "L-BIB - " + std::to_string(alone));
    EXPECT_EQ(t.nodes[0].leaf, "Y");
    EXPECT_EQ(t.nodes[0].expand, "Y");

    Tree b = tree("C1506", alone);
    ASSERT_EQ(b.nodes.size(), 2u);
    EXPECT_EQ(b.nodes[0].type, "BIB:BIB");
    EXPECT_EQ(b.nodes[0].leaf, "N");
    EXPECT_EQ(b.nodes[1].level, 1);
    EXPECT_EQ(b.nodes[1].type, "ITEMS");
    EXPECT_EQ(b.nodes[1].display, "Items (-)");
    EXPECT_EQ(b.nodes[1].leaf, "Y");
    EXPECT_EQ(b.nodes[1].icon, "02");
}

// The depth, width and order settings over a chain of parts and a title with 250 parts.
TEST_F(TreeView, SettingsShapeTheTree) {
    makeData();
    struct Case {
        const char *config;
        const char *code;
        bool wide; // the title with 250 parts, else the chain's first title
        size_t nodes;
        int records1; // record nodes at level 2
        int maxLevel; // deepest level present
        const char *linkDisplay;
    } cases[] = {
        {"", "C1507", false, 2, 0, 1, "Parts"},
        {"AllAtOnce = N\nMaxLevel = 3\n", "C1507", false, 2, 0, 1, "Parts"},
        {"AllAtOnce = Y\nMaxLevel = 1\n", "C1507", false, 3, 1, 2, "Parts"},
        {"AllAtOnce = Y\nMaxLevel = 3\n", "C1507", false, 13, 1, 6, "Parts"},
        {"AllAtOnce = Y\nMaxLevel = 5\n", "C1507", false, 3, 1, 2, "Parts"},
        {"AllAtOnce = Y\n", "C1507", true, 102, 100, 2, "Parts (250)"},
        {"AllAtOnce = Y\nMaxRecords = 2\n", "C1507", true, 4, 2, 2, "Parts (250)"},
        {"MaxLevel = 1\n", "C1506", false, 4, 1, 2, "Parts"},
        {"MaxLevel = 3\n", "C1506", false, 14, 1, 6, "Parts"},
        {"MaxLevel = 1\nInvertRecords = y\n", "C1506", true, 103, 100, 2, "Parts (250)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " with " + c.config);
        configure(c.config);
        long root = c.wide ? many : chain[0];
        Tree t = tree(c.code, root);
        ASSERT_EQ(t.error, 0);
        EXPECT_EQ(t.nodes.size(), c.nodes);
        EXPECT_EQ(t.count(2), c.records1);
        int deepest = 0;
        for (const Node &n : t.nodes)
            deepest = std::max(deepest, n.level);
        EXPECT_EQ(deepest, c.maxLevel);
        ASSERT_GE(t.nodes.size(), 2u);
        EXPECT_EQ(t.nodes[0].expand, "Y");
        EXPECT_EQ(t.nodes[1].level, 1);
        EXPECT_EQ(t.nodes[1].type, "PARTS");
        EXPECT_EQ(t.nodes[1].display, c.linkDisplay);
        EXPECT_EQ(t.nodes[1].leaf, "N");
        EXPECT_EQ(t.nodes[1].expand, "Y");
        for (const Node &n : t.nodes) {
            if (n.level % 2 == 0 && n.level > 0) {
                EXPECT_EQ(n.library, "L-BIB");
                EXPECT_EQ(n.display, "L-BIB - " + std::to_string(n.number));
                EXPECT_EQ(n.type, std::string(c.code) == "C1506" ? "BIB:BIB" : "BIB");
                EXPECT_EQ(n.expand, "N");
            }
            if (n.level >= 3 && n.level % 2 == 1) EXPECT_EQ(n.expand, "N");
        }
        // A record node is a leaf exactly at the last record level.
        for (const Node &n : t.nodes)
            if (n.level % 2 == 0 && n.level > 0)
                EXPECT_EQ(n.leaf, n.level == c.maxLevel ? "Y" : "N") << n.level;
    }
}

// C1506 has no upper bound on MaxLevel: five record levels are expanded (C1507 takes 5 as 1).
TEST_F(TreeView, BibTreeExpandsFiveLevels) {
    makeData();
    configure("MaxLevel = 5\n");
    Tree t = tree("C1506", chain[0]);
    ASSERT_EQ(t.error, 0);
    EXPECT_GT(t.count(8), 0);
    EXPECT_GT(t.count(7), 0);
    for (const Node &n : t.nodes)
        if (n.level == 8) EXPECT_EQ(n.leaf, "N");
    EXPECT_LT(t.nodes.size(), 800u);
}

// With "y" the ids under a link node come in descending order without duplicates; a part
// that names its host twice stands once under the host's parts.
TEST_F(TreeView, InvertRecordsSortsDescending) {
    makeData();
    long host = title("Austvik almanac");
    long first = title("Austvik almanac 1", host);
    std::string flat = entry("LDR", "", "00000nam a2200000 a 4500") +
                       entry("245", "10", "$$aAustvik almanac 2") +
                       entry("773", "0 ", "$$w" + std::to_string(host)) +
                       entry("773", "0 ", "$$w" + std::to_string(host));
    long twice = store(flat);
    ASSERT_GT(twice, first);
    auto records = [](const Tree &t) {
        std::vector<long> ids;
        for (const Node &n : t.nodes)
            if (n.level == 2) ids.push_back(n.number);
        return ids;
    };
    configure("AllAtOnce = Y\nMaxLevel = 1\nInvertRecords = y\n");
    EXPECT_EQ(records(tree("C1507", host)), (std::vector<long>{twice, first}));
    std::vector<long> wide = records(tree("C1507", many));
    ASSERT_EQ(wide.size(), 100u);
    EXPECT_TRUE(std::is_sorted(wide.rbegin(), wide.rend()));
    EXPECT_EQ(std::adjacent_find(wide.begin(), wide.end()), wide.end());
    configure("AllAtOnce = Y\nMaxLevel = 1\n");
    std::vector<long> plain = records(tree("C1507", host));
    std::sort(plain.begin(), plain.end());
    plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
    EXPECT_EQ(plain, (std::vector<long>{first, twice}));
}

// A tree that passes 800 nodes ends in a marker and is still a success.
TEST_F(TreeView, TreeCutAt800Nodes) {
    makeData();
    configure("MaxLevel = 3\nMaxRecords = 250\n");
    Tree t = tree("C1506", many);
    ASSERT_EQ(t.error, 0);
    ASSERT_EQ(t.nodes.size(), 800u);
    EXPECT_EQ(t.nodes.back().display, "...");
    EXPECT_EQ(t.nodes.back().leaf, "Y");
}

// C1501: the record itself under ADM-PARENT in its own layout, the link nodes under
// LINK_INFO, the records of a link, and the failures.
TEST_F(TreeView, ChildrenOfANode) {
    makeData();
    configure("");
    std::string raw;
    Tree p = children("L-BIB", chain[1], "ADM-PARENT", &raw);
    ASSERT_EQ(p.error, 0);
    std::string expected = "L-BIB" + num(chain[1], 9) + std::string(86, ' ') +
                           pad("ADM-PARENT", 10) + "0001" + "L-BIB" + std::string(5, ' ') +
                           num(chain[1], 9) + std::string(81, ' ') + pad("LINK_INFO", 10) +
                           pad("L-BIB - " + std::to_string(chain[1]), 50) + "N01";
    EXPECT_EQ(raw, expected);

    Tree links = children("L-BIB", many, "LINK_INFO");
    ASSERT_EQ(links.error, 0);
    ASSERT_EQ(links.nodes.size(), 1u);
    EXPECT_EQ(links.nodes[0].type, "PARTS");
    EXPECT_EQ(links.nodes[0].display, "Parts (250)");
    EXPECT_EQ(links.nodes[0].leaf, "N");
    EXPECT_EQ(links.nodes[0].number, many);
    Tree two = children("L-BIB", chain[1], "LINK_INFO");
    ASSERT_EQ(two.nodes.size(), 2u);
    EXPECT_EQ(two.nodes[0].type, "HOST");
    EXPECT_EQ(two.nodes[0].display, "Host record");
    EXPECT_EQ(two.nodes[1].type, "PARTS");

    Tree parts = children("L-BIB", many, "PARTS");
    ASSERT_EQ(parts.error, 0);
    ASSERT_EQ(parts.nodes.size(), 100u);
    EXPECT_EQ(parts.nodes[0].type, "LINK_INFO");
    EXPECT_EQ(parts.nodes[0].library, "L-BIB");
    EXPECT_EQ(parts.nodes[0].leaf, " "); // every part links back to its host
    EXPECT_EQ(parts.nodes[0].display, "L-BIB - " + std::to_string(parts.nodes[0].number));

    long alone = title("Lonely Ytterøy");
    long part = title("Ytterøy part", alone);
    Tree up = children("L-BIB", part, "HOST");
    ASSERT_EQ(up.nodes.size(), 1u);
    EXPECT_EQ(up.nodes[0].number, alone);
    EXPECT_EQ(up.nodes[0].leaf, " ");

    // The loan history of item 1 (the demo's two records and the one added here): its records
    // link nowhere.
    Tree history = children("L-ITM", 1, "LNH");
    ASSERT_EQ(history.error, 0);
    ASSERT_EQ(history.nodes.size(), 3u);
    for (const auto &node : history.nodes) {
        EXPECT_EQ(node.library, "L-LOH");
        EXPECT_EQ(node.type, "LINK_INFO");
        EXPECT_EQ(node.leaf, "Y");
    }

    EXPECT_EQ(children("L-XYZ", many, "LINK_INFO").error, 152);
    EXPECT_EQ(children("L-BIB", many, "NOSUCH").error, 142);
}

// C1504: each message of three-digit length and text becomes a line after one blank line, also
// a message of 100 characters or more; no messages, no lines.
TEST_F(TreeView, MessagesAsLines) {
    configure("");
    std::string longText(120, 'x');
    std::string texts = "005Hello007Goodbye" + num(static_cast<long>(longText.size()), 3) + longText;
    WireReply r = send("C1504", pad("03", 162) + pad(texts, 2000));
    ASSERT_EQ(r.header.error_control_id, 0);
    std::string b = body(r);
    ASSERT_GE(b.size(), 2166u);
    EXPECT_EQ(b.substr(2162, 4), "0004");
    std::string lines = b.substr(2166);
    size_t hello = lines.find("Hello"), bye = lines.find("Goodbye"), whole = lines.find(longText);
    EXPECT_NE(hello, std::string::npos);
    EXPECT_LT(hello, bye);
    EXPECT_NE(bye, std::string::npos);
    EXPECT_NE(whole, std::string::npos);
    EXPECT_EQ(lines.find("xGoodbye"), std::string::npos);

    WireReply none = send("C1504", pad("00", 162) + pad("", 2000));
    ASSERT_EQ(none.header.error_control_id, 0);
    EXPECT_EQ(body(none).substr(2162, 4), "0000");
}

// C1502: the node's information is the TREEINFO display as well-formed XML, the same that
// xsltproc makes of the record's document with the same style sheet.
TEST_F(TreeView, NodeInformationIsXml) {
    configure("");
    const std::string input = demo->dir() + "/run/xdebug.xml";
    std::remove(input.c_str());
    long id = store(entry("LDR", "", "00000nam a2200000 a 4500") +
                    entry("100", "1 ", "$$aN\u00e6ss, \u00c5se & <Co>") +
                    entry("245", "10", "$$aInformative Skogvik") +
                    entry("264", " 1", "$$c2024"));
    ASSERT_GT(id, 0);
    WireReply r = send("C1502", "L-BIB" + num(id, 9) + std::string(86, ' ') + pad("BIB", 10));
    ASSERT_EQ(r.header.error_control_id, 0) << r.header.error_text;
    std::string b = body(r);
    ASSERT_GT(b.size(), 110u);
    EXPECT_EQ(b.substr(0, 5), "L-BIB");
    EXPECT_EQ(b.substr(10, 9), num(id, 9));
    std::string xml = b.substr(110);
    ASSERT_LE(xml.size(), 50000u);
    EXPECT_NE(xml.find("Informative Skogvik"), std::string::npos) << xml;
    std::string path = demo->dir() + "/treeinfo.xml";
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);
    EXPECT_EQ(WIRE_Run("xmllint --noout '" + path + "' 2>/dev/null"), 0) << xml;

    const std::string peer = demo->dir() + "/treeinfo.xsltproc";
    ASSERT_EQ(WIRE_Run("xsltproc -o '" + peer + "' '" + demo->dir() + "/xsl/treeinfo.xsl' '" +
                       input + "' 2>/dev/null"),
              0);
    std::ifstream in(peer, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_NE(expected.str().find("Informative Skogvik"), std::string::npos);
    EXPECT_EQ(xml, expected.str());
}

struct Deleted {
    int error = 0;
    std::string base, codes, texts;
    std::vector<long> numbers;
    std::vector<std::string> libraries;
};

class TreeDelete : public TreeView {
protected:
    Deleted remove(long number, const std::string &mode, const WireLogin &login = cataloguer()) {
        WireReply r = send("C1505", num(number, 9) + pad("", 20) + mode, "", login);
        Deleted d;
        d.error = r.header.error_control_id;
        std::string b = body(r);
        if (b.size() < 2915) return d;
        d.base = trim(b.substr(9, 20));
        d.codes = b.substr(30, 162);
        d.texts = trim(b.substr(192, 2000));
        long n = std::atol(b.substr(2912, 3).c_str());
        for (long i = 0; i < n && 2915 + 14 * (i + 1) <= static_cast<long>(b.size()); ++i) {
            d.numbers.push_back(std::atol(b.substr(2915 + 14 * static_cast<size_t>(i), 9).c_str()));
            d.libraries.push_back(b.substr(2924 + 14 * static_cast<size_t>(i), 5));
        }
        return d;
    }
    // The stored record as C0202 gives it: "tag+indicators|data" per entry; empty when gone.
    std::vector<std::string> stored(long number, int *error = nullptr) {
        WireReply r = send("C0202", num(number, 9) + std::string(403, ' '));
        if (error != nullptr) *error = r.header.error_control_id;
        std::vector<std::string> out;
        std::string b = body(r);
        if (b.size() < 431) return out;
        std::string flat = b.substr(431, std::stoul(b.substr(425, 6)));
        for (size_t at = 0; at + 10 <= flat.size();) {
            size_t n = std::stoul(flat.substr(at, 4));
            if (n < 6 || at + 4 + n > flat.size()) break;
            out.push_back(trim(flat.substr(at + 4, 3)) + "|" + flat.substr(at + 10, n - 6));
            at += 4 + n;
        }
        return out;
    }
};

// Mode "Y" blanks the title to its numbers and the mark; another mode deletes an unlinked
// title, refuses a linked one through the check areas; a user without the cataloguing
// permission is refused both.
TEST_F(TreeDelete, BlankOrDelete) {
    configure("");
    long marked = title("Doomed Hammarvik");
    Deleted y = remove(marked, "Y");
    ASSERT_EQ(y.error, 0);
    EXPECT_EQ(y.base, "BIB");
    ASSERT_EQ(y.numbers, (std::vector<long>{marked}));
    EXPECT_EQ(y.libraries[0], "L-BIB");
    std::vector<std::string> left = stored(marked);
    ASSERT_FALSE(left.empty());
    bool mark = false;
    for (const std::string &f : left) {
        std::string tag = f.substr(0, f.find('|'));
        EXPECT_TRUE(tag == "001" || tag == "002" || tag == "LDR" || tag == "CAT") << f;
        if (tag == "LDR") mark = trim(f.substr(4)) == "DELETED";
    }
    EXPECT_TRUE(mark) << testing::PrintToString(left);

    long host = title("Linked Hammarvik");
    long part = title("Linked Hammarvik part", host);
    Deleted refused = remove(host, "N");
    EXPECT_EQ(refused.error, 0);
    EXPECT_TRUE(refused.numbers.empty());
    EXPECT_NE(refused.codes, std::string(162, '0'));
    EXPECT_FALSE(stored(host).empty());

    EXPECT_NE(remove(part, "N", desk()).error, 0);
    EXPECT_NE(remove(part, "Y", desk()).error, 0);
    EXPECT_FALSE(stored(part).empty());

    Deleted gone = remove(part, "N");
    ASSERT_EQ(gone.error, 0);
    EXPECT_EQ(gone.numbers, (std::vector<long>{part}));
    int error = 0;
    EXPECT_TRUE(stored(part, &error).empty());
    EXPECT_NE(error, 0);
}

// C1503: the refusals as tree messages with result 20 (and C1504's lines of them), a title
// linked under another title (its host link field takes the host's number), the items of a
// title's item node linked to another title, and the cataloguing permission.
struct Linked {
    int error = 0;
    std::string text, codes, texts;
};

class TreeLink : public TreeDelete {
protected:
    Linked link(const std::string &lib1, long rec1, const std::string &type1, const std::string &lib2,
                long rec2, const std::string &type2, const WireLogin &login = cataloguer()) {
        std::string b = pad(lib1, 5) + num(rec1, 9) + std::string(86, ' ') + pad(type1, 10) +
                        pad(lib2, 5) + num(rec2, 9) + std::string(86, ' ') + pad(type2, 10);
        WireReply r = send("C1503", b, "", login);
        Linked l;
        l.error = r.header.error_control_id;
        l.text = trim(r.header.error_text);
        std::string rb = body(r);
        if (rb.size() >= 220 + 2162) {
            l.codes = rb.substr(220, 162);
            l.texts = trim(rb.substr(382, 2000));
        }
        return l;
    }
    std::string field(long number, const std::string &tag) {
        for (const std::string &f : stored(number))
            if (f.compare(0, tag.size() + 1, tag + "|") == 0) return f.substr(tag.size() + 1);
        return "";
    }
};

TEST_F(TreeLink, RefusalsAndLinks) {
    configure("");
    long host = title("Linking Ostervik host");
    long part = title("Linking Ostervik part");
    struct Case {
        const char *lib1;
        const char *type1;
        const char *lib2;
        const char *type2;
        const char *code;
    } refusals[] = {
        {"L-BIB", "BIB", "L-HOL", "HOL", "0100"}, // other library
        {"L-BIB", "BIB", "L-BIB", "HOL", "0102"}, // the second node is no title
        {"L-BIX", "BIX", "L-BIX", "BIX", "0101"}, // no such file
        {"L-BIB", "ZZZ", "L-BIB", "BIB", "0101"}, // no link of that name
    };
    for (const Case &c : refusals) {
        Linked l = link(c.lib1, part, c.type1, c.lib2, host, c.type2);
        EXPECT_EQ(l.error, 20) << c.code;
        EXPECT_EQ(l.text, "The records were not linked") << c.code;
        EXPECT_EQ(l.codes.substr(0, 6), std::string("01") + c.code) << c.code;
        ASSERT_GE(l.texts.size(), 3u) << c.code;
        EXPECT_EQ(std::stoul(l.texts.substr(0, 3)), l.texts.size() - 3) << l.texts;
        // C1504 turns the message into a line after the blank one.
        WireReply lines = send("C1504", pad(l.codes, 162) + pad(l.texts, 2000));
        std::string lb = body(lines);
        ASSERT_GE(lb.size(), 2166u);
        EXPECT_EQ(lb.substr(2162, 4), "0002") << c.code;
        EXPECT_NE(lb.find(l.texts.substr(3)), std::string::npos) << c.code;
    }
    EXPECT_EQ(field(part, "773"), "") << "nothing linked";

    Linked ok = link("L-BIB", part, "BIB", "L-BIB", host, "BIB");
    ASSERT_EQ(ok.error, 0) << ok.text << " " << ok.texts;
    EXPECT_EQ(ok.codes.substr(0, 2), "00");
    EXPECT_NE(field(part, "773").find("$$w" + num(host, 9)), std::string::npos)
        << testing::PrintToString(stored(part));
    // The host's tree now shows the part under its parts link.
    Tree t = tree("C1506", host);
    bool shown = false;
    for (const Node &n : t.nodes)
        shown = shown || n.number == part;
    EXPECT_TRUE(shown);

    // The item node of title 1 (its items) linked to the new title: each item's title link.
    long other = title("Linking Ostervik items");
    Linked items = link("L-BIB", 1, "ITEMS", "L-BIB", other, "BIB");
    ASSERT_EQ(items.error, 0) << items.text << " " << items.texts;
    Tree moved = tree("C1506", other);
    // Each link name of the titles shows its records (the demo names the items twice).
    std::set<long> itemNodes;
    for (const Node &n : moved.nodes)
        if (n.library == "L-ITM") itemNodes.insert(n.number);
    EXPECT_EQ(itemNodes.size(), 2u) << "both items of title 1 now belong to the new title";

    EXPECT_NE(link("L-BIB", part, "BIB", "L-BIB", other, "BIB", desk()).error, 0);
    EXPECT_NE(field(part, "773").find("$$w" + num(host, 9)), std::string::npos);
}

// A holdings link whose data-dictionary link does not exist (LOST, after TITLE): it stops a
// C1506 tree where it stands, the reply a success with the nodes made so far; C1501 ends with
// -142 on it.
class TreeBrokenLink : public TreeView {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_treelost_"));
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        const std::string path = demo->dir() + "/dict/appl.ad";
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string dict = text.str();
        const std::string after = "(HOLLNK)\nLINK=TITLE,LONG=Title,DEFIN=1,FORM=LKTITLE\n";
        size_t at = dict.find(after);
        ASSERT_NE(at, std::string::npos);
        dict.insert(at + after.size(), "LINK=LOST,LONG=Lost,DEFIN=9\n");
        std::ofstream(path) << dict;
        baseConfig = demo->config();
        treeConfig = "MaxLevel = 2\n";
        ASSERT_TRUE(demo->writeConfig(baseConfig + "\n(TreeView)\n" + treeConfig));
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
};

TEST_F(TreeBrokenLink, UnknownLinkStopsTheTreeAndEndsChildren) {
    // Title 1: its holding 1, the holding's title link back to title 1, then LOST.
    Tree t = tree("C1506", 1);
    ASSERT_EQ(t.error, 0);
    std::string shown;
    for (const Node &n : t.nodes)
        shown += std::to_string(n.level) + " " + n.library + " " + n.type + "; ";
    ASSERT_EQ(t.nodes.size(), 5u) << shown;
    EXPECT_EQ(t.nodes[1].type, "HOLDINGS");
    EXPECT_EQ(t.nodes[2].library, "L-HOL");
    EXPECT_EQ(t.nodes[3].type, "TITLE");
    EXPECT_EQ(t.nodes[4].level, 4);
    EXPECT_EQ(t.nodes[4].number, 1);
    for (const Node &n : t.nodes)
        EXPECT_NE(n.type, "ITEMS") << "the links after the stop are not walked";

    EXPECT_EQ(children("L-HOL", 1, "LOST").error, 142);
    EXPECT_EQ(children("L-HOL", 1, "LINK_INFO").error, 142);
    Tree title = children("L-HOL", 1, "TITLE");
    EXPECT_EQ(title.error, 0);
    EXPECT_EQ(title.nodes.size(), 1u);
}

} // namespace
