// Editing procedures: what a TAG= statement builds, and how node lists are bound to the data
// dictionary (field references, link and table files, sub-procedures, the nesting limit).
#include "server/dictionary/gen_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_parse.h"
#include "server/foundation/mem.h"

namespace {

// Scratch directory that lives as long as the object. Files made through write() are recorded so
// the destructor can delete them again.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // array and not a pointer to a string literal.
        char tmpl[] = "/tmp/kv_gen_edit_XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    ~TempDir() {
        // rmdir only removes an empty directory, so the recorded files have to go first. A file
        // put there without write() would keep the directory on disk.
        for (const auto &f : files_)
            std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string write(const std::string &name, const std::string &text) {
        std::string path = dir_ + "/" + name;
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the path is handed out. Binary mode keeps the line
        // ends exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        files_.push_back(path);
        return path;
    }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

// Turns a null pointer into printable text, so a check on an unset field fails with a readable
// message; building a std::string from null is undefined.
std::string str(const char *s) {
    return s ? std::string(s) : std::string("(none)");
}

// ---- Building nodes ----

// Reads each line of text as one TAG= statement with the node builder.
struct Built {
    // Declared first and therefore destroyed last, after the destructor body has released the
    // symbols and the arena.
    TempDir dir;
    // The nodes are built with this arena, which the destructor frees, so node pointers must not
    // be used once the Built object is gone.
    BlockArena *arena = MEM_BlkInit();
    std::vector<EditNode *> nodes;
    std::vector<int> results;

    // The checks here are EXPECT because the fatal ASSERT macros return from the function and
    // cannot be used in a constructor. Tests therefore check the number of nodes themselves before
    // indexing.
    explicit Built(const std::vector<std::string> &lines) {
        std::string text;
        for (const auto &l : lines)
            text += l + "\n";
        std::string path = dir.write("n.ad", text);
        // The matching GEN_FreeSymb is in the destructor and not at the end of this constructor,
        // so the tests look at the nodes while the symbols still exist.
        EXPECT_EQ(GEN_InitSymb(), 0);
        EXPECT_EQ(GEN_OpenFile(path.c_str()), 0);
        const char *pos = nullptr;
        // pos is the shared reading position: GEN_NextDef moves it to a statement, and
        // GEN_EditRead and GEN_NextPar go on from there.
        for (int k; (k = GEN_NextDef(&pos)) != GEN_END;) {
            EXPECT_EQ(k, GEN_KW_TAG);
            EditNode *node = nullptr;
            results.push_back(GEN_EditRead(&pos, arena, &node));
            // Stored even when the read reports an error, so nodes[i] and results[i] both belong
            // to statement i.
            nodes.push_back(node);
            // Uses up the parameters the builder left unread. After a refusal such as WIDTH=5 in
            // "TAG=100,WIDTH=5,TEXT=x" the rest of the statement may still be pending, and the
            // next GEN_NextDef should start at a new statement.
            while (GEN_NextPar(&pos) >= 0) {
            }
        }
        GEN_CloseFile(0);
    }
    ~Built() {
        GEN_FreeSymb(0);
        MEM_BlkFree(&arena);
    }
};

TEST(GenEditNode, StatementsBuildTheirFields) {
    struct Row {
        const char *statement;
        std::function<void(const EditNode &)> check;
    };
    // Each row pairs one statement with the checks for its node. The lambdas run only after all
    // statements have been read and the file is closed, so the texts in a node must outlast the
    // input.
    const std::vector<Row> rows = {
        {"TAG=245$a",
         [](const EditNode &n) {
             EXPECT_EQ(str(n.field_ref), "245$a");
             EXPECT_EQ(n.system_value, EDT_SV_NONE);
             // Defaults.
             EXPECT_EQ(n.fill, ' ');
             // This default stands for a missing TYPE=. An unknown word does not fall back to it:
             // TYPE=XYZ below gives EDT_TYPE_NONE.
             EXPECT_EQ(n.value_type, EDT_TYPE_VAR);
             // The same holds for LOG=: the unknown LOG=Z gives 0, not the default. When it is
             // given twice the later one counts, so LOG=A,LOG=OR ends as OR.
             EXPECT_EQ(n.log, EDT_LOG_OR);
             EXPECT_FALSE(n.noex);
             // start counts from zero while START= counts from one: START=5 gives 4, and START=1
             // and START=0 both give 0.
             EXPECT_EQ(n.start, 0);
         }},
        {"TAG=650.2/ 0$x.3,TEXT=a",
         [](const EditNode &n) {
             EXPECT_EQ(str(n.field_ref), "650.2/"); // a reference ends at a blank
         }},
        {"TAG=SYSDATE", [](const EditNode &n) { EXPECT_EQ(n.system_value, EDT_SV_SYSDATE); }},
        {"TAG=USERNAME",
         [](const EditNode &n) {
             EXPECT_EQ(n.system_value, EDT_SV_USER);
             // A word recognised as a system value is not kept as a field reference as well.
             EXPECT_EQ(n.field_ref, nullptr);
         }},
        {"TAG=RECNO", [](const EditNode &n) { EXPECT_EQ(n.system_value, EDT_SV_RECNO); }},
        {"TAG=RECALL", [](const EditNode &n) { EXPECT_EQ(n.system_value, EDT_SV_RECALL); }},
        {"TAG=RECLIST,LINK=3:5",
         [](const EditNode &n) { EXPECT_EQ(n.system_value, EDT_SV_RECLIST); }},
        {"TAG=TABLE,TABNO=93:4",
         [](const EditNode &n) {
             EXPECT_EQ(n.system_value, EDT_SV_TABLE);
             EXPECT_EQ(n.table_file, 93);
             EXPECT_EQ(n.table_no, 4);
         }},
        {"TAG=,TEXT=x",
         [](const EditNode &n) {
             // An empty TAG= still yields a node, with neither a reference nor a system value,
             // which can carry fixed text.
             EXPECT_EQ(n.field_ref, nullptr);
             EXPECT_EQ(n.system_value, EDT_SV_NONE);
         }},
        {"TAG=:245", [](const EditNode &n) { EXPECT_EQ(n.field_ref, nullptr); }},
        // SOURCE= takes the reference, and the statement goes on with the rest.
        {"TAG=245$a,SOURCE=100$b,TEXT=after",
         [](const EditNode &n) {
             EXPECT_EQ(str(n.field_ref), "100$b");
             EXPECT_EQ(str(n.text), "after");
         }},
        {"TAG=245,SOURCE=COUNT",
         [](const EditNode &n) {
             EXPECT_EQ(n.system_value, EDT_SV_COUNT);
             // SOURCE= may also name a system value, and the 245 already taken from TAG= is then
             // dropped.
             EXPECT_EQ(n.field_ref, nullptr);
         }},
        {"TAG=1,START=1", [](const EditNode &n) { EXPECT_EQ(n.start, 0); }},
        {"TAG=1,START=0", [](const EditNode &n) { EXPECT_EQ(n.start, 0); }},
        {"TAG=1,START=5", [](const EditNode &n) { EXPECT_EQ(n.start, 4); }},
        {"TAG=1,LINK=7",
         [](const EditNode &n) {
             // Without a colon the number is the link and the file stays 0. Binding later fills in
             // the file: LINK=7 below a file with DEFIN=12 ends with link_file 12.
             EXPECT_EQ(n.link_file, 0);
             EXPECT_EQ(n.link_no, 7);
         }},
        {"TAG=1,LINK=3:7,TABNO=5",
         [](const EditNode &n) {
             EXPECT_EQ(n.link_file, 3);
             EXPECT_EQ(n.link_no, 7);
             // 0 again means that no file was named; binding replaces it with the pool's USERTAB
             // file, 93 in the test data.
             EXPECT_EQ(n.table_file, 0);
             EXPECT_EQ(n.table_no, 5);
         }},
        {"TAG=1,TEXT=SKIP,BEFORE=SKIP,AFTER=SKIP,DELIM=SKIP,SUBDELIM=SKIP",
         [](const EditNode &n) {
             // The bare word SKIP in these five parameters stands for a line break.
             for (const char *t : {n.text, n.before, n.after, n.delim, n.subdelim})
                 EXPECT_EQ(str(t), "\n");
         }},
        {"TAG=1,TEXT='SKIP',INFO=SKIP,BEFORE=SKIPPER",
         [](const EditNode &n) {
             // Quotes switch the special meaning off, and SKIPPER shows that the whole word has to
             // match, not just its beginning.
             EXPECT_EQ(str(n.text), "SKIP");
             EXPECT_EQ(str(n.info), "SKIP"); // only the five texts know SKIP
             EXPECT_EQ(str(n.before), "SKIPPER");
         }},
        {"TAG=1,BEFORE=' : ',AFTER='it''s'",
         [](const EditNode &n) {
             // Quotes keep leading and trailing blanks, and a doubled quote inside them yields a
             // single one.
             EXPECT_EQ(str(n.before), " : ");
             EXPECT_EQ(str(n.after), "it's");
         }},
        {"TAG=1,TYPE=FXR", [](const EditNode &n) { EXPECT_EQ(n.value_type, EDT_TYPE_FXR); }},
        {"TAG=1,TYPE=FXL", [](const EditNode &n) { EXPECT_EQ(n.value_type, EDT_TYPE_FXL); }},
        {"TAG=1,TYPE=XYZ", [](const EditNode &n) { EXPECT_EQ(n.value_type, EDT_TYPE_NONE); }},
        {"TAG=1,LOG=AND", [](const EditNode &n) { EXPECT_EQ(n.log, EDT_LOG_AND); }},
        {"TAG=1,LOG=U", [](const EditNode &n) { EXPECT_EQ(n.log, EDT_LOG_AND); }},
        {"TAG=1,LOG=X", [](const EditNode &n) { EXPECT_EQ(n.log, EDT_LOG_EXCLUSIVE); }},
        {"TAG=1,LOG=A,LOG=OR", [](const EditNode &n) { EXPECT_EQ(n.log, EDT_LOG_OR); }},
        {"TAG=1,LOG=Z", [](const EditNode &n) { EXPECT_EQ(n.log, 0); }},
        {"TAG=1,FILL=#048,DFORM='G,SORT=D,CASCADE=Y,NFINDIC=2,INDDEL=#059",
         [](const EditNode &n) {
             // A # introduces a decimal character code: #048 is the digit 0 and #059 the
             // semicolon. DFORM='G shows that an opening quote without a closing one still leaves
             // the G.
             EXPECT_EQ(n.fill, '0');
             EXPECT_EQ(n.date_form, 'G');
             EXPECT_EQ(n.sort, 'D');
             EXPECT_EQ(n.cascade, 'Y');
             // Stored as the character '2', not as the number 2.
             EXPECT_EQ(n.nf_indicator, '2');
             EXPECT_EQ(n.ind_delim, ';');
         }},
        {"TAG=1,SIGN=EXCH", [](const EditNode &n) { EXPECT_EQ(n.sign, 'X'); }},
        {"TAG=1,SIGN=CD", [](const EditNode &n) { EXPECT_EQ(n.sign, 'C'); }},
        {"TAG=1,SIGN=MAYBE", [](const EditNode &n) { EXPECT_EQ(n.sign, 0); }},
        {"TAG=1,SUPPRESS=NSO:DIA",
         [](const EditNode &n) { EXPECT_EQ(n.suppress, EDT_SUPPRESS_NSO | EDT_SUPPRESS_DIA); }},
        {"TAG=1,NOEX=YES,EXIST=YES,INDTEXT=YES,INDPOS=B,SUBSORT=N",
         [](const EditNode &n) {
             EXPECT_TRUE(n.noex);
             EXPECT_TRUE(n.exist);
             EXPECT_TRUE(n.ind_text);
             EXPECT_EQ(n.ind_pos, 'B');
             // The field has the opposite sense of the parameter: SUBSORT=N sets it, SUBSORT=Y
             // leaves it false.
             EXPECT_TRUE(n.no_subsort);
         }},
        {"TAG=1,NOEX=NO,EXIST=Y,INDPOS=X,SUBSORT=Y",
         [](const EditNode &n) {
             EXPECT_FALSE(n.noex);
             // These switches want the full word YES; a plain Y does not turn EXIST on.
             EXPECT_FALSE(n.exist);
             EXPECT_EQ(n.ind_pos, 0);
             EXPECT_FALSE(n.no_subsort);
         }},
        {"TAG=1,CMPFLD=RIGHT,CMPIND=NE",
         [](const EditNode &n) {
             EXPECT_EQ(n.cmp_field, EDT_CMP_RIGHT);
             EXPECT_EQ(n.cmp_ind, EDT_CMP_NE);
         }},
        {"TAG=1,CMPFLD=LEFT,CMPIND=LEFT",
         [](const EditNode &n) {
             EXPECT_EQ(n.cmp_field, EDT_CMP_LEFT);
             // LEFT is known to CMPFLD but not to CMPIND, where it gives EDT_CMP_NONE.
             EXPECT_EQ(n.cmp_ind, EDT_CMP_NONE);
         }},
        {"TAG=1,COMPARE=abc,SUBLIB=ZB", [](const EditNode &n) { EXPECT_EQ(str(n.compare), "ZB"); }},
        {"TAG=1,POOL=LIB,FILTER=SUBLIBREC",
         [](const EditNode &n) {
             EXPECT_EQ(str(n.filter), "SUBLIBREC");
             // Set by POOL=LIB together with the filter; the next row has the same filter without
             // POOL= and leaves it false.
             EXPECT_TRUE(n.pool_variant);
         }},
        {"TAG=1,FILTER=SUBLIBREC", [](const EditNode &n) { EXPECT_FALSE(n.pool_variant); }},
        {"TAG=1,INDIC=' 1',LENG=12,CMPLEN=3,LIMIT=50",
         [](const EditNode &n) {
             EXPECT_STREQ(n.indicators, " 1");
             EXPECT_EQ(n.length, 12);
             EXPECT_EQ(n.cmp_length, 3);
             EXPECT_EQ(n.limit, 50);
         }},
        {"TAG=1,NAME=TITLE,INFO='ACC_LINK,AUT',CHARS=0123,XTAG=t,PROC=homelib",
         [](const EditNode &n) {
             EXPECT_EQ(str(n.name_text), "TITLE");
             // Inside quotes a comma belongs to the value and does not end the parameter.
             EXPECT_EQ(str(n.info), "ACC_LINK,AUT");
             EXPECT_EQ(str(n.chars), "0123");
             EXPECT_EQ(str(n.xtag), "t");
             EXPECT_EQ(str(n.proc), "homelib");
         }},
    };
    std::vector<std::string> lines;
    for (const auto &r : rows)
        lines.push_back(r.statement);
    Built b(lines);
    // Fatal, because the loop below indexes nodes and results by row number.
    ASSERT_EQ(b.nodes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].statement);
        EXPECT_EQ(b.results[i], 0);
        ASSERT_NE(b.nodes[i], nullptr);
        rows[i].check(*b.nodes[i]);
    }
}

TEST(GenEditNode, ForeignParameterIsRefused) {
    Built b({"TAG=100,WIDTH=5,TEXT=x", "TAG=100,TEXT=y"});
    ASSERT_EQ(b.nodes.size(), 2u);
    EXPECT_EQ(b.results[0], AD_BAD_PARAMETER);
    // Keeping the pointer on failure lets a caller choose between dropping the node and using it
    // as far as it was read.
    EXPECT_NE(b.nodes[0], nullptr); // the node exists; the caller decides what to do with it
    // The refusal stays with its own statement; the following one is read normally.
    EXPECT_EQ(b.results[1], 0);
    EXPECT_EQ(str(b.nodes[1]->text), "y");
}

// The value ends at a comma or a blank, whichever row applies, and otherwise after 19 characters:
// the 25 digits of the third row are cut to the first 19.
TEST(GenEditNode, InlineSourceTakesAtMostNineteenCharacters) {
    BlockArena *arena = MEM_BlkInit();
    struct Row {
        const char *value;
        const char *ref;
        EditSystemValue system;
    } rows[] = {
        {"245$a,WIDTH=5", "245$a", EDT_SV_NONE},
        {"SYSDATE,HEAD=X", nullptr, EDT_SV_SYSDATE},
        {"1234567890123456789012345", "1234567890123456789", EDT_SV_NONE},
        {"100$a 245$a", "100$a", EDT_SV_NONE},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.value);
        EditNode *node = GEN_EditInline(r.value, arena);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->next, nullptr);
        EXPECT_EQ(str(node->field_ref), str(r.ref));
        EXPECT_EQ(node->system_value, r.system);
    }
    MEM_BlkFree(&arena);
}

// ---- Binding ----

const char *const kData = R"(POOL=P,FILE=PFILES,USERTAB=93
(PFILES)
FILE=1,TAG=T1,LINK=L1
FILE=2,TAG=T2
FILE=3,TAG=T3,LINK=L3
FILE=12,TAG=T12
FILE=93,TYPE=DATA,INDEXLEN=16
(T1)
TAG=100,TYPE=MAIN,SUB=S100
TAG=245,TYPE=MAIN,SUB=S100
TAG=ID
TAG=LNK,TYPE=LINK
(S100)
TAG=a
TAG=b
(L1)
LINK=5,FILE=2,LINKTAG=LT1
(LT1)
LINKTAG=LNK
(T2)
TAG=TIT
(T3)
TAG=REF,TYPE=LINK
(L3)
LINK=5,FILE=1,LINKTAG=LT3
(LT3)
LINKTAG=REF
(T12)
TAG=XYZ
)";

// Opens kData as data dictionary and binds the given application dictionary text to it. The lookup
// helpers search the first pool only and do not check for a missing file, so tests must ask for
// names that exist in the dictionaries.
struct Dictionaries {
    TempDir dir;
    DataDictionary dd{};
    ApplDictionary ad{};
    int rc = 0;
    std::string output;

    explicit Dictionaries(const std::string &appl) {
        std::string dpath = dir.write("d.dd", kData);
        // The list of paths ends with a null pointer.
        const char *dfiles[] = {dpath.c_str(), nullptr};
        EXPECT_EQ(GEN_DDOpen(dfiles, &dd), 0);
        std::string apath = dir.write("a.ad", appl);
        const char *afiles[] = {apath.c_str(), nullptr};
        GEN_TestMode(1);
        // Messages printed while loading go into output, which the tests show when rc is not 0.
        // GoogleTest allows one stdout capture at a time, so it has to be ended right after the
        // call.
        testing::internal::CaptureStdout();
        // Kept and not checked here, so that each test decides what result it expects.
        rc = GEN_ADOpen(afiles, &dd, &ad);
        output = testing::internal::GetCapturedStdout();
        GEN_TestMode(0);
    }
    ~Dictionaries() {
        // Bound nodes point to tag entries of the data dictionary, so the application dictionary
        // is closed while those still exist.
        GEN_ADClose(&ad);
        GEN_DDClose(&dd);
    }
    DataDictFile *dd_file(uint16_t n) { return GEN_DDFile(dd.pools->files, n); }
    DataDictTag *tag(uint16_t file, const char *name) {
        return GEN_DDTag(dd_file(file)->tags, name);
    }
    ApplDictFile *file(const char *name) { return GEN_ADFile(ad.pools->files, name); }
    EditNode *update(const char *name) { return file(name)->update; }
};

// Counts from zero, so nth(list, 0) is the list head. A list that is too short gives null.
EditNode *nth(EditNode *list, int n) {
    while (list && n-- > 0)
        list = list->next;
    return list;
}

TEST(GenEditBind, LinkAndTableFilesAndFieldsFollowTheBoundFile) {
    Dictionaries d(R"(POOL=P,DEFIN=P,FILE=F
(F)
FILE=ONE,DEFIN=1,UPDATE=U1
FILE=TWELVE,DEFIN=12,UPDATE=U12
(U12)
TAG=XYZ,LINK=7,TABNO=5
TAG=XYZ,LINK=3:7,TABNO=4:5
(U1)
TAG=245$b
TAG=100,SUB=SUBF
TAG=LNK,LINK=5,SUB=VIALINK
TAG=RECLIST,LINK=3:5,SUB=BACKLINK
TAG=NOPE
(SUBF)
TAG=$a
(VIALINK)
TAG=TIT
(BACKLINK)
TAG=REF
)");
    ASSERT_EQ(d.rc, 0) << d.output;
    EditNode *u12 = d.update("TWELVE");
    EXPECT_EQ(u12->link_file, 12);
    EXPECT_EQ(u12->table_file, 93); // the pool's parameter-table file
    EXPECT_EQ(u12->next->link_file, 3);
    EXPECT_EQ(u12->next->table_file, 4);
    // Compares addresses: the node refers to the dictionary's own entry, not to a copy with the
    // same name.
    EXPECT_EQ(u12->field.tag_entry, d.tag(12, "XYZ"));

    EditNode *u1 = d.update("ONE");
    DataDictTag *t245 = d.tag(1, "245");
    EXPECT_EQ(u1->field.tag_entry, t245);
    EXPECT_EQ(u1->field.subfield_entry, GEN_DDTag(t245->subfields, "b"));
    // A "$a" reference of a sub-procedure takes the subfield under the calling field.
    DataDictTag *t100 = d.tag(1, "100");
    EditNode *subf = nth(u1, 1)->sub;
    // The reference names only a subfield, so the node gets no tag entry of its own; the parent
    // 100 is used just for the search.
    EXPECT_EQ(subf->field.tag_entry, nullptr);
    EXPECT_EQ(subf->field.subfield_entry, GEN_DDTag(t100->subfields, "a"));
    // A link field's sub-procedure runs on the link's target file (file 2).
    EXPECT_EQ(nth(u1, 2)->link_file, 1);
    EXPECT_EQ(nth(u1, 2)->sub->field.tag_entry, d.tag(2, "TIT"));
    // A node without field that names a link runs on the records of the link's own file.
    EXPECT_EQ(nth(u1, 3)->sub->field.tag_entry, d.tag(3, "REF"));
    // A tag that the file does not define gets a stand-in entry of that name.
    ASSERT_NE(nth(u1, 4)->field.tag_entry, nullptr);
    EXPECT_STREQ(nth(u1, 4)->field.tag_entry->tag, "NOP");
    EXPECT_EQ(GEN_DDTag(d.dd_file(1)->tags, "NOP"), nullptr);
}

// Sixty labels, each holding one node whose SUB= names the next label.
std::string nested_chain(int levels) {
    std::string text = "POOL=P,DEFIN=P,FILE=F\n(F)\nFILE=ONE,DEFIN=1,UPDATE=L1\n";
    for (int i = 1; i <= levels; ++i) {
        text += "(L" + std::to_string(i) + ")\nTAG=ID";
        // The last label gets no SUB=, which ends the chain. For two levels the text is L1 with
        // "TAG=ID,SUB=L2" and L2 with "TAG=ID".
        if (i < levels) text += ",SUB=L" + std::to_string(i + 1);
        text += "\n";
    }
    return text;
}

TEST(GenEditBind, StopsAtTheNestingLimit) {
    Dictionaries d(nested_chain(60));
    // Going past the limit is no load error; the deeper nodes are just left unbound.
    ASSERT_EQ(d.rc, 0) << d.output;
    DataDictTag *id = d.tag(1, "ID");
    EditNode *node = d.update("ONE");
    // With a limit of 50, levels 1 to 51 carry the ID entry and levels 52 to 60 have none,
    // although all sixty nodes exist and stay linked through sub.
    for (int level = 1; level <= 60; ++level, node = node->sub) {
        SCOPED_TRACE(level);
        ASSERT_NE(node, nullptr);
        // The counter starts at 0 and is raised per level while it is not above 50.
        EXPECT_EQ(node->field.tag_entry, level <= EDT_BIND_DEPTH + 1 ? id : nullptr);
    }
}

TEST(GenEditBind, ProceduresThatReferToThemselvesLoad) {
    // Every node refers back to the list; walked plainly this would take 3^51 steps.
    Dictionaries d(R"(POOL=P,DEFIN=P,FILE=F
(F)
FILE=ONE,DEFIN=1,UPDATE=SELF
(SELF)
TAG=ID,SUB=SELF
TAG=100,SUB=SELF
TAG=245$a,FORM=SELF
TAG=$b
)");
    ASSERT_EQ(d.rc, 0) << d.output;
    EditNode *self = d.update("ONE");
    // A label stands for one shared list, so SUB=SELF leads back to the same head node and not to
    // a fresh copy. Code that follows sub needs its own stop.
    EXPECT_EQ(self->sub, self);
    // FORM= fills the same sub pointer as SUB= does.
    EXPECT_EQ(nth(self, 2)->sub, self);
    EXPECT_EQ(self->field.tag_entry, d.tag(1, "ID"));
    // In kData the field ID has no subfields, so "$b" finds nothing when the list is reached
    // through the first node; 100 has a and b from S100.
    EXPECT_EQ(nth(self, 1)->field.tag_entry, d.tag(1, "100"));
    // "$b" found its parent through the second node (the list bound below 100).
    EXPECT_EQ(nth(self, 3)->field.subfield_entry, GEN_DDTag(d.tag(1, "100")->subfields, "b"));
}

} // namespace
