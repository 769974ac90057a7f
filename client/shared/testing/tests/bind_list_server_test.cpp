// Global item changes, the binding list and the completed volumes printout against the real
// Server on the demo runtime, through the headless back end. The runtime gets a subscription of
// the demo's bindery annual (title 27, grouped by volume) and four arrived issues of its volume
// 4 linked to it: issues due for binding; and a second item of title 3 whose year and volume
// are longer than nine and fifteen characters.
#include "client/shared/bind_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/form_dialog.h"
#include "client/printing/print_utility.h"
#include "client/shared/global_changes.h"
#include "client/shared/item_expand.h"
#include "client/shared/item_requests.h"
#include "client/shared/record_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/requests/file_transfer.h"
#include "client/shared/item_print_requests.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/menu.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

SharedServer server;
constexpr const char *kLib = "L-BIB";
// The bindery annual and its issues of volume 4 (sequences 6 to 9 after the demo's five).
constexpr int32_t kSerial = 27;
constexpr int32_t kFirstIssue = 6, kIssues = 4;

void addRecords(DemoRuntime &runtime) {
    const std::string d = runtime.dir() + "/records/";
    const int subscription =
        AppendSubscription(runtime, "104 20040101\n110 02\nBIB 000000027\nSEQ 1\nSUB ZB\n");
    std::ofstream issues(d + "title_items.txt", std::ios::app);
    for (int n = 1; n <= kIssues; ++n) {
        char item[256];
        std::snprintf(item, sizeof item,
                      "\nA02    $b 20040301\nA82 4\nA85 2004\nA95 01\nBIB 000000027\nCAL QBA 4/2004 no.%d\n"
                      "120 2704%04d\nSTA 01\nSUB ZB\nABO    $L %09d\n\n",
                      n, n, subscription);
        issues << item;
    }
    std::ofstream(d + "items.txt", std::ios::app)
        << "\nBIB 000000003\nSUB ZB\nA95 02\n120 30002\nA85 2004/2005 suppl.\nA82 Band 12, Teil 3 A\n";
}

std::vector<std::string> sent; // every request's code
C0108Message lastPrint;        // the last C0108 as sent
std::string changeCounts;      // given: the counts of Server's C0902 replies replaced by these

int intercept(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    sent.emplace_back(buffer, 5);
    if (sent.back() == "C0108") {
        RequestC0108Record request;
        std::memcpy(request.Wire(), buffer, static_cast<size_t>(std::min(length, request.Size())));
        request.Unpack();
        lastPrint = request.Msg();
    }
    int rc = server.Directory()->ServerCall(library, buffer, length, size, cache);
    if (sent.back() == "C0902" && !changeCounts.empty()) {
        RequestC0902Record reply;
        std::memcpy(reply.Wire(), buffer, static_cast<size_t>(std::min(length, reply.Size())));
        reply.Unpack();
        MessageHeader &h = reply.Msg().header;
        std::snprintf(h.error_text, sizeof h.error_text, "%s", changeCounts.c_str());
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), static_cast<size_t>(reply.Size()));
        length = reply.Size();
    }
    return rc;
}

std::string trimmed(const char *s, size_t width) {
    std::string t(s, ::strnlen(s, width));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// An item's status, "" when it cannot be read.
std::string Status(int32_t document, int32_t sequence) {
    RequestResult out;
    RequestC0902::Instance()->Get(out, kLib, document, sequence);
    if (out.error_code != 0) return "";
    return trimmed(RequestC0902::Instance()->Fields().a95, 2);
}

bool Exists(int32_t document, int32_t sequence) {
    RequestResult out;
    RequestC0138::Instance()->Get(out, kLib, document, sequence);
    return out.error_code == 0;
}

std::string KeyOf(AListBox *list, int index) {
    std::string key;
    list->GetLineKey(&key, index);
    return key;
}

std::vector<int> Selected(AListBox *list) {
    std::vector<int> lines;
    for (int i = 0; i < list->Count(); ++i)
        if (list->IsSelected(i)) lines.push_back(i);
    return lines;
}

class BindListServer : public testing::Test, protected HeadlessScreen {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_bindlist_", 2, true, addRecords));
        CopyShipped({"tab_col.dat", "message.dat", "window.dat"});
    }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    void SetUp() override {
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramNumber(2);
        OpenScreen(1100, 800, true);
        sent.clear();
        SetRequestServerCall(intercept);
    }
    void TearDown() override {
        SetRequestServerCall(nullptr);
        changeCounts.clear();
        CheckBoxes(true);
        SetCompletedVolPrintUtility(nullptr);
        CloseScreen();
    }
    bool ReadOnly(UiTestDriver &d, int id) {
        UiWindow *w = d.Control(id);
        return w != nullptr && (w->Style() & UI_READONLY) != 0;
    }
    // Lines of a list selected as by Ctrl+click, the dialog told.
    void Pick(UiTestDriver &d, int id, std::vector<int> lines) {
        auto *list = dynamic_cast<AListBox *>(d.Control(id));
        ASSERT_NE(list, nullptr);
        SetListBoxSelection(list, nullptr, -1, false);
        for (int i : lines) SetListBoxSelection(list, &i, 1, true);
        app->Send(list->Parent(), UI_COMMAND, MakeCommandParam(id, UI_LBN_SELCHANGE), list->Handle());
        app->RunUntilIdle();
    }
    AListBox *List(UiTestDriver &d, int id) { return dynamic_cast<AListBox *>(d.Control(id)); }
    std::vector<int32_t> BindKeys(UiTestDriver &d) {
        std::vector<int32_t> keys;
        AListBox *bind = List(d, BindListDlg::kBindList);
        for (int i = 0; bind != nullptr && i < bind->Count(); ++i)
            keys.push_back(BindListDlg::KeySortNumber(KeyOf(bind, i)));
        return keys;
    }

};

// ---- Global item changes ----

TEST_F(BindListServer, GlobalChangesOverEveryItemOfATitle) {
    ASSERT_EQ(Status(1, 1), "01");
    ASSERT_EQ(Status(1, 2), "01");
    int count = 0;
    const GlobalChangeField *fields = GlobalChangeFields(&count);
    sent.clear();
    // No item selected: nothing asked of Server, every field empty and editable. The answer
    // Cancel to the question leaves the dialog open and sends nothing.
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_TRUE(sent.empty());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(d.Text(fields[i].id), "") << fields[i].id;
            EXPECT_FALSE(ReadOnly(d, fields[i].id)) << fields[i].id;
        }
        d.TypeInto(6069, "05");
        d.ExpectBox("match the selection", IDCANCEL);
        d.Press(IDOK);
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(d.Text(6069), "05");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 1, 0, nullptr, 0), 2);
    EXPECT_EQ(Status(1, 1), "01");

    // Clear, then only the new status: both items of the title change, no partial message.
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6076, "01");
        d.Press(GlobalChangesDlg::kClear);
        EXPECT_EQ(d.Text(6076), "");
        d.TypeInto(6069, "05");
        d.ExpectBox("match the selection", IDOK);
        d.Press(IDOK);
    });
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 1, 0, nullptr, 0), 1);
    EXPECT_EQ(Status(1, 1), "05");
    EXPECT_EQ(Status(1, 2), "05");

    // Nothing to change: Server's counts differ (two matched, none changed), which is told, and
    // the dialog still closes with OK.
    driver->OnNextModal([&](UiTestDriver &d) {
        d.ExpectBox("match the selection", IDOK);
        d.ExpectBox("2 items matched the selection; 0 of them were changed", IDOK);
        d.Press(IDOK);
    });
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 1, 0, nullptr, 0), 1);
}

TEST_F(BindListServer, ASelectionPrefilledFromAnItemMatchesItsSublibraryLongYearAndVolume) {
    ASSERT_EQ(Status(3, 2), "02");
    ASSERT_EQ(Status(3, 1), "02");
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(6039), "2004/2005 suppl.");
        EXPECT_EQ(d.Text(6048), "Band 12, Teil 3 A");
        EXPECT_EQ(d.Text(6076), "02");
        EXPECT_EQ(d.Text(6031), "ZB");
        EXPECT_FALSE(ReadOnly(d, 6039));
        EXPECT_EQ(d.Text(6069), "") << "the Change part starts empty";
        // The whole prefilled selection is sent, its sublibrary too.
        d.TypeInto(6069, "07");
        d.ExpectBox("match the selection", IDOK);
        d.Press(IDOK); // one matched, one changed: no partial message
    });
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 3, 2, nullptr, 0), 1);
    EXPECT_EQ(Status(3, 2), "07");
    EXPECT_EQ(Status(3, 1), "02") << "another year and volume";
}

// Server's counts replaced in its reply: differing ones are told with both numbers, equal
// ones close the dialog without a message.
TEST_F(BindListServer, ServersCountsInAReplyDecideThePartialMessage) {
    struct Case {
        const char *counts, *message;
    } cases[] = {{"0000300002", "3 items matched the selection; 2 of them were changed"},
                 {"0000400004", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counts);
        changeCounts = c.counts;
        driver->OnNextModal([&](UiTestDriver &d) {
            d.TypeInto(6069, "06");
            d.ExpectBox("match the selection", IDOK);
            if (c.message != nullptr) d.ExpectBox(c.message, IDOK);
            d.Press(IDOK);
        });
        EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 1, 0, nullptr, 0), 1);
    }
}

TEST_F(BindListServer, FailedRequestsOfTheGlobalChangesAreShown) {
    // The item to prefill from is unknown: shown, the dialog not shown.
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 3, 99, nullptr, 0), 2);
    // The title is unknown: the change's refusal is shown and the dialog stays with the values.
    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(6069, "05");
        d.ExpectBox("match the selection", IDOK);
        d.ExpectBox("", IDOK);
        d.Press(IDOK);
        EXPECT_EQ(d.Text(6069), "05");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 999999, 0, nullptr, 0), 2);
    EXPECT_NE(LastRequestResult.error_code, 0);
}

TEST_F(BindListServer, ChangesAndBindingsBeyondTheirLimitsAreRefusedBeforeAnyRequest) {
    std::vector<int32_t> many(101);
    for (int i = 0; i < 101; ++i) many[size_t(i)] = i + 1;
    driver->ExpectBox("At most 100 items", IDOK);
    EXPECT_EQ(RunGlobalChangesDialog(frame.get(), kLib, 26, 0, many.data(), 101), 2);
    EXPECT_TRUE(sent.empty());

    // 401 lines in either list of the binding list: Add and Bind refuse them.
    int32_t failure = -1;
    BindListDlg dialog(frame.get(), kLib, 26, 1, &failure);
    ASSERT_EQ(failure, 0);
    int code = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        AListBox *items = List(d, BindListDlg::kItems), *bind = List(d, BindListDlg::kBindList);
        ASSERT_NE(bind, nullptr);
        std::string line;
        items->GetLine(&line, 0);
        const std::string head = line.substr(0, line.size() - 11);
        items->ClearLines();
        for (int i = 1; i <= 401; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "%06d %04d", i, i);
            items->AddLine(head + key);
            bind->AddLine(head + key);
        }
        std::vector<int> all(401);
        for (int i = 0; i < 401; ++i) all[size_t(i)] = i;
        Pick(d, BindListDlg::kItems, all);
        ASSERT_TRUE(d.Enabled(BindListDlg::kAdd));
        sent.clear();
        d.ExpectBox("At most 400 items", IDOK);
        d.Press(BindListDlg::kAdd);
        EXPECT_EQ(bind->Count(), 401) << "nothing added";
        Pick(d, BindListDlg::kBindList, {0});
        d.ExpectBox("At most 400 items", IDOK);
        d.Press(BindListDlg::kBind);
        EXPECT_TRUE(sent.empty());
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);
}

// ---- The binding list ----

TEST_F(BindListServer, TheBindListIsOrderedByTheSortNumberWithoutDuplicates) {
    int32_t failure = -1;
    BindListDlg dialog(frame.get(), kLib, 26, 7, &failure);
    ASSERT_EQ(failure, 0);
    EXPECT_EQ(sent, std::vector<std::string>{"C0901"});
    int code = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        AListBox *items = List(d, BindListDlg::kItems), *bind = List(d, BindListDlg::kBindList);
        ASSERT_NE(items, nullptr);
        ASSERT_NE(bind, nullptr);
        EXPECT_EQ(items->Count(), 55) << "the first page and placeholders for the rest";
        EXPECT_TRUE(items->IsEmptyLine(50));
        EXPECT_FALSE(items->CaptionLine().empty());
        EXPECT_EQ(bind->CaptionLine(), items->CaptionLine());
        EXPECT_EQ(Selected(items), std::vector<int>{6}) << "the item of the items list";
        EXPECT_TRUE(d.Enabled(BindListDlg::kAdd));
        for (int id : {BindListDlg::kRemove, BindListDlg::kBind, BindListDlg::kGlobalChanges})
            EXPECT_FALSE(d.Enabled(id)) << id;

        // 0005, then 0002, then 0009: in the order of their numbers, each new line selected.
        for (int line : {5, 2, 9}) {
            Pick(d, BindListDlg::kItems, {line - 1});
            d.Press(BindListDlg::kAdd);
            ASSERT_EQ(Selected(bind).size(), 1u);
            EXPECT_EQ(BindListDlg::KeySortNumber(KeyOf(bind, Selected(bind)[0])), line);
        }
        EXPECT_EQ(BindKeys(d), (std::vector<int32_t>{2, 5, 9}));
        EXPECT_EQ(BindListDlg::KeySequence(KeyOf(bind, 0)), 2);
        // The same item again, beside two new ones (one of them not fetched yet): one line
        // each, the two new ones selected.
        Pick(d, BindListDlg::kItems, {0, 4, 50});
        d.Press(BindListDlg::kAdd);
        EXPECT_EQ(BindKeys(d), (std::vector<int32_t>{1, 2, 5, 9, 51}));
        EXPECT_EQ(Selected(bind), (std::vector<int>{0, 4}));
        // A double click adds the line too.
        d.DoubleClickListLine(BindListDlg::kItems, 6);
        EXPECT_EQ(BindKeys(d), (std::vector<int32_t>{1, 2, 5, 7, 9, 51}));

        // Removing the first line selects the new first; removing the third the second.
        Pick(d, BindListDlg::kBindList, {0});
        d.Press(BindListDlg::kRemove);
        EXPECT_EQ(BindKeys(d), (std::vector<int32_t>{2, 5, 7, 9, 51}));
        EXPECT_EQ(Selected(bind), std::vector<int>{0});
        Pick(d, BindListDlg::kBindList, {2});
        d.Press(BindListDlg::kRemove);
        EXPECT_EQ(BindKeys(d), (std::vector<int32_t>{2, 5, 9, 51}));
        EXPECT_EQ(Selected(bind), std::vector<int>{1});
        // A double click removes the line.
        d.DoubleClickListLine(BindListDlg::kBindList, 3);
        EXPECT_EQ(BindKeys(d), (std::vector<int32_t>{2, 5, 9}));
        // Everything removed: the buttons of the bind list go off.
        Pick(d, BindListDlg::kBindList, {0, 1, 2});
        d.Press(BindListDlg::kRemove);
        EXPECT_EQ(bind->Count(), 0);
        for (int id : {BindListDlg::kRemove, BindListDlg::kBind, BindListDlg::kGlobalChanges})
            EXPECT_FALSE(d.Enabled(id)) << id;
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);
}

TEST_F(BindListServer, AnUnknownTitleIsShownAndTheDialogIsNotMade) {
    int32_t failure = 0;
    driver->ExpectBox("", IDOK);
    BindListDlg dialog(frame.get(), kLib, 999999, 1, &failure);
    EXPECT_NE(failure, 0);
    for (int i = 0; i < dialog.Controls().Count(); ++i)
        EXPECT_NE(dialog.Controls().Entry(i).id, BindListDlg::kItems);
}

// One run over the issues due for binding: the global change of three, a refused bind of
// one, a cancelled and a stored bind of two.
TEST_F(BindListServer, IssuesChangedAndBoundFromTheBindList) {
    auto actInPane = [this](UiTestDriver &d) {
        app->AdvanceClock(ABaseFormDlg::kStartDelayMs);
        UiWindow *w = app->Focus();
        while (w != nullptr && dynamic_cast<ItemExpand *>(w) == nullptr) w = w->Parent();
        ASSERT_NE(w, nullptr);
        d.ActIn(*w);
    };
    for (int32_t s = kFirstIssue; s < kFirstIssue + kIssues; ++s) ASSERT_EQ(Status(kSerial, s), "01") << s;
    int32_t failure = -1;
    BindListDlg dialog(frame.get(), kLib, kSerial, kFirstIssue, &failure);
    ASSERT_EQ(failure, 0);
    int code = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        AListBox *items = List(d, BindListDlg::kItems), *bind = List(d, BindListDlg::kBindList);
        ASSERT_NE(items, nullptr);
        ASSERT_EQ(items->Count(), kIssues) << "the issues of the item's volume";
        std::vector<int> all;
        for (int i = 0; i < kIssues; ++i) all.push_back(i);
        Pick(d, BindListDlg::kItems, all);
        d.Press(BindListDlg::kAdd);
        ASSERT_EQ(bind->Count(), kIssues);

        // Lines 1, 2 and 4 changed: the Select part blank and read-only, exactly those three
        // changed; then the bind list empty and the issues listed again.
        Pick(d, BindListDlg::kBindList, {0, 1, 3});
        d.OnNextModal([&](UiTestDriver &g) {
            EXPECT_EQ(g.Text(6076), "");
            EXPECT_TRUE(ReadOnly(g, 6076));
            EXPECT_TRUE(ReadOnly(g, 6053));
            EXPECT_FALSE(ReadOnly(g, 6069));
            g.TypeInto(6069, "04");
            g.ExpectBox("match the selection", IDOK);
            g.Press(IDOK);
        });
        d.Press(BindListDlg::kGlobalChanges);
        d.ActIn(dialog);
        EXPECT_EQ(Status(kSerial, kFirstIssue), "04");
        EXPECT_EQ(Status(kSerial, kFirstIssue + 1), "04");
        EXPECT_EQ(Status(kSerial, kFirstIssue + 2), "01");
        EXPECT_EQ(Status(kSerial, kFirstIssue + 3), "04");
        EXPECT_EQ(bind->Count(), 0);
        EXPECT_EQ(items->Count(), kIssues);

        // One issue: Server's 105, the dialog stays.
        Pick(d, BindListDlg::kItems, {0});
        d.Press(BindListDlg::kAdd);
        d.ExpectBox("", IDOK);
        d.Press(BindListDlg::kBind);
        EXPECT_EQ(std::abs(LastRequestResult.error_control_id), 105);

        // Two: checked by Server, then the bound item in the pane's dialog; Cancel keeps the
        // binding list, Update stores the bound item and closes it.
        Pick(d, BindListDlg::kItems, {1});
        d.Press(BindListDlg::kAdd);
        ASSERT_EQ(bind->Count(), 2);
        d.OnNextModal([&](UiTestDriver &p) {
            actInPane(p);
            p.Press(ItemExpand::kCancel);
        });
        d.Press(BindListDlg::kBind);
        d.ActIn(dialog);
        EXPECT_TRUE(Exists(kSerial, kFirstIssue));
        d.OnNextModal([&](UiTestDriver &p) {
            actInPane(p);
            p.TypeInto(ItemExpand::kBarcode, "-B");
            p.Press(ItemExpand::kUpdate);
        });
        sent.clear();
        d.Press(BindListDlg::kBind);
        EXPECT_EQ(sent.front(), "C0905");
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_FALSE(Exists(kSerial, kFirstIssue));
    EXPECT_FALSE(Exists(kSerial, kFirstIssue + 1));
    EXPECT_TRUE(Exists(kSerial, kFirstIssue + 2));
}

// ---- The completed volumes printout ----

TEST_F(BindListServer, CompletedVolumesPrintTheTitlesIssuesDueForBinding) {
    std::vector<std::string> printouts;
    PrintHooks hooks = RecordingPrintHooks(printouts);
    // Server names the file from its working folder (see the order index's print test).
    hooks.fetch = [](const std::string &address, const std::string &local, const std::string &file, bool remove) {
        std::filesystem::path path(file);
        std::string named = path.is_absolute() ? path.lexically_normal().string()
                                               : (std::filesystem::path(server.Fixture().Runtime().dir() + "/run") / path)
                                                     .lexically_normal().string();
        RequestResult out;
        return TransferFile(out, address, local, named, false, remove, 1).error_code;
    };
    PrintUtility print(hooks);
    print.SetLibraryDirectory(server.Directory());
    SetCompletedVolPrintUtility(&print);

    struct Case {
        const char *sub, *copy;
        bool issues;
    } cases[] = {{"", "", true}, {"ZW", "", false}, {"ZB", "1", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sub) + "/" + c.copy);
        printouts.clear();
        CompletedVolDlg dialog(frame.get(), kLib, kSerial);
        int code = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
            if (*c.sub) d.TypeInto(CompletedVolDlg::kFilterSubLib, c.sub);
            if (*c.copy) d.TypeInto(CompletedVolDlg::kFilterCopy, c.copy);
            sent.clear();
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), "C0108");
        EXPECT_EQ(trimmed(lastPrint.filter_sub_library, 5), c.sub);
        EXPECT_EQ(trimmed(lastPrint.filter_a83, 5), *c.copy ? "00001" : "00000");
        std::string all;
        for (const std::string &t : printouts) all += t;
        EXPECT_NE(all.find("Title 000000027"), std::string::npos) << all;
        EXPECT_EQ(all.find("volume 4 year 2004") != std::string::npos, c.issues) << all;
    }
}

} // namespace
