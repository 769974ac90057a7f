// The holdings item views and the owner dialogs through the headless back end, beside the real
// Server on the demo runtime (code tables, the record display, the file transfer) with the
// fixture's stand-in playing the replies of the codes no program answers (C0212, C0215 to
// C0218) in their layouts.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/items/hol_item_expand.h"
#include "apps/registrar/items/hol_items_list.h"
#include "apps/registrar/items/owner_dialogs.h"
#include "apps/registrar/record/current_item.h"
#include "client/controls/check_lists.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/edit.h"
#include "client/controls/tab_browser.h"
#include "client/frame/screen_tabs.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/record_requests.h"
#include "client/controls/combo_box.h"
#include "client/ui/dialog.h"
#include "server/foundation/dat.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
const char *kLibrary = "L-BIB";
constexpr int32_t kHolding = 7;
constexpr time_t kNoon = 1773576000; // 2026-03-15 12:00 UTC
constexpr int32_t kToday = 20260315;

time_t fixedClock() { return kNoon; }

std::string Entry(const std::string &text) {
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", text.size() + 4);
    return length + text;
}

// A screen line of one segment and its key.
std::string Line(const std::string &text, const std::string &key) {
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", text.size() + 13);
    return "001L" + std::string(length) + "100L01C01" + text + key;
}

void SetError(MessageHeader &h, int code, int control, const std::string &text, const std::string &message) {
    h.error_code = code;
    h.error_control_id = control;
    std::snprintf(h.error_text, sizeof h.error_text, "%s", text.c_str());
    std::snprintf(h.message_text, sizeof h.message_text, "%s", message.c_str());
}

std::string Wire(RequestRecordBase &r) {
    r.Pack();
    return std::string(r.Wire(), size_t(r.Size()));
}

// C0215: the total, the 1-based position, the header line and the lines sent.
std::string ItemsReply(int total, int position, const std::vector<int32_t> &sequences) {
    RequestC0215Record r;
    C0215Message &m = r.Msg();
    m.doc_number = kHolding;
    m.current_line = position;
    m.total_lines = total;
    m.line_count = int32_t(sequences.size());
    std::string w = Wire(r);
    std::string body = Entry(Line("Barcode", ""));
    for (int32_t s : sequences) {
        char key[8];
        std::snprintf(key, sizeof key, "%06d", s);
        body += Entry(Line("BC-" + std::to_string(s), key));
    }
    w.replace(2312, body.size(), body);
    return w;
}

struct Item {
    int32_t sequence = 4;
    std::string sub = "MAIN", barcode = "BC-4", collection = "GEN", location = "SHELF-9",
                location_type = "1", second = "ANNEX-2", second_type = "2", note = "fragile";
    int32_t open = 20200101;
};

std::string ItemReply(const Item &item, int code = 0, int control = 0, const std::string &text = "",
                      const std::string &message = "") {
    RequestC0216Record r;
    C0216Message &m = r.Msg();
    m.doc_number = kHolding;
    m.item_sequence = item.sequence;
    std::snprintf(m.sub_library, sizeof m.sub_library, "%s", item.sub.c_str());
    std::snprintf(m.barcode, sizeof m.barcode, "%s", item.barcode.c_str());
    std::snprintf(m.collection, sizeof m.collection, "%s", item.collection.c_str());
    std::snprintf(m.location, sizeof m.location, "%s", item.location.c_str());
    std::snprintf(m.location_type, sizeof m.location_type, "%s", item.location_type.c_str());
    std::snprintf(m.second_location, sizeof m.second_location, "%s", item.second.c_str());
    std::snprintf(m.second_location_type, sizeof m.second_location_type, "%s", item.second_type.c_str());
    std::snprintf(m.opac_note, sizeof m.opac_note, "%s", item.note.c_str());
    m.open_date = item.open;
    m.update_date = item.open;
    SetError(r.Header(), code, control, text, message);
    return Wire(r);
}

std::string HoldingReply() {
    RequestC0217Record r;
    r.Msg().doc_number = kHolding;
    std::snprintf(r.Msg().item_text, sizeof r.Msg().item_text, "%s", "Holdings 7");
    return Wire(r);
}

std::string OwnersReply(const char *add, const char *remove, int total, int position) {
    RequestC0218Record r;
    C0218Message &m = r.Msg();
    m.doc_number = 123;
    m.current_line = position;
    std::snprintf(m.add_enabled, sizeof m.add_enabled, "%s", add);
    std::snprintf(m.delete_enabled, sizeof m.delete_enabled, "%s", remove);
    m.total_lines = total;
    return Wire(r);
}

std::string OwnerChoice(const std::string &local, const std::string &server, std::vector<std::string> codes) {
    RequestC0212Record r;
    C0212Message &m = r.Msg();
    m.doc_number = 123;
    std::snprintf(m.local_file, sizeof m.local_file, "%s", local.c_str());
    std::snprintf(m.server_file, sizeof m.server_file, "%s", server.c_str());
    m.owner_count = int32_t(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        std::snprintf(m.owner_code[i], sizeof m.owner_code[i], "%s", codes[i].c_str());
        std::snprintf(m.owner_selected[i], sizeof m.owner_selected[i], "%s", "N");
    }
    return Wire(r);
}

std::string Field(const std::string &request, size_t offset, size_t width) {
    std::string f = request.substr(offset, width);
    while (!f.empty() && f.back() == ' ') f.pop_back();
    return f;
}

std::string ReadAll(const std::string &path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

std::string ZadIvi(const char *section, const char *key) {
    char value[64] = "";
    ReadProgramZadIviSetting(section, key, "<none>", value, sizeof value, 0, false);
    return value;
}

class HolItemsServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_items_", [](DemoRuntime &demo) {
            // The holdings item sort types: a table of two codes.
            const std::string path = demo.dir() + "/dict/appl_form.ad";
            std::string form = ReadAll(path);
            const std::string line = "FORM=TABLE,NAME=CATALOG-PRINT,TAG=TCATPRT\n";
            const size_t at = form.find(line);
            ASSERT_NE(at, std::string::npos);
            form.insert(at + line.size(), "FORM=TABLE,NAME=HOL-ITEM-SORT-TYPE,TAG=THISORT\n");
            form += "(THISORT)\nTAG=,INFO=CALL,TEXT=CALL_NUMBER,NAME=CALL\n"
                    "TAG=,INFO=BARCODE,TEXT=BARCODE,NAME=BARCODE\n";
            std::ofstream(path, std::ios::binary) << form;
        }, true));
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        RegisterBrowserKinds();
        RegisterCheckListKinds();
        DAT_SetClock(fixedClock);
        frame = std::make_unique<UiFrameWindow>();
        ASSERT_TRUE(frame->Create(nullptr, 1, {0, 0, 1000, 900}, "Frame"));
        app->SetMainWindow(frame.get());
        standIn = std::make_unique<StandInReplies>(fixture);
        for (const char *key : {"ItemLocation1Field", "ItemLocation2Field"})
            WriteCommonSetting("ExpandField", key, nullptr);
        for (const char *key : {"DupCallNo", "DupCallNo2"})
            WriteCommonSetting("ItemForm", key, nullptr);
        WriteProgramZadIviSetting(HolItemsList::kSection, HolItemsList::kSortKey, nullptr);
        fs::remove(HolItemExpand::DefaultPath());
    }
    void TearDown() override {
        list.reset();
        if (form) form->Destroy();
        form.reset();
        EXPECT_EQ(standIn->Pending(), 0u) << "every recorded reply asked for";
        standIn.reset();
        frame->Destroy();
        frame.reset();
        DAT_SetClock(nullptr);
        DialogsServerTest::TearDown();
    }
    // The current item on holdings record 7 (its text from the stand-in).
    void Holding() {
        standIn->Add(HoldingReply());
        ASSERT_EQ(item.FindHolding(kLibrary, kHolding, 0), 1);
    }
    HolItemExpand &MakeForm() {
        form = std::make_unique<HolItemExpand>();
        form->SetCurrentItem(&item);
        EXPECT_TRUE(form->CreateForm(frame.get(), {0, 300, 1000, 900}));
        return *form;
    }
    HolItemsList &MakeList() {
        MakeForm();
        list = std::make_unique<HolItemsList>();
        list->SetCurrentItem(&item);
        EXPECT_TRUE(list->CreateForm(frame.get(), {0, 0, 1000, 300}));
        list->SetItemForm(form.get());
        form->SetListView(list.get());
        return *list;
    }
    void Press(UiWindow *view, int id) { app->Send(view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    AListBox *Lines() { return list->GetAListBox(HolItemsList::kList); }
    // The page of the lines as the list fetches it when they come into view; the item of the
    // selected one shown in the form.
    void Fetch(int line, const std::vector<int32_t> &sequences) {
        const int total = int(sequences.size());
        standIn->Add(ItemsReply(total, line + 1, sequences));
        const int selected = Lines()->Selection();
        if (selected >= 0 && selected < total) standIn->Add(ItemReply(Item{sequences[size_t(selected)]}));
        Lines()->FetchRowsAround(line);
    }
    std::string Text(int id) {
        UiWindow *w = form->GetControl(id, BDLG_NONE);
        return w != nullptr ? w->Text() : "<none>";
    }

    std::unique_ptr<UiFrameWindow> frame;
    std::unique_ptr<StandInReplies> standIn;
    CurrentItem item;
    std::unique_ptr<HolItemExpand> form;
    std::unique_ptr<HolItemsList> list;
};

// ---- The items list ----

TEST_F(HolItemsServer, AStoredSortTypeTheTableLacksBecomesItsFirstCodeAndIsWrittenBack) {
    WriteProgramZadIviSetting(HolItemsList::kSection, HolItemsList::kSortKey, "GONE");
    Holding();
    HolItemsList &view = MakeList();
    // Three items, only placeholders: the position's line is one of them.
    standIn->Add(ItemsReply(3, 2, {}));
    view.Refresh();
    EXPECT_EQ(view.SortType(), "CALL");
    const auto sent = standIn->Requests("C0215");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Field(sent[0], 2270, 20), "CALL");
    EXPECT_EQ(Field(sent[0], 2255, 9), "000000007");
    ASSERT_EQ(Lines()->Count(), 3);
    EXPECT_EQ(Lines()->Selection(), 1);
    EXPECT_EQ(item.HoldingSequence(), 0) << "a placeholder selected: no item";
    EXPECT_TRUE(standIn->Requests("C0216").empty()) << "the form is left alone";
    EXPECT_EQ(form->ShownItem(), 0);

    // The lines come in: the selected one is shown in the form.
    standIn->Add(ItemsReply(3, 2, {1, 2, 3}));
    standIn->Add(ItemReply(Item{2}));
    Lines()->FetchRowsAround(1);
    EXPECT_EQ(view.SelectedItem(), 2);
    EXPECT_EQ(item.HoldingSequence(), 2);
    EXPECT_EQ(form->ShownItem(), 2);
    EXPECT_EQ(form->FormMode(), HolItemExpand::kShowing);
    EXPECT_EQ(Text(HolItemExpand::kBarcode), "BC-4");
    EXPECT_TRUE(list->Item(HolItemsList::kDelete)->Enabled());
    list.reset();
    EXPECT_EQ(ZadIvi(HolItemsList::kSection, HolItemsList::kSortKey), "CALL");
}

TEST_F(HolItemsServer, AnEmptyListDisablesDuplicateAndDeleteADeletionAsksAgainOnTheSameItem) {
    Holding();
    HolItemsList &view = MakeList();
    standIn->Add(ItemsReply(0, 0, {}));
    view.Refresh();
    EXPECT_EQ(Lines()->Count(), 0);
    EXPECT_TRUE(list->Item(HolItemsList::kNew)->Enabled());
    EXPECT_FALSE(list->Item(HolItemsList::kDuplicate)->Enabled());
    EXPECT_FALSE(list->Item(HolItemsList::kDelete)->Enabled());

    // Two items, the second selected and shown; deleted after the question.
    item.SetHoldingSequence(5);
    standIn->Add(ItemsReply(2, 2, {}));
    view.Refresh();
    Fetch(1, {4, 5});
    ASSERT_EQ(item.HoldingSequence(), 5);
    EXPECT_TRUE(list->Item(HolItemsList::kDuplicate)->Enabled());
    // No to the question: nothing sent.
    driver->ExpectBox("Delete this item", IDNO);
    Press(list.get(), HolItemsList::kDelete);
    EXPECT_EQ(standIn->Requests("C0216").size(), 1u);
    driver->ExpectBox("Delete this item", IDYES);
    RequestC0216Record deleted;
    standIn->Add(Wire(deleted));
    standIn->Add(ItemsReply(1, 1, {}));
    Press(list.get(), HolItemsList::kDelete);
    Fetch(0, {4});
    const auto items = standIn->Requests("C0216");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(Field(items[1], 10, 10), "DELETE");
    EXPECT_EQ(Field(items[1], 2264, 6), "000005");
    const auto pages = standIn->Requests("C0215");
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(Field(pages[3], 2264, 6), "000005") << "positioned on the deleted item";
    EXPECT_EQ(item.HoldingSequence(), 4) << "the position the reply gives";

    // Server itself has no C0215: its refusal is shown, the list keeps its lines.
    driver->ExpectBox("", IDOK);
    view.Refresh();
    EXPECT_EQ(Lines()->Count(), 1);
}

// ---- The item form ----

TEST_F(HolItemsServer, NewItemsFromTheDefaultsFileByItsLength) {
    Holding();
    HolItemExpand &view = MakeForm();
    const std::string path = HolItemExpand::DefaultPath();
    Item init{0, "MAIN", "BC-INIT", "INI"};
    init.open = 0;
    // A file this program wrote: a record of its own (another sub-library, a barcode, a date).
    Item stored{9, "FILE", "BC-FILE", "COLL9"};
    stored.location = "ROOM-1";
    const std::string image = ItemReply(stored);
    ASSERT_EQ(image.size(), size_t(HolItemExpand::kDefaultSize));
    struct Case {
        const char *name;
        std::string file; // empty: none
        bool kept;
        std::string barcode, collection, location;
        int32_t open;
    } cases[] = {
        {"missing", "", false, "BC-INIT", "INI", "SHELF-9", 0},
        {"3422 bytes", image.substr(0, 3422), false, "BC-INIT", "INI", "SHELF-9", 0},
        {"3423 bytes", image, true, "", "COLL9", "ROOM-1", kToday},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (!c.file.empty()) std::ofstream(path, std::ios::binary) << c.file;
        standIn->Add(ItemReply(init));
        ASSERT_EQ(view.NewItem(), 1);
        EXPECT_EQ(Field(standIn->Requests("C0216").back(), 10, 10), "INIT");
        const C0216Message &m = RequestC0216::Instance()->Record().Msg();
        EXPECT_STREQ(m.sub_library, "MAIN") << "the INIT reply's sub-library";
        EXPECT_EQ(m.barcode, c.barcode);
        EXPECT_EQ(m.collection, c.collection);
        EXPECT_EQ(m.location, c.location);
        EXPECT_EQ(m.open_date, c.open);
        EXPECT_EQ(m.update_date, c.kept ? kToday : 0);
        EXPECT_EQ(Text(HolItemExpand::kSubLibrary), "MAIN");
        EXPECT_EQ(Text(HolItemExpand::kCollection), c.collection);
        EXPECT_EQ(view.FormMode(), HolItemExpand::kEditing);
        EXPECT_EQ(fs::exists(path), c.kept) << "a file of the wrong length is deleted";
    }
}

TEST_F(HolItemsServer, SaveAsDefaultWritesTheImageWithoutThePasswordForTheUserAlone) {
    Holding();
    HolItemExpand &view = MakeForm();
    standIn->Add(ItemReply(Item{}));
    ASSERT_EQ(view.ShowItem(4), 1);
    EXPECT_EQ(Field(standIn->Requests("C0216").back(), 10, 10), "GET");
    form->GetControl(HolItemExpand::kOpacNote, BDLG_NONE)->SetText("keep dry");
    // No to the question: nothing written.
    driver->ExpectBox("default", IDNO);
    Press(form.get(), HolItemExpand::kSaveAsDefault);
    const std::string path = HolItemExpand::DefaultPath();
    EXPECT_FALSE(fs::exists(path));
    driver->ExpectBox("default", IDYES);
    Press(form.get(), HolItemExpand::kSaveAsDefault);
    const std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), size_t(HolItemExpand::kDefaultSize));
    EXPECT_EQ(bytes.substr(0, 5), "C0216");
    EXPECT_EQ(bytes.substr(38, 10), "**********") << "no password kept";
    EXPECT_EQ(Field(bytes, 2745, 200), "keep dry") << "the controls read first";
    EXPECT_EQ(Field(bytes, 2511, 80), "SHELF-9");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST_F(HolItemsServer, LocationModesOneToFive) {
    Holding();
    struct Case {
        const char *mode;
        bool control, expand, button;
    } cases[] = {{"1", true, true, false}, {"2", true, false, false}, {"3", true, false, true},
                 {"4", false, false, false}, {"5", true, false, true}, {"9", false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode);
        ASSERT_EQ(WriteCommonSetting("ExpandField", "ItemLocation1Field", c.mode), 1);
        HolItemExpand &view = MakeForm();
        EXPECT_EQ(view.Location1Mode(), c.mode[0]);
        EXPECT_EQ(view.Location2Mode(), '1');
        UiWindow *location = nullptr;
        for (int i = 0; i < view.Controls().Count(); ++i)
            if (view.Controls().Entry(i).id == HolItemExpand::kLocation1)
                location = view.GetControl(HolItemExpand::kLocation1, BDLG_NONE);
        EXPECT_EQ(location != nullptr, c.control);
        EXPECT_EQ(dynamic_cast<AExpandEdit *>(location) != nullptr, c.expand);
        EXPECT_NE(view.GetControl(HolItemExpand::kLocation2, BDLG_NONE), nullptr);
        UiWindow *button = view.Item(HolItemExpand::kLocation1Button);
        EXPECT_EQ(button != nullptr && button->Visible(), c.button);
        if (!c.control) EXPECT_FALSE(view.Item(HolItemExpand::kLocation1)->Visible());
        standIn->Add(ItemReply(Item{}));
        ASSERT_EQ(view.ShowItem(4), 1);
        if (c.control) {
            EXPECT_EQ(location->Text(), "SHELF-9");
            location->SetText("SHELF-10");
        }
        // Saved: the location goes as the control has it, or as the record had it.
        Item saved;
        standIn->Add(ItemReply(saved, 0, 0, "", "00"));
        standIn->Add(ItemsReply(1, 1, {4}));
        Press(form.get(), HolItemExpand::kUpdate);
        const std::string replace = standIn->Requests("C0216").back();
        EXPECT_EQ(Field(replace, 10, 10), "REPLACE");
        EXPECT_EQ(Field(replace, 2511, 80), c.control ? "SHELF-10" : "SHELF-9");
        EXPECT_EQ(Field(replace, 2592, 80), "ANNEX-2");
        // No list linked: the stand-in's page stays unasked; take it back.
        standIn.reset();
        standIn = std::make_unique<StandInReplies>(fixture);
        form->Destroy();
        form.reset();
    }
}

TEST_F(HolItemsServer, DuplicateKeepsTheSecondLocationByDupCallNo2) {
    ASSERT_EQ(WriteCommonSetting("ItemForm", "DupCallNo", "N"), 1);
    ASSERT_EQ(WriteCommonSetting("ItemForm", "DupCallNo2", "Y"), 1);
    Holding();
    HolItemExpand &view = MakeForm();
    standIn->Add(ItemReply(Item{}));
    ASSERT_EQ(view.DuplicateItem(4), 1);
    const C0216Message &m = RequestC0216::Instance()->Record().Msg();
    EXPECT_EQ(m.item_sequence, 0);
    EXPECT_STREQ(m.barcode, "");
    EXPECT_STREQ(m.opac_note, "");
    EXPECT_STREQ(m.location, "");
    EXPECT_STREQ(m.location_type, "");
    EXPECT_STREQ(m.second_location, "ANNEX-2");
    EXPECT_STREQ(m.second_location_type, "2");
    EXPECT_STREQ(m.collection, "GEN");
    EXPECT_EQ(m.open_date, kToday);
    EXPECT_EQ(Text(HolItemExpand::kLocation1), "");
    EXPECT_EQ(Text(HolItemExpand::kLocation2), "ANNEX-2");
    EXPECT_EQ(view.FormMode(), HolItemExpand::kEditing);
    EXPECT_EQ(view.ScreenTabs()->CurrentTab(), 0) << "the fields screen";
}

TEST_F(HolItemsServer, ARefusalNamingPosition16FocusesTheSubLibraryAndServerMessagesAreShown) {
    Holding();
    HolItemsList &view = MakeList();
    item.SetHoldingSequence(4);
    standIn->Add(ItemsReply(1, 1, {}));
    view.Refresh();
    Fetch(0, {4});
    ASSERT_EQ(form->FormMode(), HolItemExpand::kShowing);
    // The browser shows Server's display of the holdings record.
    const auto &codes = standIn->Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), "C0169");
    EXPECT_EQ(RequestC0169::Instance()->Record().Msg().header.error_code, 0);
    EXPECT_FALSE(RequestC0169::Instance()->info.empty()) << "Server's display of record 7";

    // New: Server's field check at position 16.
    standIn->Add(ItemReply(Item{0}));
    Press(list.get(), HolItemsList::kNew);
    EXPECT_EQ(view.EnabledState(), 0) << "the list waits while the form edits";
    standIn->Add(ItemReply(Item{0}, 20, 16, "Sub-library closed"));
    Press(form.get(), HolItemExpand::kUpdate);
    EXPECT_EQ(Field(standIn->Requests("C0216").back(), 10, 10), "NEW");
    EXPECT_EQ(driver->FocusedId(), HolItemExpand::kSubLibrary);
    ASSERT_NE(form->Bubble(), nullptr);
    EXPECT_NE(form->Bubble()->Text().find("Sub-library closed"), std::string::npos);
    auto *sub = dynamic_cast<VembaEdit *>(form->GetControl(HolItemExpand::kSubLibrary, BDLG_NONE));
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->Style() & UI_READONLY);
    EXPECT_EQ(form->FormMode(), HolItemExpand::kEditing);

    // Stored: the list positioned on the new item.
    standIn->Add(ItemReply(Item{6}));
    standIn->Add(ItemsReply(2, 2, {}));
    Press(form.get(), HolItemExpand::kUpdate);
    EXPECT_EQ(Field(standIn->Requests("C0215").back(), 2264, 6), "000006");
    Fetch(0, {4, 6});
    EXPECT_EQ(view.EnabledState(), 1);
    EXPECT_EQ(form->ShownItem(), 6);

    // REPLACE: the two server messages of the reply shown.
    driver->ExpectBox("Call number reused", IDOK);
    driver->ExpectBox("Saved with a warning", IDOK);
    standIn->Add(ItemReply(Item{6}, 0, 0, "", "020018Call number reused0020Saved with a warning"));
    standIn->Add(ItemsReply(2, 2, {}));
    Press(form.get(), HolItemExpand::kUpdate);
    Fetch(0, {4, 6});
    EXPECT_EQ(Field(standIn->Requests("C0216")[standIn->Requests("C0216").size() - 2], 10, 10), "REPLACE");

    // Refresh sends CORRECT and leaves the mode and the list.
    standIn->Add(ItemReply(Item{6}));
    Press(form.get(), HolItemExpand::kRefresh);
    EXPECT_EQ(Field(standIn->Requests("C0216").back(), 10, 10), "CORRECT");
    EXPECT_EQ(form->FormMode(), HolItemExpand::kShowing);
}

TEST_F(HolItemsServer, SortTypeChangeScreensCancelAndTheSpecialLocation) {
    ASSERT_EQ(WriteCommonSetting("ExpandField", "ItemLocation1Field", "3"), 1);
    ASSERT_EQ(WriteCommonSetting("ExpandField", "ItemLocation2Field", "5"), 1);
    Holding();
    HolItemsList &view = MakeList();
    item.SetHoldingSequence(4);
    standIn->Add(ItemsReply(1, 1, {}));
    view.Refresh();
    Fetch(0, {4});
    ASSERT_EQ(form->ShownItem(), 4);

    // The second sort type chosen: the list asked again with its code.
    auto *combo = list->GetComboBox(HolItemsList::kSortType);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->Entries().size(), 2u);
    combo->SetSelection(1);
    standIn->Add(ItemsReply(1, 1, {}));
    app->Send(list.get(), UI_COMMAND, MakeCommandParam(HolItemsList::kSortType, UI_CBN_SELCHANGE), 0);
    EXPECT_EQ(view.SortType(), "BARCODE");
    EXPECT_EQ(Field(standIn->Requests("C0215").back(), 2270, 20), "BARCODE");
    Fetch(0, {4});

    // The display screen hides the command buttons.
    app->Send(form.get(), kMsgShowScreen, 1, 0);
    EXPECT_FALSE(form->Item(HolItemExpand::kUpdate)->Visible());
    app->Send(form.get(), kMsgShowScreen, 0, 0);
    EXPECT_TRUE(form->Item(HolItemExpand::kUpdate)->Visible());

    // The special location dialog fills the location.
    driver->OnNextModal([](UiTestDriver &d) {
        d.Control(SpecialLocationDlg::kFirst)->SetText("R2");
        d.Control(SpecialLocationDlg::kSecond)->SetText("S5");
        d.Press(IDOK);
    });
    Press(form.get(), HolItemExpand::kLocation1Button);
    EXPECT_EQ(Text(HolItemExpand::kLocation1), SpecialLocationDlg::BuildValue("R2", "S5"));
    // The location form dialog the second location in mode 5, started from its text.
    driver->OnNextModal([](UiTestDriver &d) {
        EXPECT_EQ(d.Text(Form852Dlg::kCallNumber), "");
        d.TypeInto(Form852Dlg::kCallNumber, "QA 76");
        d.Press(Form852Dlg::kOk);
    });
    Press(form.get(), HolItemExpand::kLocation2Button);
    LocationParts parts;
    parts.callNumber = "QA 76";
    EXPECT_EQ(Text(HolItemExpand::kLocation2), Form852Dlg::BuildField(parts, "2"));

    // New, then Cancel: the list enabled again and its item shown anew.
    standIn->Add(ItemReply(Item{0}));
    Press(list.get(), HolItemsList::kNew);
    ASSERT_EQ(form->FormMode(), HolItemExpand::kEditing);
    EXPECT_EQ(view.EnabledState(), 0);
    standIn->Add(ItemReply(Item{4}));
    Press(form.get(), HolItemExpand::kCancel);
    EXPECT_EQ(view.EnabledState(), 1);
    EXPECT_EQ(form->FormMode(), HolItemExpand::kShowing);
    EXPECT_EQ(Field(standIn->Requests("C0216").back(), 10, 10), "GET");

    // A defaults file that cannot be made is named.
    const std::string path = HolItemExpand::DefaultPath();
    fs::create_directories(path + ".part");
    driver->ExpectBox("default", IDYES);
    driver->ExpectBox("cannot be opened", IDOK);
    Press(form.get(), HolItemExpand::kSaveAsDefault);
    EXPECT_FALSE(fs::exists(path));
    fs::remove_all(path + ".part");
}

// ---- The owner dialogs ----

TEST_F(HolItemsServer, OwnerTextFromTheDefaultsAndSaveDefaults) {
    struct Case {
        const char *library, *sub, *note, *text;
    } cases[] = {{"ABC01", "MAIN", "shelf 3", "$$aMAIN$$nshelf 3"}, {"ABC01", "", "shelf 3", "$$aABC01$$nshelf 3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WriteProgramZadIviSetting(HolOwnTextDlg::kSection, "Library", c.library);
        WriteProgramZadIviSetting(HolOwnTextDlg::kSection, "SubLibrary", c.sub);
        WriteProgramZadIviSetting(HolOwnTextDlg::kSection, "Note", c.note);
        std::string text = "before";
        HolOwnTextDlg dialog(nullptr, kLibrary, &text);
        const int end = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            EXPECT_FALSE(d.Control(HolOwnTextDlg::kLibrary)->Visible());
            EXPECT_EQ(d.Text(HolOwnTextDlg::kSubLibrary), c.sub);
            d.Press(IDOK);
        });
        EXPECT_EQ(end, IDOK);
        EXPECT_EQ(text, c.text);
    }
    std::string text;
    HolOwnTextDlg dialog(nullptr, kLibrary, &text);
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.Control(HolOwnTextDlg::kSubLibrary)->SetText("ZB");
        d.Control(HolOwnTextDlg::kNote)->SetText("room 2");
        d.Press(HolOwnTextDlg::kSaveDefaults);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(text, "") << "Cancel gives no text";
    EXPECT_EQ(ZadIvi(HolOwnTextDlg::kSection, "SubLibrary"), "ZB");
    EXPECT_EQ(ZadIvi(HolOwnTextDlg::kSection, "Note"), "room 2");
    EXPECT_EQ(ZadIvi(HolOwnTextDlg::kSection, "Library"), "ABC01");
}

TEST_F(HolItemsServer, LocalOwnerListEnablesAddAndDeleteByTheFlags) {
    struct Case {
        const char *add, *remove;
    } cases[] = {{"Y", "N"}, {"N", "Y"}, {"Y", "Y"}, {"N", "N"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.add) + c.remove);
        standIn->Add(OwnersReply(c.add, c.remove, 3, 1));
        int32_t status = -1;
        LocalOwnerList dialog(nullptr, kLibrary, 123, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Field(standIn->Requests("C0218").back(), 2255, 9), "000000123");
        driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(d.Enabled(LocalOwnerList::kAdd), c.add[0] == 'Y');
            EXPECT_EQ(d.Enabled(LocalOwnerList::kDelete), c.remove[0] == 'Y');
            EXPECT_EQ(d.Selection(LocalOwnerList::kList), 1) << "the position as the index";
            d.Press(IDCANCEL);
        });
    }
    // Add: the owner dialog in mode ADD, then the list asked again.
    standIn->Add(OwnersReply("Y", "N", 1, 0));
    standIn->Add(OwnerChoice("", "", {"ZB"}));
    standIn->Add(OwnerChoice("", "", {"ZB"}));
    standIn->Add(OwnersReply("N", "Y", 2, 1));
    int32_t status = -1;
    LocalOwnerList dialog(nullptr, kLibrary, 123, &status);
    ASSERT_EQ(status, 0);
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.OnNextModal([](UiTestDriver &inner) { inner.Press(IDOK); });
        d.Press(LocalOwnerList::kAdd);
        d.ActIn(dialog);
        EXPECT_FALSE(d.Enabled(LocalOwnerList::kAdd));
        EXPECT_TRUE(d.Enabled(LocalOwnerList::kDelete));
        d.Press(IDCANCEL);
    });
    const auto choices = standIn->Requests("C0212");
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(Field(choices[0], 10, 10), "GET");
    EXPECT_EQ(Field(choices[0], 2264, 3), "ADD");
    EXPECT_EQ(Field(choices[1], 10, 10), "PUT");

    // Server has no C0218: its refusal is shown and the list is not run.
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(RunLocalOwnerList(nullptr, kLibrary, 123), 0);
}

TEST_F(HolItemsServer, LocalOwnersAppliedAndTheNamedFileFetched) {
    const std::string served = fixture.Runtime().dir() + "/run/print/owners.txt";
    const std::string folder = LocalOwnerDlg::OutputFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the user's own folder";

    // Nothing checked: ends as cancelled and sends nothing.
    standIn->Add(OwnerChoice("", "", {"ZB", "MAIN"}));
    {
        LocalOwnerDlg dialog(nullptr, kLibrary, 123, "ADD");
        const int end = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            auto *list = dynamic_cast<ACheckListCtrl *>(d.Control(LocalOwnerDlg::kList));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->LineCount(), 2);
            for (int i = 0; i < 2; ++i) {
                EXPECT_TRUE(list->IsTicked(i)) << "every candidate checked";
                list->SetTicked(i, false);
            }
            d.Press(IDOK);
        });
        EXPECT_EQ(end, IDCANCEL);
        EXPECT_EQ(standIn->Requests("C0212").size(), 1u);
    }

    struct Case {
        const char *mode, *local;
        std::string fetched; // empty: no file
        bool refused;
    } cases[] = {{"ADD", "", "low123.dat", false},
                 {"add", "own.dat", "own.dat", false},
                 {"DEL", "", "", false},
                 {"ADD", "../x", "", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.local);
        std::ofstream(served) << "ZB\nMAIN\n";
        for (const char *name : {"low123.dat", "own.dat"}) fs::remove(folder + "/" + name);
        standIn->ClearRequests();
        standIn->Add(OwnerChoice("", "", {"ZB", "MAIN"}));
        standIn->Add(OwnerChoice(c.local, served, {"ZB", "MAIN"}));
        if (c.refused) driver->ExpectBox("not a plain file name", IDOK);
        LocalOwnerDlg dialog(nullptr, kLibrary, 123, c.mode);
        const int end = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            auto *list = dynamic_cast<ACheckListCtrl *>(d.Control(LocalOwnerDlg::kList));
            list->SetTicked(1, false);
            d.Press(IDOK);
            if (c.refused) d.Press(IDCANCEL);
        });
        EXPECT_EQ(end, c.refused ? IDCANCEL : IDOK);
        const auto sent = standIn->Requests("C0212");
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(Field(sent[1], 10, 10), "PUT");
        EXPECT_EQ(Field(sent[1], 2471, 6), "ZB   Y");
        EXPECT_EQ(Field(sent[1], 2477, 6), "MAIN N");
        for (const char *name : {"low123.dat", "own.dat"}) {
            const std::string path = folder + "/" + name;
            EXPECT_EQ(fs::exists(path), c.fetched == name) << name;
            if (c.fetched != name) continue;
            EXPECT_NE(ReadAll(path).find("MAIN"), std::string::npos);
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        EXPECT_FALSE(fs::exists(fs::path(folder).parent_path() / "x")) << "nothing outside the folder";
    }
}

TEST_F(HolItemsServer, ServerRefusesTheItemAndOwnerCodesItHasNoHandlerFor) {
    Holding();
    HolItemExpand &view = MakeForm();
    // No recorded reply: each request goes to Server, which does not know the code.
    driver->ExpectBox("Unknown request code", IDOK);
    EXPECT_EQ(view.ShowItem(4), 0);
    EXPECT_EQ(view.EnabledState(), 0) << "the form cleared";
    driver->ExpectBox("Unknown request code", IDOK);
    EXPECT_EQ(view.NewItem(), 0);
    driver->ExpectBox("Unknown request code", IDOK);
    LocalOwnerDlg dialog(nullptr, kLibrary, 123, "ADD");
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL) << "ends as cancelled";
    for (const char *code : {"C0216", "C0212"})
        EXPECT_TRUE(standIn->Requests(code).empty()) << code;
}

} // namespace
