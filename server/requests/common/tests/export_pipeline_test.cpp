// The export pipeline as Server runs it on the demo library: a conversion table, the demo's
// record script procedure COMPL and a ZIZ script that changes the record, run by the batch
// framework's runner, then the internal format's writer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/exchange/imex.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace {

using battest::DemoRuntime;

TEST(ExportPipeline, TableProcedureAndScriptChangeTheRecordBeforeItIsWritten) {
    DemoRuntime &rt = DemoRuntime::get();
    COMM.current_pool = COMM.appl_dict.pools;
    COMM.current_file = GEN_ADFile(COMM.current_pool->files, "BIB");
    ASSERT_NE(COMM.current_file, nullptr);

    std::string table = rt.write("tables/export.BIB", "245$a\t245$a\n650$a\t653$a\n");
    std::string script = rt.write("scripts/export.ziz", "s = imprec()\n"
                                                        "putfld(s, \"500$a\", getfld(s, \"245$a\"))\n"
                                                        "exprec(s)\n");
    Record source{}, work{};
    ASSERT_EQ(REC_Init(&source, REC_MaxRecLen(), REC_EXTERNAL), 0);
    ASSERT_EQ(REC_Init(&work, REC_MaxRecLen(), REC_EXTERNAL), 0);
    source.id = 17;
    REC_PutHead(&source);
    ASSERT_GE(RCS_Put(&source, "245/10$a", "Exported title"), 0);
    ASSERT_GE(RCS_Put(&source, "650/_0$a", "Subject"), 0);
    ASSERT_GE(RCS_Put(&source, "300$a", "Not in the table"), 0);

    std::string path = rt.dir() + "/run/export.nuv";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    DataBuffer out{};
    MEM_DataInit(&out, 2 * REC_MaxRecLen());
    int rc = IMEX_WriteRecord(&f, &work, &source, &out, 0, nullptr, table.c_str(), "COMPL",
                              script.c_str(), 0, nullptr, 1);
    BIO_Close(&f);
    EXPECT_EQ(rc, 1);
    // The table kept 245 and made 650 a 653; COMPL gave the cataloguing source; the script
    // copied the title into a note.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "IDN  000000017\n"
                                       "040  $$aKORV\n"
                                       "24510$$aExported title\n"
                                       "500  $$aExported title\n"
                                       "653 0$$aSubject\n"
                                       "\n");
    char note[80] = {};
    RCS_Get(&source, "500$a", note, 79);
    EXPECT_STREQ(note, ""); // the source record is left as it was
    MEM_DataFree(&out);
    REC_Free(&work);
    REC_Free(&source);
}

} // namespace
