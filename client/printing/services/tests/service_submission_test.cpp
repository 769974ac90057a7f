// The batch-service dialog's parameter list: values by position, radio groups and check boxes,
// hidden values, and values put back from a stored submission.
#include "client/printing/services/service_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/frame/services_history.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"

namespace {

// Edits at 1 and 5, a radio group at 2 (second item checked by default), a check box at 6,
// a hidden user name at 7.
const char *kDefinition =
    "<?xml version=\"1.0\"?>\n<service>\n<title>Loans</title>\n<proc>p_loans</proc>\n"
    "<control>\n<edit>\n<argname>a1</argname>\n</edit>\n</control>\n"
    "<control>\n<radio>\n<argname>a2</argname>\n<default>O</default>\n<source>explicit</source>\n"
    "<ritem>\n<value>A</value>\n<display>All</display>\n</ritem>\n"
    "<ritem>\n<value>O</value>\n<display>Open</display>\n</ritem>\n</radio>\n</control>\n"
    "<control>\n<edit>\n<argname>a5</argname>\n<default>five</default>\n</edit>\n</control>\n"
    "<control>\n<checkbox>\n<source>explicit</source>\n<citem>\n<argname>a6</argname>\n"
    "<value>Y</value>\n<display>Notify</display>\n</citem>\n</checkbox>\n</control>\n"
    "<control>\n<hidden>\n<argname>a7</argname>\n<value>USER-NAME</value>\n</hidden>\n</control>\n"
    "</service>\n";

class Submission : public testing::Test {
protected:
    void SetUp() override {
        const std::string path = roots_.path() + "/loans.xml";
        WriteText(path, kDefinition);
        dlg_ = std::make_unique<AServiceDlg>("L-BIB");
        dlg_->SetUserName("CLERK");
        ASSERT_TRUE(dlg_->LoadDefinition(path)) << dlg_->ErrorLine();
    }
    ServiceControl &control(size_t row) { return dlg_->Rows()[row].controls.at(0); }

    PrintRoots roots_;
    std::unique_ptr<AServiceDlg> dlg_;
};

TEST_F(Submission, ValuesByPositionWithGapsRadioCheckBoxAndHidden) {
    control(0).text = "first";
    ASSERT_TRUE(dlg_->CollectValues());
    // Positions 3 and 4 have no control: empty values; the radio group gives one value.
    EXPECT_EQ(dlg_->Parameters(),
              (std::vector<std::string>{"first", "O", "", "", "five", "", "CLERK"}));
    // The first radio item checked, the check box checked.
    control(1).items[0].checked = true;
    control(1).items[1].checked = false;
    control(3).items[0].checked = true;
    ASSERT_TRUE(dlg_->CollectValues());
    EXPECT_EQ(dlg_->Parameters(),
              (std::vector<std::string>{"first", "A", "", "", "five", "Y", "CLERK"}));
}

TEST_F(Submission, RestoredFromStoredText) {
    struct Case {
        std::vector<std::string> stored;
        std::vector<std::string> sent;
    } cases[] = {
        // A comma inside a value survives; "^^" comes back as it was stored.
        {{"a,b", "A", "", "", "^^", "Y", "X"}, {"a,b", "A", "", "", "^^", "Y", "CLERK"}},
        // A radio value that matches no item leaves the group empty.
        {{"x", "Z", "", "", "v", "", ""}, {"x", "", "", "", "v", "", "CLERK"}},
    };
    for (const Case &c : cases) {
        dlg_->RestoreParameters(ServicesHistory::JoinParams(c.stored));
        ASSERT_TRUE(dlg_->CollectValues());
        EXPECT_EQ(dlg_->Parameters(), c.sent);
    }
    // Two values and a trailing comma restore two positions; the rest keep their values.
    dlg_->RestoreParameters("one,A,");
    EXPECT_EQ(control(0).text, "one");
    EXPECT_TRUE(control(1).items[0].checked);
    EXPECT_EQ(control(2).text, "v");
}

TEST_F(Submission, CaptionAndNothingSentWithoutAServerPath) {
    EXPECT_EQ(dlg_->Caption(), "Loans - L-BIB");
    RequestResult out;
    ServiceRunOptions options;
    EXPECT_FALSE(dlg_->Submit(out, options)); // no server definition path: nothing is sent
    EXPECT_FALSE(dlg_->AddToHistory(nullptr));
}

} // namespace
