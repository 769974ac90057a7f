// Application dictionary: statements and their defaults, loading and its failures, binding to
// the data dictionary, lookups, and the demo library's application dictionary.
#include "server/dictionary/gen_ad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/dictionary/gen_parse.h"

namespace {

// The FILE= statements of the demo's definition files: one a file of the pool.
int fileStatements(std::initializer_list<const char *> names) {
    // Only lines that begin with "FILE=" count; a FILE= parameter further along in a POOL= or
    // FORM= statement does not. A file that cannot be opened adds nothing, so a wrong path shows
    // as too low a count.
    int n = 0;
    for (const char *name : names) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/demo/dict/" + name);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("FILE=", 0) == 0) ++n;
    }
    return n;
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/kv_gen_ad_XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    // rmdir removes only an empty directory, so the files go first. Only those made through
    // write() are known here; anything else put into the directory would keep it in place.
    ~TempDir() {
        for (const auto &f : files_)
            std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string write(const std::string &name, const std::string &text) {
        std::string path = dir_ + "/" + name;
        // The stream is a temporary that is closed at the end of this statement, so the text is
        // complete on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }
    const std::string &path() const { return dir_; }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

// Lets optional texts be compared and printed: building a std::string from a null pointer is not
// allowed, so null becomes the visible word "(none)".
std::string str(const char *s) {
    return s ? std::string(s) : std::string("(none)");
}

// The storage side for the tests of this file. Link number 5 exists in file 1, where it leads to
// file 2, and in file 3, where it leads to file 1, so a lookup in the wrong file gives a visibly
// different entry. The tag TIT is likewise found in files 2 and 3. File 101 holds the index lists.
const char *const kData = R"(POOL=P,FILE=PFILES,USERTAB=93
POOL=Q,FILE=QFILES
(PFILES)
FILE=1,TAG=T1,INDEX=I1,LINK=L1
FILE=2,TAG=T2
FILE=3,TAG=T3,LINK=L3
FILE=101,TYPE=LIST
(QFILES)
FILE=1,TAG=T2
(T1)
TAG=100,TYPE=MAIN,SUB=S100
TAG=245,TYPE=MAIN,SUB=S100
TAG=LNK,TYPE=LINK
(S100)
TAG=a
TAG=b
(I1)
INDEX=1,FILE=101,SOURCE=245$a
INDEX=2,FILE=101,SOURCE=100$a
(L1)
LINK=5,FILE=2
(L3)
LINK=5,FILE=1
LINK=7,FILE=2
(T2)
TAG=TIT
(T3)
TAG=TIT
TAG=REF,TYPE=LINK
)";

// A data dictionary (kData) and an application dictionary loaded from texts, one file each,
// named in the given order.
struct Loaded {
    TempDir dir;
    DataDictionary dd{};
    ApplDictionary local{};
    // Points at the object's own dictionary unless the constructor gets another target. A copy of
    // the struct would still point into the original, so pass it by reference.
    ApplDictionary *ad = &local;
    int rc = 0;
    std::string output;

    // Opens the data dictionary first, because the application dictionary is bound to its entries
    // while loading. The return code and everything printed are kept in rc and output for the test
    // to judge, so a load that fails on purpose is no error here.
    Loaded(const std::vector<std::string> &texts, bool test_mode = true,
           ApplDictionary *target = nullptr) {
        if (target) ad = target;
        std::string dpath = dir.write("d.dd", kData);
        const char *dfiles[] = {dpath.c_str(), nullptr};
        EXPECT_EQ(GEN_DDOpen(dfiles, &dd), 0);
        std::vector<std::string> paths;
        for (size_t i = 0; i < texts.size(); ++i)
            paths.push_back(dir.write("a" + std::to_string(i + 1) + ".ad", texts[i]));
        // The pointers are collected in a second pass, once paths is complete. Taken during the
        // first loop, they could dangle, since a growing vector moves its strings.
        std::vector<const char *> names;
        for (const auto &p : paths)
            names.push_back(p.c_str());
        // GEN_ADOpen gets no count; a null pointer ends the list.
        names.push_back(nullptr);
        // Test mode is a global switch, so it is set just for this load and put back below. It
        // decides whether a faulty statement ends the load or is reported and skipped.
        GEN_TestMode(test_mode);
        testing::internal::CaptureStdout();
        rc = GEN_ADOpen(names.data(), &dd, ad);
        output = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
    }
    // The application dictionary holds pointers into the data dictionary, so it is closed first.
    ~Loaded() {
        GEN_ADClose(ad);
        GEN_DDClose(&dd);
    }
    ApplDictPool *pool(const char *name = "P") { return GEN_ADPool(ad->pools, name); }
    ApplDictFile *file(const char *name, const char *pool_name = "P") {
        ApplDictPool *p = pool(pool_name);
        return p ? GEN_ADFile(p->files, name) : nullptr;
    }
    // Looks only in the first pool of kData, which is P; the file 1 of pool Q is not reachable
    // this way.
    DataDictFile *dd_file(uint16_t n) { return GEN_DDFile(dd.pools->files, n); }
};

// The smallest usable pool with one file. The text ends inside the section (PF), so FILE=
// statements that a test appends join the same file list after BIB.
const char *const kPool = "POOL=P,DEFIN=P,FILE=PF\n(PF)\nFILE=BIB,DEFIN=1\n";

// ---- Statements ----

TEST(GenAdStatements, EntriesTakeTheirParametersAndDefaults) {
    // One dictionary that uses most statements, with parameters given, left out and misspelt, so
    // that each default can be told from the result of an unknown word. Names in parentheses open
    // a labelled section that other statements refer to, and a line ending in a comma goes on in
    // the next one.
    Loaded l({R"(POOL=P,DEFIN=P,FILE=PF,NAMI=PN,SCRIPT=PS,COUNT=PC,MAXLIST=4000000000
(PF)
FILE=BIB,DEFIN=1,INDEX=BI,LINK=BL,LOCATE=BLOC,TARNEL=BRES,LONG='Titles',FILTER=WTI=x,
     FORM=OTHER,SUBSORT=N,UPDATE=BU
FILE=NONE,DEFIN=77
(BI)
INDEX=WTI,DEFIN=1
INDEX=AUT,DEFIN=2,LONG='Names',LINK=3:7;XYZ,FAM=WRD,SORT=D,INDIC=1 ,CASCADE=Y,TAB=BU,FORM=BU
INDEX=OWN,LINK=7
(BL)
LINK=OWN,DEFIN=5
LINK=OTHER,DEFIN=3:5,DIRECT=B
LINK=MISSING,DEFIN=9:5
(BLOC)
LOCATE=SAME,INDEX=AUT,SOURCE=BU
(BRES)
LOCATE=OPENURL,INDEX=isbn,SOURCE=BU
(BU)
TAG=245$a
(PN)
NAMI=BIBLS,NAME=BIB
(PS)
SCRIPT=COMPL,PATH=../scr/compl.scr
(PC)
COUNT=3,NAME=NEW,SOURCE=1,FILE=2,TAG=BU,KEY=K,ACTION=INS
COUNT=4,INCREM=-=1,PERIOD=MONTHLY,SUBLIB=YES
COUNT=5,PERIOD=WEEK,SUBLIB=MAYBE
POOL=BARE
FORM=DISPLAY,NAME=F1,MARGIN=10:20
FORM=LIST,NAME=F2,MARGIN=1:2:3:4:5,TYPE=HTMLX,HEAD=N,SUPPL=S,RECFORM=FIELDS,LAYOUT=3,
     SUPPRESS=NST:PRO,STYLE=s.xsl,COMMAND=cmd,LIST=l,LINK=k,LONG=long
FORM=TABULAR,NAME=F3,TYPE=OTHER
FORM=TABLE,NAME=F4,COLUMN=COLS
(COLS)
COLUMN=1,SOURCE=245$a,WIDTH=40,LAYOUT=2:3,LAYOUTH=4,HEAD=TITLE
COLUMN=2,TAG=BU
LAYOUT=7,OFFSET=5
LAYOUT=8,OFFSET=1:2,ALPHA=R,FONT=0123,COLOR=25599,ATTRIB=BMP
)"});
    ASSERT_EQ(l.rc, 0) << l.output;
    ApplDictPool *p = l.pool();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->dd_pool, GEN_DDPool(l.dd.pools, "P"));
    // 4000000000 is more than a signed 32-bit number can hold (2147483647), so the value has to be
    // read as unsigned.
    EXPECT_EQ(p->max_list, 4000000000u);
    // Without LONG= the long name is the name itself; the index WTI below follows the same rule.
    EXPECT_EQ(str(p->long_name), "P");
    EXPECT_EQ(p->date_form, 1);
    EXPECT_EQ(p->time_form, 1);
    EXPECT_EQ(l.pool("BARE")->dd_pool, nullptr);

    ApplDictFile *bib = l.file("BIB");
    ASSERT_NE(bib, nullptr);
    EXPECT_EQ(bib->dd_file, l.dd_file(1));
    EXPECT_EQ(str(bib->long_name), "Titles");
    // Only the first "=" separates the parameter from its value, so FILTER=WTI=x keeps "WTI=x"
    // whole. INCREM=-=1 further down works alike and gives "-=1".
    EXPECT_EQ(str(bib->filter), "WTI=x");
    EXPECT_EQ(str(bib->format_file), "OTHER");
    EXPECT_EQ(bib->subsort, 'N');
    // The section (BU) is also named by an index, a locate, a counter and a column. The checks
    // below compare those pointers with this one: a label yields one shared procedure, not a copy
    // for each user, so a change to its nodes reaches all of them.
    EXPECT_NE(bib->update, nullptr);
    EXPECT_EQ(l.file("NONE")->dd_file, nullptr); // no file 77 in the storage pool
    EXPECT_EQ(l.file("NONE")->subsort, 'Y');

    ApplDictIndex *wti = GEN_ADIndex(bib->indexes, "WTI", ' ');
    ASSERT_NE(wti, nullptr);
    // With no kind parameters an index can be used for finding and for nothing else.
    EXPECT_TRUE(wti->find);
    EXPECT_FALSE(wti->direct || wti->scan || wti->items || wti->kind_f || wti->kind_g);
    EXPECT_EQ(str(wti->long_name), "WTI");
    EXPECT_EQ(wti->dd_index, GEN_DDIndex(l.dd_file(1)->indexes, 1));
    EXPECT_EQ(wti->link_file, 1); // 0 becomes the file's own number
    ApplDictIndex *aut = GEN_ADIndex(bib->indexes, "AUT", ' ');
    // LINK=3:7;XYZ splits into file 3, link 7 and the text after the semicolon. OWN below gives
    // just LINK=7, so the file number falls back to that of its own file, 1.
    EXPECT_EQ(aut->link_file, 3);
    EXPECT_EQ(aut->link_no, 7);
    EXPECT_EQ(str(aut->link_text), "XYZ");
    EXPECT_EQ(str(aut->fam), "WRD");
    EXPECT_EQ(str(aut->sort), "D");
    // The statement has "INDIC=1 " with a blank before the comma, and the blank is dropped.
    EXPECT_STREQ(aut->indicators, "1");
    EXPECT_EQ(aut->cascade, 'Y');
    EXPECT_EQ(aut->tab, bib->update);
    EXPECT_EQ(aut->format, bib->update);
    ApplDictIndex *own = GEN_ADIndex(bib->indexes, "OWN", ' ');
    EXPECT_EQ(own->link_file, 1);
    EXPECT_EQ(own->link_no, 7);
    EXPECT_EQ(own->dd_index, nullptr);

    // LINK=: DEFIN=m is a link of the file's own data-dictionary file, DEFIN=n:m of file n.
    ApplDictLink *link = GEN_ADLink(bib->links, "OWN");
    EXPECT_EQ(link->dd_file_no, 1);
    EXPECT_EQ(link->dd_link_no, 5);
    EXPECT_EQ(link->dd_link, GEN_DDLink(l.dd_file(1)->links, 5));
    EXPECT_EQ(link->direct, 'F');
    link = GEN_ADLink(bib->links, "OTHER");
    EXPECT_EQ(link->dd_file_no, 3);
    EXPECT_EQ(link->dd_link, GEN_DDLink(l.dd_file(3)->links, 5));
    EXPECT_EQ(link->direct, 'B');
    link = GEN_ADLink(bib->links, "MISSING");
    // The numbers are kept as written even though file 9 does not exist; only the pointer is null.
    // Code that follows a link must therefore test dd_link and not the numbers.
    EXPECT_EQ(link->dd_file_no, 9);
    EXPECT_EQ(link->dd_link, nullptr);
    // No name means the first link of the list.
    EXPECT_EQ(GEN_ADLink(bib->links, nullptr), GEN_ADLink(bib->links, "OWN"));

    EXPECT_EQ(str(bib->locates->index), "AUT");
    EXPECT_EQ(bib->locates->source, bib->update);
    EXPECT_EQ(str(bib->resolver_locates->name), "OPENURL");
    EXPECT_EQ(str(GEN_ADName(p->names, "BIBLS")), "BIB");
    EXPECT_EQ(GEN_ADName(p->names, "ITEMS"), nullptr);
    ApplDictScript *script = GEN_ADScript(p->scripts, "COMPL");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(str(script->path), "../scr/compl.scr");
    EXPECT_EQ(script->handle, 0);

    // COUNT=: with NAME= and no INCREM= it counts by "+=1" (no increment text).
    ApplDictCount *c3 = GEN_ADCount(p->counts, 3);
    ASSERT_NE(c3, nullptr);
    EXPECT_EQ(str(c3->name), "NEW");
    EXPECT_EQ(c3->increment, nullptr);
    EXPECT_EQ(c3->source_file, 1);
    EXPECT_EQ(c3->stat_file, 2);
    EXPECT_EQ(str(c3->key), "K");
    EXPECT_EQ(str(c3->action), "INS");
    // A missing PERIOD= gives 0 and a missing SUBLIB= gives 'N'.
    EXPECT_EQ(c3->period, 0);
    EXPECT_EQ(c3->by_sublibrary, 'N');
    EXPECT_EQ(c3->tags, bib->update);
    ApplDictCount *c4 = GEN_ADCount(p->counts, 4);
    EXPECT_EQ(str(c4->increment), "-=1");
    // The word MONTHLY is reduced to the letter 'M', as YES is to 'Y' on the next line.
    EXPECT_EQ(c4->period, 'M');
    EXPECT_EQ(c4->by_sublibrary, 'Y');
    ApplDictCount *c5 = GEN_ADCount(p->counts, 5);
    // WEEK and MAYBE are not known words and leave 0. For SUBLIB= that differs from the 'N' of a
    // missing parameter, so code that tests for 'N' does not catch a misspelt value.
    EXPECT_EQ(c5->period, 0);
    EXPECT_EQ(c5->by_sublibrary, 0);
    EXPECT_EQ(GEN_ADCount(p->counts, 6), nullptr);

    ApplDictFormat *f1 = GEN_ADFormat(l.ad->formats, 'D', "F1", nullptr, nullptr);
    ASSERT_NE(f1, nullptr);
    // MARGIN=10:20 fills the first two places and leaves the others at zero. F2 below gives five
    // numbers for four places, and the fifth is dropped.
    const uint16_t m1[4] = {10, 20, 0, 0};
    EXPECT_EQ(std::memcmp(f1->margins, m1, sizeof m1), 0);
    // HEAD= and TYPE= that are left out give a blank, while the unknown TYPE=OTHER of F3 gives 0.
    EXPECT_EQ(f1->head, ' ');
    EXPECT_EQ(f1->output_type, ' ');
    EXPECT_EQ(f1->rec_form, 0);
    ApplDictFormat *f2 = GEN_ADFormat(l.ad->formats, 'L', "F2", nullptr, nullptr);
    ASSERT_NE(f2, nullptr);
    const uint16_t m2[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(f2->margins, m2, sizeof m2), 0);
    // HTMLX is accepted as 'H' because the word only has to begin with a known one.
    EXPECT_EQ(f2->output_type, 'H');
    EXPECT_EQ(f2->head, 'N');
    EXPECT_EQ(f2->suppl, 'S');
    EXPECT_EQ(f2->rec_form, 'F');
    EXPECT_EQ(f2->layout, 3);
    EXPECT_EQ(f2->suppress, EDT_SUPPRESS_NST | EDT_SUPPRESS_PRO);
    EXPECT_EQ(str(f2->style), "s.xsl");
    EXPECT_EQ(str(f2->command), "cmd");
    EXPECT_EQ(str(f2->list), "l");
    EXPECT_EQ(str(f2->link), "k");
    EXPECT_EQ(str(f2->long_name), "long");
    // Reached by its place in the list, since kind 0 matches none of the letters a lookup asks
    // for. It also shows that formats stay in the order of their statements.
    ApplDictFormat *f3 = l.ad->formats->next->next;
    EXPECT_EQ(str(f3->name), "F3");
    EXPECT_EQ(f3->kind, 0); // TABULAR is no kind word (TABLE is not its beginning)
    EXPECT_EQ(f3->output_type, 0);
    ApplDictFormat *f4 = GEN_ADFormat(l.ad->formats, 'T', "F4", nullptr, nullptr);
    ASSERT_NE(f4, nullptr);
    EXPECT_EQ(f4->column_count, 2);
    ApplDictColumn *col = f4->columns;
    EXPECT_EQ(col->number, 1);
    EXPECT_EQ(col->width, 40);
    // LAYOUT=2:3 fills both layout numbers of the column, while LAYOUTH=4 is kept apart for its
    // head.
    EXPECT_EQ(col->layout, 2);
    EXPECT_EQ(col->layout2, 3);
    EXPECT_EQ(col->head_layout, 4);
    EXPECT_EQ(str(col->head), "TITLE");
    // SOURCE=245$a names a field directly and gets a node of its own, whereas TAG=BU in the second
    // column leads to the shared section.
    ASSERT_NE(col->tags, nullptr);
    EXPECT_EQ(str(col->tags->field_ref), "245$a");
    EXPECT_EQ(col->next->tags, bib->update);

    ApplDictLayout *l7 = GEN_ADLayout(l.ad->layouts, 7);
    ASSERT_NE(l7, nullptr);
    // A single number leaves the second offset at 0, and a missing ALPHA= gives 'L'.
    EXPECT_EQ(l7->offset, 5);
    EXPECT_EQ(l7->offset2, 0);
    EXPECT_EQ(l7->alpha, 'L');
    ApplDictLayout *l8 = GEN_ADLayout(l.ad->layouts, 8);
    EXPECT_EQ(l8->offset2, 2);
    EXPECT_EQ(l8->alpha, 'R');
    // Font, colour and attribute are short fixed areas and longer values are cut without an error:
    // 0123 to two characters, 25599 to three.
    EXPECT_STREQ(l8->font, "01");
    EXPECT_STREQ(l8->color, "255");
    EXPECT_STREQ(l8->attrib, "BMP");
    EXPECT_EQ(GEN_ADLayout(l.ad->layouts, 9), nullptr);
}

TEST(GenAdStatements, IndicStatementChangesNothing) {
    // INDIC= is accepted with any parameters, even the unknown WHATEVER=1, and with none. It must
    // not end the section either, so ITM and HOL still join the list of BIB. Test mode is off, so
    // a statement that was refused would make the load fail.
    const std::string with = std::string(kPool) + "INDIC=YES,FIND=Y,WHATEVER=1\nFILE=ITM,DEFIN=2\n"
                                                  "INDIC=\nFILE=HOL,DEFIN=3\n";
    Loaded l({with}, false);
    ASSERT_EQ(l.rc, 0);
    ApplDictFile *files = l.pool()->files;
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(str(files->name), "BIB");
    ASSERT_NE(files->next, nullptr);
    EXPECT_EQ(str(files->next->name), "ITM");
    ASSERT_NE(files->next->next, nullptr);
    EXPECT_EQ(str(files->next->next->name), "HOL");
    EXPECT_EQ(files->next->next->next, nullptr);
}

// ---- Loading and its failures ----

TEST(GenAdLoad, Failures) {
    // The last two rows differ only in the FILE=Y after the faulty statement. In test mode a fault
    // is skipped when another statement follows, but a fault in the last statement still becomes
    // the result of the load.
    struct Row {
        const char *what;
        std::string text;
        bool test_mode;
        int rc;
    } rows[] = {
        {"a label that nothing defines", "POOL=P,DEFIN=P,FILE=NOWHERE\n", true, AD_LABEL_UNDEFINED},
        {"counters in a pool without storage pool", "POOL=X,COUNT=C\n(C)\nCOUNT=1\n", true,
         AD_LABEL_UNDEFINED},
        {"a statement of the data dictionary", std::string(kPool) + "TERM=1\nFILE=X\n", false,
         AD_BAD_STATEMENT},
        {"a parameter the statement does not take", std::string(kPool) + "FILE=X,SCAN=Y\nFILE=Y\n",
         false, AD_BAD_PARAMETER},
        {"a faulty last statement, also in test mode", std::string(kPool) + "FILE=X,SCAN=Y\n", true,
         AD_BAD_PARAMETER},
        {"a faulty statement in test mode is skipped",
         std::string(kPool) + "FILE=X,SCAN=Y\nFILE=Y\n", true, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        Loaded l({r.text}, r.test_mode);
        EXPECT_EQ(l.rc, r.rc) << l.output;
        if (r.rc != 0) {
            // A failed load leaves nothing half built: the flag, the memory and the list are all
            // reset. The destructor of Loaded then closes the dictionary as usual, which has to
            // work on this empty state as well.
            EXPECT_EQ(l.ad->open, 0);
            EXPECT_EQ(l.ad->arena, nullptr);
            EXPECT_EQ(l.ad->pools, nullptr);
        } else {
            EXPECT_EQ(l.ad->open, 1);
        }
    }
}

TEST(GenAdLoad, TestModeReportsAndGoesOn) {
    Loaded l({std::string(kPool) + "FILE=X,SCAN=Y\nFILE=Y\n"}, true);
    ASSERT_EQ(l.rc, 0);
    // The fault is reported on standard output, which Loaded captured, and the statement after it
    // is still loaded.
    EXPECT_NE(l.output.find("ERROR-145"), std::string::npos) << l.output;
    EXPECT_NE(l.file("Y"), nullptr);
}

TEST(GenAdLoad, ArgumentsAndFiles) {
    DataDictionary closed{};
    ApplDictionary ad{};
    const char *none[] = {nullptr};
    EXPECT_EQ(GEN_ADOpen(nullptr, &closed, &ad), AD_NO_ARGUMENT);
    // Here the list of files is present and the data dictionary is the missing part; both calls
    // give the same code.
    EXPECT_EQ(GEN_ADOpen(none, &closed, &ad), AD_NO_ARGUMENT); // data dictionary not open

    TempDir dir;
    std::string dpath = dir.write("d.dd", kData);
    const char *dfiles[] = {dpath.c_str(), nullptr};
    DataDictionary dd{};
    ASSERT_EQ(GEN_DDOpen(dfiles, &dd), 0);
    EXPECT_EQ(GEN_ADOpen(none, &dd, nullptr), AD_NO_ARGUMENT);
    std::string missing = dir.path() + "/missing.ad";
    std::string good = dir.write("good.ad", kPool);
    // The list is read from its end, so good.ad has already been taken in when missing.ad fails.
    // The dictionary must be emptied all the same.
    const char *files[] = {missing.c_str(), good.c_str(), nullptr};
    EXPECT_EQ(GEN_ADOpen(files, &dd, &ad), AD_FILE_UNREADABLE);
    EXPECT_EQ(ad.open, 0);
    EXPECT_EQ(ad.arena, nullptr);

    const char *one[] = {good.c_str(), nullptr};
    ASSERT_EQ(GEN_ADOpen(one, &dd, &ad), 0);
    ApplDictPool *first = ad.pools;
    // The list with the unreadable file is passed on purpose: a result of 0 is possible only
    // because the open dictionary is left as it is. To load other files, close it first.
    EXPECT_EQ(GEN_ADOpen(files, &dd, &ad), 0); // already open: nothing read
    EXPECT_EQ(ad.pools, first);
    EXPECT_EQ(GEN_ADClose(&ad), 0);
    EXPECT_EQ(ad.open, 0);
    EXPECT_EQ(ad.pools, nullptr);
    // Closing a dictionary that is already closed is no error.
    EXPECT_EQ(GEN_ADClose(&ad), 0);
    GEN_DDClose(&dd);
}

TEST(GenAdLoad, LaterFileWins) {
    // The configuration names first.ad before second.ad; second.ad is read first.
    Loaded l({"POOL=P,DEFIN=P,LONG=first\nFORM=DISPLAY,NAME=F,LONG=first\n"
              "LAYOUT=1,ALPHA=A\n(SHARED)\nTAG=100\n",
              "POOL=P,DEFIN=P,LONG=second,FILE=PF\n(PF)\nFILE=BIB,UPDATE=SHARED\n"
              "FORM=DISPLAY,NAME=F,LONG=second\nLAYOUT=1,ALPHA=B\n(SHARED)\nTAG=245\n"});
    ASSERT_EQ(l.rc, 0) << l.output;
    EXPECT_EQ(str(l.pool()->long_name), "second");
    // The repeated pool is not replaced but stays further down the list. A lookup takes the first
    // match, so the order of reading decides which definition counts.
    EXPECT_EQ(str(l.pool()->next->long_name), "first");
    EXPECT_EQ(str(GEN_ADFormat(l.ad->formats, 'D', "F", nullptr, nullptr)->long_name), "second");
    EXPECT_EQ(GEN_ADLayout(l.ad->layouts, 1)->alpha, 'B');
    // Labels follow the same rule: both files define (SHARED), and the reference gets the section
    // with tag 245 from the file that was read first.
    EXPECT_EQ(str(l.file("BIB")->update->field_ref), "245");
}

// ---- Binding ----

TEST(GenAdBind, ProceduresAreBoundToTheirFiles) {
    // Each procedure names a tag that has to be looked up in one particular file, and the
    // dictionary file depends on who uses the procedure. TIT exists in files 2 and 3 and 100 only
    // in file 1, so a procedure bound to the wrong file gives another entry or none.
    Loaded l({R"(POOL=P,DEFIN=P,FILE=PF
(PF)
FILE=BIB,DEFIN=1,LINK=BL,INDEX=BI,LOCATE=LOC,TARNEL=LOC
FILE=OTH,DEFIN=3
(BL)
LINK=TARGET,DEFIN=5,FORM=ONTARGET,FACET=ONTARGET
LINK=BACK,DEFIN=3:5,DIRECT=B,FORM=ONBACK
(BI)
INDEX=AUT,FORM=ONBIB
(LOC)
LOCATE=X,SOURCE=ONBIB2
(ONTARGET)
TAG=TIT
(ONBACK)
TAG=REF
(ONBIB)
TAG=100$a
(ONBIB2)
TAG=245$b
(ONOTH)
TAG=TIT
(NOFILE)
TAG=TIT
FORM=DISPLAY,NAME=A,FILE=OTH,TAG=ONOTH
FORM=DISPLAY,NAME=B,TAG=NOFILE
)"});
    ASSERT_EQ(l.rc, 0) << l.output;
    ApplDictFile *bib = l.file("BIB");
    // A link's procedures format the linked record: they are bound to the link's target file.
    EditNode *on_target = bib->links->format;
    EXPECT_EQ(on_target->field.tag_entry, GEN_DDTag(l.dd_file(2)->tags, "TIT"));
    // FORM= and FACET= name the same label, so they share the node and its binding.
    EXPECT_EQ(bib->links->facet, on_target);
    // Along a link of another file that points here, they are the records of that file.
    EXPECT_EQ(bib->links->next->format->field.tag_entry, GEN_DDTag(l.dd_file(3)->tags, "REF"));
    // Tags 100 and 245 both take their subfields from (S100). The subfield of 100$a is therefore
    // looked up below the tag entry that was bound, not in the file's tag list.
    DataDictTag *t100 = GEN_DDTag(l.dd_file(1)->tags, "100");
    EXPECT_EQ(bib->indexes->format->field.tag_entry, t100);
    EXPECT_EQ(bib->indexes->format->field.subfield_entry, GEN_DDTag(t100->subfields, "a"));
    EXPECT_EQ(bib->locates->source->field.tag_entry, GEN_DDTag(l.dd_file(1)->tags, "245"));
    ApplDictFormat *a = GEN_ADFormat(l.ad->formats, 'D', "A", "P", "OTH");
    EXPECT_EQ(a->tags->field.tag_entry, GEN_DDTag(l.dd_file(3)->tags, "TIT"));
    // A format of no file is bound to no file: the tag gets a stand-in of its name.
    ApplDictFormat *b = GEN_ADFormat(l.ad->formats, 'D', "B", nullptr, nullptr);
    ASSERT_NE(b->tags->field.tag_entry, nullptr);
    EXPECT_STREQ(b->tags->field.tag_entry->tag, "TIT");
    EXPECT_NE(b->tags->field.tag_entry, GEN_DDTag(l.dd_file(3)->tags, "TIT"));
}

// ---- Lookups ----

TEST(GenAdLookup, Formats) {
    // The LONG= texts differ from one format to the next, so the text returned tells exactly which
    // entry was found. The first entry in statement order that fits kind, name, pool and file
    // wins.
    Loaded l({R"(FORM=DISPLAY,NAME=FULL-VIEW,FILE=BIB,LONG=a
FORM=DISPLAY,NAME=FULL-VIEW,LONG=b
FORM=DISPLAY,NAME=OTHER,POOL=Q,LONG=c
FORM=LIST,NAME=BRIEF,FILE=ITM,LONG=d
FORM=LIST,NAME=BRIEF,LONG=e
FORM=LIST,FILE=HOL,LONG=unnamed
FORM=PRINT,NAME=P_1,POOL=P,FILE=BIB,LONG=f
FORM=DISPLAYED,NAME=LONGWORD,LONG=g
FORM=XYZ,NAME=BAD,LONG=h
FORM=TABLE,NAME=CODES,LONG=i
)"});
    ASSERT_EQ(l.rc, 0) << l.output;
    struct Row {
        // The kind is one letter, while the statement gives a word. A null pool or file in the
        // question sets no condition, and a format without POOL= or FILE= fits whichever one is
        // asked, provided a name was given.
        char kind;
        const char *name, *pool, *file;
        const char *expected; // LONG= of the format found, or null
    } rows[] = {
        {'D', "FULL_VIEW", "P", "BIB", "a"}, // "_" asked, "-" stored
        {'D', "FULL-VIEW", "P", "ITM", "b"}, // a is of BIB only
        {'D', "FULL_VIEW", nullptr, nullptr, "a"},
        {'L', nullptr, "P", "ITM", "d"},     // no name: only a format of that file
        {'L', nullptr, "P", "BIB", nullptr}, // e has no FILE= and no name was asked
        {'L', "", "P", "BIB", nullptr},
        {'L', "BRIEF", "P", "BIB", "e"},
        {'L', nullptr, "P", "HOL", nullptr}, // a format without NAME= is never found
        {'L', nullptr, nullptr, nullptr, "d"},
        {'D', "OTHER", "P", nullptr, nullptr}, // POOL= restricts
        {'D', "OTHER", "Q", nullptr, "c"},
        {'D', "OTHER", nullptr, nullptr, "c"},
        {'P', "P-1", "P", "BIB", "f"}, // "-" asked, "_" stored
        {'P', "P-1", "Q", "BIB", nullptr},
        {'P', "P-1", "P", "ITM", nullptr},
        {'D', "LONGWORD", nullptr, nullptr, "g"}, // a word counts by its beginning
        {'D', "BAD", nullptr, nullptr, nullptr},
        {'T', "CODES", "P", nullptr, "i"},
        {'T', "CODES", "P", "BIB", "i"},
        {'S', "CODES", nullptr, nullptr, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(1, r.kind) + " " + str(r.name) + " " + str(r.pool) + " " +
                     str(r.file));
        ApplDictFormat *f = GEN_ADFormat(l.ad->formats, r.kind, r.name, r.pool, r.file);
        EXPECT_EQ(f ? str(f->long_name) : std::string("(none)"), str(r.expected));
    }
}

TEST(GenAdLookup, IndexKinds) {
    // AAA occurs twice so that the kind has to choose between the entries: 'S' passes over the
    // family and takes the plain one, while 'F' and ' ' take the first.
    Loaded l({std::string(kPool) + R"(FILE=ITM,INDEX=IX
(IX)
INDEX=AAA,SCAN=Y,TYPE=F,LONG=family
INDEX=AAA,SCAN=Y,LONG=plain
INDEX=BBB,TYPE=G,SCAN=Y,LONG=words
INDEX=CCC,FIND=N,DIRECT=Y,ITEMS=Y,LONG=direct
INDEX=DDD,FIND=X,TYPE=Z,LONG=nofind
)"});
    ASSERT_EQ(l.rc, 0) << l.output;
    ApplDictIndex *first = l.file("ITM")->indexes;
    EXPECT_TRUE(first->kind_f);
    EXPECT_FALSE(first->kind_g);
    EXPECT_FALSE(first->scan); // cleared for a family, whatever the order
    ApplDictIndex *bbb = GEN_ADIndex(first, "BBB", ' ');
    // TYPE=G sets both flags, so BBB counts as a family too. That is why its SCAN=Y has no effect
    // and the question for 'S' below finds nothing.
    EXPECT_TRUE(bbb->kind_f && bbb->kind_g);
    ApplDictIndex *ddd = GEN_ADIndex(first, "DDD", ' ');
    EXPECT_FALSE(ddd->kind_f || ddd->kind_g);
    struct Row {
        const char *name;
        char kind;
        const char *expected;
    } rows[] = {
        {"AAA", 'S', "plain"}, {"AAA", 'F', "family"}, {"AAA", ' ', "family"},
        {"AAA", 'D', nullptr}, {"BBB", 'S', nullptr},  {"BBB", 'F', "words"},
        {"CCC", 'F', nullptr}, {"CCC", 'D', "direct"}, {"CCC", 'I', "direct"},
        {"CCC", 'Q', nullptr}, {"DDD", 'F', nullptr},  {nullptr, 'S', "family"},
        {"aaa", ' ', nullptr}, {"EEE", ' ', nullptr},
    };
    // Without a name the kind is not looked at: the row with null and 'S' gets the first entry,
    // although its scan flag is off. A blank kind accepts any entry of that name, an unknown
    // letter such as 'Q' finds none, and the case of the name matters.
    for (const auto &r : rows) {
        SCOPED_TRACE(str(r.name) + " " + std::string(1, r.kind));
        ApplDictIndex *index = GEN_ADIndex(first, r.name, r.kind);
        EXPECT_EQ(index ? str(index->long_name) : std::string("(none)"), str(r.expected));
    }
}

TEST(GenAdLookup, CodeTableVariants) {
    // PLAIN is an ordinary code table. The rows of VARIANTS hold no codes; each gives a pool and
    // the table to use for it. GEN_GetInfoTab has to tell the two forms apart and return the table
    // that applies to the pool.
    Loaded l({R"(POOL=LIB,DEFIN=P
POOL=ACQ,DEFIN=P
POOL=ZED
(PLAIN)
TAG=,INFO=a,TEXT=A
TAG=,INFO=b,TEXT=B
(VARIANTS)
TAG=,POOL=ACQ,TAB=VACQ
TAG=,POOL=LIB,TAB=VLIB
TAG=,POOL=L,TAB=VL
(VLIB)
TAG=,INFO=x,TEXT=X
(VACQ)
TAG=,INFO=y,TEXT=Y
(VL)
TAG=,INFO=z,TEXT=Z
FORM=TABLE,NAME=PLAIN,TAG=PLAIN
FORM=TABLE,NAME=VARIANTS,TAG=VARIANTS
)"});
    ASSERT_EQ(l.rc, 0) << l.output;
    EditNode *plain = GEN_ADFormat(l.ad->formats, 'T', "PLAIN", nullptr, nullptr)->tags;
    EditNode *variants = GEN_ADFormat(l.ad->formats, 'T', "VARIANTS", nullptr, nullptr)->tags;
    // A table without POOL= rows comes back as the same pointer, with or without a pool.
    EXPECT_EQ(GEN_GetInfoTab(l.pool("LIB"), plain), plain);
    EXPECT_EQ(GEN_GetInfoTab(nullptr, plain), plain);
    EditNode *lib = GEN_GetInfoTab(l.pool("LIB"), variants);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(str(lib->info), "x");
    EXPECT_EQ(str(GEN_GetInfoTab(l.pool("ACQ"), variants)->info), "y");
    // A pool with no row of its own gets null, not some other pool's table, so a caller must be
    // ready for null even when the format has a table.
    EXPECT_EQ(GEN_GetInfoTab(l.pool("ZED"), variants), nullptr);
    EXPECT_EQ(GEN_GetInfoTab(l.pool("LIB"), nullptr), nullptr);
}

// The two conversion functions take no dictionary argument and work on COMM.appl_dict, so this
// test loads into that one. The destructor of Loaded closes it again for the tests that follow.
TEST(GenAdLookup, StorageAndApplicationNames) {
    // A file takes its data-dictionary file from the pool read last before it.
    Loaded l({R"(POOL=NODD,FILE=NF
(NF)
FILE=BIB,DEFIN=1
POOL=APP,DEFIN=P,FILE=AF
(AF)
FILE=LOST,DEFIN=99
FILE=BIB,DEFIN=1
FILE=ITM,DEFIN=2
POOL=APP2,DEFIN=P,FILE=AF2
(AF2)
FILE=HOL,DEFIN=3
POOL=QQ,DEFIN=Q
)"},
             true, &COMM.appl_dict);
    ASSERT_EQ(l.rc, 0) << l.output;
    ApplDictPool *pool = nullptr;
    ApplDictFile *file = nullptr;
    // The search passes over NODD, which has no storage pool, and in APP it steps past LOST, whose
    // file 99 does not exist and whose dd_file is null, before it reaches ITM.
    EXPECT_EQ(GEN_Int2Ext("P", 2, &pool, &file), 0);
    EXPECT_EQ(str(pool->name), "APP");
    EXPECT_EQ(str(file->name), "ITM");
    // The first pool of that storage pool answers, even when a later one has the file.
    EXPECT_EQ(GEN_Int2Ext("P", 3, &pool, &file), AD_NO_FILE);
    EXPECT_EQ(str(pool->name), "APP");
    // The two results are set separately: the pool found is still handed back when the file is
    // missing, and the file becomes null. An unknown storage pool, tried next, clears the pool as
    // well.
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(GEN_Int2Ext("X", 1, &pool, &file), AD_NO_POOL);
    EXPECT_EQ(pool, nullptr);
    EXPECT_EQ(GEN_Int2Ext("Q", 1, &pool, &file), AD_NO_FILE);

    // Both areas start with values that no call returns, so an output that was left unwritten
    // would be noticed.
    char dd_pool[12] = "junk";
    uint16_t dd_file = 77;
    EXPECT_EQ(GEN_Ext2Int("APP", "ITM", dd_pool, sizeof dd_pool, &dd_file), 0);
    EXPECT_STREQ(dd_pool, "P");
    EXPECT_EQ(dd_file, 2);
    // HOL belongs to APP2, and other pools on the same storage pool are not searched. The storage
    // pool's name is still given and the file number is set to 0.
    EXPECT_EQ(GEN_Ext2Int("APP", "HOL", dd_pool, sizeof dd_pool, &dd_file), AD_NO_FILE);
    EXPECT_STREQ(dd_pool, "P");
    EXPECT_EQ(dd_file, 0);
    EXPECT_EQ(GEN_Ext2Int("NOPE", "BIB", dd_pool, sizeof dd_pool, &dd_file), AD_NO_POOL);
    EXPECT_STREQ(dd_pool, "");
    // A pool without a storage pool is no error: the code is 0 and the name is empty. Callers have
    // to look at the name and not just at the return code.
    EXPECT_EQ(GEN_Ext2Int("NODD", "BIB", dd_pool, sizeof dd_pool, &dd_file), 0);
    EXPECT_STREQ(dd_pool, "");
    char small[2] = "x"; // a name is cut to the area given
    EXPECT_EQ(GEN_Ext2Int("APP", "ITM", small, sizeof small, &dd_file), 0);
    EXPECT_STREQ(small, "P");
    // One byte has room for the end of the text and no more. The cut is not reported, since the
    // result is still 0.
    char one[1] = {'x'};
    EXPECT_EQ(GEN_Ext2Int("APP", "ITM", one, sizeof one, &dd_file), 0);
    EXPECT_EQ(one[0], '\0');
}

// ---- The demo library ----

class DemoApplDict : public testing::Test {
protected:
    void SetUp() override {
        // The working directory belongs to the whole process, so it is kept here and restored in
        // TearDown; otherwise later tests would run in demo/dict.
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        // Paths in the dictionaries are relative to a working directory beside demo/etc.
        std::string dict = std::string(KV_SOURCE_DIR) + "/demo/dict";
        ASSERT_EQ(chdir(dict.c_str()), 0);
        const char *dd_files[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
        const char *ad_files[] = {"appl.ad", "appl_form.ad", nullptr};
        // In test mode faults are printed and the load goes on, so output_ can show all of them.
        // The codes are stored instead of checked here, which lets each test print that output
        // when it fails.
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        dd_rc_ = GEN_DDOpen(dd_files, &dd_);
        ad_rc_ = GEN_ADOpen(ad_files, &dd_, &ad_);
        output_ = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
    }
    void TearDown() override {
        // As in Loaded, the dictionary that points into the other one is closed first.
        GEN_ADClose(&ad_);
        GEN_DDClose(&dd_);
        ASSERT_EQ(chdir(cwd_), 0);
    }

    char cwd_[4096] = {};
    DataDictionary dd_{};
    ApplDictionary ad_{};
    int dd_rc_ = 0;
    int ad_rc_ = 0;
    std::string output_;
};

// Every node reachable from a list, through sub-procedures and code tables.
void collect(EditNode *list, std::set<EditNode *> &nodes) {
    for (EditNode *n = list; n; n = n->next) {
        // A node met before ends the walk, because its first visit already covers the rest of its
        // list and everything below it. This keeps shared sections from being walked twice and
        // also stops procedures that lead back to themselves.
        if (!nodes.insert(n).second) return;
        collect(n->sub, nodes);
        collect(n->tab, nodes);
        collect(n->ind_tab, nodes);
    }
}

void collect(ApplDictColumn *c, std::set<EditNode *> &nodes) {
    for (; c; c = c->next)
        collect(c->tags, nodes);
}

TEST_F(DemoApplDict, LoadsCleanlyOnTheDataDictionary) {
    ASSERT_EQ(dd_rc_, 0) << output_;
    ASSERT_EQ(ad_rc_, 0) << output_;
    EXPECT_EQ(output_, ""); // no faulty statement, no missing or repeated label

    // The application calls this pool L while the storage side calls it LIB, so the two
    // dictionaries are searched under different names.
    ApplDictPool *lib = GEN_ADPool(ad_.pools, "L");
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib->dd_pool, GEN_DDPool(dd_.pools, "LIB"));
    // A fixed name is turned into the library's own file name by the NAMI= list, and that name
    // must in turn belong to a file of the pool. Both steps are checked for each one.
    for (const char *name : {"BIBLS", "HOLDG", "ITEMS", "USERS", "LOANS", "HOLDS", "ORDER", "VENDR",
                             "BUDGT", "SUBSC"}) {
        SCOPED_TRACE(name);
        const char *file_name = GEN_ADName(lib->names, name);
        ASSERT_NE(file_name, nullptr);
        EXPECT_NE(GEN_ADFile(lib->files, file_name), nullptr);
    }

    std::set<EditNode *> nodes, virtualNodes;
    int files = 0, indexes = 0, links = 0;
    for (ApplDictFile *f = lib->files; f; f = f->next, ++files) {
        SCOPED_TRACE(f->name);
        ASSERT_NE(f->dd_file, nullptr);
        EXPECT_LE(std::strlen(f->name), 3u); // a request names it in three characters
        collect(f->update, nodes);
        for (ApplDictIndex *i = f->indexes; i; i = i->next, ++indexes) {
            SCOPED_TRACE(i->name);
            // Number 0 means the index has no DEFIN=, so a null pointer is right there. Any other
            // number must have been resolved.
            if (i->dd_index_no) {
                EXPECT_NE(i->dd_index, nullptr);
            }
            // Loading clears the scan flag of a family, so the two never occur together.
            EXPECT_FALSE(i->scan && i->kind_f);
            collect(i->format, nodes);
            collect(i->tab, nodes);
        }
        for (ApplDictLink *k = f->links; k; k = k->next, ++links) {
            SCOPED_TRACE(k->name);
            ASSERT_NE(k->dd_link, nullptr);
            EXPECT_NE(k->dd_link->target_file, nullptr);
            collect(k->format, nodes);
        }
        for (ApplDictLocate *loc = f->locates; loc; loc = loc->next)
            collect(loc->source, nodes);
        for (ApplDictLocate *loc = f->resolver_locates; loc; loc = loc->next)
            collect(loc->source, nodes);
    }
    // Every file of the pool that the application dictionary names.
    EXPECT_EQ(files, fileStatements({"appl.ad"}));
    // Lower limits let the demo grow, yet a load that produced empty lists, over which the loops
    // above check nothing, would still fail.
    EXPECT_GT(indexes, 20);
    EXPECT_GT(links, 25);

    std::set<char> kinds;
    for (ApplDictFormat *f = ad_.formats; f; f = f->next) {
        SCOPED_TRACE(str(f->name));
        ASSERT_NE(f->name, nullptr);
        kinds.insert(f->kind);
        if (f->pool) {
            EXPECT_NE(GEN_ADPool(ad_.pools, f->pool), nullptr);
        }
        if (f->file) {
            EXPECT_NE(GEN_ADFile(lib->files, f->file), nullptr);
        }
        // A form of no file prints the virtual records of the jobs (page heads, table lines),
        // whose fields no file's dictionary holds.
        std::set<EditNode *> &into = f->file ? nodes : virtualNodes;
        collect(f->tags, into);
        // Layout 0 means that the column names none; any other number must belong to a LAYOUT=
        // statement.
        for (ApplDictColumn *c = f->columns; c; c = c->next)
            if (c->layout) {
                EXPECT_NE(GEN_ADLayout(ad_.layouts, c->layout), nullptr);
            }
        collect(f->columns, into);
        collect(f->page_head, into);
        collect(f->page_foot, into);
        collect(f->rec_head, into);
        collect(f->rec_foot, into);
    }
    // A section used both with a file and without one lands in both sets. It is left out here
    // because the stricter check below covers it.
    for (EditNode *n : virtualNodes) {
        if (!n->field_ref || nodes.count(n) != 0) continue;
        SCOPED_TRACE(n->field_ref);
        EXPECT_TRUE(n->field.tag_entry != nullptr);
    }
    // The set must match exactly. A format whose kind word was not recognised would add a 0 and
    // fail here.
    EXPECT_EQ(kinds, (std::set<char>{'D', 'L', 'P', 'S', 'T'}));

    // Every field reference names a tag (and subfield) that the storage pool defines.
    std::set<const DataDictTag *> defined;
    for (DataDictFile *f = lib->dd_pool->files; f; f = f->next)
        for (DataDictTag *t = f->tags; t; t = t->next) {
            defined.insert(t);
            for (DataDictTag *s = t->subfields; s; s = s->next)
                defined.insert(s);
        }
    int references = 0;
    for (EditNode *n : nodes) {
        if (!n->field_ref) continue;
        ++references;
        SCOPED_TRACE(n->field_ref);
        ASSERT_TRUE(n->field.tag_entry || n->field.subfield_entry);
        if (n->field.tag_entry) {
            EXPECT_TRUE(defined.count(n->field.tag_entry));
        }
        // A "$" in the reference announces a subfield, as in 245$a, and a tag that resolves is
        // then not enough: the subfield needs a defined entry too.
        if (std::strchr(n->field_ref, '$')) {
            EXPECT_TRUE(defined.count(n->field.subfield_entry));
        }
    }
    EXPECT_GT(references, 150);
}

TEST_F(DemoApplDict, FindsFormatsAsTheRecordServicesAskForThem) {
    // Without this check an empty dictionary would make the rows that expect no format pass for
    // the wrong reason.
    ASSERT_EQ(ad_rc_, 0) << output_;
    // Sort keys name their formats by number (001 ...), each number in its own file.
    struct Row {
        char kind;
        const char *name, *file;
        bool found;
    } rows[] = {
        {'D', "FULL", "BIB", true},          {'D', "EDIT", "BIB", true},
        {'D', "TAGS", "BIB", true},          {'L', nullptr, "BIB", true},
        {'L', "BRIEF", "ITM", true},         {'S', "AUTHOR_TITLE", "BIB", true},
        {'P', "CARD", "BIB", true},          {'P', "CARD", "ITM", false},
        {'T', "ITEM_STATUS", nullptr, true}, {'T', "LANGUAGE", nullptr, true},
        {'D', "FULL", "SUB", true},          {'P', "SPINE_LABEL", "ITM", true},
        {'S', "001", "BIB", true},           {'S', "002", "BIB", true},
        {'S', "003", "ITM", true},           {'S', "004", "LOA", true},
        {'S', "001", "ITM", false},          {'T', "PC_CAT_SCAN", nullptr, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(1, r.kind) + " " + str(r.name) + " " + str(r.file));
        // Only whether a format exists is compared. The rows with false matter as much as the
        // others: CARD and 001 are stored for BIB and must not be given out for ITM.
        EXPECT_EQ(GEN_ADFormat(ad_.formats, r.kind, r.name, "L", r.file) != nullptr, r.found);
    }
    // A numbered sort format runs the procedure of its named twin.
    EXPECT_EQ(GEN_ADFormat(ad_.formats, 'S', "001", "L", "BIB")->tags,
              GEN_ADFormat(ad_.formats, 'S', "AUTHOR-TITLE", "L", "BIB")->tags);
    // A scan that names no table format gets the search scan: count, term and a free column.
    ApplDictFormat *scan = GEN_ADFormat(ad_.formats, 'T', nullptr, "L", nullptr);
    // No name and no file is asked, so the first table format that may answer without a name wins.
    // The order of the statements in the demo therefore decides this result.
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(str(scan->name), "PC_SEAR_SCAN");
    int columns = 0;
    for (ApplDictColumn *c = scan->columns; c; c = c->next)
        ++columns;
    EXPECT_EQ(columns, 3);
    // The stored count must agree with the list that was just walked.
    EXPECT_EQ(scan->column_count, 3);
    ApplDictPool *lib = GEN_ADPool(ad_.pools, "L");
    // The language table has one variant per pool; pool L has its own.
    ApplDictFormat *full = GEN_ADFormat(ad_.formats, 'D', "FULL", "L", "BIB");
    EditNode *language = nullptr;
    // There is no early exit, so the last node with this text would be taken if there were
    // several.
    for (EditNode *n = full->tags; n; n = n->next)
        if (n->name_text && std::strcmp(n->name_text, "LANGUAGE") == 0) language = n;
    ASSERT_NE(language, nullptr);
    // The node's table is a list of variants, so it has to be resolved for the pool before its
    // codes can be read. The first row of the variant for pool L has the code eng.
    EditNode *variant = GEN_GetInfoTab(lib, language->tab);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(str(variant->info), "eng");
}

} // namespace
