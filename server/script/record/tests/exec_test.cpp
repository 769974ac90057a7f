// Running scripts on a record: field stores and the changed result, output, check messages,
// parameters, procedure calls, and the bounds of a run.
#include <cstring>

#include "server/records/record_checks.h"
#include "server/script/record/tests/script_fixture.h"

namespace {

using scrtest::ScriptTest;

class ExecTest : public ScriptTest {
protected:
    // In the field list an underscore marks a blank indicator: "650/_0$a" appears in the dump as
    // "650/ 0=$a".
    void SetUp() override {
        ScriptTest::SetUp();
        fields({{"100$a", "Smith"},
                {"245$a", "Title"},
                {"245$b", "Sub"},
                {"500", "Note"},
                {"650/_0$a", "Topic"}});
    }
    // Runs the statements on the fixture record; the dump of the record after the run.
    std::string store(const std::string &statements) {
        // A failure is returned as text with a prefix, so a comparison with an expected dump fails
        // and shows whether reading or running went wrong.
        if (read("PROC T\n" + statements + "\nEND PROC\n") != 0) return "READ:" + error_;
        if (run(req_.handle) != 0) return "RUN:" + error_;
        return dump();
    }
};

// The dump separates fields by a bar. Field 500 has no subfields, so its text follows the equals
// sign directly.
const char *const kBase = "100=$aSmith|245=$aTitle$bSub|500=Note|650/ 0=$aTopic";

// Pins down the starting state, so that a mismatch in the tests below can be blamed on the script
// and not on the fixture.
TEST_F(ExecTest, FixtureRecord) {
    EXPECT_EQ(dump(), kBase);
}

// A field without a value, such as :999, acts like the empty text: it deletes an existing target
// and leaves a missing one missing. The changed result tells the two apart, 1 for the first and 0
// for the second. The last row also shows that a failed store does not end the run, since field
// 520 is still stored after it.
TEST_F(ExecTest, FieldAssignmentStoresReplacesDeletesOrInserts) {
    struct Case {
        const char *statement;
        const char *want;
        int changed;
    };
    const Case cases[] = {
        // a field: present or absent, value empty or not
        {":500 = \"New\"", "100=$aSmith|245=$aTitle$bSub|500=New|650/ 0=$aTopic", 1},
        {":500 = \"\"", "100=$aSmith|245=$aTitle$bSub|650/ 0=$aTopic", 1},
        {":500 = :999", "100=$aSmith|245=$aTitle$bSub|650/ 0=$aTopic", 1},
        {":520 = \"Sum\"", "100=$aSmith|245=$aTitle$bSub|500=Note|520=Sum|650/ 0=$aTopic", 1},
        {":520 = \"\"", kBase, 0},
        {":999 = :998", kBase, 0},
        // a subfield: the last one deleted takes its field along
        {":245$b = \"Other\"", "100=$aSmith|245=$aTitle$bOther|500=Note|650/ 0=$aTopic", 1},
        {":245$b = \"\"", "100=$aSmith|245=$aTitle|500=Note|650/ 0=$aTopic", 1},
        {":100$a = \"\"", "245=$aTitle$bSub|500=Note|650/ 0=$aTopic", 1},
        {":245$c = \"Resp\"", "100=$aSmith|245=$aTitle$bSub$cResp|500=Note|650/ 0=$aTopic", 1},
        {":700$a = \"Doe\"", "100=$aSmith|245=$aTitle$bSub|500=Note|650/ 0=$aTopic|700=$aDoe", 1},
        {":245.2$a = \"Two\"", "100=$aSmith|245=$aTitle$bSub|245=$aTwo|500=Note|650/ 0=$aTopic", 1},
        {":245$b.2 = \"\"", kBase, 0},
        // indicators: "?" counts as none; a replaced field keeps its indicators
        {":650/\"?\" = \"X\"", "100=$aSmith|245=$aTitle$bSub|500=Note|650/ 0=X", 1},
        {":650/\" 0\"$a = \"Z\"", "100=$aSmith|245=$aTitle$bSub|500=Note|650/ 0=$aZ", 1},
        {":650/\"10\"$a = \"Y\"", "100=$aSmith|245=$aTitle$bSub|500=Note|650/ 0=$aTopic|650/10=$aY",
         1},
        // a store that fails leaves the record and the changed result alone
        {":500 = RPAD(\"x\", 40000, \"y\")", kBase, 0},
        {":500 = RPAD(\"x\", 40000, \"y\")\n:520 = \"ok\"",
         "100=$aSmith|245=$aTitle$bSub|500=Note|520=ok|650/ 0=$aTopic", 1},
    };
    for (const Case &c : cases) {
        // Each case has to start from the base record, because the stores of the previous case are
        // still in it.
        REC_Free(&rec_);
        ASSERT_EQ(REC_Init(&rec_, 60000, REC_EXTERNAL), 0);
        fields({{"100$a", "Smith"},
                {"245$a", "Title"},
                {"245$b", "Sub"},
                {"500", "Note"},
                {"650/_0$a", "Topic"}});
        EXPECT_EQ(store(c.statement), c.want) << c.statement;
        EXPECT_EQ(changed_, c.changed) << c.statement;
        // A separate request holding just the handle frees the script, as the loop reads a new one
        // for every case.
        ScriptFileRequest f{};
        f.handle = req_.handle;
        SCR_Free(&f);
    }
}

// The term stands between brackets in a single PUT. A reference without a value therefore yields
// no output at all, not "[]", and this separates a missing value from an empty one.
TEST_F(ExecTest, FieldReferencesRead) {
    // The id is printed with leading zeros to nine digits, so 42 reads as 000000042.
    rec_.id = 42;
    struct Case {
        const char *term;
        const char *want;
    };
    // The record has one field 245. Occurrence 999 still finds it, while occurrence 2 finds
    // nothing. An indicator term of "?" makes the reference read the indicators themselves, here a
    // blank and 0.
    const Case cases[] = {
        {":100$a", "[Smith]"},
        {":245$b", "[Sub]"},
        {":245.1$a.1", "[Title]"},
        {":650/\"?\"", "[ 0]"},
        {":650/\" 0\"$a", "[Topic]"},
        {":650/\"1 \"$a", ""},
        {":999", ""},
        {":245$z", ""},
        {":SYSID", "[000000042]"},
        {":245.999$a", "[Title]"},
        {":245.2$a", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runText(std::string("PROC T\nPUT \"[\" + ") + c.term + " + \"]\"\nEND PROC\n"),
                  c.want)
            << c.term;
}

// One term without a value cancels its own PUT and no other. In the second script "a" is written,
// "x" is dropped together with :999, and "b" plus the field follows, which gives abSmith.
TEST_F(ExecTest, PutAppendsAllOrNothing) {
    EXPECT_EQ(runText("PROC T\nPUT \"a\" + :999 + \"b\"\nEND PROC"), "");
    EXPECT_EQ(runText("PROC T\nPUT \"a\"\nPUT \"x\" + :999\nPUT \"b\" + :100$a\nEND PROC"),
              "abSmith");
    EXPECT_EQ(runText("PROC T\nPUT \"[\" + &P + \"]\"\nEND PROC"), "");
}

// The term :999 has no value and ends the parameters of its message: "one" and Title are included,
// "never" is not. The second statement names no field, so blanks take the place of the tag.
TEST_F(ExecTest, MessagesFollowTheCheckMessageLayout) {
    ASSERT_EQ(read("PROC T\nMESSAGE :245.2 150 + \"one\" + :245$a + :999 + \"never\"\n"
                   "MESSAGE \"7\"\nEND PROC\n"),
              0)
        << error_;
    ASSERT_EQ(run(req_.handle), 0) << error_;
    const char want[] = "\x00\x20"
                        "245\x00\x02\x00\x96"
                        "\x00\x04one\x00"
                        "\x00\x06Title\x00"
                        "\x00\x01\x00\x00\x01\x00\x00\x01\x00"
                        "\x00\x18"
                        "   \x00\x00\x00\x07"
                        "\x00\x01\x00\x00\x01\x00\x00\x01\x00\x00\x01\x00\x00\x01\x00";
    // The messages contain zero bytes, so they are compared by length and not as C strings. The
    // subtraction removes the zero that the compiler appends to the literal.
    EXPECT_EQ(std::string(messages_.data, messages_.length), std::string(want, sizeof want - 1));
    // Without a message list the statements change nothing.
    MEM_DataClear(&messages_);
    // The last argument makes the run go without a message list; the statements still succeed.
    ASSERT_EQ(run(req_.handle, {}, false), 0);
    EXPECT_EQ(messages_.length, 0u);
}

// &P and &P0 both read the first parameter. Every numbered parameter has its own PUT with its
// comma, so one without a value drops its comma as well.
TEST_F(ExecTest, ParametersOneToTen) {
    const std::vector<const char *> ten = {"p1", "p2", "p3", "p4", "p5",
                                           "p6", "p7", "p8", "p9", "p10"};
    std::string script = "PROC T\nPUT &P + \"/\" + &P0\n";
    // The loop goes one past the ten parameters: &P11 has no value, and nothing follows p10.
    for (int i = 1; i <= 11; ++i)
        script += "PUT \",\" + &P" + std::to_string(i) + "\n";
    script += "END PROC\n";
    ASSERT_EQ(read(script), 0) << error_;
    ASSERT_EQ(run(req_.handle, ten), 0);
    EXPECT_EQ(out(), "p1/p1,p1,p2,p3,p4,p5,p6,p7,p8,p9,p10");
    // An empty or missing parameter has no value.
    ASSERT_EQ(run(req_.handle, {"", nullptr, "c"}), 0);
    EXPECT_EQ(out(), ",c");
}

// A call whose procedure writes nothing still has a value, the empty text, so the PUT around it
// gives "[]" and is not dropped as it would be for a missing field. In the recursive script each
// level writes N before and after the inner call. The innermost, with N at 0, skips the IF and
// writes 00, and the outer levels then still find their own 1, 2 and 3.
TEST_F(ExecTest, ProcedureCalls) {
    // A number or set argument cannot be read as text; the text "5" can.
    EXPECT_EQ(
        runText("PROC T\nPUT \"[\" + DO(Q(5)) + \"]\"\nPUT \"[\" + DO(Q(\"5\")) + \"]\"\n"
                "PUT \"[\" + DO(Q({\"5\"})) + \"]\"\nINT N = 5\nPUT \"[\" + DO(Q(N)) + \"]\"\n"
                "END PROC\nPROC Q\nPUT \"<\" + &P + \">\"\nEND PROC\n"),
        "[][<5>][][]");
    // Each call has its own locals.
    EXPECT_EQ(runText("PROC T\nPUT DO(R(\"3\"))\nEND PROC\n"
                      "PROC R\nINT N\nN = ADD(&P, 0)\nPUT N\n"
                      "IF N > 0 THEN\nPUT \"(\" + DO(R(SUB(N, 1))) + \")\"\nEND IF\n"
                      "PUT N\nEND PROC\n"),
              "3(2(1(00)1)2)3");
    // Output of a called procedure is the call's value, not the run's output.
    EXPECT_EQ(runText("PROC T\nSTRING S = DO(Q)\nPUT \"<\" + S + \">\"\nEND PROC\n"
                      "PROC Q\nPUT \"q\"\nEND PROC\n"),
              "<q>");
    // Globals are shared by the procedures of a run and start afresh with each run.
    ASSERT_EQ(read("PROC T\nG_INT C\nC = ADD(C, 1)\nSTRING S = DO(Q)\nPUT S + \",\" + C\n"
                   "END PROC\nPROC Q\nC = ADD(C, 10)\nPUT C\nEND PROC\n"),
              0)
        << error_;
    // C starts at 0, becomes 1 in T and 11 in Q, and T then reads 11 as well. If the value
    // survived the first run, the second would print 22.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(run(req_.handle), 0);
        EXPECT_EQ(out(), "11,11");
    }
}

TEST_F(ExecTest, EmptyProcedureAndBadRequests) {
    ASSERT_EQ(read("PROC T\nEND PROC\n"), 0) << error_;
    ASSERT_EQ(run(req_.handle), 0);
    EXPECT_EQ(changed_, 0);
    EXPECT_EQ(out(), "");
    // Built by hand so that the record can be left out at first: a valid handle alone is refused
    // as an argument error.
    ScriptRunRequest r{};
    r.handle = req_.handle;
    int changed = -1;
    EXPECT_EQ(SCR_Execute(&r, &changed), SCR_E_ARGUMENT);
    EXPECT_STREQ(r.error, "Invalid record");
    r.record = &rec_;
    for (int handle : {0, 201, req_.handle + 1}) {
        r.handle = handle;
        // An invalid handle is also reported on standard output; the capture checks that text and
        // keeps it out of the test log.
        testing::internal::CaptureStdout();
        EXPECT_EQ(SCR_Execute(&r, &changed), SCR_E_NOSCRIPT);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "\nScript-Error [4]: Invalid script-handle\n");
        EXPECT_EQ(r.error_kind, SCR_K_NOSCRIPT);
    }
}

TEST_F(ExecTest, RunOutOfMemoryKeepsChangesSoFar) {
    ASSERT_EQ(read("PROC T\n:500 = \"x\"\nPUT RPAD(\"a\", 3000, \"b\")\n:520 = \"y\"\nEND PROC"), 0)
        << error_;
    bool failed = false;
    // Each round lets a later allocation fail, until one ends the run between the two stores. That
    // round is recognised by its dump: 500 already holds x and 520 is absent. Earlier failures
    // leave 500 as Note, and the search goes on.
    for (int nth = 1; nth < 60 && !failed; ++nth) {
        REC_Free(&rec_);
        ASSERT_EQ(REC_Init(&rec_, 60000, REC_EXTERNAL), 0);
        fields({{"500", "Note"}});
        // Armed only after the record is built, so that the allocations of the setup are not
        // counted, and switched off before the dump.
        MEM_TestFailAlloc(nth);
        int rc = run(req_.handle);
        MEM_TestFailAlloc(0);
        if (rc == 0) continue;
        EXPECT_EQ(kind_, SCR_K_RESOURCES);
        EXPECT_EQ(error_, "Not enough memory");
        // A failed run reports 0 even though its first store may already be in the record.
        EXPECT_EQ(changed_, 0);
        failed = dump() == "500=x";
    }
    EXPECT_TRUE(failed) << "no failed allocation ended the run after its first store";
}

class BoundTest : public ScriptTest {
protected:
    // Low limits let the bounds be reached by tiny scripts; the numbers return in the expected
    // error texts below.
    std::string settings() const override {
        return "(Limits)\nScriptSteps=1000\nScriptCalls=10\nScriptNesting=8\n";
    }
};

TEST_F(BoundTest, EndlessRunsEndAsResourcesFailures) {
    fields({{"500", "Note"}});
    struct Case {
        const char *script;
        const char *error;
    };
    // The WHILE row has an empty body, so going round the loop has to count towards the limit by
    // itself. The MESSAGE row makes two calls per level: were the run to continue past the limit,
    // the calls would double with every level.
    const Case cases[] = {
        {"PROC T\n:500 = \"x\"\nLOOP\nPUT \"\"\nUNTIL 1 = 2\nEND PROC",
         "Script run exceeds 1000 statements"},
        {"PROC T\n:500 = \"x\"\nWHILE 1 = 1\nEND WHILE\nEND PROC",
         "Script run exceeds 1000 statements"},
        {"PROC T\n:500 = \"x\"\nPUT DO(T)\nEND PROC", "Script calls nested deeper than 10 levels"},
        {"PROC T\n:500 = \"x\"\nMESSAGE 1 + DO(T) + DO(T)\nEND PROC",
         "Script calls nested deeper than 10 levels"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(read(c.script), 0) << error_;
        ScriptRunRequest r{};
        r.handle = req_.handle;
        r.record = &rec_;
        r.messages = &messages_;
        // Starts at -1, so the 0 expected afterwards must have been written by the failing call.
        int changed = -1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(SCR_Execute(&r, &changed), SCR_E_RESOURCES) << c.script;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.error_kind, SCR_K_RESOURCES);
        EXPECT_STREQ(r.error, c.error);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(dump(), "500=x"); // the changes made so far stay
        ScriptFileRequest f{};
        f.handle = req_.handle;
        SCR_Free(&f);
    }
}

TEST_F(BoundTest, ReadingRefusesDeepNesting) {
    std::string deep = "PROC T\n", ends;
    // The closing lines are collected alongside, so the script is balanced and its depth is the
    // only reason to refuse it.
    for (int i = 0; i < 9; ++i) {
        deep += "IF 1 = 1 THEN\n";
        ends += "END IF\n";
    }
    ASSERT_EQ(read(deep + ends + "END PROC\n"), -1);
    EXPECT_EQ(req_.error_kind, SCR_K_RESOURCES);
    EXPECT_EQ(error_, "Script T nested deeper than 8 levels, line 9");
    testing::internal::CaptureStdout();
    // Reads the request left by read() again, this time directly, to check the return code itself.
    EXPECT_EQ(SCR_ReadScript(&req_), SCR_E_RESOURCES);
    testing::internal::GetCapturedStdout();
    // Deep terms count as well.
    ASSERT_EQ(read("PROC T\nPUT ADD(ADD(ADD(ADD(ADD(ADD(ADD(ADD(1, 1), 1), 1), 1), 1), 1), 1), 1)\n"
                   "END PROC\n"),
              -1);
    EXPECT_EQ(req_.error_kind, SCR_K_RESOURCES);
    // Three nested calls pass under the same limit, so it was the depth of the eight above that
    // was refused, not nesting as such.
    ASSERT_EQ(read("PROC T\nPUT ADD(ADD(ADD(1, 1), 1), 1)\nEND PROC\n"), 0) << error_;
}

} // namespace
