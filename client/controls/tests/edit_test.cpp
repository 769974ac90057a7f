// The client's edit as a user types into it: the byte limit, the input types, pastes, the
// display code page, the long-text button and popup, auto input, the return-key and mail
// edits, and the full-text edit of the popup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/controls/edit.h"
#include "client/controls/frame_services.h"
#include "client/controls/long_text.h"
#include "client/controls/tests/controls_support.h"
#include "client/core/settings.h"
#include "client/text/fonts.h"
#include "client/ui/backend.h"

namespace {

constexpr int kEdits = 7170;
constexpr int kFirst = 7171, kLong = 7178, kReturn = 7179, kMail = 7180;

class EditTest : public ControlsTest {
protected:
    // The cast holds because the fixture's SetUp builds the app over a HeadlessBackend.
    HeadlessBackend &Headless() { return static_cast<HeadlessBackend &>(app->Backend()); }
    // Counts the beeps in the backend's whole sound list, so tests take the number before an
    // action and compare the difference.
    int Beeps() const {
        int n = 0;
        for (const auto &s : static_cast<HeadlessBackend &>(app->Backend()).Sounds()) n += s == "beep:0";
        return n;
    }
    // The 1344s the host heard for the id.
    static int Changes(const TableHost &host, int id) {
        int n = 0;
        for (const auto &e : host.received) n += e.message == kMsgEditChanged && e.wparam == id;
        return n;
    }
    // Null when the control found under the id is not a VembaEdit.
    static VembaEdit *Edit(TableHost &host, int id) {
        return dynamic_cast<VembaEdit *>(host.table.GetControl(id, 0));
    }
};

TEST_F(EditTest, TheLimitCountsBytesAndASelectionDoesNotCount) {
    struct Case { const char *typed; const char *shown; int beeps; };
    // The e acute takes two bytes in UTF-8, so five of them fill a limit of ten and the sixth is
    // refused with one beep. A character is taken whole or not at all: after nine ASCII letters
    // one byte is free, and the accented letter is refused rather than split.
    const Case cases[] = {
        {"abcdefghijk", "abcdefghij", 1},       // the eleventh ASCII character
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 1},
        {"abcdefgh\xC3\xA9", "abcdefgh\xC3\xA9", 0},  // exactly ten bytes
        {"abcdefghi\xC3\xA9", "abcdefghi", 1},        // a two-byte character past the ninth
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh host for each case, so the field starts empty.
        TableHost host(kEdits, "EditsDlg");
        host.table.AddEdit(kFirst, 10);
        ASSERT_TRUE(driver->Open(host));
        int before = Beeps();
        driver->TypeInto(kFirst, c.typed);
        EXPECT_EQ(driver->Text(kFirst), c.shown);
        EXPECT_EQ(Beeps() - before, c.beeps);
    }
    TableHost host(kEdits, "EditsDlg");
    host.table.AddEdit(kFirst, 10);
    ASSERT_TRUE(driver->Open(host));
    driver->TypeInto(kFirst, "abcdefghij");
    driver->SelectText(kFirst, 0, 3);
    int before = Beeps();
    driver->TypeInto(kFirst, "xy");  // replaces the three selected bytes
    EXPECT_EQ(driver->Text(kFirst), "xydefghij");
    EXPECT_EQ(Beeps(), before);
    // Ten changes from the first typing and two from "xy". Replacing the selection is part of the
    // change that "x" makes: the text goes from 10 bytes to 8, then "y" makes it 9, so the limit
    // is never met and nothing beeps.
    EXPECT_EQ(Changes(host, kFirst), 12);
    driver->PressKey(VK_BACK);
    EXPECT_EQ(driver->Text(kFirst), "xdefghij");
    EXPECT_EQ(Changes(host, kFirst), 13);
}

TEST_F(EditTest, InputTypesRefuseWhatTheyDoNotAccept) {
    struct Case { int type; int max; const char *typed; const char *shown; int beeps; };
    // Each refused character beeps once and typing goes on with the next, so "1.a+-2" loses four
    // characters and leaves "12". In type 3 with a maximum of 2 a first 0 is accepted, since it
    // may begin "01", and only the second, which would make the value 0, is refused; without a
    // maximum the first 0 is refused at once. In "1-2-3" the second dash is dropped and the 3
    // joins the 2.
    const Case cases[] = {
        {2, 10, "1.a+-2", "12", 4},   // digits only: period, letters and signs refused
        {2, 0, "7x8", "78", 1},       // also without a maximum length
        {3, 2, "00", "0", 1},         // a value of 0 refused when typed
        {3, 2, "01", "01", 0},        // a code with a leading zero
        {3, 0, "0", "", 1},
        {3, 10, "105", "105", 0},
        {5, 10, "12-3", "12-3", 0},
        {5, 10, "123/4", "123/4", 0},
        {5, 10, "-12", "12", 1},      // no separator first
        {5, 10, "1-2-3", "1-23", 1},  // one separator at most
        {4, 0, "xYN", "Y", 2},        // Y or N only
        {1, 10, "a_$1-", "a_$1", 1},
        {6, 5, "+-", "+", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.typed);
        TableHost host(kEdits, "EditsDlg");
        host.table.AddEdit(kFirst, c.max);
        ASSERT_TRUE(driver->Open(host));
        Edit(host, kFirst)->SetInputType(c.type);
        int before = Beeps();
        driver->TypeInto(kFirst, c.typed);
        EXPECT_EQ(driver->Text(kFirst), c.shown);
        EXPECT_EQ(Beeps() - before, c.beeps);
    }
}

TEST_F(EditTest, PastesAreCleanedAndCutAtTheLimitWhateverTheirWay) {
    struct Case { const char *clip; int max; const char *shown; int beeps; };
    // A line break turns into one space, with or without a limit. In the third case the clip has
    // 11 bytes and a cut at ten would fall inside the last accented letter, so only four of them
    // stay and the text ends at 9 bytes. A paste that is cut beeps once, however much is lost.
    const Case cases[] = {
        {"ab\r\ncd", 10, "ab cd", 0},
        {"abcdefghijklmn", 10, "abcdefghij", 1},
        {"a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, "a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 1},
        {"ab\r\ncd", 0, "ab cd", 0},
    };
    for (int way = 0; way < 3; ++way)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(way) + " " + c.clip);
            TableHost host(kEdits, "EditsDlg");
            host.table.AddEdit(kFirst, c.max);
            ASSERT_TRUE(driver->Open(host));
            app->SetClipboardText(c.clip);
            int before = Beeps();
            driver->FocusOn(kFirst);
            if (way == 0) driver->PressKey('V', UI_MOD_CTRL);
            else if (way == 1) driver->PressKey(VK_INSERT, UI_MOD_SHIFT);
            else driver->PasteInto(kFirst);  // the context menu
            EXPECT_EQ(driver->Text(kFirst), c.shown);
            EXPECT_EQ(Beeps() - before, c.beeps);
            // A paste is a single change whatever its length, where typing reports one for every
            // character.
            EXPECT_EQ(Changes(host, kFirst), 1);
        }
}

TEST_F(EditTest, ATextOutsideTheDisplayCodePageIsKeptAndReadOnly) {
    WriteCommonSetting("Main", "DisplayCodePage", "1252");
    TableHost host(kEdits, "EditsDlg");
    host.table.AddEdit(kFirst, 20);
    ASSERT_TRUE(driver->Open(host));
    VembaEdit *edit = Edit(host, kFirst);
    const std::string polish = "\xC5\x81\xC3\xB3" "d\xC5\xBA";  // L with stroke, o acute, d, z acute
    edit->SetText(polish);
    // Code page 1252 has the o acute but neither the L with stroke nor the z acute, so those two
    // show as question marks. Value still returns the full text, and read-only keeps typing from
    // replacing it with what is shown.
    EXPECT_EQ(driver->Text(kFirst), "?\xC3\xB3" "d?");
    EXPECT_TRUE(edit->Style() & UI_READONLY);
    EXPECT_EQ(edit->Value(), polish);
    driver->TypeInto(kFirst, "x");
    EXPECT_EQ(edit->Value(), polish);
    edit->SetText("Plain \xC3\xA9");  // e acute is in the code page
    // The next text that fits the code page makes the edit writable again; the state follows the
    // latest text and does not stick.
    EXPECT_FALSE(edit->Style() & UI_READONLY);
    EXPECT_EQ(edit->Value(), "Plain \xC3\xA9");
    driver->TypeInto(kFirst, "x");
    EXPECT_EQ(edit->Value(), "Plain \xC3\xA9x");
}

TEST_F(EditTest, TheLongTextButtonComesFromTheLengthAndTheThreshold) {
    struct Case { int length; int max; bool button; };
    // The sign chooses the button and the size is the limit: -120 means 120 bytes without a
    // button. For positive lengths the button starts at 100, so 99 has none.
    const Case cases[] = {{-120, 120, false}, {120, 120, true}, {99, 99, false}, {100, 100, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        TableHost host(kEdits, "EditsDlg");
        host.table.AddEdit(kLong, c.length);
        ASSERT_TRUE(driver->Open(host));
        VembaEdit *edit = Edit(host, kLong);
        EXPECT_EQ(edit->MaxLength(), c.max);
        EXPECT_EQ(edit->LongText() != nullptr, c.button);
        EXPECT_EQ(host.FindChild(kLongTextButtonId) != nullptr, c.button);
        if (!c.button) continue;
        UiRect e = edit->Rect(), b = edit->LongText()->Rect();
        EXPECT_EQ(e.right, b.left);
        EXPECT_EQ(b.Width(), kLongTextButtonWidth);
        // The button's width comes out of the edit's own 400 pixels, so the pair covers the area
        // the edit had alone.
        EXPECT_EQ(e.Width(), 400 - kLongTextButtonWidth);
        // The button follows the edit.
        edit->Move({e.left + 10, e.top, e.right + 10, e.bottom});
        // e is still the rectangle from before the move, hence the 10 added to its right edge.
        EXPECT_EQ(edit->LongText()->Rect().left, e.right + 10);
        edit->Enable(false);
        EXPECT_FALSE(edit->LongText()->Enabled());
        edit->Show(false);
        EXPECT_FALSE(edit->LongText()->Visible());
    }
}

TEST_F(EditTest, F3OpensThePopupBelowTheEditAndEnterTakesItsText) {
    TableHost host(kEdits, "EditsDlg");
    host.table.AddEdit(kLong, 120);
    ASSERT_TRUE(driver->Open(host));
    VembaEdit *edit = Edit(host, kLong);
    driver->TypeInto(kLong, "short");
    // Taken after typing "short", so that the popup's own effect can be told apart from the five
    // changes before it.
    int changes = Changes(host, kLong);
    driver->PressKey(VK_F3);
    LongTextPopup *popup = edit->LongText()->Popup();
    ASSERT_NE(popup, nullptr);
    UiRect e = edit->Rect();
    // The edit's rectangle is relative to the host, so the host's corner is added to get screen
    // coordinates. The popup starts at the edit's top and reaches three heights past its bottom,
    // four edit heights in all.
    UiRect expect{host.Rect().left + e.left, host.Rect().top + e.top, host.Rect().left + e.right,
                  host.Rect().top + e.bottom + 3 * e.Height()};
    EXPECT_EQ(popup->Rect(), expect);
    EXPECT_EQ(popup->Edit().Text(), "short");
    EXPECT_EQ(app->Focus(), &popup->Edit());
    // These characters go to whatever has the focus, here the popup's edit, and land after the
    // existing text.
    for (char c : std::string(" and long")) app->TypeChar(char32_t(c));
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(edit->LongText()->Popup(), nullptr);
    EXPECT_EQ(driver->Text(kLong), "short and long");
    // The edit takes the popup's text as one change, although nine characters were typed there.
    EXPECT_EQ(Changes(host, kLong), changes + 1);
    EXPECT_EQ(app->Focus(), edit);
    EXPECT_FALSE(host.Ended());  // Enter never reached the dialog's default button

    // Losing the focus closes the popup and keeps the old text.
    driver->PressKey(VK_F3);
    ASSERT_NE(edit->LongText()->Popup(), nullptr);
    // Typed into the popup only, so the mark must be missing from the edit after the popup closes
    // without Enter.
    app->TypeChar('!');
    driver->FocusOn(kFirst);
    EXPECT_EQ(edit->LongText()->Popup(), nullptr);
    EXPECT_EQ(driver->Text(kLong), "short and long");
    EXPECT_EQ(Changes(host, kLong), changes + 1);

    // Near the work area's bottom the popup moves up.
    host.Move({100, 900, 100 + host.Rect().Width(), 900 + host.Rect().Height()});
    // Acts as a click on the button and opens the same popup as F3.
    edit->LongText()->OnReflectedClick();
    popup = edit->LongText()->Popup();
    ASSERT_NE(popup, nullptr);
    // The whole popup moves up and keeps its four edit heights; its bottom edge ends at 982.
    EXPECT_EQ(popup->Rect().top, 984 - 4 * e.Height() - 2);
    EXPECT_EQ(popup->Rect().Height(), 4 * e.Height());
}

TEST_F(EditTest, AutoInputCutsPadsAndChoosesByPrefix) {
    WriteCommonSetting("Pad", "AutoInputMethod", "4");
    WriteCommonSetting("Pad", "AutoInput1", "8");
    WriteCommonSetting("Cut", "AutoInputMethod", "1");
    // Skip 2, take 6, for an input of 12: ABCDEFGHIJKL becomes CDEFGH as soon as the twelfth
    // character arrives, without Enter. Eleven characters are left as typed.
    WriteCommonSetting("Cut", "AutoInput1", "2,6,12");
    WriteCommonSetting("Bad", "AutoInputMethod", "1");
    // Skipping 5 and taking 6 needs 11 characters where the input has 7, and the mode stays off.
    WriteCommonSetting("Bad", "AutoInput1", "5,6,7");
    WriteCommonSetting("Long", "AutoInputMethod", "44");  // not one character: absent
    WriteCommonSetting("AutoInputItemBarcode", "AutoInputMethod", "3");
    WriteCommonSetting("AutoInputItemBarcode", "AutoInput1", "1,3");
    // Each row gives a prefix, how many characters to skip and how many to take. A1XY12345Z
    // matches A1, skips 2 and takes 5, giving XY123; B12345 skips 1 and takes 2, giving 12.
    // ZZ1234567 matches neither row and falls back to "1,3", giving Z12.
    Write("data/vembacom/tab/AutoInp3.dat", "! prefix table\n\nA1    02 5   \nB     01 2\n");
    struct Case { const char *section; int kind; const char *typed; bool enter; const char *shown; };
    const Case cases[] = {
        {"Pad", 0, "123", true, "00000123"},
        {"Pad", 0, "123456789", true, "123456789"},
        {"Cut", 0, "ABCDEFGHIJKL", false, "CDEFGH"},
        {"Cut", 0, "ABCDEFGHIJK", false, "ABCDEFGHIJK"},
        {"Bad", 0, "ABCDEFGHIJKL", false, "ABCDEFGHIJKL"},  // switched off
        {"Long", 2, "A1XY12345Z", true, "XY123"},           // the kind's section
        {"Long", 2, "B12345", true, "12"},
        {"Long", 2, "ZZ1234567", true, "Z12"},               // no prefix: AutoInput1's
        {"Long", 2, "A1", true, ""},                         // shorter than the offset
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.typed);
        TableHost host(kEdits, "EditsDlg");
        host.table.AddEdit(kFirst, 40);
        ASSERT_TRUE(driver->Open(host));
        VembaEdit *edit = Edit(host, kFirst);
        // Kind 2 makes the edit turn to AutoInputItemBarcode when the named section has no usable
        // method, which is how "Long" reaches method 3.
        edit->ApplyAutoInput(c.section, nullptr, c.kind);
        driver->TypeInto(kFirst, c.typed);
        if (c.enter) driver->PressKey(VK_RETURN);
        EXPECT_EQ(driver->Text(kFirst), c.shown);
    }
    TableHost host(kEdits, "EditsDlg");
    host.table.AddEdit(kFirst, 40);
    ASSERT_TRUE(driver->Open(host));
    VembaEdit *edit = Edit(host, kFirst);
    edit->ApplyAutoInput("Bad", nullptr, 0);
    EXPECT_EQ(edit->AutoInputMode(), 0);
    edit->ApplyAutoInput("Long", nullptr, 2);
    EXPECT_EQ(edit->AutoInputMode(), 3);
    // The comment line and the blank line of the file are not counted.
    EXPECT_EQ(edit->PrefixTable().size(), 2u);
    // The edit was added with a limit of 40; 0 means none, so a long input can arrive whole before
    // it is cut.
    EXPECT_EQ(edit->MaxLength(), 0);
    // A null section switches off the mode set by the call before.
    edit->ApplyAutoInput(nullptr, nullptr, 0);
    EXPECT_EQ(edit->AutoInputMode(), 0);
}

// A host that notes the return edit's text whenever its 1135 comes.
class ReturnHost : public TableHost {
public:
    using TableHost::TableHost;
    std::vector<std::string> confirmed;
    // The high word of wparam is the notification code and the low word the control's id. The text
    // is read while the message is handled, so it shows what the field held at that moment, and
    // the event then goes on to the table as usual.
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == UI_COMMAND && ((e.wparam >> 16) & 0xFFFF) == kNotifyEditReturn &&
            (e.wparam & 0xFFFF) == kReturn)
            confirmed.push_back(FindChild(kReturn)->Text());
        return TableHost::OnMessage(e);
    }
};

TEST_F(EditTest, ReturnConfirmsTheFieldAfterTheAutoInputAndNeverTheDialog) {
    WriteCommonSetting("Pad", "AutoInputMethod", "4");
    WriteCommonSetting("Pad", "AutoInput1", "6");
    ReturnHost host(kEdits, "EditsDlg");
    host.table.AddReturnEdit(kReturn, 20);
    ASSERT_TRUE(driver->Open(host));
    Edit(host, kReturn)->ApplyAutoInput("Pad", nullptr, 0);
    driver->TypeInto(kReturn, "42");
    driver->PressKey(VK_RETURN);
    // "42" is already padded to six digits when the notification comes, so the auto input runs
    // before the confirmation.
    EXPECT_EQ(host.confirmed, (std::vector<std::string>{"000042"}));
    driver->PressKey(VK_RETURN);
    // Enter confirms again even though the text has not changed since the last time.
    EXPECT_EQ(host.confirmed.size(), 2u);
    EXPECT_FALSE(host.Ended());
    EXPECT_EQ(driver->Text(kReturn), "000042");
}

TEST_F(EditTest, TheMailButtonOpensTheMailerWithTheAddressWhileEnabled) {
    std::vector<std::string> opened;
    SetMailerDialogHook([&](UiWindow *, const std::string &address) { opened.push_back(address); });
    TableHost host(kEdits, "EditsDlg");
    host.table.AddMailerEdit(kMail, 60);
    ASSERT_TRUE(driver->Open(host));
    auto *edit = dynamic_cast<AMailEdit *>(host.table.GetControl(kMail, BDLG_EDIT_MAILER));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->MailButton(), nullptr);
    UiRect e = edit->Rect(), b = edit->MailButton()->Rect();
    EXPECT_EQ(b.Width(), b.Height());
    EXPECT_EQ(b.Height(), 24);
    // The button is a square as high as the edit, and its 24 pixels are taken from the edit's
    // width of 240.
    EXPECT_EQ(e.Width(), 240 - 24);
    EXPECT_EQ(b.left, e.right);
    driver->TypeInto(kMail, "reader@example.org");
    driver->Press(kMailButtonId);
    EXPECT_EQ(opened, (std::vector<std::string>{"reader@example.org"}));
    EXPECT_EQ(driver->Text(kMail), "reader@example.org");
    edit->Enable(false);
    EXPECT_FALSE(driver->Enabled(kMailButtonId));
    driver->Press(kMailButtonId);
    EXPECT_EQ(opened.size(), 1u);

    // Without its dialog item the edit gets no button.
    AMailEdit lone(&host, 9999, 60);
    // This edit is not in the host's table, so no set-up pass reaches it and SetupControl is
    // called by hand.
    lone.SetupControl();
    EXPECT_EQ(lone.MailButton(), nullptr);
    SetMailerDialogHook(nullptr);
}

TEST_F(EditTest, TheFullTextEditCountsBytesAndPastesAtMost5000) {
    std::string buffer = "";
    LongTextPopup popup(nullptr, 0, 0, 0, 0, nullptr, 10, 0, &buffer, nullptr);
    ASSERT_TRUE(driver->Open(popup));
    // Exactly ten bytes, the popup's limit, so the "y" that follows is refused with a beep.
    driver->TypeInto(kLongTextEditId, "abc......x");
    int before = Beeps();
    driver->TypeInto(kLongTextEditId, "y");
    EXPECT_EQ(driver->Text(kLongTextEditId), "abc......x");
    EXPECT_EQ(Beeps(), before + 1);
    driver->PressKey(VK_BACK);
    driver->TypeInto(kLongTextEditId, "\xC3\xA9");  // two bytes where only one is free
    EXPECT_EQ(driver->Text(kLongTextEditId), "abc......");
    driver->TypeInto(kLongTextEditId, "z");
    EXPECT_EQ(driver->Text(kLongTextEditId), "abc......z");
    driver->PressKey(VK_RETURN);
    EXPECT_TRUE(popup.Ended());
    EXPECT_EQ(popup.EndCode(), IDOK);
    // The popup hands its result back through the string passed to its constructor, once Enter has
    // ended it with IDOK.
    EXPECT_EQ(buffer, "abc......z");

    std::string unlimited;
    // A length of -1 lifts the limit on the text, which leaves the paste's own cap as the one
    // being tested: 6000 characters go in and 5000 stay.
    LongTextPopup wide(nullptr, 0, 0, 0, 0, nullptr, -1, 0, &unlimited, nullptr);
    ASSERT_TRUE(driver->Open(wide));
    app->SetClipboardText(std::string(6000, 'k'));
    driver->PasteInto(kLongTextEditId);
    EXPECT_EQ(driver->Text(kLongTextEditId).size(), AFullTextEdit::kMaxPaste);
    app->SetClipboardText("ab\r\ncd");
    // Selects the whole text, so the next paste replaces it instead of adding to it.
    driver->SelectText(kLongTextEditId, 0, 5000);
    driver->PressKey('V', UI_MOD_CTRL);
    EXPECT_EQ(driver->Text(kLongTextEditId), "ab cd");
}

}  // namespace

namespace {

TEST_F(EditTest, KindsFiveSixAndSevenAreTheEdits) {
    TableHost host(kEdits, "EditsDlg");
    // AddOfKind answers with a negative number when it cannot add the control.
    ASSERT_GE(host.table.AddOfKind(kFirst, BDLG_EDIT), 0);
    ASSERT_GE(host.table.AddOfKind(kMail, BDLG_EDIT_MAILER), 0);
    ASSERT_GE(host.table.AddOfKind(kReturn, BDLG_RETURN_EDIT), 0);
    ASSERT_TRUE(driver->Open(host));
    EXPECT_NE(dynamic_cast<VembaEdit *>(host.table.GetControl(kFirst, BDLG_EDIT)), nullptr);
    auto *mail = dynamic_cast<AMailEdit *>(host.table.GetControl(kMail, BDLG_EDIT_MAILER));
    ASSERT_NE(mail, nullptr);
    EXPECT_NE(mail->MailButton(), nullptr);  // set up by the table's pass
    EXPECT_NE(dynamic_cast<AReturnEdit *>(host.table.GetControl(kReturn, BDLG_RETURN_EDIT)), nullptr);
    driver->TypeInto(kFirst, "abc");
    EXPECT_EQ(Changes(host, kFirst), 3);
}

}  // namespace

namespace {

TEST_F(EditTest, InARightToLeftLanguageTheButtonsComeFirst) {
    Write("install/vembacom/tab/conv_lng.dat", "ARA R Arabic\n");
    LanguageTable languages;
    ASSERT_EQ(languages.Direction(), 'R');
    // Set before the dialog opens, because the buttons are placed during the table's set-up pass.
    SetCurrentLanguageTable(&languages);
    TableHost host(kEdits, "EditsDlg");
    host.table.AddEdit(kLong, 120);
    host.table.AddMailerEdit(kMail, 60);
    ASSERT_TRUE(driver->Open(host));
    auto *edit = Edit(host, kLong);
    ASSERT_NE(edit->LongText(), nullptr);
    EXPECT_EQ(edit->LongText()->Rect().right, edit->Rect().left);
    EXPECT_EQ(edit->Rect().left, 14 + kLongTextButtonWidth);  // 7 dialog units, then the button
    auto *mail = dynamic_cast<AMailEdit *>(host.table.GetControl(kMail, BDLG_EDIT_MAILER));
    ASSERT_NE(mail->MailButton(), nullptr);
    EXPECT_EQ(mail->MailButton()->Rect().right, mail->Rect().left);
    // The button takes its 24 pixels from the left here, so the edit's right edge stays where the
    // full 240 pixels end.
    EXPECT_EQ(mail->Rect().right, 14 + 240);
    SetCurrentLanguageTable(nullptr);
}

}  // namespace
