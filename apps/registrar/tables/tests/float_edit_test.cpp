// The validating cell edit: the tables of each column type typed keystroke by keystroke, the
// lists that end with a comma, range items without '-', a FLOAT value set without a comma,
// the check of a paste, the input hint on a refusal and the end of an edit.
#include <gtest/gtest.h>

#include "apps/registrar/tables/float_edit.h"
#include "apps/registrar/tables/tests/tables_ui_support.h"

namespace {

class FloatEditTest : public TablesUiTest {
protected:
    void SetUp() override {
        TablesUiTest::SetUp();
        ASSERT_TRUE(driver->Open(host));
        ASSERT_TRUE(edit.Create(&host.list, 8264, {0, 0, 100, 20}));
    }
    void TearDown() override {
        edit.Destroy();
        host.Destroy();
        TablesUiTest::TearDown();
    }
    void Begin(const std::string &type, const std::string &valueSet, const std::string &wildcards = "",
               const std::string &options = "") {
        edit.BeginEdit(0, 1, "", type, valueSet, options, wildcards, 20);
        host.log.hints.clear();
    }
    /// Types each character; the text after each keystroke, joined by '|'.
    std::string Typed(const std::string &keys) {
        std::string out;
        for (char c : keys) {
            app->TypeChar(char32_t(static_cast<unsigned char>(c)));
            out += (out.empty() ? "" : "|") + edit.Text();
        }
        return out;
    }
    /// Each line: a fresh edit, the keys typed, the texts expected after each.
    struct Row { const char *keys; const char *texts; };
    void Check(const std::string &type, const std::string &valueSet, const std::string &wildcards,
               std::initializer_list<Row> rows) {
        for (const Row &row : rows) {
            Begin(type, valueSet, wildcards);
            EXPECT_EQ(Typed(row.keys), row.texts) << type << " {" << valueSet << "} " << wildcards << ": " << row.keys;
        }
    }
    FakeTable host;
    CFloatEdit edit;
};

TEST_F(FloatEditTest, NumberRangesAcceptTheBeginningOfANumberInRange) {
    Check("NUM", "10-20", "", {{"15", "1|15"}, {"3", ""}, {"21", "2|2"}, {"20", "2|20"}, {"a", ""}});
    Check("NUM", "100-250", "", {{"1", "1"}, {"2", "2"}, {"250", "2|25|250"}, {"3", ""}, {"26", "2|2"}, {"2501", "2|25|250|250"}});
    // A number list that ends with a comma accepts what the list without it accepts.
    Check("NUM", "10-20,", "", {{"15", "1|15"}, {"3", ""}});
    // An item without '-' is the one value.
    Check("NUM", "5,10-20", "", {{"5", "5"}, {"6", ""}, {"12", "1|12"}});
    // A wildcard list that ends with a comma does not open the type to every character.
    Check("NUM", "", "-,", {{"1-2", "1|1-|1-2"}, {"+", ""}});
    Begin("NUM", "10-20");
    Typed("3");
    EXPECT_EQ(host.log.hints, (std::vector<int>{1}));  // the input hint of the column
    EXPECT_TRUE(edit.DigitsOnly());
    Begin("NUM", "10-20", "-");
    EXPECT_FALSE(edit.DigitsOnly());
}

TEST_F(FloatEditTest, CharacterRangesWildcardsAndMixedRanges) {
    Check("ALPHA", "A-F", "", {{"ABCDEF", "A|AB|ABC|ABCD|ABCDE|ABCDEF"}, {"G", ""}, {"a", ""}, {"-", ""}});
    Check("ALPHA", "A-F", "-", {{"A-F", "A|A-|A-F"}, {"G", ""}});
    Check("ALPHA", "", "", {{"aZ", "a|aZ"}, {"1", ""}});
    Check("ALPHA", "", "/", {{"a/b", "a|a/|a/b"}, {"1", ""}});
    // A trailing comma no longer lets every character through.
    Check("ALPHA", "A-C,", "", {{"B", "B"}, {"X", ""}});
    Check("ALPHA", "A-C,X", "", {{"X", "X"}, {"Y", ""}});
    Check("ALPHA_NUM", "A-C,1-12", "", {{"B", "B"}, {"D", ""}, {"12", "1|12"}, {"13", "1|1"}});
    Check("ALPHA_NUM", "A-C,1-12,", "", {{"Z", ""}, {"9", "9"}});
    Check("ALPHA_NUM", "", "", {{"a1", "a|a1"}, {"-", ""}});
    Check("TEXT", "", "", {{"a -", "a|a |a -"}});
    // A character beyond ASCII: any text takes it, no letter rule does.
    Begin("TEXT", "");
    app->TypeChar(U'\u0416');
    EXPECT_EQ(edit.Text(), "\xD0\x96");
    Begin("ALPHA", "");
    app->TypeChar(U'\u00E9');
    EXPECT_EQ(edit.Text(), "");
    Begin("ALPHA_NUM", "1-9");
    EXPECT_EQ(edit.InMixedRanges("B", 'B'), 0);  // a letter needs a letter item
    EXPECT_EQ(CFloatEdit::InCharRanges('D', " A - F , X "), 1);
    EXPECT_EQ(CFloatEdit::InNumberRanges("A15", "10-20"), 1);
}

TEST_F(FloatEditTest, FloatPrecisionTimeAndDate) {
    Check("FLOAT_DOT", "3,2", "", {{"123.45", "1|12|123|123.|123.4|123.45"}, {"1234", "1|12|123|123"},
                                     {"1.234", "1|1.|1.2|1.23|1.23"}, {".5", ".|.5"}});
    Check("FLOAT_DOT", "3,2", "-", {{"-.", "-|-"}, {"-1.", "-|-1|-1."}});
    // Without a comma: digits and one point, without limits.
    Check("FLOAT_NO_DOT", "9", "", {{"12345.678", "1|12|123|1234|12345|12345.|12345.6|12345.67|12345.678"},
                                     {"1.2.", "1|1.|1.2|1.2"}});
    Check("TIME", "", "", {{"2359", "2|23|235|2359"}, {"3", ""}, {"24", "2|2"}, {"236", "2|23|23"},
                           {"23591", "2|23|235|2359|2359"}, {"a", ""}});
    Check("DATE", "", "", {
        {"20240", "2|20|202|2024|20240"}, {"20241", "2|20|202|2024|20241"}, {"20242", "2|20|202|2024|2024"},
        {"202402", "2|20|202|2024|20240|202402"}, {"202413", "2|20|202|2024|20241|20241"},
        {"20240229", "2|20|202|2024|20240|202402|2024022|20240229"},
        {"20230229", "2|20|202|2023|20230|202302|2023022|2023022"},
        {"2024023", "2|20|202|2024|20240|202402|202402"},
        {"2024033", "2|20|202|2024|20240|202403|2024033"},
        {"00000229", "0|00|000|0000|00000|000002|0000022|00000229"},
        {"99990229", "9|99|999|9999|99990|999902|9999022|99990229"},
        {"19000229", "1|19|190|1900|19000|190002|1900022|1900022"},
        {"20240431", "2|20|202|2024|20240|202404|2024043|2024043"},
    });
}

TEST_F(FloatEditTest, APasteIsCheckedAloneAndARefusalKeepsTheText) {
    Begin("NUM", "10-20");
    Typed("1");
    edit.SetEditSelection(0, 0);
    app->SetClipboardText("12");
    driver->PressKey('V', UI_MOD_CTRL);
    EXPECT_EQ(edit.Text(), "121");  // only the clipboard text was checked
    EXPECT_TRUE(host.log.hints.empty());
    app->SetClipboardText("3x");
    driver->PressKey('V', UI_MOD_CTRL);
    EXPECT_EQ(edit.Text(), "121");
    EXPECT_EQ(host.log.hints, (std::vector<int>{1}));
}

TEST_F(FloatEditTest, TheEditEndsWithItsTextOrWithNothingAfterEscape) {
    edit.BeginEdit(2, 1, "12  ", "NUM", "", "", "", 5);
    EXPECT_EQ(edit.Text(), "12");
    EXPECT_EQ(edit.previousText, "12");
    edit.SetEditSelection(2, 2);
    Typed("3");
    Key(VK_RETURN);
    edit.BeginEdit(2, 1, "7", "NUM", "", "", "", 5);
    Key(VK_ESCAPE);
    edit.BeginEdit(3, 1, "8", "NUM", "", "", "", 5);
    Key(VK_DOWN);
    auto ends = host.Ends();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0].text, "123");
    EXPECT_FALSE(ends[1].has_text);
    EXPECT_EQ(ends[2].text, "8");
    EXPECT_EQ(ends[2].line, 3);
    EXPECT_FALSE(host.Ended());
    // The case option converts what is typed; another word keeps it.
    edit.BeginEdit(0, 0, "", "TEXT", "", "UPPER", "", 10);
    edit.BeginEdit(0, 0, "", "TEXT", "", "upper", "", 10);
    Typed("ab");
    EXPECT_EQ(edit.Text(), "AB");
}

}  // namespace
