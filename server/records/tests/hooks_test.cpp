// The hook table: a filled hook is what the record layer calls; each default, with its service
// asked for by the configuration or the dictionaries, answers "not there" with one diagnostic
// line instead of a success.
#include "server/records/hooks.h"

#include <gtest/gtest.h>

#include <string>

#include "server/dictionary/usr.h"
#include "server/records/outside_services.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/records/record_scripts.h"
#include "server/records/tests/demo_lib.h"

namespace {

// Exercises the global table REC_HOOKS in its default state and with replacements filled in. The
// fixture resets the table around each test, so a replacement cannot leak into the next one.
// Default hooks are judged by return code and by the diagnostic text captured from standard
// output, which this helper counts. Replacement hooks are plain function pointers that cannot
// carry state, so they report through static variables. The store functions REC_Insert and
// REC_Delete then show when the hooks run.
int countLines(const std::string &out, const char *text) {
    int n = 0;
    // The search resumes one byte after the previous hit, so occurrences are counted, even several
    // on one line.
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        ++n;
    return n;
}

class Hooks : public demolib::DemoLib {
public:
    // These accessors are public because the lambdas in the tests reach the fixture through a
    // Hooks pointer, which gives a derived test class no access to protected members.
    DataDictFile *dd(int n) { return GEN_DDFile(pool_->files, uint16_t(n)); }
    uint16_t publishFile() const { return pool_->publish_file; }
    DataDictPool *pool() const { return pool_; }

protected:
    // The queue path makes the consortium service count as configured, which the REC_W_TRIGGER row
    // depends on.
    std::string settings() const override { return "MessUpload=" + dir_ + "/upload.que\n"; }
    void SetUp() override {
        // The table is global and outlives a fixture, hence a reset here as well as in TearDown.
        REC_ResetHooks();
        DemoLib::SetUp();
    }
    void TearDown() override {
        REC_ResetHooks();
        DemoLib::TearDown();
    }
};

TEST_F(Hooks, DefaultsAnswerNotThereWhenTheServiceIsAskedFor) {
    Record *rec = record(1, 7, {{"245$a", "A title"}}, false);
    ASSERT_NE(pool_->publish_file, 0); // the demo pool declares its publishing file
    // The lambdas capture nothing, so they convert to the plain function pointer in the row;
    // fixture and record come in as arguments.
    struct Row {
        const char *what;
        int (*call)(Hooks *, Record *);
        int want;
        const char *line; // the diagnostic line, or null when none is due
    } rows[] = {
        {"publishing, a catalogue change",
         [](Hooks *t, Record *r) { return REC_HOOKS.publishing_trigger(t->dd(1), r, nullptr); }, IFS_E_NO_PUBLISHING,
         "Publishing trigger not there"},
        {"publishing, a change of the publishing file itself",
         [](Hooks *t, Record *r) { return REC_HOOKS.publishing_trigger(t->dd(t->publishFile()), r, nullptr); }, 0,
         nullptr},
        {"consortium, upload queue configured",
         [](Hooks *t, Record *r) { return REC_HOOKS.consortium_trigger(t->dd(1), r); },
         REC_W_TRIGGER, "Consortium trigger not there"},
        {"script of a name the pool does not declare",
         [](Hooks *, Record *) { return REC_HOOKS.script_handle("CHECK245"); }, SCR_E_NOSCRIPT,
         nullptr},
        {"transformation", [](Hooks *, Record *) {
             // Transformation is called directly and not through REC_HOOKS, but is held to the
             // same rule of an error code plus one line.
             DataBuffer xml{}, out{};
             int rc = XML_Transform(&xml, "weblist.xsl", &out);
             MEM_DataFree(&out);
             return rc;
         },
         IFS_E_NO_TRANSFORMER, "XSLT engine not there"},
    };
    for (const Row &r : rows) {
        // Capturing anew for each row ties the line count to that single call.
        testing::internal::CaptureStdout();
        int rc = r.call(this, rec);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, r.want) << r.what;
        if (r.line != nullptr)
            EXPECT_EQ(countLines(out, r.line), 1) << r.what << ": " << out;
        else
            EXPECT_EQ(out, "") << r.what;
    }
}

TEST_F(Hooks, PoolWithoutPublishingFileHasNothingToMark) {
    Record *rec = record(1, 7, {{"245$a", "A title"}}, false);
    // The same call gives IFS_E_NO_PUBLISHING when a publishing file is declared; with number 0 it
    // succeeds silently.
    pool_->publish_file = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(REC_HOOKS.publishing_trigger(dd(1), rec, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A declared check or completion script is not skipped in silence: the callers that take "no
// such script" as nothing to do get "cannot be loaded" and the line.
TEST_F(Hooks, DeclaredScriptsAreRefusedNotSkipped) {
    char complName[] = "COMPL", checkName[] = "CHKCI", path[] = "compl.scr";
    ApplDictScript check{nullptr, checkName, path, 0};
    // The list runs from COMPL to CHKCI and ends there, which leaves CHECK245 undeclared.
    ApplDictScript compl_{&check, complName, path, 0};
    ApplDictScript *saved = COMM.current_pool->scripts;
    COMM.current_pool->scripts = &compl_;
    Record *rec = record(1, 7, {{"245$a", "A title"}}, false);

    testing::internal::CaptureStdout();
    int complete = REC_Complete(pool_, dd(1), rec);
    int number = 0;
    char tag[4] = "";
    int checked = CHK_Script(COMM.current_file, rec, &number, tag);
    int undeclared = REC_HOOKS.script_handle("CHECK245");
    std::string out = testing::internal::GetCapturedStdout();
    // The saved list goes back before the checks, because the two nodes are locals of this test.
    COMM.current_pool->scripts = saved;

    // A declared script gives SCR_E_NO_INTERPRETER and an undeclared one SCR_E_NOSCRIPT, so
    // callers can tell a refusal from nothing to do.
    EXPECT_EQ(complete, SCR_E_NO_INTERPRETER);
    EXPECT_EQ(checked, SCR_E_NO_INTERPRETER);
    EXPECT_EQ(undeclared, SCR_E_NOSCRIPT);
    EXPECT_EQ(countLines(out, "Record script COMPL not there"), 1) << out;
    EXPECT_EQ(countLines(out, "Record script CHKCI not there"), 1) << out;
    // Two lines in total, one per declared script, prove that the undeclared name was answered
    // without a message.
    EXPECT_EQ(countLines(out, "not there"), 2) << out;
}

// Filled hooks replace the defaults for every caller; resetting puts the defaults back.
TEST_F(Hooks, FilledHooksAreCalledByTheStoreAndReset) {
    static int consortium, publishing;
    // Statics are initialised only once per process, so a repeated run needs this explicit reset.
    consortium = publishing = 0;
    // The comma expression counts the call and then returns 0, the success value.
    REC_HOOKS.consortium_trigger = [](DataDictFile *, Record *) { return ++consortium, 0; };
    REC_HOOKS.publishing_trigger = [](DataDictFile *, Record *, Record *) { return ++publishing, 0; };
    REC_HOOKS.script_handle = [](const char *) { return 5; };
    USR_SetSystemUser();
    Record *rec = record(1, 0, {{"245$a", "A title"}}, false);
    EXPECT_EQ(REC_Insert(pool_, dd(1), rec), 0);
    EXPECT_EQ(REC_Delete(pool_, dd(1), rec), 0);
    // One call comes from the insert and one from the delete.
    EXPECT_EQ(consortium, 2);
    EXPECT_EQ(publishing, 2);
    EXPECT_EQ(REC_HOOKS.script_handle("ANY"), 5);

    REC_ResetHooks();
    // The default publishing hook prints its diagnostic here; capturing keeps that out of the test
    // output, and the text is dropped.
    testing::internal::CaptureStdout();
    EXPECT_EQ(REC_HOOKS.script_handle("ANY"), SCR_E_NOSCRIPT);
    EXPECT_EQ(REC_HOOKS.publishing_trigger(dd(1), rec, nullptr), IFS_E_NO_PUBLISHING);
    testing::internal::GetCapturedStdout();
}

// The consortium trigger of a deletion sees the record still stored (its message is made from
// the record and its links); the publishing trigger sees it gone.
TEST_F(Hooks, ADeletionIsReportedToTheConsortiumBeforeAndPublishedAfter) {
    static Hooks *self;
    static int storedAtConsortium, storedAtPublishing;
    self = this;
    // The value -1 means the hook has not run, which keeps that case apart from 0 for a record
    // that is gone.
    storedAtConsortium = storedAtPublishing = -1;
    // Looks the record up in storage by its id, since the object passed to the hook exists whether
    // or not the stored record does.
    auto stored = [](Record *r) {
        Record copy{};
        int rc = REC_Read(self->pool(), self->dd(1), r->id, &copy, REC_MaxRecLen(), REC_INTERNAL);
        REC_Free(&copy);
        return rc == 0 ? 1 : 0;
    };
    // The hooks cannot capture the local lambda, so a static pointer makes it reachable for them.
    static int (*isStored)(Record *) = stored;
    REC_HOOKS.consortium_trigger = [](DataDictFile *, Record *r) {
        return storedAtConsortium = isStored(r), 0;
    };
    REC_HOOKS.publishing_trigger = [](DataDictFile *, Record *r, Record *) {
        return storedAtPublishing = isStored(r), 0;
    };
    USR_SetSystemUser();
    Record *rec = record(1, 0, {{"245$a", "A title"}}, false);
    ASSERT_EQ(REC_Insert(pool_, dd(1), rec), 0);
    // The insert has already fired both hooks, so the marks are cleared to let only the deletion
    // count.
    storedAtConsortium = storedAtPublishing = -1;
    EXPECT_EQ(REC_Delete(pool_, dd(1), rec), 0);
    EXPECT_EQ(storedAtConsortium, 1);
    EXPECT_EQ(storedAtPublishing, 0);
}

} // namespace
