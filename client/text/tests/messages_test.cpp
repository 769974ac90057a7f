// The message functions over message.dat and error.dat: answers by button code, the silent
// answer of a diagnostic, typed arguments against the conversions, the log file, the error
// texts of error.dat and the display of a failed request.
#include <gtest/gtest.h>

#include <cstdio>

#include "client/text/messages.h"
#include "client/text/tests/text_support.h"
#include "client/transport/server_connection.h"

namespace {

// What the close hook was called with; -1 means it was not called.
int g_closed_with = -1;
void RecordClose(int code) { g_closed_with = code; }

class TextMessages : public TextTest {
protected:
    // The base comes first because it provides the tree written to here. "Two" stands in both
    // message files with different texts, which shows that the program's file wins. The "!GLOBAL"
    // line is a comment, so code -7 has to be found in the common error.dat.
    void SetUp() override {
        TextTest::SetUp();
        tree->Program("eng", "message.dat",
                      MessageLine("Two", "Two lines", "O", ' ', 'I', "%s\\n%s") +
                          MessageLine("Notice", "Notice", "YN", 'C', 'I', "Just so you know") +
                          MessageLine("Ask", "Question", "YNC", '3', 'Q', "Save %s?") +
                          MessageLine("Count", "Count", "OC", '2', 'A', "%d of %s: 100\\%") +
                          MessageLine("Six", "Six", "O", ' ', 'W', "%d %d %d %d %d %d"));
        tree->Common("eng", "message.dat",
                     MessageLine("Two", "Common", "O", ' ', 'I', "common copy") +
                         MessageLine("ExitApp", "Exit", "YN", ' ', 'Q', "Close the program?") +
                         MessageLine("ServerErrorNoText", "Server", "O", ' ', 'W', "The server gave no reason."));
        tree->Program("eng", "error.dat",
                      ErrorLine("C0101", 3, "Login", "The password is wrong") +
                          ErrorLine("!GLOBAL", -7, "Commented", "not read"));
        tree->Common("eng", "error.dat",
                     ErrorLine("GLOBAL", -7, "Transport", "The reply did not arrive") +
                         ErrorLine("GLOBAL", -5, "Transport", "No connection"));
        tree->Common("eng", "window.dat",
                     IdLine("RemoteServiceError.Title", "Server error") + IdLine("global.Title", "Library"));
        // Without a hook, a "Yes" to "ExitApp" would end the test process itself.
        SetCloseApplicationHook(RecordClose);
        g_closed_with = -1;
    }
    void TearDown() override {
        SetCloseApplicationHook(nullptr);
        TextTest::TearDown();
    }
};

TEST_F(TextMessages, AnswersFollowTheButtonCodes) {
    // The file holds a backslash and an "n" between the two conversions; the box shows CR LF in
    // their place.
    driver->ExpectBox("a\r\nb", IDOK);
    EXPECT_EQ(ShowMessage(nullptr, "Two", "s s", {"a", "b"}), 2);  // "O" answers 2
    EXPECT_EQ(driver->Boxes().back().title, "Two lines");
    // The text has two conversions but only one argument is described, so a notice with the id and
    // the given types replaces the message.
    driver->ExpectBox("Format of Message: Two in File message.dat, Inconsistent with: \"s\"", IDOK);
    ShowMessage(nullptr, "Two", "s", {"a"});
    driver->ExpectBox("Just so you know", IDOK);
    EXPECT_EQ(ShowMessage(nullptr, "Notice", ""), 2);  // column 57 "C"
    EXPECT_EQ(driver->Boxes().back().style.buttons, UiBoxButtons::Ok);
    // For "YNC" the answer is the button's place in the letters, not the system code: Cancel is
    // third and gives 3. The '3' in the entry makes the same button the default.
    driver->ExpectBox("Save x?", IDCANCEL);
    EXPECT_EQ(ShowMessage(nullptr, "Ask", "s", {"x"}), 3);
    EXPECT_EQ(driver->Boxes().back().style.default_button, 3);
    driver->ExpectBox("7 of all: 100%", IDCANCEL);
    EXPECT_EQ(ShowMessage(nullptr, "Count", "d s", {7, "all"}), IDCANCEL);
    // An id found in neither file is reported in a box of its own, and the answer is that box's
    // button code.
    driver->ExpectBox("Unable to Find Id: Missing in File: message.dat", IDOK);
    EXPECT_EQ(ShowMessage(nullptr, "Missing", ""), IDOK);
    EXPECT_EQ(driver->Boxes().back().title, "Error");
}

TEST_F(TextMessages, ArgumentsMustFitTheirConversions) {
    // Filled beforehand to show that a failure empties the text rather than leaving it alone.
    std::string text = "left over";
    // A number for a text, a missing argument, more than five conversions: the notice.
    driver->ExpectBox("Inconsistent with: \"d s\"", IDOK);
    EXPECT_FALSE(FormatMessageText(nullptr, &text, "Count", "d s", {"seven", "all"}));
    EXPECT_EQ(text, "");
    driver->ExpectBox("Inconsistent with: \"d s\"", IDOK);
    // The second conversion has no argument left.
    EXPECT_FALSE(FormatMessageText(nullptr, &text, "Count", "d s", {7}));
    driver->ExpectBox("Inconsistent with: \"d d d d d d\"", IDOK);
    EXPECT_FALSE(FormatMessageText(nullptr, &text, "Six", "d d d d d d", {1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(FormatMessageText(nullptr, &text, "Count", "d s", {12, "twelve"}));
    EXPECT_EQ(text, "12 of twelve: 100%");

    // In the first case 42 is padded to five places on the left, "ab" to four on the right, and
    // 255 is written as ff. A width taken from the arguments ("*") is refused even though two
    // numbers are there. The escaped "%" uses up no argument, so an empty list is enough.
    struct Case {
        const char *format;
        MessageArgs args;
        bool ok;
        const char *out;
    } cases[] = {
        {"%5d|%-4s|%x", {42, "ab", 255}, true, "   42|ab  |ff"},
        {"%n", {1}, false, ""},            // no conversion writes through an argument
        {"%*d", {3, 4}, false, ""},
        {"%s", {}, false, ""},
        {"\\%d", {}, true, "%d"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(FormatArguments(c.format, c.args, &out), c.ok) << c.format;
        EXPECT_EQ(out, c.out) << c.format;
    }
    std::string longer;
    EXPECT_TRUE(FormatArguments("%s", {std::string(400, 'x')}, &longer));
    EXPECT_EQ(longer.size(), 255u);
}

TEST_F(TextMessages, DiagnosticsAnswerSilentlyWhenSwitchedOff) {
    tree->Write("data/vembacom/tab/vembacom.ini", "[Main]\ndiagnostic = N\n");
    // Switched off, the answer is the default button's: the third of "YNC" gives 3, the second of
    // "OC" gives 2. An id that is not found gives 1, also without a box.
    EXPECT_EQ(ShowDiagnostic(nullptr, "Ask", "s", {"x"}), 3);
    EXPECT_EQ(ShowDiagnostic(nullptr, "Count", "d s", {1, "x"}), 2);  // "OC", default "C"
    EXPECT_EQ(ShowDiagnostic(nullptr, "Missing", ""), 1);
    EXPECT_TRUE(driver->Boxes().empty());
    // The setting is read again on each call, and a small "y" counts as "Y". IDYES then becomes 1,
    // the first place in "YNC".
    tree->Write("data/vembacom/tab/vembacom.ini", "[Main]\ndiagnostic = y\n");
    driver->ExpectBox("Save x?", IDYES);
    EXPECT_EQ(ShowDiagnostic(nullptr, "Ask", "s", {"x"}), 1);
}

TEST_F(TextMessages, ALogFileTakesTheTextInsteadOfABox) {
    std::FILE *log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    // The formatted text goes to the file with a line feed after it, and the answer is 1 without a
    // question asked.
    EXPECT_EQ(ShowMessageOrLog(nullptr, log, "Count", "d s", {3, "five"}), 1);
    // A stream that was just written must be repositioned before it can be read.
    std::rewind(log);
    char line[100] = {};
    ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
    EXPECT_STREQ(line, "3 of five: 100%\n");
    std::fclose(log);
    EXPECT_TRUE(driver->Boxes().empty());
}

TEST_F(TextMessages, ErrorDatTexts) {
    RequestErrorFields r;
    r.error_code = -7;
    // With show off the text is still put into the result, only the box is left out.
    EXPECT_TRUE(ShowErrorDatMessage(nullptr, "GLOBAL", r, false));
    EXPECT_EQ(r.error_text, "The reply did not arrive");
    EXPECT_TRUE(driver->Boxes().empty());

    // The box has the program's title; what identifies the error goes to the log.
    driver->ExpectBox("The reply did not arrive", IDOK);
    // Capturing has to begin before the call, since the log line is written to stderr while it
    // runs. The line has the entry's title, the section in lower case and the code.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowRequestError(nullptr, r, true), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Transport, global -7"), std::string::npos);
    EXPECT_EQ(driver->Boxes().back().title, "Library");

    RequestErrorFields program;
    program.error_code = 3;
    EXPECT_TRUE(ShowErrorDatMessage(nullptr, "C0101", program, false));
    EXPECT_EQ(program.error_text, "The password is wrong");

    // A code without a line in error.dat is reported even though show is off, and the answer is
    // false.
    RequestErrorFields missing;
    missing.error_code = -33;
    driver->ExpectBox("Error Code: -33\r\n\r\nService: GLOBAL\r\n\r\nNot Found in File: error.dat", IDOK);
    EXPECT_FALSE(ShowErrorDatMessage(nullptr, "GLOBAL", missing, false));
}

TEST_F(TextMessages, ExitAppAfterNoConnectionClosesInOrder) {
    RequestErrorFields r;
    r.error_code = -5;
    // The "ExitApp" question follows code -5 whatever show says. "No" comes first, while
    // g_closed_with is still -1, so that the 1 afterwards can only stem from "Yes".
    driver->ExpectBox("Close the program?", IDNO);
    EXPECT_TRUE(ShowErrorDatMessage(nullptr, "GLOBAL", r, false));
    EXPECT_EQ(g_closed_with, -1);
    driver->ExpectBox("Close the program?", IDYES);
    EXPECT_TRUE(ShowErrorDatMessage(nullptr, "GLOBAL", r, false));
    EXPECT_EQ(g_closed_with, 1);
}

TEST_F(TextMessages, AServerErrorHasTheProgramsTitleAndLogsTheRequest) {
    // Service and action stand in columns of ten characters. The log keeps the service's padding,
    // hence the five blanks in "c0101     get 5". The terminating zero is not part of the request,
    // so the length leaves it out.
    const char request[] = "C0101     GET       L-BIB";
    SetLastRequestText(request, sizeof request - 1);
    RequestErrorFields r;
    r.error_code = 5;
    r.error_text = "Wrong password";
    EXPECT_EQ(ShowRequestError(nullptr, r, false), 1);
    EXPECT_TRUE(driver->Boxes().empty());
    driver->ExpectBox("Wrong password", IDOK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowRequestError(nullptr, r, true), IDOK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Server error, c0101     get 5"), std::string::npos);
    // With no main window the title is "global.Title" of window.dat.
    EXPECT_EQ(driver->Boxes().back().title, "Library");

    // The main window's title without the library and connection texts after it.
    UiWindow main;
    // The title is cut at the long run of blanks; the single blank in "Lender 5.0" does not end
    // it.
    ASSERT_TRUE(main.Create(nullptr, 0, {0, 0, 100, 100}, "Lender 5.0          L-BIB          Connected"));
    app->SetMainWindow(&main);
    // A reply without a text: a sentence of the message texts in its place.
    r.error_text = "   ";
    driver->ExpectBox("The server gave no reason.", IDOK);
    EXPECT_EQ(ShowRequestError(nullptr, r, true), IDOK);
    EXPECT_EQ(driver->Boxes().back().title, "Lender 5.0");
    // The window is a local of this test, so the application must let go of it before it is
    // destroyed.
    app->SetMainWindow(nullptr);
    main.Destroy();
}

}  // namespace
