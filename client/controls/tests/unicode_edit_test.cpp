// The Unicode edit: typing, hexadecimal entry, the maximum, selection and the clipboard, the
// base direction switch, the layout against the fribidi tool, the caret and hit test, the
// built-in keyboard maps, input-method text, focus messages and the grey caret; a new maximum
// and digits only; an edit made without the control table draws its text.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "client/controls/tests/fields_support.h"
#include "client/controls/frame_services.h"
#include "client/controls/unicode_edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"

namespace {

constexpr int kUnicodeId = 7168;

class UnicodeHost : public FieldsHost {
public:
    explicit UnicodeHost(int max_length, const char *text = "") {
        table.AddUnicodeEdit(kUnicodeId, text, max_length, 0);
    }
    AUnicodeEdit *Edit() { return static_cast<AUnicodeEdit *>(table.GetControl(kUnicodeId, BDLG_UNICODE_EDIT)); }
};

class UnicodeEditTest : public FieldsTest {
protected:
    void SetUp() override {
        FieldsTest::SetUp();
        Common("message.dat", MessageLine("NonHexadecimalValue", "%s is not a hexadecimal number.") +
                                  MessageLine("HexadecimalCtrlValue", "%s is a control character and cannot be entered."));
    }
    void Press(int vk, unsigned mods = 0, int scan = 0, char32_t ch = 0) { app->KeyDown({vk, scan, mods, ch}); }
    static std::string Utf8(const AUnicodeEdit &e) { return e.TextUtf8(); }
    // The logical positions of the cells from left to right on the screen.
    static std::vector<int> ScreenOrder(const AUnicodeEdit &e) {
        std::vector<AUnicodeEdit::Cell> cells(e.Cells().begin(), e.Cells().end() - 0);
        std::vector<AUnicodeEdit::Cell> chars;
        for (const auto &c : cells)
            if (c.ch) chars.push_back(c);
        std::sort(chars.begin(), chars.end(), [](const auto &a, const auto &b) { return a.left < b.left; });
        std::vector<int> order;
        for (const auto &c : chars) order.push_back(c.logical);
        return order;
    }
};

TEST_F(UnicodeEditTest, TypingHexadecimalEntryAndTheMaximum) {
    UnicodeHost host(5);
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit *edit = host.Edit();
    app->SetFocus(edit);

    // F11, then four digits: one character.
    Press(kVkF11);
    EXPECT_TRUE(edit->HexEntry());
    host.received.clear();
    Type("00e9");
    EXPECT_EQ(Utf8(*edit), "\xC3\xA9");
    EXPECT_EQ(host.Notes(kUnicodeId), (std::vector<std::string>{"768", "1344"}));
    // A code below 32 is reported and nothing inserted; the mode stays.
    driver->ExpectBox("001F is a control character", IDOK);
    Type("001F");
    EXPECT_EQ(Utf8(*edit), "\xC3\xA9");
    EXPECT_TRUE(edit->HexEntry());
    // A character that is no hexadecimal digit leaves the mode.
    driver->ExpectBox("G is not a hexadecimal number", IDOK);
    Type("G");
    EXPECT_FALSE(edit->HexEntry());
    EXPECT_EQ(Utf8(*edit), "\xC3\xA9");

    // Up to the maximum; beyond it a beep, typed or pasted.
    Beeps();
    Type("abcdef");
    EXPECT_EQ(Utf8(*edit), "\xC3\xA9" "abcd");
    EXPECT_EQ(Beeps(), 2);
    app->SetClipboardText("xyz");
    edit->SetSelection(5, 5);
    app->TypeChar(22);
    EXPECT_EQ(Utf8(*edit), "\xC3\xA9" "abcd");
    EXPECT_EQ(Beeps(), 1);

    // Shift+End from position 2 selects 2 to 4; a typed character replaces them.
    edit->SetTextUtf8("abcde");
    edit->SetSelection(2, 2);
    Press(VK_END, UI_MOD_SHIFT);
    EXPECT_EQ(edit->SelectionStart(), 2);
    EXPECT_EQ(edit->SelectionEnd(), 5);
    Press(VK_SHIFT, 0);
    Type("X");
    EXPECT_EQ(Utf8(*edit), "abX");

    // Copy with nothing selected beeps and leaves the clipboard; cut and paste move text.
    app->SetClipboardText("kept");
    Beeps();
    app->TypeChar(3);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(app->ClipboardText(), "kept");
    edit->SetSelection(0, 2);
    app->TypeChar(24);
    EXPECT_EQ(app->ClipboardText(), "ab");
    EXPECT_EQ(Utf8(*edit), "X");
    edit->SetSelection(1, 1);
    app->Send(edit, UI_COMMAND, MakeCommandParam(kIdEditPaste, 0), 0);
    EXPECT_EQ(Utf8(*edit), "Xab");
    Press(VK_HOME);
    Press(VK_DELETE);
    Press(VK_END);
    Press(VK_BACK);
    EXPECT_EQ(Utf8(*edit), "a");
    host.Destroy();
}

TEST_F(UnicodeEditTest, CtrlShiftSwitchesTheDirectionOnlyWhenTheSettingAllows) {
    for (const char *setting : {"Y", "N"}) {
        WriteCommonSetting("Main", "CtrlShiftReverseScreen", setting);
        UnicodeHost host(20, "abc");
        ASSERT_TRUE(driver->Open(host));
        AUnicodeEdit *edit = host.Edit();
        app->SetFocus(edit);
        Press(VK_SHIFT, UI_MOD_SHIFT | UI_MOD_CTRL);
        bool allowed = std::string(setting) == "Y";
        EXPECT_EQ(edit->BaseDirection(), allowed ? 2 : 1) << setting;
        Press(VK_CONTROL, 0);
        Press(VK_HOME);
        Press(VK_LEFT);  // right to left: Left goes towards the end of the text
        EXPECT_EQ(edit->Caret(), allowed ? 1 : 0) << setting;
        host.Destroy();
    }
}

TEST_F(UnicodeEditTest, LayoutFollowsFribidiAndPlacesTheCaret) {
    if (std::system("command -v fribidi > /dev/null 2>&1") != 0) GTEST_SKIP() << "fribidi not installed";
    const std::vector<std::string> texts = {
        "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 def",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D, world",
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 (2024) ok",
    };
    UnicodeHost host(200);
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit *edit = host.Edit();
    for (const std::string &text : texts) {
        for (const char *base : {"--ltr", "--rtl"}) {
            std::string file = root + "/bidi.txt";
            std::FILE *f = std::fopen(file.c_str(), "w");
            std::fputs((text + "\n").c_str(), f);
            std::fclose(f);
            std::string command = std::string("fribidi --nopad --nobreak --novisual --vtol ") + base + " " + file;
            std::FILE *p = popen(command.c_str(), "r");
            ASSERT_NE(p, nullptr);
            char line[4096] = {};
            ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
            pclose(p);
            std::vector<int> want;
            std::istringstream in(line);
            for (int v; in >> v;) want.push_back(v);
            edit->SetTextUtf8(text.c_str());
            if ((edit->BaseDirection() == 2) != (std::string(base) == "--rtl")) {
                app->SetFocus(edit);
                Press(VK_SHIFT, UI_MOD_SHIFT | UI_MOD_CTRL);
                Press(VK_SHIFT, 0);
            }
            edit->Layout(false);
            EXPECT_EQ(ScreenOrder(*edit), want) << text << " " << base;
        }
    }

    // Arabic letters join: no gap pixel after them; other characters keep one.
    edit->SetTextUtf8("\xD8\xB3\xD9\x84" "ab");
    edit->Layout(false);
    UiPainter &painter = PainterOf(*edit);
    for (const auto &c : edit->Cells()) {
        if (!c.ch) continue;
        int extent = painter.Advance(c.ch);
        bool arabic = (c.ch >= 0x0600 && c.ch <= 0x06FF) || (c.ch >= 0xFE80 && c.ch <= 0xFEFF);
        EXPECT_EQ(c.right - c.left, extent + (arabic ? 0 : 1)) << int(c.ch);
    }

    // The caret stands left of a left-to-right cell, right of a right-to-left one.
    if (edit->BaseDirection() == 2) {
        Press(VK_SHIFT, UI_MOD_SHIFT | UI_MOD_CTRL);
        Press(VK_SHIFT, 0);
    }
    app->SetFocus(edit);
    edit->SetTextUtf8("ab\xD7\xA9\xD7\x9C");
    for (int position : {1, 3}) {
        edit->SetSelection(position, position);
        const AUnicodeEdit::Cell *cell = nullptr;
        for (const auto &c : edit->Cells())
            if (c.logical == position) cell = &c;
        ASSERT_NE(cell, nullptr);
        int x = cell->direction == 1 ? edit->TextRect().left + cell->left - 1 : edit->TextRect().left + cell->right + 1;
        EXPECT_EQ(cell->direction, position == 1 ? 1 : 2);
        EXPECT_EQ(edit->CaretX(), x) << position;
    }
    host.Destroy();
}

TEST_F(UnicodeEditTest, LongTextScrollsAndHitTestsBeyondTheEdges) {
    UnicodeHost host(200);
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit *edit = host.Edit();
    std::string text(100, 'm');
    edit->SetTextUtf8(text.c_str());
    app->SetFocus(edit);
    Press(VK_HOME);
    int first_hidden = -1;
    for (const auto &c : edit->Cells())
        if (!c.visible && first_hidden < 0) first_hidden = c.logical;
    ASSERT_GT(first_hidden, 0);
    EXPECT_EQ(edit->HitTest(edit->TextRect().right + 20), first_hidden);
    EXPECT_EQ(edit->HitTest(edit->TextRect().left - 3), 0);
    // At the end the caret cell is in view and the first cells are scrolled away.
    Press(VK_END);
    EXPECT_TRUE(edit->Cells().back().visible);
    EXPECT_FALSE(edit->Cells().front().visible);
    int last_hidden_before = -1;
    for (const auto &c : edit->Cells())
        if (!c.visible && c.left < 0) last_hidden_before = c.logical;
    EXPECT_EQ(edit->HitTest(edit->TextRect().left - 3), last_hidden_before);
    // A click on a focused edit puts the caret at the cell under it.
    const auto &cell = edit->Cells()[90];
    ASSERT_TRUE(cell.visible);
    app->MouseDown(edit, edit->TextRect().left + cell.left + 1, 5);
    EXPECT_EQ(edit->Caret(), 90);
    // Dragging selects from the press; keys wait meanwhile; beyond the edge the text scrolls.
    EXPECT_TRUE(edit->MouseSelecting());
    const auto &further = edit->Cells()[94];
    app->MouseMove(edit, edit->TextRect().left + further.left + 1, 5);
    EXPECT_EQ(edit->SelectionStart(), 90);
    EXPECT_EQ(edit->SelectionEnd(), 94);
    Press(VK_HOME);
    EXPECT_EQ(edit->Caret(), 94);
    app->MouseMove(edit, edit->TextRect().left - 3, 5);
    EXPECT_LT(edit->Caret(), 90);
    EXPECT_EQ(edit->SelectionEnd(), 90);
    app->MouseUp(edit, 0, 5);
    EXPECT_FALSE(edit->MouseSelecting());
    app->DoubleClick(edit, 20, 5);
    EXPECT_EQ(edit->SelectionStart(), 0);
    EXPECT_EQ(edit->SelectionEnd(), 100);
    host.Destroy();
}

// A maximum set later cuts a longer text; a digits-only edit refuses every other character,
// typed or pasted (the paste stops at the first one), and keeps the selection it refused.
TEST_F(UnicodeEditTest, ANewMaximumAndDigitsOnly) {
    UnicodeHost host(50, "abcdefghij");
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit *edit = host.Edit();
    edit->SetMaxLength(30);
    EXPECT_EQ(Utf8(*edit), "abcdefghij");
    edit->SetMaxLength(4);
    EXPECT_EQ(edit->MaxLength(), 4);
    EXPECT_EQ(Utf8(*edit), "abcd");

    edit->SetMaxLength(9);
    edit->SetDigitsOnly(true);
    edit->SetTextUtf8("");
    app->SetFocus(edit);
    Beeps();
    Type("1a2-3x");
    EXPECT_EQ(Utf8(*edit), "123");
    EXPECT_EQ(Beeps(), 3);
    app->SetClipboardText("45x6");
    app->TypeChar(22);
    EXPECT_EQ(Utf8(*edit), "12345");
    edit->SetSelection(0, 2);
    Type("z");
    EXPECT_EQ(Utf8(*edit), "12345");
    EXPECT_EQ(edit->SelectionEnd() - edit->SelectionStart(), 2);
    Type("9999999");
    EXPECT_EQ(Utf8(*edit), "999999345");  // the selection replaced, then the maximum of 9
    edit->SetDigitsOnly(false);
    edit->SetTextUtf8("");
    Type("a1");
    EXPECT_EQ(Utf8(*edit), "a1");
    host.Destroy();
}

// An edit made by the program itself, without the control table's set-up step, draws the text
// set into it: the cells are in view and the painted texts spell it (the end cell a blank).
TEST_F(UnicodeEditTest, AnEditMadeWithoutTheTableDrawsTheTextSetIntoIt) {
    UnicodeHost host(20);
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit edit(&host, 7200, "caf\xC3\xA9", 30);
    ASSERT_TRUE(edit.Create(&host, 7200, {10, 60, 210, 90}));
    EXPECT_GT(edit.TextRect().Width(), 0);
    for (const char *text : {"caf\xC3\xA9", "sound", ""}) {
        edit.SetTextUtf8(text);
        app->Paint(&edit);
        EXPECT_EQ(app->Backend().NativeDrawnText(edit), std::string(text) + " ") << text;
        for (const auto &c : edit.Cells()) EXPECT_TRUE(c.visible) << text << " " << c.logical;
    }
    edit.Destroy();
    host.Destroy();
}

TEST_F(UnicodeEditTest, BuiltInMapsByTheLayout) {
    auto &headless = static_cast<HeadlessBackend &>(app->Backend());
    headless.SetKeyboardLayout("am");
    UnicodeHost host(6);
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit *edit = host.Edit();
    app->SetFocus(edit);
    struct Key { unsigned mods; char16_t want; } keys[] = {
        {0, 0x057B}, {UI_MOD_SHIFT, 0x054B}, {UI_MOD_CAPS, 0x054B}, {UI_MOD_SHIFT | UI_MOD_CAPS, 0x057B},
    };
    for (const Key &k : keys) {
        edit->SetTextUtf8("");
        Press('A', k.mods, 0x1E, 'a');  // the key's own character is not typed besides
        ASSERT_EQ(edit->Text16().size(), 1u) << k.mods;
        EXPECT_EQ(edit->Text16()[0], k.want) << k.mods;
    }
    host.Destroy();
    // [Main] KeyboardLayout wins over the X layout.
    for (const char *layout : {"no(smi)", "us"}) {
        WriteCommonSetting("Main", "KeyboardLayout", layout);
        UnicodeHost other(6);
        ASSERT_TRUE(driver->Open(other));
        AUnicodeEdit *e = other.Edit();
        app->SetFocus(e);
        Press('Q', UI_MOD_ALTGR, 0x14, 0);
        Press('Q', 0, 0x11, 'w');
        Press('A', 0, 0x1E, 'a');
        EXPECT_EQ(e->Text16(), std::string(layout) == "us" ? u"wa" : (std::u16string{0x0167, 0x0161, 0x0061})) << layout;
        other.Destroy();
    }
}

TEST_F(UnicodeEditTest, InputMethodTextFocusMessagesAndTheGreyCaret) {
    UnicodeHost host(6);
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit *edit = host.Edit();
    app->SetFocus(edit);

    // An input method's text goes in character by character up to the maximum.
    edit->SetTextUtf8("ab");
    host.received.clear();
    Beeps();
    app->ComposeText("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C\xE5\x86\x8D");  // five characters
    EXPECT_EQ(edit->Text16().size(), 6u);
    EXPECT_EQ(Beeps(), 1);
    int changes = 0;
    for (const auto &n : host.Notes(kUnicodeId)) changes += n == "768";
    EXPECT_EQ(changes, 4);

    // 1349 on entering (the edit) and on leaving for a sibling (0); the whole text selected on
    // entry. SetText leaves the focus where it is and the caret at the end.
    app->SetFocus(host.Number());
    host.received.clear();
    app->SetFocus(edit);
    EXPECT_EQ(edit->SelectionStart(), 0);
    EXPECT_EQ(edit->SelectionEnd(), 6);
    app->SetFocus(host.Number());
    std::vector<std::pair<int64_t, int64_t>> focus;
    for (const auto &e : host.received)
        if (e.message == kMsgUnicodeFocus) focus.push_back({e.wparam, e.lparam});
    EXPECT_EQ(focus, (std::vector<std::pair<int64_t, int64_t>>{{edit->Handle(), 0}, {0, 0}}));
    edit->SetTextUtf8("xyz");
    EXPECT_EQ(app->Focus(), host.Number());
    EXPECT_EQ(edit->Caret(), 3);

    // 1352: a grey caret, then a solid one.
    app->SetFocus(edit);
    EXPECT_EQ(app->Send(edit, kMsgGreyCaret, 1, 0), 1);
    EXPECT_TRUE(edit->GreyCaret());
    app->Send(edit, kMsgGreyCaret, 0, 0);
    EXPECT_FALSE(edit->GreyCaret());
    host.Destroy();
}

TEST_F(UnicodeEditTest, StatusLineShowsHexadecimalEntryThroughTheFrame) {
    struct Frame : FrameServices {
        std::vector<std::string> texts;
        void SetStatusText(const std::string &utf8) override { texts.push_back(utf8); }
    } frame;
    SetFrameServices(&frame);
    Common("window.dat", IdLine("UnicodeEdit.Mode.Unicode", "Unicode"));
    UnicodeHost host(10);
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit *edit = host.Edit();
    app->SetFocus(edit);
    Press(kVkF11);
    Type("0");
    Type("0");
    EXPECT_EQ(edit->StatusLine(), "Unicode 00");
    ASSERT_FALSE(frame.texts.empty());
    EXPECT_EQ(frame.texts.back(), "Unicode 00");
    app->SetFocus(host.Number());
    EXPECT_EQ(frame.texts.back(), "");
    SetFrameServices(nullptr);
    host.Destroy();
}

TEST_F(UnicodeEditTest, BytesOfTheKeyboardCodePageMakeOneCharacter) {
    // A Japanese keyboard: Shift-JIS 82 A0 is U+3042, its lead byte waits for the second.
    SetKeyboardLanguageSource([](int &primary, int &sub) {
        primary = 17;
        sub = 1;
        return true;
    });
    UnicodeHost host(10);
    ASSERT_TRUE(driver->Open(host));
    AUnicodeEdit *edit = host.Edit();
    app->SetFocus(edit);
    host.received.clear();
    app->TypeChar(0x82);
    EXPECT_TRUE(edit->Text16().empty());
    EXPECT_TRUE(host.Notes(kUnicodeId).empty());
    app->TypeChar(0xA0);
    EXPECT_EQ(edit->Text16(), u"\u3042");
    app->TypeChar('a');
    EXPECT_EQ(edit->Text16(), u"\u3042a");
    SetKeyboardLanguageSource(nullptr);
    host.Destroy();
}

}  // namespace
