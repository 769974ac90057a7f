// The multiple-orders dialogs in Purveyor's headless frame beside the real Server on the demo
// runtime. Server has no handler of C0530, C0531 and C0532: against it the search shows its
// answer 99; the hits, the choice and the steps run on recorded replies answered on the
// request path in place of Server's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/orders/multi_order.h"
#include "apps/purveyor/orders/order_views.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/requests/acquisitions/multi_order_requests.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"

namespace {

ClientServerFixture server;

// The recorded peer: what was sent and how the steps answer.
struct Peer {
    bool recorded = false;
    int hits = 45;
    std::vector<std::string> sent;        // "C0531 SELECTED 20", "C0532 CHECK", ...
    std::string failAt;                   // the C0532 action that answers 10
    int fieldError = 0;                   // with failAt: answer 20 at this field position
} peer;

std::string Entry(const std::string &text, const std::string &key) {
    char segment[16];
    std::snprintf(segment, sizeof segment, "%04zu100L01C01", text.size() + 13);
    std::string line = "001L" + std::string(segment) + text + key;
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", line.size() + 4);
    return length + line;
}

template <class Record>
void Answer(char *buffer, int32_t &length, const std::function<void(Record &)> &change) {
    Record reply;
    std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
    reply.Unpack();
    reply.Header().error_code = 0;
    change(reply);
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
    length = reply.Size();
}

std::string Action(const char *buffer) {
    std::string a(buffer + 10, 10);
    return a.erase(a.find_last_not_of(' ') + 1);
}

int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5);
    if (!peer.recorded || (code != "C0530" && code != "C0531" && code != "C0532"))
        return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (code == "C0530") {
        Answer<RequestC0530Record>(buffer, length, [](RequestC0530Record &r) {
            C0530Message &m = r.Msg();
            const int first = m.start > 0 ? m.start : 1;
            std::string list = Entry("Title", "");
            int lines = 0;
            for (int i = first; i <= peer.hits && lines < 40; ++i, ++lines) {
                char key[16];
                std::snprintf(key, sizeof key, "%09d", i);
                list += Entry("Title " + std::to_string(i), key);
            }
            std::snprintf(m.set_number, sizeof m.set_number, "%s", "HITS-7");
            m.start = first;
            m.no_lines = lines;
            m.total_no_lines = peer.hits;
            m.line_number = 1;
            MEM_DataClear(&m.dsp);
            MEM_DataMove(&m.dsp, uint32_t(list.size()), list.data());
        });
        return 0;
    }
    if (code == "C0531") {
        Answer<RequestC0531Record>(buffer, length, [buffer](RequestC0531Record &r) {
            C0531Message &m = r.Msg();
            std::string line = "C0531 " + Action(buffer);
            if (line == "C0531 SELECTED") {
                line += " " + std::to_string(m.no_selected) + " from " + std::to_string(m.selected_positions.ids[0]);
            }
            line += std::string(" of ") + m.set_number;
            peer.sent.push_back(line);
            std::snprintf(m.selection_key, sizeof m.selection_key, "%s", "MULTI-1");
        });
        return 0;
    }
    const std::string action = Action(buffer);
    Answer<RequestC0532Record>(buffer, length, [&action](RequestC0532Record &r) {
        C0532Message &m = r.Msg();
        peer.sent.push_back("C0532 " + action + " " + m.selection_key + (action == "ADD-ITEMS" ? " " + std::to_string(m.no_item_rows) : ""));
        m.file_name[0] = '\0';
        if (action == peer.failAt) {
            m.header.error_code = peer.fieldError ? 20 : 10;
            m.header.error_control_id = peer.fieldError;
            std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", "refused by the peer");
            return;
        }
        if (action == "PRICE") {
            m.total_price = 123.45;
            m.no_units = 3;
        }
        if (action == "GET-VENDOR") std::snprintf(m.vendor_name, sizeof m.vendor_name, "%s", "Peer Books");
    });
    return 0;
}

class MultiOrders : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("multiorders");
        ASSERT_TRUE(server.Make("kv_purveyor_multi_"));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorOrderViews();
    }
    static void TearDownTestSuite() {
        RegisterPurveyorView("OrderList", nullptr);
        RegisterPurveyorView("OrderForm", nullptr);
        RegisterPurveyorMultiOrder(nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void SetUp() override {
        PurveyorFrameTest::SetUp();
        ASSERT_TRUE(StartFrame());
        SetRequestServerCall(Requests);
        peer = Peer{};
    }
    void TearDown() override {
        SetRequestServerCall(nullptr);
        peer = Peer{};
        PurveyorFrameTest::TearDown();
    }
    static void Search(UiTestDriver &d) {
        d.TypeInto(MultiOrderDlg::kSearch, "history");
        d.Press(MultiOrderDlg::kSearchNow);
    }
    // The multi-order form with a vendor typed and CreateItems as given, OK pressed.
    static void FillAndOk(UiTestDriver &d, bool items) {
        d.TypeInto(MultiOrderForm::kVendorCode, "V-ALPHA");
        d.TypeInto(MultiOrderForm::kUnits, "3");
        if (items) d.Press(MultiOrderForm::kCreateItems);
        d.Press(IDOK);
    }
    // Rows of the given codes in an expand combo, one selected.
    static void Offer(UiTestDriver &d, int id, const std::vector<std::string> &codes, const std::string &pick) {
        auto *combo = dynamic_cast<AExpand_Combo *>(d.Control(id));
        ASSERT_NE(combo, nullptr);
        for (const std::string &c : codes) combo->Request().AddTextRow(c, c + " text", c);
        combo->Fill();
        combo->SelectCode(pick);
    }
    // One distribution line typed and Add pressed.
    static void AddLine(UiTestDriver &d, const std::string &sub, const std::string &collection, const std::string &units) {
        Offer(d, MultiItemsForm::kSubLibrary, {"ZB", "ZW"}, sub);
        Offer(d, MultiItemsForm::kCollection, {collection}, collection);
        d.TypeInto(MultiItemsForm::kUnits, units);
        d.Press(MultiItemsForm::kAdd);
    }
};

// Against Server the search shows its answer 99; the dialog stays open and usable, Order and
// OrderAll off. The frame's command opens the dialog.
TEST_F(MultiOrders, AgainstServerTheSearchShowsItsAnswer) {
    driver->OnNextModal([](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(MultiOrderDlg::kSearchNow));
        d.ExpectBox("", IDOK);
        Search(d);
        EXPECT_FALSE(d.Enabled(MultiOrderDlg::kOrder));
        EXPECT_FALSE(d.Enabled(MultiOrderDlg::kOrderAll));
        EXPECT_TRUE(d.Enabled(MultiOrderDlg::kSearchNow));
        d.Press(IDCANCEL);
    });
    Send(PurveyorMainFrame::kCmdMultiOrder);
    EXPECT_TRUE(driver->Unmet().empty());
}

// 45 chosen hits go as three SELECTED blocks of 20, 20 and 5 positions of the hits' set; Order
// All sends ALL once; the title counts the hits.
TEST_F(MultiOrders, TheChosenHitsGoInBlocksAndAllOnce) {
    peer.recorded = true;
    int32_t document = 0, sequence = 0;
    int failed = -1;
    MultiOrderDlg dialog(frame.get(), &document, &sequence, &failed);
    EXPECT_EQ(failed, 0);
    int result = driver->RunModal(dialog, frame.get(), [&dialog](UiTestDriver &d) {
        d.ExpectBox("No order is selected", IDOK);
        Search(d);
        EXPECT_NE(dialog.Text().find("45"), std::string::npos) << dialog.Text();
        AListBox *list = dialog.GetAListBox(MultiOrderDlg::kList);
        ASSERT_EQ(list->Count(), 45);
        d.Press(MultiOrderDlg::kOrder);
        EXPECT_TRUE(peer.sent.empty());
        for (int i = 0; i < 45; ++i) list->SetSelected(i, true);
        d.OnNextModal([](UiTestDriver &form) { form.Press(IDCANCEL); });
        d.Press(MultiOrderDlg::kOrder);
        d.ActIn(dialog);  // back from the form
        EXPECT_EQ(peer.sent, (std::vector<std::string>{"C0531 SELECTED 20 from 1 of HITS-7",
                                                       "C0531 SELECTED 20 from 21 of HITS-7",
                                                       "C0531 SELECTED 5 from 41 of HITS-7"}));
        peer.sent.clear();
        d.OnNextModal([](UiTestDriver &form) { form.Press(IDCANCEL); });
        d.Press(MultiOrderDlg::kOrderAll);
        d.ActIn(dialog);
        EXPECT_EQ(peer.sent, std::vector<std::string>{"C0531 ALL of HITS-7"});
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(document, 0);
    EXPECT_EQ(sequence, 0);
}

// The steps in order, each with the selection key; a failure at any step leaves the dialog
// open after what was sent; declining the encumbrance stops after PRICE.
TEST_F(MultiOrders, TheStepsStopAtTheFirstFailure) {
    peer.recorded = true;
    RequestResult out;
    RequestC0531::Instance()->All(out, "L-BIB", "HITS-7");
    const std::vector<std::string> all = {"CHECK", "PRICE", "BUDGET", "ORDER", "UP-INDEX", "ADD-ITEMS", "PRINT-INFO"};
    for (size_t k = 0; k <= all.size(); ++k) {
        const std::string failing = k < all.size() ? all[k] : "";
        SCOPED_TRACE(failing.empty() ? "none fails" : failing);
        peer.sent.clear();
        peer.failAt = failing;
        MultiOrderForm form(frame.get());
        int result = driver->RunModal(form, frame.get(), [&](UiTestDriver &d) {
            if (k >= 2) d.ExpectBox("Encumber the total price of 123.45", IDYES);
            if (k < all.size()) d.ExpectBox("refused by the peer", IDOK);
            if (k >= 5)
                d.OnNextModal([ui = app.get()](UiTestDriver &items) {
                    if (UiWindow *w = ui->FindTopLevel("Items of the multiple order")) items.ActIn(*w);
                    EXPECT_EQ(items.Text(MultiItemsForm::kTotal), "3") << "the units of PRICE's reply";
                    AddLine(items, "ZB", "GEN", "3");
                    items.Press(IDOK);
                });
            FillAndOk(d, true);
            d.ActIn(form);  // back from the distribution
            if (k < all.size()) d.Press(IDCANCEL);
        });
        std::vector<std::string> wanted;
        for (size_t i = 0; i <= k && i < all.size(); ++i)
            wanted.push_back("C0532 " + all[i] + " MULTI-1" + (all[i] == "ADD-ITEMS" ? " 1" : ""));
        EXPECT_EQ(peer.sent, wanted);
        EXPECT_EQ(result, k < all.size() ? IDCANCEL : IDOK);
    }

    peer.sent.clear();
    peer.failAt.clear();
    MultiOrderForm declined(frame.get());
    driver->RunModal(declined, frame.get(), [](UiTestDriver &d) {
        d.ExpectBox("Encumber", IDNO);
        FillAndOk(d, false);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(peer.sent, (std::vector<std::string>{"C0532 CHECK MULTI-1", "C0532 PRICE MULTI-1"}));
}

// Without CreateItems the distribution never opens; with it, closing the distribution skips
// only ADD-ITEMS. A field error goes to the message line and keeps the dialog open.
TEST_F(MultiOrders, CreateItemsOffOrTheDistributionClosedSkipOnlyAddItems) {
    peer.recorded = true;
    const std::vector<std::string> withoutItems = {"C0532 CHECK ", "C0532 PRICE ", "C0532 BUDGET ", "C0532 ORDER ",
                                                   "C0532 UP-INDEX ", "C0532 PRINT-INFO "};
    for (bool items : {false, true}) {
        SCOPED_TRACE(items ? "distribution closed" : "no items");
        peer.sent.clear();
        MultiOrderForm form(frame.get());
        int result = driver->RunModal(form, frame.get(), [items](UiTestDriver &d) {
            d.ExpectBox("Encumber", IDYES);
            if (items) d.OnNextModal([](UiTestDriver &dist) { dist.Press(IDCANCEL); });
            FillAndOk(d, items);
        });
        EXPECT_EQ(result, IDOK);
        std::vector<std::string> sent = peer.sent;
        for (std::string &s : sent) s = s.substr(0, s.find(' ', 6) + 1);
        EXPECT_EQ(sent, withoutItems);
    }
    peer.failAt = "BUDGET";
    peer.fieldError = 6;
    MultiOrderForm form(frame.get());
    driver->RunModal(form, frame.get(), [&form](UiTestDriver &d) {
        d.ExpectBox("Encumber", IDYES);
        FillAndOk(d, false);
        EXPECT_NE(d.Text(MultiOrderForm::kMessage).find("refused by the peer"), std::string::npos);
        EXPECT_EQ(d.FocusedId(), MultiOrderForm::kBudget);
        d.Press(IDCANCEL);
        (void)form;
    });
}

// The distribution table: 0 units refused with the input kept; a replaced line whose new
// units exceed the total keeps the old line; 100 lines refuse a 101st; OK only once the
// distributed units equal the total, and the lines come back in list order.
TEST_F(MultiOrders, TheDistributionChecksItsLines) {
    MultiItemRow rows[MultiItemsForm::kMaxLines] = {};
    int32_t count = -1;
    driver->OnNextModal([](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_EQ(d.Text(MultiItemsForm::kTotal), "5");
        EXPECT_EQ(d.Text(MultiItemsForm::kDistributed), "0");
        d.ExpectBox("above 0", IDOK);
        AddLine(d, "ZB", "GEN", "0");
        EXPECT_EQ(d.Text(MultiItemsForm::kUnits), "0");
        AddLine(d, "ZB", "GEN", "2");
        EXPECT_EQ(d.Text(MultiItemsForm::kDistributed), "2");
        EXPECT_EQ(d.Text(MultiItemsForm::kUnits), "");
        // Replaced by 6 of a total of 5: refused, the old line stays.
        d.ExpectBox("have a line already", IDYES);
        d.ExpectBox("exceed the total", IDOK);
        AddLine(d, "ZB", "GEN", "6");
        EXPECT_EQ(d.ListLines(MultiItemsForm::kList).size(), 1u);
        EXPECT_EQ(d.Text(MultiItemsForm::kDistributed), "2");
        // Replaced by 4: the old line goes with the new one in.
        d.ExpectBox("have a line already", IDYES);
        AddLine(d, "ZB", "GEN", "4");
        EXPECT_EQ(d.ListLines(MultiItemsForm::kList).size(), 1u);
        EXPECT_EQ(d.Text(MultiItemsForm::kDistributed), "4");
        EXPECT_FALSE(d.Enabled(IDOK));
        AddLine(d, "ZW", "REF", "1");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_EQ(RunMultiItemsForm(frame.get(), "L-BIB", 5, rows, &count), IDOK);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(rows[0].subLibrary, "ZB");
    EXPECT_STREQ(rows[0].collection, "GEN");
    EXPECT_EQ(rows[0].units, 4);
    EXPECT_STREQ(rows[1].subLibrary, "ZW");
    EXPECT_EQ(rows[1].units, 1);

    driver->OnNextModal([](UiTestDriver &d) {
        for (int i = 0; i < MultiItemsForm::kMaxLines; ++i)
            AddLine(d, "ZB", "C" + std::to_string(i), "1");
        ASSERT_EQ(d.ListLines(MultiItemsForm::kList).size(), size_t(MultiItemsForm::kMaxLines));
        d.ExpectBox("At most 100", IDOK);
        AddLine(d, "ZW", "REF", "1");
        EXPECT_EQ(d.ListLines(MultiItemsForm::kList).size(), size_t(MultiItemsForm::kMaxLines));
        d.ExpectBox("Select the line", IDOK);
        d.Press(MultiItemsForm::kDelete);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(RunMultiItemsForm(frame.get(), "L-BIB", 200, rows, &count), IDCANCEL);
    EXPECT_EQ(count, 0);
}

}  // namespace
