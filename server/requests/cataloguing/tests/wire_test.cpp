// The catalogue record requests over the wire: the real Server on a demo pool built by the demo
// command file, asked by the demo cataloguer.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/requests/cataloguing/tests/cat_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using catwire::entry;
using catwire::num;
using catwire::pad;
using catwire::readFile;
using catwire::trim;

DemoRuntime *demo = nullptr;

// The entries of a flat record as lines of tag (3), indicators (2), "|" and the data; the walk
// stops at the first entry that is not whole.
std::vector<std::string> fields(const std::string &flat) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at + 4 <= flat.size()) {
        std::string length = flat.substr(at, 4);
        if (length.find_first_not_of("0123456789") != std::string::npos) break;
        size_t n = std::stoul(length);
        if (n < 6 || at + 4 + n > flat.size()) break;
        out.push_back(flat.substr(at + 4, 5) + "|" + flat.substr(at + 4 + 6, n - 6));
        at += 4 + n;
    }
    return out;
}
// The same entry with other data.
std::string with(const std::string &field, const std::string &data) {
    return entry(field.substr(0, 3), field.substr(3, 2), data);
}

struct Opened {
    int error = 0;
    std::string text;
    std::string status, bar, flat;
    long number = 0;
    int lines = 0;
};

struct Updated {
    int error = 0;
    std::string text;
    std::string errors, params, positions, fixLibrary, bar, flat;
    long number = 0;
    int lines = 0;
};

class Cataloguing : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_cat_"));
        ASSERT_TRUE(demo->setPort());
        // A clock that stands still: the stamps of a change and of the record read after it
        // never fall on two sides of a second or of midnight.
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20260301 1015\n";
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

    static WireLogin cataloguer(const char *library = "L-BIB") {
        WireLogin l;
        l.user = "CATALOGUER";
        l.password = "DEMO-CAT";
        l.library = library;
        return l;
    }
    WireReply send(const std::string &code, const std::string &action, const std::string &body,
                   const WireLogin &login = cataloguer()) {
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, code, action) + body, reply));
        return reply;
    }
    static std::string body(const WireReply &r) {
        std::string rec = r.record();
        return rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
    }

    Opened open(long number, const WireLogin &login = cataloguer()) {
        WireReply r = send("C0202", "", num(number, 9) + std::string(403, ' '), login);
        Opened o;
        o.error = r.header.error_control_id;
        o.text = r.header.error_text;
        std::string b = body(r);
        if (b.size() < 431) return o;
        o.status = b.substr(9, 3);
        o.bar = trim(b.substr(12, 200));
        o.number = std::stol(b.substr(412, 9));
        o.lines = std::stoi(b.substr(421, 4));
        o.flat = b.substr(431, std::stoul(b.substr(425, 6)));
        return o;
    }

    Updated update(const std::string &action, long number, const std::string &flat,
                   int position = 0, const WireLogin &login = cataloguer(), long dlen = -1) {
        std::string b = pad("", 20) + std::string(162, '0') + std::string(2000, ' ') +
                        std::string(720, '0') + num(position, 6) + std::string(406, ' ') +
                        num(number, 9) + num(static_cast<long>(fields(flat).size()), 4) +
                        num(dlen < 0 ? static_cast<long>(flat.size()) : dlen, 6) + flat;
        WireReply r = send("C0203", action, b, login);
        Updated u;
        u.error = r.header.error_control_id;
        u.text = r.header.error_text;
        std::string rb = body(r);
        if (rb.size() < 3333) return u;
        u.errors = rb.substr(20, 162);
        u.params = rb.substr(182, 2000);
        u.positions = rb.substr(2182, 720);
        u.fixLibrary = rb.substr(2908, 5);
        u.bar = trim(rb.substr(2914, 200));
        u.number = std::stol(rb.substr(3314, 9));
        u.lines = std::stoi(rb.substr(3323, 4));
        u.flat = rb.substr(3333, std::stoul(rb.substr(3327, 6)));
        return u;
    }

    // A new record stored with UPDATE and number 0 from a sample's text with another title
    // and ISBN, so that it duplicates nothing; its number.
    long newRecord(const std::string &title) {
        std::string flat;
        for (const std::string &f : fields(open(1).flat)) {
            std::string tag = f.substr(0, 3), data = f.substr(6);
            if (tag == "020" || tag == "001" || tag == "CAT" || tag == "FMT") continue;
            if (tag == "245") data = "$$a" + title;
            flat += with(f, data);
        }
        Updated u = update("UPDATE", 0, flat);
        EXPECT_EQ(u.error, 0) << u.text;
        EXPECT_EQ(u.errors.substr(0, 2), "00");
        return u.number;
    }

    std::string lockPath(long number) {
        return demo->dir() + "/run/tmp/L001" + num(number, 9) + ".lck";
    }

    WireClient client_;
};

TEST_F(Cataloguing, OpenRecordForEditing) {
    Opened o = open(1);
    ASSERT_EQ(o.error, 0);
    EXPECT_EQ(o.status, "NNN");
    EXPECT_EQ(o.number, 1);
    EXPECT_FALSE(o.bar.empty());
    std::vector<std::string> f = fields(o.flat);
    EXPECT_EQ(static_cast<int>(f.size()), o.lines);

    // yaz-marcdump's reading of the first sample: every subfield that C0202 returns of a data
    // field stands in the sample's line of that tag and indicators.
    std::string dump = demo->dir() + "/sample1.txt";
    ASSERT_EQ(WIRE_Run("gzip -dc /usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz | "
                       "yaz-marcdump -f ISO-8859-1 -t UTF-8 -o line /dev/stdin | "
                       "sed '/^$/q' > '" + dump + "'"),
              0);
    std::vector<std::string> sample;
    std::istringstream lines(readFile(dump));
    for (std::string line; std::getline(lines, line);)
        sample.push_back(line);
    int compared = 0;
    for (const std::string &field : f) {
        std::string tag = field.substr(0, 3), data = field.substr(6);
        if (tag < "010" || tag > "999" || data.compare(0, 2, "$$") != 0) continue;
        std::string line;
        for (const std::string &l : sample)
            if (l.compare(0, 3, tag) == 0) line = l;
        ASSERT_FALSE(line.empty()) << tag;
        EXPECT_EQ(line.substr(4, 2), field.substr(3, 2)) << tag;
        for (size_t at = 0; at != std::string::npos;) {
            size_t next = data.find("$$", at + 2);
            std::string part = data.substr(at, next == std::string::npos ? next : next - at);
            EXPECT_NE(line.find("$" + part.substr(2, 1) + " " + part.substr(3)), std::string::npos)
                << tag << " " << part << " in " << line;
            ++compared;
            at = next;
        }
    }
    EXPECT_GE(compared, 3);
}

// The effective action tests the action as sent: record number 0 makes UPDATE into NEW, the
// deletion mark makes REPLACE into DELETE and UPDATE-CHK into DELETE-CHK.
TEST_F(Cataloguing, UpdateActionsAndWhatStorageThenHolds) {
    enum Expect { STORED_NEW, CHANGED, DELETED, UNCHANGED };
    struct Row {
        const char *action;
        bool numberZero;
        bool mark;
        int error;
        Expect storage;
    } rows[] = {
        {"UPDATE", true, false, 0, STORED_NEW},
        {"UPDATE", false, false, 0, CHANGED},
        {"UPDATE-CHK", true, false, 0, UNCHANGED},
        {"REPLACE", false, false, 903, UNCHANGED},
        {"REPLACE", false, true, 0, DELETED},
        {"UPDATE-CHK", false, true, 0, DELETED},
        {"SORT", false, false, 0, UNCHANGED},
        {"CHECK", false, false, 0, UNCHANGED},
        {"BOGUS", false, false, 903, UNCHANGED},
        {"UPDATE-CHK", true, true, 457, UNCHANGED}, // DELETE-CHK of no stored record
        {"REPLACE", true, true, 457, UNCHANGED},
        {"UPDATE", true, true, 0, UNCHANGED},       // NEW, refused: no field DEL in the file
        {"UPDATE", false, true, 0, UNCHANGED},      // stays UPDATE: the check refuses tag DEL
        {"FIX  NOSUCH", false, false, 184, UNCHANGED}, // the script's own message
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.action) + (r.numberZero ? " number 0" : "") +
                     (r.mark ? " with the deletion mark" : ""));
        long number = newRecord("Stored as it was");
        ASSERT_GT(number, 0);
        std::string before = open(number).flat;
        std::string flat;
        for (const std::string &f : fields(before)) {
            // A new record carries no administrative lines of a stored one.
            if (r.numberZero && (f.compare(0, 3, "CAT") == 0 || f.compare(0, 3, "001") == 0 ||
                                 f.compare(0, 3, "FMT") == 0))
                continue;
            std::string data = f.substr(6);
            if (f.compare(0, 3, "245") == 0) data = "$$aChanged by the update";
            // A text that only looks like the mark is not the mark.
            if (f.compare(0, 3, "008") == 0 && !r.mark) data += "0010DEL  L$$aY";
            flat += with(f, data);
        }
        // The mark is a field DEL with any indicators.
        if (r.mark) flat += entry("DEL", "01", "$$aY");
        Updated u = update(r.action, r.numberZero ? 0 : number, flat);
        EXPECT_EQ(u.error, r.error) << u.text;
        EXPECT_EQ(u.fixLibrary, "L-BIB");
        Opened after = open(number);
        switch (r.storage) {
        case STORED_NEW: {
            EXPECT_GT(u.number, number) << u.errors.substr(0, 20);
            Opened created = open(u.number);
            ASSERT_EQ(created.error, 0);
            // Field for field as sent, the record's own administrative lines aside.
            std::vector<std::string> sent = fields(flat), stored;
            for (const std::string &f : fields(created.flat))
                if (f.compare(0, 3, "CAT") != 0 && f.compare(0, 3, "FMT") != 0 &&
                    f.compare(0, 3, "001") != 0 && f.compare(0, 3, "LDR") != 0)
                    stored.push_back(f);
            std::vector<std::string> expected;
            for (const std::string &f : sent)
                if (f.compare(0, 3, "LDR") != 0) expected.push_back(f);
            EXPECT_EQ(stored, expected);
            EXPECT_EQ(after.flat, before);
            break;
        }
        case CHANGED:
            EXPECT_EQ(u.errors.substr(0, 2), "00");
            EXPECT_NE(after.flat.find("Changed by the update"), std::string::npos);
            EXPECT_EQ(u.bar, after.bar);
            break;
        case DELETED:
            EXPECT_EQ(after.error, 457);
            EXPECT_EQ(u.bar, "");
            break;
        case UNCHANGED:
            EXPECT_EQ(after.flat, before);
            if (r.numberZero) EXPECT_EQ(u.number, 0); // checked as NEW-CHK, refused
            // An update that stores nothing answers success and names the check's message:
            // the client can tell it from a store only by those numbers.
            if (std::string(r.action) == "UPDATE") {
                EXPECT_EQ(u.errors.substr(0, 6), "010141");
            }
            break;
        }
    }
}

// A delete of a record that other records link to (the demo's title 2: its orders, items and
// holdings) deletes nothing: the plain DELETE answers it as a refusal with the check's reason,
// the checking DELETE-CHK with its findings, as its callers show them; the record stays.
TEST_F(Cataloguing, ADeleteTheCheckRefusesIsARefusal) {
    std::string flat = open(2).flat;
    ASSERT_FALSE(flat.empty());
    flat += entry("DEL", "  ", "$$aY");
    Updated plain = update("REPLACE", 2, flat);
    EXPECT_EQ(plain.error, 140) << plain.text;
    EXPECT_EQ(plain.text, "The record is not deleted: Other records still link to this record");
    EXPECT_EQ(plain.errors.substr(0, 6), "010140");
    EXPECT_EQ(open(2).error, 0);
    Updated checked = update("UPDATE-CHK", 2, flat);
    EXPECT_EQ(checked.error, 0) << checked.text;
    EXPECT_EQ(checked.errors.substr(0, 6), "010140");
    EXPECT_EQ(open(2).error, 0);
}

// The data of the first field of tag in a flat text ("" when none).
std::string flatValue(const std::string &flat, const std::string &tag) {
    for (const std::string &f : fields(flat))
        if (f.compare(0, 3, tag) == 0) return f.substr(6);
    return "";
}

// A title stored through C0203 carries the day it was created (CRE) and the date and time of
// its last change (CHG); a change keeps the stored creation date whatever the client sends for
// it, and a refused change stores no date. (The days themselves move in the selective
// dissemination tests, which set the clock.)
TEST_F(Cataloguing, TitlesCarryTheirCreationAndChangeDates) {
    long number = newRecord("A record with its dates");
    Opened created = open(number);
    ASSERT_EQ(created.error, 0);
    std::string today = flatValue(created.flat, "CRE");
    ASSERT_EQ(today.size(), 8u) << created.flat;
    EXPECT_EQ(today.find_first_not_of("0123456789"), std::string::npos) << today;
    std::string first = flatValue(created.flat, "CHG");
    ASSERT_EQ(first.size(), 14u) << created.flat;
    EXPECT_EQ(first.substr(0, 8), today);

    struct Row {
        const char *what, *action;
        bool stored;
    } rows[] = {{"a refused change", "UPDATE-CHK", false}, {"a change", "UPDATE", true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::string flat;
        for (const std::string &f : fields(open(number).flat)) {
            std::string tag = f.substr(0, 3), data = f.substr(6);
            if (tag == "CRE") data = "19990101";
            if (tag == "CHG") data = "19990101000000";
            // The refused change gives field 100 the second indicator 9.
            flat += tag == "100" && !r.stored ? entry("100", f.substr(3, 1) + "9", data)
                                              : with(f, data);
        }
        Updated u = update(r.action, number, flat);
        EXPECT_EQ(u.error, 0) << u.text;
        EXPECT_EQ(u.errors.substr(0, 2), r.stored ? "00" : "01");
        Opened after = open(number);
        EXPECT_EQ(flatValue(after.flat, "CRE"), today);
        std::string changed = flatValue(after.flat, "CHG");
        if (r.stored)
            EXPECT_GE(changed, first);
        else
            EXPECT_EQ(changed, first);
    }
}

// A failing check stores nothing, answers 0 and carries the messages in the three buffers.
TEST_F(Cataloguing, FailingCheckKeepsTheStoredRecord) {
    long number = newRecord("A record to be checked");
    Opened before = open(number);
    // The ISBN of sample 1 makes it a duplicate of record 1.
    std::string isbn;
    long withIsbn = 1;
    for (; withIsbn < 20 && isbn.empty(); ++withIsbn)
        for (const std::string &f : fields(open(withIsbn).flat))
            if (f.compare(0, 3, "020") == 0) isbn = f;
    ASSERT_FALSE(isbn.empty());
    // Field 100 gets the second indicator 9, which the demo does not allow.
    std::string flat;
    int line = 0, at = 0;
    for (const std::string &f : fields(before.flat)) {
        ++at;
        if (f.compare(0, 3, "100") == 0) line = at;
        flat += f.compare(0, 3, "100") == 0 ? entry("100", f.substr(3, 1) + "9", f.substr(6))
                                            : with(f, f.substr(6));
    }
    ASSERT_GT(line, 0);
    flat += with(isbn, isbn.substr(6));
    Updated u = update("UPDATE-CHK", number, flat);
    EXPECT_EQ(u.error, 0);
    ASSERT_NE(u.errors.substr(0, 2), "00");
    EXPECT_EQ(u.errors.substr(0, 6), "010146");
    EXPECT_EQ(u.params.substr(0, 10), "0000000000");
    EXPECT_EQ(u.positions.substr(0, 4), num(line, 4)) << "the line of field 100 as sent";
    EXPECT_EQ(open(number).flat, before.flat);
    EXPECT_EQ(u.bar, before.bar);
    EXPECT_FALSE(u.bar.empty());

    // GET-BAR answers the stored record's bar text, CHECK-CAT only echoes.
    Updated bar = update("GET-BAR", number, flat);
    EXPECT_EQ(bar.error, 0);
    EXPECT_EQ(bar.bar, before.bar);
    EXPECT_EQ(bar.errors, std::string(162, '0'));
    EXPECT_EQ(trim(bar.params), "");
    Updated echo = update("CHECK-CAT", number, flat);
    EXPECT_EQ(echo.error, 0);
    EXPECT_EQ(echo.bar, "");
    EXPECT_EQ(echo.flat, flat);
}

TEST_F(Cataloguing, BadRecordTextIsRefused) {
    long number = newRecord("A record that bad input leaves alone");
    Opened before = open(number);
    std::string good = before.flat;
    struct Row {
        const char *name;
        std::string flat;
        long dlen;
        int error;
    } rows[] = {
        {"a length prefix past the end", good.substr(0, good.size() - 3), -1, 120},
        {"a length prefix below a field head", "0003245" + good, -1, 120},
        {"no digits where a length belongs", "xx" + good, -1, 120},
        {"the data length above the text sent", good, static_cast<long>(good.size()) + 500, 120},
        {"no record text", "", -1, 902},
        {"more than 45,000 bytes", good + entry("500", "", "$$a" + std::string(9000, 'x')) +
                                       entry("500", "", "$$a" + std::string(9000, 'x')) +
                                       entry("500", "", "$$a" + std::string(9000, 'x')) +
                                       entry("500", "", "$$a" + std::string(9000, 'x')) +
                                       entry("500", "", "$$a" + std::string(9000, 'x')),
         -1, 121},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Updated u = update("UPDATE", number, r.flat, 0, cataloguer(), r.dlen);
        EXPECT_EQ(u.error, r.error);
        EXPECT_EQ(open(number).flat, good);
    }
}

TEST_F(Cataloguing, RecordLocks) {
    struct Row {
        const char *name;
        const char *holder; // null: none; "": a directory in the lock file's place
        int openError;
        int updateError;
    } rows[] = {
        {"no lock", nullptr, 0, 0},
        {"own lock", "CATALOGUER", 0, 0},
        {"another user's lock", "SYS", 113, 113},
        {"unreadable lock", "", 0, 115},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        long number = newRecord("A record under a lock");
        std::string flat;
        for (const std::string &f : fields(open(number).flat))
            flat += with(f, f.compare(0, 3, "245") == 0 ? "$$aLocked title" : f.substr(6));
        std::string path = lockPath(number);
        if (r.holder != nullptr && r.holder[0] != 0) std::ofstream(path) << r.holder;
        if (r.holder != nullptr && r.holder[0] == 0) ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        Opened o = open(number);
        EXPECT_EQ(o.error, r.openError);
        if (r.openError == 0) EXPECT_FALSE(o.flat.empty());
        Updated u = update("UPDATE", number, flat);
        EXPECT_EQ(u.error, r.updateError);
        // Positive results are messages of the code's own group.
        if (r.updateError == 113) EXPECT_EQ(trim(u.text), "The record is locked by another user");
        WIRE_Run("rm -rf '" + path + "'");
        bool changed = open(number).flat.find("Locked title") != std::string::npos;
        EXPECT_EQ(changed, r.updateError == 0);
    }
    EXPECT_NE(demo->server.err().find("C0202: the lock of record"), std::string::npos);
    EXPECT_NE(demo->server.err().find("C0203: the lock of record"), std::string::npos);
}

// One window line: its column values and its hidden key.
struct Line {
    std::vector<std::string> columns;
    std::string key;
};

// The lines of a window-line list; each line's length counts its own four digits.
std::vector<Line> windowLines(const std::string &text) {
    std::vector<Line> out;
    size_t at = 0;
    while (at + 8 <= text.size()) {
        size_t n = std::stoul(text.substr(at, 4));
        size_t columns = std::stoul(text.substr(at + 4, 3));
        Line line;
        size_t p = at + 8;
        for (size_t c = 0; c < columns && p + 13 <= at + n; ++c) {
            size_t m = std::stoul(text.substr(p, 4));
            line.columns.push_back(text.substr(p + 13, m - 13));
            p += m;
        }
        line.key = text.substr(p, at + n - p);
        out.push_back(line);
        at += n;
    }
    return out;
}

struct CheckLines {
    int error = 0;
    std::string mandatory;
    int count = 0;
    std::vector<Line> lines;
};

TEST_F(Cataloguing, CheckMessagesAsWindowLines) {
    auto check = [&](const std::string &errors, const std::string &params,
                     const std::string &positions) {
        WireReply r = send("C0209", "", pad("", 20) + pad(errors, 162, '0') + pad(params, 2000) +
                                            pad(positions, 720, '0'));
        CheckLines c;
        c.error = r.header.error_control_id;
        std::string b = body(r);
        if (b.size() < 2907) return c;
        c.mandatory = b.substr(2902, 1);
        c.count = std::stoi(b.substr(2903, 4));
        c.lines = windowLines(b.substr(2907));
        return c;
    };

    // From an update whose check failed: one error on the line of field 100 (second
    // indicator 9), counted in the lines sent.
    long number = newRecord("A record for the check lines");
    std::string flat;
    int line = 0, at = 0;
    for (const std::string &f : fields(open(number).flat)) {
        ++at;
        if (f.compare(0, 3, "100") == 0) line = at;
        flat += f.compare(0, 3, "100") == 0 ? entry("100", f.substr(3, 1) + "9", f.substr(6))
                                            : with(f, f.substr(6));
    }
    ASSERT_GT(line, 0);
    Updated u = update("UPDATE-CHK", number, flat);
    ASSERT_EQ(u.errors.substr(0, 2), "01");
    CheckLines fromUpdate = check(u.errors, u.params, u.positions);
    EXPECT_EQ(fromUpdate.error, 0);
    EXPECT_EQ(fromUpdate.mandatory, "Y");
    ASSERT_EQ(fromUpdate.count, 2);
    ASSERT_EQ(fromUpdate.lines.size(), 2u);
    EXPECT_EQ(fromUpdate.lines[1].columns,
              (std::vector<std::string>{"cat_err.bmp", num(line, 4), "Second indicator not allowed"}));
    EXPECT_EQ(fromUpdate.lines[1].key, num(line, 4) + "2");

    // Warnings: the duplicate's key names the record found; parameters expand; a number of
    // neither group gets no line.
    std::string params = "02L1" "03L17" "00" "00" "00"        // 2502
                         "02La" "03Lbb" "00" "02Ld" "02Le"    // 0199
                         "00" "00" "00" "00" "00";            // 0998
    CheckLines warnings = check("03" "2502" "0199" "0998", params, "0000" "0012" "0003");
    EXPECT_EQ(warnings.error, 0);
    EXPECT_EQ(warnings.mandatory, "N");
    ASSERT_EQ(warnings.count, 3);
    ASSERT_EQ(warnings.lines.size(), 3u);
    EXPECT_EQ(warnings.lines[1].columns,
              (std::vector<std::string>{"cat_warn.bmp", "0000", "Possible duplicate 1: record 17"}));
    EXPECT_EQ(warnings.lines[1].key, "00001L-BIB000000017");
    EXPECT_EQ(warnings.lines[2].columns,
              (std::vector<std::string>{"cat_warn.bmp", "0012", "Parameters a|bb||d|e, &1 and 9"}));
    EXPECT_EQ(warnings.lines[2].key, "00121");

    CheckLines none = check("00", "", "");
    EXPECT_EQ(none.error, 0);
    EXPECT_EQ(none.mandatory, "N");
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(none.lines.empty());
}

struct Browse {
    int error = 0;
    int count = 0;
    std::string back, forward;
    std::vector<Line> lines;
};

Browse browse(Cataloguing *, WireReply r) {
    Browse b;
    b.error = r.header.error_control_id;
    std::string rec = r.record();
    std::string body = rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
    if (body.size() < 8571) return b;
    b.count = std::stoi(body.substr(4567, 4));
    b.back = trim(body.substr(4571, 2000));
    b.forward = trim(body.substr(6571, 2000));
    b.lines = windowLines(body.substr(8571));
    return b;
}

std::string browseBody(const std::string &index, const std::string &text, int before, int after,
                       const std::string &start = "") {
    return pad("", 20) + pad("", 1) + pad("", 30) + num(0, 6) + pad("", 1) + pad(index, 5) +
           pad(text, 2000) + pad("", 500) + num(before, 2) + num(after, 2) + pad(start, 2000) +
           num(0, 4) + pad("", 2000) + pad("", 2000);
}

TEST_F(Cataloguing, BrowseListPagesForwardAndBack) {
    // An empty text browses from "0": the start of the index.
    Browse first = browse(this, send("C0208", "TEXT", browseBody("TIT", "", 0, 5)));
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ(first.count, static_cast<int>(first.lines.size()));
    ASSERT_GT(first.lines.size(), 1u);
    EXPECT_EQ(first.back, "");
    ASSERT_EQ(first.forward.size(), 9u);

    // Forward from the key, then back from the next page's back key.
    Browse next = browse(this, send("C0208", "", browseBody("TIT", "", 0, 5, first.forward)));
    ASSERT_EQ(next.error, 0);
    ASSERT_GT(next.lines.size(), 1u);
    EXPECT_NE(next.lines[1].key, first.lines[1].key);
    ASSERT_EQ(next.back.size(), 9u);
    Browse back = browse(this, send("C0208", "", browseBody("TIT", "", 5, 0, next.back)));
    ASSERT_EQ(back.error, 0);
    ASSERT_GT(back.lines.size(), 1u);
    EXPECT_LE(back.lines.back().columns[0], next.lines[1].columns[0]);
    EXPECT_NE(back.lines.back().key, next.lines[1].key);

    // A text past the last term (a title may begin with "[", which sorts after the letters)
    // finds nothing after it: the header line alone.
    Browse none = browse(this, send("C0208", "TEXT", browseBody("TIT", "~~~~~~~~", 0, 5)));
    EXPECT_EQ(none.error, 101);
    EXPECT_EQ(none.lines.size(), 1u);
}

TEST_F(Cataloguing, BrowseEntryValues) {
    std::string flat = entry("100", "1 ", "$$aZzyzx, Only");
    Updated u = update("UPDATE", 0, flat);
    ASSERT_EQ(u.error, 0) << u.text;
    ASSERT_GT(u.number, 0);
    Browse titled = browse(this, send("C0208", "TEXT", browseBody("TIT", "", 0, 2)));
    Browse untitled = browse(this, send("C0208", "TEXT", browseBody("AUT", "Zzyzx", 0, 2)));
    ASSERT_GE(titled.lines.size(), 2u);
    ASSERT_GE(untitled.lines.size(), 2u);
    std::string entryWithTitle = titled.lines[1].key.substr(0, 9);
    std::string entryWithout = untitled.lines[1].key.substr(0, 9);
    auto value = [&](const std::string &action, const std::string &sequence) {
        WireReply r = send("C0205", action, pad("L-BIB", 5) + sequence);
        std::string b = body(r);
        EXPECT_EQ(r.header.error_control_id, 0);
        return b.size() >= 2019 ? trim(b.substr(19, 2000)) : std::string();
    };
    std::string full = value("", entryWithTitle);
    ASSERT_GT(full.size(), 15u) << full;
    std::string link = full.substr(0, 12), title = full.substr(15);
    EXPECT_EQ(link.substr(0, 3), "$$L");
    EXPECT_EQ(full.substr(12, 3), "$$a");
    struct Row {
        const char *action;
        std::string sequence;
        std::string expected;
    } rows[] = {
        {"JUMP", entryWithTitle, title},
        {"INDEX", entryWithTitle, "$$a" + title},
        {"TARGET:b", entryWithTitle, link + "$$b" + title},
        {"TARGET:B", entryWithTitle, full},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.action);
        EXPECT_EQ(value(r.action, r.sequence), r.expected);
    }
}

TEST_F(Cataloguing, LibrariesOfTheBibliographicAndHoldingsFiles) {
    struct Row {
        const char *library;
        const char *holdings;
    } rows[] = {{"L-BIB", "L-HOL"}, {"L-HOL", ""}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.library);
        WireReply reply = send("C0207", "", num(42, 9), cataloguer(r.library));
        ASSERT_EQ(reply.header.error_control_id, 0);
        std::string b = body(reply);
        ASSERT_GE(b.size(), 2524u);
        EXPECT_EQ(b.substr(0, 9), num(42, 9));
        EXPECT_EQ(trim(b.substr(9, 5)), r.holdings);
        EXPECT_EQ(b.substr(2509, 5), "L-BIB");
        EXPECT_EQ(b.substr(2514, 9), num(42, 9));
        EXPECT_EQ(b.substr(2523, 1), "N");
    }
}

TEST_F(Cataloguing, EchoRequests) {
    std::string list = body(send("C0210", "", num(77, 9) + "L-BIB"));
    ASSERT_EQ(list.size(), 14u + 900u);
    EXPECT_EQ(list.substr(0, 14), num(77, 9) + "L-BIB");
    EXPECT_EQ(list.substr(14, 9), num(77, 9));
    EXPECT_EQ(list.substr(23), std::string(99 * 9, '0'));
    std::string echo = body(send("C0211", "", pad("245", 5) + pad("Some text", 2000)));
    EXPECT_EQ(echo, pad("245", 5) + pad("Some text", 2000));
}

TEST_F(Cataloguing, CatalogueTableFileAndItsUtf8Copy) {
    const std::string tables = demo->dir() + "/tables/";
    auto ask = [&](const char *library) {
        WireReply r = send("C0201", "", pad("", 100) + pad("", 255), cataloguer(library));
        std::string b = body(r);
        EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
        return std::make_pair(trim(b.substr(0, 100)), trim(b.substr(100, 255)));
    };
    auto iconv = [&](const std::string &file) {
        EXPECT_EQ(WIRE_Run("iconv -f ISO-8859-1 -t UTF-8 '" + file + "' > '" + file + ".iconv'"), 0);
        return readFile(file + ".iconv");
    };
    // No table under the full library code: the file code alone names it.
    auto [stamp, name] = ask("L-BIB");
    EXPECT_EQ(stamp, "2026-12-01 Katalogtabellen der Demobibliothek");
    // The client fetches a copy in the temporary folder, named by its real path.
    const std::string temp = std::filesystem::canonical(demo->dir() + "/run/tmp").string() + "/";
    EXPECT_EQ(name.rfind(temp, 0), 0u) << name;
    std::string copy = readFile(tables + "cat_BIB.tabUTF");
    EXPECT_EQ(readFile(name), copy);
    EXPECT_EQ(copy, iconv(tables + "cat_BIB.tab"));
    EXPECT_NE(copy, readFile(tables + "cat_BIB.tab")); // the umlauts were converted

    // A copy with the same first line is kept; one whose first line differs is written anew.
    std::string kept = copy + "kept line\n";
    std::ofstream(tables + "cat_BIB.tabUTF") << kept;
    ask("L-BIB");
    EXPECT_EQ(readFile(tables + "cat_BIB.tabUTF"), kept);
    std::ofstream(tables + "cat_BIB.tab", std::ios::app) << "700 Mitarbeiter\n";
    std::string table = readFile(tables + "cat_BIB.tab");
    std::ofstream(tables + "cat_BIB.tab") << "2026-12-24" << table.substr(table.find(' '));
    auto [newStamp, sameName] = ask("L-BIB");
    EXPECT_EQ(newStamp, "2026-12-24 Katalogtabellen der Demobibliothek");
    EXPECT_EQ(readFile(tables + "cat_BIB.tabUTF"), iconv(tables + "cat_BIB.tab"));

    // A table under the full library code is taken first.
    std::ofstream(tables + "cat_L-HOL.tab") << "2026-11-30 Bestand\n";
    auto [holStamp, holName] = ask("L-HOL");
    EXPECT_EQ(holStamp, "2026-11-30 Bestand");
    EXPECT_EQ(holName.rfind(temp, 0), 0u) << holName;
    EXPECT_EQ(readFile(holName), readFile(tables + "cat_L-HOL.tabUTF"));

    // One copy per table in the temporary folder, however often it is asked for.
    EXPECT_EQ(sameName, name);
    auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(temp), std::filesystem::directory_iterator());
    };
    const auto before = entries();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ask("L-BIB").second, name);
    EXPECT_EQ(ask("L-HOL").second, holName);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(readFile(name), readFile(tables + "cat_BIB.tabUTF"));
}

// C0213 takes only a bare name of a file of the temporary directory and converts it by the
// entry (the demo has no catalogue conversion file: the internal format, no table); an input
// that cannot be read to its end (here an empty one) stays as it was.
TEST_F(Cataloguing, ConversionTakesOnlyFilesOfTheTemporaryDirectory) {
    const std::string temp = demo->dir() + "/run/tmp/";
    std::ofstream(temp + "records.txt") << "kept as it was\n";
    std::ofstream(temp + "empty.txt").close();
    ASSERT_EQ(symlink("../../etc/korvella.cfg", (temp + "outside.txt").c_str()), 0);
    ASSERT_EQ(mkdir((temp + "folder").c_str(), 0700), 0);
    struct Row {
        const char *name;
        int error;
    } rows[] = {
        {"empty.txt", 15},         {"../etc/korvella.cfg", 130}, {"/etc/passwd", 130},
        {"outside.txt", 130},      {"folder", 130},              {"missing.txt", 130},
        {"", 130},                 {"..", 130},                  {"records.txt", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        WireReply reply = send("C0213", "", pad("MARC-IN", 40) + pad(r.name, 100));
        EXPECT_EQ(reply.header.error_control_id, r.error);
        EXPECT_EQ(body(reply), pad("MARC-IN", 40) + pad(r.name, 100));
    }
    EXPECT_EQ(readFile(temp + "empty.txt"), "");
    EXPECT_EQ(readFile(temp + "records.txt").rfind("### no title\nDB    L L-BIB\nSYSID L 0\n", 0),
              0u);
    EXPECT_NE(WIRE_Run("ls '" + temp + "' | grep -q 'TMP$'"), 0);
    EXPECT_NE(demo->server.err().find("catalogue conversion failed with -15"), std::string::npos);
}

TEST_F(Cataloguing, PrintOfOneRecord) {
    std::string request = num(7, 2) + std::string(200, ' ') + pad("P", 5) + "001" + "," +
                          pad("SAVE", 96) + num(1, 9) + num(0, 4) + num(0, 6);
    WireReply reply = send("C0204", "", request);
    ASSERT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    std::string b = body(reply);
    ASSERT_EQ(b.size(), 102u);
    EXPECT_EQ(b.substr(0, 2), "07");
    std::string file = trim(b.substr(2, 100));
    // Named by its real path in Server's temporary folder, the form the file transfer takes.
    char temp[PATH_MAX];
    ASSERT_NE(realpath((demo->dir() + "/run/tmp").c_str(), temp), nullptr);
    ASSERT_EQ(file.rfind(std::string(temp) + "/", 0), 0u) << file;
    std::string printed = readFile(file);
    EXPECT_FALSE(printed.empty());
}

// The demo's selective-dissemination profiles, listed for their patron on his web session.
TEST_F(Cataloguing, DemoProfilesOfAPatron) {
    WireLogin web;
    web.user = "SYS";
    web.password = "DEMO-ADMIN";
    web.library = "L-PAT";
    web.application = "WWW";
    web.session = "SPROFILES00000000003";
    WireReply verified = send("C0106", "VERIFY", pad("20001000000003", 20) + num(0, 12) +
                                                     pad("KW-SECRET", 15), web);
    ASSERT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    std::string fixed = num(0, 9) + num(3, 9) + std::string(1373 - 18, ' ');
    fixed.replace(1371, 2, "00");
    WireReply listed = send("C9008", "", fixed + num(0, 6) + num(0, 4) + num(0, 6), web);
    ASSERT_EQ(listed.header.error_code, 0) << listed.header.error_text;
    std::string b = body(listed);
    ASSERT_GE(b.size(), 1389u);
    EXPECT_EQ(b.substr(1383, 6), "000002");
    EXPECT_NE(b.find("Maps and atlases"), std::string::npos);
    EXPECT_NE(b.find("Local history"), std::string::npos);
}

} // namespace
