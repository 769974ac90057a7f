// Registrar's record and item bars headless against the real Server on the demo runtime: the
// four bands and their button layouts, a record number typed and Return, the enabling of the go
// and list buttons, the location list's answer searched, and the item field's automatic input
// whose conversion Server does not serve.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "apps/registrar/frame/catalog_bars.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/frame/toolbar.h"
#include "client/requests/request_base.h"
#include "client/ui/test_driver.h"

namespace {

class RegistrarBars : public RegistrarServerTest {
public:
    static void SetUpTestSuite() { StartSuite("bars"); }
    static void TearDownTestSuite() { StopSuite(); }

protected:
    void SetUp() override {
        RegistrarServerTest::SetUp();
        WriteCommonSetting("AutoInputItemBarcode", "AutoInputMethod", "0");
    }
    // The bar's field window (the bar also holds a placeholder window of the same id).
    UiWindow *Field(int id) {
        if (id == 7175) return frame->RecordToolBar()->NumberField();
        return frame->ItemToolBar()->ItemField();
    }
    // Types into a bar's field as a person does.
    void Type(int id, const std::string &text) {
        UiWindow *field = Field(id);
        app->SetFocus(field);
        field->SetText("");
        for (char c : text) app->TypeChar(char32_t(static_cast<unsigned char>(c)));
        app->RunUntilIdle();
    }
    void TypeAndReturn(int id, const std::string &text) {
        Type(id, text);
        driver->PressKey(VK_RETURN);
    }
    std::string FieldText(int id) { return Field(id)->Text(); }
};

// The four bars in bands 0 to 3 (the field bars numbered 0 and 1, the command bars -1), each
// field bar with the bitmap, separator, field, go button, separator and info field at their
// widths, also as layout entries.
TEST_F(RegistrarBars, TheFourBarsInTheirBandsWithTheirLayouts) {
    ASSERT_TRUE(StartFrame());
    const auto &bands = frame->ReBar()->Bands();
    ASSERT_EQ(bands.size(), 4u);
    struct Band {
        UiWindow *bar;
        int id, number;
        bool commands;
    };
    const Band expected[] = {{frame->RecordToolBar(), 161, 0, false},
                             {frame->RecordCommands(), 162, -1, true},
                             {frame->ItemToolBar(), 160, 1, false},
                             {frame->ItemCommands(), 163, -1, true}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bands[i].toolbar, expected[i].bar);
        EXPECT_EQ(bands[i].id, expected[i].id);
        EXPECT_EQ(bands[i].number, expected[i].number);
        EXPECT_EQ(bands[i].command_bar, expected[i].commands);
    }
    EXPECT_EQ(frame->RecordCommands()->Name(), "RecordBarCommands");
    EXPECT_EQ(frame->ItemCommands()->Name(), "CatalogItemBarCommands");

    struct Row {
        int command, width, placeholder, button;
    };
    auto layout = [](int field, int go) {
        return std::vector<Row>{{7179, 25, 1, 0}, {0, -1, 1, 0}, {field, 150, 1, 0},
                                {go, -1, 0, 1},   {0, -1, 1, 0}, {7176, 400, 1, 0}};
    };
    struct Bar {
        AToolBar *bar;
        std::vector<Row> rows;
        int bitmap;
    };
    for (const Bar &b : {Bar{frame->RecordToolBar(), layout(7175, 7191), 902},
                         Bar{frame->ItemToolBar(), layout(7178, 7190), 903}}) {
        SCOPED_TRACE(b.bar->Name());
        std::vector<ButtonLayoutEntry> entries;
        b.bar->FillButtonLayout(&entries);
        ASSERT_EQ(entries.size(), b.rows.size());
        int left = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(entries[i].position, int(i));
            EXPECT_EQ(entries[i].command, b.rows[i].command);
            EXPECT_EQ(entries[i].width, b.rows[i].width);
            EXPECT_EQ(entries[i].placeholder, b.rows[i].placeholder);
            EXPECT_EQ(entries[i].button, b.rows[i].button);
            // The shown controls stand where those widths put them; the info field reaches
            // to the bar's end.
            UiWindow *shown = b.bar->GetEmbeddedControl(int(i));
            if (!shown) shown = b.bar->ButtonWindow(int(i));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->Rect().left, left);
            left += b.rows[i].width > 0 ? b.rows[i].width : b.bar->ButtonWidth();
        }
        EXPECT_GE(b.bar->InfoField()->Rect().Width(), 400);
        EXPECT_EQ(b.bar->BitmapFieldResource(), b.bitmap);
        EXPECT_NE(b.bar->InfoField(), nullptr);
    }
    EXPECT_EQ(frame->RecordToolBar()->ToolTipOf(7191), "Open the record");
    EXPECT_EQ(frame->ItemToolBar()->ToolTipOf(7190), "Show the items");
    EXPECT_EQ(frame->RecordToolBar()->NumberField()->MaxLength(), 10);
    EXPECT_EQ(frame->ItemToolBar()->ItemField()->ButtonId(), 7200);
}

// " 1 " and Return opens record 1 of the current library on the record page and empties the
// field; Return in the empty field, and blanks alone, open nothing; a text without digits asks
// for record 0, which Server refuses, and the open records stay as they were.
TEST_F(RegistrarBars, AnumberAndReturnOpensTheRecord) {
    ASSERT_TRUE(StartFrame());
    auto keys = [this] {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const auto &record : frame->RecordPanes()->Records()) {
            std::pair<std::string, int32_t> key;
            record->GetKey(key.first, key.second);
            out.push_back(key);
        }
        return out;
    };
    using Keys = std::vector<std::pair<std::string, int32_t>>;
    TypeAndReturn(7175, " 1 ");
    EXPECT_EQ(keys(), (Keys{{"L-BIB", 1}})) << LastRequestResult.error_text;
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kRecordPage);
    EXPECT_EQ(frame->IsEditorContext(), 1);
    EXPECT_EQ(FieldText(7175), "");
    for (const char *nothing : {"", "   "}) {
        TypeAndReturn(7175, nothing);
        EXPECT_EQ(keys().size(), 1u) << "'" << nothing << "'";
        EXPECT_EQ(FieldText(7175), nothing);
    }
    int before = CountSent("C0202");
    driver->ExpectBox("No such record or entry", IDOK);
    TypeAndReturn(7175, "ab");
    EXPECT_EQ(CountSent("C0202"), before + 1) << "record 0 asked for";
    EXPECT_EQ(keys(), (Keys{{"L-BIB", 1}})) << "a failed load leaves the records";
    // The go button: enabled only while the field holds text, its window following as the
    // text is typed.
    UiWindow *go = frame->RecordToolBar()->ButtonWindow(3);
    EXPECT_FALSE(frame->IsRegistrarCommandEnabled(7191));
    EXPECT_FALSE(go->Enabled());
    Type(7175, "0000000023");
    EXPECT_TRUE(frame->IsRegistrarCommandEnabled(7191));
    EXPECT_TRUE(go->Enabled());
    Send(7191);
    EXPECT_EQ(keys(), (Keys{{"L-BIB", 1}, {"L-BIB", 2}})) << "the first nine characters";
}

// Without a library 7191 is disabled: neither the command nor Return opens a record.
TEST_F(RegistrarBars, WithoutALibraryTheRecordGoIsDisabled) {
    WriteCommonSetting("Main", "DataBaseAutoSelect", "N");
    ASSERT_TRUE(StartFrame());
    ASSERT_FALSE(frame->Settings().HasCurrentLibrary());
    Type(7175, "123");
    EXPECT_FALSE(frame->IsRegistrarCommandEnabled(7191));
    Send(7191);
    TypeAndReturn(7175, "123");
    EXPECT_TRUE(frame->RecordPanes()->Records().empty());
    EXPECT_FALSE(frame->IsRegistrarCommandEnabled(7190));
    EXPECT_FALSE(frame->IsRegistrarCommandEnabled(7200));
}

// The item text and Return show the items of the administrative library (number and sequence
// 0), leaving a maximised pane layout; the list button is enabled in the item layout and disabled in the holdings layout.
TEST_F(RegistrarBars, TheItemFieldAndTheListButtonByLayout) {
    ASSERT_TRUE(StartFrame());
    frame->CyclePaneLayout(0);
    ASSERT_NE(frame->PaneLayoutState(), 0);
    TypeAndReturn(7178, "  30001000000002  ");
    EXPECT_EQ(frame->PaneLayoutState(), 0) << "a maximised pane is left for the items";
    // The demo item found in the administrative library and shown on the item page.
    EXPECT_NE(LastSentWire("C0174").find("30001000000002"), std::string::npos);
    ASSERT_TRUE(frame->Item().HasItem());
    EXPECT_EQ(frame->Item().ItemLibrary(), "L-BIB");
    EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kItemPage);
    EXPECT_EQ(FieldText(7178), "");
    EXPECT_TRUE(frame->IsRegistrarCommandEnabled(7200));
    EXPECT_TRUE(frame->ItemToolBar()->ItemField()->Button()->Enabled());
    frame.reset();

    WriteRegistrarIni("N", "[General]\nHOLItemSupport=Y\n");
    ASSERT_TRUE(StartFrame());
    ASSERT_FALSE(frame->Settings().admLibrary.empty());
    EXPECT_FALSE(frame->IsRegistrarCommandEnabled(7200));
    EXPECT_FALSE(frame->ItemToolBar()->ItemField()->Button()->Enabled());
    int runs = 0;
    frame->SetLocationListRunner([&](UiWindow *, const std::string &, char, const std::string &,
                                     const std::string &, char *, char *) { return ++runs, 2; });
    Send(7200);
    EXPECT_EQ(runs, 0);
}

// The location list's answer: its second text, or the first when the second is empty or
// starts with a blank or a control character and the first does not; then searched. Any
// other answer gives the item field the focus and searches nothing.
TEST_F(RegistrarBars, TheLocationListsAnswerIsSearched) {
    ASSERT_TRUE(StartFrame());
    struct Case {
        int answer;
        const char *first, *second, *searched;
    };
    // The chosen text is the demo item's barcode, so that each search finds it.
    const char *item = "30001000000002";
    const Case cases[] = {
        {1, item, "", item},   {1, "A 12", item, item},      {1, item, " x", item},
        {1, item, "\tx", item}, {1, " A", " 30001000000002", item}, {1, "", "", nullptr},
        {2, "A 12", item, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        std::string library;
        char type = 0;
        frame->SetLocationListRunner([&](UiWindow *, const std::string &lib, char list_type, const std::string &,
                                         const std::string &, char *out1, char *out2) {
            library = lib;
            type = list_type;
            std::strcpy(out1, c.first);
            std::strcpy(out2, c.second);
            return c.answer;
        });
        int before = CountSent("C0174");
        Send(7200);
        EXPECT_EQ(library, "L-BIB");
        EXPECT_EQ(type, '1');
        if (c.searched) {
            ASSERT_EQ(CountSent("C0174"), before + 1);
            EXPECT_NE(LastSentWire("C0174").find(c.searched), std::string::npos);
            EXPECT_EQ(frame->CurrentPage(), MainTabStrip::kItemPage);
        } else {
            EXPECT_EQ(CountSent("C0174"), before);
        }
        if (c.answer != 1) {
            EXPECT_EQ(app->Focus(), frame->ItemToolBar()->ItemField());
        }
    }
    // The shelf list itself, cancelled: nothing searched.
    frame->SetLocationListRunner(nullptr);
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    int before = CountSent("C0174");
    Send(7200);
    EXPECT_EQ(CountSent("C0174"), before);
    EXPECT_EQ(app->Focus(), frame->ItemToolBar()->ItemField());
}

// The item field's automatic input of mode 2 sends C0168, which Server does not serve: its
// refusal is shown once and the typed value is what is searched.
TEST_F(RegistrarBars, TheItemFieldsConversionRefusedKeepsTheTypedValue) {
    WriteCommonSetting("AutoInputItemBarcode", "AutoInputMethod", "2");
    ASSERT_TRUE(StartFrame());
    ASSERT_EQ(frame->ItemToolBar()->ItemField()->AutoInputMode(), 2);
    driver->ExpectBox("Unknown request code", IDOK);
    size_t boxes = driver->Boxes().size();
    TypeAndReturn(7178, "30001000000002");
    EXPECT_EQ(driver->Boxes().size(), boxes + 1) << "the refusal once";
    EXPECT_NE(LastSentWire("C0174").find("30001000000002"), std::string::npos) << "the typed value searched";
}

}  // namespace
