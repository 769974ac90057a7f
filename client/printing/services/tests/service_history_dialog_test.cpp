// The services history dialog through the headless back end: newest first, the filter of
// "ViewHistory", blanks for "^", deleting, the refresh of message 1333, a restart that opens
// the batch-service dialog with the stored values and "AddToHistory" unchecked, and the file
// after it all, read by xmllint.
#include "client/printing/services/service_history_dialog.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/frame_services.h"
#include "client/frame/services_history.h"
#include "client/printing/services/service_dialog.h"
#include "client/printing/tests/printing_support.h"
#include "client/ui/backend.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/ui/test_driver.h"

namespace {

class HistoryDialog : public testing::Test {
protected:
    void SetUp() override {
        UseWindowFiles(roots, KV_SOURCE_DIR);
        RegisterListBoxKind();  // the history's list sets up its caption
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        history = std::make_unique<ServicesHistory>("L-BIB", true);
        ASSERT_TRUE(history->Loaded());
    }
    void TearDown() override {
        for (const auto &t : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        driver.reset();
        history.reset();
        app.reset();
    }
    void Add(const std::string &proc, const std::string &xml, const std::string &time,
             const std::vector<std::string> &values) {
        ASSERT_EQ(history->Add(proc, proc + " - L-BIB", xml, "", "20261230", time, values), 1);
    }
    std::vector<std::string> Times(const SrvHistoryDlg &dlg) const {
        std::vector<std::string> out;
        for (const SrvHistoryLine &l : dlg.Lines()) out.push_back(l.time);
        return out;
    }
    PrintRoots roots;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<ServicesHistory> history;
};

TEST_F(HistoryDialog, NewestFirstFilteredBlanksDeleteAndRefresh) {
    Add("p_loans", "/srv/loans.xml", "0900", {"one", "^^"});
    Add("p_export", "/srv/export.xml", "0910", {"x"});
    Add("p_loans", "/srv/loans.xml", "0920", {"two"});
    Add("p_loans", "/srv/loans.xml", "0930", {"three"});
    Add("p_loans", "/srv/loans.xml", "0940", {"four"});
    Add("p_loans", "/srv/loans.xml", "0950", {"five"});

    // "ViewHistory" of the loans service: only its five entries, newest first.
    SrvHistoryDlg loans(nullptr, nullptr, *history, "/srv/loans.xml");
    int code = driver->RunModal(loans, nullptr, [&](UiTestDriver &d) {
        SrvHistoryDlg *dlg = &loans;
        EXPECT_EQ(app->FindTopLevel("Submitted services"), dlg);
        EXPECT_EQ(Times(*dlg), (std::vector<std::string>{"0950", "0940", "0930", "0920", "0900"}));
        EXPECT_EQ(d.Selection(SrvHistoryDlg::kList), 0);
        // "^^" is shown as stored and restored as two blanks.
        EXPECT_EQ(dlg->Lines()[4].shown_params, "one,^^");
        EXPECT_EQ(dlg->Lines()[4].params, "one,  ");
        std::string shown;
        ASSERT_NE(dlg->List(), nullptr);
        dlg->List()->GetLine(&shown, 4);
        EXPECT_NE(shown.find("^^"), std::string::npos) << shown;
        // The columns of "SRV_HISTORY_LIST" head the list.
        ASSERT_NE(dlg->List()->Caption(), nullptr);
        std::vector<std::string> captions;
        for (const auto &column : dlg->List()->Caption()->Columns()) captions.push_back(column.caption);
        EXPECT_EQ(captions, (std::vector<std::string>{"Service", "Title", "Date", "Time", "Parameters"}));

        // Deleting the third of five selects the second.
        d.ClickListLine(SrvHistoryDlg::kList, 2);
        d.Press(SrvHistoryDlg::kDelete);
        EXPECT_EQ(Times(*dlg), (std::vector<std::string>{"0950", "0940", "0920", "0900"}));
        EXPECT_EQ(d.Selection(SrvHistoryDlg::kList), 1);

        // A submission while the dialog is open: message 1333 refills it.
        Add("p_loans", "/srv/loans.xml", "1000", {"six"});
        EXPECT_EQ(Times(*dlg), (std::vector<std::string>{"1000", "0950", "0940", "0920", "0900"}));
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(code, IDCANCEL);

    // The file lost the deleted entry alone and is well formed.
    const std::string text = ReadText(history->Path());
    EXPECT_EQ(text.find("<time>0930</time>"), std::string::npos);
    EXPECT_NE(text.find("<time>0910</time>"), std::string::npos);
    const std::string log = roots.path() + "/xmllint.log";
    EXPECT_EQ(RunTool({"xmllint", "--noout", history->Path()}, log), 0) << ReadText(log);

    // Without a filter every service shows; deleting the last line disables OK and Delete.
    ServicesHistory one("L-BIB", false);
    ASSERT_TRUE(one.Loaded());
    SrvHistoryDlg all(nullptr, nullptr, one, "");
    driver->RunModal(all, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(all.Lines().size(), 6u);
        EXPECT_EQ(all.Lines()[4].proc, "p_export");
        for (int i = 0; i < 6; ++i)
            d.Press(SrvHistoryDlg::kDelete);
        EXPECT_TRUE(all.Lines().empty());
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_FALSE(d.Enabled(SrvHistoryDlg::kDelete));
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(ReadText(history->Path()).find("<service>"), std::string::npos);
}

TEST_F(HistoryDialog, DeleteRemovesNothingWhenNoElementMatches) {
    Add("p_loans", "/srv/loans.xml", "0900", {"one"});
    SrvHistoryDlg dlg(nullptr, nullptr, *history, "");
    driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        // The element changed under the dialog: its line no longer matches it.
        xmlNode *service = history->Root()->children;
        while (service && service->type != XML_ELEMENT_NODE) service = service->next;
        ASSERT_NE(service, nullptr);
        for (xmlNode *c = service->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char *>(c->name)) == "time")
                xmlNodeSetContent(c, reinterpret_cast<const xmlChar *>("2359"));
        d.Press(SrvHistoryDlg::kDelete);
        EXPECT_EQ(dlg.Lines().size(), 1u);
        d.Press(IDCANCEL);
    });
    EXPECT_NE(ReadText(history->Path()).find("<time>0900</time>"), std::string::npos);
}

// A double click on a line restarts it once; a fetch that fails leaves the history open, one
// that works opens the service with the line's stored paths and ends the history with OK.
TEST_F(HistoryDialog, ADoubleClickRestartsTheLineOnce) {
    Add("p_loans", "/srv/loans.xml", "0900", {"one"});
    SrvHistoryDlg dlg(nullptr, nullptr, *history, "");
    std::vector<std::string> fetched, opened;
    int answer = 0;
    dlg.fetch = [&](const std::string &, const std::string &, const std::string &, std::string *,
                    const std::string &xml, const std::string &) {
        fetched.push_back(xml);
        return answer;
    };
    dlg.open = [&](const FrameServiceFiles &files) -> FrameServiceDialog * {
        opened.push_back(files.server_xml + (files.from_history ? " from the history" : ""));
        return nullptr;
    };
    bool open_after_refusal = false;
    int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        app->DoubleClick(d.Control(SrvHistoryDlg::kList), 5, 5);
        open_after_refusal = dlg.Visible() && opened.empty();
        answer = 1;
        app->DoubleClick(d.Control(SrvHistoryDlg::kList), 5, 5);
    });
    EXPECT_TRUE(open_after_refusal);
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(fetched, (std::vector<std::string>{"/srv/loans.xml", "/srv/loans.xml"}));
    EXPECT_EQ(opened, (std::vector<std::string>{"/srv/loans.xml from the history"}));
}

} // namespace
