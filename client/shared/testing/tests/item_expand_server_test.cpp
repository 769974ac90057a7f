// The item editing pane against the real Server on the demo runtime, through the headless back
// end, with items, holdings records and an order of the test's own: the field table round trip
// and its error positions, location kinds, the order and mirror fields; an item shown, changed
// and stored; the default item file saved and used, a short one set aside; duplicates by the
// DupCallNo settings; the numbering call; a field check of Server; the binding dialog; and the
// holdings links of screen 5.
#include "client/shared/item_expand.h"
#include "client/shared/order_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/screen_tabs.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/record_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/splitter.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

// Works the item editing pane through its controls and compares three places: what the controls
// show, the message held by RequestC0138, and the item as Server keeps it. The pane and the
// helpers Stored and Exists use that same request object, so a fetch by a helper replaces the
// message and the pane's view of it has to be checked before. Server and its records are shared by
// the whole suite, and for that reason tests that bind items or make holdings have titles of their
// own. The pane, the settings they change and the default item file start afresh for each test.
SharedServer server;
constexpr const char *kLib = "L-BIB";

// Appended to the demo's items 1 to 3 ((1,1), (1,2), (3,1)):
//   4     title 2, sequence 1: the item shown, changed, duplicated and saved as default
//   5, 6  title 5, sequences 1 and 2: bound together
//   7     title 6, sequence 1: a holdings record made for it
//   8     title 7, sequence 1: the field check
// holdings records 3 and 4 of title 1 (after the demo's 1 of title 1 and 2 of title 3), and the
// order O-1 of title 3.
void addRecords(DemoRuntime &runtime) {
    // Items and holdings are appended, so the demo's records keep their numbers and the new ones
    // follow them. The orders file is opened without append and therefore holds O-1 alone.
    const std::string d = runtime.dir() + "/records/";
    std::ofstream(d + "items.txt", std::ios::app)
        << "\nBIB 000000002\nSUB ZB\nA95 01\n120 40001\n100    $a SHELF 1 $t 1\n107    $a SECOND $t 2\nA94 Handle with care\n"
        << "\nBIB 000000005\nSUB ZB\nA95 01\n120 50001\n"
        << "\nBIB 000000005\nSUB ZB\nA95 01\n120 50002\n"
        << "\nBIB 000000006\nSUB ZB\nA95 01\n120 60001\n"
        << "\nBIB 000000007\nSUB ZB\nA95 01\n120 70001\n";
    std::ofstream(d + "holdings.txt", std::ios::app)
        << "\n004 000000001\n852 0  $b ZB $h 005.1 SEC\n"
        << "\n004 000000001\n852 0  $b ZB $h 005.1 THI\n";
    std::ofstream(d + "orders.txt") << "NUM O-1\nBIB 000000003\nSUB ZW\n103 SV\n130 REF-7\n";
    // Item barcodes numbered by Server: a barcode "ITEMNO" names the range of five digits.
    const std::string dict = runtime.dir() + "/dict/data.dd";
    // The dictionary is read whole and closed before the same path is opened for writing, which
    // empties it.
    std::ifstream in(dict);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // Two texts that must already be in the dictionary mark where the additions go. If either is
    // missing, ASSERT_NE returns from the function before anything is written, and the dictionary
    // stays as it was.
    const std::string items = "DOUBLE=ITMDBL,", counters = "AUTONUM=3,FILE=90,TAG=NUM";
    ASSERT_NE(text.find(items), std::string::npos);
    ASSERT_NE(text.find(counters), std::string::npos);
    // The first addition turns the item rule into DOUBLE=ITMDBL,AUTONUM=ITMNUM, and the second
    // adds the ITMNUM section it names. The second position is searched for only after the first
    // insertion, so it is right whichever of the two texts stands first.
    text.insert(text.find(items) + items.size(), "AUTONUM=ITMNUM,");
    text.insert(text.find(counters) + counters.size(), "\n(ITMNUM)\nAUTONUM=4,FILE=90,TAG=120");
    std::ofstream(dict) << text;
    std::ofstream(runtime.dir() + "/scripts/demo_pool.cmd", std::ios::app)
        << "NUMB_ADD POOL=L FILE=ITM GROUP=4 NAME=ITEMNO PATTERN=DDDDD\n";
}

// Builds a key of the test library. The structure is zeroed first, so what is not set here is zero
// or empty, and snprintf cuts a text that is too long and still closes it. Sequence 0 is used for
// an item that does not exist yet, and mode 2 together with an order number for a new item of that
// order.
ItemKey Key(int32_t document, int32_t sequence, int mode = 0, const char *order = "") {
    ItemKey key{};
    std::snprintf(key.library, sizeof key.library, "%s", kLib);
    key.doc_number = document;
    key.item_sequence = sequence;
    key.mode = mode;
    std::snprintf(key.order_number, sizeof key.order_number, "%s", order);
    return key;
}

// An error of any kind counts as absent, and the call replaces the item held by the shared
// request.
bool Exists(int32_t document, int32_t sequence) {
    RequestResult out;
    RequestC0138::Instance()->Get(out, kLib, document, sequence);
    return out.error_code == 0;
}

// Fetches the item from Server again, so the result does not depend on what the pane shows. Fields
// that are not copied here stay zero; a test that reads another one needs a line for it below.
C0138Message Stored(int32_t document, int32_t sequence) {
    RequestResult out;
    RequestC0138::Instance()->Get(out, kLib, document, sequence);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    C0138Message copy{};
    const C0138Message &m = RequestC0138::Instance()->Item();
    // The fields the tests read (the message holds a list the copy must not share).
    std::memcpy(copy.f120, m.f120, sizeof m.f120);
    std::memcpy(copy.a94, m.a94, sizeof m.a94);
    std::memcpy(copy.f100_a, m.f100_a, sizeof m.f100_a);
    std::memcpy(copy.a77_a, m.a77_a, sizeof m.a77_a);
    copy.a83 = m.a83;
    copy.bib_s = m.bib_s;
    copy.hol_link = m.hol_link;
    return copy;
}

// Stands in for the item list and notes the sequence of each change it is told of, so a test can
// check both that the pane reported and how often.
struct StubList : ItemListLink {
    std::vector<int32_t> changed;
    void OnItemChanged(int32_t sequence) override { changed.push_back(sequence); }
};

class ItemExpandServer : public testing::Test, protected HeadlessScreen {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_itemexpand_", 2, true, addRecords));
        CopyShipped({"tab_col.dat", "message.dat", "window.dat"});
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramNumber(2);
        OpenScreen(1000, 700, true);
        // A new item is filled from this file if it exists, so one left by an earlier test would
        // change what the next test sees.
        fs::remove(ItemExpand::DefaultItemPath());
        fs::remove(ItemExpand::DefaultItemPath() + ".bad");
    }
    // The pane goes before the frame that is its parent. The settings are cleared as well, since
    // they would otherwise outlive the test and change the kinds of location or the copying of
    // duplicates in the next one.
    void TearDown() override {
        CheckBoxes(true);
        if (pane) pane->Destroy();
        pane.reset();
        for (const char *key : {"ItemLocation1Field", "ItemLocation2Field", "ItemStatisticField"})
            WriteCommonSetting("ExpandField", key, nullptr);
        for (const char *key : {"DupCallNo", "DupCallNo2"})
            WriteCommonSetting("ItemForm", key, nullptr);
        CloseScreen();
    }
    // Replaces the pane by a new one and points the driver at it. A reference from an earlier call
    // is dead afterwards. Tests that set the kind of a location write the setting before they call
    // this.
    ItemExpand &Make() {
        if (pane) pane->Destroy();
        pane = std::make_unique<ItemExpand>();
        EXPECT_TRUE(pane->CreateForm(frame.get(), {0, 0, 900, 500}));
        driver->ActIn(*pane);
        return *pane;
    }
    int Screen() const { return pane->ScreenTabs()->CurrentTab(); }
    void Select(int screen) { pane->ScreenTabs()->SelectTab(screen); }
    // False both for a hidden control and for one that is not there; ReadOnly below treats a
    // missing control the same way.
    bool Shown(int id) const { return pane->Item(id) != nullptr && pane->Item(id)->Visible(); }
    bool ReadOnly(int id) const { return pane->Item(id) != nullptr && (pane->Item(id)->Style() & UI_READONLY) != 0; }
    // Empties an edit as a person does: the whole text selected and deleted.
    void Empty(int id) {
        driver->SelectText(id, 0, int(driver->Text(id).size()));
        driver->FocusOn(id);
        driver->PressKey(VK_BACK);
    }
    // Sends the button's command straight to the pane, so the handler can be reached while the
    // button itself is hidden.
    void Press(int id) { app->Send(pane.get(), UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }

    std::unique_ptr<ItemExpand> pane;
};

// ---- The field table ----

TEST_F(ItemExpandServer, EveryFieldOfTheTableRoundTripsThroughItsControl) {
    // Sends a value for each row of the field table from the message to the controls and back. The
    // table yields references into the message, so a row added to it is covered without a change
    // here.
    ItemExpand &view = Make();
    RequestC0138Record &record = RequestC0138::Instance()->Record();
    record.Blank();
    C0138Message &m = record.Msg();
    std::vector<std::string> wanted;
    int n = 0;
    // The row number makes the values differ where the width allows: numbers are 100 + n, texts
    // are V, n and XYZ cut to the width, so row 7 with width 3 gets V7X. Dates take day 1 + n %
    // 28, which stays between 01 and 28 and is a real day.
    for (const ItemFieldRow &row : ItemExpandFields()) {
        ItemFieldRef f = row.ref(m);
        char value[64];
        if (row.kind == ItemFieldKind::kMirror)
            value[0] = '\0';
        else if (f.number != nullptr)
            std::snprintf(value, sizeof value, "%d", 100 + n);
        else if (row.kind == ItemFieldKind::kDate || row.kind == ItemFieldKind::kDateDisplay)
            std::snprintf(value, sizeof value, "202401%02d", 1 + n % 28);
        else
            std::snprintf(value, sizeof value, "%.*s", row.width, ("V" + std::to_string(n) + "XYZ").c_str());
        if (row.kind != ItemFieldKind::kMirror && f.number != nullptr)
            *f.number = 100 + n;
        else if (row.kind != ItemFieldKind::kMirror)
            std::snprintf(f.text, size_t(row.width) + 1, "%s", value);
        // Mirrors are recorded too, with an empty value, so that the index into wanted stays equal
        // to the row number in the second loop.
        wanted.push_back(value);
        ++n;
    }
    view.RecordToControls();
    // The mirrors show their partner's field.
    EXPECT_EQ(driver->Text(ItemExpand::kEnumerationA4), driver->Text(ItemExpand::kEnumerationA));
    EXPECT_EQ(driver->Text(ItemExpand::kEnumerationB4), driver->Text(ItemExpand::kEnumerationB));
    EXPECT_EQ(driver->Text(ItemExpand::kDescription3), driver->Text(ItemExpand::kDescription));
    // Guards the comparisons above, which would also hold if both fields of a pair were empty.
    EXPECT_FALSE(driver->Text(ItemExpand::kEnumerationA).empty());

    // The message is emptied between the two directions, so a value found in it afterwards can
    // have come from the controls alone.
    record.Blank();
    view.ControlsToRecord();
    n = 0;
    for (const ItemFieldRow &row : ItemExpandFields()) {
        ItemFieldRef f = row.ref(m);
        std::string got = f.number != nullptr ? std::to_string(*f.number) : std::string(f.text);
        if (row.kind == ItemFieldKind::kDateDisplay)
            EXPECT_EQ(got, "") << row.label << ": opening and update dates are never read back";
        else if (row.kind != ItemFieldKind::kMirror)
            EXPECT_EQ(got, wanted[size_t(n)]) << row.label << " " << row.id;
        ++n;
    }
}

TEST_F(ItemExpandServer, ErrorPositionsFocusTheControlRegisteredFirst) {
    ItemExpand &view = Make();
    struct Case { int position, id, screen; };
    const Case cases[] = {
        {31, 6884, 2}, // CirculationNote before InventoryDate
        {50, 6946, 2}, // InvoiceNote before LastInventoryRptDate
        {47, 6910, 4}, {48, 6912, 4},
        {24, ItemExpand::kEnumerationA, 1}, // not its mirror on screen 4
    };
    for (const Case &c : cases) {
        // Each case starts from screen 0, which none of them expects, so the screen reached is the
        // work of GoPosition.
        Select(0);
        view.GoPosition(c.position, "Check this");
        EXPECT_EQ(driver->FocusedId(), c.id) << c.position;
        EXPECT_EQ(Screen(), c.screen) << c.position;
    }
}

TEST_F(ItemExpandServer, LocationKindsShowAndHideTheLookUpButtons) {
    struct Case { const char *kind; bool button, field; };
    const Case cases[] = {{"1", false, true}, {"2", false, true}, {"3", true, true},
                          {"4", true, true}, {"5", true, true}, {"7", false, false}};
    for (const Case &c : cases) {
        // The setting is written before a new pane is made for the case; the pane of the case
        // before it is destroyed in Make.
        WriteCommonSetting("ExpandField", "ItemLocation1Field", c.kind);
        ItemExpand &view = Make();
        EXPECT_EQ(view.Location1Kind(), c.kind[0]);
        Select(1);
        EXPECT_EQ(Shown(ItemExpand::kLocation1Button), c.button) << c.kind;
        EXPECT_EQ(Shown(ItemExpand::kLocation1), c.field) << c.kind;
        EXPECT_FALSE(Shown(ItemExpand::kLocation2Button)) << "the second location keeps kind 1";
        // Kinds 3 to 5 show the button on screen 1. It belongs to that screen, so a change to
        // another must hide it whatever the kind.
        Select(2);
        EXPECT_FALSE(Shown(ItemExpand::kLocation1Button)) << c.kind;
        Select(4);
        EXPECT_FALSE(Shown(ItemExpand::kLocation1Button)) << c.kind;
    }
    // A kind outside 1 to 5 is neither shown nor read.
    RequestC0138::Instance()->Record().Blank();
    // The pane is still that of the last case, kind 7. The text is put into the message alone, so
    // reading the controls would overwrite it with an empty field if this kind were read.
    std::snprintf(RequestC0138::Instance()->Item().f100_a, 81, "%s", "KEPT");
    pane->ControlsToRecord();
    EXPECT_STREQ(RequestC0138::Instance()->Item().f100_a, "KEPT");
}

// ---- Showing, changing, storing ----

TEST_F(ItemExpandServer, AnItemShownChangedAndStored) {
    // Follows one item through display, change, update and cancel. The note it stores stays on
    // Server for the tests that run later.
    StubList list;
    ItemExpand &view = Make();
    view.SetListView(&list);
    ASSERT_TRUE(view.ShowItem(Key(2, 1)));
    EXPECT_EQ(view.EditMode(), 1);
    EXPECT_EQ(driver->Text(ItemExpand::kBarcode), "40001");
    EXPECT_EQ(driver->Text(ItemExpand::kLocation1), "SHELF 1");
    EXPECT_EQ(driver->Text(6884), "Handle with care");
    auto *browser = dynamic_cast<ATabBrowser *>(view.GetControl(ItemExpand::kBrowser, BDLG_NONE));
    ASSERT_NE(browser, nullptr);
    EXPECT_GT(browser->TabCount(), 0) << "C0152's text on screen 0";
    EXPECT_TRUE(ReadOnly(ItemExpand::kHolLink));
    EXPECT_FALSE(driver->Enabled(ItemExpand::kUpdate));
    EXPECT_FALSE(driver->Enabled(ItemExpand::kCancel));
    EXPECT_EQ(driver->Text(ItemExpand::kUpdate), "Update");

    // The first change of a screen enables Update and Cancel.
    Select(2);
    driver->TypeInto(6884, ", please");
    EXPECT_TRUE(driver->Enabled(ItemExpand::kUpdate));
    EXPECT_TRUE(driver->Enabled(ItemExpand::kCancel));
    driver->Press(ItemExpand::kUpdate);
    // The list hears of sequence 1 once, which is how a list view learns that its line is out of
    // date.
    EXPECT_EQ(list.changed, std::vector<int32_t>{1});
    EXPECT_FALSE(driver->Enabled(ItemExpand::kUpdate));
    EXPECT_STREQ(Stored(2, 1).a94, "Handle with care, please");

    // Cancel in mode 1 shows the stored item again.
    ASSERT_TRUE(view.ShowItem(Key(2, 1)));
    Select(1);
    // Typing adds to the text, so the field reads 400019 until Cancel brings back 40001.
    driver->TypeInto(ItemExpand::kBarcode, "9");
    driver->Press(ItemExpand::kCancel);
    EXPECT_EQ(driver->Text(ItemExpand::kBarcode), "40001");
    EXPECT_EQ(view.EditMode(), 1);

    // An incomplete key clears and disables the pane without a request.
    EXPECT_FALSE(view.ShowItem(Key(0, 1)));
    EXPECT_EQ(view.EnabledState(), 0);
    EXPECT_EQ(driver->Text(ItemExpand::kBarcode), "");
}

TEST_F(ItemExpandServer, UpdateByEnterOnScreensZeroAndFiveDoesNothing) {
    ItemExpand &view = Make();
    ASSERT_TRUE(view.ShowItem(Key(2, 1)));
    Select(1);
    // Leaves a change waiting, so that an update let through by mistake would store 400017 and
    // show up in the check below.
    driver->TypeInto(ItemExpand::kBarcode, "7");
    ASSERT_TRUE(driver->Enabled(ItemExpand::kUpdate));
    for (int screen : {0, 5}) {
        Select(screen);
        EXPECT_FALSE(Shown(ItemExpand::kUpdate));
        EXPECT_FALSE(Shown(ItemExpand::kCancel));
        // Both buttons are hidden on these screens, yet the command still arrives, so the handler
        // itself has to refuse it.
        Press(ItemExpand::kUpdate); // the default button, as Enter presses it
        EXPECT_STREQ(Stored(2, 1).f120, "40001") << screen;
    }
    Select(3);
    // The waiting change is not lost on the way: on a screen with fields the button is back.
    EXPECT_TRUE(Shown(ItemExpand::kUpdate));
}

TEST_F(ItemExpandServer, OrderNumberAndMirrorFields) {
    ItemExpand &view = Make();
    ASSERT_TRUE(view.ShowItem(Key(2, 1)));
    Select(2);
    // The invoice fields depend on the order number. They can be edited while it holds something,
    // and lose their content and are locked when it is emptied. Nothing in this test is stored, so
    // the item stays as it was for the others.
    driver->TypeInto(ItemExpand::kOrderNumber, "O-9");
    EXPECT_FALSE(ReadOnly(ItemExpand::kInvoiceKey));
    driver->TypeInto(ItemExpand::kInvoiceKey, "INV-1");
    driver->TypeInto(ItemExpand::kInvoiceNote, "First invoice");
    // Emptied by keys, so the pane is told of the change just as it is when a user does it.
    Empty(ItemExpand::kOrderNumber);
    EXPECT_EQ(driver->Text(ItemExpand::kOrderNumber), "");
    EXPECT_EQ(driver->Text(ItemExpand::kInvoiceKey), "");
    EXPECT_EQ(driver->Text(ItemExpand::kInvoiceNote), "");
    EXPECT_TRUE(ReadOnly(ItemExpand::kInvoiceKey));
    driver->TypeInto(ItemExpand::kOrderNumber, "O");
    EXPECT_FALSE(ReadOnly(ItemExpand::kInvoiceKey));

    // Typed on screen 4, changed on screen 1, and back; each copy is made once.
    Select(4);
    // The pairs are copied both ways, here from the mirror to its partner and below from the
    // partner to the mirror. The last check makes sure that typing in one pair leaves the other
    // alone.
    driver->TypeInto(ItemExpand::kEnumerationA4, "v.3");
    EXPECT_EQ(driver->Text(ItemExpand::kEnumerationA), "v.3");
    Select(1);
    driver->TypeInto(ItemExpand::kEnumerationB, "no.2");
    EXPECT_EQ(driver->Text(ItemExpand::kEnumerationB4), "no.2");
    driver->TypeInto(ItemExpand::kDescription, "Winter");
    EXPECT_EQ(driver->Text(ItemExpand::kDescription3), "Winter");
    EXPECT_EQ(driver->Text(ItemExpand::kEnumerationA4), "v.3");
}

TEST_F(ItemExpandServer, LookUpsFillTheirFieldsAndEnableUpdate) {
    // Kind 3: the special location of two parts; kind 5: the 852 form.
    WriteCommonSetting("ExpandField", "ItemLocation1Field", "3");
    WriteCommonSetting("ExpandField", "ItemLocation2Field", "5");
    ItemExpand &view = Make();
    ASSERT_TRUE(view.ShowItem(Key(2, 1)));
    Select(1);
    ASSERT_FALSE(driver->Enabled(ItemExpand::kUpdate));
    // Queued before the press, because the press runs the dialog and returns only after it has
    // closed.
    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(SpecialLocationDlg::kFirst, "MAP");
        d.TypeInto(SpecialLocationDlg::kSecond, "7");
        d.Press(IDOK);
    });
    driver->Press(ItemExpand::kLocation1Button);
    driver->ActIn(view); // the driver acted in the dialog
    // Both parts are joined as $, MAP, a slash and 7. A value filled in by a dialog counts as a
    // change like typing does, so Update has to come on too.
    EXPECT_EQ(driver->Text(ItemExpand::kLocation1), "$MAP/7");
    EXPECT_TRUE(driver->Enabled(ItemExpand::kUpdate));
    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(Form852Dlg::kCallNumber, "912.4");
        d.Press(Form852Dlg::kOk);
    });
    driver->Press(ItemExpand::kLocation2Button);
    driver->ActIn(view);
    EXPECT_EQ(driver->Text(ItemExpand::kLocation2), "$$h912.4");

    // The order look-up: unset, the order index dialog opens (cancelled: nothing chosen); a
    // picker's order goes into OrderNumber.
    Select(2);
    bool indexShown = false;
    // This dialog builds its views on a timer, so the clock is moved past the delay before its
    // controls are looked for. The driver then moves to the top window of whatever holds the
    // focus.
    driver->OnNextModal([&](UiTestDriver &d) {
        app->AdvanceClock(ABaseFormDlg::kStartDelayMs); // the dialog builds its views
        if (UiWindow *focus = app->Focus()) d.ActIn(*focus->TopLevel());
        indexShown = d.Control(IndexList::kList) != nullptr && d.Control(IndexList::kIndexType) != nullptr;
        d.Press(IndexList::kCancel);
    });
    driver->Press(ItemExpand::kOrderButton);
    driver->ActIn(view);
    EXPECT_TRUE(indexShown) << "the default picker is the order index dialog";
    EXPECT_EQ(driver->Text(ItemExpand::kOrderNumber), "");
    // Takes the place of the dialog. The choice goes out through the pointers and the return of 1
    // says that one was made; the number then unlocks the invoice key as a typed one does.
    SetItemOrderPicker([](UiWindow *, const std::string &library, int32_t *document, int32_t *sequence,
                          std::string *number) {
        EXPECT_EQ(library, kLib);
        *document = 3;
        *sequence = 1;
        *number = "O-1";
        return 1;
    });
    driver->Press(ItemExpand::kOrderButton);
    // The picker is set for the whole program, so it is taken back at once and does not reach
    // later tests.
    SetItemOrderPicker(nullptr);
    EXPECT_EQ(driver->Text(ItemExpand::kOrderNumber), "O-1");
    EXPECT_FALSE(ReadOnly(ItemExpand::kInvoiceKey));
}

// ---- New items and the default item file ----

TEST_F(ItemExpandServer, ANewItemFromTheSavedDefault) {
    // Saves the item on screen as the default, starts a new one from it and stores that.
    StubList list;
    ItemExpand &view = Make();
    view.SetListView(&list);
    ASSERT_TRUE(view.ShowItem(Key(2, 1)));
    Select(2);
    // These changes are never sent to Server. That O-5 appears in the new item further down shows
    // that the default is taken from the controls and not from the stored item.
    driver->TypeInto(ItemExpand::kOrderNumber, "O-5");
    driver->TypeInto(ItemExpand::kInvoiceKey, "INV-5");
    Select(3);
    driver->TypeInto(ItemExpand::kCopySequence, "0"); // "00": still no subscription
    Select(1);
    driver->ExpectBox("default of new items", IDYES);
    driver->Press(ItemExpand::kSaveAsDefault);
    const std::string path = ItemExpand::DefaultItemPath();
    ASSERT_TRUE(fs::exists(path));
    // The file has one fixed size, which is also how a usable file is recognised: the next test
    // writes one byte less and has it refused.
    EXPECT_EQ(fs::file_size(path), 6447u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The owner alone may read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 5), "C0138");
    EXPECT_NE(bytes.find("**********"), std::string::npos) << "the password field";
    // No partly written file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(path + ".part"));

    // A new item cannot use screens 0 and 5, so the pane opens on screen 1 and locks those two
    // tabs. Update is on from the start and reads Add, since the item can be stored without a
    // further change.
    ASSERT_TRUE(view.NewItem(Key(2, 0)));
    EXPECT_EQ(view.EditMode(), 2);
    EXPECT_EQ(Screen(), 1);
    EXPECT_FALSE(pane->ScreenTabs()->TabEnabled(0));
    EXPECT_FALSE(pane->ScreenTabs()->TabEnabled(5));
    EXPECT_TRUE(driver->Enabled(ItemExpand::kUpdate));
    EXPECT_EQ(driver->Text(ItemExpand::kUpdate), "Add");
    EXPECT_FALSE(ReadOnly(ItemExpand::kHolLink));
    // Barcode and invoice key start empty although the default was saved with both, while the
    // location and the order number are taken over.
    EXPECT_EQ(driver->Text(ItemExpand::kBarcode), "");
    EXPECT_EQ(driver->Text(ItemExpand::kLocation1), "SHELF 1");
    EXPECT_EQ(driver->Text(ItemExpand::kOrderNumber), "O-5");
    EXPECT_EQ(driver->Text(ItemExpand::kInvoiceKey), "");
    EXPECT_EQ(driver->Text(ItemExpand::kCopySequence), "0");
    EXPECT_STREQ(RequestC0138::Instance()->Item().extra_19, "L");
    EXPECT_EQ(RequestC0138::Instance()->Item().bib_s, 0);
    auto *opened = dynamic_cast<ADateDisplay *>(view.GetControl(6942, BDLG_NONE));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetDateValue(), dates->TodayNumber());

    driver->TypeInto(ItemExpand::kBarcode, "40099");
    driver->Press(ItemExpand::kUpdate);
    ASSERT_EQ(list.changed.size(), 1u);
    // The sequence is given by Server and reaches the test through the list. Title 2 already has
    // sequence 1, so the new one must be higher.
    const int32_t made = list.changed[0];
    EXPECT_GT(made, 1);
    C0138Message stored = Stored(2, made);
    EXPECT_STREQ(stored.f120, "40099");
    EXPECT_STREQ(stored.f100_a, "SHELF 1");
    EXPECT_STREQ(stored.a77_a, "");
}

TEST_F(ItemExpandServer, ADefaultFileOfAnotherSizeIsSetAsideAndTheItemStartsBlank) {
    const std::string path = ItemExpand::DefaultItemPath();
    // One byte short of the size that the test before this one finds. The content does not matter,
    // as the file is refused for its length and renamed, and the new item goes ahead without it.
    std::ofstream(path, std::ios::binary) << std::string(6446, 'x');
    ItemExpand &view = Make();
    ASSERT_TRUE(view.NewItem(Key(2, 0)));
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(fs::exists(path + ".bad"));
    EXPECT_EQ(fs::file_size(path + ".bad"), 6446u);
    EXPECT_EQ(driver->Text(ItemExpand::kBarcode), "");
    EXPECT_EQ(driver->Text(ItemExpand::kLocation1), "");
    EXPECT_STREQ(RequestC0138::Instance()->Item().extra_19, "L");
    // Even without a default the item is not wholly empty: it gets the current date.
    EXPECT_STREQ(RequestC0138::Instance()->Item().f003, dates->Today());

    // For an order, the order's values come in; its fields are read-only.
    ASSERT_TRUE(view.NewItem(Key(3, 0, 2, "O-1")));
    EXPECT_EQ(driver->Text(ItemExpand::kSubLibrary), "ZW");
    EXPECT_EQ(driver->Text(ItemExpand::kProcessStatus), "02");
    EXPECT_TRUE(ReadOnly(ItemExpand::kOrderNumber));
    EXPECT_TRUE(ReadOnly(ItemExpand::kPrice));
    EXPECT_FALSE(driver->Enabled(ItemExpand::kOrderButton));
}

TEST_F(ItemExpandServer, DuplicatesKeepOrEmptyTheLocationsBySetting) {
    StubList list;
    // The source item has SHELF 1 with type 1 and SECOND with type 2. Y keeps a location together
    // with its type and N empties both.
    WriteCommonSetting("ItemForm", "DupCallNo", "Y");
    WriteCommonSetting("ItemForm", "DupCallNo2", "N");
    ItemExpand &view = Make();
    view.SetListView(&list);
    // The pane remembers this screen when the duplicate moves it to screen 1, and Cancel below
    // returns to it.
    Select(3);
    ASSERT_TRUE(view.DuplicateItem(Key(2, 1)));
    EXPECT_EQ(view.EditMode(), 2);
    // Sequence 0 marks the duplicate as an item not yet stored, and the same 0 is reported to the
    // list when it is cancelled.
    EXPECT_EQ(view.Key().item_sequence, 0);
    EXPECT_EQ(Screen(), 1);
    EXPECT_EQ(driver->Text(ItemExpand::kLocation1), "SHELF 1");
    EXPECT_EQ(driver->Text(ItemExpand::kLocationType), "1");
    EXPECT_EQ(driver->Text(ItemExpand::kLocation2), "");
    EXPECT_EQ(driver->Text(ItemExpand::kSecondLocationType), "");
    EXPECT_EQ(driver->Text(ItemExpand::kBarcode), "");
    EXPECT_EQ(driver->Text(6884), "");
    // Cancel hands back to the list and the remembered screen.
    driver->Press(ItemExpand::kCancel);
    EXPECT_EQ(list.changed, std::vector<int32_t>{0});
    EXPECT_EQ(Screen(), 3);

    // Changed while the pane exists and without a new one, so both settings have to be read again
    // at each duplicate.
    WriteCommonSetting("ItemForm", "DupCallNo", "N");
    WriteCommonSetting("ItemForm", "DupCallNo2", "Y");
    ASSERT_TRUE(view.DuplicateItem(Key(2, 1)));
    EXPECT_EQ(driver->Text(ItemExpand::kLocation1), "");
    EXPECT_EQ(driver->Text(ItemExpand::kLocation2), "SECOND");
}

TEST_F(ItemExpandServer, RefreshFillsServersNumbersAndStoresNothing) {
    ItemExpand &view = Make();
    ASSERT_TRUE(view.ShowItem(Key(2, 1)));
    Select(1);
    // Typing adds to what is there, so the field is emptied first; otherwise it would read
    // 40001ITEMNO and name no range.
    Empty(ItemExpand::kBarcode);
    driver->TypeInto(ItemExpand::kBarcode, "ITEMNO");
    driver->Press(ItemExpand::kRefresh);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    // ITEMNO names the range added in addRecords, whose five digits give 00001. No other test here
    // uses it, which is why its first number can be expected.
    EXPECT_EQ(driver->Text(ItemExpand::kBarcode), "00001") << "the range's next number";
    EXPECT_EQ(view.EditMode(), 1);
    EXPECT_TRUE(driver->Enabled(ItemExpand::kUpdate)) << "the buttons as they were";
    // The number stands in the control alone. Server's item changes only with an update, so the
    // old barcode must still be there.
    EXPECT_STREQ(Stored(2, 1).f120, "40001");
}

TEST_F(ItemExpandServer, AFieldCheckOfServerFocusesItsField) {
    ItemExpand &view = Make();
    ASSERT_TRUE(view.ShowItem(Key(7, 1)));
    Select(3);
    driver->TypeInto(ItemExpand::kCopySequence, "9"); // "09": the title has no subscription 9
    // Leaves the screen of the wrong field before the update, so that the return to screen 3 can
    // come only from Server's answer.
    Select(1);
    driver->Press(ItemExpand::kUpdate);
    EXPECT_EQ(LastRequestResult.error_code, 20);
    EXPECT_EQ(Screen(), 3);
    EXPECT_EQ(driver->FocusedId(), ItemExpand::kCopySequence);
    ASSERT_NE(view.Bubble(), nullptr);
    EXPECT_TRUE(view.Bubble()->Visible());
    // The pane stays in edit mode with Update enabled, so the value can be corrected and sent
    // again.
    EXPECT_EQ(view.EditMode(), 1);
    EXPECT_TRUE(driver->Enabled(ItemExpand::kUpdate));
}

TEST_F(ItemExpandServer, TwoItemsBoundThroughTheBindDialog) {
    const int32_t bound[] = {1, 2};
    // The pane of the modal dialog: where the start timer puts the focus.
    auto actInPane = [this](UiTestDriver &d) {
        // The dialog sets its focus on a timer, so the clock has to pass the delay first. From the
        // focused control the search climbs through the parents until it meets the pane, and the
        // driver then works there and not in the dialog around it.
        app->AdvanceClock(ABaseFormDlg::kStartDelayMs);
        UiWindow *w = app->Focus();
        while (w != nullptr && dynamic_cast<ItemExpand *>(w) == nullptr) w = w->Parent();
        ASSERT_NE(w, nullptr);
        d.ActIn(*w);
    };
    // Cancel closes the dialog with nothing bound.
    driver->OnNextModal([&](UiTestDriver &d) {
        actInPane(d);
        EXPECT_TRUE(d.Enabled(ItemExpand::kCancel)) << "dialog mode";
        d.Press(ItemExpand::kCancel);
    });
    // Cancel answers 2 and a finished binding 1. The cancelled run has to come first, because the
    // successful one removes both items.
    EXPECT_EQ(RunItemBindDialog(frame.get(), kLib, 5, 1, bound, 2), 2);
    EXPECT_TRUE(Exists(5, 1));
    EXPECT_TRUE(Exists(5, 2));

    driver->OnNextModal([&](UiTestDriver &d) {
        actInPane(d);
        EXPECT_EQ(d.Text(ItemExpand::kBarcode), "50001") << "the first item's fields";
        // Added to the first item's barcode this gives 50001-B, which neither of the two items
        // has.
        d.TypeInto(ItemExpand::kBarcode, "-B");
        d.Press(ItemExpand::kUpdate);
    });
    EXPECT_EQ(RunItemBindDialog(frame.get(), kLib, 5, 1, bound, 2), 1);
    // Binding replaces the two items, so neither of the old sequences may be found any more.
    EXPECT_FALSE(Exists(5, 1));
    EXPECT_FALSE(Exists(5, 2));

    // Items Server does not know: its refusal is shown and the dialog does not stay.
    const int32_t unknown[] = {9};
    // The refusal comes while the dialog is being opened, so a box is announced and no callback is
    // queued for a dialog.
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(RunItemBindDialog(frame.get(), kLib, 5, 9, unknown, 1), 2);
}

// ---- Screen 5: the holdings links ----

TEST_F(ItemExpandServer, NewHoldingsMadeOnceThenServersMessage) {
    ItemExpand &view = Make();
    // Title 6 has no holdings records, so there is no line for Edit, Link and Unlink to work on
    // and New alone is enabled.
    ASSERT_TRUE(view.ShowItem(Key(6, 1)));
    Select(5);
    AListBox *list = view.GetAListBox(ItemExpand::kHoldings);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0) << "the caption alone";
    EXPECT_FALSE(list->CaptionLine().empty());
    for (int id : {ItemExpand::kEditHol, ItemExpand::kLinkHol, ItemExpand::kUnlinkHol})
        EXPECT_FALSE(driver->Enabled(id)) << id;
    EXPECT_TRUE(driver->Enabled(ItemExpand::kNewHol));
    driver->Press(ItemExpand::kNewHol);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Selection(), 0);
    EXPECT_TRUE(driver->Enabled(ItemExpand::kLinkHol));
    // The demo has two holdings records and addRecords adds two, so a record made now has a number
    // above 4.
    EXPECT_GT(Stored(6, 1).hol_link, 4);
    std::string before;
    list->GetLine(&before, 0);
    driver->ExpectBox("", IDOK);
    driver->Press(ItemExpand::kNewHol);
    // A second record is refused. The line is compared with its earlier text as well, because a
    // refused request must leave the list as it was and not merely as long.
    EXPECT_EQ(std::abs(LastRequestResult.error_control_id), 103);
    ASSERT_EQ(list->Count(), 1);
    std::string after;
    list->GetLine(&after, 0);
    EXPECT_EQ(after, before);
}

TEST_F(ItemExpandServer, LinkAndUnlinkWithTheMarkedLine) {
    StubList items;
    ItemExpand &view = Make();
    ASSERT_TRUE(view.ShowItem(Key(1, 2)));
    Select(5);
    AListBox *list = view.GetAListBox(ItemExpand::kHoldings);
    ASSERT_NE(list, nullptr);
    // Title 1 has the holdings records 1, 3 and 4, shown in that order.
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Selection(), 0);
    // The third line linked; without a list view the pane refills and marks it.
    driver->ClickListLine(ItemExpand::kHoldings, 2);
    driver->Press(ItemExpand::kLinkHol);
    EXPECT_EQ(RequestC0912::Instance()->MarkedLine(), 3);
    EXPECT_EQ(list->Selection(), 2);
    EXPECT_EQ(Stored(1, 2).hol_link, 4);
    // Shown again, the marked line 3 selects the third line.
    ASSERT_TRUE(view.ShowItem(Key(1, 2)));
    EXPECT_EQ(list->Selection(), 2);

    driver->Press(ItemExpand::kUnlinkHol);
    // A link of 0 means none, and without a marked line the selection falls back to the first.
    EXPECT_EQ(Stored(1, 2).hol_link, 0);
    EXPECT_EQ(list->Selection(), 0);
    driver->ExpectBox("", IDOK); // no link to remove: Server's message
    driver->Press(ItemExpand::kUnlinkHol);
    EXPECT_EQ(std::abs(LastRequestResult.error_control_id), 102);

    // With a list view, the list hears of the change and reloads the pane itself.
    view.SetListView(&items);
    driver->ClickListLine(ItemExpand::kHoldings, 0);
    driver->Press(ItemExpand::kLinkHol);
    // The pane reports the item's sequence, 2, and not the holdings record. The first line is
    // record 1, which the item is then linked to.
    EXPECT_EQ(items.changed, std::vector<int32_t>{2});
    EXPECT_EQ(Stored(1, 2).hol_link, 1);
}

// A main frame that notes the requests to open a record in place of carrying them out.
class OpeningFrame : public AMDIMainFrame {
public:
    OpeningFrame() : AMDIMainFrame(nullptr, 7101) {}
    void OpenSearchRecord(void *buffer, const std::string &reference, int mode) override {
        // Reads the record number from the start of the buffer and joins library, number and mode
        // with commas, so one comparison covers all three.
        opened.push_back(reference + "," + std::to_string(*static_cast<int32_t *>(buffer)) + "," +
                         std::to_string(mode));
    }
    std::vector<std::string> opened;
};

TEST_F(ItemExpandServer, EditHoldingsInTheCataloguingClientOpensTheRecordThere) {
    OpeningFrame opening;
    ASSERT_TRUE(opening.Create(nullptr, 3, {0, 0, 400, 300}, "Registrar"));
    // The pane hands the record to the application's main window, so the recording frame takes
    // that place for the length of the press.
    app->SetMainWindow(&opening);
    ItemExpand &view = Make();
    ASSERT_TRUE(view.ShowItem(Key(1, 1)));
    Select(5);
    // The second line of title 1 is holdings record 3, hence the 3 in the text expected below.
    driver->ClickListLine(ItemExpand::kHoldings, 1);
    driver->Press(ItemExpand::kEditHol);
    // Put back before the assertion, since a failed one leaves the test at once and the
    // application would keep pointing to a local frame that is gone.
    app->SetMainWindow(frame.get());
    ASSERT_EQ(opening.opened.size(), 1u);
    EXPECT_EQ(opening.opened[0], "L-BIB,3,0");
    opening.Destroy();
}

} // namespace
