// The currencies and the vendor arrival dialog headless in Purveyor's frame against the real
// Server on the demo runtime. Server never answers a field error to C0119: that one reply is
// put in place of Server's on the request path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/currency_views.h"
#include "apps/purveyor/admin/vendor_arrival.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/request_base.h"
#include "client/shared/acquisition_requests.h"
#include "client/transport/library_directory.h"

namespace {

ClientServerFixture server;

std::vector<std::string> sent;  // the codes sent, C0104 left out
bool ratioFieldError = false;   // C0119 answered with a field error on the ratio (position 2)

int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5);
    if (code != "C0104") sent.push_back(code);
    if (code == "C0119" && ratioFieldError) {
        RequestC0119Record reply;
        std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
        reply.Unpack();
        MessageHeader &h = reply.Msg().header;
        h.error_code = 20;
        h.error_control_id = 2;
        std::snprintf(h.error_text, sizeof h.error_text, "%s", "The ratio is out of range");
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
        length = reply.Size();
        return 0;
    }
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

// A YYYYMMDD number some days on.
long DaysOn(long date, int days) {
    std::tm t{};
    t.tm_year = int(date / 10000) - 1900;
    t.tm_mon = int(date / 100 % 100) - 1;
    t.tm_mday = int(date % 100) + days;
    t.tm_hour = 12;
    std::mktime(&t);
    return (t.tm_year + 1900) * 10000L + (t.tm_mon + 1) * 100L + t.tm_mday;
}

std::vector<std::string> Sent() {
    std::vector<std::string> codes = sent;
    sent.clear();
    return codes;
}

class PurveyorReferenceData : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("reference");
        ASSERT_TRUE(server.Make("kv_purveyor_reference_"));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorAdminViews();
        RegisterPurveyorReferenceViews();
    }
    static void TearDownTestSuite() {
        for (const char *name : {"NewMessages", "EDIErrorList", "Currency", "CurrencyExpand"})
            RegisterPurveyorView(name, nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        ratioFieldError = false;
        PurveyorFrameTest::TearDown();
    }
    bool Start() {
        if (!StartFrame()) return false;
        SetRequestServerCall(Requests);
        sent.clear();
        return true;
    }
    template <class View>
    View *Show(int command, const char *name) {
        frame->SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
        frame->AdminLayout().ShowCommand(command);
        auto *view = dynamic_cast<View *>(frame->AdminLayout().View(name));
        if (view) view->Refresh();
        return view;
    }
    CurrencyExpand *CurrencyForm() { return dynamic_cast<CurrencyExpand *>(frame->AdminLayout().View("CurrencyExpand")); }
    void Select(ABaseFormView &view, int list, int line) {
        view.GetAListBox(list)->SetSelection(line);
        app->Send(&view, UI_COMMAND, MakeCommandParam(list, UI_LBN_SELCHANGE), 0);
    }
    bool Enabled(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    void Type(ABaseFormView &view, int id, const std::string &text) {
        view.Item(id)->SetText(text);
        app->Send(&view, kMsgControlChanged, id, 0);
    }
    int LineOf(ABaseFormView &view, int list, const std::string &code) {
        AListBox &box = *view.GetAListBox(list);
        for (int i = 0; i < box.Count(); ++i) {
            std::string key;
            box.GetLineKey(&key, i);
            if (CurrencyLine::Parse(key.c_str()).code == code) return i;
        }
        return -1;
    }
};

// The list at today's date: a currency without a ratio has no DeleteRatio; a ratio added
// later than the list date lists at its date; a field error on the ratio goes to its edit; a
// new currency starts with one unit and is selected once stored; deleting the first currency
// selects the new first line; a refresh with the same library sends nothing.
TEST_F(PurveyorReferenceData, CurrenciesListAddAndDelete) {
    ASSERT_TRUE(Start());
    Currency *view = Show<Currency>(3, "Currency");
    ASSERT_NE(view, nullptr);
    CurrencyExpand *form = CurrencyForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(view->ExpandView(), form);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0118"});
    view->Refresh();
    EXPECT_TRUE(Sent().empty());
    const long today = ControlDates().TodayNumber();
    EXPECT_EQ(view->ListDate(), today);

    // GBP carries a ratio valid today.
    int gbp = LineOf(*view, Currency::kList, "GBP");
    ASSERT_GE(gbp, 0);
    Select(*view, Currency::kList, gbp);
    EXPECT_NE(view->Line().ratioDate, 0);
    EXPECT_TRUE(Enabled(*view, Currency::kDeleteRatio));
    EXPECT_EQ(form->Line().code, "GBP");

    // A new currency: one unit to start with, selected once stored; without a ratio it has
    // no DeleteRatio.
    Press(*view, Currency::kAddCurrency);
    ASSERT_TRUE(form->AddingCurrency());
    EXPECT_EQ(view->EnabledState(), 0);
    EXPECT_EQ(form->Item(CurrencyExpand::kUnitsC)->Text(), "1");
    EXPECT_TRUE(Enabled(*form, CurrencyExpand::kCodeC));
    Type(*form, CurrencyExpand::kCodeC, "AAA");
    Type(*form, CurrencyExpand::kNameC, "First of all");
    Press(*form, CurrencyExpand::kSaveCurrency);
    ASSERT_EQ(view->Line().code, "AAA");
    EXPECT_EQ(view->Line().units, 1);
    EXPECT_EQ(view->Line().ratioDate, 0);
    EXPECT_FALSE(Enabled(*view, Currency::kDeleteRatio));
    EXPECT_TRUE(Enabled(*view, Currency::kAddRatio));
    EXPECT_EQ(view->EnabledState(), 1);
    EXPECT_EQ(form->Line().code, "AAA");

    // A field error on the ratio focuses the ratio's edit; the form stays adding.
    Press(*view, Currency::kAddRatio);
    ASSERT_TRUE(form->AddingRatio());
    EXPECT_EQ(view->EnabledState(), 0);
    ratioFieldError = true;
    Press(*form, CurrencyExpand::kSaveRatio);
    ratioFieldError = false;
    EXPECT_EQ(app->Focus(), form->Item(CurrencyExpand::kRatio));
    EXPECT_TRUE(form->AddingRatio());

    // A ratio dated ten days on lists at its date and is shown.
    const long later = DaysOn(today, 10);
    dynamic_cast<ADateEdit *>(form->GetControl(CurrencyExpand::kDateR, BDLG_NONE))->SetDateValue(later);
    dynamic_cast<ANumberEdit *>(form->GetControl(CurrencyExpand::kRatio, BDLG_NONE))->SetValue(1.5);
    Sent();
    Press(*form, CurrencyExpand::kSaveRatio);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"C0119", "C0118"}));
    EXPECT_EQ(view->ListDate(), later);
    EXPECT_EQ(RequestC0118::Instance()->ratio_date, later);
    EXPECT_EQ(view->EnabledState(), 1);
    EXPECT_EQ(view->Line().code, "AAA");
    EXPECT_EQ(view->Line().ratioDate, later);
    EXPECT_DOUBLE_EQ(view->Line().ratio, 1.5);
    EXPECT_TRUE(Enabled(*view, Currency::kDeleteRatio));
    EXPECT_NE(view->Item(Currency::kTitle)->Text().find(ControlDates().FormatDateNumber(later)), std::string::npos);

}

// Deleting the first currency selects the new first line (the acquisitions user may not
// delete records of the currency file: the administrator deletes it).
TEST_F(PurveyorReferenceData, DeletingTheFirstCurrencySelectsTheNewFirstLine) {
    ASSERT_TRUE(StartFrame(nullptr, "ACQ", "DEMO-ACQ"));
    SetRequestServerCall(Requests);
    Currency *view = Show<Currency>(3, "Currency");
    ASSERT_NE(view, nullptr);
    if (LineOf(*view, Currency::kList, "AAA") < 0) {
        ASSERT_EQ(view->ExpandView()->AddCurrency(), 1);
        Type(*view->ExpandView(), CurrencyExpand::kCodeC, "AAA");
        Press(*view->ExpandView(), CurrencyExpand::kSaveCurrency);
    }
    Select(*view, Currency::kList, 0);
    ASSERT_EQ(view->Line().code, "AAA");
    // Its ratio deleted first: a currency with ratios is not deleted.
    if (view->Line().ratioDate == 0) {
        const int32_t later = 99991231;
        view->Relist(nullptr, &later);
    }
    if (view->Line().ratioDate != 0) {
        driver->ExpectBox("", IDYES);
        Press(*view, Currency::kDeleteRatio);
        EXPECT_EQ(view->Line().code, "AAA");
    }
    driver->ExpectBox("", IDYES);
    Press(*view, Currency::kDeleteCurrency);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(LineOf(*view, Currency::kList, "AAA"), -1);
    EXPECT_EQ(view->GetAListBox(Currency::kList)->Selection(), 0);
    std::string first;
    view->GetAListBox(Currency::kList)->GetLineKey(&first, 0);
    EXPECT_EQ(view->Line().code, CurrencyLine::Parse(first.c_str()).code);
    EXPECT_EQ(view->ExpandView()->Line().code, view->Line().code);
}

// The arrival dialog with five items expected: OK only for 1 to 5 ("3x" counts 3); No at the
// question ends it as cancelled; a vendor Server does not know is named by its code.
TEST_F(PurveyorReferenceData, VendorArrivalTakesOneToTheExpectedCount) {
    ASSERT_TRUE(Start());
    int count = 5, status = -1;
    VendorArrival known(frame.get(), "V-ALPHA", "", &count, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(known.VendorName(), "V-ALPHA");
    EXPECT_FALSE(known.VendorName().empty());
    struct {
        const char *typed;
        bool ok;
    } cases[] = {{"0", false}, {"6", false}, {"x", false}, {"1", true}, {"5", true}, {"3x", true}};
    int result = driver->RunModal(known, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(VendorArrival::kExpected), "5");
        EXPECT_FALSE(d.Enabled(IDOK));
        for (const auto &c : cases) {
            d.Control(VendorArrival::kArrived)->SetText("");
            d.TypeInto(VendorArrival::kArrived, c.typed);
            EXPECT_EQ(d.Enabled(IDOK), c.ok) << c.typed;
        }
        d.ExpectBox("", IDNO);
        d.Press(IDOK);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(count, 3);

    count = 5;
    VendorArrival unknown(frame.get(), "V-NOBODY", "", &count, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(unknown.VendorName(), "V-NOBODY");
    result = driver->RunModal(unknown, frame.get(), [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(VendorArrival::kName), "V-NOBODY");
        d.TypeInto(VendorArrival::kArrived, "2");
        d.ExpectBox("V-NOBODY", IDYES);
        d.Press(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(count, 2);
}

}  // namespace
