// The system set-up starts the transformation engine once this library's hooks are in place,
// and the record layer's transformed record display comes out through the demo's style sheet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/usr.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/trl.h"
#include "server/interchange/xml/tests/xml_support.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/field_references.h"
#include "server/records/hooks.h"
#include "server/records/rec.h"
#include "server/records/xml_print.h"
#include "server/services/sys.h"

using namespace xmltest;

namespace {

namespace fs = std::filesystem;

// A runtime copy of the demo library, the program running in its run/ folder.
class SetupTest : public testing::Test {
protected:
    void SetUp() override {
        fs::copy(sourceDir() + "/demo", root_.path(), fs::copy_options::recursive);
        fs::create_directories(root_ / "run");
        cwd_ = fs::current_path();
        fs::current_path(root_ / "run");
        XML_InstallHooks();
    }
    void TearDown() override {
        REC_Free(&rec_);
        SYS_END();
        USR_Close(&COMM.user_table);
        MSG_Close(&COMM.message_table);
        GTX_Close(&COMM.text_table);
        DBM_CloseAll();
        TRL_SetProtypeChar('\\');
        REC_ResetHooks();
        fs::current_path(cwd_);
    }
    ScratchDir root_;
    fs::path cwd_;
    Record rec_{};
};

TEST_F(SetupTest, EngineStartsWithTheSystemAndShowsRecords) {
    ASSERT_EQ(SYS_INI(""), 0);
    EXPECT_EQ(SYS_ServiceState(SYS_SVC_XSLT), 0);
    EXPECT_EQ(XML_Started(), 1);
    ASSERT_EQ(SYS_GEN("L-BIB", "ENG", SYS_FLAG_POOL), 0);

    Record &rec = rec_;
    ASSERT_EQ(REC_Init(&rec, 60000, REC_EXTERNAL), 0);
    rec.id = 12;
    ASSERT_EQ(RCS_Insert(&rec, "100$a", "Austen, Jane"), 0);
    ASSERT_EQ(RCS_Insert(&rec, "245$a", "Pride & prejudice"), 0);
    Buf out;
    ASSERT_EQ(XFRM_RecOut(12, &rec, "FULL", out.p()), 0) << out.s();
    std::string html = out.s();
    EXPECT_EQ(html.rfind("<table class=\"treeinfo\">", 0), 0u) << html;
    EXPECT_NE(html.find("Austen, Jane"), std::string::npos) << html;
    EXPECT_NE(html.find("Pride &amp; prejudice"), std::string::npos) << html;
    if (have("xmllint")) {
        writeFile(root_ / "display.html", html);
        Outcome lint = run("xmllint --noout --html " + root_ / "display.html");
        EXPECT_EQ(lint.status, 0) << lint.out;
    }

    SYS_END();
    EXPECT_EQ(XML_Started(), 0); // the shutdown ends the engine
}

} // namespace
