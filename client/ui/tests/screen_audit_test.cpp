// The screen audit over a small window tree that holds one of each fault, beside a clean one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/ui/grid.h"
#include "client/ui/html_view.h"
#include "client/ui/screen_audit.h"
#include "client/ui/tests/ui_support.h"

namespace {

using UiScreenAudit = UiTest;

// The audited screen: a shown dialog of 300 x 200.
void ShowDialog(UiWindow &dialog, const char *title) {
    ASSERT_TRUE(dialog.Create(nullptr, 1, {0, 0, 300, 200}, title));
    dialog.Show(true);
}

std::vector<std::string> lines(const std::vector<UiAuditFinding> &findings) {
    std::vector<std::string> out;
    for (const auto &f : findings) out.push_back(FormatAuditFinding("p", f));
    return out;
}

TEST_F(UiScreenAudit, TheFontMeasureAndTheWordTests) {
    // DejaVu Sans at 10 points: "M" 11.5 px, "i" 3.7 px, "Loan" 32.2 px (rounded up).
    EXPECT_EQ(AuditTextWidth("M"), 12);
    EXPECT_EQ(AuditTextWidth("i"), 4);
    EXPECT_EQ(AuditTextWidth("Loan"), 33);
    EXPECT_EQ(AuditTextWidth(""), 0);
    for (const char *name : {"OrderNo1", "ETermsSign", "NoItems", "NO_ITEMS", "emList"})
        EXPECT_TRUE(AuditLooksInternal(name)) << name;
    for (const char *word : {"Order number", "OK", "ISBN", "Loan", "VEW", "Sub-library", "25.00"})
        EXPECT_FALSE(AuditLooksInternal(word)) << word;
    EXPECT_EQ(AuditForeignFormats("Due 29.01.2027, 25.00 EUR"), std::vector<std::string>{});
    EXPECT_EQ(AuditForeignFormats("LOAN_DATE 20270101"), std::vector<std::string>{"20270101"});
    EXPECT_EQ(AuditForeignFormats("01-01-27"), std::vector<std::string>{"01-01-27"});
    EXPECT_EQ(AuditForeignFormats("on 01 01 2027 for 25,00"), (std::vector<std::string>{"01 01 2027", "25,00"}));
    // A time stamp as stored, whole; the configured form with its time is none.
    EXPECT_EQ(AuditForeignFormats("20261120101500"), std::vector<std::string>{"20261120101500"});
    EXPECT_EQ(AuditForeignFormats("20.11.2026 10:15"), std::vector<std::string>{});
    // A barcode holds no day.
    EXPECT_EQ(AuditForeignFormats("20001000000001"), std::vector<std::string>{});
    EXPECT_EQ(AuditForeignFormats("30002000000001"), std::vector<std::string>{});
}

TEST_F(UiScreenAudit, EachFaultIsOneLineAndAListedOneIsKept) {
    UiWindow dialog(UiKind::Dialog);
    ShowDialog(dialog, "Hold");
    if (HasFatalFailure()) return;
    auto add = [&](UiKind kind, int id, UiRect r, const std::string &text) {
        UiWindow *w = dialog.AddChild(kind, id, r, text);
        w->Show(true);
        return w;
    };
    add(UiKind::Static, 10, {10, 10, 200, 30}, "Unable to Find Id Hold.Static.Item in File: window.dat");
    add(UiKind::Static, 11, {10, 40, 100, 60}, "OrderNo1");
    add(UiKind::Button, 12, {10, 70, 40, 90}, "Renewal checks");          // cut
    add(UiKind::Static, 13, {120, 40, 200, 60}, "Title");
    add(UiKind::Static, 14, {150, 50, 220, 70}, "Author");                 // over 13
    add(UiKind::Button, 15, {250, 180, 320, 210}, "Close");                // beyond the edge
    add(UiKind::Static, 16, {10, 100, 200, 120}, "Due 20270101");
    add(UiKind::Static, 17, {10, 130, 40, 170}, "");                       // no caption, no room asked
    add(UiKind::Edit, 18, {60, 130, 100, 150}, "");
    UiWindow *hidden = add(UiKind::Static, 19, {0, 0, 900, 900}, "OrderNo2");
    hidden->Show(false);
    add(UiKind::Tab, 21, {10, 180, 200, 170}, "");                         // squeezed by a low pane
    add(UiKind::ListBox, 22, {}, "");                                      // parked: not squeezed
    auto grid = std::make_unique<UiGrid>();
    ASSERT_TRUE(grid->Create(&dialog, 20, {220, 10, 295, 100}));
    grid->Show(true);
    grid->AddColumn("", 30);
    grid->AddColumn("Due", 40);
    grid->AddRow({"x", "29.01.2027"});
    const std::vector<std::string> expected = {
        "p | s | STATIC 10 | text: a fallback: Unable to Find Id Hold.Static.Item in File: window.dat",
        "p | s | STATIC 11 | text: an internal name: OrderNo1",
        "p | s | BUTTON 12 | layout: \"Renewal checks\" needs 120 px, has 30",
        "p | s | BUTTON 15 | layout: outside its parent DIALOG 1 (300 x 200)",
        "p | s | STATIC 13 | layout: \"Title\" overlaps STATIC 14 \"Author\"",
        "p | s | STATIC 16 | format: \"20270101\" in \"Due 20270101\"",
        "p | s | TAB 21 | layout: squeezed to 190 x -10",
        "p | s | GRID 20 | list: column 0 has no header",
        "p | s | GRID 20 | list: column 1 (Due) is 40 px, \"29.01.2027\" needs 81",
    };
    std::vector<std::string> got = lines(AuditScreen(dialog, "s"));
    for (const auto &e : expected) EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e;
    EXPECT_EQ(got.size(), expected.size()) << testing::PrintToString(got);
    // A row of the table keeps its finding; a row without a reason keeps nothing.
    const std::string table = "# kept\n* | s | STATIC 11 | text | a demo's code\np | s | GRID 20 | list |\n";
    std::vector<UiAuditFinding> open = AuditUnlisted("p", AuditScreen(dialog, "s"), table);
    EXPECT_EQ(open.size(), expected.size() - 1);
    for (const auto &f : open) EXPECT_NE(f.control, "STATIC 11");
}

// A view reaches its controls by its scroll bars: a control outside what they scroll over
// (the client area where a view shows no bar) is cut by its pane; one they reach is none.
TEST_F(UiScreenAudit, AViewsControlBeyondWhatItsBarsScrollOverIsCut) {
    using Bar = UiWindow::ScrollBarState;
    struct Case {
        const char *what;
        Bar vertical;
        UiRect save;  // as the view shows it (scrolled by the bar's position)
        std::string finding;
    } cases[] = {
        {"no bar, below the pane", {}, {10, 220, 80, 240},
         "p | s | BUTTON 12 | layout: cut by its pane VIEW 1: reaches 10,220 to 80,240 (300 x 200, scrolls over 300 x 200)"},
        {"no bar, inside", {}, {10, 170, 80, 190}, ""},
        {"a bar over it", {true, 260, 200, 0}, {10, 220, 80, 240}, ""},
        {"a bar over it, scrolled", {true, 260, 200, 60}, {10, 160, 80, 180}, ""},
        {"beyond the bar's range", {true, 230, 200, 0}, {10, 220, 80, 240},
         "p | s | BUTTON 12 | layout: cut by its pane VIEW 1: reaches 10,220 to 80,240 (284 x 200, scrolls over 284 x 230)"},
        {"above the origin", {true, 260, 200, 10}, {10, -20, 80, 0},
         "p | s | BUTTON 12 | layout: cut by its pane VIEW 1: reaches 10,-10 to 80,10 (284 x 200, scrolls over 284 x 260)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UiWindow view(UiKind::View);
        ASSERT_TRUE(view.Create(nullptr, 1, {0, 0, 300, 200}, ""));
        view.Show(true);
        view.SetScrollBar(true, c.vertical);
        view.AddChild(UiKind::Button, 12, c.save, "Save")->Show(true);
        const std::vector<std::string> got = lines(AuditScreen(view, "s"));
        EXPECT_EQ(got, c.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.finding});
    }
}

// A window that tells its columns and their rows' texts: a column narrower than the widest
// word of its values is a finding; a value that wraps between words, or fits, is none.
TEST_F(UiScreenAudit, AToldColumnNarrowerThanItsWidestWordOrAValueInAStoredFormIsAFinding) {
    class Columns : public UiWindow, public UiAuditedColumns {
    public:
        Columns() : UiWindow(UiKind::Window) {}
        std::vector<std::pair<std::string, int>> AuditedColumns() const override {
            return {{"Status", 24}, {"Title", 120}, {"Date", 60}, {"Logged", 140}};
        }
        std::vector<std::string> AuditedColumnValues(int column) const override {
            if (column == 0) return {"NEW", "X"};
            if (column == 1) return {"A title long enough to wrap over its rows"};
            if (column == 2) return {"29.01.2027"};
            return {"20261120101500", "20.11.2026 10:15"};
        }
    };
    UiWindow dialog(UiKind::Dialog);
    ShowDialog(dialog, "List");
    if (HasFatalFailure()) return;
    Columns list;
    ASSERT_TRUE(list.Create(&dialog, 30, {10, 10, 290, 190}, ""));
    list.Show(true);
    EXPECT_EQ(lines(AuditScreen(dialog, "s")),
              (std::vector<std::string>{"p | s | WINDOW 30 | list: column 0 (Status) is 24 px, \"NEW\" needs 36",
                                        "p | s | WINDOW 30 | list: column 2 (Date) is 60 px, \"29.01.2027\" needs 81",
                                        // a row's value in a stored form, not the configured one
                                        "p | s | WINDOW 30 | format: \"20261120101500\" in \"20261120101500\""}));
}

// An HTML view's document is read as it is shown: its dates and amounts, not its markup.
TEST_F(UiScreenAudit, AShownDocumentsDatesAndAmountsAreRead) {
    UiWindow dialog(UiKind::Dialog);
    ShowDialog(dialog, "Balance");
    if (HasFatalFailure()) return;
    AWebBrowser2 view;
    ASSERT_TRUE(view.Create(&dialog, 40, {10, 10, 290, 190}, ""));
    view.Show(true);
    struct Case {
        const char *document;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"<html><body><table><tr><td>ALC</td><td>42.00</td></tr><tr><td>Due</td><td>29.01.2027</td></tr>"
         "</table></body></html>",
         {}},
        {"<html><body><pre>ALC        42,00\nIAL         7.50</pre></body></html>",
         {"p | s | BROWSER 40 | format: \"42,00\" in the document's \"ALC        42,00\""}},
        {"<AMOUNT>6,00</AMOUNT><DATE>20270101</DATE>",
         {"p | s | BROWSER 40 | format: \"6,00\" in the document's \"6,00\"",
          "p | s | BROWSER 40 | format: \"20270101\" in the document's \"20270101\""}},
        // markup, a comment, a style sheet and a script show nothing
        {"<html><head><style>td { width: 1,50em }</style><script>var d = 20270101;</script></head>"
         "<!-- 25,00 --><body><td class=\"20270101\" width=\"3,50\">25.00</td></body></html>",
         {}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(view.ShowText(c.document));
        EXPECT_EQ(lines(AuditScreen(dialog, "s")), c.found) << c.document;
    }
}

// Each tab of a tab strip is chosen as a click chooses it and audited; the first comes back.
TEST_F(UiScreenAudit, EveryTabIsChosenAndAudited) {
    UiWindow dialog(UiKind::Dialog);
    ShowDialog(dialog, "Form");
    if (HasFatalFailure()) return;
    UiWindow *tab = dialog.AddChild(UiKind::Tab, 30, {0, 0, 300, 20}, "");
    tab->Show(true);
    tab->AddItem("General");
    tab->AddItem("Vendor");
    tab->SetSelection(0);
    UiWindow *first = dialog.AddChild(UiKind::Static, 31, {10, 30, 100, 50}, "Order");
    UiWindow *second = dialog.AddChild(UiKind::Static, 32, {10, 30, 100, 50}, "OrderNo1");
    first->Show(true);
    second->Show(false);
    int chosen = 0;
    dialog.On(UI_COMMAND, [&](const UiEvent &e) -> int64_t {
        if (e.wparam != MakeCommandParam(30, UI_LBN_SELCHANGE)) return 0;
        ++chosen;
        first->Show(tab->Selection() == 0);
        second->Show(tab->Selection() == 1);
        return 1;
    });
    int screens = 0;
    std::vector<std::string> got = lines(AuditScreenTabs(*app, dialog, "form", &screens));
    EXPECT_EQ(screens, 2);
    EXPECT_EQ(got, std::vector<std::string>{"p | form, tab Vendor | STATIC 32 | text: an internal name: OrderNo1"});
    EXPECT_EQ(chosen, 2);  // the second tab, then the first again
    EXPECT_EQ(tab->Selection(), 0);
    EXPECT_TRUE(first->Visible());
}

}  // namespace
