// The vendor list and form headless in Purveyor's frame against the real Server on the demo
// runtime, with 45 vendors of its own beside the demo's. The search-mode and order-unit code
// tables are answered on the request path (the demo has neither); the sub-library records,
// which Server does not keep, are recorded C0113, C0166, C0167 and C0114 replies there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/vendor_views.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/common_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/vendor_requests.h"
#include "client/transport/library_directory.h"
#include "client/ui/test_driver.h"
#include "server/foundation/mem.h"

namespace {

ClientServerFixture server;

// What went out: each code, C0104 left out, with the action word of C0113 and C0114 and the
// start key of C0113 ("C0113 CONT-CODE V-M44").
std::vector<std::string> sent;
int orderUnitRows = 0;        // ORDER-UNIT answered with U01 .. Unn (0: Server's answer)
bool subLibraries = false;    // the recorded replies of the sub-library records
bool captionOnly = false;     // C0113 answered with its caption row alone
bool moreHits = false;        // C0113 answered "more" (as Server does at 40 hits)
bool nameError = false;       // C0114 NEW-V answered with a field error on the name (29)

std::string part(const std::string &text) {
    char n[8];
    std::snprintf(n, sizeof n, "%04zu", text.size() + 4);
    return n + text;
}

// A one-column screen line with its key.
// An entry of a code table's list: its length does not count its own digits.
std::string codePart(const std::string &text) {
    char n[8];
    std::snprintf(n, sizeof n, "%04zu", text.size());
    return n + text;
}

std::string screenLine(const std::string &text, const std::string &key) {
    char head[40];
    std::snprintf(head, sizeof head, "001L%04zu100L00000", text.size() + 13);
    return head + text + key;
}

std::string trimmed(const char *text, size_t width) {
    std::string s(text, ::strnlen(text, width));
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string library() { return CurrentPurveyorSettings() ? CurrentPurveyorSettings()->library : ""; }

template <class Record>
void unpack(Record &r, const char *buffer, int32_t length) {
    std::memcpy(r.Wire(), buffer, size_t(std::min(length, r.Size())));
    r.Unpack();
}

template <class Record>
int answer(Record &r, char *buffer, int32_t &length) {
    r.Pack();
    std::memcpy(buffer, r.Wire(), size_t(r.Size()));
    length = r.Size();
    return 0;
}

int CodeTable(char *buffer, int32_t &length) {
    RequestC0104Record reply;
    unpack(reply, buffer, length);
    C0104Message &m = reply.Msg();
    const std::string table = trimmed(m.longname, sizeof m.longname);
    std::string data;
    int rows = 0;
    if (table == "PURVEYOR-VENDOR-SEARCH-MODE") {
        for (const char *code : {"1", "2", "3", "4"}) {
            data += codePart(code) + codePart(std::string("Mode ") + code) + codePart(code);
            ++rows;
        }
    } else if (table == "ORDER-UNIT") {
        for (int i = 1; i <= orderUnitRows; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "U%02d", i);
            data += codePart(code) + codePart(code) + codePart(code);
            ++rows;
        }
    } else {
        return -1;
    }
    m.no_lines = rows;
    std::strcpy(m.have_more, "N");
    MEM_DataMove(&m.boxdsp, uint32_t(data.size()), data.data());
    return answer(reply, buffer, length);
}

int Requests(const std::string &lib, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5);
    if (code == "C0104" && CodeTable(buffer, length) == 0) return 0;
    if (code == "C0113") {
        RequestC0113Record request;
        unpack(request, buffer, length);
        sent.push_back("C0113 " + trimmed(request.Msg().header.action, 9) + " " +
                       trimmed(request.Msg().list_start, sizeof request.Msg().list_start));
        int rc = RequestDirectory()->ServerCall(lib, buffer, length, size, cache);
        if (rc < 0 || (!subLibraries && !captionOnly && !moreHits)) return rc;
        RequestC0113Record reply;
        unpack(reply, buffer, length);
        if (subLibraries) std::strcpy(reply.Msg().list_flag, "Y");
        if (captionOnly && reply.Msg().no_lines > 1) reply.Msg().no_lines = 1;
        if (moreHits) std::strcpy(reply.Msg().have_more, "Y");
        return answer(reply, buffer, length);
    }
    if (code == "C0114") {
        RequestC0114Record request;
        unpack(request, buffer, length);
        const std::string action = trimmed(request.Msg().header.action, 9);
        sent.push_back("C0114 " + action);
        if (nameError && action == "NEW-V") {
            MessageHeader &h = request.Msg().header;
            h.error_code = 20;
            h.error_control_id = 29;
            std::snprintf(h.error_text, sizeof h.error_text, "%s", "The name is missing");
            return answer(request, buffer, length);
        }
        // Server keeps no sub-library records: the changes of one answer as done.
        if (subLibraries && (action == "DELETE-S" || action == "REPLACE-S" || action == "NEW-S"))
            return answer(request, buffer, length);
        return RequestDirectory()->ServerCall(lib, buffer, length, size, cache);
    }
    if (code != "C0104") sent.push_back(code);
    if (subLibraries && code == "C0166") {
        RequestC0166Record reply;
        unpack(reply, buffer, length);
        std::string data = part(screenLine("Sub-library", "")) + part(screenLine("Main record", library())) +
                           part(screenLine("Main library", "ZB")) + part(screenLine("West wing", "ZW"));
        reply.Msg().no_lines = 4;
        MEM_DataMove(&reply.Msg().dsp, uint32_t(data.size()), data.data());
        return answer(reply, buffer, length);
    }
    if (subLibraries && code == "C0167") {
        RequestC0167Record reply;
        unpack(reply, buffer, length);
        C0167Message &s = reply.Msg();
        // Groups 1, 4 and 6 kept from sub-library records, 2 open, 3 blank (open), 5 unused.
        std::strcpy(s.switch_1, "N");
        std::strcpy(s.switch_2, "Y");
        std::strcpy(s.switch_3, " ");
        std::strcpy(s.switch_4, "N");
        std::strcpy(s.switch_5, "N");
        std::strcpy(s.switch_6, "N");
        return answer(reply, buffer, length);
    }
    return RequestDirectory()->ServerCall(lib, buffer, length, size, cache);
}

std::vector<std::string> Sent() {
    std::vector<std::string> codes = sent;
    sent.clear();
    return codes;
}

bool Has(const std::vector<std::string> &codes, const std::string &prefix) {
    return std::any_of(codes.begin(), codes.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
}

class PurveyorVendors : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("vendors");
        ASSERT_TRUE(server.Make("kv_purveyor_vendors_", false, [](DemoRuntime &demo) {
            std::ofstream v(demo.dir() + "/records/vendors.txt", std::ios::app);
            for (int i = 1; i <= 45; ++i) {
                char line[160];
                std::snprintf(line, sizeof line, "\n100 V-M%02d\n102 Many Books %02d\nSUB ZB\n104 AC\n", i, i);
                v << line;
            }
        }));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorAdminViews();
        RegisterPurveyorReferenceViews();
    }
    static void TearDownTestSuite() {
        for (const char *name : {"NewMessages", "EDIErrorList", "Currency", "CurrencyExpand", "Vendors", "VendorsExpand"})
            RegisterPurveyorView(name, nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        orderUnitRows = 0;
        subLibraries = captionOnly = moreHits = nameError = false;
        PurveyorFrameTest::TearDown();
    }
    bool Start(const std::string &user = "ACQ", const std::string &password = "DEMO-ACQ") {
        if (!StartFrame(nullptr, user, password)) return false;
        SetRequestServerCall(Requests);
        sent.clear();
        return true;
    }
    Vendors *Show() {
        frame->SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
        frame->AdminLayout().ShowCommand(2);
        auto *view = dynamic_cast<Vendors *>(frame->AdminLayout().View("Vendors"));
        if (view) view->Refresh();
        return view;
    }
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
    void Mode(Vendors &view, const char *code) {
        view.GetExpandCombo(Vendors::kMode)->SelectCode(code);
        app->Send(&view, UI_COMMAND, MakeCommandParam(Vendors::kMode, UI_CBN_SELCHANGE), 0);
    }
    void Search(Vendors &view, const char *mode, const std::string &text) {
        Mode(view, mode);
        view.Item(Vendors::kText)->SetText(text);
        Press(view, Vendors::kGo);
    }
    void PageOn(Vendors &view) {
        app->Send(&view, UI_COMMAND, MakeCommandParam(Vendors::kList, kNotifyNextPage), 0);
    }
    std::vector<purveyor::VendorKey> Keys(Vendors &view) {
        std::vector<purveyor::VendorKey> keys;
        AListBox &list = *view.GetAListBox(Vendors::kList);
        for (int i = 0; i < list.Count(); ++i) {
            std::string line;
            list.GetLine(&line, i);
            keys.push_back(purveyor::VendorKey::FromLine(line));
        }
        return keys;
    }
    int LineOf(Vendors &view, const std::string &code) {
        std::vector<purveyor::VendorKey> keys = Keys(view);
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].code == code) return int(i);
        return -1;
    }
    VendorsExpand *Form(Vendors &view) { return view.ExpandView(); }
    std::string Address(const std::string &vendor) {
        RequestC0143::Instance()->Record().Blank();
        RequestResult out;
        RequestC0143::Instance()->Get(out, library(), vendor);
        EXPECT_EQ(out.error_code, 0) << vendor;
        // The e-mail of the first address (Server names every address after its vendor).
        return trimmed(RequestC0143::Instance()->Record().Msg().f311_h, 61);
    }
};

// The list's searches: the modes go out as their sub-functions, CODE and NAME page on from the
// last line (code, resp. name), KEYWORDS with more hits sends nothing more and says so once;
// modes 3 and 4 disable the filters; the filters are kept in [VendorsFilter]; a reply with
// only its caption leaves nothing to delete; a refresh with the same library sends nothing.
TEST_F(PurveyorVendors, SearchModesPagingAndFilters) {
    ASSERT_TRUE(Start());
    Vendors *view = Show();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Form(*view), nullptr);
    std::vector<std::string> first = Sent();
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], "C0113 CODE ");
    EXPECT_EQ(first[1], "C0113 CODE ");
    EXPECT_TRUE(Has(first, "C0114 GET-V"));
    view->Refresh();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(RequestC0113::Instance()->GetVendorType(), 'A');

    // 48 vendors: 40 lines, then the code order goes on from the last line's code.
    ASSERT_EQ(view->GetAListBox(Vendors::kList)->Count(), 40);
    ASSERT_TRUE(RequestC0113::Instance()->More());
    EXPECT_EQ(view->Key().code, Keys(*view)[0].code);
    EXPECT_EQ(Form(*view)->Mode(), kVendorUpdate);
    std::string last = Keys(*view).back().code;
    PageOn(*view);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0113 CONT-CODE " + last});
    std::vector<purveyor::VendorKey> keys = Keys(*view);
    EXPECT_EQ(keys.size(), 48u);
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].code, keys[i].code);

    // The name order goes on from the last line's name.
    Search(*view, "2", "");
    EXPECT_EQ(Sent()[0], "C0113 NAME ");
    ASSERT_EQ(view->GetAListBox(Vendors::kList)->Count(), 40);
    std::string lastName = Keys(*view).back().name.substr(0, 20);
    PageOn(*view);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0113 CONT-NAME " + lastName});
    EXPECT_EQ(view->GetAListBox(Vendors::kList)->Count(), 48);

    // Keywords (the whole name here) with Server's "more": no continuation, one notice.
    Mode(*view, "3");
    for (int id : {Vendors::kSubFilter, Vendors::kCurrencyFilter, Vendors::kStatus, Vendors::kClear,
                   Vendors::kSubLabel, Vendors::kCurrencyLabel})
        EXPECT_FALSE(Enabled(*view, id)) << id;
    EXPECT_TRUE(Enabled(*view, Vendors::kGo));
    moreHits = true;
    Search(*view, "3", "Many Books 07");
    moreHits = false;
    EXPECT_EQ(Sent()[0], "C0113 KEYWORDS Many Books 07");
    ASSERT_EQ(Keys(*view).size(), 1u);
    EXPECT_EQ(Keys(*view)[0].code, "V-M07");
    ASSERT_TRUE(RequestC0113::Instance()->More());
    driver->ExpectBox("narrow the search", IDOK);
    PageOn(*view);
    PageOn(*view);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(driver->Unexpected().empty());
    EXPECT_FALSE(Has(Sent(), "C0113"));
    EXPECT_EQ(view->GetAListBox(Vendors::kList)->Count(), 1);

    // Single: one vendor by its code.
    Search(*view, "4", "V-ZETA");
    EXPECT_EQ(Sent()[0], "C0113 SINGLE V-ZETA");
    EXPECT_FALSE(Enabled(*view, Vendors::kCurrencyFilter));
    ASSERT_EQ(Keys(*view).size(), 1u);
    EXPECT_EQ(Keys(*view)[0].code, "V-ZETA");

    // The currency filter travels and is kept; Clear empties and keeps that too.
    Mode(*view, "1");
    EXPECT_TRUE(Enabled(*view, Vendors::kCurrencyFilter));
    view->Item(Vendors::kCurrencyFilter)->SetText("GBP");
    Search(*view, "1", "");
    EXPECT_EQ(RequestC0113::Instance()->GetCurrencyFilter(), "GBP");
    ASSERT_EQ(Keys(*view).size(), 1u);
    EXPECT_EQ(Keys(*view)[0].code, "V-ZETA");
    char kept[8] = "";
    ReadCommonZadIviSetting("VendorsFilter", "Currency", "", kept, sizeof kept, 0, false);
    EXPECT_STREQ(kept, "GBP");
    Press(*view, Vendors::kClear);
    EXPECT_EQ(view->Item(Vendors::kCurrencyFilter)->Text(), "");
    ReadCommonZadIviSetting("VendorsFilter", "Currency", "x", kept, sizeof kept, 0, false);
    EXPECT_STREQ(kept, "");
    EXPECT_EQ(Keys(*view).size(), 40u);

    // A reply with its caption alone: nothing to delete or duplicate, the form cleared.
    captionOnly = true;
    Search(*view, "1", "");
    captionOnly = false;
    EXPECT_EQ(view->GetAListBox(Vendors::kList)->Count(), 0);
    EXPECT_FALSE(Enabled(*view, Vendors::kDelete));
    EXPECT_FALSE(Enabled(*view, Vendors::kList));
    EXPECT_TRUE(Enabled(*view, Vendors::kNew));
    EXPECT_EQ(Form(*view)->EnabledState(), 0);
    Sent();
    Press(*view, Vendors::kDelete);
    EXPECT_TRUE(Sent().empty());
}

// A new vendor (code editable, both dates today, terms sign "-") is stored with a fresh
// address record and the list starts at it; duplicates copy the source's addresses with
// DuplicateAddress "Y" and make fresh ones with "N"; an update replaces only the selected line.
TEST_F(PurveyorVendors, NewDuplicateAndUpdate) {
    // The demo's acquisitions user may not create vendor records: the administrator does.
    ASSERT_TRUE(Start("ACQ", "DEMO-ACQ"));
    Vendors *view = Show();
    ASSERT_NE(view, nullptr);
    VendorsExpand *form = Form(*view);
    const long today = ControlDates().TodayNumber();

    Press(*view, Vendors::kNew);
    ASSERT_EQ(form->Mode(), kVendorNew);
    EXPECT_EQ(view->EnabledState(), 0);
    EXPECT_TRUE(form->Editable(VendorsExpand::kCode));
    EXPECT_EQ(dynamic_cast<ADateDisplay *>(form->GetControl(VendorsExpand::kOpenDate, BDLG_NONE))->GetDateValue(), today);
    EXPECT_EQ(dynamic_cast<ADateDisplay *>(form->GetControl(VendorsExpand::kUpdateDate, BDLG_NONE))->GetDateValue(), today);
    EXPECT_EQ(form->Item(VendorsExpand::kTermsSign)->Text(), "-");
    EXPECT_FALSE(form->ScreenTabs()->TabEnabled(3));
    Type(*form, VendorsExpand::kCode, "V-NEW1");
    Type(*form, VendorsExpand::kName, "New Vendor One");
    Sent();
    Press(*form, VendorsExpand::kUpdate);
    std::vector<std::string> codes = Sent();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], "C0114 NEW-V");
    EXPECT_EQ(codes[1], "C0143");
    EXPECT_EQ(codes[2], "C0113 CODE V-NEW1");
    EXPECT_EQ(view->EnabledState(), 1);
    EXPECT_EQ(Keys(*view)[0].code, "V-NEW1");
    EXPECT_EQ(view->Key().code, "V-NEW1");
    EXPECT_EQ(form->Mode(), kVendorUpdate);
    EXPECT_EQ(form->Item(VendorsExpand::kName)->Text(), "New Vendor One");
    EXPECT_FALSE(form->Editable(VendorsExpand::kCode));
    // Server gives a new vendor letter format 1 in the two slots the form edits: two digits.
    EXPECT_EQ(form->Item(VendorsExpand::kLeFormat)->Text(), "01");
    EXPECT_EQ(form->Item(VendorsExpand::kLiFormat)->Text(), "01");
    EXPECT_EQ(Address("V-NEW1"), "");

    // Duplicates of Alpha Books, with and without its addresses.
    const std::string alphaAddress = Address("V-ALPHA");
    ASSERT_FALSE(alphaAddress.empty());
    struct {
        const char *setting, *code;
        bool copied;
    } cases[] = {{nullptr, "V-DUP1", true}, {"N", "V-DUP2", false}};
    for (const auto &c : cases) {
        WriteCommonSetting("Vendor", "DuplicateAddress", c.setting);
        Search(*view, "1", "V-ALPHA");
        ASSERT_EQ(view->Key().code, "V-ALPHA");
        Press(*view, Vendors::kDuplicate);
        ASSERT_EQ(form->Mode(), kVendorDuplicate) << c.code;
        EXPECT_EQ(form->DuplicateAddresses(), c.copied);
        EXPECT_EQ(form->Item(VendorsExpand::kCode)->Text(), "");
        EXPECT_EQ(form->Item(VendorsExpand::kName)->Text(), "");
        EXPECT_EQ(dynamic_cast<ADateDisplay *>(form->GetControl(VendorsExpand::kOpenDate, BDLG_NONE))->GetDateValue(), today);
        Type(*form, VendorsExpand::kCode, c.code);
        Type(*form, VendorsExpand::kName, std::string("Copy ") + c.code);
        Press(*form, VendorsExpand::kUpdate);
        EXPECT_EQ(Keys(*view)[0].code, c.code);
        EXPECT_EQ(Address(c.code), c.copied ? alphaAddress : "") << c.code;
    }
    WriteCommonSetting("Vendor", "DuplicateAddress", nullptr);

    // Cancel of a new vendor gives the list back with the vendor it showed.
    Press(*view, Vendors::kNew);
    Press(*form, IDCANCEL);
    EXPECT_EQ(view->EnabledState(), 1);
    EXPECT_EQ(form->Mode(), kVendorUpdate);
    EXPECT_EQ(form->Key().code, view->Key().code);

    // An update replaces the selected line alone (SINGLE) and keeps it selected.
    Search(*view, "1", "V-M10");
    std::vector<purveyor::VendorKey> before = Keys(*view);
    ASSERT_GE(before.size(), 3u);
    Select(*view, Vendors::kList, 1);
    ASSERT_EQ(view->Key().code, "V-M11");
    EXPECT_FALSE(Enabled(*form, VendorsExpand::kUpdate));
    // Cancel reads the record again, without the change.
    Type(*form, VendorsExpand::kName, "Dropped again");
    EXPECT_TRUE(Enabled(*form, IDCANCEL));
    Press(*form, IDCANCEL);
    EXPECT_EQ(form->Item(VendorsExpand::kName)->Text(), before[1].name);
    EXPECT_FALSE(Enabled(*form, VendorsExpand::kUpdate));
    Type(*form, VendorsExpand::kName, "Renamed Books 11");
    EXPECT_TRUE(Enabled(*form, VendorsExpand::kUpdate));
    Sent();
    Press(*form, VendorsExpand::kUpdate);
    codes = Sent();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], "C0114 REPLACE-V");
    EXPECT_EQ(codes[1], "C0113 SINGLE V-M11");
    std::vector<purveyor::VendorKey> after = Keys(*view);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(view->GetAListBox(Vendors::kList)->Selection(), 1);
    EXPECT_EQ(after[1].name, "Renamed Books 11");
    for (size_t i = 0; i < after.size(); ++i)
        if (i != 1) {
            EXPECT_EQ(after[i].name, before[i].name) << i;
        }
    EXPECT_EQ(form->Item(VendorsExpand::kName)->Text(), "Renamed Books 11");
}

// Delete asks first; Server refuses a vendor that orders name (-905); one without orders goes.
// Twenty-one order units are refused before any request; two are stored and read back.
TEST_F(PurveyorVendors, DeleteAndOrderUnits) {
    ASSERT_TRUE(Start("ACQ", "DEMO-ACQ"));
    Vendors *view = Show();
    ASSERT_NE(view, nullptr);
    VendorsExpand *form = Form(*view);

    Search(*view, "1", "V-ALPHA");
    ASSERT_EQ(view->Key().code, "V-ALPHA");
    driver->ExpectBox("Delete this vendor?", IDNO);
    Sent();
    Press(*view, Vendors::kDelete);
    EXPECT_TRUE(Sent().empty());
    driver->ExpectBox("Delete this vendor?", IDYES);
    driver->ExpectBox("still point", IDOK);
    Press(*view, Vendors::kDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_NE(LastRequestResult.error_code, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0114 DELETE-V"});
    EXPECT_EQ(LineOf(*view, "V-ALPHA"), 0);

    Search(*view, "1", "V-M45");
    ASSERT_EQ(view->Key().code, "V-M45");
    driver->ExpectBox("Delete this vendor?", IDYES);
    Press(*view, Vendors::kDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(LineOf(*view, "V-M45"), -1);
    EXPECT_EQ(view->Item(Vendors::kText)->Text(), "");

    // Order units of V-M01 on screen 3.
    orderUnitRows = 21;
    Search(*view, "1", "V-M01");
    ASSERT_EQ(form->Key().code, "V-M01");
    ASSERT_EQ(form->Mode(), kVendorUpdate);
    EXPECT_TRUE(form->ScreenTabs()->TabEnabled(3));
    AExp_ListCtrl *units = form->GetExpandListCtrl(VendorsExpand::kOrderUnits);
    ASSERT_NE(units, nullptr);
    units->ReloadIfDeferred();
    std::string all;
    for (int i = 1; i <= 21; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "U%02d ", i);
        all += code;
    }
    units->SetSelectedCodes(all);
    std::string checked;
    units->GetSelectedCodes(&checked);
    ASSERT_EQ(checked, all);
    form->ScreenTabs()->SelectTab(3);
    ASSERT_TRUE(form->Item(VendorsExpand::kSubLib)->Visible());
    form->EnableLinkedControls(1);
    driver->ExpectBox("at most 20", IDOK);
    Sent();
    Press(*form, VendorsExpand::kSubLib);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_TRUE(Sent().empty());

    units->SetSelectedCodes("U03 U07 ");
    form->EnableLinkedControls(1);
    Press(*form, VendorsExpand::kSubLib);
    std::vector<std::string> codes = Sent();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes[0], "C0145");
    RequestResult out;
    RequestC0145::Instance()->Send(out, 2, "V-M01", library());
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(RequestC0145::Instance()->Record().Msg().sub_library[0], "U03");
    EXPECT_STREQ(RequestC0145::Instance()->Record().Msg().sub_library[1], "U07");
    EXPECT_STREQ(RequestC0145::Instance()->Record().Msg().sub_library[2], "");
}

// The sub-library branch on recorded replies: the flag "Y" shows the sub-library list, the
// main record's line (the library's code) disables Sublibdelete and shows the main record;
// another line shows that sub-library record with the groups the six flags keep read-only and
// without its order-unit screen; Sublibdelete asks, sends DELETE-S and lists again; Sublibadd
// starts a new sub-library record from the unit chosen, Cancel of the choice changes nothing.
TEST_F(PurveyorVendors, SubLibraryRecordsFromRecordedReplies) {
    ASSERT_TRUE(Start());
    subLibraries = true;
    orderUnitRows = 2;
    Vendors *view = Show();
    ASSERT_NE(view, nullptr);
    VendorsExpand *form = Form(*view);
    ASSERT_TRUE(view->SubLibraryRecords());
    EXPECT_TRUE(Has(Sent(), "C0166"));
    AListBox *subs = view->GetAListBox(Vendors::kSubList);
    for (int id : {Vendors::kSubList, Vendors::kSubAdd, Vendors::kSubDelete}) EXPECT_TRUE(view->Item(id)->Visible()) << id;
    ASSERT_EQ(subs->Count(), 3);
    EXPECT_EQ(subs->Selection(), 0);
    EXPECT_EQ(view->Key().subLibrary, "");
    EXPECT_FALSE(Enabled(*view, Vendors::kSubDelete));
    EXPECT_EQ(form->Mode(), kVendorUpdate);
    EXPECT_TRUE(form->Editable(VendorsExpand::kName));
    EXPECT_TRUE(form->ScreenTabs()->TabEnabled(3));

    // The order-unit screen current while a sub-library record comes: the first screen.
    form->ScreenTabs()->SelectTab(3);
    Select(*view, Vendors::kSubList, 1);
    EXPECT_EQ(view->Key().subLibrary, "ZB");
    EXPECT_TRUE(Enabled(*view, Vendors::kSubDelete));
    EXPECT_EQ(form->Mode(), kSubLibraryUpdate);
    EXPECT_EQ(form->Key().subLibrary, "ZB");
    EXPECT_FALSE(form->ScreenTabs()->TabEnabled(3));
    EXPECT_NE(form->ScreenTabs()->CurrentTab(), 3);
    EXPECT_TRUE(Has(Sent(), "C0114 GET-S"));
    struct {
        int id;
        bool editable;
    } fields[] = {
        {VendorsExpand::kName, false},        {VendorsExpand::kLanguage, false},
        {VendorsExpand::kCurrencies[2], false}, {VendorsExpand::kAddCode, false},
        {VendorsExpand::kCountry, false},     {VendorsExpand::kStatus, false},
        {VendorsExpand::kContacts[4], true},  {VendorsExpand::kNote, true},
        {VendorsExpand::kTermsSign, true},    {VendorsExpand::kTermsPercent, true},
        {VendorsExpand::kDefaultDelivery, false}, {VendorsExpand::kLiSend, false},
        {VendorsExpand::kDeliveries[0], false}, {VendorsExpand::kDelays[4], false},
        {VendorsExpand::kCode, false},
    };
    for (const auto &f : fields) EXPECT_EQ(form->Editable(f.id), f.editable) << f.id;

    // Back on the main record's line.
    Select(*view, Vendors::kSubList, 0);
    EXPECT_FALSE(Enabled(*view, Vendors::kSubDelete));
    EXPECT_EQ(form->Mode(), kVendorUpdate);

    // Sublibdelete of ZW: asked, sent, listed again.
    Select(*view, Vendors::kSubList, 2);
    ASSERT_EQ(view->Key().subLibrary, "ZW");
    Sent();
    driver->ExpectBox("sub-library record", IDYES);
    Press(*view, Vendors::kSubDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    std::vector<std::string> codes = Sent();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], "C0114 DELETE-S");
    EXPECT_EQ(codes[1], "C0166");
    EXPECT_EQ(subs->Selection(), 0);

    // Sublibadd: Cancel of the unit's choice changes nothing; OK starts the new record.
    const purveyor::VendorKey key = view->Key();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    Press(*view, Vendors::kSubAdd);
    EXPECT_EQ(view->Key().subLibrary, key.subLibrary);
    EXPECT_EQ(form->Mode(), kVendorUpdate);
    driver->OnNextModal([](UiTestDriver &d) {
        auto *combo = dynamic_cast<VembaComboBox *>(d.Control(OrderUnitSelection::kCombo));
        ASSERT_NE(combo, nullptr);
        combo->SetSelection(1);
        CurrentUi()->Send(combo->Parent(), UI_COMMAND, MakeCommandParam(OrderUnitSelection::kCombo, UI_CBN_SELCHANGE), 0);
        d.Press(IDOK);
    });
    Sent();
    Press(*view, Vendors::kSubAdd);
    EXPECT_EQ(view->Key().subLibrary, "U02");
    ASSERT_EQ(form->Mode(), kSubLibraryNew);
    EXPECT_EQ(form->Key().subLibrary, "U02");
    EXPECT_EQ(view->EnabledState(), 0);
    EXPECT_TRUE(Has(Sent(), "C0114 GET-V-SA"));
    EXPECT_FALSE(form->Editable(VendorsExpand::kName));
    Press(*form, VendorsExpand::kUpdate);
    EXPECT_TRUE(Has(Sent(), "C0114 NEW-S"));
    EXPECT_EQ(view->EnabledState(), 1);
}

// The filters kept in [VendorsFilter] reach the first list (after a probe without them);
// Address opens the vendor's addresses; a field error of a new vendor focuses the control of its position and keeps the new mode.
TEST_F(PurveyorVendors, SavedFiltersAndAFieldError) {
    ASSERT_TRUE(Start());
    WriteCommonZadIviSetting("VendorsFilter", "Currency", "GBP");
    Vendors *view = Show();
    WriteCommonZadIviSetting("VendorsFilter", "Currency", nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CurrencyFilter(), "GBP");
    EXPECT_EQ(RequestC0113::Instance()->GetCurrencyFilter(), "GBP");
    std::vector<purveyor::VendorKey> keys = Keys(*view);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].code, "V-ZETA");

    // Address opens the shared address form of the vendor.
    Sent();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    Press(*view, Vendors::kAddress);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0143"});
    EXPECT_EQ(trimmed(RequestC0143::Instance()->Record().Msg().vendor_code, 21), "V-ZETA");

    VendorsExpand *form = Form(*view);
    Press(*view, Vendors::kNew);
    ASSERT_EQ(form->Mode(), kVendorNew);
    Type(*form, VendorsExpand::kCode, "V-ERR");
    nameError = true;
    Press(*form, VendorsExpand::kUpdate);
    nameError = false;
    EXPECT_EQ(form->Mode(), kVendorNew);
    EXPECT_EQ(view->EnabledState(), 0);
    EXPECT_EQ(app->Focus(), form->Item(VendorsExpand::kName));
    EXPECT_EQ(form->Item(VendorsExpand::kCode)->Text(), "V-ERR");
}

// Without the acquisitions right Server refuses the vendor list and the order units' change
// (the desk's user, who may not start Purveyor, logged in beside it).
TEST_F(PurveyorVendors, WithoutTheAcquisitionsRightServerRefuses) {
    ASSERT_TRUE(Start());
    const std::string lib = library();
    SetRequestServerCall(nullptr);
    ASSERT_NE(server.LogIn(1, "DESK", "DEMO-DESK"), nullptr);
    RequestResult out;
    RequestC0113::Instance()->List(out, lib, "", 1);
    EXPECT_NE(out.error_code, 0);
    RequestC0145 &request = *RequestC0145::Instance();
    for (auto &slot : request.Record().Msg().sub_library) slot[0] = '\0';
    std::snprintf(request.Record().Msg().sub_library[0], 6, "%s", "ZB");
    request.Replace(out, 2, "V-M02", lib);
    EXPECT_NE(out.error_code, 0);
    // The acquisitions user's change goes through.
    ASSERT_NE(server.LogIn(1, "ACQ", "DEMO-ACQ"), nullptr);
    request.Replace(out, 2, "V-M02", lib);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
}

}  // namespace
