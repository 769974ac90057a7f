// The creation of holds headless against the real Server on the demo runtime, as the desk user
// DESK at the patron library: the patron and item dialog's OK by mode, its checks of the
// patron (C0106) and the item (C0105), and a patron picked from the patron list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/desk/item_panes.h"
#include "apps/lender/desk/item_views.h"
#include "apps/lender/patron/item_create_hold.h"
#include "apps/lender/patron/user_item_dialog.h"
#include "apps/lender/patron/util_create_hold.h"
#include "client/requests/circulation/list_requests.h"
#include "client/dialogs/user_list.h"
#include "client/requests/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
const char *const kPatron = "20001000000001";
const char *const kItem = "30001000000003";      // Server's checks warn: no item can fill a hold
const char *const kHoldItem = "30001000000001";  // a hold Server takes without checks
const char *const kOverrider = "000000000003";   // patron 3, who may override the checks

size_t Calls(const char *code) {
    LibraryDirectory *directory = RequestDirectory();
    if (!directory) return 0;
    const TransactionLog &log = directory->Transactions();
    size_t n = 0;
    for (size_t i = 0; i < log.Count(); ++i)
        if (log.GetLine(i)->compare(17, 5, code) == 0) ++n;
    return n;
}

void ClearCalls() {
    if (LibraryDirectory *directory = RequestDirectory()) directory->Transactions().Clear();
}

class HoldCreation : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("holdcreate");
        ASSERT_TRUE(server.Make("kv_lender_holdcreate_", true, nullptr));
        ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
    }

protected:
    bool StartAtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    // The patron's id and the item's record and sequence as the desk loads them.
    std::string PatronId() {
        LenderContext &c = frame->Context();
        EXPECT_EQ(c.LoadPatron(frame.get(), kDesk, kPatron), 0);
        return c.patronId;
    }
};

// Mode 0 asks only the patron: OK waits for it, and the id comes from C0106. Mode 1 needs the
// barcode too, which C0105 turns into the item's record and sequence.
TEST_F(HoldCreation, UserItemDialogNeedsThePatronAndInModeOneTheItem) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_FALSE(PatronId().empty());
    ASSERT_EQ(frame->Context().FindItem(frame.get(), kDesk, kItem), 0);
    const int32_t doc = frame->Context().docNumber, sequence = frame->Context().itemSequence;

    ClearCalls();
    std::string patron = "old";
    int32_t document = -1, item = -1;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_FALSE(d.Control(UserItemDialog::kBarcode)->Visible());
        EXPECT_FALSE(d.Control(UserItemDialog::kFindItem)->Visible());
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(UserItemDialog::kPatron, kPatron);
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_EQ(RunUserItemDialog(frame.get(), &patron, &document, &item, 0), 1);
    const std::string id = RequestC0106::Instance()->RecordId();
    EXPECT_EQ(id.size(), 12u);
    EXPECT_EQ(patron, id);
    EXPECT_EQ(document, 0);
    EXPECT_EQ(Calls("C0106"), 1u);
    EXPECT_EQ(Calls("C0105"), 0u);

    ClearCalls();
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_TRUE(d.Control(UserItemDialog::kBarcode)->Visible());
        d.TypeInto(UserItemDialog::kPatron, kPatron);
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(UserItemDialog::kBarcode, kItem);
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_EQ(RunUserItemDialog(frame.get(), &patron, &document, &item, 1), 1);
    EXPECT_EQ(patron, id);
    EXPECT_EQ(document, doc);
    EXPECT_EQ(item, sequence);
    EXPECT_EQ(Calls("C0106"), 1u);
    EXPECT_EQ(Calls("C0105"), 1u);
}

// A patron or a barcode Server does not know is shown and keeps the dialog open; Cancel then
// leaves the outputs cleared.
TEST_F(HoldCreation, UserItemDialogStaysOnAnUnknownPatronOrItem) {
    ASSERT_TRUE(StartAtDesk());
    driver->ExpectBox("", IDOK);
    driver->ExpectBox("", IDOK);
    std::string patron = "old";
    int32_t document = -1, item = -1;
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(UserItemDialog::kPatron, "NO-SUCH-PATRON");
        d.TypeInto(UserItemDialog::kBarcode, kItem);
        d.Press(IDOK);
        EXPECT_EQ(d.FocusedId(), int(UserItemDialog::kPatron));
        d.Control(UserItemDialog::kPatron)->SetText("");
        d.TypeInto(UserItemDialog::kPatron, kPatron);
        d.Control(UserItemDialog::kBarcode)->SetText("");
        d.TypeInto(UserItemDialog::kBarcode, "39999999999999");
        d.Press(IDOK);
        EXPECT_EQ(d.FocusedId(), int(UserItemDialog::kBarcode));
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunUserItemDialog(frame.get(), &patron, &document, &item, 1), 2);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(patron, "");
    EXPECT_EQ(document, 0);
    EXPECT_EQ(item, 0);
}

// A patron picked from the list shows its id while its key is remembered: OK still checks the
// shown id with C0106, in the "!" form Server takes a record id in, and hands out that patron.
TEST_F(HoldCreation, UserItemDialogChecksAPickedPatron) {
    ASSERT_TRUE(StartAtDesk());
    ClearCalls();
    std::string patron, picked;
    int32_t document = 0, item = 0;
    UserItemDialog dialog(frame.get(), &patron, &document, &item, 0);
    driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        d.OnNextModal([&](UiTestDriver &list) {
            list.ClickListLine(UserList::kList, 0);
            list.Press(IDOK);
        });
        d.Press(UserItemDialog::kPatronList);
        d.ActIn(dialog);
        picked = d.Text(UserItemDialog::kPatron);
        EXPECT_FALSE(picked.empty());
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_FALSE(picked.empty());
    EXPECT_EQ(patron.substr(0, picked.size()), picked);
    EXPECT_EQ(Calls("C0106"), 1u);
}

// The holds a patron has as Server lists them (C0405), caption line first.
size_t HoldCount(const std::string &patronId) {
    RequestResult out;
    RequestC0405::Instance()->List(out, kDesk, patronId);
    const size_t lines = RequestC0405::Instance()->Lines().size();
    return out.error_code == 0 && lines > 0 ? lines - 1 : 0;
}

// The item tab's HoldReq asks the patron, opens the hold form with GET's values and places
// the hold with PUT "N": Server lists it for the patron afterwards.
TEST_F(HoldCreation, ItemPageHoldReqPlacesAHold) {
    WireHoldCreation();
    ASSERT_TRUE(StartAtDesk());
    const std::string id = PatronId();
    const size_t before = HoldCount(id);
    ASSERT_EQ(frame->Context().FindItem(frame.get(), kDesk, kHoldItem), 0);
    frame->Items().ShowItemExpandItem(1);
    auto *view = dynamic_cast<ItemExpandItem *>(frame->Items().ItemExpandItem());
    ASSERT_NE(view, nullptr);
    view->Refresh();
    ASSERT_TRUE(view->Item(ItemExpandItem::kHoldReq)->Visible());
    ASSERT_TRUE(view->Item(ItemExpandItem::kHoldReq)->Enabled());
    ClearCalls();
    bool formShown = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(UserItemDialog::kPatron, kPatron);
        d.OnNextModal([&](UiTestDriver &form) {
            formShown = true;
            EXPECT_FALSE(form.Text(ItemCreateHold::kPatron).empty());
            EXPECT_FALSE(form.Text(ItemCreateHold::kRequestDate).empty());
            EXPECT_EQ(form.Text(ItemCreateHold::kAuthor), "");
            EXPECT_EQ(form.Checked(ItemCreateHold::kExact), 0);
            EXPECT_TRUE(form.Enabled(ItemCreateHold::kOk));
            form.Press(ItemCreateHold::kOk);
        });
        d.Press(IDOK);
    });
    view->OnHoldReq();
    EXPECT_TRUE(formShown);
    EXPECT_EQ(Calls("C0419"), 2u);  // GET, then PUT
    EXPECT_EQ(HoldCount(id), before + 1);
}

// ExactRequest empties and disables the nine filter fields and gives their values back when
// cleared; checked at OK, the hold goes out exact with empty filters.
TEST_F(HoldCreation, ExactRequestEmptiesAndRestoresTheFilter) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_EQ(frame->Context().FindItem(frame.get(), kDesk, kHoldItem), 0);
    const LenderContext &c = frame->Context();
    int status = -1;
    ItemCreateHold dialog(frame.get(), c.docNumber, c.itemSequence, kOverrider, &status);
    ASSERT_EQ(status, 0);
    const int filters[] = {ItemCreateHold::kSubLibrary, ItemCreateHold::kItemStatus, ItemCreateHold::kProcessStatus,
                           ItemCreateHold::kCollection, ItemCreateHold::kCopy,       ItemCreateHold::kYear,
                           ItemCreateHold::kVolume,     ItemCreateHold::kPart,       ItemCreateHold::kIssueNumber};
    int answer = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        d.TypeInto(ItemCreateHold::kYear, "2024");
        d.TypeInto(ItemCreateHold::kVolume, "7");
        std::vector<std::string> shown;
        for (int id : filters) shown.push_back(d.Text(id));
        d.Press(ItemCreateHold::kExact);
        for (int id : filters) {
            EXPECT_EQ(d.Text(id), "") << id;
            EXPECT_FALSE(d.Enabled(id)) << id;
        }
        d.Press(ItemCreateHold::kExact);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(d.Text(filters[i]), shown[i]) << filters[i];
            EXPECT_TRUE(d.Enabled(filters[i])) << filters[i];
        }
        d.Press(ItemCreateHold::kExact);
        d.Press(ItemCreateHold::kOk);
    });
    EXPECT_EQ(answer, IDOK);
    const HoldRecord &sent = *RequestC0419::Instance()->Record().Msg().hold;
    EXPECT_STREQ(sent.f220, "Y");
    EXPECT_STREQ(sent.f215, "");
    EXPECT_STREQ(sent.f216, "");
}

// Server's checks at GET: without the override right the list can only be cancelled (the
// start reports 1, no form); with it, OK on the list opens the form.
TEST_F(HoldCreation, ChecksAtTheStartAreOverriddenOnlyWithTheRight) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_EQ(frame->Context().FindItem(frame.get(), kDesk, kItem), 0);
    const LenderContext &c = frame->Context();
    struct Case {
        const char *patron;
        bool okEnabled;
        int status;
    } cases[] = {{"000000000001", false, 1}, {kOverrider, true, 0}};
    for (const Case &k : cases) {
        bool listed = false;
        driver->OnNextModal([&](UiTestDriver &d) {
            listed = true;
            EXPECT_EQ(d.Enabled(IDOK), k.okEnabled) << k.patron;
            d.Press(IDOK);  // refused while disabled
            if (!k.okEnabled) d.Press(IDCANCEL);
        });
        int status = -1;
        ItemCreateHold dialog(frame.get(), c.docNumber, c.itemSequence, k.patron, &status);
        EXPECT_TRUE(listed) << k.patron;
        EXPECT_EQ(status, k.status) << k.patron;
        EXPECT_EQ(dialog.Controls().Count() > 0, k.status == 0) << k.patron;  // no form without the start
    }
}

// The menu's CREATE_HOLD asks the patron and the item, shows C0425's item lines and places the
// hold with PUT, then asks again until the desk cancels.
TEST_F(HoldCreation, MenuCreateHoldLoopsUntilCancelled) {
    WireHoldCreationUtility();
    ASSERT_TRUE(StartAtDesk());
    const char *const patron = "20001000000002";
    ASSERT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, patron), 0);
    const std::string id = frame->Context().patronId;
    const size_t before = HoldCount(id);
    ClearCalls();
    int forms = 0, asked = 0;
    std::function<void(UiTestDriver &)> ask = [&](UiTestDriver &d) {
        if (++asked > 1) {
            d.Press(IDCANCEL);
            return;
        }
        EXPECT_TRUE(d.Control(UserItemDialog::kBarcode)->Visible());
        d.TypeInto(UserItemDialog::kPatron, patron);
        d.TypeInto(UserItemDialog::kBarcode, "30001000000002");
        d.OnNextModal([&](UiTestDriver &form) {
            ++forms;
            EXPECT_EQ(form.Text(UtilCreateHold::kDocument).size(), 9u);
            EXPECT_EQ(form.Checked(UtilCreateHold::kRush), 0);
            form.Press(IDOK);
            form.OnNextModal(ask);
        });
        d.Press(IDOK);
    };
    driver->OnNextModal(ask);
    Send(LenderMainFrame::kCmdCreateHold);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(Calls("C0425"), 2u);  // GET, then PUT
    EXPECT_EQ(HoldCount(id), before + 1);
}

// Server's checks at the menu's GET: the list's OK only where GET allows an override.
TEST_F(HoldCreation, MenuChecksOverriddenOnlyWithTheRight) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_EQ(frame->Context().FindItem(frame.get(), kDesk, kItem), 0);
    const LenderContext &c = frame->Context();
    for (const auto &[patron, allowed] : {std::pair{"000000000001", false}, {kOverrider, true}}) {
        driver->OnNextModal([&](UiTestDriver &d) {
            EXPECT_EQ(d.Enabled(IDOK), allowed) << patron;
            d.Press(IDOK);
            if (!allowed) d.Press(IDCANCEL);
        });
        int status = -1;
        UtilCreateHold dialog(frame.get(), patron, c.docNumber, c.itemSequence, &status);
        EXPECT_EQ(status, allowed ? 0 : 1) << patron;
    }
}

// Server's checks again at PUT: the list asked with OK for the patron who may override, and
// PUT "Y" places the hold.
TEST_F(HoldCreation, ChecksAtPutOverriddenPlaceTheHold) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, "20001000000003"), 0);
    const std::string id = frame->Context().patronId;
    const size_t before = HoldCount(id);
    ASSERT_EQ(frame->Context().FindItem(frame.get(), kDesk, kItem), 0);
    const LenderContext &c = frame->Context();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });  // the checks at GET
    int status = -1;
    ItemCreateHold dialog(frame.get(), c.docNumber, c.itemSequence, kOverrider, &status);
    ASSERT_EQ(status, 0);
    ClearCalls();
    int lists = 0;
    const int answer = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        d.OnNextModal([&](UiTestDriver &checks) {
            ++lists;
            EXPECT_TRUE(checks.Enabled(IDOK));
            checks.Press(IDOK);
        });
        d.Press(ItemCreateHold::kOk);
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(Calls("C0419"), 2u);  // PUT "N", then PUT "Y"
    EXPECT_EQ(HoldCount(id), before + 1);
}

}  // namespace

