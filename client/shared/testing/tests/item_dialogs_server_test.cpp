// The item screens' small dialogs against the real Server on the demo runtime, driven through
// the headless back end: an order's 45 invoice lines picked from in two pieces and an order
// without lines; the shelf list of 205 shelf marks paged without a repeated line and a
// line picked; the 852, special location and statistic dialogs over their fields; a brief
// record made through the fast cataloguing dialog, a field warning first.
#include "client/shared/item_dialogs.h"

#include "client/shared/fast_catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/requests/search_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/library_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

// Drives the small item dialogs the way a user would and compares what they hand back with the
// records written for the suite. A test first queues a callback with OnNextModal and then starts
// its dialog; the callback types and presses inside the modal loop, and the return value and
// buffers are checked once the loop has ended. The tests share one Server, while the fixture
// builds the application, driver and date format anew for each of them. What a callback sees is
// kept in locals captured by reference, because the controls belong to a dialog that is closed by
// then.
SharedServer server;

// Copies the list's lines into strings that outlive the dialog. A null list gives an empty result
// just as a list without lines does, so a caller that must tell the two apart checks the pointer
// first.
std::vector<std::string> Lines(AListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        out.push_back(line);
    }
    return out;
}

class ItemDialogsServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_item_dialogs_", 2, false, [](DemoRuntime &demo) {
            const std::string records = demo.dir() + "/records/";
            // The orders file is opened without append, so these two are its whole content. The
            // invoice lines below refer to 000000001 and not to an order number; the tests find
            // them under O-INV, the first order here, and none under O-NONE, so the order of the
            // two records matters.
            std::ofstream(records + "orders.txt") << "NUM O-INV\nBIB 000000001\nSUB ZB\n103 SV\n\n"
                                                  << "NUM O-NONE\nBIB 000000001\nSUB ZB\n103 SV\n\n";
            std::ofstream lines(records + "invoice_lines.txt");
            // 45 lines are more than one piece of 40 and fewer than two, so the second fetch
            // brings 5 and ends the list.
            for (int n = 1; n <= 45; ++n)
                lines << "ORD    $L 000000001\n203 " << n << ",50\n\n";
            // 205 items of title 1 with the shelf marks SH001 to SH205.
            std::ofstream items(records + "items.txt", std::ios::app);
            // The items are appended, so the demo's own stay in front, and the leading line break
            // parts each record from the one before. 205 is one page of 200 plus 5. The three
            // padded digits make the text order of the marks equal to their number order: SH009
            // comes before SH010.
            for (int i = 1; i <= 205; ++i) {
                char mark[8], barcode[16];
                std::snprintf(mark, sizeof mark, "SH%03d", i);
                std::snprintf(barcode, sizeof barcode, "SHELF%05d", i);
                items << "\nBIB 000000001\nSUB ZB\n100    $a " << mark << "\n120 " << barcode
                      << "\nA95 01\n";
            }
        }));
        CopyShipped({"tab_col.dat", "message.dat"});
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    // The application comes first because the driver is built on it, and the date format exists
    // before the controls are given its bare pointer. The fixture keeps ownership of all three.
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        dates = std::make_unique<DateFormat>();
        SetControlDates(dates.get());
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        RegisterBrowserKinds();
    }
    // Boxes are checked while the driver still exists: one that was shown without ExpectBox fails
    // the test, and so does one expected but never shown. The controls lose their pointer to the
    // date format before it is freed, and the driver goes before the application it refers to.
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        dates.reset();
        TabColLine::FreeColumnTable();
        driver.reset();
        app.reset();
    }
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<DateFormat> dates;
};

// Pages through the 45 lines, picks one from the second piece, then repeats the dialog with an
// order that has none.
TEST_F(ItemDialogsServer, InvoiceLinesInPiecesOfFortyAndAPick) {
    size_t first = 0, second = 0, third = 0;
    std::string picked;
    int32_t startAfter = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(OrderInvoiceListDlg::kList));
        ASSERT_NE(list, nullptr);
        first = Lines(list).size();
        EXPECT_EQ(d.Selection(OrderInvoiceListDlg::kList), 0);
        EXPECT_TRUE(d.Enabled(OrderInvoiceListDlg::kSelect));
        // Down past the last line fetches the next piece; then there is nothing more.
        d.ClickListLine(OrderInvoiceListDlg::kList, list->Count() - 1);
        d.PressKey(VK_DOWN);
        second = Lines(list).size();
        // The request object is shared and keeps the state of its last call, so its next start is
        // noted here, to be compared after another Down at the end of the list.
        startAfter = RequestC0159::Instance()->next_start;
        d.ClickListLine(OrderInvoiceListDlg::kList, list->Count() - 1);
        d.PressKey(VK_DOWN);
        third = Lines(list).size();
        EXPECT_EQ(RequestC0159::Instance()->next_start, startAfter) << "no further request";
        // Index 42 is the 43rd line, the third of the second piece, so the pick also covers the
        // key of a line that was added by paging.
        d.ClickListLine(OrderInvoiceListDlg::kList, 42);
        picked = Lines(list)[42];
        d.Press(OrderInvoiceListDlg::kSelect);
    });
    // Room for 40 and 200 characters plus the closing null, the two widths cut out of the line's
    // key below.
    char key[41] = "", text[201] = "";
    EXPECT_EQ(RunOrderInvoiceListDialog(nullptr, "L-BIB", 1, 0, "O-INV", key, text), 1);
    EXPECT_EQ(first, 40u);
    EXPECT_EQ(second, 45u);
    EXPECT_EQ(third, 45u);
    EXPECT_EQ(startAfter, 46) << "1, 41 after the caption and 40 lines, 46 after five more";
    // The picked line's key: the invoice key in characters 1 to 40, the text after it.
    std::string lineKey = ScreenLineKey(picked.c_str());
    // Padding to 240 keeps substr(40, 200) within the string; with a key shorter than 40
    // characters it would throw.
    lineKey.resize(240, ' ');
    // The key holds its parts at fixed widths, while the dialog returns them without the trailing
    // blanks. Blanks inside a part stay.
    auto trimmed = [](std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    EXPECT_EQ(key, trimmed(lineKey.substr(0, 40)));
    EXPECT_EQ(text, trimmed(lineKey.substr(40, 200)));

    // An order without lines: the header alone, Select disabled; Close answers 2 and leaves
    // the buffers.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_TRUE(Lines(dynamic_cast<AListBox *>(d.Control(OrderInvoiceListDlg::kList))).empty());
        EXPECT_FALSE(d.Enabled(OrderInvoiceListDlg::kSelect));
        // Select is disabled, so this press must leave the dialog open; the answer 2 below comes
        // from the Cancel that follows, where a pick would answer 1.
        d.Press(OrderInvoiceListDlg::kSelect);
        d.Press(IDCANCEL);
    });
    // Filled beforehand, so that a buffer left alone can be told from one that was emptied.
    char kept[41] = "KEPT", keptText[201] = "TEXT";
    EXPECT_EQ(RunOrderInvoiceListDialog(nullptr, "L-BIB", 1, 0, "O-NONE", kept, keptText), 2);
    EXPECT_STREQ(kept, "KEPT");
    EXPECT_STREQ(keptText, "TEXT");
}

// Opens the list at "SH", pages once and picks from the added lines.
TEST_F(ItemDialogsServer, ShelfListPagesWithoutARepeatedLineAndAPick) {
    std::vector<std::string> first, all;
    std::string picked;
    driver->OnNextModal([&](UiTestDriver &shelf) {
        auto *list = dynamic_cast<AListBox *>(shelf.Control(LocationListDlg::kList));
        ASSERT_NE(list, nullptr);
        first = Lines(list);
        EXPECT_EQ(shelf.Text(LocationListDlg::kSearch), "SH");
        EXPECT_EQ(shelf.Selection(LocationListDlg::kList), 0);
        shelf.ClickListLine(LocationListDlg::kList, list->Count() - 1);
        // With the last of the 200 lines selected, Down has to fetch the remaining 5.
        shelf.PressKey(VK_DOWN);
        all = Lines(list);
        shelf.ClickListLine(LocationListDlg::kList, 202);
        picked = all[202];
        shelf.Press(LocationListDlg::kSelect);
    });
    char location[81] = "", code[31] = "";
    EXPECT_EQ(RunLocationListDialog(nullptr, "L-BIB", ' ', "SH", "", location, code), 1);
    ASSERT_EQ(first.size(), 200u);
    ASSERT_EQ(all.size(), 205u);
    // A set drops equal lines, so a line repeated where the two pages meet would make it smaller
    // than the 205 lines of the list.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << "no line twice";
    // The first page must stand unchanged at the front: the second is added after it and neither
    // replaces nor reorders it.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
    std::string key = ScreenLineKey(picked.c_str());
    // The code lies at 15 to 44 of the key and the location at 46 to 125, hence 126 characters.
    // Unlike the invoice key, both are compared with their trailing blanks, since the dialog fills
    // these buffers to 30 and 80 characters.
    key.resize(126, ' ');
    EXPECT_EQ(std::string(location), key.substr(46, 80));
    EXPECT_EQ(std::string(code), key.substr(15, 30));
}

TEST_F(ItemDialogsServer, LocationDialogOkOnlyWithACallNumberAndTheTypeCodesIt) {
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(Form852Dlg::kPrefix), "REF");
        EXPECT_EQ(d.Text(Form852Dlg::kItemPart), "v.2");
        // Emptied by the user: Ok is refused.
        d.Control(Form852Dlg::kCallNumber)->SetText("");
        // One character typed and taken back leaves the field empty through the control's own key
        // handling, which has to switch Ok on and off again.
        d.TypeInto(Form852Dlg::kCallNumber, "9");
        EXPECT_TRUE(d.Enabled(Form852Dlg::kOk));
        d.PressKey(VK_BACK);
        EXPECT_EQ(d.Text(Form852Dlg::kCallNumber), "");
        EXPECT_FALSE(d.Enabled(Form852Dlg::kOk));
        // A press on the disabled Ok must not end the dialog, or the call number typed next would
        // have no field to go to.
        d.Press(Form852Dlg::kOk);
        d.TypeInto(Form852Dlg::kCallNumber, "123.45");
        d.Press(Form852Dlg::kOk);
    });
    char field[501] = "$$kREF$$h999$$iv.2$$xgone";
    Form852Dlg dialog(nullptr, "L-BIB", "ZB", "", "4", field);
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    // $$k and $$i come back as they were. The call number was read from $$h but is written as $$j
    // for the location type "4" given to the dialog, and $$x, which went in with the field, is
    // dropped.
    EXPECT_STREQ(field, "$$kREF$$j123.45$$iv.2");
}

TEST_F(ItemDialogsServer, SpecialLocationAndStatisticDialogs) {
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(SpecialLocationDlg::kSecond, "USIG 7");
        d.Press(IDOK);
    });
    char special[67] = "";
    SpecialLocationDlg place(nullptr, "L-BIB", "", special);
    EXPECT_EQ(place.DoModal(nullptr), IDOK);
    // The first part was left empty, yet its leading $ and the slash remain, so the second part
    // can still be told from the first.
    EXPECT_STREQ(special, "$/USIG 7");

    // Without a value in the setting the delimiter in force is "1", as the texts below show:
    // AB1Q11XYZ splits into AB, Q, an empty third part and XYZ.
    WriteCommonSetting("ExpandField", "ItemStatisticDelimiter", nullptr);
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(ItemStatisticFormDlg::kField1), "AB");
        EXPECT_EQ(d.Text(ItemStatisticFormDlg::kField4), "XYZ");
        d.Control(ItemStatisticFormDlg::kField3)->SetText("");
        d.TypeInto(ItemStatisticFormDlg::kField3, "C");
        d.Press(ItemStatisticFormDlg::kOk);
    });
    char value[11] = "AB1Q11XYZ";
    ItemStatisticFormDlg statistic(nullptr, "L-BIB", value);
    EXPECT_EQ(statistic.DoModal(nullptr), IDOK);
    // The third part goes between its two delimiters: AB, 1, Q, 1, C, 1, XYZ. That makes 10
    // characters, which fill the buffer of 11 with its closing null.
    EXPECT_STREQ(value, "AB1Q1C1XYZ");

    // A part that holds the delimiter is refused with the message, the value kept.
    driver->OnNextModal([&](UiTestDriver &d) {
        d.Control(ItemStatisticFormDlg::kField1)->SetText("");
        // "01" contains the delimiter, so joined into the value it would read back as one part
        // more.
        d.TypeInto(ItemStatisticFormDlg::kField1, "01");
        d.ExpectBox("delimiter", IDOK);
        d.Press(ItemStatisticFormDlg::kOk);
        d.Press(IDCANCEL);
    });
    char refused[11] = "AB1Q11XYZ";
    ItemStatisticFormDlg again(nullptr, "L-BIB", refused);
    EXPECT_EQ(again.DoModal(nullptr), IDCANCEL);
    EXPECT_STREQ(refused, "AB1Q11XYZ");

    // A part longer than its field is shown cut, and the whole value kept while nothing
    // changes.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(ItemStatisticFormDlg::kField1), "LO");
        EXPECT_TRUE(d.Enabled(ItemStatisticFormDlg::kOk));
        d.Press(ItemStatisticFormDlg::kOk);
    });
    // The first part has four characters and its field shows two. Had Ok rebuilt the value from
    // the controls it would have become LO1Q11X, so an unchanged form must leave the buffer alone.
    char longer[11] = "LONG1Q11X";
    ItemStatisticFormDlg cut(nullptr, "L-BIB", longer);
    EXPECT_EQ(cut.DoModal(nullptr), IDOK);
    EXPECT_STREQ(longer, "LONG1Q11X");
}

// Stores a record after one refusal and looks it up through a separate search, then covers the
// choice of library for two codes and for none.
TEST_F(ItemDialogsServer, FastCataloguingStoresARecordThatASearchFinds) {
    int32_t record = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        // The demo's brief form: five entries, rows 6 to 10 hidden.
        EXPECT_EQ(d.Text(FastCatDlg::kLabels[1]), RequestC0161::Instance()->Form().label[1]);
        for (int row = 0; row < 5; ++row)
            EXPECT_TRUE(d.Control(FastCatDlg::kValues[row])->Visible()) << row;
        for (int row = 5; row < 10; ++row)
            EXPECT_FALSE(d.Control(FastCatDlg::kValues[row])->Visible()) << row;
        d.TypeInto(FastCatDlg::kValues[0], "Quokka, Ida");
        // The title is required: Server's warning in the message line, its value focused.
        d.Press(IDOK);
        EXPECT_TRUE(d.Control(FastCatDlg::kMessage)->Visible());
        EXPECT_NE(d.Text(FastCatDlg::kMessage), "");
        EXPECT_EQ(d.FocusedId(), FastCatDlg::kValues[1]);
        // The dialog stayed open after the warning with the first value still in place, so adding
        // the title is enough for the second Ok.
        d.TypeInto(FastCatDlg::kValues[1], "Quokka trails");
        d.Press(IDOK);
    });
    // One catalogue library: no choice.
    EXPECT_EQ(RunFastCatalogue(nullptr, "L-BIB", "FORM", "L-BIB ", 1, &record), IDOK);
    EXPECT_GT(record, 0);
    RequestResult out;
    RequestC1011 &find = *RequestC1011::Instance();
    // The search is a request of its own, so its one hit shows that the new record can be found on
    // Server and not merely that the dialog returned a number.
    find.FindCcl(out, "L-BIB", "L-BIB", "WTI=QUOKKA", "", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.SetInfo().no_results, 1);

    // Two: the choice, cancelled.
    std::vector<std::string> choices;
    driver->OnNextModal([&](UiTestDriver &d) {
        choices = d.ListLines(BibLibraryDlg::kList);
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDCANCEL);
    });
    // The codes come as one string with a blank after each, and their count is passed beside it.
    EXPECT_EQ(RunFastCatalogue(nullptr, "L-BIB", "FORM", "L-BIB L-ITM ", 2, &record), IDCANCEL);
    EXPECT_EQ(choices.size(), 2u);
    // None: the message, nothing asked.
    driver->ExpectBox("no catalogue library", IDOK);
    EXPECT_EQ(RunFastCatalogue(nullptr, "L-BIB", "FORM", "", 0, &record), IDCANCEL);
}

} // namespace
