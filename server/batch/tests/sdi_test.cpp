// Selective dissemination on the demo runtime: profiles kept by SDI_NEW, SDI_GET, SDI_MODIFY,
// SDI_SEARCH and SDI_DELETE as the web administration sends them, and run by SDI_RUN and
// SDI_ALL on a fixed clock over imported titles; the printouts mailed by MAIL_FILE to aiosmtpd.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/batch/tests/mail_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/flat_layout.h"
#include "server/records/rec.h"
#include "server/services/upd.h"
#include "server/services/utl.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;
using battest::SmtpPeer;

const char *kPool = "LIB";
const char *kJohn = "20001000000001"; // Smith, john.smith@mail.invalid
const char *kAnne = "20001000000002"; // Smithy, anne.smithy@mail.invalid

void setToday(int y, int m, int d) { battest::SetDay(y, m, d); }

BatchRun admin(const std::string &line, const std::vector<std::string> &lines = {}) {
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L"); // the window lines' forms
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line, battest::windowLines(lines));
}

// Opens the pool in this process with the profile file current (closed by the caller).
void openProfiles(char mode = 'I') {
    if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
    ASSERT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), mode, ' '), 0);
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    USR_SetSystemUser();
    ASSERT_EQ(UTL_SetFile("PROFS"), 0);
}

int32_t lastProfile() {
    openProfiles();
    int32_t last = 0;
    DBM_LastId(kPool, COMM.current_file->dd_file->number, &last);
    DBM_ClosePool(kPool);
    return last;
}

// A field of a stored profile; "-" when the profile is not there.
std::string profileField(int32_t id, const char *ref) {
    openProfiles();
    OwnedRecord r;
    std::string out = "-";
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &r.rec) == 0) {
        char v[501] = "";
        RCS_Get(&r.rec, ref, v, 500);
        out = v;
    }
    DBM_ClosePool(kPool);
    return out;
}

// Stores a profile with SDI_NEW; its number.
int32_t newProfile(const std::vector<std::string> &lines) {
    BatchRun r = admin("SDI_NEW POOL=L", lines);
    EXPECT_EQ(r.result, 0) << r.protocol << r.console;
    return lastProfile();
}

std::map<std::string, std::string> pairs(const BatchRun &r) {
    std::map<std::string, std::string> out;
    for (const std::string &l : r.lines) {
        size_t eq = l.find('=');
        if (eq != std::string::npos) out[l.substr(0, eq)] = l.substr(eq + 1);
    }
    return out;
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Sdi : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setToday(2026, 3, 10);
        admin("SDI_SEARCH POOL=L"); // the runtime built and its dictionaries loaded
        // Titles whose title word "quokka" the profiles search for.
        // Titles whose title word "quokka" the profiles search for, created in February and
        // March.
        DemoRuntime::get().write("data/sdi.bib", "CRE  20260201\n24500$$aQuokka field guide\n\n"
                                                 "CRE  20260305\n24500$$aQuokka habitats\n\n");
        BatchRun t = admin("IMPORT POOL=L FILE=BIB DATA=sdi.bib DOUBLE=I MODE=L");
        ASSERT_EQ(t.result, 0) << t.protocol;
    }
    static void TearDownTestSuite() { DAT_SetClock(nullptr); }
    static std::string printFile(const std::string &name) {
        return DemoRuntime::read(DemoRuntime::get().dir() + "/run/print/" + name);
    }
};

TEST_F(Sdi, ProfilesRoundTripThroughTheServiceCommands) {
    int32_t before = lastProfile();
    int32_t id = newProfile({"BOR$a=" + std::string(kJohn), "100=Weekly quokkas", "101=WTI=quokka",
                             "107=W", "106=0", "111=AC"});
    ASSERT_EQ(id, before + 1);

    BatchRun get = admin("SDI_GET POOL=L IDN=" + std::to_string(id));
    ASSERT_EQ(get.result, 0) << get.protocol;
    EXPECT_EQ(get.filename, "Smith");
    ASSERT_EQ(get.lines.size(), 17u);
    EXPECT_EQ(get.lines[0], "BOR$L=000000001");
    EXPECT_EQ(get.lines[1], "BOR$a=" + std::string(kJohn));
    std::map<std::string, std::string> p = pairs(get);
    EXPECT_EQ(p["100"], "Weekly quokkas");
    EXPECT_EQ(p["106"], "1") << "an interval of 0 becomes 1";
    EXPECT_EQ(p["002"], "20260310");

    BatchRun mod = admin("SDI_MODIFY POOL=L IDN=" + std::to_string(id),
                         {"BOR$a=" + std::string(kJohn), "100=Daily quokkas", "101=WTI=quokka", "107=O"});
    ASSERT_EQ(mod.result, 0) << mod.protocol;
    p = pairs(admin("SDI_GET POOL=L IDN=" + std::to_string(id)));
    EXPECT_EQ(p["100"], "Daily quokkas");
    EXPECT_EQ(p["106"], "") << "unit O keeps no interval";

    BatchRun search = admin("SDI_SEARCH POOL=L BARCODE=" + std::string(kJohn));
    ASSERT_EQ(search.result, 0) << search.protocol;
    EXPECT_EQ(search.filename, "Smith");
    EXPECT_GT(search.setno, 0);
    EXPECT_GE(search.totalLines, 2);
    std::string listed;
    for (const std::string &l : search.lines) listed += l + "\n";
    listed += search.data;
    EXPECT_NE(listed.find("Daily quokkas"), std::string::npos) << listed;

    ASSERT_EQ(admin("SDI_DELETE POOL=L IDN=" + std::to_string(id)).result, 0);
    EXPECT_EQ(admin("SDI_GET POOL=L IDN=" + std::to_string(id)).result, -457);
    EXPECT_EQ(profileField(id, "100"), "-");
}

TEST_F(Sdi, RefusalsStoreNothing) {
    int32_t before = lastProfile();
    struct Case {
        const char *what;
        std::string line;
        std::vector<std::string> lines;
        int result;
    } cases[] = {
        {"no search", "SDI_NEW POOL=L", {"BOR$a=" + std::string(kJohn), "100=No search"}, -34},
        {"no name", "SDI_NEW POOL=L", {"BOR$a=" + std::string(kJohn), "101=WTI=quokka"}, -34},
        {"no borrower", "SDI_NEW POOL=L", {"100=Nobody", "101=WTI=quokka"}, -34},
        {"unknown borrower", "SDI_NEW POOL=L", {"BOR$a=29999999999999", "100=X", "101=WTI=quokka"}, -35},
        {"no IDN", "SDI_GET POOL=L", {}, -11},
        {"unknown pool", "SDI_GET POOL=Q IDN=1", {}, -151},
        {"missing profile", "SDI_MODIFY POOL=L IDN=99999", {"BOR$a=" + std::string(kJohn), "100=X", "101=Y"}, -457},
        {"barcode with a quote", "SDI_SEARCH POOL=L BARCODE=\"2\"\"\"", {}, -457},
        {"unknown barcode", "SDI_SEARCH POOL=L BARCODE=29999999999999", {}, -457},
    };
    for (const Case &c : cases) {
        BatchRun r = admin(c.line, c.lines);
        EXPECT_EQ(r.result, c.result) << c.what << "\n" << r.protocol;
    }
    EXPECT_EQ(lastProfile(), before);

    // A borrower without profiles: an empty list with his name.
    BatchRun none = admin("SDI_SEARCH POOL=L BARCODE=" + std::string(kAnne));
    ASSERT_EQ(none.result, 0) << none.protocol;
    EXPECT_EQ(none.filename, "Smithy");
    EXPECT_EQ(none.totalLines, 0);
    EXPECT_TRUE(none.lines.empty());
}

TEST_F(Sdi, SdiAllRunsTheDueProfilesAndMailsEachToItsAddress) {
    // A table of profiles, each checked against a fixed SELECT.
    std::string base = "101=WTI=quokka";
    int32_t weekly = newProfile({"BOR$a=" + std::string(kJohn), "100=Fortnight", base, "107=W",
                                 "106=2", "110=20260301", "111=AC", "105=fortnight@reader.test"});
    int32_t fresh = newProfile({"BOR$a=" + std::string(kAnne), "100=Fresh", base, "107=M", "111=AC",
                                "108=N", "002=20260301"});
    int32_t always = newProfile({"BOR$a=" + std::string(kJohn), "100=Always", base, "107=O",
                                 "110=20260309", "111=AC", "105=a@b.test;c@d.test"});
    int32_t idle = newProfile({"BOR$a=" + std::string(kJohn), "100=Idle", base, "107=D", "111=NA"});
    int32_t nothing = newProfile({"BOR$a=" + std::string(kJohn), "100=Nothing", "101=WTI=nosuchwordsdi",
                                  "107=D", "110=20260301", "111=AC"});

    auto clearPrint = [] {
        std::filesystem::remove_all(DemoRuntime::get().dir() + "/run/print");
        std::filesystem::create_directories(DemoRuntime::get().dir() + "/run/print");
    };
    auto resultFile = [] {
        for (auto &e : std::filesystem::directory_iterator(DemoRuntime::get().dir() + "/run/print"))
            if (e.path().filename().string().rfind("sdiresult", 0) == 0) return e.path().filename().string();
        return std::string();
    };

    // The 14th: the fortnightly one is not due yet; the one without 110 is, and sends the
    // titles created since its own creation.
    clearPrint();
    BatchRun early = admin("SDI_ALL POOL=L SELECT=20260314");
    ASSERT_EQ(early.result, 0) << early.protocol;
    EXPECT_EQ(profileField(weekly, "110"), "20260301");
    EXPECT_EQ(profileField(fresh, "110"), "20260314") << "without 110 due at once";
    EXPECT_EQ(profileField(always, "110"), "20260314");
    EXPECT_EQ(profileField(idle, "110"), "");
    EXPECT_EQ(profileField(nothing, "110"), "20260314") << "no hits, and still run";
    std::string first = printFile(resultFile());
    size_t anne = first.find("EMAIL_ADDRESS anne.smithy@mail.invalid");
    ASSERT_NE(anne, std::string::npos) << first;
    std::string fresh14 = first.substr(anne, first.find("</html>", anne) - anne);
    EXPECT_NE(fresh14.find("Quokka habitats"), std::string::npos) << fresh14;
    EXPECT_EQ(fresh14.find("Quokka field guide"), std::string::npos) << "created before 002\n" << fresh14;

    // The 15th: it is; the two due profiles with hits give one file with two printouts.
    clearPrint();
    BatchRun run = admin("SDI_ALL POOL=L SELECT=20260315");
    ASSERT_EQ(run.result, 0) << run.protocol;
    EXPECT_EQ(profileField(weekly, "110"), "20260315");
    std::string file = resultFile();
    ASSERT_FALSE(file.empty()) << run.protocol;
    std::string text = printFile(file);
    EXPECT_EQ(count(text, "## - HTML"), 2) << text;
    EXPECT_NE(text.find("EMAIL_ADDRESS fortnight@reader.test"), std::string::npos) << text;
    EXPECT_NE(text.find("EMAIL_ADDRESS john.smith@mail.invalid"), std::string::npos)
        << "an address list is not taken: the borrower's own\n" << text;
    EXPECT_NE(text.find("Quokka field guide"), std::string::npos) << text;
    EXPECT_NE(run.protocol.find("3 records selected"), std::string::npos) << run.protocol;
    EXPECT_NE(run.protocol.find("2 letters by e-mail"), std::string::npos) << run.protocol;

    // MAIL_FILE sends them, each to its own address.
    SmtpPeer peer("-");
    ASSERT_NE(peer.port, 0);
    PAR_Config(nullptr);
    for (ParamSet set : {COMM.config_set, PAR_MAINSET}) {
        PAR_PutParm(set, "Communication", "Mail", ("127.0.0.1:" + std::to_string(peer.port)).c_str());
        PAR_PutParm(set, "WebApp", "MailFrom", "sdi@library.test");
    }
    BatchRun mail = admin("MAIL_FILE NAME=" + file);
    for (ParamSet set : {COMM.config_set, PAR_MAINSET}) PAR_PutParm(set, "Communication", "Mail", "");
    ASSERT_EQ(mail.result, 0) << mail.console;
    ASSERT_EQ(peer.mails(), 2);
    EXPECT_EQ(battest::mailField(peer.mail(1), "m['rcpt']"), "['fortnight@reader.test']");
    EXPECT_EQ(battest::mailField(peer.mail(1), "m['subject']"), "Fortnight");
    EXPECT_EQ(battest::mailField(peer.mail(2), "m['rcpt']"), "['john.smith@mail.invalid']");
    EXPECT_EQ(battest::mailField(peer.mail(2), "m['subject']"), "Always");

    for (int32_t id : {weekly, fresh, always, idle, nothing}) admin("SDI_DELETE POOL=L IDN=" + std::to_string(id));
}

TEST_F(Sdi, SdiRunRunsOneProfileAndMovesOnlyUnitO) {
    int32_t once = newProfile({"BOR$a=" + std::string(kJohn), "100=../quokka/news", "101=WTI=quokka",
                               "107=O", "111=AC"});
    int32_t daily = newProfile({"BOR$a=" + std::string(kJohn), "100=Daily", "101=WTI=quokka", "107=D",
                                "110=20260301", "111=AC"});
    BatchRun r = admin("SDI_RUN POOL=L SELECT=\"IDN=" + std::to_string(once) + "\"");
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_EQ(profileField(once, "110"), "20260310");
    EXPECT_EQ(std::filesystem::path(r.filename).filename().string().rfind("sdiresult.___quokka_news.", 0), 0u)
        << r.filename;
    EXPECT_TRUE(std::filesystem::exists(DemoRuntime::get().dir() + "/run/print/" +
                                        std::filesystem::path(r.filename).filename().string()))
        << r.filename;
    EXPECT_NE(r.protocol.find("1 records selected"), std::string::npos) << r.protocol;

    BatchRun d = admin("SDI_RUN POOL=L SELECT=\"IDN=" + std::to_string(daily) + "\"");
    ASSERT_EQ(d.result, 0) << d.protocol;
    EXPECT_EQ(profileField(daily, "110"), "20260301");

    // A SELECT that finds two profiles or none is a protocol line, and the job ends with 0.
    BatchRun two = admin("SDI_RUN POOL=L SELECT=\"IDN=" + std::to_string(once) + " OR IDN=" +
                         std::to_string(daily) + "\"");
    EXPECT_EQ(two.result, 0) << two.protocol;
    EXPECT_NE(two.protocol.find("458"), std::string::npos) << two.protocol;
    BatchRun none = admin("SDI_RUN POOL=L SELECT=\"IDN=99999\"");
    EXPECT_EQ(none.result, 0) << none.protocol;
    EXPECT_NE(none.protocol.find("457"), std::string::npos) << none.protocol;

    // For the web catalogue's end user only his own profile runs.
    BatchServices saved = BAT_Services;
    BAT_Services.application = [] { return "WWW"; };
    battest::ReplyIn anne, john;
    anne.endUser = 2;
    john.endUser = 1;
    const std::string line = "SDI_RUN POOL=L SELECT=\"IDN=" + std::to_string(daily) + "\"";
    BatchRun other = DemoRuntime::get().run("SYS", "DEMO-ADMIN", line, "", anne);
    BatchRun own = DemoRuntime::get().run("SYS", "DEMO-ADMIN", line, "", john);
    BatchRun nobody = DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    BAT_Services = saved;
    COMM.end_user_id = -1;
    EXPECT_EQ(nobody.result, -129) << nobody.protocol;
    EXPECT_EQ(other.result, -129) << other.protocol;
    EXPECT_EQ(own.result, 0) << own.protocol;

    for (int32_t id : {once, daily}) admin("SDI_DELETE POOL=L IDN=" + std::to_string(id));
}

// One Z00 line of a flat record: length, tag, indicators, "L", the data.
std::string z00(const std::string &tag, const std::string &ind, const std::string &data) {
    char len[8];
    std::snprintf(len, sizeof len, "%04zu", data.size() + 6);
    return std::string(len) + (tag + "   ").substr(0, 3) + (ind + "  ").substr(0, 2) + "L" + data;
}

// Stores the flat text through the catalogue's update as C0203 "UPDATE" does (a record
// without a number is new) on the pool opened here; the record's number (0 when refused).
int32_t catalogue(int32_t id, const std::string &flat) {
    DataBuffer text{}, numbers{}, params{}, lines{};
    MEM_DataInit(&text, 0);
    MEM_DataMove(&text, static_cast<uint32_t>(flat.size()), flat.data());
    UpdErrors errors{&numbers, &params, &lines};
    int count = 0;
    int rc = UPD_Execute(id == 0 ? "NEW" : "UPDATE", &id, &text, &count, 0, &errors);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(numbers.length, 0u) << std::string(reinterpret_cast<char *>(lines.data), lines.length);
    for (DataBuffer *b : {&text, &numbers, &params, &lines}) MEM_DataFree(b);
    return rc == 0 ? id : 0;
}

// A field of title id, "-" when the title is not there.
std::string titleField(int32_t id, const char *ref) {
    EXPECT_EQ(UTL_SetFile("BIBLS"), 0);
    OwnedRecord r;
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &r.rec) != 0) return "-";
    char v[64] = "";
    RCS_Get(&r.rec, ref, v, 60);
    return v;
}

// A title catalogued on 1 April and changed on 5 April: its creation date and the date and
// time of its change are stamped in the catalogue's stamp fields; a profile of changed titles ("U") whose last run was before the change finds it, a
// profile of new titles ("N") with the same last run does not, nor a "U" profile run since.
TEST_F(Sdi, TitlesCataloguedAndChangedReachTheProfilesOfNewAndChangedTitles) {
    setToday(2026, 4, 1);
    openProfiles('U');
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    int32_t id = catalogue(0, z00("LDR", "", "00000nam a2200000 a 4500") +
                                  z00("008", "", "260401s2026    xx            000 0 eng d") +
                                  z00("245", "10", "$$aWombat field notes"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(titleField(id, "CRE"), "20260401");
    EXPECT_EQ(titleField(id, "CHG"), "20260401100000");
    setToday(2026, 4, 5);
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    DataBuffer opened{};
    MEM_DataInit(&opened, 0);
    int count = 0;
    ASSERT_EQ(FRU_Record(static_cast<uint32_t>(id), &opened, &count), 0);
    std::string flat(reinterpret_cast<char *>(opened.data), opened.length);
    MEM_DataFree(&opened);
    // The client sends back what it opened, the creation date altered: the stored one stays.
    size_t created = flat.find("CRE");
    ASSERT_NE(created, std::string::npos) << flat;
    ASSERT_EQ(flat.substr(created + 6, 8), "20260401") << flat;
    flat.replace(created + 6, 8, "19990101");
    ASSERT_EQ(catalogue(id, flat), id);
    EXPECT_EQ(titleField(id, "CRE"), "20260401");
    EXPECT_EQ(titleField(id, "CHG"), "20260405100000");
    DBM_ClosePool(kPool);

    struct Row {
        const char *mode, *lastRun;
        bool found;
    } rows[] = {{"U", "20260403", true}, {"N", "20260403", false}, {"U", "20260406", false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " " + r.lastRun);
        int32_t profile = newProfile({"BOR$a=" + std::string(kJohn), "100=Wombats",
                                      "101=WTI=wombat", "107=O", "111=AC",
                                      std::string("108=") + r.mode,
                                      std::string("110=") + r.lastRun});
        BatchRun run = admin("SDI_RUN POOL=L SELECT=\"IDN=" + std::to_string(profile) + "\"");
        ASSERT_EQ(run.result, 0) << run.protocol;
        std::string printed =
            run.filename.empty()
                ? std::string()
                : printFile(std::filesystem::path(run.filename).filename().string());
        EXPECT_EQ(printed.find("Wombat field notes") != std::string::npos, r.found)
            << run.protocol << printed;
        admin("SDI_DELETE POOL=L IDN=" + std::to_string(profile));
    }
    setToday(2026, 3, 10);
}

 } // namespace
