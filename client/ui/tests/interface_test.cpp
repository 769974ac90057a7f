// The interface as a user meets it, on whichever back end the program was built for: a
// template dialog, typing, clicks, focus moves, the default and cancel keys, timers, boxes,
// and the order in which messages reach a window tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "client/ui/dialog.h"
#include "client/ui/helpers.h"
#include "client/ui/menu.h"
#include "client/ui/message_box.h"
#include "client/ui/tests/ui_support.h"

namespace {

class SampleDialog : public UiDialog {
public:
    SampleDialog() : UiDialog(7000) {}
    std::vector<std::string> commands;

protected:
    bool OnInitDialog() override {
        for (const char *line : {"Adams", "Baker", "Clark"}) Item(7006)->AddItem(line);
        for (const char *line : {"Main", "Branch"}) Item(7007)->AddItem(line);
        Item(7004)->SetCheck(1);
        return true;
    }
    bool OnCommand(int id, int code) override {
        commands.push_back(std::to_string(id) + ":" + std::to_string(code));
        return false;
    }
};

using UiInterface = UiTest;

TEST_F(UiInterface, TemplateDialogIsBuiltFromItsDataFile) {
    SampleDialog dlg;
    ASSERT_TRUE(driver->Open(dlg));
    EXPECT_EQ(dlg.Text(), "Sample");
    struct Row { int id; UiKind kind; const char *text; };
    const Row rows[] = {
        {7001, UiKind::Static, "Name:"}, {7002, UiKind::Edit, ""}, {7003, UiKind::Check, "Urgent"},
        {7004, UiKind::Radio, "Loan"}, {7005, UiKind::Radio, "Return"},
        {7006, UiKind::ListBox, ""}, {7007, UiKind::Combo, ""}, {IDOK, UiKind::Button, "OK"},
        {IDCANCEL, UiKind::Button, "Cancel"},
    };
    for (const auto &r : rows) {
        UiWindow *c = driver->Control(r.id);
        ASSERT_NE(c, nullptr) << r.id;
        EXPECT_EQ(c->Kind(), r.kind) << r.id;
        if (r.kind != UiKind::Edit && r.kind != UiKind::Combo && r.kind != UiKind::ListBox)
            EXPECT_EQ(driver->Text(r.id), r.text) << r.id;
    }
    // Dialog units: 2 pixels each here and in the headless measures.
    EXPECT_EQ(driver->Control(7002)->Rect().left, app->Backend().DialogUnitsX(70));
    EXPECT_EQ(driver->ListLines(7006), (std::vector<std::string>{"Adams", "Baker", "Clark"}));
    EXPECT_EQ(driver->FocusedId(), 7002);
}

TEST_F(UiInterface, TypingAndClickingChangeWhatTheControlsShow) {
    SampleDialog dlg;
    ASSERT_TRUE(driver->Open(dlg));
    driver->TypeInto(7002, "Zoë");
    EXPECT_EQ(driver->Text(7002), "Zoë");
    driver->PressKey(VK_BACK);
    EXPECT_EQ(driver->Text(7002), "Zo");

    driver->Press(7003);
    EXPECT_EQ(driver->Checked(7003), 1);
    driver->Press(7003);
    EXPECT_EQ(driver->Checked(7003), 0);

    driver->Press(7005);
    EXPECT_EQ(driver->Checked(7005), 1);
    EXPECT_EQ(driver->Checked(7004), 0);

    driver->ClickListLine(7006, 1);
    EXPECT_EQ(driver->Selection(7006), 1);
    driver->PressKey(VK_DOWN);
    EXPECT_EQ(driver->Selection(7006), 2);

    driver->ClickListLine(7007, 1);
    EXPECT_EQ(driver->Text(7007), "Branch");

    // A disabled button does not hear the click.
    dlg.Item(IDOK)->Enable(false);
    EXPECT_FALSE(driver->Enabled(IDOK));
    driver->Press(IDOK);
    EXPECT_FALSE(dlg.Ended());
    EXPECT_NE(std::find(dlg.commands.begin(), dlg.commands.end(), "7006:1"), dlg.commands.end());
}

TEST_F(UiInterface, TabAndShiftTabWalkTheTabStopsWithARadioGroupAsOneStop) {
    SampleDialog dlg;
    ASSERT_TRUE(driver->Open(dlg));
    driver->Press(7005);  // the group's checked radio is where Tab lands
    driver->FocusOn(7002);
    std::vector<int> forward;
    for (int i = 0; i < 7; ++i) {
        driver->PressKey(VK_TAB);
        forward.push_back(driver->FocusedId());
    }
    EXPECT_EQ(forward, (std::vector<int>{7003, 7005, 7006, 7007, IDOK, IDCANCEL, 7002}));
    driver->PressKey(VK_TAB, UI_MOD_SHIFT);
    EXPECT_EQ(driver->FocusedId(), IDCANCEL);
    driver->PressKey(VK_TAB, UI_MOD_SHIFT);
    EXPECT_EQ(driver->FocusedId(), IDOK);
}

// Held posted messages wait while the back end's events and the timers run; a modal loop
// lifts the hold for its own run and gives it back.
TEST_F(UiInterface, HeldPostedMessagesWaitThroughTimersAndRunInAModalLoop) {
    UiWindow w;
    ASSERT_TRUE(w.Create(nullptr, 1, {0, 0, 10, 10}));
    int heard = 0, ticks = 0;
    w.On(1200, [&](const UiEvent &) { return ++heard; });
    w.On(UI_TIMER, [&](const UiEvent &) { return ++ticks; });
    app->HoldPosted(true);
    app->Post(&w, 1200);
    app->SetTimer(&w, 1, 100);
    app->AdvanceClock(100);
    app->RunUntilIdle();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(heard, 0);
    SampleDialog dlg;
    driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(heard, 1);
        d.Press(IDCANCEL);
    });
    app->Post(&w, 1200);
    app->RunUntilIdle();
    EXPECT_EQ(heard, 1);  // held again after the dialog
    app->HoldPosted(false);
    app->RunUntilIdle();
    EXPECT_EQ(heard, 2);
    app->KillTimer(&w, 1);
}

TEST_F(UiInterface, EnterPressesTheDefaultButtonAndEscapeCancels) {
    struct Case { int focus; int key; int code; };
    const Case cases[] = {
        {7002, VK_RETURN, IDOK},      // from an edit: the default button
        {IDCANCEL, VK_RETURN, IDCANCEL},  // on a button: that button
        {7002, VK_ESCAPE, IDCANCEL},
        {7006, VK_ESCAPE, IDCANCEL},
    };
    for (const auto &c : cases) {
        SampleDialog dlg;
        int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            d.TypeInto(7002, "x");
            d.FocusOn(c.focus);
            d.PressKey(c.key);
        });
        EXPECT_EQ(code, c.code) << c.focus << " " << c.key;
    }
}

// A dialog that ends itself while it is being made (it found nothing to show) is never shown:
// modal, its code comes back at once; modeless, it is not opened.
class SelfEndingDialog : public UiDialog {
public:
    SelfEndingDialog() : UiDialog(7000) {}

protected:
    bool OnInitDialog() override {
        EndDialog(IDCANCEL);
        return false;
    }
};

TEST_F(UiInterface, ADialogEndedByItsInitialisationIsNeverShown) {
    SelfEndingDialog modal;
    EXPECT_EQ(modal.DoModal(nullptr), IDCANCEL);
    EXPECT_FALSE(modal.Exists());
    SelfEndingDialog modeless;
    EXPECT_FALSE(modeless.ShowModeless(nullptr));
    EXPECT_FALSE(modeless.Exists());
}

TEST_F(UiInterface, InputBoxTakesItsTextOnEnter) {
    UiDialog box(1018);
    std::string typed;
    int code = driver->RunModal(box, nullptr, [&](UiTestDriver &d) {
        d.TypeInto(6099, "Ankara");
        typed = d.Text(6099);
        d.PressKey(VK_RETURN);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(typed, "Ankara");
}

TEST_F(UiInterface, TimersFireInTheOrderOfTheirDueTimesOnTheVirtualClock) {
    UiWindow w;
    ASSERT_TRUE(w.Create(nullptr, 1, {0, 0, 100, 100}));
    std::vector<std::string> fired;
    w.On(UI_TIMER, [&](const UiEvent &e) {
        fired.push_back(std::to_string(e.wparam) + "@" + std::to_string(app->Now()));
        return 0;
    });
    app->SetTimer(&w, 1, 300);
    app->SetTimer(&w, 2, 200);
    app->SetTimer(&w, 3, 600);
    app->AdvanceClock(599);
    app->KillTimer(&w, 2);
    app->AdvanceClock(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"2@200", "1@300", "2@400", "3@600", "1@600"}));
    EXPECT_EQ(app->Now(), 600);
}

TEST_F(UiInterface, BoxesAreAnsweredAsExpectedAndAnUnexpectedOneIsKept) {
    UiWindow w;
    ASSERT_TRUE(w.Create(nullptr, 1, {0, 0, 100, 100}));
    driver->ExpectBox("Save changes", IDNO);
    int answer = app->MessageBox(&w, "Patron", "Save changes?",
                                 UiBoxStyle::FromFlags(3 | 0x20 | 0x100));
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(driver->Boxes().size(), 1u);
    const UiShownBox &box = driver->Boxes()[0];
    EXPECT_EQ(box.title, "Patron");
    EXPECT_EQ(box.style.buttons, UiBoxButtons::YesNoCancel);
    EXPECT_EQ(box.style.default_button, 2);
    EXPECT_EQ(box.style.icon, UiBoxIcon::Question);

    // Through the server connection's hook, as its "Single Thread only" box comes.
    EXPECT_EQ(UiMessageBoxForTransport("Error", "Single Thread only", 0x30), IDOK);
    ASSERT_EQ(driver->Unexpected().size(), 1u);
    EXPECT_EQ(driver->Unexpected()[0], "Error: Single Thread only");
    EXPECT_EQ(driver->Boxes().back().style.icon, UiBoxIcon::Warning);
    // Seen; the fixture would fail the test with the text otherwise.
    const_cast<std::vector<std::string> &>(driver->Unexpected()).clear();
}

// A driver made inside a step (a dialog's own) answers while it lives, then gives the boxes
// back to the driver it replaced: none goes unanswered to the back end afterwards.
TEST_F(UiInterface, ANestedDriverHandsTheBoxesBack) {
    UiWindow w;
    ASSERT_TRUE(w.Create(nullptr, 1, {0, 0, 100, 100}));
    {
        UiTestDriver inner(*app);
        inner.ExpectBox("Inner", IDCANCEL);
        EXPECT_EQ(app->MessageBox(&w, "", "Inner box", UiBoxStyle::FromFlags(1)), IDCANCEL);
        EXPECT_TRUE(inner.Unmet().empty());
    }
    driver->ExpectBox("Outer", IDNO);
    EXPECT_EQ(app->MessageBox(&w, "", "Outer box", UiBoxStyle::FromFlags(4)), IDNO);
    EXPECT_TRUE(driver->Unmet().empty());
    // The fixture's driver replaced by a new one: the new one answers.
    driver.reset();
    driver = std::make_unique<UiTestDriver>(*app);
    driver->ExpectBox("Later", IDYES);
    EXPECT_EQ(app->MessageBox(&w, "", "Later box", UiBoxStyle::FromFlags(4)), IDYES);
}

// A tree of windows that notes which window heard a message.
struct Tree {
    UiWindow root, a, a1, a2, b, b1;
    std::vector<std::string> heard;
    std::map<std::string, int64_t> answers;
    Tree() {
        root.Create(nullptr, 1, {0, 0, 200, 200});
        a.Create(&root, 2, {0, 0, 10, 10});
        a1.Create(&a, 3, {0, 0, 5, 5});
        a2.Create(&a, 4, {0, 0, 5, 5});
        b.Create(&root, 5, {20, 0, 30, 10});
        b1.Create(&b, 6, {0, 0, 5, 5});
        Note(root, "root");
        Note(a, "a");
        Note(a1, "a1");
        Note(a2, "a2");
        Note(b, "b");
        Note(b1, "b1");
    }
    void Note(UiWindow &w, std::string name) {
        w.On(1300, [this, name](const UiEvent &e) {
            heard.push_back(name + ":" + std::to_string(e.wparam));
            return answers.count(name) ? answers[name] : 0;
        });
    }
};

TEST_F(UiInterface, MessagesReachTheTreeInZOrderDepthFirst) {
    Tree t;
    // Sent: at once, with the answer.
    t.answers["a"] = 7;
    EXPECT_EQ(app->Send(&t.a, 1300, 1), 7);
    EXPECT_EQ(t.heard, (std::vector<std::string>{"a:1"}));

    // Broadcast: every descendant, not the window itself.
    t.heard.clear();
    BroadcastToDescendants(&t.root, 1300, 2, 0);
    EXPECT_EQ(t.heard, (std::vector<std::string>{"a:2", "a1:2", "a2:2", "b:2", "b1:2"}));

    // Down the tree: the first answer 1 ends it (an answer of 7 does not).
    t.heard.clear();
    t.answers["a2"] = 1;
    EXPECT_EQ(app->SendToTree(&t.root, 1300, 3), 1);
    EXPECT_EQ(t.heard, (std::vector<std::string>{"root:3", "a:3", "a1:3", "a2:3"}));

    // Posted: nothing until the queue runs, then in the same order.
    t.heard.clear();
    PostToDescendants(&t.root, 1300, 4, 0);
    EXPECT_TRUE(t.heard.empty());
    EXPECT_EQ(app->PendingCount(), 5u);
    // A window destroyed meanwhile hears nothing.
    t.b1.Destroy();
    app->RunUntilIdle();
    EXPECT_EQ(t.heard, (std::vector<std::string>{"a:4", "a1:4", "a2:4", "b:4"}));
}

TEST_F(UiInterface, TheTransportPumpRunsWaitingMessagesAndReportsACancel) {
    UiWindow w;
    ASSERT_TRUE(w.Create(nullptr, 1, {0, 0, 10, 10}));
    int heard = 0;
    w.On(1128, [&](const UiEvent &) { return ++heard; });
    app->Post(&w, 1128);
    app->Post(&w, 1128);
    UiTransportHooks hooks = UiHooksForTransport();
    EXPECT_FALSE(hooks.pump());
    EXPECT_EQ(heard, 2);
    w.On(1128, [&](const UiEvent &) {
        app->RequestCancel();  // the user's Cancel during the wait
        return 0;
    });
    app->Post(&w, 1128);
    EXPECT_TRUE(hooks.pump());
    EXPECT_FALSE(hooks.pump());  // taken once
}

}  // namespace

namespace {

TEST_F(UiInterface, MessageFileEntriesGiveTheirStyleAndAnswers) {
    struct Case {
        const char *buttons; char column; char icon;
        UiBoxButtons shown; int default_button; UiBoxIcon shown_icon;
        int pressed; int answer;
    };
    const Case cases[] = {
        {"OC", '2', 'Q', UiBoxButtons::OkCancel, 2, UiBoxIcon::Question, IDCANCEL, 2},
        {"OC", ' ', 'I', UiBoxButtons::OkCancel, 1, UiBoxIcon::Information, IDOK, 1},
        {"YN", '2', 'H', UiBoxButtons::YesNo, 2, UiBoxIcon::Stop, IDYES, 1},
        {"YN", '3', 'S', UiBoxButtons::YesNo, 1, UiBoxIcon::Stop, IDNO, 2},  // no third button
        {"YNC", '3', 'A', UiBoxButtons::YesNoCancel, 3, UiBoxIcon::Information, IDCANCEL, 3},
        {"YNC", '1', 'W', UiBoxButtons::YesNoCancel, 1, UiBoxIcon::Warning, IDNO, 2},
        {"O", '2', 'x', UiBoxButtons::Ok, 1, UiBoxIcon::Warning, IDOK, 2},
        {"YNC", 'C', 'I', UiBoxButtons::Ok, 1, UiBoxIcon::Information, IDOK, 2},  // a notice
        {"ZZ", '2', 'Q', UiBoxButtons::Ok, 1, UiBoxIcon::Question, IDOK, 1},
    };
    for (const auto &c : cases) {
        std::string name = std::string(c.buttons) + " " + c.column;
        driver->ExpectBox(name, c.pressed);
        EXPECT_EQ(ShowEntryBox(nullptr, "Title", name, c.buttons, c.column, c.icon), c.answer) << name;
        const UiShownBox &box = driver->Boxes().back();
        EXPECT_EQ(box.style.buttons, c.shown) << name;
        EXPECT_EQ(box.style.default_button, c.default_button) << name;
        EXPECT_EQ(box.style.icon, c.shown_icon) << name;
        EXPECT_EQ(box.title, "Title");
    }
}

TEST_F(UiInterface, InputLineAndChoosers) {
    std::string text = "Bern";
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(6100), "City");
        EXPECT_EQ(d.Text(6099), "Bern");
        d.TypeInto(6099, "eLONGER");
        d.PressKey(VK_RETURN);
    });
    EXPECT_EQ(InputLineDialog(nullptr, "Place", "City", &text, 6), IDOK);
    EXPECT_EQ(text, "BerneL");  // limited to six characters

    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6099, "x");
        d.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(InputLineDialog(nullptr, "Place", "City", &text, 20), IDCANCEL);
    EXPECT_EQ(text, "BerneL");

    std::string path = "unchanged";
    app->QueueChooserAnswer("/tmp/list.txt");
    app->QueueChooserAnswer("");
    EXPECT_TRUE(ChooseFile(nullptr, "Open", "*.txt", false, &path));
    EXPECT_EQ(path, "/tmp/list.txt");
    EXPECT_FALSE(ChooseFile(nullptr, "Open", "*.txt", false, &path));
    EXPECT_EQ(path, "/tmp/list.txt");
    uint32_t colour = 0;
    app->QueueChooserAnswer("00ff8000");
    EXPECT_TRUE(ChooseColour(nullptr, &colour));
    EXPECT_EQ(colour, 0x00FF8000u);
}

// A step that sets the answer of a modal window it opens itself: the answer replaces the
// running step's hook, and the step goes on safely with what it holds (ASan would tell).
TEST_F(UiInterface, AStepMaySetTheAnswerOfAModalItOpens) {
    std::string outer = "Bern", inner = "Genf";
    std::vector<std::string> seen;
    int innerCode = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        d.OnNextModal([&](UiTestDriver &n) {
            seen.push_back("inner " + n.Text(6099));
            n.PressKey(VK_ESCAPE);
        });
        innerCode = InputLineDialog(nullptr, "Place", "City", &inner, 20);
        seen.push_back("outer " + d.Text(6099));
        d.TypeInto(6099, "!");  // back in its own window
        d.PressKey(VK_RETURN);
    });
    EXPECT_EQ(InputLineDialog(nullptr, "Place", "City", &outer, 20), IDOK);
    EXPECT_EQ(outer, "Bern!");
    EXPECT_EQ(innerCode, IDCANCEL);
    EXPECT_EQ(seen, (std::vector<std::string>{"inner Genf", "outer Bern"}));
}

}  // namespace

namespace {

TEST_F(UiInterface, MenuTextsReachTheMenuBarAsUtf8) {
    const std::string arabic = "\xD8\xA7\xD9\x84\xD9\x81\xD9\x87\xD8\xB1\xD8\xB3";
    UiFrameWindow frame;
    ASSERT_TRUE(frame.Create(nullptr, 1, {0, 0, 400, 300}, "Main"));
    UiMenu bar, file;
    AppendMenuUtf8(&file, MF_STRING, 32781, "About");
    AppendMenuUtf8(&file, MF_SEPARATOR, 0, nullptr);
    InsertMenuUtf8(&file, 1, MF_STRING, 33000, arabic.c_str());
    bar.items.push_back({MF_POPUP, 0, "File", std::make_shared<UiMenu>(file)});
    ASSERT_TRUE(app->Backend().SetMenuBar(frame, bar));
    EXPECT_EQ(app->Backend().NativeMenuTexts(frame),
              (std::vector<std::string>{"File", "About", arabic}));
    // The same menu with other texts and states (as a frame sets them when a menu opens): the
    // bar shows the new texts.
    bar.items[0].popup->items[0].text = "About...";
    bar.items[0].popup->items[0].flags |= MF_GRAYED;
    ASSERT_TRUE(app->Backend().SetMenuBar(frame, bar));
    EXPECT_EQ(app->Backend().NativeMenuTexts(frame),
              (std::vector<std::string>{"File", "About...", arabic}));
}

TEST_F(UiInterface, ProgramsChooseTheirBackEndByArgument) {
    char prog[] = "lender", headless[] = "--ui=headless", other[] = "--log";
    char *with[] = {prog, other, headless};
    EXPECT_EQ(ChooseUiBackend(3, with), "headless");
    EXPECT_NE(MakeUiBackend("headless"), nullptr);
    EXPECT_EQ(MakeUiBackend("curses"), nullptr);
}

}  // namespace

namespace {

class KeyedDialog : public UiDialog {
public:
    KeyedDialog() : UiDialog(7000) {}
    std::vector<int> filtered;

protected:
    bool PreTranslateKey(const UiKey &key) override {
        // The screen's own keys: F1, and Escape while the name is empty.
        if (key.vk == VK_F1 || (key.vk == VK_ESCAPE && Item(7002)->Text().empty())) {
            filtered.push_back(key.vk);
            return true;
        }
        return false;
    }
};

TEST_F(UiInterface, TheTopLevelKeyFilterSeesKeysBeforeTheDialog) {
    KeyedDialog dlg;
    ASSERT_TRUE(driver->Open(dlg));
    driver->PressKey(VK_F1);
    driver->PressKey(VK_ESCAPE);
    EXPECT_FALSE(dlg.Ended());
    EXPECT_EQ(dlg.filtered, (std::vector<int>{VK_F1, VK_ESCAPE}));
    driver->TypeInto(7002, "a");
    driver->PressKey(VK_ESCAPE);
    EXPECT_TRUE(dlg.Ended());
    EXPECT_EQ(dlg.EndCode(), IDCANCEL);
}

class Page : public UiPropertyPage {
public:
    using UiPropertyPage::UiPropertyPage;
    bool may_leave = true;
    std::vector<std::string> *notes = nullptr;

protected:
    bool OnKillActive() override { return may_leave; }
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == UI_NOTIFY && notes) notes->push_back(std::to_string(e.wparam & 0xFFFF));
        return UiPropertyPage::OnMessage(e);
    }
};

TEST_F(UiInterface, PropertySheetPagesAndATree) {
    std::vector<std::string> notes;
    Page general(7010, "General"), subjects(7011, "Subjects");
    subjects.notes = &notes;
    UiPropertySheet sheet("Record");
    sheet.AddPage(&general);
    sheet.AddPage(&subjects);
    ASSERT_TRUE(sheet.CreateSheet(nullptr, {50, 50, 450, 300}));
    sheet.Show(true);
    EXPECT_EQ(sheet.ActivePage(), 0);
    EXPECT_TRUE(general.Visible());
    EXPECT_FALSE(subjects.Visible());

    general.may_leave = false;
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.ActivePage(), 0);
    general.may_leave = true;
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(subjects.Visible());
    EXPECT_FALSE(general.Visible());

    UiWindow *tree = subjects.Item(7013);
    int history = tree->AddTreeItem("History");
    tree->AddTreeItem("Europe", history);
    tree->AddTreeItem("Asia", history);
    driver->ActIn(subjects);
    driver->ClickTreeItem(7013, "Asia");
    EXPECT_EQ(tree->TreeSelection(), 2);
    EXPECT_EQ(notes, (std::vector<std::string>{"7013"}));

    driver->ActIn(sheet);
    driver->Press(IDOK);
    EXPECT_EQ(sheet.EndCode(), IDOK);

    app->BeginBusy();
    app->BeginBusy();
    app->EndBusy();
    EXPECT_TRUE(app->Busy());
    app->EndBusy();
    app->EndBusy();  // one too many changes nothing
    EXPECT_FALSE(app->Busy());

    app->SetClipboardText("Signatur 12");
    EXPECT_EQ(app->ClipboardText(), "Signatur 12");
}

// Named clipboard targets: only registered ones are placed, each item with the text; a plain
// text empties them, and a clipboard held open keeps what it had.
TEST_F(UiInterface, ClipboardItemsGoUnderTheirRegisteredTargets) {
    EXPECT_FALSE(app->SetClipboardItems({{"OWN_FIELD", "x"}}, "x"));
    const int id = app->RegisterClipboardFormat("OWN_FIELD");
    EXPECT_NE(id, 0);
    EXPECT_EQ(app->RegisterClipboardFormat("OWN_FIELD"), id);
    EXPECT_NE(app->RegisterClipboardFormat("OWN_TEXT"), id);
    EXPECT_EQ(app->RegisterClipboardFormat(""), 0);

    ASSERT_TRUE(app->SetClipboardItems({{"OWN_FIELD", "245 $$aT\r\n"}}, "245 $$aT\r\n"));
    std::string data;
    EXPECT_TRUE(app->ClipboardItem("OWN_FIELD", &data));
    EXPECT_EQ(data, "245 $$aT\r\n");
    EXPECT_EQ(app->ClipboardText(), "245 $$aT\r\n");
    EXPECT_FALSE(app->HasClipboardItem("OWN_TEXT"));

    app->SetClipboardBusy(true);
    EXPECT_FALSE(app->SetClipboardItems({{"OWN_TEXT", "t"}}, "t"));
    EXPECT_FALSE(app->SetClipboardText("t"));
    app->SetClipboardBusy(false);
    EXPECT_TRUE(app->HasClipboardItem("OWN_FIELD"));

    ASSERT_TRUE(app->SetClipboardText("plain"));
    EXPECT_FALSE(app->HasClipboardItem("OWN_FIELD"));
    EXPECT_EQ(app->ClipboardText(), "plain");
}

// A tree that reads an item's children when the user opens it: the item with its plus sign
// hears UI_TREEEXPANDING before it is expanded; a disabled tree or an item not there hears
// nothing.
TEST_F(UiInterface, AnItemOpenedByItsPlusSignIsAnnouncedToTheTreeBeforeItIsExpanded) {
    UiDialog dlg(7000);
    ASSERT_TRUE(driver->Open(dlg));
    UiWindow tree(UiKind::Tree);
    ASSERT_TRUE(tree.Create(&dlg, 9100, {10, 10, 200, 120}));
    std::vector<int> heard;
    std::vector<bool> open;  // the item's state when the tree heard of it
    tree.On(UI_TREEEXPANDING, [&](const UiEvent &e) {
        int item = int(e.wparam);
        heard.push_back(item);
        open.push_back(tree.TreeItems()[size_t(item)].expanded);
        bool known = false;
        for (const UiTreeItem &t : tree.TreeItems()) known = known || t.parent == item;
        if (!known) tree.AddTreeItem("Child of " + tree.TreeItems()[size_t(item)].text, item);
        return int64_t(1);
    });
    int lazy = tree.AddTreeItem("Lazy");
    UiTreeItem plus = tree.TreeItems()[size_t(lazy)];
    plus.has_children = true;
    tree.SetTreeItem(lazy, plus);
    driver->ActIn(dlg);
    driver->ExpandTreeItem(9100, lazy);
    EXPECT_EQ(heard, std::vector<int>{lazy});
    ASSERT_EQ(tree.TreeItems().size(), 2u);
    EXPECT_EQ(tree.TreeItems()[1].parent, lazy);
    EXPECT_TRUE(tree.TreeItems()[size_t(lazy)].expanded);
    EXPECT_TRUE(tree.TreeItems()[size_t(lazy)].has_children) << "the owner's mark";
    driver->ExpandTreeItem(9100, lazy);
    EXPECT_EQ(tree.TreeItems().size(), 2u) << "its children are known";
    driver->ExpandTreeItem(9100, 5);
    tree.Enable(false);
    driver->ExpandTreeItem(9100, 1);
    EXPECT_EQ(heard, (std::vector<int>{lazy, lazy}));
    EXPECT_EQ(open, (std::vector<bool>{false, true})) << "told before it opens";
    EXPECT_FALSE(tree.TreeItems()[1].expanded);
    tree.Destroy();
}

TEST_F(UiInterface, APasteReplacesAnEditsSelectionUnlessTheEditTakesIt) {
    UiDialog dlg(7000);
    ASSERT_TRUE(driver->Open(dlg));
    UiWindow *edit = driver->Control(7002);
    driver->TypeInto(7002, "Signatur 12");
    app->SetClipboardText("ATUR");
    driver->SelectText(7002, 3, 8);
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(edit->SelEnd(), 8);
    driver->PasteInto(7002);
    EXPECT_EQ(driver->Text(7002), "SigATUR 12");
    EXPECT_EQ(edit->SelStart(), 7);
    // An edit that answers the paste takes it: the text stays.
    int pastes = 0;
    edit->On(UI_PASTE, [&](const UiEvent &) { return int64_t(++pastes); });
    driver->PressKey('V', UI_MOD_CTRL);
    driver->PressKey(VK_INSERT, UI_MOD_SHIFT);
    EXPECT_EQ(pastes, 2);
    EXPECT_EQ(driver->Text(7002), "SigATUR 12");
    // A control hears of its moves, showing and enabling.
    std::vector<int> heard;
    for (int m : {UI_MOVE, UI_SHOWWINDOW, UI_ENABLE})
        edit->On(m, [&heard, m](const UiEvent &) { heard.push_back(m); return int64_t(0); });
    UiRect r = edit->Rect();
    edit->Move({r.left + 1, r.top, r.right + 1, r.bottom});
    edit->Show(false);
    edit->Enable(false);
    EXPECT_EQ(heard, (std::vector<int>{UI_MOVE, UI_SHOWWINDOW, UI_ENABLE}));
    edit->SetReadOnlyStyle(true);
    EXPECT_TRUE(edit->Style() & UI_READONLY);
    driver->Press(IDCANCEL);
}

// The standard edit keys of every edit: Ctrl+A selects the whole text, so that typing replaces
// it; copy, cut and paste by Ctrl and by Insert and Delete; Backspace and Delete take the
// selection or one character at the caret; Home, End and the arrows move it (Shift grows the
// selection). A password edit gives nothing to the clipboard.
TEST_F(UiInterface, TheStandardEditKeysSelectCopyCutPasteAndDelete) {
    UiDialog dlg(7000);
    ASSERT_TRUE(driver->Open(dlg));
    UiWindow *edit = driver->Control(7002);
    driver->TypeInto(7002, "OLD123");
    driver->PressKey('A', UI_MOD_CTRL);
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelEnd(), 6);
    driver->TypeInto(7002, "NEW9");
    EXPECT_EQ(driver->Text(7002), "NEW9");
    const struct {
        int vk;
        unsigned mods;
        int from, to;  // the selection before the key
        const char *text, *clipboard;
        int caret;  // the selection after the key: [caret, caret], a copy keeps [from, to)
    } cases[] = {
        {'C', UI_MOD_CTRL, 1, 3, "NEW9", "EW", -1},
        {VK_INSERT, UI_MOD_CTRL, 0, 1, "NEW9", "N", -1},
        {'X', UI_MOD_CTRL, 1, 3, "N9", "EW", 1},
        {VK_DELETE, UI_MOD_SHIFT, 3, 4, "NEW", "9", 3},
        {'V', UI_MOD_CTRL, 4, 4, "NEW9ab", "ab", 6},
        {VK_BACK, 0, 2, 2, "NW9", "", 1},
        {VK_BACK, 0, 0, 4, "", "", 0},
        {VK_DELETE, 0, 1, 1, "NW9", "", 1},
        {VK_DELETE, 0, 4, 4, "NEW9", "", 4},
        {VK_HOME, 0, 2, 3, "NEW9", "", 0},
        {VK_END, 0, 1, 1, "NEW9", "", 4},
        {VK_LEFT, 0, 2, 2, "NEW9", "", 1},
        {VK_RIGHT, 0, 1, 3, "NEW9", "", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.vk) + " " + std::to_string(c.mods));
        edit->SetText("NEW9");
        app->SetClipboardText(c.vk == 'V' ? "ab" : "");
        driver->SelectText(7002, c.from, c.to);
        driver->PressKey(c.vk, c.mods);
        EXPECT_EQ(driver->Text(7002), c.text);
        EXPECT_EQ(app->ClipboardText(), c.clipboard);
        EXPECT_EQ(edit->SelStart(), c.caret < 0 ? c.from : c.caret);
        EXPECT_EQ(edit->SelEnd(), c.caret < 0 ? c.to : c.caret);
    }
    // Shift with the caret keys grows the selection.
    edit->SetText("NEW9");
    driver->SelectText(7002, 2, 2);
    driver->PressKey(VK_RIGHT, UI_MOD_SHIFT);
    driver->PressKey(VK_END, UI_MOD_SHIFT);
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelEnd(), 4);
    driver->PressKey(VK_HOME, UI_MOD_SHIFT);
    EXPECT_EQ(edit->SelStart(), 0);
    // A password edit keeps its text off the clipboard.
    struct PasswordEdit : UiWindow {
        PasswordEdit() : UiWindow(UiKind::Edit) { RequireStyle(UI_PASSWORD); }
    } password;
    ASSERT_TRUE(password.Create(&dlg, 7099, {140, 60, 260, 80}, "NEW9"));
    app->SetClipboardText("kept");
    driver->SelectText(7099, 0, 4);
    driver->PressKey('C', UI_MOD_CTRL);
    driver->PressKey('X', UI_MOD_CTRL);
    EXPECT_EQ(app->ClipboardText(), "kept");
    EXPECT_EQ(driver->Text(7099), "NEW9");
    password.Destroy();
    driver->Press(IDCANCEL);
}

// An upper-case edit capitalises what the user types and pastes, leaving the caret in place and
// other characters as they are; a text the program sets stays as given.
TEST_F(UiInterface, AnUpperCaseEditCapitalisesTypedAndPastedLetters) {
    UiDialog dlg(7000);
    ASSERT_TRUE(driver->Open(dlg));
    UiWindow up(UiKind::Edit);
    ASSERT_TRUE(up.Create(&dlg, 7090, {0, 0, 100, 20}, "", UI_TABSTOP | UI_UPPERCASE));
    int heard = 0;
    up.On(UI_EDITCHANGED, [&](const UiEvent &) { ++heard; return int64_t(0); });
    driver->TypeInto(7090, "ab-1 \xC3\xA9 c");
    EXPECT_EQ(driver->Text(7090), "AB-1 \xC3\xA9 C");
    EXPECT_EQ(heard, 8) << "each typed character";
    driver->SelectText(7090, 0, 2);
    app->SetClipboardText("xy");
    driver->PasteInto(7090);
    EXPECT_EQ(driver->Text(7090), "XY-1 \xC3\xA9 C");
    EXPECT_EQ(up.SelStart(), 2);
    EXPECT_EQ(up.SelEnd(), 2);
    EXPECT_EQ(heard, 8) << "a paste is not told as an edit change";
    up.SetText("set by the program");
    EXPECT_EQ(up.Text(), "set by the program");
    // Without the style the letters stay as typed.
    driver->TypeInto(7002, "ab");
    EXPECT_EQ(driver->Text(7002), "ab");
    up.Destroy();
    driver->Press(IDCANCEL);
}

TEST_F(UiInterface, ADoubleClickedListLineReachesTheParentUnlessTheListTakesIt) {
    SampleDialog dlg;
    ASSERT_TRUE(driver->Open(dlg));
    driver->DoubleClickListLine(7006, 1);
    EXPECT_EQ(driver->Selection(7006), 1);
    EXPECT_EQ(dlg.commands, (std::vector<std::string>{"7006:" + std::to_string(UI_LBN_SELCHANGE),
                                                      "7006:" + std::to_string(UI_LBN_DBLCLK)}));
    // A list that answers the double click itself keeps it; a line past the end is no line.
    dlg.commands.clear();
    driver->Control(7006)->On(UI_LBUTTONDBLCLK, [](const UiEvent &) { return int64_t(1); });
    driver->DoubleClickListLine(7006, 2);
    driver->DoubleClickListLine(7006, 3);
    EXPECT_EQ(dlg.commands, std::vector<std::string>{"7006:" + std::to_string(UI_LBN_SELCHANGE)});
    driver->Press(IDCANCEL);
}

}  // namespace

namespace {

// The mouse capture follows its window; the wheel carries its delta and point; the Insert
// toggle is the interface's own.
TEST_F(UiInterface, CaptureWheelAndInsertToggle) {
    UiWindow frame(UiKind::Frame);
    ASSERT_TRUE(frame.Create(nullptr, 0, {0, 0, 300, 200}));
    UiWindow *a = frame.AddChild(UiKind::Custom, 1, {0, 0, 100, 100});
    UiWindow *b = frame.AddChild(UiKind::Custom, 2, {100, 0, 200, 100});
    std::vector<int64_t> wheel;
    b->On(UI_MOUSEWHEEL, [&](const UiEvent &e) {
        wheel = {e.wparam, e.lparam};
        return int64_t(1);
    });
    EXPECT_EQ(app->Captured(), nullptr);
    app->SetCapture(a);
    EXPECT_EQ(app->Captured(), a);
    app->SetCapture(b);
    EXPECT_EQ(app->Captured(), b);
    app->MouseWheel(b, -240, 5, 7);
    EXPECT_EQ(wheel, (std::vector<int64_t>{-240, MakePointParam(5, 7)}));
    b->Destroy();
    EXPECT_EQ(app->Captured(), nullptr);
    app->SetCapture(a);
    app->ReleaseCapture();
    EXPECT_EQ(app->Captured(), nullptr);

    const bool before = app->InsertToggled();
    app->KeyDown({VK_INSERT, 0, 0, 0});
    EXPECT_NE(app->InsertToggled(), before);
    app->ToggleInsert();
    EXPECT_EQ(app->InsertToggled(), before);

    UiMenu menu;
    menu.items.push_back({0, 101, "One", nullptr, 0});
    app->QueuePopupMenuAnswer(101); // a native pop-up would wait for the user
    EXPECT_EQ(app->TrackPopupMenu(a, menu, 40, 50), 101);
    ASSERT_EQ(app->ShownPopupPoints().size(), 1u);
    EXPECT_EQ(app->ShownPopupPoints()[0], std::make_pair(40, 50));
    frame.Destroy();
}

} // namespace
