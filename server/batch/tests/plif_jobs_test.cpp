// The borrower interchange jobs on the demo runtime: PLIF_IMP with its actions and merge
// characters, PLIF_EXP and the round trip through both forms, and the XML interface's
// XGETBOR and XPUTBOR.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/plif/plif.h"
#include "server/records/field_references.h"
#include "server/records/index_entries.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;
using Fields = std::vector<std::pair<const char *, std::string>>;

const char *kPool = "LIB";

struct InPool {
    explicit InPool(char mode = 'U') {
        if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
        ok = DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), mode, ' ') == 0;
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
    }
    ~InPool() { DBM_ClosePool(kPool); }
    bool ok = false;
};

// A stored value without the blanks that pad a fixed-width field.
std::string trimmed(std::string v) {
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
}

// One element per pair, in order.
std::string elements(const Fields &f) {
    std::string out;
    for (const auto &e : f) out += "<" + std::string(e.first) + ">" + e.second + "</" + e.first + ">";
    return out;
}

struct Borrower {
    Fields user;
    std::vector<Fields> logins, addresses, permissions;
    std::string xml() const {
        std::string s = "<UPDATE-BOR><USER-REC>" + elements(user) + "</USER-REC>";
        for (const Fields &l : logins) s += "<LOGIN-REC>" + elements(l) + "</LOGIN-REC>";
        for (const Fields &a : addresses) s += "<ADDR-REC>" + elements(a) + "</ADDR-REC>";
        for (const Fields &p : permissions) s += "<BOR-REC>" + elements(p) + "</BOR-REC>";
        return s + "</UPDATE-BOR>";
    }
};

std::string document(const std::vector<Borrower> &borrowers) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PLIF-SET>";
    for (const Borrower &b : borrowers) s += b.xml();
    return s + "</PLIF-SET>\n";
}

Borrower borrower(const char *action, const char *type, const std::string &mid,
                  const std::string &name) {
    return Borrower{{{"USER-REC-ACTION", action},
                     {"USER-REC-MATCH-ID-TYPE", type},
                     {"USER-REC-MATCH-ID", mid},
                     {"USER-REC-NAME", name},
                     {"USER-REC-HOME-LIB", "ZB"}},
                    {},
                    {},
                    {}};
}

class BorrowerInterchange : public testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get(); }
    static battest::BatchRun admin(const std::string &line, const std::string &data = "") {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line, data);
    }
    static battest::BatchRun import(const std::vector<Borrower> &b, const std::string &extra = "") {
        DemoRuntime::get().write("data/in.xml", document(b));
        return admin("PLIF_IMP POOL=L DATA=in.xml TYPE=XML" + extra);
    }
    static uint32_t insert(const char *type, const Fields &fields) {
        InPool pool;
        EXPECT_EQ(UTL_SetFile(type), 0);
        Record r{};
        REC_Init(&r, 32000, REC_EXTERNAL);
        for (const auto &f : fields) RCS_Add(&r, f.first, f.second.c_str());
        REC_PutHead(&r);
        EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0);
        uint32_t id = r.id;
        REC_Free(&r);
        return id;
    }
    static std::string field(const char *type, uint32_t id, const char *ref) {
        InPool pool('I');
        if (UTL_SetFile(type) != 0) return "(no file)";
        OwnedRecord r;
        if (UTL_ReadRecord(id, &r.rec) != 0) return "(none)";
        char v[201] = "";
        RCS_Get(&r.rec, ref, v, 200);
        return trimmed(v);
    }
    static std::vector<uint32_t> linked(uint32_t id, const char *link) {
        InPool pool('I');
        UTL_SetFile("USERS");
        IdList l{};
        UTL_GetLinkList(id, link, nullptr, &l);
        std::vector<uint32_t> out(l.ids, l.ids + l.count);
        LST_Free(&l);
        return out;
    }
    // The last record of the file whose field holds the value; 0 for none.
    static uint32_t byField(const char *type, const char *ref, const std::string &text) {
        InPool pool('I');
        UTL_SetFile(type);
        int32_t last = 0;
        DBM_LastId(kPool, COMM.current_file->dd_file->number, &last);
        for (int32_t id = last; id > 0; --id) {
            OwnedRecord r;
            if (UTL_ReadRecord(static_cast<uint32_t>(id), &r.rec) != 0) continue;
            char v[201] = "";
            RCS_Get(&r.rec, ref, v, 200);
            if (text == trimmed(v)) return static_cast<uint32_t>(id);
        }
        return 0;
    }
    static uint32_t byName(const std::string &name) { return byField("USERS", "102", name); }
    static bool has(const battest::BatchRun &r, const std::string &t) {
        return r.protocol.find(t) != std::string::npos;
    }
};

TEST_F(BorrowerInterchange, ImportInsertsWithLoginsAddressesAndPermissions) {
    Borrower b = borrower("I", "00", "", "Import, Ida");
    b.logins = {{{"LOGIN-REC-ACTION", "I"}, {"LOGIN-REC-TYPE", "1"}, {"LOGIN-REC-NO", "PLIF-1"},
                 {"LOGIN-REC-VERIFICATION", "s3cret"}}};
    b.addresses = {{{"ADDR-REC-ACTION", "I"}, {"ADDR-REC-SEQUENCE", "1"},
                    {"ADDR-REC-ADDR-1", "1 Import Road"}, {"ADDR-REC-E-MAIL", "ida@mail.invalid"}}};
    b.permissions = {{{"BOR-REC-ACTION", "I"}, {"BOR-REC-SUB-LIBRARY", "ZB"},
                      {"BOR-REC-STATUS", "01"}}};
    battest::BatchRun r = import({b});
    ASSERT_EQ(r.result, 0) << r.protocol;
    const uint32_t id = byName("Import, Ida");
    ASSERT_NE(id, 0u) << r.protocol;
    EXPECT_EQ(field("USERS", id, "100"), "PLIF-1");
    const std::string hash = field("USERS", id, "109");
    EXPECT_EQ(USR_VerifySecret(hash.c_str(), "s3cret", 6), 1) << "stored as its salted hash";
    EXPECT_EQ(r.protocol.find("s3cret"), std::string::npos);
    std::vector<uint32_t> addresses = linked(id, "ADR"), locals = linked(id, "PRM");
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(field("ADDRS", addresses[0], "100"), "1 Import Road");
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(field("PERMS", locals[0], "201"), "01");
    EXPECT_EQ(field("PERMS", locals[0], "202").size(), 8u) << "the status's expiry date";
    EXPECT_FALSE(field("PERMS", locals[0], "218").empty()) << "the cash limit";
    for (const char *work : {"ACT", "TYP", "MID", "NID"}) EXPECT_EQ(field("USERS", id, work), "");
}

TEST_F(BorrowerInterchange, ActionsFindTheBorrowerOrSayWhyNot) {
    const uint32_t known = insert("USERS", {{"ID", "PLIF-K1"}, {"102", "Known, Karl"}, {"SUB", "ZB"}});
    const std::string idn = std::to_string(known);
    struct Case {
        Borrower in;
        const char *message; // in the protocol, or null for none
    } cases[] = {
        {borrower("I", "01", "PLIF-K1", "Known, Karl"), "exists"},
        {borrower("U", "01", "PLIF-NONE", "Nobody, Nils"), "not there"},
        {borrower("D", "00", "99999999", "Nobody, Nils"), "not there"},
        {borrower("Q", "01", "PLIF-K1", "Known, Karl"), "not valid: Q"},
        {borrower("U", "00", idn, "Known, Kurt"), nullptr},
        {borrower("A", "00", "no-number", "Added, Anna"), nullptr},
    };
    for (const Case &c : cases) {
        battest::BatchRun r = import({c.in});
        ASSERT_EQ(r.result, 0) << r.protocol;
        if (c.message != nullptr)
            EXPECT_TRUE(has(r, c.message)) << c.in.xml() << "\n" << r.protocol;
    }
    EXPECT_EQ(field("USERS", known, "102"), "Known, Kurt");
    EXPECT_NE(byName("Added, Anna"), 0u) << "A with a MID that is no number inserts";
    EXPECT_EQ(byName("Nobody, Nils"), 0u);

    // X leaves the borrower and adds his address; D deletes him with his addresses.
    Borrower x = borrower("X", "00", idn, "Changed, Not");
    x.addresses = {{{"ADDR-REC-ACTION", "I"}, {"ADDR-REC-SEQUENCE", "1"},
                    {"ADDR-REC-ADDR-1", "2 X Lane"}}};
    ASSERT_EQ(import({x}).result, 0);
    EXPECT_EQ(field("USERS", known, "102"), "Known, Kurt");
    ASSERT_EQ(linked(known, "ADR").size(), 1u);
    battest::BatchRun d = import({borrower("D", "00", idn, "Known, Kurt")});
    ASSERT_EQ(d.result, 0) << d.protocol;
    EXPECT_EQ(field("USERS", known, "102"), "(none)");
}

TEST_F(BorrowerInterchange, TwoBorrowersWithOneBarcodeChangeNothing) {
    const uint32_t a = insert("USERS", {{"ID", "PLIF-TWIN"}, {"102", "Twin, One"}});
    insert("USERS", {{"ID", "PLIF-TWIN"}, {"102", "Twin, Two"}});
    battest::BatchRun r = import({borrower("U", "01", "PLIF-TWIN", "Twin, Three")});
    ASSERT_EQ(r.result, 0);
    EXPECT_TRUE(has(r, "PLIF-TWIN")) << r.protocol;
    EXPECT_EQ(field("USERS", a, "102"), "Twin, One");
}

TEST_F(BorrowerInterchange, MergeKeepsIgnoredRemovesDeletedFields) {
    const uint32_t id = insert("USERS", {{"102", "Merge, Mia"}, {"104", "Dr"}, {"111", "ENG"}});
    const std::string idn = std::to_string(id);
    Borrower b = borrower("U", "00", idn, "#Ignored");
    b.user.push_back({"USER-REC-NAME-TITLE", "$gone"});
    ASSERT_EQ(import({b}, " IGNORE=# DELETE=$").result, 0);
    EXPECT_EQ(field("USERS", id, "102"), "Merge, Mia");
    EXPECT_EQ(field("USERS", id, "104"), "");
    EXPECT_EQ(field("USERS", id, "111"), "ENG");
}

TEST_F(BorrowerInterchange, ExportAndImportGiveTheSameBorrowersInBothForms) {
    Borrower b = borrower("I", "00", "", "Round, Rita");
    b.logins = {{{"LOGIN-REC-ACTION", "I"}, {"LOGIN-REC-TYPE", "0"}, {"LOGIN-REC-NO", "L0"}},
                {{"LOGIN-REC-ACTION", "I"}, {"LOGIN-REC-TYPE", "1"}, {"LOGIN-REC-NO", "RR-1"},
                 {"LOGIN-REC-VERIFICATION", "pin"}}};
    b.addresses = {{{"ADDR-REC-ACTION", "I"}, {"ADDR-REC-SEQUENCE", "1"},
                    {"ADDR-REC-ADDR-1", "3 Round Street"}}};
    b.permissions = {{{"BOR-REC-ACTION", "I"}, {"BOR-REC-SUB-LIBRARY", "ZB"},
                      {"BOR-REC-STATUS", "01"}}};
    ASSERT_EQ(import({b}).result, 0);
    const uint32_t id = byName("Round, Rita");
    ASSERT_NE(id, 0u);
    const std::string hash = field("USERS", id, "109");
    std::string range = " FROM=" + std::to_string(id) + " TO=" + std::to_string(id);
    const std::string dataDir = BAT_Folder(BAT_PATH_DATA);
    for (const char *type : {"SERIAL", "XML"}) {
        const std::string file = std::string("round.") + type;
        battest::BatchRun out =
            admin("PLIF_EXP POOL=L DATA=" + file + " TYPE=" + type + " ACTION=I" + range);
        ASSERT_EQ(out.result, 0) << out.protocol;
        const std::string text = DemoRuntime::read(dataDir + "/" + file);
        EXPECT_EQ(text.find(hash), std::string::npos) << "no verification leaves";
        if (std::string(type) == "XML") {
            EXPECT_NE(text.find("<USER-REC-MATCH-ID-TYPE>0</USER-REC-MATCH-ID-TYPE>"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("<LOGIN-REC-TYPE>1</LOGIN-REC-TYPE>"), std::string::npos);
            EXPECT_EQ(std::system(("xmllint --noout '" + dataDir + "/" + file + "'").c_str()), 0);
        } else {
            EXPECT_EQ(text.size(), 1000u + 2 * 100 + 500 + 200 + 1) << "one line";
        }
        // The borrower goes (action D of the same export), then comes back from the file.
        battest::BatchRun del = admin("PLIF_EXP POOL=L DATA=del." + std::string(type) + " TYPE=" +
                                      type + " ACTION=D" + range);
        ASSERT_EQ(del.result, 0);
        const std::string delFile = "del." + std::string(type);
        battest::BatchRun gone = admin("PLIF_IMP POOL=L DATA=" + delFile + " TYPE=" + type);
        ASSERT_EQ(gone.result, 0) << gone.protocol;
        ASSERT_EQ(byName("Round, Rita"), 0u) << gone.protocol;
        battest::BatchRun back = admin("PLIF_IMP POOL=L DATA=" + file + " TYPE=" + type);
        ASSERT_EQ(back.result, 0) << back.protocol;
        const uint32_t now = byName("Round, Rita");
        ASSERT_NE(now, 0u) << back.protocol;
        EXPECT_EQ(field("USERS", now, "100"), "RR-1");
        EXPECT_EQ(field("USERS", now, "001"), "L0");
        ASSERT_EQ(linked(now, "ADR").size(), 1u);
        EXPECT_EQ(field("ADDRS", linked(now, "ADR")[0], "100"), "3 Round Street");
        ASSERT_EQ(linked(now, "PRM").size(), 1u);
        EXPECT_EQ(field("PERMS", linked(now, "PRM")[0], "201"), "01");
        range = " FROM=" + std::to_string(now) + " TO=" + std::to_string(now);
    }
}

TEST_F(BorrowerInterchange, XmlServicesAnswerOneBorrower) {
    // The XML interface runs these commands in the pool its request's library names.
    auto xml = [](const std::string &line, const std::string &data = "") {
        battest::ReplyIn in;
        in.library = "L-PAT";
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line, data, in);
    };
    battest::BatchRun none = xml("XGETBOR IDN=0");
    EXPECT_EQ(none.result, BAT_E_PARAM);
    EXPECT_TRUE(none.data.empty()) << none.data;
    battest::BatchRun got = xml("XGETBOR IDN=1");
    ASSERT_EQ(got.result, 0);
    EXPECT_NE(got.data.find("<UPDATE-BOR>"), std::string::npos) << got.data;
    EXPECT_NE(got.data.find("<USER-REC-ACTION>A</USER-REC-ACTION>"), std::string::npos);

    battest::BatchRun put = xml("XPUTBOR", document({borrower("I", "00", "", "Put, Paula")}));
    ASSERT_EQ(put.result, 0) << put.data;
    const uint32_t id = byName("Put, Paula");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(put.data, "<UPDATE-BOR>OK (IDN=" + std::to_string(id) + ")</UPDATE-BOR>\n");

    const std::string broken = "<PLIF-SET><UPDATE-BOR>";
    battest::BatchRun bad = xml("XPUTBOR", broken);
    EXPECT_EQ(bad.result, BAT_E_READ);
    EXPECT_EQ(bad.data, broken);

    battest::BatchRun refused =
        xml("XPUTBOR", document({borrower("U", "00", "99999999", "Nobody, Nils")}));
    EXPECT_EQ(refused.data.find("OK (IDN="), std::string::npos) << refused.data;
    EXPECT_NE(refused.data.find("<USER-REC>"), std::string::npos) << refused.data;
}

TEST_F(BorrowerInterchange, RefusesWithoutDataRightOrParsableFilter) {
    EXPECT_EQ(admin("PLIF_IMP POOL=L").result, BAT_E_MISSING);
    EXPECT_EQ(admin("PLIF_IMP POOL=L DATA=../etc/korvella.cfg").result, BAT_E_PARAM);
    EXPECT_EQ(admin("PLIF_IMP POOL=L DATA=missing.txt").result, BAT_E_REFUSED);
    EXPECT_EQ(admin("PLIF_EXP POOL=L DATA=f.txt FILTER=(((").result, BAT_E_PARAM);
    EXPECT_EQ(DemoRuntime::read(std::string(BAT_Folder(BAT_PATH_DATA)) + "/f.txt"), "");
}

// ---- Text-form lines built cell by cell ----

struct Cell {
    size_t at; // position from 0
    std::string text;
};

// A sub-record of the width: blanks with the cells in place.
std::string record(size_t width, const std::vector<Cell> &cells) {
    std::string r(width, ' ');
    for (const Cell &c : cells) r.replace(c.at, c.text.size(), c.text);
    return r;
}

// A USER-REC: action, match-id type and id, title, name, then the three counts.
std::string userRec(const char *action, const std::string &mid, const std::string &title,
                    const std::string &name, int logins, int addresses, int permissions) {
    auto two = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
    return record(1000, {{0, action}, {1, "00"}, {3, mid}, {123, title}, {133, name},
                         {781, "ZB"}, {994, two(logins)}, {996, two(addresses)},
                         {998, two(permissions)}});
}

std::string addrRec(const char *action, const char *seq, const std::string &street,
                    const std::string &phone = "") {
    return record(500, {{0, action}, {1, seq}, {5, street}, {265, phone}});
}

std::string nine(uint32_t id) {
    char b[16];
    std::snprintf(b, sizeof b, "%09lu", static_cast<unsigned long>(id));
    return b;
}

std::string stripped(std::string v) {
    v.erase(0, std::min(v.find_first_not_of(' '), v.size()));
    return trimmed(v);
}

class BorrowerCases : public BorrowerInterchange {
protected:
    static bool stored(const char *type, uint32_t id) { return field(type, id, "001") != "(none)"; }
    static battest::BatchRun importText(const std::string &text, const std::string &extra = "") {
        DemoRuntime::get().write("data/in.txt", text);
        return admin("PLIF_IMP POOL=L DATA=in.txt" + extra);
    }
    static uint32_t known(const std::string &name) {
        return insert("USERS", {{"102", name}, {"104", "Dr"}, {"SUB", "ZB"}});
    }
};

// Each action with the borrower found (by his record number) and not found.
TEST_F(BorrowerCases, ActionTable) {
    struct Row {
        const char *action;
        bool found;
        const char *message;   // in the protocol, null for none
        bool stored;           // a borrower of the incoming name is stored afterwards
        bool original;         // the found borrower is stored under his own name afterwards
        bool address;          // the incoming address is stored
    };
    const std::vector<Row> rows = {
        {"I", true, "exists already", false, true, false},
        {"I", false, nullptr, true, false, true},
        {"U", true, nullptr, true, false, true},
        {"U", false, "is not there", false, false, false},
        {"D", true, nullptr, false, false, false},
        {"D", false, "is not there", false, false, false},
        {"A", true, nullptr, true, false, true},
        {"A", false, nullptr, true, false, true},
        {"X", true, nullptr, false, true, true},
        {"X", false, nullptr, false, false, false},
        {"Q", true, "The action or type is not valid: Q", false, true, false},
    };
    int n = 0;
    for (const Row &row : rows) {
        const std::string tag = std::string(row.action) + (row.found ? " found" : " not found");
        const std::string own = "Own, " + std::to_string(++n), incoming = "Incoming, " + std::to_string(n);
        const std::string street = std::to_string(n) + " Action Street";
        const uint32_t id = row.found ? known(own) : 0;
        Borrower b = borrower(row.action, "00", row.found ? std::to_string(id) : "99999999", incoming);
        b.addresses = {{{"ADDR-REC-ACTION", "I"}, {"ADDR-REC-SEQUENCE", "1"}, {"ADDR-REC-ADDR-1", street}}};
        battest::BatchRun r = import({b});
        ASSERT_EQ(r.result, 0) << tag << "\n" << r.protocol;
        if (row.message != nullptr) EXPECT_TRUE(has(r, row.message)) << tag << "\n" << r.protocol;
        if (row.message == nullptr)
            for (const char *m : {"exists already", "is not there", "not valid", "More than one"})
                EXPECT_FALSE(has(r, m)) << tag << "\n" << r.protocol;
        EXPECT_EQ(byName(incoming) != 0, row.stored) << tag;
        if (row.found) EXPECT_EQ(byName(own) != 0, row.original) << tag;
        EXPECT_EQ(byField("ADDRS", "100", street) != 0, row.address) << tag << ": the address";
        if (row.address) {
            const uint32_t owner = row.stored ? byName(incoming) : id;
            EXPECT_EQ(field("ADDRS", byField("ADDRS", "100", street), "BOR$L"), nine(owner)) << tag;
        }
    }
}

// The messages of the logins, addresses and permissions, and what each leaves stored.
TEST_F(BorrowerCases, SubRecordTable) {
    const uint32_t id = known("Sub, Sam");
    const std::string idn = std::to_string(id);
    insert("ADDRS", {{"BOR$L", nine(id)}, {"100", "1 Old Road"}});
    const uint32_t local = insert("PERMS", {{"BOR$L", nine(id)}, {"SUB", "ZB"}, {"201", "01"}});
    struct Row {
        const char *name;
        std::vector<Fields> logins, addresses, permissions;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"login type 7", {{{"LOGIN-REC-ACTION", "I"}, {"LOGIN-REC-TYPE", "7"}, {"LOGIN-REC-NO", "L7"}}}, {}, {},
         "The action or type is not valid: 7"},
        {"address action blank", {}, {{{"ADDR-REC-SEQUENCE", "2"}, {"ADDR-REC-ADDR-1", "2 Blank Road"}}}, {},
         "The action or type is not valid: "},
        {"address U of a missing sequence", {}, {{{"ADDR-REC-ACTION", "U"}, {"ADDR-REC-SEQUENCE", "5"}}}, {},
         ("IDN=" + idn + " SEQ=5 is not there")},
        {"permission I of a stored sublibrary", {}, {}, {{{"BOR-REC-ACTION", "I"}, {"BOR-REC-SUB-LIBRARY", "ZB"}}},
         ("IDN=" + idn + " SUB=ZB exists already")},
        {"permission U of a missing sublibrary", {}, {}, {{{"BOR-REC-ACTION", "U"}, {"BOR-REC-SUB-LIBRARY", "XX"}}},
         ("IDN=" + idn + " SUB=XX is not there")},
    };
    for (const Row &row : rows) {
        Borrower b = borrower("X", "00", idn, "Sub, Sam");
        b.logins = row.logins;
        b.addresses = row.addresses;
        b.permissions = row.permissions;
        battest::BatchRun r = import({b});
        ASSERT_EQ(r.result, 0) << row.name << "\n" << r.protocol;
        EXPECT_TRUE(has(r, row.message)) << row.name << "\n" << r.protocol;
    }
    EXPECT_EQ(field("USERS", id, "100"), "") << "no login of an invalid type";
    EXPECT_EQ(byField("ADDRS", "100", "2 Blank Road"), 0u);
    ASSERT_EQ(linked(id, "ADR").size(), 1u);
    ASSERT_EQ(linked(id, "PRM").size(), 1u);

    // An invalid permission action passes over the borrower's remaining permission records;
    // a "D" deletes the permission record.
    Borrower b = borrower("X", "00", idn, "Sub, Sam");
    b.permissions = {{{"BOR-REC-ACTION", "?"}, {"BOR-REC-SUB-LIBRARY", "ZB"}},
                     {{"BOR-REC-ACTION", "D"}, {"BOR-REC-SUB-LIBRARY", "ZB"}}};
    battest::BatchRun skipped = import({b});
    EXPECT_TRUE(has(skipped, "The action or type is not valid: ?")) << skipped.protocol;
    EXPECT_TRUE(stored("PERMS", local));
    b.permissions.erase(b.permissions.begin());
    ASSERT_EQ(import({b}).result, 0);
    EXPECT_FALSE(stored("PERMS", local)) << "D of a permission record deletes it";
    EXPECT_TRUE(linked(id, "PRM").empty());

    // XPUTBOR answers each message under its record kind.
    battest::ReplyIn in;
    in.library = "L-PAT";
    Borrower typed = borrower("X", "00", idn, "Sub, Sam");
    typed.logins = rows[0].logins;
    battest::BatchRun put = DemoRuntime::get().run("SYS", "DEMO-ADMIN", "XPUTBOR", document({typed}), in);
    EXPECT_NE(put.data.find("<LOGIN-REC>The action or type is not valid: 7</LOGIN-REC>"), std::string::npos)
        << put.data;
}

// The merge characters in the text form, where an incoming text can begin with a blank.
TEST_F(BorrowerCases, MergeCharacterTable) {
    struct Row {
        const char *params;
        std::string title; // the incoming cell
        const char *stays; // the stored title afterwards
    } rows[] = {
        {"", " x", ""},              // the default delete character: a leading blank removes it
        {"", "Prof", "Prof"},
        {" DELETE=$", "$x", ""},
        {" DELETE=$", " x", "x"},    // a blank is no longer the delete character
        {" IGNORE=#", "#x", "Dr"},
    };
    int n = 0;
    for (const Row &row : rows) {
        const uint32_t id = known("Merge, " + std::to_string(++n));
        battest::BatchRun r =
            importText(userRec("U", std::to_string(id), row.title, "Merge, " + std::to_string(n), 0, 0, 0) + "\n",
                       row.params);
        ASSERT_EQ(r.result, 0) << r.protocol;
        EXPECT_EQ(stripped(field("USERS", id, "104")), row.stays)
            << "'" << row.title << "'" << row.params;
    }
    // The delete character works on the sub-records' fields as well: a permission's type.
    const uint32_t id = known("Merge, Type");
    const uint32_t local = insert("PERMS", {{"BOR$L", nine(id)}, {"SUB", "ZB"}, {"200", "AB"}});
    const std::string perm = record(200, {{0, "U"}, {1, "ZB"}, {6, "$"}});
    battest::BatchRun r = importText(userRec("X", std::to_string(id), "", "", 0, 0, 1) + perm + "\n",
                                     " DELETE=$");
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_EQ(field("PERMS", local, "200"), "");
    EXPECT_EQ(field("PERMS", local, "SUB"), "ZB");
}

// The ends of a text file: a last line without its line end is imported; a line whose address
// count promises two addresses but holds one ends the import with the reader's result for a
// short sub-record (the reader's rule, where the second address would otherwise be read as
// blanks and refused as an invalid action).
TEST_F(BorrowerCases, TextFileEnds) {
    battest::BatchRun r = importText(userRec("I", "", "", "End, First", 0, 1, 0) +
                                     addrRec("I", "01", "1 End Road") + "\n" +
                                     userRec("I", "", "", "End, Last", 0, 0, 0));
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_NE(byName("End, First"), 0u);
    EXPECT_NE(byName("End, Last"), 0u) << "a last line without line end is imported";

    battest::BatchRun shortLine = importText(userRec("I", "", "", "Short, Sue", 0, 2, 0) +
                                             addrRec("I", "01", "1 Short Road") + "\n" +
                                             userRec("I", "", "", "After, Al", 0, 0, 0) + "\n");
    EXPECT_EQ(byName("Short, Sue"), 0u) << shortLine.protocol;
    EXPECT_EQ(byName("After, Al"), 0u) << "the import stops at the short sub-record";
    EXPECT_EQ(byField("ADDRS", "100", "1 Short Road"), 0u);
    EXPECT_EQ(shortLine.result, PLIF_SHORT) << shortLine.protocol;
}

// PRESERVE=N keeps the stored permission defaults on an update; without it they are set
// again from the status.
TEST_F(BorrowerCases, PermissionDefaultsOnUpdate) {
    for (const char *params : {"", " PRESERVE=N"}) {
        const uint32_t id = known(std::string("Preserve,") + params);
        const uint32_t local = insert("PERMS", {{"BOR$L", nine(id)}, {"SUB", "ZB"}, {"201", "01"}, {"218", "       99,00"}});
        Borrower b = borrower("X", "00", std::to_string(id), "");
        b.permissions = {{{"BOR-REC-ACTION", "U"}, {"BOR-REC-SUB-LIBRARY", "ZB"}, {"BOR-REC-STATUS", "01"}}};
        battest::BatchRun r = import({b}, params);
        ASSERT_EQ(r.result, 0) << r.protocol;
        const bool kept = params[0] != '\0';
        EXPECT_EQ(field("PERMS", local, "218").find("99,00") != std::string::npos, kept)
            << "PRESERVE" << params << ": " << field("PERMS", local, "218");
    }
}

// A store that fails is reported with the name and the borrower is not counted as done.
TEST_F(BorrowerCases, FailingStoresAreReported) {
    const uint32_t forUpdate = known("Fail, Update"), forDelete = known("Fail, Delete");
    struct Row {
        Borrower in;
        const char *name;
    } rows[] = {
        {borrower("I", "00", "", "Fail, Insert"), "Fail, Insert"},
        {borrower("U", "00", std::to_string(forUpdate), "Fail, Update"), "Fail, Update"},
        {borrower("D", "00", std::to_string(forDelete), "Fail, Delete"), "Fail, Delete"},
    };
    for (Row &row : rows) {
        row.in.user.push_back({"USER-REC-NAME-TITLE", "Changed"});
        IDX_TestFailChange(0);
        battest::BatchRun r = import({row.in});
        IDX_TestFailChange(-1);
        EXPECT_TRUE(has(r, std::string(row.name) + ": records depending on it could not all be deleted"))
            << row.name << "\n" << r.protocol;
    }
    EXPECT_EQ(byName("Fail, Insert"), 0u);
    EXPECT_EQ(field("USERS", forUpdate, "104"), "Dr");
    EXPECT_NE(field("USERS", forDelete, "102"), "(none)");
}

// The export in the XML form leaves empty text elements out and writes absent numbers as 0.
TEST_F(BorrowerCases, XmlExportLeavesEmptyElementsOut) {
    const uint32_t id = insert("USERS", {{"102", "Bare, Bea"}});
    const std::string range = " FROM=" + std::to_string(id) + " TO=" + std::to_string(id);
    ASSERT_EQ(admin("PLIF_EXP POOL=L DATA=bare.xml TYPE=XML" + range).result, 0);
    const std::string path = std::string(BAT_Folder(BAT_PATH_DATA)) + "/bare.xml";
    const std::string text = DemoRuntime::read(path);
    EXPECT_NE(text.find("<USER-REC-NAME>Bare, Bea</USER-REC-NAME>"), std::string::npos)
        << "without the blanks that pad the stored field\n" << text;
    EXPECT_EQ(text.find("USER-REC-NAME-TITLE"), std::string::npos) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex("<([A-Z-]+)>\\s*</\\1>|<[A-Z-]+/>"))) << text;
    EXPECT_NE(text.find("<NO-ADDR-REC>0</NO-ADDR-REC>"), std::string::npos) << text;
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
}

// PLIF_IMP needs batch position 8, PLIF_EXP position 7; the import changes patrons, so it asks
// the circulation right of the user table too: the desk's (the cataloguer has none).
TEST_F(BorrowerCases, BatchRightPositions) {
    DemoRuntime::get().write("data/none.xml", document({}));
    char deskSub[USP_SUBLIB_LEN + 1] = "", deskModules[USP_MODULE_LEN + 1] = "",
         deskBatch[USP_BATCH_LEN + 1] = "";
    {
        InPool pool;
        ASSERT_EQ(USP_Get("DESK", deskSub, deskModules, deskBatch), 0);
    }
    struct Row {
        int position;
        int import, exported;
    } rows[] = {{8, 0, BAT_E_PERMISSION}, {7, BAT_E_PERMISSION, 0}, {3, BAT_E_PERMISSION, BAT_E_PERMISSION}};
    for (const Row &row : rows) {
        {
            InPool pool;
            char modules[USP_MODULE_LEN + 1], batch[USP_BATCH_LEN + 1];
            USP_Init(modules, USP_MODULE_LEN, 0);
            USP_Init(batch, USP_BATCH_LEN, 0);
            USP_Set(batch, row.position, 1);
            ASSERT_EQ(USP_Put("CATALOGUER", "ZB", modules, batch), 0);
            ASSERT_EQ(USP_Put("DESK", "ZB", modules, batch), 0);
        }
        auto as = [](const char *user, const char *password, const std::string &line) {
            return DemoRuntime::get().run(user, password, line).result;
        };
        EXPECT_EQ(as("DESK", "DEMO-DESK", "PLIF_IMP POOL=L DATA=none.xml TYPE=XML"), row.import)
            << row.position;
        EXPECT_EQ(as("CATALOGUER", "DEMO-CAT", "PLIF_IMP POOL=L DATA=none.xml TYPE=XML"),
                  BAT_E_PERMISSION)
            << row.position;
        EXPECT_EQ(as("CATALOGUER", "DEMO-CAT", "PLIF_EXP POOL=L DATA=right.txt"), row.exported)
            << row.position;
    }
    InPool pool;
    ASSERT_EQ(USP_Put("DESK", deskSub, deskModules, deskBatch), 0);
}

// The demo's patron addresses carry their sequence (SEQ, the access key of the patron link):
// PLIF_EXP writes it, and an incoming address is found by its borrower and sequence. Patron 1
// (John Smith) has address 1: it is changed by sequence 1, "I" of sequence 1 is refused as
// there, a new address takes sequence 2 and is found by it afterwards, "D" of sequence 2
// removes that one only.
TEST_F(BorrowerInterchange, AddressesAreFoundByTheirSequence) {
    const std::string dataDir = BAT_Folder(BAT_PATH_DATA);
    battest::BatchRun out = admin("PLIF_EXP POOL=L DATA=smith.xml TYPE=XML FROM=1 TO=1");
    ASSERT_EQ(out.result, 0) << out.protocol;
    const std::string xml = DemoRuntime::read(dataDir + "/smith.xml");
    EXPECT_NE(xml.find("<ADDR-REC-SEQUENCE>1</ADDR-REC-SEQUENCE>"), std::string::npos) << xml;
    out = admin("PLIF_EXP POOL=L DATA=smith.txt TYPE=SERIAL FROM=1 TO=1");
    ASSERT_EQ(out.result, 0) << out.protocol;
    const std::string text = DemoRuntime::read(dataDir + "/smith.txt");
    ASSERT_GT(text.size(), 1000u + 3 * 100 + 3u);
    // The address record: action, sequence, type (blank), first line.
    EXPECT_NE(text.find("I01  John Smith"), std::string::npos) << text;

    ASSERT_EQ(linked(1, "ADR").size(), 1u);
    const uint32_t first = linked(1, "ADR")[0];
    auto address = [](const char *action, const char *seq, const std::string &street) {
        Borrower b = borrower("X", "00", "1", "");
        b.user.pop_back();
        b.user.pop_back();
        b.addresses = {{{"ADDR-REC-ACTION", action}, {"ADDR-REC-SEQUENCE", seq},
                        {"ADDR-REC-ADDR-2", street}}};
        return b;
    };
    battest::BatchRun changed = import({address("U", "1", "14 High Street")});
    ASSERT_EQ(changed.result, 0) << changed.protocol;
    EXPECT_EQ(field("ADDRS", first, "101"), "14 High Street") << changed.protocol;
    EXPECT_EQ(field("USERS", 1, "102").empty(), false) << "the borrower stays as he is";

    battest::BatchRun again = import({address("I", "1", "Elsewhere")});
    ASSERT_EQ(again.result, 0);
    EXPECT_TRUE(has(again, "IDN=1 SEQ=1")) << again.protocol;
    EXPECT_EQ(linked(1, "ADR").size(), 1u);

    battest::BatchRun added = import({address("I", "2", "2 Summer Lane")});
    ASSERT_EQ(added.result, 0) << added.protocol;
    const uint32_t second = byField("ADDRS", "101", "2 Summer Lane");
    ASSERT_NE(second, 0u) << added.protocol;
    EXPECT_EQ(std::atol(field("ADDRS", second, "SEQ").c_str()), 2);
    battest::BatchRun moved = import({address("A", "2", "3 Summer Lane")});
    ASSERT_EQ(moved.result, 0) << moved.protocol;
    EXPECT_EQ(field("ADDRS", second, "101"), "3 Summer Lane") << "A of a sequence there: U";
    EXPECT_EQ(field("ADDRS", first, "101"), "14 High Street");

    battest::BatchRun gone = import({address("D", "2", "")});
    ASSERT_EQ(gone.result, 0) << gone.protocol;
    EXPECT_EQ(linked(1, "ADR"), std::vector<uint32_t>{first});
    battest::BatchRun missing = import({address("U", "2", "Nowhere")});
    EXPECT_TRUE(has(missing, "IDN=1 SEQ=2")) << missing.protocol;
}

} // namespace
