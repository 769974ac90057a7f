// The routines between MAB2 and the system's own record layout: each case a small table written
// for it, a source record and the fields the conversion gives, byte for byte; then round trips
// own layout -> MAB2 -> own layout through the pairs of routines that undo each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/cnv_layout.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::build;
using cnvtest::dump;

namespace {

// One character of two bytes in UTF-8. LayoutShared uses that to tell a count of characters from a
// count of bytes.
const std::string NS = "\xC2\xAC";     // non-sorting mark
const std::string OLDNS = "\xC2\x88";  // its older form
// One character of three bytes. The routines take it like a bar as the end of a lead-in, and the
// 526 cases take it like a colon.
const std::string DAGGER = "\xE2\x80\xA1";

// One row for check(). An empty expected means that the conversion succeeds and still stores no
// field.
struct Case {
    const char *what;
    std::string table; // lines "source\ttarget\troutine\tparameter"
    std::vector<std::string> record;
    std::string expected;
};

// Fixture for the table-driven cases: check() builds source_, convert() writes the table to a file
// and fills target_, and the text from dump() is compared. The records live in the fixture so that
// a test can go on working with target_ after convert() returns.
class LayoutRoutines : public demolib::DemoLib {
protected:
    void SetUp() override {
        DemoLib::SetUp();
        // Tables are cleared before and after a test, because the tests write different tables
        // under one file name.
        CNV_TabClear();
    }
    void TearDown() override {
        // The records are freed before DemoLib::TearDown() takes down the library they were built
        // in.
        REC_Free(&source_);
        REC_Free(&target_);
        CNV_TabClear();
        DemoLib::TearDown();
    }
    // Converts the record by the table; the result's fields as dump() writes them.
    std::string convert(const std::string &tableText, Record *from, int *rc = nullptr) {
        std::string path = dir_ + "/case.tab";
        FILE *f = std::fopen(path.c_str(), "w");
        EXPECT_NE(f, nullptr);
        std::fputs(tableText.c_str(), f);
        std::fclose(f);
        CNV_TabClear(); // the same file name holds a new table
        // The result goes to target_ and stays there after the return. AllSTagsTaken asks it for a
        // free tag, and the round trip copies it.
        int r = CNV_ARecord(&target_, from, path.c_str());
        // A caller that passes rc judges the return code itself; without rc anything but 0 fails
        // the test. So cases that expect no field also prove that storing nothing is no error.
        if (rc != nullptr) *rc = r;
        else EXPECT_EQ(r, 0);
        return dump(&target_);
    }
    // Runs the cases in order on the same two records. A mismatch is reported with the case's
    // what, and the following cases still run.
    void check(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            build(&source_, c.record);
            EXPECT_EQ(convert(c.table, &source_), c.expected) << c.what;
        }
    }
    // Zeroed at the start, because TearDown() frees both even when a test leaves one unused, as
    // the round trip does with source_.
    Record source_{}, target_{};
};

TEST_F(LayoutRoutines, PersonsAndCorporateBodies) {
    // With $a in the target the bracketed role goes to $b of the same field; the second case drops
    // the $a and gets the role as another 100.
    const std::string m100 = "100\t100$a\tcnv_mab100_nuv\n";
    // The name ends at the bracket and loses blanks and non-sorting marks before it; text after
    // the closing bracket is dropped, so "[R] rest" gives an empty $a and $b[R]. With ?VID= as
    // parameter, the number in the tag two higher (102 for 100) replaces name and role; if there
    // is none, the name is used. The 800 and 700 routines first skip a lead-in, and a field that
    // is nothing but a lead-in stores nothing.
    check({
        {"name and bracketed role", m100, {"100 A [R]"}, "100=$aA$b[R]\n"},
        {"role as a field of its own", "100\t100\tcnv_mab100_nuv\n", {"100 A [R]"},
         "100=A\n100=[R]\n"},
        {"non-sorting marks before the bracket", m100, {"100 A " + NS + "[R]" + NS},
         "100=$aA$b[R]\n"},
        {"older mark, role to the end", m100, {"100 A" + OLDNS + "[R"}, "100=$aA$b[R\n"},
        {"bracket first", m100, {"100 [R] rest"}, "100=$a$b[R]\n"},
        {"no role, indicators kept", m100, {"100/1_ Plain name"}, "100/1=$aPlain name\n"},
        {"identification number two tags on", "100\t100$a\tcnv_mab100_nuv\t?VID=\n",
         {"100 A [R]", "102 118540238"}, "100=$a?VID=118540238\n"},
        {"no number: the name", "100\t100$a\tcnv_mab100_nuv\t?VID=\n", {"100 A [R]"},
         "100=$aA$b[R]\n"},
        {"mab800 after the bar", "800\t800$a\tcnv_mab800_nuv\n", {"800 |Name [R]"},
         "800=$aName$b[R]\n"},
        {"mab800 after twenty characters", "800\t800$a\tcnv_mab800_nuv\n",
         {"800 ABCDEFGHIJKLMNOPQRST  Name"}, "800=$aName\n"},
        {"mab800 on a lead-in alone", "800\t800$a\tcnv_mab800_nuv\n", {"800 |  "}, ""},
        {"swb200 number", "200\t200$a\tcnv_swb200_nuv\tID:\n", {"200 Corp", "202 99"},
         "200=$aID:99\n"},
        {"swb200 field", "200\t200$a\tcnv_swb200_nuv\tID:\n", {"200/b_ Corp [x]"},
         "200/b=$aCorp [x]\n"},
        {"mab700 after the double dagger, new fields", "700\t700$a\tcnv_mab700_nuv\n",
         {"700/a_ " + DAGGER + " Notation", "700/a_ |Other", "700 |"},
         "700/a=$aNotation\n700/a=$aOther\n"},
    });
}

TEST_F(LayoutRoutines, TitlesNotesAndNumbers) {
    // The row for indicator x stands beside the plain 526 row, so that a field 526/x keeps its
    // indicator in the target while other 526 fields go through the second row.
    const std::string t526 =
        "526/x\t526/x$a\tcnv_mab526_nuv\n526\t526$a\tcnv_mab526_nuv\n";
    const std::string t540 = "540\t540$a\tcnv_mab540_nuv\n542\t542$a\tcnv_mab540_nuv\n";
    // 451 is cut at its last semicolon: "T ; A ;  3" keeps "T ; A", while a value without one
    // keeps even its trailing blanks. For 072 the fifth character decides: "abcdl" is copied and
    // adds 076 with ls, "abcdx" and the four characters "abcd" are only copied. For 540 the number
    // runs to the first blank and the rest goes to $b; with indicator z nothing counts as a
    // number, so the whole value goes to $b, even when it is empty.
    check({
        {"451 up to the last semicolon", "451\tGT1$a\tcnv_mab451_nuv\n", {"451 T ; 3"},
         "GT1=$aT\n"},
        {"451 two semicolons", "451\tGT1$a\tcnv_mab451_nuv\n", {"451 T ; A ;  3"},
         "GT1=$aT ; A\n"},
        {"451 without a semicolon", "451\tGT1$a\tcnv_mab451_nuv\n", {"451 T  "}, "GT1=$aT  \n"},
        {"502 with a part", "502\t502$a\tcnv_mab502_nuv\n", {"502/b_ P:   A"},
         "502/b=$aA$pP\n"},
        {"502 without a colon", "502\t502$a\tcnv_mab502_nuv\n", {"502 Only"}, "502=$aOnly\n"},
        {"526 with indicator x after the bar", t526, {"526/x_ |P: A"}, "526/x=$aA$pP\n"},
        {"526 double dagger as colon", t526, {"526 P" + DAGGER + "  A"}, "526=$aA$pP\n"},
        {"526 plain, two fields", t526, {"526 One", "526 Two"}, "526=$aOne\n526=$aTwo\n"},
        {"072 copy and code", "072\t076$a\tcnv_mab072_nuv\n", {"072 abcdl"},
         "072=abcdl\n076=$als\n"},
        {"072 code p", "072\t076$a\tcnv_mab072_nuv\n", {"072 abcdp"}, "072=abcdp\n076=$apr\n"},
        {"072 code s", "072\t076$a\tcnv_mab072_nuv\n", {"072 abcds"}, "072=abcds\n076=$abs\n"},
        {"072 code u", "072\t076$a\tcnv_mab072_nuv\n", {"072 abcdu"}, "072=abcdu\n076=$asa\n"},
        {"072 other or short", "072\t076$a\tcnv_mab072_nuv\n", {"072 abcdx", "072 abcd"},
         "072=abcdx\n072=abcd\n"},
        {"540 number alone", t540, {"540 ISBN 3-12-345678-9"}, "540=$a3-12-345678-9\n"},
        {"540 number and the rest in b", t540, {"540 ISBN 3-12  kart. : EUR 10"},
         "540=$a3-12$bkart. : EUR 10\n"},
        {"540 indicator z: all in b", t540, {"540/z_ ISBN falsch 1"}, "540=$bfalsch 1\n"},
        {"540 indicator z, nothing after the prefix", t540, {"540/z_ ISBN "}, "540=$b\n"},
        {"542 without prefix, indicators of the source", t540, {"542/a_ 1234-5678"},
         "542/a=$a1234-5678\n"},
        {"540 two numbers", t540, {"540 ISBN 1", "540 ISBN 2 geb."}, "540=$a1\n540=$a2$bgeb.\n"},
    });
}

TEST_F(LayoutRoutines, SeriesAndParallelScript) {
    // The first 440 takes GT1 and the second GT2, with $v stored as $b and $n as $c. The row must
    // name a subfield: on the whole field 440 the routine stores nothing. For 880 the source tag
    // is kept in $0 with its letter turned into a digit, A45 to 145 and G00 to 700, $6 moves to $l
    // and $4 to $c; a tag without such a letter, like 245, gives no field.
    check({
        {"marc440 into GT1 and GT2", "440$a\tGT1\tcnv_marc440_nuv\n",
         {"440 _0 $aSeries $n2 $v12", "440 _0 $aOther"}, "GT1=$aSeries$b12$c2\nGT2=$aOther\n"},
        {"marc440 on the whole field", "440\tGT1\tcnv_marc440_nuv\n", {"440 _0 $aSeries"}, ""},
        {"hbzcjk", "A45\t880\tcnv_hbzcjk_nuv\n",
         {"A45 1_ $aKanji $6880-01 $4aut", "A45 1_ $aMore"},
         "880/1=$0145$aKanji$caut$l880-01\n880/1=$0145$aMore\n"},
        {"hbzcjk G tag", "G00\t880\tcnv_hbzcjk_nuv\n", {"G00 __ $aX"}, "880=$0700$aX\n"},
        {"hbzcjk on 245 stores nothing", "245\t880\tcnv_hbzcjk_nuv\n", {"245 10 $aTitle"}, ""},
    });
}

TEST_F(LayoutRoutines, SubjectChainsAndPlaceholders) {
    // Both tags aim at S01, but only the 902 row has the parameter g, which is appended to the
    // identifier. That shows which row made a result: 123456g comes from 902, 777 from 903.
    const std::string s902 = "902\tS01\tcnv_swb902_nuv\tg\n903\tS01\tcnv_swb902_nuv\n";
    // An identifier follows the two-character code, is trimmed and may have at most twelve
    // characters; a bar in it or a thirteenth character means there is none. The first 902 claims
    // S01 and later 902 fields follow it, while 903 finds S01 taken and moves to S02. In "p+8" the
    // 8 skips the eight characters of "(DE-588)" and p is appended, giving 118540238p. The
    // vemba902 prefix DE- is added only where it is missing, so X123 and DE-X124 both end up with
    // it once.
    check({
        {"mab902 code and text", "902\t902$a\tcnv_mab902_nuv\n", {"902/s_ ab|Chain text"},
         "902/s=$1ab$aChain text\n"},
        {"mab902 blank code", "902\t902$a\tcnv_mab902_nuv\n", {"902   |Free"}, "902=$aFree\n"},
        {"mab902 too short", "902\t902$a\tcnv_mab902_nuv\n", {"902 ab"}, ""},
        {"swb902 the same identifier twice inserted once", s902,
         {"902 ab123456", "902 ab123456"}, "S01=$1ab$a?VID=123456g\n"},
        {"swb902 later fields of a tag go to its S tag", s902,
         {"902 ab123456", "902 ab 654321 ", "903   777"},
         "S01=$1ab$a?VID=123456g\nS01=$1ab$a?VID=654321g\nS02=$a?VID=777\n"},
        {"swb902 doubled blanks removed", s902, {"902/x_ ab 12  34 "}, "S01/x=$1ab$a?VID=12 34g\n"},
        {"swb902 no identifier", s902, {"902 ab|Text", "902 ab1234567890123", "902 a"}, ""},
        {"swb902 one character", s902, {"902   7"}, "S01=$a?VID=7g\n"},
        {"swb902n text", "902\t902$a\tcnv_swb902n_nuv\n", {"902/b_ ab|Text"}, "902/b=$aText\n"},
        {"swb710 value", "710\t710$a\tcnv_swb710_nuv\n", {"710/b_ Body", "710 Other"},
         "710/b=$aBody\n710=$aOther\n"},
        {"cutVID with a type and a start, once", "035\t700$9\tcnv_cutVID_nuv\tp+8\n",
         {"035 (DE-588)118540238", "035 (DE-588)118540238"}, "700=$9?VID=118540238p\n"},
        {"cutVID start only", "035\t700$9\tcnv_cutVID_nuv\t+8\n", {"035 (DE-588)1185"},
         "700=$9?VID=1185\n"},
        {"cutVID no identifier", "035\t700$9\tcnv_cutVID_nuv\tp+8\n", {"035 (DE-588)|x"}, ""},
        {"vemba902 identifier", "902\tS01$a\tcnv_vemba902_nuv\tDE-\n",
         {"902 __ $sTopic $9X123", "902 __ $sTopic $9DE-X124"},
         "S01/s=$a?VID=\"DE-X123\"\nS01/s=$a?VID=\"DE-X124\"\n"},
        {"vemba902 texts", "902\tS01$a\tcnv_vemba902_nuv\tDE-\n",
         {"902 __ $aPlain $gPlace", "902 __ $9X1 $gPlace", "902 __ $aOnly"},
         "S01/g=$aPlace\nS01/g=$a?VID=\"DE-X1\"\nS01=$aOnly\n"},
    });
}

// With S01 to S20 occupied, the routines that need a free S tag must store nothing, and the
// conversion must still return 0.
TEST_F(LayoutRoutines, AllSTagsTaken) {
    std::string table;
    std::vector<std::string> record;
    for (int i = 1; i <= 20; ++i) {
        // Room for S, two digits and the closing null; i stays at 20 or below, so the tag always
        // fits.
        char tag[4];
        std::snprintf(tag, sizeof tag, "S%02d", i);
        // An empty target with cnv_copy keeps the source tag, so the loop's twenty fields occupy
        // the twenty S tags of the result.
        table += std::string(tag) + "\t\tcnv_copy\n";
        record.push_back(std::string(tag) + " x");
    }
    // Tags after S20, so that the S tags are there before these are converted.
    table += "X90\tS01\tcnv_swb902_nuv\nX71\t710$a\tcnv_swb710_nuv\n";
    table += "X91\t903$a\tcnv_swb902n_nuv\n";
    // These values would give a field if a tag were free: "ab123" holds the identifier 123, and
    // "ab|Text" a text. An empty result therefore comes from the lack of a tag and not from the
    // input.
    record.insert(record.end(), {"X71 Body", "X90 ab123", "X91 ab|Text"});
    build(&source_, record);
    std::string out = convert(table, &source_);
    // A plain search is enough, because neither the copied fields nor the source values contain
    // 710, 903 or VID.
    EXPECT_EQ(out.find("710"), std::string::npos) << out;
    EXPECT_EQ(out.find("903"), std::string::npos) << out;
    EXPECT_EQ(out.find("VID"), std::string::npos) << out;
    char tag[4];
    // Asked directly on the converted record, the search for a free S tag reports 0 when there is
    // none.
    EXPECT_EQ(CNV_FreeSTag(&target_, tag), 0);
}

TEST_F(LayoutRoutines, LeaderKinds) {
    // The kind is the last of the leader's 24 characters, at position 23, so the run of blanks
    // before it must keep its length.
    const std::string ldrH = "LDR 00000nM2.01200024      h";
    const std::string ldrE = "LDR 00000nM2.01200024      e";
    // For mabVID a leader of kind h or e decides the indicator, even against INDIC=x. Without a
    // leader the parameter counts: a lower-case letter is taken, _ gives a blank, and an
    // upper-case letter falls back to f, as does a leader of another kind. mabItmVID knows two
    // outcomes only: kind e gives indicator f and the prefix M, anything else, a missing leader
    // included, a blank indicator and L.
    check({
        {"mabVID kind from the leader", "001\t010$a\tcnv_mabVID_nuv\tINDIC=x\n", {ldrH, "001 12345"},
         "010/h=$a12345\n"},
        {"mabVID indicator of the parameter", "001\t010$a\tcnv_mabVID_nuv\tINDIC=x\n",
         {"001 12345"}, "010/x=$a12345\n"},
        {"mabVID blank indicator", "001\t010$a\tcnv_mabVID_nuv\tINDIC=_\n", {"001 12345"},
         "010=$a12345\n"},
        {"mabVID upper-case letter gives f", "001\t010$a\tcnv_mabVID_nuv\tINDIC=X\n",
         {"001 12345"}, "010/f=$a12345\n"},
        {"mabVID no parameter", "001\t010$a\tcnv_mabVID_nuv\n", {ldrE, "001 1"}, "010/e=$a1\n"},
        {"mabVID other kind", "001\t010$a\tcnv_mabVID_nuv\n",
         {"LDR 00000nM2.01200024      a", "001 1"}, "010/f=$a1\n"},
        {"mabItmVID e", "001\t010$a\tcnv_mabItmVID_nuv\n", {ldrE, "001 12345"},
         "010/f=$aM12345\n"},
        {"mabItmVID other", "001\t010$a\tcnv_mabItmVID_nuv\n", {ldrH, "001 12345"},
         "010=$aL12345\n"},
        {"mabItmVID no leader", "001\t010$a\tcnv_mabItmVID_nuv\n", {"001 9"}, "010=$aL9\n"},
    });
}

TEST_F(LayoutRoutines, AuthorityHeadings) {
    const std::string g100 = "100\t100$a\tcnv_gnd100_nuv\n";
    // The subfields are deliberately not in the order of the result: $4 and $3 come after the name
    // here, and the result has them sorted before $a.
    const std::vector<std::string> person = {"100 1_ $aName $cKing $xPart $4aut $3sub $bRole"};
    // The heading is put together in source order: neighbouring qualifiers share one pair of angle
    // brackets, joined by commas, and other parts follow a slash. So $aX $pOne $pTwo $cThree
    // becomes "X / One / Two <Three>". $b stays apart and gets square brackets unless it has them.
    // The gndswt parameter lists the codes that open a field; $h is added to the topic before it,
    // only 800 gets the indicator, and a seventh heading is dropped after 805.
    check({
        {"d is skipped", g100, {"100 __ $aX $dY"}, "100=$aX\n"},
        {"X <Y, Z>", g100, {"100 __ $aX $cY $cZ"}, "100=$aX <Y, Z>\n"},
        {"parts, own subfields and the bracketed b", g100, person,
         "100/1=$3sub$4aut$aName <King> / Part$b[Role]\n"},
        {"b without a target subfield", "100\t100\tcnv_gnd100_nuv\n", {"100 __ $aX $bRole"},
         "100=X\n"},
        {"b already bracketed", g100, {"100 __ $aX $b[R] $9skip $vskip"}, "100=$aX$b[R]\n"},
        {"a part of one element", g100, {"100 __ $aX $pOne $pTwo $cThree"},
         "100=$aX / One / Two <Three>\n"},
        {"gnd200", "110\t110$a\tcnv_gnd200_nuv\n",
         {"110 __ $aBody $bUnit $4aut $3x $vskip $dDate"}, "110=$4aut$aBody / Unit <x, Date>\n"},
        {"gnd902 indicators from the first element", "902\t902/?$a\tcnv_gnd902_nuv\n",
         {"902 __ $sTopic $xSub $9id $1no", "902 __ $aName $PPart", "902 __ $GPlace"},
         "902/s=$aTopic / Sub\n902=$aName / Part\n902/g=$aPlace\n"},
        {"gnd902 indicators of the source", "902\t902$a\tcnv_gnd902_nuv\n",
         {"902 t_ $sTopic $cMore $dskip"}, "902/t=$aTopic <More>\n"},
        {"gndswt into 800 and 801", "150\t800\tcnv_gndswt_nuv\tsg\n",
         {"150 __ $sTopic $hQual $gPlace $xNot"}, "800/s=Topic <Qual>\n801=Place\n"},
        {"gndswt stops after 805", "150\t800\tcnv_gndswt_nuv\tg\n",
         {"150 __ $g1 $g2 $g3 $g4 $g5 $g6 $g7"},
         "800/g=1\n801=2\n802=3\n803=4\n804=5\n805=6\n"},
    });
    // Subfields 3 and 4 go in only for the bibliographic file.
    useFile("HOL");
    // Same table and record as the person case above, so the missing $3 and $4 can come only from
    // the change of file. The change must stay below the first check(), whose cases expect these
    // subfields.
    check({
        {"parts outside the bibliographic file", g100, person,
         "100/1=$aName <King> / Part$b[Role]\n"},
    });
}

TEST_F(LayoutRoutines, BackToMab) {
    // The optional subfields go to tags at fixed distances: $L of 100 to 102, and for GT1 into 451
    // $L to 453, $b to 455 and $s to 456, with $b also added to the title after a semicolon.
    // Without $a, nuv100 and nuv526 store nothing. The 54X prefix follows the last digit of the
    // tag, 0 to 3 for ISBN, ISMN, ISSN and ISRN, and 542 with indicator c gets none. GTU takes the
    // first free tag of 451, 461, 471, 481 and 491, and is dropped when there is none. mabldr
    // overwrites the first four characters, so 00712 becomes ----2.
    check({
        {"nuv100 X and Y", "100\t100\tcnv_nuv100_mab\n", {"100 1_ $aX $bY"},
         "100/1=X " + NS + "Y" + NS + "\n"},
        {"nuv100 L two tags on", "100\t100\tcnv_nuv100_mab\n", {"100 1_ $aX $bY $LZ"},
         "100/1=X " + NS + "Y" + NS + "\n102=Z\n"},
        {"nuv100 without a", "100\t100\tcnv_nuv100_mab\n", {"100 1_ $bY $LZ"}, ""},
        {"nuv502", "502\t502\tcnv_nuv502_mab\n", {"502 b_ $pP $aA"}, "502/b=P: A\n"},
        {"nuv502 without p", "502\t502\tcnv_nuv502_mab\n", {"502 __ $aA"}, "502=A\n"},
        {"nuv526", "526\t526\tcnv_nuv526_mab\n",
         {"526 x_ $pP $aA", "526 __ $pP $aA", "526 z_ $aA", "526 __ $pP"},
         "526/x=|P: A\n526=P: A\n526/z=|A\n"},
        {"nuv540 prefixes by the last digit", "540\t540\tcnv_nuv540_mab\n541\t541\tcnv_nuv540_mab\n542\t542\tcnv_nuv540_mab\n"
         "543\t543\tcnv_nuv540_mab\n",
         {"540 __ $a3-12 $bkart.", "541 a_ $aM-1", "542 __ $aN", "543 b_ $aR", "542 c_ $aN"},
         "540=ISBN 3-12 kart.\n541/a=ISMN M-1\n542=ISSN N\n542/c=N\n543/b=ISRN R\n"},
        {"nuv540 first indicator blank", "542\t542\tcnv_nuv540_mab\n", {"542 _1 $aN"},
         "542/ 1=ISSN N\n"},
        {"nuv902 padded code", "902\t902\tcnv_nuv902_mab\n",
         {"902 __ $1a $aChain", "902 s_ $1ab $aChain", "902 __ $aFree", "902 __ $1ab"},
         "902=a |Chain\n902/s=ab|Chain\n902=  |Free\n"},
        {"nuvGT", "GT1\t451\tcnv_nuvGT_mab\n", {"GT1 __ $aSeries $b12 $LZ $s0012"},
         "451=Series ; 12\n453=Z\n455=12\n456=0012\n"},
        {"nuvGTU with 451 and 461 present gives 471",
         "451\t\tcnv_copy\n461\t\tcnv_copy\nGTU\t\tcnv_nuvGTU_mab\n",
         {"451 X", "461 Y", "GTU __ $aOther"}, "451=X\n461=Y\n471=$aOther\n"},
        {"nuvGTU all five taken",
         "451\t\tcnv_copy\n461\t\tcnv_copy\n471\t\tcnv_copy\n481\t\tcnv_copy\n"
         "491\t\tcnv_copy\nGTU\t\tcnv_nuvGTU_mab\n",
         {"451 A", "461 B", "471 C", "481 D", "491 E", "GTU __ $aOther"},
         "451=A\n461=B\n471=C\n481=D\n491=E\n"},
        {"mabldr", "LDR\tLDR\tcnv_mabldr\n", {"LDR 00712nM2.01200024"},
         "LDR=----2nM2.01200024\n"},
        {"mabldr on three characters", "LDR\tLDR\tcnv_mabldr\n", {"LDR abc"}, "LDR=---\n"},
        {"mabldr replaces", "LDR\tLDR\tcnv_mabldr\n", {"LDR 12345", "LDR 67890"},
         "LDR=----0\n"},
    });
}

// These helpers work on a bare field descriptor or on plain values, so no library is set up.
TEST(LayoutShared, LeadInsShortValuesAndSelections) {
    auto lead = [](const std::string &text, uint32_t start) {
        FieldDesc f;
        FLD_Init(&f);
        // The descriptor points into the caller's string without copying it. The lambda therefore
        // copies the remainder into a string of its own before it returns.
        f.data = reinterpret_cast<uint8_t *>(const_cast<char *>(text.data()));
        f.length = static_cast<uint16_t>(text.size());
        uint32_t n = 0;
        const uint8_t *p = CNV_SkipLead(&f, start, &n);
        return std::string(reinterpret_cast<const char *>(p), n);
    };
    EXPECT_EQ(lead("|  x", 0), "x");
    EXPECT_EQ(lead("ab|x", 2), "x");
    EXPECT_EQ(lead(DAGGER + "x", 0), "x");
    // Without a bar or double dagger the lead-in is twenty characters long, and the blanks after
    // it are skipped too.
    EXPECT_EQ(lead("12345678901234567890 x", 0), "x");
    EXPECT_EQ(lead("short", 0), "");
    // A start at the very end of the value is allowed and leaves nothing.
    EXPECT_EQ(lead("ab", 2), "");
    // Twenty characters, not twenty bytes: a character of two bytes is skipped whole.
    EXPECT_EQ(lead(NS + "234567890123456789" + NS + "x", 0), "x");

    auto shortValue = [](const std::string &text, uint32_t start) {
        FieldDesc f;
        FLD_Init(&f);
        f.data = reinterpret_cast<uint8_t *>(const_cast<char *>(text.data()));
        f.length = static_cast<uint16_t>(text.size());
        // Twelve characters and the closing null, which is the longest value the routine hands
        // back.
        char out[13];
        int n = CNV_ShortValue(&f, start, out);
        EXPECT_EQ(n, static_cast<int>(std::strlen(out))) << text;
        return std::string(out);
    };
    EXPECT_EQ(shortValue("ab  12  3 ", 2), "12 3");
    EXPECT_EQ(shortValue("ab1", 2), "1");
    EXPECT_EQ(shortValue("ab123456789012", 2), "123456789012");
    // Thirteen characters give an empty value; the identifier is not cut to twelve, which would
    // name a different record.
    EXPECT_EQ(shortValue("ab1234567890123", 2), "");
    EXPECT_EQ(shortValue("ab|1", 2), "");
    EXPECT_EQ(shortValue("ab", 2), "");
    EXPECT_EQ(shortValue("ab   ", 2), "");
    // Only the first twenty bytes count: blanks after them do not make it short.
    EXPECT_EQ(shortValue(std::string(19, ' ') + "7" + std::string(30, 'x'), 0), "7");

    // An empty selection lets a code through without being named.
    EXPECT_EQ(CNV_CodeSelected('h', ""), 1);
    EXPECT_EQ(CNV_CodeSelected('g', "sg"), 1);
    EXPECT_EQ(CNV_CodeSelected('x', "sg"), 0);
    // An A ends the list of codes: the x after it does not count as selected, and neither does the
    // A itself.
    EXPECT_EQ(CNV_CodeSelected('x', "sgAx"), 0);
    EXPECT_EQ(CNV_CodeSelected('A', "sgA"), 0);
}

// Own layout -> MAB2 -> own layout through the routines that undo each other.
TEST_F(LayoutRoutines, RoundTripsGiveBackTheFields) {
    // The two tables are built side by side, since a row in one needs its counterpart in the other
    // for the fields to come back.
    std::string toMab =
        "100\t100\tcnv_nuv100_mab\n502\t502\tcnv_nuv502_mab\n526\t526\tcnv_nuv526_mab\n";
    // Tag 102 returns as $L of the 100 that the row before it has made, which is why its row
    // stands after the one for 100.
    std::string toOwn = "100\t100$a\tcnv_mab100_nuv\n102\t100.1$L\tcnv_norm\n"
                        "502\t502$a\tcnv_mab502_nuv\n"
                        "526/x\t526/x$a\tcnv_mab526_nuv\n526\t526$a\tcnv_mab526_nuv\n";
    for (const char *tag : {"540", "541", "542", "543"}) {
        toMab += std::string(tag) + "\t" + tag + "\tcnv_nuv540_mab\n";
        toOwn += std::string(tag) + "\t" + tag + "$a\tcnv_mab540_nuv\n";
    }
    toMab += "902\t902\tcnv_nuv902_mab\n";
    toOwn += "902\t902$a\tcnv_mab902_nuv\n";
    for (int i = 1; i <= 5; ++i) {
        // For i = 3 this gives GT3 and 47, so the rows below use 471, 473, 475 and 476.
        std::string gt = "GT" + std::to_string(i), group = std::to_string(44 + i);
        toMab += gt + "\t" + group + "1\tcnv_nuvGT_mab\n";
        toOwn += group + "1\t" + gt + "$a\tcnv_mab451_nuv\n";
        toOwn += group + "3\t" + gt + ".1$L\tcnv_norm\n";
        // The volume is in MAB twice, after the semicolon in the title and alone in the tag ending
        // in 5. The 451 routine cuts the first off, and this row brings $b back from the second.
        toOwn += group + "5\t" + gt + ".1$b\tcnv_norm\n";
        toOwn += group + "6\t" + gt + ".1$s\tcnv_norm\n";
    }
    // Subfields in the order the record layer keeps them (by code).
    const std::vector<std::string> own = {
        "100 1_ $LZ1 $aX $b[R]",
        "502 __ $aA $pP",
        "526 x_ $aTitle $pPart",
        "526 __ $aPlain",
        "540 __ $a3-12 $bkart.",
        "541 __ $aM-1",
        "542 __ $a1234-5678",
        "543 __ $aR-1 $bx",
        "902 s_ $1ab $aChain",
        "902 __ $aFree",
        "GT1 __ $LZ2 $aSeries one $b12 $s0012",
        "GT2 __ $aSeries two",
        "GT3 __ $aThree $b3",
        "GT4 __ $LZ4 $aFour",
        "GT5 __ $aFive $s5",
    };
    Record start{}, mab{};
    build(&start, own);
    build(&mab, {});
    convert(toMab, &start);
    // Copied because the second convert() writes to target_ again and so cannot read its source
    // from there.
    ASSERT_EQ(REC_Copy(&mab, &target_), 0);
    // The MAB2 record between the two steps is checked as well; otherwise two errors that cancel
    // each other out would pass unseen.
    EXPECT_EQ(dump(&mab), "100/1=X " + NS + "[R]" + NS +
                              "\n102=Z1\n451=Series one ; 12\n453=Z2\n455=12\n456=0012\n"
                              "461=Series two\n471=Three ; 3\n475=3\n481=Four\n483=Z4\n"
                              "491=Five\n496=5\n502=P: A\n526/x=|Part: Title\n526=Plain\n"
                              "540=ISBN 3-12 kart.\n541=ISMN M-1\n542=ISSN 1234-5678\n"
                              "543=ISRN R-1 x\n902/s=ab|Chain\n902=  |Free\n");
    // Both sides are written by dump(), so the comparison covers tags, indicators, subfields and
    // their order alike.
    EXPECT_EQ(convert(toOwn, &mab), dump(&start));
    // These two are local to the test, and TearDown() frees only the records of the fixture.
    REC_Free(&start);
    REC_Free(&mab);
}

} // namespace
