// The pattern records, modes and dialogs headless in Purveyor's frame against the real Server
// on a runtime of its own, which adds a title without a pattern: its captions made (NEW) and
// changed (REPLACE) through the captions page, with the regularity split and joined back and
// level a's units dropped; a level made, its values changed and only its copy changed (MOVE)
// as the level Update decides; the link Server offers (the title itself, no dialog) and the
// templates it does not serve.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/pattern_dialogs.h"
#include "apps/purveyor/serials/pattern_list.h"
#include "apps/purveyor/serials/pattern_list_expand.h"
#include "apps/purveyor/serials/pattern_list_subscription.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/pattern_modes.h"
#include "apps/purveyor/serials/pattern_records.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/requests/request_base.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/frame/screen_tabs.h"
#include "client/startup/siblings.h"
#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/pattern_requests.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

ClientServerFixture server;
// The demo's serial title has a pattern; the runtime's own title follows it and has none.
constexpr int32_t kSerial = int32_t(WIRE_SERIAL_TITLE);
constexpr int32_t kBare = int32_t(WIRE_SERIAL_TITLE) + 1;

class PurveyorPatterns : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("patterns");
        ASSERT_TRUE(server.Make("kv_purveyor_patterns_", true, [](DemoRuntime &demo) {
            std::ofstream(demo.dir() + "/records/serial_titles.txt", std::ios::app)
                << "\n245 00 $a Pattern panes review\n";
        }));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorSerials();
    }
    static void TearDownTestSuite() {
        UnregisterPurveyorSerials();
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    std::string Library() { return frame->Settings().library; }
};

TEST_F(PurveyorPatterns, CaptionsMadeAndChangedThroughThePage) {
    ASSERT_TRUE(StartFrame());
    const std::string library = Library();
    ASSERT_FALSE(library.empty());
    RequestResult out;
    RequestC0342 &pattern = *RequestC0342::Instance();
    pattern.Get(out, library, kBare, "", 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    CaptionsPage page = CaptionsPageOf(pattern.Record());
    EXPECT_TRUE(page.captions[0].empty()) << "no pattern yet";

    page.captions[0] = "v.";
    page.captions[1] = "no.";
    page.units[0] = "99";         // level a: shown only
    page.continuity[0] = "c";
    page.units[1] = "12";
    page.continuity[1] = "r";
    page.chronology[0] = "(year)";
    page.chronology[1] = "(month)";
    page.frequency = "m";
    page.regularity = Regularity::Split("pm01,04,07,10");
    ASSERT_EQ(CaptionsSendOf(kPatternNewCaptions), PatternSend::New);
    ReadCaptionsPage(page, pattern.Record());
    pattern.New(out, library, kBare, "", kNewCaptionsNumber);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;
    const int32_t number = pattern.RecordNumber();

    pattern.Get(out, library, kBare, "", number);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    CaptionsPage shown = CaptionsPageOf(pattern.Record());
    EXPECT_EQ(shown.captions[0], "v.");
    EXPECT_EQ(shown.captions[1], "no.");
    EXPECT_EQ(shown.units[1], "12");
    EXPECT_EQ(shown.continuity[1], "r");
    EXPECT_EQ(shown.chronology[1], "(month)");
    EXPECT_EQ(shown.frequency, "m");
    EXPECT_EQ(shown.regularity.publication, "p");
    EXPECT_EQ(shown.regularity.chronology, "m");
    EXPECT_EQ(shown.regularity.values, "01,04,07,10");
    EXPECT_EQ(shown.regularity.Join(), "pm01,04,07,10");
    EXPECT_TRUE(shown.units[0].empty()) << "Server keeps nothing of level a's units";
    EXPECT_TRUE(shown.continuity[0].empty());

    // Changed and sent back (REPLACE); the page read unchanged keeps the stored regularity.
    shown.frequency = "q";
    ReadCaptionsPage(shown, pattern.Record());
    ASSERT_EQ(CaptionsSendOf(kPatternUpdateCaptions), PatternSend::Replace);
    pattern.Replace(out, library, kBare, "", number);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    pattern.Get(out, library, kBare, "", number);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    CaptionsPage again = CaptionsPageOf(pattern.Record());
    EXPECT_EQ(again.frequency, "q");
    EXPECT_EQ(again.regularity.Join(), "pm01,04,07,10");
    EXPECT_EQ(again.captions, shown.captions);

    // The longest values the page takes come back whole.
    again.regularity.values = std::string(kRegularityValuesWidth, '5');
    ReadCaptionsPage(again, pattern.Record());
    pattern.Replace(out, library, kBare, "", number);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    pattern.Get(out, library, kBare, "", number);
    EXPECT_EQ(CaptionsPageOf(pattern.Record()).regularity.values, std::string(kRegularityValuesWidth, '5'));
}

TEST_F(PurveyorPatterns, LevelMadeChangedAndMovedByTheUpdate) {
    ASSERT_TRUE(StartFrame());
    const std::string library = Library();
    RequestResult out;
    RequestC0338 &level = *RequestC0338::Instance();
    LevelKey key;
    key.library = library;
    key.docNumber = kBare;
    key.copy = 3;
    LevelKey kept = key;

    // New: the values and the start date of the page.
    level.Get(out, library, kBare, key.levelFlag, key.sequence, key.copy);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    LevelPage page = LevelPageOf(level.Record());
    page.values[0] = "1";
    page.values[1] = "1";
    page.values[8] = "2026";
    page.startDate = 20260101;
    ReadLevelPage(page, level.Record());
    ASSERT_EQ(LevelSendOf(kPatternNewLevel, key, kept), PatternSend::New);
    level.New(out, library, kBare, key.levelFlag, key.sequence, key.copy);
    ASSERT_EQ(out.error_code, 0) << out.error_control_id << " " << out.error_text;

    // Values changed, the key as loaded: REPLACE.
    level.Get(out, library, kBare, key.levelFlag, key.sequence, key.copy);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    page = LevelPageOf(level.Record());
    EXPECT_EQ(page.values[0], "1");
    EXPECT_EQ(page.startDate, 20260101);
    page.values[1] = "2";
    ReadLevelPage(page, level.Record());
    ASSERT_EQ(LevelSendOf(kPatternUpdateLevel, key, kept), PatternSend::Replace);
    level.Replace(out, library, kBare, key.levelFlag, key.sequence, key.copy);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    level.Get(out, library, kBare, key.levelFlag, key.sequence, key.copy);
    EXPECT_EQ(LevelPageOf(level.Record()).values[1], "2");

    // Only the copy changed: MOVE with the old copy and the new one.
    key.copy = 4;
    ASSERT_EQ(LevelSendOf(kPatternUpdateLevel, key, kept), PatternSend::Move);
    level.Move(out, library, kBare, kept.levelFlag, kept.sequence, kept.copy, key.levelFlag, key.sequence,
               key.copy);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    level.Get(out, library, kBare, "", 0, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(LevelPageOf(level.Record()).values[0].empty()) << "moved away from copy 3";
    level.Get(out, library, kBare, "", 0, 4);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(LevelPageOf(level.Record()).values[1], "2");
    EXPECT_EQ(LevelPageOf(level.Record()).startDate, 20260101);

    // A second NEW on the level is refused at the copy field, on the level tab.
    level.New(out, library, kBare, "", 0, 4);
    ASSERT_NE(out.error_code, 0);
    PatternControl at = PatternControlAt(kTitlePatternPane, out.error_control_id);
    EXPECT_EQ(at.id, kTitlePatternPane.copy);
    EXPECT_EQ(at.tab, kPatternLevelTab);
    level.Delete(out, library, kBare, "", 0, 4);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
}

TEST_F(PurveyorPatterns, ServerOffersTheTitleAndServesNoTemplates) {
    ASSERT_TRUE(StartFrame());
    const std::string library = Library();
    std::string linkLibrary;
    int32_t linkRecord = 0;
    int status = -1;
    GetPatternLink link(frame.get(), library, kSerial, true, &linkLibrary, &linkRecord, &status);
    EXPECT_EQ(status, GetPatternLink::kTakenWithoutDialog);
    EXPECT_EQ(linkLibrary, library);
    EXPECT_EQ(linkRecord, kSerial) << "the title itself";

    std::string code = "?", text = "?";
    driver->ExpectBox("", IDOK);
    GetPatternTemplate templates(frame.get(), library, 0, &code, &text, &status);
    EXPECT_EQ(status, 99) << "not opened";
    EXPECT_EQ(code, "?");
}


// What the detail pane asks of its list pane.
struct RecordingList : PatternListLink {
    struct Reload {
        bool levels;
        std::string library, flagOrCode;
        int32_t docNumber, number, copy;
        int cancel;
    };
    std::vector<Reload> reloads;
    std::vector<LevelKey> current;
    void ReloadLevels(const std::string &library, int32_t docNumber, const std::string &levelFlag, int32_t sequence,
                      int32_t copy, int cancel) override {
        reloads.push_back({true, library, levelFlag, docNumber, sequence, copy, cancel});
    }
    void ReloadCaptions(const std::string &library, int32_t docNumber, const std::string &code, int32_t number,
                        int cancel) override {
        reloads.push_back({false, library, code, docNumber, number, 0, cancel});
    }
    void SetCurrentLevel(const LevelKey &key) override { current.push_back(key); }
};

class PurveyorPatternPane : public PurveyorPatterns {
protected:
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    std::vector<bool> Tabs(PatternListExpand &pane) {
        std::vector<bool> on;
        for (int i = 0; i < 5; ++i) on.push_back(pane.ScreenTabs()->TabEnabled(i));
        return on;
    }
};

// A level made through the pane (NEW), its values changed (REPLACE), Cancel of a new level
// handing back to the list, and the modes' tabs on the way.
TEST_F(PurveyorPatternPane, LevelMadeChangedAndCancelledThroughThePane) {
    ASSERT_TRUE(StartFrame());
    const std::string library = Library();
    frame->Settings().serialDocument = kBare;
    PatternListExpand pane;
    ASSERT_TRUE(pane.CreateForm(frame.get(), {0, 0, 900, 500}));
    RecordingList list;
    pane.SetListView(&list);
    driver->ActIn(pane);
    const PatternPaneIds &ids = kTitlePatternPane;
    EXPECT_EQ(pane.Mode(), "");
    EXPECT_EQ(pane.InfoFormat(), 999);

    LevelKey fresh;
    fresh.library = library;
    fresh.docNumber = kBare;
    ASSERT_EQ(pane.NewLevel(fresh), 1);
    EXPECT_EQ(pane.Mode(), kPatternNewLevel);
    EXPECT_EQ(pane.ScreenTabs()->CurrentTab(), kPatternLevelTab);
    EXPECT_EQ(Tabs(pane), (std::vector<bool>{false, false, false, true, false}));
    driver->TypeInto(ids.values[0], "1");
    driver->TypeInto(ids.values[8], "2026");
    Press(pane, ids.levelUpdate);
    ASSERT_TRUE(driver->Boxes().empty()) << driver->Boxes().front().text;
    ASSERT_EQ(list.reloads.size(), 1u);
    EXPECT_TRUE(list.reloads[0].levels);
    EXPECT_EQ(list.reloads[0].cancel, 0);
    EXPECT_EQ(pane.Mode(), kPatternNewLevel) << "until the list selects the new line";
    const LevelKey saved = pane.CurrentLevelKey();

    RequestResult out;
    RequestC0338 &level = *RequestC0338::Instance();
    level.Get(out, library, kBare, saved.levelFlag, saved.sequence, saved.copy);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(LevelPageOf(level.Record()).values[8], "2026");

    // The list selects the line: update mode, values changed and replaced. Without captions
    // and a start date Server predicts no issue; the preview says so and the pane goes on.
    driver->ExpectBox("No date of the next issue", IDOK);
    ASSERT_EQ(pane.ShowLevel(saved), 1);
    const size_t boxes = driver->Boxes().size();
    EXPECT_FALSE(driver->Enabled(ids.open));
    EXPECT_EQ(pane.Mode(), kPatternUpdateLevel);
    EXPECT_EQ(Tabs(pane), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(driver->Text(ids.values[0]), "1");
    EXPECT_FALSE(driver->Enabled(ids.levelUpdate)) << "nothing changed yet";
    driver->SelectText(ids.values[0], 0, 100);
    driver->TypeInto(ids.values[0], "7");
    EXPECT_TRUE(driver->Enabled(ids.levelUpdate));
    Press(pane, ids.levelUpdate);
    ASSERT_EQ(driver->Boxes().size(), boxes) << driver->Boxes().back().text;
    level.Get(out, library, kBare, saved.levelFlag, saved.sequence, saved.copy);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(LevelPageOf(level.Record()).values[0], "7");
    ASSERT_EQ(list.current.size(), 2u);
    EXPECT_EQ(list.current.back(), saved);

    // The preview tab hides Cancel; the level page shows it as its Update is.
    pane.ScreenTabs()->SelectTab(kPatternPreviewTab);
    EXPECT_FALSE(pane.Item(PatternListExpand::kCancel)->Visible());
    pane.ScreenTabs()->SelectTab(kPatternLevelTab);
    EXPECT_TRUE(pane.Item(PatternListExpand::kCancel)->Visible());
    EXPECT_EQ(pane.Item(PatternListExpand::kCancel)->Enabled(), driver->Enabled(ids.levelUpdate));

    // Cancel of a new level hands back to the list (cancel flag 1).
    list.reloads.clear();
    ASSERT_EQ(pane.NewLevel(fresh), 1);
    Press(pane, PatternListExpand::kCancel);
    ASSERT_EQ(list.reloads.size(), 1u);
    EXPECT_EQ(list.reloads[0].cancel, 1);

    // Without a title the pane clears itself.
    LevelKey none;
    none.library = library;
    EXPECT_EQ(pane.ShowLevel(none), 0);
    EXPECT_EQ(pane.Mode(), "");
    level.Delete(out, library, kBare, saved.levelFlag, saved.sequence, saved.copy);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    pane.Destroy();
}


// The pattern node of a title in the serials tab: the list pane and the detail pane linked.
class PurveyorPatternNode : public PurveyorPatternPane {
protected:
    SerialTabLayout &Layout() { return static_cast<SerialTabLayout &>(frame->SerialLayout()); }
    PatternList &ShowNode(int32_t title) {
        EXPECT_EQ(frame->Settings().SelectTitle(title), 1);
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        Layout().ShowCommand(4);
        auto *list = dynamic_cast<PatternList *>(Layout().Upper(4));
        EXPECT_NE(list, nullptr);
        list->Refresh();
        return *list;
    }
    PatternListExpand &Pane() { return *dynamic_cast<PatternListExpand *>(Layout().Lower(4)); }
    int Lines(ABaseFormView &view, int id) { return view.GetAListBox(id)->Count(); }
};

// Add on a title with captions (kind "DOC"): Server offers the title itself, so the pane
// starts the new level without a dialog and the list waits; Cancel hands back; a saved level
// is listed and shown in update mode; Delete asks first.
TEST_F(PurveyorPatternNode, AddCancelSaveAndDeleteALevel) {
    ASSERT_TRUE(StartFrame());
    PatternList &list = ShowNode(kSerial);
    ASSERT_EQ(list.ExpandView(), &Pane()) << "the pair is linked";
    ASSERT_GT(Lines(list, PatternList::kCaptions), 0);
    list.ScreenTabs()->SelectTab(PatternList::kLevelsTab);
    EXPECT_EQ(list.ShownTab(), PatternList::kLevelsTab);
    const int before = Lines(list, PatternList::kLevels);
    driver->ActIn(list);
    EXPECT_TRUE(driver->Enabled(PatternList::kAdd));
    EXPECT_TRUE(driver->Enabled(PatternList::kLevelsRefresh));

    Press(list, PatternList::kAdd);
    ASSERT_TRUE(driver->Boxes().empty()) << driver->Boxes().front().text;
    PatternListExpand &pane = Pane();
    EXPECT_EQ(pane.Mode(), kPatternNewLevel);
    EXPECT_EQ(pane.CurrentLevelKey().docNumber, kSerial);
    EXPECT_EQ(list.EnabledState(), 0) << "the list waits for the pane";
    driver->ActIn(pane);
    Press(pane, PatternListExpand::kCancel);
    EXPECT_NE(list.EnabledState(), 0);
    EXPECT_NE(pane.Mode(), kPatternNewLevel);

    // A level saved: the list reloads on it and the pane shows it in update mode.
    Press(list, PatternList::kAdd);
    ASSERT_EQ(pane.Mode(), kPatternNewLevel);
    driver->ActIn(pane);
    // Copy 3 of the title has no level yet.
    pane.GetExpandCombo(kTitlePatternPane.copy)->SelectCode("3");
    driver->TypeInto(kTitlePatternPane.values[0], "3");
    // The new level has no start date: its preview says so when the pane shows it.
    driver->ExpectBox("No date of the next issue", IDOK);
    Press(pane, kTitlePatternPane.levelUpdate);
    EXPECT_NE(list.EnabledState(), 0);
    EXPECT_EQ(Lines(list, PatternList::kLevels), before + 1);
    EXPECT_EQ(pane.Mode(), kPatternUpdateLevel);
    EXPECT_EQ(list.CurrentLevelKey(), pane.CurrentLevelKey());
    EXPECT_EQ(driver->Text(kTitlePatternPane.values[0]), "3");
    EXPECT_EQ(pane.CurrentLevelKey().copy, 3) << "the saved level selected";

    // Delete: No keeps the level, Yes removes it.
    driver->ActIn(list);
    driver->ExpectBox("", IDNO);
    Press(list, PatternList::kDelete);
    EXPECT_EQ(Lines(list, PatternList::kLevels), before + 1);
    driver->ExpectBox("", IDYES);
    Press(list, PatternList::kDelete);
    EXPECT_EQ(Lines(list, PatternList::kLevels), before);
}

// EditDoc pushes the title to the cataloguing client on the sibling socket.
TEST_F(PurveyorPatternNode, EditDocReachesTheCataloguingClient) {
    ASSERT_TRUE(StartFrame());
    SiblingReceiver registrar(2);
    ASSERT_TRUE(registrar.Listening());
    std::vector<std::string> pushed;
    registrar.SetHandler(13, [&](int, const std::string &text, std::string *) {
        pushed.push_back(text);
        return 0;
    });
    static SiblingReceiver *serving = nullptr;
    serving = &registrar;
    SetSiblingPump([] { serving->Serve(0); });
    PatternList &list = ShowNode(kSerial);
    ASSERT_GT(Lines(list, PatternList::kCaptions), 0);
    list.GetAListBox(PatternList::kCaptions)->SetSelection(0);
    app->Send(&list, UI_COMMAND, MakeCommandParam(PatternList::kCaptions, UI_LBN_SELCHANGE), 0);
    Press(list, PatternList::kCaptionsEditDoc);
    SetSiblingPump(nullptr);
    ASSERT_EQ(pushed.size(), 1u);
    char want[64];
    std::snprintf(want, sizeof want, "%09d,%s,N", kSerial, Library().c_str());
    EXPECT_EQ(pushed[0], want);
}


// The subscription's panes: copy 3 of the title without a level offers Add and Refresh only;
// the new level is made on the subscription's copy whatever the key holds, and then Add is off.
TEST_F(PurveyorPatternPane, SubscriptionLevelMadeOnItsCopy) {
    ASSERT_TRUE(StartFrame());
    const std::string library = Library();
    ASSERT_EQ(frame->Settings().SelectSubscription(kSerial, 3, 1), 1);
    PatternListSubscription list;
    PatternListSubscriptionExpand pane;
    ASSERT_TRUE(list.CreateForm(frame.get(), {0, 0, 900, 250}));
    ASSERT_TRUE(pane.CreateForm(frame.get(), {0, 250, 900, 750}));
    list.SetExpandView(&pane);
    pane.SetListView(&list);
    list.Refresh();
    list.ScreenTabs()->SelectTab(PatternList::kLevelsTab);
    driver->ActIn(list);
    EXPECT_EQ(list.GetAListBox(PatternList::kLevels)->Count(), 0);
    EXPECT_TRUE(driver->Enabled(PatternList::kAdd));
    EXPECT_TRUE(driver->Enabled(PatternList::kLevelsRefresh));
    for (int id : {PatternList::kDuplicate, PatternList::kDelete, PatternList::kLevelsEditDoc})
        EXPECT_FALSE(driver->Enabled(id)) << id;

    Press(list, PatternList::kAdd);
    ASSERT_EQ(pane.Mode(), kPatternNewLevel);
    EXPECT_EQ(pane.Item(kTitlePatternPane.copy), nullptr) << "no copy combo";
    driver->ActIn(pane);
    driver->TypeInto(kSubscriptionPatternPane.values[0], "4");
    driver->ExpectBox("No date of the next issue", IDOK);
    Press(pane, kSubscriptionPatternPane.levelUpdate);
    RequestResult out;
    RequestC0338 &level = *RequestC0338::Instance();
    level.Get(out, library, kSerial, "", 0, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(LevelPageOf(level.Record()).values[0], "4") << "made on the subscription's copy";
    EXPECT_EQ(pane.Mode(), kPatternUpdateLevel);
    EXPECT_EQ(driver->Text(kSubscriptionPatternPane.values[0]), "4");
    driver->ActIn(list);
    EXPECT_FALSE(driver->Enabled(PatternList::kAdd)) << "one level per subscription";
    EXPECT_TRUE(driver->Enabled(PatternList::kDelete));
    EXPECT_FALSE(driver->Enabled(PatternList::kDuplicate));
    level.Delete(out, library, kSerial, "", 0, 3);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    pane.Destroy();
    list.Destroy();
}


// Open makes the issues a level predicts; the list reloads on that level and the pane shows
// it again in update mode.
TEST_F(PurveyorPatternNode, OpenMakesThePredictedIssues) {
    ASSERT_TRUE(StartFrame());
    PatternList &list = ShowNode(kSerial);
    PatternListExpand &pane = Pane();
    list.ScreenTabs()->SelectTab(PatternList::kLevelsTab);
    ASSERT_GT(Lines(list, PatternList::kLevels), 0);
    ASSERT_EQ(pane.Mode(), kPatternUpdateLevel);
    const LevelKey shown = pane.CurrentLevelKey();
    driver->ActIn(pane);
    pane.ScreenTabs()->SelectTab(kPatternPreviewTab);
    const int predicted = pane.GetAListBox(kTitlePatternPane.previewList)->Count();
    ASSERT_GT(predicted, 0);
    ASSERT_TRUE(driver->Enabled(kTitlePatternPane.open));
    auto items = [&] {
        RequestC0308 items;
        items.SetItems(Library(), "", "", kSerial, 0);
        RequestResult out;
        items.FetchPage(out, 0, 0);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return items.TotalLines();
    };
    const int32_t before = items();
    const size_t boxes = driver->Boxes().size();
    Press(pane, kTitlePatternPane.open);
    EXPECT_GT(items(), before) << "the predicted issues made";
    EXPECT_EQ(driver->Boxes().size(), boxes);
    EXPECT_EQ(pane.Mode(), kPatternUpdateLevel);
    EXPECT_EQ(pane.CurrentLevelKey(), shown) << "the list reloaded on the level";
}

}  // namespace
