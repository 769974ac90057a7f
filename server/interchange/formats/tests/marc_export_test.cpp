// MAB records converted to MARC 21 by a table that names the MAB2-to-MARC 21 routines and
// written as ISO 2709: yaz-marcdump reads them without a warning, and MARC::Lint finds nothing
// to report on the fields the routines built.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/interchange/conversion/tests/cnv_marc_support.h"
#include "server/interchange/formats/marc.h"
#include "server/records/rec.h"

using cnvtest::build;
using cnvtest::dump;

namespace {

// Runs a command and returns its standard output and error output together, so that warnings show
// up in the text. A failure adds "exit" and the number from pclose, which is a wait status and not
// the plain exit code: on Linux an exit code of 1 appears as 256.
std::string output(const std::string &command) {
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return "cannot run " + command;
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        text += buf;
    int rc = pclose(p);
    if (rc != 0) text += "exit " + std::to_string(rc);
    return text;
}

// The MAB2 to MARC 21 table of the export.
const char *kTable = "001\tLDR\tcnv_mabLDR_marc\n"
                     "010$a\t\"773/0 \"\tcnv_mabQUE_marc\n"
                     "050\t008\tcnv_mab050_marc\n"
                     "331\t24500.1$a\tcnv_mabTIT_marc\n"
                     "335\t24500.1$b\tcnv_mabTIT_marc\t :\n"
                     "333\t24500.1$p\tcnv_mabTIT_marc\t,\n"
                     "359\t24500.1$c\tcnv_mabTIT_marc\t /\n"
                     "451$a\t\"830/ 0\"\tcnv_mabGT_marc\n"
                     "461$a\t\"830/ 0\"\tcnv_mabGT_marc\n"
                     "902$a\t650\tcnv_mabSWT_marc\t035$a\n"
                     "907$a\t650\tcnv_mabSWT_marc\t035$a\n";

// The base class supplies the source and target records of the conversion. The buffer here holds
// the ISO 2709 bytes of one record at a time until they are written.
class MarcExport : public cnvtest::MarcLibrary {
protected:
    void SetUp() override {
        MarcLibrary::SetUp();
        addLinkedRecords();
        // The host record that 010 $a35 of the second fixture record points to. Its title is
        // expected in both 245 and 773 of that record.
        record(1, 35, {{"331", "Collected works."}});
    }
    void TearDown() override {
        MEM_DataFree(&out_);
        MarcLibrary::TearDown();
    }
    DataBuffer out_{};
};

TEST_F(MarcExport, YazAndLintAcceptTheBuiltFields) {
    if (std::system("command -v yaz-marcdump >/dev/null") != 0) GTEST_SKIP() << "yaz missing";
    if (std::system("perl -MMARC::Lint -MMARC::File::USMARC -e1 2>/dev/null") != 0)
        GTEST_SKIP() << "MARC::Lint missing";
    // The second record has no 331 of its own. Its 245 is put together from the title of the host,
    // "Vol. 3" from 010 $b and "Winter." from 333.
    const std::vector<std::vector<std::string>> fixture = {
        // A monograph in a person's series and with a subject chain.
        {"001 1", "002/a_ 20240115", "030 a|1uc||||||1", "050 a|||||||||||||",
         "051 m|||||u", "037/b_ ger", "331 Stone gardens", "335 a history.", "359 Jo Smith.",
         "425/a_ 2023", "451 __ $a31 $b12", "902 __ $a41", "902 __ $a42"},
        // A part of a host record, in a plain series and a body's series.
        {"001 2", "010 __ $a35 $bVol. 3", "050 a|||||||||||||", "333 Winter.", "451 __ $a33",
         "461 __ $a32 $b4", "907 __ $a43"},
    };
    std::string path = dir_ + "/export.mrc";
    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(BIO_Open(&f, path.c_str(), 'O', 'B'), 0);
    for (size_t i = 0; i < fixture.size(); ++i) {
        // The record ids are 1 and 2, in step with the 001 fields.
        build(&source_, fixture[i], static_cast<uint32_t>(i + 1));
        convert(kTable, &source_);
        ASSERT_EQ(MARC_CnvFromRec(&out_, &target_, nullptr), 0) << dump(&target_);
        EXPECT_EQ(MARC_Write(&f, &out_), 1);
    }
    // Closed before the two programs read the file, so that they find both records whole.
    BIO_Close(&f);

    std::string shown = output("yaz-marcdump -o line " + path);
    // Without its first letter the word is found as "Warning" and as "warning".
    EXPECT_EQ(shown.find("arning"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("exit"), std::string::npos) << shown;
    // The colon is not in the source data. It comes from the fourth column of the table's line for
    // 335, which adds " :" before the subtitle.
    EXPECT_NE(shown.find("245 10 $a Stone gardens :"), std::string::npos) << shown;
    // The table names 830 as the target of 451, but for a person's series the routine builds an
    // 800.
    EXPECT_NE(shown.find("800 1  $a Person"), std::string::npos) << shown;
    EXPECT_NE(shown.find("245 00 $a Collected works. $n Vol. 3, $p Winter."), std::string::npos)
        << shown;
    // $g comes from 010 $b, $t from 331 of record 35, and $w is its id with nine digits.
    EXPECT_NE(shown.find("773 0  $g Vol. 3 $t Collected works. $w 000000035"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("650  7 $0 (DE-588)4123456-7 $2 gnd $a Rock music"), std::string::npos)
        << shown;

    std::string script = dir_ + "/lint.pl";
    FILE *s = std::fopen(script.c_str(), "w");
    ASSERT_NE(s, nullptr);
    // The script prints a line for each warning and at the end the number of records read. An
    // output of just "records 2" therefore means that both records were read, neither drew a
    // warning, and Perl ended without an error.
    std::fputs("use strict; use MARC::File::USMARC; use MARC::Lint;\n"
               "my $lint = MARC::Lint->new; my $file = MARC::File::USMARC->in($ARGV[0]);\n"
               "my $n = 0;\n"
               "while (my $r = $file->next) { $n++; $lint->check_record($r);\n"
               "  print \"record $n: $_\\n\" for $lint->warnings; }\n"
               "print \"records $n\\n\";\n",
               s);
    // Closing writes out the buffered script before Perl opens it.
    std::fclose(s);
    EXPECT_EQ(output("perl " + script + " " + path), "records 2\n");
}

} // namespace
