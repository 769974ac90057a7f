// Data dictionary: statements and their defaults, loading, binding of references, field
// designations, translation tables, lookups, and the demo library's dictionary.
#include "server/dictionary/gen_dd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/dictionary/gen_parse.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"

namespace {

// The FILE= statements of the demo's definition files: one a file of the pool.
int fileStatements(std::initializer_list<const char *> names) {
    // Counts a line only when "FILE=" stands at its very start, since rfind with position 0 can
    // match nowhere else. "POOL=P,FILE=FL" and indented continuation lines therefore add nothing.
    // A definition file that cannot be opened yields no lines and adds 0, so a wrong name shows up
    // as a lower total.
    int n = 0;
    for (const char *name : names) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/demo/dict/" + name);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("FILE=", 0) == 0) ++n;
    }
    return n;
}

// Owns one directory under /tmp and the files made through write(). The destructor removes just
// those files, and rmdir succeeds only on an empty directory, so a file put there by other means
// would leave the directory behind.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // local array and not a string literal.
        char tmpl[] = "/tmp/kv_gen_dd_XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    ~TempDir() {
        // Files go first because rmdir refuses a directory that still has entries.
        for (const auto &f : files_)
            std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string write(const std::string &name, const std::string &text) {
        std::string path = dir_ + "/" + name;
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the text is on disk before the path is returned. Binary mode keeps the bytes and line
        // ends as given.
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }
    const std::string &path() const { return dir_; }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

// A dictionary loaded from texts (one file each, named in order), in test mode.
struct Loaded {
    // Value initialisation makes the open flag 0. That matters because GEN_DDOpen returns at once,
    // without reading anything, for a root that is already open.
    DataDictionary root{};
    int rc = 0;
    std::string output;
    // Members are destroyed after the destructor's body has run, so the dictionary is closed
    // before its definition files are deleted.
    TempDir dir;

    explicit Loaded(const std::vector<std::string> &texts, bool test_mode = true) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < texts.size(); ++i)
            paths.push_back(dir.write("d" + std::to_string(i + 1) + ".dd", texts[i]));
        load(paths, test_mode);
    }
    // Takes the paths of files that exist already and writes nothing. The unnamed int has no use
    // except to give this constructor a signature different from the one that takes texts.
    Loaded(const std::vector<std::string> &paths, int, bool test_mode) { load(paths, test_mode); }
    // Runs after failed loads and after tests that closed the root themselves. Both work because
    // GEN_DDClose returns 0 for a root that is not open.
    ~Loaded() { GEN_DDClose(&root); }

    // Switches test mode on and captures standard output just around GEN_DDOpen, so that output
    // holds the messages of this one load. The names handed over point into the strings of paths
    // and are valid only while those strings live.
    void load(const std::vector<std::string> &paths, bool test_mode) {
        std::vector<const char *> names;
        for (const auto &p : paths)
            names.push_back(p.c_str());
        // GEN_DDOpen gets no count, so the list needs an entry that ends it. Other tests here end
        // theirs with a null pointer.
        names.push_back("");
        GEN_TestMode(test_mode);
        testing::internal::CaptureStdout();
        rc = GEN_DDOpen(names.data(), &root);
        output = testing::internal::GetCapturedStdout();
        // Test mode is a setting outside this object, so it is reset here. Otherwise a later
        // direct call of GEN_DDOpen would run with it still on.
        GEN_TestMode(0);
    }
    DataDictPool *pool(const char *name = "P") { return GEN_DDPool(root.pools, name); }
    // Gives null when the pool is absent as well as when the pool has no such file, so a test can
    // compare the result with nullptr without looking up the pool first.
    DataDictFile *file(uint16_t n, const char *pool_name = "P") {
        DataDictPool *p = pool(pool_name);
        return p ? GEN_DDFile(p->files, n) : nullptr;
    }
    // Looks only in pool P, because file() is called with its default pool. Tests on other pools
    // have to go through GEN_DDFile and GEN_DDTag themselves.
    DataDictTag *tag(uint16_t n, const char *t) {
        DataDictFile *f = file(n);
        return f ? GEN_DDTag(f->tags, t) : nullptr;
    }
};

const char *kPool = "POOL=P,FILE=FL\n(FL)\n";

TEST(GenDD, StatementValuesAndDefaults) {
    // Each case is a complete dictionary text with its own check. The check takes a non-const
    // reference because the lookup helpers of Loaded are not const.
    struct Case {
        const char *what;
        std::string text;
        std::function<void(Loaded &)> check;
    } cases[] = {
        {"tag occurrences",
         std::string(kPool) + "FILE=1,TAG=T\n(T)\nTAG=245(*)\nTAG=100\nTAG=650(5)\n",
         [](Loaded &d) {
             // The number in parentheses is the maximum of occurrences: (5) gives 5, (*) gives
             // 100, and a tag without parentheses may occur once.
             EXPECT_EQ(d.tag(1, "245")->max_occurrences, 100);
             EXPECT_EQ(d.tag(1, "100")->max_occurrences, 1);
             EXPECT_EQ(d.tag(1, "650")->max_occurrences, 5);
             EXPECT_EQ(d.tag(1, "100")->type, DD_TYPE_CHAR);
         }},
        {"tag types",
         std::string(kPool) + "FILE=1,TAG=T\n(T)\nTAG=PRC,TYPE=NUMBER(9:2)\nTAG=YEA,TYPE=YEAR(4)\n"
                              "TAG=CHG,TYPE=DATETIME\nTAG=DAT,TYPE=DATE(8)\nTAG=LNK,TYPE=LINK\n"
                              "TAG=MAI,TYPE=MAIN\nTAG=IDN,TYPE=IDNR\nTAG=URL,TYPE=URL\n"
                              "TAG=ODD,TYPE=WHATEVER(7)\n",
         [](Loaded &d) {
             DataDictTag *t = d.tag(1, "PRC");
             // In NUMBER(9:2) the part before the colon is the length and the part after it the
             // decimals.
             EXPECT_EQ(t->type, DD_TYPE_NUMBER);
             EXPECT_EQ(t->length, 9);
             EXPECT_EQ(t->decimals, 2);
             t = d.tag(1, "YEA");
             // YEAR has no type of its own. It is stored as character data, and only the length 4
             // from the parentheses remains.
             EXPECT_EQ(t->type, DD_TYPE_CHAR);
             EXPECT_EQ(t->length, 4);
             EXPECT_EQ(d.tag(1, "CHG")->type, DD_TYPE_DATETIME);
             EXPECT_EQ(d.tag(1, "DAT")->type, DD_TYPE_DATE);
             EXPECT_EQ(d.tag(1, "DAT")->length, 8);
             EXPECT_TRUE(d.tag(1, "LNK")->is_link);
             EXPECT_EQ(d.tag(1, "LNK")->type, DD_TYPE_LINK);
             EXPECT_EQ(d.tag(1, "MAI")->type, DD_TYPE_MAIN);
             // TYPE=MAIN alone sets the subfield mark, although the statement names no SUB= list.
             EXPECT_TRUE(d.tag(1, "MAI")->has_subfields);
             // IDNR shares the type value of LINK, and is_link alone tells them apart. Code that
             // must follow only real links has to test is_link, not the type.
             EXPECT_EQ(d.tag(1, "IDN")->type, DD_TYPE_LINK);
             EXPECT_FALSE(d.tag(1, "IDN")->is_link);
             EXPECT_EQ(d.tag(1, "URL")->type, DD_TYPE_URL);
             // An unknown type name is no fault. The tag falls back to character data and still
             // keeps the length 7 from its parentheses.
             EXPECT_EQ(d.tag(1, "ODD")->type, DD_TYPE_CHAR);
             EXPECT_EQ(d.tag(1, "ODD")->length, 7);
         }},
        {"tag indicators and delimiter",
         std::string(kPool) + "FILE=1,TAG=T\n(T)\nTAG=245,INDIC=Y,INDIC1='01',"
                              "INDIC2=' 4',DELIM=#059\nTAG=100,INDIC=MAYBE\n",
         [](Loaded &d) {
             DataDictTag *t = d.tag(1, "245");
             EXPECT_TRUE(t->has_indicators);
             EXPECT_STREQ(t->indic1_values, "01");
             // Quoted values keep their blanks, so ' 4' allows a blank or a 4 as second indicator.
             EXPECT_STREQ(t->indic2_values, " 4");
             // A delimiter written with # is a decimal character code: #059 is 59, the semicolon
             // in ASCII.
             EXPECT_EQ(t->delimiter, ';');
             // A value that is neither yes nor no counts as no and raises no fault.
             EXPECT_FALSE(d.tag(1, "100")->has_indicators);
         }},
        {"list and data files",
         std::string(kPool) + "FILE=1,TYPE=LIST,DATALEN=500\nFILE=2,TYPE=DATA\n"
                              "FILE=3,TYPE=LIST,INDEXDAT=0,ITEMLEN=8\n"
                              "FILE=4,TYPE=RECORD,ITEMLEN=9,INDEXDAT=12\nFILE=5\n",
         [](Loaded &d) {
             DataDictFile *f = d.file(1);
             EXPECT_EQ(f->kind, DD_KIND_LIST);
             // The index data and item lengths of a list file both default to 4. The DATALEN=500
             // in the statement is accepted but leaves data_len at 0.
             EXPECT_EQ(f->index_data_len, 4);
             EXPECT_EQ(f->item_len, 4);
             EXPECT_EQ(f->data_len, 0);
             EXPECT_EQ(d.file(2)->kind, DD_KIND_DATA);
             EXPECT_EQ(d.file(2)->index_data_len, 0);
             // An explicit 0 is kept and not mistaken for an absent value, which would have given
             // the list default of 4.
             EXPECT_EQ(d.file(3)->index_data_len, 0);
             EXPECT_EQ(d.file(3)->item_len, 8);
             // ITEMLEN has an effect on list files only. The 9 written for this RECORD file is
             // dropped without a fault, while its INDEXDAT=12 is taken over.
             EXPECT_EQ(d.file(4)->item_len, 0);
             EXPECT_EQ(d.file(4)->index_data_len, 12);
             f = d.file(5);
             // A bare FILE= is a normal record file with a fixed index length of 4 and variable
             // data of up to 10000 bytes.
             EXPECT_EQ(f->kind, DD_KIND_RECORD);
             EXPECT_EQ(f->role, DD_ROLE_NORM);
             EXPECT_EQ(f->index_len, 4);
             EXPECT_TRUE(f->index_fixed);
             EXPECT_EQ(f->data_len, 10000);
             EXPECT_FALSE(f->data_fixed);
         }},
        {"file lengths and forms",
         std::string(kPool) + "FILE=1,DATALEN=32767\nFILE=2,DATALEN=1\n"
                              "FILE=3,DATALEN=200:FIX,INDEXLEN=40:VAR\n"
                              "FILE=4,INDEXLEN=256:V,DATALEN=32767:F\n"
                              "FILE=5,TYPE=LIST,DATALEN=50000\n",
         [](Loaded &d) {
             // This is the highest DATALEN a record file may have. One more, 32768, ends in -145,
             // as LoadResults shows.
             EXPECT_EQ(d.file(1)->data_len, 32767);
             EXPECT_EQ(d.file(2)->data_len, 1);
             // The limit of 32767 is not applied to a list file either: 50000 loads here, while
             // the same number on a RECORD file gives -145.
             EXPECT_EQ(d.file(5)->data_len, 0) << "a list file keeps ITEMLEN, not DATALEN";
             EXPECT_EQ(d.file(3)->data_len, 200);
             // The form after the colon may be written out or shortened: FIX and F both set the
             // fixed mark, VAR and V both clear it.
             EXPECT_TRUE(d.file(3)->data_fixed);
             EXPECT_EQ(d.file(3)->index_len, 40);
             EXPECT_FALSE(d.file(3)->index_fixed);
             // 256 is the highest index length accepted, and 300 is refused in LoadResults.
             EXPECT_EQ(d.file(4)->index_len, 256);
             EXPECT_FALSE(d.file(4)->index_fixed);
             EXPECT_TRUE(d.file(4)->data_fixed);
         }},
        {"file roles",
         std::string(kPool) + "FILE=1,TYPE=RECORD:MAIN\nFILE=2,TYPE=SUB:DATA,MAIN=1\n"
                              "FILE=3,TYPE=LIST:SUB:NORM\n",
         [](Loaded &d) {
             EXPECT_EQ(d.file(1)->role, DD_ROLE_MAIN);
             EXPECT_EQ(d.file(2)->role, DD_ROLE_SUB);
             // TYPE= takes kind and role in either order, separated by colons, so SUB:DATA sets
             // the role first and the kind second.
             EXPECT_EQ(d.file(2)->kind, DD_KIND_DATA);
             // MAIN= is allowed here because the role is SUB. On a file with the normal role it is
             // a fault, -145.
             EXPECT_EQ(d.file(2)->main_file, 1);
             // When two roles are given the later one holds: LIST:SUB:NORM ends as a normal file.
             EXPECT_EQ(d.file(3)->role, DD_ROLE_NORM);
             EXPECT_EQ(d.file(3)->kind, DD_KIND_LIST);
         }},
        {"access masks", "POOL=P,FILE=FL,ACCINS=2+3\n(FL)\nFILE=1,ACCUPD=1+2,ACCDEL=0\n",
         [](Loaded &d) {
             DataDictFile *f = d.file(1);
             // Group n sets bit n-1 of the mask. 1+2 gives 0x01 | 0x02 = 0x03, and the pool's 2+3
             // gives 0x02 | 0x04 = 0x06. A lone 0 gives an empty mask, which shuts out all groups,
             // while a mask that is not written stays 0xFF.
             EXPECT_EQ(f->acc_update, 0x03);
             EXPECT_EQ(f->acc_delete, 0);
             EXPECT_EQ(f->acc_display, 0xFF);
             // The pool's ACCINS=2+3 is not passed down: a file without its own ACCINS keeps the
             // open default.
             EXPECT_EQ(f->acc_insert, 0xFF);
             EXPECT_EQ(d.pool()->acc_insert, 0x06);
             EXPECT_EQ(d.pool()->acc_delete, 0xFF);
         }},
        {"pool files",
         "POOL=P,FILE=FL,INDEXBUF=9,DATABUF=8,USERPERM=7,SUBLIB=6,SETUP=5,\n"
         " PERIOD=4,USERTAB=3,PUBLISH=2,SHELF=1\n(FL)\nFILE=1\n",
         [](Loaded &d) {
             DataDictPool *p = d.pool();
             // The statement runs over two lines. The comma at the end of the first and the blank
             // at the start of the second join them, so PERIOD= to SHELF= belong to the same
             // POOL=.
             EXPECT_EQ(p->index_buffers, 9);
             EXPECT_EQ(p->data_buffers, 8);
             EXPECT_EQ(p->user_param_file, 7);
             EXPECT_EQ(p->sublib_file, 6);
             EXPECT_EQ(p->setup_file, 5);
             EXPECT_EQ(p->period_file, 4);
             EXPECT_EQ(p->table_file, 3);
             EXPECT_EQ(p->publish_file, 2);
             EXPECT_EQ(p->shelf_file, 1);
             // Without CODE= the pool has no code name from which its translation tables could be
             // found.
             EXPECT_EQ(p->to_internal, nullptr);
         }},
        {"term rules",
         "TERM=1\nTERM=2,TYPE=BINARY,INDIC=YES,MAX=5,FILL=LOW,MAXLEN=255,"
         "MINLEN=3,ALIGN=R,STOP=95:2\nTERM=3,TYPE=IDLIST,FILL=HIGH,ALIGN=LEFT\n"
         "TERM=4,FILL=NULL,STOP=7\nTERM=5,FILL=0,TYPE=SORT\nTERM=6,TYPE=SORT\n",
         [](Loaded &d) {
             DataDictTerm *t = GEN_DDTerm(d.root.terms, 1);
             // Term 1 is written without parameters, so these six values are the defaults of a
             // TERM= statement.
             EXPECT_EQ(t->max, 200);
             EXPECT_EQ(t->min_len, 1);
             EXPECT_EQ(t->max_len, 240);
             EXPECT_EQ(t->kind, DD_TERM_ASCII);
             EXPECT_EQ(t->fill, ' ');
             EXPECT_EQ(t->align, 0);
             t = GEN_DDTerm(d.root.terms, 2);
             EXPECT_EQ(t->kind, DD_TERM_BINARY);
             EXPECT_TRUE(t->with_indicators);
             EXPECT_EQ(t->max, 5);
             // For a term, FILL=LOW is the byte 0x00 and FILL=HIGH the byte 0xFF. In a virtual
             // part the same word LOW gives a blank, as a later case shows.
             EXPECT_EQ(t->fill, 0x00);
             // MAXLEN=255 is cut down to 240 without a message, 240 being also the default. A
             // MAXLEN below that, such as 9, is kept.
             EXPECT_EQ(t->max_len, 240);
             EXPECT_EQ(t->min_len, 3);
             EXPECT_EQ(t->align, 'R');
             // STOP=95:2 names a file and a list within it. With STOP=7 only the file is set and
             // the list stays 0.
             EXPECT_EQ(t->stop_file, 95);
             EXPECT_EQ(t->stop_list, 2);
             t = GEN_DDTerm(d.root.terms, 3);
             EXPECT_EQ(t->kind, DD_TERM_IDLIST);
             EXPECT_EQ(t->fill, 0xFF);
             EXPECT_EQ(t->align, 'L');
             // FILL=NULL means the digit '0', not a zero byte, and FILL=0 gives the same
             // character.
             EXPECT_EQ(GEN_DDTerm(d.root.terms, 4)->fill, '0');
             EXPECT_EQ(GEN_DDTerm(d.root.terms, 4)->stop_file, 7);
             EXPECT_EQ(GEN_DDTerm(d.root.terms, 4)->stop_list, 0);
             EXPECT_EQ(GEN_DDTerm(d.root.terms, 5)->fill, '0');
             EXPECT_EQ(d.root.sort_term, GEN_DDTerm(d.root.terms, 6)); // the last one wins
         }},
        {"a label starts the term list anew", "TERM=1\nTERM=2\n(X)\nTERM=3\nTERM=4\n",
         [](Loaded &d) {
             // Terms belong to no label, so the label (X) cuts their list off: TERM=3 begins a new
             // one and the root no longer reaches 1 and 2. Nothing is printed about it, even in
             // test mode.
             EXPECT_EQ(GEN_DDTerm(d.root.terms, 1), nullptr);
             EXPECT_EQ(GEN_DDTerm(d.root.terms, 2), nullptr);
             ASSERT_NE(d.root.terms, nullptr);
             EXPECT_EQ(d.root.terms->number, 3);
             EXPECT_EQ(d.root.terms->next->number, 4);
             EXPECT_EQ(d.root.sort_term, nullptr);
         }},
        {"virtual parts",
         std::string(kPool) + "FILE=1,TAG=T\n(T)\nTAG=100\nTAG=SRT,VIRT=V\n(V)\n"
                              "VIRT=100,LENG=20,ALIGN=RIGHT,FILL=LOW,NOEX=OBL,FORM=BIN\n"
                              "VIRT=100,TEXT='- ',FILL=NULL,ALIGN=L,NOEX=NONE,FORM=X\n"
                              "VIRT=100,FORM=Q\n",
         [](Loaded &d) {
             DataDictTag *t = d.tag(1, "SRT");
             // VIRT= in a TAG= statement marks the tag as virtual and ties it to the parts under
             // that label, kept in the order written.
             ASSERT_TRUE(t->is_virtual);
             DataDictVirt *v = t->virtuals;
             ASSERT_NE(v, nullptr);
             EXPECT_EQ(v->length, 20);
             EXPECT_EQ(v->align, 'R');
             // LOW fills with a blank here, unlike in a TERM= statement, where it is 0x00.
             EXPECT_EQ(v->fill, ' ');
             // NOEX= is kept as its first letter, O for OBL and N for NONE.
             EXPECT_EQ(v->absent, 'O');
             EXPECT_EQ(v->form, 'B');
             EXPECT_EQ(v->source.tag_entry, d.tag(1, "100"));
             v = v->next;
             EXPECT_STREQ(v->text, "- ");
             EXPECT_EQ(v->fill, '0');
             EXPECT_EQ(v->absent, 'N');
             EXPECT_EQ(v->form, 'X');
             // FORM=Q is not known and becomes 'A' without a fault, while BIN and X are kept as
             // 'B' and 'X'.
             EXPECT_EQ(v->next->form, 'A');
             EXPECT_EQ(v->next->align, 0);
         }},
        {"links, link tags and roles",
         std::string(kPool) +
             "FILE=1,TAG=T1\nFILE=2,TAG=T2,LINK=L\n(T1)\nTAG=001\nTAG=BCK\n(T2)\nTAG=BIB\n"
             "TAG=ENU\nTAG=SUB\n(L)\nLINK=1,FILE=1,LIST=30,SUB=Y,INDIC=NO,DESTREC=NEW,SEQU=90:3,\n"
             " LINKTAG=LT,REFTAG=001,FORWARD=BCK,PRECISE=YES,PUBLISH=Y,SUBLINK=ab,REFFORM=SHORT\n"
             "LINK=2,FILE=1,DESTREC=OPT,LINKTAG=LT2\n(LT)\nLINKTAG=BIB,SORT=ENU,SUBLIB=SUB\n"
             "LINKTAG=BIB\nLINKTAG=BIB,SUBLIB=SUB,SORT=ENU,BACK=BCK,SEQTAG=ENU,DESTTAG=001\n"
             "(LT2)\nLINKTAG=BIB,SORT2=ENU\nLINKTAG=BIB,SOURCE=ENU\n",
         [](Loaded &d) {
             // File 2 holds the links and file 1 is their target, so comparing entries of both
             // files shows against which tag list each designation was resolved.
             DataDictLink *l = GEN_DDLink(d.file(2)->links, 1);
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->target_file, d.file(1));
             EXPECT_EQ(l->list, 30);
             EXPECT_TRUE(l->with_subfields);
             EXPECT_FALSE(l->with_indicators);
             // DESTREC= is stored as its first letter, N for NEW and O for OPT.
             EXPECT_EQ(l->dest_record, 'N');
             EXPECT_EQ(l->sequence, 90);
             EXPECT_EQ(l->sequence2, 3);
             EXPECT_TRUE(l->precise);
             EXPECT_TRUE(l->publish);
             EXPECT_STREQ(l->sublink_text, "ab");
             EXPECT_STREQ(l->ref_form, "SHORT");
             // REFTAG= and FORWARD= name tags of the target file and are looked up in file 1, not
             // in the file that carries the link.
             EXPECT_EQ(l->ref_tag.tag_entry, d.tag(1, "001"));
             EXPECT_EQ(l->forward_tag.tag_entry, d.tag(1, "BCK"));
             DataDictLinkTag *lt = l->link_tags;
             // A link tag's role is a set of bits, one added for each kind of parameter present,
             // so a single LINKTAG= can serve several purposes.
             EXPECT_EQ(lt->role, DD_LT_SORT | DD_LT_SUBLIB);
             EXPECT_EQ(lt->link_tag.tag_entry, d.tag(2, "BIB"));
             // SORT= and SUBLIB= share the one key field and the first written keeps it. Here that
             // is ENU. The third link tag has them the other way round and keeps SUB, yet both
             // role bits are set in either case.
             EXPECT_EQ(lt->key.tag_entry, d.tag(2, "ENU")); // SORT= was written first
             lt = lt->next;
             EXPECT_EQ(lt->role, DD_LT_LIST); // plain tag of a link with a list
             lt = lt->next;
             EXPECT_EQ(lt->role, DD_LT_SORT | DD_LT_SUBLIB | DD_LT_BACK | DD_LT_SEQUENCE);
             EXPECT_EQ(lt->key.tag_entry, d.tag(2, "SUB")); // SUBLIB= was written first
             // BACK= and DESTTAG= are resolved in the target file, while SEQTAG=, SORT= and
             // SUBLIB= are resolved in the file that owns the link.
             EXPECT_EQ(lt->back_tag.tag_entry, d.tag(1, "BCK"));
             EXPECT_EQ(lt->dest_tag.tag_entry, d.tag(1, "001"));
             EXPECT_EQ(lt->seq_tag.tag_entry, d.tag(2, "ENU"));
             DataDictLink *l2 = GEN_DDLink(d.file(2)->links, 2);
             EXPECT_EQ(l2->dest_record, 'O');
             EXPECT_EQ(l2->link_tags->role, DD_LT_SORT);
             // SORT2= has a field of its own and does not compete for key. Given alone, it still
             // sets the sort role.
             EXPECT_EQ(l2->link_tags->key2.tag_entry, d.tag(2, "ENU"));
             EXPECT_EQ(l2->link_tags->next->role, 0); // plain: the link has no list
             // SOURCE= fills its designation but adds no role bit, so the link tag still counts as
             // plain.
             EXPECT_EQ(l2->link_tags->next->source.tag_entry, d.tag(2, "ENU"));
         }},
        {"duplicate checks and numbering",
         std::string(kPool) +
             "FILE=1,TAG=T,DOUBLE=D,AUTONUM=N\n(T)\nTAG=020\nTAG=245\n"
             "(D)\nDOUBLE=020,FOUND=YES,NOTFND=NO,SUB=Y,INDIC=YES\n"
             "DOUBLE=245,FOUND=COMPARE\nDOUBLE=245\n(N)\nAUTONUM=3,FILE=90,TAG=020\n",
         [](Loaded &d) {
             DataDictDouble *x = d.file(1)->doubles;
             // FOUND= and NOTFND= are kept as first letters: Y, N, and C for COMPARE.
             EXPECT_EQ(x->found, 'Y');
             EXPECT_EQ(x->not_found, 'N');
             EXPECT_EQ(x->with_subfields, 'Y');
             EXPECT_EQ(x->with_indicators, 'Y');
             EXPECT_EQ(x->field.tag_entry, d.tag(1, "020"));
             EXPECT_EQ(x->next->found, 'C');
             // A DOUBLE= with nothing but its field gets no action for a match, but 'C' for the
             // case without one, and leaves subfields out.
             EXPECT_EQ(x->next->next->found, 0);
             EXPECT_EQ(x->next->next->not_found, 'C');
             EXPECT_EQ(x->next->next->with_subfields, 'N');
             DataDictAutonum *a = d.file(1)->autonums;
             EXPECT_EQ(a->counter, 3);
             EXPECT_EQ(a->counter_file, 90);
             EXPECT_EQ(a->field.tag_entry, d.tag(1, "020"));
         }},
    };
    for (auto &c : cases) {
        // Each case loads into a root of its own, which is closed at the end of the pass, so no
        // entry of one case can satisfy the check of the next.
        Loaded d({c.text});
        // Has to stop the test, because the checks follow pointers from lookups without testing
        // them, and after a failed load those lookups find nothing.
        ASSERT_EQ(d.rc, 0) << c.what << d.output;
        // Also shows that values replaced by a default, such as TYPE=WHATEVER or MAXLEN=255,
        // produce no message even in test mode.
        EXPECT_EQ(d.output, "") << c.what;
        c.check(d);
    }
}

TEST(GenDD, LoadResults) {
    // In test mode a faulty statement is reported and loading goes on, so the result follows the
    // last statement: TERM=1,PATH=/x alone gives -145, but 0 once a good TERM=2 comes after it.
    // Such a load has to be judged by its messages, not by its result.
    struct Case {
        const char *what;
        std::string text;
        int result;
        const char *printed; // part of the test-mode output
    } cases[] = {
        {"index length above 256", std::string(kPool) + "FILE=1,INDEXLEN=300\n", -145, "ERROR-145"},
        {"index data length above 256", std::string(kPool) + "FILE=1,INDEXDAT=257\n", -145,
         "ERROR-145"},
        {"MAIN= on a normal file", std::string(kPool) + "FILE=1,MAIN=2\n", -145, "ERROR-145"},
        {"DATALEN one above what the file table holds",
         std::string(kPool) + "FILE=7,DATALEN=32768\n", -145,
         "DD: FILE=7, DATALEN=32768 IS ABOVE THE LIMIT OF 32767 BYTES"},
        {"DATALEN of 50000 with its form", std::string(kPool) + "FILE=1,TYPE=RECORD,DATALEN=50000:VAR\n",
         -145, "DD: FILE=1, DATALEN=50000 IS ABOVE THE LIMIT OF 32767 BYTES"},
        {"parameter the statement does not accept", "TERM=1,PATH=/x\n", -145, "ERROR-145 IN"},
        {"the same fault followed by a good statement", "TERM=1,PATH=/x\nTERM=2\n", 0, "ERROR-145"},
        {"statement the dictionary does not accept", "SUB=A\n", -144, "ERROR-144"},
        {"unaccepted statement followed by a good one", "SUB=A\nTERM=1\n", 0, "ERROR-144"},
        {"undefined label", "POOL=P,FILE=NONE\n", -146, "LABEL NONE NOT DEFINED"},
        {"repeated label", "POOL=P,FILE=A\n(A)\nFILE=1\n(A)\nFILE=2\n", 0, "LABEL A AMBIGUOUS"},
        {"translation table that cannot be loaded", "TRANSL=X,PATH=/nonexistent/x.trl\n", -147, ""},
        {"empty file", "* nothing\n", 0, ""},
    };
    for (const auto &c : cases) {
        Loaded d({c.text});
        EXPECT_EQ(d.rc, c.result) << c.what;
        EXPECT_NE(d.output.find(c.printed), std::string::npos) << c.what << ": " << d.output;
        // The root is open exactly when the result is 0, including loads that reported faults on
        // the way.
        EXPECT_EQ(d.root.open, c.result == 0 ? 1 : 0) << c.what;
        if (c.result != 0) {
            // A failed load gives back what it had built. Neither the lists nor the memory behind
            // them stay reachable from the root.
            EXPECT_EQ(d.root.pools, nullptr);
            EXPECT_EQ(d.root.arena, nullptr);
        }
    }
    // Outside test mode nothing is printed and the first fault ends the load.
    Loaded quiet({"TERM=1,PATH=/x\nTERM=2\n"}, false);
    // The same two statements return 0 in test mode, because there the good TERM=2 is still read.
    EXPECT_EQ(quiet.rc, -145);
    EXPECT_EQ(quiet.output, "");
}

TEST(GenDD, FaultyStatementIsReportedWithFileLineAndStatement) {
    Loaded d({std::string(kPool) +
              "FILE=1,TAG=T\n(T)\nTAG=245,TYPE=CHAR,\n    FOO=1,PATH=x,INDIC=Y\n"
              "TAG=100\n"});
    // Zero in spite of the fault, because the good TAG=100 follows it in test mode.
    EXPECT_EQ(d.rc, 0);
    // The message repeats the line as read, with one blank in front: four blanks in the source
    // become five. Just one message is expected, although PATH= follows on the same line.
    EXPECT_EQ(d.output,
              "\nERROR-145 IN " + d.dir.path() + "/d1.dd LINE 6:\n     FOO=1,PATH=x,INDIC=Y\n");

    Loaded last({std::string(kPool) + "FILE=1,INDEXLEN=300,\n TYPE=DATA\n"});
    EXPECT_EQ(last.rc, -145);
    EXPECT_EQ(last.output, "\nERROR-145 IN " + last.dir.path() + "/d1.dd LINE 4:\n  TYPE=DATA\n");
}

TEST(GenDD, OpenAndCloseArguments) {
    DataDictionary root{};
    const char *none[] = {nullptr};
    // A null list and a null root are both refused with -142, and so is closing a null root.
    EXPECT_EQ(GEN_DDOpen(nullptr, &root), -142);
    EXPECT_EQ(GEN_DDOpen(none, nullptr), -142);
    EXPECT_EQ(GEN_DDClose(nullptr), -142);
    const char *missing[] = {"/nonexistent/a.dd", ""};
    // A file that cannot be opened has its own code, -143, and leaves the root closed so that it
    // can be used for another try.
    EXPECT_EQ(GEN_DDOpen(missing, &root), -143);
    EXPECT_EQ(root.open, 0);

    Loaded d({"TERM=1\n"});
    ASSERT_EQ(d.rc, 0);
    // An open root is not read again.
    EXPECT_EQ(GEN_DDOpen(missing, &d.root), 0);
    EXPECT_NE(GEN_DDTerm(d.root.terms, 1), nullptr);
    EXPECT_EQ(GEN_DDClose(&d.root), 0);
    EXPECT_EQ(d.root.open, 0);
    EXPECT_EQ(d.root.terms, nullptr);
    // Closing twice is allowed and returns 0. The destructor of Loaded depends on this, as it
    // closes d.root once more.
    EXPECT_EQ(GEN_DDClose(&d.root), 0);
}

TEST(GenDD, ShortMemoryAlwaysStopsAndLeavesTheRootClosed) {
    // The text has a pool, files, tags, subfields, an index with a prefix and a term, so that many
    // kinds of entries and stored texts ask for memory during the load.
    const std::string text =
        std::string(kPool) +
        "FILE=1,TAG=T,INDEX=I\nFILE=2,TYPE=LIST\n(T)\nTAG=100,SUB=S,INDIC1='01'\n"
        "(S)\nTAG=a\n(I)\nINDEX=1,FILE=2,SOURCE=100$a,PREFIX=X\nTERM=1\n";
    bool loaded = false;
    int failures = 0;
    // Each pass lets a later allocation fail, starting with the first. Once nth is greater than
    // the number of allocations the load needs, nothing fails and the loop ends. The bound of 200
    // only keeps it from running on if the load never succeeds.
    for (int nth = 1; nth < 200 && !loaded; ++nth) {
        TempDir dir;
        std::string path = dir.write("m.dd", text);
        const char *files[] = {path.c_str(), nullptr};
        DataDictionary root{};
        GEN_TestMode(1);
        testing::internal::CaptureStdout();
        // Set directly before the load and taken back directly after it, so that the count covers
        // GEN_DDOpen and no later call is hit.
        MEM_TestFailAlloc(nth);
        int rc = GEN_DDOpen(files, &root);
        MEM_TestFailAlloc(0);
        std::string out = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
        if (rc == 0) {
            loaded = true;
            EXPECT_NE(GEN_DDFile(GEN_DDPool(root.pools, "P")->files, 1), nullptr);
        } else {
            ++failures;
            // Test mode is on, where other faults may be passed over and still give 0. A shortage
            // of memory must not be: it ends the load with -141 whichever allocation failed.
            EXPECT_EQ(rc, -141) << nth << out;
            EXPECT_EQ(root.open, 0);
            EXPECT_EQ(root.arena, nullptr);
        }
        // Frees the dictionary of the pass that succeeded. After a failure the root is not open
        // and the call does nothing harmful.
        GEN_DDClose(&root);
    }
    EXPECT_TRUE(loaded);
    EXPECT_GE(failures, 4); // the two memory pools, entries and texts
}

TEST(GenDD, FilesAreReadFromTheLastToTheFirst) {
    // The second file's entries come first; each file's global statements are kept.
    Loaded d({"POOL=A,FILE=FA\nTERM=1\n(FA)\nFILE=1,TAG=T\n(T)\nTAG=100\n",
              "POOL=B,FILE=FB\nTERM=1,MAXLEN=9\nTERM=2\n(FB)\nFILE=1\n(T)\nTAG=999\n"});
    ASSERT_EQ(d.rc, 0) << d.output;
    ASSERT_NE(d.root.pools, nullptr);
    EXPECT_STREQ(d.root.pools->name, "B");
    ASSERT_NE(d.root.pools->next, nullptr);
    EXPECT_STREQ(d.root.pools->next->name, "A");
    // Both files define term 1 and both entries stay in the list. The lookup gives the first
    // match, and that is the later file's, with MAXLEN=9 instead of the default 240.
    EXPECT_EQ(GEN_DDTerm(d.root.terms, 1)->max_len, 9); // the later file's rule is found
    // The term list runs 1 and 2 from the second file, then 1 from the first, so the entry after 2
    // is the other rule with number 1.
    EXPECT_EQ(GEN_DDTerm(d.root.terms, 2)->next->number, 1);
    // The label T of the later file is the one that references reach.
    DataDictFile *f = d.file(1, "A");
    ASSERT_NE(f, nullptr);
    // File 1 of pool A was written next to the tag list with 100, yet it gets 999. Labels are
    // shared by all files of one load, and of two equal labels the one read first, here from the
    // last file, is taken.
    EXPECT_NE(GEN_DDTag(f->tags, "999"), nullptr);
    EXPECT_EQ(GEN_DDTag(f->tags, "100"), nullptr);
    EXPECT_NE(d.output.find("LABEL T AMBIGUOUS"), std::string::npos);
}

TEST(GenDD, ListsOfLabelsAndTheirEnds) {
    // A FILE= ends the tag list; a list started again before the next label (here a file and
    // then a tag) makes itself that label's list instead.
    Loaded d({std::string(kPool) + "FILE=1,TAG=T\nFILE=2,TAG=T\n(T)\nTAG=100\nFILE=9\nTAG=200\n"});
    ASSERT_EQ(d.rc, 0) << d.output;
    EXPECT_EQ(GEN_DDTag(d.file(1)->tags, "100"), nullptr);
    EXPECT_NE(GEN_DDTag(d.file(1)->tags, "200"), nullptr);
    // Files that name the same label get the very same list, not copies, so a change to an entry
    // shows in both files.
    EXPECT_EQ(d.file(1)->tags, d.file(2)->tags);
    EXPECT_EQ(d.file(9), nullptr); // file 9 was the label's list for a while, not the pool's
}

TEST(GenDD, FieldDesignations) {
    Loaded d({std::string(kPool) +
              "FILE=1,TAG=T\n(T)\nTAG=100,SUB=S\nTAG=245(*),SUB=S245\n(S)\nTAG=a\nTAG=b(*)\n"
              "(S245)\nTAG=a\nTAG=c\n"});
    ASSERT_EQ(d.rc, 0);
    DataDictFile *file = d.file(1);
    DataDictTag *t100 = GEN_DDTag(file->tags, "100");
    DataDictTag *t245 = GEN_DDTag(file->tags, "245");
    // A designation has the form tag, .occurrence, /indicators, (length), then $subfield with an
    // occurrence and length of its own. "245(30)$c.2(5" gives tag length 30, subfield occurrence 2
    // and subfield length 5, even without the last parenthesis. In "245/1 (5)" the blank after the
    // indicator ends the reading, and the 5 is not taken as a length.
    struct Case {
        const char *text;
        // Used only when the text names no tag: "$a" with parent 100 finds that tag's subfield a.
        // In "100$b.3" the written tag wins over the parent 245. The tag entry stays null when
        // only the parent supplied the tag.
        DataDictTag *parent;
        const char *tag; // expected tag text, or null for no tag entry
        // Null also where the text has a subfield that the tag does not define: "100$z" keeps its
        // tag entry and loses only the subfield. Under "331.2$b" the tag is a placeholder, which
        // has no subfields to search.
        const char *sub; // expected subfield code, or null
        char ind1, ind2;
        uint16_t tag_occ, sub_occ, tag_len, sub_len;
    } cases[] = {
        {"100$a", nullptr, "100", "a", 0, 0, 0, 0, 0, 0},
        {"100$z", nullptr, "100", nullptr, 0, 0, 0, 0, 0, 0},
        {"999", nullptr, "999", nullptr, 0, 0, 0, 0, 0, 0},
        {"000", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0},
        {"000$a", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0},
        {"245.2/1", nullptr, "245", nullptr, '1', 0, 2, 0, 0, 0},
        {"245/10$a(20)", nullptr, "245", "a", '1', '0', 0, 0, 0, 20},
        {"245/1 (5)", nullptr, "245", nullptr, '1', 0, 0, 0, 0, 0},
        {"245(30)$c.2(5", nullptr, "245", "c", 0, 0, 0, 2, 30, 5},
        {"331.2$b", nullptr, "331", nullptr, 0, 0, 2, 0, 0, 0},
        {"100$b.3", t245, "100", "b", 0, 0, 0, 3, 0, 0},
        {"$a", t100, nullptr, "a", 0, 0, 0, 0, 0, 0},
        {"$c(4)", t245, nullptr, "c", 0, 0, 0, 0, 0, 4},
        {"$a", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0},
        {"", nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        FieldDesignation fdg;
        // Filling the structure with a pattern first makes a field that GEN_GetFdg leaves
        // untouched show up as a wrong value instead of a lucky zero.
        std::memset(&fdg, 0x5A, sizeof fdg);
        // The result is 0 for every one of these texts, even for those that name nothing. Callers
        // have to look at the entries to learn what was found.
        EXPECT_EQ(GEN_GetFdg(file, c.text, &fdg, c.parent), 0);
        if (c.tag) {
            ASSERT_NE(fdg.tag_entry, nullptr) << c.text;
            EXPECT_STREQ(fdg.tag_entry->tag, c.tag) << c.text;
        } else {
            EXPECT_EQ(fdg.tag_entry, nullptr) << c.text;
        }
        if (c.sub) {
            ASSERT_NE(fdg.subfield_entry, nullptr) << c.text;
            EXPECT_STREQ(fdg.subfield_entry->tag, c.sub) << c.text;
        } else {
            EXPECT_EQ(fdg.subfield_entry, nullptr) << c.text;
        }
        EXPECT_EQ(fdg.indicator1, c.ind1) << c.text;
        EXPECT_EQ(fdg.indicator2, c.ind2) << c.text;
        EXPECT_EQ(fdg.tag_occurrence, c.tag_occ) << c.text;
        EXPECT_EQ(fdg.subfield_occurrence, c.sub_occ) << c.text;
        EXPECT_EQ(fdg.tag_length, c.tag_len) << c.text;
        EXPECT_EQ(fdg.subfield_length, c.sub_len) << c.text;
    }
    // A placeholder has the defaults of a TAG= statement and stays out of the file's list.
    FieldDesignation fdg;
    GEN_GetFdg(file, "999", &fdg, nullptr);
    EXPECT_EQ(fdg.tag_entry->max_occurrences, 1);
    EXPECT_EQ(fdg.tag_entry->type, DD_TYPE_CHAR);
    EXPECT_EQ(fdg.tag_entry->subfields, nullptr);
    EXPECT_EQ(GEN_DDTag(file->tags, "999"), nullptr);
    // Without a file every tag is a placeholder.
    GEN_GetFdg(nullptr, "100$a", &fdg, nullptr);
    ASSERT_NE(fdg.tag_entry, nullptr);
    // The file's own entry for 100 would be t100. A different pointer proves that the lookup did
    // not go through any list of the file.
    EXPECT_NE(fdg.tag_entry, t100);
    EXPECT_EQ(fdg.subfield_entry, nullptr);
    EXPECT_EQ(GEN_GetFdg(file, "100", nullptr, nullptr), 0);
    EXPECT_EQ(GEN_IniFdg(nullptr), nullptr);
}

TEST(GenDD, Binding) {
    Loaded d({"POOL=P,FILE=FL,CODE=XY\nPOOL=Q,FILE=FQ,CODE=ABCDEFGHIJ\nTERM=1,TRANSL=NONE\n"
              "TERM=2\n(FL)\nFILE=1,TAG=T,INDEX=I\nFILE=2,TAG=T\nFILE=30,TYPE=LIST\n"
              "(FQ)\nFILE=1,TAG=T2\n(T)\nTAG=100,SUB=S\nTAG=SRT,VIRT=V\n(S)\nTAG=a\nTAG=n,VIRT=VS\n"
              "(V)\nVIRT=100$a\nVIRT=999\n(VS)\nVIRT=$a\n(T2)\nTAG=100\n"
              "(I)\nINDEX=1,FILE=30,TERM=2,SOURCE=100$a\nINDEX=2,FILE=77,TERM=9,SOURCE=000\n"});
    // The load succeeds although index 2 names file 77 and term 9, which do not exist. A number
    // without a match leaves a null pointer, whereas an undefined label is a fault with -146.
    ASSERT_EQ(d.rc, 0) << d.output;
    // Indexes: list file and term rule of the pool and dictionary; missing ones stay empty.
    DataDictIndex *i1 = GEN_DDIndex(d.file(1)->indexes, 1);
    DataDictIndex *i2 = GEN_DDIndex(d.file(1)->indexes, 2);
    EXPECT_EQ(i1->list_file, d.file(30));
    EXPECT_EQ(i1->term_rule, GEN_DDTerm(d.root.terms, 2));
    EXPECT_EQ(i1->source.tag_entry, d.tag(1, "100"));
    EXPECT_EQ(i1->source.subfield_entry, GEN_DDTag(d.tag(1, "100")->subfields, "a"));
    EXPECT_EQ(i2->list_file, nullptr);
    EXPECT_EQ(i2->term_rule, nullptr);
    // The designation 000 names no tag. It gives no entry at all, not even a placeholder as 999
    // does.
    EXPECT_EQ(i2->source.tag_entry, nullptr);
    EXPECT_EQ(GEN_DDTerm(d.root.terms, 1)->translation, nullptr);
    // Virtual parts of the shared tag list are bound against the first file.
    DataDictVirt *v = d.tag(1, "SRT")->virtuals;
    EXPECT_EQ(v->source.tag_entry, d.tag(1, "100"));
    EXPECT_STREQ(v->next->source.tag_entry->tag, "999"); // a placeholder
    // "$a" under a subfield list names the parent tag's subfield a.
    DataDictTag *n = GEN_DDTag(d.tag(1, "100")->subfields, "n");
    EXPECT_TRUE(n->is_subfield);
    // The designation "$a" names no tag, so only the subfield entry is set. A reader of this part
    // has to take the tag from the context.
    EXPECT_EQ(n->virtuals->source.tag_entry, nullptr);
    EXPECT_EQ(n->virtuals->source.subfield_entry, GEN_DDTag(d.tag(1, "100")->subfields, "a"));
    EXPECT_FALSE(d.tag(1, "100")->is_subfield);
    // Codes without tables give no tables; an overlong code finds none either.
    EXPECT_EQ(d.pool("P")->to_internal, nullptr);
    EXPECT_EQ(d.pool("P")->to_external, nullptr);
    EXPECT_EQ(d.pool("Q")->to_internal, nullptr);
}

class TranslationTables : public testing::Test {
protected:
    // Must be declared before table and utf, whose initialisers write into it, since members are
    // initialised in the order of their declaration.
    TempDir dir;
    // Each line maps one decimal byte value to another: 97 to 65 and 98 to 66 turn "ab" into "AB".
    std::string table = dir.write("t.trl", "97 65\n98 66\n");
    // The plus sign joins the bytes of one sequence: 195+164 is C3 A4 in UTF-8 and becomes the
    // single byte 228, E4.
    std::string utf = dir.write("t.tru", "195+164 228\n");
};

TEST_F(TranslationTables, LoadedClosedAndBoundToPoolsAndTerms) {
    Loaded d({"POOL=P,FILE=F,CODE=XY\nTRANSL=EXTTOXY,TYPE=UTF8,PATH=" + utf +
              "\nTRANSL=XYTOEXT,TYPE=ANY,PATH=" + table + "\nTRANSL=UP,PATH=" + table +
              "\nTERM=1,TRANSL=UP\n(F)\nFILE=1\n"});
    ASSERT_EQ(d.rc, 0) << d.output;
    DataDictTransl *in = GEN_DDTransl(d.root.translations, "EXTTOXY");
    DataDictTransl *out = GEN_DDTransl(d.root.translations, "XYTOEXT");
    // The link is made by name alone. CODE=XY looks for EXTTOXY as the table for incoming text and
    // for XYTOEXT as the one for outgoing text, so renaming a TRANSL= statement would cut it off
    // from its pool.
    EXPECT_EQ(d.pool()->to_internal, in);
    EXPECT_EQ(d.pool()->to_external, out);
    EXPECT_EQ(in->kind, DD_TRANSL_UTF8);
    EXPECT_EQ(in->state, 1);
    EXPECT_EQ(GEN_DDTerm(d.root.terms, 1)->translation, GEN_DDTransl(d.root.translations, "UP"));
    EXPECT_STREQ(out->path, table.c_str());

    char buf[8] = {};
    // The call names the table and passes no dictionary. Loaded tables are therefore kept outside
    // the root, and closing the root has to unload them as well.
    EXPECT_EQ(TRL_Text("ab", buf, 2, sizeof buf, "UP", TRL_PLAIN), 2);
    EXPECT_STREQ(buf, "AB");
    ASSERT_EQ(GEN_DDClose(&d.root), 0);
    EXPECT_EQ(TRL_Text("ab", buf, 2, sizeof buf, "UP", TRL_PLAIN), 0); // closed again
    EXPECT_EQ(TRU_Text("\xc3\xa4", buf, 2, sizeof buf, "EXTTOXY"), 0);
}

TEST_F(TranslationTables, AFailingTableClosesTheOnesBeforeIt) {
    Loaded d({"TRANSL=GOOD,PATH=" + table + "\nTRANSL=BAD,PATH=" + dir.path() + "/missing\n"});
    // GOOD stands before BAD, so it has been loaded by the time the second table fails. The lookup
    // below shows that it did not stay loaded after the error.
    EXPECT_EQ(d.rc, -147);
    char buf[8] = {};
    EXPECT_EQ(TRL_Text("ab", buf, 2, sizeof buf, "GOOD", TRL_PLAIN), 0);
}

// ---- The demo library's data dictionary ----

class DemoDictionary : public testing::Test {
protected:
    void SetUp() override {
        // Paths in the dictionary are relative to a working directory beside demo/etc.
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        std::string dict = std::string(KV_SOURCE_DIR) + "/demo/dict";
        // Changes the directory of the whole process and must come before the load, because the
        // file names below are relative too.
        ASSERT_EQ(chdir(dict.c_str()), 0);
        // Created here and not as a plain member because the load runs in the constructor and
        // needs the new working directory.
        d_ = new Loaded({"../dict/data.dd", "../dict/data_cat.dd", "../dict/data_circ.dd",
                         "../dict/data_acq.dd"},
                        0, true);
    }
    // GoogleTest calls this even when SetUp stopped early. Going back to the old directory keeps
    // relative paths in later tests intact.
    void TearDown() override {
        delete d_;
        ASSERT_EQ(chdir(cwd_), 0);
    }
    DataDictTag *sub(DataDictTag *tag, const char *code) { return GEN_DDTag(tag->subfields, code); }

    char cwd_[4096];
    // Null until the load has been made, so that the delete in TearDown is harmless if SetUp ended
    // before it.
    Loaded *d_ = nullptr;
};

TEST_F(DemoDictionary, LoadsWithoutMessages) {
    EXPECT_EQ(d_->rc, 0);
    EXPECT_EQ(d_->output, "");
    ASSERT_NE(d_->pool("LIB"), nullptr);
    EXPECT_EQ(d_->root.pools->next, nullptr);
    // Every file the pool lists, and every index and link, resolved.
    int files = 0;
    for (DataDictFile *f = d_->pool("LIB")->files; f; f = f->next) {
        ++files;
        for (DataDictIndex *i = f->indexes; i; i = i->next) {
            EXPECT_NE(i->list_file, nullptr) << f->number << "/" << i->number;
            EXPECT_NE(i->term_rule, nullptr) << f->number << "/" << i->number;
            EXPECT_NE(i->source.tag_entry, nullptr) << f->number << "/" << i->number;
            EXPECT_EQ(i->list_file->kind, DD_KIND_LIST);
        }
        for (DataDictLink *l = f->links; l; l = l->next) {
            ASSERT_NE(l->target_file, nullptr) << f->number << "/" << l->number;
            EXPECT_EQ(l->target_file->kind, DD_KIND_RECORD);
            ASSERT_NE(l->link_tags, nullptr);
            // The value that carries a link may be a whole tag or one of its subfields. When the
            // designation names a subfield, that entry has to be the link, otherwise the tag
            // itself.
            const FieldDesignation &value = l->link_tags->link_tag;
            EXPECT_TRUE(value.subfield_entry ? value.subfield_entry->is_link
                                             : value.tag_entry->is_link)
                << f->number;
            EXPECT_EQ(GEN_DDFile(d_->pool("LIB")->files, l->list)->kind, DD_KIND_LIST);
        }
        for (DataDictTag *t = f->tags; t; t = t->next)
            for (DataDictTag *s = t->subfields; s; s = s->next)
                EXPECT_TRUE(s->is_subfield);
    }
    // Every file the definition files name is loaded.
    EXPECT_EQ(files, fileStatements({"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd"}));
}

TEST_F(DemoDictionary, PoolsFilesAndTags) {
    DataDictPool *lib = d_->pool("LIB");
    EXPECT_EQ(lib->setup_file, 91);
    EXPECT_EQ(lib->table_file, 93);
    // Groups 1 and 2 delete records; the acquisitions desk (group 3) its own records, the
    // items and the loans (a deleted issue's routing mark); the web service user (group 4)
    // only holds and profiles.
    EXPECT_EQ(lib->acc_delete, 0x0F);
    // Numbers of the record files whose delete mask includes group 3. The comparison below works
    // both ways, so a record file given that right must be added here, and one that loses it must
    // be taken out.
    const std::set<int> acquisitions = {3, 5, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 23, 65, 66};
    for (DataDictFile *f = lib->files; f; f = f->next)
        if (f->kind == DD_KIND_RECORD) {
            // Group 4 has bit 3, 0x08, and group 3 has bit 2, 0x04.
            EXPECT_EQ((f->acc_delete & 0x08) != 0, f->number == 6 || f->number == 42) << f->number;
            EXPECT_EQ((f->acc_delete & 0x04) != 0, acquisitions.count(f->number) == 1) << f->number;
        }
    // The table names follow from the pool's code as in the tests above: EXTTO plus the code for
    // input, the code plus TOEXT for output.
    EXPECT_EQ(lib->to_internal, GEN_DDTransl(d_->root.translations, "EXTTOUTF"));
    EXPECT_EQ(lib->to_external, GEN_DDTransl(d_->root.translations, "UTFTOEXT"));

    DataDictFile *bib = GEN_DDFile(lib->files, 1);
    EXPECT_EQ(bib->data_len, 32767);
    EXPECT_EQ(bib->index_len, 4);
    DataDictTag *t245 = GEN_DDTag(bib->tags, "245");
    EXPECT_TRUE(t245->has_indicators);
    EXPECT_STREQ(t245->indic1_values, "01");
    EXPECT_EQ(t245->max_occurrences, 1);
    EXPECT_EQ(GEN_DDTag(bib->tags, "650")->max_occurrences, 100);
    EXPECT_EQ(sub(GEN_DDTag(bib->tags, "264"), "c")->length, 4);
    EXPECT_EQ(sub(GEN_DDTag(bib->tags, "856"), "u")->type, DD_TYPE_URL);
    EXPECT_TRUE(sub(GEN_DDTag(bib->tags, "773"), "w")->is_link);
    EXPECT_EQ(sub(GEN_DDTag(bib->tags, "773"), "g")->delimiter, ';');
    EXPECT_EQ(GEN_DDTag(bib->tags, "999"), nullptr);

    DataDictFile *items = GEN_DDFile(lib->files, 3);
    DataDictTag *prc = GEN_DDTag(items->tags, "PRC");
    EXPECT_EQ(prc->type, DD_TYPE_NUMBER);
    EXPECT_EQ(prc->length, 9);
    EXPECT_EQ(prc->decimals, 2);
    DataDictFile *patrons = GEN_DDFile(lib->files, 4);
    // Bits 0 to 3 are set, so only groups 1 to 4 may display patrons, where a file without this
    // parameter would have 0xFF.
    EXPECT_EQ(patrons->acc_display, 0x0F);
    EXPECT_EQ(GEN_DDTag(patrons->tags, "ADR")->max_occurrences, 3);
    // Patrons and vendors share one address subfield list.
    EXPECT_EQ(GEN_DDTag(patrons->tags, "ADR")->subfields,
              GEN_DDTag(GEN_DDFile(lib->files, 8)->tags, "ADR")->subfields);
    DataDictFile *counters = GEN_DDFile(lib->files, 90);
    EXPECT_EQ(counters->kind, DD_KIND_DATA);
    // A counter entry: a 14-byte key and up to 200 data bytes.
    EXPECT_FALSE(counters->data_fixed);
    EXPECT_EQ(counters->index_len, 14);
    EXPECT_EQ(counters->data_len, 200);
    DataDictFile *titles = GEN_DDFile(lib->files, 101);
    EXPECT_EQ(titles->kind, DD_KIND_LIST);
    EXPECT_EQ(titles->item_len, 4);
    EXPECT_EQ(titles->index_data_len, 4);
    EXPECT_FALSE(titles->index_fixed);
    for (uint16_t n = 1; n <= 10; ++n)
        EXPECT_NE(GEN_DDFile(lib->files, n), nullptr) << n;
}

TEST_F(DemoDictionary, IndexesTermsAndTranslations) {
    DataDictPool *lib = d_->pool("LIB");
    DataDictFile *bib = GEN_DDFile(lib->files, 1);
    DataDictIndex *isbn = GEN_DDIndex(bib->indexes, 9);
    EXPECT_STREQ(isbn->prefix, "I");
    EXPECT_EQ(isbn->list_file->number, 104);
    EXPECT_EQ(isbn->term_rule->number, 3);
    DataDictTag *t020 = GEN_DDTag(bib->tags, "020");
    EXPECT_EQ(isbn->source.tag_entry, t020);
    EXPECT_EQ(isbn->source.subfield_entry, sub(t020, "a"));
    // The virtual ISBN subfield takes subfield a of its own tag.
    EXPECT_EQ(sub(t020, "9")->virtuals->source.subfield_entry, sub(t020, "a"));
    EXPECT_EQ(GEN_DDIndex(bib->indexes, 11)->nonfiling_indicator, '2');

    DataDictTerm *words = GEN_DDTerm(d_->root.terms, 1);
    EXPECT_EQ(words->stop_file, 95);
    EXPECT_EQ(words->stop_list, 1);
    EXPECT_EQ(words->translation, GEN_DDTransl(d_->root.translations, "WORDS"));
    EXPECT_EQ(GEN_DDTerm(d_->root.terms, 4)->align, 'R');
    EXPECT_EQ(GEN_DDTerm(d_->root.terms, 4)->fill, '0');
    EXPECT_EQ(GEN_DDTerm(d_->root.terms, 5)->kind, DD_TERM_IDLIST);
    EXPECT_EQ(d_->root.sort_term, GEN_DDTerm(d_->root.terms, 6));

    // The tables are loaded and do what the files define.
    char out[32] = {};
    // The 8 is the number of input bytes. Folding can lengthen a text: the last byte becomes SS,
    // so 8 bytes give 9, and the output buffer must allow for that.
    int n = TRL_Text("M\xfcller \xdf", out, 8, sizeof out - 1, "FOLD", TRL_PLAIN);
    EXPECT_EQ(std::string(out, n), "MULLER SS");
    // Nine bytes go in and six come out: the letter shrinks from two bytes to one and the euro
    // sign from three to one, 0x80 in the internal code.
    n = TRU_Text("K\xc3\xa4se \xe2\x82\xac", out, 9, sizeof out, "EXTTOUTF");
    EXPECT_EQ(std::string(out, n), "K\xe4se \x80");
    n = TRL_Text("K\xe4se", out, 4, sizeof out, "UTFTOEXT", TRL_PLAIN);
    EXPECT_EQ(std::string(out, n), "K\xc3\xa4se");
    // Every Latin-1 letter and sign goes out and comes back unchanged.
    std::string latin1 = "\x80";
    // Adds the 96 codes from A0 to FF to the 0x80 already there, which makes 97 bytes in all.
    for (int c = 0xA0; c <= 0xFF; ++c)
        latin1 += static_cast<char>(c);
    char utf8[512];
    char back[256];
    int u = TRL_Text(latin1.data(), utf8, static_cast<int>(latin1.size()), sizeof utf8,
                     "UTFTOEXT", TRL_PLAIN);
    // The euro sign takes three bytes in UTF-8 and each of the 96 others two, 195 together. Any
    // code lost or left untranslated would change this sum before the way back is tried.
    EXPECT_EQ(u, 3 + 2 * 96);
    int b = TRU_Text(utf8, back, u, sizeof back, "EXTTOUTF");
    EXPECT_EQ(std::string(back, b), latin1);
}

TEST_F(DemoDictionary, LinksDuplicatesAndNumbering) {
    DataDictPool *lib = d_->pool("LIB");
    DataDictFile *bib = GEN_DDFile(lib->files, 1);
    DataDictFile *items = GEN_DDFile(lib->files, 3);
    DataDictLink *to_title = GEN_DDLink(items->links, 1);
    EXPECT_EQ(to_title->target_file, bib);
    EXPECT_EQ(to_title->list, 132);
    EXPECT_EQ(to_title->dest_record, 'C');
    EXPECT_EQ(to_title->link_tags->role, DD_LT_SORT);
    EXPECT_EQ(to_title->link_tags->key.tag_entry, GEN_DDTag(items->tags, "ENU"));
    // This link tag has no sort key, sublibrary or sequence, and the role shows that its link has
    // a list.
    EXPECT_EQ(GEN_DDLink(items->links, 2)->link_tags->role, DD_LT_LIST);
    // Link 3 leads from an item to the order that bought it, link 4 to the title by
    // sublibrary, link 5 (defined first: the access path) to the title by the item's
    // sequence, link 6 to its subscription; there is no seventh.
    ASSERT_NE(GEN_DDLink(items->links, 3), nullptr);
    EXPECT_EQ(GEN_DDLink(items->links, 3)->target_file, GEN_DDFile(lib->files, 7));
    ASSERT_NE(GEN_DDLink(items->links, 4), nullptr);
    EXPECT_EQ(GEN_DDLink(items->links, 4)->link_tags->role, DD_LT_SUBLIB);
    ASSERT_NE(GEN_DDLink(items->links, 5), nullptr);
    // Links stay in the order of their definition and are not sorted by number, so the head of the
    // list is link 5. Moving its statement in the definition file would change which link comes
    // first.
    EXPECT_EQ(items->links, GEN_DDLink(items->links, 5));
    EXPECT_EQ(GEN_DDLink(items->links, 5)->link_tags->role, DD_LT_SEQUENCE);
    EXPECT_EQ(GEN_DDLink(items->links, 5)->link_tags->seq_tag.tag_entry,
              GEN_DDTag(items->tags, "SEQ"));
    ASSERT_NE(GEN_DDLink(items->links, 6), nullptr);
    EXPECT_EQ(GEN_DDLink(items->links, 6)->target_file, GEN_DDFile(lib->files, 10));
    EXPECT_EQ(GEN_DDLink(items->links, 7), nullptr);

    DataDictFile *holdings = GEN_DDFile(lib->files, 2);
    DataDictLinkTag *hbib = GEN_DDLink(holdings->links, 1)->link_tags;
    EXPECT_EQ(hbib->role, DD_LT_SUBLIB);
    // The sublibrary key is a subfield, b of 852, so the entry to compare is subfield_entry and
    // not only the tag.
    EXPECT_EQ(hbib->key.subfield_entry,
              GEN_DDTag(GEN_DDTag(holdings->tags, "852")->subfields, "b"));
    DataDictFile *holds = GEN_DDFile(lib->files, 6);
    EXPECT_EQ(GEN_DDLink(holds->links, 1)->link_tags->role, DD_LT_SEQUENCE);
    DataDictFile *loans = GEN_DDFile(lib->files, 5);
    EXPECT_EQ(GEN_DDLink(loans->links, 2)->target_file, GEN_DDFile(lib->files, 4));

    DataDictDouble *dbl = bib->doubles;
    EXPECT_EQ(dbl->found, 'Y');
    // The duplicate check is bound to the file's own subfield entry, the same one the ISBN index
    // uses as its source.
    EXPECT_EQ(dbl->field.subfield_entry, GEN_DDTag(GEN_DDTag(bib->tags, "020")->subfields, "a"));
    EXPECT_EQ(dbl->next->found, 'C');
    EXPECT_EQ(bib->autonums->counter, 1);
    EXPECT_EQ(bib->autonums->counter_file, 90);
    EXPECT_EQ(bib->autonums->field.tag_entry, GEN_DDTag(bib->tags, "001"));
    DataDictFile *orders = GEN_DDFile(lib->files, 7);
    EXPECT_EQ(orders->autonums->field.tag_entry, GEN_DDTag(orders->tags, "NUM"));
    EXPECT_EQ(GEN_DDLink(orders->links, 3)->target_file, GEN_DDFile(lib->files, 9));
    DataDictFile *subs = GEN_DDFile(lib->files, 10);
    EXPECT_EQ(GEN_DDLink(subs->links, 2)->target_file, GEN_DDFile(lib->files, 8));
    // The sort field is virtual, and its parts are read in order: the first comes from tag 100,
    // and the second carries the letter O from NOEX=.
    DataDictVirt *sort = GEN_DDTag(bib->tags, "SRT")->virtuals;
    EXPECT_EQ(sort->source.tag_entry, GEN_DDTag(bib->tags, "100"));
    EXPECT_EQ(sort->next->absent, 'O');
}

} // namespace
