// The definition files shipped in client/resources/install: every message the framework shows
// is there with the conversions its callers pass, every transport code has its error.dat text,
// and the languages and fonts load.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/tests/text_support.h"

namespace {

class TextShipped : public TextTest {
protected:
    // The base SetUp runs first because it makes the tree whose install folder receives the copy.
    // The shipped files are copied and not read in place, so the install root of the tree serves
    // them like those of a real installation.
    void SetUp() override {
        TextTest::SetUp();
        std::filesystem::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install",
                              tree->Path("install"),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(TextShipped, EveryFrameworkMessageIsThere) {
    // The types string holds one word for each conversion, separated by blanks, in the order of
    // the arguments.
    struct Case {
        const char *id, *types;
    } cases[] = {
        {"ExitApp", ""}, {"NoVembaLogin", ""}, {"PasswordError", ""}, {"ChangePasswordError", ""},
        {"ChangePasswordOldFail", ""}, {"ChangePasswordNewFail", ""},
        {"PasswordChangeOnOverride", ""}, {"SERVER_MESSAGE", "s"}, {"HelpError", ""},
        {"HelpTopicError", "s"}, {"SaveDefCanNotOpenFile", "s"}, {"SaveDefCanNotWriteFile", "s"},
        {"DeleteDefCanNotDelFile", "s"}, {"IDE_FAILED_TO_OPEN_FILE", "s"},
        {"IDE_FAILED_TO_OPEN_BITMAP", "s"}, {"IDE_FAILED_TO_LOAD_BITMAP", "s"},
        {"DE_FAILED_TO_OPEN_FILE", "s"},
        {"IDS_LOAD_FAILED", "s"}, {"HexadecimalCtrlValue", "s"}, {"NonHexadecimalValue", "s"},
        {"NonRetrieveableData", ""}, {"PackageImportFiles", "s s"},
        {"PackageLocalFileOverride", "s s"}, {"PackageLocalFileExtention", "s"},
        {"WinExecOutOfMemory", "s"}, {"WinExecFileNotFound", "s"}, {"WinExecPathNotFound", "s"},
        {"WinExecBadFormat", "s"}, {"WinExecGeneral", "s"}, {"GetSlotError", "d s"},
        {"GoPositionError", "d s"}, {"SetControlAltTextError1", "d s"},
        {"SetControlAltTextError2", "d d s"}, {"SetControlAltTextError3", "d s d"},
        {"FormPropsFirstTab", "d"},
    };
    for (const Case &c : cases) {
        MessageArgs args;
        // One argument is made for each letter and blanks are passed over, so "d s" gives {1, "x"}
        // and "" gives no argument.
        for (const char *t = c.types; *t; ++t)
            if (*t == 's') args.push_back("x");
            else if (*t == 'd') args.push_back(1);
        std::string text;
        // A missing id or a text whose conversions differ from the types has to show up here, with
        // the id printed to tell which case failed.
        EXPECT_TRUE(FormatMessageText(nullptr, &text, c.id, c.types, args)) << c.id;
        EXPECT_FALSE(text.empty()) << c.id;
    }
    EXPECT_TRUE(driver->Boxes().empty());
}

TEST_F(TextShipped, EveryTransportCodeHasItsText) {
    for (int code : {-2, -4, -5, -6, -7, -11, -22, -33, -55, -90, -91, -92, -93, -94, -95, -96, -97, -98}) {
        RequestErrorFields r;
        r.error_code = code;
        // Code -5 puts a question to the user. The answer has to be scripted before the call, and
        // TearDown fails the test if the box never appears.
        if (code == -5) driver->ExpectBox("Close the program?", IDNO);
        EXPECT_TRUE(ShowErrorDatMessage(nullptr, "GLOBAL", r, false)) << code;
        EXPECT_FALSE(r.error_text.empty()) << code;
    }
}

TEST_F(TextShipped, CaptionsStatusTextsLanguagesAndFonts) {
    TextResources t;
    // The two names are joined to the id "RemoteServiceError.Title" of window.dat.
    EXPECT_EQ(t.GetWindowText("RemoteServiceError", "Title", ""), "Server error");
    // A dialog without a button text of its own gets the one stored as "global.Btn.OK".
    EXPECT_EQ(t.GetControlText("AnyDialog", "Btn", "OK", ""), "OK");
    EXPECT_EQ(t.GetStandardMessage(), "Ready");
    // A failed lookup returns a notice beginning with "Unable" in place of the text, so the
    // absence of that word shows that the id was found.
    for (const char *id : {"EXTRACTING_REMOTE_FILES", "PRINT_CONFIG"})
        EXPECT_EQ(t.GetStatusText(id, "").find("Unable"), std::string::npos) << id;
    // The types are only compared with the text. The conversions come back unfilled, and filling
    // them is left to the caller.
    EXPECT_EQ(t.GetStatusText("CONNECTED_TO_LIBRARY", "s s"), "Connected to library %s (%s)");

    LanguageTable languages;
    // ASSERT stops the test here, because DirectionAt(1) below needs a second row.
    ASSERT_EQ(languages.Count(), 2);
    EXPECT_EQ(languages.DirectionAt(1), 'R');
    FontTable fonts;
    EXPECT_EQ(fonts.Rows().size(), 30u);  // with the special-character keyboard's three
    FontSpec f;
    fonts.FindFont(&f, "WindowControls", "", 0, 0);
    EXPECT_EQ(f.face, "DejaVu Sans");
    SpacerEntry s;
    fonts.FindSpacer(&s, 0x0301);
    EXPECT_EQ(s.spacer, 0x25CC);
}

}  // namespace

// The print utility's messages and its status window's texts, with the conversions it passes.
TEST_F(TextShipped, EveryPrintMessageAndStatusTextIsThere) {
    // These cases hold at most one conversion, which the argument loop below relies on.
    struct Case {
        const char *id, *types;
    } cases[] = {{"ErrorOpenInput", "s"},    {"ErrorOpenTemp", "s"},
                 {"NoPrintoutFiles", "d"},   {"ManyPrintoutFiles", "d"},
                 {"PrintoutParamsNotFound", ""}, {"RequestError", "d"}};
    for (const Case &c : cases) {
        MessageArgs args;
        // Blanks are not skipped in this loop: a types string "s s" would push "x", 7 and "x",
        // three arguments for two conversions.
        for (const char *t = c.types; *t; ++t)
            args.push_back(*t == 's' ? MessageArg("x") : MessageArg(7));
        std::string text;
        EXPECT_TRUE(FormatMessageText(nullptr, &text, c.id, c.types, args)) << c.id;
        EXPECT_FALSE(text.empty()) << c.id;
    }
    // A message that is found and well formed is returned as text without a box on the screen.
    EXPECT_TRUE(driver->Boxes().empty());
    TextResources t;
    EXPECT_EQ(t.GetWindowText("PrintStatus", "Title", ""), "Printing");
    EXPECT_EQ(t.GetControlText("PrintStatus", "Btn", "Cancel", ""), "Cancel");
    // The wording is left open; the test asks only that no "Unable" notice came back.
    EXPECT_EQ(t.GetControlText("PrintStatus", "Static", "Prepare", "").find("Unable"),
              std::string::npos);
    std::string progress;
    // The text is first checked against "d d s" and then filled. If its conversions differed,
    // GetControlText would return the "Format of message" notice, which has no place for the
    // numbers, and the search for "2 of 5" would fail.
    ASSERT_TRUE(FormatArguments(t.GetControlText("PrintStatus", "Static", "PrintMsg", "d d s"),
                                {2, 5, "notices.prn"}, &progress));
    EXPECT_NE(progress.find("2 of 5"), std::string::npos) << progress;
    EXPECT_NE(progress.find("notices.prn"), std::string::npos) << progress;
}
