// The ZIZ database built-ins in RUN_ZIZ scripts on a pool made from the demo library, and the
// step record that an import or export step hands to a script.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

DemoRuntime &runtime() {
    return DemoRuntime::get();
}

// Runs the script as the administrator on the demo's bibliographic file.
BatchRun script(const std::string &name, const std::string &text, const char *save = "Y") {
    DemoRuntime &rt = runtime();
    // The script is written before the command that names it, and each call writes it afresh, so
    // the edge cases can share one name.
    rt.write("scripts/" + name, text);
    return rt.run("SYS", "DEMO-ADMIN",
                  "RUN_ZIZ POOL=L FILE=BIB SAVE=" + std::string(save) + " SCRIPT=" + name);
}

// Gives -1 when the file cannot be examined. That is below the size of an empty file, so a journal
// that first appears during a run still counts as grown.
long fileSize(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Each row is a run of its own. The first row ends with all ten slots filled, so the later rows
// that need a slot also depend on the slots being freed between runs. A raised error becomes the
// run's result, while getrec's -457 is a value the script can print, and that run ends with 0.
TEST(ZizDatabase, EdgeCases) {
    // In the row on pairs, FILE, K1 to K8 and IDN are the ten that count, so POOL=Q is the
    // eleventh and is dropped; if it were read, the run would end with -151. In the width row, 5
    // becomes 5.00, four characters behind fourteen blanks, which makes 18.
    struct Case {
        const char *what;
        const char *text;
        int result;          // the run's result
        const char *printed; // a protocol line the run must show ("" none)
    } cases[] = {
        {"the eleventh initrec finds no free slot",
         "i = 0\nwhile (i < 11) {\n  initrec()\n  i = i + 1\n}\nprintl(\"never\")\n", 138, ""},
        {"idn gives nine digits", "s = getrec(\"FILE=BIB IDN=7\")\nprintl(getfld(s, \"idn\"))\n",
         0, "\n000000007\n"},
        {"a number is written with width 18 and two decimals",
         "s = initrec()\nputfld(s, \"245$a\", 5)\nprintl(\"[\", getfld(s, \"245$a\"), \"]\")\n", 0,
         "\n[              5.00]\n"},
        {"getrec of a missing record answers -457 and goes on",
         "s = getrec(\"FILE=BIB IDN=999999\")\nprintl(s)\nprintl(\"after\")\n", 0,
         "\n-457\nafter\n"},
        {"exprec without a step record", "s = initrec()\nexprec(s)\n", -402, ""},
        {"pairs past the tenth are not read",
         "s = getrec(\"FILE=BIB K1=1 K2=2 K3=3 K4=4 K5=5 K6=6 K7=7 K8=8 IDN=3 POOL=Q\")\n"
         "printl(getfld(s, \"idn\"))\n",
         0, "\n000000003\n"},
        {"an unknown pool", "find(\"POOL=Q FILE=BIB QUERY=WTI=computer\")\n", -151, ""},
        {"find needs a file", "find(\"QUERY=WTI=computer\")\n", -152, ""},
        {"get needs a link", "get(\"FILE=BIB IDN=1\")\n", -402, ""},
        {"an undefined link", "get(\"FILE=BIB IDN=1 LINK=NOSUCH\")\n", -142, ""},
        {"a slot outside 0-9", "updrec(10)\n", 138, ""},
        {"putfld of an array", "a[0] = 1\ns = initrec()\nputfld(s, \"245$a\", a)\n", 137, ""},
        {"editrec with an unknown form", "s = initrec()\neditrec(s, \"NOSUCH\")\n", -455, ""},
        {"transl through a table that is not loaded", "transl(\"abc\", \"NOSUCHTABLE\")\n", -147,
         ""},
        {"getparm reads the running command", "printl(getparm(\"save\"), getparm(\"none\"), \".\")\n",
         0, "\nY.\n"},
    };
    for (const Case &c : cases) {
        BatchRun r = script("edge.ziz", c.text);
        EXPECT_EQ(r.result, c.result) << c.what << "\n" << r.protocol;
        // With an empty text just the result is compared. The other texts begin with a line end,
        // so they match from the start of a protocol line.
        if (c.printed[0] != '\0')
            EXPECT_NE(r.protocol.find(c.printed), std::string::npos) << c.what << "\n" << r.protocol;
        // Only the script with eleven initrec calls prints this word, behind its loop, so finding
        // it would mean that the script ran on after error 138.
        EXPECT_EQ(r.protocol.find("never"), std::string::npos) << c.what;
    }
}

// The runs build on each other through stored records and the journal, not through slots, so each
// script fetches or makes its own record. Script numbers are doubles, hence %.0f when a set or
// record number goes into a parameter text.
TEST(ZizDatabase, FindReadChangeStoreAndDelete) {
    DemoRuntime &rt = runtime();
    const std::string journal = rt.dir() + "/run/lib.jnl";
    // Find the titles with the word, walk the set, change the first record and store it.
    BatchRun found = script("walk.ziz",
                            "n = find(\"FILE=BIB QUERY=WTI=computer\")\n"
                            "ids = getset(n)\n"
                            "printl(\"found \", dim(ids))\n"
                            "s = getrec(sprintf(\"FILE=BIB IDN=%.0f\", ids[0]))\n"
                            "putfld(s, \"500$a\", \"Changed by a script\")\n"
                            "updrec(s)\n"
                            "freerec(s)\n"
                            "s = getrec(sprintf(\"SET=%.0f NUMBER=1\", n))\n"
                            "printl(\"stored \", getfld(s, \"500$a\"))\n");
    ASSERT_EQ(found.result, 0) << found.protocol;
    EXPECT_NE(found.protocol.find("\nfound "), std::string::npos) << found.protocol;
    EXPECT_EQ(found.protocol.find("\nfound 0\n"), std::string::npos) << found.protocol;
    // The slot is freed and the record read anew as number 1 of the set, so the text comes from
    // the database and not from the changed slot. This needs ids[0] and NUMBER=1 to be the same
    // record.
    EXPECT_NE(found.protocol.find("\nstored Changed by a script\n"), std::string::npos)
        << found.protocol;

    // With SAVE=Y the update is journalled; with SAVE=N it is not.
    const std::string update = "s = getrec(\"FILE=BIB IDN=3\")\n"
                               "putfld(s, \"500$a\", \"Journal test\")\n"
                               "updrec(s)\n";
    long before = fileSize(journal);
    // SAVE reaches updrec as the run's save mode, which becomes the journal mode when the pool is
    // opened for update.
    ASSERT_EQ(script("journal.ziz", update, "Y").result, 0);
    long afterSaved = fileSize(journal);
    EXPECT_GT(afterSaved, before);
    ASSERT_EQ(script("journal.ziz", update, "N").result, 0);
    EXPECT_EQ(fileSize(journal), afterSaved);

    // A new record gets a number and passes its completion procedure.
    BatchRun added = script("add.ziz",
                            "s = initrec()\n"
                            "putfld(s, \"245$a\", \"A record made by a script\")\n"
                            "id = addrec(s, \"FILE=BIB\")\n"
                            "freerec(s)\n"
                            "s = getrec(sprintf(\"FILE=BIB IDN=%.0f\", id))\n"
                            "printl(\"title \", getfld(s, \"245$a\"))\n"
                            "printl(\"source \", getfld(s, \"040$a\"))\n"
                            "printl(\"full \", strstr(editrec(s, \"FULL\"), \"made by a script\") >= 0)\n");
    ASSERT_EQ(added.result, 0) << added.protocol;
    EXPECT_NE(added.protocol.find("\ntitle A record made by a script\n"), std::string::npos)
        << added.protocol;
    // The script sets no 040$a, so this value was filled in while addrec prepared and inserted the
    // record.
    EXPECT_NE(added.protocol.find("\nsource KORV\n"), std::string::npos) << added.protocol;
    // strstr gives a position, so the comparison prints 1 when the title is in the formatted text.
    // editrec looks up FULL for the current file, which the getrec before it set to BIB.
    EXPECT_NE(added.protocol.find("\nfull 1\n"), std::string::npos) << added.protocol;

    // The items of title 1 are reached by its link; the title cannot go while they link to it.
    BatchRun linked = script("link.ziz",
                             "n = get(\"FILE=BIB IDN=1 LINK=ITEMS\")\n"
                             "items = getset(n)\n"
                             "printl(\"items \", dim(items))\n"
                             "s = getrec(\"FILE=BIB IDN=1\")\n"
                             "delrec(s)\n");
    // The link check in delrec fails before its delete step is reached. The item count was printed
    // earlier, so the failed run's protocol still holds it.
    EXPECT_EQ(linked.result, -905) << linked.protocol;
    EXPECT_NE(linked.protocol.find("\nitems 2\n"), std::string::npos) << linked.protocol;
    BatchRun still = script("still.ziz", "s = getrec(\"FILE=BIB IDN=1\")\nprintl(\"slot \", s)\n");
    // Slot 0 shows that the title can still be read, as a missing one would print -457, and that
    // the slot left filled by the failed run is free again.
    EXPECT_NE(still.protocol.find("\nslot 0\n"), std::string::npos) << still.protocol;
}

// IMPORT with a PSIIN script: the record is stored as the script left it, and under SAVE=N
// neither the import nor the script's own record writes reach the journal.
TEST(ZizDatabase, ImportStoresWhatItsScriptMadeAndSaveNKeepsTheJournal) {
    DemoRuntime &rt = runtime();
    const std::string journal = rt.dir() + "/run/lib.jnl";
    struct Case {
        // The words differ because the second export also holds the records of the first pass;
        // they let the counts tell the passes apart.
        const char *save, *word;
        bool journalled;
    } cases[] = {{"Y", "kept", true}, {"N", "unkept", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("SAVE=") + c.save);
        const std::string word = c.word;
        // exprec copies the slot back over the record being imported, while addrec stores t on its
        // own. One import thus yields two titles through two write paths, and the journal check
        // covers both.
        rt.write("scripts/psiin.ziz", "s = imprec()\n"
                                      "putfld(s, \"500$a\", getfld(s, \"245$a\"))\n"
                                      "exprec(s)\n"
                                      "t = initrec()\n"
                                      "putfld(t, \"245$a\", \"Written " + word + "\")\n"
                                      "id = addrec(t, \"FILE=BIB\")\n"
                                      "freerec(t)\n");
        const std::string title = "Imported " + word;
        rt.write("data/psiin.txt", "24510$$a" + title + "\n\n");
        long before = fileSize(journal);
        BatchRun in = rt.run("SYS", "DEMO-ADMIN",
                             std::string("IMPORT POOL=L FILE=BIB DATA=psiin.txt DOUBLE=I "
                                         "PSIIN=psiin.ziz SAVE=") + c.save);
        ASSERT_EQ(in.result, 0) << in.protocol;
        EXPECT_EQ(fileSize(journal) > before, c.journalled);
        // The stored titles: the imported record with the script's note, and the record the
        // script wrote, once each.
        BatchRun out = rt.run("SYS", "DEMO-ADMIN", "EXPORT POOL=L FILE=BIB DATA=psiin.out");
        ASSERT_EQ(out.result, 0) << out.protocol;
        std::string text = DemoRuntime::read(rt.dir() + "/data/psiin.out");
        auto count = [&](const std::string &what) {
            int n = 0;
            for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
                ++n;
            return n;
        };
        // The note must directly follow the title in one match, which ties both fields to the same
        // record.
        EXPECT_EQ(count("24510$$a" + title + "\n500  $$a" + title + "\n"), 1) << text;
        EXPECT_EQ(count("245  $$aWritten " + word + "\n"), 1) << text;
    }
}

// An import or export step hands its record to the script and takes back what the script
// made of it.
class StepRecord : public testing::Test {
protected:
    void SetUp() override {
        DemoRuntime &rt = runtime();
        ASSERT_EQ(REC_Init(&step_, REC_MaxRecLen(), REC_EXTERNAL), 0);
        ASSERT_GE(RCS_Put(&step_, "245$a", "Imported title"), 0);
        path_ = rt.write("scripts/step.ziz", "s = imprec()\n"
                                             "putfld(s, \"500$a\", getfld(s, \"245$a\"))\n"
                                             "exprec(s)\n");
        // imprec binds its slot to the current pool and file, and exprec raises -151 or -152 when
        // one of them is null, so both must be set before a script runs.
        COMM.current_pool = COMM.appl_dict.pools;
        COMM.current_file = GEN_ADFile(COMM.current_pool->files, "BIB");
    }
    void TearDown() override {
        // Cleared before the record is freed, so the context does not keep the address of a
        // released record.
        COMM.current_record = nullptr;
        REC_Free(&step_);
    }
    std::string value(const char *ref) {
        char buf[256] = {};
        RCS_Get(&step_, ref, buf, 255);
        return buf;
    }
    Record step_{};
    std::string path_;
};

TEST_F(StepRecord, ScriptChangesTheRecordInHand) {
    COMM.current_record = &step_;
    EXPECT_EQ(BAT_ExecZIZ(path_.c_str(), 'N'), 0);
    EXPECT_EQ(value("500$a"), "Imported title");
    EXPECT_EQ(value("245$a"), "Imported title");
}

TEST_F(StepRecord, OverlongStepRecordIsRefusedAndLeftAlone) {
    // A record grown past the slots' record length (a converter may build one).
    ASSERT_EQ(REC_Expand(&step_, REC_MaxRecLen() + 20000), 0);
    const std::string note(2000, 'n');
    while (step_.length <= REC_MaxRecLen())
        ASSERT_GE(RCS_Add(&step_, "520$a", note.c_str()), 0);
    uint32_t length = step_.length;
    COMM.current_record = &step_;
    // imprec compares the length before it takes a slot, and its error ends the script, so exprec
    // does not run and nothing is written back.
    EXPECT_EQ(BAT_ExecZIZ(path_.c_str(), 'N'), -401);
    EXPECT_EQ(step_.length, length);
    EXPECT_EQ(value("500$a"), "");
}

} // namespace
