// The frame's enabling rules, without a frame: every command handed to the record editor by its
// state code and level, and the frame's own commands by page, editor, libraries, layout and the
// holdings and local-owner switches.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "apps/registrar/frame/frame_commands.h"

namespace {

using namespace registrar_cmd;

// The family as the users' manual lists it: id, codes (both needed unless `any`), level.
struct Family {
    // A code2 of 0 means the command reads one state code; the test skips its single-code checks
    // for such a row.
    int id, code, code2;
    // Matters for the three rows with two codes. 34020 is enabled by 20 or 43 alone, while 34031
    // needs both 17 and 19, and 34032 both 16 and 18.
    bool any;
    // Says which editor flag makes the command available: 0 reads editorLevel0, 1 reads
    // editorLevel1. A level 0 command therefore still works when just the companion view is there.
    int level;
};
// A command added to or removed from the forwarded list needs the same change here, because the
// test compares the two sizes. Several commands may share a code: 34008 and 34009 both read 24,
// and 34034 reads the 17 that 34031 needs together with 19.
constexpr Family kFamily[] = {
    {34004, 32, 0, false, 0}, {34005, 36, 0, false, 0}, {34006, 24, 0, false, 1}, {34008, 24, 0, false, 1},
    {34009, 24, 0, false, 1}, {34010, 25, 0, false, 1}, {34012, 8, 0, false, 1},  {34013, 9, 0, false, 1},
    {34016, 28, 0, false, 1}, {34018, 52, 0, false, 1}, {34019, 53, 0, false, 1}, {34020, 20, 43, true, 1},
    {34021, 31, 0, false, 1}, {34022, 37, 0, false, 1}, {34023, 38, 0, false, 1}, {34024, 39, 0, false, 1},
    {34025, 44, 0, false, 1}, {34026, 10, 0, false, 1}, {34027, 11, 0, false, 1}, {34028, 12, 0, false, 1},
    {34029, 13, 0, false, 1}, {34030, 54, 0, false, 1}, {34031, 17, 19, false, 1}, {34032, 16, 18, false, 1},
    {34033, 2, 0, false, 1},  {34034, 17, 0, false, 1}, {34035, 16, 0, false, 1}, {34036, 29, 0, false, 1},
    {34037, 1, 0, false, 1},  {34038, 15, 0, false, 1}, {34039, 14, 0, false, 1}, {34040, 30, 0, false, 1},
    {34041, 19, 0, false, 1}, {34042, 18, 0, false, 1}, {34044, 45, 0, false, 1}, {34045, 46, 0, false, 1},
    {34046, 4, 0, false, 1},  {34047, 6, 0, false, 1},  {34048, 26, 0, false, 1}, {34049, 27, 0, false, 1},
    {34050, 42, 0, false, 1}, {34051, 40, 0, false, 1}, {34052, 22, 0, false, 1}, {34053, 22, 0, false, 1},
    {34054, 23, 0, false, 1}, {34055, 23, 0, false, 1}, {34056, 33, 0, false, 1}, {34057, 47, 0, false, 1},
    {34059, 49, 0, false, 1}, {34060, 55, 0, false, 1}, {34061, 56, 0, false, 1}, {34062, 57, 0, false, 1},
    {34073, 48, 0, false, 0}, {34074, 50, 0, false, 1}, {34075, 51, 0, false, 0}, {34080, 58, 0, false, 1},
    {34082, 21, 0, false, 1}, {34084, 60, 0, false, 0},
};

// Builds the inputs of a record page with an active editor whose state function answers 1 for the
// listed codes and 0 for the rest. The two levels are passed separately, so a test can have a code
// set while the editor is not available at the command's level.
FrameCommandInputs WithStates(std::set<int> codes, bool level0, bool level1) {
    FrameCommandInputs in;
    in.page = 1;
    in.activeEditor = true;
    in.editorLevel0 = level0;
    in.editorLevel1 = level1;
    // The set is captured by copy because the function is kept in the returned inputs and called
    // after the parameter has gone.
    in.editorState = [codes](int code) { return codes.count(code) ? 1 : 0; };
    return in;
}

// Each member by availability (none, only the companion, the editor itself) and the state
// codes its rule reads: enabled only at its level with its codes.
TEST(FrameCommands, TheEditorFamilyFollowsTheStateCodesAtItsLevel) {
    // Equal counts, together with the lookup of each table id below, tie the table to the
    // forwarded list. A command missing here shows up as a count difference, a wrong id as a
    // failed lookup.
    int count = 0;
    EditorForwardedCommands(&count);
    EXPECT_EQ(count, int(std::size(kFamily)));
    for (const Family &f : kFamily) {
        SCOPED_TRACE(f.id);
        // An assertion and not an expectation, since the end of the loop body dereferences the
        // same lookup to compare the level.
        ASSERT_NE(FindEditorForwardedCommand(f.id), nullptr);
        struct Availability {
            bool level0, level1;
        };
        // The three combinations are no editor, companion alone, and both. For 34004 (level 0) the
        // expected availability is false, true, true; for 34006 (level 1) it is false, false,
        // true.
        for (Availability a : {Availability{false, false}, Availability{true, false}, Availability{true, true}}) {
            bool available = f.level == 0 ? a.level0 : a.level1;
            // For 34031 these become both = {17, 19}, first = {17}, second = {19} and none = {}.
            // For a command with one code, both equals first and second stays empty.
            std::set<int> both = {f.code}, first = {f.code}, second, none;
            // The comma operator puts both inserts under the one condition, so code 0 never enters
            // a set.
            if (f.code2) both.insert(f.code2), second.insert(f.code2);
            // With its codes set, the command follows availability alone, whether the row asks for
            // both codes or for either.
            EXPECT_EQ(RegistrarCommandState(f.id, WithStates(both, a.level0, a.level1)).enabled, available);
            // Availability by itself must not enable a member: with no code set it stays disabled
            // even when both levels are present.
            EXPECT_FALSE(RegistrarCommandState(f.id, WithStates(none, a.level0, a.level1)).enabled);
            if (f.code2) {
                // One code of two is enough just for an either-or row. With both levels present,
                // 34020 is enabled by {20}, but 34031 stays disabled with {17}.
                EXPECT_EQ(RegistrarCommandState(f.id, WithStates(first, a.level0, a.level1)).enabled, available && f.any);
                EXPECT_EQ(RegistrarCommandState(f.id, WithStates(second, a.level0, a.level1)).enabled, available && f.any);
            }
        }
        // Forwarded at the level it is enabled at.
        EXPECT_EQ(FindEditorForwardedCommand(f.id)->level, f.level);
    }
}

// Plain paste gives way whenever the editor could paste a record, fields or subfields.
TEST(FrameCommands, EditPasteIsDisabledWhenARecordFieldOrSubfieldPasteIsPossible) {
    // State 1 is the code that plain paste needs. The same code enables 34037 in the table, which
    // the three codes below do not hold back there.
    EXPECT_TRUE(RegistrarCommandState(kEditPaste, WithStates({1}, true, true)).enabled);
    // These are the codes of 34040, 34039 and 34038, in that order. One of them next to state 1 is
    // enough to take plain paste away.
    for (int other : {30, 14, 15}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(RegistrarCommandState(kEditPaste, WithStates({1, other}, true, true)).enabled);
        // Turns the code into its paste command: 30 gives 34040, 14 gives 34040 - 1 = 34039, and
        // 15 gives 34040 - 2 = 34038. The same inputs that disable plain paste must enable that
        // command, so the user is left with one that works.
        EXPECT_TRUE(RegistrarCommandState(34040 + (other == 30 ? 0 : other == 14 ? -1 : -2),
                                          WithStates({1, other}, true, true))
                        .enabled);
    }
}

// OBJECT works with only the companion view visible: enabled and forwarded at level 0.
TEST(FrameCommands, ObjectIsCarriedOutWithOnlyTheCompanionVisible) {
    // Level 1 is false here, so a rule that read the editor's own level would fail this line.
    // State 60 is the code in the command's table row.
    EXPECT_TRUE(RegistrarCommandState(kObject, WithStates({60}, true, false)).enabled);
    EXPECT_EQ(FindEditorForwardedCommand(kObject)->level, 0);
}

// The frame's own commands: each row changes the inputs of a record page with an editor
// showing a record of the current library (administrative library current, layout normal).
TEST(FrameCommands, TheFramesOwnCommandsByTheirRules) {
    // The starting point that the rows alter. States 3, 34 and 59 serve kNewCurrent, kDelDoc and
    // kShowLow. Three administrative libraries with index 1 current make kAdmFirst + 1 the checked
    // entry and kAdmFirst + 3 the first id past the list. Inputs not set here keep their defaults,
    // and the kEditorView rows depend on that: the command is expected unchecked until a row sets
    // editorView to false.
    auto base = [] {
        FrameCommandInputs in = WithStates({3, 34, 59}, true, true);
        in.library = in.admLibrary = true;
        in.admCount = 3;
        in.admCurrent = 1;
        in.editorContext = in.recordsOpen = in.mainPane = true;
        in.libSheet = true;
        return in;
    };
    // A row names its condition, the change it makes to the base inputs, and the state expected
    // for one command. Most commands have a row that enables them and one that takes away a single
    // condition, so a failure points at the rule concerned.
    struct Case {
        const char *what;
        // Works on a fresh copy of the base inputs, so a change cannot leak into the next row. A
        // change may also replace the whole structure with in = {}, which drops the page, editor,
        // libraries and state codes set by the base.
        std::function<void(FrameCommandInputs &)> change;
        int id;
        // The check mark is compared for disabled commands too. It does not mean the same for all:
        // kEditorMode is checked when its switch is on, kEditorView when its switch is off.
        bool enabled, checked;
    };
    // For rows that test the base inputs as they stand.
    auto same = [](FrameCommandInputs &) {};
    // The first seven rows clear the inputs completely, which shows that those commands need no
    // page, library or editor. Later rows pin differences that are easy to lose: a layoutState of
    // 1 disables kEditorMode but leaves kKeyboard enabled, kPaneFullScreen works on the search
    // page just for a form node, and kItemGo needs both its text and the administrative library.
    const Case cases[] = {
        {"always", [](FrameCommandInputs &in) { in = {}; }, kLoadTemplate, true, false},
        {"always", [](FrameCommandInputs &in) { in = {}; }, kLoadFile, true, false},
        {"always", [](FrameCommandInputs &in) { in = {}; }, kDelTempDoc, true, false},
        {"always", [](FrameCommandInputs &in) { in = {}; }, kEmailSettings, true, false},
        {"pages always", [](FrameCommandInputs &in) { in = {}; }, kSwitchSearch, true, false},
        {"pages always", [](FrameCommandInputs &in) { in = {}; }, kSwitchRecord, true, false},
        {"pages always", [](FrameCommandInputs &in) { in = {}; }, kSwitchItems, true, false},
        {"on line", same, kOffline, true, false},
        {"off line checked", [](FrameCommandInputs &in) { in.offline = true; }, kOffline, true, true},
        {"a library", same, kNewDocument, true, false},
        {"no library", [](FrameCommandInputs &in) { in.library = false; }, kNewDocument, false, false},
        {"state 3", same, kNewCurrent, true, false},
        {"search page", [](FrameCommandInputs &in) { in.page = 0; }, kNewCurrent, false, false},
        {"no state 3", [](FrameCommandInputs &in) { in.editorState = [](int) { return 0; }; }, kNewCurrent, false, false},
        {"records open", same, kSaveAll, true, false},
        {"none open", [](FrameCommandInputs &in) { in.recordsOpen = false; }, kSaveAll, false, false},
        {"item page", [](FrameCommandInputs &in) { in.page = 2; }, kSaveAll, false, false},
        {"LOWSupport off", same, kShowLow, false, false},
        {"LOWSupport, state 59", [](FrameCommandInputs &in) { in.lowSupport = true; }, kShowLow, true, false},
        {"LOWSupport, editor hidden, search control",
         [](FrameCommandInputs &in) {
             in = {};
             // With the inputs cleared there is no editor and no state 59, so the search control
             // alone must enable the command. The next row drops that control and expects it
             // disabled.
             in.lowSupport = in.searchLowControl = true;
         },
         kShowLow, true, false},
        {"LOWSupport, no editor, no control", [](FrameCommandInputs &in) { in = {}; in.lowSupport = true; }, kShowLow,
         false, false},
        {"state 34", same, kDelDoc, true, false},
        {"no editor", [](FrameCommandInputs &in) { in.activeEditor = false; }, kDelDoc, false, false},
        {"no tree query", same, kEditNode, false, false},
        {"tree query 1", [](FrameCommandInputs &in) { in.navigateQuery1 = true; }, kEditNode, true, false},
        {"tree query 2", [](FrameCommandInputs &in) { in.navigateQuery2 = true; }, kDeleteTotalBib, true, false},
        {"record selected", same, kCloseEditor, true, false},
        {"top node", [](FrameCommandInputs &in) { in.editorContext = false; }, kCloseEditor, false, false},
        {"item layout", same, kItemLabel, true, false},
        {"holdings layout", [](FrameCommandInputs &in) { in.holItemSupport = true; }, kItemLabel, false, false},
        {"no administrative library", [](FrameCommandInputs &in) { in.admLibrary = false; }, kItemLabel, false, false},
        {"item layout", same, kProcessStatus, true, false},
        {"holdings layout", [](FrameCommandInputs &in) { in.holItemSupport = true; }, kProcessStatus, false, false},
        {"normal layout", same, kEditorMode, true, false},
        {"on", [](FrameCommandInputs &in) { in.editorMode = true; }, kEditorMode, true, true},
        {"maximised", [](FrameCommandInputs &in) { in.layoutState = 1; }, kEditorMode, false, false},
        {"normal layout", same, kEditorView, true, false},
        {"view off checked", [](FrameCommandInputs &in) { in.editorView = false; }, kEditorView, true, true},
        {"maximised", [](FrameCommandInputs &in) { in.layoutState = 2; }, kEditorView, false, false},
        {"records open", same, kCloseAllRecords, true, false},
        {"search page", [](FrameCommandInputs &in) { in.page = 0; }, kCloseAllRecords, false, false},
        {"editor view on", same, kKeyboard, true, false},
        {"shown checked", [](FrameCommandInputs &in) { in.keyboard = true; }, kKeyboard, true, true},
        {"editor view off", [](FrameCommandInputs &in) { in.editorView = false; }, kKeyboard, false, false},
        {"maximised still", [](FrameCommandInputs &in) { in.layoutState = 1; }, kKeyboard, true, false},
        {"no item", same, kClearItem, false, false},
        {"an item", [](FrameCommandInputs &in) { in.hasItem = true; }, kClearItem, true, false},
        {"the framework's rule", same, kLibSheet, true, false},
        {"refused by it", [](FrameCommandInputs &in) { in.libSheet = false; }, kLibSheet, false, false},
        {"record selected", same, kPaneFullScreen, true, false},
        {"no main pane", [](FrameCommandInputs &in) { in.mainPane = false; }, kPaneFullScreen, false, false},
        {"search page, form node", [](FrameCommandInputs &in) { in.page = 0; in.searchFormNode = true; },
         kPaneFullScreen, true, false},
        {"search page, other node", [](FrameCommandInputs &in) { in.page = 0; }, kPaneFullScreen, false, false},
        {"item page", [](FrameCommandInputs &in) { in.page = 2; }, kPaneFullScreen, false, false},
        {"the current one checked", same, kAdmFirst + 1, true, true},
        {"another", same, kAdmFirst, true, false},
        {"past the list", same, kAdmFirst + 3, false, false},
        {"current not listed", [](FrameCommandInputs &in) { in.admCurrent = -1; }, kAdmFirst + 1, true, false},
        {"empty list", [](FrameCommandInputs &in) { in.admCount = 0; in.admCurrent = -1; }, kAdmFirst, false, false},
        {"item text", [](FrameCommandInputs &in) { in.itemField = true; }, kItemGo, true, false},
        {"no item text", same, kItemGo, false, false},
        {"no administrative library", [](FrameCommandInputs &in) { in.itemField = true; in.admLibrary = false; },
         kItemGo, false, false},
        {"number text", [](FrameCommandInputs &in) { in.recordField = true; }, kRecordGo, true, false},
        {"no library", [](FrameCommandInputs &in) { in.recordField = true; in.library = false; }, kRecordGo, false,
         false},
        {"item layout", same, kItemList, true, false},
        {"holdings layout", [](FrameCommandInputs &in) { in.holItemSupport = true; }, kItemList, false, false},
    };
    for (const Case &c : cases) {
        // The id goes into the trace because descriptions such as "item layout" are shared by
        // several rows.
        SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
        FrameCommandInputs in = base();
        c.change(in);
        FrameCommandState state = RegistrarCommandState(c.id, in);
        // A disabled command must still be known: the two answers are separate, and rows such as
        // "search page" expect known with enabled false.
        EXPECT_TRUE(state.known);
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.checked, c.checked);
    }
    // The opposite case: an id that the frame's rules do not cover is reported as not known.
    EXPECT_FALSE(RegistrarCommandState(32768, base()).known) << "a framework command";
}

}  // namespace

namespace {

// The sibling texts by their fixed widths: anything else is refused (answered -3).
TEST(SiblingTexts, ParsedByTheirFixedWidths) {
    // The command number selects the layout. 13 carries number, library and a Y/N flag; 21 carries
    // library, number and sequence; 23 carries library and number. Fields that a layout does not
    // carry are expected as 0 or false.
    struct Case {
        int command;
        const char *text;
        bool ok;
        const char *library;
        int32_t number, sequence;
        // True for a closing Y and false for N in command 13. A small y is refused, not read as
        // either.
        bool lower;
    };
    // Accepted texts have one exact length: 9 + 1 + 5 + 1 + 1 = 17 characters for 13, 5 + 1 + 9 +
    // 1 + 6 = 22 for 21, and 5 + 1 + 9 = 15 for 23. Numbers keep their leading zeros, and a blank
    // or a sign in place of a digit is refused. A short library is padded on the right and comes
    // back trimmed, "AB   " as "AB", while five blanks or path characters are refused. Command 99
    // has no layout, so even a text valid for 13 fails.
    const Case cases[] = {
        {13, "000000123,DEMO1,Y", true, "DEMO1", 123, 0, true},
        {13, "000000123,L-BIB,N", true, "L-BIB", 123, 0, false},
        {13, "000000123,AB   ,N", true, "AB", 123, 0, false},
        {13, "00000012X,DEMO1,Y", false, "", 0, 0, false},
        {13, " 00000123,DEMO1,Y", false, "", 0, 0, false},
        {13, "-00000123,DEMO1,Y", false, "", 0, 0, false},
        {13, "123,DEMO1,Y", false, "", 0, 0, false},
        {13, "000000123,DEMO1,y", false, "", 0, 0, false},
        {13, "000000123,DEMO1,YY", false, "", 0, 0, false},
        {13, "000000123,     ,Y", false, "", 0, 0, false},
        {13, "000000123,../x/,Y", false, "", 0, 0, false},
        {13, "999999999,DEMO1,Y", true, "DEMO1", 999999999, 0, true},
        {21, "L-BIB,000000042,000007", true, "L-BIB", 42, 7, false},
        {21, "L-BIB,000000042,00007", false, "", 0, 0, false},
        {21, "L-BIB,000000042;000007", false, "", 0, 0, false},
        {23, "L-BIB,000000042", true, "L-BIB", 42, 0, false},
        {23, "L-BIB,00000004 ", false, "", 0, 0, false},
        {99, "000000123,DEMO1,Y", false, "", 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " '" + c.text + "'");
        // A new request for each row, so the expected zeros cannot be values left by the row
        // before.
        RegistrarSiblingRequest r;
        ASSERT_EQ(ParseRegistrarSiblingText(c.command, c.text, &r), c.ok);
        // After a refusal the contents of the request are not part of what is tested.
        if (!c.ok) continue;
        EXPECT_EQ(r.library, c.library);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.sequence, c.sequence);
        EXPECT_EQ(r.lower, c.lower);
    }
    // The length is given because the text has a zero byte inside the library, where a plain
    // literal would end. At the full 17 characters the width is right for command 13, so it must
    // be the byte itself that gets the text refused.
    std::string nul("000000123,DE\0O1,Y", 17);
    EXPECT_FALSE(ParseRegistrarSiblingText(13, nul, nullptr));
}

}  // namespace
