// The borrower interchange jobs on the demo runtime: PLIF_IMP with its actions and merge
// characters, PLIF_EXP and the round trip through both forms, and the XML interface's
// XGETBOR and XPUTBOR.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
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
    // The borrowers the key finds (field ID, the barcode index).
    static uint32_t byName(const std::string &name) {
        InPool pool('I');
        UTL_SetFile("USERS");
        int32_t last = 0;
        DBM_LastId(kPool, COMM.current_file->dd_file->number, &last);
        for (int32_t id = last; id > 0; --id) {
            OwnedRecord r;
            if (UTL_ReadRecord(static_cast<uint32_t>(id), &r.rec) != 0) continue;
            char v[201] = "";
            RCS_Get(&r.rec, "102", v, 200);
            if (name == trimmed(v)) return static_cast<uint32_t>(id);
        }
        return 0;
    }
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
    EXPECT_EQ(admin("PLIF_IMP POOL=L").result, BAT_E_PARAM);
    EXPECT_EQ(admin("PLIF_IMP POOL=L DATA=../etc/korvella.cfg").result, BAT_E_PARAM);
    EXPECT_EQ(admin("PLIF_IMP POOL=L DATA=missing.txt").result, BAT_E_REFUSED);
    EXPECT_EQ(admin("PLIF_EXP POOL=L DATA=f.txt FILTER=(((").result, BAT_E_PARAM);
    EXPECT_EQ(DemoRuntime::read(std::string(BAT_Folder(BAT_PATH_DATA)) + "/f.txt"), "");
}

} // namespace
