// The items list against the real Server on the demo runtime, through the headless back end,
// with the item editing pane below it: a title of 45 items (linked to a subscription copy and
// to an order) listed with placeholders and paged in, positioned on an item, in the three
// modes; the deletion sequence on an item without dependents, one on loan, and one whose check
// answers holds and photos (a recorded reply); an item's label fetched and cut.
#include "client/shared/items_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/frame/form_dialog.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/requests/file_transfer.h"
#include "client/shared/bind_list.h"
#include "client/shared/global_changes.h"
#include "client/shared/item_print_requests.h"
#include "client/shared/item_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/record_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/menu.h"
#include "client/ui/test_driver.h"

namespace {

SharedServer server;
constexpr const char *kLib = "L-BIB";

// The requests sent, and a recorded answer to the deletion check.
struct Wire {
    std::vector<std::string> codes;
    std::vector<char> confirms; // the confirmation of each C0138 DELETE
    bool recordHoldsAndPhotos = false;
    bool partialCounts = false; // CHANGE replies carry counts that differ
    void Clear() { *this = Wire(); }
} wire;

int intercept(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5);
    wire.codes.push_back(code);
    if (code == "C0138") {
        RequestC0138Record request;
        std::memcpy(request.Wire(), buffer, static_cast<size_t>(std::min(length, request.Size())));
        request.Unpack();
        C0138Message &m = request.Msg();
        if (std::strncmp(m.header.action, "DELETE", 6) == 0) {
            wire.confirms.push_back(m.extra_1[0]);
            if (wire.recordHoldsAndPhotos && m.extra_1[0] != 'Y') {
                // Server's check as it answers an item with holds and photos: nothing deleted.
                std::snprintf(m.extra_3, sizeof m.extra_3, "Y");
                std::snprintf(m.extra_4, sizeof m.extra_4, "Y");
                request.Pack();
                std::memcpy(buffer, request.Wire(), static_cast<size_t>(request.Size()));
                length = request.Size();
                return 1;
            }
        }
    }
    if (code == "C0902" && wire.partialCounts) {
        int rc = server.Directory()->ServerCall(library, buffer, length, size, cache);
        RequestC0902Record reply;
        std::memcpy(reply.Wire(), buffer, static_cast<size_t>(std::min(length, reply.Size())));
        reply.Unpack();
        if (std::strncmp(reply.Msg().header.action, "CHANGE", 6) == 0) {
            // Server's counts as a reply carries them: 3 matched, 2 changed.
            std::snprintf(reply.Msg().header.error_text, sizeof reply.Msg().header.error_text, "0000300002");
            reply.Pack();
            std::memcpy(buffer, reply.Wire(), static_cast<size_t>(reply.Size()));
            length = reply.Size();
        }
        return rc;
    }
    return server.Directory()->ServerCall(library, buffer, length, size, cache);
}

class ItemsListServer : public testing::Test, protected HeadlessScreen {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_items_list_", 2, true, [](DemoRuntime &demo) {
            const std::string records = demo.dir() + "/records/";
            std::ofstream(records + "orders.txt") << "NUM O-ITEMS\nBIB 000000005\nSUB ZB\n103 SV\n\n";
            // Title 5: 45 items, each linked to a subscription of the title (copy 1) and to
            // order O-ITEMS; title 6: three items to delete.
            const int subscriptions =
                AppendSubscription(demo, "104 20240101\n110 02\nBIB 000000005\nSEQ 1\nSUB ZB\n");
            std::ofstream items(records + "serial_items.txt", std::ios::app);
            for (int n = 1; n <= 45; ++n) {
                char item[200];
                std::snprintf(item, sizeof item,
                              "\nA95 01\nBIB 000000005\nSUB ZB\n120 300050000000%02d\nBAR 300050000000%02d\n"
                              "ABO    $L %09d\nORD    $L 000000001\n\n",
                              n, n, subscriptions);
                items << item;
            }
            for (int n = 1; n <= 3; ++n)
                items << "\nA95 01\nBIB 000000006\nSUB ZB\nBAR 3000600000000" << n << "\n\n";
            // Item 1/1 of the demo (record 2) is on loan.
            std::ofstream(records + "loans.txt")
                << "ITM    $L 000000002\nBOR    $L 000000001\nSUB ZB\n100 A\n103 20260310\n\n";
        }));
        CopyShipped({"tab_col.dat", "message.dat", "window.dat"});
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramNumber(2);
        OpenScreen(1000, 900, true);
        for (const char *key : {"ItemSortType", "SerialSortType"})
            WriteProgramZadIviSetting(ItemsList::kSection, key, nullptr);
        wire.Clear();
        SetRequestServerCall(intercept);
    }
    void TearDown() override {
        SetRequestServerCall(nullptr);
        CheckBoxes(true);
        list.reset();
        if (pane) pane->Destroy();
        pane.reset();
        CloseScreen();
    }
    // The list above the pane, linked both ways.
    ItemsList &Make() {
        pane = std::make_unique<ItemExpand>();
        EXPECT_TRUE(pane->CreateForm(frame.get(), {0, 400, 900, 400}));
        list = std::make_unique<ItemsList>();
        EXPECT_TRUE(list->CreateForm(frame.get(), {0, 0, 900, 400}));
        list->SetExpandView(pane.get());
        pane->SetListView(list.get());
        driver->ActIn(*list);
        return *list;
    }
    AListBox *Lines() { return list->GetAListBox(ItemsList::kList); }
    int Count(const std::string &code) const { return int(std::count(wire.codes.begin(), wire.codes.end(), code)); }
    void Press(int id) { app->Send(list.get(), UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    // The item sequences of the record's lines, every page fetched.
    std::vector<int32_t> Sequences() {
        std::vector<int32_t> out;
        AListBox *lines = Lines();
        for (int i = 0; i < lines->Count(); ++i) {
            if (lines->IsEmptyLine(i)) lines->FetchRowsAround(i);
            std::string key;
            lines->GetLineKey(&key, i);
            ItemKey k{};
            ParseItemKey(&k, key.c_str());
            out.push_back(k.item_sequence);
        }
        return out;
    }
    std::unique_ptr<ItemExpand> pane;
    std::unique_ptr<ItemsList> list;
};

TEST_F(ItemsListServer, FortyFiveItemsListedWithPlaceholdersPagedInAndPositioned) {
    ItemsList &view = Make();
    std::vector<int32_t> notified;
    view.SetNotify([&](int, void *, int64_t a, int64_t, int64_t, int64_t) { notified.push_back(int32_t(a)); });
    view.SetRecord(kLib, 5, 0);
    view.Refresh();
    AListBox *lines = Lines();
    ASSERT_EQ(lines->Count(), 45) << "a line for every item of the total";
    EXPECT_EQ(view.SortType(), "ITEM");
    EXPECT_EQ(Count("C0122"), 1);
    // The line Server named selected and shown in the pane; the other page's lines wait as
    // placeholders.
    const int selected = lines->Selection();
    ASSERT_EQ(selected, RequestC0122::Instance()->LineNumber() - 1);
    const int other = selected >= 40 ? 0 : 44;
    EXPECT_TRUE(lines->IsEmptyLine(other)) << "the other page comes as it is shown";
    EXPECT_GT(view.CurrentItem().item_sequence, 0);
    EXPECT_EQ(pane->Key().item_sequence, view.CurrentItem().item_sequence);
    EXPECT_EQ(notified.back(), view.CurrentItem().item_sequence);
    EXPECT_TRUE(driver->Enabled(ItemsList::kDelete));

    // A placeholder selected: the current item cleared, the pane and the buttons left.
    const int32_t shown = pane->Key().item_sequence;
    driver->ClickListLine(ItemsList::kList, other);
    EXPECT_EQ(view.CurrentItem().item_sequence, 0);
    EXPECT_EQ(pane->Key().item_sequence, shown);
    EXPECT_TRUE(driver->Enabled(ItemsList::kDelete));
    std::vector<int32_t> order = Sequences();
    for (int32_t s : order)
        EXPECT_GT(s, 0);
    EXPECT_EQ(Count("C0122"), 2) << "the other page once";

    // The pane stored item 43 of 45: the list positioned on it, the pane showing it.
    const int32_t at43 = order[42];
    view.OnItemChanged(at43);
    EXPECT_EQ(lines->Selection(), 42);
    EXPECT_FALSE(lines->IsEmptyLine(42));
    EXPECT_EQ(view.CurrentItem().item_sequence, at43);
    EXPECT_EQ(pane->Key().item_sequence, at43);
    EXPECT_EQ(view.EnabledState(), 1);
    EXPECT_FALSE(list->Item(ItemsList::kRfid)->Visible()) << "RFID is off";

    // New and Duplicate: the list disabled while the pane edits, enabled again by its Cancel
    // (the pane tells the list with no sequence) on the line it showed.
    for (int command : {ItemsList::kNew, ItemsList::kDuplicate}) {
        SCOPED_TRACE(command);
        Press(command);
        EXPECT_EQ(view.EnabledState(), 0);
        app->Send(pane.get(), UI_COMMAND, MakeCommandParam(ItemExpand::kCancel, UI_BN_CLICKED), 0);
        EXPECT_EQ(view.EnabledState(), 1);
        EXPECT_EQ(view.CurrentItem().item_sequence, at43);
    }
}

TEST_F(ItemsListServer, ASubscriptionAndAnOrderListTheirItemsAnEmptyOrderClearsTheView) {
    ItemsList &view = Make();
    view.SetSubscriptionRecord(kLib, 5, 1);
    view.Refresh();
    EXPECT_EQ(view.SortType(), "SERIAL");
    EXPECT_EQ(RequestC0122::Instance()->Record().Msg().header.action, std::string("SUBSC"));
    EXPECT_EQ(Lines()->Count(), 45);
    EXPECT_EQ(view.CurrentItem().mode, 1);
    EXPECT_EQ(view.CurrentItem().copy_sequence, 1);

    view.SetOrderRecord(kLib, 5, 0, "O-ITEMS");
    view.Refresh();
    EXPECT_EQ(view.SortType(), "ITEM") << "the item sort type read again";
    EXPECT_EQ(RequestC0122::Instance()->Record().Msg().header.action, std::string("ORDER"));
    EXPECT_EQ(Lines()->Count(), 45);
    EXPECT_EQ(view.CurrentItem().order_number, std::string("O-ITEMS"));

    wire.Clear();
    view.SetOrderRecord(kLib, 5, 0, "");
    view.Refresh();
    EXPECT_EQ(Count("C0122"), 0) << "no request for the items";
    EXPECT_EQ(Lines()->Count(), 0);
    EXPECT_EQ(view.EnabledState(), 0);
}

TEST_F(ItemsListServer, DeletionAsksOnceBlocksOnLoansAndAsksForHoldsAndPhotos) {
    ItemsList &view = Make();
    // Without dependents: asked once, deleted by the check alone.
    view.SetRecord(kLib, 6, 0);
    view.Refresh();
    ASSERT_EQ(Lines()->Count(), 3);
    driver->ExpectBox("Delete this item?", IDYES);
    wire.Clear();
    Press(ItemsList::kDelete);
    EXPECT_EQ(wire.confirms, std::vector<char>({'N'}));
    EXPECT_EQ(Lines()->Count(), 2);

    // Holds and photos (recorded): both asked; a No to the second deletes nothing.
    wire.Clear();
    wire.recordHoldsAndPhotos = true;
    driver->ExpectBox("Delete this item?", IDYES);
    driver->ExpectBox("has holds", IDYES);
    driver->ExpectBox("has photos", IDNO);
    Press(ItemsList::kDelete);
    EXPECT_EQ(wire.confirms, std::vector<char>({'N'}));
    EXPECT_EQ(Lines()->Count(), 2);
    // Yes to both: the forced deletion.
    wire.confirms.clear();
    driver->ExpectBox("Delete this item?", IDYES);
    driver->ExpectBox("has holds", IDYES);
    driver->ExpectBox("has photos", IDYES);
    Press(ItemsList::kDelete);
    EXPECT_EQ(wire.confirms, std::vector<char>({'N', 'Y'}));
    EXPECT_EQ(Lines()->Count(), 1);
    wire.recordHoldsAndPhotos = false;

    // On loan: told, nothing deleted.
    view.SetRecord(kLib, 1, 1);
    view.Refresh();
    const int before = Lines()->Count();
    ASSERT_EQ(view.CurrentItem().item_sequence, 1);
    driver->ExpectBox("Delete this item?", IDYES);
    driver->ExpectBox("on loan", IDOK);
    wire.confirms.clear();
    Press(ItemsList::kDelete);
    EXPECT_EQ(wire.confirms, std::vector<char>({'N'}));
    EXPECT_EQ(Lines()->Count(), before);

    // No to the question: nothing sent.
    wire.Clear();
    driver->ExpectBox("Delete this item?", IDNO);
    Press(ItemsList::kDelete);
    EXPECT_TRUE(wire.confirms.empty());
}

// The status of an item of title 5 as Server keeps it.
std::string StatusOf(int32_t sequence) {
    RequestC0902 &fields = *RequestC0902::Instance();
    RequestResult out;
    fields.Get(out, kLib, 5, sequence);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    return fields.Fields().a95;
}

TEST_F(ItemsListServer, GlobalChangesOfEveryItemOfTheListedAndAPartialCount) {
    ItemsList &view = Make();
    view.SetRecord(kLib, 5, 0);
    view.Refresh();
    const int32_t selected = view.CurrentItem().item_sequence;
    ASSERT_GT(selected, 0);
    // From the list: the Select part prefilled from the selected item, Year and Volume 20 wide;
    // a Cancel to the question keeps the dialog and sends nothing; Clear, then only a new status:
    // every item of the record changed.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(6076), "01") << "the item's status";
        EXPECT_EQ(d.Control(6039)->TextLimit(), 20);
        EXPECT_EQ(d.Control(6048)->TextLimit(), 20);
        wire.codes.clear();
        d.ExpectBox("Change the items that match", IDCANCEL);
        d.Press(IDOK);
        EXPECT_TRUE(wire.codes.empty());
        d.Press(GlobalChangesDlg::kClear);
        EXPECT_EQ(d.Text(6076), "");
        d.TypeInto(6069, "05");
        d.ExpectBox("Change the items that match", IDOK);
        d.Press(IDOK);
    });
    Press(ItemsList::kGlobalChanges);
    EXPECT_EQ(RequestC0902::Instance()->Matched(), 45);
    for (int32_t s : {1, 23, 45})
        EXPECT_EQ(StatusOf(s), "05") << s;

    // A list of three: the Select part read-only; exactly those three changed.
    const int32_t three[] = {2, 3, 4};
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_NE(d.Control(6076)->Style() & UI_READONLY, 0u);
        d.TypeInto(6069, "07");
        d.ExpectBox("Change the items that match", IDOK);
        d.Press(IDOK);
    });
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 5, 0, three, 3), 1);
    EXPECT_EQ(StatusOf(3), "07");
    EXPECT_EQ(StatusOf(5), "05");

    // Counts that differ (a recorded reply): told, the dialog still closes with OK.
    wire.partialCounts = true;
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6069, "05");
        d.ExpectBox("Change the items that match", IDOK);
        d.ExpectBox("3 items matched the selection; 2 of them", IDOK);
        d.Press(IDOK);
    });
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 5, 0, three, 3), 1);
    wire.partialCounts = false;

    // More than 100 listed: refused before any request.
    std::vector<int32_t> many(101, 1);
    wire.codes.clear();
    driver->ExpectBox("At most 100 items", IDOK);
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 5, 0, many.data(), 101), 2);
    EXPECT_TRUE(wire.codes.empty());
}

// The keys of a list's lines.
std::vector<std::string> Keys(AListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->Count(); ++i) {
        std::string key;
        list->GetLineKey(&key, i);
        out.push_back(key);
    }
    return out;
}

TEST_F(ItemsListServer, TheBindListOrdersBySortNumberRefusesATwinAndBindsOnlyWithTwo) {
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *left = dynamic_cast<AListBox *>(d.Control(BindListDlg::kItems));
        auto *right = dynamic_cast<AListBox *>(d.Control(BindListDlg::kBindList));
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(left->Count(), 45) << "a line for each item of the record";
        EXPECT_FALSE(d.Enabled(BindListDlg::kBind));
        // Three lines from the end to the start: the bind list in the order of the sort numbers,
        // the added lines selected.
        const int picks[] = {5, 2, 9};
        SetListBoxSelection(left, nullptr, -1, false);
        SetListBoxSelection(left, picks, 3, true);
        d.Press(BindListDlg::kAdd);
        ASSERT_EQ(right->Count(), 3);
        std::vector<std::string> keys = Keys(right);
        for (size_t i = 1; i < keys.size(); ++i)
            EXPECT_LE(BindListDlg::KeySortNumber(keys[i - 1]), BindListDlg::KeySortNumber(keys[i])) << keys[i];
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(right->IsSelected(i)) << i;
        // The same line again: still three.
        const int again = 2;
        SetListBoxSelection(left, nullptr, -1, false);
        SetListBoxSelection(left, &again, 1, true);
        d.Press(BindListDlg::kAdd);
        EXPECT_EQ(right->Count(), 3);
        // The first removed: the new first selected; then the third of the three: the second.
        d.ClickListLine(BindListDlg::kBindList, 0);
        d.Press(BindListDlg::kRemove);
        ASSERT_EQ(right->Count(), 2);
        EXPECT_TRUE(right->IsSelected(0));
        // One item left to bind: Server's message, the dialog stays.
        d.ClickListLine(BindListDlg::kBindList, 1);
        d.Press(BindListDlg::kRemove);
        ASSERT_EQ(right->Count(), 1);
        EXPECT_TRUE(right->IsSelected(0));
        wire.codes.clear();
        d.ExpectBox("", IDOK);
        d.Press(BindListDlg::kBind);
        EXPECT_EQ(Count("C0905"), 1);
        EXPECT_EQ(std::abs(RequestC0905::Instance()->Record().Msg().header.error_control_id), 105);

        // Two of this title's items, which are on order and not yet arrived: Server names the
        // first it refuses, the dialog stays with its lists.
        const int more = 20;
        SetListBoxSelection(left, nullptr, -1, false);
        SetListBoxSelection(left, &more, 1, true);
        d.Press(BindListDlg::kAdd);
        ASSERT_EQ(right->Count(), 2);
        d.ExpectBox("has not arrived", IDOK);
        d.Press(BindListDlg::kBind);
        EXPECT_EQ(right->Count(), 2);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunBindListDialog(frame.get(), kLib, 5, 1), IDCANCEL);
}

TEST_F(ItemsListServer, TheLabelOfTheSelectedItemIsPrintedFetchedAndCut) {
    std::vector<std::string> printouts;
    std::string fetched;
    PrintHooks hooks = RecordingPrintHooks(printouts);
    hooks.fetch = [&](const std::string &address, const std::string &local, const std::string &file, bool remove) {
        fetched = file;
        RequestResult out;
        return TransferFile(out, address, local, file, false, remove, 1).error_code;
    };
    PrintUtility print(hooks);
    print.SetLibraryDirectory(server.Directory());
    ItemsList &view = Make();
    view.SetPrintUtility(&print);
    view.SetRecord(kLib, 5, 0);
    view.Refresh();
    wire.Clear();
    Press(ItemsList::kLabel);
    EXPECT_EQ(Count("C0903"), 1);
    EXPECT_EQ(fetched.find(".."), std::string::npos) << fetched;
    ASSERT_EQ(printouts.size(), 1u) << fetched;
    EXPECT_NE(printouts[0].find("ZB"), std::string::npos) << printouts[0]; // the item's sublibrary

    // The completed volumes with both filters empty: the whole record printed and fetched.
    SetCompletedVolPrintUtility(&print);
    wire.Clear();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
    Press(ItemsList::kCompletedVol);
    SetCompletedVolPrintUtility(nullptr);
    EXPECT_EQ(Count("C0108"), 1);
    EXPECT_EQ(std::string(RequestC0108::Instance()->Record().Msg().filter_sub_library), "");
    EXPECT_EQ(fetched.find(".."), std::string::npos) << fetched;
    EXPECT_EQ(printouts.size(), 2u);
}

} // namespace
