// The print format choice over an empty CATALOG-PRINT table (its codes from an empty parameter
// table of the runtime): the message, a non-zero status, and the dialog is not run.
#include "apps/registrar/dialogs/catalogue_dialogs.h"

#include <fstream>
#include <sstream>
#include <string>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/record/record_document.h"

namespace {

ClientServerFixture fixture;

class DocPrintEmptyServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_doc_print_", [](DemoRuntime &demo) {
            const std::string path = demo.dir() + "/dict/appl_form.ad";
            std::stringstream text;
            text << std::ifstream(path, std::ios::binary).rdbuf();
            std::string form = text.str();
            const std::string steps = "(TCATPRT)\nTAG=TABLE,TABNO=93:4\n";
            const size_t at = form.find(steps);
            ASSERT_NE(at, std::string::npos);
            form.replace(at, steps.size(), "(TCATPRT)\nTAG=TABLE,TABNO=93:9\n");
            std::ofstream(path, std::ios::binary) << form;
        }));
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

TEST_F(DocPrintEmptyServer, AnEmptyTableIsReportedAndNotRun) {
    RecordDocument doc;
    doc.libraryCode = "L-BIB";
    std::string format = "none";
    int32_t status = -1;
    driver->ExpectBox("no print format", IDOK);
    DocPrint dialog(nullptr, doc, &format, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(format, "none");
}

} // namespace
