// The batch-service dialog's submission over the wire, against a loopback peer playing
// recorded C0172 replies (Server has no handler for the code): the record sent, an accepted
// submission in the history, and the fields a rejected one names.
#include "client/printing/services/service_dialog.h"

#include "client/frame/services_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"

namespace {

const char *kDefinition =
    "<?xml version=\"1.0\"?>\n<service>\n<title>Loans</title>\n<proc>p_loans</proc>\n"
    "<allow_online>\n<ignore_print_id>\n"
    "<control>\n<edit>\n<argname>a1</argname>\n</edit>\n</control>\n"
    "<control>\n<radio>\n<argname>a2</argname>\n<source>explicit</source>\n"
    "<ritem>\n<value>A</value>\n<display>All</display>\n</ritem>\n"
    "<ritem>\n<value>O</value>\n<display>Open</display>\n</ritem>\n</radio>\n</control>\n"
    "<control>\n<edit>\n<argname>a5</argname>\n</edit>\n</control>\n"
    "</service>\n";

std::string reply(int code, int field, const std::string &text, const std::vector<std::string> &values) {
    HeaderBytes h;
    h.service = "C0172";
    h.library = "L-BIB";
    h.code = code;
    h.control = field;
    h.text = text;
    std::string r = h.Bytes() + Pad("p_loans", 30) + Pad("", 100) + "N000" + Pad("", 20);
    for (size_t i = 0; i < 50; ++i)
        r += Pad(i < values.size() ? values[i] : "", 1000);
    return r;
}

TEST(ServicePeer, SubmissionsAgainstRecordedReplies) {
    ReplayedSession session({reply(0, 0, "", {"one", "O", "", "", "five"}),
                             reply(20, 102, "Hour out of range", {"one", "A", "", "", "5"}),
                             reply(20, 103, "No printer", {}), reply(20, 2, "Choose one", {}),
                             reply(20, 0, "Refused", {})});
    ASSERT_TRUE(session.Ready());
    PrintRoots roots;
    const std::string path = roots.path() + "/loans.xml";
    WriteText(path, kDefinition);
    AServiceDlg dlg("L-BIB");
    ASSERT_TRUE(dlg.LoadDefinition(path)) << dlg.ErrorLine();
    dlg.SetServerPaths("/srv/services/loans.xml", "/srv/services/loans.htm");
    dlg.Rows()[0].controls[0].text = "one";
    dlg.Rows()[1].controls[0].items[0].checked = false;
    dlg.Rows()[1].controls[0].items[1].checked = true;
    dlg.Rows()[2].controls[0].text = "five";
    ASSERT_TRUE(dlg.CollectValues());

    ServiceRunOptions options;
    options.run_time_code = "2 At night";
    options.hour = "23";
    options.print_target = "PRINTER-1";
    options.online = true;
    RequestResult out;
    EXPECT_TRUE(dlg.Submit(out, options)) << out.error_text;
    EXPECT_EQ(dlg.Submitted(), (std::vector<std::string>{"one", "O", "", "", "five"}));
    {
        // The accepted submission goes into the library's history, which xmllint reads.
        ServicesHistory history("L-BIB", true);
        ASSERT_TRUE(history.Loaded());
        ASSERT_TRUE(dlg.AddToHistory(&history));
        const std::string log = roots.path() + "/xmllint.log";
        EXPECT_EQ(RunTool({"xmllint", "--noout", history.Path()}, log), 0) << ReadText(log);
        const std::string text = ReadText(history.Path());
        for (const char *part : {"<proc>p_loans</proc>", "<title>Loans - L-BIB</title>",
                                 "<xml_filename>/srv/services/loans.xml</xml_filename>",
                                 "<html_filename>/srv/services/loans.htm</html_filename>",
                                 "<param>one,O,,,five</param>"})
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }

    // A field error: the reply's values are put back, the hour edit named with the text.
    EXPECT_FALSE(dlg.Submit(out, options));
    EXPECT_EQ(dlg.FieldError().target, ServiceFieldError::Hour);
    EXPECT_EQ(dlg.FieldError().text, "Hour out of range");
    EXPECT_TRUE(dlg.Rows()[1].controls[0].items[0].checked);
    EXPECT_EQ(dlg.Rows()[2].controls[0].text, "5");
    // 103 while the print id is ignored names nothing; a position names its first slot.
    EXPECT_FALSE(dlg.Submit(out, options));
    EXPECT_EQ(dlg.FieldError().target, ServiceFieldError::None);
    EXPECT_FALSE(dlg.Submit(out, options));
    ASSERT_EQ(dlg.FieldError().target, ServiceFieldError::Slot);
    EXPECT_EQ(dlg.Slots().at(static_cast<size_t>(dlg.FieldError().slot)).argument, 2);
    // Status 20 without a field number: no field named.
    EXPECT_FALSE(dlg.Submit(out, options));
    EXPECT_EQ(dlg.FieldError().target, ServiceFieldError::None);
    session.Close();

    const std::vector<std::string> &requests = session.Requests();
    ASSERT_EQ(requests.size(), 5u);
    HeaderBytes h;
    h.service = "C0172";
    h.library = "L-BIB";
    std::string values = Pad("one", 1000) + Pad("O", 1000) + Pad("", 2000) + Pad("five", 1000);
    // Online allowed and checked: "Y"; the run-time number and hour; no print target.
    EXPECT_EQ(requests[0], h.Bytes() + Pad("p_loans", 30) + Pad("/srv/services/loans.xml", 100) +
                               "Y223" + Pad("", 20) + values + std::string(45000, ' '));
    EXPECT_EQ(requests[0].size(), 52409u);
}

} // namespace
