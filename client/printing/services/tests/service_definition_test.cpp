// Service definition files read by the batch-service dialog: which load and, for those that do
// not, the line the failure names.
#include "client/printing/services/service_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "client/printing/tests/printing_support.h"
#include "client/text/fonts.h"

namespace {

// Ends in a newline so that the declaration is a line of its own. The table below has a case that
// leaves it out, and the failure then names the start tag found in its place.
const std::string kDecl = "<?xml version=\"1.0\"?>\n";

// Supplies a title and a proc around the controls, so a case that fails does so because of its
// controls. Tags go one to a line because a failure is reported as the text of a line; the
// controls passed in must end in a newline, or the closing service tag would join their last line.
std::string service(const std::string &controls) {
    return kDecl + "<service>\n<title>Overdue letters</title>\n<proc>p_overdue</proc>\n" +
           controls + "</service>\n";
}

// The number is not checked here, so a test can ask for a position that the dialog refuses:
// edit(60) yields the line <argname>a60</argname>, which is the error expected for position 60.
std::string edit(int argument) {
    return "<control>\n<edit>\n<label>Text</label>\n<argname>a" + std::to_string(argument) +
           "</argname>\n</edit>\n</control>\n";
}

// Copies are identical, argname included, so repeated controls share one argument number. A count
// of zero or less gives an empty string.
std::string repeat(const std::string &block, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += block;
    return s;
}

// What `date` answers for the offset, eight digits.
std::string dateCommand(const char *offset) {
    // The offset is put between single quotes for the shell, so it must not contain one itself.
    // The -d option is that of GNU date.
    std::string cmd = std::string("date -d '") + offset + "' +%Y%m%d";
    FILE *p = popen(cmd.c_str(), "r");
    // Starting empty means that a failed popen ends in an empty string.
    char buf[32] = "";
    if (p != nullptr) {
        // After a read error fgets leaves the buffer's contents undefined, so it is emptied again.
        if (std::fgets(buf, sizeof buf, p) == nullptr) buf[0] = '\0';
        pclose(p);
    }
    std::string s = buf;
    // date ends its output with a newline, which would make the comparison with a control's
    // initial value fail.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Outcome of one load. It owns the dialog, so references a test takes into the rows stay usable
// only while this object lives.
struct Loaded {
    bool ok = false;
    std::string error;
    std::unique_ptr<AServiceDlg> dlg;
};

// Goes through a real file because LoadDefinition takes a path, and builds a new dialog for each
// call so that no state passes between cases. The defaults matter: the null language table is what
// makes the report_lng case fail, and the non-empty library is what lets expand kinds load.
void load(const std::string &text, Loaded &out, const LanguageTable *languages = nullptr,
          const std::string &library = "L-BIB") {
    // Counts across all tests in the process, giving def1.xml, def2.xml and so on, so no call
    // overwrites an earlier definition.
    static int n = 0;
    static PrintRoots roots;
    const std::string path = roots.path() + "/def" + std::to_string(++n) + ".xml";
    WriteText(path, text);
    out.dlg = std::make_unique<AServiceDlg>(library, languages);
    out.ok = out.dlg->LoadDefinition(path);
    out.error = out.dlg->ErrorLine();
}

TEST(ServiceDefinition, LoadsOrNamesTheFailingLine) {
    struct Case {
        const char *name;
        std::string text;
        bool loads;
        // Exact text of the failing line, or empty when the definition loads.
        std::string error;
    } cases[] = {
        {"declaration after empty lines", "\n\n" + service(edit(1)), true, ""},
        {"first line a start tag", "<service>\n" + edit(1) + "</service>\n", false, "<service>"},
        {"argname of one character", service("<control>\n<edit>\n<argname>7</argname>\n</edit>\n</control>\n"),
         false, "<argname>7</argname>"},
        {"edit without argname", service("<control>\n<edit>\n<label>x</label>\n</edit>\n</control>\n"),
         false, "</edit>"},
        {"drop_down with size 0",
         service("<control>\n<drop_down>\n<argname>a1</argname>\n<size>0</size>\n</drop_down>\n</control>\n"),
         false, "<size>0</size>"},
        {"value outside a drop_down item",
         service("<control>\n<drop_down>\n<argname>a1</argname>\n<value>x</value>\n</drop_down>\n</control>\n"),
         false, "<value>x</value>"},
        {"six budget_code controls",
         service(repeat("<control>\n<budget_code>\n<argname>a1</argname>\n</budget_code>\n</control>\n", 6)),
         false, "</budget_code>"},
        {"five budget_code controls",
         service(repeat("<control>\n<budget_code>\n<argname>a1</argname>\n</budget_code>\n</control>\n", 5)),
         true, ""},
        {"31 expand_edit controls",
         service(repeat("<control>\n<expand_edit>\n<argname>a1</argname>\n<source>SUB-LIBRARY</source>\n"
                        "</expand_edit>\n</control>\n",
                        31)),
         false, "</expand_edit>"},
        {"expand_edit with an empty source",
         service("<control>\n<expand_edit>\n<argname>a1</argname>\n<source></source>\n</expand_edit>\n</control>\n"),
         false, "<source></source>"},
        {"report_lng without a language table",
         service("<control>\n<report_lng>\n<argname>a3</argname>\n</report_lng>\n</control>\n"), false,
         "</report_lng>"},
        {"position 60", service(edit(60)), false, "<argname>a60</argname>"},
        {"position 50", service(edit(50)), true, ""},
        {"expand_checkbox without a source",
         service("<control>\n<expand_checkbox>\n<argname>a2</argname>\n</expand_checkbox>\n</control>\n"),
         false, "</expand_checkbox>"},
        {"empty empty_line",
         service("<control>\n<expand_drop_down>\n<argname>a2</argname>\n<source>UNITS</source>\n"
                 "<empty_line></empty_line>\n</expand_drop_down>\n</control>\n"),
         false, "<empty_line></empty_line>"},
        {"radio explicit before argname",
         service("<control>\n<radio>\n<source>explicit</source>\n</radio>\n</control>\n"), false,
         "<source>explicit</source>"},
    };
    for (const Case &c : cases) {
        // The checks below are shared by all cases, so this puts the case name in a failure
        // message.
        SCOPED_TRACE(c.name);
        Loaded l;
        load(c.text, l);
        EXPECT_EQ(l.ok, c.loads);
        EXPECT_EQ(l.error, c.error);
    }
}

// Each control element becomes one row and the kind blocks inside it become that row's controls,
// in document order. The checks find rows by index, so a control inserted in the middle shifts
// those after it.
TEST(ServiceDefinition, RowsControlsAndValues) {
    Loaded l;
    load(service("<allow_online>N</allow_online>\n"
                 "<control>\n<label>Code</label>\n"
                 "  <edit>\n  <argname>a7</argname>\n  <size>12</size>\n  <char_case>u</char_case>\n"
                 "  <default> two  blanks </default>\n  </edit>\n"
                 "  <edit_num>\n  <argname>a8</argname>\n  </edit_num>\n</control>\n"
                 "<control>\n<radio>\n<label>Kind</label>\n<argname>a2</argname>\n"
                 "<source>explicit</source>\n"
                 "<ritem>\n<value>A</value>\n<display>All</display>\n</ritem>\n"
                 "<ritem>\n<value>O</value>\n<display>Open</display>\n</ritem>\n</radio>\n</control>\n"
                 "<control>\n<drop_down>\n<argname>a3</argname>\n<size></size>\n<default>B</default>\n"
                 "<cbitem>\n<display>Alpha</display>\n<value>A</value>\n</cbitem>\n"
                 "<cbitem>\n<display>Beta</display>\n<value>B</value>\n</cbitem>\n"
                 "</drop_down>\n</control>\n"
                 "<control>\n<date_time>\n<argname>a4</argname>\n<value>CURRENT-W2</value>\n"
                 "</date_time>\n<date_time>\n<argname>a5</argname>\n<value>CURRENT-X2</value>\n"
                 "</date_time>\n</control>\n"
                 "<control>\n<hidden>\n<argname>a6</argname>\n<value>USER-NAME</value>\n</hidden>\n"
                 "<expand_checkbox>\n<argname>a9</argname>\n<source> SUB-LIBRARY </source>\n"
                 "<empty_line>none_zz</empty_line>\n</expand_checkbox>\n</control>\n"
                 "<control>\n<label_only>\n<label>Note</label>\n</label_only>\n</control>\n"),
         l);
    ASSERT_TRUE(l.ok) << l.error;
    const AServiceDlg &d = *l.dlg;
    EXPECT_EQ(d.Title(), "Overdue letters");
    EXPECT_EQ(d.Proc(), "p_overdue");
    EXPECT_TRUE(d.AllowOnline()); // offered whatever its value
    EXPECT_FALSE(d.IgnorePrintId());
    // Must stop the test on a mismatch, since the indexing below is not bounds-checked.
    ASSERT_EQ(d.Rows().size(), 6u);

    // Two kind blocks in one row share its label.
    const ServiceRow &code = d.Rows()[0];
    EXPECT_EQ(code.label, "Code");
    ASSERT_EQ(code.controls.size(), 2u);
    // The argument is the number after the letter: a7 gives 7.
    EXPECT_EQ(code.controls[0].argument, 7);
    EXPECT_EQ(code.controls[0].size, 12);
    EXPECT_EQ(code.controls[0].char_case, 'U');
    // Blanks in a default are kept, whereas those around a source are trimmed, as the SUB-LIBRARY
    // check further down shows.
    EXPECT_EQ(code.controls[0].initial, " two  blanks ");
    EXPECT_EQ(code.controls[1].kind, ServiceKind::EditNum);
    EXPECT_EQ(code.controls[1].size, -1);

    // No default: the first button is checked.
    const ServiceControl &radio = d.Rows()[1].controls.at(0);
    ASSERT_EQ(radio.items.size(), 2u);
    EXPECT_TRUE(radio.items[0].checked);
    EXPECT_FALSE(radio.items[1].checked);

    const ServiceControl &drop = d.Rows()[2].controls.at(0);
    // An empty size element falls back to 256; an explicit 0 is refused, as the table above shows.
    EXPECT_EQ(drop.size, 256);
    // The default is matched against item values, not display texts: B is the value of the second
    // item, index 1.
    EXPECT_EQ(drop.selected, 1);

    const ServiceRow &dates = d.Rows()[3];
    ASSERT_EQ(dates.controls.size(), 2u);
    // W2 counts back two weeks, hence 14 days.
    EXPECT_EQ(dates.controls[0].initial, dateCommand("-14 days"));
    // X is not a known unit, and the date falls back to today instead of failing the load.
    EXPECT_EQ(dates.controls[1].initial, dateCommand("today"));

    const ServiceRow &last = d.Rows()[4];
    ASSERT_EQ(last.controls.size(), 2u);
    // The keyword is still unreplaced after loading.
    EXPECT_EQ(last.controls[0].initial, "USER-NAME");
    EXPECT_EQ(last.controls[1].source, "SUB-LIBRARY");
    EXPECT_TRUE(last.controls[1].library_bound);
    EXPECT_EQ(last.controls[1].empty_line, 4);
    // A label_only block has no argname, and its argument stays 0.
    EXPECT_EQ(d.Rows()[5].controls.at(0).argument, 0);
}

TEST(ServiceDefinition, RadioDefaultsAndLanguages) {
    Loaded l;
    LanguageTable languages;
    load(service("<ignore_print_id/>\n<ignore_print_id>\n"
                 "<control>\n<radio>\n<argname>a1</argname>\n<default>O</default>\n"
                 "<source>explicit</source>\n"
                 "<ritem>\n<value>A</value>\n<display>All</display>\n</ritem>\n"
                 "<ritem>\n<value>O</value>\n<display>Open</display>\n</ritem>\n</radio>\n</control>\n"
                 "<control>\n<report_lng>\n<argname>a2</argname>\n</report_lng>\n</control>\n"
                 "<control>\n<expand_edit>\n<argname>a3</argname>\n<source>UNITS</source>\n"
                 "</expand_edit>\n</control>\n"),
         l, &languages);
    ASSERT_TRUE(l.ok) << l.error;
    EXPECT_TRUE(l.dlg->IgnorePrintId());
    const ServiceControl &radio = l.dlg->Rows()[0].controls.at(0);
    EXPECT_FALSE(radio.items[0].checked);
    // The default O equals the second button's value, so the fallback to the first button does not
    // apply.
    EXPECT_TRUE(radio.items[1].checked);
    const ServiceControl &lng = l.dlg->Rows()[1].controls.at(0);
    // One item is expected per language, with the table's current language preselected.
    ASSERT_EQ(static_cast<int>(lng.items.size()), languages.Count());
    EXPECT_EQ(lng.selected, languages.CurrentIndex());
    EXPECT_FALSE(l.dlg->Rows()[2].controls.at(0).library_bound);

    // An expand kind needs the dialog's library.
    Loaded none;
    // Much the same expand_edit loaded above with a library. Here the library is empty, and the
    // null table is passed only to reach that parameter.
    load(service("<control>\n<expand_edit>\n<argname>a3</argname>\n<source>UNITS</source>\n"
                 "</expand_edit>\n</control>\n"),
         none, nullptr, "");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "</expand_edit>");
}

// Works on one dialog directly, because load() would build a new one each time and hide anything
// left over.
TEST(ServiceDefinition, ASecondLoadStartsAfresh) {
    // Five budget edits load; read again by the same dialog they still do, and a definition
    // without a title or online runs keeps none of the last one's.
    static PrintRoots roots;
    const std::string five = roots.path() + "/five.xml", plain = roots.path() + "/plain.xml";
    WriteText(five, service("<allow_online>\n" + repeat("<control>\n<budget_code>\n<argname>a1</argname>\n"
                                                        "</budget_code>\n</control>\n",
                                                        5)));
    // Put together by hand because service() always adds a title.
    WriteText(plain, kDecl + "<service>\n" + edit(1) + "</service>\n");
    AServiceDlg dlg("L-BIB");
    ASSERT_TRUE(dlg.LoadDefinition(five)) << dlg.ErrorLine();
    // Were the budget_code count carried over, this load would go past five and fail.
    ASSERT_TRUE(dlg.LoadDefinition(five)) << dlg.ErrorLine();
    // Five rows, not ten: the second load replaces the rows of the first.
    EXPECT_EQ(dlg.Rows().size(), 5u);
    ASSERT_TRUE(dlg.LoadDefinition(plain)) << dlg.ErrorLine();
    EXPECT_EQ(dlg.Title(), "");
    EXPECT_FALSE(dlg.AllowOnline());
}

} // namespace
