// The control table: registration limits and the objects a full table refuses, lookups with
// their kind check and diagnostics, binding as creation, captions and text keys from the text
// files, shades, and kinds whose classes other layers register.
#include <gtest/gtest.h>

#include "client/controls/buttons.h"
#include "client/controls/control_table.h"
#include "client/controls/tests/controls_support.h"

namespace {

// Number of Counted objects alive. It outlives a single test, so a test that reads it sets it to 0
// first.
int g_alive = 0;
// A window that does nothing but count itself, which shows when the table deletes an object it was
// given.
struct Counted : UiWindow {
    Counted() : UiWindow(UiKind::Static) { ++g_alive; }
    ~Counted() override { --g_alive; }
};


class ControlTableTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        Common("message.dat", MessageLine("GetControlMismatch", "Control %d of %s is %s, not %s") +
                                  MessageLine("GetControlError", "No control %d in %s") +
                                  MessageLine("AddControlError", "Control %d of %s not added"));
    }
    // Rewrites the whole ini file. Lookups made afterwards are expected to follow the new value,
    // even on a table that already exists.
    void SetDiagnostic(const char *value) {
        Write("data/vembacom/tab/vembacom.ini", std::string("[Main]\ndiagnostic = ") + value + "\n");
    }
};

TEST_F(ControlTableTest, TwoHundredEntriesThenRefusedSilentlyAndDeleted) {
    g_alive = 0;
    {
        ControlTable table("TestDlg");
        // AddControl answers the index of the new entry; ids and indexes agree here only because
        // both start at 0.
        for (int i = 0; i < 199; ++i) ASSERT_EQ(table.AddControl(i, std::make_unique<Counted>(), BDLG_STATIC), i);
        EXPECT_EQ(table.AddControl(199, std::make_unique<Counted>(), BDLG_STATIC), 199);
        // Ownership passes to the table even when it refuses: the result is -1, the count stays at
        // 200 and the object is deleted. AddCheck meets the same limit.
        EXPECT_EQ(table.AddControl(200, std::make_unique<Counted>(), BDLG_STATIC), -1);
        EXPECT_EQ(table.AddCheck(201), -1);
        EXPECT_EQ(table.Count(), 200);
        EXPECT_EQ(g_alive, 200);  // the refused object is gone at once
    }
    EXPECT_EQ(g_alive, 0);  // unbound objects go with the table
    EXPECT_TRUE(app->ShownBoxes().empty());
}

TEST_F(ControlTableTest, LookupChecksTheKindAndTakesTheFirst) {
    TableHost host;
    ControlTable &t = host.table;
    // Id 501 is registered twice with different kinds. The table accepts the duplicate, but a
    // lookup by id reaches only the earlier entry.
    t.AddControl(500, std::make_unique<Counted>(), BDLG_TAB_BROWSER);
    t.AddControl(501, std::make_unique<Counted>(), BDLG_STATIC);
    t.AddControl(501, std::make_unique<Counted>(), BDLG_CHECK);
    // Counts from the end to find the first of the two 501 entries, whatever the host's table held
    // before these three.
    UiWindow *first = t.Entry(t.Count() - 2).object;

    SetDiagnostic("Y");
    // The box opens inside GetControl, so its answer has to be queued before the call. The text
    // names the id, the dialog, the registered kind and then the kind asked for.
    driver->ExpectBox("Control 500 of TestDlg is BDLG_TAB_BROWSER, not BDLG_PICTURE", IDOK);
    EXPECT_EQ(t.GetControl(500, BDLG_PICTURE), nullptr);
    EXPECT_NE(t.GetControl(500, BDLG_NONE), nullptr);  // kind 0 never checks
    EXPECT_EQ(t.GetControl(501, BDLG_STATIC), first);
    // The search stops at the first 501 and does not go on to the second, although that one has
    // the kind asked for.
    driver->ExpectBox("BDLG_STATIC, not BDLG_CHECK", IDOK);
    EXPECT_EQ(t.GetControl(501, BDLG_CHECK), nullptr);  // the first has another kind
    driver->ExpectBox("No control 777 in TestDlg", IDOK);
    EXPECT_EQ(t.GetControl(777, BDLG_NONE), nullptr);
    EXPECT_EQ(app->ShownBoxes().size(), 3u);

    SetDiagnostic("N");
    // Both failures still answer null, but without the diagnostic no box is added to the three
    // already shown.
    EXPECT_EQ(t.GetControl(500, BDLG_PICTURE), nullptr);
    EXPECT_EQ(t.GetControl(777, BDLG_STATIC), nullptr);
    EXPECT_EQ(app->ShownBoxes().size(), 3u);
}

TEST_F(ControlTableTest, KindsWithoutTheirClassAreRefused) {
    ControlTable table("TestDlg");
    EXPECT_FALSE(ControlKindRegistered(BDLG_DATE_EDIT));
    EXPECT_EQ(table.AddOfKind(300, BDLG_DATE_EDIT), -1);
    EXPECT_EQ(table.Count(), 0);
    // Registration is by kind and not tied to a table, so the table built earlier can use the new
    // factory at once. The index is 0 because the refused kind left no entry behind.
    RegisterControlKind(BDLG_PICTURE, [](int) { return std::make_unique<UiWindow>(UiKind::Static); });
    EXPECT_EQ(table.AddOfKind(301, BDLG_PICTURE), 0);
    EXPECT_EQ(std::string(ControlKindName(BDLG_PICTURE)), "BDLG_PICTURE");
    // A number without a name must give an empty string, not null, since std::string cannot be
    // built from a null pointer.
    EXPECT_EQ(std::string(ControlKindName(30)), "");
}

TEST_F(ControlTableTest, CaptionsFromWindowDatAndTheKeyList) {
    // The dialog's key before "global", the program's file before the common one.
    Program("window.dat", IdLine("TestDlg.Static.Name", "Program name") +
                              IdLine("global.Radio.One", "Global one") +
                              IdLine("global.Btn.Go", "Go on"));
    // The key counts before the file. Static.Name is in both files and the program's wins;
    // Radio.One has a global key in the program's file, yet the dialog's own key here gives
    // "Dialog one". Btn.Go has only the global key and falls back to it.
    Common("window.dat", IdLine("TestDlg.Static.Name", "Common name") +
                             IdLine("TestDlg.Radio.One", "Dialog one") +
                             IdLine("TestDlg.Group.Box", "Options"));
    TableHost host;
    host.table.AddStatic(101, 0);
    host.table.AddCheck(102);
    host.table.AddButton(103);
    host.table.AddRadio(104);
    host.table.AddGroup(105);
    std::vector<int> fonted;
    for (int i = 0; i < host.table.Count(); ++i) {
        UiWindow *w = host.table.Entry(i).object;
        // The handlers go in before Open, because the font messages arrive while the dialog opens.
        // The id is captured by value, since the loop index is gone by then.
        w->On(0x0030, [&fonted, id = host.table.Entry(i).id](const UiEvent &) {
            fonted.push_back(id);
            return int64_t(0);
        });
    }
    ASSERT_TRUE(driver->Open(host));

    EXPECT_EQ(driver->Text(101), "Program name");
    EXPECT_EQ(driver->Text(104), "Dialog one");
    EXPECT_EQ(driver->Text(103), "Go on");
    EXPECT_EQ(driver->Text(105), "Options");
    EXPECT_EQ(driver->Text(102), "");
    // Binding is creation: the items are the registered objects.
    EXPECT_NE(dynamic_cast<VembaCheckBox *>(host.Item(102)), nullptr);
    EXPECT_NE(dynamic_cast<AStaticText *>(host.Item(105)), nullptr);
    EXPECT_TRUE(static_cast<AStaticText *>(host.Item(105))->Transparent());
    EXPECT_EQ(host.table.GetControl(102, BDLG_CHECK), host.Item(102));
    // Keys stand in registration order and the shades add none. The check box has no name, so its
    // key ends at the dot, and its caption stays empty.
    const std::vector<std::string> keys = {"TestDlg.Static.Name", "TestDlg.Check.", "TestDlg.Btn.Go",
                                           "TestDlg.Radio.One", "TestDlg.Group.Box"};
    EXPECT_EQ(host.table.KeyList(), keys);
    // By now 101 shows its caption, so a rebuild that took keys from the shown text would give a
    // different list. The captions must survive the rebuild as well.
    host.table.RebuildKeyList();
    EXPECT_EQ(host.table.KeyList(), keys);
    EXPECT_EQ(driver->Text(101), "Program name");

    // Shades are registered first in the order 98, 99, 97 and keep their template text.
    EXPECT_EQ(host.table.Entry(0).id, 98);
    EXPECT_EQ(host.table.Entry(1).id, 99);
    EXPECT_EQ(host.table.Entry(2).id, 97);
    EXPECT_EQ(host.table.Entry(0).kind, BDLG_SHADE);
    EXPECT_EQ(driver->Text(98), "----");
    // The screen font goes to every control in table order but the shades.
    EXPECT_EQ(fonted, (std::vector<int>{101, 102, 103, 104, 105}));
    host.Destroy();
}

}  // namespace
