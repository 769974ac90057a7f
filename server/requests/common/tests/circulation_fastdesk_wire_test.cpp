// The fast desk (C0453) over the wire: checked loans with their confirmable entries, forced
// loans, returns and the receipts they print, on the real Server and the demo pool.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::desk;
using deskwire::trim;

DemoRuntime *demo = nullptr;

// Items of title 4: FD-1 and FD-4 of status 01, FD-2 and FD-3 of status 03 (not to be lent);
// borrower 1 may not override ("206" N), borrower 3 may.
void writeData(const std::string &d) {
    std::ofstream(d + "/records/items.txt")
        << "BAR FD-1\nBIB 000000004\nSUB ZB\nSTA 01\nA95 01\n\n"
        << "BAR FD-2\nBIB 000000004\nSUB ZB\nSTA 03\nA95 03\n\n"
        << "BAR FD-3\nBIB 000000004\nSUB ZB\nSTA 03\nA95 03\n\n"
        << "BAR FD-4\nBIB 000000004\nSUB ZB\nSTA 01\nA95 01\n";
}

struct Entry {
    int number = 0;
    std::string flag, text;
};

struct Fast {
    int code = 0, message = 0;
    std::string prtfile, force;
    int count = -1;
    std::vector<Entry> entries;
};

const char *kPatron1 = "20001000000001";
const char *kPatron3 = "20001000000003";

class FastDesk : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_fastdesk_"));
        const std::string &d = demo->dir();
        writeData(d);
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240229 1000\n";
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    Fast send(const char *action, const char *patron, const char *barcode, const char *force,
              const std::string &prtfile = "") {
        char body[300];
        std::snprintf(body, sizeof body, "%02d%-100.100s%-100.100s%-20.20s%-30.30s%-1.1s%-1.1s", 1,
                      prtfile.c_str(), "", patron, barcode, force, "");
        WireReply reply;
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0453", action) + body, reply));
        Fast f;
        f.code = reply.header.error_code;
        f.message = reply.header.error_control_id;
        std::string b = reply.record();
        if (b.size() < IFC_HDR_LEN + 256) return f;
        b = b.substr(IFC_HDR_LEN);
        f.prtfile = trim(b.substr(2, 100));
        f.force = trim(b.substr(252, 1));
        f.count = std::atoi(b.substr(254, 2).c_str());
        for (size_t at = 256; at + 10 <= b.size();) {
            int length = std::atoi(b.substr(at, 4).c_str());
            if (length < 10 || at + static_cast<size_t>(length) > b.size()) break;
            Entry e;
            e.number = std::atoi(b.substr(at + 4, 4).c_str());
            e.flag = b.substr(at + 8, 1);
            EXPECT_EQ(b.substr(at + 9, 1), "L");
            e.text = b.substr(at + 10, static_cast<size_t>(length) - 10);
            f.entries.push_back(e);
            at += static_cast<size_t>(length);
        }
        EXPECT_EQ(f.count, static_cast<int>(f.entries.size()));
        return f;
    }

    // A print file name of the reply, relative to the Server's working directory.
    static std::string path(const std::string &name) {
        return name.empty() || name[0] == '/' ? name : demo->dir() + "/run/" + name;
    }
    // The real path of Server's temporary folder: replies name their print files in it, the
    // only form the client's file transfer takes.
    static std::string tempFolder() {
        char real[PATH_MAX];
        return realpath((demo->dir() + "/run/tmp").c_str(), real) != nullptr ? real : "";
    }
    // xmllint's verdict on the receipt's XML (its "## - " lines for the print utility taken
    // off); the receipt holds the borrower and the item.
    static bool wellFormed(const std::string &file, const char *item) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t xml = text.find('<');
        if (xml == std::string::npos) return false;
        EXPECT_NE(text.find("class=\"barcode\""), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("class=\"item\">") + item), std::string::npos) << text;
        std::string copy = demo->dir() + "/receipt.xml";
        std::ofstream(copy) << text.substr(xml);
        return WIRE_Run("xmllint --noout '" + copy + "' 2>/dev/null") == 0;
    }
    static off_t size(const std::string &file) {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 ? st.st_size : -1;
    }

    WireClient client_;
};

TEST_F(FastDesk, AnUnknownPatronIsOneEntry) {
    Fast f = send("LOAN", "NOBODY", "FD-1", "N");
    EXPECT_EQ(f.code, 0);
    ASSERT_EQ(f.entries.size(), 1u);
    EXPECT_EQ(f.entries[0].number, 116);
    EXPECT_EQ(f.entries[0].flag, "N");
    EXPECT_EQ(f.entries[0].text, "Borrower not found");
    EXPECT_EQ(f.prtfile, "");
}

TEST_F(FastDesk, CheckedThenForcedLoan) {
    // Borrower 3 and an item of status 03: the checks' lines come back to be confirmed and
    // nothing is lent; his override permission comes back in the force flag.
    Fast checked = send("LOAN", kPatron3, "FD-2", "N");
    EXPECT_EQ(checked.code, 0);
    ASSERT_FALSE(checked.entries.empty());
    bool status = false;
    for (const Entry &e : checked.entries) {
        EXPECT_EQ(e.number, 0);
        EXPECT_EQ(e.flag, "Y");
        status = status || e.text.find("may not be lent") != std::string::npos;
    }
    EXPECT_TRUE(status);
    // The heading line of the checks' table is a spacer: a blank entry.
    bool spacer = false;
    for (const Entry &e : checked.entries)
        spacer = spacer || trim(e.text).empty();
    EXPECT_TRUE(spacer);
    EXPECT_EQ(checked.force, "Y");
    EXPECT_EQ(checked.prtfile, "");
    // Confirmed: lent without entries, the force flag reads "N", the receipt is printed.
    Fast forced = send("LOAN", kPatron3, "FD-2", "Y");
    EXPECT_EQ(forced.code, 0) << forced.message;
    EXPECT_TRUE(forced.entries.empty());
    EXPECT_EQ(forced.force, "N");
    ASSERT_FALSE(forced.prtfile.empty());
    EXPECT_TRUE(wellFormed(path(forced.prtfile), "FD-2"));
    // Lent now: a second loan is checked and refused with entries.
    EXPECT_FALSE(send("LOAN", kPatron3, "FD-2", "N").entries.empty());
    // Borrower 1 may not override: his forced loan is checked as an unforced one.
    Fast refused = send("LOAN", kPatron1, "FD-3", "Y");
    EXPECT_EQ(refused.code, 0);
    EXPECT_FALSE(refused.entries.empty());
    EXPECT_EQ(refused.force, "N");
    EXPECT_EQ(refused.prtfile, "");
    // Still not lent: the return finds no loan.
    Fast back = send("RETURN", "", "FD-3", "N");
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].number, 105);
}

TEST_F(FastDesk, ReceiptsOfLoansAndReturns) {
    // A blank name: the receipt goes to a new file of the temporary directory, named back.
    Fast lent = send("LOAN", kPatron1, "FD-1", "N");
    EXPECT_EQ(lent.code, 0) << lent.message;
    EXPECT_TRUE(lent.entries.empty());
    ASSERT_EQ(lent.prtfile.find(tempFolder() + "/"), 0u) << lent.prtfile;
    EXPECT_GT(size(path(lent.prtfile)), 0);
    EXPECT_TRUE(wellFormed(path(lent.prtfile), "FD-1"));
    // The return prints its receipt into a name the Server gave out before.
    std::string given = "../run/tmp/ABCDEFGHIJKL.TMP";
    std::ofstream(path(given)).flush();
    ASSERT_EQ(size(path(given)), 0);
    Fast back = send("RETURN", "", "FD-1", "N", given);
    EXPECT_EQ(back.code, 0) << back.message;
    EXPECT_TRUE(back.entries.empty());
    EXPECT_EQ(back.prtfile, tempFolder() + "/ABCDEFGHIJKL.TMP");
    EXPECT_GT(size(path(given)), 0);
    EXPECT_TRUE(wellFormed(path(given), "FD-1"));
    // The return receipt carries the due date the closed loan had, both dates as the desk
    // shows them.
    std::ifstream in(path(given));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<span class=\"returned\">29.02.2024</span> <span class=\"due\">28.03.2024</span>"),
              std::string::npos)
        << text;
    // The name as the reply gave it, its real path, is taken as one Server gave out.
    Fast again = send("LOAN", kPatron1, "FD-1", "N", back.prtfile);
    EXPECT_EQ(again.code, 0) << again.message;
    EXPECT_EQ(again.prtfile, back.prtfile);
    EXPECT_TRUE(wellFormed(path(given), "FD-1"));
    ASSERT_EQ(send("RETURN", "", "FD-1", "N").code, 0);
    // A return of an item not on loan: 105 and no print file.
    Fast none = send("RETURN", "", "FD-4", "N");
    ASSERT_EQ(none.entries.size(), 1u);
    EXPECT_EQ(none.entries[0].number, 105);
    EXPECT_EQ(none.entries[0].flag, "N");
    EXPECT_EQ(none.prtfile, "");
}

TEST_F(FastDesk, ANameOutsideTheTemporaryDirectoryIsNotWritten) {
    const std::string outside = demo->dir() + "/outside.xml";
    const std::string lookalike = "../run/tmp/../ABCDEFGHIJKL.TMP";
    struct Row {
        const char *what;
        std::string name, target;
    } rows[] = {{"an absolute name elsewhere", outside, outside},
                {"a name that climbs out", lookalike, demo->dir() + "/run/ABCDEFGHIJKL.TMP"},
                {"a real path that climbs out", tempFolder() + "/../ABCDEFGHIJKL.TMP",
                 demo->dir() + "/run/ABCDEFGHIJKL.TMP"},
                {"a temporary name never given out", "../run/tmp/ZZZZZZZZZZZZ.TMP",
                 demo->dir() + "/run/tmp/ZZZZZZZZZZZZ.TMP"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Fast lent = send("LOAN", kPatron1, "FD-4", "N", r.name);
        EXPECT_EQ(lent.code, 0) << lent.message;
        EXPECT_EQ(size(r.target), -1);
        EXPECT_NE(lent.prtfile, r.name);
        EXPECT_EQ(lent.prtfile.find(tempFolder() + "/"), 0u) << lent.prtfile;
        EXPECT_GT(size(path(lent.prtfile)), 0);
        ASSERT_EQ(send("RETURN", "", "FD-4", "N").code, 0);
    }
}

} // namespace
