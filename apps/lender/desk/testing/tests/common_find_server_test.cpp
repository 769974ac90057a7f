// The common find dialog headless against the real Server on the demo runtime: the rows by
// the find codes, the find text, the digits-only edits, one and several matches, a record of
// the linked library exchanged for the own one, and a library missing from library.ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/lender/desk/common_find.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/unicode_edit.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/record_display.h"
#include "client/transport/library_directory.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
// The title library searched as the own one (Server searches the request's library), and the
// desk's library as its linked library, both lines of library.ini.
const char *const kOwn = "L-BIB";
const char *const kLinked = "L-PAT";

size_t Calls(const char *code) {
    LibraryDirectory *directory = RequestDirectory();
    if (!directory) return 0;
    const TransactionLog &log = directory->Transactions();
    size_t n = 0;
    for (size_t i = 0; i < log.Count(); ++i)
        if (log.GetLine(i)->compare(17, 5, code) == 0) ++n;
    return n;
}

void ClearCalls() {
    if (LibraryDirectory *directory = RequestDirectory()) directory->Transactions().Clear();
}

class CommonFindTest : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("commonfind");
        ASSERT_TRUE(server.Make("kv_lender_find_", true, nullptr));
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
    bool StartAtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        return frame->Context().library == kDesk;
    }
    // Typed into the row's edit as the user would, its change reaching the dialog.
    static void Type(UiTestDriver &d, int row, const std::string &text) {
        d.TypeInto(CommonFind::kEdits[row], text);
    }
    static void Clear(UiTestDriver &d, int row) {
        auto *edit = dynamic_cast<AUnicodeEdit *>(d.Control(CommonFind::kEdits[row]));
        ASSERT_NE(edit, nullptr);
        d.FocusOn(CommonFind::kEdits[row]);
        for (size_t i = edit->TextUtf8().size(); i > 0; --i) d.PressKey(0x08);
    }
    static std::string RowText(UiTestDriver &d, int row) {
        auto *edit = dynamic_cast<AUnicodeEdit *>(d.Control(CommonFind::kEdits[row]));
        return edit ? edit->TextUtf8() : std::string("<none>");
    }
};

TEST(CommonFindTerms, KeyCodesBareOthersInParentheses) {
    struct Case {
        const char *code, *value, *term;
        int width;
    } cases[] = {
        {"BAR", "12345", "BAR=12345", 30}, {"SICI", "x(1)", "SICI=x(1)", 50}, {"ADM", "7", "ADM=7", 9},
        {"BIB", "42", "BIB=42", 9},        {"WTI", "a b c", "WTI=(a b c)", 50},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(CommonFind::Term(k.code, k.value), k.term) << k.code;
        EXPECT_EQ(CommonFind::EditWidth(k.code), k.width) << k.code;
    }
}

// Three find codes: rows 4 to 8 hidden; row 2 alone enables OK and clearing it disables OK
// again; BAR 12345 and three words in the second row give the joined find text; an ADM row
// takes nine digits at most and nothing else.
TEST_F(CommonFindTest, RowsOkAndTheFindText) {
    ASSERT_TRUE(StartAtDesk());
    int32_t number = -7;
    int32_t numbers[RequestC0140::kDocs];
    for (int32_t &n : numbers) n = 5;
    CommonFind dialog(frame.get(), kDesk, {kDesk}, {"BAR", "CODE", "ADM"}, {"Barcode", "Code", "Record"},
                      &number, numbers);
    for (int32_t n : numbers) ASSERT_EQ(n, 0);
    driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        for (int row = 0; row < CommonFind::kRows; ++row) {
            EXPECT_EQ(d.Control(CommonFind::kCaptions[row])->Visible(), row < 3) << row;
            EXPECT_EQ(d.Control(CommonFind::kEdits[row])->Visible(), row < 3) << row;
        }
        EXPECT_EQ(d.Text(CommonFind::kCaptions[1]), "Code");
        EXPECT_FALSE(d.Enabled(IDOK));
        Type(d, 1, "a b c");
        EXPECT_TRUE(d.Enabled(IDOK));
        Clear(d, 1);
        EXPECT_EQ(RowText(d, 1), "");
        EXPECT_FALSE(d.Enabled(IDOK));
        Type(d, 0, "12345");
        Type(d, 1, "a b c");
        EXPECT_EQ(dialog.FindText(), "BAR=12345#CODE=(a b c)");
        Type(d, 2, "12ab345678901");
        EXPECT_EQ(RowText(d, 2), "123456789");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(number, -7);
}

// One title found in the own library closes the dialog at once with its number; several open
// the record chooser first, and the chosen record is written.
TEST_F(CommonFindTest, OneMatchAtOnceSeveralThroughTheChooser) {
    ASSERT_TRUE(StartAtDesk());
    int32_t number = 0;
    driver->OnNextModal([&](UiTestDriver &d) {
        Type(d, 0, "bindery");
        d.Press(IDOK);
    });
    EXPECT_EQ(RunCommonFind(frame.get(), kOwn, {kOwn}, {"WRD"}, {"Title words"}, &number), 1);
    EXPECT_EQ(number, 27);

    number = 0;
    bool chooser = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        Type(d, 0, "quillon");
        d.OnNextModal([&](UiTestDriver &c) {
            chooser = true;
            c.ClickListLine(ShowDocShort::kSingleList, 1);
            c.Press(IDOK);
        });
        d.Press(IDOK);
    });
    EXPECT_EQ(RunCommonFind(frame.get(), kOwn, {kOwn}, {"WRD"}, {"Title words"}, &number), 1);
    EXPECT_TRUE(chooser);
    EXPECT_TRUE(number == 26 || number == 27) << number;

    // The chooser cancelled: the dialog stays open with the input and nothing is written.
    number = -1;
    CommonFind dialog(frame.get(), kOwn, {kOwn}, {"WRD"}, {"Title words"}, &number, nullptr);
    const int answer = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        Type(d, 0, "quillon");
        d.OnNextModal([](UiTestDriver &c) { c.Press(IDCANCEL); });
        d.Press(IDOK);
        d.ActIn(dialog);
        EXPECT_EQ(RowText(d, 0), "quillon");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(number, -1);
}

// A record of the linked library is exchanged for the own library's record through C0102
// ADM, sent with "N" and then "Y"; a barcode term in the linked library is searched there too.
TEST_F(CommonFindTest, LinkedLibraryRecordThroughTheAdministrativeList) {
    ASSERT_TRUE(StartAtDesk());
    for (const char *code : {"WRD", "BAR"}) {
        ClearCalls();
        int32_t number = 0;
        driver->OnNextModal([&](UiTestDriver &d) {
            auto *combo = dynamic_cast<VembaComboBox *>(d.Control(CommonFind::kLibrary));
            ASSERT_NE(combo, nullptr);
            combo->SetSelection(1);
            Type(d, 0, std::string(code) == "BAR" ? "30001000000003" : "bindery");
            d.Press(IDOK);
            // Server refuses the barcode code in a title file: the dialog stays open.
            if (std::string(code) == "BAR") d.Press(IDCANCEL);
        });
        if (std::string(code) == "BAR") driver->ExpectBox("browse index", IDOK);
        const int answer = RunCommonFind(frame.get(), kOwn, {kOwn, kLinked}, {code}, {"Key"}, &number);
        EXPECT_EQ(std::string(RequestC0140::Instance()->Record().Msg().bib_library), kLinked) << code;
        EXPECT_EQ(Calls("C0140"), 1u) << code;
        if (std::string(code) == "WRD") {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(Calls("C0102"), 2u);
            EXPECT_EQ(number, 27);
        } else {
            EXPECT_EQ(answer, 2);
            EXPECT_EQ(number, 0);
            EXPECT_TRUE(driver->Unmet().empty());
        }
    }
}

// A library that library.ini lacks, in the middle of the list, is reported and left out; the
// library after it is still the one searched.
TEST_F(CommonFindTest, LibraryMissingFromLibraryIniMidList) {
    ASSERT_TRUE(StartAtDesk());
    driver->ExpectBox("L-XYZ", IDOK);
    int32_t number = 0;
    std::vector<std::string> shown;
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *combo = dynamic_cast<VembaComboBox *>(d.Control(CommonFind::kLibrary));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->Entries().size(), 2u);
        EXPECT_EQ(combo->Entries()[1].value, kLinked);
        combo->SetSelection(1);
        Type(d, 0, "bindery");
        d.Press(IDOK);
    });
    EXPECT_EQ(RunCommonFind(frame.get(), kOwn, {kOwn, "L-XYZ", kLinked}, {"WRD"}, {"Title words"}, &number),
              1);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(std::string(RequestC0140::Instance()->Record().Msg().bib_library), kLinked);
}

}  // namespace
