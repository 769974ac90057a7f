// Reading scripts into the slots: sharing by name, procedures called before and after, errors
// with their kinds, texts and message numbers, freeing, and writing a script back.
#include <cstring>

#include "server/dictionary/gen_ad.h"
#include "server/script/record/scr_tree.h"
#include "server/script/record/tests/script_fixture.h"

namespace {

using scrtest::ScriptTest;

// Checks how scripts get into numbered slots, how they are found again, freed and written back as
// source. A request carries file, name and handle into the store and brings back the handle, or an
// error kind and text; the tests then look at the stored tree, run it or write it to a file. The
// slots are shared by the whole process and a loaded name is served without reading its file, so a
// test that wants a fresh reading has to free the slot first. The fixture empties all slots after
// each test.
class StoreTest : public ScriptTest {
protected:
    // Follows the script's list of procedures, called ones included. A handle without a script
    // counts as 0.
    int procCount(int handle) {
        int n = 0;
        Script *s = SCR_GetScript(handle);
        for (ScriptProc *p = s ? s->procs : nullptr; p; p = p->next)
            ++n;
        return n;
    }
    // SCR_ReadScript's message number and printed line.
    int readPrinted(std::string *printed) {
        // Reads the request left by the last read() once more, so read() must come first. The
        // printed line is captured, because the error goes to standard output as well as into the
        // request.
        testing::internal::CaptureStdout();
        int rc = SCR_ReadScript(&req_);
        *printed = testing::internal::GetCapturedStdout();
        return rc;
    }
};

// Names match without regard to case, and the name alone decides.
TEST_F(StoreTest, EntriesOfOneNameShareASlot) {
    ASSERT_EQ(read("PROC COMPL\nPUT \"a\"\nEND PROC\n", "COMPL"), 0) << error_;
    const int handle = req_.handle;
    EXPECT_GE(handle, 1);
    // The second reading neither opens nor reads a file.
    ScriptFileRequest second{};
    // This path can't be opened, so the reading succeeds only if the slot is found before the file
    // is touched.
    second.file = "/nonexistent/other.scr";
    second.name = "compl";
    ASSERT_EQ(SCR_Read(&second), 0);
    EXPECT_EQ(second.handle, handle);
}

// Follows two pools whose entries both name T: the first lookup reads the script, the second
// shares its slot, and closing one pool leaves the other with a handle that is no longer good.
TEST_F(StoreTest, HandlesByDictionaryEntry) {
    std::string path =
        write("pool.scr", "PROC T\nPUT \"t\"\nEND PROC\nPROC U\nPUT \"u\"\nEND PROC\n");
    char t[] = "T", u[] = "U", missing[] = "NONE";
    // The entries take changeable char pointers, hence the arrays above and path.data(); these and
    // path must outlive the lookups.
    ApplDictScript none{nullptr, missing, path.data(), 0};
    ApplDictScript first{&none, t, path.data(), 0}, second{nullptr, t, path.data(), 0};
    ApplDictScript other{nullptr, u, path.data(), 0};
    ApplDictPool a{}, b{};
    a.scripts = &first;
    b.scripts = &second;
    // Linked here because other is declared after second.
    second.next = &other;
    EXPECT_EQ(SCR_GetHandle("T"), SCR_E_NOSCRIPT); // no current pool
    COMM.current_pool = &a;
    EXPECT_EQ(SCR_GetHandle(nullptr), SCR_E_NOSCRIPT);
    EXPECT_EQ(SCR_GetHandle("X"), SCR_E_NOSCRIPT);
    // The failed reading prints its error line, which is captured to keep it out of the test's own
    // output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(SCR_GetHandle("NONE"), SCR_E_NOSCRIPT); // declared, but not in the file
    testing::internal::GetCapturedStdout();
    const int h = SCR_GetHandle("T");
    ASSERT_GE(h, 1);
    // The entry keeps the handle it was given, which is what SCR_Close resets to 0 further down.
    EXPECT_EQ(first.handle, h);
    // Two pools' entries of one name share the slot.
    COMM.current_pool = &b;
    EXPECT_EQ(SCR_GetHandle("T"), h);
    const int hu = SCR_GetHandle("U");
    ASSERT_GE(hu, 1);
    // Closing pool a frees the slot; pool b's entry, left pointing at it, reads the script again.
    COMM.current_pool = &a;
    // Empties the slot at once, although the entry of pool b still holds the same number; the slot
    // doesn't wait for its last user.
    SCR_Close();
    EXPECT_EQ(first.handle, 0);
    EXPECT_EQ(SCR_GetScript(h), nullptr);
    COMM.current_pool = &b;
    // A check that the slot is merely in use would pass here and return U. The lookup has to
    // compare the name in the slot with the name asked for.
    second.handle = hu; // a stale handle whose slot now holds another script
    const int again = SCR_GetHandle("T");
    ASSERT_GE(again, 1);
    EXPECT_NE(again, hu);
    // Running it shows that the new handle really leads to T, as U would put out "u".
    ASSERT_EQ(run(again), 0);
    EXPECT_EQ(out(), "t");
    // The pools are locals of this test, and the fixture frees the slots before it restores COMM,
    // so the pointer is cleared while they still exist.
    COMM.current_pool = nullptr;
}

// B stands before its caller and C after it. The output is "b", then "c" with the "b" that C calls
// for, then "b" again through the lower-case name.
TEST_F(StoreTest, CalledProceduresAreReadWhereverTheyStand) {
    EXPECT_EQ(runText("PROC B\nPUT \"b\"\nEND PROC\n"
                      "PROC T\nPUT DO(B) + DO(C) + DO(b)\nEND PROC\n"
                      "PROC C\nPUT \"c\" + DO(B)\nEND PROC\n"),
              "bcbb");
    // T, B and C make three: B is stored once although it is called three times. The count has to
    // come before the next read(), which frees this slot.
    EXPECT_EQ(procCount(req_.handle), 3);
    // A self-call is read once and resolved to the procedure itself.
    ASSERT_EQ(read("PROC T\nIF &P = \"\" THEN\nPUT DO(t(\"x\"))\nEND IF\nPUT \"!\"\nEND PROC\n",
                   "T", "self.scr"),
              0)
        << error_;
    EXPECT_EQ(procCount(req_.handle), 1);
    Script *s = SCR_GetScript(req_.handle);
    // The path leads from T to its IF, to the PUT inside it and to the call. The call points back
    // to T itself, so code that follows calls through the tree can come round to where it began.
    EXPECT_EQ(s->procs->body->body->term->kind, TM_RESOLVED);
    EXPECT_EQ(s->procs->body->body->term->proc, s->procs);
}

TEST_F(StoreTest, CommentsAndBlankLinesArePassedWhileLocating) {
    // Two near misses stand ahead of the real start: PROC T inside a comment, and PROC TX, whose
    // name only begins with T. Taking TX would give empty output.
    const std::string text = "* notes\n\n// PROC T\n   PROC TX\nEND PROC\n"
                             "PROC T // here\nPUT \"t\"\nEND PROC\n";
    EXPECT_EQ(runText(text), "t");
}

// Kind 4, a script that isn't in the file, goes with message -184, and kind 2, a script that can't
// be parsed, with -185. A missing called procedure counts as kind 2.
TEST_F(StoreTest, FailuresHaveKindsTextsAndMessageNumbers) {
    struct Case {
        const char *script;
        const char *name;
        int kind;
        int message;
        const char *error;
    };
    const Case cases[] = {
        {"PROC T\nPUT DO(NOPE)\nEND PROC\n", "T", 2, -185, "Missing procedure NOPE"},
        {"PROC T\nPUT \"x\"\nEND PROC\n", "U", 4, -184, "Cannot find script U"},
        {"PROC T\n\n* comment\nINT A\nA = 1\n\n  PUT \"x\" + + \"y\"\nEND PROC\n", "T", 2, -185,
         "Syntax-Error in script T, line 7 : + \"y\""},
        {"PROC T\nIF 1 = 1 THEN\nPUT \"x\"\nENDIF\nEND PROC\n", "T", 2, -185,
         "Syntax-Error in script T, line 4 : ENDIF"},
        {"PROC T\nNOT X\nEND PROC\n", "T", 2, -185, "Syntax-Error in script T, line 2 : NOT X"},
        {"PROC T\nPUT \"x\"\n", "T", 2, -185, "Syntax-Error in script T, line 2"},
        {"PROC T\nPUT UPPER()\nEND PROC\n", "T", 2, -185, "Syntax-Error in script T, line 2 : )"},
        {"PROC T\nPUT CONCAT(\"a\", \"b\", \"c\")\nEND PROC\n", "T", 2, -185,
         "Syntax-Error in script T, line 2 : , \"c\")"},
        {"PROC T\nPUT ADD(NL, 1)\nEND PROC\n", "T", 2, -185,
         "Syntax-Error in script T, line 2 : NL, 1)"},
        // a field reference needs a tag, a subfield reference a code
        {"PROC T\n: = \"x\"\nEND PROC\n", "T", 2, -185,
         "Syntax-Error in script T, line 2 : : = \"x\""},
        {"PROC T\n:100$ = \"x\"\nEND PROC\n", "T", 2, -185,
         "Syntax-Error in script T, line 2 : $ = \"x\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(read(c.script, c.name), -1) << c.script;
        EXPECT_EQ(req_.error_kind, c.kind) << c.script;
        EXPECT_EQ(error_, c.error) << c.script;
        std::string printed;
        // The same faulty file is read a second time and must fail in the same way, now with a
        // message number and a printed line.
        EXPECT_EQ(readPrinted(&printed), c.message) << c.script;
        EXPECT_EQ(printed, "\nScript-Error [" + std::to_string(c.kind) + "]: " + c.error + "\n");
    }
    // Uses a request of its own, because the fixture's read() would create the file.
    ScriptFileRequest r{};
    r.file = "/nonexistent/t.scr";
    r.name = "T";
    EXPECT_EQ(SCR_Read(&r), -1);
    EXPECT_EQ(r.error_kind, SCR_K_FILE);
    EXPECT_STREQ(r.error, "Cannot open file /nonexistent/t.scr");
    // The file still can't be opened, but the missing name is reported: arguments are checked
    // before the file.
    r.name = nullptr;
    EXPECT_EQ(SCR_Read(&r), -1);
    EXPECT_EQ(r.error_kind, SCR_K_ARGUMENT);
    EXPECT_STREQ(r.error, "Parameter-Error");
}

// The fixture frees a slot only if the request holds a handle above 0. Had the failed reading kept
// the name T without giving a handle, the old entry would be served here instead of the corrected
// text.
TEST_F(StoreTest, AFailedReadingIsReadAgainOnce) {
    ASSERT_EQ(read("PROC T\nPUT X\nEND PROC\n"), -1);
    EXPECT_EQ(runText("PROC T\nPUT \"fixed\"\nEND PROC\n"), "fixed");
}

TEST_F(StoreTest, LongErrorLinesAreCutToTheErrorText) {
    // 110 Latin-1 letters become 220 bytes of UTF-8, more than the error text holds.
    ASSERT_EQ(read("PROC T\n" + std::string(110, '\xE9') + "\nEND PROC\n"), -1);
    const std::string head = "Syntax-Error in script T, line 2 : ";
    EXPECT_LE(error_.size(), size_t(SCR_ERROR_LEN));
    // Each letter takes two bytes, so a cut between letters can leave at most one byte of the
    // limit unused.
    EXPECT_GT(error_.size(), size_t(SCR_ERROR_LEN) - 2);
    // The checks below subtract the length of this beginning and make sense only if it is there,
    // hence ASSERT.
    ASSERT_EQ(error_.compare(0, head.size(), head), 0) << error_;
    // Cut between characters, never inside one.
    EXPECT_EQ((error_.size() - head.size()) % 2, 0u);
    EXPECT_EQ(error_.substr(error_.size() - 2), "\xC3\xA9");
}

// One file holds 201 procedures, and each is read under its own name into its own slot. The last
// one has to fail until a slot is given back.
TEST_F(StoreTest, TwoHundredSlotsThenReuseAfterFree) {
    std::string text;
    for (int i = 1; i <= 201; ++i)
        text += "PROC P" + std::to_string(i) + "\nPUT \"" + std::to_string(i) + "\"\nEND PROC\n";
    std::string path = write("many.scr", text);
    // Indexed by the number in the procedure's name, so element 0 stays unused.
    int handles[202] = {};
    for (int i = 1; i <= 200; ++i) {
        std::string name = "P" + std::to_string(i);
        // The request points into name and dies with it at the end of the pass; only the handle is
        // kept.
        ScriptFileRequest r{path.c_str(), name.c_str(), 0, 0, nullptr};
        ASSERT_EQ(SCR_Read(&r), 0) << name << ": " << (r.error ? r.error : "");
        handles[i] = r.handle;
    }
    ScriptFileRequest r{path.c_str(), "P201", 0, 0, nullptr};
    EXPECT_EQ(SCR_Read(&r), -1);
    EXPECT_EQ(r.error_kind, SCR_K_RESOURCES);
    EXPECT_STREQ(r.error, "Too many open scripts");
    testing::internal::CaptureStdout();
    // The same request fails again, this time through the call that prints the error and returns a
    // number.
    EXPECT_EQ(SCR_ReadScript(&r), SCR_E_RESOURCES);
    testing::internal::GetCapturedStdout();
    ScriptFileRequest f{};
    // Slot by slot everything else is taken, so the next reading can only get this one.
    f.handle = handles[57];
    ASSERT_EQ(SCR_Free(&f), 0);
    EXPECT_EQ(SCR_GetScript(handles[57]), nullptr);
    // A request that has failed can be used again as it is; it now gets the slot that P57 had.
    ASSERT_EQ(SCR_Read(&r), 0);
    EXPECT_EQ(r.handle, handles[57]);
    ASSERT_EQ(run(r.handle), 0);
    // "57" would mean that the old script was still in the slot.
    EXPECT_EQ(out(), "201");
}

TEST_F(StoreTest, FreeingChecksTheHandle) {
    // Valid handles run from 1 to 200, so these are the values just outside and a negative one.
    for (int handle : {0, 201, -1}) {
        ScriptFileRequest f{};
        f.handle = handle;
        EXPECT_EQ(SCR_Free(&f), -1);
        EXPECT_EQ(f.error_kind, SCR_K_ARGUMENT);
        EXPECT_STREQ(f.error, "Invalid Script-Handle");
    }
    ScriptFileRequest f{};
    // A valid slot with nothing in it is freed without an error. The fixture relies on this when
    // it frees every slot number after a test, used or not.
    f.handle = 200;
    EXPECT_EQ(SCR_Free(&f), 0);
    EXPECT_EQ(f.error_kind, 0);
}

TEST_F(StoreTest, TestModeEchoesTokensAndNeverWaitsOutsideAConsole) {
    // Keys waiting on standard input stay unread.
    std::string keys = write("keys.txt", "kk");
    // Standard input is swapped for a file and put back before the first ASSERT on the reading, as
    // a failing ASSERT leaves the test at once.
    FILE *saved = stdin;
    stdin = std::fopen(keys.c_str(), "r");
    ASSERT_NE(stdin, nullptr);
    SCR_TestMode(2);
    testing::internal::CaptureStdout();
    int rc = read("PROC T\nPUT \"x\"\nEND PROC\n");
    std::string echo = testing::internal::GetCapturedStdout();
    // The mode applies to the store and not to one request, so it is switched off before anything
    // else is read.
    SCR_TestMode(0);
    const int key = std::fgetc(stdin);
    std::fclose(stdin);
    stdin = saved;
    ASSERT_EQ(rc, 0) << error_;
    // Each token is echoed as a number and its text on a new line. END PROC is a single token,
    // which makes five in all.
    EXPECT_EQ(echo, "\n001 : PROC\n918 : T\n081 : PUT\n913 : \"x\"\n002 : END PROC");
    EXPECT_EQ(key, 'k');
    // A console waits for one key after each of the five tokens.
    keys = write("keys.txt", "abcdefg");
    stdin = std::fopen(keys.c_str(), "r");
    ASSERT_NE(stdin, nullptr);
    SCR_Interactive(1);
    SCR_TestMode(2);
    testing::internal::CaptureStdout();
    rc = read("PROC U\nPUT \"x\"\nEND PROC\n", "U", "u.scr");
    testing::internal::GetCapturedStdout();
    // Both switches go back to 0 before the checks, or a failure would leave later tests waiting
    // for keys.
    SCR_TestMode(0);
    SCR_Interactive(0);
    const int next = std::fgetc(stdin);
    std::fclose(stdin);
    stdin = saved;
    ASSERT_EQ(rc, 0) << error_;
    EXPECT_EQ(next, 'f');
}

// ---- Writing back ----

class WriteTest : public ScriptTest {
protected:
    // Writes the script of the handle into the test's folder and returns the file's text. A
    // request for writing needs no name. The check is an EXPECT, since ASSERT can't be used in a
    // function that returns a value.
    std::string written(int handle, const std::string &file) {
        std::string path = dir_ + "/" + file;
        ScriptFileRequest w{path.c_str(), nullptr, handle, 0, nullptr};
        EXPECT_EQ(SCR_Write(&w), 0) << (w.error ? w.error : "");
        return slurp(path);
    }
};

TEST_F(WriteTest, WritesTheStoredScriptAsSource) {
    // The source is in lower case with several statements to a line, so the layout of the output
    // can't be copied from it and must come from the stored tree.
    ASSERT_EQ(read("proc T\n"
                   "g_string G\n"
                   "int I = 2\n"
                   "strset L = {\"a\", hex\"0d0a\"}\n"
                   "if :245$a = \"x\" and I > 1 then put \"say \"\"hi\"\"\" + nl "
                   "else :500/\"?\".2$b.1 = do(Q(&p, 5)) end if\n"
                   "choose :SYSID case = \"1\" or = \"2\" message :100 150 + \"t\" "
                   "case else loop I = sub(I, 1) until I <= 0 end choose\n"
                   "while I # 3 I = add(I, 1) end while\n"
                   "end proc\n"
                   "proc Q\nput &p2\nend proc\n"),
              0)
        << error_;
    EXPECT_EQ(written(req_.handle, "out.scr"), "PROC T\n"
                                               "  G_STRING G\n"
                                               "  INT I\n"
                                               "  STRSET L\n"
                                               "  I = 2\n"
                                               "  L = { \"a\", \n"
                                               "        HEX\"0D0A\" }\n"
                                               "  IF :245$a = \"x\" AND I > 1 THEN\n"
                                               "    PUT \"say \"\"hi\"\"\" + NL\n"
                                               "  ELSE\n"
                                               "    :500/\"?\".2$b.1 = DO(Q(&P1, 5))\n"
                                               "  END IF\n"
                                               "  CHOOSE :SYSID\n"
                                               "    CASE = \"1\" OR  = \"2\"\n"
                                               "      MESSAGE :100 150 + \"t\"\n"
                                               "    CASE ELSE\n"
                                               "      LOOP\n"
                                               "        I = SUB(I, 1)\n"
                                               "      UNTIL I <= 0\n"
                                               "  END CHOOSE\n"
                                               "  WHILE I # 3\n"
                                               "    I = ADD(I, 1)\n"
                                               "  END WHILE\n"
                                               "END PROC\n"
                                               "PROC Q\n"
                                               "  PUT &P2\n"
                                               "END PROC\n");
    ScriptFileRequest w{"/nonexistent/x.scr", nullptr, req_.handle, 0, nullptr};
    EXPECT_EQ(SCR_Write(&w), -1);
    EXPECT_STREQ(w.error, "Cannot open file /nonexistent/x.scr");
    // A file that does not take the lines is no success.
    w.file = "/dev/full";
    // On Linux this device opens like any file but refuses every write for lack of space. A writer
    // that checked only the opening would report success; with buffered output the error may not
    // show before the flush or close.
    EXPECT_EQ(SCR_Write(&w), -1);
    EXPECT_STREQ(w.error, "Cannot write file /dev/full");
    // The file is still the full device, but the handle is what gets reported.
    w.handle = 0;
    EXPECT_EQ(SCR_Write(&w), -1);
    EXPECT_STREQ(w.error, "Invalid Script-Handle");
}

TEST_F(WriteTest, WrittenLinesAreCutAt123Characters) {
    // The literals are spread over five source lines of at most 66 characters, so reading doesn't
    // split them. Written back they form one line: 68 characters for the first part and 45 for
    // each of the other four, 248 in all, of which the first SCR_LINE_LEN remain.
    std::string script = "PROC T\nPUT \"" + std::string(60, 'a') + "\"";
    for (int i = 0; i < 4; ++i)
        script += "\n+ \"" + std::string(40, char('b' + i)) + "\"";
    ASSERT_EQ(read(script + "\nEND PROC\n"), 0) << error_;
    std::string full = "  PUT \"" + std::string(60, 'a') + "\"";
    for (int i = 0; i < 4; ++i)
        full += " + \"" + std::string(40, char('b' + i)) + "\"";
    EXPECT_EQ(written(req_.handle, "long.scr"),
              "PROC T\n" + full.substr(0, SCR_LINE_LEN) + "\nEND PROC\n");
}

// The text written first is compared with the text written from it, not with the source, whose
// layout and spelling differ. What the writer leaves out or the reader takes differently shows up
// in the second text.
TEST_F(WriteTest, ParseWriteParseGivesTheSameText) {
    // Every script must be readable as it stands, calls included, as a failed reading ends the
    // test. A new kind of statement or term needs a row here to be covered.
    const char *const corpus[] = {
        "PROC T\nEND PROC\n",
        "PROC T\nPUT \"a\" + :100$a + :245.2$b.3 + :650/\"_0\"$a + :SYSID + &P + &P0 + &P10\n"
        "END PROC\n",
        "PROC T\nG_INT N\nG_STRSET S = {}\nINT X = 5\nSTRING Y = \"y\"\nSTRSET Z = {\"z\"}\n"
        "X = ADD(N, 1)\nN = X\nEND PROC\n",
        "PROC T\nPUT NL + LTRIM(\" a\", \" \") + RTRIM(\"a \", {\" \", HEX\"09\"}) + "
        "INITCAP(\"ab\")"
        " + UPPER(\"a\")\nPUT LOWER(\"A\") + TRANSLATE(\"a\", \"b\") + CONCAT(\"a\", \"b\")"
        " + SUBSTR(\"abc\", 2, 1) + LPAD(\"1\", 3, \"0\")\nPUT RPAD(\"a\", 2) + "
        "REPLACE(\"a\", \"a\", \"b\") + INSTR(\"a\", \"a\") + DELSTR(\"a\", \"a\") + LEFT(\"ab\", "
        "\"b\")\nPUT RIGHT(\"ab\", \"a\") + INDIC(:100) + BEGSTR(\"ab\", \"a\") + "
        "ENDSTR(\"ab\", \"b\")\nPUT MUL(DIV(6, 2), SUB(ADD(1, 2), 1)) + DATE(\"YYYY\") + "
        "TIME(\"HH\") + CHKFLD(:020$a, \"ISBN\")\nEND PROC\n",
        "PROC T\nIF 1 = 1 AND 2 # 3 OR \"a\" < \"b\" THEN\nIF 1 >= 2 THEN\nPUT \"x\"\nEND IF\n"
        "ELSE\nWHILE 1 <= 0\nPUT \"w\"\nEND WHILE\nEND IF\nEND PROC\n",
        "PROC T\nCHOOSE &P\nCASE ELSE\nPUT \"e\"\nCASE = \"a\" AND # \"b\"\nPUT \"a\"\n"
        "CASE > \"c\"\nEND CHOOSE\nLOOP\nMESSAGE 1 + \"x\"\nUNTIL 1 = 1\nEND PROC\n",
        "PROC T\n:245$a = DO(A(\"x\", 1, {\"s\", \"t\"}))\n:500 = \"\"\nPUT DO(B)\nEND PROC\n"
        "PROC B\nPUT DO(A(\"b\"))\nEND PROC\nPROC A\nG_INT LATE\nPUT &P + &P2 + LATE\nEND PROC\n",
        "PROC T\nPUT \"\xE9l\xE8ve \"\"quoted\"\"\" + HEX\"FF20\"\nEND PROC\n",
    };
    int i = 0;
    for (const char *text : corpus) {
        ++i;
        ASSERT_EQ(read(text, "T", "c.scr"), 0) << text << error_;
        std::string first = written(req_.handle, "first.scr");
        ScriptFileRequest f{};
        f.handle = req_.handle;
        // Without this the second reading would find T in its slot and never open first.scr, and
        // the two texts would agree whatever was written.
        SCR_Free(&f);
        // Goes to the store directly, because the fixture's read() would write a file of its own
        // instead of taking the one just written.
        ScriptFileRequest again{nullptr, "T", 0, 0, nullptr};
        std::string path = dir_ + "/first.scr";
        again.file = path.c_str();
        ASSERT_EQ(SCR_Read(&again), 0) << first << again.error;
        EXPECT_EQ(written(again.handle, "second.scr"), first) << "script " << i;
        f.handle = again.handle;
        // The fixture's request still holds its own handle, so the next read() frees that number
        // once more, which an empty slot allows.
        SCR_Free(&f);
    }
}

} // namespace
