// The scan list against the real Server on the demo runtime with the bibliographic samples, as
// the demo cataloguer, over the title index: the first page and the deferred fill until the list
// scrolls, paging at both ends without gaps or repeats, Home and End, a heading taken into the
// field or subfield by each action marker, Expand and Full into the record display with the
// chosen record handed to the main frame, and the library choice of an OTHER scan.
#include "apps/registrar/editor/scan_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/library_tables.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/record_display.h"
#include "client/ui/ui.h"

namespace {

ClientServerFixture fixture;

std::u16string U16(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Narrow(const std::u16string &units) {
    std::string out;
    for (char16_t u : units) out += u < 0x80 ? char(u) : '?';
    return out;
}

AListBox *ListOf(UiTestDriver &d) { return dynamic_cast<AListBox *>(d.Control(ScanList::kList)); }

std::string KeyAt(AListBox *list, int i) {
    std::string key;
    list->GetLineKey(&key, i);
    return key;
}

int32_t SequenceAt(AListBox *list, int i) {
    return int32_t(std::strtol(KeyAt(list, i).substr(0, 9).c_str(), nullptr, 10));
}

std::string TermAt(AListBox *list, int i) {
    std::string line;
    list->GetLine(&line, i);
    return ScreenLineSegmentText(line.c_str(), 0);
}

// Every line once (sequence, library and record), the terms in index order.
void ExpectIndexOrder(AListBox *list) {
    std::set<std::string> keys;
    for (int i = 0; i < list->Count(); ++i) {
        EXPECT_TRUE(keys.insert(KeyAt(list, i)).second) << "line " << i << " twice: " << KeyAt(list, i);
        if (i > 0) EXPECT_LE(TermAt(list, i - 1), TermAt(list, i)) << "line " << i;
    }
}

// The record number (9 digits) of the record entry a page key names ("$$L" and the number).
std::string RecordOf(const char *pageKey) {
    RequestResult out;
    RequestC0205::Instance()->Send(out, "L-BIB", int32_t(std::strtol(pageKey, nullptr, 10)),
                                   "L-BIB", ' ');
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    const std::string text = RequestC0205::Instance()->ReplyText();
    EXPECT_EQ(text.compare(0, 3, "$$L"), 0) << text;
    return text.size() >= 12 ? text.substr(3, 9) : "";
}

// The title of the record an entry stands for (C0205 with INDEX: "$$a" and the title).
std::string TitleOf(int32_t sequence) {
    RequestResult out;
    RequestC0205::Instance()->Send(out, "L-BIB", sequence, "L-BIB", '$');
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    std::string text = RequestC0205::Instance()->ReplyText();
    EXPECT_EQ(text.compare(0, 3, "$$a"), 0) << text;
    return text.size() > 3 ? text.substr(3) : "";
}

class ScanListServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_scan_", nullptr, true));
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        ASSERT_EQ(settings->LoadLibraryTables("L-BIB", "ENG"), 1);
        settings->currentLibrary = "L-BIB";
        // Column 1 the record's own code; 2 a second column of its library; 3 and 4 others.
        SetRows({{"HEAD", "L-BIB", "L-BIB", "L-ITM", "L-XYZ"},
                 {"245##a", "TIT", "TIT_", "TIT", "TIT"},
                 {"245##b", "TIT"},
                 {"245###", "TIT"}},
                "b");
        frame.Create(nullptr, 0, {0, 0, 1000, 700}, "frame");
        doc.SetLibrary("L-BIB");
        doc.InsertLine(U16("A245 1aM"), 0);
        doc.InsertLine(U16("A\x01  \x01 bsub"), 1);
        doc.cursorLine = 0;
        OpenRecordStandInCalls().clear();
    }
    void TearDown() override {
        frame.Destroy();
        DialogsServerTest::TearDown();
    }
    void SetRows(const std::vector<std::vector<std::string>> &cells, const std::string &subfields) {
        std::vector<ScanRow> &rows = settings->Current().scanRows;
        rows.clear();
        for (const auto &r : cells) {
            ScanRow row;
            for (size_t i = 0; i < r.size(); ++i) row.columns[i] = r[i];
            row.subfields = subfields;
            rows.push_back(row);
        }
    }
    void SetOwnCode(const std::string &code) {
        for (size_t r = 1; r < settings->Current().scanRows.size(); ++r)
            settings->Current().scanRows[r].columns[1] = code;
    }
    int Scan(int local, int whole, std::function<void(UiTestDriver &)> steps) {
        driver->OnNextModal(std::move(steps));
        return ShowScanList(&frame, &doc, local, whole);
    }

    UiFrameWindow frame;
    RecordDocument doc;
};

TEST_F(ScanListServer, FillsUntilTheListScrollsAndPagesBothWays) {
    bool ran = false;
    EXPECT_EQ(Scan(1, 0, [&](UiTestDriver &d) {
        ran = true;
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        RequestC0208 &browse = *RequestC0208::Instance();
        EXPECT_EQ(d.Control(ScanList::kList)->Parent()->Text(), "Scan L-BIB TIT");
        EXPECT_FALSE(list->CaptionLine().empty());
        ASSERT_EQ(list->Count(), 16); // 1 line before the start text and 15 from it
        EXPECT_EQ(list->Selection(), 1);
        EXPECT_LT(TermAt(list, 0), "M");
        EXPECT_GE(TermAt(list, 1), "M");
        EXPECT_TRUE(d.Enabled(ScanList::kExpand)); // a line of one record

        const std::string selected0 = KeyAt(list, list->Selection());
        app->AdvanceClock(1); // the deferred fill: the first page scrolls already
        EXPECT_EQ(list->Count(), 16);
        EXPECT_GT(list->MaxTopIndex(), 0) << "the list scrolls";
        EXPECT_EQ(KeyAt(list, list->Selection()), selected0);
        ASSERT_TRUE(browse.HasBackKey() && browse.HasForwardKey());

        // More on both sides: Home and End are refused.
        const int selected = list->Selection();
        d.FocusOn(ScanList::kList);
        d.PressKey(VK_HOME);
        d.PressKey(VK_END);
        EXPECT_EQ(list->Selection(), selected);

        // Down from the last line: the next page, beginning with the record its key names;
        // the selection moves one line on.
        int before = list->Count();
        const std::string next = RecordOf(browse.ForwardKey());
        d.ClickListLine(ScanList::kList, before - 1);
        d.PressKey(VK_DOWN);
        ASSERT_EQ(list->Count(), before + 16);
        EXPECT_EQ(KeyAt(list, before).substr(14), next);
        EXPECT_EQ(list->Selection(), before) << "the line after the former last";

        // Scrolled to the top: the page before, ending with the record its key names, the
        // former first line the top line; the selected entry stays selected.
        before = list->Count();
        const std::string back = RecordOf(browse.BackKey());
        const std::string first = KeyAt(list, 0), selectedKey = KeyAt(list, list->Selection());
        list->SetTopIndex(0);
        app->Send(list, UI_VSCROLL, UI_SB_ENDSCROLL, 0);
        ASSERT_EQ(list->Count(), before + 16);
        EXPECT_EQ(KeyAt(list, 15).substr(14), back);
        EXPECT_EQ(KeyAt(list, 16), first);
        EXPECT_EQ(list->TopIndex(), 16);
        EXPECT_EQ(KeyAt(list, list->Selection()), selectedKey);

        // Up from the first line pages too when there is more before.
        if (browse.HasBackKey()) {
            before = list->Count();
            d.ClickListLine(ScanList::kList, 0);
            d.PressKey(VK_UP);
            EXPECT_EQ(list->Count(), before + 16);
            EXPECT_EQ(list->Selection(), 15) << "the line before the former first";
        }
        ExpectIndexOrder(list);
        d.Press(IDCANCEL);
    }), 2);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Narrow(doc.Line(0)), "A245 1aM") << "Cancel leaves the record";
}

// A dialog twice its height before the first tick: the first page no longer makes the list
// scroll, so the deferred fill pages on until it does, without gaps or repeats, the selected
// entry kept.
TEST_F(ScanListServer, TheFirstFillPagesOnUntilTheListScrolls) {
    EXPECT_EQ(Scan(1, 0, [&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        UiWindow *scan = list->Parent();
        const UiRect r = scan->Rect();
        scan->Move({r.left, r.top, r.right, r.top + 2 * r.Height()});
        ASSERT_EQ(list->MaxTopIndex(), 0);
        const std::string selected = KeyAt(list, list->Selection());
        const std::string next = RecordOf(RequestC0208::Instance()->ForwardKey());
        app->AdvanceClock(1);
        const int filled = list->Count();
        EXPECT_GT(filled, 16);
        EXPECT_GT(list->MaxTopIndex(), 0) << "the list scrolls";
        EXPECT_EQ(KeyAt(list, list->Selection()), selected);
        ExpectIndexOrder(list);
        if (RequestC0208::Instance()->HasForwardKey()) {
            // Forward pages only: the one before the last did not make the list scroll.
            EXPECT_EQ((filled - 16) % 16, 0);
            EXPECT_EQ(KeyAt(list, 16).substr(14), next) << "the second page follows the first";
            int used = 0;
            for (int i = 0; i < filled - 16; ++i) used += list->ItemHeight(i);
            EXPECT_LE(used, list->Rect().Height());
        }
        d.Press(IDCANCEL);
    }), 2);
}

TEST_F(ScanListServer, AtTheStartOfTheIndexHomeIsTaken) {
    doc.LineAt(0) = U16("A245 1a0");
    EXPECT_EQ(Scan(1, 0, [&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        // Nothing before "0": the selection is still index 1.
        ASSERT_GE(list->Count(), 2);
        EXPECT_EQ(list->Selection(), 1);
        app->AdvanceClock(1);
        EXPECT_FALSE(RequestC0208::Instance()->HasBackKey());
        d.ClickListLine(ScanList::kList, 3);
        d.PressKey(VK_HOME);
        EXPECT_EQ(list->Selection(), 0);
        if (RequestC0208::Instance()->HasForwardKey()) {
            d.PressKey(VK_END);
            EXPECT_EQ(list->Selection(), 0) << "End refused while there is more after";
        }
        d.Press(IDCANCEL);
    }), 2);
}

// The heading of the line at the start text taken by OK (and by a double click), per marker:
// "$" INDEX gives "$$a" and the title, a blank the record's link first, ":c" TARGET the title
// in subfield c, "_" JUMP the title alone.
TEST_F(ScanListServer, TakesTheHeadingByItsMarker) {
    struct Case {
        const char *code;
        int whole;
        bool doubleClick;
    } cases[] = {{"TIT$", 1, false}, {"TIT", 1, true}, {"TIT:c", 1, false},
                 {"TIT", 0, false},  {"TIT$", 0, true}, {"TIT_", 0, false}, {"TIT:b", 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.whole ? " field" : " subfield"));
        while (doc.LineCount() > 0) doc.RemoveLine(0);
        doc.InsertLine(U16("A245 1aM"), 0);
        doc.InsertLine(U16("A\x01  \x01 bsub"), 1);
        doc.cursorLine = c.whole ? 1 : 0;
        doc.cursorColumn = 9;
        SetOwnCode(c.code);
        std::string key;
        ASSERT_EQ(Scan(1, c.whole, [&](UiTestDriver &d) {
            AListBox *list = ListOf(d);
            ASSERT_NE(list, nullptr);
            key = KeyAt(list, list->Selection());
            if (c.doubleClick) d.DoubleClickListLine(ScanList::kList, list->Selection());
            else d.Press(IDOK);
        }), 1);
        ASSERT_EQ(key.size(), 23u) << key;
        const std::string title = TitleOf(int32_t(std::strtol(key.substr(0, 9).c_str(), nullptr, 10)));
        const std::string record = key.substr(14, 9);
        EXPECT_EQ(doc.cursorColumn, 7);
        std::vector<std::string> lines;
        for (int i = 0; i < doc.LineCount(); ++i) lines.push_back(Narrow(doc.Line(i)).substr(6));
        const std::string code = c.code;
        if (!c.whole) {
            EXPECT_EQ(doc.cursorLine, 0);
            const bool link = code == "TIT" || code == "TIT:b";
            EXPECT_EQ(lines, (std::vector<std::string>{"a" + (link ? record : "") + title, "bsub"}));
        } else if (code == "TIT$") {
            EXPECT_EQ(doc.cursorLine, 0);
            EXPECT_EQ(lines, (std::vector<std::string>{"a" + title, "bsub"}));
        } else if (code == "TIT") {
            EXPECT_EQ(lines, (std::vector<std::string>{"L" + record, "a" + title, "bsub"}));
            EXPECT_EQ(doc.cursorLine, 0);
            EXPECT_EQ(Narrow(doc.Line(0)).substr(0, 6), "A245 1") << "the field's first line";
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{"L" + record, "c" + title, "a ", "bsub"}));
        }
    }
}

TEST_F(ScanListServer, ExpandIsForOneRecordAndTheChosenRecordGoesToTheFrame) {
    int32_t number = 0;
    EXPECT_EQ(Scan(1, 0, [&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        // A line whose key is the entry's sequence alone.
        TabColLine line;
        line.EnsureColumnTable();
        line.AddField('L', "term");
        line.SetKey("000000001");
        const int at = list->AddLine(line.BuildLine("CONNECT", 'L'));
        d.ClickListLine(ScanList::kList, at);
        EXPECT_FALSE(d.Enabled(ScanList::kExpand));
        d.ClickListLine(ScanList::kList, 1);
        EXPECT_TRUE(d.Enabled(ScanList::kExpand));
        number = int32_t(std::strtol(KeyAt(list, 1).substr(14, 9).c_str(), nullptr, 10));
        d.OnNextModal([](UiTestDriver &full) {
            EXPECT_NE(full.Control(ShowDocFull::kList), nullptr) << "the record in full";
            full.Press(ShowDocFull::kSelect);
        });
        d.Press(ScanList::kExpand);
    }), 2);
    ASSERT_EQ(OpenRecordStandInCalls().size(), 1u);
    EXPECT_EQ(OpenRecordStandInCalls()[0].library, "L-BIB");
    EXPECT_EQ(OpenRecordStandInCalls()[0].number, number);
    EXPECT_EQ(OpenRecordStandInCalls()[0].mode, 4);
}

TEST_F(ScanListServer, FullShowsTheEntrysRecordsAndCancelKeepsTheList) {
    // Cancel in the record display: the scan list stays open, nothing is opened.
    EXPECT_EQ(Scan(1, 0, [&](UiTestDriver &d) {
        UiWindow *scan = d.Control(ScanList::kList)->Parent();
        d.OnNextModal([](UiTestDriver &shown) { shown.Press(IDCANCEL); });
        d.Press(ScanList::kFull);
        d.ActIn(*scan);
        EXPECT_NE(ListOf(d), nullptr);
        EXPECT_TRUE(OpenRecordStandInCalls().empty());
        // A record chosen: the list closes with Cancel and the frame opens it in mode 4.
        d.OnNextModal([](UiTestDriver &shown) {
            if (shown.Control(ShowDocFull::kSelect) != nullptr) {
                shown.Press(ShowDocFull::kSelect);
                return;
            }
            shown.OnNextModal([](UiTestDriver &full) { full.Press(ShowDocFull::kSelect); });
            shown.Press(ShowDocShort::kSelect);
        });
        d.Press(ScanList::kFull);
    }), 2);
    ASSERT_EQ(OpenRecordStandInCalls().size(), 1u);
    EXPECT_EQ(OpenRecordStandInCalls()[0].library, "L-BIB");
    EXPECT_GT(OpenRecordStandInCalls()[0].number, 0);
    EXPECT_EQ(OpenRecordStandInCalls()[0].mode, 4);
}

TEST_F(ScanListServer, AnOtherScanAsksForTheLibrary) {
    // Candidates: L-BIB (its second column), L-ITM and L-XYZ, which library.ini does not name.
    driver->ExpectBox("L-XYZ is not in library.ini", IDOK);
    std::vector<std::string> keys;
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *list = dynamic_cast<AListBox *>(d.Control(CatalogueListDialog::kList));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->Count(); ++i) keys.push_back(KeyAt(list, i));
        EXPECT_EQ(list->Selection(), 0);
        d.OnNextModal([&](UiTestDriver &scan) {
            EXPECT_EQ(scan.Control(ScanList::kList)->Parent()->Text(), "Scan L-BIB TIT_");
            scan.Press(IDCANCEL);
        });
        d.Press(IDOK);
    });
    EXPECT_EQ(ShowScanList(&frame, &doc, 0, 0), 2);
    EXPECT_EQ(keys, (std::vector<std::string>{"L-BIB", "L-ITM"}));

    // Cancel in the library choice ends the scan without a request or a message.
    driver->ExpectBox("L-XYZ is not in library.ini", IDOK);
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    EXPECT_EQ(ShowScanList(&frame, &doc, 0, 0), 2);
}

TEST_F(ScanListServer, JumpToStartsTheListAtTheTextTyped) {
    EXPECT_EQ(Scan(1, 0, [&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        const std::string title = TitleOf(SequenceAt(list, 1));
        std::string shown;
        UiWindow *scan = d.Control(ScanList::kList)->Parent();
        d.OnNextModal([&](UiTestDriver &jump) {
            auto *edit = dynamic_cast<AUnicodeEdit *>(jump.Control(ScanJump::kText));
            ASSERT_NE(edit, nullptr);
            shown = edit->TextUtf8();
            EXPECT_TRUE(jump.Enabled(IDOK));
            jump.FocusOn(ScanJump::kText);
            jump.PressKey(VK_END);
            for (size_t i = 0; i < shown.size(); ++i) jump.PressKey(VK_BACK);
            EXPECT_EQ(edit->TextUtf8(), "");
            EXPECT_FALSE(jump.Enabled(IDOK)) << "no text, no OK";
            jump.TypeInto(ScanJump::kText, "C");
            EXPECT_TRUE(jump.Enabled(IDOK));
            // The codes of the scan library's columns, each once, the current one selected.
            auto *combo = dynamic_cast<VembaComboBox *>(jump.Control(ScanJump::kCode));
            ASSERT_NE(combo, nullptr);
            std::vector<std::string> codes;
            for (const VembaComboBox::Entry &e : combo->Entries()) codes.push_back(e.value);
            EXPECT_EQ(codes, (std::vector<std::string>{"TIT", "TIT_"}));
            std::string code;
            combo->GetSelectedText(&code);
            EXPECT_EQ(code, "TIT");
            combo->SelectByText("TIT_");
            jump.Press(IDOK);
        });
        d.ClickListLine(ScanList::kList, 1);
        d.Press(ScanList::kJumpTo);
        d.ActIn(*scan);
        EXPECT_EQ(shown, title.substr(0, 250));
        EXPECT_EQ(scan->Text(), "Scan L-BIB TIT_") << "the code chosen";
        EXPECT_EQ(list->Selection(), 1);
        EXPECT_LT(TermAt(list, 0), "C");
        EXPECT_GE(TermAt(list, 1), "C");
        EXPECT_GT(list->MaxTopIndex(), 0) << "filled at once";
        ExpectIndexOrder(list);
        d.Press(IDCANCEL);
    }), 2);
}

// Normalisation (C0211, which Server answers unchanged) comes before a whole-field scan and a
// subfield scan on the field's first line, never before one on a continuation line.
TEST_F(ScanListServer, NormalisesOnlyFromTheFieldsFirstLine) {
    struct Case {
        int line, whole;
        bool normalised;
        const char *sent;
    } cases[] = {{1, 0, false, ""}, {0, 0, true, "M"}, {1, 1, true, "$$aM$$bsub"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        RequestResult out;
        RequestC0211::Instance()->Send(out, "L-BIB", "245 1", "probe");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        doc.cursorLine = c.line;
        EXPECT_EQ(Scan(1, c.whole, [](UiTestDriver &d) { d.Press(IDCANCEL); }), 2);
        EXPECT_STREQ(RequestC0211::Instance()->ReplyText(), c.normalised ? c.sent : "probe");
    }
}

// A first page Server refuses is shown with Server's message and the list is not shown.
TEST_F(ScanListServer, ARefusedFirstPageShowsServersMessage) {
    SetOwnCode("ZZZ");
    driver->ExpectBox("", IDOK);
    bool shown = false;
    EXPECT_EQ(Scan(1, 0, [&](UiTestDriver &d) {
        shown = true;
        d.Press(IDCANCEL);
    }), 2);
    EXPECT_FALSE(shown);
    ASSERT_EQ(driver->Boxes().size(), 1u);
    EXPECT_NE(LastRequestResult.error_code, 0);
    EXPECT_NE(driver->Boxes()[0].text.find(LastRequestResult.error_text), std::string::npos)
        << driver->Boxes()[0].text << " / " << LastRequestResult.error_text;
}

struct HeldPanes : EditorPanes {
    const RecordDocument *held = nullptr;
    bool HoldsRecord(const RecordDocument *record) const override { return record == held; }
};

// Through the editor's SUB_SCAN_LOCAL: the heading replaces the subfield and the record is no
// longer saved.
TEST_F(ScanListServer, TheEditorsSubfieldScanChangesTheRecord) {
    RecordEditor editor;
    editor.Create(&frame, 100, {0, 0, 900, 600});
    RecordDocument record{&editor};
    record.SetLibrary("L-BIB");
    record.InsertLine(U16("A245 1aM"), 0);
    record.InsertLine(U16("A\x01  \x01 bsub"), 1);
    record.loaded = true;
    record.savedFlag = true;
    record.cursorLine = record.selectionStartLine = record.selectionEndLine = 0;
    record.cursorColumn = record.selectionStartColumn = record.selectionEndColumn = 8;
    editor.SetDocument(&record);
    HeldPanes panes;
    panes.held = &record;
    editor.SetPaneManager(&panes);
    SetOwnCode("TIT_");
    std::string key;
    driver->OnNextModal([&](UiTestDriver &d) {
        AListBox *list = ListOf(d);
        ASSERT_NE(list, nullptr);
        key = KeyAt(list, list->Selection());
        d.Press(IDOK);
    });
    editor.ScanSubfield(1);
    ASSERT_EQ(key.size(), 23u);
    EXPECT_EQ(Narrow(record.Line(0)), "A245 1a" + TitleOf(int32_t(std::strtol(key.substr(0, 9).c_str(), nullptr, 10))));
    EXPECT_FALSE(record.savedFlag);
    editor.Destroy();
}

// [Scan] IncludeAUTData: "Y" (the default) sends include_aut_data "Y", any other value "N".
TEST_F(ScanListServer, IncludeAuthorityDataFollowsTheSetting) {
    struct Case {
        const char *value;
        bool include;
    } cases[] = {{nullptr, true}, {"Y", true}, {"N", false}, {"y", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        // No other test writes the key: the first case reads the default.
        if (c.value != nullptr) ASSERT_EQ(WriteProgramSetting("Scan", "IncludeAUTData", c.value), 1);
        RequestC0208::Instance()->option = !c.include;
        EXPECT_EQ(Scan(1, 0, [](UiTestDriver &d) { d.Press(IDCANCEL); }), 2);
        EXPECT_EQ(RequestC0208::Instance()->option, c.include);
    }
}

} // namespace
