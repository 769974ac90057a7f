// One run of the quick cataloguing form against the real Server on the demo runtime: a Cancel
// before any WRITE sends nothing, a WRITE creates the title and its item, a second WRITE of
// the same run (after a cancelled confirmation) leaves one record, and a Cancel then deletes
// that record and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "apps/lender/desk/catalog_run.h"
#include "apps/lender/desk/item_defaults.h"
#include "client/core/date_format.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";

// The server calls of the code so far (the log names the code, not the action).
size_t Calls(const char *code) {
    LibraryDirectory *directory = RequestDirectory();
    if (!directory) return 0;
    const TransactionLog &log = directory->Transactions();
    size_t n = 0;
    for (size_t i = 0; i < log.Count(); ++i)
        if (log.GetLine(i)->compare(17, 5, code) == 0) ++n;
    return n;
}

class CatalogRunTest : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("catalogrun");
        ASSERT_TRUE(server.Make("kv_lender_catalog_", true, nullptr));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
    }

protected:
    bool StartAtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    // The form as the desk fills it after GET: the required title line, a status, a barcode.
    static void Fill(CatalogRun &run, const char *title, const char *barcode) {
        C0402Message &m = run.Record().Msg();
        for (int i = 0; i < m.no_form_lines; ++i)
            if (m.form_lines[i].optional[0] == 'N') std::snprintf(m.form_lines[i].data, 101, "%s", title);
        std::snprintf(m.item_status, sizeof m.item_status, "%s", "01");
        std::snprintf(m.barcode, sizeof m.barcode, "%s", barcode);
    }
    static int32_t Found(const char *barcode) {
        RequestResult r;
        RequestC0461::Instance()->ByBarcode(r, kDesk, barcode);
        return r.error_code == 0 ? RequestC0461::Instance()->DocNumber() : 0;
    }
};

TEST_F(CatalogRunTest, CancelDeletesOnlyWhatTheRunWrote) {
    ASSERT_TRUE(StartAtDesk());
    RequestResult r;
    {
        CatalogRun run(kDesk, kDesk);
        ASSERT_EQ(run.Get(r).error_code, 0) << r.error_text;
        const size_t calls = Calls("C0402");
        ASSERT_GT(calls, 0u);
        EXPECT_EQ(run.Cancel(r).error_code, 0);
        EXPECT_EQ(Calls("C0402"), calls) << "nothing written, nothing deleted";
    }
    CatalogRun run(kDesk, kDesk);
    ASSERT_EQ(run.Get(r).error_code, 0) << r.error_text;
    Fill(run, "Counter title", "QC-RUN-1");
    ASSERT_EQ(run.Write(r).error_code, 0) << r.error_text;
    ASSERT_TRUE(run.Written());
    const int32_t first = run.WrittenDoc();
    EXPECT_EQ(Found("QC-RUN-1"), first);

    // The confirmation cancelled, the desk changes the barcode and writes again: the first
    // record goes, one record stays.
    Fill(run, "Counter title", "QC-RUN-2");
    ASSERT_EQ(run.Write(r).error_code, 0) << r.error_text;
    const int32_t second = run.WrittenDoc();
    EXPECT_NE(second, 0);
    EXPECT_EQ(Found("QC-RUN-1"), 0) << "the first record was replaced";
    EXPECT_EQ(Found("QC-RUN-2"), second);

    // A record written by someone else stays whatever the form's record names.
    CatalogRun other(kDesk, kDesk);
    ASSERT_EQ(other.Get(r).error_code, 0);
    Fill(other, "Other title", "QC-OTHER");
    ASSERT_EQ(other.Write(r).error_code, 0) << r.error_text;
    run.Record().Msg().doc_number = other.WrittenDoc();

    ASSERT_EQ(run.Cancel(r).error_code, 0) << r.error_text;
    EXPECT_FALSE(run.Written());
    EXPECT_EQ(Found("QC-RUN-2"), 0);
    EXPECT_EQ(Found("QC-OTHER"), other.WrittenDoc());
}

// The open date is today's; defaults saved by one run fill the next one's kept values and
// leave its barcode alone.
TEST_F(CatalogRunTest, GetTakesTodayAndTheSavedDefaults) {
    ASSERT_TRUE(StartAtDesk());
    RequestResult r;
    CatalogRun run(kDesk, kDesk);
    ASSERT_EQ(run.Get(r).error_code, 0) << r.error_text;
    DateFormat dates;
    char today[9];
    std::snprintf(today, sizeof today, "%08ld", dates.TodayNumber());
    EXPECT_STREQ(run.Record().Msg().f002, today);
    C0402Message &m = run.Record().Msg();
    std::snprintf(m.collection, sizeof m.collection, "%s", "REF");
    std::snprintf(m.barcode, sizeof m.barcode, "%s", "NOT-KEPT");
    ASSERT_EQ(SaveItemDefaults(ItemDefaultsPath(), run.Record()), ItemDefaultsWrite::Written);

    // The request's record is shared between runs: blank what the first run left in it.
    m.barcode[0] = '\0';
    m.collection[0] = '\0';
    CatalogRun next(kDesk, kDesk);
    ASSERT_EQ(next.Get(r).error_code, 0) << r.error_text;
    EXPECT_STREQ(next.Record().Msg().collection, "REF");
    EXPECT_STREQ(next.Record().Msg().barcode, "");
    std::remove(ItemDefaultsPath().c_str());
}

}  // namespace
