// KEZSIGN through the executor on the demo runtime: multi-part works imported as titles (a
// leader ending in "h" or "u", 700 $a the prefix, 773 $w the head) with their items; the call
// numbers written, the counter file, and the refusals.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/services/utl.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

const char *kPool = "LIB";

BatchRun admin(const std::string &line) { return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line); }

std::string nine(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%09u", id);
    return text;
}

std::string dataPath(const std::string &name) { return DemoRuntime::get().dir() + "/data/" + name; }

int32_t lastId(const char *type) {
    static bool loaded = false; // the runtime built and its dictionaries loaded by a first job
    if (!loaded) {
        loaded = true;
        admin("KEZSIGN POOL=L FILE=BIB");
    }
    if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
    EXPECT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), 'I', ' '), 0);
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    USR_SetSystemUser();
    EXPECT_EQ(UTL_SetFile(type), 0);
    int32_t last = 0;
    DBM_LastId(kPool, COMM.current_file->dd_file->number, &last);
    DBM_ClosePool(kPool);
    return last;
}

// The call numbers (100 $a) of items, read in a fresh open of the pool.
std::vector<std::string> calls(const std::vector<uint32_t> &items) {
    if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
    EXPECT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), 'I', ' '), 0);
    COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    USR_SetSystemUser();
    EXPECT_EQ(UTL_SetFile("ITEMS"), 0);
    std::vector<std::string> out;
    for (uint32_t id : items) {
        OwnedRecord r;
        char v[100] = "";
        if (UTL_ReadRecord(id, &r.rec) == 0) RCS_Get(&r.rec, "100$a", v, 99);
        out.push_back(v);
    }
    DBM_ClosePool(kPool);
    return out;
}

// A title of a work: its kind ('h' head, 'u' part), prefix (heads) and heads (parts).
struct Title {
    char kind;
    std::string prefix;
    std::vector<int> heads; // indexes into the titles of the same fixture
};

// A fixture of titles and items imported at the end of the files; numbers known ahead.
struct Work {
    std::vector<uint32_t> titles, items;
};

// Imports the titles, then one item per entry of itemsOf (title index, call number or "").
Work importWork(const std::string &name, const std::vector<Title> &titles,
                const std::vector<std::pair<int, std::string>> &itemsOf) {
    Work w;
    uint32_t nextTitle = static_cast<uint32_t>(lastId("BIBLS")) + 1;
    uint32_t nextItem = static_cast<uint32_t>(lastId("ITEMS")) + 1;
    for (size_t i = 0; i < titles.size(); ++i) w.titles.push_back(nextTitle + static_cast<uint32_t>(i));
    std::string text;
    for (size_t i = 0; i < titles.size(); ++i) {
        std::string leader = "00000nam a2200000   4500";
        leader[23] = titles[i].kind;
        text += "LDR  " + leader + "\n24500$$a" + name + " " + std::to_string(i) + "\n";
        if (!titles[i].prefix.empty()) text += "7001 $$a" + titles[i].prefix + "\n";
        for (int h : titles[i].heads) text += "7730 $$w" + nine(w.titles[static_cast<size_t>(h)]) + "\n";
        text += "\n";
    }
    DemoRuntime::get().write("data/" + name + ".bib", text);
    BatchRun t = admin("IMPORT POOL=L FILE=BIB DATA=" + name + ".bib DOUBLE=I MODE=L");
    EXPECT_EQ(t.result, 0) << t.protocol;
    text.clear();
    for (size_t i = 0; i < itemsOf.size(); ++i) {
        w.items.push_back(nextItem + static_cast<uint32_t>(i));
        char bar[32];
        std::snprintf(bar, sizeof bar, "KZ%s%02zu", name.c_str(), i);
        text += std::string("BAR  ") + bar + "\nBIB  " +
                nine(w.titles[static_cast<size_t>(itemsOf[i].first)]) + "\nSUB  ZB\n";
        if (!itemsOf[i].second.empty()) text += "100  $$a" + itemsOf[i].second + "\n";
        text += "\n";
    }
    DemoRuntime::get().write("data/" + name + ".itm", text);
    BatchRun m = admin("IMPORT POOL=L FILE=ITM DATA=" + name + ".itm DOUBLE=I MODE=L");
    EXPECT_EQ(m.result, 0) << m.protocol;
    EXPECT_EQ(lastId("BIBLS"), static_cast<int32_t>(w.titles.back()));
    EXPECT_EQ(lastId("ITEMS"), static_cast<int32_t>(w.items.back()));
    return w;
}

std::string range(const Work &w) {
    return " FROM=" + std::to_string(w.titles.front()) + " TO=" + std::to_string(w.titles.back());
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(KezSign, AHeadWithoutPartsNumbersItsItemsOnceAndKeepsTheCounter) {
    Work w = importWork("kza", {{'h', "ABC", {}}}, {{0, ""}, {0, ""}});
    DemoRuntime::get().write("data/kza.cnt", "");
    BatchRun r = admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=kza.cnt" + range(w));
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_EQ(calls(w.items), (std::vector<std::string>{"ABC 1", "ABC 1"}));
    EXPECT_EQ(DemoRuntime::read(dataPath("kza.cnt")), "ABC 1\n");
    EXPECT_NE(r.protocol.find("*** Modus: Signaturen erzeugen"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find("Exemplar " + std::to_string(w.items[0]) + ": Signatur ABC 1 geschrieben"),
              std::string::npos)
        << r.protocol;
    EXPECT_NE(r.protocol.find("1 records read"), std::string::npos) << r.protocol;

    // A second run changes nothing and leaves the counter where it was.
    BatchRun again = admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=kza.cnt" + range(w));
    ASSERT_EQ(again.result, 0) << again.protocol;
    EXPECT_EQ(count(again.protocol, "Exemplar "), 0) << again.protocol;
    EXPECT_EQ(DemoRuntime::read(dataPath("kza.cnt")), "ABC 1\n");
}

TEST(KezSign, AWorkWithPartsGetsOneCallNumberForAllItsItems) {
    // Head items ABD 7 and ABD 8 disagree: the whole work gets the next number of ABD.
    Work w = importWork("kzb", {{'h', "ABD", {}}, {'u', "", {0}}, {'u', "", {0}}},
                        {{0, "ABD 7"}, {0, "ABD 8"}, {1, "ABD 7"}, {2, ""}});
    DemoRuntime::get().write("data/kzb.cnt", "XY 4\nABD 20\n");
    BatchRun r = admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=kzb.cnt" + range(w));
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_EQ(calls(w.items), (std::vector<std::string>(4, "ABD 21")));
    EXPECT_EQ(DemoRuntime::read(dataPath("kzb.cnt")), "XY 4\nABD 21\n");
    EXPECT_EQ(count(r.protocol, "Signatur ABD 21 geschrieben"), 4) << r.protocol;

    // A part with two heads is passed over; a part with one leads to its head and numbers
    // the whole work, the two-headed part among its parts too. Only part records are in the
    // ranges.
    Work p = importWork("kzc", {{'h', "ABE", {}}, {'u', "", {0}}, {'h', "ABF", {}}, {'u', "", {0, 2}}},
                        {{1, ""}, {1, ""}, {3, ""}});
    auto only = [&](size_t i) {
        return " FROM=" + std::to_string(p.titles[i]) + " TO=" + std::to_string(p.titles[i]);
    };
    BatchRun two = admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=kzc.cnt" + only(3));
    ASSERT_EQ(two.result, 0) << two.protocol;
    EXPECT_EQ(calls(p.items), (std::vector<std::string>(3, "")));
    BatchRun part = admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=kzc.cnt" + only(1));
    ASSERT_EQ(part.result, 0) << part.protocol;
    EXPECT_EQ(calls(p.items), (std::vector<std::string>(3, "ABE 1")));
    EXPECT_EQ(DemoRuntime::read(dataPath("kzc.cnt")), "ABE 1\n");
}

TEST(KezSign, GenlistKeepsTheHighestNumberOfEachPrefixInTheOrderTheyAppeared) {
    importWork("kzd", {{'h', "", {}}}, {{0, "GLA 12"}, {0, "GLA 3"}, {0, "GLX 5"}, {0, "NOBLANK"}});
    BatchRun r = admin("KEZSIGN POOL=L FILE=ITM MODE=GENLIST DATA=kzd.cnt");
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_NE(r.protocol.find("*** Modus: Liste erstellen"), std::string::npos) << r.protocol;
    std::string list = DemoRuntime::read(dataPath("kzd.cnt"));
    size_t gla = list.find("GLA 12\n"), glx = list.find("GLX 5\n");
    ASSERT_NE(gla, std::string::npos) << list;
    ASSERT_NE(glx, std::string::npos) << list;
    EXPECT_LT(gla, glx);
    EXPECT_EQ(list.find("GLA 3\n"), std::string::npos) << list;
    EXPECT_EQ(list.find("NOBLANK"), std::string::npos) << list;
}

TEST(KezSign, CountersPassTheSixteenBitLimitAndBadCounterFilesStopTheJob) {
    Work w = importWork("kze", {{'h', "ABG", {}}}, {{0, ""}});
    DemoRuntime::get().write("data/kze.cnt", "ABG 32767\n");
    BatchRun r = admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=kze.cnt" + range(w));
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_EQ(calls(w.items), (std::vector<std::string>{"ABG 32768"}));
    EXPECT_EQ(DemoRuntime::read(dataPath("kze.cnt")), "ABG 32768\n");

    // Another mode does nothing.
    Work n = importWork("kzf", {{'h', "ABH", {}}}, {{0, ""}});
    BatchRun list = admin("KEZSIGN POOL=L FILE=BIB MODE=LIST DATA=kzf.cnt" + range(n));
    EXPECT_EQ(list.result, 0) << list.protocol;
    EXPECT_EQ(calls(n.items), (std::vector<std::string>{""}));

    // A counter file that is there but cannot be read ends the job before any number is
    // given; one that cannot be written back ends it with the same result.
    ASSERT_EQ(mkdir(dataPath("kzf.dir").c_str(), 0700), 0);
    BatchRun unreadable = admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=kzf.dir" + range(n));
    EXPECT_EQ(unreadable.result, -13) << unreadable.protocol;
    EXPECT_EQ(calls(n.items), (std::vector<std::string>{""}));
    ASSERT_EQ(mkdir(dataPath("kzf.cnt.tmp").c_str(), 0700), 0); // the write-back's temporary name
    BatchRun unwritable = admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=kzf.cnt" + range(n));
    EXPECT_EQ(unwritable.result, -13) << unwritable.protocol;

    // DATA leading out of the data folder is refused.
    EXPECT_EQ(admin("KEZSIGN POOL=L FILE=BIB MODE=SETSIGN DATA=../etc/x.cnt").result, -11);
}

} // namespace
