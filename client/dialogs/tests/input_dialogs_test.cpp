// The prompts through the headless back end: what each opens with, when OK is available, what
// OK writes back and that Cancel writes nothing; the floating message's five lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "client/controls/custom_control.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/tests/dialogs_support.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/ui/resources.h"

namespace {

// Opens the prompts from the client's own resources. The date format and the custom control's
// window class must be in place before a prompt is created; TearDown undoes them in reverse order
// and clears the controls' pointer before freeing the format. In the callbacks, 1 is the OK button
// and 2 is Cancel.
class InputDialogsTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        dates = std::make_unique<DateFormat>();
        SetControlDates(dates.get());
        CustomControl::RegisterWindowClass();
    }
    void TearDown() override {
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        dates.reset();
        DialogsTest::TearDown();
    }
    std::unique_ptr<DateFormat> dates;
};

TEST_F(InputDialogsTest, NumberOpensEmptyForZeroOrLessAndNeedsADigit) {
    for (long start : {0L, -3L}) {
        long number = start;
        // The expectations inside the callback count only if it runs, so the flag is checked after
        // the prompt returns.
        bool ran = false;
        driver->OnNextModal([&](UiTestDriver &d) {
            ran = true;
            EXPECT_EQ(d.Text(6036), "");
            EXPECT_FALSE(d.Enabled(1));
            // If Return closed the prompt here, the typing below would have no field to go to.
            d.PressKey(VK_RETURN);  // nothing: the field is empty
            d.TypeInto(6036, "4x2");  // the letter is refused by the digits-only field
            EXPECT_EQ(d.Text(6036), "42");
            EXPECT_TRUE(d.Enabled(1));
            d.Press(1);
        });
        EXPECT_EQ(AskNumber(nullptr, "SetNumber", &number, 6), IDOK);
        EXPECT_TRUE(ran);
        EXPECT_EQ(number, 42);
    }
    // A positive value is shown; clearing it disables OK again.
    long number = 17;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(6036), "17");
        EXPECT_TRUE(d.Enabled(1));
        d.FocusOn(6036);
        // The caret goes behind the 17 first, so that the two backspaces remove both digits.
        d.PressKey(VK_END);
        d.TypeInto(6036, "\b\b");
        EXPECT_FALSE(d.Enabled(1));
        d.PressKey(VK_RETURN);
        d.Press(2);
    });
    EXPECT_EQ(AskNumber(nullptr, "SetNumber", &number, 6), IDCANCEL);
    EXPECT_EQ(number, 17);
}

TEST_F(InputDialogsTest, NumberBeyondTheRangeIsRefused) {
    long number = 5;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(6036), "5");
        d.FocusOn(6036);
        d.PressKey(VK_END);
        // The digits are appended to the 5 and make eleven, which just fits the length limit of
        // 11. The refusal therefore comes from the value and not from the field's length.
        d.TypeInto(6036, "9999999999");
        d.Press(1);  // refused: the dialog stays with its text
        EXPECT_EQ(d.Text(6036), "59999999999");
        d.Press(2);
    });
    EXPECT_EQ(AskNumber(nullptr, "SetNumber", &number, 11), IDCANCEL);
    EXPECT_EQ(number, 5);

    long parsed = 0;
    // The limit is 2147483647 whatever the width of long on the platform. Parsing stops at the
    // first character that is not a digit, so "12ab" gives 12, and text without leading digits
    // succeeds with 0.
    EXPECT_TRUE(AskParseNumber("2147483647", &parsed));
    EXPECT_EQ(parsed, 2147483647L);
    EXPECT_FALSE(AskParseNumber("2147483648", &parsed));
    EXPECT_TRUE(AskParseNumber("12ab", &parsed));
    EXPECT_EQ(parsed, 12);
    EXPECT_TRUE(AskParseNumber("ab", &parsed));
    EXPECT_EQ(parsed, 0);
}

TEST_F(InputDialogsTest, TextFlagsPasswordAndUpperCase) {
    struct Case {
        bool password, upper;
        const char *typed, *expected;
    };
    const Case cases[] = {
        {true, false, "Secret1", "Secret1"},
        {false, false, "mixed Case", "mixed Case"},
        {false, true, "mixed Case", "MIXED CASE"},
    };
    for (const Case &c : cases) {
        // The buffer is one larger than the length passed to AskText, to leave room for the
        // terminator; the other text prompts are called in the same way.
        char text[21] = "";
        driver->OnNextModal([&](UiTestDriver &d) {
            EXPECT_EQ((d.Control(6036)->Style() & UI_PASSWORD) != 0, c.password);
            // The buffer is empty, so OK is not available until something is typed.
            EXPECT_FALSE(d.Enabled(1));
            d.TypeInto(6036, c.typed);
            d.Press(1);
        });
        EXPECT_EQ(AskText(nullptr, "SetName", text, 20, c.password, c.upper), IDOK);
        EXPECT_STREQ(text, c.expected);
    }
    // The caller's text is shown and cut to the length on OK.
    char text[6] = "abc";
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(6036), "abc");
        EXPECT_TRUE(d.Enabled(1));
        d.FocusOn(6036);
        d.PressKey(VK_END);
        d.TypeInto(6036, "defg");  // the limit keeps five
        d.Press(1);
    });
    // With a length of 5, "abc" takes only "de" of the typed "defg", which fills the six bytes
    // with the terminator.
    EXPECT_EQ(AskText(nullptr, "SetName", text, 5, false, false), IDOK);
    EXPECT_STREQ(text, "abcde");
}

TEST_F(InputDialogsTest, TypedTextAndCodeGiveUpperCase) {
    char text[11] = "";
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6036, "ab_1");
        d.Press(1);
    });
    // No upper-case flag is passed, unlike in AskText; the typed letters still come back as
    // capitals, while the underscore and the digit are kept.
    EXPECT_EQ(AskTypedText(nullptr, "SetFileName", text, 10, 1), IDOK);
    EXPECT_STREQ(text, "AB_1");

    char code[6] = "";
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(1));
        // This prompt has its field under 6037 instead of 6036.
        d.TypeInto(6037, "lb");
        d.Press(1);
    });
    EXPECT_EQ(AskCode(nullptr, "AskCode", code, 5), IDOK);
    EXPECT_STREQ(code, "LB");
}

TEST_F(InputDialogsTest, TwoTextsWithADisplayOnlyFirst) {
    char first[] = "fixed text";
    char second[9] = "old";
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(6378), "fixed text");
        EXPECT_TRUE(d.Control(6378)->Style() & UI_READONLY);
        d.TypeInto(6378, "zz");  // read-only: nothing changes
        EXPECT_EQ(d.Text(6378), "fixed text");
        EXPECT_EQ(d.Text(6379), "old");
        d.FocusOn(6379);
        d.PressKey(VK_END);
        d.TypeInto(6379, "-and-more");
        d.Press(1);
    });
    // The length of -1 is what makes the first text display-only. The second is limited to 8, so
    // "old" and "-and-more" end as "old-and-".
    EXPECT_EQ(AskTwoTexts(nullptr, "EmailPrintout", first, -1, second, 8), IDOK);
    EXPECT_STREQ(first, "fixed text");
    EXPECT_STREQ(second, "old-and-");
}

TEST_F(InputDialogsTest, TextAndAmountStartsEmptyAndOkIsAlwaysThere) {
    char text[11] = "unchanged";
    double amount = 12.5;
    driver->OnNextModal([&](UiTestDriver &d) {
        // The caller's text is not shown, so the buffer's old content serves only to prove that OK
        // overwrites it.
        EXPECT_EQ(d.Text(6889), "");
        EXPECT_TRUE(d.Enabled(1));
        d.TypeInto(6889, "fine");
        d.Press(1);
    });
    EXPECT_EQ(AskTextAndAmount(nullptr, "Fine", text, 10, &amount, 5, 2), IDOK);
    EXPECT_STREQ(text, "fine");
    // The amount field was not touched, and OK leaves the caller's 12.5 as it was.
    EXPECT_DOUBLE_EQ(amount, 12.5);

    // OK with both fields empty.
    char empty[11] = "x";
    double zero = 0;
    driver->OnNextModal([&](UiTestDriver &d) { d.Press(1); });
    EXPECT_EQ(AskTextAndAmount(nullptr, "Fine", empty, 10, &zero, 5, 2), IDOK);
    // An empty field is written back too, so the "x" is replaced by an empty string.
    EXPECT_STREQ(empty, "");
}

TEST_F(InputDialogsTest, DatesAndAmountsRoundTrip) {
    // Dates are numbers of the form YYYYMMDD and times HHMM. OK is pressed without typing, so the
    // values go into the fields and back; 29 February also checks that a leap day survives.
    long date = 20240229, time = 1745;
    driver->OnNextModal([&](UiTestDriver &d) { d.Press(1); });
    EXPECT_EQ(AskDateTime(nullptr, "AskDateTime", &date, &time), IDOK);
    EXPECT_EQ(date, 20240229);
    EXPECT_EQ(time, 1745);

    long only = 20231231;
    driver->OnNextModal([&](UiTestDriver &d) { d.Press(1); });
    EXPECT_EQ(AskDate(nullptr, "AskDate", &only), IDOK);
    EXPECT_EQ(only, 20231231);

    double amount = 3.25;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_TRUE(d.Enabled(1));
        d.Press(1);
    });
    EXPECT_EQ(AskAmount(nullptr, "AskAmount", &amount, 5, 2), IDOK);
    EXPECT_DOUBLE_EQ(amount, 3.25);
}

TEST_F(InputDialogsTest, CancelWritesNothing) {
    long number = 7;
    char text[11] = "keep";
    char second[11] = "also";
    long date = 20200101;
    driver->OnNextModal([&](UiTestDriver &d) {
        // Something is typed before Cancel, so the field differs from the caller's value and a
        // write-back would show in the checks at the end.
        d.TypeInto(6036, "9");
        d.Press(2);
    });
    EXPECT_EQ(AskNumber(nullptr, "SetNumber", &number, 5), IDCANCEL);
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6036, "zz");
        d.Press(2);
    });
    EXPECT_EQ(AskText(nullptr, "SetName", text, 10, false, false), IDCANCEL);
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6379, "zz");
        d.Press(2);
    });
    EXPECT_EQ(AskTwoTexts(nullptr, "EmailPrintout", text, 10, second, 10), IDCANCEL);
    driver->OnNextModal([&](UiTestDriver &d) { d.Press(2); });
    EXPECT_EQ(AskDate(nullptr, "AskDate", &date), IDCANCEL);
    EXPECT_EQ(number, 7);
    EXPECT_STREQ(text, "keep");
    EXPECT_STREQ(second, "also");
    EXPECT_EQ(date, 20200101);
}

TEST_F(InputDialogsTest, NumberAndLibraryLeavesOutUnknownCodes) {
    Common("message.dat", MessageLine("NoLibraryInLibraryIni", "NoLibraryInLibraryIni %s"));
    std::string ini;
    for (auto [name, code] : {std::pair{"First Library", "L-ONE"}, std::pair{"Third Library", "L-TRE"}}) {
        std::string line = name;
        // The name is padded to 31 characters and the code to 37, so the code starts at offset 31
        // and the address at offset 37.
        line.resize(31, ' ');
        line += code;
        line.resize(37, ' ');
        ini += line + "localhost:1\n";
    }
    Write("install/vembacom/tab/library.ini", ini);
    // The directory is made after library.ini has been written, so that it can find the two
    // libraries.
    LibraryDirectory directory;
    SetRequestDirectory(&directory);
    // Three records of six bytes, each a five-character code with its terminator, so the next code
    // starts 6 further on.
    char codes[3 * 6] = {};
    std::strcpy(codes, "L-ONE");
    std::strcpy(codes + 6, "L-TWO");
    std::strcpy(codes + 12, "L-TRE");
    long number = 0;
    char library[6] = "";
    // L-TWO has no line in library.ini, and the message about it has to be expected before the
    // prompt is called.
    driver->ExpectBox("NoLibraryInLibraryIni L-TWO", IDOK);
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.ListLines(6177), (std::vector<std::string>{"First Library", "Third Library"}));
        EXPECT_EQ(d.Selection(6177), 0);
        EXPECT_EQ(d.Text(6038), "");
        EXPECT_FALSE(d.Enabled(1));
        d.TypeInto(6038, "123");
        d.Control(6177)->SetSelection(1);
        d.Press(1);
    });
    EXPECT_EQ(AskNumberAndLibrary(nullptr, "AskNumberAndLibrary", codes, 3, &number, library), IDOK);
    EXPECT_EQ(number, 123);
    EXPECT_STREQ(library, "L-TRE");
    // The directory is a local object, so the requests must let go of it before the test returns.
    SetRequestDirectory(nullptr);
}

TEST_F(InputDialogsTest, FlyingMessageShowsFiveLines) {
    FlyingMsgDlg dlg;
    ASSERT_TRUE(driver->Open(dlg));
    // This message is opened by the driver and not as a modal prompt, so its texts are set from
    // outside and no callback is needed. The last text holds a two-byte UTF-8 letter, which must
    // come back unchanged.
    dlg.SetTexts("one", "two", "three", "four", "f\xC3\xBCnf");
    const char *expected[] = {"one", "two", "three", "four", "f\xC3\xBCnf"};
    // The five lines have consecutive ids, 6848 to 6852, in the order of the arguments.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(driver->Text(6848 + i), expected[i]);
    dlg.Destroy();
}

}  // namespace
