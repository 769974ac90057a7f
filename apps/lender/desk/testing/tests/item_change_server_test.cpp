// The item change dialogs of CHANGE_ITEM headless against the real Server on the demo runtime:
// the values checked with their preview, the items changed by barcode, the location modes of
// [ExpandField], and over recorded replies the restriction flag the demo's GET never raises.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "apps/lender/desk/item_change.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/record_requests.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
const char *const kFirst = "HA-CHG-ONE";
const char *const kSecond = "HA-CHG-TWO";
constexpr int kTitle = 6;

void AddItems(DemoRuntime &demo) {
    AddDeskItem(demo, kFirst, kTitle, "01");
    AddDeskItem(demo, kSecond, kTitle, "01");
}

std::string Trimmed(const char *field) {
    std::string s(field);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// C0424 as Server would answer it with the given second flag, or refused with the error.
std::string GetReply(char flag, int error = 0, int position = 0) {
    static C0424Message m{};
    IFC_IniC0424(&m);
    ServerHeader(m.header, "C0424", error);
    m.header.error_control_id = position;
    if (error != 0) std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", "Items may not be changed");
    m.spare_12[0] = flag;
    m.spare_12[1] = 0;
    return Written(m, IFC_PutC0424);
}

class ItemChange : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("itemchange");
        ASSERT_TRUE(server.Make("kv_lender_change_", true, AddItems));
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
    void TearDown() override {
        for (const char *key : {"ItemLocation1Field", "ItemLocation2Field"}) WriteCommonSetting("ExpandField", key, nullptr);
        LenderFrameTest::TearDown();
    }
    bool StartAtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    // The item's text as Server shows it (C0152).
    std::string ItemInfo(const char *barcode) {
        RequestResult out;
        RequestC0105 &find = *RequestC0105::Instance();
        find.Send(out, kDesk, barcode);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        RequestC0152 &info = *RequestC0152::Instance();
        info.Send(out, kDesk, find.doc_number, find.item_sequence);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return info.info;
    }
};

// The values are checked with Server's preview, then applied barcode by barcode: OK only with
// a barcode; an unknown barcode is shown and the next one can be typed at once; Cancel ends
// the barcodes and the input stays open until its own Cancel.
TEST_F(ItemChange, ValuesCheckedThenAppliedByBarcode) {
    ASSERT_TRUE(StartAtDesk());
    ChangeItemInput input(frame.get());
    ASSERT_EQ(input.StartStatus(), 0);
    ASSERT_TRUE(driver->Open(input, frame.get()));
    EXPECT_FALSE(driver->Enabled(IDOK));
    EXPECT_TRUE(driver->Control(ChangeItemInput::kLocation)->Visible());
    EXPECT_FALSE(driver->Control(ChangeItemInput::kLocationButton)->Visible());  // mode "1"
    driver->TypeInto(ChangeItemInput::kLocation, "HA-SHELF-9");
    EXPECT_TRUE(driver->Enabled(IDOK));
    int inner = 0;
    driver->OnNextModal([&](UiTestDriver &b) {
        ++inner;
        EXPECT_FALSE(b.Enabled(IDOK));
        // The preview: Server's caption line over its lines of the new values.
        auto *list = dynamic_cast<AListBox *>(b.Control(ChangeItem::kList));
        ASSERT_NE(list, nullptr);
        EXPECT_NE(list->CaptionLine().find("Content"), std::string::npos) << list->CaptionLine();
        ASSERT_EQ(list->Count(), 1);
        std::string line;
        list->GetLine(&line, 0);
        EXPECT_NE(line.find("HA-SHELF-9"), std::string::npos) << line;
        b.TypeInto(ChangeItem::kBarcode, "HA-NO-SUCH-ITEM");
        EXPECT_TRUE(b.Enabled(IDOK));
        b.ExpectBox("No such record", IDOK);  // the unknown barcode told
        b.Press(IDOK);
        EXPECT_TRUE(b.Unmet().empty());
        const size_t boxes = b.Boxes().size();
        EXPECT_EQ(b.Text(ChangeItem::kBarcode), "");
        EXPECT_FALSE(b.Enabled(IDOK));
        b.TypeInto(ChangeItem::kBarcode, std::string("  ") + kFirst);
        b.Press(IDOK);
        EXPECT_EQ(b.Boxes().size(), boxes);  // changed without a word
        EXPECT_EQ(b.Text(ChangeItem::kBarcode), "");
        b.Press(IDCANCEL);
    });
    driver->Press(IDOK);
    EXPECT_EQ(inner, 1);
    driver->ActIn(input);
    EXPECT_TRUE(driver->Enabled(IDOK));  // the input stays open for the next values
    driver->Press(IDCANCEL);
    EXPECT_NE(ItemInfo(kFirst).find("HA-SHELF-9"), std::string::npos);
    EXPECT_EQ(ItemInfo(kSecond).find("HA-SHELF-9"), std::string::npos);
    // RESTORE_ITEM's mode opens no dialog.
    EXPECT_EQ(RunChangeItemInput(frame.get(), 1), 0);
}

// With both location modes "2" only five fields are shown and the locations go out empty, even
// with a text in their hidden edits; modes "3" and "4" show the plain edits with their buttons.
TEST_F(ItemChange, LocationModes) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_EQ(WriteCommonSetting("ExpandField", "ItemLocation1Field", "2"), 1);
    ASSERT_EQ(WriteCommonSetting("ExpandField", "ItemLocation2Field", "2"), 1);
    {
        ChangeItemInput input(frame.get());
        ASSERT_TRUE(driver->Open(input, frame.get()));
        UiTestDriver &d = *driver;
        for (int id : {int(ChangeItemInput::kLocation), int(ChangeItemInput::kLocationLabel),
                       int(ChangeItemInput::kLocationButton), int(ChangeItemInput::kLocation2),
                       int(ChangeItemInput::kLocation2Label), int(ChangeItemInput::kLocation2Button)})
            if (UiWindow *w = d.Control(id)) EXPECT_FALSE(w->Visible()) << id;
        for (int id : {int(ChangeItemInput::kSublibrary), int(ChangeItemInput::kStatus),
                       int(ChangeItemInput::kProcStatus), int(ChangeItemInput::kDepository),
                       int(ChangeItemInput::kCollection)})
            EXPECT_TRUE(d.Control(id)->Visible()) << id;
        if (UiWindow *hidden = d.Control(ChangeItemInput::kLocation)) hidden->SetText("HIDDEN-1");
        if (UiWindow *hidden = d.Control(ChangeItemInput::kLocation2)) hidden->SetText("HIDDEN-2");
        EXPECT_FALSE(d.Enabled(IDOK));  // hidden texts count for nothing
        d.TypeInto(ChangeItemInput::kProcStatus, "XY");
        d.OnNextModal([](UiTestDriver &b) { b.Press(IDCANCEL); });
        d.Press(IDOK);
        d.ActIn(input);
        d.Press(IDCANCEL);
    }
    // What Server saw of the check (its reply carries the request's fields back).
    const C0424Message &m = RequestC0424::Instance()->Record().Msg();
    EXPECT_EQ(Trimmed(m.location), "");
    EXPECT_EQ(Trimmed(m.location_2), "");
    EXPECT_EQ(Trimmed(m.proc_status), "XY");

    ASSERT_EQ(WriteCommonSetting("ExpandField", "ItemLocation1Field", "3"), 1);
    ASSERT_EQ(WriteCommonSetting("ExpandField", "ItemLocation2Field", "4"), 1);
    driver->OnNextModal([&](UiTestDriver &d) {
        for (int id : {int(ChangeItemInput::kLocation), int(ChangeItemInput::kLocationButton),
                       int(ChangeItemInput::kLocation2), int(ChangeItemInput::kLocation2Button)})
            EXPECT_TRUE(d.Control(id)->Visible()) << id;
        d.Press(IDCANCEL);
    });
    RunChangeItemInput(frame.get(), 0);
}

// The restriction flag of GET: the "Override" titles, and a typed collection and first location
// are not sent; the next CHANGE_ITEM asks Server again and shows its flag, not the last one.
TEST_F(ItemChange, RestrictionFlagOfEachGet) {
    ASSERT_TRUE(StartAtDesk());
    InstallRecordedCall();
    RecordedReplies().push_back(GetReply('Y'));
    RecordedReplies().push_back(GetReply(' '));  // the check's answer: no preview lines
    std::string inputTitle, changeTitle;
    {
        ChangeItemInput input(frame.get());
        ASSERT_TRUE(input.Restricted());
        ASSERT_TRUE(driver->Open(input, frame.get()));
        inputTitle = input.Text();
        driver->TypeInto(ChangeItemInput::kCollection, "REF");
        driver->TypeInto(ChangeItemInput::kLocation, "HA-SHELF-1");
        driver->TypeInto(ChangeItemInput::kLocation2, "HA-SECOND");
        driver->OnNextModal([&](UiTestDriver &b) {
            if (UiWindow *ok = b.Control(IDOK)) changeTitle = ok->Parent()->Text();
            b.Press(IDCANCEL);
        });
        driver->Press(IDOK);
        driver->ActIn(input);
        driver->Press(IDCANCEL);
    }
    // A GET that fails keeps the dialog from opening.
    RecordedReplies().push_back(GetReply(' ', 13));
    driver->ExpectBox("Items may not be changed", IDOK);
    EXPECT_EQ(RunChangeItemInput(frame.get(), 0), 2);
    EXPECT_TRUE(driver->Unmet().empty());
    UninstallRecordedCall();
    EXPECT_NE(inputTitle.find("kept"), std::string::npos) << inputTitle;
    EXPECT_NE(changeTitle.find("kept"), std::string::npos) << changeTitle;
    ASSERT_EQ(SentRequests().size(), 3u);  // GET, CHECK and the failed GET
    const std::string &check = SentRequests()[1];
    ASSERT_GE(check.size(), 2457u);
    EXPECT_EQ(check.substr(0, 5), "C0424");
    EXPECT_EQ(check.substr(2277, 5), std::string(5, ' '));        // collection
    EXPECT_EQ(check.substr(2282, 80), std::string(80, ' '));      // location
    EXPECT_EQ(check.substr(2362, 9), "HA-SECOND");                // second location
    EXPECT_EQ(check.substr(2454, 1) + check.substr(2456, 1), "YY");  // both send flags

    // The next command asks the real Server, whose GET raises no flag.
    driver->OnNextModal([&](UiTestDriver &d) {
        inputTitle = d.Control(IDOK)->Parent()->Text();
        d.Press(IDCANCEL);
    });
    Send(LenderMainFrame::kCmdChangeItem);
    EXPECT_EQ(inputTitle.find("kept"), std::string::npos) << inputTitle;
}

// A value the check refuses (status 20) is told in the dialog's message line at the field
// Server names; no barcode dialog opens and the desk can correct it and check again.
TEST_F(ItemChange, RefusedValueIsToldAtItsField) {
    ASSERT_TRUE(StartAtDesk());
    InstallRecordedCall();
    RecordedReplies().push_back(GetReply(' '));
    RecordedReplies().push_back(GetReply(' ', 20, 4));  // the collection's position
    {
        ChangeItemInput input(frame.get());
        ASSERT_TRUE(driver->Open(input, frame.get()));
        driver->TypeInto(ChangeItemInput::kCollection, "BAD");
        driver->TypeInto(ChangeItemInput::kStatus, "02");
        int opened = 0;
        driver->OnNextModal([&](UiTestDriver &b) {
            ++opened;
            b.Press(IDCANCEL);
        });
        driver->Press(IDOK);
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(driver->Text(ChangeItemInput::kMessage), "Items may not be changed");
        EXPECT_EQ(driver->FocusedId(), int(ChangeItemInput::kCollection));
        driver->ActIn(input);
        driver->Press(IDCANCEL);
    }
    UninstallRecordedCall();
    EXPECT_EQ(SentRequests().size(), 2u);
}

}  // namespace
