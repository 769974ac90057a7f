// The vendor list, the vendor form and the vendor addresses against the real Server on the
// demo runtime (its three vendors and 45 made by the test), driven through the headless back
// end; a record check of the pool refuses a vendor's note "REFUSED" at its terms and an
// address note "REFUSED"; a refused terms percent (a field Server's check cannot name: its
// field 204 points at the terms sign) and the order units of a vendor (C0166, which Server has
// no handler for) against recorded replies.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "client/controls/combo_box.h"
#include "client/controls/custom_control.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/controls/masked_edit.h"
#include "client/dialogs/record_lists.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/requests/common_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/dialogs/testing/tests/dialogs_server_support.h"
#include "client/ui/test_driver.h"

namespace {

// One Server serves the whole suite: SetUpTestSuite starts it and TearDownTestSuite closes it.
// Vendors and addresses that a test stores therefore stay there for the tests after it; SetUp puts
// back the settings of the vendor list, not the records.
ClientServerFixture fixture;

std::string MessageLine(const std::string &id, const std::string &buttons, const std::string &text) {
    return TitledMessageLine("Vendor", id, buttons, text);
}

// Strips trailing blanks alone, as keys and codes are padded on the right; leading blanks stay,
// and a string of blanks becomes empty.
std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A line's vendor code: its key's first 20 characters, or its first column without a key.
std::string CodeOf(const std::string &line) {
    // A key made of blanks counts as no key. The min keeps the cut within a key shorter than 20
    // characters: "V-ALPHA" padded to 20 with more key text behind it gives "V-ALPHA", and a bare
    // "V-ALPHA" gives the same.
    std::string key = ScreenLineKey(line.c_str());
    if (Trim(key).empty()) return Trim(ScreenLineSegmentText(line.c_str(), 0));
    return Trim(key.substr(0, std::min<size_t>(20, key.size())));
}

// The codes in the order of the list's lines, as far as the list has loaded them: 40 after its
// first page, more once it has been moved past its last line.
std::vector<std::string> Codes(AListBox *list) { return LineValues(list, CodeOf); }

// The recorded replies: a style letter put into Server's C0143 reply (Server keeps none), and
// C0166 answered in place of Server (which has no handler for it) with the caption and a line
// per order unit.
char g_style = 0;
// The lines RecordedCall lists for C0166, read only while g_unitsRecorded is set. g_unitRequests
// collects each C0166 request answered that way, so that a test can check what was sent.
std::vector<std::string> g_units;
bool g_unitsRecorded = false;
std::vector<std::string> g_unitRequests;

// One list line: a column definition, then the segment with its own length in front, then the key.
// The 13 is the four length digits plus the nine characters "100L00000", so "ZW" gives
// "0015100L00000ZW" and the line "001L0015100L00000ZWZW   ". The key is brought to exactly 5
// characters, which cuts a longer unit, so units used here have at most 5.
std::string UnitLine(const std::string &unit) {
    char segment[64];
    std::snprintf(segment, sizeof segment, "%04d100L00000%s", int(13 + unit.size()), unit.c_str());
    std::string key = unit;
    key.resize(5, ' ');
    return std::string("001L") + segment + key;
}

// Puts a four-digit length before a row, and the length counts those four digits too: the
// 24-character line of "ZW" goes out as "0028" and the line. Without the 4 the next row would be
// looked for four characters too early.
std::string Entry(const std::string &row) {
    char n[8];
    std::snprintf(n, sizeof n, "%04d", int(row.size() + 4));
    return n + row;
}

// A field error of the terms percent (position 8) as a vendor record's change is answered:
// the record as sent, the header's code 20, control 0008 and a text.
bool g_percentRefused = false;

// Stands between the client and Server while a test has set it with SetRequestServerCall. It
// answers the two recorded cases itself and passes every other request on, so a dialog still loads
// real records around the recorded reply. The buffer holds the request on entry and the reply on
// return, with length updated to match; a negative result is a failure.
int RecordedCall(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    constexpr int32_t kHeader = 2255;
    // The request is copied out first, because the reply is written over the same buffer.
    std::string request(buffer, size_t(length));
    // Only the change of a vendor is refused. The C0114 request that reads the record has another
    // action at position 10 and goes on to Server, so the form opens with real data.
    if (g_percentRefused && request.compare(0, 5, "C0114") == 0 && request.compare(10, 9, "REPLACE-V") == 0) {
        std::string text = "The percent is not valid";
        text.resize(200, ' ');
        // The error goes into the header in place: "20" is the code, "0008" the control, then a
        // blank, and from position 55 a text padded to 200 characters, which ends at 255. The
        // record behind the header and the length stay as they were sent.
        std::memcpy(buffer + 48, "200008 ", 7);
        std::memcpy(buffer + 55, text.data(), text.size());
        return 1;
    }
    // The name has to be found within the first 50 characters, so a C0166 that happens to stand in
    // the data of another request is not taken for one.
    if (g_unitsRecorded && request.find("C0166") != std::string::npos && request.find("C0166") < 50) {
        g_unitRequests.push_back(request);
        // The reply repeats the request's header and the 20 characters of vendor code behind it;
        // the count and the rows follow.
        std::string reply = request.substr(0, kHeader) + request.substr(kHeader, 20);
        char count[8];
        // The caption row is counted with the units: for "L-BIB" and "ZW" the count is "003", then
        // come the row "UNIT" and the two unit rows.
        std::snprintf(count, sizeof count, "%03d", int(g_units.size() + 1));
        reply += count + Entry(UnitLine("UNIT"));
        for (const std::string &u : g_units) reply += Entry(UnitLine(u));
        // A reply that does not fit is given up before anything is copied, so buffer and length
        // still hold the request.
        if (int32_t(reply.size()) > size) return -1;
        std::memcpy(buffer, reply.data(), reply.size());
        length = int32_t(reply.size());
        return 1;
    }
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    // The style letter goes to offset 2295, 40 characters into the record, and only if the reply
    // reaches that far. The request's name is not looked at, so g_style should be set just around
    // an address form and put back to 0 after it.
    if (rc >= 0 && g_style != 0 && length > kHeader + 40) buffer[kHeader + 40] = g_style;
    return rc;
}

// Reads a vendor straight from Server, past the dialogs. The request object and its record are
// shared, so the message is copied out, and on an error an empty one is returned instead of what
// an earlier call left there. A deleted vendor thus shows an empty f102.
C0114Message ReadVendor(const std::string &code) {
    RequestResult out;
    RequestC0114::Instance()->Get(out, "L-BIB", code, "");
    C0114Message m = RequestC0114::Instance()->Record().Msg();
    if (out.error_code != 0) m = {};
    return m;
}

// The tests script a dialog before it opens: OnNextModal stores the steps, and the Show call that
// follows runs them and returns once they have closed the dialog. A step that opens another dialog
// has to set that dialog's steps before the press that opens it.
class VendorDialogsServer : public HeadlessDialogsTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_vendor_dialogs_"));
        DemoRuntime &runtime = fixture.Runtime();
        // The check looks at field 108, the note, but reports on field 204. That makes the error
        // belong to another screen than the one typed on, which AFieldErrorOpensTheTermsScreen
        // needs. The address check tests and reports on the same field 311.
        ASSERT_TRUE(AddRecordCheck(runtime,
                                   "  IF &P = \"L-VEN\" AND :108 = \"REFUSED\" THEN\n"
                                   "    MESSAGE :204 2\n"
                                   "  END IF\n"
                                   "  IF &P = \"L-VAD\" AND :311$n = \"REFUSED\" THEN\n"
                                   "    MESSAGE :311 2\n"
                                   "  END IF\n"));
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 3)) << fixture.Errors();
        fixture.LogIn(3);
        InstallColumnTable();
        // The texts the dialogs look up by name. Tests compare titles built from them: "%s (%s)"
        // with "Vendors" and "GBP" gives "Vendors (GBP)", and "VendorForm %s" with the library
        // gives "VendorForm L-BIB". A change here has to be made in those expectations too.
        std::string texts;
        for (const char *dialog : {"VendorList", "VendorListAdmin"})
            texts += IdLine(std::string(dialog) + ".Title", "%s (%s)") + IdLine(std::string(dialog) + ".Title1", "%s") +
                     IdLine(std::string(dialog) + ".Title2", "%s, no filter") +
                     IdLine(std::string(dialog) + ".VendorTypePURVEYOR", "Vendors") +
                     IdLine(std::string(dialog) + ".VendorTypeFARLEND", "Suppliers") +
                     IdLine(std::string(dialog) + ".VendorTypeBinder", "Binders");
        texts += IdLine("VendorListAdmin.Btn.Modify", "Modify") + IdLine("VendorListAdmin.Btn.Close", "Close") +
                 IdLine("VendorListAdmin.Btn.OrderUnit", "Order units") +
                 IdLine("VendorList.Btn.SubLibrary", "Sub-libraries") +
                 IdLine("VendorOrderUnit.Title", "Order units of %s") +
                 IdLine("VendorOrderUnit.VendorTypePURVEYOR", "a vendor");
        for (const char *form : {"VendorForm", "SuppForm", "BinderForm"})
            texts += IdLine(std::string(form) + ".Title", std::string(form) + " %s");
        // The stream is a temporary, so the file is written out and closed at the end of the
        // statement, before any dialog is opened.
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "window.dat"})) << texts;
        std::ofstream(BuildInstallCommonPath({"tab", "eng", "message.dat"}))
            << MessageLine("DeleteConfirmation", "YN", "Delete the vendor?");
        std::string temp = BuildInstallCommonPath({"tmp"});
        std::filesystem::create_directories(temp);
        WriteCommonSetting("Main", "TempDir", temp.c_str());
        // Vendors enough for a second page: "PV-00" ... "PV-44" after the demo's three.
        RequestC0114 &vendor = *RequestC0114::Instance();
        for (int i = 0; i < 45; ++i) {
            RequestResult out;
            char code[16], name[32];
            std::snprintf(code, sizeof code, "PV-%02d", i);
            // Names run against the codes: PV-00 is "Paging vendor 44" and PV-44 is "Paging vendor
            // 00". Code order and name order thus differ, and a list that ignored the sort option
            // would be noticed.
            std::snprintf(name, sizeof name, "Paging vendor %02d", 44 - i);
            // The record is shared by all calls, so it is emptied before each vendor; otherwise
            // values of the one before could be stored with the next.
            vendor.Init();
            std::snprintf(vendor.Record().Msg().vendor_code, 21, "%s", code);
            std::snprintf(vendor.Record().Msg().f102, 151, "%s", name);
            vendor.New(out, "L-BIB", code, "", "N");
            ASSERT_EQ(out.error_code, 0) << code << " " << out.error_text;
        }
    }
    static void TearDownTestSuite() {
        fixture.Close();
    }

protected:
    // Tests change these stored settings, and the dialogs read them when they open. Each test
    // therefore starts without a filter, in code order, with an empty start point that is not
    // kept.
    void SetUp() override {
        HeadlessDialogsTest::SetUp();
        RegisterListBoxKind();
        for (const char *key : {"SubLibrary", "Currency", "Status"}) WriteCommonZadIviSetting("VendorListFilter", key, "");
        WriteCommonZadIviSetting("VendorList", "VendorListSortOption", "C");
        WriteCommonZadIviSetting("VendorList", "VendorListStartPoint", "");
        WriteCommonSetting("VendorList", "SaveVendorListStartPoint", "N");
    }
    // Reads a setting back from the store rather than from a dialog. The default is empty, so an
    // entry that is missing and one saved as empty look the same.
    std::string Saved(const char *section, const char *key) {
        char value[512] = "";
        ReadCommonZadIviSetting(section, key, "", value, sizeof value, 0, false);
        return value;
    }
};

// Expects exactly 48 vendors, the demo's three and the 45 of the suite. It has to run before
// AdministrationNewDuplicateModifyAndDelete, which leaves V-NEW and V-COPY on Server; googletest
// runs the tests in the order they are defined unless told to shuffle.
TEST_F(VendorDialogsServer, PagesInCodeAndNameOrderWithoutRepeats) {
    for (int by_name : {0, 1}) {
        SCOPED_TRACE(by_name);
        std::vector<std::string> first, all;
        bool end_refused = false;
        driver->OnNextModal([&](UiTestDriver &d) {
            auto *list = dynamic_cast<AListBox *>(d.Control(VendorList::kList));
            ASSERT_NE(list, nullptr);
            if (by_name) d.Press(VendorList::kName);
            first = Codes(list);
            d.FocusOn(VendorList::kList);
            // With only the first page loaded the End key must not move the selection: the last
            // line shown is not the last vendor. Once everything is loaded the same key goes to
            // the last line.
            d.PressKey(VK_END);
            end_refused = d.Selection(VendorList::kList) == 0;
            // Moving down from the last loaded line is what fetches the next page, so the 40 lines
            // become 48.
            d.ClickListLine(VendorList::kList, list->Count() - 1);
            d.PressKey(VK_DOWN);
            all = Codes(list);
            d.PressKey(VK_END);
            EXPECT_EQ(d.Selection(VendorList::kList), list->Count() - 1);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(ShowVendorList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, 2), 2);
        EXPECT_TRUE(end_refused);
        ASSERT_EQ(first.size(), 40u);
        ASSERT_EQ(all.size(), 48u);
        // The second page is added behind the first, whose lines must not change. The two size
        // checks above have to come first, since this compares as many codes of "all" as "first"
        // has.
        EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
        // A set drops duplicates, so equal sizes mean that no vendor was repeated where the pages
        // join.
        EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
        // Name order puts the paging vendors backwards: "Paging vendor 00" is PV-44.
        if (by_name) EXPECT_EQ(std::find(all.begin(), all.end(), "PV-44") < std::find(all.begin(), all.end(), "PV-00"), true);
        else EXPECT_EQ(all.front(), "PV-00");
    }
}

TEST_F(VendorDialogsServer, ReturnKeepsTheStartPointAndTheSortOption) {
    // Both settings are given in lower case here, to show that "y" and "n" are accepted like "Y"
    // and "N"; the sort option is saved back as the capital "C".
    WriteCommonSetting("VendorList", "SaveVendorListStartPoint", "y");
    WriteCommonZadIviSetting("VendorList", "VendorListSortOption", "n");
    bool name_checked = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        name_checked = d.Checked(VendorList::kName) == 1;
        d.Press(VendorList::kCode);
        d.Control(VendorList::kStart)->SetText("V-");
        d.FocusOn(VendorList::kStart);
        d.PressKey(VK_RETURN);
        d.Press(IDCANCEL);
    });
    ShowVendorList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, 2);
    EXPECT_TRUE(name_checked);
    EXPECT_EQ(Saved("VendorList", "VendorListSortOption"), "C");
    EXPECT_EQ(Saved("VendorList", "VendorListStartPoint"), "V-");
    std::string shown, first;
    // The second opening shows what was kept. "V-" is no vendor's code: the list starts at the
    // first code from there on, which is V-ALPHA, as all the PV- codes sort before it.
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = d.Text(VendorList::kStart);
        auto *list = dynamic_cast<AListBox *>(d.Control(VendorList::kList));
        first = Codes(list).empty() ? "" : Codes(list).front();
        d.Press(IDCANCEL);
    });
    ShowVendorList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, 2);
    EXPECT_EQ(shown, "V-");
    EXPECT_EQ(first, "V-ALPHA");
}

TEST_F(VendorDialogsServer, CurrencyFilterNarrowsAndNamesTheTitle) {
    WriteCommonZadIviSetting("VendorListFilter", "Currency", "GBP");
    std::vector<std::string> codes;
    std::string title;
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(VendorList::kList));
        codes = Codes(list);
        title = list->Parent()->Text();
        d.Press(IDCANCEL);
    });
    // The last argument is the kind of vendor, and it chooses the name in the title: 2 gives
    // "Vendors", and 4 below gives "Binders".
    ShowVendorList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, 2);
    EXPECT_EQ(codes, (std::vector<std::string>{"V-ZETA"}));
    EXPECT_EQ(title, "Vendors (GBP)");
    // Without a filter the title names the kind alone.
    WriteCommonZadIviSetting("VendorListFilter", "Currency", "");
    driver->OnNextModal([&](UiTestDriver &d) {
        title = d.Control(VendorList::kList)->Parent()->Text();
        d.Press(IDCANCEL);
    });
    ShowVendorList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, 4);
    EXPECT_EQ(title, "Binders");
}

TEST_F(VendorDialogsServer, FilterDialogSavesAndClearEmptiesIt) {
    std::vector<std::string> filtered, cleared;
    std::string title;
    driver->OnNextModal([&](UiTestDriver &d) {
        // Everything needed later is copied into locals of the running steps first. Setting the
        // filter dialog's steps replaces the stored closure, captures included, so test variables
        // are reached through these pointers from then on.
        UiTestDriver *drv = driver.get();
        auto *list = dynamic_cast<AListBox *>(d.Control(VendorList::kList));
        UiWindow *dlg = list->Parent();
        std::vector<std::string> *narrow = &filtered, *all = &cleared;
        std::string *named = &title;
        drv->OnNextModal([](UiTestDriver &f) {
            f.Control(VendorListFilter::kCurrency)->SetText("EUR");
            f.Press(IDOK);
        });
        d.Press(VendorList::kFilter);
        // The filter dialog was the driver's window until it closed; the driver is turned back to
        // the list before the list is used again.
        d.ActIn(*dlg);
        *narrow = Codes(list);
        *named = dlg->Text();
        drv->OnNextModal([](UiTestDriver &f) {
            EXPECT_EQ(f.Text(VendorListFilter::kCurrency), "EUR");
            // Clear is the last step here, with no OK after it: it empties the filter and closes
            // the dialog by itself. The list then shows its first page of 40 again.
            f.Press(VendorListFilter::kClear);
        });
        d.Press(VendorList::kFilter);
        d.ActIn(*dlg);
        *all = Codes(list);
        d.Press(IDCANCEL);
    });
    ShowVendorList(nullptr, "L-BIB", 0, 0, nullptr, nullptr, 2);
    EXPECT_EQ(filtered, (std::vector<std::string>{"V-ALPHA", "V-BET"}));
    EXPECT_EQ(title, "Vendors (EUR)");
    EXPECT_EQ(cleared.size(), 40u);
    EXPECT_EQ(Saved("VendorListFilter", "Currency"), "");
}

TEST_F(VendorDialogsServer, KeywordPickClosesWithCodeAndName) {
    // The list's own steps end with opening the keyword search and never press OK or Cancel. The
    // pick made in the search closes the list as well, with result 1 and the code and name filled
    // in.
    driver->OnNextModal([&](UiTestDriver &d) {
        driver->OnNextModal([&](UiTestDriver &k) {
            k.TypeInto(KeyWordsList::kEdit, "ALPHA BOOKS");
            k.Press(KeyWordsList::kSearch);
            k.Press(IDOK);
        });
        d.Press(VendorList::kKeyWords);
    });
    // Room for a code of 20 characters and a name of 150, each with its closing null.
    char code[21] = "", name[151] = "";
    EXPECT_EQ(ShowVendorList(nullptr, "L-BIB", 0, 0, code, name, 2), 1);
    EXPECT_STREQ(code, "V-ALPHA");
    EXPECT_STREQ(name, "Alpha Books");
}

TEST_F(VendorDialogsServer, AdministrationNewDuplicateModifyAndDelete) {
    const long today = ControlDates().TodayNumber();
    WriteCommonSetting("Vendor", "DuplicateAddress", "Y");
    // The dialog steps only record what they see, and the checks follow after the list has closed.
    // The steps reach this through a plain pointer, as the closure that captured it is replaced
    // when the next steps are set.
    struct Seen {
        long opened = 0, updated = 0;
        std::string sign, code;
        bool update_empty = true, update_typed = false, code_editable = false;
        std::string selected_new, selected_copy, selected_plain;
        std::string copy_name, copy_currency;
        std::string modify_caption;
    } seen;
    driver->OnNextModal([&seen, this](UiTestDriver &d) {
        Seen *r = &seen;
        UiTestDriver *drv = driver.get();
        auto *list = dynamic_cast<AListBox *>(d.Control(VendorList::kList));
        UiWindow *dlg = list->Parent();
        r->modify_caption = d.Text(IDOK);
        // Captures the list pointer by value, so it stays usable after later steps have been set.
        // It reads the selection anew at each call.
        auto selected = [list]() {
            std::string line;
            list->GetLine(&line, list->Selection());
            return CodeOf(line);
        };
        // New: today's dates, terms sign "-", an empty editable code that keeps Update off.
        drv->OnNextModal([r](UiTestDriver &f) {
            r->opened = dynamic_cast<ADateDisplay *>(f.Control(VendorForm::kOpenDate))->GetDateValue();
            r->updated = dynamic_cast<ADateDisplay *>(f.Control(VendorForm::kUpdateDate))->GetDateValue();
            r->sign = f.Text(VendorForm::kTermsSign);
            r->code = f.Text(VendorForm::kCode);
            r->update_empty = f.Enabled(IDOK);
            r->code_editable = !(f.Control(VendorForm::kCode)->Style() & UI_READONLY);
            // The code is typed rather than set, as typing is what has to switch Update on.
            f.TypeInto(VendorForm::kCode, "V-NEW");
            r->update_typed = f.Enabled(IDOK);
            f.Control(VendorForm::kName)->SetText("New Vendor House");
            f.Control(VendorForm::kCurrencies[0])->SetText("USD");
            f.Press(IDOK);
        });
        d.Press(VendorList::kNew);
        d.ActIn(*dlg);
        r->selected_new = selected();
        // Its address, so that a copy has one to take.
        drv->OnNextModal([](UiTestDriver &a) {
            a.Control(VendorAddressForm::kIds[0][0])->SetText("New Vendor House, orders");
            a.Control(VendorAddressForm::kIds[0][1])->SetText("Harbour Road 7");
            a.Press(IDOK);
        });
        // The address form opens for the selected line, which is the vendor just made.
        d.Press(VendorList::kAddress);
        d.ActIn(*dlg);
        // Duplicate: every field but code and name; the address comes along.
        drv->OnNextModal([r](UiTestDriver &f) {
            r->copy_name = f.Text(VendorForm::kName);
            r->copy_currency = f.Text(VendorForm::kCurrencies[0]);
            f.TypeInto(VendorForm::kCode, "V-COPY");
            f.Control(VendorForm::kName)->SetText("Copied Vendor House");
            f.Press(IDOK);
        });
        d.Press(VendorList::kDuplicate);
        d.ActIn(*dlg);
        r->selected_copy = selected();
        // Modify: the name changes.
        drv->OnNextModal([](UiTestDriver &f) {
            // The code of an existing vendor may not be edited; the form may show that by
            // disabling the field or by making it read-only, and either passes.
            EXPECT_FALSE(f.Enabled(VendorForm::kCode) &&
                         !(f.Control(VendorForm::kCode)->Style() & UI_READONLY));
            f.Control(VendorForm::kName)->SetText("Copied Vendor House Ltd");
            f.Press(IDOK);
        });
        d.Press(IDOK);
        d.ActIn(*dlg);
        d.Press(IDCANCEL);
    });
    ShowVendorListAdmin(nullptr, "L-BIB", 2);
    EXPECT_EQ(seen.modify_caption, "Modify");
    EXPECT_EQ(seen.opened, today);
    EXPECT_EQ(seen.updated, today);
    EXPECT_EQ(seen.sign, "-");
    EXPECT_EQ(seen.code, "");
    EXPECT_FALSE(seen.update_empty);
    EXPECT_TRUE(seen.code_editable);
    EXPECT_TRUE(seen.update_typed);
    EXPECT_EQ(seen.selected_new, "V-NEW");
    EXPECT_EQ(seen.copy_name, "");
    EXPECT_EQ(seen.copy_currency, "USD");
    EXPECT_EQ(seen.selected_copy, "V-COPY");
    EXPECT_STREQ(ReadVendor("V-COPY").f102, "Copied Vendor House Ltd");
    EXPECT_STREQ(ReadVendor("V-COPY").cu1_a, "USD");
    RequestResult out;
    RequestC0143 &addresses = *RequestC0143::Instance();
    // The copy's address is read from Server. It was entered for V-NEW alone, so finding "Harbour
    // Road 7" at V-COPY shows that Duplicate took it along.
    addresses.Get(out, "L-BIB", "V-COPY");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(addresses.Record().Msg().f311_b, "Harbour Road 7");

    // With DuplicateAddress "N" the copy's address record starts empty.
    WriteCommonSetting("Vendor", "DuplicateAddress", "N");
    driver->OnNextModal([this](UiTestDriver &d) {
        // Setting the next steps ends this closure: nothing captured is used after it.
        UiTestDriver *drv = driver.get();
        UiWindow *dlg = d.Control(VendorList::kList)->Parent();
        // Return on the start point brings V-NEW to the top and selects it, so Duplicate works on
        // a vendor that has an address. The copy is selected afterwards, and it is the one Delete
        // removes.
        d.Control(VendorList::kStart)->SetText("V-NEW");
        d.FocusOn(VendorList::kStart);
        d.PressKey(VK_RETURN);
        drv->OnNextModal([](UiTestDriver &f) {
            f.TypeInto(VendorForm::kCode, "V-BARE");
            f.Control(VendorForm::kName)->SetText("Bare Copy");
            f.Press(IDOK);
        });
        d.Press(VendorList::kDuplicate);
        d.ActIn(*dlg);
        // Delete after the confirmation: the vendor is gone, the start point empty.
        drv->ExpectBox("Delete the vendor?", IDYES);
        d.Press(VendorList::kDelete);
        d.Press(IDCANCEL);
    });
    ShowVendorListAdmin(nullptr, "L-BIB", 2);
    addresses.Get(out, "L-BIB", "V-BARE");
    EXPECT_STREQ(addresses.Record().Msg().f311_b, "");
    EXPECT_STREQ(ReadVendor("V-BARE").f102, "");  // deleted
    // SetUp does not touch this setting, so it is put back here for the tests that follow.
    WriteCommonSetting("Vendor", "DuplicateAddress", "Y");
}

TEST_F(VendorDialogsServer, OrderUnitCodesOfAVendorAndTheListBackAtIt) {
    std::string caption, selected;
    driver->OnNextModal([&](UiTestDriver &d) {
        UiTestDriver *drv = driver.get();
        auto *list = dynamic_cast<AListBox *>(d.Control(VendorList::kList));
        UiWindow *dlg = list->Parent();
        std::string *named = &caption, *at = &selected;
        *named = d.Text(VendorList::kSubLibrary);
        // A vendor away from the top is chosen on purpose: a list that went back to its first line
        // after the dialog would show PV-00, not PV-05.
        d.Control(VendorList::kStart)->SetText("PV-05");
        d.FocusOn(VendorList::kStart);
        d.PressKey(VK_RETURN);
        drv->OnNextModal([](UiTestDriver &r) {
            auto *table = dynamic_cast<AListBox *>(r.Control(RecordSubLibrary::kTable));
            ASSERT_GT(table->Count(), 0);
            table->SetSelected(0, true);
            r.Press(RecordSubLibrary::kAdd);
            r.Press(IDOK);
        });
        d.Press(VendorList::kSubLibrary);
        d.ActIn(*dlg);
        std::string line;
        list->GetLine(&line, list->Selection());
        *at = CodeOf(line);
        d.Press(IDCANCEL);
    });
    ShowVendorListAdmin(nullptr, "L-BIB", 2);
    EXPECT_EQ(caption, "Order units");
    EXPECT_EQ(selected, "PV-05");
    RequestC0145 &codes = *RequestC0145::Instance();
    RequestResult out;
    // Asks Server for the codes of PV-05 again, so the check covers what was stored and not what
    // the dialog showed.
    codes.Send(out, 2, "PV-05", "L-BIB");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STRNE(codes.Record().Msg().sub_library[0], "");
}

TEST_F(VendorDialogsServer, AFieldErrorOpensTheTermsScreen) {
    int screen = -1, focused = -1, code = 0;
    std::string message;
    driver->OnNextModal([&](UiTestDriver &f) {
        auto *form = dynamic_cast<VendorForm *>(f.Control(VendorForm::kName)->TopLevel());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->CurrentScreen(), 0);
        f.Control(VendorForm::kNote)->SetText("REFUSED");
        EXPECT_TRUE(f.Enabled(IDOK));
        f.Press(IDOK);
        // Read directly after the press, as the next request would overwrite the last result.
        code = LastRequestResult.error_code;
        screen = form->CurrentScreen();
        focused = f.FocusedId();
        message = f.Text(VendorForm::kMessage);
        f.Press(IDCANCEL);
    });
    char vendor[21] = "PV-01";
    // The refused change leaves the form open, so the steps have to cancel it, and the result is
    // 2.
    EXPECT_EQ(ShowVendorForm(nullptr, "L-BIB", VendorForm::Modify, vendor, 2), 2);
    EXPECT_EQ(code, 20);
    EXPECT_EQ(screen, 1);
    // Server's check names field 204, whose first row is the terms sign.
    EXPECT_EQ(focused, VendorForm::kTermsSign);
    EXPECT_FALSE(message.empty());
}

TEST_F(VendorDialogsServer, ARefusedTermsPercentIsFocused) {
    // The recorded call is in place before the form opens, but the form's other requests still
    // reach Server through it. Control "0008" of the recorded header is what must lead to the
    // percent field on screen 1.
    SetRequestServerCall(RecordedCall);
    g_percentRefused = true;
    int screen = -1, focused = -1;
    std::string message;
    driver->OnNextModal([&](UiTestDriver &f) {
        auto *form = dynamic_cast<VendorForm *>(f.Control(VendorForm::kName)->TopLevel());
        f.Press(IDOK);
        screen = form->CurrentScreen();
        focused = f.FocusedId();
        message = f.Text(VendorForm::kMessage);
        f.Press(IDCANCEL);
    });
    char vendor[21] = "PV-03";
    EXPECT_EQ(ShowVendorForm(nullptr, "L-BIB", VendorForm::Modify, vendor, 2), 2);
    // Flag and call are global and would go on refusing changes in later tests, so both are put
    // back as soon as the form has closed.
    g_percentRefused = false;
    SetRequestServerCall(nullptr);
    EXPECT_EQ(screen, 1);
    EXPECT_EQ(focused, VendorForm::kTermsPercent);
    // The text was sent padded to 200 characters and is shown without the padding.
    EXPECT_EQ(message, "The percent is not valid");
}

TEST_F(VendorDialogsServer, KindsHaveTheirNamesTablesAndHiddenFields) {
    // What differs by kind: deliveries is the first delivery field, delay3 the third delay, ed the
    // two Ed fields. The second delay is shown for every kind and has no entry.
    struct Case {
        int kind;
        std::string title, delivery_table;
        bool deliveries, delay3, ed;
    } cases[] = {{2, "VendorForm L-BIB", "PURVEYOR_ORDER_DELIVERY", true, true, true},
                 {3, "SuppForm L-BIB", "FARLEND_REQUEST_DELIVERY", false, false, false},
                 {4, "BinderForm L-BIB", "BIND_ORDER_DELIVERY", true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        driver->OnNextModal([&](UiTestDriver &f) {
            auto *form = dynamic_cast<VendorForm *>(f.Control(VendorForm::kName)->TopLevel());
            // The form's name is the title up to the blank: "VendorForm L-BIB" gives "VendorForm",
            // which is also the name its title text is stored under.
            EXPECT_EQ(form->Name(), c.title.substr(0, c.title.find(' ')));
            EXPECT_EQ(form->Text(), c.title);
            // The fields checked next are looked at with their screen open, so that a hidden field
            // is one its kind leaves out.
            form->GoToScreen(1, 0, 1);
            auto *delivery = dynamic_cast<AExpandEdit *>(f.Control(VendorForm::kDefaultDelivery));
            EXPECT_EQ(delivery->TableName(), c.delivery_table);
            EXPECT_EQ(f.Control(VendorForm::kDeliveries[0])->Visible(), c.deliveries);
            EXPECT_EQ(f.Control(VendorForm::kDelays[2])->Visible(), c.delay3);
            EXPECT_TRUE(f.Control(VendorForm::kDelays[1])->Visible());
            EXPECT_EQ(f.Control(VendorForm::kEdFormat)->Visible(), c.ed);
            EXPECT_EQ(f.Control(VendorForm::kEdSend)->Visible(), c.ed);
            f.Press(IDCANCEL);
        });
        char vendor[21] = "PV-01";
        ShowVendorForm(nullptr, "L-BIB", VendorForm::Modify, vendor, c.kind);
    }
}

TEST_F(VendorDialogsServer, AnOrderUnitRecordLocksTheGroupsSwitchedOff) {
    // Server answers the switches as they were sent: contacts (2) and deliveries (6) off.
    C0167Message &s = RequestC0167::Instance()->Record().Msg();
    for (char *flag : {s.switch_1, s.switch_2, s.switch_3, s.switch_4, s.switch_5, s.switch_6}) std::strcpy(flag, "Y");
    std::strcpy(s.switch_2, "N");
    std::strcpy(s.switch_6, "N");
    // A field counts as locked if it is read-only or disabled, as kinds of control differ in how
    // they are locked.
    auto locked = [](UiTestDriver &f, int id) {
        UiWindow *w = f.Control(id);
        return (w->Style() & UI_READONLY) != 0 || !f.Enabled(id);
    };
    int refused = 0;
    bool still_open = false;
    driver->OnNextModal([&](UiTestDriver &f) {
        EXPECT_TRUE(locked(f, VendorForm::kName));            // a general field
        EXPECT_TRUE(locked(f, VendorForm::kCurrencies[0]));
        EXPECT_TRUE(locked(f, VendorForm::kContacts[0]));     // group 2
        EXPECT_TRUE(locked(f, VendorForm::kNote));
        EXPECT_TRUE(locked(f, VendorForm::kDelays[0]));       // group 6
        EXPECT_TRUE(locked(f, VendorForm::kDeliveries[4]));
        EXPECT_FALSE(locked(f, VendorForm::kCountry));        // group 1 stays open
        EXPECT_FALSE(locked(f, VendorForm::kAccount));        // group 3
        EXPECT_FALSE(locked(f, VendorForm::kLeSend));         // group 4
        // Server refuses a change of an order-unit record: the form shows it and stays.
        f.ExpectBox("", IDOK);
        f.Press(IDOK);
        refused = LastRequestResult.error_code;
        still_open = f.Control(VendorForm::kName)->TopLevel()->Visible();
        f.Press(IDCANCEL);
    });
    char vendor[21] = "PV-01";
    EXPECT_EQ(ShowVendorForm(nullptr, "L-BIB", VendorForm::ModifyUnit, vendor, 2, "ZW"), 2);
    EXPECT_NE(refused, 0);
    EXPECT_TRUE(still_open);
    // The two switches go back on in the shared record, or a later order-unit form would find
    // these groups locked.
    for (char *flag : {s.switch_2, s.switch_6}) std::strcpy(flag, "Y");
}

TEST_F(VendorDialogsServer, StructuredAddressesShowCityButTwoLines) {
    struct Case {
        char style;
        std::vector<bool> shown;  // lines 1-4, city, state, country, post code
    } cases[] = {{'Y', {true, true, false, false, true, true, true, true}},
                 {'A', {true, true, true, true, true, true, true, true}}};
    SetRequestServerCall(RecordedCall);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        g_style = c.style;
        std::vector<bool> shown;
        driver->OnNextModal([&](UiTestDriver &a) {
            auto *form = dynamic_cast<VendorAddressForm *>(a.Control(VendorAddressForm::kIds[0][0])->TopLevel());
            form->GoToScreen(2, 0, 1);
            // Index 0 is the name line, 1 to 4 are the free lines, and 5 to 8 are city, state,
            // country and post code, in the order of the table above. Row 2 is the third address,
            // hence screen 2.
            for (int i : {1, 2, 3, 4, 5, 6, 7, 8}) shown.push_back(a.Control(VendorAddressForm::kIds[2][i])->Visible());
            a.Press(IDCANCEL);
        });
        ShowVendorAddressForm(nullptr, "L-BIB", "V-ALPHA");
        EXPECT_EQ(shown, c.shown);
    }
    g_style = 0;
    SetRequestServerCall(nullptr);
}

TEST_F(VendorDialogsServer, OrderUnitsKeepTheMainRecordAndAddOne) {
    // Against Server: no handler for C0166, its answer shown, the runner 2.
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(ShowVendorOrderUnit(nullptr, "L-BIB", "V-ALPHA", 2), 2);

    SetRequestServerCall(RecordedCall);
    g_unitsRecorded = true;
    // The first unit is the library the list was opened for, so its line is the main record and
    // cannot be deleted; "ZW" can.
    g_units = {"L-BIB", "ZW"};
    bool main_deletable = true, other_deletable = false;
    size_t combo_lines = 0;
    std::string picked;
    std::string chosen_unit, title;
    driver->OnNextModal([&](UiTestDriver &d) {
        title = d.Control(VendorOrderUnit::kList)->Parent()->Text();
        UiWindow *dlg = d.Control(VendorOrderUnit::kList)->Parent();
        // Two lines for three rows in the reply: the first row is the caption and does not become
        // a line.
        EXPECT_EQ(d.ListLines(VendorOrderUnit::kList).size(), 2u);
        d.ClickListLine(VendorOrderUnit::kList, 0);
        main_deletable = d.Enabled(VendorOrderUnit::kDelete);
        d.ClickListLine(VendorOrderUnit::kList, 1);
        other_deletable = d.Enabled(VendorOrderUnit::kDelete);
        // Add: the order unit chosen, the permission box hidden; the form opens for it.
        driver->OnNextModal([&](UiTestDriver &p) {
            EXPECT_FALSE(p.Control(OrderUnitSelection::kPermission)->Visible());
            EXPECT_FALSE(p.Enabled(IDOK));  // until an order unit is chosen
            combo_lines = p.Control(OrderUnitSelection::kCombo)->Items().size();
            // Without a unit to choose, the box is cancelled instead of clicking a line that is
            // not there; the check on combo_lines after the dialog then fails the test.
            if (combo_lines == 0) {
                p.Press(IDCANCEL);
                return;
            }
            p.ClickListLine(OrderUnitSelection::kCombo, 0);
            EXPECT_TRUE(p.Enabled(IDOK));
            dynamic_cast<AExpand_Combo *>(p.Control(OrderUnitSelection::kCombo))->GetSelectedText(&picked);
            // Taken before the form's steps are set, as that replaces the closure now running. The
            // pointer leads to a variable of the test, which outlives the dialogs.
            UiTestDriver *drv = driver.get();
            std::string *unit = &chosen_unit;
            drv->OnNextModal([unit](UiTestDriver &f) {
                *unit = f.Control(VendorForm::kName)->TopLevel()->Text();
                f.Press(IDCANCEL);
            });
            p.Press(IDOK);
        });
        d.Press(VendorOrderUnit::kAdd);
        d.ActIn(*dlg);
        d.Press(IDCANCEL);
    });
    ShowVendorOrderUnit(nullptr, "L-BIB", "V-ALPHA", 2);
    g_unitsRecorded = false;
    SetRequestServerCall(nullptr);
    EXPECT_EQ(title, "Order units of a vendor");
    EXPECT_FALSE(main_deletable);
    EXPECT_TRUE(other_deletable);
    ASSERT_FALSE(g_unitRequests.empty());
    // The vendor code stands right behind the header of 2255 characters and is padded with blanks
    // to 20.
    EXPECT_EQ(g_unitRequests[0].substr(2255, 20), "V-ALPHA             ");
    ASSERT_GT(combo_lines, 0u);
    EXPECT_FALSE(picked.empty());
    // The form's title carries the chosen unit where it otherwise has the library, which shows for
    // which unit it was opened.
    EXPECT_EQ(chosen_unit, "VendorForm " + picked);  // the new order-unit record's form
}

TEST_F(VendorDialogsServer, AddressStylesAndReplace) {
    // Server's addresses carry no style: free lines, without city, state, country and post code.
    std::vector<bool> shown;
    driver->OnNextModal([&](UiTestDriver &a) {
        for (int i : {1, 2, 3, 4, 5, 6, 7, 8}) shown.push_back(a.Control(VendorAddressForm::kIds[0][i])->Visible());
        // Each of the five addresses gets its own text in its first line, so a value saved to the
        // wrong address would be seen: n = 0 writes "Address 1", expected in f311_a, and n = 4
        // writes "Address 5", expected in f315_a.
        for (int n = 0; n < 5; ++n) {
            char text[32];
            std::snprintf(text, sizeof text, "Address %d", n + 1);
            a.Control(VendorAddressForm::kIds[n][0])->SetText(text);
        }
        a.Press(IDOK);
    });
    EXPECT_EQ(ShowVendorAddressForm(nullptr, "L-BIB", "V-ZETA"), IDOK);
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, false, false, false, false}));
    RequestResult out;
    RequestC0143 &addresses = *RequestC0143::Instance();
    addresses.Get(out, "L-BIB", "V-ZETA");
    ASSERT_EQ(out.error_code, 0);
    const C0143Message &m = addresses.Record().Msg();
    EXPECT_STREQ(m.f311_a, "Address 1");
    EXPECT_STREQ(m.f312_a, "Address 2");
    EXPECT_STREQ(m.f313_a, "Address 3");
    EXPECT_STREQ(m.f314_a, "Address 4");
    EXPECT_STREQ(m.f315_a, "Address 5");
}

TEST_F(VendorDialogsServer, AnAddressFieldErrorShowsInTheMessageLine) {
    int code = 0;
    std::string message;
    bool open = false;
    driver->OnNextModal([&](UiTestDriver &a) {
        // The second index follows the letters of the record's fields: 0 is a, 1 is b, so 13 is n,
        // the field :311$n that the pool's check refuses.
        a.Control(VendorAddressForm::kIds[0][13])->SetText("REFUSED");
        a.Press(IDOK);
        code = LastRequestResult.error_code;
        message = a.Text(VendorAddressForm::kMessage);
        open = a.Control(VendorAddressForm::kMessage)->TopLevel()->Visible();
        a.Press(IDCANCEL);
    });
    // The result 2 comes from the Cancel at the end; the refused OK did not close the form.
    EXPECT_EQ(ShowVendorAddressForm(nullptr, "L-BIB", "PV-02"), 2);
    EXPECT_EQ(code, 20);
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(open);
}

}  // namespace
