// The locate dialog against the real Server on the demo runtime with the bibliographic samples,
// as the demo cataloguer: a locate definition file of three bases of L-BIB, the second without
// a locate definition on Server; the locate of a stored title and of a packed record, the
// record display of a base's hits, the saved selection, and the refusals.
#include "apps/registrar/editor/locate_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/search_requests.h"
#include "client/shared/record_display.h"
#include "client/transport/library_directory.h"
#include "client/transport/transaction_log.h"
#include "client/ui/ui.h"
#include "server/codecs/message_parts.h"

namespace {

ClientServerFixture fixture;

// A line of the locate definition file: name (26), code (20), library (5), one blank apart.
std::string BaseLine(const std::string &name, const std::string &code, const std::string &library) {
    char line[64];
    std::snprintf(line, sizeof line, "%-26s %-20s %-5s", name.c_str(), code.c_str(), library.c_str());
    return line;
}

AListBox *ListOf(UiTestDriver &d) { return dynamic_cast<AListBox *>(d.Control(LocateList::kList)); }

std::string ResultAt(AListBox *list, int i) {
    std::string line;
    list->GetLine(&line, i);
    std::string text = ScreenLineSegmentText(line.c_str(), 1);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string KeyAt(AListBox *list, int i) {
    std::string key;
    list->GetLineKey(&key, i);
    return key;
}

int32_t SetAt(AListBox *list, int i) {
    const std::string key = KeyAt(list, i);
    return key.size() > 25 ? int32_t(std::strtol(key.substr(25).c_str(), nullptr, 10)) : 0;
}

void SelectOnly(AListBox *list, const std::vector<int> &lines) {
    for (int i = 0; i < list->Count(); ++i)
        list->SetSelected(i, false);
    for (int i : lines)
        list->SetSelected(i, true);
}

std::vector<int> Selected(AListBox *list) {
    std::vector<int> out;
    for (int i = 0; i < list->Count(); ++i)
        if (list->IsSelected(i)) out.push_back(i);
    return out;
}

std::string SavedSelection() {
    char saved[10001] = "";
    ReadCommonZadIviSetting("Locate", "SelectedBase", "", saved, sizeof saved, 0, false);
    return saved;
}

// How many records the locate query of the base finds for title 1: asked of Server directly.
int32_t HitsOfTitle1(const std::string &base) {
    RequestResult out;
    RequestC1016 &locate = *RequestC1016::Instance();
    locate.Send(out, "L-BIB", base, 1);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    RequestC1011::Instance()->FindCcl(out, "L-BIB", "", locate.Query(), locate.QueryAlpha(), false);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    return RequestC1011::Instance()->SetInfo().no_results;
}

class LocateListServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_locate_", nullptr, true));
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        path = fixture.Runtime().dir() + "/locate.dat";
        std::ofstream(path) << "! Locate bases\n"
                            << BaseLine("Same author", "SAME-AUTHOR", "L-BIB") << "\n"
                            << BaseLine("Nowhere defined", "NO-LOCATE", "L-BIB") << "\n"
                            << BaseLine("Same work", "SAME-WORK", "L-BIB") << "\n";
        WriteCommonZadIviSetting("Locate", "SelectedBase", nullptr);
        frame.Create(nullptr, 0, {0, 0, 1000, 700}, "frame");
    }
    void TearDown() override {
        frame.Destroy();
        DialogsServerTest::TearDown();
    }
    int Run(int32_t number, const Z00Record *packed, std::function<void(UiTestDriver &)> steps) {
        driver->OnNextModal(std::move(steps));
        return RunLocateList(&frame, "L-BIB", &located, number, packed, path, chosen, &chosenCount,
                             false);
    }

    UiFrameWindow frame;
    std::string path;
    std::string located;
    int32_t chosen[kShowDocMaxChosen] = {};
    int32_t chosenCount = 0;
};

// Three bases, the second without a locate definition: its line says so without a box, the
// third is still located; the selection is saved, the last line selected; ShowRec on it hands
// back the record chosen in the record display and the base's library.
TEST_F(LocateListServer, ThreeBasesTheSecondWithoutDefinition) {
    const int32_t author = HitsOfTitle1("SAME-AUTHOR"), work = HitsOfTitle1("SAME-WORK");
    ASSERT_GE(author, 1) << "title 1 finds itself";
    ASSERT_GE(work, 1);
    bool ran = false;
    EXPECT_EQ(Run(1, nullptr, [&](UiTestDriver &d) {
        ran = true;
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 3);
        EXPECT_FALSE(list->CaptionLine().empty());
        EXPECT_EQ(Selected(list), std::vector<int>{0}) << "nothing saved: the first base";
        EXPECT_FALSE(d.Enabled(LocateList::kShowRec));
        EXPECT_EQ(SetAt(list, 0), 0);

        SelectOnly(list, {0, 1, 2});
        d.Press(IDOK);
        EXPECT_TRUE(d.Boxes().empty()) << "a base without definition shows no box";
        EXPECT_EQ(ResultAt(list, 0), std::to_string(author));
        EXPECT_GT(SetAt(list, 0), 0);
        EXPECT_EQ(ResultAt(list, 1), "Not located");
        EXPECT_EQ(SetAt(list, 1), 0);
        EXPECT_EQ(KeyAt(list, 1).substr(0, 25), "NO-LOCATE           L-BIB");
        EXPECT_EQ(ResultAt(list, 2), std::to_string(work));
        EXPECT_GT(SetAt(list, 2), 0);
        EXPECT_EQ(Selected(list), std::vector<int>{2});
        EXPECT_TRUE(d.Enabled(LocateList::kShowRec));
        EXPECT_EQ(SavedSelection(), "SAME-AUTHOR NO-LOCATE SAME-WORK");

        // The record display over the set; the record chosen there ends the locate with OK.
        d.OnNextModal([](UiTestDriver &shown) {
            if (shown.Control(ShowDocFull::kSelect) != nullptr) {
                shown.Press(ShowDocFull::kSelect);
                return;
            }
            shown.OnNextModal([](UiTestDriver &full) { full.Press(ShowDocFull::kSelect); });
            shown.Press(ShowDocShort::kSelect);
        });
        d.Press(LocateList::kShowRec);
    }), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_EQ(located, "L-BIB");
    EXPECT_GT(chosen[0], 0);
    EXPECT_EQ(chosenCount, 1);

    // The saved codes preselect their bases when the dialog opens again.
    EXPECT_EQ(Run(1, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(Selected(ListOf(d)), (std::vector<int>{0, 1, 2}));
        d.Press(IDCANCEL);
    }), IDCANCEL);
}

// The record sent whole (number 0): an author no title has finds nothing, and ShowRec says so;
// a single base without definition is named in a box; ShowRequest shows the query.
TEST_F(LocateListServer, APackedRecordFindingNothing) {
    RequestResult out;
    RequestC0202 &open = *RequestC0202::Instance();
    open.Send(out, "L-BIB", 1, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    FlatRecordBuffer flat = open.Flat();
    std::string data(flat.doc_data, size_t(flat.doc_dlen));
    const size_t at = data.find("Jack Collins");
    ASSERT_NE(at, std::string::npos);
    std::memcpy(flat.doc_data + at, "Zyxw Qvvvvvv", 12);  // the same length: entries stay whole
    Z00Record packed{};
    Z00_Ini(&packed, FlatRecordBuffer::kData + 1);
    FlatToRecord(flat, packed);

    EXPECT_EQ(Run(0, &packed, [&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        d.Press(IDOK);
        EXPECT_EQ(ResultAt(list, 0), "0");
        EXPECT_GT(SetAt(list, 0), 0);
        d.ExpectBox("No records were found", IDOK);
        d.Press(LocateList::kShowRec);

        d.ExpectBox("Locate query: AUT=Zyxw Qvvvvvv", IDOK);
        d.Press(LocateList::kShowRequest);

        SelectOnly(list, {1});
        d.ExpectBox("No locate query can be made", IDOK);
        d.Press(IDOK);
        EXPECT_EQ(ResultAt(list, 1), "Not located");
        d.Press(IDCANCEL);
    }), IDCANCEL);
    EXPECT_TRUE(located.empty());
    MEM_DataFree(&packed.doc_data);
}

// The saved codes are compared word by word; no line selected locates nothing and saves an
// empty selection; ShowRec wants one located line; a failing query request ends the locate
// with the selection left unsaved.
TEST_F(LocateListServer, SelectionRefusalsAndAFailedQuery) {
    WriteCommonZadIviSetting("Locate", "SelectedBase", "SAME-AUTHORS SAME-WORK");
    EXPECT_EQ(Run(1, nullptr, [&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Selected(list), std::vector<int>{2}) << "SAME-AUTHORS is not SAME-AUTHOR";

        // The client's log of its server calls shows that nothing was sent.
        TransactionLog &calls = RequestDirectory()->Transactions();
        const size_t sent = calls.Count();
        SelectOnly(list, {});
        d.Press(IDOK);
        EXPECT_EQ(calls.Count(), sent);
        for (int i = 0; i < list->Count(); ++i) {
            EXPECT_EQ(ResultAt(list, i), "") << "line " << i;
            EXPECT_EQ(SetAt(list, i), 0) << "line " << i;
        }
        EXPECT_EQ(SavedSelection(), "");

        SelectOnly(list, {0, 2});
        d.ExpectBox("Choose exactly one base", IDOK);
        d.Press(LocateList::kShowRec);
        d.ExpectBox("Choose exactly one base", IDOK);
        d.Press(LocateList::kShowRequest);
        SelectOnly(list, {0});
        d.ExpectBox("Locate the record in this base first", IDOK);
        d.Press(LocateList::kShowRec);
        EXPECT_EQ(calls.Count(), sent);
        d.ExpectBox("Locate query: AUT=Jack Collins", IDOK);
        d.Press(LocateList::kShowRequest);
        EXPECT_EQ(calls.Count(), sent + 1) << "ShowRequest sends C1016 alone";
        d.Press(IDCANCEL);
    }), IDCANCEL);

    // A title Server does not hold: the first query fails (shown) and nothing else happens.
    WriteCommonZadIviSetting("Locate", "SelectedBase", "SAME-AUTHOR");
    EXPECT_EQ(Run(999999, nullptr, [&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        SelectOnly(list, {0, 2});
        const size_t before = d.Boxes().size();
        d.ExpectBox("", IDOK);
        d.Press(IDOK);
        ASSERT_EQ(d.Boxes().size(), before + 1) << "the server's refusal, once";
        EXPECT_EQ(ResultAt(list, 0), "");
        EXPECT_EQ(ResultAt(list, 2), "");
        EXPECT_FALSE(d.Enabled(LocateList::kShowRec));
        d.Press(IDCANCEL);
    }), IDCANCEL);
    EXPECT_EQ(SavedSelection(), "SAME-AUTHOR");
}

} // namespace

namespace {

// 501 bases without locate definition, each code of 20 characters: the first 500 are asked for
// (each line says it is not located), the last is left; the saved selection keeps whole codes
// within its 10000 characters.
TEST_F(LocateListServer, AtMost500LinesAndASelectionOfWholeCodes) {
    {
        std::ofstream out(path);
        char code[24];
        for (int i = 0; i < 501; ++i) {
            std::snprintf(code, sizeof code, "NO-BASE-%012d", i);
            out << BaseLine("Undefined", code, "L-BIB") << "\n";
        }
    }
    EXPECT_EQ(Run(1, nullptr, [&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 501);
        std::vector<int> all;
        for (int i = 0; i < 501; ++i)
            all.push_back(i);
        SelectOnly(list, all);
        d.Press(IDOK);
        EXPECT_EQ(ResultAt(list, 499), "Not located");
        EXPECT_EQ(ResultAt(list, 500), "") << "the 501st line is not asked for";
        EXPECT_EQ(Selected(list), std::vector<int>{499});
        d.Press(IDCANCEL);
    }), IDCANCEL);
    const std::string saved = SavedSelection();
    EXPECT_EQ(saved.size(), 476u * 21 - 1) << "476 whole codes of 20 and their blanks";
    EXPECT_EQ(saved.substr(saved.size() - 20), "NO-BASE-000000000475");
}

} // namespace
